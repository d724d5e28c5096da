/* Corvex: Engine load, slots and frame. Part of corvex.h, which hosts include. */
#ifndef CORVEX_ENGINE_H
#define CORVEX_ENGINE_H

#include "corvex/base.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ==== Engine load, slots and frame ==== */

/* Takes and releases the engine lock: waits until the engine is idle. */
CORVEX_API int DN_NoOP(void);
/* Writes the engine version (423). */
CORVEX_API int DN_GetEngineVersion(int32_t *version);
/* Writes the database version kept with the current project. */
CORVEX_API int DN_GetDbaseVersion(int32_t *version);
/* Stores the host's version numbers; they go into the project file header. */
CORVEX_API int DN_SetAppVersion(int16_t major, int16_t minor);
/* Dirty counter: 0 when unchanged since the last read or write. */
CORVEX_API int DN_IsProjectDirty(int32_t *dirty);
CORVEX_API int DN_SetDirtyFlag(int32_t value);

/* (end of section) */

#ifdef __cplusplus
}
#endif

#endif /* CORVEX_ENGINE_H */
