// Records for the edit and area tests: points, BL records, sets, plines, texts and the two
// select bits, in the current project.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/dntype_text.h"
#include "core/plines.h"
#include "core/points.h"
#include "core/rec.h"
#include "core/sets.h"
#include "edit/polyrec.h"

namespace editrecs {

inline int32_t Point(int32_t number, double x, double y, double z = 0, int layer = 0) {
  int32_t error = 0;
  return dntype_PtPut(layer, 0, 0, &number, x, y, z, nullptr, &error);
}

inline int32_t Bl(std::vector<uint32_t> points) {
  int32_t error = 0;
  int32_t r = rec_Add(corvex::BL, 4 | 8, static_cast<int>(points.size()), &error);
  rec_InitFlags(r, corvex::BL, 1);
  std::copy(points.begin(), points.end(), static_cast<BlBody *>(rec_GetBody(r))->Points());
  return r;
}

inline int32_t Set(std::vector<int32_t> values, int layer = 0) {
  int32_t error = 0;
  return dntype_NewSetRec(layer, static_cast<int>(values.size()), values.data(), &error);
}

// A pline through the points (straight control points).
inline int32_t Pline(std::vector<GEO_Point> points, int layer = 0) {
  int32_t error = 0;
  int32_t r = dntype_NewPlineRec(layer, points[0].x, points[0].y, points[1].x, points[1].y,
                                 &error);
  for (std::size_t i = 2; i < points.size(); ++i)
    dntype_PlineAddCp(r, 65001, points[i].x, points[i].y, &error);
  return r;
}

inline int32_t Text(double x, double y, const char *string, double height = 1,
                    double angle = 0, int layer = 0) {
  std::vector<char> s(string, string + std::char_traits<char>::length(string) + 1);
  int32_t error = 0;
  return dntype_NewTextRec(layer, 1, 0, 0, 0, x, y, 0, height, angle, 1, 0, s.data(), &error);
}

// Links point p to point q in the terrain model.
inline void LinkTo(int32_t p, int32_t q) {
  int32_t e = 0;
  dntype_PtSetLinkCount(p, 1, &e);
  auto *b = static_cast<PointBody *>(rec_GetBody(*rec_PointEntry(p)));
  dntype_PtSetLink(b, 1, q);
  b->h.count = 1;
}

inline void SetBit(int32_t r, RecordFlagWord bit, bool on = true) {
  RecordFlagWord f = rec_GetFlags(r);
  rec_SetFlags(r, static_cast<RecordFlagWord>(on ? f | bit : f & ~bit));
}
inline void Select(int32_t r, bool on = true) { SetBit(r, corvex::flag::kSelect1, on); }
inline void Select2(int32_t r, bool on = true) { SetBit(r, corvex::flag::kSelect2, on); }
inline bool Has(int32_t r, RecordFlagWord bit) { return (rec_GetFlags(r) & bit) != 0; }

inline bool Live(int32_t r) {
  return rec_GetBody(r) && !(rec_GetFlags(r) & corvex::flag::kDeleted);
}

// Live records of a type, in record order.
inline std::vector<int32_t> LiveOfType(int type) {
  std::vector<int32_t> out;
  for (int32_t r = 1; r <= rec_HighWater(); ++r)
    if (Live(r) && rec_GetType(r) == type)
      out.push_back(r);
  return out;
}

inline GEO_Point PointXy(int32_t number) {
  double x = 0, y = 0, z = 0;
  dntype_PtGetXyz(number, &x, &y, &z);
  return {x, y};
}

} // namespace editrecs
