// Breaking at stations, points and crossings; trimming, joining, merging, cutting, restarting.
#include <cmath>

#include "editing_fixtures.h"
#include "suite_testing/failing_alloc.h"

using namespace etest;

namespace {

// Runs counter-clockwise in five nodes, the last repeating the first point, which is what makes it
// closed. Node 0 starts the bottom side, node 2 is the corner (10, 10).
void closedSquare(Wendrel *w) { lines(w, {P(0, 0), P(10, 0), P(10, 10), P(0, 10), P(0, 0)}); }

// Stations go to the nodes in order from the first. The list must not be longer than the polyline;
// nodes past its end keep the station they had.
void setStations(Line &p, std::initializer_list<double> stations) {
  int i = 0;
  for (double s : stations)
    p.node(i++)->station = s;
}

// Follows next down to null, so the last node is counted too. Compared with the marks a test
// checks by name, the total shows that no other node was marked.
int countMarked(const Wendrel &w) {
  int n = 0;
  for (const WendrelNode *p = w.first; p; p = p->next)
    n += markOf(p) ? 1 : 0;
  return n;
}

} // namespace

TEST(WendrelStationBreak, LineAndArc) {
  {
    Line p;
    lines(p.get(), {P(0, 0, 0), P(10, 0, 20), P(20, 0)});
    setStations(p, {0, 10, 20});
    // Station 4 is 4/10 of the way from station 0 to station 10, so the new node lies at x = 4
    // with z = 0.4 * 20 = 8.
    const double station = 4;
    WendrelNode *node = nullptr;
    GEO_Point3d point{};
    int error = -1;
    EXPECT_EQ(WDRL_StationBreakWendrel(p.get(), &station, &node, &point, &error), 1);
    EXPECT_EQ(error, WDRL_OK);
    // Both checks are assertions because the lines below read through node. The new node goes in
    // after the first, which moves the old node 1 to place 2.
    ASSERT_EQ(p->count, 4);
    ASSERT_EQ(node, p.node(1));
    EXPECT_NEAR(node->point.x, 4, 1e-9);
    EXPECT_NEAR(node->point.z, 8, 1e-9) << "elevation interpolated along the segment";
    EXPECT_TRUE(breakOf(node));
    EXPECT_DOUBLE_EQ(node->station, 4);
    // An inserted node has index -1, which tells it from the numbered nodes that the fixture made.
    EXPECT_EQ(node->index, -1);
    EXPECT_EQ(classOf(p->first), WDRL_CLASS_LINE);
    EXPECT_NEAR(point.x, 4, 1e-9);
    EXPECT_TRUE(ExtentsHold(p.w));
    // Stations end at 20, so 25 is on no segment. node still points at the node from the call
    // before, so the null below proves that a miss resets it.
    const double outside = 25;
    EXPECT_EQ(WDRL_StationBreakWendrel(p.get(), &outside, &node, &point, &error), 0);
    EXPECT_EQ(node, nullptr);
  }
  {
    // A quarter circle of length 30 broken at station 15: two arcs of 15.
    Line p;
    // A quarter circle is r * pi / 2 long, so r = 60 / pi gives exactly 30.
    const double r = 60 / kPi;
    // Direction -1, start, centre, end and curve id 8, running from (r, 0) round the origin to (0,
    // r) while z climbs from 0 to 10.
    arc(p.get(), -1, P(r, 0, 0), P(0, 0), P(0, r, 10), 8);
    ASSERT_NEAR(p->first->curve->length, 30, 1e-9);
    setStations(p, {0, 30});
    const double station = 15;
    WendrelNode *node = nullptr;
    GEO_Point3d point{};
    int error = -1;
    EXPECT_EQ(WDRL_StationBreakWendrel(p.get(), &station, &node, &point, &error), 1);
    ASSERT_EQ(p->count, 3);
    ASSERT_EQ(node, p.node(1));
    // Half the length is half the angle, 45 degrees, so x and y are both r * sqrt(0.5), and z is
    // halfway between 0 and 10.
    EXPECT_NEAR(node->point.x, r * std::sqrt(0.5), 1e-9);
    EXPECT_NEAR(node->point.y, r * std::sqrt(0.5), 1e-9);
    EXPECT_NEAR(node->point.z, 5, 1e-9);
    // Only the length is shared out between the halves. Radius, centre, curve id and direction
    // have to be the same on both, or the two arcs would leave the original circle.
    for (int i = 0; i < 2; ++i) {
      WendrelNode *n = p.node(i);
      ASSERT_EQ(classOf(n), WDRL_CLASS_ARC);
      EXPECT_NEAR(n->curve->length, 15, 1e-9);
      EXPECT_DOUBLE_EQ(n->curve->value1, r);
      EXPECT_DOUBLE_EQ(n->curve->value2, r);
      EXPECT_DOUBLE_EQ(n->curve->point.x, 0);
      EXPECT_EQ(n->curve->curveId, 8);
      EXPECT_EQ(directionOf(n), -1);
    }
    EXPECT_TRUE(ExtentsHold(p.w));
  }
}

