// Surface sections at a station: from saved sections, between two saved sections, or sliced
// from the terrain models along the cross line; points inserted into a section.
#include <algorithm>
#include <cmath>
#include <new>

#include "core/runtime/settings.h"
#include "core/runtime/settings_groups.h"
#include "roads/alignments.h"
#include "roads/road_tables.h"
#include "roads/xline.h"
#include "roads/xsection.h"

namespace {

using corvex::kRoadTol;

constexpr uint32_t kExistingGround = 0x4;
constexpr uint32_t kWantsModel = 0x8;
// SetRoles passes over a surface with this bit for all the ground roles, even when it is flagged
// as existing ground.
constexpr uint32_t kNoGroundRole = 0x10;
constexpr double kSameEnd = 0.001;           // an interpolation end that is the station itself
constexpr double kSortTolerance = 0.001;     // saved points out of offset order
constexpr double kCrossLineReach = 10000000.0;
constexpr double kExtentsMargin = 0.0001;

// The index and fill colour already in the Wendrel are handed back unchanged; colour and linetype
// come from the road surface.
void Header(Wendrel &w, const RoadSurface &s) {
  int err = 0;
  WDRL_PutHeaderWendrel(&w, w.index, settings_CurveDefinition(), s.colour, s.linetype, w.fillColor, 0,
                        &err);
  w.color = s.colour;
  w.linetype = s.linetype;
}

struct Extents {
  // Until a first node seeds the rectangle its zeros mean nothing. Without this flag the origin
  // would be drawn into the extents.
  bool any = false;
  GEO_Rect r{};
  void Add(const Wendrel &w) {
    for (const WendrelNode *n = w.first; n; n = n->next) {
      if (!any) {
        r = {n->point.x, n->point.y, n->point.x, n->point.y};
        any = true;
        continue;
      }
      r.xmin = std::min(r.xmin, n->point.x);
      r.xmax = std::max(r.xmax, n->point.x);
      r.ymin = std::min(r.ymin, n->point.y);
      r.ymax = std::max(r.ymax, n->point.y);
    }
  }
};

// A saved point list as a section Wendrel, in offset order (points closer than the
// tolerance keep their order).
void SavedSurfaceToWendrel(const PointList &list, const RoadSurface &s, Wendrel &w,
                           int32_t *error) {
  // Sorting happens on a copy, so the saved section keeps its own point order.
  PointList sorted;
  try {
    sorted = list;
  } catch (const std::bad_alloc &) {
    *error = 1;
    // Leaves an empty Wendrel, so the caller can delete it whether or not the copy succeeded.
    WDRL_InitializeWendrel(&w);
    return;
  }
  // Insertion sort that swaps only when the point before lies more than 0.001 further out. Offsets
  // 5.0000 and 4.9995 stay as saved, which keeps near-vertical steps intact, while 5.00 and 4.99
  // are swapped.
  if (sorted.size() > 1)
    for (std::size_t i = 1; i < sorted.size(); ++i)
      for (std::size_t k = i; k > 0 && sorted[k - 1].x > sorted[k].x + kSortTolerance; --k)
        std::swap(sorted[k - 1], sorted[k]);
  road_PointListToWendrel(sorted, &w, error);
  Header(w, s);
}

// Null means the section holds no list for the surface. Otherwise the pointer refers into the
// saved section itself, which must outlive its use.
const PointList *SavedList(const SavedXsection &saved, int surface) {
  for (const SectionSurfaceList &l : saved.lists)
    if (l.surface == surface)
      return &l.points;
  return nullptr;
}

// Surface `i` between two saved sections at ratio r.
void InterpolateSavedSurface(Xsection &x, int i, const RoadSurface &s, const PointList &a,
                             const PointList &b, double r, int32_t *error) {
  Wendrel wa, wb;
  SavedSurfaceToWendrel(a, s, wa, error);
  if (!*error)
    SavedSurfaceToWendrel(b, s, wb, error);
  else
    WDRL_InitializeWendrel(&wb);
  // Points may come in any order and more than once: xs_InsertPoint sorts them by offset and drops
  // duplicates. After the first error the remaining calls do nothing.
  auto insert = [&](double px, double py) {
    if (!*error)
      xs_InsertPoint(x, i, GEO_Point3d{px, py, WDRL_NO_ELEVATION}, 0, nullptr, error);
  };
  if (!*error && wa.first && wb.first) {
    auto between = [&](const GEO_Point3d &p, const GEO_Point3d &q) {
      insert(p.x + r * (q.x - p.x), p.y + r * (q.y - p.y));
    };
    // The ends are joined to each other, offset and elevation alike, since the two sections may
    // differ in width. At r 0.25, ends at (-20, 10) and (-24, 14) give (-21, 11).
    between(wa.first->point, wb.first->point);
    // A node of the first section keeps its offset and moves in elevation towards the second.
    // Where the second has no elevation at that offset, the node is left out.
    for (const WendrelNode *n = wa.first; n; n = n->next) {
      double y = 0;
      if (road_ProfileY(wb, n->point.x, &y))
        insert(n->point.x, n->point.y + r * (y - n->point.y));
    }
    // The same from the second section, with r still the weight of the second: elevations 10 in
    // the first and 14 here give 11 at r 0.25.
    for (const WendrelNode *n = wb.first; n; n = n->next) {
      double y = 0;
      if (road_ProfileY(wa, n->point.x, &y))
        insert(n->point.x, y + r * (n->point.y - y));
    }
    between(wa.last->point, wb.last->point);
    Header(x.surfaces[static_cast<std::size_t>(i)], s);
  }
  // Both are initialised on every path above, so they can be deleted here after an error too.
  WDRL_DeleteWendrel(&wa);
  WDRL_DeleteWendrel(&wb);
}

void SetRoles(Xsection &x, const std::vector<RoadSurface> &surfaces) {
  const RoadDesign *d = road_Get();
  const int n = static_cast<int>(x.surfaces.size());
  // Searching from the end gives the role to the last flagged surface. It needs no nodes for this,
  // unlike the roles below.
  for (int i = n - 1; i >= 0; --i) {
    const uint32_t f = surfaces[static_cast<std::size_t>(i)].sourceFlags;
    if ((f & kExistingGround) && !(f & kNoGroundRole)) {
      x.existingGround = i;
      break;
    }
  }
  int lastQualifying = -1;
  for (int i = 0; i < n; ++i) {
    const RoadSurface &s = surfaces[static_cast<std::size_t>(i)];
    // A ground role needs at least two nodes, so a surface that got no section at this station is
    // passed over.
    if (x.surfaces[static_cast<std::size_t>(i)].count < 2 || (s.sourceFlags & kNoGroundRole) ||
        i == x.existingGround)
      continue;
    if (x.firstGround < 0)
      x.firstGround = i;
    lastQualifying = i;
    const int m = s.sourceValue;
    // Only a valid material with flag bit 0 keeps a surface apart. A surface without a valid
    // material can become the material surface.
    const bool keptApart = d && m >= 0 && m < static_cast<int>(d->materials.size()) &&
                           (d->materials[static_cast<std::size_t>(m)].flags & 1u);
    if (x.materialSurface < 0 && !keptApart)
      x.materialSurface = i;
  }
  // When every qualifying surface is kept apart, the last one is taken. With surfaces 1 and 2 both
  // apart, firstGround is 1 and materialSurface 2. Both stay -1 when none qualifies.
  if (x.materialSurface < 0)
    x.materialSurface = lastQualifying;
}

} // namespace

