// Selection states, combinations and search masks, and the selection criteria.
#include "edit/sel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "core/file/dn_db.h"
#include "core/records/attrib.h"
#include "core/records/dntype_text.h"
#include "core/records/layer.h"
#include "core/records/plines.h"
#include "core/records/rec.h"
#include "core/records/table.h"
#include "core/records/rec_changes.h"
#include "core/records/rec_prefetch.h"
#include "core/runtime/ini.h"
#include "core/runtime/settings.h"
#include "core/runtime/str.h"
#include "core/records/fonts.h"
#include "core/runtime/modules.h"
#include "edit/polyrec.h"
#include "wendrel.h"

using namespace corvex;

namespace {

// Marks records as selected by testing each against a criterion and merging the answer into the
// state it had. A state is one of two bits in the record's flag word, or one of eight bits,
// numbered 1 to 8, in a bitmap from sel_InitFlags. A criterion weighs kind, view, visibility and
// its own condition as far as it uses them, and the answer goes through Merge or sel_SetFlag under
// the rules of sel_Combine. A no is merged as well as a yes, since SEL_COPY must clear what fails.
// sel_ByWindow also keeps point positions in the record table to spare reading bodies.
constexpr int kBitmapHead = 4;

int32_t SizeOf(const unsigned char *bitmap) {
  int32_t s = 0;
  std::memcpy(&s, bitmap, sizeof s);
  return s;
}

// Records an operation walks: 1..min(N, S).
int32_t Limit(const unsigned char *bitmap) {
  // Records made after the bitmap may lie past its end, so the smaller count rules; without a
  // bitmap the whole table is walked.
  int32_t n = rec_HighWater();
  return bitmap ? std::min(n, SizeOf(bitmap)) : n;
}

int ViewOf(int32_t r) { return (rec_GetFlags(r) & flag::kViewMask) >> flag::kViewShift; }

// The kinds a search mask lets through, decoded once per operation. The block switch can hold 2 as
// well as 1, so it is only compared with 0.
struct Kinds {
  int point = 0, bl = 0, set = 0, pline = 0, text = 0, table = 0, dynaview = 0, block = 0;
  explicit Kinds(int mask) {
    sel_DecodeSearchMask(mask, &point, &bl, &set, &pline, &text, &table, &dynaview, &block);
  }
  bool Has(int type) const {
    switch (type) {
    case POINT: return point;
    case BL: return bl;
    case SET: return set;
    case PLINE: return pline;
    case TEXT: return text;
    case TABLE: return table;
    case DYNAVIEW: return dynaview;
    case BLOCK: return block != 0;
    default: return false;
    }
  }
};

int ViewFilterFlag(int view) {
  ProjectMainBlock *m = dn_db_Main();
  if (!m || view < 0 || view >= kViews)
    return 0;
  return m->views.views[view].flags[3] != 0;
}

// The visibility test of the geometric criteria and the pick search.
bool GeoVisible(const SelVisibility &vis, int32_t r, int view) {
  return ViewOf(r) == view && vis.Passes(r);
}

// The visibility test of the attribute criteria: only with FindOffObjects 0.
bool AttrVisible(int32_t r) {
  if (ini_GetFindOffObjects() != 0)
    return true;
  int clip = 0;
  // The negative record number leaves the record's own on switch out of the test, as in
  // SelVisibility::Passes.
  return !rec_IsFilteredOut(-r, 0, 0, ViewFilterFlag(ViewOf(r)), active_GetValue(), 0,
                            active_GetLinear(), 0, &clip);
}

// sel_SetFlag for a record of the current table `t` known to hold a body, with the flag word
// reached directly.
inline void Merge(RecordTable &t, int32_t r, unsigned char *bitmap, int op, int state, int value) {
  // States kept in the bitmap take the general route. The short route below skips the body test of
  // sel_SetFlag, so the caller must know that the record exists.
  if (state != kStateSelect && state != kStateSelect2) {
    sel_SetFlag(r, bitmap, op, state, value);
    return;
  }
  if (bitmap && r > SizeOf(bitmap))
    return;
  RecordFlagWord &f = t.flags[static_cast<std::size_t>(r)];
  RecordFlagWord bit = state == kStateSelect ? flag::kSelect1 : flag::kSelect2;
  f = static_cast<RecordFlagWord>(sel_Combine(op, (f & bit) != 0, value) ? (f | bit) : (f & ~bit));
}

// Merge into a flag-word state worked out once for an operation: the new bit by the value
// and the old bit.
struct FlagMerge {
  // The operation is reduced to four answers, one for each pair of value and old bit. SEL_XOR
  // gives yes for value 0 with old 1 (position 1) and value 1 with old 0 (position 2), so its
  // table is 6; SEL_AND gives yes only at position 3, so its table is 8.
  RecordFlagWord bit;
  unsigned table = 0; // bit 2 * value + old: the new bit
  // Any state but kStateSelect is taken as the second bit, so this is for the two flag-word states
  // only.
  FlagMerge(int op, int state) : bit(state == kStateSelect ? flag::kSelect1 : flag::kSelect2) {
    for (int value = 0; value < 2; ++value)
      for (int old = 0; old < 2; ++old)
        table |= static_cast<unsigned>(sel_Combine(op, old, value) != 0) << (2 * value + old);
  }
  void Apply(RecordFlagWord &f, bool value) const {
    const unsigned old = (f & bit) != 0;
    const unsigned set = (table >> (2 * static_cast<unsigned>(value) + old)) & 1u;
    f = static_cast<RecordFlagWord>((f & ~bit) | (set ? bit : 0));
  }
};

inline void Merge(int32_t r, unsigned char *bitmap, int op, int state, int value) {
  Merge(*rec_Table(), r, bitmap, op, state, value);
}

// SEL_AND spares the test of records whose state is already clear.
inline bool InRange(const unsigned char *bitmap, int op, int state, int32_t r) {
  if (op != SEL_AND)
    return true;
  return r <= Limit(bitmap) && sel_TestFlag(bitmap, state, r);
}

bool Inside(double x, double y, const GEO_Rect &w) {
  // The comparisons are strict: a point on the window's edge is outside, and a NaN coordinate is
  // outside too.
  return w.xmin < x && x < w.xmax && w.ymin < y && y < w.ymax;
}

// Position of a point number (numeric or alphanumeric); false when it names no point.
bool PointXyz(uint32_t number, double *x, double *y, double *z) {
  int32_t n = static_cast<int32_t>(number & static_cast<uint32_t>(kPointNumberMask));
  int32_t *entry = rec_PointEntry(n);
  if (!entry || *entry <= 0)
    return false;
  RecordBody *b = rec_GetBody(*entry);
  if (!b || b->Type() != POINT)
    return false;
  auto *p = static_cast<PointBody *>(b);
  *x = p->x, *y = p->y, *z = p->z;
  return true;
}

int32_t PointRecord(uint32_t number) {
  int32_t n = static_cast<int32_t>(number & static_cast<uint32_t>(kPointNumberMask));
  int32_t *entry = rec_PointEntry(n);
  return entry && *entry > 0 && rec_GetType(*entry) == POINT ? *entry : 0;
}

// The positions a record is tested at: every listed location; false when it has none that
// the criterion can use.
template <class Test> bool AllPoints(int32_t r, Test &&test) {
  RecordBody *b = rec_GetBody(r);
  double x, y, z;
  if (b->Type() == BL) {
    auto *bl = static_cast<BlBody *>(b);
    uint32_t *pts = bl->Points();
    // One listed point that cannot be found fails the whole record, just as a point that fails the
    // test does.
    for (int i = 0; i < bl->h.count; ++i)
      if (!PointXyz(pts[i], &x, &y, &z) || !test(x, y, z))
        return false;
    return true;
  }
  auto *s = static_cast<SetBody *>(b);
  uint32_t *el = s->Elements();
  for (int i = 0; i < s->h.count; ++i) {
    if (el[i] & (1u << 26))
      continue; // arc centre
    if (!PointXyz(el[i], &x, &y, &z) || !test(x, y, z))
      return false;
  }
  return true;
}

template <class Test> bool AllVertices(int32_t r, Test &&test) {
  int count = dntype_PlineCpCount(r);
  // The curve points are read from index 1 on, so slot 0 stays unused and 260 entries leave room
  // for 259 points.
  std::vector<double> xs(260), ys(260);
  for (int i = 1; i <= count; ++i) {
    int kind = 0, n = 0;
    dntype_PlineGetCpXY(1, r, i, &kind, xs.data(), ys.data(), &n);
    double cx = 0, cy = 0;
    dntype_PlineGetCp(r, i, &cx, &cy);
    // The control point is tested as well as the points along its curve, so a curve lying wholly
    // inside still fails when its control point is outside.
    if (!test(cx, cy))
      return false;
    for (int k = 1; k <= n; ++k)
      if (!test(xs[static_cast<std::size_t>(k)], ys[static_cast<std::size_t>(k)]))
        return false;
  }
  return true;
}

// The merge loop of the attribute criteria.
template <class Chosen>
void AttrCriterion(int mask, bool testVisibility, unsigned char *bitmap, int op, int state,
                   Chosen &&chosen) {
  // The conditions run in order and stop at the first no, so `chosen` sees only records of a
  // wanted kind that passed the others. The merge follows either way: under SEL_COPY a record of
  // an unwanted kind loses its state.
  Kinds k(mask);
  int32_t n = rec_HighWater();
  for (int32_t r = 1; r <= n; ++r) {
    RecordBody *b = rec_GetBody(r);
    if (!b)
      continue;
    bool v = k.Has(b->Type()) && (!testVisibility || AttrVisible(r)) &&
             InRange(bitmap, op, state, r) && chosen(r, b);
    Merge(r, bitmap, op, state, v);
  }
}

double BlockZ(RecordBody *b) { return static_cast<BlockBody *>(b)->values[2]; }

} // namespace

