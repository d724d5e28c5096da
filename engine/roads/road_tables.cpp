// Roads, roadways, skips, surfaces, materials, design warnings and the road settings word.
#include "roads/road_tables.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <new>
#include <strings.h>

#include "core/records/layer.h"
#include "core/runtime/host.h"
#include "roads/alignments.h"
#include "roads/haul.h"
#include "roads/road_refs.h"
#include "terrain/dtm.h"

using corvex::kRoadTol;

namespace {

// The sign is tested first, since a negative index would turn into a huge one in the cast.
template <class V> bool InRange(const V &v, int index) {
  return index >= 0 && static_cast<std::size_t>(index) < v.size();
}

// Null without a project or for an index outside the table, including -1. The pointer goes stale
// as soon as the road table grows or loses an entry.
Road *RoadAt(int road) {
  RoadDesign *d = road_Get();
  return d && InRange(d->roads, road) ? &d->roads[static_cast<std::size_t>(road)] : nullptr;
}

// A non-null result also proves that the road index is good, which lets callers use RoadAt(road)
// without a second test.
Roadway *RoadwayAt(int road, int roadway) {
  Road *r = RoadAt(road);
  return r && InRange(r->roadways, roadway) ? &r->roadways[static_cast<std::size_t>(roadway)]
                                            : nullptr;
}

// Layer names compare without regard to case, over at most kRoadNameChars characters, whereas
// road_FindByName is case-sensitive. A null `b` matches nothing.
bool SameLayer(const char *a, const char *b) {
  return b && strncasecmp(a, b, static_cast<std::size_t>(corvex::kRoadNameChars)) == 0;
}

RoadSurface *SurfaceAt(int road, int index) {
  std::vector<RoadSurface> &list = road_GetSurfaceArray(road);
  return InRange(list, index) ? &list[static_cast<std::size_t>(index)] : nullptr;
}

// Every surface of the project list and of every road's list.
template <class F> void ForEachSurface(RoadDesign &d, F &&f) {
  for (RoadSurface &s : d.projectSurfaces)
    f(s);
  for (Road &road : d.roads)
    for (RoadSurface &s : road.surfaces)
      f(s);
}

// road_GetSurfaceArray returns a reference and needs something to refer to without a project. It
// empties this list before each such return, so nothing put into it carries over.
std::vector<RoadSurface> g_noSurfaces; // the list of a project that is not there

} // namespace

// ---- Roads

int road_GetNumberRoad() {
  RoadDesign *d = road_Get();
  return d ? static_cast<int>(d->roads.size()) : 0;
}

int road_GetCurrentRoad() {
  RoadDesign *d = road_Get();
  return d ? d->currentRoad : -1;
}

int road_FindNameRoad(const char *name, int *index) {
  RoadDesign *d = road_Get();
  if (!d) {
    *index = 0;
    return 0;
  }
  return road_FindByName(d->roads, name, index);
}

// An unknown name leaves the current road as it was. road_Get() needs no test here, because the
// search succeeds only with a project.
int road_SetCurrentRoad(const char *name) {
  int index = -1;
  if (!road_FindNameRoad(name, &index))
    return 0;
  road_Get()->currentRoad = index;
  return 1;
}

// The name is the key: an existing road is edited in place and the current road stays, while a new
// name appends a road and makes it current.
int road_SaveRoad(const char *name, const char *description, int hal, int *index,
                  int32_t *error) {
  *error = 0;
  *index = -1;
  RoadDesign *d = road_Get();
  if (!d)
    return 0;
  int found = -1;
  if (road_FindNameRoad(name, &found)) {
    road_EditRoad(found, name, description, hal, error);
    *index = *error ? -1 : found;
    return *error ? 0 : 1;
  }
  try {
    d->roads.emplace_back();
  } catch (const std::bad_alloc &) {
    *error = 1;
    return 0;
  }
  const int made = static_cast<int>(d->roads.size()) - 1;
  d->currentRoad = made;
  road_EditRoad(made, name, description, hal, error);
  *index = made;
  return 1;
}

void road_EditRoad(int road, const char *name, const char *description, int hal,
                   int32_t *error) {
  *error = 0;
  Road *r = RoadAt(road);
  if (!r)
    return;
  road_PutName(r->name, name);
  r->hal = hal;
  try {
    // If this allocation fails, the new name and HAL stay in force and only the description is
    // emptied.
    r->description = description ? description : "";
  } catch (const std::bad_alloc &) {
    r->description.clear();
    *error = 1;
  }
}

