// The compiler: code shapes, statements, classes, name resolution and compile errors.
#include <string>
#include <vector>

#include "core/runtime/ini.h"
#include "macro/tests/dnl_source_util.h"

namespace {

using dnltest::Compile;

// Compiles macro source and checks one of three things: the value it gives when run, the exact
// bytes generated, or the error report. Compile returns 1 or 0, and after a failure S(0) holds the
// message with the source line and S(1) the caret line. Result compiles and then runs the named
// function; definitions stay for the rest of the test, so a later step can call or replace what an
// earlier one compiled. The debug level changes the generated code, so tests that compare bytes
// set it before compiling.
class Compiler : public dnltest::Compiled {};

// Several results differ from C. && and || give the deciding operand, so 0 || 5 is 5 and 3 && 4 is
// 4. The double 0.0 counts as true. A for loop with an empty test doesn't run its body at all, so
// cForNoTest gives 0. A function that ends without a return gives a value that counts as false.
TEST_F(Compiler, ProgramsGiveTheirKnownResults) {
  struct Case {
    const char *name;
    const char *source;
    int expected;
  };
  // Many cases pack several results into decimal places or bits, so a wrong number shows which
  // part failed. cRel is 1 + 2 + 16 = 19, cBits 800 + 15 + 5000 + 2 = 5817, and cUnary -500 + 0 -
  // 1 = -501. cCompound goes through 5, 20, 10, 40, 20, 21, 21 and 22. cWhile adds 1, 3, 5 and 7.
  // In cString the characters become x, c and d, which gives 120 * 10000 + 99 * 100 + 0.
  const Case cases[] = {
      {"cSum", "cSum(; i, t) { t = 0; for (i = 1; i <= 10; i++) t += i; return t; }", 55},
      {"cFact", "cFact(n) { if (n < 2) return 1; return n * cFact(n - 1); } "
                "cFactMain() { return cFact(10); }",
       3628800},
      {"cOr", "cOr() { return 0 || 5; }", 5},
      {"cAnd", "cAnd() { return 3 && 4; }", 4},
      {"cAndZero", "cAndZero() { return 0 && 4; }", 0},
      {"cDoubleTrue", "cDoubleTrue() { if (0.0) return 1; return 2; }", 1},
      {"cComma", "cComma(; x) { x = 1, 2; return x; }", 2},
      {"cChain", "cChain(; x, y) { x = y = 3; return x * 10 + y; }", 33},
      {"cPrec", "cPrec() { return 2 + 3 * 4; }", 14},
      {"cShift", "cShift() { return 1 << 2 + 1; }", 8},
      {"cLeft", "cLeft() { return 7 - 2 - 1; }", 4},
      {"cParen", "cParen() { return (7 - 2) * (1 + 1); }", 10},
      {"cRel", "cRel() { return (1 < 2) + (2 <= 2) * 2 + (3 > 4) * 4 + (5 >= 6) * 8 + "
               "(1 == 1.0) * 16 + (1 != 1) * 32; }",
       19},
      {"cBits", "cBits() { return (12 & 10) * 100 + (12 | 3) + (6 ^ 3) * 1000 + 17 % 5; }", 5817},
      {"cUnary", "cUnary(; x) { x = 5; return -x * 100 + !x * 10 + ~0; }", -501},
      {"cCond", "cCond(; x) { x = 3; return x > 2 ? 10 : 20; }", 10},
      {"cCondElse", "cCondElse() { return 0 ? 10 : 20; }", 20},
      {"cPost", "cPost(; x, y) { x = 5; y = x++; return y * 10 + x; }", 56},
      {"cPre", "cPre(; x, y) { x = 5; y = --x; return y * 10 + x; }", 44},
      {"cCompound", "cCompound(; x) { x = 6; x -= 1; x *= 4; x /= 2; x <<= 2; x >>= 1; x |= 1; "
                    "x &= 0x1d; x ^= 3; return x; }",
       22},
      {"cWhile", "cWhile(; i, t) { i = 0; t = 0; while (i < 10) { i++; if (i % 2 == 0) continue; "
                 "if (i > 7) break; t += i; } return t; }",
       16},
      {"cDo", "cDo(; i) { i = 0; do { i += 3; if (i == 6) continue; } while (i < 10); return i; }",
       12},
      {"cForBreak", "cForBreak(; i) { for (i = 0; i < 100; i += 1) if (i == 7) break; return i; }",
       7},
      {"cForNoTest", "cForNoTest(; i, n) { n = 0; for (i = 0; ; i = i + 1) n = 99; return n; }", 0},
      {"cElse", "cElse(x) { if (x) return 1; else if (1) return 2; else return 3; } "
                "cElseMain() { return cElse(0) * 10 + cElse(7); }",
       21},
      {"cString", "cString(; s) { s = \"abc\"; s[0] = 'x'; s[1] += 1; s[2]++; return s[0] * 10000 "
                  "+ s[1] * 100 + s[2] - 'd'; }",
       1209900},
      {"cEmpty", "cEmpty() { } cEmptyMain(; r) { r = cEmpty(); if (r) return 1; return 0; }", 0},
      {"cArgs", "cArgs3(a, b, c) { return a * 100 + b * 10 + c; } cArgs() { return cArgs3(1, 2, "
                "3); }",
       123},
  };
  for (const Case &c : cases) {
    std::string main = c.name;
    // The entry function is run without arguments. A case whose function needs some brings a
    // second function with Main after its name, and that one is run instead.
    if (std::string(c.source).find(main + "Main(") != std::string::npos)
      main += "Main";
    EXPECT_EQ(Result(c.source, main), c.expected) << c.source;
  }
}

// Assigning to an undeclared name creates a global that other functions see. Globals and functions
// are found whatever the case of their letters, so CGLOBVALUE reads the 12 stored through
// cGlobValue, and 12 + 1 = 13.
TEST_F(Compiler, GlobalsAreSharedAndCaseInsensitive) {
  EXPECT_EQ(Compile("cGlobSet() { cGlobValue = 12; } cGlobGet() { return CGLOBVALUE + 1; }"), 1);
  int ret = 0;
  EXPECT_EQ(Run("cGlobSet", &ret), 0);
  EXPECT_EQ(Run("CGLOBGET", &ret), 0);
  EXPECT_EQ(ret, 13);
  // Parameters and locals are exact: y is a global here, not the local Y.
  EXPECT_EQ(Result("cExact(; Y) { Y = 4; y = 5; return Y; }", "cExact"), 4);
}

// Inside a method, members and other methods are reached by their bare names, without this.
TEST_F(Compiler, ClassesWithConstructorsAndMethods) {
  const char *source = R"(
    class CAcc { total; CAcc(start); add(v); twice(v); static made; }
    CAcc::CAcc(start) { total = start; made = 1; return this; }
    CAcc::add(v) { total += v; return total; }
    CAcc::twice(v) { add(v); return add(v); }
    cAccMain(; a) { a = new CAcc(10); a->add(5); return a->add(7); }
    cAccTwice(; a) { a = new CAcc(1); return a->twice(2); }
  )";
  // 10 from the constructor, then 5 and 7 added to the same object.
  EXPECT_EQ(Result(source, "cAccMain"), 22);
  // The empty source adds nothing; cAccTwice is still there from the line above. twice adds 2 two
  // times to the starting 1.
  EXPECT_EQ(Result("", "cAccTwice"), 5);
}

