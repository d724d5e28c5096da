// The device transform, the line clip, pens and the record plotter, seen through the fake
// host's graphic callbacks.
#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/file/dn_db.h"
#include "core/records/dtype.h"
#include "core/runtime/engine.h"
#include "core/runtime/ini.h"
#include "core/records/layer.h"
#include "core/file/mainblock.h"
#include "core/records/plines.h"
#include "core/records/rec.h"
#include "core/records/sets.h"
#include "core/runtime/settings.h"
#include "corvex.h"
#include "drafting/device.h"
#include "drafting/flag_scan.h"
#include "drafting/plotter.h"
#include "core/records/views.h"
#include "edit/tests/linework.h"
#include "drafting/tests/draft_fixture.h"
#include "testing/engine_fixture.h"
#include "testing/fake_host.h"

using namespace corvex;
using corvex::testing::FakeHost;
using corvex::testing::GraphicCall;

namespace {

constexpr double kPi = 3.14159265358979323846;

class Plot : public corvex::testing::DraftingTest {
protected:

  void SetUp() override {
    DraftingTest::SetUp();
    plot_SetViewportRect(0, 0, 99, 99);
    ASSERT_EQ(plot_SetWorldWindow(0, 100, 100, 0, 0), 0);
    plot_SetClipRect(0, 0, 100, 100);
    dn_roads_ResetLastPen();
    std::fill(plot_State().window, plot_State().window + 2, -1e9);
    std::fill(plot_State().window + 2, plot_State().window + 4, 1e9);
    int32_t error = 0;
    if (rec_Table()->maxRec == 0)
      rec_AllocTable(1000, 1000, 0, &error);
  }

