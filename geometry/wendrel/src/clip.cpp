// Hiding the parts of a polyline inside or outside a boundary or on one side of another
// polyline, slicing runs away along a boundary and clipping a polygon into closed pieces.
#include <new>
#include <vector>

#include "area_internal.h"
#include "editing_internal.h"

namespace {

// Distance below which HideSideOfWendrel treats a probe point as lying on the other polyline, so
// that it has no side.
constexpr double kTol = 0.0001;

GEO_Point plan(const GEO_Point3d &p) { return GEO_Point{p.x, p.y}; }

// Turns a status into a branch: true means stop. The caller's error is written only on a failure
// and may be null, so the WDRL_OK stored at entry survives every successful check.
bool fail(int *error, int e) {
  if (e == WDRL_OK)
    return false;
  if (error)
    *error = e;
  return true;
}

// A null or empty polyline is accepted and left alone, so callers need no check of their own.
void setAllVisible(Wendrel *w, int visible) {
  if (w && w->first)
    WDRL_PutVisibleWendrel(w->first, w->last, visible);
}

// Owns a work polyline.
struct Work {
  // Held by value and initialised at once, so every early return frees the nodes. Copying is
  // deleted because two owners of the same node chain would both free it.
  Wendrel w;
  Work() { WDRL_InitializeWendrel(&w); }
  ~Work() { WDRL_DeleteWendrel(&w); }
  Work(const Work &) = delete;
  Work &operator=(const Work &) = delete;
};

// Appends the segment that starts at node of src (reversed when backward) to dst, with the
// visibility given.
bool appendRecord(Wendrel *dst, const Wendrel *src, const WendrelNode *node, bool backward,
                  int visible, int *error) {
  WendrelSegment r;
  WDRL_GetSegmentWendrel(src, node, &r);
  if (backward)
    WDRL_ReverseSegment(&r);
  // The old last node is remembered because it becomes the start of the appended segment. On an
  // empty dst there is none, and the new segment starts at dst->first.
  WendrelNode *before = dst->last;
  int e = WDRL_OK;
  WDRL_AddSegmentWendrel(dst, &r, &e);
  if (fail(error, e))
    return false;
  WendrelNode *start = before ? before : dst->first;
  // Visibility belongs to the node that starts a segment, so the new last node is left out.
  for (WendrelNode *n = start; n && n != dst->last; n = n->next)
    wdrl_SetVisible(n, visible != 0);
  return true;
}

// The next node of a walk along a closed polyline, stepping over the duplicated closing node.
const WendrelNode *forwardOf(const Wendrel *w, const WendrelNode *n, bool closed) {
  // On a closed polyline first and last are the same point. With nodes 0 1 2 3 4, where 4 repeats
  // 0, the step from 3 gives 0 and never 4.
  if (n->next == w->last && closed)
    return w->first;
  return n->next;
}
const WendrelNode *backwardOf(const Wendrel *w, const WendrelNode *n, bool closed) {
  // The mirror of forwardOf: from the first node the walk goes to last->prev, since last is the
  // same point as first.
  if (n == w->first && closed)
    return w->last->prev;
  return n->prev;
}

// Copies the course of src from u to v into out (initialised), walking forward or backward;
// on a closed polyline the walk wraps. false when v is not reached or memory runs out.
bool copyCourse(const Wendrel *src, const WendrelNode *u, const WendrelNode *v, bool backward,
                Wendrel *out, int *error) {
  const bool closed = wdrl_Closed(src);
  // The walk never stands on the closing node, so an end given as last must be turned into first
  // or the loop would not meet it.
  if (closed && v == src->last)
    v = src->first;
  if (closed && u == src->last)
    u = src->first;
  const WendrelNode *n = u;
  for (int steps = 0; n != v; ++steps) {
    // Bounds the walk by the node count, so a v that is not on the wrapped course ends in false
    // and not in an endless loop.
    if (steps > src->count)
      return false;
    const WendrelNode *m = backward ? backwardOf(src, n, closed) : forwardOf(src, n, closed);
    if (!m)
      return false;
    // A segment is stored at its start node. Going backward from n to m, the segment is therefore
    // the one at m, appended reversed.
    if (!appendRecord(out, src, backward ? m : n, backward, 1, error))
      return false;
    n = m;
  }
  // When u and v are the same node, also after the closing node is mapped to the first, nothing is
  // appended and the result is false.
  return out->first != nullptr;
}

// Midpoint of the first segment of the course with length.
bool courseMidpoint(const Wendrel *course, GEO_Point *mid) {
  for (const WendrelNode *n = course->first; n && n != course->last; n = n->next) {
    // A segment without length has no useful midpoint, so the first one with length decides, and
    // its result is final even when no point comes back.
    if (WDRL_ZeroSegmentWendrel(course, n))
      continue;
    WendrelSegment r;
    WDRL_GetSegmentWendrel(course, n, &r);
    double half = 0.5;
    int count = 0;
    WDRL_PointsOnSegmentWendrel(&r, 1, &half, mid, &count);
    return count > 0;
  }
  return false;
}

// Clears the links of boundary nodes that point at node, before node is freed.
void forgetLinks(Wendrel *boundary, const WendrelNode *node) {
  // Scans the whole boundary, since several of its nodes may link to the same node.
  for (WendrelNode *n = boundary->first; n; n = n->next)
    if (n->link == node)
      n->link = nullptr;
}

// WDRL_FLAG_MARK on a node of W means that the segment starting there already belongs to a piece.
bool taken(const WendrelNode *n) { return (n->flags & WDRL_FLAG_MARK) != 0; }

// One way along the clipper from its node x: the node where the walk ends, or null.
const WendrelNode *followClipper(const Wendrel *c, const WendrelNode *x, bool backward,
                                 const GEO_Point3d &pieceFirst) {
  const WendrelNode *n = x;
  for (int steps = 0; steps <= c->count; ++steps) {
    // The clipper is always walked as closed here; WDRL_WendrelClipWendrel checks that before any
    // piece is built.
    const WendrelNode *m = backward ? backwardOf(c, n, true) : forwardOf(c, n, true);
    if (!m)
      return nullptr;
    // As in copyCourse, the segment walked is the one at m when going backward. A hidden one ends
    // the walk without a result, because only visible clipper parts may bound a piece.
    const WendrelNode *segment = backward ? m : n;
    if (!wdrl_Visible(segment))
      return nullptr;
    // A linked node is a meeting with W. One at the same place as x is passed over, since stopping
    // there would give a course that leads nowhere.
    if (m->link && !wdrl_Coincide(m->point, x->point))
      return m;
    // Reaching the start of the piece closes it, even where the clipper node has no link.
    if (wdrl_Coincide(m->point, pieceFirst))
      return m;
    if (m == x)
      return nullptr;
    n = m;
  }
  return nullptr;
}

bool pointInPiece(const Wendrel *piece, const GEO_Point3d &p) {
  // From three nodes on the first point is not counted, so a course that would close the piece is
  // not taken for one that runs back into it.
  const bool exceptFirst = piece->count >= 3;
  for (const WendrelNode *n = piece->first; n; n = n->next) {
    if (exceptFirst && n == piece->first)
      continue;
    if (wdrl_Coincide(n->point, p))
      return true;
  }
  return false;
}

// The W node a clipper node is linked to, the closing node taken as the first.
const WendrelNode *partnerOf(const Wendrel *w, const WendrelNode *c) {
  // W is walked without its closing node, so a link to last is mapped to first; otherwise the walk
  // in buildPiece would stop at once.
  const auto *p = static_cast<const WendrelNode *>(c->link);
  if (p && p == w->last && wdrl_Closed(w))
    p = w->first;
  return p;
}

// Builds one piece of the clip from W node start; false on a memory failure.
bool buildPiece(Wendrel *w, const Wendrel *c, WendrelNode *start, Wendrel *piece, int *error) {
  // A piece holds segments of one visibility only, that of its start node. The clipper courses
  // added to it are given the same value.
  const int v = wdrl_Visible(start) ? 1 : 0;
  WendrelNode *current = start;
  // Alternates between a run along W and a course along the clipper until the piece closes or no
  // way on is found. A true result means only that memory sufficed.
  for (int follows = 0;; ++follows) {
    // Collecting along W.
    while (current && current != w->last && !taken(current) && (wdrl_Visible(current) ? 1 : 0) == v) {
      // The mark stops this loop from going round again and keeps the caller from starting another
      // piece at this node.
      wdrl_SetFlag(current, WDRL_FLAG_MARK, true);
      if (!appendRecord(piece, w, current, false, v, error))
        return false;
      current = const_cast<WendrelNode *>(forwardOf(w, current, true));
    }
    if (!current || piece->count < 2)
      return true;
    // Closed by W alone. More than two nodes are required, so that a segment there and back does
    // not count as closed.
    if (piece->count > 2 && wdrl_Coincide(piece->first->point, piece->last->point))
      return true;
    // Back at the start node, or more courses followed than W has nodes, which bounds the outer
    // loop.
    if (current == start || follows >= w->count)
      return true;
    // Following the clipper.
    const auto *x = static_cast<const WendrelNode *>(current->link);
    if (!x)
      return true;
    const GEO_Point3d first = piece->first->point;
    const WendrelNode *ahead = followClipper(c, x, false, first);
    const WendrelNode *back = followClipper(c, x, true, first);
    // Both ways along the clipper lead somewhere. If just one of them ends at a point the piece
    // already has, that one is dropped.
    if (ahead && back) {
      bool aheadIn = pointInPiece(piece, ahead->point), backIn = pointInPiece(piece, back->point);
      if (aheadIn && !backIn)
        ahead = nullptr;
      else if (backIn && !aheadIn)
        back = nullptr;
    }
    // Still undecided: walk back along W from the current node and take the course whose W partner
    // is met first. If pb comes first the backward course wins; if pa comes first, or neither is
    // met, the forward one does.
    if (ahead && back) {
      const WendrelNode *pa = partnerOf(w, ahead), *pb = partnerOf(w, back);
      const WendrelNode *n = current;
      for (int steps = 0; steps <= w->count; ++steps) {
        n = backwardOf(w, n, true);
        if (!n || n == pa || n == pb)
          break;
      }
      if (n == pb)
        ahead = nullptr;
      else
        back = nullptr;
    }
    const WendrelNode *end = ahead ? ahead : back;
    if (!end)
      return true;
    Work course;
    int e = WDRL_OK;
    // A failed copy is an error only when e says so. A course that could not be walked just ends
    // the piece as it stands.
    if (!copyCourse(c, x, end, !ahead, &course.w, &e)) {
      if (fail(error, e))
        return false;
      return true;
    }
    setAllVisible(&course.w, v);
    // The last node starts no segment yet, so its class and direction are reset to those of a
    // plain line.
    WendrelNode *far = course.w.last;
    wdrl_SetClass(far, WDRL_CLASS_LINE);
    wdrl_SetDirection(far, 0);
    // The course meets the piece and the far W node exactly.
    course.w.first->point = piece->last->point;
    // The end node has no partner when followClipper stopped at the start of the piece and not at
    // a link. The course is then still joined, but there is no W node to go on from.
    const WendrelNode *partner = partnerOf(w, end);
    if (partner)
      far->point = partner->point;
    // Must follow the changes to the end points above, as those can move the extent of the course.
    WDRL_ComputeMinmaxWendrel(&course.w);
    if (!WDRL_JoinWendrel(piece, &course.w))
      return true;
    if (!partner)
      return true;
    // The next run along W starts at the node where the clipper course came back to it.
    current = const_cast<WendrelNode *>(partner);
    if (piece->count > 2 && wdrl_Coincide(piece->first->point, piece->last->point))
      return true;
  }
}

// Every piece built, or none.
struct Pieces {
  // The destructor frees whatever the list still holds: all pieces after a failure, and after
  // success what the swaps into the array left behind.
  std::vector<Wendrel> list;
  ~Pieces() {
    for (Wendrel &p : list)
      WDRL_DeleteWendrel(&p);
  }
};

} // namespace

