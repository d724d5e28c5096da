// The application lives from before the first test to after the last one.
#include <gtest/gtest.h>
#include <suite_testing/qt_environment.h>

namespace {

[[maybe_unused]] ::testing::Environment *const kQt =
    ::testing::AddGlobalTestEnvironment(new suite_testing::QtEnvironment<>("yarrick_tests"));

} // namespace
