// Records and Wendrel polylines: building, fitting curves at PIs, writing records back.
#include "edit/polyrec.h"

#include <algorithm>
#include <cmath>

#include "core/rec.h"
#include "core/rec_callees.h"
#include "core/settings.h"

using namespace corvex;

namespace {

constexpr double kTol = 0.0001;

const PlineBody *PlineOf(int32_t record) {
  const RecordBody *b = rec_GetBody(record);
  if (!b || b->Type() != PLINE)
    return nullptr;
  return static_cast<const PlineBody *>(b);
}

int RecordView(int32_t record) {
  return (rec_GetFlags(record) & flag::kViewMask) >> flag::kViewShift;
}

// Kind and stored pair count of control point i (1-based).
int CpKind(const PlineBody &pl, int i) {
  std::size_t k = static_cast<std::size_t>(i - 1) * 2;
  return k < pl.codes.size() ? static_cast<int>(pl.codes[k]) : static_cast<int>(CP_PT);
}

// The vertex pairs of control point i's span (parameter pairs of spiral kinds skipped).
int VertexCount(const PlineBody &pl, int i, std::size_t *first) {
  std::size_t k = static_cast<std::size_t>(i - 1) * 2;
  int stored = k + 1 < pl.codes.size() ? pl.codes[k + 1] : 0;
  int skip = CpKind(pl, i) >= CP_SPIRAL ? 3 : 0;
  const ControlPoint &c = pl.cps[static_cast<std::size_t>(i - 1)];
  int available = static_cast<int>(c.pairs.size() / 2);
  int n = std::min(stored, available) - skip;
  *first = static_cast<std::size_t>(skip);
  return std::max(n, 0);
}

GEO_Point CpPoint(const PlineBody &pl, int i) {
  const ControlPoint &c = pl.cps[static_cast<std::size_t>(i - 1)];
  return GEO_Point{c.x, c.y};
}

GEO_Point VertexPoint(const PlineBody &pl, int i, std::size_t pair) {
  const ControlPoint &c = pl.cps[static_cast<std::size_t>(i - 1)];
  return GEO_Point{c.x + c.pairs[pair * 2], c.y + c.pairs[pair * 2 + 1]};
}

// First vertex of control point i's span: the control point itself without curve vertices.
GEO_Point SpanFirst(const PlineBody &pl, int i) {
  std::size_t first = 0;
  return VertexCount(pl, i, &first) > 0 ? VertexPoint(pl, i, first) : CpPoint(pl, i);
}

GEO_Point SpanLast(const PlineBody &pl, int i) {
  std::size_t first = 0;
  int n = VertexCount(pl, i, &first);
  return n > 0 ? VertexPoint(pl, i, first + static_cast<std::size_t>(n) - 1) : CpPoint(pl, i);
}

GEO_Point3d At(const GEO_Point &p, double z) { return GEO_Point3d{p.x, p.y, z}; }

// The foot of p on the line a-b; false when it falls outside the segment.
bool TangentPoint(const GEO_Point &a, const GEO_Point &b, const GEO_Point &p, GEO_Point *foot) {
  double t = 0;
  int where = 0;
  GEO_PointOntoLine(&a, &b, &p, &t, foot, &where);
  return where == 0;
}

double CurveDefinition() {
  const UnitSystemSettings *u = settings_Current();
  return u ? u->curveBase : 0.0;
}

} // namespace

void polyrec_InitOptions(int32_t options[kPolyrecOptionCount]) {
  std::fill(options, options + kPolyrecOptionCount, 0);
  options[WDRL_CLASS_LINE] = 1;
  if (const ProjectSettings *s = settings_Get()) {
    options[WDRL_CLASS_ARC] = s->display.arcChords;
    options[WDRL_CLASS_SPIRAL] = s->display.spiralChords;
    options[WDRL_CLASS_BSPLINE] = s->display.splineChords;
    options[WDRL_CLASS_PARABOLA] = s->display.parabolaChords;
  }
}

int polyrec_ViewExaggerated(int view) { return view_GetScaleFactor(view) > 0 ? 1 : 0; }

void polyrec_WendrelAtCp(int32_t pline, int cp, int curveOnly, double *params, Wendrel *w,
                         int32_t *error) {
  polyrec_WendrelAtCpInView(pline, cp, curveOnly, params, w, error,
                            polyrec_ViewExaggerated(RecordView(pline)));
}

