// The machine's decoded code: sequences it runs together give what the byte code gives, also
// for other types than integers, at the integer limits and when they fail.
#include <random>
#include <string>
#include <vector>

#include "macro/tests/dnl_source_util.h"

namespace {

using dnltest::Compile;

class DecodedCode : public dnltest::Compiled {
protected:
  // Compiles and runs the program decoded and from the byte code alone, at trace levels 0
  // and 1, and expects the same status, result, messages and output; the status.
  int ExpectAlike(const std::string &source, const std::string &main) {
    int status = -99;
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
        EXPECT_EQ(Compile(source), 1) << source << "\n" << S(0);
        host.Reset();
        dnl_SetRegisterString(0, "");
        dnl_SetRegisterString(1, "");
        dnl_SetDecoding(decoding);
        int ret = -12345;
        int result = Run(main, &ret);
        dnl_SetDecoding(1);
        got[decoding] = {result, ret, S(0), S(1), host.textLines, host.statusTexts};
      }
      EXPECT_EQ(got[1].status, got[0].status) << level << ": " << main;
      EXPECT_EQ(got[1].ret, got[0].ret) << level << ": " << main;
      EXPECT_EQ(got[1].s0, got[0].s0) << level << ": " << main;
      EXPECT_EQ(got[1].s1, got[0].s1) << level << ": " << main;
      EXPECT_EQ(got[1].texts, got[0].texts) << level << ": " << main;
      EXPECT_EQ(got[1].printed, got[0].printed) << level << ": " << main;
      status = got[0].status;
    }
    return status;
  }
};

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
    ExpectAlike(source, "dd" + std::to_string(index));
  }
}

// Programs made at random (a fixed seed, so a failure can be run again): integer, double,
// string, vector and nil values through every operator, nested loops with break and continue,
// conditions, calls of the functions made before, output and runtime errors. Every loop is
// bounded and calls go only to earlier functions (from outside loops), so every program ends
// soon.
class ProgramMaker {
public:
  explicit ProgramMaker(uint32_t seed) : rng_(seed) {}

  // Three functions p_f0, p_f1, p_f2 and the entry p_main.
  std::string Make(const std::string &p) {
    prefix_ = p;
    std::string out;
    for (fn_ = 0; fn_ < 3; ++fn_)
      out += prefix_ + "_f" + std::to_string(fn_) + "(x, y; a, b, c, s, v, i, j) {\n" + Init() +
             Block(2, 0) + "  return " + Expr(2) + ";\n}\n";
    fn_ = 3;
    out += prefix_ + "_main(; a, b, c, s, v, i, j) {\n" + Init() + Block(3, 0) +
           "  return " + Expr(2) + ";\n}\n";
    return out;
  }

private:
  int Pick(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }

  std::string Init() {
    const char *inits[] = {"a = 3; b = -7; c = 11;", "a = 2.5; b = 4; c = -1;",
                           "a = 2147483646; b = 1; c = 0;", "a = 5; b = 0.5; c = \"ab\";"};
    return std::string("  ") + inits[Pick(4)] + " s = \"xy\"; v = newvector(4);\n";
  }

  std::string Var() {
    const char *vars[] = {"a", "b", "c", "a", "b", "x", "y"};
    return vars[Pick(fn_ < 3 ? 7 : 5)];
  }

  std::string Literal() {
    const char *lits[] = {"0", "1", "2", "3", "-1", "7", "100", "2147483647", "0.5", "2.25",
                          "'q'", "\"s\"", "nil", "31", "-3"};
    return lits[Pick(15)];
  }

  std::string Expr(int depth) {
    if (depth <= 0)
      return Pick(2) ? Var() : Literal();
    switch (Pick(12)) {
    case 0: return Literal();
    case 1: return Var();
    case 2: {
      const char *unary[] = {"-", "!", "~"};
      return std::string(unary[Pick(3)]) + "(" + Expr(depth - 1) + ")";
    }
    case 3: return "(" + Expr(depth - 1) + " ? " + Expr(depth - 1) + " : " + Expr(depth - 1) + ")";
    case 4: return "s[" + std::to_string(Pick(3)) + "]";
    case 5: return "v[" + std::to_string(Pick(5)) + "]";
    case 6: return "(" + Var() + " + 0.25)";
    case 7: return "sizeof(s)";
    default: {
      const char *ops[] = {"+", "-", "*", "/", "%", "&", "|", "^", "<<", ">>", "<", "<=",
                           "==", "!=", ">=", ">", "&&", "||"};
      return "(" + Expr(depth - 1) + " " + ops[Pick(18)] + " " + Expr(depth - 1) + ")";
    }
    }
  }

