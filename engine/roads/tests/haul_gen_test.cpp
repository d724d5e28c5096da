// Mass-haul ordinates from given volumes: factoring, totals, cross haul, haul volumes, the
// replay of items; balancing a loop and the haul reports; visibility in the mass-haul view.
#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "core/runtime/host.h"
#include "core/runtime/ini.h"
#include "core/runtime/settings.h"
#include "corvex.h"
#include "edit/tests/edit_project.h"
#include "roads/alignments.h"
#include "roads/haul.h"
#include "roads/haul_gen.h"
#include "roads/module_blocks.h"
#include "roads/tests/xs_design_fixture.h"
#include "roads/road.h"
#include "roads/view_lists.h"
#include "suite_testing/failing_alloc.h"
#include "testing/engine_fixture.h"
#include "testing/fake_host.h"

using corvex::testing::CurrentProject;
using corvex::testing::FakeHost;
using editrecs::Pline;

namespace {

std::vector<double> Ys(const Wendrel *w) {
  std::vector<double> y;
  for (const WendrelNode *n = w ? w->first : nullptr; n; n = n->next)
    y.push_back(n->point.y);
  return y;
}

std::vector<HaulPt> Points(const Wendrel *w) { return haul_ReadCurve(w); }

void ExpectYs(const Wendrel *w, std::vector<double> want) {
  const std::vector<double> got = Ys(w);
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t k = 0; k < want.size(); ++k)
    EXPECT_NEAR(got[k], want[k], 1e-6) << "node " << k;
}

std::vector<Wendrel *> View33() {
  int list = -1;
  if (!dn_roads_FindViewList(corvex::kRoadViewMassHaul, &list))
    return {};
  return corvex::CurrentBlock<RoadViewState>(corvex::kRoadViewBlock)
      ->lists[static_cast<std::size_t>(list)]
      .wendrels;
}

Wendrel Curve(std::vector<HaulPt> pts) {
  Wendrel w;
  WDRL_InitializeWendrel(&w);
  haul_WriteCurve(&w, pts);
  return w;
}

TEST(HaulCurves, SumsRepeatStepsAndCountZeroOutsideACurve) {
  Wendrel a = Curve({{0, 0}, {100, 0}, {100, 10}, {200, 10}});
  Wendrel b = Curve({{50, 5}, {100.00005, 5}, {150, 5}});
  Wendrel c = Curve({{7, 7}});
  c.color = 4;
  ASSERT_EQ(haul_AddOrdinates(&a, &b, &c, 1), 1);
  const std::vector<HaulPt> sum = haul_ReadCurve(&c);
  const double want[][2] = {{0, 0}, {50, 5}, {100, 5}, {100, 15}, {150, 15}, {200, 10}};
  ASSERT_EQ(sum.size(), std::size(want));
  for (std::size_t k = 0; k < sum.size(); ++k) {
    EXPECT_NEAR(sum[k].x, want[k][0], 1e-9) << k;
    EXPECT_NEAR(sum[k].y, want[k][1], 1e-9) << k;
  }
  EXPECT_EQ(c.color, 4);
  ASSERT_EQ(haul_AddOrdinates(&a, &b, &c, 0), 1); // a - b
  EXPECT_NEAR(haul_ReadCurve(&c)[1].y, -5, 1e-9);
  EXPECT_EQ(haul_AddOrdinates(&a, nullptr, &c, 1), 0);
  // Inserting in x order; a point on a neighbour is not inserted.
  EXPECT_EQ(haul_InsertOrdinatePoint(&a, 50, 3), 1);
  EXPECT_EQ(haul_InsertOrdinatePoint(&a, 50.00005, 3), 0);
  EXPECT_EQ(haul_ReadCurve(&a)[1].x, 50);
  for (Wendrel *w : {&a, &b, &c})
    WDRL_DeleteWendrel(w);
}

class MassHaulGen : public ::testing::Test {
protected:
  void SetUp() override {
    FakeHost::Get().Reset();
    int32_t error = 0;
    ASSERT_EQ(DN_SaveHal(0, Pline({{0, 0}, {0, 1000}}), "CL", &hal_, &error), 0);
    int32_t saved = 0;
    ASSERT_EQ(DN_SaveRoad("Main", "", hal_, &saved, &road_), 0);
    const struct {
      double factor;
      int keptApart;
      const char *name;
    } materials[] = {{1.0, 0, "Base"},  {1.0, 0, "Earth"},  {0.8, 0, "Rock"},
                     {1.25, 0, "Clay"}, {1.0, 1, "Topsoil"}};
    for (const auto &m : materials) {
      int32_t index = -1;
      ASSERT_EQ(DN_SaveMaterial(m.factor, m.keptApart, 0, 0, m.name, &index, &error), 0);
    }
    int32_t phase = -1;
    ASSERT_EQ(DN_SavePhase(0, 3, 2, "Stage", &phase, &error), 0);
    ASSERT_EQ(haul_SaveMassHaul(road_, -1, 100, &m_, &error), 1);
    factor_ = settings_Current()->volumeFactor;
  }
  // Cumulative volumes at lengths 100 and 200 (the first point starts at 0).
  void Give(int material, double v100, double v200) {
    ASSERT_EQ(DN_AddPtToMaterialOrdinate(100, 0, v100 * factor_, road_, -1, material, 0), 0);
    ASSERT_EQ(DN_AddPtToMaterialOrdinate(200, 100, v200 * factor_, road_, -1, material, 0), 0);
  }
  Wendrel *Line(int material, int which) {
    int32_t position = -1, flag = 0;
    Wendrel *lines = nullptr;
    if (DN_GetOrdinate(road_, -1, material, &position, &flag, &lines) != 0 || !lines)
      return nullptr;
    return &lines[which];
  }
  MassHaul &M() { return road_Get()->roads[static_cast<std::size_t>(road_)].massHauls[0]; }
  // The five materials of the first item.
  void GiveAll() {
    Give(0, 60, 90);
    Give(1, 100, 300);
    Give(2, 50, 150);
    Give(3, 40, 100);
    Give(4, 20, 70);
    int h = -1, f = -1;
    int32_t error = 0;
    ASSERT_EQ(haul_SaveHaulMaterial(road_, 1, 0, &h, &error), 1);
    ASSERT_EQ(haul_SaveHaulFactor(road_, h, 100, 10, 20, 1, &f, &error), 1);
  }

