// Project slots: the table of open projects, their module blocks and the selections of
// the transaction project and the current project.
#include "core/runtime/slot.h"

#include <memory>

#include "core/file/autosave.h"
#include "core/file/dn_db.h"
#include "core/records/rec.h"
#include "core/runtime/undo.h"
#include "drafting/module_blocks.h"
#include "roads/module_blocks.h"
#include "terrain/module_blocks.h"

namespace {

struct ProjectSlot {
  int32_t useCount = 0;
  std::unique_ptr<ProjectState> state; // none = slot free
};

ProjectSlot g_slots[corvex::kMaxSlots];
int g_transactionSlot = -1;
int g_currentSlot = -1;
ProjectState *g_current = nullptr;

struct ModulePair {
  int index;
  ModuleAllocFn alloc;
  ModuleFreeFn free;
};

// Allocation order of the module blocks; they are freed in the same order.
constexpr ModulePair kModules[] = {
    {corvex::kFileBlock, dn_db_AllocFileState, dn_db_FreeFileState},
    {corvex::kRoadViewBlock, dn_roads_AllocState, dn_roads_FreeState},
    {corvex::kMainBlock, dn_db_AllocMainState, dn_db_FreeMainState},
    {corvex::kActiveBlock, active_AllocState, active_FreeState},
    {corvex::kBlockDefBlock, blocks_AllocState, blocks_FreeState},
    {corvex::kRecordBlock, rec_AllocState, rec_FreeState},
    {corvex::kFontBlock, font_AllocState, font_FreeState},
    {corvex::kHatchBlock, hatch_AllocState, hatch_FreeState},
    {corvex::kUndoBlock, undo_AllocState, undo_FreeState},
    {corvex::kModelBlock, model_AllocState, model_FreeState},
    {corvex::kSliceBlock, dtm_AllocSliceState, dtm_FreeSliceState},
    {corvex::kStrokeTextBlock, text_AllocState, text_FreeState},
    {corvex::kAutosaveBlock, autosave_AllocState, autosave_FreeState},
    {corvex::kRoadFileBlock, rd_AllocState, rd_FreeState},
};
constexpr int kModuleCount = static_cast<int>(sizeof kModules / sizeof kModules[0]);

void FreeBlocks(ProjectState *state) {
  for (const ModulePair &module : kModules)
    module.free(state);
}

bool IsValid(int slot) { return slot >= 0 && slot < corvex::kMaxSlots; }

} // namespace

const int *slot_ModuleOrder(int *count) {
  static const auto order = [] {
    std::array<int, kModuleCount> indices{};
    for (int i = 0; i < kModuleCount; ++i)
      indices[static_cast<std::size_t>(i)] = kModules[i].index;
    return indices;
  }();
  if (count)
    *count = kModuleCount;
  return order.data();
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
  for (const ModulePair &module : kModules) {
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
  std::unique_ptr<ProjectState> state = std::move(g_slots[slot].state);
  if (!state)
    return;
  g_slots[slot].useCount = 0; // a freed slot has no holders; the next one starts afresh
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

int slot_Release(int slot) {
  if (!slot_IsUsed(slot))
    return -1;
  return --g_slots[slot].useCount;
}

int slot_GetUseCount(int slot) { return slot_IsUsed(slot) ? g_slots[slot].useCount : -1; }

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
  int slot = *iterator < -1 ? 0 : *iterator + 1;
  while (slot < corvex::kMaxSlots && !g_slots[slot].state)
    ++slot;
  *iterator = slot < corvex::kMaxSlots ? slot : -1;
  return slot;
}

ProjectState *slot_CurrentState() { return g_current; }

bool corvex::HasCurrentProject() { return g_current != nullptr; }
