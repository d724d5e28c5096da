// Pline builders: circles, ellipses, the filter and the spiral part positions.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "core/records/plbuild.h"
#include "core/records/plines.h"
#include "core/tests/curves_fixture.h"

using namespace corvex;

namespace {

class Builders : public curvestest::CurvesTest {
protected:
  int32_t Make(std::vector<std::pair<double, double>> cps) {
    int32_t e = 0;
    int32_t r = dntype_NewPlineRec(0, cps[0].first, cps[0].second, cps[1].first, cps[1].second, &e);
    for (std::size_t i = 2; i < cps.size(); ++i)
      dntype_PlineAddCp(r, 65001, cps[i].first, cps[i].second, &e);
    EXPECT_EQ(e, 0);
    return r;
  }
  std::vector<GEO_Point> Cps(int32_t r) {
    std::vector<GEO_Point> v;
    for (int i = 1; i <= dntype_PlineCpCount(r); ++i) {
      GEO_Point p{};
      dntype_PlineGetCp(r, i, &p.x, &p.y);
      v.push_back(p);
    }
    return v;
  }
};

TEST_F(Builders, CircleOfFourArcControlPoints) {
  int32_t e = 0;
  EXPECT_EQ(dntype_CreatePlineCircle(5, 5, 0, 0, &e), 0);
  EXPECT_EQ(rec_HighWater(), 0);
  int32_t r = dntype_CreatePlineCircle(100, 200, 10, 0, &e);
  ASSERT_GT(r, 0);
  EXPECT_EQ(e, 0);
  auto cps = Cps(r);
  ASSERT_EQ(cps.size(), 6u);
  // North point, then the PIs at 45, 135, 225, 315 degrees and 10 sqrt 2 from the centre.
  const double expect[6][2] = {{100, 210}, {110, 210}, {110, 190}, {90, 190}, {90, 210}, {100, 210}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_NEAR(cps[static_cast<std::size_t>(i)].x, expect[i][0], 1e-9) << i;
    EXPECT_NEAR(cps[static_cast<std::size_t>(i)].y, expect[i][1], 1e-9) << i;
  }
  for (int i = 2; i <= 5; ++i) {
    int kind = 0;
    double p[7] = {};
    dntype_PlineGetCurveCp(r, i, &kind, p);
    EXPECT_EQ(kind, CP_ARC);
    // Given as 10 sqrt 2, the radius is cut to the tangents of 10 when fitted.
    EXPECT_NEAR(p[0], 10, 1e-4);
    std::vector<double> xs(260), ys(260);
    int n = 0;
    dntype_PlineGetCpXY(1, r, i, &kind, xs.data(), ys.data(), &n);
    EXPECT_EQ(n, 11) << i; // arcChords 10
    for (int k = 1; k <= n; ++k)
      EXPECT_NEAR(std::hypot(xs[k] - 100, ys[k] - 200), 10, 1e-4) << i << " " << k;
  }
  EXPECT_EQ(dntype_IsPlineClosed(r), 1);
}

TEST_F(Builders, EllipseHas101Points) {
  // Rotation -90 cancels the quarter turn the builder adds: the x semi-axis runs east.
  int32_t r = dntype_CreatePlineEllipse(0, 0, 10, 2, -90, 30, 30, 0, 0);
  ASSERT_GT(r, 0);
  auto cps = Cps(r);
  ASSERT_EQ(cps.size(), 101u);
  // From 360 degrees down to 0 in steps of 3.6: the point at 90 degrees is the 76th.
  EXPECT_NEAR(cps[0].x, 10, 1e-9);
  EXPECT_NEAR(cps[0].y, 0, 1e-9);
  EXPECT_NEAR(cps[75].x, 0, 1e-9);
  EXPECT_NEAR(cps[75].y, 5, 1e-9);
  EXPECT_NEAR(cps[100].x, 10, 1e-9);
  EXPECT_NEAR(cps[100].y, 0, 1e-9);
}

TEST_F(Builders, EllipseArcAcrossNorth) {
  // Start 300, end 60: from 420 down to 300.
  int32_t r = dntype_CreatePlineEllipse(0, 0, 10, 2, -90, 300, 60, 3, 0);
  ASSERT_GT(r, 0);
  auto cps = Cps(r);
  ASSERT_EQ(cps.size(), 101u);
  EXPECT_NEAR(cps[0].x, 5, 1e-9);
  EXPECT_NEAR(cps[0].y, 5 * std::sin(M_PI / 3), 1e-9);
  EXPECT_NEAR(cps[100].x, 5, 1e-9);
  EXPECT_NEAR(cps[100].y, -5 * std::sin(M_PI / 3), 1e-9);
  EXPECT_EQ((rec_GetFlags(r) & flag::kViewMask) >> flag::kViewShift, 3);
  // With no rotation given the major axis turns to run north-south.
  int32_t turned = dntype_CreatePlineEllipse(0, 0, 10, 2, 0, 30, 30, 0, 0);
  auto t = Cps(turned);
  EXPECT_NEAR(t[0].x, 0, 1e-9);
  EXPECT_NEAR(t[0].y, -10, 1e-9);
}

TEST_F(Builders, FilterOfTwoPointsKeepsBothOnce) {
  int32_t source = Make({{0, 0}, {10, 0}});
  int32_t e = 0;
  ASSERT_EQ(dntype_PlineFilter(source, 1.0, 2.0, &e, 0), 0);
  int32_t copy = rec_HighWater();
  ASSERT_NE(copy, source);
  auto cps = Cps(copy);
  ASSERT_EQ(cps.size(), 2u); // the last point is not appended a second time
  EXPECT_EQ(cps[1].x, 10.0);
  EXPECT_EQ(Cps(source).size(), 2u);

  int32_t shortLine = Make({{0, 0}, {1, 0}});
  int32_t before = rec_HighWater();
  ASSERT_EQ(dntype_PlineFilter(shortLine, 1.0, 2.0, &e, 0), 0);
  EXPECT_EQ(rec_HighWater(), before); // shorter than the offset tolerance: nothing
}

TEST_F(Builders, FilterDropsPointsOnTheLineAndKeepsCorners) {
  std::vector<std::pair<double, double>> pts;
  for (int k = 0; k <= 10; ++k)
    pts.push_back({k, 0});
  pts.push_back({10, 5});
  pts.push_back({10, 10});
  int32_t source = Make(pts);
  static_cast<PlineBody *>(rec_GetBody(source))->elevation = 7.5;
  int32_t e = 0;
  ASSERT_EQ(dntype_PlineFilter(source, 100.0, 0.5, &e, 0), 0);
  auto cps = Cps(rec_HighWater());
  // The first two, the held corner (10,0) before the point that leaves the line, that
  // point, and the last point.
  const double expect[5][2] = {{0, 0}, {1, 0}, {10, 0}, {10, 5}, {10, 10}};
  ASSERT_EQ(cps.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(cps[static_cast<std::size_t>(i)].x, expect[i][0]) << i;
    EXPECT_EQ(cps[static_cast<std::size_t>(i)].y, expect[i][1]) << i;
  }
  double z = 0;
  dntype_PlineGetHeader(rec_HighWater(), nullptr, nullptr, nullptr, &z);
  EXPECT_EQ(z, 7.5);
}

TEST_F(Builders, SmallHelpers) {
  EXPECT_EQ(dntype_StepCapped(101, 5, 1), 6);
  EXPECT_EQ(dntype_StepCapped(101, 10, 96), 101);
  double a[4] = {0, 1, 2, 3}, b[4] = {4, 5, 6, 7}, c[4] = {8, 9, 10, 11};
  dntype_RotateArrays3(a, b, c, 4, -1);
  EXPECT_EQ(a[0], 1);
  EXPECT_EQ(c[3], 8);
  dntype_RotateArrays3(a, b, c, 4, 1);
  EXPECT_EQ(b[0], 4);
}

TEST_F(Builders, SpiralPartPositions) {
  settings_Current()->curveBase = -100; // arc definition over 100 units
  int32_t r = Make({{0, -500}, {0, 0}, {500, 0}});
  int32_t e = 0;
  // Radius 100, spirals of 20: each turns 57.3 x 20 x 0.005 = 5.7 degrees, the curve the
  // rest of the 90-degree deflection.
  const double params[7] = {100, 20, 20, 0, 0, 0, 0};
  dntype_PlineAddCurveCp(r, 2, CP_SPIRAL, params, &e);
  int out[8] = {};
  ASSERT_EQ(dntype_PlineArcParams(r, 2, 8, out), 4);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[1], 6);
  EXPECT_EQ(out[2], 16);
  EXPECT_EQ(out[3], 21);
  EXPECT_EQ(dntype_PlineArcParams(r, 2, 2, out), 2); // capacity
  EXPECT_EQ(dntype_PlineArcParams(r, 1, 8, out), 0); // an end point
  EXPECT_EQ(dntype_PlineSpiralParams(r, 2, 8, out), 0); // another kind
}

TEST_F(Builders, CompoundSpiralPartPositions) {
  settings_Current()->curveBase = -100;
  int32_t r = Make({{0, -2000}, {0, 0}, {2000, 0}});
  int32_t e = 0;
  // Radii 300 and 200, spirals of 30 in, 40 between, 30 out, the first curve half.
  const double params[7] = {300, 30, 30, 200, 40, -0.5, 0};
  dntype_PlineAddCurveCp(r, 2, CP_SPIRAL2, params, &e);
  int out[8] = {};
  ASSERT_EQ(dntype_PlineSpiralParams(r, 2, 8, out), 6);
  const int expect[6] = {1, 6, 16, 21, 31, 36};
  for (int k = 0; k < 6; ++k)
    EXPECT_EQ(out[k], expect[k]) << k;
}

} // namespace
