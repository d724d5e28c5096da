/*
 * Checks the regular-expression engine and the translation of file masks into its patterns. Search
 * folds compile, run and release into one string, and Convert does the same for a mask conversion,
 * so tests can be tables of input and expected answer. MaskMatches chains both halves: the mask
 * becomes a pattern, which is then compiled and run against a name. Other tests call the engine
 * directly for error codes, long input and failing allocations.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "regex/regex.h"
#include "suite_testing/failing_alloc.h"

namespace {

// Answers the match as [start, end) or "none".
std::string Search(const char* pattern, const char* text, int flags = 0) {
  RegExp expr{};
  if (RegComp(&expr, pattern, flags) != REGX_OK)
    return "bad";
  // Two slots are passed although the patterns have no groups; the second must come back with
  // start -1.
  RegMatch m[2];
  int rc = RegExec(&expr, text, 2, m, 0);
  // Released before the result is looked at, so the "none" return does not leak the program.
  RegFree(&expr);
  if (rc != REGX_OK)
    return "none";
  EXPECT_EQ(m[1].start, -1);
  return std::to_string(m[0].start) + "," + std::to_string(m[0].end);
}

std::string Convert(const char* mask, int size = 128) {
  char out[300];
  std::memset(out, 'z', sizeof out);
  // Starts at a value other than 0, so the check below proves that the conversion wrote it.
  int inverted = 7;
  const char* stop = Mask2RegExp(mask, out, size, 0, &inverted);
  EXPECT_EQ(inverted, 0);
  if (stop != mask + std::strlen(mask))
    return "stopped at " + std::to_string(stop - mask) + ": " + out;
  return out;
}

bool MaskMatches(const char* mask, const char* name, int flags = REGX_IGNORECASE) {
  char out[256];
  EXPECT_EQ(*Mask2RegExp(mask, out, sizeof out, 0, nullptr), '\0');
  RegExp expr{};
  EXPECT_EQ(RegComp(&expr, out, flags), REGX_OK);
  RegMatch m;
  bool hit = RegExec(&expr, name, 1, &m, 0) == REGX_OK;
  RegFree(&expr);
  return hit;
}

}  // namespace

// An earlier start beats a longer match: "a*" on "bbb" gives the empty match 0,0, while "b.*d" on
// "abcdcd" runs on to the last d and gives 1,6.
TEST(Regex, SearchFindsLeftmostLongest) {
  struct Case {
    const char* pattern;
    const char* text;
    const char* expect;
  } cases[] = {
      // the packed-line splitter's pattern: a blank, a label and "="
      {" [0-9][0-9]*=", "5=100 4=TREE 37=10.5", "5,8"},
      {" [0-9][0-9]*=", "4=TREE 37=10.5", "6,10"},
      {" [0-9][0-9]*=", "37=10.5", "none"},
      {" [0-9][0-9]*=", "0=note x= 5", "none"},
      {"a*", "bbb", "0,0"},
      {"a*ab", "xaaab", "1,5"},
      {"b.*d", "abcdcd", "1,6"},
      {"^ab", "cab", "none"},
      {"^ab", "abab", "0,2"},
      {"ab$", "abab", "2,4"},
      {"a$b", "a$b", "0,3"},  // "$" inside is literal
      {"*a", "x*a", "1,3"},   // leading "*" is literal
      {"[]x]*", "]x]y", "0,3"},
      {"[^0-9]", "12a", "2,3"},
      {"\\.", "a.b", "1,2"},
      {"\\*", "a*b", "1,2"},
      {"", "abc", "0,0"},
      {"^$", "", "0,0"},
      {"^$", "x", "none"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Search(c.pattern, c.text), c.expect) << c.pattern << " in " << c.text;
}

TEST(Regex, IgnoreCaseFlagCoversLettersSetsAndRanges) {
  EXPECT_EQ(Search("abc", "xABC"), "none");
  EXPECT_EQ(Search("abc", "xABC", REGX_IGNORECASE), "1,4");
  EXPECT_EQ(Search("[a-c]*", "BcA", REGX_IGNORECASE), "0,3");
  // With case ignored the negated set shuts out "A" as well as "a", so the match is the "b" at 1.
  EXPECT_EQ(Search("[^a]", "Ab", REGX_IGNORECASE), "1,2");
}

TEST(Regex, CompileErrorsAndMissingArguments) {
  RegExp expr{};
  EXPECT_EQ(RegComp(&expr, "[abc", 0), REGX_BADBRACKET);
  EXPECT_EQ(expr.program, nullptr);
  EXPECT_EQ(RegComp(&expr, "ab\\", 0), REGX_BADESCAPE);
  EXPECT_EQ(RegComp(&expr, nullptr, 0), REGX_BADARGS);
  EXPECT_EQ(RegComp(nullptr, "a", 0), REGX_BADARGS);
  RegMatch m;
  EXPECT_EQ(RegExec(&expr, "a", 1, &m, 0), REGX_BADARGS);  // never compiled
  RegFree(&expr);
  RegFree(nullptr);
}

TEST(Regex, LongTextsRunWithoutBacktracking) {
  // Without a "b" in the text, an engine that tries every split of the letters among the five
  // starred parts would not finish in any useful time.
  std::string text(200000, 'a');
  EXPECT_EQ(Search("a*a*a*a*a*b", text.c_str()), "none");
}

TEST(Regex, CompileSurvivesAllocationFailure) {
  suite::testing::ForEachFailingAllocation([] {
    RegExp expr{};
    int rc = RegComp(&expr, "ab*[0-9]", 0);
    if (rc == REGX_OK) {
      RegMatch m;
      int hit = RegExec(&expr, "xab12", 1, &m, 0);
      // The compile may succeed and the run still need memory, so REGX_NOMEMORY is accepted; an
      // answer of no match is not.
      EXPECT_TRUE(hit == REGX_OK || hit == REGX_NOMEMORY);
      RegFree(&expr);
    } else {
      EXPECT_EQ(rc, REGX_NOMEMORY);
      EXPECT_EQ(expr.program, nullptr);
    }
  });
}

TEST(Mask2RegExp, StarQuestionAndLiteralDots) {
  EXPECT_EQ(Convert("*.ZNF"), "^.*\\.ZNF$");
  EXPECT_EQ(Convert("A?C"), "^A.C$");
  EXPECT_EQ(Convert(""), "^$");
  EXPECT_EQ(Convert("a[1]$^\\"), "^a\\[1\\]\\$\\^\\\\$");
}

TEST(Mask2RegExp, StopsWhereTheBufferRunsOut) {
  // "^" + ".*" + "\." needs 5 characters; "$" and the terminator 2 more.
  EXPECT_EQ(Convert("*.ZNF", 7), "stopped at 2: ^.*\\.$");
  EXPECT_EQ(Convert("*.ZNF", 10), "^.*\\.ZNF$");
  // One less than the whole pattern needs: "F" no longer fits beside "$" and the terminator, so
  // the conversion stops at mask offset 4.
  EXPECT_EQ(Convert("*.ZNF", 9), "stopped at 4: ^.*\\.ZN$");
  // Even "^$" with its terminator takes 3 characters, so a size of 2 gives an empty text.
  EXPECT_EQ(Convert("ab", 2), "stopped at 0: ");
}

TEST(Mask2RegExp, MasksMatchWholeNames) {
  struct Case {
    const char* mask;
    const char* name;
    bool hit;
  } cases[] = {
      {"*.ZNF", "X.ZNF", true},    {"*.ZNF", "x.znf", true},     {"*.ZNF", "XZNF", false},
      {"*.ZNF", "X.ZNF.BAK", false}, {"*", "", true},            {"*", ".", true},
      {"?", "", false},            {"?", "A", true},             {"1*", "15", true},
      {"1*", "21", false},         {"TR*", "TREE", true},        {"*.*", "README", false},
      {"a.b", "axb", false},       {"DATA?.JOB", "DATA1.JOB", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MaskMatches(c.mask, c.name), c.hit) << c.mask << " / " << c.name;
  EXPECT_FALSE(MaskMatches("TR*", "tree", 0));  // case kept when asked
}
