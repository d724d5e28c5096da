// Side-0 templates in a cross section: interpolation, roadway order, placing and tying the
// SITs of a key, connectors between roadways and the design line and outline.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "roads/road_tables.h"
#include "roads/road_templates.h"
#include "roads/super.h"
#include "roads/xs_design.h"

using namespace corvex;

namespace {

// On a node this bit speaks for the segment that runs from it to the next node, so loops that test
// it stop before the last node.
constexpr uint32_t kVisible = 0x40;

bool Bit(int n) { return xs_RoadsBit(n); }
bool Fail(int32_t *error) { return xs_Fail(error); }

// Null covers both a SIT without a Wendrel and one whose Wendrel has no nodes, so callers that
// pass the null test may use first and last directly.
Wendrel *SitW(Xsection &x, const Sit &s) { return xs_PlacedSitWendrel(x, s); }

const Shape *ShapeOf(const Sit &s) { return road_GetShapePtr(s.shapeGroup, s.shape); }

// Numbers count from 1. A node that carries the number as its index wins; otherwise the number is
// taken as a position from the head, so 3 gives the third node when no node has index 3. The
// result is null for numbers below 1 and for positions past the end.
WendrelNode *NodeByIndex(const Wendrel &w, int number) {
  if (number < 1)
    return nullptr;
  if (WendrelNode *n = WDRL_FindIndexWendrel(&w, number))
    return n;
  WendrelNode *n = w.first;
  for (int i = 1; n && i < number; ++i)
    n = n->next;
  return n;
}

// Cutting, breaking and hiding write into the link words that also hold the SIT link. Callers
// therefore read the link beforehand and put it back on the whole Wendrel here.
void Relink(Wendrel &w, int link) {
  for (WendrelNode *n = w.first; n; n = n->next)
    xs_SetNodeSitLink(n, link);
}

// The count test keeps a line of one or two nodes from passing as a closed shape.
bool Closed(const Wendrel &w) { return w.count > 2 && WDRL_ClosedWendrel(&w); }

Wendrel *Surface(Xsection &x, int i) { return xs_GetSurfaceWendrel(x, i); }

// +1 above, -1 below, 0 on it or beyond its ends.
int Relation(const Wendrel *surface, const GEO_Point &p) {
  double y = 0;
  // A null surface or one with fewer than two nodes also answers 0, so callers get no direction
  // from a surface that is not there.
  if (!surface || surface->count < 2 || !xs_ElevationAt(*surface, p.x, &y))
    return 0;
  if (p.y > y + kXsTol)
    return 1;
  if (p.y < y - kXsTol)
    return -1;
  return 0;
}

// Both ends of the range count as inside. A null n never matches, and when to is not met the walk
// runs to the end of the list.
bool InNodes(const WendrelNode *from, const WendrelNode *to, const WendrelNode *n) {
  for (const WendrelNode *m = from; m; m = m->next) {
    if (m == n)
      return true;
    if (m == to)
      break;
  }
  return false;
}

bool Reaches(const Wendrel &run, const Wendrel &target, int *e) {
  Wendrel c;
  WDRL_WendrelXWendrel(&target, &run, &c, e);
  const bool any = c.count > 0;
  WDRL_DeleteWendrel(&c);
  return any;
}

// A SIT of more than three nodes with a hidden stretch keeps only one visible run: the first
// that reaches the target, else the last. 1 when it was exploded.
bool KeepReachingRun(Wendrel &w, const Wendrel &target, int *e) {
  if (w.count <= 3)
    return false;
  bool hidden = false;
  // The last node is left out because no segment follows it.
  for (const WendrelNode *n = w.first; n && n->next; n = n->next)
    hidden = hidden || !(n->flags & kVisible);
  if (!hidden)
    return false;
  Wendrel *runs = nullptr;
  int count = 0;
  WDRL_ExplodeWendrel(0, &w, &runs, &count, e);
  int keep = -1;
  for (int k = 0; k < count && !*e; ++k) {
    if (!runs[k].first)
      continue;
    // keep moves along with each run that has nodes, so when no run reaches the target it ends on
    // the last of them.
    if (Reaches(runs[k], target, e)) {
      keep = k;
      break;
    }
    keep = k;
  }
  // The swap hands the chosen run to the SIT and the old nodes to the runs array, which is freed
  // next. On an error w keeps its nodes, and the caller looks at e before using the result.
  if (keep >= 0 && !*e)
    WDRL_SwapWendrel(&w, &runs[keep]);
  WDRL_FreeWendrels(&runs, &count);
  return true;
}

// The Sit record stays in its list and only its Wendrel is emptied. Positions of the other SITs
// stay valid, and later steps pass over this one because SitW gives null for it.
void DeleteSit(Xsection &x, Sit &s) {
  if (Wendrel *w = xs_GetSitWendrel(x, s.sequence)) {
    WDRL_DeleteWendrel(w);
    WDRL_InitializeWendrel(w);
  }
}

} // namespace

// Removes a SIT that is not tied: its followers start where it started.
void xs_RemoveSit(Xsection &x, std::vector<Sit> &list, int i, int32_t *error) {
  Sit &s = list[static_cast<std::size_t>(i)];
  Wendrel *w = SitW(x, s);
  if (!w)
    return;
  // The ends must be read, and the vector worked out from them, before DeleteSit frees the nodes
  // they point to.
  WendrelNode *a = nullptr, *b = nullptr;
  xs_SitEnds(x, s, &a, &b);
  const bool moves = w->count >= 2 && a && b;
  // The vector runs from the second attach point back to the first. A SIT from (10, 5) to (14, 4)
  // moves its followers by (-4, 1). Where both attach points are the same node the vector is zero
  // and the followers stay.
  const GEO_Point3d v{moves ? a->point.x - b->point.x : 0, moves ? a->point.y - b->point.y : 0, 0};
  DeleteSit(x, s);
  if (moves)
    xs_MoveFollowers(x, list, i, v, error);
}

// The sign of sitReal1 picks the line, and zero goes to the base line. The result is the section's
// own member, so callers can compare its address to learn which line they got.
Wendrel &xs_ReferenceLine(Xsection &x, const Sit &s) {
  return s.sitReal1 < 0 ? x.designLine : x.baseLine;
}

Wendrel *xs_PlacedSitWendrel(Xsection &x, const Sit &s) {
  Wendrel *w = xs_GetSitWendrel(x, s.sequence);
  return w && w->first ? w : nullptr;
}

// ---- Warnings

void xs_AddWarning(int code, int kind, Xsection &x, int32_t *error, int32_t **details) {
  int32_t e = 0;
  int32_t *d = road_AddWarning(code, kind, x.station, 0, 0, &e);
  // The caller's error is written only on failure, so an earlier error is not cleared by a warning
  // that went well.
  if (e && error)
    *error = e;
  if (details)
    *details = d;
}

