/*
 * Builds small polylines with known coordinates and checks what node insertion, deletion,
 * filtering, segment forming and appending leave behind. Segment data such as class, direction,
 * visibility and curve sits on the node where the segment starts, so the last node describes no
 * segment. Each test makes its own Poly, changes it through WDRL_ calls and then reads nodes,
 * count, ends, cursor and extents directly. Expected extents are usually the geometry grown by
 * 0.0001 on each side, and many expected values follow from simple circles and right angles.
 */
#include <cmath>
#include <cstring>

#include "test_util.h"

using namespace wtest;

// The whole flag word is compared, so a fresh node carrying one extra bit fails here. A null
// position on an empty polyline makes the node both the first and the cursor node.
TEST(WendrelNodes, InsertNodeMakesVisibleLineWithBareExtents) {
  Poly p;
  GEO_Point3d a = P(3, 4, 5);
  int error = -1;
  WendrelNode *n = WDRL_InsertNodeWendrel(p.get(), nullptr, 9, &a, &error);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(error, WDRL_OK);
  EXPECT_EQ(n->flags, 2u | (1u << 4) | WDRL_FLAG_VISIBLE);
  EXPECT_EQ(n->index, 9);
  EXPECT_EQ(n->code, 0u);
  EXPECT_EQ(n->station, 0);
  EXPECT_EQ(n->curve, nullptr);
  EXPECT_EQ(n->text, nullptr);
  EXPECT_EQ(n->link, nullptr);
  // No tolerance on a fresh node; the empty polyline takes the node's extents.
  EXPECT_EQ(n->extents.xmin, 3);
  EXPECT_EQ(n->extents.xmax, 3);
  EXPECT_EQ(n->extents.ymin, 4);
  EXPECT_EQ(p->extents.xmin, 3);
  EXPECT_EQ(p->extents.ymax, 4);
  EXPECT_EQ(p->cursor, n);
  EXPECT_TRUE(Consistent(p.w));
}

// Callers keep raw node pointers, so inserting must not move existing nodes. The pointer taken
// before 199 further appends has to remain the first node and still hold its point.
TEST(WendrelNodes, NodeAddressesStayWhileTheListGrows) {
  Poly p;
  GEO_Point3d a = P(0, 0);
  int error = 0;
  WendrelNode *first = WDRL_InsertNodeWendrel(p.get(), nullptr, 1, &a, &error);
  for (int i = 1; i < 200; ++i) {
    GEO_Point3d q = P(i, 0);
    WDRL_InsertNodeWendrel(p.get(), p->last, i + 1, &q, &error);
  }
  EXPECT_EQ(p->first, first);
  EXPECT_EQ(first->point.x, 0);
  EXPECT_EQ(p->count, 200);
  EXPECT_TRUE(Consistent(p.w));
}

TEST(WendrelNodes, DescriptionIsCutToTheDocumentedLength) {
  Poly p;
  lines(p.get(), {P(0, 0), P(1, 0)});
  std::string longText(500, 'x');
  int error = -1;
  WDRL_PutDescriptionNodeWendrel(p->first, longText.c_str(), &error);
  EXPECT_EQ(error, WDRL_OK);
  ASSERT_NE(p->first->text, nullptr);
  EXPECT_EQ(std::strlen(p->first->text), static_cast<size_t>(WDRL_TEXT_MAX));

  // A buffer of WDRL_TEXT_SIZE holds it; the guard bytes behind stay untouched.
  char buffer[WDRL_TEXT_SIZE + 8];
  std::memset(buffer, '#', sizeof buffer);
  // Outputs that are not wanted may be passed as null; only the text is requested here, and the
  // return value 1 reports success.
  ASSERT_EQ(WDRL_GetPointWendrel(p.get(), p->first, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, buffer),
            1);
  EXPECT_EQ(std::strlen(buffer), static_cast<size_t>(WDRL_TEXT_MAX));
  for (size_t i = WDRL_TEXT_SIZE; i < sizeof buffer; ++i)
    EXPECT_EQ(buffer[i], '#');

  WDRL_PutDescriptionNodeWendrel(p->first, "", &error);
  EXPECT_EQ(p->first->text, nullptr);
  WDRL_PutDescriptionNodeWendrel(p->first, "kerb", &error);
  EXPECT_STREQ(p->first->text, "kerb");
  // A null description removes the stored text, so the pointer becomes null again and the node
  // reads as having no description.
  WDRL_PutDescriptionNodeWendrel(p->first, nullptr, &error);
  EXPECT_EQ(p->first->text, nullptr);
}

