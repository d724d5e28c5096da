#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "encodings.h"

using namespace draxel;

namespace {

struct VaxCase {
  double value;
  uint16_t w0, w1, w2, w3;
};

// Worked by hand: value = (1/2 + F / 2^56) * 2^(e - 128), e in bits 7 to 14 of w0.
const VaxCase kKnown[] = {
    {1.0, 0x4080, 0, 0, 0},            // 1/2 * 2^1
    {0.5, 0x4000, 0, 0, 0},            // 1/2 * 2^0
    {0.75, 0x4040, 0, 0, 0},           // top stored fraction bit
    {-2.0, 0xC100, 0, 0, 0},           // sign, e = 130
    {2147483648.0, 0x5000, 0, 0, 0},   // 2^31: e = 160
    {-2147483648.0, 0xD000, 0, 0, 0},
    {3.0, 0x4140, 0, 0, 0},            // 3/4 * 2^2
    {1.0 + std::ldexp(1.0, -52), 0x4080, 0, 0, 8},  // lowest bit an IEEE double keeps
};

}  // namespace

TEST(Vax, KnownEncodingsBothWays) {
  for (const VaxCase &c : kKnown) {
    uint16_t w[4];
    R8pdp(c.value, w);
    EXPECT_EQ(w[0], c.w0) << c.value;
    EXPECT_EQ(w[1], c.w1) << c.value;
    EXPECT_EQ(w[2], c.w2) << c.value;
    EXPECT_EQ(w[3], c.w3) << c.value;
    const uint16_t in[4] = {c.w0, c.w1, c.w2, c.w3};
    EXPECT_EQ(R8pc(in), c.value);
  }
}

TEST(Vax, ZeroBothWays) {
  const uint16_t zero[4] = {0, 0, 0, 0};
  EXPECT_EQ(R8pc(zero), 0.0);
  for (double z : {0.0, -0.0}) {
    uint16_t w[4] = {1, 1, 1, 1};
    R8pdp(z, w);
    EXPECT_EQ(w[0], 0);
    EXPECT_EQ(w[1], 0);
    EXPECT_EQ(w[2], 0);
    EXPECT_EQ(w[3], 0);
  }
  // Exponent 0 with a fraction below the four highest bits is still zero.
  const uint16_t dirty[4] = {0x0007, 0xFFFF, 0xFFFF, 0xFFFF};
  EXPECT_EQ(R8pc(dirty), 0.0);
}

TEST(Vax, RoundTripAcrossTheRange) {
  const double values[] = {
      1.0,
      -1.0,
      0.1,
      1.0 / 3.0,
      -2082328.4666666667,
      5579064.25,
      3.141592653589793,
      123456789.123456789,
      1e-30,
      -7.5e-20,
      1e30,
      1.6e38,
      std::ldexp(1.0, -128),                                // smallest D_floating value
      std::nextafter(std::ldexp(1.0, 127), 0.0),            // largest a double reaches
      std::nextafter(1.0, 2.0),                             // every fraction bit kept
      -std::nextafter(std::ldexp(1.0, 40), 0.0),
  };
  for (double v : values) {
    uint16_t w[4];
    R8pdp(v, w);
    EXPECT_EQ(w[3] & 7, 0) << v;  // the three added fraction bits are zero
    EXPECT_EQ(R8pc(w), v) << v;
  }
}

TEST(Vax, ThreeLowestFractionBitsAreTruncated) {
  const uint16_t low7[4] = {0x4080, 0, 0, 7};
  EXPECT_EQ(R8pc(low7), 1.0);
  const uint16_t low15[4] = {0x4080, 0, 0, 0xF};
  EXPECT_EQ(R8pc(low15), 1.0 + std::ldexp(1.0, -52));
  const uint16_t negative[4] = {0xC080, 0, 0, 7};
  EXPECT_EQ(R8pc(negative), -1.0);  // truncation toward zero, not rounding
}

