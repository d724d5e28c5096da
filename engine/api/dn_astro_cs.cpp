// Astronomic and coordinate-system exports. The astronomic ones take and give degrees and
// hours as they are.
#include "api/shell.h"
#include "corvex.h"
#include "edit/astro.h"

using namespace corvex;

extern "C" {

CORVEX_API int DN_AstroEmperiphus(int32_t body, int32_t spare, double rightAscension,
                                  double declination, double pmRightAscension,
                                  double pmDeclination, int32_t month, int32_t day, int32_t year,
                                  double time, double time2, double *gha, double *dec,
                                  double *semiDiameter) {
  return ExportNotify(0, [&] {
    int32_t counter = 0;
    return astro_Ephemeris(body, spare, rightAscension, declination, pmRightAscension,
                           pmDeclination, month, day, year, time, time2, &counter, gha, dec,
                           semiDiameter) != 0
               ? -1
               : 0;
  });
}

CORVEX_API int DN_AstroAzimuth(double latitude, double longitude, double gha, double dec,
                               double semiDiameter, double markReading, double bodyReading,
                               double referenceLongitude, double convergenceFactor,
                               int32_t limb, double *markAzimuth, double *gridAzimuth,
                               double *altitude, double *bodyAzimuth) {
  return ExportNotify(0, [&] {
    return astro_Azimuth(latitude, longitude, gha, dec, semiDiameter, limb, markReading,
                         bodyReading, referenceLongitude, convergenceFactor, markAzimuth,
                         gridAzimuth, altitude, bodyAzimuth) != 0
               ? -1
               : 0;
  });
}

} // extern "C"
