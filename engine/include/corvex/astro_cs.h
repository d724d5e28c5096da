/* Corvex: Astronomic azimuths and coordinate systems. Part of corvex.h, which hosts include. */
#ifndef CORVEX_ASTRO_CS_H
#define CORVEX_ASTRO_CS_H

#include "corvex/base.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Astronomic azimuths and coordinate systems */

/* Ephemeris of the sun (body 0), the pole star (1) or the star given by its right ascension
   (hours), declination (degrees) and proper motions (hours and degrees per century), for a
   civil date and a time in hours (time + time2, UT): the Greenwich hour angle, declination and
   semi-diameter in degrees. */
CORVEX_API int DN_AstroEmperiphus(int32_t body, int32_t spare, double rightAscension,
                                  double declination, double pmRightAscension,
                                  double pmDeclination, int32_t month, int32_t day, int32_t year,
                                  double time, double time2, double *gha, double *dec,
                                  double *semiDiameter);
/* Azimuth of a reference mark from circle readings to the mark and to the body, in degrees;
   longitudes positive west; limb -1, 0 or +1. markAzimuth is read when the mark reading is
   below -0.1 (altitude and body azimuth are then left alone). */
CORVEX_API int DN_AstroAzimuth(double latitude, double longitude, double gha, double dec,
                               double semiDiameter, double markReading, double bodyReading,
                               double referenceLongitude, double convergenceFactor,
                               int32_t limb, double *markAzimuth, double *gridAzimuth,
                               double *altitude, double *bodyAzimuth);

/* Coordinate systems of the dictionary, by key name. Handles stay the caller's until
   DN_FreeCS. */
typedef struct DnCoordSys DnCoordSys;
typedef struct DnDatumConv DnDatumConv;
/* *handle = the system, or null when it is not in the dictionary. */
CORVEX_API int DN_GetCS(const char *keyName, DnCoordSys **handle);
/* Unit (16 bytes), description (64), datum key (24), datum name (64), projection key (24),
   ellipsoid name (64); factor: project units per system unit (1, or metresPerFoot for a foot
   system in a metric project, its reciprocal for a metre system in an English one).
   -1 for a null handle. */
CORVEX_API int DN_GetCSInfo(const DnCoordSys *handle, double *factor, char *unit,
                            char *description, char *datumKey, char *datumName,
                            char *projectionKey, char *ellipsoidName);
/* The datum conversion from source to destination; -1 when either is null. */
CORVEX_API int DN_GetCSdatum(const DnCoordSys *source, const DnCoordSys *destination,
                             DnDatumConv **datum);
/* Frees what is given (nulls are skipped). */
CORVEX_API int DN_FreeCS(DnCoordSys *a, DnCoordSys *b, DnDatumConv *datum);
/* Grid to grid, through the datum conversion when one is given; no unit conversion. */
CORVEX_API int DN_CS_convert(double x, double y, const DnCoordSys *source,
                             const DnCoordSys *destination, const DnDatumConv *datum,
                             double *xOut, double *yOut);
/* Grid scale factor and convergence (radians) at a grid point. */
CORVEX_API int DN_CSscale(double x, double y, const DnCoordSys *handle, double *scale,
                          double *convergence);

/* (end of section) */

#ifdef __cplusplus
}
#endif

#endif /* CORVEX_ASTRO_CS_H */
