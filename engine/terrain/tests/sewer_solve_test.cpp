// The network solve over branches of PIPES set records and MANHOLES points, its messages,
// and the element wrappers and the rational method on records.
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/records/attrib.h"
#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/records/rec_body.h"
#include "core/records/sets.h"
#include "core/runtime/engine.h"
#include "core/runtime/path.h"
#include "core/runtime/settings.h"
#include "core/runtime/settings_groups.h"
#include "corvex.h"
#include "terrain/sewer.h"
#include "testing/engine_fixture.h"
#include "testing/fake_host.h"
#include "testing/sewer_network.h"

namespace {

using corvex::testing::TempDir;

// Messages the solve sends, with their texts copied.
std::vector<std::pair<int, std::string>> g_texts;
// Messages whose payload is a number rather than a text, as pairs of code and value: {605, 3}
// names point 3.
std::vector<std::pair<int, int>> g_ints;
std::vector<std::string> g_lines;
int OnData(int code, const void *data) {
  // A null payload is stored as an empty text, because building a std::string from a null pointer
  // is undefined.
  g_texts.emplace_back(code, data ? static_cast<const char *>(data) : "");
  return 0;
}
int OnInt(int code, int value) {
  g_ints.emplace_back(code, value);
  return 0;
}
int OnLine(const char *text) {
  g_lines.emplace_back(text);
  return 0;
}

// Gives each test a current project with both definitions and recorders in place of the host's
// callbacks. Tests build a small network with Manhole and Branch, run a solve or design, then read
// the results back from the records through Pipe, Hole and their text forms.
class SewerSolve : public ::testing::Test {
protected:
  void SetUp() override {
    // Held only until SetUp returns; each test then takes its own lock for its whole body.
    corvex::EngineLock lock;
    corvex::testing::AddSewerDefs(&pipes, &manholes);
    settings_Groups()->pipe.dischargeMethod = 0;
    // The recorders are globals that outlive a test, so they are emptied here; the exact size
    // checks below count from zero.
    g_texts.clear();
    g_ints.clear();
    g_lines.clear();
    V5RegisterCallbacksError(nullptr, nullptr, nullptr, OnData, OnInt);
    V5RegisterCallbacksMessage(OnLine, nullptr);
  }
  // Puts the fake host's callbacks back in place of the recorders registered in SetUp.
  void TearDown() override { corvex::testing::FakeHost::Get().Install(); }

  // Returns the point's record, which Hole and attrib_PutDblAttrib take, while Branch takes the
  // point's number. With `attribute` false the point has no MANHOLES data yet.
  int32_t Manhole(int32_t number, double x, double y, double floor, bool attribute = true) {
    return corvex::testing::SewerManhole(manholes, number, x, y, floor, attribute);
  }
  // Nodes run from the outlet upwards. The element between two manholes has the row of its lower
  // node, so {1, 2, 3} has elements in rows 1 and 2. Negative numbers are curve points, which take
  // up a row but start no element.
  int32_t Branch(std::vector<int32_t> nodes, double q, double outletInvert, const char *name) {
    return corvex::testing::SewerBranch(pipes, std::move(nodes), q, outletInvert, name);
  }
  // The -1 survives a read that stores nothing, so such a read fails the range checks on the type.
  int FlowType(int32_t set, int row) {
    int32_t v = -1;
    attrib_GetIntAttrib(pipes, "FLOWTYPE", &v, set, row);
    return v;
  }
  double Pipe(int32_t set, const char *field, int row) {
    double v = -1;
    attrib_GetIntAttrib(pipes, field, &v, set, row);
    return v;
  }
  // ASSERT_EQ here returns from this helper only; the test that called it is marked failed but
  // runs on.
  void SetPipe(int32_t set, const char *field, double v, int row) {
    int32_t error = 0;
    ASSERT_EQ(attrib_PutDblAttrib(pipes, field, v, set, row, &error), 0);
  }
  // The buffer starts zeroed, so a read that writes nothing comes back as an empty string.
  std::string PipeText(int32_t set, const char *field, int row) {
    char text[32] = {};
    attrib_GetStringAttrib(pipes, field, text, sizeof text, set, row);
    return text;
  }
  double Hole(int32_t record, const char *field) {
    double v = -1;
    attrib_GetIntAttrib(manholes, field, &v, record, 1);
    return v;
  }
  std::string HoleText(int32_t record, const char *field) {
    char text[32] = {};
    attrib_GetStringAttrib(manholes, field, text, sizeof text, record, 1);
    return text;
  }

