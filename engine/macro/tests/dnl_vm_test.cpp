// The machine: calls, returns, sends, containers, builtins, errors and nested starts.
#include <climits>
#include <cstring>

#include "macro/tests/dnl_test_util.h"

using dnltest::Fn;
using dnltest::Runtime;
using dnltest::Str;
using dnltest::Text;

namespace {

using Machine = Runtime;

// Arguments are pushed left to right and the last one is at position 0, so with two arguments a is
// kOpAref 1 and b is kOpAref 0. Reading them the other way round would give 3 - 10 = -7.
TEST_F(Machine, TheSubtractionFunctionCalledWithTenAndThreeReturnsSeven) {
  // f(a, b; t) { t = a - b; return t; }
  Fn f("f");
  // kOpPush opens a place for the value that the next load supplies. A load without it, like the
  // kOpTref below, replaces the current value.
  f.Op(kOpTspace, 1).Op(kOpPush).Op(kOpAref, 1).Op(kOpPush).Op(kOpAref, 0).Op(kOpSub);
  f.Op(kOpTset, 0).Op(kOpTref, 0).Op(kOpReturn).Op(kOpReturn);
  const std::vector<uint8_t> expected{40, 1, 5, 36, 1, 5, 36, 0, 9, 39, 0, 38, 0, 28, 28};
  EXPECT_EQ(std::vector<uint8_t>(dnl_CodeBytes(), dnl_CodeBytes() + dnl_CodeLength()), expected);
  f.Define("vmF");

  Fn m("vmMain");
  m.Op(kOpPush).Ref("vmF").Op(kOpPush).Int(10).Op(kOpPush).Int(3).Op(kOpCall, 2).Op(kOpReturn);
  m.Define("vmMain");
  int ret = 0;
  EXPECT_EQ(Run("vmMain", &ret), 0);
  EXPECT_EQ(ret, 7);
}

} // namespace

