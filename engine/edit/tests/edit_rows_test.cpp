// Corner treatment of crossing rows: fillets, chamfers and rows that do not count.
#include <cmath>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/records/plines.h"
#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/records/sets.h"
#include "edit/edit_lines.h"
#include "edit/tests/edit_project.h"
#include "testing/engine_fixture.h"
#include "testing/fake_host.h"

using namespace corvex;
using namespace editrecs;

namespace {

struct Piece {
  bool arc = false;
  GEO_Point start{}, end{}, centre{};
  double radius = 0;
};

class Rows : public ::testing::Test {
protected:
  void SetUp() override { corvex::testing::FakeHost::Get().Reset(); }

  // Each live pline as its one segment (the rows here are straight or single arcs).
  std::vector<Piece> Pieces() {
    std::vector<Piece> out;
    for (int32_t r : LiveOfType(PLINE)) {
      Wendrel w{};
      int32_t error = 0;
      polyrec_WendrelFromRec(r, &w, &error);
      for (WendrelNode *n = w.first; n && n != w.last; n = n->next) {
        if (!(n->flags & WDRL_FLAG_VISIBLE))
          continue;
        WendrelSegment s{};
        WDRL_GetSegmentWendrel(&w, n, &s);
        if (std::hypot(s.end.x - s.start.x, s.end.y - s.start.y) < 1e-9)
          continue; // a pline's curve control point may add an empty tangent
        Piece p;
        p.arc = s.segmentClass == WDRL_CLASS_ARC;
        p.start = {s.start.x, s.start.y};
        p.end = {s.end.x, s.end.y};
        p.centre = {s.curvePoint.x, s.curvePoint.y};
        p.radius = p.arc ? std::hypot(s.start.x - s.curvePoint.x, s.start.y - s.curvePoint.y) : 0;
        out.push_back(p);
      }
      WDRL_DeleteWendrel(&w);
    }
    return out;
  }
  static bool Near(const GEO_Point &p, double x, double y) {
    return std::fabs(p.x - x) < 1e-6 && std::fabs(p.y - y) < 1e-6;
  }

