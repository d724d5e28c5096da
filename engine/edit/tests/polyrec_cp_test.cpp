// The Wendrel of one pline control point: curves fitted between the tangents at the PI, and
// the build options.
#include <cmath>

#include <gtest/gtest.h>

#include "core/runtime/settings.h"
#include "edit/polyrec.h"
#include "edit/tests/linework.h"
#include "testing/engine_fixture.h"

using namespace corvex;
using linework::AddPline;
using linework::Classes;
using linework::OwnedWendrel;

namespace {

constexpr double kPi = 3.14159265358979323846;

class PolyrecCp : public ::testing::Test {
protected:
  corvex::testing::CurrentProject project_;
};

void ExpectPoint(const GEO_Point3d &p, double x, double y, double tol = 1e-9) {
  EXPECT_NEAR(p.x, x, tol);
  EXPECT_NEAR(p.y, y, tol);
}

TEST_F(PolyrecCp, ArcAtPiBetweenTangents) {
  // A 90 degree left turn at (100, 0) with radius 50: T = 50.
  int32_t r = AddPline({{0, 0}, {100, 0, CP_ARC, 50}, {100, 100}}, 7.5);
  double params[kCurveParamCount] = {50};
  OwnedWendrel w;
  int32_t error = -1;
  polyrec_WendrelAtCp(r, 2, 1, params, w.get(), &error);
  EXPECT_EQ(error, 0);
  ASSERT_EQ(w->count, 2);
  EXPECT_EQ(Classes(w.w), (std::vector<int>{WDRL_CLASS_ARC}));
  ExpectPoint(w->first->point, 50, 0);
  ExpectPoint(w->last->point, 100, 50);
  EXPECT_EQ(w->first->point.z, 7.5);
  ASSERT_NE(w->first->curve, nullptr);
  ExpectPoint(w->first->curve->point, 50, 50);
  EXPECT_NEAR(w->first->curve->value1, 50, 1e-9);
  EXPECT_NEAR(w->first->curve->length, 50 * kPi / 2, 1e-9);
  EXPECT_NEAR(params[0], 50, 1e-9);
  EXPECT_EQ(w->first->index, 2);

  // Not curve-only: the line on to the next control point follows.
  OwnedWendrel full;
  polyrec_WendrelAtCp(r, 2, 0, params, full.get(), &error);
  EXPECT_EQ(Classes(full.w), (std::vector<int>{WDRL_CLASS_ARC, WDRL_CLASS_LINE}));
  ExpectPoint(full->last->point, 100, 100);
}

TEST_F(PolyrecCp, RadiusCutToTheShorterTangentIsWrittenBack) {
  // Radius 200 needs T = 200; the back tangent is 100 long.
  int32_t r = AddPline({{0, 0}, {100, 0, CP_ARC, 200}, {100, 300}});
  double params[kCurveParamCount] = {200};
  OwnedWendrel w;
  int32_t error = 0;
  polyrec_WendrelAtCp(r, 2, 1, params, w.get(), &error);
  EXPECT_NEAR(params[0], 100, 1e-9);
  ExpectPoint(w->first->point, 0, 0);
  ExpectPoint(w->last->point, 100, 100);
}

TEST_F(PolyrecCp, BackTangentEndsWhereThePreviousCurveEnds) {
  // Control point 2 holds an arc from (50, 0) to (100, 50); the arc at control point 3 may
  // only use the 50 units of tangent left between (100, 50) and its PI.
  int32_t r = AddPline({{0, 0},
                        {100, 0, CP_ARC, 50, {{50, 0}, {100, 50}}},
                        {100, 100, CP_ARC, 200},
                        {0, 100}});
  double params[kCurveParamCount] = {200};
  OwnedWendrel w;
  int32_t error = 0;
  polyrec_WendrelAtCp(r, 3, 1, params, w.get(), &error);
  EXPECT_NEAR(params[0], 50, 1e-9);
  ExpectPoint(w->first->point, 100, 50);
  ExpectPoint(w->last->point, 50, 100);
}

TEST_F(PolyrecCp, CurvesThatCannotBeFittedBecomeLines) {
  struct Case {
    const char *what;
    std::vector<linework::Cp> cps;
    int cp;
  };
  const Case cases[] = {
      {"collinear neighbours", {{0, 0}, {50, 0, CP_ARC, 20}, {100, 0}}, 2},
      {"first control point", {{0, 0, CP_ARC, 20}, {50, 0}, {50, 50}}, 1},
      {"zero radius", {{0, 0}, {50, 0, CP_ARC, 0}, {50, 50}}, 2},
      {"zero vertical curve length", {{0, 0}, {50, 1, CP_VCURVE, 0}, {100, 0}}, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    int32_t r = AddPline(c.cps);
    const auto *pl = static_cast<const PlineBody *>(rec_GetBody(r));
    double params[kCurveParamCount] = {pl->cps[c.cp - 1].param};
    OwnedWendrel w;
    int32_t error = 0;
    polyrec_WendrelAtCp(r, c.cp, 0, params, w.get(), &error);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(Classes(w.w), (std::vector<int>{WDRL_CLASS_LINE}));
    ExpectPoint(w->first->point, pl->cps[c.cp - 1].x, pl->cps[c.cp - 1].y);
    ExpectPoint(w->last->point, pl->cps[c.cp].x, pl->cps[c.cp].y);
    // curve-only builds nothing for them
    OwnedWendrel none;
    polyrec_WendrelAtCp(r, c.cp, 1, params, none.get(), &error);
    EXPECT_EQ(none->count, 0);
  }
}

TEST_F(PolyrecCp, NothingOutsideTheControlPointsOrForOtherRecords) {
  int32_t r = AddPline({{0, 0}, {10, 0}});
  OwnedWendrel w;
  int32_t error = 0;
  double params[kCurveParamCount] = {};
  for (int cp : {0, 3, -1}) {
    polyrec_WendrelAtCp(r, cp, 0, params, w.get(), &error);
    EXPECT_EQ(w->count, 0);
  }
  // the last control point has no span
  polyrec_WendrelAtCp(r, 2, 0, params, w.get(), &error);
  EXPECT_EQ(w->count, 0);
  polyrec_WendrelAtCp(r + 100, 1, 0, params, w.get(), &error);
  EXPECT_EQ(w->count, 0);
  EXPECT_EQ(error, 0);
}

TEST_F(PolyrecCp, VerticalCurveHalvedInAnExaggeratedView) {
  // PVI at station 100 between grades of +2% and -2%.
  int32_t r = AddPline({{0, 100}, {100, 102, CP_VCURVE, 200}, {200, 100}});
  double params[kCurveParamCount] = {200};
  OwnedWendrel w;
  int32_t error = 0;
  polyrec_WendrelAtCpInView(r, 2, 1, params, w.get(), &error, 1);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(Classes(w.w), (std::vector<int>{WDRL_CLASS_PARABOLA}));
  ExpectPoint(w->first->point, 0, 100);
  ExpectPoint(w->last->point, 200, 100);
  ASSERT_NE(w->first->curve, nullptr);
  EXPECT_NEAR(w->first->curve->value1, 100, 1e-9);
  EXPECT_NEAR(w->first->curve->value2, 100, 1e-9);
  EXPECT_NEAR(params[0], 200, 1e-9);

  // Plain view: each tangent takes the whole stored length, cut to what is available
  // (100 in plan on each side), and the cut length is written back.
  params[0] = 40;
  OwnedWendrel plain;
  polyrec_WendrelAtCpInView(r, 2, 1, params, plain.get(), &error, 0);
  ASSERT_NE(plain->first->curve, nullptr);
  EXPECT_NEAR(plain->first->curve->value1, 40, 1e-9);
  EXPECT_NEAR(params[0], 40, 1e-9);
  // start 40 back along the +2% tangent (in plan)
  const double ux = 100 / std::hypot(100.0, 2.0);
  ExpectPoint(plain->first->point, 100 - 40 * ux, 102 - 40 * ux * 0.02);
}

TEST_F(PolyrecCp, SimpleSpiralCurveStartsAtItsTangentDistance) {
  // R = 100, spirals of 30, deflection 90 degrees. Textbook values: theta = Ls / 2R = 0.15,
  // p = Ls^2/24R - Ls^4/2688R^3 = 0.374699, k = Ls/2 - Ls^3/240R^2 = 14.98875,
  // Ts = (R + p) tan(45) + k = 115.36345.
  int32_t r = AddPline({{-300, 0}, {0, 0, CP_SPIRAL, 100, {}, {30, 30}}, {0, 300}});
  double params[kCurveParamCount] = {100, 30, 30};
  OwnedWendrel w;
  int32_t error = 0;
  polyrec_WendrelAtCp(r, 2, 0, params, w.get(), &error);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(Classes(w.w), (std::vector<int>{WDRL_CLASS_SPIRAL, WDRL_CLASS_ARC, WDRL_CLASS_SPIRAL,
                                            WDRL_CLASS_LINE}));
  ExpectPoint(w->first->point, -115.36345, 0, 2e-3);
  const WendrelNode *arc = w->first->next;
  ASSERT_NE(arc->curve, nullptr);
  EXPECT_NEAR(arc->curve->value1, 100, 1e-9);
  EXPECT_NEAR(params[1], 30, 1e-9);
  EXPECT_NEAR(params[2], 30, 1e-9);
  ExpectPoint(w->last->point, 0, 300);
}

TEST_F(PolyrecCp, OptionsFollowTheCurveDrawingSettings) {
  settings_Get()->display.arcChords = 10;
  settings_Get()->display.spiralChords = 5;
  settings_Get()->display.splineChords = 7;
  settings_Get()->display.parabolaChords = 12;
  int32_t options[kPolyrecOptionCount] = {9, 9, 9, 9, 9, 9, 9, 9};
  polyrec_InitOptions(options);
  const int32_t expected[kPolyrecOptionCount] = {0, 0, 1, 10, 5, 7, 12, 7};
  for (int i = 0; i < kPolyrecOptionCount; ++i)
    EXPECT_EQ(options[i], expected[i]) << i;
}

} // namespace
