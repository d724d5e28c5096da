// Location over a compact copy of one layer's model.
#include "terrain/locate_copy.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <limits>
#include <new>
#include <unordered_map>
#include <vector>

#include <sys/mman.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/records/rec.h"
#include "core/records/rec_changes.h"
#include "core/records/rec_prefetch.h"
#include "terrain/module_blocks.h"
#include "terrain/point_table.h"
#include "terrain/segment_walk.h"

using namespace corvex;
using terrain::FirstSectorPair;
using terrain::LinkPt;
using terrain::PointTable;
using terrain::RingOf;
using terrain::RingView;

namespace {

// Room for the copy's big arrays, in pages of 2 MiB where the system gives them: a walk
// steps through them far and wide.
template <class T> struct BigPages {
  using value_type = T;
  static constexpr std::size_t kPage = std::size_t{2} << 20;
  BigPages() = default;
  template <class U> BigPages(const BigPages<U> &) {}
  T *allocate(std::size_t n) {
    const std::size_t bytes = n * sizeof(T);
    if (bytes < kPage)
      return std::allocator<T>().allocate(n);
    void *p = mmap(nullptr, (bytes + kPage - 1) / kPage * kPage, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
      throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    madvise(p, (bytes + kPage - 1) / kPage * kPage, MADV_HUGEPAGE);
#endif
    return static_cast<T *>(p);
  }
  void deallocate(T *p, std::size_t n) {
    const std::size_t bytes = n * sizeof(T);
    if (bytes < kPage)
      std::allocator<T>().deallocate(p, n);
    else
      munmap(p, (bytes + kPage - 1) / kPage * kPage);
  }
  template <class U> bool operator==(const BigPages<U> &) const { return true; }
};

constexpr uint32_t kNumberBits = 0x3FFFFFFu;

constexpr int kLane = 4; // ring entries a descent or sector test takes at once

// The points of one layer by slot: plan coordinates, rings (slots, -1 for a point the copy
// does not hold), the point numbers and bodies. The record service changes the count
// whenever it puts in, replaces or drops a body or rewrites a ring, so while the count
// stands the bodies are where the copy has them.
struct Copy {
  const RecordTable *table = nullptr;
  uint64_t changes = 0;
  int layer = 0;
  bool made = false;
  // A slot's plan position, four to a cache line, as the walk reads them: slot s at
  // place[s + 1], place[0] standing for slot -1, infinitely far from any target, so that no
  // distance test picks it.
  struct Place {
    double x, y;
  };
  // Its ring: ring[at] .. ring[at + count - 1], padded with -1 to a whole number of lanes;
  // whole when every ring point is in the copy.
  struct Links {
    uint32_t at = 0;
    uint16_t count = 0;
    uint8_t hull = 0;
    uint8_t whole = 0;
  };
  std::vector<Place, BigPages<Place>> place;
  std::vector<Links, BigPages<Links>> links;
  std::vector<int32_t, BigPages<int32_t>> ring;
  std::vector<const PointBody *> body;
  std::vector<int32_t> number;
  mutable int32_t lastSlot = -1; // of the point the last location reached
  std::vector<int32_t> numericSlot; // by numeric point number, -1 none
  std::unordered_map<int32_t, int32_t> alphaSlot;

  void Clear() {
    made = false;
    lastSlot = -1;
    decltype(place)().swap(place);
    decltype(links)().swap(links);
    decltype(ring)().swap(ring);
    std::vector<const PointBody *>().swap(body);
    std::vector<int32_t>().swap(number);
    std::vector<int32_t>().swap(numericSlot);
    std::unordered_map<int32_t, int32_t>().swap(alphaSlot);
  }
  int32_t SlotOf(int32_t n) const {
    if (n <= 0)
      return -1;
    if (n & kAlphaBit) {
      auto it = alphaSlot.find(n);
      return it == alphaSlot.end() ? -1 : it->second;
    }
    return static_cast<std::size_t>(n) < numericSlot.size() ? numericSlot[static_cast<std::size_t>(n)] : -1;
  }
  const Place &P(int32_t s) const { return place[static_cast<std::size_t>(s + 1)]; }
  const Links &L(int32_t s) const { return links[static_cast<std::size_t>(s)]; }
  double X(int32_t s) const { return P(s).x; }
  double Y(int32_t s) const { return P(s).y; }
  int Count(int32_t s) const { return L(s).count; }
  bool Hull(int32_t s) const { return L(s).hull != 0; }
  bool Whole(int32_t s) const { return L(s).whole != 0; }
  const PointBody *Body(int32_t s) const { return body[static_cast<std::size_t>(s)]; }
  int32_t Link(int32_t s, int i) const { return ring[L(s).at + static_cast<uint32_t>(i)]; }
  const int32_t *Ring(int32_t s) const { return ring.data() + L(s).at; }
  double D2(int32_t s, const double t[2]) const {
    double dx = X(s) - t[0], dy = Y(s) - t[1];
    return dx * dx + dy * dy;
  }
};

// Locations run on one layer of an unchanged table since it last changed; the copy is made
// once they are as many as a 64th of the records, so that a few queries never pay for it.
struct Watch {
  const RecordTable *table = nullptr;
  uint64_t changes = 0;
  int layer = 0;
  int64_t calls = 0;
};

Copy g_copy;
Watch g_watch;

bool Make(Copy &c, const RecordTable &t, int layer) {
  c.Clear();
  const PointTable pts;
  try {
    c.numericSlot.assign(t.pointIndex.size(), -1);
    std::vector<const PointBody *> found;
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    for (int32_t r = 1; r <= t.highWater; ++r) {
      const RecordBody *b = t.bodies[static_cast<std::size_t>(r)].get();
      if (!b || b->Type() != POINT || b->h.layer != layer)
        continue;
      const auto *p = static_cast<const PointBody *>(b);
      if (pts.Body(static_cast<int32_t>(p->number & kNumberBits)) != p)
        continue; // not the point its number names
      if (found.empty()) {
        x0 = x1 = p->x;
        y0 = y1 = p->y;
      }
      x0 = std::min(x0, p->x);
      x1 = std::max(x1, p->x);
      y0 = std::min(y0, p->y);
      y1 = std::max(y1, p->y);
      found.push_back(p);
    }
    // Slots in Hilbert order, so that a walk finds the neighbours near in memory.
    const double sx = x1 > x0 ? 65535.0 / (x1 - x0) : 0, sy = y1 > y0 ? 65535.0 / (y1 - y0) : 0;
    std::vector<uint64_t> keyed(found.size());
    for (std::size_t i = 0; i < found.size(); ++i)
      keyed[i] = uint64_t{terrain::HilbertIndex4(static_cast<uint32_t>((found[i]->x - x0) * sx),
                                                static_cast<uint32_t>((found[i]->y - y0) * sy))}
                     << 32 |
                 i;
    std::sort(keyed.begin(), keyed.end());
    c.place.reserve(found.size() + 1);
    c.links.reserve(found.size());
    c.body.reserve(found.size());
    c.number.reserve(found.size());
    constexpr double kFar = std::numeric_limits<double>::infinity();
    c.place.push_back({kFar, kFar});
    for (uint64_t k : keyed) {
      const PointBody *p = found[static_cast<std::size_t>(k & 0xFFFFFFFFu)];
      const auto n = static_cast<int32_t>(p->number & kNumberBits);
      const auto slot = static_cast<int32_t>(c.body.size());
      c.place.push_back({p->x, p->y});
      c.body.push_back(p);
      c.number.push_back(n);
      if (n & kAlphaBit)
        c.alphaSlot.emplace(n, slot);
      else
        c.numericSlot[static_cast<std::size_t>(n)] = slot;
    }
    std::size_t entries = 0;
    for (const PointBody *p : c.body)
      entries += static_cast<std::size_t>((RingOf(p).count + kLane - 1) / kLane * kLane);
    c.ring.reserve(entries);
    for (const PointBody *p : c.body) {
      Copy::Links d;
      RingView r = RingOf(p);
      d.at = static_cast<uint32_t>(c.ring.size());
      d.count = static_cast<uint16_t>(r.count);
      d.hull = r.hull ? 1 : 0;
      bool whole = true;
      for (int i = 0; i < r.count; ++i) {
        const int32_t q = c.SlotOf(LinkPt(r, i));
        whole = whole && q >= 0;
        c.ring.push_back(q);
      }
      d.whole = whole ? 1 : 0;
      c.ring.resize(c.ring.size() + static_cast<std::size_t>((kLane - r.count % kLane) % kLane),
                    -1);
      c.links.push_back(d);
    }
  } catch (const std::bad_alloc &) {
    c.Clear();
    return false;
  }
  c.table = &t;
  c.changes = rec_Changes();
  c.layer = layer;
  c.made = true;
  return true;
}

// Asks the memory for the bodies of s and its ring neighbours, where a triangle's corners
// are looked up in the end, while the walk goes on over the copy; and for the neighbours'
// rings, where the next location's descent most likely steps.
void FetchAround(const Copy &c, int32_t s) {
  rec_Prefetch(&c.Body(s)->x);
  rec_Prefetch(&c.Body(s)->z);
  const int n = c.Count(s);
  for (int i = 0; i < n; ++i)
    if (const int32_t q = c.Link(s, i); q >= 0) {
      rec_Prefetch(&c.Body(q)->x);
      rec_Prefetch(&c.Body(q)->z);
      rec_Prefetch(c.Ring(q));
    }
}

double Cross(double ax, double ay, double bx, double by, double cx, double cy) {
  return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

// Of the lane of ring points r[0..3], those whose squared distance to t is below limit: a
// bit each.
unsigned NearerInLane(const Copy &c, const int32_t *r, const double t[2], double limit) {
#if defined(__SSE2__)
  const __m128d tx = _mm_set1_pd(t[0]), ty = _mm_set1_pd(t[1]), below = _mm_set1_pd(limit);
  auto two = [&](int32_t a, int32_t b) {
    const __m128d pa = _mm_loadu_pd(&c.P(a).x), pb = _mm_loadu_pd(&c.P(b).x);
    const __m128d dx = _mm_sub_pd(_mm_unpacklo_pd(pa, pb), tx);
    const __m128d dy = _mm_sub_pd(_mm_unpackhi_pd(pa, pb), ty);
    return static_cast<unsigned>(
        _mm_movemask_pd(_mm_cmplt_pd(_mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy)), below)));
  };
  return two(r[0], r[1]) | two(r[2], r[3]) << 2;
#else
  unsigned m = 0;
  for (int k = 0; k < kLane; ++k)
    m |= static_cast<unsigned>(c.D2(r[k], t) < limit) << k;
  return m;
#endif
}

// Of the lane of ring points r[0..3], those with t on or right of the line from (vx, vy) to
// them, and those with t left of it: a bit each.
void SidesInLane(const Copy &c, const int32_t *r, double vx, double vy, const double t[2],
                 unsigned *right, unsigned *left) {
#if defined(__SSE2__)
  const __m128d ax = _mm_set1_pd(vx), ay = _mm_set1_pd(vy);
  const __m128d tx = _mm_set1_pd(t[0] - vx), ty = _mm_set1_pd(t[1] - vy), zero = _mm_setzero_pd();
  auto two = [&](int32_t a, int32_t b, unsigned *r2, unsigned *l2) {
    const __m128d pa = _mm_loadu_pd(&c.P(a).x), pb = _mm_loadu_pd(&c.P(b).x);
    const __m128d bx = _mm_sub_pd(_mm_unpacklo_pd(pa, pb), ax);
    const __m128d by = _mm_sub_pd(_mm_unpackhi_pd(pa, pb), ay);
    const __m128d cr = _mm_sub_pd(_mm_mul_pd(bx, ty), _mm_mul_pd(by, tx));
    *r2 = static_cast<unsigned>(_mm_movemask_pd(_mm_cmple_pd(cr, zero)));
    *l2 = static_cast<unsigned>(_mm_movemask_pd(_mm_cmpgt_pd(cr, zero)));
  };
  unsigned r0 = 0, l0 = 0, r1 = 0, l1 = 0;
  two(r[0], r[1], &r0, &l0);
  two(r[2], r[3], &r1, &l1);
  *right = r0 | r1 << 2;
  *left = l0 | l1 << 2;
#else
  unsigned rm = 0, lm = 0;
  for (int k = 0; k < kLane; ++k) {
    const double cr = Cross(vx, vy, c.X(r[k]), c.Y(r[k]), t[0], t[1]);
    rm |= static_cast<unsigned>(cr <= 0) << k;
    lm |= static_cast<unsigned>(cr > 0) << k;
  }
  *right = rm;
  *left = lm;
#endif
}

// The first ring neighbour nearer the target by more than 1e-8 (squared), again and again.
// A lane of neighbours is measured at once and the first nearer one taken from the lane's
// mask; the padding and the points the copy lacks are infinitely far, never nearer.
int32_t Descend(const Copy &c, int32_t v, const double t[2]) {
  double d = c.D2(v, t);
  for (int guard = 0; guard < 10000000; ++guard) {
    int32_t next = -1;
    const int n = c.Count(v);
    const int32_t *r = c.Ring(v);
    const double limit = d - 1e-8;
    for (int i = 0; i < n; i += kLane)
      if (const unsigned nearer = NearerInLane(c, r + i, t, limit)) {
        next = r[i + std::countr_zero(nearer)];
        d = c.D2(next, t);
        break;
      }
    if (next < 0)
      return v;
    v = next;
  }
  return v;
}

// The first pair (ring[i], ring[i + 1]) of a whole ring of at most 64 points with the target
// on or right of v -> ring[i] and left of v -> ring[i + 1] (on it too for the last pair of a
// hull point), as the walk of locate_FromCopy tests them one by one: i, else -1.
int FirstSector(const Copy &c, int32_t v, const double t[2]) {
  const int n = c.Count(v);
  const int32_t *r = c.Ring(v);
  const double vx = c.X(v), vy = c.Y(v);
  uint64_t right = 0, left = 0;
  for (int i = 0; i < n; i += kLane) {
    unsigned r4 = 0, l4 = 0;
    SidesInLane(c, r + i, vx, vy, t, &r4, &l4);
    right |= uint64_t{r4} << i;
    left |= uint64_t{l4} << i;
  }
  const uint64_t ring = n == 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1;
  right &= ring;
  left &= ring;
  uint64_t pair;
  if (c.Hull(v)) {
    pair = right & (left >> 1) & ((uint64_t{1} << (n - 2)) - 1);
    const double last = Cross(vx, vy, c.X(r[n - 1]), c.Y(r[n - 1]), t[0], t[1]);
    if ((right >> (n - 2) & 1) && last >= 0)
      pair |= uint64_t{1} << (n - 2);
  } else {
    pair = right & (left >> 1 | (left & 1) << (n - 1));
  }
  return pair ? std::countr_zero(pair) : -1;
}

// The first hull edge after v that the line from the target to v crosses away from v: its
// start point, else -1.
int32_t HullReentry(const Copy &c, int32_t v, const double t[2]) {
  const double vx = c.X(v), vy = c.Y(v);
  const double bx0 = std::min(vx, t[0]), bx1 = std::max(vx, t[0]);
  const double by0 = std::min(vy, t[1]), by1 = std::max(vy, t[1]);
  int32_t a = v;
  for (int guard = 0; guard < 10000000; ++guard) {
    if (!c.Hull(a) || c.Count(a) < 2)
      return -1;
    const int32_t b = c.Link(a, 0);
    if (b < 0 || b == v)
      return -1;
    const double ax = c.X(a), ay = c.Y(a), bx = c.X(b), by = c.Y(b);
    bool apart = std::max(ax, bx) < bx0 || std::min(ax, bx) > bx1 || std::max(ay, by) < by0 ||
                 std::min(ay, by) > by1;
    if (!apart && a != v) {
      double d1 = Cross(t[0], t[1], vx, vy, ax, ay);
      double d2 = Cross(t[0], t[1], vx, vy, bx, by);
      double d3 = Cross(ax, ay, bx, by, t[0], t[1]);
      double d4 = Cross(ax, ay, bx, by, vx, vy);
      if (((d1 <= 0 && d2 >= 0) || (d1 >= 0 && d2 <= 0)) && ((d3 <= 0 && d4 >= 0) || (d3 >= 0 && d4 <= 0)))
        return a;
    }
    a = b;
  }
  return -1;
}

// The body of slot s when the point still lies where the copy has it (a host may move a
// point straight in its body).
const PointBody *Checked(const Copy &c, int32_t s) {
  const PointBody *p = c.Body(s);
  return p->x == c.X(s) && p->y == c.Y(s) ? p : nullptr;
}

struct Outs {
  int32_t *start, *second, *third, *duplicate, *inside;
  double *z;
};

bool Vertex(const Copy &c, int32_t s, const Outs &o) {
  const PointBody *p = Checked(c, s);
  if (!p)
    return false;
  *o.start = c.number[static_cast<std::size_t>(s)];
  c.lastSlot = s;
  *o.duplicate = 1;
  *o.inside = 1;
  *o.z = p->z;
  return true;
}

// The triangle of v and its ring neighbours a, b, its corners checked against their bodies;
// the elevations come from the bodies.
bool Triangle(const Copy &c, int32_t v, int32_t a, int32_t b, const double xy[2], const Outs &o) {
  const PointBody *pv = Checked(c, v), *qa = Checked(c, a), *qb = Checked(c, b);
  if (!pv || !qa || !qb)
    return false;
  const int32_t na = c.number[static_cast<std::size_t>(a)], nb = c.number[static_cast<std::size_t>(b)];
  auto d2 = [&](const PointBody *p) {
    double dx = p->x - xy[0], dy = p->y - xy[1];
    return dx * dx + dy * dy;
  };
  const PointBody *corner[3] = {pv, qa, qb};
  const int32_t number[3] = {c.number[static_cast<std::size_t>(v)], na, nb};
  const int32_t slot[3] = {v, a, b};
  for (int k = 0; k < 3; ++k)
    if (d2(corner[k]) < 1e-6) {
      *o.start = number[k];
      c.lastSlot = slot[k];
      *o.duplicate = 1;
      *o.inside = 1;
      *o.z = corner[k]->z;
      return true;
    }
  int nearest = 0;
  for (int k = 1; k < 3; ++k)
    if (d2(corner[k]) < d2(corner[nearest]))
      nearest = k;
  const PointBody *n0 = corner[nearest], *n1 = corner[(nearest + 1) % 3], *n2 = corner[(nearest + 2) % 3];
  double ux = n1->x - n0->x, uy = n1->y - n0->y, uz = n1->z - n0->z;
  double wx = n2->x - n0->x, wy = n2->y - n0->y, wz = n2->z - n0->z;
  double nx = uy * wz - uz * wy, ny = uz * wx - ux * wz, nz = ux * wy - uy * wx;
  *o.start = number[0];
  c.lastSlot = v;
  *o.second = na;
  *o.third = nb;
  *o.inside = 1;
  *o.z = nz != 0 ? n0->z - (nx * (xy[0] - n0->x) + ny * (xy[1] - n0->y)) / nz : n0->z;
  return true;
}

// The copy of `layer`, made when due; none otherwise.
const Copy *CopyOf(const RecordTable &t, int layer) {
  const uint64_t changes = rec_Changes();
  if (g_copy.made && g_copy.table == &t && g_copy.changes == changes && g_copy.layer == layer)
    return &g_copy;
  if (g_watch.table != &t || g_watch.changes != changes || g_watch.layer != layer) {
    g_copy.Clear();
    g_watch = {&t, changes, layer, 0};
  }
  if (++g_watch.calls < std::max<int64_t>(64, t.highWater / 64))
    return nullptr;
  if (!Make(g_copy, t, layer)) {
    g_watch.calls = -(int64_t{1} << 62); // no memory for it: not again until the table changes
    return nullptr;
  }
  return &g_copy;
}

} // namespace

