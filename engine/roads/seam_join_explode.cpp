// SEAM (road views): the grid explode window, until the road-view module keeps it. Delete
// this file with that module.
#include "api/seams.h"

namespace {

double g_corners[8] = {};
double g_area[4] = {};

} // namespace

void dn_roads_SetExplodeWindow(const double corners[8], const double area[4]) {
  for (int k = 0; k < 8; ++k)
    g_corners[k] = corners ? corners[k] : 0;
  for (int k = 0; k < 4; ++k)
    g_area[k] = area ? area[k] : 0;
}

void dn_roads_GetExplodeWindow(double corners[8], double area[4]) {
  for (int k = 0; k < 8 && corners; ++k)
    corners[k] = g_corners[k];
  for (int k = 0; k < 4 && area; ++k)
    area[k] = g_area[k];
}
