#include <gtest/gtest.h>

#include <cmath>

#include "fenlow.h"

namespace {

constexpr double kPi = 3.141592653589793;

// Quarter arc of radius 10 about the origin, clockwise from north to east.
const GEO_Point kCentre{0, 0}, kNorth{0, 10}, kEast{10, 0}, kSouth{0, -10}, kWest{-10, 0};

void expectPoint(const GEO_Point &p, double x, double y, double tol = 1e-9) {
  EXPECT_NEAR(p.x, x, tol);
  EXPECT_NEAR(p.y, y, tol);
}

} // namespace

TEST(FenlowArcs, AngleOfArcByDirection) {
  EXPECT_NEAR(GEO_AngleOfArc(1, &kNorth, &kCentre, &kEast), 90, 1e-9);
  EXPECT_NEAR(GEO_AngleOfArc(-1, &kNorth, &kCentre, &kEast), 270, 1e-9);
  EXPECT_NEAR(GEO_AngleOfArc(0, &kNorth, &kCentre, &kEast), 90, 1e-9);
  EXPECT_NEAR(GEO_AngleOfArc(0, &kNorth, &kCentre, &kWest), -90, 1e-9);
  EXPECT_NEAR(GEO_AngleOfArc(-1, &kNorth, &kCentre, &kSouth), 180, 1e-9);
  EXPECT_NEAR(GEO_AngleOfArc(1, &kNorth, &kCentre, &kNorth), 0, 1e-9);
}

TEST(FenlowArcs, PiOfArcOnlyUnderHalfCircle) {
  GEO_Point pi{-1, -1};
  int failed = -1;
  GEO_PiOfArc(1, &kNorth, &kCentre, &kEast, &pi, &failed);
  EXPECT_EQ(failed, 0);
  expectPoint(pi, 10, 10);

  GEO_Point untouched{-1, -1};
  GEO_PiOfArc(-1, &kNorth, &kCentre, &kEast, &untouched, &failed);
  EXPECT_EQ(failed, 1);
  expectPoint(untouched, -1, -1);
  GEO_PiOfArc(1, &kNorth, &kCentre, &kSouth, &untouched, &failed);
  EXPECT_EQ(failed, 1);
}

TEST(FenlowArcs, SegmentAreaAndCentroid) {
  double area = 0;
  GEO_Point c{};
  // Half circle: area pi r^2 / 2, centroid 4r / (3 pi) from the centre.
  GEO_SegmentAreaOfArc(1, 10, &kNorth, &kCentre, &kSouth, &area, &c);
  EXPECT_NEAR(area, 50 * kPi, 1e-9);
  expectPoint(c, 40 / (3 * kPi), 0, 1e-9);
  // Quarter circle: r^2 (pi/2 - 1) / 2.
  GEO_SegmentAreaOfArc(1, 10, &kNorth, &kCentre, &kEast, &area, &c);
  EXPECT_NEAR(area, 50 * (kPi / 2 - 1), 1e-9);
  double d = 40 * std::pow(std::sin(kPi / 4), 3) / (3 * (kPi / 2 - 1));
  expectPoint(c, d * std::sqrt(0.5), d * std::sqrt(0.5), 1e-9);
  GEO_SegmentAreaOfArc(1, 0.00001, &kNorth, &kCentre, &kEast, &area, &c);
  EXPECT_EQ(area, 0);
  expectPoint(c, 0, 0);
}

