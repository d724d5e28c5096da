// Writer geometry against values worked out by hand: matrix angles, quaternions, plane
// rotation, the ranges of ellipses, arcs and texts, text cell lengths and enter-data fields.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geometry.h"

using namespace draxel;

namespace {

constexpr double kShift = 2147483648.0;

// A range relative to a centre at the shifted origin, as (x low, y low, x high, y high).
struct Box {
  double xl, yl, xh, yh;
};

void ExpectBox(const Range &r, const double (&c)[2], const Box &want, const std::string &what) {
  EXPECT_NEAR(r.low[0] - c[0], want.xl, 1e-6) << what;
  EXPECT_NEAR(r.low[1] - c[1], want.yl, 1e-6) << what;
  EXPECT_NEAR(r.high[0] - c[0], want.xh, 1e-6) << what;
  EXPECT_NEAR(r.high[1] - c[1], want.yh, 1e-6) << what;
}

} // namespace

TEST(WriterGeometry, MatricesAndTheirAngles) {
  EXPECT_NEAR(MatrixAngle(RotationMatrix(30)), 30.0, 1e-12);
  EXPECT_NEAR(MatrixAngle(RotationMatrix(-30)), 330.0, 1e-12);
  EXPECT_EQ(MatrixAngle(Matrix{}), 0.0);
  EXPECT_NEAR(MatrixAngle(RotationMatrix(180)), 180.0, 1e-12);
  // The angle does not depend on a scale in the matrix.
  EXPECT_NEAR(MatrixAngle(MatrixProduct(RotationMatrix(75), ScaleMatrix(3, 0.5, 1))), 75.0, 1e-12);

  const Matrix r = RotationMatrix(90);
  EXPECT_NEAR(r[1], -1.0, 1e-12);
  EXPECT_NEAR(r[3], 1.0, 1e-12);
  const auto v = MatrixTimesVector({2, 0, 5}, r);
  EXPECT_NEAR(v[0], 0.0, 1e-12);
  EXPECT_NEAR(v[1], 2.0, 1e-12);
  EXPECT_EQ(v[2], 5.0);
  // S R^T of 90 degrees and scale (1, 2, 3): rows (0, 1, 0), (-2, 0, 0), (0, 0, 3).
  const Matrix header = MatrixProduct(ScaleMatrix(1, 2, 3), Transpose(r));
  const double want[9] = {0, 1, 0, -2, 0, 0, 0, 0, 3};
  for (size_t i = 0; i < 9; ++i)
    EXPECT_NEAR(header[i], want[i], 1e-12) << i;
}

TEST(WriterGeometry, QuaternionsOfKnownRotations) {
  const Quaternion identity = Cquat3(RotationMatrix(0));
  EXPECT_EQ(identity.w, 2147483647);
  EXPECT_EQ(identity.x, 0);
  EXPECT_EQ(identity.y, 0);
  EXPECT_EQ(identity.z, 0);

  // 90 degrees about z: w = cos 45, z = -sin 45 (the sign of R12 - R21 = -2).
  const Quaternion quarter = Cquat3(RotationMatrix(90));
  const auto half = static_cast<int32_t>(2147483647.0 * std::sqrt(2.0) / 2.0);
  EXPECT_EQ(half, 1518500249);
  EXPECT_EQ(quarter.w, half);
  EXPECT_EQ(quarter.z, -half);
  EXPECT_LE(std::abs(quarter.x), 4);
  EXPECT_LE(std::abs(quarter.y), 4);

  // 180 degrees: t = 0 and the last rule gives z positive.
  const Quaternion turn = Cquat3(RotationMatrix(180));
  EXPECT_EQ(turn.w, 0);
  EXPECT_EQ(turn.z, 2147483647);
  EXPECT_LE(std::abs(turn.x), 4);
  EXPECT_LE(std::abs(turn.y), 4);

  // A quarter turn about x, rows (1, 0, 0), (0, 0, -1), (0, 1, 0): x = -w.
  const Quaternion tilt = Cquat3(Matrix{1, 0, 0, 0, 0, -1, 0, 1, 0});
  EXPECT_EQ(tilt.w, half);
  EXPECT_EQ(tilt.x, -half);
  EXPECT_LE(std::abs(tilt.y), 32); // square roots of rounding left-overs
  EXPECT_LE(std::abs(tilt.z), 32);
}