int road_GetRoad(int road, char *name, std::string *description, int *hal, int *roadways,
                 int *sections, int *skips) {
  const Road *r = RoadAt(road);
  // The buffer must hold the whole name array, as all of it is copied for a road that exists. For
  // a bad index just the terminator is written.
  if (name)
    std::memcpy(name, r ? r->name : "", r ? sizeof r->name : 1);
  if (description)
    *description = r ? r->description : std::string();
  *hal = r ? r->hal : -1;
  *roadways = r ? static_cast<int>(r->roadways.size()) : 0;
  *sections = r ? static_cast<int>(r->sections.size()) : 0;
  *skips = r ? static_cast<int>(r->skips.size()) : 0;
  return r ? 1 : 0;
}

// The helpers called here find their data by road index, so the road itself must stay in the table
// until the very last step.
int road_DeleteRoad(int road) {
  RoadDesign *d = road_Get();
  Road *r = RoadAt(road);
  if (!r)
    return 0;
  // With the saved sections gone first, road_DeleteSurface below has no surface references left to
  // renumber.
  r->sections.clear();
  // Runs from the last roadway down so that the remaining indices stay valid. It must come before
  // the renumbering of ref1, since road_DeleteRoadway finds the points of each roadway by the old
  // road index.
  for (int w = static_cast<int>(r->roadways.size()) - 1; w >= 0; --w)
    road_DeleteRoadway(road, w);
  r->description.clear();
  r->skips.clear();
  r->sigpts.clear();
  // Significant points of any road may name a roadway of another road through ref1, so the points
  // of all roads have to follow the removal.
  for (Road &other : d->roads)
    for (Sigpt &p : other.sigpts)
      if (p.Kind() == corvex::kSigptRoadway)
        road_ShiftIndex32(&p.ref1, road);
  r->haulMaterials.clear();
  for (int m = static_cast<int>(r->massHauls.size()) - 1; m >= 0; --m)
    haul_DeleteMassHaul(road, m);
  for (int s = static_cast<int>(r->surfaces.size()) - 1; s >= 0; --s)
    road_DeleteSurface(road, s);
  r->templates.clear();
  road_EraseEntry(d->roads, d->currentRoad, road);
  return 1;
}

namespace {

// A station of HAL `from` located on HAL `to` through the normal at the station, moved by
// `from`'s offset there; the input stands when any step fails.
void LocateAcross(int from, int to, double station, int zone, double *outStation,
                  int *outZone) {
  *outStation = station;
  *outZone = zone;
  if (from == to)
    return;
  Wendrel *a = road_GetHalWendrel(from, nullptr);
  Wendrel *b = a ? road_GetHalWendrel(to, nullptr) : nullptr;
  double length = station;
  // A null `b` covers both Wendrels, since it is only fetched when `a` exists. A nonzero result
  // from the station conversions means failure.
  if (!b || road_StationToLengthHal(from, station, zone, &length) != 0)
    return;
  WendrelNode *node = nullptr;
  double t = 0, nx = 0, ny = 0;
  GEO_Point3d at{};
  if (!WDRL_LocateStationWendrel(a, &length, &node, &t, &at, &nx, &ny))
    return;
  // The point is carried sideways before it is projected: at (100, 50) with normal (0, 1) and
  // offset 5, the foot on the other HAL is sought from (100, 55).
  const double shift = road_OffsetAtLengthHal(from, length);
  const GEO_Point moved{at.x + nx * shift, at.y + ny * shift};
  GEO_Point3d foot{};
  double along = 0, offset = 0;
  if (!WDRL_LocatePointWendrel(b, &moved, &node, &t, &foot, &along, &offset) || !node)
    return;
  double s = along;
  int z = 1;
  if (road_LengthToStationHal(to, along, &s, &z) != 0)
    return;
  *outStation = s;
  *outZone = z;
}

} // namespace

// Converts from the road's HAL to the roadway's HAL; road_LocateStationRoadway goes the opposite
// way. With a bad index the input station and zone come back unchanged.
void road_LocateStationRoad(int road, int roadway, double station, int zone, double *outStation,
                            int *outZone) {
  *outStation = station;
  *outZone = zone;
  const Roadway *w = RoadwayAt(road, roadway);
  if (w)
    LocateAcross(RoadAt(road)->hal, w->hal, station, zone, outStation, outZone);
}

void road_LocateStationRoadway(int road, int roadway, double station, int zone,
                               double *outStation, int *outZone) {
  *outStation = station;
  *outZone = zone;
  const Roadway *w = RoadwayAt(road, roadway);
  if (w)
    LocateAcross(w->hal, RoadAt(road)->hal, station, zone, outStation, outZone);
}

// ---- Roadways

