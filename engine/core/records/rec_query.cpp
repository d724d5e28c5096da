// Record-level queries: node coordinates, elevations, node counts, the point tables and
// point renumbering, view scales and view extents.
#include <algorithm>
#include <cmath>

#include "core/records/box.h"
#include "core/records/rec.h"
#include "core/records/dntype_text.h"
#include "core/records/layer.h"
#include "core/records/points.h"
#include "core/records/table.h"
#include "core/records/views.h"
#include "core/runtime/settings.h"
#include "core/runtime/modules.h"

using namespace corvex;

namespace {

// Answers questions about records from their bodies: coordinates of a node, elevation, node
// counts, view scale and the box around a view's content. It also rewrites the point numbers held
// by points, sets, texts, tables and blocks after a renumbering. Records refer to points by
// number, so coordinates are reached through the point index: number to index entry, entry to
// record, record to body. That index depends on the numbers stored in the point bodies, so the
// renumbering ends by rebuilding it. Node positions are counted from 1.
constexpr uint32_t kCurveBit = 1u << 26;

// Strips the bits outside the number mask, so a set element word can be passed as it is. The type
// check keeps an entry that leads to another kind of record from being cast to a point.
PointBody *PointOf(int32_t pointNumber) {
  int32_t *entry = rec_PointEntry(pointNumber & kPointNumberMask);
  if (!entry)
    return nullptr;
  RecordBody *b = rec_GetBody(*entry);
  return b && b->Type() == POINT ? static_cast<PointBody *>(b) : nullptr;
}

// On failure the outputs keep what the caller put there. rec_GetNodeXyz relies on this to hand out
// its defaults for a missing point.
bool PointXyz(int32_t pointNumber, double *x, double *y, double *z) {
  PointBody *p = PointOf(pointNumber);
  if (!p)
    return false;
  *x = p->x;
  *y = p->y;
  *z = p->z;
  return true;
}

// The map is indexed by the old number itself, so it needs maxPt + 1 entries. Zero, negative,
// alphanumeric and too large numbers come back unchanged: with maxPt 100, point 101 stays 101
// while 5 becomes map[5].
int32_t MapPoint(const int32_t *map, int32_t maxPt, int32_t p) {
  if (p <= 0 || (p & kAlphaBit) || p > maxPt)
    return p;
  return map[p];
}

// For references where a minus sign marks a curve centre: the magnitude is mapped and the sign put
// back, so -7 with map[7] = 3 gives -3.
int32_t MapSigned(const int32_t *map, int32_t maxPt, int32_t v) {
  return v < 0 ? -MapPoint(map, maxPt, -v) : MapPoint(map, maxPt, v);
}

} // namespace

