// Earthwork of designed sections: fill and template-shape areas, volumes between sections
// with the curvature correction, skips, skew, small shapes and phase clipping.
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "roads/alignments.h"
#include "roads/tests/xs_design_fixture.h"
#include "roads/xs_volumes.h"

namespace {

class XsVolumes : public XsDesign {
protected:
  void SetUp() override {
    XsDesign::SetUp();
    fill_ = AddMaterial("FILL", 0);
    sub_ = AddMaterial("SUB", 4);
  }
  int AddMaterial(const char *name, int colour) {
    Material m;
    std::strcpy(m.name, name);
    m.colour = static_cast<int16_t>(colour);
    road_Get()->materials.push_back(m);
    return static_cast<int>(road_Get()->materials.size()) - 1;
  }
  // A closed rectangle from offset 0 to `width`, `depth` deep, of material 3 `material`.
  int SaveBox(const char *name, double width, double depth, int material) {
    PointList list;
    for (const Pt &p : std::vector<Pt>{{0, 0}, {width, 0}, {width, -depth}, {0, -depth}, {0, 0}})
      list.push_back({p.x, p.y, 1, {}});
    Wendrel w;
    int32_t error = 0;
    road_PointListToWendrel(list, &w, &error);
    Shape h;
    std::strcpy(h.name, name);
    h.shapeMaterial1 = h.shapeMaterial2 = -1;
    h.shapeMaterial3 = static_cast<int16_t>(material);
    h.firstAttachNode = 1;
    h.lastAttachNode = 2;
    int index = -1;
    EXPECT_EQ(road_SaveShape(group_, h, w, &index, &error), 1);
    WDRL_DeleteWendrel(&w);
    return index;
  }
  // A side-0 template of one SIT in list 1.
  void RightTemplate(int shape, double station) {
    int t = -1;
    int32_t error = 0;
    ASSERT_EQ(road_SaveTemplate(road_, way_, 0, station, 1, "T", &t, &error), 1);
    ASSERT_EQ(road_SaveShapeinTemplate(road_, way_, 0, t, 1, 99, SitOf(shape), &error), 1);
  }
  const VolumeEntry *Entry(int table, int phase, int material) {
    return xs_FindVolume(record_->volumes[table], phase, material);
  }
  // A left-hand arc of radius 500 from (0, 0) heading east, 250 long, as the open HAL.
  void ArcHal() {
    Wendrel arc{};
    WDRL_InitializeWendrel(&arc);
    int err = 0;
    const double t = 0.5;
    const GEO_Point3d a{0, 0, 0}, centre{0, 500, 0},
        b{500 * std::sin(t), 500 - 500 * std::cos(t), 0};
    const double radius = 500;
    WDRL_AddArcSegmentWendrel(&arc, -1, -1, 0, -1, &a, &centre, &b, &radius, &err);
    ASSERT_EQ(err, 0);
    double start = 0;
    WDRL_StationPlanWendrel(&arc, 0, &start, &err);
    road_Get()->hals[static_cast<std::size_t>(road().hal)].wendrel.Set(arc);
  }
  // Rectangles of 10 x 0.5 at station 0 and 10 x 1 from 100 on, ground far below.
  void TemplateShapes() {
    Saved(0, {{{-100, -50}, {100, -50}}});
    Saved(200, {{{-100, -50}, {100, -50}}});
    RightTemplate(SaveBox("HALF", 10, 0.5, sub_), 0);
    RightTemplate(SaveBox("ONE", 10, 1, sub_), 100);
  }