TEST(FenlowArcs, PointInArcRanges) {
  struct Case {
    GEO_Point p;
    int expected;
  };
  // Small clockwise arc north to east.
  const Case small[] = {{{5, 5}, 1}, {{5, -5}, 0}, {{-5, 5}, 0}, {{-5, -5}, -1}, {{0, 20}, 1},
                        {{20, 0}, 1}};
  for (const Case &c : small)
    EXPECT_EQ(GEO_PointInArc(1, &kNorth, &kCentre, &kEast, &c.p), c.expected)
        << c.p.x << "," << c.p.y;
  // The same ends counterclockwise: three quarters of the circle.
  const Case large[] = {{{5, 5}, -1}, {{5, -5}, 1}, {{-5, 5}, 1}, {{-5, -5}, 1}};
  for (const Case &c : large)
    EXPECT_EQ(GEO_PointInArc(-1, &kNorth, &kCentre, &kEast, &c.p), c.expected)
        << c.p.x << "," << c.p.y;
  // Half circle clockwise north to south covers the east side.
  GEO_Point east{5, 1}, west{-5, 1};
  EXPECT_EQ(GEO_PointInArc(1, &kNorth, &kCentre, &kSouth, &east), 1);
  EXPECT_EQ(GEO_PointInArc(1, &kNorth, &kCentre, &kSouth, &west), -1);
}

TEST(FenlowArcs, PointOntoArc) {
  double r = 10, len = 5 * kPi, t = -1;
  GEO_Point foot{};
  int where = 9;
  GEO_Point p{10, 10};
  GEO_PointOntoArc(1, &r, &kNorth, &kCentre, &kEast, &len, &p, &t, &foot, &where);
  EXPECT_EQ(where, 0);
  EXPECT_NEAR(t, 0.5, 1e-9);
  expectPoint(foot, 10 * std::sqrt(0.5), 10 * std::sqrt(0.5));

  GEO_Point beyondEnd{5, -20};
  GEO_PointOntoArc(1, &r, &kNorth, &kCentre, &kEast, &len, &beyondEnd, &t, &foot, &where);
  EXPECT_EQ(where, 1);
  EXPECT_EQ(t, 1);
  expectPoint(foot, 10, 0);

  GEO_Point beforeStart{-20, 5};
  GEO_PointOntoArc(1, &r, &kNorth, &kCentre, &kEast, &len, &beforeStart, &t, &foot, &where);
  EXPECT_EQ(where, -1);
  EXPECT_EQ(t, 0);
  expectPoint(foot, 0, 10);
}

TEST(FenlowArcs, Extents) {
  GEO_Rect r{};
  double radius = 10;
  GEO_MinmaxArc(1, &radius, &kNorth, &kCentre, &kSouth, &r);
  EXPECT_NEAR(r.xmin, -0.0001, 1e-12);
  EXPECT_NEAR(r.xmax, 10.0001, 1e-12);
  EXPECT_NEAR(r.ymin, -10.0001, 1e-12);
  EXPECT_NEAR(r.ymax, 10.0001, 1e-12);

  GEO_Point start{3, 4}, end{0, 5};
  EXPECT_EQ(GEO_QuickMinmaxArc(&start, &kCentre, &end, &r), &r);
  EXPECT_NEAR(r.xmin, -5.0001, 1e-12); // smaller Manhattan distance: 5
  EXPECT_NEAR(r.ymax, 5.0001, 1e-12);
}

TEST(FenlowArcs, PointsOnArc) {
  double r = 10, len = 5 * kPi, t = 0.5;
  GEO_Point pts[8];
  int count = -1;
  GEO_PointsOnArc(5, &kNorth, &kCentre, &kEast, 1, &r, &len, &t, pts, &count);
  ASSERT_EQ(count, 5);
  for (int i = 0; i < 5; ++i) {
    double a = i * kPi / 8;
    expectPoint(pts[i], 10 * std::sin(a), 10 * std::cos(a), 1e-9);
  }
  GEO_PointsOnArc(1, &kNorth, &kCentre, &kEast, 1, &r, &len, &t, pts, &count);
  ASSERT_EQ(count, 1);
  expectPoint(pts[0], 10 * std::sqrt(0.5), 10 * std::sqrt(0.5));
  // Counterclockwise, a quarter from north reaches west.
  t = 1;
  GEO_PointsOnArc(1, &kNorth, &kCentre, &kWest, -1, &r, &len, &t, pts, &count);
  expectPoint(pts[0], -10, 0);

  GEO_Point s{0.3, 10.1}, e{9.9, 0.2};
  GEO_PointsOnArc(2, &s, &kCentre, &e, 1, &r, &len, &t, pts, &count);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(pts[0].x, s.x);
  EXPECT_EQ(pts[1].y, e.y);

  double zero = 0;
  pts[0] = {99, 99};
  GEO_PointsOnArc(3, &kNorth, &kCentre, &kEast, 1, &zero, &len, &t, pts, &count);
  EXPECT_EQ(count, 0);
  expectPoint(pts[0], 0, 10);
}

