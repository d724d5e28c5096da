// Vertical alignments: the VAL table, cached profile Wendrels, design elevations, VAL
// offsets, and the point lists of shape outlines.
#include <cstring>
#include <new>

#include "core/records/layer.h"
#include "core/records/rec.h"
#include "core/runtime/chk.h"
#include "roads/alignments.h"
#include "roads/road_refs.h"

// Keeps the design's table of vertical alignments and answers elevation queries from it. An
// elevation request fetches the profile Wendrel, built on first use and cached in its entry, turns
// the station into a length, locates that length on the profile and adds the VAL offset there.
// Other records refer to entries by index, so a deletion has to mend those links before the entry
// goes. The last two functions convert shape outlines between stored point lists and Wendrels.
Wendrel *road_BuildAlignmentCache(int32_t record, CachedWendrel &cache, bool stationed,
                                  int32_t *error);

namespace {

// Null without a design or for an index out of range. The pointer leads into the vector, so adding
// or erasing entries makes it stale.
Val *ValAt(int index) {
  RoadDesign *d = road_Get();
  if (!d || index < 0 || static_cast<std::size_t>(index) >= d->vals.size())
    return nullptr;
  return &d->vals[static_cast<std::size_t>(index)];
}

} // namespace

int road_GetNumberVals() {
  RoadDesign *d = road_Get();
  return d ? static_cast<int>(d->vals.size()) : 0;
}

int road_GetCurrentVal() {
  RoadDesign *d = road_Get();
  return d ? d->currentVal : -1;
}

// Reversed sense: 0 means the index is valid, 1 that it is not.
int road_CheckValIndex(int index) { return ValAt(index) ? 0 : 1; }

int road_GetValIndex(const char *name, int *index) {
  RoadDesign *d = road_Get();
  if (!d) {
    if (index)
      *index = 0;
    return 0;
  }
  return road_FindByName(d->vals, name, index);
}

int road_FindValRec(int32_t record, int *index) {
  RoadDesign *d = road_Get();
  if (!d) {
    if (index)
      *index = -1;
    return 0;
  }
  return road_CountOnRecord(d->vals, record, index);
}

// Counts the roadways whose VAL lies on the record; road and roadway receive only the first match
// and stay -1 when there is none.
int road_FindValRoadway(int32_t record, int *road, int *roadway) {
  *road = -1;
  *roadway = -1;
  RoadDesign *d = road_Get();
  if (!d)
    return 0;
  int count = 0;
  for (std::size_t r = 0; r < d->roads.size(); ++r) {
    const auto &ways = d->roads[r].roadways;
    for (std::size_t w = 0; w < ways.size(); ++w) {
      const Val *v = ValAt(ways[w].val);
      if (!v || v->recordIndex != record)
        continue;
      if (count++ == 0) {
        *road = static_cast<int>(r);
        *roadway = static_cast<int>(w);
      }
    }
  }
  return count;
}

int road_SetCurrentVal(const char *name) {
  int index = -1;
  if (!road_GetValIndex(name, &index))
    return 0;
  road_Get()->currentVal = index;
  return 1;
}

// A known name is edited in place and leaves the current VAL alone; a new name is appended and
// becomes the current one.
int road_SaveVal(const char *name, int32_t record, int *index, int32_t *error) {
  *error = 0;
  *index = -1;
  RoadDesign *d = road_Get();
  if (!d)
    return 0;
  int found = -1;
  if (road_GetValIndex(name ? name : "", &found)) {
    road_EditVal(found, name, record, error);
    *index = found;
    return 1;
  }
  try {
    d->vals.emplace_back();
  } catch (const std::bad_alloc &) {
    *error = 1;
    return 0;
  }
  const int made = static_cast<int>(d->vals.size()) - 1;
  d->currentVal = made;
  road_EditVal(made, name, record, error);
  *index = made;
  return 1;
}

void road_EditVal(int index, const char *name, int32_t record, int32_t *error) {
  *error = 0;
  Val *v = ValAt(index);
  if (!v)
    return;
  // Tested before recordIndex is overwritten. Without a cached Wendrel there is nothing to
  // refresh, and the profile is still built on first use.
  const bool changed = v->wendrel.get() && record != v->recordIndex;
  road_PutName(v->name, name);
  v->recordIndex = record;
  if (changed) {
    // Must come before the rebuild, since road_GetValWendrel returns a cached Wendrel as it is.
    v->wendrel.Clear();
    road_GetValWendrel(index, error);
    // Negative codes from the rebuild are dropped, so the edit itself still counts as done;
    // positive ones reach the caller.
    if (*error < 0)
      *error = 0;
  }
}

