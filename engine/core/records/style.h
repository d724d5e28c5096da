// Text styles of a project: the table, the default style and deletion with the renumbering
// of every style reference.
#pragma once

#include <cstdint>
#include <vector>

#include "core/runtime/settings.h"

struct TextStyle {
  float height[corvex::kUnitSystems] = {}; // per unit system
  float widthRatio = 0;
  float slant = 0;
  int32_t userValue = 0; // kept for the host, read by nothing
  int32_t font = 0;      // index into the project's font table
  int32_t kind = 0;      // text kind given to placed texts
  int32_t horizontalJust = 0, verticalJust = 0; // 0, 1, 2
  char name[12] = {};    // no terminator when all 12 are used
};

struct StyleTable {
  std::vector<TextStyle> styles;
  int32_t currentStyle = 0;
};

constexpr int kStyleNameLen = 12;

// The current project's table, or none.
StyleTable *style_Table();
int style_Count();
// Index of the new style, or -1 with the error (99 font file not found, 1 memory).
int style_Add(const char *name, const char *fontName, int userValue, double height,
              double widthRatio, double slant, int kind, int horizontalJust, int verticalJust,
              int32_t *error);
// The height goes to the current unit system only.
void style_Set(int index, const char *name, int font, int userValue, double height,
               double widthRatio, double slant, int kind, int horizontalJust, int verticalJust);
// `name` holds kStyleNameLen + 1 bytes. An index outside the table reads style 0.
void style_Get(int index, char *name, int *font, int *userValue, double *height,
               double *widthRatio, double *slant, int *kind, int *horizontalJust,
               int *verticalJust);
// The height of style `index` in the current unit system.
double style_GetHeight(int index);
// Lowest index of the name (case ignored), or -1.
int style_Find(const char *name);
int style_GetCurrent();
// Only 0 < index < count.
void style_SetCurrent(int index);
// 0, or -1 for style 0 or an index outside the table.
int style_Delete(int index);
// Lowers every style reference at or above `index` by one.
void style_FixRecordRefs(int index);
void style_FreeAll();
// On an empty table: the fonts "vaderod" and "symbol" and the style "vaderod". 0 or an error.
int style_AddDefaults();
