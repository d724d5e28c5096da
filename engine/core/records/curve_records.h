// Small helpers shared by the pline and set record modules.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/records/plines.h"
#include "core/records/rec.h"

namespace corvex::curves {

// The pline body of a record; none when the record is missing or of another type.
inline PlineBody *PlineOf(int32_t record) {
  RecordBody *b = rec_GetBody(record);
  return b && b->Type() == PLINE ? static_cast<PlineBody *>(b) : nullptr;
}

// The set body of a record; none when the record is missing or of another type.
inline SetBody *SetOf(int32_t record) {
  RecordBody *b = rec_GetBody(record);
  return b && b->Type() == SET ? static_cast<SetBody *>(b) : nullptr;
}

inline void SetError(int32_t *error, int32_t code) {
  if (error)
    *error = code;
}

// A new record of this type on this layer, its flags set; 0 (and the error) when the table
// refuses it.
inline int32_t NewRecord(int type, int layer, int32_t *error) {
  int32_t e = 0;
  int32_t r = rec_Add(type, 0, 0, &e);
  if (!r) {
    SetError(error, e ? e : 1);
    return 0;
  }
  rec_InitFlags(r, type, 1);
  rec_SetLayer(r, layer);
  return r;
}

} // namespace corvex::curves
