// SEAM (plot driver): stands in for the plot-file setup and writer and the view settings
// until the drafting module is built; it only records what it is given. Delete this file
// with that module.
#include <cstring>

#include "drafting/plot.h"

corvex::PlotSeamRecord &corvex::plot_SeamRecord() {
  static PlotSeamRecord record;
  return record;
}

void plot_SetCurrentView(int32_t view) { corvex::plot_SeamRecord().view = view; }

void plot_SetupPlotFile(const double values[15], int32_t setupOption, void **stream) {
  corvex::PlotSeamRecord &r = corvex::plot_SeamRecord();
  std::memcpy(r.values, values, sizeof r.values);
  r.setupOption = setupOption;
  r.stream = stream;
  ++r.setups;
}

void plot_WritePlotFile(double scale, int32_t penByPen, int32_t *error) {
  corvex::PlotSeamRecord &r = corvex::plot_SeamRecord();
  r.scale = scale;
  r.penByPen = penByPen;
  ++r.writes;
  if (error)
    *error = r.errorToGive;
}

// The new-project views: plan and profile at scale 50, the sheet view true size.
int plot_ViewIsTrueSize(int32_t view) { return view == 2 ? 1 : 0; }

double plot_ViewScale(int32_t /*view*/) { return 50.0; }
