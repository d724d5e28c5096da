// Format exports: the engine's value notation for hosts.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/records/views.h"
#include "core/runtime/shell.h"
#include "core/runtime/settings.h"
#include "corvex.h"
#include "core/runtime/fmt.h"
#include "roads/alignments.h"

using namespace corvex;

namespace {

// Without current settings the count is 0, so values print as whole numbers. The position is not
// range-checked here; callers pass one of the kDec constants.
int Decimals(int position) {
  const UnitSystemSettings *settings = settings_Current();
  return settings ? settings->precision.decimals[position] : 0;
}

// The kind of a vertical mode given as a number or as its code letter.
int VerticalKindOf(int mode) {
  // Letters are matched by character code, so on an ASCII system 72 and 'H' are the same mode. A
  // number outside this list counts as a kind already and passes through default unchanged.
  switch (mode) {
  case 'H':
    return FMT_VA_HORIZON;
  case 'N':
    return FMT_VA_NADIR;
  case 'P':
    return FMT_VA_PERCENT1;
  case '%':
    return FMT_VA_PERCENT2;
  case 'R':
    return FMT_VA_RATIO1;
  case ':':
    return FMT_VA_RATIO2;
  case 'D':
    return FMT_VA_DIST;
  case '*':
    return FMT_VA_2D;
  case 'E':
    return FMT_VA_ELEV;
  case 'X':
    return FMT_VA_EXTRAPOLATE;
  case 'Z':
    return FMT_VA_ZENITH;
  default:
    return mode;
  }
}

// DEFAULT_NDEC of a vertical format: the decimals entry that suits the kind.
int VerticalPrecision(int kind, int precision) {
  switch (kind) {
  case FMT_VA_HORIZON:
  case FMT_VA_NADIR:
  case FMT_VA_ZENITH:
    return precision == DEFAULT_NDEC ? Decimals(kDecVertical) : precision;
  case FMT_VA_PERCENT1:
  case FMT_VA_PERCENT2:
    return precision == DEFAULT_NDEC ? Decimals(kDecPercent) : precision;
  case FMT_VA_RATIO1:
  case FMT_VA_RATIO2:
    return precision == DEFAULT_NDEC ? Decimals(kDecRatio) : precision;
  case FMT_VA_DIST:
    return precision == DEFAULT_NDEC ? Decimals(kDecDistance) : precision;
  default:
    // The remaining kinds get 0, whatever precision the caller gave.
    return 0;
  }
}

} // namespace

