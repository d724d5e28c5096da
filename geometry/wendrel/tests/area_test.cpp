// Areas, inside tests, crossings of polylines, self-crossing, picks and the rectangle clip.
#include <array>
#include <cmath>
#include <vector>

#include "test_util.h"

using wtest::kPi;
using wtest::lines;
using wtest::P;
using wtest::Poly;

namespace {

// The first corner is repeated as a fifth node to close the outline. Counterclockwise, nodes 0 to
// 3 start the south, east, north and west sides, which the crossing tests below rely on.
void square(Wendrel *w, double x0, double y0, double side, bool clockwise = false) {
  if (clockwise)
    lines(w, {P(x0, y0), P(x0, y0 + side), P(x0 + side, y0 + side), P(x0 + side, y0), P(x0, y0)});
  else
    lines(w, {P(x0, y0), P(x0 + side, y0), P(x0 + side, y0 + side), P(x0, y0 + side), P(x0, y0)});
}

// Appends one arc, so successive calls build an outline. The radius is taken from start and
// centre, and end has to lie on the same circle. A failed ASSERT leaves only this helper, not the
// test that called it.
void arc(Wendrel *w, int direction, GEO_Point3d start, GEO_Point3d centre, GEO_Point3d end) {
  double radius = std::hypot(start.x - centre.x, start.y - centre.y);
  int error = -1;
  WDRL_AddArcSegmentWendrel(w, direction, -1, 7, -1, &start, &centre, &end, &radius, &error);
  ASSERT_EQ(error, WDRL_OK);
}

void line(Wendrel *w, GEO_Point3d a, GEO_Point3d b) {
  int error = -1;
  WDRL_AddLineSegmentWendrel(w, -1, -1, &a, &b, &error);
  ASSERT_EQ(error, WDRL_OK);
}

// Begins with values that no test expects, so an output the library leaves unwritten shows up as a
// failure.
struct AreaResult {
  double area = -1;
  GEO_Point centre{-1, -1};
  int clockwise = -1;
};

AreaResult areaOf(const Wendrel *w) {
  AreaResult r;
  WDRL_AreaOfWendrel(w, &r.area, &r.centre, &r.clockwise);
  return r;
}

// The result is 1 inside, 0 on the outline and -1 outside.
int inside(const Wendrel *w, double x, double y) {
  GEO_Point p{x, y};
  return WDRL_PointInWendrel(w, &p);
}

} // namespace

TEST(WendrelArea, SquareBothWays) {
  Poly ccw, cw;
  square(ccw.get(), 0, 0, 10);
  square(cw.get(), 0, 0, 10, true);
  // The area is positive for both orders of the corners; only the clockwise flag tells them apart.
  AreaResult a = areaOf(ccw.get()), b = areaOf(cw.get());
  EXPECT_NEAR(a.area, 100, 1e-9);
  EXPECT_EQ(a.clockwise, 0);
  EXPECT_NEAR(a.centre.x, 5, 1e-9);
  EXPECT_NEAR(a.centre.y, 5, 1e-9);
  EXPECT_NEAR(b.area, 100, 1e-9);
  EXPECT_EQ(b.clockwise, 1);
  EXPECT_NEAR(b.centre.x, 5, 1e-9);
  EXPECT_NEAR(b.centre.y, 5, 1e-9);
}

TEST(WendrelArea, OpenPolylineIsClosedByItsChord) {
  Poly w;
  lines(w.get(), {P(0, 0), P(10, 0), P(10, 10)});
  AreaResult a = areaOf(w.get());
  // The chord from (10, 10) back to (0, 0) makes a triangle of 10 x 10 / 2 = 50. Its centre is the
  // mean of the corners: x = (0 + 10 + 10) / 3 and y = (0 + 0 + 10) / 3.
  EXPECT_NEAR(a.area, 50, 1e-9);
  EXPECT_EQ(a.clockwise, 0);
  EXPECT_NEAR(a.centre.x, 20.0 / 3, 1e-9);
  EXPECT_NEAR(a.centre.y, 10.0 / 3, 1e-9);
}

