// The project's font table, the font-file reader and the string width.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <strings.h>

#include "core/file/dn_db.h"
#include "core/runtime/engine.h"
#include "core/runtime/host.h"
#include "core/file/mainblock.h"
#include "core/runtime/path.h"
#include "core/records/rec.h"
#include "core/runtime/slot.h"
#include "core/records/style.h"
#include "core/runtime/undo.h"
#include "core/records/fonts.h"
#include "core/runtime/modules.h"

using namespace corvex;

namespace {

// Keeps the project's fonts in two parallel arrays, names in the main block and glyphs in a module
// block, with one index serving both. Styles, TEXT records and the current symbol font refer to
// fonts by that index, so a deletion must be followed by font_ReindexUsers, as font_PurgeUnused
// does. The reader turns the bytes of a font file into code, advance and scale for each character,
// and font_StrWidth measures text from the advances and scales without running the strokes.
constexpr char kModule[] = "font";
constexpr std::size_t kHeaderScan = 10000;

FontTable *Table() {
  ProjectMainBlock *main = dn_db_Main();
  return main ? &main->fonts : nullptr;
}

FontState *State() { return CurrentBlock<FontState>(kFontBlock); }

FontData *Data() { return CurrentBlock<FontData>(kFontData); }

// The glyph block, made on first use.
FontData *DataOrMake() {
  ProjectState *state = slot_CurrentState();
  if (!state)
    return nullptr;
  if (!state->blocks[kFontData])
    AllocBlock<FontData>(state, kFontData);
  return static_cast<FontData *>(state->blocks[kFontData]);
}

// Hands the code back so that a caller can report and return in one statement.
int Report(int32_t code, const void *data = nullptr) {
  HOST_REPORT(&code, data);
  return code;
}

// Reads at most 8 characters, so "ROMANSIMPLEX" becomes "romansim". The cast to unsigned char is
// needed because tolower is undefined for negative values other than EOF.
std::string CutLower(const char *name) {
  std::string cut(name, strnlen(name, kFontNameChars));
  for (char &c : cut)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return cut;
}

void FreeGlyphs(FontEntry &e) {
  e.length.fill(0);
  // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
  for (auto &c : e.code)
    std::vector<uint8_t>().swap(c);
  e.advance.fill(0);
  e.scale.fill(0);
  e.height = 1.0f;
}

// The product of a glyph's code 4 arguments divided by its non-zero code 3 arguments.
float GlyphScale(const std::vector<uint8_t> &code) {
  // The bytes 3, 2, 4, 6 give 1 / 2 * 6 = 3. A code 3 or 4 that is the last byte has no argument
  // and is ignored.
  float scale = 1.0f;
  const int n = static_cast<int>(code.size());
  for (int i = 0; i < n;) {
    const uint8_t op = code[static_cast<std::size_t>(i)];
    if ((op == 3 || op == 4) && i + 1 < n) {
      const uint8_t arg = code[static_cast<std::size_t>(i) + 1];
      if (op == 4)
        scale *= static_cast<float>(arg);
      else if (arg != 0)
        scale /= static_cast<float>(arg);
    }
    // Stepping by whole commands keeps argument bytes from being read as codes. The length is at
    // least 1 while bytes remain, so the loop ends.
    i += font_CommandLength(code.data() + i, n - i);
  }
  return scale;
}

} // namespace

int font_AllocState(ProjectState *state) { return AllocBlock<FontState>(state, kFontBlock); }

void font_FreeState(ProjectState *state) {
  FreeBlock<FontState>(state, kFontBlock);
  FreeBlock<FontData>(state, kFontData);
}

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

int font_AddFontFile(int mustExist, const char *name) {
  FontTable *t = Table();
  if (!t || !name)
    return 1;
  const std::string cut = CutLower(name);
  if (!font_IsSafeName(cut.c_str()))
    return Report(99); // a font is a file on the search path: a bare name only
  // Tested before the table limit, so adding a name that is already present succeeds even when the
  // table is full.
  if (font_FindIndex(cut.c_str()) >= 0)
    return 0;
  if (static_cast<int>(t->names.size()) >= kMaxFonts)
    return Report(98);
  char found[kPathLen] = {};
  int64_t size = 0;
  const std::string file = cut + ".fnt";
  // Without the require flag a missing file is the caller's to report (the project reader
  // names each missing default font once).
  if ((!path_FindFile(file.c_str(), found, 1, nullptr, &size) || size == 0) && mustExist)
    return Report(99, file.c_str());
  FontData *data = DataOrMake();
  if (!data)
    return Report(1);
  try {
    data->entries.resize(t->names.size()); // keep the two arrays parallel
    data->entries.emplace_back();
    t->names.push_back(cut);
  } catch (const std::bad_alloc &) {
    // The name is pushed last, and a failed push_back leaves the names as they were, so cutting
    // the entries to that count drops the blank one just added.
    data->entries.resize(t->names.size());
    return Report(1);
  }
  return 0;
}

