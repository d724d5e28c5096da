// Pline records: creating, adding, moving and deleting control points, curve storage,
// recurving of every control-point kind, spline flags, reversal and the geometry queries.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "core/runtime/chk.h"
#include "core/records/plines.h"
#include "core/tests/curves_fixture.h"
#include "core/runtime/undo.h"

using namespace corvex;

namespace {

class Plines : public curvestest::CurvesTest {
protected:
  // Needs at least two points, since the record is created with the first two and only the rest
  // are added one by one.
  int32_t Make(std::vector<std::pair<double, double>> cps) {
    int32_t e = 0;
    int32_t r = dntype_NewPlineRec(0, cps[0].first, cps[0].second, cps[1].first, cps[1].second, &e);
    EXPECT_EQ(e, 0);
    // 65001 lies past the highest position a pline can hold, 65000, so each add appends whatever
    // the present count.
    for (std::size_t i = 2; i < cps.size(); ++i)
      dntype_PlineAddCp(r, 65001, cps[i].first, cps[i].second, &e);
    EXPECT_EQ(e, 0);
    return r;
  }
  int KindOf(int32_t r, int i) {
    int kind = 0;
    double params[7] = {};
    dntype_PlineGetCurveCp(r, i, &kind, params);
    return kind;
  }
  // Every vertex of control point i (absolute).
  std::vector<GEO_Point> Vertices(int32_t r, int i) {
    // The call fills slots 1 to n and keeps slot 0 apart, so the arrays need one slot more than
    // the vertices. 260 is ample for the 101 vertices that the curve tests below allow.
    std::vector<double> xs(260), ys(260);
    int kind = 0, n = 0;
    dntype_PlineGetCpXY(1, r, i, &kind, xs.data(), ys.data(), &n);
    std::vector<GEO_Point> v;
    for (int k = 1; k <= n; ++k)
      v.push_back({xs[static_cast<std::size_t>(k)], ys[static_cast<std::size_t>(k)]});
    return v;
  }
};

TEST_F(Plines, NewPlineHeader) {
  int32_t r = Make({{1, 2}, {3, 4}});
  ASSERT_GT(r, 0);
  EXPECT_EQ(dntype_PlineCpCount(r), 2);
  // The start values differ from the ones expected, so a name, station or elevation left untouched
  // would fail the test.
  char name[81] = "x";
  int kind = 0;
  double station = 1, elevation = 0;
  dntype_PlineGetHeader(r, name, &kind, &station, &elevation);
  EXPECT_STREQ(name, "");
  EXPECT_EQ(kind, PLINE_HORZ);
  EXPECT_EQ(station, 0.0);
  EXPECT_EQ(elevation, kNullCoord);
  EXPECT_EQ(KindOf(r, 1), CP_PT);

  int32_t e = 0;
  dntype_PlineSetHeader(r, "ROAD A", PLINE_VERT, 100.0, 12.5, &e);
  dntype_PlineGetHeader(r, name, &kind, &station, &elevation);
  EXPECT_STREQ(name, "ROAD A");
  EXPECT_EQ(kind, PLINE_VERT);
  double beg = 0;
  EXPECT_EQ(dntype_GetBegStation(r, &beg), 0);
  EXPECT_EQ(beg, 100.0);
  EXPECT_EQ(elevation, 12.5);
}

TEST_F(Plines, AddingBeyondTheEndAppendsAndTheLimitIs65000) {
  int32_t r = Make({{0, 0}, {1, 0}, {2, 0}});
  int32_t e = 0;
  EXPECT_EQ(dntype_PlineAddCp(r, 70, 3, 0, &e), 4);
  double x = 0, y = 0;
  dntype_PlineGetCp(r, 4, &x, &y);
  EXPECT_EQ(x, 3.0);
  EXPECT_EQ(dntype_PlineAddCp(r, 0, 9, 9, &e), 0); // position 0 does nothing
  EXPECT_EQ(dntype_PlineCpCount(r), 4);
  EXPECT_EQ(dntype_PlineAddCp(r, 1, -1, 0, &e), 1); // inserting in front moves the rest up
  dntype_PlineGetCp(r, 2, &x, &y);
  EXPECT_EQ(x, 0.0);

  // The count is set to the limit in one step instead of by thousands of adds. The next add then
  // returns 0, sets error 28 and leaves the count alone.
  ASSERT_NE(rec_Modify(r, 8, 65000, &e), nullptr);
  EXPECT_EQ(dntype_PlineAddCp(r, 65001, 1, 1, &e), 0);
  EXPECT_EQ(e, 28);
  EXPECT_EQ(dntype_PlineCpCount(r), 65000);
}

TEST_F(Plines, DeletingTheOnlyControlPointDeletesTheRecord) {
  int32_t r = Make({{0, 0}, {5, 5}});
  int32_t e = 0;
  // The result is the record itself while points remain and 0 once the last deletion has taken the
  // record away. After the first call the old point 2 is number 1.
  EXPECT_EQ(dntype_PlineDeleteCp(r, 1, &e), r);
  EXPECT_EQ(dntype_PlineCpCount(r), 1);
  double x = 0, y = 0;
  dntype_PlineGetCp(r, 1, &x, &y);
  EXPECT_EQ(x, 5.0);
  EXPECT_EQ(dntype_PlineDeleteCp(r, 1, &e), 0);
  EXPECT_FALSE(chk_IsRecordIndex(r));
}

TEST_F(Plines, ACurveAtAnEndPointBecomesAPlainPoint) {
  int32_t r = Make({{0, 0}, {10, 0}, {10, 10}});
  int32_t e = 0;
  const double params[7] = {5, 0, 0, 0, 0, 0, 0};
  // An arc needs a tangent on both sides, which an end point lacks. Point 1 is settled as the
  // curve is added, while point 3 keeps its kind until it is recurved.
  dntype_PlineAddCurveCp(r, 1, CP_ARC, params, &e);
  EXPECT_EQ(KindOf(r, 1), CP_PT);
  dntype_PlineAddCurveCp(r, 3, CP_VCURVE, params, &e);
  EXPECT_EQ(KindOf(r, 3), CP_VCURVE); // the last point is not recurved here
  dntype_PlineRecurveCp(r, 3, &e);
  EXPECT_EQ(KindOf(r, 3), CP_PT);
  EXPECT_EQ(e, 0);
}

TEST_F(Plines, ArcRecurvingKeepsAtMost101Vertices) {
  // A 90-degree turn at (10,10) with radius 10: the arc runs from (10,0) to (0,10).
  int32_t r = Make({{10, -10}, {10, 10}, {-10, 10}});
  int32_t e = 0;
  const double params[7] = {10, 0, 0, 0, 0, 0, 0};
  // The tangent length is 10 x tan 45 = 10, so the arc begins 10 before the corner at (10,10) and
  // ends 10 after it. Ten chords give eleven vertices.
  ASSERT_EQ(dntype_PlineAddCurveCp(r, 2, CP_ARC, params, &e), 0);
  auto v = Vertices(r, 2);
  ASSERT_EQ(v.size(), 11u);
  EXPECT_NEAR(v.front().x, 10, 1e-4);
  EXPECT_NEAR(v.front().y, 0, 1e-4);
  EXPECT_NEAR(v.back().x, 0, 1e-4);
  EXPECT_NEAR(v.back().y, 10, 1e-4);
  for (const GEO_Point &p : v)
    EXPECT_NEAR(std::hypot(p.x, p.y), 10, 1e-4);
  // 500 chords would take 501 vertices, but the stored curve stops at 101. The new setting reaches
  // the vertices through the recurve call.
  settings_Get()->display.arcChords = 500;
  dntype_PlineRecurveCp(r, 2, &e);
  v = Vertices(r, 2);
  EXPECT_EQ(v.size(), 101u);
  EXPECT_NEAR(std::hypot(v[50].x, v[50].y), 10, 1e-4);
  // The last point of the range need not be the arc's end when capped; the first is.
  EXPECT_NEAR(v.front().x, 10, 1e-4);
}

TEST_F(Plines, VerticalCurveAndSpiralVertices) {
  int32_t r = Make({{0, 0}, {100, 10}, {200, 0}});
  int32_t e = 0;
  const double vc[7] = {40, 0, 0, 0, 0, 0, 0};
  ASSERT_EQ(dntype_PlineAddCurveCp(r, 2, CP_VCURVE, vc, &e), 0);
  auto v = Vertices(r, 2);
  ASSERT_GE(v.size(), 3u);
  EXPECT_LE(v.size(), 101u);
  // The parabola leaves the back tangent 40 before the PI and meets the ahead one 40 after.
  EXPECT_NEAR(std::hypot(v.front().x - 100, v.front().y - 10), 40, 1e-3);
  EXPECT_NEAR(std::hypot(v.back().x - 100, v.back().y - 10), 40, 1e-3);

  // The curve base is set before the spiral is added, since the fit happens in that call. Radius
  // 100 and spirals of 20 take about 100 x tan 45 + 10 = 110 of each leg, well within 500.
  settings_Current()->curveBase = -100;
  int32_t s = Make({{0, -500}, {0, 0}, {500, 0}});
  const double sp[7] = {100, 20, 20, 0, 0, 0, 0};
  ASSERT_EQ(dntype_PlineAddCurveCp(s, 2, CP_SPIRAL, sp, &e), 0);
  auto sv = Vertices(s, 2);
  ASSERT_GE(sv.size(), 3u);
  EXPECT_LE(sv.size(), 101u);
  EXPECT_NEAR(sv.front().x, 0, 1e-3); // on the back tangent
  EXPECT_NEAR(sv.back().y, 0, 1e-3);  // on the ahead tangent
  int kind = 0;
  double p[7] = {};
  dntype_PlineGetCurveCp(s, 2, &kind, p);
  EXPECT_EQ(kind, CP_SPIRAL);
  EXPECT_NEAR(p[1], 20, 1e-4);
}

TEST_F(Plines, SpiralParametersAreStoredBeforeTheVertices) {
  int32_t r = Make({{0, 0}, {10, 0}, {20, 0}});
  // Seven different values show up any mixed slot. The first is kept by itself and the other six
  // as three pairs.
  const double params[7] = {100, 20, 30, 40, 50, 60, 70};
  double xs[6] = {10, 11, 12, 13, 14, 15}, ys[6] = {0, 1, 2, 3, 4, 5};
  int32_t e = 0;
  ASSERT_EQ(dntype_PlineStoreCurve(r, 2, CP_SPIRAL, params, xs, ys, 5, &e), 0);
  auto *pl = static_cast<PlineBody *>(rec_GetBody(r));
  // Each control point has two bytes in codes, its kind and then its number of stored pairs, so
  // index 3 is the count of point 2: 3 + 5 = 8.
  EXPECT_EQ(pl->codes[3], 8); // three parameter pairs and five vertices
  int kind = 0;
  double got[7] = {};
  dntype_PlineGetCurveCp(r, 2, &kind, got);
  EXPECT_EQ(kind, CP_SPIRAL);
  for (int k = 0; k < 7; ++k)
    EXPECT_EQ(got[k], params[k]) << k;
  double ox[8], oy[8];
  int n = 0;
  // With 0 as the first argument only the two end vertices come back, in slots 1 and 2; with 1,
  // all five do.
  dntype_PlineGetCpXY(0, r, 2, &kind, ox, oy, &n);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(ox[0], 10.0);
  EXPECT_EQ(ox[1], 11.0); // the first vertex
  EXPECT_EQ(oy[2], 5.0);  // the last vertex
  dntype_PlineGetCpXY(1, r, 2, &kind, ox, oy, &n);
  EXPECT_EQ(n, 5);
  // A curve that comes back to its start stores no vertices (the spiral keeps its pairs).
  double ring[4] = {10, 11, 12, 11}, ringY[4] = {0, 0, 1, 0};
  // Slots 1 and 3 are both (11,0), so the vertices are dropped and the count falls from 8 to the 3
  // parameter pairs.
  dntype_PlineStoreCurve(r, 2, CP_SPIRAL, params, ring, ringY, 3, &e);
  EXPECT_EQ(static_cast<PlineBody *>(rec_GetBody(r))->codes[3], 3);
}

TEST_F(Plines, BsplineFlagGivesSpanVertices) {
  // Collinear, equally spaced points: the uniform B-spline runs along the line, starting on
  // the first point (reflected end points) and ending on the last.
  int32_t r = Make({{0, 0}, {10, 0}, {20, 0}, {30, 0}});
  int32_t e = 0;
  EXPECT_EQ(dntype_PlineSplineFlag(1, r, &e), 0);
  char name[81];
  int kind = 0;
  double s = 0, z = 0;
  dntype_PlineGetHeader(r, name, &kind, &s, &z);
  EXPECT_EQ(kind, PLINE_SPLINE);
  // A span of 10 cut into 4 gives steps of 2.5. The list stops at 7.5 because the point at 10
  // belongs to the next span.
  auto first = Vertices(r, 1);
  ASSERT_EQ(first.size(), 4u); // splineChords points per span
  const double expect[4] = {0, 2.5, 5, 7.5};
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(first[static_cast<std::size_t>(k)].x, expect[k], 1e-9);
    EXPECT_NEAR(first[static_cast<std::size_t>(k)].y, 0.0, 1e-9);
  }
  auto last = Vertices(r, 3);
  ASSERT_EQ(last.size(), 5u); // the last span adds its end
  EXPECT_NEAR(last.back().x, 30.0, 1e-9);
  // Vertices are kept with the point where a span starts, and no span starts at the last point.
  EXPECT_TRUE(Vertices(r, 4).empty());

