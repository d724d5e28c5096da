/* Corvex: Search and selection. Part of corvex.h, which hosts include. */
#ifndef CORVEX_SELECT_H
#define CORVEX_SELECT_H

#include "corvex/base.h"
#include "corvex/project.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ==== Search and selection ==== */

/* A selection is one bit per record: state 0 is the record's SELECT bit, 9 its SELECT2 bit,
   1 to 8 are bits of a caller's bitmap (a 32-bit size S, then one byte per record: record
   r at byte offset 4 + r, bit state - 1). A bitmap is made for the current record count N
   with S = N + 10 and covers only records 1..S. States 0 and 9 need no bitmap.
   Every criterion computes one value per record and merges it into one state with `op`:
   0 and, 1 or, 2 xor, 3 copy, 4 not (the old bit inverted). Masks: 0 the project's search
   kinds, 2 points, 4 BL, 8 plines, 16 texts, 32 sets, 128 tables, 512 dynaviews, 1024
   blocks, -1 all. All give -1 only without a project (or as stated). */
typedef struct SelectBitmap SelectBitmap;
/* Answers non-zero for the record offered (its layer, type and colour). */
typedef int (*DN_SearchRecsProc)(int layer, int type, int colour);

/* A bitmap for the current record count; null when memory runs out (result 0). */
CORVEX_API int DN_InitSelectFlags(SelectBitmap **bitmap);
CORVEX_API int DN_FreeSelectFlags(SelectBitmap *bitmap);
CORVEX_API int DN_SelectFlag(int32_t record, SelectBitmap *bitmap, int32_t op, int32_t state,
                             int32_t value);
/* destination = op of (source 1, source 2) for every record; records beyond the bitmap lose
   their SELECT (destination 0) or SELECT2 (destination 9) bit. */
CORVEX_API int DN_SelectFlagOp(SelectBitmap *bitmap, int32_t op, int32_t source1,
                               int32_t source2, int32_t destination);
CORVEX_API int DN_SelectFlagCount(SelectBitmap *bitmap, int32_t state, int32_t *count);
CORVEX_API int DN_SelectByRec(int32_t record, SelectBitmap *bitmap, int32_t op, int32_t state);
/* Window (strictly inside) or crossing selection; the corners in any order. */
CORVEX_API int DN_SelectByWindow(double x1, double y1, double x2, double y2, int32_t view,
                                 int32_t mask, SelectBitmap *bitmap, int32_t op, int32_t state,
                                 int32_t crossing);
/* Records not on locked or frozen layers. */
CORVEX_API int DN_SelectByModIntent(int32_t ignored, SelectBitmap *bitmap, int32_t op,
                                    int32_t state);
CORVEX_API int DN_SelectByPrevious(int32_t view, SelectBitmap *bitmap, int32_t op,
                                   int32_t state);
CORVEX_API int DN_SelectByNearLine(double distance, int32_t line, int32_t mask,
                                   SelectBitmap *bitmap, int32_t op, int32_t state);
/* The points of a BL or set (with a bitmap, state 8 is used as scratch). */
CORVEX_API int DN_SelectByOfLine(int32_t line, SelectBitmap *bitmap, int32_t op, int32_t state);
CORVEX_API int DN_SelectByInsideRec(int32_t boundary, int32_t mask, SelectBitmap *bitmap,
                                    int32_t op, int32_t state);
CORVEX_API int DN_SelectByInsideCircle(double x, double y, double radius, int32_t view,
                                       int32_t mask, SelectBitmap *bitmap, int32_t op,
                                       int32_t state);
/* '*' and '?' wildcards; backslash escapes are decoded in place. */
CORVEX_API int DN_SelectByName(char *pattern, int32_t mask, SelectBitmap *bitmap, int32_t op,
                               int32_t state);
/* One pass per colour from first to last, each merged with op. */
CORVEX_API int DN_SelectByColor(int32_t first, int32_t last, int32_t mask,
                                SelectBitmap *bitmap, int32_t op, int32_t state);
CORVEX_API int DN_SelectByRefer(int32_t record, int32_t mask, SelectBitmap *bitmap, int32_t op,
                                int32_t state);
