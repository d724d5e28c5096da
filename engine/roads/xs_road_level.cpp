// Road-level templates in a cross section: their SITs positioned by attach types, walls,
// SITs hidden behind their neighbours and every open SIT closed into a phase region.
#include <algorithm>
#include <cmath>

#include "roads/alignments.h"
#include "roads/road_tables.h"
#include "roads/road_templates.h"
#include "roads/xs_design.h"

using namespace corvex;

namespace {

// Bit in a node's flags that marks the segment leaving that node as visible; a cleared bit means
// the segment is hidden.
constexpr uint32_t kVisible = 0x40;
constexpr double kEmptyReach = 100000;

bool Fail(int32_t *error) { return xs_Fail(error); }

Wendrel *SitW(Xsection &x, const Sit &s) { return xs_PlacedSitWendrel(x, s); }

// Slot -1 with side 0 selects the road-level SITs, and list is 0 or 1, so 1 - list is always the
// opposite one. The result refers to the live list in the section, so removing a SIT shifts the
// positions after it.
std::vector<Sit> &RoadSits(Xsection &x, int list) { return *xs_GetSitList(x, -1, 0, list); }

bool Closed(const Wendrel &w) { return w.count > 2 && WDRL_ClosedWendrel(&w); }

// Building or cutting an outline can leave nodes without the SIT's link, so callers read the link
// from the first node beforehand and put it back on the whole chain here.
void Relink(Wendrel &w, int link) {
  for (WendrelNode *n = w.first; n; n = n->next)
    xs_SetNodeSitLink(n, link);
}

bool Add(Wendrel &w, const GEO_Point &p, int visible, int32_t *error) {
  return xs_InsertSectionNode(w, w.last, p, 0, visible, error) != nullptr;
}

// The nearest earlier SIT of the list with a Wendrel (position -1 when none).
int EarlierWithWendrel(Xsection &x, int list, int position) {
  std::vector<Sit> &sits = RoadSits(x, list);
  for (int k = position - 1; k >= 0; --k)
    if (SitW(x, sits[static_cast<std::size_t>(k)]))
      return k;
  return -1;
}

// A SIT another one hides behind or closes against: open, or closed with a hidden segment.
bool Neighbourly(const Wendrel *w) {
  if (!w)
    return false;
  if (!Closed(*w))
    return true;
  // The last node starts no segment, so its flag is not tested.
  for (const WendrelNode *n = w->first; n && n->next; n = n->next)
    if (!(n->flags & kVisible))
      return true;
  return false;
}

// The neighbour of a SIT: the nearest earlier one of its list, else the first of the other.
bool Neighbour(Xsection &x, int list, int position, int *nlist, int *npos) {
  std::vector<Sit> &own = RoadSits(x, list);
  for (int k = position - 1; k >= 0; --k)
    if (Neighbourly(SitW(x, own[static_cast<std::size_t>(k)]))) {
      *nlist = list;
      *npos = k;
      return true;
    }
  // The opposite list is searched from its start, not backwards, so its first suitable SIT wins
  // whatever position was asked for.
  std::vector<Sit> &other = RoadSits(x, 1 - list);
  for (int k = 0; k < static_cast<int>(other.size()); ++k)
    if (Neighbourly(SitW(x, other[static_cast<std::size_t>(k)]))) {
      *nlist = 1 - list;
      *npos = k;
      return true;
    }
  return false;
}

// Falls back to the origin when the SIT has no first attach point, so callers get a usable point
// but cannot tell the two cases apart.
GEO_Point FirstAttach(Xsection &x, const Sit &s) {
  WendrelNode *a = nullptr, *b = nullptr;
  xs_SitEnds(x, s, &a, &b);
  return a ? GEO_Point{a->point.x, a->point.y} : GEO_Point{0, 0};
}

// ---- Walls

// The crossing of a line with the SIT nearest its first attach point.
bool Crossing(Wendrel &line, Wendrel &w, const GEO_Point &near, GEO_Point *at) {
  if (line.count < 2)
    return false;
  WendrelNode *na = nullptr, *nb = nullptr;
  double ta = 0, tb = 0;
  int found = 0;
  WDRL_ClosestWendrelXWendrel(0, &line, &w, &near, &na, &nb, &ta, &tb, at, &found);
  return found != 0;
}

// Replaces the SIT's outline by four points: bottom, lowest crossing, highest crossing, top. The
// crossings are taken with the design line, base line and first ground. A SIT that crosses none of
// them keeps its outline, and that counts as success.
bool Wall(Xsection &x, const Sit &s, int32_t *error) {
  Wendrel *w = SitW(x, s);
  if (!w || w->count < 2)
    return true;
  const GEO_Point near = FirstAttach(x, s);
  Wendrel *ground = xs_GetSurfaceWendrel(x, x.firstGround);
  bool any = false;
  GEO_Point low{}, high{};
  for (Wendrel *line : {&x.designLine, &x.baseLine, ground}) {
    GEO_Point at{};
    if (!line || !Crossing(*line, *w, near, &at))
      continue;
    // The first crossing sets both low and high, so with a single crossing the two middle points
    // of the wall coincide.
    if (!any || at.y < low.y)
      low = at;
    if (!any || at.y > high.y)
      high = at;
    any = true;
  }
  if (!any)
    return true;
  WDRL_ComputeMinmaxWendrel(w);
  // The wall normally ends at the section's box and falls back on the SIT's own extent where a
  // crossing lies outside it. With a box bottom of -5, a crossing at -3 gives -5, while one at -8
  // gives the SIT's own ymin.
  const double bottom = low.y < x.extents.ymin ? w->extents.ymin : x.extents.ymin;
  const double top = high.y > x.extents.ymax ? w->extents.ymax : x.extents.ymax;
  const int link = xs_NodeSitLink(w->first);
  Wendrel wall;
  WDRL_InitializeWendrel(&wall);
  WDRL_CopyAttributesWendrel(&wall, w);
  if (!Add(wall, {low.x, bottom}, 1, error) || !Add(wall, low, 1, error) ||
      !Add(wall, high, 1, error) || !Add(wall, {high.x, top}, 1, error)) {
    WDRL_DeleteWendrel(&wall);
    return false;
  }
  Relink(wall, link);
  // Swapping contents keeps the SIT's Wendrel at the same address; the old nodes move into the
  // local one and are released with it.
  WDRL_SwapWendrel(w, &wall);
  WDRL_DeleteWendrel(&wall);
  WDRL_ComputeMinmaxWendrel(w);
  return true;
}

// ---- Hiding

bool Hide(Xsection &x, int list, int position, int32_t *error) {
  // Hides parts of an open SIT against a region made from a copy of its neighbour, so the
  // neighbour itself is not changed. Closed SITs and those without a neighbour are left alone,
  // which is why this must run before the SITs are joined into regions.
  Sit &s = RoadSits(x, list)[static_cast<std::size_t>(position)];
  Wendrel *w = SitW(x, s);
  int nl = -1, np = -1;
  if (!w || w->count < 2 || Closed(*w) || !Neighbour(x, list, position, &nl, &np))
    return true;
  const Sit &n = RoadSits(x, nl)[static_cast<std::size_t>(np)];
  Wendrel region;
  WDRL_InitializeWendrel(&region);
  int e = 0;
  WDRL_CopyWendrel(&region, SitW(x, n), &e);
  if (e)
    return WDRL_DeleteWendrel(&region), Fail(error);
  WDRL_ComputeMinmaxWendrel(&region);
  // Far beyond the neighbour: below a horizontal one, else towards the SIT's own side.
  const GEO_Rect &r = region.extents;
  GEO_Point far{(r.xmin + r.xmax) / 2, (r.ymin + r.ymax) / 2};
  if (n.sitWord1 == 1)
    far.y -= kXsLineReach;
  else
    far.x += list == 1 ? -kXsLineReach : kXsLineReach;
  // The far point goes in before the first node and after the last, which turns the neighbour's
  // line into a ring around everything between it and that point.
  bool ok = xs_InsertSectionNode(region, nullptr, far, 0, 1, error) && Add(region, far, 1, error);
  if (ok) {
    const int link = xs_NodeSitLink(w->first);
    int hidden = 0;
    WendrelNode *unsupported = nullptr;
    WDRL_HideWendrel(&region, w, 1, &hidden, &unsupported, &e);
    Relink(*w, link);
    if (e)
      ok = Fail(error);
    else if (!WDRL_VisibleWendrel(w)) {
      // A SIT that would vanish completely is shown in full again and reported with its
      // neighbour's list and position; this is a warning, not a failure.
      WDRL_PutVisibleWendrel(w->first, w->last, 1);
      xs_AddSitWarning(1138, x, -1, 0, list, position, nl, np, error);
    }
  }
  WDRL_DeleteWendrel(&region);
  return ok;
}

// ---- Closing into regions

// Whether two runs go the same way: by elevation when both change in it, else by offset.
bool SameWay(const Wendrel &a, const Wendrel &b) {
  // With rises of 4 and -2 the runs are opposite. If either rise is below the tolerance, the signs
  // of the offset changes decide instead, and no change counts as not positive.
  const double ay = a.last->point.y - a.first->point.y, by = b.last->point.y - b.first->point.y;
  if (std::fabs(ay) >= kXsTol && std::fabs(by) >= kXsTol)
    return (ay > 0) == (by > 0);
  return (a.last->point.x - a.first->point.x > 0) == (b.last->point.x - b.first->point.x > 0);
}

// The joining piece of a SIT; empty when the SIT stays open.
bool Piece(Xsection &x, int list, int position, Wendrel &piece, int32_t *error) {
  // Chooses what the SIT closes against: an edge of the section's box when it has no neighbour and
  // the other list is empty, a line midway to a neighbour of another phase in the other list, or
  // else a copy of the neighbour's outline. Success with an empty piece means the SIT stays open.
  Sit &s = RoadSits(x, list)[static_cast<std::size_t>(position)];
  Wendrel *w = SitW(x, s);
  int nl = -1, np = -1;
  if (!Neighbour(x, list, position, &nl, &np)) {
    if (!RoadSits(x, 1 - list).empty())
      return true;
    const GEO_Rect &box = x.extents;
    if (s.sitWord1 == 1)
      return Add(piece, {box.xmin, box.ymin}, 0, error) && Add(piece, {box.xmax, box.ymin}, 0, error);
    // List 0 closes against the right edge of the box and list 1 against the left.
    const double edge = list == 0 ? box.xmax : box.xmin;
    return Add(piece, {edge, box.ymin}, 0, error) && Add(piece, {edge, box.ymax}, 0, error);
  }
  const Sit &n = RoadSits(x, nl)[static_cast<std::size_t>(np)];
  Wendrel *nw = SitW(x, n);
  if (nl != list && n.sitPhase != s.sitPhase) {
    WDRL_ComputeMinmaxWendrel(w);
    WDRL_ComputeMinmaxWendrel(nw);
    const GEO_Point a = FirstAttach(x, s), b = FirstAttach(x, n);
    if (s.sitWord1 == 1 && n.sitWord1 == 1) {
      const double y = (a.y + b.y) / 2;
      return Add(piece, {(w->extents.xmin + nw->extents.xmin) / 2, y}, 1, error) &&
             Add(piece, {(w->extents.xmax + nw->extents.xmax) / 2, y}, 1, error);
    }
    // Two SITs on opposite sides of offset 0 meet at 0, others at the mean: -4 and 10 give 0,
    // while 4 and 10 give 7.
    const double o = (a.x < 0) != (b.x < 0) && a.x != 0 && b.x != 0 ? 0 : (a.x + b.x) / 2;
    return Add(piece, {o, (w->extents.ymin + nw->extents.ymin) / 2}, 1, error) &&
           Add(piece, {o, (w->extents.ymax + nw->extents.ymax) / 2}, 1, error);
  }
  // Between lists of the same phase only the list 0 SIT takes the neighbour's outline, so the area
  // between the two is not closed twice.
  if (nl != list && list == 1)
    return true;
  int e = 0;
  WDRL_CopyWendrel(&piece, nw, &e);
  return e ? Fail(error) : true;
}

// Closes an open SIT into a ring by appending the joining piece to its outline.
bool Join(Xsection &x, int list, int position, int32_t *error) {
  Sit &s = RoadSits(x, list)[static_cast<std::size_t>(position)];
  Wendrel *w = SitW(x, s);
  if (!w || (Closed(*w) && w->count > 2))
    return true;
  Wendrel piece;
  WDRL_InitializeWendrel(&piece);
  if (!Piece(x, list, position, piece, error) || piece.count < 2) {
    WDRL_DeleteWendrel(&piece);
    // An empty piece is no failure, so the error value alone decides the result.
    return !(error && *error);
  }
  // The piece has to run against the SIT or the ring would cross itself. For a SIT (0,0) to (0,10)
  // and a piece (5,0) to (5,10), the piece is reversed and, with the ends added below, reads
  // (0,10), (5,10), (5,0), (0,0).
  if (SameWay(*w, piece))
    WDRL_ReverseWendrel(&piece);
  // From the SIT's last point along the piece back to its first point, all hidden.
  const GEO_Point last{w->last->point.x, w->last->point.y};
  const GEO_Point first{w->first->point.x, w->first->point.y};
  bool ok = xs_InsertSectionNode(piece, nullptr, last, 0, 0, error) &&
            Add(piece, first, 0, error);
  if (ok) {
    // The hidden segments also keep the closed SIT eligible as a neighbour, since a closed outline
    // needs at least one of them for that.
    WDRL_PutVisibleWendrel(piece.first, piece.last, 0);
    const int link = xs_NodeSitLink(w->first);
    Relink(piece, link);
    WDRL_ConnectWendrel(0, w, &piece);
    WDRL_ComputeMinmaxWendrel(w);
  }
  WDRL_DeleteWendrel(&piece);
  return ok;
}

} // namespace

