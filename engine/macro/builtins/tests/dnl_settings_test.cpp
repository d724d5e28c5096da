// Settings builtins: the Get/Set pairs against the exported getters, the pen map, units,
// label abbreviations, segment-label styles and precision tables.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/file/dn_db.h"
#include "core/file/mainblock.h"
#include "core/records/ptlabel.h"
#include "core/records/rec.h"
#include "core/records/rec_body.h"
#include "core/records/sets.h"
#include "core/records/style.h"
#include "core/records/table.h"
#include "core/runtime/settings.h"
#include "core/runtime/settings_groups.h"
#include "corvex.h"
#include "core/records/views.h"
#include "macro/builtins/dnl_table.h"
#include "macro/builtins/tests/dnl_db_fixture.h"
#include "testing/dnl_test_host.h"
#include "testing/engine_fixture.h"

namespace {

// Degrees per radian, 180 divided by pi. Several exports report angles in radians while the macro
// registers hold degrees, so the tables below multiply by this before comparing.
constexpr double kDeg = 57.29577951308232;

// What the exports (or, for the fields no export returns, the blocks) hold, in the pair's
// register order.
struct Expected {
  // Each list is numbered on its own: d[0] is checked against D1, i[0] against I1 and s[0] against
  // S1, however kinds mixes them.
  std::vector<double> d;
  std::vector<int> i;
  std::vector<std::string> s;
};

// One row of the round-trip test. The test builds the Set arguments from kinds, so the lists that
// exported returns must have exactly as many numbers, integers and strings as kinds has letters of
// each sort, with S and T both counting as strings.
struct PairCase {
  const char *get, *set;
  int view;          // -1 for a pair without a view argument
  const char *kinds; // per value: N number, I integer, S one character, T text
  // Called after the Set and Get macros have run, so it reads the stored state at that moment and
  // not when the table is built.
  std::function<Expected()> exported;
};

ProjectSettings &P() { return *settings_Get(); }
SubsystemSettings &G() { return *settings_Groups(); }

// Turns a character code into the string a macro register shows for it. Code 0 becomes an empty
// string and not a string holding one NUL, which would compare unequal to "".
std::string Chr(int c) { return c ? std::string(1, static_cast<char>(c)) : std::string(); }

// Each lambda reorders what an export returns into the order of the macro's registers. The two
// orders differ for most pairs, so the index shuffles are the substance of the check. A new pair
// needs a kinds string in argument order and a lambda that returns its values in that same order.
std::vector<PairCase> Pairs() {
  return {
      {"GetPtSettings", "SetPtSettings", -1, "IIIII",
       [] {
         int32_t v[5];
         DN_GetPointSettings(&v[0], &v[1], &v[2], &v[3], &v[4]);
         // The export's second value is the macro's fourth. With 2, 3, 4, 5, 6 passed to Set, v
         // comes back as 2, 5, 3, 4, 6 and this line puts it back in argument order.
         return Expected{{}, {v[0], v[2], v[3], v[1], v[4]}, {}};
       }},
      {"GetFieldTSettings", "SetFieldTSettings", -1, "NNNNNNIIIII",
       [] {
         double d[6];
         int32_t i[10];
         DN_GetFieldTSettings(&d[0], &d[1], &d[2], &d[3], &d[4], &d[5], &i[0], &i[1], &i[2], &i[3],
                              &i[4], &i[5], &i[6], &i[7], &i[8], &i[9]);
         // The export fills ten integers, but the macro pair carries only the first five, so the
         // rest are left out of the comparison.
         return Expected{{d, d + 6}, {i, i + 5}, {}};
       }},
      {"GetPlotSettings", "SetPlotSettings", -1, "NNNNNNNIISSS",
       [] {
         double r[3];
         int32_t i4, b5, b6;
         // The export also writes a pen list. Its 256 entries match the indexes 0 to 255 that
         // PenMap accepts. The pair has no argument for it, so it is received and not compared.
         std::vector<int32_t> pens(256);
         DN_GetPlotSettings(&r[0], &r[1], &r[2], &i4, &b5, &b6, pens.data());
         const PlotSettings &p = P().plot;
         // The first four numbers are read from the settings block and the last three from the
         // export, whose third real comes first. With the generated values r[2] is 16.25, r[0] is
         // 17.75 and r[1] is 19.25.
         return Expected{
             {p.plotHead[0], p.plotHead[1], p.plotHead[2], p.plotHead[3], r[2], r[0], r[1]},
             {i4, p.plotTail},
             {Chr(p.plotText[0]), Chr(b5), Chr(b6)}};
       }},
      {"GetContourSettings", "SetContourSettings", -1, "NNNIIIIIIIIIIIITTT",
       [] {
         double r[3];
         int32_t v[13]; // values 4 to 16
         char a[17], b[17], c[13];
         DN_GetContourSettings(&r[0], &r[1], &r[2], &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6],
                               &v[7], &v[8], &v[9], &v[10], &v[11], &v[12], a, b, c);
         // Takes the export's own 1-based value number, so at(4) is v[0] and at(16) is v[12].
         // Values 15 and 16 are fetched but have no place in the macro pair.
         auto at = [&](int value) { return v[value - 4]; };
         // The twelve integers follow the macro's order, in which value 13 comes fourth and value
         // 12 comes before 11. The ninth is read from the contour group itself.
         return Expected{{r, r + 3},
                         {at(4), at(5), at(6), at(13), at(7), at(8), at(9), at(10),
                          G().contour.ints[8], at(12), at(11), at(14)},
                         {a, b, c}};
       }},
      {"GetGridSettings", "SetGridSettings", 3, "NNNNIIS",
       [] {
         double d[4];
         int32_t i5, b6, b7;
         // The view number here has to match the 3 in this row's view field, since Set and Get are
         // called with that field. The same holds for the 5 in the snap row.
         DN_GetGridSettings(3, &d[0], &d[1], &d[2], &d[3], &i5, &b6, &b7);
         return Expected{{d, d + 4}, {i5, b6}, {Chr(b7)}};
       }},
      {"GetDraftSettings", "SetDraftSettings", -1, "NNNNNIIIII",
       [] {
         double d[5];
         int32_t i[9];
         DN_GetDraftSettings(&d[0], &d[1], &d[2], &d[3], &d[4], &i[0], &i[1], &i[2], &i[3], &i[4],
                             &i[5], &i[6], &i[7], &i[8]);
         // The macro takes the angle first and in degrees, while the export returns it second and
         // in radians. Only the last five of the nine integers belong to the pair.
         return Expected{{d[1] * kDeg, d[0], d[2], d[3], d[4]}, {i[4], i[5], i[6], i[7], i[8]}, {}};
       }},
      {"GetSnapSettings", "SetSnapSettings", 5, "NNNNNI",
       [] {
         double d[5];
         int32_t i6;
         DN_GetSnapSettings(5, &d[0], &d[1], &d[2], &d[3], &d[4], &i6);
         // The macro's fifth number is the complement of the exported angle. The generated 16.25
         // is stored so that the export gives 73.75 degrees, about 1.2872 radians, and 90 minus
         // 73.75 gives 16.25 again.
         return Expected{{d[0], d[1], d[2], d[3], 90.0 - d[4] * kDeg}, {i6}, {}};
       }},
      {"GetDesignSettings", "SetDesignSettings", -1, "NNNNNTI",
       [] {
         double d[7];
         int32_t f1, f2, kind;
         DN_GetDesignSettings(&d[0], &d[1], &d[2], &d[3], &d[4], &d[5], &d[6], &f1, &f2, &kind);
         const DesignSlopeGroup &g = G().designSlope;
         // The first two exported numbers are angles in radians, and they are the macro's fourth
         // and fifth arguments. The integer and the text are read from the slope group, where the
         // text starts at the third byte.
         return Expected{{d[2], d[3], d[4], d[0] * kDeg, d[1] * kDeg},
                         {g.int840},
                         {reinterpret_cast<const char *>(g.bytes + 2)}};
       }},
      {"GetLabelPointSettings", "SetLabelPointSettings", -1, "IIIIINNNII",
       [] {
         double d[6];
         int32_t i[8];
         DN_GetPtLabelSettings(&d[0], &d[1], &d[2], &d[3], &d[4], &d[5], &i[0], &i[1], &i[2], &i[3],
                               &i[4], &i[5], &i[6], &i[7]);
         const PointLabelSettings &s = *ptlabel_Settings();
         // The given integers are 2 to 6 and then 10 and 11, because the three numbers sit between
         // them and the generator counts positions across all kinds. The cast reads the fifth
         // integer as a signed byte, as the macro getter does.
         return Expected{{s.blockSize, s.blockAngle, d[0]},
                         {s.blockWords[0], s.blockWords[1], s.blockWords[2], i[0],
                          static_cast<int8_t>(i[2]), i[7], i[3]},
                         {}};
       }},
      {"GetLinkSettings", "SetLinkSettings", -1, "NNNIIIIIII",
       [] {
         double d[3];
         int32_t i[10];
         char names[4][40];
         DN_GetLinkSettings(&d[0], &d[1], &d[2], &i[0], &i[1], &i[2], &i[3], &i[4], &i[5], &i[6],
                            &i[7], &i[8], &i[9], names[0], names[1], names[2], names[3]);
         auto v = [&](int value) { return i[value - 4]; };
         // The three numbers come back in reverse order, and the one exported first is in radians.
         // Values 9, 12 and 13 and the four names are fetched only because the export returns
         // them.
         return Expected{
             {d[2], d[1], d[0] * kDeg}, {v(7), v(5), v(6), v(4), v(10), v(11), v(8)}, {}};
       }},
      {"GetAngleSettings", "SetAngleSettings", -1, "IIIIIIII",
       [] {
         double base;
         int32_t i[7];
         DN_GetCogoSettings(&base, &i[0], &i[1], &i[2], &i[3], &i[4], &i[5], &i[6]);
         // Direction mode, temperature and pressure units are read from the current unit system.
         // The exported base angle and the integers i[2] and i[3] are not used.
         const UnitSystemSettings &u = *settings_Current();
         return Expected{
             {},
             {i[0], i[1], u.directionMode, i[4], i[5], i[6], u.temperatureUnit, u.pressureUnit},
             {}};
       }},
      {"GetVolumeSettings", "SetVolumeSettings", -1, "IIIIIIIINNNNNNT",
       [] {
         double r[8];
         int32_t i[6]; // values 9 to 14
         char name[17];
         DN_GetVolumeSettings(&r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &r[6], &r[7], &i[0], &i[1],
                              &i[2], &i[3], &i[4], &i[5], name);
         auto v = [&](int value) { return i[value - 9]; };
         auto d = [&](int value) { return r[value - 1]; };
         // The first number passed is 22.25, since eight integers precede it, and it must appear
         // as the export's value 5. The last, 29.75, must appear as value 1. Values 7 and 8 are
         // not part of the pair.
         return Expected{
             {d(5), d(6), d(3), d(4), d(2), d(1)},
             {G().volume.ints[0], G().volume.ints[1], v(14), v(9), v(13), v(11), v(12), v(10)},
             {name}};
       }},
      {"GetLabSegLeaderInfo", "SetLabSegLeaderInfo", -1, "NIIII",
       [] {
         double offset;
         int32_t i[8];
         DN_GetSegmentLabelInfo(&offset, &i[0], &i[1], &i[2], &i[3], &i[4], &i[5], &i[6], &i[7]);
         // The export describes segment labels as a whole. The offset and the last four of its
         // eight integers are what this macro pair covers.
         return Expected{{offset}, {i[4], i[5], i[6], i[7]}, {}};
       }},
      {"GetDisplaySettings", "SetDisplaySettings", -1, "IIIIIIIIIIII",
       [] {
         double one;
         int32_t o[14]; // values 2 to 15
         DN_GetDisplaySettings(&one, &o[0], &o[1], &o[2], &o[3], &o[4], &o[5], &o[6], &o[7], &o[8],
                               &o[9], &o[10], &o[11], &o[12], &o[13]);
         auto v = [&](int value) { return o[value - 2]; };
         // The macro's twelve integers are a permutation of the export's values 2 to 8 and 11 to
         // 15. The first argument, 2, shows up as value 11, and the eighth, 9, as value 2. The
         // leading real and values 9 and 10 are ignored.
         return Expected{
             {}, {v(11), v(3), v(5), v(4), v(7), v(8), v(6), v(2), v(14), v(15), v(12), v(13)}, {}};
       }},
  };
}