  int fill_ = -1, sub_ = -1;
};

// The section of the design tests: the fill between the design line and the ground at -2 is
// two trapezoids a side, 3.86 x (0 + 1.93) / 2 + 3.5 x (1.93 + 2) / 2 = 10.6024.
TEST_F(XsVolumes, TheHandWorkedFillAndItsVolume) {
  Saved(0, {{{-50, -2}, {50, -2}}});
  Saved(100, {{{-50, -2}, {50, -2}}});
  Template(way_, {SitOf(lane_), SitOf(slope_)});
  Open();
  ASSERT_EQ(Design(0, 0, 1), 0);
  ASSERT_EQ(record_->volumes[0].size(), 1u);
  const VolumeEntry *e = Entry(0, -1, fill_);
  ASSERT_NE(e, nullptr);
  EXPECT_NEAR(e->area, 21.2048, 1e-9);
  EXPECT_NEAR(e->centroidOffset, 0, 1e-9);
  EXPECT_EQ(e->volume, 0);
  // The first section's area is carried although it is a restart.
  EXPECT_NEAR(e->previousArea, 21.2048, 1e-9);
  EXPECT_TRUE(record_->volumes[1].empty());
  EXPECT_TRUE(record_->volumes[2].empty());
  // The fill shape: table 0, no phase, material 0, its centroid in its first node.
  ASSERT_EQ(record_->materialShapes.size(), 1u);
  const Wendrel &w = record_->materialShapes[0];
  EXPECT_EQ(w.curveDefinition, 0);
  EXPECT_EQ(static_cast<int32_t>(w.mod), -1);
  EXPECT_EQ(w.index, fill_);
  ASSERT_NE(w.first, nullptr);
  EXPECT_NEAR(w.first->station, 0, 1e-9);
  ASSERT_EQ(Design(100, 0, 0), 0);
  e = Entry(0, -1, fill_);
  ASSERT_NE(e, nullptr);
  EXPECT_NEAR(e->area, 21.2048, 1e-9);
  EXPECT_NEAR(e->volume, 2120.48, 1e-7);
  EXPECT_NEAR(e->cumulativeVolume, 2120.48, 1e-7);
  EXPECT_EQ(e->correctionPercent, 0);
  double volume = 0, cumulative = 0, area = 0;
  int32_t k0 = 9, k1 = 9;
  ASSERT_EQ(DN_GetXsectionVolume(record_, 0, 0, nullptr, nullptr, &area, nullptr, &volume,
                                 &cumulative, nullptr, nullptr, &k0, &k1),
            0);
  EXPECT_NEAR(volume, 2120.48, 1e-7);
  EXPECT_EQ(k0, -1);
  EXPECT_EQ(k1, fill_);
  // Ground line in cut and fill: with bit 8 only under clipping phases (none here); without
  // it the ground runs 14.72 under the design, all fill, none in cut.
  EXPECT_TRUE(record_->surfaceAreas.empty());
  road_Get()->settings.flags &= ~(1u << 8);
  ASSERT_EQ(Design(0, 0, 1), 0);
  ASSERT_EQ(Design(100, 0, 0), 0);
  const VolumeEntry *g = xs_FindVolume(record_->surfaceAreas, -1, 0);
  ASSERT_NE(g, nullptr);
  EXPECT_NEAR(g->area, 14.72, 1e-9);
  EXPECT_NEAR(g->volume, 1472, 1e-7);
  const VolumeEntry *c = xs_FindVolume(record_->surfaceAreas, -1, 1);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->area, 0);
}

TEST_F(XsVolumes, TemplateShapesOnAStraightAndOnACurvedAlignment) {
  TemplateShapes();
  struct Step {
    double station, area, volume, cumulative;
  };
  const Step straight[] = {{0, 5, 0, 0}, {100, 10, 750, 750}, {200, 10, 1000, 1750}};
  Open();
  for (const Step &s : straight) {
    SCOPED_TRACE(s.station);
    ASSERT_EQ(Design(s.station, 0, s.station == 0 ? 1 : 0), 0);
    ASSERT_EQ(record_->volumes[2].size(), 1u);
    const VolumeEntry *e = Entry(2, -1, sub_);
    ASSERT_NE(e, nullptr);
    EXPECT_NEAR(e->area, s.area, 1e-9);
    EXPECT_NEAR(e->centroidOffset, 5, 1e-9);
    EXPECT_NEAR(e->volume, s.volume, 1e-7);
    EXPECT_NEAR(e->cumulativeVolume, s.cumulative, 1e-7);
    EXPECT_EQ(e->correctionPercent, 0);
  }
  // The copy takes the material's colour.
  bool found = false;
  for (const Wendrel &w : record_->materialShapes)
    if (w.curveDefinition == 2) {
      found = true;
      EXPECT_EQ(w.color, 4);
      EXPECT_EQ(w.fillColor, 4);
    }
  EXPECT_TRUE(found);

  // Turning left, the shapes lie outside the curve: 100 / (2 x 500) x (5 x 10 + 5 x 5) = 7.5,
  // then 100 / 1000 x (50 + 50) = 10.
  ArcHal();
  const Step curved[] = {{0, 5, 0, 0}, {100, 10, 757.5, 757.5}, {200, 10, 1010, 1767.5}};
  const double percent[] = {0, 1.0, 1.0};
  for (int i = 0; i < 3; ++i) {
    const Step &s = curved[i];
    SCOPED_TRACE(s.station);
    ASSERT_EQ(Design(s.station, 0, i == 0 ? 1 : 0), 0);
    const VolumeEntry *e = Entry(2, -1, sub_);
    ASSERT_NE(e, nullptr);
    EXPECT_NEAR(e->area, s.area, 1e-9);
    EXPECT_NEAR(e->volume, s.volume, 1e-6);
    EXPECT_NEAR(e->cumulativeVolume, s.cumulative, 1e-6);
    EXPECT_NEAR(e->correctionPercent, percent[i], 1e-9);
  }
  // With bit 9 no correction.
  road_Get()->settings.flags |= 1u << 9;
  ASSERT_EQ(Design(0, 0, 1), 0);
  ASSERT_EQ(Design(100, 0, 0), 0);
  EXPECT_NEAR(Entry(2, -1, sub_)->volume, 750, 1e-7);
}

