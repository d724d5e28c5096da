/* Wendrel: the polyline of typed segments (lines, arcs, spirals, B-spline and Overhauser
   spans, parabolas) built on the Fenlow primitives. Nodes belong to the library; headers
   belong to the caller. Every function that allocates reports through a trailing int error
   out-parameter: 0 success, 1 out of memory (2 a value out of range where a function says so). */
#ifndef WENDREL_H
#define WENDREL_H

#include <stdint.h>

#include "fenlow.h"

#if defined(WENDREL_BUILD)
#define WENDREL_API __attribute__((visibility("default")))
#else
#define WENDREL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ==== Data model ==== */

/* Error outputs. */
#define WDRL_OK 0
#define WDRL_ERROR_MEMORY 1
#define WDRL_ERROR_RANGE 2 /* a curve definition outside -327.68 .. 327.67 */

/* A node text holds at most WDRL_TEXT_MAX characters; longer texts are cut when stored, so a
   buffer of WDRL_TEXT_SIZE bytes always holds a node's text with its terminator. */
#define WDRL_TEXT_MAX 80
#define WDRL_TEXT_SIZE (WDRL_TEXT_MAX + 1)

/* Coincidence and length tolerance; an elevation below WDRL_NO_ELEVATION_LIMIT means none. */
#define WDRL_TOLERANCE 0.0001
#define WDRL_NO_ELEVATION (-9.99e29)
#define WDRL_NO_ELEVATION_LIMIT (-9.99e7)

/* Node flag word. segmentClass, direction and visible describe the segment that starts at the
   node; attr1..attr3 describe the segment that ends at it. */
#define WDRL_FLAG_CLASS_MASK 0x0000000Fu     /* bits 0-3: WendrelClass */
#define WDRL_FLAG_DIRECTION_SHIFT 4          /* bits 4-5: direction + 1 */
#define WDRL_FLAG_DIRECTION_MASK 0x00000030u
#define WDRL_FLAG_VISIBLE 0x00000040u        /* bit 6 */
#define WDRL_FLAG_BREAK 0x00000080u          /* bit 7: spline control points stop here */
#define WDRL_FLAG_USER 0x00000100u           /* bit 8: the caller's flag */
#define WDRL_FLAG_MARK 0x00000200u           /* bit 9: work mark */
#define WDRL_FLAG_ATTR1_SHIFT 10             /* bits 10-14 */
#define WDRL_FLAG_ATTR1_MASK 0x00007C00u
#define WDRL_FLAG_ATTR2_SHIFT 15             /* bits 15-19 */
#define WDRL_FLAG_ATTR2_MASK 0x000F8000u
#define WDRL_FLAG_ATTR3_SHIFT 20             /* bits 20-24 */
#define WDRL_FLAG_ATTR3_MASK 0x01F00000u
#define WDRL_FLAG_ATTR_BITS 0x1Fu            /* width of one attribute */

/* Values of segmentClass. 0, 1 and 8-15 are never set by the library. */
typedef enum WendrelClass {
  WDRL_CLASS_LINE = 2,
  WDRL_CLASS_ARC = 3,
  WDRL_CLASS_SPIRAL = 4,
  WDRL_CLASS_BSPLINE = 5,
  WDRL_CLASS_PARABOLA = 6,
  WDRL_CLASS_OVERHAUSER = 7
} WendrelClass;

/* Codes of the start, body and end of a segment, for labelling its points. */
typedef enum WendrelPointCode {
  WDRL_CODE_LINE_LINE = 0,       /* joint of two lines, the node on its neighbours' chord */
  WDRL_CODE_ON_LINE = 1,
  WDRL_CODE_LINE_ARC = 2,        /* line to arc or parabola */
  WDRL_CODE_ARC_LINE = 3,        /* arc or parabola to line */
  WDRL_CODE_ON_ARC = 4,
  WDRL_CODE_LINE_SPIRAL = 5,
  WDRL_CODE_SPIRAL_ARC = 6,
  WDRL_CODE_SPIRAL_SPIRAL = 7,   /* two spirals turning the same way */
  WDRL_CODE_ARC_SPIRAL = 8,
  WDRL_CODE_SPIRAL_LINE = 9,
  WDRL_CODE_UNUSED = 10,
  WDRL_CODE_ON_SPIRAL = 11,      /* on a spiral or parabola */
  WDRL_CODE_BSPLINE = 12,
  WDRL_CODE_OVERHAUSER = 13
} WendrelPointCode;

/* Curve data of a curved segment.
   arc: centre, radius, radius, central angle x radius x pi / 180;
   spiral: PI, radius at start, radius at end, length;
   parabola: PI, first and second tangent length, their sum;
   splines: zero point and values, span length. */