// Takes a snapshot of the layer settings, one yes or no per layer, so that testing many records
// needs no further layer lookups. A layer passes when it is on, selectable if `display` asks for
// it, unlocked if `locked` asks for it, and the isolated one while isolation is on. Later changes
// to the layers are not seen, so an object should serve one operation only.
SelVisibility::SelVisibility(int view, int display, int locked, int on)
    : filter(ViewFilterFlag(view)), requireDisplay(display), excludeLocked(locked), testOn(on),
      activeLinear(active_GetLinear()), elevation(active_GetValue()) {
  if (LayerTable *t = layer_Table()) {
    layerOk.resize(t->entries.size());
    for (std::size_t i = 0; i < t->entries.size(); ++i) {
      uint16_t f = t->entries[i].flags;
      layerOk[i] = (f & layerbit::kOn) && (!display || (f & layerbit::kSelectable)) &&
                   (!locked || !(f & layerbit::kLockMask)) &&
                   (!t->isolateOn || t->isolatedLayer == static_cast<int32_t>(i));
    }
  }
}

// The record must have a body, since its type is read without a test.
bool SelVisibility::Passes(int32_t r) const {
  const RecordTable *t = rec_Table();
  return Passes(*t, r, t->bodies[static_cast<std::size_t>(r)].get());
}

