// The Wendrels of SITs: constructions and shape outlines turned to their side, moved towards
// the next template and placed along a template's chain into a cross section.
#include <cmath>
#include <new>

#include "roads/road_tables.h"
#include "roads/road_templates.h"
#include "roads/xsection.h"

namespace {

constexpr double kUnsetZ = -9.99e29;
constexpr double kDegrees = 3.14159265358979323846 / 180.0;
// Bit 6 of the road settings word; road_SetSettings turns it on when values[6] is above zero.
constexpr uint32_t kSettingFollowNext = 1u << 6;

// Numbers count from 1. Anything below 1 or past the end gives null: number 3 on two nodes steps
// off the list. The caller then falls back to an end node.
WendrelNode *NodeNumber(const Wendrel &w, int number) {
  if (number < 1)
    return nullptr;
  WendrelNode *n = w.first;
  for (int i = 1; n && i < number; ++i)
    n = n->next;
  return n;
}

// The second point goes in after w->last, so the first must already be there. `error` is only ever
// raised, so a failure from an earlier call survives a later success.
bool Line(Wendrel *w, GEO_Point3d a, GEO_Point3d b, int visible, int32_t *error) {
  int e = 0;
  WendrelNode *n = WDRL_InsertPointWendrel(w, w->last, &a, visible, 0, 0, 0, 0, nullptr, &e);
  if (n && !e)
    WDRL_InsertPointWendrel(w, w->last, &b, visible, 0, 0, 0, 1, nullptr, &e);
  if (e && error)
    *error = 1;
  return e == 0;
}

// The construction of `kind` for `list` within the box; kind 4 draws nothing here.
void Construction(int kind, int list, double angle, const GEO_Rect &box, Wendrel *w,
                  int32_t *error) {
  const double left = box.xmin, bottom = box.ymin, right = box.xmax, top = box.ymax;
  switch (kind) {
  case 0:
  case 5:
  case 6: {
    // Kinds 5 and 6 fix the left and right edge whatever the list; kind 0 takes the left edge for
    // list 0 and the right for list 1.
    const double x = kind == 5 ? left : kind == 6 ? right : list == 0 ? left : right;
    Line(w, {x, bottom, kUnsetZ}, {x, top, kUnsetZ}, 0, error);
    break;
  }
  case 1:
    Line(w, {left, 0, kUnsetZ}, {right, 0, kUnsetZ}, 1, error);
    break;
  case 2:
    Line(w, {0, bottom, kUnsetZ}, {0, top, kUnsetZ}, 1, error);
    break;
  case 3: {
    // The half length is the box diagonal: a 30 by 40 box gives d = 50, so angle 90 on list 1 runs
    // from (-50, 0) to (50, 0). The floor of 1e-8 keeps the two ends apart when the box has no
    // size.
    double d2 = (right - left) * (right - left) + (top - bottom) * (top - bottom);
    if (d2 < 1e-8)
      d2 = 1e-8;
    const double d = std::sqrt(d2);
    // Clockwise from the vertical; list 0 takes the mirrored direction.
    const double dx = (list == 0 ? -1 : 1) * std::sin(angle * kDegrees) * d;
    const double dy = std::cos(angle * kDegrees) * d;
    Line(w, {-dx, -dy, kUnsetZ}, {dx, dy, kUnsetZ}, 1, error);
    break;
  }
  default:
    break;
  }
}

// Whether an outline of mirror code `code` is to be mirrored for `list`.
bool Mirrors(int code, int list, const Wendrel &w, const WendrelNode *first,
             const WendrelNode *last) {
  // Codes -1 and 1 settle the matter by list alone; for other codes the outline's own direction
  // decides.
  if (code == -1)
    return list == 1;
  if (code == 1)
    return list == 0;
  // The run goes from first to last attach node. When both have nearly the same x, as with a
  // vertical outline, the node farthest from the first in x stands in for the last.
  double t = last->point.x - first->point.x;
  if (std::fabs(t) < 0.0001) {
    t = 0;
    for (const WendrelNode *n = w.first; n; n = n->next)
      if (std::fabs(n->point.x - first->point.x) > std::fabs(t))
        t = n->point.x - first->point.x;
  }
  // List 1 is to run right and list 0 left: a run of +3 is mirrored for list 0 and kept for list
  // 1. A run within the tolerance is not mirrored.
  return list == 1 ? t < -0.0001 : t > 0.0001;
}

// The divisor must not be zero; the caller tests that. Node extents are scaled with the points,
// and a negative divisor reverses their order, hence the swap.
void DivideX(Wendrel *w, double c) {
  for (WendrelNode *n = w->first; n; n = n->next) {
    n->point.x /= c;
    n->extents.xmin /= c;
    n->extents.xmax /= c;
    if (c < 0)
      std::swap(n->extents.xmin, n->extents.xmax);
  }
  WDRL_UpdateMinmaxWendrel(w);
}

} // namespace

