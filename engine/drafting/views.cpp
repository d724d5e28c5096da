// View properties of the current project as the record modules read them.
#include <cmath>

#include "core/dn_db.h"
#include "core/mainblock.h"
#include "drafting/views.h"

namespace {

// Null without a project. A view outside 0 to 7 reads slot 0, so view 17 gets the properties of
// view 0.
const ViewProps *Props(int view) {
  ProjectMainBlock *main = dn_db_Main();
  if (!main)
    return nullptr;
  if (view < 0 || view >= corvex::kViews)
    view = 0;
  return &main->views.views[view];
}

} // namespace

// Without a project the values come from the new-project defaults under the same index rule, so
// the outputs are filled either way.
void view_GetProps(int view, int flags[4], double *exaggeration, double *scale) {
  if (const ViewProps *p = Props(view)) {
    for (int i = 0; i < 4; ++i)
      flags[i] = p->flags[i];
    *exaggeration = p->exaggeration;
    *scale = p->scale;
    return;
  }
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

// The azimuth runs clockwise from the y axis, so 90 moves along x.
void plot_ViewTraverse(int view, double x, double y, double azimuth, double distance, double *xOut,
                       double *yOut) {
  int flags[4] = {};
  double exaggeration = 1, scale = 0;
  view_GetProps(view, flags, &exaggeration, &scale);
  // In a profile view y is divided by the exaggeration: 100 along azimuth 0 at exaggeration 10
  // adds 10. An exaggeration of 0 counts as 1, to avoid dividing by zero.
  const double e = flags[1] && exaggeration != 0 ? exaggeration : 1.0;
  const double a = azimuth * 0.017453292519943295;
  *xOut = x + std::sin(a) * distance;
  *yOut = y + std::cos(a) * distance / e;
}
