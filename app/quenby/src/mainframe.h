// The main window: the MDI frame with the file-system window docked at its left, the
// hidden Insert Label Number dialog and the commands that belong to no document.
#pragma once

#include "report_driver.h"

#include <quillary/mdiframe.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/types.h>

class CLabelInsertDlg;
class CQBTreeCtrl;
class QDockWidget;

class CMainFrame : public CQBMDIFrameWnd {
public:
  static constexpr unsigned kResourceId = 501;
  static constexpr int kFileSystemId = 10017;
  // The toolbar's context-help button.
  static constexpr int kContextHelpId = 57669;
  static constexpr int kToolbarId = 59392;
  static constexpr int kStatusBarId = 59393;

  // Commands of resource 501.
  enum : int {
    ID_SETTINGS = 10000,
    ID_STAKEOUT_REPORT = 10010,
    ID_FILE_REPORT = 10011,
    ID_HALCYRA_TRANSFER = 10012,
    ID_L1_CARD_READER = 10013,
    ID_L1_DOWNLOAD = 10014,
    ID_CLOSE_INSTRUMENT = 10015,
    ID_OPEN_INSTRUMENT = 10016,
    ID_VIEW_FILE_SYSTEM = 10017,
    ID_FILE_DELETE = 10034,
    ID_FILE_PASTE = 10035,
    ID_FILE_COPY = 10036,
    ID_FILE_CUT = 10037,
    ID_INSERT_LABEL = 10038,
    ID_VIEW_SUPPORTED_FILES = 10039,
    ID_VIEW_INSTRUMENT_JOB = 10040,
    ID_VIEW_INSTRUMENT_ARE = 10041,
    ID_VIEW_INSTRUMENT_UDS = 10042,
    ID_VIEW_INSTRUMENT_PCO = 10043,
    ID_UPLOAD_DOWNLOAD = 10044,
  };

  // Registers the menu, toolbar and accelerators of resource 501.
  static void RegisterResources();

  CMainFrame();
  ~CMainFrame() override;

  // Creation: resource 501, the file-system window, the splash, the label dialog and the
  // tree's filters from the profile. False when a part could not be made.
  bool Create();

  bool OnCommand(int id) override;
  // Commands neither the view nor the frame handles (the class library's).
  void SetFallback(std::function<bool(int)> fallback) { m_fallback = std::move(fallback); }

  // The window's placement in the profile ("Settings" / "WindowPlacement": left, top, width,
  // height, maximised). Create restores it, clamped to the screen it falls on; without one the
  // window takes most of the screen. Saving does nothing for a frame never shown.
  void RestorePlacement();
  void SavePlacement() const;
  static QRect DefaultPlacement(const QRect& screen);
  static QRect FitPlacement(const QRect& saved, const QRect& screen);

  QDockWidget* GetFileSystemWindow() const { return m_dock; }
  CQBTreeCtrl* GetTree() const { return m_tree; }
  CLabelInsertDlg* GetLabelDialog() const { return m_label; }

  void OnOpenInstrument();
  void OnCloseInstrument();
  void OnViewSupportedFiles();
  void OnViewInstrument(int bit);
  void OnInsertLabel();
  // Starts a tool of the install directory; false when it is missing or did not start.
  bool RunTool(const std::string& name);

  QBCommandState GetFrameCommandState(int id, bool& checked) const override;

  // The reports: kind 0 the file report, 1 the stake-out report, written into a new
  // document of the "RPT" type.
  virtual void GenerateReport(int kind);
  // Data lines of one set-up; 0 when Esc stopped them.
  virtual int WriteDataRecords(quenby::ReportLines* lines, CQBReportOutput* output,
                               CQBReportGenerator* generator);
  void WriteSectionRecords(quenby::ReportLines* lines, CQBReportOutput* output,
                           CQBReportGenerator* generator);
  // Makes the generator of the reports (tests give their own).
  void SetGeneratorFactory(quenby::GeneratorFactory factory) { m_makeGenerator = std::move(factory); }


protected:
  void showEvent(QShowEvent* event) override;

private:
  void ReapTools();

  QDockWidget* m_dock = nullptr;
  CQBTreeCtrl* m_tree = nullptr;
  CLabelInsertDlg* m_label = nullptr;
  std::function<bool(int)> m_fallback;
  quenby::GeneratorFactory m_makeGenerator;
  std::vector<pid_t> m_tools;
  bool m_shown = false;
};
