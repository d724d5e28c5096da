// The text and format builtins and the named keyed array builtins, run from compiled macros.
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "roads/alignments.h"
#include "core/records/sets.h"
#include "core/runtime/settings.h"
#include "core/runtime/fmt.h"
#include "edit/parse.h"
#include "macro/tests/dnl_builtins_util.h"
#include "testing/engine_fixture.h"
#include "testing/test_points.h"

namespace {

// Calls the text, format, parser and keyed array builtins from compiled macros and checks them
// against fixed values or against the engine functions that do the same work. Many of these
// builtins answer twice, with a result and with the host registers I, D and S, so the registers
// are read right after the call, before another can overwrite them. Texts needs only a project,
// while KeyedArrays also creates a set record that can carry items.
class Texts : public dnltest::Builtins {
protected:
  corvex::testing::CurrentProject project;
};

TEST_F(Texts, StringHandling) {
  // Positions count from 1. A start outside the text, 0 or 7 here, gives the whole text back, and
  // a length that is negative or too large runs to the end.
  EXPECT_EQ(Str("SubString(\"abcdef\", 2, 3)"), "bcd");
  EXPECT_EQ(Str("SubString(\"abcdef\", 0, 3)"), "abcdef");
  EXPECT_EQ(Str("SubString(\"abcdef\", 5, 9)"), "ef");
  EXPECT_EQ(Str("SubString(\"abcdef\", 2, -1)"), "bcdef");
  EXPECT_EQ(Str("SubString(\"abcdef\", 7, 1)"), "abcdef");
  // The position counts from 1, so 0 is free to mean not found; an empty pattern is found at 1.
  EXPECT_EQ(Int("IndexString(\"abcabc\", \"ca\")"), 3);
  EXPECT_EQ(Int("IndexString(\"abcabc\", \"x\")"), 0);
  EXPECT_EQ(Int("IndexString(\"abcabc\", \"\")"), 1);
  // The 9 makes sure the call itself writes I1. Only the first match is replaced, and I1 gets its
  // offset counted from 0, unlike IndexString: the first "-" of "a-b-c" is at 1, and -1 means no
  // match.
  dnl_Registers().i[1] = 9;
  EXPECT_EQ(Str("ReplaceSubString(\"a-b-c\", \"-\", \"+\")"), "a+b-c");
  EXPECT_EQ(dnl_Registers().i[1], 1);
  EXPECT_EQ(Str("ReplaceSubString(\"a-b-c\", \"x\", \"+\")"), "a-b-c");
  EXPECT_EQ(dnl_Registers().i[1], -1);
  // Matching respects case and must cover the whole name; "?" stands for exactly one character, so
  // "abb" does not fit "?b".
  EXPECT_EQ(Int("WildnameString(\"P*.txt\", \"Pipe.txt\")"), 1);
  EXPECT_EQ(Int("WildnameString(\"P*.txt\", \"pipe.txt\")"), 0);
  EXPECT_EQ(Int("WildnameString(\"?b\", \"ab\")"), 1);
  EXPECT_EQ(Int("WildnameString(\"?b\", \"abb\")"), 0);
  EXPECT_EQ(Str("TrimString(\"  ab c  \")"), "ab c");
  // Only spaces are trimmed: the tab behind the leading space stays.
  EXPECT_EQ(Str("TrimString(\" \\tab \")"), "\tab");
  EXPECT_EQ(Str("GetTextLine(2, \"one\\ntwo\")"), "two");
  EXPECT_EQ(Str("GetTextLine(3, \"one\\ntwo\")"), "");
  // Four backslashes here are two in the macro source and one in the text the builtin sees.
  EXPECT_EQ(Int("TextHasEatCodes(\"a \\\\SUB{x}\")"), 1);
  EXPECT_EQ(Int("TextHasEatCodes(\"plain\")"), 0);
}

// Both texts double from 1 to 2048 characters in step. Replacing the first "x" by the 2048 dashes
// leaves 2047 of the old characters, 4095 in all.
TEST_F(Texts, ReplacingInTwoLongTextsReturnsTheWholeResult) {
  // 2048 + 2048 - 1 characters: more than the 3000-byte work buffer holds.
  Eval("tLong", "v = \"x\"; f = \"-\";\n"
                "while (strlen(v) < 2048) { v = v + v; f = f + f; }\n"
                "gLongOut = ReplaceSubString(v, \"x\", f);");
  const std::string out = dnltest::Text(Global("gLongOut"));
  EXPECT_EQ(out.size(), 2048u + 2048u - 1u);
  EXPECT_EQ(out.substr(0, 2048), std::string(2048, '-'));
  EXPECT_EQ(dnl_Registers().i[1], 0);
}

TEST_F(Texts, ParsersAndPointNumbers) {
  DnlHostRegisters &x = dnl_Registers();
  // The registers set inside the macro (its start sets I1 to I4).
  Eval("tPs", "_i(1, 41); _i(2, 42); _d(1, 4.5); gPs = ParseStation(\"\", 0);");
  // An empty station gives 1 and leaves the registers as they were, while a parsed one gives 0.
  // ParsePtNum and ParsePressure below work the other way round, with 1 for a parsed text.
  EXPECT_EQ(Global("gPs").v.i, 1);
  EXPECT_EQ(x.i[1], 41);
  EXPECT_EQ(x.i[2], 42);
  EXPECT_EQ(x.d[1], 4.5);
  EXPECT_EQ(Int("ParseStation(\"12.5\", 12)"), 0);
  EXPECT_DOUBLE_EQ(x.d[1], 12.5);
  EXPECT_EQ(x.i[2], 1);
  EXPECT_EQ(Int("ParsePtNum(\"17\")"), 1);
  EXPECT_EQ(x.i[1], 17);
  EXPECT_EQ(Str("FormatPtNum(17)"), "17");
  EXPECT_FAILS("FormatPtNum()", "Too few arguments: Line:%d 1");
  EXPECT_FAILS("ParsePtNum(\"1\", 2)", "Too many arguments: Line:%d 1");
  // An empty pressure clears D1, where an empty station kept it; the 4.5 makes the difference
  // visible.
  x.d[1] = 4.5;
  EXPECT_EQ(Int("ParsePressure(\"\", 0)"), 0);
  EXPECT_EQ(x.d[1], 0.0);
  EXPECT_EQ(Int("ParsePressure(\"1013.25\", 0)"), 1);
  // The expected value comes from the engine's parser, so the test holds no conversion of its own.
  // The text is an array because the parser takes a writable pointer.
  char text[] = "1013.25";
  double pressure = 0;
  int unit = 0;
  ASSERT_EQ(parse_Pressure(text, 0, &pressure, &unit), 1);
  EXPECT_DOUBLE_EQ(x.d[1], pressure);
  EXPECT_EQ(x.i[1], 0);
  // Arguments 3 to 5 unchecked: a string reads as 0 (the view), a double truncated.
  EXPECT_EQ(Int("ParseCoordinates(0, 0, 12.9, \"k\", 0, \"10,20\")"), 0);
  // The first argument is checked, unlike the third to fifth: a string there stops the macro.
  EXPECT_FAILS("ParseCoordinates(\"0\", 0, 12, 1, 0, \"10,20\")", "Bad argument type: Line:%d 5");
}

TEST_F(Texts, AscTimeIsTheCLibraryForm) {
  const std::string text = Str("AscTime()");
  EXPECT_EQ(text.size(), 25u);
  // Only the form can be checked, as the time changes between runs. A day below 10 is padded with
  // a space, and the 25 characters include the closing newline.
  EXPECT_TRUE(std::regex_match(
      text, std::regex("(Sun|Mon|Tue|Wed|Thu|Fri|Sat) "
                       "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ 123][0-9] "
                       "[0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4}\n")))
      << text;
}

TEST_F(Texts, FormsAndTheirCounts) {
  // The optional arguments of AngleString come as a pair: three or five are accepted, four are too
  // few. BearingString likewise takes two or five.
  EXPECT_FAILS("AngleString(0, 1.5, 2, 3)", "Too few arguments: Line:%d 5");
  EXPECT_FAILS("BearingString(0)", "Too few arguments: Line:%d 5");
  EXPECT_FAILS("DistanceString(0, \"H\", \"H\", 1)", "Too few arguments: Line:%d 6");
  EXPECT_FAILS("VerticalString(0, 1, 2, 12, 5, 1.5)", "Bad argument type: Line:%d 0");
  EXPECT_FAILS("PressureString(1, 0, 0, 1, 1)", "Too many arguments: Line:%d 4");
  EXPECT_FAILS("StaString()", "Too few arguments: Line:%d 2");
  // This value formats as an empty text, not as a number.
  EXPECT_EQ(Str("StaString(-9.99e29)"), "");
}

// The buffer starts as zeros, so a formatter that writes nothing gives an empty string. The
// formatter is not told the size, so its text must fit in 400 characters.
std::string Formatted(const std::function<void(char *)> &format) {
  char text[400] = {};
  format(text);
  return text;
}

TEST_F(Texts, FormattersTakeTheArgumentsAndTheProjectsDecimals) {
  using namespace corvex;
  // Stands for the optional value that a short macro call leaves out, as in BearingString with two
  // arguments.
  const double unset = kUnsetValue;
  for (int system = 0; system < kUnitSystems; ++system) {
    SCOPED_TRACE(system);
    settings_Get()->units.unitSystem = system;
    UnitSystemSettings *s = settings_Current();
    // Fetched again on each pass, after the unit system is set, so that the decimals go into the
    // settings of that system.
    ASSERT_NE(s, nullptr);
    // Distinct decimals per quantity and per unit system.
    for (int k = 0; k < kPrecisionCount; ++k)
      s->precision.decimals[k] = (k + system * 3) % 5;
    // The macro calls never pass a direction mode; BearingString must take it from the settings,
    // which differ from pass to pass.
    s->directionMode = system;
    // Quantity 2 has 2 decimals in system 0 and (2 + 3) % 5 = 0 in system 1, so decimals taken
    // from the wrong system change the text.
    auto dec = [&](int k) { return s->precision.decimals[k]; };
    const int mode = s->directionMode;
    // Pairs a macro call with the direct call that must give the same text. Where the macro leaves
    // the decimals out, the project's count for that quantity is expected. For VerticalString the
    // form picks the quantity: 1 vertical, 3 percent, 5 ratio, 7 distance, and 9 uses 0 decimals.
    const std::vector<std::pair<std::string, std::function<void(char *)>>> cases = {
        {"DistanceString(0, \"Horz\", \"Slope\", 100, 80)",
         [&](char *t) {
           // The macro's first argument is the third one here, and the form names become codes.
           fmt_Distance(100, 80, 0, FMT_DIST_HORZ, FMT_DIST_SLOPE, dec(kDecDistance), t);
         }},
        {"DistanceString(1, \"h\", \"Horz\", 100.25, 80)",
         [&](char *t) {
           // A single small letter selects the same form as the full name.
           fmt_Distance(100.25, 80, 1, FMT_DIST_HORZ, FMT_DIST_HORZ, dec(kDecDistance), t);
         }},
        {"DistanceString(-1, 13, 12, 100, 80.5, 4)",
         [&](char *t) { fmt_Distance(100, 80.5, -1, 13, 12, 4, t); }},
        {"VerticalString(0, 1, 88.5, 12, 100)",
         [&](char *t) { fmt_Vertical(0, 1, 88.5, 12, 100, dec(kDecVertical), t); }},
        {"VerticalString(0, 3, 88.5, 12, 100, 7)",
         [&](char *t) { fmt_Vertical(0, 3, 88.5, 12, 100, dec(kDecPercent), t); }},
        {"VerticalString(0, 5, 88.5, 12, 100)",
         [&](char *t) { fmt_Vertical(0, 5, 88.5, 12, 100, dec(kDecRatio), t); }},
        {"VerticalString(0, 7, 88.5, 12, 100)",
         [&](char *t) { fmt_Vertical(0, 7, 88.5, 12, 100, dec(kDecDistance), t); }},
        {"VerticalString(0, 9, 88.5, 12, 100)",
         [&](char *t) { fmt_Vertical(0, 9, 88.5, 12, 100, 0, t); }},
        {"BearingString(0, 45.123)",
         [&](char *t) { fmt_Bearing(45.123, unset, 0, dec(kDecAngle), mode, 0, t); }},
        {"BearingString(1, 45.123, 100, 2, 1)",
         [&](char *t) { fmt_Bearing(45.123, 100, 1, 2, mode, 1, t); }},
        {"AngleString(0, 45.123, 3)", [&](char *t) { fmt_Angle(0, 45.123, unset, 3, 0, t); }},
        {"AngleString(0, 45.123, 3, 10, 1)", [&](char *t) { fmt_Angle(0, 45.123, 10, 3, 1, t); }},
        {"PressureString(1013.256, 0, 0)",
         [&](char *t) { fmt_Pressure(1013.256, 0, 0, dec(kDecPressure), t); }},
        {"PressureString(1013.256, 1, 2, 1)", [&](char *t) { fmt_Pressure(1013.256, 1, 2, 1, t); }},
        {"TemperatureString(21.537, 1, 0)",
         [&](char *t) { fmt_Temperature(21.537, 1, 0, dec(kDecTemperature), t); }},
        {"TemperatureString(21.537, 0, 2, 2)",
         [&](char *t) { fmt_Temperature(21.537, 0, 2, 2, t); }},
        {"StaString(1234.5)", [&](char *t) { road_FormatStation(1234.5, -1, 0, t); }},
        {"StaString(1234.5, -1)", [&](char *t) { road_FormatStation(1234.5, -1, 0, t); }},
    };
    // The lambdas refer to locals of this pass, so they have to run before it ends.
    for (const auto &[call, expected] : cases)
      EXPECT_EQ(Str(call), Formatted(expected)) << call;
  }
  settings_Get()->units.unitSystem = 0;
}

class KeyedArrays : public dnltest::Builtins {
protected:
  void SetUp() override {
    dnltest::Builtins::SetUp();
    // The point member keeps the record made last, that of point 2; the tests use it as a record
    // that cannot carry items.
    for (int32_t k = 1; k <= 2; ++k)
      point = corvex::testing::AddTestPoint(k, nullptr, k, k, 0);
    int32_t points[2] = {1, 2};
    int32_t error = 0;
    set = dntype_NewSetRec(0, 2, points, &error);
    ASSERT_GT(set, 0);
  }
  // Puts the record numbers in place of SET and POINT, which are known only at run time. The
  // search respects case, so names such as NKA_GetItemInt stay whole, but a capital SET inside a
  // quoted text would be replaced too. The loops end because digits never contain either word.
  std::string Rec(const std::string &call) {
    std::string text = call;
    for (size_t at; (at = text.find("SET")) != std::string::npos;)
      text.replace(at, 3, std::to_string(set));
    for (size_t at; (at = text.find("POINT")) != std::string::npos;)
      text.replace(at, 5, std::to_string(point));
    return text;
  }
  corvex::testing::CurrentProject project;
  int32_t point = 0, set = 0;
};

TEST_F(KeyedArrays, IndexNames) {
  const DnlHostRegisters &x = dnl_Registers();
  EXPECT_EQ(Int("NKA_DefineIndex(\"Owners\")"), 0);
  const int owners = x.i[1];
  // Defining a name again is no error: it gives the index it already has.
  EXPECT_EQ(Int("NKA_DefineIndex(\"Owners\")"), 0);
  EXPECT_EQ(x.i[1], owners);
  EXPECT_EQ(x.i[2], 0);
  EXPECT_EQ(Int("NKA_FindIndex(\"OWNERS\")"), owners);
  // Sixteen characters are too many for an index name: the result is 1 and I1 is -1.
  EXPECT_EQ(Int("NKA_DefineIndex(\"ABCDEFGHIJKLMNOP\")"), 1);
  EXPECT_EQ(x.i[1], -1);
  EXPECT_EQ(Int("NKA_DefineIndex(\"Parcels\")"), 0);
  EXPECT_EQ(Int("NKA_GetNumberIndex()"), 2);
  // Deleting frees the slot but does not shorten the table, so the number stays 2 and the next new
  // name, "Roads", takes the free slot 0 instead of a third one.
  EXPECT_EQ(Int("NKA_DeleteIndex(" + std::to_string(owners) + ")"), 0);
  EXPECT_EQ(Int("NKA_GetNumberIndex()"), 2);
  EXPECT_EQ(Int("NKA_DefineIndex(\"Roads\")"), 0);
  EXPECT_EQ(x.i[1], 0);
  EXPECT_EQ(Str("NKA_GetIndex(0)"), "Roads");
  EXPECT_STREQ(x.s[1], "Roads");
  EXPECT_EQ(Str("NKA_GetIndex(7)"), "");
  EXPECT_EQ(x.i[1], 1);
  EXPECT_EQ(Int("NKA_DeleteIndex(7)"), 1);
  EXPECT_FAILS("NKA_DeleteIndex(\"x\")", "Bad argument type: Line:%d 0");
}

TEST_F(KeyedArrays, Items) {
  const DnlHostRegisters &x = dnl_Registers();
  ASSERT_EQ(Int("NKA_DefineIndex(\"Owners\")"), 0);
  // The calls below use index 0 as a literal, so the test stops here if the name got another.
  ASSERT_EQ(x.i[1], 0);
  // Only set and attribute records carry items.
  EXPECT_EQ(Int(Rec("NKA_PutItemInt(POINT, 0, 5, 3, 7)")), 1);
  // The refusal shows only in the result; I1 stays 0, while the type conflict below puts 161
  // there.
  EXPECT_EQ(x.i[1], 0);
  EXPECT_EQ(Int(Rec("NKA_PutItemString(SET, 0, 5, 1, \"Lee\")")), 0);
  EXPECT_EQ(x.i[2], 0);
  // Key 5 already holds a text of type 1, so an integer of type 3 is refused and "Lee" stays. Key
  // 6 below shows that a second value of the same type replaces the first.
  EXPECT_EQ(Int(Rec("NKA_PutItemInt(SET, 0, 5, 3, 7)")), 1);
  EXPECT_EQ(x.i[1], 161);
  EXPECT_EQ(Str(Rec("NKA_GetItemString(SET, 0, 5)")), "Lee");
  EXPECT_EQ(x.i[1], 0);
  EXPECT_STREQ(x.s[1], "Lee");
  EXPECT_EQ(Int(Rec("NKA_GetItemType(SET, 0, 5)")), 1);
  EXPECT_EQ(Int(Rec("NKA_PutItemInt(SET, 0, 6, 3, 7)")), 0);
  EXPECT_EQ(Int(Rec("NKA_PutItemInt(SET, 0, 6, 3, 9)")), 0);
  EXPECT_EQ(Int(Rec("NKA_GetItemInt(SET, 0, 6)")), 9);
  EXPECT_EQ(x.i[2], 9);
  // Type 12 takes a double; the integer 3 is converted and comes back as 3.0. Type 3, used for
  // integers above, is refused by this builtin.
  EXPECT_EQ(Int(Rec("NKA_PutItemDbl(SET, 0, 7, 12, 3)")), 0);
  EXPECT_EQ(x.d[1], 3.0);
  EXPECT_EQ(Dbl(Rec("NKA_GetItemDbl(SET, 0, 7)")), 3.0);
  EXPECT_EQ(Int(Rec("NKA_PutItemDbl(SET, 0, 7, 3, 3)")), 1); // not a double type
  // A missing key has type 0, and I1 is 1.
  EXPECT_EQ(Int(Rec("NKA_GetItemType(SET, 0, 99)")), 0);
  EXPECT_EQ(x.i[1], 1);
  EXPECT_EQ(Int(Rec("NKA_DeleteItem(SET, 0, 6)")), 0);
  EXPECT_EQ(Int(Rec("NKA_DeleteItem(SET, 0, 6)")), 1);
  EXPECT_EQ(x.i[1], 1);
  // A 300-character text keeps its first 255.
  Eval("kLong", "v = \"x\"; while (strlen(v) < 300) v = v + v;\n" +
                    Rec("gPut = NKA_PutItemString(SET, 0, 8, 2, SubString(v, 1, 300));\n"
                        "gGot = NKA_GetItemString(SET, 0, 8);"));
  // The put succeeds although the text is cut. In the macro v doubles to 512 characters, and
  // SubString takes 300 of them.
  EXPECT_EQ(Global("gPut").v.i, 0);
  EXPECT_EQ(dnltest::Text(Global("gGot")), std::string(255, 'x'));
  EXPECT_FAILS(Rec("NKA_PutItemDbl(SET, 0, 7, 12, \"3\")"), "Bad argument type: Line:%d 0");
}

} // namespace
