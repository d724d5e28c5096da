// Stroke fonts: the font table, reading font files, the glyph interpreter and string widths.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/runtime/engine.h"
#include "core/file/mainblock.h"
#include "core/records/plines.h"
#include "core/records/rec.h"
#include "core/records/rec_body.h"
#include "core/records/style.h"
#include "core/runtime/undo.h"
#include "corvex.h"
#include "drafting/device.h"
#include "core/records/fonts.h"
#include "drafting/text.h"
#include "drafting/tests/font_fixture.h"
#include "drafting/wendrel_plot.h"
#include "drafting/tests/draft_fixture.h"
#include "testing/engine_fixture.h"
#include "testing/fake_host.h"

using namespace corvex;
using corvex::testing::FakeHost;
using corvex::testing::FontDir;
using corvex::testing::FontFile;
using corvex::testing::TestGlyphs;

namespace {

struct Seg {
  double x1, y1, x2, y2;
};

class Fonts : public corvex::testing::DraftingTest {
protected:
  FontDir dir_;

  void SetUp() override {
    DraftingTest::SetUp();
    std::fill(plot_State().window, plot_State().window + 2, -1e9);
    std::fill(plot_State().window + 2, plot_State().window + 4, 1e9);
    plot_State().unitsX = plot_State().unitsY = 0.01;
    int32_t error = 0;
    if (rec_Table()->maxRec == 0)
      rec_AllocTable(1000, 1000, 0, &error);
    dir_.Put("vaderod", FontFile(TestGlyphs()));
    dir_.Put("test", FontFile(TestGlyphs()));
  }
  void TearDown() override { plot_State().unitsX = plot_State().unitsY = 1; }

  int AddFont(const char *name) {
    EXPECT_EQ(font_AddFontFile(1, name), 0);
    return font_FindIndex(name);
  }

