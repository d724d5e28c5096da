// Linetype patterns on straight segments, records and exploded dashes, seen through the
// vector and transfer outputs (world units).
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/file/dn_db.h"
#include "core/runtime/engine.h"
#include "core/records/ltype.h"
#include "core/file/mainblock.h"
#include "core/records/plines.h"
#include "core/records/rec.h"
#include "corvex.h"
#include "drafting/device.h"
#include "core/records/fonts.h"
#include "drafting/linestyle.h"
#include "drafting/plotter.h"
#include "drafting/tests/font_fixture.h"
#include "drafting/transfer.h"
#include "core/records/views.h"
#include "edit/tests/linework.h"
#include "drafting/tests/draft_fixture.h"
#include "testing/engine_fixture.h"
#include "testing/fake_host.h"

using namespace corvex;
using corvex::testing::FakeHost;

namespace {

// Runs dash patterns through the plotter and compares the pieces that reach the fake host, the
// transfer callbacks or the record table with positions worked out by hand. A test registers a
// linetype, then either opens the style with Begin and feeds it chained calls of Segment, or gives
// a pline the linetype and lets plot_Records do both. The open style and its phase live in the
// plotter, not in the fixture, so Begin has to come before the first Segment and the segments have
// to follow in line order. Drawn lines pile up in the host until Reset, which is why tests that
// draw twice reset in between.
struct Seg {
  double x1, y1, x2, y2;
};

class Linestyle : public corvex::testing::DraftingTest {
protected:

  void SetUp() override {
    DraftingTest::SetUp();
    OpenWideWindow();
  }
  // The device units are global plotter state, and the test of fine patterns leaves unitsX at 0.5;
  // without this later tests would judge pattern lengths at that scale.
  void TearDown() override { plot_State().unitsX = plot_State().unitsY = 1; }

  // A linetype of the kind with its elements (value, offset, symbol).
  static int Linetype(const char *name, int kind, std::vector<LinetypeElement> elements,
                      int maxRepeats = 0) {
    LinetypeEntry e;
    std::snprintf(e.name, sizeof e.name, "%s", name);
    e.kind = static_cast<int16_t>(kind);
    e.maxRepeats = static_cast<int16_t>(maxRepeats);
    e.elementCount = static_cast<int16_t>(elements.size());
    // Only dashes and gaps take up length, a gap by its absolute value. Dash 3, symbol 0.5 and gap
    // -2 give a pattern of 5, not 5.5.
    for (const LinetypeElement &el : elements)
      if (el.symbol < 0)
        e.patternLength += std::fabs(el.value);
    int32_t error = 0;
    return ltype_Add(e, elements.data(), &error);
  }
  // A positive value is a dash, a negative one a gap and zero a dot; symbol -1 marks the element
  // as having no symbol.
  static LinetypeElement D(double v) { return {v, 0, -1}; }

  // Index 2 is passed over because it holds the z of the first point, so the second point starts
  // at 3.
  std::vector<Seg> Lines() {
    std::vector<Seg> out;
    for (const auto &c : host_.vectors)
      if (c.kind == "line")
        out.push_back({c.values[0], c.values[1], c.values[3], c.values[4]});
    return out;
  }
  // Segments along x: [x1, x2] pairs.
  std::vector<std::pair<double, double>> Spans() {
    std::vector<std::pair<double, double>> out;
    for (const Seg &s : Lines())
      out.emplace_back(s.x1, s.x2);
    return out;
  }
  static void Begin(int linetype, int output = PLOT_VECTORS, int view = 0, double scale = 1) {
    plot_BeginLineStyle(0, 4, 1, 0, linetype, 1, output, scale, 0, 0, view);
  }
  // The plotter takes the coordinates by pointer, so it gets the local copies. first and last mark
  // the ends of the whole chain, not of this segment; draw 0 passes along the segment without
  // output.
  static int Segment(double x1, double y1, double x2, double y2, int first = 0, int last = 0,
                     int draw = 1) {
    double z1 = 0, z2 = 0;
    int32_t error = 0;
    return plot_LinetypeSegment(first, last, &x1, &y1, &z1, &x2, &y2, &z2, draw, 1, 1, &error);
  }
};

void ExpectSpans(const std::vector<std::pair<double, double>> &got,
                 const std::vector<std::pair<double, double>> &want) {
  // Stops here on a count mismatch, since the loop indexes both lists by the size of one.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].first, want[i].first, 1e-9) << i;
    EXPECT_NEAR(got[i].second, want[i].second, 1e-9) << i;
  }
}

