/*
 * Groups the activities of a raw file into set-ups, takes the user through them and computes
 * coordinates for their observations. OnInitDialog reads the raw parser once through a state
 * machine and fills stations; DoDataExchange then moves texts between the current set-up and the
 * control map. Next and Finish store the controls and call ComputeStationPoints, which writes
 * labels 337 to 339 into the observations. A later set-up can take its coordinates from those, so
 * set-ups are reduced in order. Finish passes the page to m_outputWriter.
 */
#include <obrin/angle_text.h>
#include <obrin/convert_stations.h>
#include <platform/messages.h>
#include <qbparsers/raw_parser.h>
#include <qbsettings/settings.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "c_number.h"

namespace {

constexpr double kHalfPi = 1.5707963267948966;

// The label's text without leaving an entry behind.
const std::string &Label(const RawActivity &activity, int label) {
  static const std::string kEmpty;
  const auto found = activity.labels.find(label);
  return found == activity.labels.end() ? kEmpty : found->second;
}

// A missing label reads as 0, so a caller that must tell the two apart tests HasLabel first.
double Value(const RawActivity &activity, int label) {
  return obrin::CAtof(Label(activity, label));
}

bool HasAll(const RawActivity &activity, std::initializer_list<int> labels) {
  for (int label : labels) {
    if (!activity.HasLabel(label))
      return false;
  }
  return true;
}

// Sets the target's 37 and 38 (and 39 when given) from the source's labels.
void CopyCoords(RawActivity &target, const RawActivity &source, int n, int e, int z) {
  target.Text(37) = Label(source, n);
  target.Text(38) = Label(source, e);
  // The target keeps its own elevation when the source has none.
  if (source.HasLabel(z))
    target.Text(39) = Label(source, z);
}

// Decimals of the computed northings and eastings: those of the station's northing text.
int PlanPrecision(const RawActivity &station) {
  const std::string &text = Label(station, 37);
  const std::size_t dot = text.find('.');
  const int decimals =
      static_cast<int>(dot == std::string::npos ? text.size() : text.size() - dot - 1);
  // "5000.1234" gives 4 decimals; "5000.12" has 2 and is raised to the minimum of 3.
  return decimals < 3 ? 3 : decimals;
}

// Decimals of the computed elevations: one more than those of the station's elevation text.
int ElevationPrecision(const RawActivity &station) {
  if (!station.HasLabel(39))
    return 3;
  const std::string &text = Label(station, 39);
  const std::size_t dot = text.find('.');
  const int decimals =
      static_cast<int>(dot == std::string::npos ? text.size() + 1 : text.size() - dot);
  // "100.123" gives 4 and "100.1" gives 2, raised to 3.
  return decimals < 3 ? 3 : decimals;
}

// The order matters: entry k belongs to label 37 + k here and in the backsight's array.
constexpr int kStationCoordControls[3] = {CRawConvertStations::kStationNorthing,
                                          CRawConvertStations::kStationEasting,
                                          CRawConvertStations::kStationElevation};
constexpr int kBacksightCoordControls[3] = {CRawConvertStations::kBacksightNorthing,
                                            CRawConvertStations::kBacksightEasting,
                                            CRawConvertStations::kBacksightElevation};

} // namespace

CRawConvertStations::CRawConvertStations() : m_engine(CorvexReductionEngine()) {
  // Access creates the entry. GetControl and SetControlText only look up, so an id outside this
  // range has no control.
  for (int id = kFirstControl; id <= kLastControl; ++id)
    m_controls[id];
}

void CRawConvertStations::SetPages(const CRawConvertFiles *files,
                                   const CRawConvertSettings *settings,
                                   const CRawConvertCorrections *corrections) {
  m_filesPage = files;
  m_settingsPage = settings;
  m_correctionsPage = corrections;
}

int CRawConvertStations::AngleUnit() const {
  // Units given by the file's label 23 go before the user's settings; the last digit is the angle
  // unit, the one before it the distance unit.
  if (unitsFromFile)
    return unitDigits[3];
  return CQBSettings::m_settings ? CQBSettings::m_settings->GetAngularUnit()
                                 : QBSettingsValues().angularUnit;
}

int CRawConvertStations::DistanceUnit() const {
  if (unitsFromFile)
    return unitDigits[2];
  return CQBSettings::m_settings ? CQBSettings::m_settings->GetLinearUnit()
                                 : QBSettingsValues().linearUnit;
}

// ---- The state machine

