// Pline builders: circles, ellipses, the thinning filter and the spiral part positions.
#include "core/records/plbuild.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/records/curve_records.h"
#include "core/records/views.h"
#include "core/records/plines.h"
#include "core/records/rec.h"
#include "core/runtime/settings.h"
#include "fenlow.h"

using namespace corvex;
using namespace corvex::curves;

namespace {

bool Duplicate(double x1, double y1, double x2, double y2) {
  GEO_Point a{x1, y1}, b{x2, y2};
  return GEO_DuplicatePoint(&a, &b) != 0;
}

// dntype_PlineGetCpXY fills slot 0 and up to 255 vertices from slot 1 and is not told the array
// size, so a buffer needs at least 256 entries.
constexpr int kCpVertexSlots = 260;

} // namespace

// Subtracting before adding keeps a large step from overflowing. With limit 101 and step 20,
// current 50 gives 70 and current 90 gives 101.
int dntype_StepCapped(int limit, int step, int current) { return current + std::min(step, limit - current); }

// Shifts the three arrays in parallel by one place, wrapping round: negative moves each value one
// index down, positive one up, and zero leaves them alone.
void dntype_RotateArrays3(double *a, double *b, double *c, int count, int direction) {
  if (count < 2)
    return;
  for (double *v : {a, b, c}) {
    if (direction < 0)
      std::rotate(v, v + 1, v + count);
    else if (direction > 0)
      std::rotate(v, v + count - 1, v + count);
  }
}

// ---- Filter

void dntype_PlineFilterEmit(int layer, int32_t *output, int *emitted, double x, double y, double z,
                            double remembered[3], double elevation, int32_t *error) {
  // A pline needs two points to exist, so the first one waits in remembered until a distinct
  // second one arrives.
  if (*emitted == 0) {
    remembered[0] = x, remembered[1] = y, remembered[2] = z;
    *emitted = 1;
    return;
  }
  if (*output && dntype_PlineCpCount(*output) >= kMaxControlPoints)
    *output = 0; // full: the next point starts a new pline from the remembered one
  // Also reached after a full pline was let go. The new one then begins at the remembered point,
  // so the two plines join without a gap. A repeat of that point is dropped and leaves the count
  // unchanged.
  if (!*output) {
    if (Duplicate(x, y, remembered[0], remembered[1]))
      return;
    int32_t e = 0;
    *output = dntype_NewPlineRec(layer, remembered[0], remembered[1], x, y, &e);
    // A failure that gives no code is still reported as 1, because the caller's loop stops only on
    // a nonzero error.
    if (!*output) {
      SetError(error, e ? e : 1);
      return;
    }
    PlineOf(*output)->elevation = elevation;
  } else {
    int32_t e = 0;
    if (!dntype_PlineAddCp(*output, kMaxControlPoints + 1, x, y, &e)) {
      SetError(error, e ? e : 1);
      return;
    }
  }
  remembered[0] = x, remembered[1] = y, remembered[2] = z;
  ++*emitted;
}

