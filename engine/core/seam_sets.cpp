// SEAM (set records): deleting set elements, until the set module is built (it adds the
// point-link bookkeeping). Delete this file with that module.
#include <algorithm>

#include "core/rec.h"
#include "core/rec_callees.h"
#include "core/undo.h"

int dntype_SetDeletePts(int32_t record, int first, int last, int32_t *error) {
  RecordBody *b = rec_GetBody(record);
  if (!b || b->Type() != corvex::SET)
    return -1;
  auto *st = static_cast<SetBody *>(b);
  int n = st->h.count;
  if (first > last)
    std::swap(first, last);
  first = std::max(first, 1);
  last = std::min(last, n);
  if (first > last)
    return 0;
  undo_SaveBefore(record);
  st = static_cast<SetBody *>(rec_GetBody(record));
  int removed = last - first + 1;
  uint32_t *e = st->Elements();
  std::copy(e + last, e + n, e + first - 1);
  std::copy(st->styles.begin() + last, st->styles.begin() + n, st->styles.begin() + first - 1);
  int32_t err = 0;
  if (!rec_Modify(record, 64, n - removed, &err)) {
    if (error)
      *error = err ? err : 1;
    return -1;
  }
  return 0;
}
