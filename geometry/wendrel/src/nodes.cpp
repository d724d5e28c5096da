// Nodes: allocation, linking, texts, inserting and deleting points, lines and arcs.
#include <cmath>
#include <cstring>

#include "wendrel_internal.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// A node that is not linked yet: a visible line with no direction at the point.
WendrelNode *makeNode(int32_t index, const GEO_Point3d &point) {
  // Null means the allocation failed. Callers turn it into WDRL_ERROR_MEMORY.
  WendrelNode *n = wdrl_Allocate<WendrelNode>();
  if (!n)
    return nullptr;
  n->point = point;
  // No segment leaves the node yet, so its box covers just the point. wdrl_LinkNode copies this
  // box to the polyline when the node is the first one.
  n->extents = wdrl_PointRect(point);
  n->flags = 0;
  wdrl_SetVisibleLine(n);
  n->index = index;
  return n;
}

GEO_Point3d add(const GEO_Point3d &a, const GEO_Point3d &b) {
  return GEO_Point3d{a.x + b.x, a.y + b.y, a.z + b.z};
}

// The segment that starts at `node` now begins at a new point: refresh its curve length.
void refreshSplitLength(const Wendrel *w, WendrelNode *node) {
  // A node describes the segment that runs from it to next, so without curve data or a next node
  // there is no length to refresh.
  WendrelCurveData *c = node->curve;
  if (!c || !node->next)
    return;
  GEO_Point3d ctrl[4];
  switch (wdrl_Class(node)) {
  case WDRL_CLASS_ARC: {
    GEO_Point s = wdrl_Plan(node->point), m = wdrl_Plan(c->point), e = wdrl_Plan(node->next->point);
    double angle = GEO_AngleOfArc(wdrl_Direction(node), &s, &m, &e);
    // Arc length is radius times the angle in radians. With radius 10 and an angle of 90 degrees
    // it is 10 * 90 * pi / 180 = 15.708.
    c->length = angle * c->value1 * kPi / 180.0;
    break;
  }
  case WDRL_CLASS_BSPLINE:
    // The stored length is replaced only when the control points can be worked out. Otherwise the
    // old value stays.
    if (wdrl_BsplineControlPoints(w, node, ctrl))
      c->length = GEO_LengthOfBspline(ctrl);
    break;
  case WDRL_CLASS_OVERHAUSER:
    if (wdrl_OverhauserControlPoints(w, node, ctrl))
      c->length = GEO_LengthOfOverhauserSpline(ctrl);
    break;
  default:
    break;
  }
}

// The end of the run that follows `start`: the last node, or where its visible run ends.
WendrelNode *runEnd(const Wendrel *w, int mode, WendrelNode *start) {
  // Mode 0 takes the rest of the polyline. Other modes stop where the visible run ends, so later
  // nodes keep their places.
  if (mode == 0)
    return w->last;
  WendrelNode *end = nullptr;
  WDRL_FindVisibilityWendrel(w, 0, start, &end);
  return end;
}

} // namespace

// Frees the node with the curve data and text it owns, but does not unlink it, so it must already
// be out of the list. Null is accepted, which WDRL_InsertPointWendrel needs when makeNode fails.
void wdrl_FreeNode(WendrelNode *node) noexcept {
  if (!node)
    return;
  wdrl_Free(node->curve);
  wdrl_FreeArray(node->text);
  wdrl_Free(node);
}

// Links a node that is in no list. A null after puts it at the front. Apart from the first node of
// an empty polyline, the extents are left to the caller.
void wdrl_LinkNode(Wendrel *w, WendrelNode *after, WendrelNode *node) {
  if (after) {
    node->prev = after;
    // The old successor must be read before after->next is overwritten below, or the rest of the
    // list is lost.
    node->next = after->next;
    if (after->next)
      after->next->prev = node;
    after->next = node;
    if (!node->next)
      w->last = node;
  } else {
    // Has to be read before w->first changes, because afterwards the polyline no longer looks
    // empty.
    bool wasEmpty = w->first == nullptr;
    node->prev = nullptr;
    node->next = w->first;
    if (w->first)
      w->first->prev = node;
    w->first = node;
    if (wasEmpty) {
      w->last = node;
      w->cursor = node;
      w->extents = node->extents;
    }
  }
  if (!w->cursor)
    w->cursor = node;
  ++w->count;
}

