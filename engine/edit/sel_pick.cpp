// The pick search: the hit test of one record, the rules that keep the best hit, and the
// walk over the records of the current project and its reference projects.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/records/box.h"
#include "core/file/dn_db.h"
#include "core/records/layer.h"
#include "core/records/plines.h"
#include "core/records/rec.h"
#include "core/records/table.h"
#include "core/file/reffile.h"
#include "core/runtime/settings.h"
#include "core/records/sets.h"
#include "core/runtime/slot.h"
#include "core/records/views.h"
#include "core/runtime/modules.h"
#include "edit/polyrec.h"
#include "edit/sel.h"

using namespace corvex;

// Finds the record nearest to a pick position within a box around it. sel_SearchObject fills a
// SelPick with position, box and wanted kinds, and Walk passes the records that survive the view,
// visibility and selection tests to sel_RecInWindow, which calls the hit test for the type. The
// tests offer candidates to sel_PackHit, which keeps the best one in that same SelPick, so the
// result builds up across records and projects. Distances are compared squared throughout. Records
// are read from the current project, so the slot has to be set before each walk.
void sel_TextCorners(int32_t r, int view, double xs[4], double ys[4]);

namespace {

// Margin for ties, in squared distance: PointHit widens its comparison by it and SetHit lowers a
// distance by it.
constexpr double kTie = 1e-8;
// In a set's element list this bit marks the word as an arc centre and not a vertex.
constexpr uint32_t kNegative = 1u << 26;

// All four comparisons are strict, so a position exactly on the edge of the box is outside.
bool Inside(double x, double y, const GEO_Rect &w) {
  return w.xmin < x && x < w.xmax && w.ymin < y && y < w.ymax;
}

double Dist2(const SelPick &p, double x, double y) {
  double dx = x - p.px, dy = y - p.py;
  return dx * dx + dy * dy;
}

// Goes from the word to the point number, then to the record number in the point table, then to
// the body. On false the outputs are left unwritten, so callers must not use them.
bool PointOf(uint32_t word, double *x, double *y, double *z) {
  int32_t *entry = rec_PointEntry(static_cast<int32_t>(word & static_cast<uint32_t>(kPointNumberMask)));
  if (!entry || *entry <= 0)
    return false;
  RecordBody *b = rec_GetBody(*entry);
  if (!b || b->Type() != POINT)
    return false;
  auto *p = static_cast<PointBody *>(b);
  *x = p->x, *y = p->y, *z = p->z;
  return true;
}

// A chord that crosses the box gives the foot of the perpendicular from the pick position.
void Chord(SelPick &p, int32_t r, int type, int span, int kind, double x1, double y1, double z1,
           double x2, double y2, double z2, double distShift = 0) {
  if (!ext_LineCrossesBox(x1, y1, x2, y2, &p.box))
    return;
  // Entries 1 and 2 are the ends of the chord; entry 0 receives the foot.
  double xs[3] = {0, x1, x2}, ys[3] = {0, y1, y2}, zs[3] = {0, z1, z2}, d2 = 0;
  GEO_PointToLine(&p.px, &p.py, xs, ys, zs, &d2);
  sel_PackHit(p, r, type, span, kind, xs[0], ys[0], zs[0], d2 - distShift);
}

// A snapshot taken before the hit test, since the tests return nothing themselves. It refers to
// the pick it was made from, and Changed compares that pick's present state with the saved one.
struct HitCounter {
  SelPick &p;
  int32_t before;
  int kind;
  double dist;
  HitCounter(SelPick &pick) : p(pick), before(pick.record), kind(pick.kind), dist(pick.dist2) {}
  bool Changed() const { return p.record != before || p.kind != kind || p.dist2 != dist; }
};

void PointHit(SelPick &p, int32_t r, PointBody *b) {
  if (!Inside(b->x, b->y, p.box))
    return;
  double d = Dist2(p, b->x, b->y);
  // Of equally near points the lowest record number (visited last) wins.
  if (p.kind == 1 && d < p.dist2 + kTie) {
    p.record = r, p.span = 0, p.kind = 1, p.type = POINT;
    p.x = b->x, p.y = b->y, p.z = b->z, p.dist2 = d, p.project = p.searching;
    return;
  }
  sel_PackHit(p, r, POINT, 0, 1, b->x, b->y, b->z, d);
}

// Vertex i is reported as span i with kind 1, the chord that ends at vertex i as span i - 1 with
// kind 2. Three points thus give vertex spans 1 to 3 and chord spans 1 and 2.
void BlHit(SelPick &p, int32_t r, BlBody *b) {
  uint32_t *pts = b->Points();
  double px = 0, py = 0, pz = 0;
  for (int i = 1; i <= b->h.count; ++i) {
    double x, y, z;
    if (!PointOf(pts[i - 1], &x, &y, &z))
      continue;
    if (Inside(x, y, p.box))
      sel_PackHit(p, r, BL, i, 1, x, y, z, Dist2(p, x, y));
    if (i > 1)
      Chord(p, r, BL, i - 1, 2, px, py, pz, x, y, z);
    px = x, py = y, pz = z;
  }
}

// Hit kinds for curved spans. CP_SPLINE is missing because PlineHit gives it kind 5 itself; the
// default 3 is also what SetHit reports for arcs.
int CurveHitKind(int kind) {
  switch (kind) {
  case CP_VCURVE: return 6;
  case CP_OVERSPLINE: return 7;
  case CP_SPIRAL:
  case CP_SPIRAL2: return 4;
  default: return 3;
  }
}

void PlineHit(SelPick &p, int32_t r, PlineBody *b) {
  // A plineKind of 0 lets every kind of polyline through.
  if (p.plineKind != 0 && b->LineKind() != p.plineKind)
    return;
  const int count = dntype_PlineCpCount(r);
  const double z = b->elevation;
  // Both dntype_PlineGetCpXY calls fill these buffers, and the entries are read from index 1.
  std::vector<double> xs(260), ys(260);
  for (int i = 1; i <= count; ++i) {
    int kind = 0, n = 0;
    double cx = 0, cy = 0;
    dntype_PlineGetCp(r, i, &cx, &cy);
    // The listed vertices of the span (the first only of an Overhauser span).
    dntype_PlineGetCpXY(0, r, i, &kind, xs.data(), ys.data(), &n);
    // At least one vertex is tested, even when n comes back as 0.
    int listed = kind == CP_OVERSPLINE ? 1 : std::max(n, 1);
    for (int k = 1; k <= listed; ++k)
      if (Inside(xs[static_cast<std::size_t>(k)], ys[static_cast<std::size_t>(k)], p.box))
        sel_PackHit(p, r, PLINE, i, 1, xs[static_cast<std::size_t>(k)],
                    ys[static_cast<std::size_t>(k)], z,
                    Dist2(p, xs[static_cast<std::size_t>(k)], ys[static_cast<std::size_t>(k)]));
    // The last control point has vertices to test but no span after it.
    if (i == count)
      break;
    double nx = 0, ny = 0;
    dntype_PlineGetCp(r, i + 1, &nx, &ny);
    // Overwrites the vertex list with the points along the span, so the vertex test above has to
    // be finished by now.
    dntype_PlineGetCpXY(1, r, i, &kind, xs.data(), ys.data(), &n);
    // With no points in between, the span is a single chord to the next control point.
    if (n <= 1) {
      Chord(p, r, PLINE, i, kind == CP_SPLINE ? 5 : 2, cx, cy, z, nx, ny, z);
      continue;
    }
    // The chords between the span's vertices, from the control point to the next one.
    std::vector<GEO_Point> chain{{cx, cy}};
    for (int k = 1; k <= n; ++k)
      chain.push_back({xs[static_cast<std::size_t>(k)], ys[static_cast<std::size_t>(k)]});
    chain.push_back({nx, ny});
    const int hitKind = kind == CP_SPLINE ? 5 : CurveHitKind(kind);
    for (std::size_t k = 1; k < chain.size(); ++k) {
      // The list may repeat a control point, and a chord without length has no direction for a
      // perpendicular. Of (0,0), (0,0), (5,1) only the second chord is tested.
      if (chain[k].x == chain[k - 1].x && chain[k].y == chain[k - 1].y)
        continue;
      Chord(p, r, PLINE, i, hitKind, chain[k - 1].x, chain[k - 1].y, z, chain[k].x, chain[k].y, z);
    }
  }
}

void TextHit(SelPick &p, int32_t r, TextBody *t) {
  // A box around the insertion point counts first, with the distance to that point. Otherwise the
  // outline decides and the distance is taken to its centre.
  if (Inside(t->x, t->y, p.box)) {
    sel_PackHit(p, r, TEXT, 0, 1, t->x, t->y, t->z, Dist2(p, t->x, t->y));
    return;
  }
  double xs[4], ys[4];
  sel_TextCorners(r, p.view, xs, ys);
  bool touches = false;
  for (int i = 0; i < 4 && !touches; ++i) {
    int j = (i + 1) % 4;
    touches = Inside(xs[i], ys[i], p.box) ||
              (ext_LineCrossesBox(xs[i], ys[i], xs[j], ys[j], &p.box) != 0);
  }
  if (!touches) {
    // The pick position inside the box: the same side of all four edges.
    int sides = 0;
    for (int i = 0; i < 4; ++i) {
      int j = (i + 1) % 4;
      // The sign tells on which side of the edge the pick lies. For the square (0,0), (4,0),
      // (4,4), (0,4), a pick at (1,1) gives 1 four times, sum 4, while (5,1) gives 1, -1, 1, 1,
      // sum 2. Corners listed the other way round give -4, and a pick exactly on an edge adds 0
      // and so fails.
      double c = (xs[j] - xs[i]) * (p.py - ys[i]) - (ys[j] - ys[i]) * (p.px - xs[i]);
      sides += c > 0 ? 1 : (c < 0 ? -1 : 0);
    }
    touches = sides == 4 || sides == -4;
  }
  if (!touches)
    return;
  double mx = (xs[0] + xs[1] + xs[2] + xs[3]) / 4, my = (ys[0] + ys[1] + ys[2] + ys[3]) / 4;
  // The distance is to the centre of the outline, but the position reported stays the insertion
  // point.
  sel_PackHit(p, r, TEXT, 0, 1, t->x, t->y, t->z, Dist2(p, mx, my));
}

void SetHit(SelPick &p, int32_t r, SetBody *s) {
  uint32_t *el = s->Elements();
  const ProjectSettings *settings = settings_Get();
  const double chords =
      settings && settings->display.arcChords > 0 ? settings->display.arcChords : 100;
  // The enclosing set wins a tie with another set.
  auto shift = [&](double d) {
    // Applies only when the best hit so far is a set. On an edge shared at 0.25, the set around
    // the pick offers 0.24999999 and so passes the strict comparison in sel_PackHit. The costly
    // inside test comes last and runs only if the cheap ones hold.
    return p.type == SET && d < p.boxDist2 && dntype_PointInSet(r, p.px, p.py) ? kTie : 0.0;
  };
  auto pack = [&](int span, int kind, double x, double y, double z, double d) {
    sel_PackHit(p, r, SET, span, kind, x, y, z, d - shift(d));
  };
  int prev = 0, curves = 0;
  double px = 0, py = 0, pz = 0;
  uint32_t centre = 0;
  for (int i = 1; i <= s->h.count; ++i) {
    uint32_t w = el[i - 1];
    if (w & kNegative) {
      // Centre words stand between the two vertices they join. Their number is kept because more
      // than one in a row changes the first argument of GEO_ComputeArc.
      centre = w, ++curves;
      continue;
    }
    double x, y, z;
    if (!PointOf(w, &x, &y, &z)) {
      // Drops a pending centre, or the next side would be computed as an arc around it.
      curves = 0;
      continue;
    }
    if (Inside(x, y, p.box))
      pack(i, 1, x, y, z, Dist2(p, x, y));
    double ox = 0, oy = 0, oz = 0;
    if (prev && curves == 0) {
      if (ext_LineCrossesBox(px, py, x, y, &p.box)) {
        double xs[3] = {0, px, x}, ys[3] = {0, py, y}, zs[3] = {0, pz, z}, d2 = 0;
        GEO_PointToLine(&p.px, &p.py, xs, ys, zs, &d2);
        pack(prev, 2, xs[0], ys[0], zs[0], d2);
      }
    } else if (prev && PointOf(centre, &ox, &oy, &oz)) {
      double radius = std::hypot(px - ox, py - oy);
      // The square around the full circle is a cheap rejection before the arc is computed. Centre
      // (100,100) and radius 10 span 90 to 110, so a box that ends at x = 80 is skipped.
      GEO_Rect square{ox - radius, oy - radius, ox + radius, oy + radius};
      bool outside = square.xmax < p.box.xmin || square.xmin > p.box.xmax ||
                     square.ymax < p.box.ymin || square.ymin > p.box.ymax;
      if (!outside) {
        std::vector<double> ax(103), ay(103);
        int dir = 0, count = 0;
        double rad = 0, delta = 0, length = 0;
        GEO_ComputeArc(curves > 1 ? 1 : 0, chords, 100, &px, &py, &ox, &oy, &x, &y, &dir, &rad,
                       &delta, &length, ax.data(), ay.data(), &count);
        // The arc points are read from index 1, so the first chord runs from 1 to 2 and there are
        // count - 1 chords.
        for (int k = 2; k <= count; ++k) {
          double x1 = ax[static_cast<std::size_t>(k - 1)], y1 = ay[static_cast<std::size_t>(k - 1)];
          double x2 = ax[static_cast<std::size_t>(k)], y2 = ay[static_cast<std::size_t>(k)];
          if (!ext_LineCrossesBox(x1, y1, x2, y2, &p.box))
            continue;
          double xs[3] = {0, x1, x2}, ys[3] = {0, y1, y2}, zs[3] = {0, 0, 0}, d2 = 0;
          double t = GEO_PointToLine(&p.px, &p.py, xs, ys, zs, &d2);
          // The foot moved radially onto the circle.
          double fx = xs[0] - ox, fy = ys[0] - oy, fl = std::hypot(fx, fy);
          // Scales the foot from the chord out to the arc radius: with centre (0,0) and radius 5,
          // a foot at (0,4.9) becomes (0,5). A foot on the centre has no direction and would
          // divide by zero.
          if (fl > 0)
            xs[0] = ox + fx * rad / fl, ys[0] = oy + fy * rad / fl;
          // The share of the arc covered up to the foot, counted in chords. With count = 5, k = 3
          // and t = 0.5 it is (1 + 0.5) / 4 = 0.375, so ends at 10 and 20 give 13.75. The clamp
          // keeps a foot beyond the chord's end from leaving the chord.
          double along = (static_cast<double>(k - 2) + std::clamp(t, 0.0, 1.0)) / (count - 1);
          double hz = rec_IsNullValue(pz) || rec_IsNullValue(z) ? kNullCoord : pz + (z - pz) * along;
          // Measured again because the foot has moved since GEO_PointToLine returned d2.
          pack(prev, 3, xs[0], ys[0], hz, Dist2(p, xs[0], ys[0]));
        }
      }
    }
    // Reached only for a vertex whose point was found, so prev names the vertex whose coordinates
    // are in px, py and pz. Clearing curves keeps the centre from being used for the next side
    // too.
    prev = i, px = x, py = y, pz = z, curves = 0;
  }
}

void TableHit(SelPick &p, int32_t r) {
  double xs[4], ys[4];
  table_BoxCorners(r, xs, ys);
  int sides = 0;
  for (int i = 0; i < 4; ++i) {
    int j = (i + 1) % 4;
    double c = (xs[j] - xs[i]) * (p.py - ys[i]) - (ys[j] - ys[i]) * (p.px - xs[i]);
    sides += c > 0 ? 1 : (c < 0 ? -1 : 0);
  }
  // Only a pick inside the table counts; a box that merely touches the border does not. The first
  // corner is reported, without an elevation, and the distance is taken to the middle.
  if (sides != 4 && sides != -4)
    return;
  double mx = (xs[0] + xs[1] + xs[2] + xs[3]) / 4, my = (ys[0] + ys[1] + ys[2] + ys[3]) / 4;
  sel_PackHit(p, r, TABLE, 0, 1, xs[0], ys[0], kNullCoord, Dist2(p, mx, my));
}

int BlockEntitySearch() {
  const ProjectSettings *s = settings_Get();
  return s && s->search.searchOpt != 0;
}

int StopAtFirstHit() {
  const ProjectSettings *s = settings_Get();
  return s && s->search.searchMode != 0;
}

// Walks the records of the current project from N down to 1.
void Walk(SelPick &p, int state, const unsigned char *bitmap, int excludeLocked) {
  const SelVisibility vis(p.view, 1, excludeLocked, 1);
  const RecordTable *t = rec_Table();
  const bool stop = StopAtFirstHit();
  // The downward order is what lets the lowest record number win in PointHit.
  for (int32_t r = rec_HighWater(); r >= 1; --r) {
    if (!t->bodies[static_cast<std::size_t>(r)])
      continue;
    RecordFlagWord f = t->flags[static_cast<std::size_t>(r)];
    if (((f & flag::kViewMask) >> flag::kViewShift) != p.view || !vis.Passes(r))
      continue;
    if (state != 0) {
      // With a bitmap the state picks which of its flags to test. Without one, any nonzero state
      // means the record's own select flag.
      bool set = bitmap ? sel_TestFlag(bitmap, state, r) != 0 : (f & flag::kSelect1) != 0;
      if (!set)
        continue;
    }
    // The hit test stands first in the condition so that it runs even when the walk is not to
    // stop.
    if (sel_RecInWindow(p, r) && stop)
      break;
  }
}

} // namespace

