// Transition spirals: series coordinates, elements, points, projection and intersections.
#include "fenlow.h"

#include <cmath>
#include <numbers>

namespace {

// Evaluates transition spirals as power series and builds points, projection and intersections on
// that. spiralSeries works in a local frame at the end a spiral is laid out from, and
// GEO_PointsOnSpiral turns this into plan coordinates for a fraction t running from start to end.
// The searches then move t by using the point and forward tangent from spiralPoint until the
// remaining gap is tiny. Line intersection in turn serves the spiral and spline cases, and
// projection serves the arc case. No state is kept between calls; results leave through the
// caller's pointers.
constexpr double kDegToRad = 0.017453292519943295;

struct SpiralSeries {
  double theta; // deflection of the tangent, degrees
  double x;     // along the layout tangent
  double y;     // off it, towards the turn
};

// The spiral at distance l from the end it is laid out from (radius ra there, rb at the
// other end), total length len, under curve definition def.
SpiralSeries spiralSeries(double def, double ra, double rb, double len, double l) {
  // A negligible spiral or distance gives all zeros, which is the layout point itself with no
  // deflection.
  if (len < 0.0001 || l < 0.0001)
    return {};
  if (def > 0.0) {
    // Railway spiral under the chord definition, only from a tangent.
    const double da = GEO_DegreeOfCurve(def, &ra);
    if (da >= 0.0001)
      return {};
    const double db = GEO_DegreeOfCurve(def, &rb);
    // The angle grows with the square of the distance: at half the length it is a quarter of the
    // full angle.
    const double th = l * l * db / (2.0 * len * def);
    const double f = l / def;
    return {th, l - 0.003048 * th * th * f, 0.582 * th * f - 0.00001264 * th * th * th * f};
  }
  // The sign of def has done its work by now; from here on a is a plain length, with 100 standing
  // in for a definition of about zero.
  const double a = std::fabs(def) <= 0.0001 ? 100.0 : std::fabs(def);
  const double da = GEO_DegreeOfCurve(-a, &ra);
  const double db = GEO_DegreeOfCurve(-a, &rb);
  if (da < 0.0001) {
    // Clothoid from a tangent.
    const double th = l * l * db / (2.0 * a * len);
    // The series below need radians, while the returned theta stays in degrees.
    const double v = th * kDegToRad;
    const double v2 = v * v;
    // Integrates the cosine of an angle growing as l squared, term by term: the coefficients are 1
    // / ((2k)! (4k + 1)) with alternating signs, the last being 1/685440. For l = 100 and v = 0.1,
    // x is about 99.900.
    const double x = l * (1.0 + v2 * (-1.0 / 10.0 + v2 * (1.0 / 216.0 + v2 * (-1.0 / 9360.0 +
                                                                            v2 * 1.4589169000933706e-6))));
    // The matching sine series, with coefficients 1 / ((2k + 1)! (4k + 3)); the last is 1/6894720.
    // For l = 100 and v = 0.1, y is about 3.331.
    const double y = l * v * (1.0 / 3.0 + v2 * (-1.0 / 42.0 + v2 * (1.0 / 1320.0 + v2 * (-1.0 / 75600.0 +
                                                                                      v2 * 1.4503852223150468e-7))));
    return {th, x, y};
  }
  // Between two curves: the tangent turns by p (s + tau s^2) at the fraction s of l.
  const double th = (l / a) * (da + (db - da) * l / (2.0 * len));
  // Dividing by da in tau is possible because the tangent case, da below 0.0001, has already
  // returned. At s = 1 the angle p (1 + tau) equals th.
  const double p = da * kDegToRad / a * l;
  const double tau = (db - da) * l / (2.0 * da * len);
  // J(m) = sum over i of C(m, i) tau^i / (m + i + 1)
  auto j = [tau](int m) {
    double sum = 0.0, binom = 1.0, power = 1.0;
    // Adds the integral of (s + tau s^2)^m over 0 to 1, with the binomial built up from one term
    // to the next. For m = 1 this is 1/2 + tau/3.
    for (int i = 0; i <= m; ++i) {
      sum += binom * power / (m + i + 1);
      binom = binom * (m - i) / (i + 1);
      power *= tau;
    }
    return sum;
  };
  double x = 0.0, y = 0.0, term = 1.0; // term = p^k / k!
  for (int k = 0; k <= 11; ++k) {
    // Signs run + + - - and repeat, because even powers feed the cosine series and odd ones the
    // sine series.
    const double sign = (k / 2) % 2 == 0 ? 1.0 : -1.0;
    if (k % 2 == 0)
      x += sign * term * j(k);
    else
      y += sign * term * j(k);
    // Turns p^k / k! into the next term without computing a factorial. The sum ends at k = 11, so
    // accuracy falls off as p grows.
    term *= p / (k + 1);
  }
  return {th, l * x, l * y};
}

// Caps on the tangent searches (Newton steps along the spiral) and on the marches towards
// a circle (each step no longer than the distance left). When a cap is reached the best
// iterate is taken if it came within kBestTolerance.
constexpr int kSearchSteps = 200;
// Steps in the march shrink together with the gap, so a near tangential contact can take very many
// of them.
constexpr int kMarchSteps = 20000;
constexpr double kBestTolerance = 0.001;

// The geometry is held by value, but a radius below 0.0001 still means that this end meets a
// straight line.
struct Spiral {
  double def;
  GEO_Point start, pi, end;
  double r1, r2, length;
};

// The point at fraction t and a point ahead of it on its tangent.
void spiralPoint(const Spiral &s, double t, GEO_Point &point, GEO_Point &tangent) {
  // Asks for a single point, the mode in which GEO_PointsOnSpiral also reports a tangent.
  int n = 0;
  GEO_PointsOnSpiral(1, s.def, &s.start, &s.pi, &s.end, &s.r1, &s.r2, &s.length, &t, &tangent,
                     &point, &n);
}

double distance(const GEO_Point &a, const GEO_Point &b) { return std::hypot(b.x - a.x, b.y - a.y); }

GEO_Point offsetPoint(const GEO_Point &a, const GEO_Point &b, double along, double offset) {
  GEO_Point out{};
  GEO_PointOffsetLine(&a, &b, &along, &offset, &out);
  return out;
}

// Side of p against the line from the point offset len to the right of a->b back to a.
int sideOfNormal(const GEO_Point &a, const GEO_Point &b, double len, const GEO_Point &p,
                 double &dist) {
  // The line runs from the right of a back to a, so side +1 means p is ahead of a in the direction
  // of b, and -1 means it is behind. The distance is measured along that direction.
  const GEO_Point n = offsetPoint(a, b, 0.0, len);
  double d2 = 0.0;
  int side = 0;
  GEO_Distance2ToLine(&n, &a, &p, &d2, &side);
  dist = std::sqrt(d2);
  return side;
}

// tLine counts in multiples of the line's direction vector. The point lies on the spiral and the
// crossing on the line; they agree to within the tolerance that ended the search.
struct LineHit {
  double tLine;
  double tSpiral;
  GEO_Point point;
  GEO_Point crossing;
};

// Newton search along the spiral for the line through a with direction (dx, dy), from t.
// Returns true with the hit on convergence.
bool tangentSearch(const Spiral &s, const GEO_Point &a, double dx, double dy, double t,
                   LineHit &hit) {
  bool haveBest = false;
  double bestStep = 0.0;
  LineHit best{};
  for (int k = 0; k < kSearchSteps; ++k) {
    GEO_Point p{}, tp{};
    spiralPoint(s, t, p, tp);
    double tdx = tp.x - p.x, tdy = tp.y - p.y;
    double tl = 0.0, tt = 0.0;
    GEO_Point x{};
    int parallel = 0;
    // Replaces the spiral by its tangent at t and meets that with the line.
    GEO_ParametricXLine(&a, &dx, &dy, &p, &tdx, &tdy, &tl, &tt, &x, &parallel);
    if (parallel)
      return false;
    // The parameter tt is in multiples of the tangent vector, so it is scaled to a signed length
    // along the tangent.
    const double step = std::hypot(tdx, tdy) * tt;
    const LineHit here{tl, t, p, x};
    if (std::fabs(step) < 0.00001) {
      hit = here;
      return true;
    }
    if (!haveBest || std::fabs(step) < bestStep) {
      haveBest = true;
      bestStep = std::fabs(step);
      best = here;
    }
    // Treats the distance along the tangent as distance along the spiral: a step of 12 on a length
    // of 100 moves t by 0.12. Leaving the spiral ends the search without using the best iterate.
    t += step / s.length;
    if (t < 0.0 || t > 1.0)
      return false;
  }
  if (haveBest && bestStep < kBestTolerance) {
    hit = best;
    return true;
  }
  return false;
}

// March along the spiral from t towards the circle, forward (dir +1) or backward (-1).
bool circleMarch(const Spiral &s, const GEO_Point &centre, double radius, double t, int dir,
                 double &tHit, GEO_Point &hit) {
  bool haveBest = false;
  double bestE = 0.0, bestT = 0.0;
  GEO_Point bestP{};
  for (int k = 0; k < kMarchSteps; ++k) {
    GEO_Point p{}, tp{};
    spiralPoint(s, t, p, tp);
    // The gap to the circle cannot close faster than the distance travelled, so moving by e cannot
    // jump over the circle; the march stops at the first contact from its end.
    const double e = std::fabs(distance(p, centre) - radius);
    if (e < 0.00001) {
      tHit = t;
      hit = p;
      return true;
    }
    if (!haveBest || e < bestE) {
      haveBest = true;
      bestE = e;
      bestT = t;
      bestP = p;
    }
    t += dir * e / s.length;
    if (t < 0.0 || t > 1.0)
      return false;
  }
  if (haveBest && bestE < kBestTolerance) {
    tHit = bestT;
    hit = bestP;
    return true;
  }
  return false;
}

// One search of spiral a against spiral b (extended by its end tangents) from t.
// Stores into the outputs, in the caller's order when swapped.
void spiralSearch(const Spiral &a, const Spiral &b, double t, bool swapped, double *t1,
                  double *t2, GEO_Point *points, int *count) {
  auto store = [&](double ta, double tb, const GEO_Point &p) {
    // At most two hits are kept, so comparing with the first one is enough to catch a repeat. A tb
    // outside 0 to 1 lies on an extension of b and is no real intersection.
    if (*count >= 2 || (*count > 0 && distance(points[0], p) <= 0.001) || tb < 0.0 || tb > 1.0)
      return;
    // In a swapped search a is the caller's second spiral, so the two parameters trade places.
    t1[*count] = swapped ? tb : ta;
    t2[*count] = swapped ? ta : tb;
    points[*count] = p;
    ++*count;
  };
  bool haveBest = false;
  double bestStep = 0.0, bestT = 0.0, bestTb = 0.0;
  GEO_Point bestP{};
  for (int k = 0; k < kSearchSteps; ++k) {
    GEO_Point p{}, tp{};
    spiralPoint(a, t, p, tp);
    // At most two entries are ever filled: the line search yields up to two, and the extension
    // loop stops at two.
    double tl[4], tb[4];
    GEO_Point hits[4];
    int n = 0;
    GEO_LineXSpiral(1, &p, &tp, b.def, &b.start, &b.pi, &b.end, &b.r1, &b.r2, &b.length, tl, tb,
                    hits, &n);
    double ldx = tp.x - p.x, ldy = tp.y - p.y;
    // The tangent rays beyond b's start and beyond its end.
    for (int end = 0; end < 2 && n < 2; ++end) {
      const GEO_Point &o = end == 0 ? b.start : b.end;
      // Points outward from b, so a positive tRay is on the extension. The extensions keep the
      // iteration going when a's tangent misses b itself.
      double rdx = o.x - b.pi.x, rdy = o.y - b.pi.y;
      double tLine = 0.0, tRay = 0.0;
      GEO_Point x{};
      int parallel = 0;
      GEO_ParametricXLine(&p, &ldx, &ldy, &o, &rdx, &rdy, &tLine, &tRay, &x, &parallel);
      if (parallel || tRay <= 0.0)
        continue;
      bool repeated = false;
      for (int j = 0; j < n; ++j)
        repeated = repeated || GEO_DuplicatePoint(&x, &hits[j]);
      if (repeated)
        continue;
      // Continues b's parameter past its ends by distance over length: 15 beyond the end of a
      // spiral of 100 gives 1.15, and 15 before its start gives -0.15.
      const double along = tRay * std::hypot(rdx, rdy) / b.length;
      tl[n] = tLine;
      tb[n] = end == 0 ? -along : 1.0 + along;
      hits[n] = x;
      ++n;
    }
    if (n == 0)
      return;
    // Takes the crossing nearest to the current point along the tangent, which keeps the search
    // following one branch of b.
    int pick = 0;
    for (int j = 1; j < n; ++j)
      if (std::fabs(tl[j]) < std::fabs(tl[pick]))
        pick = j;
    const double step = std::hypot(ldx, ldy) * tl[pick];
    if (std::fabs(step) < 0.00001) {
      store(t, tb[pick], p);
      return;
    }
    if (!haveBest || std::fabs(step) < bestStep) {
      haveBest = true;
      bestStep = std::fabs(step);
      bestT = t;
      bestTb = tb[pick];
      bestP = p;
    }
    t += step / a.length;
    if (t < 0.0 || t > 1.0)
      return;
  }
  if (haveBest && bestStep < kBestTolerance)
    store(bestT, bestTb, bestP);
}

} // namespace

