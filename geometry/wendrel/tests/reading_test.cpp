/*
 * Exercises the calls that read a polyline: neighbours, closedness, segment records, visibility,
 * spline control points, station lookup, classification and label side. Tests mostly build a run
 * of lines, then change flags, stations or segment classes in place and query again, so later
 * checks in a test often depend on earlier edits. Station lookup also keeps a cursor in the
 * polyline between calls, which makes the order of lookups part of what is tested. The final test
 * works on a standalone segment record with no polyline behind it.
 */
#include <cmath>

#include "test_util.h"

using namespace wtest;

namespace {

// Stations are assigned in node order. The list must not be longer than the polyline, since the
// walk does not check for its end; nodes beyond a shorter list keep their stations.
void setStations(Wendrel *w, std::initializer_list<double> stations) {
  WendrelNode *n = w->first;
  for (double s : stations) {
    n->station = s;
    n = n->next;
  }
}

// Turns the segment starting at n into class k with direction d, leaving the node points where
// they are. The length is handed in, not measured, so a test can give an arc a length unrelated to
// its chord.
void form(Wendrel *w, WendrelNode *n, int k, int d = 0, double length = 10) {
  GEO_Point3d zero{0, 0, 0};
  double r = 10;
  int error = 0;
  WDRL_FormSegmentWendrel(w, n, k, d, -1, &zero, &r, &r, &length, &error);
}

} // namespace

TEST(WendrelReading, EmptyPolyline) {
  Poly p;
  EXPECT_EQ(WDRL_NodeNextWendrel(p.get(), nullptr), nullptr);
  EXPECT_EQ(WDRL_NodePrevWendrel(p.get(), nullptr), nullptr);
  EXPECT_EQ(WDRL_ClosedWendrel(p.get()), 0);
  EXPECT_EQ(WDRL_VisibleWendrel(p.get()), 0);
  EXPECT_EQ(WDRL_SplinedWendrel(p.get()), 0);
  double s = 0;
  WendrelNode *found = p->first;
  EXPECT_EQ(WDRL_FindStationWendrel(p.get(), &s, &found), 0);
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(WDRL_FindIndexWendrel(p.get(), 1), nullptr);
  WendrelNode *a = nullptr, *b = nullptr;
  EXPECT_EQ(WDRL_FindCurveWendrel(p.get(), 1, &a, &b), 0);
  int sc = 0, bc = 0, ec = 0;
  WDRL_ClassifySegmentWendrel(p.get(), nullptr, &sc, &bc, &ec);
  EXPECT_EQ(sc + bc + ec, 3);
  GEO_Rect r;
  EXPECT_EQ(WDRL_GetMinmaxVisibleWendrel(p.get(), &r), 0);
  // The rectangle is written even when nothing is visible, and xmin then holds a huge start value,
  // so the return value must be tested before the extents are used.
  EXPECT_EQ(r.xmin, 9.99e9);
}

TEST(WendrelReading, NavigationWrapsAndClosedness) {
  Poly p;
  lines(p.get(), {P(0, 0), P(10, 0), P(10, 10), P(0.00005, -0.0001)});
  EXPECT_EQ(WDRL_NodeNextWendrel(p.get(), p->last), p->first);
  EXPECT_EQ(WDRL_NodePrevWendrel(p.get(), p->first), p->last);
  EXPECT_EQ(WDRL_NodeNextWendrel(p.get(), p->first), p.node(1));
  EXPECT_EQ(WDRL_ClosedWendrel(p.get()), 1) << "within 0.0001 on each axis";
  // x is still within 0.0001 of the first node; one axis out of range is enough to make the
  // polyline open.
  p->last->point.y = -0.00011;
  EXPECT_EQ(WDRL_ClosedWendrel(p.get()), 0);
}