TEST_F(Compiler, DerivedMembersFollowTheBaseMembers) {
  ASSERT_EQ(Compile("class CBaseA { p, q; } class CDerB : CBaseA { n; }"), 1);
  DnlSymbol *b = dnl_Lookup(dnl_ClassDictionary(), "cderb");
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->value.tag, kDnlClass);
  auto *klass = static_cast<DnlClass *>(b->value.v.p);
  // Inherited members are counted too: p and q from the base and n from the class itself.
  EXPECT_EQ(klass->memberCount, 3);
  DnlSymbol *n = dnl_Lookup(klass->members, "N");
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->kind, kDnlMember);
  // The value of a member's symbol is its slot in the object. Base members take slots 0 and 1, so
  // the first own member gets 2, and base methods find their members at the same slots in a
  // derived object.
  EXPECT_EQ(n->value.v.i, 2);
  // Reverse order of declaration: q 0, p 1.
  auto *a = static_cast<DnlClass *>(klass->base.v.p);
  EXPECT_EQ(dnl_Lookup(a->members, "q")->value.v.i, 0);
  EXPECT_EQ(dnl_Lookup(a->members, "p")->value.v.i, 1);
  // A method of the derived class reaches a base member; an unknown name is a global.
  const char *source = R"(
    CDerB::CDerB() { p = 4; n = 3; cDerGlobal = 100; return this; }
    CDerB::sum() { return p * 10 + n + cDerGlobal; }
    cDerMain(; o) { o = new CDerB(); return o->sum(); }
  )";
  // 4 * 10 + 3 + 100. The 100 went into a global because cDerGlobal is no member of either class.
  EXPECT_EQ(Result(source, "cDerMain"), 143);
}

