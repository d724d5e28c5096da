// SEAM (road views): stands in for the road-view plot transform until the road module is
// built. Delete this file with that module.
#include "roads/transform.h"

void dn_roads_ResetTransform(double /*sx*/, double /*sy*/, double /*sz*/) {}
