// Terrain queries: spot, line and callback elevations, grids of points with their sets and
// breaklines, slope classes, points given the model's elevation and rays to the ground.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/records/layer.h"
#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/records/sets.h"
#include "corvex.h"
#include "dtm_fixture.h"
#include "edit/tests/edit_project.h"
#include "core/records/plines.h"
#include "roads/xs_ground.h"
#include "terrain/model.h"
#include "testing/engine_fixture.h"
#include "terrain/dtm.h"
#include "wendrel.h"

namespace {

constexpr double kUnset = -9.99e29;
constexpr double kPi = 3.14159265358979323846;

class DtmModelQueries : public dtmtest::DtmModelTest {
protected:
  static double Plane(double x, double y) { return 10 + 0.1 * x + 0.2 * y; }
  // A 5 x 5 grid at spacing 25 over the 100 square, elevations from `z`.
  template <class Z> void Grid(Z &&z) {
    int32_t n = 0;
    for (int i = 0; i <= 4; ++i)
      for (int j = 0; j <= 4; ++j)
        Pt(++n, i * 25.0, j * 25.0, z(i * 25.0, j * 25.0));
  }
  int NewLayer(const char *name) {
    int32_t e = 0;
    int l = layer_Add(name, 1, 1, 0, 1, 0, 1, 0, &e);
    EXPECT_GT(l, 0);
    return l;
  }
  struct Placed {
    double x, y;
    std::string name;
    uint32_t word;
  };
  std::vector<Placed> PointsOn(int layer) {
    std::vector<Placed> out;
    for (int32_t r = 1; r <= rec_HighWater(); ++r) {
      RecordBody *b = rec_GetBody(r);
      if (!b || b->Type() != corvex::POINT || b->h.layer != layer)
        continue;
      auto *p = static_cast<PointBody *>(b);
      char name[96] = {};
      rec_GetName(b, name);
      out.push_back({p->x, p->y, name, p->h.link});
    }
    return out;
  }
  // The sets on `layer`, each as its points' positions.
  std::vector<std::vector<std::pair<double, double>>> SetsOn(int layer) {
    std::vector<std::vector<std::pair<double, double>>> out;
    for (int32_t r = 1; r <= rec_HighWater(); ++r) {
      RecordBody *b = rec_GetBody(r);
      if (!b || b->Type() != corvex::SET || b->h.layer != layer)
        continue;
      std::vector<std::pair<double, double>> s;
      for (int i = 0; i < b->h.count; ++i) {
        double x = 0, y = 0, z = 0;
        dntype_PtGetXyz(dntype_SetElemValue(static_cast<SetBody *>(b)->Elements()[i]), &x, &y, &z);
        s.push_back({std::round(x * 1e6) / 1e6, std::round(y * 1e6) / 1e6});
      }
      out.push_back(s);
    }
    return out;
  }
  int32_t LastError() {
    auto &errors = corvex::testing::FakeHost::Get().errors;
    return errors.empty() ? 0 : errors.back().code;
  }
};

TEST_F(DtmModelQueries, SpotLineAndCallbackElevations) {
  Grid(Plane);
  Link();
  double z = -1;
  ASSERT_EQ(DN_ComputeDtmSpot(30, 40, 0, 1, &z), 0);
  EXPECT_NEAR(z, 21, 1e-9);
  z = 123;
  EXPECT_EQ(DN_ComputeDtmSpot(150, 40, 0, 1, &z), -1);
  EXPECT_EQ(z, 123);
  EXPECT_EQ(DN_ComputeDtmSpot(30, 40, 0, 999, &z), -1);

  // Along a line: n = round(length / step) + 1 values, at most the maximum.
  struct Case {
    double x2, step;
    int32_t maximum;
    std::vector<float> values;
  };
  const Case cases[] = {
      {10, 2.5, 100, {10, 10.25f, 10.5f, 10.75f, 11}},
      {10, 30, 100, {10}},
      {10, 2.5, 3, {10, 10.5f, 11}},
  };
  for (const Case &c : cases) {
    std::vector<float> out(8, -1);
    int32_t reached = 0;
    ASSERT_EQ(DN_ComputeDtmGridLine(0, 0, c.x2, 0, c.step, -5, c.maximum, 1, &reached, out.data()), 0);
    for (std::size_t i = 0; i < c.values.size(); ++i)
      EXPECT_NEAR(out[i], c.values[i], 1e-5) << c.step << " " << i;
    EXPECT_EQ(out[c.values.size()], -1) << c.step; // nothing beyond the count
    EXPECT_TRUE(dntype_PtExists(reached));
  }
  std::vector<float> out(4, 0);
  int32_t reached = 0;
  ASSERT_EQ(DN_ComputeDtmGridLine(-30, 0, -20, 0, 5, -5, 10, 7, &reached, out.data()), 0);
  EXPECT_EQ(out[0], -5);
  EXPECT_EQ(out[2], -5);
  EXPECT_EQ(reached, 7); // nothing inside: the start stays
  EXPECT_EQ(DN_ComputeDtmGridLine(0, 0, 10, 0, 0, -5, 10, 1, &reached, out.data()), -1);
  EXPECT_EQ(DN_ComputeDtmGridLine(0, 0, 10, 0, 1, -5, 10, 1, &reached, nullptr), -1);

  // Callback positions: 0 computes, 1 the default, anything else stops.
  static int (*const positions)(int32_t, double *, double *) = [](int32_t i, double *x, double *y) {
    const int how[] = {0, 1, 0, 2};
    const double at[][2] = {{30, 40}, {30, 40}, {150, 40}, {0, 0}};
    *x = at[i][0];
    *y = at[i][1];
    return how[i];
  };
  double doubles[4] = {0, 0, 0, 0};
  int32_t count = 4;
  EXPECT_EQ(DN_ComputeDtmGridFn(0, 1, &count, positions, 8, -7, doubles), -1);
  EXPECT_EQ(count, 3);
  EXPECT_NEAR(doubles[0], 21, 1e-9);
  EXPECT_EQ(doubles[1], -7);
  EXPECT_EQ(doubles[2], -7);
  float floats[3] = {0, 0, 0};
  count = 3;
  EXPECT_EQ(DN_ComputeDtmGridFn(0, 1, &count, positions, 4, -7, floats), 0);
  EXPECT_EQ(count, 3);
  EXPECT_NEAR(floats[0], 21, 1e-5);
  EXPECT_EQ(floats[1], -7);
}

TEST_F(DtmModelQueries, GridPointsRowsAndColumnsAtBothAngles) {
  Grid(Plane);
  Link();
  for (double angle : {0.0, kPi / 2}) {
    const int layer = NewLayer(angle == 0 ? "GRID0" : "GRID90");
    ASSERT_EQ(DN_ComputeDtmGrid(30, 30, 5, 5, angle, nullptr, 1, 0, layer, 1, 0, 0), 0);
    const auto pts = PointsOn(layer);
    ASSERT_EQ(pts.size(), 16u) << angle;
    for (const Placed &p : pts) {
      EXPECT_NEAR(std::fmod(p.x - 5, 30), 0, 1e-9);
      EXPECT_NEAR(std::fmod(p.y - 5, 30), 0, 1e-9);
      EXPECT_GE(p.x, 5 - 1e-9);
      EXPECT_LE(p.x, 95 + 1e-9);
      // At angle 0 rows follow one another along +x (row 1 lies outside the model); at a
      // quarter turn along +y.
      const double along = angle == 0 ? p.x : p.y;
      EXPECT_EQ(p.name, std::to_string(static_cast<int>(std::lround(along / 30)) + 2)) << p.x << " " << p.y;
      EXPECT_EQ(p.word, 0u); // the column marks are cleared afterwards
    }
  }
}

TEST_F(DtmModelQueries, GridSetsBreakOutsideTheBoundaryAndWhereRowsJump) {
  Grid(Plane);
  Link();
  // The 100 square less a notch over x 20..50, y above 50: (35, 65) and (35, 95) fall out.
  Wendrel boundary{};
  const double corners[][2] = {{0, 0}, {100, 0}, {100, 100}, {50, 100}, {50, 50}, {20, 50}, {20, 100}, {0, 100}, {0, 0}};
  int werror = 0;
  for (std::size_t k = 0; k + 1 < std::size(corners); ++k) {
    const GEO_Point3d a{corners[k][0], corners[k][1], 0}, b{corners[k + 1][0], corners[k + 1][1], 0};
    WDRL_AddLineSegmentWendrel(&boundary, 0, 0, &a, &b, &werror);
  }
  ASSERT_EQ(werror, 0);
  const int layer = NewLayer("GRID");
  ASSERT_EQ(DN_ComputeDtmGrid(30, 30, 5, 5, 0, &boundary, 1, 0, layer, 1, 1, 0), 0);
  WDRL_DeleteWendrel(&boundary);
  EXPECT_EQ(PointsOn(layer).size(), 14u);
  std::map<std::vector<std::pair<double, double>>, int> sets;
  for (auto &s : SetsOn(layer)) {
    std::sort(s.begin(), s.end());
    sets[s]++;
  }
  using P = std::pair<double, double>;
  // Rows at x 5, 35 (only its lower two), 65, 95; columns at y 95 and 65 broken where row 3
  // is missing (row 2 alone makes no set), at y 35 and 5 whole.
  const std::map<std::vector<P>, int> expected = {
      {{{5, 5}, {5, 35}, {5, 65}, {5, 95}}, 1},
      {{{35, 5}, {35, 35}}, 1},
      {{{65, 5}, {65, 35}, {65, 65}, {65, 95}}, 1},
      {{{95, 5}, {95, 35}, {95, 65}, {95, 95}}, 1},
      {{{65, 95}, {95, 95}}, 1},
      {{{65, 65}, {95, 65}}, 1},
      {{{5, 35}, {35, 35}, {65, 35}, {95, 35}}, 1},
      {{{5, 5}, {35, 5}, {65, 5}, {95, 5}}, 1},
  };
  EXPECT_EQ(sets, expected);
}

TEST_F(DtmModelQueries, GridWithBreaklinesReusesTheCopiedSetAndSlicesOnBreakLinksOnly) {
  Grid(Plane);
  // The diagonal through points 1, 7, 13, 19, 25 is a breakline of the model.
  Line(corvex::SET, {1, 7, 13, 19, 25});
  Link();
  const int layer = NewLayer("GRID");
  // Every other grid line runs through the model's vertices; the others cross the
  // breakline half way along its links.
  ASSERT_EQ(DN_ComputeDtmGrid(12.5, 12.5, 0, 0, kPi / 2, nullptr, 1, 0, layer, 1, 0, 1), 0);
  const auto pts = PointsOn(layer);
  int named = 0, diagonal = 0;
  for (const Placed &p : pts) {
    if (!p.name.empty()) {
      EXPECT_NEAR(std::remainder(p.x, 12.5), 0, 1e-9);
      EXPECT_NEAR(std::remainder(p.y, 12.5), 0, 1e-9);
      ++named;
      continue;
    }
    // A section point: on the breakline, or where a grid line starts on the model's edge.
    EXPECT_TRUE(std::fabs(p.x - p.y) < 0.01 || p.x < 0.01 || p.y < 0.01) << p.x << " " << p.y;
    diagonal += std::fabs(p.x - p.y) < 0.01;
  }
  // 81 positions, the 5 on the breakline's points taken by its copies (named by their row
  // then); the four lines each way between the vertices cut the breakline.
  EXPECT_EQ(named, 81);
  for (double v : {0.0, 25.0, 50.0, 75.0, 100.0})
    EXPECT_EQ(std::count_if(pts.begin(), pts.end(),
                            [&](const Placed &p) { return std::hypot(p.x - v, p.y - v) < 1e-9; }),
              1)
        << v; // the copy, reused
  EXPECT_GE(diagonal, 8);
  const auto sets = SetsOn(layer);
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0].size(), 5u);
  // The model's points keep their reference words clear.
  for (int32_t p = 1; p <= 25; ++p)
    EXPECT_EQ(static_cast<PointBody *>(rec_GetBody(*rec_PointEntry(p)))->h.link, 0u) << p;
}

