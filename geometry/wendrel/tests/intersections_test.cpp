// Crossings of two segment records through the dispatcher.
#include <cmath>

#include "test_util.h"

using wtest::P;
using wtest::Poly;

namespace {

// Reads the segment that starts at node i, so i must not be the last node if a real segment is
// wanted.
WendrelSegment read(Poly &p, int i) {
  WendrelSegment s;
  WDRL_GetSegmentWendrel(p.get(), p.node(i), &s);
  return s;
}

// t1 belongs to the record passed first and t2 to the second. The arrays start zeroed, so entries
// past count look like valid crossings at (0, 0); the tests check count before reading them.
struct Hits {
  double t1[WDRL_MAX_SEGMENT_CROSSINGS] = {};
  double t2[WDRL_MAX_SEGMENT_CROSSINGS] = {};
  GEO_Point points[WDRL_MAX_SEGMENT_CROSSINGS] = {};
  int count = -1;
};

Hits cross(const WendrelSegment &a, const WendrelSegment &b) {
  Hits h;
  WDRL_SegmentXSegmentWendrel(&a, &b, h.t1, h.t2, h.points, &h.count);
  return h;
}

// A clockwise half circle of radius 1 from (-1, 0) over (0, 1) to (1, 0).
void halfCircle(Poly &p, double radius = 1) {
  GEO_Point3d s = P(-radius, 0), c = P(0, 0), e = P(radius, 0);
  int error = -1;
  WDRL_AddArcSegmentWendrel(p.get(), 1, 1, 1, 2, &s, &c, &e, &radius, &error);
  // A fatal assertion in a helper leaves the helper alone; the calling test carries on and may
  // report further failures.
  ASSERT_EQ(error, WDRL_OK);
}

} // namespace

TEST(WendrelIntersections, LineAgainstLineInEitherOrder) {
  Poly a, b;
  wtest::lines(a.get(), {P(0, 0), P(10, 0)});
  wtest::lines(b.get(), {P(5, -5), P(5, 5)});
  // Both segments are cut in the middle, so the expected values are the same whichever record
  // comes first.
  for (int order = 0; order < 2; ++order) {
    Hits h = order == 0 ? cross(read(a, 0), read(b, 0)) : cross(read(b, 0), read(a, 0));
    ASSERT_EQ(h.count, 1);
    EXPECT_NEAR(h.points[0].x, 5, 1e-12);
    EXPECT_NEAR(h.points[0].y, 0, 1e-12);
    EXPECT_NEAR(h.t1[0], 0.5, 1e-12);
    EXPECT_NEAR(h.t2[0], 0.5, 1e-12);
  }
}

TEST(WendrelIntersections, ArcParametersComeFromTheArcLength) {
  Poly line, arc;
  wtest::lines(line.get(), {P(0, -2), P(0, 2)});
  halfCircle(arc);
  WendrelSegment l = read(line, 0), c = read(arc, 0);
  ASSERT_NEAR(c.length, wtest::kPi, 1e-12);

  // The line runs from y = -2 to y = 2 and meets the arc at y = 1, 3 of its 4 units along, hence
  // 0.75. The top of the half circle is half its length, hence 0.5. The line also passes (0, -1)
  // on the full circle, but the arc does not reach it.
  Hits h = cross(l, c);
  ASSERT_EQ(h.count, 1);
  EXPECT_NEAR(h.points[0].x, 0, 1e-9);
  EXPECT_NEAR(h.points[0].y, 1, 1e-9);
  EXPECT_NEAR(h.t1[0], 0.75, 1e-9);
  EXPECT_NEAR(h.t2[0], 0.5, 1e-9);

  // With the records swapped the parameters change places too.
  Hits r = cross(c, l);
  ASSERT_EQ(r.count, 1);
  EXPECT_NEAR(r.t1[0], 0.5, 1e-9);
  EXPECT_NEAR(r.t2[0], 0.75, 1e-9);

  // An arc of no length has parameter 0 at every crossing.
  c.length = 0.0001;
  // Just the length in the record was changed, so the crossing is still found from the geometry.
  // Dividing the distance along the arc by that length would give about 15708; the parameter is 0
  // instead.
  Hits z = cross(l, c);
  ASSERT_EQ(z.count, 1);
  EXPECT_EQ(z.t2[0], 0);
}

TEST(WendrelIntersections, TwoArcsCross) {
  // Circles of radius 1 about (0, 0) and (1, 0) meet at (0.5, +-0.866); only the upper half
  // circles are kept.
  Poly a, b;
  halfCircle(a);
  GEO_Point3d s = P(0, 0), c = P(1, 0), e = P(2, 0);
  double r = 1;
  int error = -1;
  WDRL_AddArcSegmentWendrel(b.get(), 1, 1, 1, 2, &s, &c, &e, &r, &error);
  ASSERT_EQ(error, WDRL_OK);
  // Seen from (0, 0) the crossing lies 60 degrees above the x axis, which is 120 degrees clockwise
  // from the first arc's start at (-1, 0). Seen from (1, 0) it is 60 degrees from the second arc's
  // start at (0, 0).
  Hits h = cross(read(a, 0), read(b, 0));
  ASSERT_EQ(h.count, 1);
  EXPECT_NEAR(h.points[0].x, 0.5, 1e-9);
  EXPECT_NEAR(h.points[0].y, std::sqrt(0.75), 1e-9);
  // 120 of 180 degrees along the first, 60 of 180 along the second.
  EXPECT_NEAR(h.t1[0], 2.0 / 3, 1e-9);
  EXPECT_NEAR(h.t2[0], 1.0 / 3, 1e-9);
}

