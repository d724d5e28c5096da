// Speed of triangulating a terrain layer against CGAL's constrained Delaunay triangulation
// (exact predicates) over the same points, in the same run, by turns, best of five. Prints a
// BENCH line per case (goal: at most CGAL's time); exit status 1 when a step fails, a point is
// not linked, or the triangulations differ (an edge in only one, or one of ours not Delaunay).
// Not a test: run it by hand from an optimised build (README.md beside).
//
//   dtm_bench [points (1000000)] [folder ($TMPDIR or /tmp)]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>

#include "bench/bench_folder.h"
#include "bench/bench_line.h"
#include "bench/bench_turns.h"
#include "bench_points.h"
#include "bench_project.h"
#include "core/runtime/engine.h"
#include "core/records/layer.h"
#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/runtime/settings_groups.h"
#include "corvex.h"
#include "terrain/dtm.h"
#include "terrain/predicates.h"

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using Vb = CGAL::Triangulation_vertex_base_with_info_2<int32_t, K>;
using Fb = CGAL::Constrained_triangulation_face_base_2<K>;
using Tds = CGAL::Triangulation_data_structure_2<Vb, Fb>;
using Cdt = CGAL::Constrained_Delaunay_triangulation_2<K, Tds, CGAL::Exact_predicates_tag>;
using Clock = std::chrono::steady_clock;

using terrain_bench::kLines;
using terrain_bench::kSegments;
using terrain_bench::Pt;
using Edge = std::pair<int32_t, int32_t>; // point indices, smaller first

// Puts the smaller index first, so an edge met from either end is the same pair: E(7, 3) and E(3,
// 7) both give {3, 7}. The sorting and comparing of edge lists in Apart rests on this.
Edge E(int32_t a, int32_t b) { return a < b ? Edge{a, b} : Edge{b, a}; }

constexpr int kTurns = 5; // ours and CGAL by turns, the best of each

// Returns false in every case, so that a caller can report and leave in one statement.
bool Fail(const char *what) {
  std::fprintf(stderr, "dtm_bench: %s failed\n", what);
  return false;
}

// Edges of a triangulation and the count of its non-constrained interior edges that fail an
// exact in-circle test.
struct Result {
  std::vector<Edge> edges;
  long notDelaunay = 0;
};

// Rebuilds the edge list from the link rings stored with the points. numbers[i] and pts[i] must be
// the same point, because the edges are given as positions in pts, the numbering FromCgal uses
// too.
Result OursFromRecords(const std::vector<int32_t> &numbers, const std::vector<Pt> &pts) {
  Result r;
  // Goes from a point number back to its position in pts. The number is the subscript itself, so
  // numbers may not exceed numbers.size() + 1; a slot no point fills stays -1.
  std::vector<int32_t> index(numbers.size() + 2, -1);
  for (std::size_t i = 0; i < numbers.size(); ++i)
    index[static_cast<std::size_t>(numbers[i])] = static_cast<int32_t>(i);
  std::vector<int32_t> ring;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    int32_t p = numbers[i];
    int n = dntype_PtLinkCount(p);
    ring.clear();
    // Links are counted from 1 in the records and from 0 in ring, which is why the breakline test
    // below asks for k + 1.
    for (int k = 1; k <= n; ++k)
      ring.push_back(index[static_cast<std::size_t>(dntype_PtGetLinkPt(p, k))]);
    bool hull = dntype_PtIsEdge(p) != 0;
    for (int k = 0; k < n; ++k) {
      int32_t q = ring[static_cast<std::size_t>(k)];
      // Both ends of an edge hold it in their rings, so it is taken from the end with the smaller
      // index: edge 3-7 is added at i = 3 and passed over at i = 7.
      if (q < static_cast<int32_t>(i))
        continue;
      r.edges.push_back(E(static_cast<int32_t>(i), q));
      // A breakline edge may rightly fail the circle test, and the first and last links of a hull
      // point are hull edges with a triangle on one side only. Both kinds are already in the edge
      // list and are left out of the test alone.
      if (dntype_PtIsBreakLink(p, k + 1) || (hull && (k == 0 || k == n - 1)))
        continue;
      // Clockwise ring: the neighbours before and after q are the far corners of the two
      // triangles on p-q.
      int32_t before = ring[static_cast<std::size_t>((k + n - 1) % n)];
      // The remainder closes the ring: with n = 5 and k = 0, before is entry 4 and after is entry
      // 1. Hull points never wrap here, as their end links were passed over above.
      int32_t after = ring[static_cast<std::size_t>((k + 1) % n)];
      const double P[2] = {pts[i].x, pts[i].y};
      const double Q[2] = {pts[static_cast<std::size_t>(q)].x, pts[static_cast<std::size_t>(q)].y};
      const double A[2] = {pts[static_cast<std::size_t>(after)].x, pts[static_cast<std::size_t>(after)].y};
      const double B[2] = {pts[static_cast<std::size_t>(before)].x, pts[static_cast<std::size_t>(before)].y};
      // (P, Q, A) is clockwise, so (P, A, Q) counter-clockwise; B must not lie inside.
      if (tin::InCircle(P, A, Q, B) > 0)
        ++r.notDelaunay;
    }
  }
  // Apart needs both lists in ascending order.
  std::sort(r.edges.begin(), r.edges.end());
  return r;
}

