// Splining, linearising, the station plan, transforms, profiles and the listing.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "test_util.h"

// Present once the library has its area operations.
extern "C" void WDRL_AreaOfWendrel(const Wendrel *w, double *area, GEO_Point *centre,
                                   int *clockwise) __attribute__((weak));

using wtest::P;
using wtest::Poly;

namespace {

// An entry of -1 leaves the curves of its class as they are. That differs from 0, which turns them
// into straight segments without adding nodes.
constexpr int32_t kKeep = -1;

// A clockwise arc of radius 10 starting at (0, 0) about (10, 0) through `degrees`.
void arc(Wendrel *w, double degrees) {
  // The start lies due west of the centre and the angle is counted clockwise from there: 90
  // degrees ends at (10, 10). The end has elevation 8 against 0 at the start, so elevations along
  // the chords can be checked.
  double a = degrees * wtest::kPi / 180;
  GEO_Point3d s = P(0, 0, 0), c = P(10, 0, 0), e = P(10 - 10 * std::cos(a), 10 * std::sin(a), 8);
  double r = 10;
  int error = -1;
  WDRL_AddArcSegmentWendrel(w, 1, 1, 1, 2, &s, &c, &e, &r, &error);
  ASSERT_EQ(error, WDRL_OK);
}

// The table has eight entries, looked up by position: arcs use entry 3, spirals 4 and B-splines 5.
// The order must match what the library reads, or the counts would apply to another class.
std::vector<int32_t> table(int32_t arcs, int32_t spirals = kKeep, int32_t bsplines = kKeep) {
  return {kKeep, kKeep, kKeep, arcs, spirals, bsplines, kKeep, kKeep};
}

// Changes w in place. The default maximum is far above the counts asked for in the tests, so it
// has no effect unless a test lowers it.
void linearise(Wendrel *w, const std::vector<int32_t> &t, int maximum = 1000) {
  int error = -1;
  WDRL_LinearizeWendrel(t.data(), maximum, w, &error);
  ASSERT_EQ(error, WDRL_OK);
}

// New nodes must lie on the arc, not on its chord. With 8 chords over 90 degrees at radius 10 the
// middle of a chord is about 0.05 inside the circle, far more than the tolerance.
void expectOnCircle(const Poly &p, double cx, double cy, double r) {
  for (const WendrelNode *n = p.w.first; n; n = n->next)
    EXPECT_NEAR(std::hypot(n->point.x - cx, n->point.y - cy), r, 1e-9);
}

// The listing takes a plain function with no context argument, so the lines are gathered in a
// variable shared by the file; clear it before each listing.
std::vector<std::string> listed;
void collect(const char *line) { listed.emplace_back(line); }

// Turns counterclockwise about the origin by the degrees in context. Both results are computed
// before either coordinate is overwritten, since each needs the old x and y.
void rotate(void *context, void *, double *x, double *y, double *) {
  double a = *static_cast<double *>(context) * wtest::kPi / 180;
  double nx = *x * std::cos(a) - *y * std::sin(a), ny = *x * std::sin(a) + *y * std::cos(a);
  *x = nx;
  *y = ny;
}

void scaleBy(void *context, void *, double *x, double *y, double *) {
  double f = *static_cast<double *>(context);
  *x *= f;
  *y *= f;
}

} // namespace

TEST(WendrelLinearise, ArcsBecomeChords) {
  // The entry is 8 both times, yet 270 degrees give 16 chords: a long arc gets more chords than
  // the entry says.
  struct Case {
    double degrees;
    int chords;
  } cases[] = {{90, 8}, {270, 16}};
  for (const Case &k : cases) {
    Poly p;
    arc(p.get(), k.degrees);
    double start = 0;
    int error = -1;
    // Stations are set while the curve is still an arc, so its ends hold 0 and the arc length. The
    // new nodes then get stations by distance along the arc, not along the chords: for 90 degrees
    // node 4 of 8 stands at 7.854, with elevation 4.
    WDRL_StationPlanWendrel(p.get(), 0, &start, &error);
    const double length = 10 * k.degrees * wtest::kPi / 180;
    linearise(p.get(), table(8));
    ASSERT_EQ(p->count, k.chords + 1) << k.degrees;
    EXPECT_TRUE(wtest::Consistent(p.w));
    expectOnCircle(p, 10, 0, 10);
    for (int i = 0; i <= k.chords; ++i) {
      const WendrelNode *n = p.node(i);
      EXPECT_EQ(wtest::classOf(n), WDRL_CLASS_LINE);
      EXPECT_EQ(n->curve, nullptr);
      EXPECT_NEAR(n->station, length * i / k.chords, 1e-9) << i;
      EXPECT_NEAR(n->point.z, 8.0 * i / k.chords, 1e-9) << i;
      // These nodes were inserted between the arc's own two and carry no point index.
      if (i > 0 && i < k.chords) {
        EXPECT_EQ(n->index, -1);
      }
    }
  }
}