int road_GetVal(int index, char *name, int32_t *record, int *offsetCount) {
  const Val *v = ValAt(index);
  if (name)
    name[0] = '\0';
  if (record)
    *record = 0;
  if (offsetCount)
    *offsetCount = 0;
  if (!v)
    return 0;
  // Copies the whole name array, so the caller's buffer must be at least as large as Val's name
  // field.
  if (name)
    std::memcpy(name, v->name, sizeof v->name);
  if (record)
    *record = v->recordIndex;
  if (offsetCount)
    *offsetCount = static_cast<int>(v->offsets.size());
  return 1;
}

// Removes the SITs that depend on the VAL and passes the remaining SIT and roadway links to the
// shift helpers, because erasing a table entry moves the later ones down.
void road_UnlinkVal(int removed) {
  RoadDesign *d = road_Get();
  if (!d)
    return;
  road_ForEachLinkedSitList(*d, [removed](std::vector<Sit> &list) {
    // Runs backwards so that an erase does not move entries still to be visited.
    for (std::size_t k = list.size(); k-- > 0;) {
      Sit &sit = list[k];
      // The second link counts only for transitions 4 and 5. With another transition, a SIT whose
      // valLink2 alone names the removed VAL is kept.
      const int transition = sit.sitFlagsB & 0xF;
      if (sit.valLink1 == removed ||
          (sit.valLink2 == removed && (transition == 4 || transition == 5))) {
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(k));
        continue;
      }
      road_ShiftIndex16(&sit.valLink1, removed);
      road_ShiftIndex16(&sit.valLink2, removed);
    }
  });
  for (Road &road : d->roads)
    for (Roadway &way : road.roadways)
      road_ShiftIndex32(&way.val, removed);
}

int road_DeleteVal(int index) {
  RoadDesign *d = road_Get();
  if (!ValAt(index))
    return 0;
  // Links are compared with the old numbering, so this has to run before the entry is erased.
  road_UnlinkVal(index);
  road_EraseEntry(d->vals, d->currentVal, index);
  return 1;
}

// The Val keeps ownership of the returned Wendrel; the pointer is good until the cache is cleared
// or rebuilt. Null for an invalid index.
Wendrel *road_GetValWendrel(int index, int32_t *error) {
  if (error)
    *error = 0;
  Val *v = ValAt(index);
  if (!v)
    return nullptr;
  if (v->wendrel.get())
    return v->wendrel.get();
  return road_BuildAlignmentCache(v->recordIndex, v->wendrel, false, error);
}

void road_FreeValWendrel(int index) {
  if (Val *v = ValAt(index))
    v->wendrel.Clear();
}

double road_OffsetAtStationVal(int val, int hal, double station, int zone) {
  const Val *v = val >= 0 && hal >= 0 ? ValAt(val) : nullptr;
  return v ? road_OffsetAtStation(v->offsets, hal, station, zone) : 0;
}

int road_ElevationAtStationVal(int val, int hal, double station, int zone, double *elevation,
                               int32_t *error) {
  *elevation = 0;
  Wendrel *w = road_GetValWendrel(val, error);
  if (!w)
    return 0;
  // Starts as the station itself, which remains the length if the conversion writes nothing.
  double length = station;
  road_StationToLengthHal(hal, station, zone, &length);
  const int32_t record = ValAt(val)->recordIndex;
  int layer = -1;
  rec_GetLayer(record, &layer);
  const int mode = (rec_GetFlags(record) & corvex::flag::kViewMask) >> corvex::flag::kViewShift;
  // Only x matters for the search. The point goes to world coordinates because the Wendrel is
  // searched there, and the hit is turned back before the offset is added.
  GEO_Point at{length, 0};
  layer_Xy2World(layer, mode, &at.x, &at.y);
  WendrelNode *node = nullptr;
  GEO_Point hit{};
  int exact = 0;
  if (!WDRL_LocateXWendrel(w, &at, &node, &hit, &exact))
    return 0;
  layer_World2Xy(layer, mode, &hit.x, &hit.y);
  *elevation = hit.y + road_OffsetAtStationVal(val, hal, station, zone);
  return 1;
}

