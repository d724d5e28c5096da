// Design surfaces: daylight points, slope lines and daylight sets of a design pad under flat
// ground, the slope codes and the errors.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/records/layer.h"
#include "core/records/plines.h"
#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/records/sets.h"
#include "core/runtime/settings.h"
#include "suite_testing/failing_alloc.h"
#include "corvex.h"
#include "dtm_fixture.h"
#include "core/records/views.h"
#include "terrain/design.h"
#include "terrain/merge.h"
#include "terrain/profile.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

class DesignDtmTest : public dtmtest::DtmLinkTest {
protected:
  using DtmLinkTest::DtmLinkTest;
  void SetUp() override {
    DtmLinkTest::SetUp();
    int32_t error = 0;
    design_ = layer_Add("PAD", 3, 3, 2, 1, 0, 1, 0, &error);
    ASSERT_GT(design_, 0);
  }
  // Ground at `z` over the square -20..30, a little off the pad's lines.
  void Ground(double z) {
    Pt(1, -20.3, -20.1, z);
    Pt(2, 30.2, -20.4, z);
    Pt(3, 30.1, 30.3, z);
    Pt(4, -20.2, 30.1, z);
    Pt(5, 5.3, 22.7, z);
  }
  int32_t DesignPt(int32_t number, double x, double y, double z) {
    int32_t r = rectest::AddPoint(number, x, y, z);
    rec_GetBody(r)->h.layer = static_cast<int16_t>(design_);
    return r;
  }
  // The 10 x 10 pad at `z` (points 101 to 104) as one closed set.
  int32_t Pad(double z) {
    DesignPt(101, 0, 0, z);
    DesignPt(102, 0, 10, z);
    DesignPt(103, 10, 10, z);
    DesignPt(104, 10, 0, z);
    int32_t r = rectest::AddLine(corvex::SET, {101, 102, 103, 104, 101});
    rec_GetBody(r)->h.layer = static_cast<int16_t>(design_);
    return r;
  }
  struct Sets {
    std::vector<int32_t> slope, daylight;
  };
  // The sets the run made on the design layer after `first`.
  Sets Made(int32_t first) {
    Sets s;
    for (int32_t r = first + 1; r <= rec_HighWater(); ++r) {
      RecordBody *b = rec_GetBody(r);
      if (!b || b->Type() != corvex::SET || b->h.layer != design_)
        continue;
      (dntype_SetCount(r) == 2 ? s.slope : s.daylight).push_back(r);
    }
    return s;
  }
  int32_t Node(int32_t set, int k) { return dntype_GetNodePt(set, k) & 0x3FFFFFF; }
  // The daylight point of the slope line from `corner` (0 none).
  int32_t DaylightOf(int32_t first, int32_t corner) {
    for (int32_t s : Made(first).slope)
      if (Node(s, 0) == corner)
        return Node(s, 1);
    return 0;
  }
  std::vector<std::string> Modules() {
    std::vector<std::string> out;
    for (auto &e : corvex::testing::FakeHost::Get().errors)
      if (e.code != 0)
        out.push_back(e.module);
    return out;
  }
  std::string Dump() {
    std::string out;
    for (auto &e : corvex::testing::FakeHost::Get().errors)
      out += std::to_string(e.code) + " " + e.module + ":" + std::to_string(e.line) + "; ";
    for (auto &m : corvex::testing::FakeHost::Get().intMessages)
      out += "msg " + std::to_string(m.first) + " " + std::to_string(m.second) + "; ";
    return out;
  }
  int design_ = 0;
};

TEST_F(DesignDtmTest, PadUnderGroundDaylightsOnTheSquareFiveOutside) {
  Ground(5);
  int32_t pad = Pad(0);
  ASSERT_EQ(DN_PutSetSlopes(pad, kPi / 4, 3 * kPi / 4, ' ', ' ', 0), 0) << Dump();
  const int32_t before = rec_HighWater();
  int32_t last = 0, count = 0;
  ASSERT_EQ(DN_DesignDtm(view_GetCurrent(), layer_, design_, 2, &last, &count), 0) << Dump();
  EXPECT_EQ(count, 4);
  Sets made = Made(before);
  ASSERT_EQ(made.slope.size(), 4u);
  ASSERT_EQ(made.daylight.size(), 1u);
  EXPECT_EQ(last, made.daylight[0]);
  // Slope lines run from the pad corners to the corners of the square 5 outside.
  const double corners[4][2] = {{-5, -5}, {-5, 15}, {15, 15}, {15, -5}};
  for (int32_t s : made.slope) {
    const int k = Node(s, 0) - 101;
    ASSERT_TRUE(k >= 0 && k < 4) << k;
    double x = 0, y = 0, z = 0;
    dntype_PtGetXyz(Node(s, 1), &x, &y, &z);
    EXPECT_NEAR(x, corners[k][0], 1e-4) << k;
    EXPECT_NEAR(y, corners[k][1], 1e-4) << k;
    EXPECT_NEAR(z, 5, 1e-6) << k;
    EXPECT_EQ(dntype_PtGetLayer(Node(s, 1)), design_);
  }
  // The daylight set closes through every daylight point on the square at 5.
  const int32_t d = made.daylight[0];
  EXPECT_EQ(dntype_IsSetClosed(d), 1);
  EXPECT_GE(dntype_SetCount(d), 5);
  for (int k = 0; k < dntype_SetCount(d); ++k) {
    double x = 0, y = 0, z = 0;
    dntype_PtGetXyz(Node(d, k), &x, &y, &z);
    EXPECT_NEAR(std::max(std::fabs(x - 5), std::fabs(y - 5)), 10, 1e-4) << k;
    EXPECT_NEAR(z, 5, 1e-6) << k;
  }
  for (int32_t s : {made.slope[0], d}) {
    RecordBody *b = rec_GetBody(s);
    EXPECT_EQ(b->h.colour, 3);
    EXPECT_EQ(b->h.linetype, 2);
    EXPECT_EQ(b->name, "PAD");
    EXPECT_EQ(corvex::field::kSetDesign.Get(b->h.presence), 2u);
  }
  EXPECT_EQ(corvex::field::kSetDesign.Get(rec_GetBody(pad)->h.presence), 2u);
  // The reference words end 0 on every design point.
  for (int32_t p = 101; p <= 104; ++p)
    EXPECT_EQ(dntype_PtGetFlags(p), 0u) << p;
}

