// Pline records: reading control points and their curve data, the header, creating plines
// and adding, moving and deleting control points, storing and freeing curve data.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "core/records/attrib.h"
#include "core/records/curve_records.h"
#include "core/records/views.h"
#include "core/file/dn_db.h"
#include "core/records/plines.h"
#include "core/records/rec.h"
#include "core/runtime/undo.h"

using namespace corvex;
using namespace corvex::curves;

namespace {

// Reads, creates and edits plines whose control points are numbered from 1. Points and their code
// bytes lie in two parallel arrays, with two bytes for a point (its kind, then its stored pair
// count), so an edit has to shift both alike. An edit saves for undo or resizes the body, fetches
// the body again, changes it and then recurves the neighbours, because a curve's shape depends on
// the points beside it. Curve data goes in through dntype_PlineStoreCurve, as float offsets from
// the control point.
bool Same(double x1, double y1, double x2, double y2) {
  return std::fabs(x1 - x2) <= kSameTol && std::fabs(y1 - y2) <= kSameTol;
}

// Recurves control point i when it exists and is not a plain point.
int RecurveIfCurved(int32_t record, int i, int32_t *error) {
  PlineBody *pl = PlineOf(record);
  // The range check lets callers pass i - 1 and i + 1 without looking for the ends of the pline.
  if (!pl || i < 1 || i > pl->h.count || KindAt(pl, i) == CP_PT)
    return 0;
  return dntype_PlineRecurveCp(record, i, error);
}

} // namespace

// ---- Reading

int dntype_PlineCpCount(int32_t record) {
  PlineBody *pl = PlineOf(record);
  return pl ? pl->h.count : 0;
}

void dntype_PlineGetCp(int32_t record, int i, double *x, double *y) {
  PlineBody *pl = PlineOf(record);
  // An index out of range leaves x and y as the caller had them.
  if (!pl || i < 1 || i > pl->h.count)
    return;
  *x = pl->cps[static_cast<std::size_t>(i - 1)].x;
  *y = pl->cps[static_cast<std::size_t>(i - 1)].y;
}

void dntype_PlineGetCurveCp(int32_t record, int i, int *kind, double params[7]) {
  PlineBody *pl = PlineOf(record);
  if (!pl || i < 1 || i > pl->h.count)
    return;
  dntype_PlineBodyCurveCp(*pl, i, kind, params);
}

void dntype_PlineGetCpXY(int all, int32_t record, int i, int *kind, double *xs, double *ys, int *n) {
  *n = 0;
  PlineBody *pl = PlineOf(record);
  if (pl && i >= 1 && i <= pl->h.count)
    dntype_PlineBodyCpXY(*pl, all, i, kind, xs, ys, n);
}

int dntype_IsPlineClosed(int32_t record) {
  PlineBody *pl = PlineOf(record);
  // A closed pline repeats its first point as its last, so a triangle has four control points.
  // With a single point, front and back would be the same element and compare equal.
  if (!pl || pl->h.count <= 2)
    return 0;
  const ControlPoint &a = pl->cps.front(), &b = pl->cps.back();
  return Same(a.x, a.y, b.x, b.y) ? 1 : 0;
}

void dntype_PlineGetHeader(int32_t record, char *name, int *kind, double *begStation,
                           double *elevation) {
  PlineBody *pl = PlineOf(record);
  if (!pl)
    return;
  if (name) {
    // The buffer needs room for kNameMax characters and the terminator; a longer name is cut.
    std::size_t n = std::min<std::size_t>(pl->name.size(), kNameMax);
    std::memcpy(name, pl->name.data(), n);
    name[n] = '\0';
  }
  if (kind)
    *kind = pl->LineKind();
  if (begStation)
    *begStation = pl->begStation;
  if (elevation)
    *elevation = pl->elevation;
}

void dntype_PlineSetHeader(int32_t record, const char *name, int kind, double begStation,
                           double elevation, int32_t *error) {
  PlineBody *pl = PlineOf(record);
  if (!pl)
    return;
  // A refused name sets the error, but the kind, station and elevation are still stored. A null
  // name keeps the present one.
  if (name && dntype_SetNameText(pl, name, kNameMax) != 0)
    SetError(error, 1);
  field::kPlKind.Set(pl->h.presence, static_cast<uint32_t>(kind) & 15u);
  pl->begStation = begStation;
  pl->elevation = elevation;
  dn_db_MarkDirty();
}

