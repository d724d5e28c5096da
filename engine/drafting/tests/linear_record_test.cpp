// Plines on the screen (control-point markers, spiral curves drawn part by part), their curves
// at plotter resolution, the polygon clip and linear records drawn through it.
#include <cmath>
#include <cstdio>
#include <vector>

#include <gtest/gtest.h>

#include "core/file/dn_db.h"
#include "core/runtime/engine.h"
#include "core/records/ltype.h"
#include "core/file/mainblock.h"
#include "core/records/plbuild.h"
#include "core/records/plines.h"
#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/records/sets.h"
#include "core/runtime/settings.h"
#include "corvex.h"
#include "drafting/device.h"
#include "drafting/linestyle.h"
#include "drafting/plotfile.h"
#include "drafting/plotter.h"
#include "drafting/wendrel_plot.h"
#include "edit/tests/edit_project.h"
#include "edit/tests/linework.h"
#include "drafting/tests/draft_fixture.h"
#include "testing/engine_fixture.h"
#include "testing/fake_host.h"

using namespace corvex;
using corvex::testing::FakeHost;
using linework::Cp;
using linework::OwnedWendrel;

namespace {

struct Pt {
  double x, y;
  int pen;
};

class LinearRecord : public corvex::testing::DraftingTest {
protected:

  void SetUp() override {
    DraftingTest::SetUp();
    OpenWideWindow();
  }
  void TearDown() override {
    plot_State().unitsX = plot_State().unitsY = 1;
    plot_SetClipPolygons(nullptr, nullptr);
  }

  static PlotRecordsArgs Args(int penMode = 1, int output = PLOT_VECTORS) {
    PlotRecordsArgs a;
    a.output = output;
    a.window[0] = a.window[1] = -1e9;
    a.window[2] = a.window[3] = 1e9;
    a.scope = 4;
    a.penMode = penMode;
    return a;
  }
  std::vector<Pt> Points() const {
    std::vector<Pt> out;
    for (const auto &c : host_.vectors)
      if (c.kind == "point")
        out.push_back({c.values[0], c.values[1], c.ints[0]});
    return out;
  }
  struct Line {
    double x1, y1, x2, y2;
  };
  std::vector<Line> Lines() const {
    std::vector<Line> out;
    for (const auto &c : host_.vectors)
      if (c.kind == "line")
        out.push_back({c.values[0], c.values[1], c.values[3], c.values[4]});
    return out;
  }
  // The square (0, 0)-(10, 10), closed.
  static void Square(Wendrel *w, double size = 10) {
    const GEO_Point3d c[5] = {{0, 0, 0}, {size, 0, 0}, {size, size, 0}, {0, size, 0}, {0, 0, 0}};
    int error = 0;
    for (int k = 0; k < 4; ++k)
      WDRL_AddLineSegmentWendrel(w, 0, 0, &c[k], &c[k + 1], &error);
  }
  // The spiral-curve-spiral of radius 100 and spirals of 30 between the tangents
  // (-300, 0)-(0, 0) and (0, 0)-(0, 300).
  static int32_t SpiralPline() {
    const int32_t r = linework::AddPline({{-300, 0}, {0, 0, CP_SPIRAL, 100, {}, {30, 30}}, {0, 300}});
    int32_t error = 0;
    EXPECT_EQ(dntype_PlineRecurveAll(r, &error), 0);
    return r;
  }
  static std::vector<GEO_Point> BreakPoints(int32_t pline) {
    double xs[260], ys[260];
    int kind = 0, n = 0;
    dntype_PlineGetCpXY(1, pline, 2, &kind, xs, ys, &n);
    int pos[8];
    const int k = dntype_PlineArcParams(pline, 2, 8, pos);
    std::vector<GEO_Point> out;
    for (int i = 0; i < k; ++i)
      out.push_back({xs[pos[i]], ys[pos[i]]});
    return out;
  }
};

TEST_F(LinearRecord, ControlPointMarkersOnTheScreenOnlyAndNotForSplinePlines) {
  const int32_t pl = linework::AddPline({{0, 0}, {10, 0}, {10, 10}});
  rec_SetColorAndLinetype(pl, 3, 0);
  struct Case {
    int penMode, output, pen;
    std::size_t count;
  } cases[] = {{1, PLOT_VECTORS, 15, 3},
               {-1, PLOT_VECTORS, 0, 3},
               {4, PLOT_VECTORS, 0, 0},
               {3, PLOT_VECTORS, 0, 0},
               {2, PLOT_VECTORS, 0, 0}};
  for (const Case &c : cases) {
    host_.Reset();
    int32_t error = 0;
    ASSERT_EQ(plot_Records(Args(c.penMode, c.output), &error), 0);
    const std::vector<Pt> got = Points();
    ASSERT_EQ(got.size(), c.count) << c.penMode << " " << c.output;
    const double want[3][2] = {{0, 0}, {10, 0}, {10, 10}};
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].x, want[i][0]);
      EXPECT_EQ(got[i].y, want[i][1]);
      EXPECT_EQ(got[i].pen, c.pen);
    }
  }
  // a spline pline's control points lie off its line: none
  char name[81] = {};
  int kind = 0;
  double begin = 0, elevation = 0;
  dntype_PlineGetHeader(pl, name, &kind, &begin, &elevation);
  int32_t error = 0;
  dntype_PlineSetHeader(pl, name, PLINE_SPLINE, begin, elevation, &error);
  host_.Reset();
  ASSERT_EQ(plot_Records(Args(), &error), 0);
  EXPECT_TRUE(Points().empty());
  // nor the points of an Overhauser spline
  rec_Delete(pl);
  linework::AddPline({{0, 0}, {10, 0, CP_OVERSPLINE}, {10, 10}});
  host_.Reset();
  ASSERT_EQ(plot_Records(Args(), &error), 0);
  EXPECT_EQ(Points().size(), 2u);
}

