/*
 * Checks plan quads, triangles and planes against figures worked out by hand. Corner order carries
 * meaning in several calls: for some a clockwise outline is a precondition, for others reversing
 * it must change nothing, so the cases feed the same shape both ways round. Planes hold a, b, c, d
 * with ax + by + cz + d = 0, and an elevation comes from solving that for z. Results come back
 * through pointers, so outputs are often preset to values the call would not produce. The tests
 * share only the corner-filling helper and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "fenlow.h"

namespace {

// Stores the corners in the order listed, which fixes the quad's orientation. The loop does not
// check the count, so pass four.
GEO_Quad Quad(std::initializer_list<GEO_Point> corners) {
  GEO_Quad q{};
  int i = 0;
  for (const auto &c : corners) {
    q.x[i] = c.x;
    q.y[i] = c.y;
    ++i;
  }
  return q;
}

TEST(FenlowQuad, PointInRect4EitherOrientation) {
  // A rotated square (diamond) both ways round.
  GEO_Quad cw = Quad({{0, -2}, {-2, 0}, {0, 2}, {2, 0}});
  GEO_Quad ccw = Quad({{0, -2}, {2, 0}, {0, 2}, {-2, 0}});
  // The diamond is |x| + |y| <= 2. (1.1, 1.1) sums to 2.2 and is out although it lies inside the
  // diamond's extents, so a plain extents check would fail here.
  struct Case {
    double x, y;
    int in;
  } cases[] = {{0, 0, 1}, {0.9, 0.9, 1}, {1.1, 1.1, 0}, {3, 0, 0}, {-1.9, 0, 1}};
  for (const auto &c : cases) {
    EXPECT_EQ(GEO_PointInRect4(&c.x, &c.y, &cw), c.in) << c.x << "," << c.y;
    EXPECT_EQ(GEO_PointInRect4(&c.x, &c.y, &ccw), c.in) << c.x << "," << c.y;
  }
}

// The result is 1 when either shape contains the other, 0 when they touch or partly overlap, and
// -1 when they are apart. It does not tell which shape is the outer one.
TEST(FenlowQuad, RectInRect4) {
  GEO_Rect r{0, 0, 2, 2};
  GEO_Quad around = Quad({{-5, -5}, {-5, 5}, {5, 5}, {5, -5}});
  GEO_Quad inside = Quad({{0.5, 0.5}, {0.5, 1.5}, {1.5, 1.5}, {1.5, 0.5}});
  GEO_Quad beside = Quad({{2, 0.5}, {2, 1.5}, {3, 1.5}, {3, 0.5}}); // shares part of x = 2
  GEO_Quad crossing = Quad({{1, 1}, {1, 3}, {3, 3}, {3, 1}});
  GEO_Quad apart = Quad({{5, 5}, {5, 6}, {6, 6}, {6, 5}});
  GEO_Quad diamondApart = Quad({{4, 1}, {5, 2}, {6, 1}, {5, 0}});
  EXPECT_EQ(GEO_RectInRect4(&r, &around), 1);
  EXPECT_EQ(GEO_RectInRect4(&r, &inside), 1);
  EXPECT_EQ(GEO_RectInRect4(&r, &beside), 0);
  EXPECT_EQ(GEO_RectInRect4(&r, &crossing), 0);
  EXPECT_EQ(GEO_RectInRect4(&r, &apart), -1);
  EXPECT_EQ(GEO_RectInRect4(&r, &diamondApart), -1);
}

TEST(FenlowQuad, AddTolRect4GrowsClockwiseSquare) {
  GEO_Quad q = Quad({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
  EXPECT_EQ(GEO_AddTolRect4(&q), 4);
  // Each edge moves 0.0001 to its left, which is outwards for clockwise corners, and neighbouring
  // edges are crossed again. The results are shifted by one index: new corner 0 comes from old
  // corner 1 at (0, 1), and new corner 3 from old corner 0.
  const double want[4][2] = {
      {-0.0001, 1.0001}, {1.0001, 1.0001}, {1.0001, -0.0001}, {-0.0001, -0.0001}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(q.x[i], want[i][0], 1e-12) << i;
    EXPECT_NEAR(q.y[i], want[i][1], 1e-12) << i;
  }
  // Counterclockwise corners move inwards.
  GEO_Quad c = Quad({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  GEO_AddTolRect4(&c);
  EXPECT_NEAR(c.x[0], 0.9999, 1e-12);
  EXPECT_NEAR(c.y[0], 0.0001, 1e-12);
}

TEST(FenlowQuad, AddTolRect4CornerWithParallelOffsets) {
  // Corner 2 doubles back along the top edge: its offset lines are parallel. It is moved
  // 0.0001 square off the incoming edge (to its left), not left undefined.
  GEO_Quad q = Quad({{0, 0}, {0, 1}, {1, 1}, {0.5, 1}});
  GEO_AddTolRect4(&q);
  EXPECT_NEAR(q.x[1], 1, 1e-12);
  EXPECT_NEAR(q.y[1], 1.0001, 1e-12);
  // Parallel lines have no crossing, so an unguarded division would show up here as infinity or
  // NaN.
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(std::isfinite(q.x[i]) && std::isfinite(q.y[i])) << i;
  }
  // The other corners are the usual ones: new corner 0 stands at old corner 1.
  EXPECT_NEAR(q.x[0], -0.0001, 1e-12);
  EXPECT_NEAR(q.y[0], 1.0001, 1e-12);
}

// The extents are widened by 0.0001 on each side. The cosine is taken at the first point passed,
// and a zero-length side gives 1. The area is unsigned, so swapping two corners still gives 6.
TEST(FenlowTriangle, ExtentsCosineArea) {
  GEO_Point a{0, 0}, b{4, 0}, c{0, 3};
  GEO_Rect r;
  EXPECT_EQ(GEO_MinmaxTriangle(&a, &b, &c, &r), &r);
  EXPECT_DOUBLE_EQ(r.xmin, -0.0001);
  EXPECT_DOUBLE_EQ(r.xmax, 4.0001);
  EXPECT_DOUBLE_EQ(r.ymax, 3.0001);

  EXPECT_NEAR(GEO_CosTriangle(&a, &b, &c), 0, 1e-15);   // right angle at a
  EXPECT_NEAR(GEO_CosTriangle(&b, &a, &c), 0.8, 1e-15); // 4 / 5
  EXPECT_NEAR(GEO_CosTriangle(&c, &a, &b), 0.6, 1e-15); // 3 / 5
  GEO_Point far{-8, 0};
  EXPECT_NEAR(GEO_CosTriangle(&a, &b, &far), -1, 1e-15);
  EXPECT_EQ(GEO_CosTriangle(&a, &a, &c), 1); // degenerate

  double p1[2] = {0, 0}, p2[2] = {4, 0}, p3[2] = {0, 3};
  EXPECT_DOUBLE_EQ(GEO_AreaOfTriangle(p1, p2, p3), 6);
  EXPECT_DOUBLE_EQ(GEO_AreaOfTriangle(p1, p3, p2), 6);
}

// The result is 1 inside, 0 on an edge and -1 outside, but only for clockwise corners: with the
// order reversed, the inside point (1, 1) reports -1.
TEST(FenlowTriangle, PointInTriangle) {
  GEO_Point a{0, 0}, b{0, 4}, c{4, 0}; // clockwise
  GEO_Point inside{1, 1}, edge{0, 2}, hyp{2, 2}, outside{3, 3};
  EXPECT_EQ(GEO_PointInTriangle(&a, &b, &c, &inside), 1);
  EXPECT_EQ(GEO_PointInTriangle(&a, &b, &c, &edge), 0);
  EXPECT_EQ(GEO_PointInTriangle(&a, &b, &c, &hyp), 0);
  EXPECT_EQ(GEO_PointInTriangle(&a, &b, &c, &outside), -1);
  EXPECT_EQ(GEO_PointInTriangle(&a, &c, &b, &inside), -1); // counterclockwise
}

TEST(FenlowTriangle, Circumcircle) {
  GEO_Point a{1, 1}, b{7, 1}, c{1, 9}, centre;
  double r2;
  GEO_CircleThruTriangle(&a, &b, &c, &centre, &r2);
  // Right angle at a: the centre is the middle of the hypotenuse, radius 5.
  EXPECT_NEAR(centre.x, 4, 1e-12);
  EXPECT_NEAR(centre.y, 5, 1e-12);
  EXPECT_NEAR(r2, 25, 1e-12);

  // These points all lie on y = 1.5x, so no circle exists. The call then returns the first point
  // as centre and a squared radius of 0.
  GEO_Point p{2, 3}, q{4, 6}, s{8, 12};
  GEO_CircleThruTriangle(&p, &q, &s, &centre, &r2);
  EXPECT_EQ(centre.x, 2);
  EXPECT_EQ(centre.y, 3);
  EXPECT_EQ(r2, 0);
}

TEST(FenlowPlane, ThroughThreePoints) {
  // z = 2x + 3y + 10, corners counterclockwise in plan.
  GEO_Point3d p1{0, 0, 10}, p2{1, 0, 12}, p3{0, 1, 13};
  GEO_Plane pl;
  // The normal is (p2 - p1) x (p3 - p1) = (1, 0, 2) x (0, 1, 3) = (-2, -3, 1), left unnormalised.
  // Inserting p1 gives d = -10.
  GEO_TriangleToPlane(&p1, &p2, &p3, &pl);
  EXPECT_DOUBLE_EQ(pl.a, -2);
  EXPECT_DOUBLE_EQ(pl.b, -3);
  EXPECT_DOUBLE_EQ(pl.c, 1);
  EXPECT_DOUBLE_EQ(pl.d, -10);

  // The arrays are read from index 1. The 99s in element 0 would spoil the coefficients if it were
  // used.
  double x[4] = {99, 0, 1, 0}, y[4] = {99, 0, 0, 1}, z[4] = {99, 10, 12, 13};
  double a, b, c, d;
  GEO_PlaneEquation(x, y, z, &a, &b, &c, &d);
  EXPECT_DOUBLE_EQ(a, -2);
  EXPECT_DOUBLE_EQ(b, -3);
  EXPECT_DOUBLE_EQ(c, 1);
  EXPECT_DOUBLE_EQ(d, -10);

  GEO_Point at{5, -2};
  EXPECT_DOUBLE_EQ(GEO_ElevationOnPlane(&pl, &at), 14);
  EXPECT_DOUBLE_EQ(GEO_ElevPlane(&a, &b, &c, &d, &at.x, &at.y), 14);

  // Clockwise order flips the sign of the coefficients, not the elevation.
  GEO_TriangleToPlane(&p1, &p3, &p2, &pl);
  EXPECT_DOUBLE_EQ(pl.c, -1);
  EXPECT_DOUBLE_EQ(GEO_ElevationOnPlane(&pl, &at), 14);
}

TEST(FenlowPlane, VerticalPlaneElevations) {
  GEO_Plane vertical{1, 0, 0, -5};
  GEO_Point at{6, 0};
  // At x = 6, ax + d = 1, so the result equals -1 / 1e-29: a zero c acts as a tiny divisor instead
  // of raising an error.
  EXPECT_DOUBLE_EQ(GEO_ElevationOnPlane(&vertical, &at), -1e29);
  EXPECT_EQ(vertical.c, 0); // the plane is not changed

  double a = 1, b = 0, c = 0, d = -5;
  EXPECT_DOUBLE_EQ(GEO_ElevPlane(&a, &b, &c, &d, &at.x, &at.y), -1e9);
  EXPECT_EQ(c, 1e-9); // the caller's c is overwritten
}

TEST(FenlowPlane, MaxSlope) {
  GEO_Plane pl{-2, -3, 1, -10}; // z = 2x + 3y + 10
  double slope, ux, uy;
  GEO_MaxSlopeOfPlane(&pl, &slope, &ux, &uy);
  EXPECT_NEAR(slope, std::sqrt(13.0), 1e-12);
  EXPECT_NEAR(ux, 2 / std::sqrt(13.0), 1e-12); // uphill
  EXPECT_NEAR(uy, 3 / std::sqrt(13.0), 1e-12);

  GEO_Plane level{1e-10, 0, 2, -8};
  // A nearly level plane reports slope 0 and hands back -a and -b as they are, so ux and uy are
  // not a unit vector here.
  GEO_MaxSlopeOfPlane(&level, &slope, &ux, &uy);
  EXPECT_EQ(slope, 0);
  EXPECT_EQ(ux, -1e-10);
  EXPECT_EQ(uy, 0);

  GEO_Plane wall{3, 4, 0, 0};
  GEO_MaxSlopeOfPlane(&wall, &slope, &ux, &uy);
  // With c = 0 the slope is 5 / 1e-9, and the direction is still (-a, -b) / 5.
  EXPECT_DOUBLE_EQ(slope, 5e9);
  EXPECT_DOUBLE_EQ(ux, -0.6);
}

TEST(FenlowPlane, LineXPlane) {
  GEO_Plane pl{-2, -3, 1, -10};
  GEO_Point3d a{1, 1, 0}, b{1, 1, 10}, out{};
  double t = -7;
  int parallel = 9;
  // Above (1, 1) the plane stands at z = 15 while the line runs from z = 0 to 10, hence t = 15 /
  // 10. The parameter is not clamped to the segment.
  GEO_LineXPlane(&a, &b, &pl, &t, &out, &parallel);
  EXPECT_EQ(parallel, 0);
  EXPECT_DOUBLE_EQ(t, 1.5); // beyond the segment
  EXPECT_DOUBLE_EQ(out.x, 1);
  EXPECT_DOUBLE_EQ(out.z, 15);

  GEO_Point3d c{0, 0, 0}, d{1, 0, 2}; // runs along the plane's slope in x
  t = -7;
  GEO_LineXPlane(&c, &d, &pl, &t, &out, &parallel);
  EXPECT_EQ(parallel, 1);
  // The direction (1, 0, 2) gives -2 + 2 = 0 against the normal, so no crossing exists and t keeps
  // its preset value. Callers must look at the parallel flag before using t.
  EXPECT_EQ(t, -7);
}

} // namespace
