// Records for the edit and area tests: points, BL records, sets, plines, texts and the two
// select bits, in the current project.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/records/attrib.h"
#include "core/records/dntype_text.h"
#include "core/runtime/engine.h"
#include "core/records/plines.h"
#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/records/sets.h"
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

// Sets a pline's begin station (a row's corner radius in corner treatment).
inline void Station(int32_t pline, double station) {
  char name[81] = {};
  int kind = 0;
  double begin = 0, elevation = 0;
  dntype_PlineGetHeader(pline, name, &kind, &begin, &elevation);
  int32_t error = 0;
  dntype_PlineSetHeader(pline, name, kind, station, elevation, &error);
}

// Two crossing roads 10 wide, selected: A along x, B along y, each a pair of partner edges
// grouped under a text, with the corner radius as begin station. A's second edge may start
// shifted along x.
inline std::vector<int32_t> CrossingRoads(double radius, double shiftA2 = 0) {
  const int32_t ga = Text(0, 100, "A"), gb = Text(0, 110, "B");
  const int32_t a1 = Pline({{-50, 5}, {50, 5}}), a2 = Pline({{-50 + shiftA2, -5}, {50, -5}});
  const int32_t b1 = Pline({{5, -50}, {5, 50}}), b2 = Pline({{-5, -50}, {-5, 50}});
  for (int32_t r : {a1, a2})
    rec_SetGroup(r, static_cast<uint32_t>(ga));
  for (int32_t r : {b1, b2})
    rec_SetGroup(r, static_cast<uint32_t>(gb));
  for (int32_t r : {a1, a2, b1, b2}) {
    Station(r, radius);
    Select(r);
  }
  return {a1, a2, b1, b2};
}

// Adds an attribute definition of one text field `width` characters wide; 0 or -1.
inline int AddTextAttribDef(const char *name, const char *field, int width) {
  corvex::EngineLock lock;
  auto def = std::make_unique<AttribDef>();
  std::strcpy(def->name, name);
  def->rowWidth = width;
  AttribField f;
  std::strcpy(f.name, field);
  f.type = 1, f.width = width, f.start = 1;
  def->fields.push_back(f);
  return attrib_AddDef(std::move(def));
}

inline GEO_Point PointXy(int32_t number) {
  double x = 0, y = 0, z = 0;
  dntype_PtGetXyz(number, &x, &y, &z);
  return {x, y};
}

} // namespace editrecs
