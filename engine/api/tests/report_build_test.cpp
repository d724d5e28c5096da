// The built-in reports from the sample definition file (every phrase writes its name in
// lower case and its values), with results worked out by hand.
#include <cmath>
#include <cstdlib>
#include <sstream>

#include <gtest/gtest.h>

#include "api/report.h"
#include "roads/alignments.h"
#include "api/tests/report_test_util.h"
#include "core/records/rec.h"
#include "core/records/rec_body.h"
#include "core/records/sets.h"
#include "edit/tests/linework.h"
#include "roads/road.h"
#include "testing/test_points.h"

using namespace reporttest;
using namespace corvex;
using corvex::testing::AddTestPoint;
using linework::AddPline;

namespace {

constexpr double kPi = 3.14159265358979323846;

std::vector<std::string> Words(const std::string &line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;)
    out.push_back(w);
  return out;
}

class BuiltInReports : public ReportTest {
protected:
  void SetUp() override {
    ReportTest::SetUp();
    int32_t error = -1;
    ASSERT_EQ(DN_LoadReportFile(DataPath("sample").c_str(), &error), 0);
    ASSERT_EQ(error, 0);
    int32_t index = -1, o1, o2, o3;
    DN_FindReportIndex("sample", &index, &o1, &o2, &o3);
    ASSERT_EQ(index, 0);
  }
  // Runs a report into a new file and gives its commands.
  std::vector<Command> Report(int kind, int32_t record, int expected = 0) {
    ReportFile file;
    EXPECT_EQ(DN_Report(file.handle(), kind, record), expected);
    return file.Commands();
  }
  // A point, selected.
  void SelectedPoint(int32_t number, double x, double y, double z = 0) {
    int32_t r = AddTestPoint(number, nullptr, x, y, z);
    rec_SetFlags(r, static_cast<RecordFlagWord>(rec_GetFlags(r) | corvex::flag::kSelect1));
  }
};

TEST_F(BuiltInReports, ClosedSquareSetClosesExactly) {
  AddTestPoint(1, nullptr, 0, 0, 0);
  AddTestPoint(2, nullptr, 0, 100, 0);
  AddTestPoint(3, nullptr, 100, 100, 0);
  AddTestPoint(4, nullptr, 100, 0, 0);
  int32_t points[5] = {1, 2, 3, 4, 1}, error = 0;
  const int32_t set = dntype_NewSetRec(0, 5, points, &error);
  ASSERT_GT(set, 0);
  const std::vector<Command> c = Report(1, set);
  ASSERT_GE(c.size(), 9u);
  EXPECT_EQ(c.front(), (Command{1, ""}));
  EXPECT_EQ(c[1].command, 4); // the title in header mode ('T'), no header section command
  EXPECT_EQ(c[1].text.substr(0, 2), "t ");
  const std::vector<std::string> body = {
      "lbeg 1 1 2 N 00d00m00s E 100.00 1+00.00", "llin 2 N 90d00m00s E 100.00 90d00m00s RIGHT",
      "llin 3 S 00d00m00s W 100.00 90d00m00s RIGHT", "llin 4 N 90d00m00s W 100.00 90d00m00s RIGHT"};
  for (std::size_t i = 0; i < body.size(); ++i)
    EXPECT_EQ(c[2 + i], (Command{6, body[i]}));
  const std::vector<std::string> end = Words(c[6].text);
  ASSERT_EQ(end.size(), 8u) << c[6].text;
  EXPECT_EQ(end[0], "enlc");
  EXPECT_NEAR(std::atof(end[1].c_str()), 0, 1e-12);
  EXPECT_NEAR(std::atof(end[2].c_str()), 0, 1e-12);
  EXPECT_EQ(end[3], "999999");
  EXPECT_EQ(end[4], "400.00");
  EXPECT_EQ(end[5] + " " + end[6] + " " + end[7], "10000.00 SQ FT");
  EXPECT_EQ(c[7], (Command{6, ""})); // the line left at the end, empty
  EXPECT_EQ(c[8], (Command{11, ""}));
  EXPECT_EQ(c.size(), 9u);
}

