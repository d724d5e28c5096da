// Speed of the lot layout: 50 lots of one request along a long block in a project that holds
// many other points, against the same 50 lots in a project of that block alone, as the first
// was before those points were added; timed in the same run, the two by turns (best of 11
// requests each, each after the same request; the first request among the other points also
// builds the position index, and its time is printed beside). Prints a BENCH line (goal: at
// most twice the time without the other points); exit status 1 when a request fails or makes
// another number of lots. Not a test: run it by hand from an optimised build.
//
//   corvex_lot_bench [other points (100000)] [folder ($TMPDIR or /tmp)]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_folder.h"
#include "bench/bench_line.h"
#include "core/runtime/engine.h"
#include "core/records/points.h"
#include "core/records/sets.h"
#include "corvex.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kLots = 50;
constexpr int kTurns = 11; // requests of each project, by turns

bool Fail(const char *what) {
  std::fprintf(stderr, "corvex_lot_bench: %s failed\n", what);
  return false;
}

int32_t g_nextNumber = 1;

// A point of the next number (numbered here: a search for a free number on every call
// would make filling the project slow).
int32_t Point(double x, double y) {
  corvex::EngineLock lock;
  int32_t number = g_nextNumber++, error = 0;
  dntype_PtPut(0, 0, 0, &number, x, y, 0, nullptr, &error);
  return error ? 0 : number;
}

int32_t Set(std::vector<int32_t> values) {
  corvex::EngineLock lock;
  int32_t error = 0;
  return dntype_NewSetRec(0, static_cast<int>(values.size()), values.data(), &error);
}

// A block 1100 long and 50 deep with its frontage along y = y0: the frontage set and the
// set of the other three sides.
struct Block {
  int32_t frontage = 0, rest = 0;
  double y0 = 0;
};

Block MakeBlock(double y0) {
  Block b;
  b.y0 = y0;
  const int32_t p1 = Point(0, y0), p2 = Point(1100, y0), p3 = Point(1100, y0 + 50),
                p4 = Point(0, y0 + 50);
  b.frontage = Set({p1, p2});
  b.rest = Set({p1, p4, p3, p2});
  return b;
}

// Seconds for one request of 50 lots on a fresh layout (the lots are taken away after).
double Lots(const Block &b, bool *ok) {
  LotLayout *layout = nullptr;
  LotHistory *history = nullptr;
  int32_t error = 0;
  if (DN_PredAreaInit(&layout, &history) != 0 ||
      DN_PredAreaBndry(0, b.y0 + 10, layout, b.frontage, 1, b.rest, 1, 0, 0, &error) != 0) {
    *ok = false;
    return 0;
  }
  double out[6];
  int32_t made = 0;
  const Clock::time_point start = Clock::now();
  DN_PredArea(5, b.y0 + 1, 0, 0, 0, layout, history, 4, 0, 0, 0, 0, kLots, &out[0], &out[1],
              &out[2], &out[3], &out[4], &out[5], &made, &error);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (made != kLots)
    *ok = false;
  DN_PredArea(0, 0, 0, 0, 0, layout, history, 6, 0, 0, 0, 0, kLots, &out[0], &out[1], &out[2],
              &out[3], &out[4], &out[5], &made, &error);
  DN_PredAreaDel(layout, history);
  return seconds;
}

// The shortest of a list of times.
double Best(const std::vector<double> &t) { return *std::min_element(t.begin(), t.end()); }

bool Run(long others, const std::string &folder) {
  BenchFolder work;
  if (!work.Make(folder, "corvex_lot_bench", others + 20000, ""))
    return Fail("making the work folder");
  // Two projects: the block alone, and the same block followed by the other points and a
  // second block among them, each numbered from 1. Their requests are timed by turns.
  TransactionContext *alone = nullptr, *among = nullptr, *previous = nullptr;
  if (DN_ContextCreate(&alone) != 0 || DN_ContextCreate(&among) != 0)
    return Fail("creating the contexts");
  auto select = [&](TransactionContext *context) {
    return DN_SetTransactionContext(context, nullptr) == 0;
  };
  DN_SetTransactionContext(alone, &previous);
  Block blocks[2], crowded;
  for (int k = 0; k < 2; ++k) {
    if (!select(k == 0 ? alone : among))
      return Fail("selecting a context");
    DN_SetPredAreaDef(1000, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0);
    g_nextNumber = 1;
    blocks[k] = MakeBlock(0);
  }
  const Block &plain = blocks[0];
  if (blocks[1].frontage != plain.frontage || blocks[1].rest != plain.rest)
    return Fail("making the same block in both projects");
  // Other points on a grid away from the block.
  const long side = std::max(1L, static_cast<long>(std::sqrt(static_cast<double>(others))));
  for (long i = 0; i < others; ++i)
    if (!Point(5000.0 + static_cast<double>(i % side), 5000.0 + static_cast<double>(i / side)))
      return Fail("adding a point");
  crowded = MakeBlock(1000);

  // In each turn, each project makes two requests and the second is timed, so that, as when
  // one project's requests run back to back, a timed request follows the same one. The very
  // first request of each may build the position index: it is printed beside.
  bool okWithout = true, okWith = true;
  std::vector<double> without, with;
  double firstWithout = 0, firstWith = 0;
  for (int turn = 0; turn < kTurns; ++turn) {
    if (!select(alone))
      return Fail("selecting a context");
    const double before = Lots(plain, &okWithout);
    without.push_back(Lots(plain, &okWithout));
    if (!select(among))
      return Fail("selecting a context");
    const double beforeWith = Lots(crowded, &okWith);
    with.push_back(Lots(crowded, &okWith));
    if (turn == 0) {
      firstWithout = before;
      firstWith = beforeWith;
    }
  }
  if (!okWithout)
    return Fail("the lots without other points");
  if (!okWith)
    return Fail("the lots among other points");

  BenchLine(std::to_string(kLots) + " lots among " + std::to_string(others) + " other points",
            Best(with), "s", "the same without them", Best(without), 2.0);
  std::printf("first request of each: without %.4f s  with %.4f s (it builds the position index)\n",
              firstWithout, firstWith);
  DN_SetTransactionContext(previous, nullptr);
  DN_ContextDestroy(among);
  DN_ContextDestroy(alone);
  return true;
}

} // namespace

int main(int argc, char **argv) {
  const long others = argc > 1 ? std::atol(argv[1]) : 100000;
  const char *tmp = std::getenv("TMPDIR");
  const std::string folder = argc > 2 ? argv[2] : (tmp && *tmp ? tmp : "/tmp");
  return Run(others, folder) ? 0 : 1;
}