  CurrentProject project_;
  int32_t hal_ = -1, road_ = -1;
  int m_ = -1;
  double factor_ = 1;
};

TEST_F(MassHaulGen, OrdinatesFactorsTotalsCrossHaulAndAHaulVolume) {
  GiveAll();
  ExpectYs(Line(0, 0), {0, -60, -90});
  ASSERT_EQ(DN_EditMassOrdLines(road_, 0), 0);
  ExpectYs(Line(0, 3), {0, -60, -90});
  // Swell then shrink after the factor's station: 200 x 1.2 x 0.9 = 216.
  ExpectYs(Line(1, 2), {0, 100, 316});
  ExpectYs(Line(2, 2), {0, 40, 120});
  ExpectYs(Line(3, 2), {0, 50, 125});
  MassHaul &m = M();
  ExpectYs(m.lines[kMassOrdinate].get(), {0, 130, 471});
  ExpectYs(m.lines[kKeptApartOrdinate].get(), {0, 20, 70});
  const std::vector<HaulPt> cross = Points(m.lines[kFactoredCrossHaul].get());
  ASSERT_EQ(cross.size(), 5u);
  const double want[5][2] = {{0, 0}, {100, 60}, {200, 30}, {200, 0}, {0, 0}};
  for (int k = 0; k < 5; ++k) {
    EXPECT_NEAR(cross[static_cast<std::size_t>(k)].x, want[k][0], 1e-9);
    EXPECT_NEAR(cross[static_cast<std::size_t>(k)].y, want[k][1], 1e-9);
  }
  // The mass ordinate is shown, with its header kept while its nodes are rebuilt.
  Wendrel *mass = m.lines[kMassOrdinate].get();
  EXPECT_EQ(View33(), std::vector<Wendrel *>{mass});

  // A factor 0.00005 away replaces the old one.
  int f = -1;
  int32_t error = 0;
  ASSERT_EQ(haul_SaveHaulFactor(road_, 0, 100.00005, 5, 5, 1, &f, &error), 1);
  EXPECT_EQ(haul_NumberHaulFactors(road_, 0), 1);
  ASSERT_EQ(DN_EditMassOrdLines(road_, 0), 0);
  ExpectYs(Line(1, 2), {0, 100, 299.5});
  EXPECT_EQ(M().lines[kMassOrdinate].get(), mass);

  // A haul volume of 10 at 150, haul length 0: spread over 0.002.
  const double v[3] = {0, 10, 0};
  const int32_t refs[2] = {-1, -1};
  int hv = -1;
  ASSERT_EQ(haul_SaveHaulVolume(road_, m_, 0, 1, 150, 1, v, corvex::kRoadUnset, refs, 0, &hv,
                                &error),
            1);
  ASSERT_EQ(DN_EditMassOrdLines(road_, 0), 0);
  const std::vector<HaulPt> w3 = Points(Line(1, 3));
  ASSERT_EQ(w3.size(), 5u);
  EXPECT_NEAR(w3[1].y, 100, 1e-9);
  EXPECT_NEAR(w3[2].x, 150, 1e-9);
  EXPECT_NEAR(w3[2].y, 199.75, 1e-9);
  EXPECT_NEAR(w3[3].x, 150.002, 1e-9);
  EXPECT_NEAR(w3[3].y, 100 + 199.5 * 0.50002 + 10, 1e-9);
  EXPECT_NEAR(w3[4].y, 309.5, 1e-9);
  EXPECT_NEAR(Ys(M().lines[kMassOrdinate].get()).back(), 464.5, 1e-9);
  // Replaying again gives the same, the item kept once.
  ASSERT_EQ(DN_EditMassOrdLines(road_, 0), 0);
  EXPECT_NEAR(Ys(M().lines[kMassOrdinate].get()).back(), 464.5, 1e-9);
  EXPECT_EQ(M().items.size(), 1u);
}

