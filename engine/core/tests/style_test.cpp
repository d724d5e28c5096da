// Text styles: the default style, heights per unit system, names, the current style and
// deletion with the renumbering of set labels, tables and before-images.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "core/runtime/engine.h"
#include "core/records/rec.h"
#include "core/runtime/settings.h"
#include "core/records/style.h"
#include "core/tests/rec_test_util.h"
#include "core/runtime/undo.h"
#include "corvex.h"
#include "core/records/fonts.h"
#include "testing/engine_fixture.h"
#include "testing/fake_host.h"

using namespace corvex;
using corvex::testing::CurrentProject;
using corvex::testing::FakeHost;
using corvex::testing::TempDir;

namespace {

class Styles : public ::testing::Test {
protected:
  // A fatal failure here keeps the test body from running. The reset clears errors recorded
  // earlier, which matters to the font test because it scans FakeHost's error list.
  void SetUp() override {
    FakeHost::Get().Install();
    FakeHost::Get().Reset();
    ASSERT_GE(project_.slot(), 0);
  }
  void TearDown() override { FakeHost::Get().Reset(); }

  // Adds a style on the font of the default style.
  static int Add(const char *name, double height = 0.2) {
    // Starts at -1 so that the check for 0 also proves style_Add wrote the result. The check is an
    // EXPECT because ASSERT cannot be used in a function that returns a value.
    int32_t error = -1;
    int index = style_Add(name, "vaderod", 0, height, 1.0, 0.0, 0, 0, 0, &error);
    EXPECT_EQ(error, 0);
    return index;
  }

