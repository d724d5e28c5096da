// Terrain slicing state: its module block.
#include "terrain/module_blocks.h"

int dtm_AllocSliceState(ProjectState *state) {
  return corvex::AllocBlock<SliceState>(state, corvex::kSliceBlock);
}

void dtm_FreeSliceState(ProjectState *state) {
  corvex::FreeBlock<SliceState>(state, corvex::kSliceBlock);
}
