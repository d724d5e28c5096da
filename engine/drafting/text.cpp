// Stroke-text state: its module block.
#include "drafting/module_blocks.h"

int text_AllocState(ProjectState *state) {
  return corvex::AllocBlock<StrokeTextState>(state, corvex::kStrokeTextBlock);
}

void text_FreeState(ProjectState *state) {
  corvex::FreeBlock<StrokeTextState>(state, corvex::kStrokeTextBlock);
}
