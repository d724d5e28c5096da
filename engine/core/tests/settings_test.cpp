// Unit, number-format and drawing-aid settings: new-project values, the exports, the
// precision tables, conversions and the older unit fields.
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/file/dn_db.h"
#include "core/runtime/engine.h"
#include "core/runtime/host.h"
#include "core/records/rec.h"
#include "core/runtime/settings.h"
#include "corvex.h"
#include "core/file/stream.h"
#include "drafting/plotfile.h"
#include "core/records/views.h"
#include "suite_testing/failing_alloc.h"
#include "testing/engine_fixture.h"
#include "testing/fake_host.h"

using corvex::testing::CurrentProject;
using corvex::testing::FakeHost;

namespace {

// Checks project settings from three sides: the values a new project starts with, what the
// exported getters and setters do with valid and out-of-range input, and the conversions built on
// the settings. A test usually writes through a setter and then reads back through the matching
// getter or straight from the live settings, so a value stored in the wrong unit system or view
// shows up. The fixture gives each test its own current project and holds the engine lock, which
// the internal functions need. The last test uses no fixture, because it needs the state where no
// project is current.
class Settings : public ::testing::Test {
protected:
  // The members are constructed before SetUp runs, so the project exists by the time its slot is
  // checked. A failed ASSERT here makes GoogleTest skip the test body, so no test goes on without
  // a valid slot.
  void SetUp() override {
    FakeHost::Get().Install();
    FakeHost::Get().Reset();
    ASSERT_GE(project_.slot(), 0);
  }
  // Runs before the members are destroyed, so the host is reset while the project still exists and
  // the lock is still held.
  void TearDown() override { FakeHost::Get().Reset(); }

  // Returns a reference into the current project's settings, not a copy. Tests rely on this to
  // plant values that the exports then read, and to see what a setter stored.
  static ProjectSettings &All() { return *settings_Get(); }

