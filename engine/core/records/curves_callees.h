// Operations of other areas that the set, pline and label-table modules call.
#pragma once

#include <cstdint>

#include "drafting/views.h"

// Drafting: x + sin(az) d, y + cos(az) d / e with e the view's vertical exaggeration when the
// view's profile flag is set (else 1); a view outside 0..7 counts as view 0.
void plot_ViewTraverse(int view, double x, double y, double azimuth, double distance, double *xOut,
                       double *yOut);
// Drafting: the accumulated rotation (degrees) of the nested block plotting under way.
double plotbuff_GetRotation();