TEST(WriterGeometry, RotationInThePlane) {
  double points[4] = {110, 100, 100, 100};
  const double centre[2] = {100, 100};
  Rotate2(4, points, 90, centre);
  EXPECT_NEAR(points[0], 100, 1e-9);
  EXPECT_NEAR(points[1], 110, 1e-9);
  EXPECT_EQ(points[2], 100);
  EXPECT_EQ(points[3], 100);
  double same[2] = {1.25, -3.5};
  Rotate2(2, same, 0, centre);
  EXPECT_EQ(same[0], 1.25);
  EXPECT_EQ(same[1], -3.5);
}

TEST(WriterGeometry, EllipseRanges) {
  const double c[2] = {kShift + 1000, kShift + 2000};
  for (double angle : {0.0, 37.0, 90.0})
    ExpectBox(Ellrng2(angle, 5, 5, c), c, {-5, -5, 5, 5}, "circle " + std::to_string(angle));
  // The box of the axis end points: (4, 0) and (0, 2) turned by 30 degrees.
  ExpectBox(Ellrng2(30, 4, 2, c), c, {-4 * std::sqrt(3.0) / 2, -2, 4 * std::sqrt(3.0) / 2, 2},
            "30");
  ExpectBox(Ellrng2(90, 10, 5, c), c, {-5, -10, 5, 10}, "90");

  // 3D: a circle ignores the matrix; an ellipse takes R times its axis ends.
  const double c3[3] = {kShift, kShift, kShift + 50};
  const Matrix tilt{1, 0, 0, 0, 0, -1, 0, 1, 0}; // a quarter turn about x
  const Range circle = Ellrng3(tilt, 5, 5, c3);
  EXPECT_EQ(circle.low[2], kShift + 50);
  EXPECT_EQ(circle.high[2], kShift + 50);
  EXPECT_EQ(circle.high[1], kShift + 5);
  const Range ellipse = Ellrng3(tilt, 10, 4, c3);
  EXPECT_EQ(ellipse.low[0], kShift - 10);
  EXPECT_EQ(ellipse.high[0], kShift + 10);
  EXPECT_EQ(ellipse.low[1], kShift);
  EXPECT_EQ(ellipse.high[1], kShift);
  EXPECT_EQ(ellipse.low[2], kShift + 46);
  EXPECT_EQ(ellipse.high[2], kShift + 54);
}

