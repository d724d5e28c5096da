// Ephemeris of the sun (Bretagnon and Simon's solar series), of the pole star and of
// catalogue stars (precession, nutation, annual aberration), and the reduction of an
// azimuth observation to the mark.
#include "edit/astro.h"

#include <cmath>

namespace {

// Working constants, set at the start of every ephemeris call.
struct Constants {
  // circle is the 360-degree period handed to Rem, and twoPi is its counterpart for angles in
  // radians.
  double pi, twoPi, degToRad, radToDeg, arcsecToRad, arcminToRad, radToHours, arcsecPerRad, circle;
};
Constants g_k{};

// The helpers read g_k unchecked. Before the first call every field is zero and Rem would divide
// by a zero period, so this has to run before ElementsOf, Sun or Star. astro_Azimuth does not
// depend on it and carries its own factors.
void SetConstants() {
  g_k.pi = 3.141592653589793;
  g_k.twoPi = 6.283185307179586;
  g_k.degToRad = 0.017453292519943295;
  g_k.radToDeg = 57.29577951308232;
  g_k.arcsecToRad = 4.84813681109536e-6;
  g_k.arcminToRad = 0.0002908882086657216;
  g_k.radToHours = 3.819718634205488;
  g_k.arcsecPerRad = 206264.80624709636;
  g_k.circle = 360.0;
}

// Filled in two stages: ElementsOf stores jd0 and t0, astro_Ephemeris the remaining fields. Each
// ephemeris call overwrites the previous result.
AstroWorking g_working;

// Solar longitude series: amplitude (1e-7 rad), phase (rad), rate (rad per 10 000 years).
struct LongitudeTerm {
  // Both series use this struct, but with different time arguments: the longitude rates multiply t
  // / 100, the latitude rates multiply t in centuries.
  double a, phase, rate;
};
constexpr LongitudeTerm kLongitude[50] = {
    {403406, 4.721964, 1.621043},
    {195207, 5.937458, 62830.348067},
    {119433, 1.115589, 62830.821524},
    {112392, 5.781616, 62829.634302},
    {3891, 5.5474, 125660.5691},
    {2819, 1.512, 125660.9845},
    {1721, 4.1897, 62832.4766},
    {0, 1.163, 0.813},
    {660, 5.415, 125659.31},
    {350, 4.315, 57533.85},
    {334, 4.553, -33.931},
    {314, 5.198, 777137.715},
    {268, 5.989, 78604.191},
    {242, 2.911, 5.412},
    {234, 1.423, 39302.098},
    {158, 0.061, -34.861},
    {132, 2.317, 115067.698},
    {129, 3.193, 15774.337},
    {114, 2.828, 5296.67},
    {99, 0.52, 58849.27},
    {93, 4.65, 5296.11},
    {86, 4.35, -3980.7},
    {78, 2.75, 52237.69},
    {72, 4.5, 55076.47},
    {68, 3.23, 261.08},
    {64, 1.22, 15773.85},
    {46, 0.14, 188491.03},
    {38, 3.44, -7756.55},
    {37, 4.37, 264.89},
    {32, 1.14, 117906.27},
    {29, 2.84, 55075.75},
    {28, 5.96, -7961.39},
    {27, 5.09, 188489.81},
    {27, 1.72, 2132.19},
    {25, 2.56, 109771.03},
    {24, 1.92, 54868.56},
    {21, 0.09, 25443.93},
    {21, 5.98, -55731.43},
    {20, 4.03, 60697.74},
    {18, 4.27, 2132.79},
    {17, 0.79, 109771.63},
    {14, 4.24, -7752.82},
    {13, 2.01, 188491.91},
    {13, 2.65, 207.81},
    {13, 4.98, 29424.63},
    {12, 0.93, -7.99},
    {10, 2.21, 46941.14},
    {10, 3.59, -68.29},
    {10, 1.5, 21463.25},
    {10, 2.55, 157208.4},
};

// Solar latitude series: amplitude (arcseconds), phase (rad), rate (rad per century).
constexpr LongitudeTerm kLatitude[8] = {
    {0.576, 1.6279, 8433.46616}, {-0.047, -0.7276, 104.7756}, {0.092, 1.0228, -235.2806},
    {0.07, 2.4487, 157.7394},    {0.21, 3.8659, 550.7613},    {0.03, 1.8308, 1021.3231},
    {0.03, 1.9478, 943.7816},    {0.17, 2.3265, 522.3753},
};

// Corrections of the apparent solar longitude (rad) inside Julian Day windows, both ends
// excluded; overlapping windows add up.
struct DateWindow {
  double from, to, correction;
};
// The first two windows overlap, so a Julian Day of 2444900 collects -1.2e-6 twice, -2.4e-6 rad in
// total.
constexpr DateWindow kWindows[5] = {
    {2438761, 2447170, -1.2e-6},  {2444852, 2445069, -1.2e-6},   {2447916, 2447988, -2.133e-6},
    {2452395, 2452760, 2.133e-6}, {2453614, 2453948, -2.133e-6},
};

// Mean elements and nutation of one instant.
struct Elements {
  // t0 is in Julian centuries at 0 h and t in centuries at the instant itself; ut is in hours, and
  // jd includes the time of day. The mean longitude is kept in degrees as well because Star adds
  // the equation of the centre to it in degrees.
  double t0, t, ut, jd;
  double meanAnomaly, meanLongitude, meanLongitudeDeg, node, moonLongitude, obliquity0;
  double centre; // equation of the centre, degrees
  double dPsi;   // nutation in longitude, degrees
  double dEps;   // nutation in obliquity, degrees
};

double Rem(double value, double period) { return astro_Remainder(value, period); }

// The two times are simply summed. A sum of 24 hours or more moves jd and t into the next day,
// while jd0 and t0 stay at the given date. Also writes jd0 and t0 to g_working.
Elements ElementsOf(int year, int month, int day, double time, double time2) {
  Elements e{};
  double jd0 = astro_JulianDay0(year, month, day);
  e.ut = time + time2;
  e.jd = jd0 + e.ut / 24.0;
  // The factor is 1/36525, days to Julian centuries. For 1 January 2000 jd0 is 2451544.5, half a
  // day before the epoch, so t0 is about -0.0000137.
  e.t0 = (jd0 - 2451545.0) * 2.7378507871321012e-05;
  // The last term turns hours into centuries, 1/(24 * 36525). The other two add a small offset
  // that varies with t0, about 62 seconds at t0 = 0. Sidereal time is built from t0 and ut instead
  // and does not get this offset.
  e.t = e.t0 + 2.423e-8 - 1.8207e-8 * (0.5 - e.t0) * (0.5 - e.t0) + 1.1407711613050422e-6 * e.ut;
  const double t = e.t;
  e.meanAnomaly = Rem(357.527723 + 35999.05034 * t, g_k.circle) * g_k.degToRad;
  e.meanLongitudeDeg = Rem(280.466069 + 36000.7698 * t, g_k.circle);
  e.meanLongitude = e.meanLongitudeDeg * g_k.degToRad;
  e.node = Rem(125.0445 - 1934.13626 * t, g_k.circle) * g_k.degToRad;
  e.moonLongitude = Rem(218.3164 + 481267.8813 * t, g_k.circle) * g_k.degToRad;
  e.obliquity0 = (23.43929 - 0.013004 * t) * g_k.degToRad;
  const double m = e.meanAnomaly;
  e.centre = (1.914657 - 0.004789 * t) * std::sin(m) + 0.019994 * std::sin(2 * m) +
             0.000293 * std::sin(3 * m);
  // The coefficients are degrees, the arguments radians. The node term dominates: 0.004778 degrees
  // is about 17 arcseconds.
  e.dPsi = 0.0000396 * std::sin(m) - 0.000063 * std::sin(2 * e.moonLongitude) +
           0.0000573 * std::sin(2 * e.node) - 0.000366 * std::sin(2 * e.meanLongitude) -
           0.004778 * std::sin(e.node);
  e.dEps = 0.000027 * std::cos(2 * e.moonLongitude) + 0.000159 * std::cos(2 * e.meanLongitude) -
           0.0000249 * std::cos(2 * e.node) + 0.002556 * std::cos(e.node);
  g_working.jd0 = jd0;
  g_working.t0 = e.t0;
  return e;
}

// Apparent right ascension and declination of the sun (degrees) and its semi-diameter.
void Sun(const Elements &e, double *ra, double *dec, double *semiDiameter) {
  // The longitude rates are per 10 000 years, so centuries are divided by 100.
  const double u = e.t * 0.01;
  double sum = 0;
  for (const LongitudeTerm &term : kLongitude)
    sum += term.a * std::sin(Rem(term.phase + term.rate * u, g_k.twoPi));
  double lambda = Rem(4.9353929 + 62833.196168 * u + 1e-7 * sum, g_k.twoPi);
  // Before 2000 the linear term is negative and the truncating remainder keeps that sign; one turn
  // brings lambda into 0..2 pi.
  if (lambda < 0)
    lambda += g_k.twoPi;
  // From here the longitude is in degrees, because dPsi and the constant are degrees. The window
  // corrections are radians and therefore wait until lambda2 has been converted.
  double apparent = lambda * g_k.radToDeg + e.dPsi - 0.0056932;
  apparent += 0.00011 * std::sin((apparent - 13.0) * g_k.degToRad);
  double lambda2 = Rem(apparent, g_k.circle) * g_k.degToRad;
  for (const DateWindow &w : kWindows)
    if (e.jd > w.from && e.jd < w.to)
      lambda2 += w.correction;

  double beta = 0;
  for (const LongitudeTerm &term : kLatitude)
    beta += term.a * std::sin(Rem(term.phase + term.rate * e.t, g_k.twoPi));
  beta *= g_k.arcsecToRad;

  // obliquity0 is already in radians, dEps is still in degrees.
  const double eps = e.obliquity0 + e.dEps * g_k.degToRad;
  // Ecliptic to equatorial rotation with both atan2 arguments divided by cos(beta). That factor is
  // positive, so the quadrant survives. The result lies in -180..180 degrees and astro_Ephemeris
  // wraps it.
  double alpha = std::atan2(std::sin(lambda2) * std::cos(eps) - std::tan(beta) * std::sin(eps),
                            std::cos(lambda2));
  double delta = std::asin(std::sin(beta) * std::cos(eps) +
                           std::cos(beta) * std::sin(eps) * std::sin(lambda2));
  *ra = alpha * g_k.radToDeg;
  *dec = delta * g_k.radToDeg;
  *semiDiameter = 0.267083 - 0.004472 * std::sin((apparent - 13.0) * g_k.degToRad);
}

// Apparent place of a star (degrees).
void Star(const Elements &e, int body, double raHours, double decDeg, double pmRaHours,
          double pmDecDeg, double *ra, double *dec) {
  double alpha0, delta0, muAlpha, muDelta;
  // The pole star's place and proper motion are built in; the caller's four star values are
  // ignored for it, and the elliptic terms below are not removed.
  if (body == corvex::kAstroPoleStar) {
    alpha0 = 37.95598753 * g_k.degToRad;
    delta0 = 89.264158333 * g_k.degToRad;
    muAlpha = 0.082821 * g_k.degToRad;
    muDelta = -0.0004222 * g_k.degToRad;
  } else {
    // One hour of right ascension is 15 degrees.
    alpha0 = raHours * 15.0 * g_k.degToRad;
    delta0 = decDeg * g_k.degToRad;
    muAlpha = pmRaHours / g_k.radToHours;
    muDelta = pmDecDeg * g_k.pi / 180.0;
    // The catalogue's elliptic terms of aberration come off first.
    const double kappa = alpha0 + 2.9452431;
    const double dAlpha = 0.0227 * std::sin(kappa) / std::cos(delta0); // seconds of time
    const double dDelta =
        0.029 * std::cos(delta0) + 0.341 * std::sin(delta0) * std::cos(kappa); // arcseconds
    // 240 seconds of time make one degree, as do 3600 arcseconds. Both corrections were computed
    // from the uncorrected place, so neither affects the other.
    alpha0 -= dAlpha / 240.0 * g_k.degToRad;
    delta0 -= dDelta / 3600.0 * g_k.degToRad;
  }
  const double t = e.t;
  // Proper motion runs over t centuries from J2000.0, so catalogue places are expected for that
  // epoch and motions per century. It is applied before the precession, in the axes of the epoch.
  const double alpha = alpha0 + muAlpha * t;
  const double delta = delta0 + muDelta * t;

  // Precession angles from J2000.0 to the instant. All three vanish at t = 0, which leaves the
  // place unchanged. a, b and c are the components of the rotated unit vector, so atan2(a, b)
  // keeps the quadrant and c is the sine of the declination.
  const double zeta = (0.6406161 * t + 0.0000839 * t * t) * g_k.degToRad;
  const double z = (0.6406161 * t + 0.000304 * t * t) * g_k.degToRad;
  const double theta = (0.556753 * t - 0.0001185 * t * t) * g_k.degToRad;
  const double a = std::cos(delta) * std::sin(alpha + zeta);
  const double b = std::cos(theta) * std::cos(delta) * std::cos(alpha + zeta) -
                   std::sin(theta) * std::sin(delta);
  const double c = std::sin(theta) * std::cos(delta) * std::cos(alpha + zeta) +
                   std::cos(theta) * std::sin(delta);
  const double alpha1 = std::atan2(a, b) + z;
  const double delta1 = std::asin(c);

  // The sun's true longitude, mean longitude plus equation of the centre, which the aberration
  // terms need.
  const double sunLongitude = (e.meanLongitudeDeg + e.centre) * g_k.degToRad;
  // Degrees, like dPsi and dEps, so the corrections add directly to the converted angles. Their
  // effect on right ascension grows near the pole: at a declination of 89.26 degrees, 1 / cd is
  // about 78.
  const double kappa = 0.005693;
  const double eps0 = e.obliquity0;
  const double sa = std::sin(alpha1), ca = std::cos(alpha1);
  const double sd = std::sin(delta1), cd = std::cos(delta1), td = std::tan(delta1);
  const double sl = std::sin(sunLongitude), cl = std::cos(sunLongitude);
  *ra = alpha1 * g_k.radToDeg + (std::cos(eps0) + std::sin(eps0) * sa * td) * e.dPsi -
        ca * td * e.dEps - kappa * (ca * cl * std::cos(eps0) + sa * sl) / cd;
  *dec = delta1 * g_k.radToDeg + std::sin(eps0) * ca * e.dPsi + sa * e.dEps -
         kappa * (cl * std::cos(eps0) * (std::tan(eps0) * cd - sa * sd) + ca * sd * sl);
}

} // namespace