TEST_F(DtmModelQueries, SlopeClasses) {
  const double table[4] = {50, 20, 10, 0};
  struct Case {
    double grade;
    int cls;
  };
  int32_t base = 0;
  for (const Case c : {Case{0.3, 0}, Case{0.15, 1}, Case{0.0, 3}}) {
    layer_ = NewLayer(("SLOPE" + std::to_string(c.cls)).c_str());
    for (int i = 0; i <= 4; ++i)
      for (int j = 0; j <= 4; ++j)
        Pt(++base, i * 25.0, j * 25.0, 5 + c.grade * i * 25.0);
    Link();
    double plan[4] = {-1, -1, -1, -1}, surface[4] = {-1, -1, -1, -1};
    ASSERT_EQ(DN_DtmSlopeArea(table, layer_, 4, plan, surface), 0);
    for (int k = 0; k < 4; ++k) {
      EXPECT_NEAR(plan[k], k == c.cls ? 10000 : 0, 1e-6) << c.grade << " " << k;
      EXPECT_NEAR(surface[k], k == c.cls ? 10000 * std::sqrt(1 + c.grade * c.grade) : 0, 1e-6);
    }
  }
}

TEST_F(DtmModelQueries, PointsWithoutElevationTakeTheModelsWithUndo) {
  Grid(Plane);
  Link();
  const int other = NewLayer("SURVEY");
  auto loose = [&](int32_t number, double x, double y, int layer) {
    int32_t r = rectest::AddPoint(number, x, y, kUnset);
    rec_GetBody(r)->h.layer = static_cast<int16_t>(layer);
    rec_SetFlags(r, static_cast<RecordFlagWord>(rec_GetFlags(r) | corvex::flag::kSelect1));
    return r;
  };
  const int32_t inside = loose(101, 30, 40, other), outside = loose(102, 150, 40, other);
  const int32_t unselected = rectest::AddPoint(103, 60, 60, kUnset);
  int32_t previous = 0;
  ASSERT_EQ(DN_UndoInit(50), 0);
  ASSERT_EQ(DN_SetUndoCmd(0, &previous), 0);
  int32_t count = -1;
  ASSERT_EQ(DN_ModelDtmPts(layer_, &count), 0);
  EXPECT_EQ(count, 1);
  EXPECT_NEAR(static_cast<PointBody *>(rec_GetBody(inside))->z, 21, 1e-9);
  EXPECT_TRUE(rec_IsNullValue(static_cast<PointBody *>(rec_GetBody(outside))->z));
  EXPECT_TRUE(rec_IsNullValue(static_cast<PointBody *>(rec_GetBody(unselected))->z));
  auto linked = [&] {
    return (layer_Table()->entries[static_cast<std::size_t>(layer_)].flags & corvex::layerbit::kHasTerrain) != 0;
  };
  EXPECT_TRUE(linked());
  int32_t selected = 0;
  ASSERT_EQ(DN_SelectUndoRecs(0, &selected), 0);
  ASSERT_EQ(DN_UndoCommand(0), 0);
  EXPECT_TRUE(rec_IsNullValue(static_cast<PointBody *>(rec_GetBody(inside))->z));

  // A point of the model's own layer that gets an elevation: the model is due again.
  loose(104, 40, 40, layer_);
  ASSERT_EQ(DN_ModelDtmPts(layer_, &count), 0);
  EXPECT_GE(count, 1);
  EXPECT_FALSE(linked());
}

