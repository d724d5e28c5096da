// Plan parabolas given by start, PI and end; intersections through exact roots; vertical
// parabolas of profiles.
#include "fenlow.h"

#include <cmath>
#include <memory>
#include <new>

#include "polyroots.h"

namespace {

using fenlow::detail::Complex;

// The curve is P(t) = (x0, y0) + A t + B t^2 with A = (ax, ay) and B = (bx, by); t = 0 is the
// start and t = 1 the end.
struct Parabola {
  double x0, y0, ax, ay, bx, by;
};

// The parabola of three control points; false when they are collinear.
bool makeParabola(const GEO_Point &start, const double *pi, const GEO_Point &end, Parabola &p) {
  p.x0 = start.x;
  p.y0 = start.y;
  // A = 2 (PI - start) and B = end - 2 PI + start. Start (0, 0), PI (1, 1) and end (2, 0) give A =
  // (2, 2) and B = (0, -2), so t = 0.5 lies at (1, 0.5).
  p.ax = 2.0 * (pi[0] - start.x);
  p.ay = 2.0 * (pi[1] - start.y);
  p.bx = end.x - 2.0 * pi[0] + start.x;
  p.by = end.y - 2.0 * pi[1] + start.y;
  const double det = p.ax * p.by - p.ay * p.bx;
  const double a2 = p.ax * p.ax + p.ay * p.ay;
  const double b2 = p.bx * p.bx + p.by * p.by;
  // The cross product of A and B is compared with their squared lengths, so the test does not
  // depend on the size of the drawing. The strict comparison also rejects three coincident points,
  // where both sides are zero.
  return std::fabs(det) > std::fmax(a2, b2) * 1e-20;
}

GEO_Point pointAt(const Parabola &p, double t) {
  return GEO_Point{p.x0 + p.ax * t + p.bx * t * t, p.y0 + p.ay * t + p.by * t * t};
}

// Affine coordinates (u, v) of q: q - start = A u + B v.
void affine(const Parabola &p, const GEO_Point &q, double &u, double &v) {
  // Cramer's rule; p must have passed makeParabola, otherwise det may be zero. A point on the
  // curve has u = t and v = t^2, so v = u^2 is the equation the intersection routines solve.
  const double det = p.ax * p.by - p.ay * p.bx;
  const double qx = q.x - p.x0;
  const double qy = q.y - p.y0;
  u = (qx * p.by - qy * p.bx) / det;
  v = (p.ax * qy - p.ay * qx) / det;
}

// Whether a result at parameter t (point pt) belongs to the element from s to e.
bool acceptParameter(double t, const GEO_Point &pt, const GEO_Point &s, const GEO_Point &e) {
  if (t >= 0.0 && t <= 1.0)
    return true;
  // Outside [0, 1] a result still counts when its point coincides with the nearer end, so that
  // rounding does not lose a hit exactly at an end. NaN coordinates fail the comparisons in
  // GEO_DuplicatePoint and are refused.
  if (t < 0.0 || std::isnan(t))
    return GEO_DuplicatePoint(&pt, &s) != 0;
  return GEO_DuplicatePoint(&pt, &e) != 0;
}

// a x^2 + b x + c = 0 with relative tolerance e; a double root is reported twice.
int solveQuadratic(double a, double b, double c, double e, double *roots) {
  // The threshold follows the largest coefficient, so multiplying the equation by a constant does
  // not change which case is taken.
  const double g = e * std::fmax(std::fabs(a), std::fmax(std::fabs(b), std::fabs(c)));
  if (g == 0.0)
    return 0; // all coefficients zero
  if (std::fabs(a) >= g) {
    const double disc = b * b - 4.0 * a * c;
    if (disc <= -g * g)
      return 0;
    if (disc >= g * g) {
      // The root of disc is added with the sign of b, so the two terms cannot cancel; the other
      // root follows from the product c / a. For x^2 - 3x + 2, disc = 1 and q = 2, giving the
      // roots 2 / 1 = 2 and 2 / 2 = 1.
      const double q = -(b + (b >= 0.0 ? 1.0 : -1.0) * std::sqrt(disc)) / 2.0;
      roots[0] = q / a;
      roots[1] = c / q;
      return 2;
    }
    // A disc within g^2 of zero is taken as a tangent, even when it is slightly negative.
    roots[0] = roots[1] = -b / (2.0 * a);
    return 2;
  }
  // With a negligible a the equation is linear, as for a line parallel to the parabola's axis.
  if (std::fabs(b) >= g) {
    roots[0] = -c / b;
    return 1;
  }
  return 0;
}

// Real roots of a real quartic (lowest degree first), complex roots dropped.
int realQuarticRoots(const double *c, double *roots) {
  // The caller's array must have room for four roots.
  Complex coeffs[5];
  for (int k = 0; k < 5; ++k)
    coeffs[k] = c[k];
  Complex found[5];
  const int n = fenlow::detail::polynomialRoots(coeffs, 4, 1e-20, false, found);
  int real = 0;
  // Rounding can give a real root a tiny imaginary part, so the test is a tolerance and not
  // equality with zero.
  for (int k = 0; k < n; ++k)
    if (std::fabs(found[k].imag()) <= 1e-10)
      roots[real++] = found[k].real();
  return real;
}

// Half the derivative at t.
void slope(const GEO_Point &start, const double *pi, const GEO_Point &end, double t, double &dx,
           double &dy) {
  // The vector runs linearly from PI - start at t = 0 to end - PI at t = 1. Its direction is the
  // tangent's, its length half that of the true derivative.
  const double ix = pi[0] - start.x, iy = pi[1] - start.y;
  const double ox = end.x - pi[0], oy = end.y - pi[1];
  dx = ix + (ox - ix) * t;
  dy = iy + (oy - iy) * t;
}

// Side of p against the normal at point pt with tangent (dx, dy), and p's distance from it.
int sideOfNormal(const GEO_Point &pt, double dx, double dy, const GEO_Point &p, double &dist) {
  // n is pt moved by the tangent turned a quarter clockwise, so n and pt span the normal.
  // GEO_PointOntoParabola reads side 1 as ahead of the normal along the tangent and -1 as behind
  // it.
  const GEO_Point n{pt.x + dy, pt.y - dx};
  double d2 = 0.0;
  int side = 0;
  GEO_Distance2ToLine(&n, &pt, &p, &d2, &side);
  dist = std::sqrt(d2);
  return side;
}

} // namespace