  // Draws one line at (x, y), height 10, in the output mode; the error code.
  int32_t Draw(int font, const char *text, int mode, double angle = 0, double ratio = 1,
               double slant = 0, double x = 0, double y = 0) {
    EXPECT_EQ(text_SelectFont(font), 0);
    text_SetHeight(10);
    text_SetWidthRatio(ratio);
    text_SetSlant(slant);
    text_SetPenLayer(3, 0);
    text_SetAngle(&angle);
    double xs[4], ys[4];
    text_ComputeBox(x, y, font_StrWidth(text, font, 0, 10, nullptr), 10, 0, 0, xs, ys);
    int32_t error = 0;
    text_DrawString(text, mode, &error);
    return error;
  }
  std::vector<Seg> Lines() {
    std::vector<Seg> out;
    for (const auto &v : host_.vectors)
      if (v.kind == "line")
        out.push_back({v.values[0], v.values[1], v.values[3], v.values[4]});
    return out;
  }
  // Arcs step by the octant constant 0.19634950849375, a little short of pi / 16.
  static void ExpectSeg(const Seg &s, double x1, double y1, double x2, double y2,
                        double tol = 1e-9) {
    EXPECT_NEAR(s.x1, x1, tol);
    EXPECT_NEAR(s.y1, y1, tol);
    EXPECT_NEAR(s.x2, x2, tol);
    EXPECT_NEAR(s.y2, y2, tol);
  }
};

TEST_F(Fonts, VectorsInAllSixteenDirections) {
  const int f = AddFont("test");
  ASSERT_EQ(Draw(f, "A", PLOT_VECTORS), 0);
  const double dirs[16][2] = {{1, 0},  {1, 0.5},  {1, 1},   {0.5, 1},  {0, 1},   {-0.5, 1},
                              {-1, 1}, {-1, 0.5}, {-1, 0},  {-1, -0.5}, {-1, -1}, {-0.5, -1},
                              {0, -1}, {0.5, -1}, {1, -1},  {1, -0.5}};
  std::vector<Seg> l = Lines();
  ASSERT_EQ(l.size(), 16u);
  double x = 0, y = 0;
  for (int d = 0; d < 16; ++d) {
    ExpectSeg(l[static_cast<std::size_t>(d)], x, y, x + dirs[d][0], y + dirs[d][1]);
    x += dirs[d][0];
    y += dirs[d][1];
  }
  EXPECT_NEAR(x, 0, 1e-12); // the sixteen directions close
  EXPECT_NEAR(y, 0, 1e-12);
}

TEST_F(Fonts, PenUpDownListsStackScaleAndSkippedCommands) {
  const int f = AddFont("test");
  ASSERT_EQ(Draw(f, "B", PLOT_VECTORS, 0, 1, 0, 10, 20), 0);
  std::vector<Seg> l = Lines();
  ASSERT_EQ(l.size(), 4u);
  ExpectSeg(l[0], 7, 18, 8, 20);  // (-3,-2) moved with the pen up, then (1, 2)
  ExpectSeg(l[1], 8, 20, 6, 21);  // (-2, 1); the list ends at 0, 0
  ExpectSeg(l[2], 6, 21, 6, 22);  // pushed, one up
  ExpectSeg(l[3], 6, 21, 8, 21);  // popped; (4, 0) at half scale; code 14 skipped (5, 5)
}

TEST_F(Fonts, OctantAndFractionalArcs) {
  const int f = AddFont("test");
  ASSERT_EQ(Draw(f, "C", PLOT_VECTORS), 0);
  std::vector<Seg> l = Lines();
  // two octants of 4 chords each, twice, and the fractional arc's minimum of 4 chords
  ASSERT_EQ(l.size(), 8u + 8u + 4u);
  // ccw about (-2, 0) from 0 to 90 degrees: chord 4 ends at 45 degrees
  ExpectSeg(l[0], 0, 0, -2 + 2 * std::cos(0.19634950849375), 2 * std::sin(0.19634950849375));
  ExpectSeg(l[3], l[3].x1, l[3].y1, -2 + 2 * std::cos(M_PI / 4), 2 * std::sin(M_PI / 4), 1e-6);
  ExpectSeg(l[7], l[7].x1, l[7].y1, -2, 2, 1e-6);
  // cw back to (0, 0)
  ExpectSeg(l[15], l[15].x1, l[15].y1, 0, 0, 2e-6);
  // 22.5 degrees about the point 4 to the left of the pen
  const double px = l[15].x2, py = l[15].y2;
  ExpectSeg(l[19], l[19].x1, l[19].y1, px - 4 + 4 * std::cos(M_PI / 8), py + 4 * std::sin(M_PI / 8));
  EXPECT_NEAR(l[19].x2, -0.30448186, 2e-6);
  EXPECT_NEAR(l[19].y2, 1.53073373, 2e-6);
}

TEST_F(Fonts, BulgeArcsBothWaysAndLists) {
  const int f = AddFont("test");
  ASSERT_EQ(Draw(f, "D", PLOT_VECTORS), 0);
  std::vector<Seg> l = Lines();
  ASSERT_EQ(l.size(), 8u + 8u + 8u + 2u);
  // semicircle ccw over (0,0)-(4,0) passes below the chord: (2,-2) after four segments
  ExpectSeg(l[3], l[3].x1, l[3].y1, 2, -2);
  ExpectSeg(l[7], l[7].x1, l[7].y1, 4, 0);
  // the negative bulge back along (-4, 0) passes below too, and ends exactly at the start
  ExpectSeg(l[11], l[11].x1, l[11].y1, 2, -2);
  ExpectSeg(l[15], l[15].x1, l[15].y1, 0, 0);
  // bulge 64 over (8, 0): sagitta 64/127 of the half chord, to the right of the chord
  ExpectSeg(l[19], l[19].x1, l[19].y1, 4, -64.0 / 127 * 4);
  ExpectSeg(l[23], l[23].x1, l[23].y1, 8, 0);
  ExpectSeg(l[24], 8, 0, 10, 0);
  ExpectSeg(l[25], 10, 0, 10, -2);
}

TEST_F(Fonts, RatioSlantAndAngleShapeEveryDisplacement) {
  const int f = AddFont("test");
  ASSERT_EQ(Draw(f, ".", PLOT_VECTORS, 90, 2), 0); // (1,0) twice as wide, turned a quarter
  ExpectSeg(Lines().at(0), 0, 0, 0, 2);
  host_.Reset();
  ASSERT_EQ(Draw(f, "B", PLOT_VECTORS, 0, 1, 45), 0); // the stroke up leans by 45 degrees
  Seg up = Lines().at(2);
  EXPECT_NEAR(up.x2 - up.x1, 1, 1e-9);
  EXPECT_NEAR(up.y2 - up.y1, 1, 1e-9);
}

TEST_F(Fonts, SubshapesMissingGlyphsAndScaleCodes) {
  const int f = AddFont("test");
  ASSERT_EQ(Draw(f, "E", PLOT_VECTORS), 0); // glyph '.' as a subshape
  ASSERT_EQ(Lines().size(), 1u);
  ExpectSeg(Lines()[0], 0, 0, 1, 0);
  host_.Reset();
  ASSERT_EQ(Draw(f, "z.", PLOT_VECTORS), 0); // no 'z': drawn as '.'
  ASSERT_EQ(Lines().size(), 2u);
  ExpectSeg(Lines()[1], 1, 0, 2, 0);
  host_.Reset();
  ASSERT_EQ(Draw(f, ".S..", PLOT_VECTORS), 0); // "4 2" doubles the rest of the text
  ASSERT_EQ(Lines().size(), 3u);
  ExpectSeg(Lines()[0], 0, 0, 1, 0);
  ExpectSeg(Lines()[1], 1, 0, 3, 0);
  ExpectSeg(Lines()[2], 3, 0, 5, 0);
  host_.Reset();
  ASSERT_EQ(Draw(f, "R", PLOT_VECTORS), 0); // a glyph naming itself stops after 8 levels
  EXPECT_EQ(Lines().size(), 9u);

  // a font without '.' ends the text at the first missing glyph
  auto glyphs = TestGlyphs();
  glyphs.erase('.');
  dir_.Put("nodot", FontFile(glyphs));
  const int nodot = AddFont("nodot");
  host_.Reset();
  ASSERT_EQ(Draw(nodot, "EzE", PLOT_VECTORS), 0); // E's subshape '.' is missing too
  EXPECT_TRUE(Lines().empty());
  host_.Reset();
  ASSERT_EQ(Draw(nodot, "AzA", PLOT_VECTORS), 0);
  EXPECT_EQ(Lines().size(), 16u);
}

TEST_F(Fonts, StackAndCodeErrorsStopTheDrawing) {
  const int f = AddFont("test");
  EXPECT_EQ(Draw(f, "P", PLOT_VECTORS), 107);
  EXPECT_EQ(Draw(f, "Q", PLOT_VECTORS), 108);
  host_.Reset();
  EXPECT_EQ(Draw(f, "X.", PLOT_VECTORS), 106);
  EXPECT_EQ(Lines().size(), 1u); // the stroke before code 15 only
  text_Reset();
  int32_t error = 0;
  text_DrawString("A", PLOT_VECTORS, &error);
  EXPECT_EQ(error, 109); // no current font
}

TEST_F(Fonts, CutArgumentsEndTheGlyph) {
  auto glyphs = TestGlyphs();
  glyphs['a'] = {1, {0x10, 8, 1}};          // displacement without its dy
  glyphs['b'] = {1, {9, 1, 1, 2}};          // list without its 0, 0
  glyphs['c'] = {1, {13, 1, 1, 0, 2}};      // bulge list cut
  glyphs['d'] = {1, {11, 0, 0, 0}};         // fractional arc cut
  glyphs['e'] = {1, {14, 9, 1, 1}};         // skip of a cut list
  dir_.Put("cut", FontFile(glyphs));
  const int f = AddFont("cut");
  ASSERT_EQ(Draw(f, "abcde", PLOT_VECTORS), 0);
  EXPECT_EQ(Lines().size(), 3u); // a's vector, b's (1,1) and c's straight (1,1)
}

TEST_F(Fonts, TinyTextsAreBoxesOnScreenOnly) {
  const int f = AddFont("test");
  ASSERT_EQ(text_SelectFont(f), 0);
  plot_SetViewportRect(0, 0, 99, 99);
  ASSERT_EQ(plot_SetWorldWindow(0, 100, 100, 0, 0), 0);
  plot_SetClipRect(0, 0, 100, 100);
  plot_State().unitsX = plot_State().unitsY = 1;
  text_SetHeight(2); // 2 device units, smallest text 5
  double a = 0;
  text_SetAngle(&a);
  double xs[4], ys[4];
  text_ComputeBox(10, 10, 4, 2, 0, 0, xs, ys);
  int32_t error = 0;
  host_.Reset();
  text_DrawString("AAA", PLOT_HOST, &error);
  int draws = 0;
  for (const auto &g : host_.graphics)
    draws += g.kind == "draw";
  EXPECT_EQ(draws, 4); // the closed box
  host_.Reset();
  text_ComputeBox(10, 10, 4, 2, 0, 0, xs, ys);
  text_DrawString("AAA", PLOT_EXTENTS, &error); // strokes elsewhere: no host graphics
  EXPECT_TRUE(host_.graphics.empty());
  EXPECT_EQ(error, 0);
}

TEST_F(Fonts, StrWidthCountsAdvancesScalesAndLines) {
  const int f = AddFont("test");
  EXPECT_EQ(font_StrWidth("A.", f, 0, 10, nullptr), 0); // not read yet
  ASSERT_EQ(text_SelectFont(f), 0);
  int lines = 0;
  // A = 5, . = 2; the last advance loses a third; font height 10
  EXPECT_NEAR(font_StrWidth(".", f, 0, 10, &lines), (2 - 2 / 3.0), 1e-6);
  EXPECT_EQ(lines, 1);
  EXPECT_NEAR(font_StrWidth("A.\nAA.", f, 2, 10, &lines), (12 - 2 / 3.0), 1e-5);
  EXPECT_EQ(lines, 2);
  EXPECT_NEAR(font_StrWidth("AA.\nA.", f, 0, 10, &lines), (12 - 2 / 3.0), 1e-5);
  EXPECT_EQ(lines, 2);
  EXPECT_NEAR(font_StrWidth("A.\nAA.", f, 1, 20, &lines), 2 * (7 - 2 / 3.0), 1e-5);
  // "4 2" doubles the following advances, and the third taken off too; a LF ends it
  EXPECT_NEAR(font_StrWidth(".S..\n.", f, 1, 10, &lines), 2 + 4 + 4 - 4 / 3.0, 1e-5);
  EXPECT_NEAR(font_StrWidth(".S..\n.", f, 2, 10, &lines), 2 - 2 / 3.0, 1e-5);
  EXPECT_EQ(font_StrWidth("", f, 0, 10, &lines), 0);
  EXPECT_EQ(font_StrWidth("A", 99, 0, 10, &lines), 0);
  EXPECT_EQ(lines, 0);
  // the symbol font keeps the whole last advance
  font_SetCurrent(f);
  EXPECT_NEAR(font_StrWidth(".", f, 0, 10, &lines), 2, 1e-6);
}

TEST_F(Fonts, ReadingFromAHeaderWithoutLineFeed) {
  std::map<int, corvex::testing::Glyph> g{{0, {0, {20, 2}}}, {'.', {9, {0x10}}}};
  dir_.Put("long", FontFile(g, std::string(10000, 'x')));
  const int f = AddFont("long");
  ASSERT_EQ(text_SelectFont(f), 0);
  EXPECT_EQ(font_Entry(f)->advance['.'], 9);
  EXPECT_FLOAT_EQ(font_Entry(f)->height, 20);
  int above = 0, below = 0;
  EXPECT_EQ(text_GetFontDetails(f, &above, &below), 1);
  EXPECT_EQ(above, 20);
  EXPECT_EQ(below, 2);
  EXPECT_EQ(font_Entry(f)->fontByte, 7);
}

TEST_F(Fonts, BadFilesFallBackToVaderod) {
  struct Case {
    const char *name;
    std::string bytes;
    int code;
  };
  const std::string ok = FontFile(TestGlyphs());
  const std::string header = "hdr\n";
  std::vector<Case> cases = {
      {"count0", header + std::string("\0\0\0", 3), 103},
      {"len0", header + std::string("\1\0\0A\0\0\1", 7), 103},
      {"cut", header + std::string("\1\0\0A\5\0\1\x10\x10", 9), 105},
      {"short", header + std::string("\2\0\0A\1\0\1\x10", 8), 103}, // ends where glyph 2 begins
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    dir_.Put(c.name, c.bytes);
    FontEntry e;
    std::vector<uint8_t> bytes(c.bytes.begin(), c.bytes.end());
    EXPECT_EQ(text_ReadFontBytes(bytes.data(), bytes.size(), e), c.code);
    EXPECT_EQ(e.length['A'], 0); // glyphs freed
    const int f = AddFont(c.name);
    host_.Reset();
    EXPECT_EQ(text_SelectFont(f), 0);
    EXPECT_EQ(font_Entry(f)->advance['A'], 5); // vaderod's glyphs
    ASSERT_FALSE(host_.dataMessages.empty());
    EXPECT_EQ(host_.dataMessages[0].first, 101);
  }
  // with vaderod bad as well the reading error comes back
  dir_.Put("vaderod", cases[2].bytes);
  const int f = AddFont("len0") >= 0 ? font_FindIndex("len0") : -1;
  font_FreeAll();
  ASSERT_EQ(font_AddFontFile(1, "len0"), 0);
  EXPECT_EQ(text_SelectFont(font_FindIndex("len0")), 105);
  (void)f;
  EXPECT_EQ(text_SelectFont(7), -101);
  ASSERT_FALSE(host_.intMessages.empty());
  EXPECT_EQ(host_.intMessages.back(), std::make_pair(201, 7));
}

TEST_F(Fonts, SelectingSwitchesBetweenLoadedFonts) {
  const int a = AddFont("test");
  auto glyphs = TestGlyphs();
  glyphs[0] = {0, {20, 1}};
  dir_.Put("tall", FontFile(glyphs));
  const int b = AddFont("tall");
  ASSERT_EQ(text_SelectFont(a), 0);
  ASSERT_EQ(text_SelectFont(b), 0);
  EXPECT_EQ(text_State()->font, b);
  dir_.Put("test", "gone"); // a loaded font is not read again
  ASSERT_EQ(text_SelectFont(a), 0);
  EXPECT_EQ(text_State()->font, a);
  EXPECT_FLOAT_EQ(text_State()->fontHeight, 10);
  EXPECT_EQ(font_Entry(a)->advance['A'], 5);
}

TEST_F(Fonts, TheTableHoldsSixtyFiveFonts) {
  font_FreeAll();
  for (int i = 0; i < 65; ++i)
    ASSERT_EQ(font_AddFontFile(0, ("f" + std::to_string(i)).c_str()), 0) << i;
  EXPECT_EQ(font_Count(), 65);
  EXPECT_EQ(font_AddFontFile(0, "f65"), 98);
  EXPECT_EQ(font_AddFontFile(1, "F7"), 0); // known in another case
  EXPECT_EQ(font_Count(), 65);
  // a missing file: with the require flag 99, reported, and nothing added
  font_FreeAll();
  host_.Reset();
  EXPECT_EQ(font_AddFontFile(0, "nofile"), 0);
  EXPECT_EQ(font_AddFontFile(1, "nofile2"), 99);
  EXPECT_EQ(font_Count(), 1);
  ASSERT_EQ(host_.errors.size(), 1u);
  EXPECT_EQ(host_.errors[0].code, 99);
  EXPECT_EQ(font_AddFontFile(1, "LONGNAMEXYZ"), 99); // cut to "longname": no such file
  dir_.Put("longname", "x");
  EXPECT_EQ(font_AddFontFile(1, "LONGNAMEXYZ"), 0);
  char name[9];
  font_GetName(1, name);
  EXPECT_STREQ(name, "longname");
}

int32_t TextWithFont(int font) {
  int32_t r = 0;
  EXPECT_EQ(DN_NewTextRec(0, 0, 0, 1, 0, 1, 0, -1, 0, 1, 0, font, 0, 0, 0, 0, "T", &r), 0);
  return r;
}
int FontOf(int32_t r) { return static_cast<TextBody *>(rec_GetBody(r))->FontIndex(); }

TEST_F(Fonts, DeletingAFontMovesItsUsersDown) {
  font_FreeAll();
  for (const char *n : {"vaderod", "symbol", "f2", "f3", "f4"})
    ASSERT_EQ(font_AddFontFile(0, n), 0);
  font_SetCurrent(1);
  const int32_t t3 = TextWithFont(3), t4 = TextWithFont(4);
  StyleTable *styles = style_Table();
  styles->styles.resize(2);
  styles->styles[0].font = 3;
  styles->styles[1].font = 4;
  undo_NextCommand(0);
  undo_SaveBefore(t4);
  font_Delete(3);
  font_ReindexUsers(1, 3);
  EXPECT_EQ(font_FindIndex("f4"), 3);
  EXPECT_EQ(FontOf(t3), 2);
  EXPECT_EQ(FontOf(t4), 3);
  EXPECT_EQ(styles->styles[0].font, 2);
  EXPECT_EQ(styles->styles[1].font, 3);
  static_cast<TextBody *>(rec_GetBody(t4))->SetFontIndex(0);
  int32_t count = 0, error = 0;
  undo_SelectUndoRecs(0, &count);
  undo_Undo(0, &error); // the journalled image was lowered too
  EXPECT_EQ(error, 0);
  EXPECT_EQ(FontOf(t4), 3);
}

TEST_F(Fonts, PurgeKeepsUsedFontsAndTheFirstTwo) {
  font_FreeAll();
  for (const char *n : {"vaderod", "symbol", "f2", "f3", "f4", "f5"})
    ASSERT_EQ(font_AddFontFile(0, n), 0);
  font_SetCurrent(1);
  const int32_t t = TextWithFont(4);
  StyleTable *styles = style_Table();
  styles->styles.resize(2);
  styles->styles[0].font = 9; // names no font
  styles->styles[1].font = 3;
  font_PurgeUnused();
  ASSERT_EQ(font_Count(), 4);
  EXPECT_EQ(font_FindIndex("f2"), -1);
  EXPECT_EQ(font_FindIndex("f5"), -1);
  EXPECT_EQ(font_FindIndex("f3"), 2);
  EXPECT_EQ(styles->styles[0].font, 1);
  EXPECT_EQ(styles->styles[1].font, 2);
  EXPECT_EQ(FontOf(t), 3);
}

TEST_F(Fonts, ExplodeJoinsTouchingStrokes) {
  const int f = AddFont("test");
  ASSERT_EQ(Draw(f, "J", PLOT_EXPLODE), 0);
  const int32_t r = text_ExplodeRecord();
  ASSERT_GT(r, 0);
  ASSERT_EQ(dntype_PlineCpCount(r), 4);
  const double want[4][2] = {{0, 0}, {1, 0}, {1, 0}, {2, 1}}; // the second stroke reversed
  for (int i = 0; i < 4; ++i) {
    double x = 0, y = 0;
    dntype_PlineGetCp(r, i + 1, &x, &y);
    EXPECT_NEAR(x, want[i][0], 1e-9) << i;
    EXPECT_NEAR(y, want[i][1], 1e-9) << i;
  }
  EXPECT_EQ(rec_GetBody(r)->h.colour, 3);
  // a stroke that meets nothing starts a new polyline
  text_ResetExplode();
  ASSERT_EQ(Draw(f, "B", PLOT_EXPLODE), 0);
  EXPECT_NE(text_ExplodeRecord(), r);
  EXPECT_EQ(dntype_PlineCpCount(text_ExplodeRecord()), 2); // the popped stroke
}

} // namespace
