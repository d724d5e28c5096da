/*
 * Tests and enlarges quadrilaterals, measures triangles and evaluates planes in space. Planes have
 * the form a x + b y + c z + d = 0; one helper builds them from three points, and the elevation,
 * slope and line routines take those coefficients. Results go into storage supplied by the caller,
 * and no state is kept between calls. Divisors near zero are replaced by a small number or
 * answered with a special result.
 */
#include <cmath>

#include "fenlow.h"

namespace {

// The distance by which GEO_AddTolRect4 moves the edges.
constexpr double kTol = 0.0001;

// Coefficients of the plane through three points; d is taken at the second point.
GEO_Plane PlaneThrough(double x1, double y1, double z1, double x2, double y2, double z2, double x3,
                       double y3, double z3) {
  GEO_Plane p;
  // (a, b, c) is the cross product of the edges from the first point and is not scaled to unit
  // length. Points (0, 0, 0), (1, 0, 0), (0, 1, 1) give (0, -1, 1) and d = 0, the plane z = y.
  // Collinear points make all three zero.
  p.a = (y2 - y1) * (z3 - z1) - (z2 - z1) * (y3 - y1);
  p.b = (z2 - z1) * (x3 - x1) - (x2 - x1) * (z3 - z1);
  p.c = (x2 - x1) * (y3 - y1) - (y2 - y1) * (x3 - x1);
  p.d = -(p.a * x2 + p.b * y2 + p.c * z2);
  return p;
}

} // namespace

