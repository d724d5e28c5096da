// The project database builtins: the macro's access to the records of the current project,
// each behind the guards of the database table (a failed guard ends the macro when error
// checking is on, else the builtin gives its failure value).
#include "core/records/rec.h"
#include "core/records/rec_body.h"
#include "core/records/sets.h"
#include "macro/builtins/dnl_db_rows.h"
#include "macro/builtins/dnl_table.h"
#include "macro/dnl.h"
#include "macro/dnl_args.h"

namespace {

using namespace dnlargs;

// The same number that macros know as the constant SET. It is used both for the guard in AddPtSet
// and for the type test in LastElement; the cast to SetBody relies on that test, so the number
// must stay the type of set records.
constexpr int kSetType = 5;

// The set's last element as a signed point number (negative for a curve element), 0 when it
// has none.
int32_t LastElement(int32_t set) {
  // The body is looked up by record number on each call and not kept, so AddPtSet sees the set as
  // it stands after the append.
  RecordBody *b = rec_GetBody(set);
  // The null test must come first, since Type() is called on the body. A missing record and a
  // record of another type both give 0, the same as an empty set.
  if (!b || b->Type() != kSetType)
    return 0;
  // A static_cast makes no check at run time; it is valid here only because the type was compared
  // just above.
  auto *st = static_cast<SetBody *>(b);
  // The last element is at count - 1, so a set of three is read at index 2. The count test keeps
  // an empty set from being read at index -1. The stored element is not returned raw but passed
  // through dntype_SetElemValue, which yields the signed number.
  return st->h.count > 0 ? dntype_SetElemValue(st->Elements()[st->h.count - 1]) : 0;
}

// AddPtSet(set, point): appends the point to the set; the set's last element afterwards, the
// point as given when it names no point, 0 when the set is not a set record.
void AddPtSet(int n) {
  dnl_CheckArgCount(n, 2);
  // Both arguments are converted before either guard runs, so the second is read even when the
  // first turns out not to name a set.
  const int32_t set = Int(n, 1), point = Int(n, 2);
  // The set is guarded before the point, and that order decides the result when both are wrong:
  // the macro gets 0, not the point number. The append below relies on both guards having passed.
  if (!dnl_GuardRecordNodes(set, kSetType, 0)) {
    // The return is needed even though the guard may end the macro: with error checking off,
    // execution carries on here and must not reach the append.
    dnl_ReturnInt(n, 0);
    return;
  }
  // Checked only once the set is known to be good. Nothing has been changed at this stage, so a
  // refused point leaves the set as it was.
  if (!dnl_GuardPoint(point)) {
    // Handing back the number means that a result equal to the point does not by itself prove that
    // the point was added: a call with 999 returns 999 when the guard refuses it, and also when
    // 999 became the last element.
    dnl_ReturnInt(n, point);
    return;
  }
  int32_t error = 0;
  // This is the one step that changes the project; everything before it only reads arguments and
  // tests them.
  dntype_SetAppendPt(set, point, &error);
  // The result is read back from the record instead of repeating the argument, so it shows what
  // the set really ends with. For a set of 4 and 7, adding 9 returns 9 once it is in place, but 7
  // if the set was left unchanged.
  dnl_ReturnInt(n, LastElement(set));
}

// Every name in its fixed place; a row without an entry is skipped.
constexpr DnlBuiltinRow kDatabaseRows[] = {
    dnl_Row("Nrec", dnl_Nrec),
    dnl_Row("MaxPt", dnl_MaxPt),
    dnl_Row("LastPt", dnl_LastPt),
    dnl_Row("FirstAvailablePt", dnl_FirstAvailablePt),
    dnl_Row("SaveUndoRec", dnl_SaveUndoRec),
    dnl_Row("SetUndoCmd", dnl_SetUndoCmd),
    dnl_Row("UndoStatus", dnl_UndoStatus),
    dnl_Row("ZIs2D", dnl_ZIs2D),
    dnl_Row("XyzElemRec", dnl_XyzElemRec),
    dnl_Row("NElemRec", dnl_NElemRec),
    dnl_Row("CloseRec", dnl_CloseRec),
    dnl_Row("CopyRec", dnl_CopyRec),
    dnl_Row("TransformRec", dnl_TransformRec),
    dnl_Row("OffsetRec", dnl_OffsetRec),
    dnl_Row("RecPt", dnl_RecPt),
    dnl_Row("PtRec", dnl_PtRec),
    dnl_Row("PutPtRec", dnl_PutPtRec),
    dnl_Row("GetPtRec", dnl_GetPtRec),
    dnl_Row("ChangePointParam", dnl_ChangePointParam),
    dnl_Row("ValidPoint", dnl_ValidPoint),
    dnl_Row("ValidRecTypeElem", dnl_ValidRecTypeElem),
    dnl_Row("NewSetRec", dnl_NewSetRec),
    dnl_Row("AddPtSet", AddPtSet),
    dnl_Row("InsertPtsSet", dnl_InsertPtsSet),
    dnl_Row("DeletePtsSet", dnl_DeletePtsSet),
    dnl_Row("ReverseSet", dnl_ReverseSet),
    dnl_Row("ChangeSetParam", dnl_ChangeSetParam),
    dnl_Row("PtSet", dnl_PtSet),
    dnl_Row("SetAttr", dnl_SetAttr),
    dnl_Row("FreePointMap", dnl_FreePointMap),
    dnl_Row("BuildPointMap", dnl_BuildPointMap),
    dnl_Row("PointAssignSymbol", dnl_PointAssignSymbol),
    dnl_Row("PlineElevation", dnl_PlineElevation),
    dnl_Row("NewPlineRec", dnl_NewPlineRec),
    dnl_Row("AddCp", dnl_AddCp),
    dnl_Row("MoveCp", dnl_MoveCp),
    dnl_Row("RecurveCp", dnl_RecurveCp),
    dnl_Row("DeleteCp", dnl_DeleteCp),
    dnl_Row("AddCurveCp", dnl_AddCurveCp),
    dnl_Row("GetXyCp", dnl_GetXyCp),
    dnl_Row("GetAttrCp", dnl_GetAttrCp),
    dnl_Row("ReversePline", dnl_ReversePline),
    dnl_Row("CreatePlineCircle", dnl_CreatePlineCircle),
    dnl_Row("GetTextstyleIndex", dnl_GetTextstyleIndex),
    dnl_Row("NewTextStyle", dnl_NewTextStyle),
    dnl_Row("FontFileGetName", dnl_FontFileGetName),
    dnl_Row("FontFileIndex", dnl_FontFileIndex),
    dnl_Row("AddFontFile", dnl_AddFontFile),
    dnl_Row("NewTextRec", dnl_NewTextRec),
    dnl_Row("ChangeTextParam", dnl_ChangeTextParam),
    dnl_Row("GetTextRec", dnl_GetTextRec),
    dnl_Row("GetNameRec", dnl_GetNameRec),
    dnl_Row("PutNameRec", dnl_PutNameRec),
    dnl_Row("NextAvailableGroup", dnl_NextAvailableGroup),
    dnl_Row("FirstAvailableGroup", dnl_FirstAvailableGroup),
    dnl_Row("SelectRec", dnl_SelectRec),
    dnl_Row("Select2Rec", dnl_Select2Rec),
    dnl_Row("SelectFlagOp", dnl_SelectFlagOp),
    dnl_Row("SelectOnline", dnl_SelectOnline),
    dnl_Row("SelectInsideRec", dnl_SelectInsideRec),
    dnl_Row("SelectByName", dnl_SelectByName),
    dnl_Row("SelectByElevation", dnl_SelectByElevation),
    dnl_Row("VisibleRec", dnl_VisibleRec),
    dnl_Row("TypeRec", dnl_TypeRec),
    dnl_Row("IsClosedRec", dnl_IsClosedRecRow),
    dnl_Row("ViewRec", dnl_ViewRec),
    dnl_Row("DeleteRecs", dnl_DeleteRecs),
    dnl_Row("GetLayerIsolate", dnl_GetLayerIsolate),
    dnl_Row("SetLayerIsolate", dnl_SetLayerIsolate),
    dnl_Row("GetLayerIndex", dnl_GetLayerIndex),
    dnl_Row("DeleteLayer", dnl_DeleteLayer),
    dnl_Row("NewLayer", dnl_NewLayer),
    dnl_Row("GetLayerName", dnl_GetLayerName),
    dnl_Row("PutDataLayer", dnl_PutDataLayer),
    dnl_Row("GetLayerByLayerStatus", dnl_GetLayerByLayerStatus),
    dnl_Row("PutLayerByLayerStatus", dnl_PutLayerByLayerStatus),
    dnl_Row("OverwriteLayerRef", dnl_OverwriteLayerRef),
    dnl_Row("GetLinetypeIndex", dnl_GetLinetypeIndex),
    dnl_Row("GetLinetypeName", dnl_GetLinetypeName),
    dnl_Row("LayerRec", dnl_LayerRec),
    dnl_Row("ColorRec", dnl_ColorRec),
    dnl_Row("SymbolRec", dnl_SymbolRec),
    dnl_Row("GroupRec", dnl_GroupRec),
    dnl_Row("AttributeRec", dnl_AttributeRec),
    dnl_Row("ReferRec", dnl_ReferRec),
    dnl_Row("SelectOpts", dnl_SelectOpts),
    dnl_Row("LocateObject", dnl_LocateObject),
    dnl_Row("RecStation", dnl_RecStation),
    dnl_Row("GetActiveHal", dnl_GetActiveHal),
    dnl_Row("SetActiveHal", dnl_SetActiveHal),
    dnl_Row("ComputeGrade", dnl_ComputeGrade),
    dnl_Row("XyToWorld", dnl_XyToWorld),
    dnl_Row("WorldToXy", dnl_WorldToXy),
    dnl_Row("SearchForPoint", dnl_SearchForPoint),
    dnl_Row("SearchPnt", dnl_SearchPnt),
    dnl_Row("Search", dnl_Search),
    dnl_Row("GetDisplayRec", dnl_GetDisplayRec),
    dnl_Row("NewBlock", dnl_NewBlock),
    dnl_Row("GetBlock", dnl_GetBlock),
    dnl_Row("ModifyBlock", dnl_ModifyBlock),
    dnl_Row("ReadBlockFile", dnl_ReadBlockFile),
    dnl_Row("WriteBlockFile", dnl_WriteBlockFile),
    dnl_Row("GetBlockInfo", dnl_GetBlockInfo),
    dnl_Row("ModBlockInfo", dnl_ModBlockInfo),
    dnl_Row("SaveBlockFile", dnl_SaveBlockFile),
    dnl_Row("OpenHatchFile", dnl_OpenHatchFile),
    dnl_Row("HatchPatternString", dnl_HatchPatternString),
    dnl_Row("CloseHatchFile", dnl_CloseHatchFile),
    dnl_Row("CreateHatchFromPoly", dnl_CreateHatchFromPoly),
    dnl_Row("CreateHatch", dnl_CreateHatch),
    dnl_Row("NewDynaview", dnl_NewDynaview),
    dnl_Row("GetDynaview", dnl_GetDynaview),
    dnl_Row("ModifyDynaview", dnl_ModifyDynaview),
    dnl_Row("SetDynaviewVef", dnl_SetDynaviewVef),
    dnl_Row("GetDynaviewVef", dnl_GetDynaviewVef),
    dnl_Row("SetDynaviewLayerList", dnl_SetDynaviewLayerList),
    dnl_Row("GetDynaviewLayerList", dnl_GetDynaviewLayerList),
    dnl_Row("LoadAttFile", dnl_LoadAttFile),
    dnl_Row("NewAttrRec", dnl_NewAttrRec),
    dnl_Row("AttFindIndex", dnl_AttFindIndex),
    dnl_Row("AttGetChar", dnl_AttGetChar),
    dnl_Row("AttGetInt", dnl_AttGetInt),
    dnl_Row("AttGetDbl", dnl_AttGetDbl),
    dnl_Row("AttPutChar", dnl_AttPutChar),
    dnl_Row("AttPutInt", dnl_AttPutInt),
    dnl_Row("AttPutDbl", dnl_AttPutDbl),
    dnl_Row("AttIndexIsAssigned", dnl_AttIndexIsAssigned),
    dnl_Row("AttGetFieldInfo", dnl_AttGetFieldInfo),
    dnl_Row("AttribName", dnl_AttribName),
    dnl_Row("AttribIndex", dnl_AttribIndex),
    dnl_Row("AttIndexFree", dnl_AttIndexFree),
    dnl_Row("AttribBeginBuffer", dnl_AttribBeginBuffer),
    dnl_Row("AttribEndBuffer", dnl_AttribEndBuffer),
    dnl_Row("AttPut", dnl_AttPut),
    dnl_Row("LabelValPoint", dnl_LabelValPoint),
    dnl_Row("UnitCnv", dnl_UnitCnv),
    dnl_Row("GetNumTextstyles", dnl_GetNumTextstyles),
    dnl_Row("GetNumLayers", dnl_GetNumLayers),
    dnl_Row("GetNumLinetypes", dnl_GetNumLinetypes),
    dnl_Row("NumLayerLists", dnl_NumLayerLists),
    dnl_Row("GetLayerListIndex", dnl_GetLayerListIndex),
    dnl_Row("GetLayerListName", dnl_GetLayerListName),
    dnl_Row("GetNumLayersInLList", dnl_GetNumLayersInLList),
    dnl_Row("GetLayerList", dnl_GetLayerList),
    dnl_Row("ExplodeRec", dnl_ExplodeRec),
    dnl_Row("GetTextLeader", dnl_GetTextLeader),
    dnl_Row("SetTextLeader", dnl_SetTextLeader),
    dnl_Row("LoadLinetype", dnl_LoadLinetype),
    dnl_Row("GetRecExtents", dnl_GetRecExtents),
    dnl_Row("LtypePurge", dnl_LtypePurge),
    dnl_Row("ConvertSegmentLabels", dnl_ConvertSegmentLabels),
    dnl_Row("GetSetLabel", dnl_GetSetLabel),
    dnl_Row("SetSetLabel", dnl_SetSetLabel),
    dnl_Row("IsAlphaPtNum", dnl_IsAlphaPtNum),
    dnl_Row("GetAlphaPtName", dnl_GetAlphaPtName),
    dnl_Row("SetAlphaPtName", dnl_SetAlphaPtName),
};
} // namespace

// Gives access to the rows without registering them. Except for AddPtSet, which is defined above,
// the rows point to functions declared elsewhere. The macro name and the function name are
// separate: IsClosedRec, for example, is carried out by dnl_IsClosedRecRow, so a search for a
// builtin should start from the string in its row.
DnlBuiltinTable dnl_DatabaseBuiltins() { return kDatabaseRows; }

// Goes through dnl_DatabaseBuiltins, so the table handed out and the one registered cannot differ.
// A new builtin needs only a row in the table to be included here.
void dnl_RegisterDatabaseBuiltins() { dnl_RegisterTable(dnl_DatabaseBuiltins()); }
