// Pline curves: recurving control points from their curve definitions, the B-spline and
// Overhauser span vertices, the expansion of a Wendrel into vertices, spline flags,
// reversal, extents and the point-in-pline test.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/records/curve_records.h"
#include "core/records/views.h"
#include "core/file/dn_db.h"
#include "core/records/plines.h"
#include "core/records/rec.h"
#include "core/runtime/undo.h"
#include "core/runtime/modules.h"

using namespace corvex;
using namespace corvex::curves;

namespace {

// Turns the curve definitions of control points into vertices and keeps them current when kinds or
// order change. dntype_PlineRecurveCp reads a definition, picks a generator by kind and hands the
// result to dntype_PlineStoreCurve; arcs and spirals go through a Wendrel, splines through the
// span functions. Vertex arrays are filled from index 1, leaving slot 0 for the control point. The
// spline flag and reversal functions edit the stored kinds and order first and recurve the whole
// pline last, so vertices are stale in between.
GEO_Point3d CpAt(const PlineBody *pl, int i) {
  const ControlPoint &cp = pl->cps[static_cast<std::size_t>(i - 1)];
  return GEO_Point3d{cp.x, cp.y, 0.0};
}

GEO_Point3d Reflect(const GEO_Point3d &p, const GEO_Point3d &about) {
  // The point is mirrored to supply a neighbour that does not exist: (4,0) about (1,0) gives
  // (-2,0).
  return GEO_Point3d{2 * about.x - p.x, 2 * about.y - p.y, 0.0};
}

bool SamePoint(const GEO_Point3d &a, const GEO_Point3d &b) {
  GEO_Point p{a.x, a.y}, q{b.x, b.y};
  return GEO_DuplicatePoint(&p, &q) != 0;
}

// Appends a point when there is room (xs, ys from index 1).
void Append(double x, double y, int capacity, double *xs, double *ys, int *n) {
  // Points beyond the capacity are dropped silently. As filling starts at index 1, the arrays need
  // capacity + 1 slots.
  if (*n >= capacity)
    return;
  ++*n;
  xs[*n] = x;
  ys[*n] = y;
}

int SettingChords(int which) {
  const ProjectSettings *s = settings_Get();
  // Without settings there are 0 chords, which makes the span functions return without vertices.
  if (!s)
    return 0;
  switch (which) {
  case 0: return s->display.splineChords;
  case 1: return s->display.arcChords;
  default: return s->display.spiralChords;
  }
}

// 252 is also 255 less the three pairs that dntype_PlineStoreCurve sets aside for a spiral.
constexpr int kSplineCapacity = 252; // stored counts are one byte

} // namespace

// ---- Vertex generators

void dntype_PlineBsplinePoints(int32_t record, int i, int m, int capacity, double *xs, double *ys,
                               int *n) {
  PlineBody *pl = PlineOf(record);
  // The last control point starts no span.
  if (!pl || i < 1 || i > pl->h.count - 1 || m < 1)
    return;
  const int count = pl->h.count;
  const bool closed = dntype_IsPlineClosed(record) != 0;
  GEO_Point3d c[4];
  c[1] = CpAt(pl, i);
  c[2] = CpAt(pl, i + 1);
  // The curve needs a point on either side of the span. A closed pline takes count - 1 before its
  // first point and 2 after its last, since the first and last coincide; an open one mirrors the
  // inner point outwards.
  if (i - 1 >= 1)
    c[0] = CpAt(pl, i - 1);
  else
    c[0] = closed ? CpAt(pl, count - 1) : Reflect(c[2], c[1]);
  if (i + 2 <= count)
    c[3] = CpAt(pl, i + 2);
  else
    c[3] = closed ? CpAt(pl, 2) : Reflect(c[1], c[2]);
  // A span leaves out its end, because the next one starts there, and the final span adds it. With
  // m = 4, t runs 0, 0.25, 0.5, 0.75, and the final span goes on to 1.
  const int points = i == count - 1 ? m + 1 : m;
  for (int k = 0; k < points; ++k) {
    double t = static_cast<double>(k) / m;
    GEO_Point p{};
    int got = 0;
    GEO_PointsOnBspline(1, c, &t, &p, &got);
    if (got == 1)
      Append(p.x, p.y, capacity, xs, ys, n);
  }
}