TEST_F(MassHaulGen, PointsNeedAMassHaulAndTheVolumeFactor) {
  EXPECT_EQ(DN_AddPtToMaterialOrdinate(100, 0, 5, road_, 0, 1, 0), -1); // no mass haul
  settings_Current()->volumeFactor = 0.0005;
  ASSERT_EQ(DN_AddPtToMaterialOrdinate(100, 0, 5, road_, -1, 1, 1), 0);
  ExpectYs(Line(1, 1), {0, 0}); // the volume counts 0, the point stays
  int32_t position = 7, flag = 7;
  Wendrel *lines = reinterpret_cast<Wendrel *>(&flag);
  EXPECT_EQ(DN_GetOrdinate(road_, -1, 3, &position, &flag, &lines), -1);
  EXPECT_EQ(position, -1);
  EXPECT_EQ(lines, nullptr);
  EXPECT_EQ(DN_GetOrdinate(road_, -1, 1, &position, &flag, &lines), 0);
  EXPECT_EQ(position, 0);
  EXPECT_EQ(lines + 1, Line(1, 1));
  // An ordinate before its first point has no Wendrels.
  int index = -1;
  int32_t error = 0;
  ASSERT_EQ(haul_AddOrdinate(road_, m_, 2, 0, &index, &error), 1);
  EXPECT_EQ(DN_GetOrdinate(road_, -1, 2, &position, &flag, &lines), 0);
  EXPECT_EQ(position, 1);
  EXPECT_EQ(lines, nullptr);
}

TEST_F(MassHaulGen, OpenMakesOnlyTheAllPhasesMassHaulWithoutTemplatePhases) {
  ASSERT_EQ(haul_DeleteMassHaul(road_, m_), 1);
  ASSERT_EQ(DN_OpenMassHauls(road_), 0);
  ASSERT_EQ(haul_NumberMassHauls(road_), 1);
  int phase = 0, o = 0, v0 = 0, v1 = 0, ranges = 0, balances = 0;
  double percentage = 0;
  haul_GetMassHaul(road_, 0, &phase, &percentage, &o, &v0, &v1, &ranges, &balances);
  EXPECT_EQ(phase, -1);
  EXPECT_EQ(percentage, 100);
  ASSERT_EQ(DN_OpenMassHauls(road_), 0);
  EXPECT_EQ(haul_NumberMassHauls(road_), 1);
}

TEST_F(MassHaulGen, ReplayKeepsTheOrderAndAVolumeWithoutItsOrdinate) {
  GiveAll();
  const int32_t refs[2] = {-1, -1};
  int32_t error = 0;
  int hv = -1;
  // Material 3 first, then one for a material with no ordinate yet, then material 1.
  const double a[3] = {0, 5, 50}, b[3] = {0, 7, 0}, c[3] = {0, 1, 0};
  ASSERT_EQ(haul_SaveHaulVolume(road_, m_, 0, 3, 120, 1, a, corvex::kRoadUnset, refs, 0, &hv,
                                &error),
            1);
  ASSERT_EQ(haul_SaveHaulVolume(road_, m_, 1, 0, 50, 1, c, corvex::kRoadUnset, refs, 0, &hv,
                                &error),
            1);
  int32_t missing = -1;
  ASSERT_EQ(DN_SaveMaterial(1, 0, 0, 0, "Later", &missing, &error), 0);
  ASSERT_EQ(haul_SaveHaulVolume(road_, m_, 0, missing, 60, 1, b, corvex::kRoadUnset, refs, 0,
                                &hv, &error),
            1);
  ASSERT_EQ(DN_EditMassOrdLines(road_, 0), 0);
  ASSERT_EQ(M().items.size(), 3u);
  // The earlier station took list position 0; the items still name the same volumes.
  EXPECT_EQ(M().items[0].kind, 0);
  EXPECT_EQ(M().items[0].value, 1);
  EXPECT_EQ(M().items[1].kind, 1);
  EXPECT_EQ(M().items[2].value, 0);
  // Material 3 spread over 120..170: at 200 the whole 5.
  EXPECT_NEAR(Ys(Line(3, 3)).back(), 130, 1e-9);
  // The list-1 volume goes in negative.
  EXPECT_NEAR(Ys(Line(0, 3)).back(), -91, 1e-9);
  // The missing material's volume waits for its ordinate, then counts.
  ASSERT_EQ(DN_AddPtToMaterialOrdinate(100, 0, 0, road_, -1, missing, 0), 0);
  ASSERT_EQ(DN_AddPtToMaterialOrdinate(200, 100, 0, road_, -1, missing, 0), 0);
  ASSERT_EQ(DN_EditMassOrdLines(road_, 0), 0);
  EXPECT_NEAR(Ys(Line(missing, 3)).back(), 7, 1e-9);
  EXPECT_EQ(M().items.size(), 3u);
}

