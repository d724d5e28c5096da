// Circular arcs, curve solutions and circle constructions.
#include <algorithm>
#include <cmath>

#include "fenlow.h"

namespace {

constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;
// Stored as the elevation of a point for which no elevation is computed; GEO_ClosestTangentToCurve
// writes it into z.
constexpr double kMissing = -9.99e29;
constexpr double kUnknown = -9.99e29;
constexpr double kPiLess = 3.141492653589793; // pi - 0.0001
constexpr double kPi = 3.141592653589793;

// Returns 0 when p lies on the line a-b, otherwise a sign that the callers compare directly with
// an arc direction of 1 or -1. Looking from the centre towards the start, a point on side 1 is
// therefore reached by turning clockwise.
int sideOf(const GEO_Point &a, const GEO_Point &b, const GEO_Point &p) {
  double d2 = 0;
  int side = 0;
  GEO_Distance2ToLine(&a, &b, &p, &d2, &side);
  return side;
}

// Azimuths are in degrees, clockwise from the positive y axis, which is why sine goes with x and
// cosine with y. Azimuth 90 moves the point along positive x.
GEO_Point atAzimuth(const GEO_Point &from, double azimuthDeg, double distance) {
  return {from.x + distance * std::sin(azimuthDeg * kDegToRad),
          from.y + distance * std::cos(azimuthDeg * kDegToRad)};
}

// Rotates a vector clockwise (in the sense of azimuths) by the angle in degrees.
GEO_Point rotated(const GEO_Point &v, double angleDeg) {
  double s = std::sin(angleDeg * kDegToRad);
  double c = std::cos(angleDeg * kDegToRad);
  // With v = (0, 1) and 90 degrees, s is 1 and c is 0, which gives (1, 0): north turns to east.
  return {v.x * c + v.y * s, -v.x * s + v.y * c};
}

bool alreadyStored(const GEO_Point *points, int count, const GEO_Point &p) {
  for (int i = 0; i < count; ++i)
    if (GEO_DuplicatePoint(&points[i], &p))
      return true;
  return false;
}

// Residuals of the curve solver; a and b are the two known elements in table order.
double residual(int kind, double a, double b, double delta) {
  // Avoids the divisions by delta and by its sine or tangent. The zero returned here counts as
  // converged in solveDelta, so GEO_CurveSolution also tests the angle itself against 0.0001.
  if (delta <= 0)
    return 0;
  double s = std::sin(delta / 2);
  double c = std::cos(delta / 2);
  double tau = std::tan(delta / 2);
  // Each kind expresses the radius through one known element, eliminates it, and compares the
  // result with the other element. Kind 1 has a as arc length and b as chord: a chord of 141.4214
  // at delta pi/2 gives 141.4214 * 1.5708 / 1.41421 = 157.08, so the residual vanishes for an arc
  // of that length.
  switch (kind) {
  case 1: return b * delta / (2 * s) - a;
  case 2: return b * delta / tau - a;
  case 3: return a * (1 - c) / delta - b;
  case 4: return (1 / c - 1) * a / delta - b;
  case 5: return (1 - c) * a / (2 * s) - b;
  case 6: return (1 / c - 1) * a / (2 * s) - b;
  case 7: return (1 - c) * a / tau - b;
  case 8: return (1 / c - 1) * a / tau - b;
  case 9: return a / (1 - c) * (1 / c - 1) - b;
  default: return 0;
  }
}

// Secant search for the central angle in (0, pi). Reports whether the residual of the
// returned angle is within tolerance.
double solveDelta(int kind, double a, double b, bool *converged) {
  // The search starts from a nearly flat arc and a quarter turn, which brackets the common curves.
  // Angles are in radians here, unlike the degrees used by most of the arc functions.
  double x0 = 0.0001;
  double f0 = residual(kind, a, b, x0);
  double x1 = 1.5707963267948966;
  double x2 = x1;
  for (int i = 0; i < 22; ++i) {
    double f1 = residual(kind, a, b, x1);
    // The tolerance is absolute and in the length unit of the elements, not in radians.
    if (std::fabs(f1) < 0.0001) {
      *converged = true;
      return x1;
    }
    // When the two residuals are almost equal the secant has no usable slope, so the angle is kept
    // instead of dividing by a tiny number. The test after the loop then decides whether that
    // angle is acceptable.
    x2 = std::fabs(f0 - f1) > 0.0001 ? x1 - f1 * (x0 - x1) / (f0 - f1) : x1;
    // A step that leaves the interval is pulled back just inside it, because the tangent and 1/cos
    // terms grow without bound at pi and the sine terms vanish at 0.
    if (x2 > kPi)
      x2 = kPiLess;
    if (x2 < 0)
      x2 = 0.0001;
    x0 = x1;
    f0 = f1;
    x1 = x2;
  }
  *converged = std::fabs(residual(kind, a, b, x2)) < 0.0001;
  return x2;
}

// Used where a formula breaks down at either end: sin, tan and 1 - cos of half the angle tend to 0
// for a flat arc, and tan and 1/cos grow without bound at a half circle.
bool outOfRange(double delta) { return delta < 0.0001 || delta > kPiLess; }

// Truncation to whole ten-thousandths of a non-negative length.
long long tenThousandths(double x) { return static_cast<long long>(std::floor(x * 10000.0 + 1e-6)); }

} // namespace

