// The plot buffer: queued texts and lines, their layout and their outputs.
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "core/file/dn_db.h"
#include "core/records/dntype_text.h"
#include "core/runtime/engine.h"
#include "core/file/mainblock.h"
#include "core/records/plines.h"
#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/records/rec_body.h"
#include "core/runtime/settings.h"
#include "corvex.h"
#include "drafting/device.h"
#include "core/records/fonts.h"
#include "drafting/plotbuff.h"
#include "drafting/tests/font_fixture.h"
#include "drafting/wendrel_plot.h"
#include "drafting/tests/draft_fixture.h"
#include "testing/engine_fixture.h"
#include "testing/fake_host.h"

using namespace corvex;
using corvex::testing::FakeHost;

namespace {

// These tests queue texts and lines in the plot buffer, flush them in several output modes and
// check what comes out: host draws, vectors or new records. The fixture sets up a test font, a
// viewport, a world window and buffering before each test. Add queues one text, and a flush then
// turns the queue into output, except that a forced text becomes a record without a flush. Plot
// state, settings and the record table are reached through global accessors, so tests that change
// them put values back or rely on TearDown. Results are read from the fake host or from the newest
// record.
class PlotBuffer : public corvex::testing::DraftingTest {
protected:
  corvex::testing::FontDir dir_;

  void SetUp() override {
    DraftingTest::SetUp();
    dir_.Put("vaderod", corvex::testing::FontFile(corvex::testing::TestGlyphs()));
    // A viewport of 0 to 99 over a world window of 0 to 100 makes one world unit about one device
    // unit, so the text heights in the size test read almost directly as screen sizes.
    plot_SetViewportRect(0, 0, 99, 99);
    ASSERT_EQ(plot_SetWorldWindow(0, 100, 100, 0, 0), 0);
    plot_SetClipRect(0, 0, 100, 100);
    dn_roads_ResetLastPen();
    // Lower limits of -1e9 and upper limits of 1e9 keep every coordinate used here well inside the
    // window.
    std::fill(plot_State().window, plot_State().window + 2, -1e9);
    std::fill(plot_State().window + 2, plot_State().window + 4, 1e9);
    int32_t error = 0;
    // A table that already has capacity is kept, so tests take record numbers from results and
    // never assume a fixed one.
    if (rec_Table()->maxRec == 0)
      rec_AllocTable(1000, 1000, 0, &error);
    plotbuff_BeginEx(1, 20, 40, 0, 0);
  }
  void TearDown() override {
    // A first argument of 0 switches buffering off again, and the units go back to 1 because some
    // tests raise them to 10.
    plotbuff_BeginEx(0, 20, 20, 0, 0);
    plot_State().unitsX = plot_State().unitsY = 1;
  }
  // Returns the error the buffer reports, so a caller can assert on it. With force at 1 the text
  // becomes a record within the call, and rec_HighWater then names it.
  int Add(const char *text, double height, int hJust = 0, int vJust = 0, double angle = 0,
          int angleKind = 0, int force = 0, double x = 10, double y = 10) {
    int32_t error = 0;
    plotbuff_AddTextEx(text, 0, -3, 0, hJust, vJust, x, y, 0, height, 1, 0, angle, 0, angleKind,
                       force, &error);
    return error;
  }
  // Counts only draw entries, which tells the forms of a text apart: a baseline gives 1, a box 4,
  // and the strokes of the texts used here more than 4.
  int Draws() {
    int n = 0;
    for (const auto &g : host_.graphics)
      n += g.kind == "draw";
    return n;
  }
};

TEST_F(PlotBuffer, EmptyTextsAndZeroHeightsAddNothing) {
  // Nothing to draw counts as success: an empty string and a zero height both return 0.
  EXPECT_EQ(V5_DrawText("", 0, 1, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0), 0);
  EXPECT_EQ(V5_DrawText("A", 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0), 0);
  Add("", 1);
  Add("A", 0);
  EXPECT_EQ(plotbuff_QueuedTexts(), 0);
  Add("A", 1);
  EXPECT_EQ(plotbuff_QueuedTexts(), 1); // buffered: waits for the flush
  int32_t error = 0;
  plotbuff_FlushEx(0, 0, PLOT_EXTENTS, 0, 0, &error);
  EXPECT_EQ(plotbuff_QueuedTexts(), 0);
}

TEST_F(PlotBuffer, UprightTextsTurnAndSwapTheirJustifications) {
  ASSERT_EQ(Add("A", 1, 0, 0, 200, 3, 1), 0); // a text record at once
  const int32_t r = rec_HighWater();
  auto *t = static_cast<TextBody *>(rec_GetBody(r));
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->Type(), TEXT);
  // Turning 200 by half a circle gives 380, which is 20 again; the remainder accepts either stored
  // form. The turn also swaps both justifications from 0 to 2, so the text still covers the same
  // place.
  EXPECT_NEAR(std::fmod(t->angle, 360.0f), 20, 1e-4);
  int h = -1, v = -1;
  dntype_GetTextJustify(r, &h, &v);
  EXPECT_EQ(h, 2);
  EXPECT_EQ(v, 2);
  ASSERT_EQ(Add("A", 1, 1, 1, 100, 3, 1), 0); // 100 + 90 - 10 is 180: kept
  auto *u = static_cast<TextBody *>(rec_GetBody(rec_HighWater()));
  EXPECT_NEAR(u->angle, 100, 1e-4);
}

