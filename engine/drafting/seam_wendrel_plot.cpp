// SEAM (block files and transfer callbacks): the block-file and transfer outputs of a
// record's Wendrel write nothing until those outputs are built. Delete this file with them.
#include "drafting/wendrel_plot.h"

void blocks_WriteLine(double, double, double, double, double, double, int, int, int,
                      int32_t *error) {
  if (error)
    *error = 0;
}
void blocks_WritePlineRec(int32_t /*pline*/, int32_t *error) {
  if (error)
    *error = 0;
}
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
