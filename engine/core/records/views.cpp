// View properties of the current project as the record modules read them.
#include <cmath>

#include "core/file/dn_db.h"
#include "core/file/mainblock.h"
#include "core/records/views.h"
#include "core/runtime/settings.h"

namespace {

// Gives null only when there is no project. A number outside 0..7 falls back to view 0, so view 17
// reads the same record as view 0.
const ViewProps *Props(int view) {
  ProjectMainBlock *main = dn_db_Main();
  if (!main)
    return nullptr;
  if (view < 0 || view >= corvex::kViews)
    view = 0;
  return &main->views.views[view];
}

} // namespace

void view_GetProps(int view, int flags[4], double *exaggeration, double *scale) {
  if (const ViewProps *p = Props(view)) {
    for (int i = 0; i < 4; ++i)
      flags[i] = p->flags[i];
    *exaggeration = p->exaggeration;
    *scale = p->scale;
    return;
  }
  // Without a project the values come from a freshly built table on the stack, so the three
  // outputs are filled on this path too. The index falls back to view 0 exactly as in Props.
  ViewTable defaults;
  view_DefaultViews(defaults);
  const ViewProps &d = defaults.views[view < 0 || view >= corvex::kViews ? 0 : view];
  for (int i = 0; i < 4; ++i)
    flags[i] = d.flags[i];
  *exaggeration = d.exaggeration;
  *scale = d.scale;
}

int view_GetProfileFlag(int view) {
  int flags[4] = {};
  double exaggeration = 0, scale = 0;
  view_GetProps(view, flags, &exaggeration, &scale);
  return flags[1];
}

void plot_ViewTraverse(int view, double x, double y, double azimuth, double distance, double *xOut,
                       double *yOut) {
  int flags[4] = {};
  double exaggeration = 1, scale = 0;
  view_GetProps(view, flags, &exaggeration, &scale);
  // An exaggeration of 0 would divide by zero below, so it counts as 1, as does any value while
  // the flag is off.
  const double e = flags[1] && exaggeration != 0 ? exaggeration : 1.0;
  // The azimuth is in degrees, clockwise from the y axis, hence sine for x and cosine for y. With
  // e = 2 and distance 10, azimuth 0 moves y by 5 and azimuth 90 moves x by 10.
  const double a = azimuth * 0.017453292519943295;
  *xOut = x + std::sin(a) * distance;
  *yOut = y + std::cos(a) * distance / e;
}

ViewTable *view_Table() {
  ProjectMainBlock *main = dn_db_Main();
  return main ? &main->views : nullptr;
}

int view_GetCurrent() {
  const ViewTable *t = view_Table();
  // The mask keeps even a stray stored number usable as an index: 9 reads as 1.
  return t ? (t->currentView & 7) : 0;
}

void view_SetCurrent(int view) {
  if (ViewTable *t = view_Table())
    t->currentView = view & 7;
}

namespace {

// Unlike view_GetProps, a view outside 0..7 gives 0 here, not the flag of view 0. The caller must
// keep which within 0..3.
int Flag(int view, int which) {
  if (view < 0 || view >= corvex::kViews)
    return 0;
  int flags[4] = {};
  double exaggeration = 0, scale = 0;
  view_GetProps(view, flags, &exaggeration, &scale);
  return flags[which];
}

} // namespace

double view_GetScaleFactor(int view) {
  int flags[4] = {};
  double exaggeration = 0, scale = 0;
  // Masking wraps the number before view_GetProps can fall back to view 0, so view 9 reads view 1.
  view_GetProps(view & 7, flags, &exaggeration, &scale);
  return flags[corvex::kViewExaggerated] && exaggeration > 0 ? exaggeration : 0;
}

double view_GetExaggeration(int view) { return view_GetScaleFactor(view); }

double view_GetSheetScale() { return settings_GetSheetScaleFactor(); }

// The filter flag of the current view lets its drawing and searches see the active linear
// record.
int view_ShowsActiveLinear() { return view_GetFilterFlag(view_GetCurrent()); }

int view_GetFlagA(int view) { return Flag(view, corvex::kViewFlagA); }
int view_GetOwnScale(int view) { return Flag(view, corvex::kViewExaggerated); }
int view_GetFilterFlag(int view) { return Flag(view, corvex::kViewFilter); }

double view_SymbolScale(int view) {
  int flags[4] = {};
  double exaggeration = 0, scale = 0;
  view_GetProps(view & 7, flags, &exaggeration, &scale);
  // Written as a negated test so that a NaN scale also gives 1, along with zero and negative ones.
  return flags[corvex::kViewUnitScale] || !(scale > 0) ? 1.0 : scale;
}
