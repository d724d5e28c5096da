// Drainage over a terrain model: the flow marks, the sinks, the boundary sets of the
// drainage areas with the filling of shallow sinks, and the drainage area at a point.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "corvex.h"
#include "suite_testing/failing_alloc.h"
#include "dtm_fixture.h"
#include "core/records/rec_body.h"
#include "core/records/sets.h"
#include "core/runtime/settings.h"
#include "terrain/dtm_drain.h"

namespace {

using dtmtest::DtmModelTest;

constexpr uint32_t kDrain = 1u << 30, kCross = 1u << 31;

class DrainTest : public DtmModelTest {
protected:
  void SetUp() override {
    DtmModelTest::SetUp();
    int32_t error = 0;
    out_ = layer_Add("DRAIN", 1, 1, 0, 1, 0, 1, 0, &error);
    ASSERT_GT(out_, 0);
    settings_Groups()->drainage.depth = 0;
  }
  // An n x n grid spaced 25 from the origin, numbered 1 upward row by row from y = 0.
  void Grid(int n, const std::function<double(double, double)> &z) {
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i)
        Pt(1 + j * n + i, i * 25.0, j * 25.0, z(i * 25.0, j * 25.0));
    n_ = n;
    Link();
  }
  int32_t At(int i, int j) const { return 1 + j * n_ + i; }
  PointBody *Body(int32_t p) { return static_cast<PointBody *>(rec_GetBody(*rec_PointEntry(p))); }
  bool Sink(int32_t p) { return (Body(p)->number & kDrain) != 0; }
  // The set records on the output layer, as their point numbers.
  std::vector<std::vector<int32_t>> Sets() {
    std::vector<std::vector<int32_t>> out;
    for (int32_t r = 1; r <= rec_HighWater(); ++r) {
      RecordBody *b = rec_GetBody(r);
      if (!b || b->Type() != corvex::SET || b->h.layer != out_ || (rec_GetFlags(r) & corvex::flag::kDeleted))
        continue;
      std::vector<int32_t> pts;
      for (int k = 0; k < dntype_SetCount(r); ++k)
        pts.push_back(dntype_GetNodePt(r, k) & 0x3FFFFFF);
      out.push_back(pts);
    }
    return out;
  }
  void DeleteSets() {
    for (int32_t r = 1; r <= rec_HighWater(); ++r)
      if (RecordBody *b = rec_GetBody(r); b && b->Type() == corvex::SET) {
        int32_t error = 0;
        rec_MarkDeleted(r, &error);
      }
  }
  int Generated() {
    int n = 0;
    for (const std::string &m : Messages())
      n += m.rfind("Generating drainage for layer GROUND ", 0) == 0 ? 1 : 0;
    return n;
  }
  std::vector<int> ErrorCodes() {
    std::vector<int> out;
    for (const auto &e : corvex::testing::FakeHost::Get().errors)
      out.push_back(e.code);
    return out;
  }
  // Every model point's reference word is back at 0.
  void ExpectScratchCleared() {
    for (int32_t p = 1; p <= n_ * n_; ++p)
      EXPECT_EQ(Body(p)->h.link, 0u) << p;
  }
  // A bowl over 0..100 with its pit (10) at the middle; the rim rises eastward, so that
  // (0, 50) at 20 is the lowest hull point and the corners (100, 0), (100, 100) at 31 the
  // highest.
  static double Bowl(double x, double y) {
    return 10 + ((x - 50) * (x - 50) + (y - 50) * (y - 50)) / 250 + 0.01 * x;
  }
  int out_ = 0;
  int n_ = 0;
};

TEST_F(DrainTest, FlatModelDrainsEverywhereAndEveryPointIsASink) {
  Grid(4, [](double, double) { return 7.0; });
  drain_MarkTin(layer_);
  int hullLinks = 0;
  for (int32_t p = 1; p <= 16; ++p) {
    EXPECT_TRUE(Sink(p)) << p;
    PointBody *b = Body(p);
    const bool hull = dntype_PtIsEdge(p) != 0;
    for (int i = 0; i < b->h.count; ++i) {
      const uint32_t bits = b->Links()[i] & (kDrain | kCross);
      if (hull && i == 0) {
        EXPECT_EQ(bits, 0u) << p; // a hull edge carries no flow
        ++hullLinks;
      } else {
        EXPECT_EQ(bits, kDrain | kCross) << p << " link " << i + 1;
      }
    }
  }
  EXPECT_EQ(hullLinks, 12);
  EXPECT_EQ(drain_CollectSinks(layer_).size(), 16u);
  ExpectScratchCleared();
}

