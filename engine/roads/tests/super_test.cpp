// Superelevation records, their ranges and the session's transition lists and slope profiles.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "corvex.h"
#include "edit/tests/edit_project.h"
#include "core/records/rec.h"
#include "core/records/rec_body.h"
#include "edit/polyrec.h"
#include "roads/alignments.h"
#include "roads/road_tables.h"
#include "roads/super.h"
#include "roads/tests/one_road_fixture.h"
#include "roads/xsection.h"
#include "suite_testing/failing_alloc.h"
#include "testing/engine_fixture.h"
#include "testing/fake_host.h"

using corvex::testing::CurrentProject;
using corvex::testing::FakeHost;
using editrecs::Pline;

namespace {

class Superelevation : public OneRoadTest {
protected:
  void SetUp() override {
    OneRoadTest::SetUp();
    road_Get()->settings.flags |= 1u << 7;
  }

  // A station record: runoffs and crown removals, rate, crown, tangents and its full part.
  int Station(double fullBegin, double fullEnd, int clockwise, double runoff = 60,
              double crown = -2, double rounding = 0) {
    double v[17] = {30, 30, runoff, runoff, 0, 0, 6, crown, 0, 0, rounding, 100, 100, fullBegin,
                    fullEnd, 0, 0};
    int32_t index = -1;
    EXPECT_EQ(SaveSuper(v, clockwise, -1, 0, 0, 0, &index), 0);
    return index;
  }

