// FNV-1a (64 bits) for the benchmarks' result checks: what a run computed, as one number to
// compare between builds and runs.
#pragma once

#include <cstdint>
#include <cstring>

struct BenchHash {
  uint64_t value = 14695981039346656037ull;

  void Byte(unsigned char c) { value = (value ^ c) * 1099511628211ull; }
  // The low `bytes` bytes of v, the lowest first.
  void Add(uint64_t v, int bytes = 8) {
    for (int k = 0; k < bytes; ++k)
      Byte(static_cast<unsigned char>(v >> (8 * k)));
  }
  void Add32(uint32_t v) { Add(v, 4); }
  void AddDouble(double v) {
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    Add(bits);
  }
  bool operator==(const BenchHash &) const = default;
};
