// Reading a polyline: navigation, visibility, points, segment records and classification.
#include <cstring>

#include "wendrel_internal.h"

namespace {

int sideOf(const GEO_Point3d &a, const GEO_Point3d &b, const GEO_Point3d &p) {
  GEO_Point pa = wdrl_Plan(a), pb = wdrl_Plan(b), pp = wdrl_Plan(p);
  double d2 = 0;
  int side = 0;
  GEO_Distance2ToLine(&pa, &pb, &pp, &d2, &side);
  return side;
}

} // namespace

// Walks the polyline one run at a time: pass null first, then the runLast of the previous call. A
// line node is a run by itself, a curve run has at least two nodes. With classes line, arc, line,
// line on nodes A to D, the runs are A-A, B-C and D-D. On false the outputs stay untouched.
bool wdrl_FindCurveStep(const Wendrel *w, WendrelNode *previousLast, WendrelNode **runFirst,
                        WendrelNode **runLast) {
  WendrelNode *s = nullptr;
  // A curve run ends on the node where the next segment starts. If that node carries a curve, it
  // must also open the next run; a line node has already been reported and is passed over.
  if (!previousLast)
    s = w->first;
  else if (wdrl_Class(previousLast) != WDRL_CLASS_LINE)
    s = previousLast;
  else
    s = previousLast->next;
  if (!s)
    return false;
  if (wdrl_Class(s) == WDRL_CLASS_LINE) {
    *runFirst = *runLast = s;
    return true;
  }
  if (!s->next)
    return false;
  WendrelNode *e = s->next;
  // The second node belongs to the run whatever its index, because the segment needs an end. Later
  // nodes join only while they carry the index of the first one.
  while (e->next && e->next->index == s->index)
    e = e->next;
  *runFirst = s;
  *runLast = e;
  return true;
}

