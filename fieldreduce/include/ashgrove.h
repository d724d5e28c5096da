/* Ashgrove: field traverse reduction on the engine's current project.

   The library keeps one field traverse per process: an ordered list of field records
   (observations, legs, bearings, texts, options) that the host enters one by one, checks
   against the project, reduces, closes, adjusts, reports and draws. Records are addressed
   by their index, counted from 0 at the first record; indexes shift when records are
   inserted or deleted before them.

   Every export returns an int: 0 for success, -1 for an unknown record or type. Angles
   cross in radians as observed (not turned to counter-clockwise from +x) and are held in
   degrees inside; an angle whose magnitude exceeds 1000 counts as 0. An argument that is
   not read keeps its place. Not reentrant: one thread, one call at a time. */
#ifndef ASHGROVE_H
#define ASHGROVE_H

#include <stdint.h>

#if defined(ASHGROVE_BUILD)
#define ASHGROVE_API __attribute__((visibility("default")))
#else
#define ASHGROVE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Record types and their codes. */
enum {
  FIELDT_BB = 0, /* beginning bearing */
  FIELDT_TR = 1, /* traverse leg */
  FIELDT_SS = 2, /* side shot */
  FIELDT_CB = 3, /* closing bearing */
  FIELDT_RE = 4, /* remark (80 characters) */
  FIELDT_BS = 5, /* backsight observation */
  FIELDT_FS = 6, /* foresight observation */
  FIELDT_EL = 7, /* elevation observation */
  FIELDT_VE = 8,
  FIELDT_UN = 9,
  FIELDT_NM = 10, /* name: number and text (80 characters) */
  FIELDT_TY = 11, /* traverse type 1..4 */
  FIELDT_SC = 12, /* scale factor */
  FIELDT_WT = 13,
  FIELDT_OP = 14 /* options "Trav is 3D" and "Ave BS Dist" */
};

/* ---- The record store */

/* Starts an empty traverse (no records, no append point); the other state stays. */
ASHGROVE_API int DN_FieldTInit(void);
/* Deletes every record and resets the whole state but the two options. */
ASHGROVE_API int DN_FieldTClear(void);
/* Places a new record. index 0: first; -1: after the append point; n >= 1: after record
   n, or after record n - 1 when there is no record n; other negative values: at the head
   (not on an empty traverse). The note of a TR or SS keeps 87 characters, the RE text and
   the NM name 80; a null text reads as empty. */
ASHGROVE_API int DN_FieldTInsert(double wt1, double wt2, double distance, double horizontal,
                                 double vertical, double scale, double ih, double thfs, double thbs,
                                 int32_t index, int32_t type, int32_t angleCode,
                                 int32_t verticalCode, int32_t distanceCode, int32_t occupied,
                                 int32_t backsight, int32_t foresight, int32_t traverseType,
                                 int32_t option1, int32_t option2, const char *text);
/* Replaces the values of record `index`, which must have the given type. A TR or SS keeps
   its computed values; VE and UN records stay as they are. */
ASHGROVE_API int DN_FieldTEdit(double wt1, double wt2, double distance, double horizontal,
                               double vertical, double scale, double ih, double thfs, double thbs,
                               int32_t index, int32_t type, int32_t angleCode, int32_t verticalCode,
                               int32_t distanceCode, int32_t occupied, int32_t backsight,
                               int32_t foresight, int32_t traverseType, int32_t option1,
                               int32_t option2, const char *text);
/* The values of record `index`; what its type lacks reads -9.99e29 (doubles), -1 (codes
   and the traverse type), 0 (points and options) or empty (text, at least 88 bytes). */
ASHGROVE_API int DN_FieldTGetRec(int32_t index, double *wt1, double *wt2, double *distance,
                                 double *horizontal, double *vertical, double *scale, double *ih,
                                 double *thfs, double *thbs, int32_t *type, int32_t *angleCode,
                                 int32_t *verticalCode, int32_t *distanceCode, int32_t *occupied,
                                 int32_t *backsight, int32_t *foresight, int32_t *traverseType,
                                 int32_t *option1, int32_t *option2, char *text);
/* Deletes record `index` when there is one. */
ASHGROVE_API int DN_FieldTDelete(int32_t index);

/* ---- Checks against the project */

/* Means the observations (ok 0: a setup with unequal backsights and foresights, result
   -1), resets the computed values and finds the start and closing points: error 0, 3 (no
   usable start point) or 6 (no usable closing point). */
ASHGROVE_API int DN_FieldTMeanInitTBM(int32_t *error, int32_t *ok);
/* missing: 10 points; the count goes on past 10. Then the chain check below. */
ASHGROVE_API int DN_FieldTVerifyDatabase(int32_t *missing, int32_t *missingCount,
                                         int32_t *overwriteCount, int32_t *badPoint,
                                         int32_t *badRecord);
