// The data adjustment by its five methods, and the side shots.
#include <cmath>

#include "closure.h"
#include "fieldt_fixture.h"

namespace ashgrove::testing {
namespace {

std::vector<std::string> &Traced() {
  static std::vector<std::string> texts;
  return texts;
}
void Record(const char *text) { Traced().push_back(text); }

struct Adjusted {
  double length = -1, azimuth = -1;
  int32_t done = -1, occupiedMissing = -1, backsightMissing = -1;
};

Adjusted Adjust(int32_t method, int32_t n, double cmm = 0, double ppm = 0) {
  Adjusted a;
  EXPECT_EQ(DN_FieldTDataAdjustment(0, 0, cmm, ppm, method, n, &a.length, &a.azimuth, &a.done,
                                    &a.occupiedMissing, &a.backsightMissing),
            0);
  EXPECT_EQ(a.done, 1);
  return a;
}

void ExpectAt(int32_t index, double x, double y, const char *what) {
  EXPECT_NEAR(State().At(index)->x, x, 1e-6) << what;
  EXPECT_NEAR(State().At(index)->y, y, 1e-6) << what;
}

TEST_F(FieldT, CompassOnTheHandWorkedLoop) {
  // kN = 0.05 / 400.15, kE = 0.1 / 400.15; each leg corrected by its length.
  HandLoop();
  CloseTraverse();
  const Adjusted a = Adjust(1, 4);
  ExpectAt(1, 1000.024991, 1100.012495, "P2");
  ExpectAt(2, 1100.049981, 1100.024991, "P3");
  ExpectAt(3, 1100.074984, 999.987492, "P4");
  ExpectAt(4, 1000, 1000, "back on P1");
  EXPECT_NEAR(a.length, 400.149977, 1e-6);
  EXPECT_NEAR(a.azimuth, 270 * kDegToRad, 1e-12); // the CB, in radians
  EXPECT_EQ(a.occupiedMissing, 0);
  EXPECT_EQ(a.backsightMissing, 0);
  EXPECT_EQ(State().At(1)->z, 50);
  // The side shot: reference from 1 to the adjusted 2, turned by 90 right.
  ExpectAt(6, 990.024991, 1100.014994, "side shot");
  EXPECT_EQ(State().At(6)->z, kUnset);
  EXPECT_TRUE(State().At(6)->status & kComputed);
  double x, y, z;
  ASSERT_EQ(DN_FieldTGetSSXyz(6, &x, &y, &z), 0);
  EXPECT_NEAR(x, 990.024991, 1e-6);
}

TEST_F(FieldT, TransitOnTheHandWorkedLoop) {
  // kN = 0.05 / 200.05, kE = 0.1 / 200.1, each by the leg's |dN| and |dE|.
  HandLoop();
  CloseTraverse();
  Adjust(2, 4);
  ExpectAt(1, 1000, 1100.024994, "P2");
  EXPECT_EQ(State().At(1)->x, 1000); // due north: x exact
  EXPECT_NEAR(State().At(2)->x, 1100.049975, 1e-6);
  EXPECT_NEAR(State().At(3)->x, 1100.049975, 1e-6);
  ExpectAt(4, 1000, 1000, "back on P1");
}

TEST_F(FieldT, MethodZeroAndNoAnglesKeepTheClosure) {
  HandLoop();
  CloseTraverse();
  for (auto [method, n] :
       {std::pair{0, 4}, std::pair{1, 0}, std::pair{2, 0}, std::pair{3, 0}, std::pair{7, 4}}) {
    Adjust(method, n);
    ExpectAt(1, 1000, 1100, "P2");
    ExpectAt(3, 1100, 999.95, "P4");
    ExpectAt(4, 999.9, 999.95, "end");
  }
}

// Point to point due north from 1 at (1000, 1000): legs of `lengths` (negative: south),
// closing on point 5 at `closingY`.
void DueNorth(std::initializer_list<double> lengths, double closingY) {
  AddPoint(1, 1000, 1000, 0);
  AddPoint(5, 1000, closingY, 0);
  Append({TY(3)});
  int32_t k = 1;
  const int32_t count = static_cast<int32_t>(lengths.size());
  for (double length : lengths) {
    const int32_t fs = k == count ? 5 : k + 1;
    Append({Leg(k, k - 1, fs, length < 0 ? 180 : 0, std::fabs(length))});
    ++k;
  }
  CloseTraverse();
}

TEST_F(FieldT, CompassAndTransitCorrectionsOfOneLeg) {
  // 0.10 over 1000: a leg of 250 moves north by -0.025.
  DueNorth({250, 250, 250, 250}, 1999.9);
  EXPECT_NEAR(State().closure.latitudeMisclosure, 0.1, 1e-9);
  Adjust(1, 4);
  EXPECT_NEAR(State().At(1)->y, 1249.975, 1e-9);
  // Transit on a line due north: no departures, no easting correction, x exact.
  Traced().clear();
  SetTraceHook(Record);
  Adjust(2, 4);
  SetTraceHook(nullptr);
  for (int32_t k = 1; k <= 4; ++k)
    EXPECT_EQ(State().At(k)->x, 1000) << k;
  EXPECT_NEAR(State().At(4)->y, 1999.9, 1e-9);
  EXPECT_EQ(Traced(), (std::vector<std::string>{
                          "Transit adjustment: sum of departures 0, no easting correction"}));
  ASSERT_EQ(DN_FieldTClear(), 0);
  ASSERT_EQ(DN_CloseProject(), 0);

  // Latitudes 450, -300, 450 (sum of magnitudes 1200) with misclosure 0.12: the south
  // leg's northing correction is 300 * (-0.12 / 1200) = -0.03.
  DueNorth({450, -300, 450}, 1599.88);
  EXPECT_NEAR(State().closure.latitudeMisclosure, 0.12, 1e-9);
  Adjust(2, 3);
  const double south = State().At(2)->y - State().At(1)->y;
  EXPECT_NEAR(south, -300 - 0.03, 1e-9);
  EXPECT_NEAR(State().At(3)->y, 1599.88, 1e-9);
}

TEST_F(FieldT, ZeroDivisorsApplyNoCorrection) {
  // Crandall on a line due north: the determinant is 0.
  DueNorth({250, 250}, 1499.9);
  Traced().clear();
  SetTraceHook(Record);
  Adjust(3, 2);
  ExpectAt(1, 1000, 1250, "Crandall");
  ExpectAt(2, 1000, 1500, "Crandall");
  // Compass without any length: legs of distance 0.
  for (auto &r : State().list)
    if (r->type == kTR)
      r->distance = 0;
  int32_t possible = 0, error = -1;
  ASSERT_EQ(DN_FieldTClosure(&possible, &error), 0);
  EXPECT_EQ(State().closure.totalLength, 0);
  Adjust(1, 2);
  SetTraceHook(nullptr);
  EXPECT_EQ(Traced(),
            (std::vector<std::string>{"Crandall adjustment: determinant 0, no correction",
                                      "NO LAST FS 5", // no leg of any length reached an end
                                      "Compass adjustment: total length 0, no correction"}));
  for (auto &r : State().list) {
    EXPECT_FALSE(std::isnan(r->x));
    EXPECT_FALSE(std::isnan(r->y));
  }
}

// The plan legs of the traverse, independent of the library: azimuths and lengths.
struct PlanLeg {
  double azimuth, length;
};

TEST_F(FieldT, CrandallOnAnObliqueTraverse) {
  // Point to point from 1 at (0, 0) by azimuths 30, 100, 45 for 100, 80, 120, closing on
  // 4 placed 0.03 west and 0.04 south of the computed end.
  const PlanLeg legs[] = {{30, 100}, {100, 80}, {45, 120}};
  double ex = 0, ey = 0;
  for (const PlanLeg &l : legs) {
    ex += l.length * std::sin(l.azimuth * kDegToRad);
    ey += l.length * std::cos(l.azimuth * kDegToRad);
  }
  AddPoint(1, 0, 0, 0);
  AddPoint(4, ex - 0.03, ey - 0.04, 0);
  Append({TY(3), Leg(1, 0, 2, 30, 100), Leg(2, 1, 3, 100, 80), Leg(3, 2, 4, 45, 120)});
  CloseTraverse();
  const double lm = 0.04, dm = 0.03; // end - reference
  EXPECT_NEAR(State().closure.latitudeMisclosure, lm, 1e-9);
  EXPECT_NEAR(State().closure.departureMisclosure, dm, 1e-9);

  // The sums and coefficients evaluated here.
  double sen = 0, snn = 0, see = 0;
  for (const PlanLeg &l : legs) {
    const double n = l.length * std::cos(l.azimuth * kDegToRad);
    const double e = l.length * std::sin(l.azimuth * kDegToRad);
    sen += e * n / l.length;
    snn += n * n / l.length;
    see += e * e / l.length;
  }
  const double det = see * snn - sen * sen;
  const double kN = (dm * sen - lm * see) / det;
  const double kE = (lm * sen - dm * snn) / det;
  Adjust(3, 3);
  EXPECT_NEAR(State().adjustment.kN, kN, 1e-15);
  EXPECT_NEAR(State().adjustment.kE, kE, 1e-15);
  double x = 0, y = 0;
  for (int k = 0; k < 3; ++k) {
    const PlanLeg &l = legs[k];
    const double n = l.length * std::cos(l.azimuth * kDegToRad);
    const double e = l.length * std::sin(l.azimuth * kDegToRad);
    const double t = e * n / l.length;
    x += e + (e * e / l.length) * kE + kN * t;
    y += n + (n * n / l.length) * kN + kE * t;
    ExpectAt(1 + k, x, y, "Crandall");
  }
  // Crandall closes on the reference.
  EXPECT_NEAR(x, ex - 0.03, 1e-9);
  EXPECT_NEAR(y, ey - 0.04, 1e-9);
}

TEST_F(FieldT, LeastSquaresOnASmallLoop) {
  // The balanced loop of the angle tests with a linear misclosure too, in metres, with
  // c_mm 5 (c = 0.3048 * 5 / 304.8 = 0.005) and p_ppm 5.
  SetMetres();
  AddPoint(1, 1000, 1000, 50);
  Append({TY(1), Bearing(kBB, 0), Right(1, 0, 2, 90, 100), Right(2, 1, 3, 270, 100),
          Right(3, 2, 4, 269.996, 100.05), Right(4, 3, 1, 270, 100.1)});
  CloseTraverse();
  ASSERT_EQ(DN_FieldTBalance(1, 0), 0);
  const ClosureResults &c = State().closure;
  const int32_t n = 4;

  // Evaluated here from the balanced points: O = occupied, F = foresight of each leg, as
  // computed points come first (the start too: the loop's computed end).
  struct Xy {
    double x, y;
  };
  std::vector<Xy> o, f;
  for (int32_t k = 0; k < 4; ++k) {
    const FieldTRecord &leg = *State().At(2 + k);
    f.push_back({leg.x, leg.y});
  }
  o = {f[3], f[0], f[1], f[2]};
  const double sigma = n * c.applied * 3600;
  EXPECT_NEAR(sigma, 14.4, 1e-9);
  const double cc = 0.005, p = 5e-6;
  auto weight = [&](double length) {
    const double s = (length * sigma / std::sqrt(n + 1.0)) / ((length * p + cc) * 206265);
    return s * s;
  };
  double sxx = 0, syy = 0, sxy = 0, cx = 0, cy = 0;
  for (size_t k = 0; k < 4; ++k) {
    const double dx = f[k].x - o[k].x, dy = f[k].y - o[k].y;
    const double w = weight(std::hypot(dx, dy));
    sxx += dx * dx / w;
    syy += dy * dy / w;
    sxy += dx * dy / w;
    cx += o[k].x;
    cy += o[k].y;
  }
  cx = (cx + f[3].x) / (n + 1);
  cy = (cy + f[3].y) / (n + 1);
  double exx = 0, eyy = 0, exy = 0;
  for (size_t k = 0; k <= 4; ++k) {
    const Xy q = k < 4 ? o[k] : f[3];
    exx += (q.x - cx) * (q.x - cx);
    eyy += (q.y - cy) * (q.y - cy);
    exy += (q.x - cx) * (q.y - cy);
  }
  const double A = eyy + sxx, B = sxy - exy, C = exx + syy;
  const double det = C * A - B * B;
  const double c1 = (B * c.latitudeMisclosure - C * c.departureMisclosure) / det;
  const double c2 = (B * c.departureMisclosure - A * c.latitudeMisclosure) / det;

  Adjust(4, n, 5, 5);
  const AdjustmentResults &a = State().adjustment;
  EXPECT_NEAR(a.c, cc, 1e-15);
  EXPECT_NEAR(a.sigma, sigma, 1e-12);
  EXPECT_NEAR(a.sxx, sxx, 1e-9 * std::fabs(sxx));
  EXPECT_NEAR(a.syy, syy, 1e-9 * std::fabs(syy));
  EXPECT_NEAR(a.centroidX, cx, 1e-9);
  EXPECT_NEAR(a.centroidY, cy, 1e-9);
  EXPECT_NEAR(a.c1, c1, 1e-12 + 1e-9 * std::fabs(c1));
  EXPECT_NEAR(a.c2, c2, 1e-12 + 1e-9 * std::fabs(c2));
  EXPECT_NE(c1, 0);

  // The first leg: east for 100 from 1, lengthened and turned.
  const double h = 100, dN = h * std::cos(90.001 * kDegToRad),
               dE = h * std::sin(90.001 * kDegToRad);
  const double h2 = h + (h / weight(h)) * (dE * c1 + dN * c2);
  const double az = 90.001 + (c2 * (o[0].x - cx) - c1 * (o[0].y - cy)) * 206265 / 3600;
  EXPECT_NEAR(State().At(2)->centroidDE, o[0].x - cx, 1e-9);
  EXPECT_NEAR(State().At(2)->centroidDN, o[0].y - cy, 1e-9);
  ExpectAt(2, 1000 + h2 * std::sin(az * kDegToRad), 1000 + h2 * std::cos(az * kDegToRad), "LS");

  // c_mm 0: no least-squares correction, whatever the call before left.
  Adjust(4, n, 0, 5);
  EXPECT_EQ(State().adjustment.c1, 0);
  EXPECT_EQ(State().adjustment.c2, 0);
  for (int32_t k = 0; k < 4; ++k)
    ExpectAt(2 + k, f[static_cast<size_t>(k)].x, f[static_cast<size_t>(k)].y, "no LS");
}

TEST_F(FieldT, SideShotsEndAtAMissingPoint) {
  AddPoint(1, 1000, 1000, 50);
  Rec first = SS(1, 0, 20, 45, 10);
  first.verticalCode = 8;
  Rec lost = SS(7, 1, 21, 0, 10);
  Rec after = SS(1, 0, 22, 0, 10);
  Append({TY(4), Bearing(kBB, 0), Leg(1, 0, 2, 0, 100), first, lost, after});
  CloseTraverse();
  State().At(5)->x = 123;
  const Adjusted a = Adjust(0, 1);
  EXPECT_EQ(a.occupiedMissing, 1);
  EXPECT_EQ(a.backsightMissing, 0);
  // Without a backsight point: the BB's 180 turned by an azimuth of 45 -> replaced: 45.
  ExpectAt(3, 1000 + 10 * std::sin(45 * kDegToRad), 1000 + 10 * std::cos(45 * kDegToRad), "first");
  EXPECT_EQ(State().At(5)->x, 123); // after the missing one: untouched

  // A side shot with an elevation: O.z + IH - THFS + V.
  ASSERT_EQ(DN_FieldTClear(), 0);
  Rec high = SS(1, 0, 20, 0, 10);
  high.v = 45;
  high.ih = 1.5;
  high.thfs = 2;
  Append({TY(4), Leg(1, 0, 2, 0, 100), high});
  CloseTraverse();
  Adjust(0, 1);
  EXPECT_NEAR(State().At(2)->z, 50 + 1.5 - 2 + 10, 1e-9);
}

} // namespace
} // namespace ashgrove::testing
