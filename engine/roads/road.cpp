// Road design data: access, resets, finders, index checks, surfaces and road views.
#include "roads/road.h"

#include <cctype>
#include <cstring>
#include <new>
#include <strings.h>

#include "core/file/dn_db.h"
#include "roads/defaults.h"
#include "roads/module_blocks.h"
#include "roads/road_tables.h"

namespace {

using corvex::kRoadNameLen;

// Holds the common operations on the road design: emptying or resetting it, finding entries by
// name, index or view id, and following layer changes. The functions fetch the design through
// road_Get and do nothing or report failure when there is none. Finders return 1 for found, while
// the index checks return 0 for valid. The Wendrel holders here own their nodes, and storing a
// Wendrel in one takes the nodes away from the caller.
bool SameName(const char *a, const char *b) {
  return strncasecmp(a, b, static_cast<std::size_t>(kRoadNameLen)) == 0;
}

template <class V> bool InRange(const V &v, int index) {
  return index >= 0 && static_cast<std::size_t>(index) < v.size();
}

Road *RoadAt(int road) {
  RoadDesign *d = road_Get();
  return d && InRange(d->roads, road) ? &d->roads[static_cast<std::size_t>(road)] : nullptr;
}

MassHaul *MassHaulAt(int road, int massHaul) {
  Road *r = RoadAt(road);
  return r && InRange(r->massHauls, massHaul) ? &r->massHauls[static_cast<std::size_t>(massHaul)]
                                               : nullptr;
}

// Index shift after an entry is removed: the removed one becomes -1, later ones drop by one.
template <class T> void ShiftRef(T &ref, int removed) {
  if (ref == removed)
    ref = -1;
  else if (ref > removed)
    --ref;
}

} // namespace

void CachedWendrel::Free::operator()(Wendrel *w) const {
  WDRL_DeleteWendrel(w);
  delete w;
}

void CachedWendrel::Set(Wendrel &w) {
  // The header is copied together with its node pointers, then the caller's pointers are cleared
  // so that only one side frees the nodes. The allocation comes first: if it throws, w still has
  // its nodes and the old content is kept.
  auto fresh = std::make_unique<Wendrel>(w);
  w.first = w.last = w.cursor = nullptr;
  w.count = 0;
  w_.reset(fresh.release());
}

void WendrelBlock::Free::operator()(std::array<Wendrel, kLines> *w) const {
  // The nodes hang outside the array, so each line is emptied before the array itself is deleted.
  for (Wendrel &line : *w)
    WDRL_DeleteWendrel(&line);
  std::default_delete<std::array<Wendrel, kLines>>()(w);
}

void WendrelBlock::Set(Wendrel (&w)[kLines]) {
  // Allocated before any line is touched, so a failure leaves all of the caller's lines as they
  // were.
  auto fresh = std::make_unique<std::array<Wendrel, kLines>>();
  for (int k = 0; k < kLines; ++k) {
    (*fresh)[static_cast<std::size_t>(k)] = w[k];
    // From here the block owns the nodes; freeing w[k] afterwards can no longer reach them.
    w[k].first = w[k].last = w[k].cursor = nullptr;
    w[k].count = 0;
  }
  w_.reset(fresh.release());
}

// ---- Whole road data

void road_FreeAll() {
  RoadDesign *d = road_Get();
  if (!d)
    return;
  xs_InitStationList(d->stationList);
  std::vector<DesignWarning>().swap(d->warnings);
  for (auto &list : d->offsetLists)
    PointList().swap(list);
  std::vector<Sit>().swap(d->sitBuffer);
  d->templateBuffer = Template{};
  while (!d->roads.empty())
    d->roads.pop_back();
  std::vector<Road>().swap(d->roads);
  d->currentRoad = -1;
  std::vector<Phase>().swap(d->phases);
  d->currentPhase = -1;
  std::vector<ShapeGroup>().swap(d->shapeGroups);
  d->currentShapeGroup = -1;
  std::vector<Val>().swap(d->vals);
  d->currentVal = -1;
  std::vector<Hal>().swap(d->hals);
  d->currentHal = -1;
  std::vector<RoadSurface>().swap(d->projectSurfaces);
  std::vector<Material>().swap(d->materials);
  std::vector<RoadViewRecord>().swap(d->views);
  d->currentView = -1;
}

