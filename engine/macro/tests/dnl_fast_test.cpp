// The machine's decoded code: sequences it runs together give what the byte code gives, also
// for other types than integers, at the integer limits and when they fail.
#include <string>
#include <vector>

#include "macro/tests/dnl_source_util.h"

namespace {

using dnltest::Compile;

class DecodedCode : public dnltest::Compiled {};

TEST_F(DecodedCode, SequencesGiveTheByteCodeResultsAtBothTraceLevels) {
  struct Case {
    const char *main;
    const char *source;
    int expected;
  };
  const Case cases[] = {
      // n += 1.5 and n == 4.0 on a double, the counter of a loop counted down.
      {"qDblAdd", "qDblAdd(; n) { n = 1; n += 1.5; n += 1.5; if (n == 4.0) return 7; return 8; }",
       7},
      {"qDec", "qDec(; i, n) { n = 0; for (i = 10; i > 0; i--) n += i; return n; }", 55},
      // s + "c" and s += 'd' on a string.
      {"qStr", "qStr(; s) { s = \"ab\"; s = s + \"c\"; s += 'd'; return s[2] * 1000 + s[3]; }",
       99100},
      // 32-bit wrap-around through += and ++.
      {"qWrap", "qWrap(; x, y) { x = 2147483647; x += 1; y = 2147483647; y++; "
                "return (x == y) * 10 + (x < 0); }",
       11},
      // Division and remainder by 0 give 0, by -1 the remainder is 0; C's sign of %.
      {"qDiv", "qDiv(; x) { x = 7; return x / 2 * 10000 + x / 0 * 1000 + x % 0 * 100 + "
               "x % -1 * 10 + -7 % 3; }",
       29999},
      {"qCmp", "qCmp(; i) { i = 3; if (i < 3.5) return 1; return 2; }", 1},
      {"qArgMain", "qArg(a, b) { if (a > 2) return a - 1; return b + 2; } "
                   "qArgMain() { return qArg(5, 0) * 100 + qArg(1, 7); }",
       409},
      // Arithmetic shift right; the shift count is taken modulo 32.
      {"qShift", "qShift(; x) { x = -8; return (x >> 1) * 100 + (1 << 33); }", -398},
      // Strings made by callees are handed back through every return.
      {"qRepMain", "qRep(n) { if (n < 1) return \"\"; return qRep(n - 1) + \"x\"; } "
                   "qRepMain(; s) { s = qRep(50); return s[49] * 100 + (s[0] == 'x'); }",
       12001},
  };
  for (int level : {0, 1}) {
    dnl_SetDebugLevel(level);
    for (const Case &c : cases)
      EXPECT_EQ(Result(c.source, c.main), c.expected) << "level " << level << ": " << c.source;
  }
}

TEST_F(DecodedCode, FailuresInsideASequenceAreTheByteCodeFailures) {
  struct Case {
    const char *main;
    const char *source;
    int expectedTag;
    int gotTag;
    const char *message;
  };
  const Case cases[] = {
      // i++ on a double in a loop header.
      {"qDblLoop", "qDblLoop(; i, n) { n = 0; for (i = 0.5; i < 3; i++) n += 1; return n; }",
       kDnlInteger, kDnlDouble, "Bad argument type: Line:0 0"},
      // nil compared with an integer constant and the branch on it.
      {"qNil", "qNil(; x) { if (x < 1) return 1; return 2; }", kDnlDouble, kDnlNil,
       "Bad argument type: Line:0 1"},
      // A string plus a double.
      {"qStrDbl", "qStrDbl(; s) { s = \"a\"; s = s - 1.5; return 0; }", kDnlDouble, kDnlString,
       "Bad argument type: Line:0 1"},
  };
  dnl_SetDebugLevel(0);
  for (const Case &c : cases) {
    host.Reset();
    int ret = 0;
    EXPECT_EQ(CompileAndRun(c.source, c.main, &ret), -1) << c.source;
    EXPECT_EQ(S(0), std::string("**Syntax Error: ") + c.message) << c.source;
    ASSERT_GE(host.textLines.size(), 2u) << c.source;
    EXPECT_EQ(host.textLines[host.textLines.size() - 2],
              std::string("Expected ") + dnl_TypeName(c.expectedTag) + ": Got " +
                  dnl_TypeName(c.gotTag))
        << c.source;
  }
}

TEST_F(DecodedCode, LineMarkersTakenWithStoresKeepTheirPlace) {
  // Each statement's marker holds its line plus one and is run after the statement: the
  // failing statement on line 4 reports the marker of line 3.
  const char *source = "qLines(; a, b) {\n  a = 1;\n  b = 2;\n  a = a - \"x\";\n}\n";
  dnl_SetDebugLevel(1);
  int ret = 0;
  EXPECT_EQ(CompileAndRun(source, "qLines", &ret), -1);
  EXPECT_EQ(S(0), "**Syntax Error: Bad argument type: Line:4 0");

  // At level 2 every marker run is shown, in order, also those taken with a store.
  const char *shown = "qShown(; a, i) {\n  a = 1;\n  for (i = 0; i < 2; i++)\n    a += i;\n"
                      "  return a;\n}\n";
  ASSERT_EQ(Compile(shown), 1);
  dnl_SetDebugLevel(2);
  host.Reset();
  EXPECT_EQ(Run("qShown", &ret), 0);
  EXPECT_EQ(ret, 2);
  std::vector<std::string> lines;
  for (const std::string &text : host.textLines)
    if (text.rfind("Line: ", 0) == 0)
      lines.push_back(text);
  EXPECT_EQ(lines, (std::vector<std::string>{"Line: 3", "Line: 5", "Line: 5", "Line: 5"}));
}

TEST_F(DecodedCode, DeepRecursionThroughCompiledCallsOverflowsTheStack) {
  dnl_SetDebugLevel(0);
  int ret = 0;
  EXPECT_EQ(CompileAndRun("qDeep(n) { return qDeep(n + 1); } qDeepMain() { return qDeep(0); }",
                          "qDeepMain", &ret),
            -1);
  EXPECT_EQ(S(0), "**Syntax Error: Stack overflow. 00");
}

} // namespace
