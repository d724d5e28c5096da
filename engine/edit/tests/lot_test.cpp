// Subdivision lots worked out by hand: a 200 x 50 block cut into lots of 1000 (side lines 20
// apart), an annular block behind an arc frontage of radius 150 (radial side lines, lots of
// angle 1000 / 8750), the working boundary, setback records, the modes and undo.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/records/sets.h"
#include "corvex.h"
#include "edit/area.h"
#include "edit/lot.h"
#include "edit/tests/edit_project.h"
#include "testing/engine_fixture.h"
#include "testing/fake_host.h"

using namespace corvex;
using namespace editrecs;
using corvex::testing::FakeHost;

namespace {

constexpr double kPi = 3.14159265358979323846;

std::vector<int32_t> Values(int32_t set) {
  std::vector<int32_t> out;
  auto *b = static_cast<SetBody *>(rec_GetBody(set));
  for (int i = 0; i < b->h.count; ++i)
    out.push_back(dntype_SetElemValue(b->Elements()[i]));
  return out;
}

double AreaOf(int32_t record) {
  double length = 0, area = 0, cx = 0, cy = 0;
  EXPECT_EQ(DN_RecArea(record, &length, &area, &cx, &cy), 0);
  return area;
}

std::vector<int32_t> LivePoints() {
  std::vector<int32_t> out;
  for (int32_t n = 1; n <= 5000; ++n)
    if (dntype_PtExists(n))
      out.push_back(n);
  return out;
}

std::vector<int32_t> LiveRecords() {
  std::vector<int32_t> out;
  for (int32_t r = 1; r <= rec_HighWater(); ++r)
    if (Live(r))
      out.push_back(r);
  return out;
}

struct Defaults {
  double lotArea = 1000, minFrontage = 10, minRearWidth = 0, curveRadiusLimit = 0;
  double frontStraight = 0, widthStraight = 0, frontLarge = 0, widthLarge = 0;
  double frontSmall = 0, widthSmall = 0, rearSetback = 0, buildingWidth = 0, depth = 0;
  int32_t square = 1, output = 0, newLineOnly = 0;
  void Store() const {
    lot_SetDefaults(lotArea, minFrontage, minRearWidth, curveRadiusLimit, frontStraight,
                    widthStraight, frontLarge, widthLarge, frontSmall, widthSmall, rearSetback,
                    buildingWidth, depth, square, output, newLineOnly);
  }
};

class Lots : public ::testing::Test {
protected:
  void SetUp() override {
    FakeHost::Get().Reset();
    ASSERT_EQ(lot_Init(&layout_, &history_), 0);
  }
  void TearDown() override { lot_Delete(layout_, history_); }

  // The 200 x 50 block: frontage 1 -> 2 along y = 0, the other sides 1 -> 4 -> 3 -> 2.
  void Rectangle(double length = 200) {
    Point(1, 0, 0);
    Point(2, length, 0);
    Point(3, length, 50);
    Point(4, 0, 50);
    frontage_ = Set({1, 2});
    rest_ = Set({1, 4, 3, 2});
    int32_t error = 0;
    ASSERT_EQ(lot_SetBoundary(layout_, frontage_, 1, rest_, 1, 0, 10, 0, &error), 0);
    ASSERT_EQ(error, 0);
  }

  // Frontage: the arc of radius 150 about the origin from (150, 0) to (0, 150); the block is
  // the ring sector out to radius 200. A lot of angle t has area (200² - 150²) / 2 · t.
  void ArcBlock() {
    Point(1, 150, 0);
    Point(2, 0, 0);
    Point(3, 0, 150);
    Point(4, 200, 0);
    Point(5, 0, 200);
    frontage_ = Set({1, -2, 3});
    rest_ = Set({1, 4, -2, 5, 3});
    int32_t error = 0;
    ASSERT_EQ(lot_SetBoundary(layout_, frontage_, 1, rest_, 1, 170, 0, 0, &error), 0);
  }

  int Request(int mode, double x, double y, int32_t count = 1, double x2 = 0, double y2 = 0,
              double bearing = 0) {
    count_ = count;
    error_ = 0;
    return lot_PredArea(x, y, x2, y2, bearing, out_, mode, 0, &count_, layout_, history_,
                        &error_);
  }

  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (const auto &m : FakeHost::Get().dataMessages)
      if (m.first == -1 && m.second)
        out.emplace_back(static_cast<const char *>(m.second));
    return out;
  }
  bool Heard(const std::string &text) const {
    auto m = Messages();
    return std::find(m.begin(), m.end(), text) != m.end();
  }

