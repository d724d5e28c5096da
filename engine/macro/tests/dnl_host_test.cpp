// The DN_Dnl exports as a host drives them: macro files on the search path, activations,
// start values, results and the exchange registers.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "core/runtime/engine.h"
#include "corvex.h"
#include "macro/tests/dnl_source_util.h"
#include "testing/engine_fixture.h"

namespace {

// Fixture that acts as the host: a fake host takes the output and macro files are looked up in a
// temporary directory. The project member matters, because the exports return -1 without a current
// project.
class HostExports : public ::testing::Test {
protected:
  void SetUp() override {
    host.Install();
    host.Reset();
    // Kept as a string of its own, so that TearDown can restore the path before the temporary
    // directory is removed with the other members.
    oldSupport = path_GetSupportDir();
    path_SetSupportDir(dir.path().c_str());
    dnl_SetDebugLevel(1);
  }
  void TearDown() override {
    path_SetSupportDir(oldSupport.c_str());
    host.Reset();
  }

  int Compile(const std::string &file) {
    // The start value -9 is none of the expected results, so a call that fails to set it shows.
    // The tests expect 1 for compiled, 0 for a file not found and 2 for a compile error.
    int32_t result = -9;
    EXPECT_EQ(DN_DnlCompile(0, file.c_str(), &result), 0);
    return result;
  }

  // Executes, starts and frees the macro; the status, ret in *ret.
  int Run(int kind, const std::string &name, int32_t *ret, int32_t start[5] = nullptr) {
    DnlMacro *m = nullptr;
    int32_t ok = -9;
    EXPECT_EQ(DN_DnlExecute(kind, 0, 0, name.c_str(), &m, &ok), 0);
    EXPECT_EQ(ok, 1) << name;
    // The five integers are given to the activation, so they can only be set after DN_DnlExecute
    // has made it and must be set before DN_DnlInterpret starts it.
    if (start) {
      EXPECT_EQ(DN_DnlPut5Ints(m, start[0], start[1], start[2], start[3], start[4]), 0);
    }
    int32_t status = -9;
    EXPECT_EQ(DN_DnlInterpret(1, 0, m, ret, &status), 0);
    EXPECT_EQ(DN_DnlKillMacro(m), 0);
    return status;
  }

  int Result(int kind, const std::string &name) {
    int32_t ret = -9;
    // On failure the message shows string register 0, where the runtime leaves its error report.
    EXPECT_EQ(Run(kind, name, &ret), 0) << dnl_Registers().s[0];
    return ret;
  }

  std::string S(int n) {
    // Large enough for the longest text a register keeps, 2999 characters and the terminator.
    char text[3000];
    EXPECT_EQ(DN_DnlGetString(n, sizeof text, text), 0);
    return text;
  }

