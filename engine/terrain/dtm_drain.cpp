// Drainage over the terrain model. The flow of each triangle is kept in the link words of its
// three half-edges (the half-edge p->q on p's ring position k belongs to the triangle of p
// with its ring neighbours k - 1 and k): bit 30 the drain bit (the flow leaves through that
// edge), bit 31 the crossing mark (the descent line meets the edge's line ahead; a copy of
// the drain bit once the sinks are collected). On a point's own number word bit 30 marks a
// sink and bit 31 that no drainage area has taken the point into its interior. While an
// area grows, the reference-point words hold the next point of its boundary ring.
#include "terrain/dtm_drain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "core/records/layer.h"
#include "core/records/rec.h"
#include "core/records/rec_body.h"
#include "core/records/views.h"
#include "core/runtime/host.h"
#include "core/runtime/settings.h"
#include "core/runtime/settings_groups.h"
#include "fenlow.h"
#include "terrain/dtm.h"
#include "terrain/dtm_contour.h"
#include "terrain/point_table.h"

using namespace corvex;

namespace {

constexpr uint32_t kDrain = 1u << 30;
constexpr uint32_t kCross = 1u << 31;
constexpr uint32_t kBoth = kDrain | kCross;
constexpr uint32_t kNumberBits = terrain::kLinkNumberBits;
constexpr double kTol = 0.0001;

int32_t Num(const PointBody *b) { return static_cast<int32_t>(b->number & kNumberBits); }
bool IsHull(const PointBody *b) { return (b->number & terrain::kPtHullBit) != 0; }
int Count(const PointBody *b) { return b->h.count; }
int32_t LinkAt(PointBody *b, int i) { return static_cast<int32_t>(b->Links()[i] & kNumberBits); }
int Before(int k, int n) { return k == 0 ? n - 1 : k - 1; }

// The position of q in p's ring, -1 when not linked.
int Pos(PointBody *p, int32_t q) {
  for (int i = 0; i < Count(p); ++i)
    if (LinkAt(p, i) == q)
      return i;
  return -1;
}

// The half-edge p->q, none when q is not linked to p.
uint32_t *Half(PointBody *p, int32_t q) {
  if (!p)
    return nullptr;
  const int i = Pos(p, q);
  return i < 0 ? nullptr : &p->Links()[i];
}

bool Has(const uint32_t *w, uint32_t bit) { return w && (*w & bit); }
void Set(uint32_t *w, uint32_t bits) {
  if (w)
    *w |= bits;
}

// The three half-edges of the triangle f, g, h in ring order (g before h in f's ring):
// g->f, h->g and f->h.
struct Tri {
  PointBody *f, *g, *h;
  uint32_t *gf, *hg, *fh;
};

Tri TriOf(PointBody *f, PointBody *g, PointBody *h) {
  return {f, g, h, Half(g, Num(f)), Half(h, Num(g)), Half(f, Num(h))};
}

bool Marked(const Tri &t, uint32_t bit = kCross) {
  return Has(t.gf, bit) || Has(t.hg, bit) || Has(t.fh, bit);
}
void ClearMarks(const Tri &t) {
  for (uint32_t *w : {t.gf, t.hg, t.fh})
    if (w)
      *w &= ~kCross;
}

// The model's points in descending record order.
struct Model {
  terrain::PointTable pts;
  std::vector<PointBody *> points;
  PointBody *Body(int32_t n) const { return pts.Body(n); }
};

void ModelOf(int layer, Model *m) {
  m->points.clear();
  RecordTable *t = rec_Table();
  if (!t)
    return;
  for (int32_t r = t->highWater; r >= 1; --r) {
    if (!(t->flags[static_cast<std::size_t>(r)] & flag::kBit11))
      continue;
    RecordBody *b = t->bodies[static_cast<std::size_t>(r)].get();
    if (b && b->Type() == POINT && b->h.layer == layer && b->h.count >= 2)
      m->points.push_back(static_cast<PointBody *>(b));
  }
}

// ---- Marking

// Where the ray from c along d meets the line through p and q: 0 not ahead, 1 ahead, 2
// ahead and within the edge's extents.
int Hit(const double c[2], const double d[2], const PointBody *p, const PointBody *q) {
  const double ex = q->x - p->x, ey = q->y - p->y;
  const double den = d[0] * ey - d[1] * ex;
  if (den == 0)
    return 0;
  const double wx = p->x - c[0], wy = p->y - c[1];
  const double t = (wx * ey - wy * ex) / den;
  if (!(t > 0))
    return 0;
  const double x = c[0] + t * d[0], y = c[1] + t * d[1];
  const bool within = x >= std::min(p->x, q->x) - kTol && x <= std::max(p->x, q->x) + kTol &&
                      y >= std::min(p->y, q->y) - kTol && y <= std::max(p->y, q->y) + kTol;
  return within ? 2 : 1;
}

void TriangleFlow(const Tri &t) {
  const PointBody *f = t.f, *g = t.g, *h = t.h;
  if (std::fabs(g->z - f->z) < kTol && std::fabs(h->z - f->z) < kTol) {
    for (uint32_t *w : {t.gf, t.hg, t.fh})
      Set(w, kBoth);
    return;
  }
  const double c[2] = {(f->x + g->x + h->x) / 3, (f->y + g->y + h->y) / 3};
  const GEO_Point3d a{f->x, f->y, f->z}, b{g->x, g->y, g->z}, e{h->x, h->y, h->z};
  GEO_Plane plane{};
  GEO_TriangleToPlane(&a, &b, &e, &plane);
  // z = -(a x + b y + d) / c falls fastest along (a, b) / c.
  double d[2] = {0, 0};
  if (plane.c != 0) {
    d[0] = plane.a / plane.c;
    d[1] = plane.b / plane.c;
  }
  int exit = 0;
  int k = Hit(c, d, f, g);
  if (k)
    Set(t.gf, kCross);
  if (k == 2) {
    Set(t.gf, kDrain);
    exit = 1;
  }
  k = Hit(c, d, g, h);
  if (k)
    Set(t.hg, kCross);
  if (k == 2 && !exit) {
    Set(t.hg, kDrain);
    exit = 2;
  }
  if (!exit)
    Set(t.fh, kBoth);
  else if (Hit(c, d, h, f))
    Set(t.fh, kCross);
}

// Both bits off link 1 of every hull point: the hull edges carry no flow.
void ClearHullEdges(const Model &m, PointBody *start) {
  PointBody *p = start;
  for (std::size_t guard = 0; p && guard <= m.points.size(); ++guard) {
    if (!IsHull(p) || Count(p) < 2)
      return;
    p->Links()[0] &= ~kBoth;
    p = m.Body(LinkAt(p, 0));
    if (p == start)
      return;
  }
}

template <class Visit> void WalkHull(const Model &m, PointBody *start, Visit &&visit) {
  PointBody *p = start;
  for (std::size_t guard = 0; p && guard <= m.points.size(); ++guard) {
    if (!IsHull(p) || Count(p) < 2)
      return;
    visit(p);
    p = m.Body(LinkAt(p, 0));
    if (p == start)
      return;
  }
}

// Both bits on p->q and q->p.
void MarkBothWays(const Model &m, PointBody *p, int i) {
  p->Links()[i] |= kBoth;
  Set(Half(m.Body(LinkAt(p, i)), Num(p)), kBoth);
}

// Valley edges l-t, where the descent lines on both sides cross the edge: the triangles on
// either side drain on round l.
void MarkValleys(const Model &m, PointBody *l) {
  const int n = Count(l);
  const bool hull = IsHull(l);
  for (int pass = 0; pass < 4 * n + 4; ++pass) {
    bool again = false;
    for (int k = 0; k < n; ++k) {
      if (hull && (k == 0 || k == n - 1))
        continue; // a neighbour across the hull's gap
      PointBody *t = m.Body(LinkAt(l, k));
      if (!t || !(l->Links()[k] & kCross) || !Has(Half(t, Num(l)), kCross) || !(t->z > l->z - kTol))
        continue;
      uint32_t *ol = Half(m.Body(LinkAt(l, Before(k, n))), Num(l));
      uint32_t *lv = &l->Links()[(k + 1) % n];
      if (ol && !(*ol & kDrain)) {
        *ol |= kBoth;
        again = true;
      }
      if (!(*lv & kDrain))
        *lv |= kBoth;
    }
    if (!again)
      break;
  }
}

// A hull point whose links drain in from both ends round to every link drains all round.
void MarkHullPoint(const Model &m, PointBody *s) {
  const int n = Count(s);
  int down = 0, up = 0;
  for (int i = n - 1; i >= 1 && (s->Links()[i] & kDrain); --i)
    ++down;
  for (int i = 0; i < n - 1 && Has(Half(m.Body(LinkAt(s, i)), Num(s)), kDrain); ++i)
    ++up;
  if (down > 0 && up > 0 && down + up >= n - 1)
    for (int i = 0; i < n; ++i)
      MarkBothWays(m, s, i);
}

// ---- Drainage areas

struct Box {
  double x0 = 9.99e9, y0 = 9.99e9, x1 = -9.99e9, y1 = -9.99e9;
  void Add(const PointBody *p) {
    x0 = std::min(x0, p->x);
    y0 = std::min(y0, p->y);
    x1 = std::max(x1, p->x);
    y1 = std::max(y1, p->y);
  }
  bool Differs(const Box &o) const {
    return std::fabs(x0 - o.x0) > kTol || std::fabs(y0 - o.y0) > kTol ||
           std::fabs(x1 - o.x1) > kTol || std::fabs(y1 - o.y1) > kTol;
  }
};

// The boundary ring of a growing area, kept in the reference-point words.
class Growth {
public:
  Growth(const terrain::PointTable &pts, int mode) : pts_(pts), mode_(mode) {}

