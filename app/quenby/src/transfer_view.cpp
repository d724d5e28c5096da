/*
 * Builds the file transfer dialog out of Qt widgets and keeps them in step with m_model, which
 * supplies the paths, the listed entries, the file types and the option. User changes travel from
 * widget signals into the model, while ShowModel and ShowList copy the model's state back;
 * m_filling mutes the handlers during that copy. A transfer runs on the user-interface thread
 * inside OnTransfer, so the window reacts meanwhile only when the model calls the pump installed
 * by the constructor.
 */
#include "transfer_view.h"

#include "folder_browser.h"
#include "qt_services.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <platform/file_dialogs.h>
#include <suite_qt/qt_services.h>

namespace {

// Stores the control id as decimal text in the object name, which is the key that Control()
// searches for.
void Name(QWidget* w, int id) { w->setObjectName(QString::number(id)); }

} // namespace

CFileTransferView::CFileTransferView(CTollan* files, QWidget* parent)
    : QDialog(parent), m_model(files), m_source(new QLineEdit(this)), m_target(new QLineEdit(this)),
      m_list(new QListWidget(this)), m_selectAll(new QPushButton(QStringLiteral("&Select All"), this)),
      m_unselectAll(new QPushButton(QStringLiteral("&UnSelect All"), this)),
      m_browseSource(new QPushButton(QStringLiteral("Browse..."), this)),
      m_browseTarget(new QPushButton(QStringLiteral("&Browse..."), this)),
      m_transfer(new QPushButton(QStringLiteral("Transfer"), this)), m_cancel(new QPushButton(QStringLiteral("Cancel"), this)),
      m_swap(new QPushButton(QStringLiteral("Source <---> Target"), this)),
      m_abort(new QLabel(QString::fromLatin1(CFileTransferDlg::kAbortText), this)) {
  setObjectName(QString::number(CFileTransferDlg::IDD));
  setWindowTitle(QString::fromLatin1(CFileTransferDlg::kCaption));
  using D = CFileTransferDlg;
  Name(m_source, D::IDC_SOURCE);
  Name(m_target, D::IDC_TARGET);
  Name(m_list, D::IDC_FILES);
  Name(m_selectAll, D::IDC_SELECT_ALL);
  Name(m_unselectAll, D::IDC_UNSELECT_ALL);
  Name(m_browseSource, D::IDC_BROWSE_SOURCE);
  Name(m_browseTarget, D::IDC_BROWSE_TARGET);
  Name(m_transfer, 1);
  Name(m_cancel, 2);
  Name(m_swap, D::IDC_SWAP);
  Name(m_abort, D::IDC_ABORT_TEXT);
  // Read-only stops typing, but setText still emits textChanged, so browsing and swapping reach
  // the model through the handlers connected below.
  m_source->setReadOnly(true);
  m_target->setReadOnly(true);
  m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);

  const char* typeNames[D::kTypes] = {"Are", "Job", "Uds", "Pco", "Aln", "Tkl"};
  // The loop index picks the name and the id and is also cast to D::Type, so both arrays have to
  // follow the order of that enum.
  const int typeIds[D::kTypes] = {D::IDC_ARE, D::IDC_JOB, D::IDC_UDS, D::IDC_PCO, D::IDC_ALN, D::IDC_TKL};
  auto* types = new QGroupBox(QStringLiteral("File Types"), this);
  auto* typesLayout = new QGridLayout(types);
  for (int t = 0; t < D::kTypes; ++t) {
    m_types[t] = new QCheckBox(QString::fromLatin1(typeNames[t]), types);
    Name(m_types[t], typeIds[t]);
    // Fills two columns row by row: t = 3 lands in row 1, column 1.
    typesLayout->addWidget(m_types[t], t / 2, t % 2);
    connect(m_types[t], &QCheckBox::toggled, this, [this, t](bool on) {
      if (m_filling) return;
      m_model.OnTypeChanged(static_cast<D::Type>(t), on);
      ShowList();
    });
  }
  const char* optionNames[3] = {"Always &Rename", "Always &Overwrite", "&Prompt if Exists"};
  auto* options = new QGroupBox(QStringLiteral("Options"), this);
  auto* optionsLayout = new QVBoxLayout(options);
  for (int o = 0; o < 3; ++o) {
    m_options[o] = new QRadioButton(QString::fromLatin1(optionNames[o]), options);
    // Relies on consecutive option ids starting at IDC_RENAME; the same index o is what SetOption
    // receives.
    Name(m_options[o], D::IDC_RENAME + o);
    optionsLayout->addWidget(m_options[o]);
    connect(m_options[o], &QRadioButton::toggled, this, [this, o](bool on) {
      // A new choice toggles two buttons, the old one off and the new one on; only the one going
      // on is reported.
      if (on && !m_filling) m_model.SetOption(o);
    });
  }

  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QStringLiteral("Source:"), this), 0, 0);
  grid->addWidget(m_source, 0, 1);
  grid->addWidget(m_browseSource, 0, 2);
  grid->addWidget(m_list, 1, 0, 3, 2);
  grid->addWidget(types, 1, 2);
  grid->addWidget(m_selectAll, 2, 2);
  grid->addWidget(m_unselectAll, 3, 2);
  grid->addWidget(new QLabel(QStringLiteral("Target:"), this), 4, 0);
  grid->addWidget(m_target, 4, 1);
  grid->addWidget(m_browseTarget, 4, 2);
  grid->addWidget(options, 5, 0, 1, 2);
  grid->addWidget(m_abort, 6, 0, 1, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(m_swap);
  buttons->addStretch();
  buttons->addWidget(m_transfer);
  buttons->addWidget(m_cancel);
  grid->addLayout(buttons, 7, 0, 1, 3);
  m_abort->hide();
  m_transfer->setDefault(true);

  connect(m_browseSource, &QPushButton::clicked, this, [this] { OnBrowseSource(); });
  connect(m_browseTarget, &QPushButton::clicked, this, [this] { OnBrowseTarget(); });
  connect(m_transfer, &QPushButton::clicked, this, [this] { OnTransfer(); });
  connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });
  connect(m_selectAll, &QPushButton::clicked, this, [this] { m_list->selectAll(); });
  connect(m_unselectAll, &QPushButton::clicked, this, [this] { m_list->clearSelection(); });
  // Each setText runs its own handler. With source A and target B, the source handler gets B and
  // refills the list first, and then the target handler gets A.
  connect(m_swap, &QPushButton::clicked, this, [this] {
    const QString source = m_source->text();
    m_source->setText(m_target->text());
    m_target->setText(source);
  });
  connect(m_source, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (m_filling) return;
    m_model.OnSourceChanged(quenby::NameFromQt(text));
    ShowList();
  });
  connect(m_target, &QLineEdit::textChanged, this, [this](const QString &text) {
    if (!m_filling)
      m_model.SetTarget(quenby::NameFromQt(text));
  });

  m_model.SetPump([this] { Pump(); });
  // Returns false, with chosen left alone, when the dialog is cancelled or yields no file.
  // Capturing this works because m_model is a member and goes away with the view.
  m_model.SetAskName([this](const std::string& initial, std::string& chosen) {
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    suite_qt::SetFileFilters(dialog, platform::ParseFileFilter("*.*|*.*||"));
    if (!initial.empty())
      dialog.selectFile(quenby::NameToQt(initial));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    chosen = quenby::NameFromQt(dialog.selectedFiles().first());
    return true;
  });
  // Runs after both callbacks are installed, so the model has them from the start; ShowModel then
  // shows the state that this call leaves.
  m_model.OnInitDialog();
  ShowModel();
}