TEST(WendrelArea, ClosingRecordIsAlwaysAChord) {
  // The last node of an open polyline carries a curve class without curve data.
  Poly w;
  lines(w.get(), {P(0, 0), P(10, 0), P(10, 10)});
  // Only the class bits change, so the node claims a curve that has no data behind it. Area and
  // inside test must still close along y = x: (8, 2) lies below that chord and inside, (2, 8)
  // above it and outside, and (5, 5) on it.
  w->last->flags = (w->last->flags & ~WDRL_FLAG_CLASS_MASK) | WDRL_CLASS_OVERHAUSER;
  EXPECT_NEAR(areaOf(w.get()).area, 50, 1e-9);
  EXPECT_EQ(inside(w.get(), 8, 2), 1);
  EXPECT_EQ(inside(w.get(), 2, 8), -1);
  w->last->flags = (w->last->flags & ~WDRL_FLAG_CLASS_MASK) | WDRL_CLASS_ARC;
  EXPECT_NEAR(areaOf(w.get()).area, 50, 1e-9);
  EXPECT_EQ(inside(w.get(), 5, 5), 0);
}

TEST(WendrelArea, TwoSemicirclesGiveTheDisc) {
  for (int direction : {-1, 1}) {
    SCOPED_TRACE(direction);
    Poly w;
    // Direction -1 goes from (5, 0) over (0, 5) to (-5, 0) and back under the centre; direction 1
    // takes the lower half first. Both close the same disc, so only the clockwise flag may differ.
    arc(w.get(), direction, P(5, 0), P(0, 0), P(-5, 0));
    arc(w.get(), direction, P(-5, 0), P(0, 0), P(5, 0));
    AreaResult a = areaOf(w.get());
    EXPECT_NEAR(a.area, 25 * kPi, 1e-9);
    EXPECT_EQ(a.clockwise, direction > 0 ? 1 : 0);
    EXPECT_NEAR(a.centre.x, 0, 1e-9);
    EXPECT_NEAR(a.centre.y, 0, 1e-9);
    EXPECT_EQ(inside(w.get(), 0, 4.9), 1);
    EXPECT_EQ(inside(w.get(), 4, 4), -1); // inside the extents, outside the circle
    EXPECT_EQ(inside(w.get(), 0, 5), 0);
  }
}

TEST(WendrelArea, FullCircleArc) {
  Poly w;
  // Start and end coincide, which must be read as a whole turn and not as an arc of zero length.
  arc(w.get(), -1, P(5, 0), P(0, 0), P(5, 0));
  AreaResult a = areaOf(w.get());
  EXPECT_NEAR(a.area, 25 * kPi, 1e-9);
  EXPECT_EQ(a.clockwise, 0);
  EXPECT_NEAR(a.centre.x, 0, 1e-9);
  EXPECT_NEAR(a.centre.y, 0, 1e-9);
}