TEST(WendrelLinearise, TheMaximumCapsTheChords) {
  Poly p;
  arc(p.get(), 270);
  linearise(p.get(), table(8), 10);
  EXPECT_EQ(p->count, 11) << "16 chords capped at 10";
}

TEST(WendrelLinearise, KeptAndHiddenCurvesStay) {
  Poly p;
  GEO_Point3d back = P(0, -200), pi = P(0, 0), ahead = P(200, 200);
  double lengths[2] = {60, 60}, overrun = 0;
  int error = -1;
  WDRL_AddSimpleSpiralCurveWendrel(p.get(), 0, 1, &back, &pi, &ahead, lengths, 100, &overrun,
                                   &error);
  ASSERT_EQ(error, WDRL_OK);
  // Spiral, arc and spiral: three segments on four nodes.
  ASSERT_EQ(p->count, 4);
  linearise(p.get(), table(4, kKeep));
  // Four chords add three nodes, so the second spiral now starts at node 5 instead of node 2.
  ASSERT_EQ(p->count, 7) << "the arc in 4 chords, the spirals kept";
  EXPECT_EQ(wtest::classOf(p.node(0)), WDRL_CLASS_SPIRAL);
  EXPECT_EQ(wtest::classOf(p.node(1)), WDRL_CLASS_LINE);
  EXPECT_EQ(wtest::classOf(p.node(5)), WDRL_CLASS_SPIRAL);

  Poly hidden;
  arc(hidden.get(), 90);
  // An arc that is not visible is passed over, although the table asks for 8 chords.
  hidden.node(0)->flags &= ~WDRL_FLAG_VISIBLE;
  linearise(hidden.get(), table(8));
  EXPECT_EQ(hidden->count, 2);
  EXPECT_EQ(wtest::classOf(hidden.node(0)), WDRL_CLASS_ARC);
}

TEST(WendrelLinearise, BsplinesBecomeTheirChordsOrMoveOntoTheCurve) {
  Poly p;
  wtest::lines(p.get(), {P(0, 0), P(10, 0), P(20, 10), P(30, 10)});
  int error = -1;
  WDRL_BsplineWendrel(p.get(), &error);
  ASSERT_EQ(error, WDRL_OK);
  // The last node starts no span and is left out.
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(wtest::classOf(p.node(i)), WDRL_CLASS_BSPLINE);
  ASSERT_NE(p.node(1)->curve, nullptr);
  WendrelSegment span;
  WDRL_GetSegmentWendrel(p.get(), p.node(1), &span);
  // The stored length is that of the curve through its four control points, not the distance
  // between the nodes.
  EXPECT_DOUBLE_EQ(p.node(1)->curve->length, GEO_LengthOfBspline(span.control));

  // Linearising changes its argument, and the splined polyline is needed again below with another
  // table.
  Poly chords;
  WDRL_CopyWendrel(chords.get(), p.get(), &error);
  linearise(chords.get(), table(kKeep, kKeep, 0));
  EXPECT_EQ(chords->count, 4);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(wtest::classOf(chords.node(i)), WDRL_CLASS_LINE);
  EXPECT_EQ(chords.node(1)->point.x, 10) << "entry 0 keeps the nodes";

  // Two chords per span: the nodes move onto the curve, which passes through
  // (C0 + 4 C1 + C2) / 6 at each node.
  linearise(p.get(), table(kKeep, kKeep, 2));
  // Three spans of two chords make six segments on seven nodes; the old node 1 is now node 2, and
  // node 3 is the middle of the second span.
  ASSERT_EQ(p->count, 7);
  // Node 1 (10, 0) has neighbours (0, 0) and (20, 10): the curve passes (10, 10 / 6).
  const WendrelNode *n = p.node(2);
  EXPECT_NEAR(n->point.x, 10, 1e-9);
  EXPECT_NEAR(n->point.y, 10.0 / 6, 1e-9);
  // The span from (10, 0) to (20, 10) passes its middle at (15, 5).
  EXPECT_NEAR(p.node(3)->point.x, 15, 1e-9);
  EXPECT_NEAR(p.node(3)->point.y, 5, 1e-9);
  for (const WendrelNode *m = p.w.first; m; m = m->next)
    EXPECT_EQ(wtest::classOf(m), WDRL_CLASS_LINE);
}

