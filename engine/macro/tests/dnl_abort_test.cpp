// Stopping a running macro: the host's abort poll reaches the loops and calls of both
// interpreters, and the macro ends as after an error and gives back what it allocated (the
// same through the exports on another thread: dnl_host_test.cpp).
#include <string>

#include "macro/tests/dnl_source_util.h"

namespace {

using dnltest::Compile;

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
    // The previous program's abort must not reach the compiler's own poll.
    host.Reset();
    ASSERT_EQ(Compile(source), 1) << source << S(0);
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

} // namespace
