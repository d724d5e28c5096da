// Parsing of angles, bearings, vertical angles, distances, elevations, coordinates,
// temperatures and pressures, and parse(format(x)) over the entry forms.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "core/runtime/settings.h"
#include "core/runtime/fmt.h"
#include "edit/parse.h"
#include "edit/tests/format_project.h"
#include "testing/fake_host.h"
#include "testing/test_points.h"

using corvex::testing::FormatProject;
using namespace corvex;

namespace {

// Goes in as a missing elevation and is expected back for a coordinate left open. Several checks
// compare it exactly, so it must be the very value the parser uses.
constexpr double kUnset = -9.99e29;

// The parts are added as they are, so a negative angle needs the minus outside: -Dms(12, 30, 15)
// is -12.504, whereas Dms(-12, 30, 15) would be about -11.496.
double Dms(double d, double m, double s) { return d + m / 60.0 + s / 3600.0; }

// Here a result of 0 means success and -1 failure. The sign is kept apart from d, m and s, which
// stay positive for "-12 30 15", while decimal includes it.
struct Angle {
  int result;
  std::string code;
  int sign;
  double d, m, s, decimal;
};

Angle ParseAngle(const char *text, int notation) {
  Angle a{};
  char code[3] = "??";
  a.result = parse_Angle(text, notation, code, &a.sign, &a.d, &a.m, &a.s, &a.decimal);
  a.code = code;
  return a;
}

struct Bearing {
  int kind, error;
  double azimuth;
};

Bearing ParseBearing(const char *text, int defaultKind = DEFAULT_MODE) {
  // parse_Bearing upper-cases and trims the text in place, so a literal has to be copied into a
  // writable buffer first.
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, "%s", text);
  // The -1 values reveal which outputs were written. After an empty text, for instance, the kind
  // is still -1 while the error has become 0.
  Bearing b{-1, -1, -1};
  parse_Bearing(defaultKind, buffer, &b.kind, &b.azimuth, &b.error);
  return b;
}

struct Vertical {
  int kind, error;
  double zenith;
};

// The default distance of 10, taken as horizontal, is what the "D" forms are measured against: D10
// rises 10 over 10 and gives a zenith of 45.
Vertical ParseVertical(const char *text, int defaultKind = FMT_VA_ZENITH, double distance = 10,
                       int distanceKind = FMT_DIST_HORZ) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, "%s", text);
  Vertical v{-1, -1, -1};
  parse_Vertical(distance, distanceKind, defaultKind, buffer, &v.kind, &v.zenith, &v.error);
  return v;
}

// A result of 1 means success here and 0 failure, the reverse of Angle.
struct Distance {
  int result, zone, kind;
  double value;
};

Distance ParseDistance(const char *text, int defaultKind = FMT_DIST_HORZ) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, "%s", text);
  // Failing texts are expected to give value 0 and zone 1, so these seeds also show that the
  // parser sets both before it gives up.
  Distance d{-1, -1, -1, -1};
  d.result = parse_Distance(defaultKind, buffer, &d.value, &d.zone, &d.kind);
  return d;
}

// The test framework builds a new fixture for each test, so units and points set in one test do
// not reach the next.
class Parse : public ::testing::Test {
protected:
  FormatProject project_;
};

TEST_F(Parse, ExpressionsRunLeftToRightWithoutPrecedence) {
  // Operators apply in reading order: 1+2X3 is (1+2)X3 = 9. A number before a bracket multiplies
  // it, as in 2(3+1) = 8, but a number after one is refused, as in (2)3. A trailing minus is
  // dropped, so "5-" is 5, while a trailing X is an error.
  struct Case {
    const char *text;
    int ok;
    double value;
  } cases[] = {
      {"1+2X3", 1, 9},   {"2(3+1)", 1, 8}, {"2X-3", 1, -6},   {"-5", 1, -5},
      {"10/4", 1, 2.5},  {"(1+1)X(2+3)", 1, 10}, {"((2))", 1, 2}, {"12.5", 1, 12.5},
      {"5-", 1, 5},      {"1 2", 1, 12}, // blanks are dropped before evaluation
      {"5/0", 0, 0},     {"--5", 0, 0},    {"1++2", 0, 0},    {"", 0, 0},
      {"()", 0, 0},      {"(1+2", 0, 0},   {"1+2)", 0, 0},    {"(2)3", 0, 0},
      {"1.2.3", 0, 0},   {"X", 0, 0},      {"5X", 0, 0},      {"ABC", 0, 0},
      {"1,5", 0, 0},     {"+", 0, 0},
  };
  for (const Case &c : cases) {
    double v = -1;
    EXPECT_EQ(parse_Expression(&v, c.text, nullptr), c.ok) << c.text;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
  }
  // Deep nesting fails instead of exhausting the stack.
  std::string deep(5000, '(');
  double v = 0;
  // The unclosed brackets would give 0 at any depth; what matters here is that the call returns at
  // all.
  EXPECT_EQ(parse_Expression(&v, (deep + "1").c_str(), nullptr), 0);
}

