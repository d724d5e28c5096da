/* Corvex: Records. Part of corvex.h, which hosts include. */
#ifndef CORVEX_RECORDS_H
#define CORVEX_RECORDS_H

#include "corvex/base.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ==== Records ==== */

struct Wendrel;

/* ---- Common record properties */

/* The record table's high-water mark. */
CORVEX_API int DN_GetObjectCount(int32_t *count);
/* group: the group word without bits 30-31; pen: the header's pen word; number: the point
   number of a point, else the record's node count; flags: 4 attribute link, 8 grouped, 0x20
   on, 0x40 select 1, 0x80 select 2, 0x100 named, 0x200 terrain mark, 0x800 highlight,
   0x1000 new, 0x2000 and 0x4000 group-word bits 31 and 30, 0x80000 the point's or pline's
   extra bit. */
CORVEX_API int DN_GetRecInfo(int32_t record, int32_t *type, int32_t *layer, int32_t *colour,
                             int32_t *linetype, int32_t *group, int32_t *pen, int32_t *view,
                             int32_t *flags, int32_t *number);
/* what: 1 colour (0-256), 2 linetype, 8 group word, 16 pen, 32 on, 64 select 1, 128 select 2,
   1024 layer, 2048 highlight, 4096 new, 8192 group-word bit 31, 16384 bit 30, 65536 view,
   524288 the extra bit; -1 for another code, a bad value or a locked layer. */
CORVEX_API int DN_SetRecInfo(int32_t record, int32_t what, int32_t value);
CORVEX_API int DN_ValidRec(int32_t record, int32_t node);
CORVEX_API int DN_GetRecName(int32_t record, int32_t size, char *name);
CORVEX_API int DN_CloseRec(int32_t record);
CORVEX_API int DN_CopyRec(int32_t record, int32_t *newRecord);
/* Record 0: every selected record (those on locked or frozen layers are unselected and kept). */
CORVEX_API int DN_DeleteRecs(int32_t record);
CORVEX_API int DN_GetBegStation(int32_t record, double *station);
CORVEX_API int DN_PutBegStation(int32_t record, double station);

/* (end of common record properties) */

/* ---- Points */

/* Point numbers: 1 to the project's maximum for numeric points; an alphanumeric point is
   its index in the name table with bit 25 (0x2000000) set; 0 is no point. Error codes of
   a put: 4 number out of range or none free, 5 number in use, 7 the existing point is not
   that point, 29 elevation above 9.99e8, 74 x or y beyond 9.99e9, 162 a raw-data point
   cannot be renumbered (reported to the host with the module name "dn_obj"). */
/* The first free numeric number from the project's starting point number (0 when none). */
CORVEX_API int DN_FirstAvailablePt(int32_t *point);
/* Stores a new point under the first free number at or above the given one. In view 1 the
   layer's world offset is added to x and y. Refuses a locked layer. */
CORVEX_API int DN_NewPtRec(double x, double y, double z, int32_t layer, int32_t view,
                           int32_t point, int32_t *pointOut, int32_t *recordOut);
/* existing: 0 for a new point, else the point updated (and renumbered to `point`);
   freeNumber: take the first free number at or above the given one. */
CORVEX_API int DN_PutPtRec(double x, double y, double z, int32_t layer, int32_t view,
                           int32_t point, int32_t existing, int32_t freeNumber,
                           int32_t *pointOut, int32_t *recordOut);
/* The point's reference point (0 none); -1 for a missing point. */
CORVEX_API int DN_SetPntRefPnt(int32_t point, int32_t value);
CORVEX_API int DN_GetPntRefPnt(int32_t point, int32_t *value);
/* Non-zero marks a point whose coordinates come from raw field data: it can be neither
   moved nor renumbered. */
CORVEX_API int DN_PutRawFlag(int32_t point, int32_t value);
CORVEX_API int DN_GetRawFlag(int32_t point, int32_t *value);
/* Terrain-model links: hull point, 1-based position of a neighbour (0 none), hull edge. */
CORVEX_API int DN_IsEdgePnt(int32_t point, int32_t *answer);
CORVEX_API int DN_FindLinkIndex(int32_t point, int32_t other, int32_t *index);
CORVEX_API int DN_IsEdgeLink(int32_t point, int32_t other, int32_t *answer);
/* Terrain models: marks the model records of a layer (count, a hull point or -1, the view
   with most points, 1 when the model is current); triangulates a layer (the hull point
   out; -1 on error, reported with module "dn_dtm"). */
CORVEX_API int DN_CheckDtm(int32_t layer, int32_t *count, int32_t *hullPoint, int32_t *view,
                           int32_t *linked);
