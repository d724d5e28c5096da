// Stations and parameters on segment records, points on segments and polylines, the PI of a
// run of segments.
#include <cmath>

#include "test_util.h"

using wtest::P;
using wtest::Poly;

namespace {

WendrelSegment lineRecord(GEO_Point3d a, GEO_Point3d b, double startStation = 0) {
  WendrelSegment s{};
  s.segmentClass = WDRL_CLASS_LINE;
  s.start = a;
  s.end = b;
  s.length = std::hypot(b.x - a.x, b.y - a.y);
  s.startStation = startStation;
  s.curveId = -1;
  return s;
}

// A clockwise arc of the given radius and length starting at (0, 0), heading north, centre
// (radius, 0).
WendrelSegment arcRecord(double radius, double length, int32_t definition, double startStation) {
  WendrelSegment s{};
  s.segmentClass = WDRL_CLASS_ARC;
  s.direction = 1;
  s.curveDefinition = definition;
  double angle = length / radius;
  s.start = P(0, 0);
  s.curvePoint = P(radius, 0);
  s.end = P(radius - radius * std::cos(angle), radius * std::sin(angle));
  s.value1 = s.value2 = radius;
  s.length = length;
  s.startStation = startStation;
  return s;
}

double station(const WendrelSegment &s, double t) { return WDRL_StationOnSegmentWendrel(&s, &t); }
double param(const WendrelSegment &s, double st) { return WDRL_TOnSegmentWendrel(&s, &st); }

} // namespace

TEST(WendrelStationing, LineStationsAndParameters) {
  WendrelSegment s = lineRecord(P(0, 0), P(3, 4), 10);
  EXPECT_DOUBLE_EQ(station(s, 0.5), 12.5);
  EXPECT_DOUBLE_EQ(param(s, 12.5), 0.5);
  EXPECT_DOUBLE_EQ(param(s, 9), 0) << "before the start";
  EXPECT_DOUBLE_EQ(param(s, 20), 2) << "past the end: not limited to 1";
  EXPECT_DOUBLE_EQ(station(s, 0.00001), 10) << "a distance under 0.0001";
  EXPECT_DOUBLE_EQ(station(s, -1), 10);
  // A chord definition changes nothing on a line.
  s.curveDefinition = 10000;
  EXPECT_DOUBLE_EQ(station(s, 0.5), 12.5);
}

TEST(WendrelStationing, ArcUnderChordDefinition) {
  // Chord 100 on radius 100 subtends 60 degrees; 50 of arc is 28.6479 degrees, 0.47746 chords.
  WendrelSegment s = arcRecord(100, 50, 10000, 200);
  EXPECT_NEAR(station(s, 1), 247.7464829276, 1e-9);
  EXPECT_NEAR(station(s, 0.5), 223.8732414638, 1e-9);
  EXPECT_NEAR(param(s, 247.7464829276), 1.0, 1e-9);
  EXPECT_NEAR(param(s, 223.8732414638), 0.5, 1e-9);

  // Only a positive definition stations in chords.
  for (int32_t definition : {0, -10000}) {
    s.curveDefinition = definition;
    EXPECT_DOUBLE_EQ(station(s, 1), 250) << definition;
    EXPECT_DOUBLE_EQ(param(s, 250), 1) << definition;
  }
}

TEST(WendrelStationing, ArcWhereTheChordDoesNotFit) {
  // A chord of 100 does not fit a circle of radius 40: stationed by length both ways.
  WendrelSegment s = arcRecord(40, 60, 10000, 0);
  EXPECT_DOUBLE_EQ(station(s, 0.5), 30);
  EXPECT_DOUBLE_EQ(param(s, 30), 0.5);
}

TEST(WendrelStationing, SpiralChordWalk) {
  // A spiral from a tangent into radius 100 over 60 units, built through the PI curve.
  Poly p;
  GEO_Point3d back = P(0, -200), pi = P(0, 0), ahead = P(200, 200);
  double lengths[2] = {60, 60}, overrun = 0;
  int error = -1;
  WDRL_AddSimpleSpiralCurveWendrel(p.get(), 100, 1, &back, &pi, &ahead, lengths, 100, &overrun,
                                   &error);
  ASSERT_EQ(error, WDRL_OK);
  WendrelNode *spiral = p.node(0);
  ASSERT_NE(spiral, nullptr);
  ASSERT_EQ(wtest::classOf(spiral), WDRL_CLASS_SPIRAL);
  WendrelSegment s;
  WDRL_GetSegmentWendrel(p.get(), spiral, &s);
  s.startStation = 500;
  ASSERT_EQ(s.curveDefinition, 10000);

  // The sum of the ten chords between eleven evenly spaced points.
  GEO_Point pts[11];
  int count = 0;
  double zero = 0;
  WDRL_PointsOnSegmentWendrel(&s, 11, &zero, pts, &count);
  ASSERT_EQ(count, 11);
  double chords = 0;
  for (int i = 1; i < 11; ++i)
    chords += std::hypot(pts[i].x - pts[i - 1].x, pts[i].y - pts[i - 1].y);
  double end = station(s, 1);
  EXPECT_NEAR(end, 500 + chords, 1e-6);
  EXPECT_LT(end, 560);
  EXPECT_GT(end, 559.9);
  EXPECT_NEAR(param(s, end), 1, 1e-9);
  EXPECT_NEAR(param(s, station(s, 0.35)), 0.35, 1e-9);

  s.curveDefinition = 0;
  EXPECT_DOUBLE_EQ(station(s, 1), 560) << "arc definition: by length";
}