typedef struct WendrelCurveData {
  GEO_Point3d point;
  double value1;
  double value2;
  double length;
  int32_t curveId;
  uint32_t spare;
} WendrelCurveData;

typedef struct WendrelNode {
  struct WendrelNode *prev;
  struct WendrelNode *next;
  GEO_Point3d point;
  GEO_Rect extents;        /* of the segment that starts here */
  uint32_t flags;
  int32_t index;           /* the caller's point number; -1 for made-up nodes */
  uint32_t code;
  double station;
  void *link;              /* the caller's link */
  WendrelCurveData *curve; /* null for lines */
  char *text;              /* owned by the node; null when there is none */
} WendrelNode;

/* The header. Storage belongs to the caller; initialise it before use. */
typedef struct Wendrel {
  WendrelNode *first;
  WendrelNode *last;
  WendrelNode *cursor;
  GEO_Rect extents;
  int32_t count;
  int16_t color;           /* default 15 */
  int16_t linetype;        /* default 0 */
  int16_t fillColor;       /* default -1 */
  int16_t curveDefinition; /* definition x 100, rounded half away from zero */
  int32_t netAvailable;
  int32_t index;           /* default -1 */
  uint32_t mod;
} Wendrel;

/* The read record of one segment. The record of the last node is the closing chord to the
   first node, with visible 0. */
typedef struct WendrelSegment {
  int32_t curveDefinition; /* the header's stored x100 integer */
  int32_t visible;
  int32_t segmentClass;
  int32_t direction;       /* -1, 0, +1 */
  int32_t attr1, attr2, attr3;
  int32_t startIndex;
  int32_t curveId;
  int32_t endIndex;
  uint32_t startCode;
  uint32_t curveSpare;
  uint32_t endCode;
  int32_t controlCount;    /* 4 for spline spans, else 0 */
  GEO_Point3d start;
  GEO_Point3d curvePoint;
  GEO_Point3d end;
  GEO_Point3d control[4];
  double value1, value2;
  double length;
  double startStation, endStation;
  void *startLink;
  void *endLink;
  GEO_Rect extents;
} WendrelSegment;

/* Header and reading. */
WENDREL_API void WDRL_InitializeWendrel(Wendrel *w);
WENDREL_API void WDRL_GetHeaderWendrel(const Wendrel *w, int32_t *index, double *curveDefinition,
                                       int32_t *count, int32_t *color, int32_t *linetype,
                                       int32_t *fillColor, uint32_t *mod, GEO_Rect *extents);
/* error 2 (nothing stored) for a definition that does not fit the x100 16-bit field. */
WENDREL_API void WDRL_PutHeaderWendrel(Wendrel *w, int32_t index, double curveDefinition,
                                       int16_t color, int16_t linetype, int16_t fillColor,
                                       uint32_t mod, int *error);

WENDREL_API WendrelNode *WDRL_NodePrevWendrel(const Wendrel *w, const WendrelNode *node);
WENDREL_API WendrelNode *WDRL_NodeNextWendrel(const Wendrel *w, const WendrelNode *node);
WENDREL_API double WDRL_StationNodeWendrel(const WendrelNode *node);
WENDREL_API int WDRL_ClassSegmentWendrel(const Wendrel *w, const WendrelNode *node);
WENDREL_API int WDRL_VisibleSegmentWendrel(const Wendrel *w, const WendrelNode *node);
WENDREL_API int WDRL_VisibleNodeWendrel(const Wendrel *w, const WendrelNode *node);
WENDREL_API int WDRL_VisibleWendrel(const Wendrel *w);
WENDREL_API int WDRL_GetMinmaxVisibleWendrel(const Wendrel *w, GEO_Rect *extents);
WENDREL_API int WDRL_ClosedWendrel(const Wendrel *w);
WENDREL_API int WDRL_SplinedWendrel(const Wendrel *w);
WENDREL_API void WDRL_GetEndpointWendrel(const Wendrel *w, const WendrelNode *node,
                                         GEO_Point3d *point);
/* text: a buffer of at least WDRL_TEXT_SIZE bytes, or null. */
WENDREL_API int WDRL_GetPointWendrel(const Wendrel *w, const WendrelNode *node,
                                     GEO_Point3d *point, int *visible, int *attr1, int *attr2,
                                     int *attr3, int32_t *index, uint32_t *code, char *text);
WENDREL_API int WDRL_GetLineWendrel(const Wendrel *w, const WendrelNode *node,
                                    GEO_Point3d *start, GEO_Point3d *end, GEO_Point3d *delta,
                                    int *visible, int *attr1, int *attr2, int *attr3);
