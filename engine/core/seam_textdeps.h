// Services of other modules that the text, dynaview and point-label records call: view
// settings, the selection and terrain links. Each is a stand-in (seam_textdeps.cpp) until its own module is built.
#pragma once

#include <cstdint>

#include "drafting/views.h"

// Selection: clears select 1 of selected records on locked or frozen layers.
void sel_DropLocked();
// Terrain: triangulates the points of `layer` and writes their link words; the triangle
// count, with `error` 0 on success.
int dtm_DtmLink(int layer, double *modelValue, int32_t *error);
