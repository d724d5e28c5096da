// SysVars and XSVars: reading and setting project and sheet values by name.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "core/file/dn_db.h"
#include "core/file/mainblock.h"
#include "core/file/project_defaults.h"
#include "core/records/layer.h"
#include "core/records/ltype.h"
#include "core/runtime/settings.h"
#include "core/runtime/slot.h"
#include "core/records/views.h"
#include "core/runtime/fmt.h"
#include "macro/tests/dnl_builtins_util.h"
#include "testing/engine_fixture.h"

namespace {

// Runs SysVars and XSVars from compiled macros and compares the result with the engine state
// behind each name. One argument reads a value and a second one writes it. A write gives 0 even
// when the name is unknown, not writable or of another kind, so the tests read the value back or
// look at the engine to learn what was stored. The project is a fixture member, so the settings,
// header fields and linetypes a test changes belong to that project.
class SystemVariables : public dnltest::Builtins {
protected:
  // The tests leave view 2 or 3 current. View 0 is put back before the base teardown, while the
  // project member still exists, since members are destroyed only after TearDown returns.
  void TearDown() override {
    view_SetCurrent(0);
    dnltest::Builtins::TearDown();
  }
  corvex::testing::CurrentProject project;
};

TEST_F(SystemVariables, ReadByNameWhateverItsCase) {
  // Two different values in two slots, so a name that read the wrong slot would show.
  settings_Current()->precision.decimals[2] = 4;
  settings_Current()->precision.decimals[12] = 1;
  EXPECT_EQ(Int("SysVars(\"dist_dec\")"), 4);
  EXPECT_EQ(Int("SysVars(\"DIST_DEC\")"), 4);
  EXPECT_EQ(Int("SysVars(\"AreaSet_Dec\")"), 1);
  EXPECT_EQ(Int("SysVars(\"NLAYER\")"), layer_Count());
  EXPECT_EQ(Str("SysVars(\"DATA_UNITS\")"), settings_Get()->units.unitSystem == 1 ? "M" : "E");
  EXPECT_EQ(Dbl("SysVars(\"M_FT_FACTOR\")"), settings_Get()->units.metresPerFoot);
  // An unknown name reads as -1, yet writing to it gives 0, so the 0 of a write does not prove
  // that anything was stored.
  EXPECT_EQ(Int("SysVars(\"NO_SUCH\")"), -1);
  EXPECT_EQ(Int("SysVars(\"NO_SUCH\", 5)"), 0);
  EXPECT_EQ(Int("SysVars(\"TEST\")"), -1);
  // The number in the message is the largest count SysVars takes, 2, for too few as well as for
  // too many arguments.
  EXPECT_FAILS("SysVars()", "Too few arguments: Line:%d 2");
  EXPECT_FAILS("SysVars(\"VIEW\", 1, 2)", "Too many arguments: Line:%d 2");
  EXPECT_FAILS("SysVars(3)", "Bad argument type: Line:%d 0");
  // An explicit nil counts as a second argument of the wrong type; it does not turn the call into
  // a read.
  EXPECT_FAILS("SysVars(\"VIEW\", nil)", "Bad argument type: Line:%d 0");
}

// The creation and last-use dates and the last user come from the project file's header.
TEST_F(SystemVariables, ProjectDatesAndUserFromTheFileHeader) {
  ProjectFileHeader &h = dn_db_Main()->fileHeader;
  h.createdTime = 1700000000;
  h.savedTime = 1700086400;
  std::strcpy(h.userName, "lee");
  char created[64] = {}, saved[64] = {};
  // The expected texts come from the engine's own formatter, so the test does not depend on its
  // layout. The two times lie a day apart (86400 seconds), which keeps the texts different.
  const std::time_t c = h.createdTime, s = h.savedTime;
  fmt_DateTime(&c, created);
  fmt_DateTime(&s, saved);
  EXPECT_EQ(Str("SysVars(\"DATE_PROJECT_CREATED\")"), created);
  EXPECT_EQ(Str("SysVars(\"DATE_PROJECT_LAST_USED\")"), saved);
  EXPECT_NE(std::string(created), std::string(saved));
  EXPECT_EQ(Str("SysVars(\"LAST_PROJECT_USER_NAME\")"), "lee");
  EXPECT_EQ(Int("SysVars(\"LAST_PROJECT_USER_NAME\", \"x\")"), 0); // not writable
  EXPECT_STREQ(h.userName, "lee");
}

TEST_F(SystemVariables, WrittenWhenTheNameAndKindAllowIt) {
  // 11 is not refused but stored as 3, the remainder of 11 divided by 8.
  EXPECT_EQ(Int("SysVars(\"VIEW\", 11)"), 0);
  EXPECT_EQ(view_GetCurrent(), 3);
  EXPECT_EQ(Int("SysVars(\"VIEW\")"), 3);
  EXPECT_EQ(Int("SysVars(\"VIEW\", \"2\")"), 0); // a text does not fit
  EXPECT_EQ(view_GetCurrent(), 3);
  EXPECT_EQ(Int("SysVars(\"DIST_DEC\", 7)"), 0); // not writable
  EXPECT_NE(settings_Current()->precision.decimals[2], 7);
  // A double written to this whole-number value is truncated, not rounded: 4.9 gives 4.
  EXPECT_EQ(Int("SysVars(\"LINK_STEP\", 4.9)"), 0);
  EXPECT_EQ(Int("SysVars(\"LINK_STEP\")"), 4);
  Eval("sTest", "v = newvector(20); SysVars(\"TEST\", v); gTest = v;");
  auto *v = static_cast<DnlVector *>(Global("gTest").v.p);
  // The builtin fills the caller's own vector: elements 0 to 10 get their index and the other nine
  // stay nil. The length of 20 shows where the filling stops.
  ASSERT_EQ(v->count, 20);
  for (int k = 0; k < 20; ++k) {
    const DnlCell &c = dnl_VectorCells(v)[k];
    if (k <= 10)
      EXPECT_TRUE(c.tag == kDnlInteger && c.v.i == k) << k;
    else
      EXPECT_EQ(c.tag, kDnlNil) << k;
  }
  // The terrain layer name keeps at most 16 characters: a longer one is not stored.
  EXPECT_EQ(Int("SysVars(\"DTM_LAYER_NAME\", \"SIXTEEN_CHARS_OK\")"), 0);
  EXPECT_EQ(Str("SysVars(\"DTM_LAYER_NAME\")"), "SIXTEEN_CHARS_OK");
  EXPECT_EQ(Int("SysVars(\"DTM_LAYER_NAME\", \"SEVENTEEN_CHARS_X\")"), 0);
  EXPECT_EQ(Str("SysVars(\"DTM_LAYER_NAME\")"), "SIXTEEN_CHARS_OK");
}

TEST_F(SystemVariables, FewerLinetypesOnlyOverTrailingUnusedOnes) {
  // The new linetypes take the indexes first, first + 1 and first + 2, so LT_B is first + 1
  // whatever the project starts with.
  const int first = ltype_Count();
  for (const char *name : {"LT_A", "LT_B", "LT_C"}) {
    LinetypeEntry entry;
    std::snprintf(entry.name, sizeof entry.name, "%s", name);
    int32_t error = 0;
    ASSERT_GE(ltype_Add(entry, nullptr, &error), 0);
  }
  ASSERT_EQ(ltype_Count(), first + 3);
  // LT_B is the linetype of layer 0: lowering to `first` removes LT_C and stops there.
  layer_Table()->entries[0].linetype = static_cast<uint8_t>(first + 1);
  // The request would remove all three. Removal runs from the end: LT_C is unused and goes, LT_B
  // is in use and stops it, so LT_A stays too although no layer here was given it.
  EXPECT_EQ(Int("SysVars(\"NLINETYPE\", " + std::to_string(first) + ")"), 0);
  EXPECT_EQ(ltype_Count(), first + 2);
  EXPECT_EQ(layer_Table()->entries[0].linetype, first + 1);
  // A larger value changes nothing.
  EXPECT_EQ(Int("SysVars(\"NLINETYPE\", 99)"), 0);
  EXPECT_EQ(Int("SysVars(\"NLINETYPE\")"), first + 2);
  layer_Table()->entries[0].linetype = 0;
}

// Each project slot keeps its own values; a new project starts from the defaults.
TEST_F(SystemVariables, EveryProjectHasItsOwnValues) {
  // The transaction slot and the current slot move together under one lock, which is released on
  // return, before the next macro call.
  auto select = [](int slot) {
    corvex::EngineLock lock;
    slot_SetTransaction(slot);
    slot_SetCurrent(slot);
  };
  ProjectFileHeader &h = dn_db_Main()->fileHeader;
  h.createdTime = 1700000000;
  // TIME_PROJECT_USED is the saved time less the created time: 3725 seconds, or 1 hour, 2 minutes
  // and 5 seconds.
  h.savedTime = 1700000000 + 3725;
  char used[64] = {};
  fmt_Time(3725, used);
  // GRID_ON and GRID_SNAP read the entry of the current view, so index 2 here must match the view
  // selected below.
  settings_Get()->grid[2].gridInt = 1;
  settings_Get()->snap[2].snapInt = 1;
  view_SetCurrent(2);
  EXPECT_EQ(Int("SysVars(\"GRID_ON\")"), 1);
  EXPECT_EQ(Int("SysVars(\"GRID_SNAP\")"), 1);
  EXPECT_EQ(Str("SysVars(\"TIME_PROJECT_USED\")"), used);
  EXPECT_EQ(Dbl("SysVars(\"CLIP_FACTOR\")"), 1.0);
  EXPECT_EQ(Int("SysVars(\"CLIP_FACTOR\", 2.5)"), 0);
  EXPECT_EQ(Int("XSVars(\"HORZ_SCALE\", 50)"), 0);
  EXPECT_EQ(Int("XSVars(\"XSHEET_MODE\", \"AB\")"), 0);
  {
    corvex::testing::CurrentProject other; // current now
    // The same view as in the first project, so the zeros below come from this project's own grid
    // and snap entries.
    view_SetCurrent(2);
    EXPECT_EQ(Dbl("SysVars(\"CLIP_FACTOR\")"), 1.0);
    EXPECT_EQ(Dbl("XSVars(\"HORZ_SCALE\")"), 0.0);
    EXPECT_EQ(Str("XSVars(\"XSHEET_MODE\")"), "");
    EXPECT_EQ(Int("SysVars(\"GRID_ON\")"), 0);
    EXPECT_EQ(Int("SysVars(\"GRID_SNAP\")"), 0);
    EXPECT_EQ(Int("SysVars(\"CLIP_FACTOR\", 4)"), 0);
    select(project.slot());
    EXPECT_EQ(Dbl("SysVars(\"CLIP_FACTOR\")"), 2.5);
    EXPECT_EQ(Dbl("XSVars(\"HORZ_SCALE\")"), 50.0);
    select(other.slot());
    EXPECT_EQ(Dbl("SysVars(\"CLIP_FACTOR\")"), 4.0);
  }
  // The second project is gone by now, so the first is selected explicitly before its value is
  // read.
  select(project.slot());
  EXPECT_EQ(Dbl("SysVars(\"CLIP_FACTOR\")"), 2.5);
  // A new project in the slot starts again from the defaults.
  {
    // The inner block releases the lock before the macros below run.
    corvex::EngineLock lock;
    int32_t error = 0;
    project_NewDefaults("", &error);
  }
  EXPECT_EQ(Dbl("SysVars(\"CLIP_FACTOR\")"), 1.0);
  EXPECT_EQ(Dbl("XSVars(\"HORZ_SCALE\")"), 0.0);
  EXPECT_EQ(Str("XSVars(\"XSHEET_MODE\")"), "");
}

TEST_F(SystemVariables, SheetVariables) {
  EXPECT_EQ(Int("XSVars(\"HORZ_SCALE\", 50)"), 0);
  EXPECT_EQ(Dbl("XSVars(\"horz_scale\")"), 50.0);
  EXPECT_EQ(Int("XSVars(\"ROWS_PER_SHEET\", 3.7)"), 0);
  EXPECT_EQ(Int("XSVars(\"ROWS_PER_SHEET\")"), 3);
  // Three characters are too long for this text, so nothing is stored, not even a cut "AB"; two
  // characters fit.
  EXPECT_EQ(Int("XSVars(\"XSHEET_MODE\", \"ABC\")"), 0);
  EXPECT_EQ(Str("XSVars(\"XSHEET_MODE\")"), "");
  EXPECT_EQ(Int("XSVars(\"XSHEET_MODE\", \"AB\")"), 0);
  EXPECT_EQ(Str("XSVars(\"XSHEET_MODE\")"), "AB");
  EXPECT_EQ(Int("XSVars(\"SHEET_LAYER_NAME\", \"ABCDEFGHIJKLMNOP\")"), 0);
  EXPECT_EQ(Str("XSVars(\"SHEET_LAYER_NAME\")"), "ABCDEFGHIJKLMNOP");
  EXPECT_EQ(Int("XSVars(\"ELEV_DRAW\", 5)"), 0); // a number does not fit a text
  EXPECT_EQ(Str("XSVars(\"ELEV_DRAW\")"), "");
  // VIEW is a SysVars name; XSVars does not know it and answers -1.
  EXPECT_EQ(Int("XSVars(\"VIEW\")"), -1);
  EXPECT_EQ(Int("XSVars(\"STA1\", newvector(2))"), 0);
}

} // namespace
