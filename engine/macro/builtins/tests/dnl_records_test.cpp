// Record, undo and layer-coordinate builtins of the database table.
#include <sstream>
#include <string>
#include <vector>

#include "core/records/plines.h"
#include "core/records/rec.h"
#include "core/runtime/undo.h"
#include "macro/builtins/dnl_table.h"
#include "macro/tests/dnl_builtins_util.h"
#include "testing/engine_fixture.h"
#include "testing/test_points.h"

namespace {

// Evaluates macro expressions through the Int, Dbl and Str helpers of the base fixture and
// compares the results with the engine's own record state. Many of these builtins return just a
// status or a record number and leave coordinates, stations and grades in the host registers, so a
// test reads dnl_Registers() straight after the call, before another call overwrites them.
// ErrorChecking(1) turns an invalid access from a plain return value into a stopped macro, and the
// tests that switch it on switch it off again. The table test at the top needs no project and
// therefore stands outside the fixture.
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
  // Extraction splits on blanks, so each piece of the literal but the last must end in one.
  // Without it two names would fuse, such as "XyzElemRecNElemRec", and the count below would come
  // to 155.
  for (std::string name; list >> name;)
    order.push_back(name);

  // Checked before the comparison, so a slip in the list above is told apart from a change in the
  // table. A new row needs its name in the list and this count raised.
  ASSERT_EQ(order.size(), 156u);
  std::vector<std::string> names;
  for (const DnlBuiltinRow &row : dnl_DatabaseBuiltins())
    names.push_back(row.name);
  EXPECT_EQ(names, order);

  // The rows of records, points and sets, plines and texts all have their entry.
  std::istringstream built(
      "Nrec MaxPt LastPt FirstAvailablePt SaveUndoRec SetUndoCmd UndoStatus ZIs2D XyzElemRec "
      "NElemRec CloseRec CopyRec TransformRec OffsetRec ExplodeRec GetRecExtents DeleteRecs "
      "TypeRec IsClosedRec GetNameRec PutNameRec RecStation ComputeGrade GetActiveHal "
      "SetActiveHal XyToWorld WorldToXy UnitCnv GetDisplayRec RecPt PtRec ValidPoint "
      "ValidRecTypeElem PutPtRec GetPtRec SearchForPoint SearchPnt NewSetRec AddPtSet "
      "InsertPtsSet DeletePtsSet ReverseSet PtSet GetSetLabel SetSetLabel SetAttr BuildPointMap "
      "FreePointMap PointAssignSymbol IsAlphaPtNum GetAlphaPtName SetAlphaPtName NewPlineRec "
      "CreatePlineCircle PlineElevation AddCp MoveCp DeleteCp RecurveCp AddCurveCp GetXyCp "
      "GetAttrCp ReversePline NewTextRec GetTextRec GetTextLeader SetTextLeader "
      "GetNumTextstyles GetTextstyleIndex NewTextStyle FontFileGetName FontFileIndex "
      "AddFontFile");
  for (std::string name; built >> name;) {
    // The flag stays false both for a name that has no row and for a row whose entry is null, so
    // either case fails here with the name printed.
    bool entry = false;
    for (const DnlBuiltinRow &row : dnl_DatabaseBuiltins())
      entry = entry || (name == row.name && row.entry);
    EXPECT_TRUE(entry) << name;
  }
}

TEST_F(Records, CountsAndTypes) {
  const int32_t a = corvex::testing::AddTestPoint(5, nullptr, 1, 2, 3);
  corvex::testing::AddTestPoint(9, nullptr, 4, 5, 6);
  ASSERT_GT(a, 0);
  // The expected values come from the engine instead of fixed numbers, so the test does not depend
  // on how many records a fresh project holds. LastPt is the exception: it gives 9, the number of
  // the point added last, not its record number.
  EXPECT_EQ(Int("Nrec()"), rec_HighWater());
  EXPECT_EQ(Int("MaxPt()"), rec_Table()->maxPt);
  EXPECT_EQ(Int("LastPt()"), 9);
  EXPECT_EQ(Int("FirstAvailablePt()"), dntype_PtFirstFree());
  EXPECT_EQ(Int("TypeRec(" + std::to_string(a) + ")"), 1);
  // Outside 1..N: 0, never an access error.
  EXPECT_EQ(Int("ErrorChecking(1)"), 1);
  // The three values lie just below, just above and well below the valid range 1..N. They run with
  // error checking on, which shows that TypeRec answers 0 even then, unlike SaveUndoRec below.
  for (const std::string &r :
       {std::string("0"), std::to_string(rec_HighWater() + 1), std::string("-5")})
    EXPECT_EQ(Int("TypeRec(" + r + ")"), 0) << r;
  EXPECT_EQ(Int("CloseRec(0)"), 0);
  EXPECT_EQ(Int("IsClosedRec(" + std::to_string(a) + ")"), 0);
  EXPECT_FAILS("SaveUndoRec(0)", "Invalid database access 74. Near line %d");
  EXPECT_EQ(Int("ErrorChecking(0)"), 0);
  // The same call that stopped the macro two steps earlier now returns 0, because error checking
  // is off again. A valid record gives 1.
  EXPECT_EQ(Int("SaveUndoRec(0)"), 0);
  EXPECT_EQ(Int("SaveUndoRec(" + std::to_string(a) + ")"), 1);
  EXPECT_EQ(Dbl("UnitCnv(3)"), 3.0);
}

