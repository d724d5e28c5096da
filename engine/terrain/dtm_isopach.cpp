// The isopach: a thickness model of the second surface over the first (plane mode: the first
// surface a level plane), with points at both surfaces' vertices and wherever their lines,
// hulls and edges lie over each other, and breaklines along them.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <set>
#include <vector>

#include "core/records/layer.h"
#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/records/rec_body.h"
#include "core/records/rec_prefetch.h"
#include "core/records/sets.h"
#include "core/runtime/host.h"
#include "core/runtime/settings_groups.h"
#include "edit/owned_wendrel.h"
#include "edit/polyrec.h"
#include "terrain/dtm.h"
#include "terrain/dtm_isopach.h"
#include "terrain/dtm_volume.h"
#include "terrain/point_table.h"
#include "terrain/tin.h"

using namespace corvex;

namespace {

constexpr int32_t kStopped = 6;
constexpr double kUnset = -9.99e29;
constexpr uint32_t kBreakLink = 1u << 27;
constexpr int kSetBreaklines = 3; // LinkGroup::ints5: sets are breaklines of the isopach

struct Extents {
  double x0 = 9.99e9, y0 = 9.99e9, x1 = -9.99e9, y1 = -9.99e9;
  bool Holds(double x, double y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
  // The box of a-b lies wholly beside this one.
  bool Misses(double ax, double ay, double bx, double by) const {
    return std::max(ax, bx) < x0 || std::min(ax, bx) > x1 || std::max(ay, by) < y0 ||
           std::min(ay, by) > y1;
  }
};

bool Visible(const WendrelNode *n) { return (n->flags & WDRL_FLAG_VISIBLE) != 0; }
void SetVisible(WendrelNode *n, bool on) {
  n->flags = on ? n->flags | WDRL_FLAG_VISIBLE : n->flags & ~WDRL_FLAG_VISIBLE;
}

// One of the two surfaces: its layer, its model's point and line records, its hull.
struct Surface {
  int layer = 0;
  std::vector<int32_t> points, lines;
  Extents extents;
  int32_t start = 0; // the hull point, then where the last location ended
  OwnedWendrel hull;
};

// Links the surface's layer and gathers its members and hull.
bool Gather(Surface &s, int32_t *error) {
  dtm_DtmLink(s.layer, &s.start, error);
  if (*error)
    return false;
  if (settings_Groups()->link.int850)
    dtm_CheckLinkRings(s.layer);
  const RecordTable *t = rec_Table();
  const int32_t last = t ? std::min<int32_t>(t->highWater, static_cast<int32_t>(t->flags.size()) - 1) : 0;
  for (int32_t r = 1; r <= last; ++r) {
    // The flag word first: most bodies stay untouched.
    if (!(t->flags[static_cast<std::size_t>(r)] & flag::kBit11))
      continue;
    RecordBody *b = t->bodies[static_cast<std::size_t>(r)].get();
    if (!b || b->h.layer != s.layer)
      continue;
    if (b->Type() == POINT)
      s.points.push_back(r);
    else if (b->Type() == BL || b->Type() == SET)
      s.lines.push_back(r);
  }
  int32_t we = 0;
  dtm_RingToWendrel(s.start, &s.hull.w, &we);
  if (we) {
    *error = we;
    return false;
  }
  s.extents = Extents{s.hull.w.extents.xmin, s.hull.w.extents.ymin, s.hull.w.extents.xmax,
                      s.hull.w.extents.ymax};
  return true;
}

// Where a boundary crosses itself: the two positions (a pline's control points) or the
// points of the two nodes; false when it does not.
bool CrossesItself(int32_t record, Wendrel *w, int *a, int *b) {
  WendrelNode *n1 = nullptr, *n2 = nullptr;
  if (!WDRL_OverlappingWendrel(w, &n1, &n2))
    return false;
  if (rec_GetType(record) == PLINE) {
    *a = WDRL_CountAtNodeWendrel(w, n1) + 1;
    *b = WDRL_CountAtNodeWendrel(w, n2) + 1;
  } else {
    *a = n1->index;
    *b = n2->index;
  }
  return true;
}

// A BL or SET record as a Wendrel whose segments lying in its layer's model are visible (the
// nodes numbered by position); false when memory ran out.
bool LineWendrel(int32_t record, Wendrel *w) {
  RecordBody *b = rec_GetBody(record);
  int err = 0;
  if (b->Type() == SET) {
    int32_t e = 0;
    polyrec_WendrelFromRec(record, w, &e);
    if (e)
      return false;
    for (WendrelNode *n = w->first; n && n->next; n = n->next)
      SetVisible(n, Visible(n) && dntype_IsSetSegmentInDtm(record, n->index, n->next->index));
    return true;
  }
  WDRL_InitializeWendrel(w);
  for (int k = 1; k < b->h.count && !err; ++k) {
    GEO_Point3d s{}, e{};
    const auto a = static_cast<int32_t>(static_cast<uint32_t>(dntype_GetNodePt(record, k - 1)) & terrain::kLinkNumberBits);
    const auto c = static_cast<int32_t>(static_cast<uint32_t>(dntype_GetNodePt(record, k)) & terrain::kLinkNumberBits);
    if (!dntype_PtExists(a) || !dntype_PtExists(c))
      continue;
    dntype_PtGetXyz(a, &s.x, &s.y, &s.z);
    dntype_PtGetXyz(c, &e.x, &e.y, &e.z);
    if (w->last && (w->last->point.x != s.x || w->last->point.y != s.y)) {
      // A gap where a node names no point: an invisible joint.
      const GEO_Point3d last = w->last->point;
      WDRL_AddLineSegmentWendrel(w, -1, k, &last, &s, &err);
      SetVisible(w->last->prev, false);
    }
    WDRL_AddLineSegmentWendrel(w, k, k + 1, &s, &e, &err);
    SetVisible(w->last->prev, dntype_IsBlSegmentInDtm(record, k, k + 1) != 0);
  }
  return err == 0;
}

// Sorts the keys by their upper 32 bits, keys with equal upper halves kept in their order:
// three counting passes of 11 bits.
void SortByHigh(std::vector<uint64_t> &keys) {
  std::vector<uint64_t> moved(keys.size());
  for (int shift = 32; shift < 64; shift += 11) {
    std::array<uint32_t, 2049> at{};
    for (uint64_t k : keys)
      ++at[((k >> shift) & 0x7FFu) + 1];
    for (std::size_t d = 1; d < at.size(); ++d)
      at[d] += at[d - 1];
    for (uint64_t k : keys)
      moved[at[(k >> shift) & 0x7FFu]++] = k;
    keys.swap(moved);
  }
}

// Puts each run of keys at the same place on the curve (the upper halves equal) in the order
// of less(lower half, lower half), which compares positions: the order then follows the
// geometry alone, not the record numbers the lower halves were taken in.
template <class Less> void TiesInOrder(std::vector<uint64_t> &keys, Less &&less) {
  for (std::size_t k = 0; k < keys.size();) {
    std::size_t end = k + 1;
    while (end < keys.size() && keys[end] >> 32 == keys[k] >> 32)
      ++end;
    if (end - k > 1)
      std::sort(keys.begin() + static_cast<std::ptrdiff_t>(k), keys.begin() + static_cast<std::ptrdiff_t>(end),
                [&](uint64_t a, uint64_t b) { return less(static_cast<uint32_t>(a), static_cast<uint32_t>(b)); });
    k = end;
  }
}

// Lower x, then lower y.
bool WestOf(double ax, double ay, double bx, double by) { return ax < bx || (ax == bx && ay < by); }

// Places along a Hilbert curve through a 65536 x 65536 grid over the extents (its square).
struct HilbertGrid {
  explicit HilbertGrid(const Extents &e) : x0(e.x0), y0(e.y0) {
    const double w = std::max(e.x1 - e.x0, e.y1 - e.y0);
    scale = w > 0 ? 65535.0 / w : 0;
  }
  uint32_t Key(double x, double y) const {
    const double gx = std::clamp((x - x0) * scale, 0.0, 65535.0);
    const double gy = std::clamp((y - y0) * scale, 0.0, 65535.0);
    return terrain::HilbertIndex4(static_cast<uint32_t>(gx), static_cast<uint32_t>(gy));
  }
  double x0, y0, scale = 0;
};

// The point records along a Hilbert curve over the extents; records at the same place on
// the curve by their positions (lower x, then lower y).
std::vector<int32_t> HilbertOrder(const std::vector<int32_t> &points, const Extents &e) {
  const HilbertGrid grid(e);
  std::vector<uint64_t> keyed;
  keyed.reserve(points.size());
  for (int32_t r : points) {
    const auto *p = static_cast<const PointBody *>(rec_GetBody(r));
    keyed.push_back(uint64_t{grid.Key(p->x, p->y)} << 32 | static_cast<uint32_t>(r));
  }
  SortByHigh(keyed);
  TiesInOrder(keyed, [](uint32_t a, uint32_t b) {
    const auto *p = static_cast<const PointBody *>(rec_GetBody(static_cast<int32_t>(a)));
    const auto *q = static_cast<const PointBody *>(rec_GetBody(static_cast<int32_t>(b)));
    return WestOf(p->x, p->y, q->x, q->y);
  });
  std::vector<int32_t> out;
  out.reserve(keyed.size());
  for (uint64_t k : keyed)
    out.push_back(static_cast<int32_t>(k & 0xFFFFFFFFu));
  return out;
}

// The linked points of a layer's model by their exact position. Its points lie at least the
// location's duplicate distance (0.001) apart, so a position one of them holds is located at
// that point from any start, and no walk is needed to find it. The points are kept in the
// order of a Hilbert curve over their extents, in buckets of its leading bits, so that
// positions near each other are looked up in memory near each other.
class VertexIndex {
public:
  void Build(int layer) {
    entries_.clear();
    linked_.clear();
    const RecordTable *t = rec_Table();
    if (!t)
      return;
    std::vector<Entry> found;
    Extents box;
    for (int32_t r = 1; r <= t->highWater; ++r) {
      if (!(rec_GetFlags(r) & flag::kBit11))
        continue;
      const RecordBody *b = t->bodies[static_cast<std::size_t>(r)].get();
      if (!b || b->Type() != POINT || b->h.layer != layer || b->h.count < 2)
        continue;
      const auto *p = static_cast<const PointBody *>(b);
      if (!std::isfinite(p->x) || !std::isfinite(p->y))
        continue;
      found.push_back({p->x, p->y, static_cast<int32_t>(p->number & terrain::kLinkNumberBits)});
      const auto number = static_cast<std::size_t>(found.back().number);
      if (number >= linked_.size())
        linked_.resize(std::max(2 * linked_.size(), number + 1), 0);
      linked_[number] = 1;
      box = Extents{std::min(box.x0, p->x), std::min(box.y0, p->y), std::max(box.x1, p->x),
                    std::max(box.y1, p->y)};
    }
    if (found.empty())
      return;
    grid_ = HilbertGrid(box);
    int bits = 4;
    while (bits < 24 && (std::size_t{1} << bits) < found.size())
      ++bits;
    shift_ = 32 - bits;
    std::vector<uint64_t> keyed;
    keyed.reserve(found.size());
    for (std::size_t k = 0; k < found.size(); ++k)
      keyed.push_back(uint64_t{grid_.Key(found[k].x, found[k].y)} << 32 | k);
    SortByHigh(keyed);
    entries_.reserve(found.size());
    starts_.assign((std::size_t{1} << bits) + 1, 0);
    for (uint64_t k : keyed) {
      entries_.push_back(found[static_cast<std::size_t>(k & 0xFFFFFFFFu)]);
      ++starts_[(k >> 32 >> shift_) + 1];
    }
    for (std::size_t b = 1; b < starts_.size(); ++b)
      starts_[b] += starts_[b - 1];
  }
  // The point at exactly (x, y), 0 when none.
  int32_t Find(double x, double y) const {
    if (entries_.empty() || !std::isfinite(x) || !std::isfinite(y))
      return 0;
    const uint32_t bucket = grid_.Key(x, y) >> shift_;
    const uint64_t bx = Bits(x), by = Bits(y);
    for (uint32_t k = starts_[bucket]; k < starts_[bucket + 1]; ++k)
      if (Bits(entries_[k].x) == bx && Bits(entries_[k].y) == by)
        return entries_[k].number;
    return 0;
  }
  // Whether point `number` is one of the model's.
  bool Holds(int32_t number) const {
    return number > 0 && static_cast<std::size_t>(number) < linked_.size() && linked_[static_cast<std::size_t>(number)];
  }

private:
  struct Entry {
    double x, y;
    int32_t number;
  };
  static uint64_t Bits(double v) {
    uint64_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    return b;
  }
  HilbertGrid grid_{Extents{}};
  int shift_ = 32;
  std::vector<Entry> entries_;
  std::vector<uint32_t> starts_;
  std::vector<uint8_t> linked_; // by point number
};

// A node of a draped line: its position and whether the segment from it is visible.
struct Node {
  double x, y;
  bool visible;
  int32_t point = 0; // the isopach point made at exactly this place, 0 when not known
};

// A vertex of either surface as the isopach takes it, copied from its body.
struct Site {
  const PointBody *body;
  double x, y, z;
  double z1 = 0, z2 = 0; // where it lies on the first and on the second surface
  int32_t record;
  int32_t number;
  int layer;
  bool linked; // a point of its layer's model
  bool on = false; // on both surfaces
};

class Isopach {
public:
  Isopach(Surface &first, Surface &second, int output, int negativeColour, int positiveColour,
          double *lowest, double *highest, int32_t *error)
      : first_(first), second_(second), output_(output), negative_(negativeColour),
        positive_(positiveColour), lowest_(lowest), highest_(highest), error_(error) {}
  ~Isopach() { tin_FreeScratch(scratch_); }