TEST_F(Parse, AnglesInEveryNotation) {
  // Notation 1 has separated parts, and 2 packs them from the right, so 1230 is 12 minutes 30
  // seconds. Notation 3 packs minutes and seconds after the point and fills up with zeros: 12.3 is
  // 12°30', and 12.305 is 12°30'50". Notation 4 is decimal degrees, 5 has 100 and 6 has 1600 to
  // the right angle. A leading quadrant digit works like the letters, so "3/" reads as SW.
  struct Case {
    const char *text;
    int notation;
    int result;
    double decimal;
    const char *code;
  } cases[] = {
      {"-12 30 15", 1, 0, -Dms(12, 30, 15), ""},
      {"12,30,15.5", 1, 0, Dms(12, 30, 15.5), ""},
      {"12 30", 1, 0, 12.5, ""},
      {"1230", 2, 0, Dms(0, 12, 30), ""},
      {"1234530.25", 2, 0, Dms(123, 45, 30.25), ""},
      {".5", 2, 0, Dms(0, 0, 0.5), ""},
      {"12.3", 3, 0, 12.5, ""},
      {"12.3456", 3, 0, Dms(12, 34, 56), ""},
      {"12.305", 3, 0, Dms(12, 30, 50), ""},
      {"12.05095", 3, 0, Dms(12, 5, 9.5), ""},
      {"45.5", 4, 0, 45.5, ""},
      {"100", 5, 0, 90, ""},
      {"1600", 6, 0, 90, ""},
      {"N45.3000E", 3, 0, 45.5, "NE"},
      {"3/45.3", 3, 0, 45.5, "SW"},
      {"  AR   90 ", 4, 0, 90, "AR"},
      {"12 30 15 10", 1, -1, 0, ""}, // a fourth number
      {"12.3.4", 2, -1, 0, ""},
      {"12.3.4", 3, -1, 0, ""},
      {"--12", 4, -1, 0, ""},
      {"12-3", 4, -1, 0, ""},
      {"12#", 4, -1, 0, ""},
      {"N45", 4, -1, 0, ""},  // a one-letter code at the end
      {"NEA45", 4, -1, 0, ""}, // a third letter
      {"EN45", 4, -1, 0, ""},  // E cannot open a code
      {"12/45", 4, -1, 0, ""}, // "/" after two digits
      {"45 30", 4, -1, 0, ""},
      {"45", 7, -1, 0, ""},
      {"", 1, -1, 0, ""},
  };
  for (const Case &c : cases) {
    Angle a = ParseAngle(c.text, c.notation);
    EXPECT_EQ(a.result, c.result) << c.text << " notation " << c.notation;
    // After a failure just the result counts, so the other fields of failing rows are
    // placeholders.
    if (c.result == 0) {
      EXPECT_NEAR(a.decimal, c.decimal, 1e-12) << c.text;
      EXPECT_EQ(a.code, c.code) << c.text;
    }
  }
  Angle a = ParseAngle("-12 30 15", 1);
  EXPECT_EQ(a.sign, -1);
  EXPECT_EQ(a.d, 12);
  EXPECT_EQ(a.m, 30);
  EXPECT_EQ(a.s, 15);
  EXPECT_EQ(ParseAngle(nullptr, 1).result, -1);
  // The limit lies between these two lines: 64 characters are refused and 63 are accepted,
  // whatever the size of the number.
  EXPECT_EQ(ParseAngle(std::string(64, '1').c_str(), 4).result, -1);
  EXPECT_EQ(ParseAngle(std::string(63, '1').c_str(), 4).result, 0);
  // The project's notation: DMS with separated entry, then decimal degrees.
  EXPECT_NEAR(ParseAngle("12 30", 0).decimal, 12.5, 1e-12);
  // Both 0 and DEFAULT_MODE as notation mean the project's own setting, so the call below reads by
  // this value.
  project_.units().angleNotation = 4;
  EXPECT_NEAR(ParseAngle("12.25", DEFAULT_MODE).decimal, 12.25, 1e-12);
  // A notation outside the known ones makes even a plain number fail.
  project_.units().angleNotation = 9;
  EXPECT_EQ(ParseAngle("12", 0).result, -1);
}

TEST_F(Parse, PointPairsNeedTwoDistinctExistingPoints) {
  corvex::testing::AddTestPoint(1, nullptr, 100, 100, 10);
  corvex::testing::AddTestPoint(2, nullptr, 103, 104, 15); // 5 along (azimuth 36.87), 5 up
  // This point exists but has no elevation, which is a different case from a number without a
  // point.
  corvex::testing::AddTestPoint(3, nullptr, 100, 110, kUnset);
  double v = 0;
  EXPECT_EQ(parse_PointPairExpr("1*2", &v, FMT_HA_NA), 1);
  // Azimuths run clockwise from the y axis, so the difference in x, 3, comes first and the
  // difference in y, 4, second.
  EXPECT_NEAR(v, std::atan2(3.0, 4.0) * 57.29577951308232, 1e-9);
  EXPECT_EQ(parse_PointPairExpr("1*2", &v, FMT_VA_ZENITH), 1);
  EXPECT_NEAR(v, 45.0, 1e-9);
  EXPECT_EQ(parse_PointPairExpr("1*2", &v, FMT_DIST_SLOPE), 1);
  EXPECT_NEAR(v, std::sqrt(50.0), 1e-9);
  EXPECT_EQ(parse_PointPairExpr("1*2", &v, FMT_DIST_HORZ), 1);
  EXPECT_NEAR(v, 5.0, 1e-9);
  // Without both elevations the distance is horizontal and the zenith level.
  EXPECT_EQ(parse_PointPairExpr("1*3", &v, FMT_DIST_SLOPE), 1);
  EXPECT_NEAR(v, 10.0, 1e-9);
  EXPECT_EQ(parse_PointPairExpr("1*3", &v, FMT_VA_ZENITH), 1);
  EXPECT_NEAR(v, 90.0, 1e-9);
  // The pairs fail for different reasons: the same point twice, a point 9 that does not exist, the
  // number 0, a missing side and a third number.
  for (const char *bad : {"1*1", "1*9", "0*2", "*2", "1*", "1*2*3"}) {
    v = 42;
    EXPECT_EQ(parse_PointPairExpr(bad, &v, FMT_HA_NA), 0) << bad;
    EXPECT_EQ(parse_ErrorFlag(), 1) << bad;
  }
  // An angle from an unevaluable pair fails (it used to read as 0 degrees).
  EXPECT_EQ(ParseAngle("1*9", 4).result, -1);
  Angle a = ParseAngle("1*2", 4);
  EXPECT_EQ(a.result, 0);
  // The pair itself supplies the code: its value is an azimuth, so "NA" comes back although the
  // text has no letters.
  EXPECT_EQ(a.code, "NA");
  EXPECT_NEAR(a.decimal, 36.86989764584402, 1e-9);
  Bearing b = ParseBearing("1*9");
  EXPECT_EQ(b.error, 1);
}