TEST_F(Records, UnsetElevations) {
  // The two limits are not symmetric: the lower one lies between -9.99e7 and -9.98e7, the upper
  // one between 9.9e8 and 9.99e8. The case -9.99e29 shows that anything far beyond a limit counts
  // as unset too, not just one marker value.
  const std::pair<const char *, int> cases[] = {{"-9.99e7", 1}, {"-9.98e7", 0},  {"9.99e8", 1},
                                                {"9.9e8", 0},   {"-9.99e29", 1}, {"0", 0}};
  for (const auto &[z, unset] : cases)
    EXPECT_EQ(Int(std::string("ZIs2D(") + z + ")"), unset) << z;
}

TEST_F(Records, UndoCommandNumberAndSwitch) {
  const int start = undo_NextCommand(1000);
  (void)start;
  // With -1 the builtin hands out the current command number and moves on by one, so two calls
  // give 1000 and 1001, starting from the number set above.
  EXPECT_EQ(Int("SetUndoCmd(-1)"), 1000);
  EXPECT_EQ(Int("SetUndoCmd(-1)"), 1001);
  EXPECT_EQ(Int("SetUndoCmd(0)"), 1002);
  // The argument 7 gives 1258, which is 256 above the 1002 returned for 0, and not the next number
  // in the row.
  EXPECT_EQ(Int("SetUndoCmd(7)"), 1002 + 256);
  // UndoStatus returns the state before the call while setting the new one. Undo starts on, so
  // switching it off gives 1, switching it on gives 0, and a repeated switch on gives 1 and leaves
  // it on for later tests.
  EXPECT_EQ(Int("UndoStatus(0)"), 1);
  EXPECT_EQ(Int("UndoStatus(1)"), 0);
  EXPECT_EQ(Int("UndoStatus(1)"), 1);
}

TEST_F(Records, LayerCoordinatesInP1) {
  // A reference, not a copy, so the checks below see what the latest call wrote.
  const DnlHostRegisters &x = dnl_Registers();
  EXPECT_EQ(Int("XyToWorld(0, 0, 10, 20)"), 0);
  EXPECT_EQ(x.x[1], 10.0);
  EXPECT_EQ(x.y[1], 20.0);
  // An invalid layer leaves the point as given, or stops the macro under error checking.
  EXPECT_EQ(Int("WorldToXy(2999, 1, 3, 4)"), 0);
  // The values 3 and 4 differ from the 10 and 20 of the first call, so they prove that the refused
  // conversion still wrote the point.
  EXPECT_EQ(x.x[1], 3.0);
  EXPECT_EQ(x.y[1], 4.0);
  EXPECT_EQ(Int("ErrorChecking(1)"), 1);
  EXPECT_FAILS("WorldToXy(2999, 1, 3, 4)", "Invalid database access 22. Near line %d");
  EXPECT_EQ(Int("ErrorChecking(0)"), 0);
}

