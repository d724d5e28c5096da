// Tying the end of a section line vertically to another line.
#include <cmath>

#include "roads/xsection.h"

// Moves an end node onto a reference line at the same x, or adds a node there, and shifts the
// station by the absolute rise, up at the last node and down at the first.
int xs_TieVerticalWendrel(const Wendrel *reference, Wendrel *w, int end, int32_t *error) {
  *error = 0;
  if (!reference || !w || reference->count < 2 || w->count < 2)
    return 0;
  const int sign = w->last->point.x > w->first->point.x ? 1 : -1;
  const bool atLast = end == sign;
  WendrelNode *node = atLast ? w->last : w->first;
  const GEO_Point at{node->point.x, node->point.y};
  GEO_Point hit{};
  WendrelNode *segment = nullptr;
  int exact = 0;
  if (!WDRL_LocateXWendrel(reference, &at, &segment, &hit, &exact))
    return 0;
  const double rise = std::fabs(hit.y - at.y);
  // An end at y 5 and station 10 tied to y 3 gets station 12 at the last node, 8 at the first.
  const double station = atLast ? node->station + rise : node->station - rise;
  if (GEO_DuplicatePoint(&hit, &at)) {
    node->point.x = hit.x;
    node->point.y = hit.y;
    node->station = station;
  } else {
    // The new segment keeps the visibility of the one it continues.
    const WendrelNode *continued = atLast ? node->prev : node;
    const int visible = continued && (continued->flags & WDRL_FLAG_VISIBLE) ? 1 : 0;
    const GEO_Point3d p{hit.x, hit.y, node->point.z};
    int err = 0;
    WendrelNode *added = WDRL_InsertPointWendrel(w, atLast ? w->last : nullptr, &p, visible, 0, 0,
                                                 0, -1, nullptr, &err);
    if (err || !added) {
      *error = 1;
      return 0;
    }
    added->station = station;
    // A node's flag covers the segment after it, so at the last end the old node, not the added
    // one, must carry the visibility.
    if (atLast)
      node->flags = visible ? node->flags | WDRL_FLAG_VISIBLE : node->flags & ~WDRL_FLAG_VISIBLE;
  }
  WDRL_ComputeMinmaxWendrel(w);
  return 1;
}
