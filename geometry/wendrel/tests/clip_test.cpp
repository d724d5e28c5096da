// Hiding inside, outside and by side, slicing along a boundary and clipping polygons.
#include <cmath>

#include "test_util.h"

using wtest::lines;
using wtest::P;
using wtest::Poly;
using wtest::visibleOf;

namespace {

// Runs counter-clockwise from the lower left corner and repeats it as the fifth node, so the
// inside is on the left.
void square(Wendrel *w, double x0, double y0, double side) {
  lines(w, {P(x0, y0), P(x0 + side, y0), P(x0 + side, y0 + side), P(x0, y0 + side), P(x0, y0)});
}

// Starts from -1, so a call that leaves the area unset cannot pass for a real result.
double areaOf(const Wendrel *w) {
  double area = -1;
  GEO_Point centre{};
  int clockwise = -1;
  WDRL_AreaOfWendrel(w, &area, &centre, &clockwise);
  return area;
}

// Looks at segments by their start nodes and so leaves out the last node. Asking for false means
// that every segment is hidden, which is more than the opposite of asking for true: a polyline
// with both kinds fails either way.
bool allVisible(const Wendrel *w, bool visible) {
  for (const WendrelNode *n = w->first; n && n != w->last; n = n->next)
    if (visibleOf(n) != visible)
      return false;
  return true;
}

// A header array owned by the test.
struct Array {
  Wendrel *items = nullptr;
  int count = 0;
  // Runs on any way out of a test, including a failed assertion.
  ~Array() { WDRL_FreeWendrels(&items, &count); }
  // Good only until the array is next resized. Tests take these pointers after the clip, which can
  // add elements.
  Wendrel *at(int i) { return &items[i]; }
};

void addSquare(Array &a, double x0, double y0, double side, int32_t index) {
  int error = -1;
  WDRL_ReallocWendrels(a.count + 1, &a.items, &a.count, &error);
  // A failed assertion here leaves only this helper, not the test that called it.
  ASSERT_EQ(error, WDRL_OK);
  Wendrel *w = a.at(a.count - 1);
  square(w, x0, y0, side);
  // Index and color let a test check that the pieces of a clipped polygon take after the polygon
  // they came from.
  w->index = index;
  w->color = 3;
}

} // namespace

TEST(WendrelHide, LineAcrossASquare) {
  Poly box, w;
  square(box.get(), 0, 0, 10);
  lines(w.get(), {P(-5, 5), P(15, 5)});
  int hidden = -1, error = -1;
  // Starts as a real node, so the null check below proves that the call sets it.
  WendrelNode *unsupported = w->first;
  EXPECT_EQ(WDRL_HideWendrel(box.get(), w.get(), 1, &hidden, &unsupported, &error), 1);
  EXPECT_EQ(hidden, 1);
  EXPECT_EQ(unsupported, nullptr);
  EXPECT_EQ(error, WDRL_OK);
  // Broken at x = 0 and x = 10, giving -5, 0, 10, 15. Mode 1 hides the part inside the box, which
  // is the segment starting at node 1.
  ASSERT_EQ(w->count, 4);
  EXPECT_NEAR(w.node(1)->point.x, 0, 1e-9);
  EXPECT_NEAR(w.node(2)->point.x, 10, 1e-9);
  EXPECT_TRUE(visibleOf(w.node(0)));
  EXPECT_FALSE(visibleOf(w.node(1)));
  EXPECT_TRUE(visibleOf(w.node(2)));

  Poly v;
  // A fresh line, as the first has already been broken and partly hidden. Mode -1 hides the
  // opposite parts, the two ends outside.
  lines(v.get(), {P(-5, 5), P(15, 5)});
  EXPECT_EQ(WDRL_HideWendrel(box.get(), v.get(), -1, &hidden, &unsupported, &error), 1);
  EXPECT_FALSE(visibleOf(v.node(0)));
  EXPECT_TRUE(visibleOf(v.node(1)));
  EXPECT_FALSE(visibleOf(v.node(2)));
}

