// Set records: creation, inserting, appending, deleting and reversing elements, the segment
// and arc queries, the point-in-set test and the terrain-model segment tests.
#include "core/records/attrib.h"
#include "core/records/sets.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/records/curve_records.h"
#include "core/records/views.h"
#include "core/file/dn_db.h"
#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/runtime/settings_groups.h"
#include "core/runtime/undo.h"
#include "fenlow.h"

using namespace corvex;
using namespace corvex::curves;

namespace {

// Turns a signed element value into a point number. A curve element is held as a negative value,
// so 17 and -17 both give 17.
int32_t Magnitude(int32_t v) { return v < 0 ? -v : v; }

// Value of element i (1-based); 0 outside the set.
int32_t ValueAt(SetBody *st, int i) {
  if (i < 1 || i > st->h.count)
    return 0;
  return dntype_SetElemValue(st->Elements()[i - 1]);
}

// Positions past either end answer false, so the span and arc code can ask about i + 1 or curvePos
// + 1 without a range check of its own.
bool IsCurveAt(SetBody *st, int i) {
  return i >= 1 && i <= st->h.count && (st->Elements()[i - 1] & kElemCurveBit) != 0;
}

int ViewBits(int32_t record) { return (rec_GetFlags(record) & flag::kViewMask) >> flag::kViewShift; }

int32_t PointRecord(int32_t p) {
  int32_t *entry = rec_PointEntry(p);
  return entry ? *entry : 0;
}

// A joint of two neighbouring values is refused when both name the same point and one is
// plain, or when they name different points and both are curve elements.
bool JointRefused(int32_t a, int32_t b) {
  // With the same point on both sides only a doubled curve element passes: -5 -5 is accepted,
  // while 5 5 and 5 -5 are refused.
  if (Magnitude(a) == Magnitude(b))
    return a > 0 || b > 0;
  // -5 -7 is refused because a segment has a single centre; 5 -7 and -5 7 pass.
  return a < 0 && b < 0;
}

void PointXyz(int32_t p, double out[3]) {
  out[0] = out[1] = out[2] = 0;
  dntype_PtGetXyz(p, &out[0], &out[1], &out[2]);
}

// A set on its points' layer may be a breakline of the layer's model: a change to elements
// first..last makes the model due to be linked again.
void StaleModelOfStretch(SetBody *st, int first, int last) {
  const int layer = st->h.layer;
  for (int i = first; i <= last; ++i) {
    int32_t p = Magnitude(ValueAt(st, i));
    if (dntype_PtExists(p) && dntype_PtGetLayer(p) == layer)
      dntype_PtStaleDtm(p);
  }
}

} // namespace

// Gives the signed form used by the code here: the masked point number, negated when the curve bit
// is set.
int32_t dntype_SetElemValue(uint32_t word) {
  auto p = static_cast<int32_t>(word & static_cast<uint32_t>(kPointNumberMask));
  return (word & kElemCurveBit) ? -p : p;
}

// ---- Creating

int32_t dntype_NewSetRec(int layer, int count, int32_t *points, int32_t *error) {
  if (count <= 0 || !points)
    return 0;
  // Points beyond the limit are cut off without an error.
  count = std::min(count, kMaxSetElements);
  int32_t r = NewRecord(SET, layer, error);
  if (!r)
    return 0;
  int32_t e = 0;
  if (SetOf(r))
    field::kSetDesign.Set(SetOf(r)->h.presence, static_cast<uint32_t>(settings_GetDesignType() & 3));
  points[0] = Magnitude(points[0]); // a set cannot start with a curve element
  // The insertion does the checking. It can refuse a point by returning 0 without a code, so
  // success is read from the element count below and not from e alone.
  dntype_SetInsertPts(1, r, 1, count, points, &e);
  if (dntype_SetCount(r) > 0) {
    if (e) {
      SetError(error, e);
      return 0;
    }
    return r;
  }
  // The empty record is removed. An error from that removal is kept apart, so the caller gets the
  // reason for the failed insertion, or 37 when it gave none.
  int32_t ignored = 0;
  rec_MarkDeleted(r, &ignored);
  SetError(error, e ? e : 37);
  return 0;
}

int dntype_SetCount(int32_t record) {
  SetBody *st = SetOf(record);
  return st ? st->h.count : 0;
}