WENDREL_API void WDRL_GetSegmentWendrel(const Wendrel *w, const WendrelNode *node,
                                        WendrelSegment *segment);
WENDREL_API int WDRL_ZeroSegmentWendrel(const Wendrel *w, const WendrelNode *node);
WENDREL_API int WDRL_FindVisibilityWendrel(const Wendrel *w, int visible, WendrelNode *start,
                                           WendrelNode **found);
WENDREL_API WendrelNode *WDRL_FindIndexWendrel(const Wendrel *w, int32_t index);
WENDREL_API int WDRL_FindCurveWendrel(const Wendrel *w, int n, WendrelNode **firstNode,
                                      WendrelNode **lastNode);
WENDREL_API int WDRL_StationOnWendrel(const Wendrel *w, const double *station);
WENDREL_API int WDRL_FindStationWendrel(Wendrel *w, const double *station, WendrelNode **found);
WENDREL_API void WDRL_ClassifySegmentWendrel(const Wendrel *w, const WendrelNode *node,
                                             int *startCode, int *bodyCode, int *endCode);
WENDREL_API int WDRL_LrLabelWendrel(const Wendrel *w, const WendrelNode *node, int defaultSide);
WENDREL_API void WDRL_ReverseSegment(WendrelSegment *segment);

/* (end of section) */


/* ==== Construction ==== */

/* Nodes. */
WENDREL_API WendrelNode *WDRL_InsertNodeWendrel(Wendrel *w, WendrelNode *after, int32_t index,
                                                const GEO_Point3d *point, int *error);
/* Texts longer than WDRL_TEXT_MAX characters are cut to it. */
WENDREL_API void WDRL_PutDescriptionNodeWendrel(WendrelNode *node, const char *text,
                                                int *error);
WENDREL_API void WDRL_DeleteNodeWendrel(Wendrel *w, WendrelNode *node);
WENDREL_API int WDRL_DeletePointWendrel(Wendrel *w, WendrelNode *node);
WENDREL_API WendrelNode *WDRL_InsertPointWendrel(Wendrel *w, WendrelNode *after,
                                                 const GEO_Point3d *point, int visible,
                                                 int attr1, int attr2, int attr3, int32_t index,
                                                 const char *text, int *error);
WENDREL_API WendrelNode *WDRL_InsertLineWendrel(int mode, Wendrel *w, WendrelNode *after,
                                                const GEO_Point3d *vector, int visible,
                                                int attr1, int attr2, int attr3, int32_t index,
                                                const char *text, int *error);
WENDREL_API WendrelNode *WDRL_InsertArcWendrel(int mode, Wendrel *w, WendrelNode *after,
                                               const GEO_Point3d *centreVector,
                                               const GEO_Point3d *endVector, int direction,
                                               int attr1, int attr2, int attr3, int32_t curveId,
                                               int32_t index, const char *text, int *error);
WENDREL_API int WDRL_FilterOutNodeWendrel(Wendrel *w, WendrelNode *node, double tolerance);
WENDREL_API void WDRL_PutVisibleWendrel(WendrelNode *from, WendrelNode *to, int visible);

/* Segments. */
WENDREL_API void WDRL_FormSegmentWendrel(Wendrel *w, WendrelNode *node, int segmentClass,
                                         int direction, int32_t curveId,
                                         const GEO_Point3d *point, const double *value1,
                                         const double *value2, const double *length,
                                         int *error);
WENDREL_API void WDRL_ComputeMinmaxSegmentWendrel(Wendrel *w, WendrelNode *node);
WENDREL_API void WDRL_UpdateMinmaxWendrel(Wendrel *w);
WENDREL_API void WDRL_ComputeMinmaxWendrel(Wendrel *w);

/* Appending at the end. */
WENDREL_API void WDRL_AddLineSegmentWendrel(Wendrel *w, int32_t startIndex, int32_t endIndex,
                                            const GEO_Point3d *start, const GEO_Point3d *end,
                                            int *error);
WENDREL_API void WDRL_AddArcSegmentWendrel(Wendrel *w, int direction, int32_t startIndex,
                                           int32_t curveId, int32_t endIndex,
                                           const GEO_Point3d *start, const GEO_Point3d *centre,
                                           const GEO_Point3d *end, const double *radius,
                                           int *error);
/* The error output is not cleared on entry. */
WENDREL_API void WDRL_AddSpiralSegmentWendrel(Wendrel *w, int32_t index, const GEO_Point3d *start,
                                              const GEO_Point3d *pi, const GEO_Point3d *end,
                                              const double *startRadius,
                                              const double *endRadius, const double *length,
                                              int *error);