extern "C" {

WendrelNode *WDRL_NodePrevWendrel(const Wendrel *w, const WendrelNode *node) {
  if (!w || !node)
    return nullptr;
  return wdrl_PrevWrap(w, node);
}

WendrelNode *WDRL_NodeNextWendrel(const Wendrel *w, const WendrelNode *node) {
  if (!w || !node)
    return nullptr;
  return wdrl_NextWrap(w, node);
}

double WDRL_StationNodeWendrel(const WendrelNode *node) { return node ? node->station : 0; }

int WDRL_ClassSegmentWendrel(const Wendrel *, const WendrelNode *node) {
  return node ? wdrl_Class(node) : 0;
}

// The visibility flag belongs to the segment leaving the node, so the last node yields 0 whatever
// its own flag says. Without w, only the null next pointer marks the end.
int WDRL_VisibleSegmentWendrel(const Wendrel *w, const WendrelNode *node) {
  if (!node || (w && node == w->last) || !node->next)
    return 0;
  return wdrl_Visible(node) ? 1 : 0;
}

int WDRL_VisibleNodeWendrel(const Wendrel *w, const WendrelNode *node) {
  if (!node)
    return 0;
  // A single node has no segments, so its own flag decides. WDRL_VisibleWendrel looks at segments
  // only and returns 0 for the same polyline.
  if (w && w->first == w->last && w->first == node)
    return wdrl_Visible(node) ? 1 : 0;
  if (node->next && wdrl_Visible(node))
    return 1;
  if (node->prev && wdrl_Visible(node->prev))
    return 1;
  return 0;
}

int WDRL_VisibleWendrel(const Wendrel *w) {
  if (!w)
    return 0;
  for (const WendrelNode *n = w->first; n && n != w->last; n = n->next)
    if (wdrl_Visible(n))
      return 1;
  return 0;
}

// Joins the stored extents of visible segments without recomputing them, so they must be up to
// date. With nothing visible, extents receives the empty rectangle and the result is 0.
int WDRL_GetMinmaxVisibleWendrel(const Wendrel *w, GEO_Rect *extents) {
  GEO_Rect r = wdrl_EmptyRect();
  int any = 0;
  if (w) {
    for (const WendrelNode *n = w->first; n && n != w->last; n = n->next) {
      if (wdrl_Visible(n)) {
        GEO_RectUpdateMinmaxRect(&n->extents, &r);
        any = 1;
      }
    }
  }
  if (extents)
    *extents = r;
  return any;
}

int WDRL_ClosedWendrel(const Wendrel *w) { return w && wdrl_Closed(w) ? 1 : 0; }

// Tests only the first and the last segment; a spline between other segments is not reported. The
// last segment starts at last->prev.
int WDRL_SplinedWendrel(const Wendrel *w) {
  if (!w || w->count < 2 || !w->first || !w->last->prev)
    return 0;
  auto spline = [](const WendrelNode *n) {
    int k = wdrl_Class(n);
    return k == WDRL_CLASS_BSPLINE || k == WDRL_CLASS_OVERHAUSER;
  };
  return spline(w->first) || spline(w->last->prev) ? 1 : 0;
}

// Gives the point where the curve begins, which for a B-spline can lie off the node. Then x and y
// come from the spline at t = 0, while z stays that of the node.
void WDRL_GetEndpointWendrel(const Wendrel *w, const WendrelNode *node, GEO_Point3d *point) {
  if (!w || !node || !point)
    return;
  *point = node->point;
  if (wdrl_Class(node) != WDRL_CLASS_BSPLINE || !node->next)
    return;
  // At an open start C0 is mirrored, which makes a uniform cubic B-spline begin on the node
  // itself: C0 = -6, C1 = 0, C2 = 6 give (-6 + 4 * 0 + 6) / 6 = 0.
  if (node == w->first && !wdrl_Closed(w))
    return;
  GEO_Point3d ctrl[4];
  wdrl_BsplineControlPoints(w, node, ctrl);
  double t = 0;
  GEO_Point p{node->point.x, node->point.y};
  int count = 0;
  GEO_PointsOnBspline(1, ctrl, &t, &p, &count);
  if (count >= 1) {
    point->x = p.x;
    point->y = p.y;
  }
}

int WDRL_GetPointWendrel(const Wendrel *w, const WendrelNode *node, GEO_Point3d *point,
                         int *visible, int *attr1, int *attr2, int *attr3, int32_t *index,
                         uint32_t *code, char *text) {
  if (!w || !node)
    return 0;
  if (point)
    *point = node->point;
  // Reports the segment ending at this node; the first node has none and uses its own flag. The
  // attributes below come from the node itself.
  if (visible)
    *visible = wdrl_Visible(node->prev ? node->prev : node) ? 1 : 0;
  if (attr1)
    *attr1 = wdrl_Attr(node, 1);
  if (attr2)
    *attr2 = wdrl_Attr(node, 2);
  if (attr3)
    *attr3 = wdrl_Attr(node, 3);
  if (index)
    *index = node->index;
  if (code)
    *code = node->code;
  wdrl_GetText(node, text);
  return 1;
}

// A segment keeps its visibility at its start node but its attributes at its end node, hence the
// mix of node and e. The last node returns 0 without touching the outputs.
int WDRL_GetLineWendrel(const Wendrel *w, const WendrelNode *node, GEO_Point3d *start,
                        GEO_Point3d *end, GEO_Point3d *delta, int *visible, int *attr1, int *attr2,
                        int *attr3) {
  if (!w || !node || !node->next)
    return 0;
  const WendrelNode *e = node->next;
  if (start)
    *start = node->point;
  if (end)
    *end = e->point;
  if (delta)
    *delta = GEO_Point3d{e->point.x - node->point.x, e->point.y - node->point.y,
                         e->point.z - node->point.z};
  if (visible)
    *visible = wdrl_Visible(node) ? 1 : 0;
  if (attr1)
    *attr1 = wdrl_Attr(e, 1);
  if (attr2)
    *attr2 = wdrl_Attr(e, 2);
  if (attr3)
    *attr3 = wdrl_Attr(e, 3);
  return 1;
}

void WDRL_GetSegmentWendrel(const Wendrel *w, const WendrelNode *node, WendrelSegment *s) {
  if (!w || !node || !s)
    return;
  // Wraps round, so the last node yields a record for the closing segment. As node->next is null
  // there, that record is never visible, has no control points and gets its extents from the two
  // points.
  const WendrelNode *e = wdrl_NextWrap(w, node);
  const WendrelCurveData *c = node->curve;
  std::memset(s, 0, sizeof *s);
  s->curveDefinition = w->curveDefinition;
  s->visible = node->next && wdrl_Visible(node) ? 1 : 0;
  s->segmentClass = wdrl_Class(node);
  s->direction = wdrl_Direction(node);
  s->attr1 = wdrl_Attr(e, 1);
  s->attr2 = wdrl_Attr(e, 2);
  s->attr3 = wdrl_Attr(e, 3);
  s->startIndex = node->index;
  s->curveId = c ? c->curveId : -1;
  s->endIndex = e->index;
  s->startCode = node->code;
  s->curveSpare = c ? c->spare : 0;
  s->endCode = e->code;
  s->start = node->point;
  s->curvePoint = c ? c->point : GEO_Point3d{0, 0, 0};
  s->end = e->point;
  s->controlCount = 0;
  if (node->next) {
    if (s->segmentClass == WDRL_CLASS_BSPLINE && wdrl_BsplineControlPoints(w, node, s->control))
      s->controlCount = 4;
    else if (s->segmentClass == WDRL_CLASS_OVERHAUSER &&
             wdrl_OverhauserControlPoints(w, node, s->control))
      s->controlCount = 4;
  }
  s->value1 = c ? c->value1 : 0;
  s->value2 = c ? c->value2 : 0;
  if (c) {
    s->length = c->length;
  } else if (s->segmentClass == WDRL_CLASS_LINE) {
    GEO_Point a = wdrl_Plan(s->start), b = wdrl_Plan(s->end);
    s->length = GEO_DistanceLine(&a, &b);
  }
  s->startStation = node->station;
  s->endStation = e->station;
  s->startLink = node->link;
  s->endLink = e->link;
  if (node->next) {
    s->extents = node->extents;
  } else {
    GEO_Point a = wdrl_Plan(node->point), b = wdrl_Plan(e->point);
    GEO_MinmaxLine(&a, &b, &s->extents);
  }
}

int WDRL_ZeroSegmentWendrel(const Wendrel *w, const WendrelNode *node) {
  if (!node || !w)
    return 1;
  switch (wdrl_Class(node)) {
  case WDRL_CLASS_LINE:
  case WDRL_CLASS_BSPLINE:
  case WDRL_CLASS_OVERHAUSER:
    return wdrl_Coincide(node->point, wdrl_NextWrap(w, node)->point) ? 1 : 0;
  case WDRL_CLASS_ARC:
  case WDRL_CLASS_SPIRAL:
  case WDRL_CLASS_PARABOLA:
    // The length decides here, not the end points: a full circle starts and ends on the same point
    // and is still not a zero segment.
    return !node->curve || node->curve->length < WDRL_TOLERANCE ? 1 : 0;
  default:
    return 0;
  }
}

// Reaching the end counts as finding something invisible. If all segments from start on are
// visible, a search with visible = 0 returns 1 and sets found to the last node; a failed search
// for a visible segment returns 0 with that same node.
int WDRL_FindVisibilityWendrel(const Wendrel *w, int visible, WendrelNode *start,
                               WendrelNode **found) {
  if (!w || !start) {
    if (found)
      *found = nullptr;
    return 0;
  }
  bool wanted = visible != 0;
  WendrelNode *n = start;
  for (; n->next && n != w->last; n = n->next) {
    if (wdrl_Visible(n) == wanted) {
      if (found)
        *found = n;
      return 1;
    }
  }
  if (found)
    *found = n;
  return wanted ? 0 : 1;
}

WendrelNode *WDRL_FindIndexWendrel(const Wendrel *w, int32_t index) {
  if (!w)
    return nullptr;
  for (WendrelNode *n = w->first; n; n = n->next)
    if (n->index == index)
      return n;
  return nullptr;
}

// Numbers the runs from 1, leaving out zero segments at both ends. For nodes A line, B arc, C
// line, D line, n = 2 gives B and C; if A and B coincide, n = 1 does. Both outputs are null when 0
// is returned.
int WDRL_FindCurveWendrel(const Wendrel *w, int n, WendrelNode **firstNode,
                          WendrelNode **lastNode) {
  if (firstNode)
    *firstNode = nullptr;
  if (lastNode)
    *lastNode = nullptr;
  if (!w || !w->first || n < 1)
    return 0;
  WendrelNode *runFirst = nullptr, *runLast = nullptr, *previous = nullptr;
  int counted = 0;
  // Each step moves on by at least one node, so count + 1 rounds are enough, and the loop ends
  // even if the links run in a circle.
  for (int steps = 0; steps <= w->count; ++steps) {
    if (!wdrl_FindCurveStep(w, previous, &runFirst, &runLast))
      return 0;
    previous = runLast;
    bool single = runFirst == runLast;
    if (single && runFirst == w->first && WDRL_ZeroSegmentWendrel(w, runFirst))
      continue;
    if (single && runFirst == w->last && runFirst->prev &&
        WDRL_ZeroSegmentWendrel(w, runFirst->prev))
      continue;
    if (++counted == n) {
      if (firstNode)
        *firstNode = runFirst;
      if (lastNode)
        *lastNode = runLast;
      return 1;
    }
  }
  return 0;
}

void WDRL_ClassifySegmentWendrel(const Wendrel *w, const WendrelNode *node, int *startCode,
                                 int *bodyCode, int *endCode) {
  int start = WDRL_CODE_ON_LINE, body = WDRL_CODE_ON_LINE, end = WDRL_CODE_ON_LINE;
  if (w && node) {
    const WendrelNode *p = wdrl_PrevWrap(w, node);
    const WendrelNode *x = wdrl_NextWrap(w, node);
    // A hidden neighbour counts as class 0, so an arc next to a hidden spiral is coded as if it
    // met a line.
    int pc = WDRL_VisibleSegmentWendrel(w, p) ? wdrl_Class(p) : 0;
    int nc = WDRL_VisibleSegmentWendrel(w, x) ? wdrl_Class(x) : 0;
    int d = wdrl_Direction(node);
    switch (wdrl_Class(node)) {
    case WDRL_CLASS_LINE:
      if (pc == WDRL_CLASS_ARC || pc == WDRL_CLASS_PARABOLA)
        start = WDRL_CODE_ARC_LINE;
      else if (pc == WDRL_CLASS_SPIRAL)
        start = WDRL_CODE_SPIRAL_LINE;
      else if (pc == WDRL_CLASS_LINE && node != w->first && node != w->last)
        start =
            sideOf(p->point, x->point, node->point) == 0 ? WDRL_CODE_LINE_LINE : WDRL_CODE_ON_LINE;
      if (nc == WDRL_CLASS_ARC || nc == WDRL_CLASS_PARABOLA)
        end = WDRL_CODE_LINE_ARC;
      else if (nc == WDRL_CLASS_SPIRAL)
        end = WDRL_CODE_LINE_SPIRAL;
      break;
    case WDRL_CLASS_ARC:
    case WDRL_CLASS_PARABOLA:
      start = pc == WDRL_CLASS_SPIRAL ? WDRL_CODE_SPIRAL_ARC : WDRL_CODE_LINE_ARC;
      body = wdrl_Class(node) == WDRL_CLASS_ARC ? WDRL_CODE_ON_ARC : WDRL_CODE_ON_SPIRAL;
      end = nc == WDRL_CLASS_SPIRAL ? WDRL_CODE_ARC_SPIRAL : WDRL_CODE_ARC_LINE;
      break;
    case WDRL_CLASS_SPIRAL:
      start = WDRL_CODE_LINE_SPIRAL;
      // Two spirals get the spiral-spiral code only when they turn the same way. With opposite
      // directions the codes stay those of a line between them.
      if (pc == WDRL_CLASS_ARC)
        start = WDRL_CODE_ARC_SPIRAL;
      else if (pc == WDRL_CLASS_SPIRAL && wdrl_Direction(p) == d)
        start = WDRL_CODE_SPIRAL_SPIRAL;
      body = WDRL_CODE_ON_SPIRAL;
      end = WDRL_CODE_SPIRAL_LINE;
      if (nc == WDRL_CLASS_ARC)
        end = WDRL_CODE_SPIRAL_ARC;
      else if (nc == WDRL_CLASS_SPIRAL && wdrl_Direction(x) == d)
        end = WDRL_CODE_SPIRAL_SPIRAL;
      break;
    case WDRL_CLASS_BSPLINE:
      start = body = end = WDRL_CODE_BSPLINE;
      break;
    case WDRL_CLASS_OVERHAUSER:
      start = body = end = WDRL_CODE_OVERHAUSER;
      break;
    default:
      break;
    }
  }
  if (startCode)
    *startCode = start;
  if (bodyCode)
    *bodyCode = body;
  if (endCode)
    *endCode = end;
}

// Uses the first source that settles the side: the node's own direction, then that of the segment
// before it, then the node's position against the chord between its neighbours. A direction field
// of 1 passes the choice on. End nodes, and nodes for which sideOf gives 0, get defaultSide.
int WDRL_LrLabelWendrel(const Wendrel *w, const WendrelNode *node, int defaultSide) {
  if (!w || !node || node == w->first || node == w->last || !node->prev || !node->next)
    return defaultSide;
  if (wdrl_DirectionField(node) != 1)
    return wdrl_Direction(node);
  if (wdrl_DirectionField(node->prev) != 1)
    return wdrl_Direction(node->prev);
  int side = sideOf(node->prev->point, node->next->point, node->point);
  return side == 0 ? defaultSide : side;
}

// Works in place, and a second call restores the record. The direction is negated because a curve
// that bends one way bends the other way when walked backwards.
void WDRL_ReverseSegment(WendrelSegment *s) {
  if (!s)
    return;
  GEO_Swap3dPoint(&s->start, &s->end);
  int32_t i = s->startIndex;
  s->startIndex = s->endIndex;
  s->endIndex = i;
  double v = s->value1;
  s->value1 = s->value2;
  s->value2 = v;
  double st = s->startStation;
  s->startStation = s->endStation;
  s->endStation = st;
  void *l = s->startLink;
  s->startLink = s->endLink;
  s->endLink = l;
  s->direction = -s->direction;
}

} // extern "C"
