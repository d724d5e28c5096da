// Shared by the terrain benchmarks: the best of three runs, and the layer: random points in a 10 km square at survey
// coordinates, among them the nodes of 100 west-east polylines of 100 segments, no other point
// within 0.01 of a segment; in random record order.
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

namespace terrain_bench {

constexpr double kX0 = 500000.0, kY0 = 4000000.0, kSide = 10000.0;
constexpr int kLines = 100, kSegments = 100; // 100 polylines of 100 segments

struct Pt {
  double x, y, z;
};

inline double SegDist2(double px, double py, const Pt &a, const Pt &b) {
  double dx = b.x - a.x, dy = b.y - a.y;
  double s = ((px - a.x) * dx + (py - a.y) * dy) / (dx * dx + dy * dy);
  s = std::clamp(s, 0.0, 1.0);
  double qx = a.x + s * dx - px, qy = a.y + s * dy - py;
  return qx * qx + qy * qy;
}

// Polyline k runs west to east in its own band of 100 m, its nodes 99 m apart.
inline std::vector<std::vector<Pt>> Polylines(std::mt19937_64 &rng) {
  std::uniform_real_distribution<double> wiggle(-30, 30);
  std::vector<std::vector<Pt>> out(kLines);
  for (int k = 0; k < kLines; ++k)
    for (int i = 0; i <= kSegments; ++i)
      out[static_cast<std::size_t>(k)].push_back(
          {kX0 + 50 + i * 99.0, kY0 + k * 100.0 + 50 + wiggle(rng), 100 + wiggle(rng)});
  return out;
}

inline bool NearLine(const std::vector<std::vector<Pt>> &lines, double x, double y) {
  int k = static_cast<int>((y - kY0) / 100.0);
  int i = static_cast<int>((x - kX0 - 50) / 99.0);
  if (k < 0 || k >= kLines)
    return false;
  const auto &l = lines[static_cast<std::size_t>(k)];
  for (int j = i - 1; j <= i + 1; ++j)
    if (j >= 0 && j < kSegments &&
        SegDist2(x, y, l[static_cast<std::size_t>(j)], l[static_cast<std::size_t>(j) + 1]) < 1e-4)
      return true;
  return false;
}

// `count` points: the polylines' nodes and random points clear of them, shuffled; `rng` is
// left where the shuffle leaves it.
inline std::vector<Pt> LayerPoints(std::mt19937_64 &rng, const std::vector<std::vector<Pt>> &lines,
                                   long count) {
  std::vector<Pt> pts;
  pts.reserve(static_cast<std::size_t>(count));
  for (const auto &l : lines)
    pts.insert(pts.end(), l.begin(), l.end());
  std::uniform_real_distribution<double> ux(kX0, kX0 + kSide), uy(kY0, kY0 + kSide), uz(80, 120);
  while (pts.size() < static_cast<std::size_t>(count)) {
    double x = ux(rng), y = uy(rng);
    if (!NearLine(lines, x, y))
      pts.push_back({x, y, uz(rng)});
  }
  std::shuffle(pts.begin(), pts.end(), rng);
  return pts;
}

// The shortest of three runs of `work`, in seconds.
template <class Work> double Best3(Work &&work) {
  double best = 1e99;
  for (int i = 0; i < 3; ++i) {
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    work();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

} // namespace terrain_bench
