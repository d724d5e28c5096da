// The drafting settings the plot buffer and the text codes read: text display, offset
// labels and curve-label prefixes (per unit system where the project keeps them so).
#pragma once

#include <cstdint>

#include "core/settings.h"

struct TextDrawSettings {
  int32_t asBoxes = 0;       // texts drawn as boxes
  int32_t smallestText = 5;  // smallest text drawn, in device units
  int32_t showCodes = 0;     // text codes shown unexpanded
  int32_t textPenTable = 0;  // plot files: text pens by height
  struct PenRange {
    double low = 0, high = 0;
    int32_t pen = 0;
  } textPens[8] = {};
  char offsetTemplate[corvex::kUnitSystems][32] = {{"{VAL} {DIR}"}, {"{VAL} {DIR}"}, {"{VAL} {DIR}"}};
  char leftWord[corvex::kUnitSystems][16] = {{"LT"}, {"LT"}, {"LT"}};
  char rightWord[corvex::kUnitSystems][16] = {{"RT"}, {"RT"}, {"RT"}};
  char onLine[corvex::kUnitSystems][16] = {{"ON LINE"}, {"ON LINE"}, {"ON LINE"}};
  // Curve-label prefixes: radius, delta, chord bearing, chord, arc length, tangent, middle
  // ordinate, degree of curve.
  char curvePrefix[8][12] = {"R=", "D=", "CB=", "C=", "L=", "T=", "M=", "DC="};
};

// The current project's settings (none without a project).
TextDrawSettings *text_DrawSettings();
