// Speed of the isopach between two crossing random surfaces and of its method-0 volumes, the
// volumes checked against numpy's sum of the same triangles split at zero (volumes.py
// beside). Not a test: run it by hand from an optimised build (README.md beside).
//
//   dtm_volume_bench [points per surface (100000)] [folder ($TMPDIR or /tmp)]
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "bench/bench_clock.h"
#include "bench/bench_folder.h"
#include "bench/bench_hash.h"
#include "bench/bench_line.h"
#include "bench_points.h"
#include "bench_project.h"
#include "core/records/layer.h"
#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/records/rec_body.h"
#include "core/runtime/settings_groups.h"
#include "corvex.h"
#include "terrain/dtm.h"
#include "terrain/dtm_volume.h"
#include "terrain/point_table.h"

namespace {

constexpr double kX0 = 500000.0, kY0 = 4000000.0, kSide = 1000.0;

bool Fail(const char *what) {
  std::fprintf(stderr, "dtm_volume_bench: %s failed\n", what);
  return false;
}

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Random points over the square and its four corners, numbered from `first`.
bool Surface(int layer, int32_t first, long n, uint64_t seed, double (*shape)(double, double)) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(0, kSide), noise(-0.5, 0.5);
  for (long k = 0; k < n; ++k) {
    const double x = kX0 + (k < 4 ? (k & 1) * kSide : u(rng));
    const double y = kY0 + (k < 4 ? (k >> 1) * kSide : u(rng));
    int32_t point = 0, record = 0;
    if (DN_NewPtRec(x, y, 100 + shape(x - kX0, y - kY0) + noise(rng), layer, 0,
                    first + static_cast<int32_t>(k), &point, &record) != 0)
      return false;
  }
  return true;
}

// Deletes every record of the layer, in one purge.
void Clear(int layer) {
  int32_t error = 0;
  for (int32_t r = 1; r <= rec_HighWater(); ++r)
    if (RecordBody *b = rec_GetBody(r); b && b->h.layer == layer)
      rec_SetFlags(r, static_cast<RecordFlagWord>(rec_GetFlags(r) | corvex::flag::kDeleted));
  rec_MarkDeleted(0, &error);
}

// Every triangle of the layer's rings once, from its lowest-numbered corner, in ring order:
// fn(p, a, c) with the corners' bodies. Where a ring starts does not change the triangles.
template <typename F> void ForEachTriangle(int layer, F fn) {
  terrain::PointTable pts;
  for (int32_t r = 1; r <= rec_HighWater(); ++r) {
    RecordBody *b = rec_GetBody(r);
    if (!b || b->Type() != corvex::POINT || b->h.layer != layer)
      continue;
    auto *p = static_cast<const PointBody *>(b);
    const terrain::RingView ring = terrain::RingOf(p);
    const auto self = static_cast<int32_t>(p->number & terrain::kLinkNumberBits);
    const int pairs = ring.hull ? ring.count - 1 : ring.count;
    for (int i = 0; i < pairs; ++i) {
      const int32_t a = terrain::LinkPt(ring, i), c = terrain::LinkPt(ring, (i + 1) % ring.count);
      const PointBody *pa = pts.Body(a), *pc = pts.Body(c);
      if (a < self || c < self || !pa || !pc)
        continue;
      fn(p, pa, pc);
    }
  }
}

// Every triangle of the layer's model once (from its lowest-numbered point), as x, y, z of
// its three corners, little-endian doubles; false when the file cannot be written.
bool WriteTriangles(int layer, const std::string &path, long *count) {
  std::FILE *f = std::fopen(path.c_str(), "wb");
  if (!f)
    return false;
  std::vector<unsigned char> bytes;
  auto put = [&](double v) {
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 8; ++i)
      bytes.push_back(static_cast<unsigned char>(bits >> (8 * i)));
  };
  *count = 0;
  ForEachTriangle(layer, [&](const PointBody *p, const PointBody *pa, const PointBody *pc) {
    for (const PointBody *v : {p, pa, pc}) {
      put(v->x);
      put(v->y);
      put(v->z);
    }
    ++*count;
  });
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

// The layer's triangles as corner point numbers, sorted: the same for the same triangulation
// wherever each ring starts.
uint64_t TriangleHash(int layer) {
  std::vector<std::array<uint32_t, 3>> all;
  ForEachTriangle(layer, [&](const PointBody *p, const PointBody *pa, const PointBody *pc) {
    all.push_back({p->number & terrain::kLinkNumberBits, pa->number & terrain::kLinkNumberBits,
                   pc->number & terrain::kLinkNumberBits});
  });
  std::sort(all.begin(), all.end());
  BenchHash h;
  for (const auto &t : all)
    for (uint32_t v : t)
      h.Add32(v);
  return h.value;
}