// `w` is initialised without freeing its nodes, so it must not own any on entry. The attach
// pointers refer to nodes inside `w` and last only as long as they do. The result is 0 when
// nothing was drawn.
int road_BuildSitWendrel(const Template &t, bool roadLevel, int list, int position,
                         const GEO_Rect &box, Wendrel *w, WendrelNode **firstAttach,
                         WendrelNode **lastAttach, int32_t *error) {
  if (!w || list < 0 || list > 1)
    return 0;
  WDRL_InitializeWendrel(w);
  const auto &sits = t.sits[list];
  const bool present = position >= 0 && static_cast<std::size_t>(position) < sits.size();
  // A position without a SIT draws nothing for a roadway, but at road level it yields an edge
  // line, kind 5 or 6 by list.
  if (!present && !roadLevel)
    return 0;
  const Sit *sit = present ? &sits[static_cast<std::size_t>(position)] : nullptr;
  const int kind = sit ? sit->sitWord1 : (list == 0 ? 5 : 6);
  // A kind 4 SIT whose shape is not found leaves this null; Construction then draws nothing and
  // the count test below returns 0.
  const Shape *shape = sit && kind == 4 ? road_GetShapePtr(sit->shapeGroup, sit->shape) : nullptr;
  if (shape) {
    road_GetShapeWendrel(sit->shapeGroup, sit->shape, w, error);
  } else {
    Construction(kind, list, sit ? sit->sitReal3 : 0, box, w, error);
  }
  w->index = position;
  if (w->count == 0)
    return 0;
  WendrelNode *first = w->first, *last = w->last;
  if (shape) {
    // Only a closed outline uses the shape's attach numbers; an open one attaches at its two ends.
    if (WDRL_ClosedWendrel(w)) {
      WendrelNode *a = NodeNumber(*w, shape->firstAttachNode);
      WendrelNode *b = NodeNumber(*w, shape->lastAttachNode);
      first = a ? a : w->first;
      last = b ? b : w->last;
    }
  } else if (roadLevel && sit) {
    const RoadDesign *d = road_Get();
    if (d && sit->sitPhase >= 0 && static_cast<std::size_t>(sit->sitPhase) < d->phases.size()) {
      const Phase &p = d->phases[static_cast<std::size_t>(sit->sitPhase)];
      w->color = p.display1;
      w->linetype = p.display2;
    }
  }
  if (firstAttach)
    *firstAttach = first;
  if (lastAttach)
    *lastAttach = last;
  if (w->count == 1 || !shape)
    return 1;
  if (Mirrors(shape->shapeWord10, list, *w, first, last)) {
    // The axis passes through the first attach node, so that node keeps its x while the rest turns
    // over.
    const double c = first->point.x;
    WDRL_MirrorXWendrel(&c, w);
  }
  return 1;
}

