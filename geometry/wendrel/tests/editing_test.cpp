// Node and segment editing: edits, rotation, mirroring, reversal, profile ordering, arc
// limiting, closing, connecting, exploding and move propagation.
#include <cmath>
#include <cstring>

#include "editing_fixtures.h"
#include "suite_testing/failing_alloc.h"

using namespace etest;

namespace {

// Evaluates one segment at a single parameter, where 0.5 gives the middle of an arc in the tests
// below. It copies the node's segment data first, so the result reflects the class, direction and
// centre stored at the moment of the call. The count check is an EXPECT, so a failed evaluation
// still returns the initial (0, 0).
GEO_Point pointAt(Wendrel *w, WendrelNode *n, double t) {
  WendrelSegment s;
  WDRL_GetSegmentWendrel(w, n, &s);
  GEO_Point p{0, 0};
  int count = 0;
  WDRL_PointsOnSegmentWendrel(&s, 1, &t, &p, &count);
  EXPECT_EQ(count, 1);
  return p;
}

// Arc length over radius, turned into degrees: a length of 17.453 on radius 10 gives 100. The node
// must start an arc, because a line has a null curve.
double centralAngle(const WendrelNode *n) { return n->curve->length / n->curve->value1 * 180 / kPi; }

} // namespace

// An edit that barely moves the node in plan must still store all its data, but may not touch any
// extents. The new x differs from the old by 0.00005 and the elevation goes to 7, so this also
// shows that a change of z alone does not count as a move.
TEST(WendrelEditPoint, SamePointChangesDataButNotExtents) {
  Line p;
  lines(p.get(), {P(0, 0), P(10, 0), P(20, 5)});
  WendrelNode *n = p.node(1);
  // These bounds deliberately do not fit the geometry. Any recalculation would replace them, so
  // finding them unchanged proves that it was skipped.
  const GEO_Rect sentinel{-1, -2, 3, 4};
  n->extents = sentinel;
  p->first->extents = sentinel;
  p->extents = sentinel;
  int error = -1;
  GEO_Point3d same = P(10.00005, 0, 7);
  // The arguments after the point are the visibility 0, then the three attributes 3, 33 and 31. 33
  // is binary 100001, so five bits keep only the 1, while 31 is the largest value that fits.
  EXPECT_EQ(WDRL_EditPointWendrel(p.get(), n, &same, 0, 3, 33, 31, 42, 9u, "fence", &error), 1);
  EXPECT_EQ(error, WDRL_OK);
  EXPECT_STREQ(n->text, "fence");
  EXPECT_EQ(n->index, 42);
  EXPECT_EQ(n->code, 9u);
  EXPECT_DOUBLE_EQ(n->point.z, 7);
  EXPECT_FALSE(visibleOf(p->first)) << "the visibility goes to the segment ending here";
  EXPECT_TRUE(visibleOf(n));
  EXPECT_EQ(attrOf(n, 1), 3);
  EXPECT_EQ(attrOf(n, 2), 1) << "low five bits of 33";
  EXPECT_EQ(attrOf(n, 3), 31);
  EXPECT_EQ(std::memcmp(&n->extents, &sentinel, sizeof sentinel), 0);
  EXPECT_EQ(std::memcmp(&p->extents, &sentinel, sizeof sentinel), 0);
}