// With a pattern of 5, the carried dashes start at 0, 5 and 10 whatever the vertices, and the last
// is cut at 12. The restarting kind begins a dash at 0, 4 and 8, and every segment ends one unit
// into its gap.
TEST_F(Linestyle, KindTwoRunsOnAcrossVerticesKindZeroRestarts) {
  // dash 3, gap 2 over three segments of 4
  const int carried = Linetype("CARRIED", 2, {D(3), D(-2)});
  const int restarted = Linetype("RESTART", 0, {D(3), D(-2)});
  Begin(carried);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(Segment(4 * i, 0, 4 * i + 4, 0, i == 0, i == 2), 1);
  ExpectSpans(Spans(), {{0, 3}, {5, 8}, {10, 12}});
  host_.Reset();
  Begin(restarted);
  for (int i = 0; i < 3; ++i)
    Segment(4 * i, 0, 4 * i + 4, 0, i == 0, i == 2);
  ExpectSpans(Spans(), {{0, 3}, {4, 7}, {8, 11}});
}

TEST_F(Linestyle, ARedrawFromALaterVertexTakesUpThePhaseThere) {
  const int carried = Linetype("CARRIED", 2, {D(3), D(-2)});
  const int32_t pl = linework::AddPline({{0, 0}, {4, 0}, {8, 0}, {12, 0}});
  rec_SetColorAndLinetype(pl, 1, carried);
  PlotRecordsArgs a;
  a.output = PLOT_VECTORS;
  a.window[0] = a.window[1] = -1e9;
  a.window[2] = a.window[3] = 1e9;
  a.scope = 1;
  a.record = pl;
  // Vertices count from 1, so this range is the middle segment, from x = 4 to 8. A phase started
  // afresh there would give {4, 7}.
  a.firstVertex = 2;
  a.lastVertex = 3;
  int32_t error = 0;
  ASSERT_EQ(plot_Records(a, &error), 0);
  // 4 units in: one unit into the gap, as when the whole line is drawn
  ExpectSpans(Spans(), {{5, 8}});
}

TEST_F(Linestyle, KindOneFitsWholeRepeatsAndAQuarterPatternIsSolid) {
  const int fitted = Linetype("FITTED", 1, {D(3), D(-2)});
  Begin(fitted);
  Segment(0, 0, 12.5, 0, 1, 1); // 2.5 patterns: three at 2.5/3
  const double k = 2.5 / 3;
  ExpectSpans(Spans(), {{0, 3 * k}, {5 * k, 8 * k}, {10 * k, 13 * k}});
  host_.Reset();
  Begin(fitted);
  // 1.25 is a quarter of the pattern length 5, too short to be squeezed into a full repeat.
  Segment(0, 0, 1.25, 0, 1, 1);
  ExpectSpans(Spans(), {{0, 1.25}});
}

TEST_F(Linestyle, KindThreeEndsExactlyAtTheLastPoint) {
  // The gap comes first so that the pattern ends on a dash, which can then reach the last point.
  // The fit is over the whole length of 12.5, not per segment: the vertex at 5 is 6k, inside the
  // gap from 5k to 7k.
  const int whole = Linetype("WHOLE", 3, {D(-2), D(3)});
  const int32_t pl = linework::AddPline({{0, 0}, {5, 0}, {12.5, 0}});
  rec_SetColorAndLinetype(pl, 1, whole);
  PlotRecordsArgs a;
  a.output = PLOT_VECTORS;
  a.window[0] = a.window[1] = -1e9;
  a.window[2] = a.window[3] = 1e9;
  int32_t error = 0;
  ASSERT_EQ(plot_Records(a, &error), 0);
  const double k = 2.5 / 3; // 12.5 = 2.5 patterns: three stretched repeats
  ExpectSpans(Spans(), {{2 * k, 5 * k}, {7 * k, 10 * k}, {12 * k, 15 * k}});
  EXPECT_NEAR(Lines().back().x2, 12.5, 1e-12);
}

