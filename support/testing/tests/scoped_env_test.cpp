#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "suite_testing/scoped_env.h"

namespace {

const char *Get(const char *name) { return std::getenv(name); }

TEST(ScopedEnv, GivesBackWhatEachVariableHadBeforeItsFirstChange) {
  ::setenv("SCOPED_ENV_SET", "before", 1);
  ::unsetenv("SCOPED_ENV_UNSET");
  {
    suite_testing::ScopedEnv env("SCOPED_ENV_SET", "one");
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

void StopsEarly() {
  suite_testing::ScopedEnv env("SCOPED_ENV_EARLY", "set");
  ASSERT_TRUE(false) << "stops here";
}

TEST(ScopedEnv, AnAssertionThatEndsTheScopeEarlyStillRestores) {
  ::unsetenv("SCOPED_ENV_EARLY");
  EXPECT_FATAL_FAILURE(StopsEarly(), "stops here");
  EXPECT_EQ(Get("SCOPED_ENV_EARLY"), nullptr);
}

} // namespace
