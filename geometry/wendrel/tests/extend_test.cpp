// Extending polylines at their ends: moved or added end nodes, arcs continued or left along
// their tangent, zero-length end segments, and hidden tangent stubs at both ends.
#include <cmath>

#include "test_util.h"

using namespace wtest;

namespace {

// Assigns stations along the plan length, with start as the station of the first node. A failed
// ASSERT leaves only this helper, so the calling test would carry on.
void station(Wendrel *w, double start = 0) {
  int error = -1;
  WDRL_StationPlanWendrel(w, 0, &start, &error);
  ASSERT_EQ(error, WDRL_OK);
}

// Clockwise quarter circle of radius 10 about the origin from (0, 10) to (10, 0).
void quarterCircle(Wendrel *w) {
  GEO_Point3d s = P(0, 10), c = P(0, 0), e = P(10, 0);
  // Must agree with the distance of both end points from the centre.
  double r = 10;
  int error = -1;
  WDRL_AddArcSegmentWendrel(w, 1, 1, 7, 2, &s, &c, &e, &r, &error);
  ASSERT_EQ(error, WDRL_OK);
}

} // namespace

// The fourth argument chooses between moving the old end node (0) and adding one beyond it (1).
// Position, station, elevation and visibility of the new start must be equal in both cases; only
// the node count and the fate of the old start differ.
TEST(WendrelExtend, LineStartMovedOrAdded) {
  struct Case {
    int newNode;
    int count;
  } cases[] = {{0, 2}, {1, 3}};
  for (const Case &c : cases) {
    Poly p;
    lines(p.get(), {P(0, 0, 1), P(10, 0, 2)});
    station(p.get());
    int error = -1;
    EXPECT_EQ(WDRL_ExtendStartWendrel(p.get(), 0, c.newNode, 5, 0, &error), 1);
    EXPECT_EQ(error, WDRL_OK);
    ASSERT_TRUE(Consistent(p.w));
    EXPECT_EQ(p->count, c.count);
    EXPECT_NEAR(p->first->point.x, -5, 1e-12);
    EXPECT_NEAR(p->first->point.y, 0, 1e-12);
    // The line climbs from 1 to 2 over 10 units, a slope of 0.1, so going back 5 gives 1 - 0.5.
    EXPECT_NEAR(p->first->point.z, 0.5, 1e-12); // elevation extrapolated
    EXPECT_NEAR(p->first->station, -5, 1e-12);
    EXPECT_FALSE(visibleOf(p->first));
    EXPECT_LE(p->extents.xmin, -5);
    if (c.newNode) {
      EXPECT_EQ(p.node(1)->point.x, 0);
      EXPECT_EQ(p.node(1)->station, 0);
    }
  }
}

// The segment (0, 0) to (6, 8) has length 10 and direction (0.6, 0.8), so 5 more units add (3, 4).
// Stations start at 100, which makes the new end 100 + 10 + 5.
TEST(WendrelExtend, LineEndAddsNodeWithStation) {
  Poly p;
  lines(p.get(), {P(0, 0), P(6, 8)});
  station(p.get(), 100);
  int error = -1;
  EXPECT_EQ(WDRL_ExtendEndWendrel(p.get(), 0, 1, 5, 1, &error), 1);
  ASSERT_EQ(p->count, 3);
  EXPECT_NEAR(p->last->point.x, 9, 1e-12);
  EXPECT_NEAR(p->last->point.y, 12, 1e-12);
  EXPECT_NEAR(p->last->station, 115, 1e-12);
  // The added segment starts at the old end node, so that node carries its visibility and class.
  EXPECT_TRUE(visibleOf(p.node(1)));
  EXPECT_EQ(classOf(p.node(1)), WDRL_CLASS_LINE);
}

// A straight extension cannot be made by moving the end of an arc, since the point would leave the
// circle. A line is therefore added even when no new node was asked for, and the arc keeps its
// length of 5 pi.
TEST(WendrelExtend, ArcStartAlongTangentAlwaysAddsLine) {
  for (int newNode : {0, 1}) {
    Poly p;
    quarterCircle(p.get());
    int error = -1;
    EXPECT_EQ(WDRL_ExtendStartWendrel(p.get(), 0, newNode, 3, 1, &error), 1);
    ASSERT_EQ(p->count, 3);
    // Clockwise from (0, 10) the arc heads east; backwards along the tangent is west.
    EXPECT_NEAR(p->first->point.x, -3, 1e-9);
    EXPECT_NEAR(p->first->point.y, 10, 1e-9);
    EXPECT_EQ(classOf(p->first), WDRL_CLASS_LINE);
    EXPECT_EQ(classOf(p.node(1)), WDRL_CLASS_ARC);
    EXPECT_NEAR(p.node(1)->curve->length, 5 * kPi, 1e-9);
  }
}