  std::string Types(const SuperSession &s) {
    std::string out;
    for (const SuperNode &n : s.lists[static_cast<std::size_t>(way_)]) {
      out += super_NodeTypeName(n.type);
      if (n.length < 1e9)
        out += "@" + std::to_string(static_cast<int>(std::lround(n.length)));
      out += " ";
    }
    return out;
  }

};

std::vector<GEO_Point> Points(const Wendrel &w) {
  std::vector<GEO_Point> out;
  for (const WendrelNode *n = w.first; n; n = n->next)
    out.push_back({n->point.x, n->point.y});
  return out;
}

void ExpectProfile(const Wendrel &w, const std::vector<GEO_Point> &inner, double end,
                   const char *what) {
  const auto pts = Points(w);
  ASSERT_EQ(pts.size(), inner.size() + 2) << what;
  EXPECT_NEAR(pts.front().y, -0.02, 1e-9) << what;
  for (std::size_t i = 0; i < inner.size(); ++i) {
    EXPECT_NEAR(pts[i + 1].x, inner[i].x, 1e-6) << what << " point " << i + 1;
    EXPECT_NEAR(pts[i + 1].y, inner[i].y, 1e-9) << what << " point " << i + 1;
  }
  EXPECT_NEAR(pts.back().x, end, 1e-6) << what;
  EXPECT_NEAR(pts.back().y, -0.02, 1e-9) << what;
}

TEST_F(Superelevation, RecordsKeepTheirOrderAndReplaceTheirMatch) {
  double v[17] = {};
  int32_t index = -1;
  ASSERT_EQ(SaveSuper(v, 0, 3, 1, 0, 0, &index), 0);
  ASSERT_EQ(SaveSuper(v, 0, 1, 2, 0, 0, &index), 0);
  EXPECT_EQ(index, 0);
  int32_t d = 0, element = 0, kind = 0, b3 = 0, b4 = 0;
  double out[17] = {};
  ASSERT_EQ(GetSuper(1, out, &d, &element, &kind, &b3, &b4), 0);
  EXPECT_EQ(element, 3);
  v[6] = 8; // the same element replaces
  ASSERT_EQ(SaveSuper(v, 0, 3, 5, 1, 1, &index), 0);
  EXPECT_EQ(index, 1);
  ASSERT_EQ(GetSuper(1, out, &d, &element, &kind, &b3, &b4), 0);
  EXPECT_EQ(kind * 100 + b3 * 10 + b4, 511);
  EXPECT_EQ(out[6], 8);

  road_Get()->roads[static_cast<std::size_t>(road_)].roadways[static_cast<std::size_t>(way_)]
      .supers.clear();
  EXPECT_EQ(Station(500, 600, 1), 0);
  EXPECT_EQ(Station(200, 300, 0), 0);
  EXPECT_EQ(Station(350, 400, 0), 1);
  EXPECT_EQ(Station(350.00005, 420, 1), 1); // within 0.0001: replaces
  int32_t count = 0;
  ASSERT_EQ(DN_NumberSupers(road_, way_, &count), 0);
  EXPECT_EQ(count, 3);
  int32_t found = 0;
  for (double station : {349.99995, 350.00005}) {
    ASSERT_EQ(DN_GetSuperIndex(station, road_, way_, -1, &found, &index), 0);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(index, 1);
  }
  ASSERT_EQ(DN_GetSuperIndex(351, road_, way_, -1, &found, &index), 0);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(index, 3);
  EXPECT_EQ(DN_DeleteSuper(road_, way_, 1), 0);
  EXPECT_EQ(DN_DeleteSuper(road_, way_, 2), -1);
}

// Clockwise, runoffs 60, crown removals 30, rate 6, crown -2, full 300 to 500.
TEST_F(Superelevation, AWorkedRecordAndItsSlopeProfiles) {
  Station(300, 500, 1);
  SuperRange r;
  ASSERT_EQ(super_GetSuperRangeOnHal(road_, way_, 0, &r), 1);
  EXPECT_DOUBLE_EQ(r.flatIn, 240);
  EXPECT_DOUBLE_EQ(r.flatOut, 560);
  double crownBegin = 0, crownEnd = 0, fullBegin = 0, fullEnd = 0, in = 0, out = 0;
  int32_t side = 0;
  ASSERT_EQ(DN_GetSuperRange(road_, way_, 0, &crownBegin, &crownEnd, &fullBegin, &fullEnd, &in,
                             &out, &side),
            0);
  // The crown of 2 % goes over 0.02 / (0.06 / 60) = 20 before the flat point.
  EXPECT_NEAR(crownBegin, 220, 1e-9);
  EXPECT_NEAR(crownEnd, 580, 1e-9);
  EXPECT_DOUBLE_EQ(fullBegin, 300);
  EXPECT_DOUBLE_EQ(fullEnd, 500);
  EXPECT_DOUBLE_EQ(in, -0.02);
  EXPECT_DOUBLE_EQ(out, -0.02);
  EXPECT_EQ(side, 1);

  SuperSession *s = nullptr;
  ASSERT_EQ(DN_InitSuper(&s), 0);
  ASSERT_EQ(DN_OpenSuper(s, road_), 0);
  EXPECT_EQ(Types(*s), "NORMAL@220 ROFF_IN@240 ROUT_IN@300 BEG_FS@500 ROUT_OUT@560 "
                       "ROFF_OUT@580 NORMAL ");
  int32_t left = 0, right = 0, slope = 0;
  ASSERT_EQ(DN_GetNumberSuperSlopes(s, way_, &left, &right), 0);
  EXPECT_EQ(left, 1);
  EXPECT_EQ(right, 1);
  ASSERT_EQ(DN_GetSuperSlope(s, way_, 0, 1, &slope), 0);
  EXPECT_EQ(slope, -200);
  EXPECT_EQ(DN_GetSuperSlope(s, way_, 1, 1, &slope), -1);
  int32_t error = 0;
  const double end = road_GetHalWendrel(0, &error)->last->station + 1;
  // The right lane is inside: it dips to the rate; the left one rises to it.
  ExpectProfile(super_FindSlope(*s, way_, 1, -200)->profile,
                {{260, -0.02}, {300, -0.06}, {500, -0.06}, {540, -0.02}}, end, "right");
  ExpectProfile(super_FindSlope(*s, way_, 0, -200)->profile,
                {{220, -0.02}, {300, 0.06}, {500, 0.06}, {580, -0.02}}, end, "left");
  double at = 0;
  EXPECT_EQ(super_LookupSlope(*s, -0.02, 280, way_, 1, &at, &error), 1);
  EXPECT_NEAR(at, -0.04, 1e-9);
  EXPECT_EQ(super_LookupSlope(*s, -0.02, 100, way_, 0, &at, &error), 0);
  EXPECT_EQ(DN_CloseSuper(s), 0);
  EXPECT_EQ(DN_FreeSuper(s), 0);
  EXPECT_EQ(DN_CloseSuper(nullptr), -1);
  EXPECT_EQ(DN_FreeSuper(nullptr), -1);
}

TEST_F(Superelevation, RoundingLengthsGiveParabolas) {
  double v[17] = {30, 30, 60, 60, 0, 0, 6, -2, 0, 0, 20, 100, 100, 300, 500, 0, 0};
  int32_t index = -1;
  ASSERT_EQ(SaveSuper(v, 1, -1, 0, 0, 0, &index), 0);
  SuperSession s;
  int32_t error = 0;
  ASSERT_EQ(super_OpenSuper(s, road_, &error), 1);
  const Wendrel &right = super_FindSlope(s, way_, 1, -200)->profile;
  // The break at 300 (-0.001 into 0) becomes a parabola from 290 to 310: at its PI it lies a
  // quarter of the way from the PI to the chord, (-0.05 + 2 x -0.06 - 0.06) / 4.
  double at = 0;
  EXPECT_EQ(super_LookupSlope(s, -0.02, 300, way_, 1, &at, &error), 1);
  EXPECT_NEAR(at, -0.0575, 1e-9);
  EXPECT_EQ(super_LookupSlope(s, -0.02, 289, way_, 1, &at, &error), 1);
  EXPECT_NEAR(at, -0.049, 1e-9);
  bool parabola = false;
  for (const WendrelNode *n = right.first; n; n = n->next)
    parabola |= (n->flags & WDRL_FLAG_CLASS_MASK) == WDRL_CLASS_PARABOLA;
  EXPECT_TRUE(parabola);

  // The report copies: the rounded breaks read BC and EC with the phase after their corner.
  std::vector<Wendrel> polys[2];
  ASSERT_EQ(super_GetSuperReportPolys(road_, way_, polys, &error), 1);
  ASSERT_EQ(polys[1].size(), 1u);
  std::vector<std::string> texts;
  for (const WendrelNode *n = polys[1][0].first; n; n = n->next)
    texts.push_back(std::to_string(static_cast<int>(std::lround(n->point.x))) + " " +
                    (n->text ? n->text : ""));
  // Breaks at 260 (a parabola 250-270), 300 (290-310), 500 (490-510) and 540 (530-550).
  const std::vector<std::string> want = {
      "0 PI\tNORMAL",      "250 BC\tROUT_IN",  "270 EC\tROUT_IN",  "290 BC\tBEG_FS",
      "310 EC\tBEG_FS",    "490 BC\tROUT_OUT", "510 EC\tROUT_OUT", "530 BC\tROUT_OUT",
      "550 EC\tROUT_OUT",  "1001 PI\tNORMAL"};
  EXPECT_EQ(texts, want);
  for (auto &side : polys)
    for (Wendrel &w : side)
      WDRL_DeleteWendrel(&w);
}

TEST_F(Superelevation, APositiveCrownMirrorsItsProfile) {
  Station(300, 500, 1, 60, 2);
  SuperSession s;
  int32_t error = 0;
  ASSERT_EQ(super_OpenSuper(s, road_, &error), 1);
  // On the inside of the curve the lane of +2 % is the outside's profile, mirrored.
  const auto pts = Points(super_FindSlope(s, way_, 1, 200)->profile);
  const std::vector<GEO_Point> want = {{220, 0.02}, {300, -0.06}, {500, -0.06}, {580, 0.02}};
  ASSERT_EQ(pts.size(), want.size() + 2);
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(pts[i + 1].x, want[i].x, 1e-6) << i;
    EXPECT_NEAR(pts[i + 1].y, want[i].y, 1e-9) << i;
  }
  EXPECT_NEAR(pts.back().y, 0.02, 1e-9);
}

