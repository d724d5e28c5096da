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

// Module block 13: the terrain slicing state.
struct SliceState {
  int32_t firstWord = 0;
};
int dtm_AllocSliceState(ProjectState *state);
void dtm_FreeSliceState(ProjectState *state);
