/*
 * Builds horizontal and vertical alignments from small row lists and compares the segments,
 * stations and messages with values worked out from plane geometry. FillHal turns points into
 * rows, tk3d_BuildAlignment turns rows into a chain of nodes, and Segments reads that chain back
 * as one value per segment. The validator and the tangency check work on the same rows and report
 * through locals.messages, so tests look at that list after the call. Points are written northing
 * first, while curvePoint and computed positions use x for easting and y for northing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "alignment.h"
#include "pages.h"

namespace {

using namespace trackel3d;

// A radius or A value belongs to the row where its segment starts: {0, 100, 100} followed by
// {-100, 200} is an arc of radius 100 from (100, 0) to (200, -100) in x, y. A point with neither
// starts a straight line.
struct HalPoint {
  double northing, easting;
  double radius = kUnset;
  double a = kUnset;
  double station = kUnset;
};

// A horizontal rows list of the points and the trailing row.
void FillHal(RowList& rows, const std::vector<HalPoint>& points) {
  rows.Clear();
  for (const HalPoint& p : points) {
    Tk3dHalRow row;
    row.station = p.station;
    row.northing = p.northing;
    row.easting = p.easting;
    row.radius = p.radius;
    row.aParameter = p.a;
    const bool r = !IsUnset(p.radius), s = !IsUnset(p.a);
    // A radius counts 1 and an A value 2, so a row with neither gets 0 and a row with both gets 3.
    row.type = static_cast<int16_t>(s ? (r ? 3 : 2) : (r ? 1 : 0));
    rows.Append(1, sizeof row, &row);
  }
  const Tk3dHalRow blank;
  // Appended with 0 where the points use 1, yet Count() includes it: three points make a count of
  // 4.
  rows.Append(0, sizeof blank, &blank);
}

std::vector<WendrelSegment> Segments(Wendrel* w) {
  std::vector<WendrelSegment> out;
  // A segment needs a node and its successor, so the last node only ends the chain: four points
  // give three segments, and an empty chain gives none.
  for (WendrelNode* node = w->first; node && node->next; node = node->next) {
    WendrelSegment s{};
    WDRL_GetSegmentWendrel(w, node, &s);
    out.push_back(s);
  }
  return out;
}

class AlignmentTest : public ::testing::Test {
 protected:
  AlignmentTest() {
    tk3d_FillDefaults(locals);
    tk3d_InitViews(locals, {});
  }
  RowList& HalRows() { return locals.views[kViewHal].rows; }
  Tk3dLocals locals;
};

TEST_F(AlignmentTest, ARadiusOf100TurnsRightAndMinus100Left) {
  struct Case {
    double radius;
    double endNorthing;  // a quarter circle from (100, 0) heading east
    int direction;
    double centreY;
  };
  const Case cases[] = {{100, -100, 1, -100}, {-100, 100, -1, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.radius);
    // The last point continues in the direction a quarter turn from east leaves in, for example
    // due south from (200, -100) to (200, -200), so both joints are tangent.
    FillHal(HalRows(), {{0, 0}, {0, 100, c.radius}, {c.endNorthing, 200}, {c.endNorthing * 2, 200}});
    OwnedWendrel w;
    double first = 1.0;
    ASSERT_EQ(tk3d_BuildAlignment(HalRows(), w.get(), &first, kHorizontalAlignment), 1);
    const auto segments = Segments(w.get());
    ASSERT_EQ(segments.size(), 3u);
    EXPECT_EQ(segments[0].segmentClass, WDRL_CLASS_LINE);
    EXPECT_EQ(segments[1].segmentClass, WDRL_CLASS_ARC);
    EXPECT_EQ(segments[1].direction, c.direction);
    EXPECT_NEAR(segments[1].curvePoint.x, 100.0, 1e-9);
    EXPECT_NEAR(segments[1].curvePoint.y, c.centreY, 1e-9);
    // A quarter of the circumference, 2 * pi * 100 / 4, about 157.08.
    EXPECT_NEAR(segments[1].length, 50 * M_PI, 1e-6);
    EXPECT_EQ(segments[2].segmentClass, WDRL_CLASS_LINE);
    EXPECT_EQ(tk3d_CheckHalTangency(locals, HalRows()), 0) << "tangent throughout";
  }
}

TEST_F(AlignmentTest, TheValidatorsLineFollowsTheLastArc) {
  // Only the first row has a station, and the last point ends an arc with no line after it. The
  // validator has to supply both the later stations and the closing line.
  FillHal(HalRows(), {{0, 0, kUnset, kUnset, 0.0}, {0, 100, 100}, {-100, 200}});
  EXPECT_EQ(tk3d_HalValidate(locals, 0), 1);
  ASSERT_EQ(HalRows().Count(), 5) << "a 0.001 line appended before the trailing row";
  Tk3dHalRow added;
  ASSERT_TRUE(ReadRecordAt(HalRows(), 3, added));
  EXPECT_NEAR(added.northing, -100.001, 1e-9) << "away from zero";
  EXPECT_EQ(added.easting, 200.0);
  ASSERT_EQ(locals.messages.items.size(), 1u);
  EXPECT_EQ(locals.messages.items[0].code, 6);
  // The low 24 bits hold the zero-based row, here the arc's end point.
  EXPECT_EQ(locals.messages.items[0].rowWord & 0xffffff, 2u);
  OwnedWendrel w;
  ASSERT_EQ(tk3d_BuildAlignment(HalRows(), w.get(), nullptr, kHorizontalAlignment), 1);
  const auto segments = Segments(w.get());
  ASSERT_EQ(segments.size(), 3u);
  EXPECT_EQ(segments[1].segmentClass, WDRL_CLASS_ARC);
  EXPECT_NEAR(segments[2].length, 0.001, 1e-9);
  // Stations follow the lengths: 100, then the quarter circle.
  Tk3dHalRow end;
  ASSERT_TRUE(ReadRecordAt(HalRows(), 2, end));
  EXPECT_NEAR(end.station, 100 + 50 * M_PI, 1e-6);
  EXPECT_EQ(locals.halLowStation, 0.0);
  EXPECT_NEAR(locals.halHighStation, 100 + 50 * M_PI + 0.001, 1e-6);
}

TEST_F(AlignmentTest, ASpiralOfA50BeforeAnArcOf250IsTenLong) {
  // For a clothoid A * A = R * L, and R comes from the row after the spiral: 50 * 50 / 250 = 10.
  FillHal(HalRows(), {{0, 0}, {0, 100, kUnset, 50}, {0, 110, 250}, {-250, 360}, {-500, 360}});
  OwnedWendrel w;
  ASSERT_EQ(tk3d_BuildAlignment(HalRows(), w.get(), nullptr, kHorizontalAlignment), 1);
  const auto segments = Segments(w.get());
  ASSERT_EQ(segments.size(), 4u);
  EXPECT_EQ(segments[1].segmentClass, WDRL_CLASS_SPIRAL);
  EXPECT_NEAR(segments[1].length, 10.0, 1e-9);
  EXPECT_EQ(segments[2].segmentClass, WDRL_CLASS_ARC);
}

TEST_F(AlignmentTest, AParabolaFrom100To300HasItsPiAt200OnTheIncomingGrade) {
  RowList& rows = locals.views[kViewVal].rows;
  rows.Clear();
  auto add = [&](double station, double elevation, double parabola, int16_t type) {
    Tk3dValRow row;
    row.station = station;
    row.elevation = elevation;
    row.parabola = parabola;
    // The same slope as the grade between the first two rows, (12 - 10) / 100, so the curve's PI
    // has the same elevation whether the grade comes from the line before it or from its own row.
    row.slope = 0.02;
    row.type = type;
    rows.Append(1, sizeof row, &row);
  };
  add(0, 10, kUnset, 7);
  add(100, 12, 0.0001, 9);
  add(300, 13, kUnset, 7);
  const Tk3dValRow blank;
  rows.Append(0, sizeof blank, &blank);
  OwnedWendrel w;
  ASSERT_EQ(tk3d_BuildAlignment(rows, w.get(), nullptr, kVerticalAlignment), 1);
  const auto segments = Segments(w.get());
  ASSERT_EQ(segments.size(), 2u);
  EXPECT_EQ(segments[1].segmentClass, WDRL_CLASS_PARABOLA);
  // The PI lies halfway between stations 100 and 300. Carrying the incoming grade of 0.02 on from
  // elevation 12 over 100 gives 12 + 2 = 14.
  EXPECT_NEAR(segments[1].curvePoint.x, 200.0, 1e-9);
  EXPECT_NEAR(segments[1].curvePoint.y, 14.0, 1e-9);
  EXPECT_NEAR(segments[1].value1, 100.0, 1e-9);
  EXPECT_NEAR(segments[1].value2, 100.0, 1e-9);

  // A curve on the first row: its own slope is the incoming grade.
  rows.GoTo(0);
  // Removing the line's row leaves the parabola's start and its end point, so there is one segment
  // and no earlier row to take a grade from.
  rows.Delete();
  OwnedWendrel first;
  ASSERT_EQ(tk3d_BuildAlignment(rows, first.get(), nullptr, kVerticalAlignment), 1);
  const auto alone = Segments(first.get());
  ASSERT_EQ(alone.size(), 1u);
  EXPECT_NEAR(alone[0].curvePoint.y, 12 + 0.02 * 100, 1e-9);
}

TEST_F(AlignmentTest, AKinkOfAThousandthOfARadianGivesOneWarningOnItsRow) {
  // The chord of a tangent right-hand quarter arc leaves 45 degrees below east. Turning it by
  // 0.001 turns the whole arc, so it starts 0.001 radians off the incoming line.
  const double phi = M_PI / 2, theta = -M_PI / 4 + 0.001, chord = 200 * std::sin(phi / 2);
  const double ex = 100 + chord * std::cos(theta), ey = chord * std::sin(theta);
  // The arc leaves at the chord's direction less half its angle. The last line follows that
  // direction, so the second joint stays tangent and only row 1 has a kink.
  const double out = theta - phi / 2;
  FillHal(HalRows(), {{0, 0}, {0, 100, 100}, {ey, ex}, {ey + 100 * std::sin(out), ex + 100 * std::cos(out)}});
  EXPECT_EQ(tk3d_CheckHalTangency(locals, HalRows()), 1);
  ASSERT_EQ(locals.messages.items.size(), 1u);
  // Severity 0 is the warning; the errors expected in the tests below carry 1.
  EXPECT_EQ(locals.messages.items[0].severity, 0);
  EXPECT_EQ(locals.messages.items[0].code, 1);
  EXPECT_EQ(locals.messages.items[0].rowWord, tk3d_RowWord(1, 1));
}

TEST_F(AlignmentTest, LinesMeetTangentlyAtAnyAngleAndBuildsStartAtTheFirstRow) {
  FillHal(HalRows(), {{0, 0}, {0, 100}, {100, 100}, {100, 200}});
  // Leaves the list's position in the middle; the build must still return all four nodes rather
  // than start at row 2.
  HalRows().GoTo(2);
  OwnedWendrel w;
  ASSERT_EQ(tk3d_BuildAlignment(HalRows(), w.get(), nullptr, kHorizontalAlignment), 1);
  EXPECT_EQ(w.get()->count, 4);
  EXPECT_EQ(tk3d_CheckHalTangency(locals, HalRows()), 0);
}

TEST_F(AlignmentTest, NoUsableRowsOrAnArcThatCannotReachItsPoint) {
  FillHal(HalRows(), {});
  EXPECT_EQ(tk3d_BuildAlignment(HalRows(), nullptr, nullptr, kHorizontalAlignment), 0);
  EXPECT_EQ(tk3d_CheckHalTangency(locals, HalRows()), 1);
  EXPECT_EQ(locals.messages.items.back().code, 9);
  EXPECT_EQ(locals.messages.items.back().severity, 1);

  // A radius of 10 over a chord of 100: no arc, nothing built.
  FillHal(HalRows(), {{0, 0}, {0, 100, 10}, {0, 200}, {0, 300}});
  EXPECT_EQ(tk3d_BuildAlignment(HalRows(), nullptr, nullptr, kHorizontalAlignment), 0);
}

TEST_F(AlignmentTest, AnArcTooShortForItsChordIsError2AndStoresNoNaN) {
  // An arc's chord is at most twice its radius, 20 here against 100. The half angle would be
  // asin(50 / 10), which is NaN, so the stored lengths and stations are checked for it.
  FillHal(HalRows(), {{0, 0, kUnset, kUnset, 0.0}, {0, 100, 10}, {0, 200}, {0, 300}});
  EXPECT_EQ(tk3d_HalValidate(locals, 1), 0);
  ASSERT_FALSE(locals.messages.items.empty());
  EXPECT_EQ(locals.messages.items.back().code, 2);
  EXPECT_EQ(locals.messages.items.back().severity, 1);
  EXPECT_EQ(locals.messages.items.back().rowWord & 0xffffff, 1u);
  for (int i = 0; i < HalRows().Count(); ++i) {
    Tk3dHalRow row;
    ASSERT_TRUE(ReadRecordAt(HalRows(), i, row));
    for (double v : {row.station, row.segmentLength}) EXPECT_FALSE(std::isnan(v)) << i;
  }
}

TEST_F(AlignmentTest, APointAlongTheAlignment) {
  FillHal(HalRows(), {{0, 0}, {0, 100}});
  OwnedWendrel w;
  ASSERT_EQ(tk3d_BuildAlignment(HalRows(), w.get(), nullptr, kHorizontalAlignment), 1);
  double x = 0, y = 0;
  // The distance is signed and a radius of 0 means a straight path: -0.001 from x = 50 on the
  // eastward line gives 49.999.
  ASSERT_EQ(tk3d_PointAlongAlignment(w.get(), 50, 0, -0.001, 0, &x, &y), 1);
  EXPECT_NEAR(x, 49.999, 1e-12);
  EXPECT_NEAR(y, 0.0, 1e-12);
  ASSERT_EQ(tk3d_PointAlongAlignment(w.get(), 50, 0, 0.001, 0, &x, &y), 1);
  EXPECT_NEAR(x, 50.001, 1e-12);
  // On the arc of radius 100 that leaves (50, 0) turning right: 1 along it.
  ASSERT_EQ(tk3d_PointAlongAlignment(w.get(), 50, 0, 1.0, 100, &x, &y), 1);
  EXPECT_NEAR(x, 50 + 100 * std::sin(0.01), 1e-9);
  EXPECT_NEAR(y, -100 + 100 * std::cos(0.01), 1e-9);
  // Independent of the angle: the point must keep the radius from the centre at (50, -100).
  EXPECT_NEAR(std::hypot(x - 50, y + 100), 100.0, 1e-9);
}

}  // namespace