// A memory failure anywhere while the session is built frees what was built and gives
// error 1 (the leak checker sees the rest).
TEST_F(Superelevation, AFailedSessionIsFreed) {
  Station(300, 500, 1);
  Station(700, 900, 0);
  int32_t error = 0;
  ASSERT_NE(road_GetHalWendrel(0, &error), nullptr); // the HAL's cache is built beforehand
  long failures = 0;
  suite::testing::ForEachFailingAllocation([&] {
    SuperSession s;
    int32_t e = 0;
    const int opened = super_OpenSuper(s, road_, &e);
    suite::testing::StopFailingAllocations();
    if (!opened) {
      ++failures;
      EXPECT_EQ(e, 1);
      EXPECT_TRUE(s.lists.empty());
      EXPECT_TRUE(s.tables[0].empty() && s.tables[1].empty());
    }
  });
  EXPECT_GT(failures, 0);
}

TEST_F(Superelevation, TwoRecordsShareTheirTransitions) {
  struct Case {
    double fullBegin, fullEnd;
    int clockwise;
    const char *types;
    double runoff = 60;   // E's
    double rounding = 0;  // both records'
  } cases[] = {
      // Same way, E's flat point in (540) inside P's runoff out.
      {600, 800, 1,
       "NORMAL@220 ROFF_IN@240 ROUT_IN@300 BEG_FS@500 COMPOUND@600 BEG_FS@800 ROUT_OUT@860 "
       "ROFF_OUT@880 NORMAL "},
      // Reverse, a gap of 80 below the minimum reverse tangent.
      {700, 900, 0,
       "NORMAL@220 ROFF_IN@240 ROUT_IN@300 BEG_FS@500 FLAT_OUT@560 FLAT_HOLD@640 FLAT_IN@700 "
       "BEG_FS@900 ROUT_OUT@960 ROFF_OUT@980 NORMAL "},
      // Same way, a gap of 80 below the minimum tangent: half the crown.
      {700, 900, 1,
       "NORMAL@220 ROFF_IN@240 ROUT_IN@300 BEG_FS@500 ROUT_OUT@560 HALF@640 ROUT_IN@700 "
       "BEG_FS@900 ROUT_OUT@960 ROFF_OUT@980 NORMAL "},
      // A gap of 140, over both minimum tangents: the crown comes back between them.
      {760, 900, 1,
       "NORMAL@220 ROFF_IN@240 ROUT_IN@300 BEG_FS@500 ROUT_OUT@560 ROFF_OUT@580 NORMAL@680 "
       "ROFF_IN@700 ROUT_IN@760 BEG_FS@900 ROUT_OUT@960 ROFF_OUT@980 NORMAL "},
      {760, 900, 0,
       "NORMAL@220 ROFF_IN@240 ROUT_IN@300 BEG_FS@500 ROUT_OUT@560 ROFF_OUT@580 NORMAL@680 "
       "ROFF_IN@700 ROUT_IN@760 BEG_FS@900 ROUT_OUT@960 ROFF_OUT@980 NORMAL "},
      // E's flat point in (260) before P's full begin: P never reaches its full rate.
      {320, 800, 1,
       "NORMAL@220 ROFF_IN@240 ROUT_IN@300 COMPOUND@320 BEG_FS@800 ROUT_OUT@860 ROFF_OUT@880 "
       "NORMAL "},
      // E's flat point in inside P's full part: the full rates meet at once.
      {450, 800, 1,
       "NORMAL@220 ROFF_IN@240 ROUT_IN@300 BEG_FS@450 COMPOUND@450 BEG_FS@800 ROUT_OUT@860 "
       "ROFF_OUT@880 NORMAL "},
      // Roundings of 20: a gap of 10 (flat points 560 and 570) is below half their sum. Same
      // way: the rate runs out to P's flat point and straight back in.
      {630, 800, 1,
       "NORMAL@220 ROFF_IN@240 ROUT_IN@300 BEG_FS@500 ROUT_OUT@560 ROUT_IN@630 BEG_FS@800 "
       "ROUT_OUT@860 ROFF_OUT@880 NORMAL ",
       60, 20},
      // Reverse: flat from P's flat point out, E's rate from there, no hold.
      {630, 800, 0,
       "NORMAL@220 ROFF_IN@240 ROUT_IN@300 BEG_FS@500 FLAT_OUT@560 FLAT_IN@630 BEG_FS@800 "
       "ROUT_OUT@860 ROFF_OUT@880 NORMAL ",
       60, 20},
      // E's runoff of 150 puts its flat point in (200) before P's (240): P is passed over and E
      // has none before, its crown going over 0.02 / (0.06 / 150) = 50.
      {350, 600, 1,
       "NORMAL@150 ROFF_IN@200 ROUT_IN@350 BEG_FS@600 ROUT_OUT@750 ROFF_OUT@800 NORMAL ", 150},
  };
  for (const Case &c : cases) {
    road_Get()->roads[0].roadways[0].supers.clear();
    Station(300, 500, 1, 60, -2, c.rounding);
    Station(c.fullBegin, c.fullEnd, c.clockwise, c.runoff, -2, c.rounding);
    SuperSession s;
    int32_t error = 0;
    ASSERT_EQ(super_OpenSuper(s, road_, &error), 1);
    EXPECT_EQ(Types(s), c.types) << c.fullBegin;
  }
}