extern "C" {

// Gives the swept angle in degrees. The triangle at the centre yields only 0 to 180, so the side
// of the end point decides between that angle and its complement. For a clockwise arc from north
// to west, a is 90 and s is -1, which does not match direction 1, so the result is 270. Direction
// 0 instead gives the signed shorter angle.
double GEO_AngleOfArc(int direction, const GEO_Point *start, const GEO_Point *centre,
                      const GEO_Point *end) {
  double a = std::acos(GEO_CosTriangle(centre, start, end)) * kRadToDeg;
  int s = sideOf(*centre, *start, *end);
  // On a common line the side carries no information: the radii point either the same way (0) or
  // opposite ways (180).
  if (s == 0)
    return a >= 90 ? 180 : 0;
  if (direction == 0)
    return a * s;
  return direction == s ? a : 360 - a;
}

// Finds the point where the tangents at the two ends meet. On failure pi is left untouched and
// failed stays 1, so the flag has to be tested before pi is used.
void GEO_PiOfArc(int direction, const GEO_Point *start, const GEO_Point *centre,
                 const GEO_Point *end, GEO_Point *pi, int *failed) {
  *failed = 1;
  // From 180 degrees on, the tangents no longer meet ahead of the arc. The negated comparison
  // below also turns away a NaN angle.
  double angle = GEO_AngleOfArc(direction, start, centre, end);
  if (!(angle < 180))
    return;
  // Tangents are perpendicular to the radii at the two ends.
  double dx1 = -(start->y - centre->y), dy1 = start->x - centre->x;
  double dx2 = -(end->y - centre->y), dy2 = end->x - centre->x;
  double t1 = 0, t2 = 0;
  int parallel = 1;
  GEO_Point p{};
  GEO_ParametricXLine(start, &dx1, &dy1, end, &dx2, &dy2, &t1, &t2, &p, &parallel);
  if (parallel)
    return;
  *pi = p;
  *failed = 0;
}

// The area is the sector minus the triangle under it, r * r * (theta - sin theta) / 2. Above 180
// degrees the sine turns negative and the triangle is added, so long arcs need no separate case.
// For a half circle of radius 10 this gives 157.08, with the centroid 4.244 from the centre.
void GEO_SegmentAreaOfArc(int direction, double radius, const GEO_Point *start,
                          const GEO_Point *centre, const GEO_Point *end, double *area,
                          GEO_Point *centroid) {
  if (radius < 0.0001) {
    *area = 0;
    *centroid = *centre;
    return;
  }
  double theta = GEO_AngleOfArc(direction, start, centre, end) * kDegToRad;
  double sector = theta - std::sin(theta);
  *area = std::fabs(radius * radius * sector / 2);
  double half = std::sin(theta / 2);
  // The lower bound on the divisor covers a zero angle, where both numerator and divisor vanish;
  // the distance is then 0 and the centroid falls on the centre.
  double dist = 4 * radius * half * half * half / std::max(3 * sector, 1e-9);
  double az = GEO_AzimuthPolar(centre, start) + direction * theta / 2 * kRadToDeg;
  *centroid = atAzimuth(*centre, az, dist);
}

// Tests the angular sector only, not the distance from the centre. A result of 1 means inside,
// boundary rays included; 0 and -1 both mean outside, so callers must compare with 1 and not treat
// the result as a boolean.
int GEO_PointInArc(int direction, const GEO_Point *start, const GEO_Point *centre,
                   const GEO_Point *end, const GEO_Point *p) {
  int d = direction;
  int s1 = sideOf(*centre, *start, *end);
  int s2 = sideOf(*centre, *start, *p);
  int s3 = sideOf(*centre, *end, *p);
  // Start, centre and end are on one line. If the ends are apart this is a half circle, and the
  // side of p decides; if they coincide it is taken as a full circle that contains every
  // direction. The distance is squared, so 0.0001 stands for 0.01.
  if (s1 == 0) {
    if (GEO_Distance2Line(start, end) > 0.0001 && s2 != 0 && s2 != d)
      return -1;
    return 1;
  }
  // The arc is shorter than a half turn. Equal sides put p in one of the two sectors next to the
  // arc (0), while the sector opposite gives -1.
  if (s1 == d) {
    if (s2 != 0 && s3 != 0 && s2 == s3)
      return 0;
    // A point on the line of a radius may be on the ray itself or on its extension behind the
    // centre; the side relative to the other radius tells them apart. For a clockwise arc from
    // north to east, a point due south has s2 = 0 and s3 = 1, so it is outside.
    if (s2 == 0)
      return s3 == d ? -1 : 1;
    if (s3 == 0)
      return s2 == -d ? -1 : 1;
    return (s2 != d && s3 == d) ? -1 : 1;
  }
  // The arc is longer than a half turn, so both radii and their extensions behind the centre
  // belong to it. Only the gap between end and start is outside.
  if (s2 == 0 || s3 == 0)
    return 1;
  return (s2 != d && s3 == d) ? -1 : 1;
}

// Projects p radially onto the arc. The parameter t runs from 0 at the start to 1 at the end;
// where is 0 for a foot within the sector, -1 when p is clamped to the start and 1 when it is
// clamped to the end.
void GEO_PointOntoArc(int direction, const double *radius, const GEO_Point *start,
                      const GEO_Point *centre, const GEO_Point *end, const double *length,
                      const GEO_Point *p, double *t, GEO_Point *foot, int *where) {
  *t = 0;
  *where = 0;
  if (GEO_PointInArc(direction, start, centre, end, p) == 1) {
    // The centre has no radial direction and would cause a division by zero, so the start is
    // chosen.
    if (GEO_DuplicatePoint(p, centre)) {
      *foot = *start;
      return;
    }
    double dist = GEO_DistanceLine(centre, p);
    GEO_Point f{centre->x + *radius * (p->x - centre->x) / dist,
                centre->y + *radius * (p->y - centre->y) / dist};
    // Snapping to the ends keeps t exactly 0 or 1. Without it, a foot a hair before the start
    // would measure as almost 360 degrees.
    if (GEO_DuplicatePoint(&f, start)) {
      *foot = *start;
      return;
    }
    if (GEO_DuplicatePoint(&f, end)) {
      *foot = *end;
      *t = 1;
      return;
    }
    *foot = f;
    // Arc length up to the foot over the total length. At 45 degrees on a 90 degree arc of radius
    // 100, this is 78.54 / 157.08 = 0.5.
    if (*length > 0.0001)
      *t = GEO_AngleOfArc(direction, start, centre, &f) * kDegToRad * *radius / *length;
    return;
  }
  // Squared distances suffice for the comparison, and a tie goes to the end.
  if (GEO_Distance2Line(p, end) <= GEO_Distance2Line(p, start)) {
    *t = 1;
    *foot = *end;
    *where = 1;
  } else {
    *foot = *start;
    *where = -1;
  }
}

// Gives a coarse box without square roots or a direction. The sum |dx| + |dy| is never less than
// the true radius, so the smaller of the two sums still covers the whole circle. With ends at
// (70.71, 70.71) and (100, 0) from the centre, the sums are 141.42 and 100, and 100 is used.
GEO_Rect *GEO_QuickMinmaxArc(const GEO_Point *start, const GEO_Point *centre,
                             const GEO_Point *end, GEO_Rect *rect) {
  double r1 = std::fabs(start->x - centre->x) + std::fabs(start->y - centre->y);
  double r2 = std::fabs(end->x - centre->x) + std::fabs(end->y - centre->y);
  double r = std::min(r1, r2);
  rect->xmin = centre->x - r;
  rect->ymin = centre->y - r;
  rect->xmax = centre->x + r;
  rect->ymax = centre->y + r;
  return GEO_AddTolRect(rect);
}

// The box of an arc is set by its two ends and by those of the four axis extremes that the arc
// passes through. An extreme can be assigned without comparison because no point of the circle
// lies beyond it.
GEO_Rect *GEO_MinmaxArc(int direction, const double *radius, const GEO_Point *start,
                        const GEO_Point *centre, const GEO_Point *end, GEO_Rect *rect) {
  GEO_InitMinmaxRect(rect);
  GEO_UpdateMinmaxRect(start, rect);
  GEO_UpdateMinmaxRect(end, rect);
  double r = *radius;
  GEO_Point east{centre->x + r, centre->y}, west{centre->x - r, centre->y};
  GEO_Point north{centre->x, centre->y + r}, south{centre->x, centre->y - r};
  if (GEO_PointInArc(direction, start, centre, end, &east) == 1)
    rect->xmax = east.x;
  if (GEO_PointInArc(direction, start, centre, end, &west) == 1)
    rect->xmin = west.x;
  if (GEO_PointInArc(direction, start, centre, end, &north) == 1)
    rect->ymax = north.y;
  if (GEO_PointInArc(direction, start, centre, end, &south) == 1)
    rect->ymin = south.y;
  return GEO_AddTolRect(rect);
}

// Spreads n points evenly from start to end; points needs room for n. The parameter t is read only
// for n == 1, where values outside 0 to 1 are allowed and run past the ends, as GEO_ExtendArc
// relies on.
void GEO_PointsOnArc(int n, const GEO_Point *start, const GEO_Point *centre,
                     const GEO_Point *end, int direction, const double *radius,
                     const double *length, const double *t, GEO_Point *points, int *count) {
  *count = 0;
  if (n <= 0)
    return;
  double r = *radius;
  // A vanishing radius or length leaves count at 0, which GEO_ExtendArc takes as failure.
  if (r < 0.0001 || *length < 0.0001) {
    points[0] = *start;
    return;
  }
  // The sweep comes from length and radius, not from the end point, so these have to agree with
  // the arc.
  double sweep = *length / r * kRadToDeg;
  double az0 = GEO_AzimuthPolar(centre, start);
  if (n == 1) {
    points[0] = atAzimuth(*centre, az0 + direction * *t * sweep, r);
    *count = 1;
    return;
  }
  if (n == 2) {
    points[0] = *start;
    points[1] = *end;
    *count = 2;
    return;
  }
  // There are n - 1 intervals between n points: five points on a 90 degree arc are 22.5 degrees
  // apart.
  double step = direction * sweep / (n - 1);
  points[0] = *start;
  points[1] = atAzimuth(*centre, az0 + step, r);
  GEO_Point chord{points[1].x - points[0].x, points[1].y - points[0].y};
  // Equal steps have equal chords, each turned by one step from the last. The last point is
  // therefore computed, not copied from end, and carries the accumulated rounding.
  for (int i = 2; i < n; ++i) {
    chord = rotated(chord, step);
    points[i] = {points[i - 1].x + chord.x, points[i - 1].y + chord.y};
  }
  *count = n;
}

// Extends an arc either along its own circle or along the tangent at the chosen end; a negative
// endToExtend selects the start. Returns 1 when point was written and 0 otherwise.
int GEO_ExtendArc(const GEO_Point3d *start, const GEO_Point3d *centre, const GEO_Point3d *end,
                  int direction, const double *radius, const double *length, int alongCircle,
                  int endToExtend, double *extension, GEO_Point3d *point) {
  GEO_Point s{start->x, start->y}, c{centre->x, centre->y}, e{end->x, end->y};
  if (alongCircle) {
    // Keeps the extended arc 0.001 short of a full circle. The reduced value is written back
    // through extension, so the caller sees the distance really used.
    double room = 2 * kPi * *radius - *length - 0.001;
    if (*extension > room)
      *extension = room;
    if (*length < 0.0001)
      return 0;
    // A length of 200 extended by 50 gives t = 1.25 past the end or -0.25 before the start.
    double t = endToExtend < 0 ? -*extension / *length : 1 + *extension / *length;
    GEO_Point p[1]{};
    int count = 0;
    GEO_PointsOnArc(1, &s, &c, &e, direction, radius, length, &t, p, &count);
    if (count != 1)
      return 0;
    point->x = p[0].x;
    point->y = p[0].y;
    point->z = GEO_ElevationOnLine(start, end, &t);
    return 1;
  }
  const GEO_Point3d &base = endToExtend < 0 ? *start : *end;
  // The offset is measured across the line from the end point to the centre, which is along the
  // tangent. The sign flips between the ends because extending backwards from the start and
  // forwards from the end are opposite directions of travel.
  int dir = endToExtend < 0 ? direction : -direction;
  GEO_Point b{base.x, base.y}, out{};
  double along = 0;
  double offset = dir * *extension;
  GEO_PointOffsetLine(&b, &c, &along, &offset, &out);
  point->x = out.x;
  point->y = out.y;
  point->z = base.z;
  return 1;
}

// Intersects the segment a-b with an arc and gives the parameter along a-b for each point. An arc
// stores at most two points; direction 0 marks a straight element and goes to the line routine.
void GEO_LineXArc(const GEO_Point *a, const GEO_Point *b, int direction, const GEO_Point *start,
                  const GEO_Point *centre, const GEO_Point *end, double *t, GEO_Point *points,
                  int *count) {
  *count = 0;
  if (direction == 0) {
    double t2[2] = {0, 0};
    GEO_LineXLine(a, b, start, end, t, t2, points, count);
    return;
  }
  GEO_Point d{b->x - a->x, b->y - a->y};
  double len2 = d.x * d.x + d.y * d.y;
  if (len2 < 1e-8)
    return;
  // A point already stored (within the coincidence tolerance) is not stored again.
  auto add = [&](double tt, const GEO_Point &p) {
    if (*count >= 2 || alreadyStored(points, *count, p))
      return;
    t[*count] = tt;
    points[*count] = p;
    ++*count;
  };
  // Shared end points go in first, with exact parameters 0 and 1. The computed solutions that
  // coincide with them are then dropped by add.
  if (GEO_DuplicatePoint(a, start) || GEO_DuplicatePoint(a, end))
    add(0, *a);
  if (GEO_DuplicatePoint(b, start) || GEO_DuplicatePoint(b, end))
    add(1, *b);
  GEO_Point w{centre->x - a->x, centre->y - a->y};
  // The cross product e is the distance from the centre to the line times the segment length, so
  // comparing squares needs no division.
  double e = w.y * d.x - w.x * d.y;
  double r = GEO_DistanceLine(centre, start);
  if ((r + 0.0001) * (r + 0.0001) * len2 < e * e)
    return;
  double m = w.x * d.x + w.y * d.y;
  // This is the discriminant scaled by the squared length. For a segment (0,0)-(10,0), centre
  // (5,3) and radius 5: e = 30, m = 50, g = 2500 - 900 = 1600, so the parameters are (50 - 40) /
  // 100 = 0.1 and 0.9.
  double g = len2 * r * r - e * e;
  double params[2];
  int n = 0;
  if (g >= 1e-8) {
    params[n++] = (m - std::sqrt(g)) / len2;
    params[n++] = (m + std::sqrt(g)) / len2;
  } else {
    // Near tangency the root is dropped and the foot of the perpendicular from the centre is the
    // single solution.
    params[n++] = m / len2;
  }
  // The parameters belong to the infinite line; the box limits them to the segment.
  GEO_Rect box;
  GEO_MinmaxLine(a, b, &box);
  for (int i = 0; i < n; ++i) {
    GEO_Point p{a->x + params[i] * d.x, a->y + params[i] * d.y};
    if (GEO_PointInRect(&p, &box) && GEO_PointInArc(direction, start, centre, end, &p) == 1)
      add(params[i], p);
  }
}

// Intersects two elements, either of which may be straight (direction 0). For two arcs, shared end
// points are stored before the computed intersections, and points needs room for four.
void GEO_ArcXArc(int direction1, const GEO_Point *start1, const GEO_Point *centre1,
                 const GEO_Point *end1, int direction2, const GEO_Point *start2,
                 const GEO_Point *centre2, const GEO_Point *end2, GEO_Point *points,
                 int *count) {
  *count = 0;
  double t[2];
  if (direction1 == 0) {
    GEO_LineXArc(start1, end1, direction2, start2, centre2, end2, t, points, count);
    return;
  }
  if (direction2 == 0) {
    GEO_LineXArc(start2, end2, direction1, start1, centre1, end1, t, points, count);
    return;
  }
  auto add = [&](const GEO_Point &p) {
    if (*count < 4)
      points[(*count)++] = p;
  };
  if (GEO_DuplicatePoint(start1, start2))
    add(*start1);
  if (GEO_DuplicatePoint(start1, end2))
    add(*start1);
  if (GEO_DuplicatePoint(end1, start2))
    add(*end1);
  if (GEO_DuplicatePoint(end1, end2))
    add(*end1);
  double r1sq = GEO_Distance2Line(centre1, start1);
  double r2sq = GEO_Distance2Line(centre2, start2);
  GEO_Point d{centre2->x - centre1->x, centre2->y - centre1->y};
  double h = d.x * d.x + d.y * d.y;
  // Concentric circles have no separate intersection points, and the formulas below divide by h.
  if (h < 1e-8)
    return;
  double l = r2sq - r1sq;
  // By Heron's formula q is sixteen times the squared area of the triangle formed by the centres
  // and an intersection point; it is negative when the circles do not meet.
  double q = 2 * h * (r1sq + r2sq) - h * h - l * l;
  if (q < -1e-8)
    return;
  // f is the position of the common chord along the line of centres. For centres 6 apart and both
  // radii 5: f = 0.5, q = 2304 and u = 48 / 72, so the points lie 4 to either side of the
  // midpoint.
  double f = (1 - l / h) / 2;
  GEO_Point m{centre1->x + f * d.x, centre1->y + f * d.y};
  GEO_Point cand[2] = {m, m};
  if (q >= 1e-8) {
    double u = std::sqrt(q) / (2 * h);
    cand[0] = {m.x - u * d.y, m.y + u * d.x};
    cand[1] = {m.x + u * d.y, m.y - u * d.x};
  }
  for (const GEO_Point &p : cand)
    if (GEO_PointInArc(direction1, start1, centre1, end1, &p) == 1 &&
        GEO_PointInArc(direction2, start2, centre2, end2, &p) == 1)
      add(p);
}

// A definition of 0 means the angle of a 100 unit arc, a negative one the angle of an arc of that
// absolute length, and a positive one the angle under a chord of that length. For radius 1000 the
// 100 unit arc gives 5.7296 degrees and the 100 unit chord 5.7320.
double GEO_DegreeOfCurve(double definition, const double *radius) {
  double r = *radius;
  if (r < 0.0001)
    return 0;
  if (definition == 0)
    return 100 / r * kRadToDeg;
  if (definition < 0)
    return std::fabs(definition) / r * kRadToDeg;
  double half = definition / 2;
  if (half + 0.0001 > r)
    return 0;
  return 2 * std::asin(half / r) * kRadToDeg;
}

// Solves radius and central angle (in radians) from two known elements. Returns 0 on success and 1
// on failure; after a failure delta may already hold a value, so the return code has to be tested
// first.
int GEO_CurveSolution(const int *known, const GEO_CurveElements *elements, double *radius,
                      double *delta) {
  *radius = kUnknown;
  *delta = kUnknown;
  // The order must match the flags in known and the bit values of the enum below, since bit i
  // stands for element i.
  const double v[7] = {elements->radius,  elements->chord,  elements->length,
                       elements->delta,   elements->tangent, elements->middle,
                       elements->external};
  enum { R = 1, C = 2, L = 4, D = 8, T = 16, M = 32, E = 64 };
  int bits = 0, seen = 0;
  // Only the first two flags count and later ones are ignored. Fewer than two leave a bit pattern
  // that ends in the default case.
  for (int i = 0; i < 7 && seen < 2; ++i)
    if (known[i]) {
      bits |= 1 << i;
      ++seen;
    }
  if ((bits & R) && v[0] < 0.0001)
    return 1;
  const double r = v[0], c = v[1], len = v[2], dl = v[3], tg = v[4], mo = v[5], ex = v[6];
  bool ok = true;
  // Writes the solved angle, then applies a failure test on it.
  auto solved = [&](int kind, double a, double b) {
    double x = solveDelta(kind, a, b, &ok);
    *delta = x;
    return x;
  };
  double x = 0;
  switch (bits) {
  case R | C:
    // A chord cannot exceed the diameter. The arcsine yields at most a half circle, so chord and
    // radius give the shorter arc.
    if (std::fabs(c / (2 * r)) > 1)
      return 1;
    *delta = 2 * std::asin(c / (2 * r));
    *radius = r;
    return 0;
  case R | L:
    *delta = len / r;
    *radius = r;
    return 0;
  case R | D:
    *delta = dl;
    *radius = r;
    return 0;
  case R | T:
    *delta = 2 * std::atan(tg / r);
    *radius = r;
    return 0;
  case R | M:
    if (std::fabs(1 - mo / r) > 1)
      return 1;
    *delta = 2 * std::acos(1 - mo / r);
    *radius = r;
    return 0;
  case R | E:
    // The external distance is r / cos(delta / 2) - r. For r = 100 and ex = 41.4214 the cosine is
    // 0.7071, hence delta is pi/2.
    if (ex < 0)
      return 1;
    *delta = 2 * std::acos(r / (r + ex));
    *radius = r;
    return 0;
  case C | L:
    x = solved(1, len, c);
    if (!ok || x < 0.0001)
      return 1;
    *radius = len / x;
    return 0;
  case C | D:
    *delta = x = dl;
    if (outOfRange(x))
      return 1;
    *radius = c / (2 * std::sin(x / 2));
    return 0;
  case C | T:
    // Chord and tangent are related by c = 2 * tg * cos(delta / 2), so the chord must be shorter
    // than twice the tangent.
    if (tg < 0.0001 || std::fabs(c / (2 * tg)) > 1)
      return 1;
    *delta = x = 2 * std::acos(c / (2 * tg));
    if (outOfRange(x))
      return 1;
    *radius = c / (2 * std::sin(x / 2));
    return 0;
  case C | M:
    x = solved(5, c, mo);
    if (!ok || x < 0.0001)
      return 1;
    *radius = c / (2 * std::sin(x / 2));
    return 0;
  case C | E:
    x = solved(6, c, ex);
    if (!ok || outOfRange(x))
      return 1;
    *radius = c / (2 * std::sin(x / 2));
    return 0;
  case L | D:
    *delta = x = dl;
    if (x < 0.0001)
      return 1;
    *radius = len / x;
    return 0;
  case L | T:
    x = solved(2, len, tg);
    if (!ok || x < 0.0001)
      return 1;
    *radius = len / x;
    return 0;
  case L | M:
    x = solved(3, len, mo);
    if (!ok || x < 0.0001)
      return 1;
    *radius = len / x;
    return 0;
  case L | E:
    x = solved(4, len, ex);
    if (!ok || outOfRange(x))
      return 1;
    *radius = len / x;
    return 0;
  case D | T:
    *delta = x = dl;
    // tan(x / 2) is the divisor; it vanishes for a flat arc and grows without bound at a half
    // circle.
    if (outOfRange(x))
      return 1;
    *radius = tg / std::tan(x / 2);
    return 0;
  case D | M:
    *delta = x = dl;
    if (outOfRange(x))
      return 1;
    *radius = mo / (1 - std::cos(x / 2));
    return 0;
  case D | E:
    *delta = x = dl;
    if (outOfRange(x))
      return 1;
    *radius = ex / (1 / std::cos(x / 2) - 1);
    return 0;
  case T | M:
    x = solved(7, tg, mo);
    if (!ok || outOfRange(x))
      return 1;
    *radius = tg / std::tan(x / 2);
    return 0;
  case T | E:
    x = solved(8, tg, ex);
    if (!ok || outOfRange(x))
      return 1;
    *radius = tg / std::tan(x / 2);
    return 0;
  case M | E:
    x = solved(9, mo, ex);
    if (!ok || outOfRange(x))
      return 1;
    *radius = ex / (1 / std::cos(x / 2) - 1);
    return 0;
  default:
    return 1;
  }
}

// Computes the elements of an arc in degrees and, on request, its chord points. The point arrays
// are used from index 1, so they need maxChords + 2 entries; count includes the start point.
void GEO_ComputeArc(int longArc, double chords, int maxChords, const double *startX,
                    const double *startY, const double *centreX, const double *centreY,
                    const double *endX, const double *endY, int *direction, double *radius,
                    double *delta, double *length, double *xs, double *ys, int *count) {
  *count = 0;
  double az1 = 0, d1 = 0, az2 = 0, d2 = 0;
  // The radius is the mean of the two distances from the centre, which evens out small differences
  // between them.
  GEO_Inverse(centreX, centreY, startX, startY, &az1, &d1);
  GEO_Inverse(centreX, centreY, endX, endY, &az2, &d2);
  *radius = (d1 + d2) / 2;
  double signedDelta = GEO_AngleBetweenAzimuths(0, &az1, &az2);
  *direction = signedDelta >= 0 ? 1 : -1;
  *delta = std::fabs(signedDelta);
  // At a half circle the sign of the angle depends on rounding, so the direction is fixed to
  // clockwise.
  if (std::fabs(*delta - 180) < 0.0001) {
    *delta = 180;
    *direction = 1;
  }
  if (longArc) {
    chords *= 2;
    *direction = -*direction;
    *delta = 360 - *delta;
  }
  *length = *delta * kDegToRad * *radius;
  // The elements are already set here, so a chord count of zero asks for them alone.
  if (chords < 1e-8)
    return;
  xs[1] = *startX;
  ys[1] = *startY;
  *count = 1;
  if (chords > maxChords)
    chords = maxChords;
  // Rounds a fractional count up while a whole one stays as it is: 4.2 becomes 5 and 4 stays 4.
  int n = static_cast<int>(std::trunc(chords + 0.999999999));
  if (n > maxChords)
    n = maxChords;
  if (n < 1)
    return;
  double step = *direction * (*delta / chords);
  double chordLength = 2 * *radius * std::sin(std::fabs(step) / 2 * kDegToRad);
  // The loop turns the vector before using it, so it starts one step early. With a step of 30 it
  // points 75 degrees off the radius, and the first chord runs at 105, which is 90 plus half a
  // step.
  double az = az1 + *direction * (90 - std::fabs(step) / 2);
  GEO_Point v{chordLength * std::sin(az * kDegToRad), chordLength * std::cos(az * kDegToRad)};
  for (int i = 0; i < n; ++i) {
    v = rotated(v, step);
    xs[i + 2] = xs[i + 1] + v.x;
    ys[i + 2] = ys[i + 1] + v.y;
  }
  *count = 1 + n;
}

// The centre is where the perpendicular bisectors of the two chords meet. Points on one line make
// the bisectors parallel; the result is then -1 and the centre stays unwritten. Success is 1, not
// 0.
int GEO_ThreePtCurveRp(double x1, double y1, double x2, double y2, double x3, double y3,
                       double *cx, double *cy) {
  double az12 = 0, d12 = 0, az23 = 0, d23 = 0;
  GEO_Inverse(&x1, &y1, &x2, &y2, &az12, &d12);
  GEO_Inverse(&x2, &y2, &x3, &y3, &az23, &d23);
  double h12 = d12 / 2, h23 = d23 / 2;
  double mx1 = 0, my1 = 0, mx2 = 0, my2 = 0;
  GEO_Traverse(&x1, &y1, &az12, &h12, &mx1, &my1);
  GEO_Traverse(&x2, &y2, &az23, &h23, &mx2, &my2);
  if (GEO_LineIntsec(mx1, my1, az12 + 90, mx2, my2, az23 - 90, cx, cy) != 0)
    return -1;
  return 1;
}

// Finds the centre of the circle that touches the given azimuth at point 1 and passes through
// point 2. Returns 1 if point 2 lies to the right of the tangent, -1 if to the left, and 0 without
// a solution.
int GEO_TwoPointOneLineRp(double x1, double y1, double azimuth, double x2, double y2,
                          double *cx, double *cy) {
  *cx = 0;
  *cy = 0;
  double az = 0, d = 0;
  GEO_Inverse(&x1, &y1, &x2, &y2, &az, &d);
  double alpha = az - azimuth;
  GEO_ThreesixtyAngle(&alpha);
  double s = d * std::sin(alpha * kDegToRad);
  double c = d * std::cos(alpha * kDegToRad);
  if (std::fabs(s) < 1e-5)
    return 0;
  // The chord is perpendicular to the tangent, so it is a diameter and its midpoint is the centre.
  if (std::fabs(std::fabs(s) - d) <= 1e-5) {
    *cx = (x1 + x2) / 2;
    *cy = (y1 + y2) / 2;
  } else {
    // From r = d / (2 sin alpha), with s = d sin alpha. Heading north from (0, 0) to (5, 5): s = 5
    // and r = 50 / 10 = 5, so the centre is (5, 0). The sign given to r selects the side in
    // GEO_DistanceDistance.
    double r = d * d / std::fabs(2 * s);
    if (c * s < 0)
      r = -r;
    if (GEO_DistanceDistance(x1, y1, x2, y2, cx, cy, r, r) != 0)
      return 0;
  }
  return s <= 0 ? -1 : 1;
}

// Intersects two infinite lines given by point and azimuth. Returns 0 on success and 1 for
// parallel lines, with x and y unchanged.
int GEO_LineIntsec(double x1, double y1, double azimuth1, double x2, double y2,
                   double azimuth2, double *x, double *y) {
  GEO_Point o1{x1, y1}, o2{x2, y2}, p{};
  double dx1 = std::sin(azimuth1 * kDegToRad), dy1 = std::cos(azimuth1 * kDegToRad);
  double dx2 = std::sin(azimuth2 * kDegToRad), dy2 = std::cos(azimuth2 * kDegToRad);
  double t1 = 0, t2 = 0;
  int parallel = 1;
  GEO_ParametricXLine(&o1, &dx1, &dy1, &o2, &dx2, &dy2, &t1, &t2, &p, &parallel);
  if (parallel)
    return 1;
  *x = p.x;
  *y = p.y;
  return 0;
}

// The line is infinite, and the first point is the one met first along the azimuth. Returns 1 if
// the line misses the circle; at tangency both points are equal and tangent is 1.
int GEO_LineCirIntsec(double x, double y, double azimuth, double cx, double cy, double r,
                      double *x1, double *y1, double *x2, double *y2, int *tangent) {
  *tangent = 0;
  double sa = std::sin(azimuth * kDegToRad), ca = std::cos(azimuth * kDegToRad);
  double wx = cx - x, wy = cy - y;
  double e = wy * sa - wx * ca;
  double g = r * r - e * e;
  if (g < -1e-8)
    return 1;
  double m = wy * ca + wx * sa;
  double m1 = m, m2 = m;
  if (g >= 1e-8) {
    m1 = m - std::sqrt(g);
    m2 = m + std::sqrt(g);
  } else {
    *tangent = 1;
  }
  *x1 = x + m1 * sa;
  *y1 = y + m1 * ca;
  *x2 = x + m2 * sa;
  *y2 = y + m2 * ca;
  return 0;
}

// Intersects two circles. Returns 0 for a true crossing, 1 for touching circles and 2 for none.
// With two positive radii the point clockwise of the line from centre 1 to centre 2 is chosen; a
// zero or negative radius selects the other one.
int GEO_DistanceDistance(double x1, double y1, double x2, double y2, double *x, double *y,
                         double r1, double r2) {
  int side = 1;
  if (!(r1 > 0 && r2 > 0)) {
    side = -1;
    r1 = std::fabs(r1);
    r2 = std::fabs(r2);
  }
  double az = 0, d = 0;
  GEO_Inverse(&x1, &y1, &x2, &y2, &az, &d);
  double a = d + r2 - r1;
  double b = d + r1 - r2;
  auto put = [&](double azimuth) { GEO_Traverse(&x1, &y1, &azimuth, &r1, x, y); };
  if (a > 0 && b > 0) {
    double g = d - (r1 + r2);
    if (g < 0 && std::fabs(g) > 0.0001) {
      if (d == 0 || r1 == 0)
        return 2;
      // Law of cosines at centre 1. For d = 6 and both radii 5 it is 36 / 60 = 0.6, that is 53.13
      // degrees off the line of centres.
      double cosine = (d * d + r1 * r1 - r2 * r2) / (2 * d * r1);
      if (cosine < -1 || cosine > 1)
        return 2;
      put(az + side * std::acos(cosine) * kRadToDeg);
      return 0;
    }
    if (std::fabs(g) < 0.0001) {
      put(az);
      return 1;
    }
    return 2;
  }
  // Circle 2 touches circle 1 from inside, on the far side of centre 2. In the mirrored case
  // below, circle 1 is the inner one and the contact lies in the opposite direction.
  if (std::fabs(a) < 0.0001) {
    put(az);
    return 1;
  }
  if (std::fabs(b) < 0.0001) {
    put(az + 180);
    return 1;
  }
  return 2;
}

int GEO_ClosestArc(double x1, double y1, double r1, double x2, double y2, double r2,
                   double refx, double refy, double *x, double *y) {
  double px = 0, py = 0;
  int rc = GEO_DistanceDistance(x1, y1, x2, y2, &px, &py, r1, r2);
  if (rc == 2)
    return 1;
  if (rc == 0) {
    double qx = 0, qy = 0;
    // Negating the first radius asks for the mirrored intersection; the one nearer to the
    // reference wins, and a tie keeps the first.
    if (GEO_DistanceDistance(x1, y1, x2, y2, &qx, &qy, -r1, r2) != 2) {
      double dp = (px - refx) * (px - refx) + (py - refy) * (py - refy);
      double dq = (qx - refx) * (qx - refx) + (qy - refy) * (qy - refy);
      if (dq < dp) {
        px = qx;
        py = qy;
      }
    }
  }
  *x = px;
  *y = py;
  return 0;
}

// The signs of the radii pick one of the four common tangents: equal signs an outer one, opposite
// signs an inner one that crosses between the circles. Returns 1 when the tangent points are
// written, and 0 otherwise.
int GEO_TangentToCurve(const double *c1x, const double *c1y, double *t1x, double *t1y,
                       double *t2x, double *t2y, const double *c2x, const double *c2y,
                       const double *r1, const double *r2) {
  double az = 0, dist = 0;
  GEO_Inverse(c1x, c1y, c2x, c2y, &az, &dist);
  double a1 = *r1, a2 = *r2;
  // Compared in whole ten-thousandths, so that touching circles given in four decimals
  // compare equal.
  long long big = tenThousandths(std::max(std::fabs(a1), std::fabs(a2)));
  long long small = tenThousandths(std::min(std::fabs(a1), std::fabs(a2)));
  long long dk = tenThousandths(dist);
  long long diff = big - small, sum = big + small;
  // The distance is rebuilt from the truncated value so that it agrees with the comparisons, which
  // keeps the ratios for asin and acos within 1.
  double d = dk / 10000.0;
  bool sameSign = (a1 > 0 && a2 > 0) || (a1 < 0 && a2 < 0);
  // No tangent is given for circles that touch, from inside or outside, or for one circle inside
  // the other.
  if (dk == diff || dk == sum || dk < diff)
    return 0;
  double dirn = 0;
  // Overlapping circles still have outer tangents but no inner ones.
  if (dk < sum && !sameSign)
    return 0;
  if (sameSign) {
    if (dk == 0)
      return 0;
    // dirn is the azimuth of the common normal, whose cosine against the line of centres must be
    // (a1 - a2) / d. For radii 8 and 3 at distance 10, alpha is 30 and dirn is az + 60, with
    // cosine 0.5.
    double alpha = std::asin((diff / 10000.0) / d) * kRadToDeg;
    if (a1 > 0)
      dirn = a1 >= a2 ? az - alpha + 90 : az + alpha + 90;
    else
      dirn = std::fabs(a2) > std::fabs(a1) ? az - alpha + 90 : az + alpha + 90;
  } else {
    if (dk == 0)
      return 0;
    double beta = std::acos((sum / 10000.0) / d) * kRadToDeg;
    if (a1 < 0 || (a1 == 0 && a2 > 0))
      dirn = az - beta + 180;
    else
      dirn = az + beta;
  }
  // Both points use the same normal; a negative radius puts its point on the opposite side of its
  // centre.
  double sx = std::sin(dirn * kDegToRad), cy = std::cos(dirn * kDegToRad);
  *t1x = *c1x + a1 * sx;
  *t1y = *c1y + a1 * cy;
  *t2x = *c2x + a2 * sx;
  *t2y = *c2y + a2 * cy;
  return 1;
}

// Tries every sign combination of the two radii and keeps the tangent point on the first circle
// nearest to ref. Returns the number of tangents, not a status: four for separate circles and two
// for overlapping ones.
int GEO_ClosestTangentToCurve(const GEO_Point *c1, const GEO_Point *c2, double r1, double r2,
                              const double *ref, GEO_Point3d *point, int *found) {
  *found = 0;
  const double pairs[4][2] = {{r1, r2}, {-r1, r2}, {r1, -r2}, {-r1, -r2}};
  int tangents = 0;
  double best = 0;
  for (const auto &pr : pairs) {
    double t1x = 0, t1y = 0, t2x = 0, t2y = 0;
    if (GEO_TangentToCurve(&c1->x, &c1->y, &t1x, &t1y, &t2x, &t2y, &c2->x, &c2->y, &pr[0],
                           &pr[1]) != 1)
      continue;
    ++tangents;
    double dist = std::hypot(t1x - ref[0], t1y - ref[1]);
    // Points at 10000000 or farther are counted but not chosen, so found can stay 0 although the
    // returned count is positive.
    if (dist < 10000000 && (!*found || dist < best)) {
      best = dist;
      point->x = t1x;
      point->y = t1y;
      point->z = kMissing;
      *found = 1;
    }
  }
  return tangents;
}

} // extern "C"
