// String utilities and validity checks.
#include <cmath>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "core/runtime/chk.h"
#include "core/runtime/str.h"

namespace {

// A star takes any run of characters, even an empty one, a question mark takes exactly one, and
// case counts. For "*AB" on "AAB" the star first takes nothing, fails at the second A, then takes
// one A and matches.
TEST(Wildcard, MatchesLikeAnOrdinaryBacktrackingWildcard) {
  struct Case {
    const char *pattern, *text;
    int match;
  } cases[] = {
      {"A*C", "ABBC", 1}, {"*?", "AB", 1},    {"A?", "A", 0},     {"*", "", 1},
      {"", "", 1},        {"", "A", 0},       {"?", "", 0},       {"*?", "", 0},
      {"a*", "A", 0},     {"A*B*C", "AXBXBC", 1}, {"*B", "ABAB", 1}, {"*AB", "AAB", 1},
      {"A*?C", "AC", 0},  {"A*?C", "AXC", 1}, {"**", "X", 1},     {"?*?", "XY", 1},
      {"L*1?", "L-10", 1}, {"L*1?", "L-1", 0}, {"\xe9*", "\xe9t\xe9", 1},
  };
  for (const Case &c : cases)
    EXPECT_EQ(str_WildcardMatch(c.pattern, c.text), c.match) << c.pattern << " / " << c.text;

  std::string longest(126, '*');
  EXPECT_EQ(str_WildcardMatch(longest.c_str(), "anything"), 1);
  // A pattern of 127 characters is over the limit and counts as no match, although 127 stars would
  // otherwise match any text.
  std::string tooLong(127, '*');
  EXPECT_EQ(str_WildcardMatch(tooLong.c_str(), "anything"), 0);
  std::string many = std::string(60, 'a');
  // Five a's can be placed among 60 in about 5.5 million ways, all of them failing for lack of a
  // b, so a matcher that retried every star would be slow here.
  EXPECT_EQ(str_WildcardMatch("*a*a*a*a*a*b", many.c_str()), 0); // no blow-up either
}

// The arguments after the value are the number of decimals and a flag that strips trailing zeros.
// Beyond a limit between 1e17 and 2e17 the output turns to exponent form with six decimals,
// whatever number was asked for.
TEST(Strings, FormatNumberAndStripZeros) {
  char out[64];
  str_FormatNumber(2e17, 3, 0, out, sizeof out);
  EXPECT_STREQ(out, "2.000000E+17");
  str_FormatNumber(-2e17, 3, 0, out, sizeof out);
  EXPECT_STREQ(out, "-2.000000E+17");
  str_FormatNumber(std::nan(""), 3, 0, out, sizeof out);
  EXPECT_NE(std::strstr(out, "NAN"), nullptr);
  str_FormatNumber(1.5, 3, 1, out, sizeof out);
  EXPECT_STREQ(out, "1.5");
  str_FormatNumber(1.5, 3, 0, out, sizeof out);
  EXPECT_STREQ(out, "1.500");
  str_FormatNumber(1e17, 2, 1, out, sizeof out);
  EXPECT_STREQ(out, "100000000000000000");
  // Four bytes hold three characters and the terminator, so the text is cut to "123" instead of
  // running over.
  char small[4];
  str_FormatNumber(123456.0, 2, 0, small, sizeof small);
  EXPECT_STREQ(small, "123");

  // Zeros are removed only behind a decimal point, so "1200" stays whole, and the point goes too
  // when nothing follows it.
  struct Case {
    const char *in, *out;
  } cases[] = {{"12.500", "12.5"}, {"12.000", "12"}, {"1200", "1200"}, {"0.0", "0"},
               {".50", ".5"}};
  for (const Case &c : cases) {
    char text[16];
    std::strcpy(text, c.in);
    str_StripZeros(text);
    EXPECT_STREQ(text, c.out) << c.in;
  }
}

TEST(Strings, CompareFindAndReplace) {
  // A result of 1 means equal, the reverse of strcmp. The third argument limits the compared
  // length, with 0 for the whole text, and the fourth ignores case.
  EXPECT_EQ(str_Compare("Layer", "LAYER", 0, 1), 1);
  EXPECT_EQ(str_Compare("Layer", "LAYER", 0, 0), 0);
  EXPECT_EQ(str_Compare("LayerA", "layerB", 5, 1), 1);
  EXPECT_EQ(str_Compare("LayerA", "layerB", 6, 1), 0);
  EXPECT_EQ(str_IndexOfChar("a=b", '='), 1);
  EXPECT_EQ(str_IndexOfChar("ab", '='), -1);
  EXPECT_EQ(str_Find("find the needle", "needle"), 9);
  EXPECT_EQ(str_Find("hay", "needle"), -1);

  char text[16] = "a {VAL} b";
  EXPECT_EQ(str_ReplaceFirst(text, sizeof text, "{VAL}", "12.5"), 2);
  EXPECT_STREQ(text, "a 12.5 b");
  // The result would need 8 - 4 + 18 = 22 characters, too many for 16 bytes, so the call returns
  // -1 and leaves the text untouched.
  EXPECT_EQ(str_ReplaceFirst(text, sizeof text, "12.5", "a much longer text"), -1);
  EXPECT_STREQ(text, "a 12.5 b");
  EXPECT_EQ(str_ReplaceFirst(text, sizeof text, "zz", "y"), -1);
}

TEST(Strings, ParseNumbers) {
  // The value is stored even when the text is invalid. A zero result is valid for an empty or
  // plain zero text, but not for "abc" or "-0".
  struct DoubleCase {
    const char *text;
    int valid;
    double value;
  } doubles[] = {{"1.5", 1, 1.5}, {"", 1, 0}, {" 0.00 ", 1, 0}, {"abc", 0, 0},
                 {"-0", 0, 0},    {"12abc", 1, 12}, {"1e3", 1, 1000}};
  for (const DoubleCase &c : doubles) {
    double v = -1;
    EXPECT_EQ(str_ParseDouble(c.text, &v), c.valid) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
  // Integers are stricter than doubles: "4a" is invalid though 4 is stored, while "12abc" passes
  // as a double. A number too large is clamped to 2147483647 and still counts as valid.
  struct IntCase {
    const char *text;
    int valid;
    int value;
  } ints[] = {{"42", 1, 42}, {"-42", 1, -42}, {" 7 ", 1, 7}, {"--1", 0, 0},
              {"4a", 0, 4},  {"1.5", 0, 1},   {"", 1, 0},    {"99999999999", 1, 2147483647}};
  for (const IntCase &c : ints) {
    int v = -1;
    EXPECT_EQ(str_ParseInt(c.text, &v), c.valid) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
  EXPECT_EQ(str_IsZeroText(" 0.0"), 1);
  EXPECT_EQ(str_IsZeroText("0.01"), 0);
}

TEST(Strings, InPlaceEditsAndThe128CharacterLimit) {
  char text[200] = "  padded text  ";
  EXPECT_EQ(str_Trim(text), 11);
  EXPECT_STREQ(text, "padded text");
  std::strcpy(text, "line\r");
  str_StripCR(text);
  EXPECT_STREQ(text, "line");
  str_StripCR(text);
  EXPECT_STREQ(text, "line");

  std::strcpy(text, "a b c");
  str_PadBlanks(text, '_');
  EXPECT_STREQ(text, "a_b_c");
  str_ReplaceChar(text, '_', '-');
  EXPECT_STREQ(text, "a-b-c");
  std::strcpy(text, "N12-E3.5");
  str_KeepChars(text, "0123456789.");
  EXPECT_STREQ(text, "123.5");

  // At 128 characters both edits leave the text alone; otherwise keeping only "y" would empty it.
  // One character less and the blank at index 126 is replaced.
  std::string long128 = std::string(127, 'x') + ' ';
  std::strcpy(text, long128.c_str());
  str_PadBlanks(text, '_');
  str_KeepChars(text, "y");
  EXPECT_EQ(std::string(text), long128);
  std::string short127 = std::string(126, 'x') + ' ';
  std::strcpy(text, short127.c_str());
  str_PadBlanks(text, '_');
  EXPECT_EQ(text[126], '_');

  char source[40], destination[40];
  for (int i = 0; i < 40; ++i) {
    // The source holds 1 to 40 with no zero byte, so the copy has to stop by count. Byte 32 of the
    // destination staying 0 proves that it does.
    source[i] = static_cast<char>(i + 1);
    destination[i] = 0;
  }
  str_Copy32(source, destination);
  EXPECT_EQ(std::memcmp(source, destination, 32), 0);
  EXPECT_EQ(destination[32], 0);
}

// The limits are inclusive: 0 to 256 for a color index, 16 characters for a short name, 255 for a
// path name and 65535 for the 16-bit value. A null name is refused.
TEST(Checks, Ranges) {
  EXPECT_EQ(chk_IsColorIndex(0), 1);
  EXPECT_EQ(chk_IsColorIndex(256), 1);
  EXPECT_EQ(chk_IsColorIndex(257), 0);
  EXPECT_EQ(chk_IsColorIndex(-1), 0);
  EXPECT_EQ(chk_IsShortName("SIXTEEN-CHARS-XX"), 1);
  EXPECT_EQ(chk_IsShortName("SEVENTEEN-CHARS-X"), 0);
  EXPECT_EQ(chk_IsShortName(nullptr), 0);
  EXPECT_EQ(chk_IsPathName(std::string(255, 'p').c_str()), 1);
  EXPECT_EQ(chk_IsPathName(std::string(256, 'p').c_str()), 0);
  EXPECT_EQ(chk_IsUInt16(65535), 1);
  EXPECT_EQ(chk_IsUInt16(65536), 0);
  EXPECT_EQ(chk_IsUInt16(-1), 0);
}

} // namespace
