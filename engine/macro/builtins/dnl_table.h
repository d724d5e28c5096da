// Builtin tables: every family of builtins is a table of rows, registered by one call.
// An engine row holds a name and an entry; a host-request row adds its request code and,
// per argument, the kind it must have and the exchange register it is copied to. Plain
// request rows share one entry that reads the row; the others have their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>

#include "macro/dnl.h"

// Argument kinds of a request row.
enum class DnlArgKind : uint8_t {
  kInt, // an integer
  kNum, // an integer or a double, copied as a double
  kStr, // a string
  kVec, // a vector
};

// Where an argument goes: an integer, double or string register, one coordinate of a point
// register, or nowhere.
enum class DnlReg : uint8_t { kNone, kI, kD, kX, kY, kZ, kS };

struct DnlArgSlot {
  DnlArgKind kind = DnlArgKind::kInt;
  DnlReg reg = DnlReg::kNone;
  int8_t index = 0;
};

constexpr int kDnlMaxRowArgs = 8;

struct DnlBuiltinRow {
  const char *name = nullptr;
  DnlBuiltin entry = nullptr; // an engine builtin
  // A host-request builtin: its own entry, or null for the shared one.
  DnlHostBuiltin hostEntry = nullptr;
  bool request = false;
  int16_t code = 0;
  // The counts accepted (minArgs to argc) and the one a wrong count is reported against.
  int8_t argc = 0;
  int8_t minArgs = 0;
  int8_t bound = 0;
  DnlArgSlot args[kDnlMaxRowArgs] = {};
};

// Rows are written with these.
constexpr DnlBuiltinRow dnl_Row(const char *name, DnlBuiltin entry) {
  DnlBuiltinRow row;
  row.name = name;
  row.entry = entry;
  return row;
}

// A request row in the shared entry's form: exactly these arguments.
constexpr DnlBuiltinRow dnl_Request(const char *name, int code,
                                    std::initializer_list<DnlArgSlot> args,
                                    DnlHostBuiltin entry = nullptr) {
  DnlBuiltinRow row;
  row.name = name;
  row.hostEntry = entry;
  row.request = true;
  row.code = static_cast<int16_t>(code);
  int k = 0;
  for (const DnlArgSlot &a : args)
    if (k < kDnlMaxRowArgs)
      row.args[k++] = a;
  row.argc = row.minArgs = row.bound = static_cast<int8_t>(k);
  return row;
}

// A request row with its own entry that accepts minArgs to the listed count, a wrong count
// reported against bound.
constexpr DnlBuiltinRow dnl_Optional(const char *name, int code, int minArgs, int bound,
                                     std::initializer_list<DnlArgSlot> args,
                                     DnlHostBuiltin entry = nullptr) {
  DnlBuiltinRow row = dnl_Request(name, code, args, entry);
  row.minArgs = static_cast<int8_t>(minArgs);
  row.bound = static_cast<int8_t>(bound);
  return row;
}

// The row with its own entry.
constexpr DnlBuiltinRow dnl_WithEntry(DnlBuiltinRow row, DnlHostBuiltin entry) {
  row.hostEntry = entry;
  return row;
}

namespace dnlrow {
constexpr DnlArgSlot Int(int i) { return {DnlArgKind::kInt, DnlReg::kI, static_cast<int8_t>(i)}; }
constexpr DnlArgSlot Num(int d) { return {DnlArgKind::kNum, DnlReg::kD, static_cast<int8_t>(d)}; }
constexpr DnlArgSlot Str(int s) { return {DnlArgKind::kStr, DnlReg::kS, static_cast<int8_t>(s)}; }
constexpr DnlArgSlot NumX(int p) { return {DnlArgKind::kNum, DnlReg::kX, static_cast<int8_t>(p)}; }
constexpr DnlArgSlot NumY(int p) { return {DnlArgKind::kNum, DnlReg::kY, static_cast<int8_t>(p)}; }
constexpr DnlArgSlot NumZ(int p) { return {DnlArgKind::kNum, DnlReg::kZ, static_cast<int8_t>(p)}; }
// An integer that is not copied.
constexpr DnlArgSlot IntOnly() { return {DnlArgKind::kInt, DnlReg::kNone, 0}; }
// A vector: the builtin reads it itself.
constexpr DnlArgSlot Vec() { return {DnlArgKind::kVec, DnlReg::kNone, 0}; }
} // namespace dnlrow

using DnlBuiltinTable = std::span<const DnlBuiltinRow>;

// Registers every row of the table, in order.
void dnl_RegisterTable(DnlBuiltinTable table);