// Null alone is not a failure: an index out of range and a duplicate point return it with the
// error untouched. Only a failed insertion sets the error.
WendrelNode *xs_InsertPoint(Xsection &x, int surface, const GEO_Point3d &point, int code,
                            const char *description, int32_t *error) {
  if (surface < 0 || surface >= static_cast<int>(x.surfaces.size()))
    return nullptr;
  Wendrel &w = x.surfaces[static_cast<std::size_t>(surface)];
  // Walks back to the last node with a smaller offset, so a new point goes before nodes at the
  // same offset. A null result means it becomes the first node.
  WendrelNode *after = w.last;
  while (after && after->point.x >= point.x)
    after = after->prev;
  const GEO_Point p{point.x, point.y};
  auto same = [&](const WendrelNode *n) {
    if (!n)
      return false;
    const GEO_Point q{n->point.x, n->point.y};
    return GEO_DuplicatePoint(&p, &q) != 0;
  };
  // The nodes are in offset order, so only the two neighbours of the insertion place are compared.
  if (same(after) || same(after ? after->next : w.first))
    return nullptr;
  int err = 0;
  WendrelNode *node = WDRL_InsertPointWendrel(&w, after, &point, 1, code, 0, 0, -1,
                                              description && *description ? description : nullptr,
                                              &err);
  if (err || !node) {
    *error = 1;
    return nullptr;
  }
  // Marks the section as changed. xs_GetXsection clears this again for the points it inserts while
  // building.
  w.mod = 1;
  WDRL_ComputeMinmaxWendrel(&w);
  return node;
}