int road_GetNumberRoadway(int road) {
  const Road *r = RoadAt(road);
  return r ? static_cast<int>(r->roadways.size()) : 0;
}

int road_GetCurrentRoadway() {
  const Road *r = RoadAt(road_GetCurrentRoad());
  return r ? r->currentRoadway : -1;
}

// Returns 0 for a valid index and 1 for a bad one, the reverse of the get and save functions;
// road_CheckSkipIndex does the same.
int road_CheckRoadwayIndex(int road, int roadway) { return RoadwayAt(road, roadway) ? 0 : 1; }

int road_GetRoadwayIndex(int road, const char *name, int *index) {
  const Road *r = RoadAt(road);
  if (!r) {
    *index = 0;
    return 0;
  }
  return road_FindByName(r->roadways, name, index);
}

int road_SetCurrentRoadway(const char *name) {
  const int road = road_GetCurrentRoad();
  int index = -1;
  if (!road_GetRoadwayIndex(road, name, &index))
    return 0;
  RoadAt(road)->currentRoadway = index;
  return 1;
}

// Works by name within one road. An existing roadway keeps its design table and the current
// roadway does not change; a new one gets the default table and becomes current.
int road_SaveRoadway(int road, const char *name, int hal, int val, int *index, int32_t *error) {
  *error = 0;
  *index = -1;
  Road *r = RoadAt(road);
  if (!r)
    return 0;
  int found = -1;
  if (road_GetRoadwayIndex(road, name, &found)) {
    road_EditRoadway(road, found, name, hal, val);
    *index = found;
    return 1;
  }
  try {
    r->roadways.emplace_back();
  } catch (const std::bad_alloc &) {
    *error = 1;
    return 0;
  }
  const int made = static_cast<int>(r->roadways.size()) - 1;
  std::strcpy(r->roadways.back().designTable, corvex::kDefaultDesignTable);
  r->currentRoadway = made;
  road_EditRoadway(road, made, name, hal, val);
  *index = made;
  return 1;
}

void road_EditRoadway(int road, int roadway, const char *name, int hal, int val) {
  Roadway *w = RoadwayAt(road, roadway);
  if (!w)
    return;
  road_PutName(w->name, name);
  w->hal = hal;
  w->val = val;
}

int road_GetRoadway(int road, int roadway, char *name, int *hal, int *val, int *supers,
                    int *templates0, int *templates1) {
  const Roadway *w = RoadwayAt(road, roadway);
  if (name)
    std::memcpy(name, w ? w->name : "", w ? sizeof w->name : 1);
  *hal = w ? w->hal : -1;
  *val = w ? w->val : -1;
  *supers = w ? static_cast<int>(w->supers.size()) : 0;
  *templates0 = w ? static_cast<int>(w->templates[0].size()) : 0;
  *templates1 = w ? static_cast<int>(w->templates[1].size()) : 0;
  return w ? 1 : 0;
}

int road_DeleteRoadway(int road, int roadway) {
  Roadway *w = RoadwayAt(road, roadway);
  if (!w)
    return 0;
  for (auto &side : w->templates)
    side.clear();
  w->supers.clear();
  RoadDesign *d = road_Get();
  // Points in any road can refer to this roadway by the pair ref1 and ref2. Deleting roadway 1
  // removes the points with ref2 = 1 and turns ref2 = 3 into 2.
  for (std::size_t r = 0; r < d->roads.size(); ++r) {
    auto &points = d->roads[r].sigpts;
    // Counts down so that deleting entry k does not disturb the entries still to be visited. `p`
    // must not be used after that deletion.
    for (int k = static_cast<int>(points.size()) - 1; k >= 0; --k) {
      Sigpt &p = points[static_cast<std::size_t>(k)];
      if (p.Kind() != corvex::kSigptRoadway || p.ref1 != road)
        continue;
      if (p.ref2 == roadway)
        haul_DeleteSigpt(static_cast<int>(r), k);
      else if (p.ref2 > roadway)
        --p.ref2;
    }
  }
  Road *r = RoadAt(road);
  road_EraseEntry(r->roadways, r->currentRoadway, roadway);
  return 1;
}

// ---- Skips

int road_GetNumberSkips(int road) {
  const Road *r = RoadAt(road);
  return r ? static_cast<int>(r->skips.size()) : 0;
}

int road_CheckSkipIndex(int road, int skip) {
  const Road *r = RoadAt(road);
  return r && InRange(r->skips, skip) ? 0 : 1;
}