// Nodes sit at x = 0, 1, 2, 3. Deleting the cursor's node moves the cursor to the previous node,
// or to the next when there is none. The three deletions leave only x = 1, which must then be both
// first and last.
TEST(WendrelNodes, DeleteNodeMovesCursorAndFixesEnds) {
  Poly p;
  lines(p.get(), {P(0, 0), P(1, 0), P(2, 0), P(3, 0)});
  WendrelNode *second = p.node(1), *third = p.node(2);
  p->cursor = third;
  WDRL_DeleteNodeWendrel(p.get(), third);
  EXPECT_EQ(p->cursor, second);
  p->cursor = p->first;
  WDRL_DeleteNodeWendrel(p.get(), p->first);
  EXPECT_EQ(p->cursor, second) << "no previous node: the next one";
  EXPECT_EQ(p->first, second);
  WDRL_DeleteNodeWendrel(p.get(), p->last);
  EXPECT_EQ(p->last, second);
  EXPECT_EQ(p->count, 1);
  EXPECT_TRUE(Consistent(p.w));
  // Deleting a null node is accepted and changes nothing, so the count stays at 1.
  WDRL_DeleteNodeWendrel(p.get(), nullptr);
  EXPECT_EQ(p->count, 1);
}

// Taking out the peak at (10,50) must shrink the extents, not just unlink the node: ymax falls
// from 50.0001 to 0.0001. The first node's segment now runs straight from x = 0 to x = 20 and is
// measured again, which gives its xmax of 20.0001.
TEST(WendrelNodes, DeletePointRebuildsExtents) {
  Poly p;
  lines(p.get(), {P(0, 0), P(10, 50), P(20, 0)});
  EXPECT_NEAR(p->extents.ymax, 50.0001, 1e-9);
  EXPECT_EQ(WDRL_DeletePointWendrel(p.get(), p.node(1)), 1);
  EXPECT_NEAR(p->extents.ymax, 0.0001, 1e-9);
  EXPECT_NEAR(p->first->extents.xmax, 20.0001, 1e-9);
  EXPECT_EQ(WDRL_DeletePointWendrel(p.get(), nullptr), 0);
  WDRL_DeletePointWendrel(p.get(), p->last);
  // One node left: its point grown by the tolerance.
  EXPECT_NEAR(p->extents.xmin, -0.0001, 1e-12);
  EXPECT_NEAR(p->extents.xmax, 0.0001, 1e-12);
}

// Inserting before the first node creates a segment from (-5,0) to (0,0). The new node takes the
// visibility given in the call, while the three attributes go to the old first node, which keeps
// its own visible bit.
TEST(WendrelNodes, InsertPointAtFrontPutsAttributesOnOldFirst) {
  Poly p;
  lines(p.get(), {P(0, 0), P(10, 0)});
  GEO_Point3d q = P(-5, 0);
  int error = -1;
  WendrelNode *n = WDRL_InsertPointWendrel(p.get(), nullptr, &q, 0, 3, 33, 31, 7, "front", &error);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(p->first, n);
  EXPECT_FALSE(visibleOf(n)) << "the new first segment takes the visibility";
  EXPECT_EQ(attrOf(n->next, 1), 3);
  // 33 is 100001 in binary; keeping the low five bits leaves 1. The 31 passed as the third
  // attribute is the largest value that fits and comes back unchanged.
  EXPECT_EQ(attrOf(n->next, 2), 1) << "attributes keep 5 bits";
  EXPECT_EQ(attrOf(n->next, 3), 31);
  EXPECT_TRUE(visibleOf(n->next));
  EXPECT_STREQ(n->text, "front");
  EXPECT_NEAR(n->extents.xmin, -5.0001, 1e-9);
  EXPECT_NEAR(n->extents.xmax, 0.0001, 1e-9);

  // Read back: the first node reports its own bit, the next one the previous node's.
  int visible = -1, a1 = -1, a2 = -1, a3 = -1;
  int32_t index = 0;
  uint32_t code = 9;
  char text[WDRL_TEXT_SIZE];
  GEO_Point3d at;
  WDRL_GetPointWendrel(p.get(), p->first, &at, &visible, &a1, &a2, &a3, &index, &code, text);
  EXPECT_EQ(visible, 0);
  EXPECT_EQ(index, 7);
  EXPECT_STREQ(text, "front");
  WDRL_GetPointWendrel(p.get(), p->first->next, &at, &visible, &a1, &a2, &a3, &index, &code, text);
  EXPECT_EQ(visible, 0);
  EXPECT_EQ(a1, 3);
  EXPECT_STREQ(text, "");
  // The last node reports visible because the value comes from the old first node before it, whose
  // bit was left on.
  WDRL_GetPointWendrel(p.get(), p->last, &at, &visible, &a1, &a2, &a3, &index, &code, text);
  EXPECT_EQ(visible, 1);
}