  corvex::testing::CurrentProject project;
  int pipes = -1, manholes = -1;
};

// A and B share no manhole, so neither waits for the other. The summary adds up per branch: A has
// 2 pipes and 3 nodes, B has 1 and 2, giving 3 pipes and 5 nodes.
TEST_F(SewerSolve, IsolatedBranchesInSelectionOrder) {
  corvex::EngineLock lock;
  const int32_t m1 = Manhole(1, 0, 0, 100);
  const int32_t m2 = Manhole(2, 100, 0, 101);
  Manhole(3, 200, 0, 102);
  Manhole(4, 0, 500, 100);
  Manhole(5, 100, 500, 101);
  const int32_t a = Branch({1, 2, 3}, 5, 100, "A");
  const int32_t b = Branch({4, 5}, 5, 100, "B");
  settings_Groups()->pipe.profileStep = 0.5; // the solve sets its own
  ASSERT_EQ(sewer_PipeSolve(10), 0);
  EXPECT_EQ(settings_Groups()->pipe.profileStep, 0.001);
  EXPECT_EQ(settings_Groups()->pipe.manningK, 1.49);
  ASSERT_EQ(g_lines.size(), 2u);
  EXPECT_EQ(g_lines[0], "Analyzing pipes ...");
  EXPECT_EQ(g_lines[1], "Solved 2 branches, 3 pipes, and 5 nodes.");
  EXPECT_TRUE(g_texts.empty());
  for (auto [set, row] : {std::pair{a, 1}, {a, 2}, {b, 1}}) {
    EXPECT_EQ(PipeText(set, "VALID", row), "Y");
    const int type = FlowType(set, row);
    EXPECT_GE(type, 1);
    EXPECT_LE(type, 40);
    EXPECT_EQ(PipeText(set, "FLOWTYPESTR", row), hyd_FlowTypeLabel(type));
    // The ends of the sampled range: position 0 is at the outlet and 39 at the entrance.
    EXPECT_GT(Pipe(set, "YB0", row), 0);
    EXPECT_GT(Pipe(set, "YB39", row), 0);
  }
  // The manhole between A's two elements got its water and the outlet its VALID.
  EXPECT_EQ(HoleText(m2, "VALID"), "Y");
  EXPECT_GT(Hole(m2, "WI"), 100);
  EXPECT_EQ(HoleText(m1, "VALID"), "Y");
  // One branch of one pipe: singular words.
  g_lines.clear();
  // Only the one flag bit is cleared and the rest of the flags are written back. With A
  // deselected, B alone is solved: 1 pipe and 2 nodes.
  rec_SetFlags(a, rec_GetFlags(a) & ~corvex::flag::kSelect1);
  ASSERT_EQ(sewer_PipeSolve(10), 0);
  EXPECT_EQ(g_lines.back(), "Solved 1 branch, 1 pipe, and 2 nodes.");
  // The count caps the branches collected.
  rec_SetFlags(a, rec_GetFlags(a) | corvex::flag::kSelect1);
  // Both branches are selected again, but a limit of 1 keeps just the first, A, with its 2 pipes
  // and 3 nodes.
  ASSERT_EQ(sewer_PipeSolve(1), 0);
  EXPECT_EQ(g_lines.back(), "Solved 1 branch, 2 pipes, and 3 nodes.");
}

// T drains into A at node 2, so its tailwater depends on A's result there. The solve therefore has
// to take A before T, against the record order.
TEST_F(SewerSolve, ATributaryAfterTheBranchItDrainsInto) {
  corvex::EngineLock lock;
  Manhole(1, 0, 0, 100);
  const int32_t m2 = Manhole(2, 100, 0, 101);
  Manhole(3, 200, 0, 102);
  Manhole(4, 100, 100, 102);
  // The tributary comes first in record order, and its element fails.
  const int32_t t = Branch({2, 4}, 2, 101, "T");
  // The failure is planted in T: A can only show VALID "Y" afterwards if it was solved before the
  // solve stopped at T.
  SetPipe(t, "MN", 0, 1);
  const int32_t a = Branch({1, 2, 3}, 5, 100, "A");
  EXPECT_EQ(sewer_PipeSolve(10), 1);
  // A was solved first; T then failed.
  EXPECT_EQ(PipeText(a, "VALID", 1), "Y");
  EXPECT_EQ(PipeText(a, "VALID", 2), "Y");
  ASSERT_EQ(g_texts.size(), 1u);
  EXPECT_EQ(g_texts[0].first, 606);
  EXPECT_EQ(g_texts[0].second, "Branch 'T' element 1 has invalid Manning's N");
  EXPECT_EQ(g_lines.size(), 1u); // no summary on failure
  // Solved again, T's tailwater is the junction's fresh water.
  SetPipe(t, "MN", 0.013, 1);
  int32_t error = 0;
  // Wipes the junction's water level from the first run, so that the second run has to write it
  // anew before T can use it.
  attrib_PutDblAttrib(manholes, "WI", 0, m2, 1, &error);
  ASSERT_EQ(sewer_PipeSolve(10), 0);
  const double HO = Pipe(t, "HO", 1);
  // Solves T's element alone, now that the junction holds its final water level. An equal HO shows
  // that the network solve used that same level; with T solved ahead of A it would have started
  // from the zeroed one.
  ASSERT_EQ(sewer_SolveElement(t, 1), 0);
  EXPECT_DOUBLE_EQ(Pipe(t, "HO", 1), HO);
  EXPECT_GT(Hole(m2, "WI"), 100);
}

// C runs from 6 up to 7 and D from 7 up to 6, so each drains into the other and no order satisfies
// both. The loop is reported as message 610, yet the solve goes on and returns 0.
TEST_F(SewerSolve, ACircularNetworkIsReportedAndSolvedInTheOrderReached) {
  corvex::EngineLock lock;
  Manhole(6, 0, 0, 100);
  Manhole(7, 100, 0, 100);
  Branch({6, 7}, 3, 100, "C");
  Branch({7, 6}, 3, 100, "D");
  EXPECT_EQ(sewer_PipeSolve(10), 0);
  ASSERT_EQ(g_ints.size(), 1u);
  EXPECT_EQ(g_ints[0], std::pair(610, 7));
  // Nodes are counted per branch, so the two shared manholes count twice: 2 + 2 = 4.
  EXPECT_EQ(g_lines.back(), "Solved 2 branches, 2 pipes, and 4 nodes.");
}

// Each case spoils one input of A's element 2 and expects the solve to stop there with one
// message, leaving earlier results in place.
TEST_F(SewerSolve, ElementFailuresAndTheirMessages) {
  struct Case {
    const char *what;
    int code;
    std::string text; // "" for a point number message
    int point;
  };
  const Case cases[] = {
      {"no discharge", 603, "Branch 'A' element 2 has no discharge", 0},
      {"shape", 604, "Branch 'A' element 2 has invalid shape", 0},
      {"manning", 606, "Branch 'A' element 2 has invalid Manning's N", 0},
      {"length", 607, "Branch 'A' element 2 has no length", 0},
      {"entrance manhole", 605, "", 3},
      {"floor", 608, "A", 0},
      {"diameter", 609, " ** Computational error(1003) in branch 'A' element 2", 0},
      {"manhole shape", 604, "Branch 'A' element 2 has invalid shape", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    corvex::testing::CurrentProject fresh;
    // Called by hand for each case, to add the definitions to the fresh project and empty the
    // recorders. It comes before this body's lock because SetUp takes its own.
    SetUp();
    corvex::EngineLock lock;
    const std::string what = c.what;
    Manhole(1, 0, 0, 100);
    Manhole(2, 100, 0, 101);
    // For "length", manhole 3 is put at manhole 2's plan position, so element 2 has no extent. For
    // "entrance manhole", it gets no MANHOLES data, and the message then carries its point number,
    // 3.
    const int32_t m3 = what == "length" ? Manhole(3, 100, 0, 102)
                                        : Manhole(3, 200, 0, 102, what != "entrance manhole");
    Manhole(4, 0, 500, 100);
    Manhole(5, 100, 500, 101);
    // B is created before A, so it is solved first and its results must survive A's failure.
    const int32_t b = Branch({4, 5}, 5, 100, "B");
    const int32_t a = Branch({1, 2, 3}, 5, 100, "A");
    int32_t error = 0;
    if (what == "no discharge")
      SetPipe(a, "Q", -1, 2);
    if (what == "shape")
      attrib_PutIntAttrib(pipes, "STYPE", 3, a, 2, &error);
    if (what == "manning")
      SetPipe(a, "MN", 0, 2);
    // The message for a floor that is too high, 608, carries only the branch name, not the element
    // number.
    if (what == "floor")
      attrib_PutDblAttrib(manholes, "ZFLOOR", 102.5, m3, 1, &error);
    // A zero diameter is not caught by the shape check; it fails in the computation, whose code
    // 1003 is put into the text of message 609.
    if (what == "diameter")
      SetPipe(a, "SP1", 0, 2);
    // A bad manhole shape gives the same 604 text as a bad pipe shape, naming the element and not
    // the manhole.
    if (what == "manhole shape")
      attrib_PutIntAttrib(manholes, "STYPE", 3, m3, 1, &error);
    EXPECT_EQ(sewer_PipeSolve(10), 1);
    if (c.text.empty()) {
      ASSERT_EQ(g_ints.size(), 1u);
      EXPECT_EQ(g_ints[0], std::pair(c.code, c.point));
    } else {
      ASSERT_EQ(g_texts.size(), 1u);
      EXPECT_EQ(g_texts[0].first, c.code);
      EXPECT_EQ(g_texts[0].second, c.text);
    }
    // B, solved first, and A's element 1 keep what they got.
    EXPECT_EQ(PipeText(a, "VALID", 1), "Y");
    EXPECT_EQ(PipeText(b, "VALID", 1), "Y");
    TearDown();
  }
}

TEST_F(SewerSolve, MissingDefinitionsAndBranches) {
  corvex::EngineLock lock;
  Manhole(1, 0, 0, 100);
  Manhole(2, 100, 0, 101);
  int32_t error = 0, nodes[2] = {1, 2};
  // Made without the Branch helper, so it has no PIPES rows; its name and selection flag must be
  // set by hand for the solve to pick it up and report it.
  const int32_t plain = dntype_NewSetRec(0, 2, nodes, &error);
  dntype_PutRecName(plain, 5, "PLAIN");
  rec_SetFlags(plain, rec_GetFlags(plain) | corvex::flag::kSelect1);
  EXPECT_EQ(sewer_PipeSolve(10), 1);
  ASSERT_EQ(g_texts.size(), 1u);
  EXPECT_EQ(g_texts[0].first, 602);
  EXPECT_EQ(g_texts[0].second, "PLAIN");
  // Without the definitions: 600, and design refuses.
  attrib_FreeDefs();
  EXPECT_EQ(sewer_PipeSolve(10), 1);
  ASSERT_EQ(g_ints.size(), 1u);
  EXPECT_EQ(g_ints[0], std::pair(600, 0));
  EXPECT_EQ(sewer_DesignBranch(plain, 1, 'G', 0), 1);
}

TEST_F(SewerSolve, MetricCapacitiesPerMinute) {
  corvex::EngineLock lock;
  // Set before the solve, which takes its Manning constant from the unit system: 1.0 here, 1.49
  // otherwise.
  settings_Get()->units.unitSystem = 1;
  Manhole(1, 0, 0, 100);
  Manhole(2, 100, 0, 101);
  const int32_t a = Branch({1, 2}, 30, 100, "A"); // 0.5 per second
  SetPipe(a, "SP1", 0.6, 1);
  ASSERT_EQ(sewer_PipeSolve(10), 0);
  EXPECT_EQ(settings_Groups()->pipe.manningK, 1.0);
  FlowSection s;
  ASSERT_EQ(sewer_GetPipeSection(a, 1, s), 0);
  // The slope 1 over the sloped length less the 4-wide manholes' halves.
  double qmaxcr = 0, qmaxnor = 0;
  ASSERT_EQ(hyd_Capacities(s, 0.013, 1 / std::sqrt(100.0 * 100.0), &qmaxcr, &qmaxnor), 0);
  // hyd_Capacities works per second while the PIPES fields hold metric flows per minute, hence the
  // factor 60.
  EXPECT_NEAR(Pipe(a, "QMAXCR", 1), qmaxcr * 60, 1e-4);
  EXPECT_NEAR(Pipe(a, "QMAXNOR", 1), qmaxnor * 60, 1e-3);
  // The element as analysed: 0.5 per second over the clear length 100.01 - 4 x 1.00005.
  SewerElement e;
  // The tailwater of 99 lies below the outlet invert of 100. Q is the stored 30 per minute divided
  // by 60.
  e.Q = 0.5, e.S0 = 0.01, e.zEntrance = 101, e.zOutlet = 100, e.n = 0.013, e.TW = 99;
  // Half of each 4-wide manhole is taken off, 2 + 2 = 4 in plan, stretched to the slope by sqrt(1
  // + 0.01^2).
  e.L = std::sqrt(10001.0) - 4 * std::sqrt(1.0001);
  e.section = s;
  SewerResult r;
  ASSERT_EQ(hyd_AnalyzeElement(e, r), 0);
  EXPECT_NEAR(Pipe(a, "HE", 1), r.HE, 1e-5);
  EXPECT_NEAR(Pipe(a, "VE", 1), r.VE, 1e-5);
  double A = 0, P = 0, R = 0, T = 0;
  // A depth of 0.6 fills the pipe, so the area is that of the whole circle, pi x 0.3^2.
  ASSERT_EQ(sewer_PipeProp(a, 1, 0.6, &A, &P, &R, &T), 0);
  EXPECT_NEAR(A, std::numbers::pi * 0.09, 1e-12);
}

TEST_F(SewerSolve, TravelTimeOverTheLargerArc) {
  corvex::EngineLock lock;
  Manhole(10, 10, 0, 100);
  Manhole(11, 0, 10, 100);
  int32_t error = 0;
  for (int32_t number : {20, 21}) {
    int32_t n = number;
    dntype_PtPut(0, 0, 0, &n, 0, 0, 0, nullptr, &error);
  }
  // Both curve points lie at the origin, and having two of them selects the larger arc. They take
  // rows 2 and 3, and the single element stays in row 1.
  const int32_t a = Branch({10, -20, -21, 11}, 1, 100, "ARC");
  SetPipe(a, "ZENTRANCE", 100, 1); // level
  // Zero manhole widths along the pipe leave the clear length equal to the full arc, 15 pi; at pi
  // / 4 a second that is 60 seconds.
  for (int32_t m : {rec_PointEntry(10)[0], rec_PointEntry(11)[0]})
    attrib_PutDblAttrib(manholes, "SP2", 0, m, 1, &error);
  // Three quarters of a circle of radius 10 at a quarter pi a second: one minute.
  SetPipe(a, "VAVE", std::numbers::pi / 4, 1);
  double vave = 0;
  EXPECT_NEAR(sewer_PipeTravelTime(a, 1, &vave), 1, 1e-5);
  EXPECT_NEAR(vave, std::numbers::pi / 4, 1e-6);
  SetPipe(a, "VAVE", 0, 1);
  // A velocity of 0 gives a travel time of 0 instead of a division by zero.
  EXPECT_EQ(sewer_PipeTravelTime(a, 1, &vave), 0);
  // A curve point row is no element.
  EXPECT_EQ(sewer_SolveElement(a, 2), -1);
}

// The flow type, end grades and depth are written straight into the row, so the wrapper is checked
// against known inputs without a solve.
TEST_F(SewerSolve, GradesAtASampledPosition) {
  corvex::EngineLock lock;
  Manhole(1, 0, 0, 100);
  Manhole(2, 100, 0, 101);
  const int32_t a = Branch({1, 2}, 5, 100, "A");
  int32_t error = 0;
  attrib_PutIntAttrib(pipes, "FLOWTYPE", 2, a, 1, &error);
  SetPipe(a, "HO", 100, 1);
  SetPipe(a, "HE", 103.9, 1);
  SetPipe(a, "YB13", 0.5, 1);
  double hgl = 0, egl = 0, v = 0;
  ASSERT_EQ(sewer_ComputeHglEgl(a, 1, 13, 10, 0.01, 100, &hgl, &egl, &v), 0);
  // Outlet invert 100, plus 10 along the slope of 0.01, plus the stored depth of 0.5 at position
  // 13.
  EXPECT_NEAR(hgl, 100 + 0.1 + 0.5, 1e-9);
  EXPECT_NEAR(egl, 100 + 3.9 / 3, 1e-9);      // 13 of 39 from HO to HE
  EXPECT_NEAR(v, 5 / std::numbers::pi, 1e-9); // full: the 2 ft pipe's area is pi
  EXPECT_EQ(sewer_ComputeHglEgl(a, 1, 41, 10, 0.01, 100, &hgl, &egl, &v), 1);
}

TEST_F(SewerSolve, RationalDischargesDownABranch) {
  corvex::EngineLock lock;
  TempDir dir;
  // The support directory is not part of the fixture, so it is saved here and put back at the end
  // of the test.
  const std::string saved = path_GetSupportDir();
  path_SetSupportDir(dir.path().string().c_str());
  dir.Write("city.rnf", "5 10\r\n10 80\r\n20 60\r\n");
  std::snprintf(settings_Groups()->drainage.rainfallTable, 33, "city.rnf");
  settings_Groups()->pipe.returnPeriod = 5;
  settings_Get()->units.unitSystem = 1;
  const int32_t m1 = Manhole(1, 0, 0, 100);
  const int32_t m2 = Manhole(2, 100, 0, 101);
  const int32_t m3 = Manhole(3, 200, 0, 102);
  const int32_t a = Branch({1, 2, 3}, 0, 100, "A");
  int32_t error = 0;
  // 1 ha at C 0.6 and Tc 20 (i 60) at the top; 1 ha more at C 0.2, Tc 10, at node 2.
  attrib_PutDblAttrib(manholes, "DAREA", 1, m3, 1, &error);
  attrib_PutDblAttrib(manholes, "CFACTOR", 0.6, m3, 1, &error);
  attrib_PutDblAttrib(manholes, "TCBASIN", 20, m3, 1, &error);
  attrib_PutDblAttrib(manholes, "DAREA", 1, m2, 1, &error);
  attrib_PutDblAttrib(manholes, "CFACTOR", 0.2, m2, 1, &error);
  attrib_PutDblAttrib(manholes, "TCBASIN", 10, m2, 1, &error);
  // Gives element 1 a velocity, from which the travel time down to the outlet is worked out.
  SetPipe(a, "VAVE", 1, 1);
  double area = 0, ca = 0, tc = 0;
  // Areas and C x A add up going down the branch: 0.6 at node 3, then 0.6 + 0.2 = 0.8 at node 2,
  // where the mean C is 0.8 / 2 = 0.4. The longest time governs, so both elements use the
  // intensity for 20 minutes, 60.
  sewer_RationalMethod(a, &area, &ca, &tc);
  EXPECT_DOUBLE_EQ(area, 2);
  EXPECT_DOUBLE_EQ(ca, 0.8);
  EXPECT_DOUBLE_EQ(tc, 20);
  EXPECT_NEAR(Pipe(a, "Q", 2), 6.0, 1e-9); // 0.6 x 60 / 6
  EXPECT_NEAR(Pipe(a, "Q", 1), 0.8 * 60 / 6, 1e-9);
  EXPECT_NEAR(Hole(m3, "RINTENSITY"), 60, 1e-9);
  EXPECT_NEAR(Hole(m2, "CAVE"), 0.4, 1e-9);
  EXPECT_NEAR(Hole(m2, "TAREA"), 2, 1e-9);
  // Node 2: its own 10 minutes plus the travel down element 1 (clear length 96 at 1 a
  // second, 1.6 minutes) stays under the running 20.
  EXPECT_NEAR(Hole(m2, "TCMAX"), 20, 1e-9);
  EXPECT_EQ(Hole(m1, "TAREA"), 0); // the outlet is no element's entrance
  // A failed rainfall read gives 0.
  std::snprintf(settings_Groups()->drainage.rainfallTable, 33, "none.rnf");
  sewer_RationalMethod(a, &area, &ca, &tc);
  // The earlier 6.0 is overwritten, so a stale discharge does not outlast the failed read.
  EXPECT_EQ(Pipe(a, "Q", 2), 0);
  path_SetSupportDir(saved.c_str());
}

TEST_F(SewerSolve, DesignByGradeThenFromCover) {
  corvex::EngineLock lock;
  TempDir dir;
  const std::string saved = path_GetSupportDir();
  path_SetSupportDir(dir.path().string().c_str());
  // The keys join shape and size: "C/24" gives the pipes a diameter of 2, and "C/48" below gives
  // the manholes a width of 4.
  dir.Write("dnpipe.siz", "C/24 2\r\n");
  dir.Write("dnnode.siz", "C/48 4\r\n");
  SewerSettings &s = settings_Groups()->pipe;
  s.manholeDrop = 0.1, s.sumpDepth = 0.5, s.minCover = 3, s.designSlope = 0.01;
  std::snprintf(s.pipeShape, 17, "CIRCULAR");
  std::snprintf(s.pipeSize, 17, "24");
  std::snprintf(s.manholeShape, 17, "C");
  std::snprintf(s.manholeSize, 17, "48");
  // Rims at 110, 112 and 114; the top manhole has no MANHOLES yet.
  const int32_t m1 = Manhole(1, 0, 0, 102);
  // The rim lies 8 above the floor passed in, here 104 + 8 = 112; design from cover measures down
  // from it.
  const int32_t m2 = Manhole(2, 100, 0, 104);
  const int32_t m3 = Manhole(3, 200, 0, 106, false);
  Manhole(4, 100, 100, 110);
  const int32_t a = Branch({1, 2, 3}, 5, 100, "A");
  const int32_t t = Branch({2, 4}, 5, 100, "T");
  // Differs from the table's 2, so the check on SP1 shows that the design replaced it.
  SetPipe(a, "SP1", 3, 1);

  // By grade, the work goes up from the outlet invert: each element rises 0.01 x 100 = 1 and each
  // manhole between adds the drop of 0.1, so 100, 101, 101.1, 102.1. A floor lies the sump, 0.5,
  // below the lowest pipe there.
  ASSERT_EQ(sewer_DesignBranch(a, 1, 'G', 0), 0);
  EXPECT_NEAR(Hole(m1, "ZFLOOR"), 99.5, 1e-9); // ZOUTLET 100 less the sump
  EXPECT_NEAR(Pipe(a, "ZENTRANCE", 1), 101, 1e-9);
  EXPECT_NEAR(Pipe(a, "ZOUTLET", 2), 101.1, 1e-9);
  EXPECT_NEAR(Pipe(a, "ZENTRANCE", 2), 102.1, 1e-9);
  EXPECT_NEAR(Hole(m2, "ZFLOOR"), 100.5, 1e-9);
  EXPECT_NEAR(Hole(m3, "ZFLOOR"), 101.6, 1e-9);
  // The new manhole and the default sizes.
  EXPECT_EQ(HoleText(m3, "TYPE"), "M");
  EXPECT_EQ(HoleText(m3, "STATUS"), "P");
  EXPECT_EQ(HoleText(m3, "VALID"), "N");
  EXPECT_EQ(Hole(m3, "KFACTOR"), 0);
  EXPECT_EQ(Hole(m3, "ZINLET"), 114);
  EXPECT_EQ(Hole(m3, "SP1"), 4);
  EXPECT_EQ(Hole(m3, "SP2"), 4);
  for (int row : {1, 2}) {
    EXPECT_EQ(PipeText(a, "SHAPE", row), "CIRCULAR");
    EXPECT_EQ(Pipe(a, "SP1", row), 2);
    EXPECT_EQ(Pipe(a, "SP2", row), 2);
    EXPECT_EQ(PipeText(a, "VALID", row), "N");
  }
  EXPECT_EQ(PipeText(a, "SIZE", 3), ""); // the last node has no element

  // From cover, the tributary's outlet following: rise 2, cover 3, drop 0.1, sump 0.5.
  ASSERT_EQ(sewer_DesignBranch(a, 1, 'C', 1), 0);
  // The outlet invert is rim 110 - cover 3 - rise 2 = 105; the drop and sump below it give 104.4.
  // At node 2 the upper pipe leaves at 112 - 5 = 107 and the lower one enters 0.1 under it, at
  // 106.9.
  EXPECT_NEAR(Hole(m1, "ZFLOOR"), 104.4, 1e-9);
  EXPECT_NEAR(Pipe(a, "ZOUTLET", 1), 105, 1e-9);
  EXPECT_NEAR(Pipe(a, "ZENTRANCE", 1), 106.9, 1e-9);
  EXPECT_NEAR(Hole(m2, "ZFLOOR"), 106.4, 1e-9);
  EXPECT_NEAR(Pipe(a, "ZOUTLET", 2), 107, 1e-9);
  // T shares node 2, and the last argument of 1 moves its outlet to A's new invert there.
  EXPECT_NEAR(Pipe(t, "ZOUTLET", 1), 107, 1e-9);
  EXPECT_NEAR(Pipe(a, "ZENTRANCE", 2), 108.9, 1e-9);
  EXPECT_NEAR(Hole(m3, "ZFLOOR"), 108.4, 1e-9);
  // A manhole new in a design from cover: its water starts at the floor of the rise 2.
  const int32_t m5 = Manhole(5, 300, 0, 108, false); // rim 116
  const int32_t c = Branch({3, 5}, 5, 100, "C");
  ASSERT_EQ(sewer_DesignBranch(c, 1, 'C', 0), 0);
  EXPECT_NEAR(Hole(m5, "WI"), 116 - 5.6, 1e-9);
  EXPECT_NEAR(Hole(m5, "ZFLOOR"), 116 - 5.6, 1e-9);
  EXPECT_EQ(HoleText(m5, "TYPE"), "M");

  // A size key absent from the table leaves the section as it is.
  std::snprintf(s.pipeSize, 17, "99");
  SetPipe(a, "SP1", 3, 1);
  ASSERT_EQ(sewer_DesignBranch(a, 2, 'G', 0), 0);
  EXPECT_EQ(Pipe(a, "SP1", 1), 3);
  // A design by grade starting at node 1 would have put this floor at 105 - 0.5 = 104.5, so 104.4
  // shows it was left alone.
  EXPECT_NEAR(Hole(m1, "ZFLOOR"), 104.4, 1e-9); // from node 2: the floors below stay
  path_SetSupportDir(saved.c_str());
}

} // namespace
