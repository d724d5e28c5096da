// Format exports: radians at the boundary, the project's notations, null buffers.
#include <cmath>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "corvex.h"
#include "core/runtime/fmt.h"
#include "edit/tests/format_project.h"
#include "testing/fake_host.h"

using corvex::testing::FormatProject;

namespace {

constexpr double kPi = 3.14159265358979323846;
// Stands for a missing value, and each formatter answers it with success: angles and zeniths are
// read as 0, a station gives "*", and a coordinate pair containing it gives an empty text.
constexpr double kUnset = -9.99e29;

class FormatExports : public ::testing::Test {
protected:
  // The fake host is one shared instance, so it is reset before each test; TearDown's checks then
  // concern this test's calls alone, including those refused with -1 for a null buffer.
  void SetUp() override {
    corvex::testing::FakeHost::Get().Install();
    corvex::testing::FakeHost::Get().Reset();
  }
  void TearDown() override {
    // Formatting never reports or notifies.
    EXPECT_TRUE(corvex::testing::FakeHost::Get().errors.empty());
    EXPECT_TRUE(corvex::testing::FakeHost::Get().notifications.empty());
  }
  FormatProject project_;
  // Shared by all calls of a test and filled beforehand, so a call that writes nothing can't pass
  // for one that wrote an empty text.
  char text_[128] = "junk";
};

TEST_F(FormatExports, AnglesAndBearingsTakeRadians) {
  EXPECT_EQ(DN_FormatAngle(kPi / 4, 0, 0, text_), 0);
  EXPECT_STREQ(text_, "45 00'00\"");
  EXPECT_EQ(DN_FormatAngle(kUnset, 0, 0, text_), 0);
  EXPECT_STREQ(text_, "0 00'00\"");
  // One radian is 57.29578 degrees: 0.29578 * 60 = 17.747 minutes, and 0.747 * 60 = 44.8 seconds.
  EXPECT_EQ(DN_FormatAngle(1.0, -1, 1, text_), 0);
  EXPECT_STREQ(text_, "57 17 44.8");
  EXPECT_EQ(DN_FormatAngle(1.0, 0, 2, nullptr), -1);

  // Directions run counterclockwise from east, while the text counts from north: pi/2 is north (N
  // 0 E), 0 is east (N 90 E) and pi is west (N 90 W).
  project_.units().angleNotation = 4;
  EXPECT_EQ(DN_FormatBearing(kPi / 2, 1, 0, 0, text_), 0);
  EXPECT_STREQ(text_, "N 0 E");
  EXPECT_EQ(DN_FormatBearing(0.0, 1, 0, 0, text_), 0);
  EXPECT_STREQ(text_, "N 90 E");
  EXPECT_EQ(DN_FormatBearing(kPi, 1, 0, 0, text_), 0);
  EXPECT_STREQ(text_, "N 90 W");
  EXPECT_EQ(DN_FormatBearing(kPi / 4, 2, 2, 1, text_), 0);
  EXPECT_STREQ(text_, "NA45.00");
  EXPECT_EQ(DN_FormatBearing(kPi / 4, 2, 2, DN_DEFAULT_MODE, text_), 0);
  EXPECT_STREQ(text_, "NE45.00");
  EXPECT_EQ(DN_FormatBearing(0.0, 1, 0, 0, nullptr), -1);
}

TEST_F(FormatExports, DistancesOffsetsAndElevations) {
  // Level: the number alone, also when a slope distance is wanted.
  EXPECT_EQ(DN_FormatDistance(123.456, kPi / 2, -1, 12, 13, 2, text_), 0);
  EXPECT_STREQ(text_, "123.46");
  // The angle is a zenith angle, so horizontal 100 at 60 degrees becomes slope 100 / sin 60 =
  // 115.47. The reverse conversion below multiplies instead: 100 * sin 60 = 86.60.
  EXPECT_EQ(DN_FormatDistance(100.0, kPi / 3, -1, 12, 13, 2, text_), 0);
  EXPECT_STREQ(text_, "S115.47");
  EXPECT_EQ(DN_FormatDistance(123.456, kPi / 2, -1, 12, 12, 2, text_), 0);
  EXPECT_STREQ(text_, "123.46");
  EXPECT_EQ(DN_FormatDistance(123.456, kUnset, -1, 12, 12, 2, text_), 0); // read as 0
  EXPECT_STREQ(text_, "H123.46");
  EXPECT_EQ(DN_FormatDistance(100.0, kPi / 3, 0, 13, 12, DN_DEFAULT_NDEC, text_), 0);
  EXPECT_STREQ(text_, "86.60ft");
  EXPECT_EQ(DN_FormatDistance(1, 1, 0, 12, 12, 2, nullptr), -1);

  // Offsets follow the coordinate decimals, hence -12.346; the elevations below keep their two.
  project_.decimals()[corvex::kDecCoordinate] = 3;
  EXPECT_EQ(DN_FormatOffset(-12.3456, 0, text_), 0);
  EXPECT_STREQ(text_, "-12.346ft");
  EXPECT_EQ(DN_FormatOffset(1, 0, nullptr), -1);

  EXPECT_EQ(DN_FormatElevation(101.256, text_), 0);
  EXPECT_STREQ(text_, "101.26");
  // Values this far out, of either sign, print as "*" and still return 0.
  EXPECT_EQ(DN_FormatElevation(9.99e8, text_), 0);
  EXPECT_STREQ(text_, "*");
  EXPECT_EQ(DN_FormatElevation(-9.99e7, text_), 0);
  EXPECT_STREQ(text_, "*");
}

TEST_F(FormatExports, VerticalsPickTheDecimalsOfTheirMode) {
  // Percent: the percent entry (3); ratio: the ratio entry (3); angles: the vertical one.
  EXPECT_EQ(DN_FormatVertical(88.0 * kPi / 180, 0, 0, 4, 12, DN_DEFAULT_NDEC, text_), 0);
  EXPECT_STREQ(text_, "3.492%");
  // A zenith angle whose tangent is 3 runs 3 across for 1 up.
  EXPECT_EQ(DN_FormatVertical(std::atan(3.0), 0, 0, ':', 12, DN_DEFAULT_NDEC, text_), 0);
  EXPECT_STREQ(text_, "3.000:1");
  EXPECT_EQ(DN_FormatVertical(85.5 * kPi / 180, 0, -1, 0, 12, DN_DEFAULT_NDEC, text_), 0);
  EXPECT_STREQ(text_, "Z85 30 00"); // the project's kind 11
  // The second argument is the horizontal distance: 100 / tan 80 = 17.63 of height difference.
  EXPECT_EQ(DN_FormatVertical(80.0 * kPi / 180, 100, -1, 7, 12, DN_DEFAULT_NDEC, text_), 0);
  EXPECT_STREQ(text_, "D17.63");
  EXPECT_EQ(DN_FormatVertical(80.0 * kPi / 180, 100, -1, 10, 12, 5, text_), 0);
  EXPECT_STREQ(text_, "X");
  EXPECT_EQ(DN_FormatVertical(kUnset, 0, 0, 11, 12, 0, text_), 0); // zenith 0
  EXPECT_STREQ(text_, "0 00'00\"");
  EXPECT_EQ(DN_FormatVertical(0, 0, 0, 11, 12, 0, nullptr), -1);
}

TEST_F(FormatExports, StationsCoordinatesTemperaturesPressures) {
  // a new project's plan view has flag A (y before x); these cases read x first
  ASSERT_EQ(DN_SetViewProps(0, "Plan", "East", "North", "Elev", 0, 0, 0, 0, 1.0, 50.0), 0);
  EXPECT_EQ(DN_FormatStation(1234.567, -1, 0, text_), 0);
  EXPECT_STREQ(text_, "12+34.57");
  EXPECT_EQ(DN_FormatStation(1234.5, -1, 1, text_), 0);
  EXPECT_STREQ(text_, "1234.5");
  EXPECT_EQ(DN_FormatStation(kUnset, -1, 0, text_), 0);
  EXPECT_STREQ(text_, "*");
  EXPECT_EQ(DN_FormatStation(1.0, -1, 0, nullptr), -1);

  EXPECT_EQ(DN_FormatCoordinates(0, 0, 10, kUnset, 0, 0, 13, 4, text_), 0);
  EXPECT_STREQ(text_, "");
  EXPECT_EQ(DN_FormatCoordinates(0, 0, 10, 20, 0, 1, 12, 9, text_), 0);
  EXPECT_STREQ(text_, "10.00,20.00");
  EXPECT_EQ(DN_FormatCoordinates(0, 0, 1.5e10, 20, 0, 0, 0, 0, text_), 0);
  EXPECT_STREQ(text_, "1.5e+10,20");
  // From (0, 0) to (3, 2) the distance is sqrt(13) = 3.61 and the ratio 3 / 2 = 1.50.
  EXPECT_EQ(DN_FormatCoordinates(0, 0, 3, 2, 0, 8, 13, 6, text_), 0); // view 8 is 0
  EXPECT_STREQ(text_, "S3.61, 1.50:1");
  // The buffer still holds the previous result, so it is refilled to show that the next call
  // leaves it alone. With no y difference there is nothing to divide by, yet the call returns 0,
  // so callers must preset their buffer.
  std::strcpy(text_, "junk");
  EXPECT_EQ(DN_FormatCoordinates(0, 0, 5, 0, 0, 0, 12, 6, text_), 0); // no ratio: untouched
  EXPECT_STREQ(text_, "junk");

  EXPECT_EQ(DN_FormatTemperature(100.0, 0, 2, 1, text_), 0);
  EXPECT_STREQ(text_, "212.0F");
  EXPECT_EQ(DN_FormatPressure(1013.25, 0, 0, 1, text_), 0);
  EXPECT_STREQ(text_, "759.8mmHg");
  // The factor is 100, and -1 as second argument drops the unit that 0 appends above.
  EXPECT_EQ(DN_FormatPressure(1013.25, -1, 5, 0, text_), 0);
  EXPECT_STREQ(text_, "101325");
}

} // namespace