void CRawConvertStations::OnInitDialog() {
  // The set-ups are read once. A second run would append them again and replace the user's
  // position.
  if (m_ran)
    return;
  m_ran = true;
  const bool usePrevTargetHeight = m_settingsPage && m_settingsPage->IsUsePrevTargetHeight();
  // The state is 0 before any station. From the first station on it holds 10000 plus, in its last
  // digit, the code that decides what may follow.
  int state = 0;
  RawStation working;
  std::string lastTargetHeight;
  bool keepPrevious = false;
  int count = 0;
  for (CRawElement *run = m_rawParser ? m_rawParser->FindFirstActivity(&count) : nullptr; run;
       run = m_rawParser->FindNextActivity(&count)) {
    RawActivity activity;
    FillActivity(activity, run, count);
    // An activity without label 61 is passed over whole, so its heights, scale and units are not
    // taken either.
    if (activity.IsEmpty() || !activity.HasLabel(61))
      continue;
    if (activity.HasLabel(6)) {
      lastTargetHeight = Label(activity, 6);
    } else if (usePrevTargetHeight && !lastTargetHeight.empty()) {
      // An activity without a target height gets the last one read, across set-ups too, if the
      // setting asks for it.
      activity.Text(6) = lastTargetHeight;
    }
    if (activity.HasLabel(43)) {
      const double scale = Value(activity, 43);
      // Zero and negative scales are ignored; the last positive one in the file holds for all
      // set-ups.
      if (scale > 0)
        scaleFromFile = scale;
    }
    if (activity.HasLabel(23)) {
      unitsFromFile = 1;
      const long long n = std::strtoll(Label(activity, 23).c_str(), nullptr, 10);
      // The number is taken apart digit by digit: 1234 gives 1, 2, 3 and 4, that is distance unit
      // 3 and angle unit 4.
      unitDigits[0] = static_cast<int>(n / 1000 % 10);
      unitDigits[1] = static_cast<int>(n / 100 % 10);
      unitDigits[2] = static_cast<int>(n / 10 % 10);
      unitDigits[3] = static_cast<int>(n % 10);
    }
    // Remembered until a later backsight uses it up; it stops that backsight from removing the
    // set-up stored before it.
    if (HasAll(activity, {0, 45, 46}))
      keepPrevious = true;
    const std::optional<int> code = ActivityCode(activity);
    // Codes must be single digits, because each takes one decimal place in the combined number
    // below.
    if (!code || *code < 0 || *code >= 10)
      continue;
    if (*code == kActivityStation) {
      // A new station closes the set-up before it. One without observations is dropped, having
      // nothing to convert.
      if (working.ObservationCount() > 0)
        stations.push_back(working);
      working.Reset();
      working.station = activity;
      state = 10000;
      continue;
    }
    // Joins the last state and the new code: state 10000 with code 1 gives 10001, state 10001 with
    // code 2 gives 10012, state 10002 with code 3 gives 10023. Before any station, code 3 gives
    // just 3.
    const int combined = (state % 10000) * 10 + (state >= 10000 ? 10000 : 0) + *code;
    switch (combined) {
    case 3: // a side shot before any station
      break;
    case 10001: {
      // A copy, because its coordinates may be cleared before it is stored.
      RawActivity backsight = activity;
      // The backsight carries an instrument height that the station lacks, together with labels 11
      // and 21: the height moves to the station and the text of 21 becomes the bearing.
      if (backsight.HasLabel(3) && !working.station.HasLabel(3) && backsight.HasLabel(11) &&
          backsight.HasLabel(21)) {
        working.backsightBearing = Label(backsight, 21);
        working.backsightKind = 0;
        working.station.Text(3) = Label(backsight, 3);
        if (backsight.HasLabel(5) && Label(backsight, 5)[0] == ' ' && Value(backsight, 11) == 0.0) {
          backsight.Text(37).clear();
          backsight.Text(38).clear();
          backsight.Text(39).clear();
          // The current set-up is still in working, so this removes the one before it.
          if (!keepPrevious && !stations.empty())
            stations.pop_back();
          keepPrevious = false;
        }
      }
      // The first backsight orients the set-up; further ones only join the backsights list.
      working.backsight = backsight;
      working.backsights.push_back(backsight);
      state = 10001;
      break;
    }
    case 10002:
    case 10003:
      working.observations.push_back(activity);
      // Observations with no backsight before them. The state keeps the code, so the next one
      // arrives as 10022, 10023, 10032 or 10033.
      state = combined;
      break;
    case 10011:
      // The state stays at 10001, so more backsights and observations may follow in turn.
      working.backsights.push_back(activity);
      break;
    case 10012:
    case 10013:
      working.observations.push_back(activity);
      break;
    case 10022:
    case 10023:
    case 10032:
    case 10033:
      working.observations.push_back(activity);
      // Whichever code came, the state returns to 10002, and the next observation is then 10022 or
      // 10023.
      state = 10002;
      break;
    default:
      // Other sequences end up here, such as code 1 after observations without a backsight
      // (10021). The user may skip the activity or end the wizard.
      if (!UnexpectedActivity(*code, combined))
        return;
      break;
    }
  }
  // No station follows the last set-up to close it, so it is stored here.
  if (working.ObservationCount() > 0)
    stations.push_back(working);
  m_stationCount = static_cast<int>(stations.size());
  m_currentStation = 0;
  if (m_stationCount == 0) {
    platform::ShowMessage(
        "No stations with observed points were found.\nNo conversions will be performed",
        platform::MessageButtons::Ok, platform::MessageIcon::Information);
    EndWizard();
    return;
  }
  Ctl(kCount).text = std::to_string(m_stationCount);
  if (m_settingsPage && m_settingsPage->IsUseAreaFile()) {
    const auto &area = m_settingsPage->m_areaPoints;
    auto listed = [&](const RawActivity &activity) {
      // The area file is chosen by itself only for a point whose number it lists and for which the
      // raw file gives neither northing nor easting.
      return activity.HasLabel(5) && !activity.HasLabel(37) && !activity.HasLabel(38) &&
             area.count(Label(activity, 5)) != 0;
    };
    for (int i = 0; i < m_stationCount; ++i) {
      RawStation &s = stations[i];
      if (listed(s.station)) {
        s.useAreaFileForStation = 1;
        LookupOsInAreaFile(i);
      }
      if (listed(s.backsight)) {
        s.useAreaFileForBacksight = 1;
        LookupBsInAreaFile(i);
      }
    }
  }
  DoDataExchange(false);
  // UpdateControls and OnCoordChange do nothing until this is set, so the first filling of the
  // controls cannot start them.
  m_initialised = 1;
  ShowStation();
}