void sel_PackHit(SelPick &p, int32_t record, int type, int span, int kind, double x, double y,
                 double z, double dist2) {
  // A kind 1 hit beats any other kind, whatever the distances. A chord at 0.01 gives way to a
  // vertex at 0.5, and a later chord at 0.001 is then refused. Within the same class only a
  // strictly smaller distance wins, so the earlier hit keeps a tie.
  bool take = kind == 1 ? (dist2 < p.dist2 || p.kind != 1) : (p.kind != 1 && dist2 < p.dist2);
  if (!take)
    return;
  p.record = record, p.type = type, p.span = span, p.kind = kind;
  p.x = x, p.y = y, p.z = z, p.dist2 = dist2, p.project = p.searching;
}

// Offers one record to the pick and returns 1 only if it changed the best hit and now holds it. A
// record without a body or of an unwanted kind returns 0.
int sel_RecInWindow(SelPick &p, int32_t r) {
  RecordBody *b = rec_GetBody(r);
  if (!b)
    return 0;
  HitCounter before(p);
  const int type = b->Type();
  // kinds: point, BL, set, pline, text, table, dynaview, block
  switch (type) {
  case POINT:
    if (p.kinds[0])
      PointHit(p, r, static_cast<PointBody *>(b));
    break;
  case BL:
    if (p.kinds[1])
      BlHit(p, r, static_cast<BlBody *>(b));
    break;
  case SET:
    if (p.kinds[2])
      SetHit(p, r, static_cast<SetBody *>(b));
    break;
  case PLINE:
    if (p.kinds[3])
      PlineHit(p, r, static_cast<PlineBody *>(b));
    break;
  case TEXT:
    if (p.kinds[4])
      TextHit(p, r, static_cast<TextBody *>(b));
    break;
  case TABLE:
    if (p.kinds[5])
      TableHit(p, r);
    break;
  case DYNAVIEW:
    if (p.kinds[6]) {
      auto *d = static_cast<DynaviewBody *>(b);
      if (Inside(d->cx, d->cy, p.box))
        sel_PackHit(p, r, DYNAVIEW, 0, 1, d->cx, d->cy, kNullCoord, Dist2(p, d->cx, d->cy));
    }
    break;
  case BLOCK:
    if (p.kinds[7]) {
      auto *k = static_cast<BlockBody *>(b);
      const double *v = k->values;
      if (Inside(v[0], v[1], p.box))
        sel_PackHit(p, r, BLOCK, 0, 1, v[0], v[1], v[2], Dist2(p, v[0], v[1]));
      else if (BlockEntitySearch() || p.kinds[7] == 2)
        modules_InsertInWindow(r, p.px, p.py, 0, p.box, std::sqrt(p.boxDist2), p);
    }
    break;
  default:
    break;
  }
  return before.Changed() && p.record == r ? 1 : 0;
}