// Takes the node out without freeing it. The polyline's extents are not shrunk here.
void wdrl_UnlinkNode(Wendrel *w, WendrelNode *node) {
  // The cursor moves while the node still knows its neighbours: to the previous node, else the
  // next, else null when this was the sole node.
  if (w->cursor == node)
    w->cursor = node->prev ? node->prev : node->next;
  if (node->prev)
    node->prev->next = node->next;
  else
    w->first = node->next;
  if (node->next)
    node->next->prev = node->prev;
  else
    w->last = node->prev;
  node->prev = node->next = nullptr;
  --w->count;
}

// Null or empty text removes the stored text. False means the allocation failed and the node still
// has its old text.
bool wdrl_SetText(WendrelNode *node, const char *text) {
  if (!text || !*text) {
    wdrl_FreeArray(node->text);
    node->text = nullptr;
    return true;
  }
  // Longer text is cut to WDRL_TEXT_MAX characters without an error.
  std::size_t n = strnlen(text, WDRL_TEXT_MAX);
  char *copy = wdrl_AllocateArray<char>(n + 1);
  if (!copy)
    return false;
  std::memcpy(copy, text, n);
  copy[n] = '\0';
  // The old text is freed only after the copy is complete, so a failure loses nothing and text may
  // even point at the node's own string.
  wdrl_FreeArray(node->text);
  node->text = copy;
  return true;
}

// The buffer needs room for WDRL_TEXT_MAX characters plus the terminator. A null node or a node
// without text gives an empty string.
void wdrl_GetText(const WendrelNode *node, char *buffer) {
  if (!buffer)
    return;
  std::size_t n = node && node->text ? strnlen(node->text, WDRL_TEXT_MAX) : 0;
  if (n)
    std::memcpy(buffer, node->text, n);
  buffer[n] = '\0';
}

// A null source counts as success with a null copy, so the return value, not *dst, tells whether
// memory ran out. An earlier *dst is overwritten, not freed.
bool wdrl_CopyCurve(const WendrelCurveData *src, WendrelCurveData **dst) {
  *dst = nullptr;
  if (!src)
    return true;
  WendrelCurveData *c = wdrl_Allocate<WendrelCurveData>();
  if (!c)
    return false;
  *c = *src;
  *dst = c;
  return true;
}

// Moves a point and resets its index to -1. Boxes and curve lengths are not refreshed here.
void wdrl_MoveNodeKeepClosed(Wendrel *w, WendrelNode *node, const GEO_Point3d *point) {
  if (!w || !node || !point)
    return;
  bool end = node == w->first || node == w->last;
  // A closed polyline stores its seam point twice, in the first and the last node. Moving one
  // alone would open it, so both move.
  if (end && wdrl_Closed(w)) {
    w->first->point = *point;
    w->first->index = -1;
    w->last->point = *point;
    w->last->index = -1;
    return;
  }
  node->point = *point;
  node->index = -1;
}