void xs_AddSitWarning(int code, Xsection &x, int slot, int side, int list, int position,
                      int detail1, int detail2, int32_t *error) {
  int32_t *d = nullptr;
  xs_AddWarning(code, 27, x, error, &d);
  if (!d)
    return;
  const RoadwaySlot *rs = xs_GetRoadwaySlot(x, slot);
  const std::vector<Sit> *sits = xs_GetSitList(x, slot, side, list);
  // A position outside the list still gives a warning; its shape group and shape are then reported
  // as -1.
  const Sit *s = sits && position >= 0 && position < static_cast<int>(sits->size())
                     ? &(*sits)[static_cast<std::size_t>(position)]
                     : nullptr;
  // The eight details are the roadway, side, list, position, shape group and shape, then the two
  // values that depend on the warning code.
  d[0] = rs ? rs->roadway : -1;
  d[1] = side;
  d[2] = list;
  d[3] = position;
  d[4] = s ? s->shapeGroup : -1;
  d[5] = s ? s->shape : -1;
  d[6] = detail1;
  d[7] = detail2;
}

// ---- SIT Wendrels

void xs_SitEnds(Xsection &x, const Sit &sit, WendrelNode **first, WendrelNode **second) {
  *first = *second = nullptr;
  // Null results mean that there is no placed Wendrel. Each branch below otherwise sets both
  // pointers, which is why the placing code reads the first one without a test.
  Wendrel *w = SitW(x, sit);
  if (!w)
    return;
  const Shape *shape = ShapeOf(sit);
  // A closed shape has no natural start or end, so its attach nodes come from the shape
  // definition. Without a shape or a matching node the first and last nodes stand in.
  if (WDRL_ClosedWendrel(w) && w->count > 2) {
    *first = shape ? NodeByIndex(*w, shape->firstAttachNode) : nullptr;
    *second = shape ? NodeByIndex(*w, shape->lastAttachNode) : nullptr;
    if (!*first)
      *first = w->first;
    if (!*second)
      *second = w->last;
    return;
  }
  // Here the ends span the visible part: with segments visible from nodes 2 and 3 of five, first
  // is node 2 and second is node 4. With nothing visible both are the first node. Other open SITs
  // attach at a single node, the second one when there are more than two, else the first.
  if (sit.sitWord1 == 4) {
    for (WendrelNode *n = w->first; n && n->next; n = n->next)
      if (n->flags & kVisible) {
        if (!*first)
          *first = n;
        *second = n->next;
      }
    if (!*first)
      *first = *second = w->first;
    return;
  }
  *first = *second = w->count > 2 ? w->first->next : w->first;
}

void xs_MoveFollowers(Xsection &x, std::vector<Sit> &list, int position,
                      const GEO_Point3d &vector, int32_t * /*error*/) {
  for (std::size_t i = static_cast<std::size_t>(position) + 1; i < list.size(); ++i) {
    // The chain ends at the first SIT without the chained flag. A chained SIT with no Wendrel does
    // not end it, so the ones behind it still move.
    if (!(list[i].sitFlagsA & kSitChained))
      break;
    if (Wendrel *w = SitW(x, list[i])) {
      WDRL_ShiftWendrel(w, w->first, w->last, &vector);
      WDRL_ComputeMinmaxWendrel(w);
    }
  }
}

void xs_ShiftSit(Xsection &x, std::vector<Sit> &list, int /*count*/, int position,
                 WendrelNode *first, WendrelNode *last, const GEO_Point3d &vector,
                 int32_t *error) {
  // A shift below the tolerance in all three directions returns before a join node is inserted, so
  // repeated tiny shifts add no nodes.
  if (std::fabs(vector.x) < kXsTol && std::fabs(vector.y) < kXsTol && std::fabs(vector.z) < kXsTol)
    return;
  if (position < 0 || position >= static_cast<int>(list.size()))
    return;
  Sit &s = list[static_cast<std::size_t>(position)];
  Wendrel *w = SitW(x, s);
  if (!w)
    return;
  // Missing bounds mean the whole Wendrel. They are settled before the join node is inserted, so
  // first goes on naming the old node and the new one does not widen the range.
  if (!first)
    first = w->first;
  if (!last)
    last = w->last;
  WendrelNode *a = nullptr, *b = nullptr;
  xs_SitEnds(x, s, &a, &b);
  const bool movesSecond = InNodes(first, last, b);
  // A SIT continues the one before it when its key is zero or negative, or when both have the same
  // key. The first SIT of a list continues nothing.
  const bool continues =
      position > 0 && (s.sitWord3 <= 0 ||
                       s.sitWord3 == list[static_cast<std::size_t>(position) - 1].sitWord3);
  if (InNodes(first, last, a) && continues) {
    // A closed shape cannot take a loose join node, so when it continues another SIT it is not
    // moved at all, and neither are its followers.
    if (WDRL_ClosedWendrel(w) && w->count > 2)
      return;
    // A node left at the join keeps it joined to the SIT before.
    int e = 0;
    const GEO_Point3d p{a->point.x, a->point.y, kXsUnsetZ};
    WendrelNode *n = WDRL_InsertNodeWendrel(w, nullptr, -1, &p, &e);
    if (e || !n) {
      Fail(error);
      return;
    }
    n->station = -kXsLineReach;
    // The low four flag bits are replaced by 2 and the other bits are kept. The visible bit makes
    // the segment that bridges the join show.
    n->flags = (n->flags & ~(0xFu | kVisible)) | 2u | kVisible;
    // The new node takes the link of the attach node and so counts as part of the same SIT.
    xs_SetNodeSitLink(n, xs_NodeSitLink(a));
  }
  WDRL_ShiftWendrel(w, first, last, &vector);
  WDRL_ComputeMinmaxWendrel(w);
  // Followers hang on the second attach point, so a shift of nodes that leaves it in place must
  // leave them in place too.
  if (movesSecond)
    xs_MoveFollowers(x, list, position, vector, error);
}

