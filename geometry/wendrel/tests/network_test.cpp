// Networks: forming edges from crossing and nearly touching lines, and the region around a
// point with its islands.
#include <cmath>
#include <vector>

#include "test_util.h"

using namespace wtest;

namespace {

// An array of polylines of lines, owned for the length of a test.
struct Net {
  Wendrel *a = nullptr;
  int n = 0;
  // The array belongs to one Net, so a Net must not be copied: each copy would free the same
  // polylines.
  ~Net() { WDRL_FreeWendrels(&a, &n); }
  // The call takes a and n by address and raises n, so the new polyline is a[n - 1] only after it
  // returns. A failed ASSERT leaves this helper, not the calling test.
  void add(std::initializer_list<GEO_Point3d> points) {
    int error = -1;
    WDRL_ReallocWendrels(n + 1, &a, &n, &error);
    ASSERT_EQ(error, WDRL_OK);
    lines(&a[n - 1], points);
  }
  // Forming works in place: the edges take over the array, and both a and n have to be read again
  // afterwards.
  void form(double tolerance) {
    const int32_t table[8] = {-1, -1, -1, 8, 8, 8, 8, 8};
    int error = -1;
    WDRL_FormNetworkWendrels(table, tolerance, &a, &n, &error);
    ASSERT_EQ(error, WDRL_OK);
  }
  // An emptied polyline keeps its slot with a null first node, so n alone can exceed the number of
  // edges.
  int edges() const {
    int k = 0;
    for (int i = 0; i < n; ++i)
      k += a[i].first ? 1 : 0;
    return k;
  }
  // Number of edges with an end at the point.
  int endsAt(double x, double y) const {
    int k = 0;
    for (int i = 0; i < n; ++i) {
      if (!a[i].first)
        continue;
      // Both ends are tested, so an edge that starts and ends at the point adds two.
      for (const WendrelNode *e : {a[i].first, a[i].last})
        if (std::fabs(e->point.x - x) < 1e-6 && std::fabs(e->point.y - y) < 1e-6)
          ++k;
    }
    return k;
  }
};

struct Region {
  Poly region;
  // The -1 here and in error shows whether the call wrote a value at all, since 0 is a real
  // answer.
  double area = -1;
  GEO_Point centre{};
  int turning = 0;
  int error = -1;
  void find(Net &net, double x, double y, int holes = 0) {
    GEO_Point p{x, y};
    // With element -1 and sense 0 the search starts from the point; DiagonalSplitsTheSquare shows
    // the other way, an element and a sense with a null point.
    WDRL_ContainmentOfNetworkWendrels(net.a, net.n, -1, 0, &p, holes, region.get(), &area,
                                      &centre, &turning, &error);
  }
};

// Measures the returned boundary itself, which differs from Region::area once islands are joined
// into it.
double polygonArea(const Wendrel *w) {
  double area = 0;
  GEO_Point c{};
  int cw = 0;
  WDRL_AreaOfWendrel(w, &area, &c, &cw);
  return area;
}

// Runs clockwise, up the left side first, and repeats the first corner to close the polyline.
void square(Net &net, double x0, double y0, double side) {
  net.add({P(x0, y0), P(x0, y0 + side), P(x0 + side, y0 + side), P(x0 + side, y0),
           P(x0, y0)});
}

} // namespace

TEST(WendrelFormNetwork, CrossingsBecomeNodesOfEveryEdge) {
  Net net;
  square(net, 0, 0, 10);
  net.add({P(0, 5), P(10, 5)});
  net.add({P(5, 0), P(5, 10)});
  net.form(0);
  // Four spokes from (5, 5) and four L-shaped pieces of the square. The piece round (0, 0) must
  // come out as one edge although the square's polyline starts and ends there.
  EXPECT_EQ(net.edges(), 8);
  for (int i = 0; i < net.n; ++i) {
    const Wendrel &e = net.a[i];
    if (!e.first)
      continue;
    EXPECT_TRUE(Consistent(e));
    EXPECT_FALSE(WDRL_ClosedWendrel(&e));
    EXPECT_TRUE(e.first->flags & WDRL_FLAG_BREAK) << "edge " << i;
    EXPECT_TRUE(e.last->flags & WDRL_FLAG_BREAK) << "edge " << i;
    // The last node starts no segment, so its visibility does not matter.
    for (const WendrelNode *n = e.first; n; n = n->next)
      EXPECT_TRUE(visibleOf(n) || n == e.last);
  }
  // Four spokes meet in the middle; at each side's midpoint one spoke meets two pieces of the
  // square.
  EXPECT_EQ(net.endsAt(5, 5), 4);
  for (auto [x, y] : {std::pair{0.0, 5.0}, {10.0, 5.0}, {5.0, 0.0}, {5.0, 10.0}})
    EXPECT_EQ(net.endsAt(x, y), 3) << x << "," << y;

  Region r;
  r.find(net, 2, 3);
  EXPECT_EQ(r.error, WDRL_OK);
  EXPECT_NEAR(r.area, 25, 1e-9);
  EXPECT_TRUE(WDRL_ClosedWendrel(r.region.get()));
  EXPECT_NEAR(r.centre.x, 2.5, 1e-9);
  EXPECT_NEAR(r.centre.y, 2.5, 1e-9);
}