TEST(FenlowArcs, ExtendArc) {
  GEO_Point3d s{0, 10, 100}, c{0, 0, 0}, e{10, 0, 110}, out{};
  double r = 10, len = 5 * kPi;
  double ext = 100;
  EXPECT_EQ(GEO_ExtendArc(&s, &c, &e, 1, &r, &len, 1, 1, &ext, &out), 1);
  EXPECT_NEAR(ext, 15 * kPi - 0.001, 1e-9);

  ext = len / 2; // an eighth of the circle past the east end
  EXPECT_EQ(GEO_ExtendArc(&s, &c, &e, 1, &r, &len, 1, 1, &ext, &out), 1);
  EXPECT_NEAR(out.x, 10 * std::sqrt(0.5), 1e-9);
  EXPECT_NEAR(out.y, -10 * std::sqrt(0.5), 1e-9);
  EXPECT_NEAR(out.z, 115, 1e-9);

  ext = 5;
  EXPECT_EQ(GEO_ExtendArc(&s, &c, &e, 1, &r, &len, 0, -1, &ext, &out), 1);
  EXPECT_NEAR(out.x, -5, 1e-9);
  EXPECT_NEAR(out.y, 10, 1e-9);
  EXPECT_EQ(out.z, 100);
  EXPECT_EQ(GEO_ExtendArc(&s, &c, &e, 1, &r, &len, 0, 1, &ext, &out), 1);
  EXPECT_NEAR(out.x, 10, 1e-9);
  EXPECT_NEAR(out.y, -5, 1e-9);
  EXPECT_EQ(out.z, 110);

  double none = 0;
  EXPECT_EQ(GEO_ExtendArc(&s, &c, &e, 1, &r, &none, 1, 1, &ext, &out), 0);
}

TEST(FenlowArcs, LineXArcCrossingsAndNearMiss) {
  double t[2];
  GEO_Point pts[2];
  int count = -1;
  GEO_Point a{-20, 5}, b{20, 5};
  // Half circle over the east side: only the east crossing.
  GEO_LineXArc(&a, &b, 1, &kNorth, &kCentre, &kSouth, t, pts, &count);
  ASSERT_EQ(count, 1);
  expectPoint(pts[0], std::sqrt(75.0), 5);
  EXPECT_NEAR(t[0], (20 + std::sqrt(75.0)) / 40, 1e-12);

  // 0.00005 outside the circle: the foot of the perpendicular from the centre.
  GEO_Point na{-5, 10.00005}, nb{5, 10.00005};
  GEO_LineXArc(&na, &nb, 1, &kWest, &kCentre, &kEast, t, pts, &count);
  ASSERT_EQ(count, 1);
  expectPoint(pts[0], 0, 10.00005);
  EXPECT_NEAR(t[0], 0.5, 1e-12);

  // Direction 0: the arc is its chord.
  GEO_Point ca{0, 0}, cb{10, 10};
  GEO_LineXArc(&ca, &cb, 0, &kNorth, &kCentre, &kEast, t, pts, &count);
  ASSERT_EQ(count, 1);
  expectPoint(pts[0], 5, 5);
}