// Gives an open SIT the course of the design line while its first point and both its offsets stay.
// Returns 1 when the SIT was replaced. 0 stands for nothing to do as well as for failure, so
// callers must look at error to tell them apart.
int xs_FitSitToDesign(Xsection &x, std::vector<Sit> &list, int position, int outward,
                      int32_t *error) {
  if (position < 0 || position >= static_cast<int>(list.size()))
    return 0;
  Sit &s = list[static_cast<std::size_t>(position)];
  Wendrel *w = SitW(x, s);
  Wendrel &d = x.designLine;
  if (!w || w->count < 2 || Closed(*w) || d.count < 2)
    return 0;
  const GEO_Point first{w->first->point.x, w->first->point.y};
  const GEO_Point last{w->last->point.x, w->last->point.y};
  const double chord = std::hypot(last.x - first.x, last.y - first.y);
  // The design reaches a chord further either side while the ends are read.
  int e = 0;
  const bool start = chord > kXsTol && WDRL_ExtendStartWendrel(&d, 0, 1, chord, 1, &e);
  const bool end = chord > kXsTol && !e && WDRL_ExtendEndWendrel(&d, 0, 1, chord, 1, &e);
  double y0 = 0, y1 = 0;
  const bool found = !e && xs_ElevationAt(d, first.x, &y0) && xs_ElevationAt(d, last.x, &y1);
  // The added nodes go before the error is tested, so the design line gets its own nodes back when
  // the reading fails too. The copy loop below then meets only real design nodes.
  if (start)
    WDRL_DeleteNodeWendrel(&d, d.first);
  if (end)
    WDRL_DeleteNodeWendrel(&d, d.last);
  WDRL_ComputeMinmaxWendrel(&d);
  if (e)
    return Fail(error), 0;
  if (!found)
    return 0;
  // delta is the height of the design over the SIT's first point, and it is kept along the whole
  // SIT. With the design at 100 over a first point at 98, delta is 2, and a design height of 103
  // at the far end puts the last point at 101.
  const double delta = y0 - first.y;
  const double lo = std::min(first.x, last.x), hi = std::max(first.x, last.x);
  Wendrel fitted;
  WDRL_InitializeWendrel(&fitted);
  auto add = [&](double px, double py) {
    const GEO_Point3d p{px, py, kXsUnsetZ};
    WendrelNode *n = WDRL_InsertPointWendrel(&fitted, fitted.last, &p, 1, 0, 0, 0, -1, nullptr, &e);
    return n && !e;
  };
  bool ok = add(first.x, first.y);
  // The design line is walked in the direction the SIT runs, from its first node for outward above
  // zero and from its last otherwise, so the copied nodes come in order from the SIT's first point
  // to its last.
  const WendrelNode *n = outward > 0 ? d.first : d.last;
  // Design nodes within the tolerance of either end are left out, since the two end points are
  // added on their own and would be doubled.
  for (; ok && n; n = outward > 0 ? n->next : n->prev)
    if (n->point.x > lo + kXsTol && n->point.x < hi - kXsTol)
      ok = add(n->point.x, n->point.y - delta);
  ok = ok && add(last.x, y1 - delta);
  if (!ok) {
    WDRL_DeleteWendrel(&fitted);
    return Fail(error), 0;
  }
  // The last node can carry a different link from the rest, so it is saved apart and put back
  // after the others have taken the first node's link.
  const int firstLink = xs_NodeSitLink(w->first), lastLink = xs_NodeSitLink(w->last);
  for (WendrelNode *m = fitted.first; m; m = m->next)
    xs_SetNodeSitLink(m, firstLink);
  xs_SetNodeSitLink(fitted.last, lastLink);
  // The attributes must be on the new Wendrel before the swap, which exchanges the two as a whole.
  WDRL_CopyAttributesWendrel(&fitted, w);
  // The last offset does not change, so this vector is vertical. A last point that goes from 99.5
  // to 101 lifts the followers by 1.5.
  const GEO_Point3d v{fitted.last->point.x - last.x, fitted.last->point.y - last.y, 0};
  WDRL_SwapWendrel(w, &fitted);
  WDRL_DeleteWendrel(&fitted);
  WDRL_ComputeMinmaxWendrel(w);
  xs_MoveFollowers(x, list, position, v, error);
  return 1;
}

// ---- Interpolation and order

int xs_InterpolateSlot(int road, int slot, int side, Xsection &x, int counts[2],
                       int32_t *error) {
  // Cleared before the early returns, so a slot that is switched off reports zero in both counts.
  counts[0] = counts[1] = 0;
  RoadwaySlot *rs = xs_GetRoadwaySlot(x, slot);
  if (!rs && slot != -1)
    return 0;
  if (!rs && !Bit(8))
    return 0;
  // With an existing ground in the section, side 0 needs switch 2 on top of switch 4.
  if (rs && side == 0 && (!Bit(4) || (x.existingGround >= 0 && !Bit(2))))
    return 0;
  if (rs && side == 1 && (!Bit(5) || !rs->crossing))
    return 0;
  // The road level stands at the section's own station.
  double station = rs ? rs->station : x.station, skew = rs ? rs->skew : x.skew;
  int zone = rs ? rs->zone : static_cast<int>(x.zone);
  const double offset = rs ? rs->offset : 0, elevation = rs ? rs->elevation : 0;
  GEO_Point start[2] = {{offset, elevation}, {offset, elevation}};
  const Wendrel *eg = Surface(x, x.existingGround);
  // Roadway 0 starts its two lists at the two ends of the existing ground instead of at one common
  // point, and it takes station and zone from the section with no skew. Assembly relies on this
  // when it puts the existing ground between the two lists.
  if (rs && side == 0 && rs->roadway == 0 && eg && eg->first) {
    station = x.station;
    zone = static_cast<int>(x.zone);
    skew = 0;
    start[0] = {eg->first->point.x, eg->first->point.y};
    start[1] = {eg->last->point.x, eg->last->point.y};
  }
  const int placed =
      road_InterpolateTemplate(road, slot, side, station, zone, skew, start, x, counts, error);
  if (error && *error)
    return 0;
  TemplateSlot *ts = xs_GetTemplateSlot(x, slot, side);
  for (int l = 0; ts && l < 2; ++l)
    for (std::size_t i = 0; i < ts->sits[l].size(); ++i)
      if (Wendrel *w = SitW(x, ts->sits[l][i])) {
        // Each node learns key, slot, side, list and position of its SIT here. The code that cuts
        // and joins Wendrels later carries this link along.
        xs_LinkSitWendrel(ts->sits[l][i].sitWord3, slot, side, l, static_cast<int>(i), x, *w,
                          error);
        for (WendrelNode *n = w->first; n; n = n->next)
          n->station = 0;
      }
  return placed;
}

// A bubble sort by offset. Offsets within the tolerance count as equal, and there a slot without
// side-0 SITs goes behind one that has some. Connecting and assembling depend on this order from
// left to right.
void xs_SortSlots(Xsection &x) {
  auto empty = [&](int i) {
    return xs_GetNumberSits(x, i, 0, 0) == 0 && xs_GetNumberSits(x, i, 0, 1) == 0;
  };
  const int n = static_cast<int>(x.roadways.size());
  // The number of passes is bounded, so the sort ends even if comparisons within the tolerance do
  // not agree with each other. A pass without an exchange ends it sooner.
  for (int pass = 0; pass < n; ++pass) {
    bool swapped = false;
    for (int j = 0; j + 1 < n; ++j) {
      const double a = x.roadways[static_cast<std::size_t>(j)].offset;
      const double b = x.roadways[static_cast<std::size_t>(j) + 1].offset;
      const bool exchange =
          b < a - kXsTol || (std::fabs(a - b) < kXsTol && empty(j) && !empty(j + 1));
      if (exchange) {
        std::swap(x.roadways[static_cast<std::size_t>(j)],
                  x.roadways[static_cast<std::size_t>(j) + 1]);
        swapped = true;
      }
    }
    if (!swapped)
      break;
  }
}

// ---- Placing one key

namespace {

// Holds what stays fixed while one key of one slot and side is placed. rs is null at road level
// and super may be null, so both are tested before use. ts must not be null when List is called.
struct Placer {
  int road, slot, side, key;
  Xsection &x;
  int32_t *error;
  RoadwaySlot *rs;
  TemplateSlot *ts;
  SuperSession *super;

