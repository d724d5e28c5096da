// Lengthening a polyline at its ends: the first or last segment, or hidden tangent stubs.
#include <cmath>

#include "wendrel_internal.h"

namespace {

// Shortest extension accepted, and the step inward from an end at which its tangent is taken.
constexpr double kTol = 0.0001;

void setError(int *error, int value) {
  if (error)
    *error = value;
}

// Horizontal distance; elevations do not count.
double planDistance(const GEO_Point3d &a, const GEO_Point3d &b) {
  GEO_Point pa = wdrl_Plan(a), pb = wdrl_Plan(b);
  return GEO_DistanceLine(&pa, &pb);
}

// t is a fraction of the way from a to b; values below 0 lie before a and values above 1 lie past
// b.
GEO_Point3d along(const GEO_Point3d &a, const GEO_Point3d &b, double t) {
  GEO_Point3d out{};
  GEO_PointOn3dLine(&a, &b, &t, &out);
  return out;
}

// What an extension does to the segment: its new end point, class and curve values.
struct Extension {
  GEO_Point3d point{};
  int segmentClass = WDRL_CLASS_LINE;
  double value1 = 0, value2 = 0;
  double length = 0; // the amount added (an arc may reduce it)
};

// atEnd false: before the segment's start; true: past its end. False when the class cannot
// be extended or the arc extension fails; newNode may be forced to 1.
bool computeExtension(const WendrelSegment &s, bool atEnd, int arcMode, int *newNode,
                      double length, Extension *x) {
  // Starts from the segment's own values, so each case below sets only what it changes.
  x->segmentClass = s.segmentClass;
  x->value1 = s.value1;
  x->value2 = s.value2;
  x->length = length;
  switch (s.segmentClass) {
  case WDRL_CLASS_LINE:
  case WDRL_CLASS_BSPLINE:
  case WDRL_CLASS_OVERHAUSER: {
    // The added length becomes a fraction of the chord: chord 10 and length 5 give t = 1.5 past
    // the end or -0.5 before the start. A zero chord has no direction and is refused.
    double chord = planDistance(s.start, s.end);
    if (!(chord > 0))
      return false;
    x->point = atEnd ? along(s.start, s.end, 1 + length / chord)
                     : along(s.start, s.end, -(length / chord));
    return true;
  }
  case WDRL_CLASS_PARABOLA:
  case WDRL_CLASS_SPIRAL: {
    // The value on the extended side grows with the parabola; a spiral keeps both values.
    if (s.segmentClass == WDRL_CLASS_PARABOLA) {
      if (atEnd)
        x->value2 += length;
      else
        x->value1 += length;
    }
    // The extension follows the straight line between the curve point and the extended end, so the
    // two must be apart.
    double d = atEnd ? planDistance(s.curvePoint, s.end) : planDistance(s.start, s.curvePoint);
    if (!(d > 0))
      return false;
    x->point = atEnd ? along(s.curvePoint, s.end, 1 + length / d)
                     : along(s.start, s.curvePoint, -(length / d));
    // A separate node carries a straight piece; otherwise the curve keeps its class and reaches
    // the new point.
    if (*newNode)
      x->segmentClass = WDRL_CLASS_LINE;
    return true;
  }
  case WDRL_CLASS_ARC: {
    if (arcMode == 0) {
      *newNode = 1;
      x->segmentClass = WDRL_CLASS_LINE;
    }
    // Passed by address, as GEO_ExtendArc may change the amount. Stations and segment length must
    // use x->length, not the length asked for.
    double ext = length;
    if (!GEO_ExtendArc(&s.start, &s.curvePoint, &s.end, s.direction, &s.value1, &s.length,
                       arcMode, atEnd ? 1 : -1, &ext, &x->point))
      return false;
    x->length = ext;
    return true;
  }
  default:
    return false;
  }
}

// Forms the extended or added segment starting at node.
void formExtended(Wendrel *w, WendrelNode *node, const WendrelSegment &s, const Extension &x,
                  bool newNode, int visible, int *error) {
  // A new node starts a segment of just the added length; otherwise the old length counts too. An
  // arc of 50 extended by 10 gives 10 with a new node and 60 without.
  double segLength;
  if (newNode)
    segLength = x.length;
  else if (s.segmentClass == WDRL_CLASS_LINE)
    segLength = planDistance(s.start, s.end) + x.length;
  else
    segLength = s.length + x.length;
  const bool line = x.segmentClass == WDRL_CLASS_LINE;
  const GEO_Point3d zero{0, 0, 0};
  const double none = 0;
  wdrl_SetVisible(node, visible != 0);
  // A line takes no direction, curve point or curve values, so zeros are passed instead of what
  // the old segment held.
  WDRL_FormSegmentWendrel(w, node, x.segmentClass, line ? 0 : s.direction, -1,
                          line ? &zero : &s.curvePoint, line ? &none : &x.value1,
                          line ? &none : &x.value2, &segLength, error);
  // The forming call has no parameter for spare, so it is carried over afterwards.
  if (x.segmentClass == WDRL_CLASS_ARC && node->curve)
    node->curve->spare = s.curveSpare;
}

bool isSpline(int k) { return k == WDRL_CLASS_BSPLINE || k == WDRL_CLASS_OVERHAUSER; }

} // namespace