bool CRawConvertStations::UnexpectedActivity(int code, int combined) {
  char text[96];
  // The text shows the combined number, from which the state and the code can be read.
  std::snprintf(text, sizeof text, "Unexpected activity: %d\nInternal state: %d", code, combined);
  if (platform::ShowMessage(text, platform::MessageButtons::OkCancel,
                            platform::MessageIcon::Warning) == platform::MessageResult::Cancel) {
    EndWizard();
    return false;
  }
  return true;
}

void CRawConvertStations::EndWizard() {
  // The flag is set before the callback, so it already holds when the callback runs.
  m_ended = true;
  if (m_endWizard)
    m_endWizard();
}

// ---- Area file and earlier set-ups

namespace {

void CopyAreaPoint(RawActivity &target, const std::map<std::string, RawActivity> &area) {
  if (!target.HasLabel(5))
    return;
  const auto found = area.find(Label(target, 5));
  if (found == area.end())
    return;
  for (int label : {37, 38, 39}) {
    // A coordinate the area file does not give leaves the target's own in place.
    if (found->second.HasLabel(label))
      target.Text(label) = Label(found->second, label);
  }
}

} // namespace

void CRawConvertStations::LookupOsInAreaFile(int i) {
  if (ValidIndex(i) && m_settingsPage)
    CopyAreaPoint(stations[i].station, m_settingsPage->m_areaPoints);
}

void CRawConvertStations::LookupBsInAreaFile(int i) {
  if (ValidIndex(i) && m_settingsPage)
    CopyAreaPoint(stations[i].backsight, m_settingsPage->m_areaPoints);
}