// Gives the same two results from CGAL's structure. An edge there is a face and the index i of the
// corner opposite to it, so its ends are the other two corners, cw(i) and ccw(i).
Result FromCgal(const Cdt &cdt) {
  Result r;
  for (auto e = cdt.finite_edges_begin(); e != cdt.finite_edges_end(); ++e) {
    Cdt::Face_handle f = e->first;
    int i = e->second;
    auto a = f->vertex(Cdt::cw(i)), b = f->vertex(Cdt::ccw(i));
    r.edges.push_back(E(a->info(), b->info()));
    Cdt::Face_handle g = f->neighbor(i);
    // An infinite face on either side means a hull edge, which has no second triangle to test
    // against; constrained edges are exempt, as in OursFromRecords.
    if (cdt.is_constrained(*e) || cdt.is_infinite(f) || cdt.is_infinite(g))
      continue;
    // g->index(f) is the corner of g that faces f, so d is the far corner of the triangle across
    // the edge.
    auto d = g->vertex(g->index(f));
    const double A[2] = {f->vertex(0)->point().x(), f->vertex(0)->point().y()};
    const double B[2] = {f->vertex(1)->point().x(), f->vertex(1)->point().y()};
    const double C[2] = {f->vertex(2)->point().x(), f->vertex(2)->point().y()};
    const double D[2] = {d->point().x(), d->point().y()};
    // CGAL keeps the corners of a face counter-clockwise, the order the test wants, so they go in
    // as they stand. The same predicate judges both triangulations, which makes the two counts
    // comparable.
    if (tin::InCircle(A, B, C, D) > 0)
      ++r.notDelaunay;
  }
  std::sort(r.edges.begin(), r.edges.end());
  return r;
}

// Counts the edges found in exactly one of two sorted lists. One quadrilateral split along the
// other diagonal counts 2, one edge from each side.
long Apart(const std::vector<Edge> &a, const std::vector<Edge> &b) {
  std::vector<Edge> d;
  std::set_symmetric_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(d));
  return static_cast<long>(d.size());
}

// Makes one breakline record from point numbers in line order and returns its record number, or 0
// when the record cannot be added. The numbers must belong to points already in the project.
int32_t AddBl(int layer, const std::vector<int32_t> &numbers) {
  int32_t error = 0;
  int32_t r = rec_Add(corvex::BL, 8, static_cast<int>(numbers.size()), &error);
  if (!r)
    return 0;
  rec_InitFlags(r, corvex::BL, 1);
  RecordBody *b = rec_GetBody(r);
  b->h.layer = static_cast<int16_t>(layer);
  uint32_t *words = static_cast<BlBody *>(b)->Points();
  for (std::size_t i = 0; i < numbers.size(); ++i)
    words[i] = static_cast<uint32_t>(numbers[i]);
  return r;
}

// Times both sides, then compares what the last turns left behind: the link rings in the records
// and the contents of cdt. An empty segments list means a case without constraints, and the layer
// must then hold no breakline records.
bool RunCase(const char *label, long count, int layer, const std::vector<Pt> &pts,
             const std::vector<int32_t> &numbers, const std::vector<Edge> &segments) {
  LinkGroup &s = settings_Groups()->link;
  int32_t hull = 0, error = 0, linked = 0;
  std::vector<std::pair<K::Point_2, int32_t>> input;
  input.reserve(pts.size());
  for (std::size_t i = 0; i < pts.size(); ++i)
    input.emplace_back(K::Point_2(pts[i].x, pts[i].y), static_cast<int32_t>(i));
  Cdt cdt;
  const BenchPair best = BenchByTurns(
      kTurns,
      [&] {
        // Set within the step, so that each turn asks for a full link whatever the turn before
        // left in the setting.
        s.relink = 1;
        linked = dtm_DtmLink(layer, &hull, &error);
      },
      [&] {
        // Emptied first, so that each turn builds from nothing; the last build stays in cdt for
        // the comparison below.
        cdt.clear();
        cdt.insert(input.begin(), input.end());
        if (!segments.empty()) {
          // CGAL need not keep its vertices in input order, so the index stored with each one
          // leads back to its handle. This table is part of the work a constrained build needs and
          // is therefore timed.
          std::vector<Cdt::Vertex_handle> handle(pts.size());
          for (auto v = cdt.finite_vertices_begin(); v != cdt.finite_vertices_end(); ++v)
            handle[static_cast<std::size_t>(v->info())] = v;
          for (const Edge &e : segments)
            cdt.insert_constraint(handle[static_cast<std::size_t>(e.first)],
                                  handle[static_cast<std::size_t>(e.second)]);
        }
      });
  const double ours = best.ours, theirs = best.peer;
  // Checked before the rings are read: a point left out of the model would show up as a difference
  // in edges without saying why.
  if (error != 0 || linked != static_cast<int32_t>(pts.size())) {
    std::fprintf(stderr, "dtm_bench: linked %d of %zu, error %d\n", linked, pts.size(), error);
    return Fail("linking every point");
  }
  Result a = OursFromRecords(numbers, pts), b = FromCgal(cdt);
  // A Delaunay triangulation is unique unless four neighbouring points lie on one circle, where
  // either diagonal will do. Demanding equal edges therefore relies on points without such ties.
  const long apart = Apart(a.edges, b.edges);
  std::printf("%s %ld: not Delaunay %ld/%ld, edges apart %ld\n", label, count, a.notDelaunay,
              b.notDelaunay, apart);
  if (a.notDelaunay != 0 || apart != 0)
    return Fail("matching CGAL's triangulation");
  BenchLine(std::string("triangulation, ") + label + " " + std::to_string(count), ours, "s",
            "CGAL", theirs, 1.0);
  // The times have no part in the result; a slower run with the right triangulation still returns
  // true.
  return true;
}