TEST_F(DrainTest, PlaneDrainsEachTriangleThroughOneEdge) {
  // z = x: every triangle's flow leaves westward; the only pits are none, the sinks the hull.
  Grid(3, [](double x, double y) { return 0.01 * x + 0.002 * y; });
  drain_MarkTin(layer_);
  for (int32_t p = 1; p <= 9; ++p)
    EXPECT_EQ(Sink(p), p != At(1, 1)) << p;
  // The triangles of the middle point: each has one drain bit among its three half-edges,
  // and the half-edges running west carry the ones inside.
  PointBody *m = Body(At(1, 1));
  int westward = 0;
  for (int i = 0; i < m->h.count; ++i) {
    const int32_t q = dntype_PtGetLinkPt(At(1, 1), i + 1);
    PointBody *b = Body(q);
    const bool drains = (m->Links()[i] & kDrain) != 0;
    if (b->x < m->x - 1 && b->y == m->y)
      westward += drains ? 1 : 0;
  }
  EXPECT_EQ(westward, 1);
}

TEST_F(DrainTest, BowlGivesOneSetAlongTheHullFromItsLowestPoint) {
  Grid(5, Bowl);
  for (double depth : {0.5, 0.0}) {
    SCOPED_TRACE(depth);
    ASSERT_EQ(DN_DtmBoundaryDrainage(depth, layer_, out_), 0);
    auto sets = Sets();
    ASSERT_EQ(sets.size(), 1u);
    const std::vector<int32_t> &ring = sets[0];
    ASSERT_EQ(ring.size(), 17u);
    EXPECT_EQ(ring.front(), At(0, 2));
    EXPECT_EQ(ring.back(), At(0, 2));
    // Clockwise round the hull: north from (0, 50).
    EXPECT_EQ(ring[1], At(0, 3));
    EXPECT_EQ(ring[15], At(0, 1));
    for (int32_t p : ring)
      EXPECT_TRUE(dntype_PtIsEdge(p)) << p;
    EXPECT_EQ(settings_Groups()->drainage.depth, depth);
    // The hull points drained nothing: no empty set and no error.
    for (int code : ErrorCodes())
      EXPECT_EQ(code, 0);
    ExpectScratchCleared();
    DeleteSets();
    // Filled, only the pit is left a sink; unfilled, the hull points stay sinks too.
    for (int32_t p = 1; p <= 25; ++p)
      EXPECT_EQ(Sink(p), p == At(2, 2) || (depth == 0 && dntype_PtIsEdge(p))) << p;
  }
  // The same set under the function's other name, its code in the out-parameter.
  int32_t error = -7;
  drain_BoundaryDrainage(layer_, out_, 0.5, &error);
  EXPECT_EQ(error, 0);
  auto sets = Sets();
  ASSERT_EQ(sets.size(), 1u);
  ASSERT_EQ(sets[0].size(), 17u);
  EXPECT_EQ(sets[0].front(), At(0, 2));
  EXPECT_EQ(sets[0][1], At(0, 3));
}

TEST_F(DrainTest, SameDepthReusesTheMarksAndARelinkRegeneratesThem) {
  Grid(5, Bowl);
  ASSERT_EQ(DN_DtmBoundaryDrainage(0.5, layer_, out_), 0);
  EXPECT_EQ(Generated(), 1);
  ASSERT_EQ(DN_DtmBoundaryDrainage(0.5, layer_, out_), 0);
  EXPECT_EQ(Generated(), 1);
  EXPECT_EQ(Sets().size(), 2u);
  ASSERT_EQ(DN_DtmBoundaryDrainage(0.2, layer_, out_), 0);
  EXPECT_EQ(Generated(), 2);
  EXPECT_EQ(settings_Groups()->drainage.depth, 0.2);
  // A new triangulation drops the marks with the links, the sink bits too.
  Settings().relink = 1;
  ASSERT_EQ(DN_DtmBoundaryDrainage(0.2, layer_, out_), 0);
  EXPECT_EQ(Generated(), 3);
  auto sets = Sets();
  ASSERT_EQ(sets.size(), 4u);
  EXPECT_EQ(sets.back().size(), 17u);
}

