// The road job terrain model: its settings, the stake line of a designed section, the points
// and breaklines generated along the hand-worked road, and the searches for placed SITs.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/records/layer.h"
#include "core/records/plines.h"
#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/records/sets.h"
#include "corvex.h"
#include "edit/tests/edit_project.h"
#include "roads/alignments.h"
#include "roads/road_job_dtm.h"
#include "roads/tests/wendrel_nodes.h"
#include "roads/tests/xs_design_fixture.h"
#include "roads/xs_design.h"
#include "testing/fake_host.h"

namespace {

using corvex::testing::FakeHost;

struct PointRec {
  int32_t number = 0;
  double x = 0, y = 0, z = 0;
  std::string name;
  int colour = 0;
};

struct SetRec {
  std::vector<int32_t> points;
  std::string name;
  int linetype = 0;
};

struct Settings {
  double d[6];
  int32_t i[18];
  char t[3][81];
};

Settings Read() {
  Settings s{};
  EXPECT_EQ(DN_GetRoadDtmSettings(&s.d[0], &s.d[1], &s.d[2], &s.d[3], &s.d[4], &s.d[5],
                                  &s.i[0], &s.i[1], &s.i[2], &s.i[3], &s.i[4], &s.i[5],
                                  &s.i[6], &s.i[7], &s.i[8], &s.i[9], &s.i[10], &s.i[11],
                                  &s.i[12], &s.i[13], &s.i[14], &s.i[15], &s.i[16], &s.i[17],
                                  s.t[0], s.t[1], s.t[2]),
            0);
  return s;
}

int Write(const double d[6], const int32_t i[18], const char *t0, const char *t1,
          const char *t2) {
  return DN_SetRoadDtmSettings(d[0], d[1], d[2], d[3], d[4], d[5], i[0], i[1], i[2], i[3], i[4],
                               i[5], i[6], i[7], i[8], i[9], i[10], i[11], i[12], i[13], i[14],
                               i[15], i[16], i[17], t0, t1, t2);
}

// The hand-worked road with its ground saved at stations 0, 5 and 10 and a job layer.
class RoadJobDtm : public XsDesign {
protected:
  void SetUp() override {
    XsDesign::SetUp();
    int32_t error = 0;
    job_ = layer_Add("JOB", 5, 6, 0, 1, 0, 1, 0, &error);
    ASSERT_GT(job_, 0);
  }
  void ThreeStations(std::vector<Pt> ground = {{-50, -2}, {50, -2}}) {
    for (double s : {0.0, 5.0, 10.0})
      Saved(s, {ground});
    Template(way_, {SitOf(lane_), SitOf(slope_)});
  }
  RoadDtmSettings &T() { return road_Get()->dtm; }
  int Generate(int road = -1) {
    return DN_GenerateRoadJobDtm(0, 0, 0, 0, road < 0 ? road_ : road, job_, 0, 0, 0, 0,
                                 "CROSS");
  }
  // A cross-line record of CL at a station from `pts`.
  void Xline(double station, std::vector<Pt> pts) {
    const int32_t r = editrecs::Pline(pts);
    int32_t group = -1, error = 0;
    road_GetHal(road().hal, nullptr, &group, nullptr, nullptr, nullptr);
    rec_SetGroup(r, static_cast<uint32_t>(group));
    dntype_PlineSetHeader(r, "XLINE", 1, station, -9.99e29, &error);
  }
  std::vector<PointRec> Points() const {
    std::vector<PointRec> out;
    for (int32_t r = 1; r <= rec_HighWater(); ++r) {
      if (rec_GetType(r) != corvex::POINT)
        continue;
      int layer = 0;
      rec_GetLayer(r, &layer);
      if (layer != job_)
        continue;
      PointRec p;
      p.number = dntype_PtNumberOfRec(r);
      char name[81] = {};
      int found = 0;
      dntype_PtGet(p.number, &p.x, &p.y, &p.z, name, &found);
      p.name = name;
      int lt = 0;
      rec_GetLayerColorAndLinetype(r, &layer, &p.colour, &lt);
      out.push_back(p);
    }
    return out;
  }
  std::vector<SetRec> Sets() const {
    std::vector<SetRec> out;
    for (int32_t r = 1; r <= rec_HighWater(); ++r) {
      if (rec_GetType(r) != corvex::SET)
        continue;
      SetRec s;
      for (int i = 0; i < dntype_SetCount(r); ++i)
        s.points.push_back(dntype_GetNodePt(r, i) & 0x3FFFFFF);
      char name[81] = {};
      rec_GetName(rec_GetBody(r), name);
      s.name = name;
      int layer = 0, colour = 0;
      rec_GetLayerColorAndLinetype(r, &layer, &colour, &s.linetype);
      out.push_back(s);
    }
    return out;
  }
  // Deletes the points and sets made so far.
  void ClearOutput() {
    for (int32_t r = rec_HighWater(); r >= 1; --r)
      if (rec_GetType(r) == corvex::POINT || rec_GetType(r) == corvex::SET)
        rec_Delete(r);
  }
  const PointRec *PointNumbered(const std::vector<PointRec> &pts, int32_t n) const {
    for (const PointRec &p : pts)
      if (p.number == n)
        return &p;
    return nullptr;
  }
  // The stake line of the section designed at a station.
  std::vector<Pt> StakeLine(double station, Wendrel &line) {
    Open();
    EXPECT_EQ(Design(station), 0);
    int32_t error = 0;
    EXPECT_EQ(road_DtmStakeLine(*record_, line, &error), 1);
    return roadtest::Nodes(line);
  }