TEST(WendrelLinearise, RunningOutOfMemoryKeepsTheDoneChords) {
  const std::vector<int32_t> t = table(8);
  // Round k lets k allocations succeed and fails the ones after. The rounds go on until a run
  // needs no more than k, which means nothing failed; the limit of 1000 stops the loop should that
  // not happen.
  for (long k = 0;; ++k) {
    ASSERT_LT(k, 1000);
    Poly p;
    arc(p.get(), 90);
    int error = -1;
    // Counting starts after the arc is built, so just the allocations of the linearising are
    // counted and made to fail.
    suite::testing::ResetAllocationCount();
    suite::testing::FailAllocationsAfter(k);
    WDRL_LinearizeWendrel(t.data(), 1000, p.get(), &error);
    // Read before failing is switched off, and that in turn comes before the checks, which may
    // allocate themselves.
    long used = suite::testing::AllocationCount();
    suite::testing::StopFailingAllocations();
    ASSERT_TRUE(wtest::Consistent(p.w));
    // Holds for a partial result as well: nodes inserted before the failure are already in their
    // final place on the arc.
    expectOnCircle(p, 10, 0, 10);
    if (used <= k) {
      EXPECT_EQ(error, WDRL_OK);
      EXPECT_EQ(p->count, 9);
      break;
    }
    EXPECT_EQ(error, WDRL_ERROR_MEMORY) << k;
    EXPECT_LT(p->count, 9);
    EXPECT_EQ(wtest::classOf(p.w.last), WDRL_CLASS_LINE);
  }
}

TEST(WendrelSplining, OverhauserLengthsAfterTheUpdate) {
  Poly p;
  wtest::lines(p.get(), {P(0, 0), P(10, 0), P(20, 10), P(30, 10)});
  int error = -1;
  WDRL_OverhauserSplineWendrel(p.get(), &error);
  ASSERT_EQ(error, WDRL_OK);
  for (int i = 0; i < 4; ++i)
    ASSERT_EQ(wtest::classOf(p.node(i)), WDRL_CLASS_OVERHAUSER);
  double first = p.node(0)->curve->length;
  WendrelSegment s;
  // An Overhauser segment depends on its neighbours, so its length can be out of date once they
  // change class. The update has to follow the splining for the stored lengths to fit the final
  // shape.
  WDRL_UpdateOverhauserSplineWendrel(p.get(), &error);
  ASSERT_EQ(error, WDRL_OK);
  WDRL_GetSegmentWendrel(p.get(), p.node(0), &s);
  EXPECT_NEAR(p.node(0)->curve->length, GEO_LengthOfOverhauserSpline(s.control), 1e-12);
  EXPECT_NE(p.node(0)->curve->length, first)
      << "formed while the next node was still a line: its end tangent changes";

  Poly empty;
  // With no nodes there is no segment to form and error is not touched. A caller must set it
  // beforehand to tell success from a leftover value.
  error = 7;
  WDRL_BsplineWendrel(empty.get(), &error);
  WDRL_OverhauserSplineWendrel(empty.get(), &error);
  EXPECT_EQ(error, 7) << "written by the formings only";
}

TEST(WendrelStationPlan, StationsFromTheStart) {
  Poly p;
  wtest::lines(p.get(), {P(0, 0), P(10, 0), P(10, 20)});
  double start = 1000;
  int error = -1;
  // The result is the station of the last node: 1000 + 10 + 20.
  EXPECT_DOUBLE_EQ(WDRL_StationPlanWendrel(p.get(), 0, &start, &error), 1030);
  EXPECT_EQ(error, WDRL_OK);
  EXPECT_DOUBLE_EQ(p.node(0)->station, 1000);
  EXPECT_DOUBLE_EQ(p.node(1)->station, 1010);
  EXPECT_DOUBLE_EQ(p.node(2)->station, 1030);

  // A chord definition stations the arc in chords and is stored x100.
  Poly a;
  GEO_Point3d s = P(0, 0), c = P(100, 0);
  double angle = 0.5; // 50 of arc on radius 100
  GEO_Point3d e = P(100 - 100 * std::cos(angle), 100 * std::sin(angle));
  double r = 100;
  WDRL_AddArcSegmentWendrel(a.get(), 1, 1, 1, 2, &s, &c, &e, &r, &error);
  start = 0;
  // A chord of 100 on radius 100 spans 60 degrees, or 1.0472 radians. The arc covers 0.5 radians,
  // so its length is 0.5 / 1.0472 of a hundred, 47.746, instead of the 50 measured along the
  // curve.
  EXPECT_NEAR(WDRL_StationPlanWendrel(a.get(), 100, &start, &error), 47.7464829276, 1e-8);
  EXPECT_EQ(a->curveDefinition, 10000);

  // A definition that does not fit the stored field changes nothing.
  error = 0;
  start = 5;
  // 400 would be stored as 40000, more than the field holds. The start station is returned
  // unchanged, and the nodes keep the stations of the earlier call, 1030 at the end.
  EXPECT_EQ(WDRL_StationPlanWendrel(p.get(), 400, &start, &error), 5);
  EXPECT_EQ(error, WDRL_ERROR_RANGE);
  EXPECT_EQ(p->curveDefinition, 0);
  EXPECT_DOUBLE_EQ(p.node(2)->station, 1030);

  Poly empty;
  start = 12;
  EXPECT_EQ(WDRL_StationPlanWendrel(empty.get(), 0, &start, &error), 12);
}

