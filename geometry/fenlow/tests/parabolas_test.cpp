#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "../src/polyroots.h"
#include "fenlow.h"
#include "suite_testing/failing_alloc.h"

namespace {

// y = x - x^2/2 for x in [0, 2]: the point at t is (2t, 2t - 2t^2), vertex (1, 0.5) at t = 0.5.
const GEO_Point kStart{0.0, 0.0};
const double kPi[2] = {1.0, 1.0};
const GEO_Point kEnd{2.0, 0.0};

using fenlow::detail::Complex;

std::vector<Complex> roots(std::vector<Complex> coeffs) {
  Complex out[fenlow::detail::kMaxPolyDegree];
  const int n = fenlow::detail::polynomialRoots(coeffs.data(), static_cast<int>(coeffs.size()) - 1,
                                                1e-20, false, out);
  return std::vector<Complex>(out, out + n);
}

// Every expected root is matched by a distinct found root within tol.
void expectRoots(const std::vector<Complex> &found, std::vector<Complex> expected, double tol) {
  ASSERT_EQ(found.size(), expected.size());
  for (const Complex &f : found) {
    auto it = std::min_element(expected.begin(), expected.end(), [&](const Complex &a, const Complex &b) {
      return std::abs(a - f) < std::abs(b - f);
    });
    EXPECT_LT(std::abs(*it - f), tol) << f;
    expected.erase(it);
  }
}

} // namespace

TEST(FenlowParabola, MakeRefusesCollinearAndOutOfMemory) {
  const double onLine[2] = {1.0, 0.0};
  EXPECT_EQ(GEO_MakeParabola(&kStart, onLine, &kEnd), nullptr);
  {
    suite::testing::AllocationFailure fail(0);
    EXPECT_EQ(GEO_MakeParabola(&kStart, kPi, &kEnd), nullptr);
  }
  GEO_Parabola *p = GEO_MakeParabola(&kStart, kPi, &kEnd);
  ASSERT_NE(p, nullptr);
  EXPECT_DOUBLE_EQ(p->ax, 2.0);
  EXPECT_DOUBLE_EQ(p->ay, 2.0);
  EXPECT_DOUBLE_EQ(p->bx, 0.0);
  EXPECT_DOUBLE_EQ(p->by, -2.0);
  GEO_Point q{};
  GEO_PointOnParabola(p, 0.25, &q);
  EXPECT_DOUBLE_EQ(q.x, 0.5);
  EXPECT_DOUBLE_EQ(q.y, 0.375);
  GEO_DestroyParabola(p);
}

TEST(FenlowParabola, PointsOnParabola) {
  const GEO_Point s{10.0, 20.0}, e{50.0, 24.0};
  const double pi[2] = {30.0, 40.0};
  GEO_Point pts[5];
  int count = -1;
  const double t = 0.0;
  GEO_PointsOnParabola(3, &s, pi, &e, &t, pts, &count);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(pts[0].x, s.x);
  EXPECT_NEAR(pts[1].x, (s.x + 2 * pi[0] + e.x) / 4, 1e-12);
  EXPECT_NEAR(pts[1].y, (s.y + 2 * pi[1] + e.y) / 4, 1e-12);
  EXPECT_NEAR(pts[2].x, e.x, 1e-12);
  EXPECT_NEAR(pts[2].y, e.y, 1e-12);

  GEO_PointsOnParabola(2, &s, pi, &e, &t, pts, &count);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(pts[1].y, e.y);

  const double quarter = 0.25;
  GEO_PointsOnParabola(1, &kStart, kPi, &kEnd, &quarter, pts, &count);
  ASSERT_EQ(count, 1);
  EXPECT_DOUBLE_EQ(pts[0].y, 0.375);

  GEO_PointsOnParabola(0, &s, pi, &e, &t, pts, &count);
  EXPECT_EQ(count, 0);
  // Collinear control points: only the copied start comes back.
  const double onLine[2] = {30.0, 22.0};
  GEO_PointsOnParabola(5, &s, onLine, &e, &t, pts, &count);
  EXPECT_EQ(count, 1);
}

TEST(FenlowParabola, SlopeIsHalfTheDerivative) {
  double dx = 0, dy = 0;
  const double t = 0.75;
  GEO_SlopeOfParabola(&kStart, kPi, &kEnd, &t, &dx, &dy);
  // d/dt (2t, 2t - 2t^2) = (2, 2 - 4t); half of it at 0.75
  EXPECT_DOUBLE_EQ(dx, 1.0);
  EXPECT_DOUBLE_EQ(dy, -0.5);
}