TEST(WendrelFormNetwork, NearMissSnapsWithinTolerance) {
  struct Case {
    double tolerance;
    int edges;
  } cases[] = {{0.1, 3}, {0.01, 2}};
  // The second line stops 0.05 short of the first. Within 0.1 it is pulled to (5, 0) and splits
  // the first line, giving 3 edges with an end there; with 0.01 both lines stay whole.
  for (const Case &c : cases) {
    Net net;
    net.add({P(0, 0), P(10, 0)});
    net.add({P(5, 10), P(5, 0.05)});
    net.form(c.tolerance);
    EXPECT_EQ(net.edges(), c.edges) << c.tolerance;
    EXPECT_EQ(net.endsAt(5, 0), c.edges == 3 ? 3 : 0) << c.tolerance;
  }
}

TEST(WendrelFormNetwork, TouchingEndIsNotSnappedButAThirdLineIs) {
  Net net;
  net.add({P(0, 0), P(10, 0)});
  net.add({P(10, 0), P(10, 10)});
  net.add({P(10.05, -5), P(10.05, 5)});
  net.form(0.1);
  // The two touching ends stay together and both reach the third line.
  EXPECT_GE(net.endsAt(10, 0), 2);
  // Two halves of the split third line and at least one edge from (10, 0). Lower bounds leave the
  // number of connecting edges open.
  EXPECT_GE(net.endsAt(10.05, 0), 3);
}

TEST(WendrelFormNetwork, DuplicatesAreEmptied) {
  Net net;
  net.add({P(0, 0), P(10, 0)});
  net.add({P(0, 0), P(10, 0)});
  net.form(0);
  EXPECT_EQ(net.edges(), 1);
}

TEST(WendrelContainment, DiagonalSplitsTheSquare) {
  Net net;
  square(net, 0, 0, 10);
  net.add({P(0, 0), P(10, 10)});
  net.form(0);
  Region r;
  r.find(net, 8, 2);
  EXPECT_NEAR(r.area, 50, 1e-9);
  GEO_Point p{8, 2}, other{2, 8};
  EXPECT_EQ(WDRL_PointInWendrel(r.region.get(), &p), 1);
  EXPECT_EQ(WDRL_PointInWendrel(r.region.get(), &other), -1);
  // A region node's index must be a valid position in the network array.
  for (const WendrelNode *n = r.region->first; n; n = n->next)
    EXPECT_TRUE(n->index >= 0 && n->index < net.n);

  // Traced from an element with a given sense.
  Poly loop;
  double area = 0;
  GEO_Point centre{};
  int turning = 0, error = -1;
  WDRL_ContainmentOfNetworkWendrels(net.a, net.n, 0, 1, nullptr, 0, loop.get(), &area, &centre,
                                    &turning, &error);
  // Both triangles measure 50, so the area holds whichever one element 0 borders; turning is what
  // reflects the sense.
  EXPECT_NEAR(area, 50, 1e-9);
  EXPECT_EQ(turning, 1);
}

TEST(WendrelContainment, IslandsJoinThroughHiddenConnections) {
  Net net;
  square(net, 0, 0, 100);
  square(net, 40, 40, 20);
  net.form(0);
  Region r;
  r.find(net, 10, 10, 1);
  EXPECT_EQ(r.error, WDRL_OK);
  // The reported area is that of the outer loop, 100 * 100, while the joined boundary encloses
  // 10000 - 400 = 9600.
  EXPECT_NEAR(r.area, 10000, 1e-6);
  EXPECT_NEAR(polygonArea(r.region.get()), 9600, 1e-6);
  int hidden = 0;
  for (const WendrelNode *n = r.region->first; n != r.region->last; n = n->next)
    hidden += visibleOf(n) ? 0 : 1;
  // The connection is walked to the island and back, one hidden segment each way, so it adds no
  // area.
  EXPECT_EQ(hidden, 2);
  EXPECT_TRUE(WDRL_ClosedWendrel(r.region.get()));
  GEO_Point inIsland{50, 50};
  EXPECT_EQ(WDRL_PointInWendrel(r.region.get(), &inIsland), -1);

  Region plain;
  plain.find(net, 10, 10, 0);
  EXPECT_NEAR(polygonArea(plain.region.get()), 10000, 1e-6);
  Region island;
  island.find(net, 50, 50, 1);
  EXPECT_NEAR(island.area, 400, 1e-6);
}

TEST(WendrelContainment, DeadEndIsWalkedOutAndBack) {
  // The lower left quarter of a square divided by a cross, with a stub down from its top.
  Net net;
  square(net, 0, 0, 10);
  net.add({P(0, 5), P(10, 5)});
  net.add({P(5, 0), P(5, 10)});
  net.add({P(2.5, 5), P(2.5, 3)});
  net.form(0);
  Region r;
  r.find(net, 1, 1);
  EXPECT_NEAR(r.area, 25, 1e-9);
  EXPECT_TRUE(WDRL_ClosedWendrel(r.region.get()));
  // The area cannot show the stub, because walking it out and back cancels; only finding its tip
  // proves that it was kept.
  bool tip = false;
  for (const WendrelNode *n = r.region->first; n; n = n->next)
    tip = tip || (std::fabs(n->point.x - 2.5) < 1e-9 && std::fabs(n->point.y - 3) < 1e-9);
  EXPECT_TRUE(tip);
}

TEST(WendrelContainment, NoRegion) {
  Net net;
  net.add({P(0, 0), P(10, 0)});
  net.add({P(5, -5), P(5, 5)});
  net.form(0);
  Region r;
  r.find(net, 2, 2);
  // Four loose arms enclose nothing: the region is empty, and area and turning are still written.
  EXPECT_EQ(r.region->count, 0);
  EXPECT_EQ(r.area, 0);
  EXPECT_EQ(r.turning, 1);
}
