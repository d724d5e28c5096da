/*
 * Exercises the library's internal helpers on small polylines: comparing two of them, opening gaps
 * in an array, packing node flags, and measuring or moving single nodes. The polylines come from
 * one builder that chains points into line segments, and the tests then alter one property at a
 * time to see which change matters. Polylines and arrays own their nodes, so the tests release
 * them at the end. The array tests also pin down what happens for a position out of range and when
 * memory runs out.
 */
#include <gtest/gtest.h>

#include "suite_testing/failing_alloc.h"
#include "wendrel_internal.h"

namespace {

// Initialises w without releasing anything, so it must not be given a polyline that still holds
// nodes. The first point is just remembered, so a list of one point would leave w empty; n points
// give n - 1 segments.
void build(Wendrel *w, std::initializer_list<GEO_Point3d> points) {
  WDRL_InitializeWendrel(w);
  const GEO_Point3d *prev = nullptr;
  for (const GEO_Point3d &p : points) {
    if (prev)
      WDRL_AddLineSegmentWendrel(w, 1, 2, prev, &p, nullptr);
    prev = &p;
  }
}

} // namespace

TEST(WendrelInternal, SameWendrels) {
  Wendrel a, b;
  build(&a, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
  build(&b, {{0, 0.00005, 5}, {10, 0, 0}, {10, 10, 0}});
  EXPECT_EQ(wdrl_SameWendrels(&a, &b), 1) << "plan coincidence, elevations ignored";

  // An offset of 0.001 already counts as a different point, while the 0.00005 above did not: the
  // tolerance lies between the two.
  b.last->point.x = 10.001;
  EXPECT_EQ(wdrl_SameWendrels(&a, &b), 0);
  b.last->point.x = 10;

  // About (10, 5) with radius 5 the segment from (10, 0) to (10, 10) is a half circle, 5 pi or
  // about 15.7 long. The length is handed in, so the two polylines can be given slightly different
  // ones.
  GEO_Point3d c{10, 5, 0};
  double r = 5, len = 15.7, len2 = 15.7002;
  WDRL_FormSegmentWendrel(&a, a.first->next, WDRL_CLASS_ARC, 1, 1, &c, &r, &r, &len, nullptr);
  EXPECT_EQ(wdrl_SameWendrels(&a, &b), 0) << "class differs";
  WDRL_FormSegmentWendrel(&b, b.first->next, WDRL_CLASS_ARC, 1, 1, &c, &r, &r, &len2, nullptr);
  EXPECT_EQ(wdrl_SameWendrels(&a, &b), 0) << "lengths 0.0002 apart";
  // Back to the same length as in a, so the direction is the one difference left.
  WDRL_FormSegmentWendrel(&b, b.first->next, WDRL_CLASS_ARC, -1, 1, &c, &r, &r, &len, nullptr);
  EXPECT_EQ(wdrl_SameWendrels(&a, &b), 0) << "direction differs";
  WDRL_FormSegmentWendrel(&b, b.first->next, WDRL_CLASS_ARC, 1, 1, &c, &r, &r, &len, nullptr);
  EXPECT_EQ(wdrl_SameWendrels(&a, &b), 1);
  b.first->flags &= ~WDRL_FLAG_VISIBLE;
  EXPECT_EQ(wdrl_SameWendrels(&a, &b), 0);

  WDRL_DeleteNodeWendrel(&b, b.last);
  EXPECT_EQ(wdrl_SameWendrels(&a, &b), 0) << "counts differ";
  WDRL_DeleteWendrel(&a);
  WDRL_DeleteWendrel(&b);
}

TEST(WendrelInternal, InsertEmptyWendrels) {
  Wendrel *array = nullptr;
  int count = 0, error = -1;
  WDRL_ReallocWendrels(2, &array, &count, &error);
  build(&array[0], {{0, 0, 0}, {1, 0, 0}});
  build(&array[1], {{0, 0, 0}, {2, 0, 0}});
  // Three elements go in before position 1: {A, B} becomes {A, empty, empty, empty, B}, and B
  // moves to position 4 with its nodes.
  wdrl_InsertEmptyWendrels(3, 1, &array, &count, &error);
  EXPECT_EQ(error, WDRL_OK);
  ASSERT_EQ(count, 5);
  EXPECT_EQ(array[0].last->point.x, 1);
  for (int i = 1; i < 4; ++i) {
    EXPECT_EQ(array[i].first, nullptr);
    EXPECT_EQ(array[i].index, -1);
  }
  EXPECT_EQ(array[4].last->point.x, 2);
  // Inserting nothing, or at position 6 of an array of 5, leaves the count alone. Position 5,
  // equal to the count, is still valid and appends.
  wdrl_InsertEmptyWendrels(0, 1, &array, &count, &error);
  wdrl_InsertEmptyWendrels(1, 6, &array, &count, &error);
  EXPECT_EQ(count, 5) << "out of range: nothing";
  wdrl_InsertEmptyWendrels(1, 5, &array, &count, &error);
  EXPECT_EQ(count, 6) << "at the end";
  WDRL_FreeWendrels(&array, &count);
}

TEST(WendrelInternal, FlagAccessorsUseTheDocumentedBits) {
  WendrelNode n{};
  wdrl_SetClass(&n, WDRL_CLASS_OVERHAUSER);
  wdrl_SetDirection(&n, -1);
  wdrl_SetVisible(&n, true);
  wdrl_SetAttrs(&n, 1, 2, 31);
  // The class sits in the lowest bits, the direction at bit 4, visibility at bit 6 and the three
  // attributes at bits 10, 15 and 20. The direction is stored plus one, so -1 is 0 and 1 is 2.
  EXPECT_EQ(n.flags, 7u | (0u << 4) | (1u << 6) | (1u << 10) | (2u << 15) | (31u << 20));
  wdrl_SetDirection(&n, 1);
  EXPECT_EQ((n.flags >> 4) & 3u, 2u);
  EXPECT_EQ(wdrl_Direction(&n), 1);
  // An attribute has five bits: 40 is 32 + 8, so 8 remains and the attribute above it keeps its
  // 31.
  wdrl_SetAttr(&n, 2, 40);
  EXPECT_EQ(wdrl_Attr(&n, 2), 8);
  EXPECT_EQ(wdrl_Attr(&n, 3), 31);
}

TEST(WendrelInternal, SegmentLengthsAndNonZeroSegment) {
  Wendrel w;
  build(&w, {{0, 0, 0}, {3, 4, 0}, {3, 4, 0}, {3, 4, 0}, {6, 8, 0}});
  EXPECT_DOUBLE_EQ(wdrl_SegmentLength(&w, w.first), 5);
  // The last node starts no segment, so its length is 0, as for a null node.
  EXPECT_EQ(wdrl_SegmentLength(&w, w.last), 0);
  EXPECT_EQ(wdrl_SegmentLength(&w, nullptr), 0);
  WendrelNode *zero = w.first->next;
  double t = -1;
  // Nodes 1 and 2 start segments of no length. The search runs forward first and finds node 3,
  // whose segment is entered at its start, so t is 0.
  EXPECT_EQ(wdrl_NonZeroSegment(&w, zero, 0.5, &t), w.last->prev);
  EXPECT_EQ(t, 0);
  // Now nothing ahead has a length, so the search falls back to the segment before, at its end: t
  // is 1.
  w.last->point = w.last->prev->point;
  EXPECT_EQ(wdrl_NonZeroSegment(&w, zero, 0.5, &t), w.first);
  EXPECT_EQ(t, 1);
  WendrelSegment s;
  WDRL_GetSegmentWendrel(&w, w.first, &s);
  EXPECT_DOUBLE_EQ(wdrl_RecordLength(&s), 5);

  GEO_Point3d q{9, 9, 0};
  // The last node's extents take in the closing segment from (3, 4) back to (0, 0), widened by
  // 0.0001 on each side.
  wdrl_ClosingExtents(&w);
  EXPECT_NEAR(w.last->extents.xmin, -0.0001, 1e-12);
  EXPECT_NEAR(w.last->extents.xmax, 3.0001, 1e-12);
  wdrl_MoveNodeKeepClosed(&w, w.first->next, &q);
  EXPECT_EQ(w.first->next->index, -1);
  EXPECT_EQ(w.first->point.x, 0) << "an inner node moves alone";
  WDRL_DeleteWendrel(&w);

  Wendrel closed;
  build(&closed, {{0, 0, 0}, {10, 0, 0}, {0, 0, 0}});
  // The two ends share a point, so moving the last node takes the first along; otherwise the
  // polyline would come open. The first node's index is reset as well.
  wdrl_MoveNodeKeepClosed(&closed, closed.last, &q);
  EXPECT_EQ(closed.first->point.x, 9);
  EXPECT_EQ(closed.last->point.x, 9);
  EXPECT_EQ(closed.first->index, -1);
  WDRL_DeleteWendrel(&closed);
}

TEST(WendrelInternal, InsertEmptyWendrelsOutOfMemoryLeavesTheArray) {
  Wendrel *array = nullptr;
  int count = 0, error = -1;
  WDRL_ReallocWendrels(1, &array, &count, &error);
  Wendrel *before = array;
  {
    // The very first allocation fails, and the block confines that to the one call.
    suite::testing::AllocationFailure fail(0);
    wdrl_InsertEmptyWendrels(2, 0, &array, &count, &error);
  }
  EXPECT_EQ(error, WDRL_ERROR_MEMORY);
  EXPECT_EQ(count, 1);
  // The caller's pointer still refers to the old array, which stays the caller's to free.
  EXPECT_EQ(array, before);
  WDRL_FreeWendrels(&array, &count);
}