class Settings : public dnltest::DbBuiltins {
protected:
  DnlHostRegisters &R() { return dnl_Registers(); }
  std::string S1(int k) { return R().s[k]; }
  // The integer result of the expression, with the registers primed after compiling (which
  // uses I1 and I2) and before the run.
  int IntPrimed(const std::string &expression, const std::function<void()> &prime) {
    // A fresh name for each call keeps the macro and its result global apart from those of earlier
    // calls. The value of the expression travels through that global, because the macro itself
    // just returns 0.
    const std::string name = Next();
    EXPECT_EQ(dnltest::Compile(name + "(; v) { g" + name + " = " + expression + "; return 0; }"),
              1);
    prime();
    int ret = 0;
    EXPECT_EQ(Run(name, &ret), 0) << S(0);
    return Global("g" + name).v.i;
  }
};

// Every pair: distinct values go in through Set, come back through Get in the tabled
// registers, and equal what the exported getters report.
TEST_F(Settings, EveryPairMovesItsFieldsBothWaysInTheTabledOrder) {
  for (const PairCase &c : Pairs()) {
    SCOPED_TRACE(c.set);
    Expected given;
    std::string args = c.view >= 0 ? std::to_string(c.view) : "";
    // The view argument is not counted in kinds. It is already in args, so the loop puts a comma
    // before the first value for pairs with a view and none for the others.
    const int count = static_cast<int>(std::strlen(c.kinds));
    for (int k = 0; k < count; ++k) {
      if (!args.empty())
        args += ", ";
      switch (c.kinds[k]) {
      case 'N':
        // Steps of 1.5 from 10.25 give quarters, which both float and double hold exactly and
        // which std::to_string prints in full. That lets the register check below demand equality
        // even for fields kept in single precision.
        given.d.push_back(10.25 + 1.5 * k);
        args += std::to_string(given.d.back());
        break;
      case 'I':
        // The position k runs over all kinds, so no two integers of a pair are equal and a swapped
        // field shows up. The largest is 16, in the contour row, which still fits fields that keep
        // just one byte.
        given.i.push_back(2 + k);
        args += std::to_string(given.i.back());
        break;
      case 'S':
        given.s.push_back(std::string(1, static_cast<char>('A' + k)));
        args += "\"" + given.s.back() + "\"";
        break;
      default:
        // Three letters, such as "Tfx" for the design text at position 5. That is short enough for
        // the text fields to hold uncut, and the middle letter tells neighbouring texts apart.
        given.s.push_back("T" + std::string(1, static_cast<char>('a' + k)) + "x");
        args += "\"" + given.s.back() + "\"";
        break;
      }
    }
    // The pairs with a view return the view number on success, and the others return 0.
    const int result = c.view >= 0 ? c.view : 0;
    EXPECT_EQ(Int(std::string(c.set) + "(" + args + ")"), result);
    EXPECT_EQ(Int(std::string(c.get) + "(" + (c.view >= 0 ? std::to_string(c.view) : "") + ")"),
              result);
    // This reads the exports from C++ and compiles no macro, so the registers still hold what the
    // Get call left. Another Int call here would disturb I1 and I2 before they are checked.
    const Expected out = c.exported();
    // The loops below index both lists by the size of given, so a size mismatch has to stop the
    // test here.
    ASSERT_EQ(out.d.size(), given.d.size());
    ASSERT_EQ(out.i.size(), given.i.size());
    ASSERT_EQ(out.s.size(), given.s.size());
    for (size_t k = 0; k < given.d.size(); ++k) {
      EXPECT_EQ(R().d[k + 1], given.d[k]) << "D" << k + 1;
      // A small tolerance is allowed on the exported side because some of these numbers were
      // converted from radians. The registers themselves must match exactly.
      EXPECT_NEAR(out.d[k], given.d[k], 1e-9) << "D" << k + 1;
    }
    for (size_t k = 0; k < given.i.size(); ++k) {
      EXPECT_EQ(R().i[k + 1], given.i[k]) << "I" << k + 1;
      EXPECT_EQ(out.i[k], given.i[k]) << "I" << k + 1;
    }
    for (size_t k = 0; k < given.s.size(); ++k) {
      EXPECT_EQ(S1(static_cast<int>(k + 1)), given.s[k]) << "S" << k + 1;
      EXPECT_EQ(out.s[k], given.s[k]) << "S" << k + 1;
    }
  }
}

