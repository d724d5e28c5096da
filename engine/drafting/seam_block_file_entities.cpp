// SEAM (block files): the block-file output writes no BL, pline, set or point entities until
// block files are built. Delete this file with them.
#include "drafting/plot_emitters.h"

void blocks_WriteBlEntity(int32_t, int32_t *) {}
void blocks_WritePlineEntity(int32_t, int32_t *) {}
void blocks_WriteSetEntity(int32_t, int32_t *) {}
void blocks_WritePointEntity(int, double, double, double, int, int, int32_t *) {}