  // 0 handled, 1 superelevation asks for another round, -1 stop.
  int One(int l, int i, int &direction, bool &previousTied, int waits) {
    std::vector<Sit> &sits = ts->sits[l];
    Sit &s = sits[static_cast<std::size_t>(i)];
    // 1. The alternative of a tied SIT goes.
    if ((s.sitFlagsA & (1u << 7)) && previousTied) {
      xs_RemoveSit(x, sits, i, error);
      return 0;
    }
    // 2. and 3. The reference line; road-level SITs find their attach point.
    Wendrel &reference = xs_ReferenceLine(x, s);
    // A road-level SIT that finds no position is passed over; only an error stops the run.
    if (slot < 0 && !xs_PositionRoadSit(road, x, l, i, error))
      return error && *error ? -1 : 0;
    // 4. Fit to the design.
    const bool fit = (s.sitFlagsA & (1u << 6)) != 0;
    // The fit returns 0 also when there was nothing to fit, so only a set error counts as failure.
    // List 1 runs outward to the right and list 0 to the left.
    if (fit && !xs_FitSitToDesign(x, sits, i, l == 1 ? 1 : -1, error) && error && *error)
      return -1;
    Wendrel *w = SitW(x, s);
    if (!w)
      return 0;
    // 5. Tie direction from the first attach point.
    WendrelNode *a = nullptr, *b = nullptr;
    xs_SitEnds(x, s, &a, &b);
    const GEO_Point p{a->point.x, a->point.y};
    const Shape *shape = ShapeOf(s);
    // The rule is the low two bits of shapeKind or, without a shape, bits 9 and 10 of sitFlagsA:
    // 0x400 shifted right by 9 gives 2.
    const int rule = shape ? (shape->shapeKind & 3) : ((s.sitFlagsA >> 9) & 3);
    Wendrel *material = Surface(x, x.materialSurface), *ground = Surface(x, x.firstGround);
    // With material at 95 and first ground at 100, a point at 101 gets 1 and one at 94 gets -1. A
    // point at 97 lies between the two, matches no case and keeps the direction left by the SIT
    // before it, or 1 at the start of a run.
    const int toMaterial = Relation(material, p), toGround = Relation(ground, p);
    if (slot < 0)
      direction = xs_RoadTieDirection(x, p, rule);
    else if (toMaterial == -1)
      direction = -1;
    else if (x.firstGround == x.materialSurface) {
      if (toMaterial == 1)
        direction = 1;
    } else if (toGround == 1)
      direction = 1;
    else if (toGround == -1 && toMaterial != 1)
      direction = -1;
    // 6. Target and rule; a side-1 SIT must lie on the far side of its reference line.
    int targetIndex = direction > 0 ? x.materialSurface : x.firstGround;
    bool tie = false;
    double yr = 0;
    // Above the design line or below the base line counts as the far side, with 0.0002 of play.
    // Where the reference line has no height at this offset the SIT is not tied. Other sides and
    // the road level are not tested.
    const bool referenced =
        side != 1 || slot < 0 ||
        (xs_ElevationAt(reference, p.x, &yr) &&
         (&reference == &x.designLine ? p.y >= yr - 0.0002 : p.y <= yr + 0.0002));
    // Rule 0 ties in both directions, rule 1 only for -1 and rule 2 only for 1. Rule 3 ties only
    // for -1, and then to a surface of the shape's own material.
    if (rule == 0)
      tie = true;
    else if (rule == 1)
      tie = direction == -1;
    else if (rule == 2)
      tie = direction == 1;
    else if (direction == -1) {
      targetIndex = -1;
      const std::vector<RoadSurface> &list = road_GetSurfaceArray(road);
      // The first surface in order that passes is taken. It must not be the existing ground or
      // carry source flag 0x10, its source value must match the shape's material, and the point
      // must lie below it.
      for (int k = 0; k < static_cast<int>(x.surfaces.size()); ++k)
        if (k != x.existingGround && k < static_cast<int>(list.size()) && shape &&
            !(list[static_cast<std::size_t>(k)].sourceFlags & 0x10) &&
            list[static_cast<std::size_t>(k)].sourceValue == shape->shapeMaterial1 &&
            Relation(Surface(x, k), p) == -1) {
          targetIndex = k;
          tie = true;
          break;
        }
    }
    Wendrel *target = Surface(x, targetIndex);
    // A missing target is reported for rules 1 and 2 only. The SIT then counts as not tied and is
    // removed below.
    if (!target) {
      if (rule == 1 || rule == 2)
        xs_AddSitWarning(rule == 1 ? 1120 : 1121, x, slot, side, l, i, targetIndex, direction,
                         error);
      tie = false;
    }
    tie = tie && referenced;
    // Stored before the removal, so an alternative that comes next sees that this SIT was not tied
    // and gets its turn.
    previousTied = tie;
    if (!tie) {
      xs_RemoveSit(x, sits, i, error);
      return 0;
    }
    // 7. Superelevation, controls and the tie.
    if (super && rs &&
        super_ApplyToSit(*super, road, rs->roadway, l, sits, static_cast<int>(sits.size()), i, x,
                         side, waits, error) == 1)
      return 1;
    if (error && *error)
      return -1;
    if (Bit(6) && !xs_ControlsBeforeTie(road, slot, side, l, i, x, error))
      return -1;
    w = SitW(x, s);
    // A shape with shapeWord7 zero is never cut to the target; it keeps its length and goes
    // straight to the later steps.
    if (w && shape && shape->shapeWord7 != 0 && w->count >= 2) {
      if (Closed(*w)) {
        xs_AddSitWarning(1130, x, slot, side, l, i, targetIndex, 0, error);
      } else if (target->count < 2) {
        xs_AddSitWarning(1129, x, slot, side, l, i, targetIndex, 0, error);
        xs_RemoveSit(x, sits, i, error);
        return 0;
      } else {
        xs_SitEnds(x, s, &a, &b);
        // The old end has to be saved as a point because the cut may remove its node. The
        // followers later move by the new last point minus this one.
        const GEO_Point before{b ? b->point.x : w->last->point.x,
                               b ? b->point.y : w->last->point.y};
        // Taken before exploding and cutting, since both can replace the nodes that hold it.
        const int link = xs_NodeSitLink(w->first);
        int e = 0;
        const bool exploded = KeepReachingRun(*w, *target, &e);
        if (e)
          return Fail(error), -1;
        WendrelNode *from = NodeByIndex(*w, shape->shapeWord8);
        const int cut = WDRL_WendrelCutWendrel(target, w, from ? from : w->first, 0,
                                               shape->shapeWord9, &e);
        // Breaking leaves its partners in the link words.
        Relink(*w, link);
        // The target is a surface and belongs to no SIT, so its nodes go back to -1.
        Relink(*target, -1);
        if (e)
          return Fail(error), -1;
        if (!cut)
          xs_AddSitWarning(1131, x, slot, side, l, i, targetIndex, 0, error);
        // Dropping the other runs moves the end of the SIT as well, so the followers are moved for
        // an exploded SIT even when the cut found nothing.
        if (cut || exploded) {
          WDRL_ComputeMinmaxWendrel(w);
          const GEO_Point3d v{w->last->point.x - before.x, w->last->point.y - before.y, 0};
          xs_MoveFollowers(x, sits, i, v, error);
        }
      }
    }
    if (Bit(6) && !xs_ControlsAfterTie(targetIndex, slot, side, l, i, x, error))
      return -1;
    // Fitted a second time because the tie and the controls may have changed the SIT since the
    // first fit.
    if (fit && !xs_FitSitToDesign(x, sits, i, l == 1 ? 1 : -1, error) && error && *error)
      return -1;
    // 8. Side 1 keeps to its reference line.
    if (side == 1 && slot >= 0 && !xs_FinishSideOneSit(x, slot, l, i, key, error))
      return error && *error ? -1 : 0;
    // 9. The ground box.
    w = SitW(x, s);
    if (w && slot >= 0 && x.groundBox.count > 1) {
      // Only offsets are compared, not heights. With a box from 0 to 50, a SIT from 55 to 60 is
      // deleted, while one from 45 to 60 is hidden against the box and trimmed if something was
      // hidden.
      const GEO_Rect box = x.groundBox.extents;
      WDRL_ComputeMinmaxWendrel(w);
      const GEO_Rect r = w->extents;
      const bool inside = r.xmin >= box.xmin && r.xmax <= box.xmax;
      const bool outside = r.xmax < box.xmin || r.xmin > box.xmax;
      if (!inside) {
        if (outside) {
          DeleteSit(x, s);
        } else {
          int hidden = 0, e = 0;
          WendrelNode *unsupported = nullptr;
          const int link = xs_NodeSitLink(w->first);
          WDRL_HideWendrel(&x.groundBox, w, -1, &hidden, &unsupported, &e);
          Relink(*w, link);
          Relink(x.groundBox, -1);
          if (e)
            return Fail(error), -1;
          if (hidden)
            WDRL_TrimWendrel(w);
        }
        // Once a SIT leaves the box, the later SITs of the same key in this list go as well, as
        // they would start from a point beyond it. They are emptied without moving followers.
        for (std::size_t k = static_cast<std::size_t>(i) + 1; k < sits.size(); ++k)
          if (sits[k].sitWord3 == key)
            DeleteSit(x, sits[k]);
      }
    }
    return 0;
  }

