// Speed of contouring a terrain model against a bare pass over its triangles, in the same
// run, best of three. Not a test: run it by hand from an optimised build (README.md beside).
//
//   dtm_contour_bench [points (1000000)] [folder ($TMPDIR or /tmp)]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_folder.h"
#include "bench_points.h"
#include "bench_project.h"
#include "core/records/layer.h"
#include "core/records/plines.h"
#include "core/records/rec.h"
#include "core/records/rec_body.h"
#include "core/runtime/settings_groups.h"
#include "corvex.h"
#include "terrain/dtm.h"
#include "terrain/point_table.h"

namespace {

bool Fail(const char *what) {
  std::fprintf(stderr, "dtm_contour_bench: %s failed\n", what);
  return false;
}

// The floor: every triangle of the model copied once into flat arrays, then one loop
// giving each level's crossing segment per triangle (vertices at a level count 1e-8 below).
struct Floor {
  long segments = 0;
  double length = 0;
};

// The copy: the points' coordinates by number, then every triangle's corners from them (x,
// y, z of three vertices per triangle).
std::vector<double> CopyTriangles(int layer) {
  RecordTable *t = rec_Table();
  std::vector<const PointBody *> bodies;
  std::vector<double> xyz(3 * t->pointIndex.size());
  for (int32_t r = 1; r <= t->highWater; ++r) {
    RecordBody *b = t->bodies[static_cast<std::size_t>(r)].get();
    if (!b || b->Type() != corvex::POINT || b->h.layer != layer)
      continue;
    auto *p = static_cast<const PointBody *>(b);
    const auto number = static_cast<std::size_t>(p->number & terrain::kLinkNumberBits);
    xyz[3 * number] = p->x;
    xyz[3 * number + 1] = p->y;
    xyz[3 * number + 2] = p->z;
    bodies.push_back(p);
  }
  std::vector<double> tri;
  tri.reserve(bodies.size() * 18);
  for (const PointBody *p : bodies) {
    const terrain::RingView ring = terrain::RingOf(p);
    const int32_t self = static_cast<int32_t>(p->number & terrain::kLinkNumberBits);
    const int pairs = ring.hull ? ring.count - 1 : ring.count;
    for (int i = 0; i < pairs; ++i) {
      const int32_t a = terrain::LinkPt(ring, i), c = terrain::LinkPt(ring, (i + 1) % ring.count);
      if (a < self || c < self) // each triangle once, from its lowest number
        continue;
      const double *pa = &xyz[3 * static_cast<std::size_t>(a)], *pc = &xyz[3 * static_cast<std::size_t>(c)];
      const double v[9] = {p->x, p->y, p->z, pa[0], pa[1], pa[2], pc[0], pc[1], pc[2]};
      tri.insert(tri.end(), v, v + 9);
    }
  }
  return tri;
}

// The timed loop over the copied triangles.
Floor BarePass(const std::vector<double> &tri) {
  Floor f;
  const std::size_t n = tri.size() / 9;
  for (std::size_t k = 0; k < n; ++k) {
    const double *v = &tri[9 * k];
    const double lo = std::min({v[2], v[5], v[8]}), hi = std::max({v[2], v[5], v[8]});
    for (double level = std::floor(lo - 1e-8) + 1; level <= hi; level += 1) {
      bool above[3];
      for (int i = 0; i < 3; ++i)
        above[i] = v[3 * i + 2] - level >= 1e-8;
      if (above[0] == above[1] && above[1] == above[2])
        continue;
      double x[2], y[2];
      int m = 0;
      for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3;
        if (above[i] == above[j])
          continue;
        const double *a = &v[3 * i], *b = &v[3 * j];
        const double *low = above[i] ? b : a, *high = above[i] ? a : b;
        const double s = std::max(0.0, (level - low[2]) / (high[2] - low[2]));
        x[m] = low[0] + s * (high[0] - low[0]);
        y[m] = low[1] + s * (high[1] - low[1]);
        ++m;
      }
      ++f.segments;
      f.length += std::hypot(x[1] - x[0], y[1] - y[0]);
    }
  }
  return f;
}

