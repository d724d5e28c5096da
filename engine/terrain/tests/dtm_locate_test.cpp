// Location through the export, the link queries, the triangle slope and the section-point
// chains, on a pyramid and a plane.
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/records/layer.h"
#include "core/records/points.h"
#include "core/records/rec.h"
#include "corvex.h"
#include "dtm_fixture.h"
#include "terrain/dtm.h"
#include "terrain/locate_copy.h"
#include "terrain/module_blocks.h"
#include "wendrel.h"

namespace {

constexpr double kUnset = -9.99e29;

class DtmQueryTest : public dtmtest::DtmModelTest {
protected:
  // A 100 square at elevation 0 round a centre (point 5) at 10.
  void Pyramid() {
    Pt(1, 0, 0, 0);
    Pt(2, 100, 0, 0);
    Pt(3, 100, 100, 0);
    Pt(4, 0, 100, 0);
    Pt(5, 50, 50, 10);
  }
  static double Plane(double x, double y) { return 10 + 0.1 * x + 0.2 * y; }
  // A 5 x 5 grid over the 100 square on the plane, a little off the grid lines.
  void PlaneGrid() {
    int32_t n = 0;
    for (int i = 0; i < 5; ++i)
      for (int j = 0; j < 5; ++j) {
        double x = i * 25 + (i % 2) * 0.3, y = j * 25 + (j % 3) * 0.2;
        Pt(++n, x, y, Plane(x, y));
      }
  }
  // A side x side grid at spacing 10 on the plane, each point a little off the grid lines;
  // its number of points.
  int32_t JitteredGrid(int side) {
    int32_t n = 0;
    for (int i = 0; i < side; ++i)
      for (int j = 0; j < side; ++j) {
        double x = i * 10 + (j % 3) * 0.7, y = j * 10 + (i % 4) * 0.4;
        Pt(++n, x, y, Plane(x, y));
      }
    return n;
  }
  bool LayerLinked(int layer) {
    return (layer_Table()->entries[static_cast<std::size_t>(layer)].flags & corvex::layerbit::kHasTerrain) != 0;
  }
};

TEST_F(DtmQueryTest, ElevationExportInsideOnAVertexOutsideAndRefused) {
  PlaneGrid();
  Link();
  int32_t vertex = -1, second = -1, third = -1, duplicate = -1, inside = -1;
  double z = 0;
  // Inside a triangle: the plane's elevation, the triangle's three points.
  ASSERT_EQ(DN_GetDtmElevation(1, 61.3, 37.9, &vertex, &second, &third, &duplicate, &inside, &z), 0);
  EXPECT_EQ(inside, 1);
  EXPECT_EQ(duplicate, 0);
  EXPECT_NEAR(z, Plane(61.3, 37.9), 1e-9);
  EXPECT_GT(vertex, 0);
  EXPECT_GT(second, 0);
  EXPECT_GT(third, 0);
  // On a vertex (point 13 at (50.0, 50.4)): the duplicate flag, that point and its elevation.
  ASSERT_EQ(DN_GetDtmElevation(1, 50.0, 50.4, &vertex, &second, &third, &duplicate, &inside, &z), 0);
  EXPECT_EQ(duplicate, 1);
  EXPECT_EQ(inside, 1);
  EXPECT_EQ(vertex, 13);
  EXPECT_NEAR(z, Plane(50.0, 50.4), 1e-12);
  // Outside the hull: not inside, unset, still 0.
  ASSERT_EQ(DN_GetDtmElevation(13, 150, 50, &vertex, &second, &third, &duplicate, &inside, &z), 0);
  EXPECT_EQ(inside, 0);
  EXPECT_EQ(z, kUnset);
  // A start point on a layer without a model: 0 and every out reset.
  int32_t error = 0;
  int other = layer_Add("OTHER", 1, 1, 0, 1, 0, 1, 0, &error);
  ASSERT_GT(other, 0);
  int32_t r = rectest::AddPoint(90, 50, 50, 1);
  rec_GetBody(r)->h.layer = static_cast<int16_t>(other);
  vertex = second = third = duplicate = inside = 7;
  z = 0;
  ASSERT_EQ(DN_GetDtmElevation(90, 50, 50, &vertex, &second, &third, &duplicate, &inside, &z), 0);
  EXPECT_EQ(vertex + second + third + duplicate + inside, 0);
  EXPECT_EQ(z, kUnset);
  // A start point that names no point.
  EXPECT_EQ(DN_GetDtmElevation(91, 50, 50, &vertex, &second, &third, &duplicate, &inside, &z), -1);
  EXPECT_EQ(z, kUnset);
}

// Locations in a row, as a raster is located: past the first few on an unchanged table the
// walk runs over the layer's compact copy and answers exactly as the records' walk does; a
// copy the records moved away from (a point moved or an elevation written straight into its
// body) still gives the records' answers, and a change through the record service drops it.
TEST_F(DtmQueryTest, LocationThroughTheLayerCopyAnswersAsTheRecordsDo) {
  const int32_t n = JitteredGrid(12);
  Link();
  struct Answer {
    int32_t start, second, third, duplicate, inside;
    double z;
    bool operator==(const Answer &) const = default;
  };
  // A raster over the model and beyond it, on a vertex too; each location from the point
  // the last one reached.
  std::vector<std::array<double, 2>> raster;
  for (int row = 0; row < 14; ++row)
    for (int col = 0; col < 14; ++col)
      raster.push_back({-6.5 + col * 9.3, -5.5 + row * 9.1});
  raster.push_back({40.7, 70.0}); // point 56
  auto locate = [&](bool records) {
    std::vector<Answer> out;
    int32_t start = 1;
    for (const auto &p : raster) {
      if (records)
        locate_ForgetCopy(); // never as many locations as make a copy
      Answer a{start, -1, -1, -1, -1, 0};
      dtm_LocatePoint(p.data(), &a.start, &a.second, &a.third, &a.duplicate, &a.inside, &a.z);
      start = a.start;
      out.push_back(a);
    }
    return out;
  };
  const std::vector<Answer> records = locate(true);
  EXPECT_EQ(records.back().start, 56);
  EXPECT_EQ(records.back().duplicate, 1);
  int insideCount = 0;
  for (std::size_t i = 0; i < raster.size(); ++i)
    if (records[i].inside) {
      ++insideCount;
      EXPECT_NEAR(records[i].z, Plane(raster[i][0], raster[i][1]), 1e-9) << i;
    }
  EXPECT_GT(insideCount, 100);
  EXPECT_LT(insideCount, static_cast<int>(raster.size()));
  locate_ForgetCopy();
  (void)locate(false); // the first 64 make the copy
  ASSERT_EQ(locate_CopyPoints(), n);
  EXPECT_TRUE(locate(false) == records);

  // Straight into the bodies, which the change count does not see: point 40 moved a little,
  // point 41's elevation raised.
  auto *moved = static_cast<PointBody *>(rec_GetBody(*rec_PointEntry(40)));
  moved->x += 0.6;
  moved->y -= 0.3;
  static_cast<PointBody *>(rec_GetBody(*rec_PointEntry(41)))->z += 5;
  const std::vector<Answer> stale = locate(false);
  EXPECT_EQ(locate_CopyPoints(), n); // still the old copy
  const std::vector<Answer> now = locate(true);
  // The same triangles, though perhaps reached from another corner.
  for (std::size_t i = 0; i < raster.size(); ++i) {
    EXPECT_EQ(stale[i].inside, now[i].inside) << i;
    EXPECT_EQ(stale[i].duplicate, now[i].duplicate) << i;
    EXPECT_NEAR(stale[i].z, now[i].z, 1e-9) << i;
  }

  // A change through the record service: the copy goes at the next location.
  (void)locate(false);
  int32_t error = 0;
  ASSERT_NE(rec_Modify(*rec_PointEntry(7), 5, 0, &error), nullptr); // room for a name
  const double xy[2] = {30, 30};
  int32_t start = 1;
  dtm_LocatePoint(xy, &start, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(locate_CopyPoints(), 0);
}

// The copy's walk against the records' on the positions where a walk has to choose: on
// every vertex and next to it, at the middle of every edge (hull edges too), on lattice lines
// where the side tests come out exactly 0, outside; round a fan of 80 edges, a lattice and
// scattered points. Every out the same.
TEST_F(DtmQueryTest, LocationThroughTheCopyOnVerticesEdgesAndOutsideAnswersAsTheRecordsDo) {
  int32_t n = 0;
  Pt(++n, 0, 0, Plane(0, 0)); // the fan's centre
  for (int k = 0; k < 80; ++k) {
    const double a = k * 2 * std::numbers::pi / 80, x = 50 * std::cos(a), y = 50 * std::sin(a);
    Pt(++n, x, y, Plane(x, y));
  }
  for (int i = 0; i < 10; ++i)
    for (int j = 0; j < 10; ++j)
      Pt(++n, 60 + i * 10, -45 + j * 10, Plane(60 + i * 10, -45 + j * 10));
  uint32_t seed = 12345;
  auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8 & 0xFFFF; };
  for (int k = 0; k < 150; ++k) {
    const double x = -60 + next() * (220.0 / 65536), y = 60 + next() * (80.0 / 65536);
    Pt(++n, x, y, Plane(x, y));
  }
  Link();
  ASSERT_EQ(Ring(1).size(), 80u);

  std::vector<std::array<double, 2>> where;
  for (int32_t p = 1; p <= n; ++p) {
    double x = 0, y = 0, z = 0;
    dntype_PtGetXyz(p, &x, &y, &z);
    where.push_back({x, y});
    where.push_back({x + 0.0009, y});
    where.push_back({x, y - 0.0011});
    for (int32_t q : Ring(p)) {
      double qx = 0, qy = 0, qz = 0;
      dntype_PtGetXyz(q, &qx, &qy, &qz);
      where.push_back({(x + qx) / 2, (y + qy) / 2});
      where.push_back({x + (qx - x) / 4, y + (qy - y) / 4});
    }
  }
  for (int k = 0; k <= 40; ++k) {
    where.push_back({55 + k * 2.5, -45});           // a lattice row on the hull
    where.push_back({55 + k * 2.5, 5});             // one inside
    where.push_back({100, -50 + k * 2.5});          // a lattice column
    where.push_back({55 + k * 2.5, -40 + k * 2.5}); // a diagonal
    where.push_back({-80.0 + k * 8, -70});          // outside
  }
  struct Answer {
    int32_t start, second, third, duplicate, inside;
    double z;
    bool operator==(const Answer &) const = default;
  };
  // From the copy alone when it answers (false where it leaves a position to the records).
  std::vector<bool> fromCopy(where.size());
  auto locate = [&](bool records) {
    std::vector<Answer> out;
    int32_t start = 1;
    for (std::size_t i = 0; i < where.size(); ++i) {
      if (records)
        locate_ForgetCopy();
      Answer a{start, 0, 0, 0, 0, kUnset};
      fromCopy[i] = !records && locate_FromCopy(where[i].data(), &a.start, &a.second, &a.third,
                                                &a.duplicate, &a.inside, &a.z);
      if (!fromCopy[i])
        dtm_LocatePoint(where[i].data(), &a.start, &a.second, &a.third, &a.duplicate, &a.inside,
                        &a.z);
      start = a.start;
      out.push_back(a);
    }
    return out;
  };
  const std::vector<Answer> records = locate(true);
  int inside = 0, onVertex = 0;
  for (std::size_t i = 0; i < where.size(); ++i) {
    inside += records[i].inside;
    onVertex += records[i].duplicate;
    if (records[i].inside && !records[i].duplicate) {
      EXPECT_NEAR(records[i].z, Plane(where[i][0], where[i][1]), 1e-9) << i;
    }
  }
  EXPECT_GE(onVertex, 2 * n); // on each vertex and 0.0009 from it
  EXPECT_LT(inside, static_cast<int>(where.size()));
  locate_ForgetCopy();
  (void)locate(false); // makes the copy
  ASSERT_EQ(locate_CopyPoints(), n);
  const std::vector<Answer> copy = locate(false);
  ASSERT_EQ(copy.size(), records.size());
  for (std::size_t i = 0; i < where.size(); ++i) {
    // Outside, the copy's walk leaves the answer to the records'.
    EXPECT_EQ(fromCopy[i], records[i].inside == 1)
        << "at (" << where[i][0] << ", " << where[i][1] << ")";
    EXPECT_EQ(copy[i], records[i]) << "at (" << where[i][0] << ", " << where[i][1] << ")";
    if (!(copy[i] == records[i]) || fromCopy[i] != (records[i].inside == 1))
      break;
  }
}

TEST_F(DtmQueryTest, LinkQueriesOnAPyramid) {
  Pyramid();
  Line(corvex::BL, {1, 5});
  Link();
  int32_t n = 0;
  ASSERT_EQ(DN_NumLinksAtPnt(5, &n), 0);
  EXPECT_EQ(n, 5); // a closed ring counts its first link again
  ASSERT_EQ(DN_TrianglesAroundPnt(5, &n), 0);
  EXPECT_EQ(n, 4);
  ASSERT_EQ(DN_NumLinksAtPnt(2, &n), 0);
  EXPECT_EQ(n, 3);
  ASSERT_EQ(DN_TrianglesAroundPnt(2, &n), 0);
  EXPECT_EQ(n, 2);
  // The breakline's edge has the break bit, plain edges not; both have kind 0.
  int32_t toCorner = dntype_PtFindLink(5, 1), toOther = dntype_PtFindLink(5, 2);
  ASSERT_GT(toCorner, 0);
  ASSERT_GT(toOther, 0);
  int32_t other = 0, answer = -1, kind = -1;
  ASSERT_EQ(DN_LinkPnt(5, toCorner, &other), 0);
  EXPECT_EQ(other, 1);
  ASSERT_EQ(DN_IsBreakLink(5, toCorner, &answer), 0);
  EXPECT_EQ(answer, 1);
  ASSERT_EQ(DN_IsBreakLink(5, toOther, &answer), 0);
  EXPECT_EQ(answer, 0);
  ASSERT_EQ(DN_GetSmoothLink(5, toOther, &kind), 0);
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(DN_NumLinksAtPnt(77, &n), -1);
  EXPECT_EQ(DN_LinkPnt(5, 1, nullptr), -1);

  // Every triangle of the pyramid: plan area 2500, steepest slope 10 / 50.
  for (int32_t link = 1; link <= 4; ++link) {
    double area = 0, slope = 0, ux = 0, uy = 0;
    ASSERT_EQ(DN_GetTriSlope(5, link, &area, &slope, &ux, &uy), 0) << link;
    EXPECT_NEAR(area, 2500, 1e-9);
    EXPECT_NEAR(slope, 0.2, 1e-12);
    EXPECT_NEAR(ux * ux + uy * uy, 1, 1e-12);
  }
  double area = 0, slope = 0, ux = 0, uy = 0;
  EXPECT_EQ(DN_GetTriSlope(5, 5, &area, &slope, &ux, &uy), -1);
  EXPECT_EQ(DN_GetTriSlope(5, 0, &area, &slope, &ux, &uy), -1);
  // A corner's two triangles, and no third across the hull's gap.
  EXPECT_EQ(DN_GetTriSlope(2, 2, &area, &slope, &ux, &uy), 0);
  EXPECT_NEAR(area, 2500, 1e-9);
  EXPECT_EQ(DN_GetTriSlope(2, 3, &area, &slope, &ux, &uy), -1);
}

TEST_F(DtmQueryTest, RemovingTheLinksOfOneLayerLeavesTheOthers) {
  Pyramid();
  Link();
  const int first = layer_;
  int32_t error = 0;
  layer_ = layer_Add("SECOND", 1, 1, 0, 1, 0, 1, 0, &error);
  ASSERT_GT(layer_, 0);
  Pt(11, 500, 0, 1);
  Pt(12, 600, 0, 2);
  Pt(13, 550, 80, 3);
  Link();
  ASSERT_EQ(DN_RemoveDtmLinks(first), 0);
  for (int32_t p = 1; p <= 5; ++p)
    EXPECT_EQ(dntype_PtLinkCount(p), 0) << p;
  EXPECT_FALSE(LayerLinked(first));
  for (int32_t p = 11; p <= 13; ++p)
    EXPECT_EQ(dntype_PtLinkCount(p), 2) << p;
  EXPECT_TRUE(LayerLinked(layer_));
  ASSERT_EQ(DN_RemoveDtmLinks(0), 0);
  EXPECT_EQ(dntype_PtLinkCount(11), 0);
}

TEST_F(DtmQueryTest, FreeingAChainDeletesItAndNothingElse) {
  // Three section points chained from the last back to the first, a break on the middle one,
  // and a point outside the chain.
  for (int32_t p = 21; p <= 24; ++p)
    Pt(p, p, 0, 0);
  dntype_PtSetFlags(23, static_cast<uint32_t>(-22));
  dntype_PtSetFlags(22, 21);
  ASSERT_EQ(DN_FreeSlicePts(-23), 0);
  for (int32_t p = 21; p <= 23; ++p)
    EXPECT_FALSE(dntype_PtExists(p)) << p;
  EXPECT_TRUE(dntype_PtExists(24));
  EXPECT_EQ(DN_FreeSlicePts(23), -1);
  // A cycle set by a host ends.
  Pt(31, 0, 5, 0);
  Pt(32, 1, 5, 0);
  dntype_PtSetFlags(31, 32);
  dntype_PtSetFlags(32, 31);
  ASSERT_EQ(DN_FreeSlicePts(32), 0);
  EXPECT_FALSE(dntype_PtExists(31));
  EXPECT_FALSE(dntype_PtExists(32));
  EXPECT_TRUE(dntype_PtExists(24));
}

TEST_F(DtmQueryTest, LongWalksStartFromTheLayersGridAndFindThePlane) {
  // A jittered 40 x 40 grid on the plane: far targets start from a grid point near them.
  JitteredGrid(40);
  Link();
  const double targets[][2] = {{385.3, 381.1}, {5.2, 377.7}, {200.1, 3.3}, {381.2, 8.8}};
  for (const auto &t : targets) {
    int32_t start = 1, second = 0, third = 0, duplicate = 0, inside = 0;
    double z = 0;
    dtm_LocatePoint(t, &start, &second, &third, &duplicate, &inside, &z);
    EXPECT_EQ(inside, 1) << t[0];
    EXPECT_NEAR(z, Plane(t[0], t[1]), 1e-9) << t[0];
    // The grid's point lies on the layer, near the target.
    int32_t jump = model_JumpStart(layer_, t);
    ASSERT_GT(jump, 0);
    EXPECT_EQ(dntype_PtGetLayer(jump), layer_);
    double x = 0, y = 0, zj = 0;
    dntype_PtGetXyz(jump, &x, &y, &zj);
    EXPECT_LT(std::hypot(x - t[0], y - t[1]), 60) << t[0];
  }
  // Outside stays outside from afar.
  const double far[2] = {900, 900};
  int32_t start = 1, second = 0, third = 0, duplicate = 0, inside = 0;
  double z = 0;
  dtm_LocatePoint(far, &start, &second, &third, &duplicate, &inside, &z);
  EXPECT_EQ(inside, 0);
  // Grids dropped; layer 0 holds no model to build one from.
  model_ForgetJumps(0);
  EXPECT_EQ(model_JumpStart(0, far), 0); // layer 0 holds no model
}

// The section points of a chain from its head back, with the words' signs.
struct Section {
  std::vector<std::array<double, 3>> pts; // first to last
  std::vector<int32_t> words;             // head first
};
Section ReadChain(int32_t head) {
  Section out;
  int32_t p = head;
  for (int guard = 0; p != 0 && guard < 10000; ++guard) {
    out.words.push_back(p);
    int32_t n = std::abs(p);
    std::array<double, 3> xyz{};
    dntype_PtGetXyz(n, &xyz[0], &xyz[1], &xyz[2]);
    out.pts.insert(out.pts.begin(), xyz);
    p = static_cast<int32_t>(dntype_PtGetFlags(n));
  }
  return out;
}

double LineDistance(const std::array<double, 3> &p, const double a[3], const double b[3]) {
  double dx = b[0] - a[0], dy = b[1] - a[1];
  return std::fabs((p[0] - a[0]) * dy - (p[1] - a[1]) * dx) / std::hypot(dx, dy);
}

TEST_F(DtmQueryTest, SlicingAPlaneAlongALine) {
  PlaneGrid();
  Link();
  const double a[3] = {5, 12, 0}, b[3] = {93, 71, 0}, none[3] = {0, 0, 0};
  int32_t start = 1, count = 0, head = 0, error = 0;
  dtm_SliceLine(0, 0, 1, 0.001, 8000000, -1, 1000, "", &start, a, b, none, &count, &head, &error);
  ASSERT_EQ(error, 0);
  Section s = ReadChain(head);
  ASSERT_EQ(static_cast<int32_t>(s.pts.size()), count);
  EXPECT_GE(count, 8);
  EXPECT_EQ(s.words.back(), 1000); // numbered up from the first number, chained back to it
  for (const auto &p : s.pts) {
    EXPECT_NEAR(p[2], Plane(p[0], p[1]), 1e-9);
    EXPECT_LT(LineDistance(p, a, b), 1e-5);
  }
  // The end point, inside, is the last one; the points run from the start on.
  EXPECT_NEAR(s.pts.back()[0], 93, 1e-5);
  for (std::size_t k = 1; k < s.pts.size(); ++k)
    EXPECT_GT(s.pts[k][0], s.pts[k - 1][0]);
  EXPECT_EQ(dntype_PtGetLayer(head), -1);
  dtm_FreeSlicePts(head);
  EXPECT_FALSE(dntype_PtExists(1000));
  EXPECT_EQ(dtm_CheckLinkRings(layer_), 0);

  // Mode 1 begins with the start point.
  start = 1;
  dtm_SliceLine(1, 0, 1, 0.001, 8000000, -1, 1000, "", &start, a, b, none, &count, &head, &error);
  Section s1 = ReadChain(head);
  EXPECT_EQ(s1.pts.size(), s.pts.size() + 1);
  EXPECT_NEAR(s1.pts.front()[0], 5, 1e-5);
  dtm_FreeSlicePts(head);

  // Mode 2: the 3D line from 5 below the plane to 5 above meets it once, half way.
  const double lo[3] = {20, 20, Plane(20, 20) - 5}, hi[3] = {80, 70, Plane(80, 70) + 5};
  start = 1;
  dtm_SliceLine(2, 0, 1, 0.001, 8000000, -1, 1000, "", &start, lo, hi, none, &count, &head, &error);
  ASSERT_EQ(count, 1);
  Section s2 = ReadChain(head);
  EXPECT_NEAR(s2.pts[0][0], 50, 1e-5);
  EXPECT_NEAR(s2.pts[0][1], 45, 1e-5);
  EXPECT_NEAR(s2.pts[0][2], Plane(50, 45), 1e-5);
  dtm_FreeSlicePts(head);
}

// A polyline of lines through the given plan points.
struct Line3 {
  Wendrel w{};
  explicit Line3(std::initializer_list<GEO_Point3d> pts) {
    WDRL_InitializeWendrel(&w);
    std::vector<GEO_Point3d> p(pts);
    int error = 0;
    for (std::size_t k = 0; k + 1 < p.size(); ++k)
      WDRL_AddLineSegmentWendrel(&w, 0, 0, &p[k], &p[k + 1], &error);
  }
  ~Line3() { WDRL_DeleteWendrel(&w); }
  std::vector<WendrelNode *> Nodes() {
    std::vector<WendrelNode *> out;
    for (WendrelNode *n = w.first; n; n = n->next)
      out.push_back(n);
    return out;
  }
};

TEST_F(DtmQueryTest, SlicingTheTraceOfAnInclinedPlane) {
  PlaneGrid();
  Link();
  struct Case {
    double a[3], b[3], third[3];
    double p, q, r; // the cutting plane z = p + q x + r y
  };
  // Level at 20: the trace is the contour x + 2y = 100. Tilted z = 5 + 0.2x + 0.1y: it meets
  // the surface 10 + 0.1x + 0.2y along x - y = 50.
  const Case cases[] = {
      {{20, 40, 20}, {80, 10, 20}, {0, 0, 20}, 20, 0, 0},
      {{55, 5, 16.5}, {95, 45, 28.5}, {0, 0, 5}, 5, 0.2, 0.1},
  };
  for (const Case &c : cases) {
    int32_t start = 1, count = 0, head = 0, error = 0;
    dtm_SliceLine(3, 0, 1, 0.001, 8000000, -1, 1000, "", &start, c.a, c.b, c.third, &count, &head, &error);
    ASSERT_EQ(error, 0);
    Section s = ReadChain(head);
    ASSERT_EQ(static_cast<int32_t>(s.pts.size()), count);
    ASSERT_GE(count, 4);
    for (const auto &p : s.pts) {
      EXPECT_NEAR(p[2], Plane(p[0], p[1]), 1e-9);
      EXPECT_NEAR(p[2], c.p + c.q * p[0] + c.r * p[1], 1e-9);
    }
    for (std::size_t k = 1; k < s.pts.size(); ++k)
      EXPECT_GT(s.pts[k][0], s.pts[k - 1][0]);
    // The trace point level with the end comes last.
    EXPECT_NEAR(s.pts.back()[0], c.b[0], 1e-4);
    EXPECT_NEAR(s.pts.back()[1], c.b[1], 1e-4);
    dtm_FreeSlicePts(head);
    // The block keeps the plane, a x + b y + c z + d = 0 with a unit normal.
    const double *pl = dtm_SliceState()->plane;
    EXPECT_NEAR(pl[0] * pl[0] + pl[1] * pl[1] + pl[2] * pl[2], 1, 1e-12);
    EXPECT_NEAR(-pl[0] / pl[2], c.q, 1e-12);
    EXPECT_NEAR(-pl[1] / pl[2], c.r, 1e-12);
    EXPECT_NEAR(-pl[3] / pl[2], c.p, 1e-12);
  }
  // The polyline form traces the plane the block holds (the tilted one) along each segment.
  Line3 around{{-10, -10, 0}, {110, -10, 0}, {110, 110, 0}, {-10, 110, 0}, {-10, -10, 0}};
  Line3 line{{55, 5, 0}, {95, 45, 0}};
  int32_t count = 0;
  ASSERT_EQ(DN_WendrelSliceDtm(3, &around.w, &line.w, &count, 1), 0);
  std::vector<WendrelNode *> n = line.Nodes();
  ASSERT_GE(n.size(), 4u);
  EXPECT_EQ(count, static_cast<int32_t>(n.size()));
  for (WendrelNode *node : n) {
    EXPECT_NEAR(node->point.x - node->point.y, 50, 1e-5);
    EXPECT_NEAR(node->point.z, 5 + 0.2 * node->point.x + 0.1 * node->point.y, 1e-5);
  }
  // A plane parallel to the surface gives nothing; so do three points in a line.
  const double a[3] = {10, 10, Plane(10, 10) + 5}, b[3] = {90, 20, Plane(90, 20) + 5},
               third[3] = {30, 80, Plane(30, 80) + 5}, inLine[3] = {50, 15, 0};
  int32_t start = 1, head = 0, error = 0;
  dtm_SliceLine(3, 0, 1, 0.001, 8000000, -1, 1000, "", &start, a, b, third, &count, &head, &error);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(head, 0);
  const double flatA[3] = {10, 10, 0}, flatB[3] = {90, 20, 0};
  dtm_SliceLine(3, 0, 1, 0.001, 8000000, -1, 1000, "", &start, flatA, flatB, inLine, &count, &head, &error);
  EXPECT_EQ(count, 0);
}

TEST_F(DtmQueryTest, SliceThroughAVertexMatchesOneShiftedAFewMicrometres) {
  PlaneGrid();
  Link();
  // Through point 13 at (50, 50.4), along the row of vertices y = 50.4 of the middle column.
  const double a[3] = {10, 30.4, 0}, b[3] = {90, 70.4, 0}, none[3] = {0, 0, 0};
  const double a2[3] = {10.000002, 30.400001, 0}, b2[3] = {90.000002, 70.400001, 0};
  int32_t start = 1, count = 0, head = 0, error = 0;
  dtm_SliceLine(0, 0, 1, 0.001, 8000000, -1, 1000, "", &start, a, b, none, &count, &head, &error);
  Section s = ReadChain(head);
  dtm_FreeSlicePts(head);
  dtm_SliceLine(0, 0, 1, 0.001, 8000000, -1, 1000, "", &start, a2, b2, none, &count, &head, &error);
  Section t = ReadChain(head);
  dtm_FreeSlicePts(head);
  ASSERT_EQ(s.pts.size(), t.pts.size());
  ASSERT_GE(s.pts.size(), 4u);
  for (std::size_t k = 0; k < s.pts.size(); ++k)
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(s.pts[k][i], t.pts[k][i], 1e-4) << k;
}

TEST_F(DtmQueryTest, SliceEdgeFiltersAndBreaks) {
  Pyramid();
  Line(corvex::BL, {1, 5});
  Link();
  const double a[3] = {-20, 40, 0}, b[3] = {120, 40, 0}, none[3] = {0, 0, 0};
  // Hull edges only: in at x = 0, out at x = 100, and the chain broken there.
  int32_t start = 5, count = 0, head = 0, error = 0;
  dtm_SliceLine(0, 0, 2, 0.001, 8000000, -1, 1000, "", &start, a, b, none, &count, &head, &error);
  ASSERT_EQ(count, 2);
  Section s = ReadChain(head);
  EXPECT_NEAR(s.pts[0][0], 0, 1e-5);
  EXPECT_NEAR(s.pts[1][0], 100, 1e-5);
  EXPECT_LT(head, 0);
  dtm_FreeSlicePts(head);
  // Break links only: the breakline from (0, 0) to the top, met at (40, 40) at 8.
  dtm_SliceLine(0, 0, 3, 0.001, 8000000, -1, 1000, "", &start, a, b, none, &count, &head, &error);
  ASSERT_EQ(count, 1);
  Section t = ReadChain(head);
  EXPECT_NEAR(t.pts[0][0], 40, 1e-5);
  EXPECT_NEAR(t.pts[0][2], 8, 1e-4);
  dtm_FreeSlicePts(head);
  for (int32_t p = 1; p <= 5; ++p)
    EXPECT_TRUE(dntype_PtExists(p));
}


constexpr uint32_t kFeature = WDRL_FLAG_USER;

TEST_F(DtmQueryTest, DrapeOverAPyramidGetsANodeAtEachEdgeCrossed) {
  Pyramid();
  Link();
  Line3 line{{10, 40, 0}, {90, 40, 0}};
  line.w.first->station = 100;
  line.w.last->station = 180;
  Wendrel boundary{};
  WDRL_InitializeWendrel(&boundary);
  int32_t count = 0;
  ASSERT_EQ(DN_WendrelSliceDtm(1, &boundary, &line.w, &count, 1), 0);
  EXPECT_EQ(count, 4);
  const double want[4][3] = {{10, 40, 2}, {40, 40, 8}, {60, 40, 8}, {90, 40, 2}};
  std::vector<WendrelNode *> n = line.Nodes();
  ASSERT_EQ(n.size(), 4u);
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(n[k]->point.x, want[k][0], 1e-9) << k;
    EXPECT_NEAR(n[k]->point.y, want[k][1], 1e-9) << k;
    EXPECT_NEAR(n[k]->point.z, want[k][2], 1e-9) << k;
  }
  EXPECT_NEAR(n[1]->station, 130, 1e-9);
  EXPECT_EQ(n[1]->index, -1);
  EXPECT_TRUE(n[1]->flags & kFeature);
  EXPECT_TRUE(n[2]->flags & kFeature);
  EXPECT_FALSE(n[3]->flags & kFeature);
  for (int k = 0; k < 3; ++k)
    EXPECT_TRUE(n[k]->flags & WDRL_FLAG_VISIBLE) << k;
  // A missing boundary or an unknown mode is refused.
  EXPECT_EQ(DN_WendrelSliceDtm(4, &boundary, &line.w, &count, 1), -1);
  EXPECT_EQ(DN_WendrelSliceDtm(1, nullptr, &line.w, &count, 1), -1);
}

