// Triangulation core: insertion with edge flips, forcing, swaps, trimming and rings.
#include "terrain/tin.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif

#include "terrain/predicates.h"

namespace tin {

namespace {
constexpr std::size_t kBigBytes = std::size_t{4} << 20;
constexpr std::size_t kHugePage = std::size_t{2} << 20;
std::size_t HugeRounded(std::size_t bytes) {
  return (bytes + kHugePage - 1) / kHugePage * kHugePage;
}
} // namespace

void *BigAllocate(std::size_t bytes) {
#ifdef __linux__
  if (bytes >= kBigBytes) {
    // One huge page more than needed, then the ends are cut off to align the block.
    const std::size_t length = HugeRounded(bytes);
    void *raw = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
      throw std::bad_alloc();
    const auto begin = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (begin + kHugePage - 1) & ~(std::uintptr_t{kHugePage} - 1);
    if (aligned > begin)
      munmap(raw, aligned - begin);
    if (const std::uintptr_t end = begin + length + kHugePage; end > aligned + length)
      munmap(reinterpret_cast<void *>(aligned + length), end - (aligned + length));
    void *p = reinterpret_cast<void *>(aligned);
    madvise(p, length, MADV_HUGEPAGE);
    return p;
  }
#endif
  return ::operator new(bytes);
}

void BigFree(void *p, std::size_t bytes) noexcept {
  if (!p)
    return;
#ifdef __linux__
  if (bytes >= kBigBytes) {
    munmap(p, HugeRounded(bytes));
    return;
  }
#endif
  ::operator delete(p);
}

namespace {

constexpr double kPi = 3.14159265358979323846;

inline int Next(int i) { return i == 2 ? 0 : i + 1; }
inline int Prev(int i) { return i == 0 ? 2 : i - 1; }

uint64_t Key(int32_t a, int32_t b) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(a)) << 32) | static_cast<uint32_t>(b);
}

double Sq(double v) { return v * v; }

} // namespace

Mesh::Mesh() {
  xy_ = {0, 0};
  z_ = {0};
  id_ = {0};
  vt_ = {-1};
  touchedMark_ = {0};
}

void Mesh::Reserve(std::size_t vertices) {
  xy_.reserve(2 * vertices + 2);
  z_.reserve(vertices + 1);
  id_.reserve(vertices + 1);
  vt_.reserve(vertices + 1);
  touchedMark_.reserve(vertices + 1);
  // About 2 n triangles with the ghosts, rounded up to whole blocks of 64.
  std::size_t triangles = 2 * vertices + 2 * 64;
  tri_.reserve(6 * triangles);
  tc_.reserve(3 * triangles);
}

int32_t Mesh::AddVertex(double x, double y, double z, int32_t id) {
  xy_.push_back(x);
  xy_.push_back(y);
  z_.push_back(z);
  id_.push_back(id);
  vt_.push_back(-1);
  touchedMark_.push_back(0);
  return VertexCount() - 1;
}

int32_t Mesh::NewTri() {
  if (!free_.empty()) {
    int32_t t = free_.back();
    free_.pop_back();
    return t;
  }
  // Triangles come in blocks of 64 (the rest go on the free list, lowest first).
  constexpr std::size_t kBlock = 64;
  std::size_t k = Slots();
  tri_.resize(2 * (k + 3 * kBlock), -1);
  tc_.resize(k + 3 * kBlock, 0);
  int32_t first = static_cast<int32_t>(k / 3);
  for (int32_t t = first + static_cast<int32_t>(kBlock) - 1; t > first; --t)
    free_.push_back(t);
  return first;
}

void Mesh::FreeTri(int32_t t) {
  for (int i = 0; i < 3; ++i) {
    TV(static_cast<std::size_t>(3 * t + i)) = -1;
    TN(static_cast<std::size_t>(3 * t + i)) = -1;
    tc_[static_cast<std::size_t>(3 * t + i)] = 0;
  }
  free_.push_back(t);
}

void Mesh::Touch(int32_t v) {
  if (!track_ || v <= 0 || touchedMark_[static_cast<std::size_t>(v)])
    return;
  touchedMark_[static_cast<std::size_t>(v)] = 1;
  touched_.push_back(v);
}

void Mesh::TouchTri(int32_t t) {
  for (int i = 0; i < 3; ++i)
    Touch(V(t, i));
}

std::vector<int32_t> Mesh::TakeTouched() {
  for (int32_t v : touched_)
    touchedMark_[static_cast<std::size_t>(v)] = 0;
  std::vector<int32_t> out;
  out.swap(touched_);
  return out;
}

void Mesh::Set(int32_t t, int32_t a, int32_t b, int32_t c) {
  int32_t *const T = tri_.data() + 6 * static_cast<std::ptrdiff_t>(t);
  T[0] = a;
  T[1] = b;
  T[2] = c;
  int32_t *const vt = vt_.data();
  vt[a] = t;
  vt[b] = t;
  vt[c] = t;
  if (track_) {
    Touch(a);
    Touch(b);
    Touch(c);
  }
}

void Mesh::Link(int32_t e, int32_t f) {
  if (e >= 0)
    tri_[HSlot(e)] = f;
  if (f >= 0)
    tri_[HSlot(f)] = e;
}

void Mesh::Start(int32_t a, int32_t b, int32_t c) {
  if (Orient(Xy(a), Xy(b), Xy(c)) < 0)
    std::swap(b, c);
  int32_t t = NewTri();
  Set(t, a, b, c);
  int32_t g[3];
  int32_t vs[3] = {a, b, c};
  for (int i = 0; i < 3; ++i) {
    // Ghost across edge i (vs[i+1] -> vs[i+2]) holds that edge reversed.
    g[i] = NewTri();
    Set(g[i], vs[(i + 2) % 3], vs[(i + 1) % 3], 0);
    Link(3 * t + i, 3 * g[i] + 2);
  }
  // Ghost g[i] = (q, p, 0) with p = vs[i+1], q = vs[i+2]; its edge (p, 0) (opposite q, index
  // 0) meets the ghost of the edge starting at p, and (0, q) (index 1) the one ending at q.
  for (int i = 0; i < 3; ++i)
    Link(3 * g[i] + 0, 3 * g[(i + 2) % 3] + 1);
  last_ = t;
}

