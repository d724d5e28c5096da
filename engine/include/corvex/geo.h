/* Corvex: Geometry and COGO. Part of corvex.h, which hosts include. */
#ifndef CORVEX_GEO_H
#define CORVEX_GEO_H

#include "corvex/base.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ==== Geometry and COGO ==== */

/* Wendrel polylines (wendrel.h). Headers handed out by DN_NewWendrel, DN_ComputeWendrelRec,
   DN_OffsetWendrel, DN_CopyWendrel and DN_ComputeWendrelAtCp belong to the caller, who frees
   them only with DN_DeleteWendrel. Arrays of headers from DN_WendrelClipWendrel are read with
   DN_GetWendrel and freed with DN_FreeWendrels. Points are x, y, z triples. */
struct Wendrel;
struct WendrelNode;

/* Called after a point of a Wendrel node was moved to the node's coordinates. */
typedef void (*DN_PointMovedCallback)(int32_t point, double x, double y, double z);

/* ---- Elevations of the selected points by a grade from a reference. grade: a zenith angle
   (the elevation changes by the horizontal distance over its tangent); -1 when its tangent
   is 0 (a grade of 0 or pi). mode 7: elevation + grade as a height; mode 8 (or grade
   -9.99e29): unset. filter 0 all, 1 only points above the new elevation, 2 only below. */
CORVEX_API int DN_ModElevByPoint(double x, double y, double elevation, double grade,
                                 int32_t filter, int32_t mode, int32_t *count);
CORVEX_API int DN_ModElevByPlane(double x, double y, double elevation, double direction,
                                 double grade, int32_t filter, int32_t mode, int32_t *count);
CORVEX_API int DN_ModElevOnSet(double x, double y, double elevation, double grade,
                               int32_t setRecord, int32_t filter, int32_t mode, int32_t *count);

/* ---- Building and reading Wendrels */
CORVEX_API int DN_NewWendrel(struct Wendrel **out);
CORVEX_API int DN_AddLine2Wendrel(struct Wendrel *w, int32_t startIndex, int32_t endIndex,
                                  double sx, double sy, double sz, double ex, double ey,
                                  double ez);
CORVEX_API int DN_AddArc2Wendrel(struct Wendrel *w, int32_t direction, int32_t startIndex,
                                 int32_t curveId, int32_t endIndex, double sx, double sy,
                                 double sz, double cx, double cy, double cz, double ex,
                                 double ey, double ez, double radius);
CORVEX_API int DN_InsertArcWendrel(double cdx, double cdy, double cdz, double edx, double edy,
                                   double edz, struct Wendrel *w, struct WendrelNode *node,
                                   int32_t direction, int32_t runFlag, int32_t attr1,
                                   int32_t attr2, int32_t attr3, int32_t curveId,
                                   int32_t index, int32_t spare, const char *text,
                                   struct WendrelNode **result);
CORVEX_API int DN_AddParabola2Wendrel(double sx, double sy, double sz, double px, double py,
                                      double pz, double ex, double ey, double ez,
                                      double length1, double length2, struct Wendrel *w,
                                      int32_t index);
/* The Wendrel of a pline or set record, stationed from its begin station when asked and
   extended at both ends by hidden tangents when extension > 0. */
CORVEX_API int DN_ComputeWendrelRec(int32_t record, int32_t withStations, double extension,
                                    double *beginStation, double *endStation,
                                    struct Wendrel **out);
CORVEX_API int DN_StationWendrel(double beginStation, struct Wendrel *w, double *endStation);
CORVEX_API int DN_StationWendrelRec(int32_t record, struct Wendrel *w, int32_t *error,
                                    double *beginStation, double *endStation);
CORVEX_API int DN_DeleteWendrel(struct Wendrel *w);
/* where: 1 inside, 0 on the boundary, -1 outside. */
CORVEX_API int DN_PointInWendrel(struct Wendrel *w, double x, double y, int32_t *where);
CORVEX_API int DN_AreaOfWendrel(struct Wendrel *w, double *area, double *centreX,
                                double *centreY, int32_t *clockwise);
