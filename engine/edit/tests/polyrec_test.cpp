// Records to Wendrels and back: plines with curves, circles, sets with arcs, large sets and
// point reuse; grade and elevation on profile plines; sight distance over vertical curves.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "core/records/plines.h"
#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/records/rec_body.h"
#include "core/records/sets.h"
#include "edit/polyrec.h"
#include "edit/tests/linework.h"
#include "testing/engine_fixture.h"

using namespace corvex;
using linework::AddPline;
using linework::Classes;
using linework::OwnedWendrel;

namespace {

constexpr double kPi = 3.14159265358979323846;

class Polyrec : public ::testing::Test {
protected:
  // The grade lookup remembers a span between calls, outside any one test; clearing it here keeps
  // the order of tests from deciding where the next search starts.
  void SetUp() override { polyrec_ResetGradeSpan(); }
  corvex::testing::CurrentProject project_;
};

// One control point as the record functions give it. What params holds depends on kind: a radius
// for CP_ARC, a radius and two spiral lengths for CP_SPIRAL, a curve length for CP_VCURVE, nothing
// for CP_PT.
struct CpState {
  double x, y;
  int kind;
  double params[7];
};

// Reads a pline back through the record functions, so a test compares what was stored rather than
// what it passed in. Control points are numbered from 1, while the returned vector counts from 0.
std::vector<CpState> ControlPoints(int32_t pline) {
  std::vector<CpState> out;
  for (int i = 1; i <= dntype_PlineCpCount(pline); ++i) {
    // Zeroed first, so that parameters the getter does not fill for a plain point or a short
    // parameter list compare as 0.
    CpState c{};
    dntype_PlineGetCp(pline, i, &c.x, &c.y);
    dntype_PlineGetCurveCp(pline, i, &c.kind, c.params);
    out.push_back(c);
  }
  return out;
}

// Builds a pline in two passes, positions first and curves second, so the neighbours of a curve
// are in place when its parameters are given. It reads cps[0] and cps[1] unconditionally, so cps
// must hold at least two points.
int32_t MakePline(const std::vector<CpState> &cps) {
  int32_t error = 0;
  int32_t r = dntype_NewPlineRec(0, cps[0].x, cps[0].y, cps[1].x, cps[1].y, &error);
  // The first two points came with the new record, so adding starts at the third. The points must
  // end up in the order of cps, because the next loop addresses them by number.
  for (std::size_t i = 2; i < cps.size(); ++i)
    dntype_PlineAddCp(r, 65001, cps[i].x, cps[i].y, &error);
  // Plain points need no second step. The number passed is i + 1 because control points count from
  // 1: cps[1] is control point 2.
  for (std::size_t i = 0; i < cps.size(); ++i)
    if (cps[i].kind != CP_PT)
      dntype_PlineAddCurveCp(r, static_cast<int>(i + 1), cps[i].kind, cps[i].params, &error);
  // An EXPECT and not an ASSERT, since a googletest ASSERT can only be used in a function that
  // returns void.
  EXPECT_EQ(error, 0);
  return r;
}

// Counts the live records of one type. Numbers up to the high water mark may be empty, so the body
// is tested before the type is read. Tests take this count before and after a call to see whether
// it made new points.
int32_t CountRecords(int type) {
  int32_t n = 0;
  for (int32_t r = 1; r <= rec_HighWater(); ++r)
    if (rec_GetBody(r) && rec_GetType(r) == type)
      ++n;
  return n;
}

TEST_F(Polyrec, PlineWithArcSpiralAndVerticalCurveRoundTrips) {
  // The points are far enough apart to leave a straight stretch before and after each curve. The
  // arc, for example, takes 50 units of each tangent and ends at (300, 50), which leaves 250 units
  // up to the spiral's PI at (300, 300).
  const std::vector<CpState> cps = {{0, 0, CP_PT, {}},
                                    {300, 0, CP_ARC, {50}},
                                    {300, 300, CP_SPIRAL, {80, 30, 30}},
                                    {600, 300, CP_VCURVE, {40}},
                                    {900, 350, CP_PT, {}}};
  const int32_t original = MakePline(cps);
  OwnedWendrel w;
  int32_t error = 0;
  polyrec_WendrelFromRec(original, w.get(), &error);
  ASSERT_EQ(error, 0);
  EXPECT_EQ(Classes(w.w),
            (std::vector<int>{WDRL_CLASS_LINE, WDRL_CLASS_ARC, WDRL_CLASS_LINE, WDRL_CLASS_SPIRAL,
                              WDRL_CLASS_ARC, WDRL_CLASS_SPIRAL, WDRL_CLASS_LINE,
                              WDRL_CLASS_PARABOLA, WDRL_CLASS_LINE}));
  // the arc runs from (250, 0) to (300, 50) about (250, 50)
  const WendrelNode *arc = w->first->next;
  EXPECT_NEAR(arc->point.x, 250, 1e-6);
  ASSERT_NE(arc->curve, nullptr);
  EXPECT_NEAR(arc->curve->point.y, 50, 1e-6);

  const int32_t made = polyrec_WendrelToRec(0, nullptr, 0, 0, 0, w.get(), PLINE, 0, 0, 255, &error);
  ASSERT_EQ(error, 0);
  ASSERT_NE(made, 0);
  EXPECT_NE(made, original);
  // A newly made record comes out marked with kSelect2; a template whose body is replaced does
  // not, as ReplaceGivesTheTemplateTheNewBody checks.
  EXPECT_TRUE(rec_GetFlags(made) & flag::kSelect2);
  const std::vector<CpState> back = ControlPoints(made);
  // Checked with ASSERT because the loop below indexes back by the positions of cps.
  ASSERT_EQ(back.size(), cps.size());
  for (std::size_t i = 0; i < cps.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(back[i].x, cps[i].x, 1e-6);
    EXPECT_NEAR(back[i].y, cps[i].y, 1e-6);
    EXPECT_EQ(back[i].kind, cps[i].kind);
    // Three parameters cover the kinds used here: the spiral needs all three (80, 30, 30), while
    // for the arc and the vertical curve the second and third must come back as 0.
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(back[i].params[k], cps[i].params[k], 1e-4) << k;
  }
  // and the new pline builds the same curves again
  OwnedWendrel again;
  polyrec_WendrelFromRec(made, again.get(), &error);
  OwnedWendrel first;
  polyrec_WendrelFromRec(original, first.get(), &error);
  // The loop below tests just a for the end of the list, so unequal counts would make it follow a
  // null b.
  ASSERT_EQ(again->count, first->count);
  for (const WendrelNode *a = again->first, *b = first->first; a; a = a->next, b = b->next) {
    EXPECT_NEAR(a->point.x, b->point.x, 1e-4);
    EXPECT_NEAR(a->point.y, b->point.y, 1e-4);
  }
}

TEST_F(Polyrec, CircleComesBackAsArcsAtTheirPis) {
  OwnedWendrel w;
  const GEO_Point3d start{110, 0, 5}, centre{100, 0, 5};
  const double radius = 10;
  int err = 0;
  // The same point is given as start and end, which asks for the full circle about (100, 0) and
  // not for an empty arc.
  WDRL_AddArcSegmentWendrel(w.get(), -1, 0, 0, 0, &start, &centre, &start, &radius, &err);
  ASSERT_EQ(err, 0);
  int32_t error = 0;
  const int32_t made = polyrec_WendrelToRec(0, nullptr, 0, 0, 0, w.get(), PLINE, 0, 0, 255, &error);
  ASSERT_EQ(error, 0);
  const std::vector<CpState> cps = ControlPoints(made);
  ASSERT_EQ(cps.size(), 9u); // start, then four times PI and arc end
  // The odd indexes are the PIs and the even ones the points where the arcs meet. The full turn
  // has to be split because the tangents of an arc of 180 degrees or more do not meet ahead of it;
  // four quarters give 1 + 4 * 2 = 9 control points.
  for (std::size_t i = 1; i < cps.size(); i += 2) {
    SCOPED_TRACE(i);
    EXPECT_EQ(cps[i].kind, CP_ARC);
    EXPECT_NEAR(cps[i].params[0], radius, 1e-6);
    // 90 degree arcs: the PI lies r / cos(45) from the centre
    EXPECT_NEAR(std::hypot(cps[i].x - 100, cps[i].y), radius * std::sqrt(2.0), 1e-6);
    EXPECT_EQ(cps[i + 1].kind, CP_PT);
    EXPECT_NEAR(std::hypot(cps[i + 1].x - 100, cps[i + 1].y), radius, 1e-6);
  }
  // The last arc end falls on the start again, so the pline closes by position.
  EXPECT_NEAR(cps[0].x, cps[8].x, 1e-9);
  OwnedWendrel again;
  polyrec_WendrelFromRec(made, again.get(), &error);
  double area = 0;
  GEO_Point c{};
  int cw = 0;
  // The area is taken from the Wendrel rebuilt out of the pline, so it also shows that the four
  // arcs join up and bulge outwards: pi * 10 * 10 = 314.159. A square through the arc ends would
  // give 200.
  WDRL_AreaOfWendrel(again.get(), &area, &c, &cw);
  EXPECT_NEAR(area, kPi * radius * radius, 1e-6);
}

TEST_F(Polyrec, SetWithArcsBuildsAndComesBackReusingItsPoints) {
  int32_t error = 0;
  int32_t n1 = 1, n4 = 4, n9 = 9, n5 = 5;
  dntype_PtPut(0, 0, 0, &n1, 10, 0, 0, nullptr, &error);
  dntype_PtPut(0, 0, 0, &n9, 0, 0, 0, nullptr, &error);
  dntype_PtPut(0, 0, 0, &n4, 0, 10, 0, nullptr, &error);
  dntype_PtPut(0, 0, 0, &n5, -20, 10, 0, nullptr, &error);
  // A negative value is the number of an arc's centre point. This set is an arc from point 1 at
  // (10, 0) about point 9 at (0, 0) to point 4 at (0, 10), then a line to point 5.
  int32_t values[] = {1, -9, 4, 5};
  const int32_t set = dntype_NewSetRec(0, 4, values, &error);
  ASSERT_NE(set, 0);
  OwnedWendrel w;
  polyrec_WendrelFromRec(set, w.get(), &error);
  ASSERT_EQ(error, 0);
  EXPECT_EQ(Classes(w.w), (std::vector<int>{WDRL_CLASS_ARC, WDRL_CLASS_LINE}));
  const WendrelNode *first = w->first;
  // The nodes carry the numbers of the set's points in code, which is what lets the way back find
  // them again. The centre has no node of its own: its number, without the sign, travels in the
  // spare field of the curve.
  EXPECT_EQ(static_cast<int32_t>(first->code), 1);
  EXPECT_EQ(first->index, 1);
  EXPECT_EQ(first->curve->curveId, 2);
  EXPECT_EQ(first->curve->spare, 9u);
  EXPECT_EQ(first->curve->value1, 10);
  EXPECT_EQ(static_cast<int32_t>(first->next->code), 4);

  // Taken before converting back, so that a duplicate made of any of the four points would show in
  // the count.
  const int32_t points = CountRecords(POINT);
  const int32_t made = polyrec_WendrelToRec(0, nullptr, 0, 0, 0, w.get(), SET, 0, 0, 255, &error);
  ASSERT_EQ(error, 0);
  EXPECT_EQ(CountRecords(POINT), points); // every point reused, the centre found by position
  // The centre takes up an element, so two segments with one arc need four elements and not three.
  EXPECT_EQ(dntype_SetCount(made), 4);
  auto *b = static_cast<SetBody *>(rec_GetBody(made));
  std::vector<int32_t> got;
  // Elements hold flag bits beside the point number, so they are compared through
  // dntype_SetElemValue and not as raw words.
  for (int i = 0; i < b->h.count; ++i)
    got.push_back(dntype_SetElemValue(b->Elements()[i]));
  EXPECT_EQ(got, (std::vector<int32_t>{1, -9, 4, 5}));
  EXPECT_TRUE(rec_GetFlags(made) & flag::kSelect2);
}

TEST_F(Polyrec, SetArcRules) {
  int32_t error = 0;
  int32_t a = 1, c = 2, far = 3;
  dntype_PtPut(0, 0, 0, &a, 10, 0, 0, nullptr, &error);
  dntype_PtPut(0, 0, 0, &c, 0, 0, 0, nullptr, &error);
  dntype_PtPut(0, 0, 0, &far, -10, 0, 0, nullptr, &error);
  {
    // the long way round: the centre twice; a start equal to the end is a full circle
    int32_t values[] = {1, -2, -2, 1};
    const int32_t set = dntype_NewSetRec(0, 4, values, &error);
    OwnedWendrel w;
    polyrec_WendrelFromRec(set, w.get(), &error);
    ASSERT_EQ(Classes(w.w), (std::vector<int>{WDRL_CLASS_ARC}));
    // The angle between start and end is 0 here, and the doubled centre turns it into the whole
    // way round: 2 * pi * 10 = 62.83.
    EXPECT_NEAR(w->first->curve->length, 2 * kPi * 10, 1e-9);
  }
  {
    // one centre between coinciding points builds nothing
    int32_t values[] = {1, -2, 1};
    const int32_t set = dntype_NewSetRec(0, 3, values, &error);
    // Both outcomes are accepted: the set may be refused when it is made, or it may exist and then
    // give no nodes.
    if (set) {
      OwnedWendrel w;
      polyrec_WendrelFromRec(set, w.get(), &error);
      EXPECT_EQ(w->count, 0);
    }
  }
  {
    // a half circle with one centre
    int32_t values[] = {1, -2, 3};
    const int32_t set = dntype_NewSetRec(0, 3, values, &error);
    OwnedWendrel w;
    polyrec_WendrelFromRec(set, w.get(), &error);
    ASSERT_EQ(Classes(w.w), (std::vector<int>{WDRL_CLASS_ARC}));
    // At exactly 180 degrees both ways round are equally long, so the length of 31.416 holds
    // whichever side the arc takes.
    EXPECT_NEAR(w->first->curve->length, kPi * 10, 1e-9);
  }
}

TEST_F(Polyrec, SegmentsWithoutTheVisibleBitAreHidden) {
  int32_t error = 0;
  int32_t p1 = 1, p2 = 2, p3 = 3;
  dntype_PtPut(0, 0, 0, &p1, 0, 0, 0, nullptr, &error);
  dntype_PtPut(0, 0, 0, &p2, 10, 0, 0, nullptr, &error);
  dntype_PtPut(0, 0, 0, &p3, 20, 0, 0, nullptr, &error);
  int32_t values[] = {1, 2, 3};
  const int32_t set = dntype_NewSetRec(0, 3, values, &error);
  // The visible bit is cleared on the second element alone. An element's bit governs the segment
  // that leaves its point, so the line from point 2 to point 3 is the one to be hidden.
  static_cast<SetBody *>(rec_GetBody(set))->Elements()[1] &= ~(1u << 27);
  OwnedWendrel w;
  polyrec_WendrelFromRec(set, w.get(), &error);
  // The hidden segment still has its node: visibility is a flag and does not shorten the Wendrel.
  ASSERT_EQ(w->count, 3);
  EXPECT_TRUE(w->first->flags & WDRL_FLAG_VISIBLE);
  EXPECT_FALSE(w->first->next->flags & WDRL_FLAG_VISIBLE);
}

// Points straight to a pline give the record a Wendrel of lines through them gives: an open
// run with collinear and near points, and a closed one.
TEST_F(Polyrec, PointsToPlineMakesTheRecordOfTheirLines) {
  const std::vector<std::vector<double>> runs = {
      {0, 0, 10, 0, 20, 0, 25, 8, 25.00001, 8, 40, -3, 41, 60},
      {100, 100, 150, 100, 150, 150, 100, 150, 100, 100}};
  for (const std::vector<double> &xy : runs) {
    SCOPED_TRACE(xy.size());
    const int n = static_cast<int>(xy.size() / 2);
    OwnedWendrel w;
    int e = 0;
    for (int i = 0; i < n; ++i) {
      const GEO_Point3d p{xy[2 * static_cast<std::size_t>(i)], xy[2 * static_cast<std::size_t>(i) + 1], 12.5};
      WendrelNode *node = WDRL_InsertNodeWendrel(w.get(), w->last, -1, &p, &e);
      ASSERT_NE(node, nullptr);
      // The new node's class and visible bits are replaced, its other flags kept. The last node is
      // left without the visible bit because no segment leaves it.
      node->flags = (node->flags & ~(WDRL_FLAG_CLASS_MASK | WDRL_FLAG_VISIBLE)) | WDRL_CLASS_LINE |
                    (i + 1 < n ? WDRL_FLAG_VISIBLE : 0u);
    }
    WDRL_ComputeMinmaxWendrel(w.get());
    int32_t error = 0;
    const int32_t viaWendrel = polyrec_WendrelToRec(0, nullptr, 0, 0, 0, w.get(), PLINE, 2, 5, 3, &error);
    ASSERT_EQ(error, 0);
    const int32_t direct = polyrec_PointsToPline(xy.data(), n, 12.5, 2, 5, 3, &error);
    ASSERT_EQ(error, 0);
    ASSERT_GT(viaWendrel, 0);
    ASSERT_GT(direct, 0);
    const auto *a = static_cast<const PlineBody *>(rec_GetBody(viaWendrel));
    const auto *b = static_cast<const PlineBody *>(rec_GetBody(direct));
    // Compares the whole flag word, so the direct route must also mark its record as the route
    // over the Wendrel does.
    EXPECT_EQ(rec_GetFlags(direct), rec_GetFlags(viaWendrel));
    EXPECT_EQ(b->h.layer, a->h.layer);
    EXPECT_EQ(b->h.colour, a->h.colour);
    EXPECT_EQ(b->h.linetype, a->h.linetype);
    EXPECT_EQ(b->h.link, a->h.link);
    EXPECT_EQ(b->h.presence, a->h.presence);
    EXPECT_EQ(b->name, a->name);
    EXPECT_EQ(b->begStation, a->begStation);
    EXPECT_EQ(b->elevation, a->elevation);
    EXPECT_EQ(b->codes, a->codes);
    ASSERT_EQ(b->h.count, a->h.count);
    // The count equals n, so neither collinear points such as (10, 0) nor near ones such as
    // (25.00001, 8) are dropped, and the closed run keeps its repeated first point.
    ASSERT_EQ(a->h.count, n);
    for (std::size_t i = 0; i < b->cps.size(); ++i) {
      // Exact comparison on purpose: both routes must store the same doubles, without rounding on
      // one of them.
      EXPECT_EQ(b->cps[i].x, a->cps[i].x) << i;
      EXPECT_EQ(b->cps[i].y, a->cps[i].y) << i;
      EXPECT_EQ(b->cps[i].param, a->cps[i].param) << i;
      EXPECT_EQ(b->cps[i].pairs, a->cps[i].pairs) << i;
    }
  }
}

// Lines through points straight to a pline give the record the importer's Wendrel of them
// gives (points appended after the last node, visible): near and collinear points, a closed
// run, a rising run (the pline at the first z) and a run within one tolerance box, which makes
// nothing either way.
TEST_F(Polyrec, LinesToPlineMakesTheRecordOfTheirWendrel) {
  // One input run with its expected result; xyz is a flat list of x, y, z triples, three numbers
  // to a point.
  struct Run {
    const char *what;
    std::vector<double> xyz;
    int count; // control points of the pline, 0 for none
    double elevation;
  };
  // Tolerance applies to the run as a whole: the pair 0.00001 apart in the open run stays because
  // the run is large, while the last run spreads less than 0.0001 in x and in y and gives no
  // record.
  const std::vector<Run> runs = {
      {"open", {0, 0, 4, 10, 0, 4, 20, 0, 4, 25, 8, 4, 25.00001, 8, 4, 40, -3, 4}, 6, 4},
      {"closed", {100, 100, 0, 150, 100, 0, 150, 150, 0, 100, 100, 0}, 4, 0},
      {"rising", {0, 0, 7, 10, 10, 9, 20, 0, 12}, 3, 7},
      {"one place", {5, 5, 1, 5.00008, 5.00008, 1, 5.00001, 5.00009, 1}, 0, 0},
  };
  for (const Run &run : runs) {
    SCOPED_TRACE(run.what);
    const int n = static_cast<int>(run.xyz.size() / 3);
    OwnedWendrel w;
    for (int i = 0; i < n; ++i) {
      const GEO_Point3d p{run.xyz[3 * static_cast<std::size_t>(i)],
                          run.xyz[3 * static_cast<std::size_t>(i) + 1],
                          run.xyz[3 * static_cast<std::size_t>(i) + 2]};
      int e = 0;
      ASSERT_NE(WDRL_InsertPointWendrel(w.get(), w->last, &p, 1, 0, 12, 0, 0, "", &e), nullptr);
    }
    const int32_t before = rec_HighWater();
    // Starts at -1 so that a call which never writes its error cannot pass as a success.
    int32_t error = -1;
    const int32_t viaWendrel = polyrec_WendrelToRec(1, nullptr, 0, 0, 0, w.get(), PLINE, 2, 5, 3, &error);
    ASSERT_EQ(error, 0);
    // The high water mark between the two calls proves that the second one made a record of its
    // own and did not return the first one's.
    const int32_t between = rec_HighWater();
    error = -1;
    const int32_t direct = polyrec_LinesToPline(run.xyz.data(), n, 2, 5, 3, &error);
    ASSERT_EQ(error, 0);
    // No record is reported as 0 with no error. The unchanged high water mark also shows that
    // neither route used up a record number.
    if (run.count == 0) {
      EXPECT_EQ(viaWendrel, 0);
      EXPECT_EQ(direct, 0);
      EXPECT_EQ(rec_HighWater(), before);
      continue;
    }
    ASSERT_GT(viaWendrel, before);
    ASSERT_GT(direct, between);
    const auto *a = static_cast<const PlineBody *>(rec_GetBody(viaWendrel));
    const auto *b = static_cast<const PlineBody *>(rec_GetBody(direct));
    EXPECT_EQ(rec_GetFlags(direct), rec_GetFlags(viaWendrel));
    EXPECT_EQ(b->h.layer, 2);
    EXPECT_EQ(b->h.colour, a->h.colour);
    EXPECT_EQ(b->h.linetype, a->h.linetype);
    EXPECT_EQ(b->h.link, a->h.link);
    EXPECT_EQ(b->h.presence, a->h.presence);
    EXPECT_EQ(b->slots.size(), a->slots.size());
    EXPECT_EQ(b->name, a->name);
    EXPECT_EQ(b->begStation, 0);
    EXPECT_EQ(a->begStation, 0);
    // The pline has one elevation, so a rising run keeps the z of its first point: 7 for the
    // heights 7, 9 and 12.
    EXPECT_EQ(b->elevation, run.elevation);
    EXPECT_EQ(a->elevation, run.elevation);
    EXPECT_EQ(b->codes, a->codes);
    ASSERT_EQ(a->h.count, run.count);
    ASSERT_EQ(b->h.count, run.count);
    for (int i = 0; i < run.count; ++i) {
      const auto k = static_cast<std::size_t>(i);
      // The direct pline is held against the input itself and the other record against the direct
      // one, so a fault shared by both routes would show too.
      EXPECT_EQ(b->cps[k].x, run.xyz[3 * k]) << i;
      EXPECT_EQ(b->cps[k].y, run.xyz[3 * k + 1]) << i;
      EXPECT_EQ(a->cps[k].x, b->cps[k].x) << i;
      EXPECT_EQ(a->cps[k].y, b->cps[k].y) << i;
      EXPECT_EQ(b->cps[k].param, a->cps[k].param) << i;
      EXPECT_EQ(b->cps[k].pairs, a->cps[k].pairs) << i;
    }
  }
}

// Past the control point limit the direct pline keeps the first 65000 points, as the Wendrel's
// does, and says so.
TEST_F(Polyrec, LinesToPlinePastTheControlPointLimitStopsAtIt) {
  std::vector<double> xyz;
  for (int i = 0; i < 65010; ++i)
    xyz.insert(xyz.end(), {i * 1.0, (i % 3) * 0.5, 0.0});
  int32_t error = 0;
  const int32_t made = polyrec_LinesToPline(xyz.data(), 65010, 0, 0, 255, &error);
  // The error comes together with a usable record, so a caller has to look at both: a non-zero
  // error does not mean that nothing was made.
  EXPECT_EQ(error, 28);
  ASSERT_GT(made, 0);
  const auto *pl = static_cast<const PlineBody *>(rec_GetBody(made));
  ASSERT_EQ(pl->h.count, 65000);
  EXPECT_EQ(pl->cps[64999].x, 64999.0);
  EXPECT_EQ(pl->cps[64999].y, 0.5); // 64999 % 3 == 1
}

// A run of more straight segments than a pline holds: the pline keeps the first 65000 points
// in their order and the error says the limit was reached.
TEST_F(Polyrec, StraightRunPastTheControlPointLimitStopsAtIt) {
  OwnedWendrel w;
  int err = 0;
  // Consecutive segments share their ends, so 65010 segments hold 65011 different points, more
  // than the 65000 a pline takes.
  for (int i = 0; i < 65010; ++i) {
    const GEO_Point3d a{i * 1.0, (i % 3) * 0.5, 0}, b{(i + 1) * 1.0, ((i + 1) % 3) * 0.5, 0};
    WDRL_AddLineSegmentWendrel(w.get(), 0, 0, &a, &b, &err);
  }
  // The Wendrel itself must take all segments without an error; the limit belongs to the pline and
  // is met in the conversion below.
  ASSERT_EQ(err, 0);
  int32_t error = 0;
  const int32_t made = polyrec_WendrelToRec(0, nullptr, 0, 0, 0, w.get(), PLINE, 0, 0, 255, &error);
  EXPECT_EQ(error, 28);
  ASSERT_GT(made, 0);
  const auto *pl = static_cast<const PlineBody *>(rec_GetBody(made));
  ASSERT_EQ(pl->h.count, 65000);
  // Samples the start, the middle and the last point kept. As x equals the index, a point lost or
  // swapped before a sample shows as a wrong x.
  for (int i : {0, 1, 2, 40000, 64999}) {
    EXPECT_EQ(pl->cps[static_cast<std::size_t>(i)].x, i * 1.0) << i;
    EXPECT_EQ(pl->cps[static_cast<std::size_t>(i)].y, (i % 3) * 0.5) << i;
    // codes holds two entries for a control point, with the kind in the first, hence the factor 2.
    EXPECT_EQ(pl->codes[2 * static_cast<std::size_t>(i)], CP_PT) << i;
  }
}

TEST_F(Polyrec, FiveThousandNodesMakeTwoSets) {
  OwnedWendrel w;
  int err = 0;
  for (int i = 0; i < 4999; ++i) {
    const GEO_Point3d a{i * 1.0, (i % 2) * 1.0, 0}, b{(i + 1) * 1.0, ((i + 1) % 2) * 1.0, 0};
    WDRL_AddLineSegmentWendrel(w.get(), 0, 0, &a, &b, &err);
  }
  // 4999 segments with shared ends give 4999 + 1 nodes.
  ASSERT_EQ(w->count, 5000);
  int32_t error = 0;
  const int32_t before = rec_HighWater();
  // When a Wendrel is split over several sets the number of the last one is returned, so the test
  // finds them all by walking the new record numbers.
  const int32_t last = polyrec_WendrelToRec(1, nullptr, 0, 0, 0, w.get(), SET, 0, 0, 255, &error);
  ASSERT_EQ(error, 0);
  std::vector<int32_t> sets;
  for (int32_t r = before + 1; r <= rec_HighWater(); ++r)
    if (rec_GetBody(r) && rec_GetType(r) == SET)
      sets.push_back(r);
  ASSERT_EQ(sets.size(), 2u);
  EXPECT_EQ(last, sets[1]);
  EXPECT_EQ(dntype_SetCount(sets[0]), 3991);
  // The joining point is stored in both sets, hence the + 1: 3991 + 1010 = 5001 elements for 5000
  // nodes.
  EXPECT_EQ(dntype_SetCount(sets[1]), 5000 - 3991 + 1);
  auto *a = static_cast<SetBody *>(rec_GetBody(sets[0]));
  auto *b = static_cast<SetBody *>(rec_GetBody(sets[1]));
  EXPECT_EQ(a->Elements()[3990], b->Elements()[0]); // the second set goes on from there
  // The joining point is shared and not made a second time.
  EXPECT_EQ(CountRecords(POINT), 5000);
}

TEST_F(Polyrec, NodesReuseMatchingPoints) {
  int32_t error = 0;
  int32_t p7 = 7, p8 = 8;
  dntype_PtPut(0, 0, 0, &p7, 0, 0, 1, nullptr, &error);
  dntype_PtPut(0, 0, 0, &p8, 50, 0, 1, nullptr, &error);
  OwnedWendrel w;
  int err = 0;
  const GEO_Point3d a{0, 0, 1}, b{50, 0, 1}, c{50, 50, 1};
  WDRL_AddLineSegmentWendrel(w.get(), 0, 0, &a, &b, &err);
  WDRL_AddLineSegmentWendrel(w.get(), 0, 0, &b, &c, &err);
  w->first->code = 7; // carries point 7 at its position; the second node carries nothing
  const int32_t points = CountRecords(POINT);
  const int32_t set = polyrec_WendrelToRec(0, nullptr, 0, 0, 0, w.get(), SET, 0, 0, 255, &error);
  ASSERT_EQ(error, 0);
  EXPECT_EQ(CountRecords(POINT), points + 1); // only (50, 50) is new
  auto *s = static_cast<SetBody *>(rec_GetBody(set));
  EXPECT_EQ(dntype_SetElemValue(s->Elements()[0]), 7);
  // Point 8 was found by its position at (50, 0, 1), since the second node carried no number.
  EXPECT_EQ(dntype_SetElemValue(s->Elements()[1]), 8);
  double x = 0, y = 0, z = 0;
  dntype_PtGetXyz(7, &x, &y, &z);
  EXPECT_EQ(z, 1); // unchanged

  // a carried number whose point moved is moved back with the callback told
  static int told = 0;
  // The lambda below has no captures, so it can reach told only because it is static. A static
  // keeps its value when the test is repeated in one process, so it is set back here.
  told = 0;
  OwnedWendrel moved;
  const GEO_Point3d d{5, 5, 2};
  WDRL_AddLineSegmentWendrel(moved.get(), 0, 0, &d, &c, &err);
  moved->first->code = 7;
  // The first node still carries number 7 but now lies at (5, 5, 2), while point 7 is at (0, 0,
  // 1). The carried number wins over the position, so the existing point is moved.
  polyrec_WendrelToRec(0, [](int32_t point, double, double, double) { told = point; }, 0, 0, 0,
                       moved.get(), SET, 0, 0, 255, &error);
  EXPECT_EQ(told, 7);
  dntype_PtGetXyz(7, &x, &y, &z);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(z, 2);
}

TEST_F(Polyrec, ReplaceGivesTheTemplateTheNewBody) {
  const int32_t templ = MakePline({{0, 0, CP_PT, {}}, {10, 0, CP_PT, {}}});
  OwnedWendrel w;
  int err = 0;
  const GEO_Point3d a{0, 0, 0}, b{20, 0, 0}, c{20, 20, 0};
  WDRL_AddLineSegmentWendrel(w.get(), 0, 0, &a, &b, &err);
  WDRL_AddLineSegmentWendrel(w.get(), 0, 0, &b, &c, &err);
  int32_t error = 0;
  const int32_t high = rec_HighWater();
  // Passing the template with replace set to 1 keeps its record number, so anything that refers to
  // the record by number now sees the new body.
  const int32_t made = polyrec_WendrelToRec(0, nullptr, 0, templ, 1, w.get(), PLINE, 0, 0, 255,
                                            &error);
  EXPECT_EQ(made, templ);
  // Two segments sharing (20, 0) make three control points in place of the template's two.
  EXPECT_EQ(dntype_PlineCpCount(templ), 3);
  EXPECT_FALSE(rec_GetFlags(templ) & flag::kSelect2);
  EXPECT_EQ(rec_HighWater(), high); // the new number is empty again
}

// ---- Grade and elevation on profile plines

TEST_F(Polyrec, GradeOnACrestVerticalCurve) {
  // PVI at station 500, elevation 100; +3% in, -2% out; L = 400 (PVC 300, PVT 700).
  const int32_t r = AddPline({{0, 85}, {500, 100, CP_VCURVE, 400}, {1000, 90}});
  struct Case {
    double station, elevation, grade;
  };
  // Checks the tangents, both ends of the curve and two places inside. At station 400, l = 100: 94
  // + 3 - 0.625 = 96.375, and the grade is 0.03 - 0.05 * 100 / 400 = 0.0175.
  const Case cases[] = {
      {100, 88.0, 0.03},        // on the incoming tangent
      {300, 94.0, 0.03},        // PVC
      {400, 96.375, 0.0175},    // y0 + g1 l + r l^2 with r = -0.05 / 800
      {540, 97.6, 0.0},         // the high point, l = g1 L / A = 240
      {700, 96.0, -0.02},       // PVT
      {900, 92.0, -0.02},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.station);
    double e = 0, g = 0;
    // Set to 9, a value none of these tests expects, so a call that leaves status alone fails.
    int status = 9;
    polyrec_GradeAt(r, c.station, &e, &g, &status);
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(e, c.elevation, 1e-9);
    EXPECT_NEAR(g, c.grade, 1e-12);
  }
  // the span search also runs backwards
  double e = 0, g = 0;
  int status = 0;
  // The last case asked for station 900 on the final span, so this lookup has to step back to the
  // first one.
  polyrec_GradeAt(r, 100, &e, &g, &status);
  EXPECT_NEAR(e, 88.0, 1e-9);
}

