#pragma once
// Internal helpers of the offsets, networks and predetermined areas.
#include "wendrel_internal.h"

// Offsets one segment record in place by d (positive to the right); *degenerate: 1 when
// the chord or the new radius is shorter than 0.0001.
void wdrl_OffsetSegment(WendrelSegment *segment, double d, int *degenerate);
