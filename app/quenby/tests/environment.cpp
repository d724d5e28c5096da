// The application object lives from before the first test to after the last one.
#include "busy.h"

#include <gtest/gtest.h>
#include <suite_testing/qt_environment.h>

namespace {

[[maybe_unused]] ::testing::Environment *const kQt = ::testing::AddGlobalTestEnvironment(
    new suite_testing::QtEnvironment<CQBApplication>("quenby_tests"));

} // namespace
