// Horizontal alignments: the HAL table, start stations and cached Wendrels, station
// equations and their zones, lengths, offsets, locating against a HAL, cross lines, scratch
// HALs, and the index rules of the road tables.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

#include "core/file/dn_db.h"
#include "core/records/dntype_text.h"
#include "core/records/plines.h"
#include "core/records/rec.h"
#include "core/records/rec_body.h"
#include "core/runtime/chk.h"
#include "core/runtime/host.h"
#include "core/runtime/undo.h"
#include "core/runtime/fmt.h"
#include "edit/polyrec.h"
#include "roads/alignments.h"
#include "roads/haul.h"
#include "roads/road_refs.h"

using corvex::kRoadTol;
using corvex::PLINE;
using corvex::SET;
using corvex::TEXT;

namespace {

// Keeps the table of horizontal alignments and converts between stations and lengths along them. A
// HAL names a record that holds its geometry and begin station, and caches a Wendrel built from it
// on demand. Station equations split a HAL into numbered zones; the length functions walk these to
// give one continuous measure, in which offset lists are ordered and interpolated and points and
// cross lines are located. Other tables refer to HALs by index, so removing one goes through
// road_UnlinkHal first, and a changed record or start station must drop the cache.
Hal *HalAt(int index) {
  RoadDesign *d = road_Get();
  if (!d || index < 0 || static_cast<std::size_t>(index) >= d->hals.size())
    return nullptr;
  return &d->hals[static_cast<std::size_t>(index)];
}

int Count(const Hal &h) { return static_cast<int>(h.equations.size()); }

const StationEquation &Eq(const Hal &h, int n) { return h.equations[static_cast<std::size_t>(n)]; }

// Direction of zone z (1-based): zone 1 increases, zone k runs as equation k-1.
int ZoneDirection(const Hal &h, int z) {
  // Zones count from 1 and the vector from 0, so zone 3 reads equations[1]. The caller must keep z
  // at or below the number of equations plus one.
  if (z <= 1)
    return 1;
  return Eq(h, z - 2).direction < 0 ? -1 : 1;
}

// The begin station of a pline or set record; false for any other record.
bool RecordBeginStation(int32_t record, double *station) {
  *station = 0;
  if (!chk_IsRecordIndex(record))
    return false;
  return dntype_GetBegStation(record, station) == 0;
}

// Writes a begin station into a pline or set record; 0 written.
int WriteBeginStation(int32_t record, double station) {
  int32_t error = 0;
  return chk_IsRecordIndex(record) && polyrec_PutBeginStation(record, station, &error) == 0 ? 0
                                                                                           : -1;
}

// Builds an alignment's cached Wendrel: the record's geometry stationed from its begin
// station and, unless an end is a spline, reaching 0.1 beyond both ends.
Wendrel *BuildCache(int32_t record, CachedWendrel &cache, bool stationed, int32_t *error) {
  Wendrel w{};
  WDRL_InitializeWendrel(&w);
  int32_t err = 0;
  polyrec_WendrelFromRec(record, &w, &err);
  // Geometry without nodes counts as a failure, so a cached Wendrel has at least a first node.
  if (!err && !w.first)
    err = -1;
  if (!err && stationed) {
    double begin = 0, end = 0;
    polyrec_StationWendrel(record, &w, &err, &begin, &end);
  }
  if (!err && !WDRL_SplinedWendrel(&w)) {
    int e = 0;
    // The extension lets points slightly past an end still be located. The end is extended only if
    // the start succeeded, so e holds the first error.
    WDRL_ExtendStartWendrel(&w, 0, 0, 0.1, 0, &e);
    if (!e)
      WDRL_ExtendEndWendrel(&w, 0, 0, 0.1, 0, &e);
    err = e;
  }
  if (err) {
    WDRL_DeleteWendrel(&w);
    // The null result tells of the failure; *error becomes 1 for exhausted memory and 0 for other
    // causes, such as a record without usable geometry.
    if (error)
      *error = err == 1 ? 1 : 0;
    return nullptr;
  }
  try {
    cache.Set(w);
  } catch (const std::bad_alloc &) {
    // When Set throws, the cache has not taken the nodes over, so they are freed here.
    WDRL_DeleteWendrel(&w);
    if (error)
      *error = 1;
    return nullptr;
  }
  return cache.get();
}

} // namespace

// Shared with the VAL code.
Wendrel *road_BuildAlignmentCache(int32_t record, CachedWendrel &cache, bool stationed,
                                  int32_t *error) {
  return BuildCache(record, cache, stationed, error);
}

// ---- Index rules and names

void road_ShiftIndex32(int32_t *ref, int removed) {
  if (*ref == removed)
    *ref = -1;
  else if (*ref > removed)
    --*ref;
}

// The same rule for the 16-bit links held in SITs.
void road_ShiftIndex16(int16_t *ref, int removed) {
  if (*ref == removed)
    *ref = -1;
  else if (*ref > removed)
    --*ref;
}

// Mends a reference after an entry moves inside its table. Moving 1 to 3 turns 1 into 3, 2 into 1
// and 3 into 2; moving 3 to 1 turns 3 into 1, 1 into 2 and 2 into 3. Indices outside the span keep
// their value.
void road_MoveIndex32(int32_t *ref, int from, int to) {
  if (from == to)
    return;
  if (*ref == from)
    *ref = to;
  else if (to < from && *ref >= to && *ref < from)
    ++*ref;
  else if (to > from && *ref > from && *ref <= to)
    --*ref;
}

