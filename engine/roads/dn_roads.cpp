// Road-view state: its module block.
#include "roads/module_blocks.h"

int dn_roads_AllocState(ProjectState *state) {
  return corvex::AllocBlock<RoadViewState>(state, corvex::kRoadViewBlock);
}

void dn_roads_FreeState(ProjectState *state) {
  corvex::FreeBlock<RoadViewState>(state, corvex::kRoadViewBlock);
}