// Refers to the live storage, so the values seen through it change with the next ephemeris call.
const AstroWorking &astro_Working() { return g_working; }

// With a period of 360, 370 gives 10 and -370 gives -10. The period must not be zero.
double astro_Remainder(double value, double period) {
  return value - std::trunc(value / period) * period;
}

double astro_JulianDay0(int year, int month, int day) {
  const long y = year, m = month;
  // (m + 9) / 12 is 0 in January and February and 1 from March on, which makes a leap day count
  // only once it has passed. Every fourth year is taken as a leap year. 1 January 2000: 734000 +
  // 30 - 3500 + 1 = 730531, giving 2451544.5.
  const long days = 367 * y + (275 * m) / 9 - (7 * (y + (m + 9) / 12)) / 4 + day;
  return static_cast<double>(days) + 1721013.5;
}

// The date arrives as month, day, year but goes to ElementsOf as year, month, day. The counter and
// the outputs may be null. For a star the semi-diameter is written as 0.
int astro_Ephemeris(int body, int /*spare*/, double rightAscension, double declination,
                    double pmRightAscension, double pmDeclination, int month, int day, int year,
                    double time, double time2, int32_t *counter, double *gha, double *dec,
                    double *semiDiameter) {
  SetConstants();
  if (counter)
    ++*counter;
  const Elements e = ElementsOf(year, month, day, time, time2);
  double alpha = 0, delta = 0, sd = 0;
  if (body == corvex::kAstroSun)
    Sun(e, &alpha, &delta, &sd);
  else
    Star(e, body, rightAscension, declination, pmRightAscension, pmDeclination, &alpha, &delta);

  // Uses t0, not t, since the time of day enters separately at 15.041069 degrees per hour. The
  // last term projects the nutation in longitude onto the equator, 0.9173 being close to the
  // cosine of the obliquity.
  double sidereal =
      Rem(100.4606223 + 36000.77006 * e.t0 + 15.041069 * e.ut + 0.9173 * e.dPsi, g_k.circle);
  if (sidereal < 0)
    sidereal += g_k.circle;
  // alpha can be negative, so the difference may fall on either side of 0..360. Sidereal time 300
  // and alpha -100 give 400, which the remainder brings to 40; a negative difference gets one turn
  // first.
  double hourAngle = sidereal - alpha;
  if (hourAngle < 0)
    hourAngle += g_k.circle;
  hourAngle = Rem(hourAngle, g_k.circle);

  double raHours = alpha / 15.0;
  if (raHours < 0)
    raHours += 24.0;
  g_working.rightAscension = raHours;
  g_working.siderealTime = sidereal / 15.0;
  g_working.nutationLongitude = e.dPsi * 3600.0;
  g_working.nutationObliquity = e.dEps * 3600.0;
  if (gha)
    *gha = hourAngle;
  if (dec)
    *dec = delta;
  if (semiDiameter)
    *semiDiameter = sd;
  return 0;
}