TEST(WendrelNodes, InsertPointIntoArcSplitsItAndMeasuresBothParts) {
  Poly p;
  GEO_Point3d s = P(0, 10), c = P(0, 0), e = P(10, 0);
  double r = 10;
  int error = -1;
  // Direction 1 runs clockwise, here from (0,10) about the origin to (10,0). That is a quarter of
  // a circle of radius 10, so its length is 10 * pi / 2 = 5 * pi.
  WDRL_AddArcSegmentWendrel(p.get(), 1, 1, 1, 1, &s, &c, &e, &r, &error);
  ASSERT_EQ(error, WDRL_OK);
  ASSERT_NEAR(p->first->curve->length, kPi * 5, 1e-9);

  // The point at 45 degrees, about (7.07, 7.07), lies on the arc and halves its sweep.
  double h = 10 / std::sqrt(2.0);
  GEO_Point3d mid = P(h, h);
  WendrelNode *n =
      WDRL_InsertPointWendrel(p.get(), p->first, &mid, 1, 0, 0, 0, -1, nullptr, &error);
  ASSERT_NE(n, nullptr);
  // The inserted node takes over the arc with its curve data and direction, and the node before it
  // becomes a plain line. The arc part keeps 45 degrees, so its length is 10 * pi / 4, about 7.85,
  // whereas the chord in front measures about 7.65.
  EXPECT_EQ(classOf(p->first), WDRL_CLASS_LINE);
  EXPECT_EQ(p->first->curve, nullptr);
  EXPECT_EQ(classOf(n), WDRL_CLASS_ARC);
  EXPECT_EQ(directionOf(n), 1);
  ASSERT_NE(n->curve, nullptr);
  EXPECT_NEAR(n->curve->length, kPi * 10 / 4, 1e-9) << "the second part's own length";
  WendrelSegment seg;
  WDRL_GetSegmentWendrel(p.get(), p->first, &seg);
  EXPECT_NEAR(seg.length, std::hypot(h, 10 - h), 1e-9) << "the first part is a chord";
  EXPECT_NEAR(n->extents.xmax, 10.0001, 1e-9);
  // The remaining arc falls from y = h to 0, so its highest point is its start, not the old top at
  // y = 10.
  EXPECT_NEAR(n->extents.ymax, h + 0.0001, 1e-9);
  EXPECT_TRUE(Consistent(p.w));
}

// The vector (0,5) is added to the point of the given node to place the new one, and the nodes
// behind move by the same vector. (0,0), (10,0), (20,0) becomes (0,0), (0,5), (10,5), (20,5),
// which keeps the shape of the rest.
TEST(WendrelNodes, InsertLineOpensAVectorAndShiftsTheRest) {
  Poly p;
  lines(p.get(), {P(0, 0), P(10, 0), P(20, 0)});
  GEO_Point3d v = P(0, 5);
  int error = -1;
  WendrelNode *n =
      WDRL_InsertLineWendrel(0, p.get(), p->first, &v, 1, 0, 0, 0, 42, nullptr, &error);
  ASSERT_NE(n, nullptr);
  ASSERT_EQ(p->count, 4);
  EXPECT_EQ(p.node(1)->point.y, 5);
  EXPECT_EQ(p.node(2)->point.x, 10);
  EXPECT_EQ(p.node(2)->point.y, 5);
  EXPECT_EQ(p.node(3)->point.y, 5);
  EXPECT_NEAR(p->extents.ymax, 5.0001, 1e-9);

  // Mode 1 stops at the end of the visible run.
  Poly q;
  lines(q.get(), {P(0, 0), P(10, 0), P(20, 0), P(30, 0)});
  // Hides the segment from (10,0) to (20,0), which gives mode 1 a place to stop. Node positions
  // after the insertion are one higher than in this call.
  WDRL_PutVisibleWendrel(q.node(1), q.node(2), 0);
  WDRL_InsertLineWendrel(1, q.get(), q->first, &v, 1, 0, 0, 0, 42, nullptr, &error);
  // new node at (0,5); then (10,5) ends the visible run; (20,0) and (30,0) stay.
  EXPECT_EQ(q.node(1)->point.y, 5);
  EXPECT_EQ(q.node(2)->point.y, 5);
  EXPECT_EQ(q.node(3)->point.y, 0);
  EXPECT_EQ(q.node(4)->point.y, 0);

  // With no node to start from there is no point to add the vector to, so the call returns null.
  Poly empty;
  EXPECT_EQ(WDRL_InsertLineWendrel(0, empty.get(), nullptr, &v, 1, 0, 0, 0, 1, nullptr, &error),
            nullptr);
}

TEST(WendrelNodes, InsertArcAtFrontFormsTheNewFirstSegment) {
  Poly p;
  lines(p.get(), {P(0, 0), P(10, 0)});
  // A half circle of radius 5 from (0,0) to (0,10) opens at the front, the rest follows it.
  GEO_Point3d centre = P(0, 5), end = P(0, 10);
  int error = -1;
  // The new node stays at the old start (0,0) and the old first node moves to the arc's end
  // (0,10). The rest shifts by that same (0,10), so (10,0) becomes (10,10). The radius 5 in value1
  // is the distance from the start to the centre.
  WendrelNode *n =
      WDRL_InsertArcWendrel(0, p.get(), nullptr, &centre, &end, 1, 0, 0, 0, 77, 5, nullptr, &error);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(p->first, n);
  EXPECT_EQ(classOf(n), WDRL_CLASS_ARC);
  ASSERT_NE(n->curve, nullptr);
  EXPECT_EQ(n->curve->curveId, 77);
  EXPECT_NEAR(n->curve->length, 5 * kPi, 1e-9);
  EXPECT_NEAR(n->curve->value1, 5, 1e-12);
  EXPECT_EQ(p.node(1)->point.y, 10);
  EXPECT_EQ(p.node(2)->point.x, 10);
  EXPECT_EQ(p.node(2)->point.y, 10);
}

