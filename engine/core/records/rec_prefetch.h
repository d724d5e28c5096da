// Prefetching for loops over every record in number order.
#pragma once

#include <cstdint>

#include "core/records/rec.h"

// Asks the memory for the body of a record a little ahead of `r`, so that a walk over the
// table does not wait for each body in turn.
inline void rec_PrefetchAhead(const RecordTable &t, int32_t r) {
  constexpr int32_t kAhead = 12;
  if (r + kAhead <= t.highWater)
    if (const RecordBody *b = t.bodies[static_cast<std::size_t>(r + kAhead)].get()) {
#if defined(__x86_64__)
      // GCC drops __builtin_prefetch here as having no effect.
      asm volatile("prefetcht0 (%0)\n\tprefetcht0 64(%0)" : : "r"(b));
#else
      __builtin_prefetch(b);
      __builtin_prefetch(reinterpret_cast<const char *>(b) + 64);
#endif
    }
}
