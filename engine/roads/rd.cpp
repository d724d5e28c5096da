// Road-file state: its module block.
#include "roads/module_blocks.h"

int rd_AllocState(ProjectState *state) {
  return corvex::AllocBlock<RoadFileState>(state, corvex::kRoadFileBlock);
}

void rd_FreeState(ProjectState *state) {
  corvex::FreeBlock<RoadFileState>(state, corvex::kRoadFileBlock);
}
