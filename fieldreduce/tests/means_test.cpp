// Observation reduction and the means of the observation groups.
#include <cmath>

#include "fieldt_fixture.h"
#include "means.h"

namespace ashgrove::testing {
namespace {

TEST_F(FieldT, GroupsMeanTheirSetsIntoTheLeg) {
  Rec fs1 = Obs(kFS, 100);
  Rec fs2 = Obs(kFS, 100.5);
  fs2.angleCode = 20;
  fs2.verticalCode = 7;
  Rec leg = TR(1, 0, 2, 33, 55);
  leg.angleCode = 18;
  leg.verticalCode = 11;
  Append({Obs(kBS, 10), fs1, Obs(kBS, 10.5), fs2, leg});
  const MeansResult result = ft_mean_observations(0);
  EXPECT_TRUE(result.ok);
  const FieldTRecord &tr = *State().At(4);
  EXPECT_DOUBLE_EQ(tr.horizontal, 90);
  EXPECT_EQ(tr.angleCode, 20); // the last FS's codes
  EXPECT_EQ(tr.verticalCode, 7);
  EXPECT_EQ(tr.distanceCode, 13);
  EXPECT_EQ(tr.vertical, 90); // no foresight distance: zenith 90, distance 0
  EXPECT_EQ(tr.meanVertical, 90);
  EXPECT_EQ(tr.distance, 0);

  // A set whose foresight is below its backsight adds 360; a leg without a group keeps
  // its values; a BB ends the group.
  ASSERT_EQ(DN_FieldTClear(), 0);
  Append({Obs(kBS, 350), Text(kRE, "between"), Obs(kFS, 10), TR(1, 0, 2, 5), Obs(kBS, 1),
          Obs(kBB, 0), TR(2, 1, 3, 77, 12)});
  EXPECT_TRUE(ft_mean_observations(0).ok);
  EXPECT_DOUBLE_EQ(State().At(3)->horizontal, 20);
  EXPECT_DOUBLE_EQ(State().At(6)->horizontal, 77);
  EXPECT_EQ(State().At(6)->distance, 12);
}

TEST_F(FieldT, UnevenGroupsFailTheMeans) {
  Append({TY(1), Obs(kBS, 0), Obs(kFS, 10), Obs(kFS, 11), TR(1, 0, 2), Obs(kBS, 0), Obs(kFS, 10),
          TR(2, 1, 3)});
  const MeansResult result = ft_mean_observations(0);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.firstBad, 5);
  // One set ((1 + 2) / 2): the angle of the first set alone.
  EXPECT_DOUBLE_EQ(State().At(4)->horizontal, 10);
  int32_t error = 99, ok = 7;
  EXPECT_EQ(DN_FieldTMeanInitTBM(&error, &ok), -1);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(error, 99);
}

TEST_F(FieldT, ReductionOfOneObservation) {
  struct Case {
    double distance;
    int32_t distanceCode;
    double zenith;
    int32_t verticalCode;
    double h, v;
  } cases[] = {
      {100, 13, 90, 11, 100, 0},   // slope at zenith 90
      {100, 12, 90, 11, 100, 0},   // horizontal at zenith 90: V exactly 0
      {100, 12, 45, 11, 100, 100}, // horizontal: V = D / tan Z
      {100, 13, -5, 11, 100, 0},   // a negative zenith: the distance as horizontal
      {100, 13, 60, 8, 100, 0},    // no vertical angle
      {100, 13, 60, 11, 100 * std::sin(Rad(60)), 50},
  };
  for (const Case &c : cases) {
    const Reduced r = ft_reduce_observation(c.distance, c.distanceCode, c.zenith, c.verticalCode);
    EXPECT_NEAR(r.h, c.h, 1e-9) << c.zenith << " " << c.distanceCode;
    EXPECT_NEAR(r.v, c.v, 1e-9) << c.zenith << " " << c.distanceCode;
  }
  EXPECT_EQ(ft_reduce_observation(100, 12, 90, 11).v, 0.0);
}

TEST_F(FieldT, CurvatureAndRefractionInANewProject) {
  // A new project: feet (0.3048 m), earth radius 6372 km, k 0.142; the third int is the
  // switch. R2 = 2 * 1000 * 6372 / 0.3048 = 41811023.62 ft;
  // H = 1000 sin 80 - (1 - 0.071) * 1e6 sin 160 / R2 = 984.807753 - 0.007600 = 984.800154;
  // V = 1000 cos 80 + (1 - 0.142) * 1e6 sin^2 80 / R2 = 173.648178 + 0.019902 = 173.668080.
  double r[6];
  int32_t i[10];
  ASSERT_EQ(DN_GetFieldTSettings(&r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &i[0], &i[1], &i[2],
                                 &i[3], &i[4], &i[5], &i[6], &i[7], &i[8], &i[9]),
            0);
  EXPECT_EQ(r[2], 6372.0);
  EXPECT_EQ(r[3], 0.142);
  const Reduced off = ft_reduce_observation(1000, 13, 80, 11);
  EXPECT_NEAR(off.h, 984.807753, 5e-7);
  ASSERT_EQ(DN_SetFieldTSettings(r[0], r[1], r[2], r[3], r[4], r[5], i[0], i[1], 1, i[3], i[4],
                                 i[5], i[6], i[7], i[8], i[9]),
            0);
  const Reduced on = ft_reduce_observation(1000, 13, 80, 11);
  EXPECT_NEAR(on.h, 984.80015, 5e-6);
  EXPECT_NEAR(on.v, 173.66808, 5e-6);
  // Horizontal distances are not corrected.
  EXPECT_EQ(ft_reduce_observation(1000, 12, 90, 11).h, 1000.0);
}

TEST_F(FieldT, ReciprocalAveraging) {
  // Option 2 on. The first leg P (1 to 2) has a BS of distance 0, which keeps it from
  // averaging; its FS gives P a mean slope distance of 100 at zenith 90.
  // The second leg L (2 to 3, backsight 1) sees point 1 again: BS 100.2 at zenith 89.
  //   Hb = 100.2 sin 89 = 100.184739, mean BS height difference 100.2 cos 89 = 1.748731
  //   Vb = IH_L + (1.748731 - THBS_L) = 1.4 + 1.748731 - 1.7 = 1.448731
  //   Hp = 100, Vp = 0; Dp = IH_P + (Vp - THFS_P) = 1.5 - 1.6 = -0.1
  //   t = (Dp - Vb) / 2 = -0.774366; Havg = (Hb + Hp) / 2 = 100.092370
  //   w = THFS_P + t - IH_P = -0.674366; zp = 90 - atan(w / Havg) = 90.386021
  //   P's distance = Havg / cos(0.386021) = 100.094641
  Rec op;
  op.type = kOP;
  op.option2 = 1;
  Rec p = TR(1, 0, 2);
  p.ih = 1.5;
  p.thfs = 1.6;
  Rec l = TR(2, 1, 3);
  l.ih = 1.4;
  l.thbs = 1.7;
  Append({op, Obs(kBS, 0, 0), Obs(kFS, 90, 100, 90), p, Obs(kBS, 0, 100.2, 89),
          Obs(kFS, 90, 50, 90), l});
  EXPECT_TRUE(ft_mean_observations(0).ok);
  const FieldTRecord &leg = *State().At(3);
  EXPECT_NEAR(leg.vertical, 90.386021, 1e-6);
  EXPECT_NEAR(leg.distance, 100.094641, 1e-6);
  EXPECT_EQ(leg.distanceCode, 13);
  EXPECT_NEAR(leg.meanDistance, 100, 1e-9); // the means stay
  EXPECT_NEAR(leg.meanVertical, 90, 1e-9);
  EXPECT_NEAR(State().At(6)->distance, 50, 1e-9);

  // With option 2 off the earlier leg never changes.
  State().option2 = 0;
  EXPECT_TRUE(ft_mean_observations(0).ok);
  EXPECT_NEAR(leg.distance, 100, 1e-9);
  EXPECT_NEAR(leg.vertical, 90, 1e-9);
}

} // namespace
} // namespace ashgrove::testing
