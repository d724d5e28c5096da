#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "fenlow.h"

namespace {

// Spiral of L = 100 into R = 500 under the arc definition: theta = L / 2R = 0.1 rad. By the
// clothoid series X = L (1 - v^2/10 + v^4/216 - ...), Y = L (v/3 - v^3/42 + v^5/1320 - ...):
constexpr double kTheta = 5.729577951308233;
constexpr double kX = 99.90004628561398;
constexpr double kY = 3.330953138395878;
constexpr double kLT = 66.70162076468284;    // X - Y / tan(theta)
constexpr double kST = 33.365112106495324;   // Y / sin(theta)
constexpr double kShift = 0.8330357774087882; // Y - R (1 - cos theta)
constexpr double kK = 49.983337962199904;     // X - R sin(theta)

struct Elements {
  double ret, theta, x, y, lt, st, shift, k;
};

Elements params(double def, double r1, double r2, double len) {
  Elements e{};
  e.ret = GEO_ParametersOfSpiral(def, r1, r2, len, &e.theta, &e.x, &e.y, &e.lt, &e.st, &e.shift,
                                 &e.k);
  return e;
}

// The test spiral laid out from (0, 0) northwards, turning right (east): its end lies at
// (Y, X) and its PI LT north of the start.
struct TestSpiral {
  double def = 0.0;
  GEO_Point start{0.0, 0.0};
  GEO_Point pi{0.0, kLT};
  GEO_Point end{kY, kX};
  double r1 = 0.0, r2 = 500.0, length = 100.0;
};

GEO_Point pointAt(const TestSpiral &s, double t, GEO_Point *tangent = nullptr) {
  GEO_Point pts[1], tp{};
  int count = 0;
  GEO_PointsOnSpiral(1, s.def, &s.start, &s.pi, &s.end, &s.r1, &s.r2, &s.length, &t, &tp, pts,
                     &count);
  if (tangent)
    *tangent = tp;
  return pts[0];
}

// Coordinates of a spiral whose curvature runs linearly from 1/ra to 1/rb over len, at l,
// by Simpson's rule: an independent check of the series between two curves.
void integrate(double ra, double rb, double len, double l, double &x, double &y) {
  const int n = 4000;
  const double ka = 1.0 / ra, kb = 1.0 / rb;
  x = y = 0.0;
  for (int i = 0; i <= n; ++i) {
    const double s = l * i / n;
    const double phi = ka * s + (kb - ka) * s * s / (2.0 * len);
    const double w = (i == 0 || i == n) ? 1.0 : (i % 2 ? 4.0 : 2.0);
    x += w * std::cos(phi);
    y += w * std::sin(phi);
  }
  x *= l / n / 3.0;
  y *= l / n / 3.0;
}

} // namespace

TEST(FenlowSpiral, ElementsOfAClothoidIntoACurve) {
  for (double def : {0.0, -100.0, -0.00005}) {
    const Elements e = params(def, 0.0, 500.0, 100.0);
    EXPECT_NEAR(e.theta, kTheta, 1e-9) << def;
    EXPECT_NEAR(e.x, kX, 1e-9);
    EXPECT_NEAR(e.y, kY, 1e-9);
    EXPECT_NEAR(e.lt, kLT, 1e-9);
    EXPECT_NEAR(e.st, kST, 1e-9);
    EXPECT_NEAR(e.shift, kShift, 1e-9);
    EXPECT_NEAR(e.k, kK, 1e-9);
    EXPECT_EQ(e.ret, 0.0);
  }
  // Rounded to five decimals as usually tabulated.
  const Elements e = params(0.0, 0.0, 500.0, 100.0);
  EXPECT_NEAR(e.theta, 5.72958, 5e-6);
  EXPECT_NEAR(e.x, 99.90005, 5e-6);
  EXPECT_NEAR(e.y, 3.33095, 5e-6);

  // The radii either way round give the same elements.
  const Elements swapped = params(0.0, 500.0, 0.0, 100.0);
  EXPECT_EQ(swapped.theta, e.theta);
  EXPECT_EQ(swapped.x, e.x);
  EXPECT_EQ(swapped.lt, e.lt);
  EXPECT_EQ(swapped.shift, e.shift);
  EXPECT_EQ(swapped.k, e.k);

  // Another definition length: a = 30 gives the degree of curve over 30 units and the same
  // geometry.
  const Elements a30 = params(-30.0, 0.0, 500.0, 100.0);
  EXPECT_NEAR(a30.x, kX, 1e-9);
}

