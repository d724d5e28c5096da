// Images, data types, user coordinate systems, the coordinate-system record, unit labels,
// conversion factors and capacities.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/file/dn_db.h"
#include "core/records/dtype.h"
#include "core/runtime/engine.h"
#include "core/records/image.h"
#include "core/records/rec.h"
#include "core/runtime/settings.h"
#include "core/records/ucs.h"
#include "corvex.h"
#include "testing/engine_fixture.h"
#include "testing/fake_host.h"

using corvex::testing::CurrentProject;
using corvex::testing::FakeHost;

namespace {

// Exercises the per-project tables through the public DN_ calls, each test starting from a project
// of its own. A test usually stores values, reads them back by zero-based index, then tries an
// index or text just past the limit and checks that nothing was stored. Where the public calls
// cannot show a result, a test takes the engine lock and looks at the internal tables directly.
// Output variables are mostly preset to values the call should not return, so an output left
// unwritten shows up as a failure.
class ProjectTables : public ::testing::Test {
protected:
  // The project member is constructed before this runs, so its slot can be checked here. A fatal
  // failure in SetUp makes googletest skip the test body, so no test runs on a project without a
  // slot.
  void SetUp() override {
    FakeHost::Get().Install();
    FakeHost::Get().Reset();
    ASSERT_GE(project_.slot(), 0);
  }
  // Uses EXPECT because googletest's ASSERT macros need a function returning void. The -1 start
  // keeps a failed query from looking like a project with no changes.
  static int32_t Dirty() {
    int32_t dirty = -1;
    EXPECT_EQ(DN_IsProjectDirty(&dirty), 0);
    return dirty;
  }
  // Returns the engine's code unchecked, so callers can test refusals as well as successes. Only x
  // varies, which lets a test recognise an entry by its origin; the axes are the plain unit
  // vectors.
  static int AddUcs(const char *name, double x = 0) {
    const double origin[3] = {x, 2, 3}, xa[3] = {1, 0, 0}, ya[3] = {0, 1, 0}, za[3] = {0, 0, 1};
    return DN_AddUCS(name, origin, xa, ya, za);
  }
  CurrentProject project_;
};

// ---- Images

TEST_F(ProjectTables, ImagesAreStoredAndReturned) {
  int32_t count = -1, index = -1;
  ASSERT_EQ(DN_NumImages(&count), 0);
  EXPECT_EQ(count, 0);
  ASSERT_EQ(DN_NewImage(1, 2, 3, 4, 5, 6, "/maps/a.tif", &index), 0);
  EXPECT_EQ(index, 0);
  ASSERT_EQ(DN_NewImage(10, 20, 30, 40, 7, 8, "/maps/b.tif", &index), 0);
  EXPECT_EQ(index, 1);
  EXPECT_GT(Dirty(), 0);

  double p[4] = {};
  int32_t i1 = 0, i2 = 0;
  char path[256];
  ASSERT_EQ(DN_GetImageInfo(1, &p[0], &p[1], &p[2], &p[3], &i1, &i2, path), 0);
  EXPECT_EQ((std::vector<double>(p, p + 4)), (std::vector<double>{10, 20, 30, 40}));
  EXPECT_EQ(i1, 7);
  EXPECT_EQ(i2, 8);
  EXPECT_STREQ(path, "/maps/b.tif");
  // Two images are stored, so valid indexes are 0 and 1; the count itself is already out of range.
  EXPECT_EQ(DN_GetImageInfo(2, &p[0], &p[1], &p[2], &p[3], &i1, &i2, path), -1);

  // A new image's extra fields are empty; they are set and read back whole.
  int32_t extra[4] = {9, 9, 9, 9}, extra2[2] = {9, 9};
  char text[256] = "x", text2[64] = "x";
  ASSERT_EQ(DN_GetExtraImageInfo(0, extra, text, extra2, text2), 0);
  // The OR of the six numbers is zero only if each one is zero, so one leftover 9 fails the check.
  EXPECT_EQ(extra[0] | extra[1] | extra[2] | extra[3] | extra2[0] | extra2[1], 0);
  EXPECT_STREQ(text, "");
  EXPECT_STREQ(text2, "");
  const int32_t e[4] = {1, 2, 3, 4}, e2[2] = {5, 6};
  ASSERT_EQ(DN_SetExtraImageInfo(0, e, "world file", e2, "tag"), 0);
  ASSERT_EQ(DN_GetExtraImageInfo(0, extra, text, extra2, text2), 0);
  EXPECT_EQ((std::vector<int32_t>(extra, extra + 4)), (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(extra2[1], 6);
  EXPECT_STREQ(text, "world file");
  EXPECT_STREQ(text2, "tag");
  EXPECT_EQ(DN_SetExtraImageInfo(2, e, "", e2, ""), -1);

  ASSERT_EQ(DN_SetImageInfo(0, 0, 1, 1, 0, 11, 12, "/maps/c.tif"), 0);
  ASSERT_EQ(DN_GetImageInfo(0, &p[0], &p[1], &p[2], &p[3], &i1, &i2, path), 0);
  EXPECT_STREQ(path, "/maps/c.tif");
  EXPECT_EQ(i1, 11);
  EXPECT_EQ(DN_SetImageInfo(0, 0, 1, 1, -1, 0, 0, "x"), -1);
}

TEST_F(ProjectTables, DeletingImages) {
  int32_t index = 0, count = 0;
  for (const char *path : {"a", "b", "c"})
    ASSERT_EQ(DN_NewImage(0, 0, 1, 1, 0, 0, path, &index), 0);
  // Later entries move down to close the gap: a, b, c becomes b, c. Index 0 then names "b", and
  // index 2, valid a moment ago, is refused below.
  ASSERT_EQ(DN_DeleteImage(0), 0);
  char path[256];
  // Outputs the caller does not want may be null; only the path is asked for here.
  ASSERT_EQ(DN_GetImageInfo(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, path), 0);
  EXPECT_STREQ(path, "b");
  EXPECT_EQ(DN_DeleteImage(2), -1);
  ASSERT_EQ(DN_DeleteImage(1), 0);
  ASSERT_EQ(DN_DeleteImage(0), 0);
  ASSERT_EQ(DN_NumImages(&count), 0);
  EXPECT_EQ(count, 0);
  // The list is engine state, so it is read under the lock, after the last DN_ call of the test.
  // Capacity is checked because a count of 0 would hold even if the vector kept its memory.
  corvex::EngineLock lock;
  EXPECT_EQ(image_List()->entries.capacity(), 0u); // the only image gone: no storage left
}

TEST_F(ProjectTables, ImageTextsTooLongAreRefused) {
  // One character too many: 255 plus the terminator fill a 256-byte path buffer. The text is
  // refused outright, not cut, and the count stays 0.
  std::string longPath(256, 'p');
  int32_t index = -1, count = -1;
  EXPECT_EQ(DN_NewImage(0, 0, 1, 1, 0, 0, longPath.c_str(), &index), -1);
  ASSERT_EQ(DN_NumImages(&count), 0);
  EXPECT_EQ(count, 0);
  // The longest path that fits is accepted, which also supplies the image at index 0 that the
  // calls below need.
  ASSERT_EQ(DN_NewImage(0, 0, 1, 1, 0, 0, std::string(255, 'p').c_str(), &index), 0);
  const int32_t e[4] = {}, e2[2] = {};
  // The second text has the same kind of limit at 64 bytes: 64 characters are refused, 63 and a
  // terminator fit.
  EXPECT_EQ(DN_SetExtraImageInfo(0, e, "", e2, std::string(64, 't').c_str()), -1);
  EXPECT_EQ(DN_SetExtraImageInfo(0, e, "", e2, std::string(63, 't').c_str()), 0);
}

// ---- Data types

TEST_F(ProjectTables, DataTypeCodesAreUnique) {
  ASSERT_EQ(DN_AddDataType(7, 3, 2, 9, 1, 1, 42), 0);
  int32_t before = Dirty();
  EXPECT_EQ(DN_AddDataType(7, 4, 4, 0, 0, 0, 0), -1);
  // A refused data type leaves the dirty counter alone, unlike a refused coordinate system further
  // down.
  EXPECT_EQ(Dirty(), before);
  int32_t count = 0;
  ASSERT_EQ(DN_GetNumDataTypes(&count), 0);
  EXPECT_EQ(count, 1);

  int32_t v[7] = {};
  ASSERT_EQ(DN_GetDataType(0, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6]), 0);
  EXPECT_EQ((std::vector<int32_t>(v, v + 7)), (std::vector<int32_t>{7, 3, 2, 9, 1, 1, 42}));
  EXPECT_EQ(DN_GetDataType(1, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6]), -1);

  // Modify replaces every field of a valid index, with no check of the new code; any other
  // index adds.
  ASSERT_EQ(DN_ModifyDataType(5, 8, 1, 1, 0, 0, 1, 0), 0);
  // Index 5 was not valid with one entry, so the call above appended code 8 at index 1. This call
  // overwrites that entry with code 7, which entry 0 already has: uniqueness is enforced by
  // adding, not by modifying.
  ASSERT_EQ(DN_ModifyDataType(1, 7, 5, 6, 0, 1, 0, 1), 0);
  ASSERT_EQ(DN_GetNumDataTypes(&count), 0);
  EXPECT_EQ(count, 2);
  ASSERT_EQ(DN_GetDataType(1, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6]), 0);
  EXPECT_EQ((std::vector<int32_t>(v, v + 7)), (std::vector<int32_t>{7, 5, 6, 0, 1, 0, 1}));
}

