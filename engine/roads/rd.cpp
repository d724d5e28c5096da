// Road-file state: its module block; the alignment tables as the record table sees them.
#include "roads/module_blocks.h"

#include "core/records/rec_callees.h"
#include "roads/road.h"

int rd_AllocState(ProjectState *state) {
  return corvex::AllocBlock<RoadFileState>(state, corvex::kRoadFileBlock);
}

void rd_FreeState(ProjectState *state) {
  corvex::FreeBlock<RoadFileState>(state, corvex::kRoadFileBlock);
}

int rd_AlignmentCount(int kind) {
  RoadDesign *d = road_Get();
  if (!d)
    return 0;
  return static_cast<int>(kind == 0 ? d->hals.size() : d->vals.size());
}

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
