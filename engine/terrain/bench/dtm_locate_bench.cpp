// Speed of locating plan positions in a terrain model against CGAL's Delaunay triangulation
// (exact predicates) of the same points, in the same run, best of three. Not a test: run it by
// hand from an optimised build (README.md beside).
//
//   dtm_locate_bench [points (1000000)] [folder ($TMPDIR or /tmp)]
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>

#include "bench/bench_folder.h"
#include "bench/bench_hash.h"
#include "bench/bench_line.h"
#include "bench_points.h"
#include "bench_project.h"
#include "core/records/layer.h"
#include "core/runtime/settings_groups.h"
#include "corvex.h"
#include "terrain/dtm.h"

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using Vb = CGAL::Triangulation_vertex_base_with_info_2<double, K>; // the elevation
using Tds = CGAL::Triangulation_data_structure_2<Vb>;
using Dt = CGAL::Delaunay_triangulation_2<K, Tds>;
using terrain_bench::Pt;

// Marks a position outside the model. It is compared exactly, which works because both sides store
// this same constant; no real elevation may equal it.
constexpr double kUnset = -9.99e29;

bool Fail(const char *what) {
  std::fprintf(stderr, "dtm_locate_bench: %s failed\n", what);
  return false;
}

// The surface elevation of CGAL's answer at p, kUnset outside.
double CgalZ(const Dt &dt, Dt::Face_handle f, Dt::Locate_type lt, int li, const K::Point_2 &p) {
  // Outside the hull there is no triangle to take an elevation from.
  if (lt == Dt::OUTSIDE_CONVEX_HULL || lt == Dt::OUTSIDE_AFFINE_HULL)
    return kUnset;
  // Here li is the corner the position falls on, so its elevation is the answer without any
  // interpolation.
  if (lt == Dt::VERTEX)
    return f->vertex(li)->info();
  // For a position on a hull edge CGAL may return the infinite face beyond it. li is then the
  // corner opposite the edge, and the neighbour across it is the real triangle.
  if (dt.is_infinite(f))
    f = f->neighbor(li);
  // A position within 0.001 of a vertex is that vertex, as in the model's location.
  for (int k = 0; k < 3; ++k) {
    const K::Point_2 &v = f->vertex(k)->point();
    // Compared as squares, which saves the root: 0.001 squared is 1e-6.
    if ((v.x() - p.x()) * (v.x() - p.x()) + (v.y() - p.y()) * (v.y() - p.y()) < 1e-6)
      return f->vertex(k)->info();
  }
  const K::Point_2 &a = f->vertex(0)->point(), &b = f->vertex(1)->point(),
                   &c = f->vertex(2)->point();
  double za = f->vertex(0)->info(), zb = f->vertex(1)->info(), zc = f->vertex(2)->info();
  double ux = b.x() - a.x(), uy = b.y() - a.y(), uz = zb - za;
  double wx = c.x() - a.x(), wy = c.y() - a.y(), wz = zc - za;
  // The normal of the plane through the corners is u x w, and the plane is solved for z at p. With
  // corners (0, 0, 10), (10, 0, 20) and (0, 10, 10) the normal is (-100, 0, 100), and p = (5, 2)
  // gives 10 + 500 / 100 = 15. nz is twice the plan area, not zero for a triangle of the model.
  double nx = uy * wz - uz * wy, ny = uz * wx - ux * wz, nz = ux * wy - uy * wx;
  return za - (nx * (p.x() - a.x()) + ny * (p.y() - a.y())) / nz;
}

// Positions located by both, with the results apart; false when any are.
bool RunCase(const char *label, const std::vector<K::Point_2> &where, const Dt &dt,
             int32_t firstPoint) {
  std::vector<double> ours(where.size()), theirs(where.size());
  double tOurs = terrain_bench::Best3([&] {
    // start is kept from one query to the next, as hint is on CGAL's side. It is reset here so
    // that each of the repeated runs begins from the same point.
    int32_t start = firstPoint;
    for (std::size_t i = 0; i < where.size(); ++i) {
      const double xy[2] = {where[i].x(), where[i].y()};
      int32_t second = 0, third = 0, duplicate = 0, inside = 0;
      double z = 0;
      dtm_LocatePoint(xy, &start, &second, &third, &duplicate, &inside, &z);
      ours[i] = inside ? z : kUnset;
    }
  });
  double tCgal = terrain_bench::Best3([&] {
    Dt::Face_handle hint;
    for (std::size_t i = 0; i < where.size(); ++i) {
      Dt::Locate_type lt;
      int li = 0;
      hint = dt.locate(where[i], lt, li, hint);
      // Timed along with the search, because dtm_LocatePoint works out the elevation in its own
      // call.
      theirs[i] = CgalZ(dt, hint, lt, li, where[i]);
    }
  });
  long apart = 0;
  for (std::size_t i = 0; i < where.size(); ++i) {
    bool inA = ours[i] != kUnset, inB = theirs[i] != kUnset;
    // Apart means that only one side finds the position inside, or that both do with elevations
    // more than 1e-6 from each other.
    if (inA != inB || (inA && std::fabs(ours[i] - theirs[i]) > 1e-6)) {
      // Only the first difference is printed, as a place to start looking; all of them are
      // counted.
      if (!apart)
        std::fprintf(stderr, "apart at (%.3f, %.3f): ours %.9g, CGAL %.9g\n", where[i].x(),
                     where[i].y(), ours[i], theirs[i]);
      ++apart;
    }
  }
  // Every out of our locations once more, untimed, into one hash.
  BenchHash hash;
  // Begins at firstPoint again, so that these locations repeat the timed sequence. The hash also
  // takes in the point numbers and the flags, which the comparison with CGAL does not see.
  int32_t start = firstPoint;
  for (const K::Point_2 &p : where) {
    const double xy[2] = {p.x(), p.y()};
    int32_t second = 0, third = 0, duplicate = 0, inside = 0;
    double z = 0;
    dtm_LocatePoint(xy, &start, &second, &third, &duplicate, &inside, &z);
    hash.Add(static_cast<uint32_t>(start));
    // Packs two numbers into one word: second = 5 and third = 9 give 0x0000000500000009. The casts
    // to uint32_t keep a negative number from spreading its sign over the other half.
    hash.Add(static_cast<uint64_t>(static_cast<uint32_t>(second)) << 32 |
             static_cast<uint32_t>(third));
    // Leaves the lowest bit to inside, so duplicate = 3 and inside = 1 give 7. This needs inside
    // to be 0 or 1.
    hash.Add(static_cast<uint64_t>(duplicate) << 1 | static_cast<uint64_t>(inside));
    hash.AddDouble(z);
  }
  std::printf("locate %s %zu: apart %ld, hash %016llx\n", label, where.size(), apart,
              static_cast<unsigned long long>(hash.value));
  BenchLine(std::string("TIN locate, ") + label + " " + std::to_string(where.size()) + " queries",
            tOurs, "s", "CGAL", tCgal, 1.0);
  return apart == 0;
}