CORVEX_API int DN_OffsetWendrel(struct Wendrel *w, double offset, struct Wendrel **out);
CORVEX_API int DN_ExtendWendrel(struct Wendrel *w, double length);
/* chordCounts: one entry per segment class (8 entries). */
CORVEX_API int DN_LinearizeWendrel(const int32_t *chordCounts, int32_t maximumChords,
                                   struct Wendrel *w);
/* params: 7 curve parameters of the control point, in and out. */
CORVEX_API int DN_ComputeWendrelAtCp(double *params, int32_t record, int32_t controlPoint,
                                     int32_t curveOnly, struct Wendrel **out);
/* Pline (3) or set (5) records and their points from a copy of w; record: the last made. */
CORVEX_API int DN_WendrelToRec(struct Wendrel *w, int32_t alwaysNewPoints,
                               DN_PointMovedCallback moved, int32_t explodeMode,
                               int32_t templateRecord, int32_t replace, int32_t targetType,
                               int32_t view, int32_t layer, int32_t colour, int32_t linetype,
                               int32_t *record);
/* The pline record DN_WendrelToRec makes (always new points, no explode, no template, target
   3) from a Wendrel of visible lines through count points (x, y, z triples), without the
   Wendrel; record: 0 when every segment has no length or the pline is degenerate. */
CORVEX_API int DN_LinesToPlineRec(const double *xyz, int32_t count, int32_t view, int32_t layer,
                                  int32_t colour, int32_t linetype, int32_t *record);
CORVEX_API int DN_LocatePointFromWendrel(struct Wendrel *w, double x, double y,
                                         struct WendrelNode **node, double *foot,
                                         double *parameter, double *station, double *offset);
CORVEX_API int DN_LocateXWendrel(double x, double y, struct Wendrel *w, double *yOut,
                                 double *zOut, struct WendrelNode **node, int32_t *onLine);
CORVEX_API int DN_OverlappingWendrel(struct Wendrel *w, struct WendrelNode **node1,
                                     struct WendrelNode **node2, int32_t *found);
CORVEX_API int DN_LocateStationOnWendrel(struct Wendrel *w, double station,
                                         struct WendrelNode **node, double *point,
                                         double *parameter, double *normalX, double *normalY);
CORVEX_API int DN_BreakWendrelAtStation(struct Wendrel *w, double station,
                                        struct WendrelNode **node);
CORVEX_API int DN_PointBreakWendrel(struct Wendrel *w, double x, double y,
                                    struct WendrelNode **node, double *breakPoint);
CORVEX_API int DN_WendrelHead(struct Wendrel *w, struct WendrelNode **first,
                              struct WendrelNode **last);
/* Of the segment starting at the node: class, direction + 1, visible, break mark. */
CORVEX_API int DN_WendrelNode(struct WendrelNode *node, int32_t *segmentClass,
                              int32_t *directionCode, int32_t *visible, int32_t *breakMark,
                              int32_t *index, int32_t *secondCode, struct WendrelNode **previous,
                              struct WendrelNode **next, double *x, double *y, double *z,
                              double *station);
/* Without a node: the extents (min x, min y in start; max x, max y in end) and nothing else. */
CORVEX_API int DN_WendrelSegment(struct Wendrel *w, struct WendrelNode *node,
                                 int32_t *startCode, int32_t *bodyCode, int32_t *endCode,
                                 double *start, double *curvePoint, double *end,
                                 double *startStation, double *curveLength, double *value1,
                                 double *value2, int32_t *segmentClass, int32_t *direction,
                                 int32_t *startIndex, int32_t *curveId, int32_t *endIndex);
CORVEX_API int DN_FormSegmentWendrel(double px, double py, double pz, double value1,
                                     double value2, double length, struct Wendrel *w,
                                     struct WendrelNode *node, int32_t segmentClass,
                                     int32_t direction, int32_t curveId);
/* result: a header of the caller's, initialised here. */
CORVEX_API int DN_WendrelXWendrel(struct Wendrel *w1, struct Wendrel *w2,
                                  struct Wendrel *result);
CORVEX_API int DN_WendrelClipWendrel(struct Wendrel *boundary, struct Wendrel *w,
                                     struct Wendrel **pieces, int32_t *pieceCount);
