// Earthwork quantities of a designed section: areas and centroids of the material shapes into
// the three volume tables, average-end-area volumes from the section designed before with the
// curvature correction, and the lengths of ground line in cut and fill.
#include "roads/xs_volumes.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "roads/alignments.h"
#include "roads/road_tables.h"
#include "roads/xs_design.h"

using namespace corvex;

namespace {

// Turns the material shapes and the ground line of one section into areas, then into volumes
// against the section before it. xs_SumAreas adds shape areas to the tables, xs_AccumulateVolumes
// makes volumes of them and moves them to the previous fields, and xs_FinishSurfaceAreas does the
// same for the ground line. Entries stay sorted by their key pair so that binary search finds
// them. xs_FinishSurfaceAreas has to come last, because it overwrites previousHalPoint, which the
// curvature correction of both still needs.
constexpr double kDegree = 3.14159265358979323846 / 180;

bool Bit(int n) {
  const RoadDesign *d = road_Get();
  return d && (d->settings.flags & (1u << n));
}

bool Fail(int32_t *error) {
  if (error)
    *error = 1;
  return false;
}

// Areas square to the alignment: cos(skew) when the section is skewed, else 1.
double SkewFactor(const Xsection &x) {
  // A skew of 60 degrees gives 0.5, so an area of 40 measured along the section counts as 20.
  return std::fabs(x.skew) > kXsTol ? std::cos(x.skew * kDegree) : 1.0;
}

// Both sums of an entry take a new part weighted by its area.
void AddWeighted(VolumeEntry &e, double area, double offset, double elevation) {
  // The centroids are weighted with the old e.area, so it is replaced last. Area 10 at offset 2
  // joined by 30 at offset 6 gives (180 + 20) / 40 = 5.
  const double total = e.area + area;
  if (total != 0) {
    e.centroidOffset = (offset * area + e.centroidOffset * e.area) / total;
    e.centroidElevation = (elevation * area + e.centroidElevation * e.area) / total;
  }
  e.area = total;
}

void Empty(Wendrel &w) {
  // The header keeps its material, phase, table and colour.
  WDRL_DeleteWendrel(&w);
}

// The average end areas of one table; the run is the distance between the two sections.
void EndAreas(std::vector<VolumeEntry> &table, double run) {
  VolumeEntry *e = table.data();
  for (std::size_t i = 0, n = table.size(); i < n; ++i) {
    e[i].volume = run * (e[i].previousArea + e[i].area) * 0.5;
    e[i].cumulativeVolume += e[i].volume;
  }
}

// Must follow EndAreas and CorrectTable, which still read the previous values. The area itself is
// not reset here, and AddWeighted adds to what it finds.
void Carry(std::vector<VolumeEntry> &table) {
  VolumeEntry *e = table.data();
  for (std::size_t i = 0, n = table.size(); i < n; ++i) {
    e[i].previousArea = e[i].area;
    e[i].previousCentroid = e[i].centroidOffset;
    e[i].previousArm = e[i].arm;
  }
}

void EndAreasAndCarry(std::vector<VolumeEntry> &table, double run) {
  VolumeEntry *e = table.data();
  for (std::size_t i = 0, n = table.size(); i < n; ++i) {
    const double v = run * (e[i].previousArea + e[i].area) * 0.5;
    e[i].volume = v;
    e[i].cumulativeVolume += v;
    e[i].previousArea = e[i].area;
    e[i].previousCentroid = e[i].centroidOffset;
    e[i].previousArm = e[i].arm;
  }
}

// The correction of one table: side and radius from xs_CurvatureCorrection. `arms` takes the
// moment arms kept beside the entries in place of the centroid offsets.
void CorrectTable(std::vector<VolumeEntry> &table, double factor, bool arms) {
  for (VolumeEntry &e : table) {
    const double v = e.volume;
    if (v < kXsTol)
      continue;
    const double moment = arms ? e.arm * e.area + e.previousArm * e.previousArea
                               : e.centroidOffset * e.area + e.previousCentroid * e.previousArea;
    // Areas of 10 and 10 with centroids 3 and 2 give a moment of 50; a factor of 0.01 makes c 0.5,
    // and on a volume of 200 that is 0.25 percent.
    const double c = factor * moment;
    if (std::fabs(c) < kXsTol)
      continue;
    e.correctionPercent = c / v * 100;
    e.volume = v + c;
    // EndAreas has already added v, so only the correction is added.
    e.cumulativeVolume += c;
  }
}

// Splits the stretches of a copy of the ground outside a phase region off, and counts it.
bool PhaseSurfaceArea(Xsection &x, int phase, const Wendrel *region, int32_t *error) {
  Wendrel g, d;
  // Both are initialised before any copy so that the deletes at the end are valid whichever step
  // fails.
  WDRL_InitializeWendrel(&g);
  WDRL_InitializeWendrel(&d);
  int e = 0;
  // x.firstGround must be a valid index, which xs_FinishSurfaceAreas checks. Each phase works on a
  // fresh copy because hiding for one region would otherwise carry over to the next.
  WDRL_CopyWendrel(&g, &x.surfaces[static_cast<std::size_t>(x.firstGround)], &e);
  if (!e)
    WDRL_CopyWendrel(&d, &x.baseLine, &e);
  if (!e && region) {
    int hidden = 0;
    WendrelNode *bad = nullptr;
    WDRL_HideWendrel(const_cast<Wendrel *>(region), &g, -1, &hidden, &bad, &e);
  }
  const bool ok = !e && xs_SurfaceArea(x, phase, d, g, error);
  WDRL_DeleteWendrel(&g);
  WDRL_DeleteWendrel(&d);
  return e ? Fail(error) : ok;
}

// The closed road-level SIT Wendrels of clipping phases: fn(phase, Wendrel) for each.
template <class F> bool ForEachPhaseRegion(Xsection &x, F fn) {
  const RoadDesign *d = road_Get();
  if (!d)
    return true;
  for (const auto &list : x.roadTemplate.sits)
    for (const Sit &s : list) {
      // The sequence field of a copied SIT is the index of its Wendrel; -1 gives null and is
      // passed over.
      const Wendrel *w = xs_GetSitWendrel(x, s.sequence);
      if (!w || w->count <= 2 || !WDRL_ClosedWendrel(w) || s.sitPhase < 0 ||
          static_cast<std::size_t>(s.sitPhase) >= d->phases.size() ||
          !(d->phases[static_cast<std::size_t>(s.sitPhase)].flags & 1u))
        continue;
      if (!fn(s.sitPhase, *w))
        return false;
    }
  return true;
}

} // namespace

