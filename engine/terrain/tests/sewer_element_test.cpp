// The pieces of one branch element: its geometry, the clear length between the manholes,
// the entrance manhole's water and the grades at a sampled position.
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "core/runtime/settings_groups.h"
#include "terrain/sewer.h"
#include "testing/engine_fixture.h"

namespace {

constexpr double kPi = std::numbers::pi;

class SewerElementTest : public ::testing::Test {
protected:
  void SetUp() override {
    hyd_SetUnitConstants(false);
    settings_Groups()->pipe.manningK = 1.49;
    settings_Groups()->pipe.profileStep = 0.001;
  }
  corvex::testing::CurrentProject project;
};

TEST_F(SewerElementTest, StraightAndCurvedElements) {
  double L = 0, S = 0;
  // 30, 40 apart and 1 up: L = sqrt(2501), S = 1 / sqrt(L^2 - 1) = 1/50.
  ASSERT_EQ(sewer_ElementGeometry({0, 0}, {30, 40}, 100, 101, nullptr, false, &L, &S), 0);
  EXPECT_NEAR(L, std::sqrt(2501.0), 1e-12);
  EXPECT_NEAR(S, 0.02, 1e-12);
  ASSERT_EQ(sewer_ElementGeometry({0, 0}, {30, 40}, 101, 100, nullptr, false, &L, &S), 0);
  EXPECT_NEAR(S, -0.02, 1e-12);
  // A quarter circle of radius 10 about the curve point; the larger arc with two.
  const SewerPoint centre{0, 0};
  ASSERT_EQ(sewer_ElementGeometry({10, 0}, {0, 10}, 100, 100, &centre, false, &L, &S), 0);
  EXPECT_NEAR(L, 5 * kPi, 1e-9);
  EXPECT_EQ(S, 0);
  ASSERT_EQ(sewer_ElementGeometry({10, 0}, {0, 10}, 100, 100, &centre, true, &L, &S), 0);
  EXPECT_NEAR(L, 15 * kPi, 1e-9);
  // Manholes at one plan position: no length, before any slope arithmetic (no infinity).
  for (double rise : {0.0, 1.0, 1e-9}) {
    S = 7;
    EXPECT_EQ(sewer_ElementGeometry({5, 5}, {5, 5}, 100, 100 + rise, nullptr, false, &L, &S),
              corvex::kSewerNoLength)
        << rise;
    EXPECT_EQ(S, 0);
  }
}

TEST_F(SewerElementTest, ClearLengthBetweenTheManholes) {
  double clear = 0, outletOffset = 0, entranceOffset = 0;
  // Half of 4 and of 5 along a slope of 0.02 (cos = 1 / sqrt(1.0004)).
  ASSERT_EQ(sewer_ClearLength(50, 0.02, 4, 5, &clear, &outletOffset, &entranceOffset), 0);
  EXPECT_NEAR(clear, 50 - 4.5 * std::sqrt(1.0004), 1e-12);
  EXPECT_NEAR(outletOffset, 0.04, 1e-12);
  EXPECT_NEAR(entranceOffset, 0.05, 1e-12);
  EXPECT_EQ(sewer_ClearLength(4.5, 0, 4, 5, &clear, &outletOffset, &entranceOffset),
            corvex::kSewerNoLength);
}

TEST_F(SewerElementTest, EntranceManholeWater) {
  ManholeFlow m;
  m.K = 0.5;
  m.Q = 2;
  m.E = 102;
  m.W = 101.75;
  m.V = 4;
  m.zFloor = 100;
  m.sp1 = 4;
  ManholeResult r;
  // "T": G = K V^2 / 2g = 8 / 64.348 on both levels.
  m.typeT = true;
  ASSERT_EQ(sewer_ManholeStep(m, r), 0);
  EXPECT_NEAR(r.HI, 102 + 8 / 64.348, 1e-12);
  EXPECT_NEAR(r.WI, 101.75 + 8 / 64.348, 1e-12);
  EXPECT_NEAR(r.YI, 1.75, 1e-12);
  EXPECT_EQ(r.VI, 4);
  // A negative K counts as 0.
  m.K = -1;
  ASSERT_EQ(sewer_ManholeStep(m, r), 0);
  EXPECT_EQ(r.HI, 102);

  // Submerged entrance: y + (1 + K + SUBE) Vm^2/2g = E - ZFLOOR + (K + SUBE) V^2/2g.
  m.typeT = false;
  m.K = 0.5;
  m.subE = 0.2;
  m.submerged = true;
  ASSERT_EQ(sewer_ManholeStep(m, r), 0);
  double vm = 2 / (r.YI * 4);
  EXPECT_NEAR(r.YI + 1.7 * vm * vm / 64.348, 2 + 0.7 * 16 / 64.348, 1e-4);
  EXPECT_NEAR(r.WI, 100 + r.YI, 1e-12);
  EXPECT_NEAR(r.HI, 100 + r.YI + vm * vm / 64.348, 1e-12);
  EXPECT_EQ(r.VI, vm);
  // Free entrance: y + Vm^2/2g = E - ZFLOOR + K V^2/2g + max(0, FREEE (V^2 - Vm^2)/2g).
  m.submerged = false;
  m.freeE = 0.3;
  ASSERT_EQ(sewer_ManholeStep(m, r), 0);
  vm = 2 / (r.YI * 4);
  const double gain = 0.5 * 16 / 64.348 + std::max(0.0, 0.3 * (16 - vm * vm) / 64.348);
  EXPECT_NEAR(r.YI + vm * vm / 64.348, 2 + gain, 1e-4);
  EXPECT_NEAR(r.HI, 102 + gain, 1e-12);
}

TEST_F(SewerElementTest, GradesAtAPosition) {
  const FlowSection circle{1, {1}};
  double hgl = 0, egl = 0, v = 0;
  // Part full: V at the stored depth (A = pi/8 at half depth).
  ASSERT_EQ(sewer_HglEgl(circle, 2, 0.5, 14, 10, 5, 0.01, 100, 0, 0, &hgl, &egl, &v), 0);
  EXPECT_NEAR(hgl, 100.55, 1e-12);
  EXPECT_NEAR(v, 16 / kPi, 1e-12);
  EXPECT_NEAR(egl, 100.55 + v * v / 64.348, 1e-12);
  // Pressure flow: V of the full section, the energy grade from HO to HE by position / 39.
  ASSERT_EQ(sewer_HglEgl(circle, 2, 0.8, 2, 13, 5, 0.01, 100, 101, 104.9, &hgl, &egl, &v), 0);
  EXPECT_NEAR(v, 8 / kPi, 1e-12);
  EXPECT_NEAR(egl, 101 + 3.9 / 3, 1e-12);
  // A stored depth over the crown also takes the full section.
  ASSERT_EQ(sewer_HglEgl(circle, 2, 1.3, 14, 0, 0, 0.01, 100, 0, 0, &hgl, &egl, &v), 0);
  EXPECT_NEAR(v, 8 / kPi, 1e-12);
  EXPECT_EQ(sewer_HglEgl(circle, 2, 0.5, 14, 41, 0, 0, 0, 0, 0, &hgl, &egl, &v), 1);
  EXPECT_EQ(sewer_HglEgl(FlowSection{3, {1}}, 2, 0.5, 14, 1, 0, 0, 0, 0, 0, &hgl, &egl, &v), 1);
}

TEST(SewerRational, DischargeOfSummedAreas) {
  // 1 ha at C 0.6 and 60 mm/h: 0.6 x 60 / 6 = 6.0 per minute; imperial: C A i.
  EXPECT_DOUBLE_EQ(sewer_RationalDischarge(0.6, 60, true), 6.0);
  EXPECT_DOUBLE_EQ(sewer_RationalDischarge(0.6, 60, false), 36.0);
}

} // namespace
