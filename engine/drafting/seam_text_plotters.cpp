// SEAM (text, block-insert and dynaview plotting, point labels): text, dynaview and block
// insert records and point labels draw nothing, and no dynaview sets a clip polygon, until
// those plotters are built. Delete this file with them.
#include "drafting/plot_emitters.h"

int plot_DrawTextLikeRecord(int32_t, int, const PlotRecordsArgs &, int, bool, int, int32_t *) {
  return 0;
}

int dynaview_PointOutsidePolygon(double, double) { return 0; }

int dynaview_ClipLineToPolygon(int, int, int, int, double, double, double, double, int32_t *) {
  return 1;
}
