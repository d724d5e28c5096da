// Drafting: module blocks kept in every project state.
#pragma once

#include <cstdint>

#include "core/slot.h"
#include "drafting/fonts.h"

// Module block 7: the block-definition state.
struct BlockDefState {
  int32_t firstWord = 0;
};
int blocks_AllocState(ProjectState *state);
void blocks_FreeState(ProjectState *state);

// Module block 9: the font state (current symbol font). Freeing it frees the glyphs of
// module block 2 too, which the font table allocates when its first font is added.
struct FontState {
  int32_t current = 0;
};
int font_AllocState(ProjectState *state);
void font_FreeState(ProjectState *state);

// Module block 10: the hatch state (loaded pattern list).
struct HatchState {
  int32_t firstWord = 0;
};
int hatch_AllocState(ProjectState *state);
void hatch_FreeState(ProjectState *state);

// Module block 14: the stroke-text state.
using StrokeTextState = TextState;
int text_AllocState(ProjectState *state);
void text_FreeState(ProjectState *state);