  // Lot sets: the sets made after the layout's own.
  std::vector<int32_t> LotSets() const {
    std::vector<int32_t> out;
    for (int32_t r : LiveOfType(SET))
      if (r != frontage_ && r != rest_ && r != layout_->workingSet && Values(r).size() > 2)
        out.push_back(r);
    return out;
  }

  LotLayout *layout_ = nullptr;
  LotHistory *history_ = nullptr;
  int32_t frontage_ = 0, rest_ = 0;
  int32_t count_ = 0, error_ = 0;
  double out_[6] = {};
  corvex::testing::CurrentProject project_;
};

// ---- Working boundary

TEST_F(Lots, BoundaryEndingOnTheFrontageJoinsThereWithoutANewPoint) {
  Rectangle();
  EXPECT_EQ(Values(layout_->workingSet), (std::vector<int32_t>{1, 4, 3, 2}));
  EXPECT_EQ(LivePoints().size(), 4u);
  EXPECT_DOUBLE_EQ(layout_->outline[0].x, 0);
  EXPECT_DOUBLE_EQ(layout_->outline[0].y, 0);
}

TEST_F(Lots, APickOnTheOtherSideWalksTheOtherWay) {
  Point(1, 0, 0);
  Point(2, 200, 0);
  Point(5, 50, -20);
  Point(6, 50, 70);
  const int32_t f = Set({1, 2}), b = Set({5, 6});
  int32_t error = 0;
  ASSERT_EQ(lot_SetBoundary(layout_, f, 1, b, 1, 50, 30, 0, &error), 0);
  std::vector<int32_t> up = Values(layout_->workingSet);
  ASSERT_EQ(up.size(), 2u);
  EXPECT_EQ(up[1], 6);
  EXPECT_NEAR(PointXy(up[0]).x, 50, 1e-9); // the meeting point made on the frontage
  EXPECT_NEAR(PointXy(up[0]).y, 0, 1e-9);

  LotLayout *other = nullptr;
  LotHistory *otherHistory = nullptr;
  ASSERT_EQ(lot_Init(&other, &otherHistory), 0);
  ASSERT_EQ(lot_SetBoundary(other, f, 1, b, 1, 50, -10, 0, &error), 0);
  std::vector<int32_t> down = Values(other->workingSet);
  EXPECT_EQ(down, (std::vector<int32_t>{up[0], 5})); // the meeting point is found again
  lot_Delete(other, otherHistory);
}

TEST_F(Lots, ABoundaryThatMissesLeavesTheWorkingSetAsItWas) {
  Point(1, 0, 0);
  Point(2, 200, 0);
  Point(3, 0, 50);
  Point(4, 200, 50);
  Point(7, 300, 100);
  Point(8, 300, 200);
  Point(9, 150, 50);
  Point(10, 150, -10);
  const int32_t f = Set({1, 2}), side = Set({1, 3, 4});
  int32_t error = 0;
  ASSERT_EQ(lot_SetBoundary(layout_, f, 1, side, 1, 0, 10, 0, &error), 0);
  const std::vector<int32_t> before = Values(layout_->workingSet);
  FakeHost::Get().Reset();
  EXPECT_EQ(lot_SetBoundary(layout_, f, 1, Set({7, 8}), 1, 300, 150, 0, &error), -1);
  EXPECT_TRUE(Heard(" ** Segments do not intersect"));
  EXPECT_EQ(Values(layout_->workingSet), before);
  EXPECT_EQ(lot_SetBoundary(layout_, f, 1, layout_->workingSet, 1, 0, 10, 0, &error), -1);
  EXPECT_TRUE(Heard(" ** Same set ???"));
  EXPECT_EQ(Values(layout_->workingSet), before);

  // A set that crosses the rear line at x = 120 extends it: cut back there and walked down.
  Point(11, 120, 60);
  Point(12, 120, 0);
  ASSERT_EQ(lot_SetBoundary(layout_, f, 1, Set({11, 12}), 1, 120, 10, 0, &error), 0);
  std::vector<int32_t> now = Values(layout_->workingSet);
  ASSERT_EQ(now.size(), 4u);
  EXPECT_EQ(now[0], 1);
  EXPECT_EQ(now[1], 3);
  EXPECT_NEAR(PointXy(now[2]).x, 120, 1e-9);
  EXPECT_NEAR(PointXy(now[2]).y, 50, 1e-9);
  EXPECT_EQ(now[3], 12);
  (void)error;
}