// No segment ends at the first node, so here the visibility argument lands in the node's own bit.
// The edits also move the points far enough that the extents of the segments and of the whole
// polyline have to follow.
TEST(WendrelEditPoint, FirstNodeOwnBitAndMovedExtents) {
  Line p;
  lines(p.get(), {P(0, 0), P(10, 0), P(20, 0)});
  GEO_Point3d q = P(0, -5);
  EXPECT_EQ(WDRL_EditPointWendrel(p.get(), p->first, &q, 0, 0, 0, 0, 1, 0, nullptr, nullptr), 1);
  EXPECT_FALSE(visibleOf(p->first));
  // The first segment now runs from (0, -5) to (10, 0), and stored extents are widened by the
  // tolerance on each side.
  EXPECT_DOUBLE_EQ(p->first->extents.ymin, -5 - WDRL_TOLERANCE);
  EXPECT_DOUBLE_EQ(p->extents.ymin, -5 - WDRL_TOLERANCE);
  q = P(10, 8);
  EXPECT_EQ(WDRL_EditPointWendrel(p.get(), p.node(1), &q, 1, 0, 0, 0, 2, 0, "", nullptr), 1);
  // The extents of a node cover the segment that starts there, here (10, 8) to (20, 0), so its top
  // is the moved point itself.
  EXPECT_DOUBLE_EQ(p.node(1)->extents.ymax, 8 + WDRL_TOLERANCE);
  EXPECT_DOUBLE_EQ(p->extents.ymax, 8 + WDRL_TOLERANCE);
  EXPECT_TRUE(ExtentsHold(p.w));
  EXPECT_EQ(WDRL_EditPointWendrel(p.get(), nullptr, &q, 1, 0, 0, 0, 2, 0, "", nullptr), 0);
}

// Moving the end of the first segment from (10, 0) to (5, 5) is a shift of (-5, 5) that later
// nodes share. Mode 0 applies it to everything after the segment, while mode 1 stops at the first
// hidden segment.
TEST(WendrelEditLine, MovesTheRestOrTheVisibleRun) {
  struct Case {
    int mode;
    double x3; // where the last node ends
  } cases[] = {{0, 25}, {1, 30}};
  for (const Case &c : cases) {
    Line p;
    lines(p.get(), {P(0, 0), P(10, 0), P(20, 0), P(30, 0)});
    // Hides the segment from node 2 to node 3. Node 2 still ends a visible segment and goes from
    // 20 to 15 in both modes; node 3 goes from 30 to 25 in mode 0 and stays at 30 in mode 1.
    setVisible(p.node(2), false);
    GEO_Point3d v = P(5, 5, 1);
    EXPECT_EQ(WDRL_EditLineWendrel(c.mode, p.get(), p->first, &v, 1, 4, 5, 6), 1);
    EXPECT_DOUBLE_EQ(p.node(1)->point.x, 5);
    EXPECT_DOUBLE_EQ(p.node(1)->point.y, 5);
    EXPECT_DOUBLE_EQ(p.node(1)->point.z, 1);
    EXPECT_DOUBLE_EQ(p.node(2)->point.x, 15);
    EXPECT_DOUBLE_EQ(p.node(3)->point.x, c.x3) << "mode " << c.mode;
    EXPECT_EQ(attrOf(p.node(1), 3), 6);
    EXPECT_TRUE(ExtentsHold(p.w));
  }
  Line p;
  lines(p.get(), {P(0, 0), P(10, 0)});
  GEO_Point3d v = P(1, 1);
  // The last node starts no segment, so there is nothing to edit and the call returns 0.
  EXPECT_EQ(WDRL_EditLineWendrel(0, p.get(), p->last, &v, 1, 0, 0, 0), 0);
}

// A quarter turn about the origin takes (x, y) to (-y, x), which gives every expected value here:
// the first point (1, 0) goes to (0, 1) and the arc centre (2, -1) to (1, 2). Elevation and
// turning direction must survive, since a rotation does not change handedness.
TEST(WendrelRotate, QuarterTurnCounterclockwise) {
  Line p;
  lines(p.get(), {P(1, 0, 3), P(2, 0)});
  arc(p.get(), 1, P(2, 0), P(2, -1), P(3, -1));
  // Taken before the rotation, so the turned arc can be compared with the old midpoint and not
  // only with its end points and centre.
  GEO_Point mid = pointAt(p.get(), p.node(1), 0.5);
  GEO_Point centre{0, 0};
  WDRL_RotateWendrel(p.get(), &centre, 90);
  EXPECT_NEAR(p->first->point.x, 0, 1e-12);
  EXPECT_NEAR(p->first->point.y, 1, 1e-12);
  EXPECT_DOUBLE_EQ(p->first->point.z, 3);
  EXPECT_NEAR(p.node(1)->curve->point.x, 1, 1e-12);
  EXPECT_NEAR(p.node(1)->curve->point.y, 2, 1e-12);
  EXPECT_EQ(directionOf(p.node(1)), 1);
  GEO_Point turned = pointAt(p.get(), p.node(1), 0.5);
  EXPECT_NEAR(turned.x, -mid.y, 1e-9);
  EXPECT_NEAR(turned.y, mid.x, 1e-9);
  EXPECT_TRUE(ExtentsHold(p.w));
}

