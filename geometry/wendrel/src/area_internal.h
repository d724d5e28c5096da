#pragma once
// Region helpers of the area, inside and hiding operations. Internal: not exported.
#include "wendrel_internal.h"

// Status of the segment starting at node of w, a polyline broken at its crossings with the
// boundary: 1 inside, -1 outside, 0 on the boundary; previous: the status of the segment
// before it (0 for the first).
int wdrl_InsideStatus(const Wendrel *boundary, const Wendrel *w, const WendrelNode *node,
                      int previous);

// Area (0 or more), centroid and orientation of w taken as closed by its chord. Arcs are
// chords unless arcsAsPoints is set; curves are replaced by chordCount chords (at most 500).
// 1 when curves were approximated.
int wdrl_AreaCore(const Wendrel *w, int arcsAsPoints, int chordCount, double *area,
                  GEO_Point *centre, int *clockwise);

// Whether w crosses (count 1) or only touches (count 2) the line of the ray at vertex node;
// count 0 when that cannot be told.
void wdrl_VertexCrossing(const Wendrel *w, const WendrelNode *node, const GEO_Point *rayStart,
                         const GEO_Point *rayEnd, int *count);

// The segment record of node, with the closing record (of the last node) always a straight
// chord whatever the last node's class.
void wdrl_RegionRecord(const Wendrel *w, const WendrelNode *node, WendrelSegment *segment);