TEST(WendrelInside, CirclesOfOneAndTwoArcs) {
  // Radius 5 about the origin. The rays from the centre and from (4, 0) run east through the
  // start node (5, 0); the ray from (-3, 0) runs west through (-5, 0), the start of the
  // circle drawn from there.
  struct Shape {
    const char *name;
    std::vector<std::array<GEO_Point3d, 3>> arcs; // start, centre, end
    int direction;
  };
  const Shape shapes[] = {
      {"one arc ccw from east", {{P(5, 0), P(0, 0), P(5, 0)}}, -1},
      {"one arc cw from east", {{P(5, 0), P(0, 0), P(5, 0)}}, 1},
      {"one arc ccw from west", {{P(-5, 0), P(0, 0), P(-5, 0)}}, -1},
      {"one arc ccw from north", {{P(0, 5), P(0, 0), P(0, 5)}}, -1},
      {"two arcs ccw", {{P(5, 0), P(0, 0), P(-5, 0)}, {P(-5, 0), P(0, 0), P(5, 0)}}, -1},
      {"two arcs cw", {{P(5, 0), P(0, 0), P(-5, 0)}, {P(-5, 0), P(0, 0), P(5, 0)}}, 1},
  };
  struct Case {
    double x, y;
    // (3, 4) is on the circle since 9 + 16 = 25. (4, 4) and (-4, -4) are 5.66 from the centre,
    // outside the circle but within its extents, so a test of the extents alone would get them
    // wrong.
    int expected;
  } cases[] = {{0, 0, 1},  {4, 0, 1}, {-3, 0, 1}, {0, 4.9, 1}, {3, -3, 1}, {4, 4, -1}, {-4, -4, -1},
               {6, 0, -1}, {5, 0, 0}, {-5, 0, 0}, {0, 5, 0},   {0, -5, 0}, {3, 4, 0}};
  for (const Shape &shape : shapes) {
    Poly w;
    for (const auto &a : shape.arcs)
      arc(w.get(), shape.direction, a[0], a[1], a[2]);
    for (const Case &c : cases)
      EXPECT_EQ(inside(w.get(), c.x, c.y), c.expected) << shape.name << ": " << c.x << ", " << c.y;
  }
  // A polygon with a vertex on the ray: the ray from (7, 5) crosses the triangle at its apex
  // (10, 5); the apex itself is on the boundary. RayThroughCorners has the touching corners.
  Poly triangle;
  // At x = 7 the triangle reaches from y = 3.5 to 6.5, so (7, 5) is inside. At x = 9 its lower
  // edge is at 4.5, which leaves (9, 2) outside though within the extents.
  lines(triangle.get(), {P(0, 0), P(10, 5), P(0, 10), P(0, 0)});
  EXPECT_EQ(inside(triangle.get(), 7, 5), 1);
  EXPECT_EQ(inside(triangle.get(), 9, 2), -1);
  EXPECT_EQ(inside(triangle.get(), 10, 5), 0);
}

TEST(WendrelArea, ParcelWithCurvedFrontage) {
  // A 20 x 20 lot whose north side is a 90 degree arc about (10, 10) bulging outward.
  Poly w;
  line(w.get(), P(0, 0), P(20, 0));
  line(w.get(), P(20, 0), P(20, 20));
  arc(w.get(), -1, P(20, 20), P(10, 10), P(0, 20));
  line(w.get(), P(0, 20), P(0, 0));
  const double r = std::sqrt(200.0), theta = kPi / 2;
  // The part between the arc and its chord y = 20 adds 57.08 to the 400 of the square.
  const double segment = r * r / 2 * (theta - std::sin(theta)); // 100 (pi/2 - 1)
  // Distance of that part's centroid from the arc's centre: 20 / 1.712 = 11.68, so it lies at y =
  // 21.68. Weighting both parts by area gives cy = (4000 + 57.08 x 21.68) / 457.08, about 11.46.
  const double d = 4 * r * std::pow(std::sin(theta / 2), 3) / (3 * (theta - std::sin(theta)));
  const double cy = (400 * 10 + segment * (10 + d)) / (400 + segment);
  AreaResult a = areaOf(w.get());
  EXPECT_NEAR(a.area, 400 + segment, 1e-9);
  EXPECT_NEAR(a.area, 457.0796326794897, 1e-9);
  EXPECT_EQ(a.clockwise, 0);
  EXPECT_NEAR(a.centre.x, 10, 1e-9);
  EXPECT_NEAR(a.centre.y, cy, 1e-9);
  // The arc's top is at y = 10 + 14.14 = 24.14, so (10, 24) is just under it. (1, 23) is 15.81
  // from the centre, beyond the radius but still within the extents.
  EXPECT_EQ(inside(w.get(), 10, 24), 1);
  EXPECT_EQ(inside(w.get(), 1, 23), -1);
}

