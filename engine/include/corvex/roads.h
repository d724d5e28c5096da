/* Corvex: Road design. Part of corvex.h, which hosts include. */
#ifndef CORVEX_ROADS_H
#define CORVEX_ROADS_H

#include "corvex/base.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ==== Road design ==== */

/* (end of section) */

#ifdef __cplusplus
}
#endif

#endif /* CORVEX_ROADS_H */
