// Record checks shared by the exports.
#pragma once

#include <cstdint>

#include "core/records/rec.h"

namespace corvex {

// A record in the table with a body that is not deleted.
inline bool LiveRecord(int32_t r) {
  return r >= 1 && r <= rec_HighWater() && rec_GetBody(r) && !(rec_GetFlags(r) & flag::kDeleted);
}

} // namespace corvex
