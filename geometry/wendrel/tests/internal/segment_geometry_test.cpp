// Join points of offset segments, tangents and departure directions.
#include <cmath>

#include "../test_util.h"
#include "segment_geometry.h"

using wtest::P;
using wtest::Poly;

namespace {

// Fills in just the class, the ends and the curve id; the other members, length and extents among
// them, stay zero.
WendrelSegment line(GEO_Point3d a, GEO_Point3d b) {
  WendrelSegment s{};
  s.segmentClass = WDRL_CLASS_LINE;
  s.start = a;
  s.end = b;
  s.curveId = -1;
  return s;
}

// The radius is taken from the start point alone. The end need not lie on the circle, which the
// cases use: there it merely shows which of two crossings is the nearer.
WendrelSegment arc(GEO_Point3d a, GEO_Point3d centre, GEO_Point3d b, int direction) {
  WendrelSegment s{};
  s.segmentClass = WDRL_CLASS_ARC;
  s.direction = direction;
  s.start = a;
  s.curvePoint = centre;
  s.end = b;
  s.value1 = s.value2 = std::hypot(a.x - centre.x, a.y - centre.y);
  return s;
}

// The odd initial values show whether the call wrote anything: when nothing joins, the point must
// still be (-99, -99).
struct Join {
  GEO_Point point{-99, -99};
  int count = -1;
};

Join join(const WendrelSegment &a, const WendrelSegment &b) {
  Join j;
  wdrl_JoinPoint(&a, &b, &j.point, &j.count);
  return j;
}

} // namespace

TEST(WendrelJoin, LinesMeetWhereTheirLinesCross) {
  // The first pair crosses at (11, 1), outside both segments, so the lines are extended. Collinear
  // segments with a gap join at the end of the first. In the last pair the ends lie within
  // tolerance, and the second segment's start is returned as it stands: a computed crossing with y
  // = 0 would not give y = 0.00005.
  struct Case {
    WendrelSegment a, b;
    int count;
    double x, y;
  } cases[] = {
      {line(P(0, 1), P(10, 1)), line(P(11, 0), P(11, -10)), 1, 11, 1},
      {line(P(0, 0), P(10, 0)), line(P(12, 0), P(20, 0)), 1, 10, 0},  // collinear
      {line(P(0, 0), P(10, 0)), line(P(12, 1), P(20, 1)), 0, -99, -99}, // parallel, apart
      {line(P(0, 0), P(10, 0)), line(P(10.00005, 0.00005), P(10, 10)), 1, 10.00005, 0.00005},
  };
  for (const Case &k : cases) {
    Join j = join(k.a, k.b);
    EXPECT_EQ(j.count, k.count) << k.b.start.x << "," << k.b.start.y;
    EXPECT_NEAR(j.point.x, k.x, 1e-12);
    EXPECT_NEAR(j.point.y, k.y, 1e-12);
  }
}

TEST(WendrelJoin, LineAndCircle) {
  // A line along y = 1 and circles about (12, 0).
  WendrelSegment l = line(P(0, 1), P(10, 1));
  // Radius 2: the line meets the circle at x = 12 -+ sqrt(3); the one nearer the arc's start
  // (10.5, ...) is taken.
  WendrelSegment a = arc(P(10.5, std::sqrt(4 - 2.25)), P(12, 0), P(14, 0), 1);
  // The crossings are at x = 10.268 and 13.732. The arc starts at (10.5, 1.323), so the first is
  // taken, though the line itself stops at x = 10 and has to be extended to reach it.
  Join j = join(l, a);
  ASSERT_EQ(j.count, 1);
  EXPECT_NEAR(j.point.x, 12 - std::sqrt(3), 1e-9);
  EXPECT_NEAR(j.point.y, 1, 1e-9);

  // Radius 1: tangent at (12, 1).
  WendrelSegment t = arc(P(11, 0), P(12, 0), P(13, 0), 1);
  j = join(l, t);
  ASSERT_EQ(j.count, 1);
  EXPECT_NEAR(j.point.x, 12, 1e-9);
  EXPECT_NEAR(j.point.y, 1, 1e-9);

  // Radius 0.5: missed.
  WendrelSegment m = arc(P(11.5, 0), P(12, 0), P(12.5, 0), 1);
  // The line passes 1 away from the centre, twice the radius.
  EXPECT_EQ(join(l, m).count, 0);

  // The arc first, the line second: the point nearer the arc's end.
  WendrelSegment after = line(P(20, 1), P(30, 1));
  WendrelSegment first = arc(P(10, 0), P(12, 0), P(12 + std::sqrt(3), 1), -1);
  j = join(first, after);
  ASSERT_EQ(j.count, 1);
  EXPECT_NEAR(j.point.x, 12 + std::sqrt(3), 1e-9);
  EXPECT_NEAR(j.point.y, 1, 1e-9);
}

