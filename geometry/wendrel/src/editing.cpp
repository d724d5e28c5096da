// Editing nodes and segments in place: point and segment edits, rotation, mirroring,
// reversal, profile ordering, closing, connecting, exploding into runs, arc limiting and
// the propagation of a node move.
#include <cmath>
#include <utility>

#include "editing_internal.h"

namespace {

constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;

void clearError(int *error) {
  if (error)
    *error = WDRL_OK;
}

void setMemoryError(int *error) {
  if (error)
    *error = WDRL_ERROR_MEMORY;
}

// The classes whose direction sign has to flip when the geometry is mirrored.
bool isCurveWithDirection(int k) {
  return k == WDRL_CLASS_ARC || k == WDRL_CLASS_SPIRAL || k == WDRL_CLASS_PARABOLA;
}

// Every segment of the polyline has zero length (or there is no segment at all).
bool onlyZeroSegments(const Wendrel *w) {
  if (!w->first || w->first == w->last)
    return true;
  for (WendrelNode *n = w->first; n != w->last; n = n->next)
    if (!WDRL_ZeroSegmentWendrel(w, n))
      return false;
  return true;
}

void rotatePoint(double c, double s, const GEO_Point *centre, GEO_Point3d *p) {
  // Both offsets are taken first because p->x is overwritten before p->y is computed. For 90
  // degrees about (1, 0), the point (2, 0) has offsets 1 and 0 and lands on (1, 1). Elevation is
  // untouched.
  double x = p->x - centre->x, y = p->y - centre->y;
  p->x = c * x - s * y + centre->x;
  p->y = s * x + c * y + centre->y;
}

} // namespace

void wdrl_SplitAtNode(Wendrel *w, WendrelNode *node, Wendrel *out) {
  if (!w || !out)
    return;
  WDRL_InitializeWendrel(out);
  WDRL_CopyAttributesWendrel(out, w);
  if (!w->first || !node)
    return;
  // out already carries w's attributes, so after the swap w is an empty polyline with the same
  // attributes.
  if (node == w->first) {
    WDRL_SwapWendrel(w, out);
    return;
  }
  int moved = 0;
  bool cursorMoves = false;
  bool found = false;
  // Walking back from the end counts the nodes to move and also proves that `node` belongs to w;
  // if it does not, w is left as it was.
  for (WendrelNode *n = w->last; n; n = n->prev) {
    ++moved;
    if (n == w->cursor)
      cursorMoves = true;
    if (n == node) {
      found = true;
      break;
    }
  }
  if (!found)
    return;
  // Not null, because the case of the first node was handled above.
  WendrelNode *tail = node->prev;
  out->first = node;
  out->last = w->last;
  out->count = moved;
  out->cursor = node;
  node->prev = nullptr;
  tail->next = nullptr;
  w->last = tail;
  w->count -= moved;
  // A cursor that went with the moved nodes would point into another polyline, so it falls back to
  // w's first node.
  if (cursorMoves || !w->cursor)
    w->cursor = w->first;
  // A node stores the segment that leaves it. The segment from tail to `node` no longer exists, so
  // its flags, curve and box are reset before the extents are computed.
  wdrl_SetVisibleLine(tail);
  wdrl_Free(tail->curve);
  tail->curve = nullptr;
  tail->extents = wdrl_PointRect(tail->point);
  WDRL_ComputeMinmaxWendrel(w);
  WDRL_ComputeMinmaxWendrel(out);
}

