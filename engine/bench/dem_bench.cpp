// Speed of DEM input: a 1201 x 1201 DEM read into project points, against gdal_translate
// writing the same file as XYZ text, in the same run. Prints a BENCH line (goal: at most 3
// times gdal_translate's time); exit status 1 when a step fails or a point is missing. Not a
// test: run it by hand from an optimised build.
//
//   corvex_dem_bench [size (1201)] [folder ($TMPDIR or /tmp)]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bench/bench_clock.h"
#include "bench/bench_folder.h"
#include "bench/bench_line.h"
#include "core/runtime/engine.h"
#include "core/records/points.h"
#include "corvex.h"
#include "edit/tests/dem_writer.h"

namespace {

using Clock = BenchClock;

bool Fail(const char *what) {
  std::fprintf(stderr, "corvex_dem_bench: %s failed\n", what);
  return false;
}

// gdal_translate -of XYZ of the file; its wall time, or a negative value when it could not
// run.
double TimeGdal(const std::string &dem, const std::string &xyz) {
  const char *argv[] = {"gdal_translate", "-q", "-of", "XYZ", dem.c_str(), xyz.c_str(), nullptr};
  return BenchTimeProgram(argv);
}

bool Run(int size, const std::string &folder) {
  const long points = static_cast<long>(size) * size;
  BenchFolder work;
  if (!work.Make(folder, "corvex_dem_bench", points + 1000))
    return Fail("making the work folder");
  const std::string &dir = work.Dir();

  demfile::Grid g;
  g.columns = g.rows = size;
  g.values.reserve(static_cast<std::size_t>(points));
  for (int c = 0; c < size; ++c)
    for (int r = 0; r < size; ++r)
      g.values.push_back(200 + (c * 7 + r * 13) % 900);
  const std::string dem = dir + "/bench.dem";
  {
    std::ofstream out(dem, std::ios::binary);
    out << demfile::Text(g);
    if (!out)
      return Fail("writing the DEM file");
  }

  const double gdal = TimeGdal(dem, dir + "/bench.xyz");
  if (gdal < 0)
    return Fail("running gdal_translate");

  TransactionContext *context = nullptr, *previous = nullptr;
  if (DN_ContextCreate(&context) != 0 || DN_SetTransactionContext(context, &previous) != 0)
    return Fail("creating the context");
  int32_t done = 0;
  DN_ContextPutItem(nullptr, 0, 6, "bench", &done);
  Clock::time_point start = Clock::now();
  if (DN_DemInput(1, 0, 0, dem.c_str()) != 0)
    return Fail("reading the DEM");
  const double input = BenchSince(start);
  int32_t highest = 0;
  {
    corvex::EngineLock lock;
    highest = dntype_PtHighestNumber();
  }
  DN_ContextDestroy(context);
  if (highest != points)
    return Fail("storing every point");

  BenchLine("DEM input, " + std::to_string(size) + " x " + std::to_string(size) + " grid", input,
            "s", "gdal_translate -of XYZ", gdal, 3.0);
  return true;
}

} // namespace

int main(int argc, char **argv) {
  int size = argc > 1 ? std::atoi(argv[1]) : 1201;
  const std::string folder = BenchFolderArg(argc, argv, 2);
  if (size < 2 || size > 2500) {
    std::fprintf(stderr, "usage: corvex_dem_bench [size 2..2500] [folder]\n");
    return 2;
  }
  return Run(size, folder) ? 0 : 1;
}