TEST(WendrelReading, SingleNode) {
  Poly p;
  GEO_Point3d a = P(1, 2, 3);
  WDRL_InsertNodeWendrel(p.get(), nullptr, 4, &a, nullptr);
  EXPECT_EQ(WDRL_VisibleNodeWendrel(p.get(), p->first), 1);
  // With no segment on either side, the visibility of a lone node comes from its own flag.
  p->first->flags &= ~WDRL_FLAG_VISIBLE;
  EXPECT_EQ(WDRL_VisibleNodeWendrel(p.get(), p->first), 0);
  WendrelSegment s;
  // A lone node is both ends of its segment, so points and indices repeat and the length is 0. The
  // record's extents are widened by 0.0001, which turns xmin 1 into 0.9999.
  WDRL_GetSegmentWendrel(p.get(), p->first, &s);
  EXPECT_EQ(s.visible, 0);
  EXPECT_EQ(s.start.x, s.end.x);
  EXPECT_EQ(s.startIndex, 4);
  EXPECT_EQ(s.endIndex, 4);
  EXPECT_EQ(s.length, 0);
  EXPECT_NEAR(s.extents.xmin, 0.9999, 1e-12);
  EXPECT_EQ(WDRL_ZeroSegmentWendrel(p.get(), p->first), 1);
}

// The last node starts no real segment, so its record runs back to the first node: from (10, 10)
// to (0, 0), length sqrt(200), index 3 to index 1. It is a hidden line, and its stations fall from
// 20 to 1.
TEST(WendrelReading, LastSegmentRecordIsTheClosingChord) {
  Poly p;
  lines(p.get(), {P(0, 0), P(10, 0), P(10, 10)});
  p->curveDefinition = 2000;
  p->last->code = 5;
  p->first->station = 1;
  p->last->station = 20;
  WendrelSegment s;
  WDRL_GetSegmentWendrel(p.get(), p->last, &s);
  EXPECT_EQ(s.visible, 0);
  EXPECT_EQ(s.segmentClass, WDRL_CLASS_LINE);
  EXPECT_EQ(s.curveDefinition, 2000);
  EXPECT_EQ(s.start.y, 10);
  EXPECT_EQ(s.end.x, 0);
  EXPECT_EQ(s.startIndex, 3);
  EXPECT_EQ(s.endIndex, 1);
  EXPECT_EQ(s.startCode, 5u);
  EXPECT_EQ(s.startStation, 20);
  EXPECT_EQ(s.endStation, 1);
  EXPECT_EQ(s.controlCount, 0);
  EXPECT_EQ(s.curveId, -1);
  EXPECT_NEAR(s.length, std::sqrt(200.0), 1e-12);
  EXPECT_NEAR(s.extents.xmin, -0.0001, 1e-12);
  EXPECT_NEAR(s.extents.xmax, 10.0001, 1e-12);
  EXPECT_NEAR(s.extents.ymax, 10.0001, 1e-12);
  // The node itself keeps its own bare extents.
  EXPECT_EQ(p->last->extents.xmin, 10);

  WDRL_GetSegmentWendrel(p.get(), p->first, &s);
  EXPECT_EQ(s.visible, 1);
  EXPECT_EQ(s.endIndex, 2);
}

