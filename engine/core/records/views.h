// View properties of the eight views and the segment-label styles of a project, as the
// main block keeps them.
#pragma once

#include <cstdint>
#include <vector>

#include "core/records/table.h"

namespace corvex {
constexpr int kViews = 8;
constexpr int kViewWindows = 7; // slot 0 the current window, 1..6 saved windows

constexpr int kViewTextLen = 9; // the width of a view name or axis label in the project file
} // namespace corvex

struct ViewProps {
  char name[corvex::kViewTextLen] = {};
  char axisLabels[3][corvex::kViewTextLen] = {};
  // In the order DN_GetViewProps reports them: [1] profile, [2] true size, [3] tested when
  // a dynaview is made. The project file keeps each as one byte.
  int32_t flags[4] = {};
  double exaggeration = 0; // vertical, applied with the profile flag
  double scale = 0;
  double windows[corvex::kViewWindows][4] = {}; // xmin, ymin, xmax, ymax
};

struct ViewTable {
  double head = 0; // the older single vertical exaggeration, stored ahead of the others
  ViewProps views[corvex::kViews];
  int32_t currentView = 0;
  double planRotation = 0;
  int32_t planRotationFlag = 0;
  double profileWindow[4] = {}; // the window of view 17 (the profile group)
  // Screen and plotter pen offsets for layers with the pen-offset flag, and their switch.
  // Not kept in the project file.
  int32_t penOffsetOn = 0;
  int32_t screenPenOffset = 0;
  int32_t plotterPenOffset = 0;
};


// New-project values of the views and the six built-in segment-label styles.
void view_DefaultViews(ViewTable &views);
void seglabel_DefaultStyles(std::vector<SegmentLabelStyle> &styles);

// Views 0..7 of the current project (others count as view 0): the four view flags in export
// order (flag A, exaggerated, unit scale, filter), the stored vertical exaggeration and
// symbol scale; the new-project values without a project.
void view_GetProps(int view, int flags[4], double *exaggeration, double *scale);
int view_GetProfileFlag(int view);

namespace corvex {
enum ViewFlag : int { kViewFlagA = 0, kViewExaggerated = 1, kViewUnitScale = 2, kViewFilter = 3 };
constexpr int kViewField = 16; // field traverse
constexpr int kViewSheet17 = 17;
} // namespace corvex

// The current project's view table (none without a project).
ViewTable *view_Table();
// The current view (0..7) and setting it (taken modulo 8).
int view_GetCurrent();
void view_SetCurrent(int view);
// The symbol scale drawings of the view use: 1 with the unit-scale flag or no stored scale.
double view_SymbolScale(int view);
// The view's filter flag (views 0..7, else 0).
int view_GetFilterFlag(int view);

// A view's vertical exaggeration with its exaggerated flag set (0 otherwise; the scale factor
// and the exaggeration are the same value), the sheet scale of view 17 (the project's sheet
// scale factor), and the current view's flag for the active linear record (its filter flag).
double view_GetScaleFactor(int view);
double view_GetExaggeration(int view);
double view_GetSheetScale();
int view_ShowsActiveLinear();
// Flag A of a view's properties (views 0..7): the view's x and y are exchanged.
int view_GetFlagA(int view);
// The own-scale (exaggerated) flag of a view's properties (views 0..7): coordinates in the
// view are read as a distance part and a vertical part.
int view_GetOwnScale(int view);
// x + sin(az) d, y + cos(az) d / e with e the view's vertical exaggeration when the view's
// profile flag is set (else 1); a view outside 0..7 counts as view 0.
void plot_ViewTraverse(int view, double x, double y, double azimuth, double distance, double *xOut,
                       double *yOut);
