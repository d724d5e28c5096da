/*
 * Checks the conversion between angle texts and radians against the real engine, and with single
 * engine functions replaced to force failures and record calls. The unit codes used are 1 for
 * gons, 2 for packed degrees-minutes-seconds, 3 for decimal degrees and 4 for 6400 to the circle.
 * Formatting has to change the engine's COGO settings for a moment, so several tests compare those
 * settings before and after.
 */
#include <gtest/gtest.h>
#include <obrin/angle_text.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine_session.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

using Cogo = std::array<double, 8>;
// Gathers the base and the seven integer settings in one array, so that a single == compares them
// all. Index 0 is the base, and index 1 is the setting that formatting changes.
Cogo ReadCogo() {
  double base = 0;
  int32_t v[7] = {};
  EXPECT_EQ(DN_GetCogoSettings(&base, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6]), 0);
  return {base,         double(v[0]), double(v[1]), double(v[2]),
          double(v[3]), double(v[4]), double(v[5]), double(v[6])};
}

class AngleText : public ::testing::Test {
 protected:
  void SetUp() override {
    // Settings unlike a new project's, so a restore that writes defaults shows.
    ASSERT_EQ(DN_SetCogoSettings(-50.0, 1, 2, 1, 1, 21, 12, 12), 0);
  }
  EngineSession session_;
};

// In unit 2 the digits after the point are minutes and seconds: 45.1530 is 45 degrees 15 minutes
// 30 seconds, not 45.153 degrees. In unit 1 the text 50.5 is 50.5 * 0.9 = 45.45 degrees.
TEST_F(AngleText, ParsesEachUnit) {
  struct Case {
    const char* text;
    int unit;
    double radians;
  } cases[] = {
      {"100", 1, kPi / 2},
      {"100", 7, kPi / 2},  // unknown codes are gons
      {"90", 3, kPi / 2},
      {"1600", 4, kPi / 2},
      {"90.0000", 2, kPi / 2},
      {"90.3000", 2, 1.579522973054868},  // 90 degrees 30 minutes
      {"45.1530", 2, (45 + 15 / 60.0 + 30 / 3600.0) * kPi / 180},
      {"50.5", 1, 50.5 * 0.9 * kPi / 180},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(ParseAngleText(c.text, c.unit), c.radians, 1e-12) << c.text << " " << c.unit;
  }
}

TEST_F(AngleText, UnreadableTextGivesZeroAndStaysAsGiven) {
  std::string text = "abc";
  EXPECT_EQ(ParseAngleText(text, 2), 0.0);
  EXPECT_EQ(text, "abc");
  EXPECT_EQ(ParseAngleText("", 3), 0.0);
  // The engine refuses texts of 64 characters or more.
  EXPECT_EQ(ParseAngleText(std::string(70, '1'), 3), 0.0);
}

TEST_F(AngleText, AFailedParseIsZeroWhateverTheEngineLeft) {
  AngleEngine engine = CorvexAngleEngine();
  // The replacement spoils the text, the angle and the kind before it fails, so a parser that used
  // any of them would show it.
  engine.parseAngle = [](int32_t, int32_t, char* text, double* angle, int32_t* kind) {
    text[0] = 'X';
    *angle = 1.25;
    *kind = 3;
    return -1;
  };
  std::string text = "x90";
  EXPECT_EQ(ParseAngleText(text, 3, engine), 0.0);
  // The caller's string survives the 'X' written above, so the engine must have been given a copy.
  EXPECT_EQ(text, "x90");
}

TEST_F(AngleText, FormatsEachUnit) {
  const double rightAngle = kPi / 2;
  EXPECT_EQ(FormatAngleText(rightAngle, 2), "90.0000");
  EXPECT_EQ(FormatAngleText(1.579522973054868, 2), "90.3000");
  // Whole seconds for degrees-minutes-seconds.
  EXPECT_EQ(FormatAngleText((90 + 30 / 60.0 + 30.6 / 3600.0) * kPi / 180, 2), "90.3031");
  EXPECT_EQ(FormatAngleText(rightAngle, 3), "90.0000");
  EXPECT_EQ(FormatAngleText(rightAngle, 1), "100.0000");
  // Unit 0 gives gons, the same text as unit 1.
  EXPECT_EQ(FormatAngleText(rightAngle, 0), "100.0000");
  EXPECT_EQ(FormatAngleText(rightAngle, 4), "1600.0000");
  EXPECT_EQ(FormatAngleText(0.5, 3), "28.6479");
}