extern "C" {

// Returns nonzero when the target was broken at the boundary; hidden tells separately whether
// something was hidden. With side -1 the segments of status -1 disappear. Without a crossing the
// target is hidden as a whole or not at all.
int WDRL_HideWendrel(Wendrel *boundary, Wendrel *target, int side, int *hidden,
                     WendrelNode **unsupported, int *error) {
  if (hidden)
    *hidden = 0;
  if (unsupported)
    *unsupported = nullptr;
  if (error)
    *error = WDRL_OK;
  if (!boundary || !target || boundary->count < 2 || !target->first)
    return 0;
  if (target->count >= 2 && !WDRL_VisibleWendrel(target))
    return 0;
  int broken = 0, e = WDRL_OK;
  WendrelNode *bad = nullptr;
  // Breaking comes first, so that afterwards each segment lies wholly on one side. A target of a
  // single node has no segment to break and is judged by its point below.
  if (target->count >= 2)
    WDRL_WendrelBreakWendrel(0, 1, boundary, target, target->first, target->last, &broken, &bad,
                             &e);
  if (unsupported)
    *unsupported = bad;
  if (fail(error, e) || bad)
    return broken;
  if (broken) {
    int status = 0;
    for (WendrelNode *n = target->first; n && n != target->last; n = n->next) {
      // The status of the previous segment is handed on to the next call, so the segments must be
      // taken in order.
      status = wdrl_InsideStatus(boundary, target, n, status);
      if (status == side) {
        wdrl_SetVisible(n, false);
        if (hidden)
          *hidden = 1;
      }
    }
    return 1;
  }
  // No crossing, so one point off the boundary speaks for all. Points with status 0 lie on it and
  // are skipped; if all do, nothing is hidden.
  for (WendrelNode *n = target->first; n; n = n->next) {
    GEO_Point3d p{};
    WDRL_GetEndpointWendrel(target, n, &p);
    GEO_Point q = plan(p);
    int status = WDRL_PointInWendrel(boundary, &q);
    if (status == 0)
      continue;
    if (status == side) {
      setAllVisible(target, 0);
      if (hidden)
        *hidden = 1;
    }
    break;
  }
  return 0;
}

// Needs the links left by an earlier break of target against other. Only runs between two linked
// nodes are judged: with links at nodes 2, 5 and 9 these are 2 to 5 and 5 to 9, and the ends
// outside keep their visibility.
int WDRL_HideSideOfWendrel(int side, Wendrel *other, Wendrel *target) {
  if (!other || !target || !other->first || !target->first)
    return 0;
  int result = 0;
  WendrelNode *a = target->first;
  while (a && !a->link)
    a = a->next;
  while (a) {
    WendrelNode *b = a->next;
    while (b && !b->link)
      b = b->next;
    if (!b)
      break;
    // Looks for the first segment of the run that gives a clear side. Midpoints are used because
    // the ends of the run are where the two polylines meet.
    for (WendrelNode *n = a; n != b; n = n->next) {
      if (WDRL_ZeroSegmentWendrel(target, n))
        continue;
      WendrelSegment r;
      WDRL_GetSegmentWendrel(target, n, &r);
      double half = 0.5;
      GEO_Point mid{};
      int count = 0;
      WDRL_PointsOnSegmentWendrel(&r, 1, &half, &mid, &count);
      if (count < 1)
        continue;
      WendrelNode *node = nullptr;
      double t = 0, station = 0, azimuth = 0, distance = 0;
      GEO_Point3d position{};
      int s = 0;
      if (!WDRL_InversePointToWendrel(other, &mid, &node, &t, &position, &station, &azimuth,
                                      &distance, &s))
        continue;
      // This segment runs along the other polyline or has no side, so the next one in the run is
      // asked.
      if (distance < kTol || s == 0)
        continue;
      // One segment decides for the whole run from a to b, since the polylines do not meet between
      // two neighbouring links.
      if (s == side) {
        WDRL_PutVisibleWendrel(a, b, 0);
        result = 1;
      }
      break;
    }
    a = b;
  }
  return result;
}

// Each hidden run of target is replaced by the stretch of boundary between its ends. With keep,
// the run cut away and that stretch reversed are also appended to pieces as a closed polyline.
// Returns 1 when a part was found to be hidden, otherwise 0.
int WDRL_SliceWendrel(int keep, int side, Wendrel *boundary, Wendrel *target, Wendrel **pieces,
                      int *count, int *error) {
  if (error)
    *error = WDRL_OK;
  if (!boundary || !target || boundary->count < 2 || target->count < 2 || boundary == target)
    return 0;
  if (keep && (!pieces || !count))
    return 0;
  const bool bothClosed = wdrl_Closed(boundary) && wdrl_Closed(target);
  // With two closed polylines the course is taken from a copy of the boundary broken at the
  // crossings, so that the course starts and ends exactly at them; the original target decides
  // which way round the boundary the course runs.
  Work boundaryCopy, original;
  Wendrel *course = boundary;
  int e = WDRL_OK, broken = 0;
  WendrelNode *bad = nullptr;
  if (bothClosed) {
    WDRL_CopyWendrel(&boundaryCopy.w, boundary, &e);
    if (e == WDRL_OK)
      WDRL_CopyWendrel(&original.w, target, &e);
    if (fail(error, e))
      return 0;
    course = &boundaryCopy.w;
  }
  WDRL_WendrelBreakWendrel(1, 0, course, target, target->first, target->last, &broken, &bad, &e);
  if (fail(error, e) || bad || !broken)
    return 0;
  // Visibility marks the runs to cut from here on, so what was hidden before the call must not be
  // mistaken for one.
  setAllVisible(target, 1);
  bool anyHidden = false;
  if (bothClosed) {
    int status = 0;
    for (WendrelNode *n = target->first; n && n != target->last; n = n->next) {
      // Tested against the untouched boundary, while the links used later lead into its broken
      // copy.
      status = wdrl_InsideStatus(boundary, target, n, status);
      if (status == side) {
        wdrl_SetVisible(n, false);
        anyHidden = true;
      }
    }
  } else {
    anyHidden = WDRL_HideSideOfWendrel(side, course, target) != 0;
  }
  if (!anyHidden)
    return 0;

  WendrelNode *n = target->first;
  while (n && n != target->last) {
    if (wdrl_Visible(n)) {
      n = n->next;
      continue;
    }
    // The run goes from a up to b, the next visible node or the last node. The segment at b is not
    // part of it.
    WendrelNode *a = n, *b = n->next;
    while (b != target->last && !wdrl_Visible(b))
      b = b->next;
    // Without a link at both ends there is no course to put in, so the run stays in target,
    // hidden.
    if (!a->link || !b->link) {
      n = b;
      continue;
    }
    auto *la = static_cast<WendrelNode *>(a->link);
    auto *lb = static_cast<WendrelNode *>(b->link);
    // The course from a's side to b's side.
    Work cut, back;
    bool got = false;
    if (bothClosed) {
      got = copyCourse(course, la, lb, false, &cut.w, &e);
      GEO_Point mid{};
      // The forward course is a guess, checked at one midpoint. If that point is outside the
      // original target, the other way round the boundary is taken. The copy is needed because
      // target changes with every run replaced.
      if (got && courseMidpoint(&cut.w, &mid) && WDRL_PointInWendrel(&original.w, &mid) == -1) {
        // copyCourse appends, so the rejected course must be emptied first.
        WDRL_DeleteWendrel(&cut.w);
        got = copyCourse(course, la, lb, true, &cut.w, &e);
      }
    } else {
      // Here the direction follows from node order: forward if lb comes after la along the
      // boundary, otherwise backward.
      bool follows = false;
      for (const WendrelNode *m = la; m; m = m->next)
        if (m == lb) {
          follows = true;
          break;
        }
      got = copyCourse(course, la, lb, !follows, &cut.w, &e);
    }
    if (fail(error, e))
      return 0;
    if (!got) {
      n = b;
      continue;
    }
    if (keep) {
      // cut runs from a to b, so its reverse leads from b back to a and closes the piece. cut
      // itself is kept for target.
      WDRL_CopyWendrel(&back.w, &cut.w, &e);
      if (e == WDRL_OK)
        WDRL_ReverseWendrel(&back.w);
      int slot = *count;
      if (e == WDRL_OK)
        WDRL_ReallocWendrels(slot + 1, pieces, count, &e);
      if (fail(error, e))
        return 0;
      // Taken only after the reallocation, which may move the array.
      Wendrel *piece = &(*pieces)[slot];
      WDRL_CopyAttributesWendrel(piece, target);
      WDRL_CopyNodesWendrel(piece, nullptr, target, a, b->prev, &e);
      if (fail(error, e))
        return 0;
      WDRL_UpdateMinmaxWendrel(piece);
      WDRL_ConnectWendrel(0, piece, &back.w);
      setAllVisible(piece, 1);
      WDRL_ComputeMinmaxWendrel(piece);
    }
    // Replace a .. b.prev by the course; b takes the place of the course's last node.
    WendrelNode *before = a->prev;
    for (WendrelNode *m = a; m != b;) {
      WendrelNode *next = m->next;
      // The course nodes still link to the node about to be freed, and later runs read those
      // links.
      forgetLinks(course, m);
      WDRL_DeleteNodeWendrel(target, m);
      m = next;
    }
    if (b->index < 0 && cut.w.last->index >= 0)
      b->index = cut.w.last->index;
    WendrelNode *after = before;
    // Moves the nodes instead of copying them. With a course c0 c1 c2 the target becomes before,
    // c0, c1, b; c2 stays in cut and is freed with it. A null before puts c0 at the front.
    while (cut.w.first && cut.w.first != cut.w.last) {
      WendrelNode *m = cut.w.first;
      wdrl_UnlinkNode(&cut.w, m);
      // The links and marks of the boundary have no meaning within target and are removed.
      m->link = nullptr;
      wdrl_SetFlag(m, WDRL_FLAG_MARK, false);
      wdrl_LinkNode(target, after, m);
      after = m;
    }
    n = b;
  }
  WDRL_ComputeMinmaxWendrel(target);
  return 1;
}

// Replaces the polygon at index by its pieces, visible ones inside the clipper and hidden ones
// outside. Further pieces go in after it, and lastIndex ends at the last of them. The clipper
// itself is only copied, never edited.
void WDRL_WendrelClipWendrel(Wendrel *clipper, int index, int *lastIndex, Wendrel **array,
                             int *count, int *error) {
  if (error)
    *error = WDRL_OK;
  if (lastIndex)
    *lastIndex = index;
  if (!clipper || !array || !*array || !count || !lastIndex || index < 0 || index >= *count)
    return;
  Wendrel *p = &(*array)[index];
  if (p == clipper || p->count < 3 || clipper->count < 3 || !wdrl_Closed(p) ||
      !wdrl_Closed(clipper))
    return;
  int e = WDRL_OK, hiddenP = 0, hiddenC = 0;
  WendrelNode *bad = nullptr;
  setAllVisible(p, 1);
  WDRL_HideWendrel(clipper, p, -1, &hiddenP, &bad, &e);
  // Nothing of the polygon lies outside the clipper, so it stays one visible piece.
  if (fail(error, e) || bad || !hiddenP)
    return;
  Work copy;
  Wendrel *c = &copy.w;
  WDRL_CopyWendrel(c, clipper, &e);
  if (fail(error, e))
    return;
  setAllVisible(c, 1);
  WDRL_HideWendrel(p, c, -1, &hiddenC, &bad, &e);
  if (fail(error, e) || bad)
    return;

  if (!WDRL_VisibleWendrel(p) || !hiddenC) {
    // Hole or apart: decided by a point of the clipper itself that is not on the polygon.
    int status = 0;
    // Points on the polygon give 0 and decide nothing, so the search goes on to the first one that
    // is inside or outside.
    for (const WendrelNode *n = clipper->first; n && status == 0; n = n->next) {
      GEO_Point q = plan(n->point);
      status = WDRL_PointInWendrel(p, &q);
    }
    if (status < 0)
      return;
    // The clipper lies in the polygon: a keyhole polygon through a bridge from the polygon to
    // the clipper's first point, and a visible copy of the clipper.
    WDRL_DeleteWendrel(c);
    // Starts again from the clipper, because hiding has changed the visibility of the copy and may
    // have broken it.
    WDRL_CopyWendrel(c, clipper, &e);
    if (fail(error, e))
      return;
    Work inside;
    WDRL_CopyWendrel(&inside.w, clipper, &e);
    if (fail(error, e))
      return;
    GEO_Point from = plan(c->first->point);
    WendrelNode *node = nullptr;
    double t = 0, station = 0, offset = 0;
    GEO_Point3d foot{};
    if (!WDRL_LocatePointWendrel(p, &from, &node, &t, &foot, &station, &offset) || !node)
      return;
    // The last node starts no segment. The same place is the end, t = 1, of the segment before it.
    if (node == p->last && node->prev) {
      node = node->prev;
      t = 1;
    }
    // Old break flags are cleared so that the break made next is the only one when the polygon is
    // restarted there.
    for (WendrelNode *m = p->first; m; m = m->next)
      wdrl_SetFlag(m, WDRL_FLAG_BREAK, false);
    WendrelSegment record;
    WDRL_GetSegmentWendrel(p, node, &record);
    GEO_Point footPlan = plan(foot);
    WendrelNode *found = nullptr;
    wdrl_BreakSegment(p, node, node->next, &record, &t, &footPlan, &found, &bad, &e);
    if (fail(error, e) || bad || !found)
      return;
    WDRL_RestartBrokenWendrel(p, &e);
    if (fail(error, e))
      return;
    int cwP = 0, cwC = 0;
    double area = 0;
    GEO_Point centre{};
    WDRL_AreaOfWendrel(p, &area, &centre, &cwP);
    WDRL_AreaOfWendrel(c, &area, &centre, &cwC);
    // The hole must run opposite to the polygon for the keyhole outline to enclose only the area
    // between them.
    if (cwP == cwC)
      WDRL_ReverseWendrel(c);
    const GEO_Point3d bridge = p->first->point;
    // The clipper gets the bridge point at both ends, so it runs bridge, clipper, bridge. A square
    // with 5 nodes then has 7, and its first and last segments are the two hidden lines of the
    // bridge.
    if (!wdrl_Coincide(bridge, c->first->point)) {
      WendrelNode *front = WDRL_InsertNodeWendrel(c, nullptr, -1, &bridge, &e);
      if (fail(error, e))
        return;
      WendrelNode *oldLast = c->last;
      WDRL_InsertNodeWendrel(c, c->last, -1, &bridge, &e);
      if (fail(error, e))
        return;
      const GEO_Point3d zero{0, 0, 0};
      const double none = 0;
      for (WendrelNode *m : {front, oldLast}) {
        wdrl_SetVisibleLine(m);
        WDRL_FormSegmentWendrel(c, m, WDRL_CLASS_LINE, 0, -1, &zero, &none, &none, &none, &e);
        wdrl_SetVisible(m, false);
      }
      WDRL_UpdateMinmaxWendrel(c);
    } else {
      c->first->point = bridge;
      c->last->point = bridge;
    }
    if (!WDRL_JoinWendrel(p, c))
      return;
    setAllVisible(p, 0);
    wdrl_InsertEmptyWendrels(1, *lastIndex + 1, array, count, &e);
    if (fail(error, e))
      return;
    ++*lastIndex;
    // The insertion may have moved the array, so the old p must not be used any more.
    p = &(*array)[index];
    Wendrel *slot = &(*array)[*lastIndex];
    // Hands the nodes to the array; what the empty slot held is freed with inside.
    WDRL_SwapWendrel(slot, &inside.w);
    WDRL_CopyAttributesWendrel(slot, p);
    setAllVisible(slot, 1);
    return;
  }

  // Parts on both sides: the pieces are walked on a copy W of the polygon; the polygon keeps
  // its nodes until every piece is built.
  Work work;
  Wendrel *w = &work.w;
  WDRL_CopyWendrel(w, p, &e);
  if (fail(error, e))
    return;
  int broken = 0;
  // This break links the nodes of W and of the clipper copy, and buildPiece changes from one to
  // the other through those links. c must already have its outside parts hidden, as followClipper
  // stops at them.
  WDRL_WendrelBreakWendrel(1, 0, c, w, w->first, w->last, &broken, &bad, &e);
  if (fail(error, e) || bad)
    return;
  // The marks must start cleared, as taken() would otherwise skip segments that belong to no
  // piece.
  for (WendrelNode *n = w->first; n; n = n->next)
    wdrl_SetFlag(n, WDRL_FLAG_MARK, false);
  Pieces built;
  try {
    // buildPiece marks at least its start node, so each segment of W ends up in exactly one piece
    // and the loop moves on.
    for (WendrelNode *n = w->first; n && n != w->last; n = n->next) {
      if (taken(n))
        continue;
      built.list.emplace_back();
      Wendrel *piece = &built.list.back();
      // Initialised before anything can fail, since the destructor of Pieces frees every entry.
      // The pointer is good only until the next emplace_back.
      WDRL_InitializeWendrel(piece);
      WDRL_CopyAttributesWendrel(piece, w);
      if (!buildPiece(w, c, n, piece, &e)) {
        fail(error, e);
        return;
      }
      WDRL_ComputeMinmaxWendrel(piece);
    }
  } catch (const std::bad_alloc &) {
    // The exception from the vector is turned into an error code here, so that it does not leave a
    // C function.
    fail(error, WDRL_ERROR_MEMORY);
    return;
  }
  if (built.list.empty())
    return;
  // The first piece reuses the polygon's own slot. With index 2 and three pieces, extra is 2, the
  // pieces lie at 2, 3 and 4, and lastIndex becomes 4.
  const int extra = static_cast<int>(built.list.size()) - 1;
  if (extra > 0) {
    // Room is made before the polygon is deleted, so a failure here leaves its nodes in place.
    wdrl_InsertEmptyWendrels(extra, *lastIndex + 1, array, count, &e);
    if (fail(error, e))
      return;
  }
  // Fetched again because the insertion may have moved the array.
  p = &(*array)[index];
  WDRL_DeleteWendrel(p);
  WDRL_SwapWendrel(p, &built.list[0]);
  for (int i = 1; i <= extra; ++i)
    WDRL_SwapWendrel(&(*array)[*lastIndex + i], &built.list[static_cast<std::size_t>(i)]);
  *lastIndex += extra;
}

} // extern "C"
