// Predetermined areas: a side of a parcel moved until the part it cuts off has the target
// area; the network is left as it was after every trial.
#include <cmath>
#include <vector>

#include "test_util.h"

using namespace wtest;

namespace {

// The same table goes to both searches and to WDRL_FormNetworkWendrels, so the network is built
// and cut from the same values.
const int32_t kTable[8] = {-1, -1, -1, 8, 8, 8, 8, 8};

// Clockwise 100 x 100 square; its first side runs from (0, 0) to (0, 100).
void square(Wendrel *w) { lines(w, {P(0, 0), P(0, 100), P(100, 100), P(100, 0), P(0, 0)}); }

// Recomputes the area from the nodes, so a test can check the polygon itself and not just the area
// the search reports. The other two outputs are discarded.
double areaOf(const Wendrel *w) {
  double area = 0;
  GEO_Point c{};
  int cw = 0;
  WDRL_AreaOfWendrel(w, &area, &c, &cw);
  return area;
}

// The moved side runs from the first node to the one after it, which in the square is the side at
// x = 0. The polygon must have a first node, because run dereferences it. The outputs start at -1,
// a value none of the tests expects.
struct Search {
  int result = -1;
  double area = -1;
  int error = -1;
  void run(Wendrel *polygon, double target, double tolerance, int mode = 1, double azimuth = 90) {
    GEO_Point centre{0, 0};
    result = WDRL_PredeterminedAreaOfWendrel(polygon, polygon->first, polygon->first->next,
                                             kTable, 50, mode, azimuth, &centre, nullptr,
                                             target, tolerance, &area, &error);
  }
};

// Copies the points by value, so the snapshot stays as it was whatever later happens to the nodes.
std::vector<GEO_Point3d> pointsOf(const Wendrel &w) {
  std::vector<GEO_Point3d> p;
  for (const WendrelNode *n = w.first; n; n = n->next)
    p.push_back(n->point);
  return p;
}

} // namespace

// The square is 100 high, so 6000 needs a width of 60: the side at x = 0 ends at x = 40 while the
// opposite side stays at x = 100.
TEST(WendrelPredeterminedArea, SideMovedParallelToTheTarget) {
  Poly polygon;
  square(polygon.get());
  Search s;
  s.run(polygon.get(), 6000, 0.01);
  EXPECT_EQ(s.result, 1);
  EXPECT_EQ(s.error, WDRL_OK);
  EXPECT_NEAR(s.area, 6000, 0.01);
  EXPECT_TRUE(WDRL_ClosedWendrel(polygon.get()));
  EXPECT_NEAR(areaOf(polygon.get()), 6000, 0.01);
  double xmin = 1e9, xmax = -1e9;
  for (const WendrelNode *n = polygon->first; n; n = n->next) {
    xmin = std::min(xmin, n->point.x);
    xmax = std::max(xmax, n->point.x);
  }
  // An area error of 0.01 over a height of 100 is a width error of 0.0001, hence the limit here.
  // The opposite side must not move, so its check is far tighter.
  EXPECT_NEAR(xmax - xmin, 60, 1e-4) << "the cut lies 60 from the opposite side";
  EXPECT_NEAR(xmax, 100, 1e-9);
}

TEST(WendrelPredeterminedArea, ZeroToleranceStillMeetsAnExactTarget) {
  Poly polygon;
  square(polygon.get());
  Search s;
  s.run(polygon.get(), 6000, 0);
  EXPECT_EQ(s.result, 1);
  EXPECT_NEAR(s.area, 6000, 1e-8);
}

// 2345.5 over a height of 100 is a width of 23.455, so the side has to come to rest at x = 76.545.
TEST(WendrelPredeterminedArea, OddTargetIsFoundByHalvingTheStep) {
  Poly polygon;
  square(polygon.get());
  Search s;
  s.run(polygon.get(), 2345.5, 0.001);
  EXPECT_EQ(s.result, 1);
  EXPECT_NEAR(areaOf(polygon.get()), 2345.5, 0.001);
}

// The first case asks for more than the 10000 the square holds; the other two ask for a reachable
// area in modes 0 and 4. All of them give result 0 with error WDRL_OK, so a caller must test the
// result to learn that nothing was cut. The count of 5 includes the closing node.
TEST(WendrelPredeterminedArea, FailedSearchLeavesThePolygon) {
  struct Case {
    double target;
    int mode;
  } cases[] = {{20000, 1}, {6000, 0}, {6000, 4}};
  for (const Case &c : cases) {
    Poly polygon;
    square(polygon.get());
    Search s;
    s.run(polygon.get(), c.target, 0.01, c.mode);
    EXPECT_EQ(s.result, 0);
    EXPECT_EQ(s.error, WDRL_OK);
    ASSERT_EQ(polygon->count, 5);
    EXPECT_NEAR(areaOf(polygon.get()), 10000, 1e-9);
  }
}

