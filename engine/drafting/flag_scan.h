// Flag words of a pass over the records, read straight from the record table while records
// are only skipped; Stale() once a record goes further (drawing may change the tables).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/records/rec.h"

class FlagScan {
public:
  // rec_GetFlags(r).
  RecordFlagWord Get(int32_t r) {
    if (stale_) {
      table_ = rec_Table();
      stale_ = false;
    }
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
    if (stale_) {
      table_ = rec_Table();
      stale_ = false;
    }
    const int32_t size = table_ ? static_cast<int32_t>(table_->flags.size()) : 0;
    // records before 1 and from size on read as 0
    for (; r <= last && r < 1; ++r)
      if (keep(RecordFlagWord{0}))
        return r;
    if (r <= last && r < size) {
      const RecordFlagWord *flags = table_->flags.data();
      const int32_t end = last < size - 1 ? last : size - 1;
      for (; r <= end; ++r)
        if (keep(flags[static_cast<std::size_t>(r)]))
          return r;
    }
    return r <= last && !keep(RecordFlagWord{0}) ? last + 1 : r;
  }

private:
  const RecordTable *table_ = nullptr;
  bool stale_ = true;
};