// Mirroring across the vertical line x = 20 maps x to 40 - x, so the start goes from 0 to 40 and
// the centre from 5 to 35. The direction must flip as well: with the old one, the half circle
// between the same ends would pass (35, -5) instead of (35, 5).
TEST(WendrelMirror, CurvesTurnTheOtherWay) {
  Line p;
  // Half circle clockwise from (0, 0) about (5, 0): it passes (5, 5).
  arc(p.get(), 1, P(0, 0), P(5, 0), P(10, 0));
  lines(p.get(), {P(10, 0), P(10, -3)});
  // Checks the starting geometry first, because the later midpoint test means nothing unless the
  // arc really bulges upwards here.
  ASSERT_NEAR(pointAt(p.get(), p->first, 0.5).y, 5, 1e-9);
  const double c = 20;
  WDRL_MirrorXWendrel(&c, p.get());
  EXPECT_DOUBLE_EQ(p->first->point.x, 40);
  EXPECT_DOUBLE_EQ(p->first->curve->point.x, 35);
  EXPECT_EQ(directionOf(p->first), -1);
  EXPECT_EQ(directionOf(p.node(1)), 0) << "lines keep no direction";
  GEO_Point mid = pointAt(p.get(), p->first, 0.5);
  EXPECT_NEAR(mid.x, 35, 1e-9);
  EXPECT_NEAR(mid.y, 5, 1e-9) << "the mirror image of the arc, not its complement";
  // The original spans x from 0 to 10, so its image spans 30 to 40. The lower and upper bounds
  // swap roles in the mirroring.
  EXPECT_NEAR(p->extents.xmin, 30 - WDRL_TOLERANCE, 1e-9);
  EXPECT_NEAR(p->extents.xmax, 40 + WDRL_TOLERANCE, 1e-9);
  EXPECT_TRUE(ExtentsHold(p.w));
}