// Small shapes, skew and the skip test on a record filled by hand.
TEST_F(XsVolumes, AreasOfShapesAndTheVolumeStep) {
  Open();
  auto box = [&](double w, double h, int material, int table) {
    Wendrel s;
    WDRL_InitializeWendrel(&s);
    int e = 0;
    const GEO_Point3d p[] = {{0, 0, 0}, {w, 0, 0}, {w, -h, 0}, {0, -h, 0}, {0, 0, 0}};
    for (int i = 0; i < 4; ++i)
      WDRL_AddLineSegmentWendrel(&s, -1, -1, &p[i], &p[i + 1], &e);
    s.index = material;
    s.curveDefinition = static_cast<int16_t>(table);
    s.mod = static_cast<uint32_t>(-1);
    record_->materialShapes.push_back(s);
  };
  int32_t error = 0;
  struct Case {
    double w, h;
    bool counted;
  } cases[] = {{1, 0.00009, false}, {1, 0.0001, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.h);
    xs_FreeXsection(*record_);
    box(c.w, c.h, fill_, 1);
    ASSERT_EQ(xs_SumAreas(road_, *record_, &error), 1);
    EXPECT_EQ(record_->volumes[1].size(), c.counted ? 1u : 0u);
    EXPECT_EQ(record_->materialShapes[0].count, c.counted ? 5 : 0);
  }
  // A 30-degree skew: areas times cos 30, centroids as they were; two shapes of one entry
  // weight their centroids by area.
  xs_FreeXsection(*record_);
  box(2, 1, sub_, 2);
  box(4, 1, sub_, 2);
  record_->skew = 30;
  ASSERT_EQ(xs_SumAreas(road_, *record_, &error), 1);
  const VolumeEntry *e = Entry(2, -1, sub_);
  ASSERT_NE(e, nullptr);
  EXPECT_NEAR(e->area, 6 * std::cos(std::atan(1.0) * 4 / 6), 1e-12);
  EXPECT_NEAR(e->centroidOffset, (1 * 2 + 2 * 4) / 6.0, 1e-12);
  EXPECT_NEAR(e->centroidElevation, -0.5, 1e-12);

  // The volume step: a skip from 40 to 60 holds the previous length.
  int skip = -1;
  ASSERT_EQ(road_SaveSkip(road_, 40, 60, 1, 1, "BRIDGE", &skip, &error), 1);
  VolumeEntry &v = record_->volumes[2][0];
  v.previousArea = 10;
  v.area = 10;
  v.cumulativeVolume = 123;
  v.volume = 0;
  record_->designedLength = 50;
  record_->length = 100;
  ASSERT_EQ(xs_AccumulateVolumes(0, road_, *record_, &error), 1);
  EXPECT_EQ(v.volume, 0);
  EXPECT_EQ(v.cumulativeVolume, 123);
  EXPECT_EQ(v.previousArea, 10);
  // Out of the skip, on a restart: no volume, the areas still carried.
  record_->designedLength = 70;
  v.area = 8;
  ASSERT_EQ(xs_AccumulateVolumes(1, road_, *record_, &error), 1);
  EXPECT_EQ(v.volume, 0);
  EXPECT_EQ(v.previousArea, 8);
  ASSERT_EQ(xs_AccumulateVolumes(0, road_, *record_, &error), 1);
  EXPECT_NEAR(v.volume, 30 * 8, 1e-12);
  EXPECT_NEAR(v.cumulativeVolume, 123 + 240, 1e-12);
}

