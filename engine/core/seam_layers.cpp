// SEAM (layer table): what records take from their layer, until the layer module is built.
// Delete this file with that module.
#include "core/rec_callees.h"

// Without a layer table every layer is unknown: colour 0 and linetype 0.
int layer_GetRecordStyle(int /*layer*/, int *colour, int *pointColour, int *linetype) {
  *colour = 0;
  *pointColour = 0;
  *linetype = 0;
  return 0;
}

void layer_ClearSetFlag(int /*layer*/) {}

int layer_PassesDrawFilter(int32_t /*record*/) { return 1; }