// Separates what belongs to a segment from what belongs to a node. Class, curve and direction are
// stored at the node where a segment starts, so reversal has to hand them to the node at its other
// end, while flags, attributes and text stay where they are.
TEST(WendrelReverse, StationsDirectionsRadiiAndNodeData) {
  Line p;
  lines(p.get(), {P(0, 0), P(10, 0)});
  arc(p.get(), 1, P(10, 0), P(10, -10), P(20, -10), 5);
  GEO_Point3d s = P(20, -10), pi = P(20, -20), e = P(24, -28);
  double r1 = 1000, r2 = 50, len = 18;
  int error = 0;
  WDRL_AddSpiralSegmentWendrel(p.get(), 9, &s, &pi, &e, &r1, &r2, &len, &error);
  ASSERT_EQ(p->count, 4);
  // Set by hand to give segment lengths of 10, 15 and 18. The arc's true length is about 15.708,
  // so the stations expected later show that reversal works from station differences and not from
  // curve lengths.
  const double stations[] = {0, 10, 25, 43};
  for (int i = 0; i < 4; ++i)
    p.node(i)->station = stations[i];
  p.node(1)->flags |= WDRL_FLAG_BREAK | WDRL_FLAG_USER;
  setAttr1(p.node(2), 11);
  WDRL_PutDescriptionNodeWendrel(p.node(2), "two", nullptr);
  // Node pointers are kept because reversal relinks the same nodes. After it, an index no longer
  // names the same node, but these pointers do.
  WendrelNode *n0 = p.node(0), *n1 = p.node(1), *n2 = p.node(2), *n3 = p.node(3);
  // Must be read before the reversal, since afterwards n1 starts the line and the arc starts at
  // n2.
  GEO_Point arcMid = pointAt(p.get(), n1, 0.5);
  p->cursor = n0;

  WDRL_ReverseWendrel(p.get());
  ASSERT_TRUE(Consistent(p.w));
  EXPECT_EQ(p.node(0), n3);
  EXPECT_EQ(p.node(3), n0);
  EXPECT_EQ(p->cursor, n1) << "the cursor moves off the old first node to its new previous";
  // Stations 0, 18, 33, 43.
  EXPECT_DOUBLE_EQ(n3->station, 0);
  EXPECT_DOUBLE_EQ(n2->station, 18);
  EXPECT_DOUBLE_EQ(n1->station, 33);
  EXPECT_DOUBLE_EQ(n0->station, 43);
  EXPECT_EQ(classOf(n3), WDRL_CLASS_SPIRAL);
  // The spiral is now run from its other end, so its radii 1000 and 50 change places.
  EXPECT_DOUBLE_EQ(n3->curve->value1, 50);
  EXPECT_DOUBLE_EQ(n3->curve->value2, 1000);
  EXPECT_EQ(classOf(n2), WDRL_CLASS_ARC);
  EXPECT_EQ(directionOf(n2), -1) << "a right-turning arc now turns left";
  EXPECT_EQ(n2->curve->curveId, 5);
  GEO_Point mid = pointAt(p.get(), n2, 0.5);
  EXPECT_NEAR(mid.x, arcMid.x, 1e-9);
  EXPECT_NEAR(mid.y, arcMid.y, 1e-9);
  EXPECT_EQ(classOf(n1), WDRL_CLASS_LINE);
  EXPECT_EQ(n1->curve, nullptr);
  // Node data stays with its node.
  EXPECT_TRUE(breakOf(n1));
  EXPECT_TRUE(userOf(n1));
  EXPECT_EQ(attrOf(n2, 1), 11);
  EXPECT_STREQ(n2->text, "two");
  // The old first node is a plain visible end.
  EXPECT_EQ(classOf(n0), WDRL_CLASS_LINE);
  EXPECT_EQ(directionOf(n0), 0);
  EXPECT_TRUE(visibleOf(n0));
  EXPECT_EQ(n0->curve, nullptr);
  // With no segment starting here, the extents shrink to the point itself, without the tolerance
  // that segments get.
  EXPECT_DOUBLE_EQ(n0->extents.xmin, 0);
  EXPECT_DOUBLE_EQ(n0->extents.xmax, 0);
}

// Segment lengths 10 and 15 come back as 15 and 10, so the middle station changes from 10 to 15
// while the ends stay 0 and 25. The second part covers a polyline with nothing to swap.
TEST(WendrelReverse, ThreeStations) {
  Line p;
  lines(p.get(), {P(0, 0), P(10, 0), P(25, 0)});
  p.node(1)->station = 10;
  p.node(2)->station = 25;
  WDRL_ReverseWendrel(p.get());
  EXPECT_DOUBLE_EQ(p.node(0)->station, 0);
  EXPECT_DOUBLE_EQ(p.node(1)->station, 15);
  EXPECT_DOUBLE_EQ(p.node(2)->station, 25);
  EXPECT_DOUBLE_EQ(p->first->point.x, 25);
  Line one;
  lines(one.get(), {P(0, 0), P(0, 0)});
  // The single-node polyline is made by building two nodes and removing the last one.
  WDRL_DeleteNodeWendrel(one.get(), one->last);
  WDRL_ReverseWendrel(one.get());
  EXPECT_EQ(one->count, 1);
}

// Three points share x = 5, and the step of 0.001 spreads them to 5, 5.001 and 5.002 so that x
// rises strictly. The same profile drawn from right to left has to give identical results, which
// means it is turned round before the steps are spread; otherwise the heights 1, 2, 3 would come
// out in the wrong order.
TEST(WendrelSortX, SpreadsVerticalStepsAndOrientsTheProfile) {
  Line forward, backward;
  lines(forward.get(), {P(0, 0), P(5, 1), P(5, 2), P(5, 3), P(10, 0)});
  lines(backward.get(), {P(10, 0), P(5, 3), P(5, 2), P(5, 1), P(0, 0)});
  for (Line *p : {&forward, &backward}) {
    WDRL_SimpleSortXWendrel(p->get(), 0.001);
    const double xs[] = {0, 5, 5.001, 5.002, 10};
    const double ys[] = {0, 1, 2, 3, 0};
    for (int i = 0; i < 5; ++i) {
      EXPECT_NEAR(p->node(i)->point.x, xs[i], 1e-12) << i;
      EXPECT_DOUBLE_EQ(p->node(i)->point.y, ys[i]) << i;
    }
    EXPECT_TRUE(ExtentsHold(p->w));
  }
}