// Clears the field before copying, so a shorter name leaves nothing of the old one behind; a null
// name gives an empty field. Longer names are cut to kRoadNameChars.
void road_PutName(char (&field)[corvex::kRoadNameLen], const char *name) {
  std::memset(field, 0, sizeof field);
  if (name)
    std::strncpy(field, name, corvex::kRoadNameChars);
}

// Compares no more than road_PutName stores, so a name that was cut on saving is still found by
// its full form.
int road_SameName(const char *stored, const char *name) {
  return name && std::strncmp(stored, name, corvex::kRoadNameChars) == 0 ? 1 : 0;
}

// ---- HAL table

int road_GetNumberHals() {
  RoadDesign *d = road_Get();
  return d ? static_cast<int>(d->hals.size()) : 0;
}

int road_GetCurrentHal() {
  RoadDesign *d = road_Get();
  return d ? d->currentHal : -1;
}

int road_GetHalIndex(const char *name, int *index) {
  RoadDesign *d = road_Get();
  if (!d) {
    if (index)
      *index = 0;
    return 0;
  }
  return road_FindByName(d->hals, name, index);
}

// Answers how many HALs use the record, not merely whether one does; road_GetScratchHal passes
// that number on.
int road_FindHalRec(int32_t record, int *index) {
  RoadDesign *d = road_Get();
  if (!d) {
    if (index)
      *index = -1;
    return 0;
  }
  return road_CountOnRecord(d->hals, record, index);
}

int road_SetCurrentHal(const char *name) {
  int index = -1;
  if (!road_GetHalIndex(name, &index))
    return 0;
  road_Get()->currentHal = index;
  return 1;
}

// Saves by name: an existing HAL is edited in place and keeps its index, otherwise a new one is
// appended and becomes the current HAL. A return of 0 with *error 0 means no road design or an
// empty name.
int road_SaveHal(const char *name, int32_t record, double startStation, int *index,
                 int32_t *error) {
  *error = 0;
  *index = -1;
  RoadDesign *d = road_Get();
  if (!d || !name || !*name)
    return 0;
  int found = -1;
  if (road_GetHalIndex(name, &found)) {
    road_EditHal(found, name, record, startStation, error);
    if (*error)
      return 0;
    *index = found;
    return 1;
  }
  // Tested before the entry is appended, because road_EditHal would refuse such a record and leave
  // a blank HAL in the table.
  if (!chk_IsRecordIndex(record)) {
    *error = -1;
    return 0;
  }
  try {
    d->hals.emplace_back();
  } catch (const std::bad_alloc &) {
    *error = 1;
    return 0;
  }
  const int made = static_cast<int>(d->hals.size()) - 1;
  d->currentHal = made;
  road_EditHal(made, name, record, startStation, error);
  *index = made;
  return 1;
}

void road_EditHal(int index, const char *name, int32_t record, double startStation,
                  int32_t *error) {
  *error = 0;
  Hal *h = HalAt(index);
  if (!h)
    return;
  if (!name || !*name || !chk_IsRecordIndex(record)) {
    *error = -1;
    return;
  }
  double begin = 0;
  const bool hasBegin = RecordBeginStation(record, &begin);
  // Worked out before recordIndex is overwritten. Without a cache there is nothing to refresh, and
  // a start station within kRoadTol of the old one does not count as a change.
  const bool changed = h->wendrel.get() && (record != h->recordIndex ||
                                            !hasBegin || std::fabs(startStation - begin) > kRoadTol);
  road_PutName(h->name, name);
  h->recordIndex = record;
  // The record is written only when its begin station changes.
  const bool written =
      (hasBegin && begin == startStation) || WriteBeginStation(record, startStation) == 0;
  if (written && changed) {
    // The cached stations come from the record's begin station, so the rebuild must follow the
    // write above. It is done at once because a cache existed before.
    h->wendrel.Clear();
    road_GetHalWendrel(index, error);
    if (*error < 0)
      *error = 0;
  }
}

// Any output pointer may be null. Those given are cleared first, so a bad index still leaves
// defined values. The name buffer must have room for the whole stored field.
int road_GetHal(int index, char *name, int32_t *record, int *offsetCount, int *equationCount,
                double *startStation) {
  const Hal *h = HalAt(index);
  if (name)
    name[0] = '\0';
  if (record)
    *record = 0;
  if (offsetCount)
    *offsetCount = 0;
  if (equationCount)
    *equationCount = 0;
  if (startStation)
    *startStation = 0;
  if (!h)
    return 0;
  if (name)
    std::memcpy(name, h->name, sizeof h->name);
  if (record)
    *record = h->recordIndex;
  if (offsetCount)
    *offsetCount = static_cast<int>(h->offsets.size());
  if (equationCount)
    *equationCount = Count(*h);
  if (startStation)
    road_GetHalStartStation(index, startStation);
  return 1;
}