// A failed lookup still writes the outputs, with 0, 0 and kNullCoord, so callers must test the
// result. The node matters only for types with several positions; a point, dynaview or block
// ignores it.
int rec_GetNodeXyz(int32_t number, int node, double *x, double *y, double *z) {
  RecordBody *b = rec_GetBody(number);
  double dx = 0, dy = 0, dz = kNullCoord;
  bool found = false;
  if (b) {
    switch (b->Type()) {
    case POINT: {
      auto *p = static_cast<PointBody *>(b);
      dx = p->x, dy = p->y, dz = p->z;
      found = true;
      break;
    }
    case BL: {
      auto *bl = static_cast<BlBody *>(b);
      if (node >= 1 && node <= bl->h.count)
        found = PointXyz(static_cast<int32_t>(bl->Points()[node - 1]), &dx, &dy, &dz);
      break;
    }
    case SET: {
      auto *st = static_cast<SetBody *>(b);
      if (node >= 1 && node <= st->h.count)
        found = PointXyz(static_cast<int32_t>(st->Elements()[node - 1]) & kPointNumberMask, &dx, &dy, &dz);
      break;
    }
    case PLINE: {
      auto *pl = static_cast<PlineBody *>(b);
      if (node >= 1 && node <= pl->h.count) {
        dx = pl->cps[static_cast<std::size_t>(node - 1)].x;
        dy = pl->cps[static_cast<std::size_t>(node - 1)].y;
        // A pline has one elevation, shared by its nodes.
        dz = pl->elevation;
        found = true;
      }
      break;
    }
    case TEXT:
    case TABLE: {
      // Nodes 1 to 4 are the corners of the box. A text supplies its own z, while a table leaves z
      // at kNullCoord.
      if (node >= 1 && node <= 4) {
        double xs[4], ys[4];
        if (b->Type() == TEXT) {
          dntype_TextBoxCorners(number, xs, ys);
          dz = static_cast<TextBody *>(b)->z;
        } else {
          table_BoxCorners(number, xs, ys);
        }
        dx = xs[node - 1];
        dy = ys[node - 1];
        found = true;
      }
      break;
    }
    case DYNAVIEW: {
      auto *dv = static_cast<DynaviewBody *>(b);
      // The third value here is the view's size and not an elevation, so callers must not treat it
      // as a z.
      dx = dv->cx, dy = dv->cy, dz = dv->size;
      found = true;
      break;
    }
    case BLOCK: {
      auto *bk = static_cast<BlockBody *>(b);
      dx = bk->values[0], dy = bk->values[1], dz = bk->values[2];
      found = true;
      break;
    }
    default: break;
    }
  }
  if (x)
    *x = dx;
  if (y)
    *y = dy;
  if (z)
    *z = dz;
  return found ? 1 : 0;
}

// Refuses dynaviews and blocks before the lookup, leaving the coordinates in args untouched. Other
// failures go through rec_GetNodeXyz, which overwrites them with its defaults.
int rec_GetNodeXyzEx(NodeXyzArgs *args) {
  if (!args)
    return 0;
  int type = rec_GetType(args->number);
  if (type == DYNAVIEW || type == BLOCK)
    return 0;
  return rec_GetNodeXyz(args->number, args->node, &args->x, &args->y, &args->z);
}

// A missing record and a type without an elevation both give kNullCoord, so the caller cannot tell
// them apart.
void rec_GetElevation(int32_t number, double *z) {
  RecordBody *b = rec_GetBody(number);
  double v = kNullCoord;
  if (b && b->Type() == POINT)
    v = static_cast<PointBody *>(b)->z;
  else if (b && b->Type() == TEXT)
    v = static_cast<TextBody *>(b)->z;
  else if (b && b->Type() == PLINE)
    v = static_cast<PlineBody *>(b)->elevation;
  if (z)
    *z = v;
}

// Type 0 accepts any type, and n of 0 or less skips the count. The count is tested for BL, PLINE
// and SET alone: a pline of 3 points fails for n = 4, but a text passes for any n.
int rec_CheckNodeCount(int32_t number, int type, int n) {
  RecordBody *b = rec_GetBody(number);
  if (!b || (type != 0 && b->Type() != type))
    return 0;
  int t = b->Type();
  if ((t == BL || t == PLINE || t == SET) && n > 0 && b->h.count < n)
    return 0;
  return 1;
}

// Does more than clear: after zeroing the index it fills it again from the point records. The
// result is 1 when two points carry the same number, otherwise 0.
int rec_ClearPointIndex() {
  RecordTable *t = rec_Table();
  if (!t)
    return 0;
  std::fill(t->pointIndex.begin(), t->pointIndex.end(), 0);
  rec_PointNumberFreed(1);
  std::fill(t->alphaIndex.begin(), t->alphaIndex.end(), 0);
  int shared = 0;
  for (int32_t r = 1; r <= t->highWater; ++r) {
    RecordBody *b = t->bodies[static_cast<std::size_t>(r)].get();
    if (!b || b->Type() != POINT)
      continue;
    int32_t p = static_cast<int32_t>(static_cast<PointBody *>(b)->number) & kPointNumberMask;
    int32_t *entry = rec_PointEntry(p);
    if (!entry)
      continue;
    // Because the index was zeroed first, a filled entry means an earlier record has this number.
    // If records 4 and 9 both hold number 12, the entry ends as 9 and the result is 1.
    if (*entry != 0)
      shared = 1;
    *entry = r;
  }
  return shared;
}