  bool Start(const Wendrel *boundary) {
    boundary_ = boundary;
    scratch_ = tin_NewScratch(output_, dntype_PtFirstFree());
    if (!scratch_)
      *error_ = 1;
    else if (settings_Groups()->link.link13)
      tin_ScratchPositionsOnly(scratch_); // the output is linked anew for its breaklines
    return scratch_ != nullptr;
  }
  bool Failed() const { return *error_ != 0; }
  // The scratch's rings into the records; false when memory ran out.
  bool WriteRings() {
    if (!tin_ScratchWriteRings(scratch_))
      *error_ = 1;
    return !Failed();
  }

  void Vertices();
  void Lines(const Surface &own, Surface &other);
  void Hulls();
  void Edges();

private:
  int32_t Make(double x, double y, double *thickness);
  int32_t Add(double x, double y, double z1, double z2, double *thickness);
  bool On(Surface &s, const Site &v, const Site *ahead, double *z);
  void PointsAlong(Wendrel *w, bool ends);
  bool Clip(Wendrel *w);
  bool Drape(Wendrel *w, Surface &over, int32_t *count,
             std::vector<DtmEdgeCrossing> *crossings = nullptr);
  void Breakline(Wendrel *w);
  // Clipped, draped over `over`, points along it and (with `line`) a breakline from it.
  void Through(Wendrel *w, Surface &over, bool line);
  bool Inside(double x, double y) const {
    const GEO_Point at{x, y};
    return !boundary_ || WDRL_PointInWendrel(boundary_, &at) >= 0;
  }
  template <class Each> void EachEdge(const Surface &s, Each &&each);
  void Triangles(Surface &own, Surface &other, const Wendrel &line);

