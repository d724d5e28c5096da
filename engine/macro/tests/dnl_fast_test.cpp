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
      {"qWrap",
       "qWrap(; x, y) { x = 2147483647; x += 1; y = 2147483647; y++; "
       "return (x == y) * 10 + (x < 0); }",
       11},
      // Division and remainder by 0 give 0, by -1 the remainder is 0; C's sign of %.
      {"qDiv",
       "qDiv(; x) { x = 7; return x / 2 * 10000 + x / 0 * 1000 + x % 0 * 100 + "
       "x % -1 * 10 + -7 % 3; }",
       29999},
      {"qCmp", "qCmp(; i) { i = 3; if (i < 3.5) return 1; return 2; }", 1},
      {"qArgMain",
       "qArg(a, b) { if (a > 2) return a - 1; return b + 2; } "
       "qArgMain() { return qArg(5, 0) * 100 + qArg(1, 7); }",
       409},
      // Arithmetic shift right; the shift count is taken modulo 32.
      {"qShift", "qShift(; x) { x = -8; return (x >> 1) * 100 + (1 << 33); }", -398},
      // Strings made by callees are handed back through every return.
      {"qRepMain",
       "qRep(n) { if (n < 1) return \"\"; return qRep(n - 1) + \"x\"; } "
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
    EXPECT_EQ(host.textLines[host.textLines.size() - 2], std::string("Expected ") +
                                                             dnl_TypeName(c.expectedTag) +
                                                             ": Got " + dnl_TypeName(c.gotTag))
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

// Every program gives the same status, result, messages and output from its decoded form
// as from the byte code alone, at both trace levels.
TEST_F(DecodedCode, ProgramsRunAlikeDecodedAndFromTheByteCode) {
  const char *sources[] = {
      "dd1(; i, t) { t = 0; for (i = 1; i <= 100; i++) t += i * i; return t; }",
      "dd2f(n) { if (n < 2) return 1; return n * dd2f(n - 1); } dd2() { return dd2f(12); }",
      "dd3(; i, t) { i = 0; t = 0; while (i < 50) { i++; if (i % 3 == 0) continue; "
      "if (i > 40) break; t += i; } return t; }",
      "dd4(; i) { i = 0; do { i += 7; if (i == 14) continue; } while (i < 100); return i; }",
      "dd5(; s, i, n) { s = \"\"; for (i = 0; i < 30; i++) s = s + \"ab\"; s[3] = 'z'; s[4]++; "
      "s += 'q'; n = 'a' + \"bc\"; return s[3] * 1000000 + s[4] * 1000 + s[60] + n[0]; }",
      "dd6(; x, y) { x = 7.5; y = x / 0; x = x * 2 - 1; if (x > 13.9) return 1; return 2; }",
      "class DdPoint { px, py; } DdPoint::DdPoint(a, b) { px = a; py = b; return this; } "
      "DdPoint::Sum() { return px + py; } DdPoint::Add(d) { px += d; py -= d; return this; } "
      "dd7(; p) { p = new DdPoint(3, 4); p->Add(10); return p->Sum() * 100 + p->Add(1)->Sum(); }",
      "dd8g(n) { ddGlobal8 = \"x\"; ddGlobal8 = ddGlobal8 + n; return 0; } "
      "dd8() { dd8g('y'); return ddGlobal8[1]; }",
      "dd9r(n) { if (n < 1) return \"\"; return dd9r(n - 1) + \"ab\"; } "
      "dd9(; s) { s = dd9r(40); return s[79] * 100 + s[0]; }",
      "dd10() { return ddNothing10(1, 2); }",
      "dd11f(a, b) { return b; } dd11() { return dd11f(1); }",
      "dd12(; s) { s = \"abc\"; s++; return 0; }",
      "dd13(; s) { s = \"abc\"; return s - 1; }",
      "dd14(; s) { s = \"abc\"; return s[3]; }",
      "dd15f(n) { return dd15f(n + 1) + 1; } dd15() { return dd15f(0); }",
      "dd16(; x) { x = -2147483647 - 1; return (x / -1) + (x % -1) + (x >> 31) + (1 << 31) + "
      "(x - 1) + (-x) + ~x; }",
      "dd17(; s) { s = \"q\"; return -s; }",
      "dd18(; d) { d = 2.5; return ~d; }",
      "dd19(; i, n) { n = 5; for (i = 0; ; i = i + 1) { n = n - 1; if (n == 0) break; } "
      "return i * 10 + !n + !0.0 + !\"\"; }",
      "dd20(; a, b) { a = 3; b = 0; return (a > 2 ? a && b : 9) * 10 + (b || a) + (0 ? 1 : 2); }",
      "dd21(; i, j, k, t) { t = 0; for (i = 0; i < 5; i++) for (j = 0; j < 5; j++) { "
      "for (k = 0; k < 5; k++) { if (k > j) break; t += i * j - k; } if (j > i) break; } "
      "return t; }",
      "dd22(; i) { for (i = 0; i < 3; i++) stdout << i << 0.5 * i; return i; }",
      "dd23f(a) { a++; ++a; a--; a += 10; return a; } dd23() { return dd23f(5); }",
      "dd24(; x) { x = 2147483647; x++; x += 2147483647; return x; }",
      "dd25(; i, x) { x = 0; for (i = 0.0; i < 5; i += 1) x += i; return x > 9.9; }",
      "dd26(; s, i) { s = \"aaaa\"; for (i = 0; i < 4; i++) s[i] += i; return s[0] + s[1] * 10 + "
      "s[2] * 100 + s[3] * 1000; }",
      "dd27(; x) { x = nil; if (x) return 1; return x == nil; }",
      "dd28(; i, t) { t = 0; for (i = 10; i > 0; i -= 3) t = t * 10 + i; return t; }",
      // Members read and stored, with integers and with strings, and through a call that
      // has no object for `this`.
      "class DdAcc { total, name; } DdAcc::DdAcc() { total = 0; name = \"n\"; return this; } "
      "DdAcc::Add(v) { total += v; name = name + \"x\"; return total; } "
      "DdAcc::Len() { return name[20]; } "
      "dd29(; a, i) { a = new DdAcc(); for (i = 0; i < 20; i++) a->Add(i); "
      "return a->Add(0) * 1000 + a->Len(); }",
      "dd30() { return DdAcc::Add(5); }",
  };
  int index = 0;
  for (const char *source : sources) {
    ++index;
    std::string main = "dd" + std::to_string(index);
    for (int level : {0, 1}) {
      struct Outcome {
        int status;
        int ret;
        std::string s0;
        std::string s1;
        std::vector<std::string> texts;
        std::vector<std::string> printed;
      };
      Outcome got[2];
      for (int decoding : {1, 0}) {
        dnl_SetDebugLevel(level);
        dnl_SetCurrentLine(0);
        ASSERT_EQ(Compile(source), 1) << source << "\n" << S(0);
        host.Reset();
        dnl_SetRegisterString(0, "");
        dnl_SetRegisterString(1, "");
        dnl_SetDecoding(decoding);
        int ret = -12345;
        int status = Run(main, &ret);
        dnl_SetDecoding(1);
        got[decoding] = {status, ret, S(0), S(1), host.textLines, host.statusTexts};
      }
      EXPECT_EQ(got[1].status, got[0].status) << level << ": " << source;
      EXPECT_EQ(got[1].ret, got[0].ret) << level << ": " << source;
      EXPECT_EQ(got[1].s0, got[0].s0) << level << ": " << source;
      EXPECT_EQ(got[1].s1, got[0].s1) << level << ": " << source;
      EXPECT_EQ(got[1].texts, got[0].texts) << level << ": " << source;
      EXPECT_EQ(got[1].printed, got[0].printed) << level << ": " << source;
    }
  }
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