  // The declaration order matters: the project is made before the lock is taken, and since members
  // are destroyed in reverse, the lock is released before the project goes away.
  CurrentProject project_;
  corvex::EngineLock lock_; // internal functions run under the engine lock
};

// Receives the outputs of DN_GetCogoSettings in parameter order. The -9 marks an output that the
// export left unwritten, which DirectionPairs depends on; v[2] and v[3] are the reference and flag
// that together express the direction mode.
struct Cogo {
  double curveBase = 0;
  int32_t v[7] = {-9, -9, -9, -9, -9, -9, -9};
};

// Uses EXPECT because a GoogleTest ASSERT can't be used in a function that returns a value. If the
// export fails, the caller gets whatever was written over the -9 markers.
Cogo GetCogo() {
  Cogo c;
  EXPECT_EQ(DN_GetCogoSettings(&c.curveBase, &c.v[0], &c.v[1], &c.v[2], &c.v[3], &c.v[4], &c.v[5],
                               &c.v[6]),
            0);
  return c;
}

TEST_F(Settings, NewProjectUnitsAndCogo) {
  Cogo c = GetCogo();
  EXPECT_EQ(c.curveBase, -100.0);
  // The 1, 0 in v[2] and v[3] is the pair that DN_SetCogoSettings turns into direction mode 0.
  EXPECT_EQ(std::vector<int32_t>(c.v, c.v + 7), (std::vector<int32_t>{1, 1, 1, 0, 20, 11, 13}));

  double mpf = 0, large = 0, volume = 0;
  int32_t letter = 0, letter2 = 0, zeroLength = -1;
  char labels[6][32];
  // Filling the buffers with a non-zero byte means a label that is skipped or left without its
  // terminator can't compare equal by luck.
  std::memset(labels, 'x', sizeof labels);
  ASSERT_EQ(DN_GetUnitSettings(&mpf, &large, &volume, &letter, &letter2, &zeroLength, labels[0],
                               labels[1], labels[2], labels[3], labels[4], labels[5]),
            0);
  EXPECT_EQ(mpf, 0.3048);
  EXPECT_EQ(large, 43560.0);
  EXPECT_EQ(volume, 27.0);
  EXPECT_EQ(letter, 'E');
  EXPECT_EQ(letter2, 'E');
  EXPECT_EQ(zeroLength, 0);
  const char *expected[6] = {"yd3", "SQ FT", "ACRES", "{VAL} {DIR}", "L", "R"};
  for (int i = 0; i < 6; ++i)
    EXPECT_STREQ(labels[i], expected[i]);

  // su takes the sheet unit of each of the three unit systems and sw their sheet-is-world flags,
  // the same order in which DN_SetProjectUnits accepts them.
  int32_t system = -1, su[3], sw[3];
  ASSERT_EQ(DN_GetProjectUnits(&system, &su[0], &su[1], &su[2], &sw[0], &sw[1], &sw[2]), 0);
  EXPECT_EQ(system, 0);
  EXPECT_EQ(std::vector<int32_t>(su, su + 3), (std::vector<int32_t>{0, 2, 2}));
  EXPECT_EQ(std::vector<int32_t>(sw, sw + 3), (std::vector<int32_t>{0, 0, 0}));

  // Per-system values the exports do not all reach.
  const UnitSettings &u = All().units;
  EXPECT_EQ(u.system[1].curveBase, -20.0);
  EXPECT_STREQ(u.system[1].volumeLabel, "m^3");
  EXPECT_STREQ(u.system[2].areaLabel, "SQ ??");
  EXPECT_STREQ(u.system[0].distanceLabels[4], "feet");
  EXPECT_STREQ(u.system[1].distanceLabels[1], "meters");
  EXPECT_EQ(u.system[0].temperatureUnit, 2);
  EXPECT_EQ(u.system[0].pressureUnit, 1);
  EXPECT_STREQ(u.pressureLabels[5], "Pascal");
  EXPECT_STREQ(u.temperatureLabels[2], "F");
  EXPECT_EQ(All().oldUnits.oldPrecision.decimals[5], 2);
  EXPECT_EQ(All().oldUnits.oldLargeAreaFactor, 43560.0f);
  EXPECT_STREQ(All().oldUnits.oldDistanceLabels[7], "m");
}

TEST_F(Settings, NewProjectDecimals) {
  int32_t p[13];
  ASSERT_EQ(DN_GetPrecisionSettings(1, &p[0], &p[1], &p[2], &p[3], &p[4], &p[5], &p[6], &p[7],
                                    &p[8], &p[9], &p[10], &p[11], &p[12]),
            0);
  // The same list is expected for system 1 and system 0, so the new-project decimals don't differ
  // between these two.
  const std::vector<int32_t> expected{0, 0, 2, 2, 2, 2, 1, 2, 3, 3, 2, 2, 2};
  EXPECT_EQ(std::vector<int32_t>(p, p + 13), expected);
  ASSERT_EQ(DN_GetPrecisionSettings(0, &p[0], &p[1], &p[2], &p[3], &p[4], &p[5], &p[6], &p[7],
                                    &p[8], &p[9], &p[10], &p[11], &p[12]),
            0);
  EXPECT_EQ(std::vector<int32_t>(p, p + 13), expected);

  int32_t d[13];
  ASSERT_EQ(DN_GetDecimalSettings(&d[0], &d[1], &d[2], &d[3], &d[4], &d[5], &d[6], &d[7], &d[8],
                                  &d[9], &d[10], &d[11], &d[12]),
            0);
  EXPECT_EQ(d[10], 2);
  EXPECT_EQ(d[12], 0); // never set by the defaults: zero in a fresh slot
}

TEST_F(Settings, NewProjectDrawingAids) {
  const ProjectSettings &s = All();
  EXPECT_EQ(s.trav.travReal3, 90.0);
  EXPECT_EQ(s.trav.travInt5, 1);
  EXPECT_EQ(s.fieldTrav.earthRadius, 6372.0);
  EXPECT_EQ(s.fieldTrav.refractionCoeff, 0.142);
  EXPECT_EQ(s.fieldTrav.ftInt2, 135);
  // Not an ordinary number: settings_FindDistancePrecisionTableIndex also answers -1 for exactly
  // this value and for a lower one.
  EXPECT_EQ(s.points.pointReal, -9.99e29);
  EXPECT_EQ(s.points.nextPointNumber, 1);
  EXPECT_EQ(s.search.searchHead, 4);
  EXPECT_EQ(s.search.searchMode, 0);
  EXPECT_EQ(s.search.searchDynaviews, 1);
  EXPECT_EQ(s.display.dispOpt3, 5);
  EXPECT_EQ(s.display.arcChords, 10);
  EXPECT_EQ(s.display.spiralChords, 5);
  EXPECT_EQ(s.plot.plotHead[2], 20.0);
  EXPECT_STREQ(s.plot.plotText, "D");
  EXPECT_EQ(s.plot.penMap[255], 1);

  double g[4];
  int32_t gi = -1, b1 = -1, b2 = -1;
  ASSERT_EQ(DN_GetGridSettings(2, &g[0], &g[1], &g[2], &g[3], &gi, &b1, &b2), 0);
  EXPECT_EQ(std::vector<double>(g, g + 4), (std::vector<double>{1.0, 1.0, 0.1, 0.1}));
  EXPECT_EQ(gi, 0);
  EXPECT_EQ(b1, 7);
  EXPECT_EQ(b2, 'D');
  ASSERT_EQ(DN_GetGridSettings(5, &g[0], &g[1], &g[2], &g[3], &gi, &b1, &b2), 0);
  EXPECT_EQ(std::vector<double>(g, g + 4), (std::vector<double>{0, 0, 0, 0})); // views 3..7 unset

  double sv[4], angle = -1;
  int32_t si = -1;
  ASSERT_EQ(DN_GetSnapSettings(0, &sv[0], &sv[1], &sv[2], &sv[3], &angle, &si), 0);
  EXPECT_EQ(std::vector<double>(sv, sv + 4), (std::vector<double>{100.0, 100.0, 0, 0}));
  // The getter returns 90 degrees minus the stored angle, in radians. A stored 0 therefore comes
  // back as pi/2, and the two cosines checked next are cos 0 = 1.
  EXPECT_DOUBLE_EQ(angle, 1.5707963267948966); // north-up snap angle 0 degrees
  EXPECT_EQ(s.snap[0].snapCos, 1.0);
  EXPECT_EQ(s.snap[0].snapCosNeg, 1.0);

  double r[3];
  int32_t pi = -1, p1 = -1, p2 = -1, pens[256];
  ASSERT_EQ(DN_GetPlotSettings(&r[0], &r[1], &r[2], &pi, &p1, &p2, pens), 0);
  EXPECT_EQ(std::vector<double>(r, r + 3), (std::vector<double>{0.05, 0.1, 0.1}));
  EXPECT_EQ(pi, 10);
  EXPECT_EQ(p1, 'A');
  EXPECT_EQ(p2, 'A');
  EXPECT_EQ(pens[17], 1);
}

// Reading settings and writing the same values back must be an identity in every direction mode. A
// dialog-style get and set would otherwise alter the project without the user changing a thing.
TEST_F(Settings, GettingThenSettingCogoAndFormattingChangesNothing) {
  for (int mode = 0; mode < 3; ++mode) {
    for (int index = 0; index < 3; ++index) {
      settings_System(index)->directionMode = mode;
      // System 1 gets a positive curve base and the others a negative one, so both signs go
      // through the round trip. The sign carries meaning: positive stands for a chord definition.
      settings_System(index)->curveBase = index == 1 ? 50.0 : -100.0;
    }
    Cogo before = GetCogo();
    ASSERT_EQ(DN_SetCogoSettings(before.curveBase, before.v[0], before.v[1], before.v[2],
                                 before.v[3], before.v[4], before.v[5], before.v[6]),
              0);
    // The mode is never passed as such. It is split into reference and flag by the getter and
    // rebuilt by the setter, so this line proves the two mappings are inverse.
    EXPECT_EQ(settings_Current()->directionMode, mode);
    Cogo after = GetCogo();
    EXPECT_EQ(after.curveBase, before.curveBase);
    EXPECT_EQ(std::vector<int32_t>(after.v, after.v + 7), std::vector<int32_t>(before.v, before.v + 7));

    for (int index = 0; index < 3; ++index) {
      double length = 0;
      int32_t f[10];
      ASSERT_EQ(DN_Formatting_GetDefaults(index, &length, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5],
                                          &f[6], &f[7], &f[8], &f[9]),
                0);
      // Taken from the stored setting rather than from length, because the formatting export
      // carries the sign separately, in the chord flag.
      const double curveBase = settings_System(index)->curveBase;
      ASSERT_EQ(DN_Formatting_SetDefaults(index, length, f[0], f[1], f[2], f[3], f[4], f[5], f[6],
                                          f[7], f[8], f[9]),
                0);
      EXPECT_EQ(settings_System(index)->curveBase, curveBase);
      EXPECT_EQ(settings_System(index)->directionMode, mode);
      int32_t g[10];
      double length2 = 0;
      ASSERT_EQ(DN_Formatting_GetDefaults(index, &length2, &g[0], &g[1], &g[2], &g[3], &g[4],
                                          &g[5], &g[6], &g[7], &g[8], &g[9]),
                0);
      EXPECT_EQ(length2, length);
      EXPECT_EQ(std::vector<int32_t>(g, g + 10), std::vector<int32_t>(f, f + 10));
    }
  }
}

