// Networks: forming edges that meet only at break nodes, and tracing the closed region of
// edges around a point, with the islands inside it.
#include <cmath>
#include <utility>
#include <vector>

#include "offset_internal.h"
#include "segment_geometry.h"

namespace {

// Length tolerance; its square, 1e-8, is the limit wherever squared distances are compared below.
constexpr double kTol = 0.0001;
constexpr double kDegPerRad = 57.29577951308232;

void setError(int *error, int value) {
  if (error)
    *error = value;
}

GEO_Point plan(const GEO_Point3d &p) { return GEO_Point{p.x, p.y}; }

// Gives a squared distance, so callers compare it with squared tolerances.
double distance2(const GEO_Point &a, const GEO_Point &b) { return GEO_Distance2Line(&a, &b); }

GEO_Point centreOf(const GEO_Rect &r) {
  return GEO_Point{(r.xmin + r.xmax) / 2, (r.ymin + r.ymax) / 2};
}

bool hasBreakEnds(const Wendrel &w) {
  return w.first && w.last && wdrl_Break(w.first) && wdrl_Break(w.last);
}

// Closed, or open with break nodes at both ends.
bool traceable(const Wendrel &w) { return w.count >= 2 && (wdrl_Closed(&w) || hasBreakEnds(w)); }

bool startsWithBspline(const Wendrel &w) {
  return w.first && w.first != w.last && wdrl_Class(w.first) == WDRL_CLASS_BSPLINE;
}

// B-spline spans as ten chords each, other classes kept.
const int32_t kSplineChords[8] = {-1, -1, -1, -1, -1, 10, -1, -1};

// A copy of element k for a loop: reversed when way < 0, B-splines linearised, every node
// with index k and mark = reversed. false on an allocation failure.
bool loopCopy(const Wendrel &element, int k, bool reversed, Wendrel *copy) {
  int e = WDRL_OK;
  WDRL_CopyWendrel(copy, &element, &e);
  if (e != WDRL_OK)
    return false;
  // Reversing comes before linearising, so the class test and the chords apply to the direction in
  // which the loop walks the element.
  if (reversed)
    WDRL_ReverseWendrel(copy);
  if (!wdrl_Closed(copy) && startsWithBspline(*copy)) {
    WDRL_LinearizeWendrel(kSplineChords, 50, copy, &e);
    if (e != WDRL_OK) {
      // The half-made copy is released here, so a caller that gets false has nothing of it to
      // free.
      WDRL_DeleteWendrel(copy);
      return false;
    }
  }
  // The index leads from a loop node back to its source element; tracing uses it to know where it
  // stands and which elements it has used.
  for (WendrelNode *n = copy->first; n; n = n->next) {
    n->index = k;
    wdrl_SetFlag(n, WDRL_FLAG_MARK, reversed);
  }
  return true;
}

// Takes every element that contributed a node to the loop out of further tracing; indices outside
// the array are ignored.
void clearAvailability(Wendrel *array, int count, const Wendrel &loop) {
  for (const WendrelNode *n = loop.first; n; n = n->next)
    if (n->index >= 0 && n->index < count)
      array[n->index].netAvailable = 0;
}

} // namespace

