// Geometry and COGO exports.
#include <cmath>

#include "api/shell.h"
#include "corvex.h"

using namespace corvex;

namespace {

// Azimuth of a vector, clockwise from north in [0, 360): as the geometry library gives it.
double AzimuthOf(double dx, double dy) {
  if (std::fabs(dy) < 1e-9)
    return dx > 0 ? 90.0 : 270.0;
  double a = std::fabs(std::atan(dx / dy)) * kDegreesPerRadian;
  if (dy >= 0)
    return dx >= 0 ? a : 360.0 - a;
  return dx >= 0 ? 180.0 - a : 180.0 + a;
}

} // namespace

extern "C" {

CORVEX_API int DN_Inverse(double x1, double y1, double x2, double y2, double *direction,
                          double *distance) {
  return Export([&] {
    if (!direction || !distance)
      return kRefused;
    double dx = x2 - x1, dy = y2 - y1;
    *direction = AzimuthToDirection(AzimuthOf(dx, dy));
    *distance = std::sqrt(dx * dx + dy * dy);
    return 0;
  });
}

} // extern "C"