// Looks for a point of the same name in the set-ups before i and copies its coordinates. Stations
// come first, then backsights used as points, then observations; the latest set-up is tried first
// in each pass. With no match the target stays as it is.
void CRawConvertStations::ResolveStationCoords(int i, RawActivity &target) {
  if (!target.HasLabel(5))
    return;
  const std::string name = Label(target, 5);
  // For i = 3 the search starts at set-up 2; an index past the end starts at the last set-up.
  const int last =
      (i < static_cast<int>(stations.size()) ? i : static_cast<int>(stations.size())) - 1;
  for (int j = last; j >= 0; --j) {
    const RawActivity &station = stations[j].station;
    if (Label(station, 5) == name) {
      CopyCoords(target, station, 37, 38, 39);
      return;
    }
  }
  for (int j = last; j >= 0; --j) {
    const RawActivity &backsight = stations[j].backsight;
    if (stations[j].backsightKind == 1 && Label(backsight, 5) == name &&
        HasAll(backsight, {37, 38})) {
      CopyCoords(target, backsight, 37, 38, 39);
      return;
    }
  }
  const int mode =
      m_settingsPage ? m_settingsPage->GetCalcMode() : CRawConvertSettings::kCalcWhenever;
  for (int j = last; j >= 0; --j) {
    for (const RawActivity &observation : stations[j].observations) {
      if (Label(observation, 5) != name)
        continue;
      const bool computed = HasAll(observation, {337, 338});
      // When calculation goes first, computed coordinates win over those read. With
      // kCalcWhenAbsent the order is turned round, and in the remaining mode only 37 and 38 count.
      if (mode == CRawConvertSettings::kCalcWhenever && computed) {
        CopyCoords(target, observation, 337, 338, 339);
        return;
      }
      if (HasAll(observation, {37, 38})) {
        CopyCoords(target, observation, 37, 38, 39);
        return;
      }
      if (mode == CRawConvertSettings::kCalcWhenAbsent && computed) {
        CopyCoords(target, observation, 337, 338, 339);
        return;
      }
    }
  }
}

// ---- The reduction

int CRawConvertStations::CheckStation(int i, StationCheck *check) {
  StationCheck c;
  if (ValidIndex(i)) {
    const RawStation &s = stations[i];
    c.stationHasNE = HasAll(s.station, {37, 38});
    c.bearingGiven = !s.backsightBearing.empty();
    // Label 21 is preferred to 7 as the reference angle; 0 means the backsight has neither.
    c.referenceLabel = s.backsight.HasLabel(21) ? 21 : s.backsight.HasLabel(7) ? 7 : 0;
    c.backsightHasNE = HasAll(s.backsight, {37, 38});
  }
  // The details are filled in even when the answer is 0, since MissingForFinish builds its text
  // from them.
  if (check)
    *check = c;
  return c.stationHasNE && c.referenceLabel != 0 && (c.bearingGiven || c.backsightHasNE) ? 1 : 0;
}