CORVEX_API int DN_DtmLink(int32_t layer, int32_t *hullPoint);
/* Inserts one point into the terrain model its position falls in, located from `start`: the
   point reached out, 1 in *duplicate when the position is a model point's (the point is not
   linked then), *error 1 when memory ran out. A linked point takes that model's layer. */
CORVEX_API int DN_LinkPointToDtm(int32_t point, int32_t start, int32_t *startOut,
                                 int32_t *duplicate, int32_t *error);
/* The hull from a hull point as set records on a layer (a new set after 3900 points; the
   last set out), or as the closed line segments of a Wendrel. */
CORVEX_API int DN_DtmEdge(int32_t layer, int32_t hullPoint, int32_t *setRecord);
CORVEX_API int DN_BoundaryOfDtm(int32_t point, struct Wendrel *w);
/* Link settings: hull angle (radians), hull length, flat tolerance; ten integers (extra
   links second, stride third); four 17-byte layer names. */
CORVEX_API int DN_GetLinkSettings(double *angle, double *distance, double *value, int32_t *i1,
                                  int32_t *i2, int32_t *i3, int32_t *i4, int32_t *i5,
                                  int32_t *i6, int32_t *i7, int32_t *i8, int32_t *i9,
                                  int32_t *i10, char *name1, char *name2, char *name3,
                                  char *name4);
CORVEX_API int DN_SetLinkSettings(double angle, double distance, double value, int32_t i1,
                                  int32_t i2, int32_t i3, int32_t i4, int32_t i5, int32_t i6,
                                  int32_t i7, int32_t i8, int32_t i9, int32_t i10,
                                  const char *name1, const char *name2, const char *name3,
                                  const char *name4);
/* Renumbers numeric points (mode 1 the selected points from value, 2 all points from
   value, 3 the selected points shifted by value) and every reference to them; cannot be
   undone. error: 0, or 1 memory, 2 beyond the maximum, 3 the target is held by an
   unselected point, 4 below 1, 5 a raw-data point. */
CORVEX_API int DN_RenumberPts(int32_t mode, int32_t value, int32_t *error);
/* Names any record (at most 80 characters of `length`); an empty name removes it. */
CORVEX_API int DN_PutRecName(int32_t record, int32_t length, const char *name);
/* A numeric point in decimal, a named point by its name ("__APt<index>" without one), with
   "-" for a negative number. */
CORVEX_API int DN_FormatPtNum(int32_t number, char *text);
/* Extents of the points of view 0 on a layer (-1 any layer) that have a plan position;
   without points the minima are 9.99e9 and the maxima -9.99e9. Elevations only from set
   values. */
CORVEX_API int DN_GetPointExtents(int32_t layer, double *minX, double *minY, double *minZ,
                                  double *maxX, double *maxY, double *maxZ, int32_t *count);

CORVEX_API int DN_ValidPoint(int32_t point);
CORVEX_API int DN_PtRec2PtNum(int32_t record, int32_t *point);
CORVEX_API int DN_PtNum2PtRec(int32_t point, int32_t *record);
/* name: at least 17 bytes. */
CORVEX_API int DN_GetPtAlphaName(int32_t point, char *name);
CORVEX_API int DN_PutPtAlphaName(int32_t point, const char *name);
CORVEX_API int DN_PutPtRecMetric(double x, double y, double z, int32_t layer, int32_t view,
                                 int32_t point, int32_t existing, int32_t freeNumber,
                                 int32_t *pointOut, int32_t *recordOut);
/* In view 1 relative to the point's layer. */
CORVEX_API int DN_GetPtXyz(int32_t point, double *x, double *y, double *z);
CORVEX_API int DN_GetPtXyzMetric(int32_t point, double *x, double *y, double *z);
CORVEX_API int DN_PutPtXyz(int32_t point, double x, double y, double z);
CORVEX_API int DN_PutPtXyzMetric(int32_t point, double x, double y, double z);
/* The first point within 0.0001 in x and y (0 none). */
CORVEX_API int DN_Same2dPoint(double x, double y, int32_t *point);
/* Up to 10 points: names of 17 characters each, descriptions of 81. Modes for a number in
   use: 0 and 105 renumber, 1 and 106 keep, 2 and 107 replace; under 105 a point equal
   within 0.0001 is only counted as a duplicate. */
CORVEX_API int DN_PutPtArray(const double *xs, const double *ys, const double *zs,
                             const char *names, int32_t count, int32_t layer, int32_t view,
                             struct Wendrel *boundary, int32_t spare, int32_t numberMode,
                             int32_t mode, int32_t firstNew, const char *descriptions,
                             int32_t *stored, int32_t *points, int32_t *records,
                             int32_t *ownNumber, int32_t *duplicates, int32_t *kept,
                             int32_t *replaced, int32_t *renumbered);
