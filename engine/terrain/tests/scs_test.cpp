// SCS runoff and unit hydrographs from storm data written into a support folder, and the
// Muskingum routing of hydrographs.
#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/runtime/engine.h"
#include "core/runtime/settings_groups.h"
#include "terrain/scs.h"
#include "testing/engine_fixture.h"
#include "testing/fake_host.h"

namespace {

using corvex::testing::FakeHost;
using corvex::testing::TempDir;

// The SCS dimensionless unit hydrograph (33 points), a peak rate factor table from 100 to
// 600, and the distribution counts of the eight 24-hour types.
std::string StormFile(int count24) {
  std::ostringstream s;
  for (double t :
       {0.0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0, 1.1, 1.2, 1.3, 1.4, 1.5, 1.6,
        1.7, 1.8, 1.9, 2.0, 2.2, 2.4, 2.6, 2.8, 3.0, 3.2, 3.4, 3.6, 3.8, 4.0, 4.5, 5.0})
    s << t << ' ';
  s << "\n";
  for (double q : {0.0,   0.03,  0.1,   0.19,  0.31, 0.47,  0.66,  0.82,  0.93,  0.99,  1.0,
                   0.99,  0.93,  0.86,  0.78,  0.68, 0.56,  0.46,  0.39,  0.33,  0.28,  0.207,
                   0.147, 0.107, 0.077, 0.055, 0.04, 0.029, 0.021, 0.015, 0.011, 0.005, 0.0})
    s << q << ' ';
  s << "\n0 0 0\n100 150 200 250 300 350 400 450 484 500 525 550 575 600\n"
       "4 3.2 2.6 2.1 1.8 1.5 1.3 1.1 1 0.95 0.9 0.85 0.8 0.75\n";
  for (int k = 0; k < 8; ++k)
    s << count24 << ' ';
  s << "\n";
  return s.str();
}

// A 24-hour distribution: 25 hourly points of a smooth S curve, then points at 24 h
// holding the whole depth (60 times, then 60 fractions).
std::string Distribution() {
  std::ostringstream s;
  for (int i = 0; i < 60; ++i)
    s << (i < 25 ? i : 24) << ' ';
  s << "\n";
  for (int i = 0; i < 60; ++i) {
    double t = i < 25 ? i : 24;
    s << (1 - std::cos(std::numbers::pi * t / 24)) / 2 << ' ';
  }
  s << "\n";
  return s.str();
}

class Scs : public ::testing::Test {
protected:
  void SetUp() override {
    saved_ = path_GetSupportDir();
    path_SetSupportDir(dir_.path().string().c_str());
    dir_.Write("sdata24.scs", StormFile(25));
    dir_.Write("ii.scs", Distribution());
    h.stormDuration = 24;
    h.interval = 5;
    h.rateFactor = 484;
    std::strcpy(h.distribution, "ii.scs");
    FakeHost::Get().Reset();
  }
  void TearDown() override { path_SetSupportDir(saved_.c_str()); }
  TempDir dir_;
  std::string saved_;
  HydroSettings h;
};

TEST(ScsRunoff, StorageAndRunoff) {
  EXPECT_DOUBLE_EQ(scs_Storage(80), 2.5);
  // (5 - 0.5)^2 / (5 + 2)
  EXPECT_NEAR(scs_Runoff(5, 2.5), 2.892857, 1e-6);
  EXPECT_EQ(scs_Runoff(0.5, 2.5), 0);
}

TEST(ScsStorms, StormsAndTheirRainfallDuration) {
  HydroSettings h;
  const int periods[11] = {2, 5, 0, 25, 50};
  std::copy(periods, periods + 11, h.returnPeriods);
  EXPECT_EQ(scs_StormCount(h), 2); // a third return period of 0 ends the storms
  h.returnPeriods[2] = 10;
  EXPECT_EQ(scs_StormCount(h), 5);
  std::fill(h.returnPeriods, h.returnPeriods + 11, 1);
  EXPECT_EQ(scs_StormCount(h), 11);
  EXPECT_EQ(scs_RainfallDuration(6), 6);
  for (int duration : {24, 72, 120})
    EXPECT_EQ(scs_RainfallDuration(duration), 24) << duration;
}

TEST_F(Scs, UnitHydrographOfOneSquareMile) {
  StormData d;
  ASSERT_EQ(scs_LoadStormData(h, d), 0);
  EXPECT_EQ(d.points, 25);
  ScsUnitHydrograph uh;
  // Tc 1: lag 0.6, unit duration 0.2217 x 0.6 = 0.13302, Tp 0.6 + 0.06651; 640 acres at
  // 484: qp = 484 / 0.66651.
  ASSERT_EQ(scs_UnitHydrograph(640, 1, 484, d, uh), 0);
  EXPECT_DOUBLE_EQ(uh.lag, 0.6);
  EXPECT_NEAR(uh.step, 0.13302, 1e-12);
  EXPECT_NEAR(uh.tp, 0.66651, 1e-12);
  EXPECT_NEAR(uh.qp, 726.171, 1e-3);
  // The last point (5 Tp = 3.33255 h) is reached at step 26 (3.45852 h): 26 ordinates used.
  EXPECT_EQ(uh.count, 26);
  EXPECT_EQ(uh.q[0], 0);
  // At 5 steps (0.6651 h, t/Tp = 0.997885): between 0.99 and 1.0 of qp.
  EXPECT_NEAR(uh.q[5], uh.qp * (0.99 + 0.01 * 0.97885), 1e-3);

  // Other factors stretch the recession; one at or above the last row only when 600.
  ASSERT_EQ(scs_UnitHydrograph(640, 1, 600, d, uh), 0);
  EXPECT_LT(uh.count, 26);
  ASSERT_EQ(scs_UnitHydrograph(640, 1, 300, d, uh), 0);
  EXPECT_GT(uh.count, 26);
  EXPECT_EQ(scs_UnitHydrograph(640, 1, 650, d, uh), 1);
  EXPECT_EQ(scs_UnitHydrograph(640, 1, 601, d, uh), 1);
}

TEST_F(Scs, HydrographVolumeIsTheRunoffDepth) {
  StormData d;
  ASSERT_EQ(scs_LoadStormData(h, d), 0);
  std::vector<double> q(corvex::kScsOrdinates);
  ASSERT_EQ(scs_Hydrograph(640, 1, 80, 5, d, 5, 484, q.data()), 0);
  double peakTime = 0, peakQ = 0, volume = 0;
  int kept = scs_PeakAndVolume(q.data(), 5, &peakTime, &peakQ, &volume);
  EXPECT_GT(kept, 100);
  EXPECT_LT(kept, 600);
  // 2.892857 in of runoff over 640 acres: 2.892857 / 12 x 640 x 43560 cubic feet; the
  // dimensionless hydrograph holds its volume to about a percent.
  EXPECT_NEAR(volume / (2.892857 / 12 * 640 * 43560), 1.0, 0.03);
  // The storm's steepest rain is at 12 h; as the soil fills more of it runs off, so the
  // peak comes after it.
  EXPECT_GT(peakTime, 12 * 60);
  EXPECT_LT(peakTime, 18 * 60);
  EXPECT_EQ(q[0], 0);
  for (double v : q)
    EXPECT_GE(v, 0);
}

TEST_F(Scs, HydrographFailures) {
  StormData d;
  ASSERT_EQ(scs_LoadStormData(h, d), 0);
  std::vector<double> q(corvex::kScsOrdinates);
  // At a 1-minute interval 600 ordinates cover 10 hours only: still running (655).
  EXPECT_EQ(scs_Hydrograph(640, 1, 80, 5, d, 1, 484, q.data()), 1);
  ASSERT_EQ(FakeHost::Get().intMessages.size(), 1u);
  EXPECT_EQ(FakeHost::Get().intMessages[0].first, 655);
  // A rainfall that never runs off never starts: the times pass the computed runoff (654).
  FakeHost::Get().Reset();
  EXPECT_EQ(scs_Hydrograph(640, 1, 80, 0.4, d, 5, 484, q.data()), 1);
  ASSERT_EQ(FakeHost::Get().intMessages.size(), 1u);
  EXPECT_EQ(FakeHost::Get().intMessages[0].first, 654);
}

TEST_F(Scs, StormDataFiles) {
  EXPECT_EQ(scs_DistributionType("ii.scs"), 1);
  EXPECT_EQ(scs_DistributionType("dir/IIFLSFWD.SCS"), 7);
  EXPECT_EQ(scs_DistributionType("other.scs"), 0);
  StormData d;
  // A point count the distribution does not hold, or a short file, fails the load.
  dir_.Write("sdata24.scs", StormFile(60));
  EXPECT_EQ(scs_LoadStormData(h, d), corvex::kScsNoStormData);
  dir_.Write("sdata24.scs", StormFile(59));
  EXPECT_EQ(scs_LoadStormData(h, d), 0);
  std::string shortFile = StormFile(25);
  dir_.Write("sdata24.scs", shortFile.substr(0, shortFile.size() / 2));
  EXPECT_EQ(scs_LoadStormData(h, d), corvex::kScsNoStormData);
  dir_.Write("sdata24.scs", StormFile(25));
  dir_.Write("ii.scs", "0 1 2\n0 0.5 1\n");
  EXPECT_EQ(scs_LoadStormData(h, d), corvex::kScsNoStormData);
  // Missing files, and a duration that loads nothing.
  h.stormDuration = 6;
  EXPECT_EQ(scs_LoadStormData(h, d), corvex::kScsNoStormFile);
  h.stormDuration = 12;
  EXPECT_EQ(scs_LoadStormData(h, d), 0);
  EXPECT_TRUE(d.times.empty());
}

TEST_F(Scs, PeakAndVolumeKeepTheOrdinatesBeforeTheLastNonZero) {
  std::vector<double> q(corvex::kScsOrdinates, 0.0);
  for (int j = 1; j <= 120; ++j)
    q[j] = j <= 60 ? j : 121 - j;
  double peakTime = 0, peakQ = 0, volume = 0;
  EXPECT_EQ(scs_PeakAndVolume(q.data(), 5, &peakTime, &peakQ, &volume), 120);
  EXPECT_EQ(peakQ, 60); // q[60] and q[61] are both 60: the first
  EXPECT_EQ(peakTime, 5 * 60);
  // Trapezoids over positions 0..119, at 5 minutes x 60 seconds.
  double sum = 0;
  for (int j = 1; j < 120; ++j)
    sum += (q[j] + q[j - 1]) / 2;
  EXPECT_DOUBLE_EQ(volume, 300 * sum);
  std::vector<double> none(corvex::kScsOrdinates, 0.0);
  none[0] = 3;
  EXPECT_EQ(scs_PeakAndVolume(none.data(), 5, &peakTime, &peakQ, &volume), 0);
}

TEST(Routing, MuskingumCoefficients) {
  double c0 = 0, c1 = 0, c2 = 0;
  // D = 30 - 6 + 5 = 29.
  ASSERT_TRUE(hydro_MuskingumCoefficients(30, 0.2, 10, &c0, &c1, &c2));
  EXPECT_NEAR(c0, -1.0 / 29, 1e-12);
  EXPECT_NEAR(c1, 11.0 / 29, 1e-12);
  EXPECT_NEAR(c2, 19.0 / 29, 1e-12);
  EXPECT_NEAR(c0 + c1 + c2, 1, 1e-12);
  // D = 60 - 12 + 2.5 = 50.5, C0 = -9.5 / 50.5 = -0.188.
  EXPECT_FALSE(hydro_MuskingumCoefficients(60, 0.2, 5, &c0, &c1, &c2));
  EXPECT_NEAR(c0, -0.188, 1e-3);
  std::vector<double> in{0, 10, 20, 10, 0}, out;
  EXPECT_EQ(hydro_Muskingum(in.data(), 5, 60, 0.2, 5, out), 1);
}

TEST(Routing, RoutedHydrographs) {
  std::vector<double> in{0, 10, 20, 10, 0}, out;
  // k = x = 0 copies.
  ASSERT_EQ(hydro_Muskingum(in.data(), 5, 0, 0, 10, out), 0);
  EXPECT_EQ(out, in);
  // k 30, x 0.2, 10 minutes: O1 = C0 x 10, O2 = C2 O1 + C0 x 20 + C1 x 10, ...
  ASSERT_EQ(hydro_Muskingum(in.data(), 5, 30, 0.2, 10, out), 0);
  const double c0 = -1.0 / 29, c1 = 11.0 / 29, c2 = 19.0 / 29;
  EXPECT_EQ(out[0], 0);
  EXPECT_NEAR(out[1], c0 * 10, 1e-12);
  EXPECT_NEAR(out[2], c2 * out[1] + c0 * 20 + c1 * 10, 1e-12);
  // After the inflow it runs 10 more ordinates at most (it stays above 0.01).
  EXPECT_EQ(out.size(), 16u);
  // A long recession stops at the first ordinate of 0.01 or less.
  std::vector<double> pulse{0, 1};
  ASSERT_EQ(hydro_Muskingum(pulse.data(), 2, 5, 0.1, 10, out), 0);
  EXPECT_LE(out.back(), 0.01);
  EXPECT_LT(out.size(), 12u);
  // More than 3000 ordinates fail.
  std::vector<double> longer(2995, 1.0);
  EXPECT_EQ(hydro_Muskingum(longer.data(), 2995, 30, 0.2, 10, out), 2);
}

TEST(Routing, InflowsAtTwoIntervalsMeetAtTheFiner) {
  std::vector<double> inflow, coarse{0, 10, 0}, fine{0, 4, 8, 4, 0};
  double dt = 0;
  hydro_AccumulateInflow(inflow, dt, coarse, 10);
  EXPECT_EQ(inflow, coarse);
  EXPECT_EQ(dt, 10);
  // The finer routed hydrograph: the inflow is interpolated at 5-minute times.
  hydro_AccumulateInflow(inflow, dt, fine, 5);
  EXPECT_EQ(dt, 5);
  std::vector<double> expected{0, 9, 18, 9, 0};
  ASSERT_GE(inflow.size(), expected.size());
  for (std::size_t j = 0; j < expected.size(); ++j)
    EXPECT_NEAR(inflow[j], expected[j], 1e-12) << j;
  // A coarser one into the finer inflow: sampled at the inflow's 5-minute times.
  hydro_AccumulateInflow(inflow, dt, coarse, 10);
  EXPECT_EQ(dt, 5);
  EXPECT_NEAR(inflow[1], 9 + 5, 1e-12);
  EXPECT_NEAR(inflow[2], 18 + 10, 1e-12);
  // The same interval adds ordinate by ordinate over the longer.
  std::vector<double> same{1, 1, 1, 1, 1, 1, 1, 1};
  hydro_AccumulateInflow(inflow, dt, same, 5.005);
  EXPECT_EQ(inflow.size(), 8u);
  EXPECT_NEAR(inflow[7], 1, 1e-12);

  // The pond's volume is interval x trapezoids, without the factor 60.
  double peakTime = 0, peakQ = 0, volume = 0;
  hydro_PondSummary(std::vector<double>{0, 4, 8, 4, 0}, 5, &peakTime, &peakQ, &volume);
  EXPECT_EQ(peakQ, 8);
  EXPECT_EQ(peakTime, 10);
  EXPECT_EQ(volume, 5 * (2 + 6 + 6 + 2));
}

} // namespace