TEST(WendrelHide, LineWhollyInside) {
  Poly box;
  square(box.get(), 0, 0, 10);
  {
    Poly w;
    lines(w.get(), {P(2, 2), P(8, 3), P(5, 7)});
    int hidden = -1, error = -1;
    WendrelNode *unsupported = nullptr;
    // Nothing crosses the box, so the return value is 0 in both modes. Whether anything was hidden
    // is told by hidden alone, which is 0 for mode -1 and 1 for mode 1.
    EXPECT_EQ(WDRL_HideWendrel(box.get(), w.get(), -1, &hidden, &unsupported, &error), 0);
    EXPECT_EQ(hidden, 0);
    EXPECT_TRUE(allVisible(w.get(), true));
    EXPECT_EQ(WDRL_HideWendrel(box.get(), w.get(), 1, &hidden, &unsupported, &error), 0);
    EXPECT_EQ(hidden, 1);
    EXPECT_TRUE(allVisible(w.get(), false));
  }
  {
    // Starting on the boundary: decided by the first node off it.
    Poly w;
    // (0, 5) lies on the left side of the box and decides nothing. (-3, 6) is outside, so mode -1
    // hides the whole line.
    lines(w.get(), {P(0, 5), P(-3, 6), P(-4, 9)});
    int hidden = -1, error = -1;
    WendrelNode *unsupported = nullptr;
    WDRL_HideWendrel(box.get(), w.get(), -1, &hidden, &unsupported, &error);
    EXPECT_EQ(hidden, 1);
    EXPECT_TRUE(allVisible(w.get(), false));
  }
}

TEST(WendrelHide, BySideOfAnotherPolyline) {
  // A zigzag crossing the x axis three times, broken against it, hides its runs below.
  Poly axis, w;
  lines(axis.get(), {P(0, 0), P(40, 0)});
  lines(w.get(), {P(0, 5), P(10, -5), P(20, 5), P(30, -5), P(40, 5)});
  int broken = 0, error = -1;
  WendrelNode *unsupported = nullptr;
  // Breaking comes first so that each run starts and ends at a node on the axis; no segment then
  // lies on both sides. The crossings at x = 5, 15, 25 and 35 bring the five nodes to nine.
  WDRL_WendrelBreakWendrel(0, 0, axis.get(), w.get(), w->first, w->last, &broken, &unsupported,
                           &error);
  ASSERT_EQ(broken, 1);
  ASSERT_EQ(w->count, 9);
  // Right of the axis (running east) is below it; the ends before the first and after the
  // last crossing are not looked at.
  EXPECT_EQ(WDRL_HideSideOfWendrel(1, axis.get(), w.get()), 1);
  // Nodes now stand every 5 units from 0 to 40. The runs below the axis are 5 to 15 and 25 to 35,
  // two segments each.
  const bool expected[8] = {true, false, false, true, true, false, false, true};
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(visibleOf(w.node(i)), expected[i]) << i;
}

TEST(WendrelSlice, ParcelByALineWithKeep) {
  Poly parcel, cut;
  square(parcel.get(), 0, 0, 10);
  lines(cut.get(), {P(5, -5), P(5, 15)});
  Wendrel *pieces = nullptr;
  int count = 0, error = -1;
  // Right of the line running north: the east half goes.
  ASSERT_EQ(WDRL_SliceWendrel(1, 1, cut.get(), parcel.get(), &pieces, &count, &error), 1);
  EXPECT_EQ(error, WDRL_OK);
  EXPECT_TRUE(wtest::Consistent(parcel.w));
  EXPECT_EQ(WDRL_ClosedWendrel(parcel.get()), 1);
  // Both halves are 5 by 10, so area cannot tell them apart. The extents do: the parcel ends at x
  // = 5 and the piece starts there.
  EXPECT_NEAR(areaOf(parcel.get()), 50, 1e-9);
  EXPECT_NEAR(parcel->extents.xmax, 5, 1e-3);
  EXPECT_NEAR(parcel->extents.xmin, 0, 1e-3);
  ASSERT_EQ(count, 1);
  EXPECT_TRUE(wtest::Consistent(pieces[0]));
  EXPECT_EQ(WDRL_ClosedWendrel(&pieces[0]), 1);
  EXPECT_NEAR(areaOf(&pieces[0]), 50, 1e-9);
  EXPECT_NEAR(pieces[0].extents.xmin, 5, 1e-3);
  EXPECT_TRUE(allVisible(&pieces[0], true));
  // The call allocates the pieces and the caller has to free them.
  WDRL_FreeWendrels(&pieces, &count);
}