void dntype_PlineOverhauserPoints(int32_t record, int i, int m, int capacity, double *xs,
                                  double *ys, int *n) {
  PlineBody *pl = PlineOf(record);
  if (!pl || i < 1 || i > pl->h.count - 1 || m < 2)
    return;
  const int count = pl->h.count;
  const bool closed = dntype_IsPlineClosed(record) != 0;
  GEO_Point3d c[4];
  c[1] = CpAt(pl, i);
  c[2] = CpAt(pl, i + 1);
  // A span of no length has no direction to curve along.
  if (SamePoint(c[1], c[2]))
    return;
  int before = i - 1;
  if (i == 1 && closed)
    before = count - 1;
  // With no distinct point before, the mirrored one makes the curve leave along the chord to C2.
  if (before < 1 || SamePoint(CpAt(pl, before), c[1])) {
    c[0] = Reflect(c[2], c[1]);
  } else {
    c[0] = CpAt(pl, before);
    int kind = KindAt(pl, before);
    if (kind == CP_PT) {
      // The curve leaves C1 along the straight line coming in.
      c[0].x += c[2].x - c[1].x;
      c[0].y += c[2].y - c[1].y;
    } else if (kind != CP_OVERSPLINE) {
      c[0] = Reflect(c[2], c[1]);
    }
  }
  int after = i + 2;
  if (after > count && closed)
    after = 2;
  if (after > count || SamePoint(CpAt(pl, after), c[2])) {
    c[3] = Reflect(c[1], c[2]);
  } else {
    c[3] = CpAt(pl, after);
    // The kind is read from i + 1, not from the point after it, because a point's kind describes
    // the span that starts there.
    int kind = KindAt(pl, i + 1);
    if (kind == CP_PT) {
      // The same shift at the far end makes C3 - C1 equal to the outgoing line, so the curve
      // arrives at C2 in its direction.
      c[3].x += c[1].x - c[2].x;
      c[3].y += c[1].y - c[2].y;
    } else if (kind != CP_OVERSPLINE) {
      c[3] = Reflect(c[1], c[2]);
    }
  }
  GEO_OverhauserCoefs coefs{};
  GEO_ParametersOfOverhauserSpline(c, &coefs);
  // Both ends are included here, so m chords give m + 1 points, and spans that meet repeat their
  // common point.
  for (int k = 0; k <= m; ++k) {
    GEO_Point p{};
    GEO_PointOnOverhauserSpline(&coefs, static_cast<double>(k) / m, &p);
    Append(p.x, p.y, capacity, xs, ys, n);
  }
}

