// SEAM (road views): the road view's factor and extents, until the road-view module keeps
// them. Delete this file with that module.
#include "core/records/rec_callees.h"

double dn_roads_GetViewFactor(int /*view*/, GEO_Rect *extents) {
  if (extents)
    *extents = GEO_Rect{0, 0, 0, 0};
  return 0;
}