TEST(WendrelTransform, RectangleFlag) {
  // The flag tells whether the result is still a rectangle with sides along the axes, which 30
  // degrees destroys and a quarter turn does not.
  struct Case {
    double degrees;
    int flag;
  } cases[] = {{30, 0}, {90, 1}, {0, 1}};
  for (const Case &k : cases) {
    Poly p;
    wtest::lines(p.get(), {P(0, 0), P(0, 10), P(20, 10), P(20, 0), P(0, 0)});
    int flag = -1;
    GEO_Rect moved{};
    double degrees = k.degrees;
    // The fourth argument scales curve lengths; a rotation keeps them, so it is 1.
    WDRL_TransformWendrel(p.get(), &degrees, nullptr, 1, &flag, &moved, rotate);
    EXPECT_EQ(flag, k.flag) << k.degrees;
    if (k.degrees == 90) {
      // A quarter turn sends (x, y) to (-y, x): the box 20 wide and 10 high now reaches from -10
      // to 0 in x and up to 20 in y, and the corner (20, 10) goes to (-10, 20).
      EXPECT_NEAR(moved.xmin, -10, 1e-9);
      EXPECT_NEAR(moved.xmax, 0, 1e-9);
      EXPECT_NEAR(moved.ymax, 20, 1e-9);
      EXPECT_NEAR(p.node(2)->point.x, -10, 1e-9);
    }
  }
}

TEST(WendrelTransform, CurvesScaleWithTheirLengths) {
  // An arc, a parabola and a B-spline span, all scaled by 2.
  Poly p;
  arc(p.get(), 90);
  GEO_Point3d pi = P(20, 20), end = P(30, 10);
  double t1 = std::hypot(10, 10), t2 = std::hypot(10, 10);
  int error = 0;
  GEO_Point3d start = p.w.last->point;
  WDRL_AddParabolaSegmentWendrel(p.get(), 3, &start, &pi, &end, &t1, &t2, &error);
  ASSERT_EQ(error, WDRL_OK);
  // Two more lines follow so that the segment turned into a B-spline below has a node beyond its
  // end to serve as the fourth control point.
  GEO_Point3d more = P(40, 10), further = P(50, 20);
  WDRL_AddLineSegmentWendrel(p.get(), 4, 5, &end, &more, &error);
  WDRL_AddLineSegmentWendrel(p.get(), 5, 6, &more, &further, &error);
  double zero = 0;
  GEO_Point3d origin = P(0, 0);
  WDRL_FormSegmentWendrel(p.get(), p.node(2), WDRL_CLASS_BSPLINE, 0, -1, &origin, &zero, &zero,
                          &zero, &error);
  ASSERT_EQ(error, WDRL_OK);
  // Copied now because the transform overwrites the curve data in place.
  const double arcLength = p.node(0)->curve->length, parabola = p.node(1)->curve->length;
  const double spline = p.node(2)->curve->length;

  double f = 2;
  int flag = -1;
  GEO_Rect moved{};
  // The factor goes in twice: through the context to move the points, and as the scale for radii,
  // tangent lengths and curve lengths, which the callback does not see. The two must agree.
  WDRL_TransformWendrel(p.get(), &f, nullptr, f, &flag, &moved, scaleBy);
  EXPECT_EQ(flag, 0);
  const WendrelCurveData *a = p.node(0)->curve, *b = p.node(1)->curve, *c = p.node(2)->curve;
  EXPECT_DOUBLE_EQ(a->point.x, 20);
  EXPECT_DOUBLE_EQ(a->value1, 20);
  EXPECT_DOUBLE_EQ(a->length, 2 * arcLength);
  EXPECT_DOUBLE_EQ(b->point.x, 40) << "the parabola's PI";
  EXPECT_DOUBLE_EQ(b->point.y, 40);
  EXPECT_DOUBLE_EQ(b->value1, 2 * t1);
  EXPECT_DOUBLE_EQ(b->length, 2 * parabola);
  EXPECT_NEAR(c->length, 2 * spline, 1e-9) << "the spline's length from its moved points";
  EXPECT_DOUBLE_EQ(p.node(4)->point.x, 100) << "every node after the curves too";
  // The loose tolerance leaves room for extents slightly wider than the points.
  EXPECT_NEAR(p->extents.xmax, 100, 1e-3);
}

