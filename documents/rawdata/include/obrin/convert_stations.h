#pragma once
// "Verifying station and backsight information": the last page of the raw-data conversion
// wizard without its window. It groups the document's activities into instrument set-ups
// once, shows them one at a time through its controls (kept here as data), and reduces the
// shown set-up when the surveyor steps on.

#include <obrin/convert_pages.h>
#include <obrin/raw_activity.h>
#include <obrin/reduction.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

class CQBRawParser;

// What one control of the page shows.
struct StationControl {
  std::string text;     // edits and statics
  bool checked = false; // check boxes and radio buttons
  bool enabled = true;
  bool readOnly = false;
};

class CRawConvertStations {
public:
  // The controls by id.
  enum Control {
    kCount = 1014,            // static: number of set-ups
    kIndex = 1015,            // static: shown set-up, from 1
    kDistanceDelta = 1016,    // static
    kElevationDelta = 1017,   // static
    kTargetHeight = 1018,     // static: the backsight's label 6, or "NA"
    kUseAreaBacksight = 1019, // check box
    kBacksightElevation = 1020,
    kBacksightEasting = 1021,
    kBacksightNorthing = 1022,
    kBacksightName = 1023, // read-only edit
    kBearing = 1024,
    kPointRadio = 1025,
    kBearingRadio = 1026,
    kInstrumentHeight = 1027, // static: the station's label 3, or "NA"
    kUseAreaStation = 1028,   // check box
    kStationElevation = 1029,
    kStationEasting = 1030,
    kStationNorthing = 1031,
    kStationName = 1032, // read-only edit
    kFinishHint = 1033,  // static: what keeps Finish from being pressed, else empty
  };
  static constexpr int kFirstControl = kCount;
  static constexpr int kLastControl = kFinishHint;

  CRawConvertStations();

  void SetParser(CQBRawParser *parser) { m_rawParser = parser; }
  void SetPages(const CRawConvertFiles *files, const CRawConvertSettings *settings,
                const CRawConvertCorrections *corrections);
  void SetWizardButtonsSink(WizardButtonsSink sink) { m_buttons = std::move(sink); }
  // Ends the whole wizard with the Cancel result.
  void SetEndWizardSink(std::function<void()> sink) { m_endWizard = std::move(sink); }
  // What Finish writes, after the shown set-up is reduced; none: nothing is written.
  void SetOutputWriter(std::function<void(CRawConvertStations &)> writer) {
    m_outputWriter = std::move(writer);
  }
  void SetReductionEngine(ReductionEngine engine) { m_engine = std::move(engine); }

  // Runs the state machine over the parser's activities, the area-file pass and the first
  // display. Messages: an unexpected activity (OK goes on, Cancel ends the wizard), no set-up
  // with observations (the wizard ends). Runs once; later calls do nothing.
  void OnInitDialog();
  void OnSetActive() { UpdateControls(); }
  // True when the wizard leaves the page (Back on the first set-up, Next on the last); false
  // when the page stays and shows another set-up.
  bool OnWizardBack();
  bool OnWizardNext();
  // Reduces the shown set-up and hands the page to the output writer; true: the wizard ends.
  bool OnWizardFinish();
  void OnCancel() { m_cancelled = 1; }
  void OnUseAreaFileStation();
  void OnUseAreaFileBacksight();
  void OnBacksightKind();
  void OnCoordKillFocus();
  // A coordinate or bearing text changed as it is typed: Finish follows it.
  void OnCoordChange();

  // The controls as the view shows them, and what the user did to them.
  const StationControl &GetControl(int id) const;
  void SetControlText(int id, const std::string &text);
  // A check box ticked or cleared, or a radio button chosen (its partner is cleared).
  void SetControlChecked(int id, bool checked);
  // Values to controls (false) or controls to values (true). Reading back stops at the first
  // coordinate text that is no number, after the message; false then.
  bool DoDataExchange(bool saveAndValidate);

  // The reduction of set-up i.
  struct StationCheck {
    bool stationHasNE = false;
    bool bearingGiven = false;
    bool backsightHasNE = false;
    int referenceLabel = 0; // 21, 7 or 0 for none
  };
  int CheckStation(int i, StationCheck *check = nullptr);
  // What set-up i lacks for the reduction, in words (empty when CheckStation passes); a
  // bearing the file holds for the backsight is named.
  std::string MissingForFinish(int i);
  int ComputeStationPoints(int i);
  // Fills the station or backsight of set-up i from an earlier set-up of the same name.
  void ResolveStationCoords(int i, RawActivity &target);
  void LookupOsInAreaFile(int i);
  void LookupBsInAreaFile(int i);
  void ShowStation();
  void UpdateControls();
  void UpdateWizardButtons();

  // The angle-unit and distance-unit codes: label 23's digits, else the settings'.
  int AngleUnit() const;
  int DistanceUnit() const;

  const CRawConvertFiles *FilesPage() const { return m_filesPage; }
  const CRawConvertSettings *SettingsPage() const { return m_settingsPage; }
  const CRawConvertCorrections *CorrectionsPage() const { return m_correctionsPage; }
  CQBRawParser *RawParser() const { return m_rawParser; }
  int CurrentStation() const { return m_currentStation; }
  int StationCount() const { return m_stationCount; }
  int Buttons() const { return m_lastButtons; }
  bool EndedWithCancel() const { return m_ended; }
  bool IsInitialised() const { return m_initialised != 0; }

  std::vector<RawStation> stations;
  int unitsFromFile = 0;
  int unitDigits[4] = {};
  double scaleFromFile = 1.0;

private:
  bool UnexpectedActivity(int code, int combined);
  void EndWizard();
  void SetButtons(int buttons);
  bool ValidIndex(int i) const { return i >= 0 && i < static_cast<int>(stations.size()); }
  StationControl &Ctl(int id) { return m_controls[id]; }

  CQBRawParser *m_rawParser = nullptr;
  const CRawConvertFiles *m_filesPage = nullptr;
  const CRawConvertSettings *m_settingsPage = nullptr;
  const CRawConvertCorrections *m_correctionsPage = nullptr;
  WizardButtonsSink m_buttons;
  std::function<void()> m_endWizard;
  std::function<void(CRawConvertStations &)> m_outputWriter;
  ReductionEngine m_engine;

  int m_currentStation = 0;
  int m_stationCount = 0;
  int m_initialised = 0;
  int m_cancelled = 0;
  bool m_ran = false;
  bool m_ended = false;
  int m_lastButtons = 0;
  std::map<int, StationControl> m_controls;
};