  std::string Statement(int depth, int loops, bool inDo) {
    const std::string pad(static_cast<size_t>(2 + 2 * loops), ' ');
    const char *counters[] = {"i", "j"};
    switch (Pick(depth > 0 ? 14 : 9)) {
    case 0: return pad + Var().substr(0, 1) + " = " + Expr(2) + ";\n";
    case 1: {
      const char *ops[] = {"+=", "-=", "*=", "/=", "&=", "|=", "^=", "<<=", ">>="};
      const char *vars[] = {"a", "b", "c"};
      return pad + vars[Pick(3)] + " " + ops[Pick(9)] + " " + Expr(1) + ";\n";
    }
    case 2: {
      const char *steps[] = {"a++;", "b--;", "++c;", "--a;"};
      return pad + steps[Pick(4)] + "\n";
    }
    case 3: return pad + "s = s + " + (Pick(2) ? "\"z\"" : "'w'") + ";\n";
    case 4: return pad + "s[" + std::to_string(Pick(4)) + "] = " + Expr(1) + ";\n";
    case 5: return pad + "v[" + std::to_string(Pick(5)) + "] = " + Expr(1) + ";\n";
    case 6: return pad + "stdout << " + Expr(1) + " << " + Expr(1) + ";\n";
    case 7:
      // A continue in a do loop goes back to the start of its body, past the condition.
      if (loops > 0 && Pick(2))
        return pad + "if (" + Expr(1) + ") " + (inDo || Pick(2) ? "break;" : "continue;") + "\n";
      return pad + "a = " + Expr(2) + ";\n";
    case 8:
      if (Pick(4) == 0)
        return pad + "return " + Expr(1) + ";\n";
      // Calls outside loops only, so that the work stays small.
      if (fn_ > 0 && loops == 0)
        return pad + "b = " + prefix_ + "_f" + std::to_string(Pick(fn_)) + "(" + Expr(1) +
               ", " + Expr(1) + ");\n";
      return pad + "b = " + Expr(1) + ";\n";
    case 9:
    case 10:
      return pad + "if (" + Expr(2) + ") {\n" + Block(depth - 1, loops, inDo) + pad +
             "} else {\n" + Block(depth - 1, loops, inDo) + pad + "}\n";
    case 11:
    case 12:
      if (loops < 2) {
        const std::string k = counters[loops];
        return pad + "for (" + k + " = 0; " + k + " < " + std::to_string(Pick(5)) + "; " + k +
               "++) {\n" + Block(depth - 1, loops + 1, false) + pad + "}\n";
      }
      return pad + "c = " + Expr(1) + ";\n";
    default:
      if (loops < 2) {
        const std::string k = counters[loops];
        return pad + k + " = 0;\n" + pad + "do {\n" + pad + "  " + k + "++;\n" +
               Block(depth - 1, loops + 1, true) + pad + "} while (" + k + " < " +
               std::to_string(1 + Pick(4)) + ");\n";
      }
      return pad + "c = " + Expr(1) + ";\n";
    }
  }

  std::string Block(int depth, int loops, bool inDo = false) {
    std::string out;
    for (int n = 1 + Pick(4); n > 0; --n)
      out += Statement(depth, loops, inDo);
    return out;
  }

  std::mt19937 rng_;
  std::string prefix_;
  int fn_ = 0;
};

TEST_F(DecodedCode, GeneratedProgramsRunAlike) {
  ProgramMaker maker(20261216);
  int finished = 0, stopped = 0;
  for (int k = 0; k < 500; ++k) {
    const std::string prefix = "gen" + std::to_string(k);
    const std::string source = maker.Make(prefix);
    const int status = ExpectAlike(source, prefix + "_main");
    finished += status == 0;
    stopped += status == -1;
    if (HasFailure()) {
      ADD_FAILURE() << "program " << k << ":\n" << source;
      break;
    }
  }
  // Both ways out are well represented.
  EXPECT_GT(finished, 100);
  EXPECT_GT(stopped, 100);
}