void polyrec_WendrelAtCpInView(int32_t pline, int cp, int curveOnly, double *params, Wendrel *w,
                               int32_t *error, int exaggerated) {
  int err = 0;
  if (error)
    *error = 0;
  if (!w)
    return;
  WDRL_InitializeWendrel(w);
  const PlineBody *pl = PlineOf(pline);
  if (!pl)
    return;
  const int n = static_cast<int>(pl->cps.size());
  if (cp < 1 || cp > n)
    return;
  double local[kCurveParamCount] = {};
  double *p = params ? params : local;

  const double z = pl->elevation;
  const GEO_Point pi = CpPoint(*pl, cp);
  const bool hasNext = cp < n;
  const GEO_Point nextStart = hasNext ? SpanFirst(*pl, cp + 1) : pi;
  int kind = CpKind(*pl, cp);

  GEO_Point back{}, ahead = nextStart;
  if (kind != CP_PT && kind != CP_OVERSPLINE) {
    bool plain = cp == 1 || cp == n;
    if (!plain) {
      const GEO_Point prev = CpPoint(*pl, cp - 1);
      const GEO_Point next = CpPoint(*pl, cp + 1);
      double d2 = 0;
      int side = 0;
      GEO_Distance2ToLine(&prev, &next, &pi, &d2, &side);
      plain = side == 0;
      if (!plain) {
        if (!TangentPoint(prev, pi, SpanLast(*pl, cp - 1), &back) ||
            !TangentPoint(pi, next, nextStart, &ahead))
          return;
      }
    }
    if (plain)
      kind = CP_PT;
  }

  const GEO_Point3d pi3 = At(pi, z), back3 = At(back, z), ahead3 = At(ahead, z);
  double overrun = 0;
  switch (kind) {
  case CP_VCURVE:
    if (p[0] > 0) {
      double t1 = exaggerated ? p[0] / 2 : p[0];
      double t2 = t1;
      WDRL_AddParabolaCurveWendrel(w, exaggerated, cp, &back3, &pi3, &ahead3, &t1, &t2, &overrun,
                                   &err);
      p[0] = exaggerated ? t1 * 2 : t1;
    }
    break;
  case CP_ARC:
    if (p[0] > 0) {
      double radius = p[0];
      WDRL_AddArcCurveWendrel(w, cp, &back3, &pi3, &ahead3, 1, &radius, &overrun, &err);
      p[0] = radius;
    }
    break;
  case CP_OVERSPLINE:
    if (hasNext)
      WDRL_AddOverhauserSplineSegmentWendrel(w, cp, cp, &pi3, &ahead3, &err);
    break;
  case CP_SPIRAL: {
    double lengths[2] = {p[1], p[2]};
    WDRL_AddSimpleSpiralCurveWendrel(w, CurveDefinition(), cp, &back3, &pi3, &ahead3, lengths,
                                     p[0], &overrun, &err);
    p[1] = lengths[0];
    p[2] = lengths[1];
    break;
  }
  case CP_SPIRAL2: {
    double lengths[3] = {p[1], p[4], p[2]};
    double radii[2] = {p[0], p[3]};
    double share = p[5];
    WDRL_AddCompoundSpiralCurveWendrel(w, CurveDefinition(), cp, &back3, &pi3, &ahead3, 3,
                                       lengths, 2, radii, &share, &overrun, &err);
    p[1] = lengths[0];
    p[4] = lengths[1];
    p[2] = lengths[2];
    p[0] = radii[0];
    p[3] = radii[1];
    p[5] = share;
    break;
  }
  default: break;
  }
  if (err) {
    if (error)
      *error = err;
    return;
  }
  if (curveOnly || !hasNext)
    return;
  if (kind == CP_PT || kind == CP_VCURVE || kind == CP_ARC || kind == CP_SPIRAL ||
      kind == CP_SPIRAL2) {
    if (w->count == 0) {
      // a plain point, or a curve that did not fit: the straight line on
      WDRL_AddLineSegmentWendrel(w, cp, cp, &pi3, &ahead3, &err);
    } else {
      GEO_Point3d last = w->last->point;
      if (!GEO_Duplicate3dPoint(&last, &ahead3))
        WDRL_AddLineSegmentWendrel(w, cp, cp, &last, &ahead3, &err);
    }
  }
  if (err && error)
    *error = err;
}
