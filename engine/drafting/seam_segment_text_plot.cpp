// SEAM (segment texts and text frames): anchored texts and texts with leaders are queued as
// plain texts until the segment-label plotters (lab_seg_PlotLineSegText,
// lab_seg_PlotArcSegText, lab_seg_PlotTextFrame) are called from here. Delete this file then.
#include "drafting/plot_text.h"

int plot_AnchoredText(int32_t, int32_t, int32_t, int32_t, const PlotRecordsArgs &, int, double *,
                      double *, int *, int *, int32_t *) {
  return 1;
}

int plot_TextWithLeader(int32_t, const PlotRecordsArgs &, int, double, double, int, int, double,
                        int32_t *) {
  return 1;
}