namespace {

// SelVisibility::Passes of a record the filter does not reach (a point or dynaview, or any
// record without the filter): its switch and its layer.
inline bool PassesUnfiltered(const SelVisibility &v, const RecordTable &t, int32_t r,
                             const RecordBody *b) {
  // A record whose layer number is negative or past the snapshot passes; without a layer table the
  // snapshot is empty and layers bar nothing.
  if (v.testOn && !(t.flags[static_cast<std::size_t>(r)] & flag::kOn))
    return false;
  const int layer = b->h.layer;
  return layer < 0 || static_cast<std::size_t>(layer) >= v.layerOk.size() ||
         v.layerOk[static_cast<std::size_t>(layer)];
}

} // namespace

bool SelVisibility::Passes(const RecordTable &table, int32_t r, const RecordBody *b) const {
  const RecordTable *t = &table;
  int type = b->Type();
  if (!filter || type == POINT || type == DYNAVIEW)
    return PassesUnfiltered(*this, table, r, b);
  // The switch is looked at first because it settles the answer without the full filter call.
  if (testOn && !(t->flags[static_cast<std::size_t>(r)] & flag::kOn))
    return false;
  int clip = 0;
  return !rec_IsFilteredOut(testOn ? r : -r, requireDisplay, excludeLocked, filter, elevation,
                            0, activeLinear, 0, &clip);
}

// ---- Text boxes in a view

// The four corners of a text's box; in an exaggerated view recomputed from its
// justification, height, width and angle with the y offsets scaled by the exaggeration.
void sel_TextCorners(int32_t r, int view, double xs[4], double ys[4]) {
  // The plain box is fetched first and is the result in a view that is not exaggerated, or when
  // the record turns out not to be a text.
  dntype_TextBoxCorners(r, xs, ys);
  if (!polyrec_ViewExaggerated(view))
    return;
  auto *t = static_cast<TextBody *>(rec_GetBody(r));
  if (!t || t->Type() != TEXT)
    return;
  int h = 0, v = 0, lines = 0;
  dntype_GetTextJustify(r, &h, &v);
  const char *s = t->h.count ? t->Chars() : "";
  double width = font_StrWidth(s, t->FontIndex(), 0, t->height, &lines) * t->widthRatio;
  dntype_TextBoxAtAngle(t->x, t->y, static_cast<int>(t->word & 0xffu), t->height, width,
                        t->angle, h, v, xs, ys);
  // Only the height above or below the insertion point is stretched. With t->y = 100, a corner at
  // 102 and a scale of 10, the corner moves to 120; x stays as it was.
  double e = view_GetScale(view);
  for (int i = 0; i < 4; ++i)
    ys[i] = t->y + (ys[i] - t->y) * e;
}

// ---- Bitmaps and states

unsigned char *sel_InitFlags() {
  // The block is the size word followed by one byte per record, indexed by record number, with
  // every state clear at first. The stored size is n + 10, so ten records made later still have a
  // byte. The caller owns the result and gives it to sel_FreeFlags; null means that memory ran
  // out.
  int32_t n = rec_HighWater();
  auto *b = static_cast<unsigned char *>(std::calloc(static_cast<std::size_t>(kBitmapHead + n + 14), 1));
  if (!b)
    return nullptr;
  int32_t s = n + 10;
  std::memcpy(b, &s, sizeof s);
  return b;
}

void sel_FreeFlags(unsigned char *bitmap) { std::free(bitmap); }

int32_t sel_BitmapSize(const unsigned char *bitmap) { return bitmap ? SizeOf(bitmap) : 0; }

int sel_Combine(int op, int oldBit, int value) {
  // Both inputs are brought to 0 or 1 first, since the bitwise operators would go wrong on a value
  // such as 2. SEL_NOT inverts the old bit whatever the value is, and an operation not listed
  // gives 0.
  oldBit = oldBit != 0, value = value != 0;
  switch (op) {
  case SEL_AND: return oldBit & value;
  case SEL_OR: return oldBit | value;
  case SEL_XOR: return oldBit ^ value;
  case SEL_COPY: return value;
  case SEL_NOT: return !oldBit;
  default: return 0;
  }
}

int sel_TestFlag(const unsigned char *bitmap, int state, int32_t r) {
  if (!rec_GetBody(r))
    return 0;
  if (state == kStateSelect)
    return (rec_GetFlags(r) & flag::kSelect1) != 0;
  if (state == kStateSelect2)
    return (rec_GetFlags(r) & flag::kSelect2) != 0;
  if (state < 1 || state > 8 || !bitmap || r > SizeOf(bitmap))
    return 0;
  // State s sits at bit s - 1 of the record's byte: record 5 in state 3 is bit 2 of byte 9,
  // counting the four size bytes.
  return (bitmap[kBitmapHead + r] >> (state - 1)) & 1;
}

void sel_SetFlag(int32_t r, unsigned char *bitmap, int op, int state, int value) {
  // With a bitmap its size limits the flag-word states too, so a record past its end is left alone
  // whichever state is asked for.
  if (bitmap && r > SizeOf(bitmap))
    return;
  if (!rec_GetBody(r))
    return;
  if (state == kStateSelect || state == kStateSelect2) {
    RecordFlagWord bit = state == kStateSelect ? flag::kSelect1 : flag::kSelect2;
    RecordFlagWord f = rec_GetFlags(r);
    int v = sel_Combine(op, (f & bit) != 0, value);
    rec_SetFlags(r, static_cast<RecordFlagWord>(v ? (f | bit) : (f & ~bit)));
    return;
  }
  if (state < 1 || state > 8 || !bitmap)
    return;
  unsigned char &byte = bitmap[kBitmapHead + r];
  unsigned char bit = static_cast<unsigned char>(1u << (state - 1));
  int v = sel_Combine(op, (byte & bit) != 0, value);
  byte = static_cast<unsigned char>(v ? (byte | bit) : (byte & ~bit));
}