Location Mesh::Locate(const double *p, int32_t start) const {
  Location out;
  int32_t t = start;
  if (t < 0 || V(t, 0) < 0)
    t = last_;
  if (t < 0)
    return out;
  if (Ghost(t)) {
    for (int i = 0; i < 3; ++i)
      if (V(t, i) == 0) {
        t = TN(static_cast<std::size_t>(3 * t + i)) / 3;
        break;
      }
  }
  int32_t from = -1;
  const std::size_t limit = Slots() + 100;
  for (std::size_t step = 0; step < limit; ++step) {
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    const int first = static_cast<int>(rng_ % 3);
    bool moved = false;
    double o[3] = {0, 0, 0};
    bool known[3] = {false, false, false};
    for (int k = 0, i = first; k < 3; ++k, i = Next(i)) {
      int32_t e = N(t, i);
      int32_t u = e / 3;
      if (u == from)
        continue; // came from there: p is on this side
      o[i] = Orient(Xy(V(t, Next(i))), Xy(V(t, Prev(i))), p);
      known[i] = true;
      if (o[i] < 0) {
        from = t;
        t = u;
        moved = true;
        break;
      }
    }
    if (moved) {
      if (Ghost(t)) {
        out.where = Where::Outside;
        out.tri = t;
        return out;
      }
      continue;
    }
    // Evaluate the skipped side too, to tell edges and vertices apart.
    for (int i = 0; i < 3; ++i)
      if (!known[i])
        o[i] = Orient(Xy(V(t, Next(i))), Xy(V(t, Prev(i))), p);
    int zeros = 0, zi = -1;
    for (int i = 0; i < 3; ++i)
      if (o[i] == 0) {
        ++zeros;
        zi = i;
      }
    out.tri = t;
    if (zeros == 0) {
      out.where = Where::Inside;
    } else if (zeros == 1) {
      out.where = Where::OnEdge;
      out.edge = zi;
    } else {
      for (int i = 0; i < 3; ++i)
        if (o[i] != 0)
          out.edge = i;
      out.where = Where::OnVertex;
    }
    return out;
  }
  return out;
}

void Mesh::SplitTriangle(int32_t t, int32_t p) {
  int32_t a = V(t, 0), b = V(t, 1), c = V(t, 2);
  std::size_t k = static_cast<std::size_t>(3 * t);
  int32_t n0 = N(t, 0), n1 = N(t, 1), n2 = N(t, 2);
  uint8_t c0 = tc_[k], c1 = tc_[k + 1], c2 = tc_[k + 2];
  int32_t t1 = NewTri(), t2 = NewTri();
  Set(t, a, b, p);
  Set(t1, b, c, p);
  Set(t2, c, a, p);
  // The three inner edges: t/0 - t1/1, t/1 - t2/0, t1/0 - t2/1.
  int32_t *const tri = tri_.data();
  auto inner = [tri](int32_t x, int i, int32_t y, int j) {
    tri[6 * static_cast<std::size_t>(x) + 3 + static_cast<std::size_t>(i)] = 3 * y + j;
    tri[6 * static_cast<std::size_t>(y) + 3 + static_cast<std::size_t>(j)] = 3 * x + i;
  };
  inner(t, 0, t1, 1);
  inner(t, 1, t2, 0);
  inner(t1, 0, t2, 1);
  Link(3 * t + 2, n2);
  Link(3 * t1 + 2, n0);
  Link(3 * t2 + 2, n1);
  tc_[k] = tc_[k + 1] = 0;
  tc_[k + 2] = c2;
  tc_[static_cast<std::size_t>(3 * t1)] = tc_[static_cast<std::size_t>(3 * t1 + 1)] = 0;
  tc_[static_cast<std::size_t>(3 * t1 + 2)] = c0;
  tc_[static_cast<std::size_t>(3 * t2)] = tc_[static_cast<std::size_t>(3 * t2 + 1)] = 0;
  tc_[static_cast<std::size_t>(3 * t2 + 2)] = c1;
  stack_.push_back(3 * t + 2);
  stack_.push_back(3 * t1 + 2);
  stack_.push_back(3 * t2 + 2);
  last_ = t;
}