TEST(WendrelStationing, PointsOnSegment) {
  WendrelSegment s = lineRecord(P(0, 0), P(10, 20));
  GEO_Point pts[3] = {};
  int count = -1;
  double t = 0.25;
  WDRL_PointsOnSegmentWendrel(&s, 3, &t, pts, &count);
  ASSERT_EQ(count, 3);
  EXPECT_DOUBLE_EQ(pts[0].x, 0);
  EXPECT_DOUBLE_EQ(pts[1].x, 5);
  EXPECT_DOUBLE_EQ(pts[1].y, 10);
  EXPECT_DOUBLE_EQ(pts[2].y, 20);
  WDRL_PointsOnSegmentWendrel(&s, 1, &t, pts, &count);
  ASSERT_EQ(count, 1);
  EXPECT_DOUBLE_EQ(pts[0].x, 2.5);
  count = -1;
  WDRL_PointsOnSegmentWendrel(&s, 0, &t, pts, &count);
  EXPECT_EQ(count, 0);

  // Arc: a quarter circle of radius 10 about (10, 0), clockwise from (0, 0).
  WendrelSegment a = arcRecord(10, 10 * wtest::kPi / 2, 0, 0);
  t = 0.5;
  WDRL_PointsOnSegmentWendrel(&a, 1, &t, pts, &count);
  ASSERT_EQ(count, 1);
  EXPECT_NEAR(pts[0].x, 10 - 10 * std::sqrt(0.5), 1e-9);
  EXPECT_NEAR(pts[0].y, 10 * std::sqrt(0.5), 1e-9);

  // A class the library never sets gives nothing.
  s.segmentClass = 9;
  count = -1;
  WDRL_PointsOnSegmentWendrel(&s, 2, &t, pts, &count);
  EXPECT_EQ(count, 0);
}

TEST(WendrelStationing, PointOnWendrelSkipsZeroSegments) {
  Poly p;
  wtest::lines(p.get(), {P(0, 0, 10), P(10, 0, 20), P(10, 0, 20), P(10, 10, 30)});
  GEO_Point3d pt{};
  double tx = 0, ty = 0, t = 0.5;

  ASSERT_EQ(WDRL_PointOnWendrel(p.get(), p.node(0), &t, &pt, &tx, &ty), 1);
  EXPECT_DOUBLE_EQ(pt.x, 5);
  EXPECT_DOUBLE_EQ(pt.z, 15) << "elevation interpolated by the parameter";
  EXPECT_DOUBLE_EQ(tx, 1);
  EXPECT_DOUBLE_EQ(ty, 0);

  // Zero segment at node 1: the start of the next real segment.
  ASSERT_EQ(WDRL_PointOnWendrel(p.get(), p.node(1), &t, &pt, &tx, &ty), 1);
  EXPECT_DOUBLE_EQ(pt.x, 10);
  EXPECT_DOUBLE_EQ(pt.y, 0);
  EXPECT_DOUBLE_EQ(pt.z, 20);

  // The last node: the end of the previous real segment.
  ASSERT_EQ(WDRL_PointOnWendrel(p.get(), p.node(3), &t, &pt, &tx, &ty), 1);
  EXPECT_DOUBLE_EQ(pt.y, 10);
  EXPECT_DOUBLE_EQ(pt.z, 30);
  EXPECT_DOUBLE_EQ(tx, 0);
  EXPECT_DOUBLE_EQ(ty, 1);

  // t is not clamped.
  t = 1.5;
  ASSERT_EQ(WDRL_PointOnWendrel(p.get(), p.node(0), &t, &pt, &tx, &ty), 1);
  EXPECT_DOUBLE_EQ(pt.x, 15);

  // Missing elevation at an end: none.
  p.node(0)->point.z = WDRL_NO_ELEVATION;
  t = 0.5;
  ASSERT_EQ(WDRL_PointOnWendrel(p.get(), p.node(0), &t, &pt, &tx, &ty), 1);
  EXPECT_LT(pt.z, WDRL_NO_ELEVATION_LIMIT);

  Poly one;
  GEO_Point3d a = P(1, 1);
  int error = 0;
  WDRL_InsertNodeWendrel(one.get(), nullptr, 1, &a, &error);
  EXPECT_EQ(WDRL_PointOnWendrel(one.get(), one.node(0), &t, &pt, &tx, &ty), 0);
  EXPECT_EQ(WDRL_PointOnWendrel(p.get(), nullptr, &t, &pt, &tx, &ty), 0);
}