int sel_FlagOp(unsigned char *bitmap, int op, int source1, int source2, int destination) {
  // SEL_CNT returns how many records have source2 and changes nothing. Every other operation
  // writes the combination of source1 (as the old bit) and source2 (as the value) to the
  // destination and returns 0; SEL_COPY therefore copies source2.
  int32_t n = Limit(bitmap);
  if (op == SEL_CNT) {
    int count = 0;
    if (!bitmap && source2 != kStateSelect && source2 != kStateSelect2)
      return 0;
    if (source2 == kStateSelect || source2 == kStateSelect2) {
      // The flag word alone: one pass without the per-record dispatch, four flag words at a
      // time while none has the bit.
      const RecordTable *t = rec_Table();
      const RecordFlagWord bit = source2 == kStateSelect ? flag::kSelect1 : flag::kSelect2;
      const RecordFlagWord *flags = t->flags.data();
      const RecordBodyPtr *bodies = t->bodies.data();
      // The bit is repeated in each of four 16-bit flag words, so one comparison with 0 dismisses
      // four records. When it hits, the four are looked at singly, and a flag left on a number
      // without a body is not counted.
      const uint64_t bits = bit * 0x0001000100010001ull;
      int32_t r = 1;
      for (; r + 3 <= n; r += 4) {
        uint64_t four = 0;
        std::memcpy(&four, flags + r, sizeof four);
        if (four & bits)
          for (int32_t i = r; i < r + 4; ++i)
            count += (flags[i] & bit) && bodies[i];
      }
      // Handles the up to three records left over when the count is not a multiple of four.
      for (; r <= n; ++r)
        count += (flags[r] & bit) && bodies[r];
      return count;
    }
    for (int32_t r = 1; r <= n; ++r)
      count += sel_TestFlag(bitmap, source2, r);
    return count;
  }
  for (int32_t r = 1; r <= n; ++r) {
    if (!rec_GetBody(r))
      continue;
    sel_SetFlag(r, bitmap, SEL_COPY, destination,
                sel_Combine(op, sel_TestFlag(bitmap, source1, r), sel_TestFlag(bitmap, source2, r)));
  }
  RecordFlagWord clear = destination == kStateSelect    ? flag::kSelect1
                         : destination == kStateSelect2 ? flag::kSelect2
                                                        : 0;
  // Records past the end of the bitmap took no part in the loop, so a flag-word destination is
  // cleared for them; otherwise they would keep an old selection beside the new result.
  if (clear)
    for (int32_t r = n + 1; r <= rec_HighWater(); ++r)
      rec_SetFlags(r, static_cast<RecordFlagWord>(rec_GetFlags(r) & ~clear));
  return 0;
}

// ---- Criteria

void sel_ByRec(int32_t record, unsigned char *bitmap, int op, int state) {
  int32_t n = rec_HighWater();
  // The other records are merged with 0, so SEL_COPY leaves this record as the only one selected,
  // while SEL_OR merely adds it.
  for (int32_t r = 1; r <= n; ++r)
    sel_SetFlag(r, bitmap, op, state, r == record);
}

// Whether every defining point of record r passes `test`: a point's position, a
// line's or set's points, a pline's vertices, a text's or table's corners, a
// dynaview's centre, an insert's base point. `excluded` (the boundary itself) never passes.
template <class Test>
bool WhollyPasses(int32_t r, RecordBody *b, int view, int32_t excluded, Test test) {
  auto all = [&](double x, double y, double) { return test(x, y); };
  double xs[4], ys[4];
  switch (b->Type()) {
  case POINT: return test(static_cast<PointBody *>(b)->x, static_cast<PointBody *>(b)->y);
  // AllPoints finds nothing to object to in an empty list, so a BL without points is turned away
  // by its count.
  case BL: return r != excluded && b->h.count > 0 && AllPoints(r, all);
  case PLINE: return r != excluded && AllVertices(r, test);
  case SET: return r != excluded && AllPoints(r, all);
  case TEXT:
    sel_TextCorners(r, view, xs, ys);
    break;
  case TABLE:
    table_BoxCorners(r, xs, ys);
    break;
  case DYNAVIEW: return test(static_cast<DynaviewBody *>(b)->cx, static_cast<DynaviewBody *>(b)->cy);
  case BLOCK: return test(static_cast<BlockBody *>(b)->values[0], static_cast<BlockBody *>(b)->values[1]);
  default: return false;
  }
  return test(xs[0], ys[0]) && test(xs[1], ys[1]) && test(xs[2], ys[2]) && test(xs[3], ys[3]);
}