void Mesh::SplitEdge(int32_t t, int k, int32_t p) {
  // Rotate so that the split edge is opposite vertex 0: t = (a, b, c), p on b-c.
  int32_t a = V(t, k), b = V(t, Next(k)), c = V(t, Prev(k));
  int32_t e = TN(static_cast<std::size_t>(3 * t + k));
  int32_t u = e / 3, j = e % 3;
  int32_t d = V(u, j); // u = (d, c, b)
  uint8_t ce = tc_[static_cast<std::size_t>(3 * t + k)];
  int32_t tNb = TN(static_cast<std::size_t>(3 * t + Next(k))); // across (c, a)
  int32_t tNc = TN(static_cast<std::size_t>(3 * t + Prev(k))); // across (a, b)
  uint8_t tCb = tc_[static_cast<std::size_t>(3 * t + Next(k))];
  uint8_t tCc = tc_[static_cast<std::size_t>(3 * t + Prev(k))];
  int32_t uNc = TN(static_cast<std::size_t>(3 * u + Next(j))); // across (b, d)
  int32_t uNb = TN(static_cast<std::size_t>(3 * u + Prev(j))); // across (d, c)
  uint8_t uCc = tc_[static_cast<std::size_t>(3 * u + Next(j))];
  uint8_t uCb = tc_[static_cast<std::size_t>(3 * u + Prev(j))];
  int32_t t1 = NewTri(), u1 = NewTri();
  Set(t, a, b, p);
  Set(t1, a, p, c);
  Set(u, d, c, p);
  Set(u1, d, p, b);
  auto C = [&](int32_t tri, int i) -> uint8_t & { return tc_[static_cast<std::size_t>(3 * tri + i)]; };
  Link(3 * t + 0, 3 * u1 + 0);
  Link(3 * t + 1, 3 * t1 + 2);
  Link(3 * t + 2, tNc);
  Link(3 * t1 + 0, 3 * u + 0);
  Link(3 * t1 + 1, tNb);
  Link(3 * u + 1, 3 * u1 + 2);
  Link(3 * u + 2, uNb);
  Link(3 * u1 + 1, uNc);
  C(t, 0) = ce;
  C(u1, 0) = ce;
  C(t1, 0) = ce;
  C(u, 0) = ce;
  C(t, 1) = C(t1, 2) = C(u, 1) = C(u1, 2) = 0;
  C(t, 2) = tCc;
  C(t1, 1) = tCb;
  C(u, 2) = uCb;
  C(u1, 1) = uCc;
  stack_.push_back(3 * t + 2);
  stack_.push_back(3 * t1 + 1);
  stack_.push_back(3 * u + 2);
  stack_.push_back(3 * u1 + 1);
  last_ = t;
}

bool Mesh::ShouldFlip(int32_t e) const {
  if (tc_[static_cast<std::size_t>(e)] & kBreak)
    return false;
  const uint32_t ue = static_cast<uint32_t>(e);
  const int32_t t = static_cast<int32_t>(ue / 3), i = static_cast<int32_t>(ue % 3);
  int32_t f = N(t, i);
  if (f < 0)
    return false;
  const uint32_t uf = static_cast<uint32_t>(f);
  const int32_t u = static_cast<int32_t>(uf / 3), j = static_cast<int32_t>(uf % 3);
  int32_t p = V(t, i), b = V(t, Next(i)), c = V(t, Prev(i)), d = V(u, j);
  if (p == 0 || d == 0)
    return false;
  // Outside the hull: the visible hull chain is taken in, at most kHullSteps edges each way.
  if (c == 0 || b == 0) {
    int side = c == 0 ? 0 : 1;
    if (hullSteps_[side] >= kHullSteps)
      return false;
    bool visible = c == 0 ? Orient(Xy(p), Xy(b), Xy(d)) > 0 : Orient(Xy(d), Xy(c), Xy(p)) > 0;
    if (visible)
      ++hullSteps_[side];
    return visible;
  }
  const double *P = Xy(p), *B = Xy(b), *C = Xy(c), *D = Xy(d);
  // Four points on one circle at right angles (a rectangle): the diagonal with the smaller
  // elevation difference, then the smaller sum of point numbers.
  auto rightAngle = [](const double *at, const double *s, const double *q) {
    double ux = s[0] - at[0], uy = s[1] - at[1], vx = q[0] - at[0], vy = q[1] - at[1];
    double dot = ux * vx + uy * vy;
    return dot * dot < 1e-8 * (ux * ux + uy * uy) * (vx * vx + vy * vy);
  };
  if (rightAngle(P, B, C) && rightAngle(D, C, B) && rightAngle(B, D, P)) {
    double du = std::fabs(Z(b) - Z(c)), dw = std::fabs(Z(d) - Z(p));
    if (du > dw + 0.0001)
      return true;
    if (std::fabs(du - dw) <= 0.0001)
      return static_cast<int64_t>(Id(d)) + Id(p) < static_cast<int64_t>(Id(b)) + Id(c);
    return false;
  }
  return InCircle(P, B, C, D) > 0;
}

void Mesh::Flip(int32_t e) {
  // t = (p, b, c), u = (d, c, b) become t = (p, b, d), u = (d, c, p). The six words of each
  // triangle are read and written in place: three vertices, then the three edge handles.
  int32_t *const tri = tri_.data();
  uint8_t *const tc = tc_.data();
  const int32_t t = static_cast<int32_t>(static_cast<uint32_t>(e) / 3),
                i = static_cast<int32_t>(static_cast<uint32_t>(e) % 3);
  int32_t *const T = tri + 6 * static_cast<std::ptrdiff_t>(t);
  const int32_t f = T[3 + i];
  const int32_t u = static_cast<int32_t>(static_cast<uint32_t>(f) / 3),
                j = static_cast<int32_t>(static_cast<uint32_t>(f) % 3);
  int32_t *const U = tri + 6 * static_cast<std::ptrdiff_t>(u);
  const int in = Next(i), ip = Prev(i), jn = Next(j), jp = Prev(j);
  const int32_t p = T[i], b = T[in], c = T[ip], d = U[j];
  const int32_t tNb = T[3 + in]; // across (c, p)
  const int32_t tNc = T[3 + ip]; // across (p, b)
  const int32_t uNc = U[3 + jn]; // across (b, d)
  const int32_t uNb = U[3 + jp]; // across (d, c)
  uint8_t *const TC = tc + 3 * static_cast<std::ptrdiff_t>(t);
  uint8_t *const UC = tc + 3 * static_cast<std::ptrdiff_t>(u);
  const uint8_t tCb = TC[in], tCc = TC[ip], uCc = UC[jn], uCb = UC[jp];
  // As Set(t, p, b, d) then Set(u, d, c, p): p and d end at u, b at t, c at u.
  T[0] = p;
  T[1] = b;
  T[2] = d;
  U[0] = d;
  U[1] = c;
  U[2] = p;
  int32_t *const vt = vt_.data();
  vt[b] = t;
  vt[p] = vt[d] = vt[c] = u;
  if (track_) {
    Touch(p);
    Touch(b);
    Touch(d);
    Touch(c);
  }
  // The far side of a handle h (3 s + k) is word 6 s + 3 + k.
  auto back = [tri](int32_t h, int32_t to) {
    if (h >= 0)
      tri[HSlot(h)] = to;
  };
  T[3] = uNc;
  back(uNc, 3 * t);
  T[4] = 3 * u + 1;
  U[4] = 3 * t + 1;
  T[5] = tNc;
  back(tNc, 3 * t + 2);
  U[3] = tNb;
  back(tNb, 3 * u);
  U[5] = uNb;
  back(uNb, 3 * u + 2);
  TC[0] = uCc;
  TC[1] = 0;
  TC[2] = tCc;
  UC[0] = tCb;
  UC[1] = 0;
  UC[2] = uCb;
  stack_.push_back(3 * t + 0);
  stack_.push_back(3 * u + 2);
}

