// SEAM (stroke fonts): font selection and string widths with a fixed advance of one text
// height per character, until the stroke-font module is built. Delete this file (and
// seam_fonts.h) with that module.
#include "drafting/seam_fonts.h"

#include <algorithm>

namespace {
constexpr int kDefaultFonts = 2; // "vaderod" and "symbol"
}

int font_GetCount() { return kDefaultFonts; }

int text_SelectFont(int index) { return index >= 0 && index < font_GetCount() ? 0 : -101; }

double font_StrWidth(const char *text, int font, int line, double height, int *lines) {
  if (lines)
    *lines = 0;
  if (!text || font < 0 || font >= font_GetCount())
    return 0;
  int count = 0;
  int widest = 0;
  int current = 0;
  int asked = -1;
  for (const char *p = text;; ++p) {
    if (*p == '\n' || *p == '\0') {
      ++count;
      widest = std::max(widest, current);
      if (count == line)
        asked = current;
      current = 0;
      if (*p == '\0')
        break;
      continue;
    }
    ++current;
  }
  if (lines)
    *lines = count;
  return (asked >= 0 ? asked : widest) * height;
}