/* Up to 10 selected points from `first` on (descriptions of 81 characters each). */
CORVEX_API int DN_GetPtArray(int32_t first, struct Wendrel *w, double *xs, double *ys,
                             double *zs, double *stations, double *offsets, int32_t *points,
                             char *descriptions, int32_t *count);

/* (end of points) */

/* ---- Texts */

/* A text record: a string placed at x, y, z with a height, angle (radians), width ratio,
   slant (degrees, kept whole), kind (`style`, 0..255), font and justification (horizontal
   0 left, 1 centre, 2 right; vertical 0 bottom, 1 middle, 2 top). Strings accept the text
   codes \ddd (a character code 0..255), \n (a line break) and %%d (the degree sign);
   a string beginning with "$File:" is taken as it is. -1 and no record for an empty
   string or a height below 0.0001. `colour` >= 0 and a non-zero `group` are stored. */
CORVEX_API int DN_NewTextRec(double x, double y, double z, double height, double angle,
                             double widthRatio, double slant, int32_t style, int32_t layer,
                             int32_t colour, int32_t view, int32_t font, int32_t horizontal,
                             int32_t vertical, int32_t group, int32_t spare, const char *text,
                             int32_t *record);
/* The string of a text record when its length is below `size`. */
CORVEX_API int DN_GetNameText(int32_t record, int32_t size, char *text);
CORVEX_API int DN_SetNameText(int32_t record, int32_t spare, const char *text);
/* Changes every selected text by `mask`: 1 height (scaled for the text's view), 2 width
   ratio, 4 slant, 8 angle, 16 font, 32 horizontal and 64 vertical justification (with
   `fit` the text keeps its place), 128 kind (`style`), 256 x := position, 512 y :=
   position, 1024 height times `factor`, 2048 angle turned by `angle`, 4096 flip. */
CORVEX_API int DN_ModifySelectedText(double height, double widthRatio, double slant,
                                     double angle, double position, double factor,
                                     int32_t mask, int32_t font, int32_t horizontal,
                                     int32_t vertical, int32_t style, int32_t fit);
/* Anchor points of a text (0 none); a point that does not exist reads 0. */
CORVEX_API int DN_GetTextPts(int32_t record, int32_t *point1, int32_t *point2, int32_t *point3);
CORVEX_API int DN_SetTextPts(int32_t record, int32_t point1, int32_t point2, int32_t point3);
/* Expands the text codes of `text` as record `record` would show them (0: copied as it is)
   into `out` (256 bytes); object codes (\OBJ{, \PAR{, \PROJ{) only with `objectCodes`;
   `flipped` exchanges the whole and fraction parts. -1 without a project. */
CORVEX_API int DN_ExpandTextCodes(int32_t record, int32_t objectCodes, int32_t flipped,
                                  const char *text, char *out);

/* Texts in full: angle in radians, slant in whole degrees (-128..128). The string of
   DN_GetTextRec holds at most size - 1 characters, unprintable ones written as escapes;
   DN_ModifyTextRec decodes the escapes of `text` in place. */
CORVEX_API int DN_GetTextInfo(int32_t record, int32_t *font, int32_t *horizontal,
                              int32_t *vertical, int32_t *style, int32_t *length, double *x,
                              double *y, double *z, double *height, double *angle,
                              double *widthRatio, double *slant);
CORVEX_API int DN_GetTextRec(int32_t record, int32_t size, int32_t *style, int32_t *font,
                             int32_t *horizontal, int32_t *vertical, double *x, double *y,
                             double *z, double *height, double *angle, double *widthRatio,
                             double *slant, char *text);
CORVEX_API int DN_ModifyTextRec(int32_t record, double x, double y, double z, double height,
                                double angle, double widthRatio, double slant, int32_t style,
                                int32_t font, int32_t horizontal, int32_t vertical, int32_t spare,
                                char *text);
/* The text's leader: point1 and value from its three values, four codes and the two
   referenced records; everything reset first (points unset, the rest 0). */
CORVEX_API int DN_GetTextLeader(int32_t record, double *point1, double *point2, double *value,
                                int32_t *code1, int32_t *code2, int32_t *code3, int32_t *code4,
                                int32_t *ref1, int32_t *ref2);
/* The leader stores the codes v1, v3, v2, v4, the records v5, v6 and the values a, b, c;
   -1 when it cannot be stored. */
CORVEX_API int DN_SetTextLeader(double a, double b, double c, int32_t record, int32_t v1,
                                int32_t v2, int32_t v3, int32_t v4, int32_t v5, int32_t v6);
/* Reads a text file into text records placed from (x, y); z is the lines' angle (radians). */
CORVEX_API int DN_TxtIn(double x, double y, double z, int32_t view, int32_t layer, int32_t a,
                        const char *file, int32_t *count);
