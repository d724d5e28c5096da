// Pline builtins of the database table.
#include <string>

#include "core/records/layer.h"
#include "core/records/plines.h"
#include "core/records/rec.h"
#include "macro/builtins/tests/dnl_db_fixture.h"
#include "testing/test_points.h"

namespace {

using corvex::CP_PT;
using corvex::PLINE_VERT;

using Plines = dnltest::DbBuiltins;

// Follows one pline through adding, moving, typing, reversing and deleting points, so each step
// relies on the state left by the one before it.
TEST_F(Plines, ControlPointsAndCurveTypes) {
  const int p = Int("NewPlineRec(0, 0, 0, 0, 10, 0)");
  ASSERT_GT(p, 0);
  const std::string s = N(p);
  EXPECT_EQ(Int("TypeRec(" + s + ")"), 3);
  EXPECT_EQ(Int("NElemRec(" + s + ")"), 2);
  EXPECT_EQ(Int("AddCp(" + s + ", 0, 5, 5)"), 0); // n 0: nothing
  EXPECT_EQ(Int("NElemRec(" + s + ")"), 2);
  // The pline has two points, so n 3 is one past the end and appends. The result is the number of
  // the point written.
  EXPECT_EQ(Int("AddCp(" + s + ", 3, 10, 10)"), 3);
  EXPECT_EQ(Int("MoveCp(" + s + ", 3, 20, 10)"), 3);
  DnlHostRegisters &r = dnl_Registers();
  EXPECT_EQ(Int("GetXyCp(" + s + ", 3)"), CP_PT);
  EXPECT_EQ(r.x[1], 20.0);
  EXPECT_EQ(r.y[1], 10.0);
  // n 0 sets the overall type, which GetAttrCp(p, 0) and GetXyCp(p, 0) read.
  EXPECT_EQ(Int("AddCurveCp(" + s + ", 0, 2, 0, 0, 0, 0, 0, 0, 0)"), 2);
  EXPECT_EQ(Int("GetAttrCp(" + s + ", 0)"), PLINE_VERT);
  EXPECT_EQ(r.i[5], PLINE_VERT);
  EXPECT_EQ(Int("GetXyCp(" + s + ", 0)"), PLINE_VERT);
  EXPECT_EQ(Int("GetAttrCp(" + s + ", 2)"), CP_PT);
  EXPECT_EQ(r.i[5], CP_PT);
  EXPECT_EQ(Int("ZIs2D(PlineElevation(" + s + "))"), 1); // a new pline has no elevation
  EXPECT_EQ(Dbl("PlineElevation(" + s + ", 12.5)"), 12.5);
  EXPECT_EQ(Dbl("PlineElevation(" + s + ")"), 12.5);
  // The points are (0, 0), (10, 0), (20, 10) at this stage. Reversing 1 to 3 puts (20, 10) first,
  // so x[1] reads 20, and deleting point 1 then leaves two.
  EXPECT_EQ(Int("ReversePline(" + s + ", 1, 3)"), p);
  EXPECT_EQ(Int("GetXyCp(" + s + ", 1)"), CP_PT);
  EXPECT_EQ(r.x[1], 20.0);
  EXPECT_EQ(Int("DeleteCp(" + s + ", 1)"), p);
  EXPECT_EQ(Int("NElemRec(" + s + ")"), 2);
  // With two points left, 9 is out of range and gives 0 instead of the record number.
  EXPECT_EQ(Int("DeleteCp(" + s + ", 9)"), 0);
  EXPECT_EQ(Int("RecurveCp(" + s + ", 1)"), p);
  const int c = Int("CreatePlineCircle(0, 0, 50, 50, 5)");
  ASSERT_GT(c, 0);
  EXPECT_EQ(Int("IsClosedRec(" + N(c) + ")"), 1);
}

TEST_F(Plines, OtherRecordsLeaveTheRegisters) {
  const int32_t point = rec_HighWater(); // the fixture's point
  DnlHostRegisters &r = dnl_Registers();
  // Marker values: a register that still holds its marker after a call was not written by it.
  r.x[1] = 7;
  r.d[0] = r.d[6] = 8;
  r.i[5] = 9;
  EXPECT_EQ(Int("GetXyCp(" + N(point) + ", 1)"), 0);
  EXPECT_EQ(r.x[1], 7.0);
  EXPECT_EQ(r.d[0], 8.0);
  EXPECT_EQ(r.d[6], 8.0);
  // Unlike GetXyCp, this call does write on failure: i[5] goes from the marker 9 to 0.
  EXPECT_EQ(Int("GetAttrCp(" + N(point) + ", 1)"), 0);
  EXPECT_EQ(r.i[5], 0);
  // AddCurveCp writes its registers before looking at the record.
  EXPECT_EQ(Int("AddCurveCp(" + N(point) + ", 1, 5, 1, 2, 3, 4, 5, 6, 7)"), 5);
  EXPECT_EQ(r.i[5], 5);
  EXPECT_EQ(r.d[0], 1.0);
  EXPECT_EQ(r.d[6], 7.0);
  EXPECT_EQ(Dbl("PlineElevation(" + N(point) + ", 3)"), 0.0);
  // With checking off a wrong record gives a plain 0. With it on the same kind of call stops with
  // an error, so it is switched off again at the end.
  EXPECT_EQ(Int("ErrorChecking(1)"), 1);
  EXPECT_FAILS("PlineElevation(" + N(point) + ")", "Invalid database access 74. Near line %d");
  EXPECT_EQ(Int("ErrorChecking(0)"), 0);
}

// In view 1 a layer's world offset is added on the way in and taken off on the way out.
TEST_F(Plines, LayerCoordinatesWithAWorldOffset) {
  LayerTable *t = layer_Table();
  ASSERT_TRUE(t && !t->entries.empty());
  // The two offsets differ, so an exchange of x and y would show in the sums below.
  t->entries[0].worldX = 1000;
  t->entries[0].worldY = 2000;
  const int p = Int("NewPlineRec(1, 0, 1, 2, 3, 4)");
  ASSERT_GT(p, 0);
  double x = 0, y = 0;
  // Reads the stored coordinates directly, without taking the offset off: 1 + 1000 = 1001 and 2 +
  // 2000 = 2002.
  dntype_PlineGetCp(p, 1, &x, &y);
  EXPECT_EQ(x, 1001.0);
  EXPECT_EQ(y, 2002.0);
  EXPECT_EQ(Int("AddCp(" + N(p) + ", 3, 5, 6)"), 3);
  dntype_PlineGetCp(p, 3, &x, &y);
  EXPECT_EQ(x, 1005.0);
  DnlHostRegisters &r = dnl_Registers();
  // The macro side gets layer coordinates back: the stored 1005 less 1000 is 5.
  EXPECT_EQ(Int("GetXyCp(" + N(p) + ", 3)"), CP_PT);
  EXPECT_EQ(r.x[1], 5.0);
  EXPECT_EQ(r.y[1], 6.0);
  EXPECT_EQ(Int("XyzElemRec(" + N(p) + ", 1)"), 1);
  EXPECT_EQ(r.x[1], 1.0);
  EXPECT_EQ(r.y[1], 2.0);
}

} // namespace
