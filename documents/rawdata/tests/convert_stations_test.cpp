/*
 * Builds small raw survey files in memory, one "label=value" element per string, and checks how
 * the stations wizard page turns them into set-ups and reduces them to coordinates. OnInitDialog
 * groups the parser's activities into stations, backsights and observations; OnSetActive shows the
 * current set-up; ComputeStationPoints, which Next and Finish also run, writes northing, easting
 * and elevation to labels 337 to 339 of the observations. Input coordinates sit in labels 37 to
 * 39. Messages go to a recording sink, so the tests compare texts and script answers. The last
 * tests cover the reduction functions alone, the search in earlier set-ups, the area file, the
 * controls and the Finish hint.
 */
#include <gtest/gtest.h>
#include <obrin/convert_stations.h>
#include <platform/messages.h>
#include <qbparsers/raw_parser.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine_session.h"
#include "rawdata_fixture.h"

namespace {

using platform::MessageResult;
using Lines = std::vector<std::string>;
using S = CRawConvertStations;

constexpr double kPi = 3.14159265358979323846;

// The second number joins the state before the activity with its code. After an OS the state part
// is 10000, after an FS 10020, after an SS 10030, and 0 while no set-up is open. So a BS (code 1)
// straight after an FS reports 10021, and a leading FS (code 2) reports just 2.
std::string Unexpected(int code, int combined) {
  return "Unexpected activity: " + std::to_string(code) +
         "\nInternal state: " + std::to_string(combined);
}
// Expected as the last message whenever no set-up survives, after any message about unexpected
// activities.
const std::string kNoStations =
    "No stations with observed points were found.\nNo conversions will be performed";

// Appends, so several calls on one parser build one longer file. An element with label 61 opens an
// activity, and the elements after it belong to that activity until the next 61.
void Fill(CQBRawParser &parser, const Lines &lines) {
  for (const std::string &line : lines)
    parser.AddElement(MakeElement<CRawElement>(line));
}

// Digits after the '.', or -1 without one.
int Decimals(const std::string &text) {
  const std::size_t dot = text.find('.');
  return dot == std::string::npos ? -1 : static_cast<int>(text.size() - dot - 1);
}

// Holds the parser, the neighbouring wizard pages and the page under test. A test adds elements
// with Load, changes settings or corrections, then calls Init; what the page did is read back from
// its stations, its controls and the recorded messages.
class Stations : public ::testing::Test {
protected:
  void Load(const Lines &lines) { Fill(parser_, lines); }
  // Needs the elements loaded first, because OnInitDialog is what sorts them into set-ups. The
  // sinks are set before it as well: a cancelled message or a file without any set-up ends the
  // wizard from inside OnInitDialog.
  void Init() {
    page_.SetParser(&parser_);
    page_.SetPages(&files_, &settings_, &corrections_);
    page_.SetEndWizardSink([this] { ++ends_; });
    page_.SetWizardButtonsSink([this](int buttons) { buttons_.push_back(buttons); });
    page_.OnInitDialog();
    page_.OnSetActive();
  }
  // The corrections as stored by the Corrections page; `edit` sets flags and edit texts.
  template <class Edit> void Corrections(Edit edit) {
    // The dialog has to be initialised before the edit and left with Next after it, since Next is
    // what stores the typed values. A failing ASSERT here returns from this helper only; the
    // calling test goes on.
    corrections_.OnInitDialog();
    edit(corrections_);
    ASSERT_TRUE(corrections_.OnWizardNext());
  }
  // Index 0 is the first observation after the backsight; backsights are kept in their own list
  // and do not count here. at() throws for a wrong index, which gtest reports as a failure instead
  // of reading past the vector.
  RawActivity &Observation(int station, int i) {
    return page_.stations.at(station).observations.at(i);
  }
  std::string Computed(int station, int i, int label) {
    const RawActivity &a = Observation(station, i);
    return a.HasLabel(label) ? a.labels.at(label) : "<none>";
  }
  const std::string &Text(int id) const { return page_.GetControl(id).text; }

