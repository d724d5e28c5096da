// Plot files: what the settings exports call of the plot driver.
#pragma once

#include <cstdint>

// Records the view as the current plot view.
void plot_SetCurrentView(int32_t view);
// Sets up the plot file from the fifteen sheet values, the setup option and the output
// stream handle.
void plot_SetupPlotFile(const double values[15], int32_t setupOption, void **stream);
// Writes the plot with the scale and the pen-by-pen flag; the error code (0 none) goes to
// `error`.
void plot_WritePlotFile(double scale, int32_t penByPen, int32_t *error);
// The view's true-size flag and scale (view settings).
int plot_ViewIsTrueSize(int32_t view);
double plot_ViewScale(int32_t view);

namespace corvex {
// What the stand-in plot driver was last given (read by tests until the driver exists).
struct PlotSeamRecord {
  int32_t view = -1;
  double values[15] = {};
  int32_t setupOption = 0;
  void **stream = nullptr;
  double scale = 0;
  int32_t penByPen = 0;
  int32_t errorToGive = 0; // the code the stand-in writes
  int setups = 0;
  int writes = 0;
};
PlotSeamRecord &plot_SeamRecord();
} // namespace corvex
