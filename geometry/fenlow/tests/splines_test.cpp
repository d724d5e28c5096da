#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "fenlow.h"
#include "suite_testing/failing_alloc.h"

namespace {

// Evenly spaced on the x axis: the span runs straight from (1,0) to (2,0) with x = 1 + t.
const GEO_Point3d kStraight[4] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
// A zigzag: the span runs from (1, 2/3) to (2, 1/3) and passes (1.5, 0.5) at t = 0.5.
const GEO_Point3d kZigzag[4] = {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}};
// Control points on y = x^2: the Overhauser span is that parabola with x = t.
const GEO_Point3d kParabola[4] = {{-1, 1, 0}, {0, 0, 0}, {1, 1, 0}, {2, 4, 0}};

void expectPoint(const GEO_Point &p, double x, double y, double tol = 1e-9) {
  EXPECT_NEAR(p.x, x, tol);
  EXPECT_NEAR(p.y, y, tol);
}

GEO_Point bsplineAt(const GEO_Point3d *ctrl, double t) {
  GEO_Point p{};
  int count = 0;
  GEO_PointsOnBspline(1, ctrl, &t, &p, &count);
  return p;
}

} // namespace

TEST(FenlowBsplines, PointsAndBasis) {
  GEO_Point pts[20];
  int count = 0;
  double t = 0;
  GEO_PointsOnBspline(3, kZigzag, &t, pts, &count);
  ASSERT_EQ(count, 3);
  expectPoint(pts[0], 1, 2.0 / 3);
  expectPoint(pts[1], 1.5, 0.5);
  expectPoint(pts[2], 2, 1.0 / 3);
  expectPoint(bsplineAt(kZigzag, 0.25), 1.25, 59.0 / 96);
  double x[5] = {0, 0, 1, 2, 3}, y[5] = {0, 0, 1, 0, 1}, bx = 0, by = 0;
  GEO_BsplineXy(0.5, x, y, &bx, &by);
  EXPECT_NEAR(bx, 1.5, 1e-12);
  EXPECT_NEAR(by, 0.5, 1e-12);
}

TEST(FenlowBsplines, SlopeMatchesDifferences) {
  double t = 0.3, dx = 0, dy = 0;
  GEO_SlopeOfBspline(kStraight, &t, &dx, &dy);
  EXPECT_NEAR(dx, 1, 1e-12);
  EXPECT_NEAR(dy, 0, 1e-12);
  GEO_SlopeOfBspline(kZigzag, &t, &dx, &dy);
  GEO_Point a = bsplineAt(kZigzag, t - 1e-6), b = bsplineAt(kZigzag, t + 1e-6);
  EXPECT_NEAR(dx, (b.x - a.x) / 2e-6, 1e-6);
  EXPECT_NEAR(dy, (b.y - a.y) / 2e-6, 1e-6);
}

TEST(FenlowBsplines, CacheKeepsLargeSetForTwoPoints) {
  GEO_Point pts[20];
  int count = 0;
  double t = 0;
  GEO_PointsOnBspline(20, kZigzag, &t, pts, &count);
  ASSERT_EQ(count, 20);
  {
    // The two ends come from the 20-set cache: nothing is allocated.
    suite::testing::AllocationFailure none(0);
    GEO_PointsOnBspline(2, kZigzag, &t, pts, &count);
  }
  ASSERT_EQ(count, 2);
  expectPoint(pts[0], 1, 2.0 / 3);
  expectPoint(pts[1], 2, 1.0 / 3);

  GEO_PointsOnBspline(0, kZigzag, &t, pts, &count);
  EXPECT_EQ(count, 0);
  {
    // Freed: two points now need a new cache, which cannot be allocated.
    suite::testing::AllocationFailure none(0);
    GEO_PointsOnBspline(2, kZigzag, &t, pts, &count);
  }
  EXPECT_EQ(count, 0);
  GEO_PointsOnBspline(5, kZigzag, &t, pts, &count);
  ASSERT_EQ(count, 5);
  expectPoint(pts[2], 1.5, 0.5);
  GEO_PointsOnBspline(2, kZigzag, &t, pts, &count);
  EXPECT_EQ(count, 2);
}

