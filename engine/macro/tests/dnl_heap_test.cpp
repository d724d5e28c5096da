// The macro heap across calls, values that outlive their call, dictionaries and traces.
#include <climits>
#include <cstring>

#include <gtest/gtest.h>

#include "suite_testing/failing_alloc.h"
#include "macro/tests/dnl_test_util.h"

using dnltest::Fn;
using dnltest::Runtime;
using dnltest::Str;
using dnltest::Text;

namespace {

// tmany(n): n small strings; remembers the first and the most segments seen.
DnlString *g_first = nullptr;
// Sampled inside the builtin while its strings are still allocated. After the macro returns the
// segments are gone again, so the test can't count them itself.
int g_segmentsDuring = 0;
void TestMany(int n) {
  int count = dnl_ArgCell(0).v.i;
  g_first = nullptr;
  for (int k = 0; k < count; ++k) {
    DnlString *s = dnl_NewStringFrom("abcd");
    if (!g_first)
      g_first = s;
  }
  g_segmentsDuring = dnl_HeapSegmentCount();
  dnl_ReturnNil(n);
}

// tkeep(reserve): a vector of 3 made with or without the reserve flag.
DnlVector *g_vector = nullptr;
void TestKeep(int n) {
  // The pointer stays in g_vector after the call, so a test can look at the same memory once the
  // macro has returned and see whether it was kept or cleared.
  g_vector = dnl_NewVector(3, dnl_ArgCell(0).v.i);
  dnl_VectorCells(g_vector)[0] = dnl_Int(99);
  dnl_ReturnNil(n);
}

// tbig(): a string larger than a segment.
void TestBig(int n) {
  // Armed here and not in the test, so that what dnl_Interpret allocates before reaching this
  // builtin still succeeds. Nothing here disarms it: the test must call StopFailingAllocations
  // once the interpreter is back.
  suite::testing::FailAllocationsAfter(0);
  dnl_NewString(100000);
  dnl_ReturnNil(n);
}

// Fixture for macros assembled op by op with Fn. The builtins hand their observations to the tests
// through file globals, and hpChurn is defined anew for each test so that DefineCaller can refer
// to it.
class Heap : public Runtime {
protected:
  void SetUp() override {
    Runtime::SetUp();
    dnl_RegisterBuiltin("tmany", TestMany);
    dnl_RegisterBuiltin("tkeep", TestKeep);
    dnl_RegisterBuiltin("tbig", TestBig);
    // churn(): allocates and drops strings, overwriting whatever was given back.
    Fn churn("churn");
    // Each round loads its own two operands, so the sums don't feed each other: a run makes 20
    // separate strings of 16 characters. A value wrongly left in released space would then read as
    // z's and y's.
    for (int k = 0; k < 20; ++k)
      churn.Op(kOpPush).Load(Str("zzzzzzzz")).Op(kOpPush).Load(Str("yyyyyyyy")).Op(kOpAdd);
    churn.Int(0).Op(kOpReturn);
    churn.Define("hpChurn");
  }