void road_InterpolateSit(double ratio, Sit &sit, const Template *next, bool roadLevel, int list,
                         int position, const GEO_Rect &box, Wendrel *w, int32_t *error) {
  // Without a SIT at the same position in the next template, both the SIT and its Wendrel stay as
  // they are. These tests also ensure that road_BuildSitWendrel initialises `other` before it is
  // deleted.
  if (ratio < 1e-9 || !next || list < 0 || list > 1 || position < 0 ||
      static_cast<std::size_t>(position) >= next->sits[list].size())
    return;
  Wendrel other;
  if (!road_BuildSitWendrel(*next, roadLevel, list, position, box, &other, nullptr, nullptr,
                            error) ||
      other.count == 0) {
    WDRL_DeleteWendrel(&other);
    return;
  }
  const Sit &n = next->sits[list][static_cast<std::size_t>(position)];
  // With 2 here, 4 in the next template and a ratio of 0.25 the value becomes 2.5.
  sit.sitReal1 += static_cast<float>((n.sitReal1 - sit.sitReal1) * ratio);
  sit.sitReal2 += static_cast<float>((n.sitReal2 - sit.sitReal2) * ratio);
  // Nodes are paired in order. If the next outline has fewer, the remaining nodes all move towards
  // its last one; if it has more, the surplus is ignored. z is not interpolated.
  const WendrelNode *target = other.first;
  for (WendrelNode *node = w->first; node; node = node->next) {
    const GEO_Point a{node->point.x, node->point.y}, b{target->point.x, target->point.y};
    GEO_Point out{};
    GEO_PointOnLine(&a, &b, &ratio, &out);
    node->point.x = out.x;
    node->point.y = out.y;
    if (target->next)
      target = target->next;
  }
  WDRL_UpdateMinmaxWendrel(w);
  WDRL_DeleteWendrel(&other);
}

namespace {

// Builds, interpolates, stretches by the skew and chains one SIT's Wendrel.
void PlaceSitWendrel(const Template &t, const Template *next, double ratio, bool roadLevel,
                     int list, int position, Sit &copy, const GEO_Rect &box, double c,
                     GEO_Point &chain, Wendrel *w, int32_t *error) {
  WendrelNode *first = nullptr, *last = nullptr;
  // The result is not tested, because interpolation may still change the copy's values when the
  // Wendrel is empty; the count test comes after it.
  road_BuildSitWendrel(t, roadLevel, list, position, box, w, &first, &last, error);
  const RoadDesign *d = road_Get();
  if (d && (d->settings.flags & kSettingFollowNext) && (copy.sitFlagsB & 0xF) == 1)
    road_InterpolateSit(ratio, copy, next, roadLevel, list, position, box, w, error);
  if (w->count == 0)
    return;
  // A skew of 60 degrees gives c = 0.5 and doubles the widths. A cosine near zero is left out to
  // avoid the division, and one near 1 would change nothing.
  if (std::fabs(c) > 1e-9 && c < 0.9999999)
    DivideX(w, c);
  // The chain moves on to the shifted last node: with the chain at (10, 2), first at (0, 0) and
  // last at (3, -1), the next chained SIT starts at (13, 1). The shift must therefore precede the
  // reading of `last`.
  if ((copy.sitFlagsA & corvex::kSitChained) && first) {
    const GEO_Point3d shift{chain.x - first->point.x, chain.y - first->point.y, 0};
    WDRL_ShiftWendrel(w, w->first, w->last, &shift);
    if (last)
      chain = {last->point.x, last->point.y};
  }
}

} // namespace

