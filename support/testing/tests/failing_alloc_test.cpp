/*
 * Checks where injected failures begin, that they end with their guard, and that the loop over
 * failing allocations stops at the first run that completes.
 */
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "suite_testing/failing_alloc.h"

using namespace suite::testing;

// Where the allocations below are kept, so that an optimiser may not drop a new whose
// result is never read.
int *volatile kept = nullptr;

TEST(FailingAlloc, FailsAfterTheGivenNumberOfAllocations) {
  AllocationFailure guard(2);
  auto a = std::make_unique<int>(1);
  kept = a.get();
  auto b = std::make_unique<int>(2);
  kept = b.get();
  // The first two allocations used up the budget of 2, and it stays at 0, so the nothrow new below
  // is refused too.
  EXPECT_THROW(kept = std::make_unique<int>(3).get(), std::bad_alloc);
  kept = new (std::nothrow) int(4);
  EXPECT_EQ(kept, nullptr);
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
  // The three ints alone need three allocations; the vector's own storage adds more, how many
  // depending on its growth.
  EXPECT_GE(runs, 3);
  EXPECT_EQ(completed, 1);
}
