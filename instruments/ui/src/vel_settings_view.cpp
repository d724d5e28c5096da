/*
 * Shows the sheet's model in a tabbed dialog and sends the user's edits back to it. The signal
 * handlers write model fields or call the model's own handlers; where a change can show elsewhere,
 * Refresh then copies the whole model into the controls. While it copies, m_refreshing is set, so
 * that signals raised by the copying are not taken for user actions. All three pages are built
 * before the first Refresh, since it fills the directory controls even while that page is no tab.
 * OK closes the dialog only when the model agrees.
 */
#include "maundy_ui/vel_settings_view.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Instrument texts are Windows-1252 bytes; the names typed here are plain ASCII in practice.
QString ToQt(const std::string& text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }
// The reverse of ToQt for every byte value, as Latin-1 maps each byte to one character. A typed
// character outside Latin-1 has no byte and is lost here.
std::string FromQt(const QString& text) { return text.toLatin1().toStdString(); }

// Entries keep their order, so a box index is also the index the model works with.
void Fill(QComboBox* box, const std::vector<std::string>& entries) {
  for (const std::string& entry : entries) box->addItem(ToQt(entry));
}

// Leaves an equal text alone, because setText would move the cursor to the end and drop the
// selection and the undo history.
void SetText(QLineEdit* edit, const std::string& text) {
  const QString value = ToQt(text);
  if (edit->text() != value) edit->setText(value);
}

// Checks button `index` of a group, or none for -1.
void SetRadio(QButtonGroup* group, int index) {
  // An exclusive group refuses to uncheck its checked button, so index -1 could not clear it. With
  // exclusivity off, index 1 of ids 0 and 1 unchecks the first button and checks the second.
  group->setExclusive(false);
  for (QAbstractButton* button : group->buttons()) button->setChecked(group->id(button) == index);
  group->setExclusive(true);
}

// The id is the value the model stores for this choice; the object name is what findChild looks
// for.
QRadioButton* AddRadio(QButtonGroup* group, QLayout* layout, const char* text, const char* name, int id) {
  auto* button = new QRadioButton(QString::fromLatin1(text));
  button->setObjectName(QString::fromLatin1(name));
  group->addButton(button, id);
  layout->addWidget(button);
  return button;
}

// A push button in a dialog is auto-default: with the focus it would take Return itself, before
// keyPressEvent of the dialog sees it.
QPushButton* NoDefault(QPushButton* button) {
  button->setAutoDefault(false);
  button->setDefault(false);
  return button;
}

}  // namespace

// The sheet is held by reference and must outlive the dialog.
CVelSettingsView::CVelSettingsView(CVelSettings& sheet, QWidget* parent) : QDialog(parent), m_sheet(sheet) {
  setWindowTitle(ToQt(sheet.Caption()));
  m_tabs = new QTabWidget;
  // The titles show whole: the sheet grows to its tab bar instead of clipping it.
  m_tabs->setUsesScrollButtons(false);
  m_tabs->setElideMode(Qt::ElideNone);
  // Only the first two pages become tabs here; Refresh adds the third when the model counts three
  // pages.
  m_pages[0] = BuildInstrPage();
  m_pages[1] = BuildCommPage();
  m_pages[2] = BuildDirPage();
  m_tabs->addTab(m_pages[0], QString::fromLatin1(sheet.m_instrSettings.Title()));
  m_tabs->addTab(m_pages[1], QString::fromLatin1(sheet.m_commSettings.Title()));
  m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  // Without auto-default a focused Cancel does not become the default button, so Return there
  // still goes to OK.
  for (QAbstractButton* button : m_buttons->buttons())
    if (auto* push = qobject_cast<QPushButton*>(button)) NoDefault(push);
  // Return presses OK, but on the directory page (keyPressEvent).
  m_buttons->button(QDialogButtonBox::Ok)->setDefault(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_tabs);
  layout->addWidget(m_buttons);

  connect(m_buttons, &QDialogButtonBox::accepted, this, [this] { OnOk(); });
  connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Connected after the tabs are added, as the first addTab already changes the current index from
  // -1 to 0.
  connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
    if (m_refreshing) return;
    m_sheet.SetActivePage(index);
    Refresh();
  });
  Refresh();
}

