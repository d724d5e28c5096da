// The geometry table: angles and COGO, curves and the macro transform; Wendrels held by
// handles, their construction, reading, locating, editing and slicing.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/records/rec.h"
#include "core/records/views.h"
#include "edit/tests/edit_project.h"
#include "macro/builtins/tests/dnl_db_fixture.h"
#include "macro/builtins/dnl_handles.h"
#include "macro/builtins/dnl_wendrels.h"
#include "testing/dnl_test_host.h"

namespace {

// Runs the geometry builtins as macro expressions and compares their return values and the numbers
// they leave in the host registers with results worked out by hand. An expression goes through
// Int, Dbl, Eval or Fails of the base fixture; further results are then read through R(). The
// registers are shared by the builtins, so a value needed after another call is copied to a local
// first. Wendrels are held by integer handles, often in macro globals, and have to be deleted by
// the test; several tests compare dnl_HandleCount with a baseline to prove that nothing stays
// registered.
constexpr double kPi = 3.141592653589793;
// gB: the square (0, 0) to (10, 10), counter-clockwise.
constexpr const char *kSquareB = "AddLineSegmentWendrel(gB, 0, 0, 0, 0, 0, 10, 0, 0);\n"
                                 "AddLineSegmentWendrel(gB, 0, 0, 10, 0, 0, 10, 10, 0);\n"
                                 "AddLineSegmentWendrel(gB, 0, 0, 10, 10, 0, 0, 10, 0);\n"
                                 "AddLineSegmentWendrel(gB, 0, 0, 0, 10, 0, 0, 0, 0);";

// Adds register access and a Wendrel maker to the macro fixture. R() returns a reference to the
// live registers, so a test can also write inputs or marker values there before a call.
class Geometry : public dnltest::DbBuiltins {
protected:
  DnlHostRegisters &R() { return dnl_Registers(); }
  // A Wendrel of the macro: "gW" + suffix = NewWendrel() plus the given builtin calls.
  int32_t Make(const std::string &name, const std::string &calls) {
    // The handle is assigned before the calls run, so they can use the same global: Make("gC",
    // "AddArcWendrel(gC, ...);") works on the Wendrel just made. The caller owns it and must
    // delete it.
    Eval(Next(), name + " = NewWendrel(); " + calls);
    return Global(name).v.i;
  }
};

// Compares the rows as a sequence, not as a set: a row inserted, renamed or moved in the table
// fails here even when its builtin still works. A new builtin therefore needs its name at the
// matching place in this list.
TEST(GeometryTable, RowsKeepTheFixedOrder) {
  std::vector<std::string> names;
  for (const DnlBuiltinRow &row : dnl_GeometryBuiltins())
    names.push_back(row.name);
  // The adjacent literals are joined into one text and split at white space, so each literal but
  // the last has to end in a space. Without it the last name of one line would fuse with the first
  // of the next.
  std::istringstream list(
      "Deg Rad Brg2Deg Brg2Rad ThreesixtyAngle DegreeOfCurve DeflectionAngle "
      "AngleBetweenAzimuths Inverse Inverse3d Traverse Traverse3d Distance Distance3d Azimuth "
      "LineIntsec LineXLine LineXPline PLineXPline CosTriangle PlaneEquation CosDeg SinDeg "
      "TanDeg ACosDeg ASinDeg ATanDeg Atan2Deg RecArea CreateMatrix TransformPt IntersectRow "
      "JoinSelect ThreePtCurveRp CurveSolution MinimizeCurve MallocTest "
      "NewWendrel DeleteWendrel DeleteWendrels DeleteWendrelArray CopyWendrel "
      "GetWendrelFromArray GetWendrelHandle ComputeWendrelRec ComputePolyArray WendrelToRec "
      "StationWendrel GetHeaderWendrel PutHeaderWendrel WendrelHead WendrelNode "
      "WendrelNodeAtIndex InsertPointWendrel AddLineSegmentWendrel InsertLineWendrel "
      "AddArcWendrel DeletePointWendrel GetSegmentInfo "
      "LocatePointWendrel LocateStationWendrel LocateXWendrel CheckOverlapWendrel "
      "PointInWendrel AreaOfWendrel BreakWendrelAtStation OffsetWendrel ExtendWendrel "
      "LinearizeWendrel ReverseWendrel ShiftWendrel JoinWendrels ConnectWendrels HideWendrel "
      "ClosestWendrelXWendrel WendrelXWendrel SliceWendrel FormNetworkWendrels "
      "ContainmentOfNetworkWendrels AdjAreaNetworkWendrels AdjAreaWendrels TieVerticalWendrel "
      "BoundaryOfDtm WendrelSliceDtm "
      "FindXline StationXLines "
      "InitLeastSq FreeLeastSq LstsqA LstsqB LstsqX LstsqWt LeastSq Fitexy");
  std::vector<std::string> expected;
  for (std::string name; list >> name;)
    expected.push_back(name);
  EXPECT_EQ(names, expected);
}

TEST_F(Geometry, AnglesAndTrigonometry) {
  // Azimuths run clockwise from north: (0, 0) to (1, 0) is 90, and two equal points give 270. From
  // 10 to 350 the clockwise angle is 340 and the counter-clockwise one 20, which the first
  // argument of AngleBetweenAzimuths selects. ThreesixtyAngle(20000) is 0, not the remainder 200,
  // so input that far out is not reduced. An arcsine out of range returns its argument, an
  // arccosine out of range 0. A right angle at the first point makes CosTriangle 0.
  const struct {
    const char *expression;
    double value;
  } cases[] = {
      {"Brg2Deg(0)", 90},
      {"Brg2Deg(-1.5707963267948966)", 180},
      {"Brg2Deg(-10)", 90 + 572.9577951308232}, // not wrapped
      {"Brg2Rad(90)", 0},
      {"Deg(3.141592653589793)", 180},
      {"ThreesixtyAngle(-30)", 330},
      {"ThreesixtyAngle(20000)", 0},
      {"Azimuth(5, 5, 5, 5)", 270},
      {"Azimuth(0, 0, 1, 0)", 90},
      {"Azimuth(0, 0, 0, -1)", 180},
      {"DeflectionAngle(350, 10)", 20},
      {"DeflectionAngle(10, 350)", -20},
      {"AngleBetweenAzimuths(-1, 10, 350)", 20},
      {"AngleBetweenAzimuths(1, 10, 350)", 340},
      {"ASinDeg(2)", 2},
      {"ACosDeg(2)", 0},
      {"ASinDeg(0.5)", 30},
      {"CosDeg(60)", 0.5},
      {"Atan2Deg(1, -1)", 135},
      {"CosTriangle(0, 0, 1, 0, 0, 1)", 0},
      {"CosTriangle(0, 0, 0, 0, 0, 1)", 1}, // a side without length
      {"DegreeOfCurve(100, 0)", 57.29577951308232},
  };
  for (const auto &c : cases)
    EXPECT_NEAR(Dbl(c.expression), c.value, 1e-9) << c.expression;
}

TEST_F(Geometry, InverseTraverseAndDistances) {
  // From (0, 0) to (3, 4) the azimuth is measured from north, atan(3 / 4) = 36.87 degrees, not the
  // 53.13 degrees from the x axis. D1 takes that azimuth, D2 the distance, and X2 and Y2 the end
  // point.
  EXPECT_DOUBLE_EQ(Dbl("Inverse(0, 0, 3, 4)"), 5);
  EXPECT_NEAR(R().d[1], 36.86989764584402, 1e-12);
  EXPECT_EQ(R().d[2], 5);
  EXPECT_EQ(R().x[2], 3);
  EXPECT_EQ(R().y[2], 4);

  // an unset elevation in either point: the plan distance
  for (const char *e : {"Inverse3d(0, 0, -9.99e29, 3, 4, 12)", "Inverse3d(0, 0, 0, 3, 4, -9.99e29)"}) {
    // I1 tells which kind of distance came back, 12 here for plan and 13 below for slope. With no
    // usable rise there is no zenith angle, and D3 holds -360 in its place.
    EXPECT_DOUBLE_EQ(Dbl(e), 5) << e;
    EXPECT_EQ(R().i[1], 12);
    EXPECT_EQ(R().d[3], -360);
  }
  EXPECT_DOUBLE_EQ(Dbl("Inverse3d(0, 0, 0, 3, 4, 12)"), 13);
  EXPECT_EQ(R().i[1], 13);
  EXPECT_NEAR(R().d[3], 22.619864948040426, 1e-9); // zenith: atan(5 / 12)

  // slope distance 10 at zenith 60: 8.660 across and 5 up; a plan distance of 10: 5.774 up
  EXPECT_EQ(Dbl("Traverse3d(0, 0, 0, 90, 10, 60, \"S\")"), 10);
  EXPECT_NEAR(R().x[2], 8.660254037844387, 1e-9);
  EXPECT_NEAR(R().z[2], 5, 1e-9);
  Dbl("Traverse3d(0, 0, 0, 90, 10, 60, \"plan\")");
  EXPECT_NEAR(R().x[2], 10, 1e-9);
  EXPECT_NEAR(R().z[2], 5.773502691896258, 1e-9);
  // The integer 13 selects the slope reading just as "S" does: 10 cos 60 = 5 up. Read as a plan
  // distance, the same 10 would rise by 10 / tan 60 = 5.774. A real number as the last argument
  // stops the macro.
  Dbl("Traverse3d(0, 0, 0, 90, 10, 60, 13)");
  EXPECT_NEAR(R().z[2], 5, 1e-9);
  EXPECT_NE(Fails("Traverse3d(0, 0, 0, 90, 10, 60, 1.5)"), "");

  EXPECT_DOUBLE_EQ(Dbl("Traverse(1, 1, 180, 4)"), 4);
  EXPECT_NEAR(R().x[2], 1, 1e-12);
  EXPECT_NEAR(R().y[2], -3, 1e-12);
  EXPECT_DOUBLE_EQ(Dbl("Distance3d(0, 0, 0, 2, 3, 6)"), 7);
  EXPECT_EQ(R().d[2], 7);
}

TEST_F(Geometry, IntersectionsAndPlanes) {
  // East from (0, 0) and north from (5, -5) meet at (5, 0). The two builtins use opposite senses
  // for their result: LineIntsec returns 0 when it finds the point, LineXLine returns 0 when the
  // lines are parallel and something else when they cross.
  EXPECT_EQ(Int("LineIntsec(0, 0, 90, 5, -5, 0)"), 0);
  EXPECT_NEAR(R().x[1], 5, 1e-9);
  EXPECT_NEAR(R().y[1], 0, 1e-9);
  EXPECT_EQ(Int("LineXLine(0, 0, 10, 0, 0, 5, 10, 5, 0)"), 0); // parallel
  EXPECT_NE(Int("LineXLine(0, 0, 10, 10, 0, 10, 10, 0, 0)"), 0);
  EXPECT_NEAR(R().x[1], 5, 1e-9);

  // Three points on one line fix no plane, and the four coefficients are then 0. The level plane z
  // = 5 comes back as 0 x + 0 y + 1 z - 5 = 0, so D3 is 1 and D4 is -5.
  Int("PlaneEquation(0, 0, 0, 1, 1, 1, 2, 2, 2)");
  for (int k = 1; k <= 4; ++k)
    EXPECT_EQ(R().d[k], 0) << k;
  EXPECT_EQ(Int("PlaneEquation(0, 0, 5, 1, 0, 5, 0, 1, 5)"), 0);
  EXPECT_EQ(R().d[3], 1);
  EXPECT_EQ(R().d[4], -5);

  // The circle through (0, 0), (10, 10) and (20, 0) has its centre at (10, 0) and radius 10.
  // Points in a line have no such circle: the result is -1 and the radius 0.
  EXPECT_EQ(Int("ThreePtCurveRp(0, 0, 10, 10, 20, 0)"), 1);
  EXPECT_NEAR(R().x[1], 10, 1e-9);
  EXPECT_NEAR(R().d[1], 10, 1e-9);
  EXPECT_EQ(Int("ThreePtCurveRp(0, 0, 1, 1, 2, 2)"), -1);
  EXPECT_EQ(R().d[1], 0);
}

// The zigzag has 26 vertices at whole x, alternating between y = -1 and 1, so its 25 segments
// cross y = 0 at 0.5, 1.5 up to 24.5. The returned count and I3 give the full 25 though the
// registers hold 20 points, so a macro looping to the count would run past the stored points.
TEST_F(Geometry, LineXPlineCountsEveryCrossingAndKeepsTwenty) {
  std::vector<GEO_Point> zigzag;
  for (int k = 0; k <= 25; ++k)
    zigzag.push_back({static_cast<double>(k), k % 2 ? 1.0 : -1.0});
  const int32_t p = editrecs::Pline(zigzag);
  // A marker that no crossing would produce, so an elevation written by mistake shows up below.
  for (double &z : R().z)
    z = 77;
  EXPECT_EQ(Int("LineXPline(-1, 0, 30, 0, " + N(p) + ")"), 25);
  for (int k = 0; k < 20; ++k) {
    EXPECT_NEAR(R().x[k], k + 0.5, 1e-9) << k;
    EXPECT_EQ(R().z[k], 77) << k; // z is left alone
  }
  EXPECT_EQ(R().i[3], 25);
  // a short line extended by 10000 at both ends crosses them all too
  EXPECT_EQ(Int("LineXPline(10.2, 0, 10.3, 0, " + N(p) + ", 1)"), 25);
  // Without the extension the piece from 10.2 to 10.3 lies between the crossings at 9.5 and 10.5
  // and meets neither.
  EXPECT_EQ(Int("LineXPline(10.2, 0, 10.3, 0, " + N(p) + ")"), 0);
  // This line passes left of the zigzag at x = -5 and above it at y = 5, while the vertical one at
  // x = 2.5 cuts the segment from (2, -1) to (3, 1) at its middle, y = 0.
  const int32_t q = editrecs::Pline({{-5, -5}, {-5, 5}, {30, 5}});
  EXPECT_EQ(Int("PLineXPline(" + N(q) + ", " + N(p) + ")"), 0);
  const int32_t r = editrecs::Pline({{2.5, -5}, {2.5, 5}});
  EXPECT_EQ(Int("PLineXPline(" + N(r) + ", " + N(p) + ")"), 1);
  EXPECT_NEAR(R().y[0], 0, 1e-9);
  EXPECT_EQ(Int("LineXPline(-1, 0, 30, 0, 99999)"), 0); // no such record
  EXPECT_EQ(R().i[3], 0);
}

TEST_F(Geometry, CurveSolutionMatrixAndMallocTest) {
  // The first vector marks which elements are known, the second holds their values: here radius
  // 100 at index 0, and a delta of a quarter turn in radians at index 3 that is not yet marked.
  // One mark is too few and gives 1; marking the delta too solves the curve. Both vectors are
  // globals, so later macros change them in place.
  Eval(Next(), "gK = newvector(8); gV = newvector(8); SetVector(gK, 1, 0, 0, 0, 0, 0, 0, 0); "
               "SetVector(gV, 100, 0, 0, 1.5707963267948966, 0, 0, 0, 0);");
  EXPECT_EQ(Int("CurveSolution(gK, gV)"), 1); // one known element
  Eval(Next(), "SetVector(gK, 1, 0, 0, 1, 0, 0, 0, 0);");
  EXPECT_EQ(Int("CurveSolution(gK, gV)"), 0);
  EXPECT_NEAR(R().d[1], 100, 1e-9);
  EXPECT_NEAR(R().d[2], kPi / 2, 1e-12);
  // chord 141.421 and delta 90 degrees: radius 100
  Eval(Next(), "SetVector(gK, 0, 1, 0, 1, 0, 0, 0, 0); "
               "SetVector(gV, 0, 141.4213562373095, 0, 1.5707963267948966, 0, 0, 0, 0);");
  EXPECT_EQ(Int("CurveSolution(gK, gV)"), 0);
  EXPECT_NEAR(R().d[1], 100, 1e-9);
  // A vector that is too short is reported by the result 1, whereas an argument that is no vector
  // at all stops the macro.
  EXPECT_EQ(Int("CurveSolution(newvector(7), gV)"), 1);
  EXPECT_NE(Fails("CurveSolution(1, gV)"), "");

  // pivot at the origin, a quarter turn about z, then moved to (10, 20, 30)
  EXPECT_EQ(Int("CreateMatrix(0, 0, 0, 10, 20, 30, 1, 1, 1, 0, 0, 90)"), 0);
  R().x[1] = 1;
  R().y[1] = 0;
  R().z[1] = 0;
  EXPECT_EQ(Int("TransformPt()"), 0);
  EXPECT_NEAR(R().x[1], 10, 1e-9);
  EXPECT_NEAR(R().y[1], 21, 1e-9);
  EXPECT_NEAR(R().z[1], 30, 1e-9);
  // Without move or turn and at scale 1 this is the identity, which replaces the rotated matrix
  // that would otherwise stay in force.
  EXPECT_EQ(Int("CreateMatrix(0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0)"), 0);

  EXPECT_EQ(Int("MallocTest(-1)"), 0);
  EXPECT_NE(Int("MallocTest(1000)"), 0);
}

TEST_F(Geometry, RecAreaOfASquare) {
  const int32_t p = editrecs::Pline({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
  EXPECT_EQ(Int("RecArea(" + N(p) + ")"), 0);
  EXPECT_NEAR(R().d[1], 100, 1e-9);
  EXPECT_NEAR(R().d[2], 40, 1e-9);
  EXPECT_NEAR(R().x[1], 5, 1e-9);
  EXPECT_NE(Int("RecArea(99999)"), 0);
}

TEST_F(Geometry, NewWendrelHeaderAndNodes) {
  const int32_t w = Make("gW", "");
  ASSERT_NE(w, 0);
  EXPECT_EQ(Int("GetHeaderWendrel(gW)"), 0);
  EXPECT_EQ(R().i[3], 0);
  // An empty Wendrel has its extents inside out: the low corner in D1 and D2 lies far above the
  // high corner in D3 and D4. A caller has to look at the node count in I3 before using them.
  EXPECT_EQ(R().d[1], 9.99e9);
  EXPECT_EQ(R().d[2], 9.99e9);
  EXPECT_EQ(R().d[3], -9.99e9);
  EXPECT_EQ(R().d[4], -9.99e9);
  EXPECT_EQ(R().d[5], 0);
  EXPECT_EQ(R().i[4], 15);
  EXPECT_EQ(R().i[5], 0);

  // the second segment's first point moves the last node
  EXPECT_EQ(Int("AddLineSegmentWendrel(gW, 1, 2, 0, 0, 0, 10, 0, 0)"), 0);
  // Two segments of two ends each give three nodes, not four, because the joint is shared. The gap
  // from (10, 0) to (10, 5) is closed by moving the joint, not by adding a node.
  EXPECT_EQ(Int("AddLineSegmentWendrel(gW, 2, 3, 10, 5, 0, 20, 5, 0)"), 0);
  Int("GetHeaderWendrel(gW)");
  EXPECT_EQ(R().i[3], 3);
  Int("WendrelNode(WendrelNodeAtIndex(gW, 1))");
  EXPECT_EQ(R().x[1], 10);
  EXPECT_EQ(R().y[1], 5);
  EXPECT_EQ(R().i[4], WDRL_CLASS_LINE);
  EXPECT_EQ(Int("AddLineSegmentWendrel(0, 1, 2, 0, 0, 0, 1, 0, 0)"), 1);

  // The elevation 50.5 comes back whole in D5 and cut to the integer 50 in I1, so a macro that
  // needs the fraction has to read D5.
  Int("PutHeaderWendrel(gW, 50.5, 7, 1, 3, 4)");
  Int("GetHeaderWendrel(gW)");
  EXPECT_EQ(R().d[5], 50.5);
  EXPECT_EQ(R().i[1], 50);
  EXPECT_EQ(R().i[2], 7);
  EXPECT_EQ(R().i[4], 3);

  // walk the nodes from the head: the same handle for the same node
  Int("WendrelHead(gW)");
  // Both handles are copied at once because WendrelNode writes its own neighbours to the same
  // registers, the previous node to I1 and the next to I2. A 0 marks the missing neighbour before
  // the first node.
  const int32_t first = R().i[1], last = R().i[2];
  EXPECT_EQ(first, Int("WendrelNodeAtIndex(gW, 0)"));
  Int("WendrelNode(" + N(first) + ")");
  EXPECT_EQ(R().i[1], 0);
  const int32_t second = R().i[2];
  Int("WendrelNode(" + N(second) + ")");
  EXPECT_EQ(R().i[1], first);
  EXPECT_EQ(R().i[2], last);
  EXPECT_EQ(Int("WendrelNodeAtIndex(gW, 3)"), 0);

  // a text too long for a string register reads as empty; the library's own texts read whole
  const int32_t node = Int("InsertPointWendrel(5, -5, 0, gW, " + N(first) +
                           ", 1, 0, 0, 0, 42, \"corner\")");
  ASSERT_NE(node, 0);
  Int("WendrelNode(" + N(node) + ")");
  EXPECT_STREQ(R().s[1], "corner");
  EXPECT_EQ(R().i[3], 42);
  WendrelNode *raw = dnl_NodeOf(node, w);
  ASSERT_NE(raw, nullptr);
  // The long text is put straight into the node, past the builtins. The node holds its text as an
  // array from new[], so the old one is released with delete[] and the new one allocated the same
  // way, with one character more for the terminator.
  delete[] raw->text;
  raw->text = new char[3001];
  std::memset(raw->text, 'a', 3000);
  raw->text[3000] = '\0';
  Int("WendrelNode(" + N(node) + ")");
  EXPECT_STREQ(R().s[1], "");

  // The segment is named by its starting node and ends at the next one. Its end at (5, -5)
  // therefore also proves that the point above was inserted after the first node, not before it.
  EXPECT_EQ(Int("GetSegmentInfo(gW, " + N(first) + ")"), 0);
  EXPECT_EQ(R().i[5], WDRL_CLASS_LINE);
  EXPECT_EQ(R().x[2], 5);
  EXPECT_EQ(R().y[2], -5);
  EXPECT_EQ(R().i[9], -1);
  EXPECT_EQ(Int("GetSegmentInfo(gW, 0)"), 1);

  // Follow the count in I3: three nodes from the two segments, four with the inserted corner, five
  // with this point after the last node, and four again once the corner is deleted.
  EXPECT_EQ(Int("InsertLineWendrel(0, 0, 3, gW, " + N(last) + ", 0, 1, 0, 0, 0, 9, \"\")"), 1);
  EXPECT_NE(R().i[1], 0);
  Int("GetHeaderWendrel(gW)");
  EXPECT_EQ(R().i[3], 5);
  EXPECT_NE(Int("DeletePointWendrel(gW, " + N(node) + ")"), 0);
  Int("GetHeaderWendrel(gW)");
  EXPECT_EQ(R().i[3], 4);
  Int("DeleteWendrel(gW)");
}

TEST_F(Geometry, FullCircleArcAndAreas) {
  // The area of 100 pi and the centroid at x = 0 belong to a whole circle of radius 10 about the
  // origin, so one arc is enough to close a Wendrel.
  Make("gC", "AddArcWendrel(gC, 1, 0, 0, 0, 10, 0, 0, 0, 10, 0);");
  Int("AreaOfWendrel(gC)");
  EXPECT_NEAR(R().d[1], 100 * kPi, 1e-6);
  EXPECT_NEAR(R().x[1], 0, 1e-9);
  EXPECT_EQ(Int("PointInWendrel(gC, 1, 1)"), 1);
  EXPECT_EQ(Int("PointInWendrel(gC, 20, 1)"), -1);
  // The test has three answers: 1 inside, -1 outside and 0 when there is no Wendrel. A macro must
  // not read 0 as outside.
  EXPECT_EQ(Int("PointInWendrel(0, 1, 1)"), 0);
  EXPECT_EQ(Int("AddArcWendrel(0, 1, 0, 0, 0, 10, 0, 0, 0, 10, 0)"), 1);
  Int("DeleteWendrel(gC)");
}

TEST_F(Geometry, StationsFromARecordWithAndWithoutExtension) {
  const int32_t p = editrecs::Pline({{0, 0}, {100, 0}});
  const struct {
    double extension, start, end;
  } cases[] = {{0, 0, 100}, {0.1, 0, 100}, {0.2, -0.2, 100.2}};
  for (const auto &c : cases) {
    std::ostringstream e;
    e << "ComputeWendrelRec(" << p << ", " << c.extension << ")";
    const int32_t w = Int(e.str());
    ASSERT_NE(w, 0);
    EXPECT_NEAR(R().d[1], c.start, 1e-9) << c.extension;
    EXPECT_NEAR(R().d[2], c.end, 1e-9) << c.extension;
    EXPECT_NEAR(R().x[1], c.start, 1e-3); // the extents carry the tolerance
    EXPECT_EQ(Int("StationWendrel(" + N(p) + ", " + N(w) + ", 0)"), w);
    Int("DeleteWendrel(" + N(w) + ")");
  }
  const int32_t w = Int("ComputeWendrelRec(" + N(p) + ", 0)");
  Make("gL", "");
  // extension from the stations in D1 and D2
  R().d[1] = 0;
  // ExtendWendrel takes the present start and end stations from D1 and D2 and writes the new ones
  // back there: 0 - 5 = -5 and 100 + 5 = 105. They are set by hand because they are inputs to the
  // call, not leftovers to rely on.
  R().d[2] = 100;
  EXPECT_EQ(Int("ExtendWendrel(" + N(w) + ", 5)"), w);
  EXPECT_NEAR(R().d[1], -5, 1e-9);
  EXPECT_NEAR(R().d[2], 105, 1e-9);

  // the record keeps the macro's Wendrel as it was
  Int("GetHeaderWendrel(" + N(w) + ")");
  const int32_t nodes = R().i[3];
  const int32_t made = Int("WendrelToRec(" + N(w) + ", 0, 0, 0, 0, 3, 0, 1, 0)");
  EXPECT_GT(made, 0);
  EXPECT_EQ(R().i[1], 0);
  EXPECT_EQ(rec_GetType(made), 3);
  Int("GetHeaderWendrel(" + N(w) + ")");
  EXPECT_EQ(R().i[3], nodes);
  // A record that cannot be read still yields a handle, to a Wendrel without nodes. The result is
  // therefore no proof of success, and the empty Wendrel has to be deleted like any other.
  const int32_t empty = Int("ComputeWendrelRec(99999, 0)"); // fails the guard
  ASSERT_NE(empty, 0);
  Int("GetHeaderWendrel(" + N(empty) + ")");
  EXPECT_EQ(R().i[3], 0);
  Int("DeleteWendrel(" + N(empty) + ")");
  Int("DeleteWendrel(" + N(w) + ")");
  Int("DeleteWendrel(gL)");
}

TEST_F(Geometry, LocatingAndEditing) {
  R().d[1] = 5;
  EXPECT_EQ(Int("LocatePointWendrel(0, 1, 1)"), 1);
  EXPECT_EQ(R().d[1], 9.99e9);
  Make("gE", "AddLineSegmentWendrel(gE, 0, 0, 0, 0, 0, 0, 0, 0);");
  // The sevens make the zeros below meaningful: they must have been written by the call. Both
  // failures return 1, but a missing Wendrel leaves 9.99e9 in D1 and a Wendrel of one node leaves
  // zeros.
  R().d[1] = R().d[2] = R().d[3] = 7;
  R().i[1] = R().i[2] = 7;
  EXPECT_EQ(Int("LocatePointWendrel(gE, 1, 1)"), 1); // one node
  for (double d : {R().d[1], R().d[2], R().d[3]})
    EXPECT_EQ(d, 0);
  EXPECT_EQ(R().i[1], 0);
  EXPECT_EQ(R().i[2], 0);

  const int32_t p = editrecs::Pline({{0, 0}, {10, 0}});
  // The record gives the nodes their stations, 0 to 10, which the calls by station below rely on.
  // Travelling east, (4, -3) lies at station 4 and 3 to the right, so offsets to the right are
  // positive.
  Make("gL", "AddLineSegmentWendrel(gL, 1, 2, 0, 0, 0, 10, 0, 0); "
             "StationWendrel(" + N(p) + ", gL, 0);");
  EXPECT_EQ(Int("LocatePointWendrel(gL, 4, -3)"), 0);
  EXPECT_NEAR(R().d[1], 4, 1e-9);
  EXPECT_NEAR(R().d[2], 3, 1e-9); // right of the direction of travel
  EXPECT_NEAR(R().x[1], 4, 1e-9);
  EXPECT_EQ(R().i[2], 1);
  EXPECT_EQ(Int("LocateStationWendrel(gL, 6)"), 0);
  EXPECT_NEAR(R().x[1], 6, 1e-9);
  EXPECT_NEAR(R().d[2], -1, 1e-9); // the normal to the right

  // a shift below the tolerance changes nothing; a larger one moves the nodes
  Int("WendrelHead(gL)");
  const int32_t head = R().i[1];
  const std::string ends = N(head) + ", " + N(R().i[2]);
  Int("ShiftWendrel(gL, " + ends + ", 0.00005, 0.00005, 0)");
  Int("WendrelNode(" + N(head) + ")");
  EXPECT_EQ(R().x[1], 0);
  Int("ShiftWendrel(gL, " + ends + ", 1, 0, 0)");
  Int("WendrelNode(" + N(head) + ")");
  EXPECT_EQ(R().x[1], 1);

  EXPECT_EQ(Int("BreakWendrelAtStation(0, 5)"), 1);
  // BreakWendrelAtStation returns 1 for a missing Wendrel and for this break alike, so the point
  // and the node count are what prove it. The shift moved the line to x = 1 to 11 and kept its
  // stations, hence station 5 is at x = 6.
  EXPECT_EQ(Int("BreakWendrelAtStation(gL, 5)"), 1);
  EXPECT_NEAR(R().x[1], 6, 1e-9);
  Int("GetHeaderWendrel(gL)");
  EXPECT_EQ(R().i[3], 3);

  // the crossing of two Wendrels: 0 in any case, the points in the result
  Make("gX", "AddLineSegmentWendrel(gX, 0, 0, 3, -5, 0, 3, 5, 0);");
  Make("gR", "");
  EXPECT_EQ(Int("WendrelXWendrel(gL, gX, gR)"), 0);
  Int("GetHeaderWendrel(gR)");
  EXPECT_EQ(R().i[3], 1);
  Make("gF", "AddLineSegmentWendrel(gF, 0, 0, 30, -5, 0, 30, 5, 0);");
  // The result Wendrel is replaced, not added to: the line at x = 30 misses, and the one node left
  // from the crossing at x = 3 is gone.
  EXPECT_EQ(Int("WendrelXWendrel(gL, gF, gR)"), 0);
  Int("GetHeaderWendrel(gR)");
  EXPECT_EQ(R().i[3], 0);
  EXPECT_EQ(Int("ClosestWendrelXWendrel(gL, gX, 0, 0)"), 1);
  EXPECT_NEAR(R().x[1], 3, 1e-9);

  // offset to the right, reversed, joined back
  const int32_t off = Int("OffsetWendrel(gL, 2)");
  ASSERT_NE(off, 0);
  Int("GetHeaderWendrel(" + N(off) + ")");
  EXPECT_NEAR(R().d[2], -2, 1e-3);
  EXPECT_EQ(Int("OffsetWendrel(0, 2)"), 0);
  Int("ReverseWendrel(gL)");
  // Joining gives 0 when there is nothing to join: a Wendrel with itself, with a missing one, or
  // with one whose ends lie apart, as the lines at x = 3 and x = 30 do.
  EXPECT_EQ(Int("JoinWendrels(gL, gL)"), 0);
  EXPECT_EQ(Int("JoinWendrels(gL, 0)"), 0);
  EXPECT_EQ(Int("JoinWendrels(gX, gF)"), 0);
  EXPECT_EQ(Int("LinearizeWendrel(0)"), 0);
  EXPECT_EQ(Int("LinearizeWendrel(gL)"), 0);
  EXPECT_EQ(Int("FindXline(1, 2, 3.5)"), 0);
  EXPECT_EQ(R().d[1], 3.5);
  EXPECT_EQ(R().i[1], 0);
  for (const char *name : {"gE", "gL", "gX", "gR", "gF"})
    Int(std::string("DeleteWendrel(") + name + ")");
  Int("DeleteWendrel(" + N(off) + ")");
}

// Handles of freed, unknown or retired objects act as 0; nothing is read through them.
TEST_F(Geometry, StaleAndMadeUpHandlesFindNothing) {
  const int baseline = dnl_HandleCount();
  const int32_t w = Make("gS", "AddLineSegmentWendrel(gS, 0, 0, 0, 0, 0, 10, 0, 0);");
  Int("WendrelHead(gS)");
  const int32_t node = R().i[1];
  ASSERT_NE(node, 0);
  EXPECT_EQ(Int("LinearizeWendrel(gS)"), 0); // retires the node handles
  R().x[1] = -7;
  Int("WendrelNode(" + N(node) + ")");
  EXPECT_EQ(R().x[1], -7);
  EXPECT_EQ(Int("GetSegmentInfo(gS, " + N(node) + ")"), 1);
  // A single Wendrel acts as an array of one, so index 0 returns its own handle and other indices
  // return 0.
  EXPECT_EQ(Int("GetWendrelHandle(gS, 1)"), 0); // past the count
  EXPECT_EQ(Int("GetWendrelHandle(gS, 0)"), w);
  EXPECT_EQ(Int("GetWendrelHandle(gS, -1)"), 0);
  Int("DeleteWendrel(gS)");
  // The three cases are a handle already freed, a number that was not handed out here, and a node
  // handle used where a Wendrel is expected.
  for (int32_t stale : {w, 12345, node}) {
    // GetHeaderWendrel returns 0 for a live Wendrel too, so the marker left in D5 is what shows
    // that nothing was read.
    R().d[5] = -7;
    EXPECT_EQ(Int("GetHeaderWendrel(" + N(stale) + ")"), 0);
    EXPECT_EQ(R().d[5], -7);
    EXPECT_EQ(Int("CopyWendrel(" + N(stale) + ")"), 0);
    EXPECT_EQ(Int("InsertPointWendrel(1, 1, 0, " + N(stale) + ", 0, 1, 0, 0, 0, 0)"), 0);
    EXPECT_EQ(Int("DeleteWendrel(" + N(stale) + ")"), 0);
    EXPECT_EQ(Int("DeleteWendrelArray(" + N(stale) + ")"), 0);
  }
  EXPECT_EQ(dnl_HandleCount(), baseline);

  // a list: elements are copied out, k at the count gives 0 and allocates nothing
  Wendrel *array = nullptr;
  int count = 0, error = 0;
  WDRL_ReallocWendrels(2, &array, &count, &error);
  ASSERT_EQ(error, 0);
  const GEO_Point3d a{0, 0, 0}, b{1, 1, 0};
  // Element 0 stays empty and element 1 gets two nodes, so the node count of the copy taken below
  // tells which element was copied.
  WDRL_AddLineSegmentWendrel(&array[1], 0, 0, &a, &b, &error);
  // The list now belongs to its handle and is released through DeleteWendrelArray; the test does
  // not touch the array again. The copy taken from it has its own handle and outlives the list.
  const int32_t list = dnl_AdoptWendrelList(array, count);
  ASSERT_NE(list, 0);
  EXPECT_EQ(Int("GetWendrelHandle(" + N(list) + ", 0)"), 0); // a list is not an array
  const int held = dnl_HandleCount();
  EXPECT_EQ(Int("GetWendrelFromArray(" + N(list) + ", 2)"), 0);
  EXPECT_EQ(Int("GetWendrelFromArray(" + N(list) + ", -1)"), 0);
  EXPECT_EQ(dnl_HandleCount(), held);
  const int32_t copy = Int("GetWendrelFromArray(" + N(list) + ", 1)");
  Int("GetHeaderWendrel(" + N(copy) + ")");
  EXPECT_EQ(R().i[3], 2);
  EXPECT_EQ(Int("DeleteWendrelArray(" + N(list) + ")"), 0);
  EXPECT_EQ(Int("GetWendrelFromArray(" + N(list) + ", 1)"), 0);
  Int("DeleteWendrels(" + N(copy) + ", 1)");
  EXPECT_EQ(dnl_HandleCount(), baseline);
}

TEST_F(Geometry, SlicePiecesAreFreedWithDeleteWendrels) {
  const int baseline = dnl_HandleCount();
  Make("gB", kSquareB);
  // the east half of the square, right of the line running north, is cut away
  Make("gT", "AddLineSegmentWendrel(gT, 0, 0, 5, -5, 0, 5, 15, 0);");
  // Without a cutting line the result is 0 and no pieces are made. The real cutter runs from y =
  // -5 to 15, past the square on both sides, so it crosses the bottom and the top edge.
  EXPECT_EQ(Int("SliceWendrel(1, 1, 0, gB)"), 0);
  EXPECT_EQ(R().i[1], 0);
  EXPECT_EQ(Int("SliceWendrel(1, 1, gT, gB)"), 1);
  const int32_t pieces = R().i[1];
  ASSERT_NE(pieces, 0);
  EXPECT_GE(R().i[2], 1);
  EXPECT_EQ(R().i[3], 0);
  Int("GetHeaderWendrel(" + N(pieces) + ")");
  EXPECT_GE(R().i[3], 3);
  EXPECT_EQ(Int("DeleteWendrels(" + N(pieces) + ", " + N(R().i[2]) + ")"), 0);
  Int("DeleteWendrel(gB)");
  Int("DeleteWendrel(gT)");
  EXPECT_EQ(dnl_HandleCount(), baseline);
}

TEST_F(Geometry, SelectedRecordsFormANetworkAndItsRegions) {
  const int baseline = dnl_HandleCount();
  const int32_t square = editrecs::Pline({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
  const int32_t line = editrecs::Pline({{5, -5}, {5, 15}});
  editrecs::Select(square);
  editrecs::Select(line);
  EXPECT_EQ(Int("ComputePolyArray()"), 2);
  const int32_t array = R().i[1];
  ASSERT_NE(array, 0);
  const int32_t second = Int("GetWendrelHandle(" + N(array) + ", 1)");
  EXPECT_NE(second, 0);
  EXPECT_EQ(Int("GetWendrelHandle(" + N(array) + ", 2)"), 0);
  // Two nodes identify the line, since the square would have five; the array thus keeps the order
  // in which the records were selected.
  Int("GetHeaderWendrel(" + N(second) + ")");
  EXPECT_EQ(R().i[3], 2);

  EXPECT_EQ(Int("FormNetworkWendrels(0.001, 0, " + N(array) + ", 2)"), 0);
  EXPECT_EQ(R().i[1], array);
  // Forming the network splits the Wendrels where they cross and keeps the same array handle, so
  // the array now holds more than two. Later calls have to pass this new count, which is copied
  // before the next call overwrites I2.
  const int32_t count = R().i[2];
  EXPECT_GT(count, 2);
  EXPECT_EQ(Int("ContainmentOfNetworkWendrels(" + N(array) + ", " + N(count) + ", 2, 5, 0)"), 0);
  const int32_t region = R().i[1];
  ASSERT_NE(region, 0);
  EXPECT_NEAR(R().d[1], 50, 1e-6); // the west half of the square
  EXPECT_NEAR(R().x[1], 2.5, 1e-6);
  Int("DeleteWendrel(" + N(region) + ")");
  EXPECT_EQ(Int("DeleteWendrels(" + N(array) + ", " + N(count) + ")"), 0);
  EXPECT_EQ(Int("FormNetworkWendrels(0.001, 0, " + N(array) + ", 2)"), 0); // freed: skipped
  EXPECT_EQ(dnl_HandleCount(), baseline);
}

TEST_F(Geometry, HideJoinOverlapAndProfiles) {
  const int baseline = dnl_HandleCount();
  Make("gB", kSquareB);
  Make("gT", "AddLineSegmentWendrel(gT, 0, 0, -5, 5, 0, 15, 5, 0);");
  // The result is 0 whether or not anything was hidden; I2 tells the two apart.
  EXPECT_EQ(Int("HideWendrel(gB, gT, 1)"), 0);
  EXPECT_EQ(R().i[2], 1);
  EXPECT_EQ(Int("HideWendrel(0, gT, 1)"), 0);
  EXPECT_EQ(R().i[2], 0);

  // two lines meeting end to end join; the second is left empty
  Make("gA", "AddLineSegmentWendrel(gA, 0, 0, 0, 0, 0, 10, 0, 0);");
  Make("gC", "AddLineSegmentWendrel(gC, 0, 0, 10, 0, 0, 10, 10, 0);");
  // The shared end (10, 0) is stored once, so 2 + 2 nodes become 3. The emptied second Wendrel
  // keeps its handle and still has to be deleted below.
  EXPECT_EQ(Int("JoinWendrels(gA, gC)"), 1);
  Int("GetHeaderWendrel(gA)");
  EXPECT_EQ(R().i[3], 3);
  Int("GetHeaderWendrel(gC)");
  EXPECT_EQ(R().i[3], 0);

  // The path (0, 0), (10, 10), (10, 0), (0, 10) crosses itself at (5, 5), where its last segment
  // meets its first. The L-shaped gA merely turns a corner and does not count as overlapping.
  Make("gZ", "AddLineSegmentWendrel(gZ, 0, 0, 0, 0, 0, 10, 10, 0);\n"
             "AddLineSegmentWendrel(gZ, 0, 0, 10, 10, 0, 10, 0, 0);\n"
             "AddLineSegmentWendrel(gZ, 0, 0, 10, 0, 0, 0, 10, 0);");
  EXPECT_EQ(Int("CheckOverlapWendrel(gZ)"), 1);
  EXPECT_NE(R().i[2], 0);
  EXPECT_EQ(Int("CheckOverlapWendrel(gA)"), 0);

  // a profile: the point on the vertical through x = 5
  Make("gP", "AddLineSegmentWendrel(gP, 0, 0, 0, 0, 0, 10, 10, 0);");
  EXPECT_EQ(Int("LocateXWendrel(5, 0, gP)"), 0);
  EXPECT_NEAR(R().y[1], 5, 1e-9);
  EXPECT_EQ(Int("LocateXWendrel(50, 0, gP)"), -1);
  EXPECT_EQ(R().y[1], -9.99e29);
  EXPECT_EQ(Int("LocateXWendrel(5, 0, 0)"), -1);
  EXPECT_EQ(Int("BoundaryOfDtm(1, gP)"), 1);   // point 1 is no hull point: the engine's error
  EXPECT_EQ(Int("BoundaryOfDtm(999, gP)"), 0); // no such point: skipped
  EXPECT_EQ(Int("BoundaryOfDtm(1, 0)"), 0);
  for (const char *name : {"gB", "gT", "gA", "gC", "gZ", "gP"})
    Int(std::string("DeleteWendrel(") + name + ")");
  EXPECT_EQ(dnl_HandleCount(), baseline);
}

// WendrelHead hands out node handles that the macro does not free by itself. The unchanged count
// shows that deleting a Wendrel also drops the handles of its nodes; otherwise they would pile up
// with each turn of the loop.
TEST_F(Geometry, TenThousandWendrelsMadeAndFreed) {
  const int baseline = dnl_HandleCount();
  Eval(Next(), "for (v = 0; v < 10000; v = v + 1) { f = NewWendrel(); "
               "AddLineSegmentWendrel(f, 0, 0, 0, 0, 0, v, 1, 0); WendrelHead(f); "
               "gC = CopyWendrel(f); DeleteWendrel(f); DeleteWendrels(gC, 1); }");
  EXPECT_EQ(dnl_HandleCount(), baseline);
}

TEST_F(Geometry, AcceptanceMacroStationsOffsetsAndIntersects) {
  corvex::testing::DnlTestHost testHost;
  const std::filesystem::path data = std::filesystem::path(__FILE__).parent_path() / "data";
  ASSERT_EQ(testHost.Compile((data / "wendrel.dnl").string()), 1) << S(0) << S(1);
  corvex::testing::DnlTestHost::Prime();
  // Taken after compiling and priming, so the baseline covers just what the macro itself leaves
  // behind.
  const int baseline = dnl_HandleCount();
  const corvex::testing::DnlTestHost::Run run = testHost.Execute("wendrel");
  EXPECT_EQ(corvex::testing::DnlTestHost::Transcript(run),
            corvex::testing::ReadFile((data / "wendrel.expected").string()));
  EXPECT_EQ(dnl_HandleCount(), baseline);
  view_SetCurrent(0);
}

TEST_F(Geometry, TieVerticalMovesOrAddsTheEndOnTheReference) {
  // A section line from (0, 0) to (10, 2) tied to the level line y = -3.
  const int32_t w = Make("gS", "AddLineSegmentWendrel(gS, 0, 0, 0, 0, 0, 10, 2, 0);");
  Make("gR", "AddLineSegmentWendrel(gR, 0, 0, -20, -3, 0, 20, -3, 0);");
  Wendrel *line = dnl_WendrelOf(w);
  ASSERT_NE(line, nullptr);
  // Both stations are read before the calls because first and last point to other nodes once an
  // end has been added.
  const double lastStation = line->last->station, firstStation = line->first->station;
  // The right end drops from y = 2 to -3, so a node is added 5 further along at (10, -3). The left
  // end drops from 0 to -3, and its new node lies 3 before the old first station. The result is 0
  // even when a Wendrel is missing, so the node count carries the proof.
  EXPECT_EQ(Int("TieVerticalWendrel(0, 1, gR, gS)"), 0);
  ASSERT_EQ(line->count, 3);
  EXPECT_EQ(line->last->point.x, 10);
  EXPECT_EQ(line->last->point.y, -3);
  EXPECT_NEAR(line->last->station, lastStation + 5, 1e-9);
  // Any other end: the end of smaller x, the station less the rise.
  EXPECT_EQ(Int("TieVerticalWendrel(0, 0, gR, gS)"), 0);
  ASSERT_EQ(line->count, 4);
  EXPECT_EQ(line->first->point.x, 0);
  EXPECT_EQ(line->first->point.y, -3);
  EXPECT_NEAR(line->first->station, firstStation - 3, 1e-9);
  // An end already on the reference stays where it is.
  EXPECT_EQ(Int("TieVerticalWendrel(0, 1, gR, gS)"), 0);
  EXPECT_EQ(line->count, 4);
  EXPECT_EQ(Int("TieVerticalWendrel(0, 1, 0, gS)"), 0);
  EXPECT_EQ(Int("TieVerticalWendrel(0, 1, gR, 0)"), 0);
  EXPECT_EQ(line->count, 4);
}

} // namespace
