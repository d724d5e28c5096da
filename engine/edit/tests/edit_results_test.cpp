// What the edit commands make and change: the records an explode creates, clipping a text
// that lies partly inside, property codes 8, 1024 and 524288, and the segment-label style
// operations on set elements.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/records/dntype_text.h"
#include "core/records/layer.h"
#include "core/records/ltype.h"
#include "core/file/mainblock.h"
#include "core/records/plines.h"
#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/records/sets.h"
#include "core/records/table.h"
#include "corvex.h"
#include "core/records/fonts.h"
#include "core/records/views.h"
#include "drafting/tests/font_fixture.h"
#include "edit/edit.h"
#include "edit/sel_change.h"
#include "edit/tests/edit_project.h"
#include "testing/engine_fixture.h"
#include "testing/fake_host.h"
#include "drafting/lab_seg.h"

using namespace corvex;
using namespace editrecs;
using corvex::testing::FakeHost;

namespace {

constexpr uint32_t kPtBit26 = 1u << 26;
constexpr uint32_t kPlineBit9 = 1u << 9;

class EditResults : public ::testing::Test {
protected:
  void SetUp() override {
    FakeHost::Get().Install();
    FakeHost::Get().Reset();
    rec_FlagOp(FLAG_CLEAR1, 1, rec_HighWater());
  }
  static int Linetype(int kind, std::vector<LinetypeElement> elements) {
    LinetypeEntry e;
    std::snprintf(e.name, sizeof e.name, "EXPLODE%d", kind);
    e.kind = static_cast<int16_t>(kind);
    e.elementCount = static_cast<int16_t>(elements.size());
    for (const LinetypeElement &el : elements)
      if (el.symbol < 0)
        e.patternLength += std::fabs(el.value);
    int32_t error = 0;
    return ltype_Add(e, elements.data(), &error);
  }
  // Control points of a live pline.
  static std::vector<GEO_Point> Cps(int32_t pl) {
    std::vector<GEO_Point> out;
    for (int i = 1; i <= dntype_PlineCpCount(pl); ++i) {
      GEO_Point p{};
      dntype_PlineGetCp(pl, i, &p.x, &p.y);
      out.push_back(p);
    }
    return out;
  }
  corvex::testing::CurrentProject project_;
};

TEST_F(EditResults, ExplodeMakesAPlineOfEachDashAndATextOfEachSymbol) {
  // dash 3, the symbol 'A' of size 1 where the dash ends, gap 2, times the view's symbol
  // scale k; over (0, 0)-(20k, 0)
  const double k = view_SymbolScale(0);
  corvex::testing::FontDir fonts; // symbols are characters of the current font
  fonts.Put("test", corvex::testing::FontFile(corvex::testing::TestGlyphs()));
  ASSERT_EQ(font_AddFontFile(1, "test"), 0);
  font_SetCurrent(font_FindIndex("test"));
  const int dashed = Linetype(2, {{3, 0, -1}, {1, 0, 'A'}, {-2, 0, -1}});
  ASSERT_GT(dashed, 0);
  const int32_t pl = Pline({{0, 0}, {20 * k, 0}});
  rec_SetColorAndLinetype(pl, 5, dashed);
  const int32_t before = rec_HighWater();
  ASSERT_EQ(DN_ExplodeRec(pl, 1, 0), 0);
  EXPECT_FALSE(Live(pl));
  std::vector<int32_t> made;
  for (int32_t r = before + 1; r <= rec_HighWater(); ++r)
    if (Live(r))
      made.push_back(r);
  std::vector<std::vector<GEO_Point>> dashes;
  std::vector<double> symbols;
  for (int32_t r : made) {
    const RecordBody *b = rec_GetBody(r);
    EXPECT_EQ(b->h.layer, 0);
    EXPECT_EQ(b->h.colour, 5); // the record's pen
    if (b->Type() == PLINE) {
      EXPECT_EQ(b->h.linetype, 0);
      dashes.push_back(Cps(r));
    } else {
      ASSERT_EQ(b->Type(), TEXT);
      const auto *t = static_cast<const TextBody *>(b);
      char s[8] = {};
      dntype_GetTextString(const_cast<TextBody *>(t), sizeof s, s);
      EXPECT_STREQ(s, "A");
      EXPECT_NEAR(t->y, 0, 1e-9);
      EXPECT_NEAR(t->height, k, 1e-6);
      symbols.push_back(t->x);
    }
  }
  const double want[4][2] = {{0, 3}, {5, 8}, {10, 13}, {15, 18}};
  ASSERT_EQ(dashes.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    ASSERT_EQ(dashes[i].size(), 2u);
    EXPECT_NEAR(dashes[i][0].x, want[i][0] * k, 1e-9) << i;
    EXPECT_NEAR(dashes[i][1].x, want[i][1] * k, 1e-9) << i;
    EXPECT_NEAR(dashes[i][0].y, 0, 1e-9);
  }
  ASSERT_EQ(symbols.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i)
    EXPECT_NEAR(symbols[i], want[i][1] * k, 1e-9);

  // a selected set of three points: its dashes run on round the corner, the points are not
  // exploded, and without the delete flag the set stays
  Point(1, 0, 0);
  Point(2, 5 * k, 0);
  Point(3, 5 * k, 4 * k);
  const int solidDash = Linetype(2, {{3, 0, -1}, {-1, 0, -1}});
  const int32_t set = Set({1, 2, 3});
  rec_SetColorAndLinetype(set, 2, solidDash);
  Select(set);
  const std::size_t points = LiveOfType(POINT).size();
  const std::size_t plines = LiveOfType(PLINE).size();
  ASSERT_EQ(DN_ExplodeRec(0, 0, 0), 0);
  EXPECT_TRUE(Live(set));
  EXPECT_EQ(LiveOfType(POINT).size(), points);
  // dashes (0, 0)-(3, 0), (4, 0)-corner-(5, 2) and (5, 3)-(5, 4): the one round the corner is
  // one pline
  const std::vector<int32_t> now = LiveOfType(PLINE);
  ASSERT_EQ(now.size(), plines + 3);
  const std::vector<GEO_Point> corner = Cps(now[plines + 1]);
  ASSERT_EQ(corner.size(), 3u);
  EXPECT_NEAR(corner[0].x, 4 * k, 1e-9);
  EXPECT_NEAR(corner[0].y, 0, 1e-9);
  EXPECT_NEAR(corner[1].x, 5 * k, 1e-9); // the corner
  EXPECT_NEAR(corner[1].y, 0, 1e-9);
  EXPECT_NEAR(corner[2].x, 5 * k, 1e-9);
  EXPECT_NEAR(corner[2].y, 2 * k, 1e-9);
}

// A record whose drawing fails (the record table fills up while its dashes are made) is kept
// as it was; in a selection the record before it is exploded and deleted, and the walk stops.
TEST_F(EditResults, ARecordThatCouldNotBeExplodedIsKept) {
  const double k = view_SymbolScale(0);
  const int dashed = Linetype(2, {{3, 0, -1}, {-2, 0, -1}}); // dash 3, gap 2 (times k)
  ASSERT_GT(dashed, 0);
  auto line = [&](double y, double length) {
    const int32_t pl = Pline({{0, y}, {length * k, y}});
    rec_SetColorAndLinetype(pl, 3, dashed);
    return pl;
  };
  const int32_t a = line(0, 8);   // dashes 0-3 and 5-8: two plines
  const int32_t b = line(10, 20); // four dashes
  const int32_t d = line(20, 8);
  const int32_t made = rec_HighWater();
  auto kept = [&](int32_t r) {
    ASSERT_TRUE(Live(r)) << r;
    EXPECT_EQ(rec_GetBody(r)->h.linetype, dashed) << r;
    EXPECT_EQ(Cps(r).size(), 2u) << r;
  };
  RecordTable *table = rec_Table();
  const int32_t saved = table->maxRec;

  // one record, no room for its first dash
  table->maxRec = made;
  EXPECT_NE(DN_ExplodeRec(b, 1, 0), 0);
  table->maxRec = saved;
  kept(b);
  EXPECT_EQ(rec_HighWater(), made);

  // the selection, room for a's two dashes and one of b's (numbers below maxRec)
  for (int32_t r : {a, b, d})
    Select(r);
  table->maxRec = made + 4;
  EXPECT_NE(DN_ExplodeRec(0, 1, 0), 0);
  table->maxRec = saved;
  EXPECT_FALSE(Live(a));
  kept(b);
  kept(d); // never reached
  std::vector<std::vector<GEO_Point>> dashes;
  for (int32_t r = made + 1; r <= rec_HighWater(); ++r)
    if (Live(r))
      dashes.push_back(Cps(r));
  const double want[3][3] = {{0, 3, 0}, {5, 8, 0}, {0, 3, 10}}; // x from, x to (times k), y
  ASSERT_EQ(dashes.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    ASSERT_EQ(dashes[i].size(), 2u) << i;
    EXPECT_NEAR(dashes[i][0].x, want[i][0] * k, 1e-9) << i;
    EXPECT_NEAR(dashes[i][1].x, want[i][1] * k, 1e-9) << i;
    EXPECT_NEAR(dashes[i][0].y, want[i][2], 1e-9) << i;
  }
}

TEST_F(EditResults, ClippingLeavesATextPartlyInsideAndDeletesOneWhollyInside) {
  corvex::testing::FontDir fonts;
  fonts.Put("test", corvex::testing::FontFile(corvex::testing::TestGlyphs()));
  ASSERT_EQ(font_AddFontFile(1, "test"), 0);
  const int font = font_FindIndex("test");
  ASSERT_GE(font, 0);
  auto text = [&](double x, double y, const char *s, double height) {
    std::vector<char> buffer(s, s + std::strlen(s) + 1);
    int32_t error = 0;
    return dntype_NewTextRec(0, font, 0, 0, 0, x, y, 0, height, 0, 1, 0, buffer.data(), &error);
  };
  Point(1, 0, 0);
  Point(2, 10, 0);
  Point(3, 10, 10);
  Point(4, 0, 10);
  const int32_t boundary = Set({1, 2, 3, 4, 1});
  Select2(boundary);
  // 'A' advances 5 at height 10: "AAAA" from (5, 5) is 20 wide and reaches x 25
  const int32_t partly = text(5, 5, "AAAA", 10);
  const int32_t inside = text(2, 2, "A", 1);
  const int32_t outside = text(30, 30, "AA", 10);
  double xs[4] = {}, ys[4] = {};
  dntype_TextBoxCorners(partly, xs, ys);
  EXPECT_GT(std::fmax(std::fmax(xs[0], xs[1]), std::fmax(xs[2], xs[3])), 20);
  for (int32_t r : {partly, inside, outside})
    Select(r);
  ASSERT_EQ(DN_ChangeClip(1), 0);
  EXPECT_TRUE(Live(partly));
  EXPECT_FALSE(Live(inside));
  EXPECT_TRUE(Live(outside));
  const auto *t = static_cast<const TextBody *>(rec_GetBody(partly));
  EXPECT_EQ(t->x, 5);
  EXPECT_EQ(t->y, 5);
  EXPECT_TRUE(LiveOfType(PLINE).empty()); // nothing is made of a text
}

TEST_F(EditResults, GroupWordLayerAndRecordFlagCodes) {
  const int32_t pt = Point(1, 0, 0);
  Point(2, 5, 0);
  const int32_t pl = Pline({{0, 0}, {1, 1}});
  const int32_t set = Set({1, 2});
  const int32_t tx = Text(0, 0, "T");
  for (int32_t r : {pt, pl, set, tx})
    Select(r);
  // code 8: the group word, 0 to N
  const int32_t n = rec_HighWater();
  EXPECT_EQ(DN_ChangeSelectProperties(PROP_GROUP_WORD, -1), -1);
  ASSERT_EQ(DN_ChangeSelectProperties(PROP_GROUP_WORD, n), 0);
  EXPECT_EQ(rec_GetBody(set)->h.link, static_cast<uint32_t>(n));
  ASSERT_EQ(DN_ChangeSelectProperties(PROP_GROUP_WORD, 0), 0);
  EXPECT_EQ(rec_GetBody(set)->h.link, 0u);

  // code 1024: a valid layer that is neither locked nor frozen; points lose their terrain links
  int32_t error = 0;
  const int roads = layer_Add("ROADS", 1, 1, 0, 1, 0, 1, 0, &error);
  const int locked = layer_Add("LOCKED", 1, 1, 0, 1, 2, 1, 0, &error);
  ASSERT_GT(roads, 0);
  ASSERT_GT(locked, 0);
  LinkTo(1, 2);
  ASSERT_EQ(dntype_PtLinkCount(1), 1);
  FakeHost::Get().Reset();
  EXPECT_EQ(DN_ChangeSelectProperties(PROP_LAYER, locked), -1);
  ASSERT_FALSE(FakeHost::Get().dataMessages.empty()); // the locked layer is said
  EXPECT_EQ(FakeHost::Get().dataMessages.back().first, 160);
  EXPECT_EQ(DN_ChangeSelectProperties(PROP_LAYER, layer_Count() + 5), -1);
  for (int32_t r : {pt, pl, set, tx})
    EXPECT_EQ(rec_GetBody(r)->h.layer, 0);
  EXPECT_EQ(dntype_PtLinkCount(1), 1);
  ASSERT_EQ(DN_ChangeSelectProperties(PROP_LAYER, roads), 0);
  for (int32_t r : {pt, pl, set, tx})
    EXPECT_EQ(rec_GetBody(r)->h.layer, roads) << r;
  EXPECT_EQ(dntype_PtLinkCount(1), 0);

  // code 524288: bit 26 of a point's number word, bit 9 of a pline's type word, by value mod 2
  auto pointBit = [&] { return (static_cast<PointBody *>(rec_GetBody(pt))->number & kPtBit26) != 0; };
  auto plineBit = [&] { return (rec_GetBody(pl)->h.presence & kPlineBit9) != 0; };
  const uint32_t setPresence = rec_GetBody(set)->h.presence;
  const uint32_t textPresence = rec_GetBody(tx)->h.presence;
  ASSERT_EQ(DN_ChangeSelectProperties(PROP_FLAG, 3), 0);
  EXPECT_TRUE(pointBit());
  EXPECT_TRUE(plineBit());
  EXPECT_EQ(static_cast<PointBody *>(rec_GetBody(pt))->number & (kPtBit26 - 1), 1u);
  EXPECT_EQ(rec_GetBody(set)->h.presence, setPresence);
  EXPECT_EQ(rec_GetBody(tx)->h.presence, textPresence);
  ASSERT_EQ(DN_ChangeSelectProperties(PROP_FLAG, 2), 0);
  EXPECT_FALSE(pointBit());
  EXPECT_FALSE(plineBit());
  double x = 0, y = 0, z = 0;
  dntype_PtGetXyz(1, &x, &y, &z); // still found by its number
  EXPECT_EQ(x, 0);
}

class SegmentStyles : public EditResults {
protected:
  void SetUp() override {
    EditResults::SetUp();
    LabelTableSettings *s = table_Settings();
    ASSERT_NE(s, nullptr);
    s->segStyles.clear();
    for (const char *name : {"NONE", "ROAD", "CURB", "SIXTEEN_CHARS_XY", "FENCE"}) {
      SegmentLabelStyle style;
      std::memcpy(style.name, name, std::min<std::size_t>(16, std::strlen(name)));
      s->segStyles.push_back(style);
    }
    s->segInfo.currentStyle = 0;
  }
  // A set of points 1..4 with the style bytes given per element and the label flag set.
  int32_t Labelled(std::vector<int32_t> values, std::vector<uint8_t> styles) {
    for (int32_t v : values)
      if (v > 0 && (!rec_PointEntry(v) || !*rec_PointEntry(v)))
        Point(v, v * 10.0, 0);
    const int32_t set = Set(values);
    EXPECT_GT(set, 0);
    auto *b = static_cast<SetBody *>(rec_GetBody(set));
    for (std::size_t i = 0; i < styles.size(); ++i) {
      b->styles[i] = styles[i];
      if (styles[i])
        b->Elements()[i] |= 1u << 30;
    }
    return set;
  }
  static std::vector<int> Styles(int32_t set) {
    const auto *b = static_cast<const SetBody *>(rec_GetBody(set));
    return {b->styles.begin(), b->styles.end()};
  }
  static bool Flag(int32_t set, int element) {
    return (static_cast<SetBody *>(rec_GetBody(set))->Elements()[element - 1] >> 30) & 1u;
  }
};

TEST_F(SegmentStyles, TheCurrentStyleByName) {
  EXPECT_EQ(edit_SetCurrentTable(""), -1);
  EXPECT_EQ(edit_SetCurrentTable(nullptr), -1);
  EXPECT_EQ(edit_SetCurrentTable("NOSUCH"), -1);
  EXPECT_EQ(table_Settings()->segInfo.currentStyle, 0);
  EXPECT_EQ(edit_SetCurrentTable("curb"), 0);
  EXPECT_EQ(table_Settings()->segInfo.currentStyle, 2);
  // a longer name is cut to sixteen characters
  EXPECT_EQ(edit_SetCurrentTable("SIXTEEN_CHARS_XYZZY"), 0);
  EXPECT_EQ(table_Settings()->segInfo.currentStyle, 3);
}

TEST_F(SegmentStyles, RemovingAStyleClearsItsLabelsAndRenumbersTheLaterOnes) {
  // elements: 1 (ROAD), 2 (CURB), 3 (FENCE), 4 unlabelled
  const int32_t set = Labelled({1, 2, 3, 4}, {1, 2, 4, 0});
  EXPECT_EQ(edit_RemoveLabelStyleRefs(2), 0);
  EXPECT_EQ(Styles(set), (std::vector<int>{1, 0, 3, 0}));
  EXPECT_FALSE(Flag(set, 2));
  EXPECT_TRUE(Flag(set, 1));
  // a style no element uses: -1, the later ones still move down
  EXPECT_EQ(edit_RemoveLabelStyleRefs(2), -1);
  EXPECT_EQ(Styles(set), (std::vector<int>{1, 0, 2, 0}));
  // an arc centre is no segment: its byte is left alone
  const int32_t arc = Labelled({1, -2, 3}, {0, 3, 0});
  EXPECT_EQ(edit_RemoveLabelStyleRefs(3), -1);
  EXPECT_EQ(Styles(arc), (std::vector<int>{0, 3, 0}));
}

TEST_F(SegmentStyles, TurningLabelsIntoTextsClearsThoseOfTheStyle) {
  const int32_t a = Labelled({1, 2, 3, 4}, {1, 2, 1, 0});
  const int32_t b = Labelled({1, -2, 3, 4}, {4, 0, 2, 0});
  EXPECT_EQ(edit_RemoveLabelSegStyle(1, 0), 2); // segments 1-2 and 3-4 of a
  EXPECT_EQ(Styles(a), (std::vector<int>{0, 2, 0, 0}));
  EXPECT_EQ(Styles(b), (std::vector<int>{4, 0, 2, 0}));
  EXPECT_FALSE(Flag(a, 1));
  EXPECT_TRUE(Flag(a, 2));
  // -1: every style
  EXPECT_GE(edit_RemoveLabelSegStyle(-1, 0), 0);
  EXPECT_EQ(Styles(a), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(Styles(b), (std::vector<int>{0, 0, 0, 0}));
  for (int e = 1; e <= 4; ++e)
    EXPECT_FALSE(Flag(b, e));
}

} // namespace