TEST(WendrelPointBreak, ExistingNodesAndHiddenSegments) {
  {
    Line p;
    lines(p.get(), {P(0, 0), P(10, 0), P(20, 0)});
    // One unit off the line, its foot is exactly the middle node (10, 0). No node is added, hence
    // the return value 0, but the node found is still flagged as a break.
    GEO_Point q{10, 1};
    WendrelNode *node = nullptr;
    GEO_Point3d foot{};
    int error = -1;
    EXPECT_EQ(WDRL_PointBreakWendrel(p.get(), &q, 0, &node, &foot, &error), 0);
    EXPECT_EQ(node, p.node(1)) << "a foot on a node returns that node";
    EXPECT_TRUE(breakOf(p.node(1)));
    EXPECT_EQ(p->count, 3);
    EXPECT_NEAR(foot.x, 10, 1e-9);
  }
  // The flag doubles as the expected return value. With 0 the hidden first segment is passed over
  // and the three nodes stay; with 1 it is split below (5, 1) and there are four.
  for (int any : {0, 1}) {
    Line p;
    lines(p.get(), {P(0, 0), P(10, 0), P(20, 0)});
    setVisible(p->first, false);
    GEO_Point q{5, 1};
    WendrelNode *node = nullptr;
    GEO_Point3d foot{};
    int error = -1;
    EXPECT_EQ(WDRL_PointBreakWendrel(p.get(), &q, any, &node, &foot, &error), any);
    EXPECT_EQ(p->count, any ? 4 : 3);
    if (any) {
      ASSERT_NE(node, nullptr);
      EXPECT_FALSE(visibleOf(node)) << "the piece keeps the segment's visibility";
      EXPECT_FALSE(visibleOf(p->first));
    }
  }
}

