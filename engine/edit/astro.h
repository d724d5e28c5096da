// Astronomic azimuth observations: the ephemeris of the sun, the pole star or a catalogue
// star for a civil date and time, and the azimuth of a reference mark from circle readings.
// All angles are decimal degrees, times hours. Working values live in process-wide storage
// (callers hold the engine lock).
#pragma once

#include <cstdint>

namespace corvex {
constexpr int kAstroSun = 0;
constexpr int kAstroPoleStar = 1;
} // namespace corvex

// What the last ephemeris call left behind.
struct AstroWorking {
  double rightAscension = 0;    // apparent, hours 0..24
  double siderealTime = 0;      // apparent Greenwich sidereal time, hours
  double nutationLongitude = 0; // arcseconds
  double nutationObliquity = 0; // arcseconds
  double jd0 = 0;               // Julian Day at 0 h of the date
  double t0 = 0;                // Julian centuries from J2000.0 at 0 h
};
const AstroWorking &astro_Working();

// value - t * period, t the quotient truncated towards zero (the sign of value is kept).
double astro_Remainder(double value, double period);

// Julian Day at 0 h of a Gregorian date (1901..2099), with integer divisions.
double astro_JulianDay0(int year, int month, int day);

// The Greenwich hour angle and declination of the body (0 sun, 1 pole star, other: the star
// given by right ascension, declination and proper motions), and the semi-diameter. The
// counter is raised by one. 0.
int astro_Ephemeris(int body, int spare, double rightAscension, double declination,
                    double pmRightAscension, double pmDeclination, int month, int day, int year,
                    double time, double time2, int32_t *counter, double *gha, double *dec,
                    double *semiDiameter);

// The azimuth of the mark (in/out), its grid azimuth, the body's apparent altitude and its
// azimuth. A mark reading below -0.1 takes the given mark azimuth as it is and leaves the
// altitude and body azimuth unwritten. Longitudes positive west. 0.
int astro_Azimuth(double latitude, double longitude, double gha, double dec, double semiDiameter,
                  int limb, double markReading, double bodyReading, double referenceLongitude,
                  double convergenceFactor, double *markAzimuth, double *gridAzimuth,
                  double *altitude, double *bodyAzimuth);

// Grid convergence (degrees) of the fixed oblique projection at the point.
void astro_GridConvergence(double longitude, double latitude, double pi, double degToRad,
                           double radToDeg, double *convergence);