void sel_ByWindow(int view, int mask, const GEO_Rect &w, unsigned char *bitmap, int op,
                  int state, int crossing) {
  Kinds k(mask);
  // Asks for a selectable layer and the record's on switch, but does not bar locked layers.
  SelVisibility vis(view, 1, 0, 1);
  int32_t n = rec_HighWater();
  SelPick pick;
  pick.box = w;
  pick.px = (w.xmin + w.xmax) / 2, pick.py = (w.ymin + w.ymax) / 2;
  pick.view = view;
  // Each kind is allowed in the pick because the mask has already been applied through `k` when
  // `hit` runs.
  std::fill(std::begin(pick.kinds), std::end(pick.kinds), 1);
  auto hit = [&](int32_t r) {
    // The pick's limits and result are set afresh for every record, so one test cannot influence
    // the next. The limit is the squared half diagonal: a window of 6 by 8 gives 3 * 3 + 4 * 4 =
    // 25, which reaches the corners.
    double dx = w.xmax - pick.px, dy = w.ymax - pick.py;
    pick.boxDist2 = pick.dist2 = dx * dx + dy * dy;
    pick.record = 0, pick.kind = 0;
    return sel_RecInWindow(pick, r) != 0;
  };
  auto in = [&](double x, double y) { return Inside(x, y, w); };
  RecordTable &t = *rec_Table();
  // The value of record r, whose body b is in hand.
  auto test = [&](int32_t r, RecordBody *b) {
    int type = b->Type();
    // These kinds are not merged at all, so they keep their state even under SEL_COPY, unlike a
    // kind that the mask merely leaves out.
    if (type == ATTRIBUTE || type < POINT || type > BLOCK || type == 6)
      return; // not touched
    bool v = false;
    const int recordView =
        (t.flags[static_cast<std::size_t>(r)] & flag::kViewMask) >> flag::kViewShift;
    if (k.Has(type) && recordView == view &&
        (type == POINT ? PassesUnfiltered(vis, t, r, b) : vis.Passes(t, r, b)) &&
        InRange(bitmap, op, state, r)) {
      if (type == POINT) {
        v = in(static_cast<PointBody *>(b)->x, static_cast<PointBody *>(b)->y);
      } else if (!crossing) {
        v = WhollyPasses(r, b, view, 0, in);
      } else {
        // When crossing counts, touching the window is enough for plines, texts, sets, tables and
        // blocks. The kinds in the default branch must still lie wholly inside.
        switch (type) {
        case PLINE:
        case TEXT:
        case SET: v = hit(r); break;
        case TABLE: {
          double xs[4], ys[4];
          table_BoxCorners(r, xs, ys);
          // A table is taken by a single corner inside or by a hit of the pick.
          v = in(xs[0], ys[0]) || in(xs[1], ys[1]) || in(xs[2], ys[2]) || in(xs[3], ys[3]) || hit(r);
          break;
        }
        case BLOCK: v = WhollyPasses(r, b, view, 0, in) || hit(r); break;
        default: v = WhollyPasses(r, b, view, 0, in); break;
        }
      }
    }
    Merge(t, r, bitmap, op, state, v);
  };

  RecordPlan &plan = t.plan;
  const uint64_t changes = rec_Changes();
  // The stored positions serve only while the change count and the number of records are those
  // they were made for; otherwise the walk over the bodies further down does the work.
  if (plan.Holds(changes, n)) {
    // A point outside the window is not selected whatever the other tests say (they have no
    // effects), so its body is only read when it lies inside.
    const RecordPlanXy *at = plan.at.data();
    RecordFlagWord *flags = t.flags.data();
    const bool inWord = state == kStateSelect || state == kStateSelect2;
    // For a bitmap state the object is never applied, so kStateSelect only gives it something
    // valid to be built from.
    const FlagMerge merge(op, inWord ? state : kStateSelect);
    const int32_t merged = bitmap ? SizeOf(bitmap) : n; // records beyond keep their state
    constexpr int32_t kAhead = 16; // the header of a body inside is asked for this far ahead
    for (int32_t r = 1; r <= n; ++r) {
      if (r + kAhead <= n && in(at[r + kAhead].x, at[r + kAhead].y))
        if (const RecordBody *b = t.bodies[static_cast<std::size_t>(r + kAhead)].get())
          rec_Prefetch(b);
      const RecordPlanXy p = at[r];
      // NaN marks a number whose position says nothing, so the body decides through `test`; a
      // number without a body is passed over.
      if (std::isnan(p.x)) { // no point here, or a point that no window holds
        if (RecordBody *b = t.bodies[static_cast<std::size_t>(r)].get())
          test(r, b);
        continue;
      }
      const RecordFlagWord f = flags[r];
      bool v = false;
      if (in(p.x, p.y) && k.point && ((f & flag::kViewMask) >> flag::kViewShift) == view) {
        RecordBody *b = t.bodies[static_cast<std::size_t>(r)].get();
        if (!b)
          continue;
        // A body that is not a point goes through the full test, which also does its own merge,
        // hence the continue.
        if (b->Type() != POINT) { // its header is at hand with its layer
          test(r, b);
          continue;
        }
        // A point outside the window arrives at the merge with v still false, so SEL_COPY clears
        // it and SEL_NOT inverts it as in the slower walk.
        v = PassesUnfiltered(vis, t, r, b) && InRange(bitmap, op, state, r);
      }
      if (!inWord)
        Merge(t, r, bitmap, op, state, v);
      else if (r <= merged)
        merge.Apply(flags[r], v);
    }
    return;
  }

  // The walk over the bodies, making the plan as it goes when the last walk saw no change.
  const uint64_t placed = plan.placed;
  // Positions are stored only if an earlier walk noted the same two counters. A single search, or
  // searches with edits between them, therefore do not pay for filling the array.
  bool making = plan.asked && plan.askedChanges == changes && plan.askedPlaced == placed;
  plan.asked = true;
  plan.askedChanges = changes;
  plan.askedPlaced = placed;
  if (making) {
    try {
      // The old plan is declared void before its array is touched, so a half-filled one is never
      // used. If memory runs out, the search goes on without making a plan.
      plan.made = false;
      // One slot more than there are records, because record numbers start at 1.
      plan.at.resize(static_cast<std::size_t>(n) + 1);
    } catch (const std::bad_alloc &) {
      making = false;
    }
  }
  constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
  for (int32_t r = 1; r <= n; ++r) {
    rec_PrefetchAhead(t, r);
    RecordBody *b = t.bodies[static_cast<std::size_t>(r)].get();
    if (making) {
      const bool point = b && b->Type() == POINT;
      plan.at[static_cast<std::size_t>(r)] =
          point ? RecordPlanXy{static_cast<PointBody *>(b)->x, static_cast<PointBody *>(b)->y}
                : RecordPlanXy{kNone, kNone};
    }
    if (b)
      test(r, b);
  }
  // Made only when nothing changed on the way.
  if (making && rec_Changes() == changes && plan.placed == placed && &t == rec_Table()) {
    plan.made = true;
    plan.records = n;
    plan.changes = changes;
    plan.placedThen = placed;
  }
}

