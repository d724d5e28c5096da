/*
 * Builds the folder dialog, which joins a list of published instruments with a tree of disk
 * folders, and turns the selection into one location string. Both lists report to Changed, which
 * stores the display name and path and asks the browser's ValidateFolder whether OK may be
 * pressed. When the dialog closes with OK, BrowseForFolder reads the stored pair back and lets
 * ChoiceOf decide between a port name and a path. The dialog keeps a reference to its browser, so
 * the browser must outlive it.
 */
#include "folder_browser.h"

#include "qt_services.h"

#include <emberly_view/collector_module.h>

#include <QDialogButtonBox>
#include <QFileSystemModel>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace quenby {

std::vector<std::string> PublishedInstruments() {
  std::vector<std::string> names;
  // Declared before the enumerator, so the module is destroyed after it.
  const std::unique_ptr<emberly::CollectorModule> module = emberly::CollectorModule::Load();
  emberly::ComPtr<emberly::IEnumIDList> ports;
  if (!module || !emberly::Succeeded(module->Root()->EnumObjects(nullptr, emberly::SHCONTF_FOLDERS, ports.Put())) ||
      !ports) {
    return names;
  }
  emberly::ItemIdList port;
  emberly::ULONG fetched = 0;
  while (ports->Next(1, &port, &fetched) == emberly::S_OK) {
    char16_t* name = nullptr;
    if (emberly::Succeeded(module->Root()->GetDisplayNameOf(port.View(), emberly::SHGDN_INFOLDER, &name))) {
      std::string text = emberly::TakeCp1252(name);
      if (!text.empty()) {
        names.push_back(std::move(text));
      }
    }
    // Freed for each item, also when its name could not be read, before the next call fills `port`
    // again.
    emberly::ShellFree(port.data);
  }
  return names;
}

// "VKRA10 (COM2:)" is cut at the first ")" and then after the last "(", which leaves "COM2:". Only
// five characters of the form COM?: count as a port, so "COM12:" falls back to `path`.
std::string ChoiceOf(const std::string& displayName, const std::string& path) {
  std::string text = displayName.substr(0, displayName.find(')'));
  if (const size_t open = text.rfind('('); open != std::string::npos) {
    text = text.substr(open + 1);
  }
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  std::string out = text.size() == 5 && text.rfind("COM", 0) == 0 && text.back() == ':' ? text : path;
  // The length test keeps a lone "/", which would otherwise become an empty choice.
  if (out.size() > 1 && (out.back() == '\\' || out.back() == '/')) {
    out.pop_back();
  }
  return out;
}

} // namespace quenby

CFolderBrowser::~CFolderBrowser() = default;

int CFolderBrowser::ValidateFolder(const std::string&, std::string&) { return 1; }

int CFolderBrowser::BrowseForFolder(QWidget* owner) {
  // Trailing blanks and one trailing separator go.
  while (!m_initialFolder.empty() && m_initialFolder.back() == ' ') m_initialFolder.pop_back();
  if (m_initialFolder.size() > 1 && (m_initialFolder.back() == '\\' || m_initialFolder.back() == '/')) {
    m_initialFolder.pop_back();
  }
  CFolderBrowserDialog dialog(*this, owner);
  if (dialog.exec() != QDialog::Accepted) {
    return 0;
  }
  // Written only after OK, so a cancelled dialog leaves the former result. An empty choice is
  // reported as 0, like a cancel.
  m_result = quenby::ChoiceOf(dialog.DisplayName(), dialog.Path());
  return m_result.empty() ? 0 : 1;
}

CFolderBrowserDialog::CFolderBrowserDialog(CFolderBrowser& browser, QWidget* parent)
    : QDialog(parent), m_browser(browser), m_instruments(new QListWidget(this)), m_folders(new QTreeView(this)),
      m_model(new QFileSystemModel(this)), m_status(new QLabel(this)),
      m_buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this)) {
  setWindowTitle(quenby::ToQt(browser.m_title.empty() ? std::string("Browse for Folder") : browser.m_title));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(quenby::ToQt(browser.m_prompt.empty() ? std::string("Open") : browser.m_prompt), this));
  layout->addWidget(new QLabel(QStringLiteral("Data Collectors"), this));
  m_instruments->setObjectName(QStringLiteral("instruments"));
  for (const std::string& name : quenby::PublishedInstruments()) {
    m_instruments->addItem(quenby::NameToQt(name));
  }
  m_instruments->setMaximumHeight(90);
  layout->addWidget(m_instruments);
  m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
  m_model->setRootPath(
      quenby::NameToQt(browser.m_root.empty() ? std::string("/") : browser.m_root));
  m_folders->setObjectName(QStringLiteral("folders"));
  m_folders->setModel(m_model);
  // Only the name column stays; size, type and date are hidden.
  for (int c = 1; c < m_model->columnCount(); ++c) m_folders->hideColumn(c);
  if (!browser.m_root.empty())
    m_folders->setRootIndex(m_model->index(quenby::NameToQt(browser.m_root)));
  layout->addWidget(m_folders);
  m_status->setObjectName(QStringLiteral("status"));
  m_status->setVisible(browser.m_statusText);
  layout->addWidget(m_status);
  layout->addWidget(m_buttons);
  connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Choosing a folder sets the row to -1, which sends an empty text here. Without the test that
  // would wipe the folder just chosen.
  connect(m_instruments, &QListWidget::currentTextChanged, this, [this](const QString& text) {
    if (!text.isEmpty()) {
      m_folders->clearSelection();
      // With no path to fall back on, a name without a port gives an empty choice, and Changed
      // then disables OK.
      Changed(quenby::NameFromQt(text), quenby::ChoiceOf(quenby::NameFromQt(text), {}));
    }
  });
  // The view gets its selection model from setModel, so this connection has to come after it.
  connect(m_folders->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& index) {
    if (!index.isValid()) {
      return;
    }
    m_instruments->setCurrentRow(-1);
    const std::string path = quenby::NameFromQt(m_model->filePath(index));
    Changed(quenby::NameFromQt(m_model->fileName(index)), path);
  });
  // Starts with nothing chosen and OK disabled. The initial folder follows once the handlers are
  // connected, so it is checked like a click.
  Changed({}, {});
  if (!browser.m_initialFolder.empty()) {
    SelectFolder(browser.m_initialFolder);
  }
}

// A path the model does not know gives an invalid index and leaves the selection alone. Otherwise
// the new current index reaches Changed through the signal.
void CFolderBrowserDialog::SelectFolder(const std::string& path) {
  const QModelIndex index = m_model->index(quenby::NameToQt(path));
  if (index.isValid()) {
    m_folders->setCurrentIndex(index);
    m_folders->scrollTo(index);
  }
}

void CFolderBrowserDialog::Changed(const std::string& display, const std::string& path) {
  m_display = display;
  m_path = path;
  std::string status;
  // An empty path is refused here without asking ValidateFolder.
  const int ok = !path.empty() && m_browser.ValidateFolder(path, status);
  if (m_browser.m_statusText) {
    m_status->setText(quenby::ToQt(status));
  }
  m_buttons->button(QDialogButtonBox::Ok)->setEnabled(ok != 0);
}