// Computes 337 to 339 for the observations of one set-up and returns 1, or 0 when the set-up is
// incomplete or a calculation fails. On a failure partway, the observations already done keep
// their new values.
int CRawConvertStations::ComputeStationPoints(int i) {
  StationCheck check;
  if (stations.empty() || !CheckStation(i, &check))
    return 0;
  RawStation &s = stations[i];
  const int angleUnit = AngleUnit();
  const int distanceUnit = DistanceUnit();
  const bool heightKnown = s.station.HasLabel(3);
  const double ih = heightKnown ? Value(s.station, 3) : 0.0;
  const double ns = Value(s.station, 37);
  const double es = Value(s.station, 38);
  const double zs = s.station.HasLabel(39) ? Value(s.station, 39) : 0.0;
  const int pN = PlanPrecision(s.station);
  const int pZ = ElevationPrecision(s.station);

  double backsightAzimuth = 0.0;
  // A given bearing goes before the backsight's coordinates, which are used only when it is empty.
  if (!s.backsightBearing.empty()) {
    backsightAzimuth = ParseAngleText(s.backsightBearing, angleUnit);
  } else {
    double angle = 0.0, distance = 0.0;
    // Eastings come before northings in this call, unlike the order of labels 37 and 38.
    if (!m_engine.inverse || m_engine.inverse(es, ns, Value(s.backsight, 38),
                                              Value(s.backsight, 37), &angle, &distance) < 0)
      return 0;
    // Turns the angle into an azimuth counted from north: 0 becomes pi/2 and pi/2 becomes 0.
    backsightAzimuth = kHalfPi - angle;
  }
  const double reference = ParseAngleText(Label(s.backsight, check.referenceLabel), angleUnit);

  const CorrectionFactors factors =
      m_correctionsPage ? m_correctionsPage->Values() : CorrectionFactors();
  double scale = 1.0;
  // Mode 0 takes the typed factor and mode 1 the one from the file's label 43. Otherwise the scale
  // stays 1.
  switch (m_correctionsPage ? m_correctionsPage->GetScaleFactorMode() : 2) {
  case 0:
    scale = factors.scaleFactor;
    break;
  case 1:
    scale = scaleFromFile;
    break;
  default:
    break;
  }

  for (RawActivity &observation : s.observations) {
    // An observation without both angles and the distance gets no computed coordinates but does
    // not stop the others.
    if (!HasAll(observation, {7, 8, 9}))
      continue;
    const bool targetKnown = heightKnown && observation.HasLabel(6);
    // With either height missing, both are taken as equal, and no elevation is written below.
    const double th = targetKnown ? Value(observation, 6) : ih;
    double hz = ParseAngleText(Label(observation, 7), angleUnit);
    double zenith = ParseAngleText(Label(observation, 8), angleUnit);
    const DistanceCorrection corrected =
        ApplyDistanceCorrections(zenith, Value(observation, 9), factors, distanceUnit);
    double sd = corrected.slopeDistance;
    const double along = observation.HasLabel(72) ? Value(observation, 72) : 0.0;
    const double across = observation.HasLabel(73) ? Value(observation, 73) : 0.0;
    // Offsets of up to 0.001 in both directions count as none.
    if (std::fabs(along) > 0.001 || std::fabs(across) > 0.001) {
      const EccentricResult eccentric = ApplyEccentricOffsets(sd, zenith, along, across);
      sd = eccentric.slopeDistance;
      // The corrected zenith and distance take the place of the measured ones, so this has to come
      // before the input is filled.
      zenith = eccentric.zenith;
      hz -= eccentric.directionCorrection;
    }
    ReductionInput in;
    in.stationE = es;
    in.stationN = ns;
    in.stationZ = zs;
    in.scale = scale;
    in.instrumentHeight = ih;
    in.targetHeight = th;
    in.slopeDistance = sd;
    // The circle reading relative to the backsight, turned to its azimuth: a reading of 2.0, a
    // reference of 0.5 and a backsight azimuth of 1.0 give 2.5 radians.
    in.azimuth = hz - reference + backsightAzimuth;
    in.zenith = zenith;
    in.verticalTerm = corrected.verticalTerm;
    in.horizontalTerm = corrected.horizontalTerm;
    double n = 0.0, e = 0.0, z = 0.0;
    if (ReducePoint(in, n, e, z, m_engine) != 0)
      return 0;
    // Written with the station's decimals, so the results look like the coordinates they start
    // from.
    observation.Text(337) = obrin::CFormatFixed(pN, n);
    observation.Text(338) = obrin::CFormatFixed(pN, e);
    if (targetKnown)
      observation.Text(339) = obrin::CFormatFixed(pZ, z);
  }
  return 1;
}

// ---- Controls

const StationControl &CRawConvertStations::GetControl(int id) const {
  // A static control, so the reference returned for an unknown id stays valid.
  static const StationControl kNone;
  const auto found = m_controls.find(id);
  return found == m_controls.end() ? kNone : found->second;
}

void CRawConvertStations::SetControlText(int id, const std::string &text) {
  const auto found = m_controls.find(id);
  // Behaves like typing: a disabled or read-only control refuses the text. The page's own code
  // writes through Ctl and is not held back by this.
  if (found == m_controls.end() || !found->second.enabled || found->second.readOnly)
    return;
  found->second.text = text;
}

void CRawConvertStations::SetControlChecked(int id, bool checked) {
  const auto found = m_controls.find(id);
  if (found == m_controls.end() || !found->second.enabled)
    return;
  // The two radios exclude each other: ticking one unticks the other, and unticking has no effect
  // of its own.
  if (id == kPointRadio || id == kBearingRadio) {
    if (!checked)
      return;
    Ctl(kPointRadio).checked = id == kPointRadio;
    Ctl(kBearingRadio).checked = id == kBearingRadio;
    return;
  }
  found->second.checked = checked;
}