int dntype_GetBegStation(int32_t record, double *out) {
  *out = 0;
  RecordBody *b = rec_GetBody(record);
  if (!b)
    return -1;
  if (b->Type() == PLINE) {
    *out = static_cast<PlineBody *>(b)->begStation;
    return 0;
  }
  if (b->Type() == SET) {
    // A set without a begin station still succeeds, with 0 in the output; -1 is kept for missing
    // records and other types.
    if (double *s = static_cast<SetBody *>(b)->BeginStation())
      *out = *s;
    return 0;
  }
  return -1;
}

// ---- Creating and editing

namespace {

// A new pline record on the layer without control points: its kind from the current view,
// no name, station 0 and no elevation; 0 with the error when it cannot be made.
int32_t NewEmptyPline(int layer, int32_t *error) {
  int32_t r = NewRecord(PLINE, layer, error);
  if (!r)
    return 0;
  PlineBody *pl = PlineOf(r);
  pl->h.link = static_cast<uint32_t>(active_Get());
  pl->name.clear();
  // The current view decides the kind here, since the new pline has no points to judge by.
  field::kPlKind.Set(pl->h.presence,
                     view_GetProfileFlag(view_GetCurrent()) ? PLINE_VERT : PLINE_HORZ);
  pl->begStation = 0;
  pl->elevation = kNullCoord;
  return r;
}

} // namespace

int32_t dntype_NewPlineRec(int layer, double x1, double y1, double x2, double y2, int32_t *error) {
  int32_t r = NewEmptyPline(layer, error);
  if (!r)
    return 0;
  int32_t e = 0;
  // The second point goes in at position 2, so it relies on the first call having succeeded. A
  // refusal without a code is reported as 1.
  if (!dntype_PlineAddCp(r, 1, x1, y1, &e) || !dntype_PlineAddCp(r, 2, x2, y2, &e)) {
    SetError(error, e ? e : 1);
    return 0;
  }
  return r;
}

int32_t dntype_NewPlineRecWith(int layer, const double *coords, int stride, int n, int32_t *error) {
  int32_t r = NewEmptyPline(layer, error);
  if (!r)
    return 0;
  // The body is sized once: a new record has no table rows to move and no curves to redo.
  int32_t e = 0;
  auto *pl = static_cast<PlineBody *>(rec_Modify(r, 8, n, &e));
  if (!pl) {
    SetError(error, e ? e : 1);
    return 0;
  }
  for (int i = 0; i < n; ++i) {
    const auto at = static_cast<std::size_t>(i);
    ControlPoint &cp = pl->cps[at];
    // The stride counts doubles from one point to the next: with stride 3, the second point is
    // read from coords[3] and coords[4].
    cp.x = coords[static_cast<std::size_t>(stride) * at];
    cp.y = coords[static_cast<std::size_t>(stride) * at + 1];
    cp.param = 0;
    cp.pairs.clear();
    pl->codes[2 * at] = CP_PT;
    pl->codes[2 * at + 1] = 0;
  }
  return r;
}

int dntype_PlineAddCp(int32_t record, int position, double x, double y, int32_t *error) {
  PlineBody *pl = PlineOf(record);
  if (!pl)
    return 0;
  const int n = pl->h.count;
  if (n >= kMaxControlPoints) {
    SetError(error, 28);
    return 0;
  }
  if (position <= 0)
    return 0;
  // A position past the end appends: with 4 points, position 9 becomes 5, and that is the value
  // returned.
  position = std::min(position, n + 1);
  int32_t e = 0;
  pl = static_cast<PlineBody *>(rec_Modify(record, 8, n + 1, &e));
  if (!pl) {
    SetError(error, e ? e : 1);
    return 0;
  }
  const auto at = static_cast<std::size_t>(position - 1);
  // The resized body has its new element at the end. Rotating brings it into place and moves the
  // later ones up: inserting at 2 turns A B C new into A new B C. The codes move by two bytes to
  // stay in step.
  std::rotate(pl->cps.begin() + static_cast<std::ptrdiff_t>(at), pl->cps.end() - 1, pl->cps.end());
  std::rotate(pl->codes.begin() + static_cast<std::ptrdiff_t>(2 * at), pl->codes.end() - 2,
              pl->codes.end());
  {
    int32_t rowError = 0; // rows follow the elements; a record without rows has none to move
    attrib_ShiftTableRows(record, 1, position, 1, &rowError);
  }
  ControlPoint &cp = pl->cps[at];
  cp.x = x;
  cp.y = y;
  cp.param = 0;
  cp.pairs.clear();
  pl->codes[2 * at] = CP_PT;
  pl->codes[2 * at + 1] = 0;
  // The points on both sides now have a new neighbour, so their stored vertices no longer fit.
  RecurveIfCurved(record, position - 1, &e);
  RecurveIfCurved(record, position + 1, &e);
  if (e) {
    SetError(error, e);
    return 0;
  }
  return position;
}

