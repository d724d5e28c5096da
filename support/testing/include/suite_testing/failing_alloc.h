#pragma once
// An allocator that fails on demand, for the allocation-failure paths of the libraries.
// Linking suite_failalloc replaces the global operator new and delete of the test program,
// so every C++ allocation of the process (shared libraries included) goes through it.
#include <cstddef>

namespace suite::testing {

// After `n` more successful allocations every further one fails (throws std::bad_alloc,
// or returns null for the nothrow forms). A negative n never fails.
void FailAllocationsAfter(long n);
// After `n` more successful allocations the next one fails and the rest succeed again, as
// where one large request cannot be met.
void FailOneAllocationAfter(long n);
void StopFailingAllocations();
// Allocations made since the counter was last reset.
long AllocationCount();
void ResetAllocationCount();

// Fails allocations from the (n+1)-th on while it lives (only that one with `once`).
class AllocationFailure {
public:
  explicit AllocationFailure(long n, bool once = false) {
    once ? FailOneAllocationAfter(n) : FailAllocationsAfter(n);
  }
  ~AllocationFailure() { StopFailingAllocations(); }
  AllocationFailure(const AllocationFailure &) = delete;
  AllocationFailure &operator=(const AllocationFailure &) = delete;
};

// Runs `body` with allocation number 0, 1, 2, ... failing in turn until a run completes
// with no failure injected; returns how many failing runs there were.
template <class F> long ForEachFailingAllocation(F &&body, long limit = 100000) {
  long k = 0;
  for (; k < limit; ++k) {
    ResetAllocationCount();
    FailAllocationsAfter(k);
    body();
    StopFailingAllocations();
    if (AllocationCount() <= k)
      break;
  }
  return k;
}

} // namespace suite::testing