TEST_F(DtmModelQueries, RaysToTheGround) {
  Grid(Plane);
  Link();
  const int result = NewLayer("SHOTS");
  const int32_t base = rectest::AddPoint(201, 10, 10, 30);
  const int32_t flat = rectest::AddPoint(202, 20, 20, kUnset);
  int32_t hit = -1;
  // Along +x, 45 degrees below level: 30 - t = 13 + 0.1 t at t = 17 / 1.1.
  ASSERT_EQ(DN_ModelDtmShot(0, 3 * kPi / 4, layer_, base, result, 'A', &hit), 0);
  ASSERT_GT(hit, 0);
  double x = 0, y = 0, z = 0;
  dntype_PtGetXyz(hit, &x, &y, &z);
  const double t = 17 / 1.1;
  EXPECT_NEAR(x, 10 + t, 1e-3);
  EXPECT_NEAR(y, 10, 1e-3);
  EXPECT_NEAR(z, 30 - t, 1e-3);
  EXPECT_EQ(dntype_PtGetLayer(hit), result);
  // Rising away from the ground: no hit, 34.
  EXPECT_EQ(DN_ModelDtmShot(0, kPi / 4, layer_, base, result, 'A', &hit), -1);
  EXPECT_EQ(LastError(), 34);
  // A base without elevation: 24; a base record that does not exist: refused.
  EXPECT_EQ(DN_ModelDtmShot(0, 3 * kPi / 4, layer_, flat, result, 'A', &hit), -1);
  EXPECT_EQ(LastError(), 24);
  EXPECT_EQ(DN_ModelDtmShot(0, 3 * kPi / 4, layer_, 9999, result, 'A', &hit), -1);
}

