// Block-definition state: its module block.
#include "drafting/module_blocks.h"

int blocks_AllocState(ProjectState *state) {
  return corvex::AllocBlock<BlockDefState>(state, corvex::kBlockDefBlock);
}

void blocks_FreeState(ProjectState *state) {
  corvex::FreeBlock<BlockDefState>(state, corvex::kBlockDefBlock);
}
