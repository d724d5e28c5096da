// Formatting of angles, bearings, distances, slopes, stations, areas, coordinates,
// temperatures, pressures and times.
#include <cmath>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "core/runtime/fmt.h"
#include "core/runtime/str_helpers.h"
#include "edit/tests/format_project.h"
#include "suite_testing/failing_alloc.h"

using corvex::testing::FormatProject;
using namespace corvex;

namespace {

// Stands for "not given" in both places it is passed: as an angle's companion distance it makes
// TABLE_NDEC fall back to the decimals entry, and as a zenith it leaves a distance unreduced.
constexpr double kUnset = -9.99e29;
// The byte written after the degrees when symbol is 1; with symbol 0 a blank stands there. It is a
// separate string because in a literal such as "\x7f00" the hex escape would swallow the digits
// that follow.
const std::string kDeg(1, '\x7f');

// Negate the whole result for a negative angle: Dms(-12, 5, 9.5) would add the minutes and seconds
// towards zero and give about -11.91.
double Dms(double d, double m, double s) { return d + m / 60.0 + s / 3600.0; }

// The optional distance comes last here, while fmt_Angle takes it before the precision.
std::string Angle(int style, double angle, int precision, int symbol = 0,
                  double distance = kUnset) {
  // The buffer starts with text so that an expected empty result proves the formatter wrote one.
  char out[128] = "junk";
  fmt_Angle(style, angle, distance, precision, symbol, out);
  return out;
}

std::string Bearing(double azimuth, int style, int precision, int mode, int symbol = 0) {
  char out[128] = "junk";
  fmt_Bearing(azimuth, kUnset, style, precision, mode, symbol, out);
  return out;
}

// In the given and wanted kinds 12 is a horizontal and 13 a slope distance; the zenith angle, in
// degrees, links the two.
std::string Distance(double d, double zenith, int style, int given, int wanted, int precision) {
  char out[128] = "junk";
  fmt_Distance(d, zenith, style, given, wanted, precision, out);
  return out;
}

// The distance and its kind matter only to the elevation difference (kind 7) among the results
// tested; the angle and slope cases pass a distance of 0.
std::string Vertical(int style, int kind, double zenith, int distanceKind, double distance,
                     int precision) {
  char out[128] = "junk";
  fmt_Vertical(style, kind, zenith, distanceKind, distance, precision, out);
  return out;
}

// No precision is passed: the decimals and the number of digits after the plus come from the
// project's entries, which the station test changes.
std::string Station(double station) {
  char out[128] = "junk";
  fmt_Station(station, out);
  return out;
}

std::string Core(double value, double step, int decimals, int keepZeros, int keepPoint,
                 int mode) {
  char out[128] = "junk";
  // The return value must be 1 on the plain printf paths too. A failure here does not name the
  // row, but the text comparison in the caller does.
  EXPECT_EQ(fmt_NumberCore(value, step, decimals, keepZeros, keepPoint, mode, out), 1);
  return out;
}

TEST(NumberCore, RoundsByStepAndModeAndSkipsValuesAtOrBelowTheStep) {
  // 45.125 is exact in binary, so printf sees a true tie and rounds it to even; mode 0 takes ties
  // up. With decimals -1 the step alone makes the tens: 1235 / 10 = 123.5 goes to 124, printed as
  // 1240.
  struct Case {
    double value, step;
    int decimals, keepZeros, keepPoint, mode;
    const char *text;
  } cases[] = {
      {45.125, 0.01, 2, 1, 0, 0, "45.13"}, // printf alone would give 45.12
      {45.124, 0.01, 2, 1, 0, 0, "45.12"},
      {45.121, 0.01, 2, 1, 0, 1, "45.13"}, // up
      {45.129, 0.01, 2, 1, 0, 2, "45.12"}, // down
      {1235.0, 10.0, -1, 1, 0, 0, "1240"},
      {1234.9, 10.0, -1, 1, 0, 0, "1230"},
      {12.5, 0.01, 2, 0, 0, 0, "12.5"},   // trailing zeros removed
      {12.0, 0.01, 2, 0, 0, 0, "12"},     // and the point
      {12.0, 0.01, 2, 0, 1, 0, "12."},    // unless keep point
      {12.0, 1.0 / 1.0, 0, 1, 1, 0, "12."},
      {-0.004, 0.01, 2, 1, 0, 0, "-0.00"}, // negative: plain printf
      {0.005, 0.01, 2, 1, 0, 0, "0.01"},   // at or below the step: plain printf
      {0.01, 0.01, 3, 1, 0, 0, "0.010"},
      {7.77, 0.0, 1, 1, 0, 0, "7.8"},      // no step
  };
  for (const Case &c : cases)
    EXPECT_EQ(Core(c.value, c.step, c.decimals, c.keepZeros, c.keepPoint, c.mode), c.text)
        << c.value << " step " << c.step;
}

TEST(FormatAngle, DegreesMinutesSecondsCarryAndSteps) {
  FormatProject project;
  // 59.999 seconds rounds to 60.00, which must carry through the 59 minutes into the degrees
  // instead of printing 60.
  EXPECT_EQ(Angle(0, Dms(0, 59, 59.999), 2, 1), "1" + kDeg + "00'00.00\"");
  EXPECT_EQ(Angle(0, Dms(29, 59, 59.996), 2, 1), "30" + kDeg + "00'00.00\"");
  EXPECT_EQ(Angle(0, Dms(12, 5, 9.5), 1), "12 05'09.5\"");
  EXPECT_EQ(Angle(0, -Dms(12, 5, 9.5), 1), "-12 05'09.5\"");
  EXPECT_EQ(Angle(0, Dms(12, 5, 9.5), DEFAULT_NDEC), "12 05'10\""); // decimals entry 0
  EXPECT_EQ(Angle(0, Dms(12, 5, 9.5), 9), "12 05'10\"");            // 9 and above: the entry
  // Negative precisions are steps of seconds.
  EXPECT_EQ(Angle(0, Dms(10, 0, 9), -3), "10 00'00\"");
  // The step for -3 is 20 seconds, so 9 falls to 0 and 11 rises to 20. For -1 it is 5 seconds, and
  // the tie at 2.5 goes up.
  EXPECT_EQ(Angle(0, Dms(10, 0, 11), -3), "10 00'20\"");
  EXPECT_EQ(Angle(0, Dms(10, 0, 2.4), -1), "10 00'00\"");
  EXPECT_EQ(Angle(0, Dms(10, 0, 2.5), -1), "10 00'05\"");
  EXPECT_EQ(Angle(0, Dms(12, 5, 30), -5), "12 06'00\"");
  // One second short of the half degree still falls to 12; the exact half in the next check rises
  // to 13.
  EXPECT_EQ(Angle(0, Dms(12, 29, 59), -8), "12 00'00\"");
  EXPECT_EQ(Angle(0, Dms(12, 30, 0), -8), "13 00'00\"");
  EXPECT_EQ(Angle(0, Dms(12, 44, 0), -7), "12 30'00\"");
  EXPECT_EQ(Angle(0, Dms(12, 45, 0), -6), "12 50'00\"");
  // A precision table entry chosen by the companion distance, else the decimals entry.
  int32_t values[3] = {1, 1, 0};
  // One decimal for distances up to 100: a companion distance of 50 uses it, while 500 lies beyond
  // the last row and an unset distance finds none, so both print with the entry's 0 decimals.
  ASSERT_EQ(settings_AddBearingPrecisionTable(-1, 100.0, values), 1);
  EXPECT_EQ(Angle(0, Dms(12, 5, 9.5), TABLE_NDEC, 0, 50.0), "12 05'09.5\"");
  EXPECT_EQ(Angle(0, Dms(12, 5, 9.5), TABLE_NDEC, 0, 500.0), "12 05'10\"");
  EXPECT_EQ(Angle(0, Dms(12, 5, 9.5), TABLE_NDEC), "12 05'10\"");
}

// Codes 1 to 3 share unit 1 and differ in entry style; codes 4 to 6 are units 2 to 4 with style 0.
// Each row is checked in both directions.
TEST(AngleNotation, CodesSplitIntoUnitAndEntryStyleAndBack) {
  struct Row {
    int code, unit, entryStyle;
  } rows[] = {{1, 1, 1}, {2, 1, 2}, {3, 1, 3}, {4, 2, 0}, {5, 3, 0}, {6, 4, 0}};
  for (const Row &r : rows) {
    int unit = -1, style = -1;
    EXPECT_TRUE(fmt_AngleNotationSplit(r.code, &unit, &style)) << r.code;
    EXPECT_EQ(unit, r.unit) << r.code;
    EXPECT_EQ(style, r.entryStyle) << r.code;
    EXPECT_EQ(fmt_AngleNotationCode(r.unit, r.entryStyle), r.code) << r.code;
  }
  // The entry style counts in degrees-minutes-seconds only.
  EXPECT_EQ(fmt_AngleNotationCode(2, 3), 4);
  // Unit 1 needs an entry style from 1 to 3, so 0 and 4 are refused; units 5 and 0 lie outside the
  // range 1 to 4.
  EXPECT_EQ(fmt_AngleNotationCode(1, 0), -1);
  EXPECT_EQ(fmt_AngleNotationCode(1, 4), -1);
  EXPECT_EQ(fmt_AngleNotationCode(5, 0), -1);
  EXPECT_EQ(fmt_AngleNotationCode(0, 1), -1);
  for (int code : {0, 7, 11, -1}) {
    // Both start at -1 so the checks below prove that a refused code still sets them to 0.
    int unit = -1, style = -1;
    EXPECT_FALSE(fmt_AngleNotationSplit(code, &unit, &style)) << code;
    EXPECT_EQ(unit, 0);
    EXPECT_EQ(style, 0);
  }
}

TEST(FormatAngle, EntryFormsFollowTheDmsEntryStyle) {
  FormatProject project;
  EXPECT_EQ(Angle(-1, Dms(12, 5, 9.5), 1), "12 05 09.5");
  project.units().angleNotation = 2;
  EXPECT_EQ(Angle(-1, Dms(12, 5, 9.5), 1), "120509.5");
  // Notation 3 packs minutes and seconds behind the point: 12.05095 reads 12 degrees, 05 minutes,
  // 09.5 seconds. The precision counts decimals of seconds, so 0 still leaves four digits, as in
  // -2.0000.
  project.units().angleNotation = 3;
  EXPECT_EQ(Angle(-1, Dms(12, 5, 9.5), 1), "12.05095");
  EXPECT_EQ(Angle(-1, -Dms(2, 0, 0), 0), "-2.0000");
  // The vertical notation is no entry style.
  for (int vertical : {1, 2, 3, 7, 11}) {
    project.units().verticalNotation = vertical;
    EXPECT_EQ(Angle(-1, Dms(12, 5, 9.5), 1), "12.05095") << vertical;
  }
  // An angle notation of 0 gives an empty text in both the entry form and the display form.
  project.units().angleNotation = 0;
  EXPECT_EQ(Angle(-1, Dms(12, 5, 9.5), 1), "");
  EXPECT_EQ(Angle(0, Dms(12, 5, 9.5), 1), "");
}

TEST(FormatAngle, DecimalDegreesGradsAndMilsWrapAndDropAFullCircle) {
  FormatProject project;
  project.units().angleNotation = 4;
  EXPECT_EQ(Angle(0, 45.125, 2), "45.13");
  // The full circle is tested after rounding: 359.996 becomes 360.00 and prints as 0.00. Negative
  // angles keep their sign, so -10 does not turn into 350.
  EXPECT_EQ(Angle(0, 359.996, 2), "0.00");
  EXPECT_EQ(Angle(0, 370.0, 2), "10.00");
  EXPECT_EQ(Angle(0, -10.0, 2), "-10.00");
  EXPECT_EQ(Angle(0, 12.5, DEFAULT_NDEC), "13"); // angle entry 0
  project.units().angleNotation = 5;
  // Grads are degrees times 400 / 360. Just below, 359.99999 degrees rounds to 400.00 grads, which
  // is a full circle here.
  EXPECT_EQ(Angle(0, 90.0, 4), "100.0000");
  EXPECT_EQ(Angle(0, 359.99999, 2), "0.00");
  project.units().angleNotation = 6;
  // Mils are degrees times 6400 / 360, so 180 gives 3200. The next angle wraps to 22.5 degrees, or
  // 400 mils, which must not be dropped as 400 grads would be.
  EXPECT_EQ(Angle(0, 180.0, 0), "3200");
  EXPECT_EQ(Angle(0, 22.5 + 360.0, 1), "400.0"); // 400 mils is no full circle
  project.units().angleNotation = 7;
  EXPECT_EQ(Angle(0, 12.0, 2), "");
}

// Every angle of the table prints with seconds and minutes below 60 and equals the total
// rounded half up in whole units of the last decimal, split into degrees, minutes, seconds.
TEST(FormatAngle, SecondsRoundingTableNeverReaches60) {
  FormatProject project;
  const int degreesList[] = {0, 1, 29, 89, 179, 359};
  const int minutesList[] = {0, 1, 29, 58, 59};
  // Seconds in thousandths, near the rounding points of 0 to 3 decimals.
  const long long thousandths[] = {0, 4, 6, 49, 51, 449, 451, 29996, 30004, 59004, 59494,
                                   59506, 59949, 59951, 59994, 59996, 59999};
  int checked = 0;
  for (int p = 0; p <= 3; ++p) {
    // Thousandths of a second in one unit of the last decimal: 1000 for p = 0, 100 for p = 1, 1
    // for p = 3.
    long long unit = 1;
    for (int i = p; i < 3; ++i)
      unit *= 10;
    for (int d : degreesList)
      for (int m : minutesList)
        for (long long t : thousandths) {
          // The expected text is built in integers, free of floating-point error. For 29 59 59.996
          // at p = 2 the total is 107999996, rounded is 10800000 hundredths and whole is 108000
          // seconds, hence 30 00'00.00". Angles just under 360 may round to 360 here; this form is
          // not wrapped.
          long long total = (static_cast<long long>(d) * 3600 + m * 60) * 1000 + t;
          long long rounded = (total + unit / 2) / unit; // units of 10^-p seconds
          long long perSecond = 1000 / unit;
          long long whole = rounded / perSecond, fraction = rounded % perSecond;
          long long ed = whole / 3600, em = whole / 60 % 60, es = whole % 60;
          auto two = [](long long v) { return (v < 10 ? "0" : "") + std::to_string(v); };
          std::string expected = std::to_string(ed) + " " + two(em) + "'" + two(es);
          // Without this test p = 0 would underflow the padding length, since the fraction "0"
          // already has one digit. For p above 0 the fraction is below 10^p, so it has at most p
          // digits; 4 at p = 3 becomes "004".
          if (p > 0) {
            std::string f = std::to_string(fraction);
            expected += "." + std::string(static_cast<std::size_t>(p) - f.size(), '0') + f;
          }
          expected += "\"";
          // None of the listed thousandths falls on a rounding tie at any tested precision, so the
          // small error of this division cannot change the expected digit.
          double angle = (static_cast<double>(d) * 3600 + m * 60 + static_cast<double>(t) / 1000) /
                         3600.0;
          std::string text = Angle(0, angle, p);
          EXPECT_EQ(text, expected) << d << " " << m << " " << t << " at " << p;
          ++checked;
        }
  }
  // The loops make 4 x 6 x 5 x 17 = 2040 checks; the bound guards against a table cut down until
  // it tests little.
  EXPECT_GT(checked, 300);
}

TEST(FormatBearing, QuadrantsAzimuthsAndStyles) {
  FormatProject project;
  // The axis directions fix which quadrant owns each boundary: 90 and 270 count from north, 180
  // from south towards west, 0 from north towards east.
  EXPECT_EQ(Bearing(90, 1, 0, 0), "N 90 00'00\" E");
  EXPECT_EQ(Bearing(180, 1, 0, 0), "S 0 00'00\" W");
  EXPECT_EQ(Bearing(270, 1, 0, 0), "N 90 00'00\" W");
  EXPECT_EQ(Bearing(0, 1, 0, 0), "N 0 00'00\" E");
  EXPECT_EQ(Bearing(135, 1, 0, 0), "S 45 00'00\" E");
  EXPECT_EQ(Bearing(300.5, 1, 0, 0), "N 59 30'00\" W");
  // -45 is first brought to 315, which lies 45 degrees west of north.
  EXPECT_EQ(Bearing(-45, 1, 0, DEFAULT_MODE), "N 45 00'00\" W"); // project mode: quadrant
  // A rounded full circle drops the leading "36".
  EXPECT_EQ(Bearing(359.9999999, 2, 0, 1), "NA0 00'00\"");
  EXPECT_EQ(Bearing(359.9999999, 2, 0, 1, 1), "NA0" + kDeg + "00'00\"");
  project.units().angleNotation = 4;
  EXPECT_EQ(Bearing(359.9999999, 2, 2, 1), "NA0.00");
  // Mode 2 measures from south: 200 - 180 = 20. Style 3 puts a blank after the letters.
  EXPECT_EQ(Bearing(200, 3, 2, 2), "SA 20.00");
  // Style -1 is the entry form: quadrant letters stay round the angle, but an azimuth is the bare
  // number without NA.
  EXPECT_EQ(Bearing(45.3, -1, 4, 0), "N45.3000E");
  EXPECT_EQ(Bearing(45.3, -1, 4, 1), "45.3000");
  EXPECT_EQ(Bearing(45.3, 1, 2, 1), "NA45.30");
  EXPECT_EQ(Bearing(45.3, 2, 2, 0), "NE45.30");
  EXPECT_EQ(Bearing(45.3, 3, 2, 0), "NE 45.30");
  EXPECT_EQ(Bearing(45.3, 4, 2, 0), "45.30NE");
  EXPECT_EQ(Bearing(45.3, 5, 2, 0), "45.30 NE");
  EXPECT_EQ(Bearing(225.0, 0, 2, 0), "S45.00W");
  // DEFAULT_MODE now gives an azimuth, where the same constant gave a quadrant bearing above.
  project.units().directionMode = 1;
  EXPECT_EQ(Bearing(45.3, 2, 2, DEFAULT_MODE), "NA45.30");
}

TEST(FormatDistance, ReductionDecimalsWordsAndEntryForm) {
  FormatProject project;
  // A value too large for the plain form switches to exponent notation and loses its unit word,
  // although style 0 asks for one.
  EXPECT_EQ(Distance(12345678.9, 90, 0, 12, 12, 2), "1.23e+07");
  EXPECT_EQ(Distance(-0.004, 90, 0, 12, 12, 2), "-0.00ft");
  EXPECT_EQ(Distance(-0.004, 90, -1, 12, 12, 2), "-0.00");
  EXPECT_EQ(Distance(2.345, 90, -1, 12, 12, 2), "2.35");
  // The kind letter appears once a zenith other than 90 is given, even when given and wanted kinds
  // agree and the value stays the same; at 90, or without a zenith, it is left out.
  EXPECT_EQ(Distance(123.456, 80, -1, 12, 12, 2), "H123.46");
  EXPECT_EQ(Distance(123.456, kUnset, -1, 12, 12, 2), "123.46");
  EXPECT_EQ(Distance(100, 60, -1, 13, 12, 2), "H86.60");  // slope to horizontal: × sin z
  EXPECT_EQ(Distance(100, 60, -1, 12, 13, 2), "S115.47"); // horizontal to slope: ÷ sin z
  EXPECT_EQ(Distance(100, 60, 0, 12, 13, 2), "SD 115.47ft");
  // Dividing by sin 0 is avoided by keeping the value, yet the text still carries the wanted
  // kind's SD.
  EXPECT_EQ(Distance(100, 0, 0, 12, 13, 2), "SD 100.00ft"); // sin 0: no reduction
  EXPECT_EQ(Distance(100, kUnset, 0, 12, 13, 2), "100.00ft"); // no zenith: horizontal
  EXPECT_EQ(Distance(100, 60, 0, 72, 72, 2), "100.00ft");   // letter codes: no reduction
  EXPECT_EQ(Distance(100, 90, 3, 12, 12, DEFAULT_NDEC), "100.00Ft");
  EXPECT_EQ(Distance(100, 90, 4, 12, 12, 1), "100.0feet");
  EXPECT_EQ(Distance(100, 90, 9, 12, 12, 0), "100ft");
  // A negative decimals entry overrides the precision and rounds to tens.
  project.decimals()[kDecDistance] = -1;
  EXPECT_EQ(Distance(1234.5, 90, -1, 12, 12, 2), "1230");
  EXPECT_EQ(Distance(1235.0, 90, -1, 12, 12, 2), "1240");
}

TEST(FormatDistance, PrecisionTablePicksDecimalsAndFlagsByTheDistance) {
  FormatProject project;
  // Each row holds the decimals, then whether trailing zeros stay, then whether a bare point
  // stays. 500.0 with {1, 0, 1} loses its zero but keeps the point; 12345.6 exceeds both limits
  // and uses the entry's two decimals.
  int32_t small[3] = {3, 1, 0}, large[3] = {1, 0, 1};
  ASSERT_EQ(settings_AddDistancePrecisionTable(-1, 10.0, small), 1);
  ASSERT_EQ(settings_AddDistancePrecisionTable(-1, 1000.0, large), 1);
  EXPECT_EQ(Distance(5.12345, 90, -1, 12, 12, TABLE_NDEC), "5.123");
  EXPECT_EQ(Distance(500.0, 90, -1, 12, 12, TABLE_NDEC), "500.");
  EXPECT_EQ(Distance(12345.6, 90, -1, 12, 12, TABLE_NDEC), "12345.60");

  char out[32];
  double d = 12.5;
  // The return value is the length of the text. Trailing zeros and a bare point are removed, so
  // 0.004 rounds to 0.00 and ends as "0".
  EXPECT_EQ(fmt_PlainDistance(out, &d), 4);
  EXPECT_STREQ(out, "12.5");
  d = 12.0;
  fmt_PlainDistance(out, &d);
  EXPECT_STREQ(out, "12");
  d = 0.004;
  fmt_PlainDistance(out, &d);
  EXPECT_STREQ(out, "0");
}

TEST(FormatStation, PlusFormsSignsAndPlainNumbers) {
  FormatProject project;
  EXPECT_EQ(Station(1234.567), "12+34.57");
  EXPECT_EQ(Station(-15.2), "-0+15.20");
  // The sign is dropped when the station rounds to zero, unlike distances, which print -0.00.
  EXPECT_EQ(Station(-0.00005), "0+00.00");
  // Rounding comes before the split at the plus: 99.999 becomes 100.00 and carries into 1+00.00
  // instead of 0+100.00.
  EXPECT_EQ(Station(99.999), "1+00.00");
  EXPECT_EQ(Station(100005.0), "1000+05.00");
  // Three digits after the plus split the station at 1000 instead of 100; with 0 digits, further
  // down, the plus disappears.
  project.decimals()[kDecStationDigits] = 3;
  EXPECT_EQ(Station(1234.567), "1+234.57");
  EXPECT_EQ(Station(1000.0), "1+000.00");
  project.decimals()[kDecStation] = 0;
  EXPECT_EQ(Station(1234.567), "1+235");
  project.decimals()[kDecStationDigits] = 0;
  project.decimals()[kDecStation] = 2;
  EXPECT_EQ(Station(1234.567), "1234.57");
}

TEST(FormatArea, SquareAndLargeUnits) {
  FormatProject project;
  char out[64];
  fmt_Area(1234.567, 0, 0, DEFAULT_NDEC, out);
  EXPECT_STREQ(out, "1234.57 SQ FT");
  // 87120 / 43560 square feet per acre = 2.
  fmt_Area(87120.0, 0, 1, DEFAULT_NDEC, out);
  EXPECT_STREQ(out, "2.00 ACRES");
  fmt_Area(87120.0, -1, 1, 1, out);
  EXPECT_STREQ(out, "2.0");
  fmt_Area(2e14, 0, 0, 2, out);
  EXPECT_STREQ(out, "2e+14");
  // The first value is the decimals, here 0. The row's limit of 5 is compared in acres, so 87120
  // square feet (2 acres) falls under it.
  int32_t values[4] = {0, 1, 0, 0};
  ASSERT_EQ(settings_AddAreaPrecisionTable(-1, 1, 5.0, values), 1);
  fmt_Area(87120.0, 0, 1, TABLE_NDEC, out); // 2 acres: the large-area table
  EXPECT_STREQ(out, "2 ACRES");
  fmt_Area(1234.567, 0, 0, TABLE_NDEC, out); // no square-area table: the entry
  EXPECT_STREQ(out, "1234.57 SQ FT");
}

TEST(FormatVertical, AnglesSlopesDifferences) {
  FormatProject project;
  EXPECT_EQ(Vertical(0, 11, 85.5, 12, 0, 0), "85 30'00\"");
  EXPECT_EQ(Vertical(-1, 11, 85.5, 12, 0, 0), "Z85 30 00");
  // From a zenith of 85.5, kind 'H' gives 90 - 85.5 = 4.5 and kind 2 gives 180 - 85.5 = 94.5. The
  // folded case below is 360 - 274.5 = 85.5.
  EXPECT_EQ(Vertical(-1, 'H', 85.5, 12, 0, 0), "H4 30 00");
  EXPECT_EQ(Vertical(-1, 2, 85.5, 12, 0, 0), "N94 30 00");
  EXPECT_EQ(Vertical(0, 11, 274.5, 12, 0, 0), "85 30'00\""); // folded
  EXPECT_EQ(Vertical(0, 4, 88.0, 12, 0, 2), "3.49%");
  EXPECT_EQ(Vertical(0, 'P', 92.0, 12, 0, 2), "-3.49%");
  // A vertical line has no finite slope, so the zenith angle is printed instead; the ratio of a
  // level line at 90 falls back the same way.
  EXPECT_EQ(Vertical(0, 3, 0.0, 12, 0, 2), "Z0 00'00\"");
  // The ratio is horizontal to vertical, the tangent of the zenith angle, so atan(3) turned into
  // degrees gives 3.00:1.
  EXPECT_EQ(Vertical(0, 6, std::atan(3.0) * 57.29577951308232, 12, 0, 2), "3.00:1");
  EXPECT_EQ(Vertical(0, 'R', 90.0, 12, 0, 2), "Z90 00'00.00\""); // the precision as given
  // From a horizontal distance the difference is 100 / tan 80 = 17.63; from a slope distance, on
  // the next line, it is 100 x cos 80 = 17.36.
  EXPECT_EQ(Vertical(-1, 7, 80.0, 12, 100.0, 2), "D17.63");
  EXPECT_EQ(Vertical(-1, 7, 80.0, 13, 100.0, 2), "D17.36");
  EXPECT_EQ(Vertical(0, 7, 80.0, 12, 100.0, 2), "17.63ft");
  EXPECT_EQ(Vertical(0, 'X', 80.0, 12, 100.0, 2), "X");
  EXPECT_EQ(Vertical(0, 8, 80.0, 12, 100.0, 2), "");
  EXPECT_EQ(Vertical(-1, DEFAULT_MODE, 85.5, 12, 0, 0), "Z85 30 00"); // project kind 11
}

// The reference point comes last here but first in fmt_Coordinates. A refused call returns "-1:"
// plus the buffer, so "-1:untouched" shows both the result and that nothing was written.
std::string Coordinates(double x, double y, int dk, int vk, int view = 0, double rx = 0,
                        double ry = 0) {
  char out[128] = "untouched";
  int n = fmt_Coordinates(rx, ry, x, y, 0.0, view, dk, vk, out);
  if (n >= 0) {
    // The length written; the grade view's pair gives 1.
    EXPECT_EQ(n, view == 4 ? 1 : static_cast<int>(std::string(out).size()));
  }
  return n < 0 ? "-1:" + std::string(out) : std::string(out);
}

TEST(FormatCoordinates, HorizontalAndVerticalParts) {
  FormatProject project;
  EXPECT_EQ(Coordinates(10, 20, 13, 3, 0, 10, 20), "@0.00, @0.00");
  // The slope distance is sqrt(3² + 2²) = 3.61 and the ratio 3 / 2 = 1.50:1. Where the rise
  // exceeds the run, as with 1 and 2 below, the ratio turns round to 1:2.00.
  EXPECT_EQ(Coordinates(3, 2, 13, 6), "S3.61, 1.50:1");
  EXPECT_EQ(Coordinates(3, 2, 13, 5), "S3.61, 1.50:1R");
  EXPECT_EQ(Coordinates(1, 2, 12, 6), "1.00, 1:2.00");
  EXPECT_EQ(Coordinates(4, 0.08, 25, 4), "M0.08, 2.00%");
  EXPECT_EQ(Coordinates(4, -0.08, 25, 3), "M0.08, -2.00P");
  // Offsets are taken from the reference point (1, 1): 7 - 1 = 6 and 0.5 - 1 = -0.5.
  EXPECT_EQ(Coordinates(7, 0.5, 27, 7, 0, 1, 1), "@6.00, -0.50D");
  EXPECT_EQ(Coordinates(10, 101.25, 12, 9), "10.00, 101.25E");
  EXPECT_EQ(Coordinates(1, 1, 12, 1), "1.00, H45.00");
  EXPECT_EQ(Coordinates(1, 1, 12, 2), "1.00, N135.00");
  EXPECT_EQ(Coordinates(1, 1, 12, 11), "1.00, Z45.00");
  EXPECT_EQ(Coordinates(5, 1, 12, 27, 0, 2, 3), "5.00, @-2.00");
  EXPECT_EQ(Coordinates(5, 1, 12, 8, 0, 2, 3), "3.00,-2.00");
  // Level line with a ratio, vertical line with a slope: -1, output untouched.
  EXPECT_EQ(Coordinates(5, 0, 12, 6), "-1:untouched");
  EXPECT_EQ(Coordinates(0, 5, 12, 4), "-1:untouched");
  EXPECT_EQ(Coordinates(0, 5, 12, 1), "-1:untouched");
}

TEST(FormatCoordinates, GradeViewPairs) {
  FormatProject project;
  // In view 4 the second coordinate is already a grade in percent: 2.5 gives the ratio 100 / 2.5 =
  // 40:1, and 200 gives 1:2. For the elevation kind it is added to the reference, 100 + 2.5.
  EXPECT_EQ(Coordinates(5, 2.5, 12, 4, 4), "5.00, 2.50%");
  EXPECT_EQ(Coordinates(5, 2.5, 12, 6, 4), "5.00, 40.00:1");
  EXPECT_EQ(Coordinates(5, 200, 12, 5, 4), "5.00, 1:2.00R");
  EXPECT_EQ(Coordinates(5, 2.5, 12, 9, 4, 0, 100), "5.00, 102.50E");
  EXPECT_EQ(Coordinates(5, 0, 12, 6, 4), "-1:untouched");
  char out[32] = "untouched";
  // The pair function answers 0, not -1, when it does not handle the combination, here a slope
  // distance in the grade view, and leaves the buffer alone.
  EXPECT_EQ(fmt_CoordinatePair(0, 0, 5, 2.5, 0, 4, 13, 4, out), 0);
  EXPECT_STREQ(out, "untouched");
}

TEST(FormatUnits, TemperaturesAndPressuresInTheProjectsUnits) {
  FormatProject project;
  char out[64];
  fmt_Temperature(20.0, 0, -1, DEFAULT_NDEC, out);
  EXPECT_STREQ(out, "68.00F");
  fmt_Temperature(20.0, -1, 1, 1, out);
  EXPECT_STREQ(out, "293.2");
  fmt_Pressure(1013.25, 0, 6, 2, out);
  EXPECT_STREQ(out, "1.00atm");
  fmt_Pressure(1013.25, 0, -1, DEFAULT_NDEC, out);
  EXPECT_STREQ(out, "29.91inHg");
  // Created while the first project is still in scope; the project's unit now comes from this one,
  // so the same call prints Celsius.
  FormatProject metric(1);
  fmt_Temperature(20.0, 0, -1, DEFAULT_NDEC, out);
  EXPECT_STREQ(out, "20.00C");
}

TEST(FormatTime, HoursMinutesSecondsAndUserName) {
  char out[64];
  EXPECT_EQ(fmt_Time(3725.0, out), 24);
  EXPECT_STREQ(out, "      1 hr 02 min 05 sec");
  // Fractions of a second are cut off, not rounded: 59.9 stays 59 and never carries into the
  // minutes.
  fmt_Time(59.9, out);
  EXPECT_STREQ(out, "      0 hr 00 min 59 sec");
  std::time_t t = 0;
  EXPECT_EQ(fmt_DateTime(&t, out), 24);

  // The length passed counts characters without the terminator, so 5 needs these 6 bytes.
  char name[6];
  {
    corvex::testing::ScopedEnv env("USER", "surveyor");
    fmt_GetUserName(name, 5);
    EXPECT_STREQ(name, "surve");
  }
  {
    corvex::testing::ScopedEnv env("USER", nullptr);
    fmt_GetUserName(name, 3);
    EXPECT_STREQ(name, "UNK");
  }
}

TEST(StrHelpers, BlanksNumbersAndHeapTexts) {
  EXPECT_EQ(str_LenNoTrailingBlanks("ab  "), 2);
  // A tab is not a blank here, so it counts towards the length; str_IsBlank accepts carriage
  // return and line feed but also refuses a tab.
  EXPECT_EQ(str_LenNoTrailingBlanks("ab\t"), 3);
  EXPECT_EQ(str_IsBlank(" \r\n"), 1);
  EXPECT_EQ(str_IsBlank(""), 1);
  EXPECT_EQ(str_IsBlank(" \t"), 0);
  EXPECT_EQ(str_IsNumber("-12.5e3"), 1);
  EXPECT_EQ(str_IsNumber("12x"), 0);
  EXPECT_EQ(str_IsNumber(""), 0);
  EXPECT_EQ(str_IsNumber(nullptr), 0);
  EXPECT_EQ(str_IsInteger("-42"), 1);
  EXPECT_EQ(str_IsInteger("4.2"), 0);
  EXPECT_EQ(str_IsStar("*"), 1);
  EXPECT_EQ(str_IsStar("**"), 0);

  StrHolder holder;
  // Starts nonzero to prove that a successful call resets it to 0.
  int error = 7;
  EXPECT_STREQ(str_SetAlloc(&holder, "first", &error), "first");
  EXPECT_EQ(error, 0);
  EXPECT_STREQ(str_SetAlloc(&holder, "a longer second text", &error), "a longer second text");
  // 20 characters and the terminator.
  EXPECT_GE(holder.capacity, 21u);
  {
    // The first allocation in this block fails. The new text must exceed the holder's capacity, or
    // no allocation would be needed and the failure path would go untested.
    suite::testing::AllocationFailure fail(0);
    EXPECT_EQ(str_SetAlloc(&holder, "a text that needs a bigger buffer", &error), nullptr);
  }
  EXPECT_EQ(error, 1);
  EXPECT_STREQ(holder.text.get(), "a longer second text"); // the old text is kept
}

} // namespace