TEST_F(ProjectTables, DataTypesGivePlotColourAndLinetype) {
  ASSERT_EQ(DN_AddDataType(7, 3, 2, 0, 1, 1, 0), 0);
  // Held to the end of the test because the dtype_ functions are called directly; the DN_ call
  // that sets up the table comes before it.
  corvex::EngineLock lock;
  struct Case {
    uint32_t group;
    int colour, linetype;
    int plotted, colourOut, linetypeOut;
  };
  // Colour 0 and linetype 255 mean "take the data type's", so group 7 turns them into 3 and 2.
  // Explicit values 5 and 1 win over the type. Group 8 has no data type, so its values pass
  // through and it is still plotted.
  for (Case c : {Case{7, 0, 255, 1, 3, 2}, Case{7, 5, 1, 1, 5, 1}, Case{8, 0, 255, 1, 0, 255}}) {
    int colour = c.colour, linetype = c.linetype;
    EXPECT_EQ(dtype_ApplyToRecord(c.group, &colour, &linetype), c.plotted);
    EXPECT_EQ(colour, c.colourOut);
    EXPECT_EQ(linetype, c.linetypeOut);
  }
  // The entry is read whole and written back, so only its flags change. With the active bit alone
  // the type still applies, but its records are not plotted.
  DataType hidden{};
  ASSERT_EQ(dtype_Get(0, &hidden), 0);
  hidden.flags = corvex::dtypebit::kActive;
  ASSERT_EQ(dtype_Modify(0, hidden), 0);
  int colour = 0, linetype = 255;
  EXPECT_EQ(dtype_ApplyToRecord(7, &colour, &linetype), 0);
  hidden.flags = 0; // inactive: changes nothing
  ASSERT_EQ(dtype_Modify(0, hidden), 0);
  EXPECT_EQ(dtype_ApplyToRecord(7, &colour, &linetype), 1);
  // The two variables were not reset between the calls, so these checks also show that the call
  // for the unplotted type left them alone.
  EXPECT_EQ(colour, 0);
  EXPECT_EQ(linetype, 255);
}