// CStat::twice is loaded as a plain function value, so the caller has to fill the parameter for
// this as well. Without the nil, 21 would land in this and x would be missing.
TEST_F(Compiler, StaticMemberFunctionsLoadThroughTheirClass) {
  const char *source = R"(
    class CStat { static twice(x); }
    CStat::twice(x) { return x * 2; }
    cStatMain() { return CStat::twice(nil, 21); }
  )";
  // `this` is a member function's first parameter, static ones included.
  EXPECT_EQ(Result(source, "cStatMain"), 42);
}

// A call finds its function through the global name when it runs. The caller compiled against the
// first body therefore picks up the second without being compiled again.
TEST_F(Compiler, AFunctionDefinedTwiceRunsItsSecondBodyEverywhere) {
  ASSERT_EQ(Compile("cTwiceF() { return 1; } cTwiceCaller() { return cTwiceF(); }"), 1);
  ASSERT_EQ(Compile("cTwiceF() { return 2; }"), 1);
  int ret = 0;
  EXPECT_EQ(Run("cTwiceCaller", &ret), 0);
  EXPECT_EQ(ret, 2);
}

TEST_F(Compiler, StreamsPrintThroughTheStatusCallback) {
  int ret = 0;
  EXPECT_EQ(CompileAndRun("cOut() { stdout << 1 << 2.5; return 0; }", "cOut", &ret), 0);
  // A chain of << sends one text per value, with the same trailing space after numbers as print.
  EXPECT_EQ(host.statusTexts, (std::vector<std::string>{"1 ", "2.500000 "}));
}

// The class and the new both compile. Creating the object sends it a message named after its
// class, and the lookup of that method is what fails, so the error appears when the macro runs.
TEST_F(Compiler, ANewWithoutAConstructorFailsAtRunTime) {
  int ret = 0;
  EXPECT_EQ(CompileAndRun("class CNoCtor { v; } cNoCtor() { return new CNoCtor(); }", "cNoCtor",
                          &ret),
            -1);
  EXPECT_EQ(S(0), "**Syntax Error: No method for selector 'CNoCtor'. 0 0");
}

// Arguments are numbered from the last one, so a is 1 and b is 0. Locals after the semicolon have
// their own numbering from 0, and TSPACE reserves room for them. A closing RETURN is added even
// after a return statement.
TEST_F(Compiler, TheCodeOfAFunctionAtTraceLevelZeroAndOne) {
  const char *source = "cShape(a, b; t) {\n  t = a - b;\n  return t;\n}\n";
  dnl_SetDebugLevel(0);
  ASSERT_EQ(Compile(source), 1);
  EXPECT_EQ(CodeOf("cShape"),
            (std::vector<uint8_t>{kOpTspace, 1, kOpPush, kOpAref, 1, kOpPush, kOpAref, 0, kOpSub,
                                  kOpTset, 0, kOpTref, 0, kOpReturn, kOpReturn}));
  dnl_SetDebugLevel(1);
  ASSERT_EQ(Compile(source), 1);
  // Line markers: the line counter plus one, as two bytes.
  EXPECT_EQ(CodeOf("cShape"),
            (std::vector<uint8_t>{kOpTspace, 1, kOpPush, kOpAref, 1, kOpPush, kOpAref, 0, kOpSub,
                                  kOpTset, 0, kOpLineId, 3, 0, kOpTref, 0, kOpReturn, kOpLineId,
                                  4, 0, kOpReturn}));
}

