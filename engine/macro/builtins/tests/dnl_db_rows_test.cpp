// Selection, Search, record properties, layers, linetypes, attributes, blocks, dynaviews and
// keyed changes of the database table.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/records/layer.h"
#include "core/records/ltype.h"
#include "core/records/rec.h"
#include "core/records/rec_body.h"
#include "core/runtime/path.h"
#include "drafting/views.h"
#include "macro/builtins/tests/dnl_db_fixture.h"
#include "testing/dnl_test_host.h"
#include "testing/test_points.h"

namespace {

using corvex::testing::AddTestPoint;
namespace flag = corvex::flag;

// Records 1 to 7: two points, a selected pline, a named set, an unselected pline, a text
// and a third point, on layers 0, 1 ("A") and 2 ("B"), two of them in group 4.
class DbRows : public dnltest::DbBuiltins {
protected:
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
    for (int r = 1; r <= 7; ++r) {
      rec_SetFlags(r, static_cast<RecordFlagWord>(rec_GetFlags(r) &
                                                  ~(flag::kSelect1 | flag::kSelect2 |
                                                    flag::kNew | flag::kBit11)) |
                          flag::kOn);
      ColorOf(r) = 0;
    }
    EXPECT_EQ(Int("SelectRec(3, 3)"), 3);
    EXPECT_EQ(Int("GroupRec(3, 4)"), 4);
    EXPECT_EQ(Int("GroupRec(5, 4)"), 4);
    EXPECT_EQ(Int("ColorRec(4, 7)"), 7);
    EXPECT_EQ(Int("ReferRec(4, 9)"), 9);
    EXPECT_EQ(Int("Select2Rec(6, 1)"), 1);
    EXPECT_EQ(Int("VisibleRec(1, 0)"), 0);
    EXPECT_EQ(Int("ViewRec(7, 3)"), 3);
    rec_SetFlags(5, rec_GetFlags(5) | flag::kNew);
    rec_SetFlags(2, rec_GetFlags(2) | flag::kBit11);
    rec_GetBody(5)->h.link |= 0x80000000u;
    const uint8_t list[] = {1, 1, 0};
    int32_t error = 0;
    layerlist_Put("L01", 3, list, &error);
    ASSERT_EQ(error, 0);
  }
  void TearDown() override {
    view_SetCurrent(0);
    DbBuiltins::TearDown();
  }
  static uint8_t &ColorOf(int32_t r) { return rec_GetBody(r)->h.colour; }
};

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
      {"1, \"LL\", 9", 1},      // no such list: met
      {"2, \">LL\", 0", 2},     // met
      {"1, \"C\", 7", 4},
      {"1, \">C\", 6", 4},
      {"1, \"!C\", 0", 4},
      {"1, \"<C\", 0", 0},
      {"1, \"G\", 4", 3},
      {"1, \"G\", 4, \"!T\", 3", 0},
      {"1, \">G\", 3, \"T\", 3, \"!S\"", 5},
      {"1, \"LS\", 0", 1},
      {"1, \">LS\", 0", 0},     // meets nothing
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
      {"1, \"T\"", 0},          // a missing value is 0: no record of type 0
  };
  for (const auto &c : cases) {
    dnl_Registers().i[1] = -5;
    EXPECT_EQ(Int(std::string("Search(") + c.args + ")"), c.found) << c.args;
    EXPECT_EQ(dnl_Registers().i[1], c.found) << c.args;
  }
  EXPECT_TRUE(host.textLines.empty());
}

TEST_F(DbRows, SearchRefusesAnUnknownOption) {
  for (const char *args : {"1, \"X\"", "1, \"T\", 3, \"!XY\", 2", "1, \"\""}) {
    host.textLines.clear();
    EXPECT_EQ(Int(std::string("Search(") + args + ")"), 0) << args;
    ASSERT_EQ(host.textLines.size(), 1u) << args;
    EXPECT_EQ(host.textLines[0], "unknown search option.");
  }
  EXPECT_EQ(Int("ErrorChecking(1)"), 1);
  EXPECT_FAILS("Search(1, 3)", "Bad argument type: Line:%d 0");
  EXPECT_FAILS("Search(1, \"N\", 3)", "Bad argument type: Line:%d 0");
  EXPECT_EQ(Int("ErrorChecking(0)"), 0);
}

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
  EXPECT_FAILS("SelectRec()", "Too few arguments: Line:%d 1");
  EXPECT_FAILS("SelectRec(1, 1, 1)", "Too many arguments: Line:%d 1");
  EXPECT_FAILS("LocateObject(1, 2)", "Too few arguments: Line:%d 7");
}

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
  EXPECT_EQ(Int("ViewRec(7, 9)"), 9);
  EXPECT_EQ(Int("ViewRec(7)"), 1);
  // The reference word: number and two flags.
  DnlHostRegisters &r = dnl_Registers();
  EXPECT_EQ(Int("ReferRec(4)"), 9);
  EXPECT_EQ(r.i[1], 0);
  EXPECT_EQ(Int("ReferRec(4, 11, 1)"), 11);
  EXPECT_EQ(Int("ReferRec(4)"), 11);
  EXPECT_EQ(r.i[2], 0x40000000);
  EXPECT_EQ(Int("ReferRec(5)"), 0);
  EXPECT_EQ(r.i[1], static_cast<int32_t>(0x80000000u));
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
  EXPECT_EQ(rec_GetBody(d)->h.link, (before & 0x3FFFFFFFu) | 0x40000000u);
  // Free groups.
  EXPECT_EQ(Int("GroupRec(5)"), 4);
  EXPECT_EQ(Int("NextAvailableGroup()"), 5);
  EXPECT_EQ(Int("FirstAvailableGroup()"), 1);
}

TEST_F(DbRows, LayersAndLayerLists) {
  EXPECT_EQ(Int("GetNumLayers()"), 3);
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
  Eval("lShort", "gShort = newvector(2); gShort[0] = 7; gN1 = GetLayerList(0, gShort);"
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
  EXPECT_EQ(Int("LtypePurge(3)"), 1);
  EXPECT_EQ(Int("GetNumLinetypes()"), 4);
  EXPECT_EQ(Str("GetLinetypeName(3)"), "PHANTOM");
  EXPECT_EQ(Int("LtypePurge(9)"), 0);
  EXPECT_EQ(Int("LtypePurge(0)"), 3);
  EXPECT_EQ(Int("GetNumLinetypes()"), 1);
  EXPECT_EQ(Str("GetLinetypeName(0)"), "SOLID");
  DnlHostRegisters &r = dnl_Registers();
  EXPECT_EQ(Int("LoadLinetype(\"nosuch.lin\")"), 9);
  EXPECT_EQ(r.i[1], 0);
}

} // namespace