namespace {

// tadd(a, b) = a + 10 * b: argument k of n lies at position n - k.
void TestAdd(int n) {
  // The factor 10 makes the order of the arguments visible: tadd(2, 3) is 2 + 30 = 32, while
  // swapped arguments would give 23.
  dnl_ReturnInt(n, dnl_ArgCell(n - 1).v.i + 10 * dnl_ArgCell(n - 2).v.i);
}

// task(x): asks the host with request 300 + x; the answer becomes the call's value.
void TestAsk(int n, int *request) {
  *request = 300 + dnl_ArgCell(0).v.i;
  // Nil stands in for the result until the host resumes the macro: task(4) stops with request 304
  // and, resumed with 41, is worth 41.
  dnl_ReturnNil(n);
}

// tvec(n): a new vector of n nil cells.
void TestVector(int n) {
  dnl_ReturnCell(n, dnl_Ref(kDnlVector, dnl_NewVector(dnl_ArgCell(0).v.i, 0)));
}

// tnum(x): x as a double, x must be a number.
void TestNumber(int n) {
  // Must come before the conversion: for a string the check raises the macro error, so the line
  // below is not reached.
  dnl_CheckNumberArg(0);
  dnl_ReturnDouble(n, dnl_CellToDouble(dnl_ArgCell(0)));
}

// tcount(...) counts its calls and returns 9.
int g_counted = 0;
void TestCount(int n) {
  ++g_counted;
  dnl_ReturnInt(n, 9);
}

class MachineCalls : public Runtime {
protected:
  void SetUp() override {
    Runtime::SetUp();
    dnl_RegisterBuiltin("tadd", TestAdd);
    // Registered apart from the others because it takes a request pointer: a call to it leaves
    // dnl_Interpret, whereas the other four finish inside the machine.
    dnl_RegisterHostBuiltin("task", TestAsk);
    dnl_RegisterBuiltin("tvec", TestVector);
    dnl_RegisterBuiltin("tnum", TestNumber);
    dnl_RegisterBuiltin("tcount", TestCount);
  }
};

// (4 + 1) * (2 + 1) - 1 = 14. The first product term waits on the stack while the second call to
// inner runs, so a call that left the stack uneven would spoil the result.
TEST_F(MachineCalls, NestedCallsReturnToTheirCallers) {
  // inner(x) = x + 1; outer(x) = inner(x) * inner(2); main = outer(4) - 1
  Fn inner("inner");
  inner.Op(kOpPush).Op(kOpAref, 0).Op(kOpPush).Int(1).Op(kOpAdd).Op(kOpReturn);
  inner.Define("vmInner");
  Fn outer("outer");
  outer.Op(kOpPush).Ref("vmInner").Op(kOpPush).Op(kOpAref, 0).Op(kOpCall, 1);
  outer.Op(kOpPush).Ref("vmInner").Op(kOpPush).Int(2).Op(kOpCall, 1).Op(kOpMul).Op(kOpReturn);
  outer.Define("vmOuter");
  Fn m("main");
  m.Op(kOpPush).Ref("vmOuter").Op(kOpPush).Int(4).Op(kOpCall, 1).Op(kOpPush).Int(1);
  m.Op(kOpSub).Op(kOpReturn);
  m.Define("vmCalls");
  int ret = 0;
  EXPECT_EQ(Run("vmCalls", &ret), 0);
  EXPECT_EQ(ret, 14);
}

TEST_F(MachineCalls, RecursiveFibonacciOfTwentyIs6765) {
  // fib(n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); }
  Fn fib("fib");
  fib.Op(kOpPush).Op(kOpAref, 0).Op(kOpPush).Int(2).Op(kOpLt);
  dnl_Emit(kOpBrf);
  // dnl_Emit and dnl_EmitAddress name no function; they append to the code being built, here
  // fib's. Address 0 ends the chain of slots waiting for a target, and the returned slot is what
  // dnl_PatchChain needs.
  int slot = dnl_EmitAddress(0);
  fib.Op(kOpAref, 0).Op(kOpReturn);
  dnl_PatchChain(slot, fib.Here());
  // vmFib has no value yet while this is emitted. The recursion works because the reference goes
  // through the name, which Define fills before the macro runs.
  fib.Ref("vmFib").Op(kOpPush).Op(kOpAref, 0).Op(kOpDec).Op(kOpCall, 1);
  // The push keeps fib(n - 1) on the stack while fib(n - 2) is computed.
  fib.Op(kOpPush).Ref("vmFib").Op(kOpPush).Op(kOpAref, 0).Op(kOpPush).Int(2).Op(kOpSub);
  fib.Op(kOpCall, 1).Op(kOpAdd).Op(kOpReturn);
  fib.Define("vmFib");
  Fn m("main");
  m.Op(kOpPush).Ref("vmFib").Op(kOpPush).Int(20).Op(kOpCall, 1).Op(kOpReturn);
  m.Define("vmFibMain");
  int ret = 0;
  EXPECT_EQ(Run("vmFibMain", &ret), 0);
  EXPECT_EQ(ret, 6765);
}

TEST_F(MachineCalls, NewAndSendFindTheMethodInTheBaseClass) {
  // class A { n; }  A::get() { return n + 5; }  class B : A {}  B::B() { n = 37; return this; }
  DnlClass *a = dnl_NewClass("A", dnl_Nil());
  DnlCell aCell = dnl_Ref(kDnlClass, a);
  // The value 0 is the member's slot in the object, the operand that kOpMref and kOpMset use
  // below.
  dnl_Intern(a->members, "n", kDnlMember)->value = dnl_Int(0);
  a->memberCount = 1;
  DnlClass *b = dnl_NewClass("B", aCell);
  DnlCell bCell = dnl_Ref(kDnlClass, b);
  // B declares no member of its own; its count of 1 covers the inherited n, which its constructor
  // stores in slot 0.
  b->memberCount = 1;
  dnl_Intern(dnl_ClassDictionary(), "B", kDnlClassName)->value = bCell;

  Fn get("get", aCell);
  get.Op(kOpPush).Op(kOpMref, 0).Op(kOpPush).Int(5).Op(kOpAdd).Op(kOpReturn);
  // Make yields the function as a cell for the class's own table, where Define would bind it to a
  // global name.
  dnl_Intern(a->functions, "get", kDnlMethod)->value = get.Make();
  Fn ctor("B", bCell);
  ctor.Op(kOpPush).Int(37).Op(kOpMset, 0).Op(kOpAref, 0).Op(kOpReturn);
  dnl_Intern(b->functions, "B", kDnlMethod)->value = ctor.Make();

  Fn m("main");
  // The constructor's result is the receiver of the next send, so B::B has to return this. "GET"
  // must find "get" whatever the case of the letters, first failing in B and then succeeding in A:
  // 37 + 5 = 42.
  m.Op(kOpPush).Load(bCell).Op(kOpNew).Op(kOpPush).Load(Str("B")).Op(kOpSend, 1);
  m.Op(kOpPush).Load(Str("GET")).Op(kOpSend, 1).Op(kOpReturn);
  m.Define("vmSend");
  int ret = 0;
  EXPECT_EQ(Run("vmSend", &ret), 0);
  EXPECT_EQ(ret, 42);
}

TEST_F(MachineCalls, ElementsOfVectorsAndStringsAreReadAndStored) {
  // v = tvec(3); v[1] = 5; v[1] += 3; s = "abc"; s[0] = 'x' + 256; return v[1] * 1000 + s[0] + s[2]
  Fn m("main");
  // Two temporaries: slot 1 holds v and slot 0 holds s.
  m.Op(kOpTspace, 2).Op(kOpPush);
  m.Ref("tvec").Op(kOpPush).Int(3).Op(kOpCall, 1).Op(kOpTset, 1);
  m.Op(kOpTref, 1).Op(kOpPush).Int(1).Op(kOpPush).Int(5).Op(kOpVset);
  // kOpDup2 copies the vector and the index, since kOpVref uses up one pair and the closing
  // kOpVset needs the other: v 1 v 1 becomes v 1 5, then v 1 8.
  m.Op(kOpTref, 1).Op(kOpPush).Int(1).Op(kOpDup2).Op(kOpVref).Op(kOpPush).Int(3).Op(kOpAdd);
  m.Op(kOpVset);
  m.Load(Str("abc")).Op(kOpTset, 0);
  // A string element is one byte: 'x' + 256 = 376 is stored as 376 - 256 = 120, which is 'x'.
  m.Op(kOpTref, 0).Op(kOpPush).Int(0).Op(kOpPush).Int('x' + 256).Op(kOpVset);
  // The value of the assignment is what went into the string, so the global receives 120 and not
  // 376.
  m.Set("vmStored"); // the stored byte
  m.Op(kOpTref, 1).Op(kOpPush).Int(1).Op(kOpVref).Op(kOpPush).Int(1000).Op(kOpMul);
  m.Op(kOpPush).Op(kOpTref, 0).Op(kOpPush).Int(0).Op(kOpVref).Op(kOpAdd);
  m.Op(kOpPush).Op(kOpTref, 0).Op(kOpPush).Int(2).Op(kOpVref).Op(kOpAdd).Op(kOpReturn);
  m.Define("vmElements");
  int ret = 0;
  EXPECT_EQ(Run("vmElements", &ret), 0);
  EXPECT_EQ(ret, 8000 + 'x' + 'c');
  EXPECT_EQ(dnltest::Global("vmStored")->value.v.i, 'x');
}

TEST_F(MachineCalls, FixUpChainsSendEveryJumpToTheTarget) {
  // x || y || z as a chain of two BRT slots patched at the end.
  struct Case {
    int x, y, z, expected;
  };
  // The cases take the first jump (5), the second jump (6) and no jump (7). kOpBrt leaves the
  // tested value in place, so a taken jump carries it to the end, and the load after an untaken
  // one replaces it.
  for (Case c : {Case{0, 0, 7, 7}, Case{5, 0, 7, 5}, Case{0, 6, 7, 6}}) {
    Fn m("main");
    m.Op(kOpPush).Int(c.x);
    dnl_Emit(kOpBrt);
    int head = dnl_EmitAddress(0);
    m.Int(c.y);
    dnl_Emit(kOpBrt);
    // Until it is patched, the second slot holds the position of the first, so one head is enough
    // for dnl_PatchChain to reach both.
    head = dnl_EmitAddress(head);
    m.Int(c.z);
    dnl_PatchChain(head, m.Here());
    m.Op(kOpReturn);
    m.Define("vmChain");
    int ret = 0;
    EXPECT_EQ(Run("vmChain", &ret), 0);
    EXPECT_EQ(ret, c.expected) << c.x << c.y << c.z;
  }
}

TEST_F(MachineCalls, AJumpPatchedTo200HoldsTwoHundredAndOneAndLandsThere) {
  Fn m("main");
  m.Op(kOpPush);
  dnl_Emit(kOpBr);
  int slot = dnl_EmitAddress(0);
  // kOpNil takes no operand, so the filler grows byte by byte and the load of 7 starts at exactly
  // 200.
  while (m.Here() < 200)
    m.Op(kOpNil);
  m.Int(7).Op(kOpReturn);
  dnl_PatchChain(slot, 200);
  // Landing early among the nils would also return 7, so the bytes are checked as well. The second
  // byte is 200 >> 7 = 1. Bit 7 is already set in the first, so the two are joined with OR: 200 |
  // 128 is 200, while adding would give 328.
  EXPECT_EQ(dnl_CodeBytes()[slot], 200);
  EXPECT_EQ(dnl_CodeBytes()[slot + 1], 1);
  EXPECT_EQ(dnl_CodeBytes()[slot] | (dnl_CodeBytes()[slot + 1] << 7), 200);
  m.Define("vmJump200");
  int ret = 0;
  EXPECT_EQ(Run("vmJump200", &ret), 0);
  EXPECT_EQ(ret, 7);
}

TEST_F(MachineCalls, EngineBuiltinsTakeTheirArgumentsInOrder) {
  Fn m("main");
  m.Op(kOpPush).Ref("tadd").Op(kOpPush).Int(2).Op(kOpPush).Int(3).Op(kOpCall, 2).Op(kOpReturn);
  m.Define("vmBuiltin");
  int ret = 0;
  EXPECT_EQ(Run("vmBuiltin", &ret), 0);
  EXPECT_EQ(ret, 32);
}

TEST_F(MachineCalls, AHostRequestSuspendsAndTheAnswerBecomesTheCallsValue) {
  // return task(4) + 1
  Fn m("main");
  m.Op(kOpPush).Ref("task").Op(kOpPush).Int(4).Op(kOpCall, 1).Op(kOpPush).Int(1).Op(kOpAdd);
  m.Op(kOpReturn);
  m.Define("vmAsk");
  DnlMacro *macro = Make("vmAsk");
  int ret = 0;
  // A first argument of 1 starts the macro and 0 resumes it with the second argument as the
  // answer. A positive result is the host request, 0 means finished, -1 a macro error and -2 a
  // refused call.
  EXPECT_EQ(dnl_Interpret(1, 0, macro, &ret), 304);
  EXPECT_EQ(dnl_Interpret(0, 41, macro, &ret), 0);
  EXPECT_EQ(ret, 42);
}

TEST_F(MachineCalls, TheEntryFunctionGetsTheStartValuesInOrder) {
  // main(a, b, c, d) = a * 1000 + b * 100 + c * 10 + d
  Fn m("main");
  m.Op(kOpPush).Op(kOpAref, 3).Op(kOpPush).Int(1000).Op(kOpMul);
  m.Op(kOpPush).Op(kOpAref, 2).Op(kOpPush).Int(100).Op(kOpMul).Op(kOpAdd);
  m.Op(kOpPush).Op(kOpAref, 1).Op(kOpPush).Int(10).Op(kOpMul).Op(kOpAdd);
  m.Op(kOpPush).Op(kOpAref, 0).Op(kOpAdd).Op(kOpReturn);
  m.Define("vmArgs");
  DnlMacro *macro = Make("vmArgs");
  // The entry function receives the first four values. If the 9 were passed too, every position
  // would shift by one and the result would be 2349.
  const int values[5] = {1, 2, 3, 4, 9};
  std::memcpy(macro->startValues, values, sizeof values);
  int ret = 0;
  EXPECT_EQ(dnl_Interpret(1, 0, macro, &ret), 0);
  EXPECT_EQ(ret, 1234);
  // The start values also appear in the integer registers, counted from 1.
  EXPECT_EQ(dnl_Registers().i[1], 1);
  EXPECT_EQ(dnl_Registers().i[4], 4);
}

TEST_F(MachineCalls, AnEngineBuiltinAsEntryRunsWhenMadeAndAtEveryStart) {
  // The counter outlives a test, and it has to be cleared before Make because Make already runs
  // the builtin once.
  g_counted = 0;
  DnlMacro *macro = Make("tcount");
  ASSERT_NE(macro, nullptr);
  EXPECT_EQ(g_counted, 1);
  int ret = 0;
  EXPECT_EQ(dnl_Interpret(1, 0, macro, &ret), 0);
  EXPECT_EQ(g_counted, 2);
  EXPECT_EQ(ret, 9);
  EXPECT_EQ(macro->level, 0);
}

TEST_F(MachineCalls, RetKeepsTheLastIntegerReturnedInTheRun) {
  Fn five("five");
  five.Op(kOpPush).Int(5).Op(kOpReturn);
  five.Define("vmFive");
  Fn m("main");
  // The string replaces the 5 as main's value, but a string does not write ret, so the 5 that
  // vmFive returned remains.
  m.Op(kOpPush).Ref("vmFive").Op(kOpCall, 0).Load(Str("text")).Op(kOpReturn);
  m.Define("vmRetText");
  int ret = 0;
  EXPECT_EQ(Run("vmRetText", &ret), 0);
  EXPECT_EQ(ret, 5);
}

// ---- Starts

class Starts : public MachineCalls {
protected:
  // vmStarts stops at once with request 300, and resumed with k it returns k + 1, so ret shows
  // which answer reached which resume.
  void SetUp() override {
    MachineCalls::SetUp();
    // main = task(0) + 1
    Fn m("main");
    m.Op(kOpPush).Ref("task").Op(kOpPush).Int(0).Op(kOpCall, 1).Op(kOpPush).Int(1).Op(kOpAdd);
    m.Op(kOpReturn);
    m.Define("vmStarts");
  }
};

TEST_F(Starts, TenNestedStartsRunAndAnEleventhCannot) {
  DnlMacro *macro = Make("vmStarts");
  int ret = 0;
  // Starting a macro that is waiting for an answer stacks a new start on top of the waiting one;
  // level counts them.
  for (int k = 0; k < 10; ++k)
    ASSERT_EQ(dnl_Interpret(1, 0, macro, &ret), 300) << k;
  EXPECT_EQ(macro->level, 10);
  // The refused start must leave the ten waiting ones untouched, which the resumes below rely on.
  EXPECT_EQ(dnl_Interpret(1, 0, macro, &ret), -2);
  // Each resume finishes the innermost start and gives the one below back.
  for (int k = 0; k < 10; ++k) {
    ASSERT_EQ(dnl_Interpret(0, k, macro, &ret), 0) << k;
    EXPECT_EQ(ret, k + 1);
  }
  EXPECT_EQ(macro->level, 0);
  // Finished: it starts again.
  EXPECT_EQ(dnl_Interpret(1, 0, macro, &ret), 300);
  EXPECT_EQ(dnl_Interpret(0, 9, macro, &ret), 0);
  EXPECT_EQ(ret, 10);
}

TEST_F(Starts, StartZeroOnAPreparedMacroFailsWhenItsEntryReturns) {
  Fn m("main");
  m.Op(kOpPush).Int(3).Op(kOpReturn);
  m.Define("vmPrepared");
  int ret = 0;
  DnlMacro *macro = Make("vmPrepared");
  // Started with 1 this entry would finish normally, so -2 comes from the flag: 0 resumes, and no
  // start of this macro is waiting.
  EXPECT_EQ(dnl_Interpret(0, 0, macro, &ret), -2);
}

TEST_F(Starts, AnErrorInANestedStartStopsTheWholeMacro) {
  DnlMacro *macro = nullptr;
  Fn f("main");
  f.Op(kOpPush).Ref("task").Op(kOpPush).Int(0).Op(kOpCall, 1).Op(kOpReturn);
  f.Define("vmNestedError");
  macro = Make("vmNestedError");
  int ret = 0;
  ASSERT_EQ(dnl_Interpret(1, 0, macro, &ret), 300);
  // The nested start runs a function that fails.
  Fn bad("bad");
  // 45 is not an opcode of the machine, so executing it raises a macro error.
  bad.Op(45);
  // The outer start is already waiting inside vmNestedError; the new entry is what the next start
  // runs.
  macro->entry = bad.Make();
  EXPECT_EQ(dnl_Interpret(1, 0, macro, &ret), -1);
  // The outer start was waiting for this answer, but the error below it has ended the macro as a
  // whole, so neither a resume nor a new start is accepted.
  EXPECT_EQ(dnl_Interpret(0, 5, macro, &ret), -2);
  EXPECT_EQ(dnl_Interpret(1, 0, macro, &ret), -2);
}

TEST_F(Starts, UnpreparedMacrosCannotRun) {
  DnlMacro *macro = nullptr;
  // An unknown function name still yields a macro object, which refuses to run and has to be freed
  // by the caller.
  EXPECT_EQ(dnl_NewMacro(0, &macro, "vmNoSuchFunction"), 0);
  ASSERT_NE(macro, nullptr);
  int ret = 0;
  EXPECT_EQ(dnl_Interpret(1, 0, macro, &ret), -2);
  dnl_FreeMacro(macro);
  EXPECT_EQ(dnl_Interpret(1, 0, nullptr, &ret), -2);

  // With the runtime marked as not built no object is made, and the pointer, which still held the
  // freed macro, is set to null.
  dnl_SetRuntimeBuilt(0);
  EXPECT_EQ(dnl_NewMacro(0, &macro, "vmStarts"), 0);
  EXPECT_EQ(macro, nullptr);
  // Restored so that whatever runs afterwards finds a built runtime.
  dnl_SetRuntimeBuilt(1);
}

// ---- Errors

class Errors : public MachineCalls {
protected:
  // Runs the macro, expects the error message framed in S0 and shown to the host, and that
  // every later run is refused.
  void ExpectError(const std::string &name, const std::string &message) {
    DnlMacro *macro = Make(name);
    // A known old text in S1 lets the check below prove that the error emptied the register.
    dnl_SetRegisterString(1, "old");
    int ret = 0;
    EXPECT_EQ(dnl_Interpret(1, 0, macro, &ret), -1) << name;
    std::string framed = "**Syntax Error: " + message;
    EXPECT_EQ(S(0), framed);
    EXPECT_EQ(S(1), "");
    ASSERT_FALSE(host.textLines.empty());
    EXPECT_EQ(host.textLines.back(), framed);
    EXPECT_EQ(dnl_Interpret(1, 0, macro, &ret), -2);
    EXPECT_EQ(dnl_Interpret(0, 0, macro, &ret), -2);
  }
};

TEST_F(Errors, ASubscriptBelowZeroNamesTheIndexAndTheLine) {
  Fn m("main");
  m.Line(260).Op(kOpPush).Ref("tvec").Op(kOpPush).Int(2).Op(kOpCall, 1);
  m.Op(kOpPush).Int(-1).Op(kOpVref).Op(kOpReturn);
  m.Define("vmSubscript");
  ExpectError("vmSubscript", "subscript out of bounds: -1. Line:260");

  Fn s("main");
  // Index 2 equals the length of "ab": the valid positions are 0 and 1, and the end of the string
  // may not be written.
  s.Line(3).Op(kOpPush).Load(Str("ab")).Op(kOpPush).Int(2).Op(kOpPush).Int(0).Op(kOpVset);
  s.Op(kOpReturn);
  s.Define("vmStringSubscript");
  ExpectError("vmStringSubscript", "subscript out of bounds: 2. Line:3");
}

TEST_F(Errors, CallingNilIsACallToANonProcedure) {
  Fn m("main");
  // Reading a name that was never defined gives nil without complaint; the error arises at the
  // call.
  m.Line(12).Op(kOpPush).Ref("vmNeverDefined").Op(kOpCall, 0).Op(kOpReturn);
  m.Define("vmCallNil");
  ExpectError("vmCallNil", "Call to non-procedure, Type NIL Line:12.0");
}

TEST_F(Errors, DeepRecursionOverflowsTheStack) {
  // rec(n; a, b) { if (n) return rec(n - 1); return 0; }
  Fn rec("rec");
  // The two temporaries are never used. They make every frame larger, so that 200 levels overflow
  // the stack while 20 still fit.
  rec.Op(kOpTspace, 2).Op(kOpPush).Op(kOpAref, 0);
  dnl_Emit(kOpBrf);
  int slot = dnl_EmitAddress(0);
  rec.Ref("vmRec").Op(kOpPush).Op(kOpAref, 0).Op(kOpDec).Op(kOpCall, 1).Op(kOpReturn);
  dnl_PatchChain(slot, rec.Here());
  rec.Int(0).Op(kOpReturn);
  rec.Define("vmRec");
  for (int depth : {20, 200}) {
    Fn m("main");
    m.Op(kOpPush).Ref("vmRec").Op(kOpPush).Int(depth).Op(kOpCall, 1).Op(kOpPush).Int(1);
    m.Op(kOpAdd).Op(kOpReturn);
    m.Define("vmDeep" + std::to_string(depth));
  }
  int ret = 0;
  EXPECT_EQ(Run("vmDeep20", &ret), 0);
  EXPECT_EQ(ret, 1);
  ExpectError("vmDeep200", "Stack overflow. 00");
}

TEST_F(Errors, ABadOpcodeStopsTheMacro) {
  for (int op : {0, 45, 255}) {
    Fn m("main");
    m.Op(kOpPush);
    // The loop value 255 is emitted as 254, so the three messages read 00, 2d and fe.
    dnl_Emit(op == 255 ? 254 : op);
    m.Define("vmBadOp");
    char message[40];
    std::snprintf(message, sizeof message, "Bad opcode %02x 0", op == 255 ? 254 : op);
    ExpectError("vmBadOp", message);
  }
  // Running off the end of the code reads as opcode 0.
  Fn m("main");
  m.Op(kOpPush);
  m.Define("vmOffTheEnd");
  ExpectError("vmOffTheEnd", "Bad opcode 00 0");
}

TEST_F(Errors, AnUnknownSelectorIsReportedWithItsTextIntact) {
  DnlClass *c = dnl_NewClass("C", dnl_Nil());
  DnlCell cell = dnl_Ref(kDnlClass, c);
  // The second selector is made of printf conversions. It must reach the message as plain data:
  // used as a format it would read arguments that do not exist, and %n would write to memory.
  for (const char *selector : {"nope", "%s%n%d"}) {
    Fn m("main");
    m.Op(kOpPush).Load(cell).Op(kOpNew).Op(kOpPush).Load(Str(selector)).Op(kOpSend, 1);
    m.Op(kOpReturn);
    m.Define("vmSelector");
    ExpectError("vmSelector", std::string("No method for selector '") + selector + "'. 0 0");
  }
  // Declared but never defined.
  dnl_Intern(c->functions, "later", kDnlMethod);
  Fn m("main");
  m.Op(kOpPush).Load(cell).Op(kOpNew).Op(kOpPush).Load(Str("later")).Op(kOpSend, 1);
  m.Op(kOpReturn);
  m.Define("vmBadMethod");
  ExpectError("vmBadMethod", "Bad method, Selector 'later', Type 0 0");
}

TEST_F(Errors, MissingArgumentsAndWrongArgumentTypes) {
  Fn f("f");
  f.Line(8).Op(kOpPush).Op(kOpAref, 1).Op(kOpReturn);
  f.Define("vmTwoArgs");
  Fn m("main");
  m.Op(kOpPush).Ref("vmTwoArgs").Op(kOpPush).Int(1).Op(kOpCall, 1).Op(kOpReturn);
  m.Define("vmTooFew");
  ExpectError("vmTooFew", "Too few arguments. Near line 8 36");

  Fn n("main");
  n.Line(5).Op(kOpPush).Ref("tnum").Op(kOpPush).Load(Str("x")).Op(kOpCall, 1).Op(kOpReturn);
  n.Define("vmNotANumber");
  host.Reset();
  ExpectError("vmNotANumber", "Bad argument type: Line:5 0");
  // The type mismatch is shown to the host as a line of its own before the framed error, which
  // makes it the last but one.
  ASSERT_GE(host.textLines.size(), 2u);
  EXPECT_EQ(host.textLines[host.textLines.size() - 2], "Expected DOUBLE: Got STRING");
}

TEST_F(Errors, AMacroErrorOutsideARunIsCaughtByTheCaller) {
  // No run is there to turn the error into -1, so the exception reaches the caller, with S0
  // already filled.
  EXPECT_THROW(dnl_Error("plain %d", 1, 0), DnlAbort);
  EXPECT_EQ(S(0), "**Syntax Error: plain 1");
  // Messages are cut to their 100-byte areas.
  std::string longText(300, 'q');
  EXPECT_THROW(dnl_Error(longText.c_str(), 0, 0), DnlAbort);
  // 99 characters and the terminator fill the 100 bytes. The frame counts too: its 16 characters
  // leave room for 83 of the 300.
  EXPECT_EQ(S(0).size(), 99u);
}

} // namespace
