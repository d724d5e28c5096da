// Side-1 layers of a designed cross section: positioned under the base line, kept to it,
// joined into layers whose areas become material shapes, and their warnings.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "roads/tests/wendrel_nodes.h"
#include "roads/tests/xs_design_fixture.h"

namespace {

using roadtest::ExpectNodes;

class XsSideOne : public XsDesign {
protected:
  void SetUp() override {
    XsDesign::SetUp();
    int32_t error = 0;
    ASSERT_EQ(road_SaveMaterial("SUB", 1, 0, 0, 6, &sub_, &error), 1);
    flat_ = SaveShape("FLAT", {{0, 0}, {10, 0}}, 0);
    flatTied_ = SaveShape("FLATTIED", {{0, 0}, {10, 0}}, 1);
  }
  Sit Layer(int shape, float depth, int rule = 0) const {
    Sit s = SitOf(shape, static_cast<uint16_t>(rule << 9));
    s.sitReal1 = depth;
    s.sitMaterial = static_cast<int16_t>(sub_);
    return s;
  }
  // The hand-worked road with a side-1 template of one SIT in each list.
  void WithLayer(const Sit &s) {
    HandWorked();
    Template(way_, {s}, 0, 1);
    Open();
  }
  std::vector<const Wendrel *> SideOneSits(int list) {
    std::vector<const Wendrel *> out;
    for (const Sit &s : *xs_GetSitList(*record_, 0, 1, list))
      if (const Wendrel *w = xs_GetSitWendrel(*record_, s.sequence); w && w->first)
        out.push_back(w);
    return out;
  }
  // Side 1 again on the designed record, as if it had no material surface.
  void WithoutMaterialSurface() {
    road_Get()->warnings.clear();
    record_->materialSurface = -1;
    int32_t error = 0;
    ASSERT_EQ(xs_SideOneTemplates(road_, 1, 0, *record_, &error), 1);
    ASSERT_EQ(error, 0);
  }

