/*
 * Joins the toolkit's file dialog to CQBFileDialogModel, so that one name field serves both disk
 * files and instrument files. Pressing OK runs accept, which lets the model judge the name first
 * and hands only disk names to QFileDialog. If a collector module loads, its pane becomes another
 * page beside the file list and feeds names through the same field. The code finds the toolkit's
 * inner widgets by object name and does without those it cannot find.
 */
#include <quillary/filedialog.h>

#include <emberly_view/collector_module.h>
#include <emberly_view/collector_pane.h>
#include <platform/file_dialogs.h>
#include <suite_qt/qt_services.h>

#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QFileInfo>
#include <QGridLayout>
#include <QLineEdit>
#include <QStackedWidget>
#include <QToolButton>

CQBFileDialog::CQBFileDialog(bool openDialog, const std::string& defaultExtension, const std::string& fileName,
                             unsigned long flags, const std::string& filter, QWidget* parent)
    : QFileDialog(parent), CQBFileDialogModel(openDialog, defaultExtension, flags) {
  suite_qt::SetFileFilters(*this, platform::ParseFileFilter(filter));
  setAcceptMode(openDialog ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  // Only an open dialog that demands an existing file lets the toolkit insist on one; otherwise
  // new names are allowed.
  setFileMode(openDialog && (flags & platform::kFileMustExist) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  setOption(QFileDialog::DontConfirmOverwrite, !(flags & platform::kOverwritePrompt));
  if (GetInitialFolder()[0] != '\0') {
    setDirectory(QString::fromLocal8Bit(GetInitialFolder()));
  }
  if (!fileName.empty()) {
    selectFile(QString::fromLocal8Bit(fileName.c_str()));
  }
  // The toolkit greys OK for names it cannot find on disk; an instrument path is checked
  // on the instrument when OK is pressed.
  if (QLineEdit* edit = GetFileNameEdit()) {
    // The toolkit connected its own handler first and slots run in that order, so OK is enabled
    // again after it was greyed.
    connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) {
      const QString prefix = text.left(6).toUpper();
      if (prefix.size() == 6 && prefix.startsWith(QLatin1String("COM")) && prefix.mid(4) == QLatin1String(":\\")) {
        if (auto* box = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))) {
          const auto which = acceptMode() == QFileDialog::AcceptOpen ? QDialogButtonBox::Open : QDialogButtonBox::Save;
          if (QPushButton* ok = box->button(which)) {
            ok->setEnabled(true);
          }
        }
      }
    });
  }
  OfferCollectors();
}

// Left to its parent widget, the pane would go only in the base destructor, when m_collectors is
// already destroyed.
CQBFileDialog::~CQBFileDialog() {
  // The view goes before the module that made it.
  delete m_collectorPane;
  m_collectors.reset();
}