TEST_F(DesignDtmTest, PadAboveGroundTakesTheFillSlope) {
  Ground(0);
  int32_t pad = Pad(4);
  // Fill at 180 - atan(2) from vertical: falls 2 over 1, so daylight lies 2 outside.
  ASSERT_EQ(DN_PutSetSlopes(pad, kPi / 4, kPi - std::atan(0.5), ' ', ' ', 0), 0) << Dump();
  const int32_t before = rec_HighWater();
  int32_t last = 0, count = 0;
  ASSERT_EQ(DN_DesignDtm(view_GetCurrent(), layer_, design_, 0, &last, &count), 0) << Dump();
  double x = 0, y = 0, z = 0;
  dntype_PtGetXyz(DaylightOf(before, 101), &x, &y, &z);
  EXPECT_NEAR(x, -2, 1e-4);
  EXPECT_NEAR(y, -2, 1e-4);
  EXPECT_NEAR(z, 0, 1e-6);
}

TEST_F(DesignDtmTest, SlopeCodeXTakesTheDesignTrianglesSlope) {
  Ground(5);
  int32_t pad = Pad(0);
  // A bowl: the centre 10 below the edges rises 2 over 1 toward each edge.
  DesignPt(105, 5, 5, -10);
  ASSERT_EQ(DN_PutSetSlopes(pad, kPi / 4, 3 * kPi / 4, 'X', 'X', 0), 0) << Dump();
  const int32_t before = rec_HighWater();
  int32_t last = 0, count = 0;
  ASSERT_EQ(DN_DesignDtm(view_GetCurrent(), layer_, design_, 0, &last, &count), 0) << Dump();
  double x = 0, y = 0, z = 0;
  dntype_PtGetXyz(DaylightOf(before, 103), &x, &y, &z);
  EXPECT_NEAR(x, 12.5, 1e-4);
  EXPECT_NEAR(y, 12.5, 1e-4);
  EXPECT_NEAR(z, 5, 1e-6);
}

TEST(DesignSlopeTest, AnglesNormalisedAndRises) {
  const struct {
    double in, out;
  } cases[] = {{-10, 350}, {0, 0.0001}, {360, 0.0001}, {359.99995, 0.0001}, {180, 179.9999},
               {45, 45},   {405, 45},   {135, 135}};
  for (auto c : cases)
    EXPECT_NEAR(design_NormaliseSlope(c.in), c.out, 1e-9) << c.in;
  EXPECT_NEAR(design_Rise(45), 1, 1e-12);
  EXPECT_NEAR(design_Rise(135), -1, 1e-12);
  EXPECT_NEAR(design_Rise(90), 0, 1e-12);
}

TEST_F(DesignDtmTest, RefusedCodesAndErrorsReachTheHost) {
  Ground(5);
  int32_t pad = Pad(0);
  int32_t last = 0, count = 0;
  // Same layers, a locked design layer: refused without a report.
  EXPECT_EQ(DN_DesignDtm(view_GetCurrent(), layer_, layer_, 0, &last, &count), -1);
  for (int code : {'*', 'D', 'E'}) {
    corvex::testing::FakeHost::Get().Reset();
    ASSERT_EQ(DN_PutSetSlopes(pad, kPi / 4, 3 * kPi / 4, code, ' ', 0), 0) << Dump();
    EXPECT_EQ(DN_DesignDtm(view_GetCurrent(), layer_, design_, 0, &last, &count), -1);
    ASSERT_FALSE(corvex::testing::FakeHost::Get().errors.empty());
    EXPECT_EQ(corvex::testing::FakeHost::Get().errors.back().code, 20);
    EXPECT_EQ(Modules(), (std::vector<std::string>{"design", "dn_dtm"}));
  }
}

