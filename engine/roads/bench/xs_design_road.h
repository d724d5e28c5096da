// The road of the design benchmarks on the 10 km HAL of xs_bench_ground.h: its VAL, its six
// materials (FILL, EARTH, SUB, ASPHALT, CONCRETE, GRAVEL), the ground layer as its surface and
// its side-0 and side-1 templates.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_folder.h"

#include "core/records/plines.h"
#include "core/records/rec.h"
#include "corvex.h"
#include "roads/alignments.h"
#include "roads/road_tables.h"
#include "roads/bench/xs_bench_ground.h"
#include "roads/road_templates.h"
#include "terrain/bench/bench_project.h"

namespace xs_bench {

// The VAL: grades through 100, 104, 98, 103 and 100 every 2500, so that the road runs in cut
// and in fill over the ground's +-20.
inline int32_t ProfilePline() {
  int32_t error = 0;
  const double z[5] = {100, 104, 98, 103, 100};
  const int32_t r = dntype_NewPlineRec(0, 0, z[0], 2500, z[1], &error);
  for (int k = 2; k < 5 && !error; ++k)
    dntype_PlineAddCp(r, 65001, 2500.0 * k, z[k], &error);
  if (error)
    return 0;
  rec_SetFlags(r, static_cast<RecordFlagWord>((rec_GetFlags(r) & ~corvex::flag::kViewMask) |
                                              (1 << corvex::flag::kViewShift)));
  return r;
}

inline int AddMaterial(const char *name, int colour) {
  Material m;
  std::snprintf(m.name, sizeof m.name, "%s", name);
  m.colour = static_cast<int16_t>(colour);
  road_Get()->materials.push_back(m);
  return static_cast<int>(road_Get()->materials.size()) - 1;
}

inline int SaveShape(int group, const char *name, std::vector<GEO_Point> pts, int tie, int material) {
  PointList list;
  for (const GEO_Point &p : pts)
    list.push_back({p.x, p.y, 1, {}});
  Wendrel w;
  int32_t error = 0;
  road_PointListToWendrel(list, &w, &error);
  Shape h;
  std::snprintf(h.name, sizeof h.name, "%s", name);
  h.shapeWord7 = static_cast<int16_t>(tie);
  h.shapeWord8 = 1;
  h.shapeMaterial1 = h.shapeMaterial2 = -1;
  h.shapeMaterial3 = static_cast<int16_t>(material);
  h.firstAttachNode = 1;
  h.lastAttachNode = 2;
  int index = -1;
  const int ok = road_SaveShape(group, h, w, &index, &error);
  WDRL_DeleteWendrel(&w);
  return ok == 1 ? index : -1;
}

// The road: one roadway on the HAL and VAL; side 0 two pavement slabs, a shoulder slab and a
// tied 1:1 slope a list; side 1 a subgrade 0.5 under the base line.
inline bool MakeRoad(int hal, int *road, const char **failure) {
  auto Fail = [failure](const char *what) {
    *failure = what;
    return false;
  };
  int32_t error = 0;
  int val = -1;
  const int32_t profile = ProfilePline();
  if (!profile || road_SaveVal("V", profile, &val, &error) != 1)
    return Fail("making the VAL");
  AddMaterial("FILL", 0);
  const int earth = AddMaterial("EARTH", 2), sub = AddMaterial("SUB", 6);
  const int asphalt = AddMaterial("ASPHALT", 8), concrete = AddMaterial("CONCRETE", 9),
            gravel = AddMaterial("GRAVEL", 10);
  if (road_SaveRoad("R", "", hal, road, &error) != 1)
    return Fail("making the road");
  int way = -1;
  if (road_SaveRoadway(*road, "W", hal, val, &way, &error) != 1)
    return Fail("making the roadway");
  RoadSurface s;
  std::snprintf(s.layer, sizeof s.layer, "GROUND");
  s.sourceFlags = 0x8;
  s.sourceValue = earth;
  int index = -1;
  if (road_SaveSurface(*road, 0, s, &index, &error) != 1)
    return Fail("adding the surface");
  int group = -1, failed = 0;
  road_NewShapeGroup("G", 0, &group, &failed);
  if (failed)
    return Fail("making the shape group");
  const int lane1 = SaveShape(group, "LANE1", {{0, 0}, {3.5, -0.07}, {3.5, -0.27}, {0, -0.2}, {0, 0}},
                              0, asphalt);
  const int lane2 = SaveShape(group, "LANE2", {{0, 0}, {3.5, -0.07}, {3.5, -0.32}, {0, -0.25}, {0, 0}},
                              0, concrete);
  const int shoulder = SaveShape(group, "SHOULDER",
                                 {{0, 0}, {1.5, -0.06}, {1.5, -0.2}, {0, -0.14}, {0, 0}}, 0, gravel);
  const int slope = SaveShape(group, "SLOPE", {{0, 0}, {60, -60}}, 1, -1);
  const int flat = SaveShape(group, "FLAT", {{0, 0}, {10, 0}}, 0, -1);
  if (lane1 < 0 || lane2 < 0 || shoulder < 0 || slope < 0 || flat < 0)
    return Fail("saving the shapes");
  auto sit = [&](int shape) {
    Sit t;
    t.shapeGroup = static_cast<int16_t>(group);
    t.shape = static_cast<int16_t>(shape);
    return t;
  };
  int t = -1;
  if (road_SaveTemplate(*road, way, 0, 0, 1, "T0", &t, &error) != 1)
    return Fail("saving the side-0 template");
  for (int list = 0; list < 2; ++list)
    for (int shape : {lane1, lane2, shoulder, slope})
      if (road_SaveShapeinTemplate(*road, way, 0, t, list, 99, sit(shape), &error) != 1)
        return Fail("saving a side-0 SIT");
  if (road_SaveTemplate(*road, way, 1, 0, 1, "T1", &t, &error) != 1)
    return Fail("saving the side-1 template");
  Sit layerSit = sit(flat);
  layerSit.sitReal1 = 0.5f;
  layerSit.sitMaterial = static_cast<int16_t>(sub);
  for (int list = 0; list < 2; ++list)
    if (road_SaveShapeinTemplate(*road, way, 1, t, list, 99, layerSit, &error) != 1)
      return Fail("saving the side-1 SIT");
  return true;
}

// The work folder and context, the ground of `points` points on the HAL and the road on it;
// false with *failure saying what failed.
inline bool OpenDesignRoad(BenchFolder &work, const std::string &folder, const char *name,
                           long points, TransactionContext **context, int32_t *hal, int *road,
                           const char **failure) {
  const int layer = terrain_bench::OpenGround(work, folder, name, points, context, failure);
  if (!layer)
    return false;
  int32_t hull = 0;
  double total = 0;
  return MakeGround(points, layer, hal, &total, &hull, failure) &&
         MakeRoad(*hal, road, failure);
}

} // namespace xs_bench