  // Runs a list from `start`; returns the SIT that asked for another round, or -1.
  int List(int l, int start, int waits, bool &stop) {
    std::vector<Sit> &sits = ts->sits[l];
    // Direction and previousTied pass from SIT to SIT within one run and start afresh in the next,
    // also when that run begins in the middle of the list.
    int direction = 1;
    bool previousTied = false;
    for (int i = start; i < static_cast<int>(sits.size()); ++i) {
      // SITs of other keys are skipped and do not touch the state that is passed along.
      if (sits[static_cast<std::size_t>(i)].sitWord3 != key)
        continue;
      const int rc = One(l, i, direction, previousTied, waits);
      if (rc < 0) {
        stop = true;
        return -1;
      }
      if (rc == 1)
        return i;
    }
    return -1;
  }
};

} // namespace

// Places the SITs of one key, list 0 and then list 1. Returns 0 only when a step stopped on
// failure; a slot without templates has nothing to place and gives 1.
int xs_PlaceSits(int road, int slot, int side, int key, Xsection &x, int32_t *error) {
  if (xs_GetTemplateIndex(x, slot, side) < 0)
    return 1;
  Placer p{road, slot, side, key, x, error, xs_GetRoadwaySlot(x, slot),
           xs_GetTemplateSlot(x, slot, side), xs_GetSuperSession()};
  if (!p.ts)
    return 1;
  if (p.super && p.rs)
    super_AdjustSideLevel(*p.super, road, p.rs->roadway, x, slot);
  bool stop = false;
  // The position in each list where superelevation held a SIT back, or -1. A held list 0 does not
  // keep list 1 from running, so the second round can build on it.
  int left[2] = {-1, -1};
  for (int l = 0; l < 2 && !stop; ++l)
    left[l] = p.List(l, 0, 0, stop);
  if (stop)
    return 0;
  if (left[0] < 0 && left[1] < 0)
    return 1;
  // One more round for what superelevation held back, the other list now placed: the round
  // counts as the second wait request, so a first SIT of list 0 goes on; a second report
  // ends the placement.
  for (int l = 0; l < 2 && !stop; ++l)
    if (left[l] >= 0 && p.List(l, left[l], 2, stop) >= 0)
      return 1;
  return stop ? 0 : 1;
}

// ---- Connectors

namespace {

// The outermost SIT of a slot on one side (+1 right, -1 left) with a Wendrel: list and index.
bool Outermost(Xsection &x, int slot, int towards, int *list, int *index) {
  // List 1 runs to the right and list 0 to the left, both from the centre. Towards the right the
  // search goes from the end of list 1 back to its start, then from the start of list 0, whose
  // first SITs lie nearest to that side.
  const int outer = towards > 0 ? 1 : 0, inner = 1 - outer;
  const std::vector<Sit> *o = xs_GetSitList(x, slot, 0, outer);
  const std::vector<Sit> *in = xs_GetSitList(x, slot, 0, inner);
  for (int i = o ? static_cast<int>(o->size()) - 1 : -1; i >= 0; --i)
    if (SitW(x, (*o)[static_cast<std::size_t>(i)])) {
      *list = outer;
      *index = i;
      return true;
    }
  for (int i = 0; in && i < static_cast<int>(in->size()); ++i)
    if (SitW(x, (*in)[static_cast<std::size_t>(i)])) {
      *list = inner;
      *index = i;
      return true;
    }
  return false;
}

// A SIT of the outer list faces the neighbour with its second attach point. One from the inner
// list points away from the neighbour, so its first attach point is the nearer one.
GEO_Point OuterPoint(Xsection &x, const Sit &s, bool outerList) {
  WendrelNode *a = nullptr, *b = nullptr;
  xs_SitEnds(x, s, &a, &b);
  const WendrelNode *n = outerList ? b : a;
  return n ? GEO_Point{n->point.x, n->point.y} : GEO_Point{0, 0};
}

// A missing design or a group number out of range gives kind 0, so such SITs can still be compared
// by kind.
int GroupKind(const Sit &s) {
  const RoadDesign *d = road_Get();
  if (!d || s.shapeGroup < 0 || s.shapeGroup >= static_cast<int>(d->shapeGroups.size()))
    return 0;
  return d->shapeGroups[static_cast<std::size_t>(s.shapeGroup)].kind;
}

// Two overlapping kind-4 shapes cut at their crossing: the one whose facing end lies higher
// first loses an end node that does not fall towards it; both reach on by 10,000.
bool CutKind4(Wendrel &a, Wendrel &b, int *e) {
  Wendrel &higher = a.last->point.y > b.first->point.y ? a : b;
  // The count test leaves at least two nodes. An end that goes from 10.0 to 10.0 has no fall and
  // loses its last node; one that goes from 10.0 to 9.5 keeps it.
  if (higher.count > 2 &&
      !(higher.last->prev->point.y - higher.last->point.y >= kXsTol))
    WDRL_DeleteNodeWendrel(&higher, higher.last);
  WDRL_ExtendEndWendrel(&a, 0, 0, 10000, 1, e);
  if (!*e)
    WDRL_ExtendEndWendrel(&b, 0, 0, 10000, 1, e);
  if (*e)
    return false;
  WDRL_WendrelCutWendrel(&a, &b, b.first, 0, 0, e);
  return !*e && WDRL_WendrelCutWendrel(&b, &a, a.first, 0, 0, e) && !*e;
}

// The connector from P to Q; when both shapes tie with switch 1 and both points lie on the
// ground, it follows the ground.
bool Line(Xsection &x, Wendrel &c, const GEO_Point &P, const GEO_Point &Q, const Sit &a,
          const Sit &b, bool followGround, int32_t *error) {
  WendrelNode *first = xs_InsertSectionNode(c, nullptr, P, 0, 1, error);
  if (!first || !xs_InsertSectionNode(c, first, Q, 0, 1, error))
    return false;
  const Shape *ha = ShapeOf(a), *hb = ShapeOf(b);
  Wendrel *ground = Surface(x, x.firstGround);
  if (followGround && ha && hb && ha->shapeWord7 == 1 && hb->shapeWord7 == 1 && ground &&
      Relation(ground, P) == 0 && Relation(ground, Q) == 0) {
    WendrelNode *after = first;
    after->flags &= ~kVisible;
    // Only ground nodes strictly between the two points are taken, so P and Q are not doubled. For
    // P at 10 and Q at 20, ground nodes at 8, 12 and 20 add just the one at 12.
    for (const WendrelNode *g = ground->first; g; g = g->next)
      if (g->point.x > P.x + kXsTol && g->point.x < Q.x - kXsTol) {
        after = xs_InsertSectionNode(c, after, {g->point.x, g->point.y}, 0, 0, error);
        if (!after)
          return false;
        after->flags |= kVisible;
      }
  }
  WDRL_ComputeMinmaxWendrel(&c);
  return true;
}

} // namespace