// Flattens the source into one list of points, passes each through GEO_PointBreaksFilter against
// the points accepted before it, and emits the survivors to new plines on `layer`. The source
// record is only read.
int dntype_PlineFilter(int32_t record, double lengthTol, double offsetTol, int32_t *error, int layer) {
  PlineBody *pl = PlineOf(record);
  if (!pl || pl->h.count < 2)
    return 0;
  const double elevation = pl->elevation;
  const int count = pl->h.count;
  // The point stream of the source.
  std::vector<double> sx, sy;
  std::vector<double> vx(kCpVertexSlots), vy(kCpVertexSlots);
  for (int i = 1; i <= count; ++i) {
    pl = PlineOf(record);
    // codes holds a kind and a pair count per control point, so this is the kind of the last but
    // one: with 5 control points, codes[6] belongs to number 4.
    if (i == count && count > 1 && pl->codes[2 * static_cast<std::size_t>(count - 2)] == CP_SPLINE)
      break; // the last B-spline span already ends on it
    int kind = 0, n = 0;
    dntype_PlineGetCpXY(1, record, i, &kind, vx.data(), vy.data(), &n);
    // A control point without stored vertices reports n = 0 but still has its own position in slot
    // 1, hence at least one pass.
    for (int k = 1; k <= std::max(n, 1); ++k) {
      double x = vx[static_cast<std::size_t>(k)], y = vy[static_cast<std::size_t>(k)];
      if (k > 1 && !sx.empty() && Duplicate(x, y, sx.back(), sy.back()))
        continue;
      sx.push_back(x);
      sy.push_back(y);
    }
  }

  // Window for the filter: accepted points sit in slots 1 to h and the candidate goes to h + 1.
  // Slot 0 only takes what the rotation pushes out.
  double wx[4] = {}, wy[4] = {}, wz[4] = {elevation, elevation, elevation, elevation};
  int h = 0;
  bool holding = false;
  double hx = 0, hy = 0;
  int32_t output = 0;
  int emitted = 0;
  double remembered[3] = {};
  int32_t e = 0;
  auto emit = [&](double x, double y) {
    dntype_PlineFilterEmit(layer, &output, &emitted, x, y, elevation, remembered, elevation, &e);
  };
  for (std::size_t k = 0; k < sx.size() && !e; ++k) {
    wx[h + 1] = sx[k];
    wy[h + 1] = sy[k];
    wz[h + 1] = elevation;
    int accepted = 0;
    GEO_PointBreaksFilter("C", lengthTol, offsetTol, 0.0001, 10000000.0, 0.0, -9.99e29, 9.99e8, wx, wy,
                          wz, h, &accepted);
    // Only the latest rejected point is held, and the next candidate overwrites its slot in the
    // window.
    if (!accepted) {
      holding = true;
      hx = sx[k], hy = sy[k];
      continue;
    }
    // The point just before a break is needed to keep the shape. If P1 and P2 are accepted, P3 and
    // P4 rejected and P5 accepted, the output is P1, P2, P4, P5, and P4 replaces P2 in the window
    // as the point before P5.
    if (holding) {
      emit(hx, hy);
      wx[h] = hx, wy[h] = hy, wz[h] = elevation;
      holding = false;
    }
    if (!e)
      emit(sx[k], sy[k]);
    // Drops the oldest point: slots 2 and 3 move to 1 and 2, which frees slot 3 for the next
    // candidate.
    if (++h == 3) {
      dntype_RotateArrays3(wx, wy, wz, 4, -1);
      h = 2;
    }
  }
  // The last point closes the copy unless it is there already.
  if (!e && output && !sx.empty()) {
    double lx = 0, ly = 0;
    dntype_PlineGetCp(output, dntype_PlineCpCount(output), &lx, &ly);
    if (!Duplicate(lx, ly, sx.back(), sy.back()))
      dntype_PlineAddCp(output, kMaxControlPoints + 1, sx.back(), sy.back(), &e);
  }
  if (e) {
    SetError(error, e);
    return -1;
  }
  return 0;
}

// ---- Circle and ellipse

int32_t dntype_CreatePlineCircle(double x, double y, double radius, int layer, int32_t *error) {
  // Distance from the centre to a corner of the square around the circle: radius 10 gives 14.142.
  // A radius too small to draw returns 0 without setting an error.
  const double d = std::fabs(radius / std::cos(45.0 * 0.017453292519943295));
  if (d < 0.0001)
    return 0;
  double px[6], py[6];
  const double north = 0.0;
  GEO_Traverse(&x, &y, &north, &radius, &px[0], &py[0]);
  for (int k = 0; k < 4; ++k) {
    const double az = 45.0 + 90.0 * k;
    GEO_Traverse(&x, &y, &az, &d, &px[k + 1], &py[k + 1]);
  }
  // Six control points: the north point, the four corners and the north point again. Only the
  // corners, numbers 2 to 5, become arcs; the ends stay plain where the circle closes.
  px[5] = px[0], py[5] = py[0];
  int32_t e = 0;
  int32_t r = dntype_NewPlineRec(layer, px[0], py[0], px[1], py[1], &e);
  for (int k = 2; k < 6 && r && !e; ++k)
    dntype_PlineAddCp(r, k + 1, px[k], py[k], &e);
  const double params[kCurveParams] = {d, 0, 0, 0, 0, 0, 0};
  for (int i = 2; i <= 5 && r && !e; ++i)
    dntype_PlineAddCurveCp(r, i, CP_ARC, params, &e);
  if (!r || e) {
    SetError(error, e ? e : 1);
    return 0;
  }
  return r;
}

