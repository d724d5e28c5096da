// The builtin registry: every engine builtin, host-request builtin and named constant is
// registered here, once, while the runtime is built, in this fixed order. A family that is
// not built yet keeps its place as a marked slot.
#include "edit/cs.h"
#include "edit/edit_lines.h"
#include "macro/dnl.h"

namespace {

DnlSymbol *g_lastRegistered = nullptr;

DnlSymbol *Newest() {
  DnlCell global = dnl_GlobalDictionary();
  if (global.tag != kDnlDictionary)
    return nullptr;
  const DnlCell &first = static_cast<DnlDictionary *>(global.v.p)->first;
  return first.tag == kDnlVar ? static_cast<DnlSymbol *>(first.v.p) : nullptr;
}

} // namespace

DnlSymbol *dnl_LastRegistered() { return g_lastRegistered; }

int dnl_RegisterAll() {
  if (dnl_GlobalDictionary().tag != kDnlDictionary)
    return 0;
  dnl_RegisterCoreBuiltins();
  // SEAM (host-request builtins): conventions, host services, messages, files, help,
  // reports, dialogs, pickers, list and combo boxes, views, picking and selection.
  dnl_RegisterSystemBuiltins();
  // SEAM (storm sewer and hydrology builtins).
  dnl_RegisterLibraryBuiltins();
  // The project database builtins; SEAM (all but AddPtSet).
  dnl_RegisterDatabaseBuiltins();
  // SEAM (terrain-model builtins): dnl_RegisterDtmBuiltins.
  dnl_RegisterExchangeBuiltins();
  cs_RegisterBuiltins();
  // Geometry group (dnl_RegisterGeometryBuiltins): the least-squares builtins are built;
  // SEAM (geometry, coordinate-geometry and Wendrel builtins) join them here.
  dnl_RegisterLeastSquaresBuiltins();
  // The linework commands' builtins (IntersectRow, JoinSelect, MinimizeCurve).
  edit_RegisterBuiltins();
  // SEAM (plot-buffer builtins AddLine and AddText).
  // SEAM (project-variable, view and system-variable builtins).
  // SEAM (road builtins and their own constants): dnl_RegisterRoadBuiltins.
  // SEAM (project settings builtins): dnl_RegisterSettingsBuiltins.
  // SEAM (text and format builtins).
  // SEAM (named-key-array builtins).
  dnl_RegisterConstants();
  g_lastRegistered = Newest();
  return 1;
}
