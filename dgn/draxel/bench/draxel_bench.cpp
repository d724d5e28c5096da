// Appends 100000 line strings of 10 vertices to a copy of a 2D seed file and reads them
// back, timing each way; prints a BENCH line for each (goal: under a second each way). The
// file goes in a fresh folder in the temporary directory, removed at the end, unless an
// output path is given. Usage: draxel_bench [seed [output]]. Exit status 1 when a call fails
// or a line string read back differs from the one written.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench/bench_line.h"
#include "draxel.h"

namespace {

constexpr int kElements = 100000;
constexpr int kVertices = 10;

double X(int i, int k) { return (i % 1000) + 0.1 * k; }
double Y(int i, int k) { return (i / 1000) + 0.05 * k; }

bool Run(const char *seed, const std::string &output) {
  using Clock = std::chrono::steady_clock;
  dgnInit();
  int16_t h = dgnOpenCreate(output.c_str(), seed);
  if (h < 1) {
    std::fprintf(stderr, "cannot make %s from %s: %d\n", output.c_str(), seed, h);
    return false;
  }
  // A vertex read back lies within one and a half units of resolution (UOR) of the one written.
  DgnFileHeader header{};
  if (dgnGetFileHeader(h, &header) != 0 || !(header.uorPerMaster > 0)) {
    std::fprintf(stderr, "cannot read the header of %s\n", output.c_str());
    return false;
  }
  const double allowed = 1.5 / header.uorPerMaster;
  DgnEntity e;
  std::memset(&e, 0, sizeof e);
  e.type = 4;
  e.level = 1;
  e.colour = 3;
  e.body.vertices.count = kVertices;
  const Clock::time_point writeStart = Clock::now();
  for (int i = 0; i < kElements; ++i) {
    for (int k = 0; k < kVertices; ++k) {
      e.body.vertices.points[k][0] = X(i, k);
      e.body.vertices.points[k][1] = Y(i, k);
    }
    const int16_t r = dgnEntWrite(h, &e);
    if (r != 0) {
      std::fprintf(stderr, "element %d: %d\n", i, r);
      return false;
    }
  }
  if (dgnClose(h) != 0) {
    std::fprintf(stderr, "closing %s failed\n", output.c_str());
    return false;
  }
  const double writeSeconds = std::chrono::duration<double>(Clock::now() - writeStart).count();

  const Clock::time_point readStart = Clock::now();
  h = dgnOpenR(output.c_str(), 0);
  if (h < 1) {
    std::fprintf(stderr, "cannot open %s: %d\n", output.c_str(), h);
    return false;
  }
  // The line strings come back in the order written; the largest distance of a vertex from
  // the one written, checked after the timing.
  int strings = 0;
  double apart = 0;
  int16_t r;
  while ((r = dgnEntRead(h, &e)) == 0 || r == -3)
    if (r == 0 && e.type == 4 && e.body.vertices.count == kVertices) {
      if (strings < kElements)
        for (int k = 0; k < kVertices; ++k)
          apart = std::fmax(apart,
                            std::fmax(std::fabs(e.body.vertices.points[k][0] - X(strings, k)),
                                      std::fabs(e.body.vertices.points[k][1] - Y(strings, k))));
      ++strings;
    }
  dgnClose(h);
  const double readSeconds = std::chrono::duration<double>(Clock::now() - readStart).count();
  dgnTerm();

  std::printf("read %d line strings back, vertices apart %.3g (resolution %.3g)\n", strings, apart,
              1 / header.uorPerMaster);
  if (r != DGN_END_OF_DESIGN || strings != kElements || !(apart <= allowed)) {
    std::fprintf(stderr, "the line strings read back differ from those written\n");
    return false;
  }
  BenchLine("DGN write, 10^5 line strings of 10 vertices", writeSeconds, "s", "-", 0, 1.0, "s");
  BenchLine("DGN read, 10^5 line strings of 10 vertices", readSeconds, "s", "-", 0, 1.0, "s");
  return true;
}

} // namespace

int main(int argc, char **argv) {
  const char *seed = argc > 1 ? argv[1] : "/usr/share/gdal/seed_2d.dgn";
  if (argc > 2)
    return Run(seed, argv[2]) ? 0 : 1;
  std::string folder = (std::filesystem::temp_directory_path() / "draxel_bench_XXXXXX").string();
  if (!mkdtemp(folder.data())) {
    std::fprintf(stderr, "draxel_bench: cannot make a folder in the temporary directory\n");
    return 1;
  }
  const bool ok = Run(seed, folder + "/draxel_bench.dgn");
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return ok ? 0 : 1;
}