TEST_F(Parse, BearingsGiveAzimuthsAndTurns) {
  // The quadrant forms convert as follows: SW 45.5 is 180 + 45.5 = 225.5, SE 30 is 180 - 30 = 150
  // and NW 30 is 360 - 30 = 330. AL subtracts from 180 and AR adds to it. DL10 stays at -10, so a
  // caller must not expect the range 0 to 360.
  struct Case {
    const char *text;
    int notation; // the project's angle notation code
    int kind;
    double azimuth;
  } cases[] = {
      {"n45.3000e", 3, FMT_HA_NE, 45.5},
      {"3/45.3", 3, FMT_HA_SW, 225.5},
      {"S 30 W", 4, FMT_HA_SW, 210},
      {"SE30", 4, FMT_HA_SE, 150},
      {"NW30", 4, FMT_HA_NW, 330},
      {"AL 30", 4, FMT_HA_AL, 150},
      {"AR90", 4, FMT_HA_AR, 270},
      {"DL10", 4, FMT_HA_DL, -10},
      {"DR10", 4, FMT_HA_DR, 10},
      {"SA10", 4, FMT_HA_SA, 190},
      {"NA10", 4, FMT_HA_NA, 10},
      {"123", 4, DEFAULT_MODE, 123},
  };
  for (const Case &c : cases) {
    project_.units().angleNotation = c.notation;
    Bearing b = ParseBearing(c.text);
    EXPECT_EQ(b.error, 0) << c.text;
    EXPECT_EQ(b.kind, c.kind) << c.text;
    EXPECT_NEAR(b.azimuth, c.azimuth, 1e-9) << c.text;
  }
  // The loop leaves the notation of its last row behind; setting it here keeps the cases below
  // independent of the order of the table.
  project_.units().angleNotation = 4;
  // Azimuths from south by the project's bearing mode.
  project_.units().directionMode = 2;
  Bearing b = ParseBearing("10");
  EXPECT_EQ(b.kind, FMT_HA_SA);
  EXPECT_NEAR(b.azimuth, 190, 1e-9);
  // An explicit default kind without a code in the text.
  b = ParseBearing("30", FMT_HA_SE);
  EXPECT_EQ(b.kind, FMT_HA_SE);
  EXPECT_NEAR(b.azimuth, 150, 1e-9);
  b = ParseBearing("N45X");
  EXPECT_EQ(b.error, 1);
  b = ParseBearing("30", FMT_VA_ZENITH); // no bearing kind: nothing read
  EXPECT_EQ(b.error, 0);
  // The azimuth is 0 and not the seeded -1, so it is cleared even when the default kind is not a
  // bearing kind.
  EXPECT_EQ(b.azimuth, 0);
  // An empty text changes nothing.
  b = ParseBearing("");
  EXPECT_EQ(b.kind, -1);
  EXPECT_EQ(b.error, 0);
  // The caller's text is upper-cased, trimmed and cut to 127 characters in place.
  char text[200];
  std::memset(text, '1', sizeof text);
  text[199] = '\0';
  int kind, error;
  double azimuth;
  parse_Bearing(DEFAULT_MODE, text, &kind, &azimuth, &error);
  EXPECT_EQ(std::strlen(text), 127u);
  // What is left is 127 digits, more than the 63 characters an angle may have, so the shortened
  // text is still an error.
  EXPECT_EQ(error, 1);
  char small[] = "  ne 45 ";
  parse_Bearing(DEFAULT_MODE, small, &kind, &azimuth, &error);
  // Blanks go at the ends only; the one between the code and the number stays.
  EXPECT_STREQ(small, "NE 45");
}