// With the third argument 0 the quarter circle itself grows. The requested 100 is more than the
// rest of the circle, so the length is capped 0.001 short of the full circumference; if the ends
// met, start and end would no longer describe a sweep.
TEST(WendrelExtend, ArcContinuedStopsShortOfFullCircle) {
  Poly p;
  quarterCircle(p.get());
  station(p.get());
  const double before = p->last->station;
  int error = -1;
  EXPECT_EQ(WDRL_ExtendEndWendrel(p.get(), 1, 0, 100, 1, &error), 1);
  ASSERT_EQ(p->count, 2);
  const double full = 2 * kPi * 10 - 0.001;
  EXPECT_EQ(classOf(p->first), WDRL_CLASS_ARC);
  EXPECT_NEAR(p->first->curve->length, full, 1e-9);
  // The station grows by what was really added, about 47.12, and not by the requested 100.
  EXPECT_NEAR(p->last->station, before + (full - 5 * kPi), 1e-9);
  // The end lies 0.001 of arc short of the start, on the circle.
  EXPECT_NEAR(std::hypot(p->last->point.x, p->last->point.y), 10, 1e-9);
  // Over so short a distance chord and arc are practically equal, so the gap can be measured as a
  // straight line.
  EXPECT_NEAR(std::hypot(p->last->point.x - 0, p->last->point.y - 10), 0.001, 1e-6);
  // The arc was built with a curve id of its own; once lengthened it no longer carries one.
  EXPECT_EQ(p->first->curve->curveId, -1);
}

// The parabola is held by its two tangent lengths, 10 and the square root of 200. Moving the start
// back 5 along the first tangent makes that one 15 and leaves the second alone, and the length,
// kept as their sum, grows by 5 too.
TEST(WendrelExtend, ParabolaStartGrowsFirstTangent) {
  Poly p;
  GEO_Point3d s = P(0, 0), pi = P(10, 0), e = P(20, 10);
  double t1 = 10, t2 = std::sqrt(200.0);
  int error = 0;
  WDRL_AddParabolaSegmentWendrel(p.get(), 3, &s, &pi, &e, &t1, &t2, &error);
  ASSERT_EQ(error, WDRL_OK);
  ASSERT_EQ(WDRL_ExtendStartWendrel(p.get(), 0, 0, 5, 1, &error), 1);
  EXPECT_NEAR(p->first->point.x, -5, 1e-12);
  EXPECT_EQ(classOf(p->first), WDRL_CLASS_PARABOLA);
  EXPECT_NEAR(p->first->curve->value1, 15, 1e-12);
  EXPECT_NEAR(p->first->curve->value2, t2, 1e-12);
  EXPECT_NEAR(p->first->curve->length, 15 + t2, 1e-12);
}

// Two nodes share (0, 0), so the first segment gives no direction; it comes from the segment to
// (10, 0). The coincident pair stays and a fourth node goes in front, although moving the end was
// asked for.
TEST(WendrelExtend, ZeroLengthEndSegmentIsSkippedWithNewNode) {
  Poly p;
  lines(p.get(), {P(0, 0), P(0, 0), P(10, 0)});
  int error = -1;
  EXPECT_EQ(WDRL_ExtendStartWendrel(p.get(), 0, 0, 5, 1, &error), 1);
  ASSERT_EQ(p->count, 4);
  EXPECT_NEAR(p->first->point.x, -5, 1e-12);
  EXPECT_EQ(p.node(1)->point.x, 0);
  EXPECT_EQ(p.node(2)->point.x, 0);
}

