// The project database builtins: the macro's access to the records of the current project,
// each behind the guards of the database table (a failed guard ends the macro when error
// checking is on, else the builtin gives its failure value).
#include "core/records/rec.h"
#include "core/records/rec_body.h"
#include "core/records/sets.h"
#include "macro/builtins/dnl_table.h"
#include "macro/dnl.h"
#include "macro/dnl_args.h"

namespace {

using namespace dnlargs;

constexpr int kSetType = 5;

// The set's last element as a signed point number (negative for a curve element), 0 when it
// has none.
int32_t LastElement(int32_t set) {
  RecordBody *b = rec_GetBody(set);
  if (!b || b->Type() != kSetType)
    return 0;
  auto *st = static_cast<SetBody *>(b);
  return st->h.count > 0 ? dntype_SetElemValue(st->Elements()[st->h.count - 1]) : 0;
}

// AddPtSet(set, point): appends the point to the set; the set's last element afterwards, the
// point as given when it names no point, 0 when the set is not a set record.
void AddPtSet(int n) {
  dnl_CheckArgCount(n, 2);
  const int32_t set = Int(n, 1), point = Int(n, 2);
  if (!dnl_GuardRecordNodes(set, kSetType, 0)) {
    dnl_ReturnInt(n, 0);
    return;
  }
  if (!dnl_GuardPoint(point)) {
    dnl_ReturnInt(n, point);
    return;
  }
  int32_t error = 0;
  dntype_SetAppendPt(set, point, &error);
  dnl_ReturnInt(n, LastElement(set));
}

// Every name in its fixed place; a row without an entry is skipped. SEAM (the rows without an
// entry: selection and search, record properties, layers, linetypes and groups, attributes,
// blocks, hatches, dynaviews and value labels, keyed changes, and ConvertSegmentLabels).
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
    dnl_Row("ChangePointParam", nullptr),
    dnl_Row("ValidPoint", dnl_ValidPoint),
    dnl_Row("ValidRecTypeElem", dnl_ValidRecTypeElem),
    dnl_Row("NewSetRec", dnl_NewSetRec),
    dnl_Row("AddPtSet", AddPtSet),
    dnl_Row("InsertPtsSet", dnl_InsertPtsSet),
    dnl_Row("DeletePtsSet", dnl_DeletePtsSet),
    dnl_Row("ReverseSet", dnl_ReverseSet),
    dnl_Row("ChangeSetParam", nullptr),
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
    dnl_Row("ChangeTextParam", nullptr),
    dnl_Row("GetTextRec", dnl_GetTextRec),
    dnl_Row("GetNameRec", dnl_GetNameRec),
    dnl_Row("PutNameRec", dnl_PutNameRec),
    dnl_Row("NextAvailableGroup", nullptr),
    dnl_Row("FirstAvailableGroup", nullptr),
    dnl_Row("SelectRec", nullptr),
    dnl_Row("Select2Rec", nullptr),
    dnl_Row("SelectFlagOp", nullptr),
    dnl_Row("SelectOnline", nullptr),
    dnl_Row("SelectInsideRec", nullptr),
    dnl_Row("SelectByName", nullptr),
    dnl_Row("SelectByElevation", nullptr),
    dnl_Row("VisibleRec", nullptr),
    dnl_Row("TypeRec", dnl_TypeRec),
    dnl_Row("IsClosedRec", dnl_IsClosedRecRow),
    dnl_Row("ViewRec", nullptr),
    dnl_Row("DeleteRecs", dnl_DeleteRecs),
    dnl_Row("GetLayerIsolate", nullptr),
    dnl_Row("SetLayerIsolate", nullptr),
    dnl_Row("GetLayerIndex", nullptr),
    dnl_Row("DeleteLayer", nullptr),
    dnl_Row("NewLayer", nullptr),
    dnl_Row("GetLayerName", nullptr),
    dnl_Row("PutDataLayer", nullptr),
    dnl_Row("GetLayerByLayerStatus", nullptr),
    dnl_Row("PutLayerByLayerStatus", nullptr),
    dnl_Row("OverwriteLayerRef", nullptr),
    dnl_Row("GetLinetypeIndex", nullptr),
    dnl_Row("GetLinetypeName", nullptr),
    dnl_Row("LayerRec", nullptr),
    dnl_Row("ColorRec", nullptr),
    dnl_Row("SymbolRec", nullptr),
    dnl_Row("GroupRec", nullptr),
    dnl_Row("AttributeRec", nullptr),
    dnl_Row("ReferRec", nullptr),
    dnl_Row("SelectOpts", nullptr),
    dnl_Row("LocateObject", nullptr),
    dnl_Row("RecStation", dnl_RecStation),
    dnl_Row("GetActiveHal", dnl_GetActiveHal),
    dnl_Row("SetActiveHal", dnl_SetActiveHal),
    dnl_Row("ComputeGrade", dnl_ComputeGrade),
    dnl_Row("XyToWorld", dnl_XyToWorld),
    dnl_Row("WorldToXy", dnl_WorldToXy),
    dnl_Row("SearchForPoint", dnl_SearchForPoint),
    dnl_Row("SearchPnt", dnl_SearchPnt),
    dnl_Row("Search", nullptr),
    dnl_Row("GetDisplayRec", dnl_GetDisplayRec),
    dnl_Row("NewBlock", nullptr),
    dnl_Row("GetBlock", nullptr),
    dnl_Row("ModifyBlock", nullptr),
    dnl_Row("ReadBlockFile", nullptr),
    dnl_Row("WriteBlockFile", nullptr),
    dnl_Row("GetBlockInfo", nullptr),
    dnl_Row("ModBlockInfo", nullptr),
    dnl_Row("SaveBlockFile", nullptr),
    dnl_Row("OpenHatchFile", nullptr),
    dnl_Row("HatchPatternString", nullptr),
    dnl_Row("CloseHatchFile", nullptr),
    dnl_Row("CreateHatchFromPoly", nullptr),
    dnl_Row("CreateHatch", nullptr),
    dnl_Row("NewDynaview", nullptr),
    dnl_Row("GetDynaview", nullptr),
    dnl_Row("ModifyDynaview", nullptr),
    dnl_Row("SetDynaviewVef", nullptr),
    dnl_Row("GetDynaviewVef", nullptr),
    dnl_Row("SetDynaviewLayerList", nullptr),
    dnl_Row("GetDynaviewLayerList", nullptr),
    dnl_Row("LoadAttFile", nullptr),
    dnl_Row("NewAttrRec", nullptr),
    dnl_Row("AttFindIndex", nullptr),
    dnl_Row("AttGetChar", nullptr),
    dnl_Row("AttGetInt", nullptr),
    dnl_Row("AttGetDbl", nullptr),
    dnl_Row("AttPutChar", nullptr),
    dnl_Row("AttPutInt", nullptr),
    dnl_Row("AttPutDbl", nullptr),
    dnl_Row("AttIndexIsAssigned", nullptr),
    dnl_Row("AttGetFieldInfo", nullptr),
    dnl_Row("AttribName", nullptr),
    dnl_Row("AttribIndex", nullptr),
    dnl_Row("AttIndexFree", nullptr),
    dnl_Row("AttribBeginBuffer", nullptr),
    dnl_Row("AttribEndBuffer", nullptr),
    dnl_Row("AttPut", nullptr),
    dnl_Row("LabelValPoint", nullptr),
    dnl_Row("UnitCnv", dnl_UnitCnv),
    dnl_Row("GetNumTextstyles", dnl_GetNumTextstyles),
    dnl_Row("GetNumLayers", nullptr),
    dnl_Row("GetNumLinetypes", nullptr),
    dnl_Row("NumLayerLists", nullptr),
    dnl_Row("GetLayerListIndex", nullptr),
    dnl_Row("GetLayerListName", nullptr),
    dnl_Row("GetNumLayersInLList", nullptr),
    dnl_Row("GetLayerList", nullptr),
    dnl_Row("ExplodeRec", dnl_ExplodeRec),
    dnl_Row("GetTextLeader", dnl_GetTextLeader),
    dnl_Row("SetTextLeader", dnl_SetTextLeader),
    dnl_Row("LoadLinetype", nullptr),
    dnl_Row("GetRecExtents", dnl_GetRecExtents),
    dnl_Row("LtypePurge", nullptr),
    dnl_Row("ConvertSegmentLabels", dnl_ConvertSegmentLabels),
    dnl_Row("GetSetLabel", dnl_GetSetLabel),
    dnl_Row("SetSetLabel", dnl_SetSetLabel),
    dnl_Row("IsAlphaPtNum", dnl_IsAlphaPtNum),
    dnl_Row("GetAlphaPtName", dnl_GetAlphaPtName),
    dnl_Row("SetAlphaPtName", dnl_SetAlphaPtName),
};
} // namespace

DnlBuiltinTable dnl_DatabaseBuiltins() { return kDatabaseRows; }
