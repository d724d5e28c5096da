// Record areas: the boundary list of a BL, pline or set record (vertices and arc centres)
// and its area, length and centroid.
#pragma once

#include <cstdint>

// One element of a boundary list.
struct AreaElement {
  int32_t kind = 0; // 0 vertex, -1 closing vertex added, 1 arc centre (short way), 2 (long way)
  double x = 0, y = 0;
};

namespace corvex {
constexpr int kAreaVertex = 0;
constexpr int kAreaClosing = -1;
constexpr int kAreaCentre = 1;
constexpr int kAreaCentreLong = 2;
inline bool AreaIsCentre(const AreaElement &e) { return e.kind > 0; }
} // namespace corvex

// 0 with the area (absolute), length and centroid of the record; 1 for a record without an
// area (not a BL, pline or set, or a spline-kind pline); 2 on failure (too few points, an
// unsupported control point, a missing point, no orientation, no memory: then *error is 1
// and the host hears of it). Every output is zeroed first.
int area_OfRec(int32_t record, double *area, double *length, double *cx, double *cy,
               int32_t *error);
// Measures a boundary list: 0, or 1 when no orientation is found.
int area_OfBoundary(int n, const AreaElement *e, double *area, double *length,
                    double centroid[2]);
// -1 counter-clockwise, +1 clockwise, -2 a single arc, 0 none found.
int area_Orientation(int n, const AreaElement *e);
// Signed area (positive counter-clockwise) and centroid of a triangle. 0.
int area_Triangle(double x1, double y1, double x2, double y2, double x3, double y3,
                  double *area, double centroid[2]);
// Centroid of a boundary that is one arc (closed by its chord, or a full circle).
void area_ArcCentroid(int n, const AreaElement *e, double centroid[2]);
// The element written at list[*count] is kept (*count grows) unless it repeats the previous
// one within 0.001 in x and y. 1 when kept.
int area_AppendVertex(AreaElement *list, int *count);
