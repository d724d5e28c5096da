// The terrain-model table on the plane z = 10 + 0.1 y: a 100 x 100 square's corners
// (points 11 to 14) and its centre (15) on a layer of their own.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>

#include "core/records/layer.h"
#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/records/rec_body.h"
#include "core/runtime/engine.h"
#include "core/runtime/settings_groups.h"
#include "macro/builtins/dnl_table.h"
#include "macro/builtins/tests/dnl_db_fixture.h"
#include "testing/dnl_test_host.h"
#include "testing/sewer_network.h"

namespace {

class Dtm : public dnltest::DbBuiltins {
protected:
  void SetUp() override {
    dnltest::DbBuiltins::SetUp();
    ground = AddLayer("GROUND");
    Pt(11, 0, 0, ground);
    Pt(12, 100, 0, ground);
    Pt(13, 100, 100, ground);
    Pt(14, 0, 100, ground);
    Pt(15, 50, 50, ground);
  }
  int AddLayer(const char *name) {
    int32_t error = 0;
    const int layer = layer_Add(name, 1, 1, 0, 1, 0, 1, 0, &error);
    EXPECT_GT(layer, 0);
    return layer;
  }
  // A point on the plane, or at z when given.
  void Pt(int32_t number, double x, double y, int layer, double z = NAN) {
    int32_t error = 0;
    const int32_t r =
        dntype_PtPut(0, 0, 0, &number, x, y, std::isnan(z) ? 10 + 0.1 * y : z, nullptr, &error);
    ASSERT_GT(r, 0);
    rec_GetBody(r)->h.layer = static_cast<int16_t>(layer);
  }
  std::string L(int layer) { return std::to_string(layer); }
  std::string AddLayerText(const char *name) { return L(AddLayer(name)); }
  DnlHostRegisters &R() { return dnl_Registers(); }
  int ground = 0;
};

TEST_F(Dtm, LinkCheckAndTheRingsOfThePoints) {
  const int hull = Int("LinkDtm(" + L(ground) + ")");
  EXPECT_TRUE(hull >= 11 && hull <= 14) << hull;
  EXPECT_EQ(Int("CheckDtm(" + L(ground) + ")"), 1);
  EXPECT_EQ(R().i[1], 5);
  EXPECT_TRUE(R().i[2] >= 11 && R().i[2] <= 14);
  const int two = AddLayer("TWO");
  Pt(21, 0, 0, two);
  Pt(22, 10, 0, two);
  EXPECT_EQ(Int("CheckDtm(" + L(two) + ")"), 0);
  EXPECT_EQ(R().i[1], 2);
  EXPECT_EQ(Int("LinkDtm(" + L(two) + ")"), -1);

  // The centre: four links, a ring of five, four triangles; links wrap.
  EXPECT_EQ(Int("NlinkPt(15)"), 5);
  EXPECT_EQ(Int("NTrianglePoint(15)"), 4);
  EXPECT_EQ(Int("PnLinkPoint(15, 6)"), Int("PnLinkPoint(15, 1)"));
  EXPECT_EQ(Int("EdgePoint(15)"), 0);
  // A corner: on the hull, three links, two triangles.
  EXPECT_EQ(Int("NlinkPt(11)"), 3);
  EXPECT_EQ(Int("NTrianglePoint(11)"), 2);
  EXPECT_EQ(Int("EdgePoint(11)"), 1);
  EXPECT_EQ(Int("EdgeLinkPoint(11, 12)"), 1);
  EXPECT_EQ(Int("EdgeLinkPoint(11, 15)"), 0);
  EXPECT_EQ(Int("EdgeLinkPoint(11, 13)"), 0);
  const int k = Int("IndexLinkPoint(15, 13)");
  EXPECT_GE(k, 1);
  EXPECT_EQ(Int("PnLinkPoint(15, " + std::to_string(k) + ")"), 13);
  EXPECT_EQ(Int("IndexLinkPoint(11, 13)"), 0);
  EXPECT_EQ(Int("BreakLinkPoint(15, 1)"), 0);
  EXPECT_EQ(Int("SmoothLinkPoint(15, 1)"), 0);
  // Point 1 at the origin on layer 0 has no links.
  EXPECT_EQ(Int("PnLinkPoint(1, 1)"), 0);
  // Invalid points give 0 with error checking off, and stop the macro with it on.
  EXPECT_EQ(Int("NlinkPt(999)"), 0);
  EXPECT_EQ(Int("PnLinkPoint(999, 1)"), 0);
  EXPECT_EQ(Int("RefPoint(999)"), 0);
  EXPECT_EQ(Int("PutRefPoint(999, 4)"), 0);
  EXPECT_EQ(Int("PutRefPoint(15, 4)"), 4);
  EXPECT_EQ(Int("RefPoint(15)"), 4);
  dnl_SetErrorChecking(1);
  EXPECT_NE(Fails("NlinkPt(999)").find("Invalid database access"), std::string::npos);
  EXPECT_NE(Fails("LinkDtm(9999)").find("Invalid database access"), std::string::npos);
}

TEST_F(Dtm, SpotLocatorTrianglesAndNormals) {
  const std::string g = L(ground);
  EXPECT_DOUBLE_EQ(Dbl("Spot(" + g + ", 25, 75)"), 17.5);
  EXPECT_DOUBLE_EQ(R().z[1], 17.5);
  R().x[1] = R().y[1] = 0;
  EXPECT_EQ(Dbl("Spot(" + g + ", 150, 50)"), -9.99e29);
  EXPECT_EQ(R().x[1], 150);
  EXPECT_EQ(R().y[1], 50);
  EXPECT_EQ(Dbl("Spot(9999, 25, 75)"), -9.99e29);

  EXPECT_DOUBLE_EQ(Dbl("DtmLocator(11, 60, 40)"), 14);
  EXPECT_EQ(R().i[1], 0);
  EXPECT_EQ(R().i[4], 15); // the nearest corner of its triangle
  EXPECT_DOUBLE_EQ(R().d[1], 200);
  EXPECT_DOUBLE_EQ(R().z[1], 14);
  EXPECT_EQ(Dbl("DtmLocator(11, 150, 40)"), -9.99e29);
  EXPECT_EQ(R().i[1], 1);
  EXPECT_EQ(Dbl("DtmLocator(999, 60, 40)"), -9.99e29);

  // Each of the centre's triangles: a quarter of the square, slope 0.1 along y.
  EXPECT_EQ(Int("TriInfo(15, 1)"), 1);
  EXPECT_DOUBLE_EQ(R().d[1], 2500);
  EXPECT_NEAR(R().d[2], 0.1, 1e-12);
  EXPECT_NEAR(std::fabs(R().d[4]), 1, 1e-12);
  EXPECT_NEAR(R().d[3], 0, 1e-12);
  EXPECT_EQ(Int("TriInfo(1, 1)"), 0);

  const DnlCell deviation = Value("DtmNormal(15)");
  ASSERT_EQ(deviation.tag, kDnlDouble);
  EXPECT_NEAR(deviation.v.d, 0, 1e-15);
  EXPECT_NEAR(std::fabs(R().d[3]), 0.9950371902099892, 1e-15);
  EXPECT_NEAR(std::fabs(R().d[2]), 0.09950371902099892, 1e-15);
  EXPECT_NEAR(R().d[1], 0, 1e-15);
  R().d[1] = 7;
  const DnlCell isolated = Value("DtmNormal(1)");
  ASSERT_EQ(isolated.tag, kDnlDouble);
  EXPECT_EQ(isolated.v.d, 0.0);
  EXPECT_EQ(R().d[1], 7);
  EXPECT_EQ(Value("DtmNormal(999)").tag, kDnlInteger);
}

// The ground's thickness over a flat reference 0 below it: 10 + 0.1 y, 150000 in all. A
// slice from level a to a + h holds 100 times the integral over y of (z - a) clamped to
// [0, h]: 9500 from 10 to 11, 8500 from 11 to 12, 3875 from 12 to 12.5.
TEST_F(Dtm, VolumesByLevelCutTheTablesAtTwenty) {
  const int reference = AddLayer("REF");
  Pt(31, -10, -10, reference, 0);
  Pt(32, 110, -10, reference, 0);
  Pt(33, 110, 110, reference, 0);
  Pt(34, -10, 110, reference, 0);
  const std::string call = "ComputeDtmVolumes(" + L(ground) + ", 2, ";
  const std::string tail = ", " + L(reference) + ", 12.5, 10)";
  ASSERT_EQ(Int(call + "1" + tail), 0);
  EXPECT_EQ(R().i[1], 3);
  EXPECT_EQ(R().i[2], 3);
  const double levels[4] = {10, 11, 12, 12.5};
  for (int k = 0; k < 4; ++k)
    EXPECT_DOUBLE_EQ(R().z[k], levels[k]) << k;
  EXPECT_NEAR(R().d[2], 150000, 1e-6);
  EXPECT_NEAR(R().d[1], 0, 1e-9);
  EXPECT_NEAR(R().d[4], 10000, 1e-6); // the positive area
  EXPECT_NEAR(R().y[0], 150000, 1e-6);
  EXPECT_NEAR(R().y[1], 9500, 1e-6);
  EXPECT_NEAR(R().y[2], 8500, 1e-6);
  EXPECT_NEAR(R().y[3], 3875, 1e-6);

  ASSERT_EQ(Int(call + "0" + tail), 0);
  EXPECT_EQ(R().i[1], 1);
  EXPECT_DOUBLE_EQ(R().z[0], 10);
  EXPECT_DOUBLE_EQ(R().z[1], 12.5);
  EXPECT_NEAR(R().y[1], 21875, 1e-6);

  // 30 levels 0.1 apart: the tables stop at the 20 registers, the last index is the full one.
  ASSERT_EQ(Int(call + "0.1, " + L(reference) + ", 10, 12.9)"), 0);
  EXPECT_EQ(R().i[1], 29);
  EXPECT_EQ(R().i[2], 29);
  EXPECT_NEAR(R().z[19], 11.9, 1e-9);
  EXPECT_NEAR(R().y[19], 815, 1e-6); // 11.8 to 11.9
  EXPECT_EQ(R().x[19], 0);

  // The model alone: totals, last indices 0.
  ASSERT_EQ(Int("ComputeDtmVolumes(" + L(ground) + ", 0, 0)"), 0);
  EXPECT_EQ(R().i[1], 0);
  EXPECT_NEAR(R().d[2], 150000, 1e-6);
  // A layer without a model gives the link's error.
  EXPECT_EQ(Int("ComputeDtmVolumes(" + AddLayerText("EMPTY") + ", 0, 0)"), -3);
  EXPECT_NE(Fails("ComputeDtmVolumes(1, 2)").find("Too few arguments"), std::string::npos);
  EXPECT_NE(Fails("ComputeDtmVolumes(1, 2, 3, 4, 5, 6, 7)").find("Too many arguments"),
            std::string::npos);
}

TEST_F(Dtm, SliceMakesAChainThatFreeSecPtsDeletes) {
  // The line y = 30 crosses the edges 11-14, 11-15, 15-12 and 12-13 at x = 0, 30, 70, 100.
  ASSERT_GT(Int("LinkDtm(" + L(ground) + ")"), 0);
  R().x[1] = -10, R().y[1] = 30, R().z[1] = 0;
  R().x[2] = 110, R().y[2] = 30, R().z[2] = 0;
  ASSERT_EQ(Int("SliceDtm(0, 1, 100, " + L(ground) + ", 100, 0, \"SEC\", 11)"), 4);
  EXPECT_EQ(R().i[1], 4);
  // The last point ends the run inside the model: its number comes negated.
  const int32_t last = R().i[2];
  EXPECT_EQ(last, -103);
  int32_t p = -last;
  int made = 0;
  for (; p > 0 && made < 10; ++made) {
    double x = 0, y = 0, z = 0;
    dntype_PtGetXyz(p, &x, &y, &z);
    EXPECT_NEAR(y, 30, 1e-4);
    EXPECT_NEAR(z, 13, 1e-4);
    p = std::abs(static_cast<int32_t>(dntype_PtGetFlags(p)));
  }
  EXPECT_EQ(made, 4);
  EXPECT_EQ(Int("FreeSecPts(" + std::to_string(last) + ")"), last);
  for (int32_t q = 100; q < 110; ++q)
    EXPECT_FALSE(dntype_PtExists(q)) << q;
  EXPECT_EQ(Int("SliceDtm(0, 1, 100, " + L(ground) + ", 100, 0, \"SEC\", 999)"), 0);
  EXPECT_EQ(Int("FreeSecPts(999)"), 0);
}

TEST_F(Dtm, WendrelSliceDtmDrapesOrSlicesInsideABoundary) {
  ASSERT_GT(Int("LinkDtm(" + L(ground) + ")"), 0);
  // Draped (the boundary not read): the part over the model stays visible.
  Eval("bDrape", "v = NewWendrel(); AddLineSegmentWendrel(v, 1, 2, 20, 30, 0, 80, 30, 0); "
                 "gDrape = WendrelSliceDtm(1, 0, v, 11); gNodes = _i(2); "
                 "gSkip = WendrelSliceDtm(3, 0, v, 11); gSkipped = _i(2); DeleteWendrel(v);");
  EXPECT_EQ(Global("gDrape").v.i, 0);
  EXPECT_GE(Global("gNodes").v.i, 2);
  EXPECT_EQ(R().i[1], 0);
  // Slicing without a boundary does nothing.
  EXPECT_EQ(Global("gSkip").v.i, 0);
  EXPECT_EQ(Global("gSkipped").v.i, 0);
}

TEST_F(Dtm, SortZPtsChainsTheSelectedPointsByElevation) {
  for (int32_t p : {13, 11, 15}) {
    int32_t record = 0;
    double x, y, z;
    ASSERT_TRUE(dntype_PtGetLocal(p, &x, &y, &z, &record));
    rec_SetFlags(record,
                 static_cast<RecordFlagWord>(rec_GetFlags(record) | corvex::flag::kSelect1));
  }
  EXPECT_EQ(Int("SortZPts()"), 3);
  EXPECT_EQ(R().i[1], 11);
  EXPECT_EQ(R().i[2], 13);
  EXPECT_EQ(Int("RefPoint(11)"), 15);
  EXPECT_EQ(Int("RefPoint(15)"), 13);
  EXPECT_EQ(Int("RefPoint(13)"), 0);
  EXPECT_EQ(Int("RefPoint(12)"), 0);
}

int PlinesOn(int layer) {
  int count = 0;
  for (int32_t r = 1; r <= rec_HighWater(); ++r)
    if (RecordBody *b = rec_GetBody(r); b && b->Type() == corvex::PLINE && b->h.layer == layer)
      ++count;
  return count;
}

TEST_F(Dtm, ContoursAtOneElevationOrAtTheInterval) {
  const int minor = AddLayer("MINOR"), major = AddLayer("MAJOR");
  settings_Groups()->contour.ints[ContourGroup::kLabels] = 0;
  const std::string args = "1, " + L(ground) + ", " + L(minor) + ", " + L(major) + ", 0, ";
  EXPECT_EQ(Int("GenerateContourAtElev(" + args + "15)"), 0);
  EXPECT_EQ(PlinesOn(minor) + PlinesOn(major), 1);
  settings_Groups()->contour.reals[ContourGroup::kInterval] = 2;
  EXPECT_EQ(Int("GenerateContourAtElev(" + args + "-9.99e29)"), 0);
  // 12, 14, 16 and 18 at the interval of 2, beside the one at 15 (or with it deleted).
  const int made = PlinesOn(minor) + PlinesOn(major);
  EXPECT_TRUE(made == 4 || made == 5) << made;
}

TEST_F(Dtm, IsopachAndInsertingAPoint) {
  const int out = AddLayer("ISO");
  // Against the level plane 12: thickness -2 to 8.
  EXPECT_EQ(Int("ComputeDtmIsopach(-1, " + L(ground) + ", " + L(out) + ", 0, 0, 0, 12)"), 0);
  // The lowest and highest elevation met.
  EXPECT_DOUBLE_EQ(R().d[1], 10);
  EXPECT_DOUBLE_EQ(R().d[2], 20);
  // (50, 20) falls in the triangle 11, 12, 15: three links, interior.
  ASSERT_GT(Int("LinkDtm(" + L(ground) + ")"), 0);
  Pt(16, 50, 20, ground);
  EXPECT_EQ(Int("LinkPointToDtm(16, 11)"), 0);
  EXPECT_EQ(Int("NlinkPt(16)"), 4);
  EXPECT_EQ(Int("IndexLinkPoint(15, 16)") > 0, true);
}

TEST_F(Dtm, SheetSectionPushesTheErrorFlag) {
  R().i[0] = -7;
  const int flag = Int("GenerateSheetXsection(1, " + L(ground) + ", 11, 20, 0, 100, 0, 0)");
  EXPECT_EQ(R().i[0], flag);
}

// Register dumps carry every digit of a double; sums in another order differ in the last
// ones, so numbers are compared to ten significant digits.
std::string TenDigits(const std::string &text) {
  static const std::regex number(R"(-?\d+\.\d+(e[-+]?\d+)?)");
  std::string out;
  auto last = text.cbegin();
  for (std::sregex_iterator it(text.begin(), text.end(), number), end; it != end; ++it) {
    out.append(last, (*it)[0].first);
    char shortened[40];
    std::snprintf(shortened, sizeof shortened, "%.10g", std::stod(it->str()));
    out += shortened;
    last = (*it)[0].second;
  }
  out.append(last, text.cend());
  return out;
}

TEST_F(Dtm, AcceptanceMacroReadsTheModelAndDesignsABranch) {
  using namespace corvex::testing;
  TempDir dir;
  const std::string saved = path_GetSupportDir();
  path_SetSupportDir(dir.path().string().c_str());
  dir.Write("dnpipe.siz", "C/24 2\r\n");
  dir.Write("dnnode.siz", "C/48 4\r\n");
  int pipes = -1, manholes = -1;
  AddSewerDefs(&pipes, &manholes);
  SewerManhole(manholes, 41, 0, 200, 102);
  SewerManhole(manholes, 42, 100, 200, 104);
  SewerManhole(manholes, 43, 200, 200, 106);
  const int32_t branch = SewerBranch(pipes, {41, 42, 43}, 5, 100, "A");
  const int iso = AddLayer("ISO"), minor = AddLayer("MINOR"), major = AddLayer("MAJOR");
  settings_Groups()->contour.ints[ContourGroup::kLabels] = 0;

  DnlTestHost testHost;
  const std::filesystem::path data = std::filesystem::path(__FILE__).parent_path() / "data";
  ASSERT_EQ(testHost.Compile((data / "terrain.dnl").string()), 1) << S(0) << S(1);
  DnlTestHost::Prime();
  const int32_t start[5] = {ground, branch, iso, minor, major};
  for (int k = 0; k < 5; ++k)
    R().i[10 + k] = start[k];
  const DnlTestHost::Run run = testHost.Execute("terrain");
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.ret >= 11 && run.ret <= 14) << run.ret;
  EXPECT_EQ(TenDigits(DnlTestHost::Transcript(run)),
            TenDigits(ReadFile((data / "terrain.expected").string())));
  path_SetSupportDir(saved.c_str());
}

} // namespace