// Flattened: the flip test and the flip run inline in this loop.
[[gnu::flatten]] void Mesh::Legalize() {
  while (!stack_.empty()) {
    int32_t e = stack_.back();
    stack_.pop_back();
    if (ShouldFlip(e))
      Flip(e);
  }
}

int32_t Mesh::NearestWithin(const double *p, int32_t tri, double d2) const {
  if (tri < 0 || V(tri, 0) < 0)
    return 0;
  // Squared distance from p to the segment a-b.
  auto toSegment = [&](const double *a, const double *b) {
    const double dx = b[0] - a[0], dy = b[1] - a[1], l2 = dx * dx + dy * dy;
    double t = l2 > 0 ? ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / l2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return Sq(a[0] + t * dx - p[0]) + Sq(a[1] + t * dy - p[1]);
  };
  int32_t best = 0;
  double bestD = d2;
  std::array<int32_t, 64> seen{};
  std::size_t count = 0, next = 0;
  seen[count++] = tri;
  while (next < count) {
    const int32_t t = seen[next++];
    for (int i = 0; i < 3; ++i) {
      const int32_t v = V(t, i);
      if (v <= 0)
        continue;
      const double d = Sq(Xy(v)[0] - p[0]) + Sq(Xy(v)[1] - p[1]);
      if (d < bestD || (best && d == bestD &&
                        (Xy(v)[0] < Xy(best)[0] || (Xy(v)[0] == Xy(best)[0] && Xy(v)[1] < Xy(best)[1])))) {
        best = v;
        bestD = d;
      }
    }
    // On to each neighbour the circle reaches: across a real edge it meets, or, from a
    // ghost to the next one, when the circle meets that ghost's hull edge.
    for (int i = 0; i < 3; ++i) {
      const int32_t h = N(t, i);
      if (h < 0)
        continue;
      const int32_t u = h / 3;
      int32_t a = V(t, Next(i)), b = V(t, Prev(i));
      if (a == 0 || b == 0) {
        const int k = V(u, 0) == 0 ? 0 : V(u, 1) == 0 ? 1 : 2;
        a = V(u, Next(k));
        b = V(u, Prev(k));
      }
      if (a <= 0 || b <= 0 || toSegment(Xy(a), Xy(b)) >= d2)
        continue;
      if (std::find(seen.begin(), seen.begin() + static_cast<std::ptrdiff_t>(count), u) !=
                       seen.begin() + static_cast<std::ptrdiff_t>(count))
        continue;
      if (count == seen.size())
        return best;
      seen[count++] = u;
    }
  }
  return best;
}

int Mesh::Insert(int32_t v, int32_t hint) {
  hullSteps_[0] = hullSteps_[1] = 0;
  Location loc = Locate(Xy(v), hint >= 0 ? hint : last_);
  switch (loc.where) {
  case Where::Inside:
  case Where::Outside: SplitTriangle(loc.tri, v); break;
  case Where::OnEdge: SplitEdge(loc.tri, loc.edge, v); break;
  case Where::OnVertex: return 0;
  case Where::Lost: return -1;
  }
  Legalize();
  return 1;
}

bool Mesh::IsHull(int32_t v) const {
  int32_t t0 = vt_[static_cast<std::size_t>(v)];
  if (t0 < 0)
    return false;
  int32_t t = t0;
  for (int guard = 0; guard < 100000; ++guard) {
    int i = V(t, 0) == v ? 0 : V(t, 1) == v ? 1 : 2;
    if (V(t, Next(i)) == 0 || V(t, Prev(i)) == 0)
      return true;
    t = TN(static_cast<std::size_t>(3 * t + Prev(i))) / 3;
    if (t == t0)
      break;
  }
  return false;
}

bool Mesh::Ring(int32_t v, std::vector<int32_t> &ring, std::vector<uint8_t> &cons) const {
  ring.clear();
  cons.clear();
  int32_t t0 = vt_[static_cast<std::size_t>(v)];
  if (t0 < 0 || V(t0, 0) < 0)
    return false;
  auto idx = [&](int32_t t) { return V(t, 0) == v ? 0 : V(t, 1) == v ? 1 : 2; };
  // One lap clockwise from t0; a ghost on the way makes v a hull point.
  int32_t t = t0;
  do {
    if (Ghost(t))
      break;
    int i = idx(t);
    ring.push_back(V(t, Next(i)));
    cons.push_back(tc_[static_cast<std::size_t>(3 * t + Prev(i))]);
    t = TN(static_cast<std::size_t>(3 * t + Prev(i))) / 3;
  } while (t != t0);
  if (!Ghost(t))
    return false;
  // Hull point: restart after the ghost (v, next hull point, 0), whose clockwise neighbour
  // holds the link to the next hull point first.
  while (Ghost(t)) {
    int i = idx(t);
    t = TN(static_cast<std::size_t>(3 * t + Prev(i))) / 3;
  }
  ring.clear();
  cons.clear();
  int i = idx(t);
  ring.push_back(V(t, Prev(i)));
  cons.push_back(tc_[static_cast<std::size_t>(3 * t + Next(i))]);
  while (!Ghost(t)) {
    i = idx(t);
    ring.push_back(V(t, Next(i)));
    cons.push_back(tc_[static_cast<std::size_t>(3 * t + Prev(i))]);
    t = TN(static_cast<std::size_t>(3 * t + Prev(i))) / 3;
  }
  return true;
}

