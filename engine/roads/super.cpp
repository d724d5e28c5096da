// Superelevation records, their transition ranges, and the session's transition lists and
// slope profiles.
#include "roads/super.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <new>
#include <string>

#include "core/records/layer.h"
#include "core/records/rec.h"
#include "core/records/rec_body.h"
#include "edit/edit.h"
#include "edit/polyrec.h"
#include "roads/alignments.h"
#include "roads/road_templates.h"
#include "roads/xsection.h"

namespace {

using corvex::kSuperNone;
using corvex::kSuperUnset;

constexpr double kTol = 0.0001;

Roadway *RoadwayAt(int road, int roadway) {
  RoadDesign *d = road_Get();
  if (!d || road < 0 || static_cast<std::size_t>(road) >= d->roads.size())
    return nullptr;
  Road &r = d->roads[static_cast<std::size_t>(road)];
  if (roadway < 0 || static_cast<std::size_t>(roadway) >= r.roadways.size())
    return nullptr;
  return &r.roadways[static_cast<std::size_t>(roadway)];
}

bool Unset(double v) { return v <= kSuperUnset * 0.5; }

int Class(const WendrelNode *n) { return static_cast<int>(n->flags & WDRL_FLAG_CLASS_MASK); }

int Direction(const WendrelNode *n) {
  return static_cast<int>((n->flags & WDRL_FLAG_DIRECTION_MASK) >> WDRL_FLAG_DIRECTION_SHIFT) - 1;
}

// The superelevation code of a SIT: bits 0-1 of the placement word times 2, plus bit 8.
int SuperCode(const Sit &s) { return (s.sitFlagsA & 3) * 2 + ((s.sitFlagsA >> 8) & 1); }

// The visible segments of an open shape outline of a code-2 SIT, as (dx, dy); none for
// other SITs.
template <class F> void ForEachCrownSegment(const Sit &sit, F &&f) {
  if (SuperCode(sit) != 2)
    return;
  const Shape *shape = road_GetShapePtr(sit.shapeGroup, sit.shape);
  if (!shape || shape->points.size() < 2)
    return;
  const PointListNode &first = shape->points.front(), &last = shape->points.back();
  if (std::fabs(first.x - last.x) < kTol && std::fabs(first.y - last.y) < kTol)
    return; // closed
  Wendrel w;
  int32_t error = 0;
  road_PointListToWendrel(shape->points, &w, &error);
  for (WendrelNode *n = w.first; n && n->next; n = n->next)
    if (n->flags & WDRL_FLAG_VISIBLE)
      f(n->next->point.x - n->point.x, n->next->point.y - n->point.y);
  WDRL_DeleteWendrel(&w);
}

// The roadway's templates of sides 0 and 1 at or before the length, their lists `list`.
template <class F> void ForEachTemplateList(int road, int roadway, double length, int list,
                                            F &&f) {
  const Roadway *way = RoadwayAt(road, roadway);
  if (!way)
    return;
  double station = length;
  int zone = 1;
  road_LengthToStationHal(way->hal, length, &station, &zone);
  for (int side = 0; side < 2; ++side) {
    int t = -1;
    if (road_FindTemplate(road, roadway, side, corvex::FIND_LE, station, zone, &t))
      if (const Template *tp = road_GetTemplatePtr(road, roadway, side, t))
        f(tp->sits[list]);
  }
}

// Minus the steepest crown segment of the templates at the length on one side; 0 when it is
// vertical, kSuperNone without a crown shape.
double TemplateSlope(int road, int roadway, double length, int side) {
  double steepest = -1;
  ForEachTemplateList(road, roadway, length, side, [&](const std::vector<Sit> &sits) {
    for (const Sit &sit : sits)
      ForEachCrownSegment(sit, [&](double dx, double dy) {
        if (std::fabs(dx) > kTol)
          steepest = std::max(steepest, std::fabs(dy / dx));
      });
  });
  if (steepest < 0)
    return kSuperNone;
  return steepest >= kSuperNone ? 0.0 : -steepest;
}

double Gradient(double rise, double run) { return run <= kTol ? kSuperNone : rise / run; }

// The first and last length of curve element `element` of the HAL, and its direction.
bool CurveOf(const Wendrel *w, int element, double *begin, double *end, int *side) {
  WendrelNode *a = nullptr, *b = nullptr;
  if (!w || !WDRL_FindCurveWendrel(w, element, &a, &b) || !a || !b)
    return false;
  *begin = a->station;
  *end = b->station;
  int direction = Direction(a);
  if (Class(a) == WDRL_CLASS_LINE && a == b && a->next) {
    *end = a->next->station;
  } else if (Class(a) == WDRL_CLASS_SPIRAL && Class(b) == WDRL_CLASS_ARC) {
    // A spiral runs on into its arc.
    WendrelNode *c = nullptr, *e = nullptr;
    if (WDRL_FindCurveWendrel(w, element + 1, &c, &e) && c == b && e) {
      *end = e->station;
      direction = Direction(b);
    }
  }
  *side = direction == 1 ? 1 : 0;
  return true;
}

} // namespace

const char *super_NodeTypeName(int type) {
  static const char *const names[] = {"BEG_FS",   "ROUT_IN",  "ROUT_OUT", "ROFF_IN",
                                      "ROFF_OUT", "COMPOUND", "REVERSE",  "HALF",
                                      "FLAT_IN",  "FLAT_OUT", "FLAT_HOLD", "NORMAL"};
  return type >= 0 && type <= SUPER_NORMAL ? names[type] : "UD";
}

// ---- Records

int super_NumberSupers(int road, int roadway) {
  const Roadway *way = RoadwayAt(road, roadway);
  return way ? static_cast<int>(way->supers.size()) : 0;
}

Super *super_GetSuperPtr(int road, int roadway, int n) {
  Roadway *way = RoadwayAt(road, roadway);
  return way && n >= 0 && static_cast<std::size_t>(n) < way->supers.size()
             ? &way->supers[static_cast<std::size_t>(n)]
             : nullptr;
}

