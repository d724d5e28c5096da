// Terrain-model state: its module block.
#include "terrain/module_blocks.h"

int model_AllocState(ProjectState *state) {
  return corvex::AllocBlock<ModelState>(state, corvex::kModelBlock);
}

void model_FreeState(ProjectState *state) {
  corvex::FreeBlock<ModelState>(state, corvex::kModelBlock);
}