TEST(FenlowSpiral, RailwaySpiralUnderTheChordDefinition) {
  // Chord 100, R 500: D = 2 asin(50/500) = 11.478340954533573 degrees, theta = L D / 200.
  const double th = 5.739170477266787;
  const Elements e = params(100.0, 0.0, 500.0, 100.0);
  EXPECT_NEAR(e.theta, th, 1e-12);
  EXPECT_NEAR(e.x, 100.0 - 0.003048 * th * th, 1e-12);
  EXPECT_NEAR(e.y, 0.582 * th - 0.00001264 * th * th * th, 1e-12);
  EXPECT_NEAR(e.shift, 0.001454 * 100 * th, 1e-12);
  EXPECT_NEAR(e.k, 50.0 - 0.00000508 * 100 * th * th, 1e-12);
  // Only from a tangent: between two curves everything is 0.
  const Elements c = params(100.0, 800.0, 500.0, 100.0);
  EXPECT_EQ(c.theta, 0.0);
  EXPECT_EQ(c.x, 0.0);
}

TEST(FenlowSpiral, SeriesBetweenTwoCurves) {
  // Equal radii: the series is that of a circular arc, X = R sin(L/R), Y = R (1 - cos(L/R)).
  const Elements arc = params(0.0, 500.0, 500.0, 100.0);
  EXPECT_NEAR(arc.theta, 100.0 / 500.0 * 57.29577951308232, 1e-9);
  EXPECT_NEAR(arc.x, 500.0 * std::sin(0.2), 1e-9);
  EXPECT_NEAR(arc.y, 500.0 * (1.0 - std::cos(0.2)), 1e-9);

  // From R 1000 to R 400 over 120: curvature linear in length, compared with quadrature.
  const Elements e = params(0.0, 1000.0, 400.0, 120.0);
  double x = 0, y = 0;
  integrate(1000.0, 400.0, 120.0, 120.0, x, y);
  EXPECT_NEAR(e.theta, (120.0 / 1000.0 + 120.0 / 400.0) / 2.0 * 57.29577951308232, 1e-9);
  EXPECT_NEAR(e.x, x, 1e-9);
  EXPECT_NEAR(e.y, y, 1e-9);
  EXPECT_EQ(e.k, 0.0);
  // The shift is the gap between the two circles along their line of centres.
  const double th = e.theta / 57.29577951308232;
  const double cx = e.x - 400.0 * std::sin(th), cy = e.y + 400.0 * std::cos(th);
  EXPECT_NEAR(e.shift, (1000.0 - 400.0) - std::hypot(cx, cy - 1000.0), 1e-9);
  EXPECT_NEAR(e.ret, std::atan(cx / (1000.0 - cy)) * 57.29577951308232, 1e-9);
}

TEST(FenlowSpiral, DegenerateLengthsGiveZeros) {
  const Elements e = params(0.0, 0.0, 500.0, 0.00005);
  EXPECT_EQ(e.theta, 0.0);
  EXPECT_EQ(e.x, 0.0);
  EXPECT_EQ(e.lt, 0.0);
}

