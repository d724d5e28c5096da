// Point labels, label tables and set labels: the texts they queue, read back as the text
// records that output 5 makes of them, and the label-set commands.
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/file/dn_db.h"
#include "core/records/dntype_text.h"
#include "core/runtime/engine.h"
#include "core/file/mainblock.h"
#include "core/records/points.h"
#include "core/records/ptlabel.h"
#include "core/records/rec.h"
#include "core/records/rec_body.h"
#include "core/records/sets.h"
#include "core/records/style.h"
#include "core/records/table.h"
#include "core/records/table_ops.h"
#include "drafting/device.h"
#include "core/records/fonts.h"
#include "drafting/label.h"
#include "drafting/plot_emitters.h"
#include "drafting/plotbuff.h"
#include "drafting/plotter.h"
#include "drafting/tests/font_fixture.h"
#include "drafting/tests/draft_fixture.h"
#include "testing/engine_fixture.h"
#include "testing/fake_host.h"

using namespace corvex;
using corvex::testing::FakeHost;

namespace {

// Values copied out of a text record, so a test can still compare them after DropTexts has deleted
// the record itself.
struct Text {
  std::string s;
  double x = 0, y = 0, angle = 0, height = 0;
  int h = 0, v = 0;
};

// Shared fixture for the label tests. SetUp makes text style, precision, window and transform
// uniform, so that expected positions are simple multiples of the label height. A test takes
// rec_HighWater() as a mark, draws, then passes the mark to Flushed to get back just the texts it
// caused.
class Labels : public corvex::testing::DraftingTest {
protected:
  corvex::testing::FontDir dir_;

  void SetUp() override {
    DraftingTest::SetUp();
    dir_.Put("vaderod", corvex::testing::FontFile(corvex::testing::SquareGlyphs()));
    dir_.Put("symbol", corvex::testing::FontFile(corvex::testing::SquareGlyphs()));
    int32_t error = 0;
    // The record table is allocated just when it has no room yet, so a table the base fixture
    // already made is kept.
    if (rec_Table()->maxRec == 0)
      rec_AllocTable(2000, 2000, 0, &error);
    if (style_Count() == 0) {
      ASSERT_EQ(style_AddDefaults(), 0);
    }
    // Style 0 is edited in place. With a width ratio and stored heights of 1, the height passed to
    // the label calls is the only scale left in the expected numbers.
    TextStyle &st = style_Table()->styles[0];
    st.widthRatio = 1;
    for (float &h : st.height)
      h = 1;
    dn_db_Main()->groups.draft.lineSpacing[settings_CurrentIndex()] = 0;
    dn_db_Main()->groups.draft.textGap[settings_CurrentIndex()] = 0;
    // One decimal for coordinates and two for elevations account for texts such as "200.0" and
    // "7.25" in the tests below.
    settings_Current()->precision.decimals[kPrecCoordinate] = 1;
    settings_Current()->precision.decimals[kPrecElevation] = 2;
    // The first two window values are the minimum corner and the last two the maximum, so these
    // limits leave every test label inside.
    std::fill(plot_State().window, plot_State().window + 2, -1e9);
    std::fill(plot_State().window + 2, plot_State().window + 4, 1e9);
    dn_roads_ResetTransform();
    plotbuff_BeginEx(1, 20, 40, 0, 0);
    PointLabelStyle ps;
    ps.heightFactor = 1;
    // A direction of 90 yields texts at angle 0, which the first test checks; this is not the
    // angle stored in the text record.
    ps.direction = 90;
    ps.textStyle = 0;
    label_SetPointLabelStyle(ps);
    ptlabel_Settings()->labelsOn = 1;
    args_.output = PLOT_EXPLODE_TEXT;
    args_.penMode = 1;
  }
  void TearDown() override { plotbuff_BeginEx(0, 20, 20, 0, 0); }