// Every point's ring words of the layer as stored, in record order: where each ring starts
// counts too.
uint64_t RingHash(int layer) {
  BenchHash h;
  for (int32_t r = 1; r <= rec_HighWater(); ++r) {
    RecordBody *b = rec_GetBody(r);
    if (!b || b->Type() != corvex::POINT || b->h.layer != layer)
      continue;
    const terrain::RingView ring = terrain::RingOf(static_cast<const PointBody *>(b));
    h.Add32(static_cast<uint32_t>(ring.count));
    for (int i = 0; i < ring.count; ++i)
      h.Add32(ring.links[i]);
  }
  return h.value;
}

// FNV-1a over every record of the layer in record order: its type, colour, and for a point
// its number and position bits, for a set its member point numbers.
uint64_t LayerHash(int layer) {
  BenchHash h;
  for (int32_t r = 1; r <= rec_HighWater(); ++r) {
    RecordBody *b = rec_GetBody(r);
    if (!b || b->h.layer != layer)
      continue;
    h.Add(static_cast<uint64_t>(b->Type()));
    h.Add(b->h.colour);
    if (b->Type() == corvex::POINT) {
      auto *p = static_cast<const PointBody *>(b);
      h.Add(p->number & terrain::kLinkNumberBits);
      h.AddDouble(p->x);
      h.AddDouble(p->y);
      h.AddDouble(p->z);
    } else {
      h.Add(b->h.count);
      for (int k = 0; k < b->h.count; ++k)
        h.Add(static_cast<uint32_t>(dntype_GetNodePt(r, k)));
    }
  }
  return h.value;
}

// The two-point sets of the layer: the isopach's breaklines where the model leaves an edge.
long Breaklines(int layer) {
  long count = 0;
  for (int32_t r = 1; r <= rec_HighWater(); ++r)
    if (RecordBody *b = rec_GetBody(r); b && b->Type() == corvex::SET && b->h.layer == layer)
      count += b->h.count == 2;
  return count;
}

// A point's plan position as one key (x and y bits folded).
uint64_t PositionKey(const PointBody &p) {
  uint64_t x = 0, y = 0;
  std::memcpy(&x, &p.x, sizeof x);
  std::memcpy(&y, &p.y, sizeof y);
  return x * 0x9e3779b97f4a7c15ull ^ y;
}

// Runs volumes.py over the file: its time and its negative and positive volumes.
bool Numpy(const std::string &path, double *seconds, double *negative, double *positive) {
  const char *argv[] = {"/usr/bin/python3", VOLUMES_PY, path.c_str(), nullptr};
  std::string text;
  return BenchProgramOutput(argv, &text) &&
         std::sscanf(text.c_str(), "%lf %lf %lf", seconds, negative, positive) == 3;
}

double First(double x, double y) { return 3 * std::sin(x / 90) * std::cos(y / 110); }
double Second(double x, double y) { return 3 * std::cos(x / 120) * std::sin(y / 80); }