  TempFolder folder_;
  // Declared before scopedSink_, which takes it by reference: members are built in this order and
  // destroyed in reverse, so the recorder outlives its registration.
  platform::RecordingMessageSink messages_;
  platform::ScopedMessageSink scopedSink_{messages_};
  EngineSession engine_;
  // The parser and the three pages stand before page_ because Init hands it their addresses; in
  // reverse destruction order page_ goes first.
  CQBRawParser parser_;
  CRawConvertFiles files_;
  CRawConvertSettings settings_;
  CRawConvertCorrections corrections_;
  CRawConvertStations page_;
  // A counter and not a flag, so that ending the wizard twice would show.
  int ends_ = 0;
  // Every button set passed to the sink, in order; back() is the latest one.
  std::vector<int> buttons_;
};

// ---- The state machine

TEST_F(Stations, StateTable) {
  // Each row is a sequence of activity codes, the exact messages it must raise and the number of
  // set-ups left. A set-up counts once it has an observation: OS, BS, OS, BS, FS leaves one,
  // because the first OS is followed by no FS or SS.
  struct Case {
    const char *name;
    std::vector<std::string> codes; // one activity each, labels 61 and 5
    std::vector<std::string> messages;
    int setups;
  } cases[] = {
      {"a first FS, then OK", {"FS", "OS", "BS", "FS"}, {Unexpected(2, 2)}, 1},
      {"BS after an observation", {"OS", "FS", "BS"}, {Unexpected(1, 10021)}, 1},
      {"SR inside a set-up", {"OS", "SR", "BS", "FS"}, {Unexpected(4, 10004)}, 1},
      {"BS after a side shot", {"OS", "SS", "BS"}, {Unexpected(1, 10031)}, 1},
      {"side shot state goes to 10002", {"OS", "SS", "FS", "BS"}, {Unexpected(1, 10021)}, 1},
      {"SS before any OS, PR and codes of 10 and above",
       {"SS", "OS", "BS", "PR", "FS", "12", "-1", "SS"},
       {},
       1},
      {"a set-up without observations is dropped", {"OS", "BS", "OS", "BS", "FS"}, {}, 1},
      {"two set-ups", {"OS", "BS", "FS", "OS", "RO", "SS"}, {}, 2},
      {"no set-up", {"OS", "BS"}, {kNoStations}, 0},
      {"observations only", {"FS"}, {Unexpected(2, 2), kNoStations}, 0},
  };
  // Parser, page and sink are new for each row, since a page builds its set-ups once and a parser
  // keeps its elements. The inner scoped sink takes the messages of this row in place of the
  // fixture's.
  for (const Case &c : cases) {
    TempFolder folder;
    platform::RecordingMessageSink messages;
    platform::ScopedMessageSink scoped(messages);
    CQBRawParser parser;
    int n = 0;
    for (const std::string &code : c.codes)
      Fill(parser, {"61=" + code, "5=A" + std::to_string(++n)});
    CRawConvertSettings settings;
    CRawConvertStations page;
    int ends = 0;
    page.SetParser(&parser);
    // Only the settings page is given; building the set-ups has to work with null for the files
    // and corrections pages.
    page.SetPages(nullptr, &settings, nullptr);
    page.SetEndWizardSink([&] { ++ends; });
    page.OnInitDialog();
    // Comparing the whole list also catches an additional message or a wrong order, for example
    // the unexpected FS after the "no stations" text.
    EXPECT_EQ(messages.Texts(), c.messages) << c.name;
    EXPECT_EQ(page.StationCount(), c.setups) << c.name;
    EXPECT_EQ(static_cast<int>(page.stations.size()), c.setups) << c.name;
    EXPECT_EQ(ends, c.setups == 0 ? 1 : 0) << c.name;
    EXPECT_EQ(page.EndedWithCancel(), c.setups == 0) << c.name;
  }
}

// Follows five activities, one of them unexpected but answered with OK, to the member of the
// set-up where each one ends up.
TEST_F(Stations, WhatEachActivityBecomes) {
  // OS A1, SR A2 (OK), BS A3 first backsight, FS A4, BS A5 a later backsight.
  Load({"61=OS", "5=A1", "61=SR", "5=A2", "61=BS", "5=A3", "61=FS", "5=A4", "61=BS", "5=A5"});
  Init();
  EXPECT_EQ(messages_.Texts(), std::vector<std::string>{Unexpected(4, 10004)});
  ASSERT_EQ(page_.stations.size(), 1u);
  const RawStation &s = page_.stations[0];
  EXPECT_EQ(s.station.labels.at(5), "A1");
  EXPECT_EQ(s.backsight.labels.at(5), "A3");
  // The later backsight is added to the list and does not replace the first one, which stays in
  // `backsight` as the reference of the set-up.
  ASSERT_EQ(s.backsights.size(), 2u);
  EXPECT_EQ(s.backsights[1].labels.at(5), "A5");
  ASSERT_EQ(s.observations.size(), 1u);
  EXPECT_EQ(s.observations[0].labels.at(5), "A4");
  int count = 0;
  // OS, SR and BS come first with two elements each, so A4 starts 6 elements after the first
  // activity. The refused SR still counts, as the index refers to the parser's elements. A4 itself
  // has two, labels 61 and 5.
  EXPECT_EQ(s.observations[0].firstElement, parser_.FindFirstActivity(&count) + 6);
  EXPECT_EQ(s.observations[0].elementCount, 2);

  // The second BS of OS, BS, OS, BS, FS opens the one set-up kept.
  CQBRawParser parser;
  // S1 and B1 have no observation and are dropped. The kept set-up must not retain anything of
  // them, so both its station and its backsight are checked.
  Fill(parser,
       {"61=OS", "5=S1", "61=BS", "5=B1", "61=OS", "5=S2", "61=BS", "5=B2", "61=FS", "5=P"});
  CRawConvertStations page;
  page.SetParser(&parser);
  page.SetPages(nullptr, &settings_, nullptr);
  page.OnInitDialog();
  ASSERT_EQ(page.stations.size(), 1u);
  EXPECT_EQ(page.stations[0].station.labels.at(5), "S2");
  EXPECT_EQ(page.stations[0].backsight.labels.at(5), "B2");
}

TEST_F(Stations, CancelEndsTheWizard) {
  // The one scripted answer meets the message for the SR. With OK the same file would give a
  // set-up, as the state table shows; with Cancel what was collected is thrown away.
  messages_.Script({MessageResult::Cancel});
  Load({"61=OS", "5=A1", "61=SR", "61=BS", "61=FS", "5=P"});
  Init();
  EXPECT_EQ(messages_.Texts(), std::vector<std::string>{Unexpected(4, 10004)});
  EXPECT_EQ(ends_, 1);
  EXPECT_TRUE(page_.stations.empty());
  EXPECT_EQ(page_.StationCount(), 0);
  // Nothing else happens on the page then.
  EXPECT_TRUE(page_.OnWizardFinish());
  EXPECT_TRUE(page_.OnWizardBack());
}

// The set-ups hold the user's edits, so a second OnInitDialog must leave them alone. If it built
// them again, label 37 would return to the "1" of the file.
TEST_F(Stations, RunsOnce) {
  Load({"61=OS", "5=S1", "37=1", "38=2", "61=FS", "5=P"});
  Init();
  page_.stations[0].station.Text(37) = "9";
  page_.OnInitDialog();
  ASSERT_EQ(page_.stations.size(), 1u);
  EXPECT_EQ(page_.stations[0].station.labels.at(37), "9");
}

// Covers what is read from the file as a whole, units and scale factor, and the target height that
// is carried from one activity to the next.
TEST_F(Stations, UnitsScaleAndTargetHeights) {
  Load({"61=OS",   "5=S1",  "23=3121", "43=1.5", "37=1000.000", "38=1000.000", "39=100.000",
        "3=1.500", "61=BS", "5=B1",    "43=0",   "21=0",        "37=1100.000", "38=1000.000",
        "6=1.600", "61=FS", "5=P1",    "43=-2",  "7=100",       "8=100",       "9=10.000"});
  Init();
  // The units come from label 23. Its third digit is the distance unit: 2 here in 3121, and
  // likewise in the 1123 used further down for feet.
  EXPECT_EQ(page_.AngleUnit(), 1);
  EXPECT_EQ(page_.DistanceUnit(), 2);
  EXPECT_EQ(page_.unitDigits[0], 3);
  EXPECT_EQ(page_.unitDigits[1], 1);
  // Label 43 occurs three times, as 1.5, 0 and -2. The later values are not positive and do not
  // replace the first.
  EXPECT_EQ(page_.scaleFromFile, 1.5);
  // The FS carries the backsight's target height; the file's elements do not.
  EXPECT_EQ(Observation(0, 0).labels.at(6), "1.600");
  int heights = 0;
  for (int i = 0; i < parser_.NumElements(); ++i)
    heights += parser_.GetElement(i).label == 6;
  EXPECT_EQ(heights, 1);
  // The backsight lies north with circle reading 0, so 100 gon points east and a zenith angle of
  // 100 gon is level. The easting becomes 1000 + 10 = 1010; the file's scale of 1.5 is not used,
  // as no scale correction is switched on. The elevation is 100 + 1.5 - 1.6 = 99.9.
  ASSERT_EQ(page_.ComputeStationPoints(0), 1);
  // Gons: 100 east, horizontal; the elevation with the carried height.
  EXPECT_EQ(Computed(0, 0, 337), "1000.000");
  EXPECT_EQ(Computed(0, 0, 338), "1010.000");
  EXPECT_EQ(Computed(0, 0, 339), "99.9000");
}

TEST_F(Stations, WithoutPreviousTargetHeightNoElevation) {
  // Has to be switched off before Init, because heights are carried while the set-ups are built,
  // not when they are reduced.
  settings_.OnUsePrevTargetHeight(false);
  Load({"61=OS", "5=S1", "23=1113", "37=1000.000", "38=1000.000", "39=100.000", "3=1.500", "61=BS",
        "5=B1", "21=0", "37=1100.000", "38=1000.000", "6=1.600", "61=FS", "5=P1", "7=90", "8=90",
        "9=10.000"});
  Init();
  EXPECT_FALSE(Observation(0, 0).HasLabel(6));
  // A missing target height does not fail the set-up: the plan coordinates are computed and the
  // elevation is left out, not worked out with a height of 0.
  ASSERT_EQ(page_.ComputeStationPoints(0), 1);
  EXPECT_EQ(Computed(0, 0, 338), "1010.000");
  EXPECT_EQ(Computed(0, 0, 339), "<none>");
}

// Covers a backsight that is really a bearing: its name starts with a blank, its distance (label
// 11) is 0, and it carries an instrument height (label 3) that the station lacks. Then the station
// takes that height, label 21 becomes the bearing, the backsight loses its coordinates, and the
// set-up before it is dropped unless something marks it as separate.
TEST_F(Stations, TheBacksightRule) {
  // Only the set-ups are looked at afterwards.
  auto run = [this](const Lines &between) {
    CQBRawParser parser;
    Fill(parser, {"61=OS", "5=S1", "37=1", "38=1", "61=BS", "5=B1", "61=FS", "5=P1"});
    Fill(parser, between);
    Fill(parser, {"61=OS", "5=S2", "61=BS", "5= B2", "3=1.55", "11=0.000", "21=45.3000", "37=5",
                  "38=6", "39=7", "61=FS", "5=P2"});
    auto page = std::make_unique<CRawConvertStations>();
    page->SetParser(&parser);
    page->SetPages(nullptr, &settings_, nullptr);
    page->OnInitDialog();
    // The parser is local to this lambda while the page is returned, so the page must let go of it
    // first. The settings page belongs to the fixture and may stay.
    page->SetParser(nullptr);
    return page;
  };
  // The previous set-up is dropped.
  auto page = run({});
  ASSERT_EQ(page->stations.size(), 1u);
  const RawStation &s = page->stations[0];
  EXPECT_EQ(s.station.labels.at(5), "S2");
  EXPECT_EQ(s.station.labels.at(3), "1.55");
  EXPECT_EQ(s.backsightBearing, "45.3000");
  EXPECT_EQ(s.backsightKind, 0);
  for (int label : {37, 38, 39})
    EXPECT_FALSE(s.backsight.HasLabel(label)) << label;
  // In the list of backsights the label is emptied but still present; at() would throw if the
  // entry had been removed.
  EXPECT_EQ(s.backsights.at(0).labels.at(37), "");

  // Unless an activity with labels 0, 45 and 46 came since.
  page = run({"61=PR", "0=note", "45=1", "46=2"});
  // The activity between the two set-ups saves the first one only. The backsight of the second is
  // still turned into a bearing and still loses its coordinates.
  ASSERT_EQ(page->stations.size(), 2u);
  EXPECT_EQ(page->stations[1].backsightKind, 0);
  EXPECT_FALSE(page->stations[1].backsight.HasLabel(37));
  // Two of the three are not enough.
  page = run({"61=PR", "0=note", "45=1"});
  EXPECT_EQ(page->stations.size(), 1u);

  // A named backsight or one with a distance keeps its coordinates and the set-up before.
  for (Lines variant :
       {Lines{"61=OS", "5=S2", "61=BS", "5=B2", "3=1.55", "11=0", "21=45", "37=5", "61=FS"},
        Lines{"61=OS", "5=S2", "61=BS", "5= B2", "3=1.55", "11=12.5", "21=45", "37=5", "61=FS"}}) {
    // The first variant has a name without the leading blank, the second a distance of 12.5.
    // Either one is enough to keep the coordinates and the previous set-up. The kind is 0 all the
    // same, since the backsight has an instrument height and the station has none.
    CQBRawParser parser;
    Fill(parser, {"61=OS", "5=S1", "61=BS", "61=FS"});
    Fill(parser, variant);
    CRawConvertStations p;
    p.SetParser(&parser);
    p.SetPages(nullptr, &settings_, nullptr);
    p.OnInitDialog();
    ASSERT_EQ(p.stations.size(), 2u);
    EXPECT_EQ(p.stations[1].backsight.labels.at(37), "5");
    EXPECT_EQ(p.stations[1].backsightKind, 0);
  }

  // A station with its own instrument height keeps it and a point backsight.
  CQBRawParser parser;
  // Same backsight as in the rule, but the station brings its own 1.4. That alone keeps the 1.55
  // from being taken over and leaves the backsight a point, with its coordinates and without a
  // bearing.
  Fill(parser,
       {"61=OS", "5=S2", "3=1.4", "61=BS", "5= B2", "3=1.55", "11=0", "21=45", "37=5", "61=FS"});
  CRawConvertStations p;
  p.SetParser(&parser);
  p.SetPages(nullptr, &settings_, nullptr);
  p.OnInitDialog();
  ASSERT_EQ(p.stations.size(), 1u);
  EXPECT_EQ(p.stations[0].station.labels.at(3), "1.4");
  EXPECT_EQ(p.stations[0].backsightKind, 1);
  EXPECT_TRUE(p.stations[0].backsightBearing.empty());
  EXPECT_EQ(p.stations[0].backsight.labels.at(37), "5");
}

// ---- The reduction of a set-up worked by hand (decimal degrees, metres)

class HandWorked : public Stations {
protected:
  // Runs before the test body and so before Init. Without carried heights P2, which has no label
  // 6, must end up without an elevation.
  void SetUp() override { settings_.OnUsePrevTargetHeight(false); }
  // The station, its backsight, `first` and two more observations.
  static Lines Setup(const std::string &units, const Lines &first) {
    // The backsight is due north and read at 30 degrees, so an observation's bearing is its circle
    // reading minus 30: 120 gives east, 210 south and 30 north. The results can be checked by eye.
    Lines lines = {"61=OS",   "5=ST1", "23=" + units, "37=1000.000", "38=1000.000", "39=100.000",
                   "3=1.500", "61=BS", "5=BS1",       "37=1100.000", "38=1000.000", "39=99.900",
                   "21=30",   "8=90",  "9=100.010",   "6=1.500"};
    // The exchangeable observation goes in right after the backsight, so it has index 0 and P2 and
    // P3 remain at 1 and 2 in the tests that use this set-up.
    lines.insert(lines.end(), first.begin(), first.end());
    for (const char *line : {"61=FS", "5=P2", "7=210", "8=90", "9=50.000", "61=FS", "5=P3", "7=30",
                             "8=80", "9=100.000", "6=2.000"})
      lines.push_back(line);
    return lines;
  }
  void LoadSetup(const std::string &units, const Lines &first) { Load(Setup(units, first)); }
  const Lines kFirst = {"61=FS", "5=P1", "7=120", "8=90", "9=100.000", "6=1.500"};
};

TEST_F(HandWorked, ThreeObservations) {
  LoadSetup("1113", kFirst);
  Init();
  EXPECT_TRUE(messages_.Texts().empty());
  // The distance measured to the backsight is 100.010 and the coordinates give 100.000. The level
  // sight gives the elevation 100 + 1.5 - 1.5 = 100.000 against the 99.900 of the file.
  EXPECT_EQ(Text(S::kDistanceDelta), "0.010");
  EXPECT_EQ(Text(S::kElevationDelta), "0.100");
  // P1 lies 100 east and P2 50 south. P3 is sighted north at a zenith angle of 80: the horizontal
  // part is 100 x sin 80 = 98.481, the vertical part 100 x cos 80 = 17.3648, and the elevation 100
  // + 1.5 + 17.3648 - 2.0 = 116.8648.
  ASSERT_EQ(page_.ComputeStationPoints(0), 1);
  EXPECT_EQ(Computed(0, 0, 337), "1000.000");
  EXPECT_EQ(Computed(0, 0, 338), "1100.000");
  EXPECT_EQ(Computed(0, 0, 339), "100.0000");
  EXPECT_EQ(Computed(0, 1, 337), "950.000");
  EXPECT_EQ(Computed(0, 1, 338), "1000.000");
  EXPECT_EQ(Computed(0, 1, 339), "<none>");
  EXPECT_EQ(Computed(0, 2, 337), "1098.481");
  EXPECT_EQ(Computed(0, 2, 338), "1000.000");
  EXPECT_EQ(Computed(0, 2, 339), "116.8648");
  // The file's elements never carry the computed labels.
  for (int i = 0; i < parser_.NumElements(); ++i)
    EXPECT_LT(parser_.GetElement(i).label, 100);
}

TEST_F(HandWorked, CurvatureAndRefraction) {
  // The corrections must be stored through their page before the reduction; setting its edits
  // alone would leave out the Next that stores them.
  Corrections([](CRawConvertCorrections &c) {
    c.SetApplyCurvature(true);
    c.SetEditText(CRawConvertCorrections::kEarthRadius, "6372");
    c.SetEditText(CRawConvertCorrections::kRefraction, "0.142");
  });
  LoadSetup("1113", kFirst);
  Init();
  ASSERT_EQ(page_.ComputeStationPoints(0), 1);
  EXPECT_EQ(Computed(0, 2, 337), "1098.481");
  // The lift is (1 - 0.142) x 98.481² / (2 x 6372000) = 0.00065, which moves 116.8648 to 116.8655.
  // The effect on the northing is too small to show at three decimals.
  EXPECT_EQ(Computed(0, 2, 339), "116.8655");
}

TEST_F(HandWorked, PrismConstantInMetresAndFeet) {
  Corrections([](CRawConvertCorrections &c) {
    c.SetApplyPrism(true);
    c.SetEditText(CRawConvertCorrections::kPrismConstant, "-30");
  });
  LoadSetup("1113", kFirst);
  Init();
  ASSERT_EQ(page_.ComputeStationPoints(0), 1);
  // The constant is in millimetres and is subtracted, so -30 lengthens the distance by 0.030.
  EXPECT_EQ(Computed(0, 0, 338), "1100.030");

  // The same numbers with a unit code for feet. The constant stays in millimetres and has to be
  // converted: 0.030 m is 0.098 ft, hence 1100.098. A second page is needed because the first has
  // already built its set-ups.
  CQBRawParser feet;
  Fill(feet, Setup("1123", kFirst));
  CRawConvertStations page;
  page.SetParser(&feet);
  page.SetPages(&files_, &settings_, &corrections_);
  page.OnInitDialog();
  EXPECT_EQ(page.DistanceUnit(), 2);
  ASSERT_EQ(page.ComputeStationPoints(0), 1);
  EXPECT_EQ(page.stations[0].observations[0].labels.at(338), "1100.098");
}

TEST_F(HandWorked, EccentricOffsets) {
  LoadSetup("1113", {"61=FS", "5=P1", "7=120", "8=90", "9=100.000", "6=1.500", "72=0.5", "73=1.0"});
  Init();
  // The sight to P1 runs due east, so the 0.5 of label 72, taken along the sight, adds to the
  // easting, and the 1.0 of label 73, taken across it, shows in the northing. The sight is level,
  // so the elevation does not change.
  ASSERT_EQ(page_.ComputeStationPoints(0), 1);
  EXPECT_EQ(Computed(0, 0, 337), "1001.000");
  EXPECT_EQ(Computed(0, 0, 338), "1100.500");
  EXPECT_EQ(Computed(0, 0, 339), "100.0000");
}

TEST_F(HandWorked, OffsetsOfAMillimetreOrLessChangeNothing) {
  LoadSetup("1113",
            {"61=FS", "5=P1", "7=120", "8=90", "9=100.000", "6=1.500", "72=0.001", "73=-0.001"});
  Init();
  // Had the 0.001 of label 72 been applied, the easting would read 1100.001 at three decimals, so
  // these two values do show that the offsets were left out.
  ASSERT_EQ(page_.ComputeStationPoints(0), 1);
  EXPECT_EQ(Computed(0, 0, 337), "1000.000");
  EXPECT_EQ(Computed(0, 0, 338), "1100.000");
}

TEST_F(HandWorked, ScaleFactorFromInputAndFromFile) {
  Corrections([](CRawConvertCorrections &c) {
    c.SetApplyScaleFactor(true);
    c.SetEditText(CRawConvertCorrections::kScaleFactor, "0.5");
  });
  LoadSetup("1113", kFirst);
  Init();
  ASSERT_EQ(page_.ComputeStationPoints(0), 1);
  // Half of the 100 to P1 is added to the station's easting of 1000.
  EXPECT_EQ(Computed(0, 0, 338), "1050.000");
  // From the file: none there, so 1.0.
  Corrections([](CRawConvertCorrections &c) {
    // Source 1 takes the factor from the file. The corrections are read at each reduction, so the
    // change works without another Init, and a repeated reduction starts from the measured values
    // again, not from the earlier 1050.
    c.SetApplyScaleFactor(true);
    c.SetScaleFactorSource(1);
  });
  ASSERT_EQ(page_.ComputeStationPoints(0), 1);
  EXPECT_EQ(Computed(0, 0, 338), "1100.000");
  page_.scaleFromFile = 2.0;
  ASSERT_EQ(page_.ComputeStationPoints(0), 1);
  EXPECT_EQ(Computed(0, 0, 338), "1200.000");
}

TEST_F(HandWorked, ABearingTextWinsOverBacksightCoordinates) {
  LoadSetup("1113", kFirst);
  Init();
  // Bearing 90 belongs to the circle reading 30, so P1 read at 120 gets the bearing 180. It moves
  // from 100 east of the station to 100 south, northing 900.
  page_.stations[0].backsightBearing = "90"; // the coordinates give north
  ASSERT_EQ(page_.ComputeStationPoints(0), 1);
  EXPECT_EQ(Computed(0, 0, 337), "900.000");
  EXPECT_EQ(Computed(0, 0, 338), "1000.000");
}

// Coordinates that came with an observation and those computed for it exist side by side, under 37
// to 39 and 337 to 339. The mode setting can choose between them later only if the reduction does
// not overwrite the first group.
TEST_F(HandWorked, AnObservationsOwnCoordinatesStay) {
  LoadSetup("1113", {"61=FS", "5=P1", "7=120", "8=90", "9=100.000", "6=1.500", "37=1.000",
                     "38=2.000", "39=3.000"});
  Init();
  ASSERT_EQ(page_.ComputeStationPoints(0), 1);
  const RawActivity &a = Observation(0, 0);
  EXPECT_EQ(a.labels.at(37), "1.000");
  EXPECT_EQ(a.labels.at(38), "2.000");
  EXPECT_EQ(a.labels.at(39), "3.000");
  EXPECT_EQ(a.labels.at(338), "1100.000");
}

TEST_F(HandWorked, Precisions) {
  LoadSetup("1113", kFirst);
  Init();
  // Plan coordinates get as many decimals as the station's northing, but at least 3: 4 for
  // 1000.1234, 3 for 10.5. Elevations get one more than the station's elevation: 3 for 12.34, 5
  // for 12.3456. A text without a point gives 4 in both, and a missing station elevation gives 3.
  struct Case {
    const char *northing;
    const char *elevation; // null: none
    int plan, height;
  } cases[] = {
      {"1000.1234", "12.34", 4, 3},  {"5000", "12.3456", 4, 5},   {"10.5", "100", 3, 4},
      {"1000.000", "100.000", 3, 4}, {"1000.000", nullptr, 3, 3},
  };
  for (const Case &c : cases) {
    RawActivity &station = page_.stations[0].station;
    station.Text(37) = c.northing;
    // With an empty station elevation an elevation is still computed; otherwise Decimals would
    // return -1 and not the expected 3.
    station.Text(39) = c.elevation ? c.elevation : "";
    ASSERT_EQ(page_.ComputeStationPoints(0), 1);
    EXPECT_EQ(Decimals(Computed(0, 0, 337)), c.plan) << c.northing;
    EXPECT_EQ(Decimals(Computed(0, 0, 338)), c.plan) << c.northing;
    EXPECT_EQ(Decimals(Computed(0, 0, 339)), c.height) << (c.elevation ? c.elevation : "none");
  }
}

TEST_F(HandWorked, NoInstrumentHeightNoElevations) {
  // Written out instead of using Setup, because label 3 must be absent from the station. The
  // target height is there, so it is the instrument height alone that prevents the elevation.
  Load({"61=OS", "5=ST1", "23=1113", "37=1000.000", "38=1000.000", "39=100.000", "61=BS", "5=BS1",
        "37=1100.000", "38=1000.000", "21=30", "61=FS", "5=P1", "7=120", "8=90", "9=100.000",
        "6=1.500"});
  Init();
  ASSERT_EQ(page_.ComputeStationPoints(0), 1);
  EXPECT_EQ(Computed(0, 0, 338), "1100.000");
  EXPECT_EQ(Computed(0, 0, 339), "<none>");
}

TEST_F(HandWorked, SetUpsThatCannotBeReduced) {
  // An observation that cannot be reduced is passed over and the rest of the set-up still counts
  // as done, so the result is 1 and P2 has its coordinates.
  LoadSetup("1113", {"61=FS", "5=P1", "7=120", "8=90"}); // no slope distance: skipped
  Init();
  ASSERT_EQ(page_.ComputeStationPoints(0), 1);
  EXPECT_EQ(Computed(0, 0, 337), "<none>");
  EXPECT_EQ(Computed(0, 1, 337), "950.000");

  // From here each step changes the same set-up further, so the order matters: one needed value is
  // taken away, a substitute is put in, and the check has to follow.
  RawStation &s = page_.stations[0];
  S::StationCheck check;
  EXPECT_EQ(page_.CheckStation(0, &check), 1);
  EXPECT_TRUE(check.stationHasNE);
  EXPECT_TRUE(check.backsightHasNE);
  EXPECT_FALSE(check.bearingGiven);
  EXPECT_EQ(check.referenceLabel, 21);
  s.backsight.Text(21).clear();
  EXPECT_EQ(page_.CheckStation(0, &check), 0); // no reference label
  // Label 7 stands in for the reference angle when 21 is empty; with both present 21 was used, as
  // checked above.
  s.backsight.Text(7) = "30";
  EXPECT_EQ(page_.CheckStation(0, &check), 1);
  EXPECT_EQ(check.referenceLabel, 7);
  s.backsight.Text(38).clear();
  EXPECT_EQ(page_.CheckStation(0), 0);
  // A bearing replaces the backsight's missing easting, and "0" is a proper bearing, not an empty
  // one.
  s.backsightBearing = "0";
  EXPECT_EQ(page_.CheckStation(0), 1);
  s.station.Text(37).clear();
  // The mark shows that a set-up which fails the check is refused before any observation is
  // touched; earlier results stay as they are.
  Observation(0, 1).Text(337) = "kept";
  EXPECT_EQ(page_.ComputeStationPoints(0), 0);
  EXPECT_EQ(Computed(0, 1, 337), "kept");
  // An index outside the set-ups, above or below, gives 0 and not an exception.
  EXPECT_EQ(page_.CheckStation(5), 0);
  EXPECT_EQ(page_.ComputeStationPoints(-1), 0);
}

TEST_F(HandWorked, ARefusedTraverseStopsTheSetUp) {
  LoadSetup("1113", kFirst);
  Init();
  int calls = 0;
  ReductionEngine engine = CorvexReductionEngine();
  // Passes calls on to the real traverse except the second, which reports failure with a negative
  // value. The reduction makes one call per observation here, so P1 succeeds, P2 fails and P3 is
  // not reached. The results already written for P1 are not taken back.
  engine.traverse = [&](double x, double y, double a, double d, double *xo, double *yo) {
    return ++calls == 2 ? -1 : DN_Traverse(x, y, a, d, xo, yo);
  };
  page_.SetReductionEngine(engine);
  EXPECT_EQ(page_.ComputeStationPoints(0), 0);
  EXPECT_EQ(Computed(0, 0, 338), "1100.000");
  EXPECT_EQ(Computed(0, 1, 337), "<none>");
  EXPECT_EQ(Computed(0, 2, 337), "<none>");
  // Next ignores the result and leaves the last set-up.
  EXPECT_TRUE(page_.OnWizardNext());
}

TEST(Reduction, ZenithAnglesAtAndBelowTheZenith) {
  // A zenith angle of 0 is raised to 1e-9, so the horizontal part is 10 x 1e-9 = 1e-8 and not
  // exactly zero.
  SlopeSplit split = SplitSlopeDistance(10.0, 0.0);
  EXPECT_NEAR(split.horizontal, 1e-8, 1e-15);
  EXPECT_DOUBLE_EQ(split.vertical, 10.0);
  // This far below zero the angle is not used at all: the whole slope distance counts as
  // horizontal, with no height difference.
  split = SplitSlopeDistance(10.0, -1e-8);
  EXPECT_EQ(split.horizontal, 10.0);
  EXPECT_EQ(split.vertical, 0.0);
  split = SplitSlopeDistance(10.0, -1e-10); // taken as 1e-9
  EXPECT_NEAR(split.horizontal, 1e-8, 1e-15);
  split = SplitSlopeDistance(10.0, kPi / 3);
  EXPECT_DOUBLE_EQ(split.horizontal, 10.0 * std::sin(kPi / 3));
  EXPECT_DOUBLE_EQ(split.vertical, 10.0 * std::cos(kPi / 3));
}

TEST(Reduction, DistanceCorrections) {
  CorrectionFactors f;
  // Calls the correction with the flags set by hand, one group at a time; f is reset in between so
  // that an earlier correction does not add to the next. The last argument is the distance unit, 1
  // for metres and 2 for feet.
  f.applyPrism = 1;
  f.prismConstant = -30;
  EXPECT_NEAR(ApplyDistanceCorrections(kPi / 2, 100.0, f, 1).slopeDistance, 100.030, 1e-12);
  EXPECT_NEAR(ApplyDistanceCorrections(kPi / 2, 100.0, f, 2).slopeDistance,
              100.0 + 0.030 * 3.2808333290409095, 1e-12);
  f = CorrectionFactors();
  // The offset of 0.25 is added as it is, even with feet as the unit. The order shows only from
  // the sixth decimal: 1000.25 x 1.00001 = 1000.2600025, while scaling first would give 1000.26.
  // The tolerance of 1e-9 tells the two apart.
  f.applyOffset = 1;
  f.offset = 0.25;
  f.applyAtmospheric = 1;
  f.partsPerMillion = 10;
  // Offset first, then 10 ppm of the result.
  EXPECT_NEAR(ApplyDistanceCorrections(kPi / 2, 1000.0, f, 2).slopeDistance, 1000.25 * 1.00001,
              1e-9);
  f = CorrectionFactors();
  f.applyCurvature = 1;
  // Radius and refraction are left at their defaults, 6372 km and 0.142. So 12744000 is twice the
  // radius in metres, 0.858 is 1 - 0.142 and 0.929 is 1 - 0.142 / 2. The 0.5 is the squared sine
  // of 45 degrees.
  const DistanceCorrection c = ApplyDistanceCorrections(kPi / 4, 1000.0, f, 1);
  EXPECT_NEAR(c.horizontalTerm, 0.929 * 1e6 / 12744000.0, 1e-12);
  EXPECT_NEAR(c.verticalTerm, 0.858 * 0.5 * 1e6 / 12744000.0, 1e-12);
  const DistanceCorrection feet = ApplyDistanceCorrections(kPi / 4, 1000.0, f, 2);
  // The term is distance squared over twice the radius. With the same number read as feet, the
  // radius in feet is 3.28 times larger and the term that much smaller.
  EXPECT_NEAR(feet.verticalTerm, c.verticalTerm / 3.2808333290409095, 1e-12);
  EXPECT_EQ(ApplyDistanceCorrections(kPi / 4, 1000.0, CorrectionFactors(), 1).verticalTerm, 0.0);
}

TEST(Reduction, EccentricOffsets) {
  // Horizontal sight of 100 with the target 0.5 further and 1.0 to the right.
  const EccentricResult r = ApplyEccentricOffsets(100.0, kPi / 2, 0.5, 1.0);
  // The distance along the sight becomes 100.5 and the 1.0 is at a right angle to it, so the new
  // length is the hypotenuse and the change of direction the angle between the two.
  EXPECT_NEAR(r.slopeDistance, std::sqrt(100.5 * 100.5 + 1.0), 1e-9);
  EXPECT_NEAR(r.zenith, kPi / 2, 1e-12);
  EXPECT_NEAR(r.directionCorrection, std::atan2(1.0, 100.5), 1e-15);
  // Sighting 3-4-5 up: the vertical part stays.
  const EccentricResult up = ApplyEccentricOffsets(5.0, std::atan2(4.0, 3.0), 0.0, 3.0);
  // The zenith angle is measured from the vertical, so atan2(4, 3) means 4 across and 3 up. The
  // sideways 3 turns the 4 into 5, while the 3 up is unchanged: slope distance √34, zenith angle
  // atan2(5, 3).
  EXPECT_NEAR(up.slopeDistance, std::sqrt(9.0 + 16.0 + 9.0), 1e-12);
  EXPECT_NEAR(up.zenith, std::atan2(5.0, 3.0), 1e-12);
}

// ---- Earlier set-ups and the area file

RawActivity Act(std::initializer_list<std::pair<int, const char *>> labels) {
  // Filled through Text(), which gives write access to a label's text, so a test can write an
  // activity as a short list of pairs.
  RawActivity a;
  for (const auto &[label, text] : labels)
    a.Text(label) = text;
  return a;
}

// Looks up a station's coordinates by its name in the set-ups before it. Each row puts competing
// sources in front of the target; `n` and `z` tell which one won and whether it supplied an
// elevation.
TEST_F(Stations, ResolveStationCoordsSearchOrder) {
  struct Case {
    const char *name;
    int mode;
    std::vector<RawStation> earlier;
    const char *n;
    const char *z;
  };
  RawStation stationHit;
  stationHit.station = Act({{5, "X"}, {37, "1"}, {38, "2"}});
  RawStation backsightHit;
  backsightHit.backsight = Act({{5, "X"}, {37, "3"}, {38, "4"}, {39, "5"}});
  RawStation bearingBacksight = backsightHit;
  // A new set-up has a point as its backsight, which is why backsightHit is found. With kind 0 the
  // backsight is only a direction and its coordinates are not used.
  bearingBacksight.backsightKind = 0;
  RawStation observed;
  // The first observation has another name and must be passed over. The second has both groups of
  // coordinates with different numbers, so the result shows which group was taken; it has no label
  // 39 next to its 37 and 38, only a computed elevation.
  observed.observations = {
      Act({{5, "Y"}, {37, "0"}, {38, "0"}}),
      Act({{5, "X"}, {37, "6"}, {38, "7"}, {337, "8"}, {338, "9"}, {339, "10"}})};
  RawStation computedOnly;
  computedOnly.observations = {Act({{5, "X"}, {337, "11"}, {338, "12"}})};
  const Case cases[] = {
      // The nearest earlier set-up first within each search; the station search before all.
      {"station", 0, {stationHit, backsightHit, observed}, "1", "old"},
      {"point backsight", 0, {observed, backsightHit}, "3", "5"},
      {"a bearing backsight is passed", 0, {bearingBacksight, computedOnly}, "11", "old"},
      {"mode 0: computed first", 0, {observed}, "8", "10"},
      {"mode 1: computed last", 1, {observed}, "6", "old"},
      {"mode 1: computed when nothing else", 1, {computedOnly}, "11", "old"},
      {"nothing", 0, {bearingBacksight}, "old", "old"},
  };
  for (const Case &c : cases) {
    settings_.OnMode(c.mode);
    page_.SetPages(nullptr, &settings_, nullptr);
    page_.stations = c.earlier;
    // The empty set-up at the end is the one being resolved; those before it are searched. The
    // reference into the vector is taken after this, as adding an element could move the others.
    page_.stations.emplace_back();
    RawActivity &target = page_.stations.back().station;
    // "old" marks what was not written. A source without an elevation leaves it there: in mode 1
    // the observation gives northing 6, and its computed elevation 10 is not mixed in.
    target = Act({{5, "X"}, {37, "old"}, {39, "old"}});
    page_.ResolveStationCoords(static_cast<int>(page_.stations.size()) - 1, target);
    EXPECT_EQ(target.labels[37], c.n) << c.name;
    EXPECT_EQ(target.labels[39], c.z) << c.name;
  }
  // The same set-up and later ones are not searched; a target without a name stays.
  page_.stations = {RawStation(), stationHit};
  RawActivity unnamed = Act({{37, "old"}});
  page_.ResolveStationCoords(1, unnamed);
  EXPECT_EQ(unnamed.labels[37], "old");
  RawActivity target = Act({{5, "X"}});
  page_.ResolveStationCoords(1, target);
  EXPECT_FALSE(target.HasLabel(37));
}

TEST_F(Stations, AreaFileFillsOnlyWhatTheAreaPointHas) {
  // The area points are put straight into the settings page, keyed by point name, and have to be
  // there before Init, which applies them.
  settings_.OnUseAreaFile(true);
  settings_.m_areaPoints["S1"] = Act({{5, "S1"}, {37, "500.000"}, {38, "600.000"}});
  settings_.m_areaPoints["S2"] = Act({{5, "S2"}, {37, "700.000"}, {38, "800.000"}, {39, "9.000"}});
  settings_.m_areaPoints["B1"] = Act({{5, "B1"}, {39, "1.000"}});
  Load({"61=OS", "5=S1", "39=50.000", "61=BS", "5=B1", "37=1", "61=FS", "5=P", "61=OS", "5=S2",
        "61=BS", "5=B2", "61=FS", "5=Q"});
  Init();
  ASSERT_EQ(page_.stations.size(), 2u);
  const RawStation &first = page_.stations[0];
  EXPECT_EQ(first.useAreaFileForStation, 1);
  // S1 has no northing or easting of its own, so both come from the area point. That point has no
  // elevation, so the 50.000 of the file is kept.
  EXPECT_EQ(first.station.labels.at(37), "500.000");
  EXPECT_EQ(first.station.labels.at(39), "50.000");
  // The backsight has a northing already: not taken from the area file.
  EXPECT_EQ(first.useAreaFileForBacksight, 0);
  EXPECT_FALSE(first.backsight.HasLabel(39));
  // Each set-up gets its own area point.
  const RawStation &second = page_.stations[1];
  EXPECT_EQ(second.useAreaFileForStation, 1);
  EXPECT_EQ(second.station.labels.at(38), "800.000");
  EXPECT_EQ(second.station.labels.at(39), "9.000");
  // B2 is not among the area points, so there is nothing to use for this backsight.
  EXPECT_EQ(second.useAreaFileForBacksight, 0);
  // The controls: the box checked, the coordinates read-only.
  EXPECT_TRUE(page_.GetControl(S::kUseAreaStation).checked);
  EXPECT_TRUE(page_.GetControl(S::kUseAreaStation).enabled);
  EXPECT_TRUE(page_.GetControl(S::kStationNorthing).readOnly);
  EXPECT_EQ(Text(S::kStationNorthing), "500.000");
  // The backsight box: enabled (B1 is listed) but clear.
  EXPECT_TRUE(page_.GetControl(S::kUseAreaBacksight).enabled);
  EXPECT_FALSE(page_.GetControl(S::kUseAreaBacksight).checked);
  // Checking the box changes just the control; the handler does the work. B1 has an elevation and
  // nothing else in the area file, so the northing "1" stays and only label 39 is filled. The
  // backsight is then tied to the area point: its kind cannot be changed and its coordinates
  // cannot be typed.
  page_.SetControlChecked(S::kUseAreaBacksight, true);
  page_.OnUseAreaFileBacksight();
  EXPECT_EQ(page_.stations[0].backsight.labels.at(37), "1");
  EXPECT_EQ(page_.stations[0].backsight.labels.at(39), "1.000");
  EXPECT_EQ(Text(S::kBacksightElevation), "1.000");
  EXPECT_FALSE(page_.GetControl(S::kBearing).enabled);
  EXPECT_FALSE(page_.GetControl(S::kPointRadio).enabled);
  EXPECT_TRUE(page_.GetControl(S::kBacksightNorthing).readOnly);
}

// ---- Controls and navigation

class TwoSetups : public Stations {
protected:
  void SetUp() override {
    // The second set-up stands on P1, observed from the first, and looks back to ST1. Neither has
    // coordinates there, so they must come from set-up 1 once it has been reduced. Its reference
    // angle is in label 7, and its backsight has no distance or zenith angle.
    Load({"61=OS",   "5=ST1", "23=1113",   "37=1000.000", "38=1000.000", "39=100.000",
          "3=1.500", "61=BS", "5=BS1",     "37=1100.000", "38=1000.000", "39=99.900",
          "21=30",   "8=90",  "9=100.010", "6=1.500",     "61=FS",       "5=P1",
          "7=120",   "8=90",  "9=100.000", "6=1.500",     "61=OS",       "5=P1",
          "3=1.400", "61=BS", "5=ST1",     "7=270",       "61=FS",       "5=P4",
          "7=0",     "8=90",  "9=10.000",  "6=1.500"});
    Init();
  }
};

TEST_F(TwoSetups, ControlsOfTheFirstSetUp) {
  EXPECT_EQ(Text(S::kStationName), "ST1");
  EXPECT_TRUE(page_.GetControl(S::kStationName).readOnly);
  EXPECT_EQ(Text(S::kStationNorthing), "1000.000");
  EXPECT_FALSE(page_.GetControl(S::kStationNorthing).readOnly);
  EXPECT_EQ(Text(S::kInstrumentHeight), "1.500");
  EXPECT_EQ(Text(S::kTargetHeight), "1.500");
  EXPECT_EQ(Text(S::kBacksightName), "BS1");
  EXPECT_EQ(Text(S::kIndex), "1");
  EXPECT_EQ(Text(S::kCount), "2");
  EXPECT_TRUE(page_.GetControl(S::kPointRadio).checked);
  EXPECT_FALSE(page_.GetControl(S::kBearingRadio).checked);
  EXPECT_FALSE(page_.GetControl(S::kBearing).enabled);
  EXPECT_TRUE(page_.GetControl(S::kBacksightNorthing).enabled);
  EXPECT_FALSE(page_.GetControl(S::kBacksightNorthing).readOnly);
  EXPECT_FALSE(page_.GetControl(S::kUseAreaStation).enabled);
  EXPECT_FALSE(page_.GetControl(S::kUseAreaBacksight).enabled);
  // Next and not Finish, because a second set-up follows.
  EXPECT_EQ(page_.Buttons(), kWizardBack | kWizardNext);

  // The bearing radio: the bearing editable, the backsight point not.
  page_.SetControlChecked(S::kBearingRadio, true);
  page_.OnBacksightKind();
  EXPECT_EQ(page_.stations[0].backsightKind, 0);
  EXPECT_TRUE(page_.GetControl(S::kBearing).enabled);
  EXPECT_FALSE(page_.GetControl(S::kPointRadio).checked);
  EXPECT_FALSE(page_.GetControl(S::kBacksightNorthing).enabled);
  EXPECT_TRUE(page_.GetControl(S::kBacksightNorthing).readOnly);
  EXPECT_FALSE(page_.GetControl(S::kBacksightName).enabled);
  // Read-only and disabled controls take no input.
  page_.SetControlText(S::kBacksightNorthing, "1");
  page_.SetControlText(S::kStationName, "other");
  EXPECT_EQ(Text(S::kBacksightNorthing), "1100.000");
  EXPECT_EQ(Text(S::kStationName), "ST1");
  page_.SetControlChecked(S::kUseAreaStation, true);
  EXPECT_FALSE(page_.GetControl(S::kUseAreaStation).checked);
  // Bearing kind: no deltas.
  page_.OnCoordKillFocus();
  EXPECT_EQ(Text(S::kDistanceDelta), "NA");
  page_.SetControlChecked(S::kPointRadio, true);
  page_.OnBacksightKind();
  page_.OnCoordKillFocus();
  EXPECT_EQ(Text(S::kDistanceDelta), "0.010");
}

TEST_F(TwoSetups, EditsAreReadBackAsTyped) {
  // The texts are stored exactly as typed, blanks and trailing zero included; only the calculation
  // converts them. The delta is 100.50 + 1.5 - 1.5 - 99.8 = 0.700.
  page_.SetControlText(S::kStationElevation, "100.50");
  page_.SetControlText(S::kBacksightElevation, " 99.8 ");
  page_.OnCoordKillFocus();
  EXPECT_TRUE(messages_.Texts().empty());
  EXPECT_EQ(page_.stations[0].station.labels.at(39), "100.50");
  EXPECT_EQ(page_.stations[0].backsight.labels.at(39), " 99.8 ");
  EXPECT_EQ(Text(S::kElevationDelta), "0.700");
  // Clearing an edit removes the label, so the elevation counts as missing and not as 0.
  page_.SetControlText(S::kStationElevation, "");
  page_.OnCoordKillFocus();
  EXPECT_FALSE(page_.stations[0].station.HasLabel(39));
  EXPECT_EQ(Text(S::kElevationDelta), "NA");
  // Not a number (a decimal comma included): the message; what follows is not read.
  for (const char *bad : {"abc", "1000,5", "12x"}) {
    // The easting is read before the backsight's northing and stops the exchange, so the valid
    // 1100.5 is not stored either. Both labels keep their earlier values.
    messages_.Clear();
    page_.SetControlText(S::kStationEasting, bad);
    page_.SetControlText(S::kBacksightNorthing, "1100.5");
    page_.OnCoordKillFocus();
    EXPECT_EQ(messages_.Texts(), std::vector<std::string>{"Please enter a number."}) << bad;
    EXPECT_EQ(page_.stations[0].station.labels.at(38), "1000.000") << bad;
    EXPECT_EQ(page_.stations[0].backsight.labels.at(37), "1100.000") << bad;
  }
  // Next goes on with what was read.
  EXPECT_FALSE(page_.OnWizardNext());
  EXPECT_EQ(page_.CurrentStation(), 1);
  EXPECT_EQ(Computed(0, 0, 338), "1100.000");
}

TEST_F(TwoSetups, StepsThroughTheSetUps) {
  EXPECT_FALSE(page_.OnWizardNext()); // reduces set-up 1 and shows set-up 2
  EXPECT_EQ(Computed(0, 0, 337), "1000.000");
  EXPECT_EQ(Computed(0, 0, 338), "1100.000");
  EXPECT_EQ(page_.CurrentStation(), 1);
  EXPECT_EQ(Text(S::kIndex), "2");
  // The station P1 was observed from set-up 1; the backsight ST1 was its station.
  const RawStation &s = page_.stations[1];
  // These are the texts computed for P1 under 337 to 339, copied with their decimals. The four
  // decimals of the elevation matter later for the precision of P4.
  EXPECT_EQ(s.station.labels.at(37), "1000.000");
  EXPECT_EQ(s.station.labels.at(38), "1100.000");
  EXPECT_EQ(s.station.labels.at(39), "100.0000");
  EXPECT_EQ(s.backsight.labels.at(38), "1000.000");
  EXPECT_EQ(Text(S::kStationEasting), "1100.000");
  EXPECT_EQ(Text(S::kBacksightEasting), "1000.000");
  EXPECT_EQ(Text(S::kInstrumentHeight), "1.400");
  EXPECT_EQ(Text(S::kTargetHeight), "1.500"); // carried from P1
  EXPECT_EQ(Text(S::kElevationDelta), "NA");  // the backsight has no zenith angle
  EXPECT_EQ(Text(S::kDistanceDelta), "NA");   // the backsight has no distance
  EXPECT_EQ(page_.Buttons(), kWizardBack | kWizardFinish);

  // Back shows set-up 1 again without reducing; Back on it leaves the page.
  Observation(0, 0).Text(338) = "mark";
  EXPECT_FALSE(page_.OnWizardBack());
  EXPECT_EQ(page_.CurrentStation(), 0);
  EXPECT_EQ(Computed(0, 0, 338), "mark");
  EXPECT_EQ(page_.Buttons(), kWizardBack | kWizardNext);
  EXPECT_TRUE(page_.OnWizardBack());
  EXPECT_EQ(buttons_.back(), kWizardBack | kWizardNext);
  // Coming back to the page shows the set-up it was left on.
  page_.OnSetActive();
  EXPECT_EQ(Text(S::kStationName), "ST1");

  // Finish on the last set-up reduces it and hands the page to the writer.
  EXPECT_FALSE(page_.OnWizardNext());
  int written = 0;
  // The checks run inside the writer, which shows that the last set-up is already reduced when the
  // writer is called. The counter is needed because a writer that is not called would check
  // nothing.
  page_.SetOutputWriter([&](CRawConvertStations &page) {
    ++written;
    // The backsight ST1 lies west: P4 at 0 is north.
    EXPECT_EQ(page.stations[1].observations[0].labels.at(337), "1010.000");
    EXPECT_EQ(page.stations[1].observations[0].labels.at(338), "1100.000");
    // 100.0000 + 1.400 - 1.500 = 99.9, written with five decimals because the station's elevation
    // has four.
    EXPECT_EQ(page.stations[1].observations[0].labels.at(339), "99.90000");
  });
  EXPECT_TRUE(page_.OnWizardFinish());
  EXPECT_EQ(written, 1);
}

TEST_F(TwoSetups, VerifyingKeepsFinishDisabled) {
  // Has to be renamed before Next, which looks up the coordinates of set-up 2; P1 would be found
  // in set-up 1.
  page_.stations[1].station.Text(5) = "unknown"; // nothing to resolve it from
  EXPECT_FALSE(page_.OnWizardNext());
  EXPECT_EQ(page_.Buttons(), kWizardBack | kWizardDisabledFinish);
  // The coordinates typed in: Finish comes back when the edit loses focus.
  page_.SetControlText(S::kStationNorthing, "1000");
  page_.SetControlText(S::kStationEasting, "1100");
  page_.OnCoordKillFocus();
  EXPECT_EQ(page_.Buttons(), kWizardBack | kWizardFinish);
  // Without verifying, Finish stays enabled.
  page_.SetControlText(S::kStationEasting, "");
  page_.OnCoordKillFocus();
  EXPECT_EQ(page_.Buttons(), kWizardBack | kWizardDisabledFinish);
  // The new setting takes effect when the page next updates its buttons, here through the lost
  // focus. The easting is still missing.
  settings_.OnVerifyStations(false);
  page_.OnCoordKillFocus();
  EXPECT_EQ(page_.Buttons(), kWizardBack | kWizardFinish);
}

// OnCoordChange runs while the user types: it judges the texts in the edits and sets the buttons,
// but stores nothing and shows no message. Half a number such as "-" or "1e" is therefore an
// ordinary state and not an error.
TEST_F(TwoSetups, FinishFollowsTheTypedTextsWithoutStoringThem) {
  page_.stations[1].station.Text(5) = "unknown";
  EXPECT_FALSE(page_.OnWizardNext());
  ASSERT_EQ(page_.Buttons(), kWizardBack | kWizardDisabledFinish);
  const struct {
    const char *northing;
    const char *easting;
    int buttons;
  } cases[] = {
      {"1000", "", kWizardBack | kWizardDisabledFinish},
      {"1000", "1100", kWizardBack | kWizardFinish},
      {"1000", "-", kWizardBack | kWizardDisabledFinish}, // no number yet: as empty
      {"1000", "1e", kWizardBack | kWizardDisabledFinish},
      {"", "1100", kWizardBack | kWizardDisabledFinish},
  };
  for (const auto &c : cases) {
    page_.SetControlText(S::kStationNorthing, c.northing);
    page_.SetControlText(S::kStationEasting, c.easting);
    page_.OnCoordChange();
    EXPECT_EQ(page_.Buttons(), c.buttons) << c.northing << " " << c.easting;
  }
  EXPECT_FALSE(page_.stations[1].station.HasLabel(37));
  EXPECT_FALSE(page_.stations[1].station.HasLabel(38));
  // Both numbers again.
  page_.SetControlText(S::kStationNorthing, "1000");
  page_.OnCoordChange();
  EXPECT_EQ(page_.Buttons(), kWizardBack | kWizardFinish);
  EXPECT_TRUE(messages_.Texts().empty());
}

// After Cancel the exchange reports success but reads nothing from the controls, so the typed "1"
// does not reach the set-up.
TEST_F(TwoSetups, CancelledSkipsTheDataExchange) {
  page_.SetControlText(S::kStationElevation, "1");
  page_.OnCancel();
  EXPECT_TRUE(page_.DoDataExchange(true));
  EXPECT_EQ(page_.stations[0].station.labels.at(39), "100.000");
}

} // namespace