TEST(FenlowBsplines, CacheIsPerThread) {
  GEO_Point pts[20];
  int count = 0;
  double t = 0;
  GEO_PointsOnBspline(20, kZigzag, &t, pts, &count);
  ASSERT_EQ(count, 20);
  int otherCount = -1;
  std::thread other([&] {
    GEO_Point p[2];
    double tt = 0;
    suite::testing::AllocationFailure none(0);
    // A fresh thread has no cache of its own yet.
    GEO_PointsOnBspline(2, kZigzag, &tt, p, &otherCount);
  });
  other.join();
  EXPECT_EQ(otherCount, 0);
  {
    suite::testing::AllocationFailure none(0);
    GEO_PointsOnBspline(2, kZigzag, &t, pts, &count);
  }
  EXPECT_EQ(count, 2);

  // Threads rebuilding their caches at different sizes never disturb each other.
  std::atomic<int> bad{0};
  auto work = [&](int n) {
    GEO_Point p[20];
    double tt = 0;
    for (int i = 0; i < 300; ++i) {
      int c = 0;
      GEO_PointsOnBspline(i % 2 ? n : 2 + i % 7, kZigzag, &tt, p, &c);
      int want = i % 2 ? n : 2 + i % 7;
      if (c != want || std::fabs(p[c - 1].x - 2) > 1e-12)
        ++bad;
      if (i % 50 == 0)
        GEO_PointsOnBspline(0, kZigzag, &tt, p, &c);
    }
  };
  std::thread a(work, 20), b(work, 11);
  a.join();
  b.join();
  EXPECT_EQ(bad.load(), 0);
}

TEST(FenlowBsplines, LengthAndExtents) {
  EXPECT_NEAR(GEO_LengthOfBspline(kStraight), 1, 1e-12);
  GEO_Rect r{};
  EXPECT_EQ(GEO_MinmaxBspline(kZigzag, &r), &r);
  EXPECT_NEAR(r.xmin, 0.9999, 1e-12);
  EXPECT_NEAR(r.xmax, 2.0001, 1e-12);
  EXPECT_NEAR(r.ymin, -0.0001, 1e-12); // C2 = (2, 0)
  EXPECT_NEAR(r.ymax, 1.0001, 1e-12);  // C1 = (1, 1)
}

TEST(FenlowBsplines, PointOnto) {
  double t = -1;
  GEO_Point foot{};
  int where = 9;
  GEO_Point above{1.3, 5};
  GEO_PointOntoBspline(kStraight, &above, &t, &foot, &where);
  EXPECT_EQ(where, 0);
  EXPECT_NEAR(t, 0.3, 1e-3);
  expectPoint(foot, 1.3, 0, 1e-3);

  GEO_Point before{-10, 0};
  GEO_PointOntoBspline(kZigzag, &before, &t, &foot, &where);
  EXPECT_EQ(where, -1);
  EXPECT_EQ(t, 0);
  expectPoint(foot, 1, 1); // C1, not the span's start
  GEO_Point after{10, 0};
  GEO_PointOntoBspline(kZigzag, &after, &t, &foot, &where);
  EXPECT_EQ(where, 1);
  EXPECT_EQ(t, 1);
  expectPoint(foot, 2, 0);

  // On the zigzag the foot is where the normal passes through the point.
  GEO_Point p{1.8, 0.9};
  GEO_PointOntoBspline(kZigzag, &p, &t, &foot, &where);
  EXPECT_EQ(where, 0);
  EXPECT_NEAR(t, 0.5853, 1e-3);
  double dx = 0, dy = 0;
  GEO_SlopeOfBspline(kZigzag, &t, &dx, &dy);
  GEO_Point at = bsplineAt(kZigzag, t);
  EXPECT_NEAR(((p.x - at.x) * dx + (p.y - at.y) * dy) / std::hypot(dx, dy), 0, 1e-3);
}