TEST_F(PlotBuffer, ThreeBottomLinesStartTwoSpacingsUp) {
  // Both entries get the same spacing, so the result does not depend on which one applies. A line
  // step is height 1 x (1 + 0.5) = 1.5.
  dn_db_Main()->groups.draft.lineSpacing[0] = dn_db_Main()->groups.draft.lineSpacing[1] = 0.5f;
  plot_State().unitsX = plot_State().unitsY = 10; // 1 high: drawn as baselines
  Add("A\nAA\nA", 1, 0, 0, 0, 0, 0, 0, 0);
  int32_t error = 0;
  plotbuff_FlushEx(0, 0, PLOT_VECTORS, 0, 0, &error);
  std::vector<double> ys;
  for (const auto &v : host_.vectors)
    if (v.kind == "line")
      ys.push_back(v.values[1]);
  ASSERT_EQ(ys.size(), 3u);
  EXPECT_NEAR(ys[0], 3, 1e-6); // two spacings of 1.5
  EXPECT_NEAR(ys[1], 1.5, 1e-6);
  EXPECT_NEAR(ys[2], 0, 1e-6);
}

TEST_F(PlotBuffer, ExplodeMakesPolylinesOfOneLineAndRecordsOfTwo) {
  int32_t error = 0;
  Add("J", 10);
  // The flush returns the number of the last record it made, which is how the test finds the
  // output.
  const int32_t a = plotbuff_FlushEx(0, 0, PLOT_EXPLODE, 0, 0, &error);
  ASSERT_GT(a, 0);
  EXPECT_EQ(rec_GetBody(a)->Type(), PLINE);
  Add("J\nJ", 10);
  const int32_t b = plotbuff_FlushEx(0, 0, PLOT_EXPLODE, 0, 0, &error);
  ASSERT_GT(b, 0);
  EXPECT_EQ(rec_GetBody(b)->Type(), TEXT);
  EXPECT_EQ(error, 0);
}

TEST_F(PlotBuffer, QueuedLinesEndToEndMakeOnePolyline) {
  int32_t error = 0;
  plotbuff_AddLineEx(0, 0, -2, 0, 0, 0, 0, 1, 0, 0, 1, &error);
  plotbuff_AddLineEx(0, 0, -2, 0, 1, 0, 0, 1, 1, 0, 1, &error);
  plotbuff_AddLineEx(0, 0, -2, 0, 5, 5, 0, 6, 6, 0, 1, &error); // a gap
  // Joining happens at the flush and not while queuing, so three separate lines are still counted
  // here.
  EXPECT_EQ(plotbuff_QueuedLines(), 3);
  const int32_t last = plotbuff_FlushEx(0, 0, PLOT_HOST, 0, 0, &error);
  EXPECT_EQ(error, 0);
  ASSERT_GT(last, 0);
  // The gap starts a second polyline with the 2 points (5,5) and (6,6). The record before it holds
  // the joined pair as 3 points: (0,0), (1,0) and (1,1).
  EXPECT_EQ(dntype_PlineCpCount(last), 2);
  EXPECT_EQ(dntype_PlineCpCount(last - 1), 3);
  // The lines were queued with -2, and the record carries the colour as positive 2.
  EXPECT_EQ(rec_GetBody(last)->h.colour, 2);
  // unbuffered, a host line is drawn at once
  plotbuff_BeginEx(0, 20, 20, 0, 0);
  // Clears what the fake host has recorded, so the count below covers this one line.
  host_.Reset();
  EXPECT_EQ(V5_DrawLine(0, 4, 0, 10, 10, 0, 20, 20, 0), 0);
  EXPECT_EQ(Draws(), 1);
}