TEST_F(BuiltInReports, TraverseWithACurve) {
  // north 100, a right-hand quarter circle of radius 100 through the PI (0, 200), east
  // 100, south 200, west 200 back to the start
  const int32_t r = AddPline({{0, 0}, {0, 200, corvex::CP_ARC, 100}, {200, 200}, {200, 0}, {0, 0}});
  ASSERT_GT(r, 0);
  const std::vector<std::string> lines = Lines(Report(1, r));
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[1], "lbeg 1   N 00d00m00s E 100.00 1+00.00");
  // R 100, delta 90, arc 157.08, tangent 100, chord N 45 E 141.42, external
  // 100 / cos 45 - 100, middle ordinate 100 - 100 cos 45, PI (0, 200), radials east and
  // north, degree of curve (arc over 100) 100 / R rad = 57d17'45"
  EXPECT_EQ(lines[2], "cltn 100.00 90d00m00s 157.08 100.00 N 45d00m00s E 141.42 41.42 29.29 "
                      "0.00 200.00 N 90d00m00s E N 00d00m00s E RIGHT 57d17m45s");
  EXPECT_EQ(lines[3], "ltnc 3 N 90d00m00s E 100.00");
  EXPECT_EQ(lines[4], "llin 4 S 00d00m00s W 200.00 90d00m00s RIGHT");
  EXPECT_EQ(lines[5], "llin 5 N 90d00m00s W 200.00 90d00m00s RIGHT");
  // The closure runs the shown arc 157.08 around the shown radius: the end radial is
  // 157.08 / 100 rad past the start radial, so the figure misses by
  // (100 sin(1.5708 - pi/2), 100 (cos(...) - 1)). The area is the 200 x 200 square less
  // the corner outside the quarter circle: 40000 - (10000 - 2500 pi).
  const std::vector<std::string> end = Words(lines[6]);
  ASSERT_EQ(end.size(), 8u) << lines[6];
  const double over = 157.08 / 100 - kPi / 2;
  const double ex = 100 * std::sin(over), ey = 100 * (std::cos(over) - 1);
  EXPECT_EQ(end[0], "enlc");
  EXPECT_NEAR(std::atof(end[1].c_str()), ex, 0.000005);
  EXPECT_NEAR(std::atof(end[2].c_str()), ey, 0.000005);
  EXPECT_NEAR(std::atof(end[3].c_str()), std::trunc(757.08 / std::hypot(ex, ey)), 1.0);
  EXPECT_EQ(end[4], "757.08");
  char area[32];
  std::snprintf(area, sizeof area, "%.2f", 40000 - (10000 - 2500 * kPi));
  EXPECT_EQ(end[5] + " " + end[6] + " " + end[7], std::string(area) + " SQ FT");
  EXPECT_EQ(area, std::string("37853.98"));
}

TEST_F(BuiltInReports, ChordClosureAndPagedMode) {
  // closure option 'C': the curve closes by its chord, and the figure closes exactly
  ASSERT_EQ(
      Load(Header("Chords", 80, "dmsPnc") + "TITL t\\NLIN\\<ENLC enlc \\RERR\\ \\RTOT\\\\NLIN\\<"),
      0);
  const int32_t r = AddPline({{0, 0}, {0, 200, corvex::CP_ARC, 100}, {200, 200}, {200, 0}, {0, 0}});
  const std::vector<Command> c = Report(1, r);
  ASSERT_GE(c.size(), 3u);
  EXPECT_EQ(c[0], (Command{1, ""}));
  EXPECT_EQ(c[1], (Command{3, ""})); // mode 'P': a header section
  EXPECT_EQ(c[2], (Command{4, "t"}));
  // phrases the definition lacks share the start of the one before: they write "t" too
  const std::vector<std::string> lines = Lines(c);
  ASSERT_FALSE(lines.empty());
  // the shown chord 141.42 falls short of 100 sqrt 2 along N 45 E; the total is
  // 100 + 141.42 + 100 + 200 + 200
  const double shortBy = 100 * std::sqrt(2.0) - 141.42;
  const std::vector<std::string> end = Words(lines[lines.size() - 2]);
  ASSERT_EQ(end.size(), 3u);
  EXPECT_EQ(end[0], "enlc");
  EXPECT_NEAR(std::atof(end[1].c_str()), std::trunc(741.42 / shortBy), 1.0);
  EXPECT_EQ(end[2], "741.42");
}