// An arc above the limit is halved until the pieces fit: 100 degrees becomes 50, still more than
// 30, and then 25. That makes four arcs and five nodes, each arc keeping the centre, radius,
// direction and curve id.
TEST(WendrelLimitArcs, HalvesVisibleArcs) {
  Line p;
  const double r = 10, a = 100 * kPi / 180;
  arc(p.get(), -1, P(r, 0), P(0, 0), P(r * std::cos(a), r * std::sin(a)), 4);
  ASSERT_NEAR(centralAngle(p->first), 100, 1e-9);
  const double limit = 30;
  int error = -1;
  WDRL_LimitArcsWendrel(p.get(), &limit, &error);
  EXPECT_EQ(error, WDRL_OK);
  ASSERT_EQ(p->count, 5);
  for (int i = 0; i < 4; ++i) {
    WendrelNode *n = p.node(i);
    ASSERT_EQ(classOf(n), WDRL_CLASS_ARC);
    EXPECT_NEAR(centralAngle(n), 25, 1e-9);
    EXPECT_EQ(directionOf(n), -1);
    EXPECT_EQ(n->curve->curveId, 4);
    EXPECT_NEAR(n->curve->point.x, 0, 1e-12);
    // The new nodes must lie on the original circle and not on the chord.
    EXPECT_NEAR(std::hypot(n->point.x, n->point.y), r, 1e-9);
  }
  EXPECT_TRUE(ExtentsHold(p.w));

  Line hidden;
  arc(hidden.get(), -1, P(r, 0), P(0, 0), P(r * std::cos(a), r * std::sin(a)));
  // Hidden arcs are left alone, so this one keeps its two nodes although its angle is also 100
  // degrees.
  setVisible(hidden->first, false);
  WDRL_LimitArcsWendrel(hidden.get(), &limit, &error);
  EXPECT_EQ(hidden->count, 2);
}

// No arc can meet a limit of 0, so the splitting has to end on the size of the pieces. Nine
// halvings of 0.1745 leave 0.00034, above the bound used below, and ten leave 0.00017 in 1024
// pieces.
TEST(WendrelLimitArcs, ZeroLimitStillEnds) {
  Line p;
  const double a = 10 * kPi / 180; // radius 1: length 0.1745
  arc(p.get(), 1, P(1, 0), P(0, 0), P(std::cos(a), -std::sin(a)));
  const double limit = 0;
  int error = -1;
  WDRL_LimitArcsWendrel(p.get(), &limit, &error);
  EXPECT_EQ(error, WDRL_OK);
  EXPECT_GT(p->count, 500);
  double total = 0;
  for (WendrelNode *n = p->first; n != p->last; n = n->next) {
    ASSERT_EQ(classOf(n), WDRL_CLASS_ARC);
    EXPECT_LT(n->curve->length, 0.0003);
    total += n->curve->length;
  }
  // The pieces must add up to the original length, so no part of the arc is lost or counted twice
  // on the way.
  EXPECT_NEAR(total, a, 1e-9);
}

// Closing adds a node with the coordinates of the first one, elevation included, and the index -1.
// A second call finds the ends together and must add nothing, as another node would create a
// zero-length segment.
TEST(WendrelClose, AppendsTheFirstPoint) {
  Line p;
  lines(p.get(), {P(0, 0, 1), P(10, 0), P(10, 10)});
  int error = -1;
  EXPECT_EQ(WDRL_CloseWendrel(p.get(), 0, &error), 1);
  EXPECT_EQ(error, WDRL_OK);
  ASSERT_EQ(p->count, 4);
  EXPECT_TRUE(WDRL_ClosedWendrel(p.get()));
  EXPECT_DOUBLE_EQ(p->last->point.z, 1);
  EXPECT_EQ(p->last->index, -1);
  EXPECT_FALSE(visibleOf(p.node(2))) << "the closing segment takes the given visibility";
  EXPECT_EQ(WDRL_CloseWendrel(p.get(), 1, &error), 0) << "already closed";
  EXPECT_EQ(p->count, 4);
}