  int sub_ = -1, flat_ = -1, flatTied_ = -1;
};

// A subgrade 0.5 under the base line, from the centre to where it meets the 1:2 slope
// (4.36 out); each side's area over it is 0.86 x 0.43 / 2 + 3.5 x (0.43 + 0.5) / 2 = 1.8124.
TEST_F(XsSideOne, ASubgradeLayerGivesTableOneShapesOfItsMaterial) {
  WithLayer(Layer(flat_, 0.5f));
  ASSERT_EQ(Design(), 0);
  const auto right = SideOneSits(1), left = SideOneSits(0);
  ASSERT_EQ(right.size(), 1u);
  ASSERT_EQ(left.size(), 1u);
  // Trimmed at the base line; the inner ends, shared with the other list, stay untied.
  ExpectNodes(*right[0], {{0, -0.5}, {4.36, -0.5}}, "right SIT");
  ExpectNodes(*left[0], {{0, -0.5}, {-4.36, -0.5}}, "left SIT");
  // The layers run outward-in towards larger offsets, tied to the base line at the centre.
  ASSERT_EQ(record_->layers.size(), 2u);
  ExpectNodes(record_->layers[0], {{-4.36, -0.5}, {0, -0.5}, {0, 0}}, "left layer");
  ExpectNodes(record_->layers[1], {{0, 0}, {0, -0.5}, {4.36, -0.5}}, "right layer");
  int shapes = 0;
  for (const Wendrel &m : record_->materialShapes) {
    // The fill under the design is table 0.
    if (m.count == 0 || m.curveDefinition != 1)
      continue;
    ++shapes;
    EXPECT_EQ(m.index, sub_);
    EXPECT_EQ(static_cast<int32_t>(m.mod), -1);
    EXPECT_EQ(m.color, 6);
    double area = 0;
    GEO_Point centre{};
    int clockwise = 0;
    WDRL_AreaOfWendrel(&m, &area, &centre, &clockwise);
    EXPECT_NEAR(area, 1.8124, 1e-6);
    EXPECT_NEAR(std::fabs(centre.x), 0, 2.5) << "each on its own side";
  }
  EXPECT_EQ(shapes, 2);
  // Both sides in one entry of the side-1 table, centred on the alignment.
  ASSERT_EQ(record_->volumes[1].size(), 1u);
  const VolumeEntry &entry = record_->volumes[1][0];
  EXPECT_EQ(entry.key0, -1);
  EXPECT_EQ(entry.key1, sub_);
  EXPECT_NEAR(entry.area, 2 * 1.8124, 1e-6);
  EXPECT_NEAR(entry.centroidOffset, 0, 1e-6);
  // The base line is the outline before the layers.
  ExpectNodes(record_->baseLine, {{-7.36, -2}, {-3.5, -0.07}, {0, 0}, {3.5, -0.07}, {7.36, -2}},
              "base line");
}

// Two keys under the base line, a base 0.2 and a subgrade 0.5 down: each is the band under
// the key above it, not the whole depth again. Per side the base reaches the 1:2 slope at 3.76:
// 3.5 x (0.2 + 0.13) / 2 + 0.26 x 0.13 / 2 = 0.5944; the subgrade is the trapezoid from 0.2 to
// 0.5 between the centre and the slope, 0.3 x (3.76 + 4.36) / 2 = 1.218. Together they make
// the 1.8124 of the single 0.5 layer. The sections 10 apart give ten times the areas.
TEST_F(XsSideOne, TwoKeysOnTheBaseLineAreBandsAndCountNoMaterialTwice) {
  int base = -1;
  int32_t error = 0;
  ASSERT_EQ(road_SaveMaterial("BASE", 1, 0, 0, 3, &base, &error), 1);
  Saved(500, {{{-50, -2}, {50, -2}}});
  Saved(510, {{{-50, -2}, {50, -2}}});
  Template(way_, {SitOf(lane_), SitOf(slope_)});
  Sit upper = Layer(flat_, 0.2f);
  upper.sitMaterial = static_cast<int16_t>(base);
  Template(way_, {upper, Layer(flat_, 0.5f)}, 0, 1);
  Open();
  auto entry = [&](int material) -> const VolumeEntry * {
    for (const VolumeEntry &e : record_->volumes[1])
      if (e.key1 == material)
        return &e;
    return nullptr;
  };
  ASSERT_EQ(Design(500, 0, 1), 0);
  ASSERT_EQ(record_->layers.size(), 4u);
  ExpectNodes(record_->layers[1], {{0, 0}, {0, -0.2}, {3.76, -0.2}}, "right base layer");
  ExpectNodes(record_->layers[3], {{0, 0}, {0, -0.5}, {4.36, -0.5}}, "right subgrade layer");
  ASSERT_EQ(record_->volumes[1].size(), 2u);
  const VolumeEntry *b = entry(base), *s = entry(sub_);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(s, nullptr);
  EXPECT_NEAR(b->area, 2 * 0.5944, 1e-6);
  EXPECT_NEAR(s->area, 2 * 1.218, 1e-6);
  EXPECT_NEAR(b->centroidOffset, 0, 1e-6);
  EXPECT_NEAR(s->centroidOffset, 0, 1e-6);
  ASSERT_EQ(Design(510, 0, 0), 0);
  b = entry(base);
  s = entry(sub_);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(s, nullptr);
  EXPECT_NEAR(b->volume, 11.888, 1e-5);
  EXPECT_NEAR(s->volume, 24.36, 1e-5);
  EXPECT_NEAR(b->volume + s->volume, 10 * 2 * 1.8124, 1e-5);
}

// A rule-2 SIT under the base line falls at 1:2 from 0.5 down; where it would go below the
// ground (-2, from offset 3 on) its layer follows the ground, hidden, out to the base line's
// end; the design keeps the SIT's visible part.
TEST_F(XsSideOne, ARuleTwoSitStaysAboveTheMaterialSurface) {
  const int deep = SaveShape("DEEP", {{0, 0}, {10, -5}}, 0);
  WithLayer(Layer(deep, 0.5f, 2));
  ASSERT_EQ(Design(), 0);
  const auto right = SideOneSits(1);
  ASSERT_EQ(right.size(), 1u);
  ExpectNodes(*right[0], {{0, -0.5}, {3, -2}}, "right SIT");
  // Each side's layer area: 3.66 to offset 3, 0.9675 to the lane's end, 3.7249 under the slope.
  ASSERT_EQ(record_->volumes[1].size(), 1u);
  EXPECT_NEAR(record_->volumes[1][0].area, 2 * 8.3524, 1e-4);
}

// A kind-9 control on the right slope: the subgrade 0.5 down, placed on a provisional design
// of the lane and the untied slope (1:2 from 3.5, -0.07), meets the slope at 4.36; the slope
// ends there and no longer reaches the ground.
TEST_F(XsSideOne, AKindNineSlopeEndsOnTheSubgradeOfItsMaterial) {
  struct Case {
    const char *what;
    int material; // the slope's: -1 none, 0 the subgrade's, 1 another
    std::vector<GEO_Point> slope;
    std::vector<int> warnings;
  } cases[] = {
      {"AnyMaterial", -1, {{3.5, -0.07}, {4.36, -0.5}}, {1131}},
      {"ItsMaterial", 0, {{3.5, -0.07}, {4.36, -0.5}}, {1131}},
      {"AnotherMaterial", 1, {{3.5, -0.07}, {7.36, -2}}, {1123}},
  };
  int other = -1;
  int32_t error = 0;
  ASSERT_EQ(road_SaveMaterial("ROCK", 1, 0, 0, 2, &other, &error), 1);
  HandWorked();
  Template(way_, {Layer(flat_, 0.5f)}, 0, 1);
  Sit &slope = road().roadways[static_cast<std::size_t>(way_)].templates[0][0].sits[1][1];
  slope.sitFlagsB = 9;
  slope.sitWord5 = slope.sitWord6 = 2;
  Open();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    slope.sitMaterial = static_cast<int16_t>(c.material < 0 ? -1 : c.material == 0 ? sub_ : other);
    road_Get()->warnings.clear();
    ASSERT_EQ(Design(), 0);
    const Sit &placed = (*xs_GetSitList(*record_, 0, 0, 1))[1];
    ExpectNodes(*xs_GetSitWendrel(*record_, placed.sequence), c.slope, "right slope");
    std::vector<int> codes;
    for (const DesignWarning &w : road_Get()->warnings)
      if (w.code != 1115) // the road has no VAL
        codes.push_back(w.code);
    EXPECT_EQ(codes, c.warnings) << "the provisional design's warnings go with it";
    // The real side 1: one subgrade SIT per list, two layers, each list's area once.
    EXPECT_EQ(SideOneSits(0).size(), 1u);
    EXPECT_EQ(SideOneSits(1).size(), 1u);
    EXPECT_EQ(record_->layers.size(), 2u);
    EXPECT_EQ(record_->volumes[1].size(), 1u);
  }
}

