// SEAM (block files): the block-file output of a record's Wendrel writes nothing until that
// output is built. Delete this file with it.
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
