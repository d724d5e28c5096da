// The model's points read straight from the point table, for the walks over the model:
// a point's body by its number and its ring, without the record service.
#pragma once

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

// Hilbert index of a cell on a 2^16 grid: points in this order lie near each other.
inline uint32_t HilbertIndex(uint32_t x, uint32_t y) {
  uint32_t d = 0;
  for (uint32_t s = 1u << 15; s > 0; s >>= 1) {
    uint32_t rx = (x & s) ? 1 : 0, ry = (y & s) ? 1 : 0;
    d += s * s * ((3 * rx) ^ ry);
    if (ry == 0) {
      if (rx == 1) {
        x = s - 1 - x;
        y = s - 1 - y;
      }
      const uint32_t swap = x;
      x = y;
      y = swap;
    }
  }
  return d;
}

} // namespace terrain