// ---- Tables

VolumeEntry *xs_FindVolume(std::vector<VolumeEntry> &table, int key0, int key1) {
  auto it = std::lower_bound(table.begin(), table.end(), std::pair{key0, key1},
                             [](const VolumeEntry &e, const std::pair<int, int> &k) {
                               return e.key0 != k.first ? e.key0 < k.first : e.key1 < k.second;
                             });
  return it != table.end() && it->key0 == key0 && it->key1 == key1 ? &*it : nullptr;
}

VolumeEntry *xs_InsertVolume(std::vector<VolumeEntry> &table, int key0, int key1,
                             int32_t *error) {
  auto it = std::lower_bound(table.begin(), table.end(), std::pair{key0, key1},
                             [](const VolumeEntry &e, const std::pair<int, int> &k) {
                               return e.key0 != k.first ? e.key0 < k.first : e.key1 < k.second;
                             });
  if (it != table.end() && it->key0 == key0 && it->key1 == key1)
    return &*it;
  VolumeEntry fresh;
  fresh.key0 = key0;
  fresh.key1 = key1;
  try {
    // An insert can move the other entries, so pointers got earlier from this table are no longer
    // valid.
    return &*table.insert(it, fresh);
  } catch (const std::bad_alloc &) {
    Fail(error);
    return nullptr;
  }
}

