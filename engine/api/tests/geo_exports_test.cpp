// Geometry and COGO exports: inverse and traverse against the geometry library, curve and
// spiral solutions, planes, elevations by a grade, and Wendrels built and read by a host.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "core/records/rec.h"
#include "core/records/points.h"
#include "corvex.h"
#include "edit/tests/linework.h"
#include "fenlow.h"
#include "testing/engine_fixture.h"
#include "testing/fake_host.h"
#include "wendrel.h"

using namespace corvex;
using corvex::testing::FakeHost;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kUnset = -9.99e29;

class GeoExports : public ::testing::Test {
protected:
  void SetUp() override {
    FakeHost::Get().Install();
    FakeHost::Get().Reset();
  }
  corvex::testing::CurrentProject project_;
};

// ---- The raw-data reduction's inverse and traverse

TEST_F(GeoExports, InverseAndTraverseAgreeWithTheGeometryLibrary) {
  // The reduction passes pi/2 - azimuth (radians clockwise from north) as the direction.
  const double azimuths[] = {0.0, 17.25, 90.0, 135.5, 180.0, 269.999, 359.75};
  for (double az : azimuths) {
    SCOPED_TRACE(az);
    const double x = 1000.125, y = -250.5, d = 123.456;
    double gx = 0, gy = 0;
    GEO_Traverse(&x, &y, &az, &d, &gx, &gy);
    double ex = 0, ey = 0;
    ASSERT_EQ(DN_Traverse(x, y, kPi / 2 - az * kPi / 180, d, &ex, &ey), 0);
    EXPECT_NEAR(ex, gx, 1e-12 * 1000);
    EXPECT_NEAR(ey, gy, 1e-12 * 1000);

    double gaz = 0, gd = 0, dir = 0, dd = 0;
    GEO_Inverse(&x, &y, &gx, &gy, &gaz, &gd);
    ASSERT_EQ(DN_Inverse(x, y, gx, gy, &dir, &dd), 0);
    EXPECT_NEAR((kPi / 2 - dir) * 180 / kPi, gaz, 1e-12 * 360);
    EXPECT_EQ(dd, gd);

    // 3D: zenith 80 degrees, slope distance
    const double z = 12.0, zen = 80.0;
    double gz = 0;
    GEO_Traverse3d(&x, &y, &z, &az, &d, &zen, 13, &gx, &gy, &gz);
    double tz = 0;
    ASSERT_EQ(DN_Traverse3d(x, y, z, kPi / 2 - az * kPi / 180, d, zen * kPi / 180, 13, &ex, &ey,
                            &tz),
              0);
    EXPECT_NEAR(ex, gx, 1e-9);
    EXPECT_NEAR(ey, gy, 1e-9);
    EXPECT_NEAR(tz, gz, 1e-9);
    double gzen = 0, gdist = 0, rz = 0, rd = 0;
    int gcode = 0;
    int32_t code = 0;
    GEO_Inverse3d(&x, &y, &z, &gx, &gy, &gz, &gaz, &gzen, &gdist, &gcode);
    ASSERT_EQ(DN_Inverse3d(x, y, z, gx, gy, gz, &dir, &rz, &rd, &code), 0);
    EXPECT_NEAR((kPi / 2 - dir) * 180 / kPi, gaz, 1e-12 * 360);
    EXPECT_NEAR(rz * 180 / kPi, gzen, 1e-12 * 360);
    EXPECT_EQ(rd, gdist);
    EXPECT_EQ(code, gcode);
    EXPECT_EQ(code, 13);
    EXPECT_NEAR(rd, d, 1e-9);
  }
}

