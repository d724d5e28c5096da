// The road of the design tests: a ground surface saved at -2 across offsets -50 to 50 at
// station 500, a shape group with an open lane and a chained slope, templates of both lists.
#pragma once

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "corvex.h"
#include "roads/alignments.h"
#include "roads/road_tables.h"
#include "roads/road_templates.h"
#include "roads/tests/one_road_fixture.h"
#include "roads/xs_design.h"
#include "roads/xsection.h"

using Pt = GEO_Point;

// The fixture's road on CL (0 to 1000 along x, right is south) with a ground surface saved
// at -2 from offset -50 to 50 at station 500 and a side-0 template at station 0.
class XsDesign : public OneRoadTest {
protected:
  void SetUp() override {
    OneRoadTest::SetUp();
    int32_t error = 0;
    ground_ = layer_Add("GROUND", 3, 3, 0, 1, 0, 1, 0, &error);
    ASSERT_GT(ground_, 0);
    AddSurface("GROUND", 0);
    road_Get()->warnings.clear();
    int group = -1, failed = 0;
    road_NewShapeGroup("G", 0, &group, &failed);
    ASSERT_EQ(failed, 0);
    group_ = group;
    lane_ = SaveShape("LANE", {{0, 0}, {3.5, -0.07}}, 0);
    slope_ = SaveShape("SLOPE", {{0, 0}, {10, -5}}, 1);
  }
  void TearDown() override {
    if (record_)
      DN_FreeXsection(record_);
    xs_CloseXsections();
  }

  int SaveShape(const char *name, std::vector<Pt> pts, int tie) {
    Shape h;
    h.shapeWord7 = static_cast<int16_t>(tie);
    h.shapeWord8 = 1;
    h.shapeWord9 = 0;
    return SaveShape(name, pts, h);
  }
  // A shape of the outline with the header's fields.
  int SaveShape(const char *name, std::vector<Pt> pts, Shape h) {
    PointList list;
    for (const Pt &p : pts)
      list.push_back({p.x, p.y, 1, {}});
    Wendrel w;
    int32_t error = 0;
    road_PointListToWendrel(list, &w, &error);
    std::strcpy(h.name, name);
    int index = -1;
    EXPECT_EQ(road_SaveShape(group_, h, w, &index, &error), 1);
    WDRL_DeleteWendrel(&w);
    return index;
  }
  // A template of a side (-1 the road level) with the given shapes in both lists.
  void Template(int roadway, std::vector<Sit> sits, double station = 0, int side = 0) {
    int t = -1;
    int32_t error = 0;
    ASSERT_EQ(road_SaveTemplate(road_, roadway, side, station, 1, "T", &t, &error), 1);
    for (int list = 0; list < 2; ++list)
      for (const Sit &s : sits)
        ASSERT_EQ(road_SaveShapeinTemplate(road_, roadway, side, t, list, 99, s, &error), 1);
  }
  Sit SitOf(int shape, uint16_t flags = 0) const {
    Sit s;
    s.shapeGroup = static_cast<int16_t>(group_);
    s.shape = static_cast<int16_t>(shape);
    s.sitFlagsA = flags;
    return s;
  }
  void HandWorked() {
    Saved(500, {{{-50, -2}, {50, -2}}});
    Template(way_, {SitOf(lane_), SitOf(slope_)});
  }
  void Open() {
    int32_t error = -5;
    ASSERT_EQ(DN_OpenXsections(road().hal, road_, &error), 0);
    if (!record_) {
      ASSERT_EQ(DN_InitXsection(&record_), 0);
    }
  }
  int Design(double station = 500, int duplicates = 0, int restart = 1) {
    Wendrel *cross = nullptr, *design = nullptr, *base = nullptr;
    int32_t codes[25] = {};
    warnings_ = -1;
    const int rc = DN_GetXDesign(station, record_, 1, duplicates, restart, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, &cross, &design, &base, &warnings_, codes);
    codes_.assign(codes, codes + (warnings_ < 25 ? std::max(warnings_, 0) : 25));
    return rc;
  }
  // The hand-worked road with a lower surface and a ground box: its surfaces at 500.
  void SurfacesWithLower(PointList points) {
    HandWorked();
    int32_t error = 0;
    ASSERT_GT(layer_Add("LOWER", 3, 3, 0, 1, 0, 1, 0, &error), 0);
    AddSurface("LOWER", 0);
    road().sections[0].lists.push_back(SectionSurfaceList{1, points});
    road_Get()->settings.flags &= ~(1u << 11);
    Open();
    double station = 500;
    ASSERT_EQ(xs_GetXsection(1, &station, 1, *record_, &error), 1);
  }
  // Among the project's design warnings.
  bool Warned(int code) const {
    for (const DesignWarning &w : road_Get()->warnings)
      if (w.code == code)
        return true;
    return false;
  }
  bool HasWarning(int code) const {
    for (int c : codes_)
      if (c == code)
        return true;
    return false;
  }

  int ground_ = 0, group_ = -1, lane_ = -1, slope_ = -1;
  Xsection *record_ = nullptr;
  int32_t warnings_ = 0;
  std::vector<int> codes_;
};

// The hand-worked section: the lane falls 2 % to 3.5; the slope of 1:2 meets the ground at -2
// after 3.86 more.
inline const std::vector<Pt> kHandWorked = {
    {-7.36, -2}, {-3.5, -0.07}, {0, 0}, {3.5, -0.07}, {7.36, -2}};