int road_GetNumberValOffsets(int val) {
  const Val *v = ValAt(val);
  return v ? static_cast<int>(v->offsets.size()) : 0;
}

int road_GetValOffsetIndex(int val, int hal, double station, int zone, int *index) {
  *index = 0;
  const Val *v = ValAt(val);
  return v ? road_FindOffsetPoint(v->offsets, hal, station, zone, index) : 0;
}

int road_InsertValOffset(int val, int hal, double station, int zone, double offset, int *index,
                         int32_t *error) {
  *index = -1;
  *error = 0;
  Val *v = ValAt(val);
  return v ? road_InsertOffsetPoint(v->offsets, hal, station, zone, offset, index, error) : 0;
}

int road_GetValOffset(int val, int n, double *station, int *zone, double *offset) {
  const Val *v = ValAt(val);
  return road_GetOffsetPoint(v ? &v->offsets : nullptr, n, station, zone, offset);
}

int road_SaveValOffset(int val, int hal, int n, double station, int zone, double offset,
                       int32_t *error) {
  Val *v = ValAt(val);
  return road_ReplaceOffsetPoint(v ? &v->offsets : nullptr, hal, n, station, zone, offset, error);
}

int road_DeleteValOffset(int val, int n) {
  Val *v = ValAt(val);
  return v ? road_DeleteOffsetPoint(v->offsets, n) : 0;
}

// ---- Point lists

void road_PointListToWendrel(const PointList &list, Wendrel *w, int32_t *error) {
  *error = 0;
  WDRL_InitializeWendrel(w);
  // Each point is inserted after the previous one, which keeps the list order.
  WendrelNode *after = nullptr;
  int32_t number = 1;
  for (const PointListNode &p : list) {
    const GEO_Point3d at{p.x, p.y, WDRL_NO_ELEVATION};
    int err = 0;
    const int attr2 = static_cast<int>((p.flags >> 1) & WDRL_FLAG_ATTR_BITS);
    const int attr3 = static_cast<int>((p.flags >> 7) & WDRL_FLAG_ATTR_BITS);
    WendrelNode *node =
        WDRL_InsertPointWendrel(w, after, &at, static_cast<int>(p.flags & 1), 0, attr2, attr3,
                                number++, p.description.empty() ? nullptr : p.description.c_str(),
                                &err);
    // A failed insertion discards the partial Wendrel, so the caller gets no half-built outline.
    if (err || !node) {
      WDRL_DeleteWendrel(w);
      *error = 1;
      return;
    }
    after = node;
  }
  // Bit 0 is the visibility of the segment that starts at the node; the insertion above
  // gave it to the segment that ends there.
  const WendrelNode *n = w->first;
  // Both sequences advance together; one node was inserted per point, so they match one to one.
  for (const PointListNode &p : list) {
    if (!n)
      break;
    auto *node = const_cast<WendrelNode *>(n);
    if (p.flags & 1)
      node->flags |= WDRL_FLAG_VISIBLE;
    else
      node->flags &= ~WDRL_FLAG_VISIBLE;
    n = n->next;
  }
  WDRL_ComputeMinmaxWendrel(w);
}

void road_WendrelToPointList(const Wendrel &w, PointList &list, int32_t *error) {
  *error = 0;
  // Built aside and moved at the end, so running out of memory leaves the caller's list untouched.
  PointList made;
  try {
    for (const WendrelNode *n = w.first; n; n = n->next) {
      PointListNode p;
      p.x = n->point.x;
      p.y = n->point.y;
      const uint32_t attr2 = (n->flags & WDRL_FLAG_ATTR2_MASK) >> WDRL_FLAG_ATTR2_SHIFT;
      const uint32_t attr3 = (n->flags & WDRL_FLAG_ATTR3_MASK) >> WDRL_FLAG_ATTR3_SHIFT;
      // Bit 0 is visibility, attribute 2 starts at bit 1 and attribute 3 at bit 7. Visible with
      // attributes 2 and 1 gives 1 + 4 + 128 = 133.
      p.flags = ((n->flags & WDRL_FLAG_VISIBLE) ? 1u : 0u) | attr2 << 1 | attr3 << 7;
      if (n->text)
        p.description = n->text;
      made.push_back(std::move(p));
      if (n == w.last)
        break;
    }
  } catch (const std::bad_alloc &) {
    *error = 1;
    return;
  }
  list = std::move(made);
}
