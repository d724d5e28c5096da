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

constexpr DnlBuiltinRow kDatabaseRows[] = {
    // SEAM (the rest of the database table, in its fixed order around these).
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
    dnl_Row("RecPt", dnl_RecPt),
    dnl_Row("PtRec", dnl_PtRec),
    dnl_Row("PutPtRec", dnl_PutPtRec),
    dnl_Row("GetPtRec", dnl_GetPtRec),
    dnl_Row("ValidPoint", dnl_ValidPoint),
    dnl_Row("ValidRecTypeElem", dnl_ValidRecTypeElem),
    dnl_Row("NewSetRec", dnl_NewSetRec),
    dnl_Row("AddPtSet", AddPtSet),
    dnl_Row("InsertPtsSet", dnl_InsertPtsSet),
    dnl_Row("DeletePtsSet", dnl_DeletePtsSet),
    dnl_Row("ReverseSet", dnl_ReverseSet),
    dnl_Row("PtSet", dnl_PtSet),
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
    dnl_Row("GetTextRec", dnl_GetTextRec),
    dnl_Row("TypeRec", dnl_TypeRec),
    dnl_Row("IsClosedRec", dnl_IsClosedRecRow),
    dnl_Row("DeleteRecs", dnl_DeleteRecs),
    dnl_Row("XyToWorld", dnl_XyToWorld),
    dnl_Row("WorldToXy", dnl_WorldToXy),
    dnl_Row("SearchForPoint", dnl_SearchForPoint),
    dnl_Row("UnitCnv", dnl_UnitCnv),
    dnl_Row("GetNumTextstyles", dnl_GetNumTextstyles),
    dnl_Row("GetTextLeader", dnl_GetTextLeader),
    dnl_Row("SetTextLeader", dnl_SetTextLeader),
    dnl_Row("ConvertSegmentLabels", dnl_ConvertSegmentLabels),
    dnl_Row("IsAlphaPtNum", dnl_IsAlphaPtNum),
    dnl_Row("GetAlphaPtName", dnl_GetAlphaPtName),
    dnl_Row("SetAlphaPtName", dnl_SetAlphaPtName),
};
} // namespace

DnlBuiltinTable dnl_DatabaseBuiltins() { return kDatabaseRows; }