void sel_SearchObject(double x, double y, double z, double halfX, double halfY, int state,
                      int mask, int plineKind, int view, int excludeLocked,
                      const unsigned char *bitmap, int wholeDrawing, double *outX,
                      double *outY, double *outZ, int32_t *outRecord, int32_t *outSpan,
                      int32_t *outKind, RefFileEntry **outProject) {
  *outRecord = *outSpan = *outKind = 0;
  if (outProject)
    *outProject = nullptr;
  // Views 0 to 7 are those that fit the three view bits of a record; others are answered by the
  // road view module. The outputs are preset to the pick position before that call.
  if (view >= 8 || view < 0) {
    *outX = x, *outY = y, *outZ = z;
    modules_RoadViewPick(x, y, z, halfX, halfY, view, outRecord, outSpan, outKind, outX, outY,
                         outZ);
    return;
  }
  view_SetCurrent(view);
  // Has to come before the box and the distance limit, which are both computed from the half
  // sizes.
  if (wholeDrawing)
    halfX = halfY = kNoPickLimit;
  SelPick p;
  p.px = x, p.py = y, p.view = view, p.plineKind = plineKind;
  p.box = GEO_Rect{x - halfX, y - halfY, x + halfX, y + halfY};
  // The starting limit is the half diagonal squared: halves of 3 and 4 give 25. A hit other than
  // kind 1 must be nearer than that to be taken.
  p.boxDist2 = p.dist2 = halfX * halfX + halfY * halfY;
  // Without a hit, the pick position itself is returned, with record 0.
  p.x = x, p.y = y, p.z = z;
  int k[8] = {};
  sel_DecodeSearchMask(mask, &k[0], &k[1], &k[2], &k[3], &k[4], &k[5], &k[6], &k[7]);
  std::copy(std::begin(k), std::end(k), std::begin(p.kinds));
  const int current = slot_GetCurrent();
  p.searching = reffile_Master(current);
  Walk(p, state, bitmap, excludeLocked);
  // Reference projects are searched only in view 0 and without a bitmap. The same pick goes on, so
  // their hits compete with those of the current project. Stopping at the first hit ends one walk,
  // not this loop.
  if ((mask & 0x40000000) && view == 0 && !bitmap) {
    if (RefFileList *list = reffile_List(current)) {
      RefFileEntry *master = reffile_Master(current);
      for (RefFileEntry &e : list->entries) {
        if (&e == master || e.slot < 0 || e.slot == current || !slot_IsUsed(e.slot))
          continue;
        // Slot and searching change together: the first decides which records are read, the second
        // which project a hit is credited to. A record number alone does not tell the projects
        // apart.
        slot_SetCurrent(e.slot);
        p.searching = &e;
        Walk(p, state, bitmap, excludeLocked);
      }
      // Puts the caller's project back, or later calls would work on the last reference project.
      slot_SetCurrent(current);
    }
  }
  *outRecord = p.record, *outSpan = p.span, *outKind = p.kind;
  *outX = p.x, *outY = p.y, *outZ = p.z;
  if (outProject)
    *outProject = p.project;
}