TEST(FenlowSpiral, PointsAlongASpiral) {
  TestSpiral s;
  s.end = GEO_Point{kY + 0.5, kX - 0.5}; // deliberately off: the end is computed
  GEO_Point pts[11], tp{};
  int count = -1;
  const double t = 0.0;
  GEO_PointsOnSpiral(2, s.def, &s.start, &s.pi, &s.end, &s.r1, &s.r2, &s.length, &t, &tp, pts,
                     &count);
  ASSERT_EQ(count, 2);
  EXPECT_NEAR(pts[0].x, 0.0, 1e-12);
  EXPECT_NEAR(pts[1].x, kY, 1e-9);
  EXPECT_NEAR(pts[1].y, kX, 1e-9);
  EXPECT_EQ(tp.x, 0.0); // only made for one point
  EXPECT_EQ(tp.y, 0.0);

  // One point at t = 0.5: l = 50, theta = l^2/(2RL) = 0.025 rad.
  const TestSpiral f;
  GEO_Point tangent{};
  const GEO_Point mid = pointAt(f, 0.5, &tangent);
  const double v = 0.025;
  EXPECT_NEAR(mid.y, 50.0 * (1 - v * v / 10 + v * v * v * v / 216), 1e-9);
  EXPECT_NEAR(mid.x, 50.0 * (v / 3 - v * v * v / 42 + std::pow(v, 5) / 1320), 1e-9);
  // The tangent point lies ahead, on the tangent turned right by theta from north.
  EXPECT_GT(tangent.y, mid.y);
  EXPECT_NEAR(std::atan2(tangent.x - mid.x, tangent.y - mid.y), v, 1e-12);

  // At the ends: the PI, and the end continued away from the PI.
  pointAt(f, 0.0, &tangent);
  EXPECT_EQ(tangent.y, f.pi.y);
  pointAt(f, 1.0, &tangent);
  EXPECT_NEAR(tangent.x, 2 * f.end.x - f.pi.x, 1e-12);

  // Laid out backwards (curve first, tangent at the end): the mirror image, still in order
  // from start to end and with the same tangents.
  TestSpiral b;
  b.start = GEO_Point{-kY, -kX};
  b.pi = GEO_Point{0.0, -kLT};
  b.end = GEO_Point{0.0, 0.0};
  b.r1 = 500.0;
  b.r2 = 0.0;
  GEO_PointsOnSpiral(11, b.def, &b.start, &b.pi, &b.end, &b.r1, &b.r2, &b.length, &t, &tp, pts,
                     &count);
  ASSERT_EQ(count, 11);
  EXPECT_NEAR(pts[0].x, -kY, 1e-9);
  EXPECT_NEAR(pts[0].y, -kX, 1e-9);
  EXPECT_NEAR(pts[10].x, 0.0, 1e-12);
  for (int k = 1; k < 11; ++k)
    EXPECT_GT(pts[k].y, pts[k - 1].y);
  GEO_Point bt{};
  const GEO_Point bm = pointAt(b, 0.5, &bt);
  EXPECT_NEAR(bm.y, -mid.y, 1e-9);
  EXPECT_NEAR(bm.x, -mid.x, 1e-9);
  EXPECT_GT(bt.y, bm.y); // ahead, towards the end
  EXPECT_NEAR(std::atan2(bt.x - bm.x, bt.y - bm.y), v, 1e-12);

  GEO_PointsOnSpiral(0, b.def, &b.start, &b.pi, &b.end, &b.r1, &b.r2, &b.length, &t, &tp, pts,
                     &count);
  EXPECT_EQ(count, 0);
}

TEST(FenlowSpiral, ProjectionOntoASpiral) {
  const TestSpiral s;
  double t = -1;
  GEO_Point foot{}, tp{};
  int where = 9;
  const GEO_Point before{1.0, -5.0};
  GEO_PointOntoSpiral(s.def, &s.start, &s.pi, &s.end, &s.r1, &s.r2, &s.length, &before, &t, &foot,
                      &tp, &where);
  EXPECT_EQ(where, -1);
  EXPECT_EQ(t, 0.0);
  EXPECT_EQ(tp.y, s.pi.y);

  const GEO_Point after{kY + 10.0, kX + 20.0};
  GEO_PointOntoSpiral(s.def, &s.start, &s.pi, &s.end, &s.r1, &s.r2, &s.length, &after, &t, &foot,
                      &tp, &where);
  EXPECT_EQ(where, 1);
  EXPECT_EQ(t, 1.0);
  EXPECT_EQ(foot.x, s.end.x);

  // 2 units left of the spiral point at t = 0.3, on its normal.
  GEO_Point tangent{};
  const GEO_Point p3 = pointAt(s, 0.3, &tangent);
  const double ux = tangent.x - p3.x, uy = tangent.y - p3.y, ul = std::hypot(ux, uy);
  const GEO_Point off{p3.x - 2.0 * uy / ul, p3.y + 2.0 * ux / ul};
  GEO_PointOntoSpiral(s.def, &s.start, &s.pi, &s.end, &s.r1, &s.r2, &s.length, &off, &t, &foot,
                      &tp, &where);
  EXPECT_EQ(where, 0);
  EXPECT_NEAR(t, 0.3, 1e-6);
  EXPECT_NEAR(foot.x, p3.x, 1e-4);
  EXPECT_NEAR(foot.y, p3.y, 1e-4);
}

