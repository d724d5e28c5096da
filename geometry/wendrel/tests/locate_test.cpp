// Locating points and stations on polylines.
#include <cmath>

#include "test_util.h"

using wtest::P;
using wtest::Poly;

namespace {

void plan(Wendrel *w, double start = 0, double definition = 0) {
  int error = -1;
  WDRL_StationPlanWendrel(w, definition, &start, &error);
  ASSERT_EQ(error, WDRL_OK);
}

struct Located {
  int result = -1;
  WendrelNode *node = nullptr;
  double t = -1, station = -1, offset = -1;
  GEO_Point3d foot{-99, -99, -99};
};

Located locate(Wendrel *w, double x, double y) {
  Located r;
  GEO_Point p{x, y};
  r.result = WDRL_LocatePointWendrel(w, &p, &r.node, &r.t, &r.foot, &r.station, &r.offset);
  return r;
}

} // namespace

TEST(WendrelLocate, StationAndOffsetAroundALeftTurn) {
  Poly p;
  wtest::lines(p.get(), {P(0, 0, 100), P(10, 0, 110), P(10, 10, 120)});
  plan(p.get());
  struct Case {
    double x, y;
    int node;
    double station, offset;
  } cases[] = {
      {5, 2, 0, 5, -2},
      {5, -2, 0, 5, 2},
      {12, 5, 1, 15, 2},
      {12, -2, 1, 10, std::sqrt(8.0)}, // outside the corner: the corner, outside the turn
      {8, 3, 1, 13, -2},               // nearer the second segment
  };
  for (const Case &k : cases) {
    Located r = locate(p.get(), k.x, k.y);
    ASSERT_EQ(r.result, 1) << k.x << "," << k.y;
    EXPECT_EQ(r.node, p.node(k.node)) << k.x << "," << k.y;
    EXPECT_NEAR(r.station, k.station, 1e-12) << k.x << "," << k.y;
    EXPECT_NEAR(r.offset, k.offset, 1e-12) << k.x << "," << k.y;
    EXPECT_EQ(p->cursor, r.node) << "the cursor follows the answer";
  }
  Located corner = locate(p.get(), 12, -2);
  EXPECT_EQ(corner.t, 0);
  EXPECT_DOUBLE_EQ(corner.foot.x, 10);
  EXPECT_DOUBLE_EQ(corner.foot.y, 0);
  EXPECT_DOUBLE_EQ(corner.foot.z, 110);
  Located mid = locate(p.get(), 5, 2);
  EXPECT_DOUBLE_EQ(mid.foot.z, 105) << "elevation interpolated at the foot";
}

TEST(WendrelLocate, CornerOfARightTurnAndTheRevisitedFirstSegment) {
  Poly p;
  wtest::lines(p.get(), {P(0, 0), P(10, 0), P(10, -10)});
  plan(p.get());
  // The cursor starts on the second segment: the corner is tested only when the visit comes
  // back to it after its predecessor.
  p->cursor = p.node(1);
  Located r = locate(p.get(), 12, 2);
  ASSERT_EQ(r.result, 1);
  EXPECT_EQ(r.node, p.node(1));
  EXPECT_DOUBLE_EQ(r.station, 10);
  EXPECT_NEAR(r.offset, -std::sqrt(8.0), 1e-12);
}

TEST(WendrelLocate, PointsOffTheEnds) {
  Poly p;
  wtest::lines(p.get(), {P(0, 0), P(10, 0)});
  plan(p.get());
  Located r = locate(p.get(), -3, 1);
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.node, nullptr);
  EXPECT_EQ(r.station, 0);
  EXPECT_EQ(r.offset, 0);
  EXPECT_EQ(r.foot.x, -99) << "the foot is not written";

  struct Case {
    double x, y;
    double t, station;
  } cases[] = {{-3, 1, 0, 0}, {13, 1, 1, 10}};
  for (const Case &k : cases) {
    GEO_Point pt{k.x, k.y};
    WendrelNode *node = nullptr;
    GEO_Point3d pos{};
    double t = -1, station = -1, azimuth = -1, distance = -1;
    int side = -5;
    ASSERT_EQ(WDRL_InversePointToWendrel(p.get(), &pt, &node, &t, &pos, &station, &azimuth,
                                         &distance, &side),
              1);
    EXPECT_EQ(node, p.node(0)) << "the node before the last at the end";
    EXPECT_EQ(t, k.t);
    EXPECT_EQ(station, k.station);
    EXPECT_NEAR(distance, std::sqrt(10.0), 1e-12);
    EXPECT_EQ(side, 0);
  }

  // A point beside the line: the located point, with its side.
  GEO_Point pt{4, 3};
  WendrelNode *node = nullptr;
  GEO_Point3d pos{};
  double t = -1, station = -1, azimuth = -1, distance = -1;
  int side = 0;
  ASSERT_EQ(WDRL_InversePointToWendrel(p.get(), &pt, &node, &t, &pos, &station, &azimuth,
                                       &distance, &side),
            1);
  EXPECT_DOUBLE_EQ(station, 4);
  EXPECT_DOUBLE_EQ(distance, 3);
  EXPECT_DOUBLE_EQ(azimuth, 180);
  EXPECT_EQ(side, -1);

  Poly empty;
  EXPECT_EQ(WDRL_InversePointToWendrel(empty.get(), &pt, &node, &t, &pos, &station, &azimuth,
                                       &distance, &side),
            0);
}

