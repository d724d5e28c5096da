// Leg order, the scale in force and point lookup.
#include "fieldt_fixture.h"
#include "walk.h"

namespace ashgrove::testing {
namespace {

// The walk as (position, direction) pairs.
std::vector<std::pair<int32_t, int32_t>> Walk() {
  std::vector<std::pair<int32_t, int32_t>> steps;
  for (const WalkStep &s : ft_walk())
    steps.emplace_back(s.leg->pos, s.direction);
  return steps;
}
using Steps = std::vector<std::pair<int32_t, int32_t>>;

TEST_F(FieldT, WalkFollowsTheLegsByTheirPoints) {
  enum { A = 1, B = 2, C = 3, D = 4, Z = 26 };
  // Forward: each leg follows its predecessor anywhere later in the list; one entered
  // before its predecessor is not reached.
  Append({TR(A, Z, B), TR(C, B, D), TR(B, A, C), Text(kRE, "x"), TR(C, B, D)});
  State().startPoint = A;
  EXPECT_EQ(Walk(), (Steps{{0, 0}, {2, 0}, {4, 0}}));

  // The later stations observed from the far end: first, third (reversed), second.
  ASSERT_EQ(DN_FieldTClear(), 0);
  Append({TR(A, Z, B), TR(C, D, B), TR(B, C, A)});
  State().startPoint = A;
  EXPECT_EQ(Walk(), (Steps{{0, 0}, {2, 1}, {1, 1}}));

  // A leg ending at the start hands over to the next TR in the list.
  ASSERT_EQ(DN_FieldTClear(), 0);
  Append({TR(1, 0, 2), TR(2, 1, 1), Text(kRE, "x"), TR(7, 8, 9)});
  State().startPoint = 1;
  EXPECT_EQ(Walk(), (Steps{{0, 0}, {1, 0}, {3, 0}}));
}

TEST_F(FieldT, WalkTakesEachLegOnce) {
  // The third leg finds itself as its own successor: the walk stops there.
  AddPoint(1, 1000, 1000, 50);
  Append({TY(1), TR(1, 0, 2, 0, 10), TR(2, 1, 2, 90, 10), TR(2, 2, 2, 90, 10)});
  State().startPoint = 1;
  EXPECT_EQ(Walk(), (Steps{{1, 0}, {2, 0}, {3, 0}}));
  int32_t error = -1, ok = -1;
  EXPECT_EQ(DN_FieldTMeanInitTBM(&error, &ok), 0);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(error, 6);
}

TEST_F(FieldT, ScaleInForceAtEachLeg) {
  Rec sc;
  sc.type = kSC;
  sc.scale = 0.5;
  Rec sc2 = sc;
  sc2.scale = 2;
  Append({TR(1, 0, 2), sc, TR(2, 1, 3), sc2, TR(3, 2, 1), TR(5, 6, 7)});
  State().startPoint = 1;
  const auto &walk = ft_walk();
  ASSERT_EQ(walk.size(), 4u);
  EXPECT_EQ(walk[0].scale, 1.0);
  EXPECT_EQ(walk[1].scale, 0.5);
  EXPECT_EQ(walk[2].scale, 2.0);
  EXPECT_EQ(walk[3].scale, 2.0); // handed over from the start: not looked up
}

TEST_F(FieldT, LookupPrefersComputedOrProjectPoints) {
  AddPoint(10, 5, 5, 5);
  AddPoint(12, 7, 8, 9);
  Append({TR(1, 0, 2, 0, 50), SS(1, 0, 10, 0, 0.011), SS(1, 0, 11, 0, 0.5)});
  State().startPoint = 1;
  FieldTRecord &ss = *State().At(1);
  ss.x = 1;
  ss.y = 2;
  ss.z = 3;
  ss.status = kComputed;
  double x = 0, y = 0, z = 0;
  EXPECT_EQ(ft_point_coordinates(10, &x, &y, &z, 1), kComputedPoint);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 2);
  EXPECT_EQ(z, 3);
  EXPECT_EQ(ft_point_coordinates(10, &x, &y, &z, 4), kProjectPoint);
  EXPECT_EQ(x, 5);
  ss.distance = 0.01; // not above 0.01: the project answers
  EXPECT_EQ(ft_point_coordinates(10, &x, &y, &z, 1), kProjectPoint);

  // A point that no computed record and no project point holds: outputs untouched.
  x = y = z = -1;
  EXPECT_EQ(ft_point_coordinates(11, &x, &y, &z, 1), kNotFound);
  EXPECT_EQ(x, -1);
  EXPECT_EQ(ft_point_coordinates(2, &x, &y, &z, 4), kNotFound);

  // A computed TR answers for its foresight point in mode 1 and mode 4 alike.
  FieldTRecord &tr = *State().At(0);
  tr.x = 100;
  tr.y = 200;
  tr.z = 300;
  tr.status = kComputed;
  EXPECT_EQ(ft_point_coordinates(2, &x, &y, &z, 4), kComputedPoint);
  EXPECT_EQ(y, 200);

  // -12 is point 12.
  EXPECT_EQ(ft_point_coordinates(-12, &x, &y, &z, 4), kProjectPoint);
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 8);
  EXPECT_EQ(z, 9);
  EXPECT_EQ(ft_point_coordinates(INT32_MIN, &x, &y, &z, 4), kNotFound);
}

TEST_F(FieldT, ALongTraverseWalksAndLooksUpThroughTheIndex) {
  // 2000 legs, each point found in mode 1 from its computed leg.
  for (int32_t k = 1; k <= 2000; ++k)
    Append({TR(k, k - 1, k + 1, 0, 10)});
  State().startPoint = 1;
  ASSERT_EQ(ft_walk().size(), 2000u);
  for (auto &r : State().list) {
    r->status = kComputed;
    r->x = r->foresight;
  }
  double x, y, z;
  for (int32_t k = 2; k <= 2001; ++k) {
    ASSERT_EQ(ft_point_coordinates(k, &x, &y, &z, 1), kComputedPoint);
    ASSERT_EQ(x, k);
  }
}

} // namespace
} // namespace ashgrove::testing