  // main(): calls the function `inner`, then churn(), and returns 0.
  void DefineCaller(const std::string &name, const std::string &inner) {
    // The result goes into the global name + "Result" before churn() runs, and the test reads it
    // only after main has ended. A string that still lay in the inner call's released space would
    // be overwritten by then.
    Fn m("main");
    m.Op(kOpPush).Ref(inner).Op(kOpCall, 0).Set(name + "Result");
    m.Ref("hpChurn").Op(kOpCall, 0).Int(0).Op(kOpReturn);
    m.Define(name);
  }
};

TEST_F(Heap, AllocationsOfACallSpanSegmentsAndAreGivenBackAtItsReturn) {
  Fn g("g");
  // tmany is called through a macro function of its own, so that it is this function's return
  // which has to give the 200000 strings back.
  g.Op(kOpPush).Ref("tmany").Op(kOpPush).Int(200000).Op(kOpCall, 1).Op(kOpReturn);
  g.Define("hpMany");
  DefineCaller("hpManyMain", "hpMany");
  int before = dnl_HeapSegmentCount();
  ASSERT_EQ(Run("hpManyMain"), 0);
  EXPECT_GT(g_segmentsDuring, before + 10);
  // Equality, not just a smaller number: the segments added during the call must all be gone.
  EXPECT_EQ(dnl_HeapSegmentCount(), before);
  // The segment current at the call is zero from the call's mark on.
  ASSERT_NE(g_first, nullptr);
  const auto *bytes = reinterpret_cast<const unsigned char *>(g_first);
  // churn() ran after hpMany returned and reuses released space, so these bytes must have been
  // cleared after its strings too. Only the first string is examined, because later ones lie in
  // segments that no longer exist.
  for (int k = 0; k < 64; ++k)
    EXPECT_EQ(bytes[k], 0) << k;
}

TEST_F(Heap, AReserveFlagVectorSurvivesTheReturn) {
  struct Case {
    int reserve;
    int32_t count;
  };
  // Both names are defined again in each round, so the second round runs the new body. The reserve
  // case has to come last, because the check after the loop reads the vector that g_vector then
  // points to.
  for (Case c : {Case{0, 0}, Case{1, 3}}) {
    Fn g("g");
    g.Op(kOpPush).Ref("tkeep").Op(kOpPush).Int(c.reserve).Op(kOpCall, 1).Op(kOpReturn);
    g.Define("hpKeep");
    DefineCaller("hpKeepMain", "hpKeep");
    ASSERT_EQ(Run("hpKeepMain"), 0);
    // Without the flag the vector's memory is cleared at the return and its count reads 0. With
    // the flag the count is still 3.
    EXPECT_EQ(g_vector->count, c.count) << c.reserve;
  }
  EXPECT_EQ(dnl_VectorCells(g_vector)[0].v.i, 99);
}

TEST_F(Heap, AReturnedStringIsReadWholeAfterTheReturn) {
  // g() { return "ab" + "cd"; }
  Fn g("g");
  g.Op(kOpPush).Load(Str("ab")).Op(kOpPush).Load(Str("cd")).Op(kOpAdd).Op(kOpReturn);
  g.Define("hpReturned");
  // h() { return g() + "e"; } hands it on once more.
  Fn h("h");
  // The string passes through two returns here. g()'s result must survive the first to serve as
  // the left operand, and the new sum "abcde" must survive the second.
  h.Op(kOpPush).Ref("hpReturned").Op(kOpCall, 0).Op(kOpPush).Load(Str("e")).Op(kOpAdd);
  h.Op(kOpReturn);
  h.Define("hpReturnedTwice");
  for (const char *inner : {"hpReturned", "hpReturnedTwice"}) {
    DefineCaller("hpReturnedMain", inner);
    ASSERT_EQ(Run("hpReturnedMain"), 0);
    std::string expected = std::string(inner) == "hpReturned" ? "abcd" : "abcde";
    EXPECT_EQ(Text(dnltest::Global("hpReturnedMainResult")->value), expected);
  }
}

TEST_F(Heap, AStringKeptInAGlobalOrAnOlderVectorIsReadWholeAfterTheReturn) {
  // g() { G = "ab" + "cd"; return 0; }
  Fn g("g");
  // The sum leaves the function only through the global, since the function itself returns 0.
  // Storing it there must therefore be enough to keep it.
  g.Op(kOpPush).Load(Str("ab")).Op(kOpPush).Load(Str("cd")).Op(kOpAdd).Set("hpGlobal");
  g.Int(0).Op(kOpReturn);
  g.Define("hpStoreGlobal");
  DefineCaller("hpGlobalMain", "hpStoreGlobal");
  ASSERT_EQ(Run("hpGlobalMain"), 0);
  EXPECT_EQ(Text(dnltest::Global("hpGlobal")->value), "abcd");

  // main(; v) { v = tvec(1); put(v); churn(); V = v; }   put(v) { v[0] = "ab" + "cd"; }
  dnl_RegisterBuiltin("tvec", [](int n) {
    // Made without the reserve flag, but before put() is called, so the vector itself outlives
    // put(). The string put() stores in it is newer and would be lost at put()'s return if it were
    // not kept.
    dnl_ReturnCell(n, dnl_Ref(kDnlVector, dnl_NewVector(1, 0)));
  });
  Fn put("put");
  // The operands are "ef" and "gh", so the element must read "efgh", which can't be confused with
  // the "abcd" of the first half.
  put.Op(kOpPush).Op(kOpAref, 0).Op(kOpPush).Int(0).Op(kOpPush).Load(Str("ef"));
  put.Op(kOpPush).Load(Str("gh")).Op(kOpAdd).Op(kOpVset).Int(0).Op(kOpReturn);
  put.Define("hpPut");
  Fn m("main");
  m.Op(kOpTspace, 1).Op(kOpPush).Ref("tvec").Op(kOpPush).Int(1).Op(kOpCall, 1).Op(kOpTset, 0);
  m.Ref("hpPut").Op(kOpPush).Op(kOpTref, 0).Op(kOpCall, 1);
  // The element is fetched only after churn() has run, then copied to the global hpElement, where
  // the test can read it after main has ended.
  m.Ref("hpChurn").Op(kOpCall, 0).Op(kOpTref, 0).Op(kOpPush).Int(0).Op(kOpVref);
  m.Set("hpElement").Int(0).Op(kOpReturn);
  m.Define("hpVectorMain");
  ASSERT_EQ(Run("hpVectorMain"), 0);
  EXPECT_EQ(Text(dnltest::Global("hpElement")->value), "efgh");
}

TEST_F(Heap, MarksCompareBySegmentThenByFreeUnits) {
  int32_t s0 = 0;
  int32_t u0 = 0;
  ASSERT_EQ(dnl_HeapMark(&s0, &u0), 1);
  DnlString *a = dnl_NewString(3);
  int32_t s1 = 0;
  int32_t u1 = 0;
  dnl_HeapMark(&s1, &u1);
  // The string was allocated between the two marks, so it lies after the first and not after the
  // second.
  EXPECT_TRUE(dnl_HeapIsAfter(a, s0, u0));
  EXPECT_FALSE(dnl_HeapIsAfter(a, s1, u1));
  // Blocks lie on 8-byte boundaries.
  DnlString *b = dnl_NewString(1);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 8, 0u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(dnl_NewVector(1, 0)) % 8, 0u);
  // Releasing to the first mark clears what was allocated since. The old pointer can still be read
  // because its segment stays, as the equal segment numbers below show.
  dnl_HeapRelease(s0, u0);
  EXPECT_EQ(a->length, 0);
  int32_t s2 = 0;
  int32_t u2 = 0;
  dnl_HeapMark(&s2, &u2);
  EXPECT_EQ(s2, s0);
  EXPECT_EQ(u2, u0);
}

