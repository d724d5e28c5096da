#pragma once
// Helpers of the editing and breaking operations that other Wendrel operations build on.
#include "wendrel_internal.h"

// Breaks the segment that `record` describes (as it was before the present series of breaks)
// at parameter *t and plan point `point`; start and end bound the nodes now lying on it.
// *found: the node at the break (new or existing, flagged as a break); *unsupported: the start
// of a spiral or parabola piece that cannot be broken. 1 when a new node was inserted.
int wdrl_BreakSegment(Wendrel *w, WendrelNode *start, WendrelNode *end,
                      const WendrelSegment *record, const double *t, const GEO_Point *point,
                      WendrelNode **found, WendrelNode **unsupported, int *error);

// Moves `node` through the last node into `out` (initialised, with w's header attributes);
// w keeps the nodes before it. The whole polyline moves when `node` is the first.
void wdrl_SplitAtNode(Wendrel *w, WendrelNode *node, Wendrel *out);