TEST_F(LinearRecord, ASpiralCurveIsMarkedAtItsBreakPointsAndDrawnPartByPart) {
  const int32_t pl = SpiralPline();
  const std::vector<GEO_Point> breaks = BreakPoints(pl);
  ASSERT_EQ(breaks.size(), 4u); // TS, SC, CS, ST
  // TS on the back tangent at T = (R + p) tan 45 + k from the PI, with p = L^2 / 24R and
  // k = L/2 - L^3 / 240R^2: 100.375 + 14.98875
  EXPECT_NEAR(breaks[0].x, -115.36375, 0.01);
  EXPECT_NEAR(breaks[0].y, 0, 1e-4);
  EXPECT_NEAR(breaks[3].x, 0, 1e-4);
  EXPECT_NEAR(breaks[3].y, 115.36375, 0.01);
  int32_t error = 0;
  ASSERT_EQ(plot_Records(Args(), &error), 0);
  const std::vector<Pt> markers = Points();
  ASSERT_EQ(markers.size(), 6u); // the two ends and the four break points, not the PI
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(markers[i + 1].x, breaks[i].x, 1e-9);
    EXPECT_NEAR(markers[i + 1].y, breaks[i].y, 1e-9);
  }
  for (const Pt &m : markers)
    EXPECT_GT(std::hypot(m.x, m.y), 1);
  // a pattern that restarts on every part: a gap of 5, then a dash of 2, from each break point
  LinetypeEntry e;
  std::snprintf(e.name, sizeof e.name, "GAPDASH");
  e.kind = 0;
  e.elementCount = 2;
  e.patternLength = 7;
  const LinetypeElement elements[2] = {{-5, 0, -1}, {2, 0, -1}};
  const int dashed = ltype_Add(e, elements, &error);
  ASSERT_GT(dashed, 0);
  rec_SetColorAndLinetype(pl, 1, dashed);
  host_.Reset();
  ASSERT_EQ(plot_Records(Args(), &error), 0);
  // where each dash starts along the curve's vertices
  double xs[260], ys[260];
  int kind = 0, n = 0;
  dntype_PlineGetCpXY(1, pl, 2, &kind, xs, ys, &n);
  std::vector<double> along(static_cast<std::size_t>(n) + 1, 0);
  for (int i = 2; i <= n; ++i)
    along[static_cast<std::size_t>(i)] =
        along[static_cast<std::size_t>(i - 1)] + std::hypot(xs[i] - xs[i - 1], ys[i] - ys[i - 1]);
  int pos[8];
  const int parts = dntype_PlineArcParams(pl, 2, 8, pos);
  int checked = 0;
  for (const Line &l : Lines()) {
    for (int i = 1; i < n; ++i) {
      const double a = std::hypot(l.x1 - xs[i], l.y1 - ys[i]);
      const double b = std::hypot(l.x1 - xs[i + 1], l.y1 - ys[i + 1]);
      const double chord = std::hypot(xs[i + 1] - xs[i], ys[i + 1] - ys[i]);
      if (std::fabs(a + b - chord) > 1e-9 || a < 1e-7 || b < 1e-7)
        continue; // not inside this chord (a piece going on from a vertex is no dash start)
      const double at = along[static_cast<std::size_t>(i)] + a;
      double runStart = 0;
      for (int k = 0; k < parts; ++k)
        if (along[static_cast<std::size_t>(pos[k])] <= at)
          runStart = along[static_cast<std::size_t>(pos[k])];
      EXPECT_NEAR(std::fmod(at - runStart, 7.0), 5.0, 1e-6) << at;
      ++checked;
    }
  }
  EXPECT_GT(checked, 15);
}

