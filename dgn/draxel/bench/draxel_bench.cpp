// Appends 100000 line strings of 10 vertices to a copy of a 2D seed file and reads them
// back, timing each way. Usage: draxel_bench [seed [output]]. Exit status 1 when a call
// fails or a way takes a second or more.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "draxel.h"

int main(int argc, char **argv) {
  const char *seed = argc > 1 ? argv[1] : "/usr/share/gdal/seed_2d.dgn";
  const std::string output = argc > 2 ? argv[2] : "/tmp/draxel_bench.dgn";
  constexpr int kElements = 100000;
  constexpr int kVertices = 10;
  using Clock = std::chrono::steady_clock;

  dgnInit();
  int16_t h = dgnOpenCreate(output.c_str(), seed);
  if (h < 1) {
    std::fprintf(stderr, "cannot make %s from %s: %d\n", output.c_str(), seed, h);
    return 1;
  }
  DgnEntity e;
  std::memset(&e, 0, sizeof e);
  e.type = 4;
  e.level = 1;
  e.colour = 3;
  e.body.vertices.count = kVertices;
  const Clock::time_point writeStart = Clock::now();
  for (int i = 0; i < kElements; ++i) {
    for (int k = 0; k < kVertices; ++k) {
      e.body.vertices.points[k][0] = (i % 1000) + 0.1 * k;
      e.body.vertices.points[k][1] = (i / 1000) + 0.05 * k;
    }
    const int16_t r = dgnEntWrite(h, &e);
    if (r != 0) {
      std::fprintf(stderr, "element %d: %d\n", i, r);
      return 1;
    }
  }
  if (dgnClose(h) != 0) {
    std::fprintf(stderr, "closing %s failed\n", output.c_str());
    return 1;
  }
  const double writeSeconds = std::chrono::duration<double>(Clock::now() - writeStart).count();

  const Clock::time_point readStart = Clock::now();
  h = dgnOpenR(output.c_str(), 0);
  if (h < 1) {
    std::fprintf(stderr, "cannot open %s: %d\n", output.c_str(), h);
    return 1;
  }
  int strings = 0;
  int16_t r;
  while ((r = dgnEntRead(h, &e)) == 0 || r == -3)
    if (r == 0 && e.type == 4 && e.body.vertices.count == kVertices)
      ++strings;
  dgnClose(h);
  const double readSeconds = std::chrono::duration<double>(Clock::now() - readStart).count();
  dgnTerm();

  std::printf("wrote %d line strings in %.3f s, read %d back in %.3f s\n", kElements, writeSeconds,
              strings, readSeconds);
  if (r != DGN_END_OF_DESIGN || strings != kElements)
    return 1;
  return writeSeconds < 1.0 && readSeconds < 1.0 ? 0 : 1;
}
