// The project-variable, view-property, unit and plot-buffer builtins.
#include <filesystem>
#include <string>

#include "core/runtime/settings.h"
#include "core/records/views.h"
#include "macro/tests/dnl_builtins_util.h"
#include "testing/dnl_test_host.h"
#include "testing/engine_fixture.h"

namespace {

// Runs short macros through the builtins and checks two results of each call: the integer it
// returns and the exchange registers it leaves behind. The registers keep their contents from one
// call to the next, so a check must come before a later call that writes the same register, and
// several checks rely on values left by an earlier call. The expected errors are message formats
// in which the line number stays open. The last test compiles a whole macro file and compares its
// transcript with a stored one.
class Variables : public dnltest::Builtins {
protected:
  corvex::testing::CurrentProject project;
};

TEST_F(Variables, StoredReadAndReplaced) {
  // A reference, not a copy: each check below sees the registers as the latest call left them.
  const DnlHostRegisters &x = dnl_Registers();
  // The result is the type stored: 1 integer, 2 double, 3 text, and 0 when nothing was stored.
  EXPECT_EQ(Int("PutProjectVar(\"width\", 12)"), 1);
  EXPECT_EQ(Int("GetProjectVar(\"WIDTH\")"), 1);
  EXPECT_EQ(x.i[1], 12);
  EXPECT_EQ(x.i[2], 1);
  EXPECT_EQ(x.d[1], 12.0);
  // Same variable in another case, so the value and its type are replaced, from 1 to 3.
  EXPECT_EQ(Int("PutProjectVar(\"Width\", \"wide\")"), 3);
  EXPECT_EQ(Int("GetProjectVar(\"width\")"), 3);
  EXPECT_STREQ(x.s[1], "wide");
  EXPECT_EQ(Int("PutProjectVar(\"rate\", 2.5)"), 2);
  EXPECT_EQ(Int("GetProjectVar(\"rate\")"), 2);
  EXPECT_EQ(x.d[1], 2.5);
  // A missing name: 0, I2 = 0, the other registers as the macro left them.
  Eval("vMiss", "_i(1, 41); _d(1, 4.5); _s(1, \"kept\"); gMiss = GetProjectVar(\"none\");");
  EXPECT_EQ(Global("gMiss").v.i, 0);
  EXPECT_EQ(x.i[2], 0);
  EXPECT_EQ(x.i[1], 41);
  EXPECT_EQ(x.d[1], 4.5);
  EXPECT_STREQ(x.s[1], "kept");
  // Names are kept to 19 characters.
  EXPECT_EQ(Int("PutProjectVar(\"ABCDEFGHIJKLMNOPQRSTUVWXY\", 5)"), 1);
  // The 25 letters stored above were cut to A through S, which these 19 lower-case letters match.
  EXPECT_EQ(Int("GetProjectVar(\"abcdefghijklmnopqrs\")"), 1);
  EXPECT_EQ(x.i[1], 5);
  // A vector stores nothing; an empty name stores nothing but gives the type.
  EXPECT_EQ(Int("PutProjectVar(\"vec\", newvector(2))"), 0);
  EXPECT_EQ(Int("GetProjectVar(\"vec\")"), 0);
  EXPECT_EQ(Int("PutProjectVar(\"\", 3)"), 1);
  // Deleting gives the type of the removed variable, so the second call finds nothing and gives 0.
  EXPECT_EQ(Int("DelProjectVar(\"rate\")"), 2);
  EXPECT_EQ(Int("DelProjectVar(\"rate\")"), 0);
  // The number in the message is the stack position n - k: argument 1 of 2 gives 1.
  EXPECT_FAILS("PutProjectVar(1, 2)", "Bad argument type: Line:%d 1");
}

TEST_F(Variables, FollowingWalksInCreationOrder) {
  const DnlHostRegisters &x = dnl_Registers();
  // Created as b, a, c, so a walk in alphabetical order would fail the checks below.
  Eval("vPut", "PutProjectVar(\"b\", 1); PutProjectVar(\"a\", \"t\"); PutProjectVar(\"c\", 1.5);");
  // An empty name starts the walk at the oldest variable.
  EXPECT_EQ(Int("GetFollowingVar(\"\")"), 1);
  EXPECT_STREQ(x.s[1], "B");
  EXPECT_EQ(x.i[1], 1);
  EXPECT_EQ(Int("GetFollowingVar(\"b\")"), 3);
  EXPECT_STREQ(x.s[1], "A");
  EXPECT_EQ(Int("GetFollowingVar(\"A\")"), 2);
  EXPECT_STREQ(x.s[1], "C");
  EXPECT_EQ(Int("GetFollowingVar(\"C\")"), 0);
  // At the end of the walk S1 is not cleared; only the result 0 tells the macro to stop.
  EXPECT_STREQ(x.s[1], "C");
  EXPECT_EQ(Int("GetFollowingVar(\"none\")"), 0);
}

TEST_F(Variables, ViewProperties) {
  const DnlHostRegisters &x = dnl_Registers();
  EXPECT_EQ(Int("GetViewInfo(0)"), 0);
  EXPECT_EQ(std::string(x.s[1]) + " " + x.s[2] + " " + x.s[3] + " " + x.s[4],
            "Plan East North Elev");
  EXPECT_EQ(Int("GetViewInfo(1)"), 1);
  EXPECT_EQ(std::string(x.s[1]) + " " + x.s[2] + " " + x.s[3] + " " + x.s[4],
            "Profile Sta Elev Offset");
  // Outside 0 to 7 nothing changes, but the texts reach S1 to S4.
  EXPECT_EQ(Int("PutViewInfo(9, \"Nine\", \"U\", \"V\", \"W\", 1, 0, 0)"), 1);
  EXPECT_STREQ(x.s[1], "Nine");
  EXPECT_STREQ(x.s[4], "W");
  // The number comes back although no such view exists, and S1 still holds what PutViewInfo left
  // there.
  EXPECT_EQ(Int("GetViewInfo(9)"), 9);
  EXPECT_STREQ(x.s[1], "Nine");
  EXPECT_EQ(Int("PutViewInfo(2, \"Sheet two\", \"A\", \"B\", \"C\", 1, 0, 1, 0, 2.5, 3.0)"), 1);
  EXPECT_EQ(Int("GetViewInfo(2)"), 2);
  EXPECT_STREQ(x.s[1], "Sheet tw"); // eight characters
  EXPECT_STREQ(x.s[2], "A");
  EXPECT_EQ(x.i[1], 1);
  EXPECT_EQ(x.i[3], 1);
  EXPECT_EQ(x.d[1], 2.5);
  EXPECT_EQ(x.d[2], 1.0); // flag 3: unit scale
  // The tenth of 11 arguments is the integer 2 where a double is required, hence position 11 - 10
  // = 1.
  EXPECT_FAILS("PutViewInfo(2, \"a\", \"b\", \"c\", \"d\", 1, 0, 1, 0, 2, 3.0)",
               "Bad argument type: Line:%d 1");
  // Nine arguments are passed; the message carries the expected count, 11.
  EXPECT_FAILS("PutViewInfo(2, \"a\", \"b\", \"c\", \"d\", 1, 0, 1, 0)",
               "Too few arguments: Line:%d 11");
}

TEST_F(Variables, UnitsAndDecimals) {
  ProjectSettings *all = settings_Get();
  ASSERT_NE(all, nullptr);
  all->units.unitSystem = 1;
  // The values run 0 to 6 and then 0 to 5, so neighbouring entries differ and a shifted copy into
  // I0 to I12 would show.
  for (int k = 0; k < 13; ++k)
    settings_Current()->precision.decimals[k] = k % 7;
  EXPECT_EQ(Int("GetUnitSettings()"), 1);
  const DnlHostRegisters &x = dnl_Registers();
  EXPECT_STREQ(x.s[0], "M");
  EXPECT_STREQ(x.s[1], "M");
  EXPECT_EQ(x.d[0], all->units.metresPerFoot);
  EXPECT_EQ(Int("GetDecimals()"), 0);
  for (int k = 0; k < 13; ++k)
    EXPECT_EQ(x.i[k], k % 7) << k;
  all->units.unitSystem = 0;
  EXPECT_EQ(Int("GetUnitSettings()"), 0);
  EXPECT_STREQ(x.s[0], "E");
}

TEST_F(Variables, PlotBufferDrawsInTheGivenView) {
  EXPECT_EQ(Int("AddLine(3, 0, 0, 1, 0, 0, 0, 0, 10, 10, 0, 0)"), 0);
  // The view given as first argument stays current after the call; AddText takes it as its second
  // argument.
  EXPECT_EQ(view_GetCurrent(), 3);
  EXPECT_EQ(Int("AddText(\"\", 2, 0, 1, -4, \"l\", \"b\", 0, 0, 1, 1, 0, 0, 0, 0, 0)"), 0);
  EXPECT_EQ(view_GetCurrent(), 2);
  EXPECT_FAILS("AddLine(3, 0, 0, 1, 0, 0, 0, 0, 10, 10, 0)", "Too few arguments: Line:%d 12");
  // Argument 1 of 16 must be a text, so the position reported is 15.
  EXPECT_FAILS("AddText(1, 2, 0, 1, 0, \"l\", \"b\", 0, 0, 1, 1, 0, 0, 0, 0, 0)",
               "Bad argument type: Line:%d 15");
  // The calls above changed the current view, so view 0 is put back.
  view_SetCurrent(0);
}

TEST_F(Variables, AcceptanceMacroListsVariablesAndTexts) {
  corvex::testing::DnlTestHost testHost;
  const std::filesystem::path data = std::filesystem::path(__FILE__).parent_path() / "data";
  // Nothing can be executed unless this succeeds; on failure S0 and S1 show the source line and
  // the caret line.
  ASSERT_EQ(testHost.Compile((data / "texts.dnl").string()), 1) << S(0) << S(1);
  corvex::testing::DnlTestHost::Prime();
  const corvex::testing::DnlTestHost::Run run = testHost.Execute("texts");
  EXPECT_EQ(corvex::testing::DnlTestHost::Transcript(run),
            corvex::testing::ReadFile((data / "texts.expected").string()));
  EXPECT_EQ(view_GetCurrent(), 3);
  view_SetCurrent(0);
}

} // namespace
