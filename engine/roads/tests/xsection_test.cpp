// Cross lines, the open station list, saved sections and surface sections at a station.
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "core/records/layer.h"
#include "core/records/plines.h"
#include "core/records/rec.h"
#include "roads/module_blocks.h"
#include "roads/super.h"
#include "corvex.h"
#include "edit/tests/edit_project.h"
#include "roads/alignments.h"
#include "roads/road_tables.h"
#include "roads/tests/one_road_fixture.h"
#include "roads/view_lists.h"
#include "roads/xline.h"
#include "roads/xsection.h"
#include "roads/tests/wendrel_nodes.h"
#include "suite_testing/failing_alloc.h"

using editrecs::Pline;

namespace {

using roadtest::ExpectNodes;
using roadtest::Nodes;

int32_t AlignmentOf(int hal) {
  int32_t record = -1;
  road_GetHal(hal, nullptr, &record, nullptr, nullptr, nullptr);
  return record;
}

// The HAL "CL" of the fixture open in the station list, without opening anything else.
class Xlines : public OneRoadTest {
protected:
  void SetUp() override {
    OneRoadTest::SetUp();
    hal_ = road_Get()->roads[0].hal;
    road_Get()->stationList.hal = hal_;
  }
  int32_t Xline(std::vector<GEO_Point> pts) {
    const int32_t r = Pline(pts);
    int32_t error = 0;
    EXPECT_EQ(xs_MakeXline(r, 0, &error), 1);
    return r;
  }
  int hal_ = -1;
};

TEST_F(Xlines, AClCrossLineIsNamedGroupedAndStationed) {
  const int32_t r = Pline({{500, -50}, {500, 50}});
  EXPECT_EQ(xs_IsXline(r), 0);
  int32_t error = 0;
  ASSERT_EQ(xs_MakeXline(r, 500, &error), 1);
  EXPECT_EQ(xs_IsXline(r), 1);
  char name[81] = {};
  int kind = 0;
  double first = 0, second = 0;
  dntype_PlineGetHeader(r, name, &kind, &first, &second);
  EXPECT_STREQ(name, "XLINE");
  EXPECT_EQ(kind, 1);
  EXPECT_EQ(first, 500);
  EXPECT_EQ(second, -9.99e29);
  uint32_t group = 0;
  rec_GetGroup(r, &group);
  EXPECT_EQ(static_cast<int32_t>(group), AlignmentOf(hal_));

  // A view bit, another name or another group: not a cross line.
  editrecs::SetBit(r, 0x1000);
  EXPECT_EQ(xs_IsXline(r), 0);
  EXPECT_EQ(xs_MakeXline(r, 500, &error), 0);
  editrecs::SetBit(r, 0x1000, false);
  rec_SetGroup(r, group + 1);
  EXPECT_EQ(xs_IsXline(r), 0);
  rec_SetGroup(r, group);
  dntype_PlineSetHeader(r, "XLINE2", 1, 500, -9.99e29, &error);
  EXPECT_EQ(xs_IsXline(r), 0);
  EXPECT_EQ(xs_IsXline(AlignmentOf(hal_)), 0);
}

TEST_F(Xlines, TheStationIsTheCrossingNearestTheCentre) {
  int32_t error = 0;
  double length = 0, station = 0;
  int zone = 0, found = 0;
  // Crosses the HAL at x 300 and x 320; the centre of its extents is (600, -25).
  const int32_t zig = Xline({{300, -10}, {300, 10}, {320, 10}, {320, -60}, {900, -60}});
  ASSERT_EQ(xs_XlineStation(zig, &length, &station, &zone, &found, &error), 1);
  EXPECT_EQ(found, 1);
  EXPECT_NEAR(length, 320, 1e-9);
  EXPECT_NEAR(station, 320, 1e-9);
  EXPECT_EQ(zone, 1);

  const int32_t apart = Xline({{500, 10}, {500, 60}});
  ASSERT_EQ(xs_XlineStation(apart, &length, &station, &zone, &found, &error), 1);
  EXPECT_EQ(found, 0);

  road_Get()->stationList.hal = -1;
  EXPECT_EQ(xs_XlineStation(zig, &length, &station, &zone, &found, &error), 0);
}

TEST_F(Xlines, ThePlanLineRunsLeftToRightFromTheHal) {
  struct Case {
    std::vector<GEO_Point> pts;
    double skew, firstOffset, lastOffset;
    int nonLinear;
  } cases[] = {
      // South is the right of an eastward HAL.
      {{{500, 30}, {500, -50}}, 0, -30, 50, 0},
      // Drawn the other way: reversed.
      {{{500, -50}, {500, 30}}, 0, -30, 50, 0},
      // 45 degrees back from the right normal, crossing at (500, 0): offsets sqrt(2) times
      // the y reach.
      {{{490, 10}, {520, -20}}, -45, -10 * std::sqrt(2.0), 20 * std::sqrt(2.0), 0},
      // Straight with an inner node on the chord: linear; a bend: non-linear.
      {{{500, 20}, {500, 5}, {500, -20}}, 0, -20, 20, 0},
      {{{500, 20}, {501, 5}, {500, -20}}, 999, 999, 999, 1},
  };
  for (const Case &c : cases) {
    const int32_t r = Xline(c.pts);
    Wendrel w;
    GEO_Point3d at{};
    int nonLinear = -1;
    double skew = -1;
    int32_t error = 0;
    ASSERT_EQ(xsout_GetXlineAtStation(r, 500, &w, &at, &nonLinear, &skew, &error), 1);
    EXPECT_EQ(nonLinear, c.nonLinear);
    EXPECT_NEAR(at.y, 0, 1e-6);
    if (c.skew != 999) {
      EXPECT_NEAR(at.x, 500, 1e-6);
      EXPECT_NEAR(skew, c.skew, 1e-6);
      EXPECT_NEAR(w.first->station, c.firstOffset, 1e-6);
      EXPECT_NEAR(w.last->station, c.lastOffset, 1e-6);
      EXPECT_GT(w.first->point.y, w.last->point.y);
      EXPECT_EQ(w.first->point.z, -9.99e29);
    }
    WDRL_DeleteWendrel(&w);
  }
  // Not crossing, or off the HAL: nothing.
  const int32_t apart = Xline({{500, 10}, {500, 60}});
  Wendrel w;
  GEO_Point3d at{};
  int nonLinear = 0;
  double skew = 0;
  int32_t error = 0;
  EXPECT_EQ(xsout_GetXlineAtStation(apart, 500, &w, &at, &nonLinear, &skew, &error), 0);
  EXPECT_EQ(w.first, nullptr);
  const int32_t r = Xline({{500, 10}, {500, -10}});
  EXPECT_EQ(xsout_GetXlineAtStation(r, 1500, &w, &at, &nonLinear, &skew, &error), 0);
}

// ---- The open station list, saved sections and surface sections

// The fixture's road on CL (0 to 1000 along x) with a surface on layer GROUND.
class Xsections : public OneRoadTest {
protected:
  void SetUp() override {
    OneRoadTest::SetUp();
    hal_ = road_Get()->roads[0].hal;
    int32_t error = 0;
    ground_ = layer_Add("GROUND", 3, 3, 0, 1, 0, 1, 0, &error);
    ASSERT_GT(ground_, 0);
  }
  void TearDown() override { xs_CloseXsections(); }

