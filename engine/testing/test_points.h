// Real point records for tests that look points up (parsers, exports): stored through the
// point module in the current project, whose record table is made on first use.
#pragma once

#include <cstdint>
#include <string>

#include "core/records/points.h"
#include "core/records/rec.h"

namespace corvex::testing {

// Stores point `number` (or, with a name, a new alphanumeric point of that name, whose
// number comes back in *alphaNumber) at x, y, z on layer 0; its record, 0 on failure.
inline int32_t AddTestPoint(int32_t number, const char *name, double x, double y, double z,
                            int32_t *alphaNumber = nullptr) {
  RecordTable *t = rec_Table();
  if (t && t->maxPt == 0) {
    int32_t error = 0;
    rec_AllocTable(1000, 1000, 0, &error);
  }
  int32_t n = number;
  std::string text = name ? name : "";
  if (!text.empty() && !dntype_PtParseNum(text.c_str(), &n))
    return 0;
  int32_t error = 0;
  int32_t r = dntype_PtPut(0, 0, 0, &n, x, y, z, nullptr, &error);
  if (r && !text.empty())
    dntype_PtPutAlphaName(n, text.data());
  if (alphaNumber)
    *alphaNumber = n;
  return r;
}

} // namespace corvex::testing
