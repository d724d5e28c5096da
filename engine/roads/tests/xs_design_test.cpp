// Designed cross sections: the pipeline on a hand-worked road, the ground under the design,
// the roadway crossings, side-0 SITs and their ties, the design point and elevations.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/records/layer.h"
#include "core/records/plines.h"
#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/runtime/settings.h"
#include "core/runtime/undo.h"
#include "corvex.h"
#include "edit/tests/edit_project.h"
#include "roads/alignments.h"
#include "roads/road_tables.h"
#include "roads/road_templates.h"
#include "roads/super.h"
#include "roads/tests/one_road_fixture.h"
#include "roads/xs_design.h"
#include "roads/xsection.h"
#include "roads/tests/wendrel_nodes.h"
#include "roads/tests/xs_design_fixture.h"

namespace {

using roadtest::ExpectNodes;
using roadtest::Nodes;

TEST_F(XsDesign, TheHandWorkedSection) {
  HandWorked();
  Open();
  settings_Current()->curveBase = 30.48; // chords of 30.48
  ASSERT_EQ(Design(), 0);
  ExpectNodes(record_->designLine, kHandWorked, "design line");
  ExpectNodes(record_->designOutline, kHandWorked, "design outline");
  ExpectNodes(record_->baseLine, kHandWorked, "base line");
  // Their headers: the project's curve definition; without an existing ground colour 15 and
  // line type 1.
  for (const Wendrel *w : {&record_->designLine, &record_->designOutline, &record_->baseLine}) {
    EXPECT_EQ(w->curveDefinition, 3048);
    EXPECT_EQ(w->color, 15);
    EXPECT_EQ(w->linetype, 1);
  }
  // Every design node names its SIT; the centre node the right lane.
  for (const WendrelNode *n = record_->designLine.first; n; n = n->next) {
    const int link = xs_NodeSitLink(n);
    ASSERT_GE(link, 0);
    EXPECT_EQ(record_->sitLinks[static_cast<std::size_t>(link)].list, n->point.x < -0.001 ? 0 : 1)
        << n->point.x;
  }
  // No VAL: elevation 0 with its warning.
  double station = 0, offset = 9, elevation = 9, skew = 9;
  int32_t crossing = 0, zone = 0, t0 = -5, t1 = -5;
  ASSERT_EQ(DN_GetXRoadway(record_, way_, &station, &offset, &elevation, &skew, &crossing, &zone,
                           &t0, &t1),
            0);
  EXPECT_NEAR(station, 500, 1e-6);
  EXPECT_NEAR(offset, 0, 1e-6);
  EXPECT_EQ(elevation, 0);
  EXPECT_EQ(crossing, 1);
  EXPECT_EQ(t0, 0);
  EXPECT_EQ(t1, -1);
  EXPECT_TRUE(HasWarning(1115));
  EXPECT_EQ(DN_GetXRoadway(record_, 7, &station, &offset, &elevation, &skew, &crossing, &zone,
                           &t0, &t1),
            -1);
  EXPECT_EQ(DN_GetXRoadway(nullptr, way_, &station, &offset, &elevation, &skew, &crossing,
                           &zone, &t0, &t1),
            -1);
}

TEST_F(XsDesign, DesignPoints) {
  HandWorked();
  Open();
  struct Case {
    double offset;
    int sideMode;
    double elevation, slope;
  } cases[] = {
      {5, 1, -0.82, -0.5},    {-5, 1, -0.82, -0.5},  {3.5, 0, -0.07, -0.02},
      {3.5, 1, -0.07, -0.26}, {3.5, 2, -0.07, -0.5}, {-3.5, 2, -0.07, -0.02},
      {0, 1, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.offset);
    double x = 0, y = 0, z = 0, slope = 0, grade = 9;
    Wendrel *design = nullptr;
    ASSERT_EQ(DN_GetXDesignPoint(c.offset, 500, record_, 1, c.sideMode, 1, 0, &x, &y, &z,
                                 &slope, &grade, &design),
              0);
    EXPECT_NEAR(x, 500, 1e-6);
    EXPECT_NEAR(y, -c.offset, 1e-6);
    EXPECT_NEAR(z, c.elevation, 1e-6);
    EXPECT_NEAR(slope, c.slope, 1e-6);
    EXPECT_NEAR(grade, 0, 1e-6);
    EXPECT_EQ(design, &record_->designLine);
    // The record holds the section at the station, not the one of the grade.
    EXPECT_NEAR(record_->length, 500, 1e-9);
    ExpectNodes(record_->designLine, kHandWorked, "after the grade");
  }
  double x = 0, y = 0, z = 0, slope = 0, grade = 0;
  Wendrel *design = nullptr;
  EXPECT_EQ(DN_GetXDesignPoint(-20, 500, record_, 1, 1, 1, 0, &x, &y, &z, &slope, &grade,
                               &design),
            -1);
  EXPECT_EQ(design, &record_->designLine);
}

TEST_F(XsDesign, ElevationsOfSelectedPoints) {
  HandWorked();
  const int32_t right = editrecs::Point(1, 500, -5, 10);
  const int32_t left = editrecs::Point(2, 500, 5, 10);
  const int32_t onGround = editrecs::Point(3, 500, 4, 10, ground_);
  const int32_t unselected = editrecs::Point(4, 500, 3, 10);
  for (int32_t r : {right, left, onGround})
    editrecs::Select(r);
  (void)unselected;
  editrecs::LinkTo(1, 4);
  ASSERT_EQ(dntype_PtLinkCount(1), 1);
  undo_NextCommand(0);
  int32_t count = -1;
  ASSERT_EQ(DN_ModElevByXDesign(road_, &count), 0);
  EXPECT_EQ(count, 2);
  double xyz[3] = {};
  for (int32_t n : {1, 2}) {
    dntype_PtGetXyzVec(n, xyz);
    EXPECT_NEAR(xyz[2], -0.82, 1e-6) << n;
  }
  for (int32_t n : {3, 4}) {
    dntype_PtGetXyzVec(n, xyz);
    EXPECT_EQ(xyz[2], 10) << n;
  }
  EXPECT_EQ(dntype_PtLinkCount(1), 0);
  int32_t images = 0;
  undo_SelectUndoRecs(0, &images);
  EXPECT_EQ(images, 2);
  EXPECT_EQ(DN_ModElevByXDesign(5, &count), -1);
}

TEST_F(XsDesign, WithoutSideZeroBitTheDesignLineStaysEmpty) {
  HandWorked();
  road_Get()->settings.flags &= ~(1u << 4);
  Open();
  ASSERT_EQ(Design(), 0);
  EXPECT_EQ(record_->designLine.first, nullptr);
  EXPECT_EQ(record_->designOutline.first, nullptr);
}

TEST_F(XsDesign, GroundPreparation) {
  // A lower surface partly above the ground.
  SurfacesWithLower({{-20, -3, 1, {}}, {0, -1, 1, {}}, {20, -4, 1, {}}});
  int32_t error = 0;
  // It folds back once.
  Wendrel &lower = record_->surfaces[1];
  const GEO_Point3d back{-0.5, -4, -9.99e29};
  int e = 0;
  WDRL_InsertPointWendrel(&lower, lower.first->next, &back, 1, 0, 0, 0, -1, nullptr, &e);
  road_Get()->warnings.clear();
  ASSERT_EQ(xs_PrepareGround(road_, *record_, &error), 1);
  ASSERT_EQ(road_GetNumberWarnings(), 1);
  EXPECT_EQ(road_GetWarning(0)->code, 1140);
  EXPECT_EQ(road_GetWarning(0)->kind, 17);
  EXPECT_EQ(road_GetWarning(0)->detail[0], 1);
  EXPECT_EQ(road_GetWarning(0)->detail[1], 'L');
  // The ground box stands 0.0001 inside the ground's ends.
  ASSERT_GE(record_->groundBox.count, 4);
  std::vector<Pt> box;
  for (const WendrelNode *n = record_->groundBox.first; n; n = n->next)
    box.push_back({n->point.x, n->point.y});
  ASSERT_EQ(box.size(), 5u);
  const Pt want[5] = {{-49.9999, -9.99e9}, {-49.9999, 9.99e9}, {49.9999, 9.99e9},
                      {49.9999, -9.99e9}, {-49.9999, -9.99e9}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(box[i].x, want[i].x, 1e-9) << i;
    EXPECT_EQ(box[i].y, want[i].y) << i;
  }
  // The ground is pinned at both far ends.
  const Wendrel &g = record_->surfaces[0];
  EXPECT_EQ(g.first->point.x, -9.99e9);
  EXPECT_EQ(g.first->station, -9.99e9);
  EXPECT_EQ(g.last->point.x, 9.99e9);
  EXPECT_EQ(g.last->point.y, -2);
  // The lower surface lies nowhere above the ground and is hidden beyond its own offsets.
  bool below = false;
  for (const WendrelNode *n = lower.first; n; n = n->next) {
    if (std::fabs(n->point.x) < 1e6) {
      EXPECT_LE(n->point.y, -2 + 1e-9) << n->point.x;
    }
    below = below || (n->point.x > 5 && n->point.x <= 20 && n->point.y < -2.1);
    if (n->next && (n->next->point.x <= -20 - 0.001 || n->point.x >= 20 + 0.001)) {
      EXPECT_FALSE(n->flags & 0x40) << n->point.x;
    }
  }
  EXPECT_TRUE(below);
  // A surface the road keeps out of the design is neither warned about nor layered.
  road_GetSurfaceArray(road_)[1].sourceFlags |= 0x10;
  double station = 500;
  ASSERT_EQ(xs_GetXsection(1, &station, 1, *record_, &error), 1);
  WDRL_InsertPointWendrel(&record_->surfaces[1], record_->surfaces[1].first->next, &back, 1, 0,
                          0, 0, -1, nullptr, &e);
  road_Get()->warnings.clear();
  ASSERT_EQ(xs_PrepareGround(road_, *record_, &error), 1);
  EXPECT_EQ(road_GetNumberWarnings(), 0);
  EXPECT_EQ(record_->surfaces[1].count, 4);
  road_GetSurfaceArray(road_)[1].sourceFlags &= ~0x10u;
  // Set bit 11: no box.
  road_Get()->settings.flags |= 1u << 11;
  ASSERT_EQ(Design(), 0);
  EXPECT_EQ(record_->groundBox.first, nullptr);
}

TEST_F(XsDesign, TheGroundTakesTheWiderSurfacesBeyondItsEnds) {
  SurfacesWithLower({{-70, -3, 1, {}}, {-60, -3, 1, {}}, {60, -3, 1, {}}});
  int32_t error = 0;
  ASSERT_EQ(xs_PrepareGround(road_, *record_, &error), 1);
  // The box stands inside the filled ground.
  EXPECT_NEAR(record_->groundBox.first->point.x, -70 + 0.0001, 1e-9);
  EXPECT_NEAR(record_->groundBox.last->prev->point.x, 60 - 0.0001, 1e-9);
  const Wendrel &g = record_->surfaces[0];
  std::vector<Pt> inner;
  for (const WendrelNode *n = g.first; n; n = n->next)
    if (std::fabs(n->point.x) < 1e6)
      inner.push_back({n->point.x, n->point.y});
  ASSERT_EQ(inner.size(), 5u);
  EXPECT_EQ(inner[0].x, -70);
  EXPECT_EQ(inner[1].x, -60);
  EXPECT_EQ(inner[2].x, -50);
  EXPECT_EQ(inner[3].x, 50);
  EXPECT_EQ(inner[3].y, -2);
  EXPECT_EQ(inner[4].x, 60);
  EXPECT_EQ(inner[4].y, -3);
  // Visible where the lower surface runs, hidden where it joins the ground.
  const WendrelNode *at70 = g.first;
  while (at70->point.x != -70)
    at70 = at70->next;
  EXPECT_TRUE(at70->flags & 0x40);
  EXPECT_FALSE(at70->next->flags & 0x40);
  EXPECT_TRUE(at70->next->next->flags & 0x40);
}

TEST_F(XsDesign, AGroundOfOneNodeIsNotPrepared) {
  Saved(500, {{{-50, -2}}});
  Template(way_, {SitOf(lane_)});
  Open();
  ASSERT_EQ(Design(), 0);
  EXPECT_EQ(record_->groundBox.first, nullptr);
}

TEST_F(XsDesign, RoadwaysAtOneOffsetKeepTheOneWithSitsFirst) {
  Saved(500, {{{-50, -2}, {50, -2}}});
  int second = -1;
  int32_t error = 0;
  ASSERT_EQ(road_SaveRoadway(road_, "W2", road().hal, -1, &second, &error), 1);
  Template(second, {SitOf(lane_), SitOf(slope_)});
  Open();
  ASSERT_EQ(Design(), 0);
  ASSERT_EQ(record_->roadways.size(), 2u);
  EXPECT_EQ(record_->roadways[0].roadway, second);
  ExpectNodes(record_->designLine, kHandWorked, "design line");
}

TEST_F(XsDesign, ARuleOneSitAboveTheGroundGoes) {
  Saved(500, {{{-50, -2}, {50, -2}}});
  // A lane tied only for cuts lies above the ground: it goes, the slope starts at its start,
  // and its alternative is placed.
  const int alt = SaveShape("ALT", {{0, 0}, {2, 0}}, 0);
  Shape *lane = road_GetShapePtr(group_, lane_);
  lane->shapeKind = 1;
  Template(way_, {SitOf(lane_), SitOf(alt, 1u << 7), SitOf(slope_)});
  Open();
  ASSERT_EQ(Design(), 0);
  // Right side: (0,0) to (2,0), then the slope from (2,0) to the ground at 6.
  ExpectNodes(record_->designLine, {{-6, -2}, {-2, 0}, {0, 0}, {2, 0}, {6, -2}}, "design");
  // With the lane tied (always) the alternative goes.
  lane->shapeKind = 0;
  ASSERT_EQ(Design(), 0);
  ExpectNodes(record_->designLine, kHandWorked, "lane tied");
}

TEST_F(XsDesign, ShiftingASitMovesOnlyItsChainedFollowers) {
  HandWorked();
  Open();
  ASSERT_EQ(Design(), 0);
  std::vector<Sit> &sits = record_->roadways[0].sides[0].sits[1];
  ASSERT_EQ(sits.size(), 2u);
  Wendrel *lane = xs_GetSitWendrel(*record_, sits[0].sequence);
  Wendrel *slope = xs_GetSitWendrel(*record_, sits[1].sequence);
  const double slopeStart = slope->first->point.x;
  int32_t error = 0;
  // Moving only the lane's end node moves the chained slope along.
  xs_ShiftSit(*record_, sits, 2, 0, lane->last, lane->last, {1, 0, 0}, &error);
  EXPECT_NEAR(slope->first->point.x, slopeStart + 1, 1e-9);
  // Not chained: nothing follows.
  sits[1].sitFlagsA &= static_cast<uint16_t>(~corvex::kSitChained);
  xs_ShiftSit(*record_, sits, 2, 0, lane->last, lane->last, {1, 0, 0}, &error);
  EXPECT_NEAR(slope->first->point.x, slopeStart + 1, 1e-9);
  // Under 0.0001 moves nothing.
  xs_ShiftSit(*record_, sits, 2, 0, lane->first, lane->last, {0.00005, 0.00005, 0}, &error);
  EXPECT_NEAR(lane->first->point.x, 0, 1e-12);
  // The second SIT continues the first: an open one keeps a node at the join.
  const int before = slope->count;
  xs_ShiftSit(*record_, sits, 2, 1, slope->first, slope->last, {0, -1, 0}, &error);
  EXPECT_EQ(slope->count, before + 1);
  EXPECT_EQ(slope->first->station, -10000000);
}

TEST_F(XsDesign, ASitFitsTheDesignFromItsFirstPoint) {
  HandWorked();
  Open();
  ASSERT_EQ(Design(), 0);
  std::vector<Sit> &sits = record_->roadways[0].sides[0].sits[1];
  Wendrel *lane = xs_GetSitWendrel(*record_, sits[0].sequence);
  Wendrel *slope = xs_GetSitWendrel(*record_, sits[1].sequence);
  // A flat lane from -1 to 5 takes the design's nodes at 0 and 3.5 between its ends.
  WDRL_DeleteWendrel(lane);
  for (const Pt &p : {Pt{-1, -1.5}, Pt{5, -1.5}}) {
    const GEO_Point3d q{p.x, p.y, -9.99e29};
    int e = 0;
    WDRL_InsertPointWendrel(lane, lane->last, &q, 1, 0, 0, 0, -1, nullptr, &e);
  }
  const GEO_Point slopeStart{slope->first->point.x, slope->first->point.y};
  int32_t error = 0;
  ASSERT_EQ(xs_FitSitToDesign(*record_, sits, 0, 1, &error), 1);
  // The design is -0.02 at -1, so it is lowered by 1.48: 0 at 0, -0.07 at 3.5, -0.82 at 5.
  ExpectNodes(*lane, {{-1, -1.5}, {0, -1.48}, {3.5, -1.55}, {5, -2.3}}, "fitted");
  // The chained slope follows the lane's last point.
  EXPECT_NEAR(slope->first->point.x, slopeStart.x, 1e-9);
  EXPECT_NEAR(slope->first->point.y, slopeStart.y - 0.8, 1e-9);
}

TEST_F(XsDesign, ANonLinearCrossLineStopsAfterTheSurfaces) {
  HandWorked();
  Open();
  // A bent cross line record at station 500.
  const int32_t r = editrecs::Pline({{500, 20}, {501, 5}, {500, -20}});
  int32_t group = -1;
  road_GetHal(road().hal, nullptr, &group, nullptr, nullptr, nullptr);
  rec_SetGroup(r, static_cast<uint32_t>(group));
  int32_t error = 0;
  dntype_PlineSetHeader(r, "XLINE", 1, 500, -9.99e29, &error);
  xs_CloseXsections();
  Open();
  ASSERT_EQ(Design(500.8), 0);
  EXPECT_EQ(record_->nonLinear, 1);
  EXPECT_EQ(record_->designLine.first, nullptr);
}

// A second roadway on a HAL parallel to CL at an offset to the right (south).
int SecondRoadway(int road, double offset) {
  int32_t hal = -1, error = 0;
  EXPECT_EQ(DN_SaveHal(0, editrecs::Pline({{0, -offset}, {1000, -offset}}), "CL2", &hal, &error),
            0);
  int index = -1;
  EXPECT_EQ(road_SaveRoadway(road, "W2", hal, -1, &index, &error), 1);
  return index;
}

TEST_F(XsDesign, RoadwaysApartAreJoinedAlongTheGround) {
  HandWorked();
  const int second = SecondRoadway(road_, 30);
  Template(second, {SitOf(lane_), SitOf(slope_)});
  Open();
  ASSERT_EQ(Design(), 0);
  ASSERT_EQ(record_->roadways.size(), 2u);
  EXPECT_NEAR(record_->roadways[1].offset, 30, 1e-6);
  // The connector from the first roadway's right toe to the second's left toe, on the ground
  // and so hidden.
  ExpectNodes(record_->connectors[0], {{7.36, -2}, {22.64, -2}}, "connector");
  EXPECT_FALSE(record_->connectors[0].first->flags & 0x40);
  EXPECT_EQ(record_->connectors[1].first, nullptr);
  ExpectNodes(record_->designLine,
              {{-7.36, -2}, {-3.5, -0.07}, {0, 0}, {3.5, -0.07}, {7.36, -2}, {22.64, -2},
               {26.5, -0.07}, {30, 0}, {33.5, -0.07}, {37.36, -2}},
              "design line");
}

TEST_F(XsDesign, OverlappingRoadwaysAreCutAtTheirCrossing) {
  HandWorked();
  const int second = SecondRoadway(road_, 12);
  Template(second, {SitOf(lane_), SitOf(slope_)});
  Open();
  ASSERT_EQ(Design(), 0);
  EXPECT_EQ(record_->connectors[0].first, nullptr);
  // The slopes meet at 6 where both fall 2.5 from their lanes' edges.
  ExpectNodes(record_->designLine,
              {{-7.36, -2}, {-3.5, -0.07}, {0, 0}, {3.5, -0.07}, {6, -1.32}, {8.5, -0.07},
               {12, 0}, {15.5, -0.07}, {19.36, -2}},
              "design line");
}

TEST_F(XsDesign, SitsAreHiddenOutsideTheGroundBox) {
  Saved(500, {{{-5, -2}, {5, -2}}});
  Template(way_, {SitOf(lane_), SitOf(slope_), SitOf(lane_)});
  road_Get()->settings.flags &= ~(1u << 11);
  Open();
  ASSERT_EQ(Design(), 0);
  // The slopes end at the box; the lanes after them go.
  const double edge = 4.9999, y = -0.07 - 0.5 * (edge - 3.5);
  ExpectNodes(record_->designLine,
              {{-edge, y}, {-3.5, -0.07}, {0, 0}, {3.5, -0.07}, {edge, y}}, "design line");
  for (int list = 0; list < 2; ++list) {
    const Sit &last = record_->roadways[0].sides[0].sits[list][2];
    EXPECT_EQ(xs_GetSitWendrel(*record_, last.sequence)->first, nullptr);
  }
}

TEST_F(XsDesign, ASitWithAHiddenStretchKeepsTheRunThatReachesTheGround) {
  Saved(500, {{{-50, -2}, {50, -2}}});
  // A node's bit 0 is the visibility of the segment that starts at it.
  PointList list = {{0, 0, 1, {}}, {1, -0.5, 0, {}}, {2, -0.5, 1, {}}, {12, -5.5, 1, {}}};
  Wendrel w;
  int32_t error = 0;
  road_PointListToWendrel(list, &w, &error);
  Shape h;
  std::strcpy(h.name, "BROKEN");
  h.shapeWord7 = 1;
  h.shapeWord8 = 1;
  int broken = -1;
  ASSERT_EQ(road_SaveShape(group_, h, w, &broken, &error), 1);
  WDRL_DeleteWendrel(&w);
  Template(way_, {SitOf(lane_), SitOf(broken)});
  Open();
  ASSERT_EQ(Design(), 0);
  const Sit &sit = record_->roadways[0].sides[0].sits[1][1];
  // The short first run is gone; the kept one ends on the ground.
  const Wendrel &kept = *xs_GetSitWendrel(*record_, sit.sequence);
  ASSERT_GE(kept.count, 2);
  EXPECT_GT(kept.first->point.x, 4.4);
  EXPECT_NEAR(kept.last->point.x, 8.36, 1e-6);
  EXPECT_NEAR(kept.last->point.y, -2, 1e-6);
  for (const WendrelNode *n = kept.first; n->next; n = n->next)
    EXPECT_TRUE(n->flags & 0x40);
}

TEST_F(XsDesign, TheOutlineGoesDownToTheMaterialSurfaceOnlyWhereItLiesBelowTheGround) {
  // The ground at -2 is of a material kept apart; the material surface lies at -3.5 under it.
  int32_t error = 0;
  ASSERT_GT(layer_Add("SUB", 3, 3, 0, 1, 0, 1, 0, &error), 0);
  std::vector<Material> &materials = road_Get()->materials;
  const int apart = static_cast<int>(materials.size());
  materials.resize(materials.size() + 2);
  materials[static_cast<std::size_t>(apart)].flags = 1;
  road_GetSurfaceArray(road_)[0].sourceValue = apart;
  AddSurface("SUB", 0);
  road_GetSurfaceArray(road_)[1].sourceValue = apart + 1;
  Saved(500, {{{-50, -2}, {50, -2}}, {{-50, -3.5}, {50, -3.5}}});
  // Untied shapes: a lane above the ground, a dip through it and back up, a fall through it.
  const int dip = SaveShape("DIP", {{0, 0}, {3, -3}, {6, 0}}, 0);
  const int fall = SaveShape("FALL", {{0, 0}, {3, -3}}, 0);
  struct Case {
    const char *what;
    int shape;
    std::vector<Pt> outline;
  } cases[] = {
      // No crossings: both ends go down to -3.5, then back to the ground.
      {"lane", lane_, {{-3.5, -2}, {-3.5, -3.5}, {-3.5, -0.07}, {0, 0}, {3.5, -0.07}, {3.5, -3.5},
                       {3.5, -2}}},
      // Above the ground beyond its last crossings at +-4: the ends only reach the ground.
      {"dip", dip, {{-6, -2}, {-6, 0}, {-4, -2}, {-3, -3}, {-2, -2}, {0, 0}, {2, -2}, {3, -3},
                    {4, -2}, {6, 0}, {6, -2}}},
      // Below the ground beyond its crossings at +-2 (midpoints at -2.5).
      {"fall", fall, {{-3, -2}, {-3, -3.5}, {-3, -3}, {-2, -2}, {0, 0}, {2, -2}, {3, -3},
                      {3, -3.5}, {3, -2}}},
  };
  Open();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Template(way_, {SitOf(c.shape)});
    ASSERT_EQ(Design(), 0);
    ASSERT_EQ(record_->firstGround, 0);
    ASSERT_EQ(record_->materialSurface, 1);
    ExpectNodes(record_->designOutline, c.outline, "outline");
    for (const WendrelNode *n = record_->designOutline.first; n; n = n->next)
      EXPECT_GE(xs_NodeSitLink(n), 0) << n->point.x;
    ASSERT_EQ(road_DeleteTemplate(road_, way_, 0, 0), 1);
  }
  // The design line is not broken.
  Template(way_, {SitOf(dip)});
  ASSERT_EQ(Design(), 0);
  ExpectNodes(record_->designLine, {{-6, 0}, {-3, -3}, {0, 0}, {3, -3}, {6, 0}}, "design line");
}

