// Parse exports: radians at the boundary, texts upper-cased in place, results per export.
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "corvex.h"
#include "edit/tests/format_project.h"
#include "testing/fake_host.h"
#include "testing/test_points.h"

using corvex::testing::FormatProject;

namespace {

// Feeds typed texts to the DN_Parse exports and checks the return code, the value and the kind or
// unit code that come back. The fixture installs and resets a fake host and holds a project; after
// each of its tests no error or notification may have reached the host, so refused texts have to
// fail quietly. Within a test the output variables are reused from call to call, and changes to
// the angle notation, the points or the view stay in force for the calls that follow.
constexpr double kPi = 3.14159265358979323846;
// Stands for "no elevation": points are stored with it, and a coordinate text without a third
// value returns exactly this z.
constexpr double kUnset = -9.99e29;

class ParseExports : public ::testing::Test {
protected:
  void SetUp() override {
    corvex::testing::FakeHost::Get().Install();
    corvex::testing::FakeHost::Get().Reset();
  }
  void TearDown() override {
    EXPECT_TRUE(corvex::testing::FakeHost::Get().errors.empty());
    EXPECT_TRUE(corvex::testing::FakeHost::Get().notifications.empty());
  }
  FormatProject project_;
};

TEST_F(ParseExports, AnglesAndBearings) {
  // A writable array, not a literal, because the parser changes the text in place.
  char text[] = "ne 45 30";
  double angle = -1;
  int32_t kind = -1;
  EXPECT_EQ(DN_ParseAngle(1, 0, text, &angle, &kind), 0);
  EXPECT_STREQ(text, "NE 45 30"); // upper-cased in place
  // The 30 is read as minutes: 45 + 30 / 60 = 45.5 degrees, about 0.794 radians.
  EXPECT_NEAR(angle, 45.5 * kPi / 180, 1e-12);
  EXPECT_EQ(kind, 14);
  char bad[] = "45#";
  EXPECT_EQ(DN_ParseAngle(4, 0, bad, &angle, &kind), -1);
  // A refused text zeroes both outputs, so the 0.794 and 14 of the call before do not linger.
  EXPECT_EQ(angle, 0);
  EXPECT_EQ(kind, 0);

  // Decimal degrees: AR 90 from the reference east turns to north.
  project_.units().angleNotation = 4;
  char ar[] = "AR 90";
  double direction = -1;
  int32_t error = -1;
  EXPECT_EQ(DN_ParseBearing(0.0, DN_DEFAULT_MODE, 0, ar, &direction, &kind, &error), 0);
  EXPECT_EQ(kind, 20);
  EXPECT_EQ(error, 0);
  EXPECT_NEAR(direction, kPi / 2, 1e-12);
  char ne[] = "N45E";
  EXPECT_EQ(DN_ParseBearing(0.0, DN_DEFAULT_MODE, 0, ne, &direction, &kind, &error), 0);
  // Directions run counter-clockwise from east: north is 90 degrees, and 45 back towards east
  // leaves 45.
  EXPECT_NEAR(direction, kPi / 4, 1e-12);
  char junk[] = "N45Q";
  EXPECT_EQ(DN_ParseBearing(0.0, DN_DEFAULT_MODE, 0, junk, &direction, &kind, &error), -1);
  EXPECT_EQ(error, 1);
  // An unevaluable point pair fails instead of reading 0 degrees.
  char pair[] = "1*2";
  EXPECT_EQ(DN_ParseBearing(0.0, DN_DEFAULT_MODE, 0, pair, &direction, &kind, &error), -1);
  // The same text succeeds once both points exist: from (0, 0) to (10, 10) is atan2(10, 10) = 45
  // degrees.
  corvex::testing::AddTestPoint(1, nullptr, 0, 0, kUnset);
  corvex::testing::AddTestPoint(2, nullptr, 10, 10, kUnset);
  char pair2[] = "1*2";
  EXPECT_EQ(DN_ParseBearing(0.0, DN_DEFAULT_MODE, 0, pair2, &direction, &kind, &error), 0);
  EXPECT_NEAR(direction, kPi / 4, 1e-12);
  EXPECT_EQ(DN_ParseAngle(4, 0, nullptr, &angle, &kind), -1);
}

TEST_F(ParseExports, VerticalsDistancesStationsAndOffsets) {
  project_.units().angleNotation = 4;
  char ninety[] = "90";
  double zenith = -1;
  int32_t kind = -1;
  EXPECT_EQ(DN_ParseVertical(0, 12, 0, 'Z', ninety, &zenith, &kind), 0);
  EXPECT_NEAR(zenith, kPi / 2, 1e-12);
  EXPECT_EQ(kind, 11);
  char ratio[] = "3:1";
  EXPECT_EQ(DN_ParseVertical(0, 12, 0, 0, ratio, &zenith, &kind), 0);
  // Three across to one up is atan(1/3) = 18.43 degrees above level, a zenith angle of 71.57
  // degrees.
  EXPECT_NEAR(zenith, kPi / 2 - std::atan(1.0 / 3), 1e-12);
  EXPECT_EQ(kind, 6);
  char zero[] = "3:0";
  EXPECT_EQ(DN_ParseVertical(0, 12, 0, 0, zero, &zenith, &kind), -1);
  char d[] = "d5";
  EXPECT_EQ(DN_ParseVertical(10, 13, 0, 11, d, &zenith, &kind), 0);
  // The 10 is the slope distance and d5 a height difference of 5: acos(5 / 10) = 60 degrees from
  // the vertical.
  EXPECT_NEAR(zenith, kPi / 3, 1e-12);

  double value = -1;
  char slope[] = "s12.5";
  EXPECT_EQ(DN_ParseDistance(12, 0, slope, &value, &kind), 0);
  EXPECT_DOUBLE_EQ(value, 12.5);
  EXPECT_EQ(kind, 13);
  char badDistance[] = "Q";
  EXPECT_EQ(DN_ParseDistance(12, 0, badDistance, &value, &kind), -1);
  EXPECT_EQ(value, 0);

  char station[] = "1200+34.5:2"; // arithmetic: 1234.5 in zone 2
  EXPECT_EQ(DN_ParseStation(-1, 12, 0, station, &value, &kind), 0);
  EXPECT_DOUBLE_EQ(value, 1234.5);
  char badStation[] = "ABC";
  // Unlike a distance, an unreadable station returns 0 with the value 0, so the return code alone
  // does not tell it from station zero.
  EXPECT_EQ(DN_ParseStation(-1, 12, 0, badStation, &value, &kind), 0);
  EXPECT_EQ(value, 0);
  char offset[] = "-@3";
  EXPECT_EQ(DN_ParseOffset(12, 0, offset, &value, &kind), 0);
  EXPECT_DOUBLE_EQ(value, -3);
  EXPECT_EQ(kind, 27);
  char badOffset[] = "5/0";
  // A division by zero also returns 0 with the value 0, as for stations.
  EXPECT_EQ(DN_ParseOffset(12, 0, badOffset, &value, &kind), 0);
  EXPECT_EQ(value, 0);

  char elevation[] = "2%";
  EXPECT_EQ(DN_ParseElevation(100, 50, 0, elevation, &value), 0);
  // The grade applies to the 50 run from elevation 100: 100 + 50 x 2 / 100 = 101.
  EXPECT_NEAR(value, 101, 1e-9);
  char badElevation[] = "@";
  EXPECT_EQ(DN_ParseElevation(100, 50, 0, badElevation, &value), -1);
}

TEST_F(ParseExports, CoordinatesPointNumbersTemperaturesPressures) {
  // a new project's plan view has flag A (y before x); these cases read x first
  ASSERT_EQ(DN_SetViewProps(0, "Plan", "East", "North", "Elev", 0, 0, 0, 0, 1.0, 50.0), 0);
  char rel[] = "@5, @-1";
  double x = 0, y = 0, z = 0;
  int32_t record = -1, point = -1, dk = -1, vk = -1;
  EXPECT_EQ(DN_ParseCoordinates(100, 50, 12, 9, 0, 0, rel, &x, &y, &z, &record, &point, &dk,
                                &vk),
            0);
  // Each @ adds to the reference point: 100 + 5 and 50 - 1.
  EXPECT_DOUBLE_EQ(x, 105);
  EXPECT_DOUBLE_EQ(y, 49);
  EXPECT_EQ(z, kUnset);
  // A text that names no point gives record and point 0.
  EXPECT_EQ(record, 0);
  EXPECT_EQ(point, 0);
  // Keeps the record index, which the parse returns separately from the point number 7.
  int32_t r7 = corvex::testing::AddTestPoint(7, nullptr, 1, 2, 3);
  char seven[] = "7";
  EXPECT_EQ(DN_ParseCoordinates(0, 0, 12, 9, 0, 0, seven, &x, &y, &z, &record, &point, &dk,
                                &vk),
            0);
  EXPECT_EQ(record, r7);
  EXPECT_EQ(point, 7);
  char eight[] = "8";
  // No point 8 exists, so a bare number is refused instead of being taken as a coordinate.
  EXPECT_EQ(DN_ParseCoordinates(0, 0, 12, 9, 0, 0, eight, &x, &y, &z, &record, &point, &dk,
                                &vk),
            -1);

  int32_t number = -1;
  EXPECT_EQ(DN_ParsePtNum("123", &number), 0);
  EXPECT_EQ(number, 123);
  EXPECT_EQ(DN_ParsePtNum("NOPE", &number), -1);
  EXPECT_EQ(number, 0);

  double value = 0;
  int32_t unit = -1;
  char f[] = "68f";
  EXPECT_EQ(DN_ParseTemperature(0, 0, f, &value, &unit), 0);
  // The value comes back in Celsius whatever unit was typed: (68 - 32) x 5 / 9 = 20.
  EXPECT_NEAR(value, 20, 1e-9);
  EXPECT_EQ(unit, 2);
  char empty[] = "";
  EXPECT_EQ(DN_ParseTemperature(-1, 0, empty, &value, &unit), -1);
  char hpa[] = "1013.25 hpa";
  EXPECT_EQ(DN_ParsePressure(-1, 0, hpa, &value, &unit), 0);
  EXPECT_NEAR(value, 1013.25, 1e-9);
  EXPECT_EQ(unit, 2);
}

// Runs outside the fixture, so no FormatProject is alive and the exports have to refuse for want
// of a project.
TEST(ParseExportsWithoutProject, RefuseEveryCall) {
  char text[] = "1";
  double value = 0;
  int32_t kind = 0, error = 0;
  EXPECT_EQ(DN_ParseAngle(4, 0, text, &value, &kind), -1);
  EXPECT_EQ(DN_ParseBearing(0, 0, 0, text, &value, &kind, &error), -1);
  EXPECT_EQ(DN_ParseDistance(12, 0, text, &value, &kind), -1);
  EXPECT_EQ(DN_ParseStation(-1, 12, 0, text, &value, &kind), -1);
  EXPECT_STREQ(text, "1");
}

} // namespace