TEST(WendrelTransform, ProfileFromAStationedPolyline) {
  Poly p;
  wtest::lines(p.get(), {P(100, 100, 10), P(103, 104, 12), P(103, 110, WDRL_NO_ELEVATION)});
  double start = 500;
  int error = -1;
  // Stations must be set first, as the transform turns them into x. The segments are 5 (3 by 4)
  // and 6 long, giving 500, 505 and 511.
  WDRL_StationPlanWendrel(p.get(), 0, &start, &error);
  // The elevation moves to y, and z is left without one. The extents have to follow, from around x
  // = 100 to the range 500 to 511.
  WDRL_Transform3DToProfileWendrel(p.get());
  EXPECT_DOUBLE_EQ(p.node(1)->point.x, 505);
  EXPECT_DOUBLE_EQ(p.node(1)->point.y, 12);
  EXPECT_LT(p.node(1)->point.z, WDRL_NO_ELEVATION_LIMIT);
  EXPECT_DOUBLE_EQ(p.node(2)->point.x, 511);
  EXPECT_GE(p->extents.xmax, 511);
  EXPECT_LE(p->extents.xmin, 500);
}

TEST(WendrelListing, LinesAsWritten) {
  Poly square;
  wtest::lines(square.get(), {P(0, 0, 12.5), P(0, 10, WDRL_NO_ELEVATION), P(10, 10, 1),
                              P(10, 0, 1), P(0, 0, 1)});
  square->index = 7;
  square->mod = 1;
  square.node(1)->flags |= WDRL_FLAG_BREAK;
  Wendrel both[2];
  // A plain copy of the header that shares its nodes with square. It is made after index and mod
  // are set, since those are copied by value, and both[0] must not be freed as well.
  both[0] = square.w;
  WDRL_InitializeWendrel(&both[1]);
  listed.clear();
  // The title contains printf directives, which must come out as ordinary text and not be
  // interpreted.
  WDRL_ListWendrels(both, 2, "50%s %n done", 3, collect);

  // The area line as the area operations give it (0 without them).
  auto areaLine = [](const Wendrel &w, int closed) {
    double area = 0;
    GEO_Point centre{};
    int clockwise = 0;
    // A weak function that is not linked in has a null address, so it is tested before the call;
    // area and direction then stay 0.
    if (WDRL_AreaOfWendrel)
      WDRL_AreaOfWendrel(&w, &area, &centre, &clockwise);
    char text[100];
    std::snprintf(text, sizeof text, "closed %d   area %.3f    clockwise %d", closed, area,
                  clockwise);
    return std::string(text);
  };
  // The nodes go up, right, down and back round a square of side 10: area 100, clockwise.
  if (WDRL_AreaOfWendrel) {
    EXPECT_EQ(areaLine(square.w, 1), "closed 1   area 100.000    clockwise 1");
  }
  // A node without an elevation is listed without its z, and b shows the break flag set on node 1.
  // An empty polyline still gets its title, area and count lines.
  std::vector<std::string> expected = {
      "wendrel[0]    50%s %n done",
      areaLine(both[0], 1),
      "n 5  index 7  mod 1",
      "x 0.000  y 0.000  z 12.500  c 2  v 1  b 0  i 1",
      "x 0.000  y 10.000  c 2  v 1  b 1  i 2",
      "x 10.000  y 10.000  z 1.000  c 2  v 1  b 0  i 3",
      "x 10.000  y 0.000  z 1.000  c 2  v 1  b 0  i 4",
      "x 0.000  y 0.000  z 1.000  c 2  v 1  b 0  i 5",
      "wendrel[1]    50%s %n done",
      areaLine(both[1], 0),
      "n 0  index -1  mod 0",
  };
  EXPECT_EQ(listed, expected);

  // Without a line function nothing is passed on.
  listed.clear();
  WDRL_ListWendrels(both, 2, nullptr, 3, nullptr);
  EXPECT_TRUE(listed.empty());
}