int road_GetSkip(int road, int skip, double *begin, double *end, int *beginZone, int *endZone,
                 char *description) {
  const Road *r = RoadAt(road);
  const Skip *s = r && InRange(r->skips, skip) ? &r->skips[static_cast<std::size_t>(skip)]
                                               : nullptr;
  *begin = s ? s->beginStation : 0;
  *end = s ? s->endStation : 0;
  *beginZone = s ? s->beginZone : 0;
  *endZone = s ? s->endZone : 0;
  if (description)
    std::memcpy(description, s ? s->description : "", s ? sizeof s->description : 1);
  return s ? 1 : 0;
}

namespace {

void PutSkip(Skip &s, double begin, double end, int beginZone, int endZone,
             const char *description) {
  s.beginStation = begin;
  s.endStation = end;
  s.beginZone = static_cast<int16_t>(beginZone);
  s.endZone = static_cast<int16_t>(endZone);
  road_PutName(s.description, description);
}

} // namespace

// Each call appends a skip; unlike roads and roadways, an equal description does not lead to an
// edit of the existing entry.
int road_SaveSkip(int road, double begin, double end, int beginZone, int endZone,
                  const char *description, int *index, int32_t *error) {
  *error = 0;
  *index = -1;
  Road *r = RoadAt(road);
  if (!r)
    return 0;
  try {
    r->skips.emplace_back();
  } catch (const std::bad_alloc &) {
    *error = 1;
    return 0;
  }
  PutSkip(r->skips.back(), begin, end, beginZone, endZone, description);
  *index = static_cast<int>(r->skips.size()) - 1;
  return 1;
}

int road_EditSkip(int road, int skip, double begin, double end, int beginZone, int endZone,
                  const char *description) {
  Road *r = RoadAt(road);
  if (!r || !InRange(r->skips, skip))
    return 0;
  Skip &s = r->skips[static_cast<std::size_t>(skip)];
  PutSkip(s, begin, end, beginZone, endZone, description);
  // The skip's own significant point moves with it.
  for (int k = static_cast<int>(r->sigpts.size()) - 1; k >= 0; --k) {
    Sigpt &p = r->sigpts[static_cast<std::size_t>(k)];
    if (p.Kind() != corvex::kSigptSkip || p.ref1 != skip)
      continue;
    p.station = begin;
    p.zone = beginZone;
    p.description = s.description;
    break;
  }
  return 1;
}

int road_DeleteSkip(int road, int skip) {
  Road *r = RoadAt(road);
  if (!r || !InRange(r->skips, skip))
    return 0;
  // The point is looked up through the skip's station and zone, so this must happen before the
  // erase, after which `s` no longer refers to this skip.
  const Skip &s = r->skips[static_cast<std::size_t>(skip)];
  int point = -1;
  if (haul_FindSigpt(road, s.beginStation, s.beginZone, corvex::kSigptSkip, skip, 0, &point) &&
      point >= 0)
    haul_DeleteSigpt(road, point);
  r->skips.erase(r->skips.begin() + skip);
  if (r->skips.empty())
    std::vector<Skip>().swap(r->skips);
  return 1;
}

// The result is 1 strictly inside a skip, -1 within the tolerance of a border and 0 elsewhere. For
// a skip from length 100 to 200, 150 gives 1, 200 gives -1 and 250 gives 0. Comparison is by
// length along the road's HAL, because a station needs its zone to be placed.
int road_StationInSkip(int road, double station, int zone) {
  const Road *r = RoadAt(road);
  double s = station;
  if (!r || road_StationToLengthHal(r->hal, station, zone, &s) != 0)
    return 0;
  for (const Skip &k : r->skips) {
    double b = 0, e = 0;
    if (road_StationToLengthHal(r->hal, k.beginStation, k.beginZone, &b) != 0 ||
        road_StationToLengthHal(r->hal, k.endStation, k.endZone, &e) != 0)
      return 0;
    if (s > b + kRoadTol && s < e - kRoadTol)
      return 1;
    if (std::fabs(s - e) <= kRoadTol || std::fabs(s - b) <= kRoadTol)
      return -1;
    // Ending the scan here relies on the skips lying in ascending order along the HAL.
    if (s < b)
      return 0;
  }
  return 0;
}

