// Helpers of the record table tests: records made the way the record-type modules make them.
#pragma once

#include <cstring>
#include <initializer_list>

#include "core/rec.h"
#include "core/undo.h"

namespace rectest {

// A point record with its number entered in the point table.
inline int32_t AddPoint(int32_t pointNumber, double x, double y, double z, int flags = 0) {
  int32_t error = 0;
  int32_t r = rec_Add(corvex::POINT, flags, 0, &error);
  if (!r)
    return 0;
  rec_InitFlags(r, corvex::POINT, 1);
  auto *p = static_cast<PointBody *>(rec_GetBody(r));
  p->x = x;
  p->y = y;
  p->z = z;
  p->number = static_cast<uint32_t>(pointNumber);
  if (int32_t *entry = rec_PointEntry(pointNumber))
    *entry = r;
  return r;
}

// A line record (BL or SET) through the given points.
inline int32_t AddLine(int type, std::initializer_list<int32_t> points, int flags = 0) {
  int32_t error = 0;
  int countFlag = type == corvex::SET ? 64 : 8;
  int32_t r = rec_Add(type, flags | countFlag, static_cast<int>(points.size()), &error);
  if (!r)
    return 0;
  rec_InitFlags(r, type, 1);
  RecordBody *b = rec_GetBody(r);
  uint32_t *words = type == corvex::SET ? static_cast<SetBody *>(b)->Elements()
                                        : static_cast<BlBody *>(b)->Points();
  int i = 0;
  for (int32_t p : points)
    words[i++] = p < 0 ? (static_cast<uint32_t>(-p) | (1u << 26)) : static_cast<uint32_t>(p);
  return r;
}

inline int32_t AddOfType(int type, int flags = 0, int count = 0) {
  int32_t error = 0;
  int32_t r = rec_Add(type, flags, count, &error);
  if (r)
    rec_InitFlags(r, type, 1);
  return r;
}

} // namespace rectest