int dntype_IsSetClosed(int32_t record) {
  SetBody *st = SetOf(record);
  if (!st || st->h.count < 2)
    return 0;
  // The signed values are compared: 4 9 4 is closed, 4 9 is open.
  return ValueAt(st, 1) == ValueAt(st, st->h.count) ? 1 : 0;
}

// ---- Inserting and deleting

int dntype_SetInsertPts(int /*draw*/, int32_t record, int position, int count, const int32_t *values,
                        int32_t *error) {
  // Inserts before the 1-based position and returns the new element count, or 0 when nothing was
  // inserted. The size limit and a failed resize set an error; a refused value or joint gives 0
  // without one.
  SetBody *st = SetOf(record);
  if (!st || count <= 0 || !values)
    return 0;
  const int n = st->h.count;
  if (count + n > kMaxSetElements) {
    SetError(error, 28);
    return 0;
  }
  // Positions out of range go to the nearer end. n + 1 means behind the last element, which
  // dntype_SetAppendPt relies on.
  position = std::clamp(position, 1, n + 1);
  const int setView = ViewBits(record);
  const int setLayer = st->h.layer;
  // Every value is checked before anything changes.
  int32_t previous = ValueAt(st, position - 1);
  // p has lost its sign while previous keeps it. After 5, both 5 and -5 are refused; after -5
  // another -5 passes, which is how a doubled centre gets in. At position 1 previous starts as 0,
  // so the first value has no neighbour to clash with.
  for (int k = 0; k < count; ++k) {
    int32_t p = Magnitude(values[k]);
    if (!dntype_PtExists(p) || previous == p || ViewBits(PointRecord(p)) != setView)
      return 0;
    previous = values[k];
  }
  if (position > 1 && JointRefused(ValueAt(st, position - 1), values[0]))
    return 0;
  // The joint behind the new values exists only when an element follows them; an append skips this
  // test.
  if (position <= n && JointRefused(values[count - 1], ValueAt(st, position)))
    return 0;
  // A set on the point's layer may be a breakline: the layer's model is due to be linked
  // again (its rings stay as they are).
  for (int k = 0; k < count; ++k) {
    int32_t p = Magnitude(values[k]);
    if (dntype_PtGetLayer(p) == setLayer)
      dntype_PtStaleDtm(p);
  }
  int32_t e = 0;
  // The resize may replace the body, so from here on the elements are reached through nb and no
  // longer through st.
  auto *nb = static_cast<SetBody *>(rec_Modify(record, 64, n + count, &e));
  if (!nb) {
    SetError(error, e ? e : 1);
    return 0;
  }
  uint32_t *elems = nb->Elements();
  // Opens the gap. With n = 5, position 3 and count 2, elements 3..5 move to 5..7. Source and
  // target overlap, so the copy must start at the far end. The styles move by the same amount to
  // stay parallel to the elements.
  std::copy_backward(elems + position - 1, elems + n, elems + n + count);
  std::copy_backward(nb->styles.begin() + position - 1, nb->styles.begin() + n,
                     nb->styles.begin() + n + count);
  for (int k = 0; k < count; ++k) {
    int32_t v = values[k];
    // The sign goes into the curve bit, where dntype_SetElemValue finds it again.
    uint32_t word = static_cast<uint32_t>(Magnitude(v)) & static_cast<uint32_t>(kPointNumberMask);
    if (v < 0)
      word |= kElemCurveBit;
    word |= kElemInsertedBit;
    elems[position - 1 + k] = word;
    nb->styles[static_cast<std::size_t>(position - 1 + k)] = 0;
  }
  {
    int32_t rowError = 0; // rows follow the elements; a record without rows has none to move
    attrib_ShiftTableRows(record, 1, position, count, &rowError);
  }
  return nb->h.count;
}

// Hands over a position past the limit, which the insertion clamps to the end. The same checks and
// return value apply; a negative value appends a curve element.
int dntype_SetAppendPt(int32_t record, int32_t value, int32_t *error) {
  return dntype_SetInsertPts(1, record, kMaxSetElements + 1, 1, &value, error);
}

