// Selection, Search, record properties, layers, linetypes, attributes, blocks, hatches,
// dynaviews and keyed changes of the database table.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/records/attrib.h"
#include "core/records/layer.h"
#include "core/records/ltype.h"
#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/records/rec_body.h"
#include "core/runtime/engine.h"
#include "drafting/blocks.h"
#include "core/records/views.h"
#include "macro/builtins/dnl_wendrels.h"
#include "macro/builtins/tests/dnl_db_fixture.h"
#include "suite_testing/write_failure.h"
#include "testing/dnl_test_host.h"
#include "testing/engine_fixture.h"
#include "testing/test_points.h"

namespace {

using corvex::testing::AddTestPoint;
namespace flag = corvex::flag;

// Records 1 to 7: two points, a selected pline, a named set, an unselected pline, a text
// and a third point, on layers 0, 1 ("A") and 2 ("B"), two of them in group 4.
class DbRows : public dnltest::DbBuiltins {
protected:
  // The seven records are made in a fixed order because the tests name them by record number, and
  // each ASSERT pins that number. Record 1 is the point the base fixture adds, so the numbers made
  // here start at 2. Point number 3 lands in record 7, which matters wherever a test mixes point
  // and record numbers.
  void SetUp() override {
    DbBuiltins::SetUp();
    ASSERT_EQ(AddTestPoint(2, nullptr, 10, 0, 0), 2);
    ASSERT_EQ(Int("NewLayer(\"a\", 1, 1, 0, 1, 0, 1)"), 1);
    ASSERT_EQ(Int("NewLayer(\"B\", 2, 2, 0, 1, 0, 1)"), 2);
    ASSERT_EQ(Int("NewPlineRec(0, 1, 0, 0, 10, 0)"), 3);
    ASSERT_EQ(Int("NewSetRec(0, 2, 1, 2)"), 4);
    ASSERT_EQ(Int("NewPlineRec(0, 2, 0, 5, 10, 5)"), 5);
    ASSERT_EQ(Int("NewTextRec(0, 1, \"\", 1, 1, 1, 5, 5, 0, 2, 0, 1, 0, \"Hello\")"), 6);
    ASSERT_EQ(AddTestPoint(3, nullptr, 20, 0, 0), 7);
    Eval(Next(), "PutNameRec(4, \"Lot12\");");
    // Brings all seven records to one known state: switched on, unselected, not new, colour 0.
    // What the builtins set while creating them is wiped, so the steps below decide alone which
    // record carries which property. They must therefore come after this loop.
    for (int r = 1; r <= 7; ++r) {
      rec_SetFlags(r,
                   static_cast<RecordFlagWord>(rec_GetFlags(r) & ~(flag::kSelect1 | flag::kSelect2 |
                                                                   flag::kNew | flag::kBit11)) |
                       flag::kOn);
      ColorOf(r) = 0;
    }
    // From here each property goes to few records, so that a search can tell them apart: record 3
    // is selected, 3 and 5 share group 4, 4 has colour 7 and reference 9, 6 has the second select
    // flag, 1 is switched off and 7 is in view 3. A change here shifts the expected results of the
    // search table.
    EXPECT_EQ(Int("SelectRec(3, 3)"), 3);
    EXPECT_EQ(Int("GroupRec(3, 4)"), 4);
    EXPECT_EQ(Int("GroupRec(5, 4)"), 4);
    EXPECT_EQ(Int("ColorRec(4, 7)"), 7);
    EXPECT_EQ(Int("ReferRec(4, 9)"), 9);
    EXPECT_EQ(Int("Select2Rec(6, 1)"), 1);
    EXPECT_EQ(Int("VisibleRec(1, 0)"), 0);
    EXPECT_EQ(Int("ViewRec(7, 3)"), 3);
    // These three are set directly on the record: the new flag on 5, bit 11 on 2 (found by the
    // option D) and the top bit of the link word on 5 (found by DY).
    rec_SetFlags(5, rec_GetFlags(5) | flag::kNew);
    rec_SetFlags(2, rec_GetFlags(2) | flag::kBit11);
    rec_GetBody(5)->h.link |= 0x80000000u;
    // One byte per layer, indexed by layer number: layers 0 and 1 are in the list and layer 2 is
    // not. Records 4 and 5, on layer 2, are thus the ones that fail an LL test on list 0.
    const uint8_t list[] = {1, 1, 0};
    int32_t error = 0;
    layerlist_Put("L01", 3, list, &error);
    ASSERT_EQ(error, 0);
  }
  void TearDown() override {
    // Puts the current view back to 0 before the base teardown, so that a view made current during
    // a test is not left behind.
    view_SetCurrent(0);
    DbBuiltins::TearDown();
  }
  // Returns a reference into the record's body, so use it at once and do not keep it over a
  // builtin that may change the record.
  static uint8_t &ColorOf(int32_t r) { return rec_GetBody(r)->h.colour; }
  // The set's two elements as point numbers.
  std::vector<int32_t> PtSetElements() { return {Int("PtSet(4, 1)"), Int("PtSet(4, 2)")}; }
};

// The first argument is the record to start from, and the result is the first record from there on
// that meets every option, or 0. A leading ! negates an option, > and < compare. For example, "G",
// 4 finds 3, but adding "!T", 3 finds nothing, because both members of group 4, records 3 and 5,
// are of type 3. Option names may be shortened or spelled out: VIE works as VIEW, NAME as N.
TEST_F(DbRows, SearchOptionsAndTheirTests) {
  const struct {
    const char *args;
    int found;
  } cases[] = {
      {"1", 1},
      {"0", 1},
      {"7", 7},
      {"8", 0},
      {"1, \"T\", 3", 3},
      {"1, \"t\", 3, \"!S\"", 5}, // the type tested again after !S moved past the set
      {"4, \"T\", 3", 5},
      {"1, \"L\", -1", 1},
      {"1, \"L\", -1, \"T\", 5", 4},
      {"1, \"L\", 2", 4},
      {"1, \">L\", 1", 4},
      {"3, \"<L\", 1", 7},
      {"1, \"!L\", 0", 3},
      {"1, \"!LL\", 0", 4},
      {"1, \"LL\", 0, \"T\", 3", 3},
      {"4, \"LL\", 0", 6},
      {"1, \"LL\", 9", 1},  // no such list: met
      {"2, \">LL\", 0", 2}, // met
      {"1, \"C\", 7", 4},
      {"1, \">C\", 6", 4},
      {"1, \"!C\", 0", 4},
      {"1, \"<C\", 0", 0},
      {"1, \"G\", 4", 3},
      {"1, \"G\", 4, \"!T\", 3", 0},
      {"1, \">G\", 3, \"T\", 3, \"!S\"", 5},
      {"1, \"LS\", 0", 1},
      {"1, \">LS\", 0", 0}, // meets nothing
      {"1, \"N\", \"lot12\"", 4},
      {"1, \"N\", \"L*2\"", 4},
      {"1, \"NAME\", \"hel*\"", 6},
      {"1, \"N\", \"nothing\"", 0},
      {"1, \"S\"", 3},
      {"3, \"!S\"", 4},
      {"1, \">S\"", 1},
      {"1, \"2\"", 6},
      {"1, \"V\"", 2},
      {"1, \"!V\"", 1},
      {"1, \"VIEW\", 3", 7},
      {"1, \"VIE\", 0", 1},
      {"1, \"NE\"", 5},
      {"1, \"!NEW\", \"D\"", 2},
      {"1, \"D\"", 2},
      {"2, \"!D\"", 3},
      {"1, \"<D\"", 1},
      {"1, \"DY\"", 5},
      {"1, \"!DY\"", 1},
      {"1, \"R\", 9", 4},
      {"1, \">R\", 8", 4},
      {"1, \"R\", 9, \"T\", 3", 0},
      {"1, \"K\"", 0},
      {"1, \"K\", -1", 0},
      {"1, \"A\", 0", 0},
      {"1, \"A\", -1", 1},
      {"1, \"T\"", 0}, // a missing value is 0: no record of type 0
  };
  // Register I1 must hold the result as well, also when it is 0. The -5 put there first is no
  // possible result, so a search that left the register alone would fail the second check.
  for (const auto &c : cases) {
    dnl_Registers().i[1] = -5;
    EXPECT_EQ(Int(std::string("Search(") + c.args + ")"), c.found) << c.args;
    EXPECT_EQ(dnl_Registers().i[1], c.found) << c.args;
  }
  // A refused option prints a line, so an empty transcript shows that each option in the table was
  // recognised, including those whose search finds nothing.
  EXPECT_TRUE(host.textLines.empty());
}

// An unknown option gives 0, the same result as a search that finds nothing; the printed line is
// what tells them apart. The second case shows that a valid option in front does not hide a bad
// one behind it.
TEST_F(DbRows, SearchRefusesAnUnknownOption) {
  for (const char *args : {"1, \"X\"", "1, \"T\", 3, \"!XY\", 2", "1, \"\""}) {
    // Cleared for each case, so that the count of one below belongs to this search and not to the
    // one before.
    host.textLines.clear();
    EXPECT_EQ(Int(std::string("Search(") + args + ")"), 0) << args;
    ASSERT_EQ(host.textLines.size(), 1u) << args;
    EXPECT_EQ(host.textLines[0], "unknown search option.");
  }
  // Wrong argument types are tested with error checking switched on, and it is switched off again
  // afterwards. An option name must be a string, and so must the value of N.
  EXPECT_EQ(Int("ErrorChecking(1)"), 1);
  EXPECT_FAILS("Search(1, 3)", "Bad argument type: Line:%d 0");
  EXPECT_FAILS("Search(1, \"N\", 3)", "Bad argument type: Line:%d 0");
  EXPECT_EQ(Int("ErrorChecking(0)"), 0);
}

// With one argument SelectRec reads the flag, with two it writes it and returns the value it was
// given. That return is not the new state: SelectRec(4, 2) gives 2, yet the record reads 0
// afterwards because bit 0 of 2 is clear.
TEST_F(DbRows, SelectionFlagsAndSelections) {
  EXPECT_EQ(Int("SelectRec(3)"), 1);
  EXPECT_EQ(Int("SelectRec(4)"), 0);
  EXPECT_EQ(Int("SelectRec(99)"), 0);
  EXPECT_EQ(Int("SelectRec(4, 2)"), 2); // bit 0 of the value: cleared
  EXPECT_EQ(Int("SelectRec(4)"), 0);
  EXPECT_EQ(Int("Select2Rec(6)"), 1);
  EXPECT_EQ(Int("VisibleRec(1)"), 0);
  EXPECT_EQ(Int("VisibleRec(2)"), 1);
  EXPECT_EQ(Int("SelectFlagOp(5, 0, 0, 0)"), 1); // SEL_CNT of the first select flag
  // Copy the second flag into the first: only the text.
  EXPECT_EQ(Int("SelectFlagOp(3, 9, 9, 0)"), 0);
  EXPECT_EQ(Int("Search(1, \"S\")"), 6);
  EXPECT_EQ(Int("SelectFlagOp(5, 0, 0, 0)"), 1);
  // An open pline holds nothing.
  EXPECT_EQ(Int("SelectInsideRec(3, -1, 1, 0)"), 0);
  EXPECT_EQ(Int("SelectFlagOp(5, 0, 0, 0)"), 1);
  // Wrong argument counts are reported here without this test turning error checking on, unlike
  // the wrong types in the search test.
  EXPECT_FAILS("SelectRec()", "Too few arguments: Line:%d 1");
  EXPECT_FAILS("SelectRec(1, 1, 1)", "Too many arguments: Line:%d 1");
  EXPECT_FAILS("LocateObject(1, 2)", "Too few arguments: Line:%d 7");
}

// The setters return the value passed in, even when something else or nothing is stored, so each
// write is followed by a read. A group of 70000 is the exception: it returns 0 and leaves the
// record in group 0, not in 4464, which is what cutting it to 16 bits would give.
TEST_F(DbRows, RecordProperties) {
  EXPECT_EQ(Int("GroupRec(3)"), 4);
  EXPECT_EQ(Int("GroupRec(3, 70000)"), 0);
  EXPECT_EQ(Int("GroupRec(3)"), 0);
  EXPECT_EQ(Int("GroupRec(99)"), -1);
  EXPECT_EQ(Int("LayerRec(6)"), 1);
  EXPECT_EQ(Int("LayerRec(6, 2)"), 2);
  EXPECT_EQ(Int("LayerRec(6)"), 2);
  EXPECT_EQ(Int("LayerRec(6, 77)"), 77); // no such layer: unchanged
  EXPECT_EQ(Int("LayerRec(6)"), 2);
  EXPECT_EQ(Int("ColorRec(4)"), 7);
  EXPECT_EQ(Int("SymbolRec(1, 12)"), 12);
  EXPECT_EQ(Int("SymbolRec(1)"), 12);
  EXPECT_EQ(Int("ViewRec(7)"), 3);
  // The call returns the 9 it was given, but the record then reads view 1, so the return value
  // does not show which view was stored.
  EXPECT_EQ(Int("ViewRec(7, 9)"), 9);
  EXPECT_EQ(Int("ViewRec(7)"), 1);
  // The reference word: number and two flags.
  DnlHostRegisters &r = dnl_Registers();
  // The link word holds the number in its low 30 bits and a flag in each of the top two. Reading
  // returns the number, with bit 31 in I1 and bit 30 in I2, both left in place: a set flag reads
  // 0x80000000 or 0x40000000, not 1. The third argument of the write sets bit 30.
  EXPECT_EQ(Int("ReferRec(4)"), 9);
  EXPECT_EQ(r.i[1], 0);
  EXPECT_EQ(Int("ReferRec(4, 11, 1)"), 11);
  EXPECT_EQ(Int("ReferRec(4)"), 11);
  EXPECT_EQ(r.i[2], 0x40000000);
  EXPECT_EQ(Int("ReferRec(5)"), 0);
  EXPECT_EQ(r.i[1], static_cast<int32_t>(0x80000000u));
  // Filled with 5 first, so that the zeros below show that the call cleared both registers for a
  // record without a reference.
  r.i[1] = r.i[2] = 5;
  EXPECT_EQ(Int("ReferRec(1)"), 0); // a point carries none
  EXPECT_EQ(r.i[1], 0);
  EXPECT_EQ(r.i[2], 0);
  // A dynaview: the two-argument form changes nothing.
  const int d = Int("NewDynaview(0, 6, 0, 1, 2, 3, 4, 5)");
  ASSERT_GT(d, 0);
  const uint32_t before = rec_GetBody(d)->h.link;
  EXPECT_EQ(Int("ReferRec(" + N(d) + ", 77)"), 77);
  EXPECT_EQ(rec_GetBody(d)->h.link, before);
  EXPECT_EQ(Int("ReferRec(" + N(d) + ")"), 6);
  EXPECT_EQ(Int("ReferRec(" + N(d) + ", 0, 1)"), 0);
  // The three-argument form on a dynaview keeps the low 30 bits, so the reference to record 6
  // survives although 0 was passed. Bit 30 is set from the third argument and bit 31 ends up
  // clear.
  EXPECT_EQ(rec_GetBody(d)->h.link, (before & 0x3FFFFFFFu) | 0x40000000u);
  // Free groups.
  EXPECT_EQ(Int("GroupRec(5)"), 4);
  // Record 3 was moved to group 0 above, which leaves 4, held by record 5, as the highest group in
  // use. The next available group is one above the highest, 5, while the first available is the
  // lowest unused, 1.
  EXPECT_EQ(Int("NextAvailableGroup()"), 5);
  EXPECT_EQ(Int("FirstAvailableGroup()"), 1);
}

TEST_F(DbRows, LayersAndLayerLists) {
  EXPECT_EQ(Int("GetNumLayers()"), 3);
  // Names match without regard to case, so "A" is the layer made as "a" in SetUp. Its index comes
  // back and the new settings are dropped; no fourth layer is made.
  EXPECT_EQ(Int("NewLayer(\"A\", 9, 9, 0, 0, 0, 0)"), 1);
  EXPECT_EQ(layer_GetColor(1), 1); // left as it was
  EXPECT_EQ(Int("GetLayerIndex(\"b\")"), 2);
  EXPECT_EQ(Int("GetLayerIndex(\"NONE\")"), -1);
  DnlHostRegisters &r = dnl_Registers();
  EXPECT_EQ(Int("PutDataLayer(2, \"Bee\", 5, 6, 0, 1, 0, 1, 0)"), 0);
  EXPECT_EQ(Str("GetLayerName(2)"), "BEE");
  EXPECT_EQ(r.i[1], 5);
  EXPECT_EQ(r.i[2], 6);
  EXPECT_EQ(r.i[8], 1); // the pen
  EXPECT_EQ(Str("GetLayerName(55)"), "");
  EXPECT_EQ(r.i[1], 0);
  // The statuses come back as 0 or 1: the 3 written last reads as 1 in I3.
  EXPECT_EQ(Int("PutLayerByLayerStatus(2, 1, 0, 3)"), 0);
  EXPECT_EQ(Int("GetLayerByLayerStatus(2)"), 0);
  EXPECT_EQ(r.i[1], 1);
  EXPECT_EQ(r.i[2], 0);
  EXPECT_EQ(r.i[3], 1);
  EXPECT_EQ(Int("SetLayerIsolate(1, 2)"), 0);
  EXPECT_EQ(Int("GetLayerIsolate()"), 2);
  EXPECT_EQ(r.i[1], 1);
  EXPECT_EQ(Int("DeleteLayer(0)"), -1);
  EXPECT_EQ(Int("DeleteLayer(2)"), -1); // records lie on it
  EXPECT_EQ(Int("GetNumLayers()"), 3);
  // A layer without records can be deleted, and the call returns its index. Layer 0 above is
  // refused with -1, the same answer as for a layer still in use.
  EXPECT_EQ(Int("NewLayer(\"EMPTY\", 1, 1, 0, 1, 0, 1)"), 3);
  EXPECT_EQ(Int("DeleteLayer(3)"), 3);
  // Layer lists.
  EXPECT_EQ(Int("NumLayerLists()"), 1);
  EXPECT_EQ(Int("GetLayerListIndex(\"l01\")"), 0);
  EXPECT_EQ(Str("GetLayerListName(0)"), "L01");
  EXPECT_EQ(r.i[1], 3);
  EXPECT_EQ(Str("GetLayerListName(4)"), "");
  EXPECT_EQ(Int("GetNumLayersInLList(0)"), 3);
  EXPECT_EQ(Int("GetNumLayersInLList(4)"), -1);
  // GetLayerList returns the number of members whether or not they fit. The list has 3, so a
  // vector of 2 is left untouched and the caller learns the size it needs. A vector of 5 receives
  // 1, 1, 0 and its spare cells become integer 0. The missing list 3 gives 0 and leaves the
  // members already in gLong alone.
  Eval("lShort",
       "gShort = newvector(2); gShort[0] = 7; gN1 = GetLayerList(0, gShort);"
       "gLong = newvector(5); gN2 = GetLayerList(0, gLong); gN3 = GetLayerList(3, gLong);");
  EXPECT_EQ(Global("gN1").v.i, 3);
  auto *shortV = static_cast<DnlVector *>(Global("gShort").v.p);
  EXPECT_EQ(dnl_VectorCells(shortV)[0].v.i, 7); // left alone
  EXPECT_EQ(dnl_VectorCells(shortV)[1].tag, kDnlNil);
  EXPECT_EQ(Global("gN2").v.i, 3);
  EXPECT_EQ(Global("gN3").v.i, 0);
  auto *longV = static_cast<DnlVector *>(Global("gLong").v.p);
  std::vector<int> members;
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(dnl_VectorCells(longV)[k].tag, kDnlInteger);
    members.push_back(dnl_VectorCells(longV)[k].v.i);
  }
  EXPECT_EQ(members, (std::vector<int>{1, 1, 0, 0, 0}));
  EXPECT_EQ(Int("ErrorChecking(1)"), 1);
  EXPECT_FAILS("GetLayerList(0, 3)", "Bad argument type: Line:%d 0");
  EXPECT_EQ(Int("ErrorChecking(0)"), 0);
}