TEST_F(Linestyle, APatternOfTwoDeviceUnitsIsDrawnSolid) {
  const int fine = Linetype("FINE", 2, {D(1), D(-1)});
  plot_State().unitsX = 1; // the pattern is 2 device units long
  Begin(fine);
  Segment(0, 0, 10, 0, 1, 1);
  ExpectSpans(Spans(), {{0, 10}});
  host_.Reset();
  plot_State().unitsX = 0.5; // 4 device units
  Begin(fine);
  Segment(0, 0, 10, 0, 1, 1);
  // Ten units hold five patterns of 2, with dashes starting at 0, 2, 4, 6 and 8.
  EXPECT_EQ(Spans().size(), 5u);
}

// A dot has no length of its own, so the pattern is just the gap of 1; the half unit left after
// the dot at 2 holds no further one.
TEST_F(Linestyle, AZeroLengthDashIsAZeroLengthLine) {
  const int dots = Linetype("DOTS", 0, {D(0), D(-1)});
  Begin(dots);
  Segment(0, 0, 2.5, 0, 1, 1);
  ExpectSpans(Spans(), {{0, 0}, {1, 1}, {2, 2}});
}

TEST_F(Linestyle, ASegmentNotDrawnStillAdvancesTheCarriedPattern) {
  const int carried = Linetype("CARRIED", 2, {D(3), D(-2)});
  Begin(carried);
  // The undrawn 4 units use up the dash of 3 and one unit of the gap, so the next segment has one
  // unit of gap left before its dash at 5.
  Segment(0, 0, 4, 0, 1, 0, 0);
  Segment(4, 0, 8, 0, 0, 1, 1);
  ExpectSpans(Spans(), {{5, 8}});
  // kind 0 neither draws nor advances
  host_.Reset();
  Begin(Linetype("RESTART", 0, {D(3), D(-2)}));
  EXPECT_EQ(Segment(0, 0, 4, 0, 1, 0, 0), 0);
  Segment(4, 0, 8, 0, 0, 1, 1);
  ExpectSpans(Spans(), {{4, 7}});
}

TEST_F(Linestyle, ExaggeratedViewsKeepTheDrawnDashLength) {
  ViewTable &views = dn_db_Main()->views;
  views.views[1].flags[kViewExaggerated] = 1;
  views.views[1].exaggeration = 10;
  view_SetCurrent(1);
  const int dashed = Linetype("DASHED", 0, {D(3), D(-2)});
  // With y exaggerated tenfold, a rise of 1 over 10 is drawn as 10 by 10. A dash of 3 then covers
  // about 2.12 in x but only 0.212 in world y, hence the factor 10 in the measured length.
  for (double dy : {0.0, 1.0}) { // level, and 45 degrees on the drawing
    host_.Reset();
    Begin(dashed, PLOT_VECTORS, 1);
    Segment(0, 0, 10, dy, 1, 1);
    const std::vector<Seg> lines = Lines();
    ASSERT_GE(lines.size(), 2u) << dy;
    // The last line is left out because the end of a segment may cut its dash short.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
      const Seg &s = lines[i];
      EXPECT_NEAR(std::hypot(s.x2 - s.x1, (s.y2 - s.y1) * 10), 3, 1e-9) << dy << " " << i;
    }
  }
  // The current view outlives the test, so it is set back.
  view_SetCurrent(0);
}

