// Cross lines and the cross-section text file: the column layout (parse, limits, literal
// text copied as it is), the model-form lines, where the file goes and how it is replaced,
// the cross-line creators and the file of a small alignment worked out by hand.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "core/file/dn_db.h"
#include "core/records/plines.h"
#include "core/records/rec.h"
#include "corvex.h"
#include "edit/tests/edit_project.h"
#include "roads/alignments.h"
#include "roads/road.h"
#include "roads/xsection.h"
#include "roads/xsout.h"
#include "testing/engine_fixture.h"
#include "testing/fake_host.h"

using corvex::testing::CurrentProject;
using corvex::testing::FakeHost;
using corvex::testing::ReadFile;
using corvex::testing::TempDir;

namespace {

XsLineValues Sample() {
  XsLineValues v;
  v.point = 101;
  v.name = "IP";
  v.east = 250;
  v.north = 20;
  v.elevation = 100.25;
  v.offset = -20;
  v.station = 250;
  return v;
}

std::string Line(const char *layout, const XsLineValues &v = Sample()) {
  XsLayout l;
  EXPECT_EQ(xsout_ParseLayout(layout, l), 0) << layout;
  std::string line;
  EXPECT_TRUE(xsout_FormatLine(l, v, line)) << layout;
  return line;
}

TEST(XsLayout, ColumnsFormatTheirValues) {
  struct Case {
    const char *layout, *line;
  } cases[] = {
      {"P,N,E,12.3Z", "101,20.000000,250.000000,     100.250"},
      {"p,n,e,12.3z", "101,20.000000,250.000000,     100.250"}, // letters in either case
      {"O X", "-20.000000 250.000000"},
      {".1O;", "-20.0;"},            // text after the last letter is a final column
      {"3D|", "IP |"},               // names left-aligned in their width
      {".1D", "I"},                  // a precision cuts the name
      {"6P", "   101"},
      {"06P", "000101"},             // a leading 0 pads with zeros
      {"P3SZ", "101   100.250000"},  // S writes spaces to its width
      {"44CP44C", ",101,"},          // a character code before C
      {"P\"ab,c\"", "101ab,c"},      // quoted text keeps its case
      {"abP", "AB101"},              // other text is upper-cased
      {"%P%%", "%101%%"},            // a % is text like any other character
      {"", ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Line(c.layout), c.line) << c.layout;

  // Elevations beyond 1e17 in exponent form.
  XsLineValues v = Sample();
  v.elevation = 2.5e18;
  EXPECT_EQ(Line("12.3Z", v), "   2.500E+18");
  v.elevation = -1e17; // not beyond
  EXPECT_EQ(Line(".0Z", v), "-100000000000000000");
}

TEST(XsLayout, RefusedLayouts) {
  const char *bad[] = {
      "P,Z,N,Z",                         // a letter twice
      "DD", "EE", "NN", "OO", "PP", "XX",
      "12345678901234567890123456789012", // 32 characters
      "\"123456789012345678901234567890",  // quoted text of 30 characters
      "256Z",                            // width above 255
      "1.256Z",                          // precision above 255
      "99999999999999Z",                 // a long digit run
      "1.2.3Z",                          // two points
      "SSSSSSSSSSSSSS",                  // 14 columns
      "0CP", "256CP", "1.2CP",           // character codes out of range
  };
  for (const char *layout : bad) {
    XsLayout l;
    EXPECT_EQ(xsout_ParseLayout(layout, l), corvex::kXsErrLayout) << layout;
    EXPECT_TRUE(l.columns.empty());
  }
  XsLayout l;
  EXPECT_EQ(xsout_ParseLayout(nullptr, l), corvex::kXsErrLayout);
  // At the limits: 31 characters, 13 columns, quoted text of 29, S may repeat.
  EXPECT_EQ(xsout_ParseLayout("1234567890123456789012345678901", l), 0);
  EXPECT_EQ(xsout_ParseLayout("SSSSSSSSSSSSS", l), 0);
  EXPECT_EQ(l.columns.size(), 13u);
  EXPECT_EQ(xsout_ParseLayout("\"12345678901234567890123456789\"", l), 0);
}

TEST(XsLayout, LinesOver255CharactersAreRefused) {
  XsLayout l;
  ASSERT_EQ(xsout_ParseLayout("255Z", l), 0);
  std::string line;
  EXPECT_TRUE(xsout_FormatLine(l, Sample(), line));
  EXPECT_EQ(line.size(), 255u);
  ASSERT_EQ(xsout_ParseLayout("P255Z", l), 0);
  EXPECT_FALSE(xsout_FormatLine(l, Sample(), line));
  ASSERT_EQ(xsout_ParseLayout("1.255Z", l), 0); // 101 figures after the point and more
  EXPECT_FALSE(xsout_FormatLine(l, Sample(), line));
}

TEST(XsModelLines, SkewExistAndStarLines) {
  const XsModelNode nodes[] = {{-20, 100.25}, {0, -9.99e29}, {5, 101}};
  const XsModelNode unset[] = {{-20, -9.99e29}, {5, 101}};
  std::string out;
  double last = 0;
  xsout_ModelSectionLines(250, 0, &last, nodes, out);
  EXPECT_EQ(out, "EXIST     250.0000   -20.0000,100.2500\n"
                 "*                    5.0000,101.0000\n");
  out.clear();
  xsout_ModelSectionLines(260, -12.5, &last, nodes, out);
  EXPECT_EQ(out.substr(0, 15), "SKEW 12.500000\n");
  EXPECT_EQ(last, -12.5);
  out.clear();
  // The same skew again: no SKEW line; the first node with an elevation opens the section.
  xsout_ModelSectionLines(270, -12.50005, &last, unset, out);
  EXPECT_EQ(out, "EXIST     270.0000   5.0000,101.0000\n");
  // The station is rounded up from just below half a unit of the fourth decimal.
  out.clear();
  xsout_ModelSectionLines(1.00005, -12.5, &last, unset, out);
  EXPECT_EQ(out, "EXIST       1.0001   5.0000,101.0000\n");
}

TEST(XsOutputPath, BareNamesGoToTheProjectFolder) {
  CurrentProject project;
  EXPECT_EQ(xsout_OutputPath("out.txt"), "out.txt"); // never saved: the working folder
  EXPECT_EQ(xsout_OutputPath("/tmp/a/out.txt"), "/tmp/a/out.txt");
  EXPECT_EQ(xsout_OutputPath("sub/out.txt"), "sub/out.txt");
  dn_db_SetProjectPath("/data/jobs/road.dnp");
  EXPECT_EQ(xsout_OutputPath("out.txt"), "/data/jobs/out.txt");
  EXPECT_EQ(xsout_OutputPath(""), "");
  EXPECT_EQ(xsout_OutputPath(nullptr), "");
}

// ---- Cross lines and the text file on a HAL along +x from (0, 0) to (1000, 0)

class XsOut : public ::testing::Test {
protected:
  void SetUp() override {
    FakeHost::Get().Reset();
    FakeHost::Get().Install();
    alignment_ = editrecs::Pline({{0, 0}, {1000, 0}});
    int32_t error = 0;
    ASSERT_EQ(DN_SaveHal(0, alignment_, "CL", &hal_, &error), 0);
  }

  int32_t AtStation(double station, double left = 30, double right = 30) {
    int32_t record = -1;
    EXPECT_EQ(DN_CreateXlineAtStation(station, left, right, 0, alignment_, hal_, &record), 0)
        << station;
    return record;
  }
  static double Stored(int32_t r) {
    double station = 0;
    dntype_PlineGetHeader(r, nullptr, nullptr, &station, nullptr);
    return station;
  }
  // The stations of every cross line of the alignment, in record order.
  std::vector<double> XlineStations() const {
    std::vector<double> stations;
    for (int32_t r = 1; r <= rec_HighWater(); ++r) {
      char name[96] = {};
      if (!editrecs::Live(r) || rec_GetType(r) != corvex::PLINE)
        continue;
      dntype_PlineGetHeader(r, name, nullptr, nullptr, nullptr);
      uint32_t group = 0;
      rec_GetGroup(r, &group);
      if (std::strcmp(name, "XLINE") == 0 && static_cast<int32_t>(group) == alignment_)
        stations.push_back(Stored(r));
    }
    return stations;
  }
  int32_t SelectedPoint(int32_t number, double x, double y, double z) {
    const int32_t r = editrecs::Point(number, x, y, z);
    editrecs::Select(r);
    return r;
  }
  int Run(const std::string &file, const char *layout, int mode = 1, double band = 1) {
    return DN_XsOut(band, 0, 1000, alignment_, mode, layout, file.c_str());
  }
  std::vector<int> Codes() const {
    std::vector<int> codes;
    for (const auto &e : FakeHost::Get().errors)
      if (e.module == "xsout")
        codes.push_back(e.code);
    return codes;
  }
  bool Said(const std::string &text) const {
    const auto &lines = FakeHost::Get().textLines;
    return std::find(lines.begin(), lines.end(), text) != lines.end();
  }

  CurrentProject project_;
  int32_t alignment_ = 0;
  int32_t hal_ = -1;
  TempDir dir_;
};

TEST_F(XsOut, CrossLineRecords) {
  const int32_t r = AtStation(250, 10, 15);
  ASSERT_GT(r, 0);
  char name[96] = {};
  int kind = 0;
  double first = 0, second = 0;
  dntype_PlineGetHeader(r, name, &kind, &first, &second);
  EXPECT_STREQ(name, "XLINE");
  EXPECT_EQ(kind, 1);
  EXPECT_EQ(first, 250);
  EXPECT_EQ(second, -9.99e29);
  uint32_t group = 0;
  rec_GetGroup(r, &group);
  EXPECT_EQ(static_cast<int32_t>(group), alignment_);
  EXPECT_EQ(rec_GetFlags(r) & corvex::flag::kViewMask, 0);
  // Square to the HAL from 10 left (+y) to 15 right.
  ASSERT_EQ(dntype_PlineCpCount(r), 2);
  double x = 0, y = 0;
  dntype_PlineGetCp(r, 1, &x, &y);
  EXPECT_NEAR(x, 250, 1e-9);
  EXPECT_NEAR(y, 10, 1e-9);
  dntype_PlineGetCp(r, 2, &x, &y);
  EXPECT_NEAR(x, 250, 1e-9);
  EXPECT_NEAR(y, -15, 1e-9);

  // The same station again: the existing record, nothing made.
  const int32_t high = rec_HighWater();
  EXPECT_EQ(AtStation(250), r);
  EXPECT_EQ(rec_HighWater(), high);

  // A pline that crosses becomes one at its crossing; one that does not stays as it was.
  const int32_t crossing = editrecs::Pline({{400, -5}, {410, 5}});
  const int32_t apart = editrecs::Pline({{100, 5}, {100, 50}});
  EXPECT_EQ(DN_Pline2Xline(alignment_, crossing), 0);
  EXPECT_EQ(DN_Pline2Xline(alignment_, apart), -1);
  EXPECT_EQ(DN_Pline2Xline(alignment_, 99999), -1);
  EXPECT_NEAR(Stored(crossing), 405, 1e-6);
  dntype_PlineGetHeader(apart, name, nullptr, nullptr, nullptr);
  EXPECT_STRNE(name, "XLINE");
  // A pline at a station that already has a cross line is not made one.
  const int32_t again = editrecs::Pline({{250, -5}, {250, 5}});
  EXPECT_EQ(DN_Pline2Xline(alignment_, again), -1);
  EXPECT_EQ(XlineStations().size(), 2u);
}

TEST_F(XsOut, AtPointsHalNodesAndIntervals) {
  int32_t r = -1;
  ASSERT_EQ(DN_CreateXlineAtPoint(300, 7, 5, 5, 0, alignment_, hal_, &r), 0);
  EXPECT_NEAR(Stored(r), 300, 1e-9);
  // Beyond the HAL and its extension: 132.
  EXPECT_EQ(DN_CreateXlineAtPoint(50000, 7, 5, 5, 0, alignment_, hal_, &r), -1);
  EXPECT_EQ(r, -1);
  ASSERT_FALSE(FakeHost::Get().errors.empty());
  EXPECT_EQ(FakeHost::Get().errors.back().code, 132);

  // HAL nodes at 50, 100, 100.0005 and 202.0804 of a second alignment.
  const int32_t bent =
      editrecs::Pline({{0, 500}, {50, 500}, {100, 500}, {100.0005, 500}, {200, 520}});
  int32_t hal = -1, error = 0;
  ASSERT_EQ(DN_SaveHal(0, bent, "B", &hal, &error), 0);
  auto made = [&] {
    std::vector<double> stations;
    for (int32_t k = 1; k <= rec_HighWater(); ++k) {
      uint32_t group = 0;
      rec_GetGroup(k, &group);
      if (k != bent && rec_GetType(k) == corvex::PLINE && static_cast<int32_t>(group) == bent)
        stations.push_back(std::round(Stored(k) * 1e4) / 1e4);
    }
    return stations;
  };
  // A node on invisible segments on both sides gets none.
  xs_OpenXsections(hal, -1, &error);
  Wendrel *w = road_GetHalWendrel(hal, &error);
  ASSERT_NE(w, nullptr);
  for (WendrelNode *n = w->first; n; n = n->next)
    if (std::fabs(n->station - 50) < 1e-6 && n->prev) {
      n->flags &= ~WDRL_FLAG_VISIBLE;
      n->prev->flags &= ~WDRL_FLAG_VISIBLE;
    }
  xsout_CreateXlinesAtHalPts(0, 5, 5, 20, 1, 300, 1, &error);
  xs_CloseXsections();
  EXPECT_EQ(error, 0);
  EXPECT_EQ(made(), (std::vector<double>{100, 202.0804}));
  // Through the export: 50 is added, the others come back; 100.0005 is within 0.001 of 100.
  ASSERT_EQ(DN_CreateXlinesAtHalPts(20, 300, 5, 5, 0, bent, hal), 0);
  EXPECT_EQ(made(), (std::vector<double>{100, 202.0804, 50}));

  // Every 100 from 0 to 350, the interval's sign ignored.
  ASSERT_EQ(DN_CreateXlinesAtInterval(0, 350, 5, 5, -100, 0, alignment_, hal_), 0);
  std::vector<double> stations = XlineStations();
  std::sort(stations.begin(), stations.end());
  EXPECT_EQ(stations, (std::vector<double>{0, 100, 200, 300}));
}

TEST_F(XsOut, IntervalsRestartAfterEachEquation) {
  int32_t index = -1, error = 0;
  // Length 500 is 500 back and 1000 ahead (rising); length 800 is 2000 back and 1800 ahead
  // (falling from there).
  ASSERT_EQ(DN_SaveStationEquation(500, 1000, 1, hal_, &index, &error), 0);
  ASSERT_EQ(DN_SaveStationEquation(1300, 2000, -1, hal_, &index, &error), 0);
  ASSERT_EQ(DN_CreateXlinesAtInterval(440, 1940, 5, 5, 30, 0, alignment_, hal_), 0);
  std::vector<double> stations = XlineStations();
  // Zone 1: 440, 470, 500; zone 2 from the first multiple after 1000: 1020 ... 1290;
  // zone 3 (falling) from the first multiple below 2000: 1980, 1950.
  std::vector<double> expected = {440, 470, 500};
  for (double s = 1020; s < 1300 + 1e-6; s += 30)
    expected.push_back(s);
  expected.push_back(1980);
  expected.push_back(1950);
  ASSERT_EQ(stations.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_NEAR(stations[i], expected[i], 1e-6) << i;
}

TEST_F(XsOut, ScratchHalsOfTheCreatorsGoAgain) {
  const int32_t loose = editrecs::Pline({{0, 100}, {500, 100}});
  int32_t before = 0, current = 0, after = 0, now = 0, r = -1;
  DN_GetNumberHals(&before);
  DN_GetCurrentHal(&current);
  ASSERT_EQ(DN_CreateXlineAtStation(200, 5, 5, 0, loose, -1, &r), 0);
  DN_GetNumberHals(&after);
  DN_GetCurrentHal(&now);
  EXPECT_EQ(after, before);
  EXPECT_EQ(now, current);
  uint32_t group = 0;
  rec_GetGroup(r, &group);
  EXPECT_EQ(static_cast<int32_t>(group), loose);
  double x = 0, y = 0;
  dntype_PlineGetCp(r, 1, &x, &y);
  EXPECT_NEAR(x, 200, 1e-9);
  EXPECT_NEAR(y, 105, 1e-9);
  // The text file keeps its scratch HAL.
  EXPECT_EQ(DN_XsOut(1, 0, 1000, loose, 1, "P", (dir_ / "s.txt").c_str()), 0);
  DN_GetNumberHals(&after);
  EXPECT_EQ(after, before + 1);
}

TEST_F(XsOut, PointsNearTheCrossLine) {
  AtStation(250);
  int32_t number = 101, error = 0;
  editrecs::Select(dntype_PtPut(0, 0, 0, &number, 250.5, 20, 100.25, "IP", &error));
  SelectedPoint(102, 251, 5, 99);            // exactly at the band
  SelectedPoint(103, 251.0001, 6, 98);       // just beyond
  SelectedPoint(104, 249.5, -3, -9.99e29);   // no elevation
  editrecs::Point(105, 250, -4, 97);         // not selected
  SelectedPoint(106, 250.2, 5, 96);          // at the offset of 102: skipped
  SelectedPoint(107, 249.8, -10, 95);
  const std::string file = dir_ / "xs.txt";
  FakeHost::Get().Reset();
  ASSERT_EQ(Run(file, "P,N,E,12.3Z"), 0);
  EXPECT_EQ(ReadFile(file), "101,20.000000,250.000000,     100.250\n"
                            "102,5.000000,250.000000,      99.000\n"
                            "107,-10.000000,250.000000,      95.000\n");
  EXPECT_TRUE(Said("Storing cross section points . . ."));
  EXPECT_TRUE(Said("Total pts used = 4"));
  EXPECT_EQ(Codes(), std::vector<int>{0});

  // Offsets, stations and names.
  ASSERT_EQ(Run(file, ".2O X 4D|"), 0);
  EXPECT_EQ(ReadFile(file).substr(0, 23), "-20.00 250.000000 IP  |");
}

TEST_F(XsOut, CrossLinesInStationOrderAndRestamped) {
  const int32_t late = AtStation(600);
  const int32_t early = AtStation(200);
  AtStation(900);
  SelectedPoint(1, 200, 1, 10);
  SelectedPoint(2, 600, 1, 20);
  SelectedPoint(3, 900, 1, 30);
  // A stale station on a record: stamped again from where it crosses.
  int32_t error = 0;
  dntype_PlineSetHeader(late, "XLINE", 1, 0, -9.99e29, &error);
  const std::string file = dir_ / "order.txt";
  ASSERT_EQ(DN_XsOut(1, 150, 700, alignment_, 1, "X", file.c_str()), 0);
  EXPECT_EQ(ReadFile(file), "200.000000\n600.000000\n");
  EXPECT_EQ(Stored(late), 600);
  EXPECT_EQ(Stored(early), 200);
}

TEST_F(XsOut, ModelForm) {
  AtStation(250);
  SelectedPoint(1, 250, 20, 100.25);
  SelectedPoint(2, 250, -5, 101);
  // A straight line 45 degrees off square at 500.
  ASSERT_EQ(DN_Pline2Xline(alignment_, editrecs::Pline({{490, 10}, {510, -10}})), 0);
  SelectedPoint(3, 495, 5, 90);
  const std::string file = dir_ / "model.txt";
  ASSERT_EQ(Run(file, "P", 0), 0);
  EXPECT_EQ(ReadFile(file), "EXIST     250.0000   -20.0000,100.2500\n"
                            "*                    5.0000,101.0000\n"
                            "SKEW 45.000000\n"
                            "EXIST     500.0000   -7.0711,90.0000\n");
  // Other modes write nothing.
  ASSERT_EQ(Run(file, "P", 7), 0);
  EXPECT_EQ(ReadFile(file), "");

  // A bent cross line is non-linear: message and code 1, the older file stays.
  dir_.Write("model.txt", "older\n");
  const int32_t bent = editrecs::Pline({{400, 30}, {400, -10}, {410, -30}});
  ASSERT_EQ(DN_Pline2Xline(alignment_, bent), 0);
  SelectedPoint(4, 400, 10, 50);
  FakeHost::Get().Reset();
  EXPECT_EQ(Run(file, "P", 0), -1);
  EXPECT_TRUE(Said("** Non-linear xsection"));
  EXPECT_EQ(Codes(), std::vector<int>{1});
  EXPECT_EQ(ReadFile(file), "older\n");
}

TEST_F(XsOut, FailuresLeaveTheOlderFileWhole) {
  AtStation(250);
  SelectedPoint(101, 250.5, 20, 100.25);
  const std::string file = dir_.Write("keep.txt", "older\n");
  chmod(file.c_str(), 0640);
  struct Case {
    const char *layout, *file;
    int code;
  } cases[] = {
      {"P,Z,Z", "keep.txt", 159},
      {"P255Z", "keep.txt", 11},
      {"P", "no/such/folder/x.txt", 14},
      {"P", "", 14},
  };
  for (const Case &c : cases) {
    FakeHost::Get().Reset();
    const std::string name = std::strcmp(c.file, "keep.txt") == 0 ? file : c.file;
    EXPECT_EQ(Run(name, c.layout), -1) << c.layout;
    EXPECT_EQ(Codes(), std::vector<int>{c.code}) << c.layout;
    EXPECT_EQ(ReadFile(file), "older\n") << c.layout;
  }
  // Nothing left beside it.
  int entries = 0;
  for (const auto &e : std::filesystem::directory_iterator(dir_.path()))
    entries += e.is_regular_file();
  EXPECT_EQ(entries, 1);
  // A clean run replaces it and keeps its mode.
  ASSERT_EQ(Run(file, "P"), 0);
  EXPECT_EQ(ReadFile(file), "101\n");
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(XsOut, AnAlignmentThatCannotBeExtended) {
  // A closed alignment has no ends to extend: 157.
  const int32_t ring = editrecs::Pline({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
  int32_t error = 0;
  rec_Close(ring, &error);
  FakeHost::Get().Reset();
  EXPECT_EQ(DN_XsOut(1, 0, 1000, ring, 1, "P", (dir_ / "ring.txt").c_str()), -1);
  EXPECT_EQ(Codes(), std::vector<int>{157});
  EXPECT_FALSE(std::filesystem::exists(dir_ / "ring.txt"));
  EXPECT_EQ(DN_XsOut(1, 0, 1000, 99999, 1, "P", (dir_ / "none.txt").c_str()), -1);
}

TEST_F(XsOut, BareNamesGoBesideTheProject) {
  AtStation(250);
  SelectedPoint(101, 250.5, 20, 100.25);
  dn_db_SetProjectPath((dir_ / "road.dnp").c_str());
  ASSERT_EQ(Run("bare.txt", "P"), 0);
  EXPECT_EQ(ReadFile(dir_ / "bare.txt"), "101\n");
}

} // namespace