// A triangle 0 at 0, 300 at 150, 0 at 300: material 1 rises, material 0 falls.
class Balancing : public MassHaulGen {
protected:
  void SetUp() override {
    MassHaulGen::SetUp();
    if (HasFatalFailure())
      return;
    AddLine(1, {{0, 0}, {150, 300}, {300, 300}});
    AddLine(0, {{0, 0}, {150, 0}, {300, 300}});
    ASSERT_EQ(DN_EditMassOrdLines(road_, 0), 0);
  }
  void AddLine(int material, std::vector<HaulPt> pts) {
    for (std::size_t k = 0; k < pts.size(); ++k)
      ASSERT_EQ(DN_AddPtToMaterialOrdinate(pts[k].x, k ? pts[k - 1].x : 0,
                                           pts[k].y * factor_, road_, -1, material, 0),
                0);
  }
  void Ranges(std::vector<double> r) {
    for (double d : r) {
      int32_t range = -1;
      ASSERT_EQ(DN_SaveHaulRange(d, road_, -1, &range), 0);
    }
  }
};

TEST_F(Balancing, ATriangleLoopGetsTwoClassesAndIsFlattened) {
  EXPECT_EQ(DN_BalanceHaul(150, 0, road_, m_, -1, 0, 0), -1); // no haul ranges
  int32_t range = -1;
  ASSERT_EQ(DN_SaveHaulRange(500, road_, -1, &range), 0);
  ASSERT_EQ(DN_SaveHaulRange(100, road_, -1, &range), 0);
  EXPECT_EQ(DN_BalanceHaul(150, 0, road_, m_, -1, 1, 0), -1); // mode 1
  EXPECT_EQ(DN_BalanceHaul(10, 0, road_, m_, -1, 0, 0), -1);  // nearest the first node
  ASSERT_EQ(DN_BalanceHaul(140, 0, road_, m_, -1, 0, 0), 0);
  ASSERT_EQ(M().balances.size(), 1u);
  const HaulBalance &b = M().balances[0];
  EXPECT_EQ(b.station, 150);
  EXPECT_EQ(b.limit, 300);
  EXPECT_EQ(b.kind, 1);
  ASSERT_EQ(b.volumes.size(), 2u);
  const struct {
    double cls, hauled, distance, cutLow, cutHigh, fillLow, fillHigh;
  } want[] = {{100, 100, 50, 100, 150, 150, 200}, {500, 200, 200, 0, 100, 200, 300}};
  for (int k = 0; k < 2; ++k) {
    const BalanceVolume &v = b.volumes[static_cast<std::size_t>(k)];
    SCOPED_TRACE(k);
    EXPECT_NEAR(v.classDistance, want[k].cls, 1e-9);
    EXPECT_NEAR(v.hauled, want[k].hauled, 1e-9);
    EXPECT_NEAR(v.haulDistance, want[k].distance, 1e-9);
    EXPECT_NEAR(v.cutLow, want[k].cutLow, 1e-9);
    EXPECT_NEAR(v.cutHigh, want[k].cutHigh, 1e-9);
    EXPECT_NEAR(v.fillLow, want[k].fillLow, 1e-9);
    EXPECT_NEAR(v.fillHigh, want[k].fillHigh, 1e-9);
    EXPECT_NEAR(v.cut, want[k].hauled, 1e-9);
    EXPECT_NEAR(v.fill, -want[k].hauled, 1e-9);
    ASSERT_NE(v.classLine.get(), nullptr);
    EXPECT_EQ(v.classLine.get()->index, -2);
    EXPECT_NEAR(v.classLine.get()->first->point.z, want[k].distance, 1e-9);
    EXPECT_NEAR(v.classLine.get()->last->point.z, want[k].hauled, 1e-9);
  }
  EXPECT_NEAR(b.cutTotal, 300, 1e-9);
  EXPECT_NEAR(b.fillTotal, 300, 1e-9);
  for (const HaulPt &p : Points(M().lines[kMassOrdinate].get()))
    EXPECT_NEAR(p.y, 0, 1e-9) << p.x;
  EXPECT_NEAR(Points(M().lines[kMassOrdinate].get()).back().x, 300, 1e-9);
  // Nothing left to balance there; the same point again is refused.
  EXPECT_EQ(DN_BalanceHaul(150, 0, road_, m_, -1, 0, 0), -1);

  // Rebuilt without the replay: the same turning point again needs replace.
  ASSERT_EQ(haul_FactorOrdinates(road_), 1);
  ASSERT_EQ(haul_BuildTotalOrdinates(road_, -1), 1);
  EXPECT_EQ(haul_BalanceRange(road_, m_, -1, 0, 150, 0), 0);
  EXPECT_EQ(M().balances[0].volumes.size(), 2u);
  // Replay rebalances it from the rebuilt ordinates.
  ASSERT_EQ(DN_EditMassOrdLines(road_, 0), 0);
  ASSERT_EQ(M().balances.size(), 1u);
  EXPECT_EQ(M().balances[0].volumes.size(), 2u);
  EXPECT_EQ(M().items.size(), 1u);

  // Reports: the whole loop and the class of range 100.
  double values[13] = {};
  int32_t kind = 0, sigpts = 0;
  auto total = [&](int selector, int mode) {
    return DN_BalanceTotalData(road_, m_, selector, -1, mode, 0, &values[0], &values[1],
                               &values[2], &values[3], &values[4], &values[5], &values[6],
                               &values[7], &values[8], &values[9], &values[10], &values[11],
                               &values[12], &kind, &sigpts);
  };
  ASSERT_EQ(total(0, 0), 0);
  EXPECT_NEAR(values[0], 0, 1e-9);    // cut lower
  EXPECT_NEAR(values[1], 150, 1e-9);  // cut upper
  EXPECT_NEAR(values[3], 300, 1e-9);  // fill upper
  EXPECT_NEAR(values[4], 300, 1e-9);  // cut
  EXPECT_NEAR(values[9], 300, 1e-9);  // hauled
  // (100 x 50 + 200 x 200) / 300
  EXPECT_NEAR(values[11], 150, 1e-9);
  EXPECT_EQ(kind, 1);
  ASSERT_EQ(total(0, 2), 0);
  EXPECT_NEAR(values[10], 100, 1e-9);
  EXPECT_NEAR(values[9], 100, 1e-9);
  EXPECT_EQ(total(5, 2), -1);

  // Closing frees the computed data and keeps the balance and the ranges.
  ASSERT_EQ(DN_CloseMassHauls(road_), 0);
  EXPECT_TRUE(M().ordinates.empty());
  EXPECT_EQ(M().lines[kMassOrdinate].get(), nullptr);
  ASSERT_EQ(M().balances.size(), 1u);
  EXPECT_TRUE(M().balances[0].volumes.empty());
  EXPECT_EQ(M().ranges.size(), 2u);
  EXPECT_TRUE(View33().empty());
}

