/*
 * Checks the in-memory TKL model through its C interface: rows go in through the Tkl_Insert calls,
 * come back through the Tkl_Get calls, and are in places looked up directly in the struct's
 * tables. Inserts and getters answer 1 when done and 0 when refused. The limit tests fill a table,
 * keep a byte copy of the block, make the calls that must be refused and compare the whole block,
 * so that a partial write in any table shows. Models are held by an owning pointer that frees them
 * at the end of the test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "suite_testing/failing_alloc.h"
#include "tessik.h"
#include "tkl_test_util.h"

namespace {

using tessik_test::Model;
using tessik_test::NewModel;

// Compares the raw block, including padding and slots beyond the counts, which the getters would
// not show. It is therefore meant for a block and its memcpy copy, not for two models built
// separately.
bool SameBytes(const TklModel& a, const TklModel& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The copy is flat, so it is a full snapshot only while TklModel keeps its tables inside the
// block; a pointer member would be shared by both.
Model Copy(const TklModel& m) {
  Model copy = NewModel();
  std::memcpy(copy.get(), &m, sizeof m);
  return copy;
}

TEST(TklModelBlock, AllocatesZeroFilledAndFreesNull) {
  Model m = NewModel();
  ASSERT_TRUE(m);
  // The comparison covers the size of the whole struct, so a new field is checked without a change
  // here.
  const std::vector<char> zeros(sizeof(TklModel), 0);
  EXPECT_EQ(std::memcmp(m.get(), zeros.data(), zeros.size()), 0);
  TklFree(nullptr);
}

TEST(TklModelBlock, AllocationFailureAnswersNull) {
  const suite::testing::AllocationFailure failing(0);
  EXPECT_EQ(TklAlloc(0), nullptr);
}

TEST(TklModelHeader, NameIsCutToSixteenCharactersAndIntervalKept) {
  Model m = NewModel();
  EXPECT_EQ(Tkl_InsertName(m.get(), 0, "ABCDEFGHIJKLMNOPQRST"), 1);
  EXPECT_EQ(Tkl_InsertStaInt(m.get(), 0, 25.0), 1);
  // Sixteen characters and the terminator. The name given has 20 letters, so Q to T are dropped.
  char name[17];
  double interval = 0;
  int32_t count = -1;
  EXPECT_EQ(Tkl_GetMainHdr(m.get(), name, &interval, &count), 1);
  EXPECT_STREQ(name, "ABCDEFGHIJKLMNOP");
  EXPECT_EQ(interval, 25.0);
  EXPECT_EQ(count, 0);
}

TEST(TklModelHeader, CentreLineOffsetChangesNoByte) {
  Model m = NewModel();
  Tkl_InsertName(m.get(), 0, "R");
  // A name and a Pcode put nonzero bytes in the block, so a call that cleared something would be
  // noticed as well as one that stored the offset.
  Tkl_InsertPcode(m.get(), -1, 10.0, "P", "id", "info", 0.1);
  const Model before = Copy(*m);
  EXPECT_EQ(Tkl_InsertClOfs(m.get(), 0, 3.5), 1);
  EXPECT_TRUE(SameBytes(*m, *before));
  // Unlike the inserts in the null-model test below, this call answers 1 even without a model.
  EXPECT_EQ(Tkl_InsertClOfs(nullptr, 0, 3.5), 1);
}

TEST(TklModelPcodes, SeventeenthPcodeAndNinthLayerAreRefused) {
  Model m = NewModel();
  for (int i = 0; i < 16; ++i) ASSERT_EQ(Tkl_InsertPcode(m.get(), -1, i * 10.0, "P", "L", "", 0.1), 1);
  // Each Pcode arrives with a first layer of its own, so seven more bring entry 0 to the limit of
  // eight.
  for (int i = 0; i < 7; ++i) ASSERT_EQ(Tkl_InsertLayer(m.get(), 0, -1, "X", "", 0.2), 1);
  const Model before = Copy(*m);
  EXPECT_EQ(Tkl_InsertPcode(m.get(), -1, 999.0, "Q", "L", "", 0.1), 0);
  EXPECT_EQ(Tkl_InsertLayer(m.get(), 0, -1, "Y", "", 0.3), 0);  // entry 0 holds 8
  EXPECT_TRUE(SameBytes(*m, *before));
}

// With 16 Pcodes the chosen entry alone decides; index 16 names no entry.
TEST(TklModelPcodes, FullTableStillTakesLayersOfItsEntries) {
  Model m = NewModel();
  for (int i = 0; i < 16; ++i) ASSERT_EQ(Tkl_InsertPcode(m.get(), -1, i, "P", "L", "", 0.1), 1);
  // With all 16 entries in use, index -1 means the last one, entry 15. Its own layer \"L\" has
  // index 0, so \"last\" becomes layer 1.
  EXPECT_EQ(Tkl_InsertLayer(m.get(), -1, -1, "last", "", 0.5), 1);
  EXPECT_EQ(Tkl_InsertLayer(m.get(), 3, -1, "third", "", 0.6), 1);
  const Model before = Copy(*m);
  // Index 16 equals the count. In a table with room it would name the next entry to be filled, but
  // here there is no such entry.
  EXPECT_EQ(Tkl_InsertLayer(m.get(), 16, -1, "none", "", 0.7), 0);
  EXPECT_TRUE(SameBytes(*m, *before));
  int32_t layers = 0;
  char id[17];
  EXPECT_EQ(Tkl_GetLayer(m.get(), 15, nullptr, nullptr, &layers), 1);
  EXPECT_EQ(layers, 2);
  EXPECT_EQ(Tkl_GetSubgrade(m.get(), 15, 1, id, nullptr, nullptr), 1);
  EXPECT_STREQ(id, "last");
  EXPECT_EQ(Tkl_GetSubgrade(m.get(), 3, 1, id, nullptr, nullptr), 1);
  EXPECT_STREQ(id, "third");
}

TEST(TklModelPcodes, LayerGoesToTheLastEntryOrToTheNextOneToBeFilled) {
  Model m = NewModel();
  // Empty model: entry 0, not counted; the next Pcode fills it with its own first layer.
  EXPECT_EQ(Tkl_InsertLayer(m.get(), -1, -1, "early", "", 1.0), 1);
  int32_t count = -1;
  Tkl_GetMainHdr(m.get(), nullptr, nullptr, &count);
  EXPECT_EQ(count, 0);
  // Read straight from the struct, because the getters refuse an entry that is not yet counted.
  EXPECT_EQ(m->pcodes[0].layerCount, 1);
  // The new Pcode takes over entry 0 and starts its layers afresh: \"early\" is gone, and the
  // count read below is 1, not 2.
  EXPECT_EQ(Tkl_InsertPcode(m.get(), -1, 5.0, "A", "first", "info", 0.25), 1);
  char pcode[17], id[17], info[17];
  double station = 0, thickness = 0;
  int32_t layers = 0;
  EXPECT_EQ(Tkl_GetLayer(m.get(), 0, pcode, &station, &layers), 1);
  EXPECT_STREQ(pcode, "A");
  EXPECT_EQ(station, 5.0);
  EXPECT_EQ(layers, 1);
  EXPECT_EQ(Tkl_GetSubgrade(m.get(), 0, 0, id, info, &thickness), 1);
  EXPECT_STREQ(id, "first");
  EXPECT_STREQ(info, "info");
  EXPECT_EQ(thickness, 0.25);

  Tkl_InsertPcode(m.get(), -1, 6.0, "B", "b", "", 0.1);
  Tkl_InsertPcode(m.get(), -1, 7.0, "C", "c", "", 0.1);
  EXPECT_EQ(Tkl_InsertLayer(m.get(), -1, -1, "toC", "", 0.3), 1);
  // Index 99 lies beyond the next free entry, 3, so it falls back to the last counted one, as -1
  // does. Entry 2 then holds \"c\", \"toC\" and \"alsoC\".
  EXPECT_EQ(Tkl_InsertLayer(m.get(), 99, -1, "alsoC", "", 0.3), 1);
  EXPECT_EQ(m->pcodes[2].layerCount, 3);
  EXPECT_EQ(Tkl_InsertLayer(m.get(), 3, -1, "pending", "", 0.3), 1);  // the next entry
  EXPECT_EQ(m->pcodeCount, 3);
  EXPECT_STREQ(m->pcodes[3].layers[0].id, "pending");
  EXPECT_EQ(Tkl_GetSubgrade(m.get(), 0, 1, id, info, &thickness), 0);  // outside the layer table
  EXPECT_EQ(Tkl_GetSubgrade(m.get(), 3, 0, id, info, &thickness), 0);  // not counted
}

TEST(TklModelTemplates, LimitsOfTemplatesAndPoints) {
  Model m = NewModel();
  for (int i = 0; i < 512; ++i) ASSERT_EQ(Tkl_InsertTDef(m.get(), -1, "T"), 1);
  EXPECT_EQ(Tkl_InsertTDef(m.get(), -1, "T513"), 0);
  // Template index -1 picks the last template, 511, so all 32 points land there and template 0
  // stays empty for the insert further down.
  for (int i = 0; i < 32; ++i) ASSERT_EQ(Tkl_InsertTPoint(m.get(), -1, -1, "P", i, 0.0, 0.0), 1);
  const Model before = Copy(*m);
  EXPECT_EQ(Tkl_InsertTPoint(m.get(), -1, -1, "P", 99, 0.0, 0.0), 0);  // 33rd point
  EXPECT_EQ(Tkl_InsertTPoint(m.get(), 512, -1, "P", 99, 0.0, 0.0), 0);  // names no template
  EXPECT_TRUE(SameBytes(*m, *before));
  // The point limit is per template: template 511 is full, yet template 0 still takes a point, at
  // index 0.
  EXPECT_EQ(Tkl_InsertTPoint(m.get(), 0, -1, "Z", 1.5, -0.03, 4.0), 1);
  int32_t points = 0;
  char name[17], pcode[17];
  EXPECT_EQ(Tkl_GetNumXsTemplHdr(m.get(), 511, name, &points), 1);
  EXPECT_EQ(points, 32);
  double offset = 0, vertical = 0, radius = 0;
  EXPECT_EQ(Tkl_GetXsTemplPt(m.get(), 0, 0, pcode, &offset, &vertical, &radius), 1);
  EXPECT_STREQ(pcode, "Z");
  EXPECT_EQ(offset, 1.5);
  EXPECT_EQ(vertical, -0.03);
  EXPECT_EQ(radius, 4.0);
  // Template 0 holds one point, so index 1 equals its count and is already out of range.
  EXPECT_EQ(Tkl_GetXsTemplPt(m.get(), 0, 1, pcode, &offset, &vertical, &radius), 0);
  EXPECT_EQ(Tkl_GetXsTemplPt(m.get(), 512, 0, pcode, &offset, &vertical, &radius), 0);
}

TEST(TklModelAlignments, RowsAndTheirLimits) {
  Model m = NewModel();
  EXPECT_EQ(Tkl_InsertLine(m.get(), -1, 0.0, 5000.0, 1000.0), 1);
  EXPECT_EQ(Tkl_InsertArc(m.get(), -1, 100.0, 5100.0, 1000.0, 250.0), 1);
  EXPECT_EQ(Tkl_InsertSpiral(m.get(), -1, 200.0, 5180.0, 1050.0, 120.0), 1);
  int32_t type = 0, count = 0;
  EXPECT_EQ(Tkl_GetNumHorzSegments(m.get(), &count), 1);
  EXPECT_EQ(count, 3);
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(Tkl_GetHorzSegmentType(m.get(), i, &type), 1);
    // Lines, arcs and spirals share one table in insertion order, and their types are 1, 2 and 3,
    // hence i + 1.
    EXPECT_EQ(type, i + 1);
  }
  double s = -1, n = -1, e = -1, v = -1;
  // The getters do not check the row's type. Starting v at -1 shows that the 0 was really written
  // and not left over.
  EXPECT_EQ(Tkl_GetHorzArcSegment(m.get(), 0, &s, &n, &e, &v), 1);  // a line row: value 0
  EXPECT_EQ(v, 0.0);
  EXPECT_EQ(Tkl_GetHorzSpiralSegment(m.get(), 1, &s, &n, &e, &v), 1);  // same operation
  EXPECT_EQ(v, 250.0);
  EXPECT_EQ(Tkl_GetHorzLineSegment(m.get(), 2, &s, &n, &e), 1);
  EXPECT_EQ(s, 200.0);
  EXPECT_EQ(n, 5180.0);
  EXPECT_EQ(e, 1050.0);
  EXPECT_EQ(Tkl_GetHorzLineSegment(m.get(), 3, &s, &n, &e), 0);

  EXPECT_EQ(Tkl_InsertVLine(m.get(), -1, 0.0, 100.0), 1);
  EXPECT_EQ(Tkl_InsertVArc(m.get(), -1, 100.0, 101.0, 0.01, 2000.0), 1);
  EXPECT_EQ(Tkl_InsertVParabola(m.get(), -1, 200.0, 102.0, -0.005, 0.000125), 1);
  double z = 0, g = 0;
  // A vertical line is inserted without a grade or a last value, so both come back as 0 through
  // the parabola getter.
  EXPECT_EQ(Tkl_GetVertParabolaSegment(m.get(), 0, &s, &z, &g, &v), 1);
  EXPECT_EQ(g, 0.0);
  EXPECT_EQ(v, 0.0);
  EXPECT_EQ(Tkl_GetVertArcSegment(m.get(), 2, &s, &z, &g, &v), 1);
  EXPECT_EQ(z, 102.0);
  EXPECT_EQ(g, -0.005);
  EXPECT_EQ(v, 0.000125);
  EXPECT_EQ(Tkl_GetVertSegmentType(m.get(), 1, &type), 1);
  EXPECT_EQ(type, 5);
  EXPECT_EQ(Tkl_GetVertLineSegment(m.get(), -1, &s, &z), 0);

  // Three rows are already in each table, so counting from 3 adds 253 and reaches the limit of
  // 256.
  for (int i = 3; i < 256; ++i) ASSERT_EQ(Tkl_InsertLine(m.get(), -1, i, 0.0, 0.0), 1);
  for (int i = 3; i < 256; ++i) ASSERT_EQ(Tkl_InsertVLine(m.get(), -1, i, 0.0), 1);
  const Model before = Copy(*m);
  // Since the kinds share a table, a full one must refuse every kind, not just the lines that
  // filled it.
  EXPECT_EQ(Tkl_InsertLine(m.get(), -1, 999.0, 0.0, 0.0), 0);
  EXPECT_EQ(Tkl_InsertArc(m.get(), -1, 999.0, 0.0, 0.0, 1.0), 0);
  EXPECT_EQ(Tkl_InsertSpiral(m.get(), -1, 999.0, 0.0, 0.0, 1.0), 0);
  EXPECT_EQ(Tkl_InsertVLine(m.get(), -1, 999.0, 0.0), 0);
  EXPECT_EQ(Tkl_InsertVArc(m.get(), -1, 999.0, 0.0, 0.0, 1.0), 0);
  EXPECT_EQ(Tkl_InsertVParabola(m.get(), -1, 999.0, 0.0, 0.0, 1.0), 0);
  EXPECT_TRUE(SameBytes(*m, *before));
}

TEST(TklModelSides, PlacementKindFollowsTheEndStation) {
  Model m = NewModel();
  EXPECT_EQ(Tkl_InsertPlace(m.get(), -1, 0, 100.0, "T1", 100.0), 1);
  EXPECT_EQ(Tkl_InsertPlace(m.get(), -1, 0, 100.0, "T2", 100.01), 1);
  EXPECT_EQ(Tkl_InsertPlace(m.get(), -1, 0, 100.0, "T3", 0.0), 1);
  double start = 0, end = 0;
  int32_t kind = 0;
  char name[17];
  // Kind 2 needs an end past the start: 100.01 against 100.0 gives 2, while an equal end or an end
  // of 0.0 gives 1.
  const int32_t kinds[] = {1, 2, 1};
  const double ends[] = {100.0, 100.01, 0.0};
  for (int32_t i = 0; i < 3; ++i) {
    ASSERT_EQ(Tkl_GetXsPlacement(m.get(), 0, i, &start, &end, &kind, name), 1);
    EXPECT_EQ(kind, kinds[i]);
    EXPECT_EQ(end, ends[i]);  // stored as given
  }
  EXPECT_STREQ(name, "T3");
}

TEST(TklModelSides, EachSideHoldsFiveHundredTwelveAndTheOtherIsUntouched) {
  Model m = NewModel();
  for (int i = 0; i < 512; ++i) {
    ASSERT_EQ(Tkl_InsertPlace(m.get(), -1, 0, i, "R", 0.0), 1);
    ASSERT_EQ(Tkl_InsertXSlope(m.get(), -1, 0, i, -0.02), 1);
  }
  const Model before = Copy(*m);
  EXPECT_EQ(Tkl_InsertPlace(m.get(), -1, 0, 999.0, "R", 0.0), 0);
  EXPECT_EQ(Tkl_InsertXSlope(m.get(), -1, 0, 999.0, 0.0), 0);
  // Offsets and slopes share one table per side, so the 512 slopes leave no room for an offset row
  // either.
  EXPECT_EQ(Tkl_InsertOffset(m.get(), -1, 0, 999.0, 1.0, 0.0), 0);
  EXPECT_TRUE(SameBytes(*m, *before));
  // Side 1 (any side code but 0) still takes its own.
  EXPECT_EQ(Tkl_InsertPlace(m.get(), -1, 1, 5.0, "L", 0.0), 1);
  // Side code 7 is stored as side 1, and the count asked for with code 2 below finds the same row.
  EXPECT_EQ(Tkl_InsertOffset(m.get(), -1, 7, 6.0, 3.5, 0.04), 1);
  int32_t right = 0, left = 0;
  EXPECT_EQ(Tkl_GetNumXsPlacements(m.get(), 0, &right), 1);
  EXPECT_EQ(Tkl_GetNumXsPlacements(m.get(), 1, &left), 1);
  EXPECT_EQ(right, 512);
  EXPECT_EQ(left, 1);
  EXPECT_EQ(Tkl_GetNumXsSlopes(m.get(), 2, &left), 1);
  EXPECT_EQ(left, 1);
  double station = 0, slope = 0, offset = 0;
  EXPECT_EQ(Tkl_GetXsSlope(m.get(), 1, 0, &station, &slope, &offset), 1);
  EXPECT_EQ(station, 6.0);
  EXPECT_EQ(offset, 3.5);
  EXPECT_EQ(slope, 0.04);
  EXPECT_EQ(m->slopes[512].station, 6.0);  // side 1 lives in slots 512..1023
  // Slot 511 is the last of side 0 and borders on side 1's first slot, so it would show a write
  // that missed by one.
  EXPECT_EQ(Tkl_GetXsSlope(m.get(), 0, 511, &station, &slope, &offset), 1);
  EXPECT_EQ(station, 511.0);
  EXPECT_EQ(slope, -0.02);
  EXPECT_EQ(offset, 0.0);
}

TEST(TklModelSides, GetterAtTheCountOfSideOneWritesNothing) {
  Model m = NewModel();
  Tkl_InsertXSlope(m.get(), -1, 1, 10.0, 0.02);
  double station = -7, slope = -7, offset = -7;
  // Side 1 holds one row, so index 1 is refused. The -7 values would turn to 0 if the getter
  // copied the empty slot before checking.
  EXPECT_EQ(Tkl_GetXsSlope(m.get(), 1, 1, &station, &slope, &offset), 0);
  EXPECT_EQ(station, -7);
  EXPECT_EQ(slope, -7);
  EXPECT_EQ(offset, -7);
}

// An index inside the table inserts there; side 1 ignores the index and appends.
TEST(TklModelSides, IndexInsideInsertsOnSideZeroAndIsIgnoredOnSideOne) {
  Model m = NewModel();
  Tkl_InsertPlace(m.get(), -1, 0, 10.0, "A", 0.0);
  Tkl_InsertPlace(m.get(), -1, 0, 30.0, "C", 0.0);
  // Inserting at 1 moves \"C\" from position 1 to 2, giving A, B, C.
  EXPECT_EQ(Tkl_InsertPlace(m.get(), 1, 0, 20.0, "B", 0.0), 1);
  Tkl_InsertPlace(m.get(), -1, 1, 10.0, "A", 0.0);
  // Index 0 would put \"B\" first if it counted on side 1; the check below finds it at position 1,
  // after \"A\".
  EXPECT_EQ(Tkl_InsertPlace(m.get(), 0, 1, 20.0, "B", 0.0), 1);
  char name[17];
  const char* right[] = {"A", "B", "C"};
  for (int32_t i = 0; i < 3; ++i) {
    ASSERT_EQ(Tkl_GetXsPlacement(m.get(), 0, i, nullptr, nullptr, nullptr, name), 1);
    EXPECT_STREQ(name, right[i]);
  }
  ASSERT_EQ(Tkl_GetXsPlacement(m.get(), 1, 1, nullptr, nullptr, nullptr, name), 1);
  EXPECT_STREQ(name, "B");
  // The same rule on the tables without a side.
  Tkl_InsertLine(m.get(), -1, 0.0, 0.0, 0.0);
  Tkl_InsertLine(m.get(), -1, 2.0, 0.0, 0.0);
  // The row at station 2.0 moves up one slot to make room.
  Tkl_InsertLine(m.get(), 1, 1.0, 0.0, 0.0);
  EXPECT_EQ(m->horzCount, 3);
  EXPECT_EQ(m->horz[1].station, 1.0);
  EXPECT_EQ(m->horz[2].station, 2.0);
}

TEST(TklModelNulls, NullModelOrTextFailsAndNullOutputsAreSkipped) {
  const char* t = "x";
  double d = 0;
  int32_t n = 0;
  char s[17];
  EXPECT_EQ(Tkl_InsertName(nullptr, 0, t), 0);
  EXPECT_EQ(Tkl_InsertStaInt(nullptr, 0, 1.0), 0);
  EXPECT_EQ(Tkl_InsertPcode(nullptr, -1, 0, t, t, t, 0), 0);
  EXPECT_EQ(Tkl_InsertLayer(nullptr, -1, -1, t, t, 0), 0);
  EXPECT_EQ(Tkl_GetMainHdr(nullptr, s, &d, &n), 0);
  EXPECT_EQ(Tkl_GetLayer(nullptr, 0, s, &d, &n), 0);
  EXPECT_EQ(Tkl_InsertLine(nullptr, -1, 0, 0, 0), 0);
  EXPECT_EQ(Tkl_GetNumHorzSegments(nullptr, &n), 0);
  EXPECT_EQ(Tkl_InsertVLine(nullptr, -1, 0, 0), 0);
  EXPECT_EQ(Tkl_GetNumVertSegments(nullptr, &n), 0);
  EXPECT_EQ(Tkl_InsertTDef(nullptr, -1, t), 0);
  EXPECT_EQ(Tkl_InsertTPoint(nullptr, -1, -1, t, 0, 0, 0), 0);
  EXPECT_EQ(Tkl_GetNumXsTemplates(nullptr, &n), 0);
  EXPECT_EQ(Tkl_InsertPlace(nullptr, -1, 0, 0, t, 0), 0);
  EXPECT_EQ(Tkl_InsertXSlope(nullptr, -1, 0, 0, 0), 0);
  EXPECT_EQ(Tkl_GetNumXsPlacements(nullptr, 0, &n), 0);
  EXPECT_EQ(Tkl_GetXsSlope(nullptr, 0, 0, &d, &d, &d), 0);

  Model m = NewModel();
  EXPECT_EQ(Tkl_InsertName(m.get(), 0, nullptr), 0);
  EXPECT_EQ(Tkl_InsertPcode(m.get(), -1, 0, t, nullptr, t, 0), 0);
  EXPECT_EQ(Tkl_InsertTDef(m.get(), -1, nullptr), 0);
  EXPECT_EQ(Tkl_InsertPlace(m.get(), -1, 0, 0, nullptr, 0), 0);
  // The counts start at 0, so a refused call that still counted a row would make the sum nonzero.
  EXPECT_EQ(m->pcodeCount + m->templateCount + m->placementCount[0], 0);

  Tkl_InsertPcode(m.get(), -1, 12.5, "PC", "L", "", 0.1);
  d = -1;
  // The null outputs around the station must not keep it from being written.
  EXPECT_EQ(Tkl_GetLayer(m.get(), 0, nullptr, &d, nullptr), 1);
  EXPECT_EQ(d, 12.5);
  EXPECT_EQ(Tkl_GetMainHdr(m.get(), nullptr, nullptr, nullptr), 1);
}

}  // namespace