extern "C" {

int WDRL_EditPointWendrel(Wendrel *w, WendrelNode *node, const GEO_Point3d *point, int visible,
                          int attr1, int attr2, int attr3, int32_t index, uint32_t code,
                          const char *text, int *error) {
  clearError(error);
  if (!w || !node || !point)
    return 0;
  // Must be decided before the point is overwritten below.
  const bool moved = !wdrl_Coincide(node->point, *point);
  // Setting the text is the one step that can report failure, so it comes first; a failed edit
  // leaves the other fields unchanged.
  if (!wdrl_SetText(node, text)) {
    setMemoryError(error);
    return 0;
  }
  node->index = index;
  node->code = code;
  node->point = *point;
  // Visibility belongs to the segment arriving at the node, which is stored in the predecessor.
  // The first node has no arriving segment and takes the flag itself.
  wdrl_SetVisible(node->prev ? node->prev : node, (visible & 1) != 0);
  wdrl_SetAttrs(node, attr1, attr2, attr3);
  if (moved) {
    // Moving a node changes both the segment arriving at it and the one leaving it.
    if (node->prev)
      WDRL_ComputeMinmaxSegmentWendrel(w, node->prev);
    WDRL_ComputeMinmaxSegmentWendrel(w, node);
    WDRL_UpdateMinmaxWendrel(w);
  }
  return 1;
}

int WDRL_EditLineWendrel(int mode, Wendrel *w, WendrelNode *node, const GEO_Point3d *vector,
                         int visible, int attr1, int attr2, int attr3) {
  if (!w || !node || !node->next || !vector)
    return 0;
  WendrelNode *end = node->next;
  // The shift that makes the segment equal to *vector. With node at x = 1, end at x = 4 and vector
  // x = 5, the end has to move by 1 + 5 - 4 = 2.
  GEO_Point3d shift{node->point.x + vector->x - end->point.x,
                    node->point.y + vector->y - end->point.y,
                    node->point.z + vector->z - end->point.z};
  wdrl_SetVisible(node, (visible & 1) != 0);
  wdrl_SetAttrs(end, attr1, attr2, attr3);
  // Mode 0 carries along everything up to the last node; other modes stop at the node that
  // WDRL_FindVisibilityWendrel reports for the run starting at end.
  WendrelNode *to = w->last;
  if (mode != 0)
    WDRL_FindVisibilityWendrel(w, 0, end, &to);
  WDRL_ShiftWendrel(w, end, to, &shift);
  return 1;
}

void WDRL_RotateWendrel(Wendrel *w, const GEO_Point *centre, double angle) {
  if (!w || !w->first || !centre)
    return;
  // The angle comes in degrees; positive values turn counterclockwise.
  const double a = angle * kDegToRad;
  const double c = std::cos(a), s = std::sin(a);
  for (WendrelNode *n = w->first; n; n = n->next) {
    rotatePoint(c, s, centre, &n->point);
    if (n->curve)
      rotatePoint(c, s, centre, &n->curve->point);
  }
  // A turned box is no longer parallel to the axes, so the extents have to be computed anew.
  WDRL_ComputeMinmaxWendrel(w);
}

void WDRL_MirrorXWendrel(const double *c, Wendrel *w) {
  if (!c || !w)
    return;
  // Mirroring about x = c maps x to 2c - x: with c = 10, 12 becomes 8.
  const double twice = 2.0 * *c;
  auto mirror = [twice](GEO_Rect &r) {
    // The two sides change places. With c = 10 a box from 2 to 5 becomes 15 to 18; without the
    // saved xmin the second assignment would read the new value.
    double xmin = r.xmin;
    r.xmin = twice - r.xmax;
    r.xmax = twice - xmin;
  };
  for (WendrelNode *n = w->first; n; n = n->next) {
    n->point.x = twice - n->point.x;
    if (n->curve)
      n->curve->point.x = twice - n->curve->point.x;
    mirror(n->extents);
    // A mirrored curve turns the other way; kept as it was it would become its complement.
    if (isCurveWithDirection(wdrl_Class(n)))
      wdrl_SetDirection(n, -wdrl_Direction(n));
  }
  // The box of an empty polyline bounds nothing and is left alone.
  if (w->first)
    mirror(w->extents);
}

void WDRL_SimpleSortXWendrel(Wendrel *w, double tolerance) {
  if (!w || w->count < 2 || !w->first)
    return;
  // Puts the leftmost end first, so that the pass below can push nodes to the right.
  if (w->first->point.x - WDRL_TOLERANCE > w->last->point.x)
    WDRL_ReverseWendrel(w);
  for (WendrelNode *n = w->first; n && n != w->last; n = n->next) {
    // Pushes apart nodes that share nearly the same x. With tolerance 0.01 and A, B, C all at x =
    // 5, the pass for A moves B and C to 5.01, and the pass for B moves C to 5.02. A curve or a
    // coinciding point ends the inner walk.
    for (WendrelNode *m = n->next; m; m = m->next) {
      if (wdrl_Class(m->prev) != WDRL_CLASS_LINE)
        break;
      if (std::fabs(m->point.x - n->point.x) > tolerance)
        break;
      if (wdrl_Coincide(m->point, n->point))
        break;
      m->point.x += tolerance;
      // Both segments that meet at the shifted node need new boxes.
      WDRL_ComputeMinmaxSegmentWendrel(w, m->prev);
      WDRL_ComputeMinmaxSegmentWendrel(w, m);
    }
  }
}

void WDRL_ReverseWendrel(Wendrel *w) {
  if (!w || w->count < 2 || !w->first)
    return;
  WendrelNode *oldFirst = w->first, *oldLast = w->last;
  // The last node starts no segment, and its curve pointer is overwritten below, so a leftover
  // curve must be freed now.
  wdrl_Free(oldLast->curve);
  oldLast->curve = nullptr;

  // Stations: the new order starts at the old first station and adds each old segment.
  const double firstStation = oldFirst->station;
  {
    // Old stations 0, 10, 25 become 0, 15, 25 in the new order. previousOld keeps the old value
    // because each node's station is overwritten on the way.
    double station = firstStation;
    double previousOld = oldLast->station;
    for (WendrelNode *n = oldLast; n; n = n->prev) {
      if (n != oldLast)
        station += previousOld - n->station;
      previousOld = n->station;
      n->station = station;
    }
  }

  // Each node takes over the segment of its predecessor, turned end for end.
  const uint32_t segmentBits = WDRL_FLAG_CLASS_MASK | WDRL_FLAG_DIRECTION_MASK | WDRL_FLAG_VISIBLE;
  // Runs from the end so that each predecessor still holds its own segment when it is read. Flags
  // outside segmentBits belong to the node and stay with it.
  for (WendrelNode *n = oldLast; n->prev; n = n->prev) {
    WendrelNode *p = n->prev;
    n->flags = (n->flags & ~segmentBits) | (p->flags & segmentBits);
    wdrl_SetDirection(n, -wdrl_Direction(p));
    n->extents = p->extents;
    n->curve = p->curve;
    p->curve = nullptr;
    // The two values go with the segment's ends, which have changed places.
    if (n->curve)
      std::swap(n->curve->value1, n->curve->value2);
  }
  // The old first node is now last and starts no segment, so it keeps just a point box and line
  // flags.
  oldFirst->extents = wdrl_PointRect(oldFirst->point);
  wdrl_SetVisibleLine(oldFirst);

  for (WendrelNode *n = oldFirst; n;) {
    // Saved before the swap, since n->next then holds the old predecessor.
    WendrelNode *next = n->next;
    std::swap(n->prev, n->next);
    n = next;
  }
  w->first = oldLast;
  w->last = oldFirst;
  // The cursor must not rest on the node that has become the last one. After the link swap, prev
  // is the old second node, which exists because count is at least 2.
  if (w->cursor == oldFirst)
    w->cursor = oldFirst->prev;
}

void WDRL_DeleteZeroLengthSegmentsWendrel(Wendrel *w) {
  if (!w)
    return;
  // The last node is not a candidate, so even a polyline whose points all coincide keeps one node.
  for (WendrelNode *n = w->first; n && n != w->last;) {
    WendrelNode *next = n->next;
    if (WDRL_ZeroSegmentWendrel(w, n))
      WDRL_DeleteNodeWendrel(w, n);
    n = next;
  }
}

void WDRL_LimitArcsWendrel(Wendrel *w, const double *limit, int *error) {
  clearError(error);
  if (!w || !limit)
    return;
  for (WendrelNode *n = w->first; n && n != w->last;) {
    const WendrelCurveData *c = n->curve;
    // Arc length divided by the radius in value1 gives the angle in radians: length 157.08 with
    // radius 100 is 90 degrees. Hidden arcs are not divided.
    if (wdrl_Visible(n) && wdrl_Class(n) == WDRL_CLASS_ARC && c && c->value1 > 0 &&
        c->length / c->value1 * kRadToDeg > *limit) {
      WendrelSegment record;
      WDRL_GetSegmentWendrel(w, n, &record);
      const double half = 0.5;
      GEO_Point mid;
      int count = 0;
      WDRL_PointsOnSegmentWendrel(&record, 1, &half, &mid, &count);
      GEO_Point start = wdrl_Plan(n->point);
      // A midpoint that falls on the start point would give no real division, so such an arc is
      // passed over.
      if (count == 1 && !GEO_DuplicatePoint(&mid, &start)) {
        WendrelNode *found = nullptr, *unsupported = nullptr;
        int err = WDRL_OK;
        int inserted =
            wdrl_BreakSegment(w, n, n->next, &record, &half, &mid, &found, &unsupported, &err);
        if (err != WDRL_OK) {
          setMemoryError(error);
          return;
        }
        // With a limit of 60, an arc of 200 degrees becomes 100 + 100. The first half is then
        // divided into 50 + 50, and the walk reaches the second half and does the same.
        if (inserted)
          continue; // the first half is examined again
      }
    }
    n = n->next;
  }
}

int WDRL_CloseWendrel(Wendrel *w, int visible, int *error) {
  clearError(error);
  // Returns 0 for a polyline that is already closed, so a second call adds nothing.
  if (!w || w->count < 2 || !w->first || wdrl_Closed(w))
    return 0;
  // A local copy, so the inserted point does not refer to a node of the polyline being changed.
  GEO_Point3d p = w->first->point;
  return WDRL_InsertPointWendrel(w, w->last, &p, visible, 0, 0, 0, -1, "", error) ? 1 : 0;
}

// Appends b to a and leaves b empty on success. With hideJoint 0 coinciding ends merge into one
// node; otherwise a hidden segment joins them.
void WDRL_ConnectWendrel(int hideJoint, Wendrel *a, Wendrel *b) {
  if (!a || !b || a == b || !b->first)
    return;
  if (!a->first) {
    WDRL_SwapWendrel(a, b);
    return;
  }
  bool keepJoint = true;
  if (hideJoint == 0 && wdrl_Coincide(a->last->point, b->first->point)) {
    // The node about to be deleted hands its index to b's first node unless that one has its own.
    if (a->last->index >= 0 && b->first->index < 0)
      b->first->index = a->last->index;
    WDRL_DeleteNodeWendrel(a, a->last);
    // a consisted of that single node, so it takes over b whole.
    if (!a->first) {
      WDRL_SwapWendrel(a, b);
      return;
    }
    keepJoint = false;
  }
  WendrelNode *joint = a->last;
  if (keepJoint)
    wdrl_SetVisible(joint, false);
  joint->next = b->first;
  b->first->prev = joint;
  a->last = b->last;
  a->count += b->count;
  GEO_RectUpdateMinmaxRect(&b->extents, &a->extents);
  if (keepJoint)
    WDRL_ComputeMinmaxSegmentWendrel(a, joint);
  // The nodes now belong to a, so b is initialised rather than deleted, which would free them.
  WDRL_InitializeWendrel(b);
}

// Cuts w into runs, one per array element, and consumes it: w is empty on return, whether the call
// succeeds or runs out of memory.
void WDRL_ExplodeWendrel(int mode, Wendrel *w, Wendrel **array, int *count, int *error) {
  clearError(error);
  if (!array || !count)
    return;
  *array = nullptr;
  *count = 0;
  if (!w || !w->first)
    return;
  WDRL_TrimWendrel(w);
  if (!w->first)
    return;
  if (w->count == 1) {
    WDRL_DeleteWendrel(w);
    return;
  }
  // Mode 1 also cuts at break nodes between two visible segments. For A-B-C with a break at B, a
  // copy B' is linked behind B and the link B-B' hidden, which leaves the runs A-B and B'-C.
  if (mode == 1 && w->count >= 3) {
    for (WendrelNode *n = w->first->next; n && n != w->last; n = n->next) {
      if (!wdrl_Break(n) || !wdrl_Visible(n->prev) || !wdrl_Visible(n))
        continue;
      int err = WDRL_OK;
      WDRL_CopyNodesWendrel(w, n, w, n, n, &err);
      if (err != WDRL_OK) {
        WDRL_DeleteWendrel(w);
        setMemoryError(error);
        return;
      }
      wdrl_SetVisible(n, false); // a hidden zero-length link cuts the run here
      n = n->next;               // past the copy
    }
  }
  while (w->first) {
    WendrelNode *end = nullptr;
    WDRL_FindVisibilityWendrel(w, 0, w->first, &end);
    int err = WDRL_OK;
    WDRL_ReallocWendrels(*count + 1, array, count, &err);
    if (err != WDRL_OK) {
      WDRL_DeleteWendrel(w);
      WDRL_FreeWendrels(array, count);
      setMemoryError(error);
      return;
    }
    // Taken after the reallocation, which moves the block and makes earlier pointers into it
    // invalid.
    Wendrel *slot = &(*array)[*count - 1];
    if (!end || !end->next) {
      WDRL_SwapWendrel(slot, w);
      break;
    }
    Wendrel rest;
    // w keeps the leading run and rest receives the remainder. The first swap puts the run into
    // the empty slot, the second brings the remainder back into w for the next round.
    wdrl_SplitAtNode(w, end->next, &rest);
    WDRL_SwapWendrel(slot, w);
    WDRL_SwapWendrel(w, &rest);
  }
  WDRL_DeleteWendrel(w);
  for (int i = 0; i < *count; ++i) {
    Wendrel *piece = &(*array)[i];
    // Pieces without a real segment are emptied but keep their place, so *count includes them and
    // callers can meet empty polylines.
    if (piece->count < 2 || onlyZeroSegments(piece))
      WDRL_DeleteWendrel(piece);
  }
}

// Moves `node` by (dx, dy) and carries the following nodes along, as attribute 1 of each one
// directs, until a node with another code stops the chain.
int WDRL_WendrelPropagateChange(Wendrel *w, WendrelNode *node, double dx, double dy,
                                double angle) {
  if (!w || !node)
    return 0;
  // The old position is kept because the polar case below measures distance and azimuth from it.
  GEO_Point currentOld = wdrl_Plan(node->point);
  node->point.x += dx;
  node->point.y += dy;
  if (node->prev && wdrl_Class(node->prev) == WDRL_CLASS_LINE)
    WDRL_ComputeMinmaxSegmentWendrel(w, node->prev);
  WendrelNode *current = node;
  double moveX = dx, moveY = dy;
  double turn = angle;
  while (current->next) {
    WendrelNode *next = current->next;
    const int code = wdrl_Attr(next, 1);
    GEO_Point nextOld = wdrl_Plan(next->point);
    if (code >= 14 && code <= 17) {
      next->point.x += moveX;
      next->point.y += moveY;
      if (current->curve) {
        current->curve->point.x += moveX;
        current->curve->point.y += moveY;
      }
      // A node that is merely shifted ends the turning for the nodes after it.
      turn = 0;
    } else if (code == 21 || code == 22) {
      GEO_Point currentNew = wdrl_Plan(current->point);
      // Rebuilds a point at its old distance and azimuth, plus the turn, from the new position of
      // current. If current goes from (0, 0) to (5, 0) without a turn, a point at (0, 10) goes to
      // (5, 10).
      auto carry = [&](const GEO_Point &old) {
        double distance = GEO_Distance(&currentOld.x, &currentOld.y, &old.x, &old.y);
        double azimuth = GEO_AzimuthPolar(&currentOld, &old) + turn;
        GEO_Point to;
        GEO_TraversePolar(&currentNew, &azimuth, &distance, &to);
        return to;
      };
      GEO_Point to = carry(nextOld);
      next->point.x = to.x;
      next->point.y = to.y;
      if (current->curve) {
        GEO_Point curveOld = wdrl_Plan(current->curve->point);
        GEO_Point curveTo = carry(curveOld);
        current->curve->point.x = curveTo.x;
        current->curve->point.y = curveTo.y;
      }
      // Turning makes this node's shift differ from its predecessor's, so later nodes must receive
      // the shift found here.
      moveX = to.x - nextOld.x;
      moveY = to.y - nextOld.y;
    } else {
      // The chain stops: next stays in place while current has moved. A curve no longer fits
      // between them, so the segment becomes a line.
      if (wdrl_Class(current) != WDRL_CLASS_LINE &&
          (std::fabs(moveX) > WDRL_TOLERANCE || std::fabs(moveY) > WDRL_TOLERANCE)) {
        int err = WDRL_OK;
        WDRL_FormSegmentWendrel(w, current, WDRL_CLASS_LINE, 0, -1, nullptr, nullptr, nullptr,
                                nullptr, &err);
      }
      break;
    }
    WDRL_ComputeMinmaxSegmentWendrel(w, current);
    current = next;
    currentOld = nextOld;
  }
  // The segment leaving the last moved node changed too.
  WDRL_ComputeMinmaxSegmentWendrel(w, current);
  WDRL_UpdateMinmaxWendrel(w);
  return 0;
}

} // extern "C"