// A too short curve inside P's entry: full 320 to 260 becomes 290 at rate 0.06 x 30 / 60, and
// its flat point in (260) lies before P's full begin, so the list steps back from P's 300 to
// E's 290.
TEST_F(Superelevation, BackwardStepsAreCleaned) {
  Station(300, 500, 1);
  Station(320, 260, 1);
  SuperSession s;
  int32_t error = 0;
  ASSERT_EQ(super_OpenSuper(s, road_, &error), 1);
  EXPECT_EQ(Types(s), "NORMAL@220 ROFF_IN@240 ROUT_IN@300 COMPOUND@290 BEG_FS@290 ROUT_OUT@320 "
                      "ROFF_OUT@340 NORMAL ");
  const double end = road_GetHalWendrel(0, &error)->last->station + 1;
  // Inside the raw points run 260 -0.02, 300 -0.06, 290 -0.03, 300 -0.02: the legs
  // -0.02 - 0.001 (x - 260) and -0.03 + 0.001 (x - 290) meet at 280, -0.04.
  ExpectProfile(super_FindSlope(s, way_, 1, -200)->profile,
                {{260, -0.02}, {280, -0.04}, {300, -0.02}}, end, "right");
  // Outside 220 -0.02, 300 0.06, 290 0.03, 340 -0.02: the legs meet at 280, 0.04.
  ExpectProfile(super_FindSlope(s, way_, 0, -200)->profile,
                {{220, -0.02}, {280, 0.04}, {340, -0.02}}, end, "left");
}