// Covers the four ways two polylines can meet: ends that coincide and merge, ends that coincide
// but are kept apart, ends with a gap, and an empty receiver. In each the nodes go over to a;
// where b is checked afterwards, it is empty.
TEST(WendrelConnect, JointRules) {
  {
    Line a, b;
    lines(a.get(), {P(0, 0), P(10, 0)});
    lines(b.get(), {P(10, 0), P(20, 0), P(30, 5)});
    // With -1 here, b's first node has no number to offer for the shared joint node.
    b->first->index = -1;
    WDRL_ConnectWendrel(0, a.get(), b.get());
    ASSERT_TRUE(Consistent(a.w));
    EXPECT_EQ(a->count, 4) << "one less than the sum";
    EXPECT_EQ(a.node(1)->index, 2) << "the joint takes a's last index";
    EXPECT_TRUE(visibleOf(a.node(0)));
    EXPECT_EQ(b->count, 0);
    EXPECT_EQ(b->first, nullptr);
    EXPECT_DOUBLE_EQ(a->extents.xmax, 30 + WDRL_TOLERANCE);
    EXPECT_TRUE(ExtentsHold(a.w));
  }
  {
    Line a, b;
    lines(a.get(), {P(0, 0), P(10, 0)});
    lines(b.get(), {P(10, 0), P(20, 0)});
    // Mode 1 keeps both coincident nodes, so 2 + 2 stays 4 and a zero-length segment lies between
    // them.
    WDRL_ConnectWendrel(1, a.get(), b.get());
    EXPECT_EQ(a->count, 4);
    EXPECT_FALSE(visibleOf(a.node(1))) << "the joint segment is hidden";
  }
  {
    Line a, b;
    lines(a.get(), {P(0, 0), P(10, 0)});
    lines(b.get(), {P(12, 3), P(20, 0)});
    // The ends are (10, 0) and (12, 3), so mode 0 cannot merge them. It links them with a hidden
    // segment, whose extents must then reach up to 3.
    WDRL_ConnectWendrel(0, a.get(), b.get());
    EXPECT_EQ(a->count, 4);
    EXPECT_FALSE(visibleOf(a.node(1)));
    EXPECT_DOUBLE_EQ(a.node(1)->extents.ymax, 3 + WDRL_TOLERANCE);
  }
  {
    Line a, b;
    lines(b.get(), {P(0, 0), P(10, 0)});
    b->color = 4;
    // An empty receiver has no end to join to, so it takes over b's nodes together with its
    // colour.
    WDRL_ConnectWendrel(0, a.get(), b.get());
    EXPECT_EQ(a->count, 2);
    EXPECT_EQ(a->color, 4);
    EXPECT_EQ(b->count, 0);
  }
}

