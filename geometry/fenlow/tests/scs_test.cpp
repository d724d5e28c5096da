#include <gtest/gtest.h>

#include <cmath>

#include "fenlow.h"

namespace {

constexpr double kDeg = 57.29577951308232;

// Spiral L 100 into R 500 (arc definition): theta 0.1 rad, shift p and k by the series.
constexpr double kTheta = 5.729577951308233;
constexpr double kShift = 0.8330357774087882;
constexpr double kK = 49.983337962199904;
constexpr double kX = 99.90004628561398;
constexpr double kY = 3.330953138395878;

double dist(const GEO_Point3d &a, const GEO_Point3d &b) { return std::hypot(b.x - a.x, b.y - a.y); }
double dist(const GEO_Point3d &a, double x, double y) { return std::hypot(x - a.x, y - a.y); }

// Back tangent running north to the PI at the origin, ahead tangent at azimuth az.
struct Pi {
  GEO_Point p1{0.0, -1000.0};
  GEO_Point3d pi{0.0, 0.0, 25.0};
  GEO_Point p2{};
  explicit Pi(double az) : p2{1000.0 * std::sin(az / kDeg), 1000.0 * std::cos(az / kDeg)} {}
  GEO_Point plan() const { return GEO_Point{pi.x, pi.y}; }
};

struct Simple {
  int side = 0;
  double delta = 0, curve = 0, theta[2]{}, x[2]{}, y[2]{}, lt[2]{}, st[2]{}, t[2]{};
  int run(double def, const Pi &g, double *lengths, double radius) {
    const GEO_Point pi = g.plan();
    return GEO_ParametersOfSimpleSpiralCurve(def, &g.p1, &pi, &g.p2, lengths, radius, &side,
                                             &delta, &curve, theta, x, y, lt, st, t);
  }
};

struct Segments {
  GEO_Point3d s[5]{}, q[5]{}, e[5]{};
  double r0[5]{}, r1[5]{}, len[5]{};
  int side = 0, count = -1;
};

} // namespace

TEST(FenlowSpiralCurve, SymmetricSimpleSpiralCurve) {
  const Pi g(90.0);
  double lengths[2] = {100.0, 100.0};
  Simple p;
  ASSERT_EQ(p.run(0.0, g, lengths, 500.0), 1);
  EXPECT_EQ(p.side, 1);
  EXPECT_NEAR(p.delta, 90.0, 1e-9);
  EXPECT_NEAR(p.theta[0], kTheta, 1e-9);
  EXPECT_NEAR(p.curve, 90.0 - 2 * kTheta, 1e-9);
  // T = (R + p) tan(delta/2) + k
  const double t = 500.0 + kShift + kK;
  EXPECT_NEAR(p.t[0], t, 1e-9);
  EXPECT_NEAR(p.t[1], t, 1e-9);
  EXPECT_EQ(lengths[0], 100.0);

  Segments sg;
  double segLengths[2] = {100.0, 100.0};
  const double over = GEO_SegmentSimpleSpiralCurve(0.0, &g.p1, &g.pi, &g.p2, segLengths, 500.0,
                                                   &sg.side, sg.s, sg.q, sg.e, sg.r0, sg.r1,
                                                   sg.len, &sg.count);
  EXPECT_EQ(over, 0.0);
  ASSERT_EQ(sg.count, 3);
  EXPECT_EQ(sg.side, 1);
  // Entry spiral: TS on the back tangent, SC at (Y, -T + X).
  EXPECT_NEAR(sg.s[0].y, -t, 1e-9);
  EXPECT_NEAR(sg.s[0].x, 0.0, 1e-9);
  EXPECT_NEAR(sg.e[0].x, kY, 1e-9);
  EXPECT_NEAR(sg.e[0].y, -t + kX, 1e-9);
  EXPECT_NEAR(sg.q[0].y, -t + 66.70162076468284, 1e-9); // its own PI, LT up the tangent
  // Arc: centre offset R + p from both tangents; radius R to both ends.
  EXPECT_NEAR(sg.q[1].x, 500.0 + kShift, 1e-9);
  EXPECT_NEAR(sg.q[1].y, -(500.0 + kShift), 1e-9);
  EXPECT_NEAR(dist(sg.q[1], sg.s[1]), 500.0, 1e-9);
  EXPECT_NEAR(dist(sg.q[1], sg.e[1]), 500.0, 1e-9);
  EXPECT_NEAR(sg.len[1], (std::acos(-1.0) / 2 - 0.2) * 500.0, 1e-9);
  // Exit spiral ends on the ahead tangent at T, mirrored.
  EXPECT_NEAR(sg.e[2].x, t, 1e-9);
  EXPECT_NEAR(sg.e[2].y, 0.0, 1e-9);
  EXPECT_NEAR(sg.s[2].x, t - kX, 1e-9);
  EXPECT_NEAR(sg.s[2].y, -kY, 1e-9);
  // Pieces join, carry their radii and lengths, and take the PI's elevation.
  EXPECT_EQ(sg.s[1].x, sg.e[0].x);
  EXPECT_EQ(sg.e[1].x, sg.s[2].x);
  const double r0[3] = {0, 500, 500}, r1[3] = {500, 500, 0}, len[3] = {100, sg.len[1], 100};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(sg.r0[k], r0[k]);
    EXPECT_EQ(sg.r1[k], r1[k]);
    EXPECT_EQ(sg.len[k], len[k]);
    EXPECT_EQ(sg.s[k].z, 25.0);
    EXPECT_EQ(sg.q[k].z, 25.0);
    EXPECT_EQ(sg.e[k].z, 25.0);
  }
}

