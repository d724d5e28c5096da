/* Corvex: Terrain models and drainage. Part of corvex.h, which hosts include. */
#ifndef CORVEX_TERRAIN_H
#define CORVEX_TERRAIN_H

#include "corvex/base.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ==== Terrain models and drainage ==== */

/* (end of section) */

#ifdef __cplusplus
}
#endif

#endif /* CORVEX_TERRAIN_H */
