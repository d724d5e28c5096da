// The steps of an alignment's labelling: alignment points, station equations, curve notes
// and the equation shift of a length.
#pragma once

#include <cstdint>
#include <string>

#include "drafting/label_draft.h"
#include "drafting/label_records.h"
#include "wendrel.h"

// What the steps of an alignment's labelling share.
struct LabelHalStep {
  Wendrel *w = nullptr; // the alignment, stationed
  int layer = 0, view = 0, hal = -1;
  corvex::lbl::TextLook look;
  double gap = 0;    // label gap times the view's exaggeration
  double offset = 0; // label offset
};

// The HAL station at a length along the alignment minus the length (0 without equations),
// and the length's equation zone (1 without).
void label_EquationShift(double length, int hal, double *shift, int *zone);
// One alignment point at a length: its tick along the normal for the signed offset (negative
// to the left; cut to the radius of the arcs before and after the point) and its text, the
// word and the station in the zone's numbering; `farSide` puts the text beyond the tick,
// top-justified.
int label_AlignmentPoint(const LabelHalStep &step, double length, double offset,
                         const WendrelNode *before, const WendrelNode *after,
                         const std::string &word, int farSide, int32_t *error);
// Equation n (0-based) with its tick and its AH= and BK= texts when it lies in [lo, hi]:
// 0 drawn, 1 outside, -1 no such equation. `length` receives where it lies.
int label_StationEquation(const LabelHalStep &step, int n, double lo, double hi,
                          double *length, int32_t *error);
// The curve note of a run, anchored `distance` along the normals at its ends (signed by
// the label side); `firstDirection` is the turn of its first segment.
int label_CurveNote(const LabelHalStep &step, const LabelCurveRun &run, double distance,
                    GEO_Point start, GEO_Point end, int firstDirection, int32_t *error);