// The direction mode is built from two inputs. With flag 0 the mode is 0 whatever the reference;
// with a non-zero flag the mode equals the reference. So (2, 0) gives 0, while (2, 5) and (2, 2)
// both give 2, because the flag's size doesn't matter.
TEST_F(Settings, DirectionPairs) {
  struct Case {
    int32_t reference, flag, mode;
  };
  for (const Case &c : {Case{1, 0, 0}, Case{2, 0, 0}, Case{1, 1, 1}, Case{2, 5, 2}, Case{2, 2, 2}}) {
    ASSERT_EQ(DN_SetCogoSettings(-100, 1, 1, c.reference, c.flag, 20, 11, 13), 0);
    EXPECT_EQ(settings_Current()->directionMode, c.mode) << c.reference << "," << c.flag;
  }
  // A mode outside 0..2 leaves the pair unwritten.
  settings_Current()->directionMode = 5;
  // GetCogo presets -9, so finding it again in v[2] and v[3] proves that the getter skipped them.
  // The 20 in v[4] shows that the outputs after the pair are still written.
  Cogo c = GetCogo();
  EXPECT_EQ(c.v[2], -9);
  EXPECT_EQ(c.v[3], -9);
  EXPECT_EQ(c.v[4], 20);
}

// The stored curve base takes its size from the length and its sign from the chord flag, whatever
// sign the caller gave. Length -100 with flag 1 stores 100, and length 30 with flag 2 stores -30.
// The getter undoes this: 100 comes back as length 100 with flag 1.
TEST_F(Settings, FormattingDefaultsCurveLengthAndChordFlag) {
  auto set = [](double length, int32_t chord) {
    return DN_Formatting_SetDefaults(0, length, chord, 1, 1, 0, 20, 11, 13, 2, 2, 1);
  };
  ASSERT_EQ(set(-100, 0), 0);
  EXPECT_EQ(settings_System(0)->curveBase, -100.0);
  ASSERT_EQ(set(-100, 1), 0);
  EXPECT_EQ(settings_System(0)->curveBase, 100.0);
  ASSERT_EQ(set(30, 2), 0); // only a flag of 1 means a chord definition
  EXPECT_EQ(settings_System(0)->curveBase, -30.0);
  ASSERT_EQ(set(100, 1), 0);
  double length = 0;
  int32_t chord = 0, f[9];
  ASSERT_EQ(DN_Formatting_GetDefaults(0, &length, &chord, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5],
                                      &f[6], &f[7], &f[8]),
            0);
  EXPECT_EQ(length, 100.0);
  EXPECT_EQ(chord, 1);
}

TEST_F(Settings, UnitLetterSelectsTheSystemThatReceivesTheValues) {
  // 'M' selects the metric set, and so do an unknown letter and 0. Only 'E' is seen to select the
  // English set, at the end of this test.
  for (int32_t letter : {int32_t{'M'}, int32_t{'X'}, int32_t{0}}) {
    ASSERT_EQ(DN_SetUnitSettings(0.3048006, 10000, 1, letter, 0, 0, "m3", "m2", "ha", "{DIR}{VAL}",
                                 "left", "right"),
              0);
    double mpf, large, volume;
    int32_t l1 = 0, l2 = 0, zero;
    char t[6][32];
    ASSERT_EQ(DN_GetUnitSettings(&mpf, &large, &volume, &l1, &l2, &zero, t[0], t[1], t[2], t[3],
                                 t[4], t[5]),
              0);
    EXPECT_EQ(l1, 'M');
    // The setter was given 0 for the second letter, yet it reads back as 'M': both letters follow
    // the selected system.
    EXPECT_EQ(l2, 'M');
    EXPECT_EQ(large, 10000.0);
    EXPECT_STREQ(t[2], "ha");
    EXPECT_EQ(All().units.unitSystem, 1);
    EXPECT_EQ(All().units.metresPerFoot, 0.3048006);
    EXPECT_STREQ(All().units.system[1].offsetLeftText, "left");
    // The English set keeps its own values.
    EXPECT_EQ(All().units.system[0].largeAreaFactor, 43560.0);
    EXPECT_STREQ(All().units.system[0].areaLabel, "SQ FT");
  }
  // Texts longer than their fields are cut, never overrun.
  ASSERT_EQ(DN_SetUnitSettings(1, 1, 1, 'E', 0, 0, "a-very-long-volume-label", "", "",
                               std::string(60, 'f').c_str(), "", ""),
            0);
  // Nine characters of the label survive, leaving room for the terminator; in the same way, 29 of
  // the 60 characters of the offset format are kept.
  EXPECT_STREQ(All().units.system[0].volumeLabel, "a-very-lo");
  EXPECT_EQ(std::strlen(All().units.system[0].offsetFormat), 29u);
  EXPECT_EQ(All().units.unitSystem, 0);
}

TEST_F(Settings, ProjectUnitsSetTheOlderLetters) {
  // The arguments are the unit system, then three sheet units, then three sheet-is-world flags,
  // one per system. For system 2 that means sheet unit 3 and flag 1, and the older letters can
  // only say 'M' for it.
  ASSERT_EQ(DN_SetProjectUnits(2, 1, 2, 3, 1, 0, 1), 0);
  EXPECT_EQ(All().units.unitSystem, 2);
  EXPECT_EQ(All().oldUnits.unitLetter[0], 'M');
  EXPECT_EQ(All().oldUnits.unitLetter2[0], 'M');
  EXPECT_EQ(All().units.system[2].sheetUnit, 3);
  EXPECT_EQ(All().units.system[2].sheetIsWorld, 1);
  EXPECT_EQ(settings_Current(), &All().units.system[2]);
  ASSERT_EQ(DN_SetProjectUnits(0, 0, 2, 2, 0, 0, 0), 0);
  EXPECT_EQ(All().oldUnits.unitLetter[0], 'E');
  // A unit system outside the three sets reads as metric and never indexes past them.
  ASSERT_EQ(DN_SetProjectUnits(9, 0, 2, 2, 0, 0, 0), 0);
  EXPECT_EQ(settings_CurrentIndex(), 1);
  // Run while the unit system is still 9, so it covers two things at once: the fallback to set 1
  // and the rule that each output pointer may be null.
  EXPECT_EQ(DN_GetCogoSettings(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr),
            0);
}