TEST_F(DtmQueryTest, DrapeOverAPlaneKeepsTheEndsAndDescribedVertices) {
  PlaneGrid();
  Link();
  {
    Line3 line{{3, 7, 0}, {97, 88, 0}};
    int32_t start = 1, count = 0, error = 0;
    dtm_DrapeWendrel(0.001, &line.w, &start, &count, &error);
    ASSERT_EQ(error, 0);
    std::vector<WendrelNode *> n = line.Nodes();
    ASSERT_EQ(n.size(), 2u);
    EXPECT_EQ(count, 2);
    EXPECT_NEAR(n[0]->point.z, Plane(3, 7), 1e-9);
    EXPECT_NEAR(n[1]->point.z, Plane(97, 88), 1e-9);
  }
  // Through a named vertex (point 13 at (50, 50.4)): that node stays with the name.
  ASSERT_EQ(DN_PutRecName(*rec_PointEntry(13), 3, "TOP"), 0);
  Line3 line{{20, 50.4, 0}, {80, 50.4, 0}};
  int32_t start = 1, count = 0, error = 0;
  dtm_DrapeWendrel(0.001, &line.w, &start, &count, &error);
  std::vector<WendrelNode *> n = line.Nodes();
  ASSERT_EQ(n.size(), 3u);
  EXPECT_NEAR(n[1]->point.x, 50, 1e-9);
  ASSERT_NE(n[1]->text, nullptr);
  EXPECT_STREQ(n[1]->text, "TOP");
  EXPECT_NEAR(n[1]->point.z, Plane(50, 50.4), 1e-9);
}