TEST(WendrelStationing, TangentAtALineCorner) {
  Poly p;
  wtest::lines(p.get(), {P(0, 0), P(10, 0), P(10, 10)});
  GEO_Point3d pt{};
  double tx = 0, ty = 0, t = 0;
  ASSERT_EQ(WDRL_PointOnWendrel(p.get(), p.node(1), &t, &pt, &tx, &ty), 1);
  EXPECT_NEAR(tx, std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(ty, std::sqrt(0.5), 1e-12);
  t = 0.5;
  ASSERT_EQ(WDRL_PointOnWendrel(p.get(), p.node(1), &t, &pt, &tx, &ty), 1);
  EXPECT_DOUBLE_EQ(tx, 0);
  EXPECT_DOUBLE_EQ(ty, 1);
}

TEST(WendrelStationing, TangentOnAnArc) {
  // Clockwise quarter from (-1, 0) about the origin to (0, 1): heading north at the start.
  Poly p;
  GEO_Point3d s = P(-1, 0), c = P(0, 0), e = P(0, 1);
  double r = 1;
  int error = -1;
  WDRL_AddArcSegmentWendrel(p.get(), 1, 1, 1, 2, &s, &c, &e, &r, &error);
  ASSERT_EQ(error, WDRL_OK);
  GEO_Point3d pt{};
  double tx = 0, ty = 0, t = 0;
  ASSERT_EQ(WDRL_PointOnWendrel(p.get(), p.node(0), &t, &pt, &tx, &ty), 1);
  EXPECT_NEAR(tx, 0, 1e-12);
  EXPECT_NEAR(ty, 1, 1e-12);
  t = 1;
  ASSERT_EQ(WDRL_PointOnWendrel(p.get(), p.node(0), &t, &pt, &tx, &ty), 1);
  EXPECT_NEAR(pt.x, 0, 1e-12);
  EXPECT_NEAR(pt.y, 1, 1e-12);
  EXPECT_NEAR(tx, 1, 1e-12);
  EXPECT_NEAR(ty, 0, 1e-12);
}

TEST(WendrelStationing, PiOfArcRuns) {
  struct Case {
    GEO_Point3d end;
    int error;
    double x, y;
  } cases[] = {
      {P(0, 1), 0, -1, 1},  // quarter
      {P(1, 0), 1, 0, 0},   // half circle: parallel tangents
      {P(0, -1), 1, 0, 0},  // three quarters: the PI lies on the wrong side
  };
  for (const Case &k : cases) {
    Poly p;
    GEO_Point3d s = P(-1, 0), c = P(0, 0);
    double r = 1;
    int error = -1;
    WDRL_AddArcSegmentWendrel(p.get(), 1, 1, 1, 2, &s, &c, &k.end, &r, &error);
    ASSERT_EQ(error, WDRL_OK);
    GEO_Point pi{99, 99};
    error = -1;
    WDRL_PiOnWendrel(p.get(), p.node(0), p.node(1), &pi, &error);
    EXPECT_EQ(error, k.error) << k.end.x << "," << k.end.y;
    if (k.error == 0) {
      EXPECT_NEAR(pi.x, k.x, 1e-12);
      EXPECT_NEAR(pi.y, k.y, 1e-12);
    }
  }
}

TEST(WendrelStationing, PiOfALineRunAndBadArguments) {
  // Line, line, line turning right: the PI of the outer tangents.
  Poly p;
  wtest::lines(p.get(), {P(0, 0), P(10, 0), P(20, -5), P(25, -15)});
  GEO_Point pi{};
  int error = -1;
  WDRL_PiOnWendrel(p.get(), p.node(0), p.node(3), &pi, &error);
  // Outer tangents: y = 0 and the line through (25, -15) along (-5, 10).
  EXPECT_EQ(error, 0);
  EXPECT_NEAR(pi.x, 17.5, 1e-12);
  EXPECT_NEAR(pi.y, 0, 1e-12);
  // The PI of a run turning left must lie right of the chord: this one does not.
  p.node(0)->flags &= ~WDRL_FLAG_DIRECTION_MASK; // direction -1
  WDRL_PiOnWendrel(p.get(), p.node(0), p.node(3), &pi, &error);
  EXPECT_EQ(error, 1);

  error = 0;
  WDRL_PiOnWendrel(p.get(), p.node(0), p.node(0), &pi, &error);
  EXPECT_EQ(error, 1) << "the end node needs a previous node";
  error = 0;
  WDRL_PiOnWendrel(p.get(), nullptr, p.node(2), &pi, &error);
  EXPECT_EQ(error, 1);
}
