// Speed of selection: window selection, a pick and the count of the selection over a project
// of many points, each against a plain loop doing the same test over the same data in a
// std::vector, timed in the same run (median of 5 runs). Not a test: run it by hand from an
// optimised build.
//
//   corvex_sel_bench [points (1000000)] [folder ($TMPDIR or /tmp)]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_folder.h"
#include "bench/bench_hash.h"
#include "bench/bench_line.h"
#include "core/runtime/engine.h"
#include "corvex.h"

namespace {

using Clock = std::chrono::steady_clock;

template <class Work> double Median5(Work &&work) {
  std::vector<double> t;
  for (int i = 0; i < 5; ++i) {
    Clock::time_point start = Clock::now();
    work();
    t.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  std::sort(t.begin(), t.end());
  return t[2];
}

bool Fail(const char *what) {
  std::fprintf(stderr, "corvex_sel_bench: %s failed\n", what);
  return false;
}

struct Xy {
  double x, y;
};

// FNV-1a over record numbers.
uint64_t Hash(const std::vector<int32_t> &records) {
  BenchHash h;
  for (int32_t r : records)
    h.Add32(static_cast<uint32_t>(r));
  return h.value;
}

volatile long g_sink = 0; // keeps the plain loops' results alive

void Report(const std::string &what, double engine, double loop, double limit) {
  BenchLine(what, engine, "s", "bare loop", loop, limit);
}

bool Run(long points, const std::string &folder) {
  BenchFolder work;
  if (!work.Make(folder, "corvex_sel_bench", points + 1000, ""))
    return Fail("making the work folder");
  TransactionContext *context = nullptr, *previous = nullptr;
  if (DN_ContextCreate(&context) != 0 || DN_SetTransactionContext(context, &previous) != 0)
    return Fail("creating the context");

  // A square grid of points; the plain loops see the same coordinates.
  const long side = std::max(1L, static_cast<long>(std::sqrt(static_cast<double>(points))));
  std::vector<Xy> xy;
  std::vector<int32_t> records; // of xy[i]
  xy.reserve(static_cast<std::size_t>(points));
  records.reserve(static_cast<std::size_t>(points));
  for (long i = 0; i < points; ++i) {
    double x = static_cast<double>(i % side), y = static_cast<double>(i / side);
    int32_t point = 0, record = 0;
    if (DN_NewPtRec(x, y, 100.0, 0, 0, static_cast<int32_t>(i + 1), &point, &record) != 0)
      return Fail("adding a point");
    xy.push_back({x, y});
    records.push_back(record);
  }
  const double half = static_cast<double>(side) / 2.0;

  // Window selection of a quarter of the points.
  int32_t selected = 0;
  double engine = Median5(
      [&] { DN_SelectByWindow(-0.5, -0.5, half - 0.5, half - 0.5, 0, 2, nullptr, 3, 0, 0); });
  DN_SelectFlagCount(nullptr, 0, &selected);
  std::vector<uint8_t> bits(xy.size());
  double loop = Median5([&] {
    for (std::size_t i = 0; i < xy.size(); ++i) {
      const Xy &p = xy[i];
      bits[i] = -0.5 < p.x && p.x < half - 0.5 && -0.5 < p.y && p.y < half - 0.5;
    }
    g_sink = g_sink + bits[xy.size() / 3];
  });
  long inWindow = 0;
  for (uint8_t bit : bits)
    inWindow += bit;
  // Which records: the selected ones in number order against the loop's.
  std::vector<int32_t> chosen, expected;
  for (int32_t from = 1, r = 0; DN_Search4SelectRec(nullptr, 0, from, 1, &r) == 0 && r > 0;
       from = r + 1)
    chosen.push_back(r);
  for (std::size_t i = 0; i < bits.size(); ++i)
    if (bits[i])
      expected.push_back(records[i]);
  std::sort(expected.begin(), expected.end());
  const std::string size = std::to_string(points);
  std::printf("points %ld, selected by the window %d, by the loop %ld, records hash %016llx, "
              "by the loop %016llx\n",
              points, selected, inWindow, static_cast<unsigned long long>(Hash(chosen)),
              static_cast<unsigned long long>(Hash(expected)));
  Report("selection by window, " + size + " points", engine, loop, 10);
  bool same = selected == inWindow && chosen == expected;

  // A pick near the middle of the grid.
  double ox = 0, oy = 0, oz = 0;
  int32_t record = 0, span = 0, kind = 0;
  const double px = half + 0.1, py = half + 0.2;
  long pickFound = -1;
  engine = Median5([&] {
    DN_SearchObject(px, py, 0, 0.6, 0.6, 0, 2, 0, 0, 0, nullptr, 0, &ox, &oy, &oz, &record, &span,
                    &kind, nullptr);
  });
  if (kind != 1)
    return Fail("picking a point");
  loop = Median5([&] {
    double best = 0.72;
    long found = -1;
    for (std::size_t i = xy.size(); i-- > 0;) {
      const Xy &p = xy[i];
      if (px - 0.6 < p.x && p.x < px + 0.6 && py - 0.6 < p.y && p.y < py + 0.6) {
        double d = (p.x - px) * (p.x - px) + (p.y - py) * (p.y - py);
        if (d < best + 1e-8)
          best = d, found = static_cast<long>(i);
      }
    }
    g_sink = g_sink + found;
    pickFound = found;
  });
  Report("pick (DN_SearchObject), " + size + " points", engine, loop, 30);
  same = same && record > 0 && ox == xy[static_cast<std::size_t>(pickFound)].x &&
         oy == xy[static_cast<std::size_t>(pickFound)].y;

  // Counting the selection against a loop over a 16-bit array.
  std::vector<uint16_t> flags(xy.size());
  for (std::size_t i = 0; i < flags.size(); ++i)
    flags[i] = static_cast<uint16_t>(0x0101 | (bits[i] ? 0x0200 : 0));
  int32_t count = 0;
  engine = Median5([&] { DN_SelectFlagCount(nullptr, 0, &count); });
  long counted = 0;
  loop = Median5([&] {
    long n = 0;
    for (uint16_t f : flags)
      n += (f & 0x0200) != 0;
    g_sink = g_sink + n;
    counted = n;
  });
  Report("selection count (DN_SelectFlagCount), " + size + " points", engine, loop, 5);
  same = same && count == counted;

  DN_ContextDestroy(context);
  if (!same)
    return Fail("matching the bare loops' results");
  return true;
}

} // namespace

int main(int argc, char **argv) {
  long points = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1000000;
  const char *tmp = std::getenv("TMPDIR");
  std::string folder = argc > 2 ? argv[2] : tmp && *tmp ? tmp : "/tmp";
  if (points < 1 || points > 7000000) {
    std::fprintf(stderr, "usage: corvex_sel_bench [points 1..7000000] [folder]\n");
    return 2;
  }
  return Run(points, folder) ? 0 : 1;
}