// Connector i runs from slot i to the next slot on its right that has shapes, so the slots must be
// sorted first. Overlapping shapes are cut or dropped on the way, which changes the SITs
// themselves and not just the connectors.
int xs_ConnectRoadways(Xsection &x, int32_t *error) {
  // The nodes have to be freed before assign overwrites the headers that lead to them.
  for (Wendrel &w : x.connectors)
    WDRL_DeleteWendrel(&w);
  try {
    x.connectors.assign(x.roadways.size(), Wendrel{});
  } catch (const std::bad_alloc &) {
    return Fail(error), 0;
  }
  for (Wendrel &w : x.connectors) {
    WDRL_InitializeWendrel(&w);
    WDRL_CopyAttributesWendrel(&w, &x.designLine);
  }
  // The overlap tests below read only the stored extents, so these are brought up to date for all
  // SITs first.
  for (Wendrel &w : x.sitWendrels)
    if (w.first)
      WDRL_ComputeMinmaxWendrel(&w);
  const int n = static_cast<int>(x.roadways.size());
  for (int i = 0; i < n; ++i) {
    int li = -1, pi = -1, lj = -1, pj = -1, j = i + 1;
    if (!Outermost(x, i, 1, &li, &pi))
      continue;
    // Slots without shapes are stepped over. If slot 1 of three is empty, connector 0 joins slots
    // 0 and 2 and connector 1 stays empty.
    while (j < n && !Outermost(x, j, -1, &lj, &pj))
      ++j;
    if (j >= n)
      continue;
    const double oi = x.roadways[static_cast<std::size_t>(i)].offset;
    const double oj = x.roadways[static_cast<std::size_t>(j)].offset;
    auto sitAt = [&](int slot, int list, int index) -> Sit & {
      return (*xs_GetSitList(x, slot, 0, list))[static_cast<std::size_t>(index)];
    };
    // Shapes reaching back past the other roadway's crossing go.
    bool any = true;
    // With roadway i at offset 0, a shape of roadway j that starts at -1 is deleted and the next
    // outermost one is tested. The 0.0002 makes a shape that just touches the crossing go too.
    while (any && SitW(x, sitAt(j, lj, pj))->extents.xmin + 0.0002 <= oi) {
      DeleteSit(x, sitAt(j, lj, pj));
      any = Outermost(x, j, -1, &lj, &pj);
    }
    while (any && SitW(x, sitAt(i, li, pi))->extents.xmax - 0.0002 >= oj) {
      DeleteSit(x, sitAt(i, li, pi));
      any = Outermost(x, i, 1, &li, &pi);
    }
    if (!any)
      continue;
    auto ends = [&](GEO_Point &P, GEO_Point &Q) {
      P = OuterPoint(x, sitAt(i, li, pi), li == 1);
      Q = OuterPoint(x, sitAt(j, lj, pj), lj == 0);
    };
    GEO_Point P{}, Q{};
    ends(P, Q);
    // Ends that already meet need no connector.
    if (GEO_DuplicatePoint(&P, &Q))
      continue;
    Wendrel &c = x.connectors[static_cast<std::size_t>(i)];
    bool first = true, done = false;
    // Each pass draws the connector, cuts the two shapes, or drops one SIT and looks again, so the
    // loop ends at the latest when a roadway has no shape left.
    while (!done) {
      Sit &a = sitAt(i, li, pi), &b = sitAt(j, lj, pj);
      Wendrel *wa = SitW(x, a), *wb = SitW(x, b);
      if (wa->extents.xmax < wb->extents.xmin) {
        ends(P, Q);
        if (!Line(x, c, P, Q, a, b, first, error))
          return 0;
        break;
      }
      // Once shapes have overlapped, a connector drawn in a later pass is straight and no longer
      // follows the ground.
      first = false;
      const int la = xs_NodeSitLink(wa->first), lb = xs_NodeSitLink(wb->first);
      int e = 0;
      if (!Closed(*wa) && !Closed(*wb)) {
        if (WDRL_WendrelCutWendrel(wb, wa, wa->first, 0, 0, &e) && !e)
          WDRL_WendrelCutWendrel(wa, wb, wb->first, 0, 0, &e);
        // Two open shapes are finished after this attempt even when they do not cross; neither is
        // dropped and no connector is drawn.
        done = true;
      } else if (GroupKind(a) == 4 && GroupKind(b) == 4) {
        done = CutKind4(*wa, *wb, &e);
      }
      Relink(*wa, la);
      Relink(*wb, lb);
      if (e)
        return Fail(error), 0;
      if (done)
        break;
      // The SIT of the higher group kind goes; on equal kinds the higher one.
      const int ka = GroupKind(a), kb = GroupKind(b);
      // Kinds 4 and 2 drop the shape of kind 4. With equal kinds the shape whose lowest point is
      // higher goes, and on equal heights it is the right one, b.
      const bool dropA = ka != kb ? ka > kb : wa->extents.ymin > wb->extents.ymin;
      if (dropA) {
        DeleteSit(x, a);
        if (!Outermost(x, i, 1, &li, &pi))
          break;
      } else {
        DeleteSit(x, b);
        if (!Outermost(x, j, -1, &lj, &pj))
          break;
      }
    }
    WDRL_ComputeMinmaxWendrel(&c);
  }
  return 1;
}

// ---- Design line and outline

