// SEAM (record areas): no record has an area until the areas module is built, so the area
// and perimeter text codes print nothing. Delete this file with that module.
#include "edit/area_seam.h"

int area_OfRec(int32_t, double *area, double *perimeter) {
  *area = 0;
  *perimeter = 0;
  return 0;
}