TEST_F(Polyrec, GradeOnASagVerticalCurve) {
  // PVI at 500, elevation 85; -3% in, +2% out; L = 300: r = 0.05 / 600.
  const int32_t r = AddPline({{0, 100}, {500, 85, CP_VCURVE, 300}, {1000, 95}});
  double e = 0, g = 0;
  int status = 9;
  polyrec_GradeAt(r, 450, &e, &g, &status);
  EXPECT_EQ(status, 0);
  // The PVC is at station 350 with elevation 100 - 0.03 * 350 = 89.5. With l = 100 this gives 89.5
  // - 3 + 0.8333 = 87.3333.
  EXPECT_NEAR(e, 89.5 - 3 + 100 * 100 * 0.05 / 600, 1e-9);
  EXPECT_NEAR(g, -0.03 + 2 * 100 * 0.05 / 600, 1e-12);
  polyrec_GradeAt(r, 650, &e, &g, &status); // PVT
  EXPECT_NEAR(e, 88.0, 1e-9);
  EXPECT_NEAR(g, 0.02, 1e-12);
}

TEST_F(Polyrec, GradeOnAnArcAndOutsideThePline) {
  // a 90 degree sag turn at (100, 0) between -45 and +45 degree chords, radius 10: the
  // circle's centre lies at (100, 10 sqrt 2), its low point at station 100.
  const int32_t r = AddPline({{0, 100}, {100, 0, CP_ARC, 10}, {200, 100}});
  double e = 0, g = 0;
  int status = 9;
  polyrec_GradeAt(r, 100, &e, &g, &status);
  EXPECT_EQ(status, 0);
  // The centre lies r / cos(45) = 14.142 above the PI, so the low point is at 4.142 and not at the
  // PI's elevation of 0.
  EXPECT_NEAR(e, 10 * std::sqrt(2.0) - 10, 1e-9);
  EXPECT_NEAR(g, 0, 1e-12);
  polyrec_GradeAt(r, 100 + 5, &e, &g, &status);
  // Five to the right of the centre the circle is sqrt(100 - 25) = 8.660 below it, giving 5.482;
  // the grade there is 5 / 8.660 = 0.577.
  EXPECT_NEAR(e, 10 * std::sqrt(2.0) - std::sqrt(75.0), 1e-9);
  EXPECT_NEAR(g, 5 / std::sqrt(75.0), 1e-12);

  // A station just outside is still accepted and gets the grade of the first tangent: 0.01 before
  // the start passes and 0.03 does not. Status is -1 before the pline and 1 past its end.
  polyrec_GradeAt(r, -0.01, &e, &g, &status);
  EXPECT_EQ(status, 0);
  EXPECT_NEAR(g, -1, 1e-12);
  polyrec_GradeAt(r, -0.03, &e, &g, &status);
  EXPECT_EQ(status, -1);
  polyrec_GradeAt(r, 200.03, &e, &g, &status);
  EXPECT_EQ(status, 1);
  const int32_t single = AddPline({{0, 0}});
  // One control point has no span to take a grade from, and this is reported as status 1 even at
  // the point's own station.
  polyrec_GradeAt(single, 0, &e, &g, &status);
  EXPECT_EQ(status, 1);
}