TEST(WendrelSlice, ClosedBoundaryCutsACorner) {
  // The square's corner inside the second square is replaced by that square's course.
  Poly parcel, boundary;
  square(parcel.get(), 0, 0, 10);
  square(boundary.get(), 6, 6, 10);
  Wendrel *pieces = nullptr;
  int count = 0, error = -1;
  // With a closed boundary the same arguments take away what is inside it, although the boundary
  // runs counter-clockwise and its right is the outside.
  ASSERT_EQ(WDRL_SliceWendrel(1, 1, boundary.get(), parcel.get(), &pieces, &count, &error), 1);
  EXPECT_EQ(error, WDRL_OK);
  EXPECT_TRUE(wtest::Consistent(parcel.w));
  EXPECT_EQ(WDRL_ClosedWendrel(parcel.get()), 1);
  // The squares overlap from 6 to 10 both ways, 4 * 4 = 16, which is what the parcel loses and the
  // piece holds.
  EXPECT_NEAR(areaOf(parcel.get()), 100 - 16, 1e-9);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(WDRL_ClosedWendrel(&pieces[0]), 1);
  EXPECT_NEAR(areaOf(&pieces[0]), 16, 1e-9);
  // The boundary itself is not changed.
  EXPECT_EQ(boundary->count, 5);
  WDRL_FreeWendrels(&pieces, &count);
}

