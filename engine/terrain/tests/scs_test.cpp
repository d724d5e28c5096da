// SCS runoff and unit hydrographs from storm data written into a support folder, and the
// Muskingum routing of hydrographs.
#include <algorithm>
#include <cstring>
#include <memory>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/records/attrib.h"
#include "core/records/points.h"
#include "core/records/sets.h"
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
  // A point count out of range or not finite fails the load before it becomes an integer.
  dir_.Write("ii.scs", Distribution());
  std::string storm = StormFile(25);
  storm.erase(storm.rfind('\n', storm.size() - 2) + 1);
  for (const char *count : {"nan", "inf", "1e300", "-1e300", "-1", "60"}) {
    std::string line;
    for (int k = 0; k < 8; ++k)
      line += std::string(count) + " ";
    dir_.Write("sdata24.scs", storm + line + "\n");
    EXPECT_EQ(scs_LoadStormData(h, d), corvex::kScsNoStormData) << count;
  }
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

// Basins, bypass areas, reaches and ponds as records with their attributes.
class ScsRecords : public Scs {
protected:
  void SetUp() override {
    Scs::SetUp();
    corvex::EngineLock lock;
    Def("BASIN", {"NumStorms", "PreDevArea", "PreDevTc", "PreDevCCn", "ByPassArea", "ByPassTc",
                  "ByPassCCn", "DevArea", "DevTc", "DevCCn"});
    for (const char *name : {"BASINHYDRO", "PONDHYDRO"})
      Def(name, {"Interval", "PeakTime", "PeakQ", "TotalVol", "Year", "NumValues"});
    Def("BYPASS", {"PeakTime", "PeakQ", "Volume"});
    Def("POND", {"NumStorms"});
    Def("REACH", {"k", "x"}, true);
    for (int k = 0; k < 22; ++k) {
      Def(("Qbasin" + std::to_string(k)).c_str(), {"Q"});
      Def(("Qpond" + std::to_string(k)).c_str(), {"Q"});
    }
    dir_.Write("city.rnf", "2 10\n60 1 2\ntotal\n24 4 6\n");
    HydroSettings &g = settings_Groups()->drainage;
    g = h;
    std::strcpy(g.rainfallTable, "city.rnf");
    const int periods[11] = {2, 10, 0, 25};
    std::copy(periods, periods + 11, g.returnPeriods);
  }
  // Decimal fields (integers for the counts and years), one row per element when `table`.
  void Def(const char *name, std::vector<const char *> fields, bool table = false) {
    auto def = std::make_unique<AttribDef>();
    std::strcpy(def->name, name);
    std::strcpy(def->name2, name);
    def->table = table ? 1 : 0;
    int start = 1;
    for (const char *field : fields) {
      AttribField f;
      std::strcpy(f.name, field);
      const bool integer = !std::strcmp(field, "NumStorms") || !std::strcmp(field, "Year") ||
                           !std::strcmp(field, "NumValues");
      f.type = integer ? 2 : 3, f.width = 14, f.decimals = integer ? 0 : 6;
      f.start = static_cast<int16_t>(start);
      f.minimum = -1e9, f.maximum = 1e9;
      start += 14;
      def->fields.push_back(f);
    }
    def->rowWidth = start - 1;
    ASSERT_EQ(attrib_AddDef(std::move(def)), 0);
  }
  int32_t Point(int32_t number) {
    int32_t error = 0;
    return dntype_PtPut(0, 0, 0, &number, number * 10.0, 0, 0, nullptr, &error);
  }
  // A field of any row (these attributes hold several rows without being tables).
  double Get(const char *def, const char *field, int32_t owner, int row = 1) {
    const int index = attrib_FindDefIndex(def);
    AttribRowBuffer b;
    if (!attrib_AllocRowBuffer(index, b, std::max(row, 22)) ||
        attrib_GetBuffer(index, b.text.data(), owner, std::max(row, 22)))
      return 0;
    int32_t integer = 0;
    double decimal = 0;
    int kind = 0;
    if (attrib_ParseFromRow(index, b, field, row, nullptr, 0, &integer, &decimal, &kind))
      return 0;
    return kind == ATTR_INT ? integer : decimal;
  }
  void Put(const char *def, std::vector<std::pair<const char *, double>> fields, int32_t owner,
           int row = 1, int rows = 22) {
    AttribRowBuffer b;
    const int index = attrib_FindDefIndex(def);
    ASSERT_EQ(attrib_BeginBuffer(index, b, owner, rows), 0);
    for (auto [field, value] : fields) {
      char name[16] = {};
      std::strcpy(name, field);
      int type = 0, width = 0, decimals = 0, start = 0;
      double lo = 0, hi = 0;
      attrib_GetFieldInfo(index, 0, name, &type, &width, &decimals, &start, &lo, &hi);
      if (type == 2)
        attrib_PutIntBuffer(b, field, static_cast<int32_t>(value), owner, row);
      else
        attrib_PutDblBuffer(b, field, value, owner, row);
    }
    int32_t error = 0;
    ASSERT_EQ(attrib_EndBuffer(b, owner, &error), 0);
  }
  // A source basin holding one storm's hydrograph (slot 11) at an interval.
  int32_t Source(int32_t number, double interval, std::vector<double> q) {
    const int32_t r = Point(number);
    Put("BASIN", {{"NumStorms", 1}}, r, 1, 1);
    Put("BASINHYDRO",
        {{"Interval", interval}, {"NumValues", static_cast<double>(q.size())}, {"Year", 5}}, r,
        12);
    AttribRowBuffer b;
    const int def = attrib_FindDefIndex("Qbasin11");
    EXPECT_TRUE(attrib_AllocRowBuffer(def, b, static_cast<int>(q.size())));
    for (std::size_t j = 0; j < q.size(); ++j)
      attrib_PutDblBuffer(b, "Q", q[j], r, static_cast<int>(j) + 1);
    int32_t error = 0;
    EXPECT_EQ(attrib_EndBuffer(b, r, &error), 0);
    return r;
  }
  int32_t Reach(std::vector<int32_t> nodes, double k, double x) {
    int32_t error = 0;
    const int32_t set = dntype_NewSetRec(0, static_cast<int>(nodes.size()), nodes.data(), &error);
    Put("REACH", {{"k", k}, {"x", x}}, set, 1, static_cast<int>(nodes.size()));
    return set;
  }
  corvex::testing::CurrentProject project;
};

