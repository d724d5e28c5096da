// Text records, block inserts and dynaviews on the drawing.
#pragma once

#include <cstdint>

struct PlotRecordsArgs;

// Draws block `name` at (x, y, z) with the scales and rotation (degrees) under the nesting
// state of the running plot, as a label block is drawn. 0, or 1 when aborted.
int plot_BlockAt(const char *name, double x, double y, double z, double xScale, double yScale,
                 double rotation, int layer, int pen, const PlotRecordsArgs &args,
                 int32_t *error);