// Extends one end of an open p (the first if end < 0, otherwise the last) by a straight segment to
// the nearest element end or curve point within tolerance. The array may contain p itself, so a
// nearly closed p can be snapped to its own other end. Without a target p stays as it is and no
// error is set.
void wdrl_SnapNetworkEnd(Wendrel *array, int count, int end, double tolerance, Wendrel *p,
                         int *error) {
  setError(error, WDRL_OK);
  if (!array || !p || tolerance < kTol || p->count < 2 || wdrl_Closed(p))
    return;
  const GEO_Point3d e3 = end < 0 ? p->first->point : p->last->point;
  const GEO_Point e = plan(e3);
  const double tol2 = tolerance * tolerance;
  double best = 1e14;
  GEO_Point3d bestPoint{};
  Wendrel *bestOwner = nullptr;

  for (int i = 0; i < count; ++i) {
    Wendrel *q = &array[i];
    if (q->count < 2)
      continue;
    // The box grows by the tolerance, so an element whose box the end just misses is still
    // considered.
    GEO_Rect grown{q->extents.xmin - tolerance, q->extents.ymin - tolerance,
                   q->extents.xmax + tolerance, q->extents.ymax + tolerance};
    if (!GEO_PointInRect(&e, &grown))
      continue;
    bool candidate = false, touches = false;
    double d = 0;
    GEO_Point3d c{};
    if (!wdrl_Closed(q)) {
      for (const WendrelNode *qe : {q->first, q->last}) {
        double de = distance2(e, plan(qe->point));
        // An end closer than 0.0001 already meets this one and needs no segment. It also rules out
        // the foot search on q below, though the other end of q can still be a candidate. With
        // tolerance 0.5, tol2 is 0.25, so an end 0.3 away (0.09) qualifies and one 0.6 away (0.36)
        // does not.
        if (de < 1e-8) {
          touches = true;
        } else if (de < tol2 && (!candidate || de < d)) {
          candidate = true;
          d = de;
          c = qe->point;
        }
      }
    }
    // Ends take precedence: the foot on the curve is tried only when neither end of q is within
    // reach. Closed elements skip the end test and always come here.
    if (!candidate && !touches) {
      GEO_Point3d foot{};
      double offset = 0;
      if (WDRL_LocatePointWendrel(q, &e, nullptr, nullptr, &foot, nullptr, &offset)) {
        double df = offset * offset;
        if (df >= 1e-8 && df < tol2) {
          candidate = true;
          d = df;
          c = foot;
        }
      }
    }
    if (candidate && d < best) {
      best = d;
      bestPoint = c;
      bestOwner = q;
    }
  }
  if (!bestOwner)
    return;
  GEO_Point cp = plan(bestPoint);
  if (GEO_DuplicatePoint(&e, &cp))
    return;
  // If p already meets the chosen element within tolerance of this end, they have a common point
  // there and an extra segment would be superfluous. The test makes no sense against p itself.
  if (bestOwner != p) {
    WendrelNode *na = nullptr, *nb = nullptr;
    double ta = 0, tb = 0;
    GEO_Point x{};
    int found = 0;
    WDRL_ClosestWendrelXWendrel(0, p, bestOwner, &e, &na, &nb, &ta, &tb, &x, &found);
    if (found && distance2(x, e) < tol2)
      return;
  }
  Wendrel stub;
  WDRL_InitializeWendrel(&stub);
  WDRL_CopyAttributesWendrel(&stub, p);
  int err = WDRL_OK;
  WDRL_AddLineSegmentWendrel(&stub, -1, -1, &e3, &bestPoint, &err);
  if (err != WDRL_OK) {
    WDRL_DeleteWendrel(&stub);
    setError(error, err);
    return;
  }
  // The stub runs from the end of p to the target. At the start of p it has to arrive rather than
  // leave, so it is reversed to end where p begins.
  if (end < 0)
    WDRL_ReverseWendrel(&stub);
  WDRL_JoinWendrel(p, &stub);
  WDRL_DeleteWendrel(&stub);
}

