// Location through the export, the link queries, the triangle slope and the section-point
// chains, on a pyramid and a plane.
#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "core/records/layer.h"
#include "core/records/points.h"
#include "core/records/rec.h"
#include "corvex.h"
#include "dtm_fixture.h"
#include "terrain/dtm.h"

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

} // namespace
