// Uniform cubic B-spline spans and Overhauser spline spans.
#include <array>
#include <cmath>
#include <new>
#include <vector>

#include "fenlow.h"

namespace {

// Basis weights for evenly spaced parameters, kept per thread so that concurrent callers
// never share it.
struct BasisCache {
  std::vector<std::array<double, 4>> weights;
  int count = 1;
};
thread_local BasisCache cache;

// The four weights sum to 1 for every t, so moving all control points by an offset moves the curve
// by the same offset. At t = 0 they are 1/6, 2/3, 1/6 and 0: the span starts near ctrl[1] but
// generally not on it, and ctrl[3] has no influence there.
std::array<double, 4> basis(double t) {
  double u = 1 - t;
  double t2 = t * t, t3 = t2 * t;
  return {u * u * u / 6, t3 / 2 - t2 + 2.0 / 3.0, -t3 / 2 + (t2 + t) / 2 + 1.0 / 6.0, t3 / 6};
}

// Reads four consecutive control points and drops z. The weights need not sum to 1:
// GEO_SlopeOfBspline passes derivative weights and gets a vector back in the point type.
GEO_Point weighted(const std::array<double, 4> &w, const GEO_Point3d *c) {
  return {w[0] * c[0].x + w[1] * c[1].x + w[2] * c[2].x + w[3] * c[3].x,
          w[0] * c[0].y + w[1] * c[1].y + w[2] * c[2].y + w[3] * c[3].y};
}

GEO_Point plan(const GEO_Point3d &p) { return {p.x, p.y}; }

GEO_Point bsplineAt(const GEO_Point3d *ctrl, double t) { return weighted(basis(t), ctrl); }

int sideOf(const GEO_Point &a, const GEO_Point &b, const GEO_Point &p, double *d2) {
  int side = 0;
  GEO_Distance2ToLine(&a, &b, &p, d2, &side);
  return side;
}

// Compares with every stored point, not just the last, since one crossing can be found again from
// a different pair of chords.
bool alreadyStored(const GEO_Point *points, int count, const GEO_Point &p) {
  for (int i = 0; i < count; ++i)
    if (GEO_DuplicatePoint(&points[i], &p))
      return true;
  return false;
}

// Side of p against the normal of the span at s (+1 ahead, -1 behind, 0 on it) and the
// distance of p from that normal line.
// eval(t, point, dx, dy) gives the point and tangent vector of a span at a parameter.
template <class Evaluator>
int normalSide(const Evaluator &eval, double s, const GEO_Point &p, GEO_Point *at,
               double *dist) {
  double dx = 0, dy = 0;
  eval(s, at, &dx, &dy);
  // The tangent turned by a right angle gives a second point on the normal line. The order (n,
  // *at) in the call below fixes the sign, so swapping the two would exchange ahead and behind and
  // reverse the search in projectOntoSpan.
  GEO_Point n{at->x + dy, at->y - dx};
  double d2 = 0;
  int side = sideOf(n, *at, p, &d2);
  *dist = std::sqrt(d2);
  return side;
}

// Projection of p onto a span running from first (t = 0) to last (t = 1).
template <class Evaluator>
void projectOntoSpan(const Evaluator &eval, const GEO_Point &first, const GEO_Point &last,
                     const GEO_Point &p, double *t, GEO_Point *foot, int *where) {
  int lastWhere = 0;
  double lo = 0, hi = 0;
  bool bracket = false;
  // The span is tested in quarters, and the first one with p ahead of its start normal and behind
  // its end normal is taken. A p lying exactly on a quarter's normal ends the search at once with
  // that parameter.
  for (int i = 1; i <= 4 && !bracket; ++i) {
    double sa = (i - 1) / 4.0, sb = i / 4.0;
    GEO_Point pa{}, pb{};
    double da = 0, db = 0;
    int sideA = normalSide(eval, sa, p, &pa, &da);
    if (sideA == 0) {
      *t = sa;
      *foot = pa;
      *where = 0;
      return;
    }
    int sideB = normalSide(eval, sb, p, &pb, &db);
    if (sideB == 0) {
      *t = sb;
      *foot = pb;
      *where = 0;
      return;
    }
    if (sideA == 1 && sideB == -1) {
      lo = sa;
      hi = sb;
      bracket = true;
    } else {
      // Overwritten by each quarter, so when none brackets p, the last quarter decides. Here -1
      // reports p as before the span and 1 as beyond it, and the foot is then clamped to the
      // matching end.
      lastWhere = sideA == -1 ? -1 : 1;
    }
  }
  if (!bracket) {
    *where = lastWhere;
    if (lastWhere == -1) {
      *t = 0;
      *foot = first;
    } else {
      *t = 1;
      *foot = last;
    }
    return;
  }
  // False position between the two normals, with a step limit; the best estimate so far
  // is kept for the case the limit is reached.
  *where = 0;
  // The first trial is the midpoint, so one side of the bracket can be replaced before any
  // interpolation is done.
  double s = (lo + hi) / 2;
  double bestT = s, bestD = HUGE_VAL;
  GEO_Point bestFoot{};
  for (int step = 0; step < 100; ++step) {
    GEO_Point at{};
    double d = 0;
    int side = normalSide(eval, s, p, &at, &d);
    if (d < bestD) {
      bestD = d;
      bestT = s;
      bestFoot = at;
    }
    // The tolerance is a distance from the normal line in coordinate units, not a difference in t.
    // Passing this test also keeps d above zero for the division further down.
    if (side == 0 || d < 0.001) {
      *t = s;
      *foot = at;
      return;
    }
    // p behind the normal at s means the foot lies at a smaller parameter, so s becomes the upper
    // end; otherwise it becomes the lower end. The bracket must be updated before the other end is
    // evaluated.
    if (side == -1)
      hi = s;
    else
      lo = s;
    GEO_Point other{};
    double dOther = 0;
    normalSide(eval, side == -1 ? lo : hi, p, &other, &dOther);
    // Steps from the end just replaced towards the other, in proportion to the two distances. With
    // lo = 0.25, hi = 0.5 and s = 0.375, side -1 sets hi to 0.375; for d = 0.02 and dOther = 0.03
    // the step is 0.125 * 0.02 / 0.05 = 0.05, giving s = 0.325.
    s = s + side * (hi - lo) * d / (d + dOther);
  }
  *t = bestT;
  *foot = bestFoot;
}

// Direction and centre of the arc through a chord's ends and a spline point between them.
int localArc(const GEO_Point &a, const GEO_Point &m, const GEO_Point &b, GEO_Point *centre) {
  double d2 = 0;
  int dir = sideOf(b, a, m, &d2);
  *centre = a;
  if (dir != 0) {
    double r2 = 0;
    GEO_CircleThruTriangle(&a, &m, &b, centre, &r2);
  }
  return dir;
}

// Eleven samples make ten chords, each covering 0.1 in t. The factors 0.1 in the intersection
// functions depend on this number and must change with it.
constexpr int kBsplineSamples = 11;

// The parameter t is only a placeholder, as it is read for a single point alone. The result is
// false when the weight table could not be allocated, and the samples are then not filled.
bool sampleBspline(const GEO_Point3d *ctrl, GEO_Point *samples) {
  double t = 0;
  int count = 0;
  GEO_PointsOnBspline(kBsplineSamples, ctrl, &t, samples, &count);
  return count == kBsplineSamples;
}

// Works on a copy because the adjustment moves points in place, and the caller's control points
// are const.
void limitedControl(const GEO_Point3d *ctrl, std::array<GEO_Point3d, 4> &out) {
  for (size_t i = 0; i < 4; ++i)
    out[i] = ctrl[i];
  GEO_AdjustControlOfOverhauserSpline(out.data());
}

void overhauserEval(const GEO_OverhauserCoefs &c, double t, GEO_Point *p, double *dx,
                    double *dy) {
  GEO_PointOnOverhauserSpline(&c, t, p);
  GEO_SlopeOfOverhauserSpline(&c, t, dx, dy);
}

constexpr int kOverhauserSamples = 40;

// Stores one Overhauser chord result unless four are stored or it repeats the last one.
bool storeOverhauser(GEO_Point *points, int *count, const GEO_Point &p) {
  if (*count >= 4)
    return false;
  if (*count > 0 && GEO_DuplicatePoint(&points[*count - 1], &p))
    return false;
  points[*count] = p;
  return true;
}

} // namespace