/* The error output is not cleared on entry. */
WENDREL_API void WDRL_AddParabolaSegmentWendrel(Wendrel *w, int32_t index,
                                                const GEO_Point3d *start, const GEO_Point3d *pi,
                                                const GEO_Point3d *end, const double *tangent1,
                                                const double *tangent2, int *error);
WENDREL_API void WDRL_AddOverhauserSplineSegmentWendrel(Wendrel *w, int32_t startIndex,
                                                        int32_t endIndex,
                                                        const GEO_Point3d *start,
                                                        const GEO_Point3d *end, int *error);
WENDREL_API void WDRL_AddSegmentWendrel(Wendrel *w, const WendrelSegment *segment, int *error);

/* Curves at a PI between the tangents back point - PI and PI - ahead point. */
/* The error output is not cleared on entry. kind must be 1. */
WENDREL_API void WDRL_AddArcCurveWendrel(Wendrel *w, int32_t index, const GEO_Point3d *back,
                                         const GEO_Point3d *pi, const GEO_Point3d *ahead,
                                         int kind, double *radius, double *overrun, int *error);
/* lengths: the two spiral lengths, in and out. error 2 for a definition out of range. */
WENDREL_API void WDRL_AddSimpleSpiralCurveWendrel(Wendrel *w, double curveDefinition,
                                                  int32_t index, const GEO_Point3d *back,
                                                  const GEO_Point3d *pi,
                                                  const GEO_Point3d *ahead, double *lengths,
                                                  double radius, double *overrun, int *error);
/* lengths (3), radii (2) and share as GEO_SegmentCompoundSpiralCurve takes them; the two
   counts are not used. */
WENDREL_API void WDRL_AddCompoundSpiralCurveWendrel(Wendrel *w, double curveDefinition,
                                                    int32_t index, const GEO_Point3d *back,
                                                    const GEO_Point3d *pi,
                                                    const GEO_Point3d *ahead, int lengthCount,
                                                    double *lengths, int radiusCount,
                                                    double *radii, double *share,
                                                    double *overrun, int *error);
/* vertical 1: a profile parabola (x advances). The error output is not cleared on entry. */
WENDREL_API void WDRL_AddParabolaCurveWendrel(Wendrel *w, int vertical, int32_t index,
                                              const GEO_Point3d *back, const GEO_Point3d *pi,
                                              const GEO_Point3d *ahead, double *tangent1,
                                              double *tangent2, double *overrun, int *error);
WENDREL_API int WDRL_DeleteSegmentsWendrel(int mode, Wendrel *w, WendrelNode *from,
                                           WendrelNode *to);

/* (end of section) */


/* ==== Copies, arrays and transforms ==== */

WENDREL_API void WDRL_DeleteWendrel(Wendrel *w);
WENDREL_API void WDRL_CopyAttributesWendrel(Wendrel *dst, const Wendrel *src);
WENDREL_API void WDRL_CopyNodesWendrel(Wendrel *dst, WendrelNode *after, const Wendrel *src,
                                       const WendrelNode *from, const WendrelNode *to,
                                       int *error);
/* dst must hold no nodes. */
WENDREL_API void WDRL_CopyWendrel(Wendrel *dst, const Wendrel *src, int *error);

/* Arrays of headers: a block from the library's allocator and a count kept by the caller. */
WENDREL_API void WDRL_ReallocWendrels(int count, Wendrel **array, int *arrayCount, int *error);
WENDREL_API void WDRL_DeleteWendrels(int n, int from, Wendrel *array, int *arrayCount);
WENDREL_API void WDRL_FreeWendrels(Wendrel **array, int *arrayCount);
WENDREL_API void WDRL_CopyWendrels(Wendrel **dst, int *dstCount, const Wendrel *src,
                                   int srcCount, int *error);
WENDREL_API void WDRL_ReverseWendrels(Wendrel *array, int i, int j);

/* Splining. The error output is written only by the formings. */
WENDREL_API void WDRL_BsplineWendrel(Wendrel *w, int *error);
WENDREL_API void WDRL_OverhauserSplineWendrel(Wendrel *w, int *error);
WENDREL_API void WDRL_UpdateOverhauserSplineWendrel(Wendrel *w, int *error);

/* Linearising. table: chord counts indexed by segment class (entries 0 to 7; 3 to 7 are
   read): -1 keeps the segment, 0 keeps it too but turns a B-spline into its chord, n > 0
   replaces it by n chords, at most maximum. */
WENDREL_API void WDRL_LinearizeWendrel(const int32_t *table, int maximum, Wendrel *w,
                                       int *error);