// A node may go only if it lies close enough to the chord between its neighbours, within the
// chord's ends, and if dropping it loses no visibility change. The return value is 1 when the node
// was removed and 0 when it was kept.
TEST(WendrelNodes, FilterOutNode) {
  Poly closed;
  // Removing the middle node would leave two nodes on the same point, so the closed polyline of
  // three nodes is left as it is although the tolerance would allow it.
  lines(closed.get(), {P(0, 0), P(10, 0), P(0, 0)});
  EXPECT_EQ(WDRL_FilterOutNodeWendrel(closed.get(), closed.node(1), 0.01), 0);

  Poly open;
  lines(open.get(), {P(0, 0), P(5, 0.001), P(10, 0)});
  // The node is 0.001 away from the chord from (0,0) to (10,0). A tolerance of 0.0001 keeps it,
  // and 0.01 lets it go.
  EXPECT_EQ(WDRL_FilterOutNodeWendrel(open.get(), open.node(1), 0.0001), 0) << "too far off";
  EXPECT_EQ(WDRL_FilterOutNodeWendrel(open.get(), open->first, 1), 0) << "needs both neighbours";
  EXPECT_EQ(WDRL_FilterOutNodeWendrel(open.get(), open.node(1), 0.01), 1);
  EXPECT_EQ(open->count, 2);

  Poly back;
  // The node at x = 12 is exactly in line with its neighbours, but it lies 2 beyond the chord's
  // end at x = 10, more than the tolerance of 1. Dropping it would cut off the overshoot.
  lines(back.get(), {P(0, 0), P(12, 0), P(10, 0)});
  EXPECT_EQ(WDRL_FilterOutNodeWendrel(back.get(), back.node(1), 1), 0) << "beyond the chord";

  Poly hidden;
  lines(hidden.get(), {P(0, 0), P(5, 0), P(10, 0)});
  // The node is exactly on the chord, but the segment before it is hidden and the one after it is
  // visible, so it marks where visibility changes.
  WDRL_PutVisibleWendrel(hidden->first, hidden.node(1), 0);
  EXPECT_EQ(WDRL_FilterOutNodeWendrel(hidden.get(), hidden.node(1), 1), 0);

  // A closed square with a redundant first node: the first goes, the last follows.
  Poly square;
  lines(square.get(), {P(5, 0), P(10, 0), P(10, 10), P(0, 10), P(0, 0), P(5, 0)});
  // On a closed polyline the first node's neighbours are (0,0) and (10,0), so (5,0) is redundant.
  // The last node shares that point and has to move to (10,0), the new first point, or the square
  // would open.
  EXPECT_EQ(WDRL_FilterOutNodeWendrel(square.get(), square->first, 0.001), 1);
  EXPECT_EQ(square->count, 5);
  EXPECT_EQ(square->first->point.x, 10);
  EXPECT_EQ(square->last->point.x, 10);
  EXPECT_EQ(square->last->point.y, 0);
  EXPECT_EQ(WDRL_ClosedWendrel(square.get()), 1);
  EXPECT_TRUE(Consistent(square.w));
}

TEST(WendrelSegments, FormSegment) {
  Poly p;
  lines(p.get(), {P(0, 0), P(10, 0)});
  GEO_Point3d c = P(5, 0);
  // The tiny length is below the 0.0001 tolerance used for extents, whereas 5 * pi is the true
  // length of the half circle over this chord.
  double r = 5, tiny = 0.00005, len = 5 * kPi;
  int error = -1;
  WDRL_FormSegmentWendrel(p.get(), p->first, WDRL_CLASS_ARC, -1, 4, &c, &r, &r, &tiny, &error);
  EXPECT_EQ(classOf(p->first), WDRL_CLASS_LINE) << "an arc of no length changes nothing";
  EXPECT_EQ(p->first->curve, nullptr);

  WDRL_FormSegmentWendrel(p.get(), p->first, WDRL_CLASS_ARC, -1, 4, &c, &r, &r, &len, &error);
  EXPECT_EQ(error, WDRL_OK);
  ASSERT_NE(p->first->curve, nullptr);
  EXPECT_EQ(classOf(p->first), WDRL_CLASS_ARC);
  EXPECT_EQ(directionOf(p->first), -1);
  // Direction -1 is kept in the flag field as 0, so reading the raw field does not give the signed
  // direction.
  EXPECT_EQ((p->first->flags & WDRL_FLAG_DIRECTION_MASK) >> WDRL_FLAG_DIRECTION_SHIFT, 0u);
  EXPECT_EQ(p->first->curve->curveId, 4);
  // Counterclockwise from (0,0) to (10,0) about (5,0) runs below the chord.
  EXPECT_NEAR(p->first->extents.ymin, -5.0001, 1e-9);
  EXPECT_NEAR(p->extents.ymin, -5.0001, 1e-9);

  WDRL_FormSegmentWendrel(p.get(), p->first, WDRL_CLASS_LINE, 0, -1, &c, &r, &r, &len, &error);
  EXPECT_EQ(p->first->curve, nullptr) << "a line frees the curve data";
  EXPECT_NEAR(p->first->extents.ymin, -0.0001, 1e-9);
  EXPECT_NEAR(p->extents.ymin, -5.0001, 1e-9) << "the polyline's extents only grow";
  // Forming a segment can only widen the polyline's extents. After a segment has shrunk, this call
  // is what brings ymin back from -5.0001 to -0.0001.
  WDRL_UpdateMinmaxWendrel(p.get());
  EXPECT_NEAR(p->extents.ymin, -0.0001, 1e-9);

  // The last node has no segment to form.
  WDRL_FormSegmentWendrel(p.get(), p->last, WDRL_CLASS_ARC, 1, 4, &c, &r, &r, &len, &error);
  EXPECT_EQ(p->last->curve, nullptr);
}

