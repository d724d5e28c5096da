// SEAM (road design): alignment entries and road views, until the road modules keep them.
// Delete this file with those modules.
#include "core/rec_callees.h"

double dn_roads_GetViewFactor(int /*view*/, GEO_Rect *extents) {
  if (extents)
    *extents = GEO_Rect{0, 0, 0, 0};
  return 0;
}
int rd_AlignmentCount(int /*kind*/) { return 0; }
int32_t *rd_AlignmentRecordRef(int /*kind*/, int /*index*/) { return nullptr; }
int rd_HorzAlignmentHasRecord(int /*index*/) { return 0; }