TEST(WendrelIntersections, DisjointExtentsAndPairsWithoutARoutine) {
  Poly a, b;
  wtest::lines(a.get(), {P(0, 0), P(10, 0)});
  wtest::lines(b.get(), {P(20, -5), P(20, 5)});
  // The extents end at x = 10 and start at x = 20, so no crossing is possible.
  EXPECT_EQ(cross(read(a, 0), read(b, 0)).count, 0);

  // A spiral, a B-spline and a parabola over the same ground: no routine for their pairs.
  Poly spiral, spline, parabola;
  GEO_Point3d back = P(0, -200), pi = P(0, 0), ahead = P(200, 200);
  double lengths[2] = {60, 60}, overrun = 0;
  int error = -1;
  WDRL_AddSimpleSpiralCurveWendrel(spiral.get(), 0, 1, &back, &pi, &ahead, lengths, 100,
                                   &overrun, &error);
  ASSERT_EQ(error, WDRL_OK);
  WendrelSegment sp = read(spiral, 0);
  // The control points are the spiral's own, so the span read below, from node 1, lies over the
  // same ground.
  wtest::lines(spline.get(), {sp.start, sp.curvePoint, sp.end, P(sp.end.x + 30, sp.end.y)});
  WDRL_BsplineWendrel(spline.get(), &error);
  ASSERT_EQ(error, WDRL_OK);
  GEO_Point3d ps = P(sp.start.x - 5, sp.start.y), pe = P(sp.end.x + 5, sp.end.y + 10);
  GEO_Point3d ppi = P(pe.x - 5, ps.y + 5);
  // A parabola takes the distances from its start to the PI and from the PI to its end; they are
  // computed from the points so that they agree with them.
  double t1 = std::hypot(ppi.x - ps.x, ppi.y - ps.y), t2 = std::hypot(pe.x - ppi.x, pe.y - ppi.y);
  WDRL_AddParabolaSegmentWendrel(parabola.get(), 1, &ps, &ppi, &pe, &t1, &t2, &error);
  ASSERT_EQ(error, WDRL_OK);
  WendrelSegment bs = read(spline, 1), pa = read(parabola, 0);
  ASSERT_EQ(bs.segmentClass, WDRL_CLASS_BSPLINE);
  ASSERT_EQ(pa.segmentClass, WDRL_CLASS_PARABOLA);
  // Without overlapping extents the zero counts below would prove nothing, since disjoint records
  // give 0 whatever their classes.
  ASSERT_FALSE(GEO_RectOutRect(&sp.extents, &pa.extents));
  EXPECT_EQ(cross(sp, bs).count, 0);
  EXPECT_EQ(cross(bs, sp).count, 0);
  EXPECT_EQ(cross(sp, pa).count, 0);
  EXPECT_EQ(cross(pa, sp).count, 0);
  EXPECT_EQ(cross(bs, pa).count, 0);
  EXPECT_EQ(cross(pa, bs).count, 0);
}

TEST(WendrelIntersections, LineAgainstSplineAndParabolaInEitherOrder) {
  // A parabola from (0, 0) over the PI (5, 10) to (10, 0): its top is at (5, 5).
  Poly parabola, line;
  GEO_Point3d s = P(0, 0), pi = P(5, 10), e = P(10, 0);
  double t = std::hypot(5, 10);
  int error = 0; // not cleared by the append
  WDRL_AddParabolaSegmentWendrel(parabola.get(), 1, &s, &pi, &e, &t, &t, &error);
  ASSERT_EQ(error, WDRL_OK);
  wtest::lines(line.get(), {P(5, 0), P(5, 10)});
  WendrelSegment pa = read(parabola, 0), li = read(line, 0);
  // The line climbs from y = 0 to y = 10 and meets the top at y = 5, so both parameters are 0.5.
  // The exchange of roles shows in the two checks after that.
  Hits h = cross(li, pa), r = cross(pa, li);
  ASSERT_EQ(h.count, 1);
  ASSERT_EQ(r.count, 1);
  EXPECT_NEAR(h.points[0].x, 5, 1e-6);
  EXPECT_NEAR(h.points[0].y, 5, 1e-6);
  EXPECT_NEAR(h.t1[0], 0.5, 1e-6);
  EXPECT_NEAR(h.t2[0], 0.5, 1e-6);
  EXPECT_NEAR(r.t1[0], h.t2[0], 1e-12);
  EXPECT_NEAR(r.t2[0], h.t1[0], 1e-12);

  // A B-spline over the same nodes: the dispatcher swaps roles and parameters alike.
  Poly spline;
  wtest::lines(spline.get(), {P(-10, 0), P(0, 0), P(10, 10), P(20, 10)});
  WDRL_BsplineWendrel(spline.get(), &error);
  ASSERT_EQ(error, WDRL_OK);
  Poly cut;
  wtest::lines(cut.get(), {P(5, -5), P(5, 15)});
  // Halfway along, the span weighs its four control points 1, 23, 23 and 1 over 48. For x that is
  // (-10 + 0 + 230 + 20) / 48 = 5, and y is 5 too, so the vertical cut at x = 5 meets it in the
  // middle.
  WendrelSegment bs = read(spline, 1), c = read(cut, 0);
  Hits a = cross(c, bs), b = cross(bs, c);
  // At least one crossing is required before reading entry 0, which would otherwise be a zero from
  // the initialisation.
  ASSERT_GE(a.count, 1);
  ASSERT_EQ(a.count, b.count);
  EXPECT_NEAR(a.points[0].x, 5, 1e-6);
  EXPECT_NEAR(b.t1[0], a.t2[0], 1e-12);
  EXPECT_NEAR(b.t2[0], a.t1[0], 1e-12);
}