void CQBFileDialog::OfferCollectors() {
  auto* pages = findChild<QStackedWidget*>(QStringLiteral("stackedWidget"));
  auto* grid = qobject_cast<QGridLayout*>(layout());
  // Leaving early here or below keeps m_collectorPane unset, and ShowCollectors then does nothing.
  if (!pages || !grid) {
    return;
  }
  m_collectors = emberly::CollectorModule::Load();
  if (!m_collectors) {
    return;
  }
  emberly::CollectorHost host;
  // Setting the text also fires textChanged, so an instrument path picked in the pane enables OK
  // just as a typed one does.
  host.setFileName = [this](const std::string& text) {
    if (QLineEdit* edit = GetFileNameEdit()) {
      const std::u16string wide = emberly::Cp1252ToUtf16(text);
      edit->setText(QString::fromUtf16(wide.data(), static_cast<qsizetype>(wide.size())));
    }
  };
  host.fileName = [this] {
    const QString text = GetFileNameEdit() ? GetFileNameEdit()->text() : QString();
    return emberly::Utf16ToCp1252(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
  };
  host.accept = [this] { accept(); };
  m_collectorPane = new emberly::CCollectorPane(m_collectors->Root(), std::move(host), pages);
  pages->addWidget(m_collectorPane);

  m_collectorButton = new QToolButton(this);
  m_collectorButton->setObjectName(QStringLiteral("dataCollectors"));
  m_collectorButton->setText(QString::fromStdString(m_collectors->Name().empty() ? std::string("Data Collectors")
                                                                                  : m_collectors->Name()));
  m_collectorButton->setCheckable(true);
  // The button joins the row of controls at the top if the grid has one there, or else takes a new
  // column.
  QLayoutItem* top = grid->itemAtPosition(0, 1);
  if (auto* row = top ? qobject_cast<QBoxLayout*>(top->layout()) : nullptr) {
    row->addWidget(m_collectorButton);
  } else {
    grid->addWidget(m_collectorButton, 0, grid->columnCount());
  }
  connect(m_collectorButton, &QToolButton::toggled, this, &CQBFileDialog::ShowCollectors);
  // Any disk folder entered leaves the instruments.
  connect(this, &QFileDialog::directoryEntered, this, [this] { ShowCollectors(false); });
}

void CQBFileDialog::ShowCollectors(bool show) {
  auto* pages = m_collectorPane ? qobject_cast<QStackedWidget*>(m_collectorPane->parentWidget()) : nullptr;
  if (!pages) {
    return;
  }
  const bool shown = pages->currentWidget() == m_collectorPane;
  if (show && !shown) {
    // The page in use is remembered, so leaving the collectors returns to the same view of the
    // files.
    m_filePage = pages->currentIndex();
    pages->setCurrentWidget(m_collectorPane);
    m_collectorPane->List()->setFocus();
  } else if (!show && shown) {
    pages->setCurrentIndex(m_filePage);
  }
  // Without the blocker, setChecked would emit toggled and call this method again.
  const QSignalBlocker quiet(m_collectorButton);
  m_collectorButton->setChecked(show);
}

QLineEdit* CQBFileDialog::GetFileNameEdit() const { return findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }

int CQBFileDialog::DoModal() {
  // The flags are shared by all dialogs, and another one built since the constructor ran may have
  // replaced them.
  m_dwInitFlags = m_flags;
  return exec() == QDialog::Accepted ? 1 : 2;
}

void CQBFileDialog::accept() {
  QLineEdit* edit = GetFileNameEdit();
  const QString typed = edit ? edit->text() : QString();
  switch (OnOkCommand(typed.toLocal8Bit().toStdString())) {
  // QDialog::done closes the dialog directly; QFileDialog::accept would look for the instrument
  // path on disk.
  case OkAction::Accept: QDialog::done(QDialog::Accepted); return;
  case OkAction::StayOpen: return;
  case OkAction::PassOn: break;
  }
  // A disk name: completed with the default extension unless it names a folder.
  if (edit && !typed.isEmpty()) {
    // A relative name is looked up in the folder on show. A folder's name stays as typed, so that
    // the toolkit can open it instead of getting a name with an extension.
    const QFileInfo info(directory(), typed);
    if (!info.isDir()) {
      edit->setText(QString::fromLocal8Bit(OnFileNameOK(typed.toLocal8Bit().toStdString()).c_str()));
    }
  }
  QFileDialog::accept();
}

// An instrument path comes from the model's buffer, a disk path from the first selected file in
// the local 8-bit encoding; with nothing selected the result is empty.
std::string CQBFileDialog::GetPathName() const {
  if (m_bInstrument) {
    return GetInstrumentPath();
  }
  const QStringList files = selectedFiles();
  return files.isEmpty() ? std::string() : files.first().toLocal8Bit().toStdString();
}

// Both kinds of title keep the extension: "/data/run.dat" gives "run.dat", and so does
// "COM1:\run.dat".
std::string CQBFileDialog::GetFileTitle() const {
  if (m_bInstrument) {
    return GetInstrumentTitle();
  }
  return QFileInfo(QString::fromLocal8Bit(GetPathName().c_str())).fileName().toLocal8Bit().toStdString();
}