TEST(WendrelLocate, TiesGoToTheFirstSegmentMetFromTheCursor) {
  // A hairpin: (5, 5) is 5 from both the first and the third segment.
  Poly p;
  wtest::lines(p.get(), {P(0, 0), P(10, 0), P(10, 10), P(0, 10)});
  plan(p.get());
  p->cursor = p.node(0);
  EXPECT_EQ(locate(p.get(), 5, 5).node, p.node(0));
  p->cursor = p.node(2);
  Located r = locate(p.get(), 5, 5);
  EXPECT_EQ(r.node, p.node(2));
  EXPECT_DOUBLE_EQ(r.station, 25);
  EXPECT_DOUBLE_EQ(r.offset, -5);
  // On the line: offset 0.
  r = locate(p.get(), 3, 0);
  EXPECT_EQ(r.node, p.node(0));
  EXPECT_EQ(r.offset, 0);
}

// A road: a tangent, a clockwise arc, a spiral out of the arc and a last tangent, laid out
// backwards from the spiral's tangent end at the origin with the clothoid series.
class RoadLocate : public ::testing::Test {
protected:
  static constexpr double R = 100, L = 50, T1 = 100, T2 = 100;
  static constexpr double delta = 60 * wtest::kPi / 180;
  // The clothoid measured back from the origin (heading east in that sense, turning left).
  static GEO_Point clothoid(double l) {
    return GEO_Point{l - std::pow(l, 5) / (40 * R * R * L * L),
                     std::pow(l, 3) / (6 * R * L) - std::pow(l, 7) / (336 * std::pow(R * L, 3))};
  }
  void SetUp() override {
    theta = L / (2 * R);
    sc = clothoid(L);
    // Travel heading at the spiral's arc end: the reverse of (cos theta, sin theta).
    double hx = -std::cos(theta), hy = -std::sin(theta);
    centre = GEO_Point{sc.x + R * hy, sc.y - R * hx}; // right of the heading
    // The arc start lies delta back around the centre (counterclockwise).
    double ax = sc.x - centre.x, ay = sc.y - centre.y;
    pc = GEO_Point{centre.x + ax * std::cos(delta) - ay * std::sin(delta),
                   centre.y + ax * std::sin(delta) + ay * std::cos(delta)};
    heading1 = GEO_Point{hx * std::cos(delta) - hy * std::sin(delta),
                         hx * std::sin(delta) + hy * std::cos(delta)};
    GEO_Point3d a = P(pc.x - T1 * heading1.x, pc.y - T1 * heading1.y), b = P(pc.x, pc.y);
    wtest::lines(p.get(), {a, b});
    GEO_Point3d c = P(centre.x, centre.y), s = P(sc.x, sc.y), st = P(0, 0);
    double radius = R, zero = 0, length = L;
    int error = -1;
    WDRL_AddArcSegmentWendrel(p.get(), 1, 2, 2, 3, &b, &c, &s, &radius, &error);
    ASSERT_EQ(error, WDRL_OK);
    GEO_Point3d pi = P(sc.x - sc.y / std::tan(theta), 0);
    WDRL_AddSpiralSegmentWendrel(p.get(), 3, &s, &pi, &st, &radius, &zero, &length, &error);
    ASSERT_EQ(error, WDRL_OK);
    GEO_Point3d end = P(-T2, 0);
    WDRL_AddLineSegmentWendrel(p.get(), 4, 5, &st, &end, &error);
    ASSERT_EQ(error, WDRL_OK);
    ASSERT_EQ(p->count, 5);
    plan(p.get());
  }
  double theta = 0;
  GEO_Point sc{}, centre{}, pc{}, heading1{};
  Poly p;
};

