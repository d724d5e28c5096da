// A builtin fixture on a current project with a record table (one point, number 1, at the
// origin) for the database-table tests.
#pragma once

#include <string>

#include "macro/tests/dnl_builtins_util.h"
#include "testing/engine_fixture.h"
#include "testing/test_points.h"

namespace dnltest {

class DbBuiltins : public Builtins {
protected:
  corvex::testing::CurrentProject project;
  void SetUp() override {
    Builtins::SetUp();
    corvex::testing::AddTestPoint(1, nullptr, 0, 0, 0);
  }
  static std::string N(int32_t v) { return std::to_string(v); }
};

} // namespace dnltest
