// Service exports: point-code mapping, DEM input and its header, field-traverse values and
// areas as text.
#include <cstring>

#include "core/runtime/shell.h"
#include "core/runtime/engine.h"
#include "core/records/layer.h"
#include "core/runtime/settings.h"
#include "corvex.h"
#include "core/records/views.h"
#include "edit/dem.h"
#include "core/runtime/fmt.h"
#include "edit/mappts.h"

namespace {

// Formats field-traverse values and areas as text, runs point-code mapping and DEM input, and
// reports the header of a DEM file. The work runs inside corvex::Export; mapping and DEM input add
// a second wrapper, entered only after the locked-layer test, so a refusal never reaches it.
// Results leave through caller pointers, while the return value tells success from failure. Put
// casts a value to the pointer's type and skips a null pointer, which lets a caller ask for part
// of the results.
template <class T, class V> void Put(T *out, V value) {
  if (out)
    *out = static_cast<T>(value);
}

// The copy has no length limit, so a non-null buffer must hold the whole text and its terminator.
void PutText(char *out, const char *text) {
  if (out)
    std::strcpy(out, text);
}

int Decimals(int position) {
  // Without current settings the answer is 0 decimals; position is used as an index unchecked, so
  // callers pass the kDec constants.
  const UnitSystemSettings *settings = settings_Current();
  return settings ? settings->precision.decimals[position] : 0;
}

// The decimals of a vertical kind: vertical angles, percent slopes, ratios or distances.
int VerticalDecimals(int kind) {
  using namespace corvex;
  // Kinds of one family share a setting, and a kind not listed gets 0 decimals, not an error.
  switch (kind) {
  case FMT_VA_HORIZON:
  case FMT_VA_NADIR:
  case FMT_VA_ZENITH:
    return Decimals(kDecVertical);
  case FMT_VA_PERCENT1:
  case FMT_VA_PERCENT2:
    return Decimals(kDecPercent);
  case FMT_VA_RATIO1:
  case FMT_VA_RATIO2:
    return Decimals(kDecRatio);
  case FMT_VA_DIST:
    return Decimals(kDecDistance);
  default:
    return 0;
  }
}

} // namespace

extern "C" {

CORVEX_API int DN_FieldTFmtDistVAHA(double distance, double horizontalAngle, double zenith,
                                    int32_t angleStyle, int32_t distanceKind,
                                    int32_t verticalKind, char *distanceText,
                                    char *verticalText, char *angleText) {
  return corvex::Export([&] {
    if (!distanceText || !verticalText || !angleText)
      return corvex::kRefused;
    // Emptied before formatting, so a text that its formatter leaves alone reads as empty.
    distanceText[0] = verticalText[0] = angleText[0] = '\0';
    // Angles arrive in radians and are formatted from degrees: pi/2 becomes 90.
    const double angle = corvex::RadiansToDegrees(horizontalAngle);
    const double z = corvex::RadiansToDegrees(zenith);
    fmt_Angle(angleStyle, angle, distance, Decimals(corvex::kDecAngle), 0, angleText);
    fmt_Distance(distance, z, corvex::kEntryStyle, distanceKind, distanceKind,
                 Decimals(corvex::kDecDistance), distanceText);
    fmt_Vertical(corvex::kEntryStyle, verticalKind, z, distanceKind, distance,
                 VerticalDecimals(verticalKind), verticalText);
    return 0;
  });
}

CORVEX_API int DN_FormatArea(double area, int32_t style, int32_t large, int32_t precision,
                             char *text) {
  return corvex::Export([&] {
    if (!text)
      return corvex::kRefused;
    // The empty text doubles as the failure mark: if fmt_Area writes nothing, the first byte is
    // still zero and the result is -1.
    text[0] = '\0';
    fmt_Area(area, style, large, precision, text);
    return text[0] ? 0 : -1;
  });
}

CORVEX_API int DN_Mappts(int32_t layer, int32_t /*spare*/, const char *tableFile,
                         int32_t *count) {
  return corvex::Export([&] {
    if (layer_IsLocked(layer, 1))
      return corvex::kRefused;
    return corvex::ExportNotify(0, [&] {
      // The result of the run goes only into count; the export itself returns 0 whatever that
      // number is.
      Put(count, mappts_Run(tableFile, layer));
      return 0;
    });
  });
}

CORVEX_API int DN_DemInput(int32_t firstPoint, int32_t layer, int32_t boundary,
                           const char *file) {
  return corvex::Export([&] {
    if (layer_IsLocked(layer, 1))
      return corvex::kRefused;
    return corvex::Shell(corvex::kNeedsProject | corvex::kMarkDirty, 0, [&] {
      view_SetCurrent(0);
      // Any non-zero result of dem_Input is folded into -1, so its own code does not reach the
      // caller.
      return dem_Input(file, firstPoint, layer, boundary) == 0 ? 0 : -1;
    });
  });
}

CORVEX_API int DN_GetDemInfo(const char *file, double *corners, double *minElevation,
                             double *maxElevation, double *rotation, double *resolutionX,
                             double *resolutionY, double *resolutionZ, int32_t *levelCode,
                             int32_t *pattern, int32_t *referenceSystem, int32_t *zone,
                             int32_t *groundUnit, int32_t *elevationUnit, int32_t *sides,
                             int32_t *rows, int32_t *columns, char *fileName, char *freeText,
                             char *codes) {
  return corvex::Export([&] {
    DemHeader h;
    // On failure this returns before the first store, so the caller's outputs keep their old
    // values.
    if (dem_GetInfo(file, &h) != 0)
      return -1;
    if (corners)
      for (int k = 0; k < 4; ++k) {
        // Corners are interleaved as x, y pairs, so the array needs eight doubles; corner 2 lands
        // in elements 4 and 5.
        corners[2 * k] = h.cornerX[k];
        corners[2 * k + 1] = h.cornerY[k];
      }
    Put(minElevation, h.minElevation);
    Put(maxElevation, h.maxElevation);
    Put(rotation, h.rotation);
    Put(resolutionX, h.resolutionX);
    Put(resolutionY, h.resolutionY);
    Put(resolutionZ, h.resolutionZ);
    Put(levelCode, h.levelCode);
    Put(pattern, h.elevationPattern);
    Put(referenceSystem, h.referenceSystem);
    Put(zone, h.zone);
    Put(groundUnit, h.groundUnit);
    Put(elevationUnit, h.elevationUnit);
    Put(sides, h.sides);
    Put(rows, h.rows);
    Put(columns, h.columns);
    PutText(fileName, h.fileName);
    PutText(freeText, h.freeText);
    if (codes) {
      // The two short codes side by side: two characters and one.
      std::memcpy(codes, h.code1, 2);
      // Fills bytes 2 and 3, so codes needs room for four bytes.
      std::memcpy(codes + 2, h.code2, 2);
    }
    return 0;
  });
}

} // extern "C"