// Calls of the decoded code return straight to their callers unless the frame went some
// other way: a return run from the byte code, a send's frame made where a returned call's
// frame was, a start resumed after a host request.
TEST_F(DecodedCode, CallsReturnToTheirCallersWhicheverWayTheirFramesGo) {
  struct Case {
    const char *main;
    const char *source;
    int expected;
  };
  const Case cases[] = {
      // qlTwice(1) decodes qlTwice; 1.5 + 1.5 then returns from the byte code, and Get's
      // frame lies where that call's was (a stale return would give 56).
      {"qlSend",
       "class QlBox { v; } QlBox::QlBox() { v = 5; return this; } QlBox::Get() { return v + 0; } "
       "qlTwice(a) { return a + a; }\n"
       "qlSend(; b, x, y) { b = new QlBox(); x = qlTwice(1); x = qlTwice(1.5); y = b->Get(); "
       "return (x == 3) * 1000 + y * 10 + qlTwice(3); }",
       1056},
      // Every level but the last returns a double from the byte code: 2 * 210.5 == 421.
      {"qlHalfMain",
       "qlHalf(n) { if (n < 1) return 0.5; return qlHalf(n - 1) + n; } "
       "qlHalfMain() { return (qlHalf(20) * 2 == 421) * 7 + qlTwice(2); }",
       11},
      // Integer and double levels taking turns, then the integer recursion after it.
      {"qlTurnMain",
       "qlTurn(n) { if (n < 1) return 0; if (n % 2) return qlTurn(n - 1) + 1.0; "
       "return qlTurn(n - 1) + 1; } "
       "qlSum(n) { if (n < 1) return 0; return qlSum(n - 1) + n; } "
       "qlTurnMain() { return (qlTurn(9) == 9) * 100 + qlSum(10); }",
       155},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(ExpectAlike(c.source, c.main), 0) << c.main;
    for (int level : {0, 1, 2}) {
      dnl_SetDebugLevel(level);
      EXPECT_EQ(Result(c.source, c.main), c.expected) << "level " << level << ": " << c.main;
    }
  }
}

// A call site keeps the function it called last: it still calls whatever function it is
// given, and a function compiled again runs its new body from a caller that ran the old one.
TEST_F(DecodedCode, ACallSiteCallsTheFunctionItIsGivenEachTime) {
  const char *turns =
      "qcAdd(n) { return n + 1; } qcTen(n) { return n * 10; } "
      "qcTurnMain(; k, f, t) { t = 0; for (k = 1; k <= 4; k++) { if (k % 2) f = qcAdd; "
      "else f = qcTen; t = t * 100 + f(k); } return t; }";
  EXPECT_EQ(ExpectAlike(turns, "qcTurnMain"), 0);
  EXPECT_EQ(Result(turns, "qcTurnMain"), 2200440);
  // The third function given is nil: the call site reports it as the byte code does.
  const char *toNil =
      "qcNilMain(; k, f, t) { t = 0; for (k = 1; k <= 3; k++) { f = qcAdd; if (k == 3) "
      "f = nil; t += f(k); } return t; }";
  EXPECT_EQ(ExpectAlike(std::string(turns) + toNil, "qcNilMain"), -1);
  EXPECT_EQ(S(0).rfind("**Syntax Error: Call to non-procedure", 0), 0u) << S(0);

  for (int level : {0, 1}) {
    dnl_SetDebugLevel(level);
    EXPECT_EQ(Result("qcBody(n) { return n + 1; } "
                     "qcCaller(; k, t) { t = 0; for (k = 0; k < 3; k++) t += qcBody(k); "
                     "return t; }",
                     "qcCaller"),
              6)
        << level;
    EXPECT_EQ(Result("qcBody(n) { return n * 100; }", "qcCaller"), 300) << level;
  }
}

// ask(x) asks the host with request 300 + x; the answer becomes the call's value.
void AskHost(int n, int *request) {
  *request = 300 + dnl_ArgCell(0).v.i;
  dnl_ReturnNil(n);
}

TEST_F(DecodedCode, ReturnsAfterAResumedHostRequestReachTheirCallers) {
  dnl_RegisterHostBuiltin("qlAsk", AskHost);
  ASSERT_EQ(Compile("qlAskR(n) { if (n < 1) return qlAsk(n + 4); return qlAskR(n - 1) + n; } "
                    "qlAskSum(n) { if (n < 1) return 0; return qlAskSum(n - 1) + n; } "
                    "qlAskMain() { return qlAskR(10) * 2 + qlAskSum(5); }"),
            1);
  dnl_SetDebugLevel(0);
  for (int decoding : {1, 0}) {
    dnl_SetDecoding(decoding);
    DnlMacro *macro = Make("qlAskMain");
    int ret = 0;
    // Ten calls down the request stops the run; the answer 7 goes back up all ten:
    // (7 + 55) * 2 + 15.
    EXPECT_EQ(dnl_Interpret(1, 0, macro, &ret), 304) << decoding;
    EXPECT_EQ(dnl_Interpret(0, 7, macro, &ret), 0) << decoding;
    EXPECT_EQ(ret, 139) << decoding;
    dnl_SetDecoding(1);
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
