// The project's angle notation code set through the COGO settings drives both the angle
// formatter and the angle parser; the vertical notation plays no part in either.
#include <cmath>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "corvex.h"
#include "edit/tests/format_project.h"
#include "testing/engine_fixture.h"
#include "testing/fake_host.h"

using corvex::testing::FormatProject;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRad = kPi / 180.0;

double Dms(double d, double m, double s) { return d + m / 60.0 + s / 3600.0; }

class AngleNotation : public ::testing::Test {
protected:
  void SetUp() override {
    corvex::testing::FakeHost::Get().Install();
    corvex::testing::FakeHost::Get().Reset();
  }
  void TearDown() override { corvex::testing::FakeHost::Get().Reset(); }

  // Angle and vertical notation through the settings export, the rest as a new project has
  // them (chord curve base 100, quadrant bearings, angle right, zenith, slope).
  static void SetNotation(int angle, int vertical) {
    ASSERT_EQ(DN_SetCogoSettings(-100, angle, vertical, 1, 0, 20, 11, 13), 0);
  }
  static std::string Format(double degrees, int style, int precision) {
    char text[128] = "junk";
    EXPECT_EQ(DN_FormatAngle(degrees * kRad, style, precision, text), 0);
    return text;
  }
  // The text read back in the project's notation, in degrees; NAN when it does not read.
  static double Parse(const std::string &text) {
    char buffer[128];
    std::strcpy(buffer, text.c_str());
    double angle = -1;
    int32_t kind = -1;
    if (DN_ParseAngle(0, 0, buffer, &angle, &kind) != 0)
      return NAN;
    return angle / kRad;
  }

  FormatProject project_;
};

TEST_F(AngleNotation, EachCodePrintsAndReadsBackItsNotation) {
  struct Case {
    int code;
    double angle; // degrees
    int precision;
    const char *entry; // the data-entry form (style -1)
    const char *shown; // a display form (style 0)
    double read;       // the entry form read back in the project's notation, degrees
  } cases[] = {
      {1, Dms(47, 31, 12.84), 1, "47 31 12.8", "47 31'12.8\"", Dms(47, 31, 12.8)},
      {2, Dms(47, 31, 12.84), 1, "473112.8", "47 31'12.8\"", Dms(47, 31, 12.8)},
      {3, Dms(47, 31, 12.84), 1, "47.31128", "47 31'12.8\"", Dms(47, 31, 12.8)},
      {4, 215.123456, 4, "215.1235", "215.1235", 215.1235},
      // 123.4567 x 400 / 360 = 137.17411; read back x 0.9.
      {5, 123.4567, 4, "137.1741", "137.1741", 137.1741 * 0.9},
      // 123.4567 x 6400 / 360 = 2194.7858; read back x 0.05625.
      {6, 123.4567, 1, "2194.8", "2194.8", 2194.8 * 0.05625},
  };
  for (const Case &c : cases) {
    // Zenith verticals (11) and every other vertical notation leave the angles alone.
    for (int vertical : {1, 2, 3, 11}) {
      SetNotation(c.code, vertical);
      EXPECT_EQ(Format(c.angle, -1, c.precision), c.entry) << c.code << " " << vertical;
      EXPECT_EQ(Format(c.angle, 0, c.precision), c.shown) << c.code << " " << vertical;
      EXPECT_NEAR(Parse(c.entry), c.read, 1e-9) << c.code << " " << vertical;
    }
    // The code stays as it was set.
    double curveBase = 0;
    int32_t v[7] = {};
    ASSERT_EQ(DN_GetCogoSettings(&curveBase, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6]),
              0);
    EXPECT_EQ(v[0], c.code);
    EXPECT_EQ(v[1], 11);
  }
}

TEST_F(AngleNotation, EntryTextsOfOneCodeDoNotReadInAnother) {
  // Packed and dotted texts carry a second "." or read as other values.
  SetNotation(3, 1);
  EXPECT_NEAR(Parse("47.31128"), Dms(47, 31, 12.8), 1e-9);
  SetNotation(2, 1);
  EXPECT_NEAR(Parse("473112.8"), Dms(47, 31, 12.8), 1e-9);
  EXPECT_NEAR(Parse("47.31128"), 47.31128 / 3600, 1e-9); // seconds only
  SetNotation(4, 11);
  EXPECT_NEAR(Parse("47.31128"), 47.31128, 1e-12);
  EXPECT_TRUE(std::isnan(Parse("47 31 12.8")));
  // A notation given to the parser overrides the project's.
  char text[] = "47 31 12.8";
  double angle = 0;
  int32_t kind = -1;
  EXPECT_EQ(DN_ParseAngle(1, 0, text, &angle, &kind), 0);
  EXPECT_NEAR(angle / kRad, Dms(47, 31, 12.8), 1e-9);
}

TEST_F(AngleNotation, AnAngleRoundedUpToTheFullCirclePrintsZero) {
  SetNotation(4, 11);
  EXPECT_EQ(Format(359.99999, -1, 2), "0.00");
  EXPECT_EQ(Format(359.99, -1, 2), "359.99");
  SetNotation(5, 11);
  EXPECT_EQ(Format(359.9999, -1, 2), "0.00"); // 399.9999 grads
  SetNotation(6, 11);
  EXPECT_EQ(Format(359.9999, -1, 1), "0.0"); // 6399.998 mils
  // Degrees-minutes-seconds as an azimuth: the rounded 360 drops its "36".
  for (int code : {1, 2, 3}) {
    SetNotation(code, 11);
    char text[128];
    ASSERT_EQ(DN_FormatBearing(kPi / 2 - 359.99999 * kRad, 2, 0, 1, text), 0);
    EXPECT_STREQ(text, "NA0 00'00\"") << code;
  }
}

TEST_F(AngleNotation, CodesOutsideTheTablePrintNothingAndReadNothing) {
  for (int code : {0, 7, -1, 11}) {
    SetNotation(code, 1);
    EXPECT_EQ(Format(12.5, -1, 2), "") << code;
    EXPECT_EQ(Format(12.5, 0, 2), "") << code;
    EXPECT_TRUE(std::isnan(Parse("12.5"))) << code;
  }
}

TEST(AngleNotationDefault, ANewProjectEntersDegreesMinutesSecondsWithBlanks) {
  corvex::testing::FakeHost::Get().Install();
  corvex::testing::CurrentProject project;
  double curveBase = 0;
  int32_t v[7] = {};
  ASSERT_EQ(DN_GetCogoSettings(&curveBase, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6]), 0);
  EXPECT_EQ(v[0], 1);
  char text[128];
  ASSERT_EQ(DN_FormatAngle(Dms(47, 31, 12.84) * kRad, -1, 1, text), 0);
  EXPECT_STREQ(text, "47 31 12.8");
  corvex::testing::FakeHost::Get().Reset();
}

} // namespace