// Moves a SIT so that its first point lands on the target offset and elevation. Returns 1 when it
// was placed or needs no move, 0 when it was removed with a warning or an error occurred.
int xs_PositionRoadSit(int road, Xsection &x, int list, int position, int32_t *error) {
  std::vector<Sit> &sits = RoadSits(x, list);
  Sit &s = sits[static_cast<std::size_t>(position)];
  Wendrel *w = SitW(x, s);
  if (!w)
    return 1;
  const int kind = s.sitWord1;
  if (kind == 0 || kind == 5 || kind == 6) {
    // These kinds stay where they are; their actual offset is recorded instead.
    s.sitReal2 = static_cast<float>(w->first->point.x);
    return 1;
  }
  // The warning is issued while the position still names this SIT. After the removal s and w must
  // not be used, so callers return at once.
  auto warn = [&](int code) {
    xs_AddSitWarning(code, x, -1, 0, list, position, 0, 0, error);
    xs_RemoveSit(x, sits, position, error);
    return 0;
  };
  // The target offset by the horizontal attach type.
  double offset = s.sitReal2;
  // Set only by horizontal type 2 and read again by vertical type 4, which therefore adds nothing
  // without it.
  const WendrelNode *node = nullptr;
  // Bits 3 to 5 hold the horizontal type and bits 11 to 13 the vertical one: 0x2010 gives 2 and 4.
  const int across = (s.sitFlagsA >> 3) & 7;
  if (across == 1) {
    double along = 0;
    if (!xs_HalCrossing(x, s.halLink1, &along, nullptr, nullptr, error))
      return warn(1133);
    offset += along;
  } else if (across == 2) {
    const int k = EarlierWithWendrel(x, list, position);
    if (k >= 0) {
      const Sit &before = sits[static_cast<std::size_t>(k)];
      Wendrel *bw = SitW(x, before);
      // An index of 1 or more picks that node of the earlier SIT; without one, or when it is not
      // found, the second attach point is used.
      node = s.sitWord2 >= 1 ? WDRL_FindIndexWendrel(bw, s.sitWord2) : nullptr;
      if (!node) {
        WendrelNode *a = nullptr, *b = nullptr;
        xs_SitEnds(x, before, &a, &b);
        node = b;
      }
      if (node)
        offset += node->point.x;
    }
  }
  // The target elevation by the vertical attach type.
  double elevation = s.sitReal1, y = 0;
  switch ((s.sitFlagsA >> 11) & 7) {
  case 1: {
    const RoadDesign *d = road_Get();
    int32_t e = 0;
    if (!d || road_CheckRoadIndex(road) != 0 ||
        !road_ElevationAtStationVal(s.valLink1, d->roads[static_cast<std::size_t>(road)].hal,
                                    x.station, static_cast<int>(x.zone), &y, &e)) {
      // A lookup that reports an error stops the work, while one that merely finds no elevation
      // removes the SIT with a warning.
      if (e)
        return Fail(error), 0;
      return warn(1134);
    }
    elevation += y;
    break;
  }
  case 2: {
    // The ground is read at the target offset, so the horizontal part must be settled first.
    Wendrel *ground = xs_GetSurfaceWendrel(x, x.firstGround);
    if (!ground || !xs_ElevationAt(*ground, offset, &y))
      return warn(1135);
    elevation += y;
    break;
  }
  case 3:
  case 5:
    if (!xs_ElevationAt(x.designLine, offset, &y))
      return warn(1136);
    // With the design line at 100 and sitReal1 at 2, type 3 gives 102 and type 5 gives 98.
    elevation = ((s.sitFlagsA >> 11) & 7) == 3 ? y + s.sitReal1 : y - s.sitReal1;
    break;
  case 4:
    if (node)
      elevation += node->point.y;
    break;
  default:
    break;
  }
  // Kind 1 moves only up and down, kind 2 only across.
  const GEO_Point3d v{kind == 1 ? 0 : offset - w->first->point.x,
                      kind == 2 ? 0 : elevation - w->first->point.y, 0};
  xs_ShiftSit(x, sits, static_cast<int>(sits.size()), position, w->first, w->last, v, error);
  return error && *error ? 0 : 1;
}