TEST_F(DesignDtmTest, HullPointsOutsideTheGroundOrWithoutASet) {
  // A hull point outside the ground: 15.
  Ground(5);
  DesignPt(101, 0, 0, 0);
  DesignPt(102, 0, 10, 0);
  DesignPt(103, 40, 10, 0);
  DesignPt(104, 10, 0, 0);
  int32_t r = rectest::AddLine(corvex::SET, {101, 102, 103, 104, 101});
  rec_GetBody(r)->h.layer = static_cast<int16_t>(design_);
  int32_t last = 0, count = 0;
  EXPECT_EQ(DN_DesignDtm(view_GetCurrent(), layer_, design_, 0, &last, &count), -1);
  EXPECT_EQ(corvex::testing::FakeHost::Get().errors.back().code, 15);
  // A hull edge no set runs along: messages 136 and 236, -36.
  corvex::testing::FakeHost::Get().Reset();
  dntype_PtSetXyz(103, std::vector<double>{10, 10, 0}.data());
  rec_MarkDeleted(r, &last);
  r = rectest::AddLine(corvex::SET, {101, 102, 103, 104});
  rec_GetBody(r)->h.layer = static_cast<int16_t>(design_);
  EXPECT_EQ(DN_DesignDtm(view_GetCurrent(), layer_, design_, 0, &last, &count), -1);
  auto &host = corvex::testing::FakeHost::Get();
  EXPECT_EQ(host.errors.back().code, -36);
  EXPECT_EQ(Modules(), (std::vector<std::string>{"design", "dn_dtm"}));
  ASSERT_GE(host.intMessages.size(), 2u);
  EXPECT_EQ(host.intMessages[host.intMessages.size() - 2], (std::pair<int, int>{136, 104}));
  EXPECT_EQ(host.intMessages.back(), (std::pair<int, int>{236, 101}));
  // A set node that is no model point: message 180, -18.
  host.Reset();
  int32_t other = rectest::AddPoint(200, 50, 50, 0);
  (void)other;
  int32_t s = rectest::AddLine(corvex::SET, {104, 101, 200});
  rec_GetBody(s)->h.layer = static_cast<int16_t>(design_);
  EXPECT_EQ(DN_DesignDtm(view_GetCurrent(), layer_, design_, 0, &last, &count), -1);
  EXPECT_EQ(host.errors.back().code, -18);
  ASSERT_FALSE(host.intMessages.empty());
  EXPECT_EQ(host.intMessages.back(), (std::pair<int, int>{180, 200}));
}

} // namespace

namespace {

TEST_F(DesignDtmTest, ArcsBecomeChordPointsInANewSet) {
  Ground(5);
  settings_Get()->display.arcChords = 10;
  DesignPt(101, 0, 0, 0);
  DesignPt(102, 0, 10, 0);
  DesignPt(103, 10, 10, 0);
  DesignPt(104, 10, 0, 2);
  rectest::AddPoint(105, 5, 5, 0); // the arc's centre, off the design layer
  int32_t pad = rectest::AddLine(corvex::SET, {101, 102, 103, -105, 104, 101});
  rec_GetBody(pad)->h.layer = static_cast<int16_t>(design_);
  ASSERT_EQ(DN_PutSetSlopes(pad, kPi / 4, 3 * kPi / 4, ' ', ' ', 0), 0);
  const int32_t before = rec_HighWater();
  int32_t last = 0, count = 0;
  ASSERT_EQ(DN_DesignDtm(view_GetCurrent(), layer_, design_, 1, &last, &count), 0) << Dump();
  // The first set made runs from the arc's start through its chord points to its end.
  int32_t chordSet = 0;
  for (int32_t r = before + 1; r <= rec_HighWater() && !chordSet; ++r)
    if (RecordBody *b = rec_GetBody(r); b && b->Type() == corvex::SET)
      chordSet = r;
  ASSERT_GT(chordSet, 0);
  const int n = dntype_SetCount(chordSet);
  ASSERT_GE(n, 4);
  EXPECT_EQ(Node(chordSet, 0), 103);
  EXPECT_EQ(Node(chordSet, n - 1), 104);
  for (int k = 1; k < n - 1; ++k) {
    const int32_t p = Node(chordSet, k);
    double x = 0, y = 0, z = 0;
    dntype_PtGetXyz(p, &x, &y, &z);
    EXPECT_NEAR(std::hypot(x - 5, y - 5), std::sqrt(50.0), 1e-6) << k;
    EXPECT_GT(x, 10) << k;
    EXPECT_NEAR(z, 2.0 * k / (n - 1), 1e-9) << k;
    EXPECT_TRUE(rec_GetFlags(*rec_PointEntry(p)) & corvex::flag::kSelect1) << k;
    EXPECT_EQ(dntype_PtGetLayer(p), design_);
  }
  double s1 = 0, s2 = 0;
  int32_t b1 = 0, b2 = 0, isDefault = 1;
  ASSERT_EQ(DN_GetSetSlopes(chordSet, &s1, &s2, &b1, &b2, &isDefault), 0);
  EXPECT_EQ(isDefault, 0);
  EXPECT_NEAR(s1, kPi / 4, 1e-6);
  EXPECT_EQ(corvex::field::kSetDesign.Get(rec_GetBody(chordSet)->h.presence), 1u);
  // Daylight at every hull vertex, the chord points included.
  EXPECT_EQ(count, n - 2 + 4);
}

} // namespace