// SOLID holds index 0, so the four added here make five, at 1 to 4. An unknown name also gives
// index 0, so that answer alone cannot tell a missing linetype from SOLID. BYLAYER has the
// reserved index 255 and no entry in the count.
TEST_F(DbRows, LinetypesAndPurge) {
  for (const char *name : {"DASH", "DOT", "CENTER", "PHANTOM"}) {
    LinetypeEntry e;
    std::strncpy(e.name, name, sizeof e.name - 1);
    int32_t error = 0;
    ASSERT_GT(ltype_Add(e, nullptr, &error), 0);
  }
  EXPECT_EQ(Int("GetNumLinetypes()"), 5);
  EXPECT_EQ(Int("GetLinetypeIndex(\"DOT\")"), 2);
  EXPECT_EQ(Int("GetLinetypeIndex(\"NOSUCH\")"), 0);
  EXPECT_EQ(Int("GetLinetypeIndex(\"BYLAYER\")"), 255);
  EXPECT_EQ(Str("GetLinetypeName(255)"), "BYLAYER");
  EXPECT_EQ(Str("GetLinetypeName(3)"), "CENTER");
  EXPECT_EQ(Str("GetLinetypeName(9)"), "");
  // Purging one linetype closes the gap: CENTER goes from 3 and PHANTOM moves down from 4 to take
  // its index. An index held over a purge can therefore name another linetype.
  EXPECT_EQ(Int("LtypePurge(3)"), 1);
  EXPECT_EQ(Int("GetNumLinetypes()"), 4);
  EXPECT_EQ(Str("GetLinetypeName(3)"), "PHANTOM");
  EXPECT_EQ(Int("LtypePurge(9)"), 0);
  // With 0 the purge takes every linetype except SOLID and returns how many went: DASH, DOT and
  // PHANTOM, which makes 3.
  EXPECT_EQ(Int("LtypePurge(0)"), 3);
  EXPECT_EQ(Int("GetNumLinetypes()"), 1);
  EXPECT_EQ(Str("GetLinetypeName(0)"), "SOLID");
  DnlHostRegisters &r = dnl_Registers();
  EXPECT_EQ(Int("LoadLinetype(\"nosuch.lin\")"), 9);
  EXPECT_EQ(r.i[1], 0);
}