extern "C" {

// The caller owns the result and releases it with GEO_DestroyParabola. Null means collinear
// control points or no memory.
GEO_Parabola *GEO_MakeParabola(const GEO_Point *start, const double *pi, const GEO_Point *end) {
  Parabola p{};
  if (!makeParabola(*start, pi, *end, p))
    return nullptr;
  std::allocator<GEO_Parabola> alloc;
  GEO_Parabola *made = nullptr;
  // The exception is turned into a null result here so that it does not leave through the C
  // interface.
  try {
    made = alloc.allocate(1);
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
  *made = GEO_Parabola{p.x0, p.y0, p.ax, p.ay, p.bx, p.by};
  return made;
}

void GEO_DestroyParabola(GEO_Parabola *parabola) {
  // The count of 1 must match the allocate call in GEO_MakeParabola.
  if (parabola)
    std::allocator<GEO_Parabola>().deallocate(parabola, 1);
}

// t is not limited to [0, 1]; other values continue the curve beyond its ends.
void GEO_PointOnParabola(const GEO_Parabola *parabola, double t, GEO_Point *point) {
  point->x = parabola->x0 + parabola->ax * t + parabola->bx * t * t;
  point->y = parabola->y0 + parabola->ay * t + parabola->by * t * t;
}

// The points are evenly spaced in t, not in distance along the curve. A count of 1 evaluates the
// caller's t, which is not read otherwise.
void GEO_PointsOnParabola(int n, const GEO_Point *start, const double *pi, const GEO_Point *end,
                          const double *t, GEO_Point *points, int *count) {
  *count = 0;
  if (n <= 0)
    return;
  // Two points need no curve, so this also works for collinear control points.
  if (n == 2) {
    points[0] = *start;
    points[1] = *end;
    *count = 2;
    return;
  }
  // The start is stored before the shape is tested, so collinear control points leave a count of 1
  // here.
  if (n >= 3) {
    points[0] = *start;
    *count = 1;
  }
  Parabola p{};
  if (!makeParabola(*start, pi, *end, p))
    return;
  if (n == 1) {
    points[0] = pointAt(p, *t);
    *count = 1;
    return;
  }
  // For n = 5 the parameters are 0.25, 0.5, 0.75 and 1; the start is already in place.
  for (int k = 1; k < n; ++k)
    points[k] = pointAt(p, static_cast<double>(k) / static_cast<double>(n - 1));
  *count = n;
}

void GEO_SlopeOfParabola(const GEO_Point *start, const double *pi, const GEO_Point *end,
                         const double *t, double *dx, double *dy) {
  slope(*start, pi, *end, *t, *dx, *dy);
}

// The foot is where the normal of the curve passes through p. The normals at both ends are tried
// first: where becomes 1 beyond the end, -1 before the start and stays 0 otherwise. Only a point
// between them needs the search.
void GEO_PointOntoParabola(const GEO_Point *start, const double *pi, const GEO_Point *end,
                           const GEO_Point *p, double *t, GEO_Point *foot, int *where) {
  *where = 0;
  double dx = 0.0, dy = 0.0, dStart = 0.0, dEnd = 0.0;
  slope(*start, pi, *end, 0.0, dx, dy);
  const int sStart = sideOfNormal(*start, dx, dy, *p, dStart);
  slope(*start, pi, *end, 1.0, dx, dy);
  const int sEnd = sideOfNormal(*end, dx, dy, *p, dEnd);
  // The end is tested first, so a point that lies beyond both normals is given to the end.
  if (sEnd == 1) {
    *t = 1.0;
    *foot = *end;
    *where = 1;
    return;
  }
  if (sStart == -1) {
    *t = 0.0;
    *foot = *start;
    *where = -1;
    return;
  }
  Parabola par{};
  if (sStart == 0 || !makeParabola(*start, pi, *end, par)) {
    *t = 0.0;
    *foot = *start;
    return;
  }
  if (sEnd == 0) {
    *t = 1.0;
    *foot = *end;
    return;
  }
  // False position on [0, 1]; the bound only guards against a stalled bracket.
  double lo = 0.0, hi = 1.0, dLo = dStart, dHi = dEnd;
  // From here on p is ahead of the normal at lo and behind the one at hi, so a normal through p
  // lies between them.
  double u = 0.5;
  GEO_Point at = pointAt(par, u);
  for (int step = 0; step < 1000; ++step) {
    at = pointAt(par, u);
    slope(*start, pi, *end, u, dx, dy);
    double d = 0.0;
    const int s = sideOfNormal(at, dx, dy, *p, d);
    // The search stops once p is within 0.001 of the normal at u.
    if (s == 0 || d < 0.001)
      break;
    double next = 0.0;
    if (s == -1) {
      // The bracket must shrink before the step is computed, because hi - lo is then the part
      // between lo and u. With lo = 0, u = 0.5, d = 2 and dLo = 6 the next u is 0.5 - 0.5 * 2 / 8
      // = 0.375.
      hi = u;
      dHi = d;
      next = u - (hi - lo) * d / (d + dLo);
    } else {
      lo = u;
      dLo = d;
      next = u + (hi - lo) * d / (d + dHi);
    }
    u = next;
  }
  *t = u;
  *foot = at;
}

int GEO_LineXParabola(const GEO_Point *a, const GEO_Point *b, const GEO_Point *start,
                      const double *pi, const GEO_Point *end, double *tLine, double *tParabola,
                      GEO_Point *points, int *count) {
  *count = 0;
  Parabola p{};
  if (!makeParabola(*start, pi, *end, p))
    return 0;
  double ua = 0.0, va = 0.0, ub = 0.0, vb = 0.0;
  affine(p, *a, ua, va);
  affine(p, *b, ub, vb);
  const double du = ub - ua, dv = vb - va;
  double roots[2];
  // Putting the line (ua + s du, va + s dv) into v = u^2 gives this quadratic in s. For start (0,
  // 0), PI (1, 1), end (2, 0) and the line from (1, -1) to (1, 1), du is 0 and s = 0.75, the point
  // (1, 0.5).
  const int n = solveQuadratic(du * du, 2.0 * ua * du - dv, ua * ua - va, 1e-20, roots);
  for (int k = 0; k < n && *count < 2; ++k) {
    const double s = roots[k];
    const double u = ua + s * du;
    const double v = va + s * dv;
    const GEO_Point pt{p.x0 + p.ax * u + p.bx * v, p.y0 + p.ay * u + p.by * v};
    // s must lie on the segment and u on the parabola element. A tangent passes twice, since
    // solveQuadratic reports a double root twice.
    if (!acceptParameter(s, pt, *a, *b) || !acceptParameter(u, pt, *start, *end))
      continue;
    tLine[*count] = s;
    tParabola[*count] = u;
    points[*count] = pt;
    ++*count;
  }
  return 0;
}

int GEO_ArcXParabola(int direction, const double *radius, const GEO_Point *arcStart,
                     const GEO_Point *centre, const GEO_Point *arcEnd, const GEO_Point *start,
                     const double *pi, const GEO_Point *end, double *tParabola,
                     GEO_Point *points, int *count) {
  *count = 0;
  Parabola p{};
  if (!makeParabola(*start, pi, *end, p))
    return 0;
  const double dx = p.x0 - centre->x, dy = p.y0 - centre->y;
  const double r = *radius;
  // These are the coefficients of |P(t) - centre|^2 - r^2, lowest degree first as realQuarticRoots
  // expects. The radius enters squared, so its sign has no effect.
  const double c[5] = {dx * dx + dy * dy - r * r, 2.0 * (dx * p.ax + dy * p.ay),
                       p.ax * p.ax + p.ay * p.ay + 2.0 * (dx * p.bx + dy * p.by),
                       2.0 * (p.ax * p.bx + p.ay * p.by), p.bx * p.bx + p.by * p.by};
  double roots[4];
  const int n = realQuarticRoots(c, roots);
  for (int k = 0; k < n && *count < 4; ++k) {
    const GEO_Point pt = pointAt(p, roots[k]);
    // The roots belong to the full circle, so each point must also lie within the arc and on the
    // parabola element.
    if (GEO_PointInArc(direction, arcStart, centre, arcEnd, &pt) != 1 ||
        !acceptParameter(roots[k], pt, *start, *end))
      continue;
    tParabola[*count] = roots[k];
    points[*count] = pt;
    ++*count;
  }
  return 0;
}

int GEO_ParabolaXParabola(const GEO_Point *start1, const double *pi1, const GEO_Point *end1,
                          const GEO_Point *start2, const double *pi2, const GEO_Point *end2,
                          double *t1, double *t2, GEO_Point *points, int *count) {
  *count = 0;
  Parabola p1{}, p2{};
  if (!makeParabola(*start1, pi1, *end1, p1) || !makeParabola(*start2, pi2, *end2, p2))
    return 0;
  // The first parabola in the second's affine coordinates: u(w) and v(w) are quadratics.
  const double det = p2.ax * p2.by - p2.ay * p2.bx;
  // Same formulas as affine, but without subtracting the start, so that they also convert the
  // direction vectors A and B of the first parabola.
  auto uOf = [&](double x, double y) { return (x * p2.by - y * p2.bx) / det; };
  auto vOf = [&](double x, double y) { return (p2.ax * y - p2.ay * x) / det; };
  const double gx = p1.x0 - p2.x0, gy = p1.y0 - p2.y0;
  // The second letter gives the power of w: a for w^2, b for w, c for the constant. The same holds
  // for va, vb and vc.
  const double ua = uOf(p1.bx, p1.by), ub = uOf(p1.ax, p1.ay), uc = uOf(gx, gy);
  const double va = vOf(p1.bx, p1.by), vb = vOf(p1.ax, p1.ay), vc = vOf(gx, gy);
  // v(w) = u(w)^2
  const double c[5] = {uc * uc - vc, 2.0 * ub * uc - vb, ub * ub + 2.0 * ua * uc - va,
                       2.0 * ua * ub, ua * ua};
  double roots[4];
  const int n = realQuarticRoots(c, roots);
  for (int k = 0; k < n && *count < 4; ++k) {
    const double w = roots[k];
    // At an intersection v = u^2 holds, so u is directly the parameter on the second parabola.
    const double u = (ua * w + ub) * w + uc;
    const GEO_Point pt = pointAt(p1, w);
    if (!acceptParameter(w, pt, *start1, *end1) || !acceptParameter(u, pt, *start2, *end2))
      continue;
    t1[*count] = w;
    t2[*count] = u;
    points[*count] = pt;
    ++*count;
  }
  return 0;
}

// The spline is replaced by chords between up to 40 samples, and each chord is cut with the
// parabola, so the points lie on the chords. The return value is the number of samples; the number
// of intersections is in count.
int GEO_ParabolaXOverhauserSpline(const GEO_Point *start, const double *pi, const GEO_Point *end,
                                  const GEO_Point3d *ctrl, double t0, double t1,
                                  double *tParabola, double *tSpline, GEO_Point *points,
                                  int *count) {
  *count = 0;
  GEO_Point samples[40];
  int n = 0;
  GEO_PointsOnOverhauserSpline(ctrl, 40, t0, t1, samples, &n);
  if (n < 2)
    return n;
  for (int i = 1; i < n && *count < 4; ++i) {
    double tl[2], tp[2];
    GEO_Point hit[2];
    int found = 0;
    GEO_LineXParabola(&samples[i - 1], &samples[i], start, pi, end, tl, tp, hit, &found);
    for (int k = 0; k < found && *count < 4; ++k) {
      // A hit at a shared sample point is found by both neighbouring chords; comparing with the
      // last stored point keeps one of them.
      if (*count > 0 && GEO_DuplicatePoint(&hit[k], &points[*count - 1]))
        continue;
      tParabola[*count] = tp[k];
      // The chord's number plus the fraction along it is scaled to the spline's range. With t0 =
      // 0, t1 = 1, n = 40, i = 3 and tl = 0.5 this gives 2.5 / 39, about 0.064.
      tSpline[*count] = t0 + (i - 1 + tl[k]) * (t1 - t0) / (n - 1);
      points[*count] = hit[k];
      ++*count;
    }
  }
  return n;
}

// start, pvi and end each hold a station and an elevation. Stations may increase or decrease from
// start to end.
void GEO_PointOnVerticalParabola(const double *start, const double *pvi, const double *end,
                                 const double *station, double *point, int *found) {
  *found = 0;
  const double x = *station;
  const double s0 = start[0], z0 = start[1];
  const double s1 = pvi[0], z1 = pvi[1];
  const double s2 = end[0], z2 = end[1];
  // Near an end its exact values are returned, before the tangent lengths matter.
  if (std::fabs(x - s0) < 0.0001) {
    point[0] = s0;
    point[1] = z0;
    *found = 1;
    return;
  }
  if (std::fabs(x - s2) < 0.0001) {
    point[0] = s2;
    point[1] = z2;
    *found = 1;
    return;
  }
  const double l1 = std::fabs(s1 - s0), l2 = std::fabs(s2 - s1);
  // The grades divide by these lengths, so a tangent that is too short leaves found at 0.
  if (l1 < 0.0001 || l2 < 0.0001)
    return;
  const double g1 = (z1 - z0) / l1, g2 = (z2 - z1) / l2;
  // e is the height of the curve above the PVI at the PVI's station. For (0, 0), (100, 2), (200,
  // 0) the grades are 0.02 and -0.02 and e = -1, so the curve passes station 100 at elevation 1.
  const double e = (g2 - g1) * l1 * l2 / (2.0 * (l1 + l2));
  auto sign = [](double v) { return v >= 0.0 ? 1.0 : -1.0; };
  // Distances run along the curve's direction of stations, so that a station beyond an
  // end continues the parabola instead of mirroring it.
  const double along = sign(s1 - s0);
  double z = 0.0;
  // Each side of the PVI is measured from its own end: the tangent's elevation plus e times the
  // squared fraction of the tangent length. The two formulas meet at the PVI.
  if (sign(x - s1) == sign(s0 - s1)) {
    const double d = (x - s0) * along;
    z = z0 + g1 * d + e * (d / l1) * (d / l1);
  } else {
    const double d = (s2 - x) * along;
    z = z2 - g2 * d + e * (d / l2) * (d / l2);
  }
  point[0] = x;
  point[1] = z;
  *found = 1;
}

} // extern "C"
