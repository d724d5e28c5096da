// Trimming and extending one record.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "core/records/plines.h"
#include "core/records/rec.h"
#include "core/records/sets.h"
#include "corvex.h"
#include "edit/edit_lines.h"
#include "edit/tests/edit_project.h"
#include "testing/engine_fixture.h"
#include "testing/fake_host.h"

using namespace corvex;
using namespace editrecs;
using corvex::testing::FakeHost;

namespace {

class Trim : public ::testing::Test {
protected:
  void SetUp() override { FakeHost::Get().Reset(); }
  void TearDown() override { WDRL_DeleteWendrel(&line_); }

  // A two-node line as the caller's cutting line or boundary.
  Wendrel *Line(double x1, double y1, double x2, double y2) {
    WDRL_DeleteWendrel(&line_);
    WDRL_InitializeWendrel(&line_);
    const GEO_Point3d a{x1, y1, 0}, b{x2, y2, 0};
    int err = 0;
    WDRL_AddLineSegmentWendrel(&line_, 0, 0, &a, &b, &err);
    return &line_;
  }
  std::vector<GEO_Point> Cps(int32_t pline) {
    std::vector<GEO_Point> out;
    for (int i = 1; i <= dntype_PlineCpCount(pline); ++i) {
      GEO_Point p{};
      dntype_PlineGetCp(pline, i, &p.x, &p.y);
      out.push_back(p);
    }
    return out;
  }
  void ExpectUntouchedLine(double x1, double y1, double x2, double y2) {
    EXPECT_EQ(line_.count, 2);
    ASSERT_TRUE(line_.first && line_.last);
    EXPECT_EQ(line_.first->point.x, x1);
    EXPECT_EQ(line_.first->point.y, y1);
    EXPECT_EQ(line_.last->point.x, x2);
    EXPECT_EQ(line_.last->point.y, y2);
  }

  Wendrel line_{};
  corvex::testing::CurrentProject project_;
};

TEST_F(Trim, ByDistanceNearTheEndRemovesTheLastUnits) {
  const int32_t p = Pline({{0, 0}, {60, 0}, {100, 0}});
  int32_t made = 0, status = -1, error = 0;
  ASSERT_EQ(edit_TrimRec(p, &made, kModeDistance, 5, nullptr, 0, 90, 1, &status, &error), 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(made, p); // the record keeps its number
  const auto cps = Cps(p);
  ASSERT_EQ(cps.size(), 3u);
  EXPECT_NEAR(cps[2].x, 95, 1e-9);
  EXPECT_NEAR(cps[0].x, 0, 1e-9);
  // near the start: the first 5 go
  ASSERT_EQ(edit_TrimRec(p, &made, kModeDistance, 5, nullptr, 0, 3, 0, &status, &error), 0);
  EXPECT_NEAR(Cps(p)[0].x, 5, 1e-9);
  // a distance past the end: the cut lies outside
  EXPECT_EQ(edit_TrimRec(p, &made, kModeDistance, 500, nullptr, 0, 80, 0, &status, &error), -1);
  EXPECT_EQ(status, 2);
}

// 'B' trims and extensions lengthened the caller's line by 100000 at both ends on each call.
TEST_F(Trim, AtACuttingLineLeavesTheCallersLineAsItWas) {
  const int32_t p = Pline({{0, 0}, {100, 0}});
  Wendrel *cut = Line(50, -1, 50, 1); // reaches the pline only when extended
  int32_t made = 0, status = -1, error = 0;
  ASSERT_EQ(edit_TrimRec(p, &made, kModeBoundary, 0, cut, 0, 80, 0, &status, &error), 0);
  EXPECT_EQ(status, 0);
  const auto cps = Cps(p);
  ASSERT_EQ(cps.size(), 2u);
  EXPECT_NEAR(cps[1].x, 50, 1e-9);
  ExpectUntouchedLine(50, -1, 50, 1);
  // another mode acts as 'B' without extending the cutter: no crossing now
  Line(30, 1, 30, 2);
  EXPECT_EQ(edit_TrimRec(p, &made, 'X', 0, &line_, 0, 10, 0, &status, &error), -1);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(Cps(p).size(), 2u);
  // the pick off the record: -1 with status 0
  EXPECT_EQ(edit_TrimRec(p, &made, kModeDistance, 5, nullptr, 0, 200, 50, &status, &error), -1);
  EXPECT_EQ(status, 0);
}

TEST_F(Trim, ASetKeepsItsEndPointNumbers) {
  Point(1, 0, 0);
  Point(2, 100, 0);
  const int32_t s = Set({1, 2});
  int32_t made = 0, status = -1, error = 0;
  ASSERT_EQ(edit_TrimRec(s, &made, kModeDistance, 5, nullptr, 0, 99, 0, &status, &error), 0);
  ASSERT_EQ(dntype_SetCount(s), 2);
  auto *b = static_cast<SetBody *>(rec_GetBody(s));
  EXPECT_EQ(static_cast<int>(b->Elements()[0] & kPointNumberMask), 1);
  EXPECT_EQ(static_cast<int>(b->Elements()[1] & kPointNumberMask), 2);
  EXPECT_NEAR(PointXy(2).x, 95, 1e-9);
}

TEST_F(Trim, ExtendToABoundaryAndByADistance) {
  const int32_t p = Pline({{0, 0}, {10, 0}});
  Wendrel *bound = Line(30, -1, 30, 1);
  double distance = 0;
  int32_t made = 0, status = -1, error = 0;
  ASSERT_EQ(edit_ExtendRec(p, &made, kModeBoundary, &distance, bound, 0, 9, 0, &status, &error),
            0);
  EXPECT_EQ(status, 0);
  EXPECT_NEAR(distance, 20, 1e-9);
  EXPECT_NEAR(Cps(p)[1].x, 30, 1e-9);
  EXPECT_NEAR(Cps(p)[0].x, 0, 1e-9);
  ExpectUntouchedLine(30, -1, 30, 1);
  // by a distance at the start
  distance = 5;
  ASSERT_EQ(edit_ExtendRec(p, &made, kModeDistance, &distance, nullptr, 0, 1, 0, &status, &error),
            0);
  EXPECT_NEAR(Cps(p)[0].x, -5, 1e-9);
}

TEST_F(Trim, ExtendAwayFromTheBoundaryLeavesTheRecord) {
  const int32_t p = Pline({{0, 0}, {10, 0}});
  Wendrel *bound = Line(-30, 5, -30, 6); // behind the start, and the end is picked
  double distance = 0;
  int32_t made = 0, status = -1, error = 0;
  EXPECT_EQ(edit_ExtendRec(p, &made, kModeBoundary, &distance, bound, 0, 9, 0, &status, &error),
            -1);
  EXPECT_EQ(status, 3);
  EXPECT_EQ(made, 0);
  const auto cps = Cps(p);
  ASSERT_EQ(cps.size(), 2u);
  EXPECT_EQ(cps[1].x, 10);
  // the pick not on the record
  EXPECT_EQ(edit_ExtendRec(p, &made, kModeBoundary, &distance, bound, 0, 200, 40, &status, &error),
            -1);
  EXPECT_EQ(status, 1);
  // through the export: reported with the family's tag, -1
  FakeHost::Get().Reset();
  EXPECT_EQ(DN_ExtendRec(0, 9, 0, p, 'B', bound, 0, &made, &status), -1);
  EXPECT_EQ(status, 3);
  ASSERT_FALSE(FakeHost::Get().errors.empty());
  EXPECT_EQ(FakeHost::Get().errors.back().module, "dn_utl");
}

} // namespace
