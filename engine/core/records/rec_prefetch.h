// Prefetching for walks over many record bodies.
#pragma once

#include <cstdint>

#include "core/records/rec.h"

// Asks the memory for the cache line at `p`. GCC drops __builtin_prefetch in some of these
// loops as having no effect, so x86 gets the instruction itself.
inline void rec_Prefetch(const void *p) {
#if defined(__x86_64__)
  asm volatile("prefetcht0 (%0)" : : "r"(p));
#else
  __builtin_prefetch(p);
#endif
}

// For loops over every record in number order: asks the memory for the body of a record a
// little ahead of `r`, so that the walk does not wait for each body in turn.
inline void rec_PrefetchAhead(const RecordTable &t, int32_t r) {
  constexpr int32_t kAhead = 12;
  if (r + kAhead <= t.highWater)
    if (const RecordBody *b = t.bodies[static_cast<std::size_t>(r + kAhead)].get()) {
      rec_Prefetch(b);
      rec_Prefetch(reinterpret_cast<const char *>(b) + 64);
    }
}
