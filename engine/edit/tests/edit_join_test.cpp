// Joining open lines, with and without a master record, and the builtins that reach it.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "core/records/dntype_text.h"
#include "core/records/plines.h"
#include "core/records/rec.h"
#include "corvex.h"
#include "edit/edit_lines.h"
#include "edit/tests/edit_project.h"
#include "macro/tests/dnl_builtins_util.h"
#include "roads/alignments.h"
#include "roads/road.h"
#include "testing/engine_fixture.h"
#include "testing/fake_host.h"

using namespace corvex;
using namespace editrecs;

namespace {

// Joins selected open lines and checks that one new record replaces them and that whatever named
// the old ones follows it. The tests build plines in the current project, set their first select
// bit, run the join by the edit call, the export or a script, and then look at which records are
// still live. Control points are read back counting from 1, so a test can compare the shape of a
// joined line and not only the number of records.
std::vector<GEO_Point> Cps(int32_t pline) {
  std::vector<GEO_Point> out;
  for (int i = 1; i <= dntype_PlineCpCount(pline); ++i) {
    GEO_Point p{};
    dntype_PlineGetCp(pline, i, &p.x, &p.y);
    out.push_back(p);
  }
  return out;
}

class Join : public ::testing::Test {
protected:
  // Runs after project_ is constructed, so the fake host starts each test without anything
  // recorded while the project was set up.
  void SetUp() override { corvex::testing::FakeHost::Get().Reset(); }
  corvex::testing::CurrentProject project_;
};

TEST_F(Join, ThreePlinesBecomeOneAndTheMastersReferencesFollow) {
  const int32_t a = Pline({{0, 0}, {10, 0}});
  const int32_t b = Pline({{20, 5}, {10, 0}}); // runs the other way
  const int32_t c = Pline({{20, 5}, {30, 5}});
  const int32_t open = Pline({{50, 50}, {60, 60}}); // meets nothing
  for (int32_t r : {a, b, c, open})
    Select(r);
  // a text grouped with c, an alignment on a
  const int32_t t = Text(0, 0, "T");
  // The group link is a plain record number, so it would be left naming a deleted record if the
  // join did not rewrite it.
  rec_SetGroup(t, static_cast<uint32_t>(c));
  Hal hal;
  hal.recordIndex = a;
  road_Get()->hals.push_back(hal);

  int32_t error = 0;
  ASSERT_EQ(edit_JoinSelect(b, 0, 1, &error), 0);
  EXPECT_EQ(error, 0);
  EXPECT_FALSE(Live(a));
  EXPECT_FALSE(Live(b));
  EXPECT_FALSE(Live(c));
  EXPECT_TRUE(Live(open));
  std::vector<int32_t> plines = LiveOfType(PLINE);
  ASSERT_EQ(plines.size(), 2u);
  // Two plines are live, the untouched one and the joined one, so whichever is not open is the
  // result.
  const int32_t made = plines[0] == open ? plines[1] : plines[0];
  EXPECT_TRUE(Has(made, flag::kSelect2));
  const auto cps = Cps(made);
  // The joined line needs at least the four vertices (30, 5), (20, 5), (10, 0) and (0, 0).
  ASSERT_GE(cps.size(), 4u);
  // the master's direction: from (20, 5) through (10, 0) on to (0, 0), c in front of it
  const GEO_Point ends[2] = {cps.front(), cps.back()};
  // Either direction is accepted: if the line starts at x = 30 the other end must be at 0,
  // otherwise the two checks swap ends.
  const bool fromC = std::fabs(ends[0].x - 30) < 1e-9;
  EXPECT_NEAR(ends[fromC ? 1 : 0].x, 0, 1e-9);
  EXPECT_NEAR(ends[fromC ? 0 : 1].x, 30, 1e-9);
  uint32_t group = 0;
  rec_GetGroup(t, &group);
  // The mask drops the top two bits of the group word, leaving the record number to compare.
  EXPECT_EQ(static_cast<int32_t>(group & 0x3FFFFFFF), made);
  EXPECT_EQ(road_Get()->hals.back().recordIndex, made);
}

TEST_F(Join, NothingSelectedOrClosedLinesJoinNothing) {
  int32_t error = 0;
  EXPECT_EQ(edit_JoinSelect(0, 1, 1, &error), 0);
  // The first point is repeated at the end, which closes the line. The second pline starts on that
  // same corner, so only the closedness keeps the two apart.
  const int32_t square = Pline({{0, 0}, {10, 0}, {10, 10}, {0, 0}});
  const int32_t touching = Pline({{0, 0}, {-10, 0}});
  Select(square);
  Select(touching);
  EXPECT_EQ(edit_JoinSelect(0, 1, 1, &error), 0);
  EXPECT_TRUE(Live(square));
  EXPECT_TRUE(Live(touching));
  // through the export: the master must exist
  EXPECT_EQ(DN_JoinSelectObjects(9999, 1, 1), -1);
  EXPECT_EQ(DN_JoinSelectObjects(square, 1, 1), 0);
}

TEST_F(Join, OpenLinesOfEachTypeJoinAmongThemselves) {
  const int32_t a = Pline({{0, 0}, {10, 0}});
  const int32_t b = Pline({{10, 0}, {10, 10}});
  Point(1, 10, 10);
  Point(2, 20, 10);
  // A set holds point numbers, so its first vertex is point 1 at (10, 10).
  const int32_t s = Set({1, 2}); // meets b's end, but is a set
  for (int32_t r : {a, b, s})
    Select(r);
  int32_t error = 0;
  edit_JoinOpenLines(1, 1, 1, &error);
  EXPECT_EQ(error, 0);
  EXPECT_FALSE(Live(a));
  EXPECT_FALSE(Live(b));
  EXPECT_TRUE(Live(s));
  ASSERT_EQ(LiveOfType(PLINE).size(), 1u);
  // Two lines of two points give three, because the shared vertex (10, 0) is kept once.
  EXPECT_EQ(Cps(LiveOfType(PLINE)[0]).size(), 3u);
}

class JoinBuiltins : public dnltest::Builtins {
protected:
  corvex::testing::CurrentProject project_;
};

TEST_F(JoinBuiltins, JoinSelectAndMinimizeCurveRun) {
  const int32_t a = Pline({{0, 0}, {10, 0}});
  const int32_t b = Pline({{10, 0}, {20, 0}});
  Select(a);
  Select(b);
  EXPECT_EQ(Int("JoinSelect(" + std::to_string(a) + ", 0, 1)"), 0);
  EXPECT_EQ(dnl_Registers().i[1], a);
  EXPECT_EQ(dnl_Registers().i[4], 0);
  EXPECT_EQ(LiveOfType(PLINE).size(), 1u);

  // Clears the selection over all records, so the five points added next are the whole input of
  // the fit.
  rec_FlagOp(FLAG_CLEAR1, 1, rec_HighWater());
  for (int k = 0; k < 5; ++k)
    Select(Point(k + 1, 3 + 5 * std::cos(k * 1.2), 4 + 5 * std::sin(k * 1.2)));
  // gS goes in as the starting guess and comes back as the fitted centre and radius, (3, 4) and 5.
  Eval("bMc1", "gS = newvector(3); SetVector(gS, 2, 2, 3); gW = newvector(5); "
               "SetVector(gW, 1, 1, 1, 1, 1); gR = MinimizeCurve(gS, gW);");
  ASSERT_EQ(Global("gR").tag, kDnlInteger);
  EXPECT_EQ(Global("gR").v.i, 0);
  ASSERT_EQ(Global("gS").tag, kDnlVector);
  DnlCell *c = dnl_VectorCells(static_cast<DnlVector *>(Global("gS").v.p));
  const double expected[3] = {3, 4, 5};
  for (int k = 0; k < 3; ++k) {
    ASSERT_EQ(c[k].tag, kDnlDouble);
    EXPECT_NEAR(c[k].v.d, expected[k], 1e-3);
  }
  // too short: not run; fewer weights than selected points: not run either
  EXPECT_EQ(Int("MinimizeCurve(newvector(2), gW)"), -1);
  EXPECT_EQ(Int("MinimizeCurve(gS, newvector(2))"), -1);
  // Three weights pass the length check that turns two away with -1, but five points are selected,
  // so the fit itself answers -3.
  Eval("bMc2", "gW3 = newvector(3); SetVector(gW3, 1, 1, 1); gR3 = MinimizeCurve(gS, gW3);");
  EXPECT_EQ(Global("gR3").v.i, -3);

  // IntersectRow with nothing to treat: the error flag 0, also in I1
  rec_FlagOp(FLAG_CLEAR1, 1, rec_HighWater());
  // The 7 makes sure that the 0 read below was written by the call.
  dnl_Registers().i[1] = 7;
  EXPECT_EQ(Int("IntersectRow(1)"), 0);
  EXPECT_EQ(dnl_Registers().i[1], 0);
}

// A pline that is the HAL of a road, joined: the alignment, the road's alignment and a text
// leader naming the pline move to the joined record; undo gives them back, redo again.
TEST_F(Join, AlignmentsAndLeadersFollowTheJoinAndItsUndo) {
  const int32_t a = Pline({{0, 0}, {10, 0}});
  const int32_t b = Pline({{10, 0}, {20, 0}});
  Select(a);
  Select(b);
  int32_t hal = -1, error = 0, saved = 0, road = -1;
  ASSERT_EQ(DN_SaveHal(0, a, "CL", &hal, &error), 0);
  ASSERT_EQ(DN_SaveRoad("MAIN", "", hal, &saved, &road), 0);
  const int32_t t = Text(15, -2, "\\HAL{S,O}");
  // The leader refers to a but sits at x = 15, beyond the end of a at x = 10, so its station
  // 0+15.00 needs the joined line.
  ASSERT_EQ(dntype_SetTextLeader(t, 0, 0, 0, 0, a, 0, 15, 0, 0, &error), 0);
  auto leader = [&] {
    int c[4];
    int32_t ref1 = 0, ref2 = 0;
    double v[3];
    dntype_GetTextLeader(t, &c[0], &c[1], &c[2], &c[3], &ref1, &ref2, &v[0], &v[1], &v[2]);
    return ref1;
  };
  // Follows the road to its alignment and on to the pline record. The alignment index must stay
  // the same; only the record behind it changes.
  auto roadRecord = [&] {
    char name[32], description[64];
    int32_t h = -1, ways = 0, sections = 0, skips = 0, result = 0, record = 0;
    EXPECT_EQ(DN_GetRoad(road, name, description, &h, &ways, &sections, &skips, &result), 0);
    EXPECT_EQ(h, hal);
    int offsets = 0, equations = 0;
    double start = 0;
    road_GetHal(h, nullptr, &record, &offsets, &equations, &start);
    return record;
  };
  // Undo starts after the setup, so the command taken back below is the join alone.
  ASSERT_EQ(DN_UndoInit(100), 0);
  int32_t previous = 0;
  ASSERT_EQ(DN_SetUndoCmd(0, &previous), 0);
  ASSERT_EQ(DN_JoinSelectObjects(a, 0, 1), 0);
  const std::vector<int32_t> plines = LiveOfType(PLINE);
  ASSERT_EQ(plines.size(), 1u);
  const int32_t made = plines[0];
  EXPECT_EQ(roadRecord(), made);
  EXPECT_EQ(leader(), made);
  char out[256];
  ASSERT_EQ(DN_ExpandTextCodes(t, 1, 0, "\\SUB{S,O}", out), 0);
  EXPECT_STREQ(out, "0+15.00"); // the station on the joined line

  int32_t count = 0;
  ASSERT_EQ(DN_SelectUndoRecs(0, &count), 0);
  ASSERT_EQ(DN_UndoCommand(0), 0);
  EXPECT_TRUE(Live(a));
  EXPECT_TRUE(Live(b));
  EXPECT_EQ(roadRecord(), a);
  EXPECT_EQ(leader(), a);
  ASSERT_EQ(DN_SelectRedoRecs(0, &count), 0);
  ASSERT_EQ(DN_RedoCommand(0), 0);
  EXPECT_FALSE(Live(a));
  // Redo must bring back the same record number, not merely an equal line.
  EXPECT_EQ(roadRecord(), made);
  EXPECT_EQ(leader(), made);
}

} // namespace