TEST_F(Parse, VerticalAnglesAndSlopes) {
  // Every form ends as a zenith angle. In 3:1 the run comes first, so the line climbs atan(1/3) =
  // 18.43° and the zenith is 71.57; 6:2 is the same slope. A falling grade such as -2% gives more
  // than 90. H counts from level, so H10 is 80, and N from straight down, so N10 is 170.
  // Extrapolation has no angle and returns -360 as a marker.
  struct Case {
    const char *text;
    int defaultKind;
    int kind;
    double zenith;
  } cases[] = {
      {"3:1", FMT_VA_ZENITH, FMT_VA_RATIO2, 90 - std::atan(1.0 / 3) * 57.29577951308232},
      {"R3", FMT_VA_ZENITH, FMT_VA_RATIO1, 90 - std::atan(1.0 / 3) * 57.29577951308232},
      {"-2%", FMT_VA_ZENITH, FMT_VA_PERCENT2, 90 + std::atan(0.02) * 57.29577951308232},
      {"P5", FMT_VA_ZENITH, FMT_VA_PERCENT1, 90 - std::atan(0.05) * 57.29577951308232},
      {"5", FMT_VA_PERCENT1, FMT_VA_PERCENT1, 90 - std::atan(0.05) * 57.29577951308232},
      {"6:2", FMT_VA_ZENITH, FMT_VA_RATIO2, 90 - std::atan(1.0 / 3) * 57.29577951308232},
      {"Z90", FMT_VA_ZENITH, FMT_VA_ZENITH, 90},
      {"88 30", FMT_VA_ZENITH, FMT_VA_ZENITH, 88.5},
      {"12 30.5", FMT_VA_ZENITH, FMT_VA_ZENITH, Dms(12, 30, 0.5)}, // the fraction is seconds
      {"1230", FMT_VA_ZENITH, FMT_VA_ZENITH, 12.5},                 // DDMM by digit count
      {"H10", FMT_VA_ZENITH, FMT_VA_HORIZON, 80},
      {"H-10", FMT_VA_ZENITH, FMT_VA_HORIZON, 100},
      {"N10", FMT_VA_ZENITH, FMT_VA_NADIR, 170},
      {"10", FMT_VA_HORIZON, FMT_VA_HORIZON, 80},
      {"D10", FMT_VA_ZENITH, FMT_VA_DIST, 45},
      {"D-10", FMT_VA_ZENITH, FMT_VA_DIST, 135},
      {"D0", FMT_VA_ZENITH, FMT_VA_DIST, 90},
      {"E95", FMT_VA_ZENITH, FMT_VA_ELEV, 95},
      {"Z270", FMT_VA_ZENITH, FMT_VA_ZENITH, 90}, // folded into [0, 180]
      {"X", FMT_VA_ZENITH, FMT_VA_EXTRAPOLATE, -360},
      {"*", FMT_VA_PERCENT1, FMT_VA_EXTRAPOLATE, -360},
  };
  for (const Case &c : cases) {
    Vertical v = ParseVertical(c.text, c.defaultKind);
    EXPECT_EQ(v.error, 0) << c.text;
    EXPECT_EQ(v.kind, c.kind) << c.text;
    EXPECT_NEAR(v.zenith, c.zenith, 1e-9) << c.text;
  }
  // A slope distance: the difference over it by asin.
  Vertical v = ParseVertical("D5", FMT_VA_ZENITH, 10, FMT_DIST_SLOPE);
  // The slope distance is the hypotenuse: asin(5/10) = 30° above level, which is a zenith of 60.
  EXPECT_NEAR(v.zenith, 60, 1e-9);
  // A ratio needs a second part clearly different from zero, so 0.00001 is refused along with 0.
  // "Z" lacks a value, and "Z1234 5" mixes packed digits with separated parts.
  for (const char *bad : {"3:0", "3:Q", "3:0.00001", "D20X", "Z", "@5", "Z12#", "Z1234 5"}) {
    EXPECT_EQ(ParseVertical(bad).error, 1) << bad;
  }
  // A difference of 20 cannot occur on a slope distance of 10, because the sine would be 2.
  EXPECT_EQ(ParseVertical("D20", FMT_VA_ZENITH, 10, FMT_DIST_SLOPE).error, 1); // above the slope
  EXPECT_EQ(ParseVertical("D1", FMT_VA_ZENITH, 0).error, 1);                   // no distance
  EXPECT_EQ(ParseVertical("DR200").error, 0); // D is the difference letter here
  // A point pair as a vertical value: its zenith.
  corvex::testing::AddTestPoint(1, nullptr, 0, 0, 0);
  // The point lies 10 away and 10 higher, hence the zenith of 45 expected below.
  corvex::testing::AddTestPoint(2, nullptr, 10, 0, 10);
  v = ParseVertical("1*2", FMT_VA_ZENITH);
  EXPECT_EQ(v.error, 0);
  EXPECT_EQ(v.kind, FMT_VA_ZENITH);
  EXPECT_NEAR(v.zenith, 45, 1e-9);
  EXPECT_EQ(ParseVertical("1*7").error, 1);
}

TEST_F(Parse, DistancesStationsAndZones) {
  // The text may hold a sign, a kind letter or "@", an expression and a zone after ":". A letter
  // overrides the default kind, as in H2X3, which is 6 and horizontal although slope is the
  // default. Without a ":" the zone is 1, and a second ":" is an error.
  struct Case {
    const char *text;
    int defaultKind;
    int result;
    double value;
    int zone, kind;
  } cases[] = {
      {"S12.5", FMT_DIST_HORZ, 1, 12.5, 1, FMT_DIST_SLOPE},
      {"-@3", FMT_DIST_HORZ, 1, -3, 1, FMT_RELATIVE},
      {"12.5:2", FMT_DIST_HORZ, 1, 12.5, 2, FMT_DIST_HORZ},
      {"S12.5:2", FMT_DIST_HORZ, 1, 12.5, 2, FMT_DIST_SLOPE},
      {"M4", FMT_DIST_HORZ, 1, 4, 1, FMT_MAX_DEPTH},
      {"H2X3", FMT_DIST_SLOPE, 1, 6, 1, FMT_DIST_HORZ},
      {"7", 0, 1, 7, 1, FMT_DIST_SLOPE}, // the project's distance kind
      {"-+7", FMT_DIST_HORZ, 1, -7, 1, FMT_DIST_HORZ},
      {"1:2:3", FMT_DIST_HORZ, 0, 0, 1, -1},
      {"ABC", FMT_DIST_HORZ, 0, 0, 1, -1},
      {"5/0", FMT_DIST_HORZ, 0, 0, 1, -1},
      {"", FMT_DIST_HORZ, 0, 0, 1, -1},
  };
  for (const Case &c : cases) {
    Distance d = ParseDistance(c.text, c.defaultKind);
    EXPECT_EQ(d.result, c.result) << c.text;
    // Value and zone are checked for failing rows too: a caller gets 0 and zone 1, not leftovers.
    EXPECT_DOUBLE_EQ(d.value, c.value) << c.text;
    EXPECT_EQ(d.zone, c.zone) << c.text;
    if (c.result) {
      EXPECT_EQ(d.kind, c.kind) << c.text;
    }
  }
  corvex::testing::AddTestPoint(1, nullptr, 0, 0, 0);
  corvex::testing::AddTestPoint(2, nullptr, 3, 4, 12);
  // The points differ by 3, 4 and 12, so the pair measures 5 in plan and 13 along the slope. The
  // kind letter before the pair decides between the two.
  Distance d = ParseDistance("1*2", FMT_DIST_HORZ);
  EXPECT_EQ(d.result, 1);
  EXPECT_NEAR(d.value, 5, 1e-12);
  d = ParseDistance("S1*2", FMT_DIST_HORZ);
  EXPECT_NEAR(d.value, 13, 1e-12);
  EXPECT_EQ(ParseDistance("1*3").result, 0);
}

