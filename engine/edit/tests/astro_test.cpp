// Astronomic ephemeris and azimuth: dates, sidereal time, a textbook solar place, the
// azimuth reduction's branches, and the ephemeris against astropy over 1990-2030.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "corvex.h"
#include "edit/astro.h"
#include "testing/engine_fixture.h"

namespace {

constexpr double kDeg = 0.017453292519943295;
constexpr double kArcsec = 1.0 / 3600.0;

struct Ephemeris {
  double gha = -1, dec = -1, sd = -1;
  int32_t counter = 0;
};

Ephemeris Ephem(int body, int year, int month, int day, double ut, double ut2 = 0, double ra = 0,
                double decl = 0, double pmRa = 0, double pmDec = 0) {
  Ephemeris e;
  EXPECT_EQ(astro_Ephemeris(body, 0, ra, decl, pmRa, pmDec, month, day, year, ut, ut2, &e.counter,
                            &e.gha, &e.dec, &e.sd),
            0);
  return e;
}

// Difference of two angles in degrees, in (-180, 180].
double AngleDiff(double a, double b) {
  double d = std::fmod(a - b, 360.0);
  if (d > 180)
    d -= 360;
  if (d <= -180)
    d += 360;
  return d;
}

TEST(AstroTime, JulianDayAtZeroHoursUsesIntegerDivisions) {
  struct Case {
    int y, m, d;
    double jd0;
  } cases[] = {
      {2000, 1, 1, 2451544.5},   {1999, 12, 31, 2451543.5}, {2024, 3, 1, 2460370.5},
      {2024, 2, 29, 2460369.5},  {1990, 1, 1, 2447892.5},   {1957, 10, 4, 2436115.5},
      {2099, 12, 31, 2488068.5},
  };
  for (const Case &c : cases)
    EXPECT_DOUBLE_EQ(astro_JulianDay0(c.y, c.m, c.d), c.jd0) << c.y << "-" << c.m << "-" << c.d;
}

TEST(AstroTime, RemainderKeepsTheSignOfTheValue) {
  EXPECT_DOUBLE_EQ(astro_Remainder(725, 360), 5);
  EXPECT_DOUBLE_EQ(astro_Remainder(-370, 360), -10);
  EXPECT_DOUBLE_EQ(astro_Remainder(-10, 360), -10);
  EXPECT_DOUBLE_EQ(astro_Remainder(7.5, -2), 1.5);
}

TEST(AstroTime, SiderealTimeOfFirstJanuary2000) {
  Ephemeris e = Ephem(corvex::kAstroSun, 2000, 1, 1, 0);
  const AstroWorking &w = astro_Working();
  EXPECT_DOUBLE_EQ(w.jd0, 2451544.5);
  EXPECT_DOUBLE_EQ(w.t0, -0.5 * 2.7378507871321012e-05);
  // Before the nutation term (0.9173 times the nutation in longitude).
  double mean = w.siderealTime * 15.0 - 0.9173 * w.nutationLongitude / 3600.0;
  EXPECT_NEAR(mean, 100.4606223 + 36000.77006 * w.t0, 1e-9);
  EXPECT_NEAR(mean, 99.968, 0.0005);
  // The hour angle is the sidereal time less the right ascension.
  EXPECT_NEAR(AngleDiff(e.gha, w.siderealTime * 15 - w.rightAscension * 15), 0, 1e-9);
  EXPECT_EQ(e.counter, 1);
}

TEST(AstroSun, ApparentPlaceOfTheTextbookExample) {
  // 1992 October 13.0 dynamical time; Meeus, Astronomical Algorithms, example 25.b (full
  // VSOP87): alpha 13h13m30.749s, delta -7 deg 47' 01.74". The time argument is set back by
  // the engine's own dynamical-time offset so that T is 0 h TD.
  double t0 = (astro_JulianDay0(1992, 10, 13) - 2451545.0) * 2.7378507871321012e-05;
  double deltaT = 2.423e-8 - 1.8207e-8 * (0.5 - t0) * (0.5 - t0);
  double ut = -deltaT / 1.1407711613050422e-6;
  Ephemeris e = Ephem(corvex::kAstroSun, 1992, 10, 13, 0, ut);
  const AstroWorking &w = astro_Working();
  EXPECT_NEAR(w.rightAscension, 13 + 13 / 60.0 + 30.749 / 3600.0, 0.1 / 3600.0);
  EXPECT_NEAR(e.dec, -(7 + 47 / 60.0 + 1.74 / 3600.0), 1 * kArcsec);
  // Semi-diameter about 16' 00" in October.
  EXPECT_NEAR(e.sd, 0.2667, 0.0015);
  // Meeus example 22.a (1987 April 10): nutation in longitude -3.788", in obliquity 9.443";
  // the truncated series holds them to a fraction of a second.
  Ephem(corvex::kAstroSun, 1987, 4, 10, 0);
  EXPECT_NEAR(astro_Working().nutationLongitude, -3.788, 0.5);
  EXPECT_NEAR(astro_Working().nutationObliquity, 9.443, 0.5);
}

// Apparent right ascension of the sun in radians at a date and time.
double SunRa(int year, int month, int day, double ut) {
  Ephem(corvex::kAstroSun, year, month, day, ut);
  return astro_Working().rightAscension * 15 * kDeg;
}

TEST(AstroSun, DateWindowsExcludeBothEndsAndAddUp) {
  const double eps = 1e-6; // hours: the sun moves a few 1e-10 rad meanwhile
  // Corrections of the longitude just before, at and just after 12 h of the day, when a
  // window starts or ends.
  struct Case {
    int year, month, day;
    double before, at, after;
  } cases[] = {
      {1988, 1, 9, -1.2e-6, 0, 0},             // the first window ends (2447170)
      {1964, 12, 31, 0, 0, -1.2e-6},           // the first window starts (2438761)
      {1981, 9, 4, -1.2e-6, -1.2e-6, -2.4e-6}, // a second one starts inside it (2444852)
      {2002, 4, 30, 0, 0, 2.133e-6},           // 2452395
  };
  // The right ascension moves by the change of the correction times d(alpha)/d(lambda),
  // which lies within 10 % of 1.
  auto check = [](double change, double correction, const char *what, int year) {
    if (correction == 0) {
      EXPECT_NEAR(change, 0, 1e-8) << what << " " << year;
      return;
    }
    EXPECT_GT(change / correction, 0.88) << what << " " << year;
    EXPECT_LT(change / correction, 1.12) << what << " " << year;
  };
  for (const Case &c : cases) {
    double before = SunRa(c.year, c.month, c.day, 12 - eps);
    double at = SunRa(c.year, c.month, c.day, 12);
    double after = SunRa(c.year, c.month, c.day, 12 + eps);
    check(before - at, c.before - c.at, "before", c.year);
    check(after - at, c.after - c.at, "after", c.year);
  }
}

TEST(AstroStar, PoleStarIgnoresTheStarArguments) {
  Ephemeris a = Ephem(corvex::kAstroPoleStar, 2010, 5, 17, 3.25);
  Ephemeris b = Ephem(corvex::kAstroPoleStar, 2010, 5, 17, 3.25, 0, 6.75, -16.7, 5, -1);
  EXPECT_DOUBLE_EQ(a.gha, b.gha);
  EXPECT_DOUBLE_EQ(a.dec, b.dec);
  EXPECT_DOUBLE_EQ(a.sd, 0);
  // A given star at the pole star's place differs from it only by the elliptic terms of
  // aberration removed from its catalogue place (well under half a second of time times
  // the secant of the declination).
  Ephemeris c =
      Ephem(2, 2010, 5, 17, 3.25, 0, 37.95598753 / 15, 89.264158333, 0.082821 / 15, -0.0004222);
  EXPECT_NE(a.gha, c.gha);
  EXPECT_LT(std::fabs(AngleDiff(a.gha, c.gha)), 0.0227 * 15 / 3600 / std::cos(89.26 * kDeg));
  EXPECT_LT(std::fabs(a.dec - c.dec), 0.35 * kArcsec);
}

TEST(AstroStar, CounterAndTimesAddUp) {
  int32_t counter = 41;
  double g1, d1, s1, g2, d2, s2;
  astro_Ephemeris(0, 0, 0, 0, 0, 0, 6, 1, 2005, 10.0, 2.5, &counter, &g1, &d1, &s1);
  astro_Ephemeris(0, 0, 0, 0, 0, 0, 6, 1, 2005, 12.5, 0.0, &counter, &g2, &d2, &s2);
  EXPECT_EQ(counter, 43);
  EXPECT_DOUBLE_EQ(g1, g2);
  EXPECT_DOUBLE_EQ(d1, d2);
  EXPECT_GE(g1, 0);
  EXPECT_LT(g1, 360);
}

struct Azimuth {
  double mark = 100, grid = -1, altitude = -777, body = -777;
};

Azimuth Reduce(double lat, double lon, double gha, double dec, double sd, int limb,
               double markReading, double bodyReading, double refLon, double c,
               double markIn = 100) {
  Azimuth a;
  a.mark = markIn;
  EXPECT_EQ(astro_Azimuth(lat, lon, gha, dec, sd, limb, markReading, bodyReading, refLon, c,
                          &a.mark, &a.grid, &a.altitude, &a.body),
            0);
  return a;
}

TEST(AstroAzimuth, MarkReadingBelowTheLimitUsesTheGivenMarkAzimuth) {
  const double lat = 40, lon = 75, ref = 81;
  Azimuth a = Reduce(lat, lon, 10, 20, 0, 0, -1, 50, ref, 0, 100);
  EXPECT_DOUBLE_EQ(a.mark, 100);
  EXPECT_NEAR(a.grid, 100 - std::atan(std::tan(6 * kDeg) * std::sin(lat * kDeg)) / kDeg, 1e-12);
  EXPECT_EQ(a.altitude, -777);
  EXPECT_EQ(a.body, -777);
  // The convergence factor's branches: a factor times the longitude difference, its
  // threshold, and the fixed oblique projection.
  EXPECT_NEAR(Reduce(lat, lon, 0, 0, 0, 0, -1, 0, ref, 0.5).grid, 97, 1e-12);
  EXPECT_NEAR(Reduce(lat, lon, 0, 0, 0, 0, -1, 0, ref, -0.05).grid, 100.3, 1e-12);
  EXPECT_NEAR(Reduce(lat, lon, 0, 0, 0, 0, -1, 0, ref, 0.001).grid, 99.994, 1e-12);
  double gamma = 0;
  astro_GridConvergence(lon, lat, 3.141592653589793, kDeg, 1 / kDeg, &gamma);
  EXPECT_NEAR(Reduce(lat, lon, 0, 0, 0, 0, -1, 0, ref, -1).grid, 100 - gamma, 1e-12);
  // Grid azimuths come back in [0, 360).
  EXPECT_NEAR(Reduce(lat, lon, 0, 0, 0, 0, -1, 0, ref, 0.5, 1).grid, 358, 1e-12);
}

TEST(AstroAzimuth, BodyAzimuthAltitudeAndTheMark) {
  // On the equator a body on the equator at hour angle 60 deg west stands 30 deg high due
  // west (azimuth 270).
  Azimuth a = Reduce(0, 0, 60, 0, 0.2667, 0, 10, 40, 0, 0);
  EXPECT_NEAR(a.body, 270, 1e-9);
  EXPECT_NEAR(a.altitude, 30 + 0.016 * std::tan(60 * kDeg), 1e-9);
  // The mark lies 30 deg to the left of the body.
  EXPECT_NEAR(a.mark, 240, 1e-9);
  EXPECT_NEAR(a.grid, 240, 1e-9);
  // Limb +1 widens the angle by the semi-diameter over cos h plus 0.3".
  Azimuth l = Reduce(0, 0, 60, 0, 0.2667, 1, 10, 40, 0, 0);
  EXPECT_NEAR(a.mark - l.mark, 0.2667 / std::cos(30 * kDeg) + 0.000083, 1e-9);
  Azimuth r = Reduce(0, 0, 60, 0, 0.2667, -1, 10, 40, 0, 0);
  EXPECT_NEAR(r.mark - a.mark, 0.2667 / std::cos(30 * kDeg) + 0.000083, 1e-9);
  // East of the meridian, and the pole star from latitude 45: near north, 45 deg high.
  EXPECT_NEAR(Reduce(0, 0, 300, 0, 0, 0, 0, 0, 0, 0).body, 90, 1e-9);
  Azimuth p = Reduce(45, 0, 0, 90 - 1e-9, 0, 0, 0, 0, 0, 0);
  EXPECT_NEAR(p.altitude, 45 + 0.016, 1e-6);
  EXPECT_NEAR(AngleDiff(p.body, 0), 0, 1e-6);
}

TEST(AstroAzimuth, LowAltitudeRefraction) {
  // Equator, equatorial body, hour angle 85 deg: h = 5 deg.
  Azimuth a = Reduce(0, 0, 85, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_NEAR(a.altitude, 5 + 0.58 - 0.1776 * std::sqrt(5.0), 1e-7);
  Azimuth b = Reduce(0, 0, 88, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_NEAR(b.altitude, 2 + 0.58 - 0.1776 * std::sqrt(2.0), 1e-7);
  Azimuth c = Reduce(0, 0, 80, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_NEAR(c.altitude, 10 + 0.016 * std::tan(80 * kDeg), 1e-7);
}

TEST(AstroAzimuth, ExportsPassDegreesThrough) {
  corvex::testing::CurrentProject project;
  double gha = 0, dec = 0, sd = 0;
  ASSERT_EQ(DN_AstroEmperiphus(0, 0, 0, 0, 0, 0, 6, 21, 2001, 12, 0, &gha, &dec, &sd), 0);
  Ephemeris e = Ephem(0, 2001, 6, 21, 12);
  EXPECT_DOUBLE_EQ(gha, e.gha);
  EXPECT_DOUBLE_EQ(dec, e.dec);
  EXPECT_NEAR(dec, 23.44, 0.01);
  double mark = 100, grid = 0, alt = -777, body = -777;
  ASSERT_EQ(DN_AstroAzimuth(0, 0, 60, 0, 0.2667, 10, 40, 0, 0, 1, &mark, &grid, &alt, &body), 0);
  EXPECT_NEAR(body, 270, 1e-9);
  EXPECT_NEAR(mark, 240 - 0.2667 / std::cos(30 * kDeg) - 0.000083, 1e-9);
}

TEST(AstroAzimuth, ExportsNeedAProject) {
  double gha = 0, dec = 0, sd = 0, mark = 0, grid = 0, alt = 0, body = 0;
  EXPECT_EQ(DN_AstroEmperiphus(0, 0, 0, 0, 0, 0, 6, 21, 2001, 12, 0, &gha, &dec, &sd), -1);
  EXPECT_EQ(DN_AstroAzimuth(0, 0, 60, 0, 0, 10, 40, 0, 0, 0, &mark, &grid, &alt, &body), -1);
}

// ---- Against astropy (Debian's python3-astropy, no network): the script gives the apparent
// Greenwich hour angle and declination for each instant.

std::string ReferenceScript() {
  return (std::filesystem::path(__FILE__).parent_path() / "data" / "astro_reference.py").string();
}

bool HaveAstropy() {
  return std::filesystem::exists("/usr/bin/python3") &&
         std::system("/usr/bin/python3 -c 'import astropy' >/dev/null 2>&1") == 0;
}

struct Instant {
  int year, month, day;
  double ut;
  int body;
};

TEST(AstroReference, AgreesWithAstropyFrom1990To2030) {
  if (!HaveAstropy())
    GTEST_SKIP() << "python3-astropy is not installed";
  // Dates spread over 1990-2030 (every 37 days or so), times of day varied.
  std::vector<Instant> instants;
  const double first = astro_JulianDay0(1990, 1, 1), last = astro_JulianDay0(2030, 12, 31);
  int k = 0;
  for (double jd = first + 0.5; jd < last; jd += 37.3, ++k) {
    // Gregorian date of the Julian Day number (Meeus, chapter 7).
    long z = static_cast<long>(jd + 0.5);
    long alpha = static_cast<long>((z - 1867216.25) / 36524.25);
    long a = z + 1 + alpha - alpha / 4;
    long b = a + 1524;
    long c = static_cast<long>((b - 122.1) / 365.25);
    long d = static_cast<long>(365.25 * c);
    long e = static_cast<long>((b - d) / 30.6001);
    int day = static_cast<int>(b - d - static_cast<long>(30.6001 * e));
    int month = static_cast<int>(e < 14 ? e - 1 : e - 13);
    int year = static_cast<int>(month > 2 ? c - 4716 : c - 4715);
    double ut = std::fmod(k * 5.37, 24.0);
    instants.push_back({year, month, day, ut, k % 2});
  }
  ASSERT_GT(instants.size(), 350u);

  corvex::testing::TempDir dir;
  std::ostringstream input;
  input.precision(12);
  for (const Instant &i : instants)
    input << i.year << " " << i.month << " " << i.day << " " << i.ut << " " << i.body << "\n";
  std::string in = dir.Write("instants.txt", input.str());
  std::string out = dir / "reference.txt";
  std::string command =
      "/usr/bin/python3 '" + ReferenceScript() + "' < '" + in + "' > '" + out + "' 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  std::ifstream reference(out);
  double worstSunGha = 0, worstSunDec = 0, worstStarGha = 0, worstStarDec = 0;
  std::size_t read = 0;
  for (const Instant &i : instants) {
    double gha = 0, dec = 0;
    ASSERT_TRUE(reference >> gha >> dec) << "reference line " << read;
    ++read;
    Ephemeris e = Ephem(i.body, i.year, i.month, i.day, i.ut);
    double dGha = std::fabs(AngleDiff(e.gha, gha)) * 3600;
    double dDec = std::fabs(e.dec - dec) * 3600;
    if (i.body == 0) {
      EXPECT_LT(dGha, 10) << i.year << "-" << i.month << "-" << i.day << " " << i.ut;
      EXPECT_LT(dDec, 1) << i.year << "-" << i.month << "-" << i.day << " " << i.ut;
      worstSunGha = std::max(worstSunGha, dGha);
      worstSunDec = std::max(worstSunDec, dDec);
    } else {
      EXPECT_LT(dGha, 60) << i.year << "-" << i.month << "-" << i.day << " " << i.ut;
      EXPECT_LT(dDec, 1) << i.year << "-" << i.month << "-" << i.day << " " << i.ut;
      worstStarGha = std::max(worstStarGha, dGha);
      worstStarDec = std::max(worstStarDec, dDec);
    }
  }
  EXPECT_EQ(read, instants.size());
  std::printf("worst (arcseconds): sun GHA %.2f dec %.2f, pole star GHA %.2f dec %.2f\n",
              worstSunGha, worstSunDec, worstStarGha, worstStarDec);
}

} // namespace