// ---- Straight frontage

TEST_F(Lots, FiveLotsOfAThousandStandTwentyApart) {
  Rectangle();
  Defaults{}.Store();
  ASSERT_EQ(Request(4, 5, 1, 5), 1);
  EXPECT_EQ(count_, 5);
  EXPECT_EQ(error_, 0);
  const std::vector<int32_t> lots = LotSets();
  ASSERT_EQ(lots.size(), 5u);
  double previous = 0;
  for (std::size_t i = 0; i < lots.size(); ++i) {
    const double area = AreaOf(lots[i]);
    EXPECT_GE(area, 1000);
    EXPECT_LT(area, 1000.01);
    // The new side line: the lot's largest x on the frontage and at the rear.
    double front = 0, rear = 0;
    for (int32_t v : Values(lots[i])) {
      const GEO_Point p = PointXy(v);
      (p.y < 1 ? front : rear) = std::max(p.y < 1 ? front : rear, p.x);
    }
    EXPECT_NEAR(front, rear, 1e-9); // square to the frontage
    EXPECT_NEAR(front - previous, 20, 0.0002) << "lot " << i + 1;
    previous = front;
  }
  // Neighbours share their side-line points: no two points lie within 0.0001.
  const std::vector<int32_t> points = LivePoints();
  EXPECT_EQ(points.size(), 4u + 10u);
  for (std::size_t i = 0; i < points.size(); ++i)
    for (std::size_t j = i + 1; j < points.size(); ++j) {
      const GEO_Point a = PointXy(points[i]), b = PointXy(points[j]);
      EXPECT_FALSE(std::fabs(a.x - b.x) <= 0.0001 && std::fabs(a.y - b.y) <= 0.0001);
    }
  // The second lot starts with the first lot's new corners.
  const std::vector<int32_t> first = Values(lots[0]), second = Values(lots[1]);
  EXPECT_EQ(second.front(), first[first.size() - 2]);
  EXPECT_EQ(second[1], first[first.size() - 3]);
}

TEST_F(Lots, AskingForMoreLotsThanTheBlockHoldsMakesWhatFits) {
  Rectangle();
  Defaults{}.Store();
  ASSERT_EQ(Request(4, 5, 1, 20), 1);
  EXPECT_GE(count_, 9);
  EXPECT_LE(count_, 10);
  EXPECT_EQ(LotSets().size(), static_cast<std::size_t>(count_));
  EXPECT_FALSE(Messages().empty());
  for (int32_t lot : LotSets()) {
    EXPECT_GE(AreaOf(lot), 1000);
    EXPECT_LT(AreaOf(lot), 1000.01);
  }
}

TEST_F(Lots, ZeroLotAreaCutsAtTheGivenPoint) {
  Rectangle();
  Defaults d;
  d.lotArea = 0;
  d.Store();
  ASSERT_NE(Request(3, 37, 1), 0);
  EXPECT_NEAR(out_[0], 37 * 50, 1e-6);
  EXPECT_NEAR(out_[1], 37, 1e-9);
  EXPECT_NEAR(out_[5], 37, 1e-9);
}

TEST_F(Lots, SideLineAtTheBearingOfModeOne) {
  Rectangle();
  Defaults{}.Store();
  int32_t made = 0, error = 0;
  double o[6];
  // 60 degrees counter-clockwise from +x is azimuth 30.
  ASSERT_EQ(DN_PredArea(5, 1, 0, 0, kPi / 3, layout_, history_, 1, 0, 0, 0, 0, 1, &o[0], &o[1],
                        &o[2], &o[3], &o[4], &o[5], &made, &error),
            0);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(made, 1);
  EXPECT_NEAR(layout_->sideBearing, 30, 1e-9);
  const std::vector<int32_t> lot = Values(LotSets().at(0));
  // The rear corner lies 50 tan 30 further on. A frontage of 10 already gives
  // 50 * (10 + 10 + 50 tan 30) / 2 = 1221.69: the minimum frontage holds the corner at 10.
  const GEO_Point p = PointXy(lot[lot.size() - 2]), r = PointXy(lot[lot.size() - 3]);
  const double run = 50 * std::tan(kPi / 6);
  EXPECT_NEAR(p.x, 10, 0.01);
  EXPECT_NEAR(r.x - p.x, run, 1e-6);
  EXPECT_NEAR(r.y, 50, 1e-9);
  EXPECT_NEAR(o[0], 25 * (2 * p.x + run), 1e-6);
  EXPECT_GE(o[1], 10);
}

