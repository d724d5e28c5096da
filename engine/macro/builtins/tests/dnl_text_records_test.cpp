// Text, text-style and font builtins of the database table.
#include <string>

#include "core/records/dntype_text.h"
#include "core/records/rec.h"
#include "macro/builtins/tests/dnl_db_fixture.h"
#include "testing/test_points.h"

namespace {

class TextRecords : public dnltest::DbBuiltins {
protected:
  // A text on layer 0 in view 0 with the slant and the string.
  int NewText(const std::string &font, const std::string &height, const std::string &slant,
              const std::string &text) {
    return Int("NewTextRec(0, 0, \"" + font + "\", 1, 2, 3, 10, 20, 5, " + height + ", 30, 1.5, " +
               slant + ", \"" + text + "\")");
  }
};

TEST_F(TextRecords, NewAndRead) {
  const int32_t before = rec_HighWater();
  EXPECT_EQ(NewText("", "2", "0", ""), 0);
  EXPECT_EQ(NewText("", "0", "0", "A"), 0);
  EXPECT_EQ(rec_HighWater(), before); // neither made a record
  const int t = NewText("NOSUCHFONT", "2", "200", "Hi\\\\there");
  ASSERT_GT(t, 0);
  EXPECT_EQ(Int("TypeRec(" + N(t) + ")"), 4);
  const DnlHostRegisters &r = dnl_Registers();
  const std::string s = Str("GetTextRec(" + N(t) + ")");
  EXPECT_EQ(r.x[1], 10.0);
  EXPECT_EQ(r.y[1], 20.0);
  EXPECT_EQ(r.z[1], 5.0);
  EXPECT_EQ(r.i[2], 0); // the unknown font made font 0
  EXPECT_EQ(r.i[3], 2);
  EXPECT_EQ(r.i[4], 3);
  EXPECT_EQ(r.i[5], static_cast<int>(s.size()));
  EXPECT_EQ(r.d[1], -56.0); // slant 200 reads back as 200 - 256
  EXPECT_EQ(r.d[4], 2.0);
  EXPECT_EQ(r.d[5], 30.0);
  EXPECT_EQ(r.d[6], 1.5);
  EXPECT_EQ(std::string(r.s[1]), s);
  EXPECT_EQ(Str("GetTextRec(1)"), ""); // not a text
  EXPECT_EQ(std::string(r.s[1]), "");
}

// The whole string comes back; S1 keeps 255 characters of it.
TEST_F(TextRecords, LongStringsWhole) {
  std::string long_(400, 'x');
  std::string copy = long_;
  int32_t error = 0;
  const int t = dntype_NewTextRec(0, 0, 1, 1, 1, 0, 0, 0, 1, 0, 1, 0, copy.data(), &error);
  ASSERT_GT(t, 0);
  EXPECT_EQ(Str("GetTextRec(" + N(t) + ")"), long_);
  EXPECT_EQ(std::string(dnl_Registers().s[1]), long_.substr(0, 255));
}

TEST_F(TextRecords, LeadersStylesAndFonts) {
  const int t = NewText("", "1", "0", "L");
  ASSERT_GT(t, 0);
  const std::string s = N(t);
  EXPECT_EQ(Int("GetTextLeader(" + s + ")"), 0);
  EXPECT_EQ(Int("SetTextLeader(" + s + ", 1, 2, 3, 4, 0, 0, 1.5, 2.5, 3.5)"), 0);
  DnlHostRegisters &r = dnl_Registers();
  EXPECT_EQ(Int("GetTextLeader(" + s + ")"), 1);
  EXPECT_EQ(r.i[1], 1);
  EXPECT_EQ(r.i[4], 4);
  EXPECT_EQ(r.d[1], 1.5);
  EXPECT_EQ(r.d[3], 3.5);
  // Record 0 is the project's leader: four codes and the double of the unit system.
  EXPECT_EQ(Int("SetTextLeader(0, 5, 6, 7, 8, 9, 9, 9.5, 9.5, 0.625)"), 0);
  r.i[5] = r.i[6] = 0;
  r.d[1] = r.d[2] = 0;
  EXPECT_EQ(Int("GetTextLeader(0)"), 0);
  EXPECT_EQ(r.i[1], 5);
  EXPECT_EQ(r.i[2], 6);
  EXPECT_EQ(r.i[3], 7);
  EXPECT_EQ(r.i[4], 8);
  EXPECT_EQ(r.d[3], 0.625);
  EXPECT_EQ(r.i[5], 0); // the rest is not the project's
  EXPECT_EQ(r.d[1], 0.0);
  EXPECT_EQ(Int("GetTextLeader(" + s + ")"), 1); // the text keeps its own
  EXPECT_EQ(r.i[1], 1);
  EXPECT_EQ(Int("FontFileIndex(\"NOSUCHFONT\")"), 0);
  EXPECT_EQ(Str("FontFileGetName(-1)"), "");
  EXPECT_EQ(Int("GetTextstyleIndex(\"NOSUCHSTYLE\")"), -1);
  EXPECT_GE(Int("GetNumTextstyles()"), 0);
  EXPECT_EQ(Int("ErrorChecking(1)"), 1);
  EXPECT_FAILS("GetTextLeader(99999)", "Invalid database access 74. Near line %d");
  EXPECT_EQ(Int("ErrorChecking(0)"), 0);
}

// The settings table's text-anchor and text-style rows.
TEST_F(TextRecords, AnchorsAndStyleInfo) {
  corvex::testing::AddTestPoint(2, nullptr, 5, 5, 0);
  const int t = NewText("", "1", "0", "A");
  ASSERT_GT(t, 0);
  const std::string s = N(t);
  const DnlHostRegisters &r = dnl_Registers();
  EXPECT_EQ(Int("SetTextPts(" + s + ", 1, 2, 0)"), 0);
  EXPECT_EQ(Int("GetTextPts(" + s + ")"), 1);
  EXPECT_EQ(r.i[1], 1);
  EXPECT_EQ(r.i[2], 2);
  EXPECT_EQ(Int("GetTextPts(1)"), 0); // not a text
  const int count = Int("GetNumTextstyles()");
  dnl_Registers().d[2] = 77;
  EXPECT_EQ(Int("GetStyleInfo(" + N(count) + ")"), count); // past the table: nothing written
  EXPECT_EQ(r.d[2], 77.0);
  if (count > 0) {
    EXPECT_EQ(Int("SetStyleInfo(0, \"ABCDEFGHIJKLMNOP\", 0, 3, 2.5, 0.8, 10, 1, 2, 3)"), 0);
    EXPECT_EQ(Int("GetStyleInfo(0)"), 0);
    EXPECT_EQ(std::string(r.s[1]), "ABCDEFGHIJKL"); // cut to 12 characters
    EXPECT_EQ(r.i[2], 3);
    EXPECT_EQ(r.d[1], 2.5);
    EXPECT_EQ(r.d[3], 10.0);
    EXPECT_EQ(r.i[5], 3);
    EXPECT_EQ(Int("GetTextstyleIndex(\"abcdefghijkl\")"), 0);
  }
}

} // namespace