// The line x = 5 crosses the bottom side at y = 0 and the top side at y = 10. The first argument
// decides whether the cutter gets nodes at the crossings too.
TEST(WendrelBreakCrossings, SquareCutByALine) {
  for (int mutual : {0, 1}) {
    Line square, cutter;
    closedSquare(square.get());
    lines(cutter.get(), {P(5, -5), P(5, 15)});
    // Set on the node that starts the cutter's only segment; both crossing nodes in the square are
    // expected to take the flag over from it.
    cutter->first->flags |= WDRL_FLAG_USER;
    int broken = -1, error = -1;
    WendrelNode *unsupported = nullptr;
    WDRL_WendrelBreakWendrel(mutual, 0, cutter.get(), square.get(), square->first, square->last,
                             &broken, &unsupported, &error);
    EXPECT_EQ(broken, 1);
    EXPECT_EQ(error, WDRL_OK);
    EXPECT_EQ(unsupported, nullptr);
    ASSERT_TRUE(Consistent(square.w));
    // Five nodes and two crossings. The restart keeps the count: the doubled corner (0, 0) becomes
    // one node and (5, 0) is doubled instead. The order is (5, 0), (10, 0), (10, 10), (5, 10), (0,
    // 10), (0, 0), (5, 0), which puts the second crossing at node 3.
    ASSERT_EQ(square->count, 7);
    EXPECT_TRUE(WDRL_ClosedWendrel(square.get()));
    // Restarted at the first crossing.
    WendrelNode *a = square->first;
    EXPECT_DOUBLE_EQ(a->point.x, 5);
    EXPECT_DOUBLE_EQ(a->point.y, 0);
    WendrelNode *b = square.node(3);
    EXPECT_DOUBLE_EQ(b->point.x, 5);
    EXPECT_DOUBLE_EQ(b->point.y, 10);
    // Two and not three: the closing node lies on the first crossing and shares its break flag and
    // link, but not its mark.
    EXPECT_EQ(countMarked(square.w), 2);
    EXPECT_TRUE(markOf(a) && markOf(b));
    EXPECT_TRUE(breakOf(a) && breakOf(b) && breakOf(square->last));
    EXPECT_TRUE(userOf(a) && userOf(b));
    EXPECT_EQ(square->last->link, a->link);
    // An unbroken cutter has no node at the crossing, so the link names the node that starts the
    // crossed segment. When both are broken, the two nodes at a crossing link to each other.
    if (!mutual) {
      EXPECT_EQ(a->link, cutter->first);
      EXPECT_EQ(b->link, cutter->first);
      EXPECT_EQ(cutter->count, 2);
    } else {
      ASSERT_EQ(cutter->count, 4);
      WendrelNode *ca = cutter.node(1), *cb = cutter.node(2);
      EXPECT_DOUBLE_EQ(ca->point.y, 0);
      EXPECT_DOUBLE_EQ(cb->point.y, 10);
      EXPECT_EQ(a->link, ca);
      EXPECT_EQ(ca->link, a);
      EXPECT_EQ(b->link, cb);
      EXPECT_EQ(cb->link, b);
      EXPECT_TRUE(markOf(ca) && markOf(cb));
      EXPECT_EQ(countMarked(cutter.w), 2);
    }
    EXPECT_TRUE(ExtentsHold(square.w));
  }
}

TEST(WendrelBreakCrossings, SelfCrossingAndCloseCutter) {
  {
    // The first and third segments cross at (5, 5). The same polyline is passed as cutter and
    // target, and although the first argument is 0 it gets a node on each of the two passes: (0,
    // 0), (5, 5), (10, 10), (10, 0), (5, 5), (0, 10).
    Line p;
    lines(p.get(), {P(0, 0), P(10, 10), P(10, 0), P(0, 10)});
    int broken = 0, error = -1;
    WendrelNode *unsupported = nullptr;
    WDRL_WendrelBreakWendrel(0, 0, p.get(), p.get(), p->first, p->last, &broken, &unsupported,
                             &error);
    EXPECT_EQ(broken, 1);
    ASSERT_EQ(p->count, 6);
    WendrelNode *a = p.node(1), *b = p.node(4);
    EXPECT_NEAR(a->point.x, 5, 1e-9);
    EXPECT_NEAR(b->point.y, 5, 1e-9);
    EXPECT_EQ(a->link, b);
    EXPECT_EQ(b->link, a);
    EXPECT_TRUE(markOf(a) && markOf(b));
    EXPECT_EQ(countMarked(p.w), 2);
  }
  // The target x = 5 meets the cutter's bottom side at y = 0 and, when the cutter is taken as
  // closed, the chord from (10, 10) to (0, 10) at y = 10. That gives it 2 + 1 or 2 + 2 nodes,
  // while the cutter gains one node either way.
  for (int closeCutter : {0, 1}) {
    // An open U whose missing side crosses the target.
    Line target, cutter;
    lines(target.get(), {P(5, -5), P(5, 15)});
    lines(cutter.get(), {P(0, 10), P(0, 0), P(10, 0), P(10, 10)});
    int broken = 0, error = -1;
    WendrelNode *unsupported = nullptr;
    WDRL_WendrelBreakWendrel(1, closeCutter, cutter.get(), target.get(), target->first,
                             target->last, &broken, &unsupported, &error);
    EXPECT_EQ(target->count, closeCutter ? 4 : 3);
    EXPECT_EQ(cutter->count, 5) << "the closing chord is never broken";
    if (closeCutter) {
      EXPECT_EQ(target.node(2)->link, cutter->last) << "the chord starts at the last node";
    }
  }
}