// Both modes cut at the hidden segment from 10 to 20 and drop it. Mode 1 also cuts at the break on
// the node at 30, so mode 0 gives 0-10 and 20-30-40, and mode 1 gives 0-10, 20-30 and 30-40. The
// node at 30 then appears in two pieces.
TEST(WendrelExplode, VisibleRunsAndBreakCuts) {
  for (int mode : {0, 1}) {
    Line p;
    lines(p.get(), {P(0, 0), P(10, 0), P(20, 0), P(30, 0), P(40, 0)});
    p->color = 3;
    setVisible(p.node(1), false);
    p.node(3)->flags |= WDRL_FLAG_BREAK;
    Wendrel *pieces = nullptr;
    int count = -1, error = -1;
    WDRL_ExplodeWendrel(mode, p.get(), &pieces, &count, &error);
    EXPECT_EQ(error, WDRL_OK);
    EXPECT_EQ(p->count, 0);
    ASSERT_EQ(count, mode == 0 ? 2 : 3);
    const int sizes0[] = {2, 3};
    const int sizes1[] = {2, 2, 2};
    for (int i = 0; i < count; ++i) {
      EXPECT_TRUE(Consistent(pieces[i]));
      EXPECT_EQ(pieces[i].count, mode == 0 ? sizes0[i] : sizes1[i]) << "piece " << i;
      EXPECT_EQ(pieces[i].color, 3);
      // The last node of the first piece started the hidden segment, so its old flag has to be
      // cleared; a piece must end in a plain visible node.
      EXPECT_TRUE(visibleOf(pieces[i].last));
      EXPECT_EQ(classOf(pieces[i].last), WDRL_CLASS_LINE);
      EXPECT_TRUE(ExtentsHold(pieces[i]));
    }
    EXPECT_DOUBLE_EQ(pieces[0].first->point.x, 0);
    EXPECT_DOUBLE_EQ(pieces[0].last->point.x, 10);
    EXPECT_DOUBLE_EQ(pieces[1].first->point.x, 20);
    if (mode == 1) {
      EXPECT_DOUBLE_EQ(pieces[1].last->point.x, 30);
      EXPECT_DOUBLE_EQ(pieces[2].first->point.x, 30);
    }
    // The caller owns the array of pieces and has to release it on every pass.
    WDRL_FreeWendrels(&pieces, &count);
  }
}

// The hidden segments leave three runs: 0-10, 20-20 and 30-40. The middle one has no length, so
// its nodes are dropped but its place in the array stays, and callers must expect a piece with a
// count of 0 and a null first node.
TEST(WendrelExplode, ZeroLengthRunStaysAsAnEmptyHeader) {
  Line p;
  lines(p.get(), {P(0, 0), P(10, 0), P(20, 0), P(20, 0), P(30, 0), P(40, 0)});
  setVisible(p.node(1), false);
  setVisible(p.node(3), false);
  Wendrel *pieces = nullptr;
  int count = 0, error = -1;
  WDRL_ExplodeWendrel(0, p.get(), &pieces, &count, &error);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(pieces[0].count, 2);
  EXPECT_EQ(pieces[1].count, 0);
  EXPECT_EQ(pieces[1].first, nullptr);
  EXPECT_EQ(pieces[2].count, 2);
  WDRL_FreeWendrels(&pieces, &count);

  Line hiddenOnly;
  lines(hiddenOnly.get(), {P(0, 0), P(10, 0)});
  setVisible(hiddenOnly->first, false);
  // Without a visible segment there is no array at all, yet the source is still emptied.
  WDRL_ExplodeWendrel(0, hiddenOnly.get(), &pieces, &count, &error);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(pieces, nullptr);
  EXPECT_EQ(hiddenOnly->count, 0);
}