TEST_F(BuiltInReports, OnePointFreePointsWritesTitleAndEndOnly) {
  SelectedPoint(5, 10, 10);
  AddTestPoint(6, nullptr, 50, 50, 0); // not selected
  const std::vector<Command> c = Report(3, 0);
  ASSERT_EQ(c.size(), 5u);
  EXPECT_EQ(c[0], (Command{1, ""}));
  EXPECT_EQ(c[1], (Command{4, "t Free Pts||0"}));
  EXPECT_EQ(Words(c[2].text)[0], "enlc");
  EXPECT_EQ(Words(c[2].text)[3], "999999");
  EXPECT_EQ(c[3], (Command{6, ""}));
  EXPECT_EQ(c[4], (Command{11, ""}));
}

TEST_F(BuiltInReports, FreePointsWalkTheSelectedPointsInNumberOrder) {
  SelectedPoint(3, 100, 0);
  SelectedPoint(1, 0, 0);
  SelectedPoint(2, 0, 100);
  const std::vector<std::string> lines = Lines(Report(3, 0));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[1], "lbeg 1 1 2 N 00d00m00s E 100.00 1+00.00");
  EXPECT_EQ(Words(lines[2])[0], "llin");
  EXPECT_EQ(Words(lines[2])[1], "2");
  // south-east 141.42 to point 3, 100 from the start: open
  EXPECT_EQ(lines[2].substr(0, 30), "llin 2 S 45d00m00s E 141.42 13");
  const std::vector<std::string> end = Words(lines[3]);
  EXPECT_EQ(end[0], "enlo");
  // the closure follows the shown 141.42 at S 45 E
  EXPECT_NEAR(std::atof(end[1].c_str()), 141.42 / std::sqrt(2.0), 0.000005);
  EXPECT_EQ(end[4], "241.42");
}

TEST_F(BuiltInReports, IntervalPointsFromAnOddStartStation) {
  const int32_t r = AddPline({{0, 0}, {0, 200}});
  static_cast<PlineBody *>(rec_GetBody(r))->begStation = 49.6;
  report_Params().stationInterval = 50;
  const std::vector<std::string> lines = Lines(Report(1, r));
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[1], "lbeg 1   N 00d00m00s E 200.00 2+49.60");
  EXPECT_EQ(lines[2], "poln 1+00.00 0.00 50.40 50.40");
  EXPECT_EQ(lines[3], "poln 1+50.00 0.00 100.40 50.00");
  EXPECT_EQ(lines[4], "poln 2+00.00 0.00 150.40 50.00");
  EXPECT_EQ(Words(lines[5])[0], "enlo");
}

TEST_F(BuiltInReports, IntervalPointsFromStationZero) {
  const int32_t r = AddPline({{0, 0}, {0, 120}});
  report_Params().stationInterval = 50;
  const std::vector<std::string> lines = Lines(Report(1, r));
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[2], "poln 0+50.00 0.00 50.00 50.00");
  EXPECT_EQ(lines[3], "poln 1+00.00 0.00 100.00 50.00");
}

TEST_F(BuiltInReports, StationEquationsAsTheWalkPassesThem) {
  // an alignment on the line with two equations: back 1+00 = ahead 10+00, then back 10+50
  // = ahead 20+00; the plain stations of the equations are 100 and 150
  const int32_t r = AddPline({{0, 0}, {0, 200}});
  RoadDesign *roads = road_Get();
  ASSERT_NE(roads, nullptr);
  Hal hal;
  hal.recordIndex = r;
  hal.equations = {{100, 1000, 1}, {1050, 2000, 1}};
  roads->hals.push_back(std::move(hal));
  const int index = static_cast<int>(roads->hals.size()) - 1;
  report_Params().stationInterval = 50;
  const std::vector<std::string> lines = Lines(Report(1, r));
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(Words(lines[1])[0], "lbeg");
  EXPECT_EQ(lines[2], "poln 0+50.00 0.00 50.00 50.00");
  EXPECT_EQ(lines[3], "steq 1+00.00 10+00.00 1");
  EXPECT_EQ(lines[4], "poln 1+00.00 0.00 100.00 50.00");
  EXPECT_EQ(lines[5], "steq 10+50.00 20+00.00 1");
  EXPECT_EQ(lines[6], "poln 1+50.00 0.00 150.00 50.00");
  EXPECT_EQ(Words(lines[7])[0], "enlo");

  // the station writer and reader walk the same equations
  char text[64];
  road_FormatStation(120, index, 0, text);
  EXPECT_STREQ(text, "10+20.00:2");
  road_FormatStation(180, index, 0, text);
  EXPECT_STREQ(text, "20+30.00:3");
  road_FormatStation(20, index, 0, text);
  EXPECT_STREQ(text, "0+20.00:1");
  double length = 0;
  EXPECT_EQ(road_StationToLengthHal(index, 1020, 2, &length), 0);
  EXPECT_DOUBLE_EQ(length, 120);
  EXPECT_EQ(road_StationToLengthHal(index, 2030, 3, &length), 0);
  EXPECT_DOUBLE_EQ(length, 180);
  EXPECT_EQ(road_StationToLengthHal(index, 2030, 4, &length), -1);
  int found = -1;
  EXPECT_EQ(road_FindHalRec(r, &found), 1);
  EXPECT_EQ(found, index);
  roads->hals.pop_back();
}