// Pins the names and their order, so adding, removing or moving a builtin means changing this
// list, the count below it and the test's name together.
TEST_F(Settings, TheTableHoldsTheFiftyNineNamesInOrder) {
  const std::vector<std::string> order = {"GetTextPts",
                                          "SetTextPts",
                                          "GetSegmentLabelInfo",
                                          "SetSegmentLabelInfo",
                                          "NewLabelSegmentStyle",
                                          "SetLabelSegmentStyle",
                                          "GetLabelSegmentStyle",
                                          "GetSegLabelIndex",
                                          "GetSegLabelName",
                                          "GetStyleInfo",
                                          "SetStyleInfo",
                                          "SetPtSettings",
                                          "GetPtSettings",
                                          "SetFieldTSettings",
                                          "GetFieldTSettings",
                                          "SetPlotSettings",
                                          "GetPlotSettings",
                                          "PenMap",
                                          "GetContourSettings",
                                          "SetContourSettings",
                                          "GetGridSettings",
                                          "SetGridSettings",
                                          "GetDraftSettings",
                                          "SetDraftSettings",
                                          "GetSnapSettings",
                                          "SetSnapSettings",
                                          "GetDesignSettings",
                                          "SetDesignSettings",
                                          "GetLabelPointSettings",
                                          "SetLabelPointSettings",
                                          "GetLinkSettings",
                                          "SetLinkSettings",
                                          "GetAngleSettings",
                                          "SetAngleSettings",
                                          "GetVolumeSettings",
                                          "SetVolumeSettings",
                                          "AbbreviationSettings",
                                          "GetLabSegLeaderInfo",
                                          "SetLabSegLeaderInfo",
                                          "GetDisplaySettings",
                                          "SetDisplaySettings",
                                          "AddAreaPrecisionTable",
                                          "DeleteAreaPrecisionTable",
                                          "FindAreaPrecisionTableIndex",
                                          "GetNumAreaPrecisionTables",
                                          "GetAreaPrecisionTable",
                                          "AddDistancePrecisionTable",
                                          "DeleteDistancePrecisionTable",
                                          "FindDistancePrecisionTableIndex",
                                          "GetNumDistancePrecisionTables",
                                          "GetDistancePrecisionTable",
                                          "AddBearingPrecisionTable",
                                          "DeleteBearingPrecisionTable",
                                          "FindBearingPrecisionTableIndex",
                                          "GetNumBearingPrecisionTables",
                                          "GetBearingPrecisionTable",
                                          "GetProjectUnits",
                                          "SetProjectUnits",
                                          "GetSheetScaleFactor"};
  ASSERT_EQ(order.size(), 59u);
  std::vector<std::string> names;
  for (const DnlBuiltinRow &row : dnl_SettingsBuiltins()) {
    names.push_back(row.name);
    // The name comparison would not notice a row without a function behind it, so that is checked
    // for each row here.
    EXPECT_TRUE(row.entry) << row.name;
  }
  EXPECT_EQ(names, order);
}