TEST(FenlowArcs, LineXArcEndOnArcKeepsSecondCrossing) {
  // The segment starts on the arc's start and crosses again at (8, -6).
  GEO_Point a{0, 10}, b{10, -10};
  double t[2];
  GEO_Point pts[2];
  int count = 0;
  GEO_LineXArc(&a, &b, 1, &kNorth, &kCentre, &kSouth, t, pts, &count);
  ASSERT_EQ(count, 2);
  expectPoint(pts[0], 0, 10);
  EXPECT_EQ(t[0], 0);
  expectPoint(pts[1], 8, -6, 1e-9);
  EXPECT_NEAR(t[1], 0.8, 1e-12);
}

TEST(FenlowArcs, ArcXArc) {
  GEO_Point pts[4];
  int count = 0;
  // Radius 10 about (0,0) and (10,0): crossings at (5, +-8.66).
  GEO_Point c2{10, 0}, s2{10, -10}, e2{10, 10};
  GEO_ArcXArc(1, &kWest, &kCentre, &kEast, 1, &s2, &c2, &e2, pts, &count);
  ASSERT_EQ(count, 1); // the north half of the first, the west half of the second
  expectPoint(pts[0], 5, std::sqrt(75.0), 1e-9);

  // Circles of radius 5 touching at (5, 0): the tangent point is reported twice.
  GEO_Point n5{0, 5}, s5{0, -5}, c3{10, 0}, s3{10, -5}, e3{10, 5};
  GEO_ArcXArc(1, &n5, &kCentre, &s5, 1, &s3, &c3, &e3, pts, &count);
  ASSERT_EQ(count, 2);
  expectPoint(pts[0], 5, 0);
  expectPoint(pts[1], 5, 0);

  // Concentric circles: nothing beyond shared ends.
  GEO_Point n3{0, 3}, e3b{3, 0};
  GEO_ArcXArc(1, &n3, &kCentre, &e3b, 1, &kNorth, &kCentre, &kEast, pts, &count);
  EXPECT_EQ(count, 0);
}

TEST(FenlowCurves, DegreeOfCurve) {
  double r = 5729.58;
  EXPECT_NEAR(GEO_DegreeOfCurve(0, &r), 1.0, 1e-5);
  EXPECT_NEAR(GEO_DegreeOfCurve(-100, &r), 1.0, 1e-5);
  EXPECT_NEAR(GEO_DegreeOfCurve(-50, &r), 0.5, 1e-5);
  double rc = 5729.65; // the chord-definition radius of a 1 degree curve
  EXPECT_NEAR(GEO_DegreeOfCurve(100, &rc), 1.0, 1e-5);
  double r50 = 50;
  EXPECT_EQ(GEO_DegreeOfCurve(100, &r50), 0);
  double tiny = 0.00001;
  EXPECT_EQ(GEO_DegreeOfCurve(0, &tiny), 0);
}

namespace {

GEO_CurveElements elementsOf(double r, double delta) {
  double h = delta / 2;
  return {r,
          2 * r * std::sin(h),
          r * delta,
          delta,
          r * std::tan(h),
          r * (1 - std::cos(h)),
          r * (1 / std::cos(h) - 1)};
}

} // namespace

TEST(FenlowCurves, EveryPairSolvesTheSameCurve) {
  const double cases[][2] = {{100, 1.2}, {250, 0.3}, {60, 1.5}};
  for (const auto &cs : cases) {
    GEO_CurveElements el = elementsOf(cs[0], cs[1]);
    int pairs = 0;
    for (int i = 0; i < 7; ++i)
      for (int j = i + 1; j < 7; ++j) {
        int known[7] = {0, 0, 0, 0, 0, 0, 0};
        known[i] = known[j] = 1;
        double r = 0, delta = 0;
        ASSERT_EQ(GEO_CurveSolution(known, &el, &r, &delta), 0) << i << "," << j;
        // The solver stops at a residual under 0.0001 in the known lengths; a middle
        // ordinate with an external distance pins a flat curve down least.
        EXPECT_NEAR(delta, cs[1], 1e-4) << i << "," << j;
        EXPECT_NEAR(r, cs[0], 1e-3 * cs[0]) << i << "," << j;
        ++pairs;
      }
    EXPECT_EQ(pairs, 21);
  }
}