/* Stores the curve definition and stations every node from the start station; the last
   station assigned. error 2 (nothing changed) for a definition out of range. */
WENDREL_API double WDRL_StationPlanWendrel(Wendrel *w, double curveDefinition,
                                           const double *startStation, int *error);

/* Transforms a point in place. */
typedef void (*WDRL_TransformFunction)(void *context1, void *context2, double *x, double *y,
                                       double *z);
/* Every node point and curve point goes through the function; radii and lengths are
   multiplied by scale. rectangle: 1 when a five-node polyline keeps its sides parallel to the
   axes. extents: of the transformed points. */
WENDREL_API void WDRL_TransformWendrel(Wendrel *w, void *context1, void *context2, double scale,
                                       int *rectangle, GEO_Rect *extents,
                                       WDRL_TransformFunction function);
/* x := station, y := elevation, no elevation. */
WENDREL_API void WDRL_Transform3DToProfileWendrel(Wendrel *w);

/* Receives one line of a listing (no line end). */
typedef void (*WDRL_ListFunction)(const char *line);
WENDREL_API void WDRL_ListWendrels(const Wendrel *array, int count, const char *label,
                                   int decimals, WDRL_ListFunction function);

/* (end of section) */


/* ==== Stationing, points and tangents ==== */

/* Parameter t runs from 0 at a segment's start to 1 at its end. A positive curve definition
   stations arcs and spirals in chords of that length; otherwise stations follow the length. */
WENDREL_API double WDRL_StationOnSegmentWendrel(const WendrelSegment *segment, const double *t);
/* 0 or more; past the end of a segment above 1. */
WENDREL_API double WDRL_TOnSegmentWendrel(const WendrelSegment *segment, const double *station);
/* n points along the segment (n = 1: the point at t); points holds at least n entries. */
WENDREL_API void WDRL_PointsOnSegmentWendrel(const WendrelSegment *segment, int n,
                                             const double *t, GEO_Point *points, int *count);
/* The point, its elevation and the unit tangent at t of the segment starting at node; zero
   length segments are skipped. 0 when there is none. */
WENDREL_API int WDRL_PointOnWendrel(const Wendrel *w, const WendrelNode *node, const double *t,
                                    GEO_Point3d *point, double *tx, double *ty);
/* The PI of the run of segments from start to end; error 1 when it has none. */
WENDREL_API void WDRL_PiOnWendrel(const Wendrel *w, const WendrelNode *start,
                                  const WendrelNode *end, GEO_Point *pi, int *error);

/* (end of section) */


/* ==== Segment intersections and offset joins ==== */

/* Room the caller gives t1, t2 and points: the most crossings any pair of segments reports. */
#define WDRL_MAX_SEGMENT_CROSSINGS 4

/* Crossings of two segment records, with the parameter of each on the first (t1) and on the
   second (t2) record, whatever the order of their classes. */
WENDREL_API void WDRL_SegmentXSegmentWendrel(const WendrelSegment *first,
                                             const WendrelSegment *second, double *t1,
                                             double *t2, GEO_Point *points, int *count);

/* (end of section) */


/* ==== Locating ==== */

/* The searches start at the cursor and move it. Offsets are positive to the right. */
/* A point of a profile-like polyline (x a station, y an elevation) at the point's x. */
WENDREL_API int WDRL_LocateXWendrel(const Wendrel *w, const GEO_Point *point, WendrelNode **node,
                                    GEO_Point *hit, int *exact);
/* The point at a station and the unit normal pointing right. */
WENDREL_API int WDRL_LocateStationWendrel(Wendrel *w, const double *station, WendrelNode **node,
                                          double *t, GEO_Point3d *point, double *nx,
                                          double *ny);
/* Station and signed offset of a point; the foot is written only when one is found. */
WENDREL_API int WDRL_LocatePointWendrel(Wendrel *w, const GEO_Point *point, WendrelNode **node,
                                        double *t, GEO_Point3d *foot, double *station,
                                        double *offset);
/* The nearest of the start, the located point and the end. side 0 at an end. */
WENDREL_API int WDRL_InversePointToWendrel(Wendrel *w, const GEO_Point *point,
                                           WendrelNode **node, double *t,
                                           GEO_Point3d *position, double *station,
                                           double *azimuth, double *distance, int *side);
/* station: in, the station to fall back on when the point does not locate. */
WENDREL_API int WDRL_ClosestStationWendrel(Wendrel *w, const GEO_Point *point, GEO_Point3d *foot,
                                           double *station, double *offset, int *found);
/* The start node of the nearest segment, the closing chord included. */
WENDREL_API int WDRL_ClosestNodeWendrel(Wendrel *w, const GEO_Point *point, WendrelNode **node,
                                        int profile);