// Finds the element closest to the point and returns 1, or 0 with the outputs untouched when
// nothing eligible is located. Each output pointer is optional and is overwritten whenever a
// better element turns up, so the values left at the end belong to the winner.
int wdrl_NearestNetworkElement(int availableOnly, Wendrel *array, int count,
                               const GEO_Point *point, int *element, WendrelNode **node,
                               double *t, GEO_Point3d *foot, double *station, int *side,
                               double *offset) {
  if (!array || !point || count < 1)
    return 0;
  auto eligible = [&](int i) {
    return array[i].first && (!availableOnly || array[i].netAvailable);
  };
  // The scan starts at the element whose box centre is nearest. That is only a guess at the
  // answer, but a small first distance shrinks the window early and spares later elements the
  // exact location.
  int start = -1;
  double nearest = 1e14;
  for (int i = 0; i < count; ++i) {
    if (!eligible(i))
      continue;
    double d = distance2(centreOf(array[i].extents), *point);
    if (start < 0 || d < nearest) {
      nearest = d;
      start = i;
    }
  }
  if (start < 0)
    return 0;
  double half = 1e7;
  GEO_Rect window{};
  GEO_FormRect(point, &half, &half, &window);
  bool any = false;
  double bestD = 1e7, bestCentre = 1e14;
  for (int k = 0; k < count; ++k) {
    // Wraps around so that every element is visited once: with count 5 and start 3 the order is 3,
    // 4, 0, 1, 2.
    int i = (start + k) % count;
    Wendrel *q = &array[i];
    if (!eligible(i) || GEO_RectOutRect(&q->extents, &window))
      continue;
    WendrelNode *n = nullptr;
    double tt = 0, st = 0, off = 0;
    GEO_Point3d f{};
    if (!WDRL_LocatePointWendrel(q, point, &n, &tt, &f, &st, &off))
      continue;
    double d = std::fabs(off);
    double centre = distance2(centreOf(q->extents), *point);
    bool wins;
    // Distances within kTol of each other count as equal, as at a node shared by several edges;
    // the element with the nearer box centre then wins.
    if (!any || std::fabs(d - bestD) >= kTol)
      wins = !any || d < bestD;
    else
      wins = centre < bestCentre;
    if (!wins)
      continue;
    any = true;
    bestD = d;
    bestCentre = centre;
    // From here on, only boxes reaching into a square of half-width d around the point can hold
    // something nearer.
    GEO_FormRect(point, &d, &d, &window);
    if (element)
      *element = i;
    if (node)
      *node = n;
    if (t)
      *t = tt;
    if (foot)
      *foot = f;
    if (station)
      *station = st;
    if (side)
      *side = d < kTol ? 0 : (off >= 0 ? 1 : -1);
    if (offset)
      *offset = off;
  }
  return any ? 1 : 0;
}

// Picks the edge on which the loop continues from its last node. Angles are measured from the
// direction pointing back along the loop, in the given sense, and the largest one wins: among 90,
// 180 and 270 the edge at 270 is taken. Without a candidate the answer is the current element
// walked backwards, which is how a dead end is left again.
int wdrl_NextNetworkEdge(Wendrel *array, int count, const Wendrel *loop, int sense,
                         int *element, int *way) {
  if (!array || !loop || !loop->last)
    return 0;
  const WendrelNode *e = loop->last;
  const int cur = e->index;
  int chosen = cur, chosenWay = -1;
  if (element)
    *element = cur;
  if (way)
    *way = -1;
  const int s = sense == 0 ? 1 : sense;
  double a0 = 0, c0 = 0, len0 = 0;
  if (!wdrl_DepartureAtNode(loop, e, -1, &a0, &c0, &len0))
    return 0;
  // Curvatures take the sign of the sense, so one comparison serves both directions of tracing.
  c0 *= s;
  double bestAngle = 0, bestCurvature = c0;
  const GEO_Point ep = plan(e->point);
  for (int k = 0; k < count; ++k) {
    const Wendrel &q = array[k];
    if (k == cur || !q.netAvailable || q.count < 2 || !hasBreakEnds(q))
      continue;
    if (!(ep.x > q.extents.xmin && ep.x < q.extents.xmax && ep.y > q.extents.ymin &&
          ep.y < q.extents.ymax))
      continue;
    const WendrelNode *from;
    int w;
    if (wdrl_Coincide(q.first->point, e->point)) {
      from = q.first;
      w = 1;
    } else if (wdrl_Coincide(q.last->point, e->point)) {
      from = q.last;
      w = -1;
    } else {
      continue;
    }
    double a = 0, c = 0, len = 0;
    if (!wdrl_DepartureAtNode(&q, from, w, &a, &c, &len))
      continue;
    c *= s;
    // The angle, in degrees, that kTol subtends at the departure length. A length of 0.1 gives
    // 0.001 * 57.3, about 0.057 degrees; shorter departures get a wider margin.
    const double tau = kTol / len * kDegPerRad;
    double phi = GEO_AngleBetweenAzimuths(s, &a0, &a);
    // An edge that leaves along the incoming one with the same curvature lies on top of it and is
    // no real branch. Both ends of the range are tested because a tiny deviation may show up as
    // nearly 360.
    if ((phi < tau || phi > 360 - tau) && std::fabs(c - c0) < tau)
      continue;
    // At equal angles the edges are tangent, and the greater signed curvature decides.
    bool wins = std::fabs(phi - bestAngle) < kTol ? c >= bestCurvature + kTol : phi >= bestAngle;
    if (!wins)
      continue;
    bestAngle = phi;
    bestCurvature = c;
    chosen = k;
    chosenWay = w;
  }
  if (element)
    *element = chosen;
  if (way)
    *way = chosenWay;
  // The fallback element is checked too: once it has been used up, this returns 0 and the trace
  // stops.
  return chosen >= 0 && chosen < count && array[chosen].netAvailable && array[chosen].count >= 2
             ? 1
             : 0;
}