QWidget* CVelSettingsView::BuildInstrPage() {
  auto* page = new QWidget;
  auto* form = new QFormLayout(page);
  m_model = new QComboBox;
  m_model->setObjectName("instrumentType");
  for (const CInstrSettings::Model& model : m_sheet.m_instrSettings.Models()) m_model->addItem(ToQt(model.name));
  m_port = new QComboBox;
  m_port->setObjectName("port");
  Fill(m_port, m_sheet.m_instrSettings.Ports());
  m_eot = new QLineEdit;
  m_eot->setObjectName("eot");
  m_timeOut = new QLineEdit;
  m_timeOut->setObjectName("timeOut");
  form->addRow("Instrument type:", m_model);
  form->addRow("Port:", m_port);
  form->addRow("EOT character:", m_eot);
  form->addRow("Time out:", m_timeOut);

  // Connected after the boxes are filled: the first item added moves the index from -1 to 0, and
  // with m_refreshing still false the model would take that for a choice.
  connect(m_model, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (m_refreshing) return;
    m_sheet.m_instrSettings.OnSelChangeModel(index);
    // The new model can change the page count, so the directory tab may come or go here.
    Refresh();
  });
  connect(m_port, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (m_refreshing) return;
    m_sheet.m_instrSettings.OnSelChangePort(index);
    Refresh();
  });
  // textEdited comes from typing only, not from setText, so these handlers need no m_refreshing
  // check. The text is stored as typed.
  connect(m_eot, &QLineEdit::textEdited, this, [this](const QString& text) { m_sheet.m_instrSettings.m_eot = FromQt(text); });
  connect(m_timeOut, &QLineEdit::textEdited, this,
          [this](const QString& text) { m_sheet.m_instrSettings.m_timeOut = FromQt(text); });
  return page;
}

QWidget* CVelSettingsView::BuildCommPage() {
  auto* page = new QWidget;
  auto* form = new QFormLayout(page);
  CCommSettings& comm = m_sheet.m_commSettings;
  m_commPort = new QComboBox;
  m_commPort->setObjectName("commPort");
  Fill(m_commPort, comm.Ports());
  m_baud = new QComboBox;
  m_baud->setObjectName("baudRate");
  Fill(m_baud, comm.BaudRates());
  m_parity = new QComboBox;
  m_parity->setObjectName("parity");
  Fill(m_parity, comm.Parities());
  form->addRow("Port:", m_commPort);
  form->addRow("Baud rate:", m_baud);
  form->addRow("Parity:", m_parity);

  // The model holds button ids, not bit counts: 8 data bits are stored as 1, and 1 stop bit as 0.
  auto* data = new QGroupBox("Data bits");
  auto* dataRow = new QHBoxLayout(data);
  m_dataBits = new QButtonGroup(this);
  AddRadio(m_dataBits, dataRow, "7", "data7", 0);
  AddRadio(m_dataBits, dataRow, "8", "data8", 1);
  auto* stop = new QGroupBox("Stop bits");
  auto* stopRow = new QHBoxLayout(stop);
  m_stopBits = new QButtonGroup(this);
  AddRadio(m_stopBits, stopRow, "1", "stop1", 0);
  AddRadio(m_stopBits, stopRow, "2", "stop2", 1);
  form->addRow(data);
  form->addRow(stop);

  // The port also shows on the instrument page, hence the Refresh; baud rate and parity show only
  // here and are just stored.
  connect(m_commPort, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (m_refreshing) return;
    m_sheet.m_commSettings.OnSelChangePort(index);
    Refresh();
  });
  connect(m_baud, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (!m_refreshing) m_sheet.m_commSettings.m_baud = index;
  });
  connect(m_parity, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (!m_refreshing) m_sheet.m_commSettings.m_parity = index;
  });
  // idClicked is not raised by setChecked, so SetRadio cannot come back through these handlers.
  connect(m_dataBits, &QButtonGroup::idClicked, this, [this](int id) { m_sheet.m_commSettings.m_dataBits = id; });
  connect(m_stopBits, &QButtonGroup::idClicked, this, [this](int id) { m_sheet.m_commSettings.m_stopBits = id; });
  return page;
}

