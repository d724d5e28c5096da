// SEAM (selection): a stand-in until the selection module is built. Delete this file with it.
#include "core/seam_textdeps.h"

#include <cstring>

#include "core/layer.h"
#include "core/rec.h"

void sel_DropLocked() {
  int32_t n = rec_HighWater();
  for (int32_t r = 1; r <= n; ++r) {
    RecordFlagWord f = rec_GetFlags(r);
    RecordBody *b = rec_GetBody(r);
    if (b && (f & corvex::flag::kSelect1) && layer_IsLocked(b->h.layer, 0))
      rec_SetFlags(r, static_cast<RecordFlagWord>(f & ~corvex::flag::kSelect1));
  }
}
