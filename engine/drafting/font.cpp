// Font state (current symbol font): its module block.
#include "drafting/module_blocks.h"

int font_AllocState(ProjectState *state) {
  return corvex::AllocBlock<FontState>(state, corvex::kFontBlock);
}

void font_FreeState(ProjectState *state) {
  corvex::FreeBlock<FontState>(state, corvex::kFontBlock);
}