// ---- Ground sections along an alignment: y = 50 across the plane, HAL along +x.

class DtmSections : public DtmModelQueries {
protected:
  void SetUp() override {
    DtmModelQueries::SetUp();
    Grid(Plane);
    Link();
    alignment_ = editrecs::Pline({{0, 50}, {60, 50}, {100, 50}});
    int32_t error = 0;
    ASSERT_EQ(DN_SaveHal(0, alignment_, "CL", &hal_, &error), 0);
    ASSERT_EQ(DN_SetXSettings(40, 20, 20, 10, 90, 0), 0);
  }
  std::string Dump(int placement, int format, const char *layout, int expected = 0) {
    const std::string file = dir_ / "ground.txt";
    EXPECT_EQ(DN_XsectionDump(alignment_, layer_, placement, format, layout, file.c_str()), expected);
    return corvex::testing::ReadFile(file);
  }
  // The model form of a section across the plane: the ends at offsets -20 and 20 (a plane
  // keeps only them), z = 20 + 0.1 s - 0.2 offset.
  static std::string Section(double s) {
    char text[160];
    std::snprintf(text, sizeof text, "EXIST %12.4f   -20.0000,%.4f\n%-20s 20.0000,%.4f\n", s,
                  24 + 0.1 * s, "*", 16 + 0.1 * s);
    return text;
  }
  corvex::testing::TempDir dir_;
  int32_t alignment_ = 0, hal_ = -1;
};

