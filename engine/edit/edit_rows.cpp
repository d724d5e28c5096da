// Corner treatment of crossing rows: the selected plines, sets and BL records are rows (a
// closed line alone, or two partner edges of one group word); where rows cross, each edge
// loses what lies inside the other rows and every corner gets a fillet arc or a chamfer.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "core/file/dn_db.h"
#include "core/records/plines.h"
#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/runtime/undo.h"
#include "core/records/views.h"
#include "edit/edit_lines.h"
#include "edit/polyrec.h"
#include "fenlow.h"

using namespace corvex;

namespace {

// Compared with squared distances, so the ends of partner edges may be 0.001 out of square.
constexpr double kPartnerTol2 = 1e-6;
// Smaller corner sizes count as none: edit_IntersectRow makes no corner, and OutwardOffset refuses
// to offset an open edge.
constexpr double kMinRadius = 0.0001;

int ViewOf(int32_t r) { return (rec_GetFlags(r) & flag::kViewMask) >> flag::kViewShift; }
void SetBits(int32_t r, RecordFlagWord on, RecordFlagWord off) {
  rec_SetFlags(r, static_cast<RecordFlagWord>((rec_GetFlags(r) | on) & ~off));
}
bool Live(int32_t r) { return rec_GetBody(r) && !(rec_GetFlags(r) & flag::kDeleted); }

// The struct frees nothing itself. A copy refers to the same Wendrel nodes, so only the one in
// Edges may release them.
struct Edge {
  int32_t record = 0;
  int type = 0;
  uint32_t group = 0;
  double radius = 0; // the record's begin station: negative asks for a chamfer
  Wendrel w{};
  int partner = -1;
  Wendrel outline{}; // the row's outline (built for the first edge of a row)
  int row = 0;       // the edge whose outline stands for the row
};

// Owner of the nodes of the edges and outlines. Copying is barred because two owners would free
// the same nodes twice.
struct Edges {
  std::vector<Edge> list;
  Edges() = default;
  Edges(const Edges &) = delete;
  Edges &operator=(const Edges &) = delete;
  ~Edges() {
    for (Edge &e : list) {
      WDRL_DeleteWendrel(&e.w);
      WDRL_DeleteWendrel(&e.outline);
    }
  }
};

// The begin station doubles as the corner size of a row. BL records and sets without a station
// give 0, which asks for no corner.
double BeginStation(int32_t r) {
  RecordBody *b = rec_GetBody(r);
  if (!b)
    return 0;
  if (b->Type() == PLINE)
    return static_cast<PlineBody *>(b)->begStation;
  if (b->Type() == SET)
    if (const double *s = static_cast<SetBody *>(b)->BeginStation())
      return *s;
  return 0;
}

GEO_Point Plan(const GEO_Point3d &p) { return {p.x, p.y}; }

// Squared distance of p from the line through `at` square to the direction (dx, dy).
double OffPerpendicular(const GEO_Point &at, double dx, double dy, const GEO_Point &p) {
  // Measures how far p lies along the direction. With at = (0, 0), direction (2, 0) and p = (3, 4)
  // this is 3, and the result is 9. A zero direction gives a huge value, so it cannot pass the
  // partner tolerance.
  const double len = std::hypot(dx, dy);
  if (len == 0)
    return 1e300;
  const double along = ((p.x - at.x) * dx + (p.y - at.y) * dy) / len;
  return along * along;
}

// Direction of the edge at its start and at its end.
void EndDirections(const Wendrel &w, double start[2], double end[2]) {
  // Needs at least two nodes; edit_IntersectRow drops shorter edges before they get here.
  const WendrelNode *a = w.first, *b = a->next;
  start[0] = b->point.x - a->point.x;
  start[1] = b->point.y - a->point.y;
  const WendrelNode *z = w.last, *y = z->prev;
  end[0] = z->point.x - y->point.x;
  end[1] = z->point.y - y->point.y;
}

// Partners share a non-zero group word, are both open and start and end square to each other.
// Start is compared with start and end with end, so two edges that run in opposite directions do
// not pair.
bool ArePartners(const Edge &k, const Edge &j) {
  if (!k.group || k.group != j.group || WDRL_ClosedWendrel(&k.w) || WDRL_ClosedWendrel(&j.w))
    return false;
  double s[2], e[2];
  EndDirections(k.w, s, e);
  return OffPerpendicular(Plan(k.w.first->point), s[0], s[1], Plan(j.w.first->point)) <=
             kPartnerTol2 &&
         OffPerpendicular(Plan(k.w.last->point), e[0], e[1], Plan(j.w.last->point)) <=
             kPartnerTol2;
}

// The outline of a row: a closed edge as it is; partner edges as the first edge, a line to
// the partner's end, the partner reversed and a closing line.
bool BuildOutline(Edges &edges, int k, int32_t *error) {
  Edge &e = edges.list[static_cast<std::size_t>(k)];
  int err = 0;
  WDRL_CopyWendrel(&e.outline, &e.w, &err);
  if (!err && e.partner >= 0) {
    Wendrel other{};
    WDRL_InitializeWendrel(&other);
    WDRL_CopyWendrel(&other, &edges.list[static_cast<std::size_t>(e.partner)].w, &err);
    if (!err) {
      // Partners run the same way, so the second is turned round to lead from the end of the first
      // back to its start; the closing line then completes the ring.
      WDRL_ReverseWendrel(&other);
      WDRL_ConnectWendrel(0, &e.outline, &other);
      WDRL_CloseWendrel(&e.outline, 1, &err);
    }
    WDRL_DeleteWendrel(&other);
  }
  // The outline stands for the whole row, so parts that are hidden in the source edge must count
  // too.
  for (WendrelNode *n = e.outline.first; n; n = n->next)
    n->flags |= WDRL_FLAG_VISIBLE;
  WDRL_ComputeMinmaxWendrel(&e.outline);
  *error = err;
  return err == 0;
}

// The edge offset outward by w (away from its partner); false when there is none.
bool OutwardOffset(Edges &edges, const Edge &e, double w, Wendrel *out, int32_t *error) {
  int err = 0;
  WDRL_InitializeWendrel(out);
  if (WDRL_ClosedWendrel(&e.w)) {
    Wendrel copy{};
    WDRL_InitializeWendrel(&copy);
    WDRL_CopyWendrel(&copy, &e.w, &err);
    if (!err)
      WDRL_ExpandWendrel(&copy, &w, out, &err);
    WDRL_DeleteWendrel(&copy);
  } else {
    // An open edge without a partner has no outward side. The output is already initialised here,
    // so the caller can delete it after a false return as well.
    if (e.partner < 0 || w < kMinRadius)
      return false;
    // the side opposite to where the partner's first point lies (offsets positive right)
    const Edge &p = edges.list[static_cast<std::size_t>(e.partner)];
    const GEO_Point a = Plan(e.w.first->point), b = Plan(e.w.first->next->point);
    const GEO_Point q = Plan(p.w.first->point);
    double d2 = 0;
    int side = 0;
    GEO_Distance2ToLine(&a, &b, &q, &d2, &side);
    Wendrel copy{};
    WDRL_InitializeWendrel(&copy);
    WDRL_CopyWendrel(&copy, &e.w, &err);
    for (WendrelNode *n = copy.first; n; n = n->next)
      n->flags |= WDRL_FLAG_VISIBLE;
    // A positive offset goes right. When the partner lies on the positive side the sign is turned,
    // so that the offset leads away from it.
    if (!err)
      WDRL_OffsetWendrel(&copy, out, side > 0 ? -w : w, 0, &err);
    WDRL_DeleteWendrel(&copy);
  }
  WDRL_ComputeMinmaxWendrel(out);
  *error = err;
  return err == 0 && out->count >= 2;
}

double StationAt(Wendrel *w, const GEO_Point &p, bool *found, GEO_Point3d *foot = nullptr) {
  WendrelNode *node = nullptr;
  double t = 0, station = 0, offset = 0;
  GEO_Point3d f{};
  *found = WDRL_LocatePointWendrel(w, &p, &node, &t, &f, &station, &offset) != 0;
  if (foot)
    *foot = f;
  return station;
}

// Hides the run of the edge between two of its nodes.
void HideBetween(WendrelNode *a, WendrelNode *b) {
  // Nothing lies between a node and itself, and a missing node gives no run to hide.
  if (!a || !b || a == b)
    return;
  // which comes first along the edge
  for (WendrelNode *n = a; n; n = n->next)
    if (n == b) {
      // The nodes are passed in edge order. If the walk from a does not meet b, then b comes first
      // and the call below swaps them.
      WDRL_PutVisibleWendrel(a, b, 0);
      return;
    }
  WDRL_PutVisibleWendrel(b, a, 0);
}

// The corner piece as a new record with the properties of the row record with the smaller
// group word.
void MakeCorner(const Edge &k, const Edge &j, bool chamfer, const GEO_Point &s,
                const GEO_Point &t1, const GEO_Point &t2, double w, int32_t *error) {
  // With equal group words j is the owner.
  const Edge &owner = k.group < j.group ? k : j;
  int layer = 0, colour = 0, linetype = 0;
  rec_GetLayerColorAndLinetype(owner.record, &layer, &colour, &linetype);
  Wendrel piece{};
  WDRL_InitializeWendrel(&piece);
  int err = 0;
  const GEO_Point3d a{t1.x, t1.y, WDRL_NO_ELEVATION}, b{t2.x, t2.y, WDRL_NO_ELEVATION};
  if (chamfer) {
    WDRL_AddLineSegmentWendrel(&piece, 0, 0, &a, &b, &err);
  } else {
    double d2 = 0;
    int side = 0;
    // The side of t2 seen along the line from the centre s to t1 decides which way the arc turns,
    // so that it runs from t1 to t2 about s.
    GEO_Distance2ToLine(&s, &t1, &t2, &d2, &side);
    const GEO_Point3d c{s.x, s.y, WDRL_NO_ELEVATION};
    WDRL_AddArcSegmentWendrel(&piece, side >= 0 ? 1 : -1, 0, 0, 0, &a, &c, &b, &w, &err);
  }
  if (err) {
    WDRL_DeleteWendrel(&piece);
    *error = err;
    return;
  }
  // The piece takes the owner's type, except that a BL owner gets a set.
  polyrec_WendrelToRec(0, nullptr, 1, 0, 0, &piece, owner.type == PLINE ? PLINE : SET, layer,
                       colour, linetype, error);
}

// One corner between edges k and j with radius w (negative: chamfer).
void TreatCorner(Edges &edges, int k, int j, double w, int32_t *error) {
  Edge &ek = edges.list[static_cast<std::size_t>(k)];
  Edge &ej = edges.list[static_cast<std::size_t>(j)];
  const bool chamfer = w < 0;
  const double r = std::fabs(w);
  Wendrel ok{}, oj{}, sx{};
  WDRL_InitializeWendrel(&ok);
  WDRL_InitializeWendrel(&oj);
  WDRL_InitializeWendrel(&sx);
  int err = 0;
  // Points at distance r outside both edges are the possible fillet centres. For edges along x = 0
  // and y = 0 with their outer sides towards positive values and r = 2, the offsets meet at (2,
  // 2), with feet at (0, 2) and (2, 0).
  if (OutwardOffset(edges, ek, r, &ok, error) && OutwardOffset(edges, ej, r, &oj, error))
    WDRL_WendrelXWendrel(&ok, &oj, &sx, &err);
  std::vector<GEO_Point> centres;
  for (const WendrelNode *n = sx.first; n; n = n->next)
    centres.push_back(Plan(n->point));
  WDRL_DeleteWendrel(&ok);
  WDRL_DeleteWendrel(&oj);
  WDRL_DeleteWendrel(&sx);
  if (err)
    *error = err;
  for (const GEO_Point &s : centres) {
    if (*error)
      return;
    GEO_Point3d f1{}, f2{};
    WendrelNode *n1 = nullptr, *n2 = nullptr;
    int e1 = 0, e2 = 0;
    if (!chamfer) {
      // A fillet ends at the feet of the centre, so both edges get a node there. A chamfer only
      // locates the feet, to learn on which side of the crossing it lies; its own end nodes are
      // made further down.
      WDRL_PointBreakWendrel(&ek.w, &s, 1, &n1, &f1, &e1);
      if (e1 || !n1) {
        *error = e1;
        continue;
      }
      WDRL_PointBreakWendrel(&ej.w, &s, 1, &n2, &f2, &e2);
      if (e2 || !n2) {
        // The first edge has already been broken for a corner that will not be made, so the break
        // mark is taken off again.
        n1->flags &= ~WDRL_FLAG_BREAK;
        *error = e2;
        continue;
      }
    } else {
      bool a = false, b = false;
      StationAt(&ek.w, s, &a, &f1);
      StationAt(&ej.w, s, &b, &f2);
      if (!a || !b)
        continue;
    }
    const GEO_Point t1 = Plan(f1), t2 = Plan(f2);
    double d2 = 0;
    int side = 0;
    GEO_Distance2ToLine(&s, &t1, &t2, &d2, &side);
    if (d2 < 1e-12)
      continue; // T2 on the line from S to T1
    GEO_Point pi{};
    int failed = 0;
    // The tangents at the feet meet where the corner should be, at (0, 0) in the example of the
    // offsets. The real crossing of the edges is searched from there.
    GEO_PiOfArc(side >= 0 ? 1 : -1, &t1, &s, &t2, &pi, &failed);
    if (failed)
      continue;
    WendrelNode *ca = nullptr, *cb = nullptr;
    double ta = 0, tb = 0;
    GEO_Point crossing{};
    int found = 0;
    WDRL_ClosestWendrelXWendrel(0, &ek.w, &ej.w, &pi, &ca, &cb, &ta, &tb, &crossing, &found);
    // Two edges may cross more than once. A crossing farther than r from the tangent point belongs
    // to another corner, and this centre is skipped.
    if (!found || std::hypot(crossing.x - pi.x, crossing.y - pi.y) > r + 1e-6)
      continue;
    GEO_Point3d dummy{};
    WendrelNode *ck = nullptr, *cj = nullptr;
    WDRL_PointBreakWendrel(&ek.w, &crossing, 1, &ck, &dummy, &e1);
    WDRL_PointBreakWendrel(&ej.w, &crossing, 1, &cj, &dummy, &e2);
    if (e1 || e2 || !ck || !cj) {
      *error = e1 ? e1 : e2;
      continue;
    }
    GEO_Point c1 = t1, c2 = t2;
    if (chamfer) {
      // w along each edge from the crossing towards the foot of S
      bool a = false, b = false;
      const double sc = StationAt(&ek.w, crossing, &a), sf = StationAt(&ek.w, t1, &b);
      // With the crossing at station 10 and r = 3, a foot at station 14 puts the chamfer end at
      // 13, and a foot at 6 puts it at 7.
      const double s1 = sc + (sf >= sc ? r : -r);
      const double sc2 = StationAt(&ej.w, crossing, &a), sf2 = StationAt(&ej.w, t2, &b);
      const double s2 = sc2 + (sf2 >= sc2 ? r : -r);
      GEO_Point3d p1{}, p2{};
      WDRL_StationBreakWendrel(&ek.w, &s1, &n1, &p1, &e1);
      WDRL_StationBreakWendrel(&ej.w, &s2, &n2, &p2, &e2);
      if (e1 || e2 || !n1 || !n2) {
        *error = e1 ? e1 : e2;
        continue;
      }
      c1 = Plan(p1);
      c2 = Plan(p2);
    }
    // Each edge loses the stretch from the crossing to its end of the corner piece, which takes
    // the place of both stretches.
    HideBetween(ck, n1);
    HideBetween(cj, n2);
    MakeCorner(ek, ej, chamfer, s, c1, c2, r, error);
  }
}

} // namespace