// Raising k moves the failure one allocation further on each round, until the call gets through.
// After each failure both polylines must still be properly linked, whatever had been inserted by
// then.
TEST(WendrelBreakCrossings, AllocationFailureKeepsALinkedPolyline) {
  int failures = 0;
  for (long k = 0; k < 1000; ++k) {
    Line square, cutter;
    closedSquare(square.get());
    lines(cutter.get(), {P(5, -5), P(5, 15)});
    int broken = 0, error = -1;
    WendrelNode *unsupported = nullptr;
    {
      // The guard has a block of its own so that the checks below and the next round's fixtures
      // can allocate again.
      suite::testing::AllocationFailure guard(k);
      WDRL_WendrelBreakWendrel(1, 0, cutter.get(), square.get(), square->first, square->last,
                               &broken, &unsupported, &error);
    }
    EXPECT_TRUE(Consistent(square.w));
    EXPECT_TRUE(Consistent(cutter.w));
    if (error == WDRL_OK) {
      EXPECT_EQ(square->count, 7);
      break;
    }
    EXPECT_EQ(error, WDRL_ERROR_MEMORY);
    ++failures;
  }
  // Without this the test would also pass if no failure had ever been injected.
  EXPECT_GT(failures, 0);
}

// The break is at (10, 10) with station 20, so the polyline must start there and pass over the old
// closing corner on its way round.
TEST(WendrelRestart, StationsContinuePastTheOldEnd) {
  Line p;
  closedSquare(p.get());
  setStations(p, {0, 10, 20, 30, 40});
  int tag = 0;
  p.node(2)->flags |= WDRL_FLAG_BREAK;
  p.node(2)->link = &tag;
  WendrelNode *oldFirst = p->first;
  int error = -1;
  WDRL_RestartBrokenWendrel(p.get(), &error);
  EXPECT_EQ(error, WDRL_OK);
  ASSERT_TRUE(Consistent(p.w));
  ASSERT_EQ(p->count, 5);
  // The corner (0, 0) keeps the 40 of the old end. What used to come before the break gets the old
  // length of 40 added, 10 to 50 and 20 to 60, so stations keep rising across the old joint.
  const double stations[] = {20, 30, 40, 50, 60};
  for (int i = 0; i < 5; ++i)
    EXPECT_DOUBLE_EQ(p.node(i)->station, stations[i]) << i;
  // Of the two nodes at the old joint it is the first that stays in the ring, now in the middle.
  EXPECT_EQ(p.node(2), oldFirst);
  EXPECT_DOUBLE_EQ(p->first->point.x, 10);
  EXPECT_DOUBLE_EQ(p->first->point.y, 10);
  EXPECT_TRUE(WDRL_ClosedWendrel(p.get()));
  // The new closing node stands for the same point as the first, so it has to agree with it in
  // break flag, link and index.
  EXPECT_TRUE(breakOf(p->last));
  EXPECT_EQ(p->last->link, &tag);
  EXPECT_EQ(p->last->index, p->first->index);
  EXPECT_TRUE(ExtentsHold(p.w));

  Line unbroken;
  // With no break node the start stays at (0, 0), but the last node is still given the first one's
  // link.
  closedSquare(unbroken.get());
  unbroken->first->link = &tag;
  WDRL_RestartBrokenWendrel(unbroken.get(), &error);
  EXPECT_EQ(unbroken->last->link, &tag);
  EXPECT_DOUBLE_EQ(unbroken->first->point.x, 0);
}