// Mends the references to a HAL that is about to be erased: SIT links, roads, roadways, sigpts and
// text leaders. It does not touch the HAL table itself, so it is paired with the erase in
// road_DeleteHal.
void road_UnlinkHal(int removed) {
  RoadDesign *d = road_Get();
  if (!d)
    return;
  road_ForEachLinkedSitList(*d, [removed](std::vector<Sit> &list) {
    for (Sit &sit : list) {
      road_ShiftIndex16(&sit.halLink1, removed);
      road_ShiftIndex16(&sit.halLink2, removed);
    }
  });
  for (std::size_t r = 0; r < d->roads.size(); ++r) {
    Road &road = d->roads[r];
    road_ShiftIndex32(&road.hal, removed);
    for (Roadway &way : road.roadways)
      road_ShiftIndex32(&way.hal, removed);
    // Runs from the back, because deleting sigpt k moves the later ones down and a forward loop
    // would skip the next.
    for (int k = static_cast<int>(road.sigpts.size()) - 1; k >= 0; --k) {
      Sigpt &p = road.sigpts[static_cast<std::size_t>(k)];
      if (p.Kind() != corvex::kSigptHal)
        continue;
      // A sigpt that stands for the removed HAL is deleted outright, whereas roads and SITs merely
      // lose their link.
      if (p.ref1 == removed)
        haul_DeleteSigpt(static_cast<int>(r), k);
      else
        road_ShiftIndex32(&p.ref1, removed);
    }
  }
  // Text leaders that follow a HAL keep the one's complement of its index.
  for (int32_t rec = 1; rec <= rec_HighWater(); ++rec) {
    if (!chk_IsRecordIndex(rec) || rec_GetType(rec) != TEXT)
      continue;
    int c1 = 0, c2 = 0, c3 = 0, c4 = 0;
    int32_t ref1 = 0, ref2 = 0;
    double v1 = 0, v2 = 0, v3 = 0;
    // A reference of 0 or more does not name a HAL, so such leaders are left alone.
    if (!dntype_GetTextLeader(rec, &c1, &c2, &c3, &c4, &ref1, &ref2, &v1, &v2, &v3) || ref1 >= 0)
      continue;
    // HAL 3 is stored as -4. With HAL 1 removed, -4 gives 3, which shifts to 2 and is stored as
    // -3; a leader on HAL 1 itself gets 0, which follows no HAL.
    int16_t hal = static_cast<int16_t>(~ref1);
    road_ShiftIndex16(&hal, removed);
    const int32_t now = hal < 0 ? 0 : ~static_cast<int32_t>(hal);
    // Unchanged leaders are skipped, so their records are not written needlessly.
    if (now == ref1)
      continue;
    int32_t error = 0;
    dntype_SetTextLeader(rec, c1, c2, c3, c4, now, ref2, v1, v2, v3, &error);
  }
}

int road_DeleteHal(int index) {
  RoadDesign *d = road_Get();
  if (!HalAt(index))
    return 0;
  road_UnlinkHal(index);
  // currentHal is handed over too, since it is an index into the same table and has to follow the
  // erase.
  road_EraseEntry(d->hals, d->currentHal, index);
  return 1;
}

void road_PurgeScratchHals() {
  RoadDesign *d = road_Get();
  if (!d)
    return;
  // Goes backwards because each deletion shifts the HALs behind it. The prefix is the one
  // road_GetScratchHal gives its names, and any HAL whose name starts with it is removed.
  for (int k = static_cast<int>(d->hals.size()) - 1; k >= 0; --k)
    if (std::strncmp(d->hals[static_cast<std::size_t>(k)].name, "__V5", 4) == 0)
      road_DeleteHal(k);
}

// The start station lives in the record, not in the HAL. For a valid HAL the answer is 1 even if
// the record yields no begin station, and *startStation is then 0.
int road_GetHalStartStation(int index, double *startStation) {
  *startStation = 0;
  const Hal *h = HalAt(index);
  if (!h)
    return 0;
  RecordBeginStation(h->recordIndex, startStation);
  return 1;
}

int road_SetHalStartStation(int index, double startStation) {
  const Hal *h = HalAt(index);
  return h ? WriteBeginStation(h->recordIndex, startStation) : -1;
}

// Builds the Wendrel on first use and returns the cached one afterwards. The HAL keeps ownership:
// callers must not free it, nor hold it across a call that clears the cache or changes the table.
Wendrel *road_GetHalWendrel(int index, int32_t *error) {
  if (error)
    *error = 0;
  Hal *h = HalAt(index);
  if (!h)
    return nullptr;
  if (h->wendrel.get())
    return h->wendrel.get();
  return BuildCache(h->recordIndex, h->wendrel, true, error);
}

void road_FreeHalWendrel(int index) {
  if (Hal *h = HalAt(index))
    h->wendrel.Clear();
}

// Tells whether a cache exists without building one.
int road_HasHalWendrel(int index) {
  const Hal *h = HalAt(index);
  return h && h->wendrel.get() ? 1 : 0;
}

namespace {

constexpr std::size_t kMaxRedirects = 256;

// The record must have a valid index, a body and no deleted flag; an undo can take away any of
// these.
bool LiveRecord(int32_t r) {
  return chk_IsRecordIndex(r) && rec_GetBody(r) && !(rec_GetFlags(r) & corvex::flag::kDeleted);
}

// After an undo or redo: an alignment whose record is gone follows a join's redirect to the
// record that is live again.
void FollowRedirects() {
  RoadDesign *roads = road_Get();
  if (!roads || roads->redirects.empty())
    return;
  auto mend = [&](int32_t &record, CachedWendrel &cache) {
    // An alignment whose record is still live is left alone, even if a redirect mentions that
    // record.
    if (record <= 0 || LiveRecord(record))
      return;
    // Newest redirect first, and each pair works both ways. With the pair 7, 12, undoing the join
    // leaves 12 dead and sends the alignment back to 7; redoing it leaves 7 dead and sends it to
    // 12.
    for (auto it = roads->redirects.rbegin(); it != roads->redirects.rend(); ++it) {
      const int32_t other = it->second == record ? it->first : it->first == record ? it->second : 0;
      if (other > 0 && LiveRecord(other)) {
        record = other;
        cache.Clear();
        dn_db_MarkDirty();
        return;
      }
    }
  };
  for (Hal &h : roads->hals)
    mend(h.recordIndex, h.wendrel);
  for (Val &v : roads->vals)
    mend(v.recordIndex, v.wendrel);
}

// Registers the hook during static initialisation, so no start-up code has to call it; the comma
// expression supplies the value for the constant.
[[maybe_unused]] const bool kHooked = (undo_SetWalkHook(FollowRedirects), true);

} // namespace