// Deletes first..last and returns 0, or -1 on failure. The bounds may come in either order and are
// clamped, so 0..99 on six elements means 1..6.
int dntype_SetDeletePts(int32_t record, int first, int last, int32_t *error) {
  SetBody *st = SetOf(record);
  if (!st)
    return -1;
  const int n = st->h.count;
  if (n == 0)
    return 0;
  first = std::clamp(first, 1, n);
  last = std::clamp(last, 1, n);
  if (first > last)
    std::swap(first, last);
  // An arc never loses its ends.
  while (first > 1 && IsCurveAt(st, first - 1))
    --first;
  // In 4 -9 7, deleting element 1 takes the -9 with it and leaves 7, so the set does not start
  // with a curve element.
  while (last < n && IsCurveAt(st, last + 1))
    ++last;
  // The removed stretch is kept so that a failed shrink can put it back.
  std::vector<uint32_t> keptElems;
  std::vector<uint8_t> keptStyles;
  // Both copies are made before the record is touched, so running out of memory here leaves the
  // set as it was.
  try {
    keptElems.assign(st->Elements() + first - 1, st->Elements() + last);
    keptStyles.assign(st->styles.begin() + first - 1, st->styles.begin() + last);
  } catch (const std::bad_alloc &) {
    SetError(error, 1);
    return -1;
  }
  undo_SaveBefore(record);
  StaleModelOfStretch(SetOf(record), first, last);
  st = SetOf(record);
  const int removed = last - first + 1;
  uint32_t *e = st->Elements();
  // The tail moves down while the record still has its full length, because the shrink cuts from
  // the end. With n = 6 and stretch 2..3, elements 4..6 move to 2..4 and the record is then cut to
  // 4.
  std::copy(e + last, e + n, e + first - 1);
  std::copy(st->styles.begin() + last, st->styles.begin() + n, st->styles.begin() + first - 1);
  int32_t err = 0;
  if (!rec_Modify(record, 64, n - removed, &err)) {
    // The record is as it was before the shift: move the tail back and restore the stretch.
    st = SetOf(record);
    e = st->Elements();
    // Reverses the shift in the same example: 2..4 go back to 4..6, starting from the end because
    // the ranges overlap, and then the kept 2..3 are written into the gap.
    std::copy_backward(e + first - 1, e + n - removed, e + n);
    std::copy_backward(st->styles.begin() + first - 1, st->styles.begin() + n - removed,
                       st->styles.begin() + n);
    std::copy(keptElems.begin(), keptElems.end(), e + first - 1);
    std::copy(keptStyles.begin(), keptStyles.end(), st->styles.begin() + first - 1);
    SetError(error, err ? err : 1);
    return -1;
  }
  {
    int32_t rowError = 0; // rows follow the elements; a record without rows has none to move
    attrib_ShiftTableRows(record, 0, first, removed, &rowError);
  }
  return 0;
}

// Reverses the stretch in place and returns the element count. A bound out of range falls back to
// its end of the set, so 0, 0 reverses the whole set.
int dntype_SetReverseElems(int32_t record, int first, int last) {
  SetBody *st = SetOf(record);
  if (!st)
    return 0;
  const int n = st->h.count;
  if (first < 1 || first > n)
    first = 1;
  if (last < 1 || last > n)
    last = n;
  if (first > last)
    std::swap(first, last);
  if (n > 1) {
    undo_SaveBefore(record);
    StaleModelOfStretch(SetOf(record), first, last);
    st = SetOf(record);
    uint32_t *e = st->Elements();
    constexpr uint32_t kValueBits = static_cast<uint32_t>(kPointNumberMask) | kElemCurveBit;
    // Only the point number and the curve bit change places; the other bits of a word, and its
    // style, stay at their position. 3 -8 5 becomes 5 -8 3.
    for (int i = first - 1, j = last - 1; i < j; ++i, --j) {
      uint32_t a = e[i] & kValueBits, b = e[j] & kValueBits;
      e[i] = (e[i] & ~kValueBits) | b;
      e[j] = (e[j] & ~kValueBits) | a;
    }
    dn_db_MarkDirty();
  }
  return st->h.count;
}

// ---- Segments and arcs

int dntype_GetSetSegment(int32_t record, int i, int32_t *point, int32_t *next, int32_t *centre) {
  // Returns 0 for a complete segment and 1 otherwise, when some outputs may already be written.
  // centre is left alone for a straight segment, so a caller must preset it to tell a line from an
  // arc.
  SetBody *st = SetOf(record);
  if (!st || i < 1 || i > st->h.count)
    return 1;
  *point = ValueAt(st, i);
  const int n = st->h.count;
  if (i + 1 > n)
    return 1;
  if (!IsCurveAt(st, i + 1)) {
    *next = ValueAt(st, i + 1);
    return 0;
  }
  *centre = Magnitude(ValueAt(st, i + 1));
  if (i + 2 > n)
    return 1;
  // A doubled curve element, as in 4 -9 -9 7, gives next 7 and centre -9; a single one gives
  // centre 9.
  if (!IsCurveAt(st, i + 2)) {
    *next = ValueAt(st, i + 2);
    return 0;
  }
  *centre = -*centre; // the long way round
  if (i + 3 > n)
    return 1;
  *next = ValueAt(st, i + 3);
  return 0;
}