TEST(WriterGeometry, ArcRanges) {
  const double c[2] = {kShift, kShift};
  const double s10 = 100 * std::sin(10 * M_PI / 180), c10 = 100 * std::cos(10 * M_PI / 180);
  const double s30 = 50, c30 = 100 * std::cos(30 * M_PI / 180);
  const double r45 = 100 * std::sqrt(0.5);
  struct Case {
    double rotation, start, sweep;
    Box box;
  } const cases[] = {
      {0, 350, 20, {c10, -s10, 100, s10}},  // passes 0: includes c + (a, 0)
      {0, -30, 60, {c30, -s30, 100, s30}},  // the start taken as 330
      {0, 10, -20, {c10, -s10, 100, s10}},  // a negative sweep runs back through 0
      {20, -30, 20, {c10, -s10, 100, s10}}, // the rotation shifts the angles
      {0, 0, 90, {0, 0, 100, 100}},         // the quadrant ends themselves
      {0, 45, 180, {-100, -r45, r45, 100}}, // passes 90 and 180
      // passes 270 only
      {0, 200, 100, {-100 * std::cos(20 * M_PI / 180), -100, 50, -100 * std::sin(20 * M_PI / 180)}},
  };
  for (const Case &k : cases)
    ExpectBox(Arcrng2(k.rotation, 100, 100, c, k.start, k.sweep), c, k.box,
              std::to_string(k.start) + " " + std::to_string(k.sweep));
  // The axes stay along x and y.
  ExpectBox(Arcrng2(0, 100, 40, c, 0, 180), c, {-100, 0, 100, 40}, "ellipse arc");

  // 3D: four points at start + k sweep / 3.
  const double c3[3] = {kShift, kShift, kShift};
  const Range quarter = Arcrng3(RotationMatrix(0), 100, 100, c3, 0, 90);
  EXPECT_NEAR(quarter.low[0] - kShift, 0, 1e-6);
  EXPECT_NEAR(quarter.high[0] - kShift, 100, 1e-6);
  EXPECT_NEAR(quarter.low[1] - kShift, 0, 1e-6);
  EXPECT_NEAR(quarter.high[1] - kShift, 100, 1e-6);
  const Range tilted = Arcrng3(Matrix{1, 0, 0, 0, 0, -1, 0, 1, 0}, 100, 100, c3, 0, 90);
  EXPECT_NEAR(tilted.high[2] - kShift, 100, 1e-6);
  EXPECT_NEAR(tilted.low[1] - kShift, 0, 1e-6);
  EXPECT_NEAR(tilted.high[1] - kShift, 0, 1e-6);
}

TEST(WriterGeometry, TextRanges) {
  const double p[2] = {kShift + 100, kShift + 200};
  ExpectBox(Txtrng2(600, 600, 3, 0, p), p, {0, 0, 1600, 600}, "flat");
  ExpectBox(Txtrng2(600, 600, 3, 90, p), p, {-600, 0, 0, 1600}, "upright");
  const double p3[3] = {kShift, kShift, kShift + 7};
  const Range flat = Txtrng3(600, 600, 3, RotationMatrix(0), p3);
  EXPECT_EQ(flat.high[0] - kShift, 1600);
  EXPECT_EQ(flat.high[1] - kShift, 600);
  EXPECT_EQ(flat.low[2], kShift + 7);
  EXPECT_EQ(flat.high[2], kShift + 7);
}

TEST(WriterGeometry, TextCellsAndEnterDataFields) {
  EXPECT_NEAR(Calncc(2, "I!"), 1.33334, 1e-12);
  EXPECT_NEAR(Calncc(3, "MWA"), 3.33332, 1e-12);
  EXPECT_NEAR(Calncc(13, "1I'!.,;:)(|\"`"), 13 * (1 - 0.33333), 1e-12);
  EXPECT_EQ(Calncc(3, "abc"), 3.0); // small letters are whole cells
  EXPECT_EQ(Calncc(0, ""), 0.0);

  const EnterDataFields one = Edflds(5, "N__ E", 0);
  ASSERT_EQ(one.count, 1);
  EXPECT_EQ(one.descriptors[0], 2);
  EXPECT_EQ(one.descriptors[1], 2);
  EXPECT_EQ(one.descriptors[2], 0xFF);
  const EnterDataFields two = Edflds(6, "_a___b", 1);
  ASSERT_EQ(two.count, 2);
  EXPECT_EQ((std::vector<int>(two.descriptors, two.descriptors + 6)),
            (std::vector<int>{1, 1, 0x01, 3, 3, 0x01}));
  EXPECT_EQ(Edflds(2, "__", 0.5).descriptors[2], 0x00);
  EXPECT_EQ(Edflds(4, "ab_c", 0).count, 1);
  EXPECT_EQ(Edflds(2, "ab", 0).count, 0);
  // The count stops the scan: underscores past it are not fields.
  EXPECT_EQ(Edflds(2, "ab__", 0).count, 0);
}
