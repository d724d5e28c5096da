// Rows of the road table that read the shape library, the templates of roads and roadways
// and the shapes placed in templates (SITs).
#include <cstring>

#include "macro/builtins/dnl_roads.h"
#include "macro/builtins/dnl_wendrels.h"
#include "macro/dnl_args.h"
#include "roads/alignments.h"
#include "roads/road_tables.h"
#include "roads/road_templates.h"

namespace {

using namespace dnlargs;

constexpr int kCloseCode = 25; // a last outline point with this code closes at the origin
constexpr int kCloseAttr = 27; // attributes 2 and 3 of the closing segment
constexpr int kNameChars = 16;

DnlHostRegisters &R() { return dnl_Registers(); }

void SetName(int k, const char *name) {
  // One char longer than the limit and zero-filled, so a name of 16 or more chars is cut at 16 and
  // still ends in a zero.
  char text[kNameChars + 1] = {};
  std::memcpy(text, name, strnlen(name, kNameChars));
  dnl_SetRegisterString(k, text);
}

// The road, roadway and side at arguments k to k + 2.
struct ListArgs {
  int road, roadway, side;
};
// A braced list is evaluated left to right, so the arguments are read in the order k, k + 1, k +
// 2.
ListArgs ListAt(int n, int k) { return {Int(n, k), Int(n, k + 1), Int(n, k + 2)}; }

// The road, roadway, side, template, list and SIT of the SIT rows.
Sit *ReadSit(int n, Sit *sit) {
  dnl_CheckArgCount(n, 6);
  const ListArgs l = ListAt(n, 1);
  const int index = Int(n, 4), list = Int(n, 5), position = Int(n, 6);
  // The list is validated first, so road_GetShapeinTemplate is not called with a bad road, roadway
  // or side. The pointer returned is the caller's own sit, now filled.
  return dnl_RoadListValid(l.road, l.roadway, l.side) &&
                 road_GetShapeinTemplate(l.road, l.roadway, l.side, index, list, position, sit)
             ? sit
             : nullptr;
}

// The SIT of a SIT row; none gives the row's result 1.
bool SitRow(int n, Sit *sit) {
  // On false the result has already been returned to the macro, so the row must leave at once
  // without setting another.
  if (ReadSit(n, sit))
    return true;
  dnl_ReturnInt(n, 1);
  return false;
}

// first counts from the lowest bit, which is 0.
struct BitField {
  int first, width;
};

// The fields of a word into I1 onwards; the register after the last.
template <size_t N> int PutBits(uint32_t word, const BitField (&fields)[N]) {
  // The returned number lets a row carry on after its bit fields: seven fields fill I1 to I7 and
  // return 8.
  int reg = 1;
  for (const BitField &f : fields)
    R().i[reg++] = dnl_Bits(word, f.first, f.width);
  return reg;
}

} // namespace

bool dnl_RoadListValid(int road, int roadway, int side) {
  // Side -1 means the road level. The road is checked first because the roadway check depends on
  // it.
  if (road_CheckRoadIndex(road) || side < -1 || side >= corvex::kRoadSides)
    return false;
  // The road level is named with a roadway the road does not have.
  return side >= 0 ? !road_CheckRoadwayIndex(road, roadway)
                   : road_CheckRoadwayIndex(road, roadway) != 0;
}

int dnl_Bits(uint32_t word, int first, int width) {
  // Shifts the field down and masks it: word 1568 with first 9 and width 2 gives 1568 >> 9 = 3,
  // and 3 & 3 = 3. The width must stay below 32, since shifting 1u by 32 is undefined.
  return static_cast<int>((word >> first) & ((1u << width) - 1u));
}

// Decides how the attachment is read: 2 in bits 4 to 6 means two words, any other value one real.
// Flags of 32 give 2 and are paired; 48 gives 3 and is not.
bool dnl_SitPaired(const Sit &s) { return dnl_Bits(s.sitFlagsB, 4, 3) == 2; }

void dnl_rdsGetShapeGroup(int n) {
  dnl_CheckArgCount(n, 1);
  int count = 0, kind = 0;
  char name[corvex::kRoadNameLen] = {};
  if (!road_GetShapeGroup(Int(n, 1), &count, &kind, name)) {
    dnl_ReturnInt(n, -1);
    return;
  }
  SetName(1, name);
  R().i[1] = count;
  R().i[2] = kind;
  dnl_ReturnInt(n, 0);
}