extern "C" {

// ---- Quadrilaterals ----

int GEO_PointInRect4(const double *px, const double *py, const GEO_Quad *quad) {
  // The point is inside when it has the same side value for all four edges, so the corners may run
  // either way round. They must follow the outline of a convex quadrilateral.
  int first = 0;
  for (int i = 0; i < 4; ++i) {
    int j = (i + 1) % 4;
    int s = GEO_SideOfLineGeo(&quad->x[i], &quad->y[i], &quad->x[j], &quad->y[j], px, py);
    if (i == 0) {
      first = s;
    } else if (s != first) {
      return 0;
    }
  }
  return 1;
}

// Returns 0 when an edge of one crosses an edge of the other, 1 when one lies within the other and
// -1 when they are apart. The value 1 does not tell which one is the outer.
int GEO_RectInRect4(const GEO_Rect *rect, const GEO_Quad *quad) {
  // Rectangle corners clockwise from the lower left.
  const double rx[4] = {rect->xmin, rect->xmin, rect->xmax, rect->xmax};
  const double ry[4] = {rect->ymin, rect->ymax, rect->ymax, rect->ymin};
  for (int i = 0; i < 4; ++i) {
    int i2 = (i + 1) % 4;
    for (int j = 0; j < 4; ++j) {
      int j2 = (j + 1) % 4;
      double x, y;
      int hit;
      GEO_LineXLineGeo(&rx[i], &ry[i], &rx[i2], &ry[i2], &quad->x[j], &quad->y[j], &quad->x[j2],
                       &quad->y[j2], 1, &x, &y, &hit);
      if (hit != 0) {
        return 0;
      }
    }
  }
  // Without a crossing the shapes are nested or apart, so one point of each decides it.
  double cx = (rect->xmin + rect->xmax) / 2.0;
  double cy = (rect->ymin + rect->ymax) / 2.0;
  if (GEO_PointInRect4(&cx, &cy, quad)) {
    return 1;
  }
  // Catches a quadrilateral that lies inside the rectangle but misses its centre.
  GEO_Point corner0{quad->x[0], quad->y[0]};
  if (GEO_PointInRect(&corner0, rect)) {
    return 1;
  }
  return -1;
}

int GEO_AddTolRect4(GEO_Quad *quad) {
  // Each new corner depends on its old neighbours, so the loop reads from a copy while it
  // overwrites quad.
  const GEO_Quad old = *quad;
  double zero = 0.0;
  double left = kTol;   // left of an edge walked from the corner back to the previous one
  double right = -kTol; // left of an edge walked from the corner on to the next one
  for (int k = 0; k < 4; ++k) {
    GEO_Point prev{old.x[k], old.y[k]};
    GEO_Point corner{old.x[(k + 1) % 4], old.y[(k + 1) % 4]};
    GEO_Point next{old.x[(k + 2) % 4], old.y[(k + 2) % 4]};
    // The corner offset square off each edge, then where the two offset edges meet. The
    // meeting point is taken even when the two offsets lie within the coincidence tolerance
    // of each other, as they do at a right angle with offsets this small.
    GEO_Point o1, o2;
    // The two walks leave the corner in opposite directions round the outline, so the offsets need
    // opposite signs to fall on the same side of it.
    GEO_PointOffsetLine(&corner, &prev, &zero, &left, &o1);
    GEO_PointOffsetLine(&corner, &next, &zero, &right, &o2);
    double dx1 = corner.x - prev.x, dy1 = corner.y - prev.y;
    double dx2 = next.x - corner.x, dy2 = next.y - corner.y;
    double t1, t2;
    GEO_Point out;
    int parallel;
    GEO_ParametricXLine(&o1, &dx1, &dy1, &o2, &dx2, &dy2, &t1, &t2, &out, &parallel);
    if (parallel) {
      // Edges running straight on or doubling back (or one without length): the corner moved
      // square off the incoming edge, or off the outgoing one when the incoming has no length.
      out = GEO_DuplicatePoint(&prev, &corner) ? o2 : o1;
    }
    // Slot k receives the moved corner k + 1: the order round the outline stays, but it now begins
    // at the former second corner.
    quad->x[k] = out.x;
    quad->y[k] = out.y;
  }
  return 4;
}

// ---- Triangles ----

GEO_Rect *GEO_MinmaxTriangle(const GEO_Point *pt1, const GEO_Point *pt2, const GEO_Point *pt3,
                             GEO_Rect *rect) {
  GEO_Point a = *pt1, b = *pt2, c = *pt3;
  GEO_InitMinmaxRect(rect);
  GEO_UpdateMinmaxRect(&a, rect);
  GEO_UpdateMinmaxRect(&b, rect);
  GEO_UpdateMinmaxRect(&c, rect);
  // The added tolerance gives even a triangle without width a box with some extent.
  return GEO_AddTolRect(rect);
}

// Cosine of the angle at pt0.
double GEO_CosTriangle(const GEO_Point *pt0, const GEO_Point *pt1, const GEO_Point *pt2) {
  double e1x = pt1->x - pt0->x, e1y = pt1->y - pt0->y;
  double e2x = pt2->x - pt0->x, e2y = pt2->y - pt0->y;
  double root = std::sqrt((e1x * e1x + e1y * e1y) * (e2x * e2x + e2y * e2y));
  // A side without length has no angle; 1.0 stands for an angle of zero.
  if (std::fabs(root) < 1e-29) {
    return 1.0;
  }
  double c = (e1x * e2x + e1y * e2y) / root;
  // Rounding can push the quotient slightly past 1 or -1, where acos would return NaN.
  return c > 1.0 ? 1.0 : (c < -1.0 ? -1.0 : c);
}

// Returns 1 inside, 0 on the boundary and -1 outside. The corners must run so that the interior is
// on side 1 of each edge; in the opposite order interior points give -1.
int GEO_PointInTriangle(const GEO_Point *a, const GEO_Point *b, const GEO_Point *c,
                        const GEO_Point *p) {
  const GEO_Point *edges[3][2] = {{a, b}, {b, c}, {c, a}};
  bool onEdge = false;
  for (const auto &e : edges) {
    double d2;
    int side;
    GEO_Distance2ToLine(e[0], e[1], p, &d2, &side);
    if (side == -1) {
      return -1;
    }
    // Only noted, because a point on the extension of this edge can still be outside another one.
    if (side == 0) {
      onEdge = true;
    }
  }
  return onEdge ? 0 : 1;
}

void GEO_CircleThruTriangle(const GEO_Point *a, const GEO_Point *b, const GEO_Point *c,
                            GEO_Point *centre, double *r2) {
  GEO_Point pa = *a;
  double ux = b->x - pa.x, uy = b->y - pa.y;
  double vx = c->x - pa.x, vy = c->y - pa.y;
  // Four times the signed area, zero for collinear corners. These have no circle and return the
  // first corner with radius 0.
  double den = 2.0 * (vy * ux - vx * uy);
  if (std::fabs(den) < 1e-29) {
    *centre = pa;
    *r2 = 0.0;
    return;
  }
  double u2 = ux * ux + uy * uy;
  double v2 = vx * vx + vy * vy;
  // The centre relative to a. Corners (0, 0), (2, 0), (0, 2) give den = 8, centre (1, 1) and a
  // squared radius of 2.
  double ox = (vy * u2 - uy * v2) / den;
  double oy = (ux * v2 - vx * u2) / den;
  GEO_Point r{pa.x + ox, pa.y + oy};
  *centre = r;
  *r2 = ox * ox + oy * oy;
}

// Uses x and y alone, so this is the plan area; the corners may run either way round.
double GEO_AreaOfTriangle(const double *pt1, const double *pt2, const double *pt3) {
  return std::fabs((pt3[1] - pt1[1]) * (pt2[0] - pt1[0]) - (pt2[1] - pt1[1]) * (pt3[0] - pt1[0])) /
         2.0;
}

// ---- Planes ----

void GEO_TriangleToPlane(const GEO_Point3d *pt1, const GEO_Point3d *pt2, const GEO_Point3d *pt3,
                         GEO_Plane *plane) {
  *plane = PlaneThrough(pt1->x, pt1->y, pt1->z, pt2->x, pt2->y, pt2->z, pt3->x, pt3->y, pt3->z);
}

// Reads elements 1 to 3 of each array, so the arrays need four entries; element 0 is ignored.
void GEO_PlaneEquation(const double *x, const double *y, const double *z, double *a, double *b,
                       double *c, double *d) {
  GEO_Plane p = PlaneThrough(x[1], y[1], z[1], x[2], y[2], z[2], x[3], y[3], z[3]);
  *a = p.a;
  *b = p.b;
  *c = p.c;
  *d = p.d;
}

double GEO_ElevationOnPlane(const GEO_Plane *plane, const GEO_Point *point) {
  // A vertical plane has no single elevation; the small divisor keeps the division defined but
  // makes the result very large.
  double c = std::fabs(plane->c) < 1e-29 ? 1e-29 : plane->c;
  return -(plane->a * point->x + plane->b * point->y + plane->d) / c;
}

double GEO_ElevPlane(const double *a, const double *b, double *c, const double *d, const double *x,
                     const double *y) {
  // The replacement is written back, so the caller's coefficient changes, unlike in
  // GEO_ElevationOnPlane.
  if (std::fabs(*c) < 1e-9) {
    *c = 1e-9;
  }
  return -(*a * *x + *b * *y + *d) / *c;
}

// The slope is rise over horizontal run. The direction (-a, -b) / h points uphill when c is
// positive and downhill when it is negative.
void GEO_MaxSlopeOfPlane(const GEO_Plane *plane, double *slope, double *ux, double *uy) {
  double a = plane->a, b = plane->b, c = plane->c;
  double h = std::sqrt(a * a + b * b);
  // A level plane has no direction of steepest slope, so ux and uy are left near zero and are not
  // a unit vector.
  if (h < 1e-9) {
    *slope = 0.0;
    *ux = -a;
    *uy = -b;
    return;
  }
  double ac = std::fabs(c);
  *slope = h / (ac > 1e-9 ? ac : 1e-9);
  *ux = -a / h;
  *uy = -b / h;
}

void GEO_LineXPlane(const GEO_Point3d *pt1, const GEO_Point3d *pt2, const GEO_Plane *plane,
                    double *t, GEO_Point3d *point, int *parallel) {
  GEO_Point3d p = *pt1;
  double ex = pt2->x - p.x, ey = pt2->y - p.y, ez = pt2->z - p.z;
  GEO_Plane q = *plane;
  *parallel = 0;
  double den = q.a * ex + q.b * ey + q.c * ez;
  // t and point are not written here, so callers must check parallel first.
  if (std::fabs(den) < 1e-9) {
    *parallel = 1;
    return;
  }
  // t is the fraction of the way from pt1 to pt2 and may lie outside [0, 1]. From z = 0 to z = 10
  // against the plane z = 4, den is 10 and t is 0.4.
  double tt = -(q.a * p.x + q.b * p.y + q.c * p.z + q.d) / den;
  GEO_Point3d r{p.x + tt * ex, p.y + tt * ey, p.z + tt * ez};
  *t = tt;
  *point = r;
}

} // extern "C"
