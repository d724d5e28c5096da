// The edge chosen at a junction of a network.
#include "../test_util.h"
#include "offset_internal.h"

using wtest::P;

TEST(WendrelNextNetworkEdge, SharpestTurnToTheSense) {
  Wendrel *a = nullptr;
  int n = 0, error = -1;
  WDRL_ReallocWendrels(3, &a, &n, &error);
  ASSERT_EQ(error, WDRL_OK);
  wtest::lines(&a[0], {P(0, -10), P(0, 0)});       // arrives heading north
  wtest::lines(&a[1], {P(0, 0), P(5, 8.660254)}); // 30 degrees right
  wtest::lines(&a[2], {P(10, 0), P(0, 0)});       // 90 degrees right, stored towards the joint
  for (int i = 0; i < 3; ++i) {
    a[i].netAvailable = 1;
    a[i].first->flags |= WDRL_FLAG_BREAK;
    a[i].last->flags |= WDRL_FLAG_BREAK;
  }
  wtest::Poly loop;
  WDRL_CopyWendrel(loop.get(), &a[0], &error);
  for (WendrelNode *p = loop->first; p; p = p->next)
    p->index = 0;
  struct Case {
    int sense, element, way;
  } cases[] = {{1, 2, -1}, {-1, 1, 1}, {0, 2, -1}};
  for (const Case &c : cases) {
    int element = -5, way = 0;
    EXPECT_EQ(wdrl_NextNetworkEdge(a, n, loop.get(), c.sense, &element, &way), 1);
    EXPECT_EQ(element, c.element) << c.sense;
    EXPECT_EQ(way, c.way) << c.sense;
  }
  // Nothing to continue with: the walk turns back on the same edge.
  a[1].netAvailable = a[2].netAvailable = 0;
  int element = -5, way = 0;
  EXPECT_EQ(wdrl_NextNetworkEdge(a, n, loop.get(), 1, &element, &way), 1);
  EXPECT_EQ(element, 0);
  EXPECT_EQ(way, -1);
  WDRL_FreeWendrels(&a, &n);
}