TEST_F(DrainTest, ShallowDepressionSpillsAndWritesNoSet) {
  // A plane falling westward and a little southward with a dip at (50, 50) at 1.15: its
  // area (with the slope above it) spills at (25, 25) at 1.3, 0.15 above it.
  Grid(5, [](double x, double y) { return 1 + 0.01 * x + 0.002 * y - (x == 50 && y == 50 ? 0.45 : 0); });
  const int32_t pit = At(2, 2), spill = At(1, 1);
  auto fromSpill = [&] {
    int n = 0;
    for (const auto &ring : Sets()) {
      EXPECT_EQ(ring.front(), ring.back());
      n += ring.front() == spill ? 1 : 0;
    }
    return n;
  };
  ASSERT_EQ(DN_DtmBoundaryDrainage(0, layer_, out_), 0);
  EXPECT_TRUE(Sink(pit));
  EXPECT_EQ(Sets().size(), 2u);
  EXPECT_EQ(fromSpill(), 1); // the dip's own area, from its lowest point
  for (const auto &ring : Sets())
    for (int32_t p : ring)
      EXPECT_GE(Body(p)->z, Body(ring.front())->z);
  DeleteSets();
  // Deeper than the dip: it spills into the area of the lowest hull point.
  ASSERT_EQ(DN_DtmBoundaryDrainage(0.5, layer_, out_), 0);
  EXPECT_FALSE(Sink(pit));
  EXPECT_EQ(fromSpill(), 0);
  auto sets = Sets();
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0].front(), At(0, 0));
  ExpectScratchCleared();
  // Just deeper than the dip holds, and just shallower.
  DeleteSets();
  ASSERT_EQ(DN_DtmBoundaryDrainage(0.1499, layer_, out_), 0);
  EXPECT_TRUE(Sink(pit));
  EXPECT_EQ(fromSpill(), 1);
}

TEST_F(DrainTest, CraterOnAHillIsAPocketOfTheAreaAroundIt) {
  // A plane falling westward with a hill at (100, 100) whose top is a crater: the area
  // round the hill closes round the crater and gives it up; the crater keeps its own.
  Grid(9, [](double x, double y) {
    const double d = std::hypot(x - 100, y - 100);
    if (d < 1)
      return 20.0;
    return 0.1 * x + 0.01 * y + 30 * std::max(0.0, 1 - d / 60);
  });
  const int32_t crater = At(4, 4);
  ASSERT_EQ(DN_DtmBoundaryDrainage(0, layer_, out_), 0);
  std::vector<int32_t> rim = Ring(crater);
  int own = 0;
  for (const auto &ring : Sets()) {
    std::size_t onRim = 0;
    for (int32_t p : ring)
      onRim += std::find(rim.begin(), rim.end(), p) != rim.end() ? 1 : 0;
    if (onRim == ring.size()) {
      ++own;
      EXPECT_EQ(ring.size(), rim.size() + 1);
    } else {
      EXPECT_LE(onRim, 1u); // the area round the hill touches the rim at most, never runs round it
    }
  }
  EXPECT_EQ(own, 1);
  ExpectScratchCleared();
}

TEST_F(DrainTest, LongBoundaryGoesOnInANewSetAfter3900Points) {
  // A strip of two rows of 1960 points falling westward: the area of its lowest corner is
  // the whole strip, its ring every point.
  constexpr int kColumns = 1960;
  for (int k = 0; k < kColumns; ++k)
    for (int row = 0; row < 2; ++row)
      Pt(1 + 2 * k + row, 10.0 * k, 10.0 * row, 0.001 * k + 0.0001 * row);
  Link();
  ASSERT_EQ(DN_DtmBoundaryDrainage(0, layer_, out_), 0);
  auto sets = Sets();
  ASSERT_EQ(sets.size(), 2u);
  ASSERT_EQ(sets[0].size(), 3901u);
  ASSERT_EQ(sets[1].size(), 21u);
  EXPECT_EQ(sets[0].front(), 1);
  EXPECT_EQ(sets[1].front(), sets[0].back());
  EXPECT_EQ(sets[1].back(), 1);
  for (int code : ErrorCodes())
    EXPECT_EQ(code, 0);
}

