// Point records: number tables, storing, renumbering, alphanumeric names, the text form of
// point numbers and the terrain-model link words.
#include "core/records/points.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/runtime/chk.h"
#include "core/file/dn_db.h"
#include "core/runtime/host.h"
#include "core/records/layer.h"
#include "core/file/mainblock.h"
#include "core/records/rec.h"
#include "core/runtime/undo.h"
#include "fenlow.h"
#include "core/runtime/modules.h"

using namespace corvex;

namespace {

// Module name for this file's error reports. Point lookups below go through the number tables
// first: a number leads to a record, and the record's body holds the coordinates, the number word
// and the links. A lookup that finds nothing gives 0 or a null pointer, so the functions test for
// that before touching a body.
constexpr char kModule[] = "dntype";
// The low 26 bits hold a point number in both number words and link words, and the bits above them
// carry flags. Mask with this before comparing, and keep the upper bits when writing a new number
// into a number word.
constexpr uint32_t kNumberBits = 0x3FFFFFFu; // bits 0-25
// Bit 27 is used twice: it marks an edge point in the number word and a break in a link word, so
// its meaning depends on which word is tested.
constexpr uint32_t kEdgeBit = 1u << 27;  // number word
constexpr uint32_t kBreakBit = 1u << 27; // link word
constexpr uint32_t kBit30 = 1u << 30;
constexpr uint32_t kMarkBit = 1u << 31;
constexpr uint32_t kCurveMarker = 1u << 26; // set elements: a curve point
constexpr int kAlphaGrowth = 100;

// Record 0 stands for no record, so a number outside the tables and an unused number give the same
// answer.
int32_t RecordOf(int32_t number) {
  int32_t *entry = rec_PointEntry(number);
  return entry ? *entry : 0;
}

PointBody *Body(int32_t number) { return rec_PointBodyOf(number); }

// Link words the body has room for.
int LinkCapacity(const PointBody *b) {
  // The field gives the 1-based slot where the links begin, with 0 for none. With 10 slots and
  // links starting at slot 4, 10 + 1 - 4 leaves room for 7 links.
  uint32_t first = field::kPtLinks.Get(b->h.presence);
  if (first == 0 || first > b->slots.size() + 1)
    return 0;
  return static_cast<int>(b->slots.size() + 1 - first);
}

// The stored count is capped by the room in the body, so a walk over the links stays inside the
// slots even if the two disagree.
int LinkCount(const PointBody *b) { return std::min<int>(b->h.count, LinkCapacity(b)); }

// Link word i (1-based) of a point, or none beyond the count.
uint32_t *Link(int32_t p, int i) {
  PointBody *b = Body(p);
  if (!b || i < 1 || i > LinkCount(b))
    return nullptr;
  return b->Links() + (i - 1);
}

int32_t StartNumber() {
  auto *main = CurrentBlock<ProjectMainBlock>(kMainBlock);
  return main ? main->settings.points.nextPointNumber : 1;
}

int32_t MaxPt() {
  RecordTable *t = rec_Table();
  return t ? t->maxPt : 0;
}

bool Selected(int32_t number) { return (rec_GetFlags(RecordOf(number)) & flag::kSelect1) != 0; }

// Replaces every reference to point `from` by `to` in the records of the project.
void ReplaceReferences(int32_t from, int32_t to) {
  uint32_t f = static_cast<uint32_t>(from), n = static_cast<uint32_t>(to);
  // Point numbers are held inside other records with no back reference, so the whole record table
  // has to be scanned for each number that changes.
  for (int32_t r = 1; r <= rec_HighWater(); ++r) {
    RecordBody *b = rec_GetBody(r);
    if (!b)
      continue;
    bool saved = false;
    // The undo copy is taken just before the first change to a record and only once. Records
    // without a match are not saved, and a second match does not save the half-changed state.
    auto save = [&] {
      if (!saved)
        undo_SaveBefore(r);
      saved = true;
    };
    switch (b->Type()) {
    case BL: {
      uint32_t *w = static_cast<BlBody *>(b)->Points();
      for (int i = 0; i < b->h.count; ++i)
        if (w[i] == f)
          save(), w[i] = n;
      break;
    }
    case TEXT: {
      auto *t = static_cast<TextBody *>(b);
      if (!field::kTxAnchors.Get(t->h.presence))
        break;
      int32_t *a = t->Anchors();
      int k = (t->h.presence & field::kTxThirdBit) ? 3 : 2;
      for (int i = 0; i < k; ++i)
        if (a[i] == from)
          save(), a[i] = to;
      break;
    }
    case SET: {
      // A set element may carry the curve marker above its number. The marker is stripped for the
      // comparison and put back with the new number, so a curve point stays one.
      uint32_t *w = static_cast<SetBody *>(b)->Elements();
      for (int i = 0; i < b->h.count; ++i)
        if ((w[i] & ~kCurveMarker) == f)
          save(), w[i] = (w[i] & kCurveMarker) | n;
      break;
    }
    case TABLE: {
      auto *t = static_cast<TableBody *>(b);
      // The smaller of the stored count and the actual entries limits the walk.
      std::size_t k = std::min<std::size_t>(t->h.count, t->entries.size());
      // Table corners may be stored negated, and the sign survives the change: replacing 12 by 40
      // turns -12 into -40.
      for (std::size_t i = 0; i < k; ++i)
        for (int32_t *p : {&t->entries[i].p1, &t->entries[i].p2, &t->entries[i].p3})
          if (*p == from || *p == -from)
            save(), *p = *p < 0 ? -to : to;
      break;
    }
    case BLOCK: {
      auto *k = static_cast<BlockBody *>(b);
      if (k->anchor == from)
        save(), k->anchor = to;
      break;
    }
    default: break;
    }
  }
}

// The last comparison is true only when both strings end together, so "A1" does not match "A10".
bool CaselessEqual(const char *a, const char *b) {
  for (; *a && *b; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
      return false;
  return *a == *b;
}

// The name field is fixed in size and may be filled to its last byte without a terminator, so the
// length is bounded by the field.
std::string AlphaNameOf(const PointBody *b) {
  if (b->alphaName.empty())
    return {};
  return std::string(b->alphaName.data(), strnlen(b->alphaName.data(), b->alphaName.size()));
}


// The number part of a point reference: trims the text and takes one leading '-' (and '+'
// with `plusSign`) off into `negative`. 1 with `number` set for a plain number up to the
// alphanumeric bit, 0 for an empty text, -1 when `name` holds a name to look up.
int SplitPointText(const char *text, bool plusSign, std::string &name, bool &negative,
                   int32_t *number) {
  if (!text)
    return 0;
  auto trim = [](std::string &v) {
    std::size_t a = v.find_first_not_of(" \t\r\n");
    std::size_t e = v.find_last_not_of(" \t\r\n");
    v = a == std::string::npos ? std::string() : v.substr(a, e - a + 1);
  };
  name = text;
  trim(name);
  // The sign goes first and the rest is trimmed again, so " - 12 " gives the name "12" with
  // negative set and, in the end, the number -12.
  negative = !name.empty() && name[0] == '-';
  if (negative || (plusSign && !name.empty() && name[0] == '+')) {
    name.erase(0, 1);
    trim(name);
  }
  if (name.empty())
    return 0;
  // At most 10 digits are converted, which always fits a long long. Longer digit strings, and
  // values above kAlphaBit, fall through and are treated as names.
  if (name.find_first_not_of("0123456789") == std::string::npos && name.size() <= 10) {
    long long v = std::strtoll(name.c_str(), nullptr, 10);
    if (v <= kAlphaBit) {
      *number = static_cast<int32_t>(negative ? -v : v);
      // "0" and "-0" are handled like an empty text: they name no point and are not looked up as
      // names either.
      return *number != 0 ? 1 : 0;
    }
  }
  return -1;
}
} // namespace

// ---- Number tables and lookups

int dntype_PtExists(int32_t number) { return Body(number) ? 1 : 0; }

// Changes only the table entry, not the number stored in the record body. Storing record 0
// releases the number and reports it as freed.
void dntype_PtSetIndex(int32_t number, int32_t record) {
  if (int32_t *entry = rec_PointEntry(number)) {
    *entry = record;
    if (!record)
      rec_PointNumberFreed(number);
  }
}

int32_t dntype_PtNumberOfRec(int32_t record) {
  RecordBody *b = rec_GetBody(record);
  if (!b || b->Type() != POINT)
    return 0;
  return static_cast<int32_t>(static_cast<PointBody *>(b)->number & kNumberBits);
}

// The index is 0-based here, unlike the 1-based link functions. It is ignored for a point record,
// and an index out of range gives 0.
int32_t dntype_GetNodePt(int32_t record, int i) {
  RecordBody *b = rec_GetBody(record);
  if (!b)
    return 0;
  switch (b->Type()) {
  case POINT: return dntype_PtNumberOfRec(record);
  case BL:
    return i >= 0 && i < b->h.count ? static_cast<int32_t>(static_cast<BlBody *>(b)->Points()[i]) : 0;
  case SET:
    return i >= 0 && i < b->h.count
               ? static_cast<int32_t>(static_cast<SetBody *>(b)->Elements()[i] & ~kCurveMarker)
               : 0;
  default: return 0;
  }
}

int dntype_PtGetLayer(int32_t number) {
  PointBody *b = Body(number);
  return b ? b->h.layer : 0;
}

// The outputs are left untouched when the point does not exist, so a caller that cannot be sure of
// the point must set them beforehand.
void dntype_PtGetXyz(int32_t number, double *x, double *y, double *z) {
  if (PointBody *b = Body(number)) {
    *x = b->x;
    *y = b->y;
    *z = b->z;
  }
}

void dntype_PtGetXyzVec(int32_t number, double xyz[3]) {
  dntype_PtGetXyz(number, &xyz[0], &xyz[1], &xyz[2]);
}

// The result points into the record body rather than to a copy, so do not hold on to it across
// calls that modify or delete the record.
const double *dntype_PtXyzPtr(int32_t number) {
  const PointBody *b = Body(number);
  return b ? &b->x : nullptr; // x, y, z are consecutive
}

// A point with a nonzero raw flag keeps its coordinates and the call returns 0, the same answer as
// for a missing point.
int dntype_PtSetXyz(int32_t number, const double xyz[3]) {
  PointBody *b = Body(number);
  if (!b || dntype_PtGetRawFlag(number) != 0)
    return 0;
  b->x = xyz[0];
  b->y = xyz[1];
  b->z = xyz[2];
  rec_PointPlaced(RecordOf(number));
  return 1;
}

void dntype_PtGet(int32_t number, double *x, double *y, double *z, char *name, int *found) {
  *found = 0;
  // The number in the body must agree with the one asked for. If the table leads to a body with
  // another number, the point counts as not found.
  PointBody *b = Body(number);
  if (!b || static_cast<int32_t>(b->number & kNumberBits) != number)
    return;
  *x = b->x;
  *y = b->y;
  *z = b->z;
  if (name)
    rec_GetName(b, name);
  *found = 1;
}

void dntype_PtInverse(int32_t a, int32_t b, double *azimuth, double *zenith, double *distance,
                      int *code, int *found) {
  *found = 0;
  double x1 = 0, y1 = 0, z1 = 0, x2 = 0, y2 = 0, z2 = 0;
  int f1 = 0, f2 = 0;
  // A point has no direction to itself, so equal numbers leave found at 0 and the other outputs
  // unset.
  if (a == b)
    return;
  dntype_PtGet(a, &x1, &y1, &z1, nullptr, &f1);
  dntype_PtGet(b, &x2, &y2, &z2, nullptr, &f2);
  if (!f1 || !f2)
    return;
  GEO_Inverse3d(&x1, &y1, &z1, &x2, &y2, &z2, azimuth, zenith, distance, code);
  *found = 1;
}

int32_t dntype_PtHighestNumber() {
  for (int32_t p = MaxPt(); p >= 1; --p)
    if (RecordOf(p))
      return p;
  return 0;
}

// Returns the bare index without kAlphaBit. Slot 0 is not used, so 0 means that there is no
// alphanumeric point.
int32_t dntype_PtHighestAlpha() {
  RecordTable *t = rec_Table();
  if (!t)
    return 0;
  for (int32_t k = static_cast<int32_t>(t->alphaIndex.size()) - 1; k >= 1; --k)
    if (t->alphaIndex[static_cast<std::size_t>(k)])
      return k;
  return 0;
}

namespace {
// The first number from `from` without a point (0 when all up to the maximum are used).
// Auto-numbering asks this for every new point: a search from below the table's floor
// starts at the floor, and a number found that way raises it.
int32_t FirstFreeFrom(int32_t from) {
  RecordTable *t = rec_Table();
  if (!t)
    return 0;
  const int32_t last = t->maxPt;
  // The table may keep fewer entries than the highest number allowed. Numbers past the stored
  // entries count as free.
  const int32_t stored =
      std::min(last, static_cast<int32_t>(t->pointIndex.size()) - 1); // entries kept
  const int32_t *used = t->pointIndex.data();
  // With floor 5 and numbers 5 and 6 in use, a search from 1 begins at 5, returns 7 and raises the
  // floor to 7. This depends on no free number lying below the floor. A search from above the
  // floor must leave it alone, since free numbers may lie in between.
  const bool fromFloor = std::max(from, 1) <= t->pointFloor;
  int32_t p = fromFloor ? t->pointFloor : from;
  while (p <= stored && used[p])
    ++p;
  if (fromFloor)
    t->pointFloor = p;
  return p <= last ? p : 0;
}
} // namespace

int32_t dntype_PtFirstFree() { return FirstFreeFrom(StartNumber()); }

// Returns the first match in record order, or 0. Layer -1 accepts every layer.
void dntype_PtFindAtXyz(int view, int layer, const double xyz[3], int32_t *number) {
  *number = 0;
  GEO_Point want{xyz[0], xyz[1]};
  for (int32_t r = 1; r <= rec_HighWater(); ++r) {
    RecordFlagWord f = rec_GetFlags(r);
    RecordBody *b = rec_GetBody(r);
    if (!b || b->Type() != POINT || (f & flag::kTypeMask) != POINT || (f & flag::kDeleted))
      continue;
    if (((f & flag::kViewMask) >> flag::kViewShift) != view)
      continue;
    if (layer != -1 && b->h.layer != layer)
      continue;
    auto *p = static_cast<PointBody *>(b);
    // A wanted height below -9.99e7 switches the height test off. Otherwise points without a
    // height are passed over, and the rest must agree within 0.0001.
    if (xyz[2] >= -9.99e7 && (rec_IsNullValue(p->z) || std::fabs(p->z - xyz[2]) > 0.0001))
      continue;
    GEO_Point at{p->x, p->y};
    if (GEO_DuplicatePoint(&want, &at)) {
      *number = static_cast<int32_t>(p->number & kNumberBits);
      return;
    }
  }
}

// ---- Storing points

int32_t dntype_PtPut(int layer, int32_t oldNumber, int autoFlag, int32_t *number, double x,
                     double y, double z, const char *name, int32_t *error) {
  *error = 0;
  auto fail = [&](int32_t code) {
    *error = code;
    return 0;
  };
  if (z > 9.99e8)
    return fail(29);
  // A null x marks a point without a position, so the range test is skipped for it.
  if (x != kNullCoord && (x > 9.99e9 || x < -9.99e9 || y > 9.99e9 || y < -9.99e9))
    return fail(74);
  // A number chosen by the caller must be free unless the point already has it, and a point with a
  // raw flag may not change its number.
  if (!autoFlag && *number != oldNumber) {
    if (dntype_PtExists(*number))
      return fail(5);
    if (oldNumber && dntype_PtGetRawFlag(oldNumber) != 0)
      return fail(162);
  }
  if (oldNumber) {
    PointBody *b = Body(oldNumber);
    if (!b || static_cast<int32_t>(b->number & kNumberBits) != oldNumber)
      return fail(7);
  }
  int32_t n = *number;
  // The search begins at the larger of the two: a request for 10 with a project start number of
  // 100 looks from 100 upward. A result of 0, when nothing is free, is refused below with code 4.
  if (autoFlag)
    n = FirstFreeFrom(std::max(n, StartNumber()));
  RecordTable *t = rec_Table();
  if (!t || n < 1)
    return fail(4);
  // An alphanumeric number is kAlphaBit plus an index from 1 to maxAlphaPt. Any bit above
  // kAlphaBit makes it invalid.
  if (n & kAlphaBit) {
    int32_t k = n & (kAlphaBit - 1);
    if (k < 1 || k > t->maxAlphaPt || (n & ~(kAlphaBit | (kAlphaBit - 1))))
      return fail(4);
  } else if (n > t->maxPt) {
    return fail(4);
  }
  *number = n;

  bool fresh = oldNumber == 0;
  int32_t r = 0;
  if (fresh) {
    int32_t e = 0;
    r = rec_Add(POINT, name && *name ? 5 : 0, 0, &e);
    if (!r)
      return fail(e ? e : 1);
  } else {
    r = RecordOf(oldNumber);
    // Unlinking looks the point up by its old number, so it has to happen before that table entry
    // is emptied below.
    dntype_PtUnlinkDtm(oldNumber);
    undo_SaveBefore(r);
    int32_t e = 0;
    if (!rec_Modify(r, 16, 0, &e))
      return fail(1);
    // The old entry is emptied before the new one is written. When the number stays the same, the
    // reverse order would wipe out the entry just set.
    dntype_PtSetIndex(oldNumber, 0);
  }
  dntype_PtSetIndex(n, r);
  if (fresh) {
    rec_InitFlags(r, POINT, 1);
    rec_SetLayer(r, layer);
  }
  // A new point cannot be referred to yet, and an unchanged number needs no update, so the full
  // scan is limited to real number changes.
  if (!fresh && n != oldNumber)
    ReplaceReferences(oldNumber, n);

  auto *b = static_cast<PointBody *>(rec_GetBody(r));
  b->x = x;
  b->y = y;
  b->z = z;
  rec_PointPlaced(r);
  // This header word holds the value set by dntype_PtSetFlags, so storing a point again resets it
  // to 0.
  b->h.link = 0;
  b->number = (b->number & ~kNumberBits) | (static_cast<uint32_t>(n) & kNumberBits);
  // An empty or null name leaves an existing name in place. The name section is added only when
  // the record has none.
  if (name && *name) {
    int32_t e = 0;
    if (!field::kName.Get(b->h.presence) && !rec_Modify(r, 5, 0, &e))
      return fail(e ? e : 1);
    if (dntype_SetNameText(rec_GetBody(r), name, kNameMax) != 0)
      return fail(1);
  }
  // Needs the new table entry, which is set by now. A stored point starts with no links and counts
  // as an edge point until the terrain model is built again.
  dntype_PtClearLinks(n);
  dn_db_MarkDirty();
  return r;
}

int32_t dntype_PtPutAndDraw(int layer, int32_t oldNumber, int autoFlag, int32_t *number,
                            double x, double y, double z, const char *name, int32_t *error) {
  const int32_t r = dntype_PtPut(layer, oldNumber, autoFlag, number, x, y, z, name, error);
  if (r)
    modules_DrawRecord(r);
  return r;
}

void dntype_PtSetFlags(int32_t number, uint32_t value) {
  if (PointBody *b = Body(number))
    b->h.link = value;
}

uint32_t dntype_PtGetFlags(int32_t number) {
  PointBody *b = Body(number);
  return b ? b->h.link : 0;
}

// Returns 1 only when no room could be made for the raw word. A missing point gives 0, just like
// success.
int dntype_PtPutRawFlag(int32_t number, int32_t value) {
  PointBody *b = Body(number);
  if (!b)
    return 0;
  if (!b->RawWord()) {
    int32_t e = 0;
    if (!rec_Modify(RecordOf(number), 73, 0, &e))
      return 1;
    // The body is fetched again because rec_Modify changes the record's layout and the old pointer
    // may no longer be valid.
    b = Body(number);
    if (!b || !b->RawWord())
      return 1;
  }
  *b->RawWord() = static_cast<uint32_t>(value);
  return 0;
}

// A result of 0 covers a missing point, a record without a raw word and a stored 0.
int32_t dntype_PtGetRawFlag(int32_t number) {
  PointBody *b = Body(number);
  return b && b->RawWord() ? static_cast<int32_t>(*b->RawWord()) : 0;
}

// Mode 1 numbers the selected points in sequence from value, mode 2 does so for all points, and
// mode 3 adds value to the selected numbers. With 3 and 7 selected and value 20, mode 1 gives 20
// and 21, while mode 3 gives 23 and 27. The new numbers are first collected in a map and applied
// only after every check has passed, so an error leaves all points as they were.
void pt_Renumber(int mode, int32_t value, int32_t *error) {
  *error = 0;
  int32_t highest = dntype_PtHighestNumber();
  if (highest == 0 || mode < 1 || mode > 3)
    return;
  int32_t max = MaxPt();
  std::vector<int32_t> map;
  try {
    map.resize(static_cast<std::size_t>(max) + 1);
  } catch (const std::bad_alloc &) {
    *error = 1;
    return;
  }
  auto exceeds = [&] {
    host_ShowText("Point number exceeds max allowed. Abort");
    *error = 2;
  };
  auto held = [&](int32_t j, int32_t target) {
    char text[80];
    std::snprintf(text, sizeof text, "Can't renumber pt %d to pt %d", j, target);
    host_ShowText(text);
    *error = 3;
  };
  auto run = [&] {
    // Unselected points must map to themselves. Mode 2 gives every existing point a target, so
    // only unused numbers keep the 0 from the resize.
    if (mode != 2)
      for (int32_t j = 0; j <= max; ++j)
        map[static_cast<std::size_t>(j)] = j;
    if ((mode == 1 || mode == 2) && value < 1) {
      *error = 4;
      return;
    }
    int32_t target = value;
    for (int32_t j = 1; j <= highest; ++j) {
      if (!dntype_PtExists(j))
        continue;
      if (mode == 3) {
        if (!Selected(j))
          continue;
        target = j + value;
        // value may be negative in mode 3, so both ends of the range are tested.
        if (target > max)
          return exceeds();
        if (target < 1) {
          host_ShowText("Point number less than 1. Abort");
          *error = 4;
          return;
        }
      } else if (target > max) {
        return exceeds();
      }
      if (mode == 1 && !Selected(j))
        continue;
      if (dntype_PtGetRawFlag(j) != 0) {
        *error = 5;
        return;
      }
      // A target in use is acceptable only if its holder is selected and so moves too: adding 1 to
      // selected points 4 and 5 sends 4 to 5 while 5 goes to 6. In mode 2 every point moves, so
      // the test is not needed.
      if (mode != 2 && target != j && dntype_PtExists(target) && !Selected(target))
        return held(j, target);
      map[static_cast<std::size_t>(j)] = target;
      if (mode != 3)
        ++target;
    }
    pt_ApplyNumberMap(map.data());
  };
  run();
  // Runs after a failed attempt as well as a successful one. Only the early returns above skip it.
  undo_Init(-1);
}

// ---- Alphanumeric names and text

int dntype_CommasToUnderscores(char *text) {
  // Works in place and returns the length. Storing and looking up names both use it, so "A,1" and
  // "A_1" lead to the same point.
  if (!text)
    return 0;
  int n = 0;
  for (; text[n]; ++n)
    if (text[n] == ',')
      text[n] = '_';
  return n;
}

// A result of 1 means stored, but also that the number is not alphanumeric or has no point, in
// which case nothing is done. An empty name or one longer than 16 characters gives 0. Commas are
// replaced in the caller's own buffer.
int dntype_PtPutAlphaName(int32_t number, char *name) {
  if (!(number & kAlphaBit) || !dntype_PtExists(number))
    return 1;
  int32_t r = RecordOf(number);
  if (!r || !name || !*name || std::strlen(name) > 16)
    return 0;
  undo_SaveBefore(r);
  auto *b = static_cast<PointBody *>(rec_GetBody(r));
  if (b->alphaName.empty()) {
    int32_t e = 0;
    if (!rec_Modify(r, 33, 0, &e))
      return 0;
    b = static_cast<PointBody *>(rec_GetBody(r));
    if (b->alphaName.size() < static_cast<std::size_t>(kAlphaNameLen))
      return 0;
  }
  dntype_CommasToUnderscores(name);
  // The copy below brings no terminator, so the field is zeroed first. Otherwise "AB" written over
  // "STATION" would read back as "ABATION".
  std::fill(b->alphaName.begin(), b->alphaName.end(), '\0');
  std::memcpy(b->alphaName.data(), name, std::strlen(name));
  dn_db_MarkDirty();
  return 1;
}

// out is set to an empty string before any check, so it can be used even when the result is 0.
int dntype_PtGetAlphaName(int32_t number, char *out) {
  out[0] = '\0';
  if (!(number & kAlphaBit))
    return 0;
  PointBody *b = Body(number);
  if (!b || b->alphaName.empty())
    return 0;
  std::string s = AlphaNameOf(b);
  std::memcpy(out, s.c_str(), s.size() + 1);
  return 1;
}

int dntype_PtParseNum(const char *text, int32_t *number) {
  *number = 0;
  std::string s;
  bool negative = false;
  // An empty text names no point (it would otherwise claim a fresh alphanumeric index).
  if (int numeric = SplitPointText(text, false, s, negative, number); numeric >= 0)
    return numeric;
  // For a name the answer is the point that already has it, else the first free alphanumeric
  // index, else a new index from a larger table. Nothing is reserved: until a point is stored
  // there, another unknown name gets the same index.
  RecordTable *t = rec_Table();
  if (!t)
    return 0;
  std::vector<char> name(s.begin(), s.end());
  name.push_back('\0');
  dntype_CommasToUnderscores(name.data());
  int32_t found = 0, firstFree = 0;
  if (t->maxAlphaPt > 0) {
    for (int32_t k = 1; k <= t->maxAlphaPt && k < static_cast<int32_t>(t->alphaIndex.size()); ++k) {
      int32_t p = k | kAlphaBit;
      // The first gap is only remembered, since a matching name further on takes precedence.
      if (!t->alphaIndex[static_cast<std::size_t>(k)]) {
        if (!firstFree)
          firstFree = p;
        continue;
      }
      PointBody *b = Body(p);
      if (b && !b->alphaName.empty() && CaselessEqual(AlphaNameOf(b).c_str(), name.data())) {
        found = p;
        break;
      }
    }
    if (!found)
      found = firstFree;
  }
  if (!found) {
    // The first new index is taken before the table grows. With 100 indexes in place the table is
    // asked for 200, and the result is index 101 with kAlphaBit set.
    int32_t first = t->maxAlphaPt + 1;
    if (rec_ResizeAlphaTable(t->maxAlphaPt + kAlphaGrowth) == 0)
      found = first | kAlphaBit;
  }
  *number = negative ? -found : found;
  return *number != 0 ? 1 : 0;
}

// Unlike dntype_PtParseNum this only looks up: an unknown name gives 0 and no index is offered. A
// leading '+' is dropped here, whereas the parser keeps it as part of the name.
int dntype_PtFindNum(const char *text, int32_t *number) {
  *number = 0;
  std::string s;
  bool negative = false;
  if (int numeric = SplitPointText(text, true, s, negative, number); numeric >= 0)
    return numeric;
  RecordTable *t = rec_Table();
  if (!t || s.size() > 16)
    return 0;
  dntype_CommasToUnderscores(s.data());
  for (int32_t k = 1; k < static_cast<int32_t>(t->alphaIndex.size()); ++k) {
    PointBody *b = Body(k | kAlphaBit);
    if (b && !b->alphaName.empty() && CaselessEqual(AlphaNameOf(b).c_str(), s.c_str())) {
      *number = negative ? -(k | kAlphaBit) : (k | kAlphaBit);
      return 1;
    }
  }
  return 0;
}

int dntype_PtGetLocal(int32_t number, double *x, double *y, double *z, int32_t *record) {
  PointBody *b = Body(number);
  if (!b)
    return 0;
  int32_t r = RecordOf(number);
  // View 1 positions are converted from world to layer coordinates in local copies, so the record
  // keeps its world values. A null x has no position to convert.
  double px = b->x, py = b->y;
  if (((rec_GetFlags(r) & flag::kViewMask) >> flag::kViewShift) == 1 && px != kNullCoord)
    layer_World2Xy(b->h.layer, 1, &px, &py);
  *x = px;
  *y = py;
  *z = b->z;
  if (record)
    *record = r;
  return 1;
}

// out needs room for 24 characters. Alphanumeric index 7 without a name is written as "__APt7", or
// "-__APt7" when negated. If no point exists, the whole number is printed in digits.
int dntype_PtFormatNum(int32_t number, char *out) {
  int32_t m = number < 0 ? -number : number;
  const char *sign = number < 0 ? "-" : "";
  int n = 0;
  PointBody *b = (m & kAlphaBit) ? Body(m) : nullptr;
  if (b && !b->alphaName.empty())
    n = std::snprintf(out, 18, "%s%s", sign, AlphaNameOf(b).c_str());
  else if (b)
    n = std::snprintf(out, 24, "%s__APt%ld", sign, static_cast<long>(m & (kAlphaBit - 1)));
  else
    n = std::snprintf(out, 16, "%s%ld", sign, static_cast<long>(m));
  return n;
}

// ---- Terrain-model links

int dntype_PtLinkCount(int32_t p) {
  PointBody *b = Body(p);
  return b ? b->h.count : 0;
}

// An interior point is ringed by its neighbours, so the first one is counted again to close the
// ring: 5 links give 6. An edge point's ring stays open and gives 5.
int dntype_PtRingSize(int32_t p) {
  return dntype_PtLinkCount(p) + (dntype_PtIsEdge(p) ? 0 : 1);
}

// Each pair of adjacent neighbours spans a triangle. Five links give 5 triangles around an
// interior point but only 4 at an edge, where the last and first neighbours are not joined.
int dntype_PtTriangleCount(int32_t p) {
  return dntype_PtLinkCount(p) - (dntype_PtIsEdge(p) ? 1 : 0);
}

// Changes the room for links, not the number in use: the count is remembered and put back after
// the resize.
void dntype_PtSetLinkCount(int32_t p, int capacity, int32_t *error) {
  *error = 0;
  PointBody *b = Body(p);
  if (!b)
    return;
  uint16_t count = b->h.count;
  int32_t e = 0;
  RecordBody *nb = rec_Modify(RecordOf(p), 16, capacity, &e);
  if (!nb) {
    *error = 1;
    return;
  }
  nb->h.count = count;
}

// Checked against the room rather than the count, so links can be filled in before the count is
// raised. The whole word is replaced, which clears its kind, break and mark bits, so set those
// afterwards.
void dntype_PtSetLink(PointBody *body, int i, int32_t neighbour) {
  if (!body || i < 1 || i > LinkCapacity(body))
    return;
  body->Links()[i - 1] = static_cast<uint32_t>(neighbour) & kNumberBits;
}

// Only the count drops to 0, and the link words stay in the body. The point becomes an edge point
// and loses its mark and bit 30.
void dntype_PtClearLinks(int32_t p) {
  PointBody *b = Body(p);
  if (!b)
    return;
  b->h.count = 0;
  b->number = (b->number & ~(kBit30 | kMarkBit)) | kEdgeBit;
}

// Points without a height or with no layer above 0 do not affect a layer's flag.
void dntype_PtStaleDtm(int32_t p) {
  PointBody *b = Body(p);
  if (b && b->h.layer > 0 && !rec_IsNullValue(b->z))
    layer_ClearSetFlag(b->h.layer);
}

void dntype_PtUnlinkDtm(int32_t p) {
  PointBody *b = Body(p);
  if (!b)
    return;
  dntype_PtStaleDtm(p);
  // Clearing a neighbour's links leaves p's own, so they are walked in place (a deletion
  // needs no memory).
  for (int i = 0; i < LinkCount(b); ++i)
    if (const auto q = static_cast<int32_t>(b->Links()[i] & kNumberBits); q != p)
      dntype_PtClearLinks(q);
  // The point itself comes last and is skipped in the loop. The loop reads its count on every
  // pass, so clearing it sooner would end the walk before the remaining neighbours were reached.
  dntype_PtClearLinks(p);
}

int32_t dntype_PtGetLinkPt(int32_t p, int i) {
  PointBody *b = Body(p);
  if (!b)
    return 0;
  int n = LinkCount(b);
  if (i >= 1 && i <= n)
    return static_cast<int32_t>(b->Links()[i - 1] & kNumberBits);
  // An index outside the range wraps to the first link, which closes the ring: with links 4, 9 and
  // 12, index 4 gives 4 again. With fewer than two links there is no ring, so the answer is 0.
  return n < 2 ? 0 : static_cast<int32_t>(b->Links()[0] & kNumberBits);
}

int dntype_PtIsBreakLink(int32_t p, int i) {
  uint32_t *w = Link(p, i);
  // Wraps past the end like dntype_PtGetLinkPt, but an index below 1 finds nothing here.
  if (!w && i > dntype_PtLinkCount(p))
    w = Link(p, 1);
  return w && (*w & kBreakBit) ? 1 : 0;
}

// The kind is a value from 0 to 3 in bits 28 and 29. A missing link also gives 0.
int dntype_PtGetLinkKind(int32_t p, int i) {
  uint32_t *w = Link(p, i);
  return w ? static_cast<int>((*w >> 28) & 3u) : 0;
}

int dntype_PtGetLinkFlag30(int32_t p, int i) {
  uint32_t *w = Link(p, i);
  return w && (*w & kBit30) ? 1 : 0;
}

// Index 0 means the point's own mark, kept in its number word. Links start at 1.
int dntype_PtGetLinkMark(int32_t p, int i) {
  if (i == 0)
    return dntype_PtGetMark(p);
  uint32_t *w = Link(p, i);
  return w && (*w & kMarkBit) ? 1 : 0;
}

void dntype_PtSetLinkMark(int32_t p, int i, int v) {
  if (i == 0)
    return dntype_PtSetMark(p, v);
  if (uint32_t *w = Link(p, i))
    *w = v ? (*w | kMarkBit) : (*w & ~kMarkBit);
}

// Starts at 1, so the point's own mark is kept.
void dntype_PtClearLinkMarks(int32_t p) {
  for (int i = 1; i <= dntype_PtLinkCount(p); ++i)
    dntype_PtSetLinkMark(p, i, 0);
}

void dntype_PtSetLinkKind(int32_t p, int i, int kind) {
  if (uint32_t *w = Link(p, i))
    *w = (*w & ~(3u << 28)) | ((static_cast<uint32_t>(kind) & 3u) << 28);
}

int dntype_PtGetMark(int32_t p) {
  PointBody *b = Body(p);
  return b && (b->number & kMarkBit) ? 1 : 0;
}

void dntype_PtSetMark(int32_t p, int v) {
  if (PointBody *b = Body(p))
    b->number = v ? (b->number | kMarkBit) : (b->number & ~kMarkBit);
}

int dntype_PtIsEdge(int32_t p) {
  PointBody *b = Body(p);
  return b && (b->number & kEdgeBit) ? 1 : 0;
}

// The result is 1-based and can be passed to the other link functions. 0 means not linked.
int dntype_PtFindLink(int32_t p, int32_t q) {
  PointBody *b = Body(p);
  if (!b)
    return 0;
  for (int i = 0; i < LinkCount(b); ++i)
    if (static_cast<int32_t>(b->Links()[i] & kNumberBits) == q)
      return i + 1;
  return 0;
}

// The links of an edge point begin and end at the border, so only its first and last neighbours
// can share an edge link with it.
int dntype_PtIsEdgeLink(int32_t p, int32_t q) {
  if (!dntype_PtIsEdge(p) || !dntype_PtIsEdge(q))
    return 0;
  int n = dntype_PtLinkCount(p);
  return n > 0 && (dntype_PtGetLinkPt(p, 1) == q || dntype_PtGetLinkPt(p, n) == q) ? 1 : 0;
}

int dntype_PtIsLow(int32_t p) {
  PointBody *b = Body(p);
  if (!b)
    return 1;
  double z = b->z;
  for (int i = 1; i <= LinkCount(b); ++i) {
    PointBody *q = Body(dntype_PtGetLinkPt(p, i));
    if (q && q->z < z - 0.0001)
      return 0;
  }
  return 1;
}

// ---- Record names

int dntype_PutRecName(int32_t record, int length, const char *text) {
  if (!chk_IsRecordIndex(record))
    return -1;
  undo_SaveBefore(record);
  int32_t code = 0;
  // The name section is added only if absent, and a failure is reported before the old name is
  // touched.
  if (!field::kName.Get(rec_GetBody(record)->h.presence))
    rec_Modify(record, 5, 0, &code);
  HOST_REPORT(&code, nullptr);
  if (code != 0)
    return -1;
  RecordBody *b = rec_GetBody(record);
  // The text is read up to length characters and needs no terminator within them. A null text or a
  // length of 0 or less clears the name.
  std::size_t n = text && length > 0 ? strnlen(text, static_cast<std::size_t>(length)) : 0;
  b->name.clear();
  if (n > 0) {
    try {
      b->name.assign(text, n);
    } catch (const std::bad_alloc &) {
      return -1;
    }
  }
  dn_db_MarkDirty();
  return 0;
}