TEST(WendrelArea, SplineAreaIsRefinedTowardsTheCurve) {
  // A closed Overhauser loop through the corners of a square lies close to a circle-like
  // curve; its area must settle between the inscribed and the circumscribed square.
  Poly w;
  lines(w.get(), {P(10, 0), P(0, 10), P(-10, 0), P(0, -10), P(10, 0)});
  int error = -1;
  WDRL_OverhauserSplineWendrel(w.get(), &error);
  ASSERT_EQ(error, WDRL_OK);
  AreaResult a = areaOf(w.get());
  // The four points are 10 from the centre. The square through them has an area of 200, and the
  // upright square around them, 20 by 20, has 400.
  EXPECT_GT(a.area, 200);
  EXPECT_LT(a.area, 400);
  EXPECT_EQ(a.clockwise, 0);
  EXPECT_NEAR(a.centre.x, 0, 1e-6);
  EXPECT_NEAR(a.centre.y, 0, 1e-6);
}

TEST(WendrelArea, EmptyAndSingleNode) {
  Poly empty, one;
  AreaResult a = areaOf(empty.get());
  // With no area there is no orientation to measure; the flag is expected to be 1 in that case.
  EXPECT_EQ(a.area, 0);
  EXPECT_EQ(a.clockwise, 1);
  int error = -1;
  GEO_Point3d p = P(3, 4);
  WDRL_InsertNodeWendrel(one.get(), nullptr, 1, &p, &error);
  a = areaOf(one.get());
  EXPECT_EQ(a.area, 0);
  EXPECT_EQ(a.centre.x, 3);
  EXPECT_EQ(a.centre.y, 4);
  // A single node encloses nothing, so even the node's own position counts as outside, not as
  // boundary.
  EXPECT_EQ(inside(one.get(), 3, 4), -1);
}

TEST(WendrelInside, SquareCases) {
  Poly w;
  square(w.get(), 0, 0, 10);
  struct Case {
    double x, y;
    int expected;
  } cases[] = {{5, 5, 1},   {0, 0, 0},  {10, 10, 0}, {10, 5, 0}, {5, 0, 0},
               {2, 9, 1},   {20, 5, -1}, {-1, 5, -1}, {5, 10.5, -1}};
  for (const Case &c : cases)
    EXPECT_EQ(inside(w.get(), c.x, c.y), c.expected) << c.x << ", " << c.y;
}

TEST(WendrelInside, RayThroughCorners) {
  // The ray from (6, 5) runs east through the notch's corner (8, 5), which only touches it.
  Poly notch;
  lines(notch.get(), {P(0, 0), P(10, 0), P(10, 10), P(9, 10), P(8, 5), P(7, 10), P(0, 10),
                      P(0, 0)});
  // The ray meets the notch's tip and then the side x = 10. Counting the tip as one crossing would
  // make two and turn the answer to outside.
  EXPECT_EQ(inside(notch.get(), 6, 5), 1);
  EXPECT_EQ(inside(notch.get(), 8, 7), -1); // in the notch: ray east crosses 9-side and x=10
  // The ray from (2, 5) runs west through the corner (0, 5), where the outline crosses it.
  Poly diamond;
  lines(diamond.get(), {P(5, 0), P(10, 5), P(5, 10), P(0, 5), P(5, 0)});
  EXPECT_EQ(inside(diamond.get(), 2, 5), 1);
  EXPECT_EQ(inside(diamond.get(), 8, 5), 1);
  // Outside the diamond but inside its extents: |1 - 5| + |1 - 5| = 8 is more than 5.
  EXPECT_EQ(inside(diamond.get(), 1, 1), -1);
  // A horizontal edge on the ray's line counts as one corner.
  Poly step;
  lines(step.get(), {P(0, 0), P(10, 0), P(10, 5), P(6, 5), P(6, 10), P(0, 10), P(0, 0)});
  EXPECT_EQ(inside(step.get(), 2, 5), 1);
  EXPECT_EQ(inside(step.get(), 8, 5), 0);
  // Just above the horizontal edge and right of x = 6, in the corner that the step cuts out of the
  // extents.
  EXPECT_EQ(inside(step.get(), 8, 6), -1);
}