TEST_F(Lots, LotsRunTheOtherWayFromTheFarEnd) {
  Point(1, 0, 0);
  Point(2, 200, 0);
  Point(3, 200, 50);
  Point(4, 0, 50);
  frontage_ = Set({1, 2});
  rest_ = Set({2, 3, 4, 1});
  int32_t error = 0;
  ASSERT_EQ(lot_SetBoundary(layout_, frontage_, 1, rest_, 1, 200, 10, 0, &error), 0);
  Defaults{}.Store();
  ASSERT_EQ(Request(4, 195, 1, 3), 1);
  EXPECT_EQ(count_, 3);
  EXPECT_EQ(layout_->direction, -1);
  const std::vector<int32_t> lots = LotSets();
  ASSERT_EQ(lots.size(), 3u);
  for (std::size_t i = 0; i < lots.size(); ++i) {
    const double area = AreaOf(lots[i]);
    EXPECT_GE(area, 1000);
    EXPECT_LT(area, 1000.01);
    const std::vector<int32_t> v = Values(lots[i]);
    EXPECT_NEAR(PointXy(v[v.size() - 2]).x, 200 - 20.0 * static_cast<double>(i + 1),
                0.0002 * static_cast<double>(i + 1));
  }
}

TEST_F(Lots, OnlyTheNewSideLineIsDrawnWhenAsked) {
  Rectangle();
  Defaults d;
  d.newLineOnly = 1;
  d.Store();
  ASSERT_EQ(Request(4, 5, 1, 2), 1);
  const int32_t second = LotSets().at(1);
  auto *body = static_cast<SetBody *>(rec_GetBody(second));
  std::vector<int> drawn;
  for (int k = 0; k < body->h.count; ++k)
    drawn.push_back((body->Elements()[k] & kElemInsertedBit) ? 1 : 0);
  // P1, R1, R2, P2, P1: the side line from R2 and the last entry keep their flags.
  EXPECT_EQ(drawn, (std::vector<int>{0, 0, 1, 0, 1}));
}

TEST_F(Lots, BoundaryExportReportsAndRefuses) {
  Point(1, 0, 0);
  Point(2, 200, 0);
  Point(3, 0, 50);
  const int32_t f = Set({1, 2}), b = Set({1, 3});
  int32_t error = -1;
  EXPECT_EQ(DN_PredAreaBndry(0, 10, layout_, f, 1, b, 1, 0, 0, &error), 0);
  EXPECT_EQ(error, 0);
  bool reported = false;
  for (const auto &e : FakeHost::Get().errors)
    reported = reported || (e.module == "dn_utl" && e.code == 0);
  EXPECT_TRUE(reported);
  EXPECT_EQ(DN_PredAreaBndry(0, 10, layout_, f, 1, f, 1, 0, 0, &error), -1);
  EXPECT_EQ(DN_PredAreaBndry(0, 10, nullptr, f, 1, b, 1, 0, 0, &error), -1);
}

// ---- Arc frontage

TEST_F(Lots, LotsBehindAnArcFrontageHaveRadialSideLines) {
  ArcBlock();
  Defaults{}.Store();
  ASSERT_EQ(Request(4, 170, 5, 5), 1);
  EXPECT_EQ(count_, 5);
  const double angle = 1000.0 / 8750.0;
  const std::vector<int32_t> lots = LotSets();
  ASSERT_EQ(lots.size(), 5u);
  for (std::size_t i = 0; i < lots.size(); ++i) {
    const double area = AreaOf(lots[i]);
    EXPECT_GE(area, 1000);
    EXPECT_LT(area, 1000.01);
    // The new side line: from a point at radius 200 to one at radius 150 on the same ray.
    std::vector<int32_t> v = Values(lots[i]);
    GEO_Point front{}, rear{};
    bool found = false;
    for (std::size_t k = 1; k < v.size(); ++k) {
      const GEO_Point a = PointXy(std::abs(v[k - 1])), b = PointXy(std::abs(v[k]));
      if (v[k - 1] > 0 && v[k] > 0 && std::fabs(std::hypot(a.x, a.y) - 200) < 1e-6 &&
          std::fabs(std::hypot(b.x, b.y) - 150) < 1e-6) {
        rear = a;
        front = b;
        found = true;
      }
    }
    ASSERT_TRUE(found) << "lot " << i + 1;
    EXPECT_NEAR(std::atan2(front.y, front.x), std::atan2(rear.y, rear.x), 1e-9);
    // Each lot holds [1000, 1000.01): its angle is at most 1.2e-6 more than 1000 / 8750.
    const double at = std::atan2(front.y, front.x), lots = static_cast<double>(i + 1);
    EXPECT_GE(at, angle * lots - 1e-9);
    EXPECT_LE(at, angle * lots + 1.2e-6 * lots);
  }
}