TEST_F(Balancing, BarriersKeepTheLoopOnTheirSide) {
  Ranges({100, 500});
  int32_t sigpt = -1;
  // A named haul barrier (sub-kind 2) at 120: the loop above 240, 60 wide, is one class.
  ASSERT_EQ(DN_SaveSigpt(120, road_, 0, 0, 0, 3, 2, 0, "Bridge", &sigpt), 0);
  ASSERT_EQ(DN_BalanceHaul(150, 0, road_, m_, -1, 0, 0), 0);
  {
    const HaulBalance &b = M().balances[0];
    ASSERT_EQ(b.volumes.size(), 1u);
    const BalanceVolume &v = b.volumes[0];
    EXPECT_NEAR(v.cutLow, 120, 1e-9);
    EXPECT_NEAR(v.fillHigh, 180, 1e-9);
    EXPECT_NEAR(v.hauled, 60, 1e-9);
    EXPECT_NEAR(v.haulDistance, 30, 1e-9);
  }
  ASSERT_EQ(DN_DeleteHaulBalance(road_, -1, 0), 0);
  ASSERT_EQ(DN_EditMassOrdLines(road_, 0), 0);
  // At 250 on the other side: the level is 100 there; class 100 and the rest down to it.
  ASSERT_EQ(DN_DeleteSigpt(road_, sigpt), 0);
  ASSERT_EQ(DN_SaveSigpt(250, road_, 0, 0, 0, 3, 2, 0, "Bridge", &sigpt), 0);
  ASSERT_EQ(DN_BalanceHaul(150, 0, road_, m_, -1, 0, 0), 0);
  {
    const HaulBalance &b = M().balances[0];
    ASSERT_EQ(b.volumes.size(), 2u);
    EXPECT_NEAR(b.volumes[1].cutLow, 50, 1e-9);
    EXPECT_NEAR(b.volumes[1].fillHigh, 250, 1e-9);
    EXPECT_NEAR(b.volumes[1].hauled, 100, 1e-9);
  }
  ASSERT_EQ(DN_DeleteHaulBalance(road_, -1, 0), 0);
  ASSERT_EQ(DN_DeleteSigpt(road_, sigpt), 0);
  ASSERT_EQ(DN_EditMassOrdLines(road_, 0), 0);
  // A crest inside a barrier skip cannot be balanced.
  int32_t skip = -1, error = 0;
  ASSERT_EQ(DN_SaveSkip(140, 160, road_, 0, 0, "Deck", &skip, &error), 0);
  ASSERT_EQ(DN_SaveSigpt(140, road_, 0, skip, 0, 0, 2, 0, "", &sigpt), 0);
  EXPECT_EQ(DN_BalanceHaul(150, 0, road_, m_, -1, 0, 0), -1);
  EXPECT_TRUE(M().balances.empty());
}

TEST_F(Balancing, ALoopStraddlingZeroStopsAtZero) {
  Ranges({50, 1000});
  // Material 0 falls on to -150 at 450: the troughs are 0 at 0 and -150 at 450.
  AddLine(0, {{450, 450}});
  AddLine(1, {{450, 300}});
  ASSERT_EQ(DN_EditMassOrdLines(road_, 0), 0);
  ExpectYs(M().lines[kMassOrdinate].get(), {0, 300, 0, -150});
  ASSERT_EQ(DN_BalanceHaul(150, 0, road_, m_, -1, 0, 0), 0);
  const HaulBalance &b = M().balances[0];
  ASSERT_EQ(b.volumes.size(), 2u);
  EXPECT_NEAR(b.volumes[1].cutLow, 0, 1e-9);
  EXPECT_NEAR(b.volumes[1].fillHigh, 300, 1e-9);
  EXPECT_NEAR(b.volumes[0].hauled + b.volumes[1].hauled, 300, 1e-9);
}

