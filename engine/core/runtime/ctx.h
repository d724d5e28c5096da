// Transaction contexts: the handles through which hosts hold a project and a few named
// items of their own (user, application and machine names).
#pragma once

#include <cstdint>
#include <forward_list>
#include <vector>

// Item numbers of a context.
namespace corvex {
enum ContextItemType : int32_t {
  kItemUserName = 0,
  kItemAppName = 1,
  kItemMachineName = 2,
  kItemCurrentSlot = 4,     // the context's currentSlot, kept in the context itself
  kItemTransactionSlot = 5, // the context's transactionSlot, kept in the context itself
};
} // namespace corvex

struct ContextItem {
  int32_t type = 0;
  std::vector<unsigned char> data; // length = data.size()
};

struct TransactionContext {
  int32_t transactionSlot = -1; // slot of the context's project
  int32_t currentSlot = -1;     // slot made current when the context is selected
  std::forward_list<ContextItem> items; // newest first
};

// All of these run with the engine lock held.
TransactionContext *ctx_GetCurrent();
// Makes `context` current and, for a context, selects its slots (invalid or free slot
// numbers leave the selection unchanged); returns the previous current context.
TransactionContext *ctx_SetCurrent(TransactionContext *context);
// 1 when `context` is a living context.
int ctx_IsValid(const TransactionContext *context);
// Newest context first; the context after `context`, none at the end.
TransactionContext *ctx_Next(const TransactionContext *context);
// First item of the type (newest first), or none.
ContextItem *ctx_FindItem(TransactionContext *context, int32_t type);
// Null context: the current one. -1 when there is none, else 0.
int ctx_GetItem(TransactionContext *context, int32_t type, int32_t size, int32_t *found,
                void *buffer);
// Null context: the current one. -1 when there is none or memory runs out, else 0.
int ctx_PutItem(TransactionContext *context, int32_t type, int32_t size, const void *data,
                int32_t *done);
// 1 removed, 0 none.
int ctx_RemoveItem(TransactionContext *context, int32_t type);
// Unlinks the context from the list and frees it with its items.
void ctx_Free(TransactionContext *context);