TEST_F(Superelevation, ShortCurvesAndTheSwitch) {
  // Full begin after full end, without a runoff: both at the middle, the rate kept.
  Station(500, 400, 1, 0);
  SuperSession s;
  int32_t error = 0;
  ASSERT_EQ(super_OpenSuper(s, road_, &error), 1);
  for (const SuperNode &n : s.lists[0]) {
    EXPECT_TRUE(std::isfinite(n.rateStart) && std::isfinite(n.rateEnd));
    if (n.type == SUPER_BEG_FS) {
      EXPECT_DOUBLE_EQ(n.length, 450);
      EXPECT_DOUBLE_EQ(n.rateEnd, 0.06);
    }
  }
  // With a runoff the rate is what it reaches at the middle: flat point in 400, middle 450,
  // 0.06 x 50 / 60.
  road_Get()->roads[0].roadways[0].supers.clear();
  Station(460, 440, 1);
  ASSERT_EQ(super_OpenSuper(s, road_, &error), 1);
  EXPECT_NEAR(s.lists[0][2].rateEnd, 0.05, 1e-12);
  // Superelevation switched off: nothing is built.
  road_Get()->settings.flags &= ~(1u << 7);
  ASSERT_EQ(super_OpenSuper(s, road_, &error), 1);
  EXPECT_TRUE(s.lists.empty());
}


// ---- Superelevated SITs

// A code as the SIT's placement word holds it: bits 0-1 code / 2, bit 8 its low bit.
uint16_t CodeFlags(int code) { return static_cast<uint16_t>((code / 2) | (code % 2 ? 0x100 : 0)); }

class SuperSits : public Superelevation {
protected:
  void SetUp() override {
    Superelevation::SetUp();
    x_.roadways.resize(1);
    x_.roadways[0].roadway = way_;
    x_.roadways[0].station = 400;
  }
  void TearDown() override {
    for (Wendrel &w : x_.sitWendrels)
      WDRL_DeleteWendrel(&w);
    Superelevation::TearDown();
  }
  // Places a SIT of `code` with the polyline `pts` at the end of a list of a roadway side.
  void Place(int side, int list, int code, const std::vector<GEO_Point> &pts) {
    Sit sit;
    sit.sitFlagsA = CodeFlags(code);
    sit.sequence = static_cast<int16_t>(x_.sitWendrels.size());
    x_.sitWendrels.emplace_back();
    Wendrel &w = x_.sitWendrels.back();
    WDRL_InitializeWendrel(&w);
    int e = 0;
    for (const GEO_Point &p : pts) {
      const GEO_Point3d q{p.x, p.y, 0};
      WDRL_InsertPointWendrel(&w, w.last, &q, 1, 0, 0, 0, 0, nullptr, &e);
    }
    Sits(side, list).push_back(sit);
  }
  std::vector<Sit> &Sits(int side, int list) { return x_.roadways[0].sides[side].sits[list]; }
  int Apply(SuperSession &s, int side, int list, int index, int waits = 2) {
    auto &sits = Sits(side, list);
    int32_t error = 0;
    const int r = super_ApplyToSit(s, road_, way_, list, sits, static_cast<int>(sits.size()),
                                   index, x_, side, waits, &error);
    EXPECT_EQ(error, 0);
    return r;
  }
  std::vector<GEO_Point> Ys(int n) { return Points(x_.sitWendrels[static_cast<std::size_t>(n)]); }
  Xsection x_;
};

