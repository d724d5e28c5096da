// SEAM (pline records): recurving a pline's control points, until the pline module is
// built. Delete this file with that module.
#include "core/rec_callees.h"

int dntype_PlineRecurveAll(int32_t /*record*/, int32_t *error) {
  if (error)
    *error = 0;
  return 0;
}
