// Observation reduction and the means of the observation groups.
#pragma once

#include <cstdint>

#include "state.h"

namespace ashgrove {

struct Reduced {
  double h = 0; // horizontal distance
  double v = 0; // height difference
};

// A distance and zenith angle (degrees) with their codes reduced to H and V, with the
// project's curvature-and-refraction correction when it is switched on.
Reduced ft_reduce_observation(double distance, int32_t distanceCode, double zenith,
                              int32_t verticalCode);
// The first BS or FS of the observation group ending before the leg at `legPos`; -1 none.
int32_t ft_find_bsfs_context(int32_t legPos);
// Writes the leg's means; false when its group has unequal backsights and foresights.
bool ft_mean_observation(FieldTRecord &leg);

struct MeansResult {
  bool ok = true;
  int32_t firstBad = 0; // counted from 1 at the start record, 0 none
};
MeansResult ft_mean_observations(int32_t startPos);
// The earlier TR or SS observed from the leg's backsight point to its occupied point.
FieldTRecord *ft_find_reciprocal_leg(const FieldTRecord &leg);

} // namespace ashgrove
