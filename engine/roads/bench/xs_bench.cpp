// Speed of surface sections at stations (DN_GetXsection over a triangulated existing ground)
// against a bare walk of the same cross lines from triangle to triangle over compact arrays
// built from the model's rings, in the same run, by turns, best of five. Prints a BENCH line
// (goal: at most 3 times the walk); exit status 1 when a section fails or the two profiles
// are more than 0.001 apart in elevation. Not a test: run it by hand from an optimised build
// (README.md beside).
//
//   corvex_xs_bench [points (1000000)] [folder ($TMPDIR or /tmp)]
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_folder.h"
#include "bench/bench_line.h"
#include "bench/bench_turns.h"
#include "core/records/plines.h"
#include "core/records/rec.h"
#include "core/records/rec_body.h"
#include "corvex.h"
#include "roads/alignments.h"
#include "roads/bench/xs_bench_ground.h"
#include "roads/road_tables.h"
#include "roads/xsection.h"
#include "terrain/bench/bench_points.h"
#include "terrain/bench/bench_project.h"
#include "terrain/dtm.h"
#include "terrain/point_table.h"

namespace {

using namespace xs_bench;

constexpr double kWidth = 100.0; // the new project's cross-section widths
constexpr double kApart = 0.001; // the largest elevation difference of the two profiles

bool Fail(const char *what) {
  std::fprintf(stderr, "corvex_xs_bench: %s failed\n", what);
  return false;
}

// The model's rings as compact arrays by point number.
struct Compact {
  std::vector<double> x, y, z;
  std::vector<int32_t> first, ring; // the ring of point p: ring[first[p]] .. ring[first[p + 1]]
  std::vector<uint8_t> hull;
};

Compact CopyRings(int layer) {
  Compact c;
  RecordTable *t = rec_Table();
  const std::size_t n = t->pointIndex.size();
  c.x.assign(n, 0);
  c.y.assign(n, 0);
  c.z.assign(n, 0);
  c.hull.assign(n, 0);
  std::vector<std::vector<int32_t>> rings(n);
  for (int32_t r = 1; r <= t->highWater; ++r) {
    RecordBody *b = t->bodies[static_cast<std::size_t>(r)].get();
    if (!b || b->Type() != corvex::POINT || b->h.layer != layer)
      continue;
    auto *p = static_cast<const PointBody *>(b);
    const auto k = static_cast<std::size_t>(p->number & terrain::kLinkNumberBits);
    c.x[k] = p->x;
    c.y[k] = p->y;
    c.z[k] = p->z;
    const terrain::RingView ring = terrain::RingOf(p);
    c.hull[k] = ring.hull ? 1 : 0;
    for (int i = 0; i < ring.count; ++i)
      rings[k].push_back(terrain::LinkPt(ring, i));
  }
  c.first.assign(n + 1, 0);
  for (std::size_t k = 0; k < n; ++k) {
    c.first[k + 1] = c.first[k] + static_cast<int32_t>(rings[k].size());
    c.ring.insert(c.ring.end(), rings[k].begin(), rings[k].end());
  }
  return c;
}

double Orient(const Compact &c, int32_t a, int32_t b, double px, double py) {
  return (c.x[a] - px) * (c.y[b] - py) - (c.y[a] - py) * (c.x[b] - px);
}

// The vertex across edge a-b from c, 0 on the hull.
int32_t Across(const Compact &c, int32_t a, int32_t b, int32_t other) {
  const int32_t s = c.first[a], n = c.first[a + 1] - s;
  for (int32_t i = 0; i < n; ++i) {
    if (c.ring[s + i] != b)
      continue;
    int32_t before = i - 1, after = i + 1;
    if (!c.hull[a]) {
      before = (i + n - 1) % n;
      after = (i + 1) % n;
    }
    const int32_t w1 = before >= 0 ? c.ring[s + before] : 0;
    const int32_t w2 = after < n ? c.ring[s + after] : 0;
    const int32_t w = w1 == other ? w2 : w1;
    return w == other ? 0 : w;
  }
  return 0;
}

struct Tri {
  int32_t v[3] = {0, 0, 0};
};

// The triangle holding (px, py), walked from `t`; false when the walk leaves the model.
bool Locate(const Compact &c, Tri &t, double px, double py) {
  for (int guard = 0; guard < 10000000; ++guard) {
    const double o[3] = {Orient(c, t.v[0], t.v[1], px, py), Orient(c, t.v[1], t.v[2], px, py),
                         Orient(c, t.v[2], t.v[0], px, py)};
    // Inside when on one side of all three edges (the winding either way).
    const bool neg = o[0] <= 0 && o[1] <= 0 && o[2] <= 0, pos = o[0] >= 0 && o[1] >= 0 && o[2] >= 0;
    if (neg || pos)
      return true;
    const double sign = (o[0] + o[1] + o[2]) > 0 ? 1 : -1; // the triangle's winding
    int k = 0;
    while (k < 3 && o[k] * sign >= 0)
      ++k;
    const int32_t a = t.v[k], b = t.v[(k + 1) % 3], other = t.v[(k + 2) % 3];
    const int32_t w = Across(c, a, b, other);
    if (!w)
      return false;
    t.v[0] = a;
    t.v[1] = b;
    t.v[2] = w;
  }
  return false;
}

// The bare walk of one cross line: offset and elevation at the start, at every edge crossed
// and at the end, appended to `out`; the start triangle is left in `t`.
void Walk(const Compact &c, Tri &t, const GEO_Point &p, const GEO_Point &q, double o0, double o1,
          std::vector<double> &out) {
  if (!Locate(c, t, p.x, p.y))
    return;
  const Tri start = t;
  auto plane = [&](const Tri &tr, double x, double y) {
    const int32_t a = tr.v[0], b = tr.v[1], d = tr.v[2];
    const double ux = c.x[b] - c.x[a], uy = c.y[b] - c.y[a], uz = c.z[b] - c.z[a];
    const double wx = c.x[d] - c.x[a], wy = c.y[d] - c.y[a], wz = c.z[d] - c.z[a];
    const double nx = uy * wz - uz * wy, ny = uz * wx - ux * wz, nz = ux * wy - uy * wx;
    return c.z[a] - (nx * (x - c.x[a]) + ny * (y - c.y[a])) / nz;
  };
  out.push_back(o0);
  out.push_back(plane(t, p.x, p.y));
  const double dx = q.x - p.x, dy = q.y - p.y;
  int32_t skipA = 0, skipB = 0;
  double tCur = 0;
  for (int guard = 0; guard < 1000000; ++guard) {
    double best = 2, bestU = 0;
    int bestK = -1;
    for (int k = 0; k < 3; ++k) {
      const int32_t a = t.v[k], b = t.v[(k + 1) % 3];
      if ((a == skipA && b == skipB) || (a == skipB && b == skipA))
        continue;
      const double ex = c.x[b] - c.x[a], ey = c.y[b] - c.y[a];
      const double den = dx * ey - dy * ex;
      if (std::fabs(den) < 1e-300)
        continue;
      const double wx = c.x[a] - p.x, wy = c.y[a] - p.y;
      const double s = (wx * ey - wy * ex) / den, u = (wx * dy - wy * dx) / den;
      if (u < 0 || u > 1 || s < tCur || s >= best)
        continue;
      best = s;
      bestU = u;
      bestK = k;
    }
    if (bestK < 0 || best >= 1)
      break;
    const int32_t a = t.v[bestK], b = t.v[(bestK + 1) % 3], other = t.v[(bestK + 2) % 3];
    out.push_back(o0 + best * (o1 - o0));
    out.push_back(c.z[a] + bestU * (c.z[b] - c.z[a]));
    const int32_t w = Across(c, a, b, other);
    if (!w)
      break;
    t.v[0] = a;
    t.v[1] = b;
    t.v[2] = w;
    skipA = a;
    skipB = b;
    tCur = best;
  }
  out.push_back(o1);
  out.push_back(plane(t, q.x, q.y));
  t = start;
}

// The y of a profile (x, y pairs in increasing x) at x; false outside.
bool At(const std::vector<double> &xy, double x, double *y) {
  for (std::size_t i = 0; i + 3 < xy.size(); i += 2) {
    const double x0 = xy[i], x1 = xy[i + 2];
    if (x < std::min(x0, x1) - 1e-9 || x > std::max(x0, x1) + 1e-9)
      continue;
    *y = x1 == x0 ? xy[i + 1] : xy[i + 1] + (x - x0) * (xy[i + 3] - xy[i + 1]) / (x1 - x0);
    return true;
  }
  return false;
}

bool Run(long points, const std::string &folder) {
  BenchFolder work;
  TransactionContext *context = nullptr;
  const char *failure = nullptr;
  const int layer =
      terrain_bench::OpenGround(work, folder, "corvex_xs_bench", points, &context, &failure);
  if (!layer)
    return Fail(failure);
  int32_t hal = -1, error = 0, hull = 0;
  double total = 0;
  if (!MakeGround(points, layer, &hal, &total, &hull, &failure))
    return Fail(failure);

  // The road with the layer as existing ground, its model loaded by a first section.
  int road = -1;
  if (road_SaveRoad("R", "", hal, &road, &error) != 1)
    return Fail("making the road");
  RoadSurface s;
  std::snprintf(s.layer, sizeof s.layer, "GROUND");
  s.sourceFlags = 0x4 | 0x8;
  int index = -1;
  if (road_SaveSurface(road, 0, s, &index, &error) != 1)
    return Fail("adding the surface");
  if (DN_OpenXsections(hal, road, &error) != 0)
    return Fail("opening the sections");
  Xsection *x = nullptr;
  if (DN_InitXsection(&x) != 0)
    return Fail("making the record");
  double hx = 0, hy = 0, hz = 0, skew = 0;
  int32_t nonLinear = 0, surfaces = 0, sits = 0, warnings = 0, codes[25] = {};
  Wendrel *ws = nullptr, *sw = nullptr;
  auto section = [&](int i) {
    return DN_GetXsection(i * kStep, x, 1, 1, &hx, &hy, &hz, &skew, &nonLinear, &ws, &surfaces,
                          &sw, &sits, &warnings, codes) == 0;
  };
  if (!section(0))
    return Fail("loading the model");

  // The floor's cross lines and compact rings, untimed.
  std::vector<GEO_Point> from(kSections), to(kSections);
  for (int i = 0; i < kSections; ++i) {
    Wendrel line;
    GEO_Point at{};
    road_BuildXlineAtStation(hal, i * kStep, 1, -kWidth, kWidth, 1, &at, &line, &error);
    if (!line.first)
      return Fail("building a cross line");
    from[static_cast<std::size_t>(i)] = {line.first->point.x, line.first->point.y};
    to[static_cast<std::size_t>(i)] = {line.last->point.x, line.last->point.y};
    WDRL_DeleteWendrel(&line);
  }
  const Compact c = CopyRings(layer);
  std::vector<double> buffer;
  buffer.reserve(static_cast<std::size_t>(kSections) * 1200);
  std::vector<std::size_t> starts(kSections + 1);

  bool ok = true;
  const BenchPair best = BenchByTurns(
      5,
      [&] {
        for (int i = 0; i < kSections && ok; ++i)
          ok = section(i);
      },
      [&] {
        buffer.clear();
        Tri t;
        const int32_t v = hull;
        const int32_t s0 = c.first[v];
        t.v[0] = v;
        t.v[1] = c.ring[s0];
        t.v[2] = c.ring[s0 + 1];
        for (int i = 0; i < kSections; ++i) {
          starts[static_cast<std::size_t>(i)] = buffer.size();
          Walk(c, t, from[static_cast<std::size_t>(i)], to[static_cast<std::size_t>(i)], -kWidth,
               kWidth, buffer);
        }
        starts[kSections] = buffer.size();
      });
  if (!ok)
    return Fail("a section");
  const double tOurs = best.ours, tFloor = best.peer;

  // The profiles apart, at either's nodes; where the largest difference lies goes to stderr.
  double apart = 0, apartOffset = 0;
  int apartSection = -1;
  auto note = [&](int i, double offset, double d) {
    if (d <= apart)
      return;
    apart = d;
    apartSection = i;
    apartOffset = offset;
  };
  for (int i = 0; i < kSections; ++i) {
    if (!section(i) || surfaces < 1)
      return Fail("a section");
    std::vector<double> ours;
    for (const WendrelNode *n = ws[0].first; n; n = n->next) {
      ours.push_back(n->point.x);
      ours.push_back(n->point.y);
    }
    const std::vector<double> floor(buffer.begin() + static_cast<long>(starts[static_cast<std::size_t>(i)]),
                                    buffer.begin() + static_cast<long>(starts[static_cast<std::size_t>(i) + 1]));
    for (std::size_t k = 0; k < ours.size(); k += 2) {
      double y = 0;
      if (At(floor, ours[k], &y))
        note(i, ours[k], std::fabs(y - ours[k + 1]));
    }
    for (std::size_t k = 0; k < floor.size(); k += 2) {
      double y = 0;
      if (At(ours, floor[k], &y))
        note(i, floor[k], std::fabs(y - floor[k + 1]));
    }
  }
  if (apartSection >= 0)
    std::fprintf(stderr, "largest difference %.9f at station %.1f, offset %.4f\n", apart,
                 apartSection * kStep, apartOffset);
  std::printf("sections %d: ours %.0f/s, floor %.0f/s, elevation apart %.4f\n", kSections,
              kSections / tOurs, kSections / tFloor, apart);
  if (apart > kApart)
    return Fail("matching the walk's profiles");
  BenchLine("surface sections, " + std::to_string(kSections) + " stations", tOurs, "s",
            "bare walk", tFloor, 3.0);
  DN_FreeXsection(x);
  DN_CloseXsections();
  DN_ContextDestroy(context);
  return true;
}

} // namespace

int main(int argc, char **argv) { return xs_bench::Main(argc, argv, "corvex_xs_bench", Run); }