// Raises k until the explosion succeeds, so each allocation it makes fails once. Mode 1 is used
// because its cut at the break needs an extra node. After a failure there is neither a partial
// result nor a source: the polyline is emptied in that case too.
TEST(WendrelExplode, AllocationFailureLeavesNothingBehind) {
  int failures = 0;
  for (long k = 0; k < 1000; ++k) {
    Line p;
    lines(p.get(), {P(0, 0), P(10, 0), P(20, 0), P(30, 0), P(40, 0)});
    setVisible(p.node(1), false);
    p.node(3)->flags |= WDRL_FLAG_BREAK;
    Wendrel *pieces = nullptr;
    int count = 0, error = -1;
    {
      // The guard lives only in this inner block, so the checks and the cleanup run with normal
      // allocation.
      suite::testing::AllocationFailure guard(k);
      WDRL_ExplodeWendrel(1, p.get(), &pieces, &count, &error);
    }
    if (error == WDRL_OK) {
      EXPECT_EQ(count, 3);
      WDRL_FreeWendrels(&pieces, &count);
      break;
    }
    ++failures;
    EXPECT_EQ(error, WDRL_ERROR_MEMORY);
    EXPECT_EQ(pieces, nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(p->count, 0);
  }
  // Without this the loop could pass on its first run, having tested no failure at all.
  EXPECT_GT(failures, 0);
}

// Nodes 0.00005 apart count as coincident, just like the exact pair at 20. In the near pair the
// later node survives, which is why the kept x is 10.00005 and not 10.
TEST(WendrelDeleteZeroLength, DropsCoincidentNodes) {
  Line p;
  lines(p.get(), {P(0, 0), P(10, 0), P(10.00005, 0), P(20, 0), P(20, 0)});
  WDRL_DeleteZeroLengthSegmentsWendrel(p.get());
  ASSERT_EQ(p->count, 3);
  EXPECT_DOUBLE_EQ(p.node(1)->point.x, 10.00005);
  EXPECT_DOUBLE_EQ(p.node(2)->point.x, 20);
}

// The first attribute of each following node decides how it reacts to a move of the node before
// it. The arguments are the shift in x and y and an angle in degrees; elevations stay as they are.
TEST(WendrelPropagate, CarriesMovesByCode) {
  {
    Line p;
    lines(p.get(), {P(0, 0, 1), P(10, 0, 2), P(20, 0, 3), P(30, 0), P(40, 0)});
    // Code 14 takes over the shift as it is, so (10, 0) goes to (10, 5). Code 21 on the next node
    // then places it by distance and bearing from there.
    setAttr1(p.node(1), 14);
    setAttr1(p.node(2), 21);
    setAttr1(p.node(3), 0);
    EXPECT_EQ(WDRL_WendrelPropagateChange(p.get(), p->first, 0, 5, 90), 0);
    EXPECT_DOUBLE_EQ(p.node(0)->point.y, 5);
    EXPECT_DOUBLE_EQ(p.node(0)->point.z, 1);
    EXPECT_DOUBLE_EQ(p.node(1)->point.x, 10);
    EXPECT_DOUBLE_EQ(p.node(1)->point.y, 5);
    EXPECT_DOUBLE_EQ(p.node(1)->point.z, 2);
    // The angle is used up by the shift: same distance and bearing.
    EXPECT_NEAR(p.node(2)->point.x, 20, 1e-9);
    EXPECT_NEAR(p.node(2)->point.y, 5, 1e-9);
    EXPECT_DOUBLE_EQ(p.node(3)->point.y, 0) << "code 0 stops the propagation";
    EXPECT_TRUE(ExtentsHold(p.w));
  }
  {
    Line p;
    lines(p.get(), {P(0, 0), P(10, 0), P(20, 0), P(30, 0)});
    // Here code 21 follows the moved node directly, so the angle is still available. The node
    // keeps its distance of 10 from (0, 5) and lands at (0, -5), and code 22 carries the turn on
    // to (0, -15).
    setAttr1(p.node(1), 21);
    setAttr1(p.node(2), 22);
    WDRL_WendrelPropagateChange(p.get(), p->first, 0, 5, 90);
    // Bearing 90 plus 90: due south, ten apart.
    EXPECT_NEAR(p.node(1)->point.x, 0, 1e-9);
    EXPECT_NEAR(p.node(1)->point.y, -5, 1e-9);
    EXPECT_NEAR(p.node(2)->point.x, 0, 1e-9);
    EXPECT_NEAR(p.node(2)->point.y, -15, 1e-9);
    EXPECT_DOUBLE_EQ(p.node(3)->point.x, 30);
    EXPECT_TRUE(ExtentsHold(p.w));
  }
}

// Once its start has moved by 1, the stored centre and radius no longer fit the end points, so the
// arc has to become a line. A shift of 0.00005 is too small for that and the arc stays.
TEST(WendrelPropagate, CurveBecomesALineOnlyWhenMoved) {
  for (double dx : {1.0, 0.00005}) {
    Line p;
    lines(p.get(), {P(0, 0), P(10, 0)});
    arc(p.get(), -1, P(10, 0), P(10, 10), P(20, 10));
    WDRL_WendrelPropagateChange(p.get(), p.node(1), dx, 0, 0);
    // The 0.001 only tells the two test shifts apart; it is not the threshold of the library.
    EXPECT_EQ(classOf(p.node(1)), dx > 0.001 ? WDRL_CLASS_LINE : WDRL_CLASS_ARC) << dx;
    EXPECT_TRUE(ExtentsHold(p.w));
  }
}
