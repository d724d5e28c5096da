// Hatch patterns (one pattern file loaded per project).
#pragma once

#include <cstdint>
#include <vector>

struct HatchLine {
  double angle = 0, x = 0, y = 0, dx = 0, dy = 0;
  int32_t dashCount = 0;
  double dashes[6] = {};
};

struct HatchPattern {
  char name[17] = {};
  std::vector<HatchLine> lines;
};

// Reads the file (on the search path) in place of the loaded patterns; the count loaded.
// The error (12 not readable, 1 memory, else 0) is always reported with the source "hatch".
int hatch_HatchPatternOpen(const char *name, int32_t *error);
int hatch_HatchPatternClose();
int hatch_HatchPatternString(int index, char name[17]);
int hatch_FindPattern(const char *name, int32_t *lineCount);
int hatch_GetPatternLine(int pattern, int line, HatchLine *out);