int xs_VolumeAllowed(int road, const Xsection &x) {
  const RoadDesign *d = road_Get();
  if (d && road >= 0 && static_cast<std::size_t>(road) < d->roads.size() &&
      d->roads[static_cast<std::size_t>(road)].skips.empty())
    return 1;
  return road_RangeInSkip(road, x.designedLength, x.length) ? 0 : 1;
}

// ---- Areas (step 12)

int xs_SumAreas(int road, Xsection &x, int32_t *error) {
  for (Wendrel &w : x.materialShapes) {
    if (w.count < 3) {
      Empty(w);
      continue;
    }
    int e = 0;
    WDRL_CloseWendrel(&w, 0, &e);
    if (e)
      return Fail(error);
    double area = 0;
    GEO_Point centre{};
    int clockwise = 0;
    WDRL_AreaOfWendrel(&w, &area, &centre, &clockwise);
    if (area < kXsTol) {
      Empty(w);
      continue;
    }
    // The first node of the shape now carries the centroid: its offset in station, its elevation
    // in z.
    w.first->station = centre.x;
    w.first->point.z = centre.y;
    const int table = w.curveDefinition;
    if (table < 0 || table > 2)
      continue;
    VolumeEntry *entry =
        xs_InsertVolume(x.volumes[table], static_cast<int32_t>(w.mod), w.index, error);
    if (!entry)
      return 0;
    AddWeighted(*entry, area, centre.x, centre.y);
  }
  const double f = SkewFactor(x);
  // Applied once, after all shapes are summed, and to the areas only. SkewFactor returns exactly
  // 1.0 for an unskewed section, so the plain comparison works.
  if (f != 1.0)
    for (auto &table : x.volumes)
      for (VolumeEntry &entry : table)
        entry.area *= f;
  const RoadDesign *d = road_Get();
  // Runs after the summing, so shapes with a negative phase are still in the quantities when their
  // outlines are dropped.
  if (Bit(8) && d && road_CheckRoadIndex(road) == 0 &&
      !d->roads[static_cast<std::size_t>(road)].templates.empty())
    for (Wendrel &w : x.materialShapes)
      if (static_cast<int32_t>(w.mod) < 0)
        Empty(w);
  return 1;
}

// ---- Volumes (step 13)

int xs_CurvatureCorrection(int road, Xsection &x, double *factor) {
  *factor = 0;
  const RoadDesign *d = road_Get();
  if (!d || road_CheckRoadIndex(road) != 0)
    return 0;
  const int hal = d->roads[static_cast<std::size_t>(road)].hal;
  Wendrel *w = road_GetHalWendrel(hal, nullptr);
  if (!w)
    return 0;
  double m = (x.length + x.designedLength) / 2;
  WendrelNode *node = nullptr;
  double t = 0, nx = 0, ny = 0;
  GEO_Point3d at{};
  if (!WDRL_LocateStationWendrel(w, &m, &node, &t, &at, &nx, &ny))
    return 0;
  const double shift = road_OffsetAtLengthHal(hal, m);
  // M is the HAL point halfway between the two sections, moved along the normal by the road's
  // offset there; with the two section points it fixes the circle.
  const GEO_Point M{at.x + nx * shift, at.y + ny * shift};
  const GEO_Point P{x.previousHalPoint[0], x.previousHalPoint[1]};
  const GEO_Point C{x.halPoint[0], x.halPoint[1]};
  double d2 = 0;
  int side = 0;
  GEO_Distance2ToLine(&P, &C, &M, &d2, &side);
  // Side 0 means that M lies on the line through P and C: no curve, so no correction.
  if (side == 0)
    return 0;
  GEO_Point centre{};
  double r2 = 0;
  GEO_CircleThruTriangle(&P, &M, &C, &centre, &r2);
  // Written as a negated test so that a NaN is refused too. With a run of 20 and a radius of 1000,
  // r2 is 1e6 and the factor is 20 / 2000 = 0.01, signed by the side.
  if (!(r2 >= 1e-8) || !std::isfinite(r2))
    return 0;
  *factor = side * std::fabs(x.length - x.designedLength) / (2 * std::sqrt(r2));
  return 1;
}

