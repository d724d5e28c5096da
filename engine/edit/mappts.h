// Point-code mapping: the selected points' descriptions turned into named set records, with
// figures begun and ended by markers, curves fitted at curve codes and a code table file
// giving each code its layer, linetype and colour.
#pragma once

#include <cstdint>

// The map settings: three markers, three curve codes and sixteen ignored codes, each a text
// of at most 8 characters.
struct MapSettings {
  char begin[9] = {}, end[9] = {}, join[9] = {};
  char pt[9] = {}, poc[9] = {}, pc[9] = {};
  char ignore[16][9] = {};
};

// One line of the code table.
struct MapCodeEntry {
  int32_t linetype = 0;
  int32_t colour = 0;
  int32_t layer = 0;
  char code[81] = {};
};

// An open line of the linework pass.
struct OpenLine {
  int32_t record = 0; // 0 while the line has fewer than two points
  int32_t first = 0, second = 0;
  int32_t state = 0; // -1 begun by the begin marker, -2 started by a code alone
  char name[81] = {};
};

namespace corvex {
constexpr int kMapMaxCodes = 256;
constexpr int kMapOpenLines = 200;
} // namespace corvex

// New-project values of the map settings.
void mappts_DefaultSettings();
MapSettings mappts_GetSettings();
void mappts_PutSettings(const MapSettings &settings);

// Runs the mapping over the selected points; the number of selected sets that went through
// curve fitting. Errors go to the host with the tag "mappts".
int32_t mappts_Run(const char *tableFile, int32_t defaultLayer);
// Reads the code table (up to 256 entries).
void mappts_ReadTable(const char *file, MapCodeEntry *table, int32_t *count, int32_t *error,
                      int32_t defaultLayer);
void mappts_ProcessPoints(const MapCodeEntry *table, int32_t count, int32_t defaultLayer,
                          int32_t *error);