extern "C" {

// Lengths refer to the tangent at the layout end, and theta is in degrees. The return value is m,
// in degrees, for an arc definition spiral between two curves, and 0 otherwise.
double GEO_ParametersOfSpiral(double definition, double r1, double r2, double length,
                              double *theta, double *x, double *y, double *longTangent,
                              double *shortTangent, double *shift, double *k) {
  *theta = *x = *y = *longTangent = *shortTangent = *shift = *k = 0.0;
  // If one end is a tangent, rt takes it whichever way round the radii were passed, so the series
  // can start from the straight end. With two curves it starts at r1.
  const double rc = r2 >= 0.0001 ? r2 : r1;
  const double rt = r2 >= 0.0001 ? r1 : r2;
  const SpiralSeries s = spiralSeries(definition, rt, rc, length, length);
  *theta = s.theta;
  *x = s.x;
  *y = s.y;
  // Both tangents and the shift divide by or depend on the angle; for a spiral this flat they stay
  // 0, while theta, x and y are already set.
  if (s.theta < 0.0001)
    return 0.0;
  const double th = s.theta * kDegToRad;
  *longTangent = s.x - s.y * std::cos(th) / std::sin(th);
  *shortTangent = s.y / std::sin(th);
  if (definition > 0.0) {
    *shift = 0.001454 * length * s.theta;
    *k = length / 2.0 - 0.00000508 * length * s.theta * s.theta;
    return 0.0;
  }
  // For a spiral from a tangent the lines after this block extend the circle back until it is
  // parallel to the tangent. With x = 99.90, y = 3.331, an angle of 0.1 and a radius of 500, shift
  // is 0.833 and k is 49.98.
  if (rt >= 0.0001) {
    // In the layout frame the centres are (0, r1) and (x - r2 sin th, y + r2 cos th). num and den
    // are their differences, so m is the angle of the line of centres against the normal at the
    // start.
    const double num = s.x - r2 * std::sin(th);
    const double den = r1 - (r2 * std::cos(th) + s.y);
    const double m = (den != 0.0 ? std::atan(num / den) : std::copysign(std::numbers::pi / 2.0, num)) /
                     kDegToRad;
    const double cm = std::cos(m * kDegToRad);
    // With m at 90 degrees the cosine is only rounding noise; shift then keeps its 0.
    if (std::fabs(cm) > 1e-15)
      *shift = (s.y - r1 * (1.0 - cm) + r2 * (std::cos(th) - cm)) / cm;
    *k = 0.0;
    return m;
  }
  *shift = s.y - rc * (1.0 - std::cos(th));
  *k = s.x - rc * std::sin(th);
  return 0.0;
}

// With n = 1 gives the point at the fraction *t together with a point ahead of it on the tangent;
// with larger n gives evenly spaced points and leaves tangentPoint at (0, 0).
void GEO_PointsOnSpiral(int n, double definition, const GEO_Point *start, const GEO_Point *pi,
                        const GEO_Point *end, const double *r1, const double *r2,
                        const double *length, const double *t, GEO_Point *tangentPoint,
                        GEO_Point *points, int *count) {
  *count = 0;
  *tangentPoint = GEO_Point{0.0, 0.0};
  if (n <= 0)
    return;
  const double len = *length;
  const double step = n == 1 ? len * *t : len / (n - 1);
  // Layout begins at the end that meets a tangent. When r1 is a curve, even if r2 is one too, it
  // begins at the end point with the radii exchanged.
  const bool forward = *r1 < 0.0001;
  const GEO_Point &base = forward ? *start : *end;
  const GEO_Point &far = forward ? *end : *start;
  const double ra = forward ? *r1 : *r2;
  const double rb = forward ? *r2 : *r1;
  double d2 = 0.0;
  int side = 0;
  // y comes out of the series unsigned, so the side on which the far end lies decides which way it
  // is offset.
  GEO_Distance2ToLine(&base, pi, &far, &d2, &side);
  // Distances count from the base, yet points come out from start to end. For length 100 and n = 5
  // they run 0, 25, ... when forward and 100, 75, ... when laid out from the end.
  double dist = n == 1 ? (forward ? step : len - step) : (forward ? 0.0 : len);
  SpiralSeries last{};
  for (int k = 0; k < n; ++k) {
    last = spiralSeries(definition, ra, rb, len, dist);
    points[k] = offsetPoint(base, *pi, last.x, side * last.y);
    dist += forward ? step : -step;
  }
  *count = n;
  if (n != 1)
    return;
  const GEO_Point &pt = points[0];
  if (GEO_DuplicatePoint(&pt, start)) {
    *tangentPoint = *pi;
    return;
  }
  // Mirrors the PI through the end point, which gives a point ahead on the end tangent.
  if (GEO_DuplicatePoint(&pt, end)) {
    *tangentPoint = GEO_Point{2.0 * end->x - pi->x, 2.0 * end->y - pi->y};
    return;
  }
  const double th = last.theta * kDegToRad;
  // Here the cotangent below would blow up. The base tangent runs from the end back to the PI when
  // not forward, hence the reversed direction.
  if (std::fabs(std::sin(th)) < 1e-12) {
    // Tangent parallel to the base tangent: step along it in the direction of travel.
    double ux = 0.0, uy = 0.0, ul = 0.0;
    GEO_InverseLine(&base, pi, &ux, &uy, &ul);
    const double dir = forward ? 1.0 : -1.0;
    *tangentPoint = GEO_Point{pt.x + dir * ux, pt.y + dir * uy};
    return;
  }
  // q is where the tangent at the point meets the base tangent. Laid out from the start it lies
  // behind the point and is mirrored through it; laid out from the end it already lies ahead.
  const GEO_Point q = offsetPoint(base, *pi, last.x - last.y * std::cos(th) / std::sin(th), 0.0);
  *tangentPoint = forward ? GEO_Point{2.0 * pt.x - q.x, 2.0 * pt.y - q.y} : q;
}

// where is -1 when p lies before the start normal, 1 when it lies beyond the end normal or the
// spiral has no length, and 0 when the foot is on the spiral.
void GEO_PointOntoSpiral(double definition, const GEO_Point *start, const GEO_Point *pi,
                         const GEO_Point *end, const double *r1, const double *r2,
                         const double *length, const GEO_Point *p, double *t, GEO_Point *foot,
                         GEO_Point *tangentPoint, int *where) {
  *where = 0;
  const double len = *length;
  const GEO_Point beyondEnd{2.0 * end->x - pi->x, 2.0 * end->y - pi->y};
  double dStart = 0.0, dEnd = 0.0;
  const int sStart = sideOfNormal(*start, *pi, len, *p, dStart);
  // Looking from the end towards the PI reverses the direction of travel, and the negative offset
  // reverses the normal again, so +1 means beyond the end.
  const int sEnd = sideOfNormal(*end, *pi, -len, *p, dEnd);
  if (sEnd == 1 || len < 0.0001) {
    *t = 1.0;
    *foot = *end;
    *tangentPoint = beyondEnd;
    *where = 1;
    return;
  }
  if (sStart == -1) {
    *t = 0.0;
    *foot = *start;
    *tangentPoint = *pi;
    *where = -1;
    return;
  }
  // p lies exactly on the normal, so the end is a true foot and where stays 0.
  if (sStart == 0) {
    *t = 0.0;
    *foot = *start;
    *tangentPoint = *pi;
    return;
  }
  if (sEnd == 0) {
    *t = 1.0;
    *foot = *end;
    *tangentPoint = beyondEnd;
    return;
  }
  const Spiral s{definition, *start, *pi, *end, *r1, *r2, len};
  // Brackets the foot and interpolates by the distances of p from the normals at both ends.
  double lo = 0.0, hi = 1.0, dLo = dStart, dHi = dEnd;
  double u = 0.5;
  for (int k = 0; k < 22; ++k) {
    // foot, tangent and t are written together before u moves, so they still belong to one another
    // if the loop runs out.
    spiralPoint(s, u, *foot, *tangentPoint);
    *t = u;
    double d = 0.0;
    const int side = sideOfNormal(*foot, *tangentPoint, len, *p, d);
    if (side == 0)
      return;
    if (side == -1) {
      hi = u;
      dHi = d;
      // hi has just become u, so this moves back into the bracket in proportion to the distances:
      // u = 0.5, d = 10 and dLo = 30 give 0.5 - 0.5 * 10 / 40 = 0.375.
      u -= (hi - lo) * d / (d + dLo);
    } else {
      lo = u;
      dLo = d;
      u += (hi - lo) * d / (d + dHi);
    }
  }
}

// Searches from both ends of the spiral, so it finds at most two hits and the output arrays need
// room for two. tLine is 0 at a and 1 at b.
int GEO_LineXSpiral(int infinite, const GEO_Point *a, const GEO_Point *b, double definition,
                    const GEO_Point *start, const GEO_Point *pi, const GEO_Point *end,
                    const double *r1, const double *r2, const double *length, double *tLine,
                    double *tSpiral, GEO_Point *points, int *count) {
  *count = 0;
  if (*length < 0.0001)
    return 0;
  const Spiral s{definition, *start, *pi, *end, *r1, *r2, *length};
  GEO_Rect extents{};
  GEO_MinmaxLine(a, b, &extents);
  const double dx = b->x - a->x, dy = b->y - a->y;
  LineHit hit{};
  // The crossing lies on the line, so being inside the rectangle spanned by a and b puts it on the
  // segment. Any value of infinite other than 1 limits hits in this way.
  if (tangentSearch(s, *a, dx, dy, 0.0, hit) &&
      (infinite == 1 || GEO_PointInRect(&hit.crossing, &extents))) {
    tLine[0] = hit.tLine;
    tSpiral[0] = hit.tSpiral;
    points[0] = hit.point;
    *count = 1;
  }
  if (tangentSearch(s, *a, dx, dy, 1.0, hit)) {
    // Both searches can end at the same intersection; 0.001 is wide enough to cover hits taken
    // from a best iterate.
    if (*count > 0 && distance(points[0], hit.point) <= 0.001)
      return *count;
    if (infinite != 1 && !GEO_PointInRect(&hit.crossing, &extents))
      return *count;
    tLine[*count] = hit.tLine;
    tSpiral[*count] = hit.tSpiral;
    points[*count] = hit.point;
    ++*count;
  }
  return *count;
}

// Finds the first contact with the full circle from each end of the spiral, then keeps those that
// lie on the arc; at most two are returned.
int GEO_ArcXSpiral(int direction, const double *radius, const GEO_Point *arcStart,
                   const GEO_Point *centre, const GEO_Point *arcEnd, double definition,
                   const GEO_Point *start, const GEO_Point *pi, const GEO_Point *end,
                   const double *r1, const double *r2, const double *length, double *tSpiral,
                   GEO_Point *points, int *count) {
  *count = 0;
  if (*length < 0.0001)
    return 0;
  double tc = 0.0;
  GEO_Point foot{}, tangent{};
  int where = 0;
  GEO_PointOntoSpiral(definition, start, pi, end, r1, r2, length, centre, &tc, &foot, &tangent,
                      &where);
  // If even the foot nearest to the centre is outside the circle, the marches are skipped. This
  // holds only for a foot inside the spiral, hence the test on where.
  if (where == 0 && distance(foot, *centre) > *radius + 0.0001)
    return 0;
  const Spiral s{definition, *start, *pi, *end, *r1, *r2, *length};
  double t = 0.0;
  GEO_Point p{};
  if (circleMarch(s, *centre, *radius, 0.0, 1, t, p) &&
      GEO_PointInArc(direction, arcStart, centre, arcEnd, &p) == 1) {
    tSpiral[0] = t;
    points[0] = p;
    *count = 1;
  }
  if (circleMarch(s, *centre, *radius, 1.0, -1, t, p) &&
      (*count == 0 || distance(points[0], p) > 0.001) &&
      GEO_PointInArc(direction, arcStart, centre, arcEnd, &p) == 1) {
    tSpiral[*count] = t;
    points[*count] = p;
    ++*count;
  }
  return *count;
}

// Returns at most two hits, with t1 and t2 given in the caller's order whichever spiral was
// walked.
int GEO_SpiralXSpiral(double definition1, const GEO_Point *start1, const GEO_Point *pi1,
                      const GEO_Point *end1, const double *r11, const double *r21,
                      const double *length1, double definition2, const GEO_Point *start2,
                      const GEO_Point *pi2, const GEO_Point *end2, const double *r12,
                      const double *r22, const double *length2, double *t1, double *t2,
                      GEO_Point *points, int *count) {
  *count = 0;
  if (*length1 < 0.0001 || *length2 < 0.0001)
    return 0;
  const Spiral s1{definition1, *start1, *pi1, *end1, *r11, *r21, *length1};
  const Spiral s2{definition2, *start2, *pi2, *end2, *r12, *r22, *length2};
  spiralSearch(s1, s2, 0.0, false, t1, t2, points, count);
  spiralSearch(s1, s2, 1.0, false, t1, t2, points, count);
  // Walking along the second spiral is a fallback; it does not look for more hits once one has
  // been found.
  if (*count == 0) {
    spiralSearch(s2, s1, 0.0, true, t1, t2, points, count);
    spiralSearch(s2, s1, 1.0, true, t1, t2, points, count);
  }
  return *count;
}

// Replaces the spline by a chain of up to 39 chords and meets each with the spiral, so accuracy
// depends on how closely the chords follow the spline. Arrays need room for four hits.
int GEO_SpiralXOverhauserSpline(double definition, const GEO_Point *start, const GEO_Point *pi,
                                const GEO_Point *end, double r1, double r2, double length,
                                const GEO_Point3d *ctrl, double t0, double t1, double *tSpiral,
                                double *tSpline, GEO_Point *points, int *count) {
  *count = 0;
  GEO_Point samples[40];
  int n = 0;
  GEO_PointsOnOverhauserSpline(ctrl, 40, t0, t1, samples, &n);
  if (n < 2)
    return n;
  for (int i = 1; i < n && *count < 4; ++i) {
    double tl[2], ts[2];
    GEO_Point hit[2];
    int found = 0;
    GEO_LineXSpiral(0, &samples[i - 1], &samples[i], definition, start, pi, end, &r1, &r2,
                    &length, tl, ts, hit, &found);
    for (int k = 0; k < found && *count < 4; ++k) {
      // A hit at a shared sample point is found on both neighbouring chords; they are visited in
      // order, so comparing with the last stored point catches it.
      if (*count > 0 && GEO_DuplicatePoint(&hit[k], &points[*count - 1]))
        continue;
      tSpiral[*count] = ts[k];
      // Maps the chord and the position on it to the spline's range: with n = 40, t0 = 0 and t1 =
      // 1, the middle of chord 14 gives 13.5 / 39 = 0.346.
      tSpline[*count] = t0 + (i - 1 + tl[k]) * (t1 - t0) / (n - 1);
      points[*count] = hit[k];
      ++*count;
    }
  }
  // This is the number of spline samples; the number of hits is in *count.
  return n;
}

} // extern "C"
