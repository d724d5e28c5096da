// Stopping a running macro: the host's abort poll reaches the loops and calls of both
// interpreters, the macro ends as after an error and gives back what it allocated, and the
// engine is free for the next call.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "core/engine.h"
#include "corvex.h"
#include "macro/tests/dnl_source_util.h"
#include "testing/engine_fixture.h"

namespace {

using dnltest::Compile;
using Clock = std::chrono::steady_clock;

class Abort : public dnltest::Compiled {
protected:
  void TearDown() override {
    dnl_SetDecoding(1);
    Compiled::TearDown();
  }
};

// Programs that run until stopped: loops of every kind, a loop that only allocates, and a
// tree of calls without any loop.
TEST_F(Abort, EveryEndlessProgramStopsAtTheHostsAbort) {
  const char *sources[] = {
      "abWhile() { while (1); }",
      "abFor(; i, n) { for (i = 0; 1; i++) if (i < 0) break; else n = i; }",
      "abDo(; n) { n = 0; do n += 2; while (n != 1); }",
      "abGrow(; s) { while (1) s = \"ab\" + \"c\"; }",
      ("abTreeF(n) { if (n < 1) return 0; return abTreeF(n - 1) + abTreeF(n - 1); } "
       "abTree() { return abTreeF(30); }"),
  };
  for (const char *source : sources) {
    ASSERT_EQ(Compile(source), 1) << source;
    std::string name(source, std::string(source).find_first_of("( "));
    if (name == "abTreeF")
      name = "abTree";
    for (int decoding : {1, 0}) {
      dnl_SetDecoding(decoding);
      host.Reset();
      host.abortAfterPolls = 3;
      const int segments = dnl_HeapSegmentCount();
      DnlMacro *m = Make(name);
      ASSERT_NE(m, nullptr);
      int ret = -9;
      EXPECT_EQ(dnl_Interpret(1, 0, m, &ret), -1) << name << " decoding " << decoding;
      EXPECT_EQ(host.abortPolls, 3) << name;
      EXPECT_EQ(S(0), "**Syntax Error: Escape") << name;
      EXPECT_EQ(S(1), "");
      ASSERT_FALSE(host.textLines.empty());
      EXPECT_EQ(host.textLines.back(), "**Syntax Error: Escape");
      // What the run allocated is given back; the macro stays stopped.
      EXPECT_EQ(dnl_HeapSegmentCount(), segments) << name;
      EXPECT_EQ(dnl_Interpret(1, 0, m, &ret), -2);
      EXPECT_EQ(dnl_Interpret(0, 0, m, &ret), -2);
    }
  }
}

TEST_F(Abort, AMacroThatIsNotStoppedRunsToItsEndAndPollsOnTheWay) {
  ASSERT_EQ(Compile("abCount(; i, n) { n = 0; for (i = 0; i < 300000; i++) n += 1; "
                    "return n; }"),
            1);
  for (int decoding : {1, 0}) {
    dnl_SetDecoding(decoding);
    host.Reset();
    int ret = 0;
    EXPECT_EQ(Run("abCount", &ret), 0);
    EXPECT_EQ(ret, 300000);
    // 300000 loop rounds: at least four polls either way, none when nothing runs long.
    EXPECT_GE(host.abortPolls, 4) << decoding;
  }
}

// A host request of its own: the macro suspends with code 7.
void AskHost(int n, int *request) {
  dnl_ReturnInt(n, 0);
  *request = 7;
}

TEST_F(Abort, AnAbortInANestedStartStopsTheWholeMacroAndFreesItsStacks) {
  // The first start suspends on the request; the second spins until stopped.
  dnl_RegisterHostBuiltin("abAsk", AskHost);
  ASSERT_EQ(Compile("abNested(a, b, c, d; n) { if (a == 0) { while (1) n = \"x\" + \"y\"; } "
                    "return abAsk(); }"),
            1);
  DnlMacro *m = Make("abNested");
  ASSERT_NE(m, nullptr);
  m->startValues[0] = 1;
  int ret = 0;
  ASSERT_EQ(dnl_Interpret(1, 0, m, &ret), 7) << S(0);
  ASSERT_EQ(m->level, 1);
  m->startValues[0] = 0;
  host.Reset();
  host.abortAfterPolls = 2;
  EXPECT_EQ(dnl_Interpret(1, 0, m, &ret), -1);
  EXPECT_EQ(S(0), "**Syntax Error: Escape");
  EXPECT_EQ(m->level, 0);
  EXPECT_EQ(m->stacks[1], nullptr);
  // The suspended first start went with it.
  EXPECT_EQ(dnl_Interpret(0, 5, m, &ret), -2);
}

// A host that asks to stop 50 ms after the start.
std::atomic<Clock::rep> g_started{0};
int AbortAfter50ms() {
  const auto since = Clock::now().time_since_epoch().count() - g_started.load();
  return since > std::chrono::duration_cast<Clock::duration>(std::chrono::milliseconds(50)).count()
             ? 1
             : 0;
}

class AbortExports : public ::testing::Test {
protected:
  void SetUp() override {
    host.Install();
    host.Reset();
    oldSupport = path_GetSupportDir();
    path_SetSupportDir(dir.path().c_str());
  }
  void TearDown() override {
    path_SetSupportDir(oldSupport.c_str());
    host.Install();
    host.Reset();
  }

  corvex::testing::FakeHost &host = corvex::testing::FakeHost::Get();
  corvex::testing::TempDir dir;
  corvex::testing::CurrentProject project;
  std::string oldSupport;
};

TEST_F(AbortExports, AnEndlessLoopOnAnotherThreadEndsSoonAfterTheHostAsksAndFreesTheEngine) {
  dir.Write("abspin.dnl", "DNLabspin() { while (1); }\nDNLabten() { return 10; }\n");
  int32_t result = 0;
  ASSERT_EQ(DN_DnlCompile(0, "abspin.dnl", &result), 0);
  ASSERT_EQ(result, 1);
  V5RegisterCallbacksError(AbortAfter50ms, nullptr, nullptr, nullptr, nullptr);

  int32_t status = -9;
  int rc = -9;
  double seconds = 99;
  std::thread runner([&] {
    DnlMacro *m = nullptr;
    int32_t ok = 0;
    if (DN_DnlExecute(0, 0, 0, "abspin", &m, &ok) != 0 || ok != 1)
      return;
    g_started = Clock::now().time_since_epoch().count();
    const auto start = Clock::now();
    int32_t ret = 0;
    rc = DN_DnlInterpret(1, 0, m, &ret, &status);
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
    DN_DnlKillMacro(m);
  });
  runner.join();
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(status, -1);
  EXPECT_GE(seconds, 0.05);
  EXPECT_LT(seconds, 1.0);
  char text[100] = {};
  EXPECT_EQ(DN_DnlGetString(0, sizeof text, text), 0);
  EXPECT_STREQ(text, "**Syntax Error: Escape");

  // The lock is free: taken at once here, and another thread runs a macro to its end.
  host.Install();
  ASSERT_EQ(engine_TryEnterCriticalSection(), 1);
  engine_LeaveCriticalSection();
  int32_t ten = 0;
  std::thread other([&] {
    DnlMacro *m = nullptr;
    int32_t ok = 0;
    if (DN_DnlExecute(0, 0, 0, "abten", &m, &ok) != 0 || ok != 1)
      return;
    int32_t ret = 0, st = -9;
    if (DN_DnlInterpret(1, 0, m, &ret, &st) == 0 && st == 0)
      ten = ret;
    DN_DnlKillMacro(m);
  });
  other.join();
  EXPECT_EQ(ten, 10);
}

} // namespace