int dntype_PlineMoveCp(int32_t record, int i, double x, double y, int32_t *error) {
  PlineBody *pl = PlineOf(record);
  if (!pl || i < 1 || i > pl->h.count)
    return -1;
  int kind = CP_PT;
  double params[kCurveParams] = {};
  // The definition is copied out before the curve is freed, because a spiral keeps parameters 1 to
  // 6 in the pairs that dntype_PlineFreeCurve drops.
  dntype_PlineGetCurveCp(record, i, &kind, params);
  undo_SaveBefore(record);
  pl = PlineOf(record);
  dntype_PlineFreeCurve(record, i);
  pl->cps[static_cast<std::size_t>(i - 1)].x = x;
  pl->cps[static_cast<std::size_t>(i - 1)].y = y;
  dn_db_MarkDirty();
  int32_t e = 0;
  RecurveIfCurved(record, i - 1, &e);
  RecurveIfCurved(record, i + 1, &e);
  // The point's own curve goes back last, once its new position is stored. This call also handles
  // the neighbours across the seam of a closed pline.
  if (!e)
    dntype_PlineAddCurveCp(record, i, kind, params, &e);
  if (e) {
    SetError(error, e);
    return -1;
  }
  return 0;
}

int32_t dntype_PlineDeleteCp(int32_t record, int i, int32_t *error) {
  PlineBody *pl = PlineOf(record);
  if (!pl || i < 1 || i > pl->h.count)
    return record;
  undo_SaveBefore(record);
  pl = PlineOf(record);
  dntype_PlineFreeCurve(record, i);
  const int n = pl->h.count;
  const auto at = static_cast<std::size_t>(i - 1);
  // The doomed element is rotated to the end, where the smaller size cuts it off: deleting 2 from
  // A B C D gives A C D B, then A C D.
  std::rotate(pl->cps.begin() + static_cast<std::ptrdiff_t>(at),
              pl->cps.begin() + static_cast<std::ptrdiff_t>(at + 1), pl->cps.end());
  std::rotate(pl->codes.begin() + static_cast<std::ptrdiff_t>(2 * at),
              pl->codes.begin() + static_cast<std::ptrdiff_t>(2 * at + 2), pl->codes.end());
  {
    int32_t rowError = 0; // rows follow the elements; a record without rows has none to move
    attrib_ShiftTableRows(record, 0, i, 1, &rowError);
  }
  int32_t e = 0;
  // Removing the last remaining point deletes the record, and the 0 returned tells the caller that
  // the number is gone.
  if (n == 1) {
    rec_MarkDeleted(record, &e);
    return 0;
  }
  if (!rec_Modify(record, 8, n - 1, &e)) {
    SetError(error, e ? e : 1);
    return record;
  }
  // The follower has slid into position i. After deleting 3 of 5 points, 2 and 3 are recurved, and
  // 3 is the former 4.
  RecurveIfCurved(record, i - 1, &e);
  RecurveIfCurved(record, i, &e);
  if (e)
    SetError(error, e);
  return record;
}

