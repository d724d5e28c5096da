// Breaking one segment through the internal entry point.
#include "../editing_fixtures.h"
#include "editing_internal.h"

using namespace etest;

// Neither class can be cut between its nodes, so the call reports the segment as unsupported and
// leaves the polyline as it was.
TEST(WendrelBreakSegment, SpiralAndParabolaAreUnsupported) {
  for (int kind : {WDRL_CLASS_SPIRAL, WDRL_CLASS_PARABOLA}) {
    Line p;
    lines(p.get(), {P(-5, 0), P(0, 0)});
    GEO_Point3d s = P(0, 0), pi = P(10, 0), e = P(19, 4);
    double v1 = 1e6, v2 = 30, len = 20;
    int error = 0;
    if (kind == WDRL_CLASS_SPIRAL)
      WDRL_AddSpiralSegmentWendrel(p.get(), 3, &s, &pi, &e, &v1, &v2, &len, &error);
    else
      WDRL_AddParabolaSegmentWendrel(p.get(), 3, &s, &pi, &e, &v2, &v2, &error);
    // The curve starts where the line ends and shares that node: two nodes plus one, with node 1
    // starting the curve.
    ASSERT_EQ(p->count, 3);
    WendrelNode *start = p.node(1);
    ASSERT_EQ(classOf(start), kind);
    WendrelSegment record;
    WDRL_GetSegmentWendrel(p.get(), start, &record);
    const double t = 0.5;
    GEO_Point inner{9, 1};
    WendrelNode *found = nullptr, *unsupported = nullptr;
    // The point lies on neither node of the curve, so a break here would need a new node. The
    // result counts nodes added, hence 0, and the start node comes back through unsupported.
    EXPECT_EQ(wdrl_BreakSegment(p.get(), start, start->next, &record, &t, &inner, &found,
                                &unsupported, &error),
              0);
    EXPECT_EQ(unsupported, start);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(p->count, 3);
    EXPECT_FALSE(breakOf(start));
    // A point on one of its nodes is still found.
    GEO_Point end{19, 4};
    // The parameter is still 0.5, so the node is recognised by its position. Nothing is added and
    // the result stays 0, but found names the existing node and its break flag is set.
    EXPECT_EQ(wdrl_BreakSegment(p.get(), start, start->next, &record, &t, &end, &found,
                                &unsupported, &error),
              0);
    EXPECT_EQ(found, p->last);
    EXPECT_TRUE(breakOf(p->last));
  }
}

TEST(WendrelBreakSegment, SeriesOnTheOriginalRecord) {
  // Breaks given out of order along one line land in station order.
  Line p;
  lines(p.get(), {P(0, 0), P(10, 0)});
  // Read once, before the first break, and used for the whole series. A parameter therefore refers
  // to the uncut line from 0 to 10: 0.2 means x = 2 even after the break at 7 has shortened the
  // first segment. For the same reason the range runs from the first node to the old last one.
  WendrelSegment record;
  WDRL_GetSegmentWendrel(p.get(), p->first, &record);
  WendrelNode *last = p->last;
  for (double x : {7.0, 2.0, 5.0, 9.0}) {
    const double t = x / 10;
    GEO_Point at{x, 0};
    WendrelNode *found = nullptr, *unsupported = nullptr;
    int error = -1;
    EXPECT_EQ(wdrl_BreakSegment(p.get(), p->first, last, &record, &t, &at, &found, &unsupported,
                                &error),
              1);
    ASSERT_NE(found, nullptr);
    EXPECT_DOUBLE_EQ(found->station, x);
  }
  ASSERT_EQ(p->count, 6);
  const double xs[] = {0, 2, 5, 7, 9, 10};
  for (int i = 0; i < 6; ++i)
    EXPECT_DOUBLE_EQ(p.node(i)->point.x, xs[i]) << i;
  // A parameter of 1.5 lies past the end of the record: no node is added and none is found.
  const double outside = 1.5;
  GEO_Point far{15, 0};
  WendrelNode *found = nullptr, *unsupported = nullptr;
  int error = -1;
  EXPECT_EQ(wdrl_BreakSegment(p.get(), p->first, last, &record, &outside, &far, &found,
                              &unsupported, &error),
            0);
  EXPECT_EQ(found, nullptr);
}
