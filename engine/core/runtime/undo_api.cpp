// Undo journal exports.
#include "core/runtime/engine.h"
#include "core/runtime/undo.h"
#include "corvex.h"

namespace {
// Exports the undo journal with C linkage, running each call inside corvex::Export and turning
// results into codes and optional outputs. A caller starts a command with DN_SetUndoCmd, saves
// each record before changing it, and later pairs a select call with the matching undo or redo,
// which depends on the command that the selection noted.
constexpr char kModule[] = "dn_db";
}

extern "C" {

CORVEX_API int DN_UndoInit(int32_t n) {
  return corvex::Export([&] {
    undo_Init(n);
    return 0;
  });
}

CORVEX_API int DN_SetUndoCmd(int32_t value, int32_t *previous) {
  return corvex::Export([&] {
    int old = undo_NextCommand(value);
    if (previous)
      *previous = old;
    return 0;
  });
}

CORVEX_API int DN_SetUndoStatus(int32_t on, int32_t *previous) {
  return corvex::Export([&] {
    int old = undo_SetEnabled(on);
    if (previous)
      *previous = old;
    return 0;
  });
}

CORVEX_API int DN_SaveUndoRec(int32_t record) {
  // -1 means that a copy could not be made, and the journal is then empty and switched off.
  return corvex::Export([&] { return undo_SaveBefore(record) == 0 ? 0 : -1; });
}

CORVEX_API int DN_SelectUndoRecs(int32_t distance, int32_t *count) {
  return corvex::Export([&] {
    int32_t n = 0;
    undo_SelectUndoRecs(distance, &n);
    if (count)
      *count = n;
    return corvex::ReportCode(0, kModule, __LINE__);
  });
}

CORVEX_API int DN_UndoCommand(int32_t distance) {
  return corvex::Export([&] {
    // Becomes nonzero only when a restored pline could not be recurved; having nothing to undo
    // leaves it 0.
    int32_t error = 0;
    undo_Undo(distance, &error);
    return corvex::ReportCode(error, kModule, __LINE__);
  });
}

CORVEX_API int DN_SelectRedoRecs(int32_t distance, int32_t *count) {
  return corvex::Export([&] {
    int32_t n = 0;
    undo_SelectRedoRecs(distance, &n);
    if (count)
      *count = n;
    return 0;
  });
}

CORVEX_API int DN_RedoCommand(int32_t distance) {
  return corvex::Export([&] {
    int32_t error = 0;
    undo_Redo(distance, &error);
    return corvex::ReportCode(error, kModule, __LINE__);
  });
}

} // extern "C"