  corvex::testing::FakeHost &host = corvex::testing::FakeHost::Get();
  corvex::testing::TempDir dir;
  corvex::testing::CurrentProject project;
  std::string oldSupport;
};

TEST(HostExportsBare, ExecuteBeforeAnyCompileFindsNoRuntime) {
  // In a process of its own, where nothing has built the runtime yet.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The exit code tells which check failed: 2 for the call itself, 3 for ok not being 0, 4 for a
  // macro pointer not set to null. The inner block ends before std::exit, which would not run the
  // project's destructor.
  EXPECT_EXIT(
      {
        int code = 0;
        {
          corvex::testing::CurrentProject project;
          DnlMacro *m = reinterpret_cast<DnlMacro *>(&project);
          int32_t ok = 7;
          int rc = DN_DnlExecute(0, 0, 0, "anything", &m, &ok);
          code = rc != 0 ? 2 : ok != 0 ? 3 : m != nullptr ? 4 : 0;
        }
        std::exit(code);
      },
      ::testing::ExitedWithCode(0), "");
}

// A plain TEST, since the fixture would supply a project. The values 77 and "abc" show that a
// refused call leaves its outputs untouched.
TEST(HostExportsBare, WithoutACurrentProjectNothingIsDone) {
  int32_t value = 77;
  EXPECT_EQ(DN_DnlGetInt(0, &value), -1);
  EXPECT_EQ(value, 77);
  int32_t result = 77;
  EXPECT_EQ(DN_DnlCompile(0, "x", &result), -1);
  EXPECT_EQ(result, 77);
  DnlMacro *m = nullptr;
  EXPECT_EQ(DN_DnlExecute(0, 0, 0, "x", &m, &result), -1);
  EXPECT_EQ(result, 77);
  EXPECT_EQ(DN_DnlPutInt(0, 5), -1);
  char text[4] = "abc";
  EXPECT_EQ(DN_DnlGetString(0, 4, text), -1);
  EXPECT_STREQ(text, "abc");
}

TEST_F(HostExports, ANameWithoutTheEndingCompilesOnceAndWithItEveryTime) {
  dir.Write("Hostonce.dnl", "DNLhostonce() { return 1; }");
  EXPECT_EQ(Compile("Hostonce"), 1);
  EXPECT_EQ(Result(0, "Hostonce"), 1);
  // The file now returns 2, but the name without the ending is already compiled. Compile still
  // answers 1, and the macro goes on returning 1.
  dir.Write("Hostonce.dnl", "DNLhostonce() { return 2; }");
  EXPECT_EQ(Compile("Hostonce"), 1);
  EXPECT_EQ(Result(0, "hostonce"), 1);

  dir.Write("hostevery.dnl", "DNLhostevery() { return 3; }");
  EXPECT_EQ(Compile("hostevery.dnl"), 1);
  EXPECT_EQ(Result(0, "hostevery"), 3);
  // Asked for with the ending, the file is read again, so the result changes from 3 to 4.
  // DN_DnlExecute accepts the name with or without the ending and in any case.
  dir.Write("hostevery.dnl", "DNLhostevery() { return 4; }");
  EXPECT_EQ(Compile("hostevery.dnl"), 1);
  EXPECT_EQ(Result(0, "HostEvery.dnl"), 4);
  EXPECT_EQ(Compile("nosuchmacro"), 0);
  EXPECT_EQ(Compile("nosuchmacro.dnl"), 0);
}

TEST_F(HostExports, ProgramsThroughTheExports) {
  dir.Write("hostprog.dnl", R"(
    hostSum(; i, t) { t = 0; for (i = 1; i <= 10; i++) t += i; return t; }
    hostFact(n) { if (n < 2) return 1; return n * hostFact(n - 1); }
    DNLhostprog() { return hostSum(); }
    DLGhostprog() { return hostFact(10); }
    DNLhostargs(a, b) { return a * 100 + b; }
    hostNine() { return 9; }
    DNLhoststr() { hostNine(); return "text"; }
    DNLhostout() { stdout << 1 << 2.5; return 0; }
  )");
  EXPECT_EQ(Compile("hostprog.dnl"), 1);
  // The kind selects the function: 0 runs DNLhostprog, which sums 1 to 10 to 55, and 1 runs
  // DLGhostprog, which gives 10! = 3628800.
  EXPECT_EQ(Result(0, "hostprog"), 55);
  EXPECT_EQ(Result(1, "hostprog"), 3628800);
  EXPECT_EQ(Result(2, "hostFact"), 1); // the exchange integers as arguments: I4 = 0
  int32_t start[5] = {10, 20, 30, 40, 50};
  int32_t ret = 0;
  // The arguments are taken from the end of I1 to I4: with 10 to 50 in I1 to I5, a is I3 = 30 and
  // b is I4 = 40, so the result is 30 * 100 + 40 = 3040. Blanks, ending and case of the name don't
  // matter.
  EXPECT_EQ(Run(0, " HostArgs.dnl ", &ret, start), 0);
  EXPECT_EQ(ret, 3040);
  int32_t i5 = 0;
  EXPECT_EQ(DN_DnlGetInt(5, &i5), 0);
  EXPECT_EQ(i5, 50);
  // A string result leaves ret at the last integer a function returned.
  EXPECT_EQ(Run(0, "hoststr", &ret), 0);
  EXPECT_EQ(ret, 9);
  host.Reset();
  EXPECT_EQ(Result(0, "hostout"), 0);
  // Each << sends a status text of its own, with a blank after the number.
  EXPECT_EQ(host.statusTexts, (std::vector<std::string>{"1 ", "2.500000 "}));
}

TEST_F(HostExports, AnActivationKeepsTheEntryItFound) {
  dir.Write("hostkeep.dnl", "DNLhostkeep() { return 1; }");
  ASSERT_EQ(Compile("hostkeep.dnl"), 1);
  DnlMacro *m = nullptr;
  int32_t ok = 0;
  ASSERT_EQ(DN_DnlExecute(0, 0, 0, "hostkeep", &m, &ok), 0);
  ASSERT_EQ(ok, 1);
  // Compiled again between execute and start. The activation m already holds the old entry and
  // still returns 1, while one made afterwards returns 2.
  dir.Write("hostkeep.dnl", "DNLhostkeep() { return 2; }");
  ASSERT_EQ(Compile("hostkeep.dnl"), 1);
  int32_t ret = 0;
  int32_t status = 0;
  EXPECT_EQ(DN_DnlInterpret(1, 0, m, &ret, &status), 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ret, 1);
  EXPECT_EQ(DN_DnlKillMacro(m), 0);
  EXPECT_EQ(Result(0, "hostkeep"), 2);
  EXPECT_EQ(DN_DnlKillMacro(nullptr), 0);
  // An unknown name gives no macro.
  m = reinterpret_cast<DnlMacro *>(&ok);
  // The pointer is set to something other than null beforehand, so the null seen below must come
  // from the call.
  EXPECT_EQ(DN_DnlExecute(0, 0, 0, "hostnothing", &m, &ok), 0);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(m, nullptr);
}

TEST_F(HostExports, ACompileErrorGivesTwoWithTheReport) {
  dir.Write("hostbad.dnl", "hostBadF() {\nx = = 1;\n}\n");
  EXPECT_EQ(Compile("hostbad.dnl"), 2);
  EXPECT_EQ(S(0), ">>> Expecting a primary expression <<< line 2\nx = = 1;\n");
  // Four blanks put the caret under the second = of "x = = 1;", where an expression should begin.
  EXPECT_EQ(S(1), "    ^");
  // Must stop the test when it fails, because size() - 2 would wrap around with fewer than two
  // lines.
  ASSERT_GE(host.textLines.size(), 2u);
  EXPECT_EQ(host.textLines[host.textLines.size() - 2], S(0));
}

TEST_F(HostExports, ExchangeRegisters) {
  ASSERT_EQ(DN_DnlPutString(0, 0, "Thirteen char"), 0);
  char text[16] = "xxxxxxxxxxxxxxx";
  // The size includes the terminator: 1 leaves room for no characters, and 10 gives the nine of
  // "Thirteen " with its blank.
  EXPECT_EQ(DN_DnlGetString(0, 1, text), 0);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(DN_DnlGetString(0, 10, text), 0);
  EXPECT_STREQ(text, "Thirteen ");

  EXPECT_EQ(DN_DnlPutInt(19, 5), 0);
  int32_t i = 0;
  EXPECT_EQ(DN_DnlGetInt(19, &i), 0);
  EXPECT_EQ(i, 5);
  // 16 is the highest start for four registers, as it fills 16 to 19.
  EXPECT_EQ(DN_DnlPut4Dbl(16, 1, 2, 3, 4), 0);
  double a = 0, b = 0, c = 0, d = 0;
  EXPECT_EQ(DN_DnlGet4Dbl(16, &a, &b, &c, &d), 0);
  // Each value lands on its own decimal place, so a swapped pair would change 4321.
  EXPECT_EQ(a + b * 10 + c * 100 + d * 1000, 4321.0);
  EXPECT_EQ(DN_DnlPutXYZ(3, 1.5, 2.5, 3.5), 0);
  EXPECT_EQ(DN_DnlGetXYZ(3, &a, &b, &c), 0);
  EXPECT_EQ(a + b + c, 7.5);
  EXPECT_EQ(DN_DnlPutDbl(0, 0.25), 0);
  EXPECT_EQ(DN_DnlGetDbl(0, &a), 0);
  EXPECT_EQ(a, 0.25);
  double d6[6] = {1, 2, 3, 4, 5, 6};
  int32_t i20[20];
  for (int k = 0; k < 20; ++k)
    i20[k] = k * 3;
  EXPECT_EQ(DN_DnlPutRecInfo(d6, i20), 0);
  double d6b[6] = {};
  int32_t i20b[20] = {};
  EXPECT_EQ(DN_DnlGetRecInfo(d6b, i20b), 0);
  EXPECT_EQ(d6b[5], 6.0);
  EXPECT_EQ(i20b[19], 57);

  // A text of 3000 bytes or more is cut to 2999.
  std::string longText(3500, 'L');
  EXPECT_EQ(DN_DnlPutString(5, 0, longText.c_str()), 0);
  EXPECT_EQ(S(5), std::string(2999, 'L'));
}

TEST_F(HostExports, RegisterNumbersAndSizesOutOfRangeAreRefused) {
  int32_t i = 77;
  double v = 77;
  double w = 77;
  double x = 77;
  double y = 77;
  char text[4] = "abc";
  // Registers run from 0 to 19. A group of four starting at 17 would need register 20, and the
  // strings end at 5.
  for (int n : {-1, 20}) {
    EXPECT_EQ(DN_DnlGetInt(n, &i), -1) << n;
    EXPECT_EQ(DN_DnlPutInt(n, 1), -1) << n;
    EXPECT_EQ(DN_DnlGetDbl(n, &v), -1) << n;
    EXPECT_EQ(DN_DnlPutDbl(n, 1), -1) << n;
    EXPECT_EQ(DN_DnlGetXYZ(n, &v, &w, &x), -1) << n;
    EXPECT_EQ(DN_DnlPutXYZ(n, 1, 2, 3), -1) << n;
  }
  for (int n : {-1, 17}) {
    EXPECT_EQ(DN_DnlGet4Dbl(n, &v, &w, &x, &y), -1) << n;
    EXPECT_EQ(DN_DnlPut4Dbl(n, 1, 2, 3, 4), -1) << n;
  }
  for (int n : {-1, 6}) {
    EXPECT_EQ(DN_DnlGetString(n, 4, text), -1) << n;
    EXPECT_EQ(DN_DnlPutString(n, 0, "x"), -1) << n;
  }
  EXPECT_EQ(DN_DnlGetString(0, 0, text), -1);
  EXPECT_EQ(DN_DnlGetString(0, -5, text), -1);
  EXPECT_EQ(i, 77);
  // Four times 77: none of the refused reads wrote to its outputs.
  EXPECT_EQ(v + w + x + y, 308.0);
  EXPECT_STREQ(text, "abc");
  EXPECT_EQ(DN_DnlGetInt(0, nullptr), -1);
}

TEST(MacroNames, FormedFromTheHostsText) {
  struct Case {
    int kind;
    const char *name;
    const char *full;
  };
  // Blanks at both ends go, then one ending, and the rest is put in upper case behind DNL for kind
  // 0, DLG for kind 1 or nothing for kind 2. Only one ending is removed, so "a.dnl.dnl" keeps the
  // other.
  const Case cases[] = {{0, "roads.dnl", "DNLROADS"}, {1, "Roads", "DLGROADS"},
                        {2, "myFunc", "MYFUNC"},      {0, "  Roads.DNL  ", "DNLROADS"},
                        {0, "a.dnl.dnl", "DNLA.DNL"}, {1, "", "DLG"}};
  for (const Case &c : cases) {
    char out[64];
    dnl_MakeMacroName(c.kind, c.name, out, sizeof out);
    EXPECT_STREQ(out, c.full) << c.name;
  }
  // Five bytes cut "DNLROADS" to four characters and the terminator.
  char small[5];
  dnl_MakeMacroName(0, "roads", small, sizeof small);
  EXPECT_STREQ(small, "DNLR");
}

// A host that asks to stop 50 ms after the start.
using Clock = std::chrono::steady_clock;
// Atomic, because the thread that starts the macro writes it and the host callback reads it.
std::atomic<Clock::rep> g_started{0};
int AbortAfter50ms() {
  const auto since = Clock::now().time_since_epoch().count() - g_started.load();
  return since > std::chrono::duration_cast<Clock::duration>(std::chrono::milliseconds(50)).count()
             ? 1
             : 0;
}

// Executes, starts and frees the macro; DN_DnlInterpret's result (-9 when it could not be
// made), the status and ret. g_started is set just before the start.
int RunMacro(const char *name, int32_t *status, int32_t *ret) {
  DnlMacro *m = nullptr;
  int32_t ok = 0;
  // Returns before status and ret are touched, so the caller still sees its own start values in
  // them.
  if (DN_DnlExecute(0, 0, 0, name, &m, &ok) != 0 || ok != 1)
    return -9;
  g_started = Clock::now().time_since_epoch().count();
  int rc = DN_DnlInterpret(1, 0, m, ret, status);
  DN_DnlKillMacro(m);
  return rc;
}

TEST_F(HostExports, AnEndlessLoopOnAnotherThreadEndsSoonAfterTheHostAsksAndFreesTheEngine) {
  dir.Write("abspin.dnl", "DNLabspin() { while (1); }\nDNLabten() { return 10; }\n");
  EXPECT_EQ(Compile("abspin.dnl"), 1);
  // Registered only after the compile, and it replaces the fake host's callbacks. Install() below
  // must put those back, or the later macro would run under this time limit too.
  V5RegisterCallbacksError(AbortAfter50ms, nullptr, nullptr, nullptr, nullptr);
  int32_t status = -9, ret = 0;
  int rc = -9;
  double seconds = 99;
  std::thread runner([&] {
    const auto start = Clock::now();
    rc = RunMacro("abspin", &status, &ret);
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
  });
  // The results are plain locals written by the thread, so they may be read only after the join.
  runner.join();
  host.Install();
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(status, -1);
  // The lower bound shows that the loop did not end before the host asked, and the upper one that
  // the request is noticed promptly inside a loop with an empty body.
  EXPECT_GE(seconds, 0.05);
  EXPECT_LT(seconds, 1.0);
  EXPECT_EQ(S(0), "**Syntax Error: Escape");

  // The lock is free: taken at once here, and another thread runs a macro to its end.
  ASSERT_EQ(engine_TryEnterCriticalSection(), 1);
  // Given back at once, as the macro on the other thread needs the engine and would wait for it
  // while this thread is in join.
  engine_LeaveCriticalSection();
  status = -9;
  std::thread other([&] { rc = RunMacro("abten", &status, &ret); });
  other.join();
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ret, 10);
}

} // namespace