void sel_ByModIntent(unsigned char *bitmap, int op, int state) {
  int32_t n = rec_HighWater();
  for (int32_t r = 1; r <= n; ++r) {
    RecordBody *b = rec_GetBody(r);
    if (!b)
      continue;
    // Takes every record that is not an attribute and not on a locked layer, with no mask and no
    // visibility test.
    bool v = b->Type() != ATTRIBUTE && InRange(bitmap, op, state, r) && !rec_OnLockedLayerEx(r, 0);
    Merge(r, bitmap, op, state, v);
  }
}

// The SELECT bit of the view, and only for records that the view shows.
void sel_ByPrevious(int view, unsigned char *bitmap, int op, int state) {
  SelVisibility vis(view, 1, 0, 1);
  int32_t n = rec_HighWater();
  for (int32_t r = 1; r <= n; ++r) {
    if (!rec_GetBody(r))
      continue;
    // The flag is read before the merge of the same record, so this works even when the
    // destination is that very bit.
    bool v = (rec_GetFlags(r) & flag::kSelect1) && GeoVisible(vis, r, view);
    Merge(r, bitmap, op, state, v);
  }
}

void sel_ByDistanceToLine(int mask, int32_t line, double distance, unsigned char *bitmap,
                          int op, int state) {
  Wendrel w{};
  int32_t error = 0;
  polyrec_WendrelFromRec(line, &w, &error);
  // When the line gives no Wendrel the call ends before any merge, so every state stays as it was,
  // even under SEL_COPY.
  if (error || !w.first) {
    WDRL_DeleteWendrel(&w);
    return;
  }
  Kinds k(mask);
  int view = ViewOf(line);
  SelVisibility vis(view, 1, 0, 1);
  auto near = [&](double x, double y) {
    GEO_Point p{x, y};
    WendrelNode *node = nullptr;
    double t = 0, station = 0, offset = 0;
    GEO_Point3d foot{};
    // The offset carries a sign for the side of the line, so its size is compared; a point exactly
    // at the distance counts. A position that cannot be located on the line fails.
    return WDRL_LocatePointWendrel(&w, &p, &node, &t, &foot, &station, &offset) == 1 &&
           std::fabs(offset) <= distance;
  };
  int32_t n = rec_HighWater();
  for (int32_t r = 1; r <= n; ++r) {
    RecordBody *b = rec_GetBody(r);
    if (!b)
      continue;
    int type = b->Type();
    // BL records are passed over here and keep their state. The line itself is merged but never
    // passes, since it is given as the excluded record.
    if (type == BL || type == ATTRIBUTE || type < POINT || type > BLOCK || type == 6)
      continue;
    bool v = false;
    if (k.Has(type) && GeoVisible(vis, r, view) && InRange(bitmap, op, state, r)) {
      v = WhollyPasses(r, b, view, line, near);
    }
    Merge(r, bitmap, op, state, v);
  }
  WDRL_DeleteWendrel(&w);
}

void sel_ByOfLine(int32_t line, unsigned char *bitmap, int op, int state) {
  RecordBody *b = rec_GetBody(line);
  if (!b || (b->Type() != BL && b->Type() != SET))
    return;
  std::vector<int32_t> points;
  uint32_t *words = b->Type() == BL ? static_cast<BlBody *>(b)->Points()
                                    : static_cast<SetBody *>(b)->Elements();
  // Entries that lead to no point record are dropped. A set's arc centres are points as well, so
  // they are included.
  for (int i = 0; i < b->h.count; ++i)
    if (int32_t p = PointRecord(words[i]))
      points.push_back(p);
  // Without a bitmap there is no scratch state to gather in, so only the line's points are merged
  // and other records keep their state.
  if (!bitmap) {
    for (int32_t p : points)
      sel_SetFlag(p, bitmap, op, state, 1);
    return;
  }
  // State 8 is overwritten here, so a caller must not keep a selection of its own in it.
  constexpr int kScratch = 8;
  sel_FlagOp(bitmap, SEL_COPY, 10, 10, kScratch);
  // Gathering first makes the final merge touch each record once. A closed set lists its first
  // point twice; under SEL_XOR two direct merges would cancel out, while the scratch bit is simply
  // set twice.
  for (int32_t p : points)
    sel_SetFlag(p, bitmap, SEL_COPY, kScratch, 1);
  sel_FlagOp(bitmap, op, state, kScratch, state);
}

void sel_InsideTest(int mask, Wendrel *boundary, int view, int32_t excluded,
                    unsigned char *bitmap, int op, int state) {
  Kinds k(mask);
  SelVisibility vis(view, 1, 0, 1);
  // The boundary stays the caller's: it is only tested against here, and the two callers in this
  // unit delete it after the call.
  auto in = [&](double x, double y) {
    GEO_Point p{x, y};
    return WDRL_PointInWendrel(boundary, &p) == 1;
  };
  int32_t n = rec_HighWater();
  for (int32_t r = 1; r <= n; ++r) {
    RecordBody *b = rec_GetBody(r);
    if (!b)
      continue;
    int type = b->Type();
    bool v = false;
    if (k.Has(type) && GeoVisible(vis, r, view) && InRange(bitmap, op, state, r)) {
      v = WhollyPasses(r, b, view, excluded, in);
    }
    Merge(r, bitmap, op, state, v);
  }
}