bool CRawConvertStations::DoDataExchange(bool saveAndValidate) {
  // With no current set-up, or after cancelling, there is nothing to exchange, and that counts as
  // success.
  if (m_cancelled || !ValidIndex(m_currentStation))
    return true;
  RawStation &s = stations[m_currentStation];
  if (!saveAndValidate) {
    Ctl(kStationName).text = Label(s.station, 5);
    for (int k = 0; k < 3; ++k) {
      Ctl(kStationCoordControls[k]).text = Label(s.station, 37 + k);
      Ctl(kBacksightCoordControls[k]).text = Label(s.backsight, 37 + k);
    }
    Ctl(kUseAreaStation).checked = s.useAreaFileForStation != 0;
    // "NA" is only shown. The height controls are not read back, so it cannot get into the set-up.
    Ctl(kInstrumentHeight).text = s.station.HasLabel(3) ? Label(s.station, 3) : "NA";
    Ctl(kBearingRadio).checked = s.backsightKind == 0;
    Ctl(kPointRadio).checked = s.backsightKind == 1;
    Ctl(kBearing).text = s.backsightBearing;
    Ctl(kBacksightName).text = Label(s.backsight, 5);
    Ctl(kUseAreaBacksight).checked = s.useAreaFileForBacksight != 0;
    Ctl(kTargetHeight).text = s.backsight.HasLabel(6) ? Label(s.backsight, 6) : "NA";
    Ctl(kIndex).text = std::to_string(m_currentStation + 1);
    Ctl(kCount).text = std::to_string(m_stationCount);
    return true;
  }
  // A coordinate must be empty or a number; the text is kept as typed.
  auto read = [&](const int(&controls)[3], RawActivity &activity) {
    for (int k = 0; k < 3; ++k) {
      const std::string &text = Ctl(controls[k]).text;
      double ignored = 0.0;
      if (!text.empty() && !obrin::CParseNumber(text, ignored)) {
        platform::ShowMessage("Please enter a number.", platform::MessageButtons::Ok,
                              platform::MessageIcon::Warning);
        return false;
      }
      activity.Text(37 + k) = text;
    }
    return true;
  };
  // A bad station coordinate stops here, before the kind, the bearing and the backsight are
  // stored.
  if (!read(kStationCoordControls, s.station))
    return false;
  s.useAreaFileForStation = Ctl(kUseAreaStation).checked ? 1 : 0;
  // With neither radio ticked the set-up keeps its kind.
  if (Ctl(kBearingRadio).checked) {
    s.backsightKind = 0;
  } else if (Ctl(kPointRadio).checked) {
    s.backsightKind = 1;
  }
  s.backsightBearing = Ctl(kBearing).text;
  if (!read(kBacksightCoordControls, s.backsight))
    return false;
  s.useAreaFileForBacksight = Ctl(kUseAreaBacksight).checked ? 1 : 0;
  return true;
}

void CRawConvertStations::SetButtons(int buttons) {
  m_lastButtons = buttons;
  if (m_buttons)
    m_buttons(buttons);
}

// Puts into words which of CheckStation's conditions fail, and gives an empty text for a complete
// set-up. A condition added there needs a text here. Example: "Finish needs, for set-up 2 (station
// 101): the station's northing and easting."
std::string CRawConvertStations::MissingForFinish(int i) {
  StationCheck c;
  if (!ValidIndex(i) || CheckStation(i, &c))
    return {};
  const RawStation &s = stations[i];
  std::vector<std::string> missing;
  if (!c.stationHasNE)
    missing.push_back("the station's northing and easting");
  if (c.referenceLabel == 0)
    missing.push_back("the backsight's horizontal angle (label 21 or 7)");
  if (!c.bearingGiven && !c.backsightHasNE) {
    std::string need = "the backsight's northing and easting, or its bearing";
    // The file's reference angle can serve as the bearing; OnBacksightKind fills it in once
    // Bearing is chosen.
    if (s.backsight.HasLabel(21) && !c.backsightHasNE)
      need += " (the file gives " + Label(s.backsight, 21) + ": choose Bearing)";
    missing.push_back(need);
  }
  std::string text = "Finish needs, for set-up " + std::to_string(i + 1);
  if (s.station.HasLabel(5))
    text += " (station " + Label(s.station, 5) + ")";
  text += ": ";
  for (std::size_t k = 0; k < missing.size(); ++k)
    text += (k ? "; " : "") + missing[k];
  return text + ".";
}

void CRawConvertStations::UpdateWizardButtons() {
  int buttons = kWizardBack | kWizardNext;
  std::string hint;
  // Finish appears on the last set-up only: with 3 set-ups that is index 2.
  if (m_currentStation + 1 >= m_stationCount) {
    buttons = kWizardBack | kWizardFinish;
    // All set-ups are checked, not just the one shown, and the first incomplete one gives the
    // hint. Without this setting Finish stays available.
    if (m_settingsPage && m_settingsPage->IsVerifyStations()) {
      for (int i = 0; i < m_stationCount; ++i) {
        if (!CheckStation(i)) {
          buttons = kWizardBack | kWizardDisabledFinish;
          hint = MissingForFinish(i);
          break;
        }
      }
    }
  }
  // A greyed Finish says why.
  Ctl(kFinishHint).text = hint;
  SetButtons(buttons);
}

