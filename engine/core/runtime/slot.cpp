// Project slots: the table of open projects, their module blocks and the selections of
// the transaction project and the current project.
#include "core/runtime/slot.h"

#include <memory>
#include <utility>

#include "core/runtime/engine.h"
#include "core/runtime/modules.h"

// Opens a project by claiming the lowest free entry of a fixed table and letting each module
// allocate its own block into that entry's state. The transaction and current selections keep
// separate slot numbers but write one shared state pointer, so the latest successful selection
// decides which project CurrentBlock reads. Use counts are bookkeeping for the callers: slot_Free
// does not consult them.
ProjectState *corvex::slot_detail::g_current = nullptr;

namespace {

struct ProjectSlot {
  int32_t useCount = 0;
  std::unique_ptr<ProjectState> state; // none = slot free
};

ProjectSlot g_slots[corvex::kMaxSlots];
int g_transactionSlot = -1;
int g_currentSlot = -1;
using corvex::slot_detail::g_current;

// The module blocks in allocation order (engine_ModuleBlocks); they are freed in the same
// order.
struct BlockList {
  const ModuleBlockPair *pairs = nullptr;
  int count = 0;
  const ModuleBlockPair *begin() const { return pairs; }
  const ModuleBlockPair *end() const { return pairs + count; }
};

BlockList Blocks() {
  BlockList list;
  list.pairs = engine_ModuleBlocks(&list.count);
  return list;
}

void FreeBlocks(ProjectState *state) {
  for (const ModuleBlockPair &module : Blocks())
    module.free(state);
}

bool IsValid(int slot) { return slot >= 0 && slot < corvex::kMaxSlots; }

} // namespace

const int *slot_ModuleOrder(int *count) {
  // Built on the first call and kept for the rest of the run, so the returned pointer stays valid;
  // a later change of the module list would not show here.
  static const auto order = [] {
    std::array<int, corvex::kModuleBlocks> indices{};
    int n = 0;
    for (const ModuleBlockPair &module : Blocks())
      if (n < corvex::kModuleBlocks)
        indices[static_cast<std::size_t>(n++)] = module.index;
    return std::pair{indices, n};
  }();
  if (count)
    *count = order.second;
  return order.first.data();
}

int slot_Create() {
  int slot = 0;
  while (slot < corvex::kMaxSlots && g_slots[slot].state)
    ++slot;
  if (slot == corvex::kMaxSlots)
    return -1;
  std::unique_ptr<ProjectState> state;
  try {
    state = std::make_unique<ProjectState>();
  } catch (...) {
    return -1;
  }
  for (const ModuleBlockPair &module : Blocks()) {
    // One failing module undoes the whole project. The free functions also run for modules not
    // reached yet, which relies on the pair rule that they skip empty entries. The table is not
    // written until all blocks exist, so the slot stays free.
    if (!module.alloc(state.get())) {
      FreeBlocks(state.get());
      return -1;
    }
  }
  g_slots[slot].state = std::move(state);
  g_slots[slot].useCount = 0; // a count left by a slot freed while still in use
  return slot;
}

void slot_Free(int slot) {
  if (!IsValid(slot))
    return;
  if (slot == g_currentSlot)
    slot_SetCurrent(-1);
  // Emptying the table entry marks the slot free before the modules run, while the local owner
  // keeps the state alive until FreeBlocks returns.
  std::unique_ptr<ProjectState> state = std::move(g_slots[slot].state);
  if (!state)
    return;
  g_slots[slot].useCount = 0; // a freed slot has no holders; the next one starts afresh
  // slot_SetTransaction sets g_current without changing g_currentSlot, so the test above can miss
  // this project. The pointer must be cleared before the blocks go, or slot_CurrentState would
  // still lead to them.
  if (g_current == state.get()) // still selected as the transaction project
    g_current = nullptr;
  if (slot == g_transactionSlot)
    g_transactionSlot = -1;
  FreeBlocks(state.get());
}

int slot_IsUsed(int slot) { return IsValid(slot) && g_slots[slot].state ? 1 : 0; }

void *slot_GetState(int slot, int index) {
  if (!slot_IsUsed(slot) || index < 0 || index >= corvex::kModuleBlocks)
    return nullptr;
  return g_slots[slot].state->blocks[static_cast<std::size_t>(index)];
}

int slot_AddRef(int slot) {
  if (!slot_IsUsed(slot))
    return -1;
  return ++g_slots[slot].useCount;
}

// Reaching zero frees nothing; that takes a separate slot_Free.
int slot_Release(int slot) {
  if (!slot_IsUsed(slot))
    return -1;
  return --g_slots[slot].useCount;
}

int slot_GetUseCount(int slot) { return slot_IsUsed(slot) ? g_slots[slot].useCount : -1; }

// Returns the previous selection, so a caller can put it back later. An unused slot number leaves
// everything as it was.
int slot_SetTransaction(int slot) {
  int previous = g_transactionSlot;
  if (slot == -1) {
    g_transactionSlot = -1;
    g_current = nullptr;
  } else if (slot_IsUsed(slot)) {
    g_transactionSlot = slot;
    g_current = g_slots[slot].state.get();
  }
  return previous;
}

int slot_SetCurrent(int slot) {
  int previous = g_currentSlot;
  if (slot == -1) {
    g_currentSlot = -1;
    g_current = nullptr;
  } else if (slot_IsUsed(slot)) {
    g_currentSlot = slot;
    g_current = g_slots[slot].state.get();
  }
  return previous;
}

int slot_GetCurrent() { return g_currentSlot; }

int slot_GetTransaction() { return g_transactionSlot; }

int slot_First(int32_t *iterator) {
  *iterator = -1;
  return slot_Next(iterator);
}

int slot_Next(int32_t *iterator) {
  // With slots 0 and 3 in use, a start at -1 yields 0, then 3, then 256 with the iterator back at
  // -1; one more call would begin again.
  int slot = *iterator < -1 ? 0 : *iterator + 1;
  while (slot < corvex::kMaxSlots && !g_slots[slot].state)
    ++slot;
  *iterator = slot < corvex::kMaxSlots ? slot : -1;
  return slot;
}


bool corvex::HasCurrentProject() { return g_current != nullptr; }
