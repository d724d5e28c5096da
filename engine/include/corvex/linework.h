/* Corvex: Linework commands: hatching, trim, extend, joins, curves at set vertices, PVI moves. Part of corvex.h, which hosts include. */
#ifndef CORVEX_LINEWORK_H
#define CORVEX_LINEWORK_H

#include "corvex/base.h"
#include "corvex/records.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ==== Linework commands: hatching, trim, extend, joins, curves at set vertices, PVI moves ==== */
/* Loads a hatch pattern file in place of the loaded patterns; *count the patterns read;
   -1 when the file could not be read. */
CORVEX_API int DN_HatchPatternOpen(const char *file, int32_t *count);
/* The name (17 bytes) of loaded pattern n (from 0); -1 when there is none. */
CORVEX_API int DN_HatchPatternString(int32_t n, char *name);
CORVEX_API int DN_HatchPatternClose(void);
/* Hatches the selected closed records with the pattern ("USER": one family of lines at the
   angle through (x0, y0), dx along and dy across the lines) as a block "__hatch_nnn"
   inserted on the layer; angle in radians counter-clockwise. *insert the insert record (0
   none). Reports; -1 for a locked layer or an error (more than 20000 lines among them). */
CORVEX_API int DN_Hatch(double x0, double y0, double dx, double dy, double angle, double scale,
                        int32_t view, int32_t layer, const char *pattern, int32_t *insert);
/* A closed set through the selected points (at most maximum), clockwise from the direction
   of the lower-left corner of their extents; -1 when none was made. */
CORVEX_API int DN_SetAuto(int32_t layer, int32_t maximum, int32_t *set);

/* Extends the end of a pline or set nearer the pick point: mode 'B' to the boundary (an open
   boundary counts as extended 100000 at both ends; the caller's stays as it is), 'D' by the
   distance. *status: 0 done, 1 the pick is not on the record, 2 the trial extension failed,
   3 the extension meets no boundary, 4 the extension failed. Reports; -1 unless done. */
CORVEX_API int DN_ExtendRec(double distance, double pickX, double pickY, int32_t record,
                            int32_t mode, const struct Wendrel *boundary, int32_t newPoints,
                            int32_t *newRecord, int32_t *status);
/* Trims a pline or set: mode 'B' at the crossing with the cutting line nearest the pick (the
   part on the pick's side goes), 'D' the distance from the end nearer the pick. *status: 0
   done, 1 no crossing, 2 the cut lies outside the record, 3 no break there. Reports; -1
   unless done. */
CORVEX_API int DN_TrimRec(double distance, double pickX, double pickY, int32_t record,
                          int32_t mode, const struct Wendrel *cutter, int32_t newPoints,
                          int32_t *newRecord, int32_t *status);
/* Joins the selected open plines (pline flag) and sets (set flag) end to end with lines of
   their own type; the master record's line survives where it takes part, and references to
   the joined records (group words, alignment records) move to the record made for it, which
   gets SELECT2. Reports; -1 for a record that does not exist or an error. */
CORVEX_API int DN_JoinSelectObjects(int32_t master, int32_t set, int32_t pline);
/* A curve at vertex (from 1) of a set, in results (nine doubles, three points x, y, z):
   method 1 fits a curve of radius value (first tangent point, centre, second tangent point;
   the set is not changed), method 3 gives the arc beginning at the vertex the radius value
   (new start, PI, new end; radius 0 removes the arc). Reports; -1 when it cannot be done. */
CORVEX_API int DN_Scurve(double value, int32_t set, int32_t vertex, int32_t method,
                         double *results);
/* Elevation and grade of a profile pline at a station; *status 0 on it, -1 before the first
   control point, 1 past the last. -1 unless the record is a pline. */
CORVEX_API int DN_ComputeGradeVal(int32_t record, double station, int32_t *status,
                                  double *elevation, double *grade);
/* Sight distance over a vertical curve (grades as ratios): computeLength != 0 takes known as
   the sight distance and gives the curve length, 0 the other way round. With grades less
   than 1e-8 apart *result is left alone. 0. */
CORVEX_API int DN_ProfileSightDistance(int32_t computeLength, double gradeIn, double gradeOut,
                                       double eye, double object, double headlight,
                                       double beamAngle, double known, double *result);
/* Explodes the grid of the pline's view into records on the layer (which becomes current):
   the first four control points are the grid window, the pline's extents the area. -1
   unless the layer is unlocked and the pline has exactly five control points; reports. */
CORVEX_API int DN_ExplodeGrid(int32_t pline, int32_t layer);
/* Moves PVI pvi (from 1) of a profile pline to (x, y) in its layer's coordinates under the
   maximum grade (percent) and the constraints in force (flags[10], values[10]: grade in,
   grade out, station, elevation, curve length, turning-point station, turning-point
   elevation, length by stopping sight distance, crest K, sag K), recomputing the vertical
   curves of the PVI and its neighbours with the default crest and sag K. Out: grades, the
   final position, the curve length at the PVI and the status (0 done, 100 first PVI or 200
   last PVI held at the maximum grade, 500 a curve with K 0, 16 x index + rule when a curve
   could not take its length). -1 unless the record is a pline with that PVI. */
CORVEX_API int DN_ValEditPVILocation(double x, double y, const double *values, double crestK,
                                     double sagK, double maxGrade, int32_t pline, int32_t pvi,
                                     const int32_t *flags, double *gradeIn, double *gradeOut,
                                     double *outX, double *outY, double *length,
                                     int32_t *status);
/* (end of section) */

#ifdef __cplusplus
}
#endif

#endif /* CORVEX_LINEWORK_H */
