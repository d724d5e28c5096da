// Terrain models: module blocks kept in every project state.
#pragma once

#include <cstdint>

#include "core/runtime/slot.h"

// Module block 12: the terrain-model state.
struct ModelState {
  int32_t firstWord = 0;
};
int model_AllocState(ProjectState *state);
void model_FreeState(ProjectState *state);

// Module block 13: the terrain slicing state: the slicing plane a x + b y + c z + d = 0 and
// the ends of the current section line (x, y, z of each).
struct SliceState {
  double plane[4] = {0, 0, 0, 0};
  double ends[6] = {0, 0, 0, 0, 0, 0};
};
SliceState *dtm_SliceState();
int dtm_AllocSliceState(ProjectState *state);
void dtm_FreeSliceState(ProjectState *state);