CORVEX_API int DN_ClosestWendrelXWendrel(double x, double y, struct Wendrel *w1,
                                         struct Wendrel *w2, double *parameter1,
                                         double *parameter2, double *xOut, double *yOut,
                                         struct WendrelNode **node1, struct WendrelNode **node2,
                                         int32_t *found);
CORVEX_API int DN_PointOnWendrel(struct Wendrel *w, struct WendrelNode *node, double parameter,
                                 double *x, double *y, double *z, double *tangentX,
                                 double *tangentY);
CORVEX_API int DN_HideWendrel(struct Wendrel *boundary, struct Wendrel *w, int32_t side,
                              int32_t *changed, int32_t *broken);
/* Element i of an array from DN_WendrelClipWendrel; -1 for an index outside the array or an
   array the engine did not hand out. */
CORVEX_API int DN_GetWendrel(struct Wendrel *array, int32_t i, struct Wendrel **out);
/* Not available: always -1; no argument is read. */
CORVEX_API int DN_GetPolyArray(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5,
                               int32_t a6);
CORVEX_API int DN_CopyWendrel(struct Wendrel *w, struct Wendrel **out);
CORVEX_API int DN_JoinWendrel(struct Wendrel *w1, struct Wendrel *w2);
CORVEX_API int DN_DeleteNodeWendrel(struct Wendrel *w, struct WendrelNode *node);
CORVEX_API int DN_GetHeaderWendrel(struct Wendrel *w, double *minX, double *minY, double *maxX,
                                   double *maxY, double *curveDefinition, int32_t *modified,
                                   int32_t *nodeCount, int32_t *attr1, int32_t *attr2,
                                   int32_t *index, int32_t *attr3);
CORVEX_API int DN_PutHeaderWendrel(struct Wendrel *w, double curveDefinition, int32_t modified,
                                   int32_t attr1, int32_t attr2, int32_t index, int32_t attr3);
CORVEX_API int DN_GetWendrelNode(struct Wendrel *w, int32_t position, struct WendrelNode **out);
CORVEX_API int DN_GetWendrelNodeIndex(struct Wendrel *w, struct WendrelNode *node,
                                      int32_t *position);
/* text: at least 81 bytes, or null. */
CORVEX_API int DN_GetPointWendrel(struct Wendrel *w, struct WendrelNode *node, int32_t spare,
                                  double *x, double *y, double *z, int32_t *visible,
                                  int32_t *attr1, int32_t *attr2, int32_t *attr3, int32_t *index,
                                  int32_t *secondCode, char *text);
CORVEX_API int DN_GetLineWendrel(struct Wendrel *w, struct WendrelNode *node, int32_t textSize,
                                 double *sx, double *sy, double *sz, double *ex, double *ey,
                                 double *ez, double *dx, double *dy, double *dz,
                                 int32_t *visible, int32_t *attr1, int32_t *attr2,
                                 int32_t *attr3, char *text);
CORVEX_API int DN_FindCurveWendrel(struct Wendrel *w, int32_t n, struct WendrelNode **firstNode,
                                   struct WendrelNode **lastNode);

/* ---- Editing Wendrels */
CORVEX_API int DN_InsertPointWendrel(double x, double y, double z, struct Wendrel *w,
                                     struct WendrelNode *node, int32_t visible, int32_t attr1,
                                     int32_t attr2, int32_t attr3, int32_t index, int32_t spare,
                                     const char *text, struct WendrelNode **newNode,
                                     int32_t *error);
CORVEX_API int DN_InsertLineWendrel(double dx, double dy, double dz, struct Wendrel *w,
                                    struct WendrelNode *node, int32_t runFlag, int32_t visible,
                                    int32_t attr1, int32_t attr2, int32_t attr3, int32_t index,
                                    int32_t spare, const char *text,
                                    struct WendrelNode **newNode, int32_t *error);
CORVEX_API int DN_EditPointWendrel(double x, double y, double z, struct Wendrel *w,
                                   struct WendrelNode *node, int32_t visible, int32_t attr1,
                                   int32_t attr2, int32_t attr3, int32_t index,
                                   int32_t secondCode, int32_t spare, const char *text,
                                   int32_t *error);