TEST_F(GeoExports, InverseKnownValues) {
  double dir = 0, d = 0;
  ASSERT_EQ(DN_Inverse(0, 0, 3, 4, &dir, &d), 0);
  EXPECT_NEAR(d, 5, 1e-12);
  EXPECT_NEAR(dir, std::atan2(4.0, 3.0), 1e-12);
  // one unset elevation: plan distance, zenith -2 pi, code 12
  double zen = 0;
  int32_t code = 0;
  ASSERT_EQ(DN_Inverse3d(0, 0, kUnset, 3, 4, 10, &dir, &zen, &d, &code), 0);
  EXPECT_EQ(code, 12);
  EXPECT_NEAR(d, 5, 1e-12);
  EXPECT_NEAR(zen, -2 * kPi, 1e-12);
  // a direction beyond 1000 counts as 0 (east)
  double x = 0, y = 0;
  ASSERT_EQ(DN_Traverse(0, 0, 5000, 10, &x, &y), 0);
  EXPECT_NEAR(x, 10, 1e-12);
  EXPECT_NEAR(y, 0, 1e-12);
  EXPECT_EQ(DN_Traverse(0, 0, 0, 10, nullptr, &y), -1);
}

// ---- Curve and spiral solutions, circles, planes

TEST_F(GeoExports, CurveSolutionTakesElementsFirst) {
  // R = 100 and T = 100 give a quarter circle.
  const double elements[7] = {100, 0, 0, 0, 100, 0, 0};
  const int32_t known[7] = {1, 0, 0, 0, 1, 0, 0};
  double r = 0, delta = 0;
  ASSERT_EQ(DN_CurveSolution(elements, known, &r, &delta), 0);
  EXPECT_NEAR(r, 100, 1e-9);
  EXPECT_NEAR(delta, kPi / 2, 1e-9);
  const int32_t one[7] = {1, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(DN_CurveSolution(elements, one, &r, &delta), -1);
}

TEST_F(GeoExports, SpiralSolutionTurnsFlagsIntoAMask) {
  // R and theta known (mask 5): L = 2 R theta.
  const double elements[7] = {100, 0, 0.15, 0, 0, 0, 0};
  const int32_t known[7] = {1, 0, 1, 0, 0, 0, 0};
  double r = 0, l = 0;
  ASSERT_EQ(DN_SpiralSolution(-100, known, elements, &r, &l), 0);
  EXPECT_NEAR(r, 100, 1e-9);
  EXPECT_NEAR(l, 30, 1e-6);
  const int32_t three[7] = {1, 1, 1, 0, 0, 0, 0};
  EXPECT_EQ(DN_SpiralSolution(-100, three, elements, &r, &l), -1);
}

TEST_F(GeoExports, SpiralParametersComeBackInRadians) {
  double theta = 0, x = 0, y = 0, lt = 0, st = 0, p = 0, k = 0;
  ASSERT_EQ(DN_ParametersOfSpiral(-100, 0, 100, 30, &theta, &x, &y, &lt, &st, &p, &k), 0);
  EXPECT_NEAR(theta, 0.15, 1e-9);
  EXPECT_NEAR(p, 0.374699, 1e-4);
  EXPECT_NEAR(k, 14.98875, 1e-4);
}

TEST_F(GeoExports, CircleConstructions) {
  double cx = 0, cy = 0;
  ASSERT_EQ(DN_ThreePtCurveRp(10, 0, 0, 10, -10, 0, &cx, &cy), 0);
  EXPECT_NEAR(cx, 0, 1e-9);
  EXPECT_NEAR(cy, 0, 1e-9);
  EXPECT_EQ(DN_ThreePtCurveRp(0, 0, 1, 1, 2, 2, &cx, &cy), -1);
  // tangent to the x axis at the origin (direction 0 = east) through (0, 10): centre (0, 5)
  ASSERT_EQ(DN_TwoPointOneLineRp(0, 0, 0, 0, 10, &cx, &cy), 0);
  EXPECT_NEAR(cx, 0, 1e-9);
  EXPECT_NEAR(cy, 5, 1e-9);
  EXPECT_EQ(DN_TwoPointOneLineRp(0, 0, 0, 10, 0, &cx, &cy), -1);
  // quarter arc from (10, 0) to (0, 10) about the origin, counter-clockwise: PI (10, 10)
  double x = 0, y = 0;
  int32_t failed = 9;
  ASSERT_EQ(DN_PiOfArc(10, 0, 0, 0, 0, 10, -1, &x, &y, &failed), 0);
  EXPECT_EQ(failed, 0);
  EXPECT_NEAR(x, 10, 1e-9);
  EXPECT_NEAR(y, 10, 1e-9);
}

TEST_F(GeoExports, PlaneThroughThreePoints) {
  double *plane = nullptr;
  ASSERT_EQ(DN_GetPlane(0, 0, 0, 1, 0, 1, 0, 1, 2, &plane), 0); // z = x + 2y
  ASSERT_NE(plane, nullptr);
  double z = 0;
  ASSERT_EQ(DN_GetElevOnPlane(3, 4, plane, &z), 0);
  EXPECT_NEAR(z, 11, 1e-12);
  EXPECT_EQ(DN_DeletePlane(plane), 0);
  EXPECT_EQ(DN_DeletePlane(nullptr), 0);
}

// ---- Elevations by a grade

struct Points {
  std::vector<int32_t> records;
  int32_t Add(int32_t number, double x, double y, double z, bool selected = true) {
    int32_t error = 0;
    int32_t r = dntype_PtPut(0, 0, 0, &number, x, y, z, nullptr, &error);
    if (r && selected)
      rec_SetFlags(r, rec_GetFlags(r) | flag::kSelect1);
    records.push_back(r);
    return r;
  }
  double Z(std::size_t k) const {
    return static_cast<const PointBody *>(rec_GetBody(records[k]))->z;
  }
};

TEST_F(GeoExports, ModElevByPointFollowsTheGrade) {
  Points p;
  p.Add(1, 30, 40, 0);   // 50 from the origin
  p.Add(2, 60, 80, 0);   // 100
  p.Add(3, 0, 10, 0, false);
  int32_t count = -1;
  // zenith with tangent 10: the elevation rises by distance / 10
  ASSERT_EQ(DN_ModElevByPoint(0, 0, 100, std::atan(10.0), 0, 0, &count), 0);
  EXPECT_EQ(count, 2);
  EXPECT_NEAR(p.Z(0), 105, 1e-9);
  EXPECT_NEAR(p.Z(1), 110, 1e-9);
  EXPECT_EQ(p.Z(2), 0);
  // a horizontal zenith gives every point the elevation; filter 1 lowers only higher points
  ASSERT_EQ(DN_ModElevByPoint(0, 0, 107, kPi / 2, 1, 0, &count), 0);
  EXPECT_EQ(count, 1);
  EXPECT_NEAR(p.Z(0), 105, 1e-9);
  EXPECT_NEAR(p.Z(1), 107, 1e-9);
  ASSERT_EQ(DN_ModElevByPoint(0, 0, 106, kPi / 2, 2, 0, &count), 0);
  EXPECT_EQ(count, 1);
  EXPECT_NEAR(p.Z(0), 106, 1e-9);
  // mode 7: a plain height difference
  ASSERT_EQ(DN_ModElevByPoint(0, 0, 50, 2.5, 0, 7, &count), 0);
  EXPECT_NEAR(p.Z(0), 52.5, 1e-12);
  // the unset grade makes elevations unset
  ASSERT_EQ(DN_ModElevByPoint(0, 0, 50, kUnset, 0, 0, &count), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(p.Z(0), kUnset);
}

TEST_F(GeoExports, FlatZenithGradesAreRefused) {
  // a zenith of 0 or pi has no horizontal run: d / tan would be infinite
  Points p;
  p.Add(1, 30, 40, 12);
  for (double grade : {0.0, kPi, -kPi}) {
    int32_t count = -1;
    EXPECT_EQ(DN_ModElevByPoint(0, 0, 100, grade, 0, 0, &count), -1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(DN_ModElevByPlane(0, 0, 100, 0, grade, 0, 0, &count), -1);
    EXPECT_EQ(p.Z(0), 12);
  }
}

TEST_F(GeoExports, ModElevByPlaneUsesTheDistanceAlongTheDirection) {
  Points p;
  p.Add(1, 30, 40, 0);  // 30 east of the origin, 40 north
  p.Add(2, -20, 5, 0);
  int32_t count = 0;
  // direction 0 = east; tan(zenith) = 2: elevation + east distance / 2
  ASSERT_EQ(DN_ModElevByPlane(0, 0, 10, 0, std::atan(2.0), 0, 0, &count), 0);
  EXPECT_EQ(count, 2);
  EXPECT_NEAR(p.Z(0), 25, 1e-9);
  EXPECT_NEAR(p.Z(1), 0, 1e-9);
  // direction north (pi/2): the north distance counts
  ASSERT_EQ(DN_ModElevByPlane(0, 0, 10, kPi / 2, std::atan(2.0), 0, 0, &count), 0);
  EXPECT_NEAR(p.Z(0), 30, 1e-9);
  EXPECT_NEAR(p.Z(1), 12.5, 1e-9);
}

TEST_F(GeoExports, ModElevOnSetUsesStationsAlongTheSet) {
  Points p;
  p.Add(1, 0, 0, 0);
  p.Add(2, 100, 0, 0);
  p.Add(3, 100, 100, 0);
  int32_t error = 0;
  int32_t set = rec_Add(SET, 64, 3, &error);
  rec_InitFlags(set, SET, 1);
  uint32_t *e = static_cast<SetBody *>(rec_GetBody(set))->Elements();
  e[0] = 1 | (1u << 27), e[1] = 2 | (1u << 27), e[2] = 3 | (1u << 27);
  int32_t count = 0;
  // reference at station 50; tan = 10
  ASSERT_EQ(DN_ModElevOnSet(50, 7, 20, std::atan(10.0), set, 0, 0, &count), 0);
  EXPECT_EQ(count, 3);
  EXPECT_NEAR(p.Z(0), 15, 1e-9);
  EXPECT_NEAR(p.Z(1), 25, 1e-9);
  EXPECT_NEAR(p.Z(2), 35, 1e-9);
  EXPECT_EQ(DN_ModElevOnSet(50, 7, 20, std::atan(10.0), p.records[0], 0, 0, &count), -1);
}

// ---- Wendrels through the exports

struct HostWendrel {
  Wendrel *w = nullptr;
  HostWendrel() { DN_NewWendrel(&w); }
  ~HostWendrel() { DN_DeleteWendrel(w); }
};

TEST_F(GeoExports, HostBuildsAndQueriesASquare) {
  HostWendrel h;
  ASSERT_NE(h.w, nullptr);
  const double c[5][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
  for (int k = 0; k < 4; ++k)
    ASSERT_EQ(DN_AddLine2Wendrel(h.w, k + 1, k + 2, c[k][0], c[k][1], 0, c[k + 1][0],
                                 c[k + 1][1], 0),
              0);
  double area = 0, cx = 0, cy = 0;
  int32_t cw = -1;
  ASSERT_EQ(DN_AreaOfWendrel(h.w, &area, &cx, &cy, &cw), 0);
  EXPECT_NEAR(area, 100, 1e-9);
  EXPECT_NEAR(cx, 5, 1e-9);
  EXPECT_NEAR(cy, 5, 1e-9);
  EXPECT_EQ(cw, 0);
  int32_t where = 9, closed = 0;
  ASSERT_EQ(DN_PointInWendrel(h.w, 5, 5, &where), 0);
  EXPECT_EQ(where, 1);
  ASSERT_EQ(DN_PointInWendrel(h.w, 15, 5, &where), 0);
  EXPECT_EQ(where, -1);
  ASSERT_EQ(DN_IsWendrelClosed(h.w, &closed), 0);
  EXPECT_EQ(closed, 1);

  double end = 0;
  ASSERT_EQ(DN_StationWendrel(100, h.w, &end), 0);
  EXPECT_NEAR(end, 140, 1e-9);
  WendrelNode *node = nullptr;
  double pt[3] = {}, t = 0, nx = 0, ny = 0;
  ASSERT_EQ(DN_LocateStationOnWendrel(h.w, 115, &node, pt, &t, &nx, &ny), 0);
  EXPECT_NEAR(pt[0], 10, 1e-9);
  EXPECT_NEAR(pt[1], 5, 1e-9);
  EXPECT_NEAR(nx, 1, 1e-9); // right of a northward segment is east

  WendrelNode *first = nullptr, *last = nullptr, *next = nullptr, *prev = nullptr;
  ASSERT_EQ(DN_WendrelHead(h.w, &first, &last), 0);
  int32_t cls = 0, dir = 0, vis = 0, brk = 0, index = 0, code = 0;
  double x = 0, y = 0, z = 0, st = 0;
  ASSERT_EQ(DN_WendrelNode(first, &cls, &dir, &vis, &brk, &index, &code, &prev, &next, &x, &y,
                           &z, &st),
            0);
  EXPECT_EQ(cls, WDRL_CLASS_LINE);
  EXPECT_EQ(dir, 1);
  EXPECT_EQ(vis, 1);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(st, 100);

  double minx = 0, miny = 0, maxx = 0, maxy = 0, def = 0;
  int32_t mod = 0, count = 0, a1 = 0, a2 = 0, idx = 0, a3 = 0;
  ASSERT_EQ(DN_GetHeaderWendrel(h.w, &minx, &miny, &maxx, &maxy, &def, &mod, &count, &a1, &a2,
                                &idx, &a3),
            0);
  EXPECT_EQ(count, 5);
  EXPECT_NEAR(maxx, 10, 2e-4); // the library widens extents by its tolerance
  EXPECT_EQ(a1, 15);

  Wendrel *copy = nullptr;
  ASSERT_EQ(DN_CopyWendrel(h.w, &copy), 0);
  ASSERT_EQ(DN_ReverseWendrel(copy), 0);
  WendrelNode *third = nullptr;
  ASSERT_EQ(DN_GetWendrelNode(copy, 2, &third), 0);
  EXPECT_EQ(DN_GetWendrelNode(copy, 99, &third), -1);
  EXPECT_EQ(DN_DeleteWendrel(copy), 0);
}

TEST_F(GeoExports, ClippedPiecesAreReadWithinTheirCount) {
  HostWendrel square, line;
  const double c[5][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
  for (int k = 0; k < 4; ++k)
    DN_AddLine2Wendrel(square.w, 0, 0, c[k][0], c[k][1], 0, c[k + 1][0], c[k + 1][1], 0);
  // a closed triangle across the square's right side
  DN_AddLine2Wendrel(line.w, 0, 0, 5, 2, 0, 15, 2, 0);
  DN_AddLine2Wendrel(line.w, 0, 0, 15, 2, 0, 15, 8, 0);
  DN_AddLine2Wendrel(line.w, 0, 0, 15, 8, 0, 5, 2, 0);
  Wendrel *pieces = nullptr;
  int32_t n = 0;
  ASSERT_EQ(DN_WendrelClipWendrel(square.w, line.w, &pieces, &n), 0);
  ASSERT_GE(n, 2);
  Wendrel *piece = nullptr;
  for (int32_t i = 0; i < n; ++i)
    EXPECT_EQ(DN_GetWendrel(pieces, i, &piece), 0);
  EXPECT_EQ(DN_GetWendrel(pieces, n, &piece), -1);
  EXPECT_EQ(DN_GetWendrel(pieces, -1, &piece), -1);
  // an array the engine did not hand out has no known length
  Wendrel local[2];
  EXPECT_EQ(DN_GetWendrel(local, 0, &piece), -1);
  EXPECT_EQ(DN_FreeWendrels(pieces, n), 0);
  EXPECT_EQ(DN_GetWendrel(pieces, 0, &piece), -1);
}

TEST_F(GeoExports, NullHandlesAreRefused) {
  WendrelNode *node = nullptr;
  double v = 0;
  int32_t i = 0;
  EXPECT_EQ(DN_NewWendrel(nullptr), -1);
  EXPECT_EQ(DN_DeleteWendrel(nullptr), -1);
  EXPECT_EQ(DN_AddLine2Wendrel(nullptr, 0, 0, 0, 0, 0, 1, 1, 0), -1);
  EXPECT_EQ(DN_StationWendrel(0, nullptr, &v), -1);
  EXPECT_EQ(DN_WendrelHead(nullptr, &node, &node), -1);
  EXPECT_EQ(DN_WendrelNode(nullptr, &i, &i, &i, &i, &i, &i, &node, &node, &v, &v, &v, &v), -1);
  EXPECT_EQ(DN_PointOnWendrel(nullptr, nullptr, 0, &v, &v, &v, &v, &v), -1);
  EXPECT_EQ(DN_FormSegmentWendrel(0, 0, 0, 0, 0, 0, nullptr, nullptr, 2, 0, -1), -1);
  EXPECT_EQ(DN_FreeWendrels(nullptr, 0), -1);
}

TEST_F(GeoExports, ArcSegmentReadBack) {
  HostWendrel h;
  // half circle of radius 5 about the origin, clockwise from (-5, 0) over the top to (5, 0)
  ASSERT_EQ(DN_AddArc2Wendrel(h.w, 1, 1, 7, 2, -5, 0, 0, 0, 0, 0, 5, 0, 0, 5), 0);
  WendrelNode *first = nullptr, *last = nullptr;
  DN_WendrelHead(h.w, &first, &last);
  int32_t sc = 0, bc = 0, ec = 0, cls = 0, dir = 0, si = 0, id = 0, ei = 0;
  double s[3], cp[3], e[3], ss = 0, len = 0, v1 = 0, v2 = 0;
  ASSERT_EQ(DN_WendrelSegment(h.w, first, &sc, &bc, &ec, s, cp, e, &ss, &len, &v1, &v2, &cls,
                              &dir, &si, &id, &ei),
            0);
  EXPECT_EQ(cls, WDRL_CLASS_ARC);
  EXPECT_EQ(dir, 1);
  EXPECT_EQ(id, 7);
  EXPECT_NEAR(len, 5 * kPi, 1e-9);
  EXPECT_NEAR(v1, 5, 1e-12);
  EXPECT_EQ(cp[0], 0);
  EXPECT_EQ(sc, WDRL_CODE_LINE_ARC);
  EXPECT_EQ(bc, WDRL_CODE_ON_ARC);
  EXPECT_EQ(ec, WDRL_CODE_ARC_LINE);
  // one code asked for, or none: the same code and the same geometry
  int32_t cls2 = 0, dir2 = 0;
  double s2[3], e2[3], len2 = 0, v12 = 0;
  const int32_t codes[3] = {sc, bc, ec};
  for (int k = 0; k < 3; ++k) {
    int32_t got = -99;
    int32_t *only[3] = {nullptr, nullptr, nullptr};
    only[k] = &got;
    ASSERT_EQ(DN_WendrelSegment(h.w, first, only[0], only[1], only[2], s2, nullptr, e2, nullptr,
                                &len2, &v12, nullptr, &cls2, &dir2, nullptr, nullptr, nullptr),
              0);
    EXPECT_EQ(got, codes[k]);
  }
  ASSERT_EQ(DN_WendrelSegment(h.w, first, nullptr, nullptr, nullptr, s2, nullptr, e2, nullptr,
                              &len2, &v12, nullptr, &cls2, &dir2, nullptr, nullptr, nullptr),
            0);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(s2[k], s[k]);
    EXPECT_EQ(e2[k], e[k]);
  }
  EXPECT_EQ(len2, len);
  EXPECT_EQ(v12, v1);
  EXPECT_EQ(cls2, cls);
  EXPECT_EQ(dir2, dir);
  double x = 0, y = 0, z = 0, tx = 0, ty = 0;
  ASSERT_EQ(DN_PointOnWendrel(h.w, first, 0.5, &x, &y, &z, &tx, &ty), 0);
  EXPECT_NEAR(x, 0, 1e-9);
  EXPECT_NEAR(y, 5, 1e-9);
  // without a node: the extents
  double lo[3] = {9, 9, 9}, hi[3] = {9, 9, 9};
  ASSERT_EQ(DN_WendrelSegment(h.w, nullptr, nullptr, nullptr, nullptr, lo, nullptr, hi, nullptr,
                              nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr),
            0);
  EXPECT_NEAR(lo[0], -5, 2e-4);
  EXPECT_NEAR(hi[1], 5, 2e-4);
  EXPECT_EQ(lo[2], 9); // nothing else is written
}

TEST_F(GeoExports, WendrelOfAPlineRecordWithStations) {
  // 50 of tangent, a quarter arc of radius 50 (25 pi), 50 of tangent, from station 1000
  int32_t r = linework::AddPline(
      {{0, 0}, {100, 0, CP_ARC, 50, {{50, 0}, {100, 50}}}, {100, 100}});
  static_cast<PlineBody *>(rec_GetBody(r))->begStation = 1000;
  Wendrel *w = nullptr;
  double b = 0, e = 0;
  ASSERT_EQ(DN_ComputeWendrelRec(r, 1, 0, &b, &e, &w), 0);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(b, 1000);
  EXPECT_NEAR(e, 1100 + 25 * kPi, 1e-9);
  EXPECT_EQ(linework::Classes(*w),
            (std::vector<int>{WDRL_CLASS_LINE, WDRL_CLASS_ARC, WDRL_CLASS_LINE}));
  EXPECT_EQ(DN_DeleteWendrel(w), 0);
  // extended by 10 at both ends
  ASSERT_EQ(DN_ComputeWendrelRec(r, 1, 10, &b, &e, &w), 0);
  EXPECT_NEAR(b, 990, 1e-9);
  EXPECT_NEAR(e, 1110 + 25 * kPi, 1e-9);
  EXPECT_EQ(DN_DeleteWendrel(w), 0);
  EXPECT_EQ(DN_ComputeWendrelRec(r + 50, 1, 0, &b, &e, &w), -1);
  EXPECT_EQ(w, nullptr);

  double params[7] = {50};
  ASSERT_EQ(DN_ComputeWendrelAtCp(params, r, 2, 1, &w), 0);
  EXPECT_EQ(linework::Classes(*w), (std::vector<int>{WDRL_CLASS_ARC}));
  EXPECT_EQ(DN_DeleteWendrel(w), 0);
  EXPECT_EQ(DN_ComputeWendrelAtCp(params, r, 4, 1, &w), -1);
}

TEST_F(GeoExports, WendrelToRecConvertsACopyAndReports) {
  HostWendrel h;
  DN_AddLine2Wendrel(h.w, 0, 0, 0, 0, 0, 10, 0, 0);
  DN_AddLine2Wendrel(h.w, 0, 0, 10, 0, 0, 10, 10, 0);
  FakeHost::Get().Reset();
  int32_t record = 0;
  ASSERT_EQ(DN_WendrelToRec(h.w, 0, nullptr, 0, 0, 0, PLINE, 0, 0, 0, 255, &record), 0);
  EXPECT_EQ(rec_GetType(record), PLINE);
  EXPECT_EQ(static_cast<const PlineBody *>(rec_GetBody(record))->cps.size(), 3u);
  EXPECT_EQ(h.w->count, 3); // the caller's Wendrel is left alone
  ASSERT_EQ(FakeHost::Get().errors.size(), 1u);
  EXPECT_EQ(FakeHost::Get().errors[0].code, 0);
  EXPECT_EQ(FakeHost::Get().errors[0].module, "dn_geo");
  EXPECT_EQ(DN_WendrelToRec(nullptr, 0, nullptr, 0, 0, 0, PLINE, 0, 0, 0, 255, &record), -1);
}

TEST_F(GeoExports, HideWendrelHidesInsideAndReports) {
  HostWendrel square, line;
  const double c[5][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
  for (int k = 0; k < 4; ++k)
    DN_AddLine2Wendrel(square.w, 0, 0, c[k][0], c[k][1], 0, c[k + 1][0], c[k + 1][1], 0);
  DN_AddLine2Wendrel(line.w, 0, 0, -5, 5, 0, 15, 5, 0);
  FakeHost::Get().Reset();
  int32_t changed = 0, broken = 0;
  ASSERT_EQ(DN_HideWendrel(square.w, line.w, 1, &changed, &broken), 0);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(broken, 1);
  EXPECT_EQ(line.w->count, 4);
  ASSERT_EQ(FakeHost::Get().errors.size(), 1u);
  EXPECT_EQ(FakeHost::Get().errors[0].module, "dn_geo");
}

} // namespace
