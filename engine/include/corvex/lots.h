/* Corvex: Subdivision lots. Part of corvex.h, which hosts include. */
#ifndef CORVEX_LOTS_H
#define CORVEX_LOTS_H

#include "corvex/base.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ==== Subdivision lots ==== */

/* A lot layout and its history of lots: made by DN_PredAreaInit, passed back on every lot
   call, freed by DN_PredAreaDel. Messages of failed lots go to the host's message callback
   with code -1; DN_PredAreaBndry reports its code with the source tag "dn_utl". */
typedef struct LotLayout LotLayout;
typedef struct LotHistory LotHistory;

/* A new layout and history; -1 when memory runs out. */
CORVEX_API int DN_PredAreaInit(LotLayout **layout, LotHistory **history);
/* Frees both (either may be null) and deletes the layout's working boundary set. 0. */
CORVEX_API int DN_PredAreaDel(LotLayout *layout, LotHistory *history);
/* Builds (first call: from the frontage set's segment and the boundary set's segment) or
   extends the working boundary with the boundary set walked towards the pick point. -1
   when it cannot be made (the working boundary unchanged); *error holds a record code. */
CORVEX_API int DN_PredAreaBndry(double pickX, double pickY, LotLayout *layout,
                                int32_t frontageSet, int32_t frontageSegment,
                                int32_t boundarySet, int32_t boundarySegment, int32_t layer,
                                int32_t view, int32_t *error);
/* One lot request: mode 1 a lot at (x, y) with its side line at the bearing (radians
   counter-clockwise from +x), 2 as 3 with only area and frontage counted, 3 a lot at (x, y),
   4 count further lots (countOut: the number made), 5 a lot whose side line turns about the
   frontage corner nearest (x2, y2), 6 removes the last count lots. The six outputs get the
   last lot's area, frontage width and widths at the front setback, building depth, rear
   setback and rear. 0 unless the layer is locked; *error is 0 when the request succeeded. */
CORVEX_API int DN_PredArea(double x, double y, double x2, double y2, double bearing,
                           LotLayout *layout, LotHistory *history, int32_t mode, int32_t layer,
                           int32_t view, int32_t spare1, int32_t spare2, int32_t count,
                           double *area, double *frontageWidth, double *widthAtFrontSetback,
                           double *widthAtBuildingDepth, double *widthAtRearSetback,
                           double *widthAtRear, int32_t *countOut, int32_t *error);
/* The lot defaults: lot area, minimum frontage, minimum rear width, curve radius limit,
   front setback and minimum width for straight, large-radius and small-radius frontage, rear
   setback, minimum building width, building depth, square side lines, setback output ('P'
   plines, 'S' sets) and draw the new line only. */
CORVEX_API int DN_GetPredAreaDef(double *lotArea, double *minFrontage, double *minRearWidth,
                                 double *curveRadiusLimit, double *frontSetbackStraight,
                                 double *minWidthStraight, double *frontSetbackLargeCurve,
                                 double *minWidthLargeCurve, double *frontSetbackSmallCurve,
                                 double *minWidthSmallCurve, double *rearSetback,
                                 double *minBuildingWidth, double *buildingDepth,
                                 int32_t *squareSideLines, int32_t *setbackOutput,
                                 int32_t *drawNewLineOnly);
CORVEX_API int DN_SetPredAreaDef(double lotArea, double minFrontage, double minRearWidth,
                                 double curveRadiusLimit, double frontSetbackStraight,
                                 double minWidthStraight, double frontSetbackLargeCurve,
                                 double minWidthLargeCurve, double frontSetbackSmallCurve,
                                 double minWidthSmallCurve, double rearSetback,
                                 double minBuildingWidth, double buildingDepth,
                                 int32_t squareSideLines, int32_t setbackOutput,
                                 int32_t drawNewLineOnly);

/* (end of section) */

#ifdef __cplusplus
}
#endif

#endif /* CORVEX_LOTS_H */
