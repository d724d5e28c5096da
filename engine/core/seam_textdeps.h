// Services of other modules that the text, dynaview and point-label records call: view
// settings and terrain links. Each is a stand-in (seam_textdeps.cpp) until its own module is built.
#pragma once

#include <cstdint>

#include "drafting/views.h"

// Terrain: triangulates the points of `layer` and writes their link words; the triangle
// count, with `error` 0 on success.
int dtm_DtmLink(int layer, double *modelValue, int32_t *error);