TEST(WendrelSlice, NothingToCut) {
  Poly parcel, cut;
  square(parcel.get(), 0, 0, 10);
  // The parcel ends at x = 10, well to the left of this line, so there is nothing on the side to
  // be removed.
  lines(cut.get(), {P(20, -5), P(20, 15)});
  Wendrel *pieces = nullptr;
  int count = 0, error = -1;
  EXPECT_EQ(WDRL_SliceWendrel(1, 1, cut.get(), parcel.get(), &pieces, &count, &error), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(parcel->count, 5);
}

TEST(WendrelClip, InnerSquareGivesAKeyhole) {
  Array a;
  addSquare(a, 0, 0, 10, 41);
  addSquare(a, 100, 100, 1, 42); // an element after the polygon
  Poly clipper;
  square(clipper.get(), 3, 3, 3);
  int last = -1, error = -1;
  WDRL_WendrelClipWendrel(clipper.get(), 0, &last, &a.items, &a.count, &error);
  EXPECT_EQ(error, WDRL_OK);
  // last is the place of the polygon's final piece. The inner square goes in right after the
  // keyhole, which moves the unrelated element from 1 to 2.
  ASSERT_EQ(last, 1);
  ASSERT_EQ(a.count, 3);
  Wendrel *keyhole = a.at(0), *inner = a.at(1);
  EXPECT_TRUE(wtest::Consistent(*keyhole));
  EXPECT_EQ(WDRL_ClosedWendrel(keyhole), 1);
  EXPECT_TRUE(allVisible(keyhole, false));
  // One closed outline takes in both the outer square and the hole, so its area is 100 - 9 = 91.
  EXPECT_NEAR(areaOf(keyhole), 91, 1e-9);
  EXPECT_EQ(keyhole->index, 41);
  EXPECT_EQ(WDRL_ClosedWendrel(inner), 1);
  EXPECT_TRUE(allVisible(inner, true));
  EXPECT_NEAR(areaOf(inner), 9, 1e-9);
  EXPECT_EQ(inner->index, 41);
  EXPECT_EQ(inner->color, 3);
  EXPECT_EQ(a.at(2)->index, 42);
}

TEST(WendrelClip, ConcaveClipperAroundTheCentre) {
  // A U-shaped clipper whose extents' centre lies in the polygon while the clipper does not:
  // the two are apart and the polygon stays whole and hidden.
  Array a;
  // Covers 4 to 6 both ways and so contains (5, 5), the centre of the U's extents, but sits in the
  // notch between x = 2 and x = 8 above y = 2.
  addSquare(a, 4, 4, 2, 7);
  Poly u;
  lines(u.get(), {P(0, 0), P(10, 0), P(10, 10), P(8, 10), P(8, 2), P(2, 2), P(2, 10), P(0, 10),
                  P(0, 0)});
  int last = -1, error = -1;
  WDRL_WendrelClipWendrel(u.get(), 0, &last, &a.items, &a.count, &error);
  EXPECT_EQ(error, WDRL_OK);
  EXPECT_EQ(last, 0);
  ASSERT_EQ(a.count, 1);
  EXPECT_TRUE(allVisible(a.at(0), false));
  EXPECT_NEAR(areaOf(a.at(0)), 4, 1e-9);
}

TEST(WendrelClip, PolygonInsideTheClipperStaysVisible) {
  Array a;
  addSquare(a, 4, 4, 2, 7);
  Poly clipper;
  square(clipper.get(), 0, 0, 10);
  int last = -1, error = -1;
  WDRL_WendrelClipWendrel(clipper.get(), 0, &last, &a.items, &a.count, &error);
  // With no crossing there is nothing to split: the polygon remains the only element and its own
  // last piece.
  EXPECT_EQ(last, 0);
  ASSERT_EQ(a.count, 1);
  EXPECT_TRUE(allVisible(a.at(0), true));
}

TEST(WendrelClip, OverlappingSquares) {
  Array a;
  addSquare(a, 0, 0, 10, 41);
  addSquare(a, 100, 100, 1, 42);
  Poly clipper;
  square(clipper.get(), 5, 5, 10);
  int last = -1, error = -1;
  WDRL_WendrelClipWendrel(clipper.get(), 0, &last, &a.items, &a.count, &error);
  EXPECT_EQ(error, WDRL_OK);
  ASSERT_EQ(last, 1);
  ASSERT_EQ(a.count, 3);
  // The order of the two pieces is not relied on. Each is sorted by its visibility, and the
  // overlap of 5 * 5 = 25 must be the visible one, leaving 75 hidden.
  double visibleArea = 0, hiddenArea = 0;
  for (int i = 0; i < 2; ++i) {
    Wendrel *piece = a.at(i);
    EXPECT_TRUE(wtest::Consistent(*piece));
    EXPECT_EQ(WDRL_ClosedWendrel(piece), 1) << i;
    EXPECT_EQ(piece->index, 41);
    bool visible = allVisible(piece, true);
    // A piece may not be part visible and part hidden, or its area would be credited to the wrong
    // side.
    EXPECT_TRUE(visible || allVisible(piece, false)) << i;
    (visible ? visibleArea : hiddenArea) = areaOf(piece);
  }
  EXPECT_NEAR(visibleArea, 25, 1e-9);
  EXPECT_NEAR(hiddenArea, 75, 1e-9);
  EXPECT_EQ(a.at(2)->index, 42);
  EXPECT_EQ(clipper->count, 5);
}

TEST(WendrelClip, AllocationFailureKeepsThePolygon) {
  long failures = 0;
  for (long k = 0; k < 5000; ++k) {
    Array a;
    addSquare(a, 0, 0, 10, 41);
    Poly clipper;
    square(clipper.get(), 5, 5, 10);
    int last = -1, error = -1;
    // Counting starts afresh just before the clip, so that a count above k below means the call
    // asked for more than the k allocations it was granted.
    suite::testing::ResetAllocationCount();
    suite::testing::FailAllocationsAfter(k);
    WDRL_WendrelClipWendrel(clipper.get(), 0, &last, &a.items, &a.count, &error);
    // Switched off before the checks, which must be able to allocate, as must the next round's
    // fixtures.
    suite::testing::StopFailingAllocations();
    bool failed = suite::testing::AllocationCount() > k;
    EXPECT_EQ(error, failed ? WDRL_ERROR_MEMORY : WDRL_OK) << k;
    for (int i = 0; i < a.count; ++i)
      EXPECT_TRUE(wtest::Consistent(*a.at(i)));
    if (!failed) {
      EXPECT_EQ(a.count, 2);
      break;
    }
    ++failures;
    // The polygon's outline is still all there.
    ASSERT_GE(a.count, 1);
    EXPECT_EQ(WDRL_ClosedWendrel(a.at(0)), 1) << k;
    // After a failure the first element must still enclose the full 100, not just the 25 or 75 of
    // a half-finished split.
    EXPECT_NEAR(areaOf(a.at(0)), 100, 1e-9) << k;
  }
  EXPECT_GT(failures, 0);
}