// The same rows with a support folder of their own for definition and block files.
class DbFiles : public DbRows {
protected:
  // The old folder is saved first and the new one set before the rows are built. TearDown undoes
  // this in reverse, and it runs before the member dir_ is destroyed, so the engine is not left
  // pointing at the temporary folder.
  void SetUp() override {
    saved_ = path_GetSupportDir();
    path_SetSupportDir(dir_.path().c_str());
    DbRows::SetUp();
  }
  void TearDown() override {
    DbRows::TearDown();
    path_SetSupportDir(saved_.c_str());
  }
  corvex::testing::TempDir dir_;
  std::string saved_;
};

// Two attribute definitions, parted by the line of stars. In a field line the name is followed by
// type (1 text, 2 integer, 3 decimal), width, decimals, first column, smallest and largest value.
// The columns follow from the widths: NAME starts at 1 with 10 characters, so HEIGHT starts at 11,
// and with its 6, COUNT at 17.
constexpr char kDefs[] = "POLE\n"
                         "TxyA\n"
                         "second\n"
                         "NAME 1 10 0 1\n"
                         "HEIGHT 3 6 1 11 0 50\n"
                         "COUNT 2 4 0 17 0 9999\n"
                         "******\n"
                         "TREE\n"
                         " AB\n"
                         "GIRTH 3 6 2 1 0 10\n";

TEST_F(DbFiles, AttributeDefinitionsAndFields) {
  EXPECT_EQ(Int("LoadAttFile(\"\")"), 1);
  EXPECT_EQ(Int("LoadAttFile(\"missing.def\")"), 1);
  dir_.Write("poles.def", kDefs);
  EXPECT_EQ(Int("LoadAttFile(\"poles.def\")"), 0);
  EXPECT_EQ(Int("AttFindIndex(\"nosuch\")"), -1);
  EXPECT_EQ(Int("AttFindIndex(\"tree\")"), 1);
  EXPECT_EQ(Str("AttribName(1)"), "TREE");
  EXPECT_EQ(Str("AttribName(5)"), "");
  DnlHostRegisters &r = dnl_Registers();
  // Field -1 asks about the definition as a whole: I3 is the width of all fields, 10 + 6 + 4 = 20,
  // and I4 their number, 3. A field number counts from 1, and with field 0 the field is looked up
  // by the name given.
  EXPECT_EQ(Int("AttGetFieldInfo(0, -1, \"x\")"), 0);
  EXPECT_EQ(r.i[1], 1);
  EXPECT_EQ(r.i[2], 1);
  EXPECT_EQ(r.i[3], 20);
  EXPECT_EQ(r.i[4], 3);
  EXPECT_EQ(std::string(r.s[1]), "SECOND");
  EXPECT_EQ(std::string(r.s[2]), "XY");
  EXPECT_EQ(Int("AttGetFieldInfo(-1, 1, \"\")"), 0); // the sign is ignored
  EXPECT_EQ(std::string(r.s[1]), "GIRTH");
  EXPECT_EQ(r.i[1], 3);
  EXPECT_EQ(r.i[3], 2);
  EXPECT_EQ(Int("AttGetFieldInfo(0, 0, \"COUNT\")"), 0);
  EXPECT_EQ(r.i[2], 4);
  EXPECT_EQ(r.d[2], 9999.0);
  // Beyond the last definition: I1-4 as the definition before left them.
  EXPECT_EQ(Int("AttGetFieldInfo(0, -1, \"\") + AttGetFieldInfo(2, -1, \"given\")"), 1);
  EXPECT_EQ(r.i[1], 1);
  EXPECT_EQ(r.i[4], 3);
  EXPECT_EQ(std::string(r.s[1]), "given");
  EXPECT_EQ(Int("AttGetFieldInfo(0, 9, \"\")"), 1);
  // Reading from record 0 or an unknown definition.
  r.i[1] = 0;
  EXPECT_EQ(Int("AttGetInt(0, \"COUNT\", 0, 1)"), 0);
  EXPECT_EQ(r.i[1], 1);
  r.i[1] = 0;
  EXPECT_EQ(Dbl("AttGetDbl(7, \"COUNT\", 2, 1)"), 0.0);
  EXPECT_EQ(r.i[1], 1);
  EXPECT_EQ(Str("AttGetChar(0, \"NAME\", 2, 1)"), "");
  EXPECT_EQ(r.i[1], 1);
  EXPECT_EQ(Int("AttIndexIsAssigned(0, 2)"), 0);
  const int a = Int("NewAttrRec()");
  ASSERT_GT(a, 0);
  EXPECT_EQ(Int("TypeRec(" + N(a) + ")"), 8);
  EXPECT_EQ(Int("AttIndexFree(1, \"any\")"), 0);
  EXPECT_EQ(Int("AttFindIndex(\"POLE\")"), -1);
}

