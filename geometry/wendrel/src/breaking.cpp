// Breaking polylines at stations, points and crossings; trimming, joining, merging, cutting
// and restarting a closed polyline at a break.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "editing_internal.h"

namespace {

void clearError(int *error) {
  if (error)
    *error = WDRL_OK;
}

void setMemoryError(int *error) {
  if (error)
    *error = WDRL_ERROR_MEMORY;
}

// Compares in plan; the elevation plays no part.
bool coincide(const GEO_Point3d &a, const GEO_Point &b) {
  GEO_Point pa = wdrl_Plan(a);
  return GEO_DuplicatePoint(&pa, &b) != 0;
}

bool coincide(const GEO_Point &a, const GEO_Point &b) { return GEO_DuplicatePoint(&a, &b) != 0; }

// Flags a break node; the last node of a closed polyline stands for the first, which is
// flagged too and returned.
WendrelNode *flagBreak(Wendrel *w, WendrelNode *n) {
  // Callers must go on with the returned node, which need not be n.
  wdrl_SetFlag(n, WDRL_FLAG_BREAK, true);
  if (n == w->last && n != w->first && wdrl_Closed(w)) {
    wdrl_SetFlag(w->first, WDRL_FLAG_BREAK, true);
    return w->first;
  }
  return n;
}

// Splits the segment starting at `after` with a made-up node at p; both parts keep the
// segment's visibility and attributes.
WendrelNode *insertAfter(Wendrel *w, WendrelNode *after, const GEO_Point3d &p, int *error) {
  const WendrelNode *end = after->next;
  // A segment keeps its visibility on its start node but its attributes on its end node, so they
  // are read from two places. Behind the last node there is no segment and the attributes are 0.
  int a1 = end ? wdrl_Attr(end, 1) : 0, a2 = end ? wdrl_Attr(end, 2) : 0,
      a3 = end ? wdrl_Attr(end, 3) : 0;
  return WDRL_InsertPointWendrel(w, after, &p, wdrl_Visible(after) ? 1 : 0, a1, a2, a3, -1,
                                 nullptr, error);
}

bool formPlain(Wendrel *w, WendrelNode *n, int segmentClass, int *error) {
  int err = WDRL_OK;
  WDRL_FormSegmentWendrel(w, n, segmentClass, 0, -1, nullptr, nullptr, nullptr, nullptr, &err);
  // Any failure of forming is passed on as a memory error.
  if (err != WDRL_OK) {
    setMemoryError(error);
    return false;
  }
  return true;
}

// Spline control neighbours: absent at a break node and at an open end.
WendrelNode *controlBefore(const Wendrel *w, WendrelNode *n) {
  if (wdrl_Break(n))
    return nullptr;
  if (n->prev)
    return n->prev;
  // The last node of a closed polyline repeats the first, so the neighbour before the first is the
  // last but one.
  return wdrl_Closed(w) ? w->last->prev : nullptr;
}

WendrelNode *controlAfter(const Wendrel *w, WendrelNode *end) {
  if (wdrl_Break(end))
    return nullptr;
  if (end->next)
    return end->next;
  // Likewise the neighbour after the last node is the second one, not the first.
  return wdrl_Closed(w) ? w->first->next : nullptr;
}

// Crossing of the tangent segment a-b with the leg l0-l1; u is the parameter along the leg.
// A crossing at a itself (the break point lies on the leg, as at an inflection) tells
// nothing about where the tangent meets the polygon and counts as none.
bool legCross(const GEO_Point &a, const GEO_Point &b, const GEO_Point3d &l0,
              const GEO_Point3d &l1, double *u) {
  GEO_Point p0 = wdrl_Plan(l0), p1 = wdrl_Plan(l1);
  double t1[2] = {0, 0}, t2[2] = {0, 0};
  GEO_Point points[2];
  int count = 0;
  GEO_LineXLine(&a, &b, &p0, &p1, t1, t2, points, &count);
  for (int i = 0; i < count && i < 2; ++i) {
    // A crossing at a is skipped and the other one, if there is one, is still looked at.
    if (coincide(points[i], a))
      continue;
    *u = t2[i];
    return true;
  }
  return false;
}

// Re-forms the segments from `from` up to `to` as class k and restations the nodes after
// them. Inside [innerFrom, innerTo) every segment is formed; outside only those already of
// class k. false on an allocation failure.
bool reformRange(Wendrel *w, WendrelNode *from, WendrelNode *to, WendrelNode *innerFrom,
                 WendrelNode *innerTo, int k, bool stationBySegmentLength, int *error) {
  const bool closed = wdrl_Closed(w);
  bool inner = from == innerFrom;
  // Ends the walk after count + 2 steps at most, should `to` not be met on a closed polyline.
  int guard = w->count + 2;
  for (WendrelNode *n = from; n && n != to && guard-- > 0;) {
    if (n == w->last) {
      if (!closed)
        break;
      n = w->first;
      if (n == to)
        break;
    }
    if (n == innerFrom)
      inner = true;
    if (n == innerTo)
      inner = false;
    if (inner || wdrl_Class(n) == k) {
      if (!formPlain(w, n, k, error))
        return false;
    }
    if (n->next) {
      // Each station builds on the one before, so the nodes have to be walked in order, and a
      // segment must be formed before its length is read.
      if (stationBySegmentLength) {
        n->next->station = n->station + wdrl_SegmentLength(w, n);
      } else {
        WendrelSegment s;
        WDRL_GetSegmentWendrel(w, n, &s);
        const double one = 1.0;
        n->next->station = WDRL_StationOnSegmentWendrel(&s, &one);
      }
    }
    n = n->next;
  }
  return true;
}

// Breaks a B-spline span at p (parameter t of the original span) keeping the curve's shape:
// the control polygon around the new break node is bent onto the curve's tangent there.
int breakBspline(Wendrel *w, WendrelNode *node, const WendrelSegment *record, double t,
                 const GEO_Point3d &p, WendrelNode **result, int *error) {
  WendrelNode *nextNode = node->next;
  if (!nextNode)
    return 0;
  GEO_Point3d ctrl[4];
  // ctrl[1] and ctrl[2] are the span's own nodes, ctrl[0] and ctrl[3] the neighbours. They are
  // read before anything moves, as the geometry below refers to the old polygon.
  wdrl_BsplineControlPoints(w, node, ctrl);
  WendrelNode *c0 = controlBefore(w, node);
  WendrelNode *c3 = controlAfter(w, nextNode);
  double tx = 0, ty = 0;
  // t belongs to the original span. An earlier break may have changed the nodes since, so the
  // tangent is taken from the controls saved in the record when it has all four.
  GEO_SlopeOfBspline(record->controlCount == 4 ? record->control : ctrl, &t, &tx, &ty);
  const GEO_Point at = wdrl_Plan(p);
  WendrelNode *rangeStart = node, *rangeEnd = nextNode;
  WendrelNode *current = node;
  double u = 0;

  const GEO_Point back{at.x - tx, at.y - ty};
  if (legCross(at, back, ctrl[1], ctrl[2], &u)) {
    // Where the backward tangent meets the leg between the span's nodes, the polygon needs a
    // corner. On a leg from (0,0) to (10,0), u = 0.5 adds a node at (5,0); at u = 0.2 the span's
    // start node is near enough and stays the corner.
    if (u > 0.33) {
      GEO_Point3d q;
      GEO_PointOn3dLine(&ctrl[1], &ctrl[2], &u, &q);
      current = insertAfter(w, node, q, error);
      if (!current)
        return 0;
    }
  } else if (c0) {
    // The tangent misses the span's own leg, so the start node slides towards its predecessor to
    // meet it, by at most 0.67 of that leg: with ctrl[1] at (0,0), ctrl[0] at (-10,0) and u = 0.9
    // it moves to (-6.7,0).
    double v = legCross(at, back, ctrl[1], ctrl[0], &u) ? std::min(u, 0.67) : 0.67;
    GEO_Point3d q;
    GEO_PointOn3dLine(&ctrl[1], &ctrl[0], &v, &q);
    wdrl_MoveNodeKeepClosed(w, node, &q);
    // Moving the node changes the segment before it as well, so the range to form anew begins one
    // node earlier.
    rangeStart = c0;
  }

  // Stands for the break node alone; helper nodes for the polygon are not counted. Callers use it
  // to tell a new break node from a reused one.
  int inserted = 0;
  WendrelNode *breakAt;
  if (coincide(current->point, at)) {
    breakAt = current;
  } else if (current->next && coincide(current->next->point, at)) {
    breakAt = current->next;
  } else {
    breakAt = insertAfter(w, current, p, error);
    if (!breakAt)
      return 0;
    inserted = 1;
  }
  *result = flagBreak(w, breakAt);

  const GEO_Point ahead{at.x + tx, at.y + ty};
  // The same on the far side, with the leg taken backwards so that u counts from the span's end
  // node. The break node already exists, and the corner goes in behind it.
  if (legCross(at, ahead, ctrl[2], ctrl[1], &u)) {
    if (u > 0.33 && breakAt->next) {
      GEO_Point3d q;
      GEO_PointOn3dLine(&ctrl[2], &ctrl[1], &u, &q);
      if (!insertAfter(w, breakAt, q, error))
        return inserted;
    }
  } else if (c3 && nextNode != breakAt) {
    double v = legCross(at, ahead, ctrl[2], ctrl[3], &u) ? std::min(u, 0.67) : 0.67;
    GEO_Point3d q;
    GEO_PointOn3dLine(&ctrl[2], &ctrl[3], &v, &q);
    wdrl_MoveNodeKeepClosed(w, nextNode, &q);
    rangeEnd = c3;
  }

  const bool closed = wdrl_Closed(w);
  // Spans next to the changed ones share control nodes with them, so the walk is widened by one
  // segment each way, across the joint when closed.
  WendrelNode *from = rangeStart->prev ? rangeStart->prev
                                       : (closed && w->last->prev ? w->last->prev : rangeStart);
  WendrelNode *to = rangeEnd;
  if (rangeEnd->next)
    to = rangeEnd->next;
  else if (closed && w->first->next)
    to = w->first->next;
  // On a short closed polyline the widened range can run into its own other end; that side is then
  // drawn back.
  if (from == rangeEnd)
    from = rangeStart;
  if (to == rangeStart)
    to = rangeEnd;
  reformRange(w, from, to, rangeStart, rangeEnd, WDRL_CLASS_BSPLINE, false, error);
  return inserted;
}

// Breaks an Overhauser span at p; spans that lose a control neighbour at the new break get a
// helper node halfway to keep their shape.
int breakOverhauser(Wendrel *w, WendrelNode *node, const WendrelSegment *record, double t,
                    const GEO_Point3d &p, WendrelNode **result, int *error) {
  WendrelNode *nextNode = node->next;
  if (!nextNode || WDRL_ZeroSegmentWendrel(w, node))
    return 0;
  GEO_Point3d ctrl[4];
  wdrl_OverhauserControlPoints(w, node, ctrl);
  GEO_OverhauserCoefs coefs;
  GEO_ParametersOfOverhauserSpline(ctrl, &coefs);
  WendrelNode *before = controlBefore(w, node);
  // A neighbour counts as a control only while its own segment is also Overhauser.
  if (before && wdrl_Class(before) != WDRL_CLASS_OVERHAUSER)
    before = nullptr;
  WendrelNode *after = controlAfter(w, nextNode);
  // The segment after the span starts at nextNode, or at the first node when nextNode is the last.
  const WendrelNode *afterSegment = nextNode->next ? nextNode : w->first;
  if (after && wdrl_Class(afterSegment) != WDRL_CLASS_OVERHAUSER)
    after = nullptr;
  // Kept before nodes are inserted, since every part of the span has to get this visibility below.
  const bool visibleBefore = wdrl_Visible(node);
  const GEO_Point at = wdrl_Plan(p);

  int inserted = 0;
  WendrelNode *breakAt;
  if (coincide(node->point, at)) {
    breakAt = node;
  } else if (coincide(nextNode->point, at)) {
    breakAt = nextNode;
  } else {
    breakAt = insertAfter(w, node, p, error);
    if (!breakAt)
      return 0;
    inserted = 1;
  }
  *result = flagBreak(w, breakAt);

  auto halfway = [&](const GEO_Point3d &end, WendrelNode *insertAt) -> bool {
    // Projects the span's end onto the old curve to get its parameter and takes the mean with the
    // break's: for a break at 0.6 the helper goes to 0.3 before it or 0.8 behind it. ctrl and
    // coefs still describe the unbroken span, so both helpers lie on the old curve.
    GEO_Point e = wdrl_Plan(end), foot;
    double te = 0;
    int where = 0;
    GEO_PointOntoOverhauserSpline(ctrl, &e, &te, &foot, &where);
    double tm = (te + t) / 2;
    GEO_Point q;
    GEO_PointOnOverhauserSpline(&coefs, tm, &q);
    GEO_Point3d q3{q.x, q.y, GEO_ElevationOnLine(&record->start, &record->end, &tm)};
    return insertAfter(w, insertAt, q3, error) != nullptr;
  };
  // A side with an Overhauser neighbour needs no helper, and neither does a break at the span's
  // own end, which leaves no part on that side.
  if (!before && breakAt != node && !halfway(node->point, node))
    return inserted;
  if (!after && breakAt != nextNode && !halfway(nextNode->point, breakAt))
    return inserted;

  for (WendrelNode *n = node; n && n != nextNode; n = n->next) {
    wdrl_SetClass(n, WDRL_CLASS_OVERHAUSER);
    wdrl_SetVisible(n, visibleBefore);
  }
  WendrelNode *from = before ? before : node;
  WendrelNode *to = after ? after : nextNode;
  // The inner range is the whole range here, so all its segments are formed, with stations summed
  // from segment lengths.
  reformRange(w, from, to, from, to, WDRL_CLASS_OVERHAUSER, true, error);
  return inserted;
}

// A snapshot of one segment: record stays as it was while breaks add nodes between start and end.
// closing marks the chord that shuts an open cutter and cannot be broken.
struct Piece {
  WendrelNode *start;
  WendrelNode *end;
  WendrelSegment record;
  bool closing;
};

// The vector may run out of memory; the caller catches that before any polyline has been broken.
void collectPieces(const Wendrel *w, WendrelNode *from, WendrelNode *to,
                   std::vector<Piece> &pieces) {
  for (WendrelNode *n = from; n && n != to && n->next; n = n->next) {
    Piece piece{n, n->next, {}, false};
    WDRL_GetSegmentWendrel(w, n, &piece.record);
    pieces.push_back(piece);
  }
}

} // namespace

