// Allocation failures are reported through the error output and leave a sound polyline.
#include <cstring>

#include "test_util.h"

using namespace wtest;

// The action runs again and again on the same polyline, so a failed insertion must link nothing; a
// leftover node would raise the count seen by later runs. Text is passed so that storing the
// description is part of the insertion too.
TEST(WendrelFailures, InsertNodeAndPoint) {
  Poly p;
  lines(p.get(), {P(0, 0), P(10, 0)});
  GEO_Point3d q = P(5, 0);
  WendrelNode *n = nullptr;
  int error = -1;
  EXPECT_GT(eachFailure(
                [&] {
                  n = WDRL_InsertPointWendrel(p.get(), p->first, &q, 1, 0, 0, 0, 3, "text", &error);
                },
                [&](bool failed) {
                  EXPECT_TRUE(Consistent(p.w));
                  if (failed) {
                    EXPECT_EQ(n, nullptr);
                    EXPECT_EQ(error, WDRL_ERROR_MEMORY);
                    EXPECT_EQ(p->count, 2) << "nothing linked";
                  } else {
                    ASSERT_NE(n, nullptr);
                    EXPECT_EQ(error, WDRL_OK);
                    EXPECT_STREQ(n->text, "text");
                  }
                }),
            0);
}

// The new text must be in place before the old one is given up, or a failure would leave the node
// without a description.
TEST(WendrelFailures, DescriptionKeepsTheOldText) {
  Poly p;
  lines(p.get(), {P(0, 0), P(10, 0)});
  WDRL_PutDescriptionNodeWendrel(p->first, "old", nullptr);
  int error = -1;
  EXPECT_GT(eachFailure([&] { WDRL_PutDescriptionNodeWendrel(p->first, "new", &error); },
                        [&](bool failed) {
                          EXPECT_EQ(error, failed ? WDRL_ERROR_MEMORY : WDRL_OK);
                          EXPECT_STREQ(p->first->text, failed ? "old" : "new");
                          // Puts the starting text back after a success, so that another run would
                          // begin from the same state.
                          if (!failed)
                            WDRL_PutDescriptionNodeWendrel(p->first, "old", nullptr);
                        }),
            0);
}

// Appends a line, an arc and a spiral that share their end points, which gives 4 nodes for 3
// segments. The calls go on after a failure, so the polyline may come out shorter or lack a
// segment, but its links and count must agree at every stage.
TEST(WendrelFailures, AppendFunctions) {
  GEO_Point3d a = P(0, 0), b = P(10, 0), c = P(10, 10), d = P(20, 10), pi = P(30, 10),
              e = P(40, 20);
  double r = 10, r1 = 0, r2 = 50, len = 15;
  Poly current;
  int errors[4] = {0, 0, 0, 0};
  EXPECT_GT(eachFailure(
                [&] {
                  // Starts each run empty; otherwise the nodes of earlier runs would add to the
                  // count.
                  WDRL_DeleteWendrel(current.get());
                  WDRL_AddLineSegmentWendrel(current.get(), 1, 2, &a, &b, &errors[0]);
                  WDRL_AddArcSegmentWendrel(current.get(), -1, 2, 2, 2, &b, &c, &d, &r, &errors[1]);
                  // Cleared by hand, so that an error left by an earlier run cannot be taken for
                  // one from this run.
                  errors[2] = 0;
                  WDRL_AddSpiralSegmentWendrel(current.get(), 3, &d, &pi, &e, &r1, &r2, &len,
                                               &errors[2]);
                },
                [&](bool failed) {
                  EXPECT_TRUE(Consistent(current.w));
                  if (failed) {
                    // Any of the three calls may be the one that failed, so each has its own slot
                    // and a later success cannot hide an earlier error.
                    EXPECT_TRUE(errors[0] || errors[1] || errors[2]);
                  } else {
                    EXPECT_EQ(current.w.count, 4);
                    EXPECT_EQ(classOf(current.node(1)), WDRL_CLASS_ARC);
                    EXPECT_EQ(classOf(current.node(2)), WDRL_CLASS_SPIRAL);
                  }
                }),
            0);
}

