// Set records: creating with limits, the insertion and joint rules, deleting with arc
// widening, reversal, segments and arcs, the point-in-set test and the conversions.
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "core/runtime/chk.h"
#include "core/records/plines.h"
#include "core/records/sets.h"
#include "core/runtime/settings_groups.h"
#include "core/runtime/undo.h"
#include "core/tests/curves_fixture.h"
#include "suite_testing/failing_alloc.h"

using namespace corvex;

namespace {

class Sets : public curvestest::CurvesTest {
protected:
  std::vector<int32_t> Values(int32_t set) {
    std::vector<int32_t> v;
    auto *st = static_cast<SetBody *>(rec_GetBody(set));
    for (int i = 0; i < st->h.count; ++i)
      v.push_back(dntype_SetElemValue(st->Elements()[i]));
    return v;
  }
  int32_t NewSet(std::vector<int32_t> points, int32_t *error = nullptr) {
    int32_t e = 0;
    int32_t r = dntype_NewSetRec(0, static_cast<int>(points.size()), points.data(), error ? error : &e);
    return r;
  }
};

TEST_F(Sets, CreatingKeepsAtMost4000ElementsAndRefusesMore) {
  std::vector<int32_t> points;
  for (int32_t p = 1; p <= 4500; ++p) {
    Point(p, p, (p % 2) * 1.0);
    points.push_back(p);
  }
  int32_t error = 0;
  int32_t set = NewSet(points, &error);
  ASSERT_GT(set, 0);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(dntype_SetCount(set), 4000);
  EXPECT_EQ(Values(set).back(), 4000);

  error = 0;
  EXPECT_EQ(dntype_SetAppendPt(set, 4001, &error), 0);
  EXPECT_EQ(error, 28);
  EXPECT_EQ(dntype_SetCount(set), 4000);
}

// A new set takes its design type from the kind text of the design settings.
TEST_F(Sets, NewSetsTakeTheDesignTypeOfTheSettings) {
  Point(1, 0, 0);
  Point(2, 5, 0);
  struct Case {
    const char *kind;
    int type;
  } cases[] = {{"DEAD", 3}, {"HARD", 1}, {"SHARP", 2}, {"SOFT", 0},
               {"SX", 0},   {"AH", 0},   {"D", 3},     {"", 0}};
  for (const Case &c : cases) {
    uint8_t *text = settings_Groups()->designSlope.bytes + DesignSlopeGroup::kKindAt;
    std::memset(text, 0, DesignSlopeGroup::kKindSize);
    std::memcpy(text, c.kind, std::strlen(c.kind));
    EXPECT_EQ(settings_GetDesignType(), c.type) << c.kind;
    const int32_t set = NewSet({1, 2});
    ASSERT_GT(set, 0);
    EXPECT_EQ(field::kSetDesign.Get(rec_GetBody(set)->h.presence), static_cast<uint32_t>(c.type))
        << c.kind;
  }
}

TEST_F(Sets, AnEmptyResultIsDeletedWithError37) {
  Point(5, 1, 1);
  int32_t error = 0;
  EXPECT_EQ(NewSet({5, 5}, &error), 0); // the repeated point refuses the whole insert
  EXPECT_EQ(error, 37);
  EXPECT_EQ(rec_HighWater(), 1); // only the point record is left
  EXPECT_EQ(NewSet({}, &error), 0);
}

TEST_F(Sets, TheFirstValueIsMadePlainAndElementsMarkedInserted) {
  Point(1, 0, 0);
  Point(2, 5, 0);
  int32_t set = NewSet({-1, 2});
  ASSERT_GT(set, 0);
  EXPECT_EQ(Values(set), (std::vector<int32_t>{1, 2}));
  auto *st = static_cast<SetBody *>(rec_GetBody(set));
  EXPECT_TRUE(st->Elements()[0] & kElemInsertedBit);
  EXPECT_EQ(st->styles.size(), 2u);
}

TEST_F(Sets, InsertionChecksPointsRepeatsAndJoints) {
  for (int32_t p : {3, 4, 7})
    Point(p, p, 0);
  int32_t set = NewSet({7, 4});
  ASSERT_GT(set, 0);
  int32_t error = 0;
  struct Case {
    int position;
    std::vector<int32_t> values;
    std::vector<int32_t> expect;
  } cases[] = {
      {2, {-7}, {7, 4}},          // a centre naming the point just before it
      {2, {99}, {7, 4}},          // a missing point
      {2, {4}, {7, 4}},           // joint: same point as the element at the position
      {2, {-3, -4}, {7, 4}},      // joint: a centre naming the point at the position
      {2, {-3, -3}, {7, -3, -3, 4}}, // the long way round between two plain points
  };
  for (const Case &c : cases) {
    dntype_SetInsertPts(0, set, c.position, static_cast<int>(c.values.size()), c.values.data(), &error);
    EXPECT_EQ(Values(set), c.expect) << c.values[0];
    EXPECT_EQ(error, 0);
  }
  int32_t point = 0, next = 0, centre = 0;
  EXPECT_EQ(dntype_GetSetSegment(set, 1, &point, &next, &centre), 0);
  EXPECT_EQ(point, 7);
  EXPECT_EQ(next, 4);
  EXPECT_EQ(centre, -3); // negative: the long way
  // A position beyond the end appends; below 1 inserts in front.
  dntype_SetInsertPts(0, set, 70, 1, std::vector<int32_t>{7}.data(), &error);
  EXPECT_EQ(Values(set).back(), 7);
  EXPECT_EQ(dntype_IsSetClosed(set), 1);
}

TEST_F(Sets, DeletingWidensOverCurveElements) {
  for (int32_t p : {1, 4, 6, 9})
    Point(p, p, p % 3);
  int32_t set = NewSet({1, -9, 4, 6});
  ASSERT_GT(set, 0);
  ASSERT_EQ(Values(set), (std::vector<int32_t>{1, -9, 4, 6}));
  int32_t error = 0;
  EXPECT_EQ(dntype_SetDeletePts(set, 3, 3, &error), 0);
  EXPECT_EQ(Values(set), (std::vector<int32_t>{1, 6}));
  // Deleting an arc's start takes its centre too.
  int32_t values[] = {-9, 4};
  dntype_SetInsertPts(0, set, 2, 2, values, &error);
  ASSERT_EQ(Values(set), (std::vector<int32_t>{1, -9, 4, 6}));
  dntype_SetDeletePts(set, 1, 1, &error);
  EXPECT_EQ(Values(set), (std::vector<int32_t>{4, 6}));
  dntype_SetDeletePts(set, 1, 2, &error);
  EXPECT_EQ(dntype_SetCount(set), 0);
  EXPECT_TRUE(chk_IsRecordIndex(set)); // an empty set stays
}

// Deleting shrinks the record after moving the tail down: when memory runs out on the way,
// the set keeps every element it had, in order.
TEST_F(Sets, ADeleteThatRunsOutOfMemoryKeepsTheSetWhole) {
  for (int32_t p : {1, 2, 3, 4, 5})
    Point(p, p, p % 2);
  const std::vector<int32_t> whole{1, 2, 3, 4, 5};
  long failures = 0;
  for (long k = 0; k < 60; ++k) {
    int32_t set = NewSet(whole);
    ASSERT_GT(set, 0);
    suite::testing::ResetAllocationCount();
    suite::testing::FailAllocationsAfter(k);
    int32_t error = 0;
    int r = 0;
    bool threw = false;
    try {
      r = dntype_SetDeletePts(set, 2, 3, &error);
    } catch (...) {
      threw = true;
    }
    suite::testing::StopFailingAllocations();
    const bool injected = suite::testing::AllocationCount() > k;
    failures += injected;
    EXPECT_FALSE(threw) << k;
    if (r == 0) {
      EXPECT_EQ(Values(set), (std::vector<int32_t>{1, 4, 5})) << k;
    } else {
      EXPECT_EQ(r, -1) << k;
      EXPECT_NE(error, 0) << k;
      EXPECT_EQ(Values(set), whole) << k;
    }
    rec_Delete(set);
    if (!injected)
      break;
  }
  EXPECT_GT(failures, 0);
}

TEST_F(Sets, ReversingKeepsOtherBitsInPlace) {
  for (int32_t p : {1, 4, 9})
    Point(p, p, 0);
  int32_t set = NewSet({1, -9, 4});
  auto *st = static_cast<SetBody *>(rec_GetBody(set));
  st->Elements()[0] |= 1u << 30;
  st->styles[0] = 7;
  EXPECT_EQ(dntype_SetReverseElems(set, 0, 99), 3);
  EXPECT_EQ(Values(set), (std::vector<int32_t>{4, -9, 1}));
  st = static_cast<SetBody *>(rec_GetBody(set));
  EXPECT_TRUE(st->Elements()[0] & (1u << 30));
  EXPECT_EQ(st->styles[0], 7);
}

TEST_F(Sets, ArcSpanAndSides) {
  Point(1, 10, 0);
  Point(2, 0, 10);
  Point(9, 0, 0);
  int32_t set = NewSet({1, -9, 2});
  int curve = 0, end = 0, side = 0;
  EXPECT_EQ(dntype_GetSetArcSpan(set, 1, &curve, &end), 1);
  EXPECT_EQ(curve, 2);
  EXPECT_EQ(end, 3);
  double s[3], c[3], e[3];
  EXPECT_EQ(dntype_GetSetArcPoints(set, 1, &side, s, c, e), 1);
  // The centre (0,0) lies left of the chord from (10,0) to (0,10).
  EXPECT_EQ(side, -1);
  EXPECT_DOUBLE_EQ(c[0], 0.0);
  EXPECT_DOUBLE_EQ(e[1], 10.0);
  int32_t element = 0, next = 0, last = 0;
  EXPECT_EQ(dntype_GetSetArcElems(set, 1, &element, &next, &last), 0);
  EXPECT_EQ(next, -9);
  EXPECT_EQ(last, 2);
}

TEST_F(Sets, PointInSetOnEdgeInsideAndOutside) {
  Point(1, 0, 0);
  Point(2, 10, 0);
  Point(3, 10, 10);
  Point(4, 0, 10);
  int32_t closed = NewSet({1, 2, 3, 4, 1});
  EXPECT_EQ(dntype_PointInSet(closed, 10, 5), 2); // on the right edge
  EXPECT_EQ(dntype_PointInSet(closed, 5, 5), 1);
  EXPECT_EQ(dntype_PointInSet(closed, 15, 5), 0);
  int32_t open = NewSet({1, 2, 3, 4}); // the closing edge is implied
  EXPECT_EQ(dntype_PointInSet(open, 5, 5), 1);
  EXPECT_EQ(dntype_PointInSet(open, -1, 5), 0);
}

TEST_F(Sets, PointInSetFollowsArcs) {
  // A half disc: a half circle turns clockwise, so from (-10,0) to (10,0) it runs over the
  // top, and the chord closes it.
  Point(1, -10, 0);
  Point(2, 10, 0);
  Point(9, 0, 0);
  int32_t set = NewSet({1, -9, 2, 1});
  EXPECT_EQ(dntype_PointInSet(set, 0, 9), 1);  // inside the arc, above the chord's ends
  EXPECT_EQ(dntype_PointInSet(set, 9, 9), 0);  // inside the square but outside the arc
  EXPECT_EQ(dntype_PointInSet(set, 0, -1), 0); // below the chord
}

TEST_F(Sets, TerrainSegmentTests) {
  Point(1, 0, 0);
  Point(2, 5, 0);
  int32_t set = NewSet({1, 2});
  EXPECT_EQ(dntype_IsSetSegmentInDtm(set, 1, 2), 0); // no terrain links
  int32_t e = 0;
  for (int32_t p : {1, 2}) {
    dntype_PtSetLinkCount(p, 2, &e);
    auto *b = static_cast<PointBody *>(rec_GetBody(*rec_PointEntry(p)));
    dntype_PtSetLink(b, 1, p == 1 ? 2 : 1);
    dntype_PtSetLink(b, 2, p == 1 ? 2 : 1);
    b->h.count = 2;
  }
  EXPECT_EQ(dntype_IsSetSegmentInDtm(set, 1, 2), 1);
  EXPECT_EQ(dntype_IsSetSegmentInDtm(set, 1, 3), 0);
  EXPECT_EQ(dntype_IsSetSegmentInDtm(set, 2, 3), 0);
}

TEST_F(Sets, BuildingIgnoresARepeatedFirstPoint) {
  Point(1, 0, 0);
  Point(2, 5, 0);
  Point(3, 5, 5);
  int32_t buffer[2] = {}, error = 0, set = 0;
  int count = -1;
  set = dntype_BuildSetAddPt(0, set, 1, &count, buffer, &error);
  EXPECT_EQ(set, 0);
  EXPECT_EQ(count, 0);
  set = dntype_BuildSetAddPt(0, set, 1, &count, buffer, &error);
  EXPECT_EQ(set, 0);
  set = dntype_BuildSetAddPt(0, set, 2, &count, buffer, &error);
  ASSERT_GT(set, 0);
  EXPECT_EQ(count, 2);
  set = dntype_BuildSetAddPt(0, set, 3, &count, buffer, &error);
  EXPECT_EQ(count, 3);
}

TEST_F(Sets, StraightSetBecomesAPlineThroughItsPoints) {
  Point(1, 0, 0);
  Point(2, 30, 40);
  Point(3, 30, 0);
  int32_t set = NewSet({1, 2, 3});
  int32_t error = 0;
  int32_t pline = dntype_SetToPlines(set, &error);
  ASSERT_GT(pline, 0);
  EXPECT_EQ(error, 0);
  ASSERT_EQ(dntype_PlineCpCount(pline), 3);
  double x = 0, y = 0;
  dntype_PlineGetCp(pline, 2, &x, &y);
  EXPECT_DOUBLE_EQ(x, 30);
  EXPECT_DOUBLE_EQ(y, 40);
}

TEST_F(Sets, QuarterArcBecomesOneArcControlPoint) {
  Point(1, 10, 0);
  Point(9, 0, 0);
  Point(2, 0, 10);
  int32_t set = NewSet({1, -9, 2});
  int32_t error = 0;
  int32_t pline = dntype_SetToPlines(set, &error);
  ASSERT_GT(pline, 0);
  ASSERT_EQ(dntype_PlineCpCount(pline), 3);
  // The PI of a 90-degree arc of radius 10 lies at 10 / cos 45 from the centre: (10, 10).
  double x = 0, y = 0, params[7] = {};
  int kind = 0;
  dntype_PlineGetCp(pline, 2, &x, &y);
  EXPECT_NEAR(x, 10.0, 1e-9);
  EXPECT_NEAR(y, 10.0, 1e-9);
  dntype_PlineGetCurveCp(pline, 2, &kind, params);
  EXPECT_EQ(kind, CP_ARC);
  // Stored as 10 sqrt 2 and cut to the tangent lengths of 10 when the curve is fitted.
  EXPECT_NEAR(params[0], 10.0, 1e-4);
  // Arc length 5 pi: the 11 vertices from (10,0) to (0,10) lie on the circle.
  std::vector<double> xs(260), ys(260);
  int n = 0;
  dntype_PlineGetCpXY(1, pline, 2, &kind, xs.data(), ys.data(), &n);
  ASSERT_EQ(n, 11);
  double length = 0;
  for (int k = 1; k <= n; ++k) {
    EXPECT_NEAR(std::hypot(xs[k], ys[k]), 10.0, 1e-4);
    if (k > 1)
      length += std::hypot(xs[k] - xs[k - 1], ys[k] - ys[k - 1]);
  }
  EXPECT_NEAR(xs[1], 10.0, 1e-4);
  EXPECT_NEAR(ys[n], 10.0, 1e-4);
  // Ten chords of 9 degrees: 20 sin 4.5 deg x 10 = 15.692, just under 5 pi.
  EXPECT_NEAR(length, 200 * std::sin(4.5 * M_PI / 180), 1e-3);
}

TEST_F(Sets, FullCircleSetBecomesSixControlPoints) {
  Point(1, 0, 10);
  Point(9, 0, 0);
  int32_t set = NewSet({1, -9, -9, 1});
  ASSERT_EQ(dntype_SetCount(set), 4);
  int32_t error = 0;
  int32_t pline = dntype_SetToPlines(set, &error);
  ASSERT_GT(pline, 0);
  EXPECT_EQ(error, 0);
  ASSERT_EQ(dntype_PlineCpCount(pline), 6);
  // The four PIs at 45-degree half angles, counter-clockwise from the north start point.
  const double expect[6][2] = {{0, 10}, {-10, 10}, {-10, -10}, {10, -10}, {10, 10}, {0, 10}};
  for (int i = 1; i <= 6; ++i) {
    double x = 0, y = 0, params[7] = {};
    int kind = 0;
    dntype_PlineGetCp(pline, i, &x, &y);
    EXPECT_NEAR(x, expect[i - 1][0], 1e-9) << i;
    EXPECT_NEAR(y, expect[i - 1][1], 1e-9) << i;
    dntype_PlineGetCurveCp(pline, i, &kind, params);
    EXPECT_EQ(kind, i == 1 || i == 6 ? CP_PT : CP_ARC) << i;
    std::vector<double> xs(260), ys(260);
    int n = 0;
    dntype_PlineGetCpXY(1, pline, i, &kind, xs.data(), ys.data(), &n);
    EXPECT_EQ(n, i == 1 || i == 6 ? 0 : 11) << i;
    for (int k = 1; k <= n; ++k)
      EXPECT_NEAR(std::hypot(xs[k], ys[k]), 10.0, 1e-4) << i;
  }
  EXPECT_EQ(dntype_IsPlineClosed(pline), 1);
}

TEST_F(Sets, TooManyControlPointsGiveError28) {
  std::vector<int32_t> points;
  Point(1, 0, 0);
  Point(2, 10, 0);
  Point(3, 5, 0);
  auto *st = static_cast<SetBody *>(rec_GetBody(NewSet({1, 2})));
  ASSERT_NE(st, nullptr);
  int32_t set = static_cast<int32_t>(rec_HighWater());
  // 13000 curve elements estimate 65000 and more control points.
  int32_t e = 0;
  st = static_cast<SetBody *>(rec_Modify(set, 64, 13001, &e));
  ASSERT_NE(st, nullptr);
  for (int i = 1; i < 13001; ++i)
    st->Elements()[i] = 3u | kElemCurveBit;
  int32_t error = 0;
  EXPECT_EQ(dntype_SetToPlines(set, &error), 0);
  EXPECT_EQ(error, 28);
}

} // namespace
