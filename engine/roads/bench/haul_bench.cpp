// Speed of mass-haul generation from the designed sections of a 10 km road against designing
// the same sections alone, in the same run, best of three; and of rebuilding the ordinates
// with 20 haul volumes and 10 balances replayed. Not a test: run it by hand from an optimised
// build (README.md beside).
//
//   corvex_haul_bench [folder ($TMPDIR or /tmp)]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_folder.h"
#include "core/records/layer.h"
#include "corvex.h"
#include "roads/alignments.h"
#include "roads/bench/bench_road.h"
#include "roads/haul.h"
#include "roads/haul_gen.h"
#include "roads/road.h"
#include "roads/road_tables.h"
#include "roads/road_templates.h"
#include "roads/xsection.h"

namespace {

constexpr double kStep = 5.0;
constexpr int kSections = 2001; // 0 to 10,000
constexpr int kMaterials = 6;   // 0 the fill, 1..5 the ground's strata

bool Fail(const char *what) {
  std::fprintf(stderr, "corvex_haul_bench: %s failed\n", what);
  return false;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The ground 4 sin(s / 400) about the design, its strata 1, 2, 3 and 4 below.
double Ground(double station, int stratum) {
  return 4 * std::sin(station / 400) - stratum + 0.01 * std::cos(station / 37);
}

int SaveShape(int group, const char *name, std::vector<GEO_Point> pts, int tie) {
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
  h.shapeWord9 = 0;
  int index = -1;
  const int ok = road_SaveShape(group, h, w, &index, &error);
  WDRL_DeleteWendrel(&w);
  return ok == 1 ? index : -1;
}

// The road: the HAL, one roadway with a lane and a tied slope each side from station 0, the
// ground and four strata as saved sections every 5, each stratum its own material.
bool BuildRoad(int *roadOut) {
  const int32_t pline = road_bench::AlignmentPline();
  int32_t hal = -1, error = 0;
  if (!pline || DN_SaveHal(0, pline, "CL", &hal, &error) != 0)
    return Fail("making the HAL");
  int road = -1, way = -1;
  if (road_SaveRoad("R", "", hal, &road, &error) != 1 ||
      road_SaveRoadway(road, "W", hal, -1, &way, &error) != 1)
    return Fail("making the road");
  for (int m = 0; m < kMaterials; ++m) {
    Material mat;
    std::snprintf(mat.name, sizeof mat.name, "M%d", m);
    mat.factor = m % 2 ? 1.1 : 0.9;
    mat.colour = static_cast<int16_t>(m + 1);
    road_Get()->materials.push_back(mat);
  }
  for (int s = 0; s < 5; ++s) {
    char name[8];
    std::snprintf(name, sizeof name, "S%d", s);
    if (layer_Add(name, 3, 3, 0, 1, 0, 1, 0, &error) <= 0)
      return Fail("adding a layer");
    RoadSurface surface;
    std::snprintf(surface.layer, sizeof surface.layer, "%s", name);
    surface.sourceValue = s + 1;
    int index = -1;
    if (road_SaveSurface(road, 99, surface, &index, &error) != 1)
      return Fail("adding a surface");
  }
  Road &r = road_Get()->roads[static_cast<std::size_t>(road)];
  for (int i = 0; i < kSections; ++i) {
    SavedXsection x;
    x.station = i * kStep;
    x.zone = 1;
    for (int s = 0; s < 5; ++s) {
      SectionSurfaceList l;
      l.surface = s;
      for (double o : {-60.0, 0.0, 60.0})
        l.points.push_back(
            PointListNode{o, Ground(x.station, s) + 0.02 * o * (s % 2 ? 1 : -1), 1, {}});
      x.lists.push_back(l);
    }
    r.sections.push_back(x);
  }
  int group = -1, failed = 0;
  road_NewShapeGroup("G", 0, &group, &failed);
  const int lane = SaveShape(group, "LANE", {{0, 0}, {3.5, -0.07}}, 0);
  const int slope = SaveShape(group, "SLOPE", {{0, 0}, {10, -5}}, 1);
  if (failed || lane < 0 || slope < 0)
    return Fail("making the shapes");
  int t = -1;
  if (road_SaveTemplate(road, way, 0, 0, 1, "T", &t, &error) != 1)
    return Fail("making the template");
  for (int list = 0; list < 2; ++list)
    for (int shape : {lane, slope}) {
      Sit sit;
      sit.shapeGroup = static_cast<int16_t>(group);
      sit.shape = static_cast<int16_t>(shape);
      if (road_SaveShapeinTemplate(road, way, 0, t, list, 99, sit, &error) != 1)
        return Fail("placing a shape");
    }
  // Six haul materials with a factor at 2500 and at 7500.
  for (int m = 0; m < kMaterials; ++m) {
    int h = -1, f = -1;
    if (haul_SaveHaulMaterial(road, m, 0, &h, &error) != 1 ||
        haul_SaveHaulFactor(road, h, 2500, 5 + m, 10 + m, 1, &f, &error) != 1 ||
        haul_SaveHaulFactor(road, h, 7500, 8, 3, 1, &f, &error) != 1)
      return Fail("saving the haul factors");
  }
  *roadOut = road;
  return true;
}

// The sections designed alone, as generation walks them: the sections it designed.
int DesignAlone(int road) {
  int designed = 0;
  haul_WalkDesignedSections(road, 0, [&](const Xsection &, double) { ++designed; });
  return designed;
}

bool Run(const std::string &folder) {
  BenchFolder work;
  if (!work.Make(folder, "corvex_haul_bench", 100000))
    return Fail("making the work folder");
  TransactionContext *context = nullptr, *previous = nullptr;
  if (DN_ContextCreate(&context) != 0 || DN_SetTransactionContext(context, &previous) != 0)
    return Fail("creating the context");
  int road = -1;
  if (!BuildRoad(&road))
    return false;
  int32_t error = 0;
  int m = -1;
  if (haul_SaveMassHaul(road, -1, 100, &m, &error) != 1)
    return Fail("making the mass haul");

  double design = 1e30, generate = 1e30;
  int designed = 0;
  for (int run = 0; run < 3; ++run) {
    auto t0 = std::chrono::steady_clock::now();
    designed = DesignAlone(road);
    design = std::min(design, Seconds(t0));
    t0 = std::chrono::steady_clock::now();
    if (!haul_GenerateMassOrdLines(road, 0))
      return Fail("generating");
    generate = std::min(generate, Seconds(t0));
  }
  if (designed != kSections)
    std::fprintf(stderr, "corvex_haul_bench: %d of %d sections designed\n", designed, kSections);
  MassHaul &mh = road_Get()->roads[static_cast<std::size_t>(road)].massHauls[0];
  int withPoints = 0;
  for (const MaterialOrdinate &o : mh.ordinates)
    withPoints += o.HasLines() && o.line(0)->count > 1;
  std::printf("generation %d stations: %.3f s, design alone %.3f s, ratio %.2f "
              "(%d materials with ordinates)\n",
              designed, generate, design, generate / design, withPoints);

  // 20 haul volumes over the materials, 10 balances of the total at its turning points.
  for (int k = 0; k < 20; ++k) {
    const double v[3] = {0, 50.0 + k, k % 3 ? 40.0 : -25.0};
    const int32_t refs[2] = {-1, -1};
    int hv = -1;
    if (haul_SaveHaulVolume(road, m, k % 2, k % kMaterials, 250 + 480.0 * k, 1, v,
                            corvex::kRoadUnset, refs, 0, &hv, &error) != 1)
      return Fail("saving a haul volume");
  }
  int range = -1;
  for (double d : {100.0, 300.0, 600.0})
    haul_SaveHaulRange(road, m, d, &range, &error);
  if (!haul_EditMassOrdLines(road, 0))
    return Fail("applying the haul volumes");
  int balances = 0;
  for (double s = 100; s < 10000 && balances < 10; s += 400)
    balances += haul_BalanceRange(road, m, -1, 0, s, 0);
  double edit = 1e30;
  for (int run = 0; run < 3; ++run) {
    const auto t0 = std::chrono::steady_clock::now();
    if (!haul_EditMassOrdLines(road, 0))
      return Fail("editing");
    edit = std::min(edit, Seconds(t0));
  }
  std::printf("edit %d x %d: %.1f ms (%zu haul volumes, %zu balances replayed)\n", designed,
              static_cast<int>(mh.ordinates.size()), edit * 1000,
              mh.volumes[0].size() + mh.volumes[1].size(), mh.balances.size());
  DN_SetTransactionContext(previous, &context);
  return true;
}

} // namespace

int main(int argc, char **argv) {
  const std::string folder = BenchFolderArg(argc, argv, 1);
  return Run(folder) ? 0 : 1;
}