TEST_F(DtmQueryTest, DrapeFilteringDoesNotBuildUpBeyondTheTolerance) {
  // A strip along x of two rows on z = 0.00008 x^2: each kink along y = 0 is far below 0.001,
  // but a run of them filtered one by one against their current neighbours would leave a
  // chord sagging 0.006 below the surface.
  int32_t n = 0;
  auto z = [](double x) { return 0.00008 * x * x; };
  for (int i = 0; i <= 100; ++i) {
    Pt(++n, i, -1, z(i));
    Pt(++n, i + 0.5, 1, z(i + 0.5));
  }
  Link();
  Line3 line{{0.5, 0, 0}, {99.5, 0, 0}};
  int32_t start = 1, count = 0, error = 0;
  dtm_DrapeWendrel(0.001, &line.w, &start, &count, &error);
  ASSERT_EQ(error, 0);
  std::vector<WendrelNode *> nodes = line.Nodes();
  ASSERT_GE(nodes.size(), 3u);
  // The surface on y = 0 at x + 0.25 lies halfway between the rows' points there.
  for (double x = 1; x <= 99; x += 1) {
    const double surface = (z(x) + z(x + 0.5)) / 2;
    std::size_t k = 0;
    while (k + 2 < nodes.size() && nodes[k + 1]->point.x < x + 0.25)
      ++k;
    const GEO_Point3d &a = nodes[k]->point, &b = nodes[k + 1]->point;
    const double profile = a.z + (x + 0.25 - a.x) * (b.z - a.z) / (b.x - a.x);
    EXPECT_LE(std::fabs(profile - surface), 0.0011) << x;
  }
}

