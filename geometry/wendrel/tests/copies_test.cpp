/*
 * Checks copying, clearing, swapping and moving of whole polylines, and the handling of arrays of
 * them. Most tests compare a result with its source, either to show that nodes, texts and curve
 * data are separate or that the same nodes have only changed owner. The array test is one long
 * sequence in which each step relies on the order and count left by the step before.
 */
#include <cstring>

#include "test_util.h"

using namespace wtest;

namespace {

// The top side, from (10,10) to (0,10), becomes a counterclockwise half circle about (5,10). It
// bulges outwards through (5,15), so the shape reaches y = 15 while its nodes stop at y = 10, and
// extents taken from nodes alone would be too small.
void closedSquareWithArc(Wendrel *w) {
  lines(w, {P(0, 0), P(10, 0), P(10, 10), P(0, 10), P(0, 0)});
  GEO_Point3d c = P(5, 10);
  double r = 5, len = 5 * kPi;
  int error = 0;
  WDRL_FormSegmentWendrel(w, w->first->next->next, WDRL_CLASS_ARC, -1, 12, &c, &r, &r, &len,
                          &error);
}

} // namespace

// Deleting empties the polyline but leaves the header usable: nodes, ends, cursor, count and
// extents are reset, while color, index and curve definition survive for refilling.
TEST(WendrelCopies, DeleteKeepsAttributes) {
  Poly p;
  lines(p.get(), {P(0, 0), P(1, 0), P(2, 0)});
  WDRL_PutDescriptionNodeWendrel(p->first, "text", nullptr);
  p->color = 3;
  p->index = 8;
  p->curveDefinition = 2000;
  WDRL_DeleteWendrel(p.get());
  EXPECT_EQ(p->first, nullptr);
  EXPECT_EQ(p->last, nullptr);
  EXPECT_EQ(p->cursor, nullptr);
  EXPECT_EQ(p->count, 0);
  EXPECT_EQ(p->extents.xmin, 9.99e9);
  EXPECT_EQ(p->color, 3);
  EXPECT_EQ(p->index, 8);
  EXPECT_EQ(p->curveDefinition, 2000);
}

TEST(WendrelCopies, CopyIsDeep) {
  Poly src;
  closedSquareWithArc(src.get());
  WDRL_PutDescriptionNodeWendrel(src.node(1), "corner", nullptr);
  src->color = 4;
  src->fillColor = 2;
  src->mod = 1;
  src->index = 11;
  src->cursor = src.node(2);
  // The link only has to be a recognisable address. It is copied as it is, so both nodes point to
  // the same object, in contrast to text and curve data, which get their own storage.
  src.node(1)->link = &src;
  src.node(1)->station = 10;
  src.node(1)->code = 6;

  Poly dst;
  int error = -1;
  WDRL_CopyWendrel(dst.get(), src.get(), &error);
  EXPECT_EQ(error, WDRL_OK);
  ASSERT_EQ(dst->count, 5);
  EXPECT_TRUE(Consistent(dst.w));
  EXPECT_EQ(dst->color, 4);
  EXPECT_EQ(dst->fillColor, 2);
  EXPECT_EQ(dst->mod, 1u);
  EXPECT_EQ(dst->index, 11);
  // The cursor is carried over by position: it must point to the third node of the copy, not to
  // the source's node.
  EXPECT_EQ(dst->cursor, dst.node(2));
  EXPECT_EQ(std::memcmp(&dst->extents, &src->extents, sizeof(GEO_Rect)), 0);
  for (int i = 0; i < 5; ++i) {
    EXPECT_NE(dst.node(i), src.node(i));
    EXPECT_EQ(dst.node(i)->flags, src.node(i)->flags);
    EXPECT_EQ(dst.node(i)->point.x, src.node(i)->point.x);
  }
  EXPECT_EQ(dst.node(1)->link, &src);
  EXPECT_EQ(dst.node(1)->station, 10);
  EXPECT_EQ(dst.node(1)->code, 6u);
  ASSERT_NE(dst.node(1)->text, nullptr);
  EXPECT_NE(dst.node(1)->text, src.node(1)->text);
  EXPECT_STREQ(dst.node(1)->text, "corner");
  ASSERT_NE(dst.node(2)->curve, nullptr);
  EXPECT_NE(dst.node(2)->curve, src.node(2)->curve);
  EXPECT_EQ(dst.node(2)->curve->curveId, 12);

  // Changing the copy leaves the source alone.
  dst.node(2)->curve->value1 = 99;
  EXPECT_EQ(src.node(2)->curve->value1, 5);
}