// Moves HALs and VALs from one record to another, as after a join, and drops their caches, whose
// geometry came from the old record. The pair is remembered for FollowRedirects.
void dn_roads_RedirectAlignmentRecord(int32_t from, int32_t to) {
  RoadDesign *roads = road_Get();
  if (!roads || from <= 0)
    return;
  bool changed = false;
  for (Hal &h : roads->hals)
    if (h.recordIndex == from) {
      h.recordIndex = to;
      h.wendrel.Clear();
      changed = true;
    }
  for (Val &v : roads->vals)
    if (v.recordIndex == from) {
      v.recordIndex = to;
      v.wendrel.Clear();
      changed = true;
    }
  if (changed) {
    // A redirect is stored only if an alignment really moved, and the oldest is dropped at 256, so
    // the list cannot grow without bound.
    if (roads->redirects.size() >= kMaxRedirects)
      roads->redirects.erase(roads->redirects.begin());
    roads->redirects.emplace_back(from, to);
    dn_db_MarkDirty();
  }
}

// ---- Zones

int road_CheckEquationZone(double s, int zone, int hal) {
  // Tells whether station s can lie in the given zone; n equations make n + 1 zones. With one
  // equation, back 500 and ahead 1000, station 400 fits zone 1, 1200 fits zone 2, and 700 fits
  // neither.
  const Hal *h = HalAt(hal);
  if (!h || zone < 1)
    return 0;
  const int n = Count(*h);
  if (zone > n + 1)
    return 0;
  // Zone 1 has no lower limit: stations before the start of the alignment belong to it as well.
  if (zone == 1)
    return n == 0 || s < Eq(*h, 0).backStation + kRoadTol ? 1 : 0;
  const bool last = zone == n + 1;
  // Zone 2 is opened by equations[0], hence the index zone - 2, and closed by equations[zone - 1],
  // which the last zone lacks.
  const StationEquation &opening = Eq(*h, zone - 2);
  if (opening.direction < 0) {
    // A decreasing zone runs down from its ahead station to the next back station.
    return s < opening.aheadStation + kRoadTol &&
                   (last || s > Eq(*h, zone - 1).backStation - kRoadTol)
               ? 1
               : 0;
  }
  // An increasing zone runs from its ahead station up to the next back station; both limits are
  // widened by kRoadTol so that a station on the equation itself is accepted.
  const bool exit = last || s < Eq(*h, zone - 1).backStation + kRoadTol;
  const bool entry = s + kRoadTol > opening.aheadStation;
  return exit == entry ? 1 : 0;
}

int road_SearchEquationZone(double s, int hal) {
  // Walks the zones in order and answers the first that fits, or 0 for a station in a gap. `entry`
  // carries over the test against the opening equation, so each step needs only the closing one.
  const Hal *h = HalAt(hal);
  if (!h)
    return 0;
  const int n = Count(*h);
  bool entry = true;
  int direction = 1;
  for (int k = 1; k <= n; ++k) {
    const double back = Eq(*h, k - 1).backStation;
    const bool exit = direction > 0 ? s < back + kRoadTol : s > back - kRoadTol;
    if (entry == exit)
      return k;
    const StationEquation &e = Eq(*h, k - 1);
    direction = e.direction < 0 ? -1 : 1;
    entry = direction > 0 ? s + kRoadTol > e.aheadStation : s < e.aheadStation + kRoadTol;
  }
  return entry ? n + 1 : 0;
}

int road_FindEquationZone(double s, int tryZone, int hal) {
  // Zones can overlap: with back 1000 and ahead 500, station 700 lies in both zones. The caller's
  // zone therefore wins if it fits, and the search would answer 1.
  if (tryZone > 0 && road_CheckEquationZone(s, tryZone, hal))
    return tryZone;
  return road_SearchEquationZone(s, hal);
}

// ---- Lengths

int road_StationToLengthHal(int hal, double s, int zone, double *length) {
  *length = s;
  const Hal *h = HalAt(hal);
  // Without equations station and length are the same, so the value set above is already the
  // answer; an unknown HAL is treated alike.
  if (!h || h->equations.empty())
    return 0;
  const int n = Count(*h);
  double start = 0;
  if (zone > n + 1 || !RecordBeginStation(h->recordIndex, &start))
    return -1;
  // g is the zone of the start station and i that of s. A station that fits no zone gives -1, and
  // *length then still holds s.
  const int g = road_FindEquationZone(start, 0, hal);
  const int i = g ? road_FindEquationZone(s, zone, hal) : 0;
  if (!g || !i)
    return -1;
  // Adds signed distances zone by zone. With start 0 and an equation of back 500, ahead 1000,
  // station 1200 in zone 2 gives 500 up to the equation plus 200 after it, so its length is 700.
  double sum = 0, current = start;
  int k = g;
  if (i >= g) {
    for (; k < i; ++k) {
      const StationEquation &e = Eq(*h, k - 1);
      sum += (e.backStation - current) * ZoneDirection(*h, k);
      current = e.aheadStation;
    }
  } else {
    // The target lies before the start zone, so each equation is crossed from its ahead side to
    // its back side and the distances come out negative.
    for (; k > i; --k) {
      const StationEquation &e = Eq(*h, k - 2);
      sum += (e.aheadStation - current) * ZoneDirection(*h, k);
      current = e.backStation;
    }
  }
  sum += (s - current) * ZoneDirection(*h, i);
  *length = start + sum;
  return 0;
}

