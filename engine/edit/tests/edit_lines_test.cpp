// Hatch fills, the closed set through selected points and the circle fit.
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "core/runtime/engine.h"
#include "core/records/rec.h"
#include "roads/transform.h"
#include "core/records/sets.h"
#include "corvex.h"
#include "drafting/blocks.h"
#include "drafting/hatch.h"
#include "core/records/views.h"
#include "drafting/hatch_fill.h"
#include "edit/edit_lines.h"
#include "edit/tests/edit_project.h"
#include "testing/engine_fixture.h"
#include "testing/fake_host.h"

using namespace corvex;
using namespace editrecs;
using corvex::testing::FakeHost;
using corvex::testing::TempDir;

namespace {

class Lines : public ::testing::Test {
protected:
  void SetUp() override {
    FakeHost::Get().Reset();
    savedSupport_ = path_GetSupportDir();
    path_SetSupportDir(dir_.path().string().c_str());
  }
  void TearDown() override { path_SetSupportDir(savedSupport_.c_str()); }

  int32_t Square(double size = 100) {
    return Pline({{0, 0}, {size, 0}, {size, size}, {0, size}, {0, 0}});
  }
  const blocks::Definition *Block(const char *name) {
    const int k = blocks_FindDefinition(name);
    return k < 0 ? nullptr : blocks_Definition(k);
  }

  TempDir dir_;
  std::string savedSupport_;
  corvex::testing::CurrentProject project_;
};

TEST_F(Lines, UserHatchOfASquare) {
  Select(Square());
  int32_t insert = 0, error = 0;
  edit_Hatch(0, 5, 0, 10, 0, 1, "user", 0, &insert, &error);
  ASSERT_EQ(error, 0);
  ASSERT_GT(insert, 0);
  const blocks::Definition *d = Block("__hatch_000");
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->description, "Hatch=<USER>. Scl=1");
  ASSERT_EQ(d->lines.size(), 10u);
  // relative to the base point (0, 0): y = 5, 15, ..., 95, each from x 0 to 100
  std::map<long, double> byY;
  for (const auto &l : d->lines) {
    EXPECT_NEAR(l.y1, l.y2, 1e-6);
    byY[std::lround(l.y1)] += std::fabs(l.x2 - l.x1);
    EXPECT_NEAR(std::min(l.x1, l.x2), 0, 1e-5);
  }
  ASSERT_EQ(byY.size(), 10u);
  for (const auto &[y, length] : byY) {
    EXPECT_EQ((y - 5) % 10, 0);
    EXPECT_NEAR(length, 100, 1e-5);
  }
  EXPECT_EQ(rec_GetType(insert), BLOCK);
  // a second hatch takes the next name
  edit_Hatch(0, 5, 0, 10, 0, 1, "USER", 0, &insert, &error);
  EXPECT_NE(Block("__hatch_001"), nullptr);
}

TEST_F(Lines, TheExportTakesTheAngleInRadians) {
  Select(Square());
  int32_t insert = 0;
  ASSERT_EQ(DN_Hatch(5, 0, 0, 10, 3.14159265358979323846 / 2, 1, 0, 0, "USER", &insert), 0);
  ASSERT_GT(insert, 0);
  const blocks::Definition *d = Block("__hatch_000");
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->lines.size(), 10u);
  for (const auto &l : d->lines) {
    EXPECT_NEAR(l.x1, l.x2, 1e-6); // upright, x = 5, 15, ..., 95
    EXPECT_NEAR(std::fmod(l.x1 + 1000, 10), 5, 1e-6);
    EXPECT_NEAR(std::fabs(l.y2 - l.y1), 100, 1e-5);
  }
}

TEST_F(Lines, EmptySelectionAndUnknownPatternMakeNoBlock) {
  Square();
  int32_t insert = -1, error = 0;
  edit_Hatch(0, 5, 0, 10, 0, 1, "USER", 0, &insert, &error);
  EXPECT_EQ(insert, 0);
  EXPECT_EQ(blocks_DefinitionCount(), 0);
  Wendrel w{};
  polyrec_WendrelFromRec(Square(), &w, &error);
  EXPECT_EQ(edit_HatchFill(1, &w, 0, 0, 0, 1, 0, 1, "nothing", 0, 0, &insert, &error), 1);
  EXPECT_EQ(blocks_DefinitionCount(), 0);
  WDRL_DeleteWendrel(&w);
}

