// Record and point exports: common properties, deletion of the selection, arrays of points
// and the point-label word.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/records/layer.h"
#include "core/records/points.h"
#include "core/records/rec.h"
#include "corvex.h"
#include "testing/engine_fixture.h"
#include "testing/test_points.h"

using namespace corvex;

namespace {

constexpr double kPi = 3.14159265358979323846;

// GoogleTest builds a new fixture object for each test, so project_ is constructed before the body
// runs and destroyed after it. The tests lean on this: they create points under fixed numbers and
// expect numbers they did not create to be absent.
class ObjExports : public ::testing::Test {
protected:
  corvex::testing::CurrentProject project_;

  // Returns the record index, not the point number that the call also reports. The check is EXPECT
  // because ASSERT needs a function returning void; a failed call therefore leaves the helper
  // returning 0.
  int32_t NewPoint(int32_t number, double x, double y, double z, int layer = 0) {
    int32_t point = 0, record = 0;
    EXPECT_EQ(DN_PutPtRec(x, y, z, layer, 0, number, 0, 0, &point, &record), 0);
    return record;
  }
  static int LockedLayer() {
    int32_t error = 0;
    return layer_Add("LOCKED", 1, 1, 0, 1, 2, 1, 0, &error);
  }
};

// The accepted rows of the table pile up on one record, and a single DN_GetRecInfo call then shows
// what stuck.
TEST_F(ObjExports, SetRecInfoCoversEveryWhatCode) {
  int32_t r = NewPoint(1, 10, 20, 5);
  int32_t error = 0;
  int layer = layer_Add("OTHER", 3, 3, 0, 1, 0, 1, 0, &error);
  ASSERT_GT(layer, 0);
  // Each code is a single bit, so 3, a mix of two bits, and 0 are refused. The refused rows follow
  // an accepted one with the same code: colour 7 must survive the later 257 and -1, and the layer
  // must survive 5000.
  struct Case {
    int what, value, result;
  } cases[] = {
      {1, 7, 0},      {1, 257, -1},  {1, -1, -1},    {2, 255, 0},     {2, 9999, -1},
      {8, 42, 0},     {16, 9, 0},    {32, 0, 0},     {64, 1, 0},      {128, 1, 0},
      {1024, layer, 0}, {1024, 5000, -1}, {2048, 1, 0}, {4096, 0, 0},  {8192, 1, 0},
      {16384, 1, 0},  {65536, 9, 0}, {524288, 1, 0}, {3, 1, -1},      {0, 0, -1},
  };
  // The streamed code and value tell which row failed, since a failure inside the loop would
  // otherwise name only this statement.
  for (const Case &c : cases)
    EXPECT_EQ(DN_SetRecInfo(r, c.what, c.value), c.result) << c.what << " " << c.value;
  int32_t type, lay, colour, linetype, group, pen, view, flags, number;
  ASSERT_EQ(DN_GetRecInfo(r, &type, &lay, &colour, &linetype, &group, &pen, &view, &flags, &number), 0);
  EXPECT_EQ(type, POINT);
  EXPECT_EQ(lay, layer);
  EXPECT_EQ(colour, 7);
  EXPECT_EQ(group, 42);
  EXPECT_EQ(pen, 9);
  EXPECT_EQ(view, 1); // 9 & 7
  EXPECT_EQ(number, 1);
  EXPECT_EQ(flags & 0x20, 0);       // off
  EXPECT_NE(flags & 0x40, 0);       // select 1
  EXPECT_NE(flags & 0x80, 0);       // select 2
  EXPECT_NE(flags & 0x800, 0);      // highlight
  EXPECT_EQ(flags & 0x1000, 0);     // not new
  EXPECT_EQ(flags & 0x6000, 0);     // group-word bits are not kept for points
  EXPECT_NE(flags & 0x80000, 0);    // the point's bit 26
  EXPECT_NE(flags & 8, 0);
  // Code and value are both acceptable here, so the refusal comes from record 99 not existing.
  EXPECT_EQ(DN_SetRecInfo(99, 1, 1), -1);
}

// Three points take three paths: a is selected and goes, b is unselected and stays, c is selected
// on a locked layer and stays but loses its selection.
TEST_F(ObjExports, DeleteSelectionKeepsRecordsOnLockedLayersUnselected) {
  int locked = LockedLayer();
  ASSERT_GT(locked, 0);
  int32_t a = NewPoint(1, 0, 0, 0);
  int32_t b = NewPoint(2, 1, 0, 0);
  int32_t c = NewPoint(3, 2, 0, 0);
  // The layer is written straight into the record body, which puts an existing point on the locked
  // layer without asking an export.
  rec_GetBody(c)->h.layer = static_cast<int16_t>(locked);
  ASSERT_EQ(DN_SetRecInfo(a, 64, 1), 0);
  ASSERT_EQ(DN_SetRecInfo(c, 64, 1), -1); // refused on a locked layer
  // The export has just refused to select c, so the bit is set directly. Without it c would
  // survive merely for being unselected, and the locked-layer rule would go untested.
  rec_SetFlags(c, static_cast<RecordFlagWord>(rec_GetFlags(c) | flag::kSelect1));
  // Record 0 stands for the whole selection; a nonzero argument, as further down, deletes that one
  // record even though b was never selected.
  EXPECT_EQ(DN_DeleteRecs(0), 0);
  EXPECT_EQ(DN_ValidPoint(1), -1);
  EXPECT_EQ(DN_ValidPoint(2), 0);
  EXPECT_EQ(DN_ValidPoint(3), 0);
  int32_t record = 0;
  ASSERT_EQ(DN_PtNum2PtRec(3, &record), 0);
  EXPECT_FALSE(rec_GetFlags(record) & flag::kSelect1);
  EXPECT_FALSE(rec_GetFlags(record) & flag::kDeleted);
  ASSERT_EQ(DN_PtNum2PtRec(2, &record), 0);
  EXPECT_EQ(DN_DeleteRecs(record), 0);
  EXPECT_EQ(DN_ValidPoint(2), -1);
  (void)b;
}

// One call creates the points, then the first three names are sent again under different modes.
// The order matters: each later call meets the points that the earlier ones left.
TEST_F(ObjExports, PointArrayCapsAtTenAndSortsNumbersInUse) {
  std::vector<double> xs(25), ys(25), zs(25, 1.0);
  // Names lie end to end in slots of 17 bytes, 16 characters and a terminator, so name i starts at
  // byte 17 * i.
  std::string names(25 * 17, '\0');
  for (int i = 0; i < 25; ++i) {
    xs[static_cast<std::size_t>(i)] = i;
    ys[static_cast<std::size_t>(i)] = 2.0 * i;
    std::snprintf(&names[static_cast<std::size_t>(i) * 17], 17, "%d", 100 + i);
  }
  int32_t stored = 0, points[25] = {}, records[25] = {}, own, dup, kept, repl, renum;
  ASSERT_EQ(DN_PutPtArray(xs.data(), ys.data(), zs.data(), names.data(), 25, 0, 0, nullptr, 0, 0,
                          0, 500, nullptr, &stored, points, records, &own, &dup, &kept, &repl,
                          &renum),
            0);
  EXPECT_EQ(stored, 10);
  EXPECT_EQ(own, 10);
  EXPECT_EQ(points[9], 109);
  // The eleventh entry keeps its initial 0: output stops at the tenth point, and number 110 was
  // never made.
  EXPECT_EQ(points[10], 0);
  EXPECT_EQ(DN_ValidPoint(109), 0);
  EXPECT_EQ(DN_ValidPoint(110), -1);

  // The same three names again: 100 identical, 101 moved, 102 moved.
  xs[1] += 5;
  xs[2] += 5;
  // Sends the first three names in the given mode. The -7 fill lets a test tell an entry that was
  // written from one that was skipped.
  auto again = [&](int mode) {
    std::fill(std::begin(points), std::end(points), -7);
    EXPECT_EQ(DN_PutPtArray(xs.data(), ys.data(), zs.data(), names.data(), 3, 0, 0, nullptr, 0,
                            0, mode, 500, nullptr, &stored, points, records, &own, &dup, &kept,
                            &repl, &renum),
              0);
  };
  again(105);
  EXPECT_EQ(dup, 1);
  EXPECT_EQ(points[0], -7); // left as it was
  EXPECT_EQ(renum, 2);
  // Three counts that cannot be negative add up to 0, so each of them is 0.
  EXPECT_EQ(own + kept + repl, 0);
  EXPECT_EQ(points[1], 500);
  EXPECT_EQ(points[2], 501); // numbered on from the last new number
  again(106); // only mode 105 looks for duplicates
  EXPECT_EQ(kept, 3);
  EXPECT_EQ(dup, 0);
  again(1);
  EXPECT_EQ(kept, 3);
  EXPECT_EQ(dup, 0);
  // Mode 107 overwrites the points in place: number 101 was stored at x = 1 and now reads 6.
  again(107);
  EXPECT_EQ(repl, 3);
  double x = 0, y = 0, z = 0;
  ASSERT_EQ(DN_GetPtXyz(101, &x, &y, &z), 0);
  EXPECT_EQ(x, 6);
  // A count of 0 is an error, not an empty success.
  EXPECT_EQ(DN_PutPtArray(xs.data(), ys.data(), zs.data(), names.data(), 0, 0, 0, nullptr, 0, 0,
                          0, 500, nullptr, &stored, points, records, &own, &dup, &kept, &repl,
                          &renum),
            -1);
}

TEST_F(ObjExports, LabelWordEncodesAndDecodes) {
  NewPoint(1, 0, 0, 0);
  double size, angle, offset, direction, rotation;
  int32_t symbol, form, on, block, mirror, leader;
  // Without a label slot.
  ASSERT_EQ(DN_GetPtLabel(1, &size, &angle, &offset, &direction, &rotation, &symbol, &form, &on,
                          &block, &mirror, &leader),
            0);
  // These are the values reported for a point that has no label; block -1 differs from the 0 that
  // a stored label can hold, as checked at the end.
  EXPECT_EQ(form, 1);
  EXPECT_EQ(on, 1);
  EXPECT_EQ(block, -1);
  EXPECT_DOUBLE_EQ(direction, kPi / 2);
  EXPECT_EQ(angle, 0);
  // 359 degrees rounds to 180 steps, which wrap to 0; the unset direction is azimuth 90
  // (sector 4, back as 0 rad); 0.5 in steps of 0.15 is 3 steps.
  ASSERT_EQ(DN_PutPtLabel(1, 0.25, 359 * kPi / 180, 0.5, -9.99e29, kPi / 2, 7, 0, 1, 12, 1, 0), 0);
  ASSERT_EQ(DN_GetPtLabel(1, &size, &angle, &offset, &direction, &rotation, &symbol, &form, &on,
                          &block, &mirror, &leader),
            0);
  EXPECT_EQ(angle, 0);
  EXPECT_NEAR(direction, 0, 1e-12);
  // 0.5 / 0.15 is 3.33, cut to 3 steps, and 3 * 0.15 gives 0.45. What is read back is the stored
  // step, not the input.
  EXPECT_NEAR(offset, 0.45, 1e-12);
  EXPECT_NEAR(rotation, kPi / 2, 1e-12); // sector 4
  EXPECT_FLOAT_EQ(static_cast<float>(size), 0.25f);
  EXPECT_EQ(symbol, 7);
  // Form was passed as 0 and still reads 1.
  EXPECT_EQ(form, 1);
  EXPECT_EQ(on, 1);
  EXPECT_EQ(block, 12);
  EXPECT_EQ(mirror, 1);
  EXPECT_EQ(leader, 0);
  // 45 degrees: 23 steps of 2 degrees (high nibble 1, low 7) read back as 46 degrees.
  ASSERT_EQ(DN_PutPtLabel(1, 0.25, kPi / 4, 0, 0, 0, 7, 0, 0, 0, 0, 1), 0);
  DN_GetPtLabel(1, &size, &angle, &offset, &direction, &rotation, &symbol, &form, &on, &block,
                &mirror, &leader);
  EXPECT_NEAR(angle, 46 * kPi / 180, 1e-12);
  EXPECT_NEAR(direction, kPi / 2 - 4 * kPi / 8, 1e-12); // direction 0 is azimuth 90
  EXPECT_EQ(block, 0);
  EXPECT_EQ(on, 0);
  EXPECT_EQ(leader, 1);
  EXPECT_EQ(DN_PutPtLabel(2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), -1);
}

TEST_F(ObjExports, PointLabelSettingsOfANewProjectAndTheirSetter) {
  double size, angle, direction, offset, unit, rotation;
  int32_t v[8];
  ASSERT_EQ(DN_GetPtLabelSettings(&size, &angle, &direction, &offset, &unit, &rotation, &v[0],
                                  &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]),
            0);
  // The expected value is the float nearest to 0.088 widened to double. The double 0.088 is a
  // different number and would fail this exact comparison.
  EXPECT_EQ(size, static_cast<double>(0.088f));
  EXPECT_EQ(angle, 0);
  EXPECT_DOUBLE_EQ(direction, kPi / 2);
  EXPECT_EQ(offset, 0);
  EXPECT_EQ(unit, 0.15);
  EXPECT_EQ(rotation, 0);
  EXPECT_EQ(std::vector<int32_t>(v, v + 7), (std::vector<int32_t>{0, 0, 1, 1, 1, 0, 1}));
  // The setter keeps the direction's sector unreduced: -π/2 is azimuth 180, sector 8, and
  // 2π is azimuth -270, which stays a negative sector.
  ASSERT_EQ(DN_SetPtLabelSettings(0.1, 0, -kPi / 2, 0.5, 0.2, 0, 1, 2, 3, 4, 5, 6, 7, 8), 0);
  DN_GetPtLabelSettings(&size, &angle, &direction, &offset, &unit, &rotation, &v[0], &v[1],
                        &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]);
  EXPECT_NEAR(direction, kPi / 2 - 8 * kPi / 8, 1e-12);
  // 0.5 / 0.2 is 2.5, which is cut to 2 steps and not rounded up to 3.
  EXPECT_NEAR(offset, 0.4, 1e-12); // 2 steps of the new unit
  EXPECT_EQ(unit, 0.2);
  EXPECT_EQ(v[7], 8);
  ASSERT_EQ(DN_SetPtLabelSettings(0.1, 0, 2 * kPi, 0, 0.2, 0, 1, 2, 3, 4, 5, 6, 7, 8), 0);
  DN_GetPtLabelSettings(&size, &angle, &direction, &offset, &unit, &rotation, &v[0], &v[1],
                        &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]);
  // The cast cuts toward zero: -270 / 22.5 is -12, plus 0.5 is -11.5, which becomes -11. The
  // direction thus reads back as 90 + 247.5 = 337.5 degrees, not 360.
  EXPECT_NEAR(direction, kPi / 2 - static_cast<int>(0.5 + (90.0 - 360.0) / 22.5) * kPi / 8, 1e-12);
}

