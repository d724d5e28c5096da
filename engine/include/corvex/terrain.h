/* Corvex: Terrain models and drainage. Part of corvex.h, which hosts include. */
#ifndef CORVEX_TERRAIN_H
#define CORVEX_TERRAIN_H

#include "corvex/base.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ==== Terrain models and drainage ==== */

struct Wendrel;

/* Location from a model point: the vertex reached (pass it as the next start), the triangle's
   other two points, the duplicate and inside flags and the surface elevation (-9.99e29 when
   outside or when the start point's layer holds no linked model). -1 only when the start
   point names no point. */
CORVEX_API int DN_GetDtmElevation(int32_t start, double x, double y, int32_t *vertex,
                                  int32_t *second, int32_t *third, int32_t *duplicate,
                                  int32_t *inside, double *z);
/* Mode 1 drapes the Wendrel over the model from the start point (a node at every edge
   crossed, the flat runs filtered again, parts outside invisible); the count of visible
   nodes. Modes 0 and 2 slice the parts inside the closed boundary (a node at every edge
   crossed; 2 only where the Wendrel's own 3D line meets the surface; 3 the trace of the
   slicing plane the last inclined-plane slice left, along each segment). The boundary must
   be given. Other modes give -1. */
CORVEX_API int DN_WendrelSliceDtm(int32_t mode, struct Wendrel *boundary, struct Wendrel *w,
                                  int32_t *count, int32_t start);
/* Deletes the chain of section points ending at `point`. */
CORVEX_API int DN_FreeSlicePts(int32_t point);

/* Model links of a point (0 = every layer for DN_RemoveDtmLinks). Link indices are 1-based. */
CORVEX_API int DN_RemoveDtmLinks(int32_t layer);
CORVEX_API int DN_NumLinksAtPnt(int32_t point, int32_t *count);
CORVEX_API int DN_LinkPnt(int32_t point, int32_t link, int32_t *other);
CORVEX_API int DN_IsBreakLink(int32_t point, int32_t link, int32_t *answer);
CORVEX_API int DN_GetSmoothLink(int32_t point, int32_t link, int32_t *kind);
CORVEX_API int DN_TrianglesAroundPnt(int32_t point, int32_t *count);
/* The triangle of the point and its links `link` and `link` + 1: its plan area, its steepest
   slope and that slope's plan direction. */
CORVEX_API int DN_GetTriSlope(int32_t point, int32_t link, double *area, double *slope,
                              double *ux, double *uy);
/* The selected points onto the surface through the hinge (x1, y1, z1)-(x2, y2, z2) with the
   slopes on its right and left (relative: shifted by it). */
CORVEX_API int DN_SurfaceRotate(double x1, double y1, double z1, double x2, double y2,
                                double z2, double rightSlope, double leftSlope,
                                int32_t relative);

/* Contours of the model on a layer, from the contour settings, as PLINE records on the minor
   and major layer in the view (labels as TEXT records beside them); one contour at an
   elevation, major when `major` is nonzero. -1 for a locked layer (message 160, nothing
   made) or a failed run, reported with module "dn_dtm". */
CORVEX_API int DN_GenerateContours(int32_t view, int32_t dtmLayer, int32_t minorLayer,
                                   int32_t majorLayer);
CORVEX_API int DN_GenerateContourAtElev(int32_t view, int32_t dtmLayer, int32_t minorLayer,
                                        int32_t majorLayer, int32_t major, double elevation);
/* A label on a contour record at the foot of (x, y); with the gap setting the record is
   written again with the gap. Every selected record is labelled where the line between the
   two points meets it. */
CORVEX_API int DN_LabelContourPoint(double x, double y, double z, int32_t record);
CORVEX_API int DN_LabelContourCross(double x1, double y1, double z1, double x2, double y2,
                                    double z2);