  EXPECT_EQ(dntype_PlineSplineFlag(0, r, &e), 0);
  EXPECT_EQ(KindOf(r, 2), CP_PT);
  EXPECT_TRUE(Vertices(r, 1).empty());
  // A pline with another curve kind is left alone.
  const double params[7] = {5, 0, 0, 0, 0, 0, 0};
  dntype_PlineAddCurveCp(r, 2, CP_ARC, params, &e);
  dntype_PlineSplineFlag(1, r, &e);
  EXPECT_EQ(KindOf(r, 2), CP_ARC);
}

TEST_F(Plines, OverhauserSpansPassThroughTheirControlPoints) {
  // Points off a straight line tell the two splines apart: a uniform cubic B-spline would pass
  // point 2 at y = (0 + 4 x 5 + 0) / 6 = 3.33, not at 5.
  int32_t r = Make({{0, 0}, {10, 5}, {20, 0}, {30, 5}});
  int32_t e = 0;
  dntype_PlineSplineFlag(2, r, &e);
  EXPECT_EQ(e, 0);
  auto span = Vertices(r, 2);
  // Here an inner span also stores its end, unlike the B-spline, where only the last one does.
  ASSERT_EQ(span.size(), 5u); // m + 1 points
  EXPECT_NEAR(span.front().x, 10, 1e-9);
  EXPECT_NEAR(span.front().y, 5, 1e-9);
  EXPECT_NEAR(span.back().x, 20, 1e-9);
  EXPECT_NEAR(span.back().y, 0, 1e-9);
  // The extents take the Overhauser vertices.
  GEO_Rect box;
  dntype_PlineExtents(r, &box);
  EXPECT_LE(box.xmin, 0.0);
  EXPECT_GE(box.xmax, 30.0);
}

