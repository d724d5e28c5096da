/* Corvex: Undo journal. Part of corvex.h, which hosts include. */
#ifndef CORVEX_UNDO_H
#define CORVEX_UNDO_H

#include "corvex/base.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ==== Undo journal ==== */

/* Every change to a record saves a before-image of it once per command into a ring owned
   by the project (100 commands' worth of records by default). Commands are numbered: a new
   command adds 256, a sub-step 1. A distance d covers the entries whose command number
   differs from the newest by less than d; 0 means 256 (one command with its sub-steps).
   Select before undoing or redoing: the selection records where the walk starts, selects
   the records it touches and counts them (-1 when the last command overran the ring). */

/* Empties the ring; n >= 0 gives it n entries (0 switches the journal off). */
CORVEX_API int DN_UndoInit(int32_t n);
/* -1 a sub-step, 0 a new command, any other value becomes the command number. */
CORVEX_API int DN_SetUndoCmd(int32_t value, int32_t *previous);
/* Switches saving on or off; writes the previous state. */
CORVEX_API int DN_SetUndoStatus(int32_t on, int32_t *previous);
/* Saves a before-image of the record; -1 when the copy failed (the journal is then off). */
CORVEX_API int DN_SaveUndoRec(int32_t record);
CORVEX_API int DN_SelectUndoRecs(int32_t distance, int32_t *count);
CORVEX_API int DN_UndoCommand(int32_t distance);
CORVEX_API int DN_SelectRedoRecs(int32_t distance, int32_t *count);
CORVEX_API int DN_RedoCommand(int32_t distance);

/* (end of section) */

#ifdef __cplusplus
}
#endif

#endif /* CORVEX_UNDO_H */