// Builds a loop from copies of elements, beginning with start in its own direction, until it
// closes or no edge continues it. In the array only netAvailable changes. A result of 0 can leave
// an open path in loop, which the caller must delete.
int wdrl_TraceNetworkLoop(Wendrel *array, int count, int start, int sense, Wendrel *loop,
                          int *error) {
  setError(error, WDRL_OK);
  if (!loop)
    return 0;
  WDRL_InitializeWendrel(loop);
  if (!array || start < 0 || start >= count || !array[start].netAvailable)
    return 0;
  if (!traceable(array[start])) {
    array[start].netAvailable = 0;
    return 0;
  }
  if (!loopCopy(array[start], start, false, loop)) {
    setError(error, WDRL_ERROR_MEMORY);
    return 0;
  }
  // Every element is walked at most twice (out and back at a dead end).
  const long maxSteps = 2L * count + 2;
  for (long step = 1; step <= maxSteps && !wdrl_Closed(loop); ++step) {
    int k = -1, way = 0;
    if (!wdrl_NextNetworkEdge(array, count, loop, sense, &k, &way))
      break;
    // If the first step already turns back onto the start element, nothing continues from its end
    // and no region can be formed this way.
    if (step == 1 && k == start)
      break;
    Wendrel copy;
    WDRL_InitializeWendrel(&copy);
    const bool reversed = way < 0;
    if (!loopCopy(array[k], k, reversed, &copy)) {
      WDRL_DeleteWendrel(loop);
      setError(error, WDRL_ERROR_MEMORY);
      return 0;
    }
    // An element already in the loop is now being walked a second time, so it is withdrawn to
    // prevent a third.
    bool used = false;
    for (const WendrelNode *n = loop->first; n && !used; n = n->next)
      used = n->index == k;
    if (used)
      array[k].netAvailable = 0;
    // The node at the join also begins the new edge, so it takes that edge's index and direction
    // before the two are connected.
    loop->last->index = k;
    wdrl_SetFlag(loop->last, WDRL_FLAG_MARK, reversed);
    WDRL_ConnectWendrel(0, loop, &copy);
    WDRL_DeleteWendrel(&copy);
  }
  // Applies to failed traces as well, so the elements walked are not offered again as starting
  // edges.
  clearAvailability(array, count, *loop);
  return wdrl_Closed(loop) && loop->count >= 3 ? 1 : 0;
}

