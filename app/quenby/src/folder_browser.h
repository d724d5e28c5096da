// The folder picker of the File Transfer dialog: disk folders and the open instruments
// that the file-system window publishes ("VKRA10 (COM2:)").
#pragma once

#include <QDialog>

#include <string>
#include <vector>

class QDialogButtonBox;
class QFileSystemModel;
class QLabel;
class QListWidget;
class QTreeView;

namespace quenby {

// The display names of the open instruments in the registered "Data Collectors" folder,
// port 1 to 4; none while the folder is not registered.
std::vector<std::string> PublishedInstruments();
// The choice a display name stands for: "COM2:" for "VKRA10 (COM2:)", else `path`
// (one trailing separator removed).
std::string ChoiceOf(const std::string& displayName, const std::string& path);

} // namespace quenby

class CFolderBrowser {
public:
  CFolderBrowser() = default;
  virtual ~CFolderBrowser();

  // 1 with the chosen location in GetResult(), 0 when cancelled.
  int BrowseForFolder(QWidget* owner);
  // Whether a location may be chosen, with a status text; every location by default.
  virtual int ValidateFolder(const std::string& path, std::string& status);

  std::string m_title;
  std::string m_result;       // the display name, then the choice
  std::string m_root;
  std::string m_initialFolder;
  std::string m_prompt;
  int m_image = -1;
  bool m_statusText = false;
};

// The dialog BrowseForFolder shows.
class CFolderBrowserDialog : public QDialog {
public:
  CFolderBrowserDialog(CFolderBrowser& browser, QWidget* parent = nullptr);
  QListWidget* Instruments() const { return m_instruments; }
  QTreeView* Folders() const { return m_folders; }
  QDialogButtonBox* Buttons() const { return m_buttons; }
  // The display name and path of the current selection.
  const std::string& DisplayName() const { return m_display; }
  const std::string& Path() const { return m_path; }
  void SelectFolder(const std::string& path);

private:
  void Changed(const std::string& display, const std::string& path);

  CFolderBrowser& m_browser;
  QListWidget* m_instruments;
  QTreeView* m_folders;
  QFileSystemModel* m_model;
  QLabel* m_status;
  QDialogButtonBox* m_buttons;
  std::string m_display;
  std::string m_path;
};
