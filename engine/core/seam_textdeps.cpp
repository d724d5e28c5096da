// SEAM (text styles, text settings, active-record value, view settings, selection, terrain
// links): new-project values until the owning modules are built. Delete each function with
// its module (style.*, the text settings group, the active-record group, the view module,
// the selection module and the terrain module), and this file with the last of them.
#include "core/seam_textdeps.h"

#include <cstring>

#include "core/layer.h"
#include "core/rec.h"

void style_Get(int /*index*/, char name[12], int *font, int *userValue, double *height,
               double *widthRatio, double *slant, int *kind, int *horizontal, int *vertical) {
  if (name)
    std::memset(name, 0, 12);
  *font = 0;
  *userValue = 0;
  *height = 0.1;
  *widthRatio = 1.0;
  *slant = 0;
  *kind = 0;
  *horizontal = 0;
  *vertical = 0;
}

double text_GetLineSpacing() { return 0.0; }

double active_GetValue() { return corvex::kNullCoord; }

void view_GetProps(int view, int flags[4], double *exaggeration, double *scale) {
  static const int kFlags[8][4] = {{1, 0, 0, 0}, {0, 1, 0, 1}, {0, 0, 1, 0}, {0, 1, 0, 1},
                                   {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
  if (view < 0 || view > 7)
    view = 0;
  std::memcpy(flags, kFlags[view], sizeof kFlags[view]);
  *exaggeration = 1.0;
  *scale = 50.0;
}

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