void astro_GridConvergence(double longitude, double latitude, double pi, double degToRad,
                           double radToDeg, double *convergence) {
  // The ellipsoid's eccentricity, followed by the fixed constants of the projection.
  const double e = 0.082271854223003;
  const double b = 1.00029977273;
  const double c0 = 0.00447599131;
  const double k = 0.3460412203;
  const double lambda0 = 101.514031442;
  const double phi = latitude * degToRad;
  const double s = std::sin(phi);
  const double w = b * (longitude - lambda0) * pi / 180.0;
  // Isometric latitude on the ellipsoid. It grows without bound towards the poles, so the formula
  // is meant for latitudes between them.
  const double psi =
      std::log(std::tan(phi / 2 + pi / 4)) - (e / 2) * std::log((1 + e * s) / (1 - e * s));
  const double u = b * psi + c0;
  const double sh = (std::exp(u) - std::exp(-u)) / 2;
  const double ch = (std::exp(u) + std::exp(-u)) / 2;
  // With A = ch cos(w) and B = k + sh sin(w), this is atan((3A - 4B) / (4A + 3B)), the angle whose
  // tangent is 3/4 less the angle whose tangent is B / A, reduced to -90..90 degrees.
  const double gamma = std::atan((3 * ch * std::cos(w) - 4 * sh * std::sin(w) - 4 * k) /
                                 (4 * ch * std::cos(w) + 3 * (k + sh * std::sin(w))));
  if (convergence)
    *convergence = gamma * radToDeg;
}

