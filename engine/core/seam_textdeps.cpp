// SEAM (selection, terrain links): stand-ins until the owning modules are built. Delete each
// function with its module (the selection module and the terrain module), and this file with
// the last of them.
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

int dtm_DtmLink(int /*layer*/, double *modelValue, int32_t *error) {
  if (modelValue)
    *modelValue = 0;
  if (error)
    *error = 0;
  return 0;
}
