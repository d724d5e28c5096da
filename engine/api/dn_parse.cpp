// Parse exports: user input read back in the engine's value notation. Texts are upper-cased
// in place; angles go out in radians.
#include <cmath>
#include <cctype>
#include <cstring>

#include "core/runtime/shell.h"
#include "core/records/points.h"
#include "core/runtime/settings.h"
#include "corvex.h"
#include "core/runtime/fmt.h"
#include "edit/parse.h"
#include "roads/alignments.h"

using namespace corvex;

namespace {

// The cast to unsigned char is needed because toupper is undefined for negative values, which a
// plain char can hold for accented letters. The host's own buffer is changed, so it must be
// writable and null-terminated; its length stays the same.
void UpperInPlace(char *text) {
  for (char *p = text; *p; ++p)
    *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
}

// A default vertical kind given as a number or as its code letter's character code.
int VerticalDefault(int kind) {
  // 0 and DEFAULT_MODE both ask for the kind in the current settings; without settings the answer
  // is 0.
  if (kind == 0 || kind == DEFAULT_MODE) {
    const UnitSystemSettings *settings = settings_Current();
    return settings ? settings->verticalKind : 0;
  }
  // The range test comes before strchr because strchr narrows its argument to a char: 334 would
  // become 78 and pass for 'N'. With the test, 78 itself is looked up as the code letter "N" and
  // 334 is left alone.
  if (kind > 0 && kind < 256 && std::strchr("%*:DEHNPRXZ", kind)) {
    const char letter[2] = {static_cast<char>(kind), '\0'};
    return parse_CodeLetterKind(letter);
  }
  // Whatever is neither a default nor a listed letter is taken to be a kind number already and
  // goes to the parser unchanged.
  return kind;
}

} // namespace