int road_LengthToStationHal(int hal, double length, double *station, int *zone) {
  *station = length;
  *zone = 1;
  const Hal *h = HalAt(hal);
  if (!h || h->equations.empty())
    return 0;
  const int n = Count(*h);
  double start = 0;
  if (!RecordBeginStation(h->recordIndex, &start))
    return -1;
  int z = road_FindEquationZone(start, 0, hal);
  if (!z)
    return -1;
  // The signed distance still to go from the start station; the walk uses it up zone by zone. This
  // is the inverse of road_StationToLengthHal.
  double g = length - start;
  double current = start;
  int f = ZoneDirection(*h, z);
  if (g >= 0) {
    for (int j = z - 1; j < n; ++j) {
      const StationEquation &e = Eq(*h, j);
      // Distance left in the current zone. A negative value means the closing equation lies behind
      // the current position, so the equations do not form a walkable line.
      const double u = (e.backStation - current) * f;
      if (u < 0)
        return -1;
      // A length that falls on an equation belongs to the zone before it. With start 0, back 500
      // and ahead 1000, length 500 gives station 500 in zone 1, and 700 leaves 200 to go, giving
      // 1200 in zone 2.
      if (g - u < kRoadTol) {
        *station = current + g * f;
        *zone = z;
        return 0;
      }
      g -= u;
      current = e.aheadStation;
      f = e.direction < 0 ? -1 : 1;
      ++z;
    }
    *station = current + g * f;
    *zone = z;
    return 0;
  }
  // Backwards, both g and o are at or below zero. With start 1200 in zone 2 of the same equation,
  // length 900 makes g -300; o is -200, so -100 remains from back station 500, giving 400 in zone
  // 1.
  for (int j = z - 2; j >= 0; --j) {
    const StationEquation &e = Eq(*h, j);
    const double o = (e.aheadStation - current) * f;
    if (o > 0)
      return -1;
    if (o - g < kRoadTol) {
      *station = current + g * f;
      *zone = z;
      return 0;
    }
    g -= o;
    current = e.backStation;
    --z;
    f = ZoneDirection(*h, z);
  }
  *station = current + g;
  *zone = 1;
  return 0;
}

int road_FormatStation(double length, int hal, int plainDistance, char *text) {
  // An unset length prints as an asterisk, without looking at the HAL.
  if (length <= corvex::kRoadUnset) {
    std::strcpy(text, "*");
    return 0;
  }
  double station = length;
  int zone = 1;
  // The result is not tested, because on failure the conversion leaves the raw length and zone 1,
  // which are then printed.
  road_LengthToStationHal(hal, length, &station, &zone);
  if (plainDistance)
    fmt_PlainDistance(text, &station);
  else
    fmt_Station(station, text);
  if (road_GetNumberEquations(hal) > 0) {
    // Built in a separate buffer because text is both source and target. On a HAL with equations
    // the zone is appended, as in ":2", so the caller's buffer needs room for it.
    char formatted[512];
    std::snprintf(formatted, sizeof formatted, "%s:%ld", text, static_cast<long>(zone));
    std::strcpy(text, formatted);
  }
  return 0;
}

// ---- Station equations

int road_GetNumberEquations(int hal) {
  const Hal *h = HalAt(hal);
  return h ? Count(*h) : 0;
}

int road_GetStationEquation(int hal, int n, double *back, double *ahead, int *direction) {
  *back = 0;
  *ahead = 0;
  *direction = 1;
  const Hal *h = HalAt(hal);
  if (!h || n < 0 || n >= Count(*h))
    return 0;
  const StationEquation &e = Eq(*h, n);
  *back = e.backStation;
  *ahead = e.aheadStation;
  *direction = e.direction < 0 ? -1 : 1;
  return 1;
}

// Matches the back station exactly, without a tolerance. When none matches, *n is the number of
// equations, one past the last index.
int road_FindStationEquation(int hal, double back, int *n) {
  const Hal *h = HalAt(hal);
  *n = h ? Count(*h) : 0;
  if (!h)
    return 0;
  for (int k = 0; k < Count(*h); ++k)
    if (Eq(*h, k).backStation == back) {
      *n = k;
      return 1;
    }
  return 0;
}

int road_SaveStationEquation(int hal, double back, double ahead, int direction, int *n,
                             int32_t *error) {
  *n = -1;
  *error = 0;
  Hal *h = HalAt(hal);
  double start = 0;
  if (!h || !RecordBeginStation(h->recordIndex, &start)) {
    *error = -1;
    return 0;
  }
  // The start station must not fall inside the jump of an equation: start 200 with back 100 and
  // ahead 300 is refused. The user gets a message and *error stays 0.
  if (start > back && start < ahead) {
    host_MessageInt(corvex::kMsgEquationStraddlesStart, 0);
    return 0;
  }
  try {
    // Appended without sorting. The zone functions take the list order as the order along the
    // alignment, so equations must be added in that order.
    h->equations.push_back({back, ahead, static_cast<int16_t>(direction < 0 ? -1 : 1)});
  } catch (const std::bad_alloc &) {
    *error = 1;
    return 0;
  }
  *n = Count(*h) - 1;
  return 1;
}