TEST(FenlowSpiralCurve, LeftTurnAndUnequalSpirals) {
  const Pi g(-60.0); // turning left by 60 degrees
  double lengths[2] = {80.0, 120.0};
  Segments sg;
  GEO_SegmentSimpleSpiralCurve(0.0, &g.p1, &g.pi, &g.p2, lengths, 400.0, &sg.side, sg.s, sg.q,
                               sg.e, sg.r0, sg.r1, sg.len, &sg.count);
  ASSERT_EQ(sg.count, 3);
  EXPECT_EQ(sg.side, -1);
  EXPECT_LT(sg.e[0].x, 0.0);
  // The arc is tangent to both spirals: its centre lies at R from both ends and its ends'
  // radii are perpendicular to the spirals' end tangents (towards their PIs).
  for (const GEO_Point3d &end : {sg.s[1], sg.e[1]})
    EXPECT_NEAR(dist(sg.q[1], end), 400.0, 1e-6);
  const double rx = sg.s[1].x - sg.q[1].x, ry = sg.s[1].y - sg.q[1].y;
  const double tx = sg.e[0].x - sg.q[0].x, ty = sg.e[0].y - sg.q[0].y;
  EXPECT_NEAR((rx * tx + ry * ty) / (400.0 * std::hypot(tx, ty)), 0.0, 1e-6);
  // Curve length: (delta - theta1 - theta2) R with theta = L / 2R.
  EXPECT_NEAR(sg.len[1], (60.0 / kDeg - 0.1 - 0.15) * 400.0, 1e-9);
}

TEST(FenlowSpiralCurve, OverlappingSpiralsShareTheDeflection) {
  const Pi g(10.0);
  double lengths[2] = {100.0, 100.0}; // 2 x 5.73 degrees > 10
  Simple p;
  ASSERT_EQ(p.run(0.0, g, lengths, 500.0), 1);
  // Each spiral turns 5 degrees: L = 2 R (5 degrees in radians).
  const double l = 2.0 * 500.0 * 5.0 / kDeg;
  EXPECT_NEAR(lengths[0], l, 1e-9);
  EXPECT_NEAR(lengths[1], l, 1e-9);
  EXPECT_NEAR(p.theta[0], 5.0, 1e-9);
  EXPECT_EQ(p.curve, 0.0);

  Segments sg;
  double segLengths[2] = {100.0, 100.0};
  GEO_SegmentSimpleSpiralCurve(0.0, &g.p1, &g.pi, &g.p2, segLengths, 500.0, &sg.side, sg.s, sg.q,
                               sg.e, sg.r0, sg.r1, sg.len, &sg.count);
  ASSERT_EQ(sg.count, 3);
  EXPECT_NEAR(segLengths[0], l, 1e-9);
  EXPECT_EQ(sg.len[1], 0.0);
  // The two spirals meet: no curve between them; the arc's centre is R off their
  // common tangent.
  EXPECT_NEAR(dist(sg.e[0], sg.s[2]), 0.0, 1e-6);
  EXPECT_NEAR(dist(sg.q[1], sg.s[1]), 500.0, 1e-9);
}

