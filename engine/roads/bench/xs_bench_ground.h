// The ground both cross-section benchmarks stand on: a 10 km HAL of tangents and arcs and a
// random model around it on a smooth surface, triangulated once.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

#include "core/records/plines.h"
#include "corvex.h"
#include "roads/alignments.h"
#include "terrain/dtm.h"

namespace xs_bench {

constexpr double kX0 = 500000.0, kY0 = 4000000.0;
constexpr double kBand = 150.0; // the points lie within it of the HAL
constexpr double kStep = 5.0;   // between sections
constexpr int kSections = 2001; // 0 to 10,000

inline double Surface(double x, double y) {
  return 100 + 20 * std::sin((x - kX0) / 700) * std::cos((y - kY0) / 900);
}

// The HAL: nine PIs 1250 apart along x, alternately 200 north, arcs of radius 1000 between.
inline int32_t AlignmentPline() {
  int32_t error = 0;
  auto pi = [](int k) { return GEO_Point{kX0 + 1250.0 * k, kY0 + (k % 2 ? 200.0 : 0.0)}; };
  const GEO_Point a = pi(0), b = pi(1);
  const int32_t r = dntype_NewPlineRec(0, a.x, a.y, b.x, b.y, &error);
  for (int k = 2; k <= 8 && !error; ++k)
    dntype_PlineAddCp(r, 65001, pi(k).x, pi(k).y, &error);
  for (int i = 2; i <= 8 && !error; ++i) {
    double params[7] = {1000, 0, 0, 0, 0, 0, 0};
    dntype_PlineAddCurveCp(r, i, corvex::CP_ARC, params, &error);
  }
  return error ? 0 : r;
}

// A point of the HAL Wendrel at a length, carried on along the end tangents, moved by `offset`
// along the right normal.
inline bool OnHal(Wendrel *w, double length, double total, double offset, GEO_Point *out) {
  const double at = std::clamp(length, 0.0, total);
  WendrelNode *node = nullptr;
  double t = 0, nx = 0, ny = 0;
  GEO_Point3d p{};
  double l = at;
  if (!WDRL_LocateStationWendrel(w, &l, &node, &t, &p, &nx, &ny))
    return false;
  const double beyond = length - at; // along the tangent (-ny, nx)
  *out = {p.x - ny * beyond + nx * offset, p.y + nx * beyond + ny * offset};
  return true;
}

// The HAL "CL" and the points of the layer, random along it (and 200 on past its ends)
// within the band, linked into a model. Null (with what failed) or the HAL's Wendrel.
inline Wendrel *MakeGround(long points, int layer, int32_t *hal, double *total, int32_t *hull,
                           const char **failure) {
  int32_t error = 0;
  const int32_t pline = AlignmentPline();
  if (!pline || DN_SaveHal(0, pline, "CL", hal, &error) != 0)
    return *failure = "making the HAL", nullptr;
  Wendrel *w = road_GetHalWendrel(*hal, &error);
  if (!w || !w->last)
    return *failure = "building the HAL", nullptr;
  *total = w->last->station;
  std::mt19937_64 rng(20261216);
  std::uniform_real_distribution<double> along(-200, *total + 200), across(-kBand, kBand);
  for (long i = 0; i < points; ++i) {
    GEO_Point p{};
    if (!OnHal(w, along(rng), *total, across(rng), &p))
      return *failure = "placing a point", nullptr;
    int32_t point = 0, record = 0;
    if (DN_NewPtRec(p.x, p.y, Surface(p.x, p.y), layer, 0, static_cast<int32_t>(i + 1), &point,
                    &record) != 0)
      return *failure = "adding a point", nullptr;
  }
  if (dtm_DtmLink(layer, hull, &error) <= 0 || error)
    return *failure = "linking the layer", nullptr;
  return w;
}

} // namespace xs_bench
