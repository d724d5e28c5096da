// Leg order, the scale in force and point lookup.
#pragma once

#include <cstdint>
#include <vector>

#include "state.h"

namespace ashgrove {

// Where a lookup found a point.
enum Source : int32_t { kNotFound = 0, kComputedPoint = 1, kProjectPoint = 4 };

struct WalkState {
  FieldTRecord *current = nullptr; // a TR; null when the walk has ended
  int32_t direction = 0;           // 0 forward, 1 reverse
};

struct WalkStep {
  FieldTRecord *leg;
  int32_t direction;
  double scale; // the scale in force at the leg
};

// The point a walked leg reaches: its foresight point, or its backsight point when walked
// in reverse (the leg then runs from its occupied point back along its backsight).
inline int32_t LegEnd(const FieldTRecord &leg, int32_t direction) {
  return direction == 0 ? leg.foresight : leg.backsight;
}

// The legs from the first record in walk order: the first TR of the list, then one
// ft_next_leg after the other, each TR taken at most once. Valid until the list changes.
const std::vector<WalkStep> &ft_walk();

// One step of the walk from the current TR; `visited` (by position) keeps the walk from
// taking a TR twice. Sets the scale in force for a leg found by its points.
void ft_next_leg(WalkState &walk, std::vector<bool> &visited);
// The nearest TR before the leg observed from its backsight point to its occupied point:
// the observation of a leg walked in reverse. Null when there is none.
FieldTRecord *ft_reversed_observation(const FieldTRecord &leg);
// Sets the scale in force for the leg.
void ft_scale_for(const FieldTRecord &leg);

// The computed coordinates of a TR or SS with its computed flag set: 0, else -1.
int ft_obs_coordinates(const FieldTRecord &r, double *x, double *y, double *z);
// The coordinates of a point (a negative number counts as its absolute value): mode 1
// prefers the traverse's computed points, mode 4 the project's. Returns the source; the
// outputs stay untouched when it is kNotFound.
int32_t ft_point_coordinates(int32_t point, double *x, double *y, double *z, int32_t mode);

} // namespace ashgrove