  // The sets along the road (not the cross breaklines), each as its points'
  // "station:offset" in order, sorted.
  std::vector<std::string> Along() const {
    const auto pts = Points();
    std::vector<std::string> out;
    for (const SetRec &s : Sets()) {
      if (s.name == "CROSS")
        continue;
      std::string text;
      for (int32_t n : s.points) {
        const PointRec *p = PointNumbered(pts, n);
        char one[40];
        std::snprintf(one, sizeof one, "%s%g:%.2f", text.empty() ? "" : ">", p ? p->x : -1,
                      p ? 0.0 - p->y : -1);
        text += one;
      }
      out.push_back(text);
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  // A shape of another group (saved while that group stands in for the fixture's).
  int SaveShapeIn(int group, const char *name, std::vector<Pt> pts,
                  std::vector<std::string> descriptions, int tie = 0) {
    const int keep = group_;
    group_ = group;
    const int shape = SaveShape(name, pts, tie);
    group_ = keep;
    PointList &list = road_Get()->shapeGroups[static_cast<std::size_t>(group)]
                          .shapes[static_cast<std::size_t>(shape)]
                          .points;
    for (std::size_t k = 0; k < descriptions.size() && k < list.size(); ++k)
      list[k].description = descriptions[k];
    return shape;
  }
  Sit SitIn(int group, int shape) const {
    Sit s = SitOf(shape);
    s.shapeGroup = static_cast<int16_t>(group);
    return s;
  }
  // Two sections at 0 and 10 over the ground at -2, designed from templates saved there;
  // the stake line right of the roadway only.
  void TwoSections(std::vector<Sit> first, std::vector<Sit> second) {
    for (double s : {0.0, 10.0})
      Saved(s, {{{-50, -2}, {50, -2}}});
    Template(way_, first, 0);
    Template(way_, second, 10);
    T().flags = static_cast<uint16_t>(T().flags | 2 << 11);
    T().ints[1] = way_;
  }

  int job_ = 0;
};

TEST_F(RoadJobDtm, SettingsOfANewProjectAndTheirStoring) {
  const Settings s = Read();
  EXPECT_EQ(std::vector<double>(s.d, s.d + 6),
            (std::vector<double>{-9.99e29, -9.99e29, 0, 0, 0, 0}));
  EXPECT_EQ(std::vector<int32_t>(s.i, s.i + 6), (std::vector<int32_t>{-1, -1, 0, 12, 0, 11}));
  EXPECT_EQ(std::vector<int32_t>(s.i + 6, s.i + 18), std::vector<int32_t>(12, 0));
  EXPECT_STREQ(s.t[0], "");
  EXPECT_STREQ(s.t[1], "*");
  EXPECT_STREQ(s.t[2], "");

  // Single bits by value above 0, two-bit fields by their low two bits.
  const double d[6] = {10, 90, 0.5, -0.25, 0.1, 2};
  const int32_t i[18] = {2, 1, 3, 4, 5, 6, 7, 6, 1, -1, 2, 0, 1, 5, 9, 1, 3, 1};
  const std::string longText(100, 'x');
  ASSERT_EQ(Write(d, i, longText.c_str(), "  CL*  ", "EDGE"), 0);
  Settings r = Read();
  EXPECT_EQ(std::vector<double>(r.d, r.d + 6), (std::vector<double>{10, 90, 0.5, -0.25,
                                                                    static_cast<float>(0.1), 2}));
  EXPECT_EQ(std::vector<int32_t>(r.i, r.i + 6), (std::vector<int32_t>{2, 1, 3, 4, 5, 6}));
  EXPECT_EQ(std::vector<int32_t>(r.i + 6, r.i + 18),
            (std::vector<int32_t>{3, 2, 1, 0, 1, 0, 1, 1, 1, 1, 3, 1}));
  EXPECT_EQ(std::string(r.t[0]), std::string(80, 'x'));
  EXPECT_STREQ(r.t[1], "CL*");
  EXPECT_STREQ(r.t[2], "EDGE");
  EXPECT_EQ(road_Get()->dtm.flags, 3 | 2 << 2 | 1 << 4 | 1 << 6 | 1 << 8 | 1 << 9 | 1 << 10 |
                                       1 << 11 | 3 << 13 | 1 << 15);

  // Without a filter the third text is still stored; texts not given are cleared.
  ASSERT_EQ(Write(d, i, nullptr, nullptr, "EDGE"), 0);
  r = Read();
  EXPECT_STREQ(r.t[0], "");
  EXPECT_STREQ(r.t[1], "");
  EXPECT_STREQ(r.t[2], "EDGE");
  ASSERT_EQ(Write(d, i, "A", "   ", nullptr), 0);
  r = Read();
  EXPECT_STREQ(r.t[0], "A");
  EXPECT_STREQ(r.t[1], "");
  EXPECT_STREQ(r.t[2], "");
  double x = 0;
  EXPECT_EQ(DN_GetRoadDtmSettings(&x, &x, &x, &x, &x, &x, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr, nullptr, nullptr),
            -1);
}

TEST_F(RoadJobDtm, TheHandWorkedRoadGivesFivePointsPerStation) {
  ThreeStations();
  ASSERT_EQ(Generate(), 0);
  const auto pts = Points();
  ASSERT_EQ(pts.size(), 15u);
  // Station by station, left to right: the design line's offsets (right is south).
  for (int s = 0; s < 3; ++s)
    for (int k = 0; k < 5; ++k) {
      const PointRec &p = pts[static_cast<std::size_t>(s * 5 + k)];
      SCOPED_TRACE(testing::Message() << "station " << s * 5 << " node " << k);
      EXPECT_NEAR(p.x, s * 5.0, 1e-6);
      EXPECT_NEAR(p.y, -kHandWorked[static_cast<std::size_t>(k)].x, 1e-6);
      EXPECT_NEAR(p.z, kHandWorked[static_cast<std::size_t>(k)].y, 1e-6);
      // From saved sections: the layer's colour.
      EXPECT_EQ(p.colour, 6);
      if (k == 2)
        EXPECT_EQ(p.name.rfind("CL - W", 0), 0u) << p.name;
      else
        EXPECT_EQ(p.name, "");
    }
  // Cross breaklines at the first and the last station; each node joined along the road.
  const auto sets = Sets();
  std::vector<SetRec> cross, along;
  for (const SetRec &s : sets)
    (s.name == "CROSS" ? cross : along).push_back(s);
  ASSERT_EQ(cross.size(), 2u);
  for (int c = 0; c < 2; ++c) {
    ASSERT_EQ(cross[static_cast<std::size_t>(c)].points.size(), 5u);
    for (int k = 0; k < 5; ++k)
      EXPECT_EQ(cross[static_cast<std::size_t>(c)].points[static_cast<std::size_t>(k)],
                pts[static_cast<std::size_t>(c * 10 + k)].number);
  }
  ASSERT_EQ(along.size(), 5u);
  for (const SetRec &s : along) {
    ASSERT_EQ(s.points.size(), 3u);
    const PointRec *a = PointNumbered(pts, s.points[0]), *b = PointNumbered(pts, s.points[1]),
                   *c = PointNumbered(pts, s.points[2]);
    ASSERT_TRUE(a && b && c);
    EXPECT_NEAR(a->x, 0, 1e-6);
    EXPECT_NEAR(b->x, 5, 1e-6);
    EXPECT_NEAR(c->x, 10, 1e-6);
    EXPECT_NEAR(a->y, b->y, 1e-6);
    EXPECT_NEAR(b->y, c->y, 1e-6);
  }
}

TEST_F(RoadJobDtm, DescriptionsNameTheRoadwayAndSide) {
  ThreeStations();
  // The lane's end (kept on the left) and the slope's start (kept on the right).
  auto &shapes = road_Get()->shapeGroups[static_cast<std::size_t>(group_)].shapes;
  PointList &lane = shapes[static_cast<std::size_t>(lane_)].points;
  PointList &slope = shapes[static_cast<std::size_t>(slope_)].points;
  std::strcpy(T().texts[0], "DEFAULT");
  for (const std::string &text : {std::string("EP"), std::string(78, 'D')}) {
    SCOPED_TRACE(text);
    ClearOutput();
    lane[1].description = text;
    slope[0].description = text;
    ASSERT_EQ(Generate(), 0);
    const auto pts = Points();
    ASSERT_EQ(pts.size(), 15u);
    const std::string left = text + " - W - Left", right = text + " - W - Right";
    EXPECT_EQ(pts[1].name, left.substr(0, 80));
    EXPECT_EQ(pts[3].name, right.substr(0, 80));
    EXPECT_EQ(pts[0].name, "DEFAULT");
    EXPECT_EQ(pts[2].name, "CL - W - W - Right");
  }
}

TEST_F(RoadJobDtm, FiltersOutputModesAndTheStationRange) {
  ThreeStations();
  struct Case {
    const char *what;
    const char *filter;
    int output;
    double start, end;
    std::size_t points;
    std::vector<double> stations; // of the points
    std::size_t crossSets, alongSets;
  } cases[] = {
      {"an empty filter makes no points", "", 0, -9.99e29, -9.99e29, 0, {}, 0, 0},
      {"\"*\" one per node", "*", 0, -9.99e29, -9.99e29, 15, {0, 5, 10}, 2, 5},
      {"a filter of the centre", "CL*", 0, -9.99e29, -9.99e29, 3, {0, 5, 10}, 0, 1},
      {"output 1: the two ends only", "*", 1, -9.99e29, -9.99e29, 6, {0, 5, 10}, 0, 2},
      {"output 2: points only", "*", 2, -9.99e29, -9.99e29, 15, {0, 5, 10}, 0, 0},
      {"from 5", "*", 0, 5, -9.99e29, 10, {5, 10}, 2, 5},
      {"to 5", "*", 0, -9.99e29, 5, 10, {0, 5}, 2, 5},
      {"from 4 to 6", "*", 0, 4, 6, 5, {5}, 1, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ClearOutput();
    std::strcpy(T().texts[1], c.filter);
    T().flags = static_cast<uint16_t>(c.output << 2);
    T().value1 = c.start;
    T().value2 = c.end;
    ASSERT_EQ(Generate(), 0);
    const auto pts = Points();
    ASSERT_EQ(pts.size(), c.points);
    std::vector<double> stations;
    for (const PointRec &p : pts)
      if (stations.empty() || std::fabs(stations.back() - p.x) > 1e-6)
        stations.push_back(p.x);
    EXPECT_EQ(stations, c.stations);
    std::size_t cross = 0, along = 0;
    for (const SetRec &s : Sets())
      ++(s.name == "CROSS" ? cross : along);
    EXPECT_EQ(cross, c.crossSets);
    EXPECT_EQ(along, c.alongSets);
    if (c.output == 1) {
      for (const PointRec &p : pts)
        EXPECT_NEAR(std::fabs(p.y), 7.36, 1e-6);
    }
  }
}

TEST_F(RoadJobDtm, NodesCloserThanAMillimetreAreSpread) {
  ThreeStations({{-50, -2}, {0, -2}, {0.0005, -2}, {50, -2}});
  T().flags = 1;    // the surface section
  T().ints[0] = 0;  // surface 0
  Wendrel line;
  const auto nodes = StakeLine(5, line);
  ASSERT_EQ(nodes.size(), 4u);
  EXPECT_NEAR(nodes[0].x, -50, 1e-9);
  EXPECT_NEAR(nodes[1].x, 0, 1e-9);
  EXPECT_NEAR(nodes[2].x, 0.002, 1e-9);
  EXPECT_NEAR(nodes[3].x, 50, 1e-9);
  WDRL_DeleteWendrel(&line);
  // Without catch points the ends go.
  T().flags = 0;
  T().ints[0] = 0;
  T().flags |= 1 << 9;
  const auto inner = StakeLine(5, line);
  ASSERT_EQ(inner.size(), 3u);
  EXPECT_NEAR(inner[0].x, -3.5, 1e-9);
  EXPECT_NEAR(inner[2].x, 3.5, 1e-9);
  WDRL_DeleteWendrel(&line);
  // One side of the roadway only.
  T().flags = 2 << 11;
  T().ints[1] = way_;
  const auto right = StakeLine(5, line);
  ASSERT_EQ(right.size(), 3u);
  EXPECT_NEAR(right[0].x, 0, 1e-9);
  WDRL_DeleteWendrel(&line);
}

TEST_F(RoadJobDtm, AStakeLineFromASideOneLayer) {
  // A subgrade 0.5 under the base line in both lists (it meets the slopes 4.36 out).
  int32_t error = 0;
  int sub = -1;
  ASSERT_EQ(road_SaveMaterial("SUB", 1, 0, 0, 6, &sub, &error), 1);
  Sit layer = SitOf(SaveShape("FLAT", {{0, 0}, {10, 0}}, 0));
  layer.sitReal1 = 0.5f;
  layer.sitMaterial = static_cast<int16_t>(sub);
  ThreeStations();
  Template(way_, {layer}, 0, 1);
  struct Case {
    const char *what;
    uint16_t flags;
    std::vector<Pt> nodes;
  } cases[] = {
      {"both lists joined", 2, {{-4.36, -0.5}, {0, -0.5}, {0.002, 0}, {0.004, -0.5},
                                {4.36, -0.5}}},
      {"the left list", 2 | 1 << 11, {{-4.36, -0.5}, {0, -0.5}, {0.002, 0}}},
      {"carried out level to the design line, the zig-zag gone", 2 | 1 << 6 | 1 << 7 | 1 << 8,
       {{-4.36, -0.5}, {0, -0.5}, {4.36, -0.5}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    T().flags = c.flags;
    T().ints[0] = 0; // sequence key 1
    Wendrel line;
    StakeLine(5, line);
    roadtest::ExpectNodes(line, c.nodes, c.what);
    WDRL_DeleteWendrel(&line);
  }
  // No layer of the key: no stake line.
  T().flags = 2;
  T().ints[0] = 4;
  Open();
  ASSERT_EQ(Design(5), 0);
  Wendrel none;
  EXPECT_EQ(road_DtmStakeLine(*record_, none, &error), 0);
  WDRL_DeleteWendrel(&none);
}

TEST_F(RoadJobDtm, ACrossBreaklineTakesAtMost4000Points) {
  std::vector<Pt> ground;
  for (int k = 0; k <= 4000; ++k)
    ground.push_back({-2000.0 + k, -2});
  Saved(0, {ground});
  T().flags = 1; // the surface section
  T().ints[0] = 0;
  ASSERT_EQ(Generate(), 0);
  const auto pts = Points();
  ASSERT_EQ(pts.size(), 4001u);
  const auto sets = Sets();
  ASSERT_EQ(sets.size(), 1u);
  ASSERT_EQ(sets[0].points.size(), 4000u);
  EXPECT_EQ(sets[0].points.front(), pts.front().number);
  EXPECT_EQ(sets[0].points.back(), pts[3999].number);
}

TEST_F(RoadJobDtm, PointsTakeTheGroundAtTheirOwnOffsets) {
  // The ground rises 1 in 10 to the right: -2 + offset / 10.
  ThreeStations({{-50, -7}, {50, 3}});
  T().flags = 2 << 13;
  ASSERT_EQ(Generate(), 0);
  const auto pts = Points();
  ASSERT_EQ(pts.size(), 15u);
  std::vector<double> seen;
  for (const PointRec &p : pts) {
    const double offset = -p.y;
    EXPECT_NEAR(p.z, -2 + offset / 10, 1e-6) << offset;
    seen.push_back(p.z);
  }
  EXPECT_NE(seen[0], seen[4]);
  // Bit 15: the ground less the design.
  ClearOutput();
  T().flags = 1 << 15;
  ASSERT_EQ(Generate(), 0);
  const auto cut = Points();
  ASSERT_EQ(cut.size(), 15u);
  // The centre node: design 0, ground -2.
  EXPECT_NEAR(cut[2].z, -2, 1e-6);
  EXPECT_NEAR(cut[7].z, -2, 1e-6);
  // The catch points lie on the ground.
  EXPECT_NEAR(cut[0].z, 0, 1e-6);
  EXPECT_NEAR(cut[4].z, 0, 1e-6);
}

TEST_F(RoadJobDtm, BeyondTheFirstSurfaceTheGroundIsNotFound) {
  // Surface 0 at -1 over -5 to 5 only, out of the design; the design stands on surface 1.
  int32_t error = 0;
  ASSERT_GT(layer_Add("LOWER", 3, 3, 0, 1, 0, 1, 0, &error), 0);
  road().surfaces[0].sourceFlags = 0x10;
  AddSurface("LOWER", 0);
  for (double s : {0.0, 5.0, 10.0})
    Saved(s, {{{-5, -1}, {5, -1}}, {{-50, -2}, {50, -2}}});
  Template(way_, {SitOf(lane_), SitOf(slope_)});
  T().flags = 2 << 13;
  ASSERT_EQ(Generate(), 0);
  const auto pts = Points();
  ASSERT_EQ(pts.size(), 15u);
  const std::vector<double> want = {-2, -1, -1, -1, -2};
  for (std::size_t k = 0; k < 5; ++k) {
    EXPECT_NEAR(pts[k].y, -kHandWorked[k].x, 1e-6);
    EXPECT_NEAR(pts[k].z, want[k], 1e-6) << k;
  }
}

TEST_F(RoadJobDtm, OverATerrainModelCatchPointsTakeTheFillColour) {
  // A flat model at -2 and cross-line records square to CL at 0, 5 and 10.
  int32_t error = 0;
  road().surfaces[0].sourceFlags = 0x8;
  editrecs::Point(1, -20, -60, -2, ground_);
  editrecs::Point(2, 30, -60, -2, ground_);
  editrecs::Point(3, -20, 60, -2, ground_);
  editrecs::Point(4, 30, 60, -2, ground_);
  for (double s : {0.0, 5.0, 10.0})
    Xline(s, {{s, 40}, {s, -40}});
  Template(way_, {SitOf(lane_), SitOf(slope_)});
  ShapeGroup &g = road_Get()->shapeGroups[static_cast<std::size_t>(group_)];
  g.shapes[static_cast<std::size_t>(lane_)].colour = 4;
  g.shapes[static_cast<std::size_t>(slope_)].colour = 9;
  g.shapes[static_cast<std::size_t>(slope_)].linetype = 2;
  T().ints[4] = 7; // fill line type
  ASSERT_EQ(Generate(), 0);
  (void)error;
  const auto pts = Points();
  ASSERT_EQ(pts.size(), 15u);
  for (int s = 0; s < 3; ++s) {
    SCOPED_TRACE(s);
    const PointRec *row = &pts[static_cast<std::size_t>(s * 5)];
    EXPECT_NEAR(row[0].y, 7.36, 1e-6);
    EXPECT_EQ(row[0].colour, 11);
    EXPECT_EQ(row[4].colour, 11);
    // Inner nodes: the colour of their SIT's shape (the lane's end joins the slope).
    for (int k = 1; k < 4; ++k)
      EXPECT_TRUE(row[k].colour == 4 || row[k].colour == 9) << k << " " << row[k].colour;
    // The side comes from the SIT's list.
    EXPECT_EQ(row[0].name, "");
  }
  int fillSets = 0;
  for (const SetRec &s : Sets())
    if (s.name != "CROSS" && s.linetype == 7)
      ++fillSets;
  EXPECT_EQ(fillSets, 2);
}

// Unequal runs by shape-group kind. Right of the roadway: a lane 0 to 3.5 at 0 and one with
// a node at 1.75 at 10, then the slope to 7.36.
struct TieCase {
  const char *what;
  int tieFirst, tieSecond;
  std::vector<std::string> along;
};

void PrintTo(const TieCase &c, std::ostream *os) { *os << c.what; }

class UnequalRuns : public RoadJobDtm, public ::testing::WithParamInterface<TieCase> {};

TEST_P(UnequalRuns, JoinByTheirEndsOrNodeByNodeWhenBothTie) {
  const TieCase &c = GetParam();
  const int lane = SaveShapeIn(group_, "LANE2", {{0, 0}, {3.5, -0.07}}, {}, c.tieFirst);
  const int lane3 =
      SaveShapeIn(group_, "LANE3", {{0, 0}, {1.75, -0.035}, {3.5, -0.07}}, {}, c.tieSecond);
  TwoSections({SitOf(lane), SitOf(slope_)}, {SitOf(lane3), SitOf(slope_)});
  ASSERT_EQ(Generate(), 0);
  ASSERT_EQ(Points().size(), 7u);
  EXPECT_EQ(Along(), c.along);
}

INSTANTIATE_TEST_SUITE_P(
    RoadJobDtm, UnequalRuns,
    ::testing::Values(TieCase{"neither tied: first and last nodes", 0, 0,
                              {"0:0.00>10:0.00", "0:3.50>10:3.50", "0:7.36>10:7.36"}},
                      TieCase{"one tied: first and last nodes", 0, 1,
                              {"0:0.00>10:0.00", "0:3.50>10:3.50", "0:7.36>10:7.36"}},
                      TieCase{"both tied: node by node over the shorter run", 1, 1,
                              {"0:0.00>10:0.00", "0:3.50>10:1.75", "0:7.36>10:7.36"}}),
    [](const ::testing::TestParamInfo<TieCase> &i) {
      return "Ties" + std::to_string(i.param.tieFirst) + std::to_string(i.param.tieSecond);
    });

// Runs whose shape groups differ in kind. Lane, shoulder (3.5 to 4.5, "SH" at its end) and
// slope (to 8.28); at 10 the shoulder comes from a group of another kind.
struct TextCase {
  const char *name;
  std::vector<Pt> shoulder;
  std::vector<std::string> descriptions;
  bool byText; // joining by matching descriptions
  std::vector<std::string> along;
};

void PrintTo(const TextCase &c, std::ostream *os) { *os << c.name; }

class RunsByText : public RoadJobDtm, public ::testing::WithParamInterface<TextCase> {};

TEST_P(RunsByText, CorrespondByMatchingDescriptions) {
  const TextCase &c = GetParam();
  int other = -1, failed = 0;
  road_NewShapeGroup("KERBS", 2, &other, &failed);
  ASSERT_EQ(failed, 0);
  const int shoulder = SaveShapeIn(group_, "SH", {{0, 0}, {1, -0.04}}, {"", "SH"});
  const int later = SaveShapeIn(other, "SH", c.shoulder, c.descriptions);
  T().flags = c.byText ? 1 << 5 : 0;
  TwoSections({SitOf(lane_), SitOf(shoulder), SitOf(slope_)},
              {SitOf(lane_), SitIn(other, later), SitOf(slope_)});
  ASSERT_EQ(Generate(), 0);
  EXPECT_EQ(Along(), c.along);
  // The set at the shoulders' ends takes their description when both match.
  const auto pts = Points();
  for (const SetRec &s : Sets()) {
    const PointRec *p = s.points.empty() ? nullptr : PointNumbered(pts, s.points[0]);
    if (s.points.size() == 2 && p && std::fabs(p->y + 4.5) < 1e-6) {
      EXPECT_EQ(s.name, "SH");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    RoadJobDtm, RunsByText,
    ::testing::Values(
        TextCase{"EqualRunsNodeByNode", {{0, 0}, {1, -0.04}}, {"", "SH"}, false,
                 {"0:0.00>10:0.00", "0:3.50>10:3.50", "0:4.50>10:4.50", "0:8.28>10:8.28"}},
        TextCase{"NoDescriptionMetBothPassedOver", {{0, 0}, {1, -0.04}}, {"", "KB"}, false,
                 {"0:0.00>10:0.00", "0:3.50>10:3.50", "0:8.28>10:8.28"}},
        TextCase{"UnequalRunsInStepEqualDescriptionsJoined",
                 {{0, 0}, {0.5, -0.02}, {1, -0.04}}, {"", "SH", "SH"}, false,
                 {"0:0.00>10:0.00", "0:3.50>10:3.50", "0:4.50>10:4.00", "0:8.28>10:8.28"}},
        TextCase{"UnequalRunsInStepOtherDescriptionsNotJoined",
                 {{0, 0}, {0.5, -0.02}, {1, -0.04}}, {"", "MID", "SH"}, false,
                 {"0:0.00>10:0.00", "0:3.50>10:3.50", "0:8.28>10:8.28"}},
        TextCase{"JoiningByDescriptionPairsThemAnyway",
                 {{0, 0}, {0.5, -0.02}, {1, -0.04}}, {"", "MID", "SH"}, true,
                 {"0:0.00>10:0.00", "0:3.50>10:3.50", "0:4.50>10:4.50", "0:8.28>10:8.28"}}),
    [](const ::testing::TestParamInfo<TextCase> &i) { return std::string(i.param.name); });

TEST_F(RoadJobDtm, OfTwoCoincidentNodesOnlyOneMakesAPoint) {
  // Spreading lands a node on the next: -0.002 goes to -0.0005 (left: the second, LD,
  // keeps its point), 1.0005 to 1.002 (right: the first, RB), -0.00155 to -0.00005 beside
  // 0.00003 (the pair starts on the left: the second, R).
  Saved(0, {{{-50, -2}, {-3.0025, -2}, {-3.002, -2}, {-3.0005, -2}, {-0.00205, -2},
             {-0.00155, -2}, {0.00003, -2}, {1, -2}, {1.0005, -2}, {1.002, -2}, {50, -2}}});
  PointList &ground = road().sections[0].lists[0].points;
  const char *names[] = {"A", "LB", "LC", "LD", "P", "Q", "R", "M", "RB", "RC", "E"};
  for (std::size_t k = 0; k < ground.size(); ++k)
    ground[k].description = names[k];
  T().flags = 1; // the surface section
  T().ints[0] = 0;
  ASSERT_EQ(Generate(), 0);
  std::vector<std::string> made;
  for (const PointRec &p : Points())
    made.push_back(p.name);
  EXPECT_EQ(made, (std::vector<std::string>{"A", "LB", "LD", "P", "R", "M", "RB", "E"}));
}

TEST_F(RoadJobDtm, TheStakeLineOfAMacro) {
  ThreeStations();
  Open();
  ASSERT_EQ(Design(5), 0);
  T().floats[3] = 1;   // horizontal offset
  T().floats[2] = 0.5; // vertical offset
  std::strcpy(T().texts[2], "*");
  Wendrel out;
  WDRL_InitializeWendrel(&out);
  ASSERT_EQ(road_GetXStakeLine(*record_, &out), 1);
  // The stake nodes with their offset stakes 1 outward, 0.5 higher.
  const std::vector<Pt> want = {{-8.36, -1.5}, {-7.36, -2},   {-4.5, 0.43}, {-3.5, -0.07},
                                {0, 0},        {1, 0.5},      {3.5, -0.07}, {4.5, 0.43},
                                {7.36, -2},    {8.36, -1.5}};
  roadtest::ExpectNodes(out, want, "stake line");
  std::vector<double> marks;
  for (const WendrelNode *n = out.first; n; n = n->next)
    marks.push_back(n->point.z);
  EXPECT_EQ(marks, (std::vector<double>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
  const WendrelNode *centre = out.first->next->next->next->next;
  ASSERT_NE(centre->text, nullptr);
  EXPECT_EQ(std::string(centre->text).rfind("CL - W", 0), 0u);
  WDRL_DeleteWendrel(&out);
  // A filter of the centre rejects the others; a closed slope shape reads -1.
  std::strcpy(T().texts[1], "CL*");
  T().floats[3] = 0;
  T().floats[2] = 0;
  PointList &slope =
      road_Get()->shapeGroups[static_cast<std::size_t>(group_)].shapes[static_cast<std::size_t>(slope_)].points;
  slope.push_back(slope.front());
  WDRL_InitializeWendrel(&out);
  ASSERT_EQ(road_GetXStakeLine(*record_, &out), 1);
  marks.clear();
  for (const WendrelNode *n = out.first; n; n = n->next)
    marks.push_back(n->point.z);
  EXPECT_EQ(marks, (std::vector<double>{0, 0, 1, 0, 0}));
  WDRL_DeleteWendrel(&out);
  std::strcpy(T().texts[1], "*");
  WDRL_InitializeWendrel(&out);
  ASSERT_EQ(road_GetXStakeLine(*record_, &out), 1);
  marks.clear();
  for (const WendrelNode *n = out.first; n; n = n->next)
    marks.push_back(n->point.z);
  // The slope's nodes, the catch points, are closed-shape nodes.
  EXPECT_EQ(marks.front(), -1);
  EXPECT_EQ(marks.back(), -1);
  EXPECT_EQ(marks[2], 1);
  WDRL_DeleteWendrel(&out);
}

// What a search for a placed SIT found.
struct Found {
  int rc = -1, position = 0, group = -1, shape = -1, number = -1, count = 0;
  Wendrel *w = nullptr;
  double value = 0;
};

// The right list of the roadway's side 0, from a position, in a group (-1 any), of a kind
// (-1: any kind, by xs_FindSit).
Found FindSit(Xsection &x, int roadway, int position, int group, int kind = -1) {
  Found f;
  f.position = position;
  f.group = group;
  f.rc = kind < 0 ? xs_FindSit(x, roadway, 0, 1, &f.position, &f.group, &f.shape, &f.number,
                               &f.w, &f.count, &f.value)
                  : xs_FindSitType(x, roadway, 0, 1, &f.position, &f.group, &f.shape,
                                   &f.number, &f.w, &f.count, &f.value, kind);
  return f;
}

TEST_F(RoadJobDtm, FindingPlacedSits) {
  ThreeStations();
  Open();
  ASSERT_EQ(Design(5), 0);
  Found f = FindSit(*record_, way_, 0, -1);
  ASSERT_EQ(f.rc, 0);
  EXPECT_EQ(f.position, 0);
  EXPECT_EQ(f.group, group_);
  EXPECT_EQ(f.shape, lane_);
  ASSERT_NE(f.w, nullptr);
  EXPECT_EQ(f.w, xs_GetSitWendrel(*record_, f.number));
  EXPECT_EQ(f.count, f.w->count);
  EXPECT_EQ(f.value, f.w->first->station);
  // Backwards from beyond the end: the last, its position negative.
  f = FindSit(*record_, way_, -9, -1);
  ASSERT_EQ(f.rc, 0);
  EXPECT_EQ(f.position, -1);
  EXPECT_EQ(f.shape, slope_);
  EXPECT_EQ(FindSit(*record_, way_, 2, -1).rc, -1);
  EXPECT_EQ(FindSit(*record_, way_, 0, group_ + 1).rc, -1);
  EXPECT_EQ(FindSit(*record_, 99, 0, -1).rc, -1);
  // By kind: the slope moved to a group of kind 5.
  int other = -1, failed = 0;
  road_NewShapeGroup("K5", 5, &other, &failed);
  ASSERT_EQ(failed, 0);
  (*xs_GetSitList(*record_, 0, 0, 1))[1].shapeGroup = static_cast<int16_t>(other);
  f = FindSit(*record_, way_, 0, -1, 5);
  ASSERT_EQ(f.rc, 0);
  EXPECT_EQ(f.position, 1);
  EXPECT_EQ(f.group, other);
  f = FindSit(*record_, way_, -1, -1, 0);
  ASSERT_EQ(f.rc, 0);
  EXPECT_EQ(f.position, 0);
  EXPECT_EQ(f.group, group_);
  EXPECT_EQ(FindSit(*record_, way_, 0, -1, 3).rc, -1);
}

TEST_F(RoadJobDtm, FailuresAndStops) {
  ThreeStations();
  // Roads-settings bit 0 clear: reported, still generated.
  road_Get()->settings.flags &= ~1u;
  FakeHost::Get().errors.clear();
  ASSERT_EQ(Generate(), 0);
  bool reported = false;
  for (const auto &e : FakeHost::Get().errors)
    reported = reported || e.code == 1108;
  EXPECT_TRUE(reported);
  EXPECT_EQ(Points().size(), 15u);
  road_Get()->settings.flags |= 1u;
  ClearOutput();
  // An invalid road, a HAL without record: nothing.
  EXPECT_EQ(Generate(7), -1);
  Hal &hal = road_Get()->hals[static_cast<std::size_t>(road().hal)];
  const int32_t record = hal.recordIndex;
  hal.recordIndex = 99999;
  EXPECT_EQ(Generate(), -1);
  hal.recordIndex = record;
  EXPECT_EQ(Points().size(), 0u);
  // An abort stops after the current station.
  FakeHost::Get().abortAnswer = 1;
  ASSERT_EQ(Generate(), 0);
  for (const PointRec &p : Points())
    EXPECT_NEAR(p.x, 0, 1e-6);
  EXPECT_EQ(Points().size(), 5u);
  FakeHost::Get().abortAnswer = 0;
  ClearOutput();
  // A bent cross line at 5 stops there, keeping station 0.
  Xline(5, {{6, 20}, {5, 0}, {6, -20}});
  ASSERT_EQ(Generate(), 0);
  const auto pts = Points();
  ASSERT_EQ(pts.size(), 5u);
  EXPECT_NEAR(pts[0].x, 0, 1e-6);
}

} // namespace