/* The isopach of the second layer's model over the first's (first below 0: a level plane
   at `plane`) as points on the output layer at the thickness, coloured by its sign (0 or
   less: the project's colours), inside the boundary record when above 0; the lowest and
   highest elevation of the two surfaces met. -1 for a locked output layer or a boundary
   that crosses itself (a message to the host). Only the surfaces' vertices become points
   so far. */
CORVEX_API int DN_ComputeDtmIsopach(int32_t view, int32_t first, int32_t second, int32_t output,
                                    int32_t boundary, int32_t negativeColour,
                                    int32_t positiveColour, double plane, double *lowest,
                                    double *highest);
/* Volumes of the thickness model on a layer: method 0 the totals, 1 bands of `band` from
   0, 2 the slices between the levels from `from` to `to` (every base + k x interval at
   least 0.0001 inside them) over the model on the second layer. The areas and volumes of
   the negative and positive parts; two lists whose entry 0 is the total and 1..n the bands
   or slices, handed over (engine memory, returned through DN_GetVolLevels) when they hold
   2 entries or more, else null; the counts are the lists' entries. */
CORVEX_API int DN_ComputeDtmVolumes(int32_t view, int32_t layer, int32_t method, double band,
                                    int32_t secondLayer, double from, double to, double base,
                                    double levelInterval, double *negativeArea,
                                    double *positiveArea, double *negativeVolume,
                                    double *positiveVolume, double **negative,
                                    int32_t *negativeCount, double **positive,
                                    int32_t *positiveCount);
/* Copies `count` entries of a list DN_ComputeDtmVolumes handed over into `buffer` and frees
   the list (a count of 1 copies and frees nothing); -1 for any other pointer or a count
   beyond the list. */
CORVEX_API int DN_GetVolLevels(double *levels, int32_t count, double *buffer);

/* Terrain queries located from a model point `start` (checked). The spot elevation: -1
   outside (z untouched). Along a line: round(length / step) + 1 values (at most `maximum`),
   the default outside; *startOut the vertex the first inside position reached. At the
   positions a callback hands out (0 compute, 1 the default, else stop: *count cut to that
   index and -1), as floats when `size` is 4, else doubles. */
CORVEX_API int DN_ComputeDtmSpot(double x, double y, double reserved, int32_t start, double *z);
CORVEX_API int DN_ComputeDtmGridLine(double x1, double y1, double x2, double y2, double step,
                                     double fallback, int32_t maximum, int32_t start,
                                     int32_t *startOut, float *values);
CORVEX_API int DN_ComputeDtmGridFn(int32_t reserved, int32_t start, int32_t *count,
                                   int (*position)(int32_t i, double *x, double *y), int32_t size,
                                   double fallback, void *values);
/* A grid of points on `layer` over the model (angle in radians from +x), inside the boundary
   when given; with `sets` row and column sets, with `breaklines` the model's sets copied and
   the grid lines sliced on break links. Reports with module "dn_dtm". */
CORVEX_API int DN_ComputeDtmGrid(double rowSpacing, double columnSpacing, double originX,
                                 double originY, double angle, struct Wendrel *boundary,
                                 int32_t view, int32_t reserved, int32_t layer, int32_t start,
                                 int32_t sets, int32_t breaklines);
/* Plan and surface areas of the layer's triangles in `count` slope classes (`table`: slope
   percentages from the steepest boundary down). */
CORVEX_API int DN_DtmSlopeArea(const double *table, int32_t layer, int32_t count, double *plan,
                               double *surface);
/* Selected points without an elevation inside the layer's model take its elevation. */
CORVEX_API int DN_ModelDtmPts(int32_t layer, int32_t *count);
/* Where the ray from a point record (direction from +x and vertical angle in radians) first
   meets the model: a point on the result layer (24 the base has no elevation, 34 no hit). */
CORVEX_API int DN_ModelDtmShot(double direction, double vertical, int32_t dtmLayer,
                               int32_t baseRecord, int32_t resultLayer, char mode, int32_t *hit);

/* (end of section) */

#ifdef __cplusplus
}
#endif

#endif /* CORVEX_TERRAIN_H */