TEST_F(Lots, FrontSetbackBehindTheArcIsMovedOffItsChord) {
  ArcBlock();
  Defaults d;
  d.curveRadiusLimit = 100;
  d.frontLarge = 6;
  d.output = 'P';
  d.Store();
  ASSERT_NE(Request(3, 170, 5), 0);
  // The offset arc at radius 156 gives the chord between the side lines; its middle lies
  // 156 cos(t/2) - 150 from the frontage, short of 6, so the line moves out to 156 from the
  // centre: the width is 2 * 156 * tan(t/2) for the lot's angle t.
  const std::vector<int32_t> v = Values(LotSets().at(0));
  const GEO_Point p = PointXy(v[v.size() - 3]);
  const double t = std::atan2(p.y, p.x);
  EXPECT_NEAR(t, 1000.0 / 8750.0, 2e-6);
  EXPECT_NEAR(out_[2], 2 * 156 * std::tan(t / 2), 1e-6);
  EXPECT_EQ(layout_->frontageClasses & 4, 4);
  ASSERT_EQ(LiveOfType(PLINE).size(), 1u);
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  dntype_PlineGetCp(LiveOfType(PLINE)[0], 1, &x1, &y1);
  dntype_PlineGetCp(LiveOfType(PLINE)[0], 2, &x2, &y2);
  EXPECT_NEAR(std::hypot(x1, y1), 156 / std::cos(t / 2), 1e-6);
  EXPECT_NEAR(std::hypot(x2, y2), 156 / std::cos(t / 2), 1e-6);
}

// ---- Lot geometry

TEST_F(Lots, AnOutlineOfMoreThan199ElementsFails) {
  // The rear runs in 300 small steps between x = 0 and x = 30.
  Point(1, 0, 0);
  Point(2, 200, 0);
  std::vector<int32_t> rear{1};
  for (int i = 0; i <= 300; ++i) {
    Point(100 + i, i * 0.1, i % 2 ? 50.5 : 50);
    rear.push_back(100 + i);
  }
  Point(3, 200, 50);
  rear.push_back(3);
  rear.push_back(2);
  frontage_ = Set({1, 2});
  rest_ = Set(rear);
  int32_t error = 0;
  ASSERT_EQ(lot_SetBoundary(layout_, frontage_, 1, rest_, 1, 0, 10, 0, &error), 0);
  Defaults d;
  d.lotArea = 0;
  d.Store();
  layout_->defaults = lot_ReadDefaults();
  layout_->side = -1;
  layout_->direction = 1;
  layout_->workingSide = 1;
  int32_t ws = 0, classes = 0;
  EXPECT_EQ(lot_Cut(layout_, 1, {5, 0}, 1, &ws, &classes), 1);   // 55 rear points
  EXPECT_EQ(lot_Cut(layout_, 1, {25, 0}, 1, &ws, &classes), 0);  // 255 rear points
}

TEST_F(Lots, ALineFourFromTheFrontageWithSetbackSixMovesBackTwo) {
  Rectangle();
  Defaults d;
  d.lotArea = 0;
  d.frontStraight = 6;
  d.Store();
  ASSERT_NE(Request(3, 20, 1), 0);
  EXPECT_NEAR(out_[2], 20, 1e-9); // the setback line at 6 spans the lot
  // Put the last lot's outline back and measure a line 4 from the frontage.
  layout_->carried = 0;
  layout_->startSegment = 1;
  layout_->workingSegment = 1;
  layout_->outline[0] = {kAreaVertex, 0, 0};
  layout_->pointNumbers[0] = 1;
  int32_t ws = 0, classes = 0;
  ASSERT_EQ(lot_Cut(layout_, 1, {20, 0}, 1, &ws, &classes), 1);
  const double width = lot_WidthAlongLine(layout_, {0, 4}, {20, 4}, 0, 0);
  EXPECT_NEAR(width, 20, 1e-9);
  const AreaElement *ends = &layout_->outline[layout_->outlineCount];
  EXPECT_NEAR(ends[0].y, 6, 1e-9);
  EXPECT_NEAR(ends[1].y, 6, 1e-9);
  EXPECT_EQ(layout_->frontageClasses & 1, 1);
}