TEST(FenlowSpiralCurve, ShortTangentsLayOutNothing) {
  Pi g(90.0);
  const double t = 500.0 + kShift + kK;
  g.p1 = GEO_Point{0.0, -t / 2.0};
  double lengths[2] = {100.0, 100.0};
  Segments sg;
  const double over = GEO_SegmentSimpleSpiralCurve(0.0, &g.p1, &g.pi, &g.p2, lengths, 500.0,
                                                   &sg.side, sg.s, sg.q, sg.e, sg.r0, sg.r1,
                                                   sg.len, &sg.count);
  EXPECT_NEAR(over, t / 2.0, 1e-9);
  EXPECT_EQ(sg.count, 0);
}

TEST(FenlowSpiralCurve, FailuresReturnZero) {
  Pi straight(0.0); // P2 on the back tangent line
  double lengths[2] = {100.0, 100.0};
  Simple p;
  EXPECT_EQ(p.run(0.0, straight, lengths, 500.0), 0);
  Segments sg;
  EXPECT_EQ(GEO_SegmentSimpleSpiralCurve(0.0, &straight.p1, &straight.pi, &straight.p2, lengths,
                                         500.0, &sg.side, sg.s, sg.q, sg.e, sg.r0, sg.r1, sg.len,
                                         &sg.count),
            0.0);
  EXPECT_EQ(sg.count, 0);
  const Pi g(90.0);
  EXPECT_EQ(p.run(0.0, g, lengths, 0.00005), 0);

  double three[3] = {50, 50, 50}, share = -0.5;
  const double same[2] = {500.0, 500.00005};
  EXPECT_EQ(GEO_SegmentCompoundSpiralCurve(0.0, &g.p1, &g.pi, &g.p2, three, same, &share,
                                           &sg.side, sg.s, sg.q, sg.e, sg.r0, sg.r1, sg.len,
                                           &sg.count),
            0.0);
  EXPECT_EQ(sg.count, 0);
}

TEST(FenlowSpiralCurve, CompoundCurveWithoutSpirals) {
  // R1 300 then R2 600 over 60 degrees, split 30/30. Textbook compound curve:
  // T1 = (R2 - R1 cos D - (R2 - R1) cos D2) / sin D, T2 = (R1 - R2 cos D + (R2 - R1) cos D1) / sin D
  const Pi g(60.0);
  const GEO_Point pi = g.plan();
  double lengths[3] = {0, 0, 0}, share = -0.5;
  const double radii[2] = {300.0, 600.0};
  int side = 0;
  double delta = 0, c[2], th[3], x[3], y[3], lt[3], st[3], t[2];
  ASSERT_EQ(GEO_ParametersOfCompoundSpiralCurve(0.0, &g.p1, &pi, &g.p2, lengths, radii, &share,
                                                &side, &delta, c, th, x, y, lt, st, t),
            1);
  EXPECT_NEAR(c[0], 30.0, 1e-9);
  EXPECT_NEAR(c[1], 30.0, 1e-9);
  const double cd = std::cos(60.0 / kDeg), sd = std::sin(60.0 / kDeg), c30 = std::cos(30.0 / kDeg);
  EXPECT_NEAR(t[0], (600.0 - 300.0 * cd - 300.0 * c30) / sd, 1e-9);
  EXPECT_NEAR(t[1], (300.0 - 600.0 * cd + 300.0 * c30) / sd, 1e-9);
  EXPECT_NEAR(share, -0.5, 1e-12);

  Segments sg;
  lengths[0] = lengths[1] = lengths[2] = 0.0;
  GEO_SegmentCompoundSpiralCurve(0.0, &g.p1, &g.pi, &g.p2, lengths, radii, &share, &sg.side, sg.s,
                                 sg.q, sg.e, sg.r0, sg.r1, sg.len, &sg.count);
  ASSERT_EQ(sg.count, 5);
  // The two arcs meet at the common point, each at its radius from its centre.
  EXPECT_NEAR(dist(sg.e[1], sg.s[3]), 0.0, 1e-9);
  EXPECT_NEAR(dist(sg.q[1], sg.s[1]), 300.0, 1e-9);
  EXPECT_NEAR(dist(sg.q[1], sg.e[1]), 300.0, 1e-9);
  EXPECT_NEAR(dist(sg.q[3], sg.s[3]), 600.0, 1e-9);
  EXPECT_NEAR(dist(sg.q[3], sg.e[3]), 600.0, 1e-9);
  EXPECT_NEAR(sg.len[1], 300.0 * 30.0 / kDeg, 1e-9);
  EXPECT_NEAR(sg.len[3], 600.0 * 30.0 / kDeg, 1e-9);
}

