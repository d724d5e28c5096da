// Moving a PVI of a profile pline: grades, constraints, curve lengths and rounding.
#include <chrono>
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "core/records/plines.h"
#include "core/records/rec.h"
#include "corvex.h"
#include "core/records/views.h"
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

// The turning-point iteration lands on the PVI whose curve turns at the given point. Each
// expected PVI was chosen first and its turning point worked out by hand from the parabola
// (start x - L/2 at the tangent's elevation, slope g_in + (g_out - g_in)(s - start) / L,
// zero at the turning point); the iteration starts away from it.
TEST_F(Pvi, TheTurningPointIterationMeetsTheClosedForms) {
  struct Case {
    const char *what;
    double x0, y0, x2, y2; // the neighbours
    int lengthFlag;        // PVI_CREST_K, PVI_SAG_K or PVI_LENGTH
    double value;          // its K or length
    double turnX, turnY;   // the turning point asked for
    double startX, startY; // where the move starts
    double x, y, gIn, gOut, length; // the PVI expected
  };
  const Case cases[] = {
      // g 2 / -2, A 4, L 100: the high point under the PVI, 0.5 below it
      {"symmetric crest", 0, 100, 200, 100, PVI_CREST_K, 25, 100, 101.5, 110, 101, 100, 102, 2,
       -2, 100},
      // g 3 / -1, A 4, L 100 from 50 (101.5): slope 0.03 - 0.0004 (s - 50) is 0 at 125,
      // 101.5 + 2.25 - 1.125 = 102.625
      {"crest turning past the PVI", 0, 100, 200, 102, PVI_CREST_K, 25, 125, 102.625, 90,
       103.5, 100, 103, 3, -1, 100},
      // g -2 / 1.5, A 3.5, L 70 from 65 (98.7): slope -0.02 + 0.0005 (s - 65) is 0 at 105,
      // 98.7 - 0.8 + 0.4 = 98.3
      {"sag", 0, 100, 300, 101, PVI_SAG_K, 20, 105, 98.3, 110, 99, 100, 98, -2, 1.5, 70},
      // g 4 / -2, L 120 fixed from 90 (53.6): slope 0.04 - 0.0005 (s - 90) is 0 at 170,
      // 53.6 + 3.2 - 1.6 = 55.2
      {"fixed length", 0, 50, 300, 53, PVI_LENGTH, 120, 170, 55.2, 160, 55, 150, 56, 4, -2,
       120},
  };
  settings_.gradeIncrement = 0;
  for (const Case &c : cases) {
    const int32_t p = Pline({{c.x0, c.y0}, {c.startX, c.startY}, {c.x2, c.y2}});
    int32_t flags[kPviFlags] = {};
    double values[kPviFlags] = {};
    flags[PVI_TURN_STATION] = flags[PVI_TURN_ELEVATION] = 1;
    values[PVI_TURN_STATION] = c.turnX;
    values[PVI_TURN_ELEVATION] = c.turnY;
    flags[c.lengthFlag] = 1;
    values[c.lengthFlag] = c.value;
    const Move m = Run(p, 2, c.startX, c.startY, 10, flags, values);
    ASSERT_EQ(m.result, 0) << c.what;
    EXPECT_EQ(m.status, 0) << c.what;
    EXPECT_NEAR(m.x, c.x, 1e-9) << c.what;
    EXPECT_NEAR(m.y, c.y, 1e-9) << c.what;
    EXPECT_NEAR(m.gIn, c.gIn, 1e-9) << c.what;
    EXPECT_NEAR(m.gOut, c.gOut, 1e-9) << c.what;
    // The record keeps the length in single precision.
    EXPECT_NEAR(m.length, c.length, 1e-4) << c.what;
    EXPECT_NEAR(CurveLength(p, 2), c.length, 1e-4) << c.what;
  }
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