TEST_F(Linestyle, DashesExplodeIntoOnePlineAlsoWhenTheyRunBack) {
  Begin(0, PLOT_EXPLODE);
  int32_t error = 0;
  const int32_t before = rec_HighWater();
  ASSERT_EQ(plot_ExplodeDash(1, 0, 0, 0, 1, 0, &error), 0);
  // This dash runs from (2, 0) to (1, 0). Its end meets the pline's last point, so its start is
  // what gets appended.
  ASSERT_EQ(plot_ExplodeDash(1, 0, 2, 0, 1, 0, &error), 0); // ends at the last point: reversed
  ASSERT_EQ(plot_ExplodeDash(1, 0, 2, 0, 2, 5, &error), 0);
  ASSERT_EQ(plot_ExplodeDash(1, 0, 7, 7, 8, 8, &error), 0); // away: a new pline
  ASSERT_EQ(rec_HighWater(), before + 2);
  const int32_t first = before + 1;
  ASSERT_EQ(dntype_PlineCpCount(first), 4);
  const double want[4][2] = {{0, 0}, {1, 0}, {2, 0}, {2, 5}};
  for (int i = 0; i < 4; ++i) {
    double x = 0, y = 0;
    dntype_PlineGetCp(first, i + 1, &x, &y);
    EXPECT_EQ(x, want[i][0]);
    EXPECT_EQ(y, want[i][1]);
  }
  EXPECT_EQ(rec_GetBody(first)->h.colour, 1);
  // The dashes are now geometry; a patterned linetype on the result would break them up a second
  // time.
  EXPECT_EQ(rec_GetBody(first)->h.linetype, 0);

  // a pline out and back with a pattern of dashes only: one pline of every dash end
  const int joined = Linetype("JOINED", 2, {D(1), D(2)});
  const int32_t pl = linework::AddPline({{0, 0}, {10, 0}, {0, 0}});
  rec_SetColorAndLinetype(pl, 3, joined);
  // The number the next new record will get; the high water mark equalling it afterwards shows
  // that one record was added.
  const int32_t made = rec_HighWater() + 1;
  PlotRecordsArgs a;
  a.output = PLOT_EXPLODE;
  a.scope = 2;
  a.record = pl;
  ASSERT_EQ(plot_Records(a, &error), 0);
  EXPECT_EQ(rec_HighWater(), made);
  const int n = dntype_PlineCpCount(made);
  ASSERT_GT(n, 10);
  double x = 0, y = 0;
  dntype_PlineGetCp(made, n, &x, &y);
  EXPECT_EQ(x, 0);
  dntype_PlineGetCp(made, n / 2 + 1, &x, &y);
  EXPECT_GT(x, 8);
}

TEST_F(Linestyle, SymbolsAreDrawnWhereTheyStandAndDoNotAdvance) {
  corvex::testing::FontDir fonts;
  fonts.Put("lsym", corvex::testing::FontFile(corvex::testing::TestGlyphs()));
  ASSERT_EQ(font_AddFontFile(1, "lsym"), 0);
  font_SetCurrent(font_FindIndex("lsym"));
  // Static so that the callbacks can reach them without captures, which a lambda passed as a plain
  // function pointer cannot have. They outlive a run of the test and are therefore cleared below.
  static std::vector<std::vector<double>> texts;
  static std::vector<std::vector<double>> lines;
  texts.clear();
  lines.clear();
  V5_RegisterTransferCallbacks(
      nullptr, nullptr,
      [](double x1, double y1, double, double x2, double y2, double, int, int, int, int32_t *) {
        lines.push_back({x1, y1, x2, y2});
        return 0;
      },
      nullptr, nullptr, nullptr, nullptr,
      [](int, int, int, int, int, const double *, double x, double y, double, double height,
         double angle, double, double, const char *text, int32_t *) {
        texts.push_back({x, y, height, angle, static_cast<double>(text[0])});
        return 0;
      },
      nullptr);
  const int marked = Linetype("MARKED", 2, {D(3), {0.5, 0, 'A'}, D(-2)});
  Begin(marked, PLOT_TRANSFER, 0, 2);
  Segment(0, 0, 20, 0, 1, 1); // scale 2: dash 6, gap 4
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NEAR(lines[0][2], 6, 1e-9);
  // Had the symbol advanced the pattern by its scaled size of 1, this dash would start at 11.
  EXPECT_NEAR(lines[1][0], 10, 1e-9);
  EXPECT_NEAR(lines[1][2], 16, 1e-9);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_NEAR(texts[0][0], 6, 1e-9);
  EXPECT_NEAR(texts[1][0], 16, 1e-9);
  EXPECT_EQ(texts[0][2], 1); // size 0.5 at scale 2
  EXPECT_EQ(texts[0][3], 0); // along the line
  EXPECT_EQ(texts[0][4], 'A');
}

} // namespace
