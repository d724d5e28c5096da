// Point-code mapping and its settings.
#include "edit/mappts.h"

#include <cstring>

#include "core/settings_groups.h"

namespace {

// Offsets of the texts in the map group (markers) and the map texts (curve codes, ignore
// list).
constexpr int kMarkerAt[3] = {0, 9, 18};
constexpr int kCurveAt[3] = {2, 11, 20};
constexpr int kIgnoreAt = 29;

void PutText(uint8_t *block, int offset, int size, const char *text) {
  std::memset(block + offset, 0, size);
  if (text)
    std::memcpy(block + offset, text, strnlen(text, size - 1));
}

void GetText(char *out, const uint8_t *block, int offset, int size) {
  std::size_t n = strnlen(reinterpret_cast<const char *>(block + offset), size - 1);
  std::memcpy(out, block + offset, n);
  out[n] = '\0';
}

} // namespace

void mappts_DefaultSettings() {
  SubsystemSettings *groups = settings_Groups();
  if (!groups)
    return;
  MapGroup &m = groups->map;
  m = MapGroup{};
  m.real = -9.99e29;
  PutText(m.block, 27, 42, "E N Z 8D");
  PutText(m.block, 69, 42, ".4E .4N .4Z 8D");
  MapTexts &t = groups->mapTexts;
  t = MapTexts{};
  PutText(t.block, 0, 2, "S");
  MapSettings s;
  std::strcpy(s.begin, "BEGIN");
  std::strcpy(s.end, "END");
  std::strcpy(s.join, "*");
  std::strcpy(s.pt, "PT");
  std::strcpy(s.poc, "POC");
  std::strcpy(s.pc, "PC");
  mappts_PutSettings(s);
}

MapSettings mappts_GetSettings() {
  MapSettings s;
  const SubsystemSettings *groups = settings_Groups();
  if (!groups)
    return s;
  char *markers[3] = {s.begin, s.end, s.join};
  char *curves[3] = {s.pt, s.poc, s.pc};
  for (int k = 0; k < 3; ++k) {
    GetText(markers[k], groups->map.block, kMarkerAt[k], 9);
    GetText(curves[k], groups->mapTexts.block, kCurveAt[k], 9);
  }
  for (int k = 0; k < 16; ++k)
    GetText(s.ignore[k], groups->mapTexts.block, kIgnoreAt + 9 * k, 9);
  return s;
}

void mappts_PutSettings(const MapSettings &s) {
  SubsystemSettings *groups = settings_Groups();
  if (!groups)
    return;
  const char *markers[3] = {s.begin, s.end, s.join};
  const char *curves[3] = {s.pt, s.poc, s.pc};
  for (int k = 0; k < 3; ++k) {
    PutText(groups->map.block, kMarkerAt[k], 9, markers[k]);
    PutText(groups->mapTexts.block, kCurveAt[k], 9, curves[k]);
  }
  for (int k = 0; k < 16; ++k)
    PutText(groups->mapTexts.block, kIgnoreAt + 9 * k, 9, s.ignore[k]);
}
