// Offsets: corners by trimming and extending, arcs, collapsing segments, offsets that do not
// meet, spirals as chords, expansion of closed polylines and one segment as a polyline.
#include <cmath>
#include <vector>

#include "test_util.h"

using namespace wtest;

namespace {

struct XY {
  double x, y;
};

// The count is asserted first so that the walk cannot run past the last node. Offset nodes must
// also carry index -1 rather than an index from the source.
void expectPoints(const Wendrel &w, const std::vector<XY> &want) {
  ASSERT_EQ(w.count, static_cast<int>(want.size()));
  const WendrelNode *n = w.first;
  for (std::size_t i = 0; i < want.size(); ++i, n = n->next) {
    EXPECT_NEAR(n->point.x, want[i].x, 1e-9) << "node " << i;
    EXPECT_NEAR(n->point.y, want[i].y, 1e-9) << "node " << i;
    EXPECT_EQ(n->index, -1);
  }
}

// Direction 1 is clockwise and -1 counterclockwise. The 5 is the curve id, which
// ArcRadiusFollowsTheDirection looks for in the offset.
void arc(Wendrel *w, int direction, GEO_Point3d s, GEO_Point3d c, GEO_Point3d e, double r) {
  int error = -1;
  WDRL_AddArcSegmentWendrel(w, direction, 1, 5, 2, &s, &c, &e, &r, &error);
  ASSERT_EQ(error, WDRL_OK);
}

// The area comes back positive for either sense, as the expansion test relies on; the sense is
// returned separately.
double areaOf(const Wendrel *w) {
  double area = 0;
  GEO_Point centre{};
  int clockwise = 0;
  WDRL_AreaOfWendrel(w, &area, &centre, &clockwise);
  return area;
}

} // namespace

TEST(WendrelOffset, CornerIsTheCrossingOfTheOffsetLines) {
  struct Case {
    double d;
    // A positive distance lies to the right of travel. Going east and then north, 1 to the right
    // gives the lines y = -1 and x = 11, which cross at (11, -1); -1 gives y = 1 and x = 9. The
    // free ends move square to their segments.
    std::vector<XY> want;
  } cases[] = {{1, {{0, -1}, {11, -1}, {11, 10}}}, {-1, {{0, 1}, {9, 1}, {9, 10}}}};
  for (const Case &c : cases) {
    Poly src, out;
    lines(src.get(), {P(0, 0, 3), P(10, 0, 4), P(10, 10, 5)});
    int error = -1;
    WDRL_OffsetWendrel(src.get(), out.get(), c.d, 0, &error);
    EXPECT_EQ(error, WDRL_OK);
    ASSERT_TRUE(Consistent(out.w));
    expectPoints(out.w, c.want);
    EXPECT_EQ(out.node(1)->point.z, 4) << "the joint keeps the source elevation";
    // The mark tells which source segments survived in the offset; the tests that drop a segment
    // expect its start node unmarked.
    for (WendrelNode *n = src->first; n; n = n->next)
      EXPECT_TRUE(n->flags & WDRL_FLAG_MARK);
    EXPECT_NEAR(out->extents.xmax, 10 + c.d, 1e-3);
  }
}

TEST(WendrelOffset, ClosedSquareStartsAndEndsAtTheSameJoint) {
  Poly src, out;
  lines(src.get(), {P(0, 0), P(0, 10), P(10, 10), P(10, 0), P(0, 0)});
  int error = -1;
  WDRL_OffsetWendrel(src.get(), out.get(), 2, 0, &error); // right of a clockwise square: in
  // The first point is the joint (2, 2) of the last and first sides, not the square offset (2, 0)
  // of an open end. The side shrinks by 2 at both ends, to 6, hence the area of 36.
  expectPoints(out.w, {{2, 2}, {2, 8}, {8, 8}, {8, 2}, {2, 2}});
  EXPECT_NEAR(areaOf(out.get()), 36, 1e-9);
}

