/* Corvex: Edit commands and record areas. Part of corvex.h, which hosts include. */
#ifndef CORVEX_EDIT_H
#define CORVEX_EDIT_H

#include "corvex/base.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ==== Edit commands and record areas ==== */

/* The commands work on the records with SELECT (state 0) and mark what they make with
   SELECT2 (state 9); records on locked or frozen layers are skipped with message 160.
   Errors go to the host's error callback with the source tag "dn_utl". A negative layer
   means none: copies and conversions then keep each original's layer. */

/* Mirrors the selection about the line through the two points (z ignored): in place, or
   as copies (which carry SELECT2). 0, or -1 (with the code reported when one was raised). */
CORVEX_API int DN_MirrorSelect(double x1, double y1, double z1, double x2, double y2, double z2,
                               int32_t spare, int32_t inPlace);
/* Stores the current transform, shared by every project: kind 1 translate (dx, dy, dz), 2
   scale in plan (sx, sy about cx, cy), 3 rotate (radians counter-clockwise about cx, cy),
   4 scale in plan and elevation (sz about elevation z0). flag has no effect. 0. */
CORVEX_API int DN_SetTransform(int32_t flag, int32_t kind, double dx, double dy, double dz,
                               double cx, double cy, double z0, double sx, double sy, double sz,
                               double rotation);
/* Applies the current transform to the selection (which 128: SELECT2); null elevations
   stay null, points with raw-data flags keep their place; reports. */
CORVEX_API int DN_TransformSelect(int32_t which);
/* Copies the selection with the points of its sets; the copies carry SELECT2 and sets
   copied with their points name the copies. Reports; -1 for a locked layer. */
CORVEX_API int DN_CopySelectObjects(int32_t layer, int32_t spare);
/* The SELECT2 records of types BL, pline, text and set are the boundaries: side 0 breaks
   the selection at them, 1 clips away what lies inside, -1 what lies outside; reports. */
CORVEX_API int DN_ChangeClip(int32_t side);
/* Converts a pline (3) or set (5) into the other type (record 0: every selected one);
   reports. */
CORVEX_API int DN_ConvertRec(int32_t record, int32_t targetType, int32_t deleteOriginal,
                             int32_t reusePoints, int32_t layer);
/* Area (absolute), length and centroid of a BL, pline or set; reports; -1 when the record
   has no area or the area cannot be worked out. */
CORVEX_API int DN_RecArea(int32_t record, double *length, double *area, double *centroidX,
                          double *centroidY);
/* Explodes a record (0: every selected one) into plain records on the layer; reports; -1
   for a locked layer or a refused record. */
CORVEX_API int DN_ExplodeRec(int32_t record, int32_t deleteOriginal, int32_t layer);

/* Changes of every selected record (nothing reported). code: 1 colour (0-256), 2 linetype
   (BL, plines, sets), 8 group word (0..N; not points), 16 group number (0-65535), 444
   nothing, 1024 layer, 65536 view (value modulo 8), 524288 record flag (points, plines;
   value modulo 2). -1 for an unknown code or a bad value, nothing changed. */
CORVEX_API int DN_ChangeSelectProperties(int32_t code, int32_t value);
/* Texts take the name as their string, block inserts as their block name, other records
   as their name. */
CORVEX_API int DN_ChangeSelectName(int32_t ignored, const char *name);
/* *same = 1 when each selected elevation lies within 0.0001 of the one before. */
CORVEX_API int DN_CheckSelectElev(int32_t *same);
/* Sets the elevation (relative: adds z to a set elevation). */
CORVEX_API int DN_ChangeSelectElev(double z, int32_t relative);

/* (end of section) */

#ifdef __cplusplus
}
#endif

#endif /* CORVEX_EDIT_H */