TEST(FenlowBsplines, PointOntoEndsWhereTheSearchCannotSettle) {
  // Far from the origin the distances carry only a few hundredths: the false-position
  // search never gets within 0.001 and stops at its step limit with its best estimate.
  const double off = 1e14, sc = 1000;
  GEO_Point3d far[4];
  for (int i = 0; i < 4; ++i)
    far[i] = {off + sc * kZigzag[i].x, off + sc * kZigzag[i].y, 0};
  GEO_Point p{off + sc * 1.8, off + sc * 0.9};
  double t = -1;
  GEO_Point foot{};
  int where = 9;
  GEO_PointOntoBspline(far, &p, &t, &foot, &where);
  EXPECT_EQ(where, 0);
  EXPECT_NEAR(t, 0.5853, 1e-3);
}

TEST(FenlowBsplines, LineCrossingIsRefinedAndReportedOnce) {
  double tl[3], ts[3];
  GEO_Point pts[3];
  int count = 0;
  // Exactly at a sample point (t = 0.5): both neighbouring chords find it.
  GEO_Point a{1.5, -1}, b{1.5, 2};
  GEO_LineXBspline(&a, &b, kZigzag, tl, ts, pts, &count);
  ASSERT_EQ(count, 1);
  expectPoint(pts[0], 1.5, 0.5, 1e-9);
  EXPECT_NEAR(ts[0], 0.5, 1e-9);
  EXPECT_NEAR(tl[0], 0.5, 1e-9);

  // Between samples the local arc brings the point much closer to the curve than the chord.
  GEO_Point c{1.23, -1}, d{1.23, 2};
  GEO_LineXBspline(&c, &d, kZigzag, tl, ts, pts, &count);
  ASSERT_EQ(count, 1);
  // x = 1 + t on this span, so the crossing is the span point at t = 0.23.
  GEO_Point truth = bsplineAt(kZigzag, 0.23);
  expectPoint(pts[0], truth.x, truth.y, 1e-9);
  EXPECT_NEAR(ts[0], 0.23, 1e-3);

  GEO_Point far1{5, 5}, far2{6, 6};
  GEO_LineXBspline(&far1, &far2, kZigzag, tl, ts, pts, &count);
  EXPECT_EQ(count, 0);
}

TEST(FenlowBsplines, ArcAndSplineCrossings) {
  // Circle of radius 0.25 about (1.5, 0.5): it cuts the zigzag twice.
  GEO_Point centre{1.5, 0.5}, start{1.5, 0.75}, end{1.5, 0.25};
  GEO_Rect rect{1.25 - 0.0001, 0.25 - 0.0001, 1.75 + 0.0001, 0.75 + 0.0001};
  double ts[4];
  GEO_Point pts[4];
  int count = 0;
  GEO_ArcXBspline(1, &start, &centre, &end, &rect, kZigzag, ts, pts, &count);
  ASSERT_EQ(count, 1); // the east half only
  EXPECT_GT(pts[0].x, 1.5);
  EXPECT_NEAR(std::hypot(pts[0].x - 1.5, pts[0].y - 0.5), 0.25, 1e-9);
  // The span point at the same distance from the centre, by bisection (x = 1 + t here).
  double lo = 0.5, hi = 1;
  for (int i = 0; i < 60; ++i) {
    double mid = (lo + hi) / 2;
    GEO_Point q = bsplineAt(kZigzag, mid);
    (std::hypot(q.x - 1.5, q.y - 0.5) < 0.25 ? lo : hi) = mid;
  }
  GEO_Point truth = bsplineAt(kZigzag, lo);
  expectPoint(pts[0], truth.x, truth.y, 1e-4);
  EXPECT_NEAR(ts[0], lo, 2e-3);

  // A vertical straight span crossing the straight one at (1.5, 0), a sample of both.
  const GEO_Point3d vertical[4] = {{1.5, -1.5, 0}, {1.5, -0.5, 0}, {1.5, 0.5, 0}, {1.5, 1.5, 0}};
  double t1[4], t2[4];
  GEO_BsplineXBspline(kStraight, vertical, t1, t2, pts, &count);
  ASSERT_EQ(count, 1);
  expectPoint(pts[0], 1.5, 0, 1e-9);
  EXPECT_NEAR(t1[0], 0.5, 1e-9);
  EXPECT_NEAR(t2[0], 0.5, 1e-9);
}