// More than 20000 lines were cut to a hundred and reported as success.
TEST_F(Lines, TooManyHatchLinesFailWithoutABlock) {
  Select(Square());
  int32_t insert = -1, error = 0;
  edit_Hatch(0, 0.001, 0, 0.004, 0, 1, "USER", 0, &insert, &error); // 25001 lines
  EXPECT_EQ(error, kHatchTooManyLines);
  EXPECT_EQ(insert, 0);
  EXPECT_EQ(blocks_DefinitionCount(), 0);
  EXPECT_TRUE(LiveOfType(BLOCK).empty());
  // just within the limit
  edit_Hatch(0, 0.0025, 0, 0.005, 0, 1, "USER", 0, &insert, &error);
  EXPECT_EQ(error, 0);
  ASSERT_NE(Block("__hatch_000"), nullptr);
  EXPECT_EQ(Block("__hatch_000")->lines.size(), 20000u);
  // through the export: reported and -1
  FakeHost::Get().Reset();
  EXPECT_EQ(DN_Hatch(0, 0.001, 0, 0.004, 0, 1, 0, 0, "USER", &insert), -1);
  ASSERT_FALSE(FakeHost::Get().errors.empty());
  EXPECT_EQ(FakeHost::Get().errors.back().code, kHatchTooManyLines);
}

TEST_F(Lines, DashedPatternKeepsItsPhaseFromLineToLine) {
  // lines at y = 5 + 10k; dashes 5 on, 5 off, each line shifted 3 along
  dir_.Write("t.pat", "*DASHES, test\n0, 0,5, 3,10, 5,-5\n");
  int32_t count = 0;
  ASSERT_EQ(DN_HatchPatternOpen("t.pat", &count), 0);
  ASSERT_EQ(count, 1);
  Select(Square());
  int32_t insert = 0, error = 0;
  edit_Hatch(0, 0, 0, 0, 0, 1, "dashes", 0, &insert, &error);
  ASSERT_EQ(error, 0);
  const blocks::Definition *d = Block("__hatch_000");
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->description, "Hatch=<DASHES>. Scl=1");
  std::map<long, double> inked;
  for (const auto &l : d->lines) {
    const long k = std::lround((l.y1 - 5) / 10);
    const double start = std::min(l.x1, l.x2);
    const double length = std::fabs(l.x2 - l.x1);
    EXPECT_LE(length, 5 + 1e-6);
    inked[k] += length;
    if (start > 1e-6) { // not cut by the boundary: on the line's own phase
      const double phase = std::fmod(start - 3.0 * k + 1000.0, 10.0);
      EXPECT_TRUE(phase < 1e-5 || phase > 10 - 1e-5) << "line " << k << " at " << start;
    }
  }
  ASSERT_EQ(inked.size(), 10u);
  for (const auto &[k, length] : inked)
    EXPECT_NEAR(length, 50, 1e-5) << k;
}

// A closed box of lines; `text` marks its nodes the way text outlines are marked.
void Box(Wendrel *w, double x1, double y1, double x2, double y2, bool text) {
  WDRL_InitializeWendrel(w);
  const GEO_Point3d c[5] = {{x1, y1, 0}, {x2, y1, 0}, {x2, y2, 0}, {x1, y2, 0}, {x1, y1, 0}};
  int err = 0;
  for (int k = 0; k < 4; ++k)
    WDRL_AddLineSegmentWendrel(w, 0, 0, &c[k], &c[k + 1], &err);
  if (text)
    for (WendrelNode *n = w->first; n; n = n->next)
      n->flags |= WDRL_FLAG_USER;
}

double Inked(const blocks::Definition *d) {
  double total = 0;
  for (const auto &l : d->lines)
    total += std::hypot(l.x2 - l.x1, l.y2 - l.y1);
  return total;
}

