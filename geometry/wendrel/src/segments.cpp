// Segments: forming curves, control points of spline spans, lengths and extents.
#include <cmath>

#include "wendrel_internal.h"

namespace {

// Mirrors other through about: about.x = 10 and other.x = 15 give 5.
GEO_Point3d reflect(const GEO_Point3d &about, const GEO_Point3d &other) {
  return GEO_Point3d{2 * about.x - other.x, 2 * about.y - other.y, 2 * about.z - other.z};
}

// The node before `node` whose point serves as C0, or null (break node, open start).
const WendrelNode *startNeighbour(const Wendrel *w, const WendrelNode *node) {
  if (wdrl_Break(node))
    return nullptr;
  if (node->prev)
    return node->prev;
  // On a closed polyline the segment arriving at the first node starts at last->prev; the last
  // node itself starts none.
  return wdrl_Closed(w) ? w->last->prev : nullptr;
}

// The node after `end` whose point serves as C3, or null.
const WendrelNode *endNeighbour(const Wendrel *w, const WendrelNode *end) {
  if (wdrl_Break(end))
    return nullptr;
  if (end->next)
    return end->next;
  return wdrl_Closed(w) ? w->first->next : nullptr;
}

} // namespace

// The span's own ends are the middle points, its neighbours or their mirrored substitutes the
// outer ones. On an open polyline with nodes at x = 0, 6 and 12 the first span gets -6, 0, 6, 12.
// Without a next node ctrl stays unwritten.
bool wdrl_BsplineControlPoints(const Wendrel *w, const WendrelNode *node, GEO_Point3d *ctrl) {
  if (!node || !node->next)
    return false;
  const WendrelNode *end = node->next;
  ctrl[1] = node->point;
  ctrl[2] = end->point;
  const WendrelNode *c0 = startNeighbour(w, node);
  const WendrelNode *c3 = endNeighbour(w, end);
  ctrl[0] = c0 ? c0->point : reflect(ctrl[1], ctrl[2]);
  ctrl[3] = c3 ? c3->point : reflect(ctrl[2], ctrl[1]);
  return true;
}

bool wdrl_OverhauserControlPoints(const Wendrel *w, const WendrelNode *node, GEO_Point3d *ctrl) {
  if (!node || !node->next)
    return false;
  const WendrelNode *end = node->next;
  ctrl[1] = node->point;
  ctrl[2] = end->point;

  const WendrelNode *c0 = startNeighbour(w, node);
  int before = c0 ? wdrl_Class(c0) : 0;
  // The start tangent of an Overhauser span runs along C2 - C0. For a line from (0, 0) to C1 = (4,
  // 0) and C2 = (7, 3), C0 becomes (3, 3), so C2 - C0 is (4, 0). A line of zero length gives no
  // direction and ends in the mirrored case.
  if (c0 && before == WDRL_CLASS_LINE && !wdrl_Coincide(c0->point, ctrl[1])) {
    // Tangent at C1 parallel to the line that ends there.
    ctrl[0] =
        GEO_Point3d{ctrl[2].x - (ctrl[1].x - c0->point.x), ctrl[2].y - (ctrl[1].y - c0->point.y),
                    ctrl[2].z - (ctrl[1].z - c0->point.z)};
  } else if (c0 && before == WDRL_CLASS_OVERHAUSER && !wdrl_Coincide(c0->point, ctrl[1])) {
    ctrl[0] = c0->point;
  } else {
    // Mirroring makes C2 - C0 twice the chord, so the span leaves C1 heading straight for C2.
    ctrl[0] = reflect(ctrl[1], ctrl[2]);
  }

  const WendrelNode *c3 = endNeighbour(w, end);
  // At the end of a closed polyline the segment after the end starts at the first node.
  const WendrelNode *after = end->next ? end : w->first;
  // A class is stored where its segment starts, so the class of after, not of c3, tells what
  // follows the span.
  int next = c3 ? wdrl_Class(after) : 0;
  if (c3 && next == WDRL_CLASS_LINE && !wdrl_Coincide(c3->point, ctrl[2])) {
    ctrl[3] = GEO_Point3d{c3->point.x - ctrl[2].x + ctrl[1].x, c3->point.y - ctrl[2].y + ctrl[1].y,
                          c3->point.z - ctrl[2].z + ctrl[1].z};
  } else if (c3 && next == WDRL_CLASS_OVERHAUSER && !wdrl_Coincide(c3->point, ctrl[2])) {
    ctrl[3] = c3->point;
  } else {
    ctrl[3] = reflect(ctrl[2], ctrl[1]);
  }
  return true;
}