TEST(WendrelReading, VisibilityQueries) {
  Poly p;
  lines(p.get(), {P(0, 0), P(10, 0), P(20, 5), P(30, 0), P(40, 0)});
  // The end node is exclusive: the flags of nodes 1 and 2 are cleared and node 3 keeps its own.
  WDRL_PutVisibleWendrel(p.node(1), p.node(3), 0); // segments 1 and 2 hidden
  EXPECT_EQ(WDRL_VisibleSegmentWendrel(p.get(), p.node(1)), 0);
  EXPECT_EQ(WDRL_VisibleSegmentWendrel(p.get(), p.node(3)), 1);
  EXPECT_EQ(WDRL_VisibleSegmentWendrel(p.get(), p->last), 0) << "the last node never";
  EXPECT_EQ(WDRL_VisibleNodeWendrel(p.get(), p.node(1)), 1) << "its previous segment is visible";
  EXPECT_EQ(WDRL_VisibleNodeWendrel(p.get(), p.node(2)), 0);
  EXPECT_EQ(WDRL_VisibleWendrel(p.get()), 1);

  GEO_Rect r;
  EXPECT_EQ(WDRL_GetMinmaxVisibleWendrel(p.get(), &r), 1);
  EXPECT_NEAR(r.ymax, 0.0001, 1e-12) << "the hidden peak at y 5 is not counted";
  EXPECT_NEAR(r.xmax, 40.0001, 1e-12);

  // The search begins at the given node and stops at the first one whose segment has the wanted
  // state. The last node counts as hidden, so it ends the search for 0 from node 3. When the
  // search fails from the last node, found still points to that node, so the return value has to
  // be checked, not the pointer.
  WendrelNode *found = nullptr;
  EXPECT_EQ(WDRL_FindVisibilityWendrel(p.get(), 0, p->first, &found), 1);
  EXPECT_EQ(found, p.node(1));
  EXPECT_EQ(WDRL_FindVisibilityWendrel(p.get(), 1, p.node(1), &found), 1);
  EXPECT_EQ(found, p.node(3));
  EXPECT_EQ(WDRL_FindVisibilityWendrel(p.get(), 0, p.node(3), &found), 1);
  EXPECT_EQ(found, p->last);
  EXPECT_EQ(WDRL_FindVisibilityWendrel(p.get(), 1, p->last, &found), 0);
  EXPECT_EQ(found, p->last);
  EXPECT_EQ(WDRL_FindVisibilityWendrel(p.get(), 1, nullptr, &found), 0);
  EXPECT_EQ(found, nullptr);

  // A null end node hides everything from the start node to the end of the polyline.
  WDRL_PutVisibleWendrel(p->first, nullptr, 0);
  EXPECT_EQ(WDRL_VisibleWendrel(p.get()), 0);
  EXPECT_EQ(WDRL_GetMinmaxVisibleWendrel(p.get(), &r), 0);
}

TEST(WendrelReading, LineAndPointReads) {
  Poly p;
  lines(p.get(), {P(0, 0, 1), P(3, 4, 5)});
  // The attribute is set on the last node and read back below through the segment that starts at
  // the first.
  p->last->flags |= 7u << WDRL_FLAG_ATTR2_SHIFT;
  GEO_Point3d s, e, d;
  int v = -1, a1 = -1, a2 = -1, a3 = -1;
  EXPECT_EQ(WDRL_GetLineWendrel(p.get(), p->first, &s, &e, &d, &v, &a1, &a2, &a3), 1);
  EXPECT_EQ(d.x, 3);
  EXPECT_EQ(d.y, 4);
  EXPECT_EQ(d.z, 4);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(a2, 7);
  EXPECT_EQ(WDRL_GetLineWendrel(p.get(), p->last, &s, &e, &d, &v, &a1, &a2, &a3), 0);
  // A null node makes the call return 0 without writing the point, so the caller's value survives.
  GEO_Point3d untouched = P(-1, -1);
  EXPECT_EQ(WDRL_GetPointWendrel(p.get(), nullptr, &untouched, &v, &a1, &a2, &a3, nullptr, nullptr,
                                 nullptr),
            0);
  EXPECT_EQ(untouched.x, -1);
  EXPECT_EQ(WDRL_FindIndexWendrel(p.get(), 2), p->last);
}