int font_FindIndex(const char *name) {
  FontTable *t = Table();
  if (!t || !name)
    return -1;
  // The name is cut as the stored names are, so a longer one still finds its font.
  const std::string cut(name, strnlen(name, kFontNameChars));
  for (std::size_t i = 0; i < t->names.size(); ++i)
    if (strcasecmp(t->names[i].c_str(), cut.c_str()) == 0)
      return static_cast<int>(i);
  return -1;
}

int font_Count() {
  FontTable *t = Table();
  return t ? static_cast<int>(t->names.size()) : 0;
}

int font_GetCount() { return font_Count(); }

void font_GetName(int index, char *name) {
  name[0] = '\0';
  FontTable *t = Table();
  if (t && index >= 0 && index < static_cast<int>(t->names.size())) {
    const std::string &n = t->names[static_cast<std::size_t>(index)];
    // The extra byte is the terminator; a name of 8 characters fills all 9 bytes of the buffer.
    std::memcpy(name, n.c_str(), std::min(n.size(), kFontNameChars) + 1);
    name[kFontNameChars] = '\0';
  }
}

FontEntry *font_Entry(int index) {
  FontData *d = Data();
  if (!d || index < 0 || index >= font_Count())
    return nullptr;
  // Missing entries are filled in as unread ones (loaded is -1). The returned pointer goes stale
  // once fonts are added or deleted, because the vector may move or shift its entries.
  if (d->entries.size() < static_cast<std::size_t>(font_Count()))
    d->entries.resize(static_cast<std::size_t>(font_Count()));
  return &d->entries[static_cast<std::size_t>(index)];
}

// The index is stored without a range check. A return of 0 means either that font 0 was current or
// that there is no font state.
int font_SetCurrent(int index) {
  FontState *s = State();
  if (!s)
    return 0;
  const int previous = s->current;
  s->current = index;
  return previous;
}

int font_GetCurrent() {
  FontState *s = State();
  return s ? s->current : 0;
}

