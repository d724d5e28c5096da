/*
 * Checks the line functions of fenlow.h on small figures whose answers can be worked out by hand:
 * sides, distances, projections, elevations, offsets, intersections, polygon crossings and the
 * point filter. Results come back through out parameters, and a test often reuses the same locals
 * for several calls, so some expectations depend on what an earlier call left behind. Values such
 * as -1, -7 or -99 are put into outputs beforehand to show that a call without a result leaves
 * them alone. Exact comparison is used where the result should be a copied or untouched value, and
 * a tolerance or EXPECT_DOUBLE_EQ where it is mostly calculated.
 */
#include <gtest/gtest.h>

#include "fenlow.h"

namespace {

// Marks a missing elevation. The tests compare it with EXPECT_EQ, so functions must hand back
// exactly this value and not a number interpolated from it.
constexpr double kNull = -9.99e29;

// Takes the points by value so that literals and constants can be passed while the library still
// gets addresses. The order is line start, line end, tested point; swapping the first two reverses
// the side.
int SideGeo(GEO_Point a, GEO_Point b, GEO_Point p) {
  return GEO_SideOfLineGeo(&a.x, &a.y, &b.x, &b.y, &p.x, &p.y);
}

TEST(FenlowSides, ThreeSideFunctionsDifferOnTheLine) {
  GEO_Point east1{0, 0}, east2{10, 0}, north2{0, 10};
  GEO_Point on{5, 0}, onV{0, 5}, right{5, -1}, left{5, 1};
  double d2;
  int side;

  // Off the line all three agree.
  EXPECT_EQ(GEO_SideOfLine(&east1, &east2, &right), 1);
  EXPECT_EQ(GEO_SideOfLine(&east1, &east2, &left), -1);
  EXPECT_EQ(SideGeo(east1, east2, right), 1);
  EXPECT_EQ(SideGeo(east1, east2, left), -1);
  EXPECT_EQ(SideGeo(east2, east1, right), -1);
  GEO_Distance2ToLine(&east1, &east2, &right, &d2, &side);
  EXPECT_EQ(side, 1);
  EXPECT_DOUBLE_EQ(d2, 1);
  GEO_Distance2ToLine(&east1, &east2, &left, &d2, &side);
  EXPECT_EQ(side, -1);

  // On the line.
  EXPECT_EQ(GEO_SideOfLine(&east1, &east2, &on), 1);
  EXPECT_EQ(GEO_SideOfLine(&east2, &east1, &on), 1);
  // With the point on the line, the coordinate version still depends on the running direction: 1
  // for lines running east or north, -1 for the same lines reversed. GEO_SideOfLine gives 1 both
  // ways and GEO_Distance2ToLine gives 0, so the three cannot replace each other where points may
  // lie on the line.
  EXPECT_EQ(SideGeo(east1, east2, on), 1);
  EXPECT_EQ(SideGeo(east2, east1, on), -1);
  EXPECT_EQ(SideGeo(east1, north2, onV), 1);
  EXPECT_EQ(SideGeo(north2, east1, onV), -1);
  GEO_Distance2ToLine(&east1, &east2, &on, &d2, &side);
  EXPECT_EQ(side, 0);
  EXPECT_EQ(d2, 0);

  // Vertical line: a point to the east is right of a line running north.
  GEO_Point eastOfV{3, 5};
  EXPECT_EQ(SideGeo(east1, north2, eastOfV), 1);
  EXPECT_EQ(GEO_SideOfLine(&east1, &north2, &eastOfV), 1);
}

TEST(FenlowSides, DegenerateAndParametricDistance) {
  GEO_Point a{1, 1}, p{4, 5};
  double d2;
  int side = 9;
  // A line whose ends coincide has no direction, so the distance is taken to that point: 3*3 + 4*4
  // = 25, with side 0.
  GEO_Distance2ToLine(&a, &a, &p, &d2, &side);
  EXPECT_DOUBLE_EQ(d2, 25);
  EXPECT_EQ(side, 0);

  GEO_Point o{0, 0}, q{3, 2};
  // The 4 is the squared length of the direction (2, 0) and has to match it. For q the parameter
  // is (3*2 + 2*0) / 4 = 1.5.
  GEO_Distance2ToParametricLine(&o, 2, 0, 4, &q, &d2, &side);
  EXPECT_DOUBLE_EQ(d2, 4);
  EXPECT_EQ(side, -1);
  EXPECT_DOUBLE_EQ(GEO_TOnParametricLine(&o, 2, 0, 4, &q), 1.5);
  // A zero direction yields parameter 0 instead of a division by zero.
  EXPECT_EQ(GEO_TOnParametricLine(&o, 0, 0, 0, &q), 0);
}

TEST(FenlowProjection, PointOntoLineWhere) {
  GEO_Point a{0, 0}, b{10, 0};
  struct Case {
    GEO_Point p;
    double t;
    int where;
  } cases[] = {
      {{5, 3}, 0.5, 0},
      {{-5, 3}, -0.5, -1},
      {{15, -3}, 1.5, 1},
      {{10.00005, 1}, 1.000005, 0}, // foot within 0.0001 of b
      {{-0.0001, 1}, -0.00001, 0},
  };
  // Neither t nor the foot is limited to the segment; only the where code tells whether the foot
  // lies before, on or after it. Its tolerance is a distance and not a parameter, and a foot
  // exactly 0.0001 before the start still counts as on the segment.
  for (const auto &c : cases) {
    double t;
    GEO_Point foot;
    int where;
    GEO_PointOntoLine(&a, &b, &c.p, &t, &foot, &where);
    EXPECT_NEAR(t, c.t, 1e-12) << c.p.x;
    EXPECT_NEAR(foot.x, c.p.x, 1e-12);
    EXPECT_EQ(foot.y, 0);
    EXPECT_EQ(where, c.where) << c.p.x;
  }
  EXPECT_EQ(GEO_TOnLine(&a, &a, &b), 0);
}

TEST(FenlowProjection, SpatialFootAndThreeSlotArrays) {
  GEO_Point3d a{0, 0, 0}, b{10, 0, 10}, p{10, 0, 0}, foot;
  double t;
  // The projection uses z as well: (10*10 + 10*0) / (10*10 + 10*10) = 0.5. A plan projection would
  // put the foot at the far end, t = 1.
  GEO_PointOnto3dLine(&a, &b, &p, &t, &foot);
  EXPECT_DOUBLE_EQ(t, 0.5);
  EXPECT_DOUBLE_EQ(foot.x, 5);
  EXPECT_DOUBLE_EQ(foot.z, 5);

  // Slots 1 and 2 hold the ends of the line; slot 0 is overwritten with the nearest point.
  double x[3] = {0, 0, 10}, y[3] = {0, 0, 0}, z[3] = {0, 100, 110};
  double px = 14, py = 3, d2;
  // The return value and the stored point differ here: t stays 1.4 while the point stops at (10,
  // 0). The squared distance belongs to the stored point, 4*4 + 3*3 = 25.
  double tt = GEO_PointToLine(&px, &py, x, y, z, &d2);
  EXPECT_DOUBLE_EQ(tt, 1.4);  // unclamped
  EXPECT_DOUBLE_EQ(x[0], 10); // clamped to the end
  EXPECT_DOUBLE_EQ(z[0], 110);
  EXPECT_DOUBLE_EQ(d2, 25);
  px = 2.5;
  GEO_PointToLine(&px, &py, x, y, z, &d2);
  EXPECT_DOUBLE_EQ(x[0], 2.5);
  EXPECT_DOUBLE_EQ(z[0], 102.5);
  EXPECT_DOUBLE_EQ(d2, 9);
  // With one end lacking an elevation, the foot gets the null value too.
  z[2] = kNull;
  GEO_PointToLine(&px, &py, x, y, z, &d2);
  EXPECT_EQ(z[0], kNull);
}

TEST(FenlowProjection, TurnLineToPoint) {
  GEO_Point p{0, 0};
  GEO_Point3d a{1, 0, 5}, b{9, 0, 7};
  // The line is turned so that its second end is the one nearer the point. Here a is 1 away and b
  // is 9 away, so the ends change places together with their elevations; a second call finds
  // nothing to do.
  EXPECT_EQ(GEO_Turn3dLineToPoint(&p, &a, &b), 1);
  EXPECT_EQ(b.x, 1);
  EXPECT_EQ(b.z, 5);
  EXPECT_EQ(a.z, 7);
  EXPECT_EQ(GEO_Turn3dLineToPoint(&p, &a, &b), 0);
  GEO_Point3d c{-2, 0, 1}, d{2, 0, 2}; // equally near: unchanged
  EXPECT_EQ(GEO_Turn3dLineToPoint(&p, &c, &d), 0);
  EXPECT_EQ(d.z, 2);
}

TEST(FenlowAlong, PointsAndElevations) {
  GEO_Point3d a{0, 0, 100}, b{20, 10, 90}, out;
  double t = 0.25;
  GEO_PointOn3dLine(&a, &b, &t, &out);
  EXPECT_DOUBLE_EQ(out.x, 5);
  EXPECT_DOUBLE_EQ(out.y, 2.5);
  EXPECT_DOUBLE_EQ(out.z, 97.5);
  GEO_Point3d nb{20, 10, kNull};
  EXPECT_EQ(GEO_ElevationOnLine(&a, &nb, &t), kNull);
  GEO_Point p;
  // The parameter is not limited to 0..1: 2 lands as far again beyond the end.
  t = 2;
  GEO_PointOnLine(reinterpret_cast<GEO_Point *>(&a), reinterpret_cast<GEO_Point *>(&b), &t, &p);
  EXPECT_DOUBLE_EQ(p.x, 40);
  EXPECT_DOUBLE_EQ(p.y, 20);

  double x[3] = {0, 0, 10}, y[3] = {0, 0, 5}, z[3] = {0, 50, 60};
  double px = 4, py = 0;
  // The share along the line comes from x alone when the line has enough extent in x: 4/10 of the
  // 10 rise gives 54. Below, an x extent of 0.00005 is too short, so y decides with 1/5, giving
  // 52; with no y extent either, the start elevation remains.
  EXPECT_DOUBLE_EQ(GEO_ElevOnLine(x, y, z, &px, &py), 54); // by x
  x[2] = 0.00005;
  py = 1;
  EXPECT_DOUBLE_EQ(GEO_ElevOnLine(x, y, z, &px, &py), 52); // by y
  y[2] = 0;
  EXPECT_DOUBLE_EQ(GEO_ElevOnLine(x, y, z, &px, &py), 50); // start elevation
}

TEST(FenlowAlong, ElevationCrossing) {
  GEO_Point3d a{0, 0, 100}, b{10, 20, 104}, out;
  double t;
  int found;
  double z0 = 101;
  GEO_ElevationXLine(&z0, &a, &b, &t, &out, &found);
  EXPECT_EQ(found, 1);
  EXPECT_DOUBLE_EQ(t, 0.25);
  EXPECT_DOUBLE_EQ(out.x, 2.5);
  EXPECT_DOUBLE_EQ(out.y, 5);
  EXPECT_EQ(out.z, 101);
  z0 = 108; // beyond the end: not limited
  GEO_ElevationXLine(&z0, &a, &b, &t, &out, &found);
  EXPECT_DOUBLE_EQ(t, 2);

  GEO_Point3d level{10, 20, 100.00005};
  z0 = 100;
  GEO_ElevationXLine(&z0, &a, &level, &t, &out, &found);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(t, 0);
  EXPECT_EQ(out.x, 0);
  EXPECT_EQ(out.z, 100);
  // A rise of 0.00005 is treated as level, so an elevation off the line is reported as not found.
  // Dividing by that rise would give t = -1 / 0.00005 = -20000.
  z0 = 99;
  GEO_ElevationXLine(&z0, &a, &level, &t, &out, &found);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(t, 0);
  EXPECT_EQ(out.x, 0);
}

TEST(FenlowAlong, LocateOnLine) {
  double a[2] = {0, 0}, b[2] = {10, 5}, x0 = 4, y0 = 4, r = -1;
  // Given one coordinate, the call returns the other: at x = 4 y is 4*5/10 = 2, and at y = 4 x is
  // 4*10/5 = 8. When the line barely extends along the given axis, the call returns 0 and r keeps
  // its old value.
  EXPECT_EQ(GEO_LocateXLine(&x0, a, b, &r), 1);
  EXPECT_DOUBLE_EQ(r, 2);
  EXPECT_EQ(GEO_LocateYLine(&y0, a, b, &r), 1);
  EXPECT_DOUBLE_EQ(r, 8);
  double v[2] = {0.00005, 5};
  r = -1;
  EXPECT_EQ(GEO_LocateXLine(&x0, a, v, &r), 0);
  EXPECT_EQ(r, -1);
  double h[2] = {10, 0.00009};
  EXPECT_EQ(GEO_LocateYLine(&y0, a, h, &r), 0);
}

TEST(FenlowOffsets, PointOffsetIsRightForPositive) {
  GEO_Point a{0, 0}, b{10, 0}, out;
  double along = 3, off = 2;
  GEO_PointOffsetLine(&a, &b, &along, &off, &out);
  EXPECT_DOUBLE_EQ(out.x, 3);
  EXPECT_DOUBLE_EQ(out.y, -2);
  off = -2;
  GEO_PointOffsetLine(&a, &b, &along, &off, &out);
  EXPECT_DOUBLE_EQ(out.y, 2);
  // Both distances are small enough to be treated as zero, so the result is exactly the start
  // point.
  along = 0.00005;
  off = 0.00005;
  GEO_PointOffsetLine(&a, &b, &along, &off, &out);
  EXPECT_EQ(out.x, 0);
  EXPECT_EQ(out.y, 0);

  // A 3-4-5 line, by coordinates.
  double x1 = 1, y1 = 1, x2 = 4, y2 = 5, x, y;
  along = 5;
  off = 5;
  // The direction is (0.6, 0.8) and its right-hand normal (0.8, -0.6). Going 5 along reaches (4,
  // 5), and 5 to the right adds (4, -3).
  GEO_PointPerpLine(&x1, &y1, &x2, &y2, &along, &off, &x, &y);
  EXPECT_DOUBLE_EQ(x, 8);
  EXPECT_DOUBLE_EQ(y, 2);
}

TEST(FenlowOffsets, CornerOffset) {
  double one = 1, two = 2;
  GEO_Point out{-7, -7};
  int found;
  // East then south, offsets to the right (south of the first leg, west of the second).
  GEO_Point p{0, 0}, c{10, 0}, n{10, -10};
  // Each leg has its own offset: 1 south of the first gives y = -1, 2 west of the second gives x =
  // 10 - 2 = 8.
  GEO_CornerOffsetLine(&p, &c, &n, &one, &two, &out, &found);
  EXPECT_EQ(found, 1);
  EXPECT_NEAR(out.x, 8, 1e-12);
  EXPECT_NEAR(out.y, -1, 1e-12);

  GEO_Point straight{20, 0};
  // A straight continuation has no single crossing of the offset lines, yet counts as found: the
  // point lies square to the corner.
  GEO_CornerOffsetLine(&p, &c, &straight, &one, &one, &out, &found);
  EXPECT_EQ(found, 1);
  EXPECT_NEAR(out.x, 10, 1e-12);
  EXPECT_NEAR(out.y, -1, 1e-12);

  // Doubling back: the offset lines are parallel, nothing written.
  out = {-7, -7};
  GEO_CornerOffsetLine(&p, &c, &p, &one, &one, &out, &found);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(out.x, -7);
}

TEST(FenlowIntersect, ParametricLines) {
  GEO_Point o1{0, 0}, o2{10, -5}, pt{};
  double dx1 = 2, dy1 = 1, dx2 = 0, dy2 = 1, t1 = 0, t2 = 0;
  int parallel = 9;
  // The parameters count multiples of each direction vector and may exceed 1: 2*t1 = 10 gives 5,
  // then -5 + t2 = 5 gives 10.
  GEO_ParametricXLine(&o1, &dx1, &dy1, &o2, &dx2, &dy2, &t1, &t2, &pt, &parallel);
  EXPECT_EQ(parallel, 0);
  EXPECT_DOUBLE_EQ(t1, 5);
  EXPECT_DOUBLE_EQ(t2, 10);
  EXPECT_DOUBLE_EQ(pt.x, 10);
  EXPECT_DOUBLE_EQ(pt.y, 5);

  double px = 4, py = 2;
  t1 = -3;
  GEO_ParametricXLine(&o1, &dx1, &dy1, &o2, &px, &py, &t1, &t2, &pt, &parallel);
  EXPECT_EQ(parallel, 1);
  EXPECT_EQ(t1, -3);
  double z = 0;
  // A zero direction is reported as parallel.
  GEO_ParametricXLine(&o1, &z, &z, &o2, &z, &z, &t1, &t2, &pt, &parallel);
  EXPECT_EQ(parallel, 1);
}

// The return value does not say whether there is a hit. It is 1 for parallel segments with
// overlapping extents, even when count is 0, and 0 for an ordinary crossing, so callers must read
// count.
TEST(FenlowIntersect, LineXLineCases) {
  double t1[2], t2[2];
  GEO_Point pts[2];
  int count;

  GEO_Point a1{0, 0}, b1{4, 4}, a2{0, 4}, b2{4, 0};
  EXPECT_EQ(GEO_LineXLine(&a1, &b1, &a2, &b2, t1, t2, pts, &count), 0);
  EXPECT_EQ(count, 1);
  EXPECT_DOUBLE_EQ(pts[0].x, 2);
  EXPECT_DOUBLE_EQ(pts[0].y, 2);
  EXPECT_DOUBLE_EQ(t1[0], 0.5);
  EXPECT_DOUBLE_EQ(t2[0], 0.5);

  // Lines cross beyond the second segment: extents overlap, no hit.
  GEO_Point c2{0, 4}, d2{1, 3};
  EXPECT_EQ(GEO_LineXLine(&a1, &b1, &c2, &d2, t1, t2, pts, &count), 0);
  EXPECT_EQ(count, 0);

  // Disjoint extents.
  GEO_Point far1{10, 0}, far2{12, 3};
  EXPECT_EQ(GEO_LineXLine(&a1, &b1, &far1, &far2, t1, t2, pts, &count), 0);
  EXPECT_EQ(count, 0);

  // Collinear, end to end.
  GEO_Point e0{0, 0}, e1{1, 0}, e2{2, 0}, e3{3, 0}, e05{0.5, 0};
  // The shared point is an end of both segments but is reported once.
  EXPECT_EQ(GEO_LineXLine(&e0, &e1, &e1, &e2, t1, t2, pts, &count), 1);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(pts[0].x, 1);
  EXPECT_EQ(t1[0], 1);
  EXPECT_EQ(t2[0], 0);

  // Identical segments: both ends.
  EXPECT_EQ(GEO_LineXLine(&e0, &e1, &e0, &e1, t1, t2, pts, &count), 1);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(pts[0].x, 0);
  EXPECT_EQ(pts[1].x, 1);
  EXPECT_EQ(t1[1], 1);
  EXPECT_EQ(t2[1], 1);

  // Overlap: b1 inside the second, then a2 inside the first.
  EXPECT_EQ(GEO_LineXLine(&e0, &e2, &e1, &e3, t1, t2, pts, &count), 1);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(pts[0].x, 2);
  EXPECT_DOUBLE_EQ(t1[0], 1);
  EXPECT_DOUBLE_EQ(t2[0], 0.5);
  EXPECT_EQ(pts[1].x, 1);
  EXPECT_DOUBLE_EQ(t1[1], 0.5);
  EXPECT_DOUBLE_EQ(t2[1], 0);

  // Second wholly inside the first, reversed.
  EXPECT_EQ(GEO_LineXLine(&e0, &e3, &e2, &e05, t1, t2, pts, &count), 1);
  EXPECT_EQ(count, 2);
  // Points follow the order of the segment ends, first segment before second, and are not sorted
  // along the line. The reversed second segment therefore gives x = 2 before x = 0.5.
  EXPECT_EQ(pts[0].x, 2);
  EXPECT_DOUBLE_EQ(t1[0], 2.0 / 3.0);
  EXPECT_EQ(t2[0], 0);
  EXPECT_EQ(pts[1].x, 0.5);
  EXPECT_EQ(t2[1], 1);

  // Parallel and apart: disjoint extents return 0, overlapping extents 1.
  GEO_Point g0{0, 1}, g1{1, 1};
  EXPECT_EQ(GEO_LineXLine(&e0, &e1, &g0, &g1, t1, t2, pts, &count), 0);
  EXPECT_EQ(count, 0);
  GEO_Point m0{0, 0}, m1{2, 2}, n0{0, 1}, n1{1, 2};
  EXPECT_EQ(GEO_LineXLine(&m0, &m1, &n0, &n1, t1, t2, pts, &count), 1);
  EXPECT_EQ(count, 0);
  // Nearly collinear: squared distance 2.5e-9 is on the line.
  GEO_Point f0{0, 0.00005}, f1{1, 0.00005};
  EXPECT_EQ(GEO_LineXLine(&e0, &e1, &f0, &f1, t1, t2, pts, &count), 1);
  EXPECT_EQ(count, 2);
  // A diagonal 0.00012 beside another: ends inside the grown extents, but off the line.
  const double s = 0.00012 / 1.4142135623730951;
  // The shift is about 0.000085 on each axis, but the distance between the lines is 0.00012,
  // squared 1.44e-8.
  GEO_Point d0{0, 0}, d1{1, 1}, k0{-s, s}, k1{1 - s, 1 + s};
  EXPECT_EQ(GEO_LineXLine(&d0, &d1, &k0, &k1, t1, t2, pts, &count), 1);
  EXPECT_EQ(count, 0);
}

struct GeoCase {
  const char *name;
  double x1, y1, x2, y2, x3, y3, x4, y4;
  // tol is passed to the call, ret is its expected return value and hit its expected code; x and y
  // count only when hit is not 0.
  int tol, ret, hit;
  double x, y;
};

// Code 3 marks a hit at an end of the second segment, while a hit at an end of the first alone
// stays 1. With tol set, a second segment ending 1e-10 short of the first still gives 3; without
// it there is no hit. Parallel lines return 1 only if their boxes overlap.
TEST(FenlowIntersect, LineXLineGeoHitCodes) {
  const GeoCase cases[] = {
      {"crossing", 0, 0, 4, 4, 0, 4, 4, 0, 1, 0, 1, 2, 2},
      {"at start of second", 0, 0, 2, 2, 1, 1, 2, 0, 1, 0, 3, 1, 1},
      {"at end of second", 0, 0, 2, 2, 2, 0, 1, 1, 0, 0, 3, 1, 1},
      {"at start of first only", 1, 1, 2, 2, 0, 2, 2, 0, 1, 0, 1, 1, 1},
      {"parallel", 0, 0, 4, 4, 0, 1, 3, 4, 1, 1, 0, 0, 0},
      {"parallel, boxes apart", 0, 0, 4, 0, 0, 1, 4, 1, 1, 0, 0, 0, 0},
      {"apart", 0, 0, 1, 1, 5, 0, 6, 1, 1, 0, 0, 0, 0},
      {"short of the first", 0, 0, 0, 2, -1, 1, -1e-10, 1, 1, 0, 3, 0, 1},
      {"short, no tolerance", 0, 0, 0, 2, -1, 1, -1e-10, 1, 0, 0, 0, 0, 0},
      {"beyond the second", 0, 0, 4, 4, 0, 4, 1, 3, 1, 0, 0, 0, 0},
  };
  for (const auto &c : cases) {
    double x = -99, y = -99;
    int hit = -1;
    int ret = GEO_LineXLineGeo(&c.x1, &c.y1, &c.x2, &c.y2, &c.x3, &c.y3, &c.x4, &c.y4, c.tol, &x,
                               &y, &hit);
    EXPECT_EQ(ret, c.ret) << c.name;
    EXPECT_EQ(hit, c.hit) << c.name;
    if (c.hit) {
      EXPECT_NEAR(x, c.x, 1e-9) << c.name;
      EXPECT_NEAR(y, c.y, 1e-9) << c.name;
    } else {
      EXPECT_EQ(x, -99) << c.name;
    }
  }
}

TEST(FenlowPolygon, PointInPolysides) {
  // Square ring, 1-based, closed by repeating the first vertex.
  const double x[] = {0, 0, 4, 4, 0, 0};
  const double y[] = {0, 0, 0, 4, 4, 0};
  struct Case {
    double px, py;
    int ret, crossings;
  } cases[] = {
      {2, 2, 0, 1},       // inside: odd
      {5, 2, 0, 0},       // outside
      {-1, 2, 0, 2},      // outside, left of both sides
      {4, 0, 3, 0},       // start vertex of the right edge
      {4, 2, 2, 0},       // on a vertical edge
      {2, 4.00005, 0, 1}, // on the top edge: skipped; the right edge counts within tolerance
  };
  // Only sides to the east of the point are counted: one from (2, 2), both from (-1, 2), none from
  // (5, 2). Codes 2 and 3 report a point on an edge or a vertex, so the count is not compared for
  // them.
  for (const auto &c : cases) {
    int crossings = 0;
    EXPECT_EQ(GEO_PointInPolysides(&c.px, &c.py, x, y, 5, &crossings), c.ret)
        << c.px << "," << c.py;
    if (c.ret == 0) {
      EXPECT_EQ(crossings, c.crossings) << c.px << "," << c.py;
    }
  }

  // The count is never reset, so rings can be summed.
  int total = 5;
  double px = 2, py = 2;
  GEO_PointInPolysides(&px, &py, x, y, 5, &total);
  EXPECT_EQ(total, 6);

  // A point on a horizontal edge (not its start) counts nothing for it.
  const double hx[] = {0, 0, 4}, hy[] = {0, 1, 1};
  px = 2;
  py = 1;
  total = 0;
  EXPECT_EQ(GEO_PointInPolysides(&px, &py, hx, hy, 2, &total), 0);
  EXPECT_EQ(total, 0);

  // A sloping edge: the crossing is counted left of it, 2 on it.
  const double sx[] = {0, 0, 4}, sy[] = {0, 0, 4};
  // At y = 3 the edge is at x = 3, which is east of px = 1 and so counts once; px = 3 then lies on
  // it.
  px = 1;
  py = 3;
  total = 0;
  EXPECT_EQ(GEO_PointInPolysides(&px, &py, sx, sy, 2, &total), 0);
  EXPECT_EQ(total, 1);
  px = 3;
  EXPECT_EQ(GEO_PointInPolysides(&px, &py, sx, sy, 2, &total), 2);
}

TEST(FenlowFilter, PointBreaks) {
  // Engine use: mode 'C', plan tests only.
  auto run = [](const char *mode, double t1, double t2, double *x, double *y, double *z, int n) {
    int result = -1;
    // The cases run through this helper vary only t1 and t2; the remaining limits stay fixed.
    GEO_PointBreaksFilter(mode, t1, t2, 0.0001, 1e7, 0, -9.99e29, 9.99e8, x, y, z, n, &result);
    return result;
  };
  {
    // Slots 1 to n hold the earlier points and slot n + 1 the candidate. Acceptance copies the
    // candidate into slot 0; rejection leaves slot 0 as it was.
    double x[4] = {-1, 0, 10, 15}, y[4] = {-1, 0, 0, 0.05}, z[4] = {-1, 1, 2, 3};
    EXPECT_EQ(run("C", 20, 0.1, x, y, z, 2), 0); // straight on and short
    EXPECT_EQ(x[0], -1);
    y[3] = 0.2;
    EXPECT_EQ(run("C", 20, 0.1, x, y, z, 2), 1); // off the line by more than t2
    EXPECT_EQ(x[0], 15);
    EXPECT_EQ(y[0], 0.2);
    EXPECT_EQ(z[0], 3);
    y[3] = 0;
    x[0] = -1;
    // The candidate is back on the line, so only its length can accept it: it lies 5 past slot 2,
    // more than the 4 now asked for.
    EXPECT_EQ(run("C", 4, 0.1, x, y, z, 2), 1);  // long enough
    EXPECT_EQ(run("C", 20, 0.1, x, y, z, 1), 1); // n = 1: D(1,2) = 10 >= t2
    EXPECT_EQ(run("C", 20, 11, x, y, z, 1), 0);
  }
  {
    double x[3] = {-1, 7, 8}, y[3] = {-1, 7, 8}, z[3] = {-1, 1, 2};
    // With n = 0 there is no earlier point to compare with, and slot 1 is accepted.
    EXPECT_EQ(run("C", 20, 0.1, x, y, z, 0), 1);
    EXPECT_EQ(x[0], 7);
    EXPECT_EQ(z[0], 1);
    x[0] = -1;
    EXPECT_EQ(run("Q", 20, 0.1, x, y, z, 1), 1);
    EXPECT_EQ(x[0], 8);
  }
  {
    // 'D': distance t1 and rise t6; 2 at rise t7.  'E': rise t5, distance t3; 2 at distance t4.
    double x[3] = {0, 0, 3}, y[3] = {0, 0, 4}, z[3] = {0, 10, 12};
    int r;
    // The two points are 5 apart in plan and rise by 2. The limits are inclusive: distance 5
    // passes and 5.1 fails, and a t7 of 2 is already reached and turns the result into 2.
    GEO_PointBreaksFilter("D", 5, 0, 0, 0, 0, 1, 3, x, y, z, 1, &r);
    EXPECT_EQ(r, 1);
    GEO_PointBreaksFilter("D", 5.1, 0, 0, 0, 0, 1, 3, x, y, z, 1, &r);
    EXPECT_EQ(r, 0);
    GEO_PointBreaksFilter("D", 5, 0, 0, 0, 0, 1, 2, x, y, z, 1, &r);
    EXPECT_EQ(r, 2);
    z[1] = kNull; // no rise without both elevations
    GEO_PointBreaksFilter("D", 5, 0, 0, 0, 0, 1, 3, x, y, z, 1, &r);
    EXPECT_EQ(r, 0);
    z[1] = 10;
    // Mode 'E' needs the rise of 2 to reach t5 and the distance of 5 to reach t3. Lowering t4 from
    // 100 to 5 changes the result from 1 to 2.
    GEO_PointBreaksFilter("E", 0, 0, 5, 100, 2, 0, 0, x, y, z, 1, &r);
    EXPECT_EQ(r, 1);
    GEO_PointBreaksFilter("E", 0, 0, 5, 100, 2.5, 0, 0, x, y, z, 1, &r);
    EXPECT_EQ(r, 0);
    GEO_PointBreaksFilter("E", 0, 0, 5, 5, 2, 0, 0, x, y, z, 1, &r);
    EXPECT_EQ(r, 2);
  }
}

} // namespace