TEST_F(Heap, ASegmentThePlatformRefusesIsAMacroError) {
  Fn m("main");
  m.Op(kOpPush).Ref("tbig").Op(kOpCall, 0).Op(kOpReturn);
  m.Define("hpBig");
  DnlMacro *macro = Make("hpBig");
  int ret = 0;
  int status = dnl_Interpret(1, 0, macro, &ret);
  // Switched off before the checks, so that nothing they allocate is refused as well.
  suite::testing::StopFailingAllocations();
  EXPECT_EQ(status, -1);
  EXPECT_EQ(S(0), "**Syntax Error: Insufficient memory. Required 25003 0");
}

TEST_F(Heap, GetStringArgCutsToTheBufferAndRefusesOtherCells) {
  char buffer[4];
  // Four bytes hold three characters and the terminator, so "abcdef" becomes "abc".
  EXPECT_STREQ(dnl_GetStringArg(buffer, sizeof buffer, Str("abcdef")), "abc");
  EXPECT_STREQ(dnl_GetStringArg(buffer, sizeof buffer, Str("")), "");
  EXPECT_THROW(dnl_GetStringArg(buffer, sizeof buffer, dnl_Int(1)), DnlAbort);
  EXPECT_EQ(S(0), "**Syntax Error: Data was not a string variable.");
}

