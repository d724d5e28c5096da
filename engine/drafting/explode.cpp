// Exploding records: each drawn in the plotter's explode output as plain records.
#include "drafting/explode.h"

#include "core/file/dn_db.h"
#include "core/records/layer.h"
#include "core/records/rec.h"
#include "core/records/rec_body.h"
#include "core/records/views.h"
#include "core/runtime/undo.h"
#include "drafting/plotter.h"

using namespace corvex;

namespace {

// Redraws records through the plotter in explode mode, so that each is replaced by the plain
// records the drawing yields. A single record or the whole selection takes the same path: its view
// is made current, it is drawn, and a zero result lets the original be marked deleted. Marking
// only sets a flag after saving the undo image; one closing call then handles the marked records
// together.
constexpr int kExplodeMode = 4; // plot_DrawRecord draw mode
constexpr int kPlotRec = 2;     // plot scope: one record

int ViewOf(int32_t r) { return (rec_GetFlags(r) & flag::kViewMask) >> flag::kViewShift; }
bool Has(int32_t r, RecordFlagWord bit) { return rec_GetBody(r) && (rec_GetFlags(r) & bit); }

// Marks a record deleted (with its before-image); purged at the end of the command.
void MarkDeleted(int32_t r) {
  undo_SaveBefore(r);
  rec_SetFlags(r, static_cast<RecordFlagWord>(rec_GetFlags(r) | flag::kDeleted));
  dn_db_MarkDirty();
}

} // namespace

int edit_ExplodeRec(int32_t record, int deleteOriginal, int layer) {
  if (layer_CheckLocked(layer) || !layer_IsValid(layer))
    return -1;
  // This stays set even when the record is refused further down.
  if (LayerTable *t = layer_Table())
    t->currentLayer = layer;
  auto explodable = [](int32_t r) {
    const RecordBody *b = rec_GetBody(r);
    return !((b->Type() == PLINE || b->Type() == SET) && b->h.linetype == 0);
  };
  if (record) {
    // The body test must come before explodable(), which dereferences the body.
    if (record < 1 || record > rec_HighWater() || !rec_GetBody(record) ||
        (rec_GetFlags(record) & flag::kDeleted) || rec_OnLockedLayer(record) || !explodable(record))
      return -1;
    view_SetCurrent(ViewOf(record));
    const int result = plot_DrawRecord(kPlotRec, record, 0, 0, kExplodeMode);
    if (deleteOriginal && result == 0) { // a record not exploded stays
      int32_t e = 0;
      MarkDeleted(record);
      rec_MarkDeleted(0, &e);
    }
    return result;
  }
  // The bound is taken before drawing, so records appended by the explosion are not visited
  // themselves.
  const int32_t n = rec_HighWater();
  int result = 0;
  bool told = false;
  for (int32_t r = 1; r <= n && result == 0; ++r) {
    if (!Has(r, flag::kSelect1) || (rec_GetFlags(r) & flag::kDeleted) || !explodable(r))
      continue;
    view_SetCurrent(ViewOf(r));
    result = plot_DrawRecord(kPlotRec, r, 0, 0, kExplodeMode);
    if (deleteOriginal && result == 0) {
      // An original on a locked layer is still drawn exploded but kept; told drops the second
      // argument to 0 after the first one.
      if (layer_IsLocked(rec_GetBody(r)->h.layer, told ? 0 : 1))
        told = true;
      else
        MarkDeleted(r);
    }
  }
  if (deleteOriginal) {
    int32_t e = 0;
    rec_MarkDeleted(0, &e);
  }
  return result;
}
