// Road-level templates of a designed cross section: attach points, walls, SITs hidden behind
// their neighbours and the regions every open SIT is closed into.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "roads/tests/wendrel_nodes.h"
#include "roads/tests/xs_design_fixture.h"

namespace {

using roadtest::ExpectNodes;
using roadtest::Nodes;

// A construction of a kind placed at (offset, depth) by the attach types.
Sit Construction(int kind, float offset, float depth, int across = 0, int up = 0) {
  Sit s;
  s.sitWord1 = static_cast<int16_t>(kind);
  s.sitReal2 = offset;
  s.sitReal1 = depth;
  s.sitFlagsA = static_cast<uint16_t>(across << 3 | up << 11);
  return s;
}

class XsRoadLevel : public XsDesign {
protected:
  // A road-level template at station 0 with SITs in each list.
  void RoadTemplate(std::vector<Sit> left, std::vector<Sit> right) {
    int t = -1;
    int32_t error = 0;
    ASSERT_EQ(road_SaveTemplate(road_, 0, -1, 0, 1, "R", &t, &error), 1);
    for (int list = 0; list < 2; ++list)
      for (const Sit &s : list == 0 ? left : right)
        ASSERT_EQ(road_SaveShapeinTemplate(road_, 0, -1, t, list, 99, s, &error), 1);
  }
  const Wendrel *RoadSit(int list, int position) {
    const std::vector<Sit> &sits = *xs_GetSitList(*record_, -1, 0, list);
    if (position >= static_cast<int>(sits.size()))
      return nullptr;
    const Wendrel *w = xs_GetSitWendrel(*record_, sits[static_cast<std::size_t>(position)].sequence);
    return w && w->first ? w : nullptr;
  }
  // Designs the section, then the road-level step again: the extents it started from.
  GEO_Rect DesignedTwice() {
    Open();
    EXPECT_EQ(Design(), 0);
    const GEO_Rect box = record_->extents;
    RoadLevelAgain();
    return box;
  }
  // The road-level step again on the designed record: its regions before the design trims
  // their hidden parts away.
  void RoadLevelAgain() {
    road_Get()->warnings.clear();
    int32_t error = 0;
    ASSERT_EQ(xs_RoadTemplates(road_, *record_, &error), 1);
    ASSERT_EQ(error, 0);
  }
  static int VisibleSegments(const Wendrel &w) {
    int n = 0;
    for (const WendrelNode *m = w.first; m && m->next; m = m->next)
      n += (m->flags & 0x40) ? 1 : 0;
    return n;
  }
  static double Area(const Wendrel &w) {
    double area = 0;
    GEO_Point centre{};
    int clockwise = 0;
    WDRL_AreaOfWendrel(&w, &area, &centre, &clockwise);
    return area;
  }
};

// A horizontal line keeps its offsets and drops to its depth; alone on the road it closes
// along the bottom of the section into a region.
TEST_F(XsRoadLevel, AHorizontalLineMovesOnlyUpAndDownAndClosesAlongTheBottom) {
  HandWorked();
  RoadTemplate({}, {Construction(1, 25, -1)});
  const GEO_Rect box = DesignedTwice();
  const Wendrel *w = RoadSit(1, 0);
  ASSERT_NE(w, nullptr);
  ExpectNodes(*w,
              {{box.xmin, -1}, {box.xmax, -1}, {box.xmax, box.ymin}, {box.xmin, box.ymin},
               {box.xmin, -1}},
              "region");
  EXPECT_EQ(VisibleSegments(*w), 1);
  EXPECT_TRUE(WDRL_ClosedWendrel(w));
  EXPECT_NEAR(Area(*w), (box.xmax - box.xmin) * (-1 - box.ymin), 1e-6);
}

// A vertical wall 2 right of the centre line runs from the bottom of the section to the
// ground (-2), up to the design (2 % down: -0.04) and on to the top.
TEST_F(XsRoadLevel, AWallBecomesThreeSegments) {
  HandWorked();
  Sit wall = Construction(3, 2, -6);
  wall.sitReal3 = 0;
  RoadTemplate({}, {wall});
  const GEO_Rect box = DesignedTwice();
  const Wendrel *w = RoadSit(1, 0);
  ASSERT_NE(w, nullptr);
  const auto nodes = Nodes(*w);
  ASSERT_GE(nodes.size(), 4u);
  const std::vector<GEO_Point> want = {{2, box.ymin}, {2, -2}, {2, -0.04}, {2, box.ymax}};
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(nodes[i].x, want[i].x, 1e-6) << i;
    EXPECT_NEAR(nodes[i].y, want[i].y, 1e-6) << i;
  }
  EXPECT_LT(box.ymin, -2);
  // The wall's three segments stay visible; its closing back along the left edge does not.
  EXPECT_EQ(VisibleSegments(*w), 3);
  EXPECT_TRUE(WDRL_ClosedWendrel(w));
}