  int32_t Point(int32_t number, double x, double y, double z = 0) {
    // dntype_PtPut takes the point number by address, so it gets a local copy. The result is the
    // record number, which is what the label calls want, not the point number.
    int32_t error = 0, n = number;
    int32_t r = dntype_PtPut(0, 0, 0, &n, x, y, z, nullptr, &error);
    EXPECT_EQ(error, 0);
    return r;
  }
  // A labelled point with the label word.
  int32_t LabelledPoint(uint32_t word, double z = 10) {
    const int32_t r = Point(1, 100, 200, z);
    int32_t error = 0;
    EXPECT_NE(rec_Modify(r, 9, 0, &error), nullptr);
    auto *p = static_cast<PointBody *>(rec_GetBody(r));
    // The word holds one position code per four bits: northing from bit 0, easting from 4,
    // elevation from 8, name from 12 and number from 16. Bit 31 turns the labels on. Northing at 3
    // and easting at 7 is therefore 3 + 7 * 16 = 0x73, plus bit 31.
    p->LabelPair()[0] = word | (1u << 31);
    p->h.linetype = 0; // no symbol
    return r;
  }
  // The texts made since `from`, flushing the queue as text records.
  std::vector<Text> Flushed(int32_t from) {
    int32_t error = 0;
    plotbuff_FlushEx(0, 0, PLOT_EXPLODE_TEXT, 0, 0, &error);
    EXPECT_EQ(error, 0);
    std::vector<Text> out;
    for (int32_t r = from + 1; r <= rec_HighWater(); ++r) {
      // A dynamic_cast of a null body gives null, so a record number without a body is skipped by
      // the test below.
      auto *t = dynamic_cast<TextBody *>(rec_GetBody(r));
      if (!t || rec_GetType(r) != TEXT)
        continue;
      Text x;
      x.s = t->Chars();
      x.x = t->x;
      x.y = t->y;
      x.angle = t->angle;
      x.height = t->height;
      dntype_GetTextJustify(r, &x.h, &x.v);
      out.push_back(x);
    }
    return out;
  }
  // Deletes the text records after `from` (so that a second drawing does not copy them).
  void DropTexts(int32_t from) {
    // The high-water mark is read once, before the first deletion, and the loop runs downwards, so
    // it does not matter whether deleting lowers the mark.
    for (int32_t r = rec_HighWater(); r > from; --r)
      if (rec_GetType(r) == TEXT)
        rec_Delete(r);
  }
  PlotRecordsArgs args_;
};

TEST_F(Labels, NorthingAheadAndEastingBehindCentredOnThePoint) {
  const int32_t r = LabelledPoint(3u | (7u << 4));
  const int32_t mark = rec_HighWater();
  ASSERT_EQ(label_PlotPointLabels(r, 1, 5, args_, nullptr), 0);
  const auto texts = Flushed(mark);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].s, "200.0");
  EXPECT_NEAR(texts[0].x, 101, 1e-9);   // one width ratio times the height ahead
  EXPECT_NEAR(texts[0].y, 199.5, 1e-9); // half a height down: centred on y 200
  EXPECT_EQ(texts[1].s, "100.0");
  // The widths expected in these tests fit (n - 1/3) times the height for n characters: "100.0"
  // has 5, giving 4 2/3 at height 1.
  EXPECT_NEAR(texts[1].x, 99 - 14.0 / 3, 1e-5); // 4 2/3 wide, ending one height behind
  EXPECT_NEAR(texts[1].y, 199.5, 1e-9);
  EXPECT_NEAR(texts[0].angle, 0, 1e-9);
  // Justification 0, 0 goes with a position at the lower left of the text, so the centring is
  // already worked into x and y above.
  EXPECT_EQ(texts[0].h, 0);
  EXPECT_EQ(texts[0].v, 0);
}