TEST_F(Records, NamesAndStations) {
  const int32_t a = corvex::testing::AddTestPoint(5, nullptr, 1, 2, 3);
  const std::string sa = std::to_string(a);
  EXPECT_EQ(Str("GetNameRec(" + sa + ")"), "");
  // A point gets its name part; 80 characters are kept, the result is the name as given.
  const std::string longName(90, 'n');
  // The return value is the argument in full, all 90 characters, while the record keeps the first
  // 80. A caller cannot learn from the result that the name was cut.
  EXPECT_EQ(Str("PutNameRec(" + sa + ", \"" + longName + "\")"), longName);
  EXPECT_EQ(Str("GetNameRec(" + sa + ")"), std::string(80, 'n'));
  // A short name after the long one shows that the stored text is replaced as a whole and no tail
  // of the 80 characters stays behind.
  EXPECT_EQ(Str("PutNameRec(" + sa + ", \"EP1\")"), "EP1");
  EXPECT_EQ(Str("GetNameRec(" + sa + ")"), "EP1");
  EXPECT_EQ(Str("PutNameRec(0, \"x\")"), "");
  EXPECT_EQ(Str("GetNameRec(0)"), "");
  EXPECT_EQ(Int("ErrorChecking(1)"), 1);
  EXPECT_FAILS("GetNameRec(0)", "Invalid database access 74. Near line %d");
  EXPECT_EQ(Int("ErrorChecking(0)"), 0);

  const int p = Int("NewPlineRec(0, 0, 0, 0, 10, 0)");
  ASSERT_GT(p, 0);
  const std::string sp = std::to_string(p);
  // With two arguments the station is stored and returned; with one it is read back, which the
  // next call uses to confirm the store.
  EXPECT_EQ(Dbl("RecStation(" + sp + ", 1250.5)"), 1250.5);
  EXPECT_EQ(Dbl("RecStation(" + sp + ")"), 1250.5);
  // A set has no station part until one is stored; other records have none.
  corvex::testing::AddTestPoint(6, nullptr, 4, 5, 6);
  // The set runs through points 5 and 6, so both must exist by now; that is why point 6 is added
  // just above.
  const int set = Int("NewSetRec(0, 0, 5, 6)");
  ASSERT_GT(set, 0);
  const std::string ss = std::to_string(set);
  EXPECT_EQ(Dbl("RecStation(" + ss + ")"), 0.0);
  EXPECT_EQ(Dbl("RecStation(" + ss + ", 40)"), 40.0);
  EXPECT_EQ(Dbl("RecStation(" + ss + ")"), 40.0);
  // On a point the store has no effect and the result is 0, not the 7 passed in.
  EXPECT_EQ(Dbl("RecStation(" + sa + ", 7)"), 0.0);
  EXPECT_FAILS("RecStation(1, 2, 3)", "Too many arguments: Line:%d 1");
}

TEST_F(Records, GradesOfAProfile) {
  // A profile from station 0 at elevation 10 to station 100 at elevation 20: grade 0.1.
  const int p = Int("NewPlineRec(0, 0, 0, 10, 100, 20)");
  ASSERT_GT(p, 0);
  const std::string s = std::to_string(p);
  const DnlHostRegisters &r = dnl_Registers();
  // The return value is a status, 0 for success. The grade goes to D1 and the elevation to D2: 10
  // + 0.1 * 50 = 15.
  EXPECT_EQ(Int("ComputeGrade(" + s + ", 50)"), 0);
  EXPECT_NEAR(r.d[1], 0.1, 1e-12);
  EXPECT_NEAR(r.d[2], 15.0, 1e-12);
  // Stations 150 and -10 lie past either end of the profile's 0 to 100 and give a nonzero status.
  EXPECT_NE(Int("ComputeGrade(" + s + ", 150)"), 0);
  EXPECT_NE(Int("ComputeGrade(" + s + ", -10)"), 0);
  EXPECT_NE(Int("ComputeGrade(0, 50)"), 0);
  // After the failed call both registers hold 0, so a macro that ignores the status does not pick
  // up the 0.1 and 15 of the earlier success.
  EXPECT_EQ(r.d[1], 0.0);
  EXPECT_EQ(r.d[2], 0.0);
}

TEST_F(Records, TheActiveAlignment) {
  const int p = Int("NewPlineRec(0, 0, 0, 0, 10, 0)");
  const int32_t a = corvex::testing::AddTestPoint(5, nullptr, 1, 2, 3);
  const std::string s = std::to_string(p);
  EXPECT_EQ(Int("SetActiveHal(" + s + ", 12.5)"), 0);
  EXPECT_EQ(Int("GetActiveHal()"), p);
  EXPECT_EQ(dnl_Registers().d[1], 12.5);
  // Only a BL, pline or set is kept; one argument keeps the value.
  EXPECT_EQ(Int("SetActiveHal(" + std::to_string(a) + ")"), 0);
  // Offering a point does not keep the former pline: the active record becomes 0. The value 12.5
  // survives because the call had no second argument.
  EXPECT_EQ(Int("GetActiveHal()"), 0);
  EXPECT_EQ(dnl_Registers().d[1], 12.5);
  EXPECT_FAILS("SetActiveHal()", "Too few arguments: Line:%d 1");
}

