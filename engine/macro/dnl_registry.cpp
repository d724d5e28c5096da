// The builtin registry: every engine builtin, host-request builtin and named constant is
// registered here, once, while the runtime is built: the tables in this fixed order, then
// the named constants.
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
    {"library", dnl_LibraryBuiltins},
    // The project database builtins.
    {"database", dnl_DatabaseBuiltins},
    {"terrain", dnl_DtmBuiltins},
    {"exchange", dnl_ExchangeBuiltins},
    {"coordinate systems", dnl_CoordSysBuiltins},
    // Angles, coordinate geometry, curves, the Wendrels and least squares.
    {"geometry", dnl_GeometryBuiltins},
    {"plot buffer", dnl_PlotBufferBuiltins},
    // The project-variable, view, system-variable and unit builtins.
    {"variables", dnl_VariableBuiltins},
    // The road builtins, then their own constants.
    {"roads", dnl_RoadBuiltins, dnl_RegisterRoadConstants},
    // The project settings builtins.
    {"settings", dnl_SettingsBuiltins},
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
  for (const DnlBuiltinGroup &group : kGroups) {
    dnl_RegisterTable(group.table());
    if (group.constants)
      group.constants();
  }
  dnl_RegisterConstants();
  g_lastRegistered = Newest();
  return 1;
}
