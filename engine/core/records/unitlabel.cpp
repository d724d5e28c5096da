// Exports of the unit labels, conversion factors and record-table capacities.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/file/dn_db.h"
#include "core/runtime/engine.h"
#include "core/records/rec.h"
#include "core/runtime/settings.h"
#include "core/runtime/str.h"
#include "corvex.h"

using namespace corvex;

namespace {

// Copies unit labels, conversion factors and table capacities between the caller's buffers and the
// project's settings or record table. Distance labels travel as one block of five fixed rows,
// pressure and temperature labels as blocks of fixed 12-byte cells, and the remaining labels as
// separate strings. The label and factor setters write directly into the settings that the getters
// read, so a change shows in the next call.
constexpr std::size_t kRow = 10;   // bytes per distance label in the exports' row
constexpr std::size_t kLabel = 12; // bytes per pressure and temperature label

// Copies a text into a field, cut to fit and always terminated.
template <std::size_t N> void SetText(char (&field)[N], const char *text, std::size_t within) {
  // The field is zeroed before the text is looked at, so a null text empties it and a short one is
  // followed by zeros. At most N - 1 characters are copied: a 12-character text going into a
  // 10-byte field keeps its first 9. The limit `within` stops the scan at the end of a row that
  // has no terminator.
  std::memset(field, 0, N);
  if (text)
    std::memcpy(field, text, std::min(strnlen(text, within), N - 1));
}

} // namespace

extern "C" {

CORVEX_API int DN_GetMeasureLabels(int32_t system, char *distanceLabels, char *areaLabel,
                                   char *largeAreaLabel, char *volumeLabel, char *offsetFormat,
                                   char *offsetLeftText, char *offsetRightText,
                                   char *offsetZeroText) {
  return Export([&] {
    const UnitSystemSettings *s = settings_System(system);
    // The caller's block needs 50 bytes; label i starts at byte 10 * i, so the third one is at
    // byte 20.
    if (distanceLabels)
      for (std::size_t i = 0; i < 5; ++i) {
        std::memset(distanceLabels + i * kRow, 0, kRow);
        // Copying at most 9 characters into the zeroed row leaves its last byte as the terminator.
        std::memcpy(distanceLabels + i * kRow, s->distanceLabels[i],
                    strnlen(s->distanceLabels[i], kRow - 1));
      }
    str_GetField(areaLabel, s->areaLabel);
    str_GetField(largeAreaLabel, s->largeAreaLabel);
    str_GetField(volumeLabel, s->volumeLabel);
    str_GetField(offsetFormat, s->offsetFormat);
    str_GetField(offsetLeftText, s->offsetLeftText);
    str_GetField(offsetRightText, s->offsetRightText);
    str_GetField(offsetZeroText, s->offsetZeroText);
    return 0;
  });
}

CORVEX_API int DN_SetMeasureLabels(int32_t system, const char *distanceLabels,
                                   const char *areaLabel, const char *largeAreaLabel,
                                   const char *volumeLabel, const char *offsetFormat,
                                   const char *offsetLeftText, const char *offsetRightText,
                                   const char *offsetZeroText) {
  return Export([&] {
    UnitSystemSettings *s = settings_System(system);
    // A null block leaves the stored distance labels alone, whereas a null pointer for one of the
    // single labels below empties that label.
    if (distanceLabels)
      for (std::size_t i = 0; i < 5; ++i)
        SetText(s->distanceLabels[i], distanceLabels + i * kRow, kRow);
    // The single labels are ordinary terminated strings, so their scan needs no row limit.
    const std::size_t any = SIZE_MAX;
    SetText(s->areaLabel, areaLabel, any);
    SetText(s->largeAreaLabel, largeAreaLabel, any);
    SetText(s->volumeLabel, volumeLabel, any);
    SetText(s->offsetFormat, offsetFormat, any);
    SetText(s->offsetLeftText, offsetLeftText, any);
    SetText(s->offsetRightText, offsetRightText, any);
    SetText(s->offsetZeroText, offsetZeroText, any);
    return 0;
  });
}

CORVEX_API int DN_GetTemperatureLabels(int32_t /*unused*/, char *labels) {
  return Export([&] {
    if (labels)
      std::memcpy(labels, settings_Get()->units.temperatureLabels, 3 * kLabel);
    // Three cells of 12 bytes, 36 in all, are copied as they stand, including what follows each
    // terminator.
    return 0;
  });
}

CORVEX_API int DN_SetTemperatureLabels(const char *labels) {
  return Export([&] {
    // The whole 36 bytes are read whatever the length of the labels, so the caller must pass a
    // full block.
    if (labels)
      std::memcpy(settings_Get()->units.temperatureLabels, labels, 3 * kLabel);
    return 0;
  });
}

CORVEX_API int DN_GetPressureLabels(int32_t /*unused*/, char *labels) {
  return Export([&] {
    if (labels)
      std::memcpy(labels, settings_Get()->units.pressureLabels, 9 * kLabel);
    // Nine cells of 12 bytes, so the caller's buffer needs 108 bytes.
    return 0;
  });
}

CORVEX_API int DN_SetPressureLabels(const char *labels) {
  return Export([&] {
    // As with the temperature labels, a full block is read, here 108 bytes; null changes nothing.
    if (labels)
      std::memcpy(settings_Get()->units.pressureLabels, labels, 9 * kLabel);
    return 0;
  });
}

CORVEX_API int DN_GetConversionFactors(int32_t system, double *metresPerFoot,
                                       double *largeAreaFactor, double *volumeFactor) {
  return Export([&] {
    const UnitSystemSettings *s = settings_System(system);
    // This factor is held once for all unit systems, so `system` has no influence on it; the other
    // two belong to the chosen system.
    if (metresPerFoot)
      *metresPerFoot = settings_Get()->units.metresPerFoot;
    if (largeAreaFactor)
      *largeAreaFactor = s->largeAreaFactor;
    if (volumeFactor)
      *volumeFactor = s->volumeFactor;
    return 0;
  });
}

CORVEX_API int DN_SetConversionFactors(int32_t system, double metresPerFoot,
                                       double largeAreaFactor, double volumeFactor) {
  return Export([&] {
    UnitSystemSettings *s = settings_System(system);
    // Setting the factors of one system therefore also changes the metres per foot seen through
    // every other. Only the factors are stored; nothing is converted here.
    settings_Get()->units.metresPerFoot = metresPerFoot;
    s->largeAreaFactor = largeAreaFactor;
    s->volumeFactor = volumeFactor;
    return 0;
  });
}

CORVEX_API int DN_GetMaxObjects(int32_t *maxRec, int32_t *maxPt, int32_t *maxAlphaPt) {
  return Export([&] {
    // Without a record table the capacities are reported as 0 and the call still succeeds.
    const RecordTable *t = rec_Table();
    if (maxRec)
      *maxRec = t ? t->maxRec : 0;
    if (maxPt)
      *maxPt = t ? t->maxPt : 0;
    if (maxAlphaPt)
      *maxAlphaPt = t ? t->maxAlphaPt : 0;
    return 0;
  });
}

} // extern "C"
