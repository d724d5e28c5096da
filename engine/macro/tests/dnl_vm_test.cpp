// The machine: calls, returns, sends, containers, builtins, errors and nested starts.
#include <climits>
#include <cstring>

#include "macro/tests/dnl_test_util.h"

using dnltest::Fn;
using dnltest::Runtime;
using dnltest::Str;
using dnltest::Text;

namespace {

using Machine = Runtime;

TEST_F(Machine, TheSubtractionFunctionCalledWithTenAndThreeReturnsSeven) {
  // f(a, b; t) { t = a - b; return t; }
  Fn f("f");
  f.Op(kOpTspace, 1).Op(kOpPush).Op(kOpAref, 1).Op(kOpPush).Op(kOpAref, 0).Op(kOpSub);
  f.Op(kOpTset, 0).Op(kOpTref, 0).Op(kOpReturn).Op(kOpReturn);
  const std::vector<uint8_t> expected{40, 1, 5, 36, 1, 5, 36, 0, 9, 39, 0, 38, 0, 28, 28};
  EXPECT_EQ(std::vector<uint8_t>(dnl_CodeBytes(), dnl_CodeBytes() + dnl_CodeLength()), expected);
  f.Define("vmF");

  Fn m("vmMain");
  m.Op(kOpPush).Ref("vmF").Op(kOpPush).Int(10).Op(kOpPush).Int(3).Op(kOpCall, 2).Op(kOpReturn);
  m.Define("vmMain");
  int ret = 0;
  EXPECT_EQ(Run("vmMain", &ret), 0);
  EXPECT_EQ(ret, 7);
}

} // namespace