TEST_F(Labels, PositionCodesOneFiveAndNine) {
  // name at 1 (above, centred), number at 5 (two heights below, centred), at 9 on the point
  const int32_t r = LabelledPoint((1u << 12) | (5u << 16) | (9u << 8), 7.25);
  int32_t e = 0;
  rec_PutName(r, "AB", &e);
  const int32_t mark = rec_HighWater();
  label_PlotPointLabels(r, 2, 5, args_, nullptr); // h = 2
  const auto texts = Flushed(mark);
  ASSERT_EQ(texts.size(), 3u);
  // The texts come in the order of their fields in the word (elevation, name, number), not in the
  // order of the position codes.
  EXPECT_EQ(texts[0].s, "7.25"); // elevation at 9: half a height down, half its width back
  EXPECT_NEAR(texts[0].x, 100 - 11.0 / 3, 1e-5); // 7 1/3 wide
  EXPECT_NEAR(texts[0].y, 199, 1e-9);
  EXPECT_EQ(texts[1].s, "AB");
  EXPECT_NEAR(texts[1].x, 100 - 5.0 / 3, 1e-5);
  // One height of 2 above y 200; the number at code 5 lies two heights below, at 200 - 2 * 2 =
  // 196.
  EXPECT_NEAR(texts[1].y, 202, 1e-9);
  EXPECT_EQ(texts[2].s, "1");
  EXPECT_NEAR(texts[2].x, 100 - 2.0 / 3, 1e-5);
  EXPECT_NEAR(texts[2].y, 196, 1e-9);
}

TEST_F(Labels, SplitElevationPutsTheGapOnThePoint) {
  // Changing a copy of the current style keeps the other values from SetUp, which stores a new
  // style before each test.
  PointLabelStyle ps = label_PointLabelStyle();
  ps.splitElevation = 1;
  label_SetPointLabelStyle(ps);
  const int32_t r = LabelledPoint(9u << 8, 123.45);
  const int32_t mark = rec_HighWater();
  label_PlotPointLabels(r, 1, 5, args_, nullptr);
  const auto texts = Flushed(mark);
  ASSERT_EQ(texts.size(), 1u);
  // The decimal point gives way to two blanks, and the point falls between the two halves. The
  // start works out at 100 - 4.6667 + 0.8333 = 96.1667.
  EXPECT_EQ(texts[0].s, "123  45");
  // back by "123  " (4 2/3 wide) less 1.25 blanks (a blank alone is 2/3 wide)
  EXPECT_NEAR(texts[0].x, 100 - 14.0 / 3 + 1.25 * 2.0 / 3, 1e-5);
  EXPECT_NEAR(texts[0].y, 199.5, 1e-9);
}

TEST_F(Labels, AnUnsetElevationGetsNoLabel) {
  // The northing at code 1 is asked for as well, to show that a null elevation drops its own label
  // and not the others.
  const int32_t r = LabelledPoint((9u << 8) | 1u, kNullCoord);
  const int32_t mark = rec_HighWater();
  label_PlotPointLabels(r, 1, 5, args_, nullptr);
  const auto texts = Flushed(mark);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].s, "200.0");
}

TEST_F(Labels, LabelsOffOrMissingDrawNothing) {
  const int32_t r = LabelledPoint(3u);
  // Only bit 31 is cleared. The northing code 3 stays in the word, so the missing label is due to
  // the switch and not to an empty word.
  static_cast<PointBody *>(rec_GetBody(r))->LabelPair()[0] &= ~(1u << 31);
  const int32_t bare = Point(2, 0, 0);
  const int32_t mark = rec_HighWater();
  label_PlotPointLabels(r, 1, 5, args_, nullptr);
  label_PlotPointLabels(bare, 1, 5, args_, nullptr);
  EXPECT_TRUE(Flushed(mark).empty());
}