// The two paths of a SIT: to the design line and to the outline (empty when none).
bool xs_SplitSit(Xsection &x, const Sit &s, int list, Wendrel &toDesign, Wendrel &toOutline,
                 int32_t *error) {
  // Both results are set up before the first return, so the caller can append them even when the
  // SIT has no Wendrel and they stay empty.
  WDRL_InitializeWendrel(&toDesign);
  WDRL_InitializeWendrel(&toOutline);
  Wendrel *w = SitW(x, s);
  if (!w)
    return true;
  int e = 0;
  const int link = xs_NodeSitLink(w->first);
  auto copyRun = [&](Wendrel &out, WendrelNode *from, WendrelNode *to, bool forward) {
    for (WendrelNode *n = from;;) {
      const GEO_Point3d p = n->point;
      WendrelNode *m = WDRL_InsertPointWendrel(&out, out.last, &p, 1, 0, 0, 0, n->index, nullptr,
                                               &e);
      if (e || !m)
        return false;
      m->station = n->station;
      if (n == to)
        break;
      n = forward ? (n->next ? n->next : w->first->next) : (n->prev ? n->prev : w->last->prev);
      if (!n)
        break;
    }
    return true;
  };
  WendrelNode *a = nullptr, *b = nullptr;
  xs_SitEnds(x, s, &a, &b);
  if (Closed(*w) && a && b) {
    const GEO_Point pa{a->point.x, a->point.y}, pb{b->point.x, b->point.y};
    // With one common attach point there are no two paths to tell apart. The whole shape goes to
    // the design line and the outline gets nothing.
    if (GEO_DuplicatePoint(&pa, &pb)) {
      WDRL_CopyWendrel(&toDesign, w, &e);
    } else {
      Wendrel forward, backward;
      WDRL_InitializeWendrel(&forward);
      WDRL_InitializeWendrel(&backward);
      if (!copyRun(forward, a, b, true) || !copyRun(backward, a, b, false)) {
        WDRL_DeleteWendrel(&forward);
        WDRL_DeleteWendrel(&backward);
        return Fail(error);
      }
      double area = 0;
      GEO_Point centre{};
      int clockwise = 0;
      WDRL_AreaOfWendrel(w, &area, &centre, &clockwise);
      // Going forward round a clockwise shape leads over the top from left to right. List 1 runs
      // that way, so its forward path is the upper one and goes to the design line; list 0 runs
      // leftwards, so there the forward path is the upper one on a shape that is not clockwise.
      const bool forwardToDesign = (list == 1) == (clockwise == 1);
      WDRL_SwapWendrel(&toDesign, forwardToDesign ? &forward : &backward);
      WDRL_SwapWendrel(&toOutline, forwardToDesign ? &backward : &forward);
      WDRL_DeleteWendrel(&forward);
      WDRL_DeleteWendrel(&backward);
    }
  } else {
    // An open SIT has a single path, so both lines get a copy of it.
    WDRL_CopyWendrel(&toDesign, w, &e);
    if (!e)
      WDRL_CopyWendrel(&toOutline, w, &e);
  }
  if (e) {
    WDRL_DeleteWendrel(&toDesign);
    WDRL_DeleteWendrel(&toOutline);
    return Fail(error);
  }
  for (Wendrel *p : {&toDesign, &toOutline}) {
    // SITs of list 0 run outward to the left. Reversing them lets both lines be built from left to
    // right.
    if (list == 0)
      WDRL_ReverseWendrel(p);
    for (WendrelNode *n = p->first; n; n = n->next)
      xs_SetNodeSitLink(n, link);
  }
  return true;
}

namespace {

bool Append(const Xsection &x, Wendrel &onto, Wendrel &part, int keepDuplicates) {
  // Joining drops the line's last node where the part starts on it.
  if (!keepDuplicates && onto.last && part.first) {
    // The merge must come before the connection, while both of the coinciding nodes still exist.
    const GEO_Point a{onto.last->point.x, onto.last->point.y};
    const GEO_Point b{part.first->point.x, part.first->point.y};
    if (GEO_DuplicatePoint(&a, &b))
      xs_MergeDuplicateNode(x, *onto.last, *part.first);
  }
  // Connecting onto an empty line takes the part's header: the line keeps its own.
  const Wendrel header = onto;
  WDRL_ConnectWendrel(keepDuplicates ? 1 : 0, &onto, &part);
  onto.color = header.color;
  onto.linetype = header.linetype;
  onto.fillColor = header.fillColor;
  onto.curveDefinition = header.curveDefinition;
  onto.index = header.index;
  WDRL_DeleteWendrel(&part);
  return true;
}

// Breaks the outline at its crossings with a surface and adds the crossing nodes; each node
// keeps its SIT link, a new one taking the link of the node before it.
bool BreakAtCrossings(Wendrel &outline, Wendrel &surface, std::vector<WendrelNode *> &crossings,
                      int32_t *error) {
  struct Kept {
    WendrelNode *node;
    int link;
    uint32_t user;
  };
  // Remembers link and user bits per node, in outline order, because the break overwrites the
  // links.
  std::vector<Kept> kept;
  try {
    for (WendrelNode *n = outline.first; n; n = n->next)
      kept.push_back({n, xs_NodeSitLink(n), n->flags & WDRL_FLAG_USER});
  } catch (const std::bad_alloc &) {
    return Fail(error);
  }
  for (WendrelNode *n = outline.first; n; n = n->next)
    n->link = nullptr; // a break that finds nothing to do leaves them
  int broken = 0, e = 0;
  WendrelNode *unsupported = nullptr;
  WDRL_WendrelBreakWendrel(0, 0, &surface, &outline, outline.first, outline.last, &broken,
                           &unsupported, &e);
  // Breaking leaves its partners in the link words.
  std::size_t k = 0;
  int link = kept.empty() ? -1 : kept[0].link;
  try {
    for (WendrelNode *n = outline.first; n; n = n->next) {
      // A link left by the break marks a crossing. It has to be read before xs_SetNodeSitLink
      // below writes over it.
      if (n->link)
        crossings.push_back(n);
      uint32_t user = 0;
      // Old nodes come up in the order they were saved, so a node that is not next in kept is a
      // new one. With A linked to 5, B to 6 and a new X between them, X gets 5 and no user bits.
      if (k < kept.size() && kept[k].node == n) {
        link = kept[k].link;
        user = kept[k++].user;
      }
      n->flags = (n->flags & ~WDRL_FLAG_USER) | user;
      xs_SetNodeSitLink(n, link);
    }
  } catch (const std::bad_alloc &) {
    e = 1;
  }
  return e ? Fail(error) : true;
}

// With a first ground that is not the material surface, the outline is broken at its
// crossings with both; an end goes down to the material surface when there are no
// crossings, or when a segment between it and the nearest crossing lies below the ground.
bool TieOutlineToMaterial(Wendrel &outline, Wendrel &ground, Wendrel &material,
                          int32_t *error) {
  std::vector<WendrelNode *> crossings;
  if (!BreakAtCrossings(outline, ground, crossings, error) ||
      !BreakAtCrossings(outline, material, crossings, error))
    return false;
  auto crossing = [&](const WendrelNode *n) {
    return std::find(crossings.begin(), crossings.end(), n) != crossings.end();
  };
  auto belowBeforeCrossing = [&](bool fromLast) {
    // Walks inward from one end up to the first crossing. The outline has already been broken
    // where it meets the ground, so the middle of a segment tells on which side the segment lies:
    // from (0, 9) to (4, 7) under a ground at 10 the test at (2, 8) answers true.
    for (const WendrelNode *n = fromLast ? outline.last : outline.first; n && !crossing(n);) {
      const WendrelNode *m = fromLast ? n->prev : n->next;
      if (!m)
        break;
      const GEO_Point a{n->point.x, n->point.y}, b{m->point.x, m->point.y};
      if (!GEO_DuplicatePoint(&a, &b) &&
          Relation(&ground, GEO_Point{(a.x + b.x) / 2, (a.y + b.y) / 2}) < 0)
        return true;
      n = m;
    }
    return false;
  };
  for (int side : {-1, 1}) {
    // Side 1 is the right end and -1 the left. For an outline that runs left to right, side 1
    // starts at the last node and side -1 at the first; for one that runs the other way it is
    // reversed.
    const bool fromLast = (outline.last->point.x >= outline.first->point.x) == (side > 0);
    if (crossings.empty() || belowBeforeCrossing(fromLast))
      xs_TieVerticalWendrel(material, outline, side, error);
    if (error && *error)
      return false;
  }
  return true;
}

void Widen(GEO_Rect &r, const Wendrel &w) {
  if (!w.first)
    return;
  GEO_RectUpdateMinmaxRect(&w.extents, &r);
}

} // namespace