CORVEX_API int DN_SelectByGroup(int32_t group, int32_t mask, SelectBitmap *bitmap, int32_t op,
                                int32_t state);
CORVEX_API int DN_SelectByAttrIndex(int32_t definition, int32_t mask, SelectBitmap *bitmap,
                                    int32_t op, int32_t state);
CORVEX_API int DN_SelectByLtype(int32_t mask, SelectBitmap *bitmap, int32_t op, int32_t state,
                                const char *name);
/* "z", "!z", "<z", ">z", "low,high", "*" (no elevation); the operator characters of the
   text are blanked in place. */
CORVEX_API int DN_SelectByElevation(char *condition, int32_t mask, SelectBitmap *bitmap,
                                    int32_t op, int32_t state);
/* The pattern is upper-cased in place. */
CORVEX_API int DN_SelectByLayer(char *pattern, int32_t mask, SelectBitmap *bitmap, int32_t op,
                                int32_t state);
CORVEX_API int DN_SelectByView(int32_t view, int32_t mask, SelectBitmap *bitmap, int32_t op,
                               int32_t state);
/* type: a record type code 1 to 10, not a mask. */
CORVEX_API int DN_SelectByType(int32_t type, SelectBitmap *bitmap, int32_t op, int32_t state);
CORVEX_API int DN_SelectByPnRange(int32_t first, int32_t last, SelectBitmap *bitmap, int32_t op,
                                  int32_t state);
/* count vertices (x, y, z), three per face, face normals pointing outwards. */
CORVEX_API int DN_SelectByInsideConvexPolyhedron(int32_t ignored, SelectBitmap *bitmap,
                                                 int32_t op, int32_t state, int32_t count,
                                                 const double *vertices);
/* Offers the records after *position to the callback; 0 with *position the record it took,
   -1 when none. The callback may call exports again. */
CORVEX_API int DN_SearchRecs(DN_SearchRecsProc callback, int32_t *position);
/* The next record from start (included) with the state set; 0 found, -1 none (record 0). */
CORVEX_API int DN_Search4SelectRec(const SelectBitmap *bitmap, int32_t state, int32_t start,
                                   int32_t forward, int32_t *record);
/* The codes of DN_ChangeRecStatus (the engine's own record-flag operations). */
enum DN_RecStatusCode {
  FLAG_CLEAR1 = 1,
  FLAG_CLEAR2 = 2,
  FLAG_CLEAR_NEW = 3,
  FLAG_COPY1_TO_2 = 4,
  FLAG_COPY2_TO_1 = 5,
  FLAG_CLEAR_DEL = 6,
  FLAG_NEW_SEL = 7,
  FLAG_NEW_SEL2 = 8,
  FLAG_REM_HISEL = 10,
  FLAG_CLEAR_HI = 11,
  FLAG_TOG_SEL = 12,
  FLAG_SEL_ON = 20,
  FLAG_SEL_OFF = 21,
  FLAG_SEL_DEL = 30,
  FLAG_SEL2_DEL = 31
};
/* Flag-word operation on records from..to (the FLAG_ codes). */
CORVEX_API int DN_ChangeRecStatus(int32_t code, int32_t from, int32_t to);
/* The record under a pick position: kind 1 point or vertex, 2 chord, 3 curve, 4 spiral,
   5 spline chord, 6 vertical curve, 7 Overhauser span; span the vertex or span number;
   project the reference-file entry of the project hit (mask bit 30 searches the open
   reference projects too). */
CORVEX_API int DN_SearchObject(double x, double y, double z, double halfX, double halfY,
                               int32_t state, int32_t mask, int32_t plineKind, int32_t view,
                               int32_t excludeLocked, const SelectBitmap *bitmap,
                               int32_t wholeDrawing, double *outX, double *outY, double *outZ,
                               int32_t *record, int32_t *span, int32_t *kind,
                               RefFileEntry **project);

/* (end of section) */

#ifdef __cplusplus
}
#endif

#endif /* CORVEX_SELECT_H */