// Each surface is filled from the first source that has it: the saved section at the station, then
// two saved sections around it, then its terrain model. Returns 0 on failure or without a design,
// the latter with error 0.
int xs_GetXsection(int allowAny, double *station, int zone, Xsection &x, int32_t *error) {
  *error = 0;
  RoadDesign *d = road_Get();
  if (!d)
    return 0;
  XsStationList &l = d->stationList;
  // 1. A clean record on the open road.
  xs_ClearXsection(x);
  x.road = l.road;
  x.extents = GEO_Rect{};
  x.firstGround = x.materialSurface = x.existingGround = -1;
  x.skew = 0;
  x.nonLinear = 0;
  // 2. One section per road surface, the layers resolved and the models prepared.
  std::vector<RoadSurface> &surfaces = road_GetSurfaceArray(l.road);
  // Without an open road there are no surfaces, but the station lookup and the cross line below
  // still run.
  const int count = l.road >= 0 ? static_cast<int>(surfaces.size()) : 0;
  try {
    x.surfaces.resize(static_cast<std::size_t>(count));
  } catch (const std::bad_alloc &) {
    *error = 1;
    return 0;
  }
  for (Wendrel &w : x.surfaces)
    WDRL_InitializeWendrel(&w);
  for (int i = 0; i < count; ++i) {
    RoadSurface &s = surfaces[static_cast<std::size_t>(i)];
    if (const int rc = road_ResolveSurfaceLayer(l.road, i)) {
      *error = rc;
      return 0;
    }
    Header(x.surfaces[static_cast<std::size_t>(i)], s);
    // Loaded here for the slicing in step 8, which takes only surfaces whose model is loaded.
    if (s.sourceFlags & kWantsModel)
      if (const int rc = road_LoadSurfaceModel(l.road, i)) {
        *error = rc;
        return 0;
      }
  }
  // 3. In a skip the existing-ground surfaces get nothing.
  const bool inSkip = l.road >= 0 && road_StationInSkip(l.road, *station, zone) == 1;
  // One mark per surface, set once it has its section. Every later source skips marked surfaces.
  std::vector<char> done;
  try {
    done.assign(static_cast<std::size_t>(count), 0);
  } catch (const std::bad_alloc &) {
    *error = 1;
    return 0;
  }
  // Marking these as done in advance keeps all the sources below away from them, so they stay
  // empty.
  for (int i = 0; i < count; ++i)
    if (inSkip && (surfaces[static_cast<std::size_t>(i)].sourceFlags & kExistingGround))
      done[static_cast<std::size_t>(i)] = 1;
  // 4. The station on the list.
  x.station = *station;
  x.zone = static_cast<uint32_t>(zone);
  // The lookup gets copies because it may write to its arguments; the record and the later steps
  // use the station as given.
  double s = *station, length = 0;
  int z = zone, xline = -1, saved = -1, skip = -1, templateIndex = -1;
  const int onList = xs_FindXsection(2, &s, &z, &length, &xline, &saved, &skip, &templateIndex);
  if (!onList) {
    // A station off the list is refused without an error: the result is 1, with empty surfaces and
    // no cross line.
    if (!allowAny)
      return 1;
    length = *station;
    // Off the list, the length along the HAL is worked out here. If that fails, the record also
    // comes back with empty surfaces and result 1.
    if (road_StationToLengthHal(l.hal, *station, zone, &length) != 0)
      return 1;
  }
  x.length = length;
  Road *road = road_CheckRoadIndex(l.road) == 0 ? &d->roads[static_cast<std::size_t>(l.road)]
                                                : nullptr;
  auto savedAt = [&](int j) -> const SavedXsection * {
    return road && j >= 0 && j < static_cast<int>(road->sections.size())
               ? &road->sections[static_cast<std::size_t>(j)]
               : nullptr;
  };
  Extents extents;
  // 5. The saved section at the station.
  if (const SavedXsection *at = savedAt(saved)) {
    for (int i = 0; i < count && !*error; ++i) {
      const PointList *points = SavedList(*at, i);
      if (done[static_cast<std::size_t>(i)] || !points)
        continue;
      Wendrel &w = x.surfaces[static_cast<std::size_t>(i)];
      SavedSurfaceToWendrel(*points, surfaces[static_cast<std::size_t>(i)], w, error);
      // A saved list without points leaves the surface unmarked, so the later sources can still
      // fill it.
      if (w.first) {
        done[static_cast<std::size_t>(i)] = 1;
        extents.Add(w);
      }
    }
    if (*error)
      return 0;
    // The margin gives a level section some height: one saved at elevation 12 throughout spans
    // 11.9999 to 12.0001.
    if (extents.any) {
      extents.r.xmin -= kExtentsMargin;
      extents.r.ymin -= kExtentsMargin;
      extents.r.xmax += kExtentsMargin;
      extents.r.ymax += kExtentsMargin;
    }
  }
  // 6. Between the saved sections around the station.
  if (road) {
    double s0 = *station, l0 = 0, s1 = *station, l1 = 0;
    int z0 = zone, z1 = zone, a = -1, b = -1, sk = -1, tp = -1, x0 = -1, x1 = -1;
    const bool hasBefore = xs_FindXsection(0, &s0, &z0, &l0, &x0, &a, &sk, &tp) != 0;
    // A saved section within 0.001 of the station's length serves as both ends and is used as it
    // stands. The same test is then made on the one after.
    if (hasBefore && a >= 0 && std::fabs(l0 - length) < kSameEnd) {
      b = a;
      l1 = l0;
    } else {
      const bool hasAfter = xs_FindXsection(5, &s1, &z1, &l1, &x1, &b, &sk, &tp) != 0;
      if (hasAfter && b >= 0 && std::fabs(l1 - length) < kSameEnd) {
        a = b;
        l0 = l1;
      } else if (!hasBefore || !hasAfter) {
        // With a neighbour on one side only there is nothing to interpolate between, and nothing
        // is extrapolated.
        a = b = -1;
      }
    }
    const SavedXsection *first = savedAt(a), *second = savedAt(b);
    if (first && second) {
      // The share of the way from the first section to the second: length 130 between 100 and 200
      // gives 0.3. Equal lengths give 0, which avoids dividing by zero.
      const double r = std::fabs(l1 - l0) < kRoadTol ? 0 : (length - l0) / (l1 - l0);
      for (int i = 0; i < count && !*error; ++i) {
        if (done[static_cast<std::size_t>(i)])
          continue;
        const PointList *pa = SavedList(*first, i), *pb = SavedList(*second, i);
        // A surface saved in just one of the two sections is left for the terrain model.
        if (!pa || !pb)
          continue;
        Wendrel &w = x.surfaces[static_cast<std::size_t>(i)];
        const RoadSurface &rs = surfaces[static_cast<std::size_t>(i)];
        if (first == second)
          SavedSurfaceToWendrel(*pa, rs, w, error);
        else
          InterpolateSavedSurface(x, i, rs, *pa, *pb, r, error);
        if (w.first) {
          done[static_cast<std::size_t>(i)] = 1;
          extents.Add(w);
        }
      }
      if (*error)
        return 0;
    }
  }
  // 7. The cross line: square to the HAL over the sections (or the cross-section widths),
  // or taken from the cross-line record.
  GEO_Point3d halPoint{};
  if (xline <= 0) {
    double left = 0, right = 0;
    bool any = false;
    // The line must span every section found so far, because the models are sliced only as far as
    // it reaches.
    for (const Wendrel &w : x.surfaces)
      for (const WendrelNode *n = w.first; n; n = n->next) {
        left = any ? std::min(left, n->point.x) : n->point.x;
        right = any ? std::max(right, n->point.x) : n->point.x;
        any = true;
      }
    if (!any) {
      const XsGroup &g = settings_Groups()->xs;
      // The width is negated to give the offset of the left end.
      left = -g.reals[3];
      right = g.reals[5];
    }
    GEO_Point at{};
    road_BuildXlineAtStation(l.hal, *station, zone, left, right, 1, &at, &x.crossLine, error);
    if (*error)
      return 0;
    halPoint = {at.x, at.y, 0};
  } else {
    int nonLinear = 0;
    double skew = 0;
    xsout_GetXlineAtStation(xline, length, &x.crossLine, &halPoint, &nonLinear, &skew, error);
    if (*error)
      return 0;
    x.nonLinear = nonLinear;
    x.skew = skew;
  }
  x.halPoint[0] = halPoint.x;
  x.halPoint[1] = halPoint.y;
  x.halPoint[2] = halPoint.z;
  // 8. The loaded terrain models sliced along it.
  for (int i = 0; i < count && x.crossLine.first; ++i) {
    RoadSurface &rs = surfaces[static_cast<std::size_t>(i)];
    if (done[static_cast<std::size_t>(i)] || !(rs.sourceFlags & corvex::kSurfaceLoaded))
      continue;
    Wendrel &w = x.surfaces[static_cast<std::size_t>(i)];
    int err = 0;
    // The slice starts from the cross line: the surface receives a copy, which road_SliceSurface
    // then works on in place.
    WDRL_CopyWendrel(&w, &x.crossLine, &err);
    if (err) {
      *error = 1;
      return 0;
    }
    // The surface before is passed along, so the loop has to go upwards for that one to be
    // complete.
    road_SliceSurface(l.road, i, i > 0 ? &x.surfaces[static_cast<std::size_t>(i) - 1] : nullptr,
                      &w, error);
    if (*error)
      return 0;
    Header(w, rs);
    extents.Add(w);
  }
  if (extents.any)
    x.extents = extents.r;
  // 9. The cross line reaches on.
  if (x.crossLine.first) {
    // Done only after the slicing, so the models were cut at section width and not along the full
    // reach.
    double begin = x.crossLine.first->station, end = x.crossLine.last->station;
    WDRL_ExtendWendrel(&x.crossLine, kCrossLineReach, &begin, &end);
  }
  // 10. The surface roles; what was built here counts as unmodified.
  SetRoles(x, surfaces);
  // The points inserted by interpolation set this mark; clearing it lets a later set mark stand
  // for a change made after building.
  for (Wendrel &w : x.surfaces)
    w.mod = 0;
  return 1;
}
