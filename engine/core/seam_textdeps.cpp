// SEAM (terrain point location): until the terrain module locates positions in its models,
// nothing is found. Weak, so the terrain module's own definition takes its place; delete this
// file with it.
#include <initializer_list>

#include "terrain/dtm.h"

__attribute__((weak)) void dtm_LocatePoint(const double * /*xy*/, int32_t * /*start*/,
                                           int32_t *second, int32_t *third, int32_t *duplicate,
                                           int32_t *inside, double *z) {
  for (int32_t *o : {second, third, duplicate, inside})
    if (o)
      *o = 0;
  if (z)
    *z = -9.99e29;
}
