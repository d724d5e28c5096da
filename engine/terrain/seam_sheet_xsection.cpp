// Stands in for the ground section at a station until it is built: no section is made.
#include "terrain/model.h"

int model_GenerateSheetXsection(int32_t, int, double, double, double, int32_t *, double *,
                                int32_t *pline) {
  if (pline)
    *pline = 0;
  return 1;
}