// Plan length of the contours on the two layers; the records are deleted after.
double TakeContours(int minor, int major) {
  double length = 0;
  int32_t error = 0;
  for (int32_t r = 1; r <= rec_HighWater(); ++r) {
    RecordBody *b = rec_GetBody(r);
    if (!b || b->Type() != corvex::PLINE || (b->h.layer != minor && b->h.layer != major))
      continue;
    double px = 0, py = 0;
    for (int i = 1; i <= dntype_PlineCpCount(r); ++i) {
      double x = 0, y = 0;
      dntype_PlineGetCp(r, i, &x, &y);
      if (i > 1)
        length += std::hypot(x - px, y - py);
      px = x;
      py = y;
    }
    rec_MarkDeleted(r, &error);
  }
  rec_PurgeMarked(0, &error);
  return length;
}

bool Run(long points, const std::string &folder) {
  BenchFolder work;
  TransactionContext *context = nullptr;
  const char *failure = nullptr;
  // Room for the points and the contour records.
  const int layer = terrain_bench::OpenGround(work, folder, "dtm_contour_bench", 2 * points, &context, &failure);
  if (!layer)
    return Fail(failure);
  int32_t error = 0;
  const int minor = layer_Add("CONTOUR", 3, 3, 0, 1, 0, 1, 0, &error);
  const int major = layer_Add("CONTOURMAJ", 5, 5, 0, 1, 0, 1, 0, &error);
  if (minor <= 0 || major <= 0)
    return Fail("adding the contour layers");

  std::mt19937_64 rng(20241216);
  std::uniform_real_distribution<double> ux(terrain_bench::kX0, terrain_bench::kX0 + terrain_bench::kSide);
  std::uniform_real_distribution<double> uy(terrain_bench::kY0, terrain_bench::kY0 + terrain_bench::kSide);
  std::uniform_real_distribution<double> noise(0, 0.05);
  for (long i = 0; i < points; ++i) {
    const double x = ux(rng), y = uy(rng);
    const double z = 100 + 40 * std::sin(x / 800) * std::cos(y / 1100) + noise(rng);
    int32_t point = 0, record = 0;
    if (DN_NewPtRec(x, y, z, layer, 0, static_cast<int32_t>(i + 1), &point, &record) != 0)
      return Fail("adding a point");
  }
  LinkGroup &link = settings_Groups()->link;
  link.relink = 1;
  int32_t hull = 0;
  if (dtm_DtmLink(layer, &hull, &error) <= 0 || error)
    return Fail("linking the layer");
  link.relink = 0;

  ContourGroup &g = settings_Groups()->contour;
  g.reals[ContourGroup::kInterval] = 1;
  g.reals[ContourGroup::kMinimumLength] = 0;
  g.ints[ContourGroup::kLabels] = 0;
  g.ints[ContourGroup::kSmoothing] = 0;
  g.ints[ContourGroup::kDeleteOld] = 0;

  double ours = 1e99, length = 0;
  for (int run = 0; run < 3; ++run) {
    const auto start = std::chrono::steady_clock::now();
    if (DN_GenerateContours(0, layer, minor, major) != 0)
      return Fail("contouring");
    ours = std::min(ours, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    length = TakeContours(minor, major);
  }
  // The floor as a whole (linking and emptying are the only untimed steps): the copy from
  // the model, then the loop; the loop alone is printed beside it.
  Floor floor;
  std::vector<double> tri;
  const double bare = terrain_bench::Best3([&] {
    tri = CopyTriangles(layer);
    floor = BarePass(tri);
  });
  const double loop = terrain_bench::Best3([&] { floor = BarePass(tri); });
  const double apart = std::fabs(length - floor.length) / floor.length;
  std::printf("contours %ld: %ld segments, ours %.2f s (%.1f M segments/s), floor %.2f s, ratio %.2f, "
              "length apart %.0e\n",
              points, floor.segments, ours, static_cast<double>(floor.segments) / ours / 1e6, bare,
              ours / bare, apart);
  std::printf("  loop alone %.3f s (copy %.3f s), ratio to the loop %.2f\n", loop, bare - loop, ours / loop);
  DN_ContextDestroy(context);
  return true;
}

} // namespace

int main(int argc, char **argv) {
  long points = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1000000;
  std::string folder = BenchFolderArg(argc, argv, 2);
  if (points < 1000 || points > 7000000) {
    std::fprintf(stderr, "usage: dtm_contour_bench [points 1000..7000000] [folder]\n");
    return 2;
  }
  return Run(points, folder) ? 0 : 1;
}