int super_GetSuperRange(int road, int roadway, const Wendrel *w, int n, SuperRange *range) {
  const Super *sp = super_GetSuperPtr(road, roadway, n);
  if (!range)
    return 0;
  *range = SuperRange{};
  if (!sp)
    return 0;
  const auto v = [sp](int i) { return sp->values[i - 1]; }; // values 1 to 17
  for (int i : {1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13})
    if (Unset(v(i)))
      return 0;
  SuperRange &r = *range;
  r.rate = v(7) / 100.0;
  r.rounding = v(11);
  if (sp->element < 0) {
    r.side = (sp->flags >> 5) & 1;
    r.fullBegin = v(14);
    r.fullEnd = v(15);
    r.curveBegin = r.fullBegin;
    r.curveEnd = r.fullEnd;
  } else {
    if (!CurveOf(w, sp->element, &r.curveBegin, &r.curveEnd, &r.side))
      return 0;
    r.fullBegin = r.curveBegin + v(5) * v(3) / 100.0;
    r.fullEnd = r.curveEnd - v(6) * v(4) / 100.0;
  }
  r.flatIn = r.fullBegin - v(3);
  r.flatOut = r.fullEnd + v(4);
  // The normal slope: the record's, or the crown of the templates on the outer side.
  double s = v(8) / 100.0;
  const bool fromTemplates = std::fabs(s) < kTol;
  const int outer = r.side == 1 ? 0 : 1;
  if (fromTemplates)
    s = TemplateSlope(road, roadway, r.curveBegin, outer);
  if (s >= kSuperNone) {
    r.crownBegin = r.flatIn;
    r.crownEnd = r.flatOut;
  } else {
    const bool byCrown = (sp->flags >> 4) & 1;
    const double gIn = byCrown ? Gradient(s, v(1)) : Gradient(r.rate, v(3));
    const double gOut = byCrown ? Gradient(s, v(2)) : Gradient(r.rate, v(4));
    auto slopeAt = [&](double length) {
      const double t = fromTemplates ? TemplateSlope(road, roadway, length, outer) : s;
      return t >= kSuperNone ? s : t;
    };
    r.slopeIn = slopeAt(r.flatIn - v(1));
    r.slopeOut = slopeAt(v(2) + r.flatOut);
    r.crownBegin = r.flatIn - std::fabs(r.slopeIn / gIn);
    r.crownEnd = r.flatOut + std::fabs(r.slopeOut / gOut);
  }
  r.valid = 1;
  return 1;
}

int super_GetSuperRangeOnHal(int road, int roadway, int n, SuperRange *range) {
  const Roadway *way = RoadwayAt(road, roadway);
  if (!way)
    return 0;
  int32_t error = 0;
  const Wendrel *w = road_GetHalWendrel(way->hal, &error);
  return error ? 0 : super_GetSuperRange(road, roadway, w, n, range);
}

namespace {

// The full begin of a record as the ordering compares it: recomputed for element records.
double FullBegin(int road, int roadway, const Wendrel *w, int n) {
  const Super *sp = super_GetSuperPtr(road, roadway, n);
  SuperRange r;
  if (sp->element >= 0 && super_GetSuperRange(road, roadway, w, n, &r))
    return r.fullBegin;
  return sp->values[13];
}

} // namespace

int super_SaveSuper(int road, int roadway, int direction, int element, int kind, int bit3,
                    int bit4, const double values[17], int *index, int32_t *error) {
  Roadway *way = RoadwayAt(road, roadway);
  if (!way || !values)
    return 0;
  Super rec;
  rec.flags = static_cast<uint32_t>((kind & 7) | (bit3 ? 8 : 0) | (bit4 ? 16 : 0) |
                                    (direction ? 32 : 0));
  rec.element = element;
  std::copy(values, values + 17, rec.values);
  const int count = static_cast<int>(way->supers.size());
  int at = -1;
  for (int i = 0; i < count && at < 0; ++i) {
    const Super &e = way->supers[static_cast<std::size_t>(i)];
    if (element >= 0 ? e.element == element
                     : e.element < 0 && std::fabs(e.values[13] - values[13]) < kTol)
      at = i;
  }
  if (at >= 0) {
    way->supers[static_cast<std::size_t>(at)] = rec;
  } else {
    int32_t werror = 0;
    const Wendrel *w = road_GetHalWendrel(way->hal, &werror);
    double own = values[13];
    bool ownKnown = element < 0;
    at = count;
    for (int i = 0; i < count; ++i) {
      const Super &e = way->supers[static_cast<std::size_t>(i)];
      if (element >= 0 && e.element >= 0) {
        if (element < e.element) {
          at = i;
          break;
        }
        continue;
      }
      if (!ownKnown) {
        // Its own full begin, from the curve, once it meets a station record.
        try {
          way->supers.push_back(rec);
        } catch (const std::bad_alloc &) {
          if (error)
            *error = 1;
          return 0;
        }
        own = FullBegin(road, roadway, w, count);
        way->supers.pop_back();
        ownKnown = true;
      }
      if (FullBegin(road, roadway, w, i) > own) {
        at = i;
        break;
      }
    }
    try {
      way->supers.insert(way->supers.begin() + at, rec);
    } catch (const std::bad_alloc &) {
      if (error)
        *error = 1;
      return 0;
    }
  }
  if (index)
    *index = at;
  return 1;
}

int super_GetSuper(int road, int roadway, int n, int *direction, int *element, int *kind,
                   int *bit3, int *bit4, double values[17]) {
  const Super *sp = super_GetSuperPtr(road, roadway, n);
  if (!sp)
    return 0;
  if (direction)
    *direction = (sp->flags >> 5) & 1;
  if (element)
    *element = sp->element;
  if (kind)
    *kind = sp->flags & 7;
  if (bit3)
    *bit3 = (sp->flags >> 3) & 1;
  if (bit4)
    *bit4 = (sp->flags >> 4) & 1;
  if (values)
    std::copy(sp->values, sp->values + 17, values);
  return 1;
}

int super_DeleteSuper(int road, int roadway, int n) {
  Roadway *way = RoadwayAt(road, roadway);
  if (!super_GetSuperPtr(road, roadway, n))
    return 0;
  way->supers.erase(way->supers.begin() + n);
  return 1;
}