TEST_F(RoadLocate, StationsAndOffsetsAgreeWithTheLayout) {
  const double arc = R * delta, st = T1 + arc + L;
  ASSERT_NEAR(p.node(3)->station, st, 1e-9);
  ASSERT_EQ(wtest::classOf(p.node(2)), WDRL_CLASS_SPIRAL);
  ASSERT_EQ(wtest::directionOf(p.node(2)), 1);

  struct Case {
    const char *what;
    GEO_Point at;
    double station, offset, tolerance;
  };
  // On the first tangent, 30 along and 5 to the right (right of heading (hx, hy) is (hy, -hx)).
  GEO_Point onT1{pc.x - 70 * heading1.x + 5 * heading1.y, pc.y - 70 * heading1.y - 5 * heading1.x};
  // Halfway round the arc, 4 inside (right of a clockwise arc).
  double ax = pc.x - centre.x, ay = pc.y - centre.y, half = -delta / 2;
  GEO_Point mid{centre.x + (ax * std::cos(half) - ay * std::sin(half)) * 0.96,
                centre.y + (ax * std::sin(half) + ay * std::cos(half)) * 0.96};
  // 20 before the spiral's end, on it and 3 to the right of travel (left of the series' sense).
  GEO_Point c20 = clothoid(20);
  double phi = 20.0 * 20.0 / (2 * R * L);
  GEO_Point off20{c20.x - 3 * std::sin(phi), c20.y + 3 * std::cos(phi)};
  Case cases[] = {
      {"tangent 1", onT1, 30, 5, 1e-9},
      {"arc", mid, T1 + arc / 2, 4, 1e-9},
      {"on the spiral", c20, st - 20, 0, 2e-3},
      {"beside the spiral", off20, st - 20, 3, 2e-3},
      {"tangent 2", GEO_Point{-40, 2}, st + 40, 2, 1e-9},
      {"tangent 2 left", GEO_Point{-60, -7}, st + 60, -7, 1e-9},
  };
  for (const Case &k : cases) {
    Located r = locate(p.get(), k.at.x, k.at.y);
    ASSERT_EQ(r.result, 1) << k.what;
    EXPECT_NEAR(r.station, k.station, k.tolerance) << k.what;
    EXPECT_NEAR(r.offset, k.offset, k.tolerance) << k.what;
  }

  // And back: the point at a station, with the normal to the right.
  double station = T1 + arc / 2;
  WendrelNode *node = nullptr;
  double t = -1, nx = 0, ny = 0;
  GEO_Point3d at{};
  ASSERT_EQ(WDRL_LocateStationWendrel(p.get(), &station, &node, &t, &at, &nx, &ny), 1);
  EXPECT_EQ(node, p.node(1));
  EXPECT_NEAR(t, 0.5, 1e-12);
  EXPECT_NEAR(at.x + 4 * nx, mid.x, 1e-9);
  EXPECT_NEAR(at.y + 4 * ny, mid.y, 1e-9);
  station = st + 40;
  ASSERT_EQ(WDRL_LocateStationWendrel(p.get(), &station, &node, &t, &at, &nx, &ny), 1);
  EXPECT_NEAR(at.x, -40, 1e-9);
  EXPECT_NEAR(nx, 0, 1e-12);
  EXPECT_NEAR(ny, 1, 1e-12) << "heading west, the right is north";
  station = st + 200;
  EXPECT_EQ(WDRL_LocateStationWendrel(p.get(), &station, &node, &t, &at, &nx, &ny), 0);
  EXPECT_EQ(node, nullptr);
}

TEST(WendrelLocate, ClosestStationFallsBackToTheCallersStation) {
  Poly p;
  wtest::lines(p.get(), {P(0, 0), P(10, 0)});
  plan(p.get());
  GEO_Point before{-3, 1};
  GEO_Point3d foot{};
  double station = 4, offset = 7;
  int found = -1;
  EXPECT_EQ(WDRL_ClosestStationWendrel(p.get(), &before, &foot, &station, &offset, &found), 1);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(station, 4);
  EXPECT_EQ(offset, 0);
  EXPECT_DOUBLE_EQ(foot.x, 4);

  station = 50; // off the polyline too
  EXPECT_EQ(WDRL_ClosestStationWendrel(p.get(), &before, &foot, &station, &offset, &found), 0);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(station, 50);

  // Stationed from -100: a point that locates at a negative station keeps it.
  plan(p.get(), -100);
  GEO_Point beside{6, -1};
  station = 3;
  EXPECT_EQ(WDRL_ClosestStationWendrel(p.get(), &beside, &foot, &station, &offset, &found), 1);
  EXPECT_EQ(found, 1);
  EXPECT_DOUBLE_EQ(station, -94);
  EXPECT_DOUBLE_EQ(offset, 1);
}