TEST_F(Plines, ReversingARangeGivenBackwards) {
  int32_t r = Make({{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}});
  int32_t e = 0;
  // The limits 5 and 2 are put in order, so points 2 to 5 turn round and points 1 and 6 stay.
  EXPECT_EQ(dntype_PlineReverse(r, 5, 2, &e), 0);
  const double expect[6] = {1, 5, 4, 3, 2, 6};
  for (int i = 1; i <= 6; ++i) {
    double x = 0, y = 0;
    dntype_PlineGetCp(r, i, &x, &y);
    EXPECT_EQ(x, expect[i - 1]) << i;
  }
}

TEST_F(Plines, ReversingTurnsSpiralDefinitions) {
  int32_t r = Make({{0, 0}, {10, 0}, {20, 10}, {30, 10}, {40, 0}});
  auto *pl = static_cast<PlineBody *>(rec_GetBody(r));
  // Writes straight into the body, so no fitting changes the values. The count of 3 stands for the
  // parameter pairs alone, without vertices.
  auto put = [&](int i, int kind, std::vector<float> pairs, float p0) {
    pl = static_cast<PlineBody *>(rec_GetBody(r));
    pl->codes[2 * (i - 1)] = static_cast<uint8_t>(kind);
    pl->codes[2 * (i - 1) + 1] = 3;
    pl->cps[static_cast<std::size_t>(i - 1)].pairs = pairs;
    pl->cps[static_cast<std::size_t>(i - 1)].param = p0;
  };
  put(2, CP_SPIRAL, {20, 30, 0, 0, 0, 0}, 100);
  put(3, CP_SPIRAL2, {20, 30, 200, 40, -0.25f, 0}, 100);
  int32_t e = 0;
  dntype_PlineReverse(r, 1, 5, &e);
  int kind = 0;
  double p[7] = {};
  dntype_PlineGetCurveCp(r, 4, &kind, p); // the simple spiral moved from 2 to 4
  EXPECT_EQ(kind, CP_SPIRAL);
  // Travelled the other way, the spiral in becomes the spiral out, so the lengths 20 and 30 change
  // places.
  EXPECT_EQ(p[1], 30);
  EXPECT_EQ(p[2], 20);
  dntype_PlineGetCurveCp(r, 3, &kind, p); // the middle point does not move
  EXPECT_EQ(kind, CP_SPIRAL2);
  EXPECT_EQ(p[0], 100);
  EXPECT_EQ(p[3], 200);
}