TEST(WendrelInside, SpiralSegmentsAreCrossed) {
  // Spiral, arc and spiral between the tangents (0,0)-(100,0) and (100,0)-(100,100), closed by
  // their chord; a point just inside the second spiral sends its ray east across it.
  Poly w;
  GEO_Point3d back = P(0, 0), pi = P(100, 0), ahead = P(100, 100);
  double lengths[2] = {20, 20}, overrun = 0;
  int error = -1;
  WDRL_AddSimpleSpiralCurveWendrel(w.get(), 0, 1, &back, &pi, &ahead, lengths, 50, &overrun,
                                   &error);
  ASSERT_EQ(error, WDRL_OK);
  WendrelNode *spiral = nullptr;
  // The loop does not stop at the first match, so spiral ends up as the second one, the one that
  // leads out of the arc.
  for (WendrelNode *n = w->first; n != w->last; n = n->next)
    if (wtest::classOf(n) == WDRL_CLASS_SPIRAL)
      spiral = n;
  ASSERT_NE(spiral, nullptr);
  ASSERT_EQ(WDRL_CloseWendrel(w.get(), 1, &error), 1);
  double t = 0.5, tx = 0, ty = 0;
  GEO_Point3d mid{};
  ASSERT_EQ(WDRL_PointOnWendrel(w.get(), spiral, &t, &mid, &tx, &ty), 1);
  // The outline runs counterclockwise: the inside is on the left.
  double x = mid.x - 0.05 * ty, y = mid.y + 0.05 * tx;
  ASSERT_GT(w->extents.xmax - x, 0);
  ASSERT_LT(w->extents.xmax - x, x - w->extents.xmin); // the ray runs east
  EXPECT_EQ(inside(w.get(), x, y), 1);
  EXPECT_EQ(inside(w.get(), mid.x + 0.05 * ty, mid.y - 0.05 * tx), -1);
}

TEST(WendrelCrossings, AllCrossings) {
  Poly a, b, c;
  lines(a.get(), {P(0, 0), P(10, 10)});
  lines(b.get(), {P(0, 10), P(10, 0)});
  int error = -1;
  WDRL_WendrelXWendrel(a.get(), b.get(), c.get(), &error);
  EXPECT_EQ(error, WDRL_OK);
  ASSERT_EQ(c->count, 1);
  EXPECT_NEAR(c->first->point.x, 5, 1e-9);
  EXPECT_NEAR(c->first->point.y, 5, 1e-9);
  // A crossing is a point in plan only, so its elevation is expected to be the missing value and
  // its index -1.
  EXPECT_LT(c->first->point.z, WDRL_NO_ELEVATION_LIMIT);
  EXPECT_EQ(c->first->index, -1);

  Poly sq, across, d;
  square(sq.get(), 0, 0, 10);
  lines(across.get(), {P(-5, 5), P(15, 5)});
  WDRL_WendrelXWendrel(sq.get(), across.get(), d.get(), &error);
  ASSERT_EQ(d->count, 2);
  // The crossings come in the order of the first polyline: the square's east side precedes its
  // west side, so x = 10 is first although the second polyline reaches x = 0 before it.
  EXPECT_NEAR(d->first->point.x, 10, 1e-9);
  EXPECT_NEAR(d->last->point.x, 0, 1e-9);
  EXPECT_EQ(wtest::classOf(d->first), WDRL_CLASS_LINE);
  EXPECT_NEAR(d->extents.xmin, 0, 1e-3);
  EXPECT_NEAR(d->extents.xmax, 10, 1e-3);

  Poly far, e;
  lines(far.get(), {P(50, 50), P(60, 60)});
  WDRL_WendrelXWendrel(sq.get(), far.get(), e.get(), &error);
  EXPECT_EQ(e->count, 0);
  EXPECT_EQ(e->first, nullptr);
}