// The search is recursive, so the boxes inside the two groups are found as well. An id that no
// widget carries gives nullptr.
QWidget* CFileTransferView::Control(int id) const { return findChild<QWidget*>(QString::number(id)); }

// The setters emit the same signals as user edits, so m_filling is held true around them. That
// also mutes the handlers' list refresh, hence the ShowList call at the end.
void CFileTransferView::ShowModel() {
  m_filling = true;
  m_source->setText(quenby::NameToQt(m_model.GetSource()));
  m_target->setText(quenby::NameToQt(m_model.GetTarget()));
  for (int t = 0; t < CFileTransferDlg::kTypes; ++t) {
    m_types[t]->setChecked(m_model.IsListed(static_cast<CFileTransferDlg::Type>(t)));
  }
  // The option is used directly as an index, so the model has to keep it between 0 and 2.
  m_options[m_model.GetOption()]->setChecked(true);
  m_filling = false;
  ShowList();
}

// Rebuilds the list from nothing, which also drops the user's selection.
void CFileTransferView::ShowList() {
  m_list->clear();
  for (const auto& entry : m_model.GetEntries()) {
    m_list->addItem(quenby::NameToQt(entry.name));
  }
}

// Selections stay in the list widget until a transfer starts. The model's marks are cleared first,
// or rows deselected since the last transfer could stay marked. Rows are matched by name, so the
// shown text has to convert back to the entry's name.
void CFileTransferView::TakeSelection() {
  m_model.OnUnselectAll();
  for (QListWidgetItem* item : m_list->selectedItems()) {
    m_model.Select(quenby::NameFromQt(item->text()), true);
  }
}