TEST(WendrelOffset, ArcRadiusFollowsTheDirection) {
  // Clockwise quarter circle about the origin: its right side is towards the centre.
  Poly src, out;
  arc(src.get(), 1, P(0, 10), P(0, 0), P(10, 0), 10);
  int error = -1;
  WDRL_OffsetWendrel(src.get(), out.get(), 2, 0, &error);
  expectPoints(out.w, {{0, 8}, {8, 0}});
  EXPECT_EQ(classOf(out->first), WDRL_CLASS_ARC);
  EXPECT_EQ(directionOf(out->first), 1);
  // Radius 10 - 2 = 8, and a quarter circle of it is 8 * pi / 2 = 4 * pi long.
  EXPECT_NEAR(out->first->curve->value1, 8, 1e-12);
  EXPECT_NEAR(out->first->curve->length, 4 * kPi, 1e-9);
  EXPECT_EQ(out->first->curve->curveId, 5);

  Poly ccw, grown;
  arc(ccw.get(), -1, P(10, 0), P(0, 0), P(0, 10), 10);
  WDRL_OffsetWendrel(ccw.get(), grown.get(), 2, 0, &error);
  ASSERT_EQ(grown->count, 2);
  // Counterclockwise, the right side faces away from the centre, so the same distance gives 10 + 2
  // = 12.
  EXPECT_NEAR(grown->first->curve->value1, 12, 1e-12);

  Poly gone;
  WDRL_OffsetWendrel(src.get(), gone.get(), 12, 0, &error);
  EXPECT_EQ(gone->count, 0) << "a radius below zero is degenerate";
  // This source has been offset before, so the check also demands that no mark is left from the
  // earlier call.
  EXPECT_FALSE(src->first->flags & WDRL_FLAG_MARK);
}

TEST(WendrelOffset, CollapsingChamferIsDropped) {
  // East, a short chamfer to the north-east, then north; offset 2 to the inside (left).
  Poly src, out;
  lines(src.get(), {P(0, 0), P(10, 0), P(11, 1), P(11, 11)});
  int error = -1;
  WDRL_OffsetWendrel(src.get(), out.get(), -2, 0, &error);
  // The offset lines y = 2 and x = 9 cross at (9, 2). The chamfer's offset would meet them at
  // about (9.17, 2) and (9, 1.83) and so run backwards, which is why it is dropped and its
  // neighbours are joined directly.
  expectPoints(out.w, {{0, 2}, {9, 2}, {9, 11}});
  EXPECT_FALSE(src.node(1)->flags & WDRL_FLAG_MARK);
  EXPECT_TRUE(src.node(0)->flags & WDRL_FLAG_MARK);
  EXPECT_TRUE(src.node(2)->flags & WDRL_FLAG_MARK);
}

TEST(WendrelOffset, ParallelOffsetsDropTheShorter) {
  // East 10, back west 5 (its offset lies on the other side), then north.
  Poly src, out;
  lines(src.get(), {P(0, 0), P(10, 0), P(5, 0), P(5, 10)});
  int error = -1;
  WDRL_OffsetWendrel(src.get(), out.get(), 1, 0, &error);
  // The offsets of the first two segments, y = -1 and y = 1, never cross, so there is no joint
  // between them. The one 5 long gives way to the one 10 long, which then meets x = 6 at (6, -1).
  expectPoints(out.w, {{0, -1}, {6, -1}, {6, 10}});
  EXPECT_FALSE(src.node(1)->flags & WDRL_FLAG_MARK);
}

TEST(WendrelOffset, LineThenArcThatDoNotMeetGetAConnectingLine) {
  // The arc leaves (10, 0) clockwise about (13, 4), radius 5, to (9, 7).
  Poly src, out;
  lines(src.get(), {P(0, 0), P(10, 0)});
  arc(src.get(), 1, P(10, 0), P(13, 4), P(9, 7), 5);
  int error = -1;
  WDRL_OffsetWendrel(src.get(), out.get(), 1, 0, &error);
  // The arc's radius drops to 4, so its lowest possible point is y = 0 and the line y = -1 cannot
  // reach it. Both keep their own offset ends, (10, -1) and (13 - 3 * 0.8, 4 - 4 * 0.8) = (10.6,
  // 0.8), and a line bridges the gap.
  expectPoints(out.w, {{0, -1}, {10, -1}, {10.6, 0.8}, {9.8, 6.4}});
  EXPECT_EQ(classOf(out.node(0)), WDRL_CLASS_LINE);
  EXPECT_EQ(classOf(out.node(1)), WDRL_CLASS_LINE);
  EXPECT_EQ(classOf(out.node(2)), WDRL_CLASS_ARC);
  EXPECT_NEAR(out.node(2)->curve->value1, 4, 1e-12);
  EXPECT_NEAR(out.node(2)->curve->length, 2 * kPi, 1e-9);
}

