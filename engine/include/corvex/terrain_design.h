/* Corvex: Design surfaces and profiles. Part of corvex.h, which hosts include. */
#ifndef CORVEX_TERRAIN_DESIGN_H
#define CORVEX_TERRAIN_DESIGN_H

#include "corvex/base.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ==== Design surfaces and profiles ==== */

/* Projects the cut and fill slopes of the design model's hull (the sets of the design layer
   with their slope data, DN_PutSetSlopes) outward until they meet the ground model: a
   daylight point and a 2-point slope-line set at every hull vertex and the daylight sets
   between them, all on the design layer, each set given the smooth kind. The design layer
   must differ from the ground layer and be editable. The last daylight set and the number
   of daylight points. */
CORVEX_API int DN_DesignDtm(int32_t view, int32_t groundLayer, int32_t designLayer,
                            int32_t smoothKind, int32_t *lastSet, int32_t *count);

/* (end of section) */

#ifdef __cplusplus
}
#endif

#endif /* CORVEX_TERRAIN_DESIGN_H */