int road_InterpolateTemplate(int road, int slot, int side, double station, int zone,
                             double skew, const GEO_Point start[2], Xsection &x, int counts[2],
                             int32_t *error) {
  using namespace corvex;
  RoadwaySlot *rs = slot >= 0 ? xs_GetRoadwaySlot(x, slot) : nullptr;
  if (slot >= 0 && (!rs || side < 0 || side > 1))
    return 0;
  const int roadway = rs ? rs->roadway : 0;
  const int listSide = slot >= 0 ? side : -1;
  int &slotTemplate = rs ? rs->templateIndex[side] : x.templateIndex;
  TemplateSlot &ts = *xs_GetTemplateSlot(x, slot, side);
  // Reset ahead of the exits below, so that a skip or a missing template does not leave an earlier
  // index in the slot.
  slotTemplate = -1;
  // Only a station strictly inside a skip stops here; on a border the result is -1 and the
  // template is still placed.
  if (road_StationInSkip(road, station, zone) == 1)
    return 0;
  int index = -1;
  if (!road_FindTemplate(road, roadway, listSide, FIND_LE, station, zone, &index))
    return 0;
  for (int l = 0; l < 2; ++l) {
    const int n = road_RenumberSits(road, roadway, listSide, index, l);
    if (counts)
      counts[l] = n;
  }
  slotTemplate = index;
  Template *t = road_GetTemplatePtr(road, roadway, listSide, index);
  const Template *next = road_GetTemplatePtr(road, roadway, listSide, index + 1);
  double ratio = 0;
  if (next) {
    const double l0 = road_GetTemplateLength(road, roadway, listSide, index);
    const double l1 = road_GetTemplateLength(road, roadway, listSide, index + 1);
    const double length = road_TemplateStationLength(road, roadway, listSide, station, zone);
    // Lengths 100 and 150 with the station at 120 give 0.4. Two templates at the same length keep
    // the ratio at 0 instead of dividing by zero.
    if (std::fabs(length - l0) > kTemplateMatch && std::fabs(l1 - l0) > kTemplateMatch)
      ratio = (length - l0) / (l1 - l0);
  }
  ts.before = index;
  ts.after = next ? index + 1 : -1;
  ts.ratio = ratio;
  try {
    for (int l = 0; l < 2; ++l) {
      // Cleared before the copy, so the slot's SITs start at -1 too; only those copies receive
      // Wendrel numbers below.
      for (Sit &s : t->sits[l])
        s.sequence = -1;
      ts.sits[l] = t->sits[l];
    }
  } catch (const std::bad_alloc &) {
    if (error)
      *error = 1;
    return 0;
  }
  if (ts.sits[0].empty() && ts.sits[1].empty())
    return 0;
  const double c = std::cos(skew * kDegrees);
  const bool roadLevel = listSide < 0;
  for (int l = 0; l < 2; ++l) {
    GEO_Point base = start ? start[l] : GEO_Point{0, 0};
    GEO_Point chain = base;
    for (std::size_t i = 0; i < ts.sits[l].size(); ++i) {
      Sit &s = ts.sits[l][i];
      if (std::fabs(c) > 1e-9)
        s.sitReal2 = static_cast<float>(s.sitReal2 / c);
      // Neighbours with equal sitWord3 form one group, and the base moves once, at the group's
      // first SIT. The same value coming back later starts a new group.
      if (i == 0 || s.sitWord3 != ts.sits[l][i - 1].sitWord3) {
        base.y -= s.sitReal1;
        base.x += s.sitReal2;
        if (((s.sitFlagsA >> 3) & 7) != 2)
          chain = base;
        chain.x += s.sitReal2;
      }
      Wendrel w;
      WDRL_InitializeWendrel(&w);
      PlaceSitWendrel(*t, next, ratio, roadLevel, l, static_cast<int>(i), s, x.extents, c, chain,
                      &w, error);
      try {
        // The section takes over the nodes with this copy, so `w` is deleted only when the push
        // fails. Empty Wendrels are pushed as well, which gives each SIT an entry for its sequence
        // to name.
        x.sitWendrels.push_back(w);
      } catch (const std::bad_alloc &) {
        WDRL_DeleteWendrel(&w);
        if (error)
          *error = 1;
        return 0;
      }
      s.sequence = static_cast<int16_t>(x.sitWendrels.size() - 1);
    }
  }
  return 1;
}

// The section is cleared even when the template does not exist. Otherwise the template is placed
// at its own station, from the origin and without skew, and the result is 1 whether or not it has
// SITs.
int road_GetTemplate(int road, int roadway, int side, int index, Xsection &x, int32_t *error) {
  const Template *t = road_GetTemplatePtr(road, roadway, side, index);
  xs_ClearXsection(x);
  if (!t)
    return 0;
  x.station = t->station;
  x.zone = static_cast<uint32_t>(t->zone);
  x.road = road;
  int slot = -1;
  if (side >= 0) {
    try {
      x.roadways.emplace_back();
    } catch (const std::bad_alloc &) {
      if (error)
        *error = 1;
      return 0;
    }
    x.roadways[0].roadway = roadway;
    x.roadways[0].station = t->station;
    x.roadways[0].zone = t->zone;
    slot = 0;
  }
  const GEO_Point start[2] = {{0, 0}, {0, 0}};
  int counts[2] = {};
  road_InterpolateTemplate(road, slot, side < 0 ? 0 : side, t->station, t->zone, 0, start, x,
                           counts, error);
  return 1;
}
