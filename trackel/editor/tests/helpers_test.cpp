/*
 * Checks the page-independent helpers with fixed inputs: slope and number text in both directions,
 * trimming, distances and arcs, cell colours, and the message list. The helpers share no state.
 * Bad input is answered with a set value, such as 0, kUnset or 9.99e29, or with a false or zero
 * result, and the geometry helpers then leave their output argument untouched.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "helpers.h"
#include "messages.h"
#include "suite_testing/failing_alloc.h"

namespace {

using namespace trackel3d;

TEST(EditorHelpers, ParseSlope) {
  struct Case {
    const char* text;
    double value;
  };
  // A ratio is the first number divided by the second, so 1:50 gives 0.02, and a percentage is
  // divided by 100. A second number at or very near zero gives kUnset, while text without a number
  // gives 0.
  const Case cases[] = {
      {"1:50", 0.02}, {"50:1", 50.0}, {"2%", 0.02}, {"1/50", 0.02}, {"3", 3.0},
      {"1:0", kUnset}, {"1:0.0001", kUnset}, {"-1:4", -0.25}, {"abc", 0.0}, {"", 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_DOUBLE_EQ(tk3d_ParseSlope(c.text), c.value);
  }
}

TEST(EditorHelpers, FormatSlope) {
  struct Case {
    double value;
    bool plain;
    const char* text;
  };
  // The size of the value picks the form: from 1 up it is written as n:1, 0.5 as 1:2 and small
  // values as a percentage. In the 1:n form the sign goes to the second number. The plain flag
  // skips all this.
  const Case cases[] = {
      {0.02, false, "2.000%"}, {0.5, false, "1:2.000"}, {2.0, false, "2.000:1"}, {0.02, true, "0.020"},
      {-0.5, false, "1:-2.000"}, {-0.05, false, "-5.000%"}, {1.0, false, "1.000:1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(tk3d_FormatSlope(c.value, 3, c.plain), c.text);
  }
}

TEST(EditorHelpers, NumbersInTheCLocale) {
  EXPECT_DOUBLE_EQ(LeadingNumber("  12.5abc"), 12.5);
  EXPECT_DOUBLE_EQ(LeadingNumber("-3e2"), -300.0);
  EXPECT_DOUBLE_EQ(LeadingNumber("+.5"), 0.5);
  EXPECT_DOUBLE_EQ(LeadingNumber("x1"), 0.0);
  EXPECT_DOUBLE_EQ(LeadingNumber("inf"), 0.0) << "no infinite value reaches a row";
  // Too large for a double, and read as 0, not as infinity.
  EXPECT_DOUBLE_EQ(LeadingNumber("1e999"), 0.0);
  EXPECT_EQ(LeadingInt(" 42 edits"), 42);
  EXPECT_EQ(LeadingInt("-3"), -3);
  EXPECT_EQ(LeadingInt("x"), 0);
  EXPECT_EQ(FormatFixed(1234.5, 3), "1234.500");
  EXPECT_EQ(FormatFixed(-0.25, 1), "-0.2");  // halfway rounds to even, as printf does
  // A negative precision counts as none given in printf, which then writes six decimals.
  EXPECT_EQ(FormatFixed(2.0, -1), "2.000000");
}

TEST(EditorHelpers, TrimRemovesBlanksOnly) {
  std::string text = "  ab c  ";
  // Trims in place and returns the new length; a tab is not a blank, so it stays and is counted.
  EXPECT_EQ(tk3d_Trim(text), 4);
  EXPECT_EQ(text, "ab c");
  std::string blanks = "   ";
  EXPECT_EQ(tk3d_Trim(blanks), 0);
  EXPECT_EQ(blanks, "");
  std::string tab = "\tx";
  EXPECT_EQ(tk3d_Trim(tab), 2);
}

TEST(EditorHelpers, PlaneGeometry) {
  EXPECT_DOUBLE_EQ(tk3d_Distance(0, 0, 3, 4), 5.0);
  // Squaring 1e300 would already exceed the range of a double.
  EXPECT_DOUBLE_EQ(tk3d_Distance(1e300, 0, -1e300, 0), 2e300) << "no overflow";

  // A marker value: points too close together give no direction, so the call returns 0 and the 7
  // must survive.
  double angle = 7.0;
  EXPECT_EQ(tk3d_Direction(0, 0, 0.01, 0, &angle), 0);
  EXPECT_EQ(angle, 7.0);
  EXPECT_EQ(tk3d_Direction(0, 0, 0, 2, &angle), 1);
  EXPECT_DOUBLE_EQ(angle, M_PI / 2);

  // A quarter circle of radius 100: chord 100·√2, length 50π.
  double length = 0.0;
  // Half the chord over the radius is √2/2, a half angle of π/4, so the arc is 100 · π/2. The
  // length is both returned and stored.
  EXPECT_NEAR(tk3d_ArcLength(0, 0, 100, 100, 100, &length), 50 * M_PI, 1e-9);
  EXPECT_NEAR(length, 50 * M_PI, 1e-9);
  length = 1.0;
  EXPECT_EQ(tk3d_ArcLength(0, 0, 300, 0, 100, &length), 9.99e29) << "chord past the diameter";
  EXPECT_EQ(tk3d_ArcLength(0, 0, 0.01, 0, 100, &length), 9.99e29);
  EXPECT_EQ(tk3d_ArcLength(0, 0, 1, 0, 0, &length), 9.99e29);
  EXPECT_EQ(length, 1.0);
}

TEST(EditorHelpers, CellColoursAndEditCharacters) {
  const CellColours selected = tk3d_CellColours(0x5f, 3, 1, 0, 0);
  EXPECT_EQ(selected.text, SysColour::HighlightText);
  EXPECT_EQ(selected.background, SysColour::Highlight);
  EXPECT_TRUE(selected.highlighted);
  const CellColours current = tk3d_CellColours(0x1f, 2, 1, 2, 1);
  EXPECT_EQ(current.text, SysColour::HighlightText);
  EXPECT_EQ(current.background, SysColour::Unchanged);
  // Same row as the current cell but another column: only the cell itself is marked.
  const CellColours plain = tk3d_CellColours(0x1f, 2, 2, 2, 1);
  EXPECT_EQ(plain.text, SysColour::WindowText);
  EXPECT_FALSE(plain.highlighted);

  for (char c : std::string("aZ09+-*.")) EXPECT_TRUE(tk3d_IsEditChar(c)) << c;
  // The signs of a slope, / : and %, are refused here although tk3d_ParseSlope reads them.
  for (char c : std::string(" /,:%")) EXPECT_FALSE(tk3d_IsEditChar(c)) << c;
}

TEST(EditorMessages, RowWordsCarryTheKindBit) {
  MessageList list;
  ASSERT_TRUE(tk3d_AddMessage(list, 2, 0, 1, 200));
  ASSERT_TRUE(tk3d_AddMessage(list, 0, 5, 0, 150));
  ASSERT_TRUE(tk3d_AddMessage(list, 7, 0x123456, 1, 501));
  ASSERT_EQ(list.items.size(), 3u);
  // The kind sets the bit 0x80000000 >> kind and the row fills the low bits: kind 2 gives
  // 0x20000000, and kind 7 gives 0x01000000, just above the row 0x123456.
  EXPECT_EQ(list.items[0].rowWord, 0x20000000u);
  EXPECT_EQ(list.items[1].rowWord, 0x80000005u);
  EXPECT_EQ(list.items[2].rowWord, 0x01123456u);
  EXPECT_EQ(list.items[2].kind, 7);
  EXPECT_EQ(list.items[2].code, 501);
  tk3d_ClearMessages(list);
  EXPECT_TRUE(list.items.empty());
}

TEST(EditorMessages, AListThatCannotGrowIsKeptAndTheAddFails) {
  MessageList list;
  ASSERT_TRUE(tk3d_AddMessage(list, 1, 0, 1, 0));
  // Drops spare capacity, so that the next add has to allocate.
  list.items.shrink_to_fit();
  bool added = true;
  {
    // The failure lasts only for this block, because the checks after it may allocate themselves.
    suite::testing::AllocationFailure failure(0);
    added = tk3d_AddMessage(list, 1, 1, 1, 2);
  }
  EXPECT_FALSE(added);
  ASSERT_EQ(list.items.size(), 1u);
  EXPECT_EQ(list.items[0].code, 0);
}

}  // namespace