TEST(FenlowCurves, CurveSolutionFailures) {
  GEO_CurveElements el = elementsOf(100, 1.2);
  double r = 0, delta = 0;
  // Only the first two known elements count: R and L, the wrong chord is ignored.
  GEO_CurveElements wrong = el;
  wrong.chord = 5;
  int rlc[7] = {1, 0, 1, 0, 0, 0, 1};
  wrong.external = 1e6;
  EXPECT_EQ(GEO_CurveSolution(rlc, &wrong, &r, &delta), 0);
  EXPECT_NEAR(delta, 1.2, 1e-12);

  int rt[7] = {1, 0, 0, 0, 1, 0, 0};
  GEO_CurveElements zeroR = el;
  zeroR.radius = 0;
  EXPECT_EQ(GEO_CurveSolution(rt, &zeroR, &r, &delta), 1);
  EXPECT_EQ(r, -9.99e29);

  int one[7] = {0, 0, 1, 0, 0, 0, 0};
  EXPECT_EQ(GEO_CurveSolution(one, &el, &r, &delta), 1);

  // C = 2T: delta 0, written, then the range check fails.
  int ct[7] = {0, 1, 0, 0, 1, 0, 0};
  GEO_CurveElements flat{0, 20, 0, 0, 10, 0, 0};
  EXPECT_EQ(GEO_CurveSolution(ct, &flat, &r, &delta), 1);
  EXPECT_NEAR(delta, 0, 1e-12);
  EXPECT_EQ(r, -9.99e29);

  int rc[7] = {1, 1, 0, 0, 0, 0, 0};
  GEO_CurveElements longChord{10, 30, 0, 0, 0, 0, 0};
  EXPECT_EQ(GEO_CurveSolution(rc, &longChord, &r, &delta), 1);
}

TEST(FenlowCurves, UnsolvablePairsFailInsteadOfAcceptingTheLastIterate) {
  double r = 0, delta = 0;
  // An arc shorter than its chord has no solution.
  int cl[7] = {0, 1, 1, 0, 0, 0, 0};
  GEO_CurveElements shortArc{0, 10, 9, 0, 0, 0, 0};
  EXPECT_EQ(GEO_CurveSolution(cl, &shortArc, &r, &delta), 1);
  EXPECT_EQ(r, -9.99e29);
  // A middle ordinate larger than the tangent has none either.
  int tm[7] = {0, 0, 0, 0, 1, 1, 0};
  GEO_CurveElements tallM{0, 0, 0, 0, 10, 20, 0};
  EXPECT_EQ(GEO_CurveSolution(tm, &tallM, &r, &delta), 1);
  EXPECT_EQ(r, -9.99e29);

  // Real curves the secant cannot reach in its 22 steps: it stalls near 0.003 for a flat
  // chord and arc, and sticks at pi - 0.0001 for a chord and external distance of a sharp
  // curve. Both are failures, not curves of the wrong radius.
  GEO_CurveElements flat = elementsOf(500, 0.05);
  EXPECT_EQ(GEO_CurveSolution(cl, &flat, &r, &delta), 1);
  EXPECT_EQ(r, -9.99e29);
  GEO_CurveElements sharp = elementsOf(40, 2.5);
  int ce[7] = {0, 1, 0, 0, 0, 0, 1};
  EXPECT_EQ(GEO_CurveSolution(ce, &sharp, &r, &delta), 1);
  EXPECT_EQ(r, -9.99e29);
}

