// Named constants, the exchange-register builtins, the scratch arrays and the
// least-squares builtins.
#include <cmath>
#include <string>

#include "corvex.h"
#include "macro/tests/dnl_builtins_util.h"
#include "testing/engine_fixture.h"

using dnltest::Builtins;

namespace {

using Exchange = Builtins;

// Kind codes are plain integers: 12 is double, as nka_type_double confirms further down, and 4 is
// integer. The double constants are compared exactly, so a value that is off in its last digit
// fails here.
TEST_F(Exchange, ConstantsHoldTheirValuesAndKinds) {
  EXPECT_EQ(Int("typeof(XY_TOL)"), 12);
  EXPECT_EQ(Int("typeof(POINT)"), 4);
  EXPECT_EQ(Int("MB_ICONINFORMATION"), 64);
  EXPECT_EQ(Int("MB_ICONASTERISK"), 64);
  EXPECT_EQ(Int("MB_ICONSTOP"), 16);
  EXPECT_EQ(Int("CBN_KILLFOCUS"), 4);
  EXPECT_EQ(Int("LBN_SETFOCUS"), 4);
  EXPECT_EQ(Int("SEARCH_ALL"), -1);
  EXPECT_EQ(Int("CURSOR_RUBBER"), 252);
  EXPECT_EQ(Int("nka_type_double"), 12);
  EXPECT_EQ(Dbl("Z_LOW"), -9.99e29);
  EXPECT_EQ(Dbl("NATURAL_E"), std::exp(1.0));
  EXPECT_EQ(Dbl("PI"), 3.141592653589793);
}

TEST_F(Exchange, AnAssignedConstantKeepsItsNewValueInLaterMacros) {
  Eval("xTrue", "TRUE = 0;");
  EXPECT_EQ(Int("TRUE"), 0);
  // Puts 1 back by the same route, because the 0 written by the first macro outlives that macro.
  Eval("xTrueBack", "TRUE = 1;");
  EXPECT_EQ(Int("TRUE"), 1);
}

// A negative index loses its sign and one that is too large falls back to the last register: -3
// reads x[3] and 25 reads x[19]. Reads and writes follow the same rule.
TEST_F(Exchange, RegisterIndexesAreMagnitudesCappedAtTheLastRegister) {
  DnlHostRegisters &x = dnl_Registers();
  x.x[3] = 3.5;
  x.x[19] = 19.5;
  EXPECT_EQ(Dbl("_x(-3)"), 3.5);
  EXPECT_EQ(Dbl("_x(25)"), 19.5);
  // The string registers end earlier, at 5, so index 9 reads the text stored at 5.
  dnl_SetRegisterString(5, "five");
  EXPECT_EQ(Str("_s(9)"), "five");
  EXPECT_EQ(Dbl("_y(2, 4)"), 4.0);
  EXPECT_EQ(x.y[2], 4.0);
  // The lowest 32-bit integer has no positive counterpart, so simply negating it would overflow;
  // it must still land on the last register, 19.
  EXPECT_EQ(Dbl("_z(-2147483648, 1.25)"), 1.25);
  EXPECT_EQ(x.z[19], 1.25);
  EXPECT_EQ(Dbl("_d(4, 2.5)"), 2.5);
  EXPECT_EQ(x.d[4], 2.5);
  EXPECT_EQ(Str("_s(2, \"two\")"), "two");
  EXPECT_EQ(S(2), "two");
  EXPECT_FAILS("_i(1, 2.5)", "Bad argument type: Line:%d 0");
  EXPECT_FAILS("_x(1.5)", "Bad argument type: Line:%d 0");
  // The number at the end is the limit that was broken: at most 2 arguments, at least 1.
  EXPECT_FAILS("_x(1, 2, 3)", "Too many arguments: Line:%d 2");
  EXPECT_FAILS("_x()", "Too few arguments: Line:%d 1");
}

TEST_F(Exchange, TheHostReadsWhatAMacroStoredInAnIntegerRegister) {
  EXPECT_EQ(Result("xInt() { _i(3, 42); return _i(3); }", "xInt"), 42);
  corvex::testing::CurrentProject project;
  int32_t value = 0;
  ASSERT_EQ(DN_DnlGetInt(3, &value), 0);
  EXPECT_EQ(value, 42);
}

// Without an argument the call only reads. Storing an empty string empties the register, and the
// two registers don't affect each other.
TEST_F(Exchange, CharacterRegistersKeepOneCharacter) {
  EXPECT_EQ(Str("_c1(\"abc\")"), "a");
  EXPECT_EQ(Str("_c1()"), "a");
  EXPECT_EQ(Str("_c2(\"z\")"), "z");
  EXPECT_EQ(Str("_c1(\"\")"), "");
  EXPECT_EQ(Str("_c1()"), "");
  EXPECT_EQ(Str("_c2()"), "z");
}

TEST_F(Exchange, ScratchArrays) {
  // The result is the element count, which is at least 1 even when 0 is asked for.
  EXPECT_EQ(Int("init_m1(0)"), 1);
  EXPECT_EQ(Int("init_m1(5)"), 5);
  EXPECT_EQ(Int("m1(4, 9)"), 9);
  // With 5 elements the last index is 4, so 7 is capped to 4 and -4 becomes 4; both find the 9
  // just stored.
  EXPECT_EQ(Int("m1(7)"), 9);
  EXPECT_EQ(Int("m1(-4)"), 9);
  EXPECT_EQ(Int("m1(0)"), 0);
  // m2 is an array of its own.
  EXPECT_EQ(Int("init_m2(2)"), 2);
  EXPECT_EQ(Int("m2(1, 3)"), 3);
  EXPECT_EQ(Int("m1(1)"), 0);
  // Re-initialising clears; freed arrays hold nothing to read or write.
  EXPECT_EQ(Int("init_m1(5)"), 5);
  EXPECT_EQ(Int("m1(4)"), 0);
  EXPECT_EQ(Int("free_m1()"), 0);
  // A write to a freed array is dropped and gives 0, not the 8 passed in.
  EXPECT_EQ(Int("m1(2, 8)"), 0);
  EXPECT_EQ(Int("m1(2)"), 0);
  EXPECT_EQ(Int("free_m2()"), 0);
  EXPECT_EQ(Int("m2(0)"), 0);
}

TEST_F(Exchange, LeastSquaresAccessorsStayInsideTheirArrays) {
  EXPECT_EQ(Int("FreeLeastSq()"), 0);
  // Without buffers every accessor gives -1.0 and checks nothing.
  EXPECT_EQ(Dbl("LstsqB(\"x\", nil)"), -1.0);
  EXPECT_EQ(Dbl("LstsqA()"), -1.0);
  EXPECT_EQ(Int("LeastSq()"), -1);
  EXPECT_EQ(Int("Fitexy()"), -1);
  // The result is the size of A, (n + 1) * m but at least 1: (0, 0) gives 1 and (1, 2) gives 2 * 2
  // = 4.
  EXPECT_EQ(Int("InitLeastSq(0, 0)"), 1);
  EXPECT_EQ(Int("InitLeastSq(1, 2)"), 4);
  EXPECT_EQ(Dbl("LstsqWt(1)"), 1.0);
  // B has n + 1 = 2 elements, so 1 and 2 are stored and 3 is dropped. Unlike the registers, an
  // index outside the range, negative or too large, means element 0.
  EXPECT_EQ(Dbl("LstsqB(0, 1, 2, 3)"), -1.0);
  EXPECT_EQ(Dbl("LstsqB(-1)"), 1.0);
  EXPECT_EQ(Dbl("LstsqB(1)"), 2.0);
  EXPECT_EQ(Dbl("LstsqB(2)"), 1.0); // above n: B[0]
  // A: 2 rows of 2; (1, 1) is the last element and row 1, column 2 the column past m.
  EXPECT_EQ(Dbl("LstsqA(0, 0, 5, \"skip\", 7, 8, 9, 10)"), -1.0);
  EXPECT_EQ(Dbl("LstsqA(0, 0)"), 5.0);
  EXPECT_EQ(Dbl("LstsqA(0, 1)"), 0.0);
  EXPECT_EQ(Dbl("LstsqA(1, 0)"), 7.0);
  EXPECT_EQ(Dbl("LstsqA(1, 1)"), 8.0);
  EXPECT_EQ(Dbl("LstsqA(1, 2)"), -1.0); // (1, m) is position 4, past A
  // Start index 5 is out of range, so the values go in from element 0 and index 2 then holds the
  // third one, 3.
  EXPECT_EQ(Dbl("LstsqX(5, 1, 2, 3, 4)"), -1.0);
  EXPECT_EQ(Dbl("LstsqX(2)"), 3.0);
  EXPECT_FAILS("LstsqX(1.5)", "Bad argument type: Line:%d 0");
}

TEST_F(Exchange, LstsqAAtRowNColumnMReadsNothingOutside) {
  // n = 2, m = 2: A has 6 elements, position n m + m = 6 lies past it.
  EXPECT_EQ(Int("InitLeastSq(2, 2)"), 6);
  EXPECT_EQ(Dbl("LstsqA(2, 2)"), -1.0);
  // Position 2 * 2 + 1 = 5 is the last element: the 1 is stored there, and 2 and 3 have no room.
  EXPECT_EQ(Dbl("LstsqA(2, 1, 1, 2, 3)"), -1.0);
  EXPECT_EQ(Dbl("LstsqA(2, 1)"), 1.0);
  EXPECT_EQ(Int("FreeLeastSq()"), 0);
}

TEST_F(Exchange, LeastSqFitsALineThroughThreePoints) {
  // y = c0 + c1 x through (0, 0), (1, 1), (2, 1).
  EXPECT_EQ(Int("InitLeastSq(3, 2)"), 8);
  // Each row of A is (1, x). The sums are x: 3, xx: 5, y: 2 and xy: 3, so c1 = (3 * 3 - 3 * 2) /
  // (3 * 5 - 3 * 3) = 0.5 and c0 = (2 - 0.5 * 3) / 3 = 1/6.
  Eval("xLsq", "LstsqA(0, 0, 1, 0, 1, 1, 1, 2); LstsqB(0, 0, 1, 1); gR = LeastSq();");
  EXPECT_EQ(Global("gR").v.i, 0);
  EXPECT_EQ(dnl_Registers().i[1], 0);
  EXPECT_NEAR(Dbl("LstsqX(0)"), 1.0 / 6, 1e-12);
  EXPECT_NEAR(Dbl("LstsqX(1)"), 0.5, 1e-12);
  // The solver replaces B with fitted minus given values; for the second point that is 1/6 + 0.5 -
  // 1 = -1/3.
  EXPECT_NEAR(Dbl("LstsqB(0)"), 1.0 / 6, 1e-12);
  EXPECT_NEAR(Dbl("LstsqB(1)"), -1.0 / 3, 1e-12);
  EXPECT_NEAR(Dbl("LstsqB(2)"), 1.0 / 6, 1e-12);
}

TEST_F(Exchange, AZeroWeightLeavesItsRowOutAndANegativeOneFails) {
  EXPECT_EQ(Int("InitLeastSq(3, 2)"), 8);
  // The third row (2, 5) is far off the line through the first two but has weight 0.
  Eval("xLsqW", "LstsqA(0, 0, 1, 0, 1, 1, 1, 2); LstsqB(0, 1, 3, 5); LstsqWt(2, 0); "
                "gR = LeastSq();");
  EXPECT_EQ(Global("gR").v.i, 0);
  EXPECT_NEAR(Dbl("LstsqX(0)"), 1.0, 1e-12);
  EXPECT_NEAR(Dbl("LstsqX(1)"), 2.0, 1e-12);
  EXPECT_EQ(Dbl("LstsqB(2)"), 0.0);
  EXPECT_NEAR(Dbl("LstsqB(0)"), 0.0, 1e-12);

  EXPECT_EQ(Int("InitLeastSq(3, 2)"), 8);
  // X is preset to 4 and 5 to show that a failed solve leaves the old solution in place. The
  // status -1 arrives both as the result and in integer register 1.
  Eval("xLsqN", "LstsqX(0, 4, 5); LstsqA(0, 0, 1, 0, 1, 1, 1, 2); LstsqWt(1, -1); "
                "gR = LeastSq();");
  EXPECT_EQ(Global("gR").v.i, -1);
  EXPECT_EQ(dnl_Registers().i[1], -1);
  EXPECT_EQ(Dbl("LstsqX(0)"), 4.0);
  EXPECT_EQ(Dbl("LstsqX(1)"), 5.0);
}

TEST_F(Exchange, FitexyOfThreePointsOnALine) {
  EXPECT_EQ(Int("InitLeastSq(3, 1)"), 4);
  // The data starts at index 1, not 0, so three points need n + 1 = 4 elements. The points lie on
  // y = 1 + 2x; d[1] receives the intercept and d[2] the slope.
  Eval("xFit", "LstsqA(1, 0, 1, 2, 3); LstsqB(1, 3, 5, 7); LstsqWt(1, 0.1, 0.1, 0.1); "
               "gR = Fitexy();");
  EXPECT_EQ(Global("gR").v.i, 0);
  const double *d = dnl_Registers().d;
  EXPECT_NEAR(d[1], 1.0, 1e-6);
  EXPECT_NEAR(d[2], 2.0, 1e-6);
  EXPECT_NEAR(d[5], 0.0, 1e-9);
  EXPECT_NEAR(d[6], 1.0, 1e-9);
}

TEST_F(Exchange, FitexyWithoutRoomForTheXValuesFails) {
  // m = 0: A holds one element, not the n + 1 the x values need.
  EXPECT_EQ(Int("InitLeastSq(3, 0)"), 1);
  // Buffers exist here, so this -1 comes from the size of A and not from a missing InitLeastSq.
  EXPECT_EQ(Int("Fitexy()"), -1);
  EXPECT_EQ(dnl_Registers().i[1], -1);
  EXPECT_EQ(Int("FreeLeastSq()"), 0);
}

} // namespace