void edit_CleanRowPoints(const int32_t *records, Wendrel *wendrels, int count) {
  // kSelect2 serves below as the mark for points to delete, so marks left from earlier work must
  // go first.
  rec_FlagOp(FLAG_CLEAR2, 1, rec_HighWater());
  for (int k = 0; k < count; ++k) {
    // The rows are marked deleted before the points are looked at. The search for points still in
    // use passes over deleted records, so the old rows cannot hold on to their own points.
    undo_SaveBefore(records[k]);
    SetBits(records[k], flag::kDeleted, 0);
  }
  bool any = false;
  for (int k = 0; k < count; ++k) {
    const int type = rec_GetType(records[k]);
    if (type != BL && type != SET)
      continue;
    for (WendrelNode *n = wendrels[k].first; n; n = n->next) {
      // The visible flag of a node covers the segment that follows it, so the segment before is
      // read from the previous node. A point stays a candidate only if neither side is visible; an
      // end node has just one side to check.
      const bool before = n->prev && (n->prev->flags & WDRL_FLAG_VISIBLE);
      const bool after = n->next && (n->flags & WDRL_FLAG_VISIBLE);
      if (before || after)
        continue;
      auto mark = [&](int32_t number) {
        const int32_t *entry = number > 0 ? rec_PointEntry(number) : nullptr;
        if (entry && *entry && Live(*entry)) {
          SetBits(*entry, flag::kSelect2, 0);
          any = true;
        }
      };
      mark(static_cast<int32_t>(n->code));
      // A curve can carry one more point number, which is treated like that of the node.
      if (n->curve && n->curve->spare > 0)
        mark(static_cast<int32_t>(n->curve->spare));
    }
  }
  if (any) {
    // points still used by a live BL or set keep their place
    for (int32_t r = 1; r <= rec_HighWater(); ++r) {
      if (!Live(r) || (rec_GetType(r) != SET && rec_GetType(r) != BL))
        continue;
      RecordBody *b = rec_GetBody(r);
      const uint32_t *words = b->Type() == SET ? static_cast<SetBody *>(b)->Elements()
                                               : static_cast<BlBody *>(b)->Points();
      for (int i = 0; i < b->h.count; ++i) {
        const int32_t number = static_cast<int32_t>(words[i] & kPointNumberMask);
        if (const int32_t *entry = rec_PointEntry(number); entry && *entry)
          SetBits(*entry, 0, flag::kSelect2);
      }
    }
    // What still carries the mark is used by no live BL or set and goes as well, with a
    // before-image for undo.
    for (int32_t r = 1; r <= rec_HighWater(); ++r)
      if (rec_GetBody(r) && (rec_GetFlags(r) & flag::kSelect2) &&
          !(rec_GetFlags(r) & flag::kDeleted)) {
        undo_SaveBefore(r);
        SetBits(r, flag::kDeleted, 0);
      }
  }
  dn_db_MarkDirty();
  int32_t e = 0;
  rec_MarkDeleted(0, &e); // purges every record marked deleted
}