TEST(WendrelReading, BsplineControlPointsStopAtBreakNodes) {
  Poly p;
  lines(p.get(), {P(0, 0), P(10, 0), P(20, 10), P(30, 10)});
  for (int i = 0; i < 3; ++i)
    form(p.get(), p.node(i), WDRL_CLASS_BSPLINE);
  WendrelSegment s;
  // An inner span uses its own two nodes and one neighbour on each side, here x = 0, 10, 20 and
  // 30.
  WDRL_GetSegmentWendrel(p.get(), p.node(1), &s);
  ASSERT_EQ(s.controlCount, 4);
  EXPECT_EQ(s.control[0].x, 0);
  EXPECT_EQ(s.control[3].x, 30);

  p.node(1)->flags |= WDRL_FLAG_BREAK;
  WDRL_GetSegmentWendrel(p.get(), p.node(1), &s);
  EXPECT_EQ(s.control[0].x, 2 * 10 - 20) << "C0 = 2 C1 - C2 at a break node";
  // At the break, x comes out as 0 with or without the reflection; y tells them apart, being -10
  // instead of the neighbour's 0.
  EXPECT_EQ(s.control[0].y, 2 * 0 - 10);
  p.node(2)->flags |= WDRL_FLAG_BREAK;
  WDRL_GetSegmentWendrel(p.get(), p.node(1), &s);
  EXPECT_EQ(s.control[3].x, 2 * 20 - 10) << "C3 = 2 C2 - C1 when the end is a break";
  // Again x is 30 either way, while y is 2 * 10 - 0 = 20 instead of the neighbour's 10.
  EXPECT_EQ(s.control[3].y, 20);

  // The open polyline's first span starts at its node; the others where the span does.
  GEO_Point3d at;
  WDRL_GetEndpointWendrel(p.get(), p->first, &at);
  EXPECT_EQ(at.x, 0);
  // The breaks must be cleared first, or the endpoint would not be the plain 1-4-1 blend of the
  // three nodes.
  p.node(1)->flags &= ~WDRL_FLAG_BREAK;
  p.node(2)->flags &= ~WDRL_FLAG_BREAK;
  p.node(2)->point.z = 8;
  WDRL_GetEndpointWendrel(p.get(), p.node(2), &at);
  // The span starts at (20, 8.333), off the node at (20, 10), because a B-spline does not pass
  // through its control points. The elevation is not blended: the neighbours have 0, yet the
  // node's 8 comes back whole.
  EXPECT_NEAR(at.x, (10 + 4 * 20 + 30) / 6.0, 1e-9);
  EXPECT_NEAR(at.y, (0 + 40 + 10) / 6.0, 1e-9);
  EXPECT_EQ(at.z, 8);
  EXPECT_EQ(WDRL_SplinedWendrel(p.get()), 1);
  WDRL_GetSegmentWendrel(p.get(), p->last, &s);
  EXPECT_EQ(s.controlCount, 0) << "the last node's record has no control points";
}

TEST(WendrelReading, OverhauserControlPointsFollowNeighbouringLines) {
  Poly p;
  lines(p.get(), {P(0, 0), P(10, 0), P(20, 10), P(20, 20)});
  form(p.get(), p.node(1), WDRL_CLASS_OVERHAUSER);
  WendrelSegment s;
  WDRL_GetSegmentWendrel(p.get(), p.node(1), &s);
  ASSERT_EQ(s.controlCount, 4);
  // C0 = C2 - (C1 - C0) = (20,10) - (10,0); C3 = C3 - C2 + C1 = (20,20) - (20,10) + (10,0).
  EXPECT_EQ(s.control[0].x, 10);
  EXPECT_EQ(s.control[0].y, 10);
  EXPECT_EQ(s.control[3].x, 10);
  EXPECT_EQ(s.control[3].y, 10);
  ASSERT_NE(p.node(1)->curve, nullptr);
  // form passed a length of 10, but the chord is about 14.14, so the stored length has to come
  // from the curve.
  EXPECT_GT(p.node(1)->curve->length, std::sqrt(200.0) - 1e-9);
}