/* The project's text settings: a value of the current unit system and four integers. */
CORVEX_API int DN_GetTextSettings(double *value, int32_t *v2, int32_t *v3, int32_t *v4,
                                  int32_t *v5);
CORVEX_API int DN_SetTextSettings(double value, int32_t v2, int32_t v3, int32_t v4, int32_t v5);
/* Width of line `line` (0: the widest) of `text` at the height; lines counted. */
CORVEX_API int DN_StrWidth(double height, int32_t font, int32_t line, int32_t spare,
                           const char *text, double *width, int32_t *lines);

/* (end of texts) */

/* ---- Sets */

/* Set elements count from 1; a curve element (an arc centre) reads as the negative point
   number. At most 4000 points; an empty result makes no record. */
CORVEX_API int DN_NewSetRec(int32_t layer, int32_t view, int32_t count, const int32_t *points,
                            int32_t *record);
/* A negative point stores a curve element; the element's label flags stay. */
CORVEX_API int DN_PutSetPoint(int32_t set, int32_t position, int32_t point);
CORVEX_API int DN_GetSetPoint(int32_t set, int32_t position, int32_t *point);
CORVEX_API int DN_SetAddPt(int32_t spare, int32_t set, int32_t position, int32_t point);
CORVEX_API int DN_SetDelPt(int32_t spare, int32_t set, int32_t first, int32_t last);
CORVEX_API int DN_SetReverseElems(int32_t spare, int32_t set, int32_t first, int32_t last);
/* The four label flags of an element (bits 30, 27, 29, 31) and its segment-label style. */
CORVEX_API int DN_PutSetLabel(int32_t set, int32_t position, int32_t flag30, int32_t flag27,
                              int32_t flag29, int32_t flag31, int32_t style);
CORVEX_API int DN_GetSetLabel(int32_t set, int32_t position, int32_t *flag30, int32_t *flag27,
                              int32_t *flag29, int32_t *flag31, int32_t *style);
/* Smoothing kind 0..3 of the terrain-model links along a set (set 0: every selected set);
   kind 3 unlinks. */
CORVEX_API int DN_PutSetSmoothFlag(int32_t set, int32_t kind);
CORVEX_API int DN_GetSetSmoothFlag(int32_t set, int32_t *kind);
/* Side slopes in radians and two bytes; a set without its own reads the project's defaults
   with isDefault 1. */
CORVEX_API int DN_PutSetSlopes(int32_t set, double slope1, double slope2, int32_t byte1,
                               int32_t byte2, int32_t spare);
CORVEX_API int DN_GetSetSlopes(int32_t set, double *slope1, double *slope2, int32_t *byte1,
                               int32_t *byte2, int32_t *isDefault);

/* Label settings of a closed set (set 0: the project default). The angle is a direction;
   texts keep 16 characters (the getter writes 17 bytes each). The getter gives -1 for a set
   without label settings of its own. */
CORVEX_API int DN_SetLabelSetSettings(double angle, double spacing, double symbolSize,
                                      double height3, double height4, double height1,
                                      double height2, int32_t set, int32_t pen, int32_t symbol,
                                      int32_t textStyle, int32_t freeze, int32_t justify,
                                      const char *text1, const char *text2);
CORVEX_API int DN_GetLabelSetSettings(int32_t set, double *angle, double *spacing,
                                      double *symbolSize, double *height3, double *height4,
                                      double *height1, double *height2, int32_t *pen,
                                      int32_t *symbol, int32_t *textStyle, int32_t *freeze,
                                      int32_t *justify, char *text1, char *text2);
/* The project's set-label freeze switch. */
CORVEX_API int DN_SetLabelSetFreeze(int32_t freeze);
CORVEX_API int DN_GetLabelSetFreeze(int32_t *freeze);
/* Over the selected closed sets: label on with settings from the project default where a
   set has none, label switched on or off, labels turned into text records. */
CORVEX_API int DN_LabelSetLabel(void);
CORVEX_API int DN_LabelSetOn(int32_t on);
CORVEX_API int DN_LabelSetMaketext(int32_t mode);
/* Names a closed set prefix and number ("L", 12: L12). */
CORVEX_API int DN_LabelSetNumber(int32_t number, int32_t set, const char *prefix);

/* Segment-label settings: the label offset (current unit system), current style, style
   count and six settings. Growing the count adds empty styles. */
CORVEX_API int DN_GetSegmentLabelInfo(double *offset, int32_t *currentStyle, int32_t *styleCount,
                                      int32_t *s1, int32_t *s2, int32_t *s3, int32_t *s4,
                                      int32_t *s5, int32_t *s6);