// A line under its neighbour is hidden entirely, shown again with its warning, and closed
// against that neighbour.
TEST_F(XsRoadLevel, ASitHiddenEntirelyIsShownAgain) {
  HandWorked();
  RoadTemplate({}, {Construction(1, 0, 0), Construction(1, 0, -1)});
  Open();
  ASSERT_EQ(Design(), 0);
  EXPECT_TRUE(HasWarning(1138));
  const GEO_Rect box = record_->extents;
  RoadLevelAgain();
  EXPECT_TRUE(Warned(1138));
  const Wendrel *lower = RoadSit(1, 1);
  ASSERT_NE(lower, nullptr);
  ExpectNodes(*lower, {{box.xmin, -1}, {box.xmax, -1}, {box.xmax, 0}, {box.xmin, 0}, {box.xmin, -1}},
              "lower region");
  EXPECT_EQ(VisibleSegments(*lower), 1);
  EXPECT_NEAR(Area(*lower), box.xmax - box.xmin, 1e-6);
}

// The tie direction of a road-level SIT: down into material shapes of earth, up in fill and
// in side-1 layers, none outside them or for tie rule 0.
TEST(XsRoadTieDirection, FromTheMaterialShapeAroundThePoint) {
  struct Case {
    int table, material, rule;
    GEO_Point p;
    int direction;
  } cases[] = {{0, 2, 1, {1, 1}, -1}, {0, 0, 1, {1, 1}, 1}, {1, 2, 2, {1, 1}, 1},
               {2, 2, 1, {1, 1}, 0},  {0, 2, 1, {0, 1}, -1}, {0, 2, 1, {5, 5}, 0},
               {0, 2, 0, {1, 1}, 0}};
  for (const Case &c : cases) {
    Xsection x;
    xs_InitXsection(x);
    Wendrel square;
    WDRL_InitializeWendrel(&square);
    int e = 0;
    for (GEO_Point3d q : {GEO_Point3d{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0, 0, 0}})
      WDRL_InsertPointWendrel(&square, square.last, &q, 1, 0, 0, 0, -1, nullptr, &e);
    square.curveDefinition = static_cast<int16_t>(c.table);
    square.index = c.material;
    x.materialShapes.push_back(square);
    EXPECT_EQ(xs_RoadTieDirection(x, c.p, c.rule), c.direction)
        << c.table << " " << c.material << " " << c.p.x;
    xs_FreeXsection(x);
  }
}

struct PositionCase {
  const char *what;
  Sit sit;
  int code;
};

class XsRoadLevelWarning : public XsRoadLevel,
                           public ::testing::WithParamInterface<PositionCase> {};

// Each attach point that cannot be found warns and removes the SIT.
TEST_P(XsRoadLevelWarning, RemovesTheSit) {
  HandWorked();
  Sit s = GetParam().sit;
  if (GetParam().code == 1133) {
    int32_t hal = -1, error = 0;
    ASSERT_EQ(DN_SaveHal(0, editrecs::Pline({{2000, 0}, {3000, 0}}), "AWAY", &hal, &error), 0);
    s.halLink1 = static_cast<int16_t>(hal);
  }
  RoadTemplate({}, {s});
  Open();
  ASSERT_EQ(Design(), 0);
  EXPECT_TRUE(HasWarning(GetParam().code));
  EXPECT_EQ(RoadSit(1, 0), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    XsRoadLevel, XsRoadLevelWarning,
    ::testing::Values(
        // The HAL it hangs from lies beyond the station.
        PositionCase{"HalAway", Construction(1, 0, 0, 1, 0), 1133},
        // No VAL to take the elevation from.
        PositionCase{"NoVal", Construction(1, 0, 0, 0, 1), 1134},
        // Beyond the pinned ground.
        PositionCase{"NoGround", Construction(1, 2e10f, 0, 0, 2), 1135},
        // Beyond the design line, from above it and from below it.
        PositionCase{"NoDesignAbove", Construction(1, 50, 0, 0, 3), 1136},
        PositionCase{"NoDesignBelow", Construction(1, 50, 0, 0, 5), 1136}),
    [](const ::testing::TestParamInfo<PositionCase> &i) { return std::string(i.param.what); });

} // namespace
