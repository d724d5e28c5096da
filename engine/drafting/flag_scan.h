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

private:
  const RecordTable *table_ = nullptr;
  bool stale_ = true;
};
