// SEAM (plot driver): the pen of a record until the record plotter is built: the record's
// colour, or its layer's colour when the record takes it from the layer. Delete this file
// with the plotter.
#include "core/layer.h"
#include "edit/sel.h"

int plot_ResolvePen(int /*output*/, int /*penMap*/, int32_t /*record*/, int /*highlighted*/,
                    int colour, int layer, int /*pen*/) {
  return colour != 0 ? colour : layer_GetColor(layer);
}