TEST(WendrelCopies, CopyOfEmptyKeepsAttributesAndExtents) {
  Poly src;
  src->color = 9;
  // These extents match no geometry, so finding 3 in the copy shows that they were copied and not
  // computed from the empty list.
  src->extents = GEO_Rect{1, 2, 3, 4};
  Poly dst;
  int error = -1;
  WDRL_CopyWendrel(dst.get(), src.get(), &error);
  EXPECT_EQ(error, WDRL_OK);
  EXPECT_EQ(dst->count, 0);
  EXPECT_EQ(dst->color, 9);
  EXPECT_EQ(dst->extents.xmax, 3);
}

TEST(WendrelCopies, CopyNodesRunsAcrossTheEndOfAClosedPolyline) {
  Poly src;
  closedSquareWithArc(src.get()); // (0,0) (10,0) (10,10) (0,10) (0,0)
  Poly dst;
  int error = -1;
  // The run goes from node 3 past the end to node 1. The closing node and the first node share the
  // point (0,0) and both are copied, giving (0,10), (0,0), (0,0), (10,0).
  WDRL_CopyNodesWendrel(dst.get(), nullptr, src.get(), src.node(3), src.node(1), &error);
  EXPECT_EQ(error, WDRL_OK);
  ASSERT_EQ(dst->count, 4);
  EXPECT_EQ(dst.node(0)->point.y, 10);
  EXPECT_EQ(dst.node(1)->point.x, 0);
  EXPECT_EQ(dst.node(2)->point.x, 0) << "wrapped to the first node";
  EXPECT_EQ(dst.node(3)->point.x, 10);
  EXPECT_EQ(dst->extents.xmin, src.node(3)->extents.xmin) << "an empty target takes the first";
  EXPECT_TRUE(Consistent(dst.w));

  // A target that is not empty keeps its extents; copies go after the given node.
  Poly more;
  lines(more.get(), {P(100, 100), P(200, 100)});
  GEO_Rect before = more->extents;
  WDRL_CopyNodesWendrel(more.get(), more->first, src.get(), src.node(1), src.node(2), &error);
  ASSERT_EQ(more->count, 4);
  EXPECT_EQ(more.node(1)->point.x, 10);
  EXPECT_EQ(more.node(3)->point.x, 200);
  EXPECT_EQ(more->extents.xmin, before.xmin);

  // A run that never meets its end node copies at most the source's count.
  Poly other;
  lines(other.get(), {P(0, 0), P(1, 1)});
  Poly capped;
  // The end node belongs to another polyline, so the wrapping run cannot meet it. Stopping after
  // the source's five nodes is what keeps the copy from going round without end.
  WDRL_CopyNodesWendrel(capped.get(), nullptr, src.get(), src->first, other->first, &error);
  EXPECT_EQ(capped->count, src->count);
}

TEST(WendrelArrays, ReallocDeleteCopyReverseFree) {
  Wendrel *array = nullptr;
  int count = 0, error = -1;
  WDRL_ReallocWendrels(3, &array, &count, &error);
  ASSERT_EQ(error, WDRL_OK);
  ASSERT_EQ(count, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(array[i].count, 0);
    EXPECT_EQ(array[i].index, -1);
    lines(&array[i], {P(i, 0), P(i, 1)});
    array[i].index = i;
  }
  Wendrel *same = array;
  WDRL_ReallocWendrels(3, &array, &count, &error);
  EXPECT_EQ(array, same) << "same count does nothing";

  // Growing keeps the first three polylines with their nodes and sets up the new ones with index
  // -1. The array pointer is passed by address because it may change, so older pointers into the
  // array should not be kept.
  WDRL_ReallocWendrels(5, &array, &count, &error);
  ASSERT_EQ(count, 5);
  EXPECT_EQ(array[2].index, 2);
  EXPECT_EQ(array[2].first->point.x, 2);
  EXPECT_EQ(array[4].index, -1);

  Wendrel *copy = nullptr;
  int copyCount = -1;
  WDRL_CopyWendrels(&copy, &copyCount, array, count, &error);
  ASSERT_EQ(error, WDRL_OK);
  ASSERT_EQ(copyCount, 5);
  EXPECT_NE(copy[1].first, array[1].first);
  EXPECT_EQ(copy[1].first->point.x, 1);

  // The indices 0, 1, 2 become 2, 1, 0. The next three calls have a single entry, a reversed range
  // and a negative start, and each leaves the order as it is.
  WDRL_ReverseWendrels(array, 0, 2);
  EXPECT_EQ(array[0].index, 2);
  EXPECT_EQ(array[0].first->point.x, 2) << "nodes stay with their headers";
  EXPECT_EQ(array[2].index, 0);
  WDRL_ReverseWendrels(array, 1, 1);
  WDRL_ReverseWendrels(array, 2, 1);
  WDRL_ReverseWendrels(array, -1, 2);
  EXPECT_EQ(array[0].index, 2);

  // Two entries from position 4 would end at 6, beyond the count of 5, so the request is refused
  // whole and not shortened.
  WDRL_DeleteWendrels(2, 4, array, &count);
  EXPECT_EQ(count, 5) << "beyond the count: nothing";
  WDRL_DeleteWendrels(0, 0, array, &count);
  EXPECT_EQ(count, 5);
  // Removes the two entries at the front, so the one with index 0 moves to the start. The array
  // keeps its size and only the count drops, which is why slot 3 can still be read.
  WDRL_DeleteWendrels(2, 0, array, &count);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(array[0].index, 0);
  EXPECT_EQ(array[0].first->point.x, 0);
  EXPECT_EQ(array[3].first, nullptr) << "the vacated slots hold no second references";

  WDRL_ReallocWendrels(0, &array, &count, &error);
  EXPECT_EQ(array, nullptr);
  EXPECT_EQ(count, 0);
  WDRL_FreeWendrels(&copy, &copyCount);
  EXPECT_EQ(copy, nullptr);
  EXPECT_EQ(copyCount, 0);
  // A second call finds a null array and a count of 0, and must cope with that.
  WDRL_FreeWendrels(&copy, &copyCount);

  WDRL_CopyWendrels(&copy, &copyCount, nullptr, 0, &error);
  EXPECT_EQ(copy, nullptr);
  EXPECT_EQ(copyCount, 0);
}

