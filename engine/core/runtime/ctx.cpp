// Transaction contexts: creation and destruction with their project slot, selection, and
// the items a host keeps in a context.
#include "core/runtime/ctx.h"

#include <algorithm>
#include <cstring>
#include <list>
#include <memory>

#include "core/file/dn_db.h"
#include "core/runtime/engine.h"
#include "core/runtime/slot.h"
#include "corvex.h"

namespace {

// Every living context, newest first.
std::list<std::unique_ptr<TransactionContext>> g_contexts;
// Does not own the context. ctx_Free resets it when the context it names goes away.
TransactionContext *g_currentContext = nullptr;

// Compares addresses and never reads through the given pointer, so a handle that was already freed
// can still be looked up.
auto FindContext(const TransactionContext *context) {
  return std::find_if(g_contexts.begin(), g_contexts.end(),
                      [&](const std::unique_ptr<TransactionContext> &c) { return c.get() == context; });
}

// The context an item operation works on: the given living one, or the current one for
// null; none otherwise.
TransactionContext *Resolve(TransactionContext *context) {
  if (!context)
    return g_currentContext;
  return ctx_IsValid(context) ? context : nullptr;
}

// Each slot is tested by itself, so one that is no longer in use leaves its own selection alone
// without holding back the other.
void SelectSlots(const TransactionContext &context) {
  if (slot_IsUsed(context.transactionSlot))
    slot_SetTransaction(context.transactionSlot);
  if (slot_IsUsed(context.currentSlot))
    slot_SetCurrent(context.currentSlot);
}

} // namespace

TransactionContext *ctx_GetCurrent() { return g_currentContext; }

// The pointer is stored without a check, so callers must pass null or a living context, as
// DN_SetTransactionContext ensures. Null clears the current context but leaves the selected slots
// as they are.
TransactionContext *ctx_SetCurrent(TransactionContext *context) {
  TransactionContext *previous = g_currentContext;
  g_currentContext = context;
  if (context)
    SelectSlots(*context);
  return previous;
}

int ctx_IsValid(const TransactionContext *context) {
  return context && FindContext(context) != g_contexts.end() ? 1 : 0;
}

TransactionContext *ctx_Next(const TransactionContext *context) {
  if (!context)
    return g_contexts.empty() ? nullptr : g_contexts.front().get();
  auto it = FindContext(context);
  // The iterator is advanced only after the first test has ruled out the end. An unknown context
  // and the last one both give null.
  if (it == g_contexts.end() || ++it == g_contexts.end())
    return nullptr;
  return it->get();
}

ContextItem *ctx_FindItem(TransactionContext *context, int32_t type) {
  if (!context)
    return nullptr;
  for (ContextItem &item : context->items)
    if (item.type == type)
      return &item;
  return nullptr;
}

int ctx_GetItem(TransactionContext *context, int32_t type, int32_t size, int32_t *found,
                void *buffer) {
  // The outputs are cleared before the context is looked up, so a caller that ignores -1 still
  // finds zeros in them.
  if (found)
    *found = 0;
  if (buffer && size > 0)
    std::memset(buffer, 0, static_cast<std::size_t>(size));
  context = Resolve(context);
  if (!context)
    return -1;
  if (type == corvex::kItemCurrentSlot || type == corvex::kItemTransactionSlot) {
    int32_t value = type == corvex::kItemCurrentSlot ? context->currentSlot : context->transactionSlot;
    if (buffer && size >= static_cast<int32_t>(sizeof value))
      std::memcpy(buffer, &value, sizeof value);
    return 0;
  }
  const ContextItem *item = ctx_FindItem(context, type);
  if (item && buffer && static_cast<std::size_t>(size) >= item->data.size()) {
    if (!item->data.empty())
      std::memcpy(buffer, item->data.data(), item->data.size());
    // The flag stays 0 for a missing item and for one longer than the buffer, while the result is
    // 0 in both cases. An item of 12 bytes asked for with size 8 copies nothing.
    if (found)
      *found = 1;
  }
  return 0;
}

int ctx_PutItem(TransactionContext *context, int32_t type, int32_t size, const void *data,
                int32_t *done) {
  if (done)
    *done = 0;
  context = Resolve(context);
  if (!context)
    return -1;
  if (type == corvex::kItemCurrentSlot || type == corvex::kItemTransactionSlot) {
    int32_t value = 0;
    // At least four bytes are needed and further ones are ignored. The number is stored untested
    // and selects nothing yet; SelectSlots tests it when the context is next made current.
    if (!data || size < static_cast<int32_t>(sizeof value))
      return -1;
    std::memcpy(&value, data, sizeof value);
    (type == corvex::kItemCurrentSlot ? context->currentSlot : context->transactionSlot) = value;
    return 0;
  }
  // A size of zero or less is a request to remove the item. It counts as done even if there was
  // none.
  if (size <= 0) {
    ctx_RemoveItem(context, type);
    if (done)
      *done = 1;
    return 0;
  }
  if (!data)
    return -1;
  // The new item is made before the old one goes, so running out of memory keeps it.
  ContextItem item;
  item.type = type;
  try {
    const auto *bytes = static_cast<const unsigned char *>(data);
    item.data.assign(bytes, bytes + size);
    // The list node is allocated here, on a list of its own. The removal and the splice after it
    // allocate nothing, so once the old item is gone the new one is sure to go in, and each type
    // keeps a single item.
    std::forward_list<ContextItem> node;
    node.push_front(std::move(item));
    ctx_RemoveItem(context, type);
    context->items.splice_after(context->items.before_begin(), node);
  } catch (const std::bad_alloc &) {
    return -1;
  }
  if (done)
    *done = 1;
  return 0;
}

