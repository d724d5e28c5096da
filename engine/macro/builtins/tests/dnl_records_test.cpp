// Record, undo and layer-coordinate builtins of the database table.
#include <sstream>
#include <string>
#include <vector>

#include "core/records/rec.h"
#include "core/runtime/undo.h"
#include "macro/builtins/dnl_table.h"
#include "macro/tests/dnl_builtins_util.h"
#include "testing/engine_fixture.h"
#include "testing/test_points.h"

namespace {

class Records : public dnltest::Builtins {
protected:
  corvex::testing::CurrentProject project;
};

// The database table's names in their fixed order; the rows built so far keep it.
TEST(DatabaseTable, RowsKeepTheFixedOrder) {
  std::vector<std::string> order;
  std::istringstream list(
      "Nrec MaxPt LastPt FirstAvailablePt SaveUndoRec SetUndoCmd UndoStatus ZIs2D XyzElemRec "
      "NElemRec CloseRec CopyRec TransformRec OffsetRec RecPt PtRec PutPtRec GetPtRec "
      "ChangePointParam ValidPoint ValidRecTypeElem NewSetRec AddPtSet InsertPtsSet "
      "DeletePtsSet ReverseSet ChangeSetParam PtSet SetAttr FreePointMap BuildPointMap "
      "PointAssignSymbol PlineElevation NewPlineRec AddCp MoveCp RecurveCp DeleteCp AddCurveCp "
      "GetXyCp GetAttrCp ReversePline CreatePlineCircle GetTextstyleIndex NewTextStyle "
      "FontFileGetName FontFileIndex AddFontFile NewTextRec ChangeTextParam GetTextRec "
      "GetNameRec PutNameRec NextAvailableGroup FirstAvailableGroup SelectRec Select2Rec "
      "SelectFlagOp SelectOnline SelectInsideRec SelectByName SelectByElevation VisibleRec "
      "TypeRec IsClosedRec ViewRec DeleteRecs GetLayerIsolate SetLayerIsolate GetLayerIndex "
      "DeleteLayer NewLayer GetLayerName PutDataLayer GetLayerByLayerStatus "
      "PutLayerByLayerStatus OverwriteLayerRef GetLinetypeIndex GetLinetypeName LayerRec "
      "ColorRec SymbolRec GroupRec AttributeRec ReferRec SelectOpts LocateObject RecStation "
      "GetActiveHal SetActiveHal ComputeGrade XyToWorld WorldToXy SearchForPoint SearchPnt "
      "Search GetDisplayRec NewBlock GetBlock ModifyBlock ReadBlockFile WriteBlockFile "
      "GetBlockInfo ModBlockInfo SaveBlockFile OpenHatchFile HatchPatternString CloseHatchFile "
      "CreateHatchFromPoly CreateHatch NewDynaview GetDynaview ModifyDynaview SetDynaviewVef "
      "GetDynaviewVef SetDynaviewLayerList GetDynaviewLayerList LoadAttFile NewAttrRec "
      "AttFindIndex AttGetChar AttGetInt AttGetDbl AttPutChar AttPutInt AttPutDbl "
      "AttIndexIsAssigned AttGetFieldInfo AttribName AttribIndex AttIndexFree "
      "AttribBeginBuffer AttribEndBuffer AttPut LabelValPoint UnitCnv GetNumTextstyles "
      "GetNumLayers GetNumLinetypes NumLayerLists GetLayerListIndex GetLayerListName "
      "GetNumLayersInLList GetLayerList ExplodeRec GetTextLeader SetTextLeader LoadLinetype "
      "GetRecExtents LtypePurge ConvertSegmentLabels GetSetLabel SetSetLabel IsAlphaPtNum "
      "GetAlphaPtName SetAlphaPtName");
  for (std::string name; list >> name;)
    order.push_back(name);

  ASSERT_EQ(order.size(), 156u);
  size_t at = 0;
  for (const DnlBuiltinRow &row : dnl_DatabaseBuiltins()) {
    while (at < order.size() && order[at] != row.name)
      ++at;
    ASSERT_LT(at, order.size()) << row.name << " out of its place";
    ++at;
  }
}

TEST_F(Records, CountsAndTypes) {
  const int32_t a = corvex::testing::AddTestPoint(5, nullptr, 1, 2, 3);
  corvex::testing::AddTestPoint(9, nullptr, 4, 5, 6);
  ASSERT_GT(a, 0);
  EXPECT_EQ(Int("Nrec()"), rec_HighWater());
  EXPECT_EQ(Int("MaxPt()"), rec_Table()->maxPt);
  EXPECT_EQ(Int("LastPt()"), 9);
  EXPECT_EQ(Int("FirstAvailablePt()"), dntype_PtFirstFree());
  EXPECT_EQ(Int("TypeRec(" + std::to_string(a) + ")"), 1);
  // Outside 1..N: 0, never an access error.
  EXPECT_EQ(Int("ErrorChecking(1)"), 1);
  for (const std::string &r :
       {std::string("0"), std::to_string(rec_HighWater() + 1), std::string("-5")})
    EXPECT_EQ(Int("TypeRec(" + r + ")"), 0) << r;
  EXPECT_EQ(Int("CloseRec(0)"), 0);
  EXPECT_EQ(Int("IsClosedRec(" + std::to_string(a) + ")"), 0);
  EXPECT_FAILS("SaveUndoRec(0)", "Invalid database access 74. Near line %d");
  EXPECT_EQ(Int("ErrorChecking(0)"), 0);
  EXPECT_EQ(Int("SaveUndoRec(0)"), 0);
  EXPECT_EQ(Int("SaveUndoRec(" + std::to_string(a) + ")"), 1);
  EXPECT_EQ(Dbl("UnitCnv(3)"), 3.0);
}

TEST_F(Records, UnsetElevations) {
  const std::pair<const char *, int> cases[] = {{"-9.99e7", 1}, {"-9.98e7", 0},  {"9.99e8", 1},
                                                {"9.9e8", 0},   {"-9.99e29", 1}, {"0", 0}};
  for (const auto &[z, unset] : cases)
    EXPECT_EQ(Int(std::string("ZIs2D(") + z + ")"), unset) << z;
}

TEST_F(Records, UndoCommandNumberAndSwitch) {
  const int start = undo_NextCommand(1000);
  (void)start;
  EXPECT_EQ(Int("SetUndoCmd(-1)"), 1000);
  EXPECT_EQ(Int("SetUndoCmd(-1)"), 1001);
  EXPECT_EQ(Int("SetUndoCmd(0)"), 1002);
  EXPECT_EQ(Int("SetUndoCmd(7)"), 1002 + 256);
  EXPECT_EQ(Int("UndoStatus(0)"), 1);
  EXPECT_EQ(Int("UndoStatus(1)"), 0);
  EXPECT_EQ(Int("UndoStatus(1)"), 1);
}

TEST_F(Records, LayerCoordinatesInP1) {
  const DnlHostRegisters &x = dnl_Registers();
  EXPECT_EQ(Int("XyToWorld(0, 0, 10, 20)"), 0);
  EXPECT_EQ(x.x[1], 10.0);
  EXPECT_EQ(x.y[1], 20.0);
  // An invalid layer leaves the point as given, or stops the macro under error checking.
  EXPECT_EQ(Int("WorldToXy(2999, 1, 3, 4)"), 0);
  EXPECT_EQ(x.x[1], 3.0);
  EXPECT_EQ(x.y[1], 4.0);
  EXPECT_EQ(Int("ErrorChecking(1)"), 1);
  EXPECT_FAILS("WorldToXy(2999, 1, 3, 4)", "Invalid database access 22. Near line %d");
  EXPECT_EQ(Int("ErrorChecking(0)"), 0);
}

} // namespace