CORVEX_API int DN_SetSegmentLabelInfo(double offset, int32_t currentStyle, int32_t styleCount,
                                      int32_t s1, int32_t s2, int32_t s3, int32_t s4, int32_t s5,
                                      int32_t s6);
/* codes: ten values, ARC_LEN, CHORD_BRG, MID_ORD, DOC, TANGENT, CHORD_LEN, DELTA, RADIUS,
   DIST_POS, BRG_POS. name: 16 bytes. */
CORVEX_API int DN_SetSegmentLabelSettings(int32_t style, int32_t textStyle, const int32_t *codes,
                                          int32_t arcPlace, int32_t brgPlace, int32_t distPlace,
                                          int32_t distSuffix, int32_t brgFormat,
                                          int32_t dualUnits, int32_t markEnds, const char *name);
CORVEX_API int DN_GetSegmentLabelSettings(int32_t style, int32_t *textStyle, int32_t *codes,
                                          int32_t *arcPlace, int32_t *brgPlace,
                                          int32_t *distPlace, int32_t *distSuffix,
                                          int32_t *brgFormat, int32_t *dualUnits,
                                          int32_t *markEnds, char *name);
/* The first segment text from `first` on of the two points (either order) with that third
   anchor; 0 when there is none. */
CORVEX_API int DN_GetSegmentTextRec(int32_t first, int32_t pointA, int32_t pointB,
                                    int32_t third, int32_t *record);
CORVEX_API int DN_LabelSelectSegments(int32_t layer);
CORVEX_API int DN_RemoveOldLabSegStyle(int32_t set, int32_t position);
/* Styles 0 to 5 stay; the result is the error code. */
CORVEX_API int DN_RemoveLabelSegmentStyle(int32_t style, int32_t remove, int32_t makeText,
                                          int32_t layer);

/* (end of sets) */

/* ---- Plines */

/* Control points count from 1. points: count x, y pairs (converted in place in view 1); at
   least two. The record made so far stays when a later point fails. */
CORVEX_API int DN_NewPlineRec(int32_t layer, int32_t view, int32_t count, double *points,
                              int32_t *record);
CORVEX_API int DN_PlineAddCp(double x, double y, int32_t pline, int32_t position);
CORVEX_API int DN_PlineMoveCp(double x, double y, int32_t pline, int32_t cp);
CORVEX_API int DN_PlineDeleteCp(int32_t pline, int32_t cp);
/* The spiral curve codes of a control point (DN_PlineAddCurveCp, DN_PlineGetCurveCp,
   DN_PlineGetCpXY): a spiral, and a spiral pair with an arc between. */
enum DN_CurveCode { CP_SPIRAL = 11, CP_SPIRAL2 = 12 };
/* curve: seven doubles. */
CORVEX_API int DN_PlineAddCurveCp(int32_t pline, int32_t cp, int32_t type, const double *curve);
CORVEX_API int DN_PlineGetCurveCp(int32_t pline, int32_t cp, int32_t *type, double *curve);
CORVEX_API int DN_PlineGetCp(int32_t pline, int32_t cp, double *x, double *y);
/* x[0], y[0] the control point, x[1..last], y[1..last] its span's vertices (every vertex
   with all, else a thinned set); x and y hold 256 entries. */
CORVEX_API int DN_PlineGetCpXY(int32_t all, int32_t pline, int32_t cp, int32_t *type,
                               int32_t *last, double *x, double *y);
CORVEX_API int DN_PlineCpCount(int32_t pline, int32_t *count);
/* pline 0: every pline. */
CORVEX_API int DN_PlineRecurve(int32_t pline);
CORVEX_API int DN_PlineRecurveCp(int32_t pline, int32_t cp);
CORVEX_API int DN_PlineGetHeader(int32_t pline, int32_t *kind, double *elevation1,
                                 double *elevation2);
CORVEX_API int DN_PlineSetHeader(int32_t pline, int32_t kind, double elevation1,
                                 double elevation2);
CORVEX_API int DN_PlineReverse(int32_t pline, int32_t first, int32_t last);
/* pline 0: every selected pline (locked ones skipped). */
CORVEX_API int DN_PlineSplineFlag(int32_t pline, int32_t on);
CORVEX_API int DN_PlineFilter(double tolerance1, double tolerance2, int32_t pline, int32_t mode);
/* -1 for an unset centre or a radius of 0.0001 or less. */
CORVEX_API int DN_CreatePlineCircle(double x, double y, double radius, int32_t view,
                                    int32_t layer, int32_t *record);
/* rotation, start and end in radians. */
CORVEX_API int DN_CreatePlineEllipse(double x, double y, double semiAxis, double ratio,
                                     double rotation, double start, double end, int32_t view,
                                     int32_t layer, int32_t *record);