TEST(FenlowSpiralCurve, CompoundCurveWithSpirals) {
  for (const double r2 : {600.0, 200.0}) {
    const Pi g(75.0);
    double lengths[3] = {60.0, 40.0, 80.0}, share = -0.4;
    const double radii[2] = {300.0, r2};
    Segments sg;
    const double over = GEO_SegmentCompoundSpiralCurve(0.0, &g.p1, &g.pi, &g.p2, lengths, radii,
                                                       &share, &sg.side, sg.s, sg.q, sg.e,
                                                       sg.r0, sg.r1, sg.len, &sg.count);
    EXPECT_EQ(over, 0.0);
    ASSERT_EQ(sg.count, 5) << r2;
    EXPECT_EQ(lengths[1], 40.0);
    // The middle spiral's chord matches its series: the tangent lengths close the figure.
    double th = 0, x = 0, y = 0, lt = 0, st = 0, h = 0, k = 0;
    GEO_ParametersOfSpiral(0.0, 300.0, r2, 40.0, &th, &x, &y, &lt, &st, &h, &k);
    EXPECT_NEAR(dist(sg.s[2], sg.e[2]), std::hypot(x, y), 1e-6) << r2;
    // Each arc meets its spirals at its radius from its centre.
    EXPECT_NEAR(dist(sg.q[1], sg.s[1]), 300.0, 1e-6);
    EXPECT_NEAR(dist(sg.q[1], sg.e[1]), 300.0, 1e-6);
    EXPECT_NEAR(dist(sg.q[3], sg.s[3]), r2, 1e-6);
    EXPECT_NEAR(dist(sg.q[3], sg.e[3]), r2, 1e-6);
    // The exit spiral ends on the ahead tangent.
    EXPECT_NEAR(dist(sg.e[4], 1000.0 * std::sin(75.0 / kDeg), 1000.0 * std::cos(75.0 / kDeg)) +
                    std::hypot(sg.e[4].x, sg.e[4].y),
                1000.0, 1e-9);
    const double r0[5] = {0, 300, 300, r2, r2}, r1[5] = {300, 300, r2, r2, 0};
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(sg.r0[i], r0[i]);
      EXPECT_EQ(sg.r1[i], r1[i]);
      EXPECT_EQ(sg.e[i].z, 25.0);
    }
  }
}

TEST(FenlowSpiralCurve, CompoundShareWrittenBack) {
  const Pi g(60.0);
  const GEO_Point pi = g.plan();
  const double radii[2] = {300.0, 600.0};
  int side = 0;
  double delta = 0, c[2], th[3], x[3], y[3], lt[3], st[3], t[2];
  // As an arc length: 50 along the first curve.
  double lengths[3] = {0, 0, 0}, share = 50.0;
  ASSERT_EQ(GEO_ParametersOfCompoundSpiralCurve(0.0, &g.p1, &pi, &g.p2, lengths, radii, &share,
                                                &side, &delta, c, th, x, y, lt, st, t),
            1);
  EXPECT_NEAR(c[0], 50.0 / 300.0 * kDeg, 1e-9);
  EXPECT_NEAR(share, 50.0, 1e-9);
  // A fraction above 1 gives the whole curve to the first arc.
  share = -1.5;
  GEO_ParametersOfCompoundSpiralCurve(0.0, &g.p1, &pi, &g.p2, lengths, radii, &share, &side,
                                      &delta, c, th, x, y, lt, st, t);
  EXPECT_NEAR(c[0], 60.0, 1e-9);
  EXPECT_EQ(c[1], 0.0);
  EXPECT_EQ(share, -1.0);
  // Spirals that use up the whole deflection leave no curve: the fraction becomes 0, not
  // 0/0, and the spiral lengths are recomputed and written back.
  const Pi tight(10.0);
  const GEO_Point tightPi = tight.plan();
  double longOnes[3] = {200.0, 10.0, 200.0};
  share = -0.5;
  ASSERT_EQ(GEO_ParametersOfCompoundSpiralCurve(0.0, &tight.p1, &tightPi, &tight.p2, longOnes,
                                                radii, &share, &side, &delta, c, th, x, y, lt,
                                                st, t),
            1);
  EXPECT_EQ(share, 0.0);
  EXPECT_EQ(c[0], 0.0);
  EXPECT_EQ(c[1], 0.0);
  // theta2 = L2 (D1 + D2) / 2a; theta1 = theta3 = (delta - theta2) / 2; L1 = 2a theta1 / D1.
  const double d1 = 100.0 / 300.0 * kDeg, d2 = 100.0 / 600.0 * kDeg;
  const double th2 = 10.0 * (d1 + d2) / 200.0, th1 = (10.0 - th2) / 2.0;
  EXPECT_NEAR(longOnes[0], 200.0 * th1 / d1, 1e-9);
  EXPECT_NEAR(longOnes[1], 10.0, 1e-9);
  EXPECT_NEAR(longOnes[2], 200.0 * th1 / d2, 1e-9);
}