TEST_F(Records, OffsetsExtentsAndExplosion) {
  // A line from (0, 0) to (10, 0) offset 2 to its right runs at y = -2.
  const int p = Int("NewPlineRec(0, 0, 0, 0, 10, 0)");
  ASSERT_GT(p, 0);
  const std::string s = std::to_string(p);
  const DnlHostRegisters &r = dnl_Registers();
  // The second argument is the distance, positive to the right, and the third the kind of record
  // to make, 3 for a pline. The new record number is higher than the source's.
  const int copy = Int("OffsetRec(" + s + ", 2, 3, 0, 1)");
  ASSERT_GT(copy, p);
  // I1 carries the error code, 0 here, and D1 and D2 the begin and end stations, 0 and 10 for this
  // line.
  EXPECT_EQ(r.i[1], 0);
  EXPECT_EQ(r.d[1], 0.0); // stationed from the pline's begin station
  EXPECT_NEAR(r.d[2], 10.0, 1e-9);
  EXPECT_EQ(Int("TypeRec(" + std::to_string(copy) + ")"), 3);
  EXPECT_EQ(Int("GetXyCp(" + std::to_string(copy) + ", 1)"), corvex::CP_PT);
  EXPECT_NEAR(r.x[1], 0.0, 1e-9);
  EXPECT_NEAR(r.y[1], -2.0, 1e-9);
  EXPECT_EQ(Int("GetXyCp(" + std::to_string(copy) + ", 2)"), corvex::CP_PT);
  EXPECT_NEAR(r.x[1], 10.0, 1e-9);
  EXPECT_NEAR(r.y[1], -2.0, 1e-9);
  // Kind 2 makes a set through new points; a bad layer or record makes nothing.
  const int set = Int("OffsetRec(" + s + ", -3, 2, 0, 1)");
  // The distance was -3, so the set lies on the left of the line, at y = 3.
  ASSERT_GT(set, copy);
  EXPECT_EQ(Int("TypeRec(" + std::to_string(set) + ")"), 5);
  EXPECT_EQ(Int("XyzElemRec(" + std::to_string(set) + ", 2)"), 2);
  EXPECT_NEAR(r.x[1], 10.0, 1e-9);
  EXPECT_NEAR(r.y[1], 3.0, 1e-9);
  EXPECT_EQ(Int("OffsetRec(" + s + ", 2, 3, 2999, 1)"), 0);
  EXPECT_EQ(Int("OffsetRec(0, 2, 3, 0, 1)"), 0);
  // A point has no stations: the error comes back in I1.
  const int32_t a = corvex::testing::AddTestPoint(5, nullptr, 1, 2, 3);
  // Taken after the point is added, so the comparison below shows that the refused offset created
  // no record.
  const int32_t high = rec_HighWater();
  EXPECT_EQ(Int("OffsetRec(" + std::to_string(a) + ", 2, 3, 0, 1)"), 0);
  EXPECT_NE(r.i[1], 0);
  EXPECT_EQ(rec_HighWater(), high);

  // The lower corner comes back in P1 and the upper one in P2. The copy is level, so both have y =
  // -2.
  EXPECT_EQ(Int("GetRecExtents(" + std::to_string(copy) + ")"), 0);
  EXPECT_NEAR(r.x[1], 0.0, 1e-9);
  EXPECT_NEAR(r.y[1], -2.0, 1e-9);
  EXPECT_NEAR(r.x[2], 10.0, 1e-9);
  EXPECT_NEAR(r.y[2], -2.0, 1e-9);

  // A pline of linetype 0 and a record outside 1..N are refused.
  EXPECT_EQ(Int("ExplodeRec(" + s + ", 1, 0)"), -1);
  // The refused call must leave its source as it was: still a pline, type 3.
  EXPECT_EQ(Int("TypeRec(" + s + ")"), 3);
  EXPECT_EQ(Int("ExplodeRec(" + std::to_string(rec_HighWater() + 1) + ", 0, 0)"), -1);
  // Outside a drawing no record is being plotted.
  EXPECT_EQ(Int("GetDisplayRec()"), 0);
}

} // namespace