TEST(Vax, FieldAccessReadsFileOrder) {
  // 1.0 as a file holds it: each word little-endian, the sign and exponent word first.
  uint8_t bytes[8] = {0x80, 0x40, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(Vax(bytes), 1.0);
  PutVax(bytes, -2.0);
  EXPECT_EQ(bytes[0], 0x00);
  EXPECT_EQ(bytes[1], 0xC1);
  // Mixed order: high word first.
  const uint8_t ten[4] = {0x00, 0x00, 0x0A, 0x00};
  EXPECT_EQ(Mixed32(ten), 10);
  const uint8_t big[4] = {0x01, 0x00, 0x02, 0x00};
  EXPECT_EQ(Mixed32(big), 0x00010002);
  uint8_t out[4];
  PutMixed32(out, -2);
  EXPECT_EQ(Mixed32(out), -2);
  EXPECT_EQ(out[0], 0xFF);
  EXPECT_EQ(out[2], 0xFE);
}

TEST(Shifts, IishftIsLogicalAndLimited) {
  struct {
    int16_t count;
    uint16_t result;
  } const cases[] = {{-1, 0x4000}, {1, 0x0002}, {16, 0}, {-16, 0}, {0, 0x8001},
                     {15, 0x8000}, {-15, 0x0001}, {100, 0}, {-100, 0}};
  for (const auto &c : cases)
    EXPECT_EQ(Iishft(0x8001, c.count), c.result) << c.count;
}

TEST(Shifts, SwapsAndAnd) {
  int32_t values[2] = {0x00010002, static_cast<int32_t>(0xFFFF0000u)};
  Swpwrd(values, 2);
  EXPECT_EQ(values[0], 0x00020001);
  EXPECT_EQ(values[1], 0x0000FFFF);
  Ucswpw(values, 1);
  EXPECT_EQ(values[0], 0x00010002);
  uint16_t words[2] = {0x1234, 0x00FF};
  Swpbyt(words, 2);
  EXPECT_EQ(words[0], 0x3412);
  EXPECT_EQ(words[1], 0xFF00);
  EXPECT_EQ(Jiand(static_cast<int32_t>(0x80000000u | 9000000u), 0x7FFFFFFF), 9000000);
}

TEST(Radix50, Decodes) {
  char out[7] = {};
  const uint16_t abDot = 1 * 1600 + 2 * 40 + 28;
  EXPECT_EQ(Rad50(1, &abDot, out), 3);
  EXPECT_EQ(std::string(out, 3), "AB_");

  const uint16_t aBlankB[2] = {1 * 1600 + 0 * 40 + 2, 0};
  EXPECT_EQ(Rad50(2, aBlankB, out), 6);
  EXPECT_EQ(std::string(out, 6), "A_B   ");  // inner blank marked, trailing ones kept

  const uint16_t dollarDigits = 27 * 1600 + 30 * 40 + 39;
  Rad50(1, &dollarDigits, out);
  EXPECT_EQ(std::string(out, 3), "$09");

  const uint16_t high = 64000;  // first code 40
  Rad50(1, &high, out);
  EXPECT_EQ(std::string(out, 3), "_  ");

  const uint16_t leading = 0 * 1600 + 0 * 40 + 1;
  Rad50(1, &leading, out);
  EXPECT_EQ(std::string(out, 3), "__A");
}

TEST(Radix50, Encodes) {
  uint16_t lower = 0, upper = 0;
  EXPECT_EQ(Irad50(2, "ab", &lower), 0);
  EXPECT_EQ(Irad50(3, "AB ", &upper), 0);
  EXPECT_EQ(lower, upper);
  EXPECT_EQ(lower, 1 * 1600 + 2 * 40);

  uint16_t words[2];
  Irad50(4, "$.9-", words);
  EXPECT_EQ(words[0], 27 * 1600 + 28 * 40 + 39);
  EXPECT_EQ(words[1], 28 * 1600);
  Irad50(3, "A*\0", words);
  EXPECT_EQ(words[0], 1 * 1600 + 29 * 40);
  char back[3];
  Rad50(1, words, back);
  EXPECT_EQ(std::string(back, 3), "A_ ");
}

TEST(Radix50, EncodingReadsNothingPastTheCount) {
  // Exactly two characters of storage: the third character of the word is a blank.
  auto two = std::make_unique<char[]>(2);
  two[0] = 'Q';
  two[1] = 'Z';
  uint16_t word = 0xFFFF;
  Irad50(2, two.get(), &word);
  EXPECT_EQ(word, 17 * 1600 + 26 * 40);
  // A character beyond the count is not taken even where it can be read.
  Irad50(1, "QZZ", &word);
  EXPECT_EQ(word, 17 * 1600);
}

TEST(Angles, StartAndSweep) {
  EXPECT_EQ(SweepDegrees(static_cast<int32_t>(0x80000000u | 9000000u)), -25.0);
  EXPECT_EQ(AngleDegrees(-9000000), -25.0);
  EXPECT_EQ(SweepDegrees(9000000), 25.0);
  EXPECT_EQ(AngleDegrees(129600000), 360.0);
  EXPECT_DOUBLE_EQ(AngleDegrees(1), 0.000003);  // 1/360000 rounded to 6 decimals
  EXPECT_DOUBLE_EQ(AngleDegrees(45000000 + 1), 125.000003);
}

TEST(Angles, RangeWordsAreOffsetBinary) {
  EXPECT_EQ(RangeValue(0x80000000u), 0.0);
  EXPECT_EQ(RangeValue(0), -2147483648.0);
  EXPECT_EQ(RangeValue(0x80000010u), 16.0);
}

TEST(Characters, Helpers) {
  EXPECT_EQ(strlenc("abc\0def", 7), 3);
  EXPECT_EQ(strlenc("abcd", 4), 4);  // no zero byte within the capacity
  EXPECT_EQ(strlenc("", 5), 0);

  EXPECT_EQ(RoundTo(2.5, 1), 3.0);
  EXPECT_EQ(RoundTo(-2.5, 1), -3.0);
  EXPECT_EQ(RoundTo(1.25, 2), 1.5);
  EXPECT_EQ(RoundTo(-1.25, 2), -1.5);
  EXPECT_EQ(RoundTo(0.123, 10), 0.1);

  EXPECT_EQ(LastNonBlank("AB  \0", 5), 2);
  EXPECT_EQ(LastNonBlank("   ", 3), 0);
  EXPECT_EQ(LastNonBlank("A B", 3), 3);

  char text[] = "ABc D\0XY";
  LowerCase(text, 8);
  EXPECT_STREQ(text, "abc d");
  EXPECT_EQ(text[6], 'X');  // stops at the zero byte
  char limited[] = "ABCD";
  LowerCase(limited, 2);
  EXPECT_STREQ(limited, "abCD");

  char buffer[6] = "-----";
  FillChars(buffer, 'x', 3);
  EXPECT_STREQ(buffer, "xxx--");
  CopyChars(buffer, "ab", 2);
  EXPECT_STREQ(buffer, "abx--");
  CopyBytes(buffer + 3, "\0", 1);
  EXPECT_STREQ(buffer, "abx");
}