void CRawConvertStations::UpdateControls() {
  if (!m_initialised || !ValidIndex(m_currentStation))
    return;
  UpdateWizardButtons();
  Ctl(kIndex).text = std::to_string(m_currentStation + 1);
  RawStation &s = stations[m_currentStation];
  const bool area = m_settingsPage && m_settingsPage->IsUseAreaFile();
  auto listed = [&](const RawActivity &activity) {
    return area && activity.HasLabel(5) &&
           m_settingsPage->m_areaPoints.count(Label(activity, 5)) != 0;
  };
  // A box whose point the area file does not list is switched off together with the set-up's flag.
  // This must run before the flag decides below which edits are read-only.
  auto areaBox = [&](int id, const RawActivity &activity, int &flag) {
    StationControl &box = Ctl(id);
    box.enabled = listed(activity);
    if (!box.enabled) {
      box.checked = false;
      flag = 0;
    }
  };
  areaBox(kUseAreaStation, s.station, s.useAreaFileForStation);
  Ctl(kStationName).readOnly = true;
  for (int id : kStationCoordControls)
    Ctl(id).readOnly = s.useAreaFileForStation != 0;
  areaBox(kUseAreaBacksight, s.backsight, s.useAreaFileForBacksight);
  if (!s.useAreaFileForBacksight) {
    // The kind decides which side can be edited: the coordinates for a point, the bearing
    // otherwise.
    const bool point = s.backsightKind == 1;
    Ctl(kBacksightName).readOnly = true;
    Ctl(kBacksightName).enabled = point;
    for (int id : kBacksightCoordControls) {
      Ctl(id).readOnly = !point;
      Ctl(id).enabled = point;
    }
    Ctl(kBearing).enabled = !point;
    Ctl(kBearingRadio).checked = !point;
    Ctl(kPointRadio).checked = point;
    Ctl(kBearingRadio).enabled = true;
    Ctl(kPointRadio).enabled = true;
  } else {
    Ctl(kBacksightName).readOnly = true;
    Ctl(kBacksightName).enabled = true;
    for (int id : kBacksightCoordControls) {
      Ctl(id).readOnly = true;
      Ctl(id).enabled = true;
    }
    Ctl(kBearing).enabled = false;
    Ctl(kBearingRadio).checked = false;
    Ctl(kBearingRadio).enabled = false;
    // A backsight from the area file is a point, so the radio is ticked and locked. The set-up's
    // own kind follows at the next DoDataExchange(true).
    Ctl(kPointRadio).checked = true;
    Ctl(kPointRadio).enabled = false;
  }
}

// Shows how far the measured backsight is from its coordinates, as a check for the user. "NA"
// stays where the backsight is not a point or a needed label is missing.
void CRawConvertStations::ShowStation() {
  if (!ValidIndex(m_currentStation))
    return;
  const RawStation &s = stations[m_currentStation];
  std::string distance = "NA", elevation = "NA";
  if (s.backsightKind == 1) {
    const int unit = AngleUnit();
    const RawActivity &st = s.station;
    const RawActivity &bs = s.backsight;
    if (HasAll(st, {37, 38}) && HasAll(bs, {37, 38, 8, 9})) {
      const double dn = Value(st, 37) - Value(bs, 37);
      const double de = Value(st, 38) - Value(bs, 38);
      const double sd = Value(bs, 9);
      const double v = ParseAngleText(Label(bs, 8), unit);
      // The distance between the coordinates against the measured one reduced to the horizontal,
      // without sign: differences of 30 and 40 give 50, and a level sight of 50.1 then shows
      // "0.100".
      distance =
          obrin::CFormat("%.3lf", std::fabs(std::sqrt(dn * dn + de * de) - sd * std::sin(v)));
    }
    if (HasAll(st, {39, 3}) && HasAll(bs, {39, 6, 8, 9})) {
      const double sd = Value(bs, 9);
      const double v = ParseAngleText(Label(bs, 8), unit);
      // The height carried over from the station minus the backsight's own, with its sign: for a
      // level sight, 1.5 + 100 - 1.6 - 99.8 shows "0.100".
      elevation = obrin::CFormat("%.3lf", sd * std::cos(v) + Value(st, 3) + Value(st, 39) -
                                              Value(bs, 6) - Value(bs, 39));
    }
  }
  Ctl(kDistanceDelta).text = distance;
  Ctl(kElevationDelta).text = elevation;
}

// ---- Navigation and handlers

