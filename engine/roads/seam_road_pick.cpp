// SEAM (road views): the pick search of road views until their display lists are built:
// nothing is found. Delete this file with the road-view module.
#include "edit/sel.h"

void dn_roads_SearchViewObjects(double /*x*/, double /*y*/, double /*z*/, double /*halfX*/,
                                double /*halfY*/, int /*view*/, int32_t *record, int32_t *span,
                                int32_t *kind, double * /*outX*/, double * /*outY*/,
                                double * /*outZ*/) {
  *record = *span = *kind = 0;
}
