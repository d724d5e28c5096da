/*
 * Checks how a Wendrel header gets its defaults and how it is written and read back. The tests
 * initialise a Wendrel on the stack, put a header into it, and compare the fields and the error
 * code with what is expected. The curve definition has rules of its own: it is held as a whole
 * number of hundredths, and a value that does not fit makes the put fail without storing the other
 * fields.
 */
#include <gtest/gtest.h>

#include "wendrel.h"

TEST(WendrelHeader, InitializeSetsDefaultsAndLeavesNetFlag) {
  Wendrel w;
  // Set before the call because initialising leaves this field as it finds it; code that relies on
  // it must set it itself.
  w.netAvailable = 7;
  WDRL_InitializeWendrel(&w);
  EXPECT_EQ(w.first, nullptr);
  EXPECT_EQ(w.last, nullptr);
  EXPECT_EQ(w.cursor, nullptr);
  EXPECT_EQ(w.count, 0);
  EXPECT_EQ(w.color, 15);
  EXPECT_EQ(w.linetype, 0);
  EXPECT_EQ(w.fillColor, -1);
  EXPECT_EQ(w.curveDefinition, 0);
  EXPECT_EQ(w.index, -1);
  EXPECT_EQ(w.mod, 0u);
  EXPECT_EQ(w.netAvailable, 7);
  // The extents start inverted, the minimum far above the maximum, so they enclose nothing until a
  // point is taken in.
  EXPECT_EQ(w.extents.xmin, 9.99e9);
  EXPECT_EQ(w.extents.xmax, -9.99e9);
}

TEST(WendrelHeader, CurveDefinitionStoredAsRoundedHundredths) {
  // Halves round away from zero: 0.005 becomes 1 and -0.005 becomes -1, while 0.004 becomes 0. The
  // largest values, 327.67 and -327.68, land on 32767 and -32768, the ends of a signed 16-bit
  // number.
  struct Case {
    double definition;
    int stored;
  } cases[] = {{0.005, 1},        {-0.005, -1}, {20, 2000},     {0, 0},
               {0.004, 0},        {-0.004, 0},  {-100, -10000}, {327.67, 32767},
               {-327.68, -32768}, {1.239, 124}};
  for (const Case &c : cases) {
    Wendrel w;
    WDRL_InitializeWendrel(&w);
    int error = -1;
    WDRL_PutHeaderWendrel(&w, 4, c.definition, 3, 2, 1, 9, &error);
    EXPECT_EQ(error, WDRL_OK) << c.definition;
    EXPECT_EQ(w.curveDefinition, c.stored) << c.definition;
    double back = 0;
    int32_t index = 0, count = -1, color = 0, linetype = 0, fill = 0;
    uint32_t mod = 0;
    GEO_Rect r;
    WDRL_GetHeaderWendrel(&w, &index, &back, &count, &color, &linetype, &fill, &mod, &r);
    // The rounding is kept on the way back: 1.239 is stored as 124 and returns as 1.24.
    EXPECT_DOUBLE_EQ(back, c.stored * 0.01);
    EXPECT_EQ(index, 4);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(color, 3);
    EXPECT_EQ(linetype, 2);
    EXPECT_EQ(fill, 1);
    EXPECT_EQ(mod, 9u);
  }
}

TEST(WendrelHeader, CurveDefinitionOutOfRangeIsRefusedNotWrapped) {
  // 327.68 would need 32768 and -327.69 would need -32769, each one step past what the field
  // holds.
  for (double d : {327.68, -327.69, 1000.0, -5000.0}) {
    Wendrel w;
    WDRL_InitializeWendrel(&w);
    int error = 0;
    WDRL_PutHeaderWendrel(&w, 4, d, 3, 2, 1, 9, &error);
    EXPECT_EQ(error, WDRL_ERROR_RANGE) << d;
    EXPECT_EQ(w.curveDefinition, 0) << d;
    EXPECT_EQ(w.index, -1) << "nothing stored";
    EXPECT_EQ(w.color, 15);
  }
}