WENDREL_API int WDRL_ClosestEndPointSegment(const WendrelSegment *segment, const GEO_Point *point,
                                            GEO_Point3d *end);
WENDREL_API WendrelNode *WDRL_NodeAtCountWendrel(const Wendrel *w, int position);
WENDREL_API int WDRL_CountAtNodeWendrel(const Wendrel *w, const WendrelNode *node);

/* (end of section) */


/* ==== Node and segment editing ==== */

/* A node's visibility is that of the segment ending at it (the previous node's bit; the first
   node's own bit). point: x, y, z. 0 when the node is null or its text cannot be stored. */
WENDREL_API int WDRL_EditPointWendrel(Wendrel *w, WendrelNode *node, const GEO_Point3d *point,
                                      int visible, int attr1, int attr2, int attr3,
                                      int32_t index, uint32_t code, const char *text,
                                      int *error);
/* The segment's end node goes to node + vector; the rest follows (mode 0: to the last node;
   otherwise to the end of the visible run). 0 when node or its next node is null. */
WENDREL_API int WDRL_EditLineWendrel(int mode, Wendrel *w, WendrelNode *node,
                                     const GEO_Point3d *vector, int visible, int attr1,
                                     int attr2, int attr3);
/* Counterclockwise by a positive angle in degrees about the centre. */
WENDREL_API void WDRL_RotateWendrel(Wendrel *w, const GEO_Point *centre, double angle);
/* About the vertical line x = *c; curved segments turn the other way. */
WENDREL_API void WDRL_MirrorXWendrel(const double *c, Wendrel *w);
/* Orients a profile along increasing x and spreads vertical steps by the tolerance. */
WENDREL_API void WDRL_SimpleSortXWendrel(Wendrel *w, double tolerance);
WENDREL_API void WDRL_ReverseWendrel(Wendrel *w);
WENDREL_API void WDRL_DeleteZeroLengthSegmentsWendrel(Wendrel *w);
/* Halves visible arcs until no central angle exceeds *limit degrees. */
WENDREL_API void WDRL_LimitArcsWendrel(Wendrel *w, const double *limit, int *error);
/* Appends the first point when the polyline is open; 1 when it did. */
WENDREL_API int WDRL_CloseWendrel(Wendrel *w, int visible, int *error);
/* Appends b to a and empties b. hideJoint nonzero keeps and hides the joint segment. */
WENDREL_API void WDRL_ConnectWendrel(int hideJoint, Wendrel *a, Wendrel *b);
/* The visible runs as a new array (*array, *count; free with WDRL_FreeWendrels); mode 1 also
   cuts at break nodes. The polyline is emptied. Runs without length stay as empty headers. */
WENDREL_API void WDRL_ExplodeWendrel(int mode, Wendrel *w, Wendrel **array, int *count,
                                     int *error);
/* Moves node by (dx, dy) and carries the move on to following nodes by their attr1 code
   (14-17: same shift; 21-22: same distance, bearing plus angle, degrees clockwise). 0. */
WENDREL_API int WDRL_WendrelPropagateChange(Wendrel *w, WendrelNode *node, double dx, double dy,
                                            double angle);

WENDREL_API void WDRL_TranslateWendrel(Wendrel *w, WendrelNode *from, WendrelNode *to,
                                       const GEO_Point3d *vector);
WENDREL_API void WDRL_ShiftWendrel(Wendrel *w, WendrelNode *from, WendrelNode *to,
                                   const GEO_Point3d *vector);
WENDREL_API void WDRL_SwapWendrel(Wendrel *a, Wendrel *b);

/* (end of section) */


/* ==== Breaking, trimming and joining ==== */

/* Crossing nodes get mark (1 when new), link (the partner node of the other polyline) and the
   cutter's user bit; break nodes get the break flag, which nothing here clears. */
/* Keeps the visible part; 1 when nodes were removed. */
WENDREL_API int WDRL_TrimWendrel(Wendrel *w);
/* Keeps the part between the first and the last break node; 1 when nodes were removed. */
WENDREL_API int WDRL_BreakTrimWendrel(Wendrel *w);
/* Attaches b to a where their ends coincide in 3D (reversing as needed) and empties b. */
WENDREL_API int WDRL_JoinWendrel(Wendrel *a, Wendrel *b);
/* Inserts b's nodes into a profile a ordered by x. b is not changed. */
WENDREL_API int WDRL_MergeWendrels(Wendrel *a, const Wendrel *b, int *error);
/* A closed polyline starts again at its first break node; stations continue. */
WENDREL_API void WDRL_RestartBrokenWendrel(Wendrel *w, int *error);
/* 1 when a node lies at the station afterwards (*node, point). */
WENDREL_API int WDRL_StationBreakWendrel(Wendrel *w, const double *station, WendrelNode **node,
                                         GEO_Point3d *point, int *error);