CORVEX_API int DN_CreatePlineEllipseMetric(double x, double y, double semiAxis, double ratio,
                                           double rotation, double start, double end,
                                           int32_t view, int32_t layer, int32_t *record);
/* Grades in percent of a profile pline at an inner control point; unset (-9.99e29) where
   there is none. */
CORVEX_API int DN_PlineBkAhGrades(int32_t pline, int32_t cp, double *back, double *ahead);

/* (end of plines) */

/* ---- Dynaviews */

/* A dynaview shows record `target` again at (x, y) with a size, scale and rotation
   (radians). A new one starts hidden unless the target's view shows dynaviews. */
CORVEX_API int DN_NewDynaview(int32_t view, int32_t target, int32_t layer, int32_t colour,
                              double x, double y, double size, double scale, double rotation,
                              int32_t *record);
CORVEX_API int DN_GetDynaview(int32_t record, int32_t *target, double *x, double *y,
                              double *size, double *scale, double *rotation, int32_t *on);
CORVEX_API int DN_ModifyDynaview(int32_t record, int32_t target, double x, double y,
                                 double size, double scale, double rotation, int32_t on);

/* The layer-list index of a dynaview (record 0: every selected dynaview). */
CORVEX_API int DN_SetDynaviewLayerList(int32_t record, int32_t list);
CORVEX_API int DN_GetDynaviewLayerList(int32_t record, int32_t *list);

/* (end of dynaviews) */

/* ---- Named keyed items */

/* Typed values on set and attribute records under a key (a decimal number 0..4095 given as
   text), grouped by index names of at most 15 characters. Types: 1 string (at most 254
   characters), 2 long string, 3 integer, 4 record number, 5 layer index, 12 double. A key
   keeps its type: putting another type fails. */
CORVEX_API int DN_NKA_GetNumberIndex(int32_t *count);
CORVEX_API int DN_NKA_DefineIndex(const char *name, int32_t *index);
CORVEX_API int DN_NKA_DeleteIndex(int32_t index);
/* `name` holds 16 bytes. */
CORVEX_API int DN_NKA_GetIndex(int32_t index, char *name);
/* The index, or -1 when absent (result 0). */
CORVEX_API int DN_NKA_FindIndex(const char *name, int32_t *index);
/* The type code; 0 when the record has no such item. */
CORVEX_API int DN_NKA_GetItemType(int32_t record, int32_t index, const char *key, int32_t *type);
CORVEX_API int DN_NKA_GetItemInt(int32_t record, int32_t index, const char *key, int32_t *value);
CORVEX_API int DN_NKA_GetItemDbl(int32_t record, int32_t index, const char *key, double *value);
CORVEX_API int DN_NKA_GetItemString(int32_t record, int32_t index, const char *key, int32_t size,
                                    char *text);
CORVEX_API int DN_NKA_PutItemInt(int32_t record, int32_t index, const char *key, int32_t type,
                                 int32_t value);
CORVEX_API int DN_NKA_PutItemDbl(int32_t record, int32_t index, const char *key, int32_t type,
                                 double value);
CORVEX_API int DN_NKA_PutItemString(int32_t record, int32_t index, const char *key,
                                    int32_t type, int32_t spare, const char *text);
CORVEX_API int DN_NKA_DeleteItem(int32_t record, int32_t index, const char *key);

/* (end of named keyed items) */

/* ---- Attributes */

/* Attribute definitions come from definition files found on the engine's search path
   (a bare file name). A record's attribute of a definition is one row of fixed columns,
   one row per element for a table definition; rows count from 1. */
CORVEX_API int DN_GetNumAttribDefs(int32_t *count);
CORVEX_API int DN_LoadAttribDefFile(const char *file);
CORVEX_API int DN_GetAttribDefIndex(const char *name, int32_t *index);
/* Field `field` (1-based; 0: the field named by `name`); `name` holds 16 bytes. */
CORVEX_API int DN_GetAttribFieldInfo(int32_t definition, int32_t field, char *name,
                                     int32_t *type, int32_t *width, int32_t *decimals,
                                     int32_t *start, double *minimum, double *maximum);
CORVEX_API int DN_NewAttrRec(int32_t *record);
/* Deletes the table rows first..last of the record's table attributes. */
CORVEX_API int DN_DelAttribTableEntry(int32_t record, int32_t first, int32_t last);
/* Reads and writes one field of one row: 0 done, 1 when the record, definition, row or field
   is invalid or a value does not fit its field's width. `value` of the string reader holds
   the field's width plus one byte (at most 4001). */
CORVEX_API int DN_GetStringAttrib(int32_t definition, const char *field, int32_t record,
                                  int32_t row, int32_t spare, char *value);
