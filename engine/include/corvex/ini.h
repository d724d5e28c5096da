/* Corvex: INI settings and search path. Part of corvex.h, which hosts include. */
#ifndef CORVEX_INI_H
#define CORVEX_INI_H

#include "corvex/base.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ==== INI settings and search path ==== */

/* Re-reads the engine's INI files over the current values. */
CORVEX_API int DN_UpdateIni(void);
/* Reads a value of the server INI ("v5server.ini") into the buffer (empty when absent). */
CORVEX_API int DN_ReadIni(const char *section, const char *key, int32_t size, int32_t *length,
                          char *buffer);
/* Writes a value into the server INI; result 1 written, 0 not. */
CORVEX_API int DN_WriteIni(const char *section, const char *key, int32_t unused,
                           const char *value, int32_t *result);

/* (end of section) */

#ifdef __cplusplus
}
#endif

#endif /* CORVEX_INI_H */
