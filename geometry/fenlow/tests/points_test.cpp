#include <gtest/gtest.h>

#include "fenlow.h"

TEST(FenlowPoints, DuplicateIsInclusiveAtTolerance) {
  GEO_Point a{0, 0}, b{0.0001, -0.0001}, c{0.00011, 0};
  EXPECT_EQ(GEO_DuplicatePoint(&a, &b), 1);
  EXPECT_EQ(GEO_DuplicatePoint(&a, &c), 0);
}