CORVEX_API int DN_GetIntAttrib(int32_t definition, const char *field, int32_t record,
                               int32_t row, int32_t *value);
CORVEX_API int DN_GetDblAttrib(int32_t definition, const char *field, int32_t record,
                               int32_t row, double *value);
CORVEX_API int DN_PutStringAttrib(int32_t definition, const char *field, int32_t record,
                                  int32_t row, int32_t spare, const char *value);
CORVEX_API int DN_PutIntAttrib(int32_t definition, const char *field, int32_t record,
                               int32_t row, int32_t value);
CORVEX_API int DN_PutDblAttrib(int32_t definition, const char *field, int32_t record,
                               int32_t row, double value);

/* Row width, table flag and the two code characters (no terminator) of a definition. */
CORVEX_API int DN_GetAttribInfo(int32_t definition, int32_t *value, int32_t *table, char *code);
/* The record's first attribute: definition, attribute record, table flag and rows (all 0
   without one). */
CORVEX_API int DN_AttributeIndex(int32_t record, int32_t *definition, int32_t *attribute,
                                 int32_t *table, int32_t *rows);
CORVEX_API int DN_RecHasAttribute(int32_t record, int32_t definition, int32_t *yes);
/* `name` holds 16 bytes. */
CORVEX_API int DN_AttribIndexName(int32_t definition, char *name);
/* A row buffer filled from the record's attribute; DN_AttribEndBuffer writes it back and
   frees it. */
CORVEX_API int DN_AttribBeginBuffer(int32_t record, int32_t definition, int32_t rows,
                                    void **buffer);
CORVEX_API int DN_PutStringBufferAttrib(void *buffer, const char *field, int32_t row,
                                        const char *value);
CORVEX_API int DN_PutIntBufferAttrib(void *buffer, const char *field, int32_t row, int32_t value);
CORVEX_API int DN_PutDblBufferAttrib(void *buffer, const char *field, int32_t row, double value);
CORVEX_API int DN_AttribEndBuffer(int32_t record, void *buffer, int32_t a);
/* At most rows x row width bytes; 1 when the record has no such attribute. */
CORVEX_API int DN_GetAttribBuffer(int32_t definition, int32_t record, int32_t rows,
                                  int32_t spare, char *data);
CORVEX_API int DN_PutAttribBuffer(int32_t definition, int32_t length, int32_t record,
                                  const char *data);

/* (end of attributes) */

/* ---- Fonts and blocks */

/* The symbol font and the project's stroke fonts (names of at most 8 characters, 9-byte
   buffers). DN_AddFontFile: error 0, 98 (table full) or 99 (no such font file). */
CORVEX_API int DN_GetSymbolFontIndex(int32_t *font);
CORVEX_API int DN_SetSymbolFontIndex(int32_t font);
CORVEX_API int DN_GetNumberFonts(int32_t *count);
CORVEX_API int DN_FontFileGetName(int32_t font, int32_t spare, char *name);
/* -1 when absent (result 0). */
CORVEX_API int DN_FontFileFindIndex(int32_t spare, const char *name, int32_t *font);
CORVEX_API int DN_AddFontFile(int32_t spare, const char *name, int32_t *error);

/* Block inserts: rotations in radians; names of at most 59 characters (60-byte buffers). */
CORVEX_API int DN_NewBlockInsert(int32_t view, const char *name, int32_t layer, int32_t colour,
                                 int32_t spare, int32_t flag1, int32_t flag2, int32_t flag3,
                                 int32_t anchor, double x, double y, double z, double scaleX,
                                 double scaleY, double scaleZ, double rotation1,
                                 double rotation2, double rotation3, int32_t *record);
CORVEX_API int DN_GetBlockInsert(int32_t record, char *name, int32_t *flag1, int32_t *flag2,
                                 int32_t *flag3, int32_t *flag4, int32_t *anchor, double *x,
                                 double *y, double *z, double *scaleX, double *scaleY,
                                 double *scaleZ, double *rotation1, double *rotation2,
                                 double *rotation3);
CORVEX_API int DN_ModifyBlockInsert(int32_t record, const char *name, int32_t flag1,
                                    int32_t flag2, int32_t flag3, int32_t flag4, int32_t anchor,
                                    double x, double y, double z, double scaleX, double scaleY,
                                    double scaleZ, double rotation1, double rotation2,
                                    double rotation3);
/* Block definitions, numbered from 0: made from the selection, read from a block file
   ("<name>.blk" on the search path), saved to a path. Counts: plain lines, general
   entities, texts, nested inserts. */
CORVEX_API int DN_CreateBlockDefinition(int32_t view, int32_t toFile, const char *name,
                                        const char *description, double x, double y, double z);
