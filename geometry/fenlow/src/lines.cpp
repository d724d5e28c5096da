/*
 * Measures points against 2D and 3D lines, intersects and offsets lines, tests a point against
 * polygon sides and decides whether a new point of a point sequence is kept. Positions along a
 * line are a parameter t, 0 at the first end and 1 at the second, which may run outside that range
 * unless a routine clamps or tests it. The exported functions share the helpers at the top, and
 * some build on others: a corner offset runs two line offsets, then the parametric intersection.
 * No state survives a call. The tolerance for lengths is 0.0001, and 1e-8 is its square, used on
 * squared lengths. With y pointing up, side 1 is right of the line's direction and -1 is left.
 */
#include <cmath>
#include <cstdint>
#include <cstring>

#include "fenlow.h"

namespace {

constexpr double kTol = 0.0001;
constexpr double kNullElev = -9.99e29;

// kNullElev lies far below this threshold, so an elevation written as missing by one routine also
// reads as missing in the next. NaN fails the comparison and counts as missing too.
bool ElevPresent(double z) { return z >= -9.99e7; }

// Zero counts as positive, so the product of two signs is 1 or -1 and never 0.
int SignOf(double v) { return v >= 0.0 ? 1 : -1; }

// Sign with a dead band of the coincidence tolerance.
int BandSign(double v) {
  if (std::fabs(v) < kTol) {
    return 0;
  }
  return v > 0.0 ? 1 : -1;
}

// Drops the last 8 mantissa bits, so that values a few ulps off an end compare as the end.
double Truncate8(double v) {
  // The bits are copied out and back with memcpy because reading a double through an integer
  // pointer would be undefined. Clearing them moves the value toward zero: anything up to 255 ulps
  // above 1.0 becomes exactly 1.0.
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  bits &= ~std::uint64_t{0xff};
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// Treats the line as endless. The cross product c is the point's distance times the line's length,
// so c * c / len2 gives the squared distance without a root. Origin (0,0), direction (10,0) and
// point (3,2) give c = 20, 400 / 100 = 4 and side -1. The caller must pass len2 equal to dx * dx +
// dy * dy, as it is not checked.
void Dist2Side(double ox, double oy, double dx, double dy, double len2, double px, double py,
               double *d2, int *side) {
  // A line shorter than 0.0001 has no usable direction, so the distance is taken to its origin and
  // the side is 0. This also keeps the division below away from zero.
  if (len2 < 1e-8) {
    double ex = px - ox;
    double ey = py - oy;
    *d2 = ex * ex + ey * ey;
    *side = 0;
    return;
  }
  double c = dx * (py - oy) - dy * (px - ox);
  double dist2 = c * c / len2;
  *d2 = dist2;
  if (dist2 < 1e-8) {
    *side = 0;
  } else {
    *side = c >= 0.0 ? -1 : 1;
  }
}

// Projects the point on the direction by a dot product. A degenerate line gives 0, which puts the
// foot on the origin.
double TParam(double ox, double oy, double dx, double dy, double len2, double px, double py) {
  if (len2 < 1e-8) {
    return 0.0;
  }
  return ((px - ox) * dx + (py - oy) * dy) / len2;
}

} // namespace

extern "C" {

// ---- Sides and projections ----

int GEO_SideOfLine(const GEO_Point *a, const GEO_Point *b, const GEO_Point *p) {
  // No tolerance applies here: a point exactly on the line gives 1, unlike the distance routines,
  // which report side 0 near the line.
  double v = (a->x - b->x) * (p->y - b->y) - (a->y - b->y) * (p->x - b->x);
  return v >= 0.0 ? 1 : -1;
}

// Compares the line's y at the point's x with the point's y, then multiplies by the sign of dx so
// that direction counts. For (0,0) to (10,10) and point (4,6) the line's y is 4, the difference is
// -2 and the result is -1. A point exactly on a non-vertical line gets the sign of dx.
int GEO_SideOfLineGeo(const double *x1, const double *y1, const double *x2, const double *y2,
                      const double *px, const double *py) {
  double dx = *x2 - *x1;
  if (std::fabs(dx) >= 1e-16) {
    double yline = *y1 + (*y2 - *y1) * (*px - *x1) / dx;
    return SignOf(dx) * SignOf(yline - *py);
  }
  return SignOf(*y2 - *y1) * SignOf(*px - *x1);
}

void GEO_Distance2ToLine(const GEO_Point *a, const GEO_Point *b, const GEO_Point *p, double *d2,
                         int *side) {
  double dx = b->x - a->x;
  double dy = b->y - a->y;
  Dist2Side(a->x, a->y, dx, dy, dx * dx + dy * dy, p->x, p->y, d2, side);
}

void GEO_Distance2ToParametricLine(const GEO_Point *origin, double dx, double dy, double length2,
                                   const GEO_Point *p, double *d2, int *side) {
  Dist2Side(origin->x, origin->y, dx, dy, length2, p->x, p->y, d2, side);
}

double GEO_TOnLine(const GEO_Point *a, const GEO_Point *b, const GEO_Point *p) {
  double dx = b->x - a->x;
  double dy = b->y - a->y;
  return TParam(a->x, a->y, dx, dy, dx * dx + dy * dy, p->x, p->y);
}

double GEO_TOnParametricLine(const GEO_Point *origin, double dx, double dy, double length2,
                             const GEO_Point *p) {
  return TParam(origin->x, origin->y, dx, dy, length2, p->x, p->y);
}

// The foot lies on the endless line and t is not clamped; where tells whether it falls before the
// first end (-1), on the segment (0) or past the second end (1).
void GEO_PointOntoLine(const GEO_Point *a, const GEO_Point *b, const GEO_Point *p, double *t,
                       GEO_Point *foot, int *where) {
  GEO_Point pa = *a;
  GEO_Point pb = *b;
  double tt = GEO_TOnLine(&pa, &pb, p);
  GEO_Point f{pa.x + tt * (pb.x - pa.x), pa.y + tt * (pb.y - pa.y)};
  int w;
  // Tested before t, so a foot that coincides with an end counts as on the segment even when t is
  // slightly below 0 or above 1.
  if (GEO_DuplicatePoint(&f, &pa) || GEO_DuplicatePoint(&f, &pb)) {
    w = 0;
  } else if (tt < 0.0) {
    w = -1;
  } else if (tt > 1.0) {
    w = 1;
  } else {
    w = 0;
  }
  *t = tt;
  *foot = f;
  *where = w;
}

void GEO_PointOnto3dLine(const GEO_Point3d *a, const GEO_Point3d *b, const GEO_Point3d *p,
                         double *t, GEO_Point3d *foot) {
  double dx = b->x - a->x;
  double dy = b->y - a->y;
  double dz = b->z - a->z;
  double len2 = dx * dx + dy * dy + dz * dz;
  double tt = 0.0;
  if (len2 >= 1e-8) {
    tt = ((p->x - a->x) * dx + (p->y - a->y) * dy + (p->z - a->z) * dz) / len2;
  }
  GEO_Point3d f{a->x + tt * dx, a->y + tt * dy, a->z + tt * dz};
  *t = tt;
  *foot = f;
}

// Elements 1 and 2 of the arrays hold the ends, and element 0 receives the nearest point on the
// segment. The foot and distance use the clamped parameter, but the return value is unclamped, so
// the caller can see an overshoot. For (0,0) to (10,0) and point (12,0) the foot is (10,0), d2 is
// 4 and the result is 1.2.
double GEO_PointToLine(const double *px, const double *py, double *x, double *y, double *z,
                       double *d2) {
  double x1 = x[1], y1 = y[1], z1 = z[1];
  double x2 = x[2], y2 = y[2], z2 = z[2];
  double dx = x2 - x1;
  double dy = y2 - y1;
  double t = TParam(x1, y1, dx, dy, dx * dx + dy * dy, *px, *py);
  double tc = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
  double qx = x1 + tc * dx;
  double qy = y1 + tc * dy;
  double ex = *px - qx;
  double ey = *py - qy;
  x[0] = qx;
  y[0] = qy;
  z[0] = ElevPresent(z1) && ElevPresent(z2) ? z1 + tc * (z2 - z1) : kNullElev;
  *d2 = ex * ex + ey * ey;
  return t;
}

// Orders the ends so that b is the one nearer to p in plan; z plays no part in the choice. A tie
// leaves them alone. Returns 1 when the ends were swapped, so the caller can undo or mirror it.
int GEO_Turn3dLineToPoint(const GEO_Point *p, GEO_Point3d *a, GEO_Point3d *b) {
  GEO_Point pa{a->x, a->y};
  GEO_Point pb{b->x, b->y};
  if (GEO_Distance2Line(p, &pb) <= GEO_Distance2Line(p, &pa)) {
    return 0;
  }
  GEO_Swap3dPoint(a, b);
  return 1;
}

// ---- Points and elevations along a line ----

void GEO_PointOnLine(const GEO_Point *a, const GEO_Point *b, const double *t, GEO_Point *out) {
  double tt = *t;
  // The result is complete before anything is stored, so out may be the same object as a or b.
  GEO_Point r{a->x + tt * (b->x - a->x), a->y + tt * (b->y - a->y)};
  *out = r;
}

double GEO_ElevationOnLine(const GEO_Point3d *a, const GEO_Point3d *b, const double *t) {
  if (ElevPresent(a->z) && ElevPresent(b->z)) {
    return a->z + *t * (b->z - a->z);
  }
  return kNullElev;
}

void GEO_PointOn3dLine(const GEO_Point3d *a, const GEO_Point3d *b, const double *t,
                       GEO_Point3d *out) {
  double tt = *t;
  GEO_Point3d r{a->x + tt * (b->x - a->x), a->y + tt * (b->y - a->y),
                GEO_ElevationOnLine(a, b, &tt)};
  *out = r;
}

double GEO_ElevOnLine(const double *x, const double *y, const double *z, const double *px,
                      const double *py) {
  double dx = x[2] - x[1];
  double dy = y[2] - y[1];
  double dz = z[2] - z[1];
  // Interpolates by x when the line has any x extent beyond the tolerance, and by y only
  // otherwise. Ends that coincide in plan give the first elevation.
  if (std::fabs(dx) > kTol) {
    return z[1] + (*px - x[1]) / dx * dz;
  }
  if (std::fabs(dy) > kTol) {
    return z[1] + (*py - y[1]) / dy * dz;
  }
  return z[1];
}

void GEO_ElevationXLine(const double *z0, const GEO_Point3d *a, const GEO_Point3d *b, double *t,
                        GEO_Point3d *out, int *found) {
  double level = *z0;
  GEO_Point3d pa = *a;
  GEO_Point3d pb = *b;
  double dz = pb.z - pa.z;
  *t = 0.0;
  *out = pa;
  *found = 0;
  // The crossing is not limited to the segment: ends at 10 and 20 with level 25 give t = 1.5 and
  // found = 1. A line flat within the tolerance is found only if the level matches one of its
  // ends, which is then returned.
  if (dz <= -kTol || dz >= kTol) {
    double tt = (level - pa.z) / dz;
    GEO_Point3d r{pa.x + tt * (pb.x - pa.x), pa.y + tt * (pb.y - pa.y), level};
    *t = tt;
    *out = r;
    *found = 1;
  } else if (std::fabs(level - pa.z) < kTol) {
    *found = 1;
  } else if (std::fabs(level - pb.z) < kTol) {
    *t = 1.0;
    *out = pb;
    *found = 1;
  }
}

int GEO_LocateXLine(const double *x0, const double *a, const double *b, double *y) {
  double dx = b[0] - a[0];
  // A line with no x extent has no single y at x0; it returns 0 and leaves y untouched.
  if (std::fabs(dx) < kTol) {
    return 0;
  }
  *y = a[1] + (*x0 - a[0]) * (b[1] - a[1]) / dx;
  return 1;
}

int GEO_LocateYLine(const double *y0, const double *a, const double *b, double *x) {
  double dy = b[1] - a[1];
  if (std::fabs(dy) < kTol) {
    return 0;
  }
  *x = a[0] + (*y0 - a[1]) * (b[0] - a[0]) / dy;
  return 1;
}

// ---- Offsets ----

void GEO_PointOffsetLine(const GEO_Point *a, const GEO_Point *b, const double *along,
                         const double *offset, GEO_Point *out) {
  // The ends are copied first, so out may overlap the inputs. The point is moved along the line
  // from the first end, then sideways, and each move is skipped when its distance is below the
  // tolerance.
  GEO_Point pa = *a;
  GEO_Point pb = *b;
  double ux, uy, len;
  GEO_InverseLine(&pa, &pb, &ux, &uy, &len);
  double al = *along;
  double off = *offset;
  GEO_Point base = pa;
  if (std::fabs(al) >= kTol) {
    base.x += al * ux;
    base.y += al * uy;
  }
  GEO_Point r = base;
  if (std::fabs(off) >= kTol) {
    r.x = base.x + off * uy;
    r.y = base.y - off * ux;
    // A positive offset must end on side 1 and a negative one on side -1; if the first try lands
    // on the other side, the mirrored point is used. Along +x with offset 2 the first try is 2
    // below the base, which is side 1.
    if (GEO_SideOfLine(&pa, &pb, &r) != SignOf(off)) {
      r.x = base.x - off * uy;
      r.y = base.y + off * ux;
    }
  }
  *out = r;
}

void GEO_PointPerpLine(const double *x1, const double *y1, const double *x2, const double *y2,
                       const double *along, const double *offset, double *x, double *y) {
  GEO_Point a{*x1, *y1};
  GEO_Point b{*x2, *y2};
  GEO_Point r;
  GEO_PointOffsetLine(&a, &b, along, offset, &r);
  *x = r.x;
  *y = r.y;
}

void GEO_CornerOffsetLine(const GEO_Point *previous, const GEO_Point *corner, const GEO_Point *next,
                          const double *offset1, const double *offset2, GEO_Point *out,
                          int *found) {
  GEO_Point p = *previous;
  GEO_Point c = *corner;
  GEO_Point n = *next;
  *found = 0;
  double zero = 0.0;
  // The first offset line is built from the corner back to the previous point, which reverses left
  // and right, so the sign is reversed to keep offset1 relative to the direction of travel. With
  // (0,0), (10,0), (10,10) and both offsets 1, the offset points are (10,-1) and (11,0), and the
  // lines through them meet at (11,-1).
  double off1 = -*offset1;
  GEO_Point o1, o2;
  GEO_PointOffsetLine(&c, &p, &zero, &off1, &o1);
  GEO_PointOffsetLine(&c, &n, &zero, offset2, &o2);
  // Covers a straight run with equal offsets, where the two offset lines coincide and the
  // intersection below would only report them as parallel.
  if (GEO_DuplicatePoint(&o1, &o2)) {
    *out = o1;
    *found = 1;
    return;
  }
  double dx1 = c.x - p.x, dy1 = c.y - p.y;
  double dx2 = n.x - c.x, dy2 = n.y - c.y;
  double t1, t2;
  GEO_Point x;
  int parallel;
  GEO_ParametricXLine(&o1, &dx1, &dy1, &o2, &dx2, &dy2, &t1, &t2, &x, &parallel);
  if (!parallel) {
    *out = x;
    *found = 1;
  }
}

// ---- Intersections ----

void GEO_ParametricXLine(const GEO_Point *origin1, const double *dx1, const double *dy1,
                         const GEO_Point *origin2, const double *dx2, const double *dy2, double *t1,
                         double *t2, GEO_Point *point, int *parallel) {
  double ax = *dx1, ay = *dy1, bx = *dx2, by = *dy2;
  GEO_Point o1 = *origin1;
  GEO_Point o2 = *origin2;
  *parallel = 1;
  double l1 = ax * ax + ay * ay;
  double l2 = bx * bx + by * by;
  double c = l1 > l2 ? l1 : l2;
  if (c < 1e-8) {
    return;
  }
  double den = ay * bx - ax * by;
  // den * den / c is the squared sideways reach of the shorter vector from the direction of the
  // longer one. Below 0.0001 the lines count as parallel: (100,0) and (1,0.00005) give 2.5e-5 /
  // 1e4 = 2.5e-9. A zero-length vector ends here too, and t1, t2 and point stay unset.
  if (den * den / c < 1e-8) {
    return;
  }
  *parallel = 0;
  double wx = o2.x - o1.x;
  double wy = o2.y - o1.y;
  double s1 = (wy * bx - wx * by) / den;
  double s2 = (wy * ax - wx * ay) / den;
  GEO_Point r{o1.x + s1 * ax, o1.y + s1 * ay};
  *t1 = s1;
  *t2 = s2;
  *point = r;
}

// Returns 1 only for parallel segments whose rectangles meet, with 0 to 2 shared points in count.
// Both t arrays and points need room for two entries. Entry 0 may be written even when count is 0,
// so count must be read first.
int GEO_LineXLine(const GEO_Point *a1, const GEO_Point *b1, const GEO_Point *a2,
                  const GEO_Point *b2, double *t1, double *t2, GEO_Point *points, int *count) {
  GEO_Point p1 = *a1, q1 = *b1, p2 = *a2, q2 = *b2;
  *count = 0;
  GEO_Rect r1, r2;
  GEO_MinmaxLine(&p1, &q1, &r1);
  GEO_MinmaxLine(&p2, &q2, &r2);
  if (GEO_RectOutRect(&r1, &r2)) {
    return 0;
  }
  double dx1 = q1.x - p1.x, dy1 = q1.y - p1.y;
  double dx2 = q2.x - p2.x, dy2 = q2.y - p2.y;
  int parallel;
  GEO_ParametricXLine(&p1, &dx1, &dy1, &p2, &dx2, &dy2, &t1[0], &t2[0], &points[0], &parallel);
  if (!parallel) {
    if (GEO_PointInRect(&points[0], &r1) && GEO_PointInRect(&points[0], &r2)) {
      *count = 1;
    }
    return 0;
  }

  double len1 = dx1 * dx1 + dy1 * dy1;
  double len2 = dx2 * dx2 + dy2 * dy2;
  int n = 0;
  // Each end of one segment against the other segment: a1, b1, then a2, b2.
  struct End {
    const GEO_Point *pt;
    bool first; // the end belongs to the first segment
    double own; // its parameter on its own segment
  };
  const End ends[4] = {{&p1, true, 0.0}, {&q1, true, 1.0}, {&p2, false, 0.0}, {&q2, false, 1.0}};
  // Parallel segments can only share a stretch bounded by their own ends, so testing the four ends
  // is enough. For (0,0)-(10,0) and (4,0)-(15,0) this finds (10,0) with t1 = 1, then (4,0) with t1
  // = 0.4: the order follows the ends, not t.
  for (const End &e : ends) {
    if (n == 2) {
      break;
    }
    const GEO_Rect &other_rect = e.first ? r2 : r1;
    if (!GEO_PointInRect(e.pt, &other_rect)) {
      continue;
    }
    double d2;
    int side;
    if (e.first) {
      GEO_Distance2ToParametricLine(&p2, dx2, dy2, len2, e.pt, &d2, &side);
    } else {
      GEO_Distance2ToParametricLine(&p1, dx1, dy1, len1, e.pt, &d2, &side);
    }
    if (d2 >= 1e-8) {
      continue;
    }
    // Segments that touch end to end offer the same point twice; it is stored once.
    if (n == 1 && GEO_DuplicatePoint(e.pt, &points[0])) {
      continue;
    }
    if (e.first) {
      t1[n] = e.own;
      t2[n] = GEO_TOnParametricLine(&p2, dx2, dy2, len2, e.pt);
    } else {
      t1[n] = GEO_TOnParametricLine(&p1, dx1, dy1, len1, e.pt);
      t2[n] = e.own;
    }
    points[n] = *e.pt;
    ++n;
    *count = n;
  }
  return 1;
}

// Returns 1 only for near-parallel segments that pass the box test; hit is then 0. Otherwise hit
// is 0 for no crossing, 1 for a crossing and 3 for one at an end of the second segment. x and y
// are set only on a hit.
int GEO_LineXLineGeo(const double *x1, const double *y1, const double *x2, const double *y2,
                     const double *x3, const double *y3, const double *x4, const double *y4,
                     int tolerance, double *x, double *y, int *hit) {
  double ax = *x1, ay = *y1, bx = *x2, by = *y2;
  double cx = *x3, cy = *y3, ex = *x4, ey = *y4;
  *hit = 0;
  GEO_Rect box{ax < bx ? ax : bx, ay < by ? ay : by, ax > bx ? ax : bx, ay > by ? ay : by};
  if (tolerance) {
    GEO_AddTolRect(&box);
  }
  if (GEO_LineOutsideBox(&cx, &cy, &ex, &ey, &box)) {
    return 0;
  }
  double d1x = bx - ax, d1y = by - ay;
  double d2x = ex - cx, d2y = ey - cy;
  double wx = cx - ax, wy = cy - ay;
  double den = d2x * d1y - d2y * d1x;
  if (std::fabs(den) < 1e-9) {
    return 1;
  }
  // t runs along the second segment and u along the first, so the point below is built from the
  // second.
  double t = Truncate8((wy * d1x - wx * d1y) / den);
  double u = Truncate8((wy * d2x - wx * d2y) / den);
  double e = tolerance ? 1e-9 : 0.0;
  if (t >= -e && t <= 1.0 + e && u >= -e && u <= 1.0 + e) {
    double px = cx + t * d2x;
    double py = cy + t * d2y;
    int h = 1;
    if ((std::fabs(px - cx) <= kTol && std::fabs(py - cy) <= kTol) ||
        (std::fabs(px - ex) <= kTol && std::fabs(py - ey) <= kTol)) {
      h = 3;
    }
    *x = px;
    *y = py;
    *hit = h;
  }
  return 0;
}

// ---- Polygons ----

int GEO_PointInPolysides(const double *px, const double *py, const double *x, const double *y,
                         int n, int *crossings) {
  // Sides run from point i to i + 1 in 1-based arrays, so a closed ring must repeat its first
  // point as the last. Crossings to the right of the point are added to the caller's counter,
  // which is not reset here. A result of 3 means on a vertex, 2 on a side.
  double qx = *px;
  double qy = *py;
  for (int i = 1; i < n; ++i) {
    int lo = y[i] < y[i + 1] ? i : i + 1;
    int hi = lo == i ? i + 1 : i;
    double ylo = y[lo], yhi = y[hi];
    double xlo = x[lo], xhi = x[hi];
    if (yhi - ylo < kTol) {
      continue;
    }
    if (std::fabs(qy - y[i]) < kTol && std::fabs(qx - x[i]) < kTol) {
      return 3;
    }
    if (!(ylo - kTol <= qy && qy < yhi + kTol)) {
      continue;
    }
    int slo = BandSign(qx - xlo);
    int shi = BandSign(qx - xhi);
    // When both ends lie on the same side of the point in x, no intersection is needed: a side
    // wholly to the right crosses, one to the left does not, and one within the tolerance contains
    // the point.
    if (slo == shi) {
      if (slo == 0) {
        return 2;
      }
      if (slo < 0) {
        ++*crossings;
      }
      continue;
    }
    // A side from (4,0) to (8,10) and point (5,5) give xe = 6, which is right of 5 and counts.
    double xe = xlo + (qy - ylo) * (xhi - xlo) / (yhi - ylo);
    if (std::fabs(qx - xe) < kTol) {
      return 2;
    }
    if (qx < xe) {
      ++*crossings;
    }
  }
  return 0;
}

// ---- Point-breaks filter ----

void GEO_PointBreaksFilter(const char *mode, double t1, double t2, double t3, double t4, double t5,
                           double t6, double t7, double *x, double *y, double *z, int n,
                           int *result) {
  // Result 0 drops the new point, while 1 or 2 keeps it and copies it to element 0. An unknown or
  // null mode, or a count below 1, leaves the result at 1.
  int r = 1;
  char m = mode ? mode[0] : '\0';
  if (n >= 1) {
    auto plan = [&](int i, int j) { return std::hypot(x[j] - x[i], y[j] - y[i]); };
    if (m == 'C' && n == 1) {
      double dz = z[1] > -9.99e7 && z[2] > -9.99e7 ? std::fabs(z[2] - z[1]) : 0.0;
      double d = plan(1, 2);
      r = dz >= t6 && d >= t2 ? 1 : 0;
    } else if (m == 'C') {
      // A missing elevation makes the height difference 0, so a positive height threshold cannot
      // be met.
      double dz = ElevPresent(z[n + 1]) && ElevPresent(z[n]) ? std::fabs(z[n + 1] - z[n]) : 0.0;
      double d = plan(2, 3);
      GEO_Point p1{x[1], y[1]}, p2{x[2], y[2]}, p3{x[3], y[3]};
      double s2;
      int side;
      GEO_Distance2ToLine(&p1, &p2, &p3, &s2, &side);
      r = dz >= t6 && (s2 >= t2 * t2 || d >= t1) ? 1 : 0;
      // A large enough height step keeps the point with result 2 whatever the tests above decided.
      if (dz >= t7) {
        r = 2;
      }
    } else if (m == 'D') {
      double dz = z[n + 1] > -9.99e7 && z[n] > -9.99e7 ? std::fabs(z[n + 1] - z[n]) : 0.0;
      double d = plan(n, n + 1);
      r = d >= t1 && dz >= t6 ? 1 : 0;
      if (dz >= t7) {
        r = 2;
      }
    } else if (m == 'E') {
      double dz = ElevPresent(z[n]) && ElevPresent(z[n + 1]) ? std::fabs(z[n] - z[n + 1]) : 0.0;
      double d = plan(n, n + 1);
      r = dz >= t5 && d >= t3 ? 1 : 0;
      if (d >= t4) {
        r = 2;
      }
    }
  }
  // A negative count has no newest point to keep.
  if (r != 0 && n >= 0) {
    x[0] = x[n + 1];
    y[0] = y[n + 1];
    z[0] = z[n + 1];
  }
  *result = r;
}

} // extern "C"