// Earth with a fill list: W2 0, 120, 140 and W1 0, -20, -140 make W3 0, 100, 0. The cut
// side 0-100 takes 120 of cut and 20 of fill, the fill side 100-200 20 and 120: cut 140,
// fill -140, 100 hauled and 20 + 20 placed across the sections. The fill list starts at 100
// (its ordinate was made by the cut list) and counts 0 before it, as in W3.
TEST_F(MassHaulGen, AMaterialWithAFillListSplitsItsCutFillAndCrossVolume) {
  const double cut[] = {120, 140}, fill[] = {20, 140};
  for (int k = 0; k < 2; ++k) {
    const double x = 100.0 * (k + 1);
    ASSERT_EQ(DN_AddPtToMaterialOrdinate(x, x - 100, cut[k] * factor_, road_, -1, 1, 0), 0);
    ASSERT_EQ(haul_AddPtToMaterialOrdinate(road_, -1, 1, 1, 1, x, x - 100, fill[k] * factor_),
              1);
  }
  ASSERT_EQ(DN_EditMassOrdLines(road_, 0), 0);
  ExpectYs(Line(1, 3), {0, 100, 0});
  int32_t range = -1;
  ASSERT_EQ(DN_SaveHaulRange(500, road_, -1, &range), 0);
  ASSERT_EQ(haul_BalanceRange(road_, m_, 1, 0, 100, 0), 1);
  ASSERT_EQ(M().balances.size(), 1u);
  ASSERT_EQ(M().balances[0].volumes.size(), 1u);
  const BalanceVolume &v = M().balances[0].volumes[0];
  EXPECT_NEAR(v.hauled, 100, 1e-9);
  EXPECT_NEAR(v.haulDistance, 100, 1e-9);
  EXPECT_NEAR(v.cut, 140, 1e-9);
  EXPECT_NEAR(v.fill, -140, 1e-9);
  EXPECT_NEAR(v.crossHaul, 40, 1e-9);
  EXPECT_NEAR(M().balances[0].cutTotal, 140, 1e-9);
  ExpectYs(Line(1, 3), {0, 0});
}

// A crest of 300 at 150 whose next trough, after a flat 300.00009 at 160, is 299.99995 at 170:
// that trough lies within 0.0001 of the crest, so the crest has no loop and is refused. The
// crest of 500 at 300 balances down to the trough: the loop 170 to 360.000015 (500 falling to
// 0 over 150), hauled 200.00005 between the centroids 235 and 330.0000075.
TEST_F(MassHaulGen, ATroughAtTheCrestsLevelLeavesItNoLoop) {
  const HaulPt pts[] = {{150, 300}, {160, 300.00009}, {170, 299.99995}, {300, 500}, {450, 0}};
  double previous = 0;
  for (const HaulPt &p : pts) {
    ASSERT_EQ(DN_AddPtToMaterialOrdinate(p.x, previous, p.y * factor_, road_, -1, 1, 0), 0);
    previous = p.x;
  }
  ASSERT_EQ(DN_EditMassOrdLines(road_, 0), 0);
  int32_t range = -1;
  ASSERT_EQ(DN_SaveHaulRange(500, road_, -1, &range), 0);
  EXPECT_EQ(haul_BalanceRange(road_, m_, -1, 0, 150, 0), 0);
  EXPECT_TRUE(M().balances.empty());
  ExpectYs(M().lines[kMassOrdinate].get(), {0, 300, 300.00009, 299.99995, 500, 0});
  ASSERT_EQ(haul_BalanceRange(road_, m_, -1, 0, 300, 0), 1);
  ASSERT_EQ(M().balances.size(), 1u);
  ASSERT_EQ(M().balances[0].volumes.size(), 1u);
  const BalanceVolume &v = M().balances[0].volumes[0];
  EXPECT_NEAR(v.cutLow, 170, 1e-6);
  EXPECT_NEAR(v.fillHigh, 360.000015, 1e-6);
  EXPECT_NEAR(v.hauled, 200.00005, 1e-6);
  EXPECT_NEAR(v.haulDistance, 95.0000075, 1e-6);
}

TEST_F(Balancing, BalanceAllAndVisibility) {
  Ranges({100, 500});
  ASSERT_EQ(DN_BalanceHaul(0, 0, road_, m_, -1, 2, 0), 0);
  ASSERT_EQ(M().balances.size(), 1u);
  EXPECT_EQ(M().balances[0].volumes.size(), 2u);
  // Shown: the mass ordinate, the two outlines at their class positions, the two lines.
  EXPECT_EQ(View33().size(), 5u);
  ASSERT_EQ(DN_SetMassHaulVisibility(road_, m_, 1, 0, 0), 0);
  EXPECT_TRUE(View33().empty());
  ASSERT_EQ(DN_SetMassHaulVisibility(road_, m_, 5, 0, 1), 0);
  const std::vector<Wendrel *> shown = View33();
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0], M().balances[0].volumes[1].classOutline.get()); // each at the front
  ASSERT_EQ(DN_SetMassHaulVisibility(road_, m_, 0, 0, 1), 0);
  // Every W3, the cross haul, the kept-apart and mass ordinates join them.
  EXPECT_EQ(View33().size(), 4u + 2u + 1u + 1u + 1u);
  EXPECT_EQ(DN_SetMassHaulVisibility(road_, 9, 0, 0, 1), 0); // always 0
}