  // Declaration order matters: project_ is built before lock_ is taken, and lock_ is released
  // before project_ is destroyed.
  CurrentProject project_;
  corvex::EngineLock lock_;
};

TEST_F(Styles, NewProjectHasTheDefaultStyleAndFonts) {
  ASSERT_EQ(style_Count(), 1);
  char name[13];
  // The starting values differ from the expected ones, so an output that style_Get leaves
  // unwritten makes the checks below fail.
  int font = -1, user = -1, kind = -1, hj = -1, vj = -1;
  double height = 0, ratio = 0, slant = -1;
  style_Get(0, name, &font, &user, &height, &ratio, &slant, &kind, &hj, &vj);
  EXPECT_STREQ(name, "vaderod");
  // Heights are stored as float, and 0.1f widened to double is not equal to 0.1, so the expected
  // value goes through the same widening.
  EXPECT_EQ(height, static_cast<double>(0.1f));
  EXPECT_EQ(ratio, 1.0);
  EXPECT_EQ(slant, 0.0);
  EXPECT_EQ(font, font_FindIndex("VADEROD"));
  EXPECT_EQ(user + kind + hj + vj, 0);
  for (float h : style_Table()->styles[0].height)
    EXPECT_EQ(h, 0.1f);
  EXPECT_EQ(font_GetCurrent(), font_FindIndex("symbol"));
  EXPECT_EQ(style_GetCurrent(), 0);

  // A table that already holds styles is left alone.
  Add("SECOND");
  EXPECT_EQ(style_AddDefaults(), 0);
  EXPECT_EQ(style_Count(), 2);
}

TEST_F(Styles, EmptyTableReadsNeutralValues) {
  // With no styles left, index 3 matches nothing and style_Get falls back to fixed values instead
  // of leaving its outputs alone; name starts as "x" to show that it gets overwritten.
  style_FreeAll();
  char name[13] = "x";
  int font = -1, user = -1, kind = -1, hj = -1, vj = -1;
  double height = 0, ratio = 0, slant = -1;
  style_Get(3, name, &font, &user, &height, &ratio, &slant, &kind, &hj, &vj);
  EXPECT_STREQ(name, "");
  EXPECT_EQ(height, static_cast<double>(0.1f));
  EXPECT_EQ(ratio, 1.0);
  EXPECT_EQ(font + user + kind + hj + vj, 0);
}

TEST_F(Styles, HeightsPerUnitSystem) {
  // Adding a style stores its height for all three unit systems, so 2.5 reads back whichever
  // system is selected in the loop.
  int k = Add("TITLE", 2.5);
  for (int system : {0, 1, 2}) {
    settings_Get()->units.unitSystem = system;
    double height = 0;
    // A null pointer skips that output; here just the height is asked for.
    style_Get(k, nullptr, nullptr, nullptr, &height, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(height, 2.5) << system;
  }
  settings_Get()->units.unitSystem = 1;
  // Setting a style writes the height of the selected unit system alone: with system 1 active,
  // height[1] becomes 3.0 while height[0] and height[2] keep 2.5.
  style_Set(k, "TITLE", 0, 0, 3.0, 1.0, 0.0, 0, 0, 0);
  const TextStyle &s = style_Table()->styles[static_cast<std::size_t>(k)];
  EXPECT_EQ(s.height[0], 2.5f);
  EXPECT_EQ(s.height[1], 3.0f);
  EXPECT_EQ(s.height[2], 2.5f);
}

TEST_F(Styles, TwelveCharacterNamesSurviveGetAndSet) {
  int k = Add("ABCDEFGHIJKL");
  // Compares exactly twelve bytes, so the check does not depend on a terminator following a name
  // of full length.
  EXPECT_EQ(std::memcmp(style_Table()->styles[static_cast<std::size_t>(k)].name, "ABCDEFGHIJKL", 12),
            0);
  // Lookup ignores case but needs the whole name: the eleven-character beginning on the next line
  // finds nothing.
  EXPECT_EQ(style_Find("abcdefghijkl"), k);
  EXPECT_EQ(style_Find("ABCDEFGHIJK"), -1);

  // A get followed by a set keeps the whole name.
  char name[13];
  double height = 0, ratio = 0, slant = 0;
  int32_t flags = 0, font = 0, v1 = 0, v2 = 0, v3 = 0;
  ASSERT_EQ(DN_GetStyleInfo(k, &height, &ratio, &slant, &flags, &font, &v1, &v2, &v3, name), 0);
  EXPECT_STREQ(name, "ABCDEFGHIJKL");
  ASSERT_EQ(DN_SetStyleInfo(k, height, ratio, slant, flags, font, v1, v2, v3, name), 0);
  EXPECT_EQ(style_Find("ABCDEFGHIJKL"), k);

  // Longer names are cut to twelve; names may repeat and Find gives the lowest.
  int longer = Add("ABCDEFGHIJKLMNOP");
  EXPECT_EQ(style_Find("ABCDEFGHIJKL"), k);
  EXPECT_LT(k, longer);
}

TEST_F(Styles, ExportsMapFlagsAndValues) {
  int32_t index = -1;
  // The 7 is stored as userValue and comes back from DN_GetStyleInfo as flags; the 2, 1, 2 after
  // it become kind, horizontalJust and verticalJust and come back as v1, v2 and v3.
  ASSERT_EQ(DN_NewTextStyle(1.5, 0.8, 0.25, 7, 2, 1, 2, "Notes", "vaderod", &index), 0);
  EXPECT_EQ(index, 1);
  const TextStyle &s = style_Table()->styles[1];
  EXPECT_EQ(s.userValue, 7);
  EXPECT_EQ(s.kind, 2);
  EXPECT_EQ(s.horizontalJust, 1);
  EXPECT_EQ(s.verticalJust, 2);
  // 0.8 has no exact binary form, so the stored float must be compared with 0.8f; 1.5 and 0.25 are
  // exact in either type.
  EXPECT_EQ(s.widthRatio, 0.8f);
  EXPECT_EQ(s.slant, 0.25f);

  double height = 0, ratio = 0, slant = 0;
  int32_t flags = 0, font = -1, v1 = 0, v2 = 0, v3 = 0;
  char name[13];
  ASSERT_EQ(DN_GetStyleInfo(1, &height, &ratio, &slant, &flags, &font, &v1, &v2, &v3, name), 0);
  EXPECT_EQ(height, 1.5);
  EXPECT_EQ(flags, 7);
  EXPECT_EQ(font, 0);
  EXPECT_EQ((std::vector<int32_t>{v1, v2, v3}), (std::vector<int32_t>{2, 1, 2}));
  // Two styles exist, so 1 is the highest valid index and 2 the first one refused.
  EXPECT_EQ(DN_GetStyleInfo(2, &height, &ratio, &slant, &flags, &font, &v1, &v2, &v3, name), -1);
  EXPECT_EQ(DN_SetStyleInfo(-1, 1, 1, 0, 0, 0, 0, 0, 0, "X"), -1);

  int32_t count = 0;
  ASSERT_EQ(DN_GetNumStyles(&count), 0);
  EXPECT_EQ(count, 2);
  ASSERT_EQ(DN_FindStyleIndex("notes", &index), 0);
  EXPECT_EQ(index, 1);
  // A name that is not found is not an error for this call: it returns 0 and reports the miss as
  // index -1.
  ASSERT_EQ(DN_FindStyleIndex("missing", &index), 0);
  EXPECT_EQ(index, -1);
}

TEST_F(Styles, NewStyleWithAFontFileOnTheSearchPath) {
  TempDir dir;
  dir.Write("roman.fnt", "font");
  // Copied into a string before the directory changes, so the value restored at the end does not
  // depend on the returned pointer staying valid.
  std::string saved = path_GetSupportDir();
  path_SetSupportDir(dir.path().string().c_str());
  int fonts = font_Count();
  int32_t index = -1;
  EXPECT_EQ(DN_NewTextStyle(1.0, 1.0, 0.0, 0, 0, 0, 0, "R", "roman", &index), 0);
  EXPECT_EQ(font_Count(), fonts + 1);
  // A new font goes to the end of the font table, so its index equals the count taken before the
  // call.
  EXPECT_EQ(style_Table()->styles[static_cast<std::size_t>(index)].font, fonts);

  // No file for the font: error 99 reported, no style and no font added.
  FakeHost::Get().Reset();
  EXPECT_EQ(DN_NewTextStyle(1.0, 1.0, 0.0, 0, 0, 0, 0, "G", "gothic", &index), -1);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(style_Count(), 2);
  EXPECT_EQ(font_Count(), fonts + 1);
  bool reported99 = false;
  // Looks through all recorded errors, so the test does not depend on 99 being the first or only
  // one reported.
  for (const auto &e : FakeHost::Get().errors)
    reported99 |= e.code == 99;
  EXPECT_TRUE(reported99);
  path_SetSupportDir(saved.c_str());
}

TEST_F(Styles, CurrentStyleIsNeverStyleZeroOrOutside) {
  Add("A");
  Add("B");
  style_SetCurrent(2);
  EXPECT_EQ(style_GetCurrent(), 2);
  // Index 0 and the first index past the end are ignored without an error, and the earlier choice
  // of 2 stays in force.
  style_SetCurrent(0);
  EXPECT_EQ(style_GetCurrent(), 2);
  style_SetCurrent(3);
  EXPECT_EQ(style_GetCurrent(), 2);
  EXPECT_EQ(DN_SetCurStyleIndex(1), 0);
  int32_t current = -1;
  ASSERT_EQ(DN_GetCurStyleIndex(&current), 0);
  EXPECT_EQ(current, 1);
}

class StyleDeletion : public Styles {
protected:
  // The default style has index 0, so S1 to S4 land on indexes 1 to 4 and the number in a name
  // equals its index before any deletion.
  void SetUp() override {
    Styles::SetUp();
    for (const char *n : {"S1", "S2", "S3", "S4"})
      Add(n);
    ASSERT_EQ(style_Count(), 5);
  }
  // A set with a label block and a table referring to the given styles.
  static int32_t SetWithStyle(int style) {
    int32_t r = rectest::AddOfType(SET);
    auto *set = static_cast<SetBody *>(rec_GetBody(r));
    // The label block is optional in a set and has to be created before its style can be written.
    set->label.emplace();
    set->label->style = style;
    return r;
  }
  static int32_t TableWithStyles(int title, int entry) {
    int32_t r = rectest::AddOfType(TABLE);
    auto *table = static_cast<TableBody *>(rec_GetBody(r));
    table->titleStyle = title;
    table->entryStyle = entry;
    return r;
  }
  static int SetStyleOf(int32_t r) { return static_cast<SetBody *>(rec_GetBody(r))->label->style; }
};

TEST_F(StyleDeletion, ReferencesAtOrAboveMoveDown) {
  int32_t set1 = SetWithStyle(1), set2 = SetWithStyle(2), set3 = SetWithStyle(3),
          set4 = SetWithStyle(4);
  int32_t table = TableWithStyles(2, 4);
  int32_t before = TableWithStyles(3, 0);
  undo_NextCommand(0);
  // Saves the table while its title style is still 3. The deletion must renumber this saved copy
  // too, or an undo would bring back an index from the old numbering.
  ASSERT_EQ(undo_SaveBefore(before), 0);

  // References of 2 or more drop by one and lower ones stay: 1, 2, 3, 4 become 1, 1, 2, 3.
  EXPECT_EQ(style_Delete(2), 0);
  EXPECT_EQ(style_Count(), 4);
  EXPECT_EQ(SetStyleOf(set1), 1);
  EXPECT_EQ(SetStyleOf(set2), 1); // the deleted style's references move to the one before
  EXPECT_EQ(SetStyleOf(set3), 2);
  EXPECT_EQ(SetStyleOf(set4), 3);
  auto *t = static_cast<TableBody *>(rec_GetBody(table));
  EXPECT_EQ(t->titleStyle, 1);
  EXPECT_EQ(t->entryStyle, 3);
  bool found = false;
  for (const UndoEntry &e : undo_Journal()->entries)
    if (e.record == before && e.body) {
      found = true;
      EXPECT_EQ(static_cast<TableBody &>(*e.body).titleStyle, 2);
      EXPECT_EQ(static_cast<TableBody &>(*e.body).entryStyle, 0);
    }
  EXPECT_TRUE(found);
  char name[13];
  style_Get(2, name, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_STREQ(name, "S3");
}

TEST_F(StyleDeletion, CurrentStyleFollowsItsEntry) {
  struct Case {
    int current, deleted, expected;
  };
  // A current style above the deleted one moves down (4 to 3, 3 to 2) and one below it stays at 1.
  // If the current style itself is deleted, the result is 0, unlike set and table references,
  // which go to the style before.
  for (Case c : {Case{4, 2, 3}, Case{3, 2, 2}, Case{2, 2, 0}, Case{1, 2, 1}, Case{4, 4, 0}}) {
    // Each case needs the full five styles again, and style_AddDefaults fills only an empty table,
    // so the table is emptied first.
    style_FreeAll();
    style_AddDefaults();
    for (const char *n : {"S1", "S2", "S3", "S4"})
      Add(n);
    style_SetCurrent(c.current);
    ASSERT_EQ(style_Delete(c.deleted), 0);
    EXPECT_EQ(style_GetCurrent(), c.expected) << c.current << " " << c.deleted;
  }
}

TEST_F(StyleDeletion, StyleZeroAndOutsideAreRefused) {
  int32_t result = 0;
  EXPECT_EQ(DN_DeleteTextStyle(0, &result), -1);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(DN_DeleteTextStyle(5, &result), -1);
  EXPECT_EQ(style_Count(), 5);
  EXPECT_EQ(DN_DeleteTextStyle(4, &result), 0);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(style_Count(), 4);
}

TEST_F(StyleDeletion, AnUnusedFontGoesWithItsLastStyle) {
  TempDir dir;
  dir.Write("roman.fnt", "font");
  std::string saved = path_GetSupportDir();
  path_SetSupportDir(dir.path().string().c_str());
  int32_t error = 0;
  int roman = style_Add("ROMAN", "roman", 0, 1.0, 1.0, 0.0, 0, 0, 0, &error);
  ASSERT_GE(roman, 0);
  // Counted after the add, so the number includes roman; no other style uses that font, and
  // deleting its style lowers the count by one.
  int fonts = font_Count();
  ASSERT_EQ(style_Delete(roman), 0);
  EXPECT_EQ(font_Count(), fonts - 1);
  EXPECT_EQ(font_FindIndex("roman"), -1);
  // The default style and S1 to S4 still use vaderod, so that font has to remain.
  EXPECT_GE(font_FindIndex("vaderod"), 0);
  path_SetSupportDir(saved.c_str());
}

} // namespace
