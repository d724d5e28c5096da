// Conduit hydraulics: sections, capacities, depths, root finders, profiles, the element
// analysis and the sampled depths. Expected values are worked out by hand (or by bisection
// and fine integration outside the code under test) for a 1 ft pipe, n 0.013, slope 0.01.
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "core/runtime/settings_groups.h"
#include "terrain/hyd.h"
#include "testing/engine_fixture.h"

namespace {

using corvex::testing::CurrentProject;

constexpr double kPi = std::numbers::pi;

FlowSection Circle(double D) { return FlowSection{1, {D}}; }
FlowSection Box(double b, double h) { return FlowSection{2, {b, h}}; }
// A pipe arch whose arcs meet tangentially: span 6.8, rise 4, corner centres at 1.8, corner
// radius 1, top radius 4 (centre at the invert), bottom radius 5. Tangent points (3, 1)
// and (3.2, 2.4).
FlowSection Arch() { return FlowSection{4, {6.8, 4.0, 1.8, 1.0, 4.0, 5.0}}; }
// Floor 2 wide as a V of cross slopes 0.1 (depth 0.1), walls 0.5 high, banks at 0.5.
FlowSection Channel() { return FlowSection{5, {2.0, 1.0, 0.5, 0.1, 0.5, 0.1, 0.5}}; }

class Hydraulics : public ::testing::Test {
protected:
  void SetUp() override { Units(false); }
  void Units(bool metric) {
    hyd_SetUnitConstants(metric);
    SewerSettings &sewer = settings_Groups()->pipe;
    sewer.manningK = metric ? 1.0 : 1.49;
    sewer.profileStep = 0.001;
  }
  // A 1 ft circular pipe, n 0.013, slope 0.01, falling 1 ft per 100 to the outlet at 100.
  static SewerElement Pipe(double Q, double L = 100, double S0 = 0.01) {
    SewerElement e;
    e.Q = Q;
    e.L = L;
    e.S0 = S0;
    e.zOutlet = 100;
    e.zEntrance = 100 + S0 * L;
    e.n = 0.013;
    e.TW = 100;
    e.section = Circle(1);
    return e;
  }
  CurrentProject project;
};

struct Props {
  int code;
  double A, P, R, T;
};
Props PropsAt(double y, const FlowSection &s) {
  Props p{};
  p.code = hyd_SectionProps(y, s, &p.A, &p.P, &p.R, &p.T);
  return p;
}

TEST_F(Hydraulics, SectionPropertiesOfTheFourShapes) {
  struct Case {
    const char *what;
    FlowSection s;
    double y, A, P, R, T;
  } cases[] = {
      // Half full: theta = pi; A = pi/8, P = pi/2.
      {"circle half", Circle(1), 0.5, 0.392699, 1.570796, 0.25, 1},
      // Quarter depth: theta = 2 pi/3, A = (2.094395 - 0.866025)/8.
      {"circle quarter", Circle(1), 0.25, 0.153546, 1.047198, 0.146626, 0.866025},
      // Above the crown all four are scaled by (y/D)^2 = 1.44, R and T included.
      {"circle over crown", Circle(1), 1.2, kPi / 4 * 1.44, kPi * 1.44, 0.25 * 1.44, 0},
      {"box half", Box(2, 1), 0.5, 1, 3, 1.0 / 3, 2},
      {"box full", Box(2, 1), 1, 2, 6, 1.0 / 3, 2},
      {"box over top", Box(2, 1), 1.5, 2, 6, 1.0 / 3, 2},
      // Arch below the bottom tangent: a segment of the radius-5 circle 0.5 high,
      // theta = 2 acos 0.9, A = 12.5 (theta - sin theta), P = 5 theta, T = 2 sqrt(4.75).
      {"arch bottom", Arch(), 0.5, 12.5 * (2 * std::acos(0.9) - std::sin(2 * std::acos(0.9))),
       5 * 2 * std::acos(0.9), 0, 4.358899},
      // In the corner arcs at 2: T = 2 (2.4 + sqrt(1 - 0.04)).
      {"arch corner", Arch(), 2.0, 10.692140, 0, 0, 6.759592},
      // Full: half perimeter 5 acos 0.8 + pi/2 + 4 acos 0.6.
      {"arch full", Arch(), 4.0, 20.495048, 2 * (5 * std::acos(0.8) + kPi / 2 + 4 * std::acos(0.6)),
       0, 0},
      {"arch above rise", Arch(), 5.0, 20.495048,
       2 * (5 * std::acos(0.8) + kPi / 2 + 4 * std::acos(0.6)), 0, 0},
      // In the V: half-widths 0.05 / 0.1, faces sqrt(0.05^2 + 0.5^2).
      {"channel V", Channel(), 0.05, 0.025, 2 * std::hypot(0.05, 0.5), 0, 1.0},
      // At 1: V 0.1 + floor width 2 x 0.9 + bank triangles 2 x 0.16; walls 2 x 0.5; banks
      // 0.4 high and 0.8 wide.
      {"channel banks", Channel(), 1.0, 2.22,
       2 * std::hypot(0.1, 1.0) + 1.0 + 2 * std::hypot(0.4, 0.8), 0, 3.6},
  };
  for (const Case &c : cases) {
    Props p = PropsAt(c.y, c.s);
    ASSERT_EQ(p.code, 0) << c.what;
    EXPECT_NEAR(p.A, c.A, 2e-6) << c.what;
    if (c.P) {
      EXPECT_NEAR(p.P, c.P, 2e-6) << c.what;
    }
    if (c.R)
      EXPECT_NEAR(p.R, c.R, 2e-6) << c.what;
    else
      EXPECT_NEAR(p.R, p.A / p.P, 1e-12) << c.what;
    EXPECT_NEAR(p.T, c.T, 2e-6) << c.what;
  }
}

TEST_F(Hydraulics, SectionErrorsAndFullHeights) {
  EXPECT_EQ(PropsAt(0.5, FlowSection{3, {1, 1}}).code, corvex::kHydBadShape);
  EXPECT_EQ(PropsAt(0, Circle(1)).code, corvex::kHydBadDepth);
  EXPECT_EQ(PropsAt(-1, Box(2, 1)).code, corvex::kHydBadDepth);
  EXPECT_EQ(PropsAt(0.5, Circle(0.0009)).code, corvex::kHydBadDiameter);
  // A bottom radius below the corner radius puts the bottom tangent on the wrong side.
  EXPECT_EQ(PropsAt(1, FlowSection{4, {6.8, 4, 1.8, 1, 4, 0.5}}).code, 1);
  // A floor width of 0.001 or less is no section.
  EXPECT_EQ(PropsAt(1, FlowSection{5, {0.001, 1}}).code, corvex::kHydBadPerimeter);

  double D = 0;
  EXPECT_EQ(hyd_FullHeight(Circle(1.5), &D), 0);
  EXPECT_EQ(D, 1.5);
  EXPECT_EQ(hyd_FullHeight(Box(2, 0.75), &D), 0);
  EXPECT_EQ(D, 0.75);
  EXPECT_EQ(hyd_FullHeight(Arch(), &D), 0);
  EXPECT_EQ(D, 4.0);
  // An open channel is full only at five times its depth.
  EXPECT_EQ(hyd_FullHeight(Channel(), &D), 0);
  EXPECT_EQ(D, 5.0);
  EXPECT_EQ(hyd_FullHeight(FlowSection{3, {1}}, &D), corvex::kHydBadShape);

  double normal = 0, critical = 0, half = 0;
  EXPECT_EQ(hyd_CapacityFactors(Arch(), &normal, &critical, &half), 0);
  EXPECT_EQ(normal, 0.928);
  EXPECT_EQ(critical, 0.9);
  EXPECT_EQ(half, 0.5);
}

TEST_F(Hydraulics, CentroidDepthsAndTheSpecificForce) {
  double ybar = 0;
  // Half-full circle: T^3/(12 A) = 1/(12 pi/8) = 2/(3 pi), the centroid of a semicircle.
  ASSERT_EQ(hyd_CentroidDepth(0.5, Circle(1), &ybar), 0);
  EXPECT_NEAR(ybar, 2 / (3 * kPi), 1e-9);
  // Channel at 1: pieces 0.1 at 0.933333, 1.0 at 0.65, 0.8 at 0.2, 0.32 at 0.133333.
  ASSERT_EQ(hyd_CentroidDepth(1.0, Channel(), &ybar), 0);
  EXPECT_NEAR(ybar, 0.946 / 2.22, 1e-9);
  ASSERT_EQ(hyd_CentroidDepth(0.06, Channel(), &ybar), 0);
  EXPECT_NEAR(ybar, 0.02, 1e-12); // inside the V: a third of the depth
  // Arch in its bottom circle: as a circle of radius 5, 0.5 deep.
  ASSERT_EQ(hyd_CentroidDepth(0.5, Arch(), &ybar), 0);
  double theta = 2 * std::acos(0.9), A = 12.5 * (theta - std::sin(theta));
  EXPECT_NEAR(ybar, std::pow(2 * std::sqrt(4.75), 3) / (12 * A) - 4.5, 1e-9);
  // Higher up the pieces give a depth inside the water.
  for (double y : {1.5, 2.0, 3.0, 3.9}) {
    ASSERT_EQ(hyd_CentroidDepth(y, Arch(), &ybar), 0);
    EXPECT_GT(ybar, 0.25 * y) << y;
    EXPECT_LT(ybar, 0.6 * y) << y;
  }

  // Box 2 wide, Q 3, depth 0.5: 1.9379 x 9 / 1 + 62.37 x 1 x 0.25.
  double M = 0;
  ASSERT_EQ(hyd_SpecificForce(0.5, Box(2, 1), 3, &M), 0);
  EXPECT_NEAR(M, 17.4411 + 15.5925, 1e-9);
  EXPECT_EQ(hyd_SpecificForce(0.0009, Box(2, 1), 3, &M), corvex::kHydBadDepth);
  // Its sequent depth from 0.2 (bisection on M(y) = M(0.2) = 46.09755): 0.742080.
  double y2 = 0;
  ASSERT_EQ(hyd_SequentDepth(0.2, 3, Box(2, 1), 0.5, &y2), 0);
  EXPECT_NEAR(y2, 0.742080, 2e-4);
  EXPECT_EQ(hyd_SequentDepth(0.0005, 3, Box(2, 1), 0.5, &y2), corvex::kHydNoSequent);

  // f = 116.57 n^2 / R^(1/3); 1 when R^(1/3) is no more than 0.00001.
  EXPECT_NEAR(hyd_FrictionFactor(0.013, 0.25), 116.57 * 0.000169 / std::cbrt(0.25), 1e-12);
  EXPECT_EQ(hyd_FrictionFactor(0.013, 1e-16), 1.0);
}

TEST_F(Hydraulics, CapacitiesInBothUnits) {
  double qcr = 0, qnor = 0;
  ASSERT_EQ(hyd_Capacities(Circle(1), 0.013, 0.01, &qcr, &qnor), 0);
  EXPECT_NEAR(qnor, 3.842752, 1e-6); // at 0.94 D
  EXPECT_NEAR(qcr, 4.704289, 1e-6);  // at 0.9 D
  ASSERT_EQ(hyd_Capacities(Circle(1), 0.013, 0, &qcr, &qnor), 0);
  EXPECT_EQ(qnor, 0);
  EXPECT_EQ(hyd_Capacities(FlowSection{3, {1}}, 0.013, 0.01, &qcr, &qnor), corvex::kHydBadShape);

  Units(true);
  ASSERT_EQ(hyd_Capacities(Circle(1), 0.013, 0.01, &qcr, &qnor), 0);
  EXPECT_NEAR(qnor, 2.579028, 1e-6);
  EXPECT_NEAR(qcr, 2.597178, 1e-6);
  EXPECT_EQ(hyd_LeastDischarge(), 0.00028312731102667624);
  EXPECT_EQ(hyd_Gravity(), 9.80665);
}

TEST_F(Hydraulics, CriticalAndNormalDepths) {
  double yc = 0;
  // A box in closed form: (9 / (4 x 32.174))^(1/3), exact, where a finder stops at its
  // residual.
  ASSERT_EQ(hyd_CriticalDepth(Box(2, 1), 3, 0, &yc), 0);
  EXPECT_NEAR(yc, 0.41199551363915, 1e-12);

  // Circle D 1, Q 2. Bisection roots: YC 0.6035117, YN 0.5349887; the residual slopes are
  // about 6.4 and -6.1 per ft, so a residual under 0.0001 is within 2e-5 of them.
  double qcr = 0, qnor = 0;
  hyd_Capacities(Circle(1), 0.013, 0.01, &qcr, &qnor);
  ASSERT_EQ(hyd_CriticalDepth(Circle(1), 2, qcr, &yc), 0);
  EXPECT_NEAR(yc, 0.603512, 2e-5);
  double yn = hyd_NormalDepth(qnor, Circle(1), 2, 0.01, 0.013);
  EXPECT_NEAR(yn, 0.534989, 2e-5);
  // Over 1.1 times the normal capacity: full.
  EXPECT_EQ(hyd_NormalDepth(qnor, Circle(1), 1.11 * qnor, 0.01, 0.013), 1.0);
  // A bad n: the finder fails, and the depth is 0 for a small discharge and D for a large.
  EXPECT_EQ(hyd_NormalDepth(qnor, Circle(1), 1.0, 0.01, 0.00001), 0.0);
  EXPECT_EQ(hyd_NormalDepth(qnor, Circle(1), 3.0, 0.01, 0.00001), 1.0);
}

struct Constant {
  double *x;
  double value;
  int calls;
  int failAt;
};
int ConstantResidual(void *context, double *f) {
  auto &c = *static_cast<Constant *>(context);
  if (++c.calls == c.failAt)
    return 4242;
  *f = c.value;
  return 0;
}
struct Linear {
  double *x;
};
int LinearResidual(void *context, double *f) {
  *f = *static_cast<Linear *>(context)->x * 2 - 3;
  return 0;
}

TEST_F(Hydraulics, SecantFinders) {
  double x = 1;
  Linear line{&x};
  ASSERT_EQ(hyd_Secant(&x, LinearResidual, &line), 0);
  EXPECT_NEAR(x, 1.5, 1e-4);

  // The limited finder moves at most its step per round: from 1 toward 100 in steps of 5
  // it does not arrive within 22 rounds.
  struct Far {
    double *x;
  };
  double y = 1;
  Far far{&y};
  auto farResidual = [](void *context, double *f) {
    *f = *static_cast<Far *>(context)->x - 200;
    return 0;
  };
  EXPECT_EQ(hyd_SecantLimited(&y, farResidual, &far, 5), corvex::kHydNoConvergence);
  EXPECT_LT(y, 1 + 22 * 5 + 1e-9);
  y = 1;
  EXPECT_EQ(hyd_Secant(&y, farResidual, &far), 0);
  EXPECT_NEAR(y, 200, 1e-4);

  // A residual that stays at 0.005 still succeeds after 22 rounds; at 0.05 it fails.
  x = 1;
  Constant small{&x, 0.005, 0, 0};
  EXPECT_EQ(hyd_Secant(&x, ConstantResidual, &small), 0);
  EXPECT_EQ(small.calls, 23); // x0 and 22 rounds
  x = 1;
  Constant large{&x, 0.05, 0, 0};
  EXPECT_EQ(hyd_Secant(&x, ConstantResidual, &large), corvex::kHydNoConvergence);
  // A code from the residual ends the finder at once.
  x = 1;
  Constant failing{&x, 0.05, 0, 3};
  EXPECT_EQ(hyd_SecantLimited(&x, ConstantResidual, &failing, 1), 4242);
  EXPECT_EQ(failing.calls, 3);
}

TEST_F(Hydraulics, DirectStepProfiles) {
  HydProfile p;
  const FlowSection s = Circle(1);
  // Horizontal, from just above critical depth upstream until the pipe fills (about 77.2 ft
  // by a fine integration of |dx/dy| from YC + 0.001 to 1).
  int code = hyd_DirectStep(p.depth, p.dist, &p.count, 63, s, 1, 1000, 0.604512, 1, 2, 0, 0.013, 1);
  EXPECT_EQ(code, corvex::kHydFull);
  EXPECT_LE(p.count, 62);
  EXPECT_GT(p.count, 55);
  EXPECT_EQ(p.depth[1], 0.604512);
  EXPECT_EQ(p.dist[1], 0);
  EXPECT_NEAR(p.dist[0], 77.22, 0.5);
  EXPECT_NEAR(p.depth[0], 1.0, 0.0011);
  EXPECT_EQ(p.depth[p.count], p.depth[0]);
  EXPECT_EQ(p.dist[p.count], p.dist[0]);
  for (int i = 2; i <= p.count; ++i) {
    EXPECT_GT(p.depth[i], p.depth[i - 1]);
    EXPECT_GE(p.dist[i], p.dist[i - 1]);
  }
  // The same over 20 ft ends at the length with an interpolated depth.
  code = hyd_DirectStep(p.depth, p.dist, &p.count, 63, s, 1, 20, 0.604512, 1, 2, 0, 0.013, 1);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(p.dist[0], 20);
  EXPECT_LT(p.depth[0], 1);

  // Slope 0.002, Q 1 (YC 0.420014, YN 0.573311 by bisection): from above the normal depth
  // down toward it, uniform flow stops the profile.
  code =
      hyd_DirectStep(p.depth, p.dist, &p.count, 63, s, -1, 5000, 0.9, 0.573311, 1, 0.002, 0.013, 1);
  EXPECT_EQ(code, corvex::kHydUniform);
  EXPECT_NEAR(p.depth[0], 0.5733, 0.005);
  // From below critical depth deepening: crossing YC changes the sign of dx/dy.
  code =
      hyd_DirectStep(p.depth, p.dist, &p.count, 63, s, 1, 5000, 0.3, 0.573311, 1, 0.002, 0.013, 1);
  EXPECT_EQ(code, corvex::kHydSlopeSign);
  EXPECT_NEAR(p.depth[0], 0.42, 0.002);
  EXPECT_EQ(hyd_DirectStep(p.depth, p.dist, &p.count, 63, s, 1, 10, -0.1, 1, 2, 0.01, 0.013, 1),
            corvex::kHydNegativeStart);
}

TEST_F(Hydraulics, PressureFlowAndInletControl) {
  // Q 4.75 over QMAXCR 4.704289 with a free outlet: pressure flow, type 3 (E3).
  // V = 4.75 / (pi/4) = 6.047887, V^2/2g = 0.568424, f = 0.031272, hf = f L V^2/2g / (4 R).
  SewerElement e = Pipe(4.75);
  SewerResult r;
  ASSERT_EQ(hyd_AnalyzeElement(e, r), 0);
  EXPECT_EQ(r.type, 3);
  EXPECT_STREQ(hyd_FlowTypeLabel(r.type), "E3");
  EXPECT_EQ(r.YO, 0);
  EXPECT_EQ(r.YE, 0);
  EXPECT_NEAR(r.VO, 6.047887, 1e-6);
  EXPECT_NEAR(r.WO, 100.5, 1e-12);
  EXPECT_NEAR(r.HO, 101.068424, 1e-6);
  EXPECT_NEAR(r.HE, 102.846018, 1e-6);
  EXPECT_NEAR(r.WE, 102.277594, 1e-6);

  // 10 ft: the entrance (101.1 to the crown) is above the pressure grade 100.677759, and
  // inlet control, 100.1 + sin(atan 0.01) + (Q / (0.62 A))^2 / 2g = 101.588730, is higher.
  e = Pipe(4.75, 10);
  ASSERT_EQ(hyd_AnalyzeElement(e, r), 0);
  EXPECT_EQ(r.type, 38);
  EXPECT_NEAR(r.HE, 101.588730, 1e-6);
  EXPECT_NEAR(r.WE, 101.020306, 1e-6);
  EXPECT_EQ(r.YE, 1);
  EXPECT_EQ(r.YN, 1);
  EXPECT_NEAR(r.WO, 100.5, 1e-12);

  // 60 ft: inlet control is checked (the grade 101.566556 is below the crown 101.6) but its
  // 102.088730 is below the pressure-flow HE 102.134980, which stays.
  e = Pipe(4.75, 60);
  ASSERT_EQ(hyd_AnalyzeElement(e, r), 0);
  EXPECT_EQ(r.type, 3);
  EXPECT_NEAR(r.HE, 102.134980, 1e-6);

  // A tailwater above the entrance crown: pressure flow against it, type 1.
  e = Pipe(2);
  e.TW = 102.5;
  ASSERT_EQ(hyd_AnalyzeElement(e, r), 0);
  EXPECT_EQ(r.type, 1);
  EXPECT_NEAR(r.WO, 102.5 - r.VO * r.VO / 64.348, 1e-12);

  // Below the least discharge.
  e = Pipe(0.009);
  EXPECT_EQ(hyd_AnalyzeElement(e, r), corvex::kHydNoDischarge);
  e = Pipe(2);
  e.section.shape = 3;
  EXPECT_EQ(hyd_AnalyzeElement(e, r), corvex::kHydBadShape);
}

TEST_F(Hydraulics, MildSlopes) {
  // Slope 0.002, Q 1: YC 0.420014 below YN 0.573311.
  double qcr = 0, qnor = 0;
  hyd_Capacities(Circle(1), 0.013, 0.002, &qcr, &qnor);
  const double yn = hyd_NormalDepth(qnor, Circle(1), 1, 0.002, 0.013);
  EXPECT_NEAR(yn, 0.573311, 2e-5);
  Props at = PropsAt(yn, Circle(1));
  const double vn = 1 / at.A;

  // The tailwater at the normal level within 0.0001: uniform flow, M10, no profile.
  SewerElement e = Pipe(1, 100, 0.002);
  e.TW = 100 + yn + vn * vn / 64.348 + 0.00005;
  SewerResult r;
  ASSERT_EQ(hyd_AnalyzeElement(e, r), 0);
  EXPECT_EQ(r.type, 16);
  EXPECT_STREQ(hyd_FlowTypeLabel(r.type), "M10");
  EXPECT_EQ(r.YO, yn);
  EXPECT_EQ(r.YE, yn);
  EXPECT_EQ(r.profile[0].count, 0);
  EXPECT_NEAR(r.VO, vn, 1e-12);
  EXPECT_NEAR(r.WE, 100.2 + yn, 1e-12);

  // Above it: the profile falls toward YN and stops there (1009 ends the profile, not the
  // analysis): M9 with YE = YN.
  e = Pipe(1, 2000, 0.002);
  e.TW = 100.9;
  ASSERT_EQ(hyd_AnalyzeElement(e, r), 0);
  EXPECT_EQ(r.type, 15);
  EXPECT_EQ(r.YE, yn);
  EXPECT_GT(r.YO, 0.85);
  EXPECT_GT(r.profile[0].count, 10);
  EXPECT_GT(r.xReach, 0);
  // The same over 20 ft ends at the entrance: M8.
  e = Pipe(1, 20, 0.002);
  e.TW = 100.9;
  ASSERT_EQ(hyd_AnalyzeElement(e, r), 0);
  EXPECT_EQ(r.type, 14);
  EXPECT_GT(r.YE, yn + 0.1);
  EXPECT_NEAR(r.YE, r.profile[0].depth[0], 1e-12);

  // A free outlet: from YC + 0.001 toward YN, the outlet reported at YC.
  e = Pipe(1, 100, 0.002);
  ASSERT_EQ(hyd_AnalyzeElement(e, r), 0);
  EXPECT_EQ(r.type, 23);
  EXPECT_EQ(r.YO, r.YC);
  EXPECT_NEAR(r.YC, 0.420014, 2e-5);
  EXPECT_EQ(r.profile[0].depth[1], r.YC + 0.001);
}

TEST_F(Hydraulics, HorizontalPipeWithALowTailwater) {
  SewerElement e = Pipe(2, 20);
  e.S0 = 0;
  e.zEntrance = 100;
  SewerResult r;
  ASSERT_EQ(hyd_AnalyzeElement(e, r), 0);
  EXPECT_EQ(r.type, 10);
  EXPECT_STREQ(hyd_FlowTypeLabel(r.type), "H7");
  EXPECT_EQ(r.YO, r.YC);
  EXPECT_NEAR(r.YC, 0.603512, 2e-5);
  EXPECT_EQ(r.profile[0].depth[1], r.YC + 0.001);
  EXPECT_NEAR(r.WE, 100 + r.YE, 1e-12);

  // Over 100 ft it fills at about 77.2 ft; the rest flows full with its friction slope.
  e.L = 100;
  ASSERT_EQ(hyd_AnalyzeElement(e, r), 0);
  EXPECT_EQ(r.type, 11);
  EXPECT_STREQ(hyd_FlowTypeLabel(r.type), "H28");
  EXPECT_NEAR(r.xFull, 77.22, 0.5);
  const double V = 2 / (kPi / 4), Sf = hyd_FrictionFactor(0.013, 0.25) * V * V / 64.348;
  EXPECT_NEAR(r.WE, 101 + Sf * (100 - r.xFull), 1e-9);
  EXPECT_NEAR(r.HE, r.WE + V * V / 64.348, 1e-9);
  EXPECT_EQ(r.YE, 0);
  // H28 has a submerged entrance and is checked against pressure flow, whose HE is lower.
  EXPECT_TRUE(hyd_FlowTypeSubmerged(11));
}

TEST_F(Hydraulics, SteepSlopeWithAFreeOutlet) {
  SewerElement e = Pipe(2, 200);
  e.S0 = 0.05;
  e.zEntrance = 110;
  SewerResult r;
  ASSERT_EQ(hyd_AnalyzeElement(e, r), 0);
  // The entrance at critical depth, the supercritical profile reaching YN; the jump's
  // sequent depth stands above the free tailwater: S24.
  EXPECT_EQ(r.type, 31);
  EXPECT_EQ(r.YE, r.YC);
  EXPECT_EQ(r.YO, r.YN);
  EXPECT_LT(r.YN, r.YC);
  EXPECT_GT(r.Y2, r.YC);
  double M1 = 0, M2 = 0;
  hyd_SpecificForce(r.YO, e.section, 2, &M1);
  hyd_SpecificForce(r.Y2, e.section, 2, &M2);
  EXPECT_NEAR(M1, M2, 1e-3);
}

TEST_F(Hydraulics, FlowTypeTable) {
  struct Row {
    int type;
    const char *label;
    bool submerged;
    int kind;
  } rows[] = {{1, "E1", true, 0},    {4, "A4", false, 1},   {5, "A25", true, 2},
              {12, "M31", false, 3}, {16, "M10", false, 4}, {20, "M29", true, 2},
              {29, "C19", false, 4}, {30, "S23", false, 5}, {32, "S21", false, 6},
              {35, "S37", false, 7}, {37, "S34", false, 3}, {38, "O38", true, 0},
              {40, "O40", true, 5},  {0, "XXX", false, -1}, {41, "XXX", false, -1}};
  for (const Row &row : rows) {
    EXPECT_STREQ(hyd_FlowTypeLabel(row.type), row.label) << row.type;
    EXPECT_EQ(hyd_FlowTypeSubmerged(row.type), row.submerged) << row.type;
    EXPECT_EQ(hyd_FlowTypeKind(row.type), row.kind) << row.type;
  }
}

// ---- Sampling: results made by hand on a 39 ft pipe (points 1 ft apart), inverts 100 at
// the outlet and 103.9 at the entrance.
class Sampling : public Hydraulics {
protected:
  void SetUp() override {
    Hydraulics::SetUp();
    e = Pipe(2, 39);
    e.zEntrance = 103.9;
    e.S0 = 0.1;
  }
  // A straight profile of depths from a to b over the distance, 4 points.
  static void Line(HydProfile &p, double a, double b, double distance) {
    p.count = 4;
    for (int i = 1; i <= 4; ++i) {
      p.depth[i] = a + (b - a) * (i - 1) / 3;
      p.dist[i] = distance * (i - 1) / 3;
    }
    p.depth[0] = b;
    p.dist[0] = distance;
  }
  double out[40] = {};
  SewerElement e;
  SewerResult r;
};

TEST_F(Sampling, KindsZeroToFive) {
  // 0: pressure flow, the grade from 100.8 to 105.2; offsets 0.1 and 0.2.
  r.type = 1;
  r.WO = 100.8;
  r.WE = 105.2;
  ASSERT_EQ(hyd_SampleProfile(e, r, 0.1, 0.2, 40, out), 0);
  EXPECT_NEAR(out[0], 0.7, 1e-12);
  EXPECT_NEAR(out[39], 1.5, 1e-12);
  // At 10 ft: grade 100.8 + 4.4 x 10/39, invert 101 raised by 0.1.
  EXPECT_NEAR(out[10], 100.8 + 4.4 * 10 / 39 - 101.1, 1e-12);

  // 1: the profile from the outlet, YO first and YE last.
  r = SewerResult{};
  r.type = 14;
  r.YO = 0.9;
  r.YE = 0.61;
  Line(r.profile[0], 0.9, 0.6, 30);
  ASSERT_EQ(hyd_SampleProfile(e, r, 0, 0, 40, out), 0);
  EXPECT_EQ(out[0], 0.9);
  EXPECT_NEAR(out[15], 0.75, 1e-12);
  EXPECT_NEAR(out[35], 0.6, 1e-12); // beyond the last point: its depth
  EXPECT_EQ(out[39], 0.61);

  // 2: the profile up to the fill point at 9 ft, then the full grade from 1 above the invert
  // there (101.9) to WE 105.5 at the entrance.
  r = SewerResult{};
  r.type = 5;
  r.YO = 0.7;
  r.WE = 105.5;
  r.xFull = 9;
  Line(r.profile[0], 0.7, 1.0, 9);
  ASSERT_EQ(hyd_SampleProfile(e, r, 0, 0, 40, out), 0);
  EXPECT_EQ(out[0], 0.7);
  EXPECT_NEAR(out[3], 0.8, 1e-12);
  EXPECT_NEAR(out[19], 101.9 + 3.6 * 10 / 30 - 101.9, 1e-12);
  EXPECT_NEAR(out[39], 1.6, 1e-12);

  // 3: a full stretch of 9 ft from WO 101.2 to 1 above the invert (101.9), then the
  // profile counted from there.
  r = SewerResult{};
  r.type = 12;
  r.WO = 101.2;
  r.YE = 0.5;
  r.xFull = 9;
  Line(r.profile[0], 0.999, 0.5, 30);
  ASSERT_EQ(hyd_SampleProfile(e, r, 0, 0, 40, out), 0);
  EXPECT_NEAR(out[0], 1.2, 1e-12);
  EXPECT_NEAR(out[3], 101.2 + 0.7 / 3 - 100.3, 1e-12);
  EXPECT_NEAR(out[24], 0.999 - 0.499 * 15 / 30, 1e-12);
  EXPECT_EQ(out[39], 0.5);

  // 4: uniform.
  r = SewerResult{};
  r.type = 29;
  r.YO = 0.6;
  ASSERT_EQ(hyd_SampleProfile(e, r, 0, 0, 40, out), 0);
  for (double v : out)
    EXPECT_EQ(v, 0.6);

  // 5: the profile counted from the entrance.
  r = SewerResult{};
  r.type = 30;
  r.YO = 0.3;
  r.YE = 0.6;
  Line(r.profile[0], 0.6, 0.3, 39);
  ASSERT_EQ(hyd_SampleProfile(e, r, 0, 0, 40, out), 0);
  EXPECT_EQ(out[0], 0.3);
  EXPECT_NEAR(out[13], 0.6 - 0.3 * 26 / 39, 1e-12);
  EXPECT_EQ(out[39], 0.6);

  r.type = 41;
  EXPECT_EQ(hyd_SampleProfile(e, r, 0, 0, 40, out), 1);
  r.type = 30;
  EXPECT_EQ(hyd_SampleProfile(e, r, 0, 0, 1, out), 1);
}

TEST_F(Sampling, JumpKindsKeepTheJumpPosition) {
  // 6: the subcritical profile (second) falls from 0.99 at the outlet to 0.49 at the
  // entrance; the supercritical one (first, from the entrance) falls from 0.6 to 0.35,
  // whose sequent depths rise from about 0.6 to 0.989 (by bisection on the specific force). The
  // jump stands at the first point from the outlet where the sequent depth of the
  // supercritical depth exceeds the subcritical depth.
  auto sub = [](double x) { return 0.99 - 0.5 * x / 39; };
  auto super = [](double x) { return 0.35 + 0.25 * x / 39; };
  // The first sample point from `first` on whose supercritical depth has a sequent depth
  // above the subcritical depth there.
  auto jumpFrom = [&](int first, auto subcritical) {
    for (int k = first; k < 39; ++k) {
      double y2 = 0;
      if (hyd_SequentDepth(super(k), 2, Circle(1), 0.9, &y2) == 0 && y2 > subcritical(k))
        return k;
    }
    return -1;
  };
  r.type = 32;
  r.YO = 0.99;
  r.YE = 0.6;
  Line(r.profile[0], 0.6, 0.35, 39);
  Line(r.profile[1], 0.99, 0.49, 39);
  ASSERT_EQ(hyd_SampleProfile(e, r, 0, 0, 40, out), 0);
  const int jump = jumpFrom(0, sub);
  ASSERT_GT(jump, 2);
  ASSERT_LT(jump, 37);
  EXPECT_EQ(r.xJump, jump);
  for (int k = 0; k < jump; ++k)
    EXPECT_NEAR(out[k], sub(k), 1e-12) << k;
  for (int k = jump; k < 39; ++k)
    EXPECT_NEAR(out[k], super(k), 1e-12) << k;
  EXPECT_EQ(out[39], 0.6);
  // Sequent depths at the jump bracket the subcritical depth.
  double before = 0, at = 0;
  hyd_SequentDepth(super(jump - 1), 2, e.section, 0.9, &before);
  hyd_SequentDepth(super(jump), 2, e.section, 0.9, &at);
  EXPECT_LE(before, sub(jump - 1));
  EXPECT_GT(at, sub(jump));

  // 7: after a full stretch of 9 ft from WO 101.2, the subcritical profile is the first,
  // counted from the end of the stretch, the supercritical the second.
  r = SewerResult{};
  r.type = 34;
  r.WO = 101.2;
  r.YE = 0.6;
  r.xFull = 9;
  auto sub7 = [](double x) { return 0.99 - 0.5 * (x - 9) / 30; };
  Line(r.profile[0], 0.99, 0.49, 30);
  Line(r.profile[1], 0.6, 0.35, 39);
  ASSERT_EQ(hyd_SampleProfile(e, r, 0, 0, 40, out), 0);
  EXPECT_NEAR(out[0], 1.2, 1e-12);
  EXPECT_NEAR(out[3], 101.2 + 0.7 / 3 - 100.3, 1e-12);
  const int jump7 = jumpFrom(10, sub7);
  ASSERT_GT(jump7, 10);
  EXPECT_EQ(r.xJump, jump7);
  EXPECT_NEAR(out[jump7 - 1], sub7(jump7 - 1), 1e-12);
  EXPECT_NEAR(out[jump7], super(jump7), 1e-12);
  EXPECT_EQ(out[39], 0.6);
}

} // namespace