TEST_F(Balancing, BalanceAllStoppedByTheHostKeepsWhatItStored) {
  Ranges({100, 500});
  // A second loop: 0 at 300, 300 at 450, 0 at 600.
  AddLine(1, {{450, 600}, {600, 600}});
  AddLine(0, {{450, 300}, {600, 600}});
  ASSERT_EQ(DN_EditMassOrdLines(road_, 0), 0);
  ExpectYs(M().lines[kMassOrdinate].get(), {0, 300, 0, 300, 0});
  // Three polls walk the first pass, the fourth starts balancing the first loop, the fifth
  // stops it after its first class.
  FakeHost::Get().abortAfterPolls = 5;
  host_ResetThrottle();
  const int every = ini_SetEscCount(0);
  EXPECT_EQ(DN_BalanceHaul(0, 0, road_, m_, -1, 2, 0), 0);
  ini_SetEscCount(every);
  ASSERT_EQ(M().balances.size(), 1u);
  EXPECT_EQ(M().balances[0].station, 150);
  EXPECT_EQ(M().balances[0].volumes.size(), 1u);
  // Without the stop the rest is balanced.
  FakeHost::Get().abortAfterPolls = 0;
  ASSERT_EQ(DN_BalanceHaul(0, 0, road_, m_, -1, 2, 0), 0);
  // The rest of the first loop beyond class 100, then the second loop.
  ASSERT_EQ(M().balances.size(), 3u);
  EXPECT_EQ(M().balances[1].station, 100);
  EXPECT_EQ(M().balances[2].station, 450);
  EXPECT_EQ(M().balances[2].volumes.size(), 2u);
  for (const HaulPt &p : Points(M().lines[kMassOrdinate].get()))
    EXPECT_NEAR(p.y, 0, 1e-9);
}

TEST_F(Balancing, PlottedOrdinatesAreNamedByPhaseAndMaterial) {
  int m = -1;
  int32_t error = 0;
  ASSERT_EQ(haul_SaveMassHaul(road_, 0, 100, &m, &error), 1);
  ASSERT_EQ(DN_AddPtToMaterialOrdinate(100, 0, 5, road_, 0, 2, 0), 0);
  ASSERT_EQ(DN_EditMassOrdLines(road_, 0), 0);
  const int32_t last = haul_PlotOrdinates(road_, 0);
  ASSERT_GT(last, 0);
  char name[64] = {};
  ASSERT_EQ(DN_GetRecName(last, 64, name), 0);
  EXPECT_STREQ(name, "Stage - mass ordinate ");
  ASSERT_EQ(DN_GetRecName(last - 1, 64, name), 0);
  EXPECT_STREQ(name, "Stage - Rock ");
  ASSERT_EQ(DN_GetRecName(last - 2, 64, name), 0);
  EXPECT_STREQ(name, "mass ordinate");
}

TEST_F(Balancing, ReportOfATotalBalanceWithAHaulVolumeBeyondItsCut) {
  Ranges({500});
  ASSERT_EQ(DN_BalanceHaul(150, 0, road_, m_, -1, 0, 0), 0);
  // A list-0 haul volume of 900 over 0..300 made after the balance does not count in it.
  const double v[3] = {0, 900, 300};
  const int32_t refs[2] = {-1, -1};
  int hv = -1;
  int32_t error = 0;
  ASSERT_EQ(haul_SaveHaulVolume(road_, m_, 0, 1, 0, 1, v, corvex::kRoadUnset, refs, 0, &hv,
                                &error),
            1);
  HaulReport r;
  ASSERT_EQ(haul_BalanceReportData(road_, m_, 0, -1, 0, &r), 1);
  EXPECT_NEAR(r.volume0, 0, 1e-9);
  EXPECT_NEAR(r.cut, 300, 1e-9);
  // Moved before the balance in the item list, it counts: 900 > 300 reports cut 0.
  MassHaul &m = M();
  std::swap(m.items[0], m.items[1]);
  ASSERT_EQ(haul_BalanceReportData(road_, m_, 0, -1, 0, &r), 1);
  EXPECT_NEAR(r.volume0, 900, 1e-9);
  EXPECT_EQ(r.cut, 0);
  EXPECT_EQ(haul_BalanceReportData(road_, m_, 0, 1, 0, &r), 0); // another material
  // A counted significant point inside the haul.
  int32_t sigpt = -1;
  ASSERT_EQ(DN_SaveSigpt(100, road_, 0, 0, 0, 3, 1, 0, "Creek", &sigpt), 0);
  ASSERT_EQ(haul_BalanceReportData(road_, m_, 0, -1, 0, &r), 1);
  EXPECT_EQ(r.sigpts, 1);
  EXPECT_EQ(haul_CountSigptsInRange(100.00005, 200, road_), 1);
  EXPECT_EQ(haul_CountSigptsInRange(100.0002, 200, road_), 0);
  HaulReport t;
  ASSERT_EQ(haul_BalanceTotalData(road_, m_, 0, -1, 3, 0, &t), 1);
  EXPECT_EQ(t.hauled, 0); // crossing hauls need include-crossing
  ASSERT_EQ(haul_BalanceTotalData(road_, m_, 0, -1, 3, 1, &t), 1);
  EXPECT_NEAR(t.hauled, 300, 1e-9);
}