bool Run(long points, const std::string &folder) {
  BenchFolder work;
  TransactionContext *context = nullptr;
  const char *failure = nullptr;
  // Room for both surfaces and the isopach: its points where the edges cross and its sets.
  const int ground =
      terrain_bench::OpenGround(work, folder, "dtm_volume_bench", 16 * points, &context, &failure);
  if (!ground)
    return Fail(failure);
  int32_t error = 0;
  const int top = layer_Add("TOP", 3, 3, 0, 1, 0, 1, 0, &error);
  const int iso = layer_Add("ISOPACH", 5, 5, 0, 1, 0, 1, 0, &error);
  if (top <= 0 || iso <= 0)
    return Fail("adding the layers");
  if (!Surface(ground, 1, points, 20261216, First) ||
      !Surface(top, static_cast<int32_t>(points) + 1, points, 20261217, Second))
    return Fail("adding the points");
  LinkGroup &link = settings_Groups()->link;
  int32_t hull = 0;
  for (int layer : {ground, top}) {
    link.relink = 1;
    if (dtm_DtmLink(layer, &hull, &error) <= 0 || error)
      return Fail("linking a surface");
  }
  link.relink = 0;

  // The floor: the union of both point sets triangulated as one layer (copied untimed,
  // linked afresh each run), then deleted, so that the isopach numbers its points as before.
  const int both = layer_Add("UNION", 7, 7, 0, 1, 0, 1, 0, &error);
  if (both <= 0)
    return Fail("adding the layers");
  {
    std::vector<const PointBody *> copies;
    for (int32_t r = 1; r <= rec_HighWater(); ++r)
      if (RecordBody *b = rec_GetBody(r);
          b && b->Type() == corvex::POINT && (b->h.layer == ground || b->h.layer == top))
        copies.push_back(static_cast<const PointBody *>(b));
    int32_t number = 2 * static_cast<int32_t>(points);
    for (const PointBody *p : copies) {
      int32_t point = 0, record = 0;
      if (DN_NewPtRec(p->x, p->y, p->z, both, 0, ++number, &point, &record) != 0)
        return Fail("copying the points");
    }
  }
  // The union's positions, for the isopach without edge crossings below.
  std::unordered_set<uint64_t> unionAt;
  for (int32_t r = 1; r <= rec_HighWater(); ++r)
    if (RecordBody *b = rec_GetBody(r); b && b->Type() == corvex::POINT && b->h.layer == both)
      unionAt.insert(PositionKey(*static_cast<const PointBody *>(b)));
  int32_t unionLinked = 0;
  const double floor = terrain_bench::Best3([&] {
    link.relink = 1;
    unionLinked = dtm_DtmLink(both, &hull, &error);
  });
  link.relink = 0;
  if (unionLinked < static_cast<int32_t>(points) || error)
    return Fail("linking the union");
  Clear(both);

  // The best of three isopachs, the layer emptied before each; a negative time on failure.
  // Each run's records land elsewhere in the record table: all three must make the same
  // records, breaklines and triangles.
  double lowest = 0, highest = 0;
  bool repeatable = true;
  auto bestIsopach = [&] {
    double best = 1e99;
    std::array<uint64_t, 3> first{};
    for (int run = 0; run < 3; ++run) {
      Clear(iso);
      const auto start = std::chrono::steady_clock::now();
      if (DN_ComputeDtmIsopach(0, ground, top, iso, 0, 0, 0, 0, &lowest, &highest) != 0)
        return -1.0;
      best = std::min(best, Seconds(start));
      const std::array<uint64_t, 3> got{LayerHash(iso), static_cast<uint64_t>(Breaklines(iso)),
                                        TriangleHash(iso)};
      if (run == 0)
        first = got;
      else if (got != first) {
        std::fprintf(stderr, "dtm_volume_bench: isopach run %d differs from the first (%ld "
                             "two-point breaklines against %ld)\n",
                     run + 1, static_cast<long>(got[1]), static_cast<long>(first[1]));
        repeatable = false;
      }
    }
    return best;
  };
  const double isopach = bestIsopach();
  if (isopach < 0)
    return Fail("the isopach");
  const uint64_t hash = LayerHash(iso);
  const long breaklines = Breaklines(iso);
  // The isopach's own points, for the floor that triangulates the same points it links.
  std::vector<std::array<double, 3>> own;
  for (int32_t r = 1; r <= rec_HighWater(); ++r)
    if (RecordBody *b = rec_GetBody(r); b && b->Type() == corvex::POINT && b->h.layer == iso) {
      const auto *p = static_cast<const PointBody *>(b);
      own.push_back({p->x, p->y, p->z});
    }
  // The model with its breaklines, linked once untimed.
  link.relink = 1;
  if (dtm_DtmLink(iso, &hull, &error) <= 0 || error)
    return Fail("linking the isopach");
  link.relink = 0;
  VolumeResult r;
  double volumes = 1e99;
  for (int run = 0; run < 3; ++run) {
    const auto start = std::chrono::steady_clock::now();
    if (dtm_ComputeVolumes(iso, 0, 0, 0, 0, 0, 0, 0, &r, &error) != 0)
      return Fail("the volumes");
    volumes = std::min(volumes, Seconds(start));
  }
  const std::string path = work.Dir() + "/triangles.bin";
  long triangles = 0;
  if (!WriteTriangles(iso, path, &triangles))
    return Fail("writing the triangles");
  double numpy = 0, negative = 0, positive = 0;
  if (!Numpy(path, &numpy, &negative, &positive))
    return Fail("volumes.py (python3-numpy)");
  const double ours[2] = {r.negative[0], r.positive[0]}, theirs[2] = {negative, positive};
  double apart = 0;
  for (int k = 0; k < 2; ++k)
    apart =
        std::max(apart, std::fabs(ours[k] - theirs[k]) / std::max(std::fabs(theirs[k]), 1e-300));
  std::printf("volumes %ld: isopach %.2f s, union of both point sets linked %.3f s (%d points), "
              "volumes %.3f s, numpy %.3f s, negative %.2f %.2f, positive %.2f %.2f, apart %.0e "
              "(%ld triangles)\n",
              points, isopach, floor, unionLinked, volumes, numpy, ours[0], negative, ours[1],
              positive, apart, triangles);
  std::printf("isopach layer hash %016llx, lowest %.17g, highest %.17g, %ld two-point "
              "breaklines, linked triangles hash %016llx, rings hash %016llx\n",
              static_cast<unsigned long long>(hash), lowest, highest, breaklines,
              static_cast<unsigned long long>(TriangleHash(iso)),
              static_cast<unsigned long long>(RingHash(iso)));
  // The same isopach with the isopach-edge setting off: no points where the surfaces' edges
  // cross, so its points are those of the union (both hulls are the square) and those where
  // each hull is draped over the other surface. Run last, so that the default run above
  // numbers its points as before.
  link.link13 = 0;
  const double vertexOnly = bestIsopach();
  link.link13 = 1;
  if (vertexOnly < 0)
    return Fail("the isopach without edge crossings");
  long atUnion = 0, isoPoints = 0;
  for (int32_t r = 1; r <= rec_HighWater(); ++r)
    if (RecordBody *b = rec_GetBody(r); b && b->Type() == corvex::POINT && b->h.layer == iso) {
      ++isoPoints;
      atUnion += unionAt.count(PositionKey(*static_cast<const PointBody *>(b))) != 0;
    }
  std::printf("isopach without edge crossings %.3f s: %ld points, %ld at the union's %zu "
              "positions; layer hash %016llx, triangles hash %016llx, rings hash %016llx\n",
              vertexOnly, isoPoints, atUnion, unionAt.size(),
              static_cast<unsigned long long>(LayerHash(iso)),
              static_cast<unsigned long long>(TriangleHash(iso)),
              static_cast<unsigned long long>(RingHash(iso)));
  // The floor of the same work: the isopach's own points (the union and where the edges
  // cross) copied to one layer (untimed) and triangulated, best of three. Last, so that
  // everything above numbers its points as before.
  const int same = layer_Add("OWN", 8, 8, 0, 1, 0, 1, 0, &error);
  if (same <= 0)
    return Fail("adding the layers");
  int32_t number = dntype_PtFirstFree();
  for (const auto &p : own) {
    int32_t point = 0, record = 0;
    if (DN_NewPtRec(p[0], p[1], p[2], same, 0, number++, &point, &record) != 0)
      return Fail("copying the isopach's points");
  }
  int32_t ownLinked = 0;
  const double ownFloor = terrain_bench::Best3([&] {
    link.relink = 1;
    ownLinked = dtm_DtmLink(same, &hull, &error);
  });
  link.relink = 0;
  if (ownLinked != static_cast<int32_t>(own.size()) || error)
    return Fail("linking the isopach's points");
  Clear(same);
  std::printf("the isopach's own %zu points linked %.3f s\n", own.size(), ownFloor);
  const std::string size = std::to_string(points);
  // The union holds a fifth of the isopach's points: for information only.
  BenchInfoLine("isopach of two " + size + "-point surfaces", isopach, "s",
                "triangulating the union of both point sets", floor);
  BenchLine("isopach of two " + size + "-point surfaces, against its own points", isopach, "s",
            "triangulating the isopach's " + std::to_string(own.size()) + " points", ownFloor,
            4.0);
  BenchLine("isopach of two " + size + "-point surfaces, no edge crossings", vertexOnly, "s",
            "triangulating the union of both point sets", floor, 2.0);
  BenchLine("isopach volumes, two " + size + "-point surfaces", volumes, "s", "numpy", numpy, 1.0);
  DN_ContextDestroy(context);
  if (atUnion != static_cast<long>(unionAt.size())) {
    std::fprintf(stderr, "dtm_volume_bench: the isopach without edge crossings misses points of "
                         "the union\n");
    return false;
  }
  if (!repeatable) {
    std::fprintf(stderr, "dtm_volume_bench: the isopach is not the same in every run\n");
    return false;
  }
  if (!(apart <= 1e-6)) {
    std::fprintf(stderr, "dtm_volume_bench: the volumes differ from numpy's\n");
    return false;
  }
  return true;
}

} // namespace

int main(int argc, char **argv) {
  long points = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 100000;
  std::string folder = BenchFolderArg(argc, argv, 2);
  if (points < 100 || points > 1000000) {
    std::fprintf(stderr, "usage: dtm_volume_bench [points per surface 100..1000000] [folder]\n");
    return 2;
  }
  return Run(points, folder) ? 0 : 1;
}
