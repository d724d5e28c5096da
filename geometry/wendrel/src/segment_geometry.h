#pragma once
// Tangents, departures and offset joins of single segments. Internal: not exported.
#include "wendrel_internal.h"

// Unit tangent (tx, ty) at t of the segment starting at node; (0, 1) when there is none.
// point: read for lines and arcs, written for spirals.
void wdrl_SegmentTangent(const Wendrel *w, const WendrelNode *node, double t, GEO_Point *point,
                         double *tx, double *ty);

// Direction (azimuth), curvature (degrees per unit length, positive turning right) and length
// of the segment by which the polyline leaves node: backwards when way < 0, else forwards.
// 0 when it has none.
int wdrl_DepartureAtNode(const Wendrel *w, const WendrelNode *node, int way, double *azimuth,
                         double *curvature, double *length);

// Where two consecutive segments that were offset separately meet again; count 0 when they
// cannot be joined.
void wdrl_JoinPoint(const WendrelSegment *first, const WendrelSegment *second, GEO_Point *join,
                    int *count);
