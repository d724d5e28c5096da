// SEAM (transfer callbacks): the transfer output of a record's Wendrel writes nothing until
// that output is built. Delete this file with it.
#include "drafting/wendrel_plot.h"

void host_TransferArc(const GEO_Point3d *, const GEO_Point3d *, const GEO_Point3d *, int, int,
                      int, int, int32_t *error) {
  if (error)
    *error = 0;
}
void host_TransferLine(const GEO_Point3d *, const GEO_Point3d *, int, int, int,
                       int32_t *error) {
  if (error)
    *error = 0;
}
