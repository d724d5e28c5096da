/*
 * Tests the guard that restores environment variables and the listener that reports those left
 * altered. The listener is called by hand on local objects, with its expected failures intercepted
 * so that they do not fail the test around it.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "suite_testing/environment_kept.h"
#include "suite_testing/scoped_env.h"

namespace {

const char *Get(const char *name) { return std::getenv(name); }

TEST(ScopedEnv, GivesBackWhatEachVariableHadBeforeItsFirstChange) {
  ::setenv("SCOPED_ENV_SET", "before", 1);
  ::unsetenv("SCOPED_ENV_UNSET");
  {
    suite_testing::ScopedEnv env("SCOPED_ENV_SET", "one");
    // Only the first change of a name saves its value, so this one and the Unset below leave
    // "before" as what comes back.
    env.Set("SCOPED_ENV_SET", "two");
    env.Unset("SCOPED_ENV_SET");
    env.Set("SCOPED_ENV_UNSET", "");
    env.Set("SCOPED_ENV_UNSET", "three");
    EXPECT_EQ(Get("SCOPED_ENV_SET"), nullptr);
    ASSERT_NE(Get("SCOPED_ENV_UNSET"), nullptr);
    EXPECT_STREQ(Get("SCOPED_ENV_UNSET"), "three");
  }
  ASSERT_NE(Get("SCOPED_ENV_SET"), nullptr);
  EXPECT_STREQ(Get("SCOPED_ENV_SET"), "before");
  // Set empty, then to a value: still unset afterwards, not empty.
  EXPECT_EQ(Get("SCOPED_ENV_UNSET"), nullptr);
  ::unsetenv("SCOPED_ENV_SET");
}

// A function of its own, because a fatal assertion returns only from the function it stands in;
// that return destroys env.
void StopsEarly() {
  suite_testing::ScopedEnv env("SCOPED_ENV_EARLY", "set");
  ASSERT_TRUE(false) << "stops here";
}

TEST(ScopedEnv, AnAssertionThatEndsTheScopeEarlyStillRestores) {
  ::unsetenv("SCOPED_ENV_EARLY");
  EXPECT_FATAL_FAILURE(StopsEarly(), "stops here");
  EXPECT_EQ(Get("SCOPED_ENV_EARLY"), nullptr);
}

TEST(EnvironmentKept, FailsATestThatLeavesAVariableSetChangedOrUnset) {
  const testing::TestInfo &info = *testing::UnitTest::GetInstance()->current_test_info();
  const struct {
    const char *name;
    const char *value; // nullptr: unset
    const char *reported;
  } cases[] = {
      {"ENV_KEPT_NEW", "x", "ENV_KEPT_NEW (set)"},
      {"ENV_KEPT_OLD", "after", "ENV_KEPT_OLD (changed)"},
      {"ENV_KEPT_OLD", nullptr, "ENV_KEPT_OLD (unset)"},
      {"ENV_KEPT_NEW", "", "ENV_KEPT_NEW (set)"},
  };
  // Gives both variables a known start, one set and one unset, and restores them when the test
  // ends.
  suite_testing::ScopedEnv outer("ENV_KEPT_OLD", "before");
  outer.Unset("ENV_KEPT_NEW");
  for (const auto &c : cases) {
    // Still holds its change when OnTestEnd compares, then undoes it at the end of the pass, so
    // each case starts from the same state.
    suite_testing::ScopedEnv env;
    suite_testing::EnvironmentKept kept;
    kept.OnTestStart(info);
    if (c.value) {
      env.Set(c.name, c.value);
    } else {
      env.Unset(c.name);
    }
    // Passes only if OnTestEnd adds exactly one failure and its message contains the expected
    // text.
    EXPECT_NONFATAL_FAILURE(kept.OnTestEnd(info), c.reported);
  }

  // Given back before the end: nothing to report.
  suite_testing::EnvironmentKept kept;
  kept.OnTestStart(info);
  {
    suite_testing::ScopedEnv env("ENV_KEPT_OLD", "after");
    env.Set("ENV_KEPT_NEW", "x");
  }
  // Nothing intercepts failures here, so a report would fail this test.
  kept.OnTestEnd(info);
}

} // namespace