// Record 2 is written field by field and record 7 through a buffer, with the same three values.
// The buffer is begun, filled with AttPut under its handle and written by AttribEndBuffer; the
// record has no attributes until that last call.
TEST_F(DbFiles, ABufferOfThreePutsLeavesWhatThreeSinglePutsLeave) {
  dir_.Write("poles.def", kDefs);
  ASSERT_EQ(Int("LoadAttFile(\"poles.def\")"), 0);
  EXPECT_EQ(Int("AttPutChar(0, \"NAME\", \"Oak\", 2, 1)"), 0);
  EXPECT_EQ(Int("AttPutDbl(0, \"HEIGHT\", 12.75, 2, 1)"), 0);
  EXPECT_EQ(Int("AttPutInt(0, \"COUNT\", 42, 2, 1)"), 0);
  EXPECT_EQ(Int("AttPutInt(0, \"COUNT\", 42, 99, 1)"), 1); // no record 99
  DnlHostRegisters &r = dnl_Registers();
  const int h = Int("AttribBeginBuffer(0, 7, 1)");
  EXPECT_NE(h, 0);
  EXPECT_EQ(r.i[1], 0);
  EXPECT_EQ(Int("AttPut(0, \"NAME\", \"Oak\", 7, 1, " + N(h) + ")"), 0);
  EXPECT_EQ(Int("AttPut(0, \"HEIGHT\", 12.75, 7, 1, " + N(h) + ")"), 0);
  EXPECT_EQ(Int("AttPut(0, \"COUNT\", 42, 7, 1, " + N(h) + ")"), 0);
  // A refused put returns 1 and leaves what the buffer already holds: the unknown field, the
  // number of six digits for a field of four, and the vector all fail here, yet the final data
  // equals that of record 2.
  EXPECT_EQ(Int("AttPut(0, \"NOFIELD\", 1, 7, 1, " + N(h) + ")"), 1);
  EXPECT_EQ(Int("AttPut(0, \"COUNT\", 123456, 7, 1, " + N(h) + ")"), 1); // wider than 4
  EXPECT_EQ(Int("AttPut(0, \"COUNT\", newvector(1), 7, 1, " + N(h) + ")"), 1);
  EXPECT_EQ(Int("AttPut(0, \"COUNT\", 1, 99, 1, " + N(h) + ")"), 0); // beyond N: nothing
  EXPECT_EQ(Int("AttIndexIsAssigned(0, 7)"), 0);                     // not written yet
  EXPECT_EQ(Int("AttribEndBuffer(0, 7, " + N(h) + ")"), 0);
  EXPECT_EQ(Int("AttIndexIsAssigned(0, 7)"), 1);
  // Gives the raw bytes of the attribute record that links definition 0 to the owner. The text
  // "(none)" stands for a missing record, so the comparison then fails with a readable value and
  // no null body is touched.
  auto data = [](int32_t owner) {
    const int32_t k = attrib_FindRecord(0, owner);
    if (!k)
      return std::string("(none)");
    auto *b = static_cast<AttributeBody *>(rec_GetBody(k));
    return std::string(reinterpret_cast<const char *>(b->Data()), static_cast<size_t>(b->dataSize));
  };
  EXPECT_EQ(data(7), data(2));
  // The fields lie side by side without separators: Oak padded to 10 characters, 12.75 rounded to
  // one decimal and set right in 6, and 42 set right in 4, which makes 20. Reading HEIGHT back
  // therefore gives 12.8, not 12.75.
  EXPECT_EQ(data(2).substr(0, 20), "Oak         12.8  42");
  EXPECT_EQ(Int("AttGetInt(0, \"COUNT\", 7, 1)"), 42);
  EXPECT_EQ(r.i[1], 0);
  EXPECT_EQ(Dbl("AttGetDbl(0, \"HEIGHT\", 7, 1)"), 12.8);
  // The fraction is cut off, not rounded: 12.8 gives 12.
  EXPECT_EQ(Int("AttGetInt(0, \"HEIGHT\", 7, 1)"), 12); // a decimal field read as an integer
  EXPECT_EQ(Str("AttGetChar(0, \"NAME\", 7, 1)"), "Oak");
  // The handle is gone once the buffer is written; made-up handles find nothing.
  EXPECT_EQ(Int("AttPut(0, \"COUNT\", 1, 7, 1, " + N(h) + ")"), 1);
  EXPECT_EQ(Int("AttribEndBuffer(0, 7, " + N(h) + ")"), 0);
  EXPECT_EQ(Int("AttPut(0, \"COUNT\", 1, 7, 1, 12345)"), 1);
  const int a = attrib_FindRecord(0, 7);
  // For an attribute record the call gives the index of its definition, 0 here, with 1 in I1.
  // Record 7 is a point, so it gives -1.
  EXPECT_EQ(Int("AttribIndex(" + N(a) + ")"), 0);
  EXPECT_EQ(r.i[1], 1);
  EXPECT_EQ(Int("AttribIndex(7)"), -1);
  // A buffer for a record beyond N, or of no definition, is not made.
  r.i[1] = 0;
  EXPECT_EQ(Int("AttribBeginBuffer(0, 99, 1)"), 0);
  EXPECT_EQ(r.i[1], 1);
  EXPECT_EQ(Int("AttribBeginBuffer(9, 2, 1)"), 0);
}