// The thirteen precision arguments don't map one to one onto the decimals array, because indices
// 10 and 12 are passed over. The tenth value goes to index 9, the eleventh to 11, the twelfth to
// 13 and the thirteenth to 14. Keep the getter and setter in step when changing this mapping.
TEST_F(Settings, PrecisionIndexOutsideTheSetsMeansTheCurrentOne) {
  All().units.unitSystem = 1;
  // Index 7 names no set, so the values go to the current system, which the line above made 1.
  ASSERT_EQ(DN_SetPrecisionSettings(7, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14), 0);
  EXPECT_EQ(All().units.system[1].precision.decimals[9], 10);
  EXPECT_EQ(All().units.system[1].precision.decimals[11], 11);
  EXPECT_EQ(All().units.system[1].precision.decimals[14], 14);
  EXPECT_EQ(All().units.system[1].precision.decimals[10], 2); // k = 10 is not in this set
  EXPECT_EQ(All().units.system[0].precision.decimals[9], 3);

  All().units.system[2].precision.decimals[13] = 6;
  int32_t p[13];
  ASSERT_EQ(DN_GetPrecisionSettings(2, &p[0], &p[1], &p[2], &p[3], &p[4], &p[5], &p[6], &p[7],
                                    &p[8], &p[9], &p[10], &p[11], &p[12]),
            0);
  // Output 11 reads decimals[13], the same slot the setter fills from its twelfth value.
  EXPECT_EQ(p[11], 6);

  // The decimal export has no system argument and works on the current one. Its thirteen values
  // run straight through indices 0 to 12, so index 13 keeps the 13 stored above.
  ASSERT_EQ(DN_SetDecimalSettings(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12), 0);
  EXPECT_EQ(All().units.system[1].precision.decimals[12], 12);
  EXPECT_EQ(All().units.system[1].precision.decimals[13], 13); // untouched
}

// Callers give the angle in radians, while the stored form is 90 minus that angle in degrees. For
// pi/6, which is 30 degrees, 60 is stored, and reading it back gives pi/6 again.
TEST_F(Settings, SnapAngle) {
  struct Case {
    double given, stored, returned;
  };
  const double pi = 3.141592653589793;
  // The far-out angles 2000 and -1000.5 are treated as 0 radians, so they store 90 and read back
  // as 0 instead of being wrapped round the circle.
  for (const Case &c : {Case{0.0, 90.0, 0.0}, Case{2000.0, 90.0, 0.0}, Case{-1000.5, 90.0, 0.0},
                        Case{pi / 2, 0.0, pi / 2}, Case{pi / 6, 60.0, pi / 6}}) {
    ASSERT_EQ(DN_SetSnapSettings(1, 1, 2, 3, 4, c.given, 9), 0);
    const ViewSnap &s = All().snap[1];
    EXPECT_NEAR(s.snapAngle, c.stored, 1e-12) << c.given;
    // The sines and cosines are kept beside the angle and must be recomputed from the stored
    // degrees whenever it changes, not from the radians that were passed in.
    EXPECT_NEAR(s.snapSin, std::sin(c.stored * pi / 180), 1e-12);
    EXPECT_NEAR(s.snapSinNeg, -std::sin(c.stored * pi / 180), 1e-12);
    EXPECT_NEAR(s.snapCos, std::cos(c.stored * pi / 180), 1e-12);
    double v[4], angle = 0;
    int32_t si = 0;
    ASSERT_EQ(DN_GetSnapSettings(1, &v[0], &v[1], &v[2], &v[3], &angle, &si), 0);
    EXPECT_NEAR(angle, c.returned, 1e-12);
    EXPECT_EQ(v[3], 4.0);
    EXPECT_EQ(si, 9);
  }
  // The last case of the loop, pi/6, is still in force here. The literal is sin 60, which checks
  // the stored value without repeating the formula used in the loop.
  EXPECT_NEAR(All().snap[1].snapSin, 0.8660254037844386, 1e-12); // 60 degrees from north
}

TEST_F(Settings, GridAndSnapPerViewAndUnitSystem) {
  ASSERT_EQ(DN_SetGridSettings(4, 5, 6, 7, 8, 3, 300, -2), 0);
  // A reference to the live grid, so the later checks see what the second DN_SetGridSettings call
  // stores.
  const ViewGrid &g = All().grid[4];
  EXPECT_EQ(g.gridValue[0][3], 8.0);
  // The first index of gridValue is the unit system. Values set while system 0 is current must
  // leave system 1 at zero.
  EXPECT_EQ(g.gridValue[1][3], 0.0);
  EXPECT_EQ(g.gridByte1, 300 & 0xFF);
  EXPECT_EQ(g.gridByte2, -2);
  double v[4];
  int32_t gi, b1, b2 = 0;
  ASSERT_EQ(DN_GetGridSettings(4, &v[0], &v[1], &v[2], &v[3], &gi, &b1, &b2), 0);
  // 300 is cut to its low byte: 300 - 256 = 44. The second byte is signed, so -2 survives the
  // trip.
  EXPECT_EQ(b1, 44);
  EXPECT_EQ(b2, -2);

  // A view outside 0..7 stores and writes nothing and still succeeds.
  double untouched = 123;
  EXPECT_EQ(DN_GetGridSettings(8, &untouched, &v[1], &v[2], &v[3], &gi, &b1, &b2), 0);
  EXPECT_EQ(DN_GetSnapSettings(-1, &untouched, &v[1], &v[2], &v[3], &v[0], &gi), 0);
  EXPECT_EQ(untouched, 123);
  EXPECT_EQ(DN_SetSnapSettings(8, 1, 1, 1, 1, 0, 0), 0);

  // With system 1 current, the same view gets a second set of spacings, and the 5 stored for
  // system 0 stays.
  All().units.unitSystem = 1;
  ASSERT_EQ(DN_SetGridSettings(4, 50, 60, 70, 80, 3, 1, 1), 0);
  EXPECT_EQ(g.gridValue[1][0], 50.0);
  EXPECT_EQ(g.gridValue[0][0], 5.0);
}

TEST_F(Settings, PointNumberOutsideTheTableBecomesOne) {
  const int32_t capacity = rec_Table()->maxPt;
  ASSERT_GT(capacity, 1);
  // Covers zero, a negative number and the first number past the table; the check after the loop
  // shows that the capacity itself is still valid.
  for (int32_t given : {0, -5, capacity + 1}) {
    ASSERT_EQ(DN_SetPointSettings(given, 2, 3, 4, 5), 0);
    EXPECT_EQ(All().points.nextPointNumber, 1) << given;
  }
  ASSERT_EQ(DN_SetPointSettings(capacity, 2, 3, 4, 5), 0);
  int32_t p[5];
  ASSERT_EQ(DN_GetPointSettings(&p[0], &p[1], &p[2], &p[3], &p[4]), 0);
  EXPECT_EQ(std::vector<int32_t>(p, p + 5), (std::vector<int32_t>{capacity, 2, 3, 4, 5}));
}