// ---- Setbacks

TEST_F(Lots, SetbackPlinesAndSetsReusingAPoint) {
  Rectangle();
  Defaults d;
  d.frontStraight = 6;
  d.output = 'P';
  d.Store();
  ASSERT_NE(Request(3, 5, 1), 0);
  std::vector<int32_t> plines = LiveOfType(PLINE);
  ASSERT_EQ(plines.size(), 1u);
  EXPECT_EQ(layout_->created.frontSetback, plines[0]);
  double x = 0, y = 0;
  dntype_PlineGetCp(plines[0], 1, &x, &y);
  EXPECT_NEAR(x, 0, 1e-9);
  EXPECT_NEAR(y, 6, 1e-9);
  dntype_PlineGetCp(plines[0], 2, &x, &y);
  EXPECT_NEAR(x, 20, 0.0002);
  EXPECT_NEAR(y, 6, 1e-9);

  d.output = 'S';
  d.Store();
  Point(50, 20.0, 6.0); // at the next lot's first setback end
  ASSERT_NE(Request(3, 25, 1), 0);
  const int32_t s = layout_->created.frontSetback;
  ASSERT_GT(s, 0);
  std::vector<int32_t> ends = Values(s);
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_EQ(ends[0], 50);
  EXPECT_NEAR(PointXy(ends[1]).x, 40, 0.0004);
  EXPECT_NEAR(PointXy(ends[1]).y, 6, 1e-9);
}

TEST_F(Lots, SetbackSetReusesThePointAtItsEnd) {
  Rectangle();
  Defaults d;
  d.frontStraight = 6;
  d.output = 'S';
  d.Store();
  Point(60, 0, 6);
  ASSERT_NE(Request(3, 5, 1), 0);
  const std::vector<int32_t> ends = Values(layout_->created.frontSetback);
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_EQ(ends[0], 60);
  EXPECT_EQ(layout_->created.points.size(), 3u); // two corners and the far setback end
}

TEST_F(Lots, ASetbackThatCannotBeMadeIsReportedAndTheLotStillCounts) {
  Rectangle();
  Defaults d;
  d.frontStraight = 6;
  d.output = 'S';
  d.Store();
  // A point in another view at the setback's first end: a set cannot take it.
  Point(60, 0, 6);
  const int32_t r = *rec_PointEntry(60);
  rec_SetFlags(r, static_cast<RecordFlagWord>((rec_GetFlags(r) & ~flag::kViewMask) |
                                              (1 << flag::kViewShift)));
  const std::size_t points = LivePoints().size();
  ASSERT_NE(Request(3, 5, 1), 0);
  EXPECT_EQ(count_, 1);
  EXPECT_EQ(error_, 0);
  EXPECT_TRUE(Heard("Unable to create front setback set"));
  EXPECT_EQ(layout_->created.frontSetback, 0);
  // The point made for the setback's far end went again: the lot keeps its two corners.
  EXPECT_EQ(layout_->created.points.size(), 2u);
  EXPECT_EQ(LivePoints().size(), points + 2);
  EXPECT_EQ(LotSets().size(), 1u);
  EXPECT_EQ(history_->count, 1);
}

// ---- Modes

TEST_F(Lots, ModeTwoCountsOnlyAreaAndFrontageAndKeepsTheDefaults) {
  Rectangle();
  Defaults d;
  d.frontStraight = 6;
  d.widthStraight = 25; // mode 3 widens the lot for it
  d.output = 'P';
  d.Store();
  ASSERT_NE(Request(2, 5, 1), 0);
  EXPECT_NEAR(out_[1], 20, 0.0002);
  EXPECT_GE(out_[0], 1000);
  EXPECT_LT(out_[0], 1000.01);
  EXPECT_TRUE(LiveOfType(PLINE).empty());
  double v[13];
  int32_t square = 0, output = 0, only = 0;
  lot_GetDefaults(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10],
                  &v[11], &v[12], &square, &output, &only);
  EXPECT_EQ(v[4], 6);
  EXPECT_EQ(v[5], 25);
  EXPECT_EQ(output, 'P');
  EXPECT_EQ(square, 1);

  ASSERT_NE(Request(3, 25, 1), 0);
  EXPECT_GE(out_[2], 25);         // width at the front setback
  EXPECT_LT(out_[2], 25.002);
  EXPECT_GT(out_[0], 1000.01);    // larger than the area asked for
  EXPECT_EQ(LiveOfType(PLINE).size(), 1u);
}

