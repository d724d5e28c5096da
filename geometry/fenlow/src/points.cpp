#include "fenlow.h"

extern "C" {

void GEO_CopyPoint(GEO_Point *dst, const GEO_Point *src) { *dst = *src; }

int GEO_DuplicatePoint(const GEO_Point *a, const GEO_Point *b) {
  double dx = b->x - a->x;
  double dy = b->y - a->y;
  return dx >= -0.0001 && dx <= 0.0001 && dy >= -0.0001 && dy <= 0.0001;
}

} // extern "C"