TEST(FenlowSpiralSolution, TwoKnownElements) {
  // R 500, L 100: theta 0.1 rad, A^2 = R L = 50000, LC, LT and ST from the series.
  const double lc = std::hypot(kX, kY);
  const double el[7] = {500.0, 100.0, 0.1, std::sqrt(50000.0), lc, 66.70162076468284,
                        33.365112106495324};
  struct Case {
    int mask;
    double radius, length, tol;
  } cases[] = {
      {0x03, 500, 100, 0},    {0x05, 500, 100, 1e-9}, {0x09, 500, 100, 1e-9},
      {0x11, 500, 100, 1e-3}, {0x21, 500, 100, 1e-3}, {0x41, 500, 100, 1e-3},
      {0x06, 500, 100, 1e-9}, {0x0a, 500, 100, 1e-9}, {0x12, 500, 100, 1e-2},
      {0x22, 500, 100, 1e-2}, {0x42, 500, 100, 1e-2}, {0x0c, 500, 100, 1e-9},
      {0x14, 500, 100, 1e-2}, {0x24, 500, 100, 1e-2}, {0x44, 500, 100, 1e-2},
  };
  for (const Case &c : cases) {
    double r = 0, l = 0;
    EXPECT_EQ(GEO_SpiralSolution(0.0, el, c.mask, &r, &l), 0) << c.mask;
    EXPECT_NEAR(r, c.radius, c.tol) << c.mask;
    EXPECT_NEAR(l, c.length, c.tol) << c.mask;
  }

  double r = 0, l = 0;
  const double ra[7] = {500.0, 0, 0, 100.0, 0, 0, 0};
  EXPECT_EQ(GEO_SpiralSolution(0.0, ra, 0x09, &r, &l), 0);
  EXPECT_DOUBLE_EQ(l, 20.0);

  // Three bits, one bit, an unsupported pair: not solved, outputs untouched.
  EXPECT_EQ(GEO_SpiralSolution(0.0, el, 0x07, &r, &l), 1);
  EXPECT_EQ(r, -9.99e29);
  EXPECT_EQ(l, -9.99e29);
  EXPECT_EQ(GEO_SpiralSolution(0.0, el, 0x01, &r, &l), 1);
  EXPECT_EQ(GEO_SpiralSolution(0.0, el, 0x30, &r, &l), 1);

  // A long chord longer than the spiral: no radius exists.
  const double tooLong[7] = {0, 100.0, 0, 0, 101.0, 0, 0};
  EXPECT_EQ(GEO_SpiralSolution(0.0, tooLong, 0x12, &r, &l), 1);
  EXPECT_EQ(l, 100.0);
  EXPECT_EQ(r, 0.0);
  // A tiny angle with L: no radius.
  const double flat[7] = {0, 100.0, 0.00005, 0, 0, 0, 0};
  EXPECT_EQ(GEO_SpiralSolution(0.0, flat, 0x06, &r, &l), 1);
}

TEST(FenlowSpiralSolution, ChordDefinition) {
  // Under a 100-unit chord the LT of R 500, L 100 comes back to L 100.
  double th = 0, x = 0, y = 0, lt = 0, st = 0, h = 0, k = 0;
  GEO_ParametersOfSpiral(100.0, 0.0, 500.0, 100.0, &th, &x, &y, &lt, &st, &h, &k);
  const double el[7] = {500.0, 0, th / kDeg, 0, 0, lt, 0};
  double r = 0, l = 0;
  EXPECT_EQ(GEO_SpiralSolution(100.0, el, 0x21, &r, &l), 0);
  EXPECT_NEAR(l, 100.0, 1e-3);
  // theta and LT: the radius follows from the degree of curve of the chord definition.
  EXPECT_EQ(GEO_SpiralSolution(100.0, el, 0x24, &r, &l), 0);
  EXPECT_NEAR(l, 100.0, 1e-2);
  EXPECT_NEAR(r, 500.0, 0.1);
}