TEST_F(Lots, ModeFiveTurnsTheSideLineAboutTheCorner) {
  Rectangle();
  Defaults{}.Store();
  ASSERT_NE(Request(3, 5, 1), 0);
  // From (40, 0) towards the previous rear corner (20, 50) the lot holds 500: it turns until
  // it holds 1000, its side line square again.
  ASSERT_NE(Request(5, 30, 1, 1, 40, 0), 0);
  EXPECT_GE(out_[0], 1000);
  EXPECT_LT(out_[0], 1000.01);
  const std::vector<int32_t> lot = Values(LotSets().back());
  EXPECT_NEAR(PointXy(lot[lot.size() - 2]).x, 40, 1e-9);
  EXPECT_NEAR(PointXy(lot[lot.size() - 3]).x, 40, 0.001);

  // From (90, 0) the triangle to (40, 50) already holds 1250.
  const std::size_t records = LiveRecords().size();
  EXPECT_EQ(Request(5, 50, 1, 1, 90, 0), 0);
  EXPECT_TRUE(Heard("Area in minimum lot too large. Area = 1250.000"));
  EXPECT_EQ(LiveRecords().size(), records);
}

TEST_F(Lots, ModeFiveFirstLotTurnsFromTheWorkingSetsFirstSide) {
  Rectangle();
  Defaults{}.Store();
  // From (20, 0) towards (0, 50), the end of the working set's first side: 500.
  ASSERT_NE(Request(5, 10, 1, 1, 20, 0), 0);
  EXPECT_GE(out_[0], 1000);
  EXPECT_LT(out_[0], 1000.01);
  EXPECT_NEAR(out_[5], 20, 0.001); // the rear, square again
}

TEST_F(Lots, AMinimumRearWidthWidensTheLot) {
  Rectangle();
  Defaults d;
  d.minRearWidth = 25;
  d.Store();
  ASSERT_NE(Request(3, 5, 1), 0);
  EXPECT_GE(out_[5], 25);
  EXPECT_LT(out_[5], 25.002);
  EXPECT_NEAR(out_[0], 50 * out_[5], 1e-6);
}

TEST_F(Lots, ALotSetThatCannotBeMadeTakesItsPointsAway) {
  Rectangle();
  Defaults{}.Store();
  // A point of another view where the rear corner falls: the lot set cannot use it.
  Point(70, 20, 50);
  const int32_t r = *rec_PointEntry(70);
  rec_SetFlags(r, static_cast<RecordFlagWord>((rec_GetFlags(r) & ~flag::kViewMask) |
                                              (1 << flag::kViewShift)));
  const std::vector<int32_t> points = LivePoints(), records = LiveRecords();
  EXPECT_EQ(Request(3, 5, 1), 0);
  EXPECT_TRUE(Heard("Unable to create lot set"));
  EXPECT_NE(error_, 0);
  EXPECT_EQ(LivePoints(), points);
  EXPECT_EQ(LiveRecords(), records);
  EXPECT_EQ(history_->count, 0);
  EXPECT_EQ(layout_->carried, 0);
}

