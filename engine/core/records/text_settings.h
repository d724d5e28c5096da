// The drafting settings the plot buffer, the text plotters and the text codes read. The
// switches below have no place in the settings groups of the file: they travel in the
// project's own settings chunk (core/file/chunk_settings.cpp). The smallest text size is a display
// setting, the text pens by size the automatic display settings, and the curve-label prefixes
// the curve abbreviations (read through the functions below).
#pragma once

#include <cstdint>
#include <string>

#include "core/runtime/settings.h"

struct TextDrawSettings {
  int32_t asBoxes = 0;            // texts drawn as boxes
  int32_t linetypesSolid = 0;     // every linetype drawn solid
  int32_t showCodes = 0;          // text codes shown unexpanded
  int32_t dynaviewBoundaries = 0; // dynaviews drawn as their boundaries only
  int32_t dynaviewSheet = 0;      // sheet dynaviews scale symbols by the sheet view
};

// The current project's settings (none without a project).
TextDrawSettings *text_DrawSettings();

// The smallest text drawn on the screen, in device units (5 without a project).
double text_SmallestSize();
// Whether plot files take text pens from the pen-by-size table.
bool text_PenTableOn();
// The pen of the first range of the pen-by-size table (current unit system) that holds the
// size; -1 when no range does. A range with pen 0 is unused.
int text_PenBySize(double size);

// Curve-label prefixes, in the order of the curve abbreviations from the radius.
enum TextCurvePrefix {
  kPrefixRadius,
  kPrefixDelta,
  kPrefixChordBearing,
  kPrefixChord,
  kPrefixArcLength,
  kPrefixTangent,
  kPrefixMiddle,
  kPrefixDegree
};
// The prefix text (at most 8 characters; empty without a project).
std::string text_CurvePrefix(TextCurvePrefix which);