// ---- Dictionaries

TEST_F(Heap, NamesAreOneEntryWhateverTheirCase) {
  DnlCell globals = dnl_GlobalDictionary();
  DnlSymbol *total = dnl_Intern(globals, "Total", kDnlReferenced);
  // The second call finds the entry and turns its kind from referenced into static. The name is
  // stored in upper case, which is why three spellings meet in one entry.
  EXPECT_EQ(dnl_Intern(globals, "TOTAL", kDnlStatic), total);
  EXPECT_EQ(dnl_Lookup(globals, "total"), total);
  EXPECT_EQ(total->kind, kDnlStatic);
  EXPECT_EQ(Text(total->name), "TOTAL");
  EXPECT_EQ(dnl_Lookup(globals, "Totals"), nullptr);
  EXPECT_EQ(dnl_Lookup(dnl_ClassDictionary(), "Total"), nullptr);
}

TEST_F(Heap, AReinternedBuiltinKeepsKindFiveAndItsValue) {
  dnl_RegisterBuiltin("hpBuiltin", TestKeep);
  // Unlike the plain name above, a function entry is not changed by later interning, whether as
  // referenced or as static. Otherwise a macro that mentions a builtin could lose it.
  DnlSymbol *entry = dnl_Intern(dnl_GlobalDictionary(), "HPBUILTIN", kDnlReferenced);
  EXPECT_EQ(entry->kind, kDnlFunction);
  EXPECT_EQ(entry->value.tag, kDnlCode);
  EXPECT_EQ(dnl_Intern(dnl_GlobalDictionary(), "hpbuiltin", kDnlStatic)->kind, kDnlFunction);
  dnl_RegisterHostBuiltin("hpHostBuiltin", [](int, int *) {});
  EXPECT_EQ(dnl_Lookup(dnl_GlobalDictionary(), "hpHostBuiltin")->value.tag, kDnlUiCode);
}

TEST_F(Heap, LongNamesAreComparedInFull) {
  std::string name(300, 'n');
  std::string other = name;
  // The names differ only at index 250, so a comparison that stopped earlier would merge the two
  // entries.
  other[250] = 'm';
  DnlSymbol *a = dnl_Intern(dnl_GlobalDictionary(), name, kDnlStatic);
  DnlSymbol *b = dnl_Intern(dnl_GlobalDictionary(), other, kDnlStatic);
  EXPECT_NE(a, b);
  std::string upper(300, 'N');
  EXPECT_EQ(dnl_Lookup(dnl_GlobalDictionary(), upper), a);
  EXPECT_EQ(Text(a->name), upper);
}

TEST_F(Heap, TheStandardStreamsAreGlobals) {
  for (const char *name : {"stdin", "STDOUT", "stderr"}) {
    DnlSymbol *entry = dnl_Lookup(dnl_GlobalDictionary(), name);
    ASSERT_NE(entry, nullptr) << name;
    EXPECT_EQ(entry->kind, kDnlStatic);
    EXPECT_EQ(entry->value.tag, kDnlFile);
  }
}

// ---- Trace levels