int super_GetSuperIndex(double station, int road, int roadway, int element, int *index) {
  const Roadway *way = RoadwayAt(road, roadway);
  const int count = way ? static_cast<int>(way->supers.size()) : 0;
  if (index)
    *index = count;
  for (int i = 0; i < count; ++i) {
    const Super &e = way->supers[static_cast<std::size_t>(i)];
    if (element >= 0 ? e.element == element : std::fabs(e.values[13] - station) < kTol) {
      if (index)
        *index = i;
      return 1;
    }
  }
  return 0;
}

// ---- Session

namespace {

// Valid ranges of a roadway's records, in record order, with their records.
struct Ranged {
  SuperRange r;
  const Super *rec;
};

SuperNode Node(int type, double length, double a, double b, const Ranged &e) {
  SuperNode n;
  n.side = e.r.side;
  n.kind = static_cast<int>(e.rec->flags & 7);
  n.bit3 = (e.rec->flags >> 3) & 1;
  n.type = type;
  n.rounding = e.r.rounding;
  n.length = length;
  n.rateStart = a;
  n.rateEnd = b;
  n.value9 = e.rec->values[8] / 100.0;
  n.value10 = e.rec->values[9] / 100.0;
  n.value16 = e.rec->values[15];
  n.value17 = e.rec->values[16];
  return n;
}

// The transition list, from the last record backwards, each node put before the others.
std::vector<SuperNode> BuildTransitions(const std::vector<Ranged> &recs) {
  std::vector<SuperNode> back; // by decreasing length
  if (recs.empty())
    return back;
  SuperNode end = Node(SUPER_NORMAL, kSuperNone, 0, 0, recs.back());
  back.push_back(end);
  int state = 3;
  double pending = 0;
  int i = static_cast<int>(recs.size()) - 1;
  auto fullEntry = [&](const Ranged &e) {
    back.push_back(Node(SUPER_ROUT_IN, e.r.fullBegin, 0, e.r.rate, e));
    back.push_back(Node(SUPER_ROFF_IN, e.r.flatIn, e.r.slopeIn, 0, e));
    back.push_back(Node(SUPER_NORMAL, e.r.crownBegin, e.r.slopeIn, e.r.slopeIn, e));
  };
  while (i >= 0) {
    const Ranged &e = recs[static_cast<std::size_t>(i)];
    const SuperRange &E = e.r;
    // The exit part.
    if (state == 3) {
      back.push_back(Node(SUPER_ROFF_OUT, E.crownEnd, 0, E.slopeOut, e));
      back.push_back(Node(SUPER_ROUT_OUT, E.flatOut, E.rate, 0, e));
    } else if (state == 2) {
      back.push_back(Node(SUPER_ROUT_OUT, pending, E.rate, 0, e));
    }
    if (state >= 1)
      back.push_back(Node(SUPER_BEG_FS, state >= 2 ? E.fullEnd : pending, E.rate, E.rate, e));
    // The entry part, by the record before (those whose flat point in lies beyond E's are
    // passed over).
    int p = i - 1;
    while (p >= 0 && recs[static_cast<std::size_t>(p)].r.flatIn > E.flatIn)
      --p;
    if (p < 0) {
      fullEntry(e);
      break;
    }
    const Ranged &pr = recs[static_cast<std::size_t>(p)];
    const SuperRange &P = pr.r;
    const bool same = E.side == P.side;
    const int changeType = same ? SUPER_COMPOUND : SUPER_REVERSE;
    if (E.flatIn >= P.flatOut) {
      const double u = E.flatIn - P.flatOut;
      if (u >= (E.rounding + P.rounding) / 2) {
        if (same && (u < e.rec->values[11] || E.crownBegin < P.crownEnd)) {
          back.push_back(Node(SUPER_ROUT_IN, E.fullBegin, 0, E.rate, e));
          back.push_back(Node(SUPER_HALF, E.flatIn, 0, 0, e));
          state = 2;
          pending = P.flatOut;
        } else if (same || u >= e.rec->values[12]) {
          fullEntry(e);
          state = 3;
        } else {
          back.push_back(Node(SUPER_FLAT_IN, E.fullBegin, 0, E.rate, e));
          back.push_back(Node(SUPER_FLAT_HOLD, E.flatIn, 0, 0, e));
          back.push_back(Node(SUPER_FLAT_OUT, P.flatOut, P.rate, 0, pr));
          state = 1;
          pending = P.fullEnd;
        }
      } else if (same) {
        back.push_back(Node(SUPER_ROUT_IN, E.fullBegin, 0, E.rate, e));
        state = 2;
        pending = P.flatOut;
      } else {
        back.push_back(Node(SUPER_FLAT_IN, E.fullBegin, 0, E.rate, e));
        back.push_back(Node(SUPER_FLAT_OUT, P.flatOut, P.rate, 0, pr));
        state = 1;
        pending = P.fullEnd;
      }
    } else {
      back.push_back(Node(changeType, E.fullBegin, P.rate, E.rate, e));
      state = 1;
      if (E.flatIn >= P.fullEnd) {
        pending = P.fullEnd;
      } else if (E.flatIn >= P.fullBegin) {
        // Where P's full rate meets E's runoff line.
        const double share = E.rate > kTol ? P.rate / E.rate : -1;
        pending = share >= 0 && share <= 1 ? E.flatIn + share * (E.fullBegin - E.flatIn)
                                           : E.fullEnd;
      } else {
        state = 0;
        pending = P.fullBegin;
      }
    }
    i = p;
  }
  std::reverse(back.begin(), back.end());
  return back;
}

struct Pt {
  double x, y;
};

void AddPoint(std::vector<Pt> &pts, double x, double y) {
  if (!pts.empty() && std::hypot(x - pts.back().x, y - pts.back().y) < kTol)
    return;
  if (pts.size() >= 2) {
    const Pt &a = pts[pts.size() - 2], &b = pts.back();
    const double cross = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
    const double run = std::hypot(x - a.x, y - a.y);
    if (run > 0 && std::fabs(cross) / run < 1e-9)
      pts.pop_back();
  }
  pts.push_back({x, y});
}

// A ramp from `start` to `end` over the last point's length to x, clamped at t (no less
// outside, no more inside).
void Ramp(std::vector<Pt> &pts, double x, double start, double end, double t, bool inside) {
  const double x0 = pts.back().x;
  if (t > std::min(start, end) + kTol && t < std::max(start, end) - kTol)
    AddPoint(pts, x0 + (t - start) * (x - x0) / (end - start), t);
  AddPoint(pts, x, inside ? std::min(end, t) : std::max(end, t));
}

std::vector<Pt> ProfilePoints(const std::vector<SuperNode> &list, double n, int side,
                              double first) {
  const double t = -std::fabs(n);
  std::vector<Pt> pts{{first, t}};
  for (const SuperNode &node : list) {
    bool inside = side == node.side;
    if (n > 0)
      inside = !inside;
    const double a = node.rateStart, b = node.rateEnd, x = node.length;
    switch (node.type) {
    case SUPER_BEG_FS:
    case SUPER_FLAT_IN:
      AddPoint(pts, x, inside ? std::min(t, -b) : std::max(t, b));
      break;
    case SUPER_HALF:
      AddPoint(pts, x, inside ? t : b);
      break;
    case SUPER_FLAT_OUT:
    case SUPER_FLAT_HOLD:
      AddPoint(pts, x, b);
      break;
    case SUPER_ROFF_IN:
    case SUPER_ROFF_OUT:
      if (inside)
        AddPoint(pts, x, t);
      else
        Ramp(pts, x, a, node.type == SUPER_ROFF_OUT ? t : b, t, false);
      break;
    case SUPER_ROUT_IN:
    case SUPER_ROUT_OUT:
      if (inside)
        Ramp(pts, x, -a, -b, t, true);
      else
        Ramp(pts, x, a, b, t, false);
      break;
    case SUPER_COMPOUND:
      Ramp(pts, x, pts.back().y, inside ? -b : b, t, inside);
      break;
    case SUPER_REVERSE: {
      const double last = pts.back().y;
      if (inside)
        Ramp(pts, x, -a, std::min(t, -b), last, true);
      else
        Ramp(pts, x, a, std::max(t, b), last, false);
      break;
    }
    default: // NORMAL
      AddPoint(pts, x, t);
      break;
    }
  }
  if (n > 0)
    for (Pt &p : pts)
      p.y = -p.y;
  return pts;
}

// Where consecutive points step backwards in length, the step is taken out.
void CleanBackwardSteps(std::vector<Pt> &pts) {
  for (std::size_t guard = 0; guard < 4 * pts.size() + 4; ++guard) {
    std::size_t i = 0;
    while (i + 1 < pts.size() && pts[i + 1].x >= pts[i].x)
      ++i;
    if (i + 1 >= pts.size())
      return;
    if (i == 0) {
      pts.erase(pts.begin());
    } else if (i + 2 == pts.size()) {
      pts.pop_back();
    } else {
      const Pt &a = pts[i - 1], &b = pts[i], &c = pts[i + 1], &d = pts[i + 2];
      const double d1x = b.x - a.x, d1y = b.y - a.y, d2x = d.x - c.x, d2y = d.y - c.y;
      const double den = d1x * d2y - d1y * d2x;
      if (std::fabs(den) < 1e-15)
        return;
      const double s = ((c.x - a.x) * d2y - (c.y - a.y) * d2x) / den;
      const Pt hit{a.x + s * d1x, a.y + s * d1y};
      pts[i] = hit;
      pts.erase(pts.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    }
  }
}

// The rounding length of the first transition node at or beyond a length.
double RoundingAt(const std::vector<SuperNode> &list, double x) {
  for (const SuperNode &n : list)
    if (n.length >= x - kTol)
      return n.rounding;
  return 0;
}

// The profile Wendrel of the points, every break with a rounding length above 0.0001
// replaced by a parabola of tangents r / 2 (no longer than its legs). false: memory failed.
bool MakeProfile(const std::vector<Pt> &pts, const std::vector<SuperNode> &list,
                 Wendrel &profile) {
  int e = 0;
  auto point = [&](double x, double y) {
    const GEO_Point3d q{x, y, 0};
    if (!profile.last || std::hypot(profile.last->point.x - x, profile.last->point.y - y) >= kTol)
      WDRL_InsertPointWendrel(&profile, profile.last, &q, 1, 99, 99, 99, -1, nullptr, &e);
  };
  for (std::size_t i = 0; i < pts.size() && !e; ++i) {
    const Pt &p = pts[i];
    const double r = i > 0 && i + 1 < pts.size() ? RoundingAt(list, p.x) : 0;
    if (r <= kTol) {
      point(p.x, p.y);
      continue;
    }
    const Pt &a = pts[i - 1], &b = pts[i + 1];
    const double lb = p.x - a.x, la = b.x - p.x;
    if (lb < kTol || la < kTol) {
      point(p.x, p.y);
      continue;
    }
    const double gb = (p.y - a.y) / lb, ga = (b.y - p.y) / la;
    if (std::fabs(gb - ga) < 1e-12) { // on the line of its neighbours
      point(p.x, p.y);
      continue;
    }
    double t = std::min({r / 2, lb, la});
    const GEO_Point3d start{p.x - t, p.y - t * gb, 0}, pi{p.x, p.y, 0}, end{p.x + t, p.y + t * ga, 0};
    point(start.x, start.y);
    WDRL_AddParabolaSegmentWendrel(&profile, -1, &start, &pi, &end, &t, &t, &e);
  }
  return e == 0;
}

double HalFirstLength(const Wendrel *w) { return w && w->first ? w->first->station : 0.0; }

// The end length of the HAL of the current road's current roadway.
double CurrentHalEnd(int fallbackHal) {
  RoadDesign *d = road_Get();
  int hal = fallbackHal;
  if (d && d->currentRoad >= 0 && static_cast<std::size_t>(d->currentRoad) < d->roads.size()) {
    const Road &r = d->roads[static_cast<std::size_t>(d->currentRoad)];
    if (r.currentRoadway >= 0 && static_cast<std::size_t>(r.currentRoadway) < r.roadways.size())
      hal = r.roadways[static_cast<std::size_t>(r.currentRoadway)].hal;
  }
  int32_t error = 0;
  const Wendrel *w = road_GetHalWendrel(hal, &error);
  return w && w->last ? w->last->station : 0.0;
}

void FreeTables(SuperSession &s) {
  for (auto &side : s.tables) {
    for (auto &table : side)
      for (SuperSlope &e : table)
        WDRL_DeleteWendrel(&e.profile);
    side.clear();
  }
}

// The distinct normal slopes (units of 0.0001) of a side.
std::vector<int32_t> SideSlopes(int road, int roadway, int side, const Roadway &way) {
  std::vector<int32_t> slopes;
  auto add = [&](double ratio) {
    if (std::fabs(ratio) >= 1 || slopes.size() >= corvex::kSuperMaxSlopes)
      return;
    const auto v = static_cast<int32_t>(std::lround(ratio * 10000.0));
    if (std::find(slopes.begin(), slopes.end(), v) == slopes.end())
      slopes.push_back(v);
  };
  for (int ts = 0; ts < 2; ++ts)
    for (const Template &t : way.templates[ts])
      for (const Sit &sit : t.sits[side])
        ForEachCrownSegment(sit, [&](double dx, double dy) {
          if (std::fabs(dx) > kTol)
            add(dy / dx);
        });
  (void)road;
  (void)roadway;
  return slopes;
}

void BuildRoadway(SuperSession &s, int road, int roadway) {
  Roadway &way = *RoadwayAt(road, roadway);
  int32_t werror = 0;
  const Wendrel *w = road_GetHalWendrel(way.hal, &werror);
  std::vector<Ranged> recs;
  for (int n = 0; n < static_cast<int>(way.supers.size()); ++n) {
    Ranged e{};
    e.rec = &way.supers[static_cast<std::size_t>(n)];
    if (!super_GetSuperRange(road, roadway, w, n, &e.r))
      continue;
    if (e.r.fullBegin > e.r.fullEnd) {
      // A curve too short for its full part: both ends at its middle, the rate as far as
      // the entry runoff climbs there (kept when there is no runoff to scale by).
      const double m = (e.r.curveBegin + e.r.curveEnd) / 2;
      const double runoff = e.r.fullBegin - e.r.flatIn;
      if (runoff > kTol)
        e.r.rate *= (m - e.r.flatIn) / runoff;
      e.r.fullBegin = e.r.fullEnd = m;
    }
    recs.push_back(e);
  }
  auto &list = s.lists[static_cast<std::size_t>(roadway)];
  list = BuildTransitions(recs);
  std::vector<int32_t> slopes[2] = {SideSlopes(road, roadway, 0, way),
                                    SideSlopes(road, roadway, 1, way)};
  if (slopes[0].empty() && slopes[1].empty())
    for (auto &side : slopes)
      for (const Super &sp : way.supers) {
        const double v = sp.values[7] / 100.0;
        const auto u = static_cast<int32_t>(std::lround(v * 10000.0));
        if (!Unset(sp.values[7]) && std::fabs(v) < 1 && side.size() < corvex::kSuperMaxSlopes &&
            std::find(side.begin(), side.end(), u) == side.end())
          side.push_back(u);
      }
  const double first = HalFirstLength(w);
  const double end = CurrentHalEnd(way.hal) + 1;
  for (int side = 0; side < 2; ++side) {
    std::sort(slopes[side].begin(), slopes[side].end(), std::greater<>());
    auto &table = s.tables[side][static_cast<std::size_t>(roadway)];
    for (int32_t slope : slopes[side]) {
      std::vector<Pt> pts = ProfilePoints(list, slope / 10000.0, side, first);
      CleanBackwardSteps(pts);
      if (!pts.empty() && pts.back().x >= kSuperNone * 0.5) {
        if (pts.size() >= 2 && pts[pts.size() - 2].x >= end)
          pts.pop_back();
        else
          pts.back().x = end;
      }
      table.push_back(SuperSlope{slope, {}});
      Wendrel &profile = table.back().profile;
      WDRL_InitializeWendrel(&profile);
      if (!MakeProfile(pts, list, profile))
        throw std::bad_alloc();
    }
  }
}

} // namespace

SuperSession::~SuperSession() { FreeTables(*this); }

void super_CloseSuper(SuperSession &s) {
  FreeTables(s);
  s.lists.clear();
  s.road = -1;
}

int super_OpenSuper(SuperSession &s, int road, int32_t *error) {
  super_CloseSuper(s);
  RoadDesign *d = road_Get();
  if (!d || road < 0 || static_cast<std::size_t>(road) >= d->roads.size())
    return 0;
  s.road = road;
  const Road &r = d->roads[static_cast<std::size_t>(road)];
  if (!(d->settings.flags & (1u << 7)) || r.roadways.empty())
    return 1;
  try {
    const std::size_t n = r.roadways.size();
    s.lists.resize(n);
    s.tables[0].resize(n);
    s.tables[1].resize(n);
    for (int w = 0; w < static_cast<int>(n); ++w)
      if (!r.roadways[static_cast<std::size_t>(w)].supers.empty())
        BuildRoadway(s, road, w);
  } catch (const std::bad_alloc &) {
    super_CloseSuper(s);
    if (error)
      *error = 1;
    return 0;
  }
  return 1;
}

int super_GetNumberSuperSlopes(const SuperSession &s, int roadway, int *left, int *right) {
  if (roadway < 0 || static_cast<std::size_t>(roadway) >= s.tables[0].size())
    return 0;
  if (left)
    *left = static_cast<int>(s.tables[0][static_cast<std::size_t>(roadway)].size());
  if (right)
    *right = static_cast<int>(s.tables[1][static_cast<std::size_t>(roadway)].size());
  return 1;
}

int super_GetSuperSlope(const SuperSession &s, int roadway, int side, int n, int *slope) {
  if (side < 0 || side > 1 || roadway < 0 ||
      static_cast<std::size_t>(roadway) >= s.tables[side].size())
    return 0;
  const auto &table = s.tables[side][static_cast<std::size_t>(roadway)];
  if (n < 0 || static_cast<std::size_t>(n) >= table.size())
    return 0;
  if (slope)
    *slope = table[static_cast<std::size_t>(n)].slope;
  return 1;
}

const SuperSlope *super_FindSlope(const SuperSession &s, int roadway, int side, int slope) {
  if (side < 0 || side > 1 || roadway < 0 ||
      static_cast<std::size_t>(roadway) >= s.tables[side].size())
    return nullptr;
  const auto &table = s.tables[side][static_cast<std::size_t>(roadway)];
  // Sorted by decreasing slope.
  const auto it = std::lower_bound(table.begin(), table.end(), slope,
                                   [](const SuperSlope &e, int32_t v) { return e.slope > v; });
  return it != table.end() && it->slope == slope ? &*it : nullptr;
}

int super_LookupSlope(SuperSession &s, double normal, double length, int roadway, int side,
                      double *slope, int32_t *error) {
  const auto key = static_cast<int32_t>(std::lround(normal * 10000.0));
  const SuperSlope *e = super_FindSlope(s, roadway, side, key);
  if (!e) {
    // A slope the tables lack: the session is built again once.
    const int road = s.road;
    int32_t failed = 0;
    super_OpenSuper(s, road, &failed);
    if (failed) {
      if (error)
        *error = failed;
      return 0;
    }
    e = super_FindSlope(s, roadway, side, key);
    if (!e)
      return 0;
  }
  const GEO_Point at{length, 0};
  GEO_Point hit{};
  WendrelNode *node = nullptr;
  int exact = 0;
  if (!WDRL_LocateXWendrel(&e->profile, &at, &node, &hit, &exact))
    return 0;
  if (slope)
    *slope = hit.y;
  return std::fabs(hit.y - normal) > kTol ? 1 : 0;
}

int super_GetSuperReportPolys(int road, int roadway, std::vector<Wendrel> out[2],
                              int32_t *error) {
  SuperSession s;
  if (!super_OpenSuper(s, road, error) || roadway < 0 ||
      static_cast<std::size_t>(roadway) >= s.lists.size())
    return 0;
  const auto &list = s.lists[static_cast<std::size_t>(roadway)];
  auto typeAfter = [&](double x) {
    for (const SuperNode &n : list)
      if (n.length >= x + kTol)
        return super_NodeTypeName(n.type);
    return super_NodeTypeName(-1);
  };
  auto isParabola = [](const WendrelNode *n) {
    return n && n->next && Class(n) == WDRL_CLASS_PARABOLA && n->curve;
  };
  try {
    for (int side = 0; side < 2; ++side)
      for (const SuperSlope &e : s.tables[side][static_cast<std::size_t>(roadway)]) {
        out[side].emplace_back();
        Wendrel &w = out[side].back();
        WDRL_InitializeWendrel(&w);
        int failed = 0;
        WDRL_CopyWendrel(&w, &e.profile, &failed);
        for (WendrelNode *n = w.first; n && !failed; n = n->next) {
          std::string text;
          if (isParabola(n))
            text = std::string("BC\t") + typeAfter(n->curve->point.x);
          else if (isParabola(n->prev))
            text = std::string("EC\t") + typeAfter(n->prev->curve->point.x);
          else
            text = std::string("PI\t") + typeAfter(n->point.x);
          WDRL_PutDescriptionNodeWendrel(n, text.c_str(), &failed);
        }
        if (failed)
          throw std::bad_alloc();
      }
  } catch (const std::bad_alloc &) {
    for (auto *side = out; side != out + 2; ++side) {
      for (Wendrel &w : *side)
        WDRL_DeleteWendrel(&w);
      side->clear();
    }
    if (error)
      *error = 1;
    return 0;
  }
  return 1;
}

// ---- Superelevated SITs

namespace {

int Sign(double v) { return v > kTol ? 1 : v < -kTol ? -1 : 0; }

int SlotOf(Xsection &x, int roadway) {
  for (std::size_t i = 0; i < x.roadways.size(); ++i)
    if (x.roadways[i].roadway == roadway)
      return static_cast<int>(i);
  return -1;
}

Wendrel *SitWendrel(Xsection &x, const Sit &sit) { return xs_GetSitWendrel(x, sit.sequence); }

bool Closed(const Wendrel *w) {
  return std::fabs(w->first->point.x - w->last->point.x) < kTol &&
         std::fabs(w->first->point.y - w->last->point.y) < kTol;
}

void Lift(Wendrel *w, WendrelNode *from, double dy) {
  const GEO_Point3d by{0, dy, 0};
  if (w && from)
    WDRL_TranslateWendrel(w, from, w->last, &by);
}

// Moves node `from` of SIT `index`'s Wendrel, the nodes after it and the later SITs of the list.
void MoveFrom(Xsection &x, std::vector<Sit> &sits, int count, int index, Wendrel *w,
              WendrelNode *from, double dy) {
  Lift(w, from, dy);
  const int end = std::min(count, static_cast<int>(sits.size()));
  for (int i = index + 1; i < end; ++i)
    if (Wendrel *later = SitWendrel(x, sits[static_cast<std::size_t>(i)]))
      Lift(later, later->first, dy);
}

// Gives the segment starting at `a` the outward slope g; the change made.
double SetSlope(Xsection &x, std::vector<Sit> &sits, int count, int index, Wendrel *w,
                WendrelNode *a, double outward, double g) {
  const double dx = outward * (a->next->point.x - a->point.x);
  const double dy = dx * g + a->point.y - a->next->point.y;
  MoveFrom(x, sits, count, index, w, a->next, dy);
  return dy;
}

// The outward slope of the first (or last) segment of an open Wendrel; false without one.
bool EndSlope(const Wendrel *w, double outward, bool last, double *slope) {
  if (!w || !w->first || !w->first->next || Closed(w))
    return false;
  const WendrelNode *a = last ? w->last->prev : w->first;
  const double dx = outward * (a->next->point.x - a->point.x);
  if (std::fabs(dx) < kTol)
    return false;
  *slope = (a->next->point.y - a->point.y) / dx;
  return true;
}

struct NodeValues {
  double rate = 0, upper = 0, lower = 0;
};

// The rate for s_p and the limits of node i of the list at length L.
NodeValues ValuesAt(const std::vector<SuperNode> &list, std::size_t i, double L, double sp) {
  auto own = [&](const SuperNode &n) {
    return NodeValues{sp > 0 ? n.value9 : n.value10, n.value17, n.value16};
  };
  NodeValues v = own(list[i]);
  if (i == 0)
    return v;
  const SuperNode &node = list[i], &prev = list[i - 1];
  const NodeValues p = own(prev);
  if (node.type == SUPER_COMPOUND && node.length - prev.length > kTol) {
    const double f = (L - prev.length) / (node.length - prev.length);
    v.rate = p.rate + f * (v.rate - p.rate);
    v.upper = p.upper + f * (v.upper - p.upper);
    v.lower = p.lower + f * (v.lower - p.lower);
  } else if (node.type == SUPER_REVERSE && std::fabs(node.rateEnd - node.rateStart) > kTol) {
    // The line from the previous rate to this node's crosses 0 here.
    const double zero = prev.length + (0 - node.rateStart) * (node.length - prev.length) /
                                          (node.rateEnd - node.rateStart);
    if (L > zero)
      v = p;
  }
  return v;
}

} // namespace

int super_MatchSitStart(Xsection &x, const std::vector<Sit> &other, const Wendrel *w) {
  if (!w || !w->first)
    return -1;
  for (std::size_t i = 0; i < other.size(); ++i) {
    const Wendrel *o = SitWendrel(x, other[i]);
    if (o && o->first && std::fabs(o->first->point.x - w->first->point.x) < kTol)
      return static_cast<int>(i);
  }
  return -1;
}

double super_ShapeMaxSlope(const Wendrel *w, int list) {
  double best = 0;
  const double outward = list == 0 ? -1 : 1;
  for (const WendrelNode *n = w ? w->first : nullptr; n && n->next; n = n->next) {
    const double dx = outward * (n->next->point.x - n->point.x);
    if (std::fabs(dx) > kTol) {
      const double g = (n->next->point.y - n->point.y) / dx;
      if (std::fabs(g) > std::fabs(best))
        best = g;
    }
  }
  return best;
}

int super_ApplyToSit(SuperSession &s, int road, int roadway, int list, std::vector<Sit> &sits,
                     int count, int index, Xsection &x, int side, int waits, int32_t *error) {
  RoadDesign *d = road_Get();
  const Roadway *way = RoadwayAt(road, roadway);
  if (!d || !way || !(d->settings.flags & (1u << 7)) || list < 0 || list > 1 || side < 0 ||
      side > 1 || index < 0 || index >= count || index >= static_cast<int>(sits.size()) ||
      roadway >= static_cast<int>(s.lists.size()) ||
      s.lists[static_cast<std::size_t>(roadway)].empty())
    return 0;
  const int slot = SlotOf(x, roadway);
  if (slot < 0)
    return 0;
  const RoadwaySlot &rs = x.roadways[static_cast<std::size_t>(slot)];
  double length = rs.station;
  road_StationToLengthHal(way->hal, rs.station, rs.zone, &length);
  const double factor =
      std::fabs(x.skew) > kTol ? 1 / std::cos(x.skew * 3.14159265358979323846 / 180) : 1.0;
  const double outward = list == 0 ? -1 : 1;
  const Sit &sit = sits[static_cast<std::size_t>(index)];
  Wendrel *w = SitWendrel(x, sit);
  const int code = SuperCode(sit);

  if (code == 2) {
    if (!w || !w->first || Closed(w))
      return 0;
    for (WendrelNode *n = w->first; n && n->next; n = n->next) {
      const double dx = outward * (n->next->point.x - n->point.x);
      if (std::fabs(dx) <= kTol)
        continue;
      const double g = (n->next->point.y - n->point.y) / dx * factor;
      double slope = 0;
      if (std::fabs(g) < 1 && super_LookupSlope(s, g, length, roadway, list, &slope, error))
        s.levelChange[side] += SetSlope(x, sits, count, index, w, n, outward, slope);
    }
    return 0;
  }

  // The SIT before, or for the first SIT the one of the other list it joins.
  std::vector<Sit> *sitsP = &sits;
  int p = index - 1;
  if (index == 0) {
    if (list == 0 && waits < 2)
      return 1;
    std::vector<Sit> *other = xs_GetSitList(x, slot, side, 1 - list);
    if (!other || other->empty())
      return 1;
    p = side == 1 ? super_MatchSitStart(x, *other, w) : 0;
    if (p < 0)
      return 1;
    sitsP = other;
    if (SuperCode((*other)[static_cast<std::size_t>(p)]) != 2)
      return 0;
  } else if (SuperCode(sits[static_cast<std::size_t>(p)]) != 2 && code != 1 && code != 3 &&
             code != 4 && code != 6) {
    return 0;
  }
  const Wendrel *wp = SitWendrel(x, (*sitsP)[static_cast<std::size_t>(p)]);
  const double outwardP = sitsP == &sits ? outward : -outward;
  double sp = 0, sc = 0;
  if (!EndSlope(wp, outwardP, true, &sp) || !EndSlope(w, outward, false, &sc))
    return 0;
  const auto &nodes = s.lists[static_cast<std::size_t>(roadway)];
  std::size_t at = 0;
  while (at + 1 < nodes.size() && nodes[at].length < length)
    ++at;
  const NodeValues v = ValuesAt(nodes, at, length, sp);

  if (code == 7) {
    if (!w || !w->first || !w->first->next || !w->first->next->next ||
        w->first->next->next->next)
      return 0;
    double q = 0, second = 0;
    if (sp - v.rate <= v.upper) {
      if (sp < sc)
        q = sp;
      else if (sp - sc <= v.rate)
        return 0;
      else
        q = sp - v.rate;
      second = q;
    } else {
      q = std::fabs(v.rate) < std::fabs(sp + v.upper) ? sp - v.rate : -v.upper;
      second = -q;
    }
    SetSlope(x, sits, count, index, w, w->first, outward, q);
    WendrelNode *b = w->first->next;
    if (std::fabs(b->next->point.x - b->point.x) >= kTol)
      SetSlope(x, sits, count, index, w, b, outward, second);
    return 0;
  }

  double T = kSuperNone;
  const double gap = std::fabs(sp - sc);
  switch (code) {
  case 0:
  case 3:
    if (code == 0 && !nodes[at].bit3)
      break;
    if (Sign(sp) != Sign(sc)) {
      T = v.rate;
      if (std::fabs(T) > gap)
        T = kSuperNone;
    } else if (std::fabs(sc) < std::fabs(sp)) {
      T = 0;
    }
    break;
  case 1:
    T = std::fabs(v.rate) <= gap ? v.rate : kSuperNone;
    break;
  case 4:
  case 6: {
    const double mp = super_ShapeMaxSlope(wp, sitsP == &sits ? list : 1 - list);
    const double mc = super_ShapeMaxSlope(w, list);
    T = index == 0 ? mp + mc : mp - mc;
    if (code == 6 && sp < -kTol && sp < sc)
      T = 0;
    if (sp - T > v.upper)
      T = sp - v.upper;
    else if (code == 4 && sp - T < v.lower)
      T = sp - v.lower;
    break;
  }
  default:
    break;
  }
  if (T >= kSuperNone || std::fabs(T) > gap)
    return 0;
  if (sp < sc && Sign(sp) * Sign(T) == -1)
    T = -T;
  SetSlope(x, sits, count, index, w, w->first, outward, sp - T);
  return 0;
}

void super_AdjustSideLevel(SuperSession &s, int road, int roadway, Xsection &x, int slot) {
  const Roadway *way = RoadwayAt(road, roadway);
  RoadwaySlot *rs = xs_GetRoadwaySlot(x, slot);
  const double sums[2] = {s.levelChange[0], s.levelChange[1]};
  s.levelChange[0] = s.levelChange[1] = 0;
  if (!way || !rs || roadway < 0 || roadway >= static_cast<int>(s.lists.size()))
    return;
  double length = rs->station;
  road_StationToLengthHal(way->hal, rs->station, rs->zone, &length);
  int side = -1;
  for (const SuperNode &n : s.lists[static_cast<std::size_t>(roadway)])
    if (n.length < length)
      side = n.side;
  if (side < 0 || std::fabs(sums[side]) <= kTol)
    return;
  for (int list = 0; list < 2; ++list)
    for (const Sit &sit : rs->sides[side].sits[list])
      if (Wendrel *w = SitWendrel(x, sit))
        Lift(w, w->first, -sums[side]);
}

// ---- Profile records

namespace {

// A pline record of one profile (y scaled by `yScale` through the edit transform) named
// `name`, its normal slope in percent after the begin station; the record, 0 on failure.
int32_t ProfileRecord(const SuperSlope &e, const std::string &name, int layer, int colour,
                      int linetype, double yScale, int group, int32_t *error) {
  Wendrel copy;
  WDRL_InitializeWendrel(&copy);
  int failed = 0;
  WDRL_CopyWendrel(&copy, &e.profile, &failed);
  if (failed) {
    WDRL_DeleteWendrel(&copy);
    *error = 1;
    return 0;
  }
  int32_t err = 0;
  const int32_t rec = polyrec_WendrelToRec(0, nullptr, 0, 0, 0, &copy, corvex::PLINE, layer,
                                           colour, linetype, &err);
  WDRL_DeleteWendrel(&copy);
  if (err || rec <= 0) {
    *error = err ? err : 1;
    return 0;
  }
  if (yScale != 1) {
    edit_SetTransform(0, corvex::XF_SCALE, 0, 0, 0, 0, 0, 0, 1, yScale, 1, 0);
    edit_TransformRec(rec, 1, &err);
  }
  RecordBody *b = rec_GetBody(rec);
  if (err || !b || b->Type() != corvex::PLINE || rec_PutName(rec, name.c_str(), &err) != 1 ||
      err) {
    *error = err ? err : 1;
    return 0;
  }
  b = rec_GetBody(rec);
  static_cast<PlineBody *>(b)->elevation = e.slope * 0.01;
  if (group >= 0)
    b->h.group = static_cast<uint16_t>(group);
  return rec;
}

const char *const kSideNames[2] = {"SuperLeft", "SuperRight"};

} // namespace

int super_DisplayDiagnostic(int road, int32_t *error) {
  int32_t failed = 0;
  SuperSession s;
  if (!super_OpenSuper(s, road, &failed) || failed) {
    if (error)
      *error = failed ? failed : 1;
    return 0;
  }
  const int layer = layer_Table() ? layer_Table()->currentLayer : 0;
  int colour = 0, pointColour = 0, linetype = 0;
  layer_GetRecordStyle(layer, &colour, &pointColour, &linetype);
  for (int side = 0; side < 2; ++side)
    for (const auto &table : s.tables[side])
      for (const SuperSlope &e : table)
        if (!ProfileRecord(e, kSideNames[side], layer, colour, linetype, 1, -1, &failed)) {
          if (error)
            *error = failed;
          return 0;
        }
  return 1;
}

int super_SuperSlopeToRec(SuperSession &s, int road, int roadway, int mode, int slope,
                          int layer, int32_t *error) {
  RoadDesign *d = road_Get();
  if (!d || road < 0 || static_cast<std::size_t>(road) >= d->roads.size() || mode < 0 ||
      mode > 2)
    return 0;
  int32_t failed = 0;
  if (s.road != road && (!super_OpenSuper(s, road, &failed) || failed)) {
    if (error)
      *error = failed ? failed : 1;
    return -1;
  }
  char layerName[17] = {};
  int colour = 0, pointColour = 0, linetype = 0, selectable = 0, lock = 0, on = 0, linked = 0,
      pen = 0;
  layer_GetInfo(layer, layerName, &colour, &pointColour, &linetype, &selectable, &lock, &on,
                &linked, &pen);
  const Road &r = d->roads[static_cast<std::size_t>(road)];
  int made = 0;
  for (std::size_t w = 0; w < s.lists.size() && w < r.roadways.size(); ++w) {
    if (mode == 1 && static_cast<int>(w) != roadway)
      continue;
    const Roadway &way = r.roadways[w];
    int group = -1;
    if (way.hal >= 0 && static_cast<std::size_t>(way.hal) < d->hals.size())
      group = d->hals[static_cast<std::size_t>(way.hal)].recordIndex;
    std::vector<int32_t> wanted;
    if (mode == 0)
      for (const Super &rec : way.supers)
        wanted.push_back(static_cast<int32_t>(std::lround(rec.values[7] * 100.0)));
    else if (mode == 1)
      wanted.push_back(slope);
    for (int side = 0; side < 2; ++side) {
      const std::string name = std::string(way.name) + " - " + kSideNames[side];
      for (const SuperSlope &e : s.tables[side][w]) {
        if (mode != 2 && std::find(wanted.begin(), wanted.end(), e.slope) == wanted.end())
          continue;
        if (!ProfileRecord(e, name, layer, colour, linetype, 100, group, &failed)) {
          if (error)
            *error = failed;
          return -1;
        }
        ++made;
      }
    }
  }
  return made;
}