void dntype_WendrelVertices(const Wendrel *w, const int32_t *counts, const double *steps, int capacity,
                            double *xs, double *ys, int *n, int breakCapacity, int32_t *breaks,
                            int *breakCount) {
  if (!w || !w->first)
    return;
  for (WendrelNode *node = w->first; node; node = node->next) {
    WendrelSegment seg{};
    WDRL_GetSegmentWendrel(w, node, &seg);
    // The last node has no segment after it, so it counts as a line and adds just its own point.
    const int cls = node == w->last ? WDRL_CLASS_LINE : seg.segmentClass;
    // A B-spline span writes its own start at t = 0 below, since the curve need not pass through
    // the node.
    if (cls != WDRL_CLASS_BSPLINE) {
      Append(seg.start.x, seg.start.y, capacity, xs, ys, n);
      if (breaks && breakCount && *breakCount < breakCapacity)
        breaks[(*breakCount)++] = *n;
    }
    if (node == w->last)
      break;
    const int room = capacity - *n;
    const int classCount = cls >= 0 && cls < 8 ? counts[cls] : 0;
    double c = classCount;
    // A step length can raise the chord count but not lower it: length 25 with step 2 and count 4
    // gives c = 12.5.
    if (steps && cls >= 0 && cls < 8 && steps[cls] > 0.0001)
      c = std::max(c, seg.length / steps[cls]);
    c = std::min(c, static_cast<double>(room));
    // A class count of 0 keeps the segment straight whatever its step, and a single chord needs no
    // points in between.
    if (c < 1.000000001 || classCount < 1)
      continue;
    // This rounds up while leaving whole numbers as they are: 12.5 gives 13 and 4 stays 4.
    const int whole = static_cast<int>(c + 0.999999999);
    GEO_Point start{seg.start.x, seg.start.y}, end{seg.end.x, seg.end.y};
    GEO_Point centre{seg.curvePoint.x, seg.curvePoint.y};
    switch (cls) {
    case WDRL_CLASS_ARC: {
      // Which way GEO_ComputeArc turns on its own: the long way when that is not the
      // segment's direction.
      int dir = 0, got = 0;
      double radius = 0, delta = 0, length = 0, tx[2], ty[2];
      GEO_ComputeArc(0, 0.0, 0, &start.x, &start.y, &centre.x, &centre.y, &end.x, &end.y, &dir,
                     &radius, &delta, &length, tx, ty, &got);
      int longArc = seg.direction != 0 && dir != seg.direction ? 1 : 0;
      GEO_ComputeArc(longArc, whole, room, &start.x, &start.y, &centre.x, &centre.y, &end.x, &end.y,
                     &dir, &radius, &delta, &length, xs + *n - 1, ys + *n - 1, &got);
      // The result counts both arc ends, but the start is already in the arrays and the end comes
      // with the next node. A result of 9 therefore adds 7.
      if (got > 2)
        *n += got - 2;
      break;
    }
    case WDRL_CLASS_SPIRAL: {
      if (seg.length < 0.0001)
        break;
      const double definition = seg.curveDefinition * 0.01;
      for (int k = 1; k < whole; ++k) {
        // Dividing by c and not by whole keeps the points one step apart, with a shorter rest at
        // the end: for c = 12.5 the last point lies at 12 / 12.5 = 0.96.
        double t = k / c;
        GEO_Point tangent{}, p{};
        int got = 0;
        GEO_PointsOnSpiral(1, definition, &start, &centre, &end, &seg.value1, &seg.value2, &seg.length,
                           &t, &tangent, &p, &got);
        if (got == 1)
          Append(p.x, p.y, capacity, xs, ys, n);
      }
      break;
    }
    case WDRL_CLASS_BSPLINE: {
      GEO_Point3d ctrl[4];
      for (int k = 0; k < 4; ++k)
        ctrl[k] = seg.control[k];
      const bool lastSpan = node->next == w->last;
      for (int k = 0; k <= whole; ++k) {
        // The end at t = 1 is written just for the span that runs up to the last node.
        if (k == whole && !lastSpan)
          break;
        double t = static_cast<double>(k) / whole;
        GEO_Point p{};
        int got = 0;
        GEO_PointsOnBspline(1, ctrl, &t, &p, &got);
        if (got == 1)
          Append(p.x, p.y, capacity, xs, ys, n);
      }
      break;
    }
    case WDRL_CLASS_PARABOLA: {
      if (std::hypot(end.x - start.x, end.y - start.y) < 0.0001)
        break;
      double pi[2] = {centre.x, centre.y};
      GEO_Parabola *parabola = GEO_MakeParabola(&start, pi, &end);
      // A parabola that cannot be made leaves the segment straight. One that is made must be
      // destroyed after the loop.
      if (!parabola)
        break;
      for (int k = 1; k < whole; ++k) {
        GEO_Point p{};
        GEO_PointOnParabola(parabola, k / c, &p);
        Append(p.x, p.y, capacity, xs, ys, n);
      }
      GEO_DestroyParabola(parabola);
      break;
    }
    case WDRL_CLASS_OVERHAUSER: {
      GEO_Point3d ctrl[4];
      for (int k = 0; k < 4; ++k)
        ctrl[k] = seg.control[k];
      GEO_OverhauserCoefs coefs{};
      GEO_ParametersOfOverhauserSpline(ctrl, &coefs);
      // The loop covers interior points alone, because nodes of this class have already added
      // their start.
      for (int k = 1; k < whole; ++k) {
        GEO_Point p{};
        GEO_PointOnOverhauserSpline(&coefs, static_cast<double>(k) / whole, &p);
        Append(p.x, p.y, capacity, xs, ys, n);
      }
      break;
    }
    default: break;
    }
  }
}