void dnl_rdsGetShapeHeader(int n) {
  dnl_CheckArgCount(n, 2);
  const Shape *s = road_GetShapePtr(Int(n, 1), Int(n, 2));
  if (!s) {
    dnl_ReturnInt(n, -1);
    return;
  }
  SetName(1, s->name);
  int32_t *i = R().i;
  // The order fixes I1 to I13. The point count is I8, and shapeMaterial2 comes in I12, apart from
  // the other two materials in I2 and I3.
  const int32_t fields[] = {
      s->shapeKind,  s->shapeMaterial1,  s->shapeMaterial3, s->colour,
      s->linetype,   s->firstAttachNode, s->lastAttachNode, static_cast<int32_t>(s->points.size()),
      s->shapeWord7, s->shapeWord8,      s->shapeWord9,     s->shapeMaterial2,
      s->shapeWord10};
  for (size_t k = 0; k < std::size(fields); ++k)
    i[k + 1] = fields[k];
  R().d[1] = s->shapeReal;
  dnl_ReturnInt(n, 0);
}

// The outline in a new one-element array; a closing code on the last point adds a hidden
// segment back to the shape's origin.
void dnl_rdsGetShape(int n) {
  dnl_CheckArgCount(n, 2);
  const Shape *s = road_GetShapePtr(Int(n, 1), Int(n, 2));
  // A missing shape makes no Wendrel and falls through to the failure exit below. s is not tested
  // again before its points are read, so this relies on handle 0 giving a null w.
  const int32_t handle = s ? dnl_NewWendrel() : 0;
  Wendrel *w = dnl_WendrelOf(handle);
  int32_t error = 0;
  if (w)
    road_PointListToWendrel(s->points, w, &error);
  if (w && !error && !s->points.empty()) {
    const PointListNode &last = s->points.back();
    // The flags hold two six-bit codes, at bits 1 to 6 and 7 to 12, and either one closes the
    // outline: 25 << 1 = 50 matches the first, 25 << 7 = 3200 the second.
    if (dnl_Bits(last.flags, 1, 6) == kCloseCode || dnl_Bits(last.flags, 7, 6) == kCloseCode) {
      // Negating the last point gives the step from it to the origin: from (4, -2) the step is
      // (-4, 2).
      const GEO_Point3d back{-last.x, -last.y, 0};
      int err = 0;
      WDRL_InsertLineWendrel(1, w, w->last, &back, 0, 0, kCloseAttr, kCloseAttr,
                             static_cast<int32_t>(s->points.size()), nullptr, &err);
      error = err ? 1 : 0;
    }
  }
  // One exit for a missing shape, a failed conversion and a failed closing segment. The new array
  // is freed, so the macro does not receive a partial outline.
  if (!w || error) {
    dnl_FreeWendrelArray(handle);
    R().i[1] = 0;
    dnl_ReturnInt(n, -1);
    return;
  }
  w->color = s->colour;
  w->linetype = s->linetype;
  R().i[1] = handle;
  // Read after the closing step, so an added segment is reflected in the count.
  R().i[2] = w->count;
  dnl_ReturnInt(n, 0);
}

void dnl_rdsGetNumberTemplates(int n) {
  dnl_CheckArgCount(n, 3);
  const ListArgs l = ListAt(n, 1);
  dnl_ReturnInt(n, dnl_RoadListValid(l.road, l.roadway, l.side)
                       ? road_GetNumberTemplates(l.road, l.roadway, l.side)
                       : 0);
}

void dnl_rdsGetHeaderTemplate(int n) {
  dnl_CheckArgCount(n, 4);
  const ListArgs l = ListAt(n, 1);
  const int index = Int(n, 4);
  double station = 0;
  int zone = 1, count0 = 0, count1 = 0;
  char name[corvex::kRoadNameLen] = {};
  const int ok = dnl_RoadListValid(l.road, l.roadway, l.side) &&
                 road_GetHeaderTemplate(l.road, l.roadway, l.side, index, &station, &zone, name,
                                        &count0, &count1);
  // A failed lookup may have written some of these, so all are put back to their defaults before
  // the registers are set. The default zone is 1, not 0.
  if (!ok) {
    station = 0;
    zone = 1;
    count0 = count1 = 0;
    name[0] = '\0';
  }
  R().d[1] = station;
  R().i[1] = zone;
  SetName(1, name);
  R().i[2] = count0;
  R().i[3] = count1;
  dnl_ReturnInt(n, ok ? 0 : -1);
}

