// Speed of drawing a plan view through the graphic callbacks: 10^5 point records and 10^4
// plines of 10 control points, drawn whole, zoomed in 10 times and panned, each against a
// bare loop that maps, clips and sends the same primitives from plain arrays (median of 5
// runs). Not a test: run it by hand from an optimised build.
//
//   corvex_plot_bench [folder ($TMPDIR or /tmp)]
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

#include "bench/bench_folder.h"
#include "bench/bench_hash.h"
#include "bench/bench_line.h"
#include "core/records/plines.h"
#include "core/runtime/engine.h"
#include "corvex.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPoints = 100000;
constexpr int kPlines = 10000;
constexpr int kCps = 10;
constexpr double kSize = 10000; // world square of the drawing
constexpr int kDevice = 1000;   // viewport of kDevice x kDevice

struct Counts {
  long pens = 0, moves = 0, draws = 0, markers = 0;
} g_counts;

// The device positions drawn to and marked, and a hash of every call in its order with its
// arguments, kept only in an untimed run.
struct Sent {
  std::vector<std::pair<int, int>> draws, markers;
  BenchHash hash;
  void Add(int kind, int a, int b) {
    for (int v : {kind, a, b})
      hash.Add32(static_cast<uint32_t>(v));
  }
} *g_sent = nullptr;

int SetPen(int pen) {
  if (g_sent)
    g_sent->Add(0, pen, 0);
  return ++g_counts.pens, 0;
}
int MoveTo(int x, int y) {
  if (g_sent)
    g_sent->Add(1, x, y);
  return ++g_counts.moves, 0;
}
int DrawTo(int x, int y) {
  if (g_sent) {
    g_sent->Add(2, x, y);
    g_sent->draws.emplace_back(x, y);
  }
  return ++g_counts.draws, 0;
}
int Marker(int x, int y) {
  if (g_sent) {
    g_sent->Add(3, x, y);
    g_sent->markers.emplace_back(x, y);
  }
  return ++g_counts.markers, 0;
}