TEST_F(Settings, PlotBytesAndAutoNames) {
  int32_t pens[256];
  for (int i = 0; i < 256; ++i)
    pens[i] = i + 256 * 3;
  // Each pen is i + 768, whose low byte is i, so reading back 0 and 255 shows that only the low
  // byte is kept. Pens come back unsigned, whereas the two letter bytes are signed and 0xFF
  // returns as -1.
  ASSERT_EQ(DN_SetPlotSettings(1, 2, 3, 4, 0x141, 0xFF, pens), 0);
  double r[3];
  int32_t pi, b1, b2, out[256];
  ASSERT_EQ(DN_GetPlotSettings(&r[0], &r[1], &r[2], &pi, &b1, &b2, out), 0);
  EXPECT_EQ(b1, 0x41);
  EXPECT_EQ(b2, -1); // a signed byte
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[255], 255);

  const double low[6] = {1, 2, 3, 4, 5, 6}, high[6] = {7, 8, 9, 10, 11, 12};
  const int32_t ints[6] = {1, 1, 2, 3, 5, 8};
  ASSERT_EQ(DN_SetDisplayAutoSettings(low, high, ints, 1, 2, 3, 4, 5, 6, "CONTOURS",
                                      "a-name-of-twenty-chars"),
            0);
  double l2[6], h2[6];
  int32_t i2[6], o[6];
  char n1[17], n2[17];
  ASSERT_EQ(DN_GetDisplayAutoSettings(l2, h2, i2, &o[0], &o[1], &o[2], &o[3], &o[4], &o[5], n1, n2),
            0);
  EXPECT_EQ(h2[5], 12.0);
  EXPECT_EQ(i2[5], 8);
  EXPECT_EQ(o[5], 6);
  EXPECT_STREQ(n1, "CONTOURS");
  // The name fills all 17 characters and leaves no terminator, so the string is built with an
  // explicit length; treating n2 as a C string would read past the array.
  EXPECT_EQ(std::string(n2, 17), "a-name-of-twenty-");
}

// Each setter's marks: whether it increments the dirty counter and whether it clears the
// pending notification bits (it notifies) or leaves them.
TEST_F(Settings, SettersMarkDirtyAndNotifyAsTheirRowsSay) {
  int32_t pens[256] = {};
  const double six[6] = {};
  const int32_t sixInts[6] = {};
  // One setter call with its expected marks. The name appears in failure messages, since the loop
  // checks every row with the same lines.
  struct Row {
    const char *name;
    std::function<int()> call;
    bool dirty;
    bool notifies;
  };
  // Two rows deserve care: Formatting_SetDefaults leaves both marks alone, and the grid setter
  // marks both even for view 9, where it stores nothing.
  const std::vector<Row> rows = {
      {"SetUnitSettings", [] { return DN_SetUnitSettings(0.3048, 43560, 27, 'E', 0, 0, "yd3", "SQ FT", "ACRES", "{VAL} {DIR}", "L", "R"); }, true, true},
      {"SetProjectUnits", [] { return DN_SetProjectUnits(0, 0, 2, 2, 0, 0, 0); }, true, true},
      {"SetDecimalSettings", [] { return DN_SetDecimalSettings(0, 0, 2, 2, 2, 2, 1, 2, 3, 3, 2, 2, 0); }, true, true},
      {"SetPrecisionSettings", [] { return DN_SetPrecisionSettings(0, 0, 0, 2, 2, 2, 2, 1, 2, 3, 3, 2, 2, 2); }, true, true},
      {"SetCogoSettings", [] { return DN_SetCogoSettings(-100, 1, 1, 1, 0, 20, 11, 13); }, true, true},
      {"Formatting_SetDefaults", [] { return DN_Formatting_SetDefaults(0, 100, 0, 1, 1, 0, 20, 11, 13, 2, 2, 1); }, false, false},
      {"SetTravSettings", [] { return DN_SetTravSettings(0, 0, 90, 0, 0, 0, 0, 0, 0, 1); }, true, true},
      {"SetFieldTSettings", [] { return DN_SetFieldTSettings(0, 0, 6372, 0.142, 1, 0, 0, 0, 0, 0, 0, 255, 135, 15, 15, 15); }, false, true},
      {"SetPointSettings", [] { return DN_SetPointSettings(1, 1, 1, 0, 0); }, false, true},
      {"SetGridSettings", [] { return DN_SetGridSettings(0, 100, 100, 0.2, 0.2, 0, 7, 'D'); }, true, true},
      {"SetGridSettings view 9", [] { return DN_SetGridSettings(9, 1, 1, 1, 1, 0, 7, 'D'); }, true, true},
      {"SetSnapSettings", [] { return DN_SetSnapSettings(0, 100, 100, 0, 0, 1.5707963267948966, 0); }, true, true},
      {"SetDisplaySettings", [] { return DN_SetDisplaySettings(1, 1, 0, 5, 0, 0, 0, 0, 0, 0, 1, 10, 5, 10, 0); }, true, true},
      {"SetDisplayAutoSettings", [&] { return DN_SetDisplayAutoSettings(six, six, sixInts, 0, 0, 0, 0, 0, 0, "", ""); }, true, true},
      {"SetObjSnapSettings", [] { return DN_SetObjSnapSettings(0, 0, 0, 0); }, false, true},
      {"SetSearchSettings", [] { return DN_SetSearchSettings(0, 1, 1, 1, 1, 1, 1, 1, 1, 1); }, false, true},
      {"SetPlotSettings", [&] { return DN_SetPlotSettings(0.05, 0.1, 0.1, 10, 'A', 'A', pens); }, false, true},
  };
  for (const Row &row : rows) {
    // The counter keeps growing from row to row, so only the difference across the call is
    // compared, and a dirty setter must add exactly one.
    const int dirtyBefore = dn_db_GetDirty();
    notify_Raise(7); // pending from earlier work
    EXPECT_EQ(row.call(), 0) << row.name;
    EXPECT_EQ(dn_db_GetDirty() - dirtyBefore, row.dirty ? 1 : 0) << row.name;
    EXPECT_EQ((*notify_GetBits() & (1u << 7)) == 0, row.notifies) << row.name;
    // A setter that doesn't notify leaves bit 7 pending, so it is cleared here to start the next
    // row from a known state.
    notify_ClearBits();
  }
  EXPECT_TRUE(FakeHost::Get().notifications.empty()); // nothing was raised inside
}