// Builds both lines from left to right: for each roadway the SITs of list 0, the existing ground
// for roadway 0, the SITs of list 1 and then the connector. The slots must be sorted, and the SITs
// placed and connected, before this.
int xs_AssembleDesign(int /*road*/, int keepDuplicates, Xsection &x, int32_t *error) {
  const int n = static_cast<int>(x.roadways.size());
  for (int i = 0; i < n; ++i) {
    for (int l = 0; l < 2; ++l) {
      std::vector<Sit> *sits = xs_GetSitList(x, i, 0, l);
      const int count = sits ? static_cast<int>(sits->size()) : 0;
      for (int k = 0; k < count; ++k) {
        // List 0 is read backwards to start at its far left end: three SITs come in the order 2,
        // 1, 0.
        const Sit &s = (*sits)[static_cast<std::size_t>(l == 0 ? count - 1 - k : k)];
        Wendrel d, o;
        if (!xs_SplitSit(x, s, l, d, o, error))
          return 0;
        Append(x, x.designLine, d, keepDuplicates);
        Append(x, x.designOutline, o, keepDuplicates);
      }
      if (l == 0 && x.roadways[static_cast<std::size_t>(i)].roadway == 0) {
        if (Wendrel *eg = Surface(x, x.existingGround); eg && eg->first) {
          Wendrel a, b;
          int e = 0;
          WDRL_InitializeWendrel(&a);
          WDRL_InitializeWendrel(&b);
          WDRL_CopyWendrel(&a, eg, &e);
          if (!e)
            WDRL_CopyWendrel(&b, eg, &e);
          if (e) {
            WDRL_DeleteWendrel(&a);
            WDRL_DeleteWendrel(&b);
            return Fail(error), 0;
          }
          // The existing ground belongs to no SIT, so whatever links the copies brought along are
          // cleared to -1.
          for (Wendrel *c : {&a, &b})
            for (WendrelNode *m = c->first; m; m = m->next)
              xs_SetNodeSitLink(m, -1);
          Append(x, x.designLine, a, keepDuplicates);
          Append(x, x.designOutline, b, keepDuplicates);
        }
      }
    }
    // Connectors go into the design line only; the outline runs on from one roadway's shapes to
    // the next without them.
    if (i < static_cast<int>(x.connectors.size()) && x.connectors[static_cast<std::size_t>(i)].first) {
      Wendrel c;
      int e = 0;
      WDRL_InitializeWendrel(&c);
      WDRL_CopyWendrel(&c, &x.connectors[static_cast<std::size_t>(i)], &e);
      if (e)
        return Fail(error), 0;
      Append(x, x.designLine, c, keepDuplicates);
    }
  }
  Wendrel *ground = Surface(x, x.firstGround);
  Wendrel *material = Surface(x, x.materialSurface);
  if (x.designOutline.count >= 2) {
    // The tie to the material surface comes first, and both ends are then tied to the first ground
    // as well. When the two surfaces are the same, only the ground ties are made.
    if (material && ground && material != ground &&
        !TieOutlineToMaterial(x.designOutline, *ground, *material, error))
      return 0;
    if (ground) {
      xs_TieVerticalWendrel(*ground, x.designOutline, -1, error);
      xs_TieVerticalWendrel(*ground, x.designOutline, 1, error);
    }
  }
  // The two ground ties report failure through error alone, so it is tested here before the lines
  // are finished.
  if (error && *error)
    return 0;
  for (Wendrel *w : {&x.designLine, &x.designOutline})
    if (w->first) {
      WDRL_PutVisibleWendrel(w->first, w->last, 1);
      // The extents have to be renewed before the section's extents are widened by them.
      WDRL_ComputeMinmaxWendrel(w);
      Widen(x.extents, *w);
    }
  return 1;
}

// Takes the side-0 templates from interpolation to the finished lines; a failing step ends the run
// with 0. error must not be null and must be zero on entry, because it is read after the first
// interpolation.
int xs_SideZeroTemplates(int road, int keepDuplicates, Xsection &x, int32_t *error) {
  const int n = static_cast<int>(x.roadways.size());
  std::vector<int> keys;
  try {
    keys.assign(static_cast<std::size_t>(n), 0);
  } catch (const std::bad_alloc &) {
    return Fail(error), 0;
  }
  for (int i = 0; i < n; ++i) {
    int counts[2] = {};
    xs_InterpolateSlot(road, i, 0, x, counts, error);
    if (*error)
      return 0;
    // The top key is filed under the roadway number and not the slot, since sorting moves the
    // slots afterwards. Roadway numbers must therefore lie between 0 and n - 1.
    keys[static_cast<std::size_t>(x.roadways[static_cast<std::size_t>(i)].roadway)] =
        std::max(counts[0], counts[1]);
  }
  // Sorting has to wait until all slots are interpolated, because it asks how many SITs a slot
  // has.
  xs_SortSlots(x);
  for (int i = 0; i < n; ++i) {
    const int top = keys[static_cast<std::size_t>(x.roadways[static_cast<std::size_t>(i)].roadway)];
    // Keys run from 0 up to and including the larger of the two counts, so counts of 3 and 2 give
    // the keys 0 to 3. All keys of all slots are placed before roadways are connected, as a
    // connector needs the final shapes on both its sides.
    for (int key = 0; key <= top; ++key)
      if (!xs_PlaceSits(road, i, 0, key, x, error))
        return 0;
  }
  if (!xs_ConnectRoadways(x, error))
    return 0;
  return xs_AssembleDesign(road, keepDuplicates, x, error);
}