void Mesh::HullFlags(std::vector<uint8_t> &hull) const {
  hull.assign(static_cast<std::size_t>(VertexCount()), 0);
  for (std::size_t k = 0; k < Slots(); k += 3) {
    if (TV(k) < 0)
      continue;
    int32_t a = TV(k), b = TV(k + 1), c = TV(k + 2);
    if (a == 0 || b == 0 || c == 0) {
      hull[static_cast<std::size_t>(a)] = hull[static_cast<std::size_t>(b)] =
          hull[static_cast<std::size_t>(c)] = 1;
    }
  }
  hull[0] = 0;
}

std::vector<int32_t> Mesh::Triangles() const {
  std::vector<int32_t> out;
  for (std::size_t t = 0; t < Slots() / 3; ++t) {
    if (TV(3 * t) < 0 || TV(3 * t) == 0 || TV(3 * t + 1) == 0 || TV(3 * t + 2) == 0)
      continue;
    out.insert(out.end(), {TV(3 * t), TV(3 * t + 1), TV(3 * t + 2)});
  }
  return out;
}

int32_t Mesh::FindEdge(int32_t a, int32_t b) const {
  // Edge handle of the triangle holding a -> b (a = v[i+1], b = v[i+2]), -1 when none.
  int32_t t0 = vt_[static_cast<std::size_t>(a)];
  if (t0 < 0)
    return -1;
  int32_t t = t0;
  for (int guard = 0; guard < 1000000; ++guard) {
    int i = V(t, 0) == a ? 0 : V(t, 1) == a ? 1 : 2;
    if (V(t, Next(i)) == b)
      return 3 * t + Prev(i);
    t = TN(static_cast<std::size_t>(3 * t + Prev(i))) / 3;
    if (t == t0)
      break;
  }
  return -1;
}

int Mesh::Force(int32_t a, int32_t b, uint8_t c) { return ForceOne(a, b, c, 0); }

int Mesh::ForceOne(int32_t a, int32_t b, uint8_t c, int depth) {
  if (a == b || a <= 0 || b <= 0 || vt_[static_cast<std::size_t>(a)] < 0 ||
      vt_[static_cast<std::size_t>(b)] < 0 || depth > 10000)
    return 0;
  int32_t e = FindEdge(a, b);
  if (e >= 0) {
    tc_[static_cast<std::size_t>(e)] = c;
    tc_[static_cast<std::size_t>(TN(static_cast<std::size_t>(e)))] = c;
    Touch(a);
    Touch(b);
    return 1;
  }
  const double *A = Xy(a), *B = Xy(b);
  double dx = B[0] - A[0], dy = B[1] - A[1], len2 = dx * dx + dy * dy;
  // A vertex near the open segment splits it.
  auto onSegment = [&](int32_t w) {
    if (w <= 0 || w == a || w == b)
      return false;
    const double *W = Xy(w);
    double s = ((W[0] - A[0]) * dx + (W[1] - A[1]) * dy) / len2;
    if (!(s > 0 && s < 1))
      return false;
    double px = A[0] + s * dx - W[0], py = A[1] + s * dy - W[1];
    return px * px + py * py < 1e-6 || Orient(A, B, W) == 0;
  };
  auto split = [&](int32_t w) {
    if (!ForceOne(a, w, c, depth + 1))
      return 0;
    return ForceOne(w, b, c, depth + 1);
  };
  // The triangle at a whose wedge holds the direction to b.
  int32_t t0 = vt_[static_cast<std::size_t>(a)];
  int32_t t = t0, start = -1;
  for (int guard = 0; guard < 1000000; ++guard) {
    int i = V(t, 0) == a ? 0 : V(t, 1) == a ? 1 : 2;
    int32_t x = V(t, Next(i)), y = V(t, Prev(i));
    if (x != 0 && onSegment(x))
      return split(x);
    if (x != 0 && y != 0 && Orient(A, Xy(x), B) >= 0 && Orient(A, Xy(y), B) < 0 &&
        Orient(Xy(x), Xy(y), B) < 0) {
      // b lies beyond edge x-y: x right of a->b, y left of it (or on it and handled above)
      start = 3 * t + i;
      break;
    }
    t = TN(static_cast<std::size_t>(3 * t + Prev(i))) / 3;
    if (t == t0)
      break;
  }
  if (start < 0)
    return 0;
  std::vector<int32_t> &crossed = force_.crossed, &left = force_.left, &right = force_.right;
  crossed.assign(1, start / 3);
  left.clear();
  right.clear();
  int32_t ts = start / 3, is = start % 3;
  int32_t r = V(ts, Next(is)), l = V(ts, Prev(is));
  if (onSegment(l))
    return split(l);
  right.push_back(r);
  left.push_back(l);
  int32_t edge = start; // the edge crossed next, in the current triangle
  for (int guard = 0; guard < 10000000; ++guard) {
    if (tc_[static_cast<std::size_t>(edge)] & kBreak)
      return 0;
    int32_t f = TN(static_cast<std::size_t>(edge));
    int32_t u = f / 3, j = f % 3;
    int32_t w = V(u, j);
    if (w == 0)
      return 0;
    crossed.push_back(u);
    if (w == b)
      break;
    if (onSegment(w))
      return split(w);
    // u = (w, l, r) with the edge l->r... find the next crossed edge.
    double o = Orient(A, B, Xy(w));
    if (o > 0) {
      left.push_back(w);
      l = w;
      // crossed edge is (r, w): opposite the vertex l_old in u, i.e. the edge from w... find
      // the edge of u that joins r and w.
    } else {
      right.push_back(w);
      r = w;
    }
    // The edge of u joining the current l and r.
    int k = -1;
    for (int q = 0; q < 3; ++q) {
      int32_t s0 = V(u, Next(q)), s1 = V(u, Prev(q));
      if ((s0 == l && s1 == r) || (s0 == r && s1 == l)) {
        k = q;
        break;
      }
    }
    if (k < 0)
      return 0;
    edge = 3 * u + k;
  }
  // Boundary edges of the corridor with their outer handles.
  std::vector<ForceEdge> &outer = force_.outer;
  outer.clear();
  std::sort(crossed.begin(), crossed.end());
  auto isCrossed = [&](int32_t tri) { return std::binary_search(crossed.begin(), crossed.end(), tri); };
  for (int32_t tri : crossed)
    for (int q = 0; q < 3; ++q) {
      int32_t h = TN(static_cast<std::size_t>(3 * tri + q));
      if (isCrossed(h / 3))
        continue;
      outer.push_back({Key(V(tri, Next(q)), V(tri, Prev(q))), h, tc_[static_cast<std::size_t>(3 * tri + q)]});
    }
  for (int32_t tri : crossed) {
    TouchTri(tri);
    FreeTri(tri);
  }
  std::vector<int32_t> &tris = force_.tris;
  tris.clear();
  // The left chain from a to b, then the right one from b to a.
  Retriangulate(a, b, left, tris);
  std::reverse(right.begin(), right.end());
  Retriangulate(b, a, right, tris);
  // Stitch: new triangles among themselves and with the outer handles.
  auto byKey = [](const ForceEdge &x, const ForceEdge &y) { return x.key < y.key; };
  std::sort(outer.begin(), outer.end(), byKey);
  std::vector<ForceEdge> &inner = force_.inner;
  inner.clear();
  for (int32_t tri : tris)
    for (int q = 0; q < 3; ++q)
      inner.push_back({Key(V(tri, Next(q)), V(tri, Prev(q))), 3 * tri + q, 0});
  std::sort(inner.begin(), inner.end(), byKey);
  for (const ForceEdge &in : inner) {
    auto it = std::lower_bound(outer.begin(), outer.end(), in.key,
                               [](const ForceEdge &x, uint64_t k) { return x.key < k; });
    if (it != outer.end() && it->key == in.key) {
      Link(in.handle, it->handle);
      tc_[static_cast<std::size_t>(in.handle)] = it->cons;
      continue;
    }
    uint32_t s0 = static_cast<uint32_t>(in.key >> 32), s1 = static_cast<uint32_t>(in.key);
    uint64_t rev = (static_cast<uint64_t>(s1) << 32) | s0;
    auto jt = std::lower_bound(inner.begin(), inner.end(), rev,
                               [](const ForceEdge &x, uint64_t k) { return x.key < k; });
    if (jt != inner.end() && jt->key == rev) {
      TN(static_cast<std::size_t>(in.handle)) = jt->handle;
      bool ab = (static_cast<int32_t>(s0) == a && static_cast<int32_t>(s1) == b) ||
                (static_cast<int32_t>(s0) == b && static_cast<int32_t>(s1) == a);
      tc_[static_cast<std::size_t>(in.handle)] = ab ? c : 0;
    }
  }
  last_ = tris.empty() ? last_ : tris.front();
  return 1;
}