namespace {

class QuickProfileTest : public dtmtest::DtmLinkTest {
protected:
  void SetUp() override {
    DtmLinkTest::SetUp();
    int32_t error = 0;
    grid_ = layer_Add("GRID2", 4, 4, 0, 1, 0, 1, 0, &error);
    gap_ = layer_Add("GAP", 5, 5, 0, 1, 0, 1, 0, &error);
    ASSERT_GT(gap_, 0);
    // GROUND rises 0.1 a unit in x from 10; GRID2 is level at 20; GAP has two points.
    const double corners[4][2] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    for (int k = 0; k < 4; ++k) {
      Pt(1 + k, corners[k][0], corners[k][1], 10 + 0.1 * corners[k][0]);
      OnLayer(rectest::AddPoint(11 + k, corners[k][0] - 1, corners[k][1] + 0.5, 20), grid_);
    }
    Pt(5, 50.3, 50.4, 10 + 0.1 * 50.3);
    OnLayer(rectest::AddPoint(21, 10, 10, 3), gap_);
    OnLayer(rectest::AddPoint(22, 20, 10, 3), gap_);
  }
  static void OnLayer(int32_t r, int layer) { rec_GetBody(r)->h.layer = static_cast<int16_t>(layer); }
  std::vector<int32_t> Profiles() {
    std::vector<int32_t> out;
    for (int32_t r = 1; r <= rec_HighWater(); ++r)
      if (RecordBody *b = rec_GetBody(r); b && b->Type() == corvex::PLINE)
        out.push_back(r);
    return out;
  }
  int grid_ = 0, gap_ = 0;
};

TEST_F(QuickProfileTest, ThreeLayersOneWithTwoPointsDrawTwoProfiles) {
  int32_t layers = 0, profiles = 0;
  double aspect = 0;
  ASSERT_EQ(DN_QuickProfile(view_GetCurrent(), "g*", 10, 50, 90, 50, &layers, &profiles, &aspect), 0);
  EXPECT_EQ(layers, 2);
  EXPECT_EQ(profiles, 2);
  // Stations 0 to 80; elevations 11 to 19 and 20: 80 / (9 + 0.18).
  EXPECT_NEAR(aspect, 80 / 9.18, 1e-6);
  const double *ext = view_Table()->profileWindow;
  EXPECT_NEAR(ext[0], 0, 1e-6);
  EXPECT_NEAR(ext[1], 11, 1e-6);
  EXPECT_NEAR(ext[2], 80, 1e-6);
  EXPECT_NEAR(ext[3], 20, 1e-6);
  std::vector<int32_t> made = Profiles();
  ASSERT_EQ(made.size(), 2u);
  for (int32_t r : made) {
    RecordBody *b = rec_GetBody(r);
    const auto f = rec_GetFlags(r);
    EXPECT_EQ(b->h.layer, -1);
    EXPECT_EQ((f & corvex::flag::kViewMask) >> corvex::flag::kViewShift, 1);
    EXPECT_TRUE(f & corvex::flag::kDeleted);
    EXPECT_EQ(b->h.group, 0);
  }
  EXPECT_EQ(rec_GetBody(made[0])->h.colour, layer_GetColor(layer_));
  auto *first = static_cast<PlineBody *>(rec_GetBody(made[0]));
  ASSERT_GE(first->cps.size(), 2u);
  EXPECT_NEAR(first->cps.front().x, 0, 1e-6);
  EXPECT_NEAR(first->cps.front().y, 11, 1e-6);
  EXPECT_NEAR(first->cps.back().x, 80, 1e-6);
  EXPECT_NEAR(first->cps.back().y, 19, 1e-6);
}

TEST_F(QuickProfileTest, LayerSelectionShortLineAndAspect) {
  int32_t layers = 0, profiles = 0;
  double aspect = -1;
  // A line under 0.0001 draws nothing.
  ASSERT_EQ(DN_QuickProfile(view_GetCurrent(), "G*", 10, 50, 10.00005, 50, &layers, &profiles, &aspect), 0);
  EXPECT_EQ(profiles, 0);
  EXPECT_TRUE(Profiles().empty());
  // An off layer is dropped when more than one matched, kept when it matched alone.
  LayerTable *t = layer_Table();
  auto &grid = t->entries[static_cast<std::size_t>(grid_)];
  grid.flags = static_cast<uint16_t>(grid.flags & ~corvex::layerbit::kOn);
  EXPECT_EQ(profile_Layers("g*", view_GetCurrent()), (std::vector<int>{layer_}));
  EXPECT_EQ(profile_Layers("grid2", view_GetCurrent()), (std::vector<int>{grid_}));
  // While a layer is isolated only it stays.
  grid.flags = static_cast<uint16_t>(grid.flags | corvex::layerbit::kOn);
  t->isolateOn = 1;
  t->isolatedLayer = grid_;
  EXPECT_EQ(profile_Layers("*", view_GetCurrent()), (std::vector<int>{grid_}));
  t->isolateOn = 0;
  // No layer left: nothing drawn.
  ASSERT_EQ(DN_QuickProfile(view_GetCurrent(), "gap", 10, 50, 90, 50, &layers, &profiles, &aspect), 0);
  EXPECT_EQ(layers, 0);
  EXPECT_EQ(profiles, 0);
}

} // namespace

