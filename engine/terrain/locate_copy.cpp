// Location over a compact copy of one layer's model.
#include "terrain/locate_copy.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <unordered_map>
#include <vector>

#include "core/records/rec.h"
#include "core/records/rec_changes.h"
#include "core/records/rec_prefetch.h"
#include "terrain/module_blocks.h"
#include "terrain/point_table.h"

using namespace corvex;
using terrain::LinkPt;
using terrain::PointTable;
using terrain::RingOf;
using terrain::RingView;

namespace {

constexpr uint32_t kNumberBits = 0x3FFFFFFu;

// The points of one layer by slot: plan coordinates, rings (slots, -1 for a point the copy
// does not hold), the point numbers and bodies. The record service changes the count
// whenever it puts in, replaces or drops a body or rewrites a ring, so while the count
// stands the bodies are where the copy has them.
struct Copy {
  const RecordTable *table = nullptr;
  uint64_t changes = 0;
  int layer = 0;
  bool made = false;
  // A slot's point in one piece, two to a cache line: its ring is ring[at] .. ring[at +
  // count - 1].
  struct Node {
    double x = 0, y = 0;
    const PointBody *body = nullptr;
    uint32_t at = 0;
    uint16_t count = 0;
    uint8_t hull = 0;
  };
  std::vector<Node> node;
  std::vector<int32_t> ring;
  std::vector<int32_t> number;
  mutable int32_t lastSlot = -1; // of the point the last location reached
  std::vector<int32_t> numericSlot; // by numeric point number, -1 none
  std::unordered_map<int32_t, int32_t> alphaSlot;

  void Clear() {
    made = false;
    lastSlot = -1;
    std::vector<Node>().swap(node);
    std::vector<int32_t>().swap(ring);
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
  const Node &N(int32_t s) const { return node[static_cast<std::size_t>(s)]; }
  double X(int32_t s) const { return N(s).x; }
  double Y(int32_t s) const { return N(s).y; }
  int Count(int32_t s) const { return N(s).count; }
  bool Hull(int32_t s) const { return N(s).hull != 0; }
  const PointBody *Body(int32_t s) const { return N(s).body; }
  int32_t Link(int32_t s, int i) const { return ring[N(s).at + static_cast<uint32_t>(i)]; }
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
      keyed[i] = uint64_t{terrain::HilbertIndex(static_cast<uint32_t>((found[i]->x - x0) * sx),
                                                static_cast<uint32_t>((found[i]->y - y0) * sy))}
                     << 32 |
                 i;
    std::sort(keyed.begin(), keyed.end());
    c.node.reserve(found.size());
    c.number.reserve(found.size());
    for (uint64_t k : keyed) {
      const PointBody *p = found[static_cast<std::size_t>(k & 0xFFFFFFFFu)];
      const auto n = static_cast<int32_t>(p->number & kNumberBits);
      const auto slot = static_cast<int32_t>(c.node.size());
      c.node.push_back({p->x, p->y, p, 0, 0, 0});
      c.number.push_back(n);
      if (n & kAlphaBit)
        c.alphaSlot.emplace(n, slot);
      else
        c.numericSlot[static_cast<std::size_t>(n)] = slot;
    }
    for (Copy::Node &d : c.node) {
      RingView r = RingOf(d.body);
      d.at = static_cast<uint32_t>(c.ring.size());
      d.count = static_cast<uint16_t>(r.count);
      d.hull = r.hull ? 1 : 0;
      for (int i = 0; i < r.count; ++i)
        c.ring.push_back(c.SlotOf(LinkPt(r, i)));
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
// are looked up in the end, while the walk goes on over the copy.
void FetchAround(const Copy &c, int32_t s) {
  rec_Prefetch(&c.Body(s)->x);
  rec_Prefetch(&c.Body(s)->z);
  const int n = c.Count(s);
  for (int i = 0; i < n; ++i)
    if (const int32_t q = c.Link(s, i); q >= 0) {
      rec_Prefetch(&c.Body(q)->x);
      rec_Prefetch(&c.Body(q)->z);
    }
}

double Cross(double ax, double ay, double bx, double by, double cx, double cy) {
  return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

// The first ring neighbour nearer the target by more than 1e-8 (squared), again and again.
int32_t Descend(const Copy &c, int32_t v, const double t[2]) {
  double d = c.D2(v, t);
  for (int guard = 0; guard < 10000000; ++guard) {
    int32_t next = -1;
    const int n = c.Count(v);
    for (int i = 0; i < n; ++i) {
      const int32_t q = c.Link(v, i);
      if (q < 0)
        continue;
      const double dq = c.D2(q, t);
      if (dq < d - 1e-8) {
        next = q;
        d = dq;
        break;
      }
    }
    if (next < 0)
      return v;
    v = next;
  }
  return v;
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
      int32_t q = c.Link(v, 0);
      if (q < 0)
        return false;
      const double vx = c.X(v), vy = c.Y(v);
      double cq = Cross(vx, vy, c.X(q), c.Y(q), xy[0], xy[1]);
      int32_t qa = -1, qb = -1;
      for (int i = 0; i < pairs && found < 0; ++i) {
        const int32_t qn = c.Link(v, (i + 1) % count);
        if (qn < 0)
          return false;
        double cn = Cross(vx, vy, c.X(qn), c.Y(qn), xy[0], xy[1]);
        bool lastPair = hull && i == pairs - 1;
        if (cq <= 0 && (cn > 0 || (lastPair && cn >= 0))) {
          found = i;
          qa = q;
          qb = qn;
        }
        q = qn;
        cq = cn;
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