// Rewrites the references in place, type by type, changing each number once per stored reference.
// The map must cover 0 to maxPt. The result is 0 in every case, also without a table or map.
int pt_ApplyNumberMap(const int32_t *map) {
  RecordTable *t = rec_Table();
  if (!t || !map)
    return 0;
  const int32_t maxPt = t->maxPt;
  for (int32_t r = 1; r <= t->highWater; ++r) {
    RecordBody *b = t->bodies[static_cast<std::size_t>(r)].get();
    if (!b)
      continue;
    switch (b->Type()) {
    case POINT: {
      auto *p = static_cast<PointBody *>(b);
      int32_t old = static_cast<int32_t>(p->number) & kPointNumberMask;
      if (old > 0 && !(old & kAlphaBit)) {
        // The link is undone while the point still carries the number passed here. The body is
        // then fetched again, so the write below does not rely on a pointer taken before the call.
        dntype_PtUnlinkDtm(old);
        p = static_cast<PointBody *>(rec_GetBody(r));
        uint32_t mapped = static_cast<uint32_t>(MapPoint(map, maxPt, old)) & static_cast<uint32_t>(kPointNumberMask);
        // Only the number bits are replaced; the other bits of the word are kept.
        p->number = (p->number & ~static_cast<uint32_t>(kPointNumberMask)) | mapped;
      }
      break;
    }
    case BL: {
      auto *bl = static_cast<BlBody *>(b);
      for (int i = 0; i < bl->h.count; ++i)
        bl->Points()[i] = static_cast<uint32_t>(MapPoint(map, maxPt, static_cast<int32_t>(bl->Points()[i])));
      break;
    }
    case TEXT: {
      auto *tx = static_cast<TextBody *>(b);
      // A text may have no anchors. The third one exists only when its presence bit is set, and it
      // can be negative, hence the signed mapping.
      if (int32_t *a = tx->Anchors()) {
        a[0] = MapPoint(map, maxPt, a[0]);
        a[1] = MapPoint(map, maxPt, a[1]);
        if (tx->h.presence & field::kTxThirdBit)
          a[2] = MapSigned(map, maxPt, a[2]);
      }
      break;
    }
    case SET: {
      auto *st = static_cast<SetBody *>(b);
      for (int i = 0; i < st->h.count; ++i) {
        uint32_t &e = st->Elements()[i];
        int32_t p = static_cast<int32_t>(e) & kPointNumberMask;
        // The element word holds flags beside the number, such as the curve bit. Storing the
        // mapped number alone would turn arc centres into ordinary points.
        e = (e & ~static_cast<uint32_t>(kPointNumberMask)) |
            (static_cast<uint32_t>(MapPoint(map, maxPt, p)) & static_cast<uint32_t>(kPointNumberMask));
      }
      break;
    }
    case TABLE: {
      auto *tb = static_cast<TableBody *>(b);
      for (int i = 0; i < tb->h.count && i < static_cast<int>(tb->entries.size()); ++i) {
        TableEntry &e = tb->entries[static_cast<std::size_t>(i)];
        // The second point of a curve entry is a negated centre, so the sign must survive the
        // mapping.
        e.p1 = MapSigned(map, maxPt, e.p1);
        e.p2 = MapSigned(map, maxPt, e.p2);
        e.p3 = MapSigned(map, maxPt, e.p3);
      }
      break;
    }
    case BLOCK: {
      auto *bk = static_cast<BlockBody *>(b);
      bk->anchor = MapPoint(map, maxPt, bk->anchor);
      break;
    }
    default: break;
    }
  }
  // Index entries are found by point number, so the rebuild has to wait until the loop has given
  // the points their new numbers.
  rec_ClearPointIndex();
  return 0;
}