// The provisional design leaves the record as it was but for the SIT: its lines, layers,
// shapes, SIT Wendrels, links and warnings.
TEST_F(XsSideOne, TheProvisionalDesignOfKindNineLeavesTheRecordAsItWas) {
  WithLayer(Layer(flat_, 0.5f));
  ASSERT_EQ(Design(), 0);
  Sit &slope = (*xs_GetSitList(*record_, 0, 0, 1))[1];
  slope.sitFlagsB = 9;
  slope.sitWord5 = slope.sitWord6 = 2;
  road_Get()->warnings.clear();
  auto nodes = [](const Wendrel &w) {
    std::vector<double> out;
    for (const WendrelNode *n = w.first; n; n = n->next)
      out.insert(out.end(), {n->point.x, n->point.y});
    return out;
  };
  const auto design = nodes(record_->designLine), outline = nodes(record_->designOutline),
             base = nodes(record_->baseLine), layer = nodes(record_->layers[1]);
  const std::size_t sits = record_->sitWendrels.size(), links = record_->sitLinks.size(),
                    layers = record_->layers.size(), shapes = record_->materialShapes.size();
  const GEO_Rect extents = record_->extents;
  // The tied slope (to 7.36, -2) reaches past the subgrade: cut at 4.36, where it meets it.
  int32_t error = 0;
  ASSERT_EQ(xs_ControlsBeforeTie(road_, 0, 0, 1, 1, *record_, &error), 1);
  ASSERT_EQ(error, 0);
  ExpectNodes(*xs_GetSitWendrel(*record_, slope.sequence), {{3.5, -0.07}, {4.36, -0.5}},
              "right slope");
  EXPECT_TRUE(road_Get()->warnings.empty());
  EXPECT_EQ(nodes(record_->designLine), design);
  EXPECT_EQ(nodes(record_->designOutline), outline);
  EXPECT_EQ(nodes(record_->baseLine), base);
  ASSERT_EQ(record_->layers.size(), layers);
  EXPECT_EQ(nodes(record_->layers[1]), layer);
  EXPECT_EQ(record_->sitWendrels.size(), sits);
  EXPECT_EQ(record_->sitLinks.size(), links);
  EXPECT_EQ(record_->materialShapes.size(), shapes);
  EXPECT_EQ(record_->extents.xmin, extents.xmin);
  EXPECT_EQ(record_->extents.ymin, extents.ymin);
  EXPECT_EQ(record_->roadways.size(), 1u);
  EXPECT_EQ(xs_GetNumberSits(*record_, 0, 1, 1), 1);
}