TEST_F(Labels, PointsPassLabelsEveryDrawnPoint) {
  LabelledPoint(3u);
  const int32_t mark = rec_HighWater();
  args_.scope = 4;
  args_.labelScale = args_.patternScale = 1;
  int32_t error = 0;
  EXPECT_EQ(plot_Records(args_, &error), 0);
  auto texts = Flushed(mark);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].s, "200.0");
  DropTexts(mark);
  ptlabel_Settings()->labelsOn = 0; // the project's switch
  // The mark is taken again after the deletions, so that the second check counts from where the
  // second drawing starts.
  const int32_t again = rec_HighWater();
  EXPECT_EQ(plot_Records(args_, &error), 0);
  EXPECT_TRUE(Flushed(again).empty());
}

// ---- Set labels

class SetLabels : public Labels {
protected:
  int32_t Square(bool closed) {
    Point(11, 0, 0);
    Point(12, 10, 0);
    Point(13, 10, 10);
    Point(14, 0, 10);
    // These are point numbers, not record numbers. Listing 11 again at the end closes the set; the
    // open form passes a count of 4 and so stops at 14.
    int32_t pts[] = {11, 12, 13, 14, 11};
    int32_t error = 0;
    const int32_t set = dntype_NewSetRec(0, closed ? 5 : 4, pts, &error);
    EXPECT_GT(set, 0);
    return set;
  }
  // Two lines of text with heights 1 and 2. The second line gets the set's name added when there
  // is one: "NO" becomes "NO L12".
  LabelSetValues Values() {
    LabelSetValues v;
    v.height1 = 1;
    v.height2 = 2;
    v.height3 = 0;
    v.height4 = 0;
    v.angle = 90;
    std::strcpy(v.text1, "LOT");
    std::strcpy(v.text2, "NO");
    v.justify = 1;
    return v;
  }
};

TEST_F(SetLabels, LinesStackAroundTheCentroid) {
  const int32_t set = Square(true);
  ASSERT_EQ(label_SetLabelSetSettings(set, Values()), 0);
  ASSERT_EQ(label_LabelSetNumber("L", 12, set), 0);
  // label_LabelSetLabel takes no set argument and works on the selected ones. The old flags are
  // or-ed in because rec_SetFlags is given the whole flag value.
  rec_SetFlags(set, rec_GetFlags(set) | flag::kSelect1);
  ASSERT_EQ(label_LabelSetLabel(), 0);
  const int32_t mark = rec_HighWater();
  ASSERT_EQ(label_PlotSetLabel(set, 1, 0, 1, args_, nullptr), 0);
  const auto texts = Flushed(mark);
  ASSERT_EQ(texts.size(), 2u);
  // heights 1 and 2 one larger height apart (spacing factor 0): offsets 0 and 2, total 2
  EXPECT_EQ(texts[0].s, "LOT");
  EXPECT_NEAR(texts[0].x, 5, 1e-9);
  // The block of total 2 is centred on the centroid (5, 5): the first line is at 5 + 2 / 2 = 6 and
  // the second, at offset 2, at 6 - 2 = 4.
  EXPECT_NEAR(texts[0].y, 6, 1e-9);
  EXPECT_EQ(texts[1].s, "NO L12");
  EXPECT_NEAR(texts[1].y, 4, 1e-9);
  EXPECT_EQ(texts[1].h, 1);
  EXPECT_EQ(texts[1].v, 1);
}

TEST_F(SetLabels, AnOpenSetGetsNoLabel) {
  const int32_t set = Square(false);
  ASSERT_EQ(label_SetLabelSetSettings(set, Values()), 0);
  // Presence bit 29 marks a set as labelled. It is set by hand here so that the open outline is
  // the reason nothing is drawn, not a missing label.
  static_cast<SetBody *>(rec_GetBody(set))->h.presence |= 1u << 29;
  const int32_t mark = rec_HighWater();
  label_PlotSetLabel(set, 1, 0, 1, args_, nullptr);
  EXPECT_TRUE(Flushed(mark).empty());
  EXPECT_EQ(label_LabelSetNumber("L", 12, set), -1);
  EXPECT_EQ(label_LabelSetNumber("L", 12, 0), -1);
}