int ctx_RemoveItem(TransactionContext *context, int32_t type) {
  if (!context)
    return 0;
  auto before = context->items.before_begin();
  // A singly linked list can only erase after a given position, so before trails the iterator by
  // one element.
  for (auto it = context->items.begin(); it != context->items.end(); before = it++) {
    if (it->type == type) {
      context->items.erase_after(before);
      return 1;
    }
  }
  return 0;
}

void ctx_Free(TransactionContext *context) {
  auto it = FindContext(context);
  if (it == g_contexts.end())
    return;
  // Done ahead of the erase, which deletes the context, so that the current pointer is not left
  // dangling. The project slot is not touched here; Destroy deals with it beforehand.
  if (g_currentContext == context)
    g_currentContext = nullptr;
  g_contexts.erase(it);
}

namespace {

int Create(TransactionContext **context) {
  if (!context)
    return -1;
  // The context in a list node of its own, spliced onto the list at the end.
  std::list<std::unique_ptr<TransactionContext>> node;
  // The allocations come before the slot is created, so running out of memory here leaves no slot
  // to give back.
  try {
    node.push_back(std::make_unique<TransactionContext>());
  } catch (const std::bad_alloc &) {
    return -1;
  }
  TransactionContext *made = node.front().get();
  *context = made;
  int slot = slot_Create();
  // The local list still owns the context and frees it on return, so the pointer already handed
  // out is taken back.
  if (slot < 0) {
    *context = nullptr;
    return -1;
  }
  made->transactionSlot = slot;
  made->currentSlot = slot;
  // slot_InitProject takes no slot number, so the new slot has to be selected before it runs.
  slot_SetTransaction(slot);
  slot_SetCurrent(slot);
  try {
    slot_InitProject(); // its result is not checked: the project stays usable either way
  } catch (...) {
  }
  // The reference counted here is the one Destroy releases.
  slot_AddRef(slot);
  // Splicing moves the node without allocating and keeps the address already given to the caller.
  // From here on ctx_IsValid accepts the context.
  g_contexts.splice(g_contexts.begin(), node);
  return 0;
}

int Destroy(TransactionContext *context) {
  if (!ctx_IsValid(context))
    return -1;
  int slot = context->transactionSlot;
  // dn_db_FreeProjectData takes no slot number either, so the slot to be emptied is made current
  // first.
  slot_SetCurrent(slot);
  // Project data and slot go only with the last reference. While others remain, only this context
  // is removed.
  if (slot_Release(slot) == 0) {
    try {
      dn_db_FreeProjectData();
    } catch (...) {
    }
    slot_Free(slot);
  }
  // Neither selection may go on naming a slot that was perhaps just freed.
  slot_SetTransaction(-1);
  slot_SetCurrent(-1);
  ctx_Free(context);
  return 0;
}

} // namespace

extern "C" {

CORVEX_API int DN_ContextCreate(TransactionContext **context) {
  // The plain Export would refuse with -1 as long as no project exists, and the first context is
  // what brings one.
  return corvex::ExportAnyTime([&] { return Create(context); });
}

CORVEX_API int DN_ContextDestroy(TransactionContext *context) {
  return corvex::ExportAnyTime([&] { return Destroy(context); });
}

CORVEX_API int DN_SetTransactionContext(TransactionContext *context,
                                        TransactionContext **previous) {
  return corvex::Export([&] {
    // Null passes and clears the current context; any other pointer must be a living one.
    if (context && !ctx_IsValid(context))
      return -1;
    TransactionContext *old = ctx_SetCurrent(context);
    if (previous)
      *previous = old;
    return 0;
  });
}

CORVEX_API int DN_Context_Next(TransactionContext *context, TransactionContext **next) {
  return corvex::Export([&] {
    // A null context starts the walk at the newest one. The end shows as a null next with result
    // 0, while -1 means a bad argument.
    if (!next || (context && !ctx_IsValid(context)))
      return -1;
    *next = ctx_Next(context);
    return 0;
  });
}

CORVEX_API int DN_ContextGetItem(TransactionContext *context, int32_t type, int32_t size,
                                 int32_t *found, void *buffer) {
  return corvex::Export([&] { return ctx_GetItem(context, type, size, found, buffer); });
}

CORVEX_API int DN_ContextPutItem(TransactionContext *context, int32_t type, int32_t size,
                                 const void *data, int32_t *done) {
  return corvex::Export([&] { return ctx_PutItem(context, type, size, data, done); });
}

CORVEX_API int DN_Context_GetItemPtr(TransactionContext *context, int32_t type,
                                     void **pointer) {
  return corvex::Export([&] {
    if (!pointer)
      return -1;
    *pointer = nullptr;
    TransactionContext *target = Resolve(context);
    if (!target)
      return -1;
    // The pointer leads straight into the stored bytes, so it holds only until the item is
    // replaced or removed or the context is destroyed. The two slot numbers are not kept as items,
    // and without an item of the type the pointer stays null with result 0.
    if (ContextItem *item = ctx_FindItem(target, type))
      *pointer = item->data.data();
    return 0;
  });
}

} // extern "C"