TEST_F(Lots, UndoRemovesExactlyWhatTheLotsMade) {
  Rectangle();
  Defaults d;
  d.frontStraight = 6;
  d.rearSetback = 5;
  d.buildingWidth = 5;
  d.depth = 10;
  d.output = 'S';
  d.Store();
  const std::vector<int32_t> points0 = LivePoints(), records0 = LiveRecords();
  ASSERT_NE(Request(3, 5, 1), 0);
  EXPECT_NEAR(out_[2], 20, 0.0002); // front setback line at y = 6
  EXPECT_NEAR(out_[3], 20, 0.0002); // building-depth line at y = 16
  EXPECT_NEAR(out_[4], 20, 0.0002); // rear setback line at y = 45
  for (int32_t n : Values(layout_->created.depthSetback))
    EXPECT_NEAR(PointXy(n).y, 16, 1e-9);
  for (int32_t n : Values(layout_->created.rearSetback))
    EXPECT_NEAR(PointXy(n).y, 45, 1e-9);
  // Two corners and three two-point setback sets: eight new points, all recorded.
  EXPECT_EQ(LivePoints().size(), points0.size() + 8);
  EXPECT_EQ(layout_->created.points.size(), 8u);
  EXPECT_GT(layout_->created.rearSetback, 0);
  EXPECT_GT(layout_->created.depthSetback, 0);
  const std::vector<int32_t> points1 = LivePoints(), records1 = LiveRecords();
  ASSERT_EQ(Request(4, 0, 0, 2), 1);
  EXPECT_EQ(count_, 2);
  ASSERT_EQ(Request(6, 0, 0, 2), 1);
  EXPECT_EQ(count_, 2);
  EXPECT_EQ(LivePoints(), points1);
  EXPECT_EQ(LiveRecords(), records1);
  ASSERT_EQ(Request(6, 0, 0, 5), 1);
  EXPECT_EQ(count_, 1); // no more than the history holds
  EXPECT_EQ(LivePoints(), points0);
  EXPECT_EQ(LiveRecords(), records0);
  // The layout starts again at the block's start.
  ASSERT_NE(Request(3, 5, 1), 0);
  EXPECT_NEAR(out_[1], 20, 0.0002);
}

TEST_F(Lots, TheHistoryHoldsTheLast63Lots) {
  Rectangle(1400);
  Defaults{}.Store();
  ASSERT_EQ(Request(4, 5, 1, 65), 1);
  ASSERT_EQ(count_, 65);
  EXPECT_EQ(history_->count, 63);
  ASSERT_EQ(Request(6, 0, 0, 100), 1);
  EXPECT_EQ(count_, 63);
  EXPECT_EQ(LotSets().size(), 2u); // the two oldest were pushed out and stay
}

// ---- Failures

TEST_F(Lots, FailuresAreReportedAndChangeNothing) {
  Rectangle();
  Defaults d;
  d.minFrontage = 0;
  d.Store();
  int32_t made = -1, error = 0;
  double o[6];
  EXPECT_EQ(DN_PredArea(5, 1, 0, 0, 0, layout_, history_, 3, 0, 0, 0, 0, 1, &o[0], &o[1], &o[2],
                        &o[3], &o[4], &o[5], &made, &error),
            0);
  EXPECT_NE(error, 0);
  EXPECT_TRUE(Heard(" ** No defaults set"));
  for (int mode : {1, 2, 4, 5}) {
    FakeHost::Get().Reset();
    error = 0;
    DN_PredArea(5, 1, 5, 0, 0, layout_, history_, mode, 0, 0, 0, 0, 1, &o[0], &o[1], &o[2],
                &o[3], &o[4], &o[5], &made, &error);
    EXPECT_TRUE(Heard(" ** No defaults set")) << "mode " << mode;
  }
  Defaults{}.Store();
  ASSERT_NE(Request(3, 45, 1), 0);
  const std::vector<int32_t> records = LiveRecords();
  FakeHost::Get().Reset();
  EXPECT_EQ(DN_PredArea(10, 1, 0, 0, 0, layout_, history_, 3, 0, 0, 0, 0, 1, &o[0], &o[1],
                        &o[2], &o[3], &o[4], &o[5], &made, &error),
            0);
  EXPECT_NE(error, 0);
  EXPECT_TRUE(Heard("Lot intersects previous boundary"));
  EXPECT_EQ(LiveRecords(), records);
  EXPECT_EQ(history_->count, 1);

  // Without its working set the layout refuses with code 1.
  int32_t e = 0;
  rec_MarkDeleted(layout_->workingSet, &e);
  error = 0;
  EXPECT_EQ(lot_PredArea(60, 1, 0, 0, 0, o, 3, 0, &made, layout_, history_, &error), 0);
  EXPECT_EQ(error, 1);
}

TEST_F(Lots, DefaultsTravelThroughTheExports) {
  EXPECT_EQ(DN_SetPredAreaDef(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 1, 'S', 1), 0);
  double v[13];
  int32_t square = 0, output = 0, only = 0;
  EXPECT_EQ(DN_GetPredAreaDef(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8],
                              &v[9], &v[10], &v[11], &v[12], &square, &output, &only),
            0);
  for (int k = 0; k < 13; ++k)
    EXPECT_EQ(v[k], k + 1);
  EXPECT_EQ(square, 1);
  EXPECT_EQ(output, 'S');
  EXPECT_EQ(only, 1);
}

} // namespace