template <class Work> double Median5(Work &&work) {
  std::vector<double> t;
  for (int i = 0; i < 5; ++i) {
    g_counts = {};
    Clock::time_point start = Clock::now();
    work();
    t.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(t.begin(), t.end());
  return t[2];
}

struct Xy {
  double x, y;
};

struct Window {
  double left, top, right, bottom;
};

// The bare loop: the same mapping, clip and calls without the engine.
struct Bare {
  Window w;
  int px = 0, py = 0, hx = -32000, hy = -32000;
  void Map(double x, double y, int *dx, int *dy) const {
    *dx = static_cast<int>((x - w.left) / (w.right - w.left) * kDevice + 0.5);
    *dy = static_cast<int>((1 - (y - w.bottom) / (w.top - w.bottom)) * kDevice + 0.5);
  }
  static int Code(int x, int y) {
    return (x < 0 ? 1 : x > kDevice ? 2 : 0) | (y > kDevice ? 4 : y < 0 ? 8 : 0);
  }
  void Line(double x1, double y1, double x2, double y2) {
    if (std::max(x1, x2) < w.left || std::min(x1, x2) > w.right || std::max(y1, y2) < w.bottom ||
        std::min(y1, y2) > w.top)
      return;
    int sx, sy, ex, ey;
    Map(x1, y1, &sx, &sy);
    Map(x2, y2, &ex, &ey);
    if (Code(sx, sy) & Code(ex, ey))
      return;
    if (sx != hx || sy != hy)
      MoveTo(sx, sy);
    DrawTo(ex, ey);
    hx = ex;
    hy = ey;
  }
  void Point(double x, double y) {
    if (!(x > w.left && x < w.right && y > w.bottom && y < w.top))
      return;
    int dx, dy;
    Map(x, y, &dx, &dy);
    Marker(dx, dy);
  }
};

// Every position of `b` away from the device's edge (where the engine's clipped ends lie and
// the bare loop's lie beyond) is in the sorted `a`, within a unit of rounding.
bool Covers(const std::vector<std::pair<int, int>> &a, const std::vector<std::pair<int, int>> &b) {
  for (const std::pair<int, int> &p : b) {
    if (p.first <= 2 || p.first >= kDevice - 2 || p.second <= 2 || p.second >= kDevice - 2)
      continue;
    bool found = false;
    for (int dx = -1; dx <= 1 && !found; ++dx)
      for (int dy = -1; dy <= 1 && !found; ++dy)
        found = std::binary_search(a.begin(), a.end(), std::pair{p.first + dx, p.second + dy});
    if (!found)
      return false;
  }
  return true;
}

bool Fail(const char *what) {
  std::fprintf(stderr, "corvex_plot_bench: %s failed\n", what);
  return false;
}

bool Run(const std::string &folder) {
  BenchFolder work;
  if (!work.Make(folder, "corvex_plot_bench", kPoints + kPlines + 1000, ""))
    return Fail("making the work folder");
  TransactionContext *context = nullptr, *previous = nullptr;
  if (DN_ContextCreate(&context) != 0 || DN_SetTransactionContext(context, &previous) != 0)
    return Fail("creating the context");
  V5RegisterCallbacksGraphic(SetPen, MoveTo, DrawTo, Marker, nullptr);

  std::mt19937 random(31);
  std::uniform_real_distribution<double> at(0, kSize), step(-40, 40);
  std::vector<Xy> points;
  std::vector<std::vector<Xy>> plines;
  for (int i = 0; i < kPoints; ++i) {
    Xy p{at(random), at(random)};
    int32_t point = 0, record = 0;
    if (DN_PutPtRec(p.x, p.y, 0, 0, 0, i + 1, 0, 0, &point, &record) != 0)
      return Fail("storing a point");
    points.push_back(p);
  }
  {
    corvex::EngineLock lock;
    for (int i = 0; i < kPlines; ++i) {
      std::vector<Xy> cps{{at(random), at(random)}};
      for (int k = 1; k < kCps; ++k)
        cps.push_back({cps.back().x + step(random), cps.back().y + step(random)});
      int32_t error = 0;
      int32_t r = dntype_NewPlineRec(0, cps[0].x, cps[0].y, cps[1].x, cps[1].y, &error);
      for (int k = 2; k < kCps && r; ++k)
        dntype_PlineAddCp(r, k + 1, cps[static_cast<std::size_t>(k)].x,
                          cps[static_cast<std::size_t>(k)].y, &error);
      if (!r || error || dntype_PlineCpCount(r) != kCps)
        return Fail("storing a pline");
      plines.push_back(cps);
    }
  }
  struct Case {
    const char *name;
    Window w;
  } cases[] = {
      {"whole view", {0, kSize, kSize, 0}},
      {"10x zoom", {4500, 5500, 5500, 4500}},
      {"pan", {7000, 3000, 8000, 2000}},
  };
  const double elements = kPoints + kPlines;
  std::printf("%d point records, %d plines of %d control points, viewport %d x %d\n", kPoints,
              kPlines, kCps, kDevice, kDevice);
  bool same = true;
  for (const Case &c : cases) {
    DN_SetViewport(0, 0, kDevice - 1, kDevice - 1);
    DN_SetWorldEx(c.w.left, c.w.top, c.w.right, c.w.bottom, 0);
    DN_SetClip(0, 0, kDevice, kDevice);
    Counts engine{};
    auto drawEngine = [&] {
      DN_SetWorldEx(c.w.left, c.w.top, c.w.right, c.w.bottom, 0);
      DN_PlotWindow(c.w.left, c.w.bottom, c.w.right, c.w.top, 0, 0, 0, 0, 0, 4, 0, 0, 0, 1, 0);
      engine = g_counts;
    };
    double te = Median5(drawEngine);
    Counts bare{};
    auto drawBare = [&] {
      Bare b{c.w};
      for (const std::vector<Xy> &pl : plines)
        for (std::size_t k = 1; k < pl.size(); ++k)
          b.Line(pl[k - 1].x, pl[k - 1].y, pl[k].x, pl[k].y);
      for (const Xy &p : points)
        b.Point(p.x, p.y);
      bare = g_counts;
    };
    double tb = Median5(drawBare);
    // The same lines drawn to the same device positions, and a marker wherever the bare loop
    // marks a point (the engine also draws each point's symbol, as markers too).
    Sent sentEngine, sentBare;
    g_counts = {};
    g_sent = &sentEngine;
    drawEngine();
    g_counts = {};
    g_sent = &sentBare;
    drawBare();
    g_sent = nullptr;
    std::printf("  %s: engine call sequence hash %016llx\n", c.name,
                static_cast<unsigned long long>(sentEngine.hash.value));
    for (Sent *sent : {&sentEngine, &sentBare}) {
      std::sort(sent->draws.begin(), sent->draws.end());
      std::sort(sent->markers.begin(), sent->markers.end());
    }
    same = same && Covers(sentEngine.draws, sentBare.draws) &&
           Covers(sentBare.draws, sentEngine.draws) &&
           std::includes(sentEngine.markers.begin(), sentEngine.markers.end(),
                         sentBare.markers.begin(), sentBare.markers.end());
    const double per = te / (elements / 1e4);
    std::printf("  %s: engine calls: %ld pens, %ld moves, %ld draws, %ld markers; bare loop: %ld "
                "moves, %ld draws, %ld markers\n",
                c.name, engine.pens, engine.moves, engine.draws, engine.markers, bare.moves,
                bare.draws, bare.markers);
    BenchLine(std::string("plan-view drawing, ") + c.name, per, "ms/10^4", "bare loop",
              tb / (elements / 1e4), 1.0, "ms/10^4");
  }
  DN_SetTransactionContext(previous, &context);
  DN_ContextDestroy(context);
  if (!same)
    return Fail("sending the bare loop's primitives");
  return true;
}

} // namespace

int main(int argc, char **argv) {
  const char *tmp = std::getenv("TMPDIR");
  std::string folder = argc > 1 ? argv[1] : (tmp && *tmp ? tmp : "/tmp");
  return Run(folder) ? 0 : 1;
}
