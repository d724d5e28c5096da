// Taking the runtime back to the state of a process that never built it.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "macro/builtins/dnl_handles.h"
#include "macro/builtins/dnl_table.h"
#include "macro/tests/dnl_source_util.h"
#include "suite_testing/failing_alloc.h"

namespace {

using dnltest::Compile;

// What a reset must give back, as far as it can be seen from outside: every entry of the two
// dictionaries (newest first, with its kind and value), the arena's segments and mark, the
// exchange registers, the handle table, the escape total and the machine's settings.
struct Snapshot {
  std::vector<std::string> globals;
  std::vector<std::string> classes;
  int segments = 0;
  int32_t segment = 0;
  int32_t units = 0;
  bool registersEmpty = false;
  int line = 0;
  int debugLevel = 0;
  int errorChecking = 0;
  int handles = 0;
  int32_t escapeTotal = 0;
  bool operator==(const Snapshot &) const = default;
};

std::string Describe(const DnlSymbol &entry) {
  std::string text = dnltest::Text(entry.name) + " kind " + std::to_string(entry.kind) + " tag " +
                     std::to_string(entry.value.tag);
  switch (entry.value.tag) {
  case kDnlInteger:
    return text + " = " + std::to_string(entry.value.v.i);
  case kDnlDouble:
    return text + " = " + std::to_string(entry.value.v.d);
  case kDnlCode:
    return text + " at " + std::to_string(reinterpret_cast<uintptr_t>(entry.value.v.code));
  case kDnlUiCode:
    return text + " at " + std::to_string(reinterpret_cast<uintptr_t>(entry.value.v.uicode));
  default:
    return text;
  }
}

std::vector<std::string> Entries(const DnlCell &dictionary) {
  std::vector<std::string> out;
  if (dictionary.tag != kDnlDictionary)
    return out;
  for (DnlCell c = static_cast<DnlDictionary *>(dictionary.v.p)->first; c.tag == kDnlVar;
       c = static_cast<DnlSymbol *>(c.v.p)->next)
    out.push_back(Describe(*static_cast<DnlSymbol *>(c.v.p)));
  return out;
}

Snapshot Take() {
  Snapshot s;
  s.globals = Entries(dnl_GlobalDictionary());
  s.classes = Entries(dnl_ClassDictionary());
  s.segments = dnl_HeapSegmentCount();
  dnl_HeapMark(&s.segment, &s.units);
  static const DnlHostRegisters empty{};
  s.registersEmpty = std::memcmp(&dnl_Registers(), &empty, sizeof empty) == 0;
  s.line = dnl_CurrentLine();
  s.debugLevel = dnl_GetDebugLevel();
  s.errorChecking = dnl_GetErrorChecking();
  s.handles = dnl_HandleCount();
  s.escapeTotal = dnl_EscapeTotal();
  return s;
}

// Leaves the runtime of the test program built, as the other tests expect it.
class RuntimeReset : public dnltest::Compiled {
protected:
  void TearDown() override {
    dnltest::Compiled::TearDown();
    ASSERT_EQ(dnl_EnsureInit(), 1);
  }
};

TEST_F(RuntimeReset, AClassOfAnEarlierSourceIsGoneAndTheRuntimeIsBuiltAsNew) {
  dnl_ResetRuntime();
  ASSERT_EQ(dnl_EnsureInit(), 1);
  const Snapshot fresh = Take();

  // Reused, the runtime keeps what one source defined for the next one.
  ASSERT_EQ(Compile("class RstK { m; }"), 1) << S(0);
  EXPECT_EQ(Compile("RstK::m() { }"), 0);
  EXPECT_NE(S(0).find("Illegal redefinition"), std::string::npos) << S(0);
  ASSERT_EQ(Compile("RstKeep() { init_m1(3); m1(0, 9); return m1(0); }"), 1) << S(0);
  int ret = 0;
  ASSERT_EQ(Run("RstKeep", &ret), 0) << S(0);
  EXPECT_EQ(ret, 9);
  dnl_SetDebugLevel(4);
  EXPECT_NE(Take(), fresh);

  dnl_ResetRuntime();
  EXPECT_EQ(dnl_GlobalDictionary().tag, kDnlNil);
  EXPECT_EQ(dnl_ClassDictionary().tag, kDnlNil);
  EXPECT_EQ(dnl_HeapSegmentCount(), 0);
  int32_t segment = -1;
  int32_t units = -1;
  EXPECT_EQ(dnl_HeapMark(&segment, &units), 0);
  EXPECT_EQ(dnl_heapPoint.segment, 0);
  EXPECT_EQ(dnl_heapPoint.units, 0);
  EXPECT_EQ(dnl_IsRuntimeBuilt(), 0);
  EXPECT_EQ(dnl_LastRegistered(), nullptr);
  EXPECT_EQ(dnl_Current(), nullptr);
  EXPECT_FALSE(dnl_IsCompiling());
  DnlMacro *none = nullptr;
  EXPECT_EQ(dnl_Execute(0, 0, &none, "RstKeep"), 0) << "no runtime before a compile";

  ASSERT_EQ(dnl_EnsureInit(), 1);
  EXPECT_EQ(Take(), fresh);
  // The class is unknown now, so the member function is not a redefinition.
  EXPECT_EQ(Compile("RstK::m() { }"), 0);
  EXPECT_NE(S(0).find("Expecting a segType name"), std::string::npos) << S(0);
  ASSERT_EQ(Compile("class RstK { m; }"), 1) << S(0);
  // The scratch array went with the reset.
  ASSERT_EQ(Compile("RstGone() { return m1(0); }"), 1) << S(0);
  ASSERT_EQ(Run("RstGone", &ret), 0) << S(0);
  EXPECT_EQ(ret, 0);
}

// The registry's index of the global names finds what the walk finds; an index that cannot
// be made, or that an intern cannot grow, leaves the walk to find every name.
TEST_F(RuntimeReset, TheGlobalIndexFindsWhatTheWalkFindsAndFallsBackToIt) {
  struct Off {
    ~Off() { dnl_IndexGlobals(0); }
  } off;
  const DnlCell globals = dnl_GlobalDictionary();
  DnlSymbol *const out = dnl_Lookup(globals, "STDOUT");
  ASSERT_NE(out, nullptr);
  struct Case {
    const char *name;
    long failAfter; // allocations allowed while the index is made (negative: all)
  };
  const Case cases[] = {{"RstIdxWhole", -1}, {"RstIdxNone", 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    {
      const suite::testing::AllocationFailure failing(c.failAfter);
      EXPECT_NO_THROW(dnl_IndexGlobals(1));
    }
    EXPECT_EQ(dnl_Lookup(globals, "stdout"), out);
    DnlSymbol *made = dnl_Intern(globals, c.name, kDnlStatic);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(dnl_Lookup(globals, c.name), made);
    EXPECT_EQ(dnl_Intern(globals, c.name, kDnlStatic), made);
    dnl_IndexGlobals(0);
    EXPECT_EQ(dnl_Lookup(globals, c.name), made);
  }
  // An index that cannot take a new name is dropped; the name is found by the walk.
  dnl_IndexGlobals(1);
  DnlSymbol *grown = nullptr;
  {
    const suite::testing::AllocationFailure failing(0);
    grown = dnl_Intern(globals, "RstIdxGrown", kDnlStatic);
  }
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(dnl_Lookup(globals, "rstidxgrown"), grown);
  EXPECT_EQ(dnl_Lookup(globals, "stdout"), out);
}

// Builds the runtime, spoils it, resets it and builds it again: 0 when the second build
// equals the first, else the step that went wrong.
int ResetAndCompare() {
  corvex::testing::FakeHost::Get().Install();
  if (dnl_EnsureInit() != 1)
    return 2;
  const Snapshot fresh = Take();
  if (Compile("class RstN { a, b; } RstN::f() { return 1; } RstNf(x) { return x; }") != 1)
    return 3;
  Compile("RstN::a() { }");
  const auto run = [](const char *name) {
    DnlMacro *m = nullptr;
    int ret = 0;
    const bool ran = dnl_NewMacro(0, &m, name) == 1 && dnl_Interpret(1, 0, m, &ret) == 0;
    dnl_FreeMacro(m);
    return ran;
  };
  // The point (3, 4, 5) through the macro transform.
  const auto transformed = [&run] {
    DnlHostRegisters &r = dnl_Registers();
    r.x[1] = 3;
    r.y[1] = 4;
    r.z[1] = 5;
    if (!run("RstNt"))
      return std::vector<double>{};
    return std::vector<double>{r.x[1], r.y[1], r.z[1]};
  };
  if (Compile("RstNt() { TransformPt(); }") != 1 ||
      Compile("RstNs() { CreateMatrix(0, 0, 0, 0, 0, 0, 2, 2, 2, 0, 0, 0); }") != 1)
    return 3;
  if (!run("RstNs") || transformed() != std::vector<double>{6, 8, 10})
    return 6;
  dnl_SetRegisterString(3, "left over");
  dnl_Registers().i[7] = 7;
  dnl_SetCurrentLine(12);
  dnl_SetErrorChecking(1);
  dnl_SetEscapeTotal(40);
  if (dnl_HandleAdd(DnlHandleKind::kRowBuffer, std::make_shared<int>(1)) <= 0)
    return 7;
  dnl_ResetRuntime();
  if (dnl_EnsureInit() != 1)
    return 4;
  if (Take() != fresh)
    return 5;
  // The transform is the identity again.
  if (Compile("RstNt() { TransformPt(); }") != 1)
    return 3;
  return transformed() == std::vector<double>{3, 4, 5} ? 0 : 8;
}

TEST(RuntimeResetNewProcess, TheRuntimeAfterAResetEqualsTheOneANewProcessBuilds) {
  // In a process of its own, where nothing has built the runtime yet.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(ResetAndCompare()), ::testing::ExitedWithCode(0), "");
}

} // namespace