TEST_F(XsDesign, ALeftSitThatWaitsForSuperelevationIsPlacedInTheNextRound) {
  // A superelevation record on the roadway; the lanes are of code 5 (no change), so the
  // left lane waits for the right list and the design is the hand-worked one.
  road_Get()->settings.flags |= 1u << 7;
  double v[17] = {30, 30, 60, 60, 0, 0, 6, -2, 0, 0, 0, 100, 100, 300, 700, 0, 0};
  int32_t index = -1;
  ASSERT_EQ(SaveSuper(v, 1, -1, 0, 0, 0, &index), 0);
  Saved(500, {{{-50, -2}, {50, -2}}});
  const uint16_t code5 = 0x102;
  Template(way_, {SitOf(lane_, code5), SitOf(slope_)});
  Open();
  const SuperSession *s = xs_GetSuperSession();
  ASSERT_NE(s, nullptr);
  ASSERT_GT(s->lists.size(), static_cast<std::size_t>(way_));
  ASSERT_FALSE(s->lists[static_cast<std::size_t>(way_)].empty());
  ASSERT_EQ(Design(), 0);
  ExpectNodes(record_->designLine, kHandWorked, "design line");
}

TEST_F(XsDesign, TieWarnings) {
  Saved(500, {{{-50, -2}, {50, -2}}});
  const int shortSlope = SaveShape("SHORT", {{0, 0}, {1, -0.5}}, 1);
  const int box = SaveShape("BOX", {{0, 0}, {1, 0}, {1, -1}, {0, -1}, {0, 0}}, 1);
  Template(way_, {SitOf(lane_), SitOf(shortSlope), SitOf(box)});
  Open();
  road_Get()->warnings.clear();
  ASSERT_EQ(Design(), 0);
  struct Want {
    int code, list, position, shape, detail;
  } want[] = {{1115, -1, -1, -1, -1}, {1131, 0, 1, shortSlope, 0}, {1130, 0, 2, box, 0},
              {1131, 1, 1, shortSlope, 0}, {1130, 1, 2, box, 0}};
  ASSERT_EQ(road_GetNumberWarnings(), 5);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const DesignWarning *w = road_GetWarning(i);
    EXPECT_EQ(w->code, want[i].code);
    EXPECT_EQ(codes_[static_cast<std::size_t>(i)], want[i].code);
    if (want[i].code == 1115) {
      EXPECT_EQ(w->kind, 13);
      EXPECT_EQ(w->detail[0], -1); // no VAL
      EXPECT_EQ(w->detail[1], way_);
      continue;
    }
    EXPECT_EQ(w->kind, 27);
    EXPECT_EQ(w->detail[0], way_);
    EXPECT_EQ(w->detail[1], 0);
    EXPECT_EQ(w->detail[2], want[i].list);
    EXPECT_EQ(w->detail[3], want[i].position);
    EXPECT_EQ(w->detail[4], group_);
    EXPECT_EQ(w->detail[5], want[i].shape);
    EXPECT_EQ(w->detail[6], want[i].detail);
  }
}