int road_RangeInSkip(int road, double length1, double length2) {
  const Road *r = RoadAt(road);
  if (!r)
    return 0;
  // The two lengths may come in either order. They also serve as the stations if the conversion
  // below leaves its outputs untouched.
  const double lo = std::min(length1, length2), hi = std::max(length1, length2);
  double s1 = lo, s2 = hi;
  int z1 = 1, z2 = 1;
  road_LengthToStationHal(r->hal, lo, &s1, &z1);
  road_LengthToStationHal(r->hal, hi, &s2, &z2);
  const int a = road_StationInSkip(road, s1, z1), b = road_StationInSkip(road, s2, z2);
  // One end inside a skip is enough. Two ends on borders also count, as when the range equals the
  // skip itself.
  if (a == 1 || b == 1 || (a == -1 && b == -1))
    return 1;
  for (const Skip &k : r->skips) {
    double kb = 0, ke = 0;
    if (road_StationToLengthHal(r->hal, k.beginStation, k.beginZone, &kb) != 0 ||
        road_StationToLengthHal(r->hal, k.endStation, k.endZone, &ke) != 0)
      continue;
    // Catches what the end tests miss: for a range of 50 to 300 and a skip of 100 to 200 both ends
    // lie outside, yet the skip is within the range.
    if ((kb < lo && ke > hi) || (kb > lo && ke < hi))
      return 1;
  }
  return 0;
}

// ---- Surfaces

std::vector<RoadSurface> &road_GetSurfaceArray(int road) {
  // Any index that names no road, -1 by custom, selects the project list. The reference lasts only
  // while the road table and the project stay in place.
  if (Road *r = RoadAt(road))
    return r->surfaces;
  RoadDesign *d = road_Get();
  if (!d) {
    g_noSurfaces.clear();
    return g_noSurfaces;
  }
  return d->projectSurfaces;
}

int road_GetNumberSurfaces(int road) { return static_cast<int>(road_GetSurfaceArray(road).size()); }

// Searches from the back, so the last of several equal layers wins; without a match the index is
// the list's size.
int road_GetSurfaceIndex(int road, const char *layer, int *index) {
  const std::vector<RoadSurface> &list = road_GetSurfaceArray(road);
  *index = static_cast<int>(list.size());
  for (int i = *index - 1; i >= 0; --i)
    if (SameLayer(list[static_cast<std::size_t>(i)].layer, layer)) {
      *index = i;
      return 1;
    }
  return 0;
}

int road_SaveSurface(int road, int position, const RoadSurface &surface, int *index,
                     int32_t *error) {
  *error = 0;
  *index = -1;
  if (!road_Get())
    return 0;
  std::vector<RoadSurface> &list = road_GetSurfaceArray(road);
  int existing = 0;
  // A layer may appear once per list. A repeat returns 0 with index -1 and no error, which tells
  // it apart from a failed allocation.
  if (road_GetSurfaceIndex(road, surface.layer, &existing))
    return 0;
  // A negative position inserts at the front and one past the end appends.
  const int at = std::clamp(position, 0, static_cast<int>(list.size()));
  // Only the source and the layer name are taken over. The model numbers, layer index and outline
  // stay at their defaults and the loaded bit is dropped, so the new entry has to be loaded by
  // itself.
  RoadSurface entry;
  entry.sourceFlags = surface.sourceFlags & ~corvex::kSurfaceLoaded;
  entry.sourceValue = surface.sourceValue;
  std::memcpy(entry.layer, surface.layer, sizeof entry.layer);
  try {
    list.insert(list.begin() + at, std::move(entry));
  } catch (const std::bad_alloc &) {
    *error = 1;
    return 0;
  }
  // Saved sections refer to surfaces by position. After an insertion at 1, references 0, 1 and 2
  // become 0, 2 and 3. The project list has no such step, as RoadAt gives null for it.
  if (Road *r = RoadAt(road))
    for (SavedXsection &x : r->sections)
      for (SectionSurfaceList &l : x.lists)
        if (l.surface >= at)
          ++l.surface;
  *index = at;
  return 1;
}

int road_EditSurface(int road, int index, const RoadSurface &surface) {
  RoadSurface *s = SurfaceAt(road, index);
  // The layer identifies the entry, so an edit cannot change it except in case. Everything else is
  // overwritten, including the load state, so callers should start from what road_GetSurface
  // returned.
  if (!s || !SameLayer(s->layer, surface.layer))
    return 0;
  *s = surface;
  return 1;
}

int road_GetSurface(int road, int index, RoadSurface *out) {
  const RoadSurface *s = SurfaceAt(road, index);
  if (!s)
    return 0;
  *out = *s;
  return 1;
}

int road_MoveSurface(int road, int from, int to) {
  std::vector<RoadSurface> &list = road_GetSurfaceArray(road);
  if (!InRange(list, from))
    return 0;
  to = std::clamp(to, 0, static_cast<int>(list.size()) - 1);
  if (from == to)
    return 1;
  // Rotation keeps the order of the other surfaces: moving 0 to 2 in A B C D gives B C A D.
  const auto first = list.begin();
  if (from < to)
    std::rotate(first + from, first + from + 1, first + to + 1);
  else
    std::rotate(first + to, first + from, first + from + 1);
  for (Road &r : road_Get()->roads)
    for (SavedXsection &x : r.sections)
      for (SectionSurfaceList &l : x.lists)
        road_MoveIndex32(&l.surface, from, to);
  return 1;
}

