// The 10 km alignment of the road benchmarks.
#pragma once

#include <cstdint>

#include "core/records/plines.h"
#include "corvex.h"
#include "edit/polyrec.h"

namespace road_bench {

constexpr double kX0 = 500000.0, kY0 = 4000000.0;

// The HAL's pline: nine PIs 1250 apart along x, alternately 200 north, arcs of radius 1000
// between; 0 when it could not be made.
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

} // namespace road_bench
