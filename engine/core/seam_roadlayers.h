// SEAM (road design): the road surfaces' layer references, until the road module keeps
// its surface lists. Delete this header and seam_roadlayers.cpp with that module; the
// layer table then calls its functions.
#pragma once

// 1 when a surface of any road's surface list names the layer.
int road_IsSurfaceLayer(const char *name);
// Writes the new name into every surface that names the old layer.
void road_RenameSurfaceLayer(const char *oldName, const char *newName);
// In the surface lists of every road, the removed layer index becomes -1 and a greater one
// drops by one.
void road_ShiftSurfaceLayerIndex(int removed);