  void Seed(const Tri &t) {
    t.f->h.link = static_cast<uint32_t>(Num(t.g));
    t.g->h.link = static_cast<uint32_t>(Num(t.h));
    t.h->h.link = static_cast<uint32_t>(Num(t.f));
    size_ = 3;
    Absorb(t);
    at_ = Num(t.f);
  }

  // Full walks until one changes nothing.
  void Grow() {
    int64_t quiet = 0;
    int32_t s = at_;
    for (int64_t steps = 0; quiet < size_ && steps < kMaxSteps; ++steps) {
      int32_t next = s;
      if (Step(&next)) {
        quiet = 0;
        s = next;
      } else {
        ++quiet;
        s = Next(s);
      }
    }
    at_ = s;
  }

  // The ring from its lowest point (the first lowest from `from` when it is on the ring)
  // round to it again; the reference-point words cleared.
  bool Take(int32_t from, std::vector<int32_t> *ring) {
    if (Next(from) == 0)
      from = at_;
    int32_t lowest = from;
    double z = Body(from)->z;
    int32_t count = 0;
    for (int32_t p = from; count == 0 || p != from; p = Next(p), ++count)
      if (Body(p)->z < z) {
        z = Body(p)->z;
        lowest = p;
      }
    bool ok = true;
    try {
      ring->reserve(static_cast<std::size_t>(count) + 1);
      for (int32_t p = lowest, k = 0; k < count; ++k, p = Next(p))
        ring->push_back(p);
      ring->push_back(lowest);
    } catch (const std::bad_alloc &) {
      ring->clear();
      ok = false;
    }
    Clear();
    return ok;
  }