TEST_F(DtmQueryTest, ACrossingLandingOnAVertexKeepsTheEdgesElevation) {
  // The pyramid's peak lies 0.00005 north of the line: the line meets the edge from (0, 0)
  // to the peak 0.00007 from it, at 10 * 49.99995 / 50 = 9.99999.
  Pyramid();
  Link();
  Line3 line{{10, 49.99995, 0}, {90, 49.99995, 0}};
  int32_t start = 1, count = 0, error = 0;
  dtm_DrapeWendrel(0, &line.w, &start, &count, &error);
  ASSERT_EQ(error, 0);
  std::vector<WendrelNode *> n = line.Nodes();
  ASSERT_EQ(n.size(), 3u);
  EXPECT_NEAR(n[1]->point.x, 50, 1e-9);
  EXPECT_NEAR(n[1]->point.y, 50, 1e-9); // on the vertex
  EXPECT_NEAR(n[1]->point.z, 9.99999, 1e-9);
  EXPECT_TRUE(n[1]->flags & kFeature);
}

TEST_F(DtmQueryTest, DrapePartlyOutsideComesBackInvisibleThere) {
  Pyramid();
  Link();
  // In over the west hull edge, out over the east one.
  Line3 line{{-20, 40, 0}, {120, 40, 0}};
  int32_t start = 5, count = 0, error = 0;
  dtm_DrapeWendrel(0.001, &line.w, &start, &count, &error);
  ASSERT_EQ(error, 0);
  std::vector<WendrelNode *> n = line.Nodes();
  ASSERT_EQ(n.size(), 6u);
  const double want[6][2] = {{-20, -9.99e29}, {0, 0}, {40, 8}, {60, 8}, {100, 0}, {120, -9.99e29}};
  const bool visible[5] = {false, true, true, true, false};
  for (int k = 0; k < 6; ++k) {
    EXPECT_NEAR(n[k]->point.x, want[k][0], 1e-9) << k;
    EXPECT_NEAR(n[k]->point.z, want[k][1], 1e-9) << k;
    if (k < 5) {
      EXPECT_EQ((n[k]->flags & WDRL_FLAG_VISIBLE) != 0, visible[k]) << k;
    }
  }
  EXPECT_FALSE(n[1]->flags & kFeature); // outside crossings are no features
  EXPECT_FALSE(n[4]->flags & kFeature);
  EXPECT_EQ(count, 4);
}