TEST_F(PlotBuffer, TinyScreenTextsAreBaselinesOrBoxes) {
  int32_t error = 0;
  Add("AAA", 1); // 1 device unit: the baseline
  plotbuff_FlushEx(0, 0, PLOT_HOST, 0, 0, &error);
  EXPECT_EQ(Draws(), 1);
  host_.Reset();
  Add("AAA", 3); // below the smallest size 5: the box
  plotbuff_FlushEx(0, 0, PLOT_HOST, 0, 0, &error);
  EXPECT_EQ(Draws(), 4);
  host_.Reset();
  Add("AAA", 20); // strokes
  plotbuff_FlushEx(0, 0, PLOT_HOST, 0, 0, &error);
  EXPECT_GT(Draws(), 4);
  // The smallest size is the third display setting; the boxes switch boxes every text.
  settings_Get()->display.dispOpt3 = 2;
  host_.Reset();
  Add("AAA", 3);
  plotbuff_FlushEx(0, 0, PLOT_HOST, 0, 0, &error);
  EXPECT_GT(Draws(), 4);
  dn_db_Main()->textDraw.asBoxes = 1;
  host_.Reset();
  Add("AAA", 20);
  plotbuff_FlushEx(0, 0, PLOT_HOST, 0, 0, &error);
  EXPECT_EQ(Draws(), 4);
  dn_db_Main()->textDraw.asBoxes = 0;
  settings_Get()->display.dispOpt3 = 5;
}

TEST_F(PlotBuffer, NestingAddsRotationsAndMultipliesScales) {
  plotbuff_Nest(1, 2, -3, 30);
  EXPECT_EQ(plotbuff_GetRotation(), 30);
  EXPECT_EQ(plotbuff_GetScale(), 2);
  EXPECT_EQ(plotbuff_GetXScale(), 2);
  EXPECT_EQ(plotbuff_GetYScale(), -3);
  // Leaving takes the same values as entering and undoes them, back to rotation 0 and scale 1.
  plotbuff_Nest(0, 2, -3, 30);
  EXPECT_EQ(plotbuff_GetRotation(), 0);
  EXPECT_EQ(plotbuff_GetScale(), 1);
  EXPECT_EQ(plotbuff_GetYScale(), 1);
}