int32_t dntype_CreatePlineEllipse(double cx, double cy, double a, double ratio, double rotation,
                                  double start, double end, int view, int layer) {
  // The ratio is a to b: a = 10 with ratio 2 gives b = 5. A ratio of 0 counts as 1 and gives a
  // circle.
  const double b = a / (ratio == 0.0 ? 1.0 : ratio);
  GEO_ThreesixtyAngle(&start);
  GEO_ThreesixtyAngle(&end);
  if (std::fabs(start) < 0.0001)
    start = 0;
  if (std::fabs(end) < 0.0001)
    end = 0;
  // Equal angles mean the whole ellipse. An arc passing 0 is unrolled so that end exceeds start:
  // 300 to 60 becomes 300 to 420.
  if (start == end) {
    start = 0;
    end = 360;
  } else if (end < start) {
    end += 360;
  }
  const double step = (end - start) / 100.0;
  if (step <= 0)
    return 0;
  rotation += 90.0;
  int32_t r = 0, e = 0;
  double firstX = 0, firstY = 0;
  int made = 0;
  // Runs from end down to start in 100 steps, giving 101 points. The small allowance keeps the
  // start point when repeated subtraction lands slightly below it, and the count bounds the loop.
  for (double angle = end; angle >= start - 0.0001 && made < 102 && !e; angle -= step) {
    const double t = angle * 0.017453292519943295;
    double ex = cx + a * std::cos(t), ey = cy + b * std::sin(t);
    double az = 0, dist = 0;
    // As azimuth and distance from the centre, the point can be rotated by a plain addition before
    // it is laid out in the view.
    GEO_Inverse(&cx, &cy, &ex, &ey, &az, &dist);
    double x = 0, y = 0;
    plot_ViewTraverse(view, cx, cy, az + rotation, dist, &x, &y);
    if (made == 0) {
      firstX = x, firstY = y;
    } else if (made == 1) {
      r = dntype_NewPlineRec(layer, firstX, firstY, x, y, &e);
    } else if (r) {
      dntype_PlineAddCp(r, kMaxControlPoints + 1, x, y, &e);
    }
    ++made;
  }
  if (r) {
    // Only the view bits are replaced; the other flags of the new record are kept.
    RecordFlagWord f = rec_GetFlags(r);
    f = static_cast<RecordFlagWord>((f & ~flag::kViewMask) | ((view & 7) << flag::kViewShift));
    rec_SetFlags(r, f);
  }
  return r;
}

// ---- Spiral part positions

namespace {

// The last vertex of the span before control point i and the first of the span after it.
bool Neighbours(int32_t record, int i, GEO_Point *back, GEO_Point *pi, GEO_Point *ahead) {
  const int count = dntype_PlineCpCount(record);
  // The first and last control points lack a neighbour on one side, so they have no parts to
  // place.
  if (i <= 1 || i >= count)
    return false;
  std::vector<double> xs(kCpVertexSlots), ys(kCpVertexSlots);
  int kind = 0, n = 0;
  dntype_PlineGetCpXY(0, record, i - 1, &kind, xs.data(), ys.data(), &n);
  // With `all` 0 the call returns just the first and last vertex, the last in slot 2. With one
  // vertex or none, slot 1 holds the vertex or the control point itself.
  const int lastAt = n >= 2 ? 2 : 1;
  *back = {xs[static_cast<std::size_t>(lastAt)], ys[static_cast<std::size_t>(lastAt)]};
  dntype_PlineGetCpXY(0, record, i + 1, &kind, xs.data(), ys.data(), &n);
  *ahead = {xs[1], ys[1]};
  double x = 0, y = 0;
  dntype_PlineGetCp(record, i, &x, &y);
  *pi = {x, y};
  return true;
}

// Collects 1-based vertex positions. Step adds a part's chord count to the last position stored,
// up to kMaxCurveVertices; values beyond the capacity are dropped, so n never exceeds it.
struct Positions {
  int capacity;
  int *out;
  int n = 0;
  void Add(int v) {
    if (n < capacity)
      out[n++] = v;
  }
  void Step(int chords) { Add(dntype_StepCapped(kMaxCurveVertices, chords, n ? out[n - 1] : 1)); }
};

int Chords(bool spiral) {
  const ProjectSettings *s = settings_Get();
  if (!s)
    return 0;
  return spiral ? s->display.spiralChords : s->display.arcChords;
}

double CurveDefinition() {
  const UnitSystemSettings *s = settings_Current();
  return s ? s->curveBase : 0.0;
}

int KindOf(int32_t record, int i) {
  int kind = 0;
  double params[kCurveParams] = {};
  dntype_PlineGetCurveCp(record, i, &kind, params);
  return kind;
}

} // namespace

