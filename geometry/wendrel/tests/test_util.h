#pragma once
// Small builders and checks shared by the Wendrel tests.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "suite_testing/failing_alloc.h"
#include "wendrel.h"

namespace wtest {

constexpr double kPi = 3.141592653589793;

// Owns a header and deletes its nodes at the end of a test.
struct Poly {
  Wendrel w;
  Poly() { WDRL_InitializeWendrel(&w); }
  ~Poly() { WDRL_DeleteWendrel(&w); }
  Poly(const Poly &) = delete;
  Poly &operator=(const Poly &) = delete;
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

// A polyline of lines through the points, node i with index i + 1.
inline void lines(Wendrel *w, std::initializer_list<GEO_Point3d> points) {
  std::vector<GEO_Point3d> p(points);
  for (std::size_t i = 1; i < p.size(); ++i) {
    int error = -1;
    WDRL_AddLineSegmentWendrel(w, static_cast<int32_t>(i), static_cast<int32_t>(i + 1), &p[i - 1],
                               &p[i], &error);
    ASSERT_EQ(error, WDRL_OK);
  }
}

inline int classOf(const WendrelNode *n) {
  return static_cast<int>(n->flags & WDRL_FLAG_CLASS_MASK);
}
inline int directionOf(const WendrelNode *n) {
  return static_cast<int>((n->flags & WDRL_FLAG_DIRECTION_MASK) >> WDRL_FLAG_DIRECTION_SHIFT) - 1;
}
inline bool visibleOf(const WendrelNode *n) { return (n->flags & WDRL_FLAG_VISIBLE) != 0; }
inline int attrOf(const WendrelNode *n, int k) {
  return static_cast<int>((n->flags >> (WDRL_FLAG_ATTR1_SHIFT + 5 * (k - 1))) & 0x1F);
}

// The links, count, first and last agree.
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

// Runs `op` with allocation k failing, k = 0, 1, ..., until it runs without a failure;
// `check(failed)` is called after every run with allocations working again. Returns the
// number of runs that met a failure.
template <class Op, class Check> long eachFailure(Op op, Check check) {
  for (long k = 0; k < 10000; ++k) {
    suite::testing::ResetAllocationCount();
    suite::testing::FailAllocationsAfter(k);
    op();
    long used = suite::testing::AllocationCount();
    suite::testing::StopFailingAllocations();
    bool failed = used > k;
    check(failed);
    if (!failed)
      return k;
  }
  ADD_FAILURE() << "never ran without a failure";
  return -1;
}

} // namespace wtest