TEST(FenlowSpiral, LineCrossings) {
  const TestSpiral s;
  const GEO_Point p = pointAt(s, 0.6);
  // An east-west line through the point at t = 0.6.
  const GEO_Point a{-10.0, p.y}, b{20.0, p.y};
  double tl[2], ts[2];
  GEO_Point pts[2];
  int count = -1;
  int n = GEO_LineXSpiral(0, &a, &b, s.def, &s.start, &s.pi, &s.end, &s.r1, &s.r2, &s.length, tl,
                          ts, pts, &count);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(n, 1);
  EXPECT_NEAR(ts[0], 0.6, 1e-6);
  EXPECT_NEAR(pts[0].x, p.x, 1e-5);
  EXPECT_NEAR(tl[0], (p.x + 10.0) / 30.0, 1e-6);

  // The same line stopping short of the spiral: nothing unless it is taken as infinite.
  const GEO_Point shortB{p.x - 1.0, p.y};
  GEO_LineXSpiral(0, &a, &shortB, s.def, &s.start, &s.pi, &s.end, &s.r1, &s.r2, &s.length, tl, ts,
                  pts, &count);
  EXPECT_EQ(count, 0);
  GEO_LineXSpiral(1, &a, &shortB, s.def, &s.start, &s.pi, &s.end, &s.r1, &s.r2, &s.length, tl, ts,
                  pts, &count);
  ASSERT_EQ(count, 1);
  EXPECT_NEAR(ts[0], 0.6, 1e-6);
  EXPECT_GT(tl[0], 1.0);

  // A chord crosses the spiral twice (near its start and near its end).
  const GEO_Point q1 = pointAt(s, 0.2), q2 = pointAt(s, 0.9);
  const GEO_Point c1{2 * q1.x - q2.x, 2 * q1.y - q2.y}, c2{2 * q2.x - q1.x, 2 * q2.y - q1.y};
  GEO_LineXSpiral(0, &c1, &c2, s.def, &s.start, &s.pi, &s.end, &s.r1, &s.r2, &s.length, tl, ts,
                  pts, &count);
  ASSERT_EQ(count, 2);
  EXPECT_NEAR(std::fmin(ts[0], ts[1]), 0.2, 1e-6);
  EXPECT_NEAR(std::fmax(ts[0], ts[1]), 0.9, 1e-6);

  TestSpiral none = s;
  none.length = 0.00005;
  GEO_LineXSpiral(1, &a, &b, none.def, &none.start, &none.pi, &none.end, &none.r1, &none.r2,
                  &none.length, tl, ts, pts, &count);
  EXPECT_EQ(count, 0);
}

TEST(FenlowSpiral, ArcCrossings) {
  const TestSpiral s;
  const GEO_Point p = pointAt(s, 0.5);
  // A circle of radius 30 about a point north-west of the spiral's middle: the spiral enters
  // it at t = 0.5 and leaves it near its end.
  const double r = 30.0, h = r / std::sqrt(2.0);
  const GEO_Point centre{p.x - h, p.y + h};
  double ts[2];
  GEO_Point pts[2];
  int count = -1;
  GEO_ArcXSpiral(1, &r, &p, &centre, &p, s.def, &s.start, &s.pi, &s.end, &s.r1, &s.r2, &s.length,
                 ts, pts, &count);
  ASSERT_EQ(count, 2);
  EXPECT_NEAR(ts[0], 0.5, 1e-6);
  EXPECT_NEAR(pts[0].x, p.x, 1e-4);
  EXPECT_GT(ts[1], 0.8);
  EXPECT_NEAR(std::hypot(pts[1].x - centre.x, pts[1].y - centre.y), r, 1e-4);

  // Clockwise from the circle's east point to its south point: only the crossing at t = 0.5.
  const GEO_Point east{centre.x + r, centre.y}, south{centre.x, centre.y - r};
  GEO_ArcXSpiral(1, &r, &east, &centre, &south, s.def, &s.start, &s.pi, &s.end, &s.r1, &s.r2,
                 &s.length, ts, pts, &count);
  ASSERT_EQ(count, 1);
  EXPECT_NEAR(ts[0], 0.5, 1e-6);
  // The other way round holds only the second.
  GEO_ArcXSpiral(-1, &r, &east, &centre, &south, s.def, &s.start, &s.pi, &s.end, &s.r1, &s.r2,
                 &s.length, ts, pts, &count);
  ASSERT_EQ(count, 1);
  EXPECT_GT(ts[0], 0.8);

  // A circle wholly on the outside of the spiral, facing its middle: nothing.
  const GEO_Point far{p.x - 50.0, p.y};
  const double small = 10.0;
  const GEO_Point farStart{far.x, far.y + small};
  GEO_ArcXSpiral(1, &small, &farStart, &far, &farStart, s.def, &s.start, &s.pi, &s.end, &s.r1,
                 &s.r2, &s.length, ts, pts, &count);
  EXPECT_EQ(count, 0);
}