// Start and end are the same point, which for an arc means a full turn and not an empty segment.
// The length is 2 * pi * 10, about 62.83, and the extents reach the full radius on each side. The
// three numbers 5, 6 and 7 end up as start index, curve id and end index.
TEST(WendrelAppend, FullCircleArcIsTwoPiR) {
  Poly p;
  GEO_Point3d s = P(10, 0, 3), c = P(0, 0, 3);
  double r = 10;
  int error = -1;
  WDRL_AddArcSegmentWendrel(p.get(), 1, 5, 6, 7, &s, &c, &s, &r, &error);
  ASSERT_EQ(error, WDRL_OK);
  ASSERT_EQ(p->count, 2);
  EXPECT_EQ(p->first->index, 5);
  EXPECT_EQ(p->last->index, 7);
  ASSERT_NE(p->first->curve, nullptr);
  EXPECT_NEAR(p->first->curve->length, 2 * kPi * 10, 1e-9);
  EXPECT_EQ(p->first->curve->curveId, 6);
  EXPECT_NEAR(p->first->extents.xmin, -10.0001, 1e-9);
  EXPECT_NEAR(p->first->extents.ymax, 10.0001, 1e-9);
}

// The second segment starts at (10,1) where the first ended at (10,0). Only the end is appended;
// the shared node moves to the new start and keeps index 2, so 99 is dropped and the count is 3,
// not 4.
TEST(WendrelAppend, LinesMoveTheLastNodeToTheNewStart) {
  Poly p;
  GEO_Point3d a = P(0, 0), b = P(10, 0), b2 = P(10, 1), c = P(20, 1);
  int error = -1;
  WDRL_AddLineSegmentWendrel(p.get(), 1, 2, &a, &b, &error);
  WDRL_AddLineSegmentWendrel(p.get(), 99, 3, &b2, &c, &error);
  ASSERT_EQ(p->count, 3);
  EXPECT_EQ(p.node(1)->point.y, 1);
  EXPECT_EQ(p.node(1)->index, 2) << "the start index names only a first node";
  EXPECT_EQ(p->last->index, 3);
  EXPECT_TRUE(Consistent(p.w));
}

TEST(WendrelAppend, SpiralAndParabolaSegments) {
  Poly p;
  GEO_Point3d a = P(0, 0), pi = P(10, 0), e = P(20, -5);
  double r1 = 0, r2 = 100, len = 21;
  // The 7 is a marker that stays in place if the function does not write the error output, which
  // is what both spiral calls are expected to do.
  int error = 7;
  // The start point is passed as the end too. For a spiral this appends nothing, unlike an arc,
  // where equal ends make a full circle.
  WDRL_AddSpiralSegmentWendrel(p.get(), 3, &a, &pi, &a, &r1, &r2, &len, &error);
  EXPECT_EQ(p->count, 0) << "coincident ends append nothing";
  EXPECT_EQ(error, 7) << "and leave the error output alone";

  WDRL_AddSpiralSegmentWendrel(p.get(), 3, &a, &pi, &e, &r1, &r2, &len, &error);
  ASSERT_EQ(p->count, 2);
  EXPECT_EQ(error, 7);
  WendrelNode *s = p->first;
  EXPECT_EQ(classOf(s), WDRL_CLASS_SPIRAL);
  EXPECT_EQ(directionOf(s), 1) << "end right of start -> PI";
  EXPECT_EQ(s->index, 3);
  EXPECT_EQ(p->last->index, 3);
  EXPECT_EQ(s->curve->curveId, 3);
  EXPECT_EQ(s->curve->value2, 100);
  EXPECT_EQ(s->curve->length, 21);

  GEO_Point3d pi2 = P(30, -5), e2 = P(40, 0);
  double t1 = 10, t2 = 11.18;
  error = 0;
  // From (20,-5) towards (30,-5), the end (40,0) lies to the left, hence direction -1. The length
  // is the sum of the two tangents, 10 + 11.18. The shared node's index changes from 3 to 8, where
  // appending a line would have left it alone.
  WDRL_AddParabolaSegmentWendrel(p.get(), 8, &e, &pi2, &e2, &t1, &t2, &error);
  ASSERT_EQ(p->count, 3);
  WendrelNode *q = p.node(1);
  EXPECT_EQ(classOf(q), WDRL_CLASS_PARABOLA);
  EXPECT_EQ(directionOf(q), -1);
  EXPECT_EQ(q->index, 8) << "both nodes take the index";
  EXPECT_NEAR(q->curve->length, 21.18, 1e-12);
}