int xs_AccumulateVolumes(int restart, int road, Xsection &x, int32_t * /*error*/) {
  // A restart or a skipped stretch adds no volume, but the areas are still carried below so that
  // the next section has something to average with.
  if (!restart && xs_VolumeAllowed(road, x)) {
    const double run = std::fabs(x.length - x.designedLength);
    double factor = 0;
    if (Bit(9) || !xs_CurvatureCorrection(road, x, &factor)) {
      // No correction: each entry in one pass.
      for (auto &table : x.volumes)
        EndAreasAndCarry(table, run);
      return 1;
    }
    for (auto &table : x.volumes) {
      EndAreas(table, run);
      CorrectTable(table, factor, false);
    }
  }
  for (auto &table : x.volumes)
    Carry(table);
  return 1;
}

// ---- Ground line in cut and fill (step 14)

int xs_SurfaceArea(Xsection &x, int phase, Wendrel &design, Wendrel &ground, int32_t *error) {
  const double f = SkewFactor(x);
  for (int cut = 1; cut >= 0; --cut) {
    double L = 0, H = 0, V = 0, arm = 0;
    for (WendrelNode *n = ground.first; n && n->next; n = n->next) {
      if (!(n->flags & WDRL_FLAG_VISIBLE) || WDRL_ZeroSegmentWendrel(&ground, n))
        continue;
      WendrelSegment s;
      WDRL_GetSegmentWendrel(&ground, n, &s);
      const double half = 0.5;
      GEO_Point mid{};
      int count = 0;
      WDRL_PointsOnSegmentWendrel(&s, 1, &half, &mid, &count);
      double y = 0;
      if (count < 1 || !xs_ElevationAt(design, mid.x, &y))
        continue;
      // The midpoint decides for the whole segment: design below ground is cut, above it is fill,
      // and equal heights count in neither pass.
      if (cut ? !(y < mid.y) : !(y > mid.y))
        continue;
      const double c = s.length;
      L += c;
      H += c * std::fabs(s.end.x - s.start.x) / 2;
      V += c * std::fabs(s.end.y - s.start.y) / 2;
      arm += c * mid.x;
    }
    // The entry is made even when L is 0, so a measured phase gets both a cut and a fill entry.
    VolumeEntry *e = xs_InsertVolume(x.surfaceAreas, phase, cut, error);
    if (!e)
      return 0;
    if (L >= kXsTol) {
      H /= L;
      V /= L;
      arm /= L;
    }
    L *= f;
    H *= f;
    V *= f;
    // The arm must be updated before AddWeighted, which changes e->area, the weight used here.
    const double total = e->area + L;
    if (total != 0)
      e->arm = (e->arm * e->area + L * arm) / total;
    AddWeighted(*e, L, H, V);
  }
  return 1;
}

int xs_FinishSurfaceAreas(int road, Xsection &x, int restart, int32_t *error) {
  if (x.firstGround >= 0 && x.firstGround < static_cast<int>(x.surfaces.size())) {
    // With bit 8 each phase region is measured on its own; otherwise the whole ground line goes
    // under phase -1.
    if (Bit(8)) {
      if (!ForEachPhaseRegion(x, [&](int phase, const Wendrel &region) {
            return PhaseSurfaceArea(x, phase, &region, error);
          }))
        return 0;
    } else if (!PhaseSurfaceArea(x, -1, nullptr, error)) {
      return 0;
    }
  }
  if (!restart && xs_VolumeAllowed(road, x)) {
    EndAreas(x.surfaceAreas, std::fabs(x.length - x.designedLength));
    double factor = 0;
    if (!Bit(9) && xs_CurvatureCorrection(road, x, &factor))
      CorrectTable(x.surfaceAreas, factor, true);
  }
  Carry(x.surfaceAreas);
  // Done last, because xs_CurvatureCorrection above needs the previous point. A failed measurement
  // returns before this and before Carry.
  for (int i = 0; i < 3; ++i)
    x.previousHalPoint[i] = x.halPoint[i];
  return 1;
}