/* Breaks at the foot of the point; 1 when a new node was inserted. */
WENDREL_API int WDRL_PointBreakWendrel(Wendrel *w, const GEO_Point *point, int anyVisibility,
                                       WendrelNode **node, GEO_Point3d *foot, int *error);
/* Breaks target between from and to at its crossings with cutter (which may be target).
   mutual: breaks the cutter too; closeCutter: an open cutter counts as closed. *unsupported:
   the start node of a spiral or parabola that could not be broken. */
WENDREL_API void WDRL_WendrelBreakWendrel(int mutual, int closeCutter, Wendrel *cutter,
                                          Wendrel *target, WendrelNode *from, WendrelNode *to,
                                          int *broken, WendrelNode **unsupported, int *error);
/* Cuts target after its first (fromEnd 0) or last (fromEnd 1) crossing with cutter from the
   from node on; firstNode 1 lets the first node count. 1 when it was cut. */
WENDREL_API int WDRL_WendrelCutWendrel(Wendrel *cutter, Wendrel *target, WendrelNode *from,
                                       int firstNode, int fromEnd, int *error);

/* (end of section) */


/* ==== Area, inside test, crossings, pick and clip ==== */

/* An open polyline counts as closed by its chord from the last node to the first. */
/* 1 inside, 0 on the polyline, -1 outside. */
WENDREL_API int WDRL_PointInWendrel(const Wendrel *w, const GEO_Point *point);
/* Area (0 or more), centroid and orientation (clockwise 1) of the polygon. */
WENDREL_API void WDRL_AreaOfWendrel(const Wendrel *w, double *area, GEO_Point *centre,
                                    int *clockwise);
/* c (initialised here): a polyline of lines through all crossings of a and b. */
WENDREL_API void WDRL_WendrelXWendrel(const Wendrel *a, const Wendrel *b, Wendrel *c,
                                      int *error);
/* The crossing of a and b nearest the reference point; mode 0 takes any crossing, other modes
   prefer crossings with visible segments of b. Moves both cursors. */
WENDREL_API void WDRL_ClosestWendrelXWendrel(int mode, Wendrel *a, Wendrel *b,
                                             const GEO_Point *reference, WendrelNode **nodeA,
                                             WendrelNode **nodeB, double *tA, double *tB,
                                             GEO_Point *crossing, int *found);
/* 1 and the start nodes of two segments that cross each other. */
WENDREL_API int WDRL_OverlappingWendrel(const Wendrel *w, WendrelNode **node1,
                                        WendrelNode **node2);
/* kind: 0 the whole polyline, 1 a node, else the class of the picked segment; position: the
   node's 0-based position. Leaves the mark bits of the segments touching the window set. */
WENDREL_API int WDRL_PickWendrel(Wendrel *w, const GEO_Rect *window, int *kind, int *position,
                                 WendrelNode **node, GEO_Rect *extents);
/* Hides the part inside (side 1) or outside (side -1) the rectangle and trims the rest. */
WENDREL_API void WDRL_RectClipWendrel(const GEO_Rect *rectangle, int side, Wendrel *w,
                                      int *error);

/* (end of section) */


/* ==== Extension ==== */

/* Lengthens the first (start) or last (end) segment by length. arcMode 0 extends an arc by
   its tangent line, 1 continues the arc; newNode 1 adds the extension as a segment of its
   own, 0 moves the end node. visible goes to the extended or added segment. Stations follow.
   1 when extended. */
WENDREL_API int WDRL_ExtendStartWendrel(Wendrel *w, int arcMode, int newNode, double length,
                                        int visible, int *error);
WENDREL_API int WDRL_ExtendEndWendrel(Wendrel *w, int arcMode, int newNode, double length,
                                      int visible, int *error);
/* Adds hidden tangent lines of the length at both ends of an open polyline (an end that is a
   spline is left alone); the stations are moved out by the length. 0 for a closed polyline,
   an end that cannot be located or no memory. */
WENDREL_API int WDRL_ExtendWendrel(Wendrel *w, double length, double *startStation,
                                   double *endStation);

/* (end of section) */


/* ==== Offsets and expansion ==== */

/* result (initialised here, must own no nodes): source offset by distance (positive to the
   right). Spirals become 5 x density + 1 chords, 20 when density is 0. The source loses its
   zero-length segments and keeps mark set on the segments that took part. */