TEST_F(Lines, TextOutlinesAreIslandsOnlyAmongSeveralBoundaries) {
  Wendrel b[2];
  Box(&b[0], 0, 0, 100, 100, false);
  Box(&b[1], 40, 40, 60, 50, true);
  int32_t insert = 0, error = 0;
  // the one line y = 45
  ASSERT_EQ(edit_HatchFill(2, b, 0, 45, 0, 1000, 0, 1, "USER", 0, 0, &insert, &error), 0);
  const blocks::Definition *d = Block("__hatch_000");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->lines.size(), 2u); // broken around the text
  EXPECT_NEAR(Inked(d), 80, 1e-6);
  // the text outline alone is an ordinary boundary
  ASSERT_EQ(edit_HatchFill(1, &b[1], 0, 45, 0, 1000, 0, 1, "USER", 0, 0, &insert, &error), 0);
  const blocks::Definition *t = Block("__hatch_001");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->lines.size(), 1u);
  EXPECT_NEAR(Inked(t), 20, 1e-6);
  // a text outline across the outer edge still cuts only itself out; an ordinary second
  // boundary there pairs its crossings with the outer ones
  WDRL_DeleteWendrel(&b[1]);
  Box(&b[1], 90, 40, 110, 50, true);
  ASSERT_EQ(edit_HatchFill(2, b, 0, 45, 0, 1000, 0, 1, "USER", 0, 0, &insert, &error), 0);
  EXPECT_NEAR(Inked(Block("__hatch_002")), 90, 1e-6);
  for (WendrelNode *n = b[1].first; n; n = n->next)
    n->flags &= ~WDRL_FLAG_USER;
  ASSERT_EQ(edit_HatchFill(2, b, 0, 45, 0, 1000, 0, 1, "USER", 0, 0, &insert, &error), 0);
  EXPECT_NEAR(Inked(Block("__hatch_003")), 90 + 10, 1e-6); // [0, 90] and [100, 110]
  WDRL_DeleteWendrel(&b[0]);
  WDRL_DeleteWendrel(&b[1]);
}

TEST_F(Lines, SetAutoRunsClockwiseFromTheLowerLeft) {
  // around (0, 0); the lower-left corner of the extents lies at azimuth 225
  const int32_t numbers[5] = {1, 2, 3, 4, 5};
  Point(1, 10, 0);   // azimuth 90
  Point(2, 0, 10);   // 0
  Point(3, -10, -9); // about 228: first after 225
  Point(4, 0, -10);  // 180
  Point(5, -10, 5);  // about 297
  for (int32_t n : numbers)
    Select(*rec_PointEntry(n));
  int32_t set = 0;
  ASSERT_EQ(DN_SetAuto(0, 100, &set), 0);
  ASSERT_GT(set, 0);
  EXPECT_EQ(rec_GetType(set), SET);
  ASSERT_EQ(dntype_SetCount(set), 6);
  EXPECT_TRUE(dntype_IsSetClosed(set));
  auto *s = static_cast<SetBody *>(rec_GetBody(set));
  const int expected[6] = {3, 5, 2, 1, 4, 3};
  for (int k = 0; k < 6; ++k)
    EXPECT_EQ(static_cast<int>(s->Elements()[k] & kPointNumberMask), expected[k]) << k;
  // two points are not enough
  rec_FlagOp(FLAG_CLEAR1, 1, rec_HighWater());
  Select(*rec_PointEntry(1));
  Select(*rec_PointEntry(2));
  EXPECT_EQ(DN_SetAuto(0, 100, &set), -1);
  EXPECT_EQ(set, 0);
}

TEST_F(Lines, CircleFitThroughFivePoints) {
  const double kPi = 3.14159265358979323846;
  for (int k = 0; k < 5; ++k) {
    const double a = k * 2 * kPi / 5 + 0.3;
    Select(Point(k + 1, 3 + 5 * std::cos(a), 4 + 5 * std::sin(a)));
  }
  double c[3] = {2, 2, 3};
  const double weights[5] = {1, 1, 1, 1, 1};
  EXPECT_EQ(edit_MinimizeCurve(c, weights, 5), 0);
  EXPECT_NEAR(c[0], 3, 1e-3);
  EXPECT_NEAR(c[1], 4, 1e-3);
  EXPECT_NEAR(c[2], 5, 1e-3);
  // fewer weights than points: not run
  double d[3] = {2, 2, 0.5};
  EXPECT_EQ(edit_MinimizeCurve(d, weights, 4), -3);
  EXPECT_EQ(d[0], 2);
  EXPECT_EQ(d[2], 1); // the radius is raised to 1 all the same
}

// The host's abort poll ended the fit as if it had converged.
TEST_F(Lines, AnAbortedFitHasItsOwnCode) {
  Select(Point(1, 0, 5));
  Select(Point(2, 5, 0));
  Select(Point(3, 0, -5));
  FakeHost::Get().abortAnswer = 1;
  double c[3] = {1, 1, 2};
  const double weights[3] = {1, 1, 1};
  EXPECT_EQ(edit_MinimizeCurve(c, weights, 3), kFitAborted);
}