// Each table is kept in ascending order of threshold, and a lookup returns the first entry whose
// threshold is not below the value. The rows are added as 10, 20, 5 so that insertion at the end
// and at the front are both covered.
TEST_F(Settings, PrecisionTables) {
  const int32_t a[3] = {1, 0, 0}, b[3] = {2, 0, 0}, c[3] = {3, 0, 0}, d[3] = {4, 0, 0};
  // Refers to the vector itself, not to an element, so it stays valid while entries are added and
  // removed.
  const auto &table = settings_System(0)->distanceTable;
  ASSERT_EQ(settings_AddDistancePrecisionTable(0, 10.0, a), 1);
  ASSERT_EQ(settings_AddDistancePrecisionTable(0, 20.0, b), 1);
  ASSERT_EQ(settings_AddDistancePrecisionTable(0, 5.0, c), 1);
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(table[0].threshold, 5.0);
  EXPECT_EQ(table[1].threshold, 10.0);
  EXPECT_EQ(table[2].threshold, 20.0);
  // Within 0.0001 of a threshold (above or below it) replaces that entry.
  ASSERT_EQ(settings_AddDistancePrecisionTable(0, 10.00005, d), 1);
  ASSERT_EQ(table.size(), 3u);
  // A replacement takes over the new threshold as well as the new values, so the entry moves from
  // 10 to 10.00005.
  EXPECT_EQ(table[1].threshold, 10.00005);
  EXPECT_EQ(table[1].values[0], 4);
  ASSERT_EQ(settings_AddDistancePrecisionTable(0, 19.99995, a), 1);
  EXPECT_EQ(table.size(), 3u);
  EXPECT_EQ(table[2].values[0], 1);

  struct Find {
    double value;
    int position;
  };
  // With thresholds 5, 10.00005 and 19.99995, 5.0 finds entry 0 because equality counts, 5.5 finds
  // entry 1, and 20.0 lies past the last entry and gives -1. Very large negative values also give
  // -1, although -1e6 still finds entry 0.
  for (const Find &f : {Find{-9.99e29, -1}, Find{-1e31, -1}, Find{-1e6, 0}, Find{5.0, 0},
                        Find{5.5, 1}, Find{19.99995, 2}, Find{20.0, -1}, Find{1e9, -1}})
    EXPECT_EQ(settings_FindDistancePrecisionTableIndex(0, f.value), f.position) << f.value;
  // Other systems have their own tables; the bearing table is separate.
  EXPECT_EQ(settings_FindDistancePrecisionTableIndex(1, 1.0), -1);
  EXPECT_EQ(settings_FindBearingPrecisionTableIndex(0, 1.0), -1);
  EXPECT_EQ(settings_FindDistancePrecisionTableIndex(9, 1.0), 0); // the current system

  // Position 3 equals the size and is already out of range; a refused delete returns 0.
  EXPECT_EQ(settings_DeleteDistancePrecisionTable(0, 3), 0);
  EXPECT_EQ(settings_DeleteDistancePrecisionTable(0, -1), 0);
  EXPECT_EQ(settings_DeleteDistancePrecisionTable(0, 1), 1);
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[1].threshold, 19.99995);
  // Entries close up after a delete, so removing position 0 twice empties the remaining two.
  EXPECT_EQ(settings_DeleteDistancePrecisionTable(0, 0), 1);
  EXPECT_EQ(settings_DeleteDistancePrecisionTable(0, 0), 1);
  EXPECT_TRUE(table.empty());
  EXPECT_EQ(table.capacity(), 0u); // no storage left
  EXPECT_EQ(settings_FindDistancePrecisionTableIndex(0, 1.0), -1);
}

// The second argument picks the table: 1 is the large-area table and 0 the plain area table. An
// entry in one must not be found through the other.
TEST_F(Settings, AreaTablesByKindAndFreeing) {
  const int32_t v[4] = {3, 1, 2, 3};
  ASSERT_EQ(settings_AddAreaPrecisionTable(1, 1, 100.0, v), 1);
  EXPECT_EQ(settings_FindAreaPrecisionTableIndex(1, 1, 50.0), 0);
  EXPECT_EQ(settings_FindAreaPrecisionTableIndex(1, 0, 50.0), -1);
  EXPECT_EQ(settings_System(1)->largeAreaTable[0].values[3], 3);
  ASSERT_EQ(settings_AddBearingPrecisionTable(2, 1.0, v), 1);
  // Frees the tables of every system, not just the current one: system 0 is current here, and the
  // entries sit in systems 1 and 2.
  settings_FreePrecisionTables();
  EXPECT_TRUE(settings_System(1)->largeAreaTable.empty());
  EXPECT_TRUE(settings_System(2)->bearingTable.empty());
}

TEST_F(Settings, PrecisionTableWithoutMemoryIsUnchanged) {
  const int32_t v[4] = {1, 2, 3, 4};
  ASSERT_EQ(settings_AddAreaPrecisionTable(0, 0, 1.0, v), 1);
  ASSERT_EQ(settings_AddAreaPrecisionTable(0, 0, 2.0, v), 1);
  auto &table = settings_System(0)->areaTable;
  // Drops spare capacity so that the next insert has to allocate; with room to spare, the injected
  // failure would never be reached.
  table.shrink_to_fit();
  int result = -1;
  {
    // Fails from the first allocation on, and only inside this block, so the checks afterwards can
    // allocate normally. The new threshold 0.5 belongs at the front, where a half-done insert
    // would have shifted the existing entries.
    suite::testing::AllocationFailure fail(0);
    result = settings_AddAreaPrecisionTable(0, 0, 0.5, v);
  }
  EXPECT_EQ(result, 0);
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[0].threshold, 1.0);
  EXPECT_EQ(table[1].threshold, 2.0);
}

TEST_F(Settings, PressureAndTemperature) {
  struct Case {
    double value;
    int from, to;
    double expected;
  };
  // A conversion goes through pascals: the value times the factor of the source unit, then times
  // the factor out to the target. For 29.92 from code 1 to code 0 that is 29.92 x 3387.3 x
  // 0.0074985.
  const Case pressures[] = {
      {1013.25, 2, 6, 1.0},           // hPa to atm
      {1013.25, 3, 2, 1013.25},       // mbar and hPa are the same size
      {1.0, 4, 5, 100000.0},          // bar to Pa
      {29.92, 1, 0, 29.92 * 3387.3 * 0.007498500299940011},
      {14.7, 7, 8, 14.7 * 6894.76 * 0.020885547201336674},
      {5.0, 9, 5, 5.0},               // unknown codes count as pascals
      {7.0, 8, 8, 7.0},
  };
  // The tolerance scales with the expected value, since the results range from 1 to 100000.
  for (const Case &c : pressures)
    EXPECT_NEAR(settings_ConvertPressure(c.value, c.from, c.to), c.expected, 1e-9 * std::fabs(c.expected))
        << c.from << "->" << c.to;
  // Code 0 is Celsius, 1 kelvin and 2 Fahrenheit. For example, 300 K is 26.85 C, and 26.85 x 1.8 +
  // 32 = 80.33 F. The unknown target code 5 leaves a Celsius value as it is.
  const Case temperatures[] = {
      {212, 2, 1, 373.15}, {212, 2, 0, 100}, {0, 0, 2, 32}, {-40, 2, 0, -40},
      {0, 1, 0, -273.15},  {300, 1, 2, 80.33}, {25, 0, 5, 25}, {25, 1, 1, 25},
  };
  for (const Case &c : temperatures)
    EXPECT_NEAR(settings_ConvertTemperature(c.value, c.from, c.to), c.expected, 1e-9)
        << c.from << "->" << c.to;
}

