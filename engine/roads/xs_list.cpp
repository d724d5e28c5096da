// The open cross-section station list: its sources, opening and closing, finding a station,
// and the saved cross sections of a road.
#include <algorithm>
#include <cmath>
#include <new>

#include "core/records/rec.h"
#include "roads/alignments.h"
#include "roads/road_tables.h"
#include "roads/super.h"
#include "roads/xline.h"
#include "roads/xsection.h"

namespace {

using corvex::kRoadTol;

constexpr double kEmptyThreshold = 10000000.0; // the template threshold of an empty list
constexpr double kBeforeTemplate = 0.0002;      // the section just before a template change
constexpr double kHalAloneExtension = 10000.0;

XsStationList *List() {
  RoadDesign *d = road_Get();
  return d ? &d->stationList : nullptr;
}

// Null for an index that fails road_CheckRoadIndex; callers pass -1 to mean no road.
Road *RoadAt(int road) {
  RoadDesign *d = road_Get();
  return d && road_CheckRoadIndex(road) == 0 ? &d->roads[static_cast<std::size_t>(road)]
                                             : nullptr;
}

// Lengths closer than kRoadTol are one position. Insertion goes through this test, so sources that
// meet at a place share a node.
bool Matches(const XsectionNode &n, double length) {
  return std::fabs(length - n.length) < kRoadTol;
}

// The saved index of every node after `from` that holds one moves by `by` (those above `floor`).
void ShiftSaved(XsStationList &l, std::size_t from, int by, int floor) {
  // Keeps the nodes in step after a section is inserted into or erased from the road's sections.
  // With by 1 and floor -1, saved indexes -1, 2 and 3 become -1, 3 and 4: a node without a saved
  // section stays as it is.
  for (std::size_t i = from; i < l.nodes.size(); ++i) {
    int32_t &s = l.nodes[i].index[kXsSaved];
    if (s > floor)
      s += by;
  }
}

// The length of a station on the list's HAL; false when it cannot be placed.
bool LengthOf(const XsStationList &l, double station, int zone, double *length) {
  // The result goes through v so that *length is untouched on failure; the nearest search in
  // xs_FindXsection relies on this to fall back on the node's own length.
  double v = station;
  if (road_StationToLengthHal(l.hal, station, zone, &v) != 0)
    return false;
  *length = v;
  return true;
}

// A station that cannot be placed on the HAL gives 0 without setting *error, so the source is just
// left out of the list and opening goes on.
int32_t AddAt(XsStationList &l, double station, int zone, int kind, int index, int32_t *error) {
  double length = 0;
  if (!LengthOf(l, station, zone, &length))
    return 0;
  return xs_AddStation(l, length, station, zone, kind, index, error);
}

// Tries every record number up to the high-water mark. The number itself becomes the node's index,
// so cross-line indexes start at 1, while saved, skip and template indexes start at 0.
void AddXlines(XsStationList &l, int32_t *error) {
  const int32_t n = rec_HighWater();
  for (int32_t r = 1; r <= n && !*error; ++r) {
    if (!xs_IsXline(r))
      continue;
    double length = 0, station = 0;
    int zone = 1, found = 0;
    xs_XlineStation(r, &length, &station, &zone, &found, error);
    if (found && !*error)
      xs_AddStation(l, length, station, zone, kXsXline, r, error);
  }
}

void AddTemplateStations(XsStationList &l, const Road &road, int32_t *error) {
  // Taken before any template is added, so it is the first position given by another source. If
  // that is 100, template 3 at 500 adds a node at 500 with index 3 and one at 499.9998 with index
  // 2, while a template at 50 adds only its own. An empty list sets the bar so high that in
  // practice no node before a template is added.
  const double threshold = l.nodes.empty() ? kEmptyThreshold : l.nodes.front().length;
  for (std::size_t i = 0; i < road.templates.size() && !*error; ++i) {
    const Template &t = road.templates[i];
    double length = 0;
    if (!LengthOf(l, t.station, t.zone, &length))
      continue;
    const int index = static_cast<int>(i);
    xs_AddStation(l, length, t.station, t.zone, kXsTemplate, index, error);
    // The node before template i shows template i - 1, so template 0 has none.
    if (!*error && index >= 1 && length - kBeforeTemplate >= threshold)
      xs_AddStation(l, length - kBeforeTemplate, t.station - kBeforeTemplate, t.zone,
                    kXsTemplate, index - 1, error);
  }
}

// The HAL's Wendrel built afresh (an earlier opening of the HAL alone extended it).
Wendrel *BuildHal(int hal, int32_t *error) {
  road_FreeHalWendrel(hal);
  return road_GetHalWendrel(hal, error);
}

} // namespace

