/*
 * Checks point comparison, distances, azimuths, the inverse and traverse pair, and rectangle
 * extents. Azimuths are degrees clockwise from the +y axis. An inverse turns two points into
 * azimuth and distance, and a traverse turns those back into a point, so several tests chain the
 * two or walk a closed figure and expect to return to the start. In 3D a code travels with the
 * distance and says whether it is horizontal or along the slope. Expected values come from simple
 * triangles such as 3-4-5 and 5-12-13.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "fenlow.h"

namespace {

// Marks a missing elevation. The tests below also pass -1e8 and -5e8 as missing, so large negative
// values count as well as this exact one.
constexpr double kNull = -9.99e29;

// The tolerance of 0.0001 applies to each axis on its own: b is off by that much on both axes,
// about 0.00014 away in a straight line, and still counts as a duplicate.
TEST(FenlowPoints, DuplicateIsInclusiveAtTolerance) {
  GEO_Point a{0, 0}, b{0.0001, -0.0001}, c{0.00011, 0}, d{0, -0.00011};
  EXPECT_EQ(GEO_DuplicatePoint(&a, &b), 1);
  EXPECT_EQ(GEO_DuplicatePoint(&a, &c), 0);
  EXPECT_EQ(GEO_DuplicatePoint(&a, &d), 0);
}

// Plan and elevation treat the limit differently. A plan offset of exactly 0.0001 is still a
// duplicate, while an elevation difference of exactly 0.0001 already separates the points.
TEST(FenlowPoints, Duplicate3dSeparatesAtExactlyTheElevationTolerance) {
  GEO_Point3d a{5, 5, 0};
  GEO_Point3d same{5.00005, 5, 0.00009};
  GEO_Point3d high{5, 5, 0.0001};
  GEO_Point3d apart{5.0002, 5, 0};
  GEO_Point3d nullz{5, 5, kNull};
  GEO_Point3d otherNull{5, 5, -1e8};
  EXPECT_EQ(GEO_Duplicate3dPoint(&a, &same), 1);
  EXPECT_EQ(GEO_Duplicate3dPoint(&a, &high), 0);
  EXPECT_EQ(GEO_Duplicate3dPoint(&a, &apart), 0);
  // A missing elevation never separates the points.
  EXPECT_EQ(GEO_Duplicate3dPoint(&a, &nullz), 1);
  EXPECT_EQ(GEO_Duplicate3dPoint(&otherNull, &high), 1);
}

TEST(FenlowPoints, CopyAndSwap) {
  GEO_Point3d a{1, 2, 3}, b{4, 5, 6}, c{};
  GEO_Copy3dPoint(&c, &a);
  EXPECT_EQ(c.z, 3);
  GEO_Swap3dPoint(&a, &b);
  EXPECT_EQ(a.x, 4);
  EXPECT_EQ(a.z, 6);
  EXPECT_EQ(b.y, 2);
  // A 3D point passes as a plan point; only its plan part is copied.
  GEO_Point3d dst{0, 0, 99};
  // After the swap b holds the old a, hence the 1 and 2 expected below. The z of 99 shows that
  // nothing past the plan coordinates is written.
  GEO_CopyPoint(reinterpret_cast<GEO_Point *>(&dst), reinterpret_cast<const GEO_Point *>(&b));
  EXPECT_EQ(dst.x, 1);
  EXPECT_EQ(dst.y, 2);
  EXPECT_EQ(dst.z, 99);
}

TEST(FenlowPoints, Distances) {
  GEO_Point a{1, 1}, b{4, 5};
  EXPECT_DOUBLE_EQ(GEO_Distance2Line(&a, &b), 25);
  EXPECT_DOUBLE_EQ(GEO_DistanceLine(&a, &b), 5);
  double x1 = 1, y1 = 1, z1 = 10, x2 = 4, y2 = 5, z2 = 22;
  EXPECT_DOUBLE_EQ(GEO_Distance2(&x1, &y1, &x2, &y2), 25);
  EXPECT_DOUBLE_EQ(GEO_Distance(&x1, &y1, &x2, &y2), 5);
  // The plan distance is 5 and the rise 12, so the 3D distance is 13.
  EXPECT_DOUBLE_EQ(GEO_Distance3d(&x1, &y1, &z1, &x2, &y2, &z2), 13);
}

struct AzimuthCase {
  double dx, dy, azimuth;
};

// Covers the axes, the four diagonals and the zero vector, which yields 270 rather than 0. The
// three functions must agree whether they get a vector, two points or loose coordinates.
TEST(FenlowAzimuth, Quadrants) {
  const AzimuthCase cases[] = {
      {1, 0, 90},    {-1, 0, 270},
      {0, -1, 180},  {-1, 1, 315},
      {0, 0, 270},   {0, 1, 0},
      {1, 1, 45},    {1, -1, 135},
      {-1, -1, 225}, {3, 4, 36.86989764584402}, // 3-4-5 triangle
  };
  for (const auto &c : cases) {
    EXPECT_NEAR(GEO_AzimuthVectorLine(&c.dx, &c.dy), c.azimuth, 1e-12) << c.dx << "," << c.dy;
    GEO_Point from{100, 200}, to{100 + c.dx, 200 + c.dy};
    EXPECT_NEAR(GEO_AzimuthPolar(&from, &to), c.azimuth, 1e-9);
    EXPECT_NEAR(GEO_Azimuth(&from.x, &from.y, &to.x, &to.y), c.azimuth, 1e-9);
  }
}

TEST(FenlowAzimuth, ThreesixtyAngle) {
  // Angles are wrapped in place to [0, 360): 10000 - 27 * 360 = 280. Beyond 10000 in either
  // direction the result is simply 0, although 10001 would wrap to 281.
  const double cases[][2] = {{-30, 330},  {720, 0},       {10000, 280}, {10001, 0},
                             {-10001, 0}, {359.5, 359.5}, {-720, 0},    {360, 0}};
  for (const auto &c : cases) {
    double a = c[0];
    GEO_ThreesixtyAngle(&a);
    EXPECT_DOUBLE_EQ(a, c[1]) << c[0];
  }
}

TEST(FenlowAzimuth, AngleBetweenAzimuthsAndDeflection) {
  double a350 = 350, a10 = 10;
  // Only the sign of the first argument matters. Positive measures clockwise from the first
  // azimuth to the second, negative measures counterclockwise and still returns a positive angle,
  // and zero gives the shorter way with its sign. Equal azimuths give 0, not 360, even
  // counterclockwise.
  EXPECT_NEAR(GEO_AngleBetweenAzimuths(1, &a350, &a10), 20, 1e-12);
  EXPECT_NEAR(GEO_AngleBetweenAzimuths(7, &a350, &a10), 20, 1e-12);
  EXPECT_NEAR(GEO_AngleBetweenAzimuths(-1, &a350, &a10), 340, 1e-12);
  EXPECT_NEAR(GEO_AngleBetweenAzimuths(0, &a350, &a10), 20, 1e-12);
  EXPECT_NEAR(GEO_AngleBetweenAzimuths(0, &a10, &a350), -20, 1e-12);
  EXPECT_EQ(GEO_AngleBetweenAzimuths(-1, &a10, &a10), 0);

  double a190 = 190;
  EXPECT_DOUBLE_EQ(GEO_DeflectionAngle(&a10, &a190), 180); // (-180, 180]
  EXPECT_DOUBLE_EQ(GEO_DeflectionAngle(&a190, &a10), 180);
  EXPECT_NEAR(GEO_DeflectionAngle(&a10, &a350), -20, 1e-12);
}

TEST(FenlowAzimuth, VefDirection) {
  const double k = 63.43494882292201; // atan(2) in degrees
  // The tangent of the angle is multiplied by the factor while the quadrant is kept, so 45 becomes
  // atan(2). Directions on or very near an axis come back untouched: 450 is not wrapped to 90, and
  // 180.00005 is not scaled.
  const double cases[][2] = {{45, k},        {135, 180 - k},         {225, 180 + k},
                             {315, 360 - k}, {-45, 360 - k},         {90, 90},
                             {450, 450},     {180.00005, 180.00005}, {0, 0}};
  double factor = 2;
  for (const auto &c : cases) {
    double d = c[0];
    GEO_VefDirection(&factor, &d);
    EXPECT_NEAR(d, c[1], 1e-9) << c[0];
  }
  double one = 1, d = 30;
  GEO_VefDirection(&one, &d);
  EXPECT_NEAR(d, 30, 1e-12);
  // Huge or non-finite directions end promptly.
  double huge = 1e300, inf = INFINITY;
  GEO_VefDirection(&factor, &huge);
  GEO_VefDirection(&factor, &inf);
  EXPECT_TRUE(std::isinf(inf));
}

TEST(FenlowInverse, TextbookInverse) {
  // From (E 1000, N 1000) to (E 1300, N 1400): 36 deg 52' 11.63", 500.000.
  double x1 = 1000, y1 = 1000, x2 = 1300, y2 = 1400, az, dist;
  GEO_Inverse(&x1, &y1, &x2, &y2, &az, &dist);
  // The expected seconds are rounded to four decimals, so the tolerance is wider than in the
  // checks that follow.
  EXPECT_NEAR(az, 36 + 52 / 60.0 + 11.6315 / 3600.0, 1e-7);
  EXPECT_NEAR(dist, 500, 1e-12);
  // Back the other way: 216 deg 52' 11.63".
  GEO_Inverse(&x2, &y2, &x1, &y1, &az, &dist);
  EXPECT_NEAR(az, 216.86989764584402, 1e-10);
  // 5-12-13 into the north-west quadrant: 360 - atan(5/12).
  GEO_Point a{0, 0}, b{-50, 120};
  GEO_InversePolar(&a, &b, &az, &dist);
  EXPECT_NEAR(az, 360 - 22.61986494804043, 1e-10);
  EXPECT_NEAR(dist, 130, 1e-12);
  // Coincident points.
  GEO_InversePolar(&a, &a, &az, &dist);
  EXPECT_EQ(az, 270);
  EXPECT_EQ(dist, 0);
}

TEST(FenlowInverse, InverseLineNormalisesOnlyLongVectors) {
  GEO_Point a{10, 10}, b{13, 14}, c{10.00003, 10.00004};
  double ux, uy, len;
  GEO_InverseLine(&a, &b, &ux, &uy, &len);
  EXPECT_DOUBLE_EQ(ux, 0.6);
  EXPECT_DOUBLE_EQ(uy, 0.8);
  EXPECT_DOUBLE_EQ(len, 5);
  // This vector is only 0.00005 long, so its raw components come back instead of a unit vector.
  // Code that uses ux and uy as a direction has to check the length first.
  GEO_InverseLine(&a, &c, &ux, &uy, &len);
  EXPECT_NEAR(ux, 0.00003, 1e-12);
  EXPECT_NEAR(uy, 0.00004, 1e-12);
  EXPECT_NEAR(len, 0.00005, 1e-12);
  // Length comes first here.
  GEO_ParametricLineGeo(&a.x, &a.y, &b.x, &b.y, &len, &ux, &uy);
  EXPECT_DOUBLE_EQ(len, 5);
  EXPECT_DOUBLE_EQ(ux, 0.6);
  EXPECT_DOUBLE_EQ(uy, 0.8);
  GEO_Point to;
  double d = 10;
  // Relies on ux and uy having just been refilled with the unit vector (0.6, 0.8): 10 + 10 * 0.6 =
  // 16 and 10 + 10 * 0.8 = 18.
  GEO_TraverseLine(&a, &ux, &uy, &d, &to);
  EXPECT_DOUBLE_EQ(to.x, 16);
  EXPECT_DOUBLE_EQ(to.y, 18);
}

TEST(FenlowTraverse, ClosedTraversesReturnToStart) {
  // 3-4-5 triangle: north 400, then 500 on 143 deg 07' 48.37", then west 300.
  {
    // The second leg runs 300 east and 400 south, which undoes the first leg and leaves exactly
    // the 300 west to close.
    const double legs[][2] = {{0, 400}, {180 - 36.86989764584402, 500}, {270, 300}};
    double x = 2500.25, y = 7100.5;
    for (const auto &leg : legs) {
      // Input and output are the same variables, so each leg starts where the last one ended and
      // the function must cope with that aliasing.
      GEO_Traverse(&x, &y, &leg[0], &leg[1], &x, &y);
    }
    EXPECT_NEAR(x, 2500.25, 1e-9);
    EXPECT_NEAR(y, 7100.5, 1e-9);
  }
  // Regular pentagon: start on 17 deg 30', turn 72 deg right at each station.
  {
    GEO_Point start{5000, 3000}, p = start;
    double az = 17.5, dist = 123.456;
    // Closing alone does not prove the orientation, since a pentagon turned by a wrong azimuth
    // convention closes too. The first corner is kept to pin it down.
    GEO_Point corners[5];
    for (auto &corner : corners) {
      GEO_TraversePolar(&p, &az, &dist, &p);
      corner = p;
      az += 72;
      // Keeps the azimuth within one turn; after the fifth leg 377.5 becomes 17.5 again.
      GEO_ThreesixtyAngle(&az);
    }
    EXPECT_NEAR(p.x, start.x, 1e-9);
    EXPECT_NEAR(p.y, start.y, 1e-9);
    // First leg by hand: 123.456 (sin 17.5, cos 17.5).
    EXPECT_NEAR(corners[0].x, 5037.12394, 1e-5);
    EXPECT_NEAR(corners[0].y, 3117.74208, 1e-5);
  }
}

TEST(FenlowInverse3d, CodesAndZenith) {
  double az, zen, dist;
  int code;
  double x1 = 0, y1 = 0, z1 = 100, x2 = 30, y2 = 40, z2 = 150;
  GEO_Inverse3d(&x1, &y1, &z1, &x2, &y2, &z2, &az, &zen, &dist, &code);
  // Code 13 means both elevations were known and the distance runs along the slope. Here 50 up
  // over 50 across gives a zenith angle of 45.
  EXPECT_EQ(code, 13);
  EXPECT_NEAR(az, 36.86989764584402, 1e-10);
  EXPECT_NEAR(zen, 45, 1e-10);
  EXPECT_NEAR(dist, 50 * std::sqrt(2.0), 1e-10);

  double nz = kNull;
  GEO_Inverse3d(&x1, &y1, &nz, &x2, &y2, &z2, &az, &zen, &dist, &code);
  // With one elevation missing the code drops to 12, the distance is horizontal, and a zenith of
  // -360 says there is no vertical angle.
  EXPECT_EQ(code, 12);
  EXPECT_EQ(zen, -360);
  EXPECT_DOUBLE_EQ(dist, 50);

  GEO_Inverse3d(&x2, &y2, &z2, &x2, &y2, &z2, &az, &zen, &dist, &code);
  EXPECT_EQ(code, 13);
  EXPECT_EQ(dist, 0);
  // Coincident points keep code 13 but have no direction, so the zenith is again -360.
  EXPECT_EQ(zen, -360);

  // Straight down.
  double zlow = 90;
  GEO_Inverse3d(&x1, &y1, &z1, &x1, &y1, &zlow, &az, &zen, &dist, &code);
  EXPECT_NEAR(zen, 180, 1e-12);
}

TEST(FenlowTraverse3d, ZenithAndCodes) {
  double x = 100, y = 200, z = 50, xo, yo, zo;
  double az = 90, dist = 10;

  double zen = 90;
  // Code 12 reads the distance as horizontal, so the rise is distance / tan(zenith), which is zero
  // at 90.
  GEO_Traverse3d(&x, &y, &z, &az, &dist, &zen, 12, &xo, &yo, &zo);
  EXPECT_NEAR(xo, 110, 1e-12);
  EXPECT_NEAR(yo, 200, 1e-12);
  EXPECT_EQ(zo, 50);

  // Horizontal distance with zenith 45 rises by the distance.
  zen = 45;
  GEO_Traverse3d(&x, &y, &z, &az, &dist, &zen, 12, &xo, &yo, &zo);
  EXPECT_NEAR(xo, 110, 1e-12);
  EXPECT_NEAR(zo, 60, 1e-9);

  // Slope distance at zenith 60: h = 10 sin 60, rise 5.
  zen = 60;
  GEO_Traverse3d(&x, &y, &z, &az, &dist, &zen, 13, &xo, &yo, &zo);
  EXPECT_NEAR(xo, 100 + 5 * std::sqrt(3.0), 1e-9);
  EXPECT_NEAR(zo, 55, 1e-9);
  // Code 83 gives the same rise as 13 for the same input.
  GEO_Traverse3d(&x, &y, &z, &az, &dist, &zen, 83, &xo, &yo, &zo);
  EXPECT_NEAR(zo, 55, 1e-9);

  // Straight up: nudged 0.0002 along the azimuth, full rise.
  zen = 0;
  GEO_Traverse3d(&x, &y, &z, &az, &dist, &zen, 13, &xo, &yo, &zo);
  EXPECT_NEAR(xo, 100.0002, 1e-12);
  EXPECT_NEAR(yo, 200, 1e-12);
  EXPECT_NEAR(zo, 60, 1e-9);

  // Missing station elevation stays as it was.
  double nz = kNull, other = -5e8;
  zen = 60;
  // A rise of 5 is not added to a missing elevation. The value comes back exactly as given,
  // whichever missing value it was.
  GEO_Traverse3d(&x, &y, &nz, &az, &dist, &zen, 13, &xo, &yo, &zo);
  EXPECT_EQ(zo, kNull);
  GEO_Traverse3d(&x, &y, &other, &az, &dist, &zen, 13, &xo, &yo, &zo);
  EXPECT_EQ(zo, -5e8);

  // No vertical angle: the distance is horizontal, the elevation missing.
  zen = -1;
  // The negative zenith overrides code 13. The station elevation of 50 is known, yet the new one
  // is missing because the rise is not.
  GEO_Traverse3d(&x, &y, &z, &az, &dist, &zen, 13, &xo, &yo, &zo);
  EXPECT_NEAR(xo, 110, 1e-12);
  EXPECT_EQ(zo, kNull);

  // Nothing to move: the station itself.
  double zero = 0;
  zen = 70;
  GEO_Traverse3d(&x, &y, &z, &az, &zero, &zen, 13, &xo, &yo, &zo);
  EXPECT_EQ(xo, 100);
  EXPECT_EQ(yo, 200);
  EXPECT_EQ(zo, 50);
}

// The code from the inverse must be passed on unchanged: with 12 the traverse would take the slope
// distance as horizontal and overshoot. The line runs north-west and downhill, so the zenith angle
// exceeds 90.
TEST(FenlowTraverse3d, InverseThenTraverseReturnsThePoint) {
  double x1 = 1000, y1 = 2000, z1 = 101.5, x2 = 937.25, y2 = 2088.1, z2 = 95.125;
  double az, zen, dist, xo, yo, zo;
  int code;
  GEO_Inverse3d(&x1, &y1, &z1, &x2, &y2, &z2, &az, &zen, &dist, &code);
  GEO_Traverse3d(&x1, &y1, &z1, &az, &dist, &zen, code, &xo, &yo, &zo);
  EXPECT_NEAR(xo, x2, 1e-9);
  EXPECT_NEAR(yo, y2, 1e-9);
  EXPECT_NEAR(zo, z2, 1e-9);
}

TEST(FenlowExtents, InitUpdateAndTolerance) {
  GEO_Rect r;
  // The limits start out reversed, minimum high and maximum low, so the first point replaces all
  // four. Updating a rectangle that was not initialised would compare against arbitrary values.
  EXPECT_EQ(GEO_InitMinmaxRect(&r), &r);
  EXPECT_EQ(r.xmin, 9.99e9);
  EXPECT_EQ(r.ymax, -9.99e9);
  GEO_Point p{3, -4};
  GEO_UpdateMinmaxRect(&p, &r);
  EXPECT_EQ(r.xmin, 3);
  EXPECT_EQ(r.xmax, 3);
  EXPECT_EQ(r.ymin, -4);
  EXPECT_EQ(r.ymax, -4);

  GEO_Rect other{-1, 0, 2, 7}, into;
  GEO_CopyRect(&into, &r);
  // Each side takes the outer of the two: xmin and ymax come from the other rectangle, ymin and
  // xmax stay.
  GEO_RectUpdateMinmaxRect(&other, &into);
  EXPECT_EQ(into.xmin, -1);
  EXPECT_EQ(into.ymin, -4);
  EXPECT_EQ(into.xmax, 3);
  EXPECT_EQ(into.ymax, 7);

  EXPECT_EQ(GEO_AddTolRect(&into), &into);
  EXPECT_DOUBLE_EQ(into.xmin, -1.0001);
  EXPECT_DOUBLE_EQ(into.ymax, 7.0001);

  GEO_Point a{5, 1}, b{2, 3};
  // The ends may come in any order. The old contents of r are replaced, and the 0.0001 tolerance
  // is already included.
  GEO_MinmaxLine(&a, &b, &r);
  EXPECT_DOUBLE_EQ(r.xmin, 1.9999);
  EXPECT_DOUBLE_EQ(r.ymin, 0.9999);
  EXPECT_DOUBLE_EQ(r.xmax, 5.0001);
  EXPECT_DOUBLE_EQ(r.ymax, 3.0001);

  GEO_Point c{10, 20};
  double hw = 2, hh = 3;
  // Takes half sizes, so the sides are 4 and 6 long, and adds no tolerance.
  GEO_FormRect(&c, &hw, &hh, &r);
  EXPECT_EQ(r.xmin, 8);
  EXPECT_EQ(r.ymin, 17);
  EXPECT_EQ(r.xmax, 12);
  EXPECT_EQ(r.ymax, 23);
}

TEST(FenlowExtents, RectangleTests) {
  GEO_Rect big{0, 0, 10, 10}, inner{1, 1, 9, 9}, edge{0, 2, 5, 5}, touching{10, 0, 12, 5},
      apart{11, 0, 12, 5};
  // 1 means the first rectangle lies strictly inside the second. A shared side, as with edge and
  // touching, gives 0, as does the larger one tested against the smaller, and only a real gap
  // gives -1.
  EXPECT_EQ(GEO_RectInRect(&inner, &big), 1);
  EXPECT_EQ(GEO_RectInRect(&big, &inner), 0);
  EXPECT_EQ(GEO_RectInRect(&edge, &big), 0);
  EXPECT_EQ(GEO_RectInRect(&apart, &big), -1);
  EXPECT_EQ(GEO_RectInRect(&touching, &big), 0);
  EXPECT_EQ(GEO_RectOutRect(&touching, &big), 0);
  EXPECT_EQ(GEO_RectOutRect(&apart, &big), 1);
  EXPECT_EQ(GEO_RectOutRect(&big, &apart), 1);

  // The border belongs to the rectangle, but there is no tolerance: 0.000001 beyond it is already
  // out.
  GEO_Point onEdge{10, 5}, out{10.000001, 5};
  EXPECT_EQ(GEO_PointInRect(&onEdge, &big), 1);
  EXPECT_EQ(GEO_PointInRect(&out, &big), 0);
}

TEST(FenlowExtents, LineQuickRejection) {
  GEO_Rect r{0, 0, 10, 10};
  GEO_Point below1{2, -1}, below2{8, -3};
  GEO_Point cornerA{-1, 9}, cornerB{1, 12}; // passes outside the top-left corner
  GEO_Point across1{-5, 5}, across2{15, 5};
  EXPECT_EQ(GEO_LineOutRect(&below1, &below2, &r), 1);
  // This segment reaches y = 10.5 at x = 0 and so misses the rectangle, yet the answer is 0. Only
  // segments lying wholly beyond one side are rejected, so 0 means a crossing is possible, not
  // certain.
  EXPECT_EQ(GEO_LineOutRect(&cornerA, &cornerB, &r), 0);
  EXPECT_EQ(GEO_LineOutRect(&across1, &across2, &r), 0);
  EXPECT_EQ(GEO_LineOutsideBox(&below1.x, &below1.y, &below2.x, &below2.y, &r), 1);
  EXPECT_EQ(GEO_LineOutsideBox(&cornerA.x, &cornerA.y, &cornerB.x, &cornerB.y, &r), 0);
  double x1 = 11, y1 = 0, x2 = 12, y2 = 20;
  // Both ends lie right of x = 10, which is enough to reject the segment although its y range
  // spans the whole box.
  EXPECT_EQ(GEO_LineOutsideBox(&x1, &y1, &x2, &y2, &r), 1);
}

} // namespace