TEST(WendrelReading, ZeroSegments) {
  Poly p;
  lines(p.get(), {P(0, 0), P(0.00005, 0), P(10, 0), P(20, 0)});
  EXPECT_EQ(WDRL_ZeroSegmentWendrel(p.get(), p->first), 1);
  EXPECT_EQ(WDRL_ZeroSegmentWendrel(p.get(), p.node(1)), 0);
  EXPECT_EQ(WDRL_ZeroSegmentWendrel(p.get(), nullptr), 1);
  form(p.get(), p.node(2), WDRL_CLASS_ARC, 1, 15.7);
  EXPECT_EQ(WDRL_ZeroSegmentWendrel(p.get(), p.node(2)), 0);
  // An arc is judged by its stored length: 0.00009 is under the 0.0001 limit although its ends are
  // 10 apart.
  p.node(2)->curve->length = 0.00009;
  EXPECT_EQ(WDRL_ZeroSegmentWendrel(p.get(), p.node(2)), 1);
  // The length is still 0.00009, so only the change of class turns the answer.
  p.node(2)->flags = (p.node(2)->flags & ~WDRL_FLAG_CLASS_MASK) | 9u;
  EXPECT_EQ(WDRL_ZeroSegmentWendrel(p.get(), p.node(2)), 0) << "other classes never";
}

TEST(WendrelReading, FindCurveCountsControlPoints) {
  // Control points: a line point, an arc (two nodes with one index), a line point, the end.
  Poly p;
  GEO_Point3d a = P(0, 0), b = P(10, 0), c = P(10, 10), e = P(20, 10), f = P(30, 10);
  double r = 10;
  int error = 0;
  // Each segment starts on the node where the one before ended, so the three calls make four
  // nodes. The arc's two nodes share index 2, which leaves three control points to count.
  WDRL_AddLineSegmentWendrel(p.get(), 1, 2, &a, &b, &error);
  WDRL_AddArcSegmentWendrel(p.get(), -1, 2, 2, 2, &b, &c, &e, &r, &error);
  WDRL_AddLineSegmentWendrel(p.get(), 2, 3, &e, &f, &error);
  WendrelNode *first = nullptr, *last = nullptr;
  ASSERT_EQ(WDRL_FindCurveWendrel(p.get(), 1, &first, &last), 1);
  EXPECT_EQ(first, p->first);
  EXPECT_EQ(last, p->first);
  ASSERT_EQ(WDRL_FindCurveWendrel(p.get(), 2, &first, &last), 1);
  EXPECT_EQ(first, p.node(1));
  EXPECT_EQ(last, p.node(2));
  ASSERT_EQ(WDRL_FindCurveWendrel(p.get(), 3, &first, &last), 1);
  EXPECT_EQ(first, p.node(3));
  EXPECT_EQ(last, p.node(3));
  // A number past the last control point returns 0 and also clears the pointer left by the call
  // before.
  EXPECT_EQ(WDRL_FindCurveWendrel(p.get(), 4, &first, &last), 0);
  EXPECT_EQ(first, nullptr);
}

