// SEAM (road design): the alignment records a join moves and the grid explode window,
// until the alignment and road-view modules keep them. Delete this file with those modules.
#include <cstdint>

#include "api/seams.h"
#include "core/file/dn_db.h"
#include "edit/edit_lines.h"
#include "roads/road.h"

namespace {

double g_corners[8] = {};
double g_area[4] = {};

} // namespace

void dn_roads_RedirectAlignmentRecord(int32_t from, int32_t to) {
  RoadDesign *roads = road_Get();
  if (!roads || from <= 0)
    return;
  bool changed = false;
  for (Hal &h : roads->hals)
    if (h.recordIndex == from) {
      h.recordIndex = to;
      h.wendrel.Clear();
      changed = true;
    }
  for (Val &v : roads->vals)
    if (v.recordIndex == from) {
      v.recordIndex = to;
      v.wendrel.Clear();
      changed = true;
    }
  if (changed)
    dn_db_MarkDirty();
}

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