int astro_Azimuth(double latitude, double longitude, double gha, double dec, double semiDiameter,
                  int limb, double markReading, double bodyReading, double referenceLongitude,
                  double convergenceFactor, double *markAzimuth, double *gridAzimuth,
                  double *altitude, double *bodyAzimuth) {
  const double degToRad = 0.017453292519943295;
  const double radToDeg = 57.29577951308232;
  const double phi = latitude * degToRad;
  // The given azimuth is the result when no mark reading is supplied; otherwise it is replaced
  // below.
  double mark = markAzimuth ? *markAzimuth : 0.0;
  if (markReading >= -0.1) {
    // Circle angle from the mark to the body. The hour angle below is local: longitudes are
    // positive west, so the longitude is subtracted.
    double angle = bodyReading - markReading;
    const double t = (gha - longitude) * degToRad;
    const double delta = dec * degToRad;
    double azimuth =
        std::atan2(-std::sin(t), std::tan(delta) * std::cos(phi) - std::sin(phi) * std::cos(t)) *
        radToDeg;
    if (azimuth < 0)
      azimuth += 360.0;
    const double h =
        std::asin(std::sin(phi) * std::sin(delta) + std::cos(delta) * std::cos(phi) * std::cos(t));
    // Pointing at a limb instead of the centre shifts the horizontal angle by the semi-diameter
    // divided by the cosine of the altitude: 0.267 degrees at altitude 60 becomes 0.534. The sign
    // of limb picks the side, 0 means the centre.
    if (limb != 0)
      angle += limb * (semiDiameter / std::cos(h) + 0.000083);
    // A body azimuth of 10 with an angle of 350 gives a mark azimuth of 20; the added turn keeps
    // most differences positive before the reduction.
    mark = astro_Remainder(azimuth + 360.0 - angle, 360.0);
    if (mark < 0)
      mark += 360.0;
    const double hDeg = h * radToDeg;
    // The tangent formula grows without limit towards the horizon, so a square root formula takes
    // over at 5 degrees and below. fabs keeps the root defined for a body under the horizon.
    const double refraction = hDeg <= 5.0 ? 0.58 - 0.1776 * std::sqrt(std::fabs(hDeg))
                                          : 0.016 * std::tan((90.0 - hDeg) * degToRad);
    if (altitude)
      *altitude = hDeg + refraction;
    if (bodyAzimuth)
      *bodyAzimuth = azimuth;
    if (markAzimuth)
      *markAzimuth = mark;
  }

  const double delta = referenceLongitude - longitude;
  const double c = convergenceFactor;
  double gamma;
  // The factor also selects the method: below -0.1 the fixed oblique projection, within 0.001 of
  // zero the convergence from latitude and longitude difference, otherwise degrees of convergence
  // per degree of longitude. A factor of 0.6 and a difference of 2 degrees give 1.2.
  if (c < -0.1)
    astro_GridConvergence(longitude, latitude, 3.141592653589793, degToRad, radToDeg, &gamma);
  else if (c >= 0.001 || c <= -0.001)
    gamma = c * delta;
  else
    gamma = std::atan(std::tan(delta * degToRad) * std::sin(phi)) * radToDeg;
  double grid = astro_Remainder(mark - gamma, 360.0);
  if (grid < 0)
    grid += 360.0;
  if (gridAzimuth)
    *gridAzimuth = grid;
  return 0;
}