// A return of 0 with the polyline untouched covers three cases: a distance too small to matter,
// coincident points that give no direction, and a single node without a segment.
TEST(WendrelExtend, NothingToExtend) {
  Poly p;
  lines(p.get(), {P(0, 0), P(10, 0)});
  int error = -1;
  EXPECT_EQ(WDRL_ExtendStartWendrel(p.get(), 0, 0, 0.00009, 1, &error), 0);
  EXPECT_EQ(WDRL_ExtendEndWendrel(p.get(), 0, 1, 0.00009, 1, &error), 0);
  EXPECT_EQ(p->count, 2);
  EXPECT_EQ(p->first->point.x, 0);
  EXPECT_EQ(p->last->point.x, 10);

  Poly zero;
  lines(zero.get(), {P(1, 1), P(1, 1)});
  EXPECT_EQ(WDRL_ExtendEndWendrel(zero.get(), 0, 0, 5, 1, &error), 0);
  Poly single;
  GEO_Point3d q = P(1, 1);
  WDRL_InsertNodeWendrel(single.get(), nullptr, 1, &q, &error);
  EXPECT_EQ(WDRL_ExtendStartWendrel(single.get(), 0, 0, 5, 1, &error), 0);
}

TEST(WendrelExtend, NewNodeAllocationFailureIsReported) {
  Poly p;
  lines(p.get(), {P(0, 0), P(10, 0)});
  int error = 0;
  {
    // Makes the first allocation fail, which is the one for the added node. The block ends before
    // the checks.
    suite::testing::AllocationFailure guard(0);
    EXPECT_EQ(WDRL_ExtendEndWendrel(p.get(), 0, 1, 5, 1, &error), 0);
  }
  EXPECT_EQ(error, WDRL_ERROR_MEMORY);
  EXPECT_EQ(p->count, 2);
  EXPECT_TRUE(Consistent(p.w));
}

// Both ends get a hidden stub along their tangent. The caller's range grows by the full 10 to -10
// and 110, while the stubs end 0.0001 earlier, at stations -9.9999 and 109.9999, so they stay
// strictly inside it.
TEST(WendrelExtendBoth, HiddenTangentStubsAndStations) {
  Poly p;
  lines(p.get(), {P(0, 0, 4), P(50, 0, 4), P(50, 50, 4)});
  station(p.get());
  double start = 0, end = 100;
  EXPECT_EQ(WDRL_ExtendWendrel(p.get(), 10, &start, &end), 1);
  EXPECT_DOUBLE_EQ(start, -10);
  EXPECT_DOUBLE_EQ(end, 110);
  ASSERT_EQ(p->count, 5);
  ASSERT_TRUE(Consistent(p.w));
  EXPECT_NEAR(p->first->station, -9.9999, 1e-9);
  EXPECT_NEAR(p->last->station, 109.9999, 1e-9);
  EXPECT_NEAR(p->first->point.x, -9.9999, 1e-9);
  EXPECT_NEAR(p->last->point.y, 59.9999, 1e-9);
  EXPECT_NEAR(p->last->point.x, 50, 1e-9);
  // The stubs carry a z below the limit instead of the 4 of their neighbours, so they do not
  // pretend to have a known elevation.
  EXPECT_LT(p->first->point.z, WDRL_NO_ELEVATION_LIMIT);
  EXPECT_LT(p->last->point.z, WDRL_NO_ELEVATION_LIMIT);
  EXPECT_FALSE(visibleOf(p->first));
  // Node 3 is the old last node, moved up by the new start, and it begins the end stub.
  EXPECT_FALSE(visibleOf(p.node(3)));
  EXPECT_TRUE(visibleOf(p.node(1)));
}

// Each end is treated by itself. The line at the start gets a stub, so 3 nodes become 4 and the
// start station drops to -10; the spline at the end gets none, so its station must stay as it was.
// A closed polyline has no free ends and is refused.
TEST(WendrelExtendBoth, SplineEndLeftAloneClosedRefused) {
  Poly p;
  lines(p.get(), {P(0, 0), P(10, 0)});
  GEO_Point3d a = P(10, 0), b = P(20, 5);
  int error = -1;
  WDRL_AddOverhauserSplineSegmentWendrel(p.get(), 2, 3, &a, &b, &error);
  ASSERT_EQ(error, WDRL_OK);
  station(p.get());
  double start = 0, end = p->last->station;
  const double oldEnd = end;
  EXPECT_EQ(WDRL_ExtendWendrel(p.get(), 10, &start, &end), 1);
  EXPECT_EQ(p->count, 4);
  EXPECT_DOUBLE_EQ(start, -10);
  EXPECT_DOUBLE_EQ(end, oldEnd);
  EXPECT_EQ(p->last->point.x, 20);

  Poly square;
  lines(square.get(), {P(0, 0), P(0, 10), P(10, 10), P(0, 0)});
  station(square.get());
  start = 0;
  end = 10;
  EXPECT_EQ(WDRL_ExtendWendrel(square.get(), 10, &start, &end), 0);
  EXPECT_EQ(square->count, 4);
}