TEST(WendrelTrim, VisiblePartAndBreakNodes) {
  {
    Line p;
    lines(p.get(), {P(0, 0), P(10, 0), P(20, 0), P(30, 0), P(40, 0)});
    // Visibility belongs to the node that starts a segment. Hiding nodes 0 and 3 hides 0 to 10 and
    // 30 to 40, so the visible run goes from node 1 to node 4's predecessor, x = 10 to 30.
    setVisible(p.node(0), false);
    setVisible(p.node(3), false);
    EXPECT_EQ(WDRL_TrimWendrel(p.get()), 1);
    ASSERT_EQ(p->count, 3);
    EXPECT_DOUBLE_EQ(p->first->point.x, 10);
    EXPECT_DOUBLE_EQ(p->last->point.x, 30);
    // Extents are padded by the tolerance on each side. The minimum has to move from 0 to 10, so
    // they must be worked out again after trimming.
    EXPECT_NEAR(p->extents.xmin, 10 - WDRL_TOLERANCE, 1e-12);
    EXPECT_EQ(WDRL_TrimWendrel(p.get()), 0);
  }
  {
    Line p;
    lines(p.get(), {P(0, 0), P(10, 0), P(20, 0), P(30, 0), P(40, 0)});
    EXPECT_EQ(WDRL_BreakTrimWendrel(p.get()), 1) << "no break nodes: emptied";
    EXPECT_EQ(p->count, 0);
  }
  {
    Line p;
    lines(p.get(), {P(0, 0), P(10, 0), P(20, 0), P(30, 0), P(40, 0)});
    // All segments are visible here; only the break flags count. What lies before the first and
    // after the last of them goes, and a second call finds nothing more to remove.
    p.node(1)->flags |= WDRL_FLAG_BREAK;
    p.node(3)->flags |= WDRL_FLAG_BREAK;
    EXPECT_EQ(WDRL_BreakTrimWendrel(p.get()), 1);
    ASSERT_EQ(p->count, 3);
    EXPECT_DOUBLE_EQ(p->first->point.x, 10);
    EXPECT_DOUBLE_EQ(p->last->point.x, 30);
    EXPECT_NEAR(p->extents.xmax, 30 + WDRL_TOLERANCE, 1e-12);
    EXPECT_EQ(WDRL_BreakTrimWendrel(p.get()), 0);
  }
}