extern "C" {

int WDRL_ExtendStartWendrel(Wendrel *w, int arcMode, int newNode, double length, int visible,
                            int *error) {
  setError(error, WDRL_OK);
  // Written as a negated comparison so that a NaN length is refused too.
  if (!w || w->count < 2 || !w->first || !(length >= kTol))
    return 0;
  // Zero-length segments have no direction to extend along, so the first real one is looked for.
  WendrelNode *seg = w->first;
  while (seg != w->last && WDRL_ZeroSegmentWendrel(w, seg))
    seg = seg->next;
  if (seg == w->last)
    return 0;
  // Zero-length segments lie before seg, so moving the first node would stretch one of them
  // instead of seg; a new node is needed.
  if (seg != w->first)
    newNode = 1;

  WendrelSegment s;
  WDRL_GetSegmentWendrel(w, seg, &s);
  Extension x;
  if (!computeExtension(s, false, arcMode, &newNode, length, &x))
    return 0;

  // Read before the insertion, which makes another node the first.
  const double firstStation = w->first->station;
  WendrelNode *node = w->first;
  if (newNode) {
    int e = WDRL_OK;
    node = WDRL_InsertNodeWendrel(w, nullptr, -1, &x.point, &e);
    if (!node) {
      setError(error, e);
      return 0;
    }
  } else {
    node->point = x.point;
  }
  // The existing stations stay as they are, so the new start may become negative: a first station
  // of 0 extended by 10 gives -10.
  node->station = firstStation - x.length;
  int e = WDRL_OK;
  formExtended(w, node, s, x, newNode != 0, visible, &e);
  if (e != WDRL_OK) {
    setError(error, e);
    return 0;
  }
  // A spline segment's shape also depends on neighbouring points, so the box of the next segment
  // has to follow.
  if (isSpline(x.segmentClass) && node->next && node->next != w->last)
    WDRL_ComputeMinmaxSegmentWendrel(w, node->next);
  return 1;
}

int WDRL_ExtendEndWendrel(Wendrel *w, int arcMode, int newNode, double length, int visible,
                          int *error) {
  setError(error, WDRL_OK);
  if (!w || w->count < 2 || !w->last || !(length >= kTol))
    return 0;
  // The same search from the other end; walking off the front means that no segment has any
  // length.
  WendrelNode *seg = w->last->prev;
  while (seg && WDRL_ZeroSegmentWendrel(w, seg))
    seg = seg->prev;
  if (!seg)
    return 0;
  if (seg != w->last->prev)
    newNode = 1;

  WendrelSegment s;
  WDRL_GetSegmentWendrel(w, seg, &s);
  Extension x;
  if (!computeExtension(s, true, arcMode, &newNode, length, &x))
    return 0;

  const double lastStation = w->last->station;
  WendrelNode *start = seg;
  if (newNode) {
    int e = WDRL_OK;
    // The old last node becomes the start of the added segment, so it is noted before the
    // insertion changes w->last.
    start = w->last;
    if (!WDRL_InsertNodeWendrel(w, w->last, -1, &x.point, &e)) {
      setError(error, e);
      return 0;
    }
  } else {
    w->last->point = x.point;
  }
  // w->last is the new node or the moved one, so one statement serves both cases.
  w->last->station = lastStation + x.length;
  int e = WDRL_OK;
  formExtended(w, start, s, x, newNode != 0, visible, &e);
  if (e != WDRL_OK) {
    setError(error, e);
    return 0;
  }
  if (isSpline(x.segmentClass) && start->prev)
    WDRL_ComputeMinmaxSegmentWendrel(w, start->prev);
  return 1;
}

// Adds a hidden straight stub at each end that is not a spline and widens the caller's station
// range to match. Closed polylines are refused.
int WDRL_ExtendWendrel(Wendrel *w, double length, double *startStation, double *endStation) {
  if (!w || w->count < 2 || !startStation || !endStation || WDRL_ClosedWendrel(w))
    return 0;

  // End: a hidden line along the tangent just before the end.
  WendrelNode *lastSeg = w->last->prev;
  if (lastSeg && !isSpline(wdrl_Class(lastSeg))) {
    // Locating slightly inside the range keeps the station on the polyline, where a tangent
    // exists.
    double station = *endStation - kTol;
    GEO_Point3d p{};
    double nx = 0, ny = 0;
    if (!WDRL_LocateStationWendrel(w, &station, nullptr, nullptr, &p, &nx, &ny))
      return 0;
    // The tangent is the normal turned 90 degrees counterclockwise: normal (1, 0) gives tangent
    // (0, 1).
    double tx = -ny, ty = nx;
    GEO_Point from = wdrl_Plan(p), to{};
    GEO_TraverseLine(&from, &tx, &ty, &length, &to);
    GEO_Point3d end{to.x, to.y, WDRL_NO_ELEVATION};
    // Copied because w->last is a different node once the segment is added.
    GEO_Point3d oldLast = w->last->point;
    const double lastStation = w->last->station;
    int e = WDRL_OK;
    WDRL_AddLineSegmentWendrel(w, w->last->index, -1, &oldLast, &end, &e);
    if (e != WDRL_OK)
      return 0;
    wdrl_SetVisible(w->last->prev, false);
    // The stub was measured from a point kTol before the old end, so it reaches only length - kTol
    // beyond it: 9.9999 for a length of 10.
    w->last->station = lastStation + length - kTol;
    *endStation += length;
  }

  // Start: a hidden line backward along the tangent just after the start.
  if (!isSpline(wdrl_Class(w->first))) {
    double station = *startStation + kTol;
    GEO_Point3d p{};
    double nx = 0, ny = 0;
    if (!WDRL_LocateStationWendrel(w, &station, nullptr, nullptr, &p, &nx, &ny))
      return 0;
    // The negative distance runs against the tangent, away from the start.
    double tx = -ny, ty = nx, back = -length;
    GEO_Point from = wdrl_Plan(p), to{};
    GEO_TraverseLine(&from, &tx, &ty, &back, &to);
    GEO_Point3d start{to.x, to.y, WDRL_NO_ELEVATION};
    // Saved before the new node takes the first place.
    const double firstStation = w->first->station;
    int e = WDRL_OK;
    WendrelNode *n = WDRL_InsertNodeWendrel(w, nullptr, -1, &start, &e);
    if (!n)
      return 0;
    const GEO_Point3d zero{0, 0, 0};
    const double none = 0;
    WDRL_FormSegmentWendrel(w, n, WDRL_CLASS_LINE, 0, -1, &zero, &none, &none, &none, &e);
    wdrl_SetVisible(n, false);
    // The mirror of the end case: the start point was located kTol inside, so that amount is given
    // back.
    n->station = firstStation - length + kTol;
    *startStation -= length;
  }
  return 1;
}

} // extern "C"