// The shared request entry's steps, for the rows with their own entry. Arguments first to
// last of n, 1-based, through the row's slots k - 1: their types are checked, then copied.
void dnl_CheckRowArgs(const DnlBuiltinRow &row, int n, int first, int last);
void dnl_CopyRowArgs(const DnlBuiltinRow &row, int n, int first, int last);
// The cell at the position must be of the kind (else the bad-argument-type error).
void dnl_CheckArg(DnlArgKind kind, int position);
// Copies the cell (checked already) to the slot's register.
void dnl_CopyArg(const DnlArgSlot &slot, const DnlCell &cell);
// Copies argument k of n into slot `slot` of the row (checked already).
void dnl_CopyRowArg(const DnlBuiltinRow &row, int n, int k, int slot);
// The shared request entry: the code, the count, the checks, the copies, the value 0.
void dnl_RunRequest(const DnlBuiltinRow &row, int n, int *request);

// ---- The tables, each a group of Part order (dnl_RegisterAll's list).

// Host requests: services, messages, files, help and reports; dialogs; pickers, selections
// and spreadsheets; list and combo boxes; views, drawing and images; picking and settings.
DnlBuiltinTable dnl_HostServiceRequests();
DnlBuiltinTable dnl_DialogRequests();
DnlBuiltinTable dnl_PickerRequests();
DnlBuiltinTable dnl_ListBoxRequests();
DnlBuiltinTable dnl_ViewRequests();
DnlBuiltinTable dnl_PickingRequests();