TEST(WendrelAppend, ArcCurveCutsTheTangentToTheShortSide) {
  Poly p;
  // Northbound back tangent of 5, eastbound ahead tangent of 50: a 90 degree right turn.
  GEO_Point3d back = P(0, -5), pi = P(0, 0, 2), ahead = P(50, 0);
  double radius = 100, overrun = -1;
  int error = 0;
  // A radius of 100 at 90 degrees needs a tangent of 100 * tan(45) = 100, but the shorter side
  // offers 5. The radius is cut to 5 and the overrun is the missing 95. The arc then runs from
  // (0,-5) to (5,0) about (5,-5). Radius and overrun are written back to the caller.
  WDRL_AddArcCurveWendrel(p.get(), 4, &back, &pi, &ahead, 1, &radius, &overrun, &error);
  EXPECT_NEAR(radius, 5, 1e-9);
  EXPECT_NEAR(overrun, 95, 1e-9);
  ASSERT_EQ(p->count, 2);
  WendrelNode *s = p->first;
  EXPECT_NEAR(s->point.x, 0, 1e-9);
  EXPECT_NEAR(s->point.y, -5, 1e-9);
  EXPECT_EQ(s->point.z, 2);
  EXPECT_NEAR(p->last->point.x, 5, 1e-9);
  EXPECT_NEAR(p->last->point.y, 0, 1e-9);
  ASSERT_NE(s->curve, nullptr);
  EXPECT_NEAR(s->curve->point.x, 5, 1e-9);
  EXPECT_NEAR(s->curve->point.y, -5, 1e-9);
  EXPECT_EQ(directionOf(s), 1);
  EXPECT_NEAR(s->curve->length, kPi * 5 / 2, 1e-9);

  // A long enough tangent: T = R tan(45) = 20.
  Poly q;
  GEO_Point3d back2 = P(0, -100), ahead2 = P(-100, 0);
  radius = 20;
  // This is a left turn, so the centre is at (-20,-20) and the direction is -1. The tangent of 20
  // fits into the 100 available, which leaves the radius unchanged and the overrun 0.
  WDRL_AddArcCurveWendrel(q.get(), 4, &back2, &pi, &ahead2, 1, &radius, &overrun, &error);
  EXPECT_EQ(overrun, 0);
  EXPECT_NEAR(radius, 20, 1e-9);
  ASSERT_EQ(q->count, 2);
  EXPECT_NEAR(q->first->point.y, -20, 1e-9);
  EXPECT_NEAR(q->last->point.x, -20, 1e-9);
  EXPECT_EQ(directionOf(q->first), -1);
  EXPECT_NEAR(q->first->curve->point.x, -20, 1e-9);

  Poly straight;
  GEO_Point3d on = P(0, 100);
  radius = 20;
  // The ahead point continues the back tangent, so there is no deflection for an arc to fill and
  // nothing is appended.
  WDRL_AddArcCurveWendrel(straight.get(), 4, &back2, &pi, &on, 1, &radius, &overrun, &error);
  EXPECT_EQ(straight->count, 0);
  WDRL_AddArcCurveWendrel(straight.get(), 4, &back2, &pi, &ahead2, 2, &radius, &overrun, &error);
  EXPECT_EQ(straight->count, 0) << "kind must be 1";
}

TEST(WendrelAppend, ParabolaCurve) {
  Poly v;
  GEO_Point3d back = P(-100, 0), pi = P(0, 5), same = P(-50, 0), ahead = P(100, 0);
  double t1 = 50, t2 = 50, overrun = -1;
  int error = 0;
  // The ahead point at x = -50 lies before the intersection at x = 0. The call appends nothing but
  // still resets the overrun from -1 to 0.
  WDRL_AddParabolaCurveWendrel(v.get(), 1, 2, &back, &pi, &same, &t1, &t2, &overrun, &error);
  EXPECT_EQ(v->count, 0) << "a profile must advance in x";
  EXPECT_EQ(overrun, 0);

  // Vertical: the available lengths are the x distances, 100 on each side.
  t1 = t2 = 150;
  WDRL_AddParabolaCurveWendrel(v.get(), 1, 2, &back, &pi, &ahead, &t1, &t2, &overrun, &error);
  EXPECT_EQ(t1, 100);
  EXPECT_EQ(t2, 100);
  EXPECT_EQ(overrun, 50);
  ASSERT_EQ(v->count, 2);
  EXPECT_NEAR(v->first->point.x, -100, 1e-9);
  EXPECT_NEAR(v->first->point.y, 0, 1e-9);
  EXPECT_NEAR(v->last->point.x, 100, 1e-9);
  EXPECT_EQ(classOf(v->first), WDRL_CLASS_PARABOLA);
  // The length is the sum of the horizontal tangents, 100 + 100. Measured along the slopes it
  // would be about 200.25, so the exact comparison tells the two apart.
  EXPECT_EQ(v->first->curve->length, 200);

  // Plan, unequal: only the long tangent is cut.
  Poly h;
  GEO_Point3d b2 = P(0, -30), pi2 = P(0, 0), a2 = P(40, 0);
  t1 = 10;
  t2 = 60;
  // The back side has 30 for a tangent of 10, which fits. The ahead side has 40 for a tangent of
  // 60, which is cut to 40 and gives the overrun of 20. The curve therefore starts at (0,-10) and
  // ends at (40,0).
  WDRL_AddParabolaCurveWendrel(h.get(), 0, 2, &b2, &pi2, &a2, &t1, &t2, &overrun, &error);
  EXPECT_EQ(t1, 10);
  EXPECT_EQ(t2, 40);
  EXPECT_EQ(overrun, 20);
  ASSERT_EQ(h->count, 2);
  EXPECT_NEAR(h->first->point.y, -10, 1e-9);
  EXPECT_NEAR(h->last->point.x, 40, 1e-9);
  EXPECT_EQ(directionOf(h->first), 1);
}