TEST(FenlowParabola, ProjectionOntoParabola) {
  double t = -1;
  GEO_Point foot{};
  int where = 9;
  // On the normal at t = 0.25 (tangent (1, 0.5)), 0.3 off the curve.
  const double n = 0.3 / std::sqrt(1.25);
  const GEO_Point p{0.5 - 0.5 * n, 0.375 + n};
  GEO_PointOntoParabola(&kStart, kPi, &kEnd, &p, &t, &foot, &where);
  EXPECT_EQ(where, 0);
  EXPECT_NEAR(t, 0.25, 1e-3);
  EXPECT_NEAR(foot.x, 0.5, 2e-3);

  const GEO_Point before{-1.0, -0.5}, after{3.0, -0.5};
  GEO_PointOntoParabola(&kStart, kPi, &kEnd, &before, &t, &foot, &where);
  EXPECT_EQ(where, -1);
  EXPECT_EQ(t, 0.0);
  EXPECT_EQ(foot.x, kStart.x);
  GEO_PointOntoParabola(&kStart, kPi, &kEnd, &after, &t, &foot, &where);
  EXPECT_EQ(where, 1);
  EXPECT_EQ(t, 1.0);
  EXPECT_EQ(foot.x, kEnd.x);
}

TEST(FenlowParabola, LineCrossingsTangentAndStartOnCurve) {
  double tl[2], tp[2];
  GEO_Point pts[2];
  int count = -1;
  // y = 0.375 crosses at x = 0.5 and 1.5 (t = 0.25, 0.75).
  const GEO_Point a{-1.0, 0.375}, b{3.0, 0.375};
  GEO_LineXParabola(&a, &b, &kStart, kPi, &kEnd, tl, tp, pts, &count);
  ASSERT_EQ(count, 2);
  std::vector<double> ts{tp[0], tp[1]};
  std::sort(ts.begin(), ts.end());
  EXPECT_NEAR(ts[0], 0.25, 1e-12);
  EXPECT_NEAR(ts[1], 0.75, 1e-12);
  for (int k = 0; k < 2; ++k)
    EXPECT_NEAR(tl[k], (pts[k].x + 1.0) / 4.0, 1e-12);

  // Tangent at the vertex: the touching point twice.
  const GEO_Point ta{0.0, 0.5}, tb{2.0, 0.5};
  GEO_LineXParabola(&ta, &tb, &kStart, kPi, &kEnd, tl, tp, pts, &count);
  ASSERT_EQ(count, 2);
  EXPECT_DOUBLE_EQ(pts[0].x, 1.0);
  EXPECT_DOUBLE_EQ(pts[1].x, 1.0);
  EXPECT_DOUBLE_EQ(tp[0], 0.5);

  // Segment starting on the parabola and running away from it.
  const GEO_Point sa{0.5, 0.375}, sb{0.5, 5.0};
  GEO_LineXParabola(&sa, &sb, &kStart, kPi, &kEnd, tl, tp, pts, &count);
  ASSERT_EQ(count, 1);
  EXPECT_NEAR(tl[0], 0.0, 1e-12);
  EXPECT_NEAR(tp[0], 0.25, 1e-12);

  // A segment that stops short of the curve.
  const GEO_Point shortB{0.5, 0.1};
  const GEO_Point shortA{0.5, -1.0};
  GEO_LineXParabola(&shortA, &shortB, &kStart, kPi, &kEnd, tl, tp, pts, &count);
  EXPECT_EQ(count, 0);

  const double onLine[2] = {1.0, 0.0};
  GEO_LineXParabola(&a, &b, &kStart, onLine, &kEnd, tl, tp, pts, &count);
  EXPECT_EQ(count, 0);
}

TEST(FenlowParabola, ArcCrossingsRespectTheArcRange) {
  // Circle about (1, 0) through (0.5, 0.375) and (1.5, 0.375): r = 0.625; the quartic in
  // t has those two real roots and a complex pair.
  const GEO_Point centre{1.0, 0.0}, east{1.625, 0.0}, west{0.375, 0.0};
  const double r = 0.625;
  double tp[4];
  GEO_Point pts[4];
  int count = -1;
  GEO_ArcXParabola(1, &r, &east, &centre, &east, &kStart, kPi, &kEnd, tp, pts, &count);
  ASSERT_EQ(count, 2);
  std::vector<double> ts{tp[0], tp[1]};
  std::sort(ts.begin(), ts.end());
  EXPECT_NEAR(ts[0], 0.25, 1e-9);
  EXPECT_NEAR(ts[1], 0.75, 1e-9);
  EXPECT_NEAR(pts[0].y, 0.375, 1e-9);

  // Clockwise from east to west is the lower half: the crossings lie outside it.
  GEO_ArcXParabola(1, &r, &east, &centre, &west, &kStart, kPi, &kEnd, tp, pts, &count);
  EXPECT_EQ(count, 0);
  GEO_ArcXParabola(-1, &r, &east, &centre, &west, &kStart, kPi, &kEnd, tp, pts, &count);
  EXPECT_EQ(count, 2);
}

