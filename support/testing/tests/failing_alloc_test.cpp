#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "suite_testing/failing_alloc.h"

using namespace suite::testing;

TEST(FailingAlloc, FailsAfterTheGivenNumberOfAllocations) {
  AllocationFailure guard(2);
  auto a = std::make_unique<int>(1);
  auto b = std::make_unique<int>(2);
  EXPECT_THROW((void)std::make_unique<int>(3), std::bad_alloc);
  EXPECT_EQ(new (std::nothrow) int(4), nullptr);
}

TEST(FailingAlloc, StopsFailingWhenTheGuardEnds) {
  { AllocationFailure guard(0); }
  auto p = std::make_unique<std::string>(100, 'x');
  EXPECT_EQ(p->size(), 100u);
}

TEST(FailingAlloc, ForEachFailingAllocationVisitsEveryAllocation) {
  int completed = 0;
  long runs = ForEachFailingAllocation([&] {
    try {
      std::vector<std::unique_ptr<int>> v;
      for (int i = 0; i < 3; ++i)
        v.push_back(std::make_unique<int>(i));
      ++completed;
    } catch (const std::bad_alloc &) {
    }
  });
  EXPECT_GE(runs, 3);
  EXPECT_EQ(completed, 1);
}