void locate_ForgetCopy() {
  g_copy.Clear();
  g_watch = {};
}

int32_t locate_CopyPoints() { return g_copy.made ? static_cast<int32_t>(g_copy.number.size()) : 0; }

bool locate_FromCopy(const double xy[2], int32_t *start, int32_t *second, int32_t *third,
                     int32_t *duplicate, int32_t *inside, double *z) {
  const RecordTable *t = rec_Table();
  if (!t || !start)
    return false;
  // The start on the layer of the copy in hand, else the copy of its own layer.
  const Copy *cp = &g_copy;
  int32_t v = -1;
  if (g_copy.made && g_copy.table == t && g_copy.changes == rec_Changes()) {
    const int32_t last = g_copy.lastSlot;
    v = last >= 0 && g_copy.number[static_cast<std::size_t>(last)] == *start ? last : g_copy.SlotOf(*start);
  }
  if (v < 0) {
    const PointTable pts;
    const PointBody *first = pts.Body(*start);
    if (!first || first->h.count < 2 || !(cp = CopyOf(*t, first->h.layer)))
      return false;
    v = cp->SlotOf(*start);
  }
  const Copy &c = *cp;
  const int layer = c.layer;
  if (v < 0 || c.Count(v) < 2)
    return false;
  int32_t dummy = 0;
  double dz = 0;
  const Outs o{start, second ? second : &dummy, third ? third : &dummy,
               duplicate ? duplicate : &dummy, inside ? inside : &dummy, z ? z : &dz};
  // A long way off (over 20 edges of the start): from a model point of the layer's start
  // grid near the target when that is nearer.
  if (int32_t q = c.Link(v, 0); q >= 0) {
    const double dx = c.X(q) - c.X(v), dy = c.Y(q) - c.Y(v);
    const double d = c.D2(v, xy);
    if (d > 400 * (dx * dx + dy * dy)) {
      if (const int32_t jump = model_JumpStart(layer, xy)) {
        const int32_t sj = c.SlotOf(jump);
        if (sj < 0 || c.Count(sj) < 2)
          return false; // the records' walk drops a grid out of date
        if (c.D2(sj, xy) < d)
          v = sj;
      }
    }
  }
  for (int rep = 0; rep < 1000; ++rep) {
    v = Descend(c, v, xy);
    FetchAround(c, v);
    if (c.D2(v, xy) < 1e-6)
      return Vertex(c, v, o);
    // Walk: the sector of the ring that holds the target.
    bool moved = false, outside = false;
    for (int step = 0; step < 1000 && !moved; ++step) {
      const int count = c.Count(v);
      if (count < 2)
        return false;
      const bool hull = c.Hull(v);
      const int pairs = hull ? count - 1 : count;
      int found = -1;
      int32_t qa = -1, qb = -1;
      if (c.Whole(v) && count <= 64) {
        found = FirstSector(c, v, xy);
        if (found >= 0) {
          qa = c.Link(v, found);
          qb = c.Link(v, (found + 1) % count);
        }
      } else {
        auto at = [&](int k, int32_t *q, double *x, double *y) {
          *q = c.Link(v, k);
          if (*q < 0)
            return false;
          *x = c.X(*q);
          *y = c.Y(*q);
          return true;
        };
        if (!FirstSectorPair(c.X(v), c.Y(v), count, pairs, hull, xy, at, &found, &qa, &qb))
          return false;
      }
      if (found < 0) {
        outside = hull;
        if (!outside)
          return false;
        break;
      }
      if (Cross(c.X(qa), c.Y(qa), c.X(qb), c.Y(qb), xy[0], xy[1]) > 0) {
        // Beyond the far edge: on to the nearer of its two points.
        const int32_t next = c.D2(qa, xy) <= c.D2(qb, xy) ? qa : qb;
        if (next == v)
          return false;
        if (c.D2(next, xy) < c.D2(v, xy))
          moved = true; // descend again from there
        v = next;
        continue;
      }
      return Triangle(c, v, qa, qb, xy, o);
    }
    if (!outside && !moved)
      return false;
    if (outside) {
      const int32_t next = HullReentry(c, v, xy);
      if (next < 0)
        return false; // outside the model: the records' walk says so
      v = next;
    }
  }
  return false;
}