TEST(WendrelOffset, SpiralBecomesChords) {
  struct Case {
    int density, chords;
  } cases[] = {{0, 20}, {2, 11}};
  for (const Case &c : cases) {
    Poly src, out;
    GEO_Point3d a = P(0, 0), pi = P(10, 0), e = P(20, -5);
    // A radius of 0 stands for the straight end of the spiral.
    double r1 = 0, r2 = 100, len = 21;
    int error = 0;
    WDRL_AddSpiralSegmentWendrel(src.get(), 3, &a, &pi, &e, &r1, &r2, &len, &error);
    double start = 0;
    WDRL_StationPlanWendrel(src.get(), 0, &start, &error);
    WDRL_OffsetWendrel(src.get(), out.get(), 1, c.density, &error);
    EXPECT_EQ(error, WDRL_OK);
    ASSERT_EQ(out->count, c.chords + 1);
    for (WendrelNode *n = out->first; n != out->last; n = n->next)
      EXPECT_EQ(classOf(n), WDRL_CLASS_LINE);
    EXPECT_NEAR(out->first->point.y, -1, 1e-9) << "start offset to the right of the tangent";
  }
}

TEST(WendrelOffset, ParabolaKeepsBothTangentLengths) {
  Poly src, out;
  GEO_Point3d a = P(0, 0), pi = P(10, 0), e = P(30, 20);
  double t1 = 10, t2 = std::sqrt(800.0);
  int error = 0;
  WDRL_AddParabolaSegmentWendrel(src.get(), 3, &a, &pi, &e, &t1, &t2, &error);
  WDRL_OffsetWendrel(src.get(), out.get(), -1, 0, &error);
  ASSERT_EQ(out->count, 2);
  const WendrelNode *n = out->first;
  ASSERT_EQ(classOf(n), WDRL_CLASS_PARABOLA);
  // Moved 1 to the left of both tangents: start (0, 1), end on x - y = 10 - sqrt 2.
  const double s2 = std::sqrt(2.0);
  // The moved tangents y = 1 and x - y = 10 - sqrt 2 meet at x = 11 - sqrt 2, about 9.59, which is
  // also the new first tangent length. The second shortens by the same sqrt 2 - 1, from about
  // 28.28 to 27.87.
  EXPECT_NEAR(n->point.y, 1, 1e-12);
  EXPECT_NEAR(n->curve->point.x, 10 - s2 + 1, 1e-9);
  EXPECT_NEAR(n->curve->point.y, 1, 1e-9);
  EXPECT_NEAR(n->curve->value1, 10 - s2 + 1, 1e-9);
  EXPECT_NEAR(n->curve->value2, t2 - s2 + 1, 1e-9);
  EXPECT_NEAR(n->curve->length, n->curve->value1 + n->curve->value2, 1e-12);
}

TEST(WendrelOffset, ZeroSegmentsAreRemovedFromTheSource) {
  Poly src, out;
  lines(src.get(), {P(0, 0), P(10, 0), P(10, 0), P(10, 10)});
  int error = -1;
  WDRL_OffsetWendrel(src.get(), out.get(), 1, 0, &error);
  // The repeated point is deleted from the caller's own polyline, so 4 nodes become 3 and the
  // offset has a single joint there.
  EXPECT_EQ(src->count, 3);
  expectPoints(out.w, {{0, -1}, {11, -1}, {11, 10}});
}

