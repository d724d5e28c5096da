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
