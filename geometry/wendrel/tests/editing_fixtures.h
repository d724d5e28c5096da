/*
 * Gives editing and breaking tests short names for the shared helpers, an arc builder, flag
 * access, and checks that work on points sampled along segments. The sampling helpers walk from
 * the first node to the one before the last, turn each node into a segment record and ask for
 * points on it, so they test the real curve and not just its nodes.
 */
#pragma once
// Builders and checks for the editing and breaking tests.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "test_util.h"
#include "wendrel.h"

namespace etest {

using Line = wtest::Poly;
using wtest::attrOf;
using wtest::classOf;
using wtest::Consistent;
using wtest::directionOf;
using wtest::kPi;
using wtest::lines;
using wtest::P;
using wtest::visibleOf;

// The radius is taken from start to centre, so the end must lie at the same distance. A failed
// assertion returns only from this helper; the calling test goes on.
inline void arc(Wendrel *w, int direction, GEO_Point3d start, GEO_Point3d centre, GEO_Point3d end,
                int32_t curveId = 7) {
  double r = std::hypot(start.x - centre.x, start.y - centre.y);
  int error = -1;
  WDRL_AddArcSegmentWendrel(w, direction, 1, curveId, 2, &start, &centre, &end, &r, &error);
  ASSERT_EQ(error, WDRL_OK);
}

inline bool breakOf(const WendrelNode *n) { return (n->flags & WDRL_FLAG_BREAK) != 0; }
inline bool markOf(const WendrelNode *n) { return (n->flags & WDRL_FLAG_MARK) != 0; }
inline bool userOf(const WendrelNode *n) { return (n->flags & WDRL_FLAG_USER) != 0; }
inline void setVisible(WendrelNode *n, bool on) {
  n->flags = on ? (n->flags | WDRL_FLAG_VISIBLE) : (n->flags & ~WDRL_FLAG_VISIBLE);
}
inline void setAttr1(WendrelNode *n, int value) {
  // Clears the old five bits before setting the new ones. Values above 31 wrap, so 33 is stored as
  // 1.
  n->flags = (n->flags & ~WDRL_FLAG_ATTR1_MASK) |
             (static_cast<uint32_t>(value & 0x1F) << WDRL_FLAG_ATTR1_SHIFT);
}

// Every segment's extents hold its sampled points, and the polyline's extents hold them all.
inline ::testing::AssertionResult ExtentsHold(Wendrel &w) {
  // An empty polyline or a single node has no segment to sample and passes.
  for (WendrelNode *n = w.first; n && n != w.last; n = n->next) {
    WendrelSegment s;
    WDRL_GetSegmentWendrel(&w, n, &s);
    GEO_Point pts[21];
    int count = 0;
    double t = 0;
    WDRL_PointsOnSegmentWendrel(&s, 21, &t, pts, &count);
    for (int i = 0; i < count; ++i) {
      // The slack is twice the 0.0001 by which extents are normally grown, so rounding in the
      // sampled points does not fail the check.
      const double tol = 2e-4;
      const GEO_Rect &r = n->extents;
      if (pts[i].x < r.xmin - tol || pts[i].x > r.xmax + tol || pts[i].y < r.ymin - tol ||
          pts[i].y > r.ymax + tol)
        return ::testing::AssertionFailure()
               << "segment extents miss (" << pts[i].x << ", " << pts[i].y << ")";
      const GEO_Rect &a = w.extents;
      if (pts[i].x < a.xmin - tol || pts[i].x > a.xmax + tol || pts[i].y < a.ymin - tol ||
          pts[i].y > a.ymax + tol)
        return ::testing::AssertionFailure()
               << "polyline extents miss (" << pts[i].x << ", " << pts[i].y << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

// Points sampled along every segment.
inline std::vector<GEO_Point> samples(Wendrel &w, int perSegment) {
  std::vector<GEO_Point> out;
  std::vector<GEO_Point> pts(static_cast<std::size_t>(perSegment));
  for (WendrelNode *n = w.first; n && n != w.last; n = n->next) {
    WendrelSegment s;
    WDRL_GetSegmentWendrel(&w, n, &s);
    int count = 0;
    double t = 0;
    WDRL_PointsOnSegmentWendrel(&s, perSegment, &t, pts.data(), &count);
    // The buffer is reused for each segment, so only the points reported for this one are
    // appended.
    out.insert(out.end(), pts.begin(), pts.begin() + count);
  }
  return out;
}

// Distance from p to the nearest of the sampled points.
inline double distanceTo(const std::vector<GEO_Point> &curve, const GEO_Point &p) {
  // An empty curve returns this huge value, which fails any sensible closeness check. The distance
  // is to the samples and not to the curve between them, so coarse sampling makes it larger.
  double best = 1e300;
  for (const GEO_Point &q : curve)
    best = std::fmin(best, std::hypot(q.x - p.x, q.y - p.y));
  return best;
}

} // namespace etest
