// Astronomic and coordinate-system exports. The astronomic ones take and give degrees and
// hours as they are.
#include "core/runtime/shell.h"
#include "corvex.h"
#include "edit/astro.h"
#include "edit/cs.h"

using namespace corvex;

extern "C" {

CORVEX_API int DN_AstroEmperiphus(int32_t body, int32_t spare, double rightAscension,
                                  double declination, double pmRightAscension, double pmDeclination,
                                  int32_t month, int32_t day, int32_t year, double time,
                                  double time2, double *gha, double *dec, double *semiDiameter) {
  return ExportNotify(0, [&] {
    // astro_Ephemeris needs a place for this counter, but its value is not handed to the caller.
    // Only the three output pointers carry results, and any nonzero core result becomes -1.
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
                               double referenceLongitude, double convergenceFactor, int32_t limb,
                               double *markAzimuth, double *gridAzimuth, double *altitude,
                               double *bodyAzimuth) {
  return ExportNotify(0, [&] {
    // The limb moves from tenth place in the export to sixth in the core call, ahead of the two
    // readings. Numbers convert silently between int and double, so a misplaced argument here
    // would still compile.
    return astro_Azimuth(latitude, longitude, gha, dec, semiDiameter, limb, markReading,
                         bodyReading, referenceLongitude, convergenceFactor, markAzimuth,
                         gridAzimuth, altitude, bodyAzimuth) != 0
               ? -1
               : 0;
  });
}

CORVEX_API int DN_GetCS(const char *keyName, DnCoordSys **handle) {
  return Export([&] {
    if (!handle)
      return kRefused;
    *handle = cs_Locate(keyName);
    // The return is 0 whatever cs_Locate delivered, so the caller has to examine the handle itself
    // to learn whether the key was found.
    return 0;
  });
}

CORVEX_API int DN_GetCSInfo(const DnCoordSys *handle, double *factor, char *unit, char *description,
                            char *datumKey, char *datumName, char *projectionKey,
                            char *ellipsoidName) {
  return Export([&] {
    // The factor comes right after the handle in the export but last in the core call; the core's
    // own result code is returned unchanged.
    return cs_GetInfo(handle, unit, description, datumKey, datumName, projectionKey, ellipsoidName,
                      factor);
  });
}

CORVEX_API int DN_GetCSdatum(const DnCoordSys *source, const DnCoordSys *destination,
                             DnDatumConv **datum) {
  return Export([&] {
    if (!datum)
      return kRefused;
    // The datum conversion is made for one source and destination pair, in that direction, and is
    // what DN_CS_convert takes alongside the same two handles.
    return cs_GetDatum(source, destination, datum);
  });
}

CORVEX_API int DN_FreeCS(DnCoordSys *a, DnCoordSys *b, DnDatumConv *datum) {
  return Export([&] {
    // Releases both coordinate systems and the datum conversion in one call, so none of the three
    // may be used afterwards.
    cs_Free(a, b, datum);
    return 0;
  });
}

CORVEX_API int DN_CS_convert(double x, double y, const DnCoordSys *source,
                             const DnCoordSys *destination, const DnDatumConv *datum, double *xOut,
                             double *yOut) {
  return Export([&] { return cs_Convert(x, y, source, destination, datum, xOut, yOut); });
}

CORVEX_API int DN_CSscale(double x, double y, const DnCoordSys *handle, double *scale,
                          double *convergence) {
  return Export([&] {
    double degrees = 0;
    int result = cs_Scale(x, y, handle, scale, &degrees);
    // The core gives the convergence in degrees and the export gives radians, using pi / 180: 1.5
    // degrees becomes about 0.02618. A null convergence is skipped, and on failure the caller's
    // value is left untouched.
    if (result == 0 && convergence)
      *convergence = degrees * 0.017453292519943295;
    return result;
  });
}

} // extern "C"