// Per-unit-system fields move the current system's variant.
TEST_F(Settings, PerSystemFieldsFollowTheCurrentUnitSystem) {
  // Remembers the value held for system 0. The writes made while system 1 is current must leave it
  // alone, and the last check expects the getter to return it again.
  const double english = P().grid[2].gridValue[0][0];
  P().units.unitSystem = 1;
  EXPECT_EQ(Int("SetGridSettings(2, 1.5, 2.5, 3.5, 4.5, 7, 8, \"G\")"), 2);
  EXPECT_EQ(P().grid[2].gridValue[1][0], 1.5);
  EXPECT_EQ(P().grid[2].gridValue[0][0], english);
  EXPECT_EQ(Int("SetDraftSettings(10, 0.5, 0.25, 0.75, 1.25, 1, 2, 3, 4, 5)"), 0);
  // The first index of gridValue and the index of lineSpacing are the unit system. The third
  // number given to the drafting call, 0.75, therefore lands in slot 1, stored as a float.
  EXPECT_EQ(G().draft.lineSpacing[1], 0.75f);
  P().units.unitSystem = 0;
  EXPECT_EQ(Int("GetGridSettings(2)"), 2);
  EXPECT_EQ(R().d[1], english);
}

TEST_F(Settings, ViewsPensStartPointsAndUnits) {
  // A view outside 0-7: -1, the registers untouched, nothing stored.
  Eval(Next(),
       "SetGridSettings(3, 1.5, 2.5, 3.5, 99.5, 77, 78, \"K\"); GetGridSettings(3); "
       "gView8 = GetGridSettings(8); gView8Set = SetGridSettings(8, 0, 0, 0, 0, 0, 0, \"\");");
  EXPECT_EQ(Global("gView8").v.i, -1);
  EXPECT_EQ(Global("gView8Set").v.i, -1);
  EXPECT_EQ(R().d[1], 1.5);
  EXPECT_EQ(R().d[4], 99.5);
  EXPECT_EQ(R().i[1], 77);
  EXPECT_EQ(R().i[2], 78);
  EXPECT_EQ(S1(1), "K");
  EXPECT_EQ(Int("GetSnapSettings(-1)"), -1);
  EXPECT_EQ(Int("SetSnapSettings(8, 1, 2, 3, 4, 5, 6)"), -1);

  // The drafting angle goes in and out in degrees; the export gives radians.
  EXPECT_EQ(Int("SetDraftSettings(33.3, 0.5, 0.25, 0.75, 1.25, 1, 2, 3, 4, 5)"), 0);
  EXPECT_EQ(Int("GetDraftSettings()"), 0);
  EXPECT_NEAR(R().d[1], 33.3, 1e-5);
  // 33.3 has no exact float form, so what comes back is the nearest float widened to double, about
  // 33.2999992. The exact comparison shows that the value passes through single precision and
  // through no other rounding.
  EXPECT_EQ(R().d[1], static_cast<double>(33.3f));
  double gap, angle;
  DN_GetDraftSettings(&gap, &angle, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                      nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_NEAR(angle, 33.3 / kDeg, 1e-6);

  // One-character codes keep their first character.
  EXPECT_EQ(Int("SetPlotSettings(1, 2, 3, 4, 5, 6, 7, 8, 9, \"XYZ\", \"QR\", \"\")"), 0);
  EXPECT_EQ(Int("GetPlotSettings()"), 0);
  EXPECT_EQ(S1(1), "X");
  EXPECT_EQ(S1(2), "Q");
  EXPECT_EQ(S1(3), "");

  // With one argument PenMap reads an entry. With two it stores the new pen and returns the old
  // one, which is why each store is compared with the value read just before it.
  const int before = Int("PenMap(255)");
  EXPECT_EQ(Int("PenMap(255, 7)"), before);
  EXPECT_EQ(Int("PenMap(255)"), 7);
  const int old254 = Int("PenMap(254)");
  EXPECT_EQ(Int("PenMap(254, 263)"), old254);
  EXPECT_EQ(Int("PenMap(254)"), 7); // the low byte of 263
  EXPECT_EQ(Int("PenMap(256)"), -1);
  EXPECT_EQ(Int("PenMap(-1)"), -1);
  EXPECT_EQ(Int("PenMap(-1, 3)"), -1);
  EXPECT_FAILS("PenMap(1, 2, 3)", "Too many arguments: Line:%d 1");

  // The start point number stays within 1 and the highest allowed point number.
  for (const std::string &start :
       {std::string("0"), std::string("-4"), std::to_string(rec_Table()->maxPt + 1)}) {
    // A number out of range falls back to 1 and is not moved to the nearest limit: one above maxPt
    // gives 1 and not maxPt. The call still returns 0.
    EXPECT_EQ(Int("SetPtSettings(" + start + ", 1, 1, 1, 1)"), 0);
    EXPECT_EQ(P().points.nextPointNumber, 1) << start;
  }
  // The upper limit itself is accepted and stored unchanged.
  EXPECT_EQ(Int("SetPtSettings(" + std::to_string(rec_Table()->maxPt) + ", 1, 1, 1, 1)"), 0);
  EXPECT_EQ(P().points.nextPointNumber, rec_Table()->maxPt);

  // The first argument is the unit system, which the getter hands back as its result. The other
  // six come back in I1 to I6.
  EXPECT_EQ(Int("SetProjectUnits(1, 0, 2, 2, 1, 0, 0)"), 0);
  EXPECT_EQ(Int("GetProjectUnits()"), 1);
  const int units[6] = {0, 2, 2, 1, 0, 0};
  for (int k = 0; k < 6; ++k)
    EXPECT_EQ(R().i[1 + k], units[k]) << "I" << k + 1;
  EXPECT_EQ(Dbl("GetSheetScaleFactor()"), settings_GetSheetScaleFactor());
  EXPECT_EQ(R().d[1], settings_GetSheetScaleFactor());

  // Kinds are checked before anything is stored.
  P().fieldTrav.ftReal1 = 4.5;
  // Only the eleventh argument is wrong, a real where an integer is expected. Had the fields been
  // stored as they were read, ftReal1 would have become 1 before the failure.
  EXPECT_FAILS("SetFieldTSettings(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11.5)",
               "Bad argument type: Line:%d 0");
  EXPECT_EQ(P().fieldTrav.ftReal1, 4.5);
}

// Some setters take a short and a long form. In the short form the trailing fields keep their
// values, so each is first given a recognisable number that the call must not change.
TEST_F(Settings, CountRulesOfTheOptionalForms) {
  G().designSlope.int840 = 42;
  EXPECT_EQ(Int("SetDesignSettings(1, 2, 3, 4, 5, \"HARDER\")"), 0);
  EXPECT_EQ(G().designSlope.int840, 42);
  // Five characters of the text are kept, so "HARDER" loses its last letter.
  EXPECT_STREQ(reinterpret_cast<const char *>(G().designSlope.bytes + 2), "HARDE");
  EXPECT_EQ(Int("SetDesignSettings(1, 2, 3, 4, 5, \"SOFT\", 9)"), 0);
  EXPECT_EQ(G().designSlope.int840, 9);
  // Six or seven arguments are accepted. Both messages end in 6, the smaller of the two counts.
  EXPECT_FAILS("SetDesignSettings(1, 2, 3, 4, 5)", "Too few arguments: Line:%d 6");
  EXPECT_FAILS("SetDesignSettings(1, 2, 3, 4, 5, \"S\", 1, 2)", "Too many arguments: Line:%d 6");

  PointLabelSettings &l = *ptlabel_Settings();
  l.lastValue = 31;
  l.flag22 = 32;
  EXPECT_EQ(Int("SetLabelPointSettings(1, 2, 3, 300, -2, 0.5, 0.25, 0.125)"), 0);
  EXPECT_EQ(l.lastValue, 31);
  EXPECT_EQ(l.flag22, 32);
  EXPECT_EQ(l.value, 44); // the low byte of 300
  EXPECT_EQ(Int("GetLabelPointSettings(1, 2)"), 0);
  EXPECT_EQ(R().i[4], 44);
  EXPECT_EQ(R().i[5], -2); // read signed
  EXPECT_EQ(R().i[6], 31);
  EXPECT_EQ(R().d[3], 0.125);
  // Eight or ten arguments are valid but nine are not. The message then names the count of the
  // long form, 10. The angle setter below works the same way with six, eight and a refused seven.
  EXPECT_FAILS("SetLabelPointSettings(1, 2, 3, 4, 5, 6, 7, 8, 9)", "Too few arguments: Line:%d 10");

  EXPECT_FAILS("SetAngleSettings(1, 2, 3, 4, 5, 6, 7)", "Too few arguments: Line:%d 8");
  UnitSystemSettings &u = *settings_Current();
  u.temperatureUnit = 2;
  // The short form carries six integers and leaves the temperature unit at 2. Its sixth, 12, ends
  // up in distanceKind.
  EXPECT_EQ(Int("SetAngleSettings(1, 2, 1, 14, 3, 12)"), 0);
  EXPECT_EQ(u.temperatureUnit, 2);
  EXPECT_EQ(u.distanceKind, 12);
}

// The default text of every key of both key tables.
TEST_F(Settings, EveryAbbreviationKeySelectsItsText) {
  // Case does not matter in a key, and an item needs only enough letters to tell it from its
  // neighbours: "R" is enough for the radius, while "DE", "DO" and "DI" need two. "PXCC" still
  // finds PVCC, but "PVX" and "PVCX" find nothing. The texts are the defaults, so this test only
  // reads.
  const struct {
    const char *category, *item, *text;
  } kKeys[] = {
      {"C", "R", "Rc="},
      {"c", "DE", "^c="},
      {"C", "C", ""},
      {"C", "L", "Lc="},
      {"C", "A", " A="},
      {"C", "T", "Tc="},
      {"C", "M", "MO="},
      {"C", "DO", "Dc="},
      {"C", "B", ""},
      {"C", "DI", ""},
      {"T", "R", "RADIUS"},
      {"T", "DE", "DELTA"},
      {"T", "C", "CHORD BEARING"},
      {"T", "L", "CHORD"},
      {"T", "A", "ARC"},
      {"T", "T", "TANGENT"},
      {"T", "M", "MIDDLE ORDINATE"},
      {"T", "DO", "DEGREE OF CURVE"},
      {"T", "B", "BEARING"},
      {"T", "DI", "DISTANCE"},
      {"S", "A", "Ang="},
      {"S", "C", "LC="},
      {"S", "LO", "LT="},
      {"S", "LE", "Ls="},
      {"S", "D", "Xs="},
      {"S", "T", "Ys="},
      {"S", "E", "Ext="},
      {"S", "K", " k="},
      {"V", "PVC", "PVC"},
      {"V", "PXCC", "PVCC"},
      {"V", "pvi", "PVI"},
      {"V", "PVT", "PVT"},
      {"V", "PVR", "PVRC"},
      {"V", "S", "LOW PT"},
      {"V", "CR", "HI PT"},
      {"V", "CU", "LC"},
      {"V", "M", "MO"},
      {"V", "E", "ELEV"},
      {"V", "G", "EGL"},
      {"V", "F", "FGL"},
      {"P", "I", "PI"},
      {"P", "RA", "RP"},
      {"P", "RR", "PRC"},
      {"P", "SC", "SC"},
      {"P", "SS", "SS"},
      {"P", "ST", "ST"},
      {"P", "TS", "TS"},
      {"P", "TT", "PI"},
      {"P", "TY", "POT"},
      {"P", "CC", "CC"},
      {"P", "CS", "CS"},
      {"P", "CU", "PC"},
      // Keys that select nothing.
      {"X", "R", ""},
      {"C", "Q", ""},
      {"V", "PVX", ""},
      {"V", "PVCX", ""},
      {"P", "RX", ""},
  };
  for (const auto &k : kKeys)
    EXPECT_EQ(Str(std::string("AbbreviationSettings(\"") + k.category + "\", \"" + k.item + "\")"),
              k.text)
        << k.category << " " << k.item;
}

TEST_F(Settings, AbbreviationsAreReplacedAndCut) {
  // The form with three arguments returns the old text and stores the new one, so the default
  // "Rc=" appears here and "R=" only on the next call. Whole words work as keys too.
  EXPECT_EQ(Str("AbbreviationSettings(\"curve\", \"radius\", \"R=\")"), "Rc=");
  EXPECT_EQ(Str("AbbreviationSettings(\"C\", \"R\")"), "R=");
  const std::string fifteen = "ABCDEFGHIJKLMNO";
  for (const char *group : {"c", "p", "s", "v"}) {
    // Picks an item that exists in the group: "ss" for p, "m" for v, and "a" for both c and s.
    const std::string item = std::string(group) == "p"   ? "ss"
                             : std::string(group) == "v" ? "m"
                                                         : "a";
    Str(std::string("AbbreviationSettings(\"") + group + "\", \"" + item + "\", \"" + fifteen +
        "\")");
    // These four groups keep eight characters, so the fifteen given come back as "ABCDEFGH". The T
    // group further down has more room and returns all fifteen.
    EXPECT_EQ(Str(std::string("AbbreviationSettings(\"") + group + "\", \"" + item + "\")"),
              fifteen.substr(0, 8))
        << group;
  }
  EXPECT_EQ(Str("AbbreviationSettings(\"c\", \"rad\", \"" + fifteen + "\")"), "R=");
  EXPECT_EQ(Str("AbbreviationSettings(\"c\", \"rad\")"), fifteen.substr(0, 8));
  EXPECT_EQ(Str("AbbreviationSettings(\"T\", \"rad\", \"" + fifteen + "\")"), "RADIUS");
  EXPECT_EQ(Str("AbbreviationSettings(\"T\", \"rad\")"), fifteen);
  // Unknown keys: nothing selected, nothing changed.
  SubsystemSettings before = G();
  EXPECT_EQ(Str("AbbreviationSettings(\"X\", \"R\", \"new\")"), "");
  EXPECT_EQ(std::memcmp(&before.abbrev, &G().abbrev, sizeof before.abbrev), 0);
  EXPECT_FAILS("AbbreviationSettings(\"C\")", "Too few arguments: Line:%d 3");
  EXPECT_FAILS("AbbreviationSettings(\"C\", 1)", "Bad argument type: Line:%d 0");
}

TEST_F(Settings, SegmentLabelStyles) {
  // A new project holds six styles: the first one a macro makes is number 1.
  EXPECT_EQ(Int("GetSegmentLabelInfo()"), 0);
  EXPECT_EQ(R().i[1], 0);
  EXPECT_EQ(R().i[2], 1);
  // Returns the number of the new style, or -2 when the name is empty, is "Default" or is taken by
  // a macro-made or built-in style. Names are compared with case, so "LOTS" becomes a second style
  // beside "Lots".
  EXPECT_EQ(Int("NewLabelSegmentStyle(\"Lots\")"), 1);
  EXPECT_EQ(Int("NewLabelSegmentStyle(\"Lots\")"), -2);
  EXPECT_EQ(Int("NewLabelSegmentStyle(\"Default\")"), -2);
  EXPECT_EQ(Int("NewLabelSegmentStyle(\"\")"), -2);
  const std::string builtIn(table_Settings()->segStyles[0].name);
  // An empty name is refused on its own account, so the next check would prove nothing about
  // built-in names if this one were empty.
  ASSERT_FALSE(builtIn.empty());
  EXPECT_EQ(Int("NewLabelSegmentStyle(\"" + builtIn + "\")"), -2);
  EXPECT_EQ(Int("NewLabelSegmentStyle(\"LOTS\")"), 2);
  EXPECT_EQ(Int("GetSegLabelIndex(\"LOTS\")"), 2);
  EXPECT_EQ(Int("GetSegLabelIndex(\"lots\")"), -1);
  EXPECT_EQ(Str("GetSegLabelName(1)"), "Lots");
  // An unknown number gives an empty string and also empties S1, so the name from the call before
  // does not linger there.
  EXPECT_EQ(Str("GetSegLabelName(9)"), "");
  EXPECT_EQ(S1(1), "");

  // New: every position left out, placements 50, options 0, the current text style.
  EXPECT_EQ(Int("GetLabelSegmentStyle(1)"), 0);
  for (int k = 1; k <= 10; ++k)
    EXPECT_EQ(R().i[k], -128) << k;
  const int fresh[8] = {style_GetCurrent(), 50, 50, 50, 0, 0, 0, 0};
  for (int k = 0; k < 8; ++k)
    EXPECT_EQ(R().i[11 + k], fresh[k]) << 11 + k;
  EXPECT_EQ(S1(1), "Lots");

  // The setter returns 0 when it accepts the call, 1 when a value is out of range and -1 when the
  // position is taken or the style does not exist. DELTA now holds position 3, so RADIUS may not
  // have it. DIST_POS may, and then blocks BRG_POS in the same way.
  EXPECT_EQ(Int("SetLabelSegmentStyle(1, \"delta\", 3)"), 0);
  EXPECT_EQ(Int("SetLabelSegmentStyle(1, \"RADIUS\", 3)"), -1);
  EXPECT_EQ(Int("SetLabelSegmentStyle(1, \"RADIUS\", 128)"), 0);
  EXPECT_EQ(Int("SetLabelSegmentStyle(1, \"DIST_POS\", 3)"), 0); // line items apart
  EXPECT_EQ(Int("SetLabelSegmentStyle(1, \"BRG_POS\", 3)"), -1);
  EXPECT_EQ(Int("SetLabelSegmentStyle(1, \"BRG_POS\", 129)"), 1);
  EXPECT_EQ(Int("SetLabelSegmentStyle(1, \"BRG_POS\", -2)"), 0);
  EXPECT_EQ(Int("SetLabelSegmentStyle(1, \"ARC_PLACE\", 101)"), 1);
  EXPECT_EQ(Int("SetLabelSegmentStyle(1, \"ARC_PLACE\", 100)"), 0);
  EXPECT_EQ(Int("SetLabelSegmentStyle(1, \"BRG_FMT\", 0)"), 1);
  EXPECT_EQ(Int("SetLabelSegmentStyle(1, \"DIST_SUFIX\", 3)"), 0);
  EXPECT_EQ(Int("SetLabelSegmentStyle(1, \"MARK_ENDS\", -9)"), 0);
  // An unknown key is not an error: the call returns 0 for a number and for a text alike.
  EXPECT_EQ(Int("SetLabelSegmentStyle(1, \"NOSUCHKEY\", 5000)"), 0);
  EXPECT_EQ(Int("SetLabelSegmentStyle(1, \"NOSUCHKEY\", \"text\")"), 0);
  // The name is cut to fifteen characters, as the read-back below shows.
  EXPECT_EQ(Int("SetLabelSegmentStyle(1, \"name\", \"A very long style name\")"), 0);
  EXPECT_EQ(Int("SetLabelSegmentStyle(3, \"DELTA\", 1)"), -1);
  EXPECT_EQ(Int("SetLabelSegmentStyle(-1, \"DELTA\", 1)"), -1);
  EXPECT_FAILS("SetLabelSegmentStyle(1, \"DELTA\", 1.5)", "Bad argument type: Line:%d 0");

  EXPECT_EQ(Int("GetLabelSegmentStyle(1)"), 0);
  EXPECT_EQ(R().i[7], 3);    // DELTA
  EXPECT_EQ(R().i[8], -128); // RADIUS: 128 is stored as the byte -128
  EXPECT_EQ(R().i[9], 3);
  EXPECT_EQ(R().i[10], -2);
  EXPECT_EQ(R().i[12], 100);
  EXPECT_EQ(R().i[15], 3);
  EXPECT_EQ(R().i[18], -9);
  EXPECT_EQ(S1(1), "A very long sty");

  // I11 is given a marker so that a refused call can be seen to leave it alone. The next call
  // relies on the same 55, since compiling touches only I1 and I2.
  EXPECT_EQ(IntPrimed("GetLabelSegmentStyle(-1)", [&] { R().i[11] = 55; }), 1);
  EXPECT_EQ(R().i[11], 55);
  EXPECT_EQ(Int("GetLabelSegmentStyle(3)"), 1); // the number of macro styles
  EXPECT_EQ(R().i[11], 55);

  // The current style and the settings of the segment labels.
  EXPECT_EQ(Int("SetSegmentLabelInfo(3, 1, 2, \"a\", \"b\", \"c\", \"d\")"), 1);
  EXPECT_EQ(Int("SetSegmentLabelInfo(2, 4, 5, \"ft\", \"feet\", \"m\", \"metres!\")"), 0);
  EXPECT_EQ(Int("GetSegmentLabelInfo()"), 2);
  EXPECT_EQ(R().i[1], 2);
  EXPECT_EQ(R().i[2], 3);
  EXPECT_EQ(R().i[3], 4);
  EXPECT_EQ(R().i[4], 5);
  // The four texts start at S0 and not S1, so the last of them is found in S3.
  EXPECT_EQ(std::string(R().s[0]), "ft");
  EXPECT_EQ(S1(3), "metres!");
  // Internally the six built-in styles take indexes 0 to 5 and macro style n is index n + 5, so
  // number 2 is stored as 7.
  EXPECT_EQ(table_Settings()->segInfo.currentStyle, 7);
  table_Settings()->segInfo.currentStyle = 2; // a built-in style
  EXPECT_EQ(Int("GetSegmentLabelInfo()"), 0);
  EXPECT_EQ(R().i[1], 0);
}

TEST_F(Settings, PrecisionTables) {
  // There are lists for systems 0 and 1 only. Any other number makes the calls return 0, and that
  // includes Find, whose answer for a value without an entry is -1.
  EXPECT_EQ(Int("FindDistancePrecisionTableIndex(2, 1)"), 0);
  EXPECT_EQ(Int("AddDistancePrecisionTable(-1, 1, 1, 2, 3)"), 0);
  // Emptied first, so that the indexes and counts below do not depend on the entries a new project
  // starts with.
  settings_System(0)->distanceTable.clear();
  EXPECT_EQ(Int("FindDistancePrecisionTableIndex(0, 1)"), -1);
  EXPECT_EQ(Int("AddDistancePrecisionTable(0, 100, 1, 2, 3)"), 1);
  // Entries are kept in rising order of threshold whatever the order of adding, so 10 becomes
  // index 0 and 100 moves to index 1. Find returns the first entry whose threshold is not below
  // the value: 5 gives 0, 50 gives 1, and 500 is beyond the last and gives -1.
  EXPECT_EQ(Int("AddDistancePrecisionTable(0, 10, 4, 5, 6)"), 1);
  EXPECT_EQ(Int("GetNumDistancePrecisionTables(0)"), 2);
  EXPECT_EQ(Int("FindDistancePrecisionTableIndex(0, 50)"), 1);
  EXPECT_EQ(Int("FindDistancePrecisionTableIndex(0, 5)"), 0);
  EXPECT_EQ(Int("FindDistancePrecisionTableIndex(0, 500)"), -1);
  EXPECT_EQ(Int("FindDistancePrecisionTableIndex(0, -9.99e29)"), -1);
  EXPECT_EQ(Int("GetDistancePrecisionTable(0, 0)"), 1);
  EXPECT_EQ(R().d[1], 10.0);
  EXPECT_EQ(R().i[3], 6);
  // A marker value: index 2 is past the two entries, so the getter must return 0 and leave D1 as
  // it is.
  R().d[1] = 1.25;
  EXPECT_EQ(Int("GetDistancePrecisionTable(0, 2)"), 0);
  EXPECT_EQ(R().d[1], 1.25);
  EXPECT_EQ(Int("DeleteDistancePrecisionTable(0, 2)"), 0);
  EXPECT_EQ(Int("DeleteDistancePrecisionTable(0, 0)"), 1);
  EXPECT_EQ(Int("GetNumDistancePrecisionTables(0)"), 1);
  EXPECT_EQ(Int("GetNumDistancePrecisionTables(7)"), 0);

  // Areas: list 0 and any other list; a threshold 0.00005 from an entry replaces it.
  std::vector<AreaPrecisionEntry> &second = settings_System(1)->largeAreaTable;
  second.clear();
  EXPECT_EQ(Int("AddAreaPrecisionTable(1, 5, 2.0, 1, 2, 3, 4)"), 1);
  EXPECT_EQ(Int("AddAreaPrecisionTable(1, 5, 2.00005, 5, 6, 7, 8)"), 1);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].values[3], 8);
  EXPECT_EQ(Int("GetNumAreaPrecisionTables(1, 9)"), 1);
  EXPECT_EQ(Int("GetAreaPrecisionTable(1, 1, 0)"), 1);
  EXPECT_EQ(R().d[1], 2.00005);
  EXPECT_EQ(R().i[4], 8);
  EXPECT_EQ(Int("FindAreaPrecisionTableIndex(1, 1, 1.5)"), 0);
  EXPECT_EQ(Int("FindAreaPrecisionTableIndex(3, 1, 1.5)"), 0);
  EXPECT_EQ(Int("DeleteAreaPrecisionTable(1, 1, 0)"), 1);
  EXPECT_EQ(Int("GetNumAreaPrecisionTables(1, 1)"), 0);

  settings_System(1)->bearingTable.clear();
  // Bearing tables take a system and a threshold like the distance tables, with no list argument.
  // A value of 29.5 falls under the only threshold, 30, and finds index 0.
  EXPECT_EQ(Int("AddBearingPrecisionTable(1, 30, 1, 2, 3)"), 1);
  EXPECT_EQ(Int("FindBearingPrecisionTableIndex(1, 29.5)"), 0);
  EXPECT_EQ(Int("GetBearingPrecisionTable(1, 0)"), 1);
  EXPECT_EQ(R().d[1], 30.0);
  EXPECT_EQ(Int("DeleteBearingPrecisionTable(1, 0)"), 1);
  EXPECT_EQ(Int("GetNumBearingPrecisionTables(1)"), 0);
}