TEST(FenlowParabola, ParabolaCrossings) {
  double t1[4], t2[4];
  GEO_Point pts[4];
  int count = -1;
  // Parallel axes: y = 0.75 - x + x^2/2 meets y = x - x^2/2 at x = 0.5 and 1.5 (the
  // quartic's leading terms vanish).
  const GEO_Point s2{0.0, 0.75}, e2{2.0, 0.75};
  const double pi2[2] = {1.0, -0.25};
  GEO_ParabolaXParabola(&kStart, kPi, &kEnd, &s2, pi2, &e2, t1, t2, pts, &count);
  ASSERT_EQ(count, 2);
  for (int k = 0; k < 2; ++k) {
    EXPECT_NEAR(pts[k].y, 0.375, 1e-9);
    EXPECT_NEAR(t1[k], t2[k], 1e-9);
    EXPECT_NEAR(std::fabs(t1[k] - 0.5), 0.25, 1e-9);
  }

  // A tilted parabola: each crossing lies on both curves at the reported parameters.
  const GEO_Point s3{-0.5, 0.9}, e3{2.5, -0.3};
  const double pi3[2] = {1.2, 0.1};
  GEO_ParabolaXParabola(&kStart, kPi, &kEnd, &s3, pi3, &e3, t1, t2, pts, &count);
  ASSERT_GE(count, 1);
  GEO_Parabola *p1 = GEO_MakeParabola(&kStart, kPi, &kEnd);
  GEO_Parabola *p3 = GEO_MakeParabola(&s3, pi3, &e3);
  for (int k = 0; k < count; ++k) {
    GEO_Point a{}, b{};
    GEO_PointOnParabola(p1, t1[k], &a);
    GEO_PointOnParabola(p3, t2[k], &b);
    EXPECT_NEAR(a.x, b.x, 1e-9);
    EXPECT_NEAR(a.y, b.y, 1e-9);
    EXPECT_NEAR(a.x, pts[k].x, 1e-12);
  }
  GEO_DestroyParabola(p1);
  GEO_DestroyParabola(p3);
}

TEST(FenlowParabola, OverhauserSpanCrossings) {
  // A straight span along y = 0.375 from (-1, .375) to (3, .375): one chord.
  const GEO_Point3d ctrl[4] = {{-2, 0.375, 0}, {-1, 0.375, 0}, {3, 0.375, 0}, {4, 0.375, 0}};
  double tp[4], ts[4];
  GEO_Point pts[4];
  int count = -1;
  const int samples = GEO_ParabolaXOverhauserSpline(&kStart, kPi, &kEnd, ctrl, 0.0, 1.0, tp, ts,
                                                    pts, &count);
  EXPECT_EQ(samples, 2);
  ASSERT_EQ(count, 2);
  std::vector<double> spl{ts[0], ts[1]};
  std::sort(spl.begin(), spl.end());
  EXPECT_NEAR(spl[0], 0.375, 1e-12);
  EXPECT_NEAR(spl[1], 0.625, 1e-12);
}

