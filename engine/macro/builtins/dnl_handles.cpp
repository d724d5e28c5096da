// The macro handle table: slots reused after a free, each with a generation counted up when
// its object goes, so that an old handle of the slot no longer matches.
#include "macro/builtins/dnl_handles.h"

#include <new>
#include <vector>

namespace {

constexpr int32_t kSlotBits = 16;
// Both the slot limit and the mask for a handle's low half, which holds slot + 1 and so is never 0
// in a handle given out.
constexpr int32_t kMaxSlots = (1 << kSlotBits) - 1;
// Fifteen bits keep the shifted generation clear of the sign bit, so handles stay positive.
constexpr int32_t kMaxGeneration = (1 << 15) - 1;

struct Slot {
  DnlHandleKind kind = DnlHandleKind::kPointMap;
  int32_t generation = 1;
  std::shared_ptr<void> object; // null: free
};

std::vector<Slot> g_slots;

// Slot 0 at generation 1 gives 65537; after one free the same slot gives 131073.
int32_t HandleOf(size_t slot) {
  return (g_slots[slot].generation << kSlotBits) | static_cast<int32_t>(slot + 1);
}

// The pointer goes into g_slots, so it holds only until the table grows or is reset.
Slot *Find(int32_t handle, DnlHandleKind kind) {
  if (handle <= 0)
    return nullptr;
  const size_t slot = static_cast<size_t>((handle & kMaxSlots) - 1);
  if ((handle & kMaxSlots) == 0 || slot >= g_slots.size())
    return nullptr;
  Slot &s = g_slots[slot];
  if (!s.object || s.kind != kind || s.generation != (handle >> kSlotBits))
    return nullptr;
  return &s;
}

} // namespace

int32_t dnl_HandleAdd(DnlHandleKind kind, std::shared_ptr<void> object) {
  if (!object)
    return 0;
  for (size_t k = 0; k < g_slots.size(); ++k)
    if (!g_slots[k].object) {
      // The generation stays as dnl_HandleFree left it, which is what sets the new handle apart
      // from the old.
      g_slots[k].kind = kind;
      g_slots[k].object = std::move(object);
      return HandleOf(k);
    }
  if (static_cast<int32_t>(g_slots.size()) >= kMaxSlots)
    return 0;
  try {
    g_slots.push_back(Slot{kind, 1, std::move(object)});
  } catch (const std::bad_alloc &) {
    return 0;
  }
  return HandleOf(g_slots.size() - 1);
}

void *dnl_HandleGet(int32_t handle, DnlHandleKind kind) {
  Slot *s = Find(handle, kind);
  return s ? s->object.get() : nullptr;
}

bool dnl_HandleFree(int32_t handle, DnlHandleKind kind) {
  Slot *s = Find(handle, kind);
  if (!s)
    return false;
  s->object.reset();
  s->generation = s->generation >= kMaxGeneration ? 1 : s->generation + 1;
  return true;
}

int dnl_HandleCount() {
  int n = 0;
  for (const Slot &s : g_slots)
    n += s.object ? 1 : 0;
  return n;
}

void dnl_HandleReset() {
  // Swapping first means the table is already empty while the objects are destroyed.
  std::vector<Slot> gone;
  gone.swap(g_slots);
}
