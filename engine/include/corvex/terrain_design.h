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

/* Cuts the terrain models of the layers matching the filter (upper-cased; off layers left out
   when more than one matched, only the isolated layer while one is isolated, each with at
   least 3 points with an elevation in the view) along the line (x1, y1) - (x2, y2) and draws
   each as plines of (station, elevation) in the profile view (view 1) with the layer's
   colour. The layers cut, the profiles drawn and the aspect of the profile extents, width /
   (height + max(0.02 x height, 0.01)). A line shorter than 0.0001 draws nothing. */
CORVEX_API int DN_QuickProfile(int32_t view, const char *filter, double x1, double y1, double x2,
                               double y2, int32_t *layers, int32_t *profiles, double *aspect);

/* (end of section) */

#ifdef __cplusplus
}
#endif

#endif /* CORVEX_TERRAIN_DESIGN_H */
