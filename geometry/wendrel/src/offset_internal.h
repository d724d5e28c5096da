#pragma once
// Internal helpers of the offsets, networks and predetermined areas.
#include "wendrel_internal.h"

// Offsets one segment record in place by d (positive to the right); *degenerate: 1 when
// the chord or the new radius is shorter than 0.0001.
void wdrl_OffsetSegment(WendrelSegment *segment, double d, int *degenerate);

// Networks. Extends the start (end -1) or end (+1) of p to the nearest end of another open
// element within tolerance, else to the nearest point of any element.
void wdrl_SnapNetworkEnd(Wendrel *array, int count, int end, double tolerance, Wendrel *p,
                         int *error);
// The element nearest the point (only those with netAvailable when availableOnly); side +1
// right, -1 left, 0 on it. 1 when one was located.
int wdrl_NearestNetworkElement(int availableOnly, Wendrel *array, int count,
                               const GEO_Point *point, int *element, WendrelNode **node,
                               double *t, GEO_Point3d *foot, double *station, int *side,
                               double *offset);
// The edge to continue the loop with at its last node: the sharpest turn right (sense +1)
// or left (-1); way +1 forward, -1 backward. 1 when there is one.
int wdrl_NextNetworkEdge(Wendrel *array, int count, const Wendrel *loop, int sense,
                         int *element, int *way);
// loop (initialised here): walked from the start element; 1 when it closed.
int wdrl_TraceNetworkLoop(Wendrel *array, int count, int start, int sense, Wendrel *loop,
                          int *error);