// The factor is the number of sheet units in one world unit. For system 0, one foot is 12 inches,
// 304.8 mm, 30.48 cm, 3.048 dm or 0.3048 m, for sheet units 0 to 4. An unknown sheet unit, a sheet
// measured in world units and system 2 all give 1.
TEST_F(Settings, SheetScaleFactor) {
  UnitSettings &u = All().units;
  struct Case {
    int system, sheetUnit, world;
    double expected;
  };
  const Case cases[] = {
      {0, 0, 0, 12.0}, {0, 1, 0, 304.8}, {0, 2, 0, 30.48}, {0, 3, 0, 3.048}, {0, 4, 0, 0.3048},
      {0, 7, 0, 1.0},  {1, 0, 0, 39.37007874015748}, {1, 1, 0, 1000.0}, {1, 3, 0, 10.0},
      {1, 4, 0, 1.0},  {0, 1, 1, 1.0}, {1, 1, 1, 1.0}, {2, 1, 0, 1.0},
  };
  for (const Case &c : cases) {
    u.unitSystem = c.system;
    u.system[c.system].sheetUnit = c.sheetUnit;
    u.system[c.system].sheetIsWorld = c.world;
    double factor = 0;
    ASSERT_EQ(DN_GetSheetScaleFactor(&factor), 0);
    EXPECT_NEAR(factor, c.expected, 1e-12) << c.system << "/" << c.sheetUnit << "/" << c.world;
  }
}

// In group 0 the digits 1 to 9 map to 13 plus the digit and '0' maps to 23, so '5' is 18 and '9'
// is 22. The fallbacks are not inverse: an unknown character becomes 18, the kind of '5', while
// the unknown kind 3 becomes '7'. Groups 2 and 5 pass the value through unchanged.
TEST_F(Settings, KeyCharactersAndKinds) {
  EXPECT_EQ(parse_KeyCharToKind(0, '5'), 18);
  EXPECT_EQ(parse_KeyCharToKind(0, 'x'), 18);
  EXPECT_EQ(parse_KeyCharToKind(0, '1'), 14);
  EXPECT_EQ(parse_KeyCharToKind(0, '9'), 22);
  EXPECT_EQ(parse_KeyCharToKind(0, '0'), 23);
  EXPECT_EQ(parse_KeyCharToKind(1, 'Z'), 11);
  EXPECT_EQ(parse_KeyCharToKind(1, 'H'), 1);
  EXPECT_EQ(parse_KeyCharToKind(2, 'q'), 'q');
  const int back[][2] = {{14, '1'}, {19, '6'}, {20, '7'}, {21, '8'}, {22, '9'}, {23, '0'}, {3, '7'}};
  for (const auto &b : back)
    EXPECT_EQ(parse_KindToKeyChar(0, b[0]), b[1]) << b[0];
  EXPECT_EQ(parse_KindToKeyChar(1, 13), 'S');
  EXPECT_EQ(parse_KindToKeyChar(1, 11), 'Z');
  EXPECT_EQ(parse_KindToKeyChar(5, 42), 42);
}

// The older fields describe a single unit system, chosen by unitLetter2. The conversion must fill
// that system and leave the particular values of the other alone, while sheet units and distance
// labels are set for both.
TEST_F(Settings, OlderUnitFieldsGoToTheirSystemOnly) {
  OldUnitFields &old = All().oldUnits;
  UnitSettings &u = All().units;
  std::strcpy(old.unitLetter2, "M");
  old.oldMetresPerFoot = 0.3048006;
  old.oldLargeAreaFactor = 10000.0f;
  old.oldVolumeFactor = 1.0;
  std::strcpy(old.oldAreaLabel, "SQ M");
  std::strcpy(old.oldLargeAreaLabel, "HA");
  std::strcpy(old.oldVolumeLabel, "CU M");
  std::memset(old.oldOffsetFormat, 'v', sizeof old.oldOffsetFormat); // no terminator
  std::strcpy(old.oldLeftText, "LT");
  std::strcpy(old.oldRightText, "RT");
  old.oldZeroFlag = 1;
  old.oldAzimuthLetter = 'A';
  old.oldNorthLetter = 'S';
  old.oldSlopeLetter = 'H';
  old.oldVerticalLetter = 'Z';
  std::strcpy(old.oldAngleDigit, "3");
  old.oldAngleNotation = 4;
  old.oldVerticalNotation = 5;
  // Gives each slot its own value, so a shifted copy is noticed: slot 14 must arrive as 24.
  for (int k = 0; k < corvex::kPrecisionCount; ++k)
    old.oldPrecision.decimals[k] = 10 + k;
  for (int i = 0; i < 8; ++i) {
    old.oldDistanceLabels[i][0] = 'd';
    old.oldDistanceLabels[i][1] = static_cast<char>('0' + i);
    old.oldDistanceLabels[i][2] = '\0';
  }
  // Set to the opposite of the expected result, so the check below proves that the conversion
  // writes the flag.
  u.system[1].sheetIsWorld = 1;

  settings_ConvertOldUnits();

  EXPECT_EQ(u.unitSystem, 1);
  EXPECT_EQ(u.system[0].sheetUnit, 0);
  EXPECT_EQ(u.system[1].sheetUnit, 2);
  EXPECT_EQ(u.system[0].sheetIsWorld, 1);
  EXPECT_EQ(u.system[1].sheetIsWorld, 0);
  EXPECT_EQ(u.metresPerFoot, 0.3048006);
  const UnitSystemSettings &m = u.system[1];
  EXPECT_EQ(m.largeAreaFactor, 10000.0);
  EXPECT_EQ(m.volumeFactor, 1.0);
  EXPECT_STREQ(m.areaLabel, "SQ M");
  EXPECT_STREQ(m.largeAreaLabel, "HA");
  EXPECT_STREQ(m.volumeLabel, "CU M");
  // The old field is full and has no terminator, so the copy must stop after 29 characters and add
  // its own.
  EXPECT_EQ(std::string(m.offsetFormat), std::string(29, 'v'));
  EXPECT_STREQ(m.offsetLeftText, "LT");
  EXPECT_STREQ(m.offsetZeroText, "0.0");
  EXPECT_EQ(m.curveBase, -100.0);
  // The azimuth letter decides first: 'Q' gives mode 0 without regard to north. With 'A', the
  // north letter chooses between 1 for 'N' and 2 for 'S'.
  EXPECT_EQ(m.directionMode, 2);
  EXPECT_EQ(m.distanceKind, 12);
  EXPECT_EQ(m.angleNotation, 4);
  EXPECT_EQ(m.verticalNotation, 5);
  EXPECT_EQ(m.verticalKind, 11);
  // The digit '3' becomes 13 + 3 = 16, the same numbering parse_KeyCharToKind uses for group 0.
  EXPECT_EQ(m.angleInputKind, 16);
  EXPECT_EQ(m.precision.decimals[14], 24);
  EXPECT_STREQ(u.system[0].distanceLabels[0], "ft");
  EXPECT_STREQ(m.distanceLabels[0], "m");
  // Slot 0 has a fixed label in each system and the eight old labels fill the slots after it: the
  // first four go to English and the last four to metric. So d3 ends in English slot 4 and d4 in
  // metric slot 1.
  EXPECT_STREQ(u.system[0].distanceLabels[4], "d3");
  EXPECT_STREQ(m.distanceLabels[1], "d4");
  EXPECT_STREQ(m.distanceLabels[4], "d7");

  // The English set keeps its values apart from the shared steps.
  const UnitSystemSettings &e = u.system[0];
  EXPECT_EQ(e.largeAreaFactor, 43560.0);
  EXPECT_STREQ(e.areaLabel, "SQ FT");
  EXPECT_EQ(e.curveBase, -100.0);
  EXPECT_EQ(e.distanceKind, 13);
  EXPECT_EQ(e.precision.decimals[14], 2);
  EXPECT_STREQ(e.offsetZeroText, "");

  // The other letters: 'Q' quadrant bearings, 'N' north, 'S' slope.
  std::strcpy(old.unitLetter2, "E");
  old.oldAzimuthLetter = 'Q';
  old.oldSlopeLetter = 'S';
  settings_ConvertOldUnits();
  EXPECT_EQ(u.unitSystem, 0);
  EXPECT_EQ(u.system[0].directionMode, 0);
  EXPECT_EQ(u.system[0].distanceKind, 13);
  old.oldAzimuthLetter = 'A';
  old.oldNorthLetter = 'N';
  settings_ConvertOldUnits();
  EXPECT_EQ(u.system[0].directionMode, 1);
}