TEST_F(Lines, ExplodeGridWantsFiveControlPoints) {
  const int32_t four = Pline({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  const int32_t six = Pline({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {5, 5}});
  FakeHost::Get().Reset();
  EXPECT_EQ(DN_ExplodeGrid(four, 0), -1);
  EXPECT_EQ(DN_ExplodeGrid(six, 0), -1);
  EXPECT_TRUE(FakeHost::Get().errors.empty()); // refused without a report
  const int32_t five = Pline({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
  EXPECT_EQ(DN_ExplodeGrid(five, 0), 0);
  ASSERT_FALSE(FakeHost::Get().errors.empty());
  EXPECT_EQ(FakeHost::Get().errors.back().module, "dn_utl");
  double corners[8] = {}, area[4] = {};
  dn_roads_GetExplodeWindow(corners, area);
  EXPECT_EQ(corners[2], 10);
  EXPECT_EQ(corners[7], 10);
  EXPECT_EQ(area[2], 10);
}

// The window (-5, -5) to (35, 25) on a 10 x 10 grid from the origin: nodes x 0 to 30, y 0 to
// 20. Dots are 12 points, lines 3 rows and 4 columns cut at the window, ticks two 2-long
// strokes at each of the 12 nodes.
TEST_F(Lines, ExplodeGridMakesRecordsOfEveryGridKind) {
  struct Case {
    char kind;
    int records;
    int type;
    double x1, y1, x2, y2; // the first record: a point at (x1, y1) or a two-point pline
  } cases[] = {
      {'D', 12, POINT, 0, 0, 0, 0}, {'L', 7, PLINE, -5, 0, 35, 0}, {'T', 24, PLINE, 0, -1, 0, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.kind);
    const int32_t window = Pline({{-5, -5}, {35, -5}, {35, 25}, {-5, 25}, {-5, -5}});
    // Tick sizes are scaled by the view's symbol scale (and the second by its exaggeration):
    // ticks 2 long in the world.
    const int view = rec_View(window);
    const double sym = view_SymbolScale(view), e = view_GetScale(view);
    ASSERT_EQ(DN_SetGridSettings(view, 10, 10, 2 / sym, 2 * e / sym, 1, 7, c.kind), 0);
    const int32_t before = rec_HighWater();
    ASSERT_EQ(DN_ExplodeGrid(window, 0), 0);
    const int32_t after = rec_HighWater();
    EXPECT_EQ(after - before, c.records);
    int made = 0;
    for (int32_t r = before + 1; r <= after; ++r)
      if (rec_GetBody(r) && rec_GetType(r) == c.type)
        ++made;
    EXPECT_EQ(made, c.records);
    ASSERT_GT(after, before);
    const int32_t first = before + 1;
    double x = 0, y = 0, z = 0;
    if (c.type == POINT) {
      dntype_PtGetXyz(dntype_PtNumberOfRec(first), &x, &y, &z);
      EXPECT_NEAR(x, c.x1, 1e-9);
      EXPECT_NEAR(y, c.y1, 1e-9);
    } else {
      ASSERT_EQ(dntype_PlineCpCount(first), 2);
      double x2 = 0, y2 = 0;
      dntype_PlineGetCp(first, 1, &x, &y);
      dntype_PlineGetCp(first, 2, &x2, &y2);
      if (std::hypot(x - c.x1, y - c.y1) > std::hypot(x2 - c.x1, y2 - c.y1)) {
        std::swap(x, x2);
        std::swap(y, y2);
      }
      // The window is widened by the clip tolerance of 0.0001.
      EXPECT_NEAR(x, c.x1, 1e-3);
      EXPECT_NEAR(y, c.y1, 1e-3);
      EXPECT_NEAR(x2, c.x2, 1e-3);
      EXPECT_NEAR(y2, c.y2, 1e-3);
    }
  }
}

TEST_F(Lines, GradeAndSightDistanceExports) {
  const int32_t p = Pline({{0, 100}, {100, 102}, {200, 100}});
  int32_t status = -1;
  double z = 0, g = 0;
  ASSERT_EQ(DN_ComputeGradeVal(p, 50, &status, &z, &g), 0);
  EXPECT_EQ(status, 0);
  EXPECT_NEAR(z, 101, 1e-9);
  EXPECT_EQ(DN_ComputeGradeVal(Text(0, 0, "T"), 50, &status, &z, &g), -1);
  // equal grades leave the result as it was
  double result = 123;
  EXPECT_EQ(DN_ProfileSightDistance(1, 0.02, 0.02, 3.5, 0.5, 2, 1, 100, &result), 0);
  EXPECT_EQ(result, 123);
  // a crest: L = A S^2 / (sqrt(2 h1) + sqrt(2 h2))^2 = 0.04 x 800^2 / 16 = 1600 (h1 = h2 = 2)
  EXPECT_EQ(DN_ProfileSightDistance(1, 0.02, -0.02, 2, 2, 2, 1, 800, &result), 0);
  EXPECT_NEAR(result, 1600, 1e-9);
}

} // namespace
