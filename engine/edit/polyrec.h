// The bridge between linework records (plines, sets, texts) and Wendrel polylines: the
// Wendrel of a record, of one control point's curve or of every selected record; Wendrels
// back into pline or set records with their points; stationing, extension and drawing of a
// record's Wendrel; grade and sight distance on profile plines.
#pragma once

#include <cstdint>

#include "wendrel.h"

namespace corvex {
// Pline control-point kinds.
enum ControlPointKind : int {
  CP_PT = 1,
  CP_VCURVE = 3,
  CP_SPLINE = 4,
  CP_ARC = 5,
  CP_OVERSPLINE = 6,
  CP_SPIRAL = 11,
  CP_SPIRAL2 = 12,
};
// Pline line kinds.
enum PlineKind : int {
  PLINE_HORZ = 1,
  PLINE_VERT = 2,
  PLINE_SPLINE = 3,
};
constexpr int kCurveParamCount = 7;  // parameter 0 (the stored float) and parameters 1 to 6
constexpr int kPolyrecOptionCount = 8; // chord counts indexed by Wendrel segment class
} // namespace corvex

// Build options: chord counts per segment class as the Wendrel linearising and vertex
// expansion take them: 0, 0, 1 (lines), then the project's arc, spiral, spline and parabola
// chord counts at their classes (3, 4, 5, 6), and 0 for Overhauser spans.
void polyrec_InitOptions(int32_t options[corvex::kPolyrecOptionCount]);

// The Wendrel of control point `cp` (1-based) of a pline: its curve between the tangents
// at the PI and, unless `curveOnly`, the line on to the start of the next control point's
// span. `params` (corvex::kCurveParamCount doubles) gives the curve's parameters and
// receives the fitted ones. `w` is initialised here; nothing is built for a record that is
// not a pline or a control point outside 1..count. `error`: 0, or the Wendrel error code.
void polyrec_WendrelAtCp(int32_t pline, int cp, int curveOnly, double *params, Wendrel *w,
                         int32_t *error);
// The same with the view's exaggeration flag given (vertical curves are built with half
// their length on each side in an exaggerated view and report the whole length back).
void polyrec_WendrelAtCpInView(int32_t pline, int cp, int curveOnly, double *params, Wendrel *w,
                               int32_t *error, int exaggerated);
// 1 when the view shows its profile exaggerated.
int polyrec_ViewExaggerated(int view);