TEST_F(LinearRecord, ACurvedPieceRunsFromItsFirstVertexNotThroughThePI) {
  // tangents of 200 and an arc of radius 100 in 10 chords of 200 sin 4.5 degrees
  const int32_t pl = linework::AddPline({{-300, 0}, {0, 0, CP_ARC, 100}, {0, 300}});
  int32_t error = 0;
  ASSERT_EQ(dntype_PlineRecurveAll(pl, &error), 0);
  ASSERT_EQ(plot_Records(Args(4), &error), 0);
  double drawn = 0;
  for (const Line &l : Lines()) {
    drawn += std::hypot(l.x2 - l.x1, l.y2 - l.y1);
    EXPECT_GT(std::hypot(l.x1, l.y1), 1);
    EXPECT_GT(std::hypot(l.x2, l.y2), 1);
  }
  EXPECT_NEAR(drawn, 400 + 2000 * std::sin(4.5 * 3.14159265358979323846 / 180), 1e-3);
}

TEST_F(LinearRecord, PlotterResolutionCurvesFollowTheChordAndTheTolerance) {
  // an arc of radius 100 about (-100, 100) from (-100, 0) to (0, 100): length 50 pi
  const int32_t pl = linework::AddPline({{-300, 0}, {0, 0, CP_ARC, 100}, {0, 300}});
  int32_t error = 0;
  ASSERT_EQ(dntype_PlineRecurveAll(pl, &error), 0);
  PlotFileContext &file = plotfile_Context();
  const PlotFileContext saved = file;
  file.resolution = 1;
  file.xFactor = 1;
  ProjectSettings *s = settings_Get();
  const int us = settings_CurrentIndex();
  struct Case {
    double chord, tolerance;
    int chords;
    double longest;
  } cases[] = {
      {1, 0.1, 158, 1},                                // 157.08 / 1, up
      {100, 0.1, 18, 2 * std::sqrt(2 * 100 * 0.1 - 0.01)}, // no chord more than 0.1 off
  };
  for (const Case &c : cases) {
    s->plot.plotReal1[us] = c.chord;
    s->plot.plotReal2[us] = c.tolerance;
    std::vector<double> xs, ys;
    std::vector<int> breaks;
    int kind = 0, n = 0;
    plot_PlineCpPoints(pl, 2, 10000, &kind, xs, ys, &n, breaks);
    EXPECT_EQ(kind, CP_ARC);
    ASSERT_EQ(n, c.chords + 1) << c.chord;
    EXPECT_EQ(xs[0], 0);
    EXPECT_EQ(ys[0], 0);
    EXPECT_NEAR(xs[1], -100, 1e-9);
    EXPECT_NEAR(ys[n], 100, 1e-9);
    double longest = 0;
    for (int i = 1; i <= n; ++i) {
      EXPECT_NEAR(std::hypot(xs[i] + 100, ys[i] - 100), 100, 1e-9);
      if (i > 1)
        longest = std::fmax(longest, std::hypot(xs[i] - xs[i - 1], ys[i] - ys[i - 1]));
    }
    EXPECT_LE(longest, c.longest + 1e-9);
    EXPECT_TRUE(breaks.empty());
  }
  // a spiral's parts begin at the same places as those of the stored curve
  const int32_t spiral = SpiralPline();
  const std::vector<GEO_Point> stored = BreakPoints(spiral);
  s->plot.plotReal1[us] = 1;
  s->plot.plotReal3[us] = 1;
  std::vector<double> xs, ys;
  std::vector<int> breaks;
  int kind = 0, n = 0;
  plot_PlineCpPoints(spiral, 2, 10000, &kind, xs, ys, &n, breaks);
  EXPECT_GT(n, 150);
  ASSERT_EQ(breaks.size(), stored.size());
  for (std::size_t i = 0; i < breaks.size(); ++i) {
    EXPECT_NEAR(xs[static_cast<std::size_t>(breaks[i])], stored[i].x, 1e-3);
    EXPECT_NEAR(ys[static_cast<std::size_t>(breaks[i])], stored[i].y, 1e-3);
  }
  file = saved;
}

