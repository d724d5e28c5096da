// Drawing the traverse in the field-traverse view, and its extents.
#pragma once

#include <cstdint>
#include <string>

#include "state.h"

namespace ashgrove {

// Where the drawing goes: the engine's plot buffer, unless a test puts a recorder in.
class DrawSink {
public:
  virtual ~DrawSink() = default;
  virtual void Line(int32_t setting, double x1, double y1, double z1, double x2, double y2,
                    double z2);
  virtual void Marker(double x, double y);
  virtual void Text(const std::string &text, int32_t setting, int32_t font, int32_t hJust,
                    int32_t vJust, double x, double y, double height, double size2,
                    double rotation);
};
// Null: the engine.
void SetDrawSink(DrawSink *sink);

// The plot and extents callbacks registered with the engine when the library is loaded.
int ft_plot_traverse();
int ft_traverse_extents(double *xmin, double *ymin, double *xmax, double *ymax);

} // namespace ashgrove