TEST(WendrelCrossings, ClosestCrossing) {
  Poly sq, across;
  square(sq.get(), 0, 0, 10);
  lines(across.get(), {P(-5, 5), P(15, 5)});
  WendrelNode *na = nullptr, *nb = nullptr;
  double ta = -1, tb = -1;
  // From (9, 6) the crossing at (10, 5) is 1.41 away and the one at (0, 5) more than 9.
  GEO_Point x{}, q{9, 6};
  int found = -1;
  WDRL_ClosestWendrelXWendrel(0, sq.get(), across.get(), &q, &na, &nb, &ta, &tb, &x, &found);
  ASSERT_EQ(found, 1);
  EXPECT_NEAR(x.x, 10, 1e-9);
  EXPECT_NEAR(x.y, 5, 1e-9);
  EXPECT_EQ(na, sq.node(1));
  // The crossing is halfway up the east side, and 15 of the 20 units along the other line, which
  // starts at x = -5; hence 0.5 and 0.75.
  EXPECT_NEAR(ta, 0.5, 1e-9);
  EXPECT_EQ(nb, across.node(0));
  EXPECT_NEAR(tb, 0.75, 1e-9);
  // The search also moves the first polyline's cursor to the segment it found.
  EXPECT_EQ(sq->cursor, sq.node(1));

  q = GEO_Point{1, 4};
  WDRL_ClosestWendrelXWendrel(0, sq.get(), across.get(), &q, &na, &nb, &ta, &tb, &x, &found);
  ASSERT_EQ(found, 1);
  EXPECT_NEAR(x.x, 0, 1e-9);
  EXPECT_EQ(na, sq.node(3));

  Poly far;
  lines(far.get(), {P(50, 50), P(60, 60)});
  // found still holds 1 from the search before, so this also checks that a miss resets it.
  WDRL_ClosestWendrelXWendrel(0, sq.get(), far.get(), &q, &na, &nb, &ta, &tb, &x, &found);
  EXPECT_EQ(found, 0);
}

TEST(WendrelCrossings, ClosestPrefersVisibleSegments) {
  // b crosses the square's east side at (10, 5) with a hidden segment and its west side at
  // (0, 5) with a visible one; the reference point lies by the hidden crossing.
  Poly sq, b;
  square(sq.get(), 0, 0, 10);
  lines(b.get(), {P(15, 5), P(5, 5), P(-5, 5)});
  // Visibility belongs to the segment that starts at the node, so this hides only (15, 5) to (5,
  // 5).
  b->first->flags &= ~WDRL_FLAG_VISIBLE;
  GEO_Point q{10, 6}, x{};
  WendrelNode *na = nullptr, *nb = nullptr;
  double ta = 0, tb = 0;
  int found = 0;
  WDRL_ClosestWendrelXWendrel(0, sq.get(), b.get(), &q, &na, &nb, &ta, &tb, &x, &found);
  ASSERT_EQ(found, 1);
  EXPECT_NEAR(x.x, 10, 1e-9);
  // With 1 as first argument the visible crossing wins although it is about 10 away and the hidden
  // one 1. Two cursor positions show that the preference does not hang on where the search begins.
  for (WendrelNode *start : {sq.node(0), sq.node(2)}) {
    sq->cursor = start;
    WDRL_ClosestWendrelXWendrel(1, sq.get(), b.get(), &q, &na, &nb, &ta, &tb, &x, &found);
    ASSERT_EQ(found, 1);
    EXPECT_NEAR(x.x, 0, 1e-9);
    EXPECT_EQ(nb, b.node(1));
  }
}