// Turns the line into a half circle of radius 5, whose length is 5 pi. If the curve data cannot be
// allocated the class must stay a line, because an arc without curve data would break every
// function that reads it.
TEST(WendrelFailures, FormSegmentLeavesTheSegment) {
  Poly p;
  lines(p.get(), {P(0, 0), P(10, 0)});
  GEO_Point3d c = P(5, 0);
  double r = 5, len = 5 * kPi;
  int error = -1;
  EXPECT_GT(eachFailure(
                [&] {
                  WDRL_FormSegmentWendrel(p.get(), p->first, WDRL_CLASS_ARC, 1, 4, &c, &r, &r, &len,
                                          &error);
                },
                [&](bool failed) {
                  EXPECT_EQ(error, failed ? WDRL_ERROR_MEMORY : WDRL_OK);
                  EXPECT_EQ(classOf(p->first), failed ? WDRL_CLASS_LINE : WDRL_CLASS_ARC);
                }),
            0);
}

// The source has two descriptions and a curve, so the copy can fail in the middle of a node and
// not only between nodes. The result is either all 4 nodes or an empty polyline.
TEST(WendrelFailures, CopiesAreAllOrNothing) {
  Poly src;
  lines(src.get(), {P(0, 0), P(10, 0), P(10, 10), P(0, 0)});
  WDRL_PutDescriptionNodeWendrel(src.node(1), "a", nullptr);
  WDRL_PutDescriptionNodeWendrel(src.node(2), "b", nullptr);
  GEO_Point3d c = P(5, 5);
  // Roughly the distance from (5, 5) to (10, 0), which is the square root of 50.
  double r = 7.07, len = 10;
  WDRL_FormSegmentWendrel(src.get(), src.node(1), WDRL_CLASS_ARC, 1, 4, &c, &r, &r, &len, nullptr);
  Poly dst;
  int error = -1;
  EXPECT_GT(eachFailure([&] { WDRL_CopyWendrel(dst.get(), src.get(), &error); },
                        [&](bool failed) {
                          EXPECT_EQ(error, failed ? WDRL_ERROR_MEMORY : WDRL_OK);
                          EXPECT_EQ(dst->count, failed ? 0 : 4);
                          EXPECT_TRUE(Consistent(dst.w));
                          // Empties the target after every run, so the next copy starts from
                          // nothing.
                          WDRL_DeleteWendrel(dst.get());
                        }),
            0);

  Wendrel array[2];
  // A plain array has no Poly wrapper to prepare its elements, so each must be initialised before
  // nodes are added.
  WDRL_InitializeWendrel(&array[0]);
  WDRL_InitializeWendrel(&array[1]);
  lines(&array[0], {P(0, 0), P(1, 1)});
  lines(&array[1], {P(0, 0), P(2, 2), P(3, 3)});
  Wendrel *copy = nullptr;
  int count = -1;
  EXPECT_GT(eachFailure([&] { WDRL_CopyWendrels(&copy, &count, array, 2, &error); },
                        [&](bool failed) {
                          EXPECT_EQ(error, failed ? WDRL_ERROR_MEMORY : WDRL_OK);
                          if (failed) {
                            EXPECT_EQ(copy, nullptr);
                            EXPECT_EQ(count, 0);
                          } else {
                            EXPECT_EQ(count, 2);
                            EXPECT_EQ(copy[1].count, 3);
                          }
                          // Runs after failures too, where it receives the null pointer and the
                          // count 0 checked above.
                          WDRL_FreeWendrels(&copy, &count);
                        }),
            0);
  // The array is a local variable, so only the contents of its elements are released, one by one.
  WDRL_DeleteWendrel(&array[0]);
  WDRL_DeleteWendrel(&array[1]);
}

// Growing from 2 to 4 must be done so that a failure leaves the old array valid. The second
// element holds two nodes, which shows that contents survive both outcomes.
TEST(WendrelFailures, ReallocLeavesTheArray) {
  Wendrel *array = nullptr;
  int count = 0, error = -1;
  WDRL_ReallocWendrels(2, &array, &count, nullptr);
  lines(&array[1], {P(0, 0), P(1, 0)});
  EXPECT_GT(eachFailure([&] { WDRL_ReallocWendrels(4, &array, &count, &error); },
                        [&](bool failed) {
                          EXPECT_EQ(error, failed ? WDRL_ERROR_MEMORY : WDRL_OK);
                          EXPECT_EQ(count, failed ? 2 : 4);
                          EXPECT_EQ(array[1].count, 2);
                        }),
            0);
  WDRL_FreeWendrels(&array, &count);
}