void XsSuperHandle::Reset() {
  // A second call does nothing, because s_ is cleared. The session has to be closed before it is
  // deleted.
  if (!s_)
    return;
  super_CloseSuper(*s_);
  delete s_;
  s_ = nullptr;
}

// ---- The list

int xs_FindNode(XsStationList &l, double length, int *after) {
  *after = -1;
  const int n = static_cast<int>(l.nodes.size());
  if (n == 0)
    return -1;
  // The search starts where the last one ended and walks towards the length, which keeps stepping
  // along the list cheap. A current outside the list falls back to 0.
  int i = l.current >= 0 && l.current < n ? l.current : 0;
  auto at = [&](int k) -> const XsectionNode & { return l.nodes[static_cast<std::size_t>(k)]; };
  if (at(i).length <= length || Matches(at(i), length)) {
    for (; i < n; ++i) {
      // The match is tested before the greater-than, since a node slightly above the length,
      // within tolerance, is still a match.
      if (Matches(at(i), length)) {
        l.current = i;
        return i;
      }
      if (at(i).length > length)
        break;
    }
    *after = i - 1; // the node before the greater one, or the last
  } else {
    for (; i >= 0; --i) {
      if (Matches(at(i), length)) {
        l.current = i;
        return i;
      }
      if (at(i).length < length)
        break;
    }
    *after = i; // -1: the head
  }
  // A miss leaves current on the neighbour before the length. With nodes at 10, 20 and 30, looking
  // for 25 gives *after 1, and looking for 5 gives *after -1 and current 0.
  l.current = *after >= 0 ? *after : 0;
  return -1;
}

// Keeps the list sorted by length. Gives 1 when a node was added or a free slot in an existing one
// was filled; 0 when the kind is unknown, the slot is already taken or memory runs out, and only
// the last sets *error.
int xs_AddStation(XsStationList &l, double length, double station, int zone, int kind,
                  int index, int32_t *error) {
  if (kind < 0 || kind >= kXsSources)
    return 0;
  int after = -1;
  const int found = xs_FindNode(l, length, &after);
  if (found >= 0) {
    XsectionNode &node = l.nodes[static_cast<std::size_t>(found)];
    if (node.index[kind] >= 0)
      return 0;
    // The node keeps its length but takes the station and zone of the newest source.
    node.index[kind] = index;
    node.station = station;
    node.zone = zone;
    return 1;
  }
  XsectionNode node;
  node.length = length;
  node.station = station;
  node.zone = zone;
  node.index[kind] = index;
  try {
    l.nodes.insert(l.nodes.begin() + (after + 1), node);
  } catch (const std::bad_alloc &) {
    *error = 1;
    return 0;
  }
  // Either way of adding leaves current on the node concerned, and xs_SaveXsection counts on that
  // to find the nodes after it.
  l.current = after + 1;
  return 1;
}

