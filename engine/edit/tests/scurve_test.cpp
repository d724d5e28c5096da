// Curves at set vertices: fitting a radius and changing an arc's radius.
#include <cmath>

#include <gtest/gtest.h>

#include "core/records/rec.h"
#include "core/records/sets.h"
#include "corvex.h"
#include "edit/scurve.h"
#include "edit/tests/edit_project.h"
#include "testing/engine_fixture.h"
#include "testing/fake_host.h"

using namespace corvex;
using namespace editrecs;

namespace {

class Scurve : public ::testing::Test {
protected:
  void SetUp() override { corvex::testing::FakeHost::Get().Reset(); }
  void ExpectPoint(const double *r, double x, double y) {
    EXPECT_NEAR(r[0], x, 1e-9);
    EXPECT_NEAR(r[1], y, 1e-9);
  }
  corvex::testing::CurrentProject project_;
};

TEST_F(Scurve, RightAngleBetweenTwoLines) {
  Point(1, -20, 0, 7);
  Point(2, 0, 0, 7);
  Point(3, 0, 20, 7);
  const int32_t s = Set({1, 2, 3});
  double r[9] = {};
  ASSERT_EQ(edit_Scurve(s, 2, 1, 10, r), 0);
  ExpectPoint(r, -10, 0);    // 10 from the vertex (tan 45 = 1)
  ExpectPoint(r + 3, -10, 10); // 10 along each leg
  ExpectPoint(r + 6, 0, 10);
  EXPECT_EQ(r[5], 7); // the vertex's elevation
  EXPECT_NEAR(r[2], 7, 1e-9);
  EXPECT_EQ(PointXy(2).x, 0); // nothing changed
  // the other way round the centre lies on the other side
  const int32_t back = Set({3, 2, 1});
  ASSERT_EQ(edit_Scurve(back, 2, 1, 10, r), 0);
  ExpectPoint(r, 0, 10);
  ExpectPoint(r + 3, -10, 10);
}

TEST_F(Scurve, RefusedVerticesAndShapes) {
  Point(1, 0, 0);
  Point(2, 10, 0);
  Point(3, 20, 0);
  Point(4, 10, 10);
  double r[9] = {};
  const int32_t straight = Set({1, 2, 3});
  EXPECT_EQ(edit_Scurve(straight, 2, 1, 5, r), -1); // collinear
  const int32_t open = Set({1, 2, 4});
  EXPECT_EQ(edit_Scurve(open, 1, 1, 5, r), -1); // first vertex of an open set
  EXPECT_EQ(edit_Scurve(open, 3, 1, 5, r), -1);
  EXPECT_EQ(edit_Scurve(open, 2, 2, 5, r), -1); // no method 2
  EXPECT_EQ(edit_Scurve(Pline({{0, 0}, {1, 1}}), 1, 1, 5, r), -1);
  EXPECT_EQ(edit_Scurve(Set({1, 2}), 2, 1, 5, r), -1);
  // through the export: reported with the family's tag
  corvex::testing::FakeHost::Get().Reset();
  EXPECT_EQ(DN_Scurve(5, straight, 2, 1, r), -1);
  ASSERT_FALSE(corvex::testing::FakeHost::Get().errors.empty());
  EXPECT_EQ(corvex::testing::FakeHost::Get().errors.back().module, "dn_utl");
}

TEST_F(Scurve, FirstVertexOfAClosedSetUsesItsSecondToLastAndSecondEntries) {
  Point(1, 0, 0);
  Point(2, 10, 0);
  Point(3, 10, 10);
  Point(4, 0, 10);
  const int32_t s = Set({1, 2, 3, 4, 1});
  double r[9] = {};
  ASSERT_EQ(edit_Scurve(s, 1, 1, 2, r), 0);
  ExpectPoint(r, 0, 2);
  ExpectPoint(r + 3, 2, 2);
  ExpectPoint(r + 6, 2, 0);
}

TEST_F(Scurve, ChangingAnArcsRadius) {
  Point(4, -10, 10);
  Point(1, 0, 10, 3); // the arc from (0, 10) clockwise about (0, 0) to (10, 0)
  Point(2, 0, 0, 4);
  Point(3, 10, 0, 5);
  Point(5, 10, -10);
  const int32_t s = Set({4, 1, -2, 3, 5});
  double r[9] = {};
  // its own radius moves nothing
  ASSERT_EQ(edit_Scurve(s, 2, 3, 10, r), 0);
  ExpectPoint(r, 0, 10);
  ExpectPoint(r + 3, 10, 10);
  ExpectPoint(r + 6, 10, 0);
  EXPECT_NEAR(PointXy(1).x, 0, 1e-9);
  EXPECT_NEAR(PointXy(3).y, 0, 1e-9);
  // radius 5: the same PI and deflection
  ASSERT_EQ(edit_Scurve(s, 2, 3, 5, r), 0);
  EXPECT_NEAR(PointXy(1).x, 5, 1e-9);
  EXPECT_NEAR(PointXy(1).y, 10, 1e-9);
  EXPECT_NEAR(PointXy(2).x, 5, 1e-9);
  EXPECT_NEAR(PointXy(2).y, 5, 1e-9);
  EXPECT_NEAR(PointXy(3).x, 10, 1e-9);
  EXPECT_NEAR(PointXy(3).y, 5, 1e-9);
  EXPECT_EQ(r[2], 3);
  EXPECT_EQ(r[5], 4);
  // radius 0: the arc collapses to its PI
  ASSERT_EQ(edit_Scurve(s, 2, 3, 0, r), 0);
  EXPECT_NEAR(PointXy(1).x, 10, 1e-9);
  EXPECT_NEAR(PointXy(1).y, 10, 1e-9);
  EXPECT_LE(r[0], -9.99e29);
  EXPECT_EQ(r[2], 3);
  ExpectPoint(r + 3, 10, 10);
  EXPECT_EQ(r[5], 5);
  ASSERT_EQ(dntype_SetCount(s), 3);
  auto *b = static_cast<SetBody *>(rec_GetBody(s));
  EXPECT_EQ(static_cast<int>(b->Elements()[2] & kPointNumberMask), 5);
}

TEST_F(Scurve, LineAndArc) {
  Point(1, 0, 10); // arc start, clockwise about (0, 0) to (10, 0)
  Point(2, 0, 0);
  Point(3, 10, 0);
  Point(4, -10, 10); // along the arc's tangent at (0, 10)
  Point(6, -10, 20); // coming in heading south-east
  double r[9] = {};
  EXPECT_EQ(edit_Scurve(Set({4, 1, -2, 3}), 2, 1, 1, r), -1);
  ASSERT_EQ(edit_Scurve(Set({6, 1, -2, 3}), 2, 1, 1, r), 0);
  // a left turn onto the arc: the curve lies outside the circle
  const double fx = r[3], fy = r[4];
  EXPECT_NEAR(std::hypot(fx, fy), 11, 1e-9);
  // 1 from the line x + y = 10
  EXPECT_NEAR(std::fabs(fx + fy - 10) / std::sqrt(2.0), 1, 1e-9);
  // tangent points: on the line square to it, on the arc towards the centre
  EXPECT_NEAR(r[0] + r[1], 10, 1e-9);
  EXPECT_NEAR(std::hypot(r[0] - fx, r[1] - fy), 1, 1e-9);
  EXPECT_NEAR(std::hypot(r[6], r[7]), 10, 1e-9);
  EXPECT_NEAR(std::hypot(r[6] - fx, r[7] - fy), 1, 1e-9);
}

TEST_F(Scurve, TwoArcs) {
  // two arcs of radius 10 meeting at (0, 0): about (-10, 0) and about (10, 0), both
  // reaching it from above and leaving below (a cusp-free S would be tangent)
  Point(1, -10, 10);
  Point(2, -10, 0);
  Point(3, 0, 0);
  Point(4, 10, 0);
  Point(5, 10, 10);
  const int32_t s = Set({1, -2, 3, -4, 5});
  double r[9] = {};
  ASSERT_EQ(edit_Scurve(s, 3, 1, 2, r), 0);
  const double fx = r[3], fy = r[4];
  // the curve touches both circles: its centre 12 or 8 from each centre
  const double d1 = std::hypot(fx + 10, fy), d2 = std::hypot(fx - 10, fy);
  EXPECT_TRUE(std::fabs(d1 - 12) < 1e-9 || std::fabs(d1 - 8) < 1e-9) << d1;
  EXPECT_TRUE(std::fabs(d2 - 12) < 1e-9 || std::fabs(d2 - 8) < 1e-9) << d2;
  EXPECT_NEAR(std::hypot(r[0] + 10, r[1]), 10, 1e-9);
  EXPECT_NEAR(std::hypot(r[6] - 10, r[7]), 10, 1e-9);
  EXPECT_NEAR(std::hypot(r[0] - fx, r[1] - fy), 2, 1e-9);
}

} // namespace
