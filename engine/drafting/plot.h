// Plot files: what the settings exports call of the plot driver.
#pragma once

#include <cstdint>

// Records the view as the current plot view.
void plot_SetCurrentView(int32_t view);
// Sets up the plot file from the sheet values, in this order: x offset, y offset,
// resolution, x scale, y scale, sheet width, sheet height, corners x1, y1 .. x4, y4 (a
// negative x scale selects the text form); the flip flag and the stream handle.
void plot_SetupPlotFile(const double values[15], int32_t flip, void **stream);
// Writes the plot with the scale and the pen-by-pen flag; the walk's error code (0 none)
// goes to `error`.
void plot_WritePlotFile(double scale, int32_t penByPen, int32_t *error);
// The view's unit-scale flag and its symbol scale.
int plot_ViewIsTrueSize(int32_t view);
double plot_ViewScale(int32_t view);