void Mesh::Retriangulate(int32_t a, int32_t b, std::span<const int32_t> chain,
                         std::vector<int32_t> &tris) {
  if (chain.empty())
    return;
  std::size_t best = 0;
  for (std::size_t k = 1; k < chain.size(); ++k)
    if (InCircle(Xy(a), Xy(b), Xy(chain[best]), Xy(chain[k])) > 0)
      best = k;
  int32_t cpt = chain[best];
  int32_t t = NewTri();
  Set(t, a, b, cpt);
  tris.push_back(t);
  Retriangulate(a, cpt, chain.first(best), tris);
  Retriangulate(cpt, b, chain.subspan(best + 1), tris);
}

int Mesh::Swap(int32_t p, int32_t q) {
  int32_t e = FindEdge(q, p); // in the triangle (x, q, p): x opposite
  if (e < 0 || (tc_[static_cast<std::size_t>(e)] & kBreak))
    return 0;
  int32_t t = e / 3, i = e % 3;
  int32_t f = TN(static_cast<std::size_t>(e));
  int32_t u = f / 3, j = f % 3;
  int32_t x = V(t, i), y = V(u, j);
  if (x == 0 || y == 0)
    return 0;
  // The quad x, q, y, p must be strictly convex.
  if (Orient(Xy(x), Xy(y), Xy(p)) <= 0 || Orient(Xy(y), Xy(x), Xy(q)) <= 0)
    return 0;
  Flip(e);
  stack_.clear();
  return 1;
}

bool Mesh::MarkOutside(const std::vector<int32_t> &cycle) {
  std::vector<int32_t> barrier, queue;
  for (std::size_t k = 0; k < cycle.size(); ++k) {
    int32_t e = FindEdge(cycle[k], cycle[(k + 1) % cycle.size()]);
    if (e < 0)
      return false;
    barrier.push_back(e);
    barrier.push_back(TN(static_cast<std::size_t>(e)));
  }
  std::sort(barrier.begin(), barrier.end());
  std::vector<uint8_t> seen(Slots() / 3, 0);
  for (std::size_t k = 0; k < cycle.size(); ++k) {
    int32_t t = FindEdge(cycle[k], cycle[(k + 1) % cycle.size()]) / 3;
    if (!Ghost(t) && !seen[static_cast<std::size_t>(t)]) {
      seen[static_cast<std::size_t>(t)] = 1;
      queue.push_back(t);
    }
  }
  constexpr uint8_t kOutside = 3 << 1;
  while (!queue.empty()) {
    int32_t t = queue.back();
    queue.pop_back();
    TouchTri(t);
    for (int q = 0; q < 3; ++q) {
      int32_t e = 3 * t + q, f = TN(static_cast<std::size_t>(e));
      tc_[static_cast<std::size_t>(e)] |= kOutside;
      tc_[static_cast<std::size_t>(f)] |= kOutside;
      int32_t u = f / 3;
      if (Ghost(u) || seen[static_cast<std::size_t>(u)] ||
          std::binary_search(barrier.begin(), barrier.end(), e))
        continue;
      seen[static_cast<std::size_t>(u)] = 1;
      queue.push_back(u);
    }
  }
  return true;
}

