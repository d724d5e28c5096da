// Road-file state: its module block with the road design; the alignment tables as the record
// table sees them.
#include "roads/module_blocks.h"

#include "core/records/rec.h"
#include "roads/road.h"

// Gives each project a state block that holds its road design, and keeps the alignments' record
// references in step with the record table. The design is reached through road_Get, which gives
// null when no project is current; the counts are then 0 and the reference loops do nothing. A
// usable reference is a record number from 1 up.
int rd_AllocState(ProjectState *state) {
  return corvex::AllocBlock<RoadFileState>(state, corvex::kRoadFileBlock);
}

void rd_FreeState(ProjectState *state) {
  corvex::FreeBlock<RoadFileState>(state, corvex::kRoadFileBlock);
}

RoadFileState *rd_State() {
  return corvex::CurrentBlock<RoadFileState>(corvex::kRoadFileBlock);
}

RoadDesign *road_Get() {
  RoadFileState *state = rd_State();
  return state ? &state->design : nullptr;
}

int rd_AlignmentCount(int kind) {
  RoadDesign *d = road_Get();
  if (!d)
    return 0;
  return static_cast<int>(kind == 0 ? d->hals.size() : d->vals.size());
}

// The pointer leads into the alignment vector, so it must not be kept while alignments are added
// or removed.
int32_t *rd_AlignmentRecordRef(int kind, int index) {
  RoadDesign *d = road_Get();
  if (!d || index < 0 || index >= rd_AlignmentCount(kind))
    return nullptr;
  auto i = static_cast<std::size_t>(index);
  return kind == 0 ? &d->hals[i].recordIndex : &d->vals[i].recordIndex;
}

int rd_HorzAlignmentHasRecord(int index) {
  int32_t *ref = rd_AlignmentRecordRef(0, index);
  return ref && *ref >= 1 ? 1 : 0;
}

void rd_CheckRecordRefs() {
  const int32_t n = rec_HighWater();
  for (int kind = 0; kind < 2; ++kind) {
    int count = rd_AlignmentCount(kind);
    for (int i = 0; i < count; ++i) {
      int32_t *ref = rd_AlignmentRecordRef(kind, i);
      if (!ref)
        continue;
      // A number outside 1..n is not looked up; it gets type 0 and is reset below.
      int type = *ref >= 1 && *ref <= n ? rec_GetType(*ref) : 0;
      if (*ref < 1 || *ref > n || (type != corvex::SET && type != corvex::PLINE) || !rec_GetBody(*ref))
        *ref = -1;
    }
  }
}

void rd_MapRecordRefs(const int32_t *map, int32_t oldCount) {
  // References below 1 or above oldCount stay as they are, so map is read only at 1..oldCount.
  for (int kind = 0; kind < 2; ++kind)
    for (int i = 0, count = rd_AlignmentCount(kind); i < count; ++i)
      if (int32_t *ref = rd_AlignmentRecordRef(kind, i); ref && *ref >= 1 && *ref <= oldCount)
        *ref = map[static_cast<std::size_t>(*ref)];
}