  void Skip(double begin, double end) {
    int index = -1;
    int32_t error = 0;
    ASSERT_EQ(road_SaveSkip(road_, begin, end, 1, 1, "", &index, &error), 1);
  }
  void TemplateAt(double station) {
    Template t;
    t.station = station;
    road().templates.push_back(t);
  }
  int32_t Xline(std::vector<GEO_Point> pts) {
    const int32_t r = Pline(pts);
    rec_SetGroup(r, static_cast<uint32_t>(AlignmentOf(hal_)));
    int32_t error = 0;
    dntype_PlineSetHeader(r, "XLINE", 1, 0, -9.99e29, &error);
    return r;
  }
  void Open(int hal, int road) {
    int32_t error = -5;
    ASSERT_EQ(DN_OpenXsections(hal, road, &error), 0);
    ASSERT_EQ(error, 0);
  }
  int Count() {
    int32_t n = -1;
    EXPECT_EQ(DN_NumberXsections(&n), 0);
    return n;
  }
  std::vector<double> Stations() {
    std::vector<double> out;
    for (const XsectionNode &n : road_Get()->stationList.nodes)
      out.push_back(n.station);
    return out;
  }
  int hal_ = -1, ground_ = 0;
};

TEST_F(Xsections, SourcesWithinATenThousandthShareANode) {
  const int32_t xline = Xline({{500, -50}, {500, 50}});
  Xline({{600, 10}, {600, 50}}); // does not cross
  Saved(500.00005);
  Saved(700);
  Skip(700, 800);
  Open(hal_, road_);
  EXPECT_EQ(Count(), 3);
  double station = 0, length = 0;
  int32_t zone = 0, record = 0, flags = 0;
  ASSERT_EQ(DN_FindXsection(500, 1, 2, &station, &length, &zone, &record, &flags), 0);
  EXPECT_EQ(station, 500.00005); // the later source's station; the length stays the first's
  EXPECT_NEAR(length, 500, 1e-9);
  EXPECT_EQ(record, xline);
  EXPECT_EQ(flags, 1);
  ASSERT_EQ(DN_FindXsection(700, 1, 2, &station, &length, &zone, &record, &flags), 0);
  EXPECT_EQ(record, -1);
  EXPECT_EQ(flags, 3);
  ASSERT_EQ(DN_FindXsection(800, 1, 2, &station, &length, &zone, &record, &flags), 0);
  EXPECT_EQ(flags, 2);
  EXPECT_EQ(DN_FindXsection(600, 1, 2, &station, &length, &zone, &record, &flags), -1);
  // Opening the HAL alone takes the cross lines only.
  Open(hal_, -1);
  EXPECT_EQ(Count(), 1);
}

TEST_F(Xsections, AHalOpenedAloneReachesOnAtBothEnds) {
  // Beyond the HAL's start: on the HAL only once it is extended by 10,000.
  const int32_t before = Xline({{-500, -50}, {-500, 50}});
  Xline({{-10500, -50}, {-10500, 50}}); // beyond the extension
  Open(hal_, -1);
  ASSERT_EQ(Count(), 1);
  EXPECT_NEAR(road_Get()->stationList.nodes[0].station, -500, 1e-6);
  EXPECT_EQ(road_Get()->stationList.nodes[0].index[kXsXline], before);
  Wendrel *w = road_GetHalWendrel(hal_, nullptr);
  ASSERT_NE(w, nullptr);
  EXPECT_NEAR(w->first->point.x, -10000, 0.2);
  EXPECT_NEAR(w->last->point.x, 11000, 0.2);
  // With the road the HAL is its own length; invalid indices open nothing and are no error.
  Open(hal_, road_);
  EXPECT_EQ(Count(), 0);
  Open(-1, 7);
  EXPECT_EQ(Count(), 0);
  EXPECT_EQ(road_Get()->stationList.hal, -1);
}

TEST_F(Xsections, TemplateStationsGetTheNodeJustBefore) {
  struct Case {
    const char *what;
    std::vector<double> saved, templates, stations;
  } cases[] = {
      // The threshold is the first node (100): template 1 gets a node 0.0002 before it,
      // template 0 none.
      {"after the first node", {100}, {300, 400}, {100, 300, 399.9998, 400}},
      // A template at the first node gets none.
      {"at the first node", {100}, {50, 100}, {50, 100}},
      // An empty list: the threshold is 10^7.
      {"empty list", {}, {300, 400}, {300, 400}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    road().sections.clear();
    road().templates.clear();
    for (double s : c.saved)
      Saved(s);
    for (double t : c.templates)
      TemplateAt(t);
    Open(hal_, road_);
    const auto got = Stations();
    ASSERT_EQ(got.size(), c.stations.size());
    for (std::size_t i = 0; i < got.size(); ++i)
      EXPECT_NEAR(got[i], c.stations[i], 1e-9);
  }
  // The node before template 1 carries template 0; bit 8 of the settings off: no templates.
  const XsectionNode &before = road_Get()->stationList.nodes[0];
  EXPECT_EQ(before.index[kXsTemplate], 0);
  road_Get()->settings.flags &= ~0x100u;
  Open(hal_, road_);
  EXPECT_EQ(Count(), 0);
}

TEST_F(Xsections, FindModes) {
  Skip(100, 300);
  Saved(200);
  TemplateAt(300);
  Open(hal_, road_);
  ASSERT_EQ(Count(), 3);
  struct Case {
    int mode;
    double at, want; // want -1: none
  } cases[] = {
      {0, 200, 100}, {0, 150, 100}, {0, 50, -1},   {1, 200, 200},  {1, 150, 100},
      {1, 50, -1},   {2, 150, -1},  {2, 200.00005, 200}, {3, 150, 100}, {3, 160, 200},
      {3, 140, 100}, {3, 50, 100},  {3, 400, 300}, {4, 150, 200},  {4, 300, 300},
      {4, 350, -1},  {5, 200, 300}, {5, 50, 100},  {5, 300, -1},
  };
  for (const Case &c : cases) {
    double station = 0, length = 0;
    int32_t zone = 0, record = 0, flags = 0;
    const int rc = DN_FindXsection(c.at, 1, c.mode, &station, &length, &zone, &record, &flags);
    if (c.want < 0) {
      EXPECT_EQ(rc, -1) << c.mode << " " << c.at;
    } else {
      EXPECT_EQ(rc, 0) << c.mode << " " << c.at;
      EXPECT_EQ(station, c.want) << c.mode << " " << c.at;
    }
  }
  double station = 0, length = 0;
  int32_t zone = 0, record = 0, flags = 0;
  ASSERT_EQ(DN_FindXsection(300, 1, 2, &station, &length, &zone, &record, &flags), 0);
  EXPECT_EQ(flags, 6);
  // Finding a saved section makes it the road's current one; the search moves the list's
  // current node.
  road().currentSection = -1;
  ASSERT_EQ(DN_FindXsection(200, 1, 2, &station, &length, &zone, &record, &flags), 0);
  EXPECT_EQ(road().currentSection, 0);
  EXPECT_EQ(road_Get()->stationList.current, 1);
  DN_FindXsection(90, 1, 5, &station, &length, &zone, &record, &flags);
  EXPECT_EQ(road_Get()->stationList.current, 0);
}

TEST_F(Xsections, SavedIndicesFollowInsertsAndDeletes) {
  AddSurface("GROUND", 0);
  const int32_t xline = Xline({{400, -50}, {400, 50}});
  Saved(100);
  Saved(300);
  Saved(400);
  Open(hal_, road_);
  ASSERT_EQ(Count(), 3);
  Xsection *x = nullptr;
  ASSERT_EQ(DN_InitXsection(&x), 0);
  double hx = 0, hy = 0, hz = 0, skew = 0;
  int32_t nonLinear = 0, surfaces = 0, sits = 0, warnings = 0, codes[25] = {};
  Wendrel *ws = nullptr, *sw = nullptr;
  // Saving a section in which nothing was modified: the entry and its node, no points.
  ASSERT_EQ(DN_GetXsection(200, x, 1, 1, &hx, &hy, &hz, &skew, &nonLinear, &ws, &surfaces, &sw,
                           &sits, &warnings, codes),
            0);
  int32_t error = 0;
  EXPECT_EQ(xs_SaveXsection(road_, *x, &error), 0);
  EXPECT_EQ(road().sections.size(), 4u);
  EXPECT_TRUE(road().sections[1].lists.empty());
  EXPECT_EQ(Count(), 4);
  auto savedAt = [&](double st) {
    double s = st, l = 0;
    int z = 1, xl = -1, sv = -1, sk = -1, tp = -1;
    return xs_FindXsection(2, &s, &z, &l, &xl, &sv, &sk, &tp) ? sv : -9;
  };
  EXPECT_EQ(savedAt(100), 0);
  EXPECT_EQ(savedAt(200), 1);
  EXPECT_EQ(savedAt(300), 2);
  EXPECT_EQ(savedAt(400), 3);
  // A modified surface is stored.
  ASSERT_EQ(DN_GetXsection(300, x, 1, 0, &hx, &hy, &hz, &skew, &nonLinear, &ws, &surfaces, &sw,
                           &sits, &warnings, codes),
            0);
  int32_t node = 0;
  EXPECT_EQ(DN_InsertPointXsection(5, 12, 0, x, 0, 0, 0, "", &node), 0);
  EXPECT_EQ(node, 1);
  EXPECT_EQ(DN_InsertPointXsection(-5, 11, 0, x, 0, 0, 0, "", &node), 0);
  EXPECT_EQ(node, 1);
  EXPECT_EQ(DN_InsertPointXsection(-5, 11, 0, x, 0, 0, 0, "", &node), -1); // a duplicate
  EXPECT_EQ(DN_InsertPointXsection(0, 11, 0, x, 4, 0, 0, "", &node), -1);  // no surface 4
  EXPECT_EQ(xs_SaveXsection(road_, *x, &error), 2);
  ASSERT_EQ(road().sections[2].lists.size(), 1u);
  EXPECT_EQ(road().sections[2].lists[0].points[0].x, -5);
  // Deleting saved sections: later indices drop; the node with a cross line stays.
  double at = 100;
  xs_DeleteXsection(&at, 1, 0, 1);
  EXPECT_EQ(Count(), 3);
  EXPECT_EQ(savedAt(200), 0);
  EXPECT_EQ(savedAt(300), 1);
  EXPECT_EQ(savedAt(400), 2);
  at = 400;
  xs_DeleteXsection(&at, 1, 0, 1);
  EXPECT_EQ(Count(), 3);
  EXPECT_EQ(savedAt(400), -1);
  EXPECT_EQ(road().sections.size(), 2u);
  EXPECT_TRUE(editrecs::Live(xline));
  // Then the cross line: the record goes, and the node with it.
  xs_DeleteXsection(&at, 1, 1, 0);
  EXPECT_EQ(Count(), 2);
  EXPECT_FALSE(editrecs::Live(xline));
  EXPECT_EQ(DN_FreeXsection(x), 0);
}

// A memory failure anywhere stops with error 1: an opening keeps what it added, a saved
// section is in the list exactly when its entry is (the leak checker sees the rest).
TEST_F(Xsections, MemoryFailuresKeepTheListAndTheSavedSectionsInStep) {
  AddSurface("GROUND", 0);
  Xline({{400, -50}, {400, 50}});
  Saved(100, {{{-1, 0}, {1, 0}}});
  Skip(200, 300);
  TemplateAt(250);
  road_Get()->settings.flags |= 1u << 7;
  long failures = suite::testing::ForEachFailingAllocation([&] {
    int32_t error = 0;
    const int opened = xs_OpenXsections(hal_, road_, &error);
    suite::testing::StopFailingAllocations();
    if (!opened) {
      EXPECT_NE(error, 0);
    }
    EXPECT_LE(Count(), 5);
  });
  EXPECT_GT(failures, 0);
  Open(hal_, road_);
  ASSERT_EQ(Count(), 5);
  failures = suite::testing::ForEachFailingAllocation([&] {
    Xsection x;
    xs_InitXsection(x);
    double station = 150;
    int32_t error = 0;
    const std::size_t sections = road().sections.size();
    const int nodes = Count();
    if (xs_GetXsection(1, &station, 1, x, &error) && x.surfaces.size() == 1) {
      xs_InsertPoint(x, 0, GEO_Point3d{0, 1, 0}, 0, nullptr, &error);
      error = 0;
      xs_SaveXsection(road_, x, &error);
    }
    suite::testing::StopFailingAllocations();
    EXPECT_EQ(road().sections.size() - sections, static_cast<std::size_t>(Count() - nodes));
    xs_FreeXsection(x);
    if (road().sections.size() > sections) {
      double at = 150;
      xs_DeleteXsection(&at, 1, 0, 1);
    }
  });
  EXPECT_GT(failures, 0);
}

TEST_F(Xsections, SavedPointsAreSortedAndInterpolatedByLength) {
  AddSurface("GROUND", 0);
  Saved(100, {{{10, 10}, {-10, 10}, {-10.0005, 9}}});
  Saved(200, {{{-10, 20}, {0, 25}, {10, 20}}});
  Open(hal_, road_);
  Xsection x;
  xs_InitXsection(x);
  int32_t error = 0;
  double station = 100;
  ASSERT_EQ(xs_GetXsection(0, &station, 1, x, &error), 1);
  // Sorted by offset; two points 0.0005 apart keep their order.
  ExpectNodes(x.surfaces[0], {{-10, 10}, {-10.0005, 9}, {10, 10}}, "at 100");
  EXPECT_NEAR(x.extents.xmin, -10.0006, 1e-9);
  EXPECT_NEAR(x.extents.ymax, 10.0001, 1e-9);
  road().sections[0].lists[0].points.erase(road().sections[0].lists[0].points.begin() + 2);
  struct Case {
    double station;
    std::vector<GEO_Point> want;
  } cases[] = {
      {150, {{-10, 15}, {0, 17.5}, {10, 15}}},
      {125, {{-10, 12.5}, {0, 13.75}, {10, 12.5}}},
      // Within 0.001 of a saved section: that section alone.
      {100.0005, {{-10, 10}, {10, 10}}},
      {199.9995, {{-10, 20}, {0, 25}, {10, 20}}},
  };
  for (const Case &c : cases) {
    station = c.station;
    ASSERT_EQ(xs_GetXsection(1, &station, 1, x, &error), 1);
    ExpectNodes(x.surfaces[0], c.want, "between");
    EXPECT_EQ(x.surfaces[0].mod, 0u);
    // The square cross line reaches over the section, then on by 10^7.
    const auto line = Nodes(x.crossLine);
    ASSERT_EQ(line.size(), 4u);
    EXPECT_NEAR(line[1].y, 10, 1e-6);
    EXPECT_NEAR(line[2].y, -10, 1e-6);
    EXPECT_NEAR(line[0].y, 10 + 1e7, 1e-3);
  }
  // Off the list with the flag 0: station and zone only.
  station = 150;
  ASSERT_EQ(xs_GetXsection(0, &station, 1, x, &error), 1);
  EXPECT_EQ(x.station, 150);
  EXPECT_EQ(x.surfaces[0].first, nullptr);
  EXPECT_EQ(x.crossLine.first, nullptr);
  xs_FreeXsection(x);
}

TEST_F(Xsections, TheCrossLineComesFromTheWidthsOrACrossLineRecord) {
  EXPECT_EQ(DN_SetXSettings(0, 30, 40, 0, 0, 0), 0);
  Xline({{490, 10}, {520, -20}});
  Xline({{600, 20}, {601, 5}, {600, -20}});
  Open(hal_, road_);
  Xsection *x = nullptr;
  ASSERT_EQ(DN_InitXsection(&x), 0);
  double hx = 0, hy = 0, hz = 0, skew = 0;
  int32_t nonLinear = 0, surfaces = 0, sits = 0, warnings = 0, codes[25] = {};
  Wendrel *ws = nullptr, *sw = nullptr;
  ASSERT_EQ(DN_GetXsection(250, x, 1, 1, &hx, &hy, &hz, &skew, &nonLinear, &ws, &surfaces, &sw,
                           &sits, &warnings, codes),
            0);
  EXPECT_NEAR(hx, 250, 1e-9);
  EXPECT_EQ(skew, 0);
  auto line = Nodes(x->crossLine);
  ASSERT_EQ(line.size(), 4u);
  EXPECT_NEAR(line[1].y, 30, 1e-6); // the left is north of an eastward HAL
  EXPECT_NEAR(line[2].y, -40, 1e-6);
  EXPECT_NEAR(line[3].y, -40 - 1e7, 1e-3);
  ASSERT_EQ(DN_GetXsection(500, x, 1, 0, &hx, &hy, &hz, &skew, &nonLinear, &ws, &surfaces, &sw,
                           &sits, &warnings, codes),
            0);
  EXPECT_NEAR(skew, -45, 1e-9);
  EXPECT_EQ(nonLinear, 0);
  EXPECT_NEAR(hx, 500, 1e-9);
  line = Nodes(x->crossLine);
  ASSERT_EQ(line.size(), 4u);
  EXPECT_NEAR(line[1].x, 490, 1e-6);
  EXPECT_NEAR(x->crossLine.first->next->station, -10 * std::sqrt(2.0), 1e-6);
  ASSERT_EQ(DN_GetXsection(600.8, x, 1, 0, &hx, &hy, &hz, &skew, &nonLinear, &ws, &surfaces,
                           &sw, &sits, &warnings, codes),
            0);
  EXPECT_EQ(nonLinear, 1);
  EXPECT_EQ(DN_FreeXsection(x), 0);
}

// A model of four corners on `layer`: z at the north pair and at the south pair.
void Quad(int layer, int32_t firstNumber, double x0, double x1, double ySouth, double yNorth,
          double zSouth, double zNorth) {
  editrecs::Point(firstNumber, x0, ySouth, zSouth, layer);
  editrecs::Point(firstNumber + 1, x1, ySouth, zSouth, layer);
  editrecs::Point(firstNumber + 2, x0, yNorth, zNorth, layer);
  editrecs::Point(firstNumber + 3, x1, yNorth, zNorth, layer);
}

TEST_F(Xsections, SurfacesAreSlicedFromTheirModels) {
  int32_t error = 0;
  const int depth = layer_Add("DEPTH", 4, 4, 0, 1, 0, 1, 0, &error);
  // Ground: z = 15 + y / 10 over x 200..300, y -50..50; depths of 2 over y -20..50.
  Quad(ground_, 1, 200, 300, -50, 50, 10, 20);
  Quad(depth, 11, 200, 300, -20, 50, 2, 2);
  AddSurface("GROUND", 0x4 | 0x8);
  AddSurface("DEPTH", 0x1 | 0x8);
  EXPECT_EQ(DN_SetXSettings(0, 30, 40, 0, 0, 0), 0);
  Open(hal_, road_);
  Xsection x;
  xs_InitXsection(x);
  double station = 250;
  ASSERT_EQ(xs_GetXsection(1, &station, 1, x, &error), 1);
  ASSERT_EQ(error, 0);
  EXPECT_TRUE(road().surfaces[0].sourceFlags & 0x20);
  // Offsets run south: elevation 15 - offset / 10, from -30 to 40, sliced before the cross
  // line was extended.
  ExpectNodes(x.surfaces[0], {{-30, 18}, {40, 11}}, "ground");
  // The depths reach offset 20: the ground above, cut there and lowered by 2.
  ExpectNodes(x.surfaces[1], {{-30, 16}, {20, 11}}, "depth");
  EXPECT_EQ(x.existingGround, 0);
  EXPECT_EQ(x.firstGround, 1);
  EXPECT_EQ(x.materialSurface, 1);
  EXPECT_NEAR(x.extents.xmin, -30, 1e-9);
  EXPECT_NEAR(x.extents.xmax, 40, 1e-9);
  // In a skip the existing ground gets no section.
  Skip(240, 260);
  Open(hal_, road_);
  ASSERT_EQ(xs_GetXsection(1, &station, 1, x, &error), 1);
  EXPECT_EQ(x.surfaces[0].first, nullptr);
  // An unknown layer stops with the message's error.
  AddSurface("NOWHERE", 0);
  ASSERT_EQ(xs_GetXsection(1, &station, 1, x, &error), 0);
  EXPECT_EQ(error, -22);
  xs_FreeXsection(x);
}

TEST_F(Xsections, SurfaceRoles) {
  int32_t error = 0;
  for (const char *name : {"A", "B", "C", "D"})
    layer_Add(name, 1, 1, 0, 1, 0, 1, 0, &error);
  int keptApart = -1, plain = -1;
  road_SaveMaterial("KEPT", 1, 1, 0, 1, &keptApart, &error);
  road_SaveMaterial("PLAIN", 1, 0, 0, 1, &plain, &error);
  struct Case {
    const char *what;
    uint32_t flags[4];
    int material[4];
    bool points[4];
    int existing, first, material_;
  } cases[] = {
      {"plain", {0, 0x4, 0, 0}, {-1, -1, -1, -1}, {true, true, true, true}, 1, 0, 0},
      {"the last existing ground, none without ground role",
       {0x4, 0x4 | 0x10, 0x4, 0x10}, {-1, -1, -1, -1}, {true, true, true, true}, 2, 0, 0},
      {"kept-apart materials passed over", {0x4, 0, 0, 0}, {-1, 0, 1, -1},
       {true, true, true, true}, 0, 1, 2},
      {"every one kept apart: the last", {0x4, 0, 0, 0x10}, {-1, 0, 0, -1},
       {true, true, true, true}, 0, 1, 2},
      {"a section of fewer than two nodes does not count", {0, 0, 0, 0}, {-1, -1, -1, -1},
       {false, false, true, true}, -1, 2, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    road().surfaces.clear();
    road().sections.clear();
    const char *names[4] = {"A", "B", "C", "D"};
    std::vector<std::vector<GEO_Point>> lists;
    for (int i = 0; i < 4; ++i) {
      AddSurface(names[i], c.flags[i], c.material[i] == 0 ? keptApart
                                       : c.material[i] == 1 ? plain
                                                            : -1);
      lists.push_back(c.points[i] ? std::vector<GEO_Point>{{-1, 0}, {1, 0}}
                                  : std::vector<GEO_Point>{{0, 0}});
    }
    Saved(100, lists);
    Open(hal_, road_);
    Xsection x;
    xs_InitXsection(x);
    double station = 100;
    ASSERT_EQ(xs_GetXsection(0, &station, 1, x, &error), 1);
    EXPECT_EQ(x.existingGround, c.existing);
    EXPECT_EQ(x.firstGround, c.first);
    EXPECT_EQ(x.materialSurface, c.material_);
    xs_FreeXsection(x);
  }
}

TEST_F(Xsections, WarningsAndClosing) {
  int32_t error = 0;
  Quad(ground_, 1, 200, 300, -50, 50, 10, 20);
  AddSurface("GROUND", 0x4 | 0x8);
  road_Get()->settings.flags |= 1u << 7;
  Open(hal_, road_);
  EXPECT_NE(xs_GetSuperSession(), nullptr);
  for (int i = 0; i < 30; ++i)
    road_AddWarning(1108 + i, 0, 0, 0, 0, &error);
  Xsection *x = nullptr;
  ASSERT_EQ(DN_InitXsection(&x), 0);
  double hx = 0, hy = 0, hz = 0, skew = 0;
  int32_t nonLinear = 0, surfaces = 0, sits = 0, warnings = 0, codes[30] = {};
  for (int32_t &c : codes)
    c = 7;
  Wendrel *ws = nullptr, *sw = nullptr;
  ASSERT_EQ(DN_GetXsection(250, x, 1, 1, &hx, &hy, &hz, &skew, &nonLinear, &ws, &surfaces, &sw,
                           &sits, &warnings, codes),
            0);
  EXPECT_EQ(warnings, 30);
  EXPECT_EQ(codes[0], 1108);
  EXPECT_EQ(codes[24], 1132);
  EXPECT_EQ(codes[25], 7);
  ASSERT_EQ(surfaces, 1);
  EXPECT_EQ(ws, &x->surfaces[0]);
  EXPECT_EQ(sw, nullptr);
  int32_t count = 0;
  EXPECT_EQ(DN_GetNumberXWarnings(x, &count), 0);
  EXPECT_EQ(count, 30);
  EXPECT_EQ(DN_GetNumberXWarnings(nullptr, &count), -1);
  int32_t code = 0, v[9];
  EXPECT_EQ(DN_GetXsectionWarning(x, 2, &code, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6],
                                  &v[7], &v[8]),
            0);
  EXPECT_EQ(code, 1110);
  EXPECT_EQ(std::vector<int32_t>(v, v + 9),
            (std::vector<int32_t>{-1, -1, -1, -2, -1, -1, -1, -1, -1}));
  EXPECT_EQ(DN_GetXsectionWarning(x, 30, &code, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6],
                                  &v[7], &v[8]),
            -1);
  EXPECT_EQ(DN_GetXsectionWarning(nullptr, 0, &code, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                                  &v[6], &v[7], &v[8]),
            -1);
  EXPECT_EQ(DN_GetXsection(250, nullptr, 1, 1, &hx, &hy, &hz, &skew, &nonLinear, &ws, &surfaces,
                           &sw, &sits, &warnings, codes),
            -1);
  double d = 0;
  EXPECT_EQ(DN_GetXsectionVolume(x, 0, 0, &d, &d, &d, &d, &d, &d, &d, &d, &code, &code), -1);
  EXPECT_EQ(DN_GetXsectionVolume(nullptr, 0, 0, &d, &d, &d, &d, &d, &d, &d, &d, &code, &code),
            -1);
  // Closing frees the list, the warnings, the session, the models and the alignment caches.
  ASSERT_EQ(road_HasHalWendrel(hal_), 1);
  EXPECT_EQ(DN_CloseXsections(), 0);
  EXPECT_EQ(Count(), 0);
  EXPECT_EQ(road_GetNumberWarnings(), 0);
  EXPECT_EQ(xs_GetSuperSession(), nullptr);
  EXPECT_EQ(road().surfaces[0].sourceFlags & 0x20, 0u);
  EXPECT_EQ(road().surfaces[0].wendrel.get(), nullptr);
  EXPECT_EQ(road_HasHalWendrel(hal_), 0);
  EXPECT_EQ(DN_FreeXsection(x), 0);
}

TEST_F(Xsections, TheViewLetsGoOfAFreedRecord) {
  AddSurface("GROUND", 0);
  int32_t error = 0;
  layer_Add("LOWER", 1, 1, 0, 1, 0, 1, 0, &error);
  AddSurface("LOWER", 0);
  Saved(100, {{{-1, 0}, {1, 0}}, {{-1, -1}, {1, -1}}});
  Open(hal_, road_);
  Xsection *x = nullptr;
  ASSERT_EQ(DN_InitXsection(&x), 0);
  double station = 100;
  ASSERT_EQ(xs_GetXsection(0, &station, 1, *x, &error), 1);
  ASSERT_EQ(DN_SetCurrXsection(x, 1, 2), 0);
  RoadViewState *v = corvex::CurrentBlock<RoadViewState>(corvex::kRoadViewBlock);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->section, x);
  EXPECT_EQ(v->showSection, 1);
  int list = -1;
  ASSERT_EQ(dn_roads_FindViewList(corvex::kRoadViewXsect, &list), 1);
  ASSERT_EQ(v->lists[static_cast<std::size_t>(list)].wendrels.size(), 2u);
  EXPECT_EQ(v->lists[static_cast<std::size_t>(list)].wendrels[0], &x->surfaces[1]); // last first
  // Another record freed: the view keeps its own.
  Xsection *other = nullptr;
  ASSERT_EQ(DN_InitXsection(&other), 0);
  EXPECT_EQ(DN_FreeXsection(other), 0);
  EXPECT_EQ(v->section, x);
  // Freeing the record it holds clears the view first.
  EXPECT_EQ(DN_FreeXsection(x), 0);
  EXPECT_EQ(v->section, nullptr);
  EXPECT_EQ(dn_roads_FindViewList(corvex::kRoadViewXsect, &list), 0);
  // The view-state reset forgets a record without freeing it.
  ASSERT_EQ(DN_InitXsection(&x), 0);
  ASSERT_EQ(DN_SetCurrXsection(x, 0, 0), 0);
  EXPECT_EQ(v->showSection, 0);
  dn_roads_FreeViewState();
  EXPECT_EQ(v->section, nullptr);
  EXPECT_EQ(DN_FreeXsection(x), 0);
}

} // namespace