TEST(WendrelOffset, AllocationFailuresAreReported) {
  Poly src;
  lines(src.get(), {P(0, 0), P(10, 0), P(10, 10), P(0, 10)});
  // The source is shared by all runs, while the output is created afresh in each, so a partial
  // result cannot leak into the next.
  long runs = eachFailure(
      [&] {
        Poly out;
        int error = -1;
        WDRL_OffsetWendrel(src.get(), out.get(), 1, 0, &error);
        EXPECT_TRUE(Consistent(out.w));
        // Four source points give four offset points. A shorter result is accepted after a failed
        // allocation, but it has to be consistent and come with the memory error.
        if (suite::testing::AllocationCount() > 0 && out->count < 4) {
          EXPECT_EQ(error, WDRL_ERROR_MEMORY);
        }
      },
      [](bool) {});
  // Guards against a loop that never ran and so checked nothing.
  EXPECT_GT(runs, 0);
}

TEST(WendrelExpand, GrowsWhicheverWayItRuns) {
  // The sign means outwards or inwards here, not right or left, so both senses must give the same
  // square: side 12 for 1 and 8 for -1, with the first corner at (-1, -1) or (1, 1).
  for (bool clockwise : {true, false}) {
    for (double d : {1.0, -1.0}) {
      Poly src, out;
      if (clockwise)
        lines(src.get(), {P(0, 0), P(0, 10), P(10, 10), P(10, 0), P(0, 0)});
      else
        lines(src.get(), {P(0, 0), P(10, 0), P(10, 10), P(0, 10), P(0, 0)});
      int error = -1;
      WDRL_ExpandWendrel(src.get(), &d, out.get(), &error);
      EXPECT_EQ(error, WDRL_OK);
      ASSERT_EQ(out->count, 5);
      EXPECT_TRUE(WDRL_ClosedWendrel(out.get()));
      const double side = 10 + 2 * d;
      EXPECT_NEAR(areaOf(out.get()), side * side, 1e-9);
      EXPECT_NEAR(out->first->point.x, d > 0 ? -1 : 1, 1e-9);
      EXPECT_NEAR(out->first->point.y, d > 0 ? -1 : 1, 1e-9);
    }
  }
  Poly open, out;
  lines(open.get(), {P(0, 0), P(10, 0), P(10, 10)});
  double d = 1;
  int error = -1;
  WDRL_ExpandWendrel(open.get(), &d, out.get(), &error);
  // An open polyline has no outside, so the result is empty.
  EXPECT_EQ(out->count, 0);
}

TEST(WendrelSegmentToWendrel, IndexesAndOneSegment) {
  Poly src, out, arcOut;
  lines(src.get(), {P(1, 2, 3), P(4, 6, 3)});
  WendrelSegment s;
  WDRL_GetSegmentWendrel(src.get(), src->first, &s);
  int error = -1, status = -1;
  EXPECT_EQ(WDRL_SegmentToWendrel(&s, out.get(), &error, &status), 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(error, WDRL_OK);
  // The call renumbers the caller's segment as well as filling the polyline.
  EXPECT_EQ(s.startIndex, 1);
  EXPECT_EQ(s.curveId, 1);
  EXPECT_EQ(s.endIndex, 2);
  ASSERT_EQ(out->count, 2);
  EXPECT_EQ(out->first->index, 1);
  EXPECT_EQ(out->last->index, 2);
  EXPECT_EQ(out->last->point.y, 6);

  Poly a;
  arc(a.get(), 1, P(0, 10), P(0, 0), P(10, 0), 10);
  WDRL_GetSegmentWendrel(a.get(), a->first, &s);
  WDRL_SegmentToWendrel(&s, arcOut.get(), &error, &status);
  // The arc was added with curve id 5 and end index 2; both come back as 1, whereas a line's end
  // gets 2.
  EXPECT_EQ(s.endIndex, 1);
  ASSERT_EQ(arcOut->count, 2);
  EXPECT_EQ(classOf(arcOut->first), WDRL_CLASS_ARC);
  EXPECT_EQ(arcOut->first->curve->curveId, 1);
}