TEST(WendrelJoin, TwoArcs) {
  // Circles of radius 5 about (0, 0) and (8, 0) meet at (4, +-3); the ends lie near (4, 3).
  WendrelSegment a = arc(P(-5, 0), P(0, 0), P(3.9, 3.1), 1);
  WendrelSegment b = arc(P(4, 3), P(8, 0), P(13, 0), 1);
  // 4 squared plus 3 squared is 25 seen from either centre. The first arc ends at (3.9, 3.1),
  // about 0.14 from (4, 3) but more than 6 from (4, -3), which decides between them.
  Join j = join(a, b);
  ASSERT_EQ(j.count, 1);
  EXPECT_NEAR(j.point.x, 4, 1e-9);
  EXPECT_NEAR(j.point.y, 3, 1e-9);
  // Touching circles: the one point between the centres.
  WendrelSegment d = arc(P(-5, 0), P(0, 0), P(4.9, 0.1), 1);
  // The centres are 10 apart, the sum of the two radii, so there is a single point in common. With
  // centres 15 apart, as below, there is none.
  j = join(d, arc(P(5, 0), P(10, 0), P(15, 0), 1));
  ASSERT_EQ(j.count, 1);
  EXPECT_NEAR(j.point.x, 5, 1e-9);
  EXPECT_NEAR(j.point.y, 0, 1e-9);
  // Circles apart.
  EXPECT_EQ(join(d, arc(P(10, 0), P(15, 0), P(20, 0), 1)).count, 0);
}

TEST(WendrelJoin, SpiralsJoinAtTheirEnds) {
  WendrelSegment s{};
  s.segmentClass = WDRL_CLASS_SPIRAL;
  s.start = P(0, 0);
  s.curvePoint = P(5, 0);
  s.end = P(9, 2);
  WendrelSegment l = line(P(10, 3), P(20, 8));
  // No crossing is worked out for a spiral: its own end next to the other segment is the join,
  // here (9, 2), even though the line starts at (10, 3).
  Join j = join(s, l);
  ASSERT_EQ(j.count, 1);
  EXPECT_EQ(j.point.x, 9);
  j = join(line(P(-10, 0), P(-1, 0)), s);
  ASSERT_EQ(j.count, 1);
  EXPECT_EQ(j.point.x, 0) << "the spiral's start";
}