int dntype_GetSetArcSpan(int32_t record, int i, int *curvePos, int *endPos) {
  SetBody *st = SetOf(record);
  *curvePos = 0;
  *endPos = i;
  if (!st || i < 1 || i > st->h.count || IsCurveAt(st, i))
    return 0;
  const int n = st->h.count;
  if (IsCurveAt(st, i + 1))
    *curvePos = i + 1;
  // Steps over the curve elements to the end of the span: 4 -9 -9 7 from i = 1 gives curvePos 2
  // and endPos 4. At the last element end starts at n + 1 and is cut back to i, which the endPos >
  // i test then turns down.
  int end = i + 1;
  while (end < n && IsCurveAt(st, end))
    ++end;
  *endPos = std::min(end, n);
  bool ok = dntype_PtExists(ValueAt(st, i)) && dntype_PtExists(ValueAt(st, *endPos)) && *endPos > i;
  if (*curvePos)
    ok = ok && dntype_PtExists(Magnitude(ValueAt(st, *curvePos)));
  return ok ? 1 : 0;
}

int dntype_GetSetArcPoints(int32_t record, int i, int *side, double start[3], double centre[3],
                           double end[3]) {
  // A straight span returns 1 with side 0 and centre unwritten, so side must be read before centre
  // is used.
  int curvePos = 0, endPos = 0;
  *side = 0;
  if (!dntype_GetSetArcSpan(record, i, &curvePos, &endPos))
    return 0;
  SetBody *st = SetOf(record);
  PointXyz(ValueAt(st, i), start);
  PointXyz(ValueAt(st, endPos), end);
  if (!curvePos)
    return 1;
  PointXyz(Magnitude(ValueAt(st, curvePos)), centre);
  const bool twice = IsCurveAt(st, curvePos + 1);
  GEO_Point s{start[0], start[1]}, c{centre[0], centre[1]}, e{end[0], end[1]};
  double d2 = 0;
  int sd = 0;
  // For the short way the centre is tested against the chord. For the long way the end is tested
  // against the line from start to centre, which gives the opposite side. A half circle puts the
  // three points on one line, and then the default below decides.
  if (twice)
    GEO_Distance2ToLine(&s, &c, &e, &d2, &sd);
  else
    GEO_Distance2ToLine(&s, &e, &c, &d2, &sd);
  *side = sd != 0 ? sd : (twice ? -1 : 1);
  return 1;
}

// ---- Point in set

