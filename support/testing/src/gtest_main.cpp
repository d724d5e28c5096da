// The main function of every test program. The tests run with TMPDIR pointing at a
// folder of the program's own, removed with all in it when they are done, so nothing a
// test makes in the temporary folder stays behind. A run in which no test failed but
// some were skipped exits with 77, which CTest reports as skipped; with
// SUITE_SKIP_LOG set, each skipped test and its reason is added to that file too. A test
// that leaves the environment changed fails.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

#include "suite_testing/environment_kept.h"

namespace {

// Keep in step with SKIP_RETURN_CODE in cmake/Suite.cmake.
constexpr int kSkippedExit = 77;

std::string OwnTempFolder(const char *argv0) {
  std::error_code ec;
  std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec)
    base = "/tmp";
  std::string pattern =
      (base / (std::filesystem::path(argv0).filename().string() + "-XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) {
    std::perror(pattern.c_str());
    std::exit(1);
  }
  return pattern;
}

void LogSkips(const char *program) {
  const char *log = std::getenv("SUITE_SKIP_LOG");
  if (!log || !*log)
    return;
  std::FILE *out = std::fopen(log, "a");
  if (!out)
    return;
  const testing::UnitTest &unit = *testing::UnitTest::GetInstance();
  for (int i = 0; i < unit.total_test_suite_count(); ++i) {
    const testing::TestSuite &suite = *unit.GetTestSuite(i);
    for (int j = 0; j < suite.total_test_count(); ++j) {
      const testing::TestInfo &info = *suite.GetTestInfo(j);
      const testing::TestResult &result = *info.result();
      if (!result.Skipped())
        continue;
      std::string why;
      for (int k = 0; k < result.total_part_count(); ++k)
        if (result.GetTestPartResult(k).skipped())
          why = result.GetTestPartResult(k).message();
      std::fprintf(out, "%s: %s.%s: %s\n", program, suite.name(), info.name(), why.c_str());
    }
  }
  std::fclose(out);
}

} // namespace

int main(int argc, char **argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new suite_testing::EnvironmentKept);
  const std::string folder = OwnTempFolder(argv[0]);
  ::setenv("TMPDIR", folder.c_str(), 1);
  const int failed = RUN_ALL_TESTS();
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  if (failed)
    return 1;
  if (testing::UnitTest::GetInstance()->skipped_test_count() > 0) {
    LogSkips(std::filesystem::path(argv[0]).filename().c_str());
    return kSkippedExit;
  }
  return 0;
}