TEST_F(Parse, Elevations) {
  // The reference elevation is 100 and the distance 50, so 2% adds 1 and 3:1 adds 50/3. A zenith
  // of 90 keeps the elevation, and a zenith of 0 fails because a vertical line has no height at a
  // distance of 50. A bare "D" counts as a difference of 0, while a bare "@" is an error.
  struct Case {
    const char *text;
    int result;
    double elevation;
  } cases[] = {
      {"@2.5", 0, 102.5}, {"*", 0, kUnset},  {"95.5", 0, 95.5},  {"d1.5", 0, 101.5},
      {"2%", 0, 101},     {"-2%", 0, 99},    {"3:1", 0, 100 + 50.0 / 3}, {"@", -1, 0},
      {"Z90", 0, 100},    {"Z0", -1, 0},     {"D", 0, 100},     {"3:0", -1, 0},     {"5/0", -1, 0},
  };
  for (const Case &c : cases) {
    char text[64];
    std::snprintf(text, sizeof text, "%s", c.text);
    double e = -1;
    EXPECT_EQ(parse_Elevation(100, 50, text, &e), c.result) << c.text;
    if (c.result == 0) {
      EXPECT_NEAR(e, c.elevation, 1e-9) << c.text;
    }
  }
}

struct Point {
  int result;
  double x, y, z;
  int32_t record, point;
  int dk, vk;
};

Point ParseCoordinates(const char *text, int ownScale, int view = 1, int flagA = 0,
                       int distanceKind = FMT_DIST_HORZ, int verticalKind = FMT_VA_ELEV,
                       double rx = 100, double ry = 50) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, "%s", text);
  // Coordinates start unset and the kinds start as the defaults passed in, so a test can tell a
  // value that the text supplied from one it left open.
  Point p{0, kUnset, kUnset, kUnset, 0, 0, distanceKind, verticalKind};
  p.result = parse_CoordinatesInView(rx, ry, distanceKind, verticalKind, view, flagA, ownScale,
                                     buffer, &p.x, &p.y, &p.z, &p.record, &p.point, &p.dk,
                                     &p.vk);
  return p;
}

TEST_F(Parse, CoordinatesInPlainViews) {
  // The reference is (100, 50) by default, so @5 and @-1 lead to 105 and 49, and z, which is not
  // mentioned, remains unset.
  Point p = ParseCoordinates("@5, @-1", 0);
  EXPECT_EQ(p.result, 0);
  EXPECT_DOUBLE_EQ(p.x, 105);
  EXPECT_DOUBLE_EQ(p.y, 49);
  EXPECT_EQ(p.z, kUnset);
  EXPECT_EQ(p.dk, FMT_DIST_HORZ);
  EXPECT_EQ(p.vk, FMT_VA_ELEV);
  // Commas and blanks both separate values, and a value may itself be an expression: 2X3 makes z =
  // 6.
  p = ParseCoordinates("10,20 2X3", 0);
  EXPECT_EQ(p.result, 0);
  EXPECT_DOUBLE_EQ(p.x, 10);
  EXPECT_DOUBLE_EQ(p.y, 20);
  EXPECT_DOUBLE_EQ(p.z, 6);
  p = ParseCoordinates("*, 7, *", 0);
  EXPECT_EQ(p.x, kUnset);
  EXPECT_DOUBLE_EQ(p.y, 7);
  // On the reference: both kinds relative.
  p = ParseCoordinates("@0 @0", 0);
  EXPECT_EQ(p.dk, FMT_RELATIVE);
  EXPECT_EQ(p.vk, FMT_RELATIVE);
  // Flag A swaps x and y.
  p = ParseCoordinates("1, 2", 0, 0, 1);
  EXPECT_DOUBLE_EQ(p.x, 2);
  EXPECT_DOUBLE_EQ(p.y, 1);
  // Code letters have no place in a plain pair: message 75 and -1.
  auto &host = corvex::testing::FakeHost::Get();
  host.Install();
  // The check below expects exactly one message, so anything the host recorded earlier has to go.
  host.Reset();
  EXPECT_EQ(ParseCoordinates("5, 2%", 0).result, -1);
  ASSERT_EQ(host.intMessages.size(), 1u);
  EXPECT_EQ(host.intMessages[0], std::make_pair(75, 0));
  // A single number is read as a point number, so "5" fails here because the project has no such
  // point.
  for (const char *bad : {"", "5", "1,2,3,4", "1, 5/0", "1, 2, Q", "12.5"})
    EXPECT_EQ(ParseCoordinates(bad, 0).result, -1) << bad;
}

TEST_F(Parse, CoordinatesByPointNumber) {
  int32_t r12 = corvex::testing::AddTestPoint(12, nullptr, 1, 2, 3);
  int32_t cp1 = 0;
  // With number 0 and a name, the number assigned to the point comes back in cp1; the lookup by
  // name must return the same one.
  int32_t rcp = corvex::testing::AddTestPoint(0, "CP1", 4, 5, 6, &cp1);
  ASSERT_NE(r12, 0);
  ASSERT_NE(rcp, 0);
  Point p = ParseCoordinates("12", 0);
  EXPECT_EQ(p.result, 0);
  EXPECT_EQ(p.x, 1);
  EXPECT_EQ(p.y, 2);
  EXPECT_EQ(p.z, 3);
  EXPECT_EQ(p.record, r12);
  EXPECT_EQ(p.point, 12);
  p = ParseCoordinates("+12", 0);
  // A leading plus still finds point 12 but returns its number negated, so callers must take the
  // sign into account before using it as a point number.
  EXPECT_EQ(p.point, -12);
  p = ParseCoordinates("cp1", 0);
  EXPECT_EQ(p.point, cp1);
  EXPECT_EQ(p.record, rcp);
  EXPECT_EQ(p.x, 4);
  // An unknown name claims no alphanumeric number.
  int32_t highest = dntype_PtHighestAlpha();
  EXPECT_EQ(ParseCoordinates("CP2", 0).result, -1);
  EXPECT_EQ(dntype_PtHighestAlpha(), highest);
  EXPECT_EQ(ParseCoordinates("14", 0).result, -1);
  EXPECT_EQ(ParseCoordinates("14", 1).result, -1); // a missing point is not a vertical part
}