// ---- Sight distance (textbook crest and sag formulas)

TEST_F(Polyrec, SightDistanceOnCrestCurves) {
  // eye 3.5, object 2.0: L = A S^2 / 2158.4 (A in percent) when S < L.
  double length = 0, sight = 500;
  // The first argument picks the unknown: 1 finds the curve length from the sight distance, 0 the
  // sight distance from the length. Here S = 500 is less than the resulting 579.16, so the S < L
  // formula is the one that applies.
  ASSERT_EQ(polyrec_SightDistance(1, 0.03, -0.02, 3.5, 2.0, 2.0, 1.0, &length, &sight), 1);
  EXPECT_NEAR(length, 5 * 500.0 * 500.0 / 2158.4, 0.05);
  EXPECT_NEAR(length, 579.16, 0.01);
  // and back
  sight = 0;
  // Uses the length just found and a cleared sight, so the two directions must be inverses of each
  // other.
  ASSERT_EQ(polyrec_SightDistance(0, 0.03, -0.02, 3.5, 2.0, 2.0, 1.0, &length, &sight), 1);
  EXPECT_NEAR(sight, 500, 1e-9);
  // S > L: L = 2S - 200 (sqrt h1 + sqrt h2)^2 / P = 1000 - 2158.3 / 4 = 460.43
  sight = 500;
  ASSERT_EQ(polyrec_SightDistance(1, 0.02, -0.02, 3.5, 2.0, 2.0, 1.0, &length, &sight), 1);
  EXPECT_NEAR(length, 460.43, 0.01);
  sight = 0;
  ASSERT_EQ(polyrec_SightDistance(0, 0.02, -0.02, 3.5, 2.0, 2.0, 1.0, &length, &sight), 1);
  EXPECT_NEAR(sight, 500, 1e-9);
  // too flat for a curve at all: the negative length becomes 0
  sight = 500;
  // With A = 2 the S > L formula gives 1000 - 2158.3 / 2, about -79. No curve is needed, and the
  // return value is 0 as well.
  EXPECT_EQ(polyrec_SightDistance(1, 0.01, -0.01, 3.5, 2.0, 2.0, 1.0, &length, &sight), 0);
  EXPECT_EQ(length, 0);
  // equal grades
  length = 7;
  EXPECT_EQ(polyrec_SightDistance(1, 0.01, 0.01, 3.5, 2.0, 2.0, 1.0, &length, &sight), 0);
  // With no change of grade there is nothing to solve and the output is left as it was, unlike the
  // case above, which writes 0.
  EXPECT_EQ(length, 7);
}