// Handles CP_SPIRAL2 only; another kind, an end control point or a curve that cannot be solved
// gives 0.
int dntype_PlineSpiralParams(int32_t record, int i, int capacity, int *out) {
  GEO_Point back{}, pi{}, ahead{};
  if (capacity < 1 || KindOf(record, i) != CP_SPIRAL2 || !Neighbours(record, i, &back, &pi, &ahead))
    return 0;
  int kind = 0;
  double p[kCurveParams] = {};
  dntype_PlineGetCurveCp(record, i, &kind, p);
  double lengths[3] = {p[1], p[4], p[2]};
  const double radii[2] = {p[0], p[3]};
  double share = p[5], delta = 0, angles[2] = {}, theta[3], x[3], y[3], lt[3], st[3], tangents[2];
  int side = 0;
  if (!GEO_ParametersOfCompoundSpiralCurve(CurveDefinition(), &back, &pi, &ahead, lengths, radii, &share,
                                           &side, &delta, angles, theta, x, y, lt, st, tangents))
    return 0;
  Positions pos{capacity, out};
  pos.Add(1);
  // Spirals and arcs alternate, so even k is a spiral. Lengths and angles mix here because each is
  // only tested for being present. With 10 spiral and 20 arc chords the positions are 1, 11, 31,
  // 41, 61, 71; the last one ends the curve.
  const double parts[5] = {lengths[0], angles[0], lengths[1], angles[1], lengths[2]};
  for (int k = 0; k < 5; ++k)
    if (parts[k] > 0.0001)
      pos.Step(Chords(k % 2 == 0));
  return pos.n;
}

// The counterpart for CP_SPIRAL: an arc with an optional spiral on either side, its parts found
// from the deflection angle.
int dntype_PlineArcParams(int32_t record, int i, int capacity, int *out) {
  GEO_Point back{}, pi{}, ahead{};
  if (capacity < 1 || KindOf(record, i) != CP_SPIRAL || !Neighbours(record, i, &back, &pi, &ahead))
    return 0;
  double d2 = 0;
  int side = 0;
  GEO_Distance2ToLine(&back, &ahead, &pi, &d2, &side);
  if (side == 0)
    return 0; // on the line through its neighbours
  int kind = 0;
  double p[kCurveParams] = {};
  dntype_PlineGetCurveCp(record, i, &kind, p);
  double angle = std::fabs(GEO_AngleOfArc(1, &back, &pi, &ahead));
  // Folds the angle to the inner one, so 270 becomes 90 and the deflection is 90.
  if (angle > 180.0)
    angle = 360.0 - angle;
  const double deflection = 180.0 - angle;
  const double radius = p[0];
  const double degree = GEO_DegreeOfCurve(CurveDefinition(), &radius);
  // A spiral turns through degree times length over 200: degree 5 and length 200 give 5 degrees.
  // From a deflection of 40, two such spirals leave 30 for the arc; with nothing left, the arc
  // gets no position.
  const double spiralIn = degree * p[1] * 0.005, spiralOut = degree * p[2] * 0.005;
  const double curve = deflection - spiralIn - spiralOut;
  Positions pos{capacity, out};
  pos.Add(1);
  if (spiralIn > 0.0001)
    pos.Step(Chords(true));
  if (curve > 0.0001)
    pos.Step(Chords(false));
  if (spiralOut > 0.0001)
    pos.Step(Chords(true));
  return pos.n;
}