TEST(FenlowOverhauser, AdjustControl) {
  GEO_Point3d c[4] = {{-10, 0, 5}, {0, 0, 0}, {2, 0, 0}, {3, 0, 7}};
  GEO_AdjustControlOfOverhauserSpline(c);
  EXPECT_NEAR(c[0].x, -8, 1e-12);
  EXPECT_EQ(c[0].y, 0);
  EXPECT_EQ(c[0].z, 5);
  EXPECT_EQ(c[3].x, 3); // within 4c of C2
  GEO_Point3d same[4] = {{-10, 0, 0}, {1, 1, 0}, {1, 1, 0}, {30, 0, 0}};
  GEO_AdjustControlOfOverhauserSpline(same);
  EXPECT_EQ(same[0].x, -10);
  EXPECT_EQ(same[3].x, 30);

  // The coefficients use a limited copy; the caller's points stay.
  GEO_Point3d far[4] = {{-100, 0, 0}, {0, 0, 0}, {1, 0, 0}, {2, 1, 0}};
  GEO_OverhauserCoefs k{};
  GEO_ParametersOfOverhauserSpline(far, &k);
  EXPECT_EQ(far[0].x, -100);
  EXPECT_NEAR(k.a0x, -4, 1e-12);
}

TEST(FenlowOverhauser, ParabolaSpan) {
  GEO_OverhauserCoefs k{};
  GEO_ParametersOfOverhauserSpline(kParabola, &k);
  for (double t : {0.0, 0.2, 0.5, 0.9, 1.0}) {
    GEO_Point p{};
    GEO_PointOnOverhauserSpline(&k, t, &p);
    expectPoint(p, t, t * t, 1e-12);
    double dx = 0, dy = 0;
    GEO_SlopeOfOverhauserSpline(&k, t, &dx, &dy);
    EXPECT_NEAR(dx, 1, 1e-12);
    EXPECT_NEAR(dy, 2 * t, 1e-12);
  }
  // Arc length of y = x^2 from 0 to 1: (2 sqrt 5 + asinh 2) / 4; the 40-point polygon is
  // a little shorter.
  double exact = (2 * std::sqrt(5.0) + std::asinh(2.0)) / 4;
  double len = GEO_LengthOfOverhauserSpline(kParabola);
  EXPECT_LT(len, exact);
  EXPECT_NEAR(len, exact, 5e-4);
  GEO_Rect r{};
  GEO_MinmaxOfOverhauserSpline(kParabola, &r);
  EXPECT_NEAR(r.xmin, -0.0001, 1e-12);
  EXPECT_NEAR(r.ymax, 1.0001, 1e-12);
}

TEST(FenlowOverhauser, PointsOnSpan) {
  GEO_Point pts[40];
  int count = 0;
  GEO_PointsOnOverhauserSpline(kParabola, 40, 0, 1, pts, &count);
  ASSERT_EQ(count, 40);
  expectPoint(pts[13], 1.0 / 3, 1.0 / 9, 1e-12);
  GEO_PointsOnOverhauserSpline(kParabola, 1, 0.5, 1, pts, &count);
  ASSERT_EQ(count, 1);
  expectPoint(pts[0], 0.5, 0.25, 1e-12);

  const GEO_Point3d straight[4] = {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {5, 5, 0}};
  GEO_PointsOnOverhauserSpline(straight, 40, 0.25, 1, pts, &count);
  ASSERT_EQ(count, 2);
  expectPoint(pts[0], 1.25, 1.25);
  expectPoint(pts[1], 2, 2);
  EXPECT_NEAR(GEO_LengthOfOverhauserSpline(straight), std::sqrt(2.0), 1e-12);

  const GEO_Point3d point[4] = {{0, 0, 0}, {1, 1, 0}, {1, 1, 0}, {5, 0, 0}};
  GEO_PointsOnOverhauserSpline(point, 40, 0, 1, pts, &count);
  EXPECT_EQ(count, 2);
  GEO_PointsOnOverhauserSpline(point, 0, 0, 1, pts, &count);
  EXPECT_EQ(count, 0);
}