TEST(WendrelJoin, EndsInEveryOrder) {
  // Each case gives the two ends of a, the two ends of b and the course expected in a. Where like
  // ends meet, one polyline has to be turned round: b in the end to end case, a in the start to
  // start case.
  struct Case {
    GEO_Point3d a0, a1, b0, b1;
    double x[3], y[3];
  } cases[] = {
      {P(0, 0), P(10, 0), P(10, 0), P(10, 10), {0, 10, 10}, {0, 0, 10}},   // end to start
      {P(0, 0), P(10, 0), P(10, 10), P(10, 0), {0, 10, 10}, {0, 0, 10}},   // end to end
      {P(0, 0), P(10, 0), P(0, 0), P(0, 10), {10, 0, 0}, {0, 0, 10}},      // start to start
      {P(0, 0), P(10, 0), P(-10, 0), P(0, 0), {-10, 0, 10}, {0, 0, 0}},    // start to end
  };
  for (const Case &c : cases) {
    Line a, b;
    lines(a.get(), {c.a0, c.a1});
    lines(b.get(), {c.b0, c.b1});
    EXPECT_EQ(WDRL_JoinWendrel(a.get(), b.get()), 1);
    ASSERT_TRUE(Consistent(a.w));
    // Two nodes each, with the shared one kept once. The nodes now belong to a, and b is left
    // empty.
    ASSERT_EQ(a->count, 3);
    EXPECT_EQ(b->count, 0);
    for (int i = 0; i < 3; ++i) {
      EXPECT_DOUBLE_EQ(a.node(i)->point.x, c.x[i]) << i;
      EXPECT_DOUBLE_EQ(a.node(i)->point.y, c.y[i]) << i;
    }
    EXPECT_TRUE(ExtentsHold(a.w));
  }
  {
    Line a, b;
    lines(a.get(), {P(0, 0), P(10, 0)});
    lines(b.get(), {P(10, 0), P(10, 10)});
    WDRL_JoinWendrel(a.get(), b.get());
    // Only a's far end keeps its number. The joint reads -1 as well, although a also had a node
    // there.
    EXPECT_EQ(a.node(0)->index, 1);
    EXPECT_EQ(a.node(1)->index, -1) << "nodes from b lose their index";
    EXPECT_EQ(a.node(2)->index, -1);
  }
  {
    Line a, b;
    // The ends agree in x and y but are 1 apart in z. The refused join must leave b as it was.
    lines(a.get(), {P(0, 0, 0), P(10, 0, 0)});
    lines(b.get(), {P(10, 0, 1), P(10, 10)});
    EXPECT_EQ(WDRL_JoinWendrel(a.get(), b.get()), 0) << "ends must meet in 3D";
    EXPECT_EQ(b->count, 2);
  }
}

TEST(WendrelMerge, InsertsByX) {
  Line a, b;
  lines(a.get(), {P(0, 0), P(10, 1), P(20, 0)});
  // Deliberately not in x order, with the smallest x last. (10, 1) is in both polylines and goes
  // in once, so the result has 3 + 4 - 1 = 6 nodes.
  lines(b.get(), {P(5, 3), P(10, 1), P(25, 2), P(-5, 1)});
  int error = -1;
  EXPECT_EQ(WDRL_MergeWendrels(a.get(), b.get(), &error), 1);
  EXPECT_EQ(error, WDRL_OK);
  ASSERT_EQ(a->count, 6);
  const double xs[] = {-5, 0, 5, 10, 20, 25};
  for (int i = 0; i < 6; ++i)
    EXPECT_DOUBLE_EQ(a.node(i)->point.x, xs[i]) << i;
  // Node 2 is b's first point, (5, 3). Unlike a join, a merge keeps the index, and it leaves b
  // with its four nodes.
  EXPECT_EQ(a.node(2)->index, 1);
  EXPECT_EQ(b->count, 4);
}

TEST(WendrelCut, FirstOrLastCrossing) {
  // The cutter crosses y = 0 at x = 10 and x = 20. Cutting at the first crossing leaves 0 and 10;
  // cutting at the last leaves 0, 10 and 20, because the crossing passed on the way stays as a
  // node.
  struct Case {
    int fromEnd;
    int count;
    double lastX;
  } cases[] = {{0, 2, 10}, {1, 3, 20}};
  for (const Case &c : cases) {
    Line target, cutter;
    lines(target.get(), {P(0, 0), P(30, 0)});
    // The text is on the node that gets cut off, and must turn up on the new last node.
    WDRL_PutDescriptionNodeWendrel(target->last, "end", nullptr);
    lines(cutter.get(), {P(10, -5), P(10, 5), P(20, 5), P(20, -5)});
    int error = -1;
    EXPECT_EQ(WDRL_WendrelCutWendrel(cutter.get(), target.get(), nullptr, 0, c.fromEnd, &error), 1);
    ASSERT_EQ(target->count, c.count);
    EXPECT_DOUBLE_EQ(target->last->point.x, c.lastX);
    EXPECT_STREQ(target->last->text, "end");
    EXPECT_TRUE(ExtentsHold(target.w));
  }
  {
    Line target, cutter;
    lines(target.get(), {P(0, 0), P(30, 0)});
    lines(cutter.get(), {P(0, -5), P(0, 5)});
    int error = -1;
    EXPECT_EQ(WDRL_WendrelCutWendrel(cutter.get(), target.get(), nullptr, 0, 0, &error), 0)
        << "a crossing at the first node does not count";
    EXPECT_EQ(target->count, 2);
  }
}