TEST_F(DtmSections, DumpAtTheIntervalAndAtAlignmentNodes) {
  EXPECT_EQ(Dump(1, 0, ""), Section(10) + Section(50) + Section(90));
  // The first line written by hand, to pin the form.
  EXPECT_EQ(Section(10).substr(0, 38), "EXIST      10.0000   -20.0000,25.0000\n");
  ASSERT_EQ(DN_SetXSettings(40, 20, 20, 10, 90, 1), 0);
  EXPECT_EQ(Dump(1, 0, ""), Section(10) + Section(50) + Section(60) + Section(90));
  // Through a layout: one line a node, offset then elevation.
  ASSERT_EQ(DN_SetXSettings(80, 20, 20, 10, 90, 0), 0);
  EXPECT_EQ(Dump(1, 1, "O,8.2Z"),
            "-20.000000,   25.00\n20.000000,   17.00\n-20.000000,   33.00\n20.000000,   25.00\n");
}

TEST_F(DtmSections, DumpAtCrossLinesAndItsRefusals) {
  // No cross lines at all: 1109, and the file is not made.
  EXPECT_EQ(Dump(2, 0, "", -1), "");
  EXPECT_EQ(LastError(), 1109);
  int32_t record = 0;
  ASSERT_EQ(DN_CreateXlineAtStation(50, 20, 20, 0, alignment_, hal_, &record), 0);
  EXPECT_EQ(Dump(2, 0, ""), Section(50));
  EXPECT_EQ(LastError(), 0);
  // A bad layout (two Z columns) or a folder that does not exist: the older file stays.
  EXPECT_EQ(Dump(2, 1, "Z,Z", -1), Section(50));
  EXPECT_EQ(LastError(), 159);
  const std::string lost = dir_ / "none/ground.txt";
  EXPECT_EQ(DN_XsectionDump(alignment_, layer_, 2, 0, "", lost.c_str()), -1);
  EXPECT_EQ(LastError(), 10);
  EXPECT_EQ(DN_XsectionDump(99999, layer_, 2, 0, "", lost.c_str()), -1);
}

TEST_F(DtmSections, SkewedAndNonLinearCrossLines) {
  // A cross line through (50, 50) from (40, 70) to (60, 30): 26.565051 degrees off the
  // normal, its ends 22.3607 from the HAL at 28 and 22.
  ASSERT_EQ(DN_Pline2Xline(alignment_, editrecs::Pline({{40, 70}, {60, 30}})), 0);
  EXPECT_EQ(Dump(2, 0, ""), "SKEW 26.565051\nEXIST      50.0000   -22.3607,28.0000\n" +
                                std::string("*") + std::string(20, ' ') + "22.3607,22.0000\n");
  // A bent one at 70 stops the dump with error 1; the older file stays.
  ASSERT_EQ(DN_Pline2Xline(alignment_, editrecs::Pline({{60, 70}, {70, 50}, {90, 40}})), 0);
  const std::string before = corvex::testing::ReadFile(dir_ / "ground.txt");
  EXPECT_EQ(Dump(2, 0, "", -1), before);
  EXPECT_EQ(LastError(), 1);
  auto &lines = corvex::testing::FakeHost::Get().textLines;
  EXPECT_NE(std::find(lines.begin(), lines.end(), "** Non-linear xsection"), lines.end());
}