TEST(WendrelPredeterminedArea, NeedsAClosedPolygonAndTwoNodes) {
  Poly open;
  lines(open.get(), {P(0, 0), P(0, 100), P(100, 100)});
  double area = -1;
  int error = -1;
  GEO_Point centre{0, 0};
  EXPECT_EQ(WDRL_PredeterminedAreaOfWendrel(open.get(), open->first, open->last, kTable, 50, 1,
                                            90, &centre, nullptr, 10, 0.01, &area, &error),
            0);
  Poly polygon;
  square(polygon.get());
  EXPECT_EQ(WDRL_PredeterminedAreaOfWendrel(polygon.get(), polygon->first, nullptr, kTable, 50,
                                            1, 90, &centre, nullptr, 10, 0.01, &area, &error),
            0);
  EXPECT_EQ(polygon->count, 5);
}

TEST(WendrelPredeterminedAreaOfNetwork, NetworkUnchangedAndCutLineOnTheCutter) {
  // The fixed sides, extended past the moving side, as a network.
  Wendrel *net = nullptr;
  int n = 0, error = -1;
  WDRL_ReallocWendrels(1, &net, &n, &error);
  lines(&net[0], {P(-50, 100), P(100, 100), P(100, 0), P(-50, 0)});
  WDRL_FormNetworkWendrels(kTable, 0, &net, &n, &error);
  ASSERT_EQ(error, WDRL_OK);
  ASSERT_EQ(n, 1);
  // Taken after the network is formed, so the later comparison is against what the search was
  // given.
  const std::vector<GEO_Point3d> before = pointsOf(net[0]);

  Poly cutter, region, cut;
  lines(cutter.get(), {P(0, -50), P(0, 150)});
  // The point lies just right of the cutter at x = 0 and between the sides at y = 0 and y = 100,
  // so it is inside the region to be cut.
  GEO_Point point{0.0002, 50}, centre{0, 0};
  double area = -1;
  int result = WDRL_PredeterminedAreaOfNetworkWendrels(cutter.get(), &point, 0, 1, 90, &centre,
                                                       nullptr, &net, &n, 7500, 0.01,
                                                       region.get(), cut.get(), &area, &error);
  EXPECT_EQ(result, 1);
  EXPECT_NEAR(area, 7500, 0.01);
  // The search moves the cutter itself and leaves it at the answer: 7500 over a height of 100 is
  // 75 wide, and 100 - 75 = 25.
  EXPECT_NEAR(cutter->first->point.x, 25, 1e-6);

  // The search may leave empty entries in the array, so they are skipped and one filled polyline
  // must remain. Coordinates are compared exactly, because the network has to come back unchanged,
  // not merely close.
  int nonEmpty = 0;
  for (int i = 0; i < n; ++i) {
    if (!net[i].first)
      continue;
    ++nonEmpty;
    std::vector<GEO_Point3d> now = pointsOf(net[i]);
    ASSERT_EQ(now.size(), before.size());
    for (std::size_t k = 0; k < now.size(); ++k) {
      EXPECT_EQ(now[k].x, before[k].x);
      EXPECT_EQ(now[k].y, before[k].y);
    }
  }
  EXPECT_EQ(nonEmpty, 1);

  // The cut covers just the 100 between the two sides, not the cutter's full 200. It may run
  // either way, hence the absolute difference.
  ASSERT_GE(cut->count, 2);
  for (const WendrelNode *p = cut->first; p; p = p->next)
    EXPECT_NEAR(p->point.x, 25, 1e-6);
  EXPECT_NEAR(std::fabs(cut->first->point.y - cut->last->point.y), 100, 1e-6);

  // Mode 4 is refused here too, and the fresh output polylines stay empty.
  Poly r2, c2;
  EXPECT_EQ(WDRL_PredeterminedAreaOfNetworkWendrels(cutter.get(), &point, 0, 4, 90, &centre,
                                                    nullptr, &net, &n, 7500, 0.01, r2.get(),
                                                    c2.get(), &area, &error),
            0);
  EXPECT_EQ(r2->count, 0);
  EXPECT_EQ(c2->count, 0);
  // The array is not held by a Poly, so it has to be freed by hand.
  WDRL_FreeWendrels(&net, &n);
}