// ---- What a greyed Finish says

// The set-up of survey.raw: a station with coordinates, a backsight without any but with
// its reference angle (0.0000), one foresight.
class BacksightWithoutCoordinates : public Stations {
protected:
  void SetUp() override {
    // Label 61 may hold numbers in place of letters: 0 opens the set-up like OS and 1 is the
    // backsight like BS. Both forms are mixed here on purpose of the data, with FS for the
    // observation.
    Load({"61=0", "5=ST1", "3=1.50", "37=1000.000", "38=2000.000", "39=100.000", "23=3211",
          "61=1", "5=BS1", "7=0.0000", "21=0.0000",
          "61=FS", "5=101", "4=TREE", "6=1.600", "7=123.4560", "8=90.1234", "9=25.123"});
    Init();
  }
};

TEST_F(BacksightWithoutCoordinates, FinishSaysWhatIsMissingAndOffersTheFilesBearing) {
  ASSERT_EQ(page_.StationCount(), 1);
  EXPECT_EQ(page_.Buttons(), kWizardBack | kWizardDisabledFinish);
  // The hint names the set-up and its station, and because the backsight has a label 21 it also
  // quotes that angle. The edit for the bearing remains empty until the user chooses that kind.
  EXPECT_EQ(Text(S::kFinishHint),
            "Finish needs, for set-up 1 (station ST1): the backsight's northing and easting, or its "
            "bearing (the file gives 0.0000: choose Bearing).");
  EXPECT_EQ(Text(S::kBearing), "");

  // Bearing chosen: the file's angle is in the edit and Finish can be pressed.
  page_.SetControlChecked(S::kBearingRadio, true);
  page_.OnBacksightKind();
  EXPECT_EQ(Text(S::kBearing), "0.0000");
  EXPECT_TRUE(page_.GetControl(S::kBearing).enabled);
  EXPECT_EQ(page_.Buttons(), kWizardBack | kWizardFinish);
  EXPECT_EQ(Text(S::kFinishHint), "");

  // The bearing cleared again: the reason comes back as it is typed.
  page_.SetControlText(S::kBearing, "");
  page_.OnCoordChange();
  EXPECT_EQ(page_.Buttons(), kWizardBack | kWizardDisabledFinish);
  EXPECT_NE(Text(S::kFinishHint).find("or its bearing"), std::string::npos);
}

