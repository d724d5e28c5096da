// Speed of designed cross sections (the whole pipeline on a road over a triangulated ground)
// and of the volume step against numpy computing the same volumes from the same arrays.
// Prints a BENCH line for each (goals: 2 ms a section or less, that is 500 sections a second
// or more; the volume step at most numpy's time); exit status 1 when a step fails, numpy does
// not run or a volume is more than 1e-9 apart from numpy's. Not a test: run it by hand from
// an optimised build (README.md beside).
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

#include "bench/bench_folder.h"
#include "bench/bench_line.h"
#include "core/records/plines.h"
#include "core/records/rec.h"
#include "corvex.h"
#include "roads/alignments.h"
#include "roads/bench/xs_bench_ground.h"
#include "roads/bench/xs_design_road.h"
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
constexpr double kApart = 1e-9; // the largest relative difference of the volumes

bool Fail(const char *what) {
  std::fprintf(stderr, "corvex_xs_design_bench: %s failed\n", what);
  return false;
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
  int32_t hal = -1, error = 0;
  int road = -1;
  if (!OpenDesignRoad(work, folder, "corvex_xs_design_bench", points, &context, &hal, &road, &failure))
    return Fail(failure);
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

  // numpy's files go in the work folder, removed with it.
  std::vector<double> theirs;
  const double tNumpy = Numpy(work.Dir(), lengths, areas, k, &theirs);
  if (tNumpy < 0)
    return Fail("running numpy (Debian python3-numpy)");
  double apart = 0;
  for (std::size_t i = 0; i < ours.size(); ++i) {
    const double scale = std::max(std::fabs(ours[i]), std::fabs(theirs[i]));
    if (scale > 0)
      apart = std::max(apart, std::fabs(ours[i] - theirs[i]) / scale);
  }
  std::printf("design %d sections: %.2f s, %.0f sections/s; volumes %d x %d, largest difference "
              "%.3g\n",
              kSections, tDesign, kSections / tDesign, kSections, k, apart);
  if (apart > kApart)
    return Fail("matching numpy's volumes");
  BenchLine("cross-section design, " + std::to_string(kSections) + " sections",
            tDesign * 1000 / kSections, "ms/section", "-", 0, 2.0, "ms/section");
  BenchLine("cross-section volumes, " + std::to_string(kSections) + " x " + std::to_string(k),
            tOurs, "ms", "numpy", tNumpy, 1.0);
  xs_FreeXsection(replay);
  DN_FreeXsection(x);
  DN_CloseXsections();
  DN_ContextDestroy(context);
  return true;
}

} // namespace

int main(int argc, char **argv) { return xs_bench::Main(argc, argv, "corvex_xs_design_bench", Run); }