TEST_F(Polyrec, SightDistanceOnSagCurves) {
  // headlight 2.0, beam 1 degree: L = A S^2 / (400 + 3.491 S) with A in percent.
  const double tb = std::tan(kPi / 180);
  double length = 0, sight = 400;
  ASSERT_EQ(polyrec_SightDistance(1, -0.02, 0.03, 3.5, 2.0, 2.0, 1.0, &length, &sight), 1);
  // In numbers: 800000 / (200 * (2 + 6.982)) = 445.33, which is longer than the sight distance of
  // 400, so this is the S < L case.
  EXPECT_NEAR(length, 5 * 160000.0 / (200 * (2 + 400 * tb)), 1e-9);
  EXPECT_NEAR(length, 445.33, 0.01);
  sight = 0;
  ASSERT_EQ(polyrec_SightDistance(0, -0.02, 0.03, 3.5, 2.0, 2.0, 1.0, &length, &sight), 1);
  EXPECT_NEAR(sight, 400, 1e-6);
  // S > L: L = 2S - (400 + 3.491 S) / A = 600 - (400 + 1047.3) / 3 = 117.56
  sight = 300;
  ASSERT_EQ(polyrec_SightDistance(1, -0.01, 0.02, 3.5, 2.0, 2.0, 1.0, &length, &sight), 1);
  EXPECT_NEAR(length, 600 - 200 * (2 + 300 * tb) / 3, 1e-9);
  EXPECT_NEAR(length, 117.56, 0.01);
  sight = 0;
  ASSERT_EQ(polyrec_SightDistance(0, -0.01, 0.02, 3.5, 2.0, 2.0, 1.0, &length, &sight), 1);
  EXPECT_NEAR(sight, 300, 1e-6);
}

