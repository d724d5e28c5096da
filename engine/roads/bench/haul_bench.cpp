// Speed of mass-haul generation from the designed sections of the design benchmark's 10 km
// road against designing the same sections alone, in the same run, best of three; and of
// rebuilding the ordinates with 20 haul volumes and 10 balances replayed. Prints a BENCH line
// for each (goals: generation at most 1.2 times the design alone, the rebuild 250 ms or
// less); exit status 1 when a step fails, a section is not designed or a material has no
// ordinates. Not a test: run it by hand from an optimised build (README.md beside).
//
//   corvex_haul_bench [points (1000000)] [folder ($TMPDIR or /tmp)]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "bench/bench_folder.h"
#include "bench/bench_line.h"
#include "corvex.h"
#include "roads/alignments.h"
#include "roads/bench/xs_bench_ground.h"
#include "roads/bench/xs_design_road.h"
#include "roads/haul.h"
#include "roads/haul_gen.h"
#include "roads/road.h"

namespace {

using namespace xs_bench;

// The haul materials of the road (six), each of which gets ordinates.
constexpr int kMaterials = 6;

bool Fail(const char *what) {
  std::fprintf(stderr, "corvex_haul_bench: %s failed\n", what);
  return false;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Side 1 gets a second layer, 1 under the base line, and the four layers their own
// materials (SUB, ASPHALT on the left; CONCRETE, GRAVEL on the right), which the mass haul
// counts from the second volume table and keeps apart from the cut and fill balance.
bool SideOneLayers(int road) {
  const int materials[2][2] = {{2, 3}, {4, 5}};
  int32_t error = 0;
  for (int list = 0; list < 2; ++list) {
    Sit layer;
    if (road_GetShapeinTemplate(road, 0, 1, 0, list, 0, &layer) != 1)
      return Fail("reading the side-1 layer");
    layer.sitMaterial = static_cast<int16_t>(materials[list][0]);
    if (road_EditShapeinTemplate(road, 0, 1, 0, list, 0, layer) != 1)
      return Fail("editing the side-1 layer");
    layer.sitMaterial = static_cast<int16_t>(materials[list][1]);
    layer.sitReal1 = 1.0f;
    if (road_SaveShapeinTemplate(road, 0, 1, 0, list, 99, layer, &error) != 1)
      return Fail("adding a side-1 layer");
  }
  for (int m = 2; m < 6; ++m)
    road_Get()->materials[static_cast<std::size_t>(m)].flags |= 3u;
  return true;
}

// A station every 5 (empty saved sections) and the six materials as haul materials with a
// factor at 2500 and at 7500.
bool Prepare(int road) {
  if (!SideOneLayers(road))
    return false;
  Road &r = road_Get()->roads[static_cast<std::size_t>(road)];
  for (int i = 0; i < kSections; ++i) {
    SavedXsection x;
    x.station = i * kStep;
    x.zone = 1;
    r.sections.push_back(x);
  }
  int32_t error = 0;
  const int materials = static_cast<int>(road_Get()->materials.size());
  for (int m = 0; m < materials; ++m) {
    road_Get()->materials[static_cast<std::size_t>(m)].factor = m % 2 ? 1.1 : 0.9;
    int h = -1, f = -1;
    if (haul_SaveHaulMaterial(road, m, 0, &h, &error) != 1 ||
        haul_SaveHaulFactor(road, h, 2500, 5 + m, 10 + m, 1, &f, &error) != 1 ||
        haul_SaveHaulFactor(road, h, 7500, 8, 3, 1, &f, &error) != 1)
      return Fail("saving the haul factors");
  }
  return true;
}

// The sections designed alone, as generation walks them: the sections it designed.
int DesignAlone(int road) {
  int designed = 0;
  haul_WalkDesignedSections(road, 0, [&](const Xsection &, double) { ++designed; });
  return designed;
}

bool Run(long points, const std::string &folder) {
  BenchFolder work;
  TransactionContext *context = nullptr;
  const char *failure = nullptr;
  int32_t hal = -1;
  int road = -1;
  if (!OpenDesignRoad(work, folder, "corvex_haul_bench", points, &context, &hal, &road, &failure))
    return Fail(failure);
  if (!Prepare(road))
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
  if (designed != kSections) {
    std::fprintf(stderr, "corvex_haul_bench: %d of %d sections designed\n", designed, kSections);
    return Fail("designing every section");
  }
  MassHaul &mh = road_Get()->roads[static_cast<std::size_t>(road)].massHauls[0];
  int withPoints = 0;
  for (const MaterialOrdinate &o : mh.ordinates)
    withPoints += o.HasLines() && (o.line(0)->count > 1 || o.line(1)->count > 1);
  if (withPoints != kMaterials) {
    std::fprintf(stderr, "corvex_haul_bench: %d of %d materials with ordinates\n", withPoints,
                 kMaterials);
    return Fail("generating every material's ordinates");
  }
  BenchLine("mass haul generation, " + std::to_string(designed) + " stations", generate, "s",
            "design alone", design, 1.2);

  // 20 haul volumes, alternately down and up, which make turning points.
  for (int k = 0; k < 20; ++k) {
    // The fill taken out on list 0, earth brought in on list 1 (entered negative).
    const double v[3] = {0, -(15000.0 + 100 * k), k % 3 ? 40.0 : -25.0};
    const int32_t refs[2] = {-1, -1};
    int hv = -1;
    if (haul_SaveHaulVolume(road, m, k % 2, k % 2, 250 + 480.0 * k, 1, v,
                            corvex::kRoadUnset, refs, 0, &hv, &error) != 1)
      return Fail("saving a haul volume");
  }
  int range = -1;
  for (double d : {100.0, 300.0, 600.0})
    haul_SaveHaulRange(road, m, d, &range, &error);
  if (!haul_EditMassOrdLines(road, 0))
    return Fail("applying the haul volumes");
  // Balances at turning points of the total ordinate, 50 apart or more, until 10 hold.
  int balances = 0;
  double last = -1e30;
  const HaulCurve curve = haul_ReadCurve(mh.lines[kMassOrdinate].get());
  for (std::size_t k = 1; k + 1 < curve.size() && balances < 10; ++k) {
    const double in = curve[k].y - curve[k - 1].y, out = curve[k + 1].y - curve[k].y;
    if (in * out >= 0 || curve[k].x < last + 50)
      continue;
    if (haul_BalanceRange(road, m, -1, 0, curve[k].x, 0)) {
      ++balances;
      last = curve[k].x;
    }
  }
  double edit = 1e30;
  for (int run = 0; run < 3; ++run) {
    const auto t0 = std::chrono::steady_clock::now();
    if (!haul_EditMassOrdLines(road, 0))
      return Fail("editing");
    edit = std::min(edit, Seconds(t0));
  }
  std::printf("edit: %zu haul volumes, %zu balances replayed\n",
              mh.volumes[0].size() + mh.volumes[1].size(), mh.balances.size());
  BenchLine("mass haul rebuild, " + std::to_string(designed) + " x " +
                std::to_string(mh.ordinates.size()) + " ordinates",
            edit * 1000, "ms", "-", 0, 250, "ms");
  DN_ContextDestroy(context);
  return true;
}

} // namespace

int main(int argc, char **argv) { return xs_bench::Main(argc, argv, "corvex_haul_bench", Run); }