TEST_F(AngleText, ANegativeAngleIsTakenPlusAFullCircle) {
  // The full circle is added in the unit asked for: -90 + 360 = 270 in degrees, -100 + 400 = 300
  // in gons.
  EXPECT_EQ(FormatAngleText(-kPi / 2, 3), "270.0000");
  EXPECT_EQ(FormatAngleText(-kPi / 2, 2), "270.0000");
  EXPECT_EQ(FormatAngleText(-kPi / 2, 1), "300.0000");
}

TEST_F(AngleText, TheCogoSettingsAreRestored) {
  const Cogo before = ReadCogo();
  for (int unit : {1, 2, 3, 4}) {
    EXPECT_FALSE(FormatAngleText(1.0, unit).empty());
    EXPECT_EQ(ReadCogo(), before) << unit;
  }
  // The text round-trips through the parser in the same unit.
  for (int unit : {1, 2, 3, 4}) {
    const std::string text = FormatAngleText(kPi / 3, unit);
    // Unit 2 keeps whole seconds, and one second is about 4.8e-6 radians, which fits within 1e-5.
    EXPECT_NEAR(ParseAngleText(text, unit), kPi / 3, unit == 2 ? 1e-5 : 1e-4) << text;
  }
}

// Records what the formatter writes to the COGO settings around the real engine.
std::vector<Cogo> g_writes;
// The replaced functions capture nothing, so what they record and the result they return have to
// live outside the test body. A nonzero value makes the formatter fail with that result.
int g_formatResult = 0;

TEST_F(AngleText, FormatChangesOnlyTheNotationAndWritesTheReadValuesBack) {
  AngleEngine engine = CorvexAngleEngine();
  engine.setCogoSettings = [](double b, int32_t a, int32_t v, int32_t r, int32_t f, int32_t i,
                              int32_t k, int32_t d) {
    g_writes.push_back(
        {b, double(a), double(v), double(r), double(f), double(i), double(k), double(d)});
    return DN_SetCogoSettings(b, a, v, r, f, i, k, d);
  };
  engine.formatAngle = [](double angle, int32_t style, int32_t precision, char* text) {
    if (g_formatResult != 0) {
      // Text is left in the buffer on failure, so the empty result expected below shows that the
      // buffer was not used.
      std::strcpy(text, "junk");
      return g_formatResult;
    }
    return DN_FormatAngle(angle, style, precision, text);
  };
  const Cogo before = ReadCogo();
  Cogo changed = before;
  changed[1] = 4;  // decimal degrees

  // The failing case matters as much as the good one: the settings must be put back even when
  // formatting fails.
  for (int result : {0, -1}) {
    g_writes.clear();
    g_formatResult = result;
    const std::string text = FormatAngleText(kPi / 2, 3, engine);
    EXPECT_EQ(text, result == 0 ? "90.0000" : "");
    // Two writes are expected, first the changed notation and then the values read before. The
    // assertion also guards the indexing that follows.
    ASSERT_EQ(g_writes.size(), 2u);
    EXPECT_EQ(g_writes[0], changed);
    EXPECT_EQ(g_writes[1], before);
    EXPECT_EQ(ReadCogo(), before);
  }
  g_formatResult = 0;
}

// This is a plain TEST, so no fixture opens an engine session. The same calls give real results in
// the tests above.
TEST(AngleTextWithoutProject, EngineWithoutAContextGivesNothing) {
  EXPECT_EQ(FormatAngleText(1.0, 3), "");
  EXPECT_EQ(ParseAngleText("90", 3), 0.0);
}

}  // namespace