TEST(WendrelSplineBreak, ShapeIsKept) {
  // An arch, and a zigzag whose spans have their inflection at t = 0.5.
  const bool arch[] = {true, false};
  for (bool isArch : arch) {
    for (int kind : {WDRL_CLASS_BSPLINE, WDRL_CLASS_OVERHAUSER}) {
      Line p;
      if (isArch)
        lines(p.get(), {P(0, 0), P(10, 6), P(20, 8), P(30, 6), P(40, 0), P(50, -8)});
      else
        lines(p.get(), {P(0, 0), P(10, 10), P(20, 0), P(30, 10), P(40, 0), P(50, 10)});
      int error = -1;
      if (kind == WDRL_CLASS_BSPLINE) {
        WDRL_BsplineWendrel(p.get(), &error);
      } else {
        WDRL_OverhauserSplineWendrel(p.get(), &error);
        WDRL_UpdateOverhauserSplineWendrel(p.get(), &error);
      }
      ASSERT_EQ(error, WDRL_OK);
      WendrelSegment before;
      // Taken before the break, which changes p in place. The points at t = 0.33, 0.5 and 0.67 are
      // the reference: the middle one is where the break goes, the others fall on either side of
      // it.
      WDRL_GetSegmentWendrel(p.get(), p.node(2), &before);
      GEO_Point at[3];
      int count = 0;
      for (int i = 0; i < 3; ++i) {
        const double t = i == 0 ? 0.33 : i == 1 ? 0.5 : 0.67;
        WDRL_PointsOnSegmentWendrel(&before, 1, &t, &at[i], &count);
      }
      std::vector<GEO_Point> whole = samples(p.w, 200);
      WendrelNode *node = nullptr;
      GEO_Point3d foot{};
      const char *what = isArch ? "arch" : "zigzag";
      EXPECT_EQ(WDRL_PointBreakWendrel(p.get(), &at[1], 0, &node, &foot, &error), 1)
          << what << " " << kind;
      ASSERT_NE(node, nullptr);
      EXPECT_TRUE(breakOf(node));
      // The limits widen with distance from the break: 0.001 at the new node, 0.1 on the span that
      // was split and 0.6 for the curve as a whole, as a new control point also affects the spans
      // next to it.
      EXPECT_NEAR(node->point.x, at[1].x, 1e-3);
      EXPECT_NEAR(node->point.y, at[1].y, 1e-3);
      ASSERT_TRUE(Consistent(p.w));
      std::vector<GEO_Point> after = samples(p.w, 400);
      for (int i : {0, 2})
        EXPECT_LT(distanceTo(after, at[i]), 0.1)
            << what << " " << kind << " t " << (i ? 0.67 : 0.33);
      // The neighbouring spans move a little with their control points, no more.
      double worst = 0;
      for (const GEO_Point &q : whole)
        worst = std::fmax(worst, distanceTo(after, q));
      EXPECT_LT(worst, 0.6) << what << " " << kind;
      // The last node starts no segment, so the loop stops before it. Each span must keep its
      // spline class, and none may shrink to nothing.
      for (WendrelNode *n = p->first; n != p->last; n = n->next) {
        EXPECT_EQ(classOf(n), kind);
        EXPECT_FALSE(WDRL_ZeroSegmentWendrel(p.get(), n)) << what << " " << kind;
      }
      if (isArch) {
        EXPECT_TRUE(ExtentsHold(p.w));
      }
    }
  }
}
