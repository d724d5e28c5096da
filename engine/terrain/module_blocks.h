// Terrain models: module blocks kept in every project state.
#pragma once

#include <cstdint>
#include <vector>

#include "core/runtime/slot.h"

// Module block 12: the terrain-model state: per linked layer a coarse grid holding one model
// point of each cell, where long location walks start. A grid only ever speeds a walk up:
// each point is checked when it is taken, and a grid whose point fails is dropped.
struct JumpGrid {
  int layer = 0;
  double x0 = 0, y0 = 0, cell = 1;
  int nx = 0, ny = 0;
  std::vector<int32_t> sample; // nx * ny point numbers, 0 for an empty cell
};
struct ModelState {
  std::vector<JumpGrid> grids;
  // The last ray to the ground: its base point, azimuth and zenith angle (degrees).
  int32_t shotPoint = 0;
  double shotAzimuth = 0, shotVertical = 0;
  double dumpSkew = 0; // the skew the cross-section dump wrote last
};
int model_AllocState(ProjectState *state);
// A model point of `layer` near (x, y) to start a long walk from (0 none): from the layer's
// grid, built over its linked points when missing.
int32_t model_JumpStart(int layer, const double xy[2]);
// Drops the grid of `layer` (0: every grid).
void model_ForgetJumps(int layer);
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