void roads_DefaultState() {
  RoadDesign *d = road_Get();
  if (!d)
    return;
  xs_InitStationList(d->stationList);
  road_InitOffsetLists();
  road_InitSitBuffer();
  road_InitTemplateBuffer();
  // Bits 0, 1, 4-8, 11, 12 and 15 set, 2, 3, 9, 10, 13 and 14 clear; the others stay.
  d->settings.flags = (d->settings.flags & ~0xFFFFu) | corvex::kNewRoadsSettings;
  d->maxWarnings = corvex::kMaxRoadWarnings;
  RoadDtmSettings &t = d->dtm;
  // Cleared as a whole first, so fields not set below fall back to their defaults.
  t = RoadDtmSettings{};
  t.value1 = t.value2 = -9.99e29;
  const int32_t ints[6] = {-1, -1, 0, 12, 0, 11};
  std::memcpy(t.ints, ints, sizeof t.ints);
  std::strcpy(t.texts[1], "*");
  std::vector<DesignWarning>().swap(d->warnings);
  std::vector<Material>().swap(d->materials);
  std::vector<Phase>().swap(d->phases);
  d->currentPhase = -1;
  std::vector<Hal>().swap(d->hals);
  d->currentHal = -1;
  std::vector<Val>().swap(d->vals);
  d->currentVal = -1;
  std::vector<ShapeGroup>().swap(d->shapeGroups);
  d->currentShapeGroup = -1;
  std::vector<Road>().swap(d->roads);
  d->currentRoad = -1;
  std::vector<RoadSurface>().swap(d->projectSurfaces);
  std::vector<RoadViewRecord>().swap(d->views);
  d->currentView = -1;
  // The view state lives in a block of its own, so emptying the design does not reach it.
  dn_roads_FreeViewState();
}

void xs_InitStationList(XsStationList &list) {
  list.super.Reset();
  std::vector<XsectionNode>().swap(list.nodes);
  list.current = -1;
  list.hal = -1;
  list.road = -1;
}

// Empties the lists but keeps their memory for reuse, unlike road_FreeAll.
void road_InitOffsetLists() {
  if (RoadDesign *d = road_Get())
    for (auto &list : d->offsetLists)
      list.clear();
}

void road_InitSitBuffer() {
  if (RoadDesign *d = road_Get())
    d->sitBuffer.clear();
}

void road_InitTemplateBuffer() {
  if (RoadDesign *d = road_Get()) {
    d->templateBuffer = Template{};
    d->templateBuffer.station = 0;
    // An empty template starts in zone 1, which the plain reset does not guarantee by itself.
    d->templateBuffer.zone = 1;
  }
}

void road_ClearRoadTemplateSits() {
  RoadDesign *d = road_Get();
  if (!d)
    return;
  for (Road &road : d->roads)
    for (Template &t : road.templates)
      std::vector<Sit>().swap(t.sits[0]);
}

// ---- Lookups and index checks

int road_GetShapeGroupIndex(const char *name, int *index) {
  RoadDesign *d = road_Get();
  if (!d || !name)
    return 0;
  for (std::size_t i = 0; i < d->shapeGroups.size(); ++i)
    if (SameName(d->shapeGroups[i].name, name)) {
      if (index)
        *index = static_cast<int>(i);
      return 1;
    }
  return 0;
}

// Appends without looking for an existing group of that name; a caller that wants unique names
// asks road_GetShapeGroupIndex first. *failed is only ever set to 1, so it must be 0 beforehand.
void road_NewShapeGroup(const char *name, int kind, int *index, int *failed) {
  RoadDesign *d = road_Get();
  if (!d) {
    if (failed)
      *failed = 1;
    return;
  }
  try {
    ShapeGroup &g = d->shapeGroups.emplace_back();
    // A longer name is cut to kRoadNameStored - 1 characters.
    if (name)
      std::strncpy(g.name, name, corvex::kRoadNameStored - 1);
    g.kind = static_cast<int16_t>(kind);
  } catch (const std::bad_alloc &) {
    if (failed)
      *failed = 1;
    return;
  }
  // The new group becomes the current one.
  d->currentShapeGroup = static_cast<int32_t>(d->shapeGroups.size()) - 1;
  if (index)
    *index = d->currentShapeGroup;
}

int road_GetShapeIndex(int group, const char *name, int *index) {
  RoadDesign *d = road_Get();
  if (!d || !name || !InRange(d->shapeGroups, group))
    return 0;
  const auto &shapes = d->shapeGroups[static_cast<std::size_t>(group)].shapes;
  for (std::size_t i = 0; i < shapes.size(); ++i)
    if (SameName(shapes[i].name, name)) {
      if (index)
        *index = static_cast<int>(i);
      return 1;
    }
  return 0;
}

void road_FreePointList(PointList &list) { PointList().swap(list); }

// Returns 0 for a usable index and 1 for a bad one, also when no design exists; the other index
// checks follow the same rule.
int road_CheckHalIndex(int index) {
  RoadDesign *d = road_Get();
  return d && InRange(d->hals, index) ? 0 : 1;
}

int road_CheckRoadIndex(int road) { return RoadAt(road) ? 0 : 1; }

int road_CheckSurfaceIndex(int road, int surface) {
  Road *r = RoadAt(road);
  return r && InRange(r->surfaces, surface) ? 0 : 1;
}

int haul_CheckItemIndex(int road, int massHaul, int item) {
  MassHaul *m = MassHaulAt(road, massHaul);
  return m && InRange(m->items, item) ? 0 : 1;
}

int haul_CheckHaulBalanceIndex(int road, int massHaul, int balance) {
  MassHaul *m = MassHaulAt(road, massHaul);
  return m && InRange(m->balances, balance) ? 0 : 1;
}

int haul_CheckHaulRangeIndex(int road, int massHaul, int range) {
  MassHaul *m = MassHaulAt(road, massHaul);
  return m && InRange(m->ranges, range) ? 0 : 1;
}