TEST(WendrelReading, FindStationWindowAndCursor) {
  Poly p;
  lines(p.get(), {P(0, 0), P(10, 0), P(10, 0), P(30, 0)});
  // Nodes 1 and 2 share both point and station, giving a zero-length segment in the middle.
  setStations(p.get(), {100, 110, 110, 130});
  // The window is 0.0001 at both ends: 99.99995 and 130.00009 are found, 99.9998 is not.
  double s = 100 - 0.00005;
  WendrelNode *found = nullptr;
  EXPECT_EQ(WDRL_FindStationWendrel(p.get(), &s, &found), 1);
  EXPECT_EQ(found, p->first);
  s = 100 - 0.0002;
  EXPECT_EQ(WDRL_FindStationWendrel(p.get(), &s, &found), 0);
  EXPECT_EQ(found, nullptr);
  s = 130.00009;
  EXPECT_EQ(WDRL_StationOnWendrel(p.get(), &s), 1);

  s = 120;
  EXPECT_EQ(WDRL_FindStationWendrel(p.get(), &s, &found), 1);
  EXPECT_EQ(found, p.node(2)) << "the zero-length segment at 110 is skipped";
  EXPECT_EQ(p->cursor, p.node(2));
  // 110 is the end of the first segment, the whole of the zero one and the start of the third; the
  // third wins.
  s = 110;
  EXPECT_EQ(WDRL_FindStationWendrel(p.get(), &s, &found), 1);
  EXPECT_EQ(found, p.node(2));
  s = 105;
  EXPECT_EQ(WDRL_FindStationWendrel(p.get(), &s, &found), 1);
  EXPECT_EQ(found, p->first) << "searches backwards from the cursor";
  EXPECT_EQ(p->cursor, p->first);
  // The end station gives the node that starts the last segment, not the last node.
  s = 130;
  EXPECT_EQ(WDRL_FindStationWendrel(p.get(), &s, &found), 1);
  EXPECT_EQ(found, p.node(2));
  // 109.99995 lies inside the first segment, but it is within 0.0001 of 110 and so snaps forward
  // past the zero segment.
  s = 109.99995;
  EXPECT_EQ(WDRL_FindStationWendrel(p.get(), &s, &found), 1);
  EXPECT_EQ(found, p.node(2)) << "within the window of the next node";

  Poly flat;
  lines(flat.get(), {P(0, 0), P(10, 0)});
  s = 0;
  EXPECT_EQ(WDRL_FindStationWendrel(flat.get(), &s, &found), 0) << "no segment has stations";
}

TEST(WendrelReading, ClassifySegments) {
  // line, line (collinear), arc, spiral, spiral (same way), line; then the table by case.
  Poly p;
  lines(p.get(), {P(0, 0), P(10, 0), P(20, 0), P(30, 5), P(40, 10), P(50, 20), P(60, 20)});
  form(p.get(), p.node(2), WDRL_CLASS_ARC, 1);
  form(p.get(), p.node(3), WDRL_CLASS_SPIRAL, 1);
  form(p.get(), p.node(4), WDRL_CLASS_SPIRAL, 1);
  // Each row gives the codes for the start point, the body and the end point of one segment. From
  // node 2 on, a junction has the same code from both sides, such as 8 between arc and spiral. The
  // collinear point at node 1 does not: it is 1 as the end of the first line and 0 as the start of
  // the second.
  struct Case {
    int node, start, body, end;
  } cases[] = {
      {0, 1, 1, 1},  // first line: no visible predecessor
      {1, 0, 1, 2},  // collinear with its neighbours, before an arc
      {2, 2, 4, 8},  // arc: after a line, before a spiral
      {3, 8, 11, 7}, // spiral after an arc, before a spiral turning the same way
      {4, 7, 11, 9}, // spiral after a spiral, before a line
      {5, 9, 1, 1},  // line after a spiral; last segment
  };
  for (const Case &c : cases) {
    int s = -1, b = -1, e = -1;
    WDRL_ClassifySegmentWendrel(p.get(), p.node(c.node), &s, &b, &e);
    EXPECT_EQ(s, c.start) << c.node;
    EXPECT_EQ(b, c.body) << c.node;
    EXPECT_EQ(e, c.end) << c.node;
  }
  // A bend between two lines is a plain point; a hidden neighbour does not count.
  p.node(1)->point.y = 1;
  int s = -1, b = -1, e = -1;
  WDRL_ClassifySegmentWendrel(p.get(), p.node(1), &s, &b, &e);
  EXPECT_EQ(s, 1);
  // With the arc hidden, the end code falls from 2 to 1, as if nothing followed.
  p.node(2)->flags &= ~WDRL_FLAG_VISIBLE;
  WDRL_ClassifySegmentWendrel(p.get(), p.node(1), &s, &b, &e);
  EXPECT_EQ(e, 1);
  // The spiral before still turns the other way, so the start code changes from 7 to 5.
  form(p.get(), p.node(4), WDRL_CLASS_SPIRAL, -1);
  WDRL_ClassifySegmentWendrel(p.get(), p.node(4), &s, &b, &e);
  EXPECT_EQ(s, 5) << "a spiral turning the other way";

  // The first segment of a closed polyline does not look at the closing segment.
  Poly closed;
  lines(closed.get(), {P(0, 0), P(10, 0), P(10, 10), P(0, 0)});
  form(closed.get(), closed.node(2), WDRL_CLASS_ARC, 1);
  WDRL_ClassifySegmentWendrel(closed.get(), closed->first, &s, &b, &e);
  EXPECT_EQ(s, 1);

  Poly splines;
  lines(splines.get(), {P(0, 0), P(10, 0), P(20, 5)});
  form(splines.get(), splines->first, WDRL_CLASS_BSPLINE);
  form(splines.get(), splines.node(1), WDRL_CLASS_OVERHAUSER);
  WDRL_ClassifySegmentWendrel(splines.get(), splines->first, &s, &b, &e);
  EXPECT_EQ(s + b + e, 36);
  WDRL_ClassifySegmentWendrel(splines.get(), splines.node(1), &s, &b, &e);
  EXPECT_EQ(s + b + e, 39);
}