TEST_F(XsVolumes, CurvatureCorrectionsTooSmallOrWithoutCurve) {
  Open();
  ArcHal();
  xs_FreeXsection(*record_);
  record_->volumes[0].push_back(VolumeEntry{});
  VolumeEntry &v = record_->volumes[0][0];
  auto place = [&](double length, double *xy) {
    Wendrel *hal = road_GetHalWendrel(road().hal, nullptr);
    WendrelNode *n = nullptr;
    double t = 0, nx = 0, ny = 0;
    GEO_Point3d at{};
    ASSERT_TRUE(WDRL_LocateStationWendrel(hal, &length, &n, &t, &at, &nx, &ny));
    xy[0] = at.x;
    xy[1] = at.y;
  };
  place(0, record_->previousHalPoint);
  place(100, record_->halPoint);
  record_->designedLength = 0;
  record_->length = 100;
  int32_t error = 0;
  struct Case {
    double offset, volume, percent;
  } cases[] = {
      {0.0005, 1000 + 0.1 * 0.0005 * 20, 0.1 * 0.0005 * 20 / 1000 * 100}, // e = 0.001
      {0.00004, 1000, 0},                                                 // e = 0.00008
      {-5, 1000 - 10, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.offset);
    v.previousArea = v.area = 10;
    v.previousCentroid = v.centroidOffset = c.offset;
    v.cumulativeVolume = v.correctionPercent = 0;
    ASSERT_EQ(xs_AccumulateVolumes(0, road_, *record_, &error), 1);
    EXPECT_NEAR(v.volume, c.volume, 1e-9);
    EXPECT_NEAR(v.correctionPercent, c.percent, 1e-9);
    EXPECT_NEAR(v.cumulativeVolume, c.volume, 1e-9);
  }
  // The chord's end points and the middle in one line: no correction.
  road_FreeHalWendrel(road().hal);
  place(0, record_->previousHalPoint);
  place(100, record_->halPoint);
  double factor = 9;
  EXPECT_EQ(xs_CurvatureCorrection(road_, *record_, &factor), 0);
  EXPECT_EQ(factor, 0);
}

TEST_F(XsVolumes, WithoutABaseLineTheGroundGivesNoShapes) {
  Saved(500, {{{-50, -2}, {50, -2}}});
  Open();
  ASSERT_EQ(Design(500, 0, 1), 0);
  EXPECT_EQ(record_->baseLine.count, 0);
  EXPECT_TRUE(record_->materialShapes.empty());
  EXPECT_TRUE(record_->volumes[0].empty());
}

// Bit 8: a closed road-level SIT of a clipping phase over half a shape.
TEST_F(XsVolumes, PhasesClipMaterialShapesAndThePhaselessOnesGoAfterTheAreas) {
  Open();
  Phase ph;
  std::strcpy(ph.name, "STAGE1");
  ph.flags = 1;
  road_Get()->phases.push_back(ph);
  ::Template road0;
  road().templates.push_back(road0);
  road_Get()->settings.flags |= 1u << 8;
  xs_FreeXsection(*record_);
  auto rect = [](double x0, double x1, double y0, double y1) {
    Wendrel s;
    WDRL_InitializeWendrel(&s);
    int e = 0;
    const GEO_Point3d p[] = {{x0, y1, 0}, {x1, y1, 0}, {x1, y0, 0}, {x0, y0, 0}, {x0, y1, 0}};
    for (int i = 0; i < 4; ++i)
      WDRL_AddLineSegmentWendrel(&s, -1, -1, &p[i], &p[i + 1], &e);
    return s;
  };
  record_->sitWendrels.push_back(rect(0, 5, -10, 10));
  Sit s;
  s.sitPhase = 0;
  s.sequence = 0;
  record_->roadTemplate.sits[1].push_back(s);
  Wendrel shape = rect(0, 10, -1, 0);
  shape.index = fill_;
  shape.curveDefinition = 0;
  shape.mod = static_cast<uint32_t>(-1);
  record_->materialShapes.push_back(shape);
  int32_t error = 0;
  ASSERT_EQ(xs_ClipByPhases(*record_, &error), 1);
  ASSERT_EQ(record_->materialShapes.size(), 2u);
  int phased = 0;
  for (const Wendrel &w : record_->materialShapes) {
    EXPECT_EQ(w.index, fill_);
    phased += static_cast<int32_t>(w.mod) == 0;
  }
  EXPECT_EQ(phased, 1);
  ASSERT_EQ(xs_SumAreas(road_, *record_, &error), 1);
  ASSERT_EQ(record_->volumes[0].size(), 2u);
  EXPECT_EQ(record_->volumes[0][0].key0, -1);
  EXPECT_NEAR(record_->volumes[0][0].area, 5, 1e-9);
  EXPECT_NEAR(record_->volumes[0][0].centroidOffset, 7.5, 1e-9);
  EXPECT_EQ(record_->volumes[0][1].key0, 0);
  EXPECT_NEAR(record_->volumes[0][1].area, 5, 1e-9);
  EXPECT_NEAR(record_->volumes[0][1].centroidOffset, 2.5, 1e-9);
  for (const Wendrel &w : record_->materialShapes)
    EXPECT_EQ(w.count > 0, static_cast<int32_t>(w.mod) == 0);
  // Without bit 8 nothing is clipped.
  road_Get()->settings.flags &= ~(1u << 8);
  Wendrel again = rect(0, 10, -1, 0);
  again.mod = static_cast<uint32_t>(-1);
  record_->materialShapes.push_back(again);
  const std::size_t n = record_->materialShapes.size();
  ASSERT_EQ(xs_ClipByPhases(*record_, &error), 1);
  EXPECT_EQ(record_->materialShapes.size(), n);
}

} // namespace