TEST_F(SetLabels, NumberNamesTheSet) {
  const int32_t set = Square(true);
  ASSERT_EQ(label_LabelSetNumber("L", 12, set), 0);
  EXPECT_EQ(rec_GetBody(set)->name, "L12");
}

TEST_F(SetLabels, SettingsRoundTripAndTheProjectDefault) {
  LabelSetValues v = Values();
  v.spacing = 1.5;
  v.pen = 7;
  v.symbol = 'A';
  // Set 0 stands for the project default, which label_LabelSetLabel copies into a set's new label
  // slot further down.
  ASSERT_EQ(label_SetLabelSetSettings(0, v), 0);
  const int32_t set = Square(true);
  LabelSetValues out;
  EXPECT_EQ(label_GetLabelSetSettings(set, &out), -1); // no label slot yet
  rec_SetFlags(set, rec_GetFlags(set) | flag::kSelect1);
  ASSERT_EQ(label_LabelSetLabel(), 0); // the slot starts from the project default
  ASSERT_EQ(label_GetLabelSetSettings(set, &out), 0);
  EXPECT_EQ(out.height2, 2);
  EXPECT_EQ(out.pen, 7);
  EXPECT_EQ(out.symbol, 'A');
  EXPECT_STREQ(out.text1, "LOT");
  EXPECT_EQ(out.spacing, 1.5);
  EXPECT_TRUE(rec_GetBody(set)->h.presence & (1u << 29));
  label_SetLabelSetFreeze(1);
  EXPECT_EQ(label_GetLabelSetFreeze(), 1);
}

TEST_F(SetLabels, MakeTextLeavesTextRecordsAndClearsTheLabel) {
  const int32_t set = Square(true);
  ASSERT_EQ(label_SetLabelSetSettings(set, Values()), 0);
  rec_SetFlags(set, rec_GetFlags(set) | flag::kSelect1);
  ASSERT_EQ(label_LabelSetLabel(), 0);
  const int32_t mark = rec_HighWater();
  int32_t error = 0;
  ASSERT_EQ(label_LabelSetMaketext(&error), 0);
  std::vector<std::string> made;
  // The records are scanned directly, without Flushed, because label_LabelSetMaketext writes text
  // records itself and needs no flush. The set was given no number, so the second text is plain
  // "NO".
  for (int32_t r = mark + 1; r <= rec_HighWater(); ++r)
    if (rec_GetType(r) == TEXT)
      made.push_back(static_cast<TextBody *>(rec_GetBody(r))->Chars());
  EXPECT_EQ(made, (std::vector<std::string>{"LOT", "NO"}));
  const auto *s = static_cast<SetBody *>(rec_GetBody(set));
  EXPECT_FALSE(s->h.presence & (1u << 29));
  // The label slot survives with its first value zeroed; what marks the set as unlabelled is the
  // cleared presence bit.
  ASSERT_TRUE(s->label.has_value());
  EXPECT_EQ(s->label->values[0], 0);
}

TEST_F(SetLabels, LabelSetPassDrawsLabelledSets) {
  const int32_t set = Square(true);
  ASSERT_EQ(label_SetLabelSetSettings(set, Values()), 0);
  rec_SetFlags(set, rec_GetFlags(set) | flag::kSelect1);
  ASSERT_EQ(label_LabelSetLabel(), 0);
  // This switch controls the label-set pass inside plot_Records: on, the set gives its two lines;
  // off, the same set gives none.
  table_Settings()->labelSetSwitch = 1;
  args_.scope = 4;
  const int32_t mark = rec_HighWater();
  int32_t error = 0;
  EXPECT_EQ(plot_Records(args_, &error), 0);
  EXPECT_EQ(Flushed(mark).size(), 2u);
  DropTexts(mark);
  table_Settings()->labelSetSwitch = 0;
  const int32_t again = rec_HighWater();
  EXPECT_EQ(plot_Records(args_, &error), 0);
  EXPECT_TRUE(Flushed(again).empty());
}

