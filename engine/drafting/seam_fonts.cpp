// SEAM (stroke fonts): the project's font table as names only (no glyphs are loaded), kept
// per slot, with font selection and string widths at a fixed advance of one text height per
// character. The text styles, the text records and the font list of the project file all use
// this one table. Delete this file with the stroke-font module, which keeps the fonts in the
// font blocks.
#include <algorithm>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "core/engine.h"
#include "core/host.h"
#include "core/path.h"
#include "core/rec.h"
#include "core/slot.h"
#include "core/style.h"
#include "core/undo.h"
#include "drafting/fonts.h"

namespace {

constexpr char kModule[] = "font";
constexpr int kMaxFonts = 64;
// Names are cut to this length before they are checked, looked up or stored, so two names that
// agree in their first 8 characters are one font.
constexpr std::size_t kFontNameLen = 8;

struct FontTable {
  std::vector<std::string> names;
  // Index into names; it is 0 even while the table is empty.
  int current = 0;
};
FontTable g_fonts[corvex::kMaxSlots];

// Null when no valid slot is current; callers test for it and return their own fallback.
FontTable *Fonts() {
  int slot = slot_GetCurrent();
  return slot >= 0 && slot < corvex::kMaxSlots ? &g_fonts[slot] : nullptr;
}

bool Valid(const FontTable *t, int index) {
  return t && index >= 0 && index < static_cast<int>(t->names.size());
}

int Report(int32_t code) {
  HOST_REPORT(&code, nullptr);
  return code;
}

} // namespace

// Refuses empty names, "..", path separators and colons, because the name becomes part of a file
// name to search for.
bool font_IsSafeName(const char *name) {
  if (!name || !name[0])
    return false;
  if (std::strstr(name, ".."))
    return false;
  for (const char *p = name; *p; ++p)
    if (*p == '/' || *p == '\\' || *p == ':')
      return false;
  return true;
}

// A name already in the table returns 0 before the limit is tested, so re-adding a font succeeds
// even when 64 are loaded.
int font_AddFontFile(int mustExist, const char *name) {
  FontTable *t = Fonts();
  if (!t || !name)
    return 1;
  std::string cut(name, strnlen(name, kFontNameLen));
  if (!font_IsSafeName(cut.c_str()))
    return Report(99); // a font is a file on the search path: a bare name only
  if (font_FindIndex(cut.c_str()) >= 0)
    return 0;
  if (static_cast<int>(t->names.size()) >= kMaxFonts)
    return Report(98);
  char found[corvex::kPathLen];
  std::string file = cut + ".fnt";
  if (!path_FindFile(file.c_str(), found, 0, nullptr, nullptr)) {
    // With mustExist zero, a font whose file is not found still gets a table entry.
    if (mustExist)
      return Report(99);
  }
  try {
    t->names.push_back(cut);
  } catch (...) {
    return 1;
  }
  return 0;
}

// The comparison ignores case, so the spelling first added is the one kept.
int font_FindIndex(const char *name) {
  FontTable *t = Fonts();
  if (!t || !name)
    return -1;
  std::string cut(name, strnlen(name, kFontNameLen));
  for (std::size_t i = 0; i < t->names.size(); ++i)
    if (strcasecmp(t->names[i].c_str(), cut.c_str()) == 0)
      return static_cast<int>(i);
  return -1;
}

int font_Count() {
  FontTable *t = Fonts();
  return t ? static_cast<int>(t->names.size()) : 0;
}

// The buffer needs 9 bytes: up to 8 characters and the terminator. An invalid index gives an empty
// string.
void font_GetName(int index, char *name) {
  name[0] = '\0';
  FontTable *t = Fonts();
  if (Valid(t, index))
    std::memcpy(name, t->names[static_cast<std::size_t>(index)].c_str(),
                t->names[static_cast<std::size_t>(index)].size() + 1);
}

int font_SetCurrent(int index) {
  FontTable *t = Fonts();
  if (!t)
    return 0;
  int previous = t->current;
  t->current = index;
  return previous;
}

int font_GetCurrent() {
  FontTable *t = Fonts();
  return t ? t->current : 0;
}

// The current font counts as used even if no style or text record refers to it.
int font_IsUsed(int index) {
  FontTable *t = Fonts();
  if (!t)
    return 0;
  if (t->current == index)
    return 1;
  if (StyleTable *styles = style_Table())
    for (const TextStyle &s : styles->styles)
      if (s.font == index)
        return 1;
  for (int32_t r = 1; r <= rec_HighWater(); ++r)
    if (RecordBody *b = rec_GetBody(r); b && b->Type() == corvex::TEXT &&
                                        static_cast<TextBody *>(b)->FontIndex() == index)
      return 1;
  return 0;
}

// Fonts after the erased one move down by one. Indices held by styles, text records and the
// current selection are not touched here; font_ReindexUsers shifts them.
void font_Delete(int index) {
  FontTable *t = Fonts();
  if (!Valid(t, index))
    return;
  t->names.erase(t->names.begin() + index);
}

// With index 2, a user of font 3 goes to 2, a user of 2 falls back to 1, and 0 stays 0. When lower
// is zero only the styles are shifted.
int font_ReindexUsers(int lower, int index) {
  if (StyleTable *styles = style_Table())
    for (TextStyle &s : styles->styles)
      if (s.font >= index && s.font > 0)
        --s.font;
  if (!lower)
    return 0;
  for (int32_t r = 1; r <= rec_HighWater(); ++r)
    if (RecordBody *b = rec_GetBody(r); b && b->Type() == corvex::TEXT) {
      auto *text = static_cast<TextBody *>(b);
      int font = text->FontIndex();
      if (font >= index && font > 0)
        text->SetFontIndex(font - 1);
    }
  undo_FixFontIndices(index);
  if (FontTable *t = Fonts(); t && t->current >= index && t->current > 0)
    --t->current;
  return 0;
}

void font_FreeAll() {
  if (FontTable *t = Fonts())
    *t = FontTable{};
}

int font_GetCount() { return font_Count(); }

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
    // The terminator closes a line too, so an empty string counts as one line and "AB\n" as two.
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
  // The -1 start value tells an empty requested line, width 0, from a line number that does not
  // exist, which gets the widest width.
  return (asked >= 0 ? asked : widest) * height;
}
