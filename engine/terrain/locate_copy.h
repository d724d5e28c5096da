// Location over a compact copy of one layer's model: the plan coordinates and rings of its
// points in flat arrays, for walks that would otherwise wait on a point body at every step.
#pragma once

#include <cstdint>

// The walk of dtm_LocatePoint over the copy of the start point's layer, the copy made once
// enough locations have run on an unchanged record table. What it finds is checked against
// the records (the triangle's corners and rings, a vertex's position) and its elevation is
// taken from them. false when it has no answer it could check (no copy yet, outside the
// model, a ring the records no longer have): the caller then walks the records itself.
// The outs are those of dtm_LocatePoint; on false they are untouched.
bool locate_FromCopy(const double xy[2], int32_t *start, int32_t *second, int32_t *third,
                     int32_t *duplicate, int32_t *inside, double *z);

// For tests: drops the copy and the count of locations towards the next one (a changed
// record table drops it on the next location), and the points of the copy (0: none).
void locate_ForgetCopy();
int32_t locate_CopyPoints();
