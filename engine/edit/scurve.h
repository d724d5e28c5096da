// Circular curves at set vertices. Results are nine doubles, three points of x, y, z:
// method 1 the first tangent point, the centre and the second tangent point; method 3 the
// arc's new start, its PI and its new end.
#pragma once

#include <cstdint>

// Method 1 fits a curve of radius `value` at the vertex (1-based entry), method 3 gives the
// arc beginning there the radius `value` (0 removes it). 0, or -1.
int edit_Scurve(int32_t set, int vertex, int method, double value, double out[9]);

// The entries before and after a vertex (a closed set's first or last vertex takes the
// second-to-last and second); 1 when it has no two neighbours.
int scurve_Neighbours(int32_t set, int vertex, int *before, int *after);
// 1 both entries points, 2 both centres, 3 one of each.
int scurve_Kind(uint32_t before, uint32_t after);
int scurve_LineLine(int32_t set, int vertex, double radius, double out[9]);
int scurve_ArcArc(int32_t set, int vertex, double radius, double out[9]);
int scurve_LineArc(int32_t set, int vertex, double radius, double out[9]);
int scurve_SetRadius(int32_t set, int vertex, double radius, double out[9]);
// Saves the point's before-image and stores the coordinates.
void scurve_MovePoint(int32_t point, double x, double y, double z);
