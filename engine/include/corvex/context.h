/* Corvex: Transaction contexts. Part of corvex.h, which hosts include. */
#ifndef CORVEX_CONTEXT_H
#define CORVEX_CONTEXT_H

#include "corvex/base.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ==== Transaction contexts ==== */

/* A context holds one open project of the engine and a few items of the host (item 0 the
   user name, 1 the application name, 2 the machine name, any other number host data; 4 and
   5 read and write the context's current and transaction slot numbers, 32-bit integers).
   A null context means the current context. */
typedef struct TransactionContext TransactionContext;

/* Creates a context with a new project, which becomes the transaction and current project;
   the context itself becomes current only through DN_SetTransactionContext. Needs no
   project. -1 when memory or the 256 project slots run out (*context is then null). */
CORVEX_API int DN_ContextCreate(TransactionContext **context);
/* Releases the context's project (freed with its last holder) and the context; no project
   is current afterwards. Needs no project. */
CORVEX_API int DN_ContextDestroy(TransactionContext *context);
/* Makes the context current (null: none) and selects its projects; writes the previous
   current context. */
CORVEX_API int DN_SetTransactionContext(TransactionContext *context,
                                        TransactionContext **previous);
/* The newest context for null, else the one after `context`; null at the end. */
CORVEX_API int DN_Context_Next(TransactionContext *context, TransactionContext **next);
/* Copies the item into the buffer (zero-filled first) when it fits: *found 1; an absent
   item or a buffer too small gives *found 0. Items 4 and 5 copy the slot number. */
CORVEX_API int DN_ContextGetItem(TransactionContext *context, int32_t type, int32_t size,
                                 int32_t *found, void *buffer);
/* Replaces the item of the type by `size` bytes of `data` (size 0 removes it): *done 1. */
CORVEX_API int DN_ContextPutItem(TransactionContext *context, int32_t type, int32_t size,
                                 const void *data, int32_t *done);
/* The address of the item's data inside the engine (null when absent), valid until the
   item is replaced or the context destroyed. */
CORVEX_API int DN_Context_GetItemPtr(TransactionContext *context, int32_t type,
                                     void **pointer);

/* (end of section) */

#ifdef __cplusplus
}
#endif

#endif /* CORVEX_CONTEXT_H */