TEST_F(XsDesign, AGroundWithNothingVisibleIsNoTieTarget) {
  // The ground's one segment is hidden: trimmed, it keeps no node, and the slopes that would
  // tie to it go with 1129 naming it.
  SavedXsection saved;
  saved.station = 500;
  saved.zone = 1;
  saved.lists.push_back(SectionSurfaceList{0, {{-50, -2, 0, {}}, {50, -2, 0, {}}}});
  road().sections.push_back(saved);
  Template(way_, {SitOf(lane_), SitOf(slope_)});
  Open();
  road_Get()->warnings.clear();
  ASSERT_EQ(Design(), 0);
  EXPECT_EQ(record_->surfaces[0].count, 0);
  EXPECT_EQ(codes_, (std::vector<int>{1115, 1129, 1129}));
  for (int i = 1; i < 3; ++i) {
    SCOPED_TRACE(i);
    const DesignWarning *w = road_GetWarning(i);
    EXPECT_EQ(w->kind, 27);
    EXPECT_EQ(w->detail[2], i - 1); // the list
    EXPECT_EQ(w->detail[3], 1);     // the slope's position
    EXPECT_EQ(w->detail[5], slope_);
    EXPECT_EQ(w->detail[6], 0); // the ground
  }
  ExpectNodes(record_->designLine, {{-3.5, -0.07}, {0, 0}, {3.5, -0.07}}, "lanes only");
}

