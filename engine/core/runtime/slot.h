// Project slots and the per-project state made of module blocks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace corvex {

constexpr int kMaxSlots = 256;
constexpr int kModuleBlocks = 17;

// Module block indices of a project state. Two pairs share one block: 0/5 the main block
// and 1/8 the record table header (the low index is the fast path, the high one the owner).
enum ModuleBlock : int {
  kMainBlock = 0,
  kRecordBlock = 1,
  kFontData = 2,
  kFileBlock = 3,
  kRoadViewBlock = 4,
  kMainBlockOwner = 5,
  kActiveBlock = 6,
  kBlockDefBlock = 7,
  kRecordBlockOwner = 8,
  kFontBlock = 9,
  kHatchBlock = 10,
  kUndoBlock = 11,
  kModelBlock = 12,
  kSliceBlock = 13,
  kStrokeTextBlock = 14,
  kRoadFileBlock = 15,
  kAutosaveBlock = 16,
};

} // namespace corvex

// The state of one open project: one pointer per module block. Each block belongs to the
// module that allocates and frees it (the *_AllocState / *_FreeState pairs).
struct ProjectState {
  std::array<void *, corvex::kModuleBlocks> blocks{};
};

// Allocation pair rule: the allocator stores a fresh block in its entry and returns 1, or
// returns 0 when the entry is already set or memory is exhausted; the free function frees
// the block when present and clears the entry.
using ModuleAllocFn = int (*)(ProjectState *state);
using ModuleFreeFn = void (*)(ProjectState *state);

// Slots (no lock of their own: they run inside exports that hold the engine lock).
int slot_Create();
void slot_Free(int slot);
int slot_IsUsed(int slot);
void *slot_GetState(int slot, int index);
int slot_AddRef(int slot);
int slot_Release(int slot);
int slot_GetUseCount(int slot);
int slot_SetTransaction(int slot);
int slot_SetCurrent(int slot);
int slot_GetCurrent();
int slot_GetTransaction();
int slot_First(int32_t *iterator);
int slot_Next(int32_t *iterator);

namespace corvex::slot_detail {
extern ProjectState *g_current; // slot.cpp keeps it
} // namespace corvex::slot_detail

// State of the current project, or none.
inline ProjectState *slot_CurrentState() { return corvex::slot_detail::g_current; }

// The module blocks in the order slot_Create allocates them and slot_Free frees them
// (block indices; shared blocks by their low index).
const int *slot_ModuleOrder(int *count);

namespace corvex {

// The current project's module block `index`, or none.
template <class Block> Block *CurrentBlock(int index) {
  ProjectState *state = slot_CurrentState();
  return state ? static_cast<Block *>(state->blocks[static_cast<std::size_t>(index)]) : nullptr;
}

// Stores a fresh value-initialised block at the given entries of the state (the allocation
// pair rule above). The block is released again by FreeBlock<Block>.
template <class Block> int AllocBlock(ProjectState *state, int index, int alias = -1) {
  if (!state || state->blocks[static_cast<std::size_t>(index)])
    return 0;
  std::unique_ptr<Block> block;
  try {
    block = std::make_unique<Block>();
  } catch (...) {
    return 0;
  }
  Block *raw = block.release(); // owned by the state until FreeBlock
  state->blocks[static_cast<std::size_t>(index)] = raw;
  if (alias >= 0)
    state->blocks[static_cast<std::size_t>(alias)] = raw;
  return 1;
}

template <class Block> void FreeBlock(ProjectState *state, int index, int alias = -1) {
  if (!state)
    return;
  std::unique_ptr<Block> owned(static_cast<Block *>(state->blocks[static_cast<std::size_t>(index)]));
  state->blocks[static_cast<std::size_t>(index)] = nullptr;
  if (alias >= 0)
    state->blocks[static_cast<std::size_t>(alias)] = nullptr;
}

} // namespace corvex
