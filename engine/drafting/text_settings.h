// The drafting settings the plot buffer and the text codes read: text display and the
// curve-label prefixes. The offset-label texts are the unit system's (core/settings.h).
#pragma once

#include <cstdint>

#include "core/settings.h"

struct TextDrawSettings {
  int32_t asBoxes = 0;            // texts drawn as boxes
  int32_t linetypesSolid = 0;     // every linetype drawn solid
  int32_t smallestText = 5;       // smallest text drawn, in device units
  int32_t showCodes = 0;          // text codes shown unexpanded
  int32_t textPenTable = 0;       // plot files: text pens by height
  int32_t dynaviewBoundaries = 0; // dynaviews drawn as their boundaries only
  int32_t dynaviewSheet = 0;      // sheet dynaviews scale symbols by the sheet view
  struct PenRange {
    double low = 0, high = 0;
    int32_t pen = 0;
  } textPens[8] = {};
  // Curve-label prefixes: radius, delta, chord bearing, chord, arc length, tangent, middle
  // ordinate, degree of curve.
  char curvePrefix[8][12] = {"R=", "D=", "CB=", "C=", "L=", "T=", "M=", "DC="};
};

// The current project's settings (none without a project).
TextDrawSettings *text_DrawSettings();