TEST_F(Polyrec, TextRecordsGiveAClosedOutline) {
  int32_t error = 0;
  const int32_t t = rec_Add(TEXT, 0, 0, &error);
  rec_InitFlags(t, TEXT, 1);
  auto *b = static_cast<TextBody *>(rec_GetBody(t));
  b->x = 5, b->y = 5, b->height = 2;
  // The width runs 10 along x and the height 2 along y from (5, 5), so the outline spans (5, 5) to
  // (15, 7) and its centre is (10, 6).
  b->widthVec[0] = 10, b->heightVec[1] = 2;
  OwnedWendrel w;
  polyrec_WendrelFromRec(t, w.get(), &error);
  ASSERT_EQ(error, 0);
  EXPECT_EQ(Classes(w.w), (std::vector<int>(4, WDRL_CLASS_LINE)));
  EXPECT_TRUE(WDRL_ClosedWendrel(w.get()));
  double area = 0;
  GEO_Point c{};
  int cw = 0;
  WDRL_AreaOfWendrel(w.get(), &area, &c, &cw);
  EXPECT_NEAR(c.x, 10, 1e-9);
  EXPECT_NEAR(c.y, 6, 1e-9);
  // Walks every node, the closing one included. A z this far down is no real elevation, so code
  // that uses these nodes must not take it for a height.
  for (const WendrelNode *n = w->first; n; n = n->next) {
    EXPECT_TRUE(n->flags & WDRL_FLAG_USER);
    EXPECT_LT(n->point.z, -9.99e7);
  }
}

