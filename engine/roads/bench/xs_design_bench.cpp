// Speed of designed cross sections (the whole pipeline on a road over a triangulated ground)
// and of the volume step against numpy computing the same volumes from the same arrays. Not a
// test: run it by hand from an optimised build (README.md beside).
//
//   corvex_xs_design_bench [points (1000000)] [folder ($TMPDIR or /tmp)]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/bench_folder.h"
#include "core/records/plines.h"
#include "core/records/rec.h"
#include "corvex.h"
#include "roads/alignments.h"
#include "roads/bench/xs_bench_ground.h"
#include "roads/road_tables.h"
#include "roads/road_templates.h"
#include "roads/xs_design.h"
#include "roads/xs_volumes.h"
#include "roads/xsection.h"
#include "terrain/bench/bench_points.h"
#include "terrain/bench/bench_project.h"

namespace {

using namespace xs_bench;

constexpr int kRepetitions = 100;

bool Fail(const char *what) {
  std::fprintf(stderr, "corvex_xs_design_bench: %s failed\n", what);
  return false;
}

// The VAL: grades through 100, 104, 98, 103 and 100 every 2500, so that the road runs in cut
// and in fill over the ground's +-20.
int32_t ProfilePline() {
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

int AddMaterial(const char *name, int colour) {
  Material m;
  std::snprintf(m.name, sizeof m.name, "%s", name);
  m.colour = static_cast<int16_t>(colour);
  road_Get()->materials.push_back(m);
  return static_cast<int>(road_Get()->materials.size()) - 1;
}

int SaveShape(int group, const char *name, std::vector<GEO_Point> pts, int tie, int material) {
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
bool MakeRoad(int hal, int *road) {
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

// One key of the volume tables: its table and place.
struct Key {
  int table = 0, key0 = 0, key1 = 0;
};

// numpy on the same arrays: "lengths, areas" in, "volumes, cumulative" out; the best of five
// runs of the repetitions in ms, or a negative value when it did not run.
double Numpy(const std::string &folder, const std::vector<double> &lengths,
             const std::vector<double> &areas, int k, std::vector<double> *result) {
  const std::string in = folder + "/areas.bin", out = folder + "/volumes.bin",
                    script = folder + "/volumes.py";
  FILE *f = std::fopen(script.c_str(), "w");
  if (!f)
    return -1;
  std::fprintf(f,
               "import sys, time\n"
               "import numpy as np\n"
               "d = np.fromfile(sys.argv[1], dtype='<f8')\n"
               "n, k = int(d[0]), int(d[1])\n"
               "L = d[2:2 + n]\n"
               "A = d[2 + n:2 + n + n * k].reshape(n, k)\n"
               "def run():\n"
               "    v = np.zeros((n, k))\n"
               "    v[1:] = np.abs(np.diff(L))[:, None] * (A[:-1] + A[1:]) * 0.5\n"
               "    return v, np.cumsum(v, axis=0)\n"
               "best = 1e99\n"
               "for r in range(5):\n"
               "    t = time.perf_counter()\n"
               "    for i in range(%d):\n"
               "        v, c = run()\n"
               "    best = min(best, time.perf_counter() - t)\n"
               "np.concatenate([v.ravel(), c.ravel()]).astype('<f8').tofile(sys.argv[2])\n"
               "print(best * 1000)\n",
               kRepetitions);
  std::fclose(f);
  f = std::fopen(in.c_str(), "wb");
  if (!f)
    return -1;
  const double head[2] = {static_cast<double>(lengths.size()), static_cast<double>(k)};
  std::fwrite(head, sizeof(double), 2, f);
  std::fwrite(lengths.data(), sizeof(double), lengths.size(), f);
  std::fwrite(areas.data(), sizeof(double), areas.size(), f);
  std::fclose(f);
  const std::string command = "/usr/bin/python3 '" + script + "' '" + in + "' '" + out + "'";
  FILE *p = popen(command.c_str(), "r");
  if (!p)
    return -1;
  double ms = -1;
  if (std::fscanf(p, "%lf", &ms) != 1)
    ms = -1;
  if (pclose(p) != 0)
    return -1;
  f = std::fopen(out.c_str(), "rb");
  if (!f)
    return -1;
  result->assign(areas.size() * 2, 0);
  const std::size_t got = std::fread(result->data(), sizeof(double), result->size(), f);
  std::fclose(f);
  return got == result->size() ? ms : -1;
}

bool Run(long points, const std::string &folder) {
  BenchFolder work;
  TransactionContext *context = nullptr;
  const char *failure = nullptr;
  const int layer =
      terrain_bench::OpenGround(work, folder, "corvex_xs_design_bench", points, &context, &failure);
  if (!layer)
    return Fail(failure);
  int32_t hal = -1, hull = 0, error = 0;
  double total = 0;
  if (!MakeGround(points, layer, &hal, &total, &hull, &failure))
    return Fail(failure);
  int road = -1;
  if (!MakeRoad(hal, &road))
    return false;
  if (DN_OpenXsections(hal, road, &error) != 0)
    return Fail("opening the sections");
  Xsection *x = nullptr;
  if (DN_InitXsection(&x) != 0)
    return Fail("making the record");
  auto design = [&](int i) {
    double station = i * kStep;
    return xs_DesignXsection(i == 0 ? 1 : 0, 0, &station, 1, *x, &error) == 1;
  };
  if (!design(0))
    return Fail("loading the model");

  // The designs, in order, restart 1 at the first; the areas of the last run kept.
  std::vector<Key> keys;
  std::vector<std::vector<VolumeEntry>> tables[3];
  std::vector<double> lengths(kSections);
  bool ok = true;
  const double tDesign = terrain_bench::Best3([&] {
    for (int t = 0; t < 3; ++t)
      tables[t].assign(kSections, {});
    for (int i = 0; i < kSections && ok; ++i) {
      ok = design(i);
      lengths[static_cast<std::size_t>(i)] = x->length;
      for (int t = 0; t < 3; ++t)
        tables[t][static_cast<std::size_t>(i)] = x->volumes[t];
    }
  });
  if (!ok)
    return Fail("a design");

  // The (section x entry) arrays over every key the run made.
  for (int t = 0; t < 3; ++t)
    for (const VolumeEntry &e : x->volumes[t])
      keys.push_back({t, e.key0, e.key1});
  const int k = static_cast<int>(keys.size());
  std::vector<double> areas(static_cast<std::size_t>(kSections) * keys.size(), 0);
  for (int i = 0; i < kSections; ++i)
    for (int j = 0; j < k; ++j)
      for (const VolumeEntry &e : tables[keys[static_cast<std::size_t>(j)].table][static_cast<std::size_t>(i)])
        if (e.key0 == keys[static_cast<std::size_t>(j)].key0 &&
            e.key1 == keys[static_cast<std::size_t>(j)].key1)
          areas[static_cast<std::size_t>(i * k + j)] = e.area;

  // The volume step replayed: each section's areas into one work record, bit 9 set.
  Xsection replay;
  xs_InitXsection(replay);
  std::vector<VolumeEntry *> slots;
  for (const Key &key : keys)
    xs_InsertVolume(replay.volumes[key.table], key.key0, key.key1, &error);
  for (const Key &key : keys)
    slots.push_back(xs_FindVolume(replay.volumes[key.table], key.key0, key.key1));
  RoadsSettings &settings = road_Get()->settings;
  const uint32_t flags = settings.flags;
  settings.flags |= 1u << 9;
  auto step = [&](int i) {
    replay.designedLength = replay.length;
    replay.length = lengths[static_cast<std::size_t>(i)];
    const double *row = &areas[static_cast<std::size_t>(i * k)];
    for (int j = 0; j < k; ++j) {
      slots[static_cast<std::size_t>(j)]->area = row[j];
      if (i == 0)
        slots[static_cast<std::size_t>(j)]->volume = slots[static_cast<std::size_t>(j)]->cumulativeVolume = 0;
    }
    xs_AccumulateVolumes(i == 0 ? 1 : 0, road, replay, &error);
  };
  double tOurs = 1e99;
  for (int r = 0; r < 5; ++r) {
    const auto start = std::chrono::steady_clock::now();
    for (int rep = 0; rep < kRepetitions; ++rep)
      for (int i = 0; i < kSections; ++i)
        step(i);
    tOurs = std::min(tOurs, std::chrono::duration<double, std::milli>(
                                std::chrono::steady_clock::now() - start)
                                .count());
  }
  // Ours once more, keeping every section's values.
  std::vector<double> ours(areas.size() * 2);
  for (int i = 0; i < kSections; ++i) {
    step(i);
    for (int j = 0; j < k; ++j) {
      ours[static_cast<std::size_t>(i * k + j)] = slots[static_cast<std::size_t>(j)]->volume;
      ours[areas.size() + static_cast<std::size_t>(i * k + j)] =
          slots[static_cast<std::size_t>(j)]->cumulativeVolume;
    }
  }
  settings.flags = flags;

  char dir[] = "/tmp/corvex_xs_design_XXXXXX";
  std::vector<double> theirs;
  const double tNumpy = mkdtemp(dir) ? Numpy(dir, lengths, areas, k, &theirs) : -1;
  double apart = 0;
  if (tNumpy >= 0)
    for (std::size_t i = 0; i < ours.size(); ++i) {
      const double scale = std::max(std::fabs(ours[i]), std::fabs(theirs[i]));
      if (scale > 0)
        apart = std::max(apart, std::fabs(ours[i] - theirs[i]) / scale);
    }
  std::printf("design %d sections: %.2f s, %.0f sections/s\n", kSections, tDesign,
              kSections / tDesign);
  if (tNumpy >= 0)
    std::printf("volumes %d x %d: ours %.2f ms, numpy %.2f ms, ratio %.2f, largest difference "
                "%.3g\n",
                kSections, k, tOurs, tNumpy, tOurs / tNumpy, apart);
  else
    std::printf("volumes %d x %d: ours %.2f ms, numpy did not run (Debian python3-numpy)\n",
                kSections, k, tOurs);
  for (const char *name : {"/areas.bin", "/volumes.bin", "/volumes.py"})
    std::remove((std::string(dir) + name).c_str());
  rmdir(dir);
  xs_FreeXsection(replay);
  DN_FreeXsection(x);
  DN_CloseXsections();
  DN_ContextDestroy(context);
  return true;
}

} // namespace

int main(int argc, char **argv) {
  const long points = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1000000;
  const std::string folder = BenchFolderArg(argc, argv, 2);
  if (points < 10000 || points > 7000000) {
    std::fprintf(stderr, "usage: corvex_xs_design_bench [points 10000..7000000] [folder]\n");
    return 2;
  }
  return Run(points, folder) ? 0 : 1;
}