TEST_F(XsDesign, WithoutGroundRuleOneAndTwoSitsHaveNoTarget) {
  // The shapes' tie rules hold over the SITs' own.
  road_GetShapePtr(group_, lane_)->shapeKind = 1;
  road_GetShapePtr(group_, slope_)->shapeKind = 2;
  Template(way_, {SitOf(lane_, 2u << 9), SitOf(slope_)});
  Open();
  road_Get()->warnings.clear();
  ASSERT_EQ(Design(), 0);
  EXPECT_EQ(record_->designLine.first, nullptr);
  EXPECT_EQ(codes_, (std::vector<int>{1115, 1120, 1121, 1120, 1121}));
}

TEST_F(XsDesign, TheExportGivesTheFullCountAndAtMost25Codes) {
  HandWorked();
  Open();
  road_Get()->warnings.clear();
  for (int i = 0; i < 30; ++i)
    ASSERT_EQ(Design(), 0);
  int32_t codes[26] = {};
  codes[25] = 77;
  int32_t count = 0;
  Wendrel *design = nullptr;
  ASSERT_EQ(DN_GetXDesign(500, record_, 1, 1, 1, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          &design, nullptr, &count, codes),
            0);
  EXPECT_EQ(count, 31);
  EXPECT_EQ(codes[24], 1115);
  EXPECT_EQ(codes[25], 77);
  EXPECT_EQ(design, &record_->designLine);
  ExpectNodes(*design, kHandWorked, "duplicates removed");
  EXPECT_EQ(DN_GetXDesign(500, nullptr, 1, 1, 1, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr, nullptr, nullptr),
            -1);
}

