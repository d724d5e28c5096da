// Stroke fonts of a project: the font table (names in the main block, glyphs in module block
// 2), the font-file reader and the string width that every label layout uses.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/runtime/slot.h"

namespace corvex {
constexpr int kMaxFonts = 65;
constexpr std::size_t kFontNameChars = 8;
constexpr int kGlyphs = 256;
} // namespace corvex

// The font names of a project (main block): lower case, at most 8 characters.
struct FontTable {
  std::vector<std::string> names;
};

// One font's glyphs (module block 2 holds one per font, parallel to the names).
struct FontEntry {
  int32_t loaded = -1;  // -1 until read, then the font's own index
  float height = 1.0f;  // glyph units above the baseline (glyph 0's byte 0)
  std::array<int32_t, corvex::kGlyphs> length{};
  std::array<std::vector<uint8_t>, corvex::kGlyphs> code;
  std::array<uint8_t, corvex::kGlyphs> advance{};
  uint8_t fontByte = 0;
  std::array<float, corvex::kGlyphs> scale{}; // codes 3 and 4 of each glyph; 0 when absent
};

struct FontData {
  std::vector<FontEntry> entries;
};

// A font name is a file name on the search path: only a bare name (not empty, no separator,
// no "..") is taken.
bool font_IsSafeName(const char *name);

// 0, or 98 (65 fonts held), 99 (a name that is not safe, or no font file "<name>.fnt" on the
// search path or an empty one; with mustExist 0 the font is still added, without a report)
// or 1 (memory); codes other than 0 are reported to the host. A
// name already present (case ignored) adds nothing. Names are cut to 8 characters.
int font_AddFontFile(int mustExist, const char *name);
// Index of the font (name case ignored), or -1.
int font_FindIndex(const char *name);
int font_Count();
// `name` holds 9 bytes; empty for an index outside the table.
void font_GetName(int index, char *name);
// Current symbol font: the setter returns the previous index.
int font_SetCurrent(int index);
int font_GetCurrent();
// 1 when the current symbol font, a text style or a TEXT record uses the font.
int font_IsUsed(int index);
// Removes the font with its glyphs; later fonts move down one place.
void font_Delete(int index);
// With lower non-zero, font references at or above the index (text records and their
// before-images) are lowered by one; text styles and the symbol font are always lowered. 0.
int font_ReindexUsers(int lower, int index);
// Before a project write: styles naming no font take font 1, then every font from the last
// down to font 2 that nothing uses is deleted.
void font_PurgeUnused();
// Frees every font of the current project and resets the text state.
void font_FreeAll();
// Number of fonts in the table (as font_Count).
int font_GetCount();
// The glyphs of a font (none outside the table).
FontEntry *font_Entry(int index);

// Width of `text` (lines split at LF) in world units at `height`: line `line` (1-based), or
// the widest line for 0; `lines` receives the number of lines counted. 0 for a font outside
// the table or not read yet.
double font_StrWidth(const char *text, int font, int line, double height, int *lines);

// Reads a font file into `entry`: 0, or 103 (bad count or length, or the file ends where a
// glyph begins), 104 (memory) or 105 (the file ends inside a glyph); the glyphs are freed on
// an error.
int text_ReadFontFile(std::FILE *file, FontEntry &entry);
// The same from bytes in memory.
int text_ReadFontBytes(const uint8_t *data, std::size_t size, FontEntry &entry);
// Bytes taken by the command at code[0] (its argument bytes included, lists to their 0, 0),
// at most `remaining`.
int font_CommandLength(const uint8_t *code, int remaining);

// Module block 9: the font state (current symbol font). Freeing it frees the glyphs of
// module block 2 too, which the font table allocates when its first font is added.
struct FontState {
  int32_t current = 0;
};
int font_AllocState(ProjectState *state);
void font_FreeState(ProjectState *state);
