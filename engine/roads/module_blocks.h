// Road design: module blocks kept in every project state.
#pragma once

#include <cstdint>
#include <vector>

#include "core/runtime/slot.h"
#include "roads/road.h"

// Module block 4: the road-view state.
struct Wendrel;
// The Wendrels a road view shows; the list does not own them (see roads/view_lists.h).
struct RoadViewList {
  int32_t viewId = 0;
  std::vector<Wendrel *> wendrels;
};
struct RoadViewState {
  int32_t firstWord = 200;
  // The host's current Wendrels (view 32), kept as the host gave them.
  Wendrel *polys = nullptr;
  int32_t polyCount = 0;
  // The current shape of the current shape group, -1 none.
  int32_t currentShape = -1;
  // View 35: the show flag and the current cross section, held for the caller, who owns it.
  int32_t showSection = 0;
  struct Xsection *section = nullptr;
  std::vector<RoadViewList> lists;
};
int dn_roads_AllocState(ProjectState *state);
void dn_roads_FreeState(ProjectState *state);

// Module block 15: the road-file state and the project's road design (road_Get).
struct RoadFileState {
  int32_t firstWord = 0;
  // The roads file being read: its format (bit 15 removed) and the unit flag (+1 the project
  // is metric and the file is not, -1 the file is metric and the project is not, 0 same units).
  int16_t format = 0;
  int16_t unitFlag = 0;
  RoadDesign design;
};
int rd_AllocState(ProjectState *state);
void rd_FreeState(ProjectState *state);
// The current project's block; none when no project is current.
RoadFileState *rd_State();

// Alignment record references set to -1 where their record went or is no set or pline
// (after records were deleted or purged); mapped after a compaction (map over 1..oldCount).
void rd_CheckRecordRefs();
void rd_MapRecordRefs(const int32_t *map, int32_t oldCount);

// The message that tells why a layer cannot be deleted (a road surface's layer), or 0.
int road_SurfaceLayerInUse(const char *layer);

// The road data's chunk codec, registered with the project file container (write-order
// group 9).
struct ChunkCodec;
ChunkCodec roadchunk_Codec();

// Horizontal (kind 0) and vertical (kind 1) alignment entries and their record references;
// whether horizontal alignment k has an alignment record.
int rd_AlignmentCount(int kind);
int32_t *rd_AlignmentRecordRef(int kind, int index);
int rd_HorzAlignmentHasRecord(int index);