TEST_F(ObjExports, PointNumbersNamesAndCoordinates) {
  int32_t r = NewPoint(5, 1, 2, 3);
  int32_t point = 0, record = 0;
  EXPECT_EQ(DN_PtRec2PtNum(r, &point), 0);
  EXPECT_EQ(point, 5);
  EXPECT_EQ(DN_PtNum2PtRec(5, &record), 0);
  EXPECT_EQ(record, r);
  EXPECT_EQ(DN_PtNum2PtRec(6, &record), -1);
  EXPECT_EQ(DN_PutPtXyz(5, 4, 5, 6), 0);
  double x, y, z;
  EXPECT_EQ(DN_GetPtXyz(5, &x, &y, &z), 0);
  EXPECT_EQ(x, 4);
  EXPECT_EQ(z, 6);
  // The point now lies at (4, 5). Offsets of 0.00005 still match, while 0.0002 does not; finding
  // nothing is reported as point 0 with a return of 0, not as a failure.
  EXPECT_EQ(DN_Same2dPoint(4.00005, 4.99995, &point), 0);
  EXPECT_EQ(point, 5);
  EXPECT_EQ(DN_Same2dPoint(4.0002, 5, &point), 0);
  EXPECT_EQ(point, 0);
  int32_t count = 0;
  EXPECT_EQ(DN_GetObjectCount(&count), 0);
  // The point is the sole record so far, so the record count equals its index.
  EXPECT_EQ(count, r);
  EXPECT_EQ(DN_ValidRec(r, 1), 0);
  EXPECT_EQ(DN_ValidRec(r, 2), -1);
  // A named point: the name comes back bounded and terminated.
  ASSERT_GT(corvex::testing::AddTestPoint(0, "TREE1", 7, 8, 9, &point), 0);
  // Bit 25 is set in the number of a named point, so such a number has to be passed on whole.
  ASSERT_NE(point & 0x2000000, 0);
  EXPECT_EQ(DN_PutPtAlphaName(point, "OAK_7"), 0);
  char name[17];
  // With the buffer full of 'x', the string comparison can succeed only if the export writes the
  // terminator itself.
  std::memset(name, 'x', sizeof name);
  EXPECT_EQ(DN_GetPtAlphaName(point, name), 0);
  EXPECT_STREQ(name, "OAK_7");
  // The name has 21 characters; it is refused rather than cut to 16.
  EXPECT_EQ(DN_PutPtAlphaName(point, "A_NAME_LONGER_THAN_16"), -1);
}

} // namespace
