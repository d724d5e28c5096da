// Closure and balance against traverses worked out by hand.
#include <cmath>

#include "closure.h"
#include "fieldt_fixture.h"

namespace ashgrove::testing {
namespace {

void Prepare() {
  int32_t error = -1, ok = -1, count = 0;
  ASSERT_EQ(DN_FieldTMeanInitTBM(&error, &ok), 0);
  ASSERT_EQ(error, 0);
  ASSERT_EQ(DN_FieldTComputeCheck(&count), 0);
}

int32_t Close() {
  int32_t possible = -1, error = -1;
  EXPECT_EQ(DN_FieldTClosure(&possible, &error), 0);
  return error;
}

// The hand-worked loop (the fixture's HandLoop) ends at (999.9, 999.95): latitude -0.05,
// departure -0.1, closing line 0.111803 at 63.434949, 1 in 400.15 / 0.111803 = 3579.05.
TEST_F(FieldT, ClosureOfTheHandWorkedLoop) {
  HandLoop();
  Prepare();
  int32_t possible = -1, error = -1;
  ASSERT_EQ(DN_FieldTClosure(&possible, &error), 0);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(possible, 1);
  const ClosureResults &c = State().closure;
  EXPECT_EQ(c.angles, 4);
  EXPECT_NEAR(c.endX, 999.9, 1e-9);
  EXPECT_NEAR(c.endY, 999.95, 1e-9);
  EXPECT_NEAR(c.totalLength, 400.15, 1e-9);
  EXPECT_NEAR(c.latitudeMisclosure, -0.05, 1e-9);
  EXPECT_NEAR(c.departureMisclosure, -0.1, 1e-9);
  EXPECT_NEAR(c.lineLength, 0.111803, 1e-6);
  EXPECT_NEAR(c.lineAzimuth, 63.434949, 1e-6);
  EXPECT_NEAR(c.accuracy, 3579.05, 0.005);
  EXPECT_NEAR(c.angularMisclosure, 0, 1e-9);
  EXPECT_EQ(c.verticalMisclosure, 0);
  EXPECT_EQ(c.lastForesight, 1);
  EXPECT_NEAR(c.sumAbsLatitude, 200.05, 1e-9);
  EXPECT_NEAR(c.sumAbsDeparture, 200.1, 1e-9);
  const FieldTRecord &p3 = *State().At(2);
  EXPECT_NEAR(p3.x, 1100, 1e-9);
  EXPECT_NEAR(p3.y, 1100, 1e-9);
  EXPECT_NEAR(p3.latitude, 0, 1e-9);
  EXPECT_NEAR(p3.departure, 100, 1e-9);
  EXPECT_EQ(p3.carried, 50);
  EXPECT_EQ(p3.elevationPoint, 3);
  EXPECT_TRUE(p3.status & kComputed);
}

TEST_F(FieldT, AnglesBalanceByTheCorrectionPerAngle) {
  // From BB 0 (running 180) by angles right 90, 270, 269.996, 270: the azimuths run 90,
  // 180, 269.996, 359.996 against the closing 0: misclosure 0.004, +0.001 per angle.
  AddPoint(1, 1000, 1000, 50);
  Append({TY(1), Bearing(kBB, 0), Right(1, 0, 2, 90, 100), Right(2, 1, 3, 270, 100),
          Right(3, 2, 4, 269.996, 100), Right(4, 3, 1, 270, 100)});
  Prepare();
  ASSERT_EQ(Close(), 0);
  const ClosureResults &c = State().closure;
  EXPECT_NEAR(c.angularMisclosure, 0.004, 1e-9);
  EXPECT_NEAR(c.correction, 0.001, 1e-12);
  EXPECT_EQ(c.applied, 0);
  ASSERT_EQ(DN_FieldTBalance(1, 0), 0);
  EXPECT_NEAR(c.applied, 0.001, 1e-12);
  EXPECT_EQ(State().anglesBalanced, 1);
  EXPECT_EQ(State().elevationsBalanced, 0);
  const double expected[] = {90.001, 180.002, 269.999, 0};
  for (int k = 0; k < 4; ++k) {
    const FieldTRecord &leg = *State().At(2 + k);
    double azimuth = std::atan2(leg.departure, leg.latitude) * kRadToDeg;
    if (azimuth < -1e-9)
      azimuth += 360;
    EXPECT_NEAR(azimuth, expected[k], 1e-9) << k;
  }
  EXPECT_NEAR(c.angularMisclosure, 0, 1e-9);
  EXPECT_NEAR(c.totalLength, 400, 1e-9); // kept from the closure
}

TEST_F(FieldT, AngularMisclosureCases) {
  struct Case {
    double running, closing, misclosure;
    int32_t sign;
  } cases[] = {
      {350, 10, 20, 1},   {10, 350, 20, -1}, {0, 10, 10, 1},    {100, 10, 90, -1},
      {10, 200, 170, -1}, {200, 10, 170, 1}, {370, -350, 0, 1},
  };
  for (const Case &k : cases) {
    const AngularMisclosure a = ft_angular_misclosure(k.running, k.closing);
    EXPECT_NEAR(a.misclosure, k.misclosure, 1e-9) << k.running << " " << k.closing;
    EXPECT_EQ(a.sign, k.sign) << k.running << " " << k.closing;
  }
}

TEST_F(FieldT, FiveDeflectionsTenDegreesShort) {
  // Legs of distance 0 only turn the azimuth: BB 0 gives 180, five deflections right of
  // 72 bring it round to 180, the CB wants 190: 10 clockwise, +2 per angle.
  Append({TY(1), Bearing(kBB, 0)});
  for (int32_t k = 1; k <= 5; ++k) {
    Rec r = Leg(k, k - 1, k % 5 + 1, 72, 0);
    r.angleCode = 22;
    Append({r});
  }
  Append({Bearing(kCB, 190)});
  State().startPoint = 1;
  ASSERT_EQ(Close(), 0);
  const ClosureResults &c = State().closure;
  EXPECT_EQ(c.angles, 5);
  EXPECT_NEAR(c.angularMisclosure, 10, 1e-9);
  EXPECT_NEAR(c.correction, 2, 1e-12);
  EXPECT_EQ(c.totalLength, 0);
  EXPECT_EQ(c.sumAbsLatitude, 0);
  ASSERT_EQ(DN_FieldTBalance(1, 0), 0);
  EXPECT_NEAR(c.running, 190, 1e-9);
  EXPECT_NEAR(c.angularMisclosure, 0, 1e-9);
}

TEST_F(FieldT, InitialAzimuthWithoutABeginningBearing) {
  // Both points in the project: from the backsight to the occupied point.
  AddPoint(1, 1000, 1000, 0);
  AddPoint(9, 1000, 900, 0);
  double running = -1, closing = -1;
  FieldTRecord leg;
  leg.occupied = 1;
  leg.backsight = 9;
  State().traverseType = 1;
  ASSERT_TRUE(ft_initial_azimuth(leg, running, closing));
  EXPECT_NEAR(running, 0, 1e-9);
  EXPECT_NEAR(closing, 180, 1e-9);
  State().traverseType = 2;
  ASSERT_TRUE(ft_initial_azimuth(leg, running, closing));
  EXPECT_NEAR(closing, 0, 1e-9);
  // A missing backsight: a bearing starts it (S 30 E is azimuth 150).
  leg.backsight = 8;
  leg.horizontal = 30;
  leg.angleCode = 15;
  ASSERT_TRUE(ft_initial_azimuth(leg, running, closing));
  EXPECT_NEAR(running, 150, 1e-9);
  leg.angleCode = 20;
  EXPECT_FALSE(ft_initial_azimuth(leg, running, closing));
}

TEST_F(FieldT, TraverseObservedFromTheFarEndClosesAsIfEnteredForward) {
  // Forward: from BB 0 by angles right 90, 270, 270, 270 for 100, 100, 100.05, 100.1.
  AddPoint(1, 1000, 1000, 50);
  Append({TY(1), Bearing(kBB, 0), Right(1, 0, 2, 90, 100), Right(2, 1, 3, 270, 100),
          Right(3, 2, 4, 270, 100.05), Right(4, 3, 1, 270, 100.1)});
  Prepare();
  ASSERT_EQ(Close(), 0);
  const ClosureResults forward = State().closure;
  EXPECT_NEAR(forward.latitudeMisclosure, 0.1, 1e-9);
  EXPECT_NEAR(forward.departureMisclosure, -0.05, 1e-9);

  // The later stations observed backwards: at k, backsight k + 1, foresight k - 1, angle
  // right 90 (360 - 270), each with the distance to its foresight; station 1 sights 4.
  ASSERT_EQ(DN_FieldTClear(), 0);
  Append({TY(1), Bearing(kBB, 0), Right(1, 0, 2, 90, 100), Right(1, 2, 4, 90, 100.1),
          Right(4, 1, 3, 90, 100.05), Right(3, 4, 2, 90, 100), Right(2, 3, 1, 90, 100)});
  Prepare();
  EXPECT_EQ(State().closingPoint, 1);
  ASSERT_EQ(Close(), 0);
  const ClosureResults &c = State().closure;
  EXPECT_EQ(c.angles, 4);
  EXPECT_NEAR(c.totalLength, forward.totalLength, 1e-9);
  EXPECT_NEAR(c.latitudeMisclosure, forward.latitudeMisclosure, 1e-9);
  EXPECT_NEAR(c.departureMisclosure, forward.departureMisclosure, 1e-9);
  EXPECT_NEAR(c.angularMisclosure, 0, 1e-9);
  EXPECT_EQ(c.lastForesight, 1);
  // Station 3 is computed in the reversed leg at 2, which it backsights.
  double x, y, z;
  ASSERT_EQ(ft_point_coordinates(3, &x, &y, &z, 1), kComputedPoint);
  EXPECT_NEAR(x, 1100, 1e-9);
  EXPECT_NEAR(y, 900, 1e-9);

  // Without station 1's sight of 4 the last reversed leg has no distance: a closed
  // traverse of type 1 still turns by its angle, type 2 skips it.
  ASSERT_EQ(DN_FieldTDelete(3), 0);
  ASSERT_EQ(Close(), 0);
  EXPECT_NEAR(c.running, 0, 1e-9);
  State().traverseType = 2;
  ASSERT_EQ(Close(), 0);
  EXPECT_NEAR(c.running, 270, 1e-9);
}

TEST_F(FieldT, ScaleFactorScalesTheLegsAfterIt) {
  Rec sc;
  sc.type = kSC;
  sc.scale = 0.5;
  AddPoint(1, 1000, 1000, 50);
  Append({TY(1), Leg(1, 0, 2, 0, 100), Leg(2, 1, 3, 90, 100), sc, Leg(3, 2, 4, 180, 100),
          Leg(4, 3, 1, 270, 100)});
  Prepare();
  ASSERT_EQ(Close(), 0);
  EXPECT_NEAR(State().closure.totalLength, 300, 1e-9);
  const FieldTRecord &p4 = *State().At(4);
  EXPECT_NEAR(p4.x, 1100, 1e-9);
  EXPECT_NEAR(p4.y, 1050, 1e-9);
  EXPECT_NEAR(State().closure.endX, 1050, 1e-9);
}

// The loop with heights: IH 1.5 everywhere, THFS 1.0, 1.5, 2.0, 1.52, so the carried
// elevations are 50.5, 50.5, 50.0 and 49.98 back on point 1: vertical misclosure 0.02.
// Point 9, off the traverse at elevation 50, is the elevation observations' backsight.
void HeightLoop(std::initializer_list<Rec> before2, std::initializer_list<Rec> before3) {
  AddPoint(1, 1000, 1000, 50);
  AddPoint(9, 900, 900, 50);
  Rec op;
  op.type = kOP;
  op.option1 = 1;
  Rec legs[] = {Leg(1, 0, 2, 0, 100), Leg(2, 1, 3, 90, 100), Leg(3, 2, 4, 180, 100.05),
                Leg(4, 3, 1, 270, 100.1)};
  const double thfs[] = {1.0, 1.5, 2.0, 1.52};
  for (int k = 0; k < 4; ++k) {
    legs[k].ih = 1.5;
    legs[k].thfs = thfs[k];
  }
  Append({TY(1), op, legs[0]});
  Append(before2);
  Append({legs[1]});
  Append(before3);
  Append({legs[2], legs[3], Bearing(kCB, 270)});
}

Rec Elevation(int32_t at, int32_t backsight, double ih, double thfs) {
  Rec r;
  r.type = kEL;
  r.oc = at;
  r.bs = backsight;
  r.ih = ih;
  r.thfs = thfs;
  r.verticalCode = 8;
  r.distanceCode = 12;
  r.distance = 100;
  return r;
}

std::vector<double> Adjusted() {
  std::vector<double> z;
  for (auto &r : State().list)
    if (r->type == kTR)
      z.push_back(r->adjusted);
  return z;
}

TEST_F(FieldT, ElevationsSpreadByCumulativeLength) {
  HeightLoop({}, {});
  Prepare();
  ASSERT_EQ(Close(), 0);
  EXPECT_NEAR(State().closure.verticalMisclosure, 0.02, 1e-9);
  ASSERT_EQ(DN_FieldTBalance(0, 1), 0);
  EXPECT_EQ(State().elevationsBalanced, 1);
  const std::vector<double> z = Adjusted();
  ASSERT_EQ(z.size(), 4u);
  EXPECT_NEAR(z[0], 50.5 + 0.02 * 100 / 400.15, 1e-9);
  EXPECT_NEAR(z[1], 50.5 + 0.02 * 200 / 400.15, 1e-9);
  EXPECT_NEAR(z[2], 50.0 + 0.02 * 300.05 / 400.15, 1e-9);
  EXPECT_NEAR(z[3], 50.0, 1e-9);

  // Without "Trav is 3D" the elevations are not balanced.
  State().option1 = 0;
  ASSERT_EQ(DN_FieldTBalance(0, 1), 0);
  EXPECT_EQ(State().elevationsBalanced, 0);
}

TEST_F(FieldT, ElevationObservationsMatchTheSetupByItsIH) {
  HeightLoop({Elevation(2, 9, 1.501, 2.01)}, {Elevation(3, 9, 1.5001, 2.0)});
  Prepare();
  ASSERT_EQ(Close(), 0);
  EXPECT_FALSE(State().At(4)->status & kHasElevation); // IH 0.001 off: ignored
  EXPECT_TRUE(State().At(6)->status & kHasElevation);  // 0.0001 off: used
}

TEST_F(FieldT, TwoElevationControlsSplitTheDistribution) {
  // At 2: 50 + 2.01 - 1.5 = 50.51 against 50.5 carried: +0.01 over the first two legs
  // (100 and 200 of 200). At 3: 50.5 against 50.5: -0.01 less the offset over the third
  // leg alone, on the offset +0.01. The rest, 50 - 49.98 = 0.02, over the fourth leg.
  HeightLoop({Elevation(2, 9, 1.5, 2.01)}, {Elevation(3, 9, 1.5, 2.0)});
  Prepare();
  ASSERT_EQ(Close(), 0);
  ASSERT_EQ(DN_FieldTBalance(0, 1), 0);
  const std::vector<double> z = Adjusted();
  ASSERT_EQ(z.size(), 4u);
  EXPECT_NEAR(z[0], 50.505, 1e-9);
  EXPECT_NEAR(z[1], 50.51, 1e-9);
  EXPECT_NEAR(z[2], 50.0, 1e-9);
  EXPECT_NEAR(z[3], 50.0, 1e-9);
}

TEST_F(FieldT, AnElevationObservationWithoutABacksightElevationStops) {
  HeightLoop({Elevation(2, 7, 1.5, 2.0)}, {});
  Prepare();
  EXPECT_EQ(Close(), 1);
  EXPECT_EQ(State().closure.angles, 2);
  EXPECT_EQ(DN_FieldTBalance(1, 1), -1);
}

} // namespace
} // namespace ashgrove::testing