TEST(WendrelCrossings, Overlapping) {
  Poly z;
  lines(z.get(), {P(0, 0), P(10, 10), P(10, 0), P(0, 10)});
  WendrelNode *n1 = nullptr, *n2 = nullptr;
  EXPECT_EQ(WDRL_OverlappingWendrel(z.get(), &n1, &n2), 1);
  // The first and third segments cross at (5, 5). The two joints between neighbouring segments are
  // shared points and must not be reported instead.
  EXPECT_EQ(n1, z.node(0));
  EXPECT_EQ(n2, z.node(2));

  Poly sq;
  square(sq.get(), 0, 0, 10);
  // In a closed outline the first and last segments also share a point, which is no crossing
  // either.
  EXPECT_EQ(WDRL_OverlappingWendrel(sq.get(), &n1, &n2), 0);
  // Zero segments between neighbours do not make a joint a crossing.
  Poly dup;
  lines(dup.get(), {P(0, 0), P(10, 0), P(10, 0), P(10, 10), P(0, 10), P(0, 0)});
  EXPECT_EQ(WDRL_OverlappingWendrel(dup.get(), &n1, &n2), 0);
  Poly one;
  lines(one.get(), {P(0, 0), P(10, 0)});
  EXPECT_EQ(WDRL_OverlappingWendrel(one.get(), &n1, &n2), 0);
}

TEST(WendrelPick, Kinds) {
  Poly w;
  lines(w.get(), {P(0, 0), P(10, 0), P(10, 10), P(20, 10)});
  int kind = -1, position = -2;
  WendrelNode *node = nullptr;
  GEO_Rect ext{};

  GEO_Rect all{-1, -1, 21, 11};
  ASSERT_EQ(WDRL_PickWendrel(w.get(), &all, &kind, &position, &node, &ext), 1);
  // The window holds the whole polyline, which is reported as kind 0 with the first node.
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(node, w.node(0));
  EXPECT_EQ(position, 0);

  // A window round the corner (10, 0) holds no whole segment.
  GEO_Rect corner{9, -1, 11, 1};
  ASSERT_EQ(WDRL_PickWendrel(w.get(), &corner, &kind, &position, &node, &ext), 1);
  EXPECT_EQ(kind, 1);
  EXPECT_EQ(node, w.node(1));
  EXPECT_EQ(position, 1);
  // The extents returned for a node are a small box, 0.0001 to each side of it.
  EXPECT_NEAR(ext.xmax - ext.xmin, 0.0002, 1e-12);
  EXPECT_NEAR(ext.ymax - ext.ymin, 0.0002, 1e-12);
  // The marks show which segments come near the window. The segment from node 2 runs along y = 10
  // and stays clear, while the chord from the last node back to the first has extents of 0 to 20
  // by 0 to 10, which overlap it.
  EXPECT_TRUE(w.node(0)->flags & WDRL_FLAG_MARK);
  EXPECT_TRUE(w.node(1)->flags & WDRL_FLAG_MARK);
  EXPECT_FALSE(w.node(2)->flags & WDRL_FLAG_MARK);
  EXPECT_TRUE(w.node(3)->flags & WDRL_FLAG_MARK);

  // A whole segment inside: the segment, by its class.
  GEO_Rect segment{9, -1, 11, 11};
  ASSERT_EQ(WDRL_PickWendrel(w.get(), &segment, &kind, &position, &node, &ext), 1);
  EXPECT_EQ(kind, WDRL_CLASS_LINE);
  EXPECT_EQ(node, w.node(1));

  // A window across the middle of a segment.
  GEO_Rect middle{4, -1, 6, 1};
  ASSERT_EQ(WDRL_PickWendrel(w.get(), &middle, &kind, &position, &node, &ext), 1);
  EXPECT_EQ(kind, WDRL_CLASS_LINE);
  EXPECT_EQ(node, w.node(0));

  // Near the segment's extents but off the line.
  GEO_Rect off{14, 1, 16, 3};
  w.node(2)->flags &= ~WDRL_FLAG_VISIBLE;
  EXPECT_EQ(WDRL_PickWendrel(w.get(), &off, &kind, &position, &node, &ext), 0);
  GEO_Rect away{50, 50, 60, 60};
  EXPECT_EQ(WDRL_PickWendrel(w.get(), &away, &kind, &position, &node, &ext), 0);
  // A miss must clear the node and position left by the successful picks above.
  EXPECT_EQ(node, nullptr);
  EXPECT_EQ(position, -1);
}