CORVEX_API int DN_EditLineWendrel(double dx, double dy, double dz, struct Wendrel *w,
                                  struct WendrelNode *node, int32_t runFlag, int32_t visible,
                                  int32_t attr1, int32_t attr2, int32_t attr3);
CORVEX_API int DN_DeletePointWendrel(struct Wendrel *w, struct WendrelNode *node);
CORVEX_API int DN_DeleteLineWendrel(struct Wendrel *w, struct WendrelNode *node1,
                                    struct WendrelNode *node2, int32_t runFlag);
CORVEX_API int DN_FreeWendrels(struct Wendrel *array, int32_t count);
CORVEX_API int DN_ReverseWendrel(struct Wendrel *w);
CORVEX_API int DN_IsWendrelClosed(struct Wendrel *w, int32_t *closed);
/* angle: radians counter-clockwise. */
CORVEX_API int DN_WendrelPropagateChange(double dx, double dy, double angle, struct Wendrel *w,
                                         struct WendrelNode *node);

/* ---- Coordinate geometry. Directions in radians counter-clockwise from +x. */
/* Direction (in (-3pi/2, pi/2]) and plan distance from the first point to the second. */
CORVEX_API int DN_Inverse(double x1, double y1, double x2, double y2, double *direction,
                          double *distance);
/* zenith in radians (-2pi when an elevation is unset: code 12 and the plan distance; else
   code 13 and the slope distance). */
CORVEX_API int DN_Inverse3d(double x1, double y1, double z1, double x2, double y2, double z2,
                            double *direction, double *zenith, double *distance, int32_t *code);
CORVEX_API int DN_Traverse(double x, double y, double direction, double distance, double *xOut,
                           double *yOut);
/* code 12: the distance is horizontal, else slope. */
CORVEX_API int DN_Traverse3d(double x, double y, double z, double direction, double distance,
                             double zenith, int32_t code, double *xOut, double *yOut,
                             double *zOut);
/* theta in radians. */
CORVEX_API int DN_ParametersOfSpiral(double definition, double radius1, double radius2,
                                     double length, double *theta, double *x, double *y,
                                     double *longTangent, double *shortTangent, double *shift,
                                     double *k);
/* elements: R, L, theta (radians), A, LC, LT, ST; known: one flag per element. */
CORVEX_API int DN_SpiralSolution(double definition, const int32_t *known,
                                 const double *elements, double *radius, double *length);
CORVEX_API int DN_ThreePtCurveRp(double x1, double y1, double x2, double y2, double x3,
                                 double y3, double *centreX, double *centreY);
CORVEX_API int DN_TwoPointOneLineRp(double x1, double y1, double direction, double x2,
                                    double y2, double *centreX, double *centreY);
/* direction +1 clockwise, -1 counter-clockwise; failed 1 when the arc has no PI. */
CORVEX_API int DN_PiOfArc(double startX, double startY, double centreX, double centreY,
                          double endX, double endY, int32_t direction, double *x, double *y,
                          int32_t *failed);
/* The tangent point on the first circle of the common tangent nearest (*x, *y). */
CORVEX_API int DN_ClosestTangentToCurve(double centre1X, double centre1Y, double radius1,
                                        double centre2X, double centre2Y, double radius2,
                                        double *x, double *y, int32_t mode);
/* elements: R, C, L, delta (radians), T, M, E; known: one flag per element. */
CORVEX_API int DN_CurveSolution(const double *elements, const int32_t *known, double *radius,
                                double *delta);
/* plane: four doubles a, b, c, d of ax + by + cz + d = 0, freed with DN_DeletePlane. */
CORVEX_API int DN_GetPlane(double x1, double y1, double z1, double x2, double y2, double z2,
                           double x3, double y3, double z3, double **plane);
CORVEX_API int DN_GetElevOnPlane(double x, double y, const double *plane, double *elevation);
CORVEX_API int DN_DeletePlane(double *plane);

/* (end of section) */

#ifdef __cplusplus
}
#endif

#endif /* CORVEX_GEO_H */