TEST_F(LinearRecord, TheSwitchThatDrawsEveryLinetypeSolid) {
  LinetypeEntry e;
  std::snprintf(e.name, sizeof e.name, "DASH");
  e.kind = 2;
  e.elementCount = 2;
  e.patternLength = 5;
  const LinetypeElement elements[2] = {{3, 0, -1}, {-2, 0, -1}};
  int32_t error = 0;
  const int dashed = ltype_Add(e, elements, &error);
  const int32_t pl = linework::AddPline({{0, 0}, {20, 0}});
  rec_SetColorAndLinetype(pl, 1, dashed);
  ASSERT_EQ(plot_Records(Args(), &error), 0);
  EXPECT_EQ(Lines().size(), 4u);
  dn_db_Main()->textDraw.linetypesSolid = 1;
  host_.Reset();
  ASSERT_EQ(plot_Records(Args(), &error), 0);
  ASSERT_EQ(Lines().size(), 1u);
  EXPECT_EQ(Lines()[0].x2, 20);
  dn_db_Main()->textDraw.linetypesSolid = 0;
}

TEST_F(LinearRecord, ThePolygonClipHidesWhatLiesOutside) {
  OwnedWendrel hide, clip;
  Square(hide.get());
  Square(clip.get());
  plot_SetClipPolygons(clip.get(), hide.get());
  // a segment across the square keeps its inner part
  {
    const double xs[2] = {-5, 15}, ys[2] = {5, 5};
    OwnedWendrel w;
    int32_t error = 0;
    ASSERT_EQ(plot_ClipToPolygon(0, 0, w.get(), xs, ys, 2, &error), 1);
    int visible = 0;
    for (WendrelNode *n = w->first; n != w->last; n = n->next)
      if (n->flags & WDRL_FLAG_VISIBLE) {
        ++visible;
        EXPECT_NEAR(n->point.x, 0, 1e-9);
        EXPECT_NEAR(n->next->point.x, 10, 1e-9);
      }
    EXPECT_EQ(visible, 1);
  }
  // one wholly outside leaves nothing
  {
    const double xs[2] = {20, 30}, ys[2] = {5, 5};
    OwnedWendrel w;
    int32_t error = 0;
    EXPECT_EQ(plot_ClipToPolygon(0, 0, w.get(), xs, ys, 2, &error), 0);
    EXPECT_EQ(w->count, 0);
    EXPECT_EQ(error, 0);
  }
  // a BL is its straight segments; the boundary record stays whole
  int32_t a = 1, b = 2, c = 3, error = 0;
  dntype_PtPut(0, 0, 0, &a, -5, 5, 0, nullptr, &error);
  dntype_PtPut(0, 0, 0, &b, 5, 5, 0, nullptr, &error);
  dntype_PtPut(0, 0, 0, &c, 5, 25, 0, nullptr, &error);
  const int32_t bl = editrecs::Bl({1, 2, 3});
  ASSERT_GT(bl, 0);
  {
    OwnedWendrel w;
    ASSERT_EQ(plot_ClipToPolygon(bl, 0, w.get(), nullptr, nullptr, 0, &error), 1);
    double drawn = 0;
    for (WendrelNode *n = w->first; n != w->last; n = n->next)
      if (n->flags & WDRL_FLAG_VISIBLE)
        drawn += std::hypot(n->next->point.x - n->point.x, n->next->point.y - n->point.y);
    EXPECT_NEAR(drawn, 5 + 5, 1e-9);
  }
  {
    OwnedWendrel w;
    ASSERT_EQ(plot_ClipToPolygon(bl, bl, w.get(), nullptr, nullptr, 0, &error), 1);
    int visible = 0;
    for (WendrelNode *n = w->first; n != w->last; n = n->next)
      visible += (n->flags & WDRL_FLAG_VISIBLE) ? 1 : 0;
    EXPECT_EQ(visible, 2);
  }
  // a set segment without the draw bit stays hidden
  {
    int32_t values[3] = {1, 2, 3};
    const int32_t set = dntype_NewSetRec(0, 3, values, &error);
    ASSERT_GT(set, 0);
    static_cast<SetBody *>(rec_GetBody(set))->Elements()[1] &= ~kElemInsertedBit;
    OwnedWendrel w;
    ASSERT_EQ(plot_ClipToPolygon(set, 0, w.get(), nullptr, nullptr, 0, &error), 1);
    double drawn = 0;
    for (WendrelNode *n = w->first; n != w->last; n = n->next)
      if (n->flags & WDRL_FLAG_VISIBLE)
        drawn += std::hypot(n->next->point.x - n->point.x, n->next->point.y - n->point.y);
    EXPECT_NEAR(drawn, 5, 1e-9); // (5, 5)-(5, 10) only
  }
  // points against the polygon in output coordinates
  double x = 5, y = 5;
  EXPECT_EQ(plot_PointOutsideClip(3, &x, &y), 0);
  x = 11;
  EXPECT_EQ(plot_PointOutsideClip(3, &x, &y), 1);
}