// Views 0 to 7 use their own factor, with 1.0 in place of a factor that is not positive. A view
// number without a case of its own folds onto its low three bits, so 42 reads view 2; the
// recursion ends after that one step.
double view_GetScale(int view) {
  if (view >= 0 && view <= 7) {
    double f = view_GetScaleFactor(view);
    return f > 0 ? f : 1.0;
  }
  if (view == 17)
    return view_GetSheetScale();
  if (view == 33 || view == 36) {
    GEO_Rect ext{};
    double f = modules_RoadViewFactor(view, &ext);
    if (f != 0)
      return f;
    // Without a factor the scale comes from the extents: 200 wide and 60 high gives 60 / 600 =
    // 0.1. A width of nearly zero would blow up the division, so it gives 0.05.
    double w = ext.xmax - ext.xmin;
    double h = ext.ymax - ext.ymin;
    return w > 0.0001 ? h / (3.0 * w) : 0.05;
  }
  return view_GetScale(view & 7);
}

// Filters the records by view, selection, draw filter and type, and grows one box in a frame
// turned by the angle. The outputs are written even when nothing matches: the count is then 0 and
// the z range stays reversed, so check the count first.
void dn_db_GetViewExtentsEx(int view, int searchMask, int selectedOnly, int visibleOnly,
                            double angleDegrees, GEO_Rect *extents, double *zmin, double *zmax,
                            int32_t *count) {
  GEO_Rect box{};
  ext_Init(&box);
  // The range starts reversed so that the first real z replaces both ends.
  double lo = 999000000.0, hi = -99900000.0;
  int32_t counted = 0;
  const double a = angleDegrees * 0.017453292519943295;
  const double c = std::cos(a), s = std::sin(a);
  // Turns a point about the origin before it enters the box: at 90 degrees, (1, 0) becomes (0, 1).
  auto add = [&](double x, double y) { ext_AddPoint(c * x - s * y, s * x + c * y, &box); };
  auto addZ = [&](double z) {
    if (!rec_IsNullValue(z)) {
      lo = std::min(lo, z);
      hi = std::max(hi, z);
    }
  };
  int kinds[8] = {};
  sel_DecodeSearchMask(searchMask, &kinds[0], &kinds[1], &kinds[2], &kinds[3], &kinds[4], &kinds[5],
                       &kinds[6], &kinds[7]);
  auto wanted = [&](int type) {
    switch (type) {
    case POINT: return kinds[0] != 0;
    case BL: return kinds[1] != 0;
    case SET: return kinds[2] != 0;
    case PLINE: return kinds[3] != 0;
    case TEXT: return kinds[4] != 0;
    case TABLE: return kinds[5] != 0;
    case DYNAVIEW: return kinds[6] != 0;
    case BLOCK: return kinds[7] != 0;
    default: return false;
    }
  };
  const double exaggeration = view_GetExaggeration(view);
  const int32_t n = rec_HighWater();
  for (int32_t r = 1; r <= n; ++r) {
    RecordBody *b = rec_GetBody(r);
    RecordFlagWord f = rec_GetFlags(r);
    if (!b || ((f & flag::kViewMask) >> flag::kViewShift) != view)
      continue;
    if (selectedOnly && !(f & flag::kSelect1))
      continue;
    if (visibleOnly && !layer_PassesDrawFilter(r))
      continue;
    if (!wanted(b->Type()))
      continue;
    switch (b->Type()) {
    case POINT: {
      auto *p = static_cast<PointBody *>(b);
      // This continue goes to the next record, so a point without coordinates is not counted
      // either.
      if (rec_IsNullValue(p->x))
        continue;
      add(p->x, p->y);
      addZ(p->z);
      break;
    }
    case PLINE: {
      auto *pl = static_cast<PlineBody *>(b);
      for (std::size_t i = 0; i < pl->cps.size(); ++i) {
        const ControlPoint &cp = pl->cps[i];
        add(cp.x, cp.y);
        // Each control point has two codes, and the first being 6 means it carries pairs. These
        // are offsets from the control point: (2, -1) at (10, 20) adds (12, 19). The loop bound
        // drops an odd value at the end.
        if (pl->codes[2 * i] == 6)
          for (std::size_t k = 0; k + 1 < cp.pairs.size(); k += 2)
            add(cp.x + cp.pairs[k], cp.y + cp.pairs[k + 1]);
      }
      addZ(pl->elevation);
      break;
    }
    case TEXT: {
      auto *tx = static_cast<TextBody *>(b);
      double xs[4], ys[4];
      dntype_TextBoxCorners(r, xs, ys);
      for (int k = 0; k < 4; ++k) {
        double y = ys[k];
        // Undoes the vertical exaggeration about the text's own y: with factor 10, a corner at 105
        // over a text at 100 becomes 100.5.
        if (exaggeration > 0)
          y = tx->y + (y - tx->y) / exaggeration;
        add(xs[k], y);
      }
      addZ(tx->z);
      break;
    }
    case SET: {
      auto *st = static_cast<SetBody *>(b);
      int32_t start = 0; // point before the current run of curve elements
      int32_t curves[2] = {};
      int curveCount = 0;
      for (int i = 0; i < st->h.count; ++i) {
        uint32_t e = st->Elements()[i];
        int32_t p = static_cast<int32_t>(e) & kPointNumberMask;
        // Curve elements are held back until the next ordinary point closes the arc. Counting goes
        // on past two, so a longer run matches neither arc case below.
        if (e & kCurveBit) {
          if (curveCount < 2)
            curves[curveCount] = p;
          ++curveCount;
          continue;
        }
        double x, y, z;
        bool have = PointXyz(p, &x, &y, &z) && !rec_IsNullValue(x);
        if (have) {
          add(x, y);
          addZ(z);
        }
        double sx, sy, sz;
        if (have && start && (curveCount == 1 || curveCount == 2) && PointXyz(start, &sx, &sy, &sz)) {
          double cx, cy, radius;
          // With one curve element, the circle on the chord as diameter is used; it encloses any
          // arc of up to 180 degrees. From (0, 0) to (6, 8) the centre is (3, 4) and the radius 5.
          if (curveCount == 1) {
            cx = (sx + x) / 2;
            cy = (sy + y) / 2;
            radius = std::hypot(x - sx, y - sy) / 2;
          } else {
            double c1x, c1y, c1z, c2z;
            // Without its centre points the arc adds nothing, but its end point must still become
            // the start of the next segment.
            if (!PointXyz(curves[1], &cx, &cy, &c2z) || !PointXyz(curves[0], &c1x, &c1y, &c1z)) {
              start = p;
              curveCount = 0;
              continue;
            }
            radius = std::hypot(sx - c1x, sy - c1y);
          }
          // Four corners are needed because each is rotated by itself; two opposite ones would not
          // bound the circle at an oblique angle.
          add(cx - radius, cy - radius);
          add(cx + radius, cy - radius);
          add(cx + radius, cy + radius);
          add(cx - radius, cy + radius);
        }
        start = p;
        curveCount = 0;
      }
      break;
    }
    case TABLE: {
      double xs[4], ys[4];
      table_BoxCorners(r, xs, ys);
      for (int k = 0; k < 4; ++k)
        add(xs[k], ys[k]);
      break;
    }
    case DYNAVIEW: {
      auto *dv = static_cast<DynaviewBody *>(b);
      add(dv->box[0], dv->box[1]);
      add(dv->box[2], dv->box[3]);
      break;
    }
    default: continue;
    }
    ++counted;
  }
  if (extents)
    *extents = box;
  if (zmin)
    *zmin = lo;
  if (zmax)
    *zmax = hi;
  if (count)
    *count = counted;
}