TEST_F(ScsRecords, BasinHydrographsForEachStorm) {
  corvex::EngineLock lock;
  const int32_t basin = Point(1);
  Put("BASIN", {{"DevArea", 640}, {"DevTc", 1}, {"DevCCn", 80}}, basin, 1, 1);
  ASSERT_EQ(scs_BasinHydrograph(basin), 0);
  EXPECT_EQ(Get("BASIN", "NumStorms", basin), 2); // the third return period is 0
  // Developed storms in rows 12 and 13 with the depths of 24 hours, 4 and 6.
  StormData d;
  ASSERT_EQ(scs_LoadStormData(h, d), 0);
  for (int k = 0; k < 2; ++k) {
    std::vector<double> q(600, 0.0);
    ASSERT_EQ(scs_Hydrograph(640, 1, 80, k == 0 ? 4 : 6, d, 5, 484, q.data()), 0);
    double peakTime = 0, peakQ = 0, volume = 0;
    const int m = scs_PeakAndVolume(q.data(), 5, &peakTime, &peakQ, &volume);
    ASSERT_GT(m, 0);
    EXPECT_EQ(Get("BASINHYDRO", "Year", basin, 12 + k), k == 0 ? 2 : 10);
    EXPECT_EQ(Get("BASINHYDRO", "NumValues", basin, 12 + k), m);
    EXPECT_EQ(Get("BASINHYDRO", "Interval", basin, 12 + k), 5);
    EXPECT_NEAR(Get("BASINHYDRO", "PeakQ", basin, 12 + k), peakQ, 1e-5);
    EXPECT_NEAR(Get("BASINHYDRO", "PeakTime", basin, 12 + k), peakTime, 1e-9);
    EXPECT_NEAR(Get("BASINHYDRO", "TotalVol", basin, 12 + k), volume, 1e-3);
    const char *slot = k == 0 ? "Qbasin11" : "Qbasin12";
    EXPECT_EQ(attrib_RowCount(attrib_FindRecord(attrib_FindDefIndex(slot), basin),
                              attrib_FindDefIndex(slot)),
              m);
    EXPECT_NEAR(Get(slot, "Q", basin, m), q[static_cast<std::size_t>(m - 1)], 1e-5);
  }
  // No pre-development area: nothing in its rows.
  EXPECT_EQ(Get("BASINHYDRO", "NumValues", basin, 1), 0);
  // A bypass area goes to BYPASS only (the function's other name).
  Put("BASIN", {{"ByPassArea", 64}, {"ByPassTc", 0.5}, {"ByPassCCn", 70}}, basin, 1, 1);
  ASSERT_EQ(scs_BasinHydrographs(basin), 0);
  EXPECT_GT(Get("BYPASS", "PeakQ", basin, 2), Get("BYPASS", "PeakQ", basin, 1));
  EXPECT_GT(Get("BYPASS", "Volume", basin, 1), 0);
}