// The sheet arguments are the consecutive numbers 0 to 14, so two swapped arguments give a visibly
// wrong value in the context.
TEST_F(Settings, PlotFilePassesItsSheetValuesInTheSetupOrder) {
  int32_t error = -1;
  EXPECT_EQ(DN_CreatePlotFile(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, nullptr, 1, 0, 0,
                              &error),
            -1);
  // The view is switched before the stream is checked, so even a refused call leaves view 1
  // current; the error output, however, is not touched.
  EXPECT_EQ(view_GetCurrent(), 1);
  EXPECT_EQ(error, -1);
  // Unlike the null argument above, this is a valid pointer to a null stream, and it is refused
  // too.
  void *none = nullptr;
  EXPECT_EQ(DN_CreatePlotFile(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, &none, 1, 0, 0,
                              &error),
            -1);

  corvex::testing::TempDir dir;
  BinStream *s = stream_Open((dir / "plot.bin").c_str(), "wb");
  ASSERT_NE(s, nullptr);
  void *stream = s;
  FakeHost::Get().Reset();
  // offsets 0 and 1, resolution 2, scales 3 and 4, corners (5, 6) .. (11, 12), sheet 13 x 14
  ASSERT_EQ(DN_CreatePlotFile(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, &stream, 2, 0, 1,
                              &error),
            0);
  const PlotFileContext &c = plotfile_Context();
  EXPECT_EQ(c.xOffset, 0);
  EXPECT_EQ(c.yOffset, 1);
  EXPECT_EQ(c.resolution, 2);
  // The factor is the resolution divided by the scale, 2/3 and 2/4, and the size in device units
  // is the sheet size times the resolution: 13 x 2 = 26 and 14 x 2 = 28.
  EXPECT_DOUBLE_EQ(c.xFactor, 2.0 / 3);
  EXPECT_DOUBLE_EQ(c.yFactor, 2.0 / 4);
  EXPECT_EQ(c.width, 26);
  EXPECT_EQ(c.height, 28);
  EXPECT_EQ(c.originX, 5);
  EXPECT_EQ(c.originY, 6);
  EXPECT_EQ(c.flip, 1);
  EXPECT_EQ(c.view, 2);
  EXPECT_EQ(error, 0);
  ASSERT_FALSE(FakeHost::Get().errors.empty()); // the plotter's report, then the export's
  // Success is reported to the host as well, with code 0, and the export's own report must be the
  // last one.
  EXPECT_EQ(FakeHost::Get().errors.back().code, 0);
  EXPECT_EQ(FakeHost::Get().errors.back().module, "dn_db");
  EXPECT_EQ(FakeHost::Get().errors.back().line, 5762);
  // The export leaves the stream open, so closing it remains the caller's job.
  EXPECT_EQ(stream_Close(s), 0);
}

// Uses plain TEST, so no project is made. All outputs share the two variables preset to 5, and a
// single stray write by any getter would change one of them.
TEST(SettingsWithoutProject, ExportsRefuseAndWriteNothing) {
  // The rest of the test means nothing if an earlier test left a project current, so it stops here
  // in that case.
  ASSERT_FALSE(corvex::HasCurrentProject());
  double value = 5;
  int32_t n = 5;
  EXPECT_EQ(DN_GetCogoSettings(&value, &n, &n, &n, &n, &n, &n, &n), -1);
  EXPECT_EQ(DN_SetCogoSettings(1, 1, 1, 1, 1, 1, 1, 1), -1);
  EXPECT_EQ(DN_GetSheetScaleFactor(&value), -1);
  EXPECT_EQ(DN_Formatting_GetDefaults(0, &value, &n, &n, &n, &n, &n, &n, &n, &n, &n, &n), -1);
  EXPECT_EQ(DN_GetPointSettings(&n, &n, &n, &n, &n), -1);
  EXPECT_EQ(value, 5);
  EXPECT_EQ(n, 5);
}

} // namespace
