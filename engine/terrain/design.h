// Design surfaces: cut and fill slopes from a design model out to the ground.
#pragma once

#include <cstdint>

// Slope angle (degrees from the upward vertical) as the design run uses it: into [0, 360),
// 0.0001 for a vertical one, 179.9999 for 180.
double design_NormaliseSlope(double degrees);
// Rise over one unit going outward (tan floored at 1e-29).
double design_Rise(double degrees);

// The design model of `designLayer` projected onto the ground model of `groundLayer`:
// daylight points, 2-point slope-line sets and daylight sets on the design layer, every set
// of it given `smooth` as its kind. The last daylight set and the number of daylight points;
// the error code (0 on success), already reported with the module "design".
int32_t dtm_DesignDtm(int view, int groundLayer, int designLayer, int smooth, int32_t *lastSet,
                      int32_t *count);
