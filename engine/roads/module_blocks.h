// Road design: module blocks kept in every project state.
#pragma once

#include <cstdint>

#include "core/runtime/slot.h"

// Module block 4: the road-view state.
struct Wendrel;
struct RoadViewState {
  int32_t firstWord = 200;
  // The host's current Wendrels (view 32), kept as the host gave them.
  Wendrel *polys = nullptr;
  int32_t polyCount = 0;
};
int dn_roads_AllocState(ProjectState *state);
void dn_roads_FreeState(ProjectState *state);

// Module block 15: the road-file state.
struct RoadFileState {
  int32_t firstWord = 0;
};
int rd_AllocState(ProjectState *state);
void rd_FreeState(ProjectState *state);

// The road data's chunk codec, registered with the project file container (write-order
// group 9).
struct ChunkCodec;
ChunkCodec roadchunk_Codec();
