// SIT control attachments on the hand-worked road: the right lane's end moved to a control
// HAL 5 right of the centre line, to an elevation or along a slope, within its limits.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/records/layer.h"
#include "core/records/rec.h"
#include "roads/tests/wendrel_nodes.h"
#include "roads/tests/xs_design_fixture.h"

namespace {

using roadtest::ExpectNodes;

// Transition flags.
constexpr uint16_t Kind(int k) { return static_cast<uint16_t>(k); }
constexpr uint16_t Rule(int r) { return static_cast<uint16_t>(r << 4); }
constexpr uint16_t Code(int c) { return static_cast<uint16_t>(c << 11); }
constexpr uint16_t kInwardLimit = 1u << 7, kOutwardLimit = 1u << 8, kNotBelow = 1u << 10,
                   kSlide = 1u << 14;

struct ControlCase {
  const char *what;
  uint16_t flags;
  int nodes[2];   // control nodes
  int attach;     // attach node
  float slope;    // percent
  float value;
  int hal;        // 0 none, 1 the control HAL 5 right, 2 one 2 right
  bool val;       // the control VAL at -1
  std::vector<GEO_Point> lane;
  std::vector<int> warnings;
};

class XsControls : public XsDesign, public ::testing::WithParamInterface<ControlCase> {
protected:
  int AddHal(const char *name, double y) {
    int32_t hal = -1, error = 0;
    EXPECT_EQ(DN_SaveHal(0, editrecs::Pline({{0, y}, {1000, y}}), name, &hal, &error), 0);
    return hal;
  }
  int AddVal(double z) {
    int32_t error = 0;
    const int layer = layer_Add("PROFILE", 1, 1, 0, 1, 0, 1, 0, &error);
    const int32_t profile = editrecs::Pline({{0, z}, {1000, z}}, layer);
    rec_SetFlags(profile, static_cast<RecordFlagWord>(
                              (rec_GetFlags(profile) & ~corvex::flag::kViewMask) |
                              (1 << corvex::flag::kViewShift)));
    int32_t val = -1;
    EXPECT_EQ(DN_SaveVal(profile, "CV", &val, &error), 0);
    return val;
  }
  // The hand-worked road whose right lane carries the control.
  void WithControl(const ControlCase &c) {
    Saved(500, {{{-50, -2}, {50, -2}}});
    Sit lane = SitOf(lane_);
    lane.sitFlagsB = c.flags;
    lane.sitWord5 = static_cast<int16_t>(c.nodes[0]);
    lane.sitWord6 = static_cast<int16_t>(c.nodes[1]);
    lane.sitWord4 = static_cast<int16_t>(c.attach);
    lane.SetAttachReal(c.slope);
    lane.sitReal4 = c.value;
    if (c.hal)
      lane.halLink2 = static_cast<int16_t>(AddHal("CTL", c.hal == 1 ? -5 : -2));
    if (c.val)
      lane.valLink2 = static_cast<int16_t>(AddVal(-1));
    int t = -1;
    int32_t error = 0;
    ASSERT_EQ(road_SaveTemplate(road_, way_, 0, 0, 1, "T", &t, &error), 1);
    for (int list = 0; list < 2; ++list) {
      ASSERT_EQ(road_SaveShapeinTemplate(road_, way_, 0, t, list, 0,
                                         list == 1 ? lane : SitOf(lane_), &error),
                1);
      ASSERT_EQ(road_SaveShapeinTemplate(road_, way_, 0, t, list, 1, SitOf(slope_), &error), 1);
    }
    Open();
  }
  Sit &RightLane() { return (*xs_GetSitList(*record_, 0, 0, 1))[0]; }
  const Wendrel *RightLaneWendrel() {
    const Wendrel *w = xs_GetSitWendrel(*record_, RightLane().sequence);
    return w && w->first ? w : nullptr;
  }
  std::vector<int> ControlWarnings() const {
    std::vector<int> out;
    for (const DesignWarning &w : road_Get()->warnings)
      if (w.code != 1115)
        out.push_back(w.code);
    return out;
  }
};

TEST_P(XsControls, MoveTheLaneEnd) {
  const ControlCase &c = GetParam();
  WithControl(c);
  ASSERT_EQ(Design(), 0);
  const Wendrel *w = RightLaneWendrel();
  ASSERT_NE(w, nullptr);
  ExpectNodes(*w, c.lane, "right lane");
  EXPECT_EQ(ControlWarnings(), c.warnings);
}

const std::vector<GEO_Point> kLane = {{0, 0}, {3.5, -0.07}};

// Slope -2 % from the lane's start reaches the HAL 5 right at -0.1.
INSTANTIATE_TEST_SUITE_P(
    XsControls, XsControls,
    ::testing::Values(
        ControlCase{"OntoTheHal", Kind(3) | Rule(1), {2, 2}, 2, -2, 0, 1, false,
                    {{0, 0}, {5, -0.1}}, {}},
        // An end beyond its limit without the slide keeps the start's offset.
        ControlCase{"OffsetLimitWithoutSlide", Kind(3) | Rule(1) | kOutwardLimit, {2, 2}, 2, -2,
                    0, 1, false, {{0, 0}, {3.5, -0.1}}, {}},
        ControlCase{"InwardLimitHolds", Kind(3) | Rule(1) | kInwardLimit, {2, 2}, 2, -2, 0, 1,
                    false, {{0, 0}, {5, -0.1}}, {}},
        // No node before the first control node: the slide fails, the move is clamped.
        ControlCase{"SlideWithoutBase", Kind(3) | Rule(1) | kOutwardLimit | kSlide, {1, 2}, 2, -2,
                    0, 1, false, {{0, -0.03}, {3.5, -0.1}}, {1141, 1143}},
        // Rule 0 runs level from the attach node, not from the node before.
        ControlCase{"LevelFromTheAttachNode", Kind(3) | Rule(0), {2, 2}, 2, 0, 0, 1, false,
                    {{0, 0}, {5, -0.07}}, {}},
        ControlCase{"HalDoesNotCross", Kind(3) | Rule(1), {2, 2}, 2, -2, 0, 0, false, kLane,
                    {1110}},
        ControlCase{"VerticalLine", Kind(3) | Rule(3), {2, 2}, 2, 0, 0, 1, false, kLane, {1111}},
        // From the lane's start level to the HAL: the control node moves by that much.
        ControlCase{"AttachNodeOne", Kind(3) | Rule(0), {2, 2}, 1, 0, 0, 1, false,
                    {{0, 0}, {8.5, -0.07}}, {1142}},
        // To an elevation: -0.5 on the 2 % line lies 25 out.
        ControlCase{"ToAnElevation", Kind(4) | Rule(1), {2, 2}, 2, -2, -0.5f, 0, false,
                    {{0, 0}, {25, -0.5}}, {}},
        ControlCase{"LevelLineNeverReaches", Kind(4) | Rule(0), {2, 2}, 2, 0, -0.5f, 0, false,
                    kLane, {1113}},
        ControlCase{"NoControlVal", Kind(4) | Rule(1) | Code(1), {2, 2}, 2, -2, 0, 0, false, kLane,
                    {1114}},
        // The VAL at -1 makes code 1 out of code 0: -1 + 0.1 lies 45 out.
        ControlCase{"TheValMakesCodeOne", Kind(4) | Rule(1), {2, 2}, 2, -2, 0.1f, 0, true,
                    {{0, 0}, {45, -0.9}}, {}},
        // Not below the start: the elevation is clamped, the slide has no base.
        ControlCase{"ElevationSlideFails", Kind(4) | Rule(1) | kNotBelow | kSlide, {1, 2}, 2, -2,
                    -0.5f, 0, false, {{21.5, 0}, {25, -0.07}}, {1141, 1144}},
        ControlCase{"HalAndElevation", Kind(5) | Rule(0), {2, 2}, 2, 0, -0.3f, 1, false,
                    {{0, 0}, {5, -0.3}}, {}},
        // Code 2 waits for the tie target: the ground at -2.
        ControlCase{"KindFiveAfterTheTie", Kind(5) | Code(2), {2, 2}, 2, 0, 0.5f, 1, false,
                    {{0, 0}, {5, -1.5}}, {}},
        ControlCase{"KindFourAfterTheTie", Kind(4) | Rule(3) | Code(2), {2, 2}, 2, 0, 0.5f, 0,
                    false, {{0, 0}, {3.5, -1.5}}, {}},
        ControlCase{"KindEightWithCodeTwo", Kind(8) | Code(2), {2, 2}, 2, 0, 0.5f, 1, false, kLane,
                    {}},
        ControlCase{"KindElevenWithCodeTwo", Kind(11) | Rule(1) | Code(2), {2, 2}, 2, -2, 0, 0,
                    false, kLane, {}},
        // The slope of the VAL (-1 %) carried from the lane's start to its end, plus 0.1.
        ControlCase{"AlongTheValSlope", Kind(7), {2, 2}, 2, 0, 0.1f, 0, true,
                    {{0, 0}, {3.5, 0.065}}, {}},
        ControlCase{"NoNodeToCarryTheSlope", Kind(7), {1, 2}, 2, 0, 0.1f, 0, true, kLane,
                    {1141, 1124}},
        // After the tie, a lane reaching past a HAL 2 right ends on the ground there; the
        // slope that follows it starts on the ground and falls away from it.
        ControlCase{"EndsOnTheTargetAtTheHal", Kind(2), {2, 2}, 2, 0, 0, 2, false,
                    {{0, 0}, {2, -2}}, {1131}},
        ControlCase{"InsideTheHalIsLeftAlone", Kind(2), {2, 2}, 2, 0, 0, 1, false, kLane, {}},
        ControlCase{"KindTwoWithoutHal", Kind(2), {2, 2}, 2, 0, 0, 0, false, kLane, {1127}}),
    [](const ::testing::TestParamInfo<ControlCase> &i) { return std::string(i.param.what); });

// After-tie controls against a target of one node remove the SIT.
TEST_F(XsDesign, ControlsAfterTheTieOnAThinTargetRemoveTheSit) {
  HandWorked();
  int32_t hal = -1, error = 0;
  ASSERT_EQ(DN_SaveHal(0, editrecs::Pline({{0, -2}, {1000, -2}}), "CTL", &hal, &error), 0);
  Open();
  struct Case {
    uint16_t flags;
    int code;
  } cases[] = {{Kind(4) | Rule(1) | Code(2), 1125}, {Kind(5) | Code(2), 1126}, {Kind(2), 1128}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.code);
    ASSERT_EQ(Design(), 0);
    Wendrel thin;
    WDRL_InitializeWendrel(&thin);
    record_->surfaces.push_back(thin);
    const int target = static_cast<int>(record_->surfaces.size()) - 1;
    Sit &lane = (*xs_GetSitList(*record_, 0, 0, 1))[0];
    lane.sitFlagsB = c.flags;
    lane.sitWord4 = lane.sitWord5 = lane.sitWord6 = 2;
    lane.SetAttachReal(-2);
    lane.halLink2 = static_cast<int16_t>(hal);
    road_Get()->warnings.clear();
    ASSERT_EQ(xs_ControlsAfterTie(target, 0, 0, 1, 0, *record_, &error), 1);
    ASSERT_EQ(road_Get()->warnings.size(), 1u);
    EXPECT_EQ(road_Get()->warnings[0].code, c.code);
    const Wendrel *w = xs_GetSitWendrel(*record_, lane.sequence);
    EXPECT_EQ(w->count, 0);
  }
}

} // namespace