// ---- Recurving

int dntype_PlineRecurveCp(int32_t record, int i, int32_t *error) {
  PlineBody *pl = PlineOf(record);
  if (!pl || i < 1 || i > pl->h.count)
    return 0;
  int kind = CP_PT;
  double params[kCurveParams] = {};
  dntype_PlineGetCurveCp(record, i, &kind, params);
  const int count = pl->h.count;
  if (kind == CP_PT) {
    // A plain point has no vertices to make: only the control point itself is stored, and
    // nothing changes when it is stored so already.
    const ControlPoint &cp = pl->cps[static_cast<std::size_t>(i - 1)];
    if (cp.pairs.empty() && pl->codes[2 * static_cast<std::size_t>(i - 1) + 1] == 0)
      return 0;
    const double x = cp.x;
    const double y = cp.y;
    return dntype_PlineStoreCurve(record, i, kind, params, &x, &y, 0, error);
  }
  std::vector<double> xs(kSplineCapacity + 3, 0.0), ys(kSplineCapacity + 3, 0.0);
  int n = 0;
  switch (kind) {
  case CP_VCURVE:
  case CP_ARC:
  case CP_SPIRAL:
  case CP_SPIRAL2: {
    // The point is then stored as plain, so its curve kind is lost and not merely skipped.
    if (i == 1 || i == count) {
      kind = CP_PT; // a curve needs two neighbours
      break;
    }
    Wendrel w;
    WDRL_InitializeWendrel(&w);
    int32_t e = 0;
    modules_ControlPointCurve(record, i, params, &w, &e);
    // The Wendrel has to be deleted on this path as well as after its vertices are taken. The
    // pline keeps its old curve, as nothing has been stored yet.
    if (e) {
      WDRL_DeleteWendrel(&w);
      SetError(error, 1);
      return -1;
    }
    int32_t options[kPolyrecOptionCount] = {};
    polyrec_InitOptions(options);
    // No step lengths are given, so the chord counts from the settings alone decide how many
    // vertices there are.
    dntype_WendrelVertices(&w, options, nullptr, kMaxCurveVertices, xs.data(), ys.data(), &n, 0,
                           nullptr, nullptr);
    WDRL_DeleteWendrel(&w);
    break;
  }
  case CP_SPLINE:
    dntype_PlineBsplinePoints(record, i, SettingChords(0), kSplineCapacity, xs.data(), ys.data(), &n);
    break;
  case CP_OVERSPLINE:
    dntype_PlineOverhauserPoints(record, i, SettingChords(0), kSplineCapacity, xs.data(), ys.data(),
                                 &n);
    break;
  default: break;
  }
  // The body is fetched again after the calls above. Slot 0 receives the control point, from which
  // dntype_PlineStoreCurve measures its offsets.
  pl = PlineOf(record);
  xs[0] = pl->cps[static_cast<std::size_t>(i - 1)].x;
  ys[0] = pl->cps[static_cast<std::size_t>(i - 1)].y;
  return dntype_PlineStoreCurve(record, i, kind, params, xs.data(), ys.data(), n, error);
}

int dntype_PlineRecurveAll(int32_t record, int32_t *error) {
  int count = dntype_PlineCpCount(record);
  for (int i = 1; i <= count; ++i) {
    int32_t e = 0;
    // An error code counts as failure even when the return value is 0. Points before the failing
    // one keep their new vertices.
    if (dntype_PlineRecurveCp(record, i, &e) != 0 || e) {
      SetError(error, e ? e : 1);
      return -1;
    }
  }
  return 0;
}

int dntype_PlineRecurve(int32_t record, int32_t *error) {
  // Record 0 means every pline in the table, and the walk stops at the first that fails.
  if (record != 0)
    return dntype_PlineRecurveAll(record, error);
  for (int32_t r = 1; r <= rec_HighWater(); ++r)
    if (PlineOf(r) && dntype_PlineRecurveAll(r, error) != 0)
      return -1;
  return 0;
}