bool CRawConvertStations::OnWizardNext() {
  DoDataExchange(true);
  // Reduced before moving on, since the next station or backsight may be a point observed from
  // here.
  ComputeStationPoints(m_currentStation);
  if (m_currentStation + 1 >= m_stationCount)
    return true;
  ++m_currentStation;
  RawStation &s = stations[m_currentStation];
  if (!HasAll(s.station, {37, 38}))
    ResolveStationCoords(m_currentStation, s.station);
  // Without a bearing, or without a reference angle to go with it, the backsight has to be used as
  // a point.
  if (s.backsightBearing.empty() || (!s.backsight.HasLabel(21) && !s.backsight.HasLabel(7)))
    s.backsightKind = 1;
  if (s.backsightKind == 1 && !HasAll(s.backsight, {37, 38}))
    ResolveStationCoords(m_currentStation, s.backsight);
  // The controls are filled first because UpdateControls then corrects their ticks and locks from
  // the set-up.
  DoDataExchange(false);
  UpdateControls();
  ShowStation();
  return false;
}

bool CRawConvertStations::OnWizardBack() {
  // Back from the first set-up leaves the page.
  if (m_currentStation <= 0) {
    SetButtons(kWizardBack | kWizardNext);
    return true;
  }
  // What was typed is stored, but nothing is computed; Next does that again on the way forward.
  DoDataExchange(true);
  --m_currentStation;
  DoDataExchange(false);
  UpdateControls();
  ShowStation();
  return false;
}

bool CRawConvertStations::OnWizardFinish() {
  if (stations.empty())
    return true;
  DoDataExchange(true);
  // The earlier set-ups were reduced by Next, so only the one shown remains to be done.
  ComputeStationPoints(m_currentStation);
  if (m_outputWriter)
    m_outputWriter(*this);
  return true;
}

void CRawConvertStations::OnUseAreaFileStation() {
  DoDataExchange(true);
  // The flag was just read from the box. When it is unticked, the copied coordinates stay and
  // UpdateControls opens the edits again.
  if (ValidIndex(m_currentStation) && stations[m_currentStation].useAreaFileForStation) {
    LookupOsInAreaFile(m_currentStation);
    DoDataExchange(false);
    ShowStation();
  }
  UpdateControls();
}

void CRawConvertStations::OnUseAreaFileBacksight() {
  DoDataExchange(true);
  // As for the station: coordinates are fetched only when the box has just been ticked.
  if (ValidIndex(m_currentStation) && stations[m_currentStation].useAreaFileForBacksight) {
    LookupBsInAreaFile(m_currentStation);
    DoDataExchange(false);
    ShowStation();
  }
  UpdateControls();
}

void CRawConvertStations::OnBacksightKind() {
  DoDataExchange(true);
  // Bearing chosen with none typed for a backsight without coordinates: the backsight's own
  // reference angle is offered.
  if (ValidIndex(m_currentStation)) {
    RawStation &s = stations[m_currentStation];
    if (s.backsightKind == 0 && s.backsightBearing.empty() && s.backsight.HasLabel(21) &&
        !HasAll(s.backsight, {37, 38})) {
      s.backsightBearing = Label(s.backsight, 21);
      // Shows the offered bearing in its control; otherwise the next read would replace it with
      // the empty text.
      DoDataExchange(false);
    }
  }
  UpdateControls();
}

void CRawConvertStations::OnCoordKillFocus() {
  DoDataExchange(true);
  // The differences are worked out from the stored texts, so they follow the exchange.
  ShowStation();
  UpdateWizardButtons();
}

void CRawConvertStations::OnCoordChange() {
  if (!m_initialised || m_cancelled || !ValidIndex(m_currentStation))
    return;
  // The buttons as if the texts were read back, a text that is no number yet counting as
  // empty; what is stored changes only when the edit loses focus.
  RawStation &s = stations[m_currentStation];
  // CheckStation reads the stored set-up, so the typed texts are put into it for a moment and the
  // whole set-up is kept for putting back.
  const RawStation kept = s;
  auto typed = [&](const int(&controls)[3], RawActivity &activity) {
    for (int k = 0; k < 3; ++k) {
      const std::string &text = Ctl(controls[k]).text;
      double ignored = 0.0;
      activity.Text(37 + k) = text.empty() || obrin::CParseNumber(text, ignored) ? text : std::string();
    }
  };
  typed(kStationCoordControls, s.station);
  typed(kBacksightCoordControls, s.backsight);
  s.backsightBearing = Ctl(kBearing).text;
  UpdateWizardButtons();
  // Must come after the buttons are set; from here on the set-up is again as it was before the
  // keystroke.
  s = kept;
}
