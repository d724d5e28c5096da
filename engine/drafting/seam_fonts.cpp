// SEAM (stroke fonts): the project's font table as names only (no glyphs are loaded), kept
// per slot until the font module keeps it in the font blocks. Delete this file with that
// module.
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
constexpr std::size_t kFontNameLen = 8;

struct FontTable {
  std::vector<std::string> names;
  int current = 0;
};
FontTable g_fonts[corvex::kMaxSlots];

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

int font_AddFontFile(int mustExist, const char *name) {
  FontTable *t = Fonts();
  if (!t || !name)
    return 1;
  std::string cut(name, strnlen(name, kFontNameLen));
  if (font_FindIndex(cut.c_str()) >= 0)
    return 0;
  if (static_cast<int>(t->names.size()) >= kMaxFonts)
    return Report(98);
  char found[corvex::kPathLen];
  std::string file = cut + ".fnt";
  if (!path_FindFile(file.c_str(), found, 0, nullptr, nullptr)) {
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

void font_Delete(int index) {
  FontTable *t = Fonts();
  if (!Valid(t, index))
    return;
  t->names.erase(t->names.begin() + index);
}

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