TEST_F(DbFiles, BlockInsertsAndDefinitions) {
  DnlHostRegisters &r = dnl_Registers();
  // Left-over text in S1 shows that GetBlock clears the register when the record, here a point, is
  // not a block.
  dnl_SetRegisterString(1, "old");
  EXPECT_EQ(Int("GetBlock(1)"), 0);
  EXPECT_EQ(std::string(r.s[1]), "");
  const int b = Int("NewBlock(0, 1, \"BOX\", 1, 0, 1, 42, 10, 20, 3, 1, 2, 3, 4, 5, 6)");
  ASSERT_GT(b, 0);
  EXPECT_EQ(Int("NewBlock(0, 77, \"BOX\", 1, 0, 1, 42, 10, 20, 3, 1, 2, 3, 4, 5, 6)"), 0);
  EXPECT_EQ(Int("GetBlock(" + N(b) + ")"), 1);
  EXPECT_EQ(std::string(r.s[1]), "BOX");
  // The range runs from I1 up to but not including I6. I5 is the layer: it is 1 after NewBlock on
  // layer 1, and 0 once ModifyBlock has moved the insert to layer 0.
  EXPECT_EQ(std::vector<int>(r.i + 1, r.i + 6), (std::vector<int>{1, 0, 1, 42, 1}));
  EXPECT_EQ(r.x[1], 10.0);
  EXPECT_EQ(r.y[1], 20.0);
  EXPECT_EQ(r.z[1], 3.0);
  EXPECT_EQ(r.x[2], 1.0);
  EXPECT_EQ(r.z[2], 3.0);
  EXPECT_EQ(r.d[1], 4.0);
  EXPECT_EQ(r.d[3], 6.0);
  EXPECT_EQ(Int("ModifyBlock(" + N(b) + ", \"LID\", 0, 1, 1, 0, 7, 1, 2, 3, 9, 9, 9, 0, 0, 0)"), 1);
  EXPECT_EQ(Int("GetBlock(" + N(b) + ")"), 1);
  EXPECT_EQ(std::string(r.s[1]), "LID");
  EXPECT_EQ(std::vector<int>(r.i + 1, r.i + 6), (std::vector<int>{1, 1, 0, 7, 0}));
  EXPECT_EQ(Int("ModifyBlock(1, \"LID\", 0, 1, 1, 0, 7, 1, 2, 3, 9, 9, 9, 0, 0, 0)"), 0);
  // The selected pline as a block file, read back.
  EXPECT_EQ(Int("WriteBlockFile(0, \"Curb.blk\", \"kerb line\", 1, 0, 0, 0)"), 0);
  ASSERT_TRUE(std::filesystem::exists(dir_ / "curb.blk"));
  EXPECT_EQ(Int("ReadBlockFile(\"curb\", 0, 0)"), -1); // none held, and not to be loaded
  const int d = Int("ReadBlockFile(\"CURB\", 0, 1)");
  ASSERT_GE(d, 0);
  EXPECT_EQ(Int("GetBlockInfo(" + N(d) + ")"), 1);
  EXPECT_EQ(std::string(r.s[1]), "CURB");
  EXPECT_EQ(std::string(r.s[2]), "kerb line");
  EXPECT_EQ(r.i[1], 1);
  // The four registers count the parts of the block by kind. The sum is tested, so the check holds
  // whichever kind the single pline is counted as.
  EXPECT_EQ(r.i[3] + r.i[4] + r.i[5] + r.i[6], 1);
  // Reading the same name again gives the index already held, and the next line shows that no
  // second definition was added.
  EXPECT_EQ(Int("ReadBlockFile(\"curb\", 1, 1)"), d);
  EXPECT_EQ(Int("GetBlockInfo(" + N(d + 1) + ")"), 0);
  // Saved again under another name; an unsafe name is refused.
  EXPECT_EQ(Int("SaveBlockFile(" + N(d) + ", \"Copy\")"), 0);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "copy.blk"));
  EXPECT_EQ(Int("SaveBlockFile(" + N(d) + ", \"../out\")"), 1);
  EXPECT_EQ(Int("SaveBlockFile(" + N(d + 1) + ", \"\")"), 1);
  // A held definition is renamed in place: it keeps the index d and its new name is stored in
  // capitals. An index past the last definition gives 0.
  EXPECT_EQ(Int("ModBlockInfo(" + N(d) + ", \"edge\", \"new\", 0, 2)"), 1);
  EXPECT_EQ(Int("GetBlockInfo(" + N(d) + ")"), 1);
  EXPECT_EQ(std::string(r.s[1]), "EDGE");
  EXPECT_EQ(r.i[2], 2);
  EXPECT_EQ(Int("ModBlockInfo(" + N(d + 1) + ", \"x\", \"\", 0, 0)"), 0);
  EXPECT_EQ(Int("SaveBlockFile(" + N(d) + ", \"\")"), 0);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "edge.blk"));
  // Hatch patterns: none loaded.
  r.i[1] = 5;
  EXPECT_EQ(Str("HatchPatternString(99)"), "");
  EXPECT_EQ(r.i[1], 0);
  EXPECT_EQ(Int("OpenHatchFile(\"none.pat\")"), 0);
  EXPECT_EQ(Int("CloseHatchFile()"), 0);
}

// Each file is sound up to a later point than the one before, so that each check of the reader is
// reached in turn, and each has its own negative result. A file that is absent gives -1, as does
// the one holding 9999.
TEST_F(DbFiles, DamagedBlockFiles) {
  // Copies the four bytes of the number as they lie in memory, so the files have the byte order of
  // the machine running the test.
  auto le = [](int32_t v) { return std::string(reinterpret_cast<const char *>(&v), 4); };
  // The length is given because the string ends in a zero byte that belongs to the mark: 10
  // characters and the zero make 11. Without the length the constructor would stop before it.
  const std::string magic("DUNMER blk\0", 11);
  const std::string header = magic + le(802) + std::string(60, '\0') + le(1) + le(0);
  const struct {
    const char *name;
    std::string bytes;
    int result;
  } cases[] = {
      {"b2", "NOT A BLOCK FILE", -2},
      {"b3", magic, -3},
      {"b4", magic + le(7), -4},
      {"b6", magic + le(802) + std::string(10, ' '), -6},
      {"b6b", header, -6},
      {"b7", header + le(998) + std::string(8, '\0'), -7},
      {"b1", magic + le(9999), -1},
  };
  for (const auto &c : cases) {
    dir_.Write(std::string(c.name) + ".blk", c.bytes);
    EXPECT_EQ(Int(std::string("ReadBlockFile(\"") + c.name + "\", 0, 1)"), c.result) << c.name;
  }
  EXPECT_EQ(Int("ReadBlockFile(\"absent\", 0, 1)"), -1);
  // A read that fails part of the way must not leave a half-filled definition in the table.
  EXPECT_EQ(blocks_DefinitionCount(), 0);
}

// The layer's offset of 1000, 2000 makes layer and world coordinates differ. The builtins take and
// return layer coordinates, so 10, 20 comes back unchanged although the body stores another
// centre. On a layer without an offset a missing conversion would go unnoticed.
TEST_F(DbRows, DynaviewsInLayerCoordinates) {
  ASSERT_EQ(Int("NewLayer(\"OFF\", 1, 1, 0, 1, 0, 1)"), 3);
  layer_SetWorldOffset(3, 1000, 2000);
  const int d = Int("NewDynaview(1, 6, 3, 10, 20, 5, 2, 30)");
  ASSERT_GT(d, 0);
  EXPECT_EQ(Int("ViewRec(" + N(d) + ")"), 1);
  DnlHostRegisters &r = dnl_Registers();
  EXPECT_EQ(Int("GetDynaview(" + N(d) + ")"), 1);
  EXPECT_EQ(r.i[1], 6);
  EXPECT_DOUBLE_EQ(r.x[1], 10.0);
  EXPECT_DOUBLE_EQ(r.y[1], 20.0);
  EXPECT_EQ(r.z[1], 5.0);
  EXPECT_EQ(r.d[1], 2.0);
  EXPECT_EQ(r.d[2], 30.0);
  EXPECT_NEAR(r.x[2], 9.9, 1e-9); // the box: the centre plus and minus 0.1
  EXPECT_NEAR(r.y[3], 20.1, 1e-9);
  const auto *body = static_cast<const DynaviewBody *>(rec_GetBody(d));
  EXPECT_NE(body->cx, 10.0); // stored in world coordinates
  EXPECT_EQ(Int("ReferRec(6)"), 0);
  EXPECT_EQ(r.i[1], static_cast<int32_t>(0x80000000u)); // the referenced text is marked
  EXPECT_EQ(r.i[2], 0x40000000);
  // The 3 is the new referenced record, which GetDynaview returns in I1. Passing record 3 itself,
  // a pline, gives 0 in the calls below, since it is no dynaview.
  EXPECT_EQ(Int("ModifyDynaview(" + N(d) + ", 3, 50, 60, 1, 1, 0)"), 1);
  EXPECT_EQ(Int("GetDynaview(" + N(d) + ")"), 1);
  EXPECT_EQ(r.i[1], 3);
  EXPECT_DOUBLE_EQ(r.x[1], 50.0);
  EXPECT_EQ(Int("GetDynaview(3)"), 0);
  EXPECT_EQ(Int("ModifyDynaview(3, 3, 50, 60, 1, 1, 0)"), 0);
  EXPECT_EQ(Int("SetDynaviewVef(" + N(d) + ", 2.5)"), 1);
  EXPECT_EQ(Dbl("GetDynaviewVef(" + N(d) + ")"), 2.5);
  // I1 tells success from failure: a record that is not a dynaview gives 0.0 with I1 at 0.
  EXPECT_EQ(r.i[1], 1);
  EXPECT_EQ(Int("SetDynaviewVef(3, 2.5)"), 0);
  EXPECT_EQ(Dbl("GetDynaviewVef(3)"), 0.0);
  EXPECT_EQ(r.i[1], 0);
  // No layer list is shown as -1 with I1 at 0, because 0 is a valid list index, as the calls after
  // it show.
  EXPECT_EQ(Int("GetDynaviewLayerList(" + N(d) + ")"), -1);
  EXPECT_EQ(r.i[1], 0);
  EXPECT_EQ(Int("SetDynaviewLayerList(" + N(d) + ", 0)"), 1);
  EXPECT_EQ(Int("GetDynaviewLayerList(" + N(d) + ")"), 0);
  EXPECT_EQ(r.i[1], 1);
  EXPECT_EQ(Int("SetDynaviewLayerList(3, 0)"), 0);
  EXPECT_EQ(Int("NewDynaview(0, 6, 77, 10, 20, 5, 2, 30)"), 0);
}