void sel_ByInsideRec(int32_t boundary, int mask, unsigned char *bitmap, int op, int state) {
  if (!rec_GetBody(boundary))
    return;
  Wendrel w{};
  int32_t error = 0;
  polyrec_WendrelFromRec(boundary, &w, &error);
  // The search runs in the boundary's own view, and the boundary is passed as excluded so that it
  // does not select itself.
  if (!error && w.first)
    sel_InsideTest(mask, &w, ViewOf(boundary), boundary, bitmap, op, state);
  WDRL_DeleteWendrel(&w);
}

void sel_ByInsideCircle(double x, double y, double radius, int view, int mask,
                        unsigned char *bitmap, int op, int state) {
  Wendrel w{};
  WDRL_InitializeWendrel(&w);
  // A full circle from the top round to the top.
  GEO_Point3d top{x, y + radius, kNullCoord}, centre{x, y, kNullCoord};
  int error = 0;
  WDRL_AddArcSegmentWendrel(&w, -1, 0, 0, 0, &top, &centre, &top, &radius, &error);
  if (!error && w.first)
    sel_InsideTest(mask, &w, view, 0, bitmap, op, state);
  WDRL_DeleteWendrel(&w);
}

void sel_ByName(char *pattern, int mask, unsigned char *bitmap, int op, int state) {
  if (!pattern || !*pattern)
    return;
  // The escapes are decoded in the caller's buffer, so the pattern is changed on return.
  dntype_DecodeTextEscapes(pattern);
  std::string text;
  AttrCriterion(mask, true, bitmap, op, state, [&](int32_t, RecordBody *b) {
    if (b->Type() == TEXT) {
      text = b->h.count ? static_cast<TextBody *>(b)->Chars() : "";
    } else if (b->Type() == BLOCK) {
      text = b->name; // the block name stored in the insert
    } else {
      text = b->name;
    }
    // A record with an empty name or text never matches, not even a pattern that would accept
    // anything.
    return !text.empty() && str_WildcardMatch(pattern, text.c_str());
  });
}

void sel_ByColor(int colour, int mask, unsigned char *bitmap, int op, int state) {
  AttrCriterion(mask, true, bitmap, op, state, [&](int32_t r, RecordBody *b) {
    // Compares the pen worked out from the record's colour and layer, not the stored colour number
    // by itself.
    return modules_RecordPen(0, 0, r, 0, b->h.colour, b->h.layer, -11111) == colour;
  });
}

void sel_ByRefer(int32_t record, int mask, unsigned char *bitmap, int op, int state) {
  AttrCriterion(mask, true, bitmap, op, state, [&](int32_t, RecordBody *b) {
    int t = b->Type();
    // The link word holds more than the number, so the mask is applied before comparing; records
    // of other kinds never refer to anything here.
    return (t == BL || t == PLINE || t == TEXT || t == SET || t == BLOCK) &&
           static_cast<int32_t>(b->h.link & kLinkNumberMask) == record;
  });
}

void sel_ByGroup(int group, int mask, unsigned char *bitmap, int op, int state) {
  AttrCriterion(mask, true, bitmap, op, state,
                [&](int32_t, RecordBody *b) { return b->h.group == group; });
}

void sel_ByAttrIndex(int definition, int mask, unsigned char *bitmap, int op, int state) {
  AttrCriterion(mask, true, bitmap, op, state, [&](int32_t r, RecordBody *) {
    return attrib_RecHasAttribute(definition, r) != 0;
  });
}

void sel_ByLinetype(int linetype, int mask, unsigned char *bitmap, int op, int state) {
  AttrCriterion(mask, true, bitmap, op, state, [&](int32_t, RecordBody *b) {
    return (b->Type() == PLINE || b->Type() == SET) && b->h.linetype == linetype;
  });
}

int sel_CompareValues(int comparison, double z, double low, double high) {
  // These are the codes sel_ByElevation makes from its condition. Code 5 includes both bounds, the
  // high value matters to it alone, and an unknown code matches nothing.
  switch (comparison) {
  case 0: return z == low;
  case 1: return z != low;
  case 2: return z < low;
  case 3: return z > low;
  case 4: return z <= low;
  case 5: return low <= z && z <= high;
  default: return 0;
  }
}

void sel_ByElevation(char *condition, int mask, unsigned char *bitmap, int op, int state) {
  if (!condition || !*condition)
    return;
  int comparison = 0; // equal
  bool star = false;
  // Operators are blanked out in the caller's buffer and the last one found wins. "<100" becomes "
  // 100" with comparison 2, and "100,105" becomes "100 105" with comparison 5, ready for the
  // number scan.
  for (char *c = condition; *c; ++c) {
    switch (*c) {
    case '!': comparison = 1, *c = ' '; break;
    case '<': comparison = 2, *c = ' '; break;
    case '>': comparison = 3, *c = ' '; break;
    case ',': comparison = 5, *c = ' '; break;
    case '*': star = true; break;
    default: break;
    }
  }
  str_Trim(condition);
  // The missing bounds are expanded in a copy of our own: the caller's buffer may be short.
  char unset[32];
  std::snprintf(unset, sizeof unset, "%E", -9.99e7);
  std::string text = condition;
  // At most two stars are replaced, one for each bound that can be read.
  for (int i = 0; i < 2; ++i) {
    std::size_t at = text.find('*');
    if (at == std::string::npos)
      break;
    text.replace(at, 1, unset);
  }
  double low = 0, high = 0;
  int read = std::sscanf(text.c_str(), "%lf %lf", &low, &high);
  if (read < 1)
    return;
  // Two numbers always mean a range, whatever operator was written. A star alone reads as -9.99e7
  // and turns equality into "at or below", so that it finds every elevation down there and not
  // just that exact value.
  if (read == 2)
    comparison = 5;
  else if (star && comparison == 0 && low == -9.99e7)
    comparison = 4;
  auto ok = [&](double z) { return sel_CompareValues(comparison, z, low, high) != 0; };
  AttrCriterion(mask, true, bitmap, op, state, [&](int32_t r, RecordBody *b) {
    switch (b->Type()) {
    case POINT: return ok(static_cast<PointBody *>(b)->z);
    case PLINE: return ok(static_cast<PlineBody *>(b)->elevation);
    case TEXT: return ok(static_cast<TextBody *>(b)->z);
    case BLOCK: return ok(BlockZ(b));
    case BL:
    // Every listed point has to meet the condition; arc centres of a set are left out by
    // AllPoints.
    case SET: return AllPoints(r, [&](double, double, double z) { return ok(z); });
    default: return false;
    }
  });
}

