// Record areas worked out by hand: squares, circles, circular segments, L shapes, rounded
// corners, and the records that have no area.
#include <cmath>

#include <gtest/gtest.h>

#include "core/records/rec.h"
#include "corvex.h"
#include "edit/area.h"
#include "edit/tests/edit_project.h"
#include "edit/tests/linework.h"
#include "testing/engine_fixture.h"

using namespace corvex;
using namespace editrecs;

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Measure {
  int result = -1;
  double area = -1, length = -1, cx = -1, cy = -1;
  int32_t error = -1;
};

Measure Of(int32_t record) {
  Measure m;
  m.result = area_OfRec(record, &m.area, &m.length, &m.cx, &m.cy, &m.error);
  return m;
}

class Areas : public ::testing::Test {
protected:
  void SetUp() override {
    Point(1, 0, 0);
    Point(2, 10, 0);
    Point(3, 10, 10);
    Point(4, 0, 10);
  }
  corvex::testing::CurrentProject project_;
};

TEST_F(Areas, SquareBlWithAndWithoutItsFirstPointRepeated) {
  Measure open = Of(Bl({1, 2, 3, 4}));
  EXPECT_EQ(open.result, 0);
  EXPECT_EQ(open.error, 0);
  EXPECT_NEAR(open.area, 100, 1e-9);
  EXPECT_NEAR(open.length, 30, 1e-9); // the closing side the engine adds is not counted
  EXPECT_NEAR(open.cx, 5, 1e-9);
  EXPECT_NEAR(open.cy, 5, 1e-9);
  Measure closed = Of(Bl({1, 2, 3, 4, 1}));
  EXPECT_NEAR(closed.area, 100, 1e-9);
  EXPECT_NEAR(closed.length, 40, 1e-9);
  EXPECT_NEAR(closed.cx, 5, 1e-9);
  EXPECT_NEAR(closed.cy, 5, 1e-9);
}

TEST_F(Areas, ClockwiseAndCounterClockwiseGiveTheSamePositiveArea) {
  for (int32_t r : {Bl({1, 2, 3, 4}), Bl({4, 3, 2, 1}), Set({1, 2, 3, 4, 1}), Set({1, 4, 3, 2, 1})}) {
    Measure m = Of(r);
    EXPECT_EQ(m.result, 0);
    EXPECT_NEAR(m.area, 100, 1e-9) << r;
    EXPECT_NEAR(m.cx, 5, 1e-9) << r;
    EXPECT_NEAR(m.cy, 5, 1e-9) << r;
  }
  const AreaElement ccw[] = {{0, 0, 0}, {0, 10, 0}, {0, 10, 10}, {0, 0, 10}, {-1, 0, 0}};
  const AreaElement cw[] = {{0, 0, 0}, {0, 0, 10}, {0, 10, 10}, {0, 10, 0}, {-1, 0, 0}};
  EXPECT_EQ(area_Orientation(5, ccw), -1);
  EXPECT_EQ(area_Orientation(5, cw), 1);
}

TEST_F(Areas, SetCircleAndCircularSegment) {
  const double r = 7.5;
  Point(10, 100, 50);     // centre
  Point(11, 100 + r, 50); // on the circle
  Measure circle = Of(Set({11, -10, -10, 11}));
  EXPECT_EQ(circle.result, 0);
  EXPECT_NEAR(circle.area, kPi * r * r, 1e-9);
  EXPECT_NEAR(circle.length, 2 * kPi * r, 1e-9);
  EXPECT_NEAR(circle.cx, 100, 1e-9);
  EXPECT_NEAR(circle.cy, 50, 1e-9);

  // a quarter arc of radius 10 about (0, 0) from (10, 0) to (0, 10), closed by its chord
  Point(20, 0, 0);
  Point(21, 10, 0);
  Point(22, 0, 10);
  Measure segment = Of(Set({21, -20, 22}));
  EXPECT_EQ(segment.result, 0);
  EXPECT_NEAR(segment.area, 25 * kPi - 50, 1e-9);
  EXPECT_NEAR(segment.length, 5 * kPi, 1e-9); // the chord is the closing element
  // mean of the arc's middle point and the chord ends
  const double q = 10 / std::sqrt(2.0);
  EXPECT_NEAR(segment.cx, (q + 10) / 3, 1e-9);
  EXPECT_NEAR(segment.cy, (q + 10) / 3, 1e-9);
}