extern "C" {

// For n of 2 or more the points are evenly spaced over the whole span and t is ignored; only n ==
// 1 reads *t. Repeated calls with the same n reuse the weight table, while a different n above 2
// rebuilds it. *count is 0 when nothing was produced.
void GEO_PointsOnBspline(int n, const GEO_Point3d *ctrl, const double *t, GEO_Point *points,
                         int *count) {
  *count = 0;
  if (n <= 0) {
    // Swapping with an empty vector gives the memory back, which clear() would not do. Only the
    // calling thread's table is released.
    std::vector<std::array<double, 4>>().swap(cache.weights);
    cache.count = 1;
    return;
  }
  if (n == 1) {
    points[0] = bsplineAt(ctrl, *t);
    *count = 1;
    return;
  }
  // Any table has t = 0 in its first row and t = 1 in its last, so the two ends can be served
  // without replacing a larger table. GEO_MinmaxBspline relies on this to leave the 11-sample
  // table in place.
  if (n == 2 && cache.weights.size() > 1) {
    points[0] = weighted(cache.weights.front(), ctrl);
    points[1] = weighted(cache.weights.back(), ctrl);
    *count = 2;
    return;
  }
  if (n != cache.count) {
    // The state is reset to "no table" before allocating, so after bad_alloc the count never
    // claims rows that do not exist and the next call tries again. The exception must not leave
    // this extern "C" function.
    cache.count = 1;
    std::vector<std::array<double, 4>>().swap(cache.weights);
    try {
      std::vector<std::array<double, 4>> fresh(static_cast<size_t>(n));
      for (int k = 0; k < n; ++k)
        fresh[static_cast<size_t>(k)] = basis(static_cast<double>(k) / (n - 1));
      cache.weights.swap(fresh);
    } catch (const std::bad_alloc &) {
      return;
    }
    cache.count = n;
  }
  for (int k = 0; k < n; ++k)
    points[k] = weighted(cache.weights[static_cast<size_t>(k)], ctrl);
  *count = n;
}

// The coordinate arrays are read from index 1 to 4; index 0 is not used. The weights are computed
// directly, so the cached table is neither read nor changed.
void GEO_BsplineXy(double t, const double *x, const double *y, double *xOut, double *yOut) {
  double u = 1 - t;
  double t2 = t * t, t3 = t2 * t;
  double w0 = u * u * u / 6;
  double w1 = t3 / 2 - t2 + 0.6666666666666;
  double w2 = -t3 / 2 + (t2 + t) / 2 + 0.1666666666666;
  double w3 = t3 / 6;
  *xOut = w0 * x[1] + w1 * x[2] + w2 * x[3] + w3 * x[4];
  *yOut = w0 * y[1] + w1 * y[2] + w2 * y[3] + w3 * y[4];
}

// Uses the derivatives of the basis weights with respect to t. They sum to 0, so the slope depends
// only on differences between control points. At t = 0 they are -1/2, 0, 1/2 and 0, which gives
// half of ctrl[2] - ctrl[0].
void GEO_SlopeOfBspline(const GEO_Point3d *ctrl, const double *t, double *dx, double *dy) {
  double s = *t, u = 1 - s;
  std::array<double, 4> w{-u * u / 2, 1.5 * s * s - 2 * s, -1.5 * s * s + s + 0.5, s * s / 2};
  GEO_Point d = weighted(w, ctrl);
  *dx = d.x;
  *dy = d.y;
}

// The two span ends with ctrl[1] and ctrl[2] are enough to bound the curve. In Bezier form the
// inner control points lie at one and two thirds of the way from ctrl[1] to ctrl[2], and a Bezier
// curve stays within the hull of its control points.
GEO_Rect *GEO_MinmaxBspline(const GEO_Point3d *ctrl, GEO_Rect *rect) {
  GEO_InitMinmaxRect(rect);
  GEO_Point c1 = plan(ctrl[1]), c2 = plan(ctrl[2]);
  GEO_UpdateMinmaxRect(&c1, rect);
  GEO_UpdateMinmaxRect(&c2, rect);
  GEO_Point ends[2];
  double t = 0;
  int count = 0;
  GEO_PointsOnBspline(2, ctrl, &t, ends, &count);
  for (int i = 0; i < count; ++i)
    GEO_UpdateMinmaxRect(&ends[i], rect);
  return GEO_AddTolRect(rect);
}

// Sums 19 chords between 20 samples, so the result approximates the arc length from below. Asking
// for 20 points replaces an 11-row weight table, which the next intersection call has to rebuild.
double GEO_LengthOfBspline(const GEO_Point3d *ctrl) {
  GEO_Point pts[20];
  double t = 0;
  int count = 0;
  GEO_PointsOnBspline(20, ctrl, &t, pts, &count);
  double length = 0;
  for (int i = 1; i < count; ++i)
    length += GEO_DistanceLine(&pts[i - 1], &pts[i]);
  return length;
}

void GEO_PointOntoBspline(const GEO_Point3d *ctrl, const GEO_Point *p, double *t,
                          GEO_Point *foot, int *where) {
  auto eval = [ctrl](double s, GEO_Point *at, double *dx, double *dy) {
    *at = bsplineAt(ctrl, s);
    GEO_SlopeOfBspline(ctrl, &s, dx, dy);
  };
  projectOntoSpan(eval, plan(ctrl[1]), plan(ctrl[2]), *p, t, foot, where);
}

// Each chord hit is refined: the spline point at the hit and the chord's ends define a local arc,
// and the line is intersected with that arc instead. At most three results are stored, as many as
// a line can cross a cubic, so the output arrays need room for three.
void GEO_LineXBspline(const GEO_Point *a, const GEO_Point *b, const GEO_Point3d *ctrl,
                      double *tLine, double *tSpline, GEO_Point *points, int *count) {
  *count = 0;
  GEO_Point s[kBsplineSamples];
  if (!sampleBspline(ctrl, s))
    return;
  for (int k = 0; k + 1 < kBsplineSamples && *count < 3; ++k) {
    double tc[2], tl[2];
    GEO_Point px[2];
    int n = 0;
    GEO_LineXLine(&s[k], &s[k + 1], a, b, tc, tl, px, &n);
    for (int i = 0; i < n && *count < 3; ++i) {
      // Chord k covers t from 0.1 * k to 0.1 * (k + 1). A hit at 0.4 of chord 3 gives t = 0.3 +
      // 0.04 = 0.34.
      GEO_Point m = bsplineAt(ctrl, 0.1 * k + 0.1 * tc[i]);
      GEO_Point centre{};
      int dir = localArc(s[k], m, s[k + 1], &centre);
      double ta[2];
      GEO_Point pa[2];
      int na = 0;
      GEO_LineXArc(a, b, dir, &s[k], &centre, &s[k + 1], ta, pa, &na);
      for (int j = 0; j < na && *count < 3; ++j) {
        // Neighbouring chords may find the same crossing.
        if (alreadyStored(points, *count, pa[j]))
          continue;
        tLine[*count] = ta[j];
        // The parameter is taken again from the refined point's position along the chord, since
        // the arc crossing can differ from the chord crossing that led to it.
        tSpline[*count] = 0.1 * k + 0.1 * GEO_TOnLine(&s[k], &s[k + 1], &pa[j]);
        points[*count] = pa[j];
        ++*count;
      }
    }
  }
}

// Follows the scheme of GEO_LineXBspline with an arc in place of the line, storing up to four
// points. Chords outside arcRect are skipped before the costlier tests, so a rectangle that does
// not cover the whole arc loses crossings.
void GEO_ArcXBspline(int direction, const GEO_Point *start, const GEO_Point *centre,
                     const GEO_Point *end, const GEO_Rect *arcRect, const GEO_Point3d *ctrl,
                     double *tSpline, GEO_Point *points, int *count) {
  *count = 0;
  GEO_Point s[kBsplineSamples];
  if (!sampleBspline(ctrl, s))
    return;
  for (int k = 0; k + 1 < kBsplineSamples && *count < 4; ++k) {
    if (GEO_LineOutRect(&s[k], &s[k + 1], arcRect))
      continue;
    double tc[2];
    GEO_Point px[2];
    int n = 0;
    GEO_LineXArc(&s[k], &s[k + 1], direction, start, centre, end, tc, px, &n);
    for (int i = 0; i < n && *count < 4; ++i) {
      GEO_Point m = bsplineAt(ctrl, 0.1 * k + 0.1 * tc[i]);
      GEO_Point lc{};
      int dir = localArc(s[k], m, s[k + 1], &lc);
      GEO_Point pa[4];
      int na = 0;
      GEO_ArcXArc(dir, &s[k], &lc, &s[k + 1], direction, start, centre, end, pa, &na);
      for (int j = 0; j < na && *count < 4; ++j) {
        // A repeated point is skipped before anything is written, which keeps tSpline and points
        // aligned by index.
        if (alreadyStored(points, *count, pa[j]))
          continue;
        tSpline[*count] = 0.1 * k + 0.1 * GEO_TOnLine(&s[k], &s[k + 1], &pa[j]);
        points[*count] = pa[j];
        ++*count;
      }
    }
  }
}

// Both spans are sampled once, then chords are compared pairwise. The box of the second span
// discards chords of the first, and the box of each remaining chord discards chords of the second.
// A surviving pair that crosses is replaced by two local arcs, whose intersections are stored, up
// to four.
void GEO_BsplineXBspline(const GEO_Point3d *ctrl1, const GEO_Point3d *ctrl2, double *t1,
                         double *t2, GEO_Point *points, int *count) {
  *count = 0;
  GEO_Point s1[kBsplineSamples], s2[kBsplineSamples];
  if (!sampleBspline(ctrl1, s1) || !sampleBspline(ctrl2, s2))
    return;
  GEO_Rect rect2;
  GEO_MinmaxBspline(ctrl2, &rect2);
  for (int k = 0; k + 1 < kBsplineSamples && *count < 4; ++k) {
    if (GEO_LineOutRect(&s1[k], &s1[k + 1], &rect2))
      continue;
    GEO_Rect chordRect;
    GEO_MinmaxLine(&s1[k], &s1[k + 1], &chordRect);
    for (int j = 0; j + 1 < kBsplineSamples && *count < 4; ++j) {
      if (GEO_LineOutRect(&s2[j], &s2[j + 1], &chordRect))
        continue;
      double ta[2], tb[2];
      GEO_Point px[2];
      int n = 0;
      GEO_LineXLine(&s1[k], &s1[k + 1], &s2[j], &s2[j + 1], ta, tb, px, &n);
      for (int i = 0; i < n && *count < 4; ++i) {
        GEO_Point m1 = bsplineAt(ctrl1, 0.1 * k + 0.1 * ta[i]);
        GEO_Point m2 = bsplineAt(ctrl2, 0.1 * j + 0.1 * tb[i]);
        GEO_Point c1{}, c2{};
        int d1 = localArc(s1[k], m1, s1[k + 1], &c1);
        int d2 = localArc(s2[j], m2, s2[j + 1], &c2);
        GEO_Point pa[4];
        int na = 0;
        GEO_ArcXArc(d1, &s1[k], &c1, &s1[k + 1], d2, &s2[j], &c2, &s2[j + 1], pa, &na);
        for (int q = 0; q < na && *count < 4; ++q) {
          if (alreadyStored(points, *count, pa[q]))
            continue;
          t1[*count] = 0.1 * k + 0.1 * GEO_TOnLine(&s1[k], &s1[k + 1], &pa[q]);
          t2[*count] = 0.1 * j + 0.1 * GEO_TOnLine(&s2[j], &s2[j + 1], &pa[q]);
          points[*count] = pa[q];
          ++*count;
        }
      }
    }
  }
}

// Pulls an outer control point towards its inner neighbour when it is more than four times as far
// away as the middle points are from each other. With c = 10 and an outer point at 60, f = 40 / 60
// and the new distance is 40. The direction and z stay unchanged.
void GEO_AdjustControlOfOverhauserSpline(GEO_Point3d *ctrl) {
  GEO_Point c1 = plan(ctrl[1]), c2 = plan(ctrl[2]);
  double c = GEO_DistanceLine(&c1, &c2);
  // With nearly coincident middle points the limit would shrink to almost nothing and pull the
  // outer points onto them, so the input is left alone.
  if (c < 0.0001)
    return;
  auto limit = [c](GEO_Point3d &outer, const GEO_Point &inner) {
    GEO_Point o = plan(outer);
    double d = GEO_DistanceLine(&inner, &o);
    if (d > 4 * c) {
      double f = 4 * c / d;
      outer.x = inner.x + (outer.x - inner.x) * f;
      outer.y = inner.y + (outer.y - inner.y) * f;
    }
  };
  limit(ctrl[0], c1);
  limit(ctrl[3], c2);
}

// Builds two parabolas from the limited control points: a through points 0, 1, 2 and b through
// points 1, 2, 3, each reached at parameter 0, 0.5 and 1. For values 0, 1, 4 the coefficients are
// 0, 0, 4, which gives 1 at 0.5 and 4 at 1.
void GEO_ParametersOfOverhauserSpline(const GEO_Point3d *ctrl, GEO_OverhauserCoefs *coefs) {
  std::array<GEO_Point3d, 4> p{};
  limitedControl(ctrl, p);
  coefs->a0x = p[0].x;
  coefs->a1x = 4 * p[1].x - 3 * p[0].x - p[2].x;
  coefs->a2x = 2 * p[2].x - 4 * p[1].x + 2 * p[0].x;
  coefs->a0y = p[0].y;
  coefs->a1y = 4 * p[1].y - 3 * p[0].y - p[2].y;
  coefs->a2y = 2 * p[2].y - 4 * p[1].y + 2 * p[0].y;
  coefs->b0x = p[1].x;
  coefs->b1x = 4 * p[2].x - 3 * p[1].x - p[3].x;
  coefs->b2x = 2 * p[3].x - 4 * p[2].x + 2 * p[1].x;
  coefs->b0y = p[1].y;
  coefs->b1y = 4 * p[2].y - 3 * p[1].y - p[3].y;
  coefs->b2y = 2 * p[3].y - 4 * p[2].y + 2 * p[1].y;
}

void GEO_PointOnOverhauserSpline(const GEO_OverhauserCoefs *coefs, double t, GEO_Point *point) {
  const GEO_OverhauserCoefs &c = *coefs;
  // The span uses the second half of parabola a and the first half of b, both running from ctrl[1]
  // to ctrl[2]. The linear blend starts entirely on a and ends entirely on b, so the curve passes
  // through both middle points.
  double u = 0.5 + t / 2, v = t / 2;
  double ax = c.a0x + c.a1x * u + c.a2x * u * u, ay = c.a0y + c.a1y * u + c.a2y * u * u;
  double bx = c.b0x + c.b1x * v + c.b2x * v * v, by = c.b0y + c.b1y * v + c.b2y * v * v;
  point->x = (1 - t) * ax + t * bx;
  point->y = (1 - t) * ay + t * by;
}

// This is the derivative of the blended cubic with respect to t, multiplied out from both
// parabolas and their blend weights. It must change together with GEO_PointOnOverhauserSpline. At
// t = 0 it equals half the difference between control points 2 and 0 after limiting.
void GEO_SlopeOfOverhauserSpline(const GEO_OverhauserCoefs *coefs, double t, double *dx,
                                 double *dy) {
  const GEO_OverhauserCoefs &c = *coefs;
  *dx = t * t * 0.75 * (c.b2x - c.a2x) + t * (c.b1x - c.a2x / 2 - c.a1x) +
        (c.b0x + c.a2x / 4 - c.a0x);
  *dy = t * t * 0.75 * (c.b2y - c.a2y) + t * (c.b1y - c.a2y / 2 - c.a1y) +
        (c.b0y + c.a2y / 4 - c.a0y);
}

// May return fewer points than requested: coincident middle points or a straight span give at most
// two. Callers must use *count rather than n, both for looping and for converting a chord index to
// a parameter.
void GEO_PointsOnOverhauserSpline(const GEO_Point3d *ctrl, int n, double t0, double t1,
                                  GEO_Point *points, int *count) {
  *count = 0;
  if (n < 1)
    return;
  GEO_Point c0 = plan(ctrl[0]), c1 = plan(ctrl[1]), c2 = plan(ctrl[2]), c3 = plan(ctrl[3]);
  if (GEO_DuplicatePoint(&c1, &c2)) {
    points[0] = c1;
    if (n >= 2)
      points[1] = c2;
    *count = n >= 2 ? 2 : 1;
    return;
  }
  double d2 = 0;
  // Both outer points lie on the line through the middle ones, so the span is straight and its two
  // end points describe it. The distance d2 is not needed, only the side.
  if (sideOf(c1, c2, c0, &d2) == 0 && sideOf(c1, c2, c3, &d2) == 0) {
    GEO_PointOnLine(&c1, &c2, &t0, &points[0]);
    if (n >= 2)
      GEO_PointOnLine(&c1, &c2, &t1, &points[1]);
    *count = n >= 2 ? 2 : 1;
    return;
  }
  GEO_OverhauserCoefs coefs;
  GEO_ParametersOfOverhauserSpline(ctrl, &coefs);
  for (int k = 0; k < n; ++k) {
    // A single point is taken at t0, which also avoids dividing by n - 1 = 0.
    double t = n == 1 ? t0 : t0 + k * (t1 - t0) / (n - 1);
    GEO_PointOnOverhauserSpline(&coefs, t, &points[k]);
  }
  *count = n;
}

double GEO_LengthOfOverhauserSpline(const GEO_Point3d *ctrl) {
  GEO_Point pts[kOverhauserSamples];
  int count = 0;
  GEO_PointsOnOverhauserSpline(ctrl, kOverhauserSamples, 0, 1, pts, &count);
  double length = 0;
  for (int i = 1; i < count; ++i)
    length += GEO_DistanceLine(&pts[i - 1], &pts[i]);
  return length;
}

// The box comes from samples because the control points do not bound this curve: it passes through
// the middle ones and can bulge beyond them.
GEO_Rect *GEO_MinmaxOfOverhauserSpline(const GEO_Point3d *ctrl, GEO_Rect *rect) {
  GEO_Point pts[kOverhauserSamples];
  int count = 0;
  GEO_PointsOnOverhauserSpline(ctrl, kOverhauserSamples, 0, 1, pts, &count);
  GEO_InitMinmaxRect(rect);
  for (int i = 0; i < count; ++i)
    GEO_UpdateMinmaxRect(&pts[i], rect);
  return GEO_AddTolRect(rect);
}

void GEO_PointOntoOverhauserSpline(const GEO_Point3d *ctrl, const GEO_Point *p, double *t,
                                   GEO_Point *foot, int *where) {
  GEO_Point c1 = plan(ctrl[1]), c2 = plan(ctrl[2]);
  // Coincident middle points leave no span to search, so the shared point is returned as a regular
  // foot.
  if (GEO_DuplicatePoint(&c1, &c2)) {
    *t = 0;
    *foot = c1;
    *where = 0;
    return;
  }
  GEO_OverhauserCoefs coefs;
  GEO_ParametersOfOverhauserSpline(ctrl, &coefs);
  // Capturing by reference is enough, as the evaluator is used only while coefs is still in scope.
  auto eval = [&coefs](double s, GEO_Point *at, double *dx, double *dy) {
    overhauserEval(coefs, s, at, dx, dy);
  };
  projectOntoSpan(eval, c1, c2, *p, t, foot, where);
}

// The return value is the number of samples used, not the number of crossings, which goes to
// *count. Crossings are taken directly on the chords, without the arc refinement used for
// B-splines. Only the part of the spline from t0 to t1 is examined.
int GEO_LineXOverhauserSpline(const GEO_Point *a, const GEO_Point *b, const GEO_Point3d *ctrl,
                              double t0, double t1, double *tLine, double *tSpline,
                              GEO_Point *points, int *count) {
  *count = 0;
  GEO_Point s[kOverhauserSamples];
  int samples = 0;
  GEO_PointsOnOverhauserSpline(ctrl, kOverhauserSamples, t0, t1, s, &samples);
  if (samples < 2)
    return samples;
  for (int i = 1; i < samples && *count < 4; ++i) {
    double tc[2], tl[2];
    GEO_Point px[2];
    int n = 0;
    GEO_LineXLine(&s[i - 1], &s[i], a, b, tc, tl, px, &n);
    for (int j = 0; j < n; ++j) {
      if (!storeOverhauser(points, count, px[j]))
        continue;
      tLine[*count] = tl[j];
      // Dividing by samples - 1 handles curved and straight spans alike. With 40 samples, t0 = 0,
      // t1 = 1, i = 20 and tc = 0.5, the result is 19.5 / 39 = 0.5; a straight span has one chord,
      // so tc is scaled directly to t0..t1.
      tSpline[*count] = t0 + (i - 1 + tc[j]) * (t1 - t0) / (samples - 1);
      ++*count;
    }
  }
  return samples;
}

int GEO_ArcXOverhauserSpline(int direction, const GEO_Point *start, const GEO_Point *centre,
                             const GEO_Point *end, const GEO_Point3d *ctrl, double t0,
                             double t1, double *tSpline, GEO_Point *points, int *count) {
  *count = 0;
  GEO_Point s[kOverhauserSamples];
  int samples = 0;
  GEO_PointsOnOverhauserSpline(ctrl, kOverhauserSamples, t0, t1, s, &samples);
  if (samples < 2)
    return samples;
  for (int i = 1; i < samples && *count < 4; ++i) {
    double tc[2];
    GEO_Point px[2];
    int n = 0;
    GEO_LineXArc(&s[i - 1], &s[i], direction, start, centre, end, tc, px, &n);
    // This loop has no limit of its own; storeOverhauser refuses further points once four are
    // stored.
    for (int j = 0; j < n; ++j) {
      if (!storeOverhauser(points, count, px[j]))
        continue;
      tSpline[*count] = t0 + (i - 1 + tc[j]) * (t1 - t0) / (samples - 1);
      ++*count;
    }
  }
  return samples;
}

// Each chord of the Overhauser spline is passed as the line to GEO_LineXBspline, so the B-spline
// side gets the arc refinement and the Overhauser side stays polygonal. The range t0 to t1 applies
// to the Overhauser spline only.
int GEO_BsplineXOverhauserSpline(const GEO_Point3d *ctrlBspline,
                                 const GEO_Point3d *ctrlOverhauser, double t0, double t1,
                                 double *tBspline, double *tOverhauser, GEO_Point *points,
                                 int *count) {
  *count = 0;
  GEO_Point s[kOverhauserSamples];
  int samples = 0;
  GEO_PointsOnOverhauserSpline(ctrlOverhauser, kOverhauserSamples, t0, t1, s, &samples);
  if (samples < 2)
    return samples;
  for (int i = 1; i < samples && *count < 4; ++i) {
    // Three entries match the most that GEO_LineXBspline stores in one call.
    double tc[3], tb[3];
    GEO_Point px[3];
    int n = 0;
    GEO_LineXBspline(&s[i - 1], &s[i], ctrlBspline, tc, tb, px, &n);
    for (int j = 0; j < n; ++j) {
      if (!storeOverhauser(points, count, px[j]))
        continue;
      tBspline[*count] = tb[j];
      tOverhauser[*count] = t0 + (i - 1 + tc[j]) * (t1 - t0) / (samples - 1);
      ++*count;
    }
  }
  return samples;
}

// The second spline is cut into chords over t0 to t1, and each chord is intersected with the first
// spline over its full range 0 to 1. The first spline is sampled anew for each chord, so the cost
// grows with the product of the two sample counts.
int GEO_OverhauserSplineXOverhauserSpline(const GEO_Point3d *ctrlFirst,
                                          const GEO_Point3d *ctrlSecond, double t0, double t1,
                                          double *tFirst, double *tSecond, GEO_Point *points,
                                          int *count) {
  *count = 0;
  GEO_Point s[kOverhauserSamples];
  int samples = 0;
  GEO_PointsOnOverhauserSpline(ctrlSecond, kOverhauserSamples, t0, t1, s, &samples);
  if (samples < 2)
    return samples;
  for (int i = 1; i < samples && *count < 4; ++i) {
    // Four entries match the limit that storeOverhauser enforces inside GEO_LineXOverhauserSpline.
    double tc[4], tf[4];
    GEO_Point px[4];
    int n = 0;
    GEO_LineXOverhauserSpline(&s[i - 1], &s[i], ctrlFirst, 0, 1, tc, tf, px, &n);
    for (int j = 0; j < n; ++j) {
      if (!storeOverhauser(points, count, px[j]))
        continue;
      tFirst[*count] = tf[j];
      tSecond[*count] = t0 + (i - 1 + tc[j]) * (t1 - t0) / (samples - 1);
      ++*count;
    }
  }
  return samples;
}

} // extern "C"