  std::vector<GraphicCall> Calls(const char *kind) {
    std::vector<GraphicCall> out;
    for (const GraphicCall &c : host_.graphics)
      if (c.kind == kind)
        out.push_back(c);
    return out;
  }
  // The host runs `change` once, at the first line drawn.
  template <typename F> void AtFirstDraw(F change) {
    host_.onGraphic = [this, change](const GraphicCall &c) {
      if (c.kind != "draw")
        return;
      F run = change; // this closure goes with the next line
      host_.onGraphic = nullptr;
      run();
    };
  }
  std::string Kinds() {
    std::string s;
    for (const GraphicCall &c : host_.graphics)
      s += c.kind + " ";
    return s;
  }
  static int32_t Point(int32_t number, double x, double y, int view = 0) {
    int32_t point = 0, record = 0;
    DN_PutPtRec(x, y, 0, 0, view, number, 0, 0, &point, &record);
    return record;
  }
  static PlotRecordsArgs Args(int scope = 4, int32_t record = 0, int penMode = 1) {
    PlotRecordsArgs a;
    a.window[0] = a.window[1] = -1e9;
    a.window[2] = a.window[3] = 1e9;
    a.scope = scope;
    a.record = record;
    a.penMode = penMode;
    return a;
  }
  int PlotRecs(const PlotRecordsArgs &a) {
    int32_t error = 0;
    return plot_Records(a, &error);
  }
};

TEST_F(Plot, WorldToDeviceMapsTheWindowOntoTheViewport) {
  struct Case {
    double x, y;
    int dx, dy;
  } cases[] = {{0, 100, 0, 0}, {100, 0, 100, 100}, {50, 50, 50, 50}, {0.4, 99.6, 0, 0}};
  for (const Case &c : cases) {
    int dx = -1, dy = -1;
    EXPECT_EQ(plot_WorldToDevice(c.x, c.y, &dx, &dy), c.dy);
    EXPECT_EQ(dx, c.dx) << c.x;
    EXPECT_EQ(dy, c.dy) << c.y;
  }
  // a rotation of pi/2 maps (1, 0) as (0, 1) before the window: (0, 99)
  ASSERT_EQ(plot_SetWorldWindow(0, 100, 100, 0, kPi / 2), 0);
  int dx = -1, dy = -1;
  plot_WorldToDevice(1, 0, &dx, &dy);
  EXPECT_EQ(dx, 0);
  EXPECT_EQ(dy, 99);
}

// The mapping worked in long double, truncated toward zero and limited to +-2^30.
// Not a number goes to the lower limit.
int ReferenceDevice(long double v) {
  const long double t = std::trunc(v);
  return !(t >= -1073741824.0L) ? -1073741824
                                : (t > 1073741824.0L ? 1073741824 : static_cast<int>(t));
}

// A viewport and the world window shown in it.
struct Transform {
  int vl, vt, vr, vb;
  double left, top, right, bottom, rotation;
};

TEST_F(Plot, WorldToDeviceAgreesWithTheLongDoubleMappingToTheBit) {
  const Transform transforms[] = {
      {0, 0, 99, 99, 0, 100, 100, 0, 0},
      {0, 0, 999, 999, 0, 10000, 10000, 0, 0},
      {12, -7, 1919, 1079, 0.1, 0.7, 0.3, 0.1, 0},
      {0, 0, 1023, 767, 483000.1, 6112000.3, 483640.7, 6111519.9, 0},
      {0, 0, 99, 99, 0, 100, 100, 0, kPi / 2},
      {-50, 20, 777, 333, -3.3, 4.4, 5.5, -6.6, 0.3},
      {0, 0, 99, 99, 100, 0, 0, 100, -2.5}, // mirrored window
      {0, 0, 99, 99, 0, 100, 100, 0, -0.0}, // sine -0
      // viewports whose corner lies just within 2^29 device units of the origin, and beyond
      {536870000, -536870000, 536870999, -536869001, 0, 100, 100, 0, 0},
      {-600000000, 600000000, -599999001, 600000999, 0, 100, 100, 0, 0},
  };
  std::mt19937 random(7);
  std::uniform_real_distribution<double> unit(-0.2, 1.2);
  for (const Transform &t : transforms) {
    plot_SetViewportRect(t.vl, t.vt, t.vr, t.vb);
    ASSERT_EQ(plot_SetWorldWindow(t.left, t.top, t.right, t.bottom, t.rotation), 0);
    const long double c = std::cos(t.rotation), s = std::sin(t.rotation);
    const long double vw = t.vr - t.vl + 1, vh = t.vb - t.vt + 1;
    const long double w = t.right - t.left, h = t.top - t.bottom;
    auto check = [&](double x, double y) {
      const long double xr = x * c - y * s, yr = x * s + y * c;
      const int ex = ReferenceDevice((xr - t.left) / w * vw + 0.5L + t.vl);
      const int ey = ReferenceDevice((1.0L - (yr - t.bottom) / h) * vh + 0.5L + t.vt);
      int dx = 0, dy = 0;
      plot_WorldToDevice(x, y, &dx, &dy);
      ASSERT_EQ(dx, ex) << x << " " << y << " window " << t.left;
      ASSERT_EQ(dy, ey) << x << " " << y << " window " << t.left;
      // a marker maps on a path of its own
      host_.graphics.clear();
      plot_DeviceMarker(x, y);
      ASSERT_EQ(host_.graphics.size(), 1u);
      ASSERT_EQ(host_.graphics[0].values, (std::vector<int>{ex, ey}))
          << "marker " << x << " " << y << " window " << t.left;
    };
    for (int i = 0; i < 2000; ++i)
      check(t.left + unit(random) * (t.right - t.left), t.bottom + unit(random) * (t.top - t.bottom));
    // zeros, infinities, not a number, the extremes, and world values that map about 2^30
    // (the limit of the ints), 2^31 (the end of the unrotated short form) and 2^40 device
    // units (beyond which only long double is used) from the window's corner, alone and with
    // each other
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> xs = {0.0, -0.0, inf, -inf, std::nan(""), 1e300, -1e300, 4.9e-324},
                        ys = xs;
    for (double units : {1073741823.5, 1073741824.0, 1073741825.0, 2147483647.5, 2147483648.0,
                         2147483649.0, 1099511627775.5, 1099511627776.0, 1099511627777.0}) {
      for (double sign : {-1.0, 1.0}) {
        const double x = t.left + sign * units * (t.right - t.left) / static_cast<double>(vw);
        const double y = t.top - sign * units * (t.top - t.bottom) / static_cast<double>(vh);
        for (double v : {std::nextafter(x, -inf), x, std::nextafter(x, inf)})
          xs.push_back(v);
        for (double v : {std::nextafter(y, -inf), y, std::nextafter(y, inf)})
          ys.push_back(v);
      }
    }
    const double midX = (t.left + t.right) / 2, midY = (t.top + t.bottom) / 2;
    for (double x : xs) {
      check(x, midY);
      for (double y : ys)
        check(x, y);
    }
    for (double y : ys)
      check(midX, y);
    // world points on the edges between device units and one step of a double either side
    if (t.rotation == 0)
      for (int k = -3; k <= t.vr - t.vl + 3; k += 1 + k / 7) {
        const double x = t.left + (k - 0.5) * (t.right - t.left) / static_cast<double>(vw);
        const double y = t.top - (k - 0.5) * (t.top - t.bottom) / static_cast<double>(vh);
        for (double px : {std::nextafter(x, -1e300), x, std::nextafter(x, 1e300)})
          for (double py : {std::nextafter(y, -1e300), y, std::nextafter(y, 1e300)})
            check(px, py);
        // 16 steps either side along each axis: where the double form falls within a unit in
        // the last place of a whole device unit, it lands on the other side of it now and then
        double ax = x, ay = y;
        for (int i = 0; i < 16; ++i) {
          ax = std::nextafter(ax, -1e300);
          ay = std::nextafter(ay, -1e300);
        }
        for (int i = 0; i < 33; ++i) {
          check(ax, midY);
          check(midX, ay);
          ax = std::nextafter(ax, 1e300);
          ay = std::nextafter(ay, 1e300);
        }
      }
  }
}

TEST_F(Plot, TheSamePointMapsAfreshOnceTheTransformChanged) {
  int dx = 0, dy = 0;
  plot_WorldToDevice(50, 50, &dx, &dy);
  EXPECT_EQ(dx, 50);
  plot_SetViewportRect(0, 0, 199, 199);
  plot_WorldToDevice(50, 50, &dx, &dy);
  EXPECT_EQ(dx, 100);
  EXPECT_EQ(dy, 100);
  ASSERT_EQ(plot_SetWorldWindow(0, 200, 200, 0, 0), 0);
  plot_WorldToDevice(50, 50, &dx, &dy);
  EXPECT_EQ(dx, 50);
  EXPECT_EQ(dy, 150);
  plot_Device().left = -50; // also a field written in place
  plot_WorldToDevice(50, 50, &dx, &dy);
  EXPECT_EQ(dx, 100);
}

TEST_F(Plot, SetWorldRefusesAWindowItCannotDivideBy) {
  plot_SetViewportRect(0, 0, 0, 99); // one pixel wide: device width 0
  EXPECT_EQ(plot_SetWorldWindow(0, 10, 10, 0, 0), -1);
  plot_SetViewportRect(0, 0, 99, 99);
  EXPECT_EQ(plot_SetWorldWindow(5, 10, 5, 0, 0), -1);  // no width
  EXPECT_EQ(plot_SetWorldWindow(0, 10, 10, 10, 0), -1); // no height
  // the transform of the fixture is kept
  int dx = 0, dy = 0;
  plot_WorldToDevice(100, 0, &dx, &dy);
  EXPECT_EQ(dx, 100);
  EXPECT_EQ(dy, 100);
  EXPECT_DOUBLE_EQ(plot_State().unitsX, 100.0 / 99);
}

TEST_F(Plot, PlineOfThreePointsIsOneMoveAndTwoDraws) {
  int32_t pl = linework::AddPline({{10, 90}, {20, 80}, {30, 90}});
  ASSERT_GT(pl, 0);
  EXPECT_EQ(PlotRecs(Args()), 0);
  // the control points are marked on the screen
  EXPECT_EQ(Kinds(), "pen move draw draw marker marker marker ");
  auto moves = Calls("move"), draws = Calls("draw");
  EXPECT_EQ(moves[0].values, (std::vector<int>{10, 10}));
  EXPECT_EQ(draws[0].values, (std::vector<int>{20, 20}));
  EXPECT_EQ(draws[1].values, (std::vector<int>{30, 10}));
  // the host position is forgotten by a new world window: the next drawing moves first
  host_.Reset();
  ASSERT_EQ(plot_SetWorldWindow(0, 100, 100, 0, 0), 0);
  EXPECT_EQ(PlotRecs(Args()), 0);
  EXPECT_EQ(Kinds(), "move draw draw marker marker marker ");
}

TEST_F(Plot, PlineGapOfAtMostATenThousandthIsNotDrawn) {
  // from (0, 50) to (0.0001, 50) the gap is exactly 10^-4: skipped; the next one is drawn, as
  // one dot in device unit (0, 50)
  struct Case {
    double x2, x3;
    const char *kinds;
  } cases[] = {{0.0001, 0.0003, "pen move draw marker marker marker "},
               {0.00010000001, 0.0003, "pen move draw draw marker marker marker "},
               {0.00009999999, 0.0003, "pen move draw marker marker marker "}};
  for (const Case &c : cases) {
    host_.Reset();
    dn_roads_ResetLastPen();
    ASSERT_EQ(plot_SetWorldWindow(0, 100, 100, 0, 0), 0);
    int32_t pl = linework::AddPline({{0, 50}, {c.x2, 50}, {c.x3, 50}});
    ASSERT_GT(pl, 0);
    EXPECT_EQ(PlotRecs(Args()), 0);
    EXPECT_EQ(Kinds(), c.kinds) << c.x2;
    EXPECT_EQ(Calls("move")[0].values, (std::vector<int>{0, 50}));
    EXPECT_EQ(Calls("draw")[0].values, (std::vector<int>{0, 51}));
    rec_Delete(pl);
  }
}

TEST_F(Plot, ZeroLengthDrawAfterAMoveIsADot) {
  plot_DeviceMoveTo(40, 60);
  plot_DeviceDrawTo(40, 60);
  EXPECT_EQ(Kinds(), "move draw ");
  EXPECT_EQ(host_.graphics[0].values, (std::vector<int>{40, 40}));
  EXPECT_EQ(host_.graphics[1].values, (std::vector<int>{40, 41}));
  // in the middle of a line it draws nothing
  plot_DeviceDrawTo(40, 60);
  EXPECT_EQ(host_.graphics.size(), 2u);
}

TEST_F(Plot, ClipAtTheCorners) {
  int sx = -10, sy = 50, ex = 50, ey = -10;
  EXPECT_EQ(plot_ClipDeviceLine(&sx, &sy, &ex, &ey), 0);
  // tE = 1/6, tL = 5/6 from S: t(10.2) = 10, t(-9.8) = -9, t(50.2) = 50, t(-49.8) = -49
  EXPECT_EQ(sx, 0);
  EXPECT_EQ(sy, 41);
  EXPECT_EQ(ex, 40);
  EXPECT_EQ(ey, 1);
  sx = -10, sy = 5, ex = 5, ey = -10;
  EXPECT_EQ(plot_ClipDeviceLine(&sx, &sy, &ex, &ey), -1);
  // and through the world: nothing reaches the host for the second one
  plot_SetWorldWindow(0, 100, 100, 0, 0);
  plot_DeviceMoveTo(-10, 95);
  plot_DeviceDrawTo(5, 110);
  EXPECT_TRUE(host_.graphics.empty());
}

TEST_F(Plot, ClippedEndAddsATenthsRoundingOfPointTwo) {
  // tL * dy = 0.35 * 11 = 3.85 -> 4; 0.25 * 15 = 3.75 -> 3 (a half would make it 4)
  plot_SetClipRect(0, 0, 7, 100);
  int sx = 0, sy = 0, ex = 20, ey = 11;
  ASSERT_EQ(plot_ClipDeviceLine(&sx, &sy, &ex, &ey), 0);
  EXPECT_EQ(ex, 7);
  EXPECT_EQ(ey, 4);
  plot_SetClipRect(0, 0, 5, 100);
  sx = 0, sy = 0, ex = 20, ey = 15;
  ASSERT_EQ(plot_ClipDeviceLine(&sx, &sy, &ex, &ey), 0);
  EXPECT_EQ(ex, 5);
  EXPECT_EQ(ey, 3);
}

TEST_F(Plot, FarPointsAreClippedBeforeTheyBecomeInts) {
  // zoomed in: 9.99e9 world units are about 1e12 device units
  plot_SetWorldWindow(0, 1, 1, 0, 0);
  plot_SetClipRect(0, 0, 99, 99);
  plot_DeviceMoveTo(0.5, 0.5);
  plot_DeviceDrawTo(9.99e9, 0.5);
  ASSERT_EQ(Kinds(), "move draw ");
  EXPECT_EQ(host_.graphics[0].values, (std::vector<int>{50, 50}));
  EXPECT_EQ(host_.graphics[1].values, (std::vector<int>{99, 50}));
  // the pen keeps the far end: the way back is clipped the same way
  plot_DeviceDrawTo(0.25, 0.5);
  EXPECT_EQ(host_.graphics.back().values, (std::vector<int>{25, 50}));
  int dx = 0, dy = 0;
  plot_WorldToDevice(-9.99e29, 9.99e29, &dx, &dy);
  EXPECT_EQ(dx, -(1 << 30));
  EXPECT_EQ(dy, -(1 << 30));
}

TEST_F(Plot, ALineSendsWhatAMoveAndADrawSend) {
  // plot_DeviceLine has a short form for ends that map exactly and lie within the int range;
  // a move then a draw always takes the long one. Both must reach the host alike, and leave
  // the pen where the next draw expects it (after a dot, after a line clipped away).
  const Transform transforms[] = {
      {0, 0, 99, 99, 0, 100, 100, 0, 0},
      {12, -7, 1919, 1079, 0.1, 0.7, 0.3, 0.1, 0},
      {0, 0, 99, 99, 100, 0, 0, 100, 0}, // mirrored window
      {0, 0, 99, 99, 0, 100, 100, 0, 0.3},
      {536870000, -536870000, 536870099, -536869901, 0, 100, 100, 0, 0},
      {-600000000, 600000000, -599999901, 600000099, 0, 100, 100, 0, 0},
  };
  struct Segment {
    double x1, y1, x2, y2;
  };
  for (const Transform &t : transforms) {
    const double ux = (t.right - t.left) / (t.vr - t.vl + 1),
                 uy = (t.top - t.bottom) / (t.vb - t.vt + 1);
    auto at = [&](double dx, double dy) { // device units from the viewport's corner
      return std::pair{t.left + dx * ux, t.top - dy * uy};
    };
    std::vector<std::pair<double, double>> ends = {
        at(10.3, 20.6), at(60.7, 80.2), at(10.3, 20.6), at(-30.2, 50.5), at(140.5, 50.5),
        at(-5, -5),     at(-2.5, 300),  at(99.5, 99.5), at(100.5, 0.5),  at(0.5, 100.5),
        at(1073741823.5, 40.5), at(1073741825.0, 40.5), at(-1073741825.0, 40.5),
        at(2147483649.0, 40.5), at(40.5, 9.99e12), {9.99e9, -9.99e9}, {-0.0, 0.0}};
    std::vector<Segment> segments;
    for (const auto &a : ends)
      for (const auto &b : ends)
        segments.push_back({a.first, a.second, b.first, b.second});
    for (int clip : {100, 40}) {
      for (const Segment &g : segments) {
        for (const auto &next : {std::pair{g.x2, g.y2}, at(50.2, 50.7)}) {
          std::vector<GraphicCall> sent[2];
          for (int way = 0; way < 2; ++way) {
            plot_SetViewportRect(t.vl, t.vt, t.vr, t.vb);
            ASSERT_EQ(plot_SetWorldWindow(t.left, t.top, t.right, t.bottom, t.rotation), 0);
            plot_SetClipRect(t.vl, t.vt, t.vl + clip, t.vt + clip);
            host_.graphics.clear();
            // the line before it from the same end, so that the end is the last one mapped
            plot_DeviceLine(next.first, next.second, g.x1, g.y1);
            if (way == 0) {
              plot_DeviceLine(g.x1, g.y1, g.x2, g.y2);
            } else {
              plot_DeviceMoveTo(g.x1, g.y1);
              plot_DeviceDrawTo(g.x2, g.y2);
            }
            plot_DeviceDrawTo(next.first, next.second);
            sent[way] = host_.graphics;
          }
          ASSERT_EQ(sent[0].size(), sent[1].size())
              << g.x1 << " " << g.y1 << " to " << g.x2 << " " << g.y2 << " window " << t.left;
          for (std::size_t i = 0; i < sent[0].size(); ++i) {
            ASSERT_EQ(sent[0][i].kind, sent[1][i].kind) << i;
            ASSERT_EQ(sent[0][i].values, sent[1][i].values)
                << g.x1 << " " << g.y1 << " to " << g.x2 << " " << g.y2 << " call " << i;
          }
        }
      }
    }
  }
}

TEST_F(Plot, PenSelectionAndOffsets) {
  plot_SelectPen(5, 0);
  plot_SelectPen(5, 0);
  plot_SelectPen(-11111, 0);
  EXPECT_EQ(Kinds(), "pen ");
  int32_t error = 0;
  int layer = layer_Add("OFFSET", 1, 1, 0, 1, 0, 1, 0, &error);
  ASSERT_GT(layer, 0);
  layer_Table()->entries[static_cast<std::size_t>(layer)].flags |= layerbit::kPenShift;
  ViewTable &views = dn_db_Main()->views;
  views.penOffsetOn = 1;
  struct Case {
    int pen, offset, layer, sent;
  } cases[] = {{250, 10, layer, 255}, {3, -10, layer, 1},   {0, 10, layer, 0},
               {0xFFFF, 10, layer, 0xFFFF}, {7, 10, 0, 7}, {7, 10, 2999, 7}};
  for (const Case &c : cases) {
    host_.Reset();
    dn_roads_ResetLastPen();
    views.screenPenOffset = c.offset;
    plot_SelectPen(c.pen, c.layer);
    ASSERT_EQ(Kinds(), "pen ");
    EXPECT_EQ(host_.graphics[0].values[0], c.sent) << c.pen << " " << c.offset;
  }
}

TEST_F(Plot, ScopesOneAndTwoNeedARecordOfTheTable) {
  Point(1, 10, 10);
  Point(2, 20, 20);
  const int32_t n = rec_HighWater();
  EXPECT_EQ(PlotRecs(Args(2, 0)), 1);
  EXPECT_EQ(PlotRecs(Args(2, n + 1)), 1); // not limited to N first
  EXPECT_EQ(PlotRecs(Args(1, -3)), 1);
  EXPECT_TRUE(Calls("marker").empty());
  EXPECT_EQ(PlotRecs(Args(2, n)), 0);
  EXPECT_EQ(Calls("marker").size(), 1u);
  host_.Reset();
  EXPECT_EQ(PlotRecs(Args(4, 1)), 0); // scope 4 draws every record whatever the record says
  EXPECT_EQ(Calls("marker").size(), 2u);
}

TEST_F(Plot, PenModeTwoSendsTheHighlightPenOnce) {
  int32_t a = linework::AddPline({{10, 90}, {20, 80}});
  int32_t b = linework::AddPline({{30, 90}, {40, 80}});
  rec_SetColorAndLinetype(a, 3, 0);
  rec_SetColorAndLinetype(b, 4, 0);
  Point(1, 50, 50);
  EXPECT_EQ(PlotRecs(Args(4, 0, 2)), 0);
  auto pens = Calls("pen");
  ASSERT_EQ(pens.size(), 1u);
  EXPECT_EQ(pens[0].values[0], 0xFFFF);
  EXPECT_EQ(Calls("draw").size(), 2u);
}

// In view 3 (its filter flag set) the extents of the selection hold the sections at the
// project's section elevation only; a record's own extents test no elevation.
TEST_F(Plot, SectionExtentsKeepToTheSectionElevation) {
  const int32_t at5 = linework::AddPline({{0, 0}, {10, 10}}, 5, 3);
  const int32_t at7 = linework::AddPline({{100, 100}, {120, 130}}, 7, 3);
  ASSERT_GT(at5, 0);
  ASSERT_GT(at7, 0);
  for (int32_t r : {at5, at7})
    rec_SetFlags(r, static_cast<RecordFlagWord>(rec_GetFlags(r) | flag::kSelect1));
  view_SetCurrent(3);
  double x0, y0, x1, y1;
  plot_RecExtents(0, &x0, &y0, &x1, &y1); // no section elevation: both
  EXPECT_DOUBLE_EQ(x0, 0);
  EXPECT_DOUBLE_EQ(y1, 130);
  dn_db_Main()->activeRecValue = 5;
  plot_RecExtents(0, &x0, &y0, &x1, &y1);
  EXPECT_DOUBLE_EQ(x0, 0);
  EXPECT_DOUBLE_EQ(y0, 0);
  EXPECT_DOUBLE_EQ(x1, 10);
  EXPECT_DOUBLE_EQ(y1, 10);
  plot_RecExtents(at7, &x0, &y0, &x1, &y1);
  EXPECT_DOUBLE_EQ(x0, 100);
  EXPECT_DOUBLE_EQ(y1, 130);
}

TEST_F(Plot, OffLayerIsNotDrawnButMeasuredAlone) {
  int32_t error = 0;
  int off = layer_Add("OFF", 1, 1, 0, 1, 0, 0, 0, &error);
  ASSERT_GT(off, 0);
  int32_t pl = linework::AddPline({{10, 90}, {20, 80}});
  rec_SetLayer(pl, off);
  const int32_t pt = Point(1, 40, 40);
  rec_SetLayer(pt, off);
  EXPECT_EQ(PlotRecs(Args()), 0);
  EXPECT_TRUE(Calls("draw").empty());
  EXPECT_TRUE(Calls("marker").empty());
  double x0, y0, x1, y1;
  plot_RecExtents(pl, &x0, &y0, &x1, &y1);
  EXPECT_DOUBLE_EQ(x0, 10);
  EXPECT_DOUBLE_EQ(y0, 80);
  EXPECT_DOUBLE_EQ(x1, 20);
  EXPECT_DOUBLE_EQ(y1, 90);
}

TEST_F(Plot, SwitchedOffRecordAndIsolationHideLineworkAndPoints) {
  int32_t error = 0;
  const int other = layer_Add("OTHER", 1, 1, 0, 1, 0, 0, 0, &error);
  ASSERT_GT(other, 0);
  const int32_t pl = linework::AddPline({{10, 90}, {20, 80}});
  const int32_t pt = Point(1, 40, 40);
  ASSERT_GT(pl, 0);
  ASSERT_GT(pt, 0);
  struct Case {
    const char *what;
    bool plineOff, pointOff;
    int isolated; // -1: no isolation
    size_t draws, markers;
  } cases[] = {
      {"all drawn", false, false, -1, 1, 3},
      {"pline switched off", true, false, -1, 0, 1},
      {"point switched off", false, true, -1, 1, 2},
      {"layer 0 isolated", false, false, 0, 1, 3},
      {"another layer isolated", false, false, other, 0, 0},
  };
  for (const Case &c : cases) {
    host_.Reset();
    for (auto [r, off] : {std::pair{pl, c.plineOff}, std::pair{pt, c.pointOff}}) {
      const RecordFlagWord f = rec_GetFlags(r);
      rec_SetFlags(r, static_cast<RecordFlagWord>(off ? f & ~flag::kOn : f | flag::kOn));
    }
    layer_Table()->isolateOn = c.isolated >= 0;
    layer_Table()->isolatedLayer = c.isolated >= 0 ? c.isolated : 0;
    EXPECT_EQ(PlotRecs(Args()), 0) << c.what;
    EXPECT_EQ(Calls("draw").size(), c.draws) << c.what;
    EXPECT_EQ(Calls("marker").size(), c.markers) << c.what;
  }
  layer_Table()->isolateOn = 0;
}

TEST_F(Plot, SolidPlineSendsOnlyTheSegmentsThatReachTheWindow) {
  // plot window x 0..50, device clip the whole viewport; device x = t(x + 0.5),
  // y = t(100.5 - y). Segment 1 lies left of the window, 2 crosses its edge and is clipped to
  // the device (t(-9.5) = -9 -> 0), 3 lies inside, 4 crosses the window's right edge and is
  // sent whole, 5 lies right of the window (inside the device) and is not sent. Markers only
  // at the control points strictly inside the window.
  const double window[4] = {0, 0, 50, 100};
  std::copy(window, window + 4, plot_State().window);
  int32_t pl =
      linework::AddPline({{-30, 50}, {-10, 50}, {20, 50}, {30, 60}, {60, 60}, {80, 70}});
  ASSERT_GT(pl, 0);
  EXPECT_EQ(PlotRecs(Args()), 0);
  EXPECT_EQ(Kinds(), "pen move draw draw draw marker marker ");
  EXPECT_EQ(Calls("move")[0].values, (std::vector<int>{0, 50}));
  auto draws = Calls("draw"), markers = Calls("marker");
  EXPECT_EQ(draws[0].values, (std::vector<int>{20, 50}));
  EXPECT_EQ(draws[1].values, (std::vector<int>{30, 40}));
  EXPECT_EQ(draws[2].values, (std::vector<int>{60, 40}));
  EXPECT_EQ(markers[0].values, (std::vector<int>{20, 50}));
  EXPECT_EQ(markers[1].values, (std::vector<int>{30, 40}));
}

TEST_F(Plot, OverrideAndInvisibleDataTypeNeverDraws) {
  DataType d;
  d.code = 12;
  d.flags = dtypebit::kActive; // override, not visible
  ASSERT_EQ(dtype_Add(d), 0);
  int32_t pl = linework::AddPline({{10, 90}, {20, 80}});
  int32_t pt = Point(1, 50, 50);
  rec_GetBody(pl)->h.group = 12; // the data-type code
  rec_GetBody(pt)->h.group = 12;
  // linework takes its data type in the pen modes of its own style; points always
  for (int penMode : {1, -1, 3}) {
    host_.Reset();
    EXPECT_EQ(PlotRecs(Args(4, 0, penMode)), 0);
    EXPECT_EQ(Calls("draw").empty(), penMode != 3) << penMode;
    EXPECT_TRUE(Calls("marker").empty()) << penMode;
  }
}

TEST_F(Plot, ScopeOneRangeEndingOnAnArcPointDrawsTheArc) {
  settings_Get()->display.arcChords = 8;
  Point(1, 10, 50);
  Point(2, 50, 50); // centre
  Point(3, 90, 50);
  int32_t points[3] = {1, -2, 3};
  int32_t error = 0;
  int32_t set = dntype_NewSetRec(0, 3, points, &error);
  ASSERT_GT(set, 0);
  PlotRecordsArgs a = Args(1, set);
  a.firstVertex = 1;
  a.lastVertex = 2;
  EXPECT_EQ(PlotRecs(a), 0);
  auto draws = Calls("draw");
  ASSERT_EQ(draws.size(), 8u);
  EXPECT_EQ(draws.back().values, (std::vector<int>{90, 50}));
}

TEST_F(Plot, TooDenseGridIsAMessageOnScreenAndMeasuredInExtents) {
  // 4 device units: spacing 4 world units at 1 unit per device unit
  ASSERT_EQ(plot_SetWorldWindow(0, 99, 99, 0, 0), 0);
  ViewGrid &g = settings_Get()->grid[0];
  const int us = settings_CurrentIndex();
  g.gridValue[us][0] = g.gridValue[us][1] = 4;
  g.gridByte2 = 'L';
  g.gridByte1 = 7;
  const double window[4] = {0, 0, 40, 40};
  int32_t error = 0;
  EXPECT_EQ(plot_Grid(PLOT_HOST, 0, window, 0, 0, 0, 0, &error), 0);
  ASSERT_EQ(host_.intMessages.size(), 1u);
  EXPECT_EQ(host_.intMessages[0].first, 500);
  EXPECT_TRUE(host_.graphics.empty());
  host_.Reset();
  double x0, y0, x1, y1;
  plot_RecExtents(-1, &x0, &y0, &x1, &y1); // empties the accumulator
  EXPECT_EQ(plot_Grid(PLOT_EXTENTS, 0, window, 0, 0, 0, 0, &error), 0);
  EXPECT_TRUE(host_.intMessages.empty());
}

TEST_F(Plot, PointsComeAfterTheLinework) {
  Point(1, 50, 50);
  linework::AddPline({{10, 90}, {20, 80}});
  EXPECT_EQ(PlotRecs(Args()), 0);
  // the pline's control-point markers, then the point
  EXPECT_EQ(Kinds(), "pen move draw marker marker marker ");
  EXPECT_EQ(Calls("marker").back().values, (std::vector<int>{50, 50}));
}

TEST_F(Plot, RecExtentsLeavesTheRecordsViewCurrent) {
  int32_t pt = Point(1, 5, 6, 2);
  double x0, y0, x1, y1;
  plot_RecExtents(pt, &x0, &y0, &x1, &y1);
  EXPECT_EQ(view_GetCurrent(), 2);
  EXPECT_DOUBLE_EQ(x0, 5);
  EXPECT_DOUBLE_EQ(y1, 6);
}

TEST_F(Plot, OneErrorReportAlsoForNoError) {
  linework::AddPline({{10, 90}, {20, 80}});
  EXPECT_EQ(PlotRecs(Args()), 0);
  ASSERT_EQ(host_.errors.size(), 1u);
  EXPECT_EQ(host_.errors[0].module, "plot");
  EXPECT_EQ(host_.errors[0].code, 0);
}

TEST_F(Plot, AbortStopsTheWalk) {
  const int saved = ini_SetEscCount(0);
  host_.abortAfterPolls = 1;
  linework::AddPline({{10, 90}, {20, 80}});
  linework::AddPline({{30, 90}, {40, 80}});
  EXPECT_EQ(PlotRecs(Args()), 1);
  EXPECT_EQ(Calls("draw").size(), 1u);
  EXPECT_TRUE(host_.errors.empty());
  ini_SetEscCount(saved);
}

// The records a pass skips to are those a read of every flag word finds, also before record 1
// and past the end of the flag words (read as 0 there).
TEST_F(Plot, FlagScanSkipsToWhatAReadOfEveryFlagWordFinds) {
  const int32_t a = Point(1, 10, 10);
  Point(2, 20, 20, 1);
  const int32_t pl = linework::AddPline({{10, 90}, {20, 80}});
  const int32_t c = Point(3, 30, 30);
  rec_SetFlags(c, static_cast<RecordFlagWord>(rec_GetFlags(c) | flag::kDeleted));
  const int32_t size = static_cast<int32_t>(rec_Table()->flags.size());
  auto check = [&](const char *what, auto keep) {
    for (int32_t first : {-2, 0, 1, a, pl, size - 1})
      for (int32_t last : {-1, 0, pl, c, size - 1, size + 2}) {
        std::vector<int32_t> want, got;
        for (int32_t r = first; r <= last; ++r)
          if (keep(rec_GetFlags(r)))
            want.push_back(r);
        FlagScan scan;
        for (int32_t r = scan.Next(first, last, keep); r <= last; r = scan.Next(r + 1, last, keep))
          got.push_back(r);
        EXPECT_EQ(got, want) << what << " from " << first << " to " << last;
      }
  };
  check("live points of view 0", [](RecordFlagWord f) {
    return (f & flag::kTypeMask) == POINT && !(f & flag::kDeleted) &&
           ((f & flag::kViewMask) >> flag::kViewShift) == 0;
  });
  check("plines and empty words",
        [](RecordFlagWord f) { return (f & flag::kTypeMask) == PLINE || f == 0; });
}

// Passing over four flag words at a time finds the records a read of every word finds: runs
// of other types longer and shorter than four, a wanted word at each place in a group of
// four, the ends of the range and of the flag words.
TEST_F(Plot, FlagScanOfTypesFindsWhatAReadOfEveryFlagWordFinds) {
  std::vector<int32_t> made;
  for (int run : {9, 1, 4, 2, 3, 6, 5})
    for (int k = 0; k <= run; ++k)
      made.push_back(k < run ? Point(static_cast<int32_t>(made.size()) + 1, k, k)
                             : linework::AddPline({{10, 90}, {20, 80}}));
  const int32_t gone = made[3];
  rec_SetFlags(gone, static_cast<RecordFlagWord>(rec_GetFlags(gone) | flag::kDeleted));
  const int32_t size = static_cast<int32_t>(rec_Table()->flags.size());
  struct Case {
    const char *what;
    int lo, hi;
    bool (*keep)(RecordFlagWord);
  } cases[] = {
      {"plines", PLINE, PLINE, [](RecordFlagWord f) { return (f & flag::kTypeMask) == PLINE; }},
      {"live points", POINT, POINT,
       [](RecordFlagWord f) { return (f & flag::kTypeMask) == POINT && !(f & flag::kDeleted); }},
      {"lines to blocks", BL, BLOCK,
       [](RecordFlagWord f) {
         const int t = f & flag::kTypeMask;
         return t >= BL && t <= BLOCK;
       }},
      {"tables (none)", TABLE, TABLE,
       [](RecordFlagWord f) { return (f & flag::kTypeMask) == TABLE; }},
      {"empty words and points", 0, POINT,
       [](RecordFlagWord f) { return f == 0 || (f & flag::kTypeMask) == POINT; }},
  };
  for (const Case &c : cases)
    for (int32_t first : {-1, 0, 1, 2, 3, 4, 5, 11, made.back() - 2, size - 1})
      for (int32_t last : {0, 7, 12, made.back() - 1, made.back(), size - 1, size + 3}) {
        std::vector<int32_t> want, got;
        for (int32_t r = first; r <= last; ++r)
          if (c.keep(rec_GetFlags(r)))
            want.push_back(r);
        FlagScan scan;
        for (int32_t r = scan.NextOf(first, last, c.lo, c.hi, c.keep); r <= last;
             r = scan.NextOf(r + 1, last, c.lo, c.hi, c.keep)) {
          got.push_back(r);
          EXPECT_EQ(scan.Get(r), rec_GetFlags(r)) << c.what << " at " << r;
        }
        EXPECT_EQ(got, want) << c.what << " from " << first << " to " << last;
      }
}

// The flag word of a record found is the table's also when the table changed after Stale().
TEST_F(Plot, FlagScanReadsAgainAfterStale) {
  const int32_t a = Point(1, 10, 10);
  const int32_t b = Point(2, 20, 20);
  auto points = [](RecordFlagWord f) { return (f & flag::kTypeMask) == POINT; };
  FlagScan scan;
  ASSERT_EQ(scan.Next(a, b, points), a);
  EXPECT_EQ(scan.Get(a), rec_GetFlags(a));
  scan.Stale();
  rec_SetFlags(a, static_cast<RecordFlagWord>(rec_GetFlags(a) | flag::kSelect1));
  EXPECT_EQ(scan.Get(a), rec_GetFlags(a));
  scan.Stale();
  EXPECT_EQ(scan.Next(b + 1, b + 2, points), b + 3); // none found
  rec_SetFlags(a, static_cast<RecordFlagWord>(rec_GetFlags(a) & ~flag::kSelect1));
  EXPECT_EQ(scan.Get(a), rec_GetFlags(a));
  EXPECT_EQ(scan.Get(0), 0);
}

// A host that takes control points away while a pline is drawn: each one no longer there
// draws nothing and marks again where the last one drawn lies.
TEST_F(Plot, PlineShortenedWhileDrawnMarksItsLastPointAgain) {
  const int32_t r = linework::AddPline({{10, 90}, {20, 80}, {30, 70}, {40, 60}});
  ASSERT_GT(r, 0);
  AtFirstDraw([r] {
    int32_t error = 0;
    dntype_PlineDeleteCp(r, 4, &error);
    dntype_PlineDeleteCp(r, 3, &error);
  });
  EXPECT_EQ(PlotRecs(Args(2, r)), 0);
  const auto draws = Calls("draw");
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].values, (std::vector<int>{20, 20}));
  std::vector<std::vector<int>> marks;
  for (const GraphicCall &c : Calls("marker"))
    marks.push_back(c.values);
  EXPECT_EQ(marks, (std::vector<std::vector<int>>{{10, 10}, {20, 20}, {20, 20}, {20, 20}}));
}