TEST_F(Polyrec, SelectedWendrelsInRecordOrder) {
  // The start value of -1 shows that an empty selection still writes the count.
  int32_t count = -1;
  Wendrel *array = nullptr;
  int32_t error = 0;
  EXPECT_EQ(polyrec_SelectedWendrels(&count, &array, &error), 0);
  EXPECT_EQ(count, 0);
  const int32_t bl = rec_Add(BL, 0, 0, &error);
  rec_InitFlags(bl, BL, 1);
  const int32_t pl = AddPline({{0, 0}, {10, 0}, {10, 10}});
  const int32_t other = AddPline({{0, 0}, {5, 5}});
  // Selects the first two records and leaves the third alone, so a count of 2 shows that
  // unselected records are passed over.
  for (int32_t r : {bl, pl})
    rec_SetFlags(r, rec_GetFlags(r) | flag::kSelect1);
  (void)other;
  ASSERT_EQ(polyrec_SelectedWendrels(&count, &array, &error), 1);
  ASSERT_EQ(count, 2);
  // A selected record without linework keeps its place in the array, so the entries still match
  // the selected records one for one.
  EXPECT_EQ(array[0].count, 0); // BL records give empty Wendrels
  EXPECT_EQ(array[1].count, 3);
  int n = count;
  // The array belongs to the caller and has to be released here. The count is passed by address,
  // hence the copy in n.
  WDRL_FreeWendrels(&array, &n);
}

} // namespace