// Lines are measured in plan: (0, 0, 0) to (3, 4, 12) gives 5. Curves return the length stored
// when they were formed, or 0 without curve data.
double wdrl_SegmentLength(const Wendrel *, const WendrelNode *node) {
  if (!node || !node->next)
    return 0;
  int k = wdrl_Class(node);
  if (k == WDRL_CLASS_LINE) {
    GEO_Point a = wdrl_Plan(node->point), b = wdrl_Plan(node->next->point);
    return GEO_DistanceLine(&a, &b);
  }
  if (k >= WDRL_CLASS_ARC && k <= WDRL_CLASS_OVERHAUSER)
    return node->curve ? node->curve->length : 0;
  return 0;
}

double wdrl_RecordLength(const WendrelSegment *s) {
  if (!s)
    return 0;
  if (s->segmentClass == WDRL_CLASS_LINE) {
    GEO_Point a = wdrl_Plan(s->start), b = wdrl_Plan(s->end);
    return GEO_DistanceLine(&a, &b);
  }
  if (s->segmentClass >= WDRL_CLASS_ARC && s->segmentClass <= WDRL_CLASS_OVERHAUSER)
    return s->length;
  return 0;
}

// Replaces a zero segment by a usable neighbour and moves t to the side where they meet: 0 at the
// start of a later segment, 1 at the end of an earlier one. Later segments are preferred. If every
// segment is zero, the result is null.
WendrelNode *wdrl_NonZeroSegment(const Wendrel *w, WendrelNode *node, double t, double *outT) {
  if (outT)
    *outT = t;
  if (!w || !node)
    return nullptr;
  if (!WDRL_ZeroSegmentWendrel(w, node))
    return node;
  for (WendrelNode *n = node->next; n && n != w->last; n = n->next) {
    if (!WDRL_ZeroSegmentWendrel(w, n)) {
      if (outT)
        *outT = 0;
      return n;
    }
  }
  if (outT)
    *outT = 1;
  for (WendrelNode *n = node->prev; n; n = n->prev) {
    if (n != w->last && !WDRL_ZeroSegmentWendrel(w, n))
      return n;
  }
  return nullptr;
}

// Stored on the last node, which the loops joining segment extents leave out, so the closing line
// does not enlarge w->extents.
void wdrl_ClosingExtents(Wendrel *w) {
  if (!w || !w->first)
    return;
  GEO_Point a = wdrl_Plan(w->last->point), b = wdrl_Plan(w->first->point);
  GEO_MinmaxLine(&a, &b, &w->last->extents);
}