void dnl_rdsFindStationTemplate(int n) {
  dnl_CheckArgCount(n, 5);
  const double station = Number(n, 1);
  const ListArgs l = ListAt(n, 2);
  const int zone = Int(n, 5);
  // I1 is written even without a match and is 0 for an invalid list, so a macro must look at the
  // result before using it.
  int index = 0;
  const int at = dnl_RoadListValid(l.road, l.roadway, l.side) &&
                 road_FindStationTemplate(l.road, l.roadway, l.side, station, zone, &index);
  R().i[1] = index;
  dnl_ReturnInt(n, at ? 0 : 1);
}

void dnl_rdsFindTemplate(int n) {
  dnl_CheckArgCount(n, 6);
  const double station = Number(n, 1);
  const ListArgs l = ListAt(n, 2);
  const int mode = Int(n, 5), zone = Int(n, 6);
  int index = -1, found = 0;
  // The search needs a valid list, at least one template and a mode between FIND_LT and FIND_GT;
  // otherwise I1 is -1 and the result 1.
  if (dnl_RoadListValid(l.road, l.roadway, l.side) &&
      road_GetNumberTemplates(l.road, l.roadway, l.side) > 0 && mode >= corvex::FIND_LT &&
      mode <= corvex::FIND_GT)
    found = road_FindTemplate(l.road, l.roadway, l.side, mode, station, zone, &index);
  R().i[1] = index;
  dnl_ReturnInt(n, found ? 0 : 1);
}

void dnl_rdsNumberShapesinTemplate(int n) {
  dnl_CheckArgCount(n, 5);
  const ListArgs l = ListAt(n, 1);
  const int index = Int(n, 4), list = Int(n, 5);
  dnl_ReturnInt(n, dnl_RoadListValid(l.road, l.roadway, l.side)
                       ? road_NumberShapesinTemplate(l.road, l.roadway, l.side, index, list)
                       : 0);
}

void dnl_rdsGetShapeinTemplate(int n) {
  Sit sit;
  if (!SitRow(n, &sit))
    return;
  DnlHostRegisters &r = R();
  // The reals go to D1, D3 and D4; this row does not write D2.
  r.d[1] = sit.sitReal1;
  r.d[3] = sit.sitReal2;
  r.d[4] = sit.sitReal3;
  const int32_t fields[] = {sit.shapeGroup,  sit.shape,    sit.sequence, sit.sitWord1, sit.sitPhase,
                            sit.sitMaterial, sit.halLink1, sit.valLink1, sit.sitWord2};
  for (size_t k = 0; k < std::size(fields); ++k)
    r.i[k + 1] = fields[k];
  dnl_ReturnInt(n, 0);
}

void dnl_rdsGetSITStatus(int n) {
  Sit sit;
  if (!SitRow(n, &sit))
    return;
  // Eight fields cover bits 0 to 13 without a gap and fill I1 to I8. I1 and I7 are the same bits
  // that rdsGetSitXsection gives in I4 and I5.
  constexpr BitField kFields[] = {{0, 2}, {2, 1}, {3, 3}, {6, 1}, {7, 1}, {8, 1}, {9, 2}, {11, 3}};
  PutBits(sit.sitFlagsA, kFields);
  dnl_ReturnInt(n, 0);
}

void dnl_rdsGetSITTrans(int n) {
  Sit sit;
  if (!SitRow(n, &sit))
    return;
  constexpr BitField kFields[] = {{0, 4}, {4, 3}, {7, 1}, {8, 1}, {9, 1}, {10, 1}, {11, 3}};
  DnlHostRegisters &r = R();
  // Seven fields leave reg at 8, so the five words that follow take I8 to I12. I13 and I14 are
  // fixed numbers, so one more field or word would collide with them.
  int reg = PutBits(sit.sitFlagsB, kFields);
  for (int16_t v : {sit.halLink2, sit.valLink2, sit.sitWord4, sit.sitWord5, sit.sitWord6})
    r.i[reg++] = v;
  // Both forms are written here: the words are -1 when the attachment is a real, and the real is 0
  // when it is a pair. No value from an earlier row is left in these registers.
  const bool paired = dnl_SitPaired(sit);
  r.i[13] = paired ? sit.AttachWord(0) : -1;
  r.i[14] = paired ? sit.AttachWord(1) : -1;
  r.d[1] = paired ? 0.0 : static_cast<double>(sit.AttachReal());
  r.d[2] = sit.sitReal4;
  dnl_ReturnInt(n, 0);
}
