// SEAM (blocks): the pick test of a block insert until block definitions are read: only the
// insertion point is tested. Delete this file with the block module's own test.
#include <cmath>

#include "core/rec.h"
#include "edit/sel.h"

void blocks_InsertInWindow(int32_t insert, double px, double py, int /*options*/,
                           const GEO_Rect &window, double tolerance, SelPick &result) {
  RecordBody *b = rec_GetBody(insert);
  if (!b || b->Type() != corvex::BLOCK)
    return;
  const double *v = static_cast<BlockBody *>(b)->values;
  if (!(window.xmin < v[0] && v[0] < window.xmax && window.ymin < v[1] && v[1] < window.ymax))
    return;
  double d2 = (v[0] - px) * (v[0] - px) + (v[1] - py) * (v[1] - py);
  if (std::sqrt(d2) < tolerance)
    sel_PackHit(result, insert, corvex::BLOCK, 0, 1, v[0], v[1], v[2], d2);
}
