// The bridge between linework records (plines, sets, texts) and Wendrel polylines: the
// Wendrel of a record, of one control point's curve or of every selected record; Wendrels
// back into pline or set records with their points; stationing, extension and drawing of a
// record's Wendrel; grade and sight distance on profile plines.
#pragma once

#include <cstdint>

#include "core/records/plines.h"
#include "corvex/records.h"
#include "wendrel.h"



// The Wendrel of control point `cp` (1-based) of a pline: its curve between the tangents
// at the PI and, unless `curveOnly`, the line on to the start of the next control point's
// span. `params` (corvex::kCurveParamCount doubles) gives the curve's parameters and
// receives the fitted ones. `w` is initialised here; nothing is built for a record that is
// not a pline or a control point outside 1..count. `error`: 0, or the Wendrel error code.
void polyrec_WendrelAtCp(int32_t pline, int cp, int curveOnly, double *params, Wendrel *w,
                         int32_t *error);
// The same with the view's exaggeration flag given (vertical curves are built with half
// their length on each side in an exaggerated view and report the whole length back).
void polyrec_WendrelAtCpInView(int32_t pline, int cp, int curveOnly, double *params, Wendrel *w,
                               int32_t *error, int exaggerated);
// 1 when the view shows its profile exaggerated.
int polyrec_ViewExaggerated(int view);

// ---- Wendrels of records. `w` is initialised here; `error` 0 or the error code.
// The Wendrel of a pline, set or text record; other types give an empty Wendrel.
void polyrec_WendrelFromRec(int32_t record, Wendrel *w, int32_t *error);
// The same, stationed (the stations discarded).
void polyrec_WendrelOfRec(int32_t record, Wendrel *w, int32_t *error);
// Stations a built Wendrel from the record's begin station; error 1 for a record type
// without stations (the Wendrel is not touched).
void polyrec_StationWendrel(int32_t record, Wendrel *w, int32_t *error, double *beginStation,
                            double *endStation);
// Writes the begin station of a pline or set record after its before-image (a set first
// gets its begin-station part). 0 written, 1 not a pline or set, -1 failed (error set when
// memory failed).
int polyrec_PutBeginStation(int32_t record, double station, int32_t *error);
// Stations the Wendrel and, without error, adds hidden tangents of the length at both ends.
void polyrec_ExtendWendrel(int32_t record, Wendrel *w, double length, int32_t *error,
                           double *beginStation, double *endStation);
// One Wendrel per selected BL, pline, text or set record, in record order (free with
// WDRL_FreeWendrels). 0 with count 0 when none is selected or on error; else 1.
int polyrec_SelectedWendrels(int *count, Wendrel **array, int32_t *error);

// ---- Profile plines
// Elevation and grade at a station: status 0, -1 before the first control point, 1 past
// the last (or for a pline of fewer than two control points or a control point kind the
// profile cannot hold).
void polyrec_GradeAt(int32_t pline, double station, double *elevation, double *grade,
                     int *status);
// Forgets the span the last grade query ended in.
void polyrec_ResetGradeSpan();
// Sight distance over a vertical curve with grades as ratios. computeLength 1: *sight is
// given and *length receives the curve length; 0: *length given, *sight computed.
// 1 on success, 0 for equal grades or a negative result (then stored as 0).
int polyrec_SightDistance(int computeLength, double gradeIn, double gradeOut, double eye,
                          double object, double headlight, double beamDegrees, double *length,
                          double *sight);

// ---- Wendrels back into records
// Called after a point of a node was moved to the node's coordinates.
using PolyrecMoveCallback = void (*)(int32_t point, double x, double y, double z);
// Creates pline (target 3) or set (target 5) records and the points they need from the
// visible runs of `w` (which is emptied). Without a suitable template the new records get
// SELECT2; with `replace` the first record made takes the template's place. Returns the last
// record made (0 when none); records made before an error stay.
int32_t polyrec_WendrelToRec(int alwaysNewPoints, PolyrecMoveCallback moved, int explodeMode,
                             int32_t templateRecord, int replace, Wendrel *w, int targetType,
                             int layer, int colour, int linetype, int32_t *error);
// The pline record polyrec_WendrelToRec makes, without template, from a Wendrel of visible
// lines through the n plan points (x, y pairs) at elevation z, made without the Wendrel. The
// caller sees that the points make a pline that stays: 2 to kMaxControlPoints of them, not
// all in one place. The record, or 0 with *error set.
int32_t polyrec_PointsToPline(const double *xy, int n, double z, int layer, int colour,
                              int linetype, int32_t *error);
// The record polyrec_WendrelToRec makes (target 3, always new points, no template, the whole
// run) from a Wendrel of visible lines through the n points given as x, y, z triples, made
// without the Wendrel: 0 when every segment has no length or the pline is degenerate; past
// kMaxControlPoints the pline keeps the first ones and *error is 28.
int32_t polyrec_LinesToPline(const double *xyz, int n, int layer, int colour, int linetype,
                             int32_t *error);