int haul_CheckHaulMaterialIndex(int road, int haulMaterial) {
  Road *r = RoadAt(road);
  return r && InRange(r->haulMaterials, haulMaterial) ? 0 : 1;
}

int haul_CheckHaulFactorIndex(int road, int haulMaterial, int factor) {
  Road *r = RoadAt(road);
  // The haul material must be checked first, because its factor list is reached through that
  // index.
  if (!r || !InRange(r->haulMaterials, haulMaterial))
    return 1;
  return InRange(r->haulMaterials[static_cast<std::size_t>(haulMaterial)].factors, factor) ? 0 : 1;
}

// ---- Surfaces and layers

int road_IsSurfaceLayer(const char *layer) {
  RoadDesign *d = road_Get();
  if (!d || !layer)
    return 0;
  for (const Road &road : d->roads)
    for (const RoadSurface &s : road.surfaces)
      if (SameName(s.layer, layer))
        return 1;
  return 0;
}

int road_SurfaceLayerInUse(const char *layer) { return road_IsSurfaceLayer(layer) ? 1139 : 0; }

void road_RenameSurfaceLayer(const char *oldName, const char *newName) {
  RoadDesign *d = road_Get();
  if (!d || !oldName || !newName)
    return;
  auto rename = [&](RoadSurface &s) {
    if (strncasecmp(s.layer, oldName, corvex::kRoadNameStored - 1) == 0) {
      // strncpy writes at most kRoadNameStored - 1 bytes; whatever the field has beyond that is
      // cleared here.
      std::memset(s.layer, 0, sizeof s.layer);
      std::strncpy(s.layer, newName, corvex::kRoadNameStored - 1);
    }
  };
  for (RoadSurface &s : d->projectSurfaces)
    rename(s);
  for (Road &road : d->roads)
    for (RoadSurface &s : road.surfaces)
      rename(s);
}

// Keeps the stored indexes in line with the layer table after a layer is removed: a surface on
// that layer gets -1, and those on later layers move down by one.
void road_ShiftSurfaceLayerIndex(int removed) {
  RoadDesign *d = road_Get();
  if (!d)
    return;
  for (Road &road : d->roads)
    for (RoadSurface &s : road.surfaces)
      ShiftRef(s.layerIndex, removed);
}

// ---- Road views

int dn_roads_FindRoadView(int viewId, int *index) {
  RoadDesign *d = road_Get();
  if (!d)
    return 0;
  for (std::size_t i = 0; i < d->views.size(); ++i)
    if (d->views[i].viewId == viewId) {
      if (index)
        *index = static_cast<int>(i);
      return 1;
    }
  return 0;
}

// Fields 2 and 3 are crossed: field 2 is bit 4 and field 3 is bit 3. Flags 0x12 thus give field 0
// = 2, field 2 = 1 and the rest 0. dn_roads_SaveRoadView packs in the same order and must change
// together with this.
void dn_roads_SplitViewFlags(uint16_t flags, int fields[8]) {
  fields[0] = flags & 3;
  fields[1] = (flags >> 2) & 1;
  fields[2] = (flags >> 4) & 1;
  fields[3] = (flags >> 3) & 1;
  fields[4] = (flags >> 5) & 1;
  fields[5] = (flags >> 6) & 1;
  fields[6] = (flags >> 7) & 1;
  fields[7] = (flags >> 8) & 1;
}

int dn_roads_SaveRoadView(int viewId, double first, const double *run2, const double *run8,
                          const int *flagFields, const int16_t *words) {
  RoadDesign *d = road_Get();
  if (!d || !run2 || !run8 || !flagFields || !words)
    return 0;
  // Built completely before the lookup, so an existing record is replaced in one assignment and
  // nothing of its old content remains.
  RoadViewRecord rec;
  rec.viewId = static_cast<int16_t>(viewId);
  rec.values[0] = first;
  // Both runs must hold five values. They fill places 1 to 5 and 7 to 11, with the constant 1.0 at
  // places 6 and 12.
  for (int i = 0; i < 5; ++i) {
    rec.values[1 + i] = run2[i];
    rec.values[7 + i] = run8[i];
  }
  rec.values[6] = 1.0;
  rec.values[12] = 1.0;
  rec.flags = static_cast<uint16_t>((flagFields[0] & 3) | (flagFields[1] & 1) << 2 |
                                    (flagFields[2] & 1) << 4 | (flagFields[3] & 1) << 3 |
                                    (flagFields[4] & 1) << 5 | (flagFields[5] & 1) << 6 |
                                    (flagFields[6] & 1) << 7 | (flagFields[7] & 1) << 8);
  std::memcpy(rec.words, words, sizeof rec.words);
  int index = -1;
  // One record per view id: a known view is overwritten in place, so its index stays the same, and
  // a new one is appended.
  if (dn_roads_FindRoadView(viewId, &index)) {
    d->views[static_cast<std::size_t>(index)] = rec;
    return 1;
  }
  try {
    d->views.push_back(rec);
  } catch (const std::bad_alloc &) {
    return 0;
  }
  return 1;
}