int dntype_PlineRecurveSplines(int32_t record, int32_t *error) {
  PlineBody *pl = PlineOf(record);
  if (!pl)
    return 0;
  const int count = pl->h.count;
  for (int i = 1; i < count; ++i) {
    // Recurving stores through the undo module, so the body is fetched anew on each pass.
    pl = PlineOf(record);
    if (KindAt(pl, i) != CP_OVERSPLINE)
      continue;
    int32_t e = 0;
    if (dntype_PlineRecurveCp(record, i, &e) != 0 || e) {
      SetError(error, e ? e : 1);
      return -1;
    }
  }
  return 0;
}

int dntype_PlineSplineFlag(int mode, int32_t record, int32_t *error) {
  PlineBody *pl = PlineOf(record);
  if (!pl || mode < 0 || mode > 2)
    return 0;
  // A single arc or spiral makes the call do nothing and return 0, because setting one kind
  // throughout would destroy its definition.
  for (int i = 1; i <= pl->h.count; ++i) {
    int k = KindAt(pl, i);
    if (k != CP_PT && k != CP_SPLINE && k != CP_OVERSPLINE && k != 0)
      return 0;
  }
  undo_SaveBefore(record);
  pl = PlineOf(record);
  // The view comes from the record's own flags, not from the current view as for a new pline.
  const int view = (rec_GetFlags(record) & flag::kViewMask) >> flag::kViewShift;
  const int plainKind = view_GetProfileFlag(view) ? PLINE_VERT : PLINE_HORZ;
  // Mode 1 marks the pline itself as a spline. Mode 2 keeps the plain line kind and shows in its
  // control points alone.
  const int lineKind = mode == 1 ? PLINE_SPLINE : plainKind;
  const int cpKind = mode == 0 ? CP_PT : mode == 1 ? CP_SPLINE : CP_OVERSPLINE;
  field::kPlKind.Set(pl->h.presence, static_cast<uint32_t>(lineKind));
  for (int i = 1; i <= pl->h.count; ++i)
    pl->codes[2 * static_cast<std::size_t>(i - 1)] = static_cast<uint8_t>(cpKind);
  dn_db_MarkDirty();
  return dntype_PlineRecurveAll(record, error);
}

// ---- Reversal

namespace {
// The curve definition of a control point turned to run the other way.
void ReverseDefinition(int kind, ControlPoint &cp) {
  // Other kinds have no parameters in their pairs, so swapping there would scramble vertex
  // offsets.
  if (!IsSpiralKind(kind) || cp.pairs.size() < 6)
    return;
  float *p = cp.pairs.data(); // parameters 1..6 at p[0..5]
  if (kind == CP_SPIRAL) {
    std::swap(p[0], p[1]);
  } else if (kind == CP_SPIRAL2) {
    // The first parameter lives outside the pairs, so it trades places with parameter 3 across the
    // two stores.
    std::swap(cp.param, p[2]);
    if (p[4] < 0)
      p[4] = -(p[4] + 1.0f);
    std::swap(p[0], p[1]);
  }
}
} // namespace

int dntype_PlineReverse(int32_t record, int first, int last, int32_t *error) {
  PlineBody *pl = PlineOf(record);
  if (!pl)
    return -1;
  undo_SaveBefore(record);
  pl = PlineOf(record);
  const int count = pl->h.count;
  // An index out of range falls back to that end of the pline, so 0 and 0 reverse the whole of it.
  if (first < 1 || first > count)
    first = 1;
  if (last < 1 || last > count)
    last = count;
  if (last < first)
    dntype_SwapInts(&first, &last);
  for (int a = first, b = last; a < b; ++a, --b) {
    auto ia = static_cast<std::size_t>(a - 1), ib = static_cast<std::size_t>(b - 1);
    // The swap carries parameters and pairs along with the coordinates, and the codes must follow
    // or a point would be read with another's kind.
    std::swap(pl->cps[ia], pl->cps[ib]);
    std::swap(pl->codes[2 * ia], pl->codes[2 * ib]);
    std::swap(pl->codes[2 * ia + 1], pl->codes[2 * ib + 1]);
    ReverseDefinition(pl->codes[2 * ia], pl->cps[ia]);
    ReverseDefinition(pl->codes[2 * ib], pl->cps[ib]);
  }
  // An Overhauser mark belongs to the span that starts at its point: it moves one back.
  std::vector<bool> was;
  // The marks are copied first, since the loop below overwrites kinds that it still has to
  // compare.
  for (int i = first; i <= last; ++i)
    was.push_back(KindAt(pl, i) == CP_OVERSPLINE);
  auto setKind = [&](int i, int kind) { pl->codes[2 * static_cast<std::size_t>(i - 1)] = static_cast<uint8_t>(kind); };
  for (int i = first; i <= last; ++i) {
    bool mine = was[static_cast<std::size_t>(i - first)];
    // If the mark sits on position 3 of 4 after the swap, position 2 gets it and 3 becomes plain.
    // The mark on the first position wraps round to the last.
    bool nextWas = i < last ? was[static_cast<std::size_t>(i + 1 - first)] : was.front();
    if (nextWas)
      setKind(i, CP_OVERSPLINE);
    else if (mine)
      setKind(i, CP_PT);
  }
  dn_db_MarkDirty();
  return dntype_PlineRecurveAll(record, error);
}