namespace {

class MergeDtmTest : public dtmtest::DtmLinkTest {
protected:
  void SetUp() override {
    DtmLinkTest::SetUp();
    int32_t error = 0;
    b_ = layer_Add("B", 1, 1, 0, 1, 0, 1, 0, &error);
    out_ = layer_Add("MERGED", 1, 1, 0, 1, 0, 1, 0, &error);
    ASSERT_GT(out_, 0);
  }
  int32_t On(int32_t r, int layer) {
    rec_GetBody(r)->h.layer = static_cast<int16_t>(layer);
    return r;
  }
  int b_ = 0, out_ = 0;
};

TEST_F(MergeDtmTest, AllOfBAOutsideItsHullAndALinesClipped) {
  // A (GROUND) at 0 round B, a 10 square at 1; A's breakline 15-16 runs through B.
  Pt(11, -10, -10, 0);
  Pt(12, 20, -10, 0);
  Pt(13, 20, 20, 0);
  Pt(14, -10, 20, 0);
  Pt(15, -5, 5.2, 0);
  Pt(16, 15, 5.2, 0);
  Pt(17, 5, 7, 0); // inside B's hull: left out
  Line(corvex::BL, {15, 16});
  On(rectest::AddPoint(1, 0, 0, 1), b_);
  On(rectest::AddPoint(2, 10, 0, 1), b_);
  On(rectest::AddPoint(3, 10, 10, 1), b_);
  On(rectest::AddPoint(4, 0, 10, 1), b_);
  ASSERT_EQ(DN_MergeDtm(view_GetCurrent(), layer_, b_, out_, 1), 0);
  std::vector<std::pair<double, double>> copied;
  std::vector<int32_t> sets;
  for (int32_t r = 1; r <= rec_HighWater(); ++r) {
    RecordBody *b = rec_GetBody(r);
    if (!b || b->h.layer != out_)
      continue;
    if (b->Type() == corvex::SET)
      sets.push_back(r);
  }
  int points = 0;
  for (int32_t r = 1; r <= rec_HighWater(); ++r)
    if (RecordBody *b = rec_GetBody(r); b && b->Type() == corvex::POINT && b->h.layer == out_)
      ++points;
  // B's 4, A's 6 outside, the 2 clip points.
  EXPECT_EQ(points, 4 + 6 + 2);
  ASSERT_EQ(sets.size(), 2u);
  // Each piece ends on B's hull at B's elevation.
  const double ends[2] = {0, 10};
  for (std::size_t k = 0; k < 2; ++k) {
    ASSERT_EQ(dntype_SetCount(sets[k]), 2);
    const int32_t clip = dntype_GetNodePt(sets[k], k == 0 ? 1 : 0) & 0x3FFFFFF;
    double x = 0, y = 0, z = 0;
    dntype_PtGetXyz(clip, &x, &y, &z);
    EXPECT_NEAR(x, ends[k], 1e-6);
    EXPECT_NEAR(y, 5.2, 1e-6);
    EXPECT_NEAR(z, 1, 1e-9);
    EXPECT_EQ(dntype_PtGetLayer(clip), out_);
  }
  // The reference words end 0.
  for (int32_t p : {1, 2, 11, 15, 17})
    EXPECT_EQ(dntype_PtGetFlags(p), 0u) << p;
}

} // namespace

