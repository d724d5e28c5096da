// SEAM (text, block-insert and dynaview plotting, point labels): text, dynaview and block
// insert records and point labels draw nothing (so no dynaview sets a clip polygon) until
// those plotters are built. Delete this file with them.
#include "drafting/plot_emitters.h"

int plot_DrawTextLikeRecord(int32_t, int, const PlotRecordsArgs &, int, bool, int, int32_t *) {
  return 0;
}

void ptlabel_DrawPointLabel(int32_t, const PlotRecordsArgs &, int32_t *) {}