TEST(FenlowSpiral, MarchTowardsAGrazingCircleEnds) {
  // A circle of radius 1100 on the inside of the turn passing 0.00003 from the spiral's
  // middle (radius 1000 there): the spiral crosses it at glancing angles, where each step
  // of the march gains almost nothing. The march is capped; what it reports lies on the
  // circle.
  const TestSpiral s;
  GEO_Point tangent{};
  const GEO_Point p = pointAt(s, 0.5, &tangent);
  const double ux = tangent.x - p.x, uy = tangent.y - p.y, ul = std::hypot(ux, uy);
  const double r = 1100.0;
  const GEO_Point centre{p.x + (r + 0.00003) * uy / ul, p.y - (r + 0.00003) * ux / ul};
  double ts[2];
  GEO_Point pts[2];
  int count = -1;
  const auto begin = std::chrono::steady_clock::now();
  GEO_ArcXSpiral(1, &r, &p, &centre, &p, s.def, &s.start, &s.pi, &s.end, &s.r1, &s.r2, &s.length,
                 ts, pts, &count);
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(10));
  ASSERT_GE(count, 1);
  for (int k = 0; k < count; ++k) {
    EXPECT_GT(ts[k], 0.3);
    EXPECT_LT(ts[k], 0.7);
    EXPECT_NEAR(std::hypot(pts[k].x - centre.x, pts[k].y - centre.y), r, 0.001);
  }
}

TEST(FenlowSpiral, SpiralCrossings) {
  // The test spiral and its mirror image in the line x = 2 meet where the first reaches
  // x = 2, at equal parameters.
  const TestSpiral a;
  TestSpiral b;
  b.start = GEO_Point{4.0, 0.0};
  b.pi = GEO_Point{4.0, kLT};
  b.end = GEO_Point{4.0 - kY, kX};
  double t1[2], t2[2];
  GEO_Point pts[2];
  int count = -1;
  GEO_SpiralXSpiral(a.def, &a.start, &a.pi, &a.end, &a.r1, &a.r2, &a.length, b.def, &b.start,
                    &b.pi, &b.end, &b.r1, &b.r2, &b.length, t1, t2, pts, &count);
  ASSERT_EQ(count, 1);
  EXPECT_NEAR(pts[0].x, 2.0, 1e-4);
  EXPECT_NEAR(t1[0], t2[0], 1e-5);
  const GEO_Point on = pointAt(a, t1[0]);
  EXPECT_NEAR(on.x, 2.0, 1e-4);

  // Spirals far apart: nothing.
  b.start.x += 100.0;
  b.pi.x += 100.0;
  b.end.x += 100.0;
  GEO_SpiralXSpiral(a.def, &a.start, &a.pi, &a.end, &a.r1, &a.r2, &a.length, b.def, &b.start,
                    &b.pi, &b.end, &b.r1, &b.r2, &b.length, t1, t2, pts, &count);
  EXPECT_EQ(count, 0);
}

TEST(FenlowSpiral, OverhauserSpanCrossings) {
  const TestSpiral s;
  const GEO_Point p = pointAt(s, 0.6);
  // A straight span along the east-west line through the point at t = 0.6.
  const GEO_Point3d ctrl[4] = {{-20, p.y, 0}, {-10, p.y, 0}, {20, p.y, 0}, {30, p.y, 0}};
  double ts[4], tsp[4];
  GEO_Point pts[4];
  int count = -1;
  const int samples = GEO_SpiralXOverhauserSpline(s.def, &s.start, &s.pi, &s.end, s.r1, s.r2,
                                                  s.length, ctrl, 0.0, 1.0, ts, tsp, pts, &count);
  EXPECT_EQ(samples, 2);
  ASSERT_EQ(count, 1);
  EXPECT_NEAR(ts[0], 0.6, 1e-6);
  EXPECT_NEAR(tsp[0], (p.x + 10.0) / 30.0, 1e-6);
}
