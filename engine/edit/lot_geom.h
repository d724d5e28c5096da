// Set geometry shared by the lot layout and the lot cut: a SET record read as segments of
// lines and arcs, positions along them and their intersections.
#pragma once

#include <cstdint>
#include <vector>

#include "edit/area.h"
#include "fenlow.h"

struct Wendrel;

namespace lotgeom {

// A segment of a set, from entry `entry` to entry `endEntry`.
struct Seg {
  int entry = 0, endEntry = 0;
  int32_t pa = 0, pb = 0, pc = 0; // point numbers of start, end and centre (0: a line)
  GEO_Point a{}, b{}, c{};
  bool arc = false;
  int sense = 0;  // arcs: +1 counter-clockwise, -1 clockwise
  double r = 0;   // arcs: radius (distance from the centre to the start)
  double sweep = 0; // arcs: radians the arc's way
  double length = 0;
};

struct Geom {
  int32_t record = 0;
  std::vector<int32_t> values; // entries with their signs
  std::vector<Seg> segs;
  // Index in segs of the segment that starts at entry k; -1 when none does.
  int IndexOf(int entry) const;
  GEO_Point At(int seg, double station) const;
  // Distance along the segment from its start to the point's foot; slightly negative
  // just before the start.
  double StationOf(int seg, GEO_Point p) const;
  // Forward unit tangent at a station.
  GEO_Point Tangent(int seg, double station) const;
  double DistanceTo(int seg, GEO_Point p, GEO_Point *foot, double *station) const;
};

// Distance along a segment from its start to the point's foot (slightly negative just
// before the start).
double StationOnSeg(const Seg &s, GEO_Point p);
// Reads a live SET record; false for anything else or a missing point.
bool Read(int32_t set, Geom &g);
// The segments of a Wendrel's lines and arcs (other classes by their chords).
void FromWendrel(const Wendrel &w, std::vector<Seg> &out);
Seg Line(GEO_Point a, GEO_Point b);
// Meeting points of two segments (tolerance 0.0001 at their ends).
void Intersect(const Seg &s, const Seg &t, std::vector<GEO_Point> &out);

double Dist(GEO_Point a, GEO_Point b);
bool Same(GEO_Point a, GEO_Point b);
double Azimuth(GEO_Point from, GEO_Point to);
GEO_Point Along(GEO_Point from, double azimuth, double distance);
// Meeting point of two infinite lines; false when parallel.
bool LineLine(GEO_Point a1, GEO_Point a2, GEO_Point b1, GEO_Point b2, GEO_Point *out);

} // namespace lotgeom
