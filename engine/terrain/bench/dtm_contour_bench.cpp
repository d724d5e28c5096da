// Speed of contouring a terrain model against matplotlib's triangle contour generator on the
// same triangles at the same levels (contours.py beside), in the same run, best of three. Not a
// test: run it by hand from an optimised build (README.md beside).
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

#include "bench/bench_clock.h"
#include "bench/bench_folder.h"
#include "bench/bench_line.h"
#include "bench_points.h"
#include "bench_project.h"
#include "core/records/layer.h"
#include "core/records/plines.h"
#include "core/records/rec.h"
#include "core/records/rec_body.h"
#include "core/runtime/settings_groups.h"
#include "corvex.h"
#include "terrain/dtm.h"
#include "terrain/dtm_contour.h"
#include "terrain/each_triangle.h"
#include "terrain/point_table.h"

namespace {

bool Fail(const char *what) {
  std::fprintf(stderr, "dtm_contour_bench: %s failed\n", what);
  return false;
}

// The model for the peer: its points by number (1 up), its triangles once each (from their
// lowest-numbered corner) and the levels, written as contours.py reads them; false when
// the file cannot be written.
bool WritePeerInput(int layer, const std::vector<double> &levels, const std::string &path) {
  std::vector<double> x, y, z;
  std::vector<int32_t> tri;
  terrain::EachTriangle(layer, [&](const PointBody *const v[3]) {
    for (int k = 0; k < 3; ++k) {
      // The number word is masked down to the point number, which counts from 1, while the file's
      // indices count from 0: point 1 goes to slot 0.
      const auto n = static_cast<int32_t>(v[k]->number & terrain::kLinkNumberBits);
      const auto at = static_cast<std::size_t>(n - 1);
      // The arrays grow to the highest number met. A number that is in no triangle keeps zeros in
      // its slot, which does no harm because no triangle refers to it.
      if (at >= x.size()) {
        x.resize(at + 1);
        y.resize(at + 1);
        z.resize(at + 1);
      }
      // A corner shared by several triangles is written again with the same values each time.
      x[at] = v[k]->x;
      y[at] = v[k]->y;
      z[at] = v[k]->z;
      tri.push_back(n - 1);
    }
  });
  std::FILE *f = std::fopen(path.c_str(), "wb");
  if (!f)
    return false;
  // The machine is little-endian, as the file.
  const int64_t head[3] = {static_cast<int64_t>(x.size()), static_cast<int64_t>(tri.size() / 3),
                           static_cast<int64_t>(levels.size())};
  // The order is fixed by the reader: three 64-bit counts (points, triangles, levels), then
  // levels, x, y and z as doubles, then three 32-bit corner indices for each triangle. A change
  // here needs the same change in contours.py.
  bool ok = std::fwrite(head, sizeof head, 1, f) == 1;
  for (const std::vector<double> *v :
       std::initializer_list<const std::vector<double> *>{&levels, &x, &y, &z})
    ok = ok && std::fwrite(v->data(), sizeof(double), v->size(), f) == v->size();
  ok = ok && std::fwrite(tri.data(), sizeof(int32_t), tri.size(), f) == tri.size();
  // fclose comes first in the test so that the file is closed even after a failed write, and an
  // error in flushing the last bytes counts as a failure.
  return std::fclose(f) == 0 && ok;
}

// What contours.py reports.
struct Peer {
  double seconds = 0, whole = 0, length = 0; // whole: with the triangulation's set-up
  // raw counts the peer's segments as generated, kept those left after its node filter; Run
  // compares our count with kept and works out the peer's speed from raw.
  long raw = 0, kept = 0;
};

// Succeeds only when the script runs and all five numbers can be read from its output, in the
// order seconds, whole, raw, kept, length.
bool RunPeer(const std::string &path, const std::string &ends, Peer *peer) {
  const char *argv[] = {"/usr/bin/python3", CONTOURS_PY, path.c_str(), ends.c_str(), "3", nullptr};
  std::string text;
  return BenchProgramOutput(argv, &text) &&
         std::sscanf(text.c_str(), "%lf %lf %ld %ld %lf", &peer->seconds, &peer->whole, &peer->raw,
                     &peer->kept, &peer->length) == 5;
}

// Plan length and segments of the contours on the two layers, and in *ends each one's first
// node, last node (on a closed one the last before the first again) and 1 when closed; the
// records are deleted after.
double TakeContours(int minor, int major, long *segments, std::vector<double> *ends) {
  double length = 0;
  *segments = 0;
  ends->clear();
  int32_t error = 0;
  std::vector<double> xy;
  // Records are numbered from 1, and a number without a body is passed over.
  for (int32_t r = 1; r <= rec_HighWater(); ++r) {
    RecordBody *b = rec_GetBody(r);
    if (!b || b->Type() != corvex::PLINE || (b->h.layer != minor && b->h.layer != major))
      continue;
    // A line of n nodes has n - 1 segments; max keeps a line without nodes from counting as -1.
    const int count = dntype_PlineCpCount(r);
    *segments += std::max(0, count - 1);
    xy.clear();
    for (int i = 1; i <= count; ++i) {
      double x = 0, y = 0;
      dntype_PlineGetCp(r, i, &x, &y);
      // Must come before the new node is pushed, while the end of xy still holds the previous one.
      // Nodes (0, 0) and (3, 4) add 5.
      if (i > 1)
        length += std::hypot(x - xy[xy.size() - 2], y - xy.back());
      xy.push_back(x);
      xy.push_back(y);
    }
    if (count >= 2) {
      const std::size_t m = xy.size();
      // A closed contour repeats its first node exactly, so the smallest one, a triangle, has 4
      // nodes. There m is 8, entries 6 and 7 repeat the first node, and last becomes 4, the third
      // node. On an open line last is m - 2, the final node.
      const bool closed = count > 3 && xy[0] == xy[m - 2] && xy[1] == xy[m - 1];
      const std::size_t last = closed ? m - 4 : m - 2;
      ends->insert(ends->end(), {xy[0], xy[1], xy[last], xy[last + 1], closed ? 1.0 : 0.0});
    }
    // Only marked here; one purge after the loop removes them together, so nothing is purged while
    // the record numbers are being walked.
    rec_MarkDeleted(r, &error);
  }
  rec_PurgeMarked(0, &error);
  return length;
}

// Links a random surface once, times three contourings of it, then hands the same triangles and
// levels to the peer and compares segment count and total length.
bool Run(long points, const std::string &folder) {
  BenchFolder work;
  TransactionContext *context = nullptr;
  const char *failure = nullptr;
  // Room for the points and the contour records.
  const int layer =
      terrain_bench::OpenGround(work, folder, "dtm_contour_bench", 2 * points, &context, &failure);
  if (!layer)
    return Fail(failure);
  int32_t error = 0;
  const int minor = layer_Add("CONTOUR", 3, 3, 0, 1, 0, 1, 0, &error);
  const int major = layer_Add("CONTOURMAJ", 5, 5, 0, 1, 0, 1, 0, &error);
  if (minor <= 0 || major <= 0)
    return Fail("adding the contour layers");

  std::mt19937_64 rng(20241216);
  std::uniform_real_distribution<double> ux(terrain_bench::kX0,
                                            terrain_bench::kX0 + terrain_bench::kSide);
  std::uniform_real_distribution<double> uy(terrain_bench::kY0,
                                            terrain_bench::kY0 + terrain_bench::kSide);
  std::uniform_real_distribution<double> noise(0, 0.05);
  for (long i = 0; i < points; ++i) {
    // For each point x is drawn first, then y, then the noise; with the fixed seed this order
    // decides the surface.
    const double x = ux(rng), y = uy(rng);
    // The elevations stay between 60 and 140.05, so at the interval of 1 set below no more than 81
    // whole-number levels can cross the model.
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
  // Switched off once the model is linked, so that the timed contouring below does not run with
  // the relink setting on.
  link.relink = 0;

  // Settings for a like-for-like comparison: a minimum length would drop lines and smoothing would
  // move them, and then neither the segment count nor the length could match the peer's.
  ContourGroup &g = settings_Groups()->contour;
  g.reals[ContourGroup::kInterval] = 1;
  g.reals[ContourGroup::kMinimumLength] = 0;
  g.ints[ContourGroup::kLabels] = 0;
  g.ints[ContourGroup::kSmoothing] = 0;
  g.ints[ContourGroup::kDeleteOld] = 0;

  double ours = 1e99, length = 0;
  long segments = 0;
  std::vector<double> ends;
  for (int run = 0; run < 3; ++run) {
    const auto start = std::chrono::steady_clock::now();
    if (DN_GenerateContours(0, layer, minor, major) != 0)
      return Fail("contouring");
    ours = std::min(
        ours, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    // Runs after the clock has been read, so it costs no measured time. It also deletes the
    // contours, which leaves the two layers empty for the next run; segments, length and ends are
    // those of the last run.
    length = TakeContours(minor, major, &segments, &ends);
  }
  // The peer on the same triangles at the same levels: those of the model's range.
  double lowest = 1e300, highest = -1e300;
  for (int32_t r = 1; r <= rec_HighWater(); ++r)
    if (RecordBody *b = rec_GetBody(r); b && b->Type() == corvex::POINT && b->h.layer == layer) {
      lowest = std::min(lowest, static_cast<PointBody *>(b)->z);
      highest = std::max(highest, static_cast<PointBody *>(b)->z);
    }
  // The index range and the levels come from the contour module's own functions, with the same
  // interval as the timed run, so the peer is not given levels worked out in some other way.
  double c0 = 0, c1 = 0;
  contour::IndexRange(0, g.reals[ContourGroup::kInterval], lowest, highest, &c0, &c1);
  std::vector<double> levels;
  // Both ends are included: c0 = 60 and c1 = 62 give three levels. Counting in integers keeps
  // rounding from building up from one level to the next.
  for (auto c = static_cast<int64_t>(c0); c <= static_cast<int64_t>(c1); ++c)
    levels.push_back(contour::Level(0, c, g.reals[ContourGroup::kInterval]));
  const std::string path = work.Dir() + "/contours.bin";
  if (!WritePeerInput(layer, levels, path))
    return Fail("writing the triangles");
  const std::string endsPath = work.Dir() + "/ends.bin";
  std::FILE *f = std::fopen(endsPath.c_str(), "wb");
  const bool endsOk = f && std::fwrite(ends.data(), sizeof(double), ends.size(), f) == ends.size();
  // The fclose stands on the left so that an opened file is closed even when the write fell short;
  // either failure ends the run.
  if ((f && std::fclose(f) != 0) || !endsOk)
    return Fail("writing the contours' ends");
  Peer peer;
  if (!RunPeer(path, endsPath, &peer))
    return Fail("contours.py (python3-matplotlib)");
  const double apart = std::fabs(length - peer.length) / peer.length;
  // Speeds are in millions of segments a second: 5,000,000 segments in 0.5 s print as 10.00 M/s.
  std::printf("contours %ld points, %zu levels: ours %ld segments (%.2f M/s), matplotlib %ld "
              "(%ld after the node filter, %.2f M/s), length %.6f and %.6f, apart %.1e\n",
              points, levels.size(), segments, static_cast<double>(segments) / ours / 1e6, peer.raw,
              peer.kept, static_cast<double>(peer.raw) / peer.seconds / 1e6, length, peer.length,
              apart);
  // Our own linking took place before the clock started, so this line leaves out the peer's set-up
  // as well; the next one puts it in.
  BenchLine("contours of a " + std::to_string(points) + "-point TIN", ours, "s",
            "matplotlib tricontour", peer.seconds, 0.25);
  BenchLine("contours of a " + std::to_string(points) + "-point TIN, peer with its set-up", ours,
            "s", "matplotlib Triangulation and tricontour", peer.whole, 0.25);
  DN_ContextDestroy(context);
  // The counts must agree exactly, the lengths to one part in a million, which is 2 units in
  // 2,000,000. The test is written as a negated <= so that a peer length of 0, which makes apart
  // infinite or not a number, fails as well.
  if (segments != peer.kept || !(apart <= 1e-6)) {
    std::fprintf(stderr, "dtm_contour_bench: the contours differ from matplotlib's\n");
    return false;
  }
  return true;
}

} // namespace

int main(int argc, char **argv) {
  long points = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1000000;
  std::string folder = BenchFolderArg(argc, argv, 2);
  // A first argument that is not a number becomes 0 in strtol and is turned away here.
  if (points < 1000 || points > 7000000) {
    std::fprintf(stderr, "usage: dtm_contour_bench [points 1000..7000000] [folder]\n");
    return 2;
  }
  return Run(points, folder) ? 0 : 1;
}