extern "C" {

// The order of the stages matters: old flags are cleared, curves linearised, loose ends snapped,
// crossings broken, and only then are the elements split into pieces. On success the caller's
// array is freed and replaced, so pointers into it become invalid. On an error *array and *count
// keep their values, but the elements may already have been changed.
void WDRL_FormNetworkWendrels(const int32_t *table, double tolerance, Wendrel **array,
                              int *count, int *error) {
  setError(error, WDRL_OK);
  if (!array || !*array || !count || *count < 1)
    return;
  Wendrel *a = *array;
  const int n = *count;
  int e = WDRL_OK;
  for (int i = 0; i < n; ++i) {
    // Break flags left from earlier use would otherwise mix with the breaks made below.
    for (WendrelNode *p = a[i].first; p; p = p->next) {
      wdrl_SetVisible(p, true);
      wdrl_SetFlag(p, WDRL_FLAG_BREAK, false);
    }
  }
  for (int i = 0; i < n; ++i) {
    WDRL_LinearizeWendrel(table, 1000, &a[i], &e);
    if (e != WDRL_OK) {
      setError(error, e);
      return;
    }
  }
  for (int i = 0; i < n; ++i) {
    // Snapping works on the live array, so later ends see the segments already added to earlier
    // elements.
    for (int end : {-1, 1}) {
      wdrl_SnapNetworkEnd(a, n, end, tolerance, &a[i], &e);
      if (e != WDRL_OK) {
        setError(error, e);
        return;
      }
    }
  }
  for (int i = 0; i < n; ++i) {
    // Starting at j = i also breaks each element against itself and takes each pair once: three
    // elements give 00, 01, 02, 11, 12, 22.
    for (int j = i; j < n && a[i].count >= 2; ++j) {
      if (a[j].count < 2)
        continue;
      int broken = 0;
      WendrelNode *unsupported = nullptr;
      WDRL_WendrelBreakWendrel(1, 0, &a[j], &a[i], a[i].first, a[i].last, &broken, &unsupported,
                               &e);
      if (e != WDRL_OK) {
        setError(error, e);
        return;
      }
    }
  }

  // Every element is replaced by its pieces, in order; elements without pieces go.
  struct Pieces {
    Wendrel *array = nullptr;
    int count = 0;
  };
  std::vector<Pieces> pieces;
  // The function has C linkage and reports through error, so the allocation exception is turned
  // into a code here.
  try {
    pieces.resize(static_cast<std::size_t>(n));
  } catch (const std::bad_alloc &) {
    setError(error, WDRL_ERROR_MEMORY);
    return;
  }
  auto freePieces = [&] {
    for (Pieces &p : pieces)
      WDRL_FreeWendrels(&p.array, &p.count);
  };
  int total = 0;
  // Each result goes into slot i, so running backwards does not affect the order of the pieces.
  for (int i = n - 1; i >= 0; --i) {
    WDRL_ExplodeWendrel(1, &a[i], &pieces[i].array, &pieces[i].count, &e);
    if (e != WDRL_OK) {
      freePieces();
      setError(error, e);
      return;
    }
    for (int k = 0; k < pieces[i].count; ++k)
      if (pieces[i].array[k].first)
        ++total;
  }
  Wendrel *block = total > 0 ? wdrl_AllocateArray<Wendrel>(static_cast<std::size_t>(total))
                             : nullptr;
  if (total > 0 && !block) {
    freePieces();
    setError(error, WDRL_ERROR_MEMORY);
    return;
  }
  int at = 0;
  for (Pieces &p : pieces) {
    for (int k = 0; k < p.count; ++k) {
      Wendrel &piece = p.array[k];
      if (!piece.first)
        continue;
      // The structure copy hands the nodes over to the block. Resetting the source keeps
      // freePieces from releasing nodes that the block now owns.
      block[at] = piece;
      WDRL_InitializeWendrel(&piece);
      // An open edge ends at break nodes, also where it ends loose.
      Wendrel &edge = block[at++];
      if (!wdrl_Closed(&edge)) {
        wdrl_SetFlag(edge.first, WDRL_FLAG_BREAK, true);
        wdrl_SetFlag(edge.last, WDRL_FLAG_BREAK, true);
      }
    }
  }
  freePieces();
  wdrl_FreeArray(*array);
  *array = block;
  *count = total;

  // Of identical edges the first is kept. Duplicates are emptied but keep their slot, and *count
  // still includes them, so users of the array must expect entries without nodes. The count and
  // box tests come first to spare the full comparison.
  for (int i = 0; i < total; ++i) {
    if (!block[i].first)
      continue;
    for (int j = i + 1; j < total; ++j) {
      if (block[j].count == block[i].count && !GEO_RectOutRect(&block[i].extents,
                                                               &block[j].extents) &&
          wdrl_SameWendrels(&block[i], &block[j]))
        WDRL_DeleteWendrel(&block[j]);
    }
  }
}

// With a valid start the region is traced from that edge in the given sense; otherwise edges near
// point are tried until a loop encloses it. Area, centre and turning describe the outer loop
// alone, without deducting holes, and keep their defaults if no region is accepted or an error
// occurs.
void WDRL_ContainmentOfNetworkWendrels(Wendrel *array, int count, int start, int sense,
                                       const GEO_Point *point, int holes, Wendrel *region,
                                       double *area, GEO_Point *centre, int *turning,
                                       int *error) {
  setError(error, WDRL_OK);
  if (turning)
    *turning = 1;
  if (centre)
    *centre = GEO_Point{0, 0};
  if (area)
    *area = 0;
  if (!region)
    return;
  WDRL_InitializeWendrel(region);
  if (!array || count < 1)
    return;

  double outerArea = 0;
  GEO_Point outerCentre{0, 0};
  int outerTurning = 1;
  bool accepted = false;
  int e = WDRL_OK;
  auto measure = [&](const Wendrel &loop) {
    int clockwise = 0;
    WDRL_AreaOfWendrel(&loop, &outerArea, &outerCentre, &clockwise);
    outerTurning = clockwise ? 1 : -1;
  };

  if (start < 0 || start >= count) {
    if (!point)
      return;
    for (int i = 0; i < count; ++i)
      array[i].netAvailable = traceable(array[i]) ? 1 : 0;
    // Each round withdraws at least the edge it started from, so the search ends after at most
    // count rounds.
    for (;;) {
      int k = -1, side = 0;
      if (!wdrl_NearestNetworkElement(1, array, count, point, &k, nullptr, nullptr, nullptr,
                                      nullptr, &side, nullptr))
        break;
      // The side of the edge on which the point lies gives the tracing sense; for a point on the
      // edge itself, 1 is used.
      int s = side == 0 ? 1 : side;
      int traced = wdrl_TraceNetworkLoop(array, count, k, s, region, &e);
      array[k].netAvailable = 0; // so that every attempt starts from another edge
      if (e != WDRL_OK) {
        WDRL_DeleteWendrel(region);
        setError(error, e);
        return;
      }
      if (traced) {
        measure(*region);
        // A loop can close and still not enclose the point, for example around a neighbouring
        // region; it is then dropped and the next nearest edge tried.
        if (outerArea > 1e-8 && WDRL_PointInWendrel(region, point) == 1) {
          accepted = true;
          break;
        }
      }
      WDRL_DeleteWendrel(region);
    }
  } else {
    for (int i = 0; i < count; ++i)
      array[i].netAvailable = 1;
    int traced = wdrl_TraceNetworkLoop(array, count, start, sense, region, &e);
    if (e != WDRL_OK) {
      WDRL_DeleteWendrel(region);
      setError(error, e);
      return;
    }
    if (traced) {
      measure(*region);
      // A loop that turns against the requested sense is rejected: sense 1 accepts only a
      // clockwise result, -1 only a counterclockwise one, and 0 either.
      accepted = outerArea > 1e-8 && (sense == 0 || sense == outerTurning);
    }
    if (!accepted)
      WDRL_DeleteWendrel(region);
  }
  if (!accepted)
    return;

  WDRL_PutVisibleWendrel(region->first, region->last, 1);
  if (holes == 1) {
    // Candidates for islands are the elements whose first point lies inside the region. All are
    // tested before any hole is connected, so the test sees the outer outline alone.
    for (int i = 0; i < count; ++i) {
      array[i].netAvailable = 1;
      if (!array[i].first) {
        array[i].netAvailable = 0;
        continue;
      }
      GEO_Point first = plan(array[i].first->point);
      if (WDRL_PointInWendrel(region, &first) != 1)
        array[i].netAvailable = 0;
    }
    // The edges of the outline itself must not be traced again as holes.
    clearAvailability(array, count, *region);
    for (int i = 0; i < count && e == WDRL_OK; ++i) {
      if (!array[i].netAvailable)
        continue;
      Wendrel hole;
      WDRL_InitializeWendrel(&hole);
      // The trace withdraws the edges it walks, so an island made of several edges is added only
      // once.
      int traced = wdrl_TraceNetworkLoop(array, count, i, 1, &hole, &e);
      if (e != WDRL_OK)
        break;
      double holeArea = 0;
      GEO_Point holeCentre{};
      int clockwise = 0;
      if (traced)
        WDRL_AreaOfWendrel(&hole, &holeArea, &holeCentre, &clockwise);
      if (traced && holeArea >= 1e-8) {
        // Holes have to turn opposite to the outer loop: if both are clockwise, the hole is
        // reversed.
        if ((clockwise ? 1 : -1) == outerTurning)
          WDRL_ReverseWendrel(&hole);
        WDRL_ConnectWendrel(1, region, &hole);
        WDRL_CloseWendrel(region, 0, &e);
      }
      WDRL_DeleteWendrel(&hole);
    }
    if (e != WDRL_OK) {
      WDRL_DeleteWendrel(region);
      setError(error, e);
      return;
    }
  }
  if (area)
    *area = outerArea;
  if (centre)
    *centre = outerCentre;
  if (turning)
    *turning = outerTurning;
}

} // extern "C"