extern "C" {

// Takes radians and hands the formatter degrees. The buffer carries no size, so the caller must
// make it large enough.
CORVEX_API int DN_FormatAngle(double angle, int32_t style, int32_t precision, char *text) {
  return Export([&] {
    if (!text)
      return kRefused;
    text[0] = '\0';
    fmt_Angle(style, RadiansToDegrees(angle), kUnsetValue, precision, 0, text);
    return 0;
  });
}

CORVEX_API int DN_FormatBearing(double direction, int32_t style, int32_t precision,
                                int32_t mode, char *text) {
  return Export([&] {
    if (!text)
      return kRefused;
    fmt_Bearing(DirectionToAzimuth(direction), kUnsetValue, style, precision, mode, 0, text);
    return 0;
  });
}

CORVEX_API int DN_FormatVertical(double zenith, double distance, int32_t style, int32_t mode,
                                 int32_t distanceKind, int32_t precision, char *text) {
  return Export([&] {
    if (!text)
      return kRefused;
    int kind = mode;
    // 0 and DEFAULT_MODE both mean the kind from the settings. That value goes through
    // VerticalKindOf too, so it may be a letter.
    if (kind == 0 || kind == DEFAULT_MODE) {
      const UnitSystemSettings *settings = settings_Current();
      kind = settings ? settings->verticalKind : 0;
    }
    kind = VerticalKindOf(kind);
    // The kind must be settled by now, because VerticalPrecision picks its decimals entry by kind.
    fmt_Vertical(style, kind, RadiansToDegrees(zenith), distanceKind, distance,
                 VerticalPrecision(kind, precision), text);
    return 0;
  });
}

CORVEX_API int DN_FormatDistance(double distance, double zenith, int32_t style,
                                 int32_t givenKind, int32_t wantedKind, int32_t precision,
                                 char *text) {
  return Export([&] {
    if (!text)
      return kRefused;
    // The zenith angle goes over in degrees for converting between the given and wanted kinds.
    // DEFAULT_NDEC is not resolved here, unlike in DN_FormatVertical.
    fmt_Distance(distance, RadiansToDegrees(zenith), style, givenKind, wantedKind, precision,
                 text);
    return 0;
  });
}

CORVEX_API int DN_FormatStation(double length, int32_t alignment, int32_t plain, char *text) {
  return Export([&] {
    if (!text)
      return kRefused;
    // The formatter's own result is the return value; a nonzero plain is folded to 1.
    return road_FormatStation(length, alignment, plain ? 1 : 0, text);
  });
}

CORVEX_API int DN_FormatOffset(double offset, int32_t style, char *text) {
  return Export([&] {
    if (!text)
      return kRefused;
    // Given and wanted kinds are equal, so no slope reduction is asked for and the zenith can stay
    // unset.
    fmt_Distance(offset, kUnsetValue, style, FMT_DIST_HORZ, FMT_DIST_HORZ,
                 Decimals(kDecCoordinate), text);
    return 0;
  });
}

CORVEX_API int DN_FormatElevation(double elevation, char *text) {
  return Export([&] {
    if (!text)
      return kRefused;
    // Both limits are themselves outside the range: 9.99e8 prints as "*". With two decimals,
    // 123.456 prints as "123.46".
    if (elevation <= -9.99e7 || elevation >= 9.99e8)
      std::strcpy(text, "*");
    else
      std::sprintf(text, "%.*f", Decimals(kDecElevation), elevation);
    return 0;
  });
}

CORVEX_API int DN_FormatCoordinates(double refX, double refY, double x, double y, double z,
                                    int32_t view, int32_t distanceKind, int32_t verticalKind,
                                    char *text) {
  return Export([&] {
    if (!text)
      return kRefused;
    // An unset y marks a missing point, which is a success with empty text. The test must come
    // before the swap below, which moves y into x.
    if (y == kUnsetValue) {
      text[0] = '\0';
      return 0;
    }
    // The low three bits select the plane, so view 10 gives plane 2.
    int plane = view & 7;
    if (view_GetFlagA(plane)) {
      double swap = x;
      x = y;
      y = swap;
    }
    // In the plain case the reference point and z play no part in the text.
    bool plain = (distanceKind == FMT_DIST_HORZ && verticalKind == FMT_VA_ELEV) ||
                 (distanceKind == 0 && verticalKind == 0);
    if (plain) {
      int d = Decimals(kDecCoordinate);
      // One large coordinate switches both to %g, where d counts significant digits instead of
      // decimals: with d = 3, 12345678901 prints as 1.23e+10.
      if (std::fabs(x) > 9.99e9 || std::fabs(y) > 9.99e9)
        std::sprintf(text, "%.*g,%.*g", d, x, d, y);
      else
        std::sprintf(text, "%.*f,%.*f", d, x, d, y);
      return 0;
    }
    fmt_Coordinates(refX, refY, x, y, z, plane, distanceKind, verticalKind, text);
    return 0;
  });
}

CORVEX_API int DN_FormatTemperature(double celsius, int32_t style, int32_t unit,
                                    int32_t precision, char *text) {
  return Export([&] {
    if (!text)
      return kRefused;
    fmt_Temperature(celsius, style, unit, precision, text);
    // An empty text is how a failed conversion shows, so it becomes -1.
    return text[0] ? 0 : -1;
  });
}

CORVEX_API int DN_FormatPressure(double hectopascals, int32_t style, int32_t unit,
                                 int32_t precision, char *text) {
  return Export([&] {
    if (!text)
      return kRefused;
    fmt_Pressure(hectopascals, style, unit, precision, text);
    // As with temperatures, an empty text is reported as -1.
    return text[0] ? 0 : -1;
  });
}

} // extern "C"