// Links the same points twice, first alone and then with breaklines. The order matters, because
// the first case gives CGAL no constraints and so must run before the BL records are added.
bool Run(long points, const std::string &folder) {
  BenchFolder work;
  TransactionContext *context = nullptr;
  const char *failure = nullptr;
  const int layer = terrain_bench::OpenGround(work, folder, "dtm_bench", points, &context, &failure);
  if (!layer)
    return Fail(failure);

  // The polylines' nodes are spread among the points.
  std::mt19937_64 rng(20240611);
  std::vector<std::vector<Pt>> lines = terrain_bench::Polylines(rng);
  // Polylines and LayerPoints draw from one generator with a fixed seed, so changing the order of
  // the two calls changes the points.
  std::vector<Pt> pts = terrain_bench::LayerPoints(rng, lines, points);
  std::vector<int32_t> numbers;
  numbers.reserve(pts.size());
  for (std::size_t i = 0; i < pts.size(); ++i) {
    int32_t point = 0, record = 0;
    if (DN_NewPtRec(pts[i].x, pts[i].y, pts[i].z, layer, 0, static_cast<int32_t>(i + 1), &point,
                    &record) != 0)
      return Fail("adding a point");
    numbers.push_back(point);
  }
  if (!RunCase("points", points, layer, pts, numbers, {}))
    return false;

  // The polylines as BL records over the same points.
  std::vector<int32_t> numberOfNode;
  std::vector<Edge> segments;
  {
    // Sorted by x, then y, then index, so that a polyline node can be found among the points by
    // its coordinates.
    std::vector<std::pair<std::pair<double, double>, int32_t>> byXy;
    for (std::size_t i = 0; i < pts.size(); ++i)
      byXy.push_back({{pts[i].x, pts[i].y}, static_cast<int32_t>(i)});
    std::sort(byXy.begin(), byXy.end());
    auto find = [&](const Pt &p) {
      // INT32_MIN sorts before any real index, so the search stops at the first entry with exactly
      // this x and y. Each node must be in pts with its coordinates unchanged, since the entry
      // found is taken as the match.
      auto it = std::lower_bound(byXy.begin(), byXy.end(), std::make_pair(std::make_pair(p.x, p.y), INT32_MIN));
      return it->second;
    };
    for (const auto &l : lines) {
      std::vector<int32_t> idx, nums;
      for (const Pt &p : l) {
        // Each node is kept in two numberings: idx holds positions in pts for CGAL's constraints,
        // nums holds point numbers for the BL record.
        idx.push_back(find(p));
        nums.push_back(numbers[static_cast<std::size_t>(idx.back())]);
      }
      // A line of 4 nodes gives 3 segments. Writing i + 1 < size instead of i < size - 1 keeps an
      // empty line from wrapping the unsigned size.
      for (std::size_t i = 0; i + 1 < idx.size(); ++i)
        segments.push_back({idx[i], idx[i + 1]});
      if (!AddBl(layer, nums))
        return Fail("adding a breakline");
    }
  }
  if (!RunCase("breaklines", static_cast<long>(segments.size()), layer, pts, numbers, segments))
    return false;
  DN_ContextDestroy(context);
  return true;
}

} // namespace

int main(int argc, char **argv) {
  long points = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1000000;
  const char *tmp = std::getenv("TMPDIR");
  // The second argument wins, then a TMPDIR that is set and not empty, then /tmp.
  std::string folder = argc > 2 ? argv[2] : tmp && *tmp ? tmp : "/tmp";
  // Text that is not a number becomes 0 in strtol and ends up here too. Status 2 tells wrong usage
  // from a failed benchmark, which gives 1.
  if (points < 20000 || points > 7000000) {
    std::fprintf(stderr, "usage: dtm_bench [points 20000..7000000] [folder]\n");
    return 2;
  }
  return Run(points, folder) ? 0 : 1;
}
