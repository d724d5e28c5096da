#pragma once
// Builders and checks for the editing and breaking tests.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

#include "wendrel.h"

namespace etest {

constexpr double kPi = 3.141592653589793;

// Owns a header and deletes its nodes at the end of a test.
struct Line {
  Wendrel w;
  Line() { WDRL_InitializeWendrel(&w); }
  ~Line() { WDRL_DeleteWendrel(&w); }
  Line(const Line &) = delete;
  Line &operator=(const Line &) = delete;
  Wendrel *operator->() { return &w; }
  Wendrel *get() { return &w; }
  WendrelNode *node(int i) const {
    WendrelNode *n = w.first;
    while (n && i-- > 0)
      n = n->next;
    return n;
  }
};

inline GEO_Point3d P(double x, double y, double z = 0) { return GEO_Point3d{x, y, z}; }

// Lines through the points; node i gets index i + 1.
inline void lines(Wendrel *w, std::initializer_list<GEO_Point3d> points) {
  std::vector<GEO_Point3d> p(points);
  for (std::size_t i = 1; i < p.size(); ++i) {
    int error = -1;
    WDRL_AddLineSegmentWendrel(w, static_cast<int32_t>(i), static_cast<int32_t>(i + 1), &p[i - 1],
                               &p[i], &error);
    ASSERT_EQ(error, WDRL_OK);
  }
}

inline void arc(Wendrel *w, int direction, GEO_Point3d start, GEO_Point3d centre, GEO_Point3d end,
                int32_t curveId = 7) {
  double r = std::hypot(start.x - centre.x, start.y - centre.y);
  int error = -1;
  WDRL_AddArcSegmentWendrel(w, direction, 1, curveId, 2, &start, &centre, &end, &r, &error);
  ASSERT_EQ(error, WDRL_OK);
}

inline int classOf(const WendrelNode *n) {
  return static_cast<int>(n->flags & WDRL_FLAG_CLASS_MASK);
}
inline int directionOf(const WendrelNode *n) {
  return static_cast<int>((n->flags & WDRL_FLAG_DIRECTION_MASK) >> WDRL_FLAG_DIRECTION_SHIFT) - 1;
}
inline bool visibleOf(const WendrelNode *n) { return (n->flags & WDRL_FLAG_VISIBLE) != 0; }
inline bool breakOf(const WendrelNode *n) { return (n->flags & WDRL_FLAG_BREAK) != 0; }
inline bool markOf(const WendrelNode *n) { return (n->flags & WDRL_FLAG_MARK) != 0; }
inline bool userOf(const WendrelNode *n) { return (n->flags & WDRL_FLAG_USER) != 0; }
inline int attrOf(const WendrelNode *n, int k) {
  return static_cast<int>((n->flags >> (WDRL_FLAG_ATTR1_SHIFT + 5 * (k - 1))) & 0x1F);
}
inline void setVisible(WendrelNode *n, bool on) {
  n->flags = on ? (n->flags | WDRL_FLAG_VISIBLE) : (n->flags & ~WDRL_FLAG_VISIBLE);
}
inline void setAttr1(WendrelNode *n, int value) {
  n->flags = (n->flags & ~WDRL_FLAG_ATTR1_MASK) |
             (static_cast<uint32_t>(value & 0x1F) << WDRL_FLAG_ATTR1_SHIFT);
}

// Links, count, ends and cursor agree.
inline ::testing::AssertionResult Consistent(const Wendrel &w) {
  if (!w.first || !w.last) {
    if (w.first || w.last || w.count != 0)
      return ::testing::AssertionFailure() << "empty polyline with first/last/count set";
    return ::testing::AssertionSuccess();
  }
  if (w.first->prev || w.last->next)
    return ::testing::AssertionFailure() << "ends are linked";
  int n = 1;
  bool cursorFound = w.cursor == nullptr;
  for (const WendrelNode *p = w.first; p != w.last; p = p->next, ++n) {
    if (!p->next || p->next->prev != p)
      return ::testing::AssertionFailure() << "broken link after node " << n;
    if (p == w.cursor)
      cursorFound = true;
  }
  if (w.last == w.cursor)
    cursorFound = true;
  if (n != w.count)
    return ::testing::AssertionFailure() << "count " << w.count << " but " << n << " nodes";
  if (!cursorFound)
    return ::testing::AssertionFailure() << "cursor is not a node of the polyline";
  return ::testing::AssertionSuccess();
}

// Every segment's extents hold its sampled points, and the polyline's extents hold them all.
inline ::testing::AssertionResult ExtentsHold(Wendrel &w) {
  for (WendrelNode *n = w.first; n && n != w.last; n = n->next) {
    WendrelSegment s;
    WDRL_GetSegmentWendrel(&w, n, &s);
    GEO_Point pts[21];
    int count = 0;
    double t = 0;
    WDRL_PointsOnSegmentWendrel(&s, 21, &t, pts, &count);
    for (int i = 0; i < count; ++i) {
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
    out.insert(out.end(), pts.begin(), pts.begin() + count);
  }
  return out;
}

// Distance from p to the nearest of the sampled points.
inline double distanceTo(const std::vector<GEO_Point> &curve, const GEO_Point &p) {
  double best = 1e300;
  for (const GEO_Point &q : curve)
    best = std::fmin(best, std::hypot(q.x - p.x, q.y - p.y));
  return best;
}

} // namespace etest
