// View properties of the eight views and the segment-label styles of a project, as the
// main block keeps them.
#pragma once

#include <cstdint>
#include <vector>

namespace corvex {
constexpr int kViews = 8;
constexpr int kViewWindows = 7; // slot 0 the current window, 1..6 saved windows
} // namespace corvex

struct ViewProps {
  char name[16] = {};
  char axisLabels[3][16] = {};
  // In the order DN_GetViewProps reports them: [1] profile, [2] true size, [3] tested when
  // a dynaview is made.
  int32_t flags[4] = {};
  double exaggeration = 0; // vertical, applied with the profile flag
  double scale = 0;
  double windows[corvex::kViewWindows][4] = {}; // xmin, ymin, xmax, ymax
};

struct ViewTable {
  double head = 0; // stored ahead of the exaggerations
  ViewProps views[corvex::kViews];
  int32_t currentView = 0;
  double planRotation = 0;
  int32_t planRotationFlag = 0;
  double profileWindow[4] = {}; // the window of view 17 (the profile group)
};

struct SegmentLabelStyle {
  float size = 0;
  char name[16] = {};
  uint8_t codes[8] = {};
};

struct SegmentLabelStyles {
  std::vector<SegmentLabelStyle> entries;
};

// New-project values of the views and the six built-in segment-label styles.
void view_DefaultViews(ViewTable &views);
void seglabel_DefaultStyles(SegmentLabelStyles &styles);
// The label, drafting and label-set settings of a new project (point labels, segment-label
// group, draft, horizontal and vertical labels, grid labels, abbreviations, label group).
void drafting_DefaultLabelSettings();