int font_IsUsed(int index) {
  if (font_GetCurrent() == index)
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

// References in styles, TEXT records and the symbol font are left alone here; the caller lowers
// them with font_ReindexUsers afterwards.
void font_Delete(int index) {
  FontTable *t = Table();
  if (!t || index < 0 || index >= static_cast<int>(t->names.size()))
    return;
  // The glyph array has its own bounds test because it can be shorter than the names until
  // font_Entry extends it.
  if (FontData *d = Data(); d && static_cast<std::size_t>(index) < d->entries.size())
    d->entries.erase(d->entries.begin() + index);
  t->names.erase(t->names.begin() + index);
  // a font read under the old index keeps its glyphs; its marker follows the index
  if (FontData *d = Data())
    for (std::size_t i = static_cast<std::size_t>(index); i < d->entries.size(); ++i)
      if (d->entries[i].loaded >= 0)
        d->entries[i].loaded = static_cast<int32_t>(i);
  modules_FontRemoved(index);
}

// After the removal of font 3, a reference to 5 becomes 4 and a reference to 2 stays. The test
// against 0 keeps a reference from going negative when font 0 is removed.
int font_ReindexUsers(int lower, int index) {
  if (StyleTable *styles = style_Table())
    for (TextStyle &s : styles->styles)
      if (s.font >= index && s.font > 0)
        --s.font;
  if (FontState *s = State(); s && s->current >= index && s->current > 0)
    --s->current;
  if (!lower)
    return 0;
  for (int32_t r = 1; r <= rec_HighWater(); ++r)
    if (RecordBody *b = rec_GetBody(r); b && b->Type() == corvex::TEXT) {
      auto *text = static_cast<TextBody *>(b);
      const int font = text->FontIndex();
      if (font >= index && font > 0)
        text->SetFontIndex(font - 1);
    }
  // Without this an undo would bring back a TEXT record that carries an index from before the
  // deletion.
  undo_FixFontIndices(index);
  return 0;
}

void font_PurgeUnused() {
  const int count = font_Count();
  if (StyleTable *styles = style_Table())
    for (TextStyle &s : styles->styles)
      if (s.font >= count)
        s.font = 1;
  // Going downwards, a deletion moves only fonts already examined: with 5 fonts and 3 unused, old
  // font 4 becomes 3 and the loop goes on at 2. Fonts 0 and 1 are never deleted.
  for (int i = count - 1; i >= 2; --i)
    if (!font_IsUsed(i)) {
      font_Delete(i);
      font_ReindexUsers(1, i);
    }
}

void font_FreeAll() {
  if (FontTable *t = Table())
    t->names.clear();
  if (FontData *d = Data())
    std::vector<FontEntry>().swap(d->entries);
  modules_FontRemoved(-1);
}

int font_CommandLength(const uint8_t *code, int remaining) {
  if (remaining <= 0)
    return 0;
  int n = 1;
  switch (code[0]) {
  case 3:
  case 4:
  case 7: n = 2; break;
  case 8:
  case 10: n = 3; break;
  case 11: n = 6; break;
  case 12: n = 4; break;
  case 9:
  case 13: {
    const int step = code[0] == 9 ? 2 : 3;
    int i = 1;
    while (i + 1 < remaining && !(code[i] == 0 && code[i + 1] == 0))
      i += step;
    // A list runs in steps of two bytes for code 9 and three for code 13 until a step begins with
    // 0, 0. The bytes 9, 5, 5, 0, 0 stop the loop at i = 3 and give a length of 5.
    n = i + 2;
    break;
  }
  default: break;
  }
  // A command cut off by the end of the glyph, or a list without its 0, 0, counts only the bytes
  // that are left, so a caller adding the result never passes the end.
  return std::min(n, remaining);
}

// The layout is a header up to the first LF, a 16-bit glyph count with the low byte first, and one
// font byte. Each glyph then has its character, a 16-bit length, an advance and its code bytes.
// The old glyphs are freed before parsing, so a failed read does not keep them. The loaded marker
// is not set here.
int text_ReadFontBytes(const uint8_t *data, std::size_t size, FontEntry &e) {
  FreeGlyphs(e);
  std::size_t pos = 0;
  const std::size_t scan = std::min(size, kHeaderScan);
  const void *lf = scan ? std::memchr(data, '\n', scan) : nullptr;
  // Without an LF in the scanned part the header is taken to be exactly 10000 bytes long, so a
  // shorter file ends in 103.
  pos = lf ? static_cast<std::size_t>(static_cast<const uint8_t *>(lf) - data) + 1 : kHeaderScan;
  if (pos + 3 > size)
    return 103;
  const int count = data[pos] | (data[pos + 1] << 8);
  e.fontByte = data[pos + 2];
  pos += 3;
  if (count <= 0)
    return 103;
  for (int g = 0; g < count; ++g) {
    if (pos + 4 > size) {
      FreeGlyphs(e);
      return 103;
    }
    const uint8_t ch = data[pos];
    const int length = data[pos + 1] | (data[pos + 2] << 8);
    const uint8_t advance = data[pos + 3];
    pos += 4;
    if (length <= 0) {
      FreeGlyphs(e);
      return 103;
    }
    // The header test above ensures that pos is not beyond size, so the subtraction cannot wrap.
    if (static_cast<std::size_t>(length) > size - pos) {
      FreeGlyphs(e);
      return 105;
    }
    try {
      // A character that occurs twice in the file keeps its last definition.
      e.code[ch].assign(data + pos, data + pos + length);
    } catch (const std::bad_alloc &) {
      FreeGlyphs(e);
      return 104;
    }
    e.length[ch] = length;
    e.advance[ch] = advance;
    e.scale[ch] = GlyphScale(e.code[ch]);
    pos += static_cast<std::size_t>(length);
  }
  // a zero height would make every stroke infinite: such a font counts as one unit high
  e.height = e.length[0] > 0 && e.code[0][0] != 0 ? static_cast<float>(e.code[0][0]) : 1.0f;
  return 0;
}

int text_ReadFontFile(std::FILE *file, FontEntry &e) {
  std::vector<uint8_t> bytes;
  try {
    uint8_t buffer[8192];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
      bytes.insert(bytes.end(), buffer, buffer + got);
  } catch (const std::bad_alloc &) {
    FreeGlyphs(e);
    return 104;
  }
  return text_ReadFontBytes(bytes.data(), bytes.size(), e);
}

double font_StrWidth(const char *text, int font, int line, double height, int *lines) {
  if (lines)
    *lines = 0;
  const FontEntry *e = font_Entry(font);
  if (!text || !e)
    return 0;
  const bool symbol = font == font_GetCurrent();
  const float fontHeight = e->height;
  int count = 0;
  float widest = 0;
  float sum = 0, last = 0, scale = 1.0f;
  bool any = false;
  for (const char *p = text;; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (c == '\n' || c == '\0') {
      float width = 0;
      // Other than for the symbol font, a third of the last advance is taken off. With advances 6
      // and 6, scale 1 and font height 6, the sum 12 becomes 10, and at a text height of 3 the
      // width is 5; for the symbol font it is 6.
      if (any)
        width = (symbol ? sum : sum - last * scale / 3.0f) / fontHeight;
      ++count;
      if (lines)
        *lines = count;
      if (count == line)
        return width * height;
      widest = std::max(widest, width);
      if (c == '\0')
        break;
      sum = last = 0;
      scale = 1.0f;
      any = false;
      continue;
    }
    // The scale carries over to the following characters of the line. A zero is skipped, since it
    // would wipe out the rest of the line's width.
    if (e->scale[c] != 0)
      scale *= e->scale[c];
    if (e->advance[c] != 0) {
      sum += static_cast<float>(e->advance[c]) * scale;
      last = static_cast<float>(e->advance[c]);
      any = true;
    }
  }
  return widest * height;
}