namespace {

class EdgeMatchTest : public dtmtest::DtmLinkTest {
protected:
  void SetUp() override {
    DtmLinkTest::SetUp();
    int32_t error = 0;
    b_ = layer_Add("B", 1, 1, 0, 1, 0, 1, 0, &error);
    ASSERT_GT(b_, 0);
    // A (GROUND) at 0 left of x = 0, reaching 0.5 past it; B at 1 right, reaching 0.5 back.
    Pt(1, -10, -10, 0);
    Pt(2, -10, 10, 0);
    Pt(3, 0.5, 10, 0);
    Pt(4, 0.5, -10, 0);
    Pt(5, -2, 0.3, 0); // half the distance from the line
    Pt(6, 0.5, 2, 0);  // past the line on B's side
    OnB(11, -0.5, -10, 1);
    OnB(12, -0.5, 10, 1);
    OnB(13, 10, 10, 1);
    OnB(14, 10, -10, 1);
    OnB(15, 2, -0.3, 1);
    OnB(16, -0.5, -2, 1);
    match_ = dntype_NewPlineRec(0, 0, -9, 0, 9, &error);
    ASSERT_GT(match_, 0);
  }
  void OnB(int32_t n, double x, double y, double z) {
    rec_GetBody(rectest::AddPoint(n, x, y, z))->h.layer = static_cast<int16_t>(b_);
  }
  int32_t Node(int32_t set, int k) { return dntype_GetNodePt(set, k) & 0x3FFFFFF; }
  int b_ = 0;
  int32_t match_ = 0;
};

TEST_F(EdgeMatchTest, ModelsOneApartEaseAndPurgeAcrossTheLine) {
  int32_t adjusted = 0;
  ASSERT_EQ(DN_EdgeMatchDtm(4.0, layer_, b_, match_, 1, 0, &adjusted), 0);
  EXPECT_EQ(adjusted, 2);
  double x = 0, y = 0, z = 0;
  dntype_PtGetXyz(5, &x, &y, &z);
  EXPECT_NEAR(z, 0.25, 1e-9);
  dntype_PtGetXyz(15, &x, &y, &z);
  EXPECT_NEAR(z, 0.75, 1e-9);
  // The points past the line on the other model's side are gone, the corners stay.
  for (int32_t p : {6, 16})
    EXPECT_FALSE(dntype_PtExists(p)) << p;
  for (int32_t p : {1, 2, 3, 4, 11, 12, 13, 14})
    EXPECT_TRUE(dntype_PtExists(p)) << p;
  // "MatchLn" points midway between the models on both layers, each layer a set through them.
  int onA = 0, onB = 0;
  for (int32_t r = 1; r <= rec_HighWater(); ++r) {
    RecordBody *b = rec_GetBody(r);
    if (!b || b->Type() != corvex::POINT || b->name != "MatchLn")
      continue;
    auto *p = static_cast<PointBody *>(b);
    EXPECT_NEAR(p->x, 0, 1e-6);
    EXPECT_NEAR(p->z, 0.5, 1e-9);
    (b->h.layer == layer_ ? onA : onB)++;
  }
  EXPECT_GE(onA, 2);
  EXPECT_EQ(onA, onB);
  EXPECT_EQ(Messages(), (std::vector<std::string>{
                            "Clip DN_BL/Sets crossing match line", "relink after clip",
                            "adjust elev of nearby points", "Create points along match line",
                            "delete points on 'other side' of match line",
                            "Max elev adjust 0.25", "Max elev diff at match line 1.00",
                            "2 points adjusted"}));
}

TEST_F(EdgeMatchTest, LinesCrossingAreBrokenAndModelsOnOneSideRefused) {
  // A set of A crossing the line is rewritten through a new point on it.
  const int32_t set = Line(corvex::SET, {1, 5, 6});
  int32_t adjusted = 0;
  ASSERT_EQ(DN_EdgeMatchDtm(4.0, layer_, b_, match_, 1, 0, &adjusted), 0);
  EXPECT_FALSE(rec_GetBody(set) && !(rec_GetFlags(set) & corvex::flag::kDeleted) &&
               dntype_SetCount(set) == 3);
  bool rewritten = false;
  for (int32_t r = set + 1; r <= rec_HighWater(); ++r)
    if (RecordBody *b = rec_GetBody(r); b && b->Type() == corvex::SET && b->h.layer == layer_ &&
                                        dntype_SetCount(r) >= 3 && Node(r, 0) == 1 && Node(r, 1) == 5) {
      double x = 0, y = 0, z = 0;
      dntype_PtGetXyz(dntype_GetNodePt(r, 2) & 0x3FFFFFF, &x, &y, &z);
      EXPECT_NEAR(x, 0, 1e-9);
      rewritten = true;
    }
  EXPECT_TRUE(rewritten);
  // Both models on one side of the line: refused with the report.
  corvex::testing::FakeHost::Get().Reset();
  int32_t error = 0;
  const int32_t far = dntype_NewPlineRec(0, 50, -10, 50, 10, &error);
  EXPECT_EQ(DN_EdgeMatchDtm(4.0, layer_, b_, far, 1, 0, &adjusted), -1);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"DTM's on same side of match line???"}));
}

} // namespace

