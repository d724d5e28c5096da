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

// Predetermined areas. Swaps w into the first empty element (reuse) or a new one at the end
// of the array; the slot, or -1 (w deleted) when memory runs out.
int wdrl_StoreInFreeSlot(int reuse, Wendrel *w, Wendrel **array, int *count, int *error);
// Breaks the cutter into the network: crossed elements are replaced by their pieces (mod 1,
// index the element's position; with keep, copies go to the saved array) and the cutter's
// pieces are added (index -1, or -2 when made of its hidden part only). 1 done.
int wdrl_InsertCutter(int keep, const Wendrel *cutter, Wendrel **network, int *count,
                      Wendrel **saved, int *savedCount, int *error);
// Removes the pieces and puts the saved elements back; frees the saved array.
void wdrl_RestoreNetwork(Wendrel *network, int count, Wendrel **saved, int *savedCount);
// One trial with the cutter where it is: the region at the point (no reference) or the
// region on the cutter with the sense that shares an element with the reference. 1 when
// there is one.
int wdrl_TrialCut(const Wendrel *cutter, const Wendrel *reference, int sense,
                  const GEO_Point *point, int holes, Wendrel **network, int *count,
                  Wendrel *region, int *turning, double *area, int *error);