TEST_F(BuiltInReports, SplineKindPlineWritesNothing) {
  const int32_t r = AddPline({{0, 0}, {50, 50}, {100, 0}});
  RecordBody *body = rec_GetBody(r);
  corvex::field::kPlKind.Set(body->h.presence, corvex::PLINE_SPLINE);
  EXPECT_TRUE(Report(1, r).empty());
  EXPECT_STREQ(report_LastMessage(), "Can't use DOVIDAD on splined lines.");
}

TEST_F(BuiltInReports, TwoPointProfile) {
  const int32_t r = AddPline({{0, 100}, {100, 110}}, 0, 1);
  report_Params().stationInterval = 50;
  const std::vector<std::string> lines = Lines(Report(2, r));
  EXPECT_EQ(lines, (std::vector<std::string>{lines[0], "vbeg 0+00.00 100.00", "povt 0+50.00 105.00",
                                             "vend 1+00.00 110.00 10.000", ""}));
}

TEST_F(BuiltInReports, ProfileWithAVerticalCurve) {
  // grades +2 % and -2 % meeting at station 200, elevation 104, with a 100 curve:
  // PVC 1+50 at 103, PVT 2+50 at 103; A = -0.04, K = 100 / 4 = 25, the high point at the
  // PVI station 0.5 below the PVI (e = A L / 8), rate -0.04 / 100 x 10000 = -4.
  // Sight distance with eye 3.5 and object 0.5 (the new-project settings), longer than
  // the curve: S = (L + 200 (sqrt 3.5 + sqrt 0.5)^2 / 4) / 2.
  const int32_t r = AddPline({{0, 100}, {200, 104, corvex::CP_VCURVE, 100}, {400, 100}}, 0, 1);
  report_Params().stationInterval = 50;
  const std::vector<std::string> lines = Lines(Report(2, r));
  const double k = std::pow(std::sqrt(3.5) + std::sqrt(0.5), 2);
  char sight[32];
  std::snprintf(sight, sizeof sight, "%.2f", (100 + 200 * k / 4) / 2);
  EXPECT_EQ(sight, std::string("216.14"));
  EXPECT_EQ(lines,
            (std::vector<std::string>{
                lines[0], "vbeg 0+00.00 100.00", "povt 0+50.00 101.00", "povt 1+00.00 102.00",
                std::string("vcur 2+00.00 104.00 100.00 2.000 -2.000 1+50.00 103.00 "
                            "2+50.00 103.00 2+00.00 103.50 25 -4.00 0.50 ") +
                    sight,
                "povc 1+50.00 103.00", "povc 2+00.00 103.50", "povt 2+50.00 103.00",
                "povt 3+00.00 102.00", "povt 3+50.00 101.00", "vend 4+00.00 100.00 -2.000", ""}));
}

TEST_F(BuiltInReports, ProfileVerticalIntervals) {
  // rising 2 % from 100.3 to a PVI at 104.3; whole metres are crossed at 101, 102, 103
  const int32_t r = AddPline({{0, 100.3}, {200, 104.3}}, 0, 1);
  report_Params().verticalInterval = 1;
  const std::vector<std::string> lines = Lines(Report(2, r));
  EXPECT_EQ(lines,
            (std::vector<std::string>{lines[0], "vbeg 0+00.00 100.30", "povt 0+35.00 101.00",
                                      "povt 0+85.00 102.00", "povt 1+35.00 103.00",
                                      "povt 1+85.00 104.00", "vend 2+00.00 104.30 2.000", ""}));
}

} // namespace