TEST_F(LinearRecord, ClipKindThreeDrawsRecordsAndLinesInsideThePolygon) {
  OwnedWendrel hide, clip;
  Square(hide.get());
  Square(clip.get());
  plot_SetClipPolygons(clip.get(), hide.get());
  // a single line through the emitter
  double x1 = -5, y1 = 5, z1 = 0, x2 = 15, y2 = 5, z2 = 0;
  int32_t error = 0;
  EXPECT_EQ(plot_EmitLine(3, PLOT_VECTORS, 0, 0, 1, &x1, &y1, &z1, &x2, &y2, &z2, &error), 1);
  ASSERT_EQ(Lines().size(), 1u);
  EXPECT_NEAR(Lines()[0].x1, 0, 1e-9);
  EXPECT_NEAR(Lines()[0].x2, 10, 1e-9);
  // a pline record crossing the square, and one outside it, in a walk with clip kind 3
  linework::AddPline({{-5, 2}, {15, 2}});
  linework::AddPline({{20, 2}, {30, 2}});
  host_.Reset();
  PlotRecordsArgs a = Args(4);
  a.clipKind = 3;
  ASSERT_EQ(plot_Records(a, &error), 0);
  ASSERT_EQ(Lines().size(), 1u);
  EXPECT_NEAR(Lines()[0].x1, 0, 1e-9);
  EXPECT_NEAR(Lines()[0].y1, 2, 1e-9);
  EXPECT_NEAR(Lines()[0].x2, 10, 1e-9);
}

// The U (0, 0)-(30, 0)-(30, 10)-(20, 10)-(20, 5)-(10, 5)-(10, 10)-(0, 10), closed: the line
// y = 8 from x = -5 to 35 keeps x 0 to 10 and 20 to 30 inside it.
void UShape(Wendrel *w) {
  const GEO_Point3d c[9] = {{0, 0, 0},  {30, 0, 0}, {30, 10, 0}, {20, 10, 0}, {20, 5, 0},
                            {10, 5, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}};
  int error = 0;
  for (int k = 0; k < 8; ++k)
    WDRL_AddLineSegmentWendrel(w, 0, 0, &c[k], &c[k + 1], &error);
}

// The plot transform x' = 2x + 100, y' = 2y + 50, undone at the end of the test.
struct DoubledTransform {
  DoubledTransform() {
    double *m = plot_Matrix();
    m[0] = 2, m[3] = 100, m[5] = 2, m[7] = 50;
  }
  ~DoubledTransform() { dn_roads_ResetTransform(); }
};

