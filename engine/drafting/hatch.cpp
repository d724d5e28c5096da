// Hatch state (loaded pattern list): its module block.
#include "drafting/module_blocks.h"

int hatch_AllocState(ProjectState *state) {
  return corvex::AllocBlock<HatchState>(state, corvex::kHatchBlock);
}

void hatch_FreeState(ProjectState *state) {
  corvex::FreeBlock<HatchState>(state, corvex::kHatchBlock);
}