// Jump targets are byte positions from the start of the function's code, stored low byte first.
// Changing the length of an instruction moves them.
TEST_F(Compiler, JumpsAndSendsHaveTheirShapes) {
  dnl_SetDebugLevel(0);
  ASSERT_EQ(Compile("cJump(a) { while (a) a = 0; }"), 1);
  // PUSH; start 1: AREF 0; BRF end; LIT 3; ASET 0; BR 1; end 13: RETURN.
  EXPECT_EQ(CodeOf("cJump"), (std::vector<uint8_t>{kOpPush, kOpAref, 0, kOpBrf, 13, 0, kOpLit, 3,
                                                   kOpAset, 0, kOpBr, 1, 0, kOpReturn}));
  // In both functions the first literal used has index 3. SEND carries 2 although the source
  // writes a single argument.
  ASSERT_EQ(Compile("cSend(o) { return o->m(1); }"), 1);
  EXPECT_EQ(CodeOf("cSend"), (std::vector<uint8_t>{kOpPush, kOpAref, 0, kOpPush, kOpLit, 3,
                                                   kOpPush, kOpLit, 4, kOpSend, 2, kOpReturn,
                                                   kOpReturn}));
}

// Compiling makes an activation of its own current for a while. A macro may call Compile while it
// runs, so the activation that was current before has to be put back, after an error as well as
// after success.
TEST_F(Compiler, TheCompilerActivationIsCurrentOnlyWhileItCompiles) {
  DnlMacro *running = dnl_NewActivation("running");
  ASSERT_NE(running, nullptr);
  dnl_SetCurrent(running);
  EXPECT_EQ(Compile("cNested() { return 1; }"), 1);
  EXPECT_EQ(dnl_Current(), running);
  // A return without a value is a compile error, so this takes the failure path.
  EXPECT_EQ(Compile("cNested() { return ; }"), 0);
  EXPECT_EQ(dnl_Current(), running);
  EXPECT_FALSE(dnl_IsCompiling());
  dnl_FreeMacro(running);
}

class CompileErrors : public dnltest::Compiled {};

TEST_F(CompileErrors, TheReportShowsTheLineAndACaret) {
  EXPECT_EQ(Compile("cErrLine(; x) {\nx = = 1;\n}\n"), 0);
  // The report counts lines from 1 and quotes the source line the compiler stopped in.
  EXPECT_EQ(S(0), ">>> Expecting a primary expression <<< line 2\nx = = 1;\n");
  // Four spaces put the caret under the second =, the token where an expression should start.
  EXPECT_EQ(S(1), "    ^");
  ASSERT_EQ(host.textLines.size(), 2u);
  EXPECT_EQ(host.textLines[0], S(0));
  EXPECT_EQ(host.textLines[1], S(1));
  // Tabs stay tabs so the caret lines up.
  EXPECT_EQ(Compile("cErrTab() {\n\treturn\t;\n}"), 0);
  // The six spaces stand for the letters of return, and the tabs on both sides are copied.
  EXPECT_EQ(S(1), "\t      \t^");
}