void edit_IntersectRow(int join, int32_t *error) {
  int32_t local = 0;
  if (!error)
    error = &local;
  *error = 0;
  try {
    Edges edges;
    const int32_t high = rec_HighWater();
    bool first = true;
    std::vector<int32_t> selected;
    for (int32_t r = 1; r <= high; ++r) {
      if (!Live(r) || !(rec_GetFlags(r) & flag::kSelect1))
        continue;
      undo_SaveBefore(r);
      // The view of the first selected live record becomes current, whatever the type of that
      // record.
      if (first) {
        view_SetCurrent(ViewOf(r));
        first = false;
      }
      const int type = rec_GetType(r);
      if (type == BL || type == PLINE || type == SET)
        selected.push_back(r);
    }
    if (selected.empty())
      return;
    for (int32_t r : selected) {
      Edge e;
      e.record = r;
      e.type = rec_GetType(r);
      rec_GetGroup(r, &e.group);
      e.radius = BeginStation(r);
      WDRL_InitializeWendrel(&e.outline);
      polyrec_WendrelOfRec(r, &e.w, error);
      // The edge is not in the list yet, so Edges would not free its nodes.
      if (*error) {
        WDRL_DeleteWendrel(&e.w);
        return;
      }
      if (e.w.count < 2) {
        WDRL_DeleteWendrel(&e.w);
        continue;
      }
      edges.list.push_back(e);
    }
    // partners; open edges without one take no part
    const int n = static_cast<int>(edges.list.size());
    // The first match wins and binds both edges, so a third edge with the same group word finds
    // them taken.
    for (int k = 0; k < n; ++k)
      for (int j = 0; j < n; ++j)
        if (j != k && edges.list[k].partner < 0 && edges.list[j].partner < 0 &&
            ArePartners(edges.list[k], edges.list[j])) {
          edges.list[k].partner = j;
          edges.list[j].partner = k;
        }
    std::vector<char> used(static_cast<std::size_t>(n), 0);
    for (int k = 0; k < n; ++k) {
      Edge &e = edges.list[k];
      used[k] = WDRL_ClosedWendrel(&e.w) || e.partner >= 0;
      // A pair is represented by its lower index: partners 2 and 5 both get row 2, and the outline
      // is built only there. A closed edge stands for itself.
      e.row = e.partner >= 0 && e.partner < k ? e.partner : k;
    }
    // Sets the select bit on all existing records. The flip near the end then clears it on them
    // and turns it on for records made in between without it.
    for (int32_t r = 1; r <= rec_HighWater(); ++r)
      if (rec_GetBody(r))
        SetBits(r, flag::kSelect1, 0);
    // All outlines are built before any edge is cut. They are copies, so hiding parts of one edge
    // does not change the shape that cuts the others.
    for (int k = 0; k < n && !*error; ++k)
      if (used[k] && edges.list[k].row == k)
        BuildOutline(edges, k, error);
    // each edge loses what lies inside the other rows
    for (int k = 0; k < n && !*error; ++k) {
      if (!used[k])
        continue;
      for (int j = 0; j < n && !*error; ++j) {
        // Each row cuts once, through the edge that holds its outline, and an edge is not cut by
        // its own row.
        if (!used[j] || edges.list[j].row != j || edges.list[k].row == j)
          continue;
        int hidden = 0, err = 0;
        WendrelNode *unsupported = nullptr;
        WDRL_HideWendrel(&edges.list[j].outline, &edges.list[k].w, 1, &hidden, &unsupported,
                         &err);
        *error = err;
      }
    }
    // the corners
    for (int k = 0; k < n && !*error; ++k) {
      for (int j = k + 1; j < n && !*error; ++j) {
        if (!used[k] || !used[j] || edges.list[k].partner == j)
          continue;
        const double a = edges.list[k].radius, b = edges.list[j].radius;
        // The larger size wins and brings its sign along: 3 against -5 gives a chamfer of 5. At
        // equal size the value of j is taken.
        const double w = std::fabs(a) > std::fabs(b) ? a : b;
        if (std::fabs(w) < kMinRadius)
          continue;
        WendrelNode *na = nullptr, *nb = nullptr;
        double ta = 0, tb = 0;
        GEO_Point crossing{};
        int found = 0;
        const GEO_Point ref = Plan(edges.list[k].w.first->point);
        WDRL_ClosestWendrelXWendrel(0, &edges.list[k].w, &edges.list[j].w, &ref, &na, &nb, &ta,
                                    &tb, &crossing, &found);
        // Pairs that do not cross get no corner.
        if (found)
          TreatCorner(edges, k, j, w, error);
      }
    }
    // the edges written back without their hidden parts
    std::vector<int32_t> rows;
    std::vector<Wendrel> kept;
    for (int k = 0; k < n && !*error; ++k) {
      Edge &e = edges.list[k];
      if (!used[k])
        continue;
      Wendrel copy{};
      WDRL_InitializeWendrel(&copy);
      int err = 0;
      WDRL_CopyWendrel(&copy, &e.w, &err);
      int layer = 0, colour = 0, linetype = 0;
      rec_GetLayerColorAndLinetype(e.record, &layer, &colour, &linetype);
      if (!err)
        polyrec_WendrelToRec(0, nullptr, 1, e.record, 0, &copy, e.type == PLINE ? PLINE : SET,
                             layer, colour, linetype, error);
      else
        *error = err;
      WDRL_DeleteWendrel(&copy);
      rows.push_back(e.record);
      // The nodes still belong to edges; kept only refers to them. edit_CleanRowPoints reads their
      // visible flags, so it has to run before edges goes out of scope.
      kept.push_back(e.w);
    }
    // the new records alone stay selected
    for (int32_t r = 1; r <= rec_HighWater(); ++r)
      if (rec_GetBody(r))
        rec_SetFlags(r, static_cast<RecordFlagWord>(rec_GetFlags(r) ^ flag::kSelect1));
    edit_CleanRowPoints(rows.data(), kept.data(), static_cast<int>(rows.size()));
  } catch (const std::bad_alloc &) {
    *error = 1;
    return;
  }
  // edit_JoinOpenLines picks its lines by the select bit, so it relies on the flip above having
  // moved the selection to the new records.
  if (join && !*error)
    edit_JoinOpenLines(1, 1, 1, error);
}
