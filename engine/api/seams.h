// Operations of areas not built yet that the exports here call; each has a stand-in in a
// seam_*.cpp file that goes away with its module.
#pragma once

#include <cstdint>

// Flag A of a view's properties (views 0..7): the view's x and y are exchanged.
int view_GetFlagA(int view);
// The own-scale (exaggerated) flag of a view's properties (views 0..7): coordinates in the
// view are read as a distance part and a vertical part.
int view_GetOwnScale(int view);
// The grid window (four corners x, y) and the area (x1, y1, x2, y2) of a grid explode, kept
// for the road views.
void dn_roads_SetExplodeWindow(const double corners[8], const double area[4]);
void dn_roads_GetExplodeWindow(double corners[8], double area[4]);