namespace {

class CutProfilesTest : public QuickProfileTest {
protected:
  void SetUp() override {
    QuickProfileTest::SetUp();
    int32_t error = 0;
    prof_ = layer_Add("PROF", 6, 6, 3, 1, 0, 1, 0, &error);
    align_ = dntype_NewPlineRec(0, 10, 50, 90, 50, &error);
    ASSERT_GT(align_, 0);
  }
  std::vector<int32_t> OnProf() {
    std::vector<int32_t> out;
    for (int32_t r : Profiles())
      if (rec_GetBody(r)->h.layer == prof_)
        out.push_back(r);
    return out;
  }
  int prof_ = 0;
  int32_t align_ = 0;
};

TEST_F(CutProfilesTest, DrapedModeAndControlPointsEveryInterval) {
  int32_t profiles = 0, layers = 0, notLocated = 1;
  ASSERT_EQ(DN_CutProfiles(align_, "g*", prof_, 'B', 0, 25, 0, 80, &profiles, &layers, &notLocated), 0);
  EXPECT_EQ(profiles, 2);
  EXPECT_EQ(layers, 2);
  EXPECT_EQ(notLocated, 0);
  std::vector<int32_t> made = OnProf();
  ASSERT_EQ(made.size(), 2u);
  for (int32_t r : made) {
    EXPECT_EQ(rec_GetBody(r)->h.group, align_);
    EXPECT_EQ(rec_GetBody(r)->h.linetype, 3);
    EXPECT_EQ((rec_GetFlags(r) & corvex::flag::kViewMask) >> corvex::flag::kViewShift, 1);
  }
  for (int32_t r : made)
    rec_Delete(r);
  // Control points at 0, every 25 and the end, elevations of the ground's plane.
  ASSERT_EQ(DN_CutProfiles(align_, "ground", prof_, 'C', 0, 25, 0, 80, &profiles, &layers, &notLocated), 0);
  EXPECT_EQ(profiles, 1);
  made = OnProf();
  ASSERT_EQ(made.size(), 1u);
  auto *pl = static_cast<PlineBody *>(rec_GetBody(made[0]));
  const double stations[] = {0, 25, 50, 75, 80};
  ASSERT_EQ(pl->cps.size(), 5u);
  for (std::size_t k = 0; k < 5; ++k) {
    EXPECT_NEAR(pl->cps[k].x, stations[k], 1e-6) << k;
    EXPECT_NEAR(pl->cps[k].y, 10 + 0.1 * (10 + stations[k]), 1e-6) << k;
  }
  rec_Delete(made[0]);
  // An interval of 0 or less: the start and the end only, the run ends.
  for (double interval : {0.0, -5.0}) {
    ASSERT_EQ(DN_CutProfiles(align_, "ground", prof_, 'C', 0, interval, 0, 80, &profiles, &layers, &notLocated), 0);
    made = OnProf();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(static_cast<PlineBody *>(rec_GetBody(made[0]))->cps.size(), 2u);
    rec_Delete(made[0]);
  }
  // Limits outside the alignment's stations: 148.
  corvex::testing::FakeHost::Get().Reset();
  EXPECT_EQ(DN_CutProfiles(align_, "ground", prof_, 'C', 0, 25, 0, 100, &profiles, &layers, &notLocated), -1);
  EXPECT_EQ(corvex::testing::FakeHost::Get().errors.back().code, 148);
  EXPECT_EQ(corvex::testing::FakeHost::Get().errors.front().module, "profile");
}

} // namespace

namespace {

TEST_F(CutProfilesTest, GroupedAlignmentReStationsAlongItsRecord) {
  // The alignment's group runs back from (100, 50) to (40, 50): stations 100 - x, the first
  // two control points (x 10 and 35) off it.
  int32_t error = 0;
  const int32_t grouped = dntype_NewPlineRec(0, 100, 50, 40, 50, &error);
  ASSERT_GT(grouped, 0);
  rec_GetBody(align_)->h.group = static_cast<uint16_t>(grouped);
  int32_t profiles = 0, layers = 0, notLocated = 0;
  ASSERT_EQ(DN_CutProfiles(align_, "ground", prof_, 'C', 0, 25, 0, 80, &profiles, &layers, &notLocated), 0);
  EXPECT_EQ(notLocated, 1);
  auto &host = corvex::testing::FakeHost::Get();
  ASSERT_FALSE(host.intMessages.empty());
  EXPECT_EQ(host.intMessages.back().first, 504);
  std::vector<int32_t> made = OnProf();
  ASSERT_EQ(made.size(), 1u);
  auto *pl = static_cast<PlineBody *>(rec_GetBody(made[0]));
  // Located 40, 15, 10 run down; the two before continue the old steps of 25 up to 90.
  const double stations[] = {90, 65, 40, 15, 10};
  ASSERT_EQ(pl->cps.size(), 5u);
  for (std::size_t k = 0; k < 5; ++k)
    EXPECT_NEAR(pl->cps[k].x, stations[k], 1e-6) << k;
  EXPECT_NEAR(pl->cps[2].y, 16, 1e-6); // elevations kept
}

} // namespace

namespace {

TEST_F(DesignDtmTest, NoDaylightOnTheGroundGivesMessage134) {
  // A cut slope of 80 degrees reaches the ground at 5 only 28 out, past the ground's edge.
  Ground(5);
  int32_t pad = Pad(0);
  ASSERT_EQ(DN_PutSetSlopes(pad, 80 * kPi / 180, 3 * kPi / 4, ' ', ' ', 0), 0);
  int32_t last = 0, count = 0;
  EXPECT_EQ(DN_DesignDtm(view_GetCurrent(), layer_, design_, 0, &last, &count), -1);
  auto &host = corvex::testing::FakeHost::Get();
  EXPECT_EQ(host.errors.back().code, -34);
  EXPECT_EQ(Modules(), (std::vector<std::string>{"design", "dn_dtm"}));
  ASSERT_FALSE(host.intMessages.empty());
  EXPECT_EQ(host.intMessages.back().first, 134);
  EXPECT_GE(host.intMessages.back().second, 101);
  EXPECT_LE(host.intMessages.back().second, 104);
}

} // namespace