// Fills the list in a fixed order: cross lines, saved sections, skips, templates. Without a road
// it stops after the cross lines and still gives 1. A 0 with *error 0 means that there is no road
// design.
int xs_OpenXsections(int hal, int road, int32_t *error) {
  *error = 0;
  XsStationList *l = List();
  if (!l)
    return 0;
  // Whatever an earlier opening left behind is dropped before the list is filled again.
  road_FreeSurfaceModels();
  xs_InitStationList(*l);
  road_DeleteWarnings();
  if (road_CheckHalIndex(hal) == 0) {
    l->hal = hal;
    Wendrel *w = BuildHal(hal, error);
    if (!w)
      return *error ? 0 : 1;
    if (!RoadAt(road) && w->first) {
      // A HAL alone: visible from end to end and, unless splined, reaching on.
      WDRL_PutVisibleWendrel(w->first, w->last, 1);
      if (!WDRL_SplinedWendrel(w)) {
        double begin = w->first->station, end = w->last->station;
        WDRL_ExtendWendrel(w, kHalAloneExtension, &begin, &end);
      }
    }
    AddXlines(*l, error);
    if (*error)
      return 0;
  }
  Road *r = RoadAt(road);
  if (!r)
    return 1;
  l->road = road;
  // The road's own HAL is used when the caller gave no valid one.
  if (l->hal < 0) {
    l->hal = r->hal;
    BuildHal(l->hal, error);
  }
  if (!road_GetHalWendrel(l->hal, error))
    return *error ? 0 : 1;
  for (std::size_t j = 0; j < r->sections.size() && !*error; ++j)
    AddAt(*l, r->sections[j].station, r->sections[j].zone, kXsSaved, static_cast<int>(j), error);
  for (std::size_t k = 0; k < r->skips.size() && !*error; ++k) {
    // A skip gives two nodes, one at each end, both holding the same skip index.
    const Skip &s = r->skips[k];
    AddAt(*l, s.beginStation, s.beginZone, kXsSkip, static_cast<int>(k), error);
    if (!*error)
      AddAt(*l, s.endStation, s.endZone, kXsSkip, static_cast<int>(k), error);
  }
  // Templates come last because their threshold reads the first node left by the other sources.
  if (!*error && (road_Get()->settings.flags & 0x100u))
    AddTemplateStations(*l, *r, error);
  if (*error)
    return 0;
  auto *session = new (std::nothrow) SuperSession;
  if (!session) {
    *error = 1;
    return 0;
  }
  // The list's handle takes the session before it is opened, so a failed opening needs no delete
  // here.
  l->super.Take(session);
  return super_OpenSuper(*session, road, error) && !*error ? 1 : 0;
}

void xs_CloseXsections() {
  RoadDesign *d = road_Get();
  if (!d)
    return;
  road_DeleteWarnings();
  xs_InitStationList(d->stationList);
  road_FreeSurfaceModels();
  // Frees the Wendrels of every HAL and VAL in the design, not only of the one opened, so no
  // pointer to them may be kept across this call.
  for (int i = 0; i < static_cast<int>(d->hals.size()); ++i)
    road_FreeHalWendrel(i);
  for (int i = 0; i < static_cast<int>(d->vals.size()); ++i)
    road_FreeValWendrel(i);
}

int xs_NumberXsections() {
  const XsStationList *l = List();
  return l ? static_cast<int>(l->nodes.size()) : 0;
}

// The session still belongs to the list: the caller must not delete it or keep it after the list
// is closed.
SuperSession *xs_GetSuperSession() {
  const XsStationList *l = List();
  return l ? l->super.get() : nullptr;
}

