// Linework construction on the selection: corner treatment of crossing rows, joining open
// lines, trimming and extending one record, a closed set through the selected points and a
// circle fitted to them.
#pragma once

#include <cstdint>

#include "wendrel.h"

namespace corvex {
// Trim and extend modes.
constexpr int kModeBoundary = 'B';
constexpr int kModeDistance = 'D';
// edit_MinimizeCurve results besides the iteration codes.
constexpr int kFitAborted = -2;
constexpr int kFitNoMemory = -1;
} // namespace corvex

// ---- Corner treatment and joins
// Fillets (corner radius > 0) or chamfers (< 0) where the selected rows cross; with `join`
// the results are joined afterwards.
void edit_IntersectRow(int join, int32_t *error);
// Joins the selected open lines of the flagged types end to end.
void edit_JoinOpenLines(int bl, int set, int pline, int32_t *error);
// Joins the selected open plines and sets; the master record's line survives. 0 or -1.
int edit_JoinSelect(int32_t master, int set, int pline, int32_t *error);
// After corner treatment: deletes the replaced rows and the points left on their hidden
// parts only.
void edit_CleanRowPoints(const int32_t *records, Wendrel *wendrels, int count);

// ---- Trim and extend. 0, or -1 with the status (1 to 4) or the error set.
int edit_TrimRec(int32_t record, int32_t *newRecord, int mode, double distance,
                 const Wendrel *cutter, int newPoints, double pickX, double pickY,
                 int32_t *status, int32_t *error);
int edit_ExtendRec(int32_t record, int32_t *newRecord, int mode, double *distance,
                   const Wendrel *boundary, int newPoints, double pickX, double pickY,
                   int32_t *status, int32_t *error);

// ---- Points
// A closed set through the selected points (at most `maximum`), clockwise from the
// direction of the lower-left corner of their extents: the new set, or 0.
int32_t edit_SetAuto(int layer, int maximum);
// Least-squares circle through the selected points, one weight per point (`weightCount`
// at least the number of points). circle: x, y, r in and out. 0 converged, 1500 or -1500
// after the round limit, kFitAborted, kFitNoMemory; -3 too few weights.
int edit_MinimizeCurve(double circle[3], const double *weights, int weightCount);