// The worked record's profiles at 400: right (inside) -0.06, left (outside) +0.06.
TEST_F(SuperSits, CrownSegmentsTakeTheProfileAndMoveWhatFollows) {
  Station(300, 500, 1);
  SuperSession s;
  int32_t error = 0;
  ASSERT_EQ(super_OpenSuper(s, road_, &error), 1);
  Place(1, 1, 2, {{0, 0}, {3.5, -0.07}});
  Place(1, 1, 5, {{3.5, -0.07}, {5, -0.07}});
  Place(1, 0, 2, {{0, 0}, {-3.5, -0.07}});
  EXPECT_EQ(Apply(s, 1, 1, 0), 0);
  EXPECT_NEAR(Ys(0)[1].y, -0.21, 1e-9);
  EXPECT_NEAR(Ys(0)[0].y, 0, 1e-12);
  EXPECT_NEAR(Ys(1)[0].y, -0.21, 1e-9); // the later SIT moved with it
  EXPECT_NEAR(Ys(1)[1].y, -0.21, 1e-9);
  // The summed change of the tilted side (-0.14) is taken back from both lists.
  super_AdjustSideLevel(s, road_, way_, x_, 0);
  EXPECT_NEAR(Ys(0)[0].y, 0.14, 1e-9);
  EXPECT_NEAR(Ys(1)[1].y, -0.07, 1e-9);
  EXPECT_NEAR(Ys(2)[1].y, 0.07, 1e-9);
  super_AdjustSideLevel(s, road_, way_, x_, 0); // the sums start again
  EXPECT_NEAR(Ys(0)[0].y, 0.14, 1e-9);
  EXPECT_EQ(Apply(s, 1, 0, 0), 0);
  EXPECT_NEAR(Ys(2)[1].y, 0.14 + 0.21, 1e-9); // left outside: +0.06 outwards
  // With the road setting off nothing changes.
  road_Get()->settings.flags &= ~(1u << 7);
  const double before = Ys(0)[1].y;
  EXPECT_EQ(Apply(s, 1, 1, 0), 0);
  EXPECT_EQ(Ys(0)[1].y, before);
}

// A node with rates 0.04 (after a rising segment) and 0.03, limits -0.05 and 0.08.
void HandSession(SuperSession &s, int way, int bit3) {
  s.lists.resize(static_cast<std::size_t>(way) + 1);
  SuperNode n;
  n.type = SUPER_BEG_FS;
  n.length = 9.99e9;
  n.bit3 = bit3;
  n.value9 = 0.04;
  n.value10 = 0.03;
  n.value16 = -0.05;
  n.value17 = 0.08;
  s.lists[static_cast<std::size_t>(way)].push_back(n);
}

