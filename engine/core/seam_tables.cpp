// SEAM (label tables): a set's label data and a table's box, until the label-table module
// is built. Delete this file with that module.
#include "core/dn_db.h"
#include "core/rec.h"
#include "core/rec_callees.h"
#include "core/undo.h"

void dntype_ClearRecLabel(int32_t record) {
  RecordBody *b = rec_GetBody(record);
  if (!b || b->Type() != corvex::SET || !static_cast<SetBody *>(b)->label)
    return;
  undo_SaveBefore(record);
  auto *st = static_cast<SetBody *>(rec_GetBody(record));
  *st->label = SetLabelBlock{};
  st->h.presence &= ~(1u << 29);
}

void table_BoxCorners(int32_t record, double xs[4], double ys[4]) {
  RecordBody *b = rec_GetBody(record);
  double x = 0, y = 0, w = 0, h = 0;
  if (b && b->Type() == corvex::TABLE) {
    auto *t = static_cast<TableBody *>(b);
    x = t->originX, y = t->originY, w = t->totalWidth, h = t->totalHeight;
  }
  xs[0] = x, ys[0] = y;
  xs[1] = x + w, ys[1] = y;
  xs[2] = x + w, ys[2] = y - h;
  xs[3] = x, ys[3] = y - h;
}
