// Moving a PVI of a profile pline: grades, constraints, curve lengths and rounding.
#include <chrono>
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "core/plines.h"
#include "core/rec.h"
#include "corvex.h"
#include "drafting/views.h"
#include "edit/tests/edit_project.h"
#include "edit/val_pvi.h"
#include "testing/engine_fixture.h"
#include "testing/fake_host.h"

using namespace corvex;
using namespace editrecs;

namespace {

struct Move {
  double gIn = 0, gOut = 0, x = 0, y = 0, length = 0;
  int32_t status = -1;
  int result = -9;
};

class Pvi : public ::testing::Test {
protected:
  // Profiles live in view 1.
  void SetUp() override {
    corvex::testing::FakeHost::Get().Reset();
    view_SetCurrent(1);
    ASSERT_EQ(view_GetProfileFlag(1), 1);
  }
  int32_t Crest() { return Pline({{0, 100}, {100, 102}, {200, 100}}); }
  Move Run(int32_t pline, int pvi, double x, double y, double maxGrade = 10,
           const int32_t *flags = nullptr, const double *values = nullptr, double crestK = 30,
           double sagK = 30) {
    Move m;
    const int32_t none[kPviFlags] = {};
    const double zero[kPviFlags] = {};
    m.result = edit_ValMovePviWith(settings_, x, y, values ? values : zero, crestK, sagK,
                                   maxGrade, pline, pvi, flags ? flags : none, &m.gIn, &m.gOut,
                                   &m.x, &m.y, &m.length, &m.status);
    return m;
  }
  double CurveLength(int32_t pline, int i) {
    int kind = 0;
    double params[7] = {};
    dntype_PlineGetCurveCp(pline, i, &kind, params);
    return kind == CP_VCURVE ? params[0] : 0;
  }
  static bool Hundredths(double grade) {
    return std::fabs(grade * 100 - std::round(grade * 100)) < 1e-6;
  }