TEST_F(CompileErrors, MessagesOfTheCompiler) {
  struct Case {
    const char *source;
    const char *message;
  };
  // Some cases pin limits of the language. Unary operators don't stack, so !!x and !-x are
  // refused. In cE10 the member m was declared as data and then defined as a method. In cE18 the
  // source ends inside the function, and the compiler still expects a statement there.
  const Case cases[] = {
      {"cE1() { return; }", "Expecting a primary expression"},
      {"cE2(x) { return !!x; }", "Expecting a primary expression"},
      {"cE3(x) { return !-x; }", "Expecting a primary expression"},
      {"cE4() { break; }", "Break outside of loop"},
      {"cE5() { continue; }", "Continue outside of loop"},
      {"42", "Expecting a declaration"},
      {"cE6 = 1;", "Expecting a function declaration"},
      {"class CE7 : CNoSuchBase { }", "Expecting a segType name"},
      {"cE8() { return new CNoSuchClass(); }", "Expecting a segType name"},
      {"CNoSuchClass::f() { }", "Expecting a segType name"},
      {"class CE9 { 1; }", "Expecting a member declaration"},
      {"class CE10 { m; } CE10::m() { }", "Illegal redefinition"},
      {"class CE11 { } cE11() { return CE11::nothing; }", "Not a segType member"},
      {"cE12() { 1 = 2; }", "Expecting an lvalue"},
      {"cE13(x) { x + 1 += 2; }", "Expecting an lvalue"},
      {"cE14() { ++3; }", "Expecting an lvalue"},
      {"cE15() { return 1 }", "Expecting ';', found '}'"},
      {"cE16( { }", "Expecting ')', found '{'"},
      {"cE17() { if 1) return 1; }", "Expecting '(', found '<number>'"},
      {"cE18() { return 1;", "Expecting a primary expression"},
      {"cE19() { x = 1 << ; }", "Expecting a primary expression"},
  };
  for (const Case &c : cases) {
    host.Reset();
    EXPECT_EQ(Compile(c.source), 0) << c.source;
    std::string head = std::string(">>> ") + c.message + " <<< line ";
    // Compares just the start of the report, up to the line number. The rest quotes the source
    // line, which TheReportShowsTheLineAndACaret checks.
    EXPECT_EQ(S(0).rfind(head, 0), 0u) << c.source << "\n" << S(0);
  }
}

TEST_F(CompileErrors, TenNestedLoopsCompileAndAnEleventhDoesNot) {
  // The loops end whatever i holds at the start: a false value skips them, and a true one is set
  // to 0 by the innermost body. The result 5 shows that the code after the nest is reached.
  std::string ten = "cLoops10(; i) { ";
  for (int k = 0; k < 10; ++k)
    ten += "while (i) ";
  ten += "i = 0; return 5; }";
  EXPECT_EQ(Result(ten, "cLoops10"), 5);
  // These loops are not run; the source has to be refused while it compiles.
  std::string eleven = "cLoops11(; i) { ";
  for (int k = 0; k < 11; ++k)
    eleven += "for (;;) ";
  eleven += "; }";
  EXPECT_EQ(Compile(eleven), 0);
  EXPECT_EQ(S(0).rfind(">>> Too many nested loops <<<", 0), 0u);
}

// A function is defined as soon as its own body has compiled, and a later error doesn't take it
// back. A result of 0 therefore doesn't mean that nothing changed.
TEST_F(CompileErrors, DefinitionsBeforeAnErrorStay) {
  EXPECT_EQ(Compile("cKeep() { return 7; }\ncLost() { return ; }\n"), 0);
  int ret = 0;
  EXPECT_EQ(Run("cKeep", &ret), 0);
  EXPECT_EQ(ret, 7);
}

TEST_F(CompileErrors, AHostAbortWhileReadingIsAnEscape) {
  // The call returns the previous setting, which is put back below so that other tests keep
  // theirs.
  int old = ini_SetEscCount(0);
  host.abortAnswer = 1;
  EXPECT_EQ(Compile("cEsc() {\n return 1;\n}\n"), 0);
  host.abortAnswer = 0;
  ini_SetEscCount(old);
  EXPECT_EQ(S(0).rfind(">>> Escape <<< line 1\n", 0), 0u);
}

TEST_F(CompileErrors, TheReportAndTheCaretAreCutToTheirBuffers) {
  // A 200-character line with the error at its end.
  std::string line = "cLong() { return " + std::string(180, ' ');
  // The start is 17 + 180 = 197 characters long, so two spaces and the semicolon bring the line to
  // exactly 200, with the error on its last character.
  line += std::string(200 - line.size() - 1, ' ') + ";";
  ASSERT_EQ(line.size(), 200u);
  EXPECT_EQ(Compile(line + "\n}\n"), 0);
  // The heading and the 200-character line don't fit together, so the text is cut to 199
  // characters. The end of the source line is lost and the heading is kept.
  EXPECT_EQ(S(0).size(), 199u);
  EXPECT_EQ(S(0).rfind(">>> Expecting a primary expression <<< line 1\ncLong()", 0), 0u);
  EXPECT_LE(S(1).size(), 199u);
  // The error lies behind 199 characters, so an uncut caret line would be 200 long. The padding
  // has to be shortened and not the caret dropped.
  EXPECT_EQ(S(1).back(), '^');
}

} // namespace