  corvex::testing::CurrentProject project_;
};

TEST_F(Rows, RadiusTwoFilletsEveryCorner) {
  const std::vector<int32_t> rows = CrossingRoads(2);
  int32_t error = 0;
  edit_IntersectRow(0, &error);
  ASSERT_EQ(error, 0);
  for (int32_t r : rows)
    EXPECT_FALSE(Live(r));
  std::set<std::pair<int, int>> centres;
  int arcs = 0, lines = 0;
  for (const Piece &p : Pieces()) {
    if (p.arc) {
      ++arcs;
      EXPECT_NEAR(p.radius, 2, 1e-6);
      EXPECT_NEAR(std::fabs(p.centre.x), 7, 1e-6);
      EXPECT_NEAR(std::fabs(p.centre.y), 7, 1e-6);
      centres.insert({p.centre.x > 0 ? 1 : -1, p.centre.y > 0 ? 1 : -1});
      // tangent points on the edges, 2 beyond the crossing
      for (const GEO_Point &t : {p.start, p.end})
        EXPECT_TRUE((std::fabs(std::fabs(t.x) - 7) < 1e-6 && std::fabs(std::fabs(t.y) - 5) < 1e-6) ||
                    (std::fabs(std::fabs(t.x) - 5) < 1e-6 && std::fabs(std::fabs(t.y) - 7) < 1e-6))
            << t.x << " " << t.y;
    } else {
      ++lines;
      // the edges keep only what lies outside the other road, up to the tangent points
      const double inner = std::min(std::max(std::fabs(p.start.x), std::fabs(p.start.y)),
                                    std::max(std::fabs(p.end.x), std::fabs(p.end.y)));
      EXPECT_NEAR(inner, 7, 1e-6);
    }
  }
  EXPECT_EQ(arcs, 4);
  EXPECT_EQ(centres.size(), 4u);
  EXPECT_EQ(lines, 8);
  // the records made are the selection
  for (int32_t r : LiveOfType(PLINE))
    EXPECT_TRUE(Has(r, flag::kSelect1));
  for (int32_t r : LiveOfType(TEXT))
    EXPECT_FALSE(Has(r, flag::kSelect1));
}

TEST_F(Rows, RadiusMinusTwoChamfers) {
  CrossingRoads(-2);
  int32_t error = 0;
  edit_IntersectRow(0, &error);
  ASSERT_EQ(error, 0);
  int chamfers = 0;
  for (const Piece &p : Pieces()) {
    EXPECT_FALSE(p.arc);
    const bool corner = std::fabs(std::fabs(p.start.x) - std::fabs(p.end.x)) > 1e-6 &&
                        std::fabs(std::fabs(p.start.y) - std::fabs(p.end.y)) > 1e-6;
    if (!corner)
      continue;
    ++chamfers;
    // its ends lie 2 along each edge from the crossing (5, 5)
    const GEO_Point a{std::fabs(p.start.x), std::fabs(p.start.y)};
    const GEO_Point b{std::fabs(p.end.x), std::fabs(p.end.y)};
    EXPECT_TRUE((Near(a, 7, 5) && Near(b, 5, 7)) || (Near(a, 5, 7) && Near(b, 7, 5)));
  }
  EXPECT_EQ(chamfers, 4);
}

TEST_F(Rows, AnEdgeWithoutAPartnerIsNotTreated) {
  CrossingRoads(2, 10); // A's second edge starts off the perpendicular through A's first start
  int32_t error = 0;
  edit_IntersectRow(0, &error);
  ASSERT_EQ(error, 0);
  for (const Piece &p : Pieces())
    EXPECT_FALSE(p.arc);
}

TEST_F(Rows, JoinedAfterwardsEachCornerBecomesOneLine) {
  CrossingRoads(2);
  int32_t error = 0;
  edit_IntersectRow(1, &error);
  ASSERT_EQ(error, 0);
  // an edge piece, the arc and the other road's piece at each of the four corners
  const std::vector<int32_t> plines = LiveOfType(PLINE);
  EXPECT_EQ(plines.size(), 4u);
  int arcs = 0;
  for (const Piece &p : Pieces())
    arcs += p.arc ? 1 : 0;
  EXPECT_EQ(arcs, 4);
}

TEST_F(Rows, SetRowsLoseThePointsLeftOnlyOnTheirHiddenParts) {
  const int32_t ga = Text(0, 100, "A"), gb = Text(0, 110, "B");
  Point(1, -50, 5);
  Point(2, 0, 5); // inside road B
  Point(3, 50, 5);
  Point(4, -50, -5);
  Point(5, 50, -5);
  Point(6, 5, -50);
  Point(7, 5, 50);
  Point(8, -5, -50);
  Point(9, -5, 50);
  const int32_t a1 = Set({1, 2, 3}), a2 = Set({4, 5}), b1 = Set({6, 7}), b2 = Set({8, 9});
  for (int32_t r : {a1, a2, b1, b2}) {
    rec_SetGroup(r, static_cast<uint32_t>(r == a1 || r == a2 ? ga : gb));
    int32_t error = 0;
    rec_Modify(r, 32 | 1, 0, &error);
    double *station = static_cast<SetBody *>(rec_GetBody(r))->BeginStation();
    ASSERT_NE(station, nullptr);
    *station = 2;
    Select(r);
  }
  int32_t error = 0;
  edit_IntersectRow(0, &error);
  ASSERT_EQ(error, 0);
  EXPECT_FALSE(dntype_PtExists(2));
  for (int32_t n : {1, 3, 4, 5, 6, 7, 8, 9})
    EXPECT_TRUE(dntype_PtExists(n)) << n;
  // four corner arcs among the new sets (each arc has a centre entry)
  int arcs = 0;
  for (int32_t r : LiveOfType(SET)) {
    auto *b = static_cast<SetBody *>(rec_GetBody(r));
    for (int k = 0; k < b->h.count; ++k)
      if (b->Elements()[k] & (1u << 26)) {
        ++arcs;
        const GEO_Point c = PointXy(static_cast<int32_t>(b->Elements()[k] & kPointNumberMask));
        EXPECT_NEAR(std::fabs(c.x), 7, 1e-6);
        EXPECT_NEAR(std::fabs(c.y), 7, 1e-6);
      }
  }
  EXPECT_EQ(arcs, 4);
}

} // namespace
