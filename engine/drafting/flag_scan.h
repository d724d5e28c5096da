// Flag words of a pass over the records, read straight from the record table while records
// are only skipped; Stale() once a record goes further (drawing may change the tables).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/records/rec.h"

class FlagScan {
public:
  // rec_GetFlags(r).
  RecordFlagWord Get(int32_t r) {
    if (!stale_ && r == at_) // the word Next() found, as the table still holds it
      return word_;
    if (stale_)
      Refresh();
    return table_ && r >= 1 && r < static_cast<int32_t>(table_->flags.size())
               ? table_->flags[static_cast<std::size_t>(r)]
               : 0;
  }
  void Stale() { stale_ = true; }
  // The first record from r to last (r itself when r > last) whose flag word `keep` accepts;
  // the records passed over are only read. last + 1 when there is none.
  template <class Keep> int32_t Next(int32_t r, int32_t last, Keep &&keep) {
    if (r > last)
      return r;
    if (stale_)
      Refresh();
    const int32_t size = table_ ? static_cast<int32_t>(table_->flags.size()) : 0;
    // records before 1 and from size on read as 0
    if (r < 1)
      for (; r <= last && r < 1; ++r)
        if (keep(RecordFlagWord{0}))
          return r;
    if (r <= last && r < size) {
      const RecordFlagWord *flags = table_->flags.data();
      const int32_t end = last < size - 1 ? last : size - 1;
      for (; r <= end; ++r) {
        const RecordFlagWord f = flags[static_cast<std::size_t>(r)];
        if (keep(f)) {
          at_ = r;
          word_ = f;
          return r;
        }
      }
    }
    return r <= last && !keep(RecordFlagWord{0}) ? last + 1 : r;
  }

  // Next() for a `keep` that accepts only flag words whose type lies in lo..hi (0 <= lo, hi
  // <= 63): runs of four words with none of those types are passed over together.
  template <class Keep> int32_t NextOf(int32_t r, int32_t last, int lo, int hi, Keep &&keep) {
    if (r < 1 || r > last)
      return Next(r, last, keep);
    if (stale_)
      Refresh();
    const int32_t size = table_ ? static_cast<int32_t>(table_->flags.size()) : 0;
    if (r < size) {
      // per 16-bit lane t = type: bit 15 of (t | 2^15) - lo is t >= lo, of (hi | 2^15) - t is
      // t <= hi; no lane borrows from the next
      constexpr uint64_t kLanes = 0x0001000100010001u;
      constexpr uint64_t kTop = 0x8000 * kLanes, kTypes = corvex::flag::kTypeMask * kLanes;
      const uint64_t los = static_cast<uint64_t>(lo) * kLanes;
      const uint64_t his = static_cast<uint64_t>(hi | 0x8000) * kLanes;
      const RecordFlagWord *flags = table_->flags.data();
      const int32_t end = last < size - 1 ? last : size - 1;
      while (r <= end) {
        for (; r + 3 <= end; r += 4) {
          uint64_t word = 0;
          std::memcpy(&word, flags + r, sizeof word);
          const uint64_t t = word & kTypes;
          if (((t | kTop) - los) & (his - t) & kTop)
            break;
        }
        const int32_t stop = r + 3 < end ? r + 3 : end;
        for (; r <= stop; ++r) {
          const RecordFlagWord f = flags[static_cast<std::size_t>(r)];
          if (keep(f)) {
            at_ = r;
            word_ = f;
            return r;
          }
        }
      }
    }
    return Next(r, last, keep);
  }

private:
  void Refresh() {
    table_ = rec_Table();
    stale_ = false;
    at_ = 0;
    word_ = 0; // record 0 reads as 0
  }

  const RecordTable *table_ = nullptr;
  bool stale_ = true;
  int32_t at_ = 0; // the record Next() found since Stale() (0: none) and its flag word
  RecordFlagWord word_ = 0;
};