int dntype_PointInSet(int32_t record, double x, double y) {
  SetBody *st = SetOf(record);
  if (!st || st->h.count < 3)
    return 0;
  const int n = st->h.count;
  const bool closed = dntype_IsSetClosed(record) != 0;
  const ProjectSettings *settings = settings_Get();
  const double chords = settings ? settings->display.arcChords : 0;

  std::vector<int32_t> walk;
  if (closed) {
    for (int i = 1; i <= n; ++i)
      walk.push_back(ValueAt(st, i));
  } else {
    // An open set is closed by a straight edge: the walk begins with its last plain element, so 1
    // 2 3 is walked as 3 1 2 3.
    int last = n;
    while (last > 1 && IsCurveAt(st, last))
      --last;
    walk.push_back(ValueAt(st, last));
    for (int i = 1; i <= n; ++i)
      walk.push_back(ValueAt(st, i));
  }
  int crossings = 0;
  double px = 0, py = 0, pz = 0;
  bool havePrev = false;
  int32_t centre = 0;
  int curves = 0;
  std::vector<double> xs, ys;
  for (int32_t v : walk) {
    if (v < 0) {
      centre = -v;
      ++curves;
      continue;
    }
    double cx = 0, cy = 0, cz = 0;
    dntype_PtGetXyz(v, &cx, &cy, &cz);
    if (havePrev) {
      // Index 0 of xs and ys is a filler, since the edge points are passed from index 1 on; hence
      // the size less one in the call below.
      xs.assign(1, 0.0);
      ys.assign(1, 0.0);
      bool inRange = false;
      if (curves > 0 && dntype_PtExists(centre)) {
        double ox = 0, oy = 0, oz = 0;
        dntype_PtGetXyz(centre, &ox, &oy, &oz);
        double r = std::hypot(px - ox, py - oy);
        // An arc whose circle does not reach the height y cannot add a crossing, so its chords are
        // not computed.
        inRange = y >= oy - r && y <= oy + r;
        if (inRange) {
          xs.assign(103, 0.0);
          ys.assign(103, 0.0);
          int dir = 0, count = 0;
          double radius = 0, delta = 0, length = 0;
          GEO_ComputeArc(curves > 1 ? 1 : 0, chords, 100, &px, &py, &ox, &oy, &cx, &cy, &dir, &radius,
                         &delta, &length, xs.data(), ys.data(), &count);
          // With fewer than two points computed, the arc counts as its straight chord.
          if (count < 2) {
            xs = {0.0, px, cx};
            ys = {0.0, py, cy};
          } else {
            xs.resize(static_cast<std::size_t>(count) + 1);
            ys.resize(static_cast<std::size_t>(count) + 1);
          }
        }
      } else {
        // Straight edges come here, and so do arcs whose centre point no longer exists.
        inRange = y >= std::min(py, cy) && y <= std::max(py, cy);
        if (inRange) {
          xs = {0.0, px, cx};
          ys = {0.0, py, cy};
        }
      }
      if (inRange) {
        // crossings is carried from edge to edge, while a nonzero result settles the question at
        // once.
        int r = GEO_PointInPolysides(&x, &y, xs.data(), ys.data(), static_cast<int>(xs.size()) - 1,
                                     &crossings);
        if (r != 0)
          return r;
      }
    }
    px = cx, py = cy, pz = cz;
    havePrev = true;
    curves = 0;
  }
  (void)pz;
  // An odd number of crossings means inside.
  return crossings % 2 == 1 ? 1 : 0;
}

// ---- Building

int32_t dntype_BuildSetAddPt(int layer, int32_t set, int32_t point, int *count, int32_t buffer[2],
                             int32_t *error) {
  // Collects points one at a time. The first waits in buffer[0], which must be 0 at the start, and
  // the record is made when a different second point arrives. Until then set and count stay 0.
  // Point 0 just reports the count.
  if (point != 0) {
    if (!set) {
      if (buffer[0] == 0) {
        buffer[0] = point;
      } else if (point != buffer[0]) {
        int32_t pts[2] = {buffer[0], point};
        set = dntype_NewSetRec(layer, 2, pts, error);
      }
    } else {
      dntype_SetAppendPt(set, point, error);
    }
  }
  if (count)
    *count = dntype_SetCount(set);
  return set;
}

// ---- Terrain-model segments

namespace {
// Both ends must exist, share the record's view and layer, and have more than one link in the
// model.
bool SegmentInDtm(int32_t record, int32_t a, int32_t b) {
  RecordBody *body = rec_GetBody(record);
  if (!body || !dntype_PtExists(a) || !dntype_PtExists(b))
    return false;
  const int view = ViewBits(record);
  for (int32_t p : {a, b}) {
    int32_t r = PointRecord(p);
    if (ViewBits(r) != view || dntype_PtGetLayer(p) != body->h.layer || dntype_PtLinkCount(p) <= 1)
      return false;
  }
  return true;
}
} // namespace

int dntype_IsSetSegmentInDtm(int32_t record, int i, int j) {
  SetBody *st = SetOf(record);
  if (!st || j != i + 1 || i < 1 || i >= st->h.count)
    return 0;
  return SegmentInDtm(record, ValueAt(st, i), ValueAt(st, j)) ? 1 : 0;
}

int dntype_IsBlSegmentInDtm(int32_t record, int i, int j) {
  RecordBody *b = rec_GetBody(record);
  if (!b || b->Type() != BL || j != i + 1 || i < 1 || i >= b->h.count)
    return 0;
  auto *bl = static_cast<BlBody *>(b);
  // Points() is 0-based, while i and j count from 1.
  auto a = static_cast<int32_t>(bl->Points()[i - 1]);
  auto c = static_cast<int32_t>(bl->Points()[j - 1]);
  return SegmentInDtm(record, a, c) ? 1 : 0;
}