TEST_F(DtmSections, DumpAtModelEdges) {
  // Along y = 40 the alignment crosses the columns' edges at x = 25, 50, 75 and one diagonal
  // in each cell.
  const int32_t low = editrecs::Pline({{0, 40}, {100, 40}});
  int32_t hal = -1, error = 0;
  ASSERT_EQ(DN_SaveHal(0, low, "LOW", &hal, &error), 0);
  const std::string file = dir_ / "edges.txt";
  ASSERT_EQ(DN_XsectionDump(low, layer_, 0, 0, "", file.c_str()), 0);
  std::vector<double> stations;
  const std::string text = corvex::testing::ReadFile(file);
  for (std::size_t at = text.find("EXIST"); at != std::string::npos; at = text.find("EXIST", at + 1))
    stations.push_back(std::atof(text.c_str() + at + 5));
  ASSERT_EQ(stations.size(), 7u) << text;
  for (double x : {25.0, 50.0, 75.0})
    EXPECT_TRUE(std::any_of(stations.begin(), stations.end(), [&](double s) { return std::fabs(s - x) < 1e-3; })) << x;
  EXPECT_TRUE(std::is_sorted(stations.begin(), stations.end()));
  EXPECT_GE(stations.front(), 10 - 1e-3);
  EXPECT_LE(stations.back(), 90 + 1e-3);
  // The slice points of the search are gone again.
  for (int32_t r = 1; r <= rec_HighWater(); ++r)
    if (RecordBody *b = rec_GetBody(r)) {
      EXPECT_GE(b->h.layer, 0) << r;
    }
}

TEST_F(DtmSections, SheetSectionAtTheNextCrossLine) {
  // On a record no HAL uses: the cross line comes from a scratch HAL that goes again.
  const int32_t bare = editrecs::Pline({{0, 50}, {100, 50}});
  int32_t record = 0;
  ASSERT_EQ(DN_CreateXlineAtStation(50, 20, 20, 0, bare, -1, &record), 0);
  int32_t hals = 0;
  DN_GetNumberHals(&hals);
  const int sheet = NewLayer("SHEET");
  double station = 30;
  int32_t pline = 0, start = 1;
  ASSERT_EQ(model_GenerateSheetXsection(bare, sheet, 100, -15, 15, &start, &station, &pline), 0);
  EXPECT_TRUE(dntype_PtExists(start));
  EXPECT_EQ(station, 50);
  ASSERT_GT(pline, 0);
  int32_t after = 0;
  DN_GetNumberHals(&after);
  EXPECT_EQ(after, hals);
  EXPECT_EQ(rec_GetBody(pline)->h.layer, sheet);
  EXPECT_EQ((rec_GetFlags(pline) & corvex::flag::kViewMask) >> corvex::flag::kViewShift, 2u);
  uint32_t group = 0;
  rec_GetGroup(pline, &group);
  EXPECT_EQ(group, static_cast<uint32_t>(bare));
  char name[96] = {};
  double begin = 0, elevation = 0;
  int kind = 0;
  dntype_PlineGetHeader(pline, name, &kind, &begin, &elevation);
  EXPECT_STREQ(name, "GROUND");
  EXPECT_EQ(begin, 50);
  // Cut at the offsets and draped: (50, 65) and (50, 35) on the plane.
  ASSERT_EQ(dntype_PlineCpCount(pline), 2);
  double x = 0, y = 0;
  dntype_PlineGetCp(pline, 1, &x, &y);
  EXPECT_NEAR(x, 50, 1e-6);
  EXPECT_NEAR(std::fabs(y - 50), 15, 1e-6);
  // Past the end station by more than 0.0001: nothing.
  station = 30;
  EXPECT_NE(model_GenerateSheetXsection(bare, sheet, 49.9998, -15, 15, &start, &station, &pline),
            0);
}

} // namespace

