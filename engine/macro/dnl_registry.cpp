// The builtin registry: every engine builtin, host-request builtin and named constant is
// registered here, once, while the runtime is built: the tables in this fixed order, then
// the named constants.
#include "macro/builtins/dnl_handles.h"
#include "macro/builtins/dnl_roads.h"
#include "macro/builtins/dnl_table.h"
#include "macro/dnl.h"

namespace {

constexpr DnlBuiltinGroup kGroups[] = {
    {"core", dnl_CoreBuiltins},
    {"host services", dnl_HostServiceRequests},
    {"dialogs", dnl_DialogRequests},
    {"pickers", dnl_PickerRequests},
    {"list boxes", dnl_ListBoxRequests},
    {"views", dnl_ViewRequests},
    {"picking", dnl_PickingRequests},
    {"system", dnl_SystemBuiltins},
    {"sewer", dnl_SewerBuiltins},
    {"library", dnl_LibraryBuiltins, dnl_RegisterLibraryBuiltins},
    // The project database builtins.
    {"database", dnl_DatabaseBuiltins, dnl_RegisterDatabaseBuiltins},
    {"terrain", dnl_DtmBuiltins, dnl_RegisterDtmBuiltins},
    {"exchange", dnl_ExchangeBuiltins, dnl_RegisterExchangeBuiltins},
    {"coordinate systems", dnl_CoordSysBuiltins, cs_RegisterBuiltins},
    // Angles, coordinate geometry, curves, the Wendrels and least squares.
    {"geometry", dnl_GeometryBuiltins, dnl_RegisterGeometryBuiltins},
    {"plot buffer", dnl_PlotBufferBuiltins},
    // The project-variable, view, system-variable and unit builtins.
    {"variables", dnl_VariableBuiltins},
    // The road builtins, then their own constants.
    {"roads", dnl_RoadBuiltins, dnl_RegisterRoadBuiltins},
    // The project settings builtins.
    {"settings", dnl_SettingsBuiltins, dnl_RegisterSettingsBuiltins},
    {"texts", dnl_TextBuiltins},
    {"keyed arrays", dnl_KeyedArrayBuiltins},
};

DnlSymbol *g_lastRegistered = nullptr;

DnlSymbol *Newest() {
  DnlCell global = dnl_GlobalDictionary();
  if (global.tag != kDnlDictionary)
    return nullptr;
  const DnlCell &first = static_cast<DnlDictionary *>(global.v.p)->first;
  return first.tag == kDnlVar ? static_cast<DnlSymbol *>(first.v.p) : nullptr;
}

} // namespace

std::span<const DnlBuiltinGroup> dnl_BuiltinGroups() { return kGroups; }

DnlSymbol *dnl_LastRegistered() { return g_lastRegistered; }

int dnl_RegisterAll() {
  if (dnl_GlobalDictionary().tag != kDnlDictionary)
    return 0;
  struct Index {
    Index() { dnl_IndexGlobals(1); }
    ~Index() { dnl_IndexGlobals(0); }
  } index;
  for (const DnlBuiltinGroup &group : kGroups) {
    if (group.registers)
      group.registers();
    else
      dnl_RegisterTable(group.table());
  }
  dnl_RegisterConstants();
  g_lastRegistered = Newest();
  return 1;
}

void dnl_ResetBuiltins() {
  dnl_CloseBinaryFiles();
  dnl_ResetCoordSysState();
  dnl_ResetExchangeState();
  dnl_ResetLeastSquares();
  // Lent Wendrels give their handles back before the handle table goes.
  dnl_ResetLent();
  dnl_HandleReset();
  dnl_ResetSectionState();
  dnl_ResetTransform();
  dnl_SetEscapeTotal(0);
  dnl_SetErrorChecking(0);
  dnl_ResetSharedRows();
  g_lastRegistered = nullptr;
}