int road_DeleteSurface(int road, int index) {
  Road *r = RoadAt(road);
  if (!r)
    return road_DeleteProjectSurface(index);
  if (!InRange(r->surfaces, index))
    return 0;
  for (SavedXsection &x : r->sections) {
    // The deleted surface's lists must go before the later ones are lowered. In the other order,
    // deleting 1 would first turn 2 into 1 and then drop it as well.
    std::erase_if(x.lists, [index](const SectionSurfaceList &l) { return l.surface == index; });
    for (SectionSurfaceList &l : x.lists)
      if (l.surface > index)
        --l.surface;
  }
  r->surfaces.erase(r->surfaces.begin() + index);
  if (r->surfaces.empty())
    std::vector<RoadSurface>().swap(r->surfaces);
  return 1;
}

int road_DeleteProjectSurface(int index) {
  RoadDesign *d = road_Get();
  if (!d || !InRange(d->projectSurfaces, index))
    return 0;
  d->projectSurfaces.erase(d->projectSurfaces.begin() + index);
  if (d->projectSurfaces.empty())
    std::vector<RoadSurface>().swap(d->projectSurfaces);
  return 1;
}

// Maps a road's surface to the list that holds its data. With bit 0 of surfaceFlags set the road's
// own index stands; otherwise the project surface with the same layer is sought, and -1 means
// none. An index given without a road comes back unchecked.
int road_ResolveSurfaceIndex(int road, int index) {
  Road *r = RoadAt(road);
  if (!r)
    return index;
  if (!InRange(r->surfaces, index))
    return -1;
  if (r->surfaceFlags & 1)
    return index;
  int found = -1;
  return road_GetSurfaceIndex(-1, r->surfaces[static_cast<std::size_t>(index)].layer, &found)
             ? found
             : -1;
}

int road_ResolveSurfaceLayer(int road, int index) {
  RoadSurface *s = SurfaceAt(road, index);
  if (!s)
    return -1;
  // -1 marks a layer not yet looked up. Once found, the index, colour and line type are kept until
  // road_ResetSurfaces or road_FreeSurfaceModels puts the -1 back.
  if (s->layerIndex != -1)
    return 0;
  const int layer = layer_Find(s->layer);
  if (layer < 0) {
    host_MessageText(corvex::kMsgSurfaceLayerMissing, s->layer);
    // The message number is returned negated, so callers can tell a missing layer from success,
    // which is 0.
    return -corvex::kMsgSurfaceLayerMissing;
  }
  s->layerIndex = layer;
  int colour = 0, pointColour = 0, linetype = 0, selectable = 0, lock = 0, on = 0, linked = 0,
      pen = 0;
  layer_GetInfo(layer, nullptr, &colour, &pointColour, &linetype, &selectable, &lock, &on,
                &linked, &pen);
  s->colour = static_cast<int16_t>(colour);
  s->linetype = static_cast<int16_t>(linetype);
  return 0;
}

int road_LoadSurfaceModel(int road, int index) {
  RoadSurface *s = SurfaceAt(road, index);
  if (!s)
    return -1;
  if (s->sourceFlags & corvex::kSurfaceLoaded)
    return 0;
  if (const int rc = road_ResolveSurfaceLayer(road, index))
    return rc;
  // A surface of depths is measured down from the one before it, as road_SliceSurface does, so the
  // first in a list cannot be one.
  if (index == 0 && (s->sourceFlags & corvex::kSurfaceKindMask) != 0) {
    host_MessageText(corvex::kMsgDepthSurfaceFirst, s->layer);
    return -corvex::kMsgDepthSurfaceFirst;
  }
  int32_t hull = -1, error = 0;
  dtm_DtmLink(s->layerIndex, &hull, &error);
  if (error)
    return error;
  s->models[0] = hull;
  Wendrel boundary{};
  WDRL_InitializeWendrel(&boundary);
  dtm_RingToWendrel(hull, &boundary, &error);
  if (error)
    return error;
  try {
    // The boundary is deleted here only when Set fails.
    s->wendrel.Set(boundary);
  } catch (const std::bad_alloc &) {
    WDRL_DeleteWendrel(&boundary);
    return 1;
  }
  // Set last, so that a failure in any step above leaves the surface unloaded and the next call
  // tries again.
  s->sourceFlags |= corvex::kSurfaceLoaded;
  return 0;
}