// A host that widens the world window while a pline is drawn: the segments and markers sent
// after it are mapped through the new window, the markers of points drawn to before it too.
TEST_F(Plot, WindowChangedWhileAPlineIsDrawnMapsItsMarkersAnew) {
  const int32_t r = linework::AddPline({{10, 90}, {20, 80}, {30, 70}, {40, 60}});
  ASSERT_GT(r, 0);
  AtFirstDraw([] { ASSERT_EQ(plot_SetWorldWindow(0, 200, 200, 0, 0), 0); });
  EXPECT_EQ(PlotRecs(Args(2, r)), 0);
  std::vector<std::vector<int>> draws, marks;
  for (const GraphicCall &c : Calls("draw"))
    draws.push_back(c.values);
  for (const GraphicCall &c : Calls("marker"))
    marks.push_back(c.values);
  // (x / 200 * 100 + 0.5, (1 - y / 200) * 100 + 0.5) after the first draw
  EXPECT_EQ(draws, (std::vector<std::vector<int>>{{20, 20}, {15, 65}, {20, 70}}));
  EXPECT_EQ(marks, (std::vector<std::vector<int>>{{5, 55}, {10, 60}, {15, 65}, {20, 70}}));
}

// A point's pen in pen mode 1 on the screen: its own colour, else its layer's point colour
// (15 on layer 0), the highlight pen when highlighted, and the pen maps; what plot_ResolvePen
// gives for it.
TEST_F(Plot, PointPenIsTheResolvedPen) {
  settings_Get()->plot.penMap[5] = 0;
  settings_Get()->plot.penMap[15] = 9;
  struct Case {
    int colour;
    bool highlighted;
    int penMap, pen;
    int want; // -1: no marker
  } cases[] = {
      {5, false, 0, 0, 5},      {5, true, 0, 0, 0xFFFF}, {0, false, 0, 0, 15},
      {0, true, 0, 0, 0xFFFF},  {5, false, 1, 0, -1},    {0, false, 1, 0, 9},
      {5, false, 3, 0, 16},     {5, false, 4, 7, 7},     {5, true, 4, 7, 0xFFFF},
  };
  int32_t number = 0;
  for (const Case &c : cases) {
    const int32_t r = Point(++number, 50, 50);
    rec_SetColorAndLinetype(r, c.colour, 0);
    if (c.highlighted)
      rec_SetFlags(r, static_cast<RecordFlagWord>(rec_GetFlags(r) | flag::kHighlight));
    ASSERT_EQ(plot_ResolvePen(PLOT_HOST, c.penMap, r, c.highlighted ? 1 : 0, c.colour, 0, c.pen),
              c.want);
    host_.Reset();
    dn_roads_ResetLastPen();
    PlotRecordsArgs a = Args(2, r);
    a.penMap = c.penMap;
    a.pen = c.pen;
    EXPECT_EQ(PlotRecs(a), 0);
    const auto pens = Calls("pen");
    if (c.want == -1) {
      EXPECT_TRUE(pens.empty()) << c.colour << " map " << c.penMap;
      EXPECT_TRUE(Calls("marker").empty()) << c.colour << " map " << c.penMap;
    } else {
      ASSERT_EQ(pens.size(), 1u) << c.colour << " map " << c.penMap;
      EXPECT_EQ(pens[0].values[0], c.want) << c.colour << " map " << c.penMap;
      EXPECT_EQ(Calls("marker").size(), 1u) << c.colour << " map " << c.penMap;
    }
  }
}

} // namespace
