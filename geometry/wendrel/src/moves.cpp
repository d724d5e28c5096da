// Moving runs of nodes and exchanging two polylines.
#include <cmath>
#include <utility>

#include "wendrel_internal.h"

extern "C" {

// Moves the run from `from` to `to`, both included; if `to` does not follow `from`, everything up
// to the end of the list moves.
void WDRL_TranslateWendrel(Wendrel *w, WendrelNode *from, WendrelNode *to,
                           const GEO_Point3d *vector) {
  if (!w || !from || !to || !vector)
    return;
  const double dx = vector->x, dy = vector->y, dz = vector->z;
  for (WendrelNode *n = from; n; n = n->next) {
    n->point.x += dx;
    n->point.y += dy;
    n->point.z += dz;
    n->extents.xmin += dx;
    n->extents.xmax += dx;
    n->extents.ymin += dy;
    n->extents.ymax += dy;
    if (n->curve) {
      n->curve->point.x += dx;
      n->curve->point.y += dy;
      n->curve->point.z += dz;
    }
    if (n == to)
      break;
  }
  // When the whole list moves, shifting the overall box is enough and nothing is recomputed.
  if (from == w->first && to == w->last) {
    w->extents.xmin += dx;
    w->extents.xmax += dx;
    w->extents.ymin += dy;
    w->extents.ymax += dy;
    return;
  }
  // The segments entering and leaving the run have only one end moved, so their boxes change shape
  // and are recomputed before the overall box is rebuilt from them.
  if (from->prev)
    WDRL_ComputeMinmaxSegmentWendrel(w, from->prev);
  WDRL_ComputeMinmaxSegmentWendrel(w, to);
  WDRL_UpdateMinmaxWendrel(w);
}

void WDRL_ShiftWendrel(Wendrel *w, WendrelNode *from, WendrelNode *to, const GEO_Point3d *vector) {
  if (!vector)
    return;
  // Each component is tested separately, so one at or above the tolerance applies the whole
  // vector.
  if (std::fabs(vector->x) < WDRL_TOLERANCE && std::fabs(vector->y) < WDRL_TOLERANCE &&
      std::fabs(vector->z) < WDRL_TOLERANCE)
    return;
  WDRL_TranslateWendrel(w, from, to, vector);
}

void WDRL_SwapWendrel(Wendrel *a, Wendrel *b) {
  if (!a || !b || a == b)
    return;
  std::swap(*a, *b);
}

} // extern "C"