// ---- User coordinate systems

TEST_F(ProjectTables, UcsNamesAreUniqueWithoutRegardToCase) {
  ASSERT_EQ(AddUcs("Site"), 0);
  int32_t before = Dirty();
  EXPECT_EQ(AddUcs("SITE"), -1);
  EXPECT_GT(Dirty(), before); // dirty in every case
  int32_t count = 0;
  ASSERT_EQ(DN_GetNumUCSs(&count), 0);
  EXPECT_EQ(count, 1);

  // 31 characters are kept, longer names cut; a cut name that exists is refused.
  std::string n31(31, 'N');
  // 34 characters are cut to 31 N's. The next name has 32 and is cut to the same text, so it
  // counts as a duplicate although the names given differ.
  ASSERT_EQ(AddUcs((n31 + "XYZ").c_str(), 5), 0);
  EXPECT_EQ(AddUcs((n31 + "Q").c_str()), -1);
  char name[32];
  double o[3], x[3], y[3], z[3];
  ASSERT_EQ(DN_GetUCS(1, name, o, x, y, z), 0);
  EXPECT_EQ(std::string(name), n31);
  EXPECT_EQ(o[0], 5);
  EXPECT_EQ(o[2], 3);
  EXPECT_EQ(z[2], 1);
  EXPECT_EQ(DN_GetUCS(2, name, o, x, y, z), -1);

  // Modify overwrites a valid index and adds for any other.
  const double zero[3] = {};
  ASSERT_EQ(DN_ModifyUCS(0, "Local", zero, zero, zero, zero), 0);
  ASSERT_EQ(DN_GetUCS(0, name, o, x, y, z), 0);
  EXPECT_STREQ(name, "Local");
  // Two entries exist, so index 9 is not valid; the new entry goes to index 2, not 9.
  ASSERT_EQ(DN_ModifyUCS(9, "Grid", zero, zero, zero, zero), 0);
  ASSERT_EQ(DN_GetNumUCSs(&count), 0);
  EXPECT_EQ(count, 3);
}