// start, end, record and t describe the span before any break, and it may have been divided since.
// Returns 1 when a node was inserted at the point and 0 otherwise; found is also set when an
// existing node was reused.
int wdrl_BreakSegment(Wendrel *w, WendrelNode *start, WendrelNode *end,
                      const WendrelSegment *record, const double *t, const GEO_Point *point,
                      WendrelNode **found, WendrelNode **unsupported, int *error) {
  clearError(error);
  if (found)
    *found = nullptr;
  if (unsupported)
    *unsupported = nullptr;
  if (!w || !start || !end || !record || !t || !point)
    return 0;
  const int k = record->segmentClass;
  // A point on a node of the span needs no new one; the node is just flagged. The two spline
  // functions make this test themselves.
  if (k != WDRL_CLASS_BSPLINE && k != WDRL_CLASS_OVERHAUSER) {
    for (WendrelNode *n = start; n; n = n->next) {
      if (coincide(n->point, *point)) {
        WendrelNode *r = flagBreak(w, n);
        if (found)
          *found = r;
        return 0;
      }
      if (n == end)
        break;
    }
  }
  // Allows for rounding at the ends; farther out nothing is broken and found stays null.
  if (*t < -1e-11 || *t > 1.00000000001)
    return 0;
  double station = WDRL_StationOnSegmentWendrel(record, t);
  // Finds the part of the span that holds the station by walking back from its end. With stations
  // 0 to 100 and an earlier break at 40, station 70 falls in the part starting at 40, station 20
  // in the part starting at 0.
  WendrelNode *after = end->prev ? end->prev : start;
  while (after && after != start && station <= after->station)
    after = after->prev;
  if (!after)
    after = start;
  const GEO_Point3d p{point->x, point->y, GEO_ElevationOnLine(&record->start, &record->end, t)};

  WendrelNode *result = nullptr;
  int inserted = 0;
  switch (k) {
  case WDRL_CLASS_LINE: {
    WendrelNode *n = insertAfter(w, after, p, error);
    if (!n)
      return 0;
    // The insertion left one segment before and one behind the new node; both have to be formed.
    if (!formPlain(w, after, WDRL_CLASS_LINE, error) || !formPlain(w, n, WDRL_CLASS_LINE, error))
      return 0;
    result = n;
    inserted = 1;
    break;
  }
  case WDRL_CLASS_ARC: {
    WendrelSegment part;
    // Read before the insertion, as the node's segment is different afterwards.
    WDRL_GetSegmentWendrel(w, after, &part);
    WendrelNode *n = insertAfter(w, after, p, error);
    if (!n)
      return 0;
    double tp = WDRL_TOnSegmentWendrel(&part, &station);
    // Both parts keep centre, radius and sense and share out the length: a part of length 10 cut
    // at 0.3 gives 3 and 7. The rest comes by subtraction, so the sum stays exact but for
    // rounding.
    double first = tp * part.length, second = part.length - first;
    int err = WDRL_OK;
    WDRL_FormSegmentWendrel(w, after, WDRL_CLASS_ARC, part.direction, part.curveId,
                            &part.curvePoint, &part.value1, &part.value1, &first, &err);
    if (err == WDRL_OK)
      WDRL_FormSegmentWendrel(w, n, WDRL_CLASS_ARC, part.direction, part.curveId,
                              &part.curvePoint, &part.value1, &part.value1, &second, &err);
    if (err != WDRL_OK) {
      setMemoryError(error);
      return 0;
    }
    result = n;
    inserted = 1;
    break;
  }
  // These classes are not divided; the caller learns which segment it was. A break on an existing
  // node has already been handled above.
  case WDRL_CLASS_SPIRAL:
  case WDRL_CLASS_PARABOLA:
    if (unsupported)
      *unsupported = after;
    return 0;
  case WDRL_CLASS_BSPLINE:
    inserted = breakBspline(w, after, record, *t, p, &result, error);
    break;
  case WDRL_CLASS_OVERHAUSER:
    inserted = breakOverhauser(w, after, record, *t, p, &result, error);
    break;
  default:
    return 0;
  }
  if (result) {
    wdrl_SetFlag(result, WDRL_FLAG_BREAK, true);
    wdrl_SetVisible(result, record->visible != 0);
    // The search for the part above compares stations worked out from the record, so the new node
    // must carry the same kind, even where re-forming gave it another.
    result->station = station;
  }
  if (found)
    *found = result;
  return inserted;
}