  void Clear() {
    for (int32_t p = at_, guard = 0; p != 0 && guard <= size_; ++guard) {
      PointBody *b = Body(p);
      p = static_cast<int32_t>(b->h.link);
      b->h.link = 0;
    }
    size_ = 0;
  }

private:
  static constexpr int64_t kMaxSteps = int64_t{1} << 34;

  PointBody *Body(int32_t n) const { return pts_.Body(n); }
  int32_t Next(int32_t n) const { return static_cast<int32_t>(Body(n)->h.link); }
  void SetNext(int32_t n, int32_t next) { Body(n)->h.link = static_cast<uint32_t>(next); }
  void Leave(int32_t n) {
    PointBody *b = Body(n);
    b->h.link = 0;
    b->number &= ~kCross;
    --size_;
  }
  void Absorb(const Tri &t) {
    if (mode_ == 1)
      ClearMarks(t);
  }

  // The outside triangle across the ring edge a->b (b = its successor), when there is one.
  bool Outside(int32_t a, int32_t b, Tri *t, int *k) const {
    PointBody *pa = Body(a);
    *k = Pos(pa, b);
    if (*k < 0 || (IsHull(pa) && *k == 0))
      return false;
    PointBody *ph = Body(LinkAt(pa, Before(*k, Count(pa))));
    if (!ph)
      return false;
    *t = TriOf(pa, ph, Body(b));
    return true;
  }