TEST_F(DrainTest, DrainageAtAPoint) {
  Grid(5, Bowl);
  settings_Current()->precision.decimals[corvex::kPrecElevation] = 2;
  ASSERT_EQ(DN_ModelPtDrain(layer_, out_, 50, 50), 0);
  ASSERT_FALSE(Messages().empty());
  EXPECT_EQ(Messages().back(), "Drainage elevation range =   10.50  to  31.00");
  auto sets = Sets();
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0].size(), 17u);
  EXPECT_EQ(sets[0].front(), At(0, 2));
  // Up the slope the area is what drains into the point's triangle.
  ASSERT_EQ(DN_ModelPtDrain(layer_, out_, 95, 80), 0);
  sets = Sets();
  ASSERT_EQ(sets.size(), 2u);
  EXPECT_GE(sets[1].size(), 4u);
  EXPECT_LT(sets[1].size(), 17u);
  // Outside the model.
  corvex::testing::FakeHost::Get().errors.clear();
  EXPECT_EQ(DN_ModelPtDrain(layer_, out_, 500, 500), -1);
  EXPECT_EQ(ErrorCodes(), std::vector<int>{100});
  ExpectScratchCleared();
}

TEST_F(DrainTest, NoDrainageWhereATriangleDrainsNowhere) {
  Grid(3, [](double x, double y) { return 0.01 * x + 0.002 * y; });
  ASSERT_EQ(DN_ModelPtDrain(layer_, out_, 3, 40), 0);
  DeleteSets();
  // The triangle (0, 25), (25, 25), (0, 50) loses its drain bits.
  const int32_t corner[3] = {At(0, 1), At(1, 1), At(0, 2)};
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b)
      if (int i = a == b ? 0 : dntype_PtFindLink(corner[a], corner[b]); i > 0)
        Body(corner[a])->Links()[i - 1] &= ~(kDrain | kCross);
  corvex::testing::FakeHost::Get().errors.clear();
  EXPECT_EQ(DN_ModelPtDrain(layer_, out_, 3, 40), -1);
  EXPECT_EQ(Messages().back(), "Drainage not found");
  EXPECT_EQ(ErrorCodes(), std::vector<int>{1});
  EXPECT_TRUE(Sets().empty());
  ExpectScratchCleared();
}

TEST_F(DrainTest, MemoryRunningOutLeavesNoScratchBehind) {
  Grid(5, Bowl);
  const long runs = suite::testing::ForEachFailingAllocation([&] {
    const int result = DN_DtmBoundaryDrainage(0.5, layer_, out_);
    EXPECT_TRUE(result == 0 || result == -1);
    ExpectScratchCleared();
  });
  EXPECT_GT(runs, 10) << runs;
  DeleteSets();
  ASSERT_EQ(DN_DtmBoundaryDrainage(0.5, layer_, out_), 0);
  auto sets = Sets();
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0].size(), 17u);
}

TEST_F(DrainTest, RefusedBeforeAnyWork) {
  Grid(3, [](double, double) { return 5.0; });
  Settings().relink = 1;
  layer_Table()->entries[static_cast<std::size_t>(layer_)].flags &= static_cast<uint16_t>(~corvex::layerbit::kHasTerrain);
  int32_t error = 0;
  const int locked = layer_Add("LOCKED", 1, 1, 0, 1, 1, 1, 0, &error);
  ASSERT_TRUE(layer_IsLocked(locked, 0));
  const int32_t records = rec_HighWater();
  EXPECT_EQ(DN_DtmBoundaryDrainage(0.5, layer_, layer_), -1);
  EXPECT_EQ(DN_DtmBoundaryDrainage(0.5, layer_, 99), -1);
  EXPECT_EQ(DN_DtmBoundaryDrainage(0.5, layer_, locked), -1);
  EXPECT_EQ(DN_DtmBoundaryDrainage(-0.1, layer_, out_), -1);
  EXPECT_EQ(DN_DtmBoundaryDrainage(std::nan(""), layer_, out_), -1);
  EXPECT_EQ(DN_ModelPtDrain(layer_, layer_, 10, 10), -1);
  EXPECT_EQ(DN_ModelPtDrain(layer_, locked, 10, 10), -1);
  EXPECT_EQ(rec_HighWater(), records);
  EXPECT_TRUE(ErrorCodes().empty());
  EXPECT_TRUE(Messages().empty());
  // Not linked either.
  EXPECT_FALSE(layer_Table()->entries[static_cast<std::size_t>(layer_)].flags & corvex::layerbit::kHasTerrain);
  EXPECT_EQ(settings_Groups()->drainage.depth, 0);
}

} // namespace