TEST(WendrelMoves, TranslateAndShift) {
  Poly p;
  closedSquareWithArc(p.get());
  GEO_Point3d v = P(100, 200, 3);
  GEO_Rect before = p->extents;
  WDRL_TranslateWendrel(p.get(), p->first, p->last, &v);
  EXPECT_EQ(p->first->point.x, 100);
  EXPECT_EQ(p->first->point.z, 3);
  // The arc's centre has to move with the nodes: (5,10) becomes (105,210), and z rises by 3.
  EXPECT_EQ(p.node(2)->curve->point.x, 105);
  EXPECT_EQ(p.node(2)->curve->point.y, 210);
  EXPECT_EQ(p.node(2)->curve->point.z, 3);
  EXPECT_NEAR(p->extents.xmin, before.xmin + 100, 1e-9);
  EXPECT_NEAR(p->extents.ymax, before.ymax + 200, 1e-9);
  EXPECT_NEAR(p.node(2)->extents.ymax, 215.0001, 1e-9);

  Poly q;
  lines(q.get(), {P(0, 0), P(10, 0), P(20, 0), P(30, 0)});
  // Each component is below 0.0001, though the vector's length is about 0.000127. Nothing moves,
  // so the limit applies to each component and not to the length.
  GEO_Point3d tiny = P(0.00009, -0.00009, 0);
  WDRL_ShiftWendrel(q.get(), q.node(1), q.node(2), &tiny);
  EXPECT_EQ(q.node(1)->point.x, 10) << "under the tolerance nothing moves";
  GEO_Point3d up = P(0, 5, 0);
  WDRL_ShiftWendrel(q.get(), q.node(1), q.node(2), &up);
  EXPECT_EQ(q.node(1)->point.y, 5);
  EXPECT_EQ(q.node(2)->point.y, 5);
  EXPECT_EQ(q->last->point.y, 0);
  // The segments into and out of the run are measured again.
  EXPECT_NEAR(q->first->extents.ymax, 5.0001, 1e-9);
  EXPECT_NEAR(q.node(2)->extents.ymin, -0.0001, 1e-9);
  EXPECT_NEAR(q->extents.ymax, 5.0001, 1e-9);
  // Exactly 0.0001 counts as a move; only smaller shifts are ignored.
  GEO_Point3d edge = P(0.0001, 0, 0);
  WDRL_ShiftWendrel(q.get(), q->last, q->last, &edge);
  EXPECT_EQ(q->last->point.x, 30.0001);
  // With a null start node the call does nothing, so the last node stays at y = 0.
  WDRL_TranslateWendrel(q.get(), nullptr, q->last, &up);
  EXPECT_EQ(q->last->point.y, 0);
}

// The swap exchanges headers, not nodes, so a node pointer taken before remains valid but belongs
// to the other polyline afterwards.
TEST(WendrelMoves, SwapExchangesEverything) {
  Poly a, b;
  lines(a.get(), {P(0, 0), P(1, 0)});
  a->color = 1;
  b->color = 2;
  WendrelNode *firstA = a->first;
  WDRL_SwapWendrel(a.get(), b.get());
  EXPECT_EQ(a->first, nullptr);
  EXPECT_EQ(a->color, 2);
  EXPECT_EQ(b->first, firstA);
  EXPECT_EQ(b->count, 2);
  EXPECT_EQ(b->color, 1);
}