// A rule-1 subgrade under the base line in a cut whose ground falls 1:1 from offset 2 to
// -3 at 6: the base line's slope (1:2 from 3.5, -0.07) ties at 9.36, the subgrade 0.5 down
// ends on it at 4.36, and the ground drops below the subgrade from 3.5 on: fill of
// 0.86 x 0.86 / 2 = 0.3698 between the two, which a rule-0 subgrade does not leave.
TEST_F(XsSideOne, ARuleOneLayerUnderTheBaseLineLeavesFillOverTheMaterialSurface) {
  Saved(500, {{{-50, 1}, {2, 1}, {6, -3}, {50, -3}}});
  Template(way_, {SitOf(lane_), SitOf(slope_)});
  Sit layer = Layer(flat_, 0.5f, 0);
  Template(way_, {layer}, 0, 1);
  Open();
  auto fill = [&](std::vector<double> &areas) {
    double sum = 0;
    for (const Wendrel &m : record_->materialShapes) {
      if (m.count < 3 || m.curveDefinition != 0 || m.index != 0)
        continue;
      double area = 0;
      GEO_Point centre{};
      int clockwise = 0;
      WDRL_AreaOfWendrel(&m, &area, &centre, &clockwise);
      areas.push_back(std::fabs(area));
      sum += std::fabs(area);
    }
    return sum;
  };
  ASSERT_EQ(Design(), 0);
  ExpectNodes(*SideOneSits(1)[0], {{0, -0.5}, {4.36, -0.5}}, "rule-0 subgrade");
  std::vector<double> before, after;
  const double plain = fill(before);
  Sit &sit = road().roadways[static_cast<std::size_t>(way_)].templates[1][0].sits[1][0];
  sit.sitFlagsA = static_cast<uint16_t>(1 << 9);
  ASSERT_EQ(Design(), 0);
  ASSERT_EQ(SideOneSits(1).size(), 1u);
  ExpectNodes(*SideOneSits(1)[0], {{0, -0.5}, {4.36, -0.5}}, "rule-1 subgrade");
  EXPECT_NEAR(fill(after) - plain, 0.3698, 1e-6);
  ASSERT_EQ(after.size(), before.size() + 1);
  EXPECT_NEAR(after.back(), 0.3698, 1e-6);
}

struct SideOneCase {
  const char *what;
  bool tied;
  float depth;
  int rule;
  float offset;
  bool noMaterial;
  int code;
};

class XsSideOneWarning : public XsSideOne, public ::testing::WithParamInterface<SideOneCase> {};

TEST_P(XsSideOneWarning, RemovesTheSit) {
  const SideOneCase &c = GetParam();
  Sit s = Layer(c.tied ? flatTied_ : flat_, c.depth, c.rule);
  s.sitReal2 = c.offset;
  WithLayer(s);
  ASSERT_EQ(Design(), 0);
  if (c.noMaterial)
    WithoutMaterialSurface();
  EXPECT_TRUE(Warned(c.code));
  EXPECT_TRUE(SideOneSits(0).empty());
  EXPECT_TRUE(SideOneSits(1).empty());
}

INSTANTIATE_TEST_SUITE_P(
    XsSideOne, XsSideOneWarning,
    ::testing::Values(
        // Below the ground: tied to it, then to be carried along the missing material surface.
        SideOneCase{"TieSwitch", true, 3, 0, 0, true, 1132},
        // A rule-1 SIT cannot be layered without a material surface.
        SideOneCase{"RuleOne", false, 3, 1, 0, true, 1137},
        // Beyond the base line there is no elevation to hang it from.
        SideOneCase{"OutsideTheBaseLine", false, 0.5f, 0, 50, false, 1136}),
    [](const ::testing::TestParamInfo<SideOneCase> &i) { return std::string(i.param.what); });

} // namespace