// The first table 0 or table 1 shape containing the point decides: -1 for table 0 with a nonzero
// index, otherwise 1. Rule 0, or a point in no such shape, gives 0.
int xs_RoadTieDirection(Xsection &x, const GEO_Point &p, int rule) {
  if (rule == 0)
    return 0;
  for (const Wendrel &m : x.materialShapes) {
    const int table = m.curveDefinition;
    if (m.count < 3 || (table != 0 && table != 1))
      continue;
    if (WDRL_PointInWendrel(&m, &p) >= 0)
      return m.index != 0 && table != 1 ? -1 : 1;
  }
  return 0;
}

// The order of steps matters: walls replace outlines that hiding and closing then read, and hiding
// works only on SITs that are still open. Returns 0 on failure, and 1 also when there is no
// road-level template.
int xs_RoadTemplates(int road, Xsection &x, int32_t *error) {
  // 1. A section without extents gets a wide box.
  if (x.extents.xmax <= x.extents.xmin || x.extents.ymax <= x.extents.ymin)
    x.extents = {-kEmptyReach, -kEmptyReach, kEmptyReach, kEmptyReach};
  // 2. The road-level SITs, key by key.
  int counts[2] = {};
  xs_InterpolateSlot(road, -1, 0, x, counts, error);
  if (error && *error)
    return 0;
  if (xs_GetTemplateIndex(x, -1, 0) < 0)
    return 1;
  // The lists may hold different numbers of keys, so the larger count is used and the last key is
  // included.
  const int top = std::max(counts[0], counts[1]);
  for (int key = 1; key <= top; ++key)
    if (!xs_PlaceSits(road, -1, 0, key, x, error))
      return 0;
  // 3. Walls, 4. hiding, 5. closing.
  for (int list = 0; list < 2; ++list)
    for (const Sit &s : RoadSits(x, list))
      if (s.sitWord1 == 3 && !Wall(x, s, error))
        return 0;
  for (int list = 0; list < 2; ++list)
    for (int i = 0; i < static_cast<int>(RoadSits(x, list).size()); ++i)
      if (!Hide(x, list, i, error))
        return 0;
  // Going backwards lets a SIT copy its earlier neighbour's outline while that one is still open;
  // forwards it would copy a ring.
  for (int list = 0; list < 2; ++list)
    for (int i = static_cast<int>(RoadSits(x, list).size()) - 1; i >= 0; --i)
      if (!Join(x, list, i, error))
        return 0;
  // 6. The extents take every road-level SIT.
  for (int list = 0; list < 2; ++list)
    for (const Sit &s : RoadSits(x, list))
      if (Wendrel *w = SitW(x, s)) {
        // The box is recomputed first because moving, hiding and joining change the outline.
        WDRL_ComputeMinmaxWendrel(w);
        GEO_RectUpdateMinmaxRect(&w->extents, &x.extents);
      }
  return 1;
}