// The joint where the slope starts on the lane's end keeps the lane end's text, point code and
// SIT on both sides, whether the joint is merged while joining or removed afterwards; a text
// only on the slope's first point stays, and with texts on both the lane's wins.
TEST_F(XsDesign, TheJointOfTwoSitsKeepsTheLaneEndsTextCodeAndSit) {
  struct Case {
    const char *laneEnd, *slopeStart;
    const char *want;
  };
  const Case cases[] = {{"EP", "", "EP"}, {"", "TS", "TS"}, {"EP", "TS", "EP"}};
  HandWorked();
  Open();
  auto &shapes = road_Get()->shapeGroups[static_cast<std::size_t>(group_)].shapes;
  PointListNode &laneEnd = shapes[static_cast<std::size_t>(lane_)].points[1];
  PointListNode &slopeStart = shapes[static_cast<std::size_t>(slope_)].points[0];
  laneEnd.flags |= 5u << 1; // point code 5 on the lane's end
  for (const Case &c : cases) {
    laneEnd.description = c.laneEnd;
    slopeStart.description = c.slopeStart;
    for (int duplicates : {0, 1}) {
      SCOPED_TRACE(std::string(c.laneEnd) + "/" + c.slopeStart + " duplicates " +
                   std::to_string(duplicates));
      Wendrel *design = nullptr;
      int32_t count = 0, codes[25] = {};
      ASSERT_EQ(DN_GetXDesign(500, record_, 1, duplicates, 1, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, &design, nullptr, &count, codes),
                0);
      ASSERT_NE(design, nullptr);
      ExpectNodes(*design, kHandWorked, "design line");
      for (const WendrelNode *n = design->first; n; n = n->next) {
        const bool joint = std::fabs(std::fabs(n->point.x) - 3.5) < 1e-6;
        EXPECT_STREQ(n->text ? n->text : "", joint ? c.want : "") << n->point.x;
        const uint32_t code = (n->flags & WDRL_FLAG_ATTR2_MASK) >> WDRL_FLAG_ATTR2_SHIFT;
        EXPECT_EQ(code, joint ? 5u : 0u) << n->point.x;
        if (!joint)
          continue;
        const int link = xs_NodeSitLink(n);
        ASSERT_GE(link, 0);
        const SitLink &s = record_->sitLinks[static_cast<std::size_t>(link)];
        EXPECT_EQ(s.list, n->point.x < 0 ? 0 : 1) << n->point.x;
        EXPECT_EQ(s.position, 0) << "the lane at " << n->point.x;
      }
    }
  }
}

} // namespace
