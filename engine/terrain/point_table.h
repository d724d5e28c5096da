// The model's points read straight from the point table, for the walks over the model:
// a point's body by its number and its ring, without the record service.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/records/rec.h"
#include "core/records/rec_body.h"

namespace terrain {

constexpr uint32_t kLinkNumberBits = 0x3FFFFFFu; // a link word's point number
constexpr uint32_t kPtHullBit = 1u << 27;        // a point number word's hull bit

// The point table read straight, for the walks: a point's body by its number in a few loads,
// none through the record service.
class PointTable {
public:
  PointTable() : t_(rec_Table()) {}
  explicit operator bool() const { return t_ != nullptr; }
  PointBody *Body(int32_t number) const {
    if (number <= 0)
      return nullptr;
    int32_t r = 0;
    if (number & corvex::kAlphaBit) {
      std::size_t k = static_cast<std::size_t>(number & (corvex::kAlphaBit - 1));
      if (k < 1 || k >= t_->alphaIndex.size())
        return nullptr;
      r = t_->alphaIndex[k];
    } else {
      if (static_cast<std::size_t>(number) >= t_->pointIndex.size())
        return nullptr;
      r = t_->pointIndex[static_cast<std::size_t>(number)];
    }
    if (r < 1 || r > t_->highWater)
      return nullptr;
    RecordBody *b = t_->bodies[static_cast<std::size_t>(r)].get();
    return b && b->Type() == corvex::POINT ? static_cast<PointBody *>(b) : nullptr;
  }

  // Body() of the n link words' points into out, a stage at a time over all n.
  void Bodies(const uint32_t *links, int n, PointBody **out) const {
    int32_t record[32];
    for (int i = 0; i < n; ++i) {
      int32_t number = static_cast<int32_t>(links[i] & kLinkNumberBits);
      record[i] = 0;
      if (number <= 0)
        continue;
      if (number & corvex::kAlphaBit) {
        std::size_t k = static_cast<std::size_t>(number & (corvex::kAlphaBit - 1));
        if (k >= 1 && k < t_->alphaIndex.size())
          record[i] = t_->alphaIndex[k];
      } else if (static_cast<std::size_t>(number) < t_->pointIndex.size()) {
        record[i] = t_->pointIndex[static_cast<std::size_t>(number)];
      }
    }
    for (int i = 0; i < n; ++i) {
      out[i] = record[i] >= 1 && record[i] <= t_->highWater
                   ? static_cast<PointBody *>(t_->bodies[static_cast<std::size_t>(record[i])].get())
                   : nullptr;
      if (out[i])
        __builtin_prefetch(&out[i]->x);
    }
    for (int i = 0; i < n; ++i)
      if (out[i] && out[i]->Type() != corvex::POINT)
        out[i] = nullptr;
  }

private:
  RecordTable *t_;
};

struct RingView {
  const uint32_t *links = nullptr;
  int count = 0;
  bool hull = false;
};

inline RingView RingOf(const PointBody *p) {
  RingView r;
  if (!p || p->h.count == 0)
    return r;
  r.links = &p->slots[corvex::field::kPtLinks.Get(p->h.presence) - 1];
  r.count = p->h.count;
  r.hull = (p->number & kPtHullBit) != 0;
  return r;
}

inline int32_t LinkPt(const RingView &r, int i) { return static_cast<int32_t>(r.links[i] & kLinkNumberBits); }

// Hilbert index of a cell on a 2^16 grid (points in this order lie near each other), four
// levels at a time: a table by the curve's orientation so far (bit 0 x and y swapped, bit 1
// both complemented) and four bits of x and of y gives the eight bits of the index and the
// orientation after them.
inline uint32_t HilbertIndex4(uint32_t x, uint32_t y) {
  static constexpr std::array<uint16_t, 1024> kSteps = [] {
    std::array<uint16_t, 1024> t{};
    for (uint32_t k = 0; k < 1024; ++k) {
      uint32_t state = k >> 8, digits = 0;
      for (int bit = 3; bit >= 0; --bit) {
        const uint32_t bx = (k >> (4 + bit)) & 1, by = (k >> bit) & 1;
        uint32_t rx = state & 1 ? by : bx, ry = state & 1 ? bx : by;
        if (state & 2) {
          rx ^= 1;
          ry ^= 1;
        }
        digits = digits << 2 | ((3 * rx) ^ ry);
        if (ry == 0)
          state ^= rx == 1 ? 3u : 1u;
      }
      t[k] = static_cast<uint16_t>(state << 8 | digits);
    }
    return t;
  }();
  uint32_t d = 0, state = 0;
  for (int shift = 12; shift >= 0; shift -= 4) {
    const uint16_t e = kSteps[state << 8 | ((x >> shift) & 15u) << 4 | ((y >> shift) & 15u)];
    d = d << 8 | (e & 0xFFu);
    state = e >> 8;
  }
  return d;
}

} // namespace terrain