// ---- Label tables

class TableLabels : public Labels {
protected:
  void SetUp() override {
    Labels::SetUp();
    // A failed ASSERT in Labels::SetUp returns from that function alone, so the failure has to be
    // tested here before building on it.
    if (HasFatalFailure())
      return;
    Point(1, 0, 0);
    Point(2, 10, 0);
    Point(3, 10, 10);
    int32_t pts[] = {1, 2, 3};
    int32_t error = 0;
    set_ = dntype_NewSetRec(0, 3, pts, &error);
    TableBody *tmpl = table_LabelTableInit();
    ASSERT_NE(tmpl, nullptr);
    tmpl->kind = 1;
    tmpl->columnCount = 2;
    tmpl->columnCodes[0] = 9; // the tag
    tmpl->columnCodes[1] = 4; // the distance
    // The new table's record number comes back through &table_. The template is needed just for
    // this call and is then released with table_LabelTableEnd.
    ASSERT_EQ(table_LabelTableLabel(5, 0, tmpl, &table_, set_, 1, 0), 0);
    table_LabelTableEnd(tmpl);
    auto &styles = table_Settings()->segStyles;
    if (styles.size() < 6)
      styles.resize(6);
  }
  TableBody *Body() { return static_cast<TableBody *>(rec_GetBody(table_)); }
  int32_t set_ = 0, table_ = 0;
};

TEST_F(TableLabels, AnEntryTextWiderThanItsColumnIsLeftOut) {
  TableBody *t = Body();
  // The complement is computed as an int, hence the cast back to the 16-bit flags. Clearing the
  // bit marks the entry's tag as not shown.
  t->entries[0].flags &= static_cast<uint16_t>(~kEntryTagShown);
  t->gap = 0;
  t->columnWidths[0] = 5;    // "L1" at height 0.088 fits
  t->columnWidths[1] = 0.1f; // the distance does not
  const int32_t mark = rec_HighWater();
  ASSERT_EQ(label_PlotLabelTable(0, 1, table_, 1, 0, args_, nullptr), 0);
  std::vector<std::string> texts;
  for (const Text &x : Flushed(mark))
    texts.push_back(x.s);
  ASSERT_FALSE(texts.empty());
  // The table may draw further texts, so the test counts "L1" and searches for the distance
  // instead of comparing a full list.
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "L1"), 1);
  for (const std::string &s : texts)
    EXPECT_EQ(s.find("10.0"), std::string::npos) << s;
}

TEST_F(TableLabels, TagSideCodeTwentyCountsAsTwo) {
  // The reference points into the settings themselves, so the changes below take effect in the
  // next drawing call. SetUp has made sure that index 5 exists.
  SegmentLabelStyle &style = table_Settings()->segStyles[5];
  style.values[1] = 0; // text style 0, height 1
  style.flags[0] = 20;
  const int32_t mark = rec_HighWater();
  ASSERT_EQ(label_PlotTableTags(0, 1, table_, 1, 0, args_, nullptr), 0);
  auto texts = Flushed(mark);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].s, "L1");
  EXPECT_NEAR(texts[0].x, 5, 1e-9);            // the middle of the line
  EXPECT_NEAR(texts[0].y, 2, 1e-9);            // 2 heights off, not 20
  // The byte is unsigned, so -128 is stored as 128 and means "no tag" when read back as a signed
  // value.
  style.flags[0] = static_cast<uint8_t>(-128); // no tag
  const int32_t again = rec_HighWater();
  label_PlotTableTags(0, 1, table_, 1, 0, args_, nullptr);
  EXPECT_TRUE(Flushed(again).empty());
}

} // namespace
