#pragma once
// A fresh folder for one test, removed with everything in it afterwards.

#include "suite_testing/temp_dir.h"

namespace platform_test {

using suite_testing::ReadText;
using suite_testing::TempDir;
using suite_testing::WriteText;

}  // namespace platform_test