// The back station is the key and cannot be changed here; only the ahead station and direction
// are.
int road_SetStationEquation(int hal, double back, double ahead, int direction) {
  int n = -1;
  if (!road_FindStationEquation(hal, back, &n))
    return 0;
  StationEquation &e = HalAt(hal)->equations[static_cast<std::size_t>(n)];
  e.aheadStation = ahead;
  e.direction = static_cast<int16_t>(direction < 0 ? -1 : 1);
  return 1;
}

int road_DeleteStationEquation(int hal, int n) {
  Hal *h = HalAt(hal);
  if (!h || n < 0 || n >= Count(*h))
    return 0;
  // Later equations move down by one, and so do the zones they open; zone numbers held elsewhere
  // are not adjusted.
  h->equations.erase(h->equations.begin() + n);
  // erase keeps the capacity, so an empty list is swapped with a fresh one to give its memory
  // back.
  if (h->equations.empty())
    std::vector<StationEquation>().swap(h->equations);
  return 1;
}

// ---- Offset lists

namespace {

double PointLength(int hal, const OffsetPoint &p) {
  // Falls back to the plain station when the conversion fails, since road_StationToLengthHal sets
  // its output to the station first.
  double length = p.station;
  road_StationToLengthHal(hal, p.station, p.zone, &length);
  return length;
}

// Needs the list in ascending order of length. With points at 0, 100 and 200, length 100 answers 1
// with index 1, while 150 answers 0 with index 2, the place where a new point belongs.
int FindAtLength(const std::vector<OffsetPoint> &list, int hal, double length, int *index) {
  for (std::size_t k = 0; k < list.size(); ++k) {
    const double at = PointLength(hal, list[k]);
    if (std::fabs(at - length) < kRoadTol) {
      *index = static_cast<int>(k);
      return 1;
    }
    if (at > length) {
      *index = static_cast<int>(k);
      return 0;
    }
  }
  *index = static_cast<int>(list.size());
  return 0;
}

} // namespace

int road_FindOffsetPoint(const std::vector<OffsetPoint> &list, int hal, double station,
                         int zone, int *index) {
  // Stations may repeat or run backwards across equations, so the comparison is made in lengths.
  double length = station;
  road_StationToLengthHal(hal, station, zone, &length);
  return FindAtLength(list, hal, length, index);
}

double road_OffsetAtLength(const std::vector<OffsetPoint> &list, int hal, double length) {
  if (list.empty())
    return 0;
  if (list.size() == 1)
    return list[0].offset;
  int index = 0;
  if (FindAtLength(list, hal, length, &index))
    return list[static_cast<std::size_t>(index)].offset;
  // Outside the listed points the offset stays constant at that of the nearest end point.
  if (index == 0)
    return list.front().offset;
  if (static_cast<std::size_t>(index) >= list.size())
    return list.back().offset;
  const OffsetPoint &a = list[static_cast<std::size_t>(index) - 1];
  const OffsetPoint &b = list[static_cast<std::size_t>(index)];
  const double la = PointLength(hal, a), lb = PointLength(hal, b);
  // Two points at practically the same length would make the division below blow up.
  if (std::fabs(lb - la) < 1e-9)
    return b.offset;
  // Linear between neighbours: offset 2 at length 100 and 6 at 200 give 4 at length 150.
  return a.offset + (b.offset - a.offset) * (length - la) / (lb - la);
}

double road_OffsetAtStation(const std::vector<OffsetPoint> &list, int hal, double station,
                            int zone) {
  double length = station;
  road_StationToLengthHal(hal, station, zone, &length);
  return road_OffsetAtLength(list, hal, length);
}

int road_InsertOffsetPoint(std::vector<OffsetPoint> &list, int hal, double station, int zone,
                           double offset, int *index, int32_t *error) {
  *error = 0;
  int at = 0;
  const OffsetPoint point{station, zone, offset};
  // A point already within kRoadTol of this length is replaced; otherwise the new one goes to the
  // index found, which keeps the order FindAtLength relies on.
  if (road_FindOffsetPoint(list, hal, station, zone, &at)) {
    list[static_cast<std::size_t>(at)] = point;
  } else {
    try {
      list.insert(list.begin() + at, point);
    } catch (const std::bad_alloc &) {
      *error = 1;
      *index = -1;
      return 0;
    }
  }
  *index = at;
  return 1;
}

int road_DeleteOffsetPoint(std::vector<OffsetPoint> &list, int n) {
  if (n < 0 || static_cast<std::size_t>(n) >= list.size())
    return 0;
  list.erase(list.begin() + n);
  if (list.empty())
    std::vector<OffsetPoint>().swap(list);
  return 1;
}

int road_GetOffsetPoint(const std::vector<OffsetPoint> *list, int n, double *station, int *zone,
                        double *offset) {
  *station = 0;
  *zone = 0;
  *offset = 0;
  if (!list || n < 0 || static_cast<std::size_t>(n) >= list->size())
    return 0;
  const OffsetPoint &p = (*list)[static_cast<std::size_t>(n)];
  *station = p.station;
  *zone = p.zone;
  *offset = p.offset;
  return 1;
}

