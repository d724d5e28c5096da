#pragma once
// The row records of the editor's six pages and their undo records. Every
// record ends with a row type and cell flags (0x40: selected; on the pages
// with per-cell editing the low bits say which cells take an edit).

#include <cstdint>

#include "helpers.h"

namespace trackel3d {

inline constexpr unsigned kSelected = 0x40;
inline constexpr int kRowTextSize = 17;  // 16 characters and the terminator

struct Tk3dLayerRow {
  double station = kUnset;
  char pcode[kRowTextSize] = {};
  char layerId[kRowTextSize] = {};
  char information[kRowTextSize] = {};
  double thickness = kUnset;
  int16_t type = 5;
  uint16_t flags = 0x1f;
};

struct Tk3dHalRow {
  double station = kUnset;
  double northing = kUnset;
  double easting = kUnset;
  double radius = kUnset;
  double aParameter = kUnset;
  double spiralLength = kUnset;
  double segmentLength = kUnset;
  int16_t type = 0;  // 0 line, 1 arc, 2 spiral, 3 spiral with a radius, 4 no coordinates
  uint16_t flags = 0x1f;
};

struct Tk3dValRow {
  double station = kUnset;
  double elevation = kUnset;
  double slope = kUnset;
  double parabola = kUnset;  // coefficient c of y = c x²
  double arcRadius = kUnset;
  int16_t type = 7;  // 7 line, 8 arc, 9 parabola
  uint16_t flags = 0x1f;
};

struct Tk3dXsectRow {
  char name[kRowTextSize] = {};
  char pcode[kRowTextSize] = {};
  double offset = kUnset;
  double verticalOffset = kUnset;
  double slope = kUnset;
  double radius = 0.0;
  int16_t type = 10;  // 10 name row, 11 point row
  uint16_t flags = 0x3f;
};

struct Tk3dPlaceRow {
  double startStation = kUnset;
  char templateName[kRowTextSize] = {};
  double endStation = kUnset;
  int16_t type = 12;
  uint16_t flags = 0x07;
};

struct Tk3dSlopeRow {
  double station = kUnset;
  double offset = 0.0;
  double slope = 0.0;
  int16_t type = 13;
  uint16_t flags = 0x07;
};

// Undo kinds.
enum UndoKind : int32_t { kUndoChanged = 0, kUndoDeleted = 1, kUndoInserted = 2, kUndoDeletedTemplate = 3 };

// One undo record of a page, holding that page's own row type.
template <class R>
struct UndoRecord {
  int32_t kind = kUndoChanged;
  int32_t row = 0;
  int32_t column = -1;
  int32_t tag = 1;
  R copy{};
};

}  // namespace trackel3d
