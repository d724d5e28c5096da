// The nodes of a section Wendrel as plan points, and a check of them against values worked
// by hand, for the cross-section tests.
#pragma once

#include <vector>

#include <gtest/gtest.h>

#include "fenlow.h"
#include "wendrel.h"

namespace roadtest {

inline std::vector<GEO_Point> Nodes(const Wendrel &w) {
  std::vector<GEO_Point> out;
  for (const WendrelNode *n = w.first; n; n = n->next)
    out.push_back({n->point.x, n->point.y});
  return out;
}

inline void ExpectNodes(const Wendrel &w, const std::vector<GEO_Point> &want, const char *what) {
  SCOPED_TRACE(what);
  const auto got = Nodes(w);
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(got[i].x, want[i].x, 1e-6) << i;
    EXPECT_NEAR(got[i].y, want[i].y, 1e-6) << i;
  }
}

} // namespace roadtest