void sel_ByLayer(char *pattern, int mask, unsigned char *bitmap, int op, int state) {
  if (!pattern || !*pattern)
    return;
  // The pattern is put into capitals in the caller's buffer before the layers are marked by it.
  for (char *c = pattern; *c; ++c)
    *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  int32_t count = 0;
  layer_MarkByFilter(pattern, &count);
  LayerTable *t = layer_Table();
  // A mask with all twelve low bits set skips the visibility test, so records that are off or
  // hidden are then chosen by layer too.
  AttrCriterion(mask, (mask & 0xFFF) != 0xFFF, bitmap, op, state, [&](int32_t, RecordBody *b) {
    return t && layer_IsValid(b->h.layer) &&
           (t->entries[static_cast<std::size_t>(b->h.layer)].flags & layerbit::kMarked);
  });
}

void sel_ByView(int view, int mask, unsigned char *bitmap, int op, int state) {
  AttrCriterion(mask, true, bitmap, op, state,
                [&](int32_t r, RecordBody *) { return ViewOf(r) == view; });
}

void sel_ByType(int type, unsigned char *bitmap, int op, int state) {
  int32_t n = rec_HighWater();
  for (int32_t r = 1; r <= n; ++r) {
    RecordBody *b = rec_GetBody(r);
    if (!b)
      continue;
    // There is no kind mask here, so kinds that Kinds::Has refuses can be asked for by their type
    // as well.
    bool v = b->Type() == type && AttrVisible(r) && InRange(bitmap, op, state, r);
    Merge(r, bitmap, op, state, v);
  }
}

void sel_ByPointRange(int32_t first, int32_t last, unsigned char *bitmap, int op, int state) {
  int32_t n = rec_HighWater();
  for (int32_t r = 1; r <= n; ++r) {
    RecordBody *b = rec_GetBody(r);
    if (!b)
      continue;
    bool v = false;
    if (b->Type() == POINT && InRange(bitmap, op, state, r)) {
      int32_t number = static_cast<int32_t>(static_cast<PointBody *>(b)->number &
                                            static_cast<uint32_t>(kPointNumberMask));
      // Both ends belong to the range, and a first number above the last matches nothing.
      // Visibility is not tested.
      v = first <= number && number <= last;
    }
    Merge(r, bitmap, op, state, v);
  }
}

void sel_ByInsideConvexPolyhedron(int count, const double *v, unsigned char *bitmap, int op,
                                  int state) {
  // Each face is three corners of three doubles, so `count` is the number of corners and must be a
  // multiple of 3; otherwise nothing is merged.
  if (count <= 0 || count % 3 != 0 || !v)
    return;
  int32_t n = rec_HighWater();
  for (int32_t r = 1; r <= n; ++r) {
    RecordBody *b = rec_GetBody(r);
    if (!b)
      continue;
    bool inside = false;
    if (b->Type() == POINT && InRange(bitmap, op, state, r)) {
      auto *p = static_cast<PointBody *>(b);
      inside = true;
      for (int f = 0; f + 2 < count && inside; f += 3) {
        const double *a = v + 3 * f, *b1 = v + 3 * (f + 1), *c = v + 3 * (f + 2);
        double ux = b1[0] - a[0], uy = b1[1] - a[1], uz = b1[2] - a[2];
        double wx = c[0] - a[0], wy = c[1] - a[1], wz = c[2] - a[2];
        // The normal is the cross product of two edges, and a point is inside when it lies on or
        // behind every face, so the corners must run such that normals point outwards. For 0,0,0
        // then 1,0,0 then 0,1,0 the normal is 0,0,1 and points with z up to 0 pass. The loop stops
        // at the first face that fails.
        double nx = uy * wz - uz * wy, ny = uz * wx - ux * wz, nz = ux * wy - uy * wx;
        inside = nx * (p->x - a[0]) + ny * (p->y - a[1]) + nz * (p->z - a[2]) <= 0;
      }
    }
    Merge(r, bitmap, op, state, inside);
  }
}

// ---- Next selected record

int sel_Search4Select(const unsigned char *bitmap, int state, int32_t start, int forward,
                      int32_t *record) {
  *record = 0;
  int32_t n = Limit(bitmap);
  // The start record is itself a candidate, so to go on from a hit the caller passes the next
  // number. A start outside the range gives -1 with *record at 0.
  if (start < 1 || start > n)
    return -1;
  // The end is one past the last record to visit, n + 1 going up and 0 going down, which lets one
  // loop serve both directions.
  int32_t step = forward ? 1 : -1, end = forward ? n + 1 : 0;
  for (int32_t r = start; r != end; r += step) {
    if (rec_GetBody(r) && sel_TestFlag(bitmap, state, r)) {
      *record = r;
      return 0;
    }
  }
  return -1;
}