TEST(WendrelReading, LabelSide) {
  Poly p;
  lines(p.get(), {P(0, 0), P(10, 0), P(20, -5), P(30, -5), P(40, -5)});
  // 7 is the caller's default. It comes back at both ends of the polyline, where a neighbour is
  // missing, and for a point on its chord.
  EXPECT_EQ(WDRL_LrLabelWendrel(p.get(), p->first, 7), 7);
  EXPECT_EQ(WDRL_LrLabelWendrel(p.get(), p->last, 7), 7);
  // At x = 10 the chord is at y = -2.5, so the node lies 2.5 above it, on the left.
  EXPECT_EQ(WDRL_LrLabelWendrel(p.get(), p.node(1), 7), -1) << "left of (0,0)-(20,-5)";
  EXPECT_EQ(WDRL_LrLabelWendrel(p.get(), p.node(3), 7), 7) << "on its chord";
  // An arc decides the side by its direction, ahead of the chord test: node 3 gave 7 above and now
  // gives 1.
  form(p.get(), p.node(2), WDRL_CLASS_ARC, 1);
  EXPECT_EQ(WDRL_LrLabelWendrel(p.get(), p.node(2), 7), 1);
  EXPECT_EQ(WDRL_LrLabelWendrel(p.get(), p.node(3), 7), 1) << "from the segment before";
}

TEST(WendrelReading, ReverseSegmentRecord) {
  WendrelSegment s{};
  s.start = P(1, 2, 3);
  s.end = P(4, 5, 6);
  s.startIndex = 1;
  s.endIndex = 2;
  s.value1 = 10;
  s.value2 = 20;
  s.startStation = 100;
  s.endStation = 200;
  // The links only need two distinct addresses, so that the swap can be seen.
  int a = 0, b = 0;
  s.startLink = &a;
  s.endLink = &b;
  s.direction = 1;
  s.startCode = 8;
  s.length = 33;
  WDRL_ReverseSegment(&s);
  EXPECT_EQ(s.start.x, 4);
  EXPECT_EQ(s.end.z, 3);
  EXPECT_EQ(s.startIndex, 2);
  EXPECT_EQ(s.value1, 20);
  EXPECT_EQ(s.startStation, 200);
  EXPECT_EQ(s.startLink, &b);
  EXPECT_EQ(s.direction, -1);
  // Reversing swaps the paired start and end values and negates the direction, but the start code
  // and the length stay as they are.
  EXPECT_EQ(s.startCode, 8u);
  EXPECT_EQ(s.length, 33);
}