// Leaves out one needed value at a time, then all of them together, and compares the complete
// hint. The parts appear in a fixed order, station coordinates, reference angle, backsight, joined
// by semicolons. No angle is offered as bearing in the last row, since the file has none.
TEST_F(BacksightWithoutCoordinates, EachMissingValueIsNamed) {
  struct Case {
    const char *what;
    Lines lines;
    const char *hint;
  };
  const Case cases[] = {
      {"no station coordinates, a backsight point",
       {"61=0", "5=ST9", "61=1", "5=BS1", "21=0", "37=5", "38=6", "61=3", "5=1", "7=1", "11=2"},
       "Finish needs, for set-up 1 (station ST9): the station's northing and easting."},
      {"no reference angle",
       {"61=0", "5=ST1", "37=1", "38=2", "61=1", "5=BS1", "37=5", "38=6", "61=3", "5=1", "7=1", "11=2"},
       "Finish needs, for set-up 1 (station ST1): the backsight's horizontal angle (label 21 or 7)."},
      {"nothing but the observation",
       {"61=0", "5=ST1", "61=1", "5=BS1", "61=3", "5=1", "7=1", "11=2"},
       "Finish needs, for set-up 1 (station ST1): the station's northing and easting; the backsight's "
       "horizontal angle (label 21 or 7); the backsight's northing and easting, or its bearing."},
  };
  // A separate parser with one set-up per row, so that no earlier set-up can supply the missing
  // coordinates.
  for (const Case &c : cases) {
    CQBRawParser parser;
    Fill(parser, c.lines);
    CRawConvertStations page;
    page.SetParser(&parser);
    page.SetPages(&files_, &settings_, &corrections_);
    page.OnInitDialog();
    page.OnSetActive();
    EXPECT_EQ(page.Buttons(), kWizardBack | kWizardDisabledFinish) << c.what;
    EXPECT_EQ(page.GetControl(S::kFinishHint).text, c.hint) << c.what;
  }
  // Without verifying, Finish is never greyed and nothing is said.
  settings_.OnVerifyStations(false);
  page_.OnCoordKillFocus();
  EXPECT_EQ(page_.Buttons(), kWizardBack | kWizardFinish);
  EXPECT_EQ(Text(S::kFinishHint), "");
}