  // The edge s->p of the ring; true when the ring changed (*s the point to go on from).
  bool Step(int32_t *at) {
    const int32_t s = *at, p = Next(s);
    Tri t{};
    int k = 0;
    if (!Outside(s, p, &t, &k) || !(Body(s)->Links()[k] & kCross))
      return false;
    const int32_t h = Num(t.g);
    if (Next(h) == 0) { // the triangle joins the area
      SetNext(s, h);
      SetNext(h, p);
      ++size_;
    } else if (h == Next(p)) {
      if (size_ <= 3)
        return false;
      SetNext(s, h);
      Leave(p);
    } else if (Next(h) == s) {
      if (size_ <= 3)
        return false;
      SetNext(h, p);
      Leave(s);
      *at = h;
    } else if (!Pinch(t, at)) {
      return false;
    }
    Absorb(t);
    return true;
  }

  // The ring meets itself at h = t.g when the triangle s, h, p joins: of the loops
  // h -> p .. h and s -> h .. s the one inside the other is a pocket, given up when nothing
  // in it drains into the area.
  bool Pinch(const Tri &t, int32_t *at) {
    const int32_t s = Num(t.f), h = Num(t.g), p = Num(t.h);
    Box whole, withP, withS;
    for (int32_t q = s, guard = 0; guard <= size_ && (guard == 0 || q != s); q = Next(q), ++guard)
      whole.Add(Body(q));
    int32_t loopP = 1, loopS = 1;
    withP.Add(Body(h));
    for (int32_t q = p; q != h; q = Next(q), ++loopP)
      withP.Add(Body(q));
    withS.Add(Body(s));
    for (int32_t q = h; q != s; q = Next(q), ++loopS)
      withS.Add(Body(q));
    const bool pDiffers = withP.Differs(whole), sDiffers = withS.Differs(whole);
    if (pDiffers == sDiffers)
      return false;
    // The pocket's edges: h -> p then on to h, or s -> h then on to s.
    const int32_t first = pDiffers ? h : s, second = pDiffers ? p : h, end = pDiffers ? h : s;
    const int32_t edges = pDiffers ? loopP : loopS;
    // Pass 0: no pocket edge may drain into the area; pass 1 (mode 1, a pocket of more
    // than three edges with every outside triangle's corner on the ring): their marks off.
    bool allOnRing = true;
    for (int pass = 0; pass < 2; ++pass) {
      for (int32_t a = first, b = second;; a = b, b = Next(b)) {
        Tri o{};
        int k = 0;
        const bool outside = Outside(a, b, &o, &k);
        if (pass == 0) {
          if (Has(Half(Body(a), b), kCross))
            return false;
          allOnRing = allOnRing && outside && Next(Num(o.g)) != 0;
        } else if (outside) {
          ClearMarks(o);
        }
        if (b == end)
          break;
      }
      if (mode_ != 1 || edges <= 3 || !allOnRing)
        break;
    }
    if (pDiffers) {
      for (int32_t q = p; q != h;) {
        const int32_t n = Next(q);
        Leave(q);
        q = n;
      }
      SetNext(s, h);
    } else {
      for (int32_t q = Next(h); q != p;) {
        const int32_t n = q == s ? p : Next(q);
        Leave(q);
        q = n;
      }
      SetNext(h, p);
      *at = h;
    }
    return true;
  }