// The mode picks the node: 0 before, 1 at or before, 2 exact, 3 nearest, 4 at or after, 5 after.
// With nodes at 10, 20 and 30, a search from 24 gives 20 for modes 0, 1 and 3, 30 for modes 4 and
// 5 and nothing for mode 2. Station and zone are input and output, so repeated calls with mode 5
// walk the list.
int xs_FindXsection(int mode, double *station, int *zone, double *length, int *xline,
                    int *saved, int *skip, int *templateIndex) {
  XsStationList *l = List();
  if (!l || l->nodes.empty())
    return 0;
  double at = 0;
  if (!LengthOf(*l, *station, *zone, &at))
    return 0;
  int after = -1;
  const int match = xs_FindNode(*l, at, &after);
  const int n = static_cast<int>(l->nodes.size());
  // On a match the neighbours lie on both sides of it; on a miss, after and after + 1 enclose the
  // length. Before the first node this gives -1 and 0.
  const int before = match >= 0 ? match - 1 : after;
  const int next = match >= 0 ? match + 1 : after + 1;
  int pick = -1;
  switch (mode) {
  case 0: pick = before; break;
  case 1: pick = match >= 0 ? match : before; break;
  case 2: pick = match; break;
  case 3:
    if (match >= 0) {
      pick = match;
    } else if (before < 0) {
      pick = 0;
    } else if (next >= n) {
      pick = n - 1;
    } else {
      // Lengths recomputed from the nodes' stations; a tie takes the node before.
      const XsectionNode &b = l->nodes[static_cast<std::size_t>(before)];
      const XsectionNode &a = l->nodes[static_cast<std::size_t>(next)];
      double lb = b.length, la = a.length;
      LengthOf(*l, b.station, b.zone, &lb);
      LengthOf(*l, a.station, a.zone, &la);
      pick = std::fabs(la - at) < std::fabs(at - lb) ? next : before;
    }
    break;
  case 4: pick = match >= 0 ? match : next; break;
  case 5: pick = next; break;
  default: return 0;
  }
  // There is no node on that side. The outputs are left as they were, so a caller's loop ends with
  // its last values intact.
  if (pick < 0 || pick >= n)
    return 0;
  const XsectionNode &node = l->nodes[static_cast<std::size_t>(pick)];
  *station = node.station;
  *zone = node.zone;
  *length = node.length;
  *xline = node.index[kXsXline];
  *saved = node.index[kXsSaved];
  *skip = node.index[kXsSkip];
  *templateIndex = node.index[kXsTemplate];
  // Finding a node also moves the road's current section, from which xs_FindSavedXsection starts
  // its search.
  if (node.index[kXsSaved] >= 0)
    if (Road *r = RoadAt(l->road))
      r->currentSection = node.index[kXsSaved];
  return 1;
}

// ---- Saved sections

int xs_FindSavedXsection(int road, double length, int *index) {
  *index = 0;
  // On a miss *index is the place where a new section keeps the order. With sections at 10, 20 and
  // 30, length 25 gives 2, 5 gives 0 and 35 gives 3, one past the end.
  Road *r = RoadAt(road);
  if (!r)
    return 0;
  const int n = static_cast<int>(r->sections.size());
  auto lengthOf = [&](int k) {
    const SavedXsection &s = r->sections[static_cast<std::size_t>(k)];
    // A station that cannot be converted stands in for its own length.
    double v = s.station;
    road_StationToLengthHal(r->hal, s.station, s.zone, &v);
    return v;
  };
  int i = r->currentSection >= 0 && r->currentSection < n ? r->currentSection : 0;
  if (n == 0)
    return 0;
  if (lengthOf(i) <= length + kRoadTol) {
    for (; i < n; ++i) {
      const double v = lengthOf(i);
      if (std::fabs(v - length) < kRoadTol) {
        *index = i;
        return 1;
      }
      if (v > length)
        break;
    }
    *index = i;
  } else {
    for (; i >= 0; --i) {
      const double v = lengthOf(i);
      if (std::fabs(v - length) < kRoadTol) {
        *index = i;
        return 1;
      }
      if (v < length)
        break;
    }
    *index = i + 1;
  }
  return 0;
}

// Gives the index of the section at the station, old or new, or -1. An insertion moves the later
// sections up by one, but the open station list is not told here; xs_SaveXsection does that.
int xs_AddSavedXsection(int road, double station, int zone, int *made, int32_t *error) {
  *made = 0;
  Road *r = RoadAt(road);
  if (!r)
    return -1;
  double length = station;
  if (road_StationToLengthHal(r->hal, station, zone, &length) != 0)
    return -1;
  int index = 0;
  if (!xs_FindSavedXsection(road, length, &index)) {
    SavedXsection s;
    s.station = station;
    s.zone = zone;
    try {
      r->sections.insert(r->sections.begin() + index, std::move(s));
    } catch (const std::bad_alloc &) {
      *error = 1;
      return -1;
    }
    *made = 1;
  }
  r->currentSection = index;
  return index;
}

