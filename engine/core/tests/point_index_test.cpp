// Points by position: the index kept with the record table answers as the scan over the
// point numbers does, whatever happened to the points since it was built; likewise the first
// free point number, which the table searches from a floor it keeps.
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "core/records/layer.h"
#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/tests/rec_test_util.h"
#include "core/runtime/undo.h"

using namespace corvex;

namespace {

// The lowest point number whose x and y both lie within 0.0001, read from the table.
int32_t ScanFor(double x, double y) {
  const RecordTable *t = rec_Table();
  for (int32_t n = 1; t && n <= t->maxPt; ++n) {
    if (!dntype_PtExists(n))
      continue;
    double px = 0, py = 0, pz = 0;
    dntype_PtGetXyz(n, &px, &py, &pz);
    if (std::fabs(px - x) <= 0.0001 && std::fabs(py - y) <= 0.0001)
      return n;
  }
  return 0;
}

// The first numeric point number without an entry, read from the table.
int32_t FirstFreeScan() {
  const RecordTable *t = rec_Table();
  for (int32_t n = 1; t && n <= t->maxPt; ++n)
    if (t->pointIndex[static_cast<std::size_t>(n)] == 0)
      return n;
  return 0;
}

class PointIndex : public rectest::ProjectTest {
protected:
  PointIndex() : ProjectTest({.host = true, .maxRecords = 6000, .maxPoints = 400}) {}
  // A plan-view point (which follows its layer's offset).
  int32_t Put(int32_t number, double x, double y, int32_t old = 0) {
    int32_t n = number, error = 0;
    const int32_t r = dntype_PtPut(0, old, 0, &n, x, y, 0, nullptr, &error);
    if (!r)
      return 0;
    rec_SetFlags(r, static_cast<RecordFlagWord>((rec_GetFlags(r) & ~flag::kViewMask) |
                                                (1 << flag::kViewShift)));
    return n;
  }
};

TEST_F(PointIndex, FindsTheLowestNumberWithinTheToleranceOnEachAxis) {
  Put(9, 5, 5);
  Put(3, 5.00009, 4.99991); // 0.000127 away, but within 0.0001 on each axis
  Put(4, 5.0002, 5);
  Put(8, 0.99995, 2.00005); // on both sides of cell edges
  Put(7, -3.5, -0.00004);
  struct Case {
    double x, y;
    int32_t point;
  } cases[] = {{5, 5, 3},          {5.0002, 5, 4},   {5.00011, 5, 3}, {1.00004, 1.99996, 8},
               {0.99986, 2.0001, 8}, {-3.5, 0.00005, 7}, {-3.50011, 0, 0}, {7, 7, 0}};
  for (const Case &c : cases) {
    EXPECT_EQ(dntype_PtFindAt(c.x, c.y), c.point) << c.x << ", " << c.y;
    EXPECT_EQ(ScanFor(c.x, c.y), c.point) << c.x << ", " << c.y;
  }
}

TEST_F(PointIndex, PointsFarOutAndPointsWithoutPositionAreFound) {
  // Beyond what a put accepts: as a project file may hold them.
  rectest::AddPoint(5, 3e12, 4, 0);
  rectest::AddPoint(6, kNullCoord, kNullCoord, 0);
  rectest::AddPoint(2, 1e12 - 0.00005, 1, 0);
  EXPECT_EQ(dntype_PtFindAt(3e12, 4), 5);
  EXPECT_EQ(dntype_PtFindAt(kNullCoord, kNullCoord), 6);
  EXPECT_EQ(dntype_PtFindAt(1e12 + 0.00003, 1), 2); // across the edge of the grid's range
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(dntype_PtFindAt(nan, 4), 0);
  rectest::AddPoint(7, nan, 0, 0);
  EXPECT_EQ(dntype_PtFindAt(0, 0), 0);
  EXPECT_EQ(dntype_PtFindAt(3e12, 4), 5); // noted after the index was built
}

// Undo puts back a body the index may no longer hold; a layer's new offset moves its points.
TEST_F(PointIndex, UndoAndLayerOffsetsMoveWhatItFinds) {
  undo_Init(10);
  undo_SetEnabled(1);
  undo_NextCommand(0);
  Put(4, 10, 10);
  EXPECT_EQ(dntype_PtFindAt(10, 10), 4);
  undo_NextCommand(0);
  Put(4, 20, 20, 4);
  rec_ForgetPointPositions();
  EXPECT_EQ(dntype_PtFindAt(20, 20), 4);
  int32_t count = 0, error = 0;
  undo_SelectUndoRecs(0, &count);
  undo_Undo(0, &error);
  ASSERT_EQ(error, 0);
  EXPECT_EQ(dntype_PtFindAt(10, 10), 4);
  EXPECT_EQ(dntype_PtFindAt(20, 20), 0);

  EXPECT_GT(layer_SetWorldOffset(0, 1.5, -2), 0);
  EXPECT_EQ(dntype_PtFindAt(11.5, 8), 4);
  EXPECT_EQ(dntype_PtFindAt(10, 10), 0);
}

TEST_F(PointIndex, FollowsEveryChangeToThePoints) {
  // Positions from a small pool, so that points meet, part and meet again.
  std::mt19937 random(12345);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const double offsets[] = {0, 0.00004, -0.00009, 0.00015, 0.49995, 0.99996, -0.00002};
  auto coordinate = [&] { return (pick(6) - 3) + offsets[pick(7)]; };
  auto live = [] {
    std::vector<int32_t> v;
    for (int32_t n = 1; n <= 400; ++n)
      if (dntype_PtExists(n))
        v.push_back(n);
    return v;
  };
  undo_Init(50);
  undo_SetEnabled(1);
  for (int step = 0; step < 3000; ++step) {
    undo_NextCommand(0);
    const std::vector<int32_t> points = live();
    const int32_t any = points.empty() ? 0 : points[static_cast<std::size_t>(pick(
                                                 static_cast<int>(points.size())))];
    int32_t error = 0;
    switch (pick(10)) {
    case 0:
    case 1:
    case 2: Put(1 + pick(400), coordinate(), coordinate()); break;
    case 3:
      if (any) {
        const double xyz[3] = {coordinate(), coordinate(), 0};
        dntype_PtSetXyz(any, xyz);
      }
      break;
    case 4: // stored again under another number
      if (any)
        Put(1 + pick(400), coordinate(), coordinate(), any);
      break;
    case 5:
      if (any)
        rec_MarkDeleted(*rec_PointEntry(any), &error);
      break;
    case 6: {
      int32_t count = 0;
      undo_SelectUndoRecs(0, &count);
      undo_Undo(0, &error);
      break;
    }
    case 7:
      if (pick(8) == 0)
        dn_db_CompressProject();
      else if (pick(4) == 0)
        pt_Renumber(3, 0, &error);
      break;
    case 8: layer_SetWorldOffset(0, pick(3) * 0.5, pick(3) * 0.00005); break;
    default: { // the next free number
      int32_t n = 0;
      dntype_PtPut(0, 0, 1, &n, coordinate(), coordinate(), 0, nullptr, &error);
      break;
    }
    }
    ASSERT_EQ(dntype_PtFirstFree(), FirstFreeScan()) << "step " << step;
    for (int q = 0; q < 3; ++q) {
      const double x = coordinate(), y = coordinate();
      ASSERT_EQ(dntype_PtFindAt(x, y), ScanFor(x, y)) << "step " << step << " at " << x << ", " << y;
    }
    if (any && dntype_PtExists(any)) {
      double x = 0, y = 0, z = 0;
      dntype_PtGetXyz(any, &x, &y, &z);
      ASSERT_EQ(dntype_PtFindAt(x, y), ScanFor(x, y)) << "step " << step;
      ASSERT_NE(ScanFor(x, y), 0);
    }
  }
}

} // namespace
