// SEAM (road design): see seam_roadlayers.h. No road keeps a surface list yet.
#include "core/seam_roadlayers.h"

int road_IsSurfaceLayer(const char * /*name*/) { return 0; }
void road_RenameSurfaceLayer(const char * /*oldName*/, const char * /*newName*/) {}
void road_ShiftSurfaceLayerIndex(int /*removed*/) {}