TEST(WendrelRectClip, InsideAndOutside) {
  GEO_Rect box{0, 0, 10, 10};
  {
    Poly w;
    lines(w.get(), {P(-5, 5), P(15, 5)});
    int error = -1;
    WDRL_RectClipWendrel(&box, 1, w.get(), &error);
    EXPECT_EQ(error, WDRL_OK);
    // With 1 the part inside the box is hidden, not removed: the cuts at x = 0 and x = 10 add two
    // nodes, and only the middle one of the three segments is invisible.
    ASSERT_EQ(w->count, 4);
    EXPECT_TRUE(wtest::visibleOf(w.node(0)));
    EXPECT_FALSE(wtest::visibleOf(w.node(1)));
    EXPECT_TRUE(wtest::visibleOf(w.node(2)));
    EXPECT_TRUE(wtest::Consistent(w.w));
  }
  {
    Poly w;
    lines(w.get(), {P(-5, 5), P(15, 5)});
    int error = -1;
    WDRL_RectClipWendrel(&box, -1, w.get(), &error);
    EXPECT_EQ(error, WDRL_OK);
    // With -1 the outer parts go, and the polyline is trimmed to the two cut points instead of
    // keeping hidden ends.
    ASSERT_EQ(w->count, 2);
    EXPECT_NEAR(w->first->point.x, 0, 1e-9);
    EXPECT_NEAR(w->last->point.x, 10, 1e-9);
    EXPECT_TRUE(wtest::visibleOf(w.node(0)));
    EXPECT_NEAR(w->extents.xmin, 0, 1e-3);
    EXPECT_NEAR(w->extents.xmax, 10, 1e-3);
  }
}

TEST(WendrelRectClip, AllocationFailureLeavesThePolylineWhole) {
  GEO_Rect box{0, 0, 10, 10};
  long failures = 0;
  // Each round lets k allocations succeed and fails the next, so every allocation the clip makes
  // is failed in turn. The loop ends with the first round that needs no more than k.
  for (long k = 0; k < 1000; ++k) {
    Poly w;
    lines(w.get(), {P(-5, 5), P(15, 5)});
    int error = -1;
    // Reset after the polyline is built, so that only the clip's own allocations are counted.
    suite::testing::ResetAllocationCount();
    suite::testing::FailAllocationsAfter(k);
    WDRL_RectClipWendrel(&box, -1, w.get(), &error);
    // Normal allocation has to return before the checks, which may need memory themselves.
    suite::testing::StopFailingAllocations();
    bool failed = suite::testing::AllocationCount() > k;
    // Holds for failed rounds as well: the links stay sound and at least the two original nodes'
    // worth of polyline remains.
    EXPECT_TRUE(wtest::Consistent(w.w));
    EXPECT_EQ(error, failed ? WDRL_ERROR_MEMORY : WDRL_OK);
    EXPECT_GE(w->count, 2);
    if (!failed) {
      EXPECT_EQ(w->count, 2);
      break;
    }
    ++failures;
  }
  // Without one failed round the loop would have passed without testing a failure at all.
  EXPECT_GT(failures, 0);
}
