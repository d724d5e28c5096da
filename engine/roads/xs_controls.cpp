// SIT control attachments: a SIT's attach point moved to a control alignment, elevation or
// slope before and after its tie, within the limits the SIT sets.
#include <cmath>

#include "core/records/rec.h"
#include "roads/alignments.h"
#include "roads/road_tables.h"
#include "roads/xs_design.h"

using namespace corvex;

namespace {

constexpr double kDegrees = 3.14159265358979323846 / 180.0;
constexpr double kFar = 100000;

// What a SIT's transition fields say about its control.
struct Control {
  int kind = 0, hal = -1, val = -1, code = 0, rule = 0;
  double value = 0, slope = 0;
  int offsetLimit = 0, elevationLimit = 0;
  bool slide = false, useNodes = true, hasBase = false, hasVector = true;
  WendrelNode *first = nullptr, *second = nullptr, *attach = nullptr;
  GEO_Point start{}, base{}, point{}; // start S, base B and second point of the control line
};

struct Context {
  Xsection &x;
  int slot, side, list, position;
  int32_t *error;

  std::vector<Sit> &Sits() { return *xs_GetSitList(x, slot, side, list); }
  Sit &S() { return Sits()[static_cast<std::size_t>(position)]; }
  Wendrel *W() {
    Wendrel *w = xs_GetSitWendrel(x, S().sequence);
    return w && w->first ? w : nullptr;
  }
  RoadwaySlot *Roadway() { return xs_GetRoadwaySlot(x, slot); }
  double Skew() {
    RoadwaySlot *r = Roadway();
    return r ? r->skew : x.skew;
  }
  int Outward() const { return list == 1 ? 1 : -1; }
  void Warn(int code) { xs_AddSitWarning(code, x, slot, side, list, position, 0, 0, error); }
  void Remove(int code) {
    Warn(code);
    xs_RemoveSit(x, Sits(), position, error);
  }
};

// The node whose index number is `number`, else the last node.
WendrelNode *ByIndex(Wendrel &w, int number) {
  WendrelNode *n = number >= 1 ? WDRL_FindIndexWendrel(&w, number) : nullptr;
  return n ? n : w.last;
}

GEO_Point At(const WendrelNode *n) { return {n->point.x, n->point.y}; }

// The road's (or roadway's) station and HAL at the section: 0 when the roadway does not cross.
bool RoadwayStation(Context &c, double *station, int *zone, int *hal) {
  const RoadDesign *d = road_Get();
  if (!d || road_CheckRoadIndex(c.x.road) != 0)
    return false;
  const Road &road = d->roads[static_cast<std::size_t>(c.x.road)];
  if (RoadwaySlot *r = c.Roadway()) {
    if (!r->crossing)
      return false;
    *station = r->station;
    *zone = r->zone;
    *hal = road.roadways[static_cast<std::size_t>(r->roadway)].hal;
    return true;
  }
  *station = c.x.station;
  *zone = static_cast<int>(c.x.zone);
  *hal = road.hal;
  return true;
}

// A VAL drawn in view 4 holds slopes in percent.
bool SlopeVal(int val) {
  const RoadDesign *d = road_Get();
  if (!d || val < 0 || val >= static_cast<int>(d->vals.size()))
    return false;
  const int32_t record = d->vals[static_cast<std::size_t>(val)].recordIndex;
  return record > 0 && rec_View(record) == 4;
}

bool ValAt(Context &c, int val, int hal, double station, int zone, double *z) {
  int32_t e = 0;
  const bool ok = val >= 0 && road_ElevationAtStationVal(val, hal, station, zone, z, &e);
  if (e && c.error)
    *c.error = e;
  return ok;
}

// Whether the SIT's control acts before (or after) the tie.
bool Acts(const Sit &s, bool after) {
  const int kind = s.sitFlagsB & 0xF;
  const int code = s.valLink2 >= 0 ? 1 : (s.sitFlagsB >> 11) & 7;
  if (after)
    return kind == 2 || ((kind == 4 || kind == 5) && code == 2);
  return kind >= 3 && kind <= 11 && !(code == 2 && (kind == 4 || kind == 5 || kind == 8 ||
                                                    kind == 11));
}

// On a skewed roadway the VAL is read again where the point at an offset along the cross line
// lies on the roadway's HAL; false when it is not skewed or cannot be read there.
bool ValAgain(Context &c, int val, double offset, double *value) {
  double station = 0, s = 0;
  int zone = 1, hal = -1;
  if (std::fabs(c.Skew()) <= kXsTol || !RoadwayStation(c, &station, &zone, &hal))
    return false;
  WendrelNode *n = nullptr;
  double t = 0, nx = 0, ny = 0, along = offset;
  GEO_Point3d at{};
  if (!WDRL_LocateStationWendrel(&c.x.crossLine, &along, &n, &t, &at, &nx, &ny))
    return false;
  double off = 0;
  if (road_LocatePointWendrelHal({at.x, at.y}, hal, &off, &s, &zone) != 1)
    return false;
  return ValAt(c, val, hal, s, zone, value);
}

// Reads the control of a SIT: 0 when it has no Wendrel.
bool Read(Context &c, Control &k) {
  Wendrel *w = c.W();
  if (!w)
    return false;
  const Sit &s = c.S();
  k.kind = s.sitFlagsB & 0xF;
  k.useNodes = k.kind != 10 && k.kind != 11;
  k.hal = s.halLink2;
  k.val = s.valLink2;
  k.code = k.val >= 0 ? 1 : (s.sitFlagsB >> 11) & 7;
  k.rule = (s.sitFlagsB >> 4) & 7;
  k.value = s.sitReal4;
  k.slope = k.rule == 2 ? 0 : s.AttachReal();
  k.offsetLimit = (s.sitFlagsB & (1u << 7)) ? 1 : (s.sitFlagsB & (1u << 8)) ? -1 : 0;
  k.elevationLimit = (s.sitFlagsB & (1u << 10)) ? 1 : (s.sitFlagsB & (1u << 9)) ? -1 : 0;
  k.slide = (s.sitFlagsB & (1u << 14)) != 0;
  int a = std::min(s.sitWord5, s.sitWord6), b = std::max(s.sitWord5, s.sitWord6);
  a = std::max(a, 1);
  b = std::min(b, w->count);
  if (k.kind != 2) {
    if (a == 1 || b == 1)
      c.Warn(1141);
    if (s.sitWord4 == 1)
      c.Warn(1142);
  }
  k.first = ByIndex(*w, a);
  k.second = ByIndex(*w, b);
  k.attach = ByIndex(*w, s.sitWord4);
  k.start = At(k.attach);
  k.hasBase = k.first->prev != nullptr;
  k.base = k.useNodes && k.rule != 0 && k.rule != 3 && k.hasBase ? At(k.first->prev) : k.start;
  // The vector of the direction rule.
  const double cs = std::fabs(std::cos(c.Skew() * kDegrees));
  const double stretch = cs > 1e-9 ? cs : 1;
  GEO_Point v{0, 0};
  switch (k.rule) {
  case 0:
    v = {1, 0};
    break;
  case 1:
    v = {100.0 * c.Outward() / stretch, k.slope};
    break;
  case 2: {
    const WendrelNode *from = ByIndex(*w, s.AttachWord(0)), *to = ByIndex(*w, s.AttachWord(1));
    v = {to->point.x - from->point.x, to->point.y - from->point.y};
    break;
  }
  case 3:
    v = {0, 1};
    break;
  case 4: {
    k.hasVector = false;
    std::vector<Sit> &sits = c.Sits();
    for (int i = c.position - 1; i >= 0 && !k.hasVector; --i) {
      Wendrel *e = xs_GetSitWendrel(c.x, sits[static_cast<std::size_t>(i)].sequence);
      if (!e || e->count < 2)
        continue;
      for (const WendrelNode *n = e->last->prev; n; n = n->prev) {
        const double dx = n->next->point.x - n->point.x, dy = n->next->point.y - n->point.y;
        if (std::fabs(dx) >= kXsTol || std::fabs(dy) >= kXsTol) {
          v = {dx, dy};
          k.hasVector = true;
          break;
        }
      }
    }
    break;
  }
  case 5: {
    const double angle = std::atan(k.slope / 100);
    v = {10000 * std::fabs(std::cos(angle)) * c.Outward() / stretch,
         10000 * std::fabs(std::sin(angle))};
    break;
  }
  default:
    break;
  }
  k.point = {k.base.x + v.x, k.base.y + v.y};
  if (k.useNodes && (k.rule == 1 || k.rule == 2 || k.rule == 5) &&
      GEO_DuplicatePoint(&k.point, &k.start))
    k.point = {k.point.x - v.x / 2, k.point.y - v.y / 2};
  return true;
}

// Whether an offset lies inward of another for the list.
bool Inward(int list, double a, double b) { return list == 1 ? a < b - kXsTol : a > b + kXsTol; }

double Zero(double v) { return std::fabs(v) < kXsTol ? 0 : v; }

// Clamps E to the limits the kind checks and slides it along the line from the base point;
// 0 when a slide failed (E keeps its clamped coordinates).
int Limits(const Control &k, int list, bool offsets, bool elevations, GEO_Point &E) {
  const GEO_Point &S = k.start;
  const bool offsetBroken =
      offsets && ((k.offsetLimit == 1 && Inward(list, E.x, S.x)) ||
                  (k.offsetLimit == -1 && Inward(list, S.x, E.x)));
  const bool elevationBroken = elevations && ((k.elevationLimit == 1 && E.y < S.y - kXsTol) ||
                                              (k.elevationLimit == -1 && E.y > S.y + kXsTol));
  if (!offsetBroken && !elevationBroken)
    return 1;
  const GEO_Point unclamped = E;
  if (offsetBroken)
    E.x = S.x;
  if (elevationBroken)
    E.y = S.y;
  if (!k.slide || (offsetBroken && elevationBroken))
    return 1;
  if (!k.hasBase)
    return 0;
  const GEO_Point &B = k.first->prev ? GEO_Point{k.first->prev->point.x, k.first->prev->point.y}
                                     : k.start;
  const double run = unclamped.x - B.x, rise = unclamped.y - B.y;
  if (offsetBroken) {
    if (std::fabs(rise) <= kXsTol || std::fabs(run) <= kXsTol * std::fabs(rise))
      return 0;
    E.y = B.y + (S.x - B.x) * rise / run;
    return 1;
  }
  const double own = Zero(S.y - B.y) != 0 ? Zero(S.x - B.x) / Zero(S.y - B.y) : 0;
  const double line = Zero(rise) != 0 ? Zero(run) / Zero(rise) : 0;
  if (!(std::fabs(own) > std::fabs(line) && ((own > 0) == (line > 0)) && line != 0 &&
        Zero(rise) != 0))
    return 0;
  E.x = B.x + (S.y - B.y) * run / rise;
  return 1;
}

// Moves the control nodes (and the SITs chained after) by E minus the start point.
void Move(Context &c, const Control &k, const GEO_Point &E) {
  const GEO_Point3d v{E.x - k.start.x, E.y - k.start.y, 0};
  std::vector<Sit> &sits = c.Sits();
  xs_ShiftSit(c.x, sits, static_cast<int>(sits.size()), c.position, k.first, k.second, v,
              c.error);
}

// E after its limits, the kind's warning when a slide failed, then the move.
void Place(Context &c, const Control &k, bool offsets, bool elevations, int warning,
           GEO_Point E) {
  if (!Limits(k, c.list, offsets, elevations, E))
    c.Warn(warning);
  Move(c, k, E);
}

// The elevation on the control line at an offset; false when the line is vertical.
bool LineAtOffset(const Control &k, double offset, double *y) {
  const double run = k.point.x - k.base.x;
  if (std::fabs(run) < kXsTol)
    return false;
  *y = k.base.y + (offset - k.base.x) * (k.point.y - k.base.y) / run;
  return true;
}

// The offset where the control line reaches an elevation; false when it is level.
bool LineAtElevation(const Control &k, double y, double *offset) {
  const double rise = k.point.y - k.base.y;
  if (std::fabs(rise) < kXsTol)
    return false;
  *offset = k.base.x + (y - k.base.y) * (k.point.x - k.base.x) / rise;
  return true;
}

// The elevation of the node before the first control node carried along a slope in percent
// (negated in list 0) to an offset; false when there is no such node or it lies at the offset.
bool AlongSlope(Context &c, const Control &k, double percent, double offset, double *y) {
  const WendrelNode *b = k.first->prev;
  if (!b || std::fabs(b->point.x - offset) < kXsTol)
    return false;
  const double p = (c.list == 0 ? -percent : percent) / 100;
  *y = b->point.y + (offset - b->point.x) * p;
  return true;
}

void BeforeTie(int /*road*/, Context &c) {
  Control k;
  if (!Acts(c.S(), false) || !Read(c, k))
    return;
  double h = 0, hs = 0, y = 0, station = 0;
  int hz = 1, zone = 1, hal = -1;
  switch (k.kind) {
  case 3:
  case 10:
    if (!xs_HalCrossing(c.x, k.hal, &h, nullptr, nullptr, c.error))
      return c.Warn(1110);
    if (!LineAtOffset(k, h, &y))
      return c.Warn(1111);
    return Place(c, k, true, false, 1143, {h, y});
  case 4:
  case 11: {
    if (k.code == 2)
      return;
    double level = k.value;
    if (k.code == 1) {
      if (!RoadwayStation(c, &station, &zone, &hal))
        return;
      if (!ValAt(c, k.val, hal, station, zone, &y))
        return c.Warn(1114);
      level += y;
    }
    double offset = 0;
    if (!LineAtElevation(k, level, &offset))
      return c.Warn(1113);
    // Skewed: the VAL again under the end point, on the line from the start point.
    const double rise = k.point.y - k.start.y;
    if (k.code == 1 && std::fabs(rise) >= kXsTol && ValAgain(c, k.val, offset, &y)) {
      level = k.value + y;
      offset = k.start.x + (level - k.start.y) * (k.point.x - k.start.x) / rise;
    }
    return Place(c, k, false, true, 1144, {offset, level});
  }
  case 5:
  case 8: {
    if (k.code == 2)
      return;
    if (!xs_HalCrossing(c.x, k.hal, &h, &hs, &hz, c.error))
      return c.Warn(1110);
    double level = k.value;
    if (k.code == 1) {
      if (!ValAt(c, k.val, k.hal, hs, hz, &y))
        return c.Warn(1114);
      // A slope VAL carries the node before the control nodes out to the crossing.
      if (SlopeVal(k.val) && !AlongSlope(c, k, y, h, &y))
        return c.Warn(1122);
      level += y;
    }
    return Place(c, k, true, true, 1144, {h, level});
  }
  case 6: {
    GEO_Point3d at{};
    double s = 0, skew = 0, along = 0;
    int z = 1;
    const GEO_Point reference{c.x.halPoint[0], c.x.halPoint[1]};
    int32_t e = 0;
    if (k.hal < 0 || c.x.crossLine.count < 2 || !road_GetHalWendrel(k.hal, &e) ||
        !road_CrossHalWithWendrel(k.hal, &c.x.crossLine, reference, &at, &s, &z, &skew, &along))
      return;
    return Place(c, k, true, true, 1143, {along, at.z});
  }
  case 7: {
    if (k.code != 1 || !RoadwayStation(c, &station, &zone, &hal))
      return;
    double percent = 0;
    if (!ValAt(c, k.val, hal, station, zone, &percent))
      return c.Warn(1114);
    if (!AlongSlope(c, k, percent, k.start.x, &y))
      return c.Warn(1124);
    if (ValAgain(c, k.val, k.start.x, &percent))
      AlongSlope(c, k, percent, k.start.x, &y);
    return Place(c, k, false, true, 1144, {k.start.x, y + k.value});
  }
  default:
    return;
  }
}

// The tie target's elevation at an offset; false when it has none there.
bool TargetAt(Wendrel *target, double offset, double *y) {
  return target && xs_ElevationAt(*target, offset, y);
}

void AfterTie(int targetIndex, Context &c) {
  Control k;
  if (!Acts(c.S(), true) || !Read(c, k))
    return;
  Wendrel *target = xs_GetSurfaceWendrel(c.x, targetIndex);
  const bool thin = !target || target->count < 2;
  double h = 0, y = 0;
  switch (k.kind) {
  case 2: {
    Wendrel *w = c.W();
    if (w->count < 2 || (w->count > 2 && WDRL_ClosedWendrel(w)))
      return;
    if (!xs_HalCrossing(c.x, k.hal, &h, nullptr, nullptr, c.error))
      return c.Warn(1127);
    const GEO_Point last = At(w->last);
    if (!Inward(c.list, h, last.x))
      return;
    if (thin)
      return c.Remove(1128);
    double on = 0;
    if (TargetAt(target, last.x, &on) && std::fabs(on - last.y) < kXsTol)
      return;
    if (!TargetAt(target, h, &y))
      return;
    // From the start of the last segment with a length.
    WendrelNode *n = w->last->prev;
    while (n && std::hypot(n->next->point.x - n->point.x, n->next->point.y - n->point.y) < kXsTol)
      n = n->prev;
    if (!n)
      return;
    const bool falls = w->last->point.y < n->point.y;
    GEO_Point v = k.offsetLimit == 1 ? GEO_Point{k.point.x - k.start.x, k.point.y - k.start.y}
                                     : GEO_Point{0, kFar};
    if (falls)
      v.y = -v.y;
    GEO_Point end{n->point.x + v.x, n->point.y + v.y};
    // The far end when the line reaches the target's level outward of H, else the target at H.
    bool reaches = false;
    if (std::fabs(v.y) >= kXsTol) {
      const double reach = n->point.x + (y - n->point.y) * v.x / v.y;
      reaches = Inward(c.list, h, reach);
    }
    if (!reaches)
      end = {h, y};
    const GEO_Point before = last;
    w->last->point.x = end.x;
    w->last->point.y = end.y;
    WDRL_ComputeMinmaxWendrel(w);
    const int link = xs_NodeSitLink(w->first);
    int e = 0;
    WDRL_WendrelCutWendrel(target, w, n, 0, 0, &e);
    for (WendrelNode *m = w->first; m; m = m->next)
      xs_SetNodeSitLink(m, link);
    for (WendrelNode *m = target->first; m; m = m->next)
      xs_SetNodeSitLink(m, -1);
    if (e && c.error)
      *c.error = 1;
    WDRL_ComputeMinmaxWendrel(w);
    xs_MoveFollowers(c.x, c.Sits(), c.position,
                     {w->last->point.x - before.x, w->last->point.y - before.y, 0}, c.error);
    return;
  }
  case 4: {
    if (k.code != 2 || GEO_DuplicatePoint(&k.start, &k.point))
      return;
    if (thin)
      return c.Remove(1125);
    const double dx = k.point.x - k.start.x, dy = k.point.y - k.start.y;
    const double len = std::hypot(dx, dy);
    Wendrel line;
    WDRL_InitializeWendrel(&line);
    WendrelNode *a = xs_InsertSectionNode(
        line, nullptr, {k.start.x - dx / len * kFar, k.start.y - dy / len * kFar}, 0, 1, c.error);
    if (!a || !xs_InsertSectionNode(line, a,
                                    {k.start.x + dx / len * kFar, k.start.y + dy / len * kFar},
                                    0, 1, c.error)) {
      WDRL_DeleteWendrel(&line);
      return;
    }
    WendrelNode *na = nullptr, *nb = nullptr;
    double ta = 0, tb = 0;
    GEO_Point at{};
    int found = 0;
    WDRL_ClosestWendrelXWendrel(0, &line, target, &k.start, &na, &nb, &ta, &tb, &at, &found);
    for (WendrelNode *m = target->first; m; m = m->next)
      xs_SetNodeSitLink(m, -1);
    WDRL_DeleteWendrel(&line);
    if (!found)
      return;
    const GEO_Point E{at.x, at.y + k.value};
    if (GEO_DuplicatePoint(&E, &k.start))
      return;
    return Place(c, k, false, true, 1144, E);
  }
  case 5:
    if (k.code != 2)
      return;
    if (!xs_HalCrossing(c.x, k.hal, &h, nullptr, nullptr, c.error))
      return c.Warn(1110);
    if (thin)
      return c.Remove(1126);
    if (!TargetAt(target, h, &y))
      return;
    return Place(c, k, true, true, 1143, {h, y + k.value});
  default:
    return;
  }
}

} // namespace

namespace {

// Runs one phase of a SIT's control when the SIT lies in its list.
template <typename F>
int RunControl(int slot, int side, int list, int position, Xsection &x, int32_t *error, F run) {
  if (!xs_GetSitList(x, slot, side, list) || position < 0 ||
      position >= xs_GetNumberSits(x, slot, side, list))
    return 1;
  Context c{x, slot, side, list, position, error};
  run(c);
  return error && *error ? 0 : 1;
}

} // namespace

int xs_ControlsBeforeTie(int road, int slot, int side, int list, int position, Xsection &x,
                         int32_t *error) {
  return RunControl(slot, side, list, position, x, error, [&](Context &c) { BeforeTie(road, c); });
}

int xs_ControlsAfterTie(int target, int slot, int side, int list, int position, Xsection &x,
                        int32_t *error) {
  return RunControl(slot, side, list, position, x, error, [&](Context &c) { AfterTie(target, c); });
}