/* 0 when the legs form one chain (point 0, record the number of records), 1 when broken:
   the chain's end and the position (from 1) of the leg that breaks it, or 0 when a closed
   traverse does not come back. */
ASHGROVE_API int FieldtValidateTraverse(int32_t *point, int32_t *record);
/* The number of TR records. */
ASHGROVE_API int DN_FieldTComputeCheck(int32_t *count);
/* ok 0 and the position (from 1) of the last BS or FS of the first setup whose backsights
   and foresights differ in number. */
ASHGROVE_API int DN_FldtCheckForEvenBSFS(int32_t *ok, int32_t *record);
/* Side shots taken more than once to the same point. list: n points, then their counts of
   further shots. */
ASHGROVE_API int DN_FieldTGetNumDuplicateSS(int32_t *count);
ASHGROVE_API int DN_FieldTGetDuplicateSSList(int32_t n, int32_t unused, int32_t *list);
ASHGROVE_API int DN_FieldTGetDupSSRecs(int32_t point, int32_t unused, int32_t *indexes);
/* The computed coordinates of a TR or SS; -9.99e29 for any other record. */
ASHGROVE_API int DN_FieldTGetSSXyz(int32_t index, double *x, double *y, double *z);

/* ---- Closure, balance and adjustment */

/* Closes the traverse from its raw observations: error 1 when an elevation observation's
   backsight point has no elevation; else possible gets whether a closure can be computed
   (DN_FieldTComputeCheck). */
ASHGROVE_API int DN_FieldTClosure(int32_t *possible, int32_t *error);
/* Walks the traverse again with the angles turned by the correction per angle and, with
   elevations on ("Trav is 3D" and both end elevations set), the vertical misclosure spread
   over the legs. -1 when an elevation observation's backsight point has no elevation. */
ASHGROVE_API int DN_FieldTBalance(int32_t balanceAngles, int32_t balanceElevations);
/* Adjusts the coordinates by method 1 compass, 2 transit, 3 Crandall or 4 least squares
   (cMm the constant part of the distance error in millimetres, pPpm the part proportional
   to distance in parts per million); 0 or another value adjusts nothing; n the number of
   angles of the last closure (0: no corrections). length: the adjusted traverse length;
   azimuth: the closing azimuth in radians; done 1 on return; the two flags 1 when a side
   shot's occupied or backsight point is missing, which ends the side shots. */
ASHGROVE_API int DN_FieldTDataAdjustment(double unused1, double unused2, double cMm, double pPpm,
                                         int32_t method, int32_t n, double *length, double *azimuth,
                                         int32_t *done, int32_t *occupiedMissing,
                                         int32_t *backsightMissing);

/* ---- Stored points */

/* Stores the computed traverse and side-shot points on the layer, each traverse branch in
   a point set "FT_TR" (side shots in sets "FT_SS" when asked for); the start point and a
   closing point already in the project keep their records. 7 when a needed point cannot
   be found, 1 when a point cannot be added to a set. */
ASHGROVE_API int DN_FieldTTraverseIn(int32_t layer, int32_t sideShotSets);

/* ---- Reports

   Each writes into the engine's report stream whose handle the host received from
   DN_FileControl; 1 when the stream refuses the handle (nothing written), else 0. */

ASHGROVE_API int DN_FieldTPtsNotFoundRpt(void *handle, const char *title);
/* The points that storing the traverse would overwrite; both give the same report. */
ASHGROVE_API int DN_FieldTDupPtRpt(void *handle, const char *title);
ASHGROVE_API int DN_FieldTExistPtsRpt(void *handle, const char *title);
/* Records first to last - 1 (first below 0: 0; last below 1: every record). */
ASHGROVE_API int DN_FieldTRawdataRpt(void *handle, int32_t first, int32_t last, const char *title);
ASHGROVE_API int DN_FieldTLatDepRpt(void *handle, const char *title);
/* The header lines are title1, then title2. */
ASHGROVE_API int DN_FieldTClosureRpt(void *handle, int32_t balanced, int32_t anglesBalanced,
                                     const char *title2, const char *title1);
ASHGROVE_API int DN_FieldTElevationRpt(void *handle, int32_t wanted, const char *title2,
                                       const char *title1);
/* The adjusted traverse with its side shots, the total length or perimeter and, for a
   closed adjusted traverse of pointCount >= 3, its area. */
ASHGROVE_API int DN_FieldTAdjustmentRpt(double length, void *handle, int32_t pointCount,
                                        int32_t method, const char *title);

#ifdef __cplusplus
}
#endif

#endif /* ASHGROVE_H */