QWidget* CVelSettingsView::BuildDirPage() {
  // Owned by the dialog while it is no tab of the sheet.
  auto* page = new QWidget(this);
  // A child that is not hidden would appear with the dialog, lying over its other contents.
  page->hide();
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(new QLabel("Please enter the file name in the instrument:"));
  m_name = new QLineEdit;
  m_name->setObjectName("fileName");
  m_name->setMaxLength(static_cast<int>(CInstrDir::kNameLimit));
  layout->addWidget(m_name);
  layout->addWidget(new QLabel("Instrument file list:"));
  m_files = new QListWidget;
  m_files->setObjectName("fileList");
  layout->addWidget(m_files);
  auto* type = new QGroupBox("File Type");
  auto* typeRow = new QHBoxLayout(type);
  m_fileType = new QButtonGroup(this);
  AddRadio(m_fileType, typeRow, "ARE", "are", 0);
  AddRadio(m_fileType, typeRow, "JOB", "job", 1);
  layout->addWidget(type);
  auto* buttons = new QHBoxLayout;
  auto* add = NoDefault(new QPushButton("&Add"));
  add->setObjectName("add");
  auto* remove = NoDefault(new QPushButton("&Remove"));
  remove->setObjectName("remove");
  buttons->addWidget(add);
  buttons->addWidget(remove);
  layout->addLayout(buttons);

  connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) { m_sheet.m_instrDir.m_name = FromQt(text); });
  // Clearing the list in Refresh reports row -1; without the check that would wipe the selection
  // before Refresh reads it.
  connect(m_files, &QListWidget::currentRowChanged, this, [this](int row) {
    if (!m_refreshing) m_sheet.m_instrDir.m_selection = row;
  });
  connect(m_fileType, &QButtonGroup::idClicked, this, [this](int id) { m_sheet.m_instrDir.m_fileType = id; });
  connect(add, &QPushButton::clicked, this, [this] { OnAdd(); });
  connect(remove, &QPushButton::clicked, this, [this] {
    m_sheet.m_instrDir.OnRemove();
    Refresh();
  });
  return page;
}

// Serves both the Add button and Return on the directory page. The focus goes back to the name,
// ready for the next one.
void CVelSettingsView::OnAdd() {
  m_sheet.m_instrDir.OnAdd();
  Refresh();
  m_name->setFocus();
}

// When the model refuses, the dialog stays open and Refresh shows where the model now stands, for
// example on the directory page if that must be seen first.
void CVelSettingsView::OnOk() {
  if (m_sheet.OnOK()) {
    accept();
    return;
  }
  Refresh();
}

void CVelSettingsView::keyPressEvent(QKeyEvent* event) {
  // The directory page takes Return for Add; it never reaches OK from there.
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // Line edits pass Return on to the dialog, so it arrives here while a name is typed. Page 2 is
  // the directory; on the other pages QDialog presses the default button, OK.
  if (enter && m_sheet.HasDirPage() && m_sheet.GetActiveIndex() == 2) {
    OnAdd();
    return;
  }
  QDialog::keyPressEvent(event);
}

void CVelSettingsView::Refresh() {
  m_refreshing = true;
  const int pages = m_sheet.GetPageCount();
  // Tabs are matched to the page count before the current one is set, since an index without a tab
  // would be ignored. Removing a tab does not delete its page, so m_pages[2] can be added again.
  if (m_tabs->count() < pages) m_tabs->addTab(m_pages[2], QString::fromLatin1(m_sheet.m_instrDir.Title()));
  while (m_tabs->count() > pages) m_tabs->removeTab(m_tabs->count() - 1);
  m_tabs->setCurrentIndex(m_sheet.GetActiveIndex());

  const CInstrSettings& instr = m_sheet.m_instrSettings;
  m_model->setCurrentIndex(instr.m_model);
  m_port->setCurrentIndex(instr.m_port);
  SetText(m_eot, instr.m_eot);
  SetText(m_timeOut, instr.m_timeOut);

  const CCommSettings& comm = m_sheet.m_commSettings;
  m_commPort->setCurrentIndex(comm.m_port);
  m_baud->setCurrentIndex(comm.m_baud);
  m_parity->setCurrentIndex(comm.m_parity);
  SetRadio(m_dataBits, comm.m_dataBits);
  SetRadio(m_stopBits, comm.m_stopBits);

  const CInstrDir& dir = m_sheet.m_instrDir;
  SetText(m_name, dir.m_name);
  m_files->clear();
  for (const std::string& file : dir.m_files) m_files->addItem(ToQt(file));
  // Set after the refill, as clear drops the current row; -1 selects none.
  m_files->setCurrentRow(dir.m_selection);
  SetRadio(m_fileType, dir.m_fileType);
  m_refreshing = false;
}

// Cancel, Esc and closing the window all end as VEL_IDCANCEL.
int ShowVelSettings(CVelSettings& sheet) {
  CVelSettingsView view(sheet);
  return view.exec() == QDialog::Accepted ? VEL_IDOK : VEL_IDCANCEL;
}

// The presenter is static, so it holds for all sheets until another one is set.
void InstallVelSettingsView() { CVelSettings::SetPresenter(&ShowVelSettings); }