TEST(WendrelLocate, LocateXOnAProfile) {
  Poly p;
  wtest::lines(p.get(), {P(0, 100), P(50, 105), P(50, 110), P(80, 110)});
  struct Case {
    double x, y;
    int result, exact;
    double hx, hy;
    int node;
  } cases[] = {
      {20, 0, 1, 0, 20, 102, 0},
      {20, 102, 1, 1, 20, 102, 0},
      {60, 0, 1, 0, 60, 110, 2},
      {50, 107, 1, 1, 50, 107, 1}, // the vertical step
      {50, 120, 1, 0, 50, 110, 1}, // beyond the step: its nearer end
      {90, 0, 0, 0, 0, 0, -1},
  };
  for (const Case &k : cases) {
    GEO_Point pt{k.x, k.y}, hit{-1, -1};
    WendrelNode *node = p.node(0);
    int exact = -1;
    EXPECT_EQ(WDRL_LocateXWendrel(p.get(), &pt, &node, &hit, &exact), k.result) << k.x << "," << k.y;
    EXPECT_EQ(exact, k.exact) << k.x << "," << k.y;
    EXPECT_NEAR(hit.x, k.hx, 1e-12) << k.x << "," << k.y;
    EXPECT_NEAR(hit.y, k.hy, 1e-12) << k.x << "," << k.y;
    EXPECT_EQ(node, k.node < 0 ? nullptr : p.node(k.node)) << k.x << "," << k.y;
  }

  // A profile parabola: the elevation of the vertical curve at x.
  Poly v;
  GEO_Point3d back = P(0, 100), pvi = P(50, 110), ahead = P(100, 100);
  double t1 = 20, t2 = 20, overrun = 0;
  int error = 0;
  wtest::lines(v.get(), {back, P(30, 106)});
  WDRL_AddParabolaCurveWendrel(v.get(), 1, 1, &back, &pvi, &ahead, &t1, &t2, &overrun, &error);
  ASSERT_EQ(error, WDRL_OK);
  GEO_Point pt{50, 0}, hit{};
  WendrelNode *node = nullptr;
  int exact = 0;
  ASSERT_EQ(WDRL_LocateXWendrel(v.get(), &pt, &node, &hit, &exact), 1);
  // Grades +0.2 and -0.2 over 40: the middle ordinate is 0.4 * 40 / 8 = 2 below the PVI.
  EXPECT_NEAR(hit.y, 108, 1e-9);
  EXPECT_EQ(wtest::classOf(node), WDRL_CLASS_PARABOLA);
}

TEST(WendrelLocate, ClosestNodeAndEnds) {
  Poly p;
  wtest::lines(p.get(), {P(0, 0), P(10, 0), P(10, 10), P(0, 10)});
  struct Case {
    double x, y;
    int node;
  } cases[] = {{5, 1, 0}, {9, 5, 1}, {5, 9, 2}, {-1, 5, 3} /* the closing chord */};
  for (const Case &k : cases) {
    GEO_Point pt{k.x, k.y};
    WendrelNode *node = nullptr;
    ASSERT_EQ(WDRL_ClosestNodeWendrel(p.get(), &pt, &node, 0), 1);
    EXPECT_EQ(node, p.node(k.node)) << k.x << "," << k.y;
  }

  WendrelSegment s;
  WDRL_GetSegmentWendrel(p.get(), p.node(0), &s);
  GEO_Point mid{5, 3}, nearStart{1, 1};
  GEO_Point3d end{};
  EXPECT_EQ(WDRL_ClosestEndPointSegment(&s, &mid, &end), 1);
  EXPECT_EQ(end.x, 10) << "equidistant: the end";
  WDRL_ClosestEndPointSegment(&s, &nearStart, &end);
  EXPECT_EQ(end.x, 0);
}

TEST(WendrelLocate, NodePositions) {
  Poly p, other;
  wtest::lines(p.get(), {P(0, 0), P(10, 0), P(10, 10)});
  wtest::lines(other.get(), {P(0, 0), P(1, 0)});
  EXPECT_EQ(WDRL_NodeAtCountWendrel(p.get(), -1), nullptr);
  EXPECT_EQ(WDRL_NodeAtCountWendrel(p.get(), 3), nullptr);
  EXPECT_EQ(WDRL_NodeAtCountWendrel(p.get(), 2), p->last);
  EXPECT_EQ(WDRL_NodeAtCountWendrel(p.get(), 1), p.node(1));
  EXPECT_EQ(WDRL_CountAtNodeWendrel(p.get(), p.node(1)), 1);
  EXPECT_EQ(WDRL_CountAtNodeWendrel(p.get(), p->last), 2);
  EXPECT_EQ(WDRL_CountAtNodeWendrel(p.get(), other.node(0)), -1);
  EXPECT_EQ(WDRL_CountAtNodeWendrel(p.get(), nullptr), -1);
}
