// SEAM (views, drafting, attributes, design settings, text styles): what the set, pline and
// label-table modules call of areas not built yet. Delete each stand-in with its module.
#include <cmath>

#include "core/curves_callees.h"

int view_GetProfileFlag(int /*view*/) { return 0; }

void plot_ViewTraverse(int /*view*/, double x, double y, double azimuth, double distance,
                       double *xOut, double *yOut) {
  // No view has the profile flag yet, so the exaggeration is 1.
  double a = azimuth * 0.017453292519943295;
  *xOut = x + std::sin(a) * distance;
  *yOut = y + std::cos(a) * distance;
}

double plotbuff_GetRotation() { return 0.0; }

void attrib_ShiftTableRows(int32_t /*record*/, int /*insert*/, int /*position*/, int /*count*/) {}

int settings_GetDesignType() { return 0; }

double style_GetHeight(int /*index*/) { return 0.1; } // the height of the default style