TEST_F(DtmQueryTest, DrapeBeyondABoundarySetIsInvisibleAndTheEndTakesTheEdgesElevation) {
  // The plane over a 5 x 5 grid, a boundary set round the middle nine points.
  int32_t n = 0;
  for (int i = 0; i <= 4; ++i)
    for (int j = 0; j <= 4; ++j) {
      double x = i * 10.0 + (j % 2) * 1.0, y = j * 10.0;
      Pt(++n, x, y, Plane(x, y));
    }
  auto at = [](int i, int j) { return i * 5 + j + 1; };
  int32_t set = Line(corvex::SET, {at(1, 1), at(2, 1), at(3, 1), at(3, 2), at(3, 3), at(2, 3),
                                   at(1, 3), at(1, 2), at(1, 1)});
  corvex::field::kSetDesign.Set(rec_GetBody(set)->h.presence, 3);
  Link();
  // Out over the boundary edge (11, 10)-(10, 20) at x = 10.5; the end (9, 15) lies in the
  // outside triangle next to it.
  {
    Line3 line{{20, 15, 0}, {9, 15, 0}};
    int32_t start = 1, count = 0, error = 0;
    dtm_DrapeWendrel(0.001, &line.w, &start, &count, &error);
    ASSERT_EQ(error, 0);
    std::vector<WendrelNode *> nodes = line.Nodes();
    ASSERT_EQ(nodes.size(), 3u); // the diagonal crossed on the way lies on the plane: filtered
    EXPECT_NEAR(nodes[0]->point.z, Plane(20, 15), 1e-9);
    EXPECT_NEAR(nodes[1]->point.x, 10.5, 1e-9);
    EXPECT_NEAR(nodes[1]->point.z, Plane(10.5, 15), 1e-9);
    EXPECT_NEAR(nodes[2]->point.z, Plane(10.5, 15), 1e-9); // not the plane's 13.9 at (9, 15)
    EXPECT_TRUE(nodes[0]->flags & WDRL_FLAG_VISIBLE);
    EXPECT_FALSE(nodes[1]->flags & WDRL_FLAG_VISIBLE);
    EXPECT_EQ(count, 2);
  }
  // The other way: the stretch up to the boundary is invisible, the rest visible.
  Line3 line{{9, 15, 0}, {20, 15, 0}};
  int32_t start = 1, count = 0, error = 0;
  dtm_DrapeWendrel(0.001, &line.w, &start, &count, &error);
  ASSERT_EQ(error, 0);
  std::vector<WendrelNode *> nodes = line.Nodes();
  ASSERT_EQ(nodes.size(), 3u);
  EXPECT_NEAR(nodes[0]->point.z, Plane(9, 15), 1e-9);
  EXPECT_NEAR(nodes[1]->point.x, 10.5, 1e-9);
  EXPECT_NEAR(nodes[2]->point.z, Plane(20, 15), 1e-9);
  EXPECT_FALSE(nodes[0]->flags & WDRL_FLAG_VISIBLE);
  EXPECT_TRUE(nodes[1]->flags & WDRL_FLAG_VISIBLE);
  EXPECT_EQ(count, 2);
}

