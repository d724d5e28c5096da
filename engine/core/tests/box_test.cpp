// Extents boxes and box tests.
#include <gtest/gtest.h>

#include "core/records/box.h"

namespace {

TEST(Box, TheFirstPointOfAnEmptyBoxSetsBothBounds) {
  GEO_Rect box{};
  ext_Init(&box);
  EXPECT_EQ(box.xmin, 9.99e9);
  EXPECT_EQ(box.ymax, -9.99e9);
  ext_AddPoint(3, 4, &box);
  EXPECT_EQ(box.xmin, 3);
  EXPECT_EQ(box.ymin, 4);
  EXPECT_EQ(box.xmax, 3);
  EXPECT_EQ(box.ymax, 4);
  ext_AddPoint(-1, 9, &box);
  EXPECT_EQ(box.xmin, -1);
  EXPECT_EQ(box.ymax, 9);
  EXPECT_EQ(box.xmax, 3);
  EXPECT_EQ(box.ymin, 4);
}

TEST(Box, ALineCrossesABoxWhenItSeparatesCorners) {
  struct Case {
    GEO_Rect box;
    double x1, y1, x2, y2;
    int expected;
  };
  const Case cases[] = {
      {{2, 2, 4, 4}, 0, 0, 10, 10, 1},  // through two corners
      {{2, 6, 4, 8}, 0, 0, 10, 10, 0},  // the box lies wholly on one side
      {{0, 0, 10, 10}, -5, 5, 15, 5, 1}, // straight across
      {{0, 0, 10, 10}, 20, 0, 30, 10, 0}, // wholly to the right
      {{0, 0, 10, 10}, -5, 12, 5, 20, 0}, // above, its line misses the box
      {{0, 0, 10, 10}, 8, 11, 11, 8, 1},  // cuts the corner (10, 10) off
      {{0, 0, 10, 10}, 9, 11, 11, 9, 0},  // only touches that corner
  };
  for (const Case &c : cases)
    EXPECT_EQ(ext_LineCrossesBox(c.x1, c.y1, c.x2, c.y2, &c.box), c.expected)
        << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
}

TEST(Box, ATriangleIsOutsideOnlyWhenAllVerticesAreBeyondOneSide) {
  GEO_Rect box{0, 0, 10, 10};
  EXPECT_EQ(ext_TriangleOutsideBox(5, 5, 20, 20, 30, -5, &box), 0); // one vertex inside
  EXPECT_EQ(ext_TriangleOutsideBox(11, 0, 12, 5, 15, 9, &box), 1);
  EXPECT_EQ(ext_TriangleOutsideBox(-1, -1, 3, -2, 8, -0.5, &box), 1);
  EXPECT_EQ(ext_TriangleOutsideBox(-5, 5, 15, 5, 5, 15, &box), 0); // straddles the box
}

TEST(Box, ClippingToABoxMovesTheOutsideEnds) {
  GEO_Rect box{0, 0, 10, 10};
  double x1 = -5, y1 = 5, x2 = 5, y2 = 5;
  EXPECT_EQ(ext_ArcCrossesBox(&x1, &y1, &x2, &y2, &box), -1);
  EXPECT_EQ(x1, 0);
  EXPECT_EQ(y1, 5);
  EXPECT_EQ(x2, 5);

  x1 = 1, y1 = 1, x2 = 2, y2 = 2;
  EXPECT_EQ(ext_ArcCrossesBox(&x1, &y1, &x2, &y2, &box), 1);
  EXPECT_EQ(x1, 1);
  EXPECT_EQ(y2, 2);

  x1 = -5, y1 = -5, x2 = -1, y2 = -1;
  EXPECT_EQ(ext_ArcCrossesBox(&x1, &y1, &x2, &y2, &box), 0);

  x1 = 5, y1 = -5, x2 = 5, y2 = 5; // vertical: x stays
  EXPECT_EQ(ext_ArcCrossesBox(&x1, &y1, &x2, &y2, &box), -1);
  EXPECT_EQ(x1, 5);
  EXPECT_EQ(y1, 0);

  // Both ends out on different sides: (-10, 0)-(20, 15) enters at (0, 5), leaves at (10, 10).
  x1 = -10, y1 = 0, x2 = 20, y2 = 15;
  EXPECT_EQ(ext_ArcCrossesBox(&x1, &y1, &x2, &y2, &box), -1);
  EXPECT_DOUBLE_EQ(x1, 0);
  EXPECT_DOUBLE_EQ(y1, 5);
  EXPECT_DOUBLE_EQ(x2, 10);
  EXPECT_DOUBLE_EQ(y2, 10);

  // Points on the boundary count as inside.
  x1 = 0, y1 = 0, x2 = 10, y2 = 10;
  EXPECT_EQ(ext_ArcCrossesBox(&x1, &y1, &x2, &y2, &box), 1);
}

TEST(Box, ClippingToAQuadrilateralSettlesBothEnds) {
  // The diamond (5,0) (10,5) (5,10) (0,5).
  const double quad[8] = {5, 10, 5, 0, 0, 5, 10, 5};
  // From inside to outside: the end moves onto the edge x + y = 15 at (7.5, 7.5).
  double x1 = 5, y1 = 5, x2 = 10, y2 = 10;
  EXPECT_EQ(ext_SegmentInBox(&x1, &y1, &x2, &y2, quad), 1);
  EXPECT_EQ(x1, 5);
  EXPECT_NEAR(x2, 7.5, 1e-9);
  EXPECT_NEAR(y2, 7.5, 1e-9);
  // Wholly across: both ends come onto the edges.
  x1 = -5, y1 = 5, x2 = 15, y2 = 5;
  EXPECT_EQ(ext_SegmentInBox(&x1, &y1, &x2, &y2, quad), 1);
  EXPECT_NEAR(std::min(x1, x2), 0, 1e-9);
  EXPECT_NEAR(std::max(x1, x2), 10, 1e-9);
  EXPECT_NEAR(y1, 5, 1e-9);
  // Wholly outside: nothing settles.
  x1 = 20, y1 = 20, x2 = 30, y2 = 25;
  EXPECT_EQ(ext_SegmentInBox(&x1, &y1, &x2, &y2, quad), 0);
  // Inside: unchanged.
  x1 = 4, y1 = 5, x2 = 6, y2 = 5;
  EXPECT_EQ(ext_SegmentInBox(&x1, &y1, &x2, &y2, quad), 1);
  EXPECT_EQ(x1, 4);
  EXPECT_EQ(x2, 6);
}

} // namespace