TEST(FenlowCurves, ComputeArcHalfCircleEitherOrder) {
  double xs[8], ys[8];
  int dir = 0, count = 0;
  double r = 0, delta = 0, len = 0;
  double x0 = 0, y0 = 10, cx = 0, cy = 0, x1 = 0, y1 = -10;
  GEO_ComputeArc(0, 4, 6, &x0, &y0, &cx, &cy, &x1, &y1, &dir, &r, &delta, &len, xs, ys, &count);
  EXPECT_EQ(delta, 180);
  EXPECT_EQ(dir, 1);
  EXPECT_NEAR(r, 10, 1e-12);
  EXPECT_NEAR(len, 10 * kPi, 1e-9);
  ASSERT_EQ(count, 5);
  EXPECT_NEAR(xs[3], 10, 1e-9); // clockwise from north passes east
  EXPECT_NEAR(ys[3], 0, 1e-9);
  EXPECT_NEAR(xs[5], 0, 1e-9);
  EXPECT_NEAR(ys[5], -10, 1e-9);

  GEO_ComputeArc(0, 4, 6, &x1, &y1, &cx, &cy, &x0, &y0, &dir, &r, &delta, &len, xs, ys, &count);
  EXPECT_EQ(delta, 180);
  EXPECT_EQ(dir, 1);
  EXPECT_NEAR(xs[3], -10, 1e-9);
}

TEST(FenlowCurves, ComputeArcLongArcAndPartialChords) {
  double xs[12], ys[12];
  int dir = 0, count = 0;
  double r = 0, delta = 0, len = 0;
  double x0 = 0, y0 = 10, cx = 0, cy = 0, x1 = 10, y1 = 0;
  GEO_ComputeArc(1, 2, 10, &x0, &y0, &cx, &cy, &x1, &y1, &dir, &r, &delta, &len, xs, ys, &count);
  EXPECT_NEAR(delta, 270, 1e-9);
  EXPECT_EQ(dir, -1);
  EXPECT_NEAR(len, 15 * kPi, 1e-9);
  ASSERT_EQ(count, 5); // the chords are doubled
  EXPECT_NEAR(xs[2], -10 * std::sin(67.5 * kPi / 180), 1e-9);
  EXPECT_NEAR(xs[5], 10, 1e-9);
  EXPECT_NEAR(ys[5], 0, 1e-9);

  // 2.5 chords over a quarter: three chords of 36 degrees, ending past the end.
  GEO_ComputeArc(0, 2.5, 10, &x0, &y0, &cx, &cy, &x1, &y1, &dir, &r, &delta, &len, xs, ys,
                 &count);
  ASSERT_EQ(count, 4);
  EXPECT_NEAR(xs[4], 10 * std::sin(108 * kPi / 180), 1e-9);
  EXPECT_NEAR(ys[4], 10 * std::cos(108 * kPi / 180), 1e-9);

  // Limited to the slots the caller has.
  GEO_ComputeArc(0, 50, 3, &x0, &y0, &cx, &cy, &x1, &y1, &dir, &r, &delta, &len, xs, ys, &count);
  ASSERT_EQ(count, 4);
  EXPECT_NEAR(xs[4], 10, 1e-9);

  GEO_ComputeArc(0, 0, 3, &x0, &y0, &cx, &cy, &x1, &y1, &dir, &r, &delta, &len, xs, ys, &count);
  EXPECT_EQ(count, 0);
}

TEST(FenlowConstructions, CircleThroughThreePoints) {
  double cx = 0, cy = 0;
  EXPECT_EQ(GEO_ThreePtCurveRp(3, 14, 15, 6, 3, -2, &cx, &cy), 1);
  EXPECT_NEAR(std::hypot(3 - cx, 14 - cy), std::hypot(15 - cx, 6 - cy), 1e-9);
  EXPECT_NEAR(std::hypot(3 - cx, -2 - cy), std::hypot(15 - cx, 6 - cy), 1e-9);
  EXPECT_EQ(GEO_ThreePtCurveRp(0, 10, 10, 0, 0, -10, &cx, &cy), 1);
  EXPECT_NEAR(cx, 0, 1e-9);
  EXPECT_NEAR(cy, 0, 1e-9);
  EXPECT_EQ(GEO_ThreePtCurveRp(0, 0, 1, 1, 2, 2, &cx, &cy), -1);
}