TEST_F(Parse, CoordinatesInOwnScaleViews) {
  // The slope length of 10 is split by the ratio 2:1: the run is 10·2/√5 = 8.944 and the rise
  // 10/√5 = 4.472, both added to the reference (100, 50).
  Point p = ParseCoordinates("S10, 2:1", 1);
  EXPECT_EQ(p.result, 0);
  EXPECT_NEAR(p.x, 100 + 8.94427191, 1e-8);
  EXPECT_NEAR(p.y, 50 + 4.47213595, 1e-8);
  EXPECT_EQ(p.dk, FMT_DIST_SLOPE);
  EXPECT_EQ(p.vk, FMT_VA_RATIO2);
  p = ParseCoordinates("S10, -2:1", 1);
  // The minus turns the rise into a fall of the same size; the run is unchanged.
  EXPECT_NEAR(p.y, 50 - 4.47213595, 1e-8);
  // The vertical part may come first.
  p = ParseCoordinates("2R1 S10", 1);
  EXPECT_NEAR(p.x, 108.94427191, 1e-8);
  EXPECT_EQ(p.vk, FMT_VA_RATIO1);
  // The missing side follows from the two given parts. M2 at 2% needs a run of 2/0.02 = 100, which
  // leads to (200, 52). S10 with 6D leaves a run of √(100 - 36) = 8. For an absolute x of 120 the
  // run is 20, and 1:2 lifts it by 40 to 90. With @-4 at 2% the point moves left but still rises,
  // because the grade works on the size of the offset.
  struct Case {
    const char *text;
    double x, y;
  } cases[] = {
      {"@6, -0.5D", 106, 49.5},  {"110, 101.25E", 110, 101.25}, {"@4, 2%", 104, 50.08},
      {"@-4, 2%", 96, 50.08},    {"M2, 2%", 200, 52},           {"S5, Z90", 105, 50},
      {"@10, H45", 110, 60},     {"S10, 6D", 108, 56},          {"S10, H30", 100 + 8.660254037844387, 55},
      {"@3, @4", 103, 54},       {"M2, @3", 103, 52},           {"120, 1:2", 120, 90},
  };
  for (const Case &c : cases) {
    p = ParseCoordinates(c.text, 1);
    EXPECT_EQ(p.result, 0) << c.text;
    EXPECT_NEAR(p.x, c.x, 1e-9) << c.text;
    EXPECT_NEAR(p.y, c.y, 1e-9) << c.text;
  }
  // One token: a vertical part with the magnitude 100.
  p = ParseCoordinates("50%", 1);
  EXPECT_EQ(p.result, 0);
  // A rise of 100 at 50% takes a run of 200, so the point lies at (100 + 200, 50 + 100).
  EXPECT_NEAR(p.x, 300, 1e-9);
  EXPECT_NEAR(p.y, 150, 1e-9);
  // These combinations have no solution or say the same thing twice. A height of 2 is not reached
  // along a level line, 20D is longer than the slope of 10, and elevation 3 lies 47 below the
  // reference, out of reach for S1. "M2, 5D" gives two heights and "2%, 3%" two grades.
  for (const char *bad : {"S10, 20D", "M2, Z90", "M2, 5D", "S10, 1:0", "S10, 0:1", "S10, Q",
                          "2%, 3%", "S1, 3E"})
    EXPECT_EQ(ParseCoordinates(bad, 1).result, -1) << bad;
  // View 4: the second value is a grade in percent.
  p = ParseCoordinates("@5, 2:1", 1, 4);
  EXPECT_EQ(p.result, 0);
  EXPECT_DOUBLE_EQ(p.x, 105);
  // This 50 is the grade of 2:1, one up for two along, and not the reference ordinate, which
  // merely has the same value.
  EXPECT_DOUBLE_EQ(p.y, 50);
  // View 4 refuses a slope distance, although the same kind of pair is accepted in view 1.
  EXPECT_EQ(ParseCoordinates("S5, 2%", 1, 4).result, -1);
}

TEST_F(Parse, TemperaturesAndPressures) {
  // Values come back in Celsius, whatever the unit: 68F is (68 - 32)/1.8 = 20. Unit -1 asks for
  // the project's unit, and a suffix in the text overrides either. Since -40 is equal in both
  // scales, the "-40f" row is told apart by its unit alone.
  struct Case {
    const char *text;
    int unit;
    int result;
    double value;
    int unitOut;
  } temperatures[] = {
      {"68F", -1, 1, 20, 2},   {"68", -1, 1, 20, 2},    {"20C", -1, 1, 20, 0},
      {"273.15K", -1, 1, 0, 1}, {"-40", 0, 1, -40, 0},  {"-40f", 0, 1, -40, 2},
      {"", -1, 0, 0, 2},       {"F", -1, 0, 0, 2},      {"5/0", 0, 0, 0, 0},
  };
  // English project: Fahrenheit, inches of mercury.
  for (const Case &c : temperatures) {
    char text[32];
    std::snprintf(text, sizeof text, "%s", c.text);
    // Seeded so that failing rows prove something: they expect the value 0 and the unit already
    // settled.
    double v = -1;
    int unit = -9;
    EXPECT_EQ(parse_Temperature(text, c.unit, &v, &unit), c.result) << c.text;
    EXPECT_NEAR(v, c.value, 1e-9) << c.text;
    EXPECT_EQ(unit, c.unitOut) << c.text;
  }
  // Pressures come back in hPa, and the unit codes are a separate list from those for temperature.
  // 29.92 inches become 29.92 · 33.873, about 1013.48, and 101325 Pascal become 1013.25. A unit
  // without a number fails but still reports its code.
  Case pressures[] = {
      {"29.92", -1, 1, 29.92 * 33.873, 1}, {"1013.25hPa", -1, 1, 1013.25, 2},
      {"760 mmHg", -1, 1, 760 * 1.3336, 0}, {"1 atm", 0, 1, 1013.25, 6},
      {"1 bar", 0, 1, 1000, 4},           {"1 mbar", 0, 1, 1, 3},
      {"101325 Pascal", 0, 1, 1013.25, 5}, {"inHg", -1, 0, 0, 1},
  };
  for (const Case &c : pressures) {
    char text[32];
    std::snprintf(text, sizeof text, "%s", c.text);
    double v = -1;
    int unit = -9;
    EXPECT_EQ(parse_Pressure(text, c.unit, &v, &unit), c.result) << c.text;
    EXPECT_NEAR(v, c.value, 1e-6) << c.text;
    EXPECT_EQ(unit, c.unitOut) << c.text;
  }
}

