// SEAM (block files): BL, pline and set records and the polylines of a Wendrel are not yet
// written into block definitions. Delete this file with their writers.
#include "drafting/plot_emitters.h"
#include "drafting/wendrel_plot.h"

void blocks_WriteBlEntity(int32_t, int32_t *) {}
void blocks_WritePlineEntity(int32_t, int32_t *) {}
void blocks_WriteSetEntity(int32_t, int32_t *) {}
void blocks_WritePlineRec(int32_t /*pline*/, int32_t *error) {
  if (error)
    *error = 0;
}