TEST_F(SuperSits, EachCodeSetsTheSlopeAfterACrownSit) {
  struct Case {
    int code, bit3;
    double sp, sc, slope; // the previous and this SIT's outward slopes; the one it gets
  };
  const Case cases[] = {
      {3, 0, -0.02, 0.04, 0.01},   // signs differ: T 0.03, turned to -0.03
      {3, 0, -0.02, -0.01, -0.02}, // same sign, flatter: T 0
      {3, 0, -0.02, -0.04, -0.04}, // same sign, steeper: none
      {0, 0, -0.02, 0.04, 0.04},   // code 0 without bit 3: none
      {0, 1, -0.02, 0.04, 0.01},   // with it as code 3
      {1, 0, 0.02, -0.04, -0.02},  // T 0.04 within the difference 0.06
      {1, 0, 0.02, 0.0, 0.0},      // T 0.04 over the difference 0.02
      {4, 0, -0.02, -0.10, -0.05}, // limited to the lower limit
      {4, 0, 0.02, 0.12, -0.04},   // upper limit: T -0.06, turned to 0.06
      {6, 0, -0.02, 0.10, -0.02},  // falling before a steeper rise: T 0
      {6, 0, 0.02, 0.12, -0.04},   // upper limit: T -0.06, turned to 0.06
      {5, 0, -0.02, 0.04, 0.04},   // no change
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << c.code << " bit3 " << c.bit3 << " sc " << c.sc);
    for (Wendrel &w : x_.sitWendrels)
      WDRL_DeleteWendrel(&w);
    x_.sitWendrels.clear();
    Sits(0, 1).clear();
    SuperSession s;
    HandSession(s, way_, c.bit3);
    Place(0, 1, 2, {{0, 0}, {2, 2 * c.sp}});
    Place(0, 1, c.code, {{2, 2 * c.sp}, {4, 2 * c.sp + 2 * c.sc}});
    Place(0, 1, 5, {{4, 1}, {5, 1}});
    EXPECT_EQ(Apply(s, 0, 1, 1), 0);
    const auto p = Ys(1);
    EXPECT_NEAR((p[1].y - p[0].y) / 2, c.slope, 1e-9);
    EXPECT_NEAR(Ys(2)[0].y, 1 + p[1].y - (2 * c.sp + 2 * c.sc), 1e-9); // moved along
  }
}

TEST_F(SuperSits, CodeSevenSetsBothSegments) {
  struct Case {
    double sp, sc, first, second;
  };
  const Case cases[] = {
      {-0.02, 0.04, -0.02, -0.02}, // rising after a fall: q = s_p
      {0.02, -0.04, -0.02, -0.02}, // drop 0.06 over the rate 0.04: q = 0.02 - 0.04
      {0.02, 0.0, 0.0, 0.0},       // drop 0.02 within the rate: none
      {0.15, 0.0, 0.11, -0.11},    // over the upper limit: q = 0.15 - 0.04, then -q
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "sp " << c.sp << " sc " << c.sc);
    for (Wendrel &w : x_.sitWendrels)
      WDRL_DeleteWendrel(&w);
    x_.sitWendrels.clear();
    Sits(0, 1).clear();
    SuperSession s;
    HandSession(s, way_, 0);
    Place(0, 1, 2, {{0, 0}, {2, 2 * c.sp}});
    Place(0, 1, 7, {{2, 2 * c.sp}, {4, 2 * c.sp + 2 * c.sc}, {6, 2 * c.sp + 2 * c.sc}});
    EXPECT_EQ(Apply(s, 0, 1, 1), 0);
    const auto p = Ys(1);
    EXPECT_NEAR((p[1].y - p[0].y) / 2, c.first, 1e-9);
    EXPECT_NEAR((p[2].y - p[1].y) / 2, c.second, 1e-9);
  }
}

TEST_F(SuperSits, TheFirstSitWaitsForTheOtherList) {
  SuperSession s;
    HandSession(s, way_, 0);
  // List 0's first SIT waits until two waits were made.
  Place(0, 0, 3, {{0, 0}, {-2, 0.08}});
  EXPECT_EQ(Apply(s, 0, 0, 0, 0), 1);
  EXPECT_EQ(Apply(s, 0, 0, 0, 1), 1);
  EXPECT_EQ(Apply(s, 0, 0, 0, 2), 1); // the other list has no SITs yet
  // On side 0 it joins the other list's first SIT: s_p -0.02, s_c +0.04 outwards.
  Place(0, 1, 2, {{0, 0}, {2, -0.04}});
  EXPECT_EQ(Apply(s, 0, 0, 0, 2), 0);
  EXPECT_NEAR(Ys(0)[1].y, -0.02 * 2 + 0.03 * 2, 1e-9); // slope s_p - T = +0.01 outwards
  // On side 1 the SIT of the other list starting at the same x, which must be code 2.
  Place(1, 1, 5, {{0, 0}, {2, 0}});
  Place(1, 1, 2, {{1, 0}, {3, -0.04}});
  Place(1, 0, 3, {{1, 0}, {-1, 0.08}});
  EXPECT_EQ(Apply(s, 1, 0, 0), 0);
  EXPECT_NEAR(Ys(4)[1].y, 0.02, 1e-9);
  Place(1, 1, 5, {{7, 0}, {8, 0}});
  Place(1, 0, 3, {{9, 0}, {7, 0.08}});
  EXPECT_EQ(Apply(s, 1, 0, 1), 0); // a later SIT needs no partner
  Sits(1, 0).erase(Sits(1, 0).begin());
  EXPECT_EQ(Apply(s, 1, 0, 0), 1); // no SIT of list 1 starts at 9
  x_.sitWendrels[static_cast<std::size_t>(Sits(1, 1)[0].sequence)].first->point.x = 9;
  EXPECT_EQ(Apply(s, 1, 0, 0), 0); // the partner is code 5: nothing changes
  EXPECT_NEAR(Ys(6)[1].y, 0.08, 1e-12);
}


