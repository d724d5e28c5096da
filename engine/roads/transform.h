// The explode window of the road views.
#pragma once

// The window (four corners x, y) and the area (x1, y1, x2, y2) that a grid or road-view
// explode draws into.
void dn_roads_SetExplodeWindow(const double corners[8], const double area[4]);
void dn_roads_GetExplodeWindow(double corners[8], double area[4]);