  Surface &first_, &second_;
  const int output_;
  const int negative_, positive_;
  double *lowest_, *highest_;
  int32_t *error_;
  const Wendrel *boundary_ = nullptr;
  TinScratch *scratch_ = nullptr;
  int32_t running_ = 1; // numbering of points a breakline would need (none do)
};

// An isopach point at (x, y) when it lies on both surfaces: the one the scratch already holds
// there, or a new one at the thickness; 0 when none.
//
// Two positions within 0.001 share one point: the nearest one made before (of two as near,
// the lower x, then y). The points are made in an order of the positions alone (each step's
// curve order, ties by x, then y), so the isopach holds the same points whatever the record
// numbers of the surfaces, and no two of them lie within 0.001: the link of the output,
// which would keep one of such a pair by record order, never has to choose.
int32_t Isopach::Make(double x, double y, double *thickness) {
  if (host_CheckEscape()) {
    *error_ = kStopped;
    return 0;
  }
  const double xy[2] = {x, y};
  int32_t b = 0, t = 0, d = 0, in1 = 0, in2 = 0;
  double z1 = 0, z2 = 0;
  dtm_LocatePoint(xy, &first_.start, &b, &t, &d, &in1, &z1);
  if (!in1)
    return 0;
  dtm_LocatePoint(xy, &second_.start, &b, &t, &d, &in2, &z2);
  if (!in2)
    return 0;
  return Add(x, y, z1, z2, thickness);
}

// The isopach point at (x, y) between the elevations z1 on the first surface and z2 on the
// second.
int32_t Isopach::Add(double x, double y, double z1, double z2, double *thickness) {
  *lowest_ = std::min({*lowest_, z1, z2});
  *highest_ = std::max({*highest_, z1, z2});
  *thickness = z2 - z1;
  int32_t e = 0;
  const int32_t number = tin_ScratchAddPoint(scratch_, x, y, *thickness, &e);
  if (e) {
    *error_ = e;
    return 0;
  }
  if (number > 0)
    if (int32_t *r = rec_PointEntry(number); r && rec_GetBody(*r)) {
      auto *p = static_cast<PointBody *>(rec_GetBody(*r));
      *thickness = p->z;
      p->h.colour = static_cast<uint8_t>(p->z < 0 ? negative_ : positive_);
    }
  return number;
}

// Each visible segment gets a point at its start, and before an invisible segment one at its
// end; a node without a point loses its elevation and both its segments. Without `ends` the
// line's first and last node are left out: vertices the isopach holds already where they
// count, and no breakline follows.
void Isopach::PointsAlong(Wendrel *w, bool ends) {
  for (WendrelNode *n = w->first; n && !Failed(); n = n->next) {
    const bool starts = n->next && Visible(n);
    const bool stops = !starts && n->prev && Visible(n->prev);
    n->index = -1;
    if ((!starts && !stops) || (!ends && (n == w->first || n == w->last)))
      continue;
    double thickness = 0;
    const int32_t p = Make(n->point.x, n->point.y, &thickness);
    if (p > 0) {
      n->index = p;
      n->point.z = thickness;
      continue;
    }
    n->point.z = kUnset;
    SetVisible(n, false);
    if (n->prev)
      SetVisible(n->prev, false);
  }
}

// Hides what lies outside the boundary; false when memory ran out.
bool Isopach::Clip(Wendrel *w) {
  if (!boundary_)
    return true;
  int hidden = 0, e = 0;
  WendrelNode *unsupported = nullptr;
  WDRL_HideWendrel(const_cast<Wendrel *>(boundary_), w, -1, &hidden, &unsupported, &e);
  if (e)
    *error_ = 1;
  return e == 0;
}

bool Isopach::Drape(Wendrel *w, Surface &over, int32_t *count,
                    std::vector<DtmEdgeCrossing> *crossings) {
  int32_t e = 0;
  dtm_DrapeWendrel(0, w, &over.start, count, &e, crossings);
  if (e)
    *error_ = e;
  return e == 0;
}

void Isopach::Breakline(Wendrel *w) {
  int32_t e = 0;
  dntype_WendrelToSet(w, output_, &running_, &e);
  if (e)
    *error_ = e;
}

void Isopach::Through(Wendrel *w, Surface &over, bool line) {
  int32_t count = 0;
  if (!Clip(w) || !Drape(w, over, &count) || !count)
    return;
  PointsAlong(w, line);
  if (line && !Failed())
    Breakline(w);
}

// Where the vertex lies on the surface, as dtm_LocatePoint finds it: false outside. A point
// of the surface's model is where a location of its place ends, at its own elevation: the
// model's points lie farther apart than the location's duplicate distance.
bool Isopach::On(Surface &s, const Site &v, const Site *ahead, double *z) {
  if (v.layer == s.layer && v.linked) {
    s.start = v.number;
    *z = v.z;
    return true;
  }
  if (ahead) {
    auto d2 = [&](double x, double y) { return (x - v.x) * (x - v.x) + (y - v.y) * (y - v.y); };
    const PointBody *at = terrain::PointTable().Body(s.start);
    if (!at || d2(ahead->x, ahead->y) < d2(at->x, at->y))
      s.start = ahead->number;
  }
  const double xy[2] = {v.x, v.y};
  int32_t b = 0, t = 0, d = 0, in = 0;
  dtm_LocatePoint(xy, &s.start, &b, &t, &d, &in, z);
  return in != 0;
}

// The vertices of either surface inside the boundary and the other surface's hull, along a
// Hilbert curve, so that each lies near the one before on both models and in the scratch
// (at the same place on the curve by position). Their bodies are read once, in record
// order. All are located on both surfaces before the points are made, so that the walks
// over the models and the making of the points each keep to their own memory. With the
// output on one of the surfaces' layers, each point is located and made in turn.
void Isopach::Vertices() {
  std::vector<int32_t> both;
  both.reserve(first_.points.size() + second_.points.size());
  std::set_union(first_.points.begin(), first_.points.end(), second_.points.begin(),
                 second_.points.end(), std::back_inserter(both));
  const Extents &a = first_.extents, &b = second_.extents;
  const HilbertGrid grid(Extents{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1),
                                 std::min(a.y1, b.y1)});
  tin::BigVector<Site> all;
  std::vector<uint64_t> keyed;
  all.reserve(both.size());
  keyed.reserve(both.size());
  for (int32_t r : both) {
    const auto *p = static_cast<const PointBody *>(rec_GetBody(r));
    keyed.push_back(uint64_t{grid.Key(p->x, p->y)} << 32 | all.size());
    all.push_back({p, p->x, p->y, p->z, 0, 0, r, static_cast<int32_t>(p->number & terrain::kLinkNumberBits),
                   p->h.layer, p->h.count >= 2, false});
  }
  SortByHigh(keyed);
  // At one place on the curve by position, a point of the first surface before one of the
  // second at the same position.
  TiesInOrder(keyed, [&](uint32_t i, uint32_t j) {
    const Site &p = all[i], &q = all[j];
    if (p.x != q.x || p.y != q.y)
      return WestOf(p.x, p.y, q.x, q.y);
    return p.layer == first_.layer && q.layer != first_.layer;
  });
  tin::BigVector<Site> sites;
  sites.reserve(all.size());
  for (std::size_t k = 0; k < keyed.size(); ++k) {
    if (k + 8 < keyed.size())
      rec_Prefetch(&all[static_cast<std::size_t>(keyed[k + 8] & 0xFFFFFFFFu)]);
    const Site &v = all[static_cast<std::size_t>(keyed[k] & 0xFFFFFFFFu)];
    if ((v.layer == first_.layer ? b : a).Holds(v.x, v.y) && Inside(v.x, v.y))
      sites.push_back(v);
  }
  if (output_ == first_.layer || output_ == second_.layer) {
    for (const Site &v : sites) {
      if (Failed())
        return;
      double thickness = 0;
      Make(v.x, v.y, &thickness);
    }
    return;
  }
  // The walks wait on the bodies and rings of the points around each place, most of them
  // vertices a little ahead: those are asked for meanwhile.
  const RecordTable *table = rec_Table();
  // The first vertex after k of each surface's model: where the walk starts when it lies
  // nearer than where the walk before ended.
  std::size_t next[2] = {0, 0};
  auto Ahead = [&](int which, std::size_t k) -> const Site * {
    const int layer = which == 0 ? first_.layer : second_.layer;
    std::size_t &j = next[which];
    while (j < sites.size() && (j <= k || sites[j].layer != layer || !sites[j].linked))
      ++j;
    return j < sites.size() ? &sites[j] : nullptr;
  };
  for (std::size_t k = 0; k < sites.size(); ++k) {
    if (k + 16 < sites.size()) {
      const Site &ahead = sites[k + 16];
      rec_Prefetch(ahead.body);
      rec_Prefetch(reinterpret_cast<const char *>(ahead.body) + 64);
      rec_Prefetch(&table->bodies[static_cast<std::size_t>(ahead.record)]);
      if (static_cast<std::size_t>(ahead.number) < table->pointIndex.size())
        rec_Prefetch(table->pointIndex.data() + ahead.number);
    }
    if (k + 8 < sites.size())
      if (const terrain::RingView ring = terrain::RingOf(sites[k + 8].body); ring.count)
        rec_Prefetch(ring.links);
    Site &v = sites[k];
    v.on = On(first_, v, Ahead(0, k), &v.z1) && On(second_, v, Ahead(1, k), &v.z2);
  }
  tin_ScratchReserve(scratch_, sites.size());
  for (std::size_t k = 0; k < sites.size(); ++k) {
    if (Failed())
      return;
    if (k + 8 < sites.size())
      tin_ScratchPrefetch(scratch_, sites[k + 8].x, sites[k + 8].y);
    const Site &v = sites[k];
    if (host_CheckEscape()) {
      *error_ = kStopped;
      return;
    }
    double thickness = 0;
    if (v.on)
      Add(v.x, v.y, v.z1, v.z2, &thickness);
  }
}

// The surface's breaklines, and its sets when they are breaklines here, draped over the other.
void Isopach::Lines(const Surface &own, Surface &other) {
  const bool sets = settings_Groups()->link.ints5[kSetBreaklines] != 0;
  for (int32_t r : own.lines) {
    if (Failed())
      return;
    RecordBody *b = rec_GetBody(r);
    if (!b || (b->Type() == SET && !sets && !field::kSetDesign.Get(b->h.presence)))
      continue;
    OwnedWendrel w;
    if (!LineWendrel(r, &w.w)) {
      *error_ = 1;
      return;
    }
    Through(&w.w, other, true);
  }
}

// Each hull draped over the other surface; with a boundary, the boundary within the second
// hull over both surfaces, and the triangles of each surface that it runs through.
void Isopach::Hulls() {
  for (Surface *s : {&first_, &second_}) {
    Surface &other = s == &first_ ? second_ : first_;
    OwnedWendrel w;
    int e = 0;
    WDRL_CopyWendrel(&w.w, &s->hull.w, &e);
    if (e) {
      *error_ = 1;
      return;
    }
    Through(&w.w, other, true);
    if (Failed())
      return;
  }
  if (!boundary_)
    return;
  OwnedWendrel w;
  int e = 0, hidden = 0;
  WendrelNode *unsupported = nullptr;
  WDRL_CopyWendrel(&w.w, boundary_, &e);
  if (!e)
    WDRL_HideWendrel(&second_.hull.w, &w.w, -1, &hidden, &unsupported, &e);
  if (e) {
    *error_ = 1;
    return;
  }
  int32_t count = 0;
  if (!Drape(&w.w, first_, &count) || !Drape(&w.w, second_, &count))
    return;
  if (!count)
    return;
  PointsAlong(&w.w, true);
  if (Failed())
    return;
  Breakline(&w.w);
  Triangles(first_, second_, w.w);
  Triangles(second_, first_, w.w);
}

// Every triangle of `own` that holds the middle of a visible segment of `line`, once, as a
// closed three-segment line through the other surface.
void Isopach::Triangles(Surface &own, Surface &other, const Wendrel &line) {
  std::set<std::array<int32_t, 3>> done;
  for (const WendrelNode *n = line.first; n && n->next && !Failed(); n = n->next) {
    if (!Visible(n))
      continue;
    const double mid[2] = {(n->point.x + n->next->point.x) / 2, (n->point.y + n->next->point.y) / 2};
    int32_t b = 0, c = 0, d = 0, in = 0;
    double z = 0;
    dtm_LocatePoint(mid, &own.start, &b, &c, &d, &in, &z);
    if (!in || d || b <= 0 || c <= 0)
      continue;
    std::array<int32_t, 3> key{own.start, b, c};
    std::sort(key.begin(), key.end());
    if (!done.insert(key).second)
      continue;
    OwnedWendrel t;
    int e = 0;
    GEO_Point3d p[3];
    for (int k = 0; k < 3; ++k)
      dntype_PtGetXyz(key[static_cast<std::size_t>(k)], &p[k].x, &p[k].y, &p[k].z);
    for (int k = 0; k < 3 && !e; ++k)
      WDRL_AddLineSegmentWendrel(&t.w, key[static_cast<std::size_t>(k)],
                                 key[static_cast<std::size_t>((k + 1) % 3)], &p[k], &p[(k + 1) % 3], &e);
    if (e) {
      *error_ = 1;
      return;
    }
    Through(&t.w, other, true);
  }
}

// Every edge of the surface once, from its lower-numbered point: each(a, b, ring word, whether
// it is a hull edge). The points go in the order of a Hilbert curve over the hull's extents,
// so that each edge lies near the one before and the walks over the models stay short. A
// point's edges go round its ring from its lowest-numbered neighbour: where a ring starts
// follows the record order the model was linked in, the order of the edges must not.
template <class Each> void Isopach::EachEdge(const Surface &s, Each &&each) {
  for (int32_t r : HilbertOrder(s.points, s.extents)) {
    if (Failed())
      return;
    auto *p = static_cast<PointBody *>(rec_GetBody(r));
    if (!p)
      continue;
    const terrain::RingView ring = terrain::RingOf(p);
    const auto self = static_cast<int32_t>(p->number & terrain::kLinkNumberBits);
    int from = 0;
    for (int i = 1; i < ring.count; ++i)
      if (terrain::LinkPt(ring, i) < terrain::LinkPt(ring, from))
        from = i;
    for (int k = 0, i = from; k < ring.count && !Failed(); ++k, i = i + 1 < ring.count ? i + 1 : 0) {
      const int32_t q = terrain::LinkPt(ring, i);
      if (q > self)
        each(self, q, ring.links[i], ring.hull && (i == 0 || i == ring.count - 1));
    }
  }
}

// The edges of the second surface over the first give points where they cross its edges;
// then, once the output layer is linked, every piece of either surface's edges between two
// isopach points that the model does not join becomes a two-point breakline.
void Isopach::Edges() {
  const bool sets = settings_Groups()->link.ints5[kSetBreaklines] != 0;
  auto edge = [&](int32_t a, int32_t b, Wendrel *w, const Extents &over) {
    GEO_Point3d s{}, e{};
    dntype_PtGetXyz(a, &s.x, &s.y, &s.z);
    dntype_PtGetXyz(b, &e.x, &e.y, &e.z);
    if (over.Misses(s.x, s.y, e.x, e.y))
      return false;
    int err = 0;
    WDRL_AddLineSegmentWendrel(w, a, b, &s, &e, &err);
    if (err)
      *error_ = 1;
    return err == 0;
  };
  // Each edge of the second surface as draped here, its nodes before the points are made,
  // for the pieces below: the same edge draped again gives the same nodes.
  struct Draped {
    int32_t a, b;
    std::size_t begin, end; // its nodes in `nodes`, none when nothing of it is visible
  };
  std::vector<Draped> draped;
  std::vector<Node> nodes;
  // Where the second surface's edges cross the first's, by the first surface's edge: its
  // pieces are read from them below instead of draping it over the second surface, which
  // would find the same crossings. That holds only where every edge of the second surface
  // crossing it was draped here: not with a boundary, nor where the second surface has
  // breaklines (their crossings are made with the lines), nor across its hull.
  struct Cut {
    uint64_t edge; // its points' numbers, the lower one in the upper half
    double x, y;   // where it crosses
    int32_t point; // the isopach point made there, 0 when none was
    uint32_t node; // the node made there in `nodes` (kNone: none of its own)
  };
  constexpr uint32_t kNone = 0xFFFFFFFFu;
  std::vector<Cut> cuts;
  std::vector<DtmEdgeCrossing> crossings;
  const terrain::PointTable table;
  // Room for the points where the edges cross: about 7.4 sqrt(n1 n2) for two random models.
  tin_ScratchReserve(scratch_, static_cast<std::size_t>(tin_ScratchCount(scratch_)) +
                                   static_cast<std::size_t>(8 * std::sqrt(static_cast<double>(first_.points.size()) *
                                                                          static_cast<double>(second_.points.size()))));
  // Room for the second surface's edges (about three a point), their ends and crossings.
  {
    const std::size_t edges = 3 * second_.points.size();
    const auto crossed =
        static_cast<std::size_t>(8 * std::sqrt(static_cast<double>(first_.points.size()) *
                                               static_cast<double>(second_.points.size())));
    draped.reserve(edges);
    nodes.reserve(2 * edges + crossed);
    cuts.reserve(crossed);
  }
  bool replay = boundary_ == nullptr;
  EachEdge(second_, [&](int32_t a, int32_t b, uint32_t word, bool hullEdge) {
    const uint32_t kind = (word >> 28) & 3;
    if ((word & kBreakLink) && (sets || kind != 0)) {
      replay = false;
      return;
    }
    OwnedWendrel w;
    int32_t count = 0;
    if (!edge(a, b, &w.w, first_.extents))
      return;
    crossings.clear();
    const bool shown = Clip(&w.w) && Drape(&w.w, first_, &count, replay ? &crossings : nullptr) && count;
    const std::size_t begin = nodes.size();
    if (shown)
      for (const WendrelNode *n = w.w.first; n; n = n->next)
        nodes.push_back({n->point.x, n->point.y, Visible(n)});
    draped.push_back({a, b, begin, nodes.size()});
    for (const DtmEdgeCrossing &c : crossings) {
      // A crossing that fell on a node made for another, or whose point is one made before
      // within the duplicate distance, may be found at another point from the first
      // surface's edge (two may lie within that distance of it): its edge is draped.
      uint32_t at = kNone;
      if (shown && !hullEdge && c.node && c.node != w.w.first && c.node != w.w.last &&
          c.node->point.x == c.x && c.node->point.y == c.y) {
        std::size_t k = begin;
        for (const WendrelNode *n = w.w.first; n && n != c.node; n = n->next)
          ++k;
        at = static_cast<uint32_t>(k);
      }
      cuts.push_back({uint64_t{static_cast<uint32_t>(std::min(c.a, c.b))} << 32 | static_cast<uint32_t>(std::max(c.a, c.b)),
                      c.x, c.y, 0, at});
    }
  });
  if (Failed())
    return;
  // The points along the draped edges, in turn: each node located on both surfaces first,
  // all on one surface and then all on the other, while no record changes, so that each
  // walk keeps to one model (and its compact copy).
  struct Place {
    double z1, z2;
    bool in1, in2;
  };
  std::vector<Place> places(nodes.size());
  for (Surface *over : {&first_, &second_})
    for (const Draped &d : draped) {
      if (d.end - d.begin < 3)
        continue;
      if (host_CheckEscape()) {
        *error_ = kStopped;
        return;
      }
      for (std::size_t k = d.begin + 1; k + 1 < d.end; ++k) {
        const double xy[2] = {nodes[k].x, nodes[k].y};
        int32_t b2 = 0, t2 = 0, dup = 0, in = 0;
        double z = 0;
        dtm_LocatePoint(xy, &over->start, &b2, &t2, &dup, &in, &z);
        (over == &first_ ? places[k].z1 : places[k].z2) = z;
        (over == &first_ ? places[k].in1 : places[k].in2) = in != 0;
      }
    }
  // Each visible stretch gets a point at its start, and before an invisible stretch one at
  // its end; a node without a point hides both its stretches. The ends of the edges are
  // vertices the isopach holds already.
  std::vector<uint8_t> showing;
  for (const Draped &d : draped) {
    showing.clear();
    for (std::size_t k = d.begin; k < d.end; ++k)
      showing.push_back(nodes[k].visible);
    for (std::size_t k = d.begin + 1; k + 1 < d.end && !Failed(); ++k) {
      if (k + 8 < nodes.size())
        tin_ScratchPrefetch(scratch_, nodes[k + 8].x, nodes[k + 8].y);
      const std::size_t i = k - d.begin;
      const bool starts = showing[i];
      const bool stops = !starts && showing[i - 1];
      if (!starts && !stops)
        continue;
      if (host_CheckEscape()) {
        *error_ = kStopped;
        return;
      }
      const Place &at = places[k];
      double thickness = 0;
      const int32_t p = at.in1 && at.in2 ? Add(nodes[k].x, nodes[k].y, at.z1, at.z2, &thickness) : 0;
      if (p > 0) {
        if (const PointBody *made = table.Body(p); made && made->x == nodes[k].x && made->y == nodes[k].y)
          nodes[k].point = p;
        continue;
      }
      showing[i] = 0;
      showing[i - 1] = 0;
    }
  }
  if (Failed())
    return;
  for (Cut &c : cuts)
    if (c.node != kNone)
      c.point = nodes[c.node].point;
  if (Failed())
    return;
  // The link below writes the ring of every point anew.
  tin_DiscardScratch(scratch_);
  scratch_ = nullptr;
  if (LayerTable *t = layer_Table(); t && output_ > 0 && output_ < static_cast<int>(t->entries.size()))
    t->entries[static_cast<std::size_t>(output_)].flags &= ~layerbit::kHasTerrain;
  int32_t hull = 0;
  dtm_DtmLink(output_, &hull, error_);
  if (Failed())
    return;
  bool added = false;
  int32_t at = hull;
  // Most pieces end on points of the model: the ends of the edges and where the edges cross.
  VertexIndex points;
  points.Build(output_);
  auto vertex = [&](const Node *n) {
    if (const int32_t v = points.Holds(n->point) ? n->point : points.Find(n->x, n->y)) {
      at = v;
      return v;
    }
    const double xy[2] = {n->x, n->y};
    int32_t b = 0, c = 0, d = 0, in = 0;
    double z = 0;
    dtm_LocatePoint(xy, &at, &b, &c, &d, &in, &z);
    return in && d ? at : 0;
  };
  std::vector<Node> fresh;
  // A two-point breakline between two points the model does not link.
  auto piece = [&](int32_t p, int32_t q) {
    if (!p || !q || p == q || dntype_PtFindLink(p, q))
      return;
    int32_t ends[2] = {p, q};
    int32_t e = 0;
    if (!dntype_NewSetRec(output_, 2, ends, &e)) {
      *error_ = e ? e : 1;
      return;
    }
    added = true;
  };
  // The visible pieces of a draped edge.
  auto pieces = [&](const Node *n, const Node *end) {
    const Node *located = nullptr; // the node last located, and its vertex
    int32_t its = 0;
    for (; n + 1 < end && !Failed(); ++n) {
      if (!n->visible)
        continue;
      const int32_t from = n == located ? its : vertex(n);
      located = n + 1;
      its = vertex(n + 1);
      piece(from, its);
    }
  };
  // The crossings by the lower-numbered point of their edge, and where each point's run starts.
  std::vector<uint32_t> runOf;
  if (replay && !cuts.empty()) {
    uint64_t last = 0;
    for (const Cut &c : cuts)
      last = std::max(last, c.edge >> 32);
    runOf.assign(static_cast<std::size_t>(last) + 2, 0);
    for (const Cut &c : cuts)
      ++runOf[static_cast<std::size_t>(c.edge >> 32) + 1];
    for (std::size_t k = 1; k < runOf.size(); ++k)
      runOf[k] += runOf[k - 1];
    std::vector<Cut> sorted(cuts.size());
    std::vector<uint32_t> at(runOf.begin(), runOf.end() - 1);
    for (const Cut &c : cuts)
      sorted[at[static_cast<std::size_t>(c.edge >> 32)]++] = c;
    cuts.swap(sorted);
  }
  std::vector<std::pair<double, int32_t>> along;
  // A point of the first surface as an end of its edges, looked up once: its place and the
  // model point at exactly that place (0 when none, or when it lies on the hull).
  struct End {
    double x = 0, y = 0;
    int32_t point = -1; // -1: not looked up yet
  };
  std::vector<End> endPoints;
  auto endPoint = [&](int32_t number) -> const End & {
    const auto k = static_cast<std::size_t>(number);
    if (k >= endPoints.size())
      endPoints.resize(std::max(2 * endPoints.size(), k + 1));
    End &e = endPoints[k];
    if (e.point < 0) {
      const PointBody *p = table.Body(number);
      e = p ? End{p->x, p->y, terrain::RingOf(p).hull ? 0 : points.Find(p->x, p->y)} : End{0, 0, 0};
    }
    return e;
  };
  // The pieces of first-surface edge a-b from the crossings on it: false when they cannot
  // tell (an end on a hull or not an isopach point at its place, a crossing of no known
  // point), and the edge is draped instead.
  auto replayed = [&](int32_t a, int32_t b, uint32_t word) {
    if (!replay || (word & kBreakLink))
      return false;
    const End ea = endPoint(a), eb = endPoint(b);
    if (ea.point <= 0 || eb.point <= 0)
      return false;
    along.clear();
    if (static_cast<std::size_t>(a) + 1 < runOf.size()) {
      const uint64_t key = uint64_t{static_cast<uint32_t>(a)} << 32 | static_cast<uint32_t>(b);
      const double dx = eb.x - ea.x, dy = eb.y - ea.y;
      for (uint32_t k = runOf[static_cast<std::size_t>(a)]; k < runOf[static_cast<std::size_t>(a) + 1]; ++k) {
        const Cut &c = cuts[k];
        if (c.edge != key)
          continue;
        if (!points.Holds(c.point))
          return false;
        along.emplace_back((c.x - ea.x) * dx + (c.y - ea.y) * dy, c.point);
      }
    }
    std::sort(along.begin(), along.end());
    int32_t from = ea.point;
    for (const auto &[t, p] : along) {
      piece(from, p);
      from = p;
    }
    piece(from, eb.point);
    return true;
  };
  for (Surface *s : {&first_, &second_}) {
    Surface &other = s == &first_ ? second_ : first_;
    std::size_t next = 0;
    EachEdge(*s, [&](int32_t a, int32_t b, uint32_t word, bool) {
      if (s == &second_ && next < draped.size() && draped[next].a == a && draped[next].b == b) {
        const Draped &d = draped[next++];
        pieces(nodes.data() + d.begin, nodes.data() + d.end);
        return;
      }
      if (s == &first_ && replayed(a, b, word))
        return;
      OwnedWendrel w;
      int32_t count = 0;
      if (!edge(a, b, &w.w, other.extents) || !Clip(&w.w) || !Drape(&w.w, other, &count) || !count)
        return;
      fresh.clear();
      for (const WendrelNode *n = w.w.first; n; n = n->next)
        fresh.push_back({n->point.x, n->point.y, Visible(n)});
      pieces(fresh.data(), fresh.data() + fresh.size());
    });
  }
  // The model must be linked again with its new breaklines.
  if (added && !Failed())
    dntype_PtUnlinkDtm(hull);
}

} // namespace

