#pragma once
// The Open Instrument sheet on screen: a tabbed dialog with OK and Cancel
// bound to the sheet's model. Every user action goes to the model, and the
// dialog then shows the model's state again.

#include <QDialog>

#include "maundy/vel_settings.h"

#if defined(MAUNDY_UI_BUILD)
#define MAUNDY_UI_API __attribute__((visibility("default")))
#else
#define MAUNDY_UI_API
#endif

class QButtonGroup;
class QComboBox;
class QDialogButtonBox;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QTabWidget;

class MAUNDY_UI_API CVelSettingsView : public QDialog {
 public:
  // The sheet's first page must have been shown (CVelSettings::Begin).
  explicit CVelSettingsView(CVelSettings& sheet, QWidget* parent = nullptr);

  // Shows the model's state in the controls.
  void Refresh();

  QTabWidget* Tabs() const { return m_tabs; }
  QDialogButtonBox* Buttons() const { return m_buttons; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QWidget* BuildInstrPage();
  QWidget* BuildCommPage();
  QWidget* BuildDirPage();
  void OnOk();
  void OnAdd();

  CVelSettings& m_sheet;
  bool m_refreshing = false;
  QTabWidget* m_tabs = nullptr;
  QDialogButtonBox* m_buttons = nullptr;
  QWidget* m_pages[3] = {};
  // Instrument Selection
  QComboBox* m_model = nullptr;
  QComboBox* m_port = nullptr;
  QLineEdit* m_eot = nullptr;
  QLineEdit* m_timeOut = nullptr;
  // Communication Settings
  QComboBox* m_commPort = nullptr;
  QComboBox* m_baud = nullptr;
  QComboBox* m_parity = nullptr;
  QButtonGroup* m_dataBits = nullptr;
  QButtonGroup* m_stopBits = nullptr;
  // Instrument Directory
  QLineEdit* m_name = nullptr;
  QListWidget* m_files = nullptr;
  QButtonGroup* m_fileType = nullptr;
};

// Runs the sheet modally in a CVelSettingsView: the sheet's presenter.
MAUNDY_UI_API int ShowVelSettings(CVelSettings& sheet);

// Makes ShowVelSettings the presenter of every Open Instrument sheet.
MAUNDY_UI_API void InstallVelSettingsView();