WENDREL_API void WDRL_OffsetWendrel(Wendrel *source, Wendrel *result, double distance,
                                    int density, int *error);
/* A closed source grown by a positive distance or shrunk by a negative one, whichever way it
   runs. */
WENDREL_API void WDRL_ExpandWendrel(Wendrel *source, const double *distance, Wendrel *result,
                                    int *error);
/* w (initialised here): the segment as a polyline; the record's indexes are set to 1 (the
   end of a line or spline span to 2). Returns *status, always 0. */
WENDREL_API int WDRL_SegmentToWendrel(WendrelSegment *segment, Wendrel *w, int *error,
                                      int *status);

/* (end of section) */


/* ==== Networks and regions ==== */

/* Snaps loose ends within tolerance, breaks all elements at their crossings and replaces them
   by edges that meet only at break nodes; duplicates are emptied. table: as
   WDRL_LinearizeWendrel takes it. */
WENDREL_API void WDRL_FormNetworkWendrels(const int32_t *table, double tolerance,
                                          Wendrel **array, int *count, int *error);
/* region (initialised here): the closed loop of edges around the point (start out of range)
   or traced from the start element with sense +1 clockwise, -1 counterclockwise, 0 either;
   holes 1 appends the islands inside it through hidden joints. area, centre, turning (+1
   clockwise, -1 counterclockwise): of the outer loop. Node index: the element, mark: walked
   against its direction. */
WENDREL_API void WDRL_ContainmentOfNetworkWendrels(Wendrel *array, int count, int start,
                                                   int sense, const GEO_Point *point,
                                                   int holes, Wendrel *region, double *area,
                                                   GEO_Point *centre, int *turning,
                                                   int *error);

/* (end of section) */


/* ==== Hiding, slicing and clipping ==== */

/* Breaks target at its crossings with the boundary and hides its segments inside (side 1) or
   outside (side -1) it. *hidden: 1 when anything was hidden; *unsupported: the start of a
   spiral or parabola that could not be broken. 1 when the target was broken at crossings. */
WENDREL_API int WDRL_HideWendrel(Wendrel *boundary, Wendrel *target, int side, int *hidden,
                                 WendrelNode **unsupported, int *error);
/* Target already broken against other: hides the runs between crossing nodes that lie left
   (side -1) or right (+1) of other. 1 when a run was hidden. */
WENDREL_API int WDRL_HideSideOfWendrel(int side, Wendrel *other, Wendrel *target);
/* Replaces the target's runs on the side (closed polylines: 1 inside, -1 outside; else -1
   left, +1 right) of the boundary by the boundary's course; keep 1 appends every run cut away,
   closed by the course, to the array (*pieces, *count). 1 when the target was sliced. */
WENDREL_API int WDRL_SliceWendrel(int keep, int side, Wendrel *boundary, Wendrel *target,
                                  Wendrel **pieces, int *count, int *error);
/* Divides the closed polygon (*array)[index] by the closed clipper into closed pieces: those
   inside visible, those outside hidden. The first piece stays at index, the others follow it;
   *lastIndex: the position of the last piece. */
WENDREL_API void WDRL_WendrelClipWendrel(Wendrel *clipper, int index, int *lastIndex,
                                         Wendrel **array, int *count, int *error);

/* (end of section) */


/* ==== Predetermined areas ==== */

/* Modes: 1 moves the cutter parallel along the azimuth (degrees clockwise from north), 2
   turns it about the centre, 3 follows the guide (first trial only). */
/* Moves the sides of the closed polygon from node a to node b until the part they cut off
   has the target area within tolerance; the polygon becomes that part when the target was
   met (1), else it is left as it was. area: the polygon's area before the search, then that
   of the part. */
WENDREL_API int WDRL_PredeterminedAreaOfWendrel(Wendrel *polygon, WendrelNode *a,
                                                WendrelNode *b, const int32_t *table,
                                                double extension, int mode, double azimuth,
                                                const GEO_Point *centre, Wendrel *guide,
                                                double target, double tolerance, double *area,
                                                int *error);
/* Moves the cutter across the network until the region at the point it cuts off has the
   target area. region and cutLine (initialised here): the last region and its side along the
   cutter. The network is restored after each trial. 1 when the target was met. */
WENDREL_API int WDRL_PredeterminedAreaOfNetworkWendrels(
    Wendrel *cutter, const GEO_Point *point, int holes, int mode, double azimuth,
    const GEO_Point *centre, Wendrel *guide, Wendrel **array, int *count, double target,
    double tolerance, Wendrel *region, Wendrel *cutLine, double *area, int *error);

/* (end of section) */


#ifdef __cplusplus
}
#endif

#endif /* WENDREL_H */