void Mesh::RemoveHullTriangle(int32_t ghostEdge) {
  // Ghost g = (a, b, 0) across its edge a->b from t = (b, a, T): t leaves the mesh.
  int32_t g = ghostEdge / 3;
  int32_t f = TN(static_cast<std::size_t>(ghostEdge));
  int32_t t = f / 3, j = f % 3;
  int32_t T = V(t, j), b = V(t, Next(j)), a = V(t, Prev(j));
  int gi = ghostEdge % 3; // g = (x, y, 0) rotated: V(g, gi) == 0
  int32_t gOppA = -1, gOppB = -1;
  for (int q = 0; q < 3; ++q) {
    if (V(g, q) == a)
      gOppA = TN(static_cast<std::size_t>(3 * g + q));
    if (V(g, q) == b)
      gOppB = TN(static_cast<std::size_t>(3 * g + q));
  }
  (void)gi;
  int32_t tOppA = TN(static_cast<std::size_t>(3 * t + Prev(j))); // across (T, b)
  int32_t tOppB = TN(static_cast<std::size_t>(3 * t + Next(j))); // across (a, T)
  uint8_t cOppA = tc_[static_cast<std::size_t>(3 * t + Prev(j))];
  uint8_t cOppB = tc_[static_cast<std::size_t>(3 * t + Next(j))];
  Touch(a);
  Touch(b);
  Touch(T);
  // t becomes (a, T, 0), g becomes (T, b, 0).
  Set(t, a, T, 0);
  Set(g, T, b, 0);
  vt_[0] = -1;
  Link(3 * g + 0, gOppA);
  Link(3 * g + 1, 3 * t + 0);
  Link(3 * g + 2, tOppA);
  Link(3 * t + 1, gOppB);
  Link(3 * t + 2, tOppB);
  tc_[static_cast<std::size_t>(3 * g + 0)] = tc_[static_cast<std::size_t>(3 * g + 1)] = 0;
  tc_[static_cast<std::size_t>(3 * g + 2)] = cOppA;
  tc_[static_cast<std::size_t>(3 * t + 0)] = tc_[static_cast<std::size_t>(3 * t + 1)] = 0;
  tc_[static_cast<std::size_t>(3 * t + 2)] = cOppB;
  if (vt_[static_cast<std::size_t>(a)] == t || vt_[static_cast<std::size_t>(a)] < 0)
    vt_[static_cast<std::size_t>(a)] = t;
  last_ = tOppA >= 0 ? tOppA / 3 : last_;
}

void Mesh::Trim(double maxAngleDeg, double maxLength, bool boundary) {
  std::vector<int32_t> work;
  for (std::size_t t = 0; t < Slots() / 3; ++t)
    if (TV(3 * t) >= 0 && Ghost(static_cast<int32_t>(t)))
      work.push_back(static_cast<int32_t>(t));
  const double cosLimit = std::cos(maxAngleDeg * kPi / 180.0);
  while (!work.empty()) {
    int32_t g = work.back();
    work.pop_back();
    if (V(g, 0) < 0 || !Ghost(g))
      continue;
    int gi = V(g, 0) == 0 ? 0 : V(g, 1) == 0 ? 1 : 2;
    int32_t e = 3 * g + gi; // the hull edge of the ghost
    if (tc_[static_cast<std::size_t>(e)] & kBreak)
      continue;
    int32_t f = TN(static_cast<std::size_t>(e));
    int32_t t = f / 3, j = f % 3;
    int32_t T = V(t, j), b = V(t, Next(j)), a = V(t, Prev(j));
    if (T == 0 || IsHull(T))
      continue;
    bool remove = boundary;
    if (!remove) {
      const double *P = Xy(T), *A = Xy(a), *B = Xy(b);
      double ux = A[0] - P[0], uy = A[1] - P[1], vx = B[0] - P[0], vy = B[1] - P[1];
      double lu = std::sqrt(ux * ux + uy * uy), lv = std::sqrt(vx * vx + vy * vy);
      if (lu > 0 && lv > 0 && (ux * vx + uy * vy) / (lu * lv) < cosLimit && maxAngleDeg < 180)
        remove = true;
      double len = std::sqrt(Sq(A[0] - B[0]) + Sq(A[1] - B[1]));
      if (maxLength >= 0.0001 && len > maxLength)
        remove = true;
    }
    if (!remove)
      continue;
    RemoveHullTriangle(e);
    work.push_back(t);
    work.push_back(g);
  }
}

bool Mesh::HullAllBreak(int32_t hullVertex) const {
  // A ghost at the hull vertex, then once round the infinite vertex: each ghost's hull edge
  // as the real triangle beside it holds it.
  auto at = [&](int32_t t, int32_t v) { return V(t, 0) == v ? 0 : V(t, 1) == v ? 1 : 2; };
  const int32_t t0 = vt_[static_cast<std::size_t>(hullVertex)];
  int32_t g0 = t0;
  for (int guard = 0; !Ghost(g0); ++guard) {
    const int32_t h = TN(static_cast<std::size_t>(3 * g0 + Prev(at(g0, hullVertex))));
    if (h < 0 || guard > VertexCount())
      return false;
    g0 = h / 3;
    if (g0 == t0)
      return false;
  }
  int32_t g = g0;
  for (int guard = 0; guard <= VertexCount(); ++guard) {
    const int i = at(g, 0);
    const int32_t h = TN(static_cast<std::size_t>(3 * g + i));
    if (h < 0 || !(tc_[static_cast<std::size_t>(h)] & kBreak))
      return false;
    const int32_t next = TN(static_cast<std::size_t>(3 * g + Prev(i)));
    if (next < 0 || !Ghost(next / 3))
      return false;
    g = next / 3;
    if (g == g0)
      return true;
  }
  return false;
}