// ---- Geometry

void dntype_PlineExtents(int32_t record, GEO_Rect *extents) {
  GEO_InitMinmaxRect(extents);
  PlineBody *pl = PlineOf(record);
  if (!pl)
    return;
  for (int i = 1; i <= pl->h.count; ++i) {
    const ControlPoint &cp = pl->cps[static_cast<std::size_t>(i - 1)];
    GEO_Point p{cp.x, cp.y};
    GEO_UpdateMinmaxRect(&p, extents);
    // Vertices widen the box for Overhauser points alone; other curves count by their control
    // points.
    if (KindAt(pl, i) != CP_OVERSPLINE)
      continue;
    // Overhauser pairs hold no leading parameters, so the vertex offsets start at index 0.
    for (std::size_t k = 0; k + 1 < cp.pairs.size(); k += 2) {
      GEO_Point v{cp.x + cp.pairs[k], cp.y + cp.pairs[k + 1]};
      GEO_UpdateMinmaxRect(&v, extents);
    }
  }
}

int dntype_PointInPline(int32_t record, double x, double y) {
  PlineBody *pl = PlineOf(record);
  if (!pl || pl->h.count < 2)
    return 0;
  // Slot 0 is filler, because the polygon is numbered from 1; the size less one is then the number
  // of points.
  std::vector<double> xs(1, 0.0), ys(1, 0.0);
  std::vector<double> vx(260), vy(260);
  for (int i = 1; i <= pl->h.count; ++i) {
    int kind = 0, n = 0;
    dntype_PlineGetCpXY(1, record, i, &kind, vx.data(), vy.data(), &n);
    for (int k = 1; k <= std::max(n, 1); ++k) {
      xs.push_back(vx[static_cast<std::size_t>(k)]);
      ys.push_back(vy[static_cast<std::size_t>(k)]);
    }
  }
  // Repeating the first vertex closes the ring, so an open pline is tested as if its ends were
  // joined.
  xs.push_back(xs[1]);
  ys.push_back(ys[1]);
  int crossings = 0;
  int r = GEO_PointInPolysides(&x, &y, xs.data(), ys.data(), static_cast<int>(xs.size()) - 1,
                               &crossings);
  if (r != 0)
    return 1;
  // An odd number of crossings means inside: 3 gives 1, while 2 gives 0.
  return crossings % 2 == 1 ? 1 : 0;
}

void polyrec_InitOptions(int32_t options[kPolyrecOptionCount]) {
  // Classes without a setting stay at 0, which dntype_WendrelVertices takes as no interior
  // vertices. The same holds for the curves when there are no settings.
  std::fill(options, options + kPolyrecOptionCount, 0);
  options[WDRL_CLASS_LINE] = 1;
  if (const ProjectSettings *s = settings_Get()) {
    options[WDRL_CLASS_ARC] = s->display.arcChords;
    options[WDRL_CLASS_SPIRAL] = s->display.spiralChords;
    options[WDRL_CLASS_BSPLINE] = s->display.splineChords;
    options[WDRL_CLASS_PARABOLA] = s->display.parabolaChords;
    // Overhauser curves share the chord count of the B-splines.
    options[WDRL_CLASS_OVERHAUSER] = s->display.splineChords;
  }
}
