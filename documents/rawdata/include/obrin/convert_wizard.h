#pragma once
// The raw-data conversion wizard without its window: four pages in order, the buttons each
// asks for, and how Next, Back, Finish and Cancel move between them. A window binds its page
// views through the hooks; without them the pages' models are driven directly.

#include <functional>
#include <string>
#include <utility>
#include <vector>

class CRawConvertFiles;
class CRawConvertSettings;
class CRawConvertCorrections;
class CRawConvertStations;

class CRawConvertWizard {
 public:
  enum Page { kFilesPage = 0, kSettingsPage = 1, kCorrectionsPage = 2, kStationsPage = 3 };
  static constexpr int kPageCount = 4;
  // How the run ended.
  static constexpr int kFinish = 12325;
  static constexpr int kCancel = 2;

  // What a page view does when its page is entered, left with Next or finished; refresh
  // shows the model again. Empty hooks use the model.
  struct PageHooks {
    std::function<void()> enter;
    std::function<bool()> next;
    std::function<bool()> finish;
    std::function<void()> refresh;
  };

  CRawConvertWizard(CRawConvertFiles &files, CRawConvertSettings &settings,
                    CRawConvertCorrections &corrections, CRawConvertStations &stations);

  void SetPageHooks(int page, PageHooks hooks) { m_hooks[page] = std::move(hooks); }
  // Shows the first page.
  void Start();
  void Next();
  void Back();
  void Finish();
  void Cancel();
  // Ends the run with Cancel (the Stations page found nothing to verify, or was cancelled).
  void EndWithCancel();

  int CurrentPage() const { return m_page; }
  // The page's wizard buttons (kWizardBack | kWizardNext | kWizardFinish | kWizardDisabledFinish).
  int Buttons() const;
  bool Ended() const { return m_result != 0; }
  int Result() const { return m_result; }
  static const char *Caption(int page);

  CRawConvertFiles &Files() { return m_files; }
  CRawConvertSettings &Settings() { return m_settings; }
  CRawConvertCorrections &Corrections() { return m_corrections; }
  CRawConvertStations &Stations() { return m_stations; }

  // Context help: pairs of control id and help id, ended by a pair of zeros.
  static const std::vector<std::pair<int, int>> &HelpIds();
  // The help id of a control; 0 when it has none.
  static int HelpContext(int controlId);
  // Where help requests go; none: nothing is shown.
  static void SetHelpHook(std::function<void(int helpId)> hook);
  // True while a hook takes help requests: the sheet offers its Help button only then.
  static bool HasHelp();
  // F1 or a right click on a control: true when a topic was asked for.
  static bool ShowHelp(int controlId);

 private:
  void Enter(int page);

  CRawConvertFiles &m_files;
  CRawConvertSettings &m_settings;
  CRawConvertCorrections &m_corrections;
  CRawConvertStations &m_stations;
  PageHooks m_hooks[kPageCount];
  int m_page = kFilesPage;
  int m_result = 0;
  bool m_entered[kPageCount] = {};
};
