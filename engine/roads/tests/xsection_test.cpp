// Cross lines, the open station list, saved sections and surface sections at a station.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "core/records/plines.h"
#include "core/records/rec.h"
#include "corvex.h"
#include "edit/tests/edit_project.h"
#include "roads/alignments.h"
#include "roads/road_tables.h"
#include "roads/tests/one_road_fixture.h"
#include "roads/xline.h"
#include "roads/xsection.h"

using editrecs::Pline;

namespace {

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

} // namespace