TEST_F(ScsRecords, BadBasinsAndStormData) {
  corvex::EngineLock lock;
  const int32_t basin = Point(1);
  struct Case {
    std::vector<std::pair<const char *, double>> fields;
    int message;
  };
  const Case cases[] = {
      {{{"PreDevArea", 10}, {"PreDevTc", 1}, {"PreDevCCn", 10}}, 651},
      {{{"PreDevArea", 10}, {"PreDevTc", 0.07}, {"PreDevCCn", 60}}, 656},
      {{{"ByPassArea", 10}, {"ByPassTc", 1}, {"ByPassCCn", 5}}, 652},
      {{{"ByPassArea", 10}, {"ByPassTc", 0}, {"ByPassCCn", 60}}, 657},
      {{{"DevArea", 10}, {"DevTc", 1}, {"DevCCn", 0}}, 653},
      {{{"DevArea", 10}, {"DevTc", 0.05}, {"DevCCn", 80}}, 658},
  };
  for (const Case &c : cases) {
    Put("BASIN", {{"PreDevArea", 0}, {"ByPassArea", 0}, {"DevArea", 10}, {"DevTc", 1},
                  {"DevCCn", 80}},
        basin, 1, 1);
    Put("BASIN", c.fields, basin, 1, 1);
    FakeHost::Get().Reset();
    EXPECT_EQ(scs_BasinHydrograph(basin), 1) << c.message;
    ASSERT_EQ(FakeHost::Get().intMessages.size(), 1u) << c.message;
    EXPECT_EQ(FakeHost::Get().intMessages[0], std::pair(c.message, 0));
  }
  // A 72-hour storm without its files: 650.
  settings_Groups()->drainage.stormDuration = 72;
  FakeHost::Get().Reset();
  EXPECT_EQ(scs_BasinHydrograph(basin), 1);
  ASSERT_EQ(FakeHost::Get().intMessages.size(), 1u);
  EXPECT_EQ(FakeHost::Get().intMessages[0], std::pair(650, 0));
  // No storms.
  std::fill(std::begin(settings_Groups()->drainage.returnPeriods),
            std::end(settings_Groups()->drainage.returnPeriods), 0);
  EXPECT_EQ(scs_BasinHydrograph(basin), 1);
  EXPECT_EQ(scs_BasinHydrographs(basin), 1);
}

TEST_F(ScsRecords, RoutingTwoSourcesIntoAPond) {
  corvex::EngineLock lock;
  const int32_t pond = Point(1);
  Put("POND", {{"NumStorms", 0}}, pond, 1, 1);
  Source(2, 10, {0, 10, 0});
  Source(3, 5, {0, 4, 8, 4, 0});
  Reach({1, 2}, 0, 0);
  Reach({1, 3}, 0, 0);
  EXPECT_EQ(hydro_RouteStreams(pond), 2);
  EXPECT_EQ(Get("POND", "NumStorms", pond), 1);
  // 0, 10, 0 at 10 minutes sampled every 5 (0 5 10 5 0) plus 0 4 8 4 0, covering 30 minutes.
  EXPECT_EQ(Get("PONDHYDRO", "Interval", pond, 1), 5);
  ASSERT_EQ(Get("PONDHYDRO", "NumValues", pond, 1), 7);
  const double expected[] = {0, 9, 18, 9, 0, 0, 0};
  for (int j = 0; j < 7; ++j)
    EXPECT_NEAR(Get("Qpond0", "Q", pond, j + 1), expected[j], 1e-9) << j;
  EXPECT_EQ(Get("PONDHYDRO", "PeakQ", pond, 1), 18);
  EXPECT_EQ(Get("PONDHYDRO", "PeakTime", pond, 1), 10);
  EXPECT_NEAR(Get("PONDHYDRO", "TotalVol", pond, 1), 5 * (9 + 27 + 27 + 9) / 2.0, 1e-9);
  EXPECT_EQ(Get("PONDHYDRO", "Year", pond, 1), 5);
}

TEST_F(ScsRecords, RoutingFailuresAndAMissingInterval) {
  corvex::EngineLock lock;
  const int32_t pond = Point(1);
  Put("POND", {{"NumStorms", 0}}, pond, 1, 1);
  const int32_t source = Source(2, 5, {0, 10, 0});
  const int32_t reach = Reach({1, 2}, 60, 0.2); // C0 -0.188
  FakeHost::Get().Reset();
  EXPECT_EQ(hydro_RouteStreams(pond), 1);
  ASSERT_EQ(FakeHost::Get().textLines.size(), 1u);
  EXPECT_EQ(FakeHost::Get().textLines[0], "*** Invalid K and/or X parameters");
  EXPECT_EQ(Get("PONDHYDRO", "NumValues", pond, 1), 0);
  // An interval of 0 passes the storm over.
  Put("REACH", {{"k", 30}, {"x", 0.2}}, reach, 1, 2);
  Put("BASINHYDRO", {{"Interval", 0}}, source, 12);
  FakeHost::Get().Reset();
  EXPECT_EQ(hydro_RouteStreams(pond), 1);
  EXPECT_TRUE(FakeHost::Get().textLines.empty());
  EXPECT_EQ(Get("PONDHYDRO", "NumValues", pond, 1), 0);
  // Routed with k 30, x 0.2 at 10 minutes: O1 = C0 x 10 = -0.34483.
  Put("BASINHYDRO", {{"Interval", 10}}, source, 12);
  EXPECT_EQ(hydro_RouteStreams(pond), 1);
  EXPECT_NEAR(Get("Qpond0", "Q", pond, 2), -0.344828, 1e-6);
  EXPECT_NEAR(Get("Qpond0", "Q", pond, 3), 0.655172 * -0.344828 + 0.379310 * 10, 1e-5);
}

} // namespace