namespace {

TEST_F(BuiltInReports, TraverseWithSpirals) {
  // north, then a 90 degree right turn at (0, 300): spirals of 50 either side of a radius
  // of 100, then east
  const int32_t r = AddPline({{0, 0}, {0, 300, corvex::CP_SPIRAL, 100, {}, {50, 50}}, {300, 300}});
  ASSERT_GT(r, 0);
  const std::vector<std::string> lines = Lines(Report(1, r));
  ASSERT_EQ(lines.size(), 8u);
  // spiral angle L / 2R = 0.25 rad = 14d19'26"; of the clothoid X = 49.688, Y = 4.148:
  // long tangent X - Y / tan 0.25 = 33.44, short tangent Y / sin 0.25 = 16.77; the
  // tangent run (R + p) tan 45 + k = 125.99 leaves 174.01 of each straight
  EXPECT_EQ(lines[1], "lbeg 1   N 00d00m00s E 174.01 1+74.01");
  EXPECT_EQ(lines[2], "spin 50.00 N 00d00m00s E 33.44 N 14d19m26s E 16.77 14d19m26s");
  // the circular part: 90 - 2 x 14d19'26" = 61d21'08", arc 100 x 1.07080 rad
  EXPECT_EQ(lines[3].substr(0, 36), "cspr 100.00 61d21m08s 107.08 59.32 N");
  EXPECT_EQ(lines[4], "spot 50.00 N 90d00m00s E 33.44 N 75d40m34s E 16.77 14d19m26s");
  EXPECT_EQ(lines[5], "lspr 5 N 90d00m00s E 174.01");
  EXPECT_EQ(Words(lines[6])[0], "enlo");
}

} // namespace

namespace {

TEST_F(BuiltInReports, StoppedPhrases) {
  ASSERT_EQ(Load(Header("Stops", 80, "dmsH") +
                 "TITL t\\NLIN\\<LBEG b\\NLIN\\<LLIN l\\QQQQ\\<ENLC e\\NLIN\\<ENLO o\\NLIN\\<"),
            0);
  const int32_t r = AddPline({{0, 0}, {0, 100}, {100, 100}, {100, 0}});
  // a course phrase that stops (keeping its text in the line): the traverse goes on
  std::vector<Command> c = Report(1, r);
  EXPECT_EQ(c, (std::vector<Command>{
                   {1, ""}, {3, ""}, {6, "t"}, {6, "b"}, {6, "llo"}, {6, ""}, {11, ""}}));
  // free points end at the first stopped phrase, still with the end command
  for (int p = 1; p <= 3; ++p)
    SelectedPoint(p, 0, 100.0 * p);
  c = Report(3, 0);
  EXPECT_EQ(c, (std::vector<Command>{{1, ""}, {3, ""}, {6, "t"}, {6, "b"}, {6, "l"}, {11, ""}}));
  // a title that stops ends the report
  ASSERT_EQ(Load(Header("Stops", 80, "dms") + "TITL t\\QQQQ\\<LBEG b\\NLIN\\<", "other"), 0);
  c = Report(1, r);
  EXPECT_EQ(c, (std::vector<Command>{{1, ""}, {6, "t"}, {11, ""}}));
}

} // namespace

namespace {

TEST_F(BuiltInReports, ProfileWithACircularCurveAndAPlainPvi) {
  // grades -100 % and +100 % meeting at (100, 0), a sag arc of radius 10: tangent length
  // 10 tan 45, PVC (92.93, 7.07), centre (100, 10 sqrt 2), low point 10 sqrt 2 - 10
  const int32_t r = AddPline({{0, 100}, {100, 0, corvex::CP_ARC, 10}, {200, 100}}, 0, 1);
  report_Params().stationInterval = 50;
  std::vector<std::string> lines = Lines(Report(2, r));
  EXPECT_EQ(lines, (std::vector<std::string>{lines[0], "vbeg 0+00.00 100.00", "povt 0+50.00 50.00",
                                             "varc 10.00 1+00.00 4.14", "povc 1+00.00 4.14",
                                             "povt 1+50.00 50.00", "vend 2+00.00 100.00 100.000",
                                             ""}));
  // a PVI without a curve
  const int32_t plain = AddPline({{0, 100}, {100, 110}, {200, 100}}, 0, 1);
  report_Params().stationInterval = 0;
  lines = Lines(Report(2, plain));
  EXPECT_EQ(lines, (std::vector<std::string>{lines[0], "vbeg 0+00.00 100.00", "vpvi 1+00.00 110.00",
                                             "vend 2+00.00 100.00 -10.000", ""}));
}

} // namespace
