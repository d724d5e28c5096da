// Closure and balance, and the pieces of the leg walk that the adjustment shares.
#pragma once

#include <cstdint>

#include "state.h"
#include "walk.h"

namespace ashgrove {

// The azimuth that a direction or angle of the code stands for (degrees).
double ft_direction_to_azimuth(double a, int32_t code);
// Turns the running azimuth by an angle or deflection, or replaces it by a bearing or
// azimuth, with the correction; the result in [0, 360).
void ft_apply_angle(double angle, int32_t code, double correction, double &azimuth);

// The observation a walked leg uses: its own, or for a leg walked in reverse that of the
// reversed observation (distance 0 when there is none).
struct Observation {
  double distance = 0, vertical = 90;
  int32_t distanceCode = 12, verticalCode = 8;
};
Observation ft_leg_observation(const WalkStep &step);

// Without a BB: the azimuths that the first TR walked starts with. False when it gives
// none.
bool ft_initial_azimuth(const FieldTRecord &first, double &running, double &closing);
// The leg's occupied point: from the project for the start point, else computed first.
int32_t ft_occupied_coordinates(const FieldTRecord &leg, double *x, double *y, double *z);
// Point to point without a CB: the azimuth of the last leg walked, when both its points
// are found.
bool ft_last_leg_azimuth(const WalkStep &last, double &azimuth);

struct AngularMisclosure {
  double misclosure = 0; // degrees, 0..180
  int32_t sign = 1;      // +1 when the closing azimuth lies clockwise of the running one
};
AngularMisclosure ft_angular_misclosure(double running, double closing);

// The closure walk; balance mode turns every angle by the applied correction and, with the
// elevations balanced, spreads the vertical misclosure. error becomes 1 when an elevation
// observation's backsight point has no elevation.
void ft_closure(bool balance, int32_t &error);

} // namespace ashgrove