// Generation from designed sections: the fill of the design tests (21.2048 a section, 2120.48
// between stations 0 and 100), material 0, so it enters negative.
class MassHaulFromSections : public XsDesign {
protected:
  void SetUp() override {
    XsDesign::SetUp();
    Material fill;
    std::strcpy(fill.name, "FILL");
    fill.factor = 1;
    road_Get()->materials.push_back(fill);
    Saved(0, {{{-50, -2}, {50, -2}}});
    Saved(100, {{{-50, -2}, {50, -2}}});
    Template(way_, {SitOf(lane_), SitOf(slope_)});
    ASSERT_EQ(DN_OpenMassHauls(road_), 0);
    factor_ = settings_Current()->volumeFactor;
  }
  Wendrel *Line(int which) {
    int32_t position = -1, flag = 0;
    Wendrel *lines = nullptr;
    if (DN_GetOrdinate(road_, -1, 0, &position, &flag, &lines) != 0 || !lines)
      return nullptr;
    return &lines[which];
  }
  double factor_ = 1;
};

TEST_F(MassHaulFromSections, SectionVolumesBecomeTheOrdinates) {
  ASSERT_EQ(DN_GenerateMassOrdLines(road_, 0), 0);
  EXPECT_EQ(xs_NumberXsections(), 0); // closed again
  const std::vector<HaulPt> w0 = Points(Line(0));
  ASSERT_EQ(w0.size(), 2u);
  EXPECT_NEAR(w0[0].x, 0, 1e-9);
  EXPECT_NEAR(w0[1].x, 100, 1e-9);
  EXPECT_NEAR(w0[1].y, -2120.48 / factor_, 1e-7);
  ExpectYs(Line(3), {0, -2120.48 / factor_});
  const MassHaul &m = road().massHauls[0];
  ExpectYs(m.lines[kMassOrdinate].get(), {0, -2120.48 / factor_});
  // Generating again builds the ordinates afresh.
  ASSERT_EQ(DN_GenerateMassOrdLines(road_, 0), 0);
  EXPECT_EQ(Points(Line(0)).size(), 2u);
  // Plotted: the material's W0 named by its material, the factored ordinate.
  const int32_t last = haul_PlotOrdinates(road_, 0);
  ASSERT_GT(last, 0);
  char name[64] = {};
  ASSERT_EQ(DN_GetRecName(last, 64, name), 0);
  EXPECT_STREQ(name, "mass ordinate");
  ASSERT_EQ(DN_GetRecName(last - 1, 64, name), 0);
  EXPECT_STREQ(name, "FILL");
}

TEST_F(MassHaulFromSections, AFailedDesignLeavesAGapJoinedToTheLastGoodSection) {
  Saved(200, {{{-50, -2}, {50, -2}}});
  // After the first section's report, allocations fail from the (k+1)-th on until the next
  // report: for some k the station is found and its design runs out of memory.
  host_ResetThrottle();
  const int every = ini_SetEscCount(0);
  bool gap = false;
  for (long k = 0; k < 400 && !gap; ++k) {
    int reports = 0;
    FakeHost::Get().onProgress = [&](int) {
      if (++reports == 1)
        suite::testing::FailAllocationsAfter(k);
      else
        suite::testing::StopFailingAllocations();
    };
    const int rc = DN_GenerateMassOrdLines(road_, 0);
    suite::testing::StopFailingAllocations();
    FakeHost::Get().onProgress = nullptr;
    const std::vector<HaulPt> w0 = Points(Line(0));
    // Without the section at 100 its neighbours are joined: (0, 0) then 200.
    if (rc != 0 || w0.size() != 2 || std::fabs(w0[1].x - 100) < 1e-9)
      continue;
    gap = true;
    EXPECT_NEAR(w0[0].x, 0, 1e-9);
    EXPECT_NEAR(w0[1].x, 200, 1e-9);
    EXPECT_LT(w0[1].y, 0);
  }
  ini_SetEscCount(every);
  EXPECT_TRUE(gap);
}

TEST_F(MassHaulFromSections, AnAbortClosesTheSectionsAndFails) {
  FakeHost::Get().abortAfterPolls = 1;
  host_ResetThrottle();
  const int every = ini_SetEscCount(0);
  EXPECT_EQ(DN_GenerateMassOrdLines(road_, 0), -1);
  ini_SetEscCount(every);
  EXPECT_EQ(xs_NumberXsections(), 0);
  EXPECT_TRUE(road().massHauls[0].lines[kMassOrdinate].get() == nullptr);
}

} // namespace