// \ALOC{ moves the text being flushed along its anchor line: scale 20 x gap 0.5 = 10 off the
// line for digit 1, plus 1.5 x height 2 for each further line.
TEST_F(PlotBuffer, AnchorLocationPlacesTheTextAlongItsLine) {
  ProjectMainBlock *m = dn_db_Main();
  m->views.views[0].scale = 20;
  m->views.views[0].flags[kViewUnitScale] = 0;
  for (int u = 0; u < kUnitSystems; ++u) {
    m->groups.draft.textGap[u] = 0.5f;
    m->groups.draft.lineSpacing[u] = 0.5f;
  }
  int32_t error = 0;
  for (auto [n, x, y] : {std::tuple{1, 0.0, 0.0}, {2, 10.0, 0.0}, {3, 30.0, 40.0}}) {
    int32_t number = n;
    dntype_PtPut(0, 0, 0, &number, x, y, 0, nullptr, &error);
  }
  // Two texts serve as carriers of anchor points: flat runs from point 1 to 2 along the x axis,
  // slope from point 1 to 3 with length 50 and direction (0.6, 0.8).
  int32_t flat = 0, slope = 0;
  ASSERT_EQ(DN_NewTextRec(50, 50, 0, 1, 0, 1, 0, -1, 0, 1, 0, 0, 0, 0, 0, 0, "T", &flat), 0);
  ASSERT_EQ(dntype_SetTextPts(flat, 1, 2, 0, &error), 0);
  ASSERT_EQ(DN_NewTextRec(50, 50, 0, 1, 0, 1, 0, -1, 0, 1, 0, 0, 0, 0, 0, 0, "T", &slope), 0);
  ASSERT_EQ(dntype_SetTextPts(slope, 1, 3, 0, &error), 0);
  const double along = std::atan2(40.0, 30.0) * 180 / 3.14159265358979323846; // 53.13
  struct Case {
    int32_t anchors;
    const char *text;
    double x, y, angle;
    // Expected justification of the record: h follows the place along the line, 0 at the start, 2
    // at the end and 1 between; v follows the sign of the digit, 0 for positive, 2 for negative
    // and 1 for zero.
    int h, v; // the item is queued centred and middle
  } cases[] = {
      {flat, "\\ALOC{2,25}X", 2.5, 13, 0, 1, 0},       // a quarter along, 10 + 3 above
      {slope, "\\ALOC{-7,100}X", 47.6, 26.8, along, 2, 2}, // 7 counts as 5: 10 + 12 below
      {slope, "\\ALOC{0,150}X", 4.5, 6, along, 1, 1},   // 150 reads as 15, on the line
      {slope, "\\ALOC{1}X", 7, 26, along, 1, 0},        // halfway, 10 to the left
      {slope, "\\ALOC{3,0}X", -12.8, 9.6, along, 0, 0}, // at the start: 10 + 6 to the left
  };
  for (const Case &c : cases) {
    // The anchor points come from the current text record, so it must be set before the text is
    // added.
    plotbuff_SetCurrentTextRec(c.anchors);
    // Position 99,99 and angle 170 differ from every expected result, so a code that was ignored
    // would show up.
    ASSERT_EQ(Add(c.text, 2, 1, 1, 170, 0, 1, 99, 99), 0) << c.text;
    const int32_t r = rec_HighWater();
    auto *t = static_cast<TextBody *>(rec_GetBody(r));
    ASSERT_EQ(t->Type(), TEXT);
    EXPECT_NEAR(t->x, c.x, 1e-9) << c.text;
    EXPECT_NEAR(t->y, c.y, 1e-9) << c.text;
    EXPECT_NEAR(t->angle, c.angle, 1e-4) << c.text;
    int h = -1, v = -1;
    dntype_GetTextJustify(r, &h, &v);
    EXPECT_EQ(h, c.h) << c.text;
    EXPECT_EQ(v, c.v) << c.text;
    char s[16] = {};
    dntype_GetTextString(t, sizeof s, s);
    // The location code is consumed and does not reach the stored string.
    EXPECT_STREQ(s, "X");
  }
  // drawn on screen: a 1-unit text is its baseline, starting at the placed point
  plotbuff_SetCurrentTextRec(flat);
  plot_State().unitsX = plot_State().unitsY = 10;
  Add("\\ALOC{1,0}A", 1, 2, 2, 90, 0, 0, 99, 99);
  plotbuff_FlushEx(0, 0, PLOT_VECTORS, 0, 0, &error);
  ASSERT_EQ(host_.vectors.size(), 1u);
  EXPECT_NEAR(host_.vectors[0].values[0], 0, 1e-9);
  EXPECT_NEAR(host_.vectors[0].values[1], 10, 1e-9);
  EXPECT_GT(host_.vectors[0].values[3], 0); // along the line, not at 90 degrees
  EXPECT_NEAR(host_.vectors[0].values[4], 10, 1e-9);
  // inside a turned insert the angle follows the nesting rotation
  plotbuff_Nest(1, 1, 1, 30);
  Add("\\ALOC{0}X", 2, 1, 1, 0, 0, 1, 99, 99);
  // Must undo the nesting before the next text, which would otherwise be placed under the 30
  // degree rotation.
  plotbuff_Nest(0, 1, 1, 30);
  EXPECT_NEAR(static_cast<TextBody *>(rec_GetBody(rec_HighWater()))->angle, 30, 1e-4);
  // without anchor points the code is skipped and the text stays where it was queued
  plotbuff_SetCurrentTextRec(rec_HighWater());
  Add("\\ALOC{2,25}X", 2, 1, 1, 0, 0, 1, 99, 98);
  auto *kept = static_cast<TextBody *>(rec_GetBody(rec_HighWater()));
  EXPECT_EQ(kept->x, 99);
  EXPECT_EQ(kept->y, 98);
  plotbuff_SetCurrentTextRec(0);
}

} // namespace