// The label and symbol parameters return the value held before the change, so a 0 is what a first
// write gives and a second write shows what the first one stored. Parameter names are matched
// without regard to case.
TEST_F(DbRows, ChangePointParam) {
  DnlHostRegisters &r = dnl_Registers();
  ASSERT_EQ(static_cast<PointBody *>(rec_GetBody(2))->LabelPair(), nullptr);
  // Point 3 with a label part fills the registers; point 2 without one clears all but I0.
  EXPECT_EQ(Int("ChangePointParam(7, \"LABEL_ON\", 1)"), 0);
  EXPECT_EQ(Int("ChangePointParam(7, \"LABEL_PNT\", 4)"), 0);
  EXPECT_EQ(Int("ChangePointParam(7, \"SYMBOL_SIZE\", 2)"), 0);
  EXPECT_EQ(Int("ChangePointParam(7, \"CHECK\", 0)"), 0);
  EXPECT_EQ(r.i[5], 4);
  EXPECT_EQ(r.d[1], 2.0);
  // Run in one expression so that the second call meets the registers just filled by the first.
  // The ten integers I1 to I10 and D1 to D3 must then all be 0, while I0 stays 1.
  EXPECT_EQ(Int("ChangePointParam(7, \"check\", 0) + ChangePointParam(2, \"check\", 0)"), 0);
  EXPECT_EQ(r.i[0], 1);
  EXPECT_EQ(std::vector<int>(r.i + 1, r.i + 11), std::vector<int>(10, 0));
  EXPECT_EQ(r.d[1] + r.d[2] + r.d[3], 0.0);
  EXPECT_EQ(Int("ChangePointParam(2, \"label_x\", 17)"), 0);
  EXPECT_EQ(Int("ChangePointParam(2, \"LABEL_X\", 5)"), 1); // the code stored was 17's low bits
  EXPECT_EQ(Int("ChangePointParam(2, \"Label_On\", 3)"), 0);
  EXPECT_EQ(Int("ChangePointParam(2, \"LABEL_STYLEIDX\", 300)"), 0);
  // The rotation is kept in steps of 2 degrees, rounded, within one turn. 361 is one degree past a
  // full turn and becomes one step, read back as 2. 359 is 179.5 steps, which rounds to 180, a
  // full turn, and reads back as 0.
  EXPECT_EQ(Int("ChangePointParam(2, \"SYMBOL_ROT\", 361)"), 0);
  EXPECT_EQ(Int("ChangePointParam(2, \"SYMBOL_SIZE\", 0.5)"), 0);
  EXPECT_EQ(Int("ChangePointParam(2, \"CHECK\", 0)"), 0);
  EXPECT_EQ(r.i[0], 1);
  EXPECT_EQ(r.i[1], 0); // bits 0-7 hold the rotation's one step now
  EXPECT_EQ(r.i[2], 1);
  EXPECT_EQ(r.i[10], 300 & 255);
  EXPECT_EQ(r.d[1], 0.5);
  EXPECT_EQ(r.d[3], 2.0);
  EXPECT_EQ(Int("ChangePointParam(2, \"SYMBOL_ROT\", 359)"), 0);
  EXPECT_EQ(Int("ChangePointParam(2, \"CHECK\", 0)"), 0);
  EXPECT_EQ(r.d[3], 0.0);
  EXPECT_EQ(Int("ChangePointParam(2, \"SYMBOL_ROT\", 100)"), 0); // 50 steps: 3 x 16 + 2
  EXPECT_EQ(Int("ChangePointParam(2, \"CHECK\", 0)"), 0);
  EXPECT_EQ(r.d[3], 100.0);
  // One byte is kept: 300 is 256 + 44, so the next call returns 44 as the former symbol. The style
  // index above is cut the same way.
  EXPECT_EQ(Int("ChangePointParam(2, \"SYMBOL\", 300)"), 0);
  EXPECT_EQ(Int("ChangePointParam(2, \"SYMBOL\", 3)"), 300 & 255);
  EXPECT_EQ(Int("ChangePointParam(2, \"NOT_IN_DTM\", 1)"), 0);
  EXPECT_EQ(Int("ChangePointParam(2, \"NOT_IN_DTM\", 0)"), 1);
  EXPECT_EQ(Int("ChangePointParam(2, \"Z\", 7.5)"), 0);
  // A coordinate change returns 0 and not the former value, which was 10 here. The new position is
  // therefore checked in the body itself.
  EXPECT_EQ(Int("ChangePointParam(2, \"X\", 11)"), 0);
  auto *p = static_cast<PointBody *>(rec_GetBody(2));
  EXPECT_EQ(p->x, 11.0);
  EXPECT_EQ(p->z, 7.5);
  // The backslash is escaped twice, once for C++ and once for the macro language: the macro text
  // has two and the stored name has one.
  EXPECT_EQ(Int("ChangePointParam(2, \"NAME\", \"Pole\\\\1\")"), 0);
  EXPECT_EQ(Str("GetNameRec(2)"), "Pole\\1");
  EXPECT_EQ(Int("ChangePointParam(2, \"UNKNOWN\", newvector(1))"), 0); // value not looked at
  EXPECT_EQ(Int("ChangePointParam(4, \"X\", 1)"), 0);                  // a set
  // Numbers: a free one moves the point and its index entry; one in use is refused.
  EXPECT_EQ(Int("ChangePointParam(7, \"NUMBER\", 9)"), 0);
  ASSERT_NE(rec_PointEntry(9), nullptr);
  EXPECT_EQ(*rec_PointEntry(9), 7);
  EXPECT_EQ(*rec_PointEntry(3), 0);
  EXPECT_EQ(Int("RecPt(9)"), 7);
  // Number 1 belongs to record 1, so the change is refused. The result is 0 as for the accepted
  // change above, so the index entries are what show that neither point moved.
  EXPECT_EQ(Int("ChangePointParam(7, \"NUMBER\", 1)"), 0);
  EXPECT_EQ(*rec_PointEntry(1), 1);
  EXPECT_EQ(*rec_PointEntry(9), 7);
  EXPECT_EQ(Int("ErrorChecking(1)"), 1);
  EXPECT_FAILS("ChangePointParam(2, \"X\", \"a\")", "Bad argument type: Line:%d 0");
  EXPECT_EQ(Int("ErrorChecking(0)"), 0);
}