extern "C" {

void WDRL_FormSegmentWendrel(Wendrel *w, WendrelNode *node, int segmentClass, int direction,
                             int32_t curveId, const GEO_Point3d *point, const double *value1,
                             const double *value2, const double *length, int *error) {
  if (error)
    *error = WDRL_OK;
  if (!w || !node || !node->next)
    return;
  int k = segmentClass;
  bool spline = k == WDRL_CLASS_BSPLINE || k == WDRL_CLASS_OVERHAUSER;
  double len = length ? *length : 0;
  GEO_Point3d ctrl[4];
  if (k == WDRL_CLASS_BSPLINE && wdrl_BsplineControlPoints(w, node, ctrl))
    len = GEO_LengthOfBspline(ctrl);
  else if (k == WDRL_CLASS_OVERHAUSER && wdrl_OverhauserControlPoints(w, node, ctrl))
    len = GEO_LengthOfOverhauserSpline(ctrl);

  // The negated comparison also refuses a NaN length. The node keeps its former shape and error
  // stays WDRL_OK.
  if ((k == WDRL_CLASS_ARC || k == WDRL_CLASS_SPIRAL || k == WDRL_CLASS_PARABOLA) &&
      !(len >= WDRL_TOLERANCE))
    return;

  if (k >= WDRL_CLASS_ARC && k <= WDRL_CLASS_OVERHAUSER) {
    if (!node->curve) {
      node->curve = wdrl_Allocate<WendrelCurveData>();
      if (!node->curve) {
        if (error)
          *error = WDRL_ERROR_MEMORY;
        return;
      }
    }
    WendrelCurveData *c = node->curve;
    c->point = spline || !point ? GEO_Point3d{0, 0, 0} : *point;
    c->value1 = spline || !value1 ? 0 : *value1;
    c->value2 = spline || !value2 ? 0 : *value2;
    c->length = len;
    c->curveId = curveId;
    c->spare = 0;
  } else {
    // Only curve classes own curve data. Clearing the pointer matters because other functions test
    // node->curve before reading it.
    wdrl_Free(node->curve);
    node->curve = nullptr;
  }
  wdrl_SetClass(node, k);
  wdrl_SetDirection(node, direction);
  // Must come last, since it reads the class, direction and curve data set above.
  WDRL_ComputeMinmaxSegmentWendrel(w, node);
}

// Also merges the result into w->extents, which can only grow here. After a segment has shrunk,
// WDRL_UpdateMinmaxWendrel has to rebuild the total.
void WDRL_ComputeMinmaxSegmentWendrel(Wendrel *w, WendrelNode *node) {
  if (!w || !node || !node->next)
    return;
  const WendrelNode *end = node->next;
  GEO_Point s = wdrl_Plan(node->point), e = wdrl_Plan(end->point);
  const WendrelCurveData *c = node->curve;
  GEO_Point3d ctrl[4];
  switch (wdrl_Class(node)) {
  case WDRL_CLASS_LINE:
    GEO_MinmaxLine(&s, &e, &node->extents);
    break;
  case WDRL_CLASS_ARC:
    if (c) {
      GEO_Point m = wdrl_Plan(c->point);
      GEO_MinmaxArc(wdrl_Direction(node), &c->value1, &s, &m, &e, &node->extents);
    }
    break;
  case WDRL_CLASS_SPIRAL:
  case WDRL_CLASS_PARABOLA:
    if (c) {
      GEO_Point m = wdrl_Plan(c->point);
      GEO_MinmaxTriangle(&s, &m, &e, &node->extents);
    }
    break;
  case WDRL_CLASS_BSPLINE:
    wdrl_BsplineControlPoints(w, node, ctrl);
    GEO_MinmaxBspline(ctrl, &node->extents);
    break;
  case WDRL_CLASS_OVERHAUSER:
    wdrl_OverhauserControlPoints(w, node, ctrl);
    GEO_MinmaxOfOverhauserSpline(ctrl, &node->extents);
    break;
  default:
    break;
  }
  GEO_RectUpdateMinmaxRect(&node->extents, &w->extents);
}

void WDRL_UpdateMinmaxWendrel(Wendrel *w) {
  if (!w)
    return;
  w->extents = wdrl_EmptyRect();
  if (!w->first)
    return;
  if (w->first == w->last) {
    w->extents = wdrl_PointRect(w->first->point);
    GEO_AddTolRect(&w->extents);
    return;
  }
  for (WendrelNode *n = w->first; n != w->last; n = n->next)
    GEO_RectUpdateMinmaxRect(&n->extents, &w->extents);
}

void WDRL_ComputeMinmaxWendrel(Wendrel *w) {
  if (!w)
    return;
  for (WendrelNode *n = w->first; n && n != w->last; n = n->next)
    WDRL_ComputeMinmaxSegmentWendrel(w, n);
  // Has to follow the loop: the calls above merge into the old total, and this one starts again
  // from an empty rectangle, dropping what no segment covers any more.
  WDRL_UpdateMinmaxWendrel(w);
}

} // extern "C"