extern "C" {

// Takes out each node without a visible segment. Returns 1 when w changed; a single remaining node
// is no polyline, so w is then emptied.
int WDRL_TrimWendrel(Wendrel *w) {
  if (!w || !w->first)
    return 0;
  bool removed = false;
  for (WendrelNode *n = w->first; n;) {
    // Fetched first, because n may be gone after the deletion.
    WendrelNode *next = n->next;
    if (!WDRL_VisibleNodeWendrel(w, n)) {
      WDRL_DeleteNodeWendrel(w, n);
      removed = true;
    }
    n = next;
  }
  if (w->count == 1) {
    WDRL_DeleteWendrel(w);
    return 1;
  }
  if (!removed)
    return 0;
  // An invisible segment that remains may now bridge a gap where nodes were taken out, so its
  // extents are worked out again before those of the whole.
  for (WendrelNode *n = w->first; n && n != w->last; n = n->next)
    if (!wdrl_Visible(n))
      WDRL_ComputeMinmaxSegmentWendrel(w, n);
  WDRL_UpdateMinmaxWendrel(w);
  return 1;
}

// Keeps what lies between the first and last break nodes: A, B, C, D, E with breaks at B and D
// becomes B, C, D. Without a break, or with a single node left over, w ends empty.
int WDRL_BreakTrimWendrel(Wendrel *w) {
  if (!w || !w->first)
    return 0;
  WendrelNode *firstBreak = w->first;
  while (firstBreak && !wdrl_Break(firstBreak))
    firstBreak = firstBreak->next;
  if (!firstBreak) {
    WDRL_DeleteWendrel(w);
    return 1;
  }
  bool removed = false;
  while (w->first != firstBreak) {
    WDRL_DeleteNodeWendrel(w, w->first);
    removed = true;
  }
  // Stops at firstBreak at the latest, since that node is flagged.
  while (!wdrl_Break(w->last)) {
    WDRL_DeleteNodeWendrel(w, w->last);
    removed = true;
  }
  if (!removed)
    return 0;
  if (w->count == 1)
    WDRL_DeleteWendrel(w);
  WDRL_UpdateMinmaxWendrel(w);
  return 1;
}

// On success a owns the nodes of both and b is left empty; on 0 nothing has changed. The ends are
// compared with their elevation.
int WDRL_JoinWendrel(Wendrel *a, Wendrel *b) {
  if (!a || !b || a == b)
    return 0;
  // Index and curve id of the nodes coming from b are cleared, as they have no meaning in a.
  auto forget = [](Wendrel *w) {
    for (WendrelNode *n = w->first; n; n = n->next) {
      n->index = -1;
      if (n->curve)
        n->curve->curveId = -1;
    }
  };
  if (!a->first) {
    forget(b);
    WDRL_SwapWendrel(a, b);
    return 1;
  }
  // Polylines with separate extents cannot share an end.
  if (!b->first || GEO_RectOutRect(&a->extents, &b->extents))
    return 0;
  auto same = [](const WendrelNode *p, const WendrelNode *q) {
    return GEO_Duplicate3dPoint(&p->point, &q->point) != 0;
  };
  // Each case brings the shared point to the end of a and the start of b by reversing or swapping,
  // so the splice below needs to know one arrangement only.
  if (same(a->last, b->first)) {
    forget(b);
  } else if (same(a->last, b->last)) {
    WDRL_ReverseWendrel(b);
    forget(b);
  } else if (same(a->first, b->first)) {
    WDRL_ReverseWendrel(a);
    forget(b);
  } else if (same(a->first, b->last)) {
    // After the swap a holds the nodes that came from b, so it is a whose ids are cleared.
    WDRL_SwapWendrel(a, b);
    forget(a);
  } else {
    return 0;
  }
  // The joint exists twice; b's node is kept because it starts the segment that follows.
  WDRL_DeleteNodeWendrel(a, a->last);
  if (a->last) {
    a->last->next = b->first;
    b->first->prev = a->last;
  } else {
    a->first = b->first;
  }
  a->last = b->last;
  a->count += b->count;
  if (!a->cursor)
    a->cursor = b->cursor;
  GEO_RectUpdateMinmaxRect(&b->extents, &a->extents);
  // The nodes belong to a now, so b is reset and must not be deleted.
  WDRL_InitializeWendrel(b);
  return 1;
}

// Expects a sorted by rising x and puts in the points of b, joined as visible segments. When an
// insertion fails, the points merged before it stay in a.
int WDRL_MergeWendrels(Wendrel *a, const Wendrel *b, int *error) {
  clearError(error);
  if (!a || !b)
    return 0;
  for (WendrelNode *p = b->last; p; p = p->prev) {
    // Looks for the last node left of the point: with a at x 0, 10 and 20, a point at 12 goes
    // behind 10. Without such a node it goes to the front.
    WendrelNode *n = a->last;
    while (n && !(n->point.x < p->point.x))
      n = n->prev;
    // A point that meets either neighbour of its place is left out.
    if (n && (wdrl_Coincide(p->point, n->point) ||
              (n->next && wdrl_Coincide(p->point, n->next->point))))
      continue;
    int err = WDRL_OK;
    if (!WDRL_InsertPointWendrel(a, n, &p->point, 1, 0, 0, 0, p->index, p->text, &err)) {
      setMemoryError(error);
      return 0;
    }
  }
  return 1;
}

void WDRL_RestartBrokenWendrel(Wendrel *w, int *error) {
  clearError(error);
  if (!w || w->count < 3 || !wdrl_Closed(w))
    return;
  WendrelNode *b = nullptr;
  for (WendrelNode *n = w->first; n && n != w->last; n = n->next) {
    if (wdrl_Break(n)) {
      b = n;
      break;
    }
  }
  if (!b || b == w->first) {
    // The list already starts in a suitable place. The last node repeats the first, so it gets the
    // same link.
    w->last->link = w->first->link;
    return;
  }
  WendrelNode *oldFirst = w->first, *oldLast = w->last;
  const double firstStation = oldFirst->station, lastStation = oldLast->station;
  int err = WDRL_OK;
  // The one step that can fail comes first, so on an error the order and the stations are as
  // before.
  WendrelNode *c = WDRL_InsertNodeWendrel(w, b->prev, b->index, &b->point, &err);
  if (!c) {
    setMemoryError(error);
    return;
  }
  // b and its copy become the two ends of the closed polyline, and both have to show the break and
  // its partner.
  c->link = b->link;
  wdrl_SetFlag(c, WDRL_FLAG_BREAK, true);
  // The copy ends the segment that ended at b, the old first node the one that ended at the
  // old last node: their attributes go along.
  wdrl_SetAttrs(c, wdrl_Attr(b, 1), wdrl_Attr(b, 2), wdrl_Attr(b, 3));
  wdrl_SetAttrs(oldFirst, wdrl_Attr(oldLast, 1), wdrl_Attr(oldLast, 2), wdrl_Attr(oldLast, 3));

  // Stations of the run that moves behind the old end.
  for (WendrelNode *n = oldFirst; n != c; n = n->next)
    n->station = lastStation + (n->station - firstStation);
  c->station = lastStation + (b->station - firstStation);

  WendrelNode *lastButOne = oldLast->prev;
  // The old last node repeats the old first, which takes its place in the middle. Its neighbour is
  // fetched beforehand, because the deletion takes it out of the list.
  WDRL_DeleteNodeWendrel(w, oldLast);
  // Cut between c and b; the old first follows the old last-but-one.
  c->next = nullptr;
  b->prev = nullptr;
  lastButOne->next = oldFirst;
  oldFirst->prev = lastButOne;
  w->first = b;
  w->last = c;
  if (!w->cursor)
    w->cursor = b;
}

// Returns 1 whenever there is a break node at the station, new or old. point is written as soon as
// the station is located, even if the segment then cannot be broken.
int WDRL_StationBreakWendrel(Wendrel *w, const double *station, WendrelNode **node,
                             GEO_Point3d *point, int *error) {
  clearError(error);
  if (node)
    *node = nullptr;
  if (!w || !station)
    return 0;
  WendrelNode *at = nullptr;
  double t = 0, nx = 0, ny = 0;
  GEO_Point3d p{0, 0, 0};
  if (!WDRL_LocateStationWendrel(w, station, &at, &t, &p, &nx, &ny) || !at || !at->next)
    return 0;
  if (point)
    *point = p;
  WendrelSegment record;
  // The record must be taken before the break, which changes the segment it describes.
  WDRL_GetSegmentWendrel(w, at, &record);
  GEO_Point plan = wdrl_Plan(p);
  WendrelNode *found = nullptr, *unsupported = nullptr;
  wdrl_BreakSegment(w, at, at->next, &record, &t, &plan, &found, &unsupported, error);
  if (node)
    *node = found;
  return found ? 1 : 0;
}

// Returns 1 just for a newly inserted node. When an existing node was reused the result is 0 and
// node is set.
int WDRL_PointBreakWendrel(Wendrel *w, const GEO_Point *point, int anyVisibility,
                           WendrelNode **node, GEO_Point3d *foot, int *error) {
  clearError(error);
  if (node)
    *node = nullptr;
  if (!w || !point)
    return 0;
  WendrelNode *at = nullptr;
  double t = 0, station = 0, offset = 0;
  GEO_Point3d f{0, 0, 0};
  if (!WDRL_LocatePointWendrel(w, point, &at, &t, &f, &station, &offset) || !at || !at->next)
    return 0;
  if (foot)
    *foot = f;
  // A foot on an invisible segment is still accepted at a node where a visible segment joins.
  if (!wdrl_Visible(at) && anyVisibility == 0) {
    bool atStart = wdrl_Coincide(f, at->point) && at->prev && wdrl_Visible(at->prev);
    bool atEnd = wdrl_Coincide(f, at->next->point) && WDRL_VisibleSegmentWendrel(w, at->next);
    if (!atStart && !atEnd)
      return 0;
  }
  WendrelSegment record;
  WDRL_GetSegmentWendrel(w, at, &record);
  GEO_Point plan = wdrl_Plan(f);
  WendrelNode *found = nullptr, *unsupported = nullptr;
  int inserted =
      wdrl_BreakSegment(w, at, at->next, &record, &t, &plan, &found, &unsupported, error);
  if (node)
    *node = found;
  return inserted;
}

void WDRL_WendrelBreakWendrel(int mutual, int closeCutter, Wendrel *cutter, Wendrel *target,
                              WendrelNode *from, WendrelNode *to, int *broken,
                              WendrelNode **unsupported, int *error) {
  clearError(error);
  if (broken)
    *broken = 0;
  if (unsupported)
    *unsupported = nullptr;
  if (!cutter || !target || cutter->count < 2 || target->count < 2 || !from)
    return;
  if (!to)
    to = target->last;
  if (from == to || GEO_RectOutRect(&target->extents, &cutter->extents))
    return;
  const bool self = cutter == target;
  // Crossing itself, a polyline needs a break on both segments, whatever mutual says.
  const bool breakCutter = mutual != 0 || self;

  // Narrows the range to the stretch between the first and last segments whose extents touch the
  // cutter.
  WendrelNode *rangeStart = nullptr, *rangeEnd = nullptr;
  for (WendrelNode *n = from; n && n != to && n->next; n = n->next) {
    if (!GEO_RectOutRect(&n->extents, &cutter->extents)) {
      rangeStart = n;
      break;
    }
  }
  for (WendrelNode *n = to; n && n != from && n->prev; n = n->prev) {
    if (!GEO_RectOutRect(&n->prev->extents, &cutter->extents)) {
      rangeEnd = n;
      break;
    }
  }
  if (!rangeStart || !rangeEnd)
    return;

  // Old links and marks would be mistaken for results of this run. The cutter's own are cleared
  // only when it is to be broken too.
  for (WendrelNode *n = target->first; n; n = n->next) {
    wdrl_SetFlag(n, WDRL_FLAG_MARK, false);
    n->link = nullptr;
  }
  if (mutual && !self) {
    for (WendrelNode *n = cutter->first; n; n = n->next) {
      wdrl_SetFlag(n, WDRL_FLAG_MARK, false);
      n->link = nullptr;
    }
  }

  // Crossings are computed against both polylines as they were before any break.
  std::vector<Piece> targetPieces, cutterPieces;
  std::size_t selfOffset = 0;
  try {
    if (self) {
      // targetPieces[i] is cutterPieces[selfOffset + i], and the loop below relies on this to
      // recognise a segment and its neighbour.
      collectPieces(cutter, cutter->first, cutter->last, cutterPieces);
      for (const Piece &p : cutterPieces) {
        if (p.start == rangeStart)
          break;
        ++selfOffset;
      }
      for (std::size_t i = selfOffset; i < cutterPieces.size(); ++i) {
        if (cutterPieces[i].start == rangeEnd)
          break;
        targetPieces.push_back(cutterPieces[i]);
      }
    } else {
      collectPieces(target, rangeStart, rangeEnd, targetPieces);
      collectPieces(cutter, cutter->first, cutter->last, cutterPieces);
      if (closeCutter && !wdrl_Closed(cutter)) {
        // An open cutter acts as closed through an extra piece from its last node to its first,
        // forced to a straight line.
        wdrl_ClosingExtents(cutter);
        Piece chord{cutter->last, cutter->first, {}, true};
        WDRL_GetSegmentWendrel(cutter, cutter->last, &chord.record);
        chord.record.segmentClass = WDRL_CLASS_LINE;
        chord.record.direction = 0;
        cutterPieces.push_back(chord);
      }
    }
  } catch (const std::bad_alloc &) {
    setMemoryError(error);
    return;
  }

  const bool selfClosed = self && wdrl_Closed(target);
  const GEO_Point joint = wdrl_Plan(target->first->point);
  bool targetBroken = false, cutterBroken = false;
  for (std::size_t i = 0; i < targetPieces.size(); ++i) {
    const Piece &tp = targetPieces[i];
    if (GEO_RectOutRect(&tp.record.extents, &cutter->extents))
      continue;
    const std::size_t own = selfOffset + i;
    // Against itself, a piece is compared with later ones only, so each pair comes up once. The
    // piece itself and its direct neighbour are left out.
    for (std::size_t j = self ? own : 0; j < cutterPieces.size(); ++j) {
      const Piece &cp = cutterPieces[j];
      if (self) {
        if (j == own || j == own + 1)
          continue;
        // Pieces that meet end to start also count as neighbours, as when zero segments lie
        // between them.
        if (wdrl_Coincide(cp.record.start, tp.record.end))
          continue;
      }
      if (GEO_RectOutRect(&tp.record.extents, &cp.record.extents))
        continue;
      double t1[WDRL_MAX_SEGMENT_CROSSINGS], t2[WDRL_MAX_SEGMENT_CROSSINGS];
      GEO_Point points[WDRL_MAX_SEGMENT_CROSSINGS];
      int count = 0;
      WDRL_SegmentXSegmentWendrel(&tp.record, &cp.record, t1, t2, points, &count);
      count = std::min(count, WDRL_MAX_SEGMENT_CROSSINGS);
      for (int k = 0; k < count; ++k) {
        // The joint belongs to both the first and last segments and is no crossing of the polyline
        // with itself.
        if (selfClosed && coincide(points[k], joint))
          continue;
        // Says that a crossing was found; it does not promise a new node.
        if (broken)
          *broken = 1;
        WendrelNode *n = nullptr, *bad = nullptr;
        int err = WDRL_OK;
        double tt = t1[k];
        // Passes the piece's original ends and record, so several crossings on one piece may come
        // in any order.
        int isNew = wdrl_BreakSegment(target, tp.start, tp.end, &tp.record, &tt, &points[k], &n,
                                      &bad, &err);
        if (err != WDRL_OK || bad) {
          if (err != WDRL_OK)
            setMemoryError(error);
          if (bad && unsupported)
            *unsupported = bad;
          // Breaks made so far remain, and the restart further down is skipped.
          return;
        }
        if (!n)
          continue;
        targetBroken = true;
        // Until the cutter is broken too, the link names the cutter node at the crossing or the
        // start of the crossed segment. wdrl_InsideStatus reads this link and the mark.
        n->link = coincide(cp.record.end, points[k]) ? cp.end : cp.start;
        wdrl_SetFlag(n, WDRL_FLAG_MARK, isNew == 1);
        wdrl_SetFlag(n, WDRL_FLAG_USER, (cp.start->flags & WDRL_FLAG_USER) != 0);
        // The closing chord is no segment of the cutter, so there is nothing in it to break.
        if (!breakCutter || cp.closing)
          continue;
        WendrelNode *m = nullptr;
        double tc = t2[k];
        int isNewCutter = wdrl_BreakSegment(cutter, cp.start, cp.end, &cp.record, &tc,
                                            &points[k], &m, &bad, &err);
        if (err != WDRL_OK || bad) {
          if (err != WDRL_OK)
            setMemoryError(error);
          if (bad && unsupported)
            *unsupported = bad;
          return;
        }
        if (!m)
          continue;
        cutterBroken = true;
        // The two break nodes point at each other, replacing the provisional link.
        m->link = n;
        wdrl_SetFlag(m, WDRL_FLAG_MARK, isNewCutter == 1);
        n->link = m;
      }
    }
  }

  int err = WDRL_OK;
  // Restarting waits until all crossings are done, because it deletes the old last node, which a
  // piece may still name as its end.
  if (targetBroken) {
    WDRL_RestartBrokenWendrel(target, &err);
    if (err != WDRL_OK) {
      setMemoryError(error);
      return;
    }
  }
  if (cutterBroken && !self) {
    WDRL_RestartBrokenWendrel(cutter, &err);
    if (err != WDRL_OK) {
      setMemoryError(error);
      return;
    }
  }
  // Both ends of the closed polyline are the same point, so both carry the flag and the joint
  // counts as a break.
  if (self && targetBroken && wdrl_Closed(target)) {
    wdrl_SetFlag(target->first, WDRL_FLAG_BREAK, true);
    wdrl_SetFlag(target->last, WDRL_FLAG_BREAK, true);
  }
}

// Breaks target at the cutter and deletes it from the chosen break to its last node. fromEnd 0
// takes the first break at or after from, another value the last one.
int WDRL_WendrelCutWendrel(Wendrel *cutter, Wendrel *target, WendrelNode *from, int firstNode,
                           int fromEnd, int *error) {
  clearError(error);
  if (!cutter || !target || !target->first)
    return 0;
  if (!from)
    from = target->first;
  int broken = 0;
  WendrelNode *unsupported = nullptr;
  WDRL_WendrelBreakWendrel(0, 0, cutter, target, from, target->last, &broken, &unsupported,
                           error);
  if ((error && *error != WDRL_OK) || !broken || unsupported || !target->first)
    return 0;
  // The break may have restarted a closed target; the from node is still one of its nodes.
  auto qualifies = [&](const WendrelNode *n) {
    // Goes by the break flag alone, so breaks set before this call count too. The first node is
    // eligible only when firstNode is 1, since cutting there leaves nothing in front.
    return wdrl_Break(n) && (n != target->first || firstNode == 1);
  };
  WendrelNode *cut = nullptr;
  if (fromEnd == 0) {
    for (WendrelNode *n = from; n; n = n->next)
      if (qualifies(n)) {
        cut = n;
        break;
      }
  } else {
    for (WendrelNode *n = target->last; n; n = n->prev) {
      if (qualifies(n)) {
        cut = n;
        break;
      }
      if (n == from)
        break;
    }
  }
  if (!cut)
    return 0;
  // The end node's description would go with the removed part, so it is first put on the new end,
  // unless that has one of its own.
  if (!cut->text && target->last->text) {
    int err = WDRL_OK;
    WDRL_PutDescriptionNodeWendrel(cut, target->last->text, &err);
    if (err != WDRL_OK) {
      setMemoryError(error);
      return 0;
    }
  }
  return WDRL_DeleteSegmentsWendrel(0, target, cut, target->last);
}

} // extern "C"