int road_ReplaceOffsetPoint(std::vector<OffsetPoint> *list, int hal, int n, double station,
                            int zone, double offset, int32_t *error) {
  *error = 0;
  // Deleted and inserted afresh instead of overwritten, because a new station may belong elsewhere
  // in the order. The return value is the new index, which can differ from n.
  if (!list || !road_DeleteOffsetPoint(*list, n))
    return -1;
  int index = -1;
  return road_InsertOffsetPoint(*list, hal, station, zone, offset, &index, error) ? index : -1;
}

int road_GetNumberHalOffsets(int hal) {
  const Hal *h = HalAt(hal);
  return h ? static_cast<int>(h->offsets.size()) : 0;
}

int road_GetHalOffsetIndex(int hal, double station, int zone, int *index) {
  const Hal *h = HalAt(hal);
  *index = 0;
  return h ? road_FindOffsetPoint(h->offsets, hal, station, zone, index) : 0;
}

int road_InsertHalOffset(int hal, double station, int zone, double offset, int *index,
                         int32_t *error) {
  *index = -1;
  *error = 0;
  Hal *h = HalAt(hal);
  return h ? road_InsertOffsetPoint(h->offsets, hal, station, zone, offset, index, error) : 0;
}

int road_GetHalOffset(int hal, int n, double *station, int *zone, double *offset) {
  const Hal *h = HalAt(hal);
  // A missing HAL is passed as a null list, which road_GetOffsetPoint answers with 0 and cleared
  // outputs.
  return road_GetOffsetPoint(h ? &h->offsets : nullptr, n, station, zone, offset);
}

int road_SaveHalOffset(int hal, int n, double station, int zone, double offset, int32_t *error) {
  Hal *h = HalAt(hal);
  return road_ReplaceOffsetPoint(h ? &h->offsets : nullptr, hal, n, station, zone, offset, error);
}

int road_DeleteHalOffset(int hal, int n) {
  Hal *h = HalAt(hal);
  return h ? road_DeleteOffsetPoint(h->offsets, n) : 0;
}

double road_OffsetAtStationHal(int hal, double station, int zone) {
  const Hal *h = HalAt(hal);
  return h ? road_OffsetAtStation(h->offsets, hal, station, zone) : 0;
}

double road_OffsetAtLengthHal(int hal, double length) {
  const Hal *h = HalAt(hal);
  return h ? road_OffsetAtLength(h->offsets, hal, length) : 0;
}

// ---- Points and lines against a HAL

int road_LocatePointWendrelHal(const GEO_Point &point, int hal, double *offset,
                               double *station, int *zone) {
  // Finds the foot of the point on the cached geometry and turns its length into station and zone.
  // The offset is counted from the HAL's own offset line: 10 from the geometry with a HAL offset
  // of 3 there gives 7. Outputs are untouched on failure.
  Wendrel *w = road_GetHalWendrel(hal, nullptr);
  if (!w)
    return 0;
  WendrelNode *node = nullptr;
  double t = 0, length = 0, off = 0;
  GEO_Point3d foot{};
  if (!WDRL_LocatePointWendrel(w, &point, &node, &t, &foot, &length, &off) || !node)
    return 0;
  double s = length;
  int z = 1;
  if (road_LengthToStationHal(hal, length, &s, &z) != 0)
    return 0;
  *station = s;
  *zone = z;
  *offset = off - road_OffsetAtLengthHal(hal, length);
  return 1;
}

int road_BuildXlineAtStation(int hal, double station, int zone, double left, double right,
                             int flags, GEO_Point *point, Wendrel *line, int32_t *error) {
  *error = 0;
  // Any content of `line` is discarded without being freed, so the caller must hand in an empty or
  // uninitialised Wendrel.
  WDRL_InitializeWendrel(line);
  Wendrel *w = road_GetHalWendrel(hal, error);
  if (!w)
    return 0;
  double length = station;
  if (road_StationToLengthHal(hal, station, zone, &length) != 0)
    return 0;
  WendrelNode *node = nullptr;
  double t = 0, nx = 0, ny = 0;
  GEO_Point3d at{};
  if (!WDRL_LocateStationWendrel(w, &length, &node, &t, &at, &nx, &ny) || !node)
    return 0;
  // The base point is the alignment point moved along the normal by the HAL's offset, and left and
  // right are measured from there.
  const double shift = road_OffsetAtLengthHal(hal, length);
  const GEO_Point base{at.x + nx * shift, at.y + ny * shift};
  if (point)
    *point = base;
  if (WDRL_ClassSegmentWendrel(w, node) == WDRL_CLASS_ARC && node->curve) {
    // An offset past the centre of the arc stops at the centre.
    const double radius = node->curve->value1;
    const double toCentreX = node->curve->point.x - at.x, toCentreY = node->curve->point.y - at.y;
    // The sign of the dot product tells whether the centre lies towards positive or negative
    // offsets along the normal.
    const int centreSide = toCentreX * nx + toCentreY * ny > 0 ? 1 : -1;
    // With radius 50 and the centre on the positive side, 80 becomes 50, while -80 points away
    // from the centre and stays.
    auto limit = [&](double &o) {
      if ((o > 0 ? 1 : -1) == centreSide && std::fabs(o) > radius)
        o = centreSide * radius;
    };
    limit(left);
    limit(right);
  }
  const GEO_Point3d a{base.x + nx * left, base.y + ny * left, WDRL_NO_ELEVATION};
  const GEO_Point3d b{base.x + nx * right, base.y + ny * right, WDRL_NO_ELEVATION};
  int err = 0;
  WendrelNode *first = WDRL_InsertNodeWendrel(line, nullptr, -1, &a, &err);
  WendrelNode *last = err ? nullptr : WDRL_InsertNodeWendrel(line, first, -1, &b, &err);
  if (err || !first || !last) {
    // A line with one node is of no use, so the partial result is freed before the failure is
    // reported.
    WDRL_DeleteWendrel(line);
    *error = 1;
    return 0;
  }
  // The class bits are cleared before the line class is set, so no old class bit mixes in. The
  // segment's class and visibility sit on its first node.
  first->flags = (first->flags & ~WDRL_FLAG_CLASS_MASK) | WDRL_CLASS_LINE;
  if (flags & 1)
    first->flags |= WDRL_FLAG_VISIBLE;
  else
    first->flags &= ~WDRL_FLAG_VISIBLE;
  // The stations of the cross line are the signed offsets, so a position located on it reads
  // directly as an offset from the base point.
  first->station = left;
  last->station = right;
  WDRL_ComputeMinmaxWendrel(line);
  return 1;
}