int dntype_PlineAddCurveCp(int32_t record, int i, int kind, const double params[7], int32_t *error) {
  PlineBody *pl = PlineOf(record);
  if (!pl || i < 1 || i > pl->h.count)
    return -1;
  undo_SaveBefore(record);
  int32_t e = 0;
  // Just the definition is stored here, with no vertices; the recurve below generates them from
  // it.
  if (dntype_PlineStoreCurve(record, i, kind, params, nullptr, nullptr, 0, &e) != 0) {
    SetError(error, e ? e : 1);
    return -1;
  }
  const int n = dntype_PlineCpCount(record);
  const bool closed = dntype_IsPlineClosed(record) != 0;
  // The last point stays as stored, because recurving would turn an arc or spiral there into a
  // plain point.
  if (i != n)
    dntype_PlineRecurveCp(record, i, &e);
  // On a closed pline the last point duplicates the first, so neighbours skip it: with 5 points,
  // the one before 1 is 4 and the one after 4 is 1.
  int previous = i - 1;
  if (i == 1 && closed)
    previous = n - 1;
  int next = i + 1;
  if (closed && next >= n)
    next = 1;
  if (!e && previous >= 1)
    dntype_PlineRecurveCp(record, previous, &e);
  if (!e && next <= n)
    dntype_PlineRecurveCp(record, next, &e);
  if (e) {
    SetError(error, e);
    return -1;
  }
  return 0;
}

int dntype_PlineStoreCurve(int32_t record, int i, int kind, const double params[7], const double *xs,
                           const double *ys, int n, int32_t *error) {
  PlineBody *pl = PlineOf(record);
  if (!pl || i < 1 || i > pl->h.count)
    return -1;
  // Index 0 holds the control point and the vertices start at 1. Vertices that end where they
  // began are dropped, leaving the definition alone.
  if (n >= 2 && Same(xs[n], ys[n], xs[1], ys[1]))
    n = 0;
  // Spirals put parameters 1 to 6 ahead of the vertices as three pairs, and these count too: 10
  // vertices are stored as 13, and at most 252 fit.
  const int extra = IsSpiralKind(kind) ? 3 : 0;
  n = std::clamp(n, 0, 255 - extra); // the stored count is one byte
  const int stored = n + extra;
  std::vector<float> data;
  try {
    // Memory is reserved before the record is touched, so a failure leaves the old curve whole.
    data.reserve(2 * static_cast<std::size_t>(stored));
  } catch (const std::bad_alloc &) {
    SetError(error, 1);
    return -1;
  }
  for (int k = 1; k <= 6 && extra; ++k)
    data.push_back(static_cast<float>(params ? params[k] : 0.0));
  for (int k = 1; k <= n; ++k) {
    // Offsets stay small enough for a float to hold them well: 500010.25 beside a control point at
    // 500000 is kept as 10.25.
    data.push_back(static_cast<float>(xs[k] - xs[0]));
    data.push_back(static_cast<float>(ys[k] - ys[0]));
  }
  undo_SaveBefore(record);
  pl = PlineOf(record);
  ControlPoint &cp = pl->cps[static_cast<std::size_t>(i - 1)];
  cp.pairs = std::move(data);
  cp.param = static_cast<float>(params ? params[0] : 0.0);
  pl->codes[2 * static_cast<std::size_t>(i - 1)] = static_cast<uint8_t>(kind);
  pl->codes[2 * static_cast<std::size_t>(i - 1) + 1] = static_cast<uint8_t>(stored);
  dn_db_MarkDirty();
  return 0;
}

void dntype_PlineFreeCurve(int32_t record, int i) {
  PlineBody *pl = PlineOf(record);
  if (!pl || i < 1 || i > pl->h.count)
    return;
  // Swapping with an empty vector gives the memory back, which clear() need not do. The kind and
  // the first parameter remain; the count must drop to 0 to match the pairs.
  std::vector<float>().swap(pl->cps[static_cast<std::size_t>(i - 1)].pairs);
  pl->codes[2 * static_cast<std::size_t>(i - 1) + 1] = 0;
}

int dntype_DeleteDegeneratePline(int32_t record) {
  PlineBody *pl = PlineOf(record);
  if (!pl || pl->h.count > 5)
    return 0;
  GEO_Rect r;
  dntype_PlineExtents(record, &r);
  // The size is the diagonal of the extents. A pline without points goes without that test, as its
  // extents mean nothing.
  if (pl->h.count > 0 && std::hypot(r.xmax - r.xmin, r.ymax - r.ymin) >= 0.0001)
    return 0;
  int32_t e = 0;
  rec_MarkDeleted(record, &e);
  return 1;
}

void dntype_SwapInts(int *a, int *b) { std::swap(*a, *b); }