TEST(FenlowConstructions, CircleTangentToLineThroughPoint) {
  struct Case {
    double x2, y2;
    int result;
    double cx, cy;
  };
  // Tangent at the origin to the north line.
  const Case cases[] = {{10, 10, 1, 10, 0},  {-10, 10, -1, -10, 0}, {10, 0, 1, 5, 0},
                        {10, -10, 1, 10, 0}, {-4, 2, -1, -2.5, 0},    {0, 10, 0, 0, 0}};
  for (const Case &c : cases) {
    double cx = 99, cy = 99;
    EXPECT_EQ(GEO_TwoPointOneLineRp(0, 0, 0, c.x2, c.y2, &cx, &cy), c.result) << c.x2 << c.y2;
    EXPECT_NEAR(cx, c.cx, 1e-9) << c.x2 << "," << c.y2;
    EXPECT_NEAR(cy, c.cy, 1e-9) << c.x2 << "," << c.y2;
  }
}

TEST(FenlowConstructions, LineIntersections) {
  double x = 0, y = 0;
  EXPECT_EQ(GEO_LineIntsec(0, 0, 45, 10, 0, 315, &x, &y), 0);
  EXPECT_NEAR(x, 5, 1e-9);
  EXPECT_NEAR(y, 5, 1e-9);
  EXPECT_EQ(GEO_LineIntsec(0, 0, 45, 10, 0, 225, &x, &y), 1);

  double x1, y1, x2, y2;
  int tangent = -1;
  EXPECT_EQ(GEO_LineCirIntsec(-20, 0, 90, 0, 0, 10, &x1, &y1, &x2, &y2, &tangent), 0);
  EXPECT_EQ(tangent, 0);
  EXPECT_NEAR(x1, -10, 1e-9);
  EXPECT_NEAR(x2, 10, 1e-9);
  EXPECT_NEAR(y2, 0, 1e-9);
  EXPECT_EQ(GEO_LineCirIntsec(-20, 10, 90, 0, 0, 10, &x1, &y1, &x2, &y2, &tangent), 0);
  EXPECT_EQ(tangent, 1);
  EXPECT_NEAR(x1, 0, 1e-9);
  EXPECT_NEAR(y1, 10, 1e-9);
  EXPECT_EQ(GEO_LineCirIntsec(-20, 11, 90, 0, 0, 10, &x1, &y1, &x2, &y2, &tangent), 1);
}

TEST(FenlowConstructions, DistanceDistance) {
  struct Case {
    double r1, r2;
    int result;
    double x, y;
  };
  // From (0,0) to (10,0); a 6-8-10 triangle.
  const Case cases[] = {{6, 8, 0, 3.6, -4.8}, {-6, -8, 0, 3.6, 4.8}, {5, 5, 1, 5, 0},
                        {15, 5, 1, 15, 0},    {5, 15, 1, -5, 0},     {2, 3, 2, 0, 0},
                        {20, 3, 2, 0, 0}};
  for (const Case &c : cases) {
    double x = 0, y = 0;
    EXPECT_EQ(GEO_DistanceDistance(0, 0, 10, 0, &x, &y, c.r1, c.r2), c.result) << c.r1;
    if (c.result != 2) {
      EXPECT_NEAR(x, c.x, 1e-9) << c.r1;
      EXPECT_NEAR(y, c.y, 1e-9) << c.r1;
    }
  }
  double x = 0, y = 0;
  EXPECT_EQ(GEO_ClosestArc(0, 0, 6, 10, 0, 8, 3, 5, &x, &y), 0);
  EXPECT_NEAR(y, 4.8, 1e-9);
  EXPECT_EQ(GEO_ClosestArc(0, 0, 6, 10, 0, 8, 3, -5, &x, &y), 0);
  EXPECT_NEAR(y, -4.8, 1e-9);
  x = y = 77;
  EXPECT_EQ(GEO_ClosestArc(0, 0, 2, 10, 0, 3, 3, 5, &x, &y), 1);
  EXPECT_EQ(x, 77);
}

