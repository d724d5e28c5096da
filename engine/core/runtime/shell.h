// Conventions of the export boundary: angles in radians (directions counter-clockwise
// from +x, rotations counter-clockwise) against the engine's degrees (azimuths clockwise
// from north), and metres against project units in the ...Metric exports. The lock,
// project test, notifications and error reports are the shell of core/runtime/engine.h.
#pragma once

#include <cmath>
#include <cstdint>

#include "core/runtime/engine.h"

namespace corvex {

constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kHalfPi = 1.5707963267948966;

// An input angle whose magnitude exceeds 1000 counts as 0 (this catches the unset value).
inline double ApiAngle(double radians) { return std::fabs(radians) > 1000.0 ? 0.0 : radians; }

// A direction (radians counter-clockwise from +x) as an azimuth in degrees; not reduced.
inline double DirectionToAzimuth(double radians) {
  return 90.0 - ApiAngle(radians) * kDegreesPerRadian;
}

// An azimuth in degrees as a direction; [0, 360) gives (-3π/2, π/2], not reduced.
inline double AzimuthToDirection(double degrees) { return kHalfPi - degrees * kRadiansPerDegree; }

// Rotations, plain and zenith angles: the factor alone.
inline double RadiansToDegrees(double radians) { return ApiAngle(radians) * kDegreesPerRadian; }
inline double DegreesToRadians(double degrees) { return degrees * kRadiansPerDegree; }

// An export that hands out one value: -1 for a null pointer, else the value and 0.
template <class T, class Get> int ExportValue(T *out, Get &&get) noexcept {
  return Export([&] {
    if (!out)
      return kRefused;
    *out = get();
    return 0;
  });
}

} // namespace corvex

// Lengths of the ...Metric exports, up to three values in place: nothing in a metric
// project; otherwise metres to project units (divided by the unit factor) on the way in
// and back on the way out. Null pointers and the unset value exactly are left alone.
void dn_obj_MetricToProject(double *a, double *b, double *c);
void dn_obj_ProjectToMetric(double *a, double *b, double *c);
