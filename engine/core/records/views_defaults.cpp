// New-project values of the views and the built-in segment-label styles.
#include <cstring>
#include <new>

#include "core/records/views.h"

namespace {

// The array size is deduced from the field. Copying at most N - 1 characters over zeroed bytes
// keeps the text terminated and cuts longer text: a 9-byte view name holds 8 characters.
template <std::size_t N> void SetText(char (&field)[N], const char *text) {
  std::memset(field, 0, N);
  std::strncpy(field, text, N - 1);
}

void SetWindow(double (&window)[4], double x0, double y0, double x1, double y1) {
  window[0] = x0;
  window[1] = y0;
  window[2] = x1;
  window[3] = y1;
}

} // namespace

// Sets all eight views and the table's own values, but leaves the pen-offset fields as they were.
void view_DefaultViews(ViewTable &t) {
  struct Default {
    const char *name;
    const char *axes[3];
    int32_t flags[4];
  };
  // Rows stand in view order, and this local name hides the constant corvex::kViews inside the
  // function. The flags follow the ViewFlag order, so {0, 1, 0, 1} sets the exaggerated and filter
  // flags.
  static const Default kViews[corvex::kViews] = {
      {"Plan", {"East", "North", "Elev"}, {1, 0, 0, 0}},
      {"Profile", {"Sta", "Elev", "Offset"}, {0, 1, 0, 1}},
      {"Sheet", {"X", "Y", "Elev"}, {0, 0, 1, 0}},
      {"Xsect", {"Offset", "Elev", "Station"}, {0, 1, 0, 1}},
      {"View5", {"X", "Y", "Z"}, {0, 0, 0, 0}},
      {"View6", {"X", "Y", "Z"}, {0, 0, 0, 0}},
      {"View7", {"X", "Y", "Z"}, {0, 0, 0, 0}},
      {"View8", {"X", "Y", "Z"}, {0, 0, 0, 0}},
  };
  t.head = 1.0;
  for (int v = 0; v < corvex::kViews; ++v) {
    ViewProps &view = t.views[v];
    const Default &d = kViews[v];
    SetText(view.name, d.name);
    for (int a = 0; a < 3; ++a)
      SetText(view.axisLabels[a], d.axes[a]);
    std::memcpy(view.flags, d.flags, sizeof view.flags);
    view.exaggeration = 1.0;
    view.scale = 50.0;
    for (double(&window)[4] : view.windows)
      SetWindow(window, 0, 0, 5000, 5000);
  }
  // Must follow the loop, which would overwrite it with 5000 by 5000. The saved windows 1..6 of
  // this view keep the larger size.
  SetWindow(t.views[2].windows[0], 0, 0, 40, 20);
  t.currentView = 0;
  t.planRotation = 0.0;
  t.planRotationFlag = 0;
  SetWindow(t.profileWindow, 0, 0, 1.0, 1.0);
}

void seglabel_DefaultStyles(std::vector<SegmentLabelStyle> &styles) {
  constexpr uint8_t X = 0x80;
  struct Default {
    const char *name;
    float size;
    uint8_t codes[8];
  };
  static const Default kStyles[6] = {
      {"NULL", 0.0f, {X, X, X, X, X, X, X, X}},
      {"L Table", 0.088f, {X, X, 2, X, 1, X, X, X}},
      {"C Table", 0.088f, {3, 4, 2, 5, 1, 6, 7, 8}},
      {"LC1 Table", 0.088f, {3, 4, 2, 5, 1, 6, 7, 8}},
      {"LC2 Table", 0.088f, {3, 4, 2, 5, 1, 6, 7, 8}},
      {"Default", 0.088f, {X, X, 0xFF, X, 1, X, X, X}},
  };
  // The styles are built aside and moved over at the end, so the caller's list never holds only
  // part of them. Reserving six places first means the push_backs below need not grow the vector.
  std::vector<SegmentLabelStyle> built;
  try {
    built.reserve(6);
  } catch (const std::bad_alloc &) {
    styles.clear(); // no room: no styles rather than a count without records
    return;
  }
  for (const Default &d : kStyles) {
    SegmentLabelStyle s; // zeroed, then named
    s.value = d.size;
    SetText(s.name, d.name);
    // The length is taken from the style's own field, so that field must not be larger than the
    // eight codes of a row.
    std::memcpy(s.codes, d.codes, sizeof s.codes);
    built.push_back(s);
  }
  styles = std::move(built);
}