TEST(FenlowConstructions, CommonTangents) {
  double c1x = 0, c1y = 0, c2x = 10, c2y = 0;
  double t1x, t1y, t2x, t2y;
  double p1 = 1, n1 = -1, p2 = 2, p5 = 5;
  // Equal circles, positive radii: the tangent on the right of the centre line.
  ASSERT_EQ(GEO_TangentToCurve(&c1x, &c1y, &t1x, &t1y, &t2x, &t2y, &c2x, &c2y, &p1, &p1), 1);
  EXPECT_NEAR(t1x, 0, 1e-9);
  EXPECT_NEAR(t1y, -1, 1e-9);
  EXPECT_NEAR(t2x, 10, 1e-9);
  EXPECT_NEAR(t2y, -1, 1e-9);
  ASSERT_EQ(GEO_TangentToCurve(&c1x, &c1y, &t1x, &t1y, &t2x, &t2y, &c2x, &c2y, &n1, &n1), 1);
  EXPECT_NEAR(t1y, 1, 1e-9);
  EXPECT_NEAR(t2y, 1, 1e-9);
  // Crossing tangent passes through the midpoint of equal circles.
  ASSERT_EQ(GEO_TangentToCurve(&c1x, &c1y, &t1x, &t1y, &t2x, &t2y, &c2x, &c2y, &p1, &n1), 1);
  EXPECT_NEAR(t1x, 0.2, 1e-9);
  EXPECT_NEAR(t1y, -std::sqrt(0.96), 1e-9);
  EXPECT_NEAR((t1x + t2x) / 2, 5, 1e-9);
  EXPECT_NEAR((t1y + t2y) / 2, 0, 1e-9);
  // Unequal radii: the touching points are perpendicular to the tangent line.
  ASSERT_EQ(GEO_TangentToCurve(&c1x, &c1y, &t1x, &t1y, &t2x, &t2y, &c2x, &c2y, &p2, &p1), 1);
  EXPECT_NEAR(t1x, 0.2, 1e-9);
  EXPECT_NEAR(t1y, -2 * std::sqrt(0.99), 1e-9);
  EXPECT_NEAR((t2x - t1x) * t1x + (t2y - t1y) * t1y, 0, 1e-9);
  // Touching circles have no such tangent.
  EXPECT_EQ(GEO_TangentToCurve(&c1x, &c1y, &t1x, &t1y, &t2x, &t2y, &c2x, &c2y, &p5, &p5), 0);
  double c3x = 2;
  EXPECT_EQ(GEO_TangentToCurve(&c1x, &c1y, &t1x, &t1y, &t2x, &t2y, &c3x, &c2y, &p5, &p1), 0);
}

TEST(FenlowConstructions, ClosestTangent) {
  GEO_Point c1{0, 0}, c2{10, 0};
  double ref[2] = {0, 5};
  GEO_Point3d p{};
  int found = 0;
  EXPECT_EQ(GEO_ClosestTangentToCurve(&c1, &c2, 1, 1, ref, &p, &found), 4);
  EXPECT_EQ(found, 1);
  EXPECT_NEAR(p.x, 0, 1e-9);
  EXPECT_NEAR(p.y, 1, 1e-9);
  EXPECT_EQ(p.z, -9.99e29);
  GEO_Point inside{1, 0};
  EXPECT_EQ(GEO_ClosestTangentToCurve(&c1, &inside, 5, 1, ref, &p, &found), 0);
  EXPECT_EQ(found, 0);
}