bool Mesh::BreakBoundary(int32_t hullVertex) const {
  // From each triangle at the hull vertex, search without crossing break edges: one whose
  // region never meets the outside lies within a closed ring of break links.
  if (hullVertex <= 0 || vt_[static_cast<std::size_t>(hullVertex)] < 0)
    return false;
  auto idx = [&](int32_t t) { return V(t, 0) == hullVertex ? 0 : V(t, 1) == hullVertex ? 1 : 2; };
  const int32_t t0 = vt_[static_cast<std::size_t>(hullVertex)];
  // With every hull edge a break edge no search can reach the outside: the first triangle
  // at the hull vertex answers, without a search over the whole model.
  const bool closed = HullAllBreak(hullVertex);
  // Each triangle keeps the number of the search that reached it. A search ends at the
  // first way out, so a triangle an earlier search reached lies in a region that meets the
  // outside: reaching it is reaching the outside.
  std::vector<int32_t> seen(closed ? 0 : Slots() / 3, 0);
  std::vector<int32_t> queue;
  int32_t t = t0, search = 0;
  for (int guard = 0; guard < 1000000; ++guard) {
    if (!Ghost(t) && (closed || !seen[static_cast<std::size_t>(t)])) {
      if (closed)
        return true;
      bool outside = false;
      queue.assign(1, t);
      seen[static_cast<std::size_t>(t)] = ++search;
      while (!queue.empty() && !outside) {
        int32_t u = queue.back();
        queue.pop_back();
        for (int q = 0; q < 3 && !outside; ++q) {
          std::size_t e = static_cast<std::size_t>(3 * u + q);
          if (tc_[e] & kBreak || TN(e) < 0)
            continue;
          int32_t w = TN(e) / 3;
          const int32_t by = seen[static_cast<std::size_t>(w)];
          if (Ghost(w) || (by && by != search))
            outside = true;
          else if (!by) {
            seen[static_cast<std::size_t>(w)] = search;
            queue.push_back(w);
          }
        }
      }
      if (!outside)
        return true;
    }
    t = TN(static_cast<std::size_t>(3 * t + Prev(idx(t)))) / 3;
    if (t == t0)
      break;
  }
  return false;
}

bool Mesh::Load(const std::vector<std::vector<int32_t>> &rings,
                const std::vector<std::vector<uint8_t>> &cons, const std::vector<uint8_t> &hull) {
  struct E {
    uint64_t key;
    int32_t handle;
  };
  std::vector<E> edges;
  int32_t n = VertexCount();
  for (int32_t v = 1; v < n; ++v) {
    const auto &r = rings[static_cast<std::size_t>(v)];
    std::size_t m = r.size();
    if (m < 2)
      continue;
    bool h = hull[static_cast<std::size_t>(v)] != 0;
    std::size_t pairs = h ? m - 1 : m;
    for (std::size_t k = 0; k < pairs; ++k) {
      int32_t p = r[k], q = r[(k + 1) % m];
      if (p <= 0 || q <= 0 || p >= n || q >= n)
        return false;
      if (v < p && v < q) {
        int32_t t = NewTri();
        Set(t, v, q, p);
      }
    }
    if (h) {
      int32_t t = NewTri();
      Set(t, v, r[0], 0);
    }
  }
  for (std::size_t t = 0; t < Slots() / 3; ++t)
    for (int q = 0; q < 3 && TV(3 * t) >= 0; ++q)
      edges.push_back({Key(TV(3 * t + static_cast<std::size_t>(Next(q))),
                           TV(3 * t + static_cast<std::size_t>(Prev(q)))),
                       static_cast<int32_t>(3 * t) + q});
  std::sort(edges.begin(), edges.end(), [](const E &x, const E &y) { return x.key < y.key; });
  auto find = [&](uint64_t k) -> int32_t {
    auto it = std::lower_bound(edges.begin(), edges.end(), k, [](const E &x, uint64_t y) { return x.key < y; });
    return it != edges.end() && it->key == k ? it->handle : -1;
  };
  for (const E &e : edges) {
    uint32_t s0 = static_cast<uint32_t>(e.key >> 32), s1 = static_cast<uint32_t>(e.key);
    int32_t other = find((static_cast<uint64_t>(s1) << 32) | s0);
    if (other < 0)
      return false;
    TN(static_cast<std::size_t>(e.handle)) = other;
  }
  for (int32_t v = 1; v < n; ++v) {
    const auto &r = rings[static_cast<std::size_t>(v)];
    for (std::size_t k = 0; k < r.size() && k < cons[static_cast<std::size_t>(v)].size(); ++k) {
      uint8_t c = cons[static_cast<std::size_t>(v)][k];
      if (!c)
        continue;
      int32_t h1 = find(Key(v, r[k])), h2 = find(Key(r[k], v));
      if (h1 >= 0)
        tc_[static_cast<std::size_t>(h1)] = c;
      if (h2 >= 0)
        tc_[static_cast<std::size_t>(h2)] = c;
    }
  }
  vt_[0] = -1;
  for (std::size_t t = 0; t < Slots() / 3; ++t)
    if (TV(3 * t) >= 0 && !Ghost(static_cast<int32_t>(t))) {
      last_ = static_cast<int32_t>(t);
      break;
    }
  TakeTouched();
  return !tri_.empty();
}

} // namespace tin