TEST_F(DtmQueryTest, SlicingAWendrelInsideItsBoundary) {
  Pyramid();
  Link();
  Line3 around{{-10, -10, 0}, {110, -10, 0}, {110, 110, 0}, {-10, 110, 0}, {-10, -10, 0}};
  Line3 line{{10, 40, 0}, {90, 40, 0}};
  int32_t count = 0;
  ASSERT_EQ(DN_WendrelSliceDtm(0, &around.w, &line.w, &count, 5), 0);
  std::vector<WendrelNode *> n = line.Nodes();
  ASSERT_EQ(n.size(), 4u);
  EXPECT_EQ(count, 4);
  const double want[4][2] = {{10, 2}, {40, 8}, {60, 8}, {90, 2}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(n[k]->point.x, want[k][0], 1e-4) << k;
    EXPECT_NEAR(n[k]->point.z, want[k][1], 1e-4) << k;
    EXPECT_EQ(n[k]->index, -1);
  }
  EXPECT_NEAR(n[1]->station - n[0]->station, 30, 1e-4);
  EXPECT_TRUE(n[1]->flags & kFeature);
  // Only the part inside the boundary stays visible; no section point leaves a record.
  Line3 half{{0, 0, 0}, {50, 0, 0}, {50, 100, 0}, {0, 100, 0}, {0, 0, 0}};
  Line3 again{{10, 40, 0}, {90, 40, 0}};
  const int32_t before = rec_HighWater();
  ASSERT_EQ(DN_WendrelSliceDtm(0, &half.w, &again.w, &count, 5), 0);
  EXPECT_EQ(count, 3); // 10, 40 and the boundary at 50
  int live = 0;
  for (int32_t r = 1; r <= before + 50; ++r)
    live += rec_GetBody(r) && rec_GetBody(r)->h.layer == -1;
  EXPECT_EQ(live, 0);
  EXPECT_EQ(DN_WendrelSliceDtm(-1, &half.w, &again.w, &count, 5), -1);
}

} // namespace