// A right turn of 90 degrees with spirals of 50 on both sides of an arc of radius 200. Three
// segments need four nodes, and tangents of 1000 leave ample room, so there is practically no
// overrun.
TEST(WendrelAppend, SimpleSpiralCurveLaysOutSpiralArcSpiral) {
  Poly p;
  GEO_Point3d back = P(0, -1000), pi = P(0, 0, 7), ahead = P(1000, 0);
  double lengths[2] = {50, 50}, overrun = -1;
  int error = -1;
  WDRL_AddSimpleSpiralCurveWendrel(p.get(), 0, 3, &back, &pi, &ahead, lengths, 200, &overrun,
                                   &error);
  EXPECT_EQ(error, WDRL_OK);
  EXPECT_EQ(p->curveDefinition, -10000) << "0 means arc over 100";
  EXPECT_LE(overrun, 0.0001);
  ASSERT_EQ(p->count, 4);
  EXPECT_EQ(classOf(p.node(0)), WDRL_CLASS_SPIRAL);
  EXPECT_EQ(classOf(p.node(1)), WDRL_CLASS_ARC);
  EXPECT_EQ(classOf(p.node(2)), WDRL_CLASS_SPIRAL);
  EXPECT_NEAR(p.node(1)->curve->value1, 200, 1e-9);
  EXPECT_EQ(directionOf(p.node(1)), 1);
  EXPECT_NEAR(p.node(0)->curve->length, 50, 1e-9);
  // 90 degrees less the two spiral angles of 50 / (2 * 200) rad each.
  double arcAngle = kPi / 2 - 2 * 50.0 / 400;
  EXPECT_NEAR(p.node(1)->curve->length, arcAngle * 200, 1e-6);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(p.node(i)->index, 3);
  EXPECT_EQ(p.node(3)->point.z, 7);

  Poly q;
  // A definition of 400 is refused before anything is stored: no nodes are appended and the
  // polyline's own curveDefinition stays 0.
  WDRL_AddSimpleSpiralCurveWendrel(q.get(), 400, 3, &back, &pi, &ahead, lengths, 200, &overrun,
                                   &error);
  EXPECT_EQ(error, WDRL_ERROR_RANGE);
  EXPECT_EQ(q->count, 0);
  EXPECT_EQ(q->curveDefinition, 0);
}

TEST(WendrelAppend, OverhauserAndSegmentRecords) {
  Poly p;
  GEO_Point3d a = P(0, 0), b = P(10, 5), c = P(20, 0);
  int error = -1;
  // The class goes on both nodes, the last one included, although no segment starts there yet. No
  // curve data is allocated for this class.
  WDRL_AddOverhauserSplineSegmentWendrel(p.get(), 1, 2, &a, &b, &error);
  EXPECT_EQ(classOf(p->first), WDRL_CLASS_OVERHAUSER);
  EXPECT_EQ(classOf(p->last), WDRL_CLASS_OVERHAUSER);
  EXPECT_EQ(p->first->curve, nullptr);

  // A record of class 5 forms the new segment and the one before it as B-spline spans.
  WendrelSegment r{};
  r.segmentClass = WDRL_CLASS_BSPLINE;
  r.start = b;
  r.end = c;
  r.startIndex = 2;
  r.endIndex = 3;
  WDRL_AddSegmentWendrel(p.get(), &r, &error);
  EXPECT_EQ(error, WDRL_OK);
  ASSERT_EQ(p->count, 3);
  EXPECT_EQ(classOf(p.node(0)), WDRL_CLASS_BSPLINE);
  EXPECT_EQ(classOf(p.node(1)), WDRL_CLASS_BSPLINE);
  ASSERT_NE(p.node(1)->curve, nullptr);
  // The straight distance from (10,5) to (20,0) is about 11.18, so a span joining them has to be
  // longer than 10.
  EXPECT_GT(p.node(1)->curve->length, 10);
  EXPECT_EQ(p.node(1)->curve->curveId, -1);

  r.segmentClass = 9;
  WDRL_AddSegmentWendrel(p.get(), &r, &error);
  EXPECT_EQ(p->count, 3) << "unknown classes append nothing";
}