TEST_F(LinearRecord, ClipKindThreeLinesArePlottedAsTheWendrelLeftInsideThePolygon) {
  OwnedWendrel hide, clip;
  UShape(hide.get());
  UShape(clip.get());
  plot_SetClipPolygons(clip.get(), hide.get());
  DoubledTransform doubled;
  // on the screen: both pieces, mapped by the transform kind
  double x1 = -5, y1 = 8, z1 = 0, x2 = 35, y2 = 8, z2 = 0;
  int32_t error = 0;
  EXPECT_EQ(plot_EmitLine(3, PLOT_VECTORS, 1, 0, 4, &x1, &y1, &z1, &x2, &y2, &z2, &error), 1);
  EXPECT_EQ(error, 0);
  const std::vector<Line> lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  const double want[2][4] = {{100, 66, 120, 66}, {140, 66, 160, 66}};
  for (int k = 0; k < 2; ++k) {
    EXPECT_NEAR(lines[k].x1, want[k][0], 1e-9) << k;
    EXPECT_NEAR(lines[k].y1, want[k][1], 1e-9) << k;
    EXPECT_NEAR(lines[k].x2, want[k][2], 1e-9) << k;
    EXPECT_NEAR(lines[k].y2, want[k][3], 1e-9) << k;
  }
  // exploded: a pline record of the layer and pen for each piece, in world units
  const int32_t before = rec_HighWater();
  EXPECT_EQ(plot_EmitLine(3, PLOT_EXPLODE, 1, 2, 4, &x1, &y1, &z1, &x2, &y2, &z2, &error), 1);
  EXPECT_EQ(error, 0);
  std::vector<int32_t> made;
  for (int32_t r = before + 1; r <= rec_HighWater(); ++r)
    if (rec_GetBody(r) && rec_GetBody(r)->Type() == PLINE)
      made.push_back(r);
  ASSERT_EQ(made.size(), 2u);
  for (int k = 0; k < 2; ++k) {
    ASSERT_EQ(dntype_PlineCpCount(made[k]), 2) << k;
    double x = 0, y = 0;
    dntype_PlineGetCp(made[k], 1, &x, &y);
    EXPECT_NEAR(x, want[k][0], 1e-9) << k;
    EXPECT_NEAR(y, want[k][1], 1e-9) << k;
    dntype_PlineGetCp(made[k], 2, &x, &y);
    EXPECT_NEAR(x, want[k][2], 1e-9) << k;
    EXPECT_NEAR(y, want[k][3], 1e-9) << k;
    EXPECT_EQ(rec_GetBody(made[k])->h.layer, 2) << k;
    EXPECT_EQ(rec_GetBody(made[k])->h.colour, 4) << k;
  }
  // a piece outside the output's window is left out: the plot window (90, -1e9)-(130, 1e9)
  // holds only the first
  host_.Reset();
  plot_State().window[0] = 90, plot_State().window[2] = 130;
  EXPECT_EQ(plot_EmitLine(3, PLOT_VECTORS, 1, 0, 4, &x1, &y1, &z1, &x2, &y2, &z2, &error), 1);
  ASSERT_EQ(Lines().size(), 1u);
  EXPECT_NEAR(Lines()[0].x1, 100, 1e-9);
}

TEST_F(LinearRecord, AnExplodedWendrelIsMappedAndItsRadiiScaled) {
  // the quarter circle of radius 10 about the origin from (10, 0) to (0, 10), under
  // x' = 2x + 100, y' = 2y + 50 at plot scale 2: a pline (120, 50), PI (120, 70) with radius
  // 20, (100, 70)
  OwnedWendrel w;
  const GEO_Point3d a{10, 0, 0}, c{0, 0, 0}, b{0, 10, 0};
  const double radius = 10;
  int e = 0;
  WDRL_AddArcSegmentWendrel(w.get(), -1, 0, 0, 0, &a, &c, &b, &radius, &e);
  ASSERT_EQ(e, 0);
  DoubledTransform doubled;
  const int32_t before = rec_HighWater();
  int32_t error = 0;
  polyrec_PlotWendrel(0, w.get(), nullptr, PLINE, 1, 5, 0, 5, PLOT_EXPLODE, 1, 2, &error);
  ASSERT_EQ(error, 0);
  ASSERT_EQ(rec_HighWater(), before + 1);
  const int32_t r = rec_HighWater();
  ASSERT_EQ(dntype_PlineCpCount(r), 3);
  const double want[3][2] = {{120, 50}, {120, 70}, {100, 70}};
  for (int k = 0; k < 3; ++k) {
    double x = 0, y = 0;
    dntype_PlineGetCp(r, k + 1, &x, &y);
    EXPECT_NEAR(x, want[k][0], 1e-9) << k;
    EXPECT_NEAR(y, want[k][1], 1e-9) << k;
  }
  int kind = 0;
  double params[kCurveParams] = {};
  dntype_PlineGetCurveCp(r, 2, &kind, params);
  EXPECT_EQ(kind, CP_ARC);
  EXPECT_NEAR(params[0], 20, 1e-9);
  EXPECT_EQ(rec_GetBody(r)->h.colour, 5);
}

} // namespace