TEST(FenlowParabola, VerticalParabola) {
  double pt[2] = {0, 0};
  int found = -1;
  // Symmetric curve, L = 100 each side, grades +2 % and -1 %: e = (g2 - g1) L / 4 = -0.75.
  const double s[2] = {0.0, 10.0}, v[2] = {100.0, 12.0}, e[2] = {200.0, 11.0};
  struct Case {
    double station, elevation;
  } cases[] = {
      {100.0, 12.0 - 0.75},             // at the PVI
      {50.0, 10.0 + 1.0 - 0.75 / 4.0},  // quarter of the way: e (1/2)^2
      {150.0, 11.0 + 0.5 - 0.75 / 4.0}, // from the end side
      {-10.0, 10.0 - 0.2 - 0.75 * 0.01}, // the parabola continued before the start
      {210.0, 11.0 - 0.1 - 0.75 * 0.01}, // and beyond the end
      {0.00005, 10.0},                   // snaps to the start
  };
  for (const Case &c : cases) {
    GEO_PointOnVerticalParabola(s, v, e, &c.station, pt, &found);
    EXPECT_EQ(found, 1) << c.station;
    EXPECT_NEAR(pt[1], c.elevation, 1e-9) << c.station;
  }
  EXPECT_EQ(pt[0], 0.0); // the snapped start keeps its own station

  // Stations running backwards give the same curve.
  const double rs[2] = {200.0, 10.0}, rv[2] = {100.0, 12.0}, re[2] = {0.0, 11.0};
  const double back = 150.0, before = 210.0;
  GEO_PointOnVerticalParabola(rs, rv, re, &back, pt, &found);
  EXPECT_NEAR(pt[1], 10.0 + 1.0 - 0.75 / 4.0, 1e-9);
  GEO_PointOnVerticalParabola(rs, rv, re, &before, pt, &found);
  EXPECT_NEAR(pt[1], 10.0 - 0.2 - 0.75 * 0.01, 1e-9);

  // Unequal tangents: L1 = 100, L2 = 50, e = (g2 - g1) L1 L2 / (2 (L1 + L2)).
  const double e2[2] = {150.0, 11.5};
  const double g1 = 0.02, g2 = -0.01;
  const double mid = (g2 - g1) * 100 * 50 / (2.0 * 150);
  const double at = 100.0;
  GEO_PointOnVerticalParabola(s, v, e2, &at, pt, &found);
  EXPECT_NEAR(pt[1], 12.0 + mid, 1e-9);

  // Start and PVI at one station: nothing away from the ends.
  const double v0[2] = {0.0, 12.0};
  const double away = 60.0;
  GEO_PointOnVerticalParabola(s, v0, e, &away, pt, &found);
  EXPECT_EQ(found, 0);
  const double endStation = 200.0;
  GEO_PointOnVerticalParabola(s, v0, e, &endStation, pt, &found);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(pt[1], 11.0);
}

TEST(FenlowPolynomialRoots, KnownCubicsAndQuartics) {
  const Complex i(0.0, 1.0);
  // (x - 1)(x - 2)(x - 3)
  expectRoots(roots({-6.0, 11.0, -6.0, 1.0}), {1.0, 2.0, 3.0}, 1e-9);
  // (x - 1)(x + 2)(x - 0.5)(x - 4) = x^4 - 3.5x^3 - 4.5x^2 + 11x - 4
  expectRoots(roots({-4.0, 11.0, -4.5, -3.5, 1.0}), {1.0, -2.0, 0.5, 4.0}, 1e-9);
  // (x^2 + 1)(x - 2)(x + 3) = x^4 + x^3 - 5x^2 + x - 6
  expectRoots(roots({-6.0, 1.0, -5.0, 1.0, 1.0}), {2.0, -3.0, i, -i}, 1e-9);
  // A double root: (x - 1)^2 (x + 1), good to about the square root of the precision.
  expectRoots(roots({1.0, -1.0, -1.0, 1.0}), {1.0, 1.0, -1.0}, 1e-6);
  // Real roots beside a complex pair come out real.
  for (const Complex &r : roots({-6.0, 1.0, -5.0, 1.0, 1.0})) {
    if (std::fabs(r.real()) > 1.0) {
      EXPECT_LT(std::fabs(r.imag()), 1e-12) << r;
    }
  }
  // Negligible leading coefficient: the cubic 2(x - 0.25)(x + 5)(x - 7) with a 1e-25 x^4.
  expectRoots(roots({17.5, -69.0, -4.5, 2.0, 1e-25}), {0.25, -5.0, 7.0}, 1e-9);
  // Complex coefficients: (x - i)(x - 2i)(x + 1) = x^3 + (1 - 3i)x^2 + (-2 - 3i)x - 2
  expectRoots(roots({-2.0, Complex(-2.0, -3.0), Complex(1.0, -3.0), 1.0}), {i, 2.0 * i, -1.0},
              1e-9);
  // x^4 - 16: p' and p'' vanish at the start x = 0.
  expectRoots(roots({-16.0, 0.0, 0.0, 0.0, 1.0}), {2.0, -2.0, 2.0 * i, -2.0 * i}, 1e-9);
  EXPECT_TRUE(roots({5.0}).empty());
  EXPECT_TRUE(roots({0.0, 0.0, 0.0}).empty());
}