void CFileTransferView::OnBrowseSource() {
  std::string chosen;
  // A picker given through SetBrowse takes the place of the folder dialog. A false result from
  // either one leaves the field as it was.
  if (m_browse) {
    if (!m_browse(CFileTransferDlg::kSourcePrompt, m_model.GetSource(), chosen)) return;
  } else {
    CFolderBrowser browser;
    browser.m_initialFolder = m_model.GetSource();
    browser.m_prompt = CFileTransferDlg::kSourcePrompt;
    if (!browser.BrowseForFolder(this)) return;
    chosen = browser.m_result;
  }
  m_source->setText(quenby::NameToQt(chosen)); // refills through the text change
}

void CFileTransferView::OnBrowseTarget() {
  std::string chosen;
  if (m_browse) {
    if (!m_browse(CFileTransferDlg::kTargetPrompt, m_model.GetTarget(), chosen)) return;
  } else {
    CFolderBrowser browser;
    browser.m_initialFolder = m_model.GetTarget();
    browser.m_prompt = CFileTransferDlg::kTargetPrompt;
    if (!browser.BrowseForFolder(this)) return;
    chosen = browser.m_result;
  }
  // The text change passes the folder to SetTarget and, unlike a new source, does not refill the
  // list.
  m_target->setText(quenby::NameToQt(chosen));
}

// Leaves m_cancel out on purpose, as it has to stay usable while a transfer runs. The abort text
// is visible only during the run, and the swap button only outside it.
void CFileTransferView::SetRunning(bool running) {
  for (QWidget* w : std::initializer_list<QWidget*>{m_browseSource, m_browseTarget, m_list, m_selectAll, m_unselectAll,
                                                    m_transfer}) {
    w->setEnabled(!running);
  }
  for (QCheckBox* box : m_types) box->setEnabled(!running);
  for (QRadioButton* option : m_options) option->setEnabled(!running);
  m_swap->setVisible(!running);
  m_abort->setVisible(running);
}

// Each call handles events for about 20 ms at most and returns sooner when none are pending.
void CFileTransferView::Pump() {
  // Cancel gets through between files; the other controls are disabled meanwhile.
  QApplication::processEvents(QEventLoop::AllEvents, 20);
}

void CFileTransferView::OnTransfer() {
  // Events handled by Pump can lead back here before the first call has returned; this check keeps
  // a second transfer from starting inside it.
  if (m_model.IsTransferring()) {
    return;
  }
  TakeSelection();
  // Moves the focus before the transfer button is disabled, so the keyboard stays on the one
  // button still usable.
  m_cancel->setFocus();
  SetRunning(true);
  // Lets the disabled controls and the abort text be painted before the model takes over the
  // thread.
  QApplication::processEvents();
  m_model.OnTransfer();
  SetRunning(false);
  m_transfer->setFocus();
  ShowList();
}

// Escape and the window's close button come through here too, as QDialog routes them to reject().
// The model decides: when OnCancel returns false, the dialog stays open.
void CFileTransferView::reject() {
  if (m_model.OnCancel()) {
    QDialog::reject();
  }
}