CORVEX_API int DN_ReadBlockDefinition(const char *name, int32_t acceptAny, int32_t read,
                                      int32_t *index);
CORVEX_API int DN_GetBlockDefinitionInfo(int32_t index, char *name, char *description,
                                         int32_t *fromFile, int32_t *view, int32_t *lines,
                                         int32_t *entities, int32_t *texts, int32_t *inserts);
CORVEX_API int DN_ModBlockDefinitionInfo(int32_t index, const char *name, const char *description,
                                         int32_t fromFile, int32_t view);
CORVEX_API int DN_SaveBlockFile(int32_t index, const char *path);
CORVEX_API int DN_PurgeUnusedBlocks(int32_t kept, int32_t underscoreRule, int32_t *count);
CORVEX_API int DN_NumBlockDefinitions(int32_t *count);
/* The entities of a definition, relative to its base point, each kind indexed from 0. */
CORVEX_API int DN_BlockGetEmbeddedBlockInfo(int32_t definition, int32_t entity, double *x,
                                            double *y, double *z, double *scaleX, double *scaleY,
                                            double *scaleZ, double *rotation1, double *rotation2,
                                            double *rotation3, int32_t *code, int32_t *layer,
                                            int32_t *pen, int32_t *flags1, int32_t *flags2,
                                            char *name);
/* min(size, length) characters of the text, without a terminator. */
CORVEX_API int DN_BlockGetEmbeddedTextInfo(int32_t definition, int32_t entity, int32_t size,
                                           double *x, double *y, double *z, double *height,
                                           double *widthRatio, double *slant, double *angle,
                                           int32_t *layer, int32_t *pen, int32_t *code,
                                           int32_t *font, int32_t *angleKind, int32_t *length,
                                           int32_t *horizontal, int32_t *vertical, char *text);
CORVEX_API int DN_BlockGetEmbedded2DLineInfo(int32_t definition, int32_t entity, double *x1,
                                             double *y1, double *x2, double *y2);
/* Codes 1 point, 2 BL, 3 polyline, 5 set, 999 line. */
CORVEX_API int DN_BlockGetEmbeddedLineInfo(int32_t definition, int32_t entity, int32_t *code,
                                           int32_t *layer, int32_t *pen, int32_t *linetype,
                                           int32_t *lineKind, int32_t *vertices);
CORVEX_API int DN_BlockGetEmbeddedLineVertInfo(int32_t definition, int32_t entity,
                                               int32_t vertex, double *x, double *y, double *z,
                                               int32_t *kind, int32_t *number);

/* (end of fonts and blocks) */

/* ---- Point labels */

/* Point 0: puts the project's point-label settings on every selected point (with the
   symbols of "symbol.map" when that is asked for); otherwise on that point unless its
   layer is locked. */
CORVEX_API int DN_PtLabel(int32_t point);
/* Switches the labels of the selected points on or off. */
CORVEX_API int DN_PtLabelToggle(int32_t on);
/* The point's label block (angles in radians; block number -1 and the project's symbol size
   for a point without one). */
CORVEX_API int DN_GetPtLabel(int32_t point, double *symbolSize, double *symbolAngle,
                             double *offset, double *offsetDirection, double *blockRotation,
                             int32_t *symbol, int32_t *blockForm, int32_t *on,
                             int32_t *blockNumber, int32_t *mirror, int32_t *leader);
CORVEX_API int DN_PutPtLabel(int32_t point, double symbolSize, double symbolAngle,
                             double offset, double offsetDirection, double blockRotation,
                             int32_t symbol, int32_t spare, int32_t on, int32_t blockNumber,
                             int32_t mirror, int32_t leader);
CORVEX_API int DN_GetPtLabelSettings(double *symbolSize, double *symbolAngle,
                                     double *offsetDirection, double *offset,
                                     double *offsetUnit, double *blockRotation,
                                     int32_t *value, int32_t *flag21, int32_t *defaultSymbol,
                                     int32_t *flag22, int32_t *useSymbolMap,
                                     int32_t *highLowOnly, int32_t *labelsOn,
                                     int32_t *lastValue);
CORVEX_API int DN_SetPtLabelSettings(double symbolSize, double symbolAngle,
                                     double offsetDirection, double offset, double offsetUnit,
                                     double blockRotation, int32_t value, int32_t flag21,
                                     int32_t defaultSymbol, int32_t flag22,
                                     int32_t useSymbolMap, int32_t highLowOnly,
                                     int32_t labelsOn, int32_t lastValue);

/* (end of point labels) */

/* ---- Label tables */

/* (end of label tables) */

/* (end of section) */

#ifdef __cplusplus
}
#endif

#endif /* CORVEX_RECORDS_H */