int dtm_ComputeIsopach(int first, int second, int output, int32_t boundary, int negativeColour,
                       int positiveColour, double plane, double *lowest, double *highest,
                       int32_t *error) {
  int32_t dummy = 0;
  if (!error)
    error = &dummy;
  *error = 0;
  *lowest = 9.99e8;
  *highest = -9.99e7;
  dtm_DeleteWorkLayers();
  struct Cleanup {
    ~Cleanup() { dtm_DeleteWorkLayers(); }
  } cleanup;
  OwnedWendrel limit;
  const bool bounded = boundary > 0;
  if (bounded) {
    int32_t e = 0;
    polyrec_WendrelFromRec(boundary, &limit.w, &e);
    int a = 0, b = 0;
    if (!e && CrossesItself(boundary, &limit.w, &a, &b)) {
      char text[96];
      std::snprintf(text, sizeof text, "** Boundary crosses itself between points %d to %d", a, b);
      host_MessageText(-1, text);
      *error = -1;
      return 1;
    }
    if (e) {
      *error = e;
      return 1;
    }
  }
  Surface lower, upper;
  lower.layer = first;
  upper.layer = second;
  if (!Gather(upper, error))
    return 1;
  if (first < 0) {
    // A level plane under the whole second surface, as a triangle of three points.
    const double x0 = upper.extents.x0 - 0.0001, y0 = upper.extents.y0 - 0.0001;
    const double x1 = upper.extents.x1 + 0.0001, y1 = upper.extents.y1 + 0.0001;
    const double w = x1 - x0, h = y1 - y0;
    const double corners[3][2] = {{x0 + w / 2, y1 + w / 2}, {x0 - h, y0}, {x1 + h, y0}};
    for (const auto &p : corners) {
      int32_t number = dntype_PtFirstFree();
      dntype_PtPut(first, 0, 0, &number, p[0], p[1], plane, "", error);
      if (*error)
        return 1;
    }
  }
  if (!Gather(lower, error))
    return 1;
  Isopach iso(lower, upper, output, negativeColour, positiveColour, lowest, highest, error);
  if (!iso.Start(bounded ? &limit.w : nullptr))
    return 1;
  host_StatusText("Generating isopach . . . ");
  iso.Vertices();
  if (!iso.Failed())
    iso.Lines(lower, upper);
  if (!iso.Failed())
    iso.Lines(upper, lower);
  if (!iso.Failed())
    iso.Hulls();
  if (!iso.Failed() && settings_Groups()->link.link13)
    iso.Edges();
  if (!iso.Failed())
    iso.WriteRings();
  return *error ? 1 : 0;
}
