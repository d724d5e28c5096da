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

/* Cuts the same layers' models along the alignment record (a pline or set) from the start to
   the end station and draws them in the profile view on the profile layer (editable). Mode
   'B' drapes the alignment; any other mode puts control points at the start station, every
   interval (none when the interval is 0 or less), the alignment's nodes with the node flag,
   and the end station. The profiles drawn, the layers cut and whether a control point could
   not be located on the alignment record's own grouped record. */
CORVEX_API int DN_CutProfiles(int32_t record, const char *filter, int32_t profileLayer,
                              int32_t mode, int32_t nodeFlag, double interval,
                              double startStation, double endStation, int32_t *profiles,
                              int32_t *layers, int32_t *notLocated);
/* Copies model B and the points of model A outside B's hull to the output layer (editable),
   with A's and B's lines, A's clipped at B's hull. startPointB: a point of B's hull. */
CORVEX_API int DN_MergeDtm(int32_t view, int32_t layerA, int32_t layerB, int32_t outputLayer,
                           int32_t startPointB);
/* Joins models A and B (both editable) along the match line between control point
   `firstControlPoint` and the next of the record: lines crossing it are broken there, points
   beyond it on the other model's side purged, points nearer than `distance` eased toward the
   other model, and a point "MatchLn" made on each layer at every node of the line. The number
   of points adjusted. */
CORVEX_API int DN_EdgeMatchDtm(double distance, int32_t layerA, int32_t layerB,
                               int32_t matchRecord, int32_t firstControlPoint,
                               int32_t differenceFlag, int32_t *adjusted);

/* (end of section) */

#ifdef __cplusplus
}
#endif

#endif /* CORVEX_TERRAIN_DESIGN_H */
