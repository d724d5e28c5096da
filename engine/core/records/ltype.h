// Linetype table of a project and linetype definition files.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace corvex {
constexpr int kLinetypeByLayer = 255;    // "BYLAYER": take the layer's linetype; never stored
constexpr int kLinetypeNotFound = 32768; // no linetype of that name or index
constexpr int kLinetypeNameLen = 16;
} // namespace corvex

// A symbol drawn at the start or the end of a run of the pattern.
struct LinetypeSymbol {
  double x = 0, y = 0;
  double length = 0;   // part of the line the symbol takes at that end
  int16_t symbol = -1; // -1 none
};

struct LinetypeElement {
  double value = 0;    // dash length (signed), or a symbol's x
  double offset = 0;   // a symbol's y; 0 for a dash
  int16_t symbol = -1; // -1 a dash, else the symbol number
};

struct LinetypeEntry {
  double patternLength = 0; // sum of the dash magnitudes
  LinetypeSymbol startSymbol, endSymbol;
  int16_t kind = 0;
  int16_t maxRepeats = 0; // kind 3: most repetitions, 0 no limit
  char name[corvex::kLinetypeNameLen + 1] = {};
  int16_t elementCount = 0;
  std::vector<LinetypeElement> elements; // elementCount of them
};

struct LinetypeTable {
  std::vector<std::unique_ptr<LinetypeEntry>> entries; // index = linetype number
};

// The current project's table, or none without a project.
LinetypeTable *ltype_Table();
// The new-project table: "SOLID" alone. 0, or -1 (error 1) when memory fails.
int ltype_Reset();
// Unless tableIsEmpty, frees every entry; then adds "SOLID". 0/-1.
int ltype_Init(int tableIsEmpty, int32_t *error);
void ltype_FreeAll();
int ltype_Count();
// Entry `index` (0..count-1), or none.
const LinetypeEntry *ltype_Get(int index);
// 255 for "BYLAYER"; else the lowest index of that exact name; 32768 when none.
int ltype_Find(const char *name);
// 0, or 32768 with an empty name for an index at or above the count; a negative index is
// taken by its magnitude; 255 gives "BYLAYER".
int ltype_GetName(int index, char name[17]);
// Stores `entry` with `elements` (elementCount of them): replaces a linetype of the same
// name or appends it. The index, 0 for the name of linetype 0 or "BYLAYER" (not stored),
// or -1 with error 1 when memory fails.
int ltype_Add(const LinetypeEntry &entry, const LinetypeElement *elements, int32_t *error);
int ltype_IsUsed(int index);
// Purges unused linetypes: every one from the last down to 1 when from <= 0, else only
// `from`. The number purged.
int ltype_Purge(int from);
// Reads a linetype definition file found on the engine's search path. 0, or -1 with
// error 9 (no such file, or not a bare file name), 143 (a symbol without its numbers) or
// 1 (memory).
int ltype_ReadFile(const char *name, int32_t *added, int32_t *lines, int32_t *error);