// Gives the number of points stored, so 0 can also mean that no surface was modified or that the
// changes only removed lists.
int xs_SaveXsection(int road, Xsection &x, int32_t *error) {
  *error = 0;
  Road *r = RoadAt(road);
  if (!r)
    return 0;
  int made = 0;
  const int j = xs_AddSavedXsection(road, x.station, static_cast<int>(x.zone), &made, error);
  if (j < 0)
    return 0;
  XsStationList *l = List();
  if (made && l && l->road == road) {
    double length = 0;
    int added = 0;
    if (LengthOf(*l, x.station, static_cast<int>(x.zone), &length)) {
      added = xs_AddStation(*l, length, x.station, static_cast<int>(x.zone), kXsSaved, j, error);
      // The sections from j on have moved up by one, and the nodes that hold them follow the new
      // one. With sections at 10 and 30, a new one at 20 becomes 1 and the node at 30 goes from 1
      // to 2.
      if (added)
        ShiftSaved(*l, static_cast<std::size_t>(l->current) + 1, 1, -1);
    }
    // Without a node for it the new section is taken out again, so the road and the list agree,
    // and the failure is reported even if no error was set.
    if (!added || *error) {
      r->sections.erase(r->sections.begin() + j);
      r->currentSection = -1;
      if (!*error)
        *error = 1;
      return 0;
    }
  }
  SavedXsection &saved = r->sections[static_cast<std::size_t>(j)];
  int stored = 0;
  for (std::size_t i = 0; i < x.surfaces.size(); ++i) {
    const Wendrel &w = x.surfaces[i];
    // An unmodified surface keeps the points saved for it earlier.
    if (!w.mod)
      continue;
    auto it = saved.lists.begin();
    while (it != saved.lists.end() && it->surface != static_cast<int32_t>(i))
      ++it;
    // Modified and now empty means the surface was cleared, so its stored list goes as well.
    if (!w.first) {
      if (it != saved.lists.end())
        saved.lists.erase(it);
      continue;
    }
    PointList points;
    road_WendrelToPointList(w, points, error);
    // Surfaces stored before the failure stay stored, and the count covers just those.
    if (*error)
      return stored;
    try {
      if (it == saved.lists.end()) {
        saved.lists.push_back(SectionSurfaceList{static_cast<int32_t>(i), std::move(points)});
        // Counted from the stored list, because points has been moved from.
        stored += static_cast<int>(saved.lists.back().points.size());
      } else {
        it->points = std::move(points);
        stored += static_cast<int>(it->points.size());
      }
    } catch (const std::bad_alloc &) {
      *error = 1;
      return stored;
    }
  }
  return stored;
}

void xs_DeleteXsection(double *station, int zone, int deleteXline, int deleteSaved) {
  XsStationList *l = List();
  double length = 0;
  if (!l || !LengthOf(*l, *station, zone, &length))
    return;
  int after = -1;
  const int i = xs_FindNode(*l, length, &after);
  if (i < 0)
    return;
  XsectionNode &node = l->nodes[static_cast<std::size_t>(i)];
  // Record numbers start at 1 and section indexes at 0, hence > 0 here and >= 0 for the saved
  // section.
  if (deleteXline && node.index[kXsXline] > 0) {
    int32_t error = 0;
    rec_MarkDeleted(node.index[kXsXline], &error);
    node.index[kXsXline] = -1;
  }
  if (deleteSaved && node.index[kXsSaved] >= 0) {
    if (Road *r = RoadAt(l->road)) {
      const int j = node.index[kXsSaved];
      if (j < static_cast<int>(r->sections.size()))
        r->sections.erase(r->sections.begin() + j);
      // With five sections, deleting 2 turns a current section of 3 into 2; 2 itself, and 4, which
      // is now past the end, become -1.
      if (r->currentSection >= static_cast<int>(r->sections.size()) || r->currentSection == j)
        r->currentSection = -1;
      else if (r->currentSection > j)
        --r->currentSection;
    }
    node.index[kXsSaved] = -1;
    // Later nodes follow the erased section down: after deleting 1, indexes 2 and 3 become 1 and
    // 2.
    ShiftSaved(*l, static_cast<std::size_t>(i) + 1, -1, 0);
  }
  // The node goes only when no source uses it any more. node refers into the vector and must not
  // be used after the erase; current moves to the node that took its place, or to the last one.
  if (!node.Used()) {
    l->nodes.erase(l->nodes.begin() + i);
    l->current = l->nodes.empty() ? -1 : std::min(i, static_cast<int>(l->nodes.size()) - 1);
  }
}