// Elements count from 1, and index 0 addresses the set itself. An element parameter on index 0 or
// past the last element returns 0, which a first accepted write returns too, so the later call
// that returns 1 proves the value was stored.
TEST_F(DbRows, ChangeSetParam) {
  DnlHostRegisters &r = dnl_Registers();
  EXPECT_EQ(Int("ChangeSetParam(4, 0, \"LABEL_ON\", 1)"), 0);
  EXPECT_EQ(Int("ChangeSetParam(4, 3, \"LABEL_ON\", 1)"), 0); // beyond the elements
  EXPECT_EQ(Int("ChangeSetParam(4, 1, \"label_on\", 1)"), 0);
  EXPECT_EQ(Int("ChangeSetParam(4, 1, \"LABEL_ON\", 0)"), 1);
  EXPECT_EQ(Int("ChangeSetParam(4, 2, \"FLIP\", 1)"), 0);
  EXPECT_EQ(Int("ChangeSetParam(4, 2, \"LABEL_STYLE\", 6)"), 0);
  EXPECT_EQ(Int("ChangeSetParam(4, 2, \"CHECK\", 0)"), 0);
  EXPECT_EQ(r.i[1], 0);
  EXPECT_EQ(r.i[4], 1);
  EXPECT_EQ(r.i[5], 6);
  EXPECT_EQ(PtSetElements(), (std::vector<int32_t>{1, 2})); // the points kept
  // The starting value is not fixed by the test but kept and put back. 5 comes back as 1 and 2 as
  // 2, which is what the low two bits give: 5 is 4 + 1.
  const int smooth = Int("ChangeSetParam(4, 0, \"SMOOTH\", 5)");
  EXPECT_EQ(Int("ChangeSetParam(4, 0, \"SMOOTH\", 2)"), 1);
  EXPECT_EQ(Int("ChangeSetParam(4, 0, \"SMOOTH\", " + N(smooth) + ")"), 2);
  EXPECT_EQ(Int("ChangeSetParam(4, 0, \"CHECK\", 0)"), 0);
  EXPECT_EQ(r.i[2], 0); // no fill and cut part yet
  // The first of these writes gives the set its fill and cut part, and I2 in CHECK turns from 0 to
  // 1. The modes are signed, as the -2 coming back shows. The element list is read again below
  // because adding the part must not disturb the points.
  EXPECT_EQ(Int("ChangeSetParam(4, 0, \"FILL_MODE\", 3)"), 0);
  EXPECT_EQ(Int("ChangeSetParam(4, 0, \"CUT_MODE\", -2)"), 0);
  EXPECT_EQ(Int("ChangeSetParam(4, 0, \"CUT_SLOPE\", 1.5)"), 0);
  EXPECT_EQ(Int("ChangeSetParam(4, 0, \"CUT_MODE\", 4)"), -2);
  EXPECT_EQ(Int("ChangeSetParam(4, 0, \"CHECK\", 0)"), 0);
  EXPECT_EQ(r.i[2], 1);
  EXPECT_EQ(r.i[3], 3);
  EXPECT_EQ(r.i[4], 4);
  EXPECT_EQ(r.d[2], 1.5);
  EXPECT_EQ(PtSetElements(), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(Int("ChangeSetParam(4, 5, \"CHECK\", 0)"), 0);  // beyond the count: the guard
  EXPECT_EQ(Int("ChangeSetParam(3, 0, \"SMOOTH\", 1)"), 0); // a pline
}

// ChangeTextParam returns the record number whether or not it changed something, so each result is
// read back from the record.
TEST_F(DbRows, ChangeTextParam) {
  auto *t = static_cast<TextBody *>(rec_GetBody(6));
  // Copied by value before the call, since the body is fetched afresh after it; the old pointer is
  // not relied on once a builtin has changed the text. Linetype 3 and colour 5 are set so that the
  // layer change can be seen to keep them.
  const uint32_t word = t->word;
  const double x = t->x;
  const float height = t->height;
  rec_GetBody(6)->h.linetype = 3;
  ColorOf(6) = 5;
  EXPECT_EQ(Int("ChangeTextParam(6, \"BOGUS\", newvector(1))"), 6);
  t = static_cast<TextBody *>(rec_GetBody(6));
  EXPECT_EQ(t->word, word);
  EXPECT_EQ(t->x, x);
  EXPECT_EQ(t->height, height);
  EXPECT_EQ(Int("ChangeTextParam(6, \"layer\", 2)"), 6);
  EXPECT_EQ(Int("LayerRec(6)"), 2);
  EXPECT_EQ(Int("ColorRec(6)"), 5);
  EXPECT_EQ(Int("SymbolRec(6)"), 3);
  EXPECT_EQ(Int("ChangeTextParam(6, \"LAYER\", 77)"), 6); // no such layer: kept
  EXPECT_EQ(Int("LayerRec(6)"), 2);
  EXPECT_EQ(Int("ChangeTextParam(6, \"HJUST\", 10)"), 6);
  EXPECT_EQ(Int("ChangeTextParam(6, \"SLANT\", 20.7)"), 6);
  EXPECT_EQ(Int("ChangeTextParam(6, \"HEIGHT\", 4)"), 6);
  EXPECT_EQ(Int("ChangeTextParam(6, \"TEXT\", \"Bye\")"), 6);
  t = static_cast<TextBody *>(rec_GetBody(6));
  // The style word packs small fields. The alignment has three bits from bit 23, so 10 is kept as
  // 2 (8 + 2), and the slant has eight bits from bit 8, with 20.7 cut to 20.
  EXPECT_EQ((t->word >> 23) & 7u, 2u);
  EXPECT_EQ((t->word >> 8) & 255u, 20u);
  EXPECT_EQ(t->height, 4.0f);
  EXPECT_EQ(Str("GetTextRec(6)"), "Bye");
  EXPECT_EQ(Int("ChangeTextParam(1, \"LAYER\", 2)"), 1); // not a text
  EXPECT_EQ(Int("LayerRec(1)"), 0);
  EXPECT_EQ(Int("ErrorChecking(1)"), 1);
  // The same call as above, which kept the old layer without a word, is an error once error
  // checking is on.
  EXPECT_FAILS("ChangeTextParam(6, \"LAYER\", 77)", "Invalid database access 22. Near line %d");
  EXPECT_EQ(Int("ErrorChecking(0)"), 0);
}

// The acceptance macro: a dozen option lists over points, plines, a set and texts.
using SearchMacro = dnltest::DbBuiltins;

// Runs a whole macro and compares what it prints with a stored transcript. The table is made anew
// first, which drops the point of the base fixture, so the macro's own records decide the result.
TEST_F(SearchMacro, OverPointsPlinesSetsAndTexts) {
  int32_t error = 0;
  rec_AllocTable(1000, 1000, 0, &error); // an empty table
  corvex::testing::DnlTestHost testHost;
  // The macro and its expected output lie next to this source file, so the path the compiler was
  // given must still lead there when the test runs.
  const std::filesystem::path data = std::filesystem::path(__FILE__).parent_path() / "data";
  ASSERT_EQ(testHost.Compile((data / "search.dnl").string()), 1) << S(0) << S(1);
  corvex::testing::DnlTestHost::Prime();
  const corvex::testing::DnlTestHost::Run run = testHost.Execute("search");
  EXPECT_EQ(corvex::testing::DnlTestHost::Transcript(run),
            corvex::testing::ReadFile((data / "search.expected").string()));
  // This suite uses the base fixture, whose derived teardown in DbRows does not run here, so the
  // view is reset by hand.
  view_SetCurrent(0);
}

// SetUp leaves pline 3 selected, so the flag is cleared first; otherwise the counts below would
// include it. SelectOnline itself returns 0, and the count shows its effect: point 2 alone, in
// record 2.
TEST_F(DbRows, SelectionsAlongALineAndThePickSearch) {
  Eval(Next(), "SelectOpts(FLAG_CLEAR1);");
  EXPECT_EQ(Int("SelectFlagOp(SEL_CNT, 0, 0, 0)"), 0);
  // Points 1 and 2 lie on the pline from (0, 0) to (10, 0), point 1 switched off; point 3
  // is 10 away.
  EXPECT_EQ(Int("SelectOnline(3, SEARCH_POINT, 0.5, SEL_OR, 0)"), 0);
  EXPECT_EQ(Int("SelectFlagOp(SEL_CNT, 0, 0, 0)"), 1);
  EXPECT_EQ(Int("Search(1, \"S\")"), 2);
  EXPECT_EQ(Int("SelectOnline(99, SEARCH_POINT, 50, SEL_OR, 0)"), 0); // no record: nothing
  EXPECT_EQ(Int("SelectFlagOp(SEL_CNT, 0, 0, 0)"), 1);
  DnlHostRegisters &r = dnl_Registers();
  // The pick at (9.8, 0.1) is about 0.22 from the point at (10, 0), inside the reach of 1.0. X1
  // and Y1 receive the position of the point found and not that of the pick. A pick at (50, 50)
  // has no point in reach and gives 0.
  const int found = Int("LocateObject(SEARCH_POINT, 0, 0, 1, 1.0, 9.8, 0.1)");
  EXPECT_EQ(found, 2);
  EXPECT_EQ(r.x[1], 10.0);
  EXPECT_EQ(r.y[1], 0.0);
  EXPECT_EQ(Int("LocateObject(SEARCH_POINT, 0, 0, 1, 1.0, 50, 50)"), 0);
}

TEST_F(DbRows, ValueLabelGuards) {
  // A layer that is not one leaves the leader as given; no record is made.
  const int32_t before = rec_HighWater();
  EXPECT_EQ(Int("LabelValPoint(0, 10, 20, \"A\", \"B\", 1, 1, \"C\", \"D\", 1, 3, 77, 0)"), 3);
  EXPECT_EQ(rec_HighWater(), before);
}

TEST_F(DbFiles, AFailedBlockWriteKeepsTheOldFile) {
  ASSERT_EQ(Int("WriteBlockFile(0, \"curb\", \"first\", 1, 0, 0, 0)"), 0);
  const std::string path = dir_ / "curb.blk";
  std::ifstream in(path, std::ios::binary);
  const std::string before((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Half the size must be at least one byte, so that the new file is begun and then cut short, and
  // does not fail on its first byte.
  ASSERT_GT(before.size(), 2u);
  int written = 0;
  {
    // The new file stops half way (EFBIG), for root as well.
    suite_testing::FileSizeLimit limit(before.size() / 2);
    written = Int("WriteBlockFile(0, \"curb\", \"second\", 1, 0, 0, 0)");
  }
  EXPECT_EQ(written, 1);
  std::ifstream again(path, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()),
            before);
}

// A closed box of four lines.
void AddBox(Wendrel *w, double x1, double y1, double x2, double y2) {
  // The first corner is repeated as the fifth, so that the loop over four segments ends where it
  // began and the outline closes.
  const GEO_Point3d c[5] = {{x1, y1, 0}, {x2, y1, 0}, {x2, y2, 0}, {x1, y2, 0}, {x1, y1, 0}};
  int error = 0;
  for (int k = 0; k < 4; ++k)
    WDRL_AddLineSegmentWendrel(w, 0, 0, &c[k], &c[k + 1], &error);
  // A failed ASSERT leaves this helper but not the test that called it, which carries on with an
  // unfinished box.
  ASSERT_EQ(error, 0);
}

const corvex::blocks::Definition *HatchBlock(const char *name) {
  // The result points into the block table and is null when the name is not held, so the callers
  // check it before use.
  const int k = blocks_FindDefinition(name);
  return k < 0 ? nullptr : blocks_Definition(k);
}

// Total length of the definition's lines by their height above the base point.
std::map<long, double> InkedByHeight(const corvex::blocks::Definition &d) {
  // Pieces at the same height are added up: a line broken by an island into two pieces of 40 gives
  // 80. The check that each line is level lets its first end stand for the whole line, and
  // rounding the height gives an exact key.
  std::map<long, double> inked;
  for (const auto &l : d.lines) {
    EXPECT_NEAR(l.y1, l.y2, 1e-6);
    inked[std::lround(l.y1)] += std::fabs(l.x2 - l.x1);
  }
  return inked;
}

TEST_F(DbRows, CreateHatchFromPolyFillsTheArraysFirstWendrels) {
  // A square from (10, 20) to (110, 120) and an island inside it, from (50, 60) to (70, 80).
  Wendrel *array = nullptr;
  int held = 0, error = 0;
  WDRL_ReallocWendrels(2, &array, &held, &error);
  ASSERT_EQ(error, 0);
  AddBox(&array[0], 10, 20, 110, 120);
  AddBox(&array[1], 50, 60, 70, 80);
  // From here the handle table owns the array. The test must not free it itself, and ends it
  // through dnl_FreeWendrelArray below.
  const int32_t h = dnl_AdoptWendrels(array, held);
  ASSERT_NE(h, 0);
  // USER lines y = 25 + 10k, through the square: ten of them, at 5, 15, ..., 95 above the
  // base point (10, 20), the square's first node.
  const std::string hatch = "CreateHatchFromPoly(\"user\", 0, 0, 25, 0, 10, 0, 1, 0, 0, ";
  const int32_t one = Int(hatch + "1, " + N(h) + ")");
  ASSERT_GT(one, 0);
  EXPECT_EQ(rec_GetType(one), corvex::BLOCK);
  DnlHostRegisters &r = dnl_Registers();
  ASSERT_EQ(Int("GetBlock(" + N(one) + ")"), 1);
  EXPECT_EQ(std::string(r.s[1]), "__hatch_000");
  EXPECT_DOUBLE_EQ(r.x[1], 10.0);
  EXPECT_DOUBLE_EQ(r.y[1], 20.0);
  const corvex::blocks::Definition *d = HatchBlock("__hatch_000");
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->description, "Hatch=<USER>. Scl=1");
  ASSERT_EQ(d->lines.size(), 10u);
  std::map<long, double> inked = InkedByHeight(*d);
  ASSERT_EQ(inked.size(), 10u);
  for (const auto &[y, length] : inked) {
    EXPECT_EQ((y - 5) % 10, 0) << y;
    EXPECT_NEAR(length, 100, 1e-5) << y;
  }
  // Line ends are relative to the base point, so the left edge at x = 10 becomes 0.
  for (const auto &l : d->lines)
    EXPECT_NEAR(std::min(l.x1, l.x2), 0, 1e-5);

  // Both Wendrels: the lines at 45 and 55 go round the island, 20 shorter each. A count past
  // the array's end stops at its last Wendrel.
  for (const char *count : {"2", "7"}) {
    const int32_t two = Int(hatch + count + ", " + N(h) + ")");
    ASSERT_GT(two, 0) << count;
    ASSERT_EQ(Int("GetBlock(" + N(two) + ")"), 1);
    // Each hatch makes a definition of its own, so its name is taken from the insert just read by
    // GetBlock and not assumed.
    const corvex::blocks::Definition *island = HatchBlock(r.s[1]);
    ASSERT_NE(island, nullptr) << count;
    // Eight lines stay whole and two are cut in two: 8 + 4 = 12. The cut ones lie at y = 65 and
    // 75, between the island's edges at 60 and 80, and the line at 35 (y = 55) passes below it.
    EXPECT_EQ(island->lines.size(), 12u) << count;
    inked = InkedByHeight(*island);
    EXPECT_NEAR(inked[45], 80, 1e-5) << count;
    EXPECT_NEAR(inked[55], 80, 1e-5) << count;
    EXPECT_NEAR(inked[35], 100, 1e-5) << count;
  }

  // Refused with 0 and no block made: no Wendrels, a layer that fails the guard, an unknown
  // pattern, a made-up handle, an element's handle in place of the array's, a freed handle.
  const int definitions = blocks_DefinitionCount();
  EXPECT_EQ(Int(hatch + "0, " + N(h) + ")"), 0);
  EXPECT_EQ(Int(hatch + "-1, " + N(h) + ")"), 0);
  EXPECT_EQ(Int("CreateHatchFromPoly(\"user\", 0, 0, 25, 0, 10, 0, 1, 77, 0, 1, " + N(h) + ")"), 0);
  EXPECT_EQ(Int("CreateHatchFromPoly(\"nosuch\", 0, 0, 25, 0, 10, 0, 1, 0, 0, 1, " + N(h) + ")"), 0);
  EXPECT_EQ(Int(hatch + "1, 0)"), 0);
  EXPECT_EQ(Int(hatch + "1, 987654)"), 0);
  const int32_t second = Int("GetWendrelHandle(" + N(h) + ", 1)");
  ASSERT_NE(second, 0);
  EXPECT_EQ(Int(hatch + "1, " + N(second) + ")"), 0);
  dnl_FreeWendrelArray(h);
  EXPECT_EQ(Int(hatch + "1, " + N(h) + ")"), 0);
  EXPECT_EQ(blocks_DefinitionCount(), definitions);
}

// A pattern file's lines y = 5 + 10k over the selected square from (0, 0) to (100, 100).
TEST_F(DbFiles, CreateHatchFillsTheSelectedOutlines) {
  {
    // The stream lives in a block of its own, so the file is written out and closed before
    // OpenHatchFile reads it.
    std::ofstream(dir_ / "t.pat") << "*LINES, test\n0, 0,5, 0,10\n";
  }
  ASSERT_EQ(Int("OpenHatchFile(\"t.pat\")"), 1);
  EXPECT_EQ(Str("HatchPatternString(0)"), "LINES");
  const int32_t square = Int("NewPlineRec(0, 0, 0, 0, 100, 0)");
  ASSERT_GT(square, 0);
  EXPECT_EQ(Int("AddCp(" + N(square) + ", 3, 100, 100)"), 3);
  EXPECT_EQ(Int("AddCp(" + N(square) + ", 4, 0, 100)"), 4);
  EXPECT_EQ(Int("CloseRec(" + N(square) + ")"), corvex::PLINE);
  // Clears the selection over the whole table, since pline 3 is selected by SetUp and CreateHatch
  // works on what is selected. The first call then has nothing to fill.
  rec_FlagOp(FLAG_CLEAR1, 1, rec_HighWater());
  // nothing selected: nothing to fill
  EXPECT_EQ(Int("CreateHatch(\"lines\", 0, 0, 0, 0, 0, 0, 1, 0)"), 0);
  EXPECT_EQ(Int("SelectRec(" + N(square) + ", 3)"), 3);
  EXPECT_EQ(Int("CreateHatch(\"lines\", 0, 0, 0, 0, 0, 0, 1, 77)"), 0);
  EXPECT_EQ(Int("CreateHatch(\"nosuch\", 0, 0, 0, 0, 0, 0, 1, 0)"), 0);
  // The three refused calls must leave no definition behind; the hatch made next can then be
  // looked up under the first name, __hatch_000.
  EXPECT_EQ(blocks_DefinitionCount(), 0);
  const int32_t insert = Int("CreateHatch(\"lines\", 0, 0, 0, 0, 0, 0, 1, 0)");
  ASSERT_GT(insert, 0);
  EXPECT_EQ(rec_GetType(insert), corvex::BLOCK);
  const corvex::blocks::Definition *d = HatchBlock("__hatch_000");
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->description, "Hatch=<LINES>. Scl=1");
  EXPECT_EQ(d->lines.size(), 10u);
  const std::map<long, double> inked = InkedByHeight(*d);
  ASSERT_EQ(inked.size(), 10u);
  for (const auto &[y, length] : inked) {
    EXPECT_EQ((y - 5) % 10, 0) << y;
    EXPECT_NEAR(length, 100, 1e-5) << y;
  }
  EXPECT_EQ(Int("CloseHatchFile()"), 0);
  // The same call that made a hatch before now gives 0, because closing the file takes its
  // patterns away.
  EXPECT_EQ(Int("CreateHatch(\"lines\", 0, 0, 0, 0, 0, 0, 1, 0)"), 0);
}

} // namespace