TEST_F(ProjectTables, CurrentUcsFollowsDeletion) {
  for (const char *n : {"A", "B", "C"})
    ASSERT_EQ(AddUcs(n), 0);
  int32_t current = 0, count = 0;
  ASSERT_EQ(DN_GetCurrentUCS(&current), 0);
  EXPECT_EQ(current, -1);
  ASSERT_EQ(DN_SetCurrentUCS(3), 0); // the count: nothing changes
  ASSERT_EQ(DN_GetCurrentUCS(&current), 0);
  EXPECT_EQ(current, -1);

  ASSERT_EQ(DN_SetCurrentUCS(2), 0);
  // Deleting the current entry leaves none current (-1) instead of moving on to a neighbour.
  ASSERT_EQ(DN_DeleteUCS(2), 0);
  ASSERT_EQ(DN_GetCurrentUCS(&current), 0);
  EXPECT_EQ(current, -1);
  ASSERT_EQ(DN_GetNumUCSs(&count), 0);
  EXPECT_EQ(count, 2);

  // Deleting below the current one keeps it on the same entry.
  ASSERT_EQ(DN_SetCurrentUCS(1), 0);
  // The entries are A and B with B current at 1. Removing A moves B to index 0, and the current
  // index must drop with it or it would point past the end.
  ASSERT_EQ(DN_DeleteUCS(0), 0);
  ASSERT_EQ(DN_GetCurrentUCS(&current), 0);
  EXPECT_EQ(current, 0);
  char name[32];
  ASSERT_EQ(DN_GetUCS(current, name, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_STREQ(name, "B");
  ASSERT_EQ(AddUcs("D"), 0);

  EXPECT_EQ(DN_DeleteUCS(5), -1);
  // Entries are now B and D. D goes first, leaving B, the current one, as the last entry for the
  // next call.
  ASSERT_EQ(DN_DeleteUCS(1), 0);
  ASSERT_EQ(DN_DeleteUCS(0), 0); // the only entry: the table is freed
  ASSERT_EQ(DN_GetNumUCSs(&count), 0);
  EXPECT_EQ(count, 0);
  ASSERT_EQ(DN_GetCurrentUCS(&current), 0);
  EXPECT_EQ(current, -1);
  EXPECT_EQ(DN_DeleteUCS(0), -1);
}

// ---- Coordinate-system record

TEST_F(ProjectTables, CoordinateSystemRecord) {
  char t1[81] = "x", t2[81] = "x", t3[81] = "x", t4[256] = "x";
  int32_t code = -1;
  ASSERT_EQ(DN_GetCoordinateSystem(t1, t2, t3, &code, t4), 0);
  EXPECT_EQ(code, 0);
  EXPECT_STREQ(t1, "");
  EXPECT_STREQ(t4, "");

  // Dropping earlier notifications makes sure the last one, examined below, comes from the store.
  FakeHost::Get().notifications.clear();
  std::string wkt(255, 'w');
  ASSERT_EQ(DN_PutCoordinateSystem("UTM", "Zone 33", "ETRS89", 25833, wkt.c_str()), 0);
  ASSERT_EQ(DN_GetCoordinateSystem(t1, t2, t3, &code, t4), 0);
  EXPECT_STREQ(t1, "UTM");
  EXPECT_STREQ(t2, "Zone 33");
  EXPECT_STREQ(t3, "ETRS89");
  EXPECT_EQ(code, 25833);
  EXPECT_EQ(std::string(t4), wkt);
  // Must be fatal: calling back() on an empty vector is undefined.
  ASSERT_FALSE(FakeHost::Get().notifications.empty());
  const auto &bits = FakeHost::Get().notifications.back().bits;
  // Bit 17 has to be among the bits reported; others may accompany it.
  EXPECT_NE(std::find(bits.begin(), bits.end(), 17), bits.end());

  // 80 characters is the most that fits an 81-byte field. The refusal stores nothing, so the
  // earlier "UTM" is still read back.
  EXPECT_EQ(DN_PutCoordinateSystem(std::string(81, 'a').c_str(), "", "", 1, ""), -1);
  ASSERT_EQ(DN_GetCoordinateSystem(t1, t2, t3, &code, t4), 0);
  EXPECT_STREQ(t1, "UTM");
}

// ---- Unit labels, factors and capacities

TEST_F(ProjectTables, MeasureLabels) {
  // The row packs five distance labels in cells of 10 bytes, so label n starts at row + 10 * n and
  // the fifth at row + 40.
  char row[50], area[10], large[10], volume[10], format[30], left[10], right[10], zero[30];
  ASSERT_EQ(DN_GetMeasureLabels(1, row, area, large, volume, format, left, right, zero), 0);
  EXPECT_STREQ(row, "m");
  EXPECT_STREQ(row + 10, "meters");
  EXPECT_STREQ(row + 40, "m");
  EXPECT_STREQ(area, "SQ M");
  EXPECT_STREQ(volume, "m^3");
  EXPECT_STREQ(format, "{VAL} {DIR}");

  // Ten characters in a distance label's place keep their first nine.
  char given[50] = {};
  // The ten letters fill the first cell with no terminator, right up against "yd" in the next.
  // Reading back must give nine letters and a terminator, not a label running on into its
  // neighbour.
  std::memcpy(given, "ABCDEFGHIJ", 10);
  std::memcpy(given + 10, "yd", 2);
  int32_t before = Dirty();
  ASSERT_EQ(DN_SetMeasureLabels(2, given, "SQ YD", "MI2", "CY", "{DIR}{VAL}", "<", ">", "0.0"), 0);
  // Setting labels does not raise the dirty counter.
  EXPECT_EQ(Dirty(), before);
  ASSERT_EQ(DN_GetMeasureLabels(2, row, area, large, volume, format, left, right, zero), 0);
  EXPECT_STREQ(row, "ABCDEFGHI");
  EXPECT_STREQ(row + 10, "yd");
  EXPECT_STREQ(row + 20, "");
  EXPECT_STREQ(large, "MI2");
  EXPECT_STREQ(left, "<");
  EXPECT_STREQ(zero, "0.0");

  // Unit system 5 means the current one (English in a new project).
  ASSERT_EQ(DN_GetMeasureLabels(5, row, area, large, volume, format, left, right, zero), 0);
  EXPECT_STREQ(row + 40, "feet");
  EXPECT_STREQ(area, "SQ FT");
}

TEST_F(ProjectTables, PressureAndTemperatureLabels) {
  char t[36];
  ASSERT_EQ(DN_GetTemperatureLabels(0, t), 0);
  EXPECT_STREQ(t, "C");
  EXPECT_STREQ(t + 12, "K");
  EXPECT_STREQ(t + 24, "F");
  // Nine labels in cells of 12 bytes make 108; label 5 starts at byte 60 and label 8 at byte 96.
  char p[108];
  ASSERT_EQ(DN_GetPressureLabels(0, p), 0);
  EXPECT_STREQ(p, "mmHg");
  EXPECT_STREQ(p + 5 * 12, "Pascal");
  EXPECT_STREQ(p + 8 * 12, "psf");

  // A label of twelve characters has no terminator.
  char given[36] = {};
  std::memcpy(given, "Celsius deg.", 12);
  std::memcpy(given + 12, "Kelvin", 6);
  std::memcpy(given + 24, "Fahrenheit", 10);
  ASSERT_EQ(DN_SetTemperatureLabels(given), 0);
  ASSERT_EQ(DN_GetTemperatureLabels(0, t), 0);
  // Compared as 36 raw bytes, since a string comparison of the first label would run on into
  // "Kelvin".
  EXPECT_EQ(std::memcmp(t, given, sizeof t), 0);
}

TEST_F(ProjectTables, ConversionFactorsAndCapacities) {
  double mpf = 0, large = 0, volume = 0;
  ASSERT_EQ(DN_GetConversionFactors(5, &mpf, &large, &volume), 0);
  EXPECT_EQ(mpf, 0.3048);
  EXPECT_EQ(large, 43560.0);
  EXPECT_EQ(volume, 27.0);
  ASSERT_EQ(DN_SetConversionFactors(1, 0.3048006096, 10000.0, 1.0), 0);
  ASSERT_EQ(DN_GetConversionFactors(1, &mpf, &large, &volume), 0);
  EXPECT_EQ(mpf, 0.3048006096);
  EXPECT_EQ(large, 10000.0);
  // Only system 1 was changed. Its first factor shows up here too because the systems share it,
  // while the second is kept per system and is still 43560 for system 0.
  ASSERT_EQ(DN_GetConversionFactors(0, &mpf, &large, &volume), 0);
  EXPECT_EQ(mpf, 0.3048006096); // one value for all systems
  EXPECT_EQ(large, 43560.0);

  int32_t maxRec = 0, maxPt = 0, maxAlpha = -1;
  ASSERT_EQ(DN_GetMaxObjects(&maxRec, &maxPt, &maxAlpha), 0);
  // The record table is read directly below, so the lock is taken once the DN_ calls are done.
  corvex::EngineLock lock;
  EXPECT_EQ(maxRec, rec_Table()->maxRec);
  EXPECT_EQ(maxPt, rec_Table()->maxPt);
  EXPECT_EQ(maxAlpha, rec_Table()->maxAlphaPt);
  EXPECT_GT(maxRec, 0);
}

} // namespace