extern "C" {

// Returns 0 when a number was found and -1 otherwise. The number is cleared first, so a failure
// does not leave the host's old value there.
CORVEX_API int DN_ParsePtNum(const char *text, int32_t *number) {
  return Export([&] {
    if (!text || !number)
      return kRefused;
    *number = 0;
    return dntype_PtFindNum(text, number) ? 0 : -1;
  });
}

CORVEX_API int DN_ParseCoordinates(double refX, double refY, int32_t distanceKind,
                                   int32_t verticalKind, int32_t view, int32_t /*reserved*/,
                                   char *text, double *x, double *y, double *z,
                                   int32_t *record, int32_t *point, int32_t *distanceKindOut,
                                   int32_t *verticalKindOut) {
  // The outputs get kUnsetValue and 0 before the parser runs, so whatever the text does not supply
  // can be recognised afterwards.
  return Export([&] {
    if (!text || !x || !y || !z || !record || !point || !distanceKindOut || !verticalKindOut)
      return kRefused;
    *x = *y = *z = kUnsetValue;
    *record = *point = 0;
    // Both kinds start as the caller's, so a text that names no kind of its own hands the
    // requested ones back.
    int dk = distanceKind, vk = verticalKind;
    int result = parse_Coordinates(refX, refY, distanceKind, verticalKind, view, text, x, y, z,
                                   record, point, &dk, &vk);
    *distanceKindOut = dk;
    *verticalKindOut = vk;
    return result;
  });
}

CORVEX_API int DN_ParseAngle(int32_t notation, int32_t /*reserved*/, char *text,
                             double *angle, int32_t *kind) {
  // The return value is the one from parse_Angle. Of the parsed parts only the decimal degrees and
  // the direction code are used; sign, degrees, minutes and seconds are dropped. A decimal of 180
  // goes out as pi.
  return Export([&] {
    if (!text || !angle || !kind)
      return kRefused;
    UpperInPlace(text);
    char code[3];
    int sign;
    double d, m, s, decimal;
    int result = parse_Angle(text, notation, code, &sign, &d, &m, &s, &decimal);
    *angle = DegreesToRadians(decimal);
    *kind = parse_DirectionCode(code);
    return result;
  });
}

CORVEX_API int DN_ParseBearing(double reference, int32_t defaultKind, int32_t /*reserved*/,
                               char *text, double *direction, int32_t *kind, int32_t *error) {
  // The direction has two meanings: after an error it holds plain degrees, otherwise a converted
  // direction. The host must look at the return value or the error before using it.
  return Export([&] {
    if (!text || !direction || !kind || !error)
      return kRefused;
    int k = 0, e = 0;
    double azimuth = 0;
    parse_Bearing(defaultKind, text, &k, &azimuth, &e);
    *kind = k;
    *error = e;
    if (e) {
      *direction = azimuth; // degrees, as read
      return -1;
    }
    // These four kinds are angles turned from the reference, so the reference is made an azimuth
    // in degrees and added: 350 plus an angle of 20 gives 370, normalized to 10. For the other
    // kinds the reference plays no part.
    if (k == FMT_HA_AL || k == FMT_HA_AR || k == FMT_HA_DL || k == FMT_HA_DR)
      azimuth = fmt_Normalize360(azimuth + DirectionToAzimuth(reference));
    *direction = AzimuthToDirection(azimuth);
    return 0;
  });
}

CORVEX_API int DN_ParseVertical(double distance, int32_t distanceKind, int32_t /*reserved*/,
                                int32_t defaultKind, char *text, double *zenith,
                                int32_t *kind) {
  // Zenith and kind are written even when the parser reports an error, so only the return value
  // tells whether they count. A zenith of 90 degrees goes out as pi/2.
  return Export([&] {
    if (!text || !zenith || !kind)
      return kRefused;
    UpperInPlace(text);
    int k = 0, e = 0;
    double z = 0;
    parse_Vertical(distance, distanceKind, VerticalDefault(defaultKind), text, &k, &z, &e);
    *zenith = DegreesToRadians(z);
    *kind = k;
    return e ? -1 : 0;
  });
}

CORVEX_API int DN_ParseDistance(int32_t defaultKind, int32_t /*reserved*/, char *text,
                                double *distance, int32_t *kind) {
  // The zone is there because parse_Distance asks for it; it is not handed out.
  return Export([&] {
    if (!text || !distance || !kind)
      return kRefused;
    UpperInPlace(text);
    int zone = 1, k = 0;
    double v = 0;
    int ok = parse_Distance(defaultKind, text, &v, &zone, &k);
    *distance = v;
    // On failure the host's kind stays as it was, while the distance has already been overwritten.
    if (ok)
      *kind = k;
    return ok ? 0 : -1;
  });
}

CORVEX_API int DN_ParseStation(int32_t alignment, int32_t defaultKind, int32_t /*reserved*/,
                               char *text, double *length, int32_t *kind) {
  // After the null check the result is 0 in every case: a text that cannot be read, or a station
  // that cannot be converted, shows only as a length of 0.
  return Export([&] {
    if (!text || !length || !kind)
      return kRefused;
    UpperInPlace(text);
    // Zone 1 applies to the conversion below unless the parser puts another one here.
    int zone = 1, k = 0;
    double station = 0;
    *length = 0;
    // The kind is set as soon as the text is read, even if the conversion to a length then fails.
    if (parse_Distance(defaultKind, text, &station, &zone, &k)) {
      *kind = k;
      double along = 0;
      // Success is 0 here, the reverse of parse_Distance, where nonzero means success.
      if (road_StationToLengthHal(alignment, station, zone, &along) == 0)
        *length = along;
    }
    return 0;
  });
}

CORVEX_API int DN_ParseOffset(int32_t defaultKind, int32_t /*reserved*/, char *text,
                              double *offset, int32_t *kind) {
  // An unreadable text still returns 0; the host can tell only by the kind, which is then left
  // untouched.
  return Export([&] {
    if (!text || !offset || !kind)
      return kRefused;
    UpperInPlace(text);
    int zone = 1, k = 0;
    double v = 0;
    if (parse_Distance(defaultKind, text, &v, &zone, &k))
      *kind = k;
    *offset = v;
    return 0;
  });
}

CORVEX_API int DN_ParseElevation(double reference, double distance, int32_t /*reserved*/,
                                 char *text, double *elevation) {
  return Export([&] {
    if (!text || !elevation)
      return kRefused;
    return parse_Elevation(reference, distance, text, elevation);
  });
}

CORVEX_API int DN_ParseTemperature(int32_t unit, int32_t /*reserved*/, char *text,
                                   double *celsius, int32_t *unitOut) {
  return Export([&] {
    if (!text || !celsius || !unitOut)
      return kRefused;
    // The unit starts as the caller's and is handed back on success and failure alike, replaced
    // only if the parser finds another one.
    int u = unit;
    int ok = parse_Temperature(text, unit, celsius, &u);
    *unitOut = u;
    return ok ? 0 : -1;
  });
}

CORVEX_API int DN_ParsePressure(int32_t unit, int32_t /*reserved*/, char *text,
                                double *hectopascals, int32_t *unitOut) {
  return Export([&] {
    if (!text || !hectopascals || !unitOut)
      return kRefused;
    int u = unit;
    int ok = parse_Pressure(text, unit, hectopascals, &u);
    *unitOut = u;
    return ok ? 0 : -1;
  });
}

} // extern "C"