// A 90 degree corner with radius 20 needs tangents of 20, well within the legs of 100. The arc is
// the only segment added, hence 2 nodes. On success this function does not write the error output,
// so callers have to clear it themselves.
TEST(WendrelFailures, PiCurvesReportWithoutClearingFirst) {
  GEO_Point3d back = P(0, -100), pi = P(0, 0), ahead = P(100, 0);
  Poly current;
  int error = 0;
  EXPECT_GT(eachFailure(
                [&] {
                  WDRL_DeleteWendrel(current.get());
                  // Both are passed by address, so they are set afresh for each run.
                  double radius = 20, overrun = 0;
                  error = 5; // not cleared on entry
                  WDRL_AddArcCurveWendrel(current.get(), 1, &back, &pi, &ahead, 1, &radius,
                                          &overrun, &error);
                },
                [&](bool failed) {
                  // The 5 set before the call is still there after a success, and a failure
                  // replaces it.
                  EXPECT_EQ(error, failed ? WDRL_ERROR_MEMORY : 5);
                  EXPECT_TRUE(Consistent(current.w));
                  if (!failed) {
                    EXPECT_EQ(current.w.count, 2);
                  }
                }),
            0);
}

// Chains two insertions, then builds a curve with spirals. The half circle from (0, 0) about (0,
// 2.5) to (0, 5) adds one node and the line another, so 2 become 4.
TEST(WendrelFailures, InsertLineArcAndSpiralCurve) {
  Poly p;
  GEO_Point3d v = P(0, 5), centre = P(0, 2.5);
  WendrelNode *n = nullptr;
  int error = -1;
  lines(p.get(), {P(0, 0), P(10, 0)});
  EXPECT_GT(eachFailure(
                [&] {
                  n = WDRL_InsertArcWendrel(0, p.get(), p->first, &centre, &v, 1, 0, 0, 0, 1, 2,
                                            "arc", &error);
                  // Skipped after a failed arc, which keeps n null and leaves the arc's error in
                  // place for the check.
                  if (n)
                    n = WDRL_InsertLineWendrel(0, p.get(), n, &v, 1, 0, 0, 0, 3, "line", &error);
                },
                [&](bool failed) {
                  EXPECT_TRUE(Consistent(p.w));
                  if (failed) {
                    EXPECT_EQ(n, nullptr);
                    EXPECT_EQ(error, WDRL_ERROR_MEMORY);
                  } else {
                    EXPECT_EQ(p->count, 4);
                    EXPECT_EQ(classOf(p->first), WDRL_CLASS_ARC);
                  }
                  // A run may fail after the arc is already in, so the polyline is rebuilt each
                  // time whatever the outcome.
                  WDRL_DeleteWendrel(p.get());
                  lines(p.get(), {P(0, 0), P(10, 0)});
                }),
            0);

  GEO_Point3d back = P(0, -1000), pi = P(0, 0), ahead = P(1000, 0);
  EXPECT_GT(eachFailure(
                [&] {
                  WDRL_DeleteWendrel(p.get());
                  double lengths[2] = {50, 50}, overrun = 0;
                  WDRL_AddSimpleSpiralCurveWendrel(p.get(), 0, 3, &back, &pi, &ahead, lengths, 200,
                                                   &overrun, &error);
                },
                [&](bool failed) {
                  EXPECT_TRUE(Consistent(p.w));
                  // Unlike the pi curve test above, the action does not preset the error, so a
                  // success has to write WDRL_OK itself.
                  EXPECT_EQ(error, failed ? WDRL_ERROR_MEMORY : WDRL_OK);
                  if (!failed) {
                    // Four nodes bound three segments: a spiral, the arc and a second spiral.
                    EXPECT_EQ(p->count, 4);
                  }
                }),
            0);
}
