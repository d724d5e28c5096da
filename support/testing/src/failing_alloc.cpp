/*
 * Replaces the global operator new and delete with forms over malloc and free that can be told to
 * fail. The forms of new pass through Fails, which counts the request and draws on a budget shared
 * by the whole process; the throwing forms turn a null into std::bad_alloc, the nothrow forms hand
 * it on. The functions in suite::testing set that budget and read or reset the count.
 */
#include "suite_testing/failing_alloc.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// Successes left before a failure: at 0 the next allocation fails, at -1 none does.
std::atomic<long> g_budget{-1};
std::atomic<long> g_count{0};

std::atomic<bool> g_once{false}; // only the one allocation fails

// Counts an allocation; whether it is to fail.
bool Fails() noexcept {
  // Refused requests count too, and ForEachFailingAllocation relies on it: with k = 2, a count of
  // 3 means number 2 was reached and refused, a count of 2 that it was never asked for.
  g_count.fetch_add(1, std::memory_order_relaxed);
  long budget = g_budget.load(std::memory_order_relaxed);
  if (budget == 0) {
    // With g_once the refusal itself ends the failing; otherwise the budget stays at 0 and later
    // requests are refused as well.
    if (g_once.load(std::memory_order_relaxed))
      g_budget.store(-1, std::memory_order_relaxed);
    return true;
  }
  if (budget > 0)
    g_budget.store(budget - 1, std::memory_order_relaxed);
  return false;
}

void *Allocate(std::size_t size) noexcept {
  if (Fails())
    return nullptr;
  // malloc(0) may return null, which the callers would take for a failure.
  return std::malloc(size ? size : 1);
}

void *AllocateAligned(std::size_t size, std::size_t align) noexcept {
  if (Fails())
    return nullptr;
  // Rounds up to a multiple of the alignment for aligned_alloc: 20 bytes at 16 become 35 / 16 * 16
  // = 32. Size 0 stays 0 and gets one full alignment instead.
  std::size_t rounded = (size + align - 1) / align * align;
  return std::aligned_alloc(align, rounded ? rounded : align);
}
} // namespace

namespace suite::testing {
void FailAllocationsAfter(long n) {
  g_once.store(false);
  g_budget.store(n < 0 ? -1 : n);
}
void FailOneAllocationAfter(long n) {
  g_once.store(true);
  g_budget.store(n < 0 ? -1 : n);
}
void StopFailingAllocations() { g_budget.store(-1); }
long AllocationCount() { return g_count.load(); }
void ResetAllocationCount() { g_count.store(0); }
} // namespace suite::testing

void *operator new(std::size_t size) {
  if (void *p = Allocate(size))
    return p;
  throw std::bad_alloc();
}
void *operator new[](std::size_t size) {
  if (void *p = Allocate(size))
    return p;
  throw std::bad_alloc();
}
void *operator new(std::size_t size, const std::nothrow_t &) noexcept { return Allocate(size); }
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept { return Allocate(size); }
void *operator new(std::size_t size, std::align_val_t al) {
  if (void *p = AllocateAligned(size, static_cast<std::size_t>(al)))
    return p;
  throw std::bad_alloc();
}
void *operator new[](std::size_t size, std::align_val_t al) {
  if (void *p = AllocateAligned(size, static_cast<std::size_t>(al)))
    return p;
  throw std::bad_alloc();
}
void *operator new(std::size_t size, std::align_val_t al, const std::nothrow_t &) noexcept {
  return AllocateAligned(size, static_cast<std::size_t>(al));
}
void *operator new[](std::size_t size, std::align_val_t al, const std::nothrow_t &) noexcept {
  return AllocateAligned(size, static_cast<std::size_t>(al));
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }
void operator delete(void *p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void *p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void *p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t, std::align_val_t) noexcept { std::free(p); }