TEST(FenlowOverhauser, PointOnto) {
  double t = -1;
  GEO_Point foot{};
  int where = 9;
  // 0.3 along the normal of y = x^2 at (0.5, 0.25).
  GEO_Point p{0.5 - 0.3 / std::sqrt(2.0), 0.25 + 0.3 / std::sqrt(2.0)};
  GEO_PointOntoOverhauserSpline(kParabola, &p, &t, &foot, &where);
  EXPECT_EQ(where, 0);
  EXPECT_NEAR(t, 0.5, 2e-3);
  expectPoint(foot, 0.5, 0.25, 2e-3);

  GEO_Point before{-3, -1};
  GEO_PointOntoOverhauserSpline(kParabola, &before, &t, &foot, &where);
  EXPECT_EQ(where, -1);
  EXPECT_EQ(t, 0);
  expectPoint(foot, 0, 0);

  const GEO_Point3d point[4] = {{0, 0, 0}, {1, 1, 0}, {1, 1, 0}, {5, 0, 0}};
  GEO_PointOntoOverhauserSpline(point, &p, &t, &foot, &where);
  EXPECT_EQ(where, 0);
  EXPECT_EQ(t, 0);
  expectPoint(foot, 1, 1);
}

TEST(FenlowOverhauser, Intersections) {
  double ta[4], tb[4];
  GEO_Point pts[4];
  int count = 0;
  // x = 1/3 is sample 13 of 40: found by two chords, reported once.
  GEO_Point a{1.0 / 3, -1}, b{1.0 / 3, 2};
  EXPECT_EQ(GEO_LineXOverhauserSpline(&a, &b, kParabola, 0, 1, ta, tb, pts, &count), 40);
  ASSERT_EQ(count, 1);
  expectPoint(pts[0], 1.0 / 3, 1.0 / 9, 1e-9);
  EXPECT_NEAR(tb[0], 1.0 / 3, 1e-9);
  EXPECT_NEAR(ta[0], (1.0 / 9 + 1) / 3, 1e-9);

  // Circle of radius 0.5 about the origin: x^2 + x^4 = 1/4.
  double x = std::sqrt((std::sqrt(2.0) - 1) / 2);
  GEO_Point centre{0, 0}, start{0, 0.5}, end{0.5, 0};
  EXPECT_EQ(GEO_ArcXOverhauserSpline(1, &start, &centre, &end, kParabola, 0, 1, tb, pts, &count),
            40);
  ASSERT_EQ(count, 1);
  expectPoint(pts[0], x, x * x, 5e-4);
  EXPECT_NEAR(tb[0], x, 5e-4);

  // A vertical B-spline span at x = 0.5 from y = -0.5 to 0.5.
  const GEO_Point3d vertical[4] = {{0.5, -1.5, 0}, {0.5, -0.5, 0}, {0.5, 0.5, 0}, {0.5, 1.5, 0}};
  GEO_BsplineXOverhauserSpline(vertical, kParabola, 0, 1, ta, tb, pts, &count);
  ASSERT_EQ(count, 1);
  expectPoint(pts[0], 0.5, 0.25, 5e-4);
  EXPECT_NEAR(ta[0], 0.75, 5e-4);
  EXPECT_NEAR(tb[0], 0.5, 5e-4);

  // A straight Overhauser span samples two points only.
  const GEO_Point3d line[4] = {{0.5, -2, 0}, {0.5, -1, 0}, {0.5, 1, 0}, {0.5, 2, 0}};
  EXPECT_EQ(
      GEO_OverhauserSplineXOverhauserSpline(kParabola, line, 0, 1, ta, tb, pts, &count), 2);
  ASSERT_EQ(count, 1);
  expectPoint(pts[0], 0.5, 0.25, 5e-4);
  EXPECT_NEAR(ta[0], 0.5, 5e-4);
  EXPECT_NEAR(tb[0], 0.625, 5e-4);
}