// ---- parse(format(x)) over the entry forms

class RoundTrip : public Parse {
protected:
  // The fixed seed gives each test the same sequence on every run with the same library, so a
  // failure can be repeated.
  std::mt19937_64 random_{20240611};
  double Uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(random_); }
  static constexpr int kCount = 3000;
};

TEST_F(RoundTrip, AnglesInEveryUnitAndEntryStyle) {
  struct Setting {
    int notation, decimals;
    // One grad is 0.9 degrees and one mil 360/6400 = 0.05625, hence the factors in the last two
    // rows.
    double step; // in degrees, the printed precision
  } settings[] = {
      {1, 1, 0.1 / 3600}, {2, 2, 0.01 / 3600}, {3, 1, 0.1 / 3600}, {3, 0, 1.0 / 3600},
      {4, 4, 1e-4},       {5, 4, 1e-4 * 0.9},  {6, 2, 1e-2 * 0.05625},
  };
  for (const Setting &s : settings) {
    project_.units().angleNotation = s.notation;
    for (int i = 0; i < kCount; ++i) {
      // The range ends short of 360 so that rounding at these precisions does not produce a full
      // circle.
      double a = Uniform(-359.9, 359.9);
      if (s.notation > 3 && a < 0)
        a = -a; // grads, mils and decimal degrees print negative values as they are
      char text[64];
      fmt_Angle(kEntryStyle, a, kUnset, s.decimals, 0, text);
      // Notation 0 makes the parser use the project setting that the formatter has just used; the
      // two must agree for the text to read back.
      Angle parsed = ParseAngle(text, 0);
      ASSERT_EQ(parsed.result, 0) << text;
      // The number core rounds up from 0.4999 of a step.
      ASSERT_NEAR(parsed.decimal, a, s.step * 0.5001 + 1e-12) << text << " notation "
                                                               << s.notation;
    }
  }
}

TEST_F(RoundTrip, BearingsInEveryMode) {
  for (int notation : {1, 2, 3, 4}) {
    project_.units().angleNotation = notation;
    // Two decimals are printed: hundredths of a second in the notations with seconds, hundredths
    // of a degree in notation 4.
    double step = notation <= 3 ? 0.01 / 3600 : 0.01;
    for (int mode : {0, 1, 2}) {
      for (int i = 0; i < kCount / 3; ++i) {
        double az = Uniform(0, 360);
        char text[64];
        fmt_Bearing(az, kUnset, kEntryStyle, 2, mode, 0, text);
        // The mode goes to the formatter as an argument and the project's directionMode is left
        // alone, so for mode 2 the parser has to be told that the azimuth counts from south.
        Bearing b = ParseBearing(text, mode == 2 ? FMT_HA_SA : DEFAULT_MODE);
        ASSERT_EQ(b.error, 0) << text;
        // Compares around the circle, since an azimuth just below 360 may be printed as 0 or 360
        // and must not count as a whole turn off.
        double diff = std::remainder(b.azimuth - az, 360.0);
        ASSERT_NEAR(diff, 0, step / 2 * 1.0001) << text << " mode " << mode;
      }
    }
  }
}

TEST_F(RoundTrip, VerticalKinds) {
  for (int notation : {1, 2, 3}) {
    project_.units().angleNotation = notation;
    for (int kind : {FMT_VA_HORIZON, FMT_VA_NADIR, FMT_VA_ZENITH}) {
      for (int i = 0; i < kCount / 3; ++i) {
        double z = Uniform(0.5, 179.5);
        char text[64];
        fmt_Vertical(kEntryStyle, kind, z, FMT_DIST_HORZ, 10, 1, text);
        // Zenith is the default for all three kinds, so a horizon or nadir text has to carry its
        // own letter to pass the check of the kind.
        Vertical v = ParseVertical(text, FMT_VA_ZENITH);
        ASSERT_EQ(v.error, 0) << text;
        ASSERT_EQ(v.kind, kind) << text;
        ASSERT_NEAR(v.zenith, z, 0.05 / 3600 * 1.0001) << text;
      }
    }
  }
  // Percent, ratio and difference: compared in the printed quantity.
  for (int i = 0; i < kCount; ++i) {
    double z = Uniform(30, 150);
    // Near level the run per unit of rise grows without bound, about 5730 to 1 at a hundredth of a
    // degree, so such angles are left out.
    if (std::fabs(z - 90) < 0.01)
      continue;
    // This is the rise per unit of run, positive above level; percent and difference are multiples
    // of it by 100 and by the distance of 10.
    double cot = std::tan((90 - z) * 0.017453292519943295);
    char text[64];
    fmt_Vertical(kEntryStyle, FMT_VA_PERCENT2, z, FMT_DIST_HORZ, 10, 3, text);
    Vertical v = ParseVertical(text, FMT_VA_ZENITH);
    ASSERT_EQ(v.kind, FMT_VA_PERCENT2) << text;
    ASSERT_NEAR(100 * std::tan((90 - v.zenith) * 0.017453292519943295), 100 * cot, 0.0005 * 1.0001)
        << text;
    fmt_Vertical(kEntryStyle, FMT_VA_RATIO2, z, FMT_DIST_HORZ, 10, 3, text);
    v = ParseVertical(text, FMT_VA_ZENITH);
    ASSERT_EQ(v.kind, FMT_VA_RATIO2) << text;
    // The tangent of the zenith is the run per unit of rise, the printed first part of the ratio.
    // It turns negative past 90, so the sign is checked as well.
    ASSERT_NEAR(std::tan(v.zenith * 0.017453292519943295), std::tan(z * 0.017453292519943295),
                0.0005 * 1.0001)
        << text;
    fmt_Vertical(kEntryStyle, FMT_VA_DIST, z, FMT_DIST_HORZ, 10, 3, text);
    // The text holds the height difference alone, so the parser must be given the same distance of
    // 10 and the same distance kind as the formatter.
    v = ParseVertical(text, FMT_VA_ZENITH, 10, FMT_DIST_HORZ);
    ASSERT_EQ(v.kind, FMT_VA_DIST) << text;
    ASSERT_NEAR(10 / std::tan(v.zenith * 0.017453292519943295), 10 * cot, 0.0005 * 1.0001) << text;
  }
}

