// Drafting: module blocks kept in every project state.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/runtime/slot.h"
#include "core/records/fonts.h"
#include "drafting/text.h"
#include "drafting/hatch.h"

namespace corvex::blocks {
struct Definition;
}
// Module block 7: the block-definition state: the project's definitions and the one being
// built with its base point.
struct BlockDefState {
  BlockDefState();
  ~BlockDefState();
  double base[3] = {};
  int32_t toFile = 0;
  std::unique_ptr<corvex::blocks::Definition> building;
  std::vector<std::unique_ptr<corvex::blocks::Definition>> definitions;
};
int blocks_AllocState(ProjectState *state);
void blocks_FreeState(ProjectState *state);

// Module block 10: the hatch state (loaded pattern list).
struct HatchState {
  std::vector<HatchPattern> patterns;
};
int hatch_AllocState(ProjectState *state);
void hatch_FreeState(ProjectState *state);

// Module block 14: the stroke-text state.
using StrokeTextState = TextState;
int text_AllocState(ProjectState *state);
void text_FreeState(ProjectState *state);