TEST_F(Areas, ReflexFirstCornerAndCollinearLeadingVertices) {
  // an L: the 10 x 10 square without its upper right 5 x 5 quarter, listed from the notch
  Point(30, 10, 5);
  Point(31, 5, 5);
  Point(32, 5, 10);
  const AreaElement l[] = {{0, 10, 5}, {0, 5, 5}, {0, 5, 10}, {0, 0, 10},
                           {0, 0, 0},  {0, 10, 0}, {-1, 10, 5}};
  EXPECT_EQ(area_Orientation(7, l), -1);
  Measure m = Of(Bl({30, 31, 32, 4, 1, 2}));
  EXPECT_EQ(m.result, 0);
  EXPECT_NEAR(m.area, 75, 1e-9);
  EXPECT_NEAR(m.cx, (500 - 187.5) / 75, 1e-9);
  EXPECT_NEAR(m.cy, (500 - 187.5) / 75, 1e-9);

  Point(33, 5, 0);
  const AreaElement collinear[] = {{0, 0, 0}, {0, 5, 0}, {0, 10, 0}, {0, 10, 10}, {0, 0, 10},
                                   {-1, 0, 0}};
  EXPECT_EQ(area_Orientation(6, collinear), -1);
  Measure c = Of(Bl({1, 33, 2, 3, 4}));
  EXPECT_NEAR(c.area, 100, 1e-9);
  EXPECT_NEAR(c.length, 30, 1e-9);
  // all vertices on one line: no orientation, a failure
  Point(34, 20, 0);
  EXPECT_EQ(Of(Bl({1, 33, 2, 34})).result, 2);
}

TEST_F(Areas, NearDuplicateVerticesAgainstTheClosingTest) {
  struct Case {
    double dx, dy;
    int kept;
  } cases[] = {{0.0009, 0.0009, 0}, {0.0005, 0, 0}, {0.0011, 0, 1}, {0, -0.002, 1}};
  for (const Case &c : cases) {
    AreaElement list[2] = {{0, 3, 4}, {0, 3 + c.dx, 4 + c.dy}};
    int count = 1;
    EXPECT_EQ(area_AppendVertex(list, &count), c.kept) << c.dx << " " << c.dy;
    EXPECT_EQ(count, 1 + c.kept);
  }
  // a pline spike 0.0005 from the previous vertex counts once
  Measure spike = Of(Pline({{0, 0}, {10, 0}, {10.0005, 0}, {10, 10}, {0, 10}}));
  EXPECT_NEAR(spike.length, 30, 1e-9);
  EXPECT_NEAR(spike.area, 100, 1e-9);
  // a last vertex 0.0005 from the first is kept (0.001 rule) but is not the first (0.0001
  // rule), so a closing element is added and the last side counts
  Measure nearly = Of(Pline({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0.0005, 0}}));
  EXPECT_NEAR(nearly.length, 30 + std::hypot(0.0005, 10), 1e-9);
  EXPECT_NEAR(nearly.area, 100 - 0.0025, 1e-9);
}

TEST_F(Areas, PlineWithARoundedCorner) {
  int32_t error = 0;
  const int32_t r = Pline({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  const double params[7] = {2};
  ASSERT_EQ(dntype_PlineAddCurveCp(r, 2, CP_ARC, params, &error), 0);
  Measure m = Of(r);
  EXPECT_EQ(m.result, 0);
  EXPECT_NEAR(m.area, 100 - (4 - kPi), 1e-5);
  EXPECT_NEAR(m.length, 26 + kPi, 1e-5);
}

TEST_F(Areas, RecordsWithoutAreaAndFailures) {
  const int32_t spline = linework::AddPline(
      {{0, 0}, {10, 0, CP_SPLINE}, {10, 10}, {0, 10}});
  EXPECT_EQ(Of(spline).result, 2);
  const int32_t kindSpline = Pline({{0, 0}, {10, 0}, {10, 10}});
  auto *pl = static_cast<PlineBody *>(rec_GetBody(kindSpline));
  field::kPlKind.Set(pl->h.presence, PLINE_SPLINE);
  Measure m = Of(kindSpline);
  EXPECT_EQ(m.result, 1);
  EXPECT_EQ(m.area, 0);
  EXPECT_EQ(m.length, 0);
  EXPECT_EQ(m.error, 0);
  EXPECT_EQ(Of(Text(0, 0, "A")).result, 1);
  EXPECT_EQ(Of(rec_PointEntry(1) ? *rec_PointEntry(1) : 0).result, 1);
  EXPECT_EQ(Of(Bl({1, 2})).result, 2);
  EXPECT_EQ(Of(Pline({{0, 0}, {10, 0}})).result, 2);
  EXPECT_EQ(Of(Bl({1, 2, 999})).result, 2); // a missing point
  EXPECT_EQ(Of(rec_HighWater() + 5).result, 1);
}

} // namespace