TEST_F(Plines, ReversingMovesOverhauserMarksBack) {
  int32_t r = Make({{0, 0}, {10, 5}, {20, 0}, {30, 5}});
  auto *pl = static_cast<PlineBody *>(rec_GetBody(r));
  pl->codes[0] = CP_OVERSPLINE; // span 1-2
  int32_t e = 0;
  dntype_PlineReverse(r, 1, 4, &e);
  // Span 1-2 is span 3-4 after the reversal: its mark sits on point 3.
  EXPECT_EQ(KindOf(r, 3), CP_OVERSPLINE);
  // Point 1 itself goes to 4; a mark carried along with it would lie on the last point, where no
  // span starts.
  EXPECT_EQ(KindOf(r, 4), CP_PT);
  EXPECT_EQ(KindOf(r, 1), CP_PT);
}

TEST_F(Plines, PointInPlineAndDegeneratePlines) {
  int32_t r = Make({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
  EXPECT_EQ(dntype_IsPlineClosed(r), 1);
  EXPECT_EQ(dntype_PointInPline(r, 5, 5), 1);
  EXPECT_EQ(dntype_PointInPline(r, 10, 5), 1); // on an edge
  EXPECT_EQ(dntype_PointInPline(r, 11, 5), 0);
  EXPECT_EQ(dntype_DeleteDegeneratePline(r), 0);
  // The two points lie 0.00001 apart, short enough for the pline to be deleted, while the square
  // above is kept.
  int32_t tiny = Make({{1, 1}, {1.00001, 1}});
  EXPECT_EQ(dntype_DeleteDegeneratePline(tiny), 1);
  EXPECT_FALSE(chk_IsRecordIndex(tiny));
}

TEST_F(Plines, MovingAControlPointKeepsItsCurve) {
  int32_t r = Make({{0, 0}, {10, 0}, {20, 0}, {30, 0}});
  int32_t e = 0;
  dntype_PlineSplineFlag(1, r, &e);
  dntype_PlineMoveCp(r, 2, 10, 3, &e);
  EXPECT_EQ(e, 0);
  EXPECT_EQ(KindOf(r, 2), CP_SPLINE);
  double x = 0, y = 0;
  dntype_PlineGetCp(r, 2, &x, &y);
  EXPECT_EQ(y, 3.0);
  EXPECT_FALSE(Vertices(r, 2).empty());
}

TEST_F(Plines, CopiesAreRecurvedAndUndoRestoresControlPoints) {
  int32_t r = Make({{0, 0}, {10, 0}, {20, 0}, {30, 0}});
  int32_t e = 0;
  dntype_PlineSplineFlag(1, r, &e);
  int32_t copy = rec_CopyWithin(r, &e);
  ASSERT_GT(copy, 0);
  EXPECT_EQ(Vertices(copy, 1).size(), 4u);

  // Opens a new command, so that the undo takes back only the insertion, from 5 points to 4, and
  // not the creation or the spline flag before it.
  undo_NextCommand(0);
  dntype_PlineAddCp(r, 2, 5, 5, &e);
  ASSERT_EQ(dntype_PlineCpCount(r), 5);
  int32_t count = 0;
  undo_SelectUndoRecs(0, &count);
  undo_Undo(0, &e);
  EXPECT_EQ(dntype_PlineCpCount(r), 4);
}

} // namespace