extern "C" {

// Links a bare node without splitting a segment or refreshing extents. A null w or point returns
// null with WDRL_OK, so check error to recognise a memory failure.
WendrelNode *WDRL_InsertNodeWendrel(Wendrel *w, WendrelNode *after, int32_t index,
                                    const GEO_Point3d *point, int *error) {
  if (error)
    *error = WDRL_OK;
  if (!w || !point)
    return nullptr;
  WendrelNode *n = makeNode(index, *point);
  if (!n) {
    if (error)
      *error = WDRL_ERROR_MEMORY;
    return nullptr;
  }
  wdrl_LinkNode(w, after, n);
  return n;
}

void WDRL_PutDescriptionNodeWendrel(WendrelNode *node, const char *text, int *error) {
  if (error)
    *error = WDRL_OK;
  if (!node)
    return;
  if (!wdrl_SetText(node, text) && error)
    *error = WDRL_ERROR_MEMORY;
}

// Neighbouring boxes and the polyline's extents stay as they were. WDRL_DeletePointWendrel
// refreshes them as well.
void WDRL_DeleteNodeWendrel(Wendrel *w, WendrelNode *node) {
  if (!w || !node)
    return;
  wdrl_UnlinkNode(w, node);
  wdrl_FreeNode(node);
}

int WDRL_DeletePointWendrel(Wendrel *w, WendrelNode *node) {
  if (!w || !node)
    return 0;
  // Read before the node is freed. The previous node's segment now runs to the deleted node's
  // successor, so its box is recomputed before the polyline's.
  WendrelNode *prev = node->prev;
  WDRL_DeleteNodeWendrel(w, node);
  if (prev)
    WDRL_ComputeMinmaxSegmentWendrel(w, prev);
  WDRL_UpdateMinmaxWendrel(w);
  return 1;
}

WendrelNode *WDRL_InsertPointWendrel(Wendrel *w, WendrelNode *after, const GEO_Point3d *point,
                                     int visible, int attr1, int attr2, int attr3, int32_t index,
                                     const char *text, int *error) {
  if (error)
    *error = WDRL_OK;
  if (!w || !point)
    return nullptr;
  WendrelNode *n = makeNode(index, *point);
  // The node is not linked yet, so freeing it is the whole clean-up and the polyline stays
  // unchanged.
  if (!n || !wdrl_SetText(n, text)) {
    wdrl_FreeNode(n);
    if (error)
      *error = WDRL_ERROR_MEMORY;
    return nullptr;
  }
  wdrl_LinkNode(w, after, n);
  bool v = (visible & 1) != 0;
  if (after) {
    // The segment after -> old next is split at n: n carries the old segment on.
    uint32_t keep = WDRL_FLAG_CLASS_MASK | WDRL_FLAG_DIRECTION_MASK | WDRL_FLAG_VISIBLE;
    // Splitting an arc A to B at N leaves N to B an arc, while A to N becomes a line. The other
    // flag bits of n are untouched.
    n->flags = (n->flags & ~keep) | (after->flags & keep);
    // The curve data is handed over, not copied. Clearing after->curve keeps a single owner,
    // otherwise both nodes would free it.
    n->curve = after->curve;
    after->curve = nullptr;
    wdrl_SetClass(after, WDRL_CLASS_LINE);
    wdrl_SetDirection(after, 0);
    wdrl_SetVisible(after, v);
    // Attributes sit on the node where a segment ends, unlike class and visibility, which sit on
    // its start. So the new segment's attributes go to n here, and to n->next when n is put in
    // front.
    wdrl_SetAttrs(n, attr1, attr2, attr3);
    // Needs the class, direction and curve already moved to n, because it measures the segment
    // that now starts there.
    refreshSplitLength(w, n);
    WDRL_ComputeMinmaxSegmentWendrel(w, after);
    if (n->next)
      WDRL_ComputeMinmaxSegmentWendrel(w, n);
  } else {
    wdrl_SetVisible(n, v);
    if (n->next) {
      wdrl_SetAttrs(n->next, attr1, attr2, attr3);
      WDRL_ComputeMinmaxSegmentWendrel(w, n);
    }
  }
  return n;
}

WendrelNode *WDRL_InsertLineWendrel(int mode, Wendrel *w, WendrelNode *after,
                                    const GEO_Point3d *vector, int visible, int attr1, int attr2,
                                    int attr3, int32_t index, const char *text, int *error) {
  if (error)
    *error = WDRL_OK;
  if (!w || !w->first || !vector)
    return nullptr;
  GEO_Point3d p;
  // The new node is first placed on the spot p, and the shift below then opens the gap that
  // becomes the new line.
  WDRL_GetEndpointWendrel(w, after ? after : w->first, &p);
  WendrelNode *n =
      WDRL_InsertPointWendrel(w, after, &p, visible, attr1, attr2, attr3, index, text, error);
  if (!n)
    return nullptr;
  // After a node, n itself moves with what follows. At the front, n stays and the old first node
  // moves. With p = (0, 0), a next node at (10, 0), vector (0, 5) and mode 0, n ends at (0, 5) and
  // the next node at (10, 5).
  WendrelNode *start = after ? n : n->next;
  if (start)
    WDRL_ShiftWendrel(w, start, runEnd(w, mode, start), vector);
  return n;
}

WendrelNode *WDRL_InsertArcWendrel(int mode, Wendrel *w, WendrelNode *after,
                                   const GEO_Point3d *centreVector, const GEO_Point3d *endVector,
                                   int direction, int attr1, int attr2, int attr3, int32_t curveId,
                                   int32_t index, const char *text, int *error) {
  if (error)
    *error = WDRL_OK;
  if (!w || !w->first || !centreVector || !endVector)
    return nullptr;
  GEO_Point3d p;
  WDRL_GetEndpointWendrel(w, after ? after : w->first, &p);
  WendrelNode *n =
      WDRL_InsertPointWendrel(w, after, &p, 1, attr1, attr2, attr3, index, text, error);
  if (!n)
    return nullptr;
  WendrelNode *start = after ? n : n->next;
  if (start)
    WDRL_ShiftWendrel(w, start, runEnd(w, mode, start), endVector);

  // p was read before the shift, so adding the vectors gives the centre and the end where the
  // shifted nodes now lie.
  GEO_Point3d end = add(p, *endVector), centre = add(p, *centreVector);
  GEO_Point ps = wdrl_Plan(p), pc = wdrl_Plan(centre), pe = wdrl_Plan(end);
  // The radius is measured in plan, so a height difference to the centre does not count.
  double radius = GEO_DistanceLine(&ps, &pc);
  double angle = GEO_AngleOfArc(direction, &ps, &pc, &pe);
  double length = radius * angle * kPi / 180.0;
  int formError = WDRL_OK;
  // The arc belongs to the node it starts from: after, or n when n was put in front.
  WDRL_FormSegmentWendrel(w, after ? after : n, WDRL_CLASS_ARC, direction, curveId, &centre,
                          &radius, &radius, &length, &formError);
  if (formError != WDRL_OK) {
    if (error)
      *error = formError;
    return nullptr;
  }
  return n;
}

// Removes the node when it lies within tolerance of the straight line between its neighbours.
// Returns 1 when a node was deleted.
int WDRL_FilterOutNodeWendrel(Wendrel *w, WendrelNode *node, double tolerance) {
  if (!w || !node)
    return 0;
  WendrelNode *b = node->prev, *f = node->next;
  bool closed = wdrl_Closed(w);
  if (closed) {
    // The seam point is counted twice, so four nodes are a triangle, the smallest closed shape
    // that is thinned.
    if (w->count < 4)
      return 0;
    // The last node repeats the first, so the true neighbour across the seam is one node further
    // on.
    if (!b)
      b = w->last->prev;
    if (!f)
      f = w->first->next;
  } else if (w->count < 3 || !b || !f) {
    return 0;
  }
  // One segment replaces two and can hold just one visibility.
  if (wdrl_Visible(b) != wdrl_Visible(node))
    return 0;
  double t = 0;
  GEO_Point3d foot;
  GEO_PointOnto3dLine(&b->point, &f->point, &node->point, &t, &foot);
  // The foot must fall between the neighbours. With b at x = 0, f at x = 10 and the node at x =
  // 12, t is 1.2: a spike that is kept although it lies on the line.
  if (t < 0 || t > 1)
    return 0;
  if (GEO_Distance3dLine(&node->point, &foot) > tolerance)
    return 0;
  GEO_Point pb = wdrl_Plan(b->point), pf = wdrl_Plan(f->point);
  GEO_MinmaxLine(&pb, &pf, &b->extents);
  if (closed && (node == w->first || node == w->last)) {
    // Removing seam point A from A B C D A drops the first node and moves the last one onto B,
    // giving B C D B, which is still closed.
    WDRL_DeleteNodeWendrel(w, w->first);
    w->last->point = w->first->point;
  } else {
    WDRL_DeleteNodeWendrel(w, node);
  }
  return 1;
}

// Covers from up to but not including to, or up to the end when to is null. Only the lowest bit of
// visible counts, so 2 hides.
void WDRL_PutVisibleWendrel(WendrelNode *from, WendrelNode *to, int visible) {
  for (WendrelNode *n = from; n && n != to; n = n->next)
    wdrl_SetVisible(n, (visible & 1) != 0);
}

} // extern "C"