class Traces : public Heap {
protected:
  bool Shown(const std::string &prefix) const {
    // Only the start of a line counts. "_vseg: " is thus not satisfied by a line that begins with
    // "Free_vseg: ".
    for (const std::string &line : host.textLines)
      if (line.rfind(prefix, 0) == 0)
        return true;
    return false;
  }
  // Runs a macro that calls g() (which makes a vector) after a line marker at 260.
  void RunTraced(int level) {
    Fn g("g");
    g.Op(kOpPush).Ref("tkeep").Op(kOpPush).Int(1).Op(kOpCall, 1).Op(kOpReturn);
    g.Define("trKeep");
    Fn m("main");
    m.Line(260).Op(kOpPush).Ref("trKeep").Op(kOpCall, 0).Ref("hpChurn").Op(kOpCall, 0);
    m.Op(kOpReturn);
    m.Define("trMain");
    // The functions are defined before the reset and the level change, so traces of defining them
    // don't mix with those of the run.
    host.Reset();
    dnl_SetDebugLevel(level);
    DnlMacro *macro = Make("trMain");
    int ret = 0;
    EXPECT_EQ(dnl_Interpret(1, 0, macro, &ret), 0);
    static int runs = 0;
    // A new name for each run, because a name interned at an earlier level would already have a
    // kind and give other duplicate lines.
    dup = "TRDUP" + std::to_string(++runs);
    dnl_Intern(dnl_GlobalDictionary(), dup, kDnlStatic);
    dnl_Intern(dnl_GlobalDictionary(), dup, kDnlFunction);
    dnl_Intern(dnl_GlobalDictionary(), dup, kDnlReferenced);
    dnl_SetDebugLevel(1);
  }
  std::string dup;
};

TEST_F(Traces, EachLevelShowsItsOwnLines) {
  struct Case {
    int level;
    bool line, duplicate, run, heap;
  };
  // The levels are not cumulative: level 3 shows duplicates but no line markers, and level 5 shows
  // heap lines but no run lines.
  const Case cases[] = {{1, false, false, false, false}, {2, true, false, false, false},
                        {3, false, true, false, false},  {4, false, false, true, false},
                        {5, false, false, false, true}};
  for (const Case &c : cases) {
    RunTraced(c.level);
    EXPECT_EQ(Shown("Line: 260"), c.line) << c.level;
    std::string shown = "Duplicate symbol name: " + dup;
    // The new kind is printed before the old one: interning dup as a function over the static
    // entry gives "5 3".
    EXPECT_EQ(Shown(shown + " 5 3"), c.duplicate) << c.level;
    EXPECT_EQ(Shown("Dnl: start 1 line "), c.run) << c.level;
    EXPECT_EQ(Shown("Dnl: end "), c.run) << c.level;
    EXPECT_EQ(Shown("trMain"), c.run) << c.level;
    EXPECT_EQ(Shown("Newvseg: "), c.heap) << c.level;
    EXPECT_EQ(Shown("Setvseg: "), c.heap) << c.level;
    EXPECT_EQ(Shown("Free_vseg: "), c.heap) << c.level;
    EXPECT_EQ(Shown("_vseg: "), c.heap) << c.level;
    // Only non-zero kinds on both sides count as duplicates.
    EXPECT_FALSE(Shown(shown + " 0")) << c.level;
  }
}

TEST_F(Traces, ANewSegmentAndANestedStartAreTraced) {
  dnl_SetDebugLevel(5);
  host.Reset();
  int32_t s = 0;
  int32_t u = 0;
  dnl_HeapMark(&s, &u);
  // Too large for the current segment, so a new one must be made, and that is what the trace
  // reports.
  dnl_NewString(50000);
  EXPECT_TRUE(Shown("NewVseg 12504 "));
  dnl_HeapRelease(s, u);

  dnl_SetDebugLevel(4);
  dnl_RegisterHostBuiltin("trAsk", [](int n, int *request) {
    *request = 1;
    dnl_ReturnNil(n);
  });
  Fn m("main");
  m.Op(kOpPush).Ref("trAsk").Op(kOpCall, 0).Op(kOpReturn);
  m.Define("trNested");
  DnlMacro *macro = Make("trNested");
  int ret = 0;
  EXPECT_EQ(dnl_Interpret(1, 0, macro, &ret), 1);
  EXPECT_FALSE(Shown("dnl has recursion"));
  // The first start stopped at the host request and returned 1 without finishing. Starting again
  // while it is pending is what brings up the recursion line.
  EXPECT_EQ(dnl_Interpret(1, 0, macro, &ret), 1);
  EXPECT_TRUE(Shown("dnl has recursion"));
  dnl_SetDebugLevel(1);
}

} // namespace
