// Text codes expanded for a text record.
#include <cstring>
#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include "core/engine.h"
#include "core/rec.h"
#include "core/settings.h"
#include "corvex.h"
#include "drafting/plotbuff.h"
#include "testing/engine_fixture.h"

using namespace corvex;

namespace {

class TextCodes : public ::testing::Test {
protected:
  corvex::testing::CurrentProject project_;
  EngineLock lock_;
  int32_t text_ = 0;

  void SetUp() override {
    int32_t error = 0;
    if (rec_Table()->maxRec == 0)
      rec_AllocTable(1000, 1000, 0, &error);
    ASSERT_EQ(DN_NewTextRec(1234.5678, 20, 5.3, 1, 0, 1, 0, -1, 0, 1, 0, 0, 0, 0, 0, 0, "T", &text_), 0);
  }
  void TearDown() override { plotbuff_SetClock(nullptr); }
  std::string Expand(const char *text, int objectCodes = 1, int flipped = 0, int32_t rec = -1) {
    char out[256];
    EXPECT_EQ(DN_ExpandTextCodes(rec < 0 ? text_ : rec, objectCodes, flipped, text, out), 0);
    return out;
  }
};

TEST_F(TextCodes, RecordFields) {
  struct Case {
    const char *in;
    int objectCodes, flipped;
    const char *out;
  } cases[] = {
      {"\\obj{x,2}", 1, 0, "1234.57"},
      {"\\OBJ{X,F,2}", 1, 0, "57"},
      {"\\OBJ{X,W,2}", 1, 0, "1234"},
      {"\\OBJ{X,F,2}", 1, 1, "1234"},
      {"\\OBJ{X,W,2}", 1, 1, "57"},
      {"x=\\OBJ{Z,1+10} m", 1, 0, "x=15.3 m"},
      {"\\OBJ{Y,0*3}", 1, 0, "60"},
      {"\\OBJ{N}", 1, 0, "**BAD EAT CODE**"},
      {"\\OBJ{R}", 1, 0, ""}, // no record areas yet
      {"\\XYZ", 1, 0, "\\XYZ"},
      {"\\OBJ{X}", 0, 0, "\\OBJ{X}"},
      {"\\PAR{X}", 1, 0, "**BAD REC**{X}"},
      {"\\HAL{X}", 1, 0, "**BAD HAL**{X}"},
      {"\\PROJ{SV9}", 1, 0, "{BAD VIEW"},
      {"\\PROJ{SX1}", 1, 0, "{BAD MODE"},
      {"\\PROJ{SH0,1}", 1, 0, "50.0"},
      {"\\DIST{2,3} and \\ALOC{-1,50}.", 1, 0, " and ."},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Expand(c.in, c.objectCodes, c.flipped), c.out) << c.in;
  EXPECT_EQ(Expand("\\OBJ{X,2}", 1, 0, 0), "\\OBJ{X,2}"); // no record: copied
  EXPECT_EQ(plotbuff_TextHasEatCodes("a \\proj{T}"), 1);
  EXPECT_EQ(plotbuff_TextHasEatCodes("a \\XYZ"), 0);
  char out[256];
  EXPECT_EQ(DN_ExpandTextCodes(0, 1, 0, "\\OBJ{X}", out), 0);
}

TEST_F(TextCodes, DatesFromTheClock) {
  plotbuff_SetClock([](std::tm *t) {
    *t = {};
    t->tm_year = 106, t->tm_mon = 0, t->tm_mday = 2, t->tm_wday = 1;
    t->tm_hour = 15, t->tm_min = 4, t->tm_sec = 5;
    return 1;
  });
  const std::string d = Expand("\\PROJ{D}");
  EXPECT_EQ(d, "Mon Jan  2 15:04:05 2006");
  EXPECT_EQ(d.size(), 24u);
  EXPECT_EQ(Expand("\\PROJ{DDDMOY H1:MI}"), "2JAN2006 3:04PM");
  plotbuff_SetClock([](std::tm *) { return 0; });
  EXPECT_EQ(Expand("\\PROJ{D}"), "Invalid date!");
}

TEST_F(TextCodes, AnOffsetWithinATenThousandthIsOnLine) {
  std::strcpy(settings_Current()->offsetZeroText, "ON LINE");
  std::strcpy(settings_Current()->offsetFormat, "{VAL} {DIR}");
  std::strcpy(settings_Current()->offsetRightText, "RT");
  int32_t r = 0, s = 0;
  auto toView1 = [](int32_t rec) {
    rec_SetFlags(rec, static_cast<RecordFlagWord>((rec_GetFlags(rec) & ~flag::kViewMask) | (1 << flag::kViewShift)));
  };
  ASSERT_EQ(DN_NewTextRec(10, 0.00005, 0, 1, 0, 1, 0, -1, 0, 1, 1, 0, 0, 0, 0, 0, "T", &r), 0);
  toView1(r);
  EXPECT_EQ(Expand("\\OBJ{O,O}", 1, 0, r), "ON LINE");
  ASSERT_EQ(DN_NewTextRec(10, 2.5, 0, 1, 0, 1, 0, -1, 0, 1, 1, 0, 0, 0, 0, 0, "T", &s), 0);
  toView1(s);
  EXPECT_EQ(Expand("\\OBJ{O,O,1}", 1, 0, s), "2.5 RT");
  EXPECT_EQ(Expand("\\OBJ{S,O}", 1, 0, s), "0+10.00"); // stations in the project form
  EXPECT_EQ(Expand("\\OBJ{O,O}", 1, 0, text_), "**BAD REC**"); // a plan text is no reference
}

} // namespace
