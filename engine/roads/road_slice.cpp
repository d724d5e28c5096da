// A road surface's section along a cross line: draped over its terrain model, or, for a
// model of depths, the section of the surface above lowered by the depths.
#include <algorithm>
#include <cmath>

#include "roads/road_tables.h"
#include "terrain/dtm.h"

namespace {

constexpr double kDrapeTolerance = 0.001;
constexpr double kClipReach = 1e10;

RoadSurface *SurfaceAt(int road, int index) {
  std::vector<RoadSurface> &list = road_GetSurfaceArray(road);
  return index >= 0 && static_cast<std::size_t>(index) < list.size()
             ? &list[static_cast<std::size_t>(index)]
             : nullptr;
}

// Drapes the plan line over the surface's model into a profile (x offset, y the model's z).
void DrapeToProfile(RoadSurface &s, Wendrel *w, int32_t *error) {
  // Each drape starts from where the last one of this surface started (the drape leaves
  // its start at the far end of the line).
  int32_t start = s.models[1] > 0 ? s.models[1] : s.models[0];
  if (w->first) {
    const double xy[2] = {w->first->point.x, w->first->point.y};
    int32_t second = 0, third = 0, duplicate = 0, inside = 0;
    double z = 0;
    dtm_LocatePoint(xy, &start, &second, &third, &duplicate, &inside, &z);
    if (start > 0)
      s.models[1] = start;
  }
  int32_t count = 0;
  dtm_DrapeWendrel(kDrapeTolerance, w, &start, &count, error);
  if (*error)
    return;
  WDRL_TrimWendrel(w);
  WDRL_Transform3DToProfileWendrel(w);
  WDRL_ComputeMinmaxWendrel(w);
}

} // namespace

int road_ProfileY(const Wendrel &w, double x, double *y) {
  for (const WendrelNode *n = w.first; n && n->next; n = n->next) {
    const GEO_Point3d &a = n->point, &b = n->next->point;
    const double lo = std::min(a.x, b.x), hi = std::max(a.x, b.x);
    if (x < lo - 1e-9 || x > hi + 1e-9)
      continue;
    *y = hi - lo < 1e-12 ? a.y : a.y + (x - a.x) * (b.y - a.y) / (b.x - a.x);
    return 1;
  }
  if (w.first && w.first == w.last && std::fabs(w.first->point.x - x) < 1e-9) {
    *y = w.first->point.y;
    return 1;
  }
  return 0;
}

void road_SliceSurface(int road, int index, const Wendrel *before, Wendrel *w,
                       int32_t *error) {
  *error = 0;
  RoadSurface *s = SurfaceAt(road, index);
  if (!s || !w) {
    if (w)
      WDRL_DeleteWendrel(w);
    return;
  }
  if ((s->sourceFlags & corvex::kSurfaceKindMask) == 0) {
    DrapeToProfile(*s, w, error);
    return;
  }
  if (!before || before->count < 2) {
    WDRL_DeleteWendrel(w);
    return;
  }
  DrapeToProfile(*s, w, error);
  if (*error || !w->first) {
    WDRL_DeleteWendrel(w);
    return;
  }
  Wendrel depth = *w;
  WDRL_InitializeWendrel(w);
  int err = 0;
  WDRL_CopyWendrel(w, before, &err);
  if (!err) {
    GEO_Rect range{depth.first->point.x, -kClipReach, depth.first->point.x, kClipReach};
    for (const WendrelNode *n = depth.first; n; n = n->next) {
      range.xmin = std::min(range.xmin, n->point.x);
      range.xmax = std::max(range.xmax, n->point.x);
    }
    WDRL_RectClipWendrel(&range, -1, w, &err);
  }
  if (err) {
    WDRL_DeleteWendrel(w);
    *error = 1;
  } else {
    for (WendrelNode *n = w->first; n; n = n->next) {
      double d = 0;
      road_ProfileY(depth, n->point.x, &d);
      n->point.y -= d;
    }
    WDRL_ComputeMinmaxWendrel(w);
  }
  WDRL_DeleteWendrel(&depth);
}
