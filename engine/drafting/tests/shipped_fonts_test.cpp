// The fonts the build ships: found on the default search path, and read back they draw the
// strokes they were made from.
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/file/dn_db.h"
#include "core/records/rec.h"
#include "core/runtime/engine.h"
#include "core/runtime/path.h"
#include "data/fonts/stroke_fonts.h"
#include "drafting/device.h"
#include "core/records/fonts.h"
#include "drafting/text.h"
#include "drafting/tests/draft_fixture.h"
#include "drafting/wendrel_plot.h"

using namespace corvex;
namespace fonts = corvex::fonts;

namespace {

struct Seg {
  double x1, y1, x2, y2;
};

class ShippedFonts : public corvex::testing::DraftingTest {
protected:
  void SetUp() override {
    DraftingTest::SetUp();
    OpenWideWindow();
  }

  int Font(const char *name) {
    EXPECT_EQ(font_AddFontFile(1, name), 0) << name;
    const int f = font_FindIndex(name);
    EXPECT_EQ(text_SelectFont(f), 0) << name;
    return f;
  }
  // One character at the origin, `height` high, as vectors.
  std::vector<Seg> DrawChar(int font, int c, double height) {
    host_.Reset();
    const char text[2] = {static_cast<char>(c), 0};
    text_SelectFont(font);
    text_SetHeight(height);
    text_SetWidthRatio(1);
    text_SetSlant(0);
    double angle = 0;
    text_SetAngle(&angle);
    double xs[4], ys[4];
    text_ComputeBox(0, 0, font_StrWidth(text, font, 0, height, nullptr), height, 0, 0, xs, ys);
    int32_t error = 0;
    text_DrawString(text, PLOT_VECTORS, &error);
    EXPECT_EQ(error, 0);
    std::vector<Seg> out;
    for (const auto &v : host_.vectors)
      if (v.kind == "line")
        out.push_back({v.values[0], v.values[1], v.values[3], v.values[4]});
    return out;
  }
  static std::vector<Seg> Expected(const fonts::Shape &shape) {
    std::vector<Seg> out;
    for (const fonts::Polyline &p : shape.lines) {
      std::vector<std::pair<int, int>> q;
      for (const auto &pt : p)
        if (q.empty() || q.back() != pt)
          q.push_back(pt);
      for (std::size_t i = 1; i < q.size(); ++i)
        out.push_back({double(q[i - 1].first), double(q[i - 1].second), double(q[i].first),
                       double(q[i].second)});
    }
    return out;
  }
  static void ExpectSame(const std::vector<Seg> &got, const std::vector<Seg> &want, int c) {
    ASSERT_EQ(got.size(), want.size()) << "character " << c;
    for (std::size_t i = 0; i < want.size(); ++i) {
      EXPECT_NEAR(got[i].x1, want[i].x1, 1e-9) << c << " stroke " << i;
      EXPECT_NEAR(got[i].y1, want[i].y1, 1e-9) << c << " stroke " << i;
      EXPECT_NEAR(got[i].x2, want[i].x2, 1e-9) << c << " stroke " << i;
      EXPECT_NEAR(got[i].y2, want[i].y2, 1e-9) << c << " stroke " << i;
    }
  }
};

TEST_F(ShippedFonts, BothAreFoundBesideTheEngineWithoutSettings) {
  for (const char *name : {"vaderod.fnt", "symbol.fnt"}) {
    char path[kPathLen];
    ASSERT_EQ(path_FindFile(name, path, 1, nullptr, nullptr), 1) << name;
    const std::string dir = path_GetEngineDir();
    EXPECT_EQ(std::string(path), dir + "/" + name);
  }
}

// A project in a folder of its own, which holds no fonts, still draws with the fonts beside
// the engine: the font table and the glyph reader search the whole path, not only the
// project's folder.
TEST_F(ShippedFonts, AreFoundBesideTheEngineWhenTheProjectLivesInAnotherFolder) {
  OpenWideWindow();
  corvex::testing::TempDir dir;
  char saved[kPathLen];
  dn_db_GetProjectPath(saved);
  dn_db_SetProjectPath((dir.path() / "site.pro").c_str());
  font_FreeAll();
  for (const char *name : {"vaderod", "symbol"}) {
    EXPECT_EQ(font_AddFontFile(1, name), 0) << name;
    const int f = font_FindIndex(name);
    ASSERT_GE(f, 0) << name;
    EXPECT_EQ(text_SelectFont(f), 0) << name;
  }
  EXPECT_TRUE(host_.errors.empty());
  EXPECT_TRUE(host_.dataMessages.empty());
  EXPECT_TRUE(host_.intMessages.empty());
  EXPECT_FALSE(DrawChar(font_FindIndex("vaderod"), 'A', 21).empty());
  font_FreeAll();
  dn_db_SetProjectPath(saved);
}

TEST_F(ShippedFonts, VaderodDrawsEveryPrintableCharacterAsItsHersheyStrokes) {
  const int f = Font("vaderod");
  int above = 0, below = 0;
  ASSERT_EQ(text_GetFontDetails(f, &above, &below), 1);
  EXPECT_EQ(above, 21);
  EXPECT_EQ(below, 7);
  const auto shapes = fonts::ReadHershey("data/fonts/rowmans.jhf");
  ASSERT_EQ(shapes.size(), 96u); // 32 to 127
  for (int c = 32; c < 128; ++c) {
    // At the font's own height a glyph unit is a world unit.
    const std::vector<Seg> got = DrawChar(f, c, 21);
    if (c > 32 && c < 127) {
      EXPECT_FALSE(got.empty()) << "character " << c;
    }
    ExpectSame(got, Expected(shapes.at(c)), c);
  }
  // 'A' by hand: the apex (0, -12) and feet (-8, 9), (8, 9) of the Hershey grid, left bound -9,
  // baseline 9; the bar from (-5, 2) to (5, 2).
  const std::vector<Seg> a = DrawChar(f, 'A', 21);
  ASSERT_EQ(a.size(), 3u);
  ExpectSame(a, {{9, 21, 1, 0}, {9, 21, 17, 0}, {4, 7, 14, 7}}, 'A');
  // Its width: advance 18 less a third, over the font height, times the text height.
  EXPECT_NEAR(font_StrWidth("A", f, 0, 21, nullptr), 12.0, 1e-5);
}

TEST_F(ShippedFonts, SymbolDrawsEachPointSymbolInsideItsSquare) {
  const int f = Font("symbol");
  font_SetCurrent(f);
  const auto shapes = fonts::SymbolShapes();
  for (int c = 1; c <= fonts::kSymbolCount; ++c) {
    const std::vector<Seg> got = DrawChar(f, c, 20);
    ASSERT_FALSE(got.empty()) << "symbol " << c;
    const fonts::Shape &shape = shapes.at(c);
    std::vector<Seg> lines(got.begin(),
                           got.begin() + static_cast<std::ptrdiff_t>(Expected(shape).size()));
    ExpectSame(lines, Expected(shape), c);
    // A circle is 32 chords whose ends lie on it. The octant step is a little short of
    // pi / 16, so a circle ends 1e-5 short of its start and a second one is drawn from there.
    std::size_t next = lines.size();
    for (const auto &circle : shape.circles) {
      ASSERT_GE(got.size(), next + 32) << "symbol " << c;
      for (std::size_t i = next; i < next + 32; ++i)
        EXPECT_NEAR(std::hypot(got[i].x2 - circle.cx, got[i].y2 - circle.cy), circle.r, 1e-4);
      next += 32;
    }
    EXPECT_EQ(got.size(), next) << "symbol " << c;
    for (const Seg &s : got)
      for (double v : {s.x1, s.y1, s.x2, s.y2})
        EXPECT_TRUE(v > -1e-9 && v < 20 + 1e-9) << "symbol " << c;
  }
  // A symbol is one square wide, nothing taken off the last advance.
  EXPECT_NEAR(font_StrWidth("\x05", f, 0, 20, nullptr), 20.0, 1e-5);
  // A code without a symbol draws the dot.
  const std::vector<Seg> dot = DrawChar(f, 200, 20);
  ExpectSame(dot, {{9, 10, 11, 10}}, 200);
}

} // namespace