int road_CrossHalWithWendrel(int hal, Wendrel *w, const GEO_Point &reference,
                             GEO_Point3d *crossing, double *station, int *zone, double *skew,
                             double *wendrelStation) {
  Wendrel *a = road_GetHalWendrel(hal, nullptr);
  if (!a || !w)
    return 0;
  WendrelNode *nodeA = nullptr, *nodeB = nullptr;
  double tA = 0, tB = 0;
  GEO_Point at{};
  int found = 0;
  // If the two cross several times, the crossing nearest the reference point is taken.
  WDRL_ClosestWendrelXWendrel(0, a, w, &reference, &nodeA, &nodeB, &tA, &tB, &at, &found);
  if (!found || !nodeA || !nodeB)
    return 0;
  WendrelSegment segA{}, segB{};
  WDRL_GetSegmentWendrel(a, nodeA, &segA);
  WDRL_GetSegmentWendrel(w, nodeB, &segB);
  GEO_Point3d onB{}, onA{};
  double bx = 0, by = 0, ax = 0, ay = 0;
  WDRL_PointOnWendrel(w, nodeB, &tB, &onB, &bx, &by);
  WDRL_PointOnWendrel(a, nodeA, &tA, &onA, &ax, &ay);
  // A straight segment has one azimuth, taken from its end points; on a curve the direction
  // depends on the place, so the vector at the crossing is used.
  const double direction = segB.segmentClass == WDRL_CLASS_LINE
                               ? GEO_Azimuth(&segB.start.x, &segB.start.y, &segB.end.x,
                                             &segB.end.y)
                               : GEO_AzimuthVectorLine(&bx, &by);
  double normal = GEO_AzimuthVectorLine(&ax, &ay) + 90.0;
  GEO_ThreesixtyAngle(&normal);
  const double deflection = GEO_DeflectionAngle(&normal, &direction);
  double along = WDRL_StationOnSegmentWendrel(&segB, &tB);
  const double length = WDRL_StationOnSegmentWendrel(&segA, &tA);
  double s = length;
  int z = 1;
  if (road_LengthToStationHal(hal, length, &s, &z) != 0)
    return 0;
  GEO_Point3d point{at.x, at.y, onB.z};
  const double e = road_OffsetAtLengthHal(hal, length);
  // The deflection is in degrees, and atan(1) / 45 is the factor to radians.
  const double c = std::cos(deflection * std::atan(1.0) / 45.0);
  // The crossing so far is with the bare geometry. With a HAL offset the point slides along the
  // other line by e / c: offset 2 at a deflection of 60 degrees moves it 4. Near 90 degrees the
  // cosine vanishes and the step is left out.
  if (std::fabs(e) > kRoadTol && std::fabs(c) >= 1e-9) {
    along += e / c;
    WendrelNode *node = nullptr;
    double t = 0, nx = 0, ny = 0;
    GEO_Point3d moved{};
    if (!WDRL_LocateStationWendrel(w, &along, &node, &t, &moved, &nx, &ny))
      return 0;
    // The moved point keeps the elevation found at the original crossing.
    point = {moved.x, moved.y, onB.z};
  }
  *crossing = point;
  *station = s;
  *zone = z;
  *skew = deflection;
  *wendrelStation = along;
  return 1;
}

// ---- Scratch HALs

int road_GetScratchHal(int32_t record, int *index, int *count) {
  *index = -1;
  *count = 0;
  const RecordBody *body = rec_GetBody(record);
  if (!body || (body->Type() != corvex::PLINE && body->Type() != corvex::SET))
    return 0;
  // A HAL already on the record is reused, and *count tells how many there are. For a newly made
  // one *count stays 0, so the caller can tell the cases apart.
  const int used = road_FindHalRec(record, index);
  if (used > 0) {
    *count = used;
    return 1;
  }
  char name[32];
  std::snprintf(name, sizeof name, "__V5_%d", road_GetNumberHals());
  int existing = -1;
  // road_SaveHal would edit a HAL of the same name and move it to this record, so a name already
  // taken ends in failure instead.
  if (road_GetHalIndex(name, &existing)) {
    *index = -1;
    return 0;
  }
  double begin = 0;
  RecordBeginStation(record, &begin);
  int32_t error = 0;
  // The record's own begin station is passed back in, so saving leaves the record unwritten if it
  // has one. The scratch HAL becomes the current HAL, and road_PurgeScratchHals removes it by its
  // prefix.
  return road_SaveHal(name, record, begin, index, &error);
}
