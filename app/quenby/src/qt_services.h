// The program's Qt side of the platform and library hooks: message boxes and the status
// bar panes, the Esc poll, the file dialogs, the font measurement of the report cells, the
// settings dialog and the search-path browser.
#pragma once

#include <qbsettings/settings.h>

#include <QDialog>
#include <QPointer>

#include <map>
#include <memory>
#include <string>
#include <string_view>

class CQBMDIFrameWnd;
class CSearchPathBrowser;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;

namespace quenby {

// Windows-1252 bytes to Qt text and back.
QString ToQt(std::string_view text);
std::string FromQt(const QString& text);
// File and folder names as the system writes them, and back.
QString NameToQt(std::string_view name);
std::string NameFromQt(const QString &name);

// Installs every hook for the life of the object and takes them back after.
class CQtServices {
public:
  CQtServices();
  ~CQtServices();
  CQtServices(const CQtServices&) = delete;
  CQtServices& operator=(const CQtServices&) = delete;
  // The frame whose status bar shows the panes and which owns the boxes.
  void SetFrame(CQBMDIFrameWnd* frame);

private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

// Installs (true) or takes back (false) the display's measurement of report cell fonts.
void InstallFontMeasure(bool install);

// The settings dialog over its model; OK keeps the dialog open until the model's checks pass.
class CSettingsDlg : public QDialog {
public:
  explicit CSettingsDlg(CQBSettingsDialogModel& model, QWidget* parent = nullptr);
  void accept() override;
  QWidget* Field(const std::string& name) const;

private:
  CQBSettingsDialogModel& m_model;
  QComboBox *m_angular, *m_linear, *m_pressure, *m_temp, *m_station;
  QLineEdit *m_ptsIn, *m_ptsOut, *m_undefined, *m_textHeight, *m_spacing, *m_separator, *m_layer, *m_pcode;
  QCheckBox *m_uds, *m_comment, *m_pcodes, *m_binary, *m_blocks, *m_center;
  std::map<std::string, QWidget*> m_fields;
};
int ShowSettingsDlg(CQBSettingsDialogModel& model);

// "OV Fenwray Search Path Browser" over its browser.
class CBrowseSearchPathDlg : public QDialog {
public:
  explicit CBrowseSearchPathDlg(CSearchPathBrowser& browser, QWidget* parent = nullptr);
  void accept() override;
  QListWidget* Folders() const { return m_folders; }
  QLineEdit* Mask() const { return m_mask; }
  QListWidget* Files() const { return m_files; }

private:
  void Refresh();
  CSearchPathBrowser& m_browser;
  QListWidget* m_folders;
  QLineEdit* m_mask;
  QListWidget* m_files;
};
int ShowBrowseSearchPath(void* owner, CSearchPathBrowser& browser);

} // namespace quenby