// ---- Profile records

struct MadeRecord {
  std::string name;
  double slope = 0, firstY = 0, lowestY = 0;
  int group = 0, layer = 0;
};

std::vector<MadeRecord> RecordsAfter(int32_t from) {
  std::vector<MadeRecord> out;
  for (int32_t n = from + 1; n <= rec_HighWater(); ++n) {
    RecordBody *b = rec_GetBody(n);
    if (!b || b->Type() != corvex::PLINE)
      continue;
    char name[1024] = {};
    rec_GetName(b, name);
    MadeRecord m{name, static_cast<PlineBody *>(b)->elevation, 0, 0, b->h.group, b->h.layer};
    Wendrel w;
    WDRL_InitializeWendrel(&w);
    int32_t error = 0;
    polyrec_WendrelFromRec(n, &w, &error);
    if (w.first) {
      m.firstY = w.first->point.y;
      for (const WendrelNode *p = w.first; p; p = p->next)
        m.lowestY = std::min(m.lowestY, p->point.y);
    }
    WDRL_DeleteWendrel(&w);
    out.push_back(m);
  }
  return out;
}

TEST_F(Superelevation, DiagnosticRecordsKeepTheSlopeInPercent) {
  Station(300, 500, 1);
  const int32_t from = rec_HighWater();
  int32_t error = 0;
  ASSERT_EQ(super_DisplayDiagnostic(road_, &error), 1);
  EXPECT_EQ(error, 0);
  const auto made = RecordsAfter(from);
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(made[0].name, "SuperLeft");
  EXPECT_EQ(made[1].name, "SuperRight");
  for (const MadeRecord &m : made) {
    EXPECT_DOUBLE_EQ(m.slope, -2);
    EXPECT_NEAR(m.firstY, -0.02, 1e-9); // unscaled
  }
  EXPECT_NEAR(made[1].lowestY, -0.06, 1e-9); // the inside reaches the full rate
}

TEST_F(Superelevation, SlopeRecordsAreNamedGroupedAndScaled) {
  Station(300, 500, 1);
  Station(700, 800, 0, 60, -3);
  SuperSession *s = nullptr;
  ASSERT_EQ(DN_InitSuper(&s), 0);
  ASSERT_EQ(DN_OpenSuper(s, road_), 0);
  const int group = road_Get()->hals[0].recordIndex;
  struct Case {
    int mode, slope;
    std::size_t records; // both sides of each chosen slope
  };
  for (const Case &c : {Case{0, 0, 4}, Case{1, -300, 2}, Case{1, -250, 0}, Case{2, 0, 4}}) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " slope " << c.slope);
    const int32_t from = rec_HighWater();
    ASSERT_EQ(DN_SuperSlopeToRec(s, road_, way_, c.mode, c.slope, 0, 0), 0);
    const auto made = RecordsAfter(from);
    ASSERT_EQ(made.size(), c.records);
    for (std::size_t i = 0; i < made.size(); ++i) {
      const MadeRecord &m = made[i];
      EXPECT_EQ(m.name, i < made.size() / 2 ? "W - SuperLeft" : "W - SuperRight");
      EXPECT_EQ(m.group, group);
      EXPECT_EQ(m.layer, 0);
      EXPECT_NEAR(m.firstY, m.slope, 1e-9); // scaled by 100: the normal slope in percent
    }
    if (c.mode == 1 && c.records) {
      EXPECT_DOUBLE_EQ(made[0].slope, -3);
    }
  }
  EXPECT_EQ(DN_SuperSlopeToRec(nullptr, road_, way_, 2, 0, 0, 0), -1);
  EXPECT_EQ(DN_FreeSuper(s), 0);
}

} // namespace