TEST_F(Settings, ConvertSegmentLabelsChecksTheLayer) {
  // With error checking off, as here, a layer that does not exist simply gives 0. The end of the
  // test repeats the call with checking on.
  EXPECT_EQ(Int("ConvertSegmentLabels(-1, 9999)"), 0);
  EXPECT_EQ(Int("ConvertSegmentLabels(-1, 0)"), 0); // no set carries a segment label
  // A set whose first segment carries a label of style 6 (the first macro-made one).
  ASSERT_EQ(Int("NewLabelSegmentStyle(\"Lots\")"), 1);
  corvex::testing::AddTestPoint(2, nullptr, 10, 0, 0);
  corvex::testing::AddTestPoint(3, nullptr, 20, 0, 0);
  const int set = Int("NewSetRec(0, 0, 1, 2)");
  ASSERT_GT(set, 0);
  EXPECT_EQ(Int("AddPtSet(" + N(set) + ", 3)"), 3);
  auto *body = static_cast<SetBody *>(rec_GetBody(set));
  ASSERT_GE(body->styles.size(), 2u);
  // The label is planted by hand: the style index goes into the first entry of styles, and bit 30
  // is set in the first element.
  body->styles[0] = 6;
  body->Elements()[0] |= 1u << 30;
  const int32_t before = rec_HighWater();
  // Returns the number of labels converted. Each one turns into a text record, so the highest
  // record number rises by one here.
  EXPECT_EQ(Int("ConvertSegmentLabels(-1, 0)"), 1);
  EXPECT_EQ(rec_HighWater(), before + 1); // the label text
  // The body is looked up again because the conversion has added a record since the pointer was
  // taken. The style is back to 0, and so the second conversion finds nothing to do.
  EXPECT_EQ(static_cast<SetBody *>(rec_GetBody(set))->styles[0], 0);
  EXPECT_EQ(Int("ConvertSegmentLabels(-1, 0)"), 0);
  EXPECT_EQ(Int("ErrorChecking(1)"), 1);
  // The same call that returned 0 at the start now stops the macro with an error, and the text of
  // that error is what gets checked.
  const std::string failed = Fails("ConvertSegmentLabels(-1, 9999)");
  EXPECT_NE(failed.find("Invalid database access"), std::string::npos) << failed;
}

TEST_F(Settings, AcceptanceMacroDoublesTheContourIntervalAndMakesAStyle) {
  corvex::testing::DnlTestHost testHost;
  // The macro and its expected output are found beside this source file through __FILE__, so the
  // source tree has to be present where the test runs.
  const std::filesystem::path data = std::filesystem::path(__FILE__).parent_path() / "data";
  ASSERT_EQ(testHost.Compile((data / "settings.dnl").string()), 1) << S(0) << S(1);
  // Sets the registers after compiling and before running, because compiling uses some of them and
  // the transcript has to start from a known state.
  corvex::testing::DnlTestHost::Prime();
  const corvex::testing::DnlTestHost::Run run = testHost.Execute("settings");
  EXPECT_EQ(corvex::testing::DnlTestHost::Transcript(run),
            corvex::testing::ReadFile((data / "settings.expected").string()));
  // Leaves view 0 current for whatever runs after this test.
  view_SetCurrent(0);
}

} // namespace