  const terrain::PointTable &pts_;
  int mode_;
  int32_t size_ = 0;
  int32_t at_ = 0; // a point on the ring
};

// The seed triangle of a model point: its first triangle with a mark, taking the ring pairs
// (n - 1, n), (n, 1) (not on the hull), (1, 2), (2, 3) ...
bool VertexSeed(const terrain::PointTable &pts, PointBody *v, Tri *out) {
  const int n = Count(v);
  std::vector<std::pair<int, int>> pairs{{n - 2, n - 1}};
  if (!IsHull(v))
    pairs.emplace_back(n - 1, 0);
  for (int a = 0; a + 2 < n; ++a)
    pairs.emplace_back(a, a + 1);
  for (auto [a, b] : pairs) {
    PointBody *g = pts.Body(LinkAt(v, a)), *h = pts.Body(LinkAt(v, b));
    if (!g || !h)
      continue;
    Tri t = TriOf(v, g, h);
    if (Marked(t)) {
      *out = t;
      return true;
    }
  }
  return false;
}

// ---- Filling and the layer's sinks

// Whether the area spills over its lowest point. The layer of triangles round the ring's
// points, on both sides of it, gets both bits on each unmarked edge with an end below the
// spill elevation (so that the area can drain out there); then the area spills when some
// boundary edge drains out into a triangle that drains on. The drain bits are read here:
// the areas of lower sinks had their crossing marks cleared.
bool Spills(const terrain::PointTable &pts, const std::vector<int32_t> &ring) {
  const std::size_t n = ring.size() - 1;
  const double spill = pts.Body(ring[0])->z + kTol;
  for (std::size_t i = 0; i < n; ++i) {
    PointBody *b = pts.Body(ring[i]);
    const int m = Count(b);
    for (int k = IsHull(b) ? 1 : 0; k < m; ++k) {
      PointBody *g = pts.Body(LinkAt(b, Before(k, m))), *h = pts.Body(LinkAt(b, k));
      if (!g || !h)
        continue;
      const Tri t = TriOf(b, g, h);
      if (!Marked(t, kDrain))
        continue;
      const std::pair<uint32_t *, std::pair<const PointBody *, const PointBody *>> edges[3] = {
          {t.gf, {g, b}}, {t.hg, {h, g}}, {t.fh, {b, h}}};
      for (const auto &[w, ends] : edges)
        if (w && !(*w & kDrain) && (ends.first->z < spill || ends.second->z < spill))
          *w |= kBoth;
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    PointBody *s = pts.Body(ring[i]), *p = pts.Body(ring[i + 1]);
    if (!Has(Half(p, ring[i]), kDrain))
      continue;
    const int k = Pos(s, ring[i + 1]);
    if (k < 0 || (IsHull(s) && k == 0))
      continue;
    PointBody *h = pts.Body(LinkAt(s, Before(k, Count(s))));
    if (h && Marked(TriOf(s, h, p), kDrain))
      return true;
  }
  return false;
}

// Sinks shallower than `threshold` that spill lose their sink bits; ponds and hull sinks
// have the marks inside their areas cleared. false when memory ran out.
bool FillSinks(const std::vector<int32_t> &sinks, double threshold) {
  const terrain::PointTable pts;
  for (int32_t sink : sinks) {
    PointBody *b = pts.Body(sink);
    if (!b)
      continue;
    const double xy[2] = {b->x, b->y};
    const bool hull = IsHull(b);
    std::vector<int32_t> ring;
    double depth = 0;
    if (!drain_Catchment(hull ? 1 : 0, xy, sink, &ring, &depth))
      return false;
    if (ring.empty()) {
      b->number &= ~kBoth;
      continue;
    }
    if (hull)
      continue;
    if (depth < threshold && Spills(pts, ring)) {
      b->number &= ~kBoth;
      continue;
    }
    ring.clear();
    if (!drain_Catchment(1, xy, sink, &ring, &depth))
      return false;
    if (ring.empty())
      b->number &= ~kBoth;
  }
  return true;
}

// The layer's sinks, the marks computed when no point carries a sink bit and the shallow
// sinks filled. false when memory ran out.
bool PrepareLayer(int layer, double threshold, std::vector<int32_t> *sinks) {
  *sinks = drain_CollectSinks(layer);
  if (sinks->empty()) {
    // The host may keep the text until the next run.
    static char text[64];
    char name[17] = {};
    layer_GetName(layer, name);
    std::snprintf(text, sizeof text, "Generating drainage for layer %s ", name);
    host_MessageText(-1, text);
    drain_MarkTin(layer);
    *sinks = drain_CollectSinks(layer);
  }
  if (!sinks->empty() && threshold > kTol) {
    if (!FillSinks(*sinks, threshold))
      return false;
    *sinks = drain_CollectSinks(layer);
  }
  return true;
}

void UseViewOf(int32_t point) {
  if (int32_t *entry = rec_PointEntry(point))
    view_SetCurrent((rec_GetFlags(*entry) & flag::kViewMask) >> flag::kViewShift);
}

} // namespace

void drain_MarkTin(int layer) {
  Model m;
  ModelOf(layer, &m);
  // A new analysis starts from no marks: those of a fill at another depth would stay.
  for (PointBody *p : m.points)
    for (int i = 0; i < Count(p); ++i)
      p->Links()[i] &= ~kBoth;
  PointBody *hull = nullptr;
  for (PointBody *f : m.points) {
    const int n = Count(f);
    const int32_t nf = Num(f);
    if (!hull && IsHull(f))
      hull = f;
    for (int s = IsHull(f) ? 1 : 0; s < n; ++s) {
      const int32_t gn = LinkAt(f, Before(s, n)), hn = LinkAt(f, s);
      if (gn < nf || hn < nf)
        continue;
      PointBody *g = m.Body(gn), *h = m.Body(hn);
      if (g && h)
        TriangleFlow(TriOf(f, g, h));
    }
  }
  for (PointBody *p : m.points) {
    bool pit = true;
    for (int i = 0; i < Count(p) && pit; ++i)
      if (PointBody *q = m.Body(LinkAt(p, i)); q && q->z < p->z - kTol)
        pit = false;
    if (pit || IsHull(p))
      p->number |= kDrain;
    else
      p->number &= ~kDrain;
    if (pit)
      for (int i = 0; i < Count(p); ++i)
        MarkBothWays(m, p, i);
  }
  ClearHullEdges(m, hull);
  for (PointBody *l : m.points)
    MarkValleys(m, l);
  WalkHull(m, hull, [&](PointBody *s) { MarkHullPoint(m, s); });
  ClearHullEdges(m, hull);
}

std::vector<int32_t> drain_CollectSinks(int layer) {
  Model m;
  ModelOf(layer, &m);
  std::vector<PointBody *> sinks;
  for (PointBody *p : m.points)
    if (p->number & kDrain)
      sinks.push_back(p);
  if (sinks.empty())
    return {};
  for (PointBody *p : m.points) {
    p->number |= kCross;
    p->h.link = 0;
    for (int i = 0; i < Count(p); ++i) {
      uint32_t &w = p->Links()[i];
      w = (w & ~kCross) | ((w & kDrain) << 1);
    }
  }
  dtm_ChainOrder(sinks);
  std::vector<int32_t> out;
  out.reserve(sinks.size());
  for (PointBody *p : sinks)
    out.push_back(Num(p));
  return out;
}

bool drain_Catchment(int mode, const double xy[2], int32_t start, std::vector<int32_t> *ring,
                     double *depth) {
  ring->clear();
  *depth = 0;
  const terrain::PointTable pts;
  PointBody *v = pts.Body(start);
  if (!v || Count(v) < 2)
    return true;
  const GEO_Point at{xy[0], xy[1]}, vertex{v->x, v->y};
  Tri seed{};
  double z = v->z;
  bool coincident = GEO_DuplicatePoint(&at, &vertex) != 0;
  if (!coincident) {
    int32_t w = start, a = 0, b = 0, duplicate = 0, inside = 0;
    dtm_LocatePoint(xy, &w, &a, &b, &duplicate, &inside, &z);
    if (!inside)
      return true;
    if (duplicate) {
      start = w;
      v = pts.Body(start);
      if (!v || Count(v) < 2)
        return true;
      coincident = true;
    } else {
      PointBody *f = pts.Body(w), *g = pts.Body(a), *h = pts.Body(b);
      if (!f || !g || !h)
        return true;
      const int ka = Pos(f, a), kb = Pos(f, b);
      if (ka < 0 || kb < 0)
        return true;
      seed = kb == (ka + 1) % Count(f) ? TriOf(f, g, h) : TriOf(f, h, g);
      if (!Marked(seed))
        return true;
    }
  }
  if (coincident && (!(v->number & kCross) || !VertexSeed(pts, v, &seed)))
    return true;
  Growth growth(pts, mode);
  growth.Seed(seed);
  growth.Grow();
  v->number |= kCross;
  if (!growth.Take(start, ring))
    return false;
  *depth = pts.Body(ring->front())->z - z;
  return true;
}

void drain_SetLinkFlag30(int on) {
  if (RecordTable *t = rec_Table())
    for (int32_t r = 1; r <= t->highWater; ++r)
      if (RecordBody *b = t->bodies[static_cast<std::size_t>(r)].get(); b && b->Type() == POINT) {
        uint32_t &number = static_cast<PointBody *>(b)->number;
        number = on ? number | kDrain : number & ~kDrain;
      }
}

int32_t dtm_BoundaryDrainage(int dtmLayer, int outputLayer, double depth) {
  std::vector<int32_t> sinks;
  if (!PrepareLayer(dtmLayer, depth, &sinks))
    return 1;
  const terrain::PointTable pts;
  int32_t error = 0;
  const std::size_t n = sinks.size();
  if (n > 0)
    UseViewOf(sinks[0]);
  for (std::size_t i = 0; i < n && error == 0; ++i) {
    PointBody *b = pts.Body(sinks[i]);
    if (!b)
      continue;
    const double xy[2] = {b->x, b->y};
    std::vector<int32_t> ring;
    double d = 0;
    if (!drain_Catchment(1, xy, sinks[i], &ring, &d)) {
      error = 1;
      break;
    }
    // A sink that drains nothing (a hull point) makes no set.
    if (!ring.empty())
      dtm_PointsToSets(outputLayer, ring, &error);
    if (error)
      break;
    const int percent = static_cast<int>(100 * (i + 1) / n);
    if (host_Progress(percent) != 0 || host_CheckEscape())
      break;
  }
  return error;
}

void drain_BoundaryDrainage(int dtmLayer, int outputLayer, double depth, int32_t *error) {
  *error = dtm_BoundaryDrainage(dtmLayer, outputLayer, depth);
}

int32_t drain_ModelPtDrain(int dtmLayer, int outputLayer, double x, double y) {
  int32_t hull = 0, error = 0;
  dtm_DtmLink(dtmLayer, &hull, &error);
  if (error)
    return error;
  const double xy[2] = {x, y};
  int32_t v = hull, a = 0, b = 0, duplicate = 0, inside = 0;
  double z = 0;
  dtm_LocatePoint(xy, &v, &a, &b, &duplicate, &inside, &z);
  if (!inside)
    return 100;
  const SubsystemSettings *groups = settings_Groups();
  std::vector<int32_t> sinks, ring;
  if (!PrepareLayer(dtmLayer, groups ? groups->drainage.depth : 0, &sinks))
    return 1;
  double d = 0;
  if (!sinks.empty() && !drain_Catchment(1, xy, v, &ring, &d))
    return 1;
  if (ring.empty()) {
    host_MessageText(-1, "Drainage not found");
    return 1;
  }
  UseViewOf(v);
  dtm_PointsToSets(outputLayer, ring, &error);
  if (error)
    return error;
  const terrain::PointTable pts;
  double highest = -9.99e29;
  for (int32_t p : ring)
    highest = std::max(highest, pts.Body(p)->z);
  const UnitSystemSettings *units = settings_Current();
  const int decimals = units ? units->precision.decimals[kPrecElevation] : 3;
  static char text[128];
  std::snprintf(text, sizeof text, "Drainage elevation range =   %.*lf  to  %.*lf", decimals, z,
                decimals, highest);
  host_MessageText(-1, text);
  return 0;
}
