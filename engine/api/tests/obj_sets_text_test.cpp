// Set, pline, text, font, block, dynaview and attribute exports of the second and third
// groups: edge cases and known values.
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "core/runtime/engine.h"
#include "core/records/layer.h"
#include "core/records/plines.h"
#include "core/records/rec.h"
#include "core/records/rec_body.h"
#include "corvex.h"
#include "drafting/blocks.h"
#include "drafting/label.h"
#include "testing/engine_fixture.h"

using namespace corvex;

namespace {

constexpr double kPi = 3.14159265358979323846;
// Marks a value that is not given. Results are compared with it exactly, so it must be the same
// double that the exports write.
constexpr double kUnset = -9.99e29;

// Common base of the tests below. A new fixture, and with it a new project_, is made for each
// test, so point numbers can be reused from test to test and style counts start from the new
// project's six.
class SetTextExports : public ::testing::Test {
protected:
  corvex::testing::CurrentProject project_;

  // Returns the point number; the record index is dropped. Tests that need the record call
  // DN_PutPtRec themselves.
  int32_t Point(int32_t number, double x, double y, double z = 0) {
    int32_t point = 0, record = 0;
    EXPECT_EQ(DN_PutPtRec(x, y, z, 0, 0, number, 0, 0, &point, &record), 0);
    return point;
  }
  // The tests compare this count before and after a call, to show that a refused call leaves no
  // record behind or that an accepted one adds the expected number.
  int32_t Count() {
    int32_t n = 0;
    DN_GetObjectCount(&n);
    return n;
  }
  // The number of segment-label styles, and the label offset.
  static int32_t Styles(double *offset = nullptr) {
    double o = 0;
    int32_t cur, count = -1, s[6];
    EXPECT_EQ(DN_GetSegmentLabelInfo(&o, &cur, &count, &s[0], &s[1], &s[2], &s[3], &s[4], &s[5]),
              0);
    if (offset)
      *offset = o;
    return count;
  }
  // A style "MINE" of the codes added after the others, the label offset set; its index.
  static int32_t AddStyle(double offset, const int32_t codes[10]) {
    const int32_t count = Styles();
    EXPECT_EQ(DN_SetSegmentLabelInfo(offset, 0, count + 1, 0, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(DN_SetSegmentLabelSettings(count, 0, codes, 1, 2, 3, 4, 5, 0, 1, "MINE"), 0);
    return count;
  }
};

TEST_F(SetTextExports, NewProjectSettings) {
  // The outputs start at values other than the expected 0, so a call that writes nothing would
  // fail the checks.
  double offset = -1;
  int32_t v[8];
  ASSERT_EQ(DN_GetSegmentLabelInfo(&offset, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]),
            0);
  EXPECT_EQ(offset, 0);
  // The 6 in the second place is the number of segment-label styles, the figure that Styles()
  // returns.
  const int32_t expected[8] = {0, 6, 0, 0, 0, 0, 0, 0};
  for (int k = 0; k < 8; ++k)
    EXPECT_EQ(v[k], expected[k]) << k;
  double value = -1;
  int32_t t[4] = {-1, -1, -1, -1};
  ASSERT_EQ(DN_GetTextSettings(&value, &t[0], &t[1], &t[2], &t[3]), 0);
  EXPECT_EQ(value, 0);
  for (int32_t x : t)
    EXPECT_EQ(x, 0);
  // Text settings round trip without marking the project changed.
  int32_t dirty = 0;
  // The flag is compared with its earlier state and not with 0, as the test makes no assumption
  // about whether a new project counts as changed.
  DN_IsProjectDirty(&dirty);
  ASSERT_EQ(DN_SetTextSettings(2.5, 1, 2, 3, 4), 0);
  int32_t after = 0;
  DN_IsProjectDirty(&after);
  EXPECT_EQ(after, dirty);
  ASSERT_EQ(DN_GetTextSettings(&value, &t[0], &t[1], &t[2], &t[3]), 0);
  EXPECT_EQ(value, 2.5);
  EXPECT_EQ(t[3], 4);
}

TEST_F(SetTextExports, SetElementsCurveSignLabelsAndSlopes) {
  for (int p = 1; p <= 4; ++p)
    Point(p, p * 10.0, 0);
  // Point 17 is outside the set at first. It is put into position 3 later, so the number read back
  // cannot be mistaken for the original 3.
  Point(17, 5, 5);
  const int32_t pts[4] = {1, 2, 3, 4};
  int32_t set = 0;
  ASSERT_EQ(DN_NewSetRec(0, 0, 4, pts, &set), 0);
  ASSERT_GT(set, 0);
  // A negative point makes a curve element; the label flags stay.
  ASSERT_EQ(DN_PutSetLabel(set, 3, 1, 0, 1, 1, 0), 0);
  ASSERT_EQ(DN_PutSetPoint(set, 3, -17), 0);
  int32_t point = 0;
  ASSERT_EQ(DN_GetSetPoint(set, 3, &point), 0);
  EXPECT_EQ(point, -17);
  int32_t f30, f27, f29, f31, style;
  ASSERT_EQ(DN_GetSetLabel(set, 3, &f30, &f27, &f29, &f31, &style), 0);
  EXPECT_EQ(f30, 1);
  EXPECT_EQ(f27, 0);
  EXPECT_EQ(f29, 1);
  EXPECT_EQ(f31, 1);
  // The same point with a positive sign turns the element back into a plain one.
  ASSERT_EQ(DN_PutSetPoint(set, 3, 17), 0);
  ASSERT_EQ(DN_GetSetPoint(set, 3, &point), 0);
  EXPECT_EQ(point, 17);
  // Positions and points that do not exist.
  EXPECT_EQ(DN_PutSetPoint(set, 0, 2), -1);
  EXPECT_EQ(DN_PutSetPoint(set, 5, 2), -1);
  EXPECT_EQ(DN_PutSetPoint(set, 2, 99), -1);
  EXPECT_EQ(DN_GetSetPoint(set, 5, &point), -1);

  // Slopes: the project's defaults first, then the set's own (radians in, radians out).
  double s1 = -1, s2 = -1;
  // The -1 starting values show that the getter fills the outputs even when the set has no slopes
  // of its own and the project's are reported.
  int32_t b1 = -1, b2 = -1, isDefault = -1;
  ASSERT_EQ(DN_GetSetSlopes(set, &s1, &s2, &b1, &b2, &isDefault), 0);
  EXPECT_EQ(isDefault, 1);
  EXPECT_NEAR(s1, kPi / 4, 1e-6); // a new project's design slopes: 45 and 135 degrees
  EXPECT_NEAR(s2, 3 * kPi / 4, 1e-6);
  // The last argument, 0, makes these the set's own slopes, which the next read reports as
  // isDefault 0.
  ASSERT_EQ(DN_PutSetSlopes(set, kPi / 4, kPi / 6, 3, 4, 0), 0);
  ASSERT_EQ(DN_GetSetSlopes(set, &s1, &s2, &b1, &b2, &isDefault), 0);
  EXPECT_EQ(isDefault, 0);
  EXPECT_NEAR(s1, kPi / 4, 1e-6);
  EXPECT_NEAR(s2, kPi / 6, 1e-6);
  EXPECT_EQ(b1, 3);
  EXPECT_EQ(b2, 4);
  // The set still reads its points after the part grew.
  ASSERT_EQ(DN_GetSetPoint(set, 4, &point), 0);
  EXPECT_EQ(point, 4);

  int32_t kind = -1;
  ASSERT_EQ(DN_PutSetSmoothFlag(set, 2), 0);
  ASSERT_EQ(DN_GetSetSmoothFlag(set, &kind), 0);
  EXPECT_EQ(kind, 2);
}

// Set-label settings in the exports' argument order; the angle is a direction.
struct LabelSettings {
  double angle = 0, spacing = 0, symbolSize = 0, h3 = 0, h4 = 0, h1 = 0, h2 = 0;
  int32_t pen = 0, symbol = 0, style = 0, freeze = 0, justify = 0;
  char t1[32] = {}, t2[32] = {};
};

// The setter takes the set after the seven doubles, while the getter takes it first. In both, h3
// and h4 come before h1 and h2, so the fields must not be put in number order.
int PutLabelSettings(int32_t set, const LabelSettings &s) {
  return DN_SetLabelSetSettings(s.angle, s.spacing, s.symbolSize, s.h3, s.h4, s.h1, s.h2, set,
                                s.pen, s.symbol, s.style, s.freeze, s.justify, s.t1, s.t2);
}

// Passes the fields by address in the getter's own order. On a refusal the caller sees -1, and the
// tests then read no field of s.
int GetLabelSettings(int32_t set, LabelSettings *s) {
  return DN_GetLabelSetSettings(set, &s->angle, &s->spacing, &s->symbolSize, &s->h3, &s->h4, &s->h1,
                                &s->h2, &s->pen, &s->symbol, &s->style, &s->freeze, &s->justify,
                                s->t1, s->t2);
}

// Adds helpers that reach records and layers directly, beneath the exports. Each takes an
// EngineLock for its own body and gives it up on return, so no lock is held when a test goes on to
// call an export.
class SetLabelExports : public SetTextExports {
protected:
  // The closed square 1-2-3-4-1 (10 by 10).
  int32_t ClosedSet() {
    Point(1, 0, 0);
    Point(2, 10, 0);
    Point(3, 10, 10);
    Point(4, 0, 10);
    const int32_t pts[5] = {1, 2, 3, 4, 1};
    int32_t set = 0;
    EXPECT_EQ(DN_NewSetRec(0, 0, 5, pts, &set), 0);
    return set;
  }
  // Adds the selection bit to the flags already there, so other flags of the record survive.
  static void Select(int32_t record) {
    EngineLock lock;
    rec_SetFlags(record, rec_GetFlags(record) | flag::kSelect1);
  }
  // The cast holds only for a set record; the helper does not check the type, so callers must pass
  // a set.
  static uint32_t Presence(int32_t set) {
    EngineLock lock;
    return static_cast<SetBody *>(rec_GetBody(set))->h.presence;
  }
  // Writes the layer without asking an export, so a set can be built and filled normally and only
  // then land on a locked layer.
  static void MoveToLayer(int32_t record, int layer) {
    EngineLock lock;
    rec_GetBody(record)->h.layer = static_cast<int16_t>(layer);
  }
  static int LockedLayer() {
    EngineLock lock;
    int32_t error = 0;
    return layer_Add("LOCKED", 1, 1, 0, 1, 2, 1, 0, &error);
  }
};

// Five rounds of writing and reading cover the default (set 0) and one set, then come the
// refusals. The directions check the conversion on both sides: the export gives back radians,
// while the engine's own getter shows the stored azimuth in degrees.
TEST_F(SetLabelExports, SettingsRoundTripForTheDefaultAndASet) {
  LabelSettings in;
  in.spacing = 1.5;
  in.symbolSize = 0.75;
  in.h3 = 3;
  in.h4 = 4;
  in.h1 = 1;
  in.h2 = 2;
  in.pen = 7;
  in.symbol = 'A';
  in.style = 2;
  in.justify = 2;
  // The 20 letters and their terminator fit the 32-byte field, so the cut to 16 happens in the
  // engine and not in this copy.
  std::strcpy(in.t1, "ABCDEFGHIJKLMNOPQRST"); // 20 characters, 16 kept
  std::strcpy(in.t2, "LOT");
  const int32_t set = ClosedSet();
  ASSERT_GT(set, 0);
  LabelSettings out;
  EXPECT_EQ(GetLabelSettings(set, &out), -1); // no label settings of its own yet

  // Directions as azimuths: south is 180, 30 degrees is 60, west -90 (not reduced).
  const struct {
    int32_t set;
    double direction;
    double azimuth;
  } cases[] = {
      {0, -kPi / 2, 180}, {set, kPi / 6, 60}, {set, kPi, -90}, {0, 0.5, 61.352}, {set, kUnset, 90}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.direction);
    in.angle = c.direction;
    // Freeze is 1 in the rounds for the default and 0 in those for the set, so the two alternate
    // between stored values during the loop.
    in.freeze = c.set == 0 ? 1 : 0;
    ASSERT_EQ(PutLabelSettings(c.set, in), 0);
    // Clears the results of the round before, which hold nearly the same values and would hide a
    // getter that writes nothing.
    out = LabelSettings{};
    ASSERT_EQ(GetLabelSettings(c.set, &out), 0);
    EXPECT_NEAR(out.angle, c.direction == kUnset ? 0 : c.direction, 1e-6);
    {
      // The inner braces limit the lock to the direct engine call, and it is released before the
      // next round's exports.
      EngineLock lock;
      LabelSetValues stored;
      ASSERT_EQ(label_GetLabelSetSettings(c.set, &stored), 0);
      EXPECT_NEAR(stored.angle, c.azimuth, 1e-3);
    }
    EXPECT_EQ(out.spacing, 1.5);
    EXPECT_EQ(out.symbolSize, 0.75);
    EXPECT_EQ(out.h3, 3);
    EXPECT_EQ(out.h4, 4);
    EXPECT_EQ(out.h1, 1);
    EXPECT_EQ(out.h2, 2);
    EXPECT_EQ(out.pen, 7);
    EXPECT_EQ(out.symbol, 'A');
    EXPECT_EQ(out.style, 2);
    EXPECT_EQ(out.freeze, in.freeze);
    EXPECT_EQ(out.justify, 2);
    EXPECT_STREQ(out.t1, "ABCDEFGHIJKLMNOP");
    EXPECT_STREQ(out.t2, "LOT");
  }
  // A record that is not a set, and a set on a locked layer, are refused.
  const int32_t locked = LockedLayer();
  ASSERT_GT(locked, 0);
  int32_t pt = 0, point = 0;
  // The names mislead here: pt receives the point number and point the record index, which is what
  // the two refused calls need.
  ASSERT_EQ(DN_PutPtRec(5, 5, 0, 0, 0, 9, 0, 0, &pt, &point), 0);
  EXPECT_EQ(PutLabelSettings(point, in), -1);
  EXPECT_EQ(GetLabelSettings(point, &out), -1);
  MoveToLayer(set, locked);
  // A changed h1 makes the refusal visible: the set must still show 1. Reading stays allowed on
  // the locked layer.
  in.h1 = 9;
  EXPECT_EQ(PutLabelSettings(set, in), -1);
  ASSERT_EQ(GetLabelSettings(set, &out), 0);
  EXPECT_EQ(out.h1, 1);
}

TEST_F(SetLabelExports, FreezeRoundTrip) {
  int32_t freeze = -1;
  ASSERT_EQ(DN_GetLabelSetFreeze(&freeze), 0);
  EXPECT_EQ(freeze, 0);
  // On first and then off, so that each pass has to change the state left by the one before.
  for (int32_t on : {1, 0}) {
    ASSERT_EQ(DN_SetLabelSetFreeze(on), 0);
    ASSERT_EQ(DN_GetLabelSetFreeze(&freeze), 0);
    EXPECT_EQ(freeze, on);
  }
  EXPECT_EQ(DN_GetLabelSetFreeze(nullptr), -1);
}

TEST_F(SetLabelExports, NumberNamesTheSetUnlessItsLayerIsLocked) {
  const int32_t set = ClosedSet();
  ASSERT_GT(set, 0);
  // The name is the prefix followed by the number, here "L12".
  ASSERT_EQ(DN_LabelSetNumber(12, set, "L"), 0);
  char name[32] = {};
  ASSERT_EQ(DN_GetRecName(set, sizeof name, name), 0);
  EXPECT_STREQ(name, "L12");
  // Record 0 means the default in the label settings, but here it is refused because there is no
  // set to name.
  EXPECT_EQ(DN_LabelSetNumber(1, 0, "L"), -1);
  const int32_t locked = LockedLayer();
  ASSERT_GT(locked, 0);
  MoveToLayer(set, locked);
  EXPECT_EQ(DN_LabelSetNumber(13, set, "L"), -1);
  // The failed call must not have touched the name, so "L12" stays and "L13" never appears.
  ASSERT_EQ(DN_GetRecName(set, sizeof name, name), 0);
  EXPECT_STREQ(name, "L12");
}

// Three sets separate the two conditions: one is closed and selected, one is selected but open,
// one is closed but not selected. The bit may appear on the first alone.
TEST_F(SetLabelExports, LabelAndOnSwitchTheLabelBitOfSelectedClosedSets) {
  // Bit 29 of the set's presence word, read directly through Presence().
  constexpr uint32_t kLabelOn = 1u << 29;
  const int32_t set = ClosedSet();
  ASSERT_GT(set, 0);
  const int32_t pts[3] = {1, 2, 3};
  int32_t open = 0, other = 0;
  ASSERT_EQ(DN_NewSetRec(0, 0, 3, pts, &open), 0);
  const int32_t ring[4] = {2, 3, 4, 2};
  ASSERT_EQ(DN_NewSetRec(0, 0, 4, ring, &other), 0); // closed, not selected
  LabelSettings defaults;
  defaults.h1 = 1;
  defaults.h2 = 2;
  std::strcpy(defaults.t1, "LOT");
  // The default has to be filled before labelling, because the set takes its own settings from it
  // at that moment.
  ASSERT_EQ(PutLabelSettings(0, defaults), 0);
  Select(set);
  Select(open);
  ASSERT_EQ(DN_LabelSetLabel(), 0);
  EXPECT_TRUE(Presence(set) & kLabelOn);
  EXPECT_FALSE(Presence(open) & kLabelOn);
  EXPECT_FALSE(Presence(other) & kLabelOn);
  LabelSettings out;
  // For a set without settings of its own this call returns -1, so the 0 already shows that
  // labelling created them.
  ASSERT_EQ(GetLabelSettings(set, &out), 0); // the set's own settings, from the default
  EXPECT_EQ(out.h2, 2);
  EXPECT_STREQ(out.t1, "LOT");
  // Switching off and on again works on the selection, which still holds both set and open; open
  // stays without the bit because it is not closed.
  ASSERT_EQ(DN_LabelSetOn(0), 0);
  EXPECT_FALSE(Presence(set) & kLabelOn);
  ASSERT_EQ(DN_LabelSetOn(1), 0);
  EXPECT_TRUE(Presence(set) & kLabelOn);
  EXPECT_FALSE(Presence(open) & kLabelOn);
}

TEST_F(SetTextExports, PlinesBuildReadAndGrades) {
  int32_t before = Count(), record = 0;
  // One control point is too few for a pline. The unchanged count shows that no half-made record
  // is left.
  double one[2] = {0, 0};
  EXPECT_EQ(DN_NewPlineRec(0, 1, 1, one, &record), -1);
  EXPECT_EQ(Count(), before);
  // A profile: grades +2 % back and -1 % ahead at the middle point.
  double pts[6] = {0, 100, 100, 102, 200, 101};
  ASSERT_EQ(DN_NewPlineRec(0, 1, 3, pts, &record), 0);
  int32_t n = 0;
  ASSERT_EQ(DN_PlineCpCount(record, &n), 0);
  EXPECT_EQ(n, 3);
  double x = 0, y = 0;
  ASSERT_EQ(DN_PlineGetCp(record, 3, &x, &y), 0);
  EXPECT_DOUBLE_EQ(x, 200);
  EXPECT_DOUBLE_EQ(y, 101);
  double back = 0, ahead = 0;
  ASSERT_EQ(DN_PlineBkAhGrades(record, 2, &back, &ahead), 0);
  EXPECT_NEAR(back, 2.0, 1e-12);
  EXPECT_NEAR(ahead, -1.0, 1e-12);
  // The ends lack a neighbour on one side, and then both grades are unset, even the one that could
  // be worked out. The call still returns 0, so callers must test the values.
  for (int cp : {1, 3}) {
    ASSERT_EQ(DN_PlineBkAhGrades(record, cp, &back, &ahead), 0);
    EXPECT_EQ(back, kUnset);
    EXPECT_EQ(ahead, kUnset);
  }
  // Position 4 is one past the three existing points, so the new point is appended.
  ASSERT_EQ(DN_PlineAddCp(300, 100, record, 4), 0);
  ASSERT_EQ(DN_PlineCpCount(record, &n), 0);
  EXPECT_EQ(n, 4);
  int32_t type = 0, last = -1;
  double xs[256], ys[256];
  ASSERT_EQ(DN_PlineGetCpXY(1, record, 4, &type, &last, xs, ys), 0);
  EXPECT_DOUBLE_EQ(xs[0], 300);
  ASSERT_EQ(DN_PlineSetHeader(record, 2, 10.5, 11.5), 0);
  int32_t kind = 0;
  double e1 = 0, e2 = 0;
  ASSERT_EQ(DN_PlineGetHeader(record, &kind, &e1, &e2), 0);
  EXPECT_EQ(kind, 2);
  EXPECT_EQ(e1, 10.5);
  EXPECT_EQ(e2, 11.5);
  // With the fourth point gone, its position is out of range again and reading it fails.
  ASSERT_EQ(DN_PlineDeleteCp(record, 4), 0);
  EXPECT_EQ(DN_PlineGetCp(record, 4, &x, &y), -1);

  // Circles: radius 0.0001 is refused, so is an unset centre.
  int32_t circle = 0;
  EXPECT_EQ(DN_CreatePlineCircle(0, 0, 0.0001, 0, 0, &circle), -1);
  EXPECT_EQ(DN_CreatePlineCircle(kUnset, 0, 5, 0, 0, &circle), -1);
  ASSERT_EQ(DN_CreatePlineCircle(10, 10, 5, 0, 0, &circle), 0);
  EXPECT_GT(circle, 0);
  EXPECT_EQ(DN_PlineSplineFlag(circle, 1), 0);
}

// Each control point's curve code and parameters as the record holds them; a control point
// outside the pline, a record that is no pline and a missing output are refused.
TEST_F(SetTextExports, PlineCurveControlPoints) {
  double pts[8] = {0, 0, 100, 0, 200, 100, 300, 100};
  int32_t record = 0;
  ASSERT_EQ(DN_NewPlineRec(0, 1, 4, pts, &record), 0);
  // Seven parameters belong to each curve point. The arc uses the first alone, so a nonzero value
  // elsewhere would show up in the comparison below.
  const double arc[7] = {40, 0, 0, 0, 0, 0, 0};
  const double spiral[7] = {100, 30, 30, 0, 0, 0, 0};
  ASSERT_EQ(DN_PlineAddCurveCp(record, 2, 5, arc), 0);
  ASSERT_EQ(DN_PlineAddCurveCp(record, 3, CP_SPIRAL, spiral), 0);
  // What is expected by position: the plain points at both ends report CP_PT and a first parameter
  // of 0.
  const int32_t kinds[4] = {CP_PT, 5, CP_SPIRAL, CP_PT};
  const double first[4] = {0, 40, 100, 0};
  for (int32_t cp = 1; cp <= 4; ++cp) {
    SCOPED_TRACE(cp);
    int32_t type = -1;
    double curve[7];
    ASSERT_EQ(DN_PlineGetCurveCp(record, cp, &type, curve), 0);
    // Type and kind start at different values, -1 and -2, so they cannot agree by both being left
    // unwritten.
    int kind = -2;
    double held[7];
    // Reads the same control point beneath the export, so the loop compares the export's seven
    // values with those held in the record.
    dntype_PlineGetCurveCp(record, cp, &kind, held);
    EXPECT_EQ(type, kinds[cp - 1]);
    EXPECT_EQ(type, kind);
    EXPECT_EQ(curve[0], first[cp - 1]);
    for (int k = 0; k < 7; ++k)
      EXPECT_EQ(curve[k], held[k]) << k;
    if (cp == 3) { // the spiral's lengths in and out follow its radius
      EXPECT_EQ(curve[1], 30);
      EXPECT_EQ(curve[2], 30);
    }
  }
  int32_t point = 0, pointRecord = 0;
  ASSERT_EQ(DN_PutPtRec(5, 5, 0, 0, 0, 900, 0, 0, &point, &pointRecord), 0);
  // One row for each kind of refusal: positions 0 and 5 around the valid 1 to 4, a point record,
  // record 0, and a null type output with everything else valid.
  struct Refused {
    int32_t record, cp;
    bool outputs;
  };
  for (const Refused &r : {Refused{record, 0, true}, Refused{record, 5, true},
                           Refused{pointRecord, 1, true}, Refused{0, 1, true},
                           Refused{record, 2, false}}) {
    SCOPED_TRACE(r.cp);
    int32_t type = -7;
    // The initializer sets the first element alone to -7 and the rest to 0, hence the check on
    // curve[0]. A refused call must leave both outputs as they were.
    double curve[7] = {-7};
    EXPECT_EQ(DN_PlineGetCurveCp(r.record, r.cp, r.outputs ? &type : nullptr, curve), -1);
    EXPECT_EQ(type, -7);
    EXPECT_EQ(curve[0], -7);
  }
}

TEST_F(SetTextExports, SegmentLabelStyles) {
  // Index 5 is the last of the six styles a new project has, and its removal is refused; the added
  // style at index 6 can be removed below.
  EXPECT_EQ(DN_RemoveLabelSegmentStyle(5, 1, 0, 0), -1);
  const int32_t codes[10] = {1, 2, 3, 4, 5, 6, 7, 8, 1, 2};
  const int32_t count = AddStyle(1.5, codes);
  int32_t ts, back[10], ap, bp, dp, ds, bf, du, me;
  char name[32] = {};
  ASSERT_EQ(DN_GetSegmentLabelSettings(count, &ts, back, &ap, &bp, &dp, &ds, &bf, &du, &me, name),
            0);
  EXPECT_STREQ(name, "MINE");
  for (int k = 0; k < 10; ++k)
    EXPECT_EQ(back[k], codes[k]) << k;
  // AddStyle passes 1, 2, 3, 4, 5, 0, 1 after the codes, so the third value, dp, is 3 and the
  // last, me, is 1.
  EXPECT_EQ(dp, 3);
  EXPECT_EQ(me, 1);
  // The added style holds the last index, so one further is out of range.
  EXPECT_EQ(
      DN_GetSegmentLabelSettings(count + 1, &ts, back, &ap, &bp, &dp, &ds, &bf, &du, &me, name),
      -1);
  ASSERT_EQ(DN_RemoveLabelSegmentStyle(count, 1, 0, 0), 0);
  double offset = 0;
  // Removing the style brings the count back to what it was before AddStyle, while the label
  // offset set along with it stays.
  EXPECT_EQ(Styles(&offset), count);
  EXPECT_EQ(offset, 1.5);
}

// Making the label texts of a style is no failure: the export answers 0 whether it keeps the
// style or removes it.
TEST_F(SetTextExports, SegmentLabelsOfAStyleBecomeTexts) {
  for (int p = 1; p <= 3; ++p)
    Point(p, p * 10.0, 0);
  // Three points make two segments, and both get the style. That is where the two texts counted
  // below come from.
  const int32_t pts[3] = {1, 2, 3};
  int32_t set = 0;
  ASSERT_EQ(DN_NewSetRec(0, 0, 3, pts, &set), 0);
  const int32_t codes[10] = {1, 2, 3, 4, 5, 6, 7, 8, 1, 2};
  const int32_t count = AddStyle(0, codes);
  ASSERT_EQ(DN_PutSetLabel(set, 1, 1, 0, 0, 0, count), 0);
  ASSERT_EQ(DN_PutSetLabel(set, 2, 1, 0, 0, 0, count), 0);
  // Taken after the points and the set exist, so the difference counts the new texts alone.
  const int32_t before = Count();
  // make-text without remove: two segments, two texts, the style kept
  EXPECT_EQ(DN_RemoveLabelSegmentStyle(count, 0, 1, 0), 0);
  EXPECT_EQ(Count(), before + 2);
  EXPECT_EQ(Styles(), count + 1);
  int32_t f30, f27, f29, f31, style = -1;
  ASSERT_EQ(DN_GetSetLabel(set, 1, &f30, &f27, &f29, &f31, &style), 0);
  // Turning the label into a text also took the style off the segment. It has to be assigned again
  // before the second call has anything to convert.
  EXPECT_EQ(style, 0);
  // labelled again, then made texts and removed: the style goes
  ASSERT_EQ(DN_PutSetLabel(set, 1, 1, 0, 0, 0, count), 0);
  EXPECT_EQ(DN_RemoveLabelSegmentStyle(count, 1, 1, 0), 0);
  EXPECT_EQ(Styles(), count);
}

TEST_F(SetTextExports, TextSlantAndLeader) {
  int32_t before = Count(), record = 0;
  // An empty text is refused when a record is made, and no record remains. Modifying an existing
  // record with an empty text is accepted further down.
  EXPECT_EQ(DN_NewTextRec(0, 0, 0, 1, 0, 1, 0, 0, 0, -1, 0, 0, 0, 0, 0, 0, "", &record), -1);
  EXPECT_EQ(Count(), before);
  ASSERT_EQ(DN_NewTextRec(5, 6, 0, 2, kPi / 2, 1, -5, 3, 0, -1, 0, 0, 1, 2, 0, 0, "AB", &record),
            0);
  int32_t font, h, v, style, length;
  double x, y, z, height, angle, ratio, slant;
  ASSERT_EQ(DN_GetTextInfo(record, &font, &h, &v, &style, &length, &x, &y, &z, &height, &angle,
                           &ratio, &slant),
            0);
  // A negative slant given to the export comes back with its sign.
  EXPECT_EQ(slant, -5);
  EXPECT_EQ(h, 1);
  EXPECT_EQ(v, 2);
  EXPECT_EQ(style, 3);
  EXPECT_EQ(length, 2);
  EXPECT_NEAR(angle, kPi / 2, 1e-6);
  {
    EngineLock lock;
    auto *t = static_cast<TextBody *>(rec_GetBody(record));
    // Puts 128 into bits 8 to 15 of the word, where the slant lives, and leaves the other bits
    // alone. It must read as 128 and not as -128, so the byte cannot simply be taken as signed.
    t->word = (t->word & ~0xff00u) | (128u << 8);
  }
  ASSERT_EQ(DN_GetTextInfo(record, &font, &h, &v, &style, &length, &x, &y, &z, &height, &angle,
                           &ratio, &slant),
            0);
  EXPECT_EQ(slant, 128);

  char text[16] = {};
  // The buffer is still empty here, so this is the empty-text case; the record stays usable for
  // the next change.
  ASSERT_EQ(DN_ModifyTextRec(record, 1, 2, 3, 4, 0, 1, 10, 0, 0, 2, 0, 0, text), 0);
  char in[] = "XYZ";
  ASSERT_EQ(DN_ModifyTextRec(record, 1, 2, 3, 4, 0, 1, 10, 0, 0, 2, 0, 0, in), 0);
  ASSERT_EQ(DN_GetTextRec(record, sizeof text, &style, &font, &h, &v, &x, &y, &z, &height, &angle,
                          &ratio, &slant, text),
            0);
  EXPECT_STREQ(text, "XYZ");
  EXPECT_EQ(x, 1);
  EXPECT_EQ(height, 4);
  EXPECT_EQ(slant, 10);
  EXPECT_EQ(h, 2);

  // The leader keeps its six values in the stored order; a failure is -1.
  ASSERT_EQ(DN_SetTextLeader(7.5, 8.5, 9.5, record, 1, 2, 3, 4, 0, 0), 0);
  double p1[2], p2[2], value;
  int32_t c[4], r1, r2;
  ASSERT_EQ(DN_GetTextLeader(record, p1, p2, &value, &c[0], &c[1], &c[2], &c[3], &r1, &r2), 0);
  // The codes went in as 1, 2, 3, 4 and come back as 1, 3, 2, 4: the getter returns the middle two
  // in the other order. A caller that copies a leader must swap them.
  EXPECT_EQ(c[0], 1);
  EXPECT_EQ(c[1], 3);
  EXPECT_EQ(c[2], 2);
  EXPECT_EQ(c[3], 4);
  EXPECT_EQ(p1[0], 7.5);
  EXPECT_EQ(value, 9.5);
  // The lambda keeps the point number to itself and returns the record index. That record is valid
  // but is not a text, so the leader call must refuse it.
  const int32_t point = [&] {
    int32_t pt = 0, rec = 0;
    DN_PutPtRec(1, 1, 1, 0, 0, 1, 0, 0, &pt, &rec);
    return rec;
  }();
  EXPECT_EQ(DN_SetTextLeader(1, 2, 3, point, 1, 2, 3, 4, 0, 0), -1);
}

TEST_F(SetTextExports, NewRecordsBelongToTheViewTheyAreMadeIn) {
  int32_t text = 0, pline = 0;
  ASSERT_EQ(DN_NewTextRec(1, 1, 0, 1, 0, 1, 0, 0, 0, -1, 2, 0, 0, 0, 0, 0, "SHEET", &text), 0);
  double pts[4] = {0, 0, 5, 5};
  ASSERT_EQ(DN_NewPlineRec(0, 1, 2, pts, &pline), 0);
  // Each record is paired with the view it was made in: the text was given view 2 as its eleventh
  // argument, the pline view 1 as its second. Different views rule out a fixed default.
  for (auto [record, view] : {std::pair{text, 2}, std::pair{pline, 1}}) {
    int32_t type, layer, colour, linetype, group, pen, v = -1, flags, number;
    ASSERT_EQ(
        DN_GetRecInfo(record, &type, &layer, &colour, &linetype, &group, &pen, &v, &flags, &number),
        0);
    EXPECT_EQ(v, view) << record;
  }
}

TEST_F(SetTextExports, StylesFontsAndDynaviews) {
  int32_t count = 0;
  ASSERT_EQ(DN_GetNumStyles(&count), 0);
  double h, r, s;
  int32_t f, v1, v2, v3, fl;
  char name[16];
  // Indexes start at 0, so the count itself is the first invalid one. The font check below uses
  // the same boundary.
  EXPECT_EQ(DN_GetStyleInfo(count, &h, &r, &s, &fl, &f, &v1, &v2, &v3, name), -1);
  int32_t fonts = 0, symbol = -1, found = -2;
  ASSERT_EQ(DN_GetNumberFonts(&fonts), 0);
  ASSERT_EQ(DN_GetSymbolFontIndex(&symbol), 0);
  EXPECT_EQ(DN_FontFileGetName(fonts, 0, name), -1);
  // The number of loaded fonts is not assumed, so the round trip from index to name and back runs
  // only if there is at least one.
  if (fonts > 0) {
    ASSERT_EQ(DN_FontFileGetName(0, 0, name), 0);
    ASSERT_EQ(DN_FontFileFindIndex(0, name, &found), 0);
    EXPECT_EQ(found, 0);
  }
  // An unknown name is an answer and not an error: the call returns 0 and the index is -1.
  // Starting found at another value shows that it was written.
  ASSERT_EQ(DN_FontFileFindIndex(0, "nosuchfnt", &found), 0);
  EXPECT_EQ(found, -1);

  int32_t pt = 0, rec = 0, dv = 0;
  DN_PutPtRec(1, 1, 1, 0, 0, 1, 0, 0, &pt, &rec);
  ASSERT_EQ(DN_NewDynaview(0, rec, 0, -1, 10, 20, 1, 1, 0.5, &dv), 0);
  // The last argument switches the dynaview off, which the next read reports as on = 0.
  ASSERT_EQ(DN_ModifyDynaview(dv, rec, 10, 20, 1, 1, 0.5, 0), 0);
  int32_t target, on = -1;
  double x, y, size, scale, rotation;
  ASSERT_EQ(DN_GetDynaview(dv, &target, &x, &y, &size, &scale, &rotation, &on), 0);
  EXPECT_EQ(on, 0);
  EXPECT_NEAR(rotation, 0.5, 1e-12);
  int32_t list = -2;
  ASSERT_EQ(DN_GetDynaviewLayerList(dv, &list), 0);
  // A point record exists but is no dynaview, so the call fails.
  EXPECT_EQ(DN_GetDynaviewLayerList(rec, &list), -1);
}

// Builds a block with one 2D line, one entity and one text, then reads each kind at its last valid
// index and one past it.
TEST_F(SetTextExports, EmbeddedBlockAccessorsStopAtTheirCounts) {
  {
    EngineLock lock;
    int32_t error = 0;
    // The definition must be opened before parts are added and closed after them. The base point
    // (100, 200) is taken off the parts: the line's end (110, 210) reads back as (10, 10).
    blocks_BeginDefinition("TREE", "a tree", 100, 200, 0);
    blocks_DefinitionAddLine(100, 200, 110, 210);
    blocks_WriteLine(100, 200, 0, 105, 200, 0, 0, 3, 0, &error);
    blocks_PutText("OAK", 0, 2, 0, 1, 0, 101, 202, 0, 1.5, 1, 0, 90, 0, &error);
    // Success is 1 here, unlike the exports, which return 0.
    ASSERT_EQ(blocks_EndDefinition(&error), 1);
  }
  int32_t defs = 0;
  ASSERT_EQ(DN_NumBlockDefinitions(&defs), 0);
  ASSERT_EQ(defs, 1);
  char name[64], desc[64];
  int32_t fromFile, view, lines, entities, texts, inserts;
  ASSERT_EQ(DN_GetBlockDefinitionInfo(0, name, desc, &fromFile, &view, &lines, &entities, &texts,
                                      &inserts),
            0);
  EXPECT_STREQ(name, "TREE");
  EXPECT_EQ(lines, 1);
  EXPECT_EQ(entities, 1);
  EXPECT_EQ(texts, 1);
  EXPECT_EQ(DN_GetBlockDefinitionInfo(1, name, desc, &fromFile, &view, &lines, &entities, &texts,
                                      &inserts),
            -1);
  double x1, y1, x2, y2;
  ASSERT_EQ(DN_BlockGetEmbedded2DLineInfo(0, 0, &x1, &y1, &x2, &y2), 0);
  EXPECT_EQ(x2, 10);
  EXPECT_EQ(y2, 10);
  EXPECT_EQ(DN_BlockGetEmbedded2DLineInfo(0, 1, &x1, &y1, &x2, &y2), -1);
  int32_t code, layer, pen, lt, kind, nv;
  ASSERT_EQ(DN_BlockGetEmbeddedLineInfo(0, 0, &code, &layer, &pen, &lt, &kind, &nv), 0);
  EXPECT_EQ(code, 999);
  EXPECT_EQ(pen, 3);
  EXPECT_EQ(nv, 2);
  // The counts reported by the earlier calls serve as indexes, and each is one past the end, as is
  // nv for the vertices below.
  EXPECT_EQ(DN_BlockGetEmbeddedLineInfo(0, entities, &code, &layer, &pen, &lt, &kind, &nv), -1);
  double x, y, z;
  int32_t number;
  // Vertex 1 is the second one, as vertices count from 0: 105 - 100 = 5.
  ASSERT_EQ(DN_BlockGetEmbeddedLineVertInfo(0, 0, 1, &x, &y, &z, &kind, &number), 0);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(DN_BlockGetEmbeddedLineVertInfo(0, 0, nv, &x, &y, &z, &kind, &number), -1);
  // The buffer starts as zeros because the export writes just the two characters asked for; the
  // zero after them ends the string. Length still gives the full 3 of "OAK".
  char text[8] = {};
  double height, ratio, slant, angle;
  int32_t font, angleKind, length, h, v;
  ASSERT_EQ(DN_BlockGetEmbeddedTextInfo(0, 0, 2, &x, &y, &z, &height, &ratio, &slant, &angle,
                                        &layer, &pen, &code, &font, &angleKind, &length, &h, &v,
                                        text),
            0);
  EXPECT_STREQ(text, "OA"); // two characters, no terminator of its own
  EXPECT_EQ(length, 3);
  EXPECT_EQ(code, 4);
  // The text was defined with 90 degrees, and the export answers in radians.
  EXPECT_NEAR(angle, kPi / 2, 1e-12);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(DN_BlockGetEmbeddedTextInfo(0, 1, 2, &x, &y, &z, &height, &ratio, &slant, &angle,
                                        &layer, &pen, &code, &font, &angleKind, &length, &h, &v,
                                        text),
            -1);
  double sx, sy, sz, r1, r2, r3;
  int32_t w1, w2;
  // The definition holds no inserts, so even index 0 is out of range.
  EXPECT_EQ(DN_BlockGetEmbeddedBlockInfo(0, 0, &x, &y, &z, &sx, &sy, &sz, &r1, &r2, &r3, &code,
                                         &layer, &pen, &w1, &w2, name),
            -1);

  // An insert of it, rotations through radians.
  int32_t insert = 0;
  ASSERT_EQ(
      DN_NewBlockInsert(0, "TREE", 0, 5, 0, 0, 0, 0, 0, 1, 2, 3, 1, 1, 1, kPi / 2, 0, 0, &insert),
      0);
  int32_t f1, f2, f3, f4, anchor;
  ASSERT_EQ(DN_GetBlockInsert(insert, name, &f1, &f2, &f3, &f4, &anchor, &x, &y, &z, &sx, &sy, &sz,
                              &r1, &r2, &r3),
            0);
  EXPECT_STREQ(name, "TREE");
  EXPECT_NEAR(r1, kPi / 2, 1e-12);
  EXPECT_EQ(x, 1);

  // A name that no definition and no block file has: no record.
  int32_t before = 0;
  ASSERT_EQ(DN_GetObjectCount(&before), 0);
  // Starts at 7 to show that a failed insert sets the output to 0 and does not leave an old record
  // index in it.
  int32_t none = 7;
  EXPECT_EQ(
      DN_NewBlockInsert(0, "NOSUCH", 0, 5, 0, 0, 0, 0, 0, 1, 2, 3, 1, 1, 1, 0, 0, 0, &none), -1);
  EXPECT_EQ(none, 0);
  int32_t after = 0;
  ASSERT_EQ(DN_GetObjectCount(&after), 0);
  EXPECT_EQ(after, before);
}

} // namespace
