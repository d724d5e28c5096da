// Point labels: the project's point-label settings, stamping them onto points, the symbol
// map "symbol.map" that gives points symbols by their descriptions, and labelling the
// selected points.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

// Point-label settings of one project (each project keeps its own copy). Positions #k are
// those of the values that the point-label settings export reports.
struct PointLabelSettings {
  // Label block.
  float blockSize = 0;        // 0.088 in a new project
  float blockAngle = 0;       // 90.0
  float symbolSize[3] = {};   // #1: symbol size per unit system
  int32_t blockWords[3] = {};
  uint8_t value = 0;          // #7: the 8-bit value of the label word (bits 23-30)
  uint8_t defaultSymbol = 0;  // #9: the symbol number stamped points get
  // Settings group.
  int32_t spare = 0;          // not set by the defaults
  int32_t lastValue = 0;      // #14: not set by the defaults
  int32_t angleHigh = 0;      // label angle in steps of 2 degrees: high nibble (bits 0-3)
  int32_t angleLow = 0;       // low nibble (bits 4-7)
  int32_t offsetSteps = 0;    // offset multiplier (bits 12-15)
  int32_t direction = 0;      // direction in steps of 22.5 degrees (bits 16-19)
  int32_t secondAngle = 0;    // second angle in steps of 22.5 degrees (bits 8-11)
  int32_t flag21 = 0;         // #8: first on/off flag (bit 21)
  int32_t flag22 = 0;         // #10: second on/off flag (bit 22)
  int32_t useSymbolMap = 0;   // #11
  int32_t highLowOnly = 0;    // #12: label only the peaks and pits of a terrain model
  int32_t labelsOn = 0;       // #13: the project's point-label switch
  double offsetUnit[3] = {};  // #5: offset unit per unit system
};

// The current project's settings, or none without a project.
PointLabelSettings *ptlabel_Settings();
// New-project values of every field the defaults set (spare and lastValue keep theirs).
void ptlabel_DefaultSettings();

// One line of "symbol.map".
struct SymbolMapEntry {
  char pattern[9] = {}; // upper case, at most 8 characters
  int32_t symbol = 0;
  float size = 0;       // negative when the line had a fourth field
};
constexpr int kSymbolMapMax = 10000;

// Reads "symbol.map" from the engine's search path; no file gives no entries.
void dntype_ReadSymbolMap(std::vector<SymbolMapEntry> &entries);
// Reads a symbol map from an open file (the reader behind dntype_ReadSymbolMap).
void ptlabel_ParseSymbolMap(std::FILE *file, std::vector<SymbolMapEntry> &entries);
void dntype_PointAssignSymbol(int32_t record, const SymbolMapEntry *entries, int count,
                              int32_t *error);
void dntype_ApplyPtLabelSettings(int32_t record, int32_t *error);
void dntype_PtLabelToggle(int on);
void dntype_PtLabel(int32_t *error);
void dntype_PtClearLabel(int32_t record);

// Point-label settings of the project put on a fresh point record.
void ptlabel_ApplyToRecord(int32_t record);