  PviSettings settings_;
  corvex::testing::CurrentProject project_;
};

TEST_F(Pvi, TheMiddlePviMovedOntoItselfGetsItsCrestCurve) {
  const int32_t p = Crest();
  const Move m = Run(p, 2, 100, 102);
  ASSERT_EQ(m.result, 0);
  EXPECT_EQ(m.status, 0);
  EXPECT_NEAR(m.x, 100, 1e-9);
  EXPECT_NEAR(m.y, 102, 1e-9);
  EXPECT_NEAR(m.gIn, 2, 1e-9);
  EXPECT_NEAR(m.gOut, -2, 1e-9);
  EXPECT_NEAR(m.length, 120, 1e-6); // A 4 x K 30
  EXPECT_NEAR(CurveLength(p, 2), 120, 1e-6);
  // not a pline, no such PVI
  EXPECT_EQ(Run(Text(0, 0, "T"), 1, 0, 0).result, -1);
  EXPECT_EQ(Run(p, 4, 0, 0).result, -1);
}

TEST_F(Pvi, GradesComeOutInWholeHundredths) {
  const int32_t p = Crest();
  // K 10: the curves fit their tangents
  const Move m = Run(p, 2, 120, 103.777, 10, nullptr, nullptr, 10, 10);
  ASSERT_EQ(m.result, 0);
  EXPECT_EQ(m.status, 0);
  EXPECT_TRUE(Hundredths(m.gIn)) << m.gIn;
  EXPECT_TRUE(Hundredths(m.gOut)) << m.gOut;
  EXPECT_NEAR(m.gIn, 3.15, 1e-9);
  EXPECT_NEAR(m.gOut, -4.72, 1e-9);
  // without an increment the position stays as asked
  settings_.gradeIncrement = 0;
  const Move n = Run(p, 2, 120, 103.777, 10, nullptr, nullptr, 10, 10);
  EXPECT_NEAR(n.x, 120, 1e-9);
  EXPECT_NEAR(n.y, 103.777, 1e-9);
}

TEST_F(Pvi, TooSteepAMoveLandsOnTheMaximumGrade) {
  const int32_t p = Crest();
  const Move m = Run(p, 2, 100, 110, 3);
  ASSERT_EQ(m.result, 0);
  EXPECT_NEAR(m.x, 100, 1e-9);
  EXPECT_NEAR(m.y, 103, 1e-9);
  EXPECT_NEAR(m.gIn, 3, 1e-9);
  EXPECT_NEAR(m.gOut, -3, 1e-9);
  EXPECT_NEAR(m.length, 180, 1e-6);
}

TEST_F(Pvi, FirstPviHeldAtTheMaximumGradeAndNotPastItsNeighbour) {
  int32_t p = Crest();
  // past the second PVI: the old station stays
  Move m = Run(p, 1, 150, 100, 10);
  ASSERT_EQ(m.result, 0);
  EXPECT_NEAR(m.x, 0, 1e-9);
  EXPECT_LE(m.gIn, -9.99e29);
  // too steep a grade out: held on the 5 % line through the next PVI, status 100
  settings_.gradeIncrement = 0;
  p = Crest();
  m = Run(p, 1, 0, 90, 5, nullptr, nullptr, 10, 10);
  EXPECT_EQ(m.status, kPviFirstHeld);
  EXPECT_NEAR(m.x, -140, 1e-9);
  EXPECT_NEAR(m.y, 90, 1e-9);
  EXPECT_NEAR(m.gOut, 5, 1e-9);
  // the last PVI likewise, status 200
  p = Crest();
  m = Run(p, 3, 200, 80, 5, nullptr, nullptr, 10, 10);
  EXPECT_EQ(m.status, kPviLastHeld);
  EXPECT_NEAR(m.gIn, -5, 1e-9);
}

TEST_F(Pvi, ASmallGradeChangeLosesItsCurve) {
  const int32_t p = Pline({{0, 100}, {100, 100.4}, {200, 100}});
  const double params[7] = {50};
  int32_t error = 0;
  ASSERT_EQ(dntype_PlineAddCurveCp(p, 2, CP_VCURVE, params, &error), 0);
  ASSERT_NEAR(CurveLength(p, 2), 50, 1e-6);
  const Move m = Run(p, 2, 100, 100.4);
  EXPECT_EQ(m.status, 0);
  EXPECT_EQ(m.length, 0);
  EXPECT_EQ(CurveLength(p, 2), 0);
}

TEST_F(Pvi, ThreeConstraintsSkipSnappingAndRounding) {
  const int32_t p = Crest();
  int32_t flags[kPviFlags] = {};
  double values[kPviFlags] = {};
  flags[PVI_STATION] = flags[PVI_ELEVATION] = flags[PVI_LENGTH] = 1;
  values[PVI_STATION] = 110;
  values[PVI_ELEVATION] = 102.3333;
  values[PVI_LENGTH] = 100;
  settings_.lengthIncrement = 30;
  const Move m = Run(p, 2, 0, 0, 10, flags, values);
  ASSERT_EQ(m.result, 0);
  EXPECT_EQ(m.status, 0);
  EXPECT_NEAR(m.x, 110, 1e-9);
  EXPECT_NEAR(m.y, 102.3333, 1e-9);
  EXPECT_NEAR(m.length, 100, 1e-6);
  // two of them: snapped, and the length rounded to the increment
  flags[PVI_LENGTH] = 0;
  const Move n = Run(p, 2, 0, 0, 10, flags, values);
  EXPECT_TRUE(Hundredths(n.gIn));
  EXPECT_NEAR(std::fmod(n.length, 30), 0, 1e-6);
}

TEST_F(Pvi, CrestKAndTurningPointConstraints) {
  const int32_t p = Crest();
  int32_t flags[kPviFlags] = {};
  double values[kPviFlags] = {};
  flags[PVI_CREST_K] = 1;
  values[PVI_CREST_K] = 5;
  flags[PVI_STATION] = 1;
  values[PVI_STATION] = 120;
  // the high point at station 115 with the PVI at station 120: 2.5 (g1 + g2) = -5 with
  // g1 = 0.8333 d and g2 = -1.25 d for the rise d, so d = 4.8, grades 4 and -6, L 50
  flags[PVI_TURN_STATION] = 1;
  values[PVI_TURN_STATION] = 115;
  const Move m = Run(p, 2, 100, 102, 10, flags, values);
  ASSERT_EQ(m.result, 0);
  EXPECT_EQ(m.status, 0);
  EXPECT_NEAR(m.x, 120, 1e-6) << m.status;
  EXPECT_NEAR(m.y, 104.8, 1e-6);
  EXPECT_NEAR(m.gIn, 4, 1e-6);
  EXPECT_NEAR(m.gOut, -6, 1e-6);
  EXPECT_NEAR(m.length, 50, 1e-6);
}

// The turning-point iteration stopped only on convergence: it hung on a target it never met
// (here its steps grow without bound).
TEST_F(Pvi, AnUnreachableTurningPointIsNoSolution) {
  const int32_t p = Crest();
  int32_t flags[kPviFlags] = {};
  double values[kPviFlags] = {};
  flags[PVI_TURN_STATION] = flags[PVI_TURN_ELEVATION] = 1;
  values[PVI_TURN_STATION] = 100;
  values[PVI_TURN_ELEVATION] = 150; // far above any crest between the neighbours
  flags[PVI_CREST_K] = 1;
  values[PVI_CREST_K] = 1000;
  const auto start = std::chrono::steady_clock::now();
  const Move m = Run(p, 2, 100, 102, 10, flags, values);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  ASSERT_EQ(m.result, 0);
  EXPECT_GT(m.x, 0);
  EXPECT_LT(m.x, 200);
}

TEST_F(Pvi, CubicAndRounding) {
  EXPECT_NEAR(val_SolveCubic(3, 1, 0, 0, -8), 2, 1e-12);
  EXPECT_LE(val_SolveCubic(0.5, 0, 1, 0, 1), -9.99e29); // x^2 + 1 has no root
  EXPECT_NEAR(val_RoundTo(1.234, 0.01), 1.23, 1e-12);
  EXPECT_NEAR(val_RoundTo(1.2351, 0.01), 1.24, 1e-12);
  EXPECT_NEAR(val_RoundTo(-1.2351, 0.01), -1.24, 1e-12);
  EXPECT_EQ(val_RoundTo(7, 0), 7);
}

TEST_F(Pvi, NewProjectSettingsAndTheExportThatReadsThem) {
  double v[6] = {-1, -1, -1, -1, -1, -1};
  int32_t i[4] = {-1, -1, -1, -1};
  char file[256];
  std::memset(file, 'x', sizeof file);
  ASSERT_EQ(DN_GetRdsValDesignSettings(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &i[0], &i[1],
                                       &i[2], &i[3], file),
            0);
  const double expected[6] = {0.01, 0, 0, 1.0, 0, 50.0};
  for (int k = 0; k < 6; ++k)
    EXPECT_EQ(v[k], expected[k]) << k;
  EXPECT_EQ(i[0], 1);
  EXPECT_EQ(i[1], 0);
  EXPECT_EQ(i[2], 0);
  EXPECT_EQ(i[3], 0);
  EXPECT_STREQ(file, "");

  // an English project: the curve length rounds to #2, not #3
  ASSERT_EQ(DN_SetRdsValDesignSettings(0.01, 25, 50, 1.0, 0, 50.0, 1, 0, 0, 0, "t.lut"), 0);
  const int32_t p = Crest();
  const int32_t flags[kPviFlags] = {};
  const double values[kPviFlags] = {};
  double gIn = 0, gOut = 0, x = 0, y = 0, length = 0;
  int32_t status = -1;
  ASSERT_EQ(DN_ValEditPVILocation(100, 102, values, 30, 30, 10, p, 2, flags, &gIn, &gOut, &x,
                                  &y, &length, &status),
            0);
  EXPECT_EQ(status, 0);
  EXPECT_NEAR(length, 125, 1e-6); // 120 to the next 25
  ASSERT_EQ(DN_GetRdsValDesignSettings(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &i[0], &i[1],
                                       &i[2], &i[3], file),
            0);
  EXPECT_EQ(v[1], 25);
  EXPECT_STREQ(file, "t.lut");
  // a record that is not a pline: -1 with the grades unset
  gIn = 0;
  EXPECT_EQ(DN_ValEditPVILocation(0, 0, values, 30, 30, 10, Text(0, 0, "T"), 1, flags, &gIn,
                                  &gOut, &x, &y, &length, &status),
            -1);
  EXPECT_LE(gIn, -9.99e29);
}

} // namespace
