// Text records, block inserts and dynaviews on the drawing.
#include "drafting/plot_text.h"

#include "drafting/plotter.h"

int plot_BlockAt(const char *, double, double, double, double, double, double, int, int,
                 const PlotRecordsArgs &, int32_t *) {
  return 0;
}