bool Run(long points, const std::string &folder) {
  BenchFolder work;
  TransactionContext *context = nullptr;
  const char *failure = nullptr;
  const int layer =
      terrain_bench::OpenGround(work, folder, "dtm_locate_bench", points, &context, &failure);
  if (!layer)
    return Fail(failure);
  LinkGroup &s = settings_Groups()->link;
  int32_t error = 0;

  std::mt19937_64 rng(20240611);
  // The polylines are drawn before LayerPoints begins to draw, the same seed and order as in
  // dtm_bench, so both programs work on the same points for the same count.
  std::vector<Pt> pts = terrain_bench::LayerPoints(rng, terrain_bench::Polylines(rng), points);
  int32_t first = 0;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    int32_t point = 0, record = 0;
    if (DN_NewPtRec(pts[i].x, pts[i].y, pts[i].z, layer, 0, static_cast<int32_t>(i + 1), &point,
                    &record) != 0)
      return Fail("adding a point");
    // The number of the first point added becomes the start of the search in both cases; 0 means
    // none has been kept yet.
    if (!first)
      first = point;
  }
  int32_t hull = 0;
  s.relink = 1;
  int32_t linked = dtm_DtmLink(layer, &hull, &error);
  // Every point must be in the model, since CGAL gets them all and a missing one would change the
  // surface around it.
  if (error != 0 || linked != static_cast<int32_t>(pts.size()))
    return Fail("linking the layer");

  std::vector<std::pair<K::Point_2, double>> input;
  input.reserve(pts.size());
  for (const Pt &p : pts)
    input.emplace_back(K::Point_2(p.x, p.y), p.z);
  Dt dt;
  // Built once and untimed; only locating is compared here.
  dt.insert(input.begin(), input.end());

  // The raster: cell centres, row by row from the south-west.
  constexpr int kCells = 1000;
  const double step = terrain_bench::kSide / kCells;
  std::vector<K::Point_2> grid;
  grid.reserve(kCells * kCells);
  // Neighbouring queries are one step apart within a row, so a search from the last answer has
  // little way to go. The random positions further down are the opposite case.
  for (int row = 0; row < kCells; ++row)
    for (int col = 0; col < kCells; ++col)
      grid.emplace_back(terrain_bench::kX0 + (col + 0.5) * step,
                        terrain_bench::kY0 + (row + 0.5) * step);
  bool same = RunCase("grid", grid, dt, first);

  std::uniform_real_distribution<double> ux(terrain_bench::kX0,
                                            terrain_bench::kX0 + terrain_bench::kSide);
  std::uniform_real_distribution<double> uy(terrain_bench::kY0,
                                            terrain_bench::kY0 + terrain_bench::kSide);
  std::vector<K::Point_2> random;
  for (int i = 0; i < 10000; ++i) {
    // x is drawn in a statement of its own, because the order in which function arguments are
    // evaluated is unspecified and x and y could otherwise change places in the sequence.
    double x = ux(rng);
    random.emplace_back(x, uy(rng));
  }
  // RunCase stands before && so that the random case runs and prints its lines even when the grid
  // differed.
  same = RunCase("random", random, dt, first) && same;
  DN_ContextDestroy(context);
  if (!same)
    return Fail("matching CGAL's locations");
  return true;
}

} // namespace

int main(int argc, char **argv) {
  long points = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1000000;
  std::string folder = BenchFolderArg(argc, argv, 2);
  // The lower limit is that of dtm_bench, which takes its points from the same generator
  // functions; text that is not a number reads as 0 and ends here.
  if (points < 20000 || points > 7000000) {
    std::fprintf(stderr, "usage: dtm_locate_bench [points 20000..7000000] [folder]\n");
    return 2;
  }
  return Run(points, folder) ? 0 : 1;
}
