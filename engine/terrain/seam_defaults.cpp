// SEAM (terrain settings): the contour, link, terrain-layer, volume, profile, drainage and
// stream groups have no fields here yet, so a new project sets none of them. Delete this
// file with the terrain settings module, which fills them.
#include "terrain/defaults.h"

void terrain_DefaultSettings() {}