TEST(WendrelTangent, DefaultsAndClasses) {
  Poly p;
  wtest::lines(p.get(), {P(0, 0), P(10, 0), P(10, 10)});
  // Values the function would not produce, so the default direction is seen to be written.
  double tx = 5, ty = 5;
  GEO_Point at{10, 0};
  wdrl_SegmentTangent(p.get(), p.node(2), 0, &at, &tx, &ty);
  EXPECT_EQ(tx, 0) << "no segment: (0, 1)";
  EXPECT_EQ(ty, 1);
  // At parameter 0 the point is the corner, where the tangent is the mean of the incoming (1, 0)
  // and the outgoing (0, 1), scaled to length 1. Inside the segment, as at 0.5 below, it is the
  // segment's own direction.
  wdrl_SegmentTangent(p.get(), p.node(1), 0, &at, &tx, &ty);
  EXPECT_NEAR(tx, std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(ty, std::sqrt(0.5), 1e-12);
  at = GEO_Point{10, 5};
  wdrl_SegmentTangent(p.get(), p.node(1), 0.5, &at, &tx, &ty);
  EXPECT_EQ(tx, 0);
  EXPECT_EQ(ty, 1);
}

TEST(WendrelDeparture, LinesAndArcs) {
  Poly p;
  wtest::lines(p.get(), {P(0, 0), P(10, 0)});
  double az = -1, curv = -1, len = -1;
  // Azimuths are in degrees clockwise from north: due east is 90, and leaving the far end
  // backwards is 270.
  ASSERT_EQ(wdrl_DepartureAtNode(p.get(), p.node(0), 1, &az, &curv, &len), 1);
  EXPECT_DOUBLE_EQ(az, 90);
  EXPECT_DOUBLE_EQ(curv, 0);
  EXPECT_DOUBLE_EQ(len, 10);
  ASSERT_EQ(wdrl_DepartureAtNode(p.get(), p.node(1), -1, &az, &curv, &len), 1);
  EXPECT_DOUBLE_EQ(az, 270);
  // There is no segment ahead of the last node or behind the first one, which the result 0
  // reports.
  EXPECT_EQ(wdrl_DepartureAtNode(p.get(), p.node(1), 1, &az, &curv, &len), 0);
  EXPECT_EQ(wdrl_DepartureAtNode(p.get(), p.node(0), -1, &az, &curv, &len), 0);

  // A clockwise quarter of radius 10 from (0, 0) about (10, 0) to (10, 10).
  Poly a;
  GEO_Point3d s = P(0, 0), c = P(10, 0), e = P(10, 10);
  double r = 10;
  int error = -1;
  WDRL_AddArcSegmentWendrel(a.get(), 1, 1, 1, 2, &s, &c, &e, &r, &error);
  ASSERT_EQ(error, WDRL_OK);
  // Curvature is in degrees of turn per unit of length: 90 degrees over a quarter circle of 15.708
  // gives about 5.73.
  const double expected = 90 / (10 * wtest::kPi / 2);
  ASSERT_EQ(wdrl_DepartureAtNode(a.get(), a.node(0), 1, &az, &curv, &len), 1);
  // The centre lies due east of the start, so a clockwise arc leaves it heading north.
  EXPECT_NEAR(az, 0, 1e-9);
  EXPECT_NEAR(curv, expected, 1e-12);
  ASSERT_EQ(wdrl_DepartureAtNode(a.get(), a.node(1), -1, &az, &curv, &len), 1);
  // The arc reaches (10, 10) heading east, so the way back starts west. Walked backwards a right
  // turn becomes a left one, and the curvature changes sign.
  EXPECT_NEAR(az, 270, 1e-9);
  EXPECT_NEAR(curv, -expected, 1e-12);
}

TEST(WendrelDeparture, SpiralCurvatureGrowsFromZero) {
  // A spiral from a tangent into radius 100 over 60: at its tangent end the curvature is
  // nearly 0, at its arc end nearly that of the arc (1 / 100 rad, 0.573 degrees, per unit).
  Poly p;
  GEO_Point3d back = P(0, -200), pi = P(0, 0), ahead = P(200, 200);
  double lengths[2] = {60, 60}, overrun = 0;
  int error = -1;
  WDRL_AddSimpleSpiralCurveWendrel(p.get(), 0, 1, &back, &pi, &ahead, lengths, 100, &overrun,
                                   &error);
  ASSERT_EQ(error, WDRL_OK);
  double az = -1, curv = -1, len = -1;
  ASSERT_EQ(wdrl_DepartureAtNode(p.get(), p.node(0), 1, &az, &curv, &len), 1);
  EXPECT_NEAR(az, 0, 1e-3) << "heading north along the back tangent";
  EXPECT_NEAR(curv, 0, 1e-2);
  EXPECT_NEAR(len, 60, 1e-9);
  // Node 1 is where the spiral runs into the arc. Going back from there is going along the spiral,
  // at its tightest point.
  ASSERT_EQ(wdrl_DepartureAtNode(p.get(), p.node(1), -1, &az, &curv, &len), 1);
  EXPECT_NEAR(curv, -180 / (wtest::kPi * 100), 2e-2) << "backwards the turn is negative";
}