DnlBuiltinTable dnl_CoreBuiltins();
DnlBuiltinTable dnl_SystemBuiltins();
// Storm sewer design and hydrology.
DnlBuiltinTable dnl_SewerBuiltins();
DnlBuiltinTable dnl_LibraryBuiltins();
void dnl_RegisterLibraryBuiltins();
DnlBuiltinTable dnl_DatabaseBuiltins();
void dnl_RegisterDatabaseBuiltins();
// The terrain model of a layer: links, rings, locating, slicing, volumes and contours.
DnlBuiltinTable dnl_DtmBuiltins();
void dnl_RegisterDtmBuiltins();
DnlBuiltinTable dnl_ExchangeBuiltins();
void dnl_RegisterExchangeBuiltins();
// Coordinate systems and astronomy, in their fixed order.
DnlBuiltinTable dnl_CoordSysBuiltins();
void cs_RegisterBuiltins();
// Frees the macro slots and the macro datum conversion and closes the open dictionaries.
void dnl_FreeCoordSysState();
DnlBuiltinTable dnl_LeastSquaresBuiltins();
// Angles, coordinate geometry, curves and the linework commands, then the Wendrel rows and
// the least-squares rows.
DnlBuiltinTable dnl_GeometryBuiltins();
void dnl_RegisterGeometryBuiltins();
DnlBuiltinTable dnl_PlotBufferBuiltins();
DnlBuiltinTable dnl_VariableBuiltins();
// Roads, roadways, surfaces, skips, phases, materials, road settings and alignments.
DnlBuiltinTable dnl_RoadBuiltins();
DnlBuiltinTable dnl_SettingsBuiltins();
void dnl_RegisterSettingsBuiltins();
// Rows of the database table built here: records, undo and layer coordinates; points and
// sets; plines; texts, text styles and fonts; the symbol maps.
void dnl_Nrec(int n);
void dnl_MaxPt(int n);
void dnl_LastPt(int n);
void dnl_FirstAvailablePt(int n);
void dnl_SaveUndoRec(int n);
void dnl_SetUndoCmd(int n);
void dnl_UndoStatus(int n);
void dnl_ZIs2D(int n);
// A position between world and layer coordinates for the record's layer and view.
void dnl_RecordToLayer(int32_t record, double *x, double *y);
void dnl_RecordToWorld(int32_t record, double *x, double *y);
void dnl_XyzElemRec(int n);
void dnl_NElemRec(int n);
void dnl_CloseRec(int n);
void dnl_CopyRec(int n);
void dnl_TransformRec(int n);
void dnl_DeleteRecs(int n);
void dnl_OffsetRec(int n);
void dnl_ExplodeRec(int n);
void dnl_GetRecExtents(int n);
void dnl_GetNameRec(int n);
void dnl_PutNameRec(int n);
void dnl_RecStation(int n);
void dnl_ComputeGrade(int n);
void dnl_GetActiveHal(int n);
void dnl_SetActiveHal(int n);
void dnl_GetDisplayRec(int n);
void dnl_RecPt(int n);
void dnl_PtRec(int n);
void dnl_PutPtRec(int n);
void dnl_GetPtRec(int n);
// GetPtRec's work: P1 and S1 from the point; 1 found, else 0 with the registers untouched.
int dnl_PointToP1(int32_t point);
void dnl_ValidPoint(int n);
void dnl_ValidRecTypeElem(int n);
void dnl_NewSetRec(int n);
void dnl_InsertPtsSet(int n);
void dnl_DeletePtsSet(int n);
void dnl_ReverseSet(int n);
void dnl_PtSet(int n);
void dnl_SearchForPoint(int n);
void dnl_SearchPnt(int n);
void dnl_GetSetLabel(int n);
void dnl_SetSetLabel(int n);
void dnl_SetAttr(int n);
void dnl_IsAlphaPtNum(int n);
void dnl_GetAlphaPtName(int n);
void dnl_SetAlphaPtName(int n);
void dnl_PlineElevation(int n);
void dnl_NewPlineRec(int n);
void dnl_AddCp(int n);
void dnl_MoveCp(int n);
void dnl_RecurveCp(int n);
void dnl_DeleteCp(int n);
void dnl_AddCurveCp(int n);
void dnl_GetXyCp(int n);
void dnl_GetAttrCp(int n);
void dnl_ReversePline(int n);
void dnl_CreatePlineCircle(int n);
void dnl_GetTextstyleIndex(int n);
void dnl_NewTextStyle(int n);
void dnl_FontFileGetName(int n);
void dnl_FontFileIndex(int n);
void dnl_AddFontFile(int n);
void dnl_NewTextRec(int n);
void dnl_GetTextRec(int n);
void dnl_GetNumTextstyles(int n);
void dnl_GetTextLeader(int n);
void dnl_SetTextLeader(int n);
void dnl_ConvertSegmentLabels(int n);
// Rows of the settings table: text anchors and text styles.
void dnl_GetTextPts(int n);
void dnl_SetTextPts(int n);
void dnl_GetStyleInfo(int n);
void dnl_SetStyleInfo(int n);
// Upper-cases a key argument in place.
void dnl_UpperKey(char *key);
// A text into a field of `size` bytes, cut to fit and the rest zeroed (a full field keeps no
// terminator).
void dnl_PutTextField(char *field, size_t size, const char *text);
// Rows of the settings table: segment-label styles and precision tables.
void dnl_GetSegmentLabelInfo(int n);
void dnl_SetSegmentLabelInfo(int n);
void dnl_NewLabelSegmentStyle(int n);
void dnl_SetLabelSegmentStyle(int n);
void dnl_GetLabelSegmentStyle(int n);
void dnl_GetSegLabelIndex(int n);
void dnl_GetSegLabelName(int n);
void dnl_AddAreaPrecisionTable(int n);
void dnl_DeleteAreaPrecisionTable(int n);
void dnl_FindAreaPrecisionTableIndex(int n);
void dnl_GetNumAreaPrecisionTables(int n);
void dnl_GetAreaPrecisionTable(int n);
void dnl_AddDistancePrecisionTable(int n);
void dnl_DeleteDistancePrecisionTable(int n);
void dnl_FindDistancePrecisionTableIndex(int n);
void dnl_GetNumDistancePrecisionTables(int n);
void dnl_GetDistancePrecisionTable(int n);
void dnl_AddBearingPrecisionTable(int n);
void dnl_DeleteBearingPrecisionTable(int n);
void dnl_FindBearingPrecisionTableIndex(int n);
void dnl_GetNumBearingPrecisionTables(int n);
void dnl_GetBearingPrecisionTable(int n);
void dnl_TypeRec(int n);
void dnl_IsClosedRecRow(int n);
void dnl_XyToWorld(int n);
void dnl_WorldToXy(int n);
void dnl_UnitCnv(int n);
void dnl_BuildPointMap(int n);
void dnl_FreePointMap(int n);
void dnl_PointAssignSymbol(int n);
// The system and sheet variables by name (rows of the variables table).
void dnl_SysVars(int n);
void dnl_XSVars(int n);
DnlBuiltinTable dnl_TextBuiltins();
DnlBuiltinTable dnl_KeyedArrayBuiltins();

struct DnlBuiltinGroup {
  const char *name;
  DnlBuiltinTable (*table)();
  // Registers the family (its rows, then any named constants of its own); null: the rows.
  void (*registers)() = nullptr;
};
// The tables in registration order.
std::span<const DnlBuiltinGroup> dnl_BuiltinGroups();

// The engine-wide escape total of EscapeCount (0 when the engine is loaded).
int32_t dnl_EscapeTotal();
void dnl_SetEscapeTotal(int32_t total);

// What the families keep between macro runs, back to its state in a new process (for
// dnl_ResetRuntime): binary files closed, coordinate systems and dictionary readers freed,
// handles, lent Wendrels, least-squares work and scratch arrays gone, the transform the
// identity, the shared request entries unassigned.
void dnl_ResetBuiltins();
void dnl_CloseBinaryFiles();
void dnl_ResetCoordSysState();
void dnl_ResetExchangeState();
void dnl_ResetLeastSquares();
void dnl_ResetLent();
void dnl_ResetSectionState();
void dnl_ResetSharedRows();
void dnl_ResetTransform();