// Undoes the layer lookup and the load of every surface, colours included; road_FreeSurfaceModels
// differs in keeping the colour and line type. Both leave the layer name and the kind bits, so the
// surfaces can be loaded again.
void road_ResetSurfaces() {
  if (RoadDesign *d = road_Get())
    ForEachSurface(*d, [](RoadSurface &s) {
      s.layerIndex = -1;
      s.colour = s.linetype = 0;
      s.sourceFlags &= ~corvex::kSurfaceLoaded;
      // The second number is where the last drape started and belongs to the same model, so it has
      // to go with the first.
      s.models[0] = s.models[1] = -1;
      s.wendrel.Clear();
    });
}

void road_FreeSurfaceModels() {
  if (RoadDesign *d = road_Get())
    ForEachSurface(*d, [](RoadSurface &s) {
      s.sourceFlags &= ~corvex::kSurfaceLoaded;
      s.layerIndex = -1;
      s.models[0] = s.models[1] = -1;
      s.wendrel.Clear();
    });
}

int road_GetSurfaceFlag4(int road, int index) {
  const Road *r = RoadAt(road);
  // A road with no surfaces of its own falls back to the project list here, whereas
  // road_GetSurfaceArray would return the road's empty list.
  const std::vector<RoadSurface> &list =
      r && !r->surfaces.empty() ? r->surfaces : road_GetSurfaceArray(-1);
  return InRange(list, index) && (list[static_cast<std::size_t>(index)].sourceFlags & 16) ? 1
                                                                                           : 0;
}

// ---- Materials

int road_NumberMaterials() {
  RoadDesign *d = road_Get();
  return d ? static_cast<int>(d->materials.size()) : 0;
}

int road_FindMaterial(const char *name, int *index) {
  RoadDesign *d = road_Get();
  if (!d) {
    *index = 0;
    return 0;
  }
  return road_FindByName(d->materials, name, index);
}

int road_SaveMaterial(const char *name, double factor, int flag0, int flag1, int colour,
                      int *index, int32_t *error) {
  *error = 0;
  *index = -1;
  RoadDesign *d = road_Get();
  if (!d)
    return 0;
  int at = -1;
  // A known name is edited in place and keeps its index, so references to the material remain
  // good.
  if (!road_FindMaterial(name, &at)) {
    try {
      d->materials.emplace_back();
    } catch (const std::bad_alloc &) {
      *error = 1;
      return 0;
    }
    at = static_cast<int>(d->materials.size()) - 1;
  }
  road_EditMaterial(at, name, factor, flag0, flag1, colour);
  *index = at;
  return 1;
}

void road_EditMaterial(int index, const char *name, double factor, int flag0, int flag1,
                       int colour) {
  RoadDesign *d = road_Get();
  if (!d || !InRange(d->materials, index))
    return;
  Material &m = d->materials[static_cast<std::size_t>(index)];
  road_PutName(m.name, name);
  m.factor = factor;
  // Any nonzero flag counts as on: flag0 = 5 with flag1 = 0 stores 1, and both on store 3.
  m.flags = (flag0 ? 1u : 0u) | (flag1 ? 2u : 0u);
  m.colour = static_cast<int16_t>(colour);
}

int road_GetMaterial(int index, char *name, double *factor, int *flag0, int *flag1,
                     int *colour) {
  RoadDesign *d = road_Get();
  if (!d || !InRange(d->materials, index)) {
    name[0] = '\0';
    *factor = 1;
    *flag0 = *flag1 = 0;
    *colour = 1;
    return 0;
  }
  const Material &m = d->materials[static_cast<std::size_t>(index)];
  std::memcpy(name, m.name, sizeof m.name);
  *factor = m.factor;
  *flag0 = m.flags & 1;
  *flag1 = (m.flags >> 1) & 1;
  *colour = m.colour;
  return 1;
}

int road_DeleteMaterial(int index) {
  RoadDesign *d = road_Get();
  if (!d || !InRange(d->materials, index))
    return 0;
  // Materials are referred to by position, so every holder of such an index has to follow the
  // removal. A new structure that stores a material index needs its own step in this function.
  road_ForEachLinkedSitList(*d, [index](std::vector<Sit> &list) {
    for (Sit &sit : list)
      road_ShiftIndex16(&sit.sitMaterial, index);
  });
  ForEachSurface(*d, [index](RoadSurface &s) { road_ShiftIndex32(&s.sourceValue, index); });
  for (Road &road : d->roads) {
    for (HaulMaterial &h : road.haulMaterials)
      road_ShiftIndex32(&h.material, index);
    for (MassHaul &m : road.massHauls)
      for (auto &list : m.volumes)
        for (HaulVolume &v : list)
          road_ShiftIndex32(&v.material, index);
    for (MassHaul &m : road.massHauls) {
      for (MaterialOrdinate &o : m.ordinates)
        road_ShiftIndex32(&o.material, index);
      for (HaulBalance &b : m.balances)
        road_ShiftIndex32(&b.material, index);
    }
  }
  for (ShapeGroup &g : d->shapeGroups)
    for (Shape &s : g.shapes)
      for (int16_t *m : {&s.shapeMaterial1, &s.shapeMaterial2, &s.shapeMaterial3})
        road_ShiftIndex16(m, index);
  d->materials.erase(d->materials.begin() + index);
  if (d->materials.empty())
    std::vector<Material>().swap(d->materials);
  return 1;
}

