/*
 * Leads the user through four conversion pages: files, settings, corrections and stations. Start
 * opens the first page, Next and Back move through Enter, and Finish and Cancel set the result. An
 * enter, next or finish hook set for a page takes the place of the direct call to that page's
 * object. The stations page can also end the run itself through a sink, so each move checks for an
 * ended run before it goes on.
 */
#include <obrin/convert_wizard.h>

#include <obrin/convert_pages.h>
#include <obrin/convert_stations.h>

namespace {

// One hook is shared by every wizard object. As a function-local static it is built on first use,
// whatever the order of other static initialisers.
std::function<void(int)> &HelpHook() {
  static std::function<void(int)> hook;
  return hook;
}

}  // namespace

CRawConvertWizard::CRawConvertWizard(CRawConvertFiles &files, CRawConvertSettings &settings,
                                     CRawConvertCorrections &corrections, CRawConvertStations &stations)
    : m_files(files), m_settings(settings), m_corrections(corrections), m_stations(stations) {
  // The sink keeps a pointer to this wizard, so the stations page must not call it once the wizard
  // is destroyed.
  m_stations.SetEndWizardSink([this] { EndWithCancel(); });
}

const char *CRawConvertWizard::Caption(int page) {
  switch (page) {
    case kFilesPage: return "How shall the data be saved?";
    case kSettingsPage: return "How shall the conversion be performed?";
    case kCorrectionsPage: return "Verify corrections";
    case kStationsPage: return "Verifying station and backsight information";
    default: return "";
  }
}

void CRawConvertWizard::Start() {
  m_page = kFilesPage;
  // m_entered is left as it is, so after a second Start on the same object a page seen before is
  // not initialised again.
  m_result = 0;
  Enter(m_page);
}

void CRawConvertWizard::Enter(int page) {
  m_page = page;
  const bool first = !m_entered[page];
  m_entered[page] = true;
  if (m_hooks[page].enter) {
    m_hooks[page].enter();
    return;
  }
  switch (page) {
    case kFilesPage: first ? m_files.OnInitDialog() : m_files.OnSetActive(); break;
    case kSettingsPage: first ? m_settings.OnInitDialog() : m_settings.OnSetActive(); break;
    case kCorrectionsPage:
      if (first) m_corrections.OnInitDialog();
      break;
    case kStationsPage:
      if (first) m_stations.OnInitDialog();
      // OnInitDialog can end the run through the sink; an ended run must not activate the page.
      if (!Ended()) m_stations.OnSetActive();
      break;
    default: break;
  }
}

int CRawConvertWizard::Buttons() const {
  switch (m_page) {
    case kFilesPage: return m_files.AnyOutput() ? kWizardNext : 0;
    case kSettingsPage:
      // Without a calculation there is nothing to correct or verify, so Finish takes the place of
      // Next here.
      return kWizardBack | (m_settings.GetCalcMode() == CRawConvertSettings::kNoCalculation ? kWizardFinish : kWizardNext);
    case kCorrectionsPage: return kWizardBack | kWizardNext;
    case kStationsPage: return m_stations.Buttons();
    default: return 0;
  }
}

void CRawConvertWizard::Next() {
  if (Ended() || !(Buttons() & kWizardNext)) return;
  const PageHooks &hooks = m_hooks[m_page];
  if (m_page == kStationsPage) {
    // Next shows the following set-up; the page stays.
    if (hooks.next) {
      hooks.next();
    } else {
      m_stations.OnWizardNext();
    }
    return;
  }
  bool leave = true;
  if (hooks.next) {
    leave = hooks.next();
  } else if (m_page == kSettingsPage) {
    leave = m_settings.OnWizardNext();
  } else if (m_page == kCorrectionsPage) {
    leave = m_corrections.OnWizardNext();
  }
  // The stations page returned earlier, so m_page + 1 stays within the four pages. The page just
  // asked may have ended the run, hence the second check.
  if (leave && !Ended()) Enter(m_page + 1);
}

void CRawConvertWizard::Back() {
  if (Ended() || m_page == kFilesPage) return;
  if (m_page == kStationsPage) {
    // False means the stations page handled Back within itself, so only its display is refreshed;
    // true leads back to the corrections page.
    if (!m_stations.OnWizardBack()) {
      if (m_hooks[m_page].refresh) m_hooks[m_page].refresh();
      return;
    }
  }
  Enter(m_page - 1);
}

void CRawConvertWizard::Finish() {
  if (Ended() || !(Buttons() & kWizardFinish) || (Buttons() & kWizardDisabledFinish)) return;
  const PageHooks &hooks = m_hooks[m_page];
  bool done = false;
  if (hooks.finish) {
    done = hooks.finish();
  } else if (m_page == kSettingsPage) {
    done = m_settings.OnWizardFinish();
  } else if (m_page == kStationsPage) {
    done = m_stations.OnWizardFinish();
  }
  if (done && !Ended()) m_result = kFinish;
}

void CRawConvertWizard::Cancel() {
  if (Ended()) return;
  m_stations.OnCancel();
  m_result = kCancel;
}

void CRawConvertWizard::EndWithCancel() {
  if (!Ended()) m_result = kCancel;
}

const std::vector<std::pair<int, int>> &CRawConvertWizard::HelpIds() {
  static const std::vector<std::pair<int, int>> table = [] {
    std::vector<std::pair<int, int>> ids;
    for (int id = 1001; id <= 1035; ++id) ids.emplace_back(id, id);
    for (int id = 1107; id <= 1113; ++id) ids.emplace_back(id, id);
    // The pair of zeros closes the table; HelpContext turns control 0 away before it searches.
    ids.emplace_back(0, 0);
    return ids;
  }();
  return table;
}

int CRawConvertWizard::HelpContext(int controlId) {
  if (controlId == 0) return 0;
  for (const auto &[control, help] : HelpIds()) {
    if (control == controlId) return help;
  }
  return 0;
}

void CRawConvertWizard::SetHelpHook(std::function<void(int)> hook) { HelpHook() = std::move(hook); }

bool CRawConvertWizard::HasHelp() { return static_cast<bool>(HelpHook()); }

bool CRawConvertWizard::ShowHelp(int controlId) {
  const int help = HelpContext(controlId);
  if (help == 0 || !HelpHook()) return false;
  HelpHook()(help);
  return true;
}