TEST_F(RoundTrip, DistancesTemperaturesAndPressures) {
  for (int i = 0; i < kCount; ++i) {
    double d = Uniform(-5000, 5000);
    double z = Uniform(10, 170);
    for (int wanted : {FMT_DIST_HORZ, FMT_DIST_SLOPE}) {
      char text[64];
      fmt_Distance(d, z, kEntryStyle, FMT_DIST_HORZ, wanted, 3, text);
      Distance parsed = ParseDistance(text, FMT_DIST_HORZ);
      // The formatter receives a horizontal distance, and dividing by the sine of the zenith turns
      // it into the slope distance it should print.
      double expected = wanted == FMT_DIST_SLOPE ? d / std::sin(z * 0.017453292519943295) : d;
      ASSERT_EQ(parsed.result, 1) << text;
      // The parser's default is horizontal, so a slope distance passes just when the text names
      // its kind.
      ASSERT_EQ(parsed.kind, wanted) << text;
      // Rounded with a bias of a tenth of the last digit.
      ASSERT_NEAR(parsed.value, expected, 0.0006 + 1e-9) << text;
    }
    double celsius = Uniform(-60, 60);
    for (int unit : {0, 1, 2}) {
      char text[64];
      fmt_Temperature(celsius, kEntryStyle, unit, 2, text);
      double back = 0;
      int unitOut = 0;
      ASSERT_EQ(parse_Temperature(text, unit, &back, &unitOut), 1) << text;
      // A hundredth of a degree Fahrenheit is 1/1.8 of a hundredth Celsius, so the allowed
      // rounding error shrinks with it.
      double scale = unit == 2 ? 1 / 1.8 : 1;
      ASSERT_NEAR(back, celsius, 0.005 * scale * 1.0001) << text;
    }
    double hpa = Uniform(500, 1100);
    for (int unit = 0; unit < 9; ++unit) {
      char text[64];
      fmt_Pressure(hpa, kEntryStyle, unit, 4, text);
      double back = 0;
      int unitOut = 0;
      ASSERT_EQ(parse_Pressure(text, unit, &back, &unitOut), 1) << text;
      // Unit 3 is the millibar, equal to one hPa, so this is the size of one printed unit in hPa.
      // It scales the tolerance, half of the fourth decimal, to the value that comes back.
      double perUnit = settings_ConvertPressure(1.0, unit, 3);
      ASSERT_NEAR(back, hpa, 0.00005 * perUnit * 1.0001) << text << " unit " << unit;
    }
  }
}

TEST_F(RoundTrip, CoordinatesRelativeToAReference) {
  struct Kinds {
    int dk, vk;
  } kinds[] = {
      {FMT_DIST_SLOPE, FMT_VA_RATIO2}, {FMT_DIST_SLOPE, FMT_VA_PERCENT2},
      {FMT_DIST_SLOPE, FMT_VA_ZENITH}, {FMT_MAX_DEPTH, FMT_VA_PERCENT1},
      {FMT_RELATIVE, FMT_VA_DIST},     {FMT_DIST_HORZ, FMT_VA_ELEV},
      {FMT_RELATIVE, FMT_RELATIVE},    {FMT_RELATIVE, FMT_VA_RATIO1},
      {FMT_DIST_HORZ, FMT_VA_NADIR},
  };
  // fmt_Coordinates has no argument for decimals and takes them from the project, so this must be
  // set before the loop.
  project_.decimals()[kDecDistance] = 6;
  for (const Kinds &k : kinds) {
    for (int i = 0; i < kCount / 9; ++i) {
      double rx = Uniform(-1000, 1000), ry = Uniform(-100, 100);
      // The point lies at least 1 to the right of the reference, so the run is not zero and every
      // slope form has a finite grade.
      double x = rx + Uniform(1, 50), y = ry + Uniform(-20, 20);
      // Forms that give a height and a grade recover the run by dividing by the grade, which fails
      // near level because few printed digits are left.
      if (std::fabs(y - ry) < 0.01)
        continue;
      char text[128];
      ASSERT_GT(fmt_Coordinates(rx, ry, x, y, kUnset, 1, k.dk, k.vk, text), 0);
      // The parser gets the same reference but fixed default kinds, so the text has to state for
      // itself which kinds were written.
      Point p = ParseCoordinates(text, 1, 1, 0, FMT_DIST_HORZ, FMT_VA_ELEV, rx, ry);
      ASSERT_EQ(p.result, 0) << text;
      // Six decimals on values of up to about a thousand: slopes carry the rounding.
      ASSERT_NEAR(p.x, x, 1e-3) << text;
      ASSERT_NEAR(p.y, y, 1e-3) << text;
    }
  }
}

} // namespace