// ---- Design warnings

int road_GetNumberWarnings() {
  RoadDesign *d = road_Get();
  return d ? static_cast<int>(d->warnings.size()) : 0;
}

// Returns the new warning's detail array for the caller to fill, each value preset to -1. It
// points into the table, so it must be used before the next warning is added or the table is
// freed. Null means no project, a full table or no memory, and only the last of these sets the
// error.
int32_t *road_AddWarning(int code, int kind, double station, double value1, double value2,
                         int32_t *error) {
  if (error)
    *error = 0;
  RoadDesign *d = road_Get();
  if (!d || static_cast<int>(d->warnings.size()) >= d->maxWarnings)
    return nullptr;
  DesignWarning w;
  w.code = code;
  w.kind = kind;
  w.station = station;
  w.value1 = value1;
  w.value2 = value2;
  std::fill(std::begin(w.detail), std::end(w.detail), -1);
  try {
    d->warnings.push_back(w);
  } catch (const std::bad_alloc &) {
    if (error)
      *error = 1;
    return nullptr;
  }
  return d->warnings.back().detail;
}

const DesignWarning *road_GetWarning(int index) {
  RoadDesign *d = road_Get();
  return d && InRange(d->warnings, index) ? &d->warnings[static_cast<std::size_t>(index)]
                                          : nullptr;
}

void road_DeleteWarnings() {
  if (RoadDesign *d = road_Get())
    std::vector<DesignWarning>().swap(d->warnings);
}

// ---- Road settings

namespace {

// Bits of view 35's flag word that options 14 to 19 set.
constexpr int kViewOptionBits[6] = {2, 4, 3, 5, 7, 8};

// Callers must have made sure that a project exists. Null means there is no cross-section view
// record, in which case the view options are not stored.
RoadViewRecord *XsectView() {
  int index = -1;
  if (!dn_roads_FindRoadView(corvex::kRoadViewXsect, &index))
    return nullptr;
  return &road_Get()->views[static_cast<std::size_t>(index)];
}

} // namespace

// values[0] to values[12] go to bits 0 to 12 of the settings word, whose higher bits are kept; the
// last six values go to the view's flags.
void road_SetSettings(const int32_t values[19]) {
  RoadDesign *d = road_Get();
  if (!d)
    return;
  uint32_t flags = d->settings.flags;
  for (int k = 0; k < 13; ++k) {
    const int32_t v = values[k];
    // The first nine need a value above zero, the next two are stored inverted and the last two
    // take any nonzero value. So -1 clears bit 3 but sets bit 9 and bit 11.
    const bool set = k < 9 ? v > 0 : k < 11 ? v <= 0 : v != 0;
    flags = set ? flags | 1u << k : flags & ~(1u << k);
  }
  d->settings.flags = flags;
  if (RoadViewRecord *view = XsectView())
    for (int k = 0; k < 6; ++k) {
      const uint16_t bit = static_cast<uint16_t>(1u << kViewOptionBits[k]);
      view->flags = static_cast<uint16_t>(values[13 + k] ? view->flags | bit : view->flags & ~bit);
    }
}

// Reads back what road_SetSettings stored, reduced to 0 or 1, so a value of 7 returns as 1.
// Without a project the first thirteen come from a zero word, which makes values[9] and values[10]
// read 1.
void road_GetSettings(int32_t values[19]) {
  RoadDesign *d = road_Get();
  const uint32_t flags = d ? d->settings.flags : 0;
  for (int k = 0; k < 13; ++k) {
    const int32_t bit = (flags >> k) & 1;
    // Undoes the inversion made when these two were stored.
    values[k] = k == 9 || k == 10 ? 1 - bit : bit;
  }
  const RoadViewRecord *view = d ? XsectView() : nullptr;
  for (int k = 0; k < 6; ++k)
    values[13 + k] = view ? (view->flags >> kViewOptionBits[k]) & 1 : 1;
}