namespace {

// Room for a pad of 3910 hull points with their daylight points and slope lines.
class LongDaylightTest : public DesignDtmTest {
protected:
  LongDaylightTest() : DesignDtmTest({true, 12000, 8000, 0}) {}
};

TEST_F(LongDaylightTest, DaylightSetsCloseAt3900Points) {
  Ground(5);
  // An ellipse of 3910 points round (5, 5) at 0; daylight runs 5 outside it.
  constexpr int kN = 3910;
  std::vector<int32_t> ring;
  for (int k = 0; k < kN; ++k) {
    const double a = -2 * kPi * k / kN;
    DesignPt(1001 + k, 5 + 10 * std::cos(a), 5 + 8 * std::sin(a), 0);
    ring.push_back(1001 + k);
  }
  ring.push_back(1001);
  int32_t error = 0;
  const int32_t pad = dntype_NewSetRec(design_, static_cast<int>(ring.size()), ring.data(), &error);
  ASSERT_GT(pad, 0);
  ASSERT_EQ(DN_PutSetSlopes(pad, kPi / 4, 3 * kPi / 4, ' ', ' ', 0), 0) << Dump();
  const int32_t before = rec_HighWater();
  int32_t last = 0, count = 0;
  ASSERT_EQ(DN_DesignDtm(view_GetCurrent(), layer_, design_, 0, &last, &count), 0) << Dump();
  EXPECT_EQ(count, kN);
  const Sets made = Made(before);
  ASSERT_EQ(made.daylight.size(), 2u);
  const int32_t first = made.daylight[0], second = made.daylight[1];
  EXPECT_EQ(dntype_SetCount(first), 3900);
  EXPECT_EQ(last, second);
  // The next set goes on from the first one's last point and closes the line.
  EXPECT_EQ(Node(second, 0), Node(first, 3899));
  EXPECT_EQ(Node(second, dntype_SetCount(second) - 1), Node(first, 0));
  EXPECT_GT(dntype_SetCount(second), kN - 3900);
}

} // namespace

namespace {

TEST_F(CutProfilesTest, NodeFlagPutsControlPointsAtTheNodes) {
  // An alignment with a node 37 along: the node flag adds a control point there.
  int32_t error = 0;
  const int32_t bent = dntype_NewPlineRec(0, 10, 50, 47, 50, &error);
  ASSERT_GT(bent, 0);
  ASSERT_TRUE(dntype_PlineAddCp(bent, 3, 90, 50, &error)) << error;
  const struct {
    int nodeFlag;
    std::vector<double> stations;
  } cases[] = {{1, {0, 25, 37, 50, 75, 80}}, {0, {0, 25, 50, 75, 80}}};
  for (const auto &c : cases) {
    int32_t profiles = 0, layers = 0, notLocated = 0;
    ASSERT_EQ(DN_CutProfiles(bent, "ground", prof_, 'C', c.nodeFlag, 25, 0, 80, &profiles, &layers, &notLocated), 0);
    std::vector<int32_t> made = OnProf();
    ASSERT_EQ(made.size(), 1u) << c.nodeFlag;
    auto *pl = static_cast<PlineBody *>(rec_GetBody(made[0]));
    ASSERT_EQ(pl->cps.size(), c.stations.size()) << c.nodeFlag;
    for (std::size_t k = 0; k < c.stations.size(); ++k) {
      EXPECT_NEAR(pl->cps[k].x, c.stations[k], 1e-6) << c.nodeFlag << " " << k;
      EXPECT_NEAR(pl->cps[k].y, 10 + 0.1 * (10 + c.stations[k]), 1e-6) << c.nodeFlag << " " << k;
    }
    rec_Delete(made[0]);
  }
}

TEST_F(QuickProfileTest, MemoryFailureGivesError1) {
  auto &host = corvex::testing::FakeHost::Get();
  host.errors.reserve(64);
  long reported = 0, runs = 0;
  suite::testing::ForEachFailingAllocation(
      [&] {
        host.errors.clear();
        int32_t layers = 0, profiles = 0;
        double aspect = 0;
        const int r = DN_QuickProfile(view_GetCurrent(), "ground", 10, 50, 90, 50, &layers, &profiles, &aspect);
        suite::testing::StopFailingAllocations();
        ++runs;
        if (r != 0 && !host.errors.empty() && host.errors.front().code == 1) {
          EXPECT_EQ(host.errors.front().module, "profile");
          ++reported;
        }
      },
      400);
  EXPECT_GT(reported, 0) << runs;
}

TEST_F(DesignDtmTest, GroundThatCannotBeLinkedPassesItsError) {
  // Two ground points make no model: the link's error reaches the host from "design".
  Pt(1, -20, -20, 5);
  Pt(2, 30, 30, 5);
  int32_t pad = Pad(0);
  ASSERT_EQ(DN_PutSetSlopes(pad, kPi / 4, 3 * kPi / 4, ' ', ' ', 0), 0);
  int32_t hull = 0, linkError = 0;
  settings_Groups()->link.relink = 1;
  dtm_DtmLink(layer_, &hull, &linkError);
  ASSERT_NE(linkError, 0);
  corvex::testing::FakeHost::Get().Reset();
  int32_t last = 0, count = 0;
  EXPECT_EQ(DN_DesignDtm(view_GetCurrent(), layer_, design_, 0, &last, &count), -1);
  auto &host = corvex::testing::FakeHost::Get();
  ASSERT_FALSE(host.errors.empty());
  EXPECT_EQ(host.errors.front().code, linkError) << Dump();
  EXPECT_EQ(Modules(), (std::vector<std::string>{"design", "dn_dtm"}));
  EXPECT_EQ(count, 0);
}

} // namespace