// Reading each segment as a record and appending it to an empty polyline must give back the same
// nodes. This ties WDRL_GetSegmentWendrel and WDRL_AddSegmentWendrel together: a field that one
// writes and the other reads differently shows up here.
TEST(WendrelAppend, SegmentRecordsRebuildTheSamePolyline) {
  Poly src;
  GEO_Point3d a = P(0, 0), b = P(10, 0), centre = P(10, 10), c = P(20, 10);
  GEO_Point3d pi = P(30, 10), d = P(40, 20);
  double r = 10, r1 = 0, r2 = 50, len = 15;
  int error = 0;
  WDRL_AddLineSegmentWendrel(src.get(), 1, 2, &a, &b, &error);
  WDRL_AddArcSegmentWendrel(src.get(), -1, 2, 9, 2, &b, &centre, &c, &r, &error);
  WDRL_AddSpiralSegmentWendrel(src.get(), 3, &c, &pi, &d, &r1, &r2, &len, &error);

  Poly copy;
  // The loop stops before the last node because no segment starts there; its point arrives as the
  // end of the final record.
  for (WendrelNode *n = src->first; n != src->last; n = n->next) {
    WendrelSegment s;
    WDRL_GetSegmentWendrel(src.get(), n, &s);
    WDRL_AddSegmentWendrel(copy.get(), &s, &error);
    ASSERT_EQ(error, WDRL_OK);
  }
  ASSERT_EQ(copy->count, src->count);
  for (int i = 0; i < src->count; ++i) {
    const WendrelNode *x = src.node(i), *y = copy.node(i);
    // Points are compared exactly, since they should pass through the record unchanged.
    EXPECT_EQ(x->point.x, y->point.x);
    EXPECT_EQ(x->point.y, y->point.y);
    EXPECT_EQ(classOf(x), classOf(y)) << i;
    EXPECT_EQ(directionOf(x), directionOf(y)) << i;
    if (i < src->count - 1) {
      ASSERT_EQ(x->curve == nullptr, y->curve == nullptr) << i;
      if (x->curve) {
        EXPECT_NEAR(x->curve->length, y->curve->length, 1e-12);
      }
    }
  }
  EXPECT_NEAR(src.node(1)->curve->length, kPi * 5, 1e-9) << "a quarter arc of radius 10";
}

TEST(WendrelAppend, DeleteSegments) {
  Poly all;
  lines(all.get(), {P(0, 0), P(10, 0), P(20, 0)});
  EXPECT_EQ(WDRL_DeleteSegmentsWendrel(0, all.get(), all->first, all->last), 1);
  EXPECT_EQ(all->count, 0);
  EXPECT_EQ(all->first, nullptr);

  Poly p;
  lines(p.get(), {P(0, 0), P(10, 0), P(20, 3), P(30, 0), P(40, 0)});
  WDRL_PutDescriptionNodeWendrel(p.node(1), "from", nullptr);
  WendrelNode *from = p.node(1), *to = p.node(3);
  EXPECT_EQ(WDRL_DeleteSegmentsWendrel(0, p.get(), to, from), 0) << "wrong order";
  EXPECT_EQ(WDRL_DeleteSegmentsWendrel(0, p.get(), from, from), 0);
  // Deleting from (10,0) to (30,0) closes the gap by moving the rest back by 20: the to node lands
  // on (10,0) and the last goes from x = 40 to 20. The to node survives and takes over index and
  // text of the from node, which leaves the list, so its pointer must not be used afterwards.
  EXPECT_EQ(WDRL_DeleteSegmentsWendrel(0, p.get(), from, to), 1);
  ASSERT_EQ(p->count, 3);
  EXPECT_EQ(p.node(1), to);
  EXPECT_EQ(to->point.x, 10) << "lands where the from node was";
  EXPECT_EQ(to->index, 2);
  EXPECT_STREQ(to->text, "from");
  EXPECT_EQ(p->last->point.x, 20);
  EXPECT_NEAR(p->extents.xmax, 20.0001, 1e-9);
  // The peak at y = 3 was inside the deleted run, so the extents have to shrink as well as shift.
  EXPECT_NEAR(p->extents.ymax, 0.0001, 1e-9);
  EXPECT_TRUE(Consistent(p.w));
}

// Insertion leaves the bare point as extents; only the computation adds 0.0001, so xmin goes from
// 2 to 1.9999. An empty polyline gets the large starting value 9.99e9, and a null error output is
// accepted by the insertion.
TEST(WendrelAppend, MinmaxOfOneNodeHasTolerance) {
  Poly p;
  GEO_Point3d a = P(2, 3);
  WDRL_InsertNodeWendrel(p.get(), nullptr, 1, &a, nullptr);
  WDRL_ComputeMinmaxWendrel(p.get());
  EXPECT_NEAR(p->extents.xmin, 1.9999, 1e-12);
  EXPECT_NEAR(p->extents.ymax, 3.0001, 1e-12);
  Poly empty;
  WDRL_ComputeMinmaxWendrel(empty.get());
  EXPECT_EQ(empty->extents.xmin, 9.99e9);
}
