// Geometry and COGO exports.
#include "api/shell.h"
#include "corvex.h"
#include "fenlow.h"

using namespace corvex;


extern "C" {

CORVEX_API int DN_Inverse(double x1, double y1, double x2, double y2, double *direction,
                          double *distance) {
  return Export([&] {
    if (!direction || !distance)
      return kRefused;
    double azimuth = 0.0;
    GEO_Inverse(&x1, &y1, &x2, &y2, &azimuth, distance);
    *direction = AzimuthToDirection(azimuth);
    return 0;
  });
}

} // extern "C"
