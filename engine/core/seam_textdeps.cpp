// SEAM (terrain links): a stand-in until the terrain module is built. Delete this file with
// that module.
#include "core/seam_textdeps.h"

int dtm_DtmLink(int /*layer*/, double *modelValue, int32_t *error) {
  if (modelValue)
    *modelValue = 0;
  if (error)
    *error = 0;
  return 0;
}
