// Triangulation core of the terrain model: compact vertex and triangle arrays with one
// infinite vertex (0) closing the hull, incremental insertion with edge flips, breakline
// forcing, flat-triangle swaps and hull trimming. The point records' link rings are read
// into it and written back from it (terrain/dtm.cpp); the core itself knows no records.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tin {

// Storage for the large working arrays: blocks of 4 MB and more are mapped on their own and
// backed by huge pages where the system offers them (far fewer page faults and TLB misses);
// smaller ones come from operator new.
void *BigAllocate(std::size_t bytes);
void BigFree(void *p, std::size_t bytes) noexcept;

template <class T> struct BigAllocator {
  using value_type = T;
  BigAllocator() = default;
  template <class U> BigAllocator(const BigAllocator<U> &) noexcept {}
  T *allocate(std::size_t n) { return static_cast<T *>(BigAllocate(n * sizeof(T))); }
  void deallocate(T *p, std::size_t n) noexcept { BigFree(p, n * sizeof(T)); }
  template <class U> bool operator==(const BigAllocator<U> &) const noexcept { return true; }
};

template <class T> using BigVector = std::vector<T, BigAllocator<T>>;

// Constraint byte of a triangle edge: bit 0 break, bits 1-2 the link kind.
constexpr uint8_t kBreak = 1;

enum class Where { Inside, OnEdge, OnVertex, Outside, Lost };

struct Location {
  Where where = Where::Lost;
  int32_t tri = -1; // the triangle (a ghost when outside)
  int edge = -1;    // OnEdge: the edge index; OnVertex: the vertex index in tri
};

class Mesh {
public:
  Mesh();

  // Vertices: 1..VertexCount()-1; 0 is the infinite vertex.
  int32_t AddVertex(double x, double y, double z, int32_t id);
  int32_t VertexCount() const { return static_cast<int32_t>(xy_.size() / 2); }
  const double *Xy(int32_t v) const { return &xy_[2 * static_cast<std::size_t>(v)]; }
  double Z(int32_t v) const { return z_[static_cast<std::size_t>(v)]; }
  int32_t Id(int32_t v) const { return id_[static_cast<std::size_t>(v)]; }
  void Reserve(std::size_t vertices);

  // The first triangle of a, b, c (any orientation, not collinear).
  void Start(int32_t a, int32_t b, int32_t c);
  bool Started() const { return !tri_.empty(); }

  // Inserts vertex v: 1 linked, 0 when it coincides with a vertex (nothing changes), -1 when it
  // cannot be placed. `hint` is a triangle to start from (-1: the last one touched).
  int Insert(int32_t v, int32_t hint = -1);

  Location Locate(const double *p, int32_t start) const;
  // The vertex nearest p of those closer than sqrt(d2), searched from triangle `tri` (a
  // location's) over the triangles the circle meets; of two as near, the one of lower x, then
  // lower y. 0 when none.
  int32_t NearestWithin(const double *p, int32_t tri, double d2) const;

  // Forces the segment a-b as an edge with constraint byte `c`. 1 done, 0 refused (the corridor
  // crosses a constrained edge or leaves the hull; the mesh is unchanged then).
  int Force(int32_t a, int32_t b, uint8_t c);

  // Swaps the diagonal p-q for the other one when the quad is strictly convex and the edge is
  // not constrained; 1 when swapped.
  int Swap(int32_t p, int32_t q);

  // Gives every triangle outside the closed clockwise cycle of edges (reached from the left
  // of its edges without crossing it) kind 3 on all three edges; false when a pair of the
  // cycle is no edge.
  bool MarkOutside(const std::vector<int32_t> &cycle);

  // Removes hull triangles as the trimming rules say; `boundary` trims every removable one.
  void Trim(double maxAngleDeg, double maxLength, bool boundary);
  // True when the break edges close off some triangles from the outside.
  bool BreakBoundary(int32_t hullVertex) const;

  // Ring of v in clockwise order (for a hull vertex starting at the next hull vertex
  // clockwise) with the constraint byte of each link; empty when v is not in the mesh. True
  // for a hull vertex.
  bool Ring(int32_t v, std::vector<int32_t> &ring, std::vector<uint8_t> &cons) const;
  // The same ring through emit(neighbour, constraint byte); `undo` is called when a lap that
  // was taken for an interior one meets the hull and starts again. Returns as Ring does.
  template <class Emit, class Undo> bool RingEach(int32_t v, Emit &&emit, Undo &&undo) const;
  // 1 for every hull vertex, by vertex.
  void HullFlags(std::vector<uint8_t> &hull) const;
  bool IsHull(int32_t v) const;

  // Builds the triangles from the vertices' rings (indexed by vertex, clockwise, as Ring gives
  // them). false when the rings do not form a consistent mesh.
  bool Load(const std::vector<std::vector<int32_t>> &rings,
            const std::vector<std::vector<uint8_t>> &cons, const std::vector<uint8_t> &hull);

  // Vertices whose ring changed since the last call of TakeTouched.
  std::vector<int32_t> TakeTouched();
  void TrackTouched(bool on) { track_ = on; }

  // Every real triangle (vertex triples, counter-clockwise); for tests and checks.
  std::vector<int32_t> Triangles() const;
  std::vector<int32_t> TriangleVertices(int32_t t) const {
    return t < 0 ? std::vector<int32_t>{} : std::vector<int32_t>{V(t, 0), V(t, 1), V(t, 2)};
  }
  // The same without an allocation (three -1 for no triangle).
  std::array<int32_t, 3> Corners(int32_t t) const {
    return t < 0 ? std::array<int32_t, 3>{-1, -1, -1} : std::array<int32_t, 3>{V(t, 0), V(t, 1), V(t, 2)};
  }
  int32_t AnyTriangleOf(int32_t v) const { return vt_[static_cast<std::size_t>(v)]; }

private:
  friend struct MeshAccess;
  BigVector<double> xy_;
  BigVector<double> z_;
  BigVector<int32_t> id_;
  BigVector<int32_t> vt_; // a triangle of each vertex, -1 none
  // Six words per triangle: its three vertices (counter-clockwise; -1 free), then the edge
  // handle (3 t + i) across each edge (-1 none). TV and TN take the flat indices 3 t + i.
  BigVector<int32_t> tri_;
  static std::size_t VSlot(std::size_t k) { return k + 3 * (k / 3); }
  int32_t &TV(std::size_t k) { return tri_[VSlot(k)]; }
  int32_t TV(std::size_t k) const { return tri_[VSlot(k)]; }
  int32_t &TN(std::size_t k) { return tri_[VSlot(k) + 3]; }
  int32_t TN(std::size_t k) const { return tri_[VSlot(k) + 3]; }
  std::size_t Slots() const { return tri_.size() / 2; }
  // The handle across edge i of t, without dividing a flat index.
  int32_t N(int32_t t, int i) const { return tri_[6 * static_cast<std::size_t>(t) + 3 + static_cast<std::size_t>(i)]; }
  // The word of a handle h (3 s + k): 6 s + 3 + k.
  static std::size_t HSlot(int32_t h) {
    const uint32_t u = static_cast<uint32_t>(h);
    return static_cast<std::size_t>(u) + 3 * static_cast<std::size_t>(u / 3) + 3;
  }
  BigVector<uint8_t> tc_; // constraint byte of each edge
  std::vector<int32_t> free_;
  std::vector<int32_t> stack_;
  std::vector<uint8_t> touchedMark_;
  std::vector<int32_t> touched_;
  // Working lists of ForceOne, kept between calls so that a segment does not allocate.
  struct ForceEdge {
    uint64_t key;
    int32_t handle;
    uint8_t cons;
  };
  struct ForceLists {
    std::vector<int32_t> crossed, left, right, tris;
    std::vector<ForceEdge> outer, inner;
  };
  ForceLists force_;
  bool track_ = false;
  int32_t last_ = -1;
  // Hull edges taken in each way by the insertion of an outside point (the visible hull
  // chain stays under 400 points).
  static constexpr int kHullSteps = 198;
  mutable int hullSteps_[2] = {0, 0};
  mutable uint32_t rng_ = 2463534242u;

  int32_t NewTri();
  void FreeTri(int32_t t);
  void Set(int32_t t, int32_t a, int32_t b, int32_t c);
  void Link(int32_t e, int32_t f);
  void Touch(int32_t v);
  void TouchTri(int32_t t);
  int32_t V(int32_t t, int i) const { return tri_[static_cast<std::size_t>(6 * t + i)]; }
  bool Ghost(int32_t t) const { return V(t, 0) == 0 || V(t, 1) == 0 || V(t, 2) == 0; }
  void Legalize();
  bool ShouldFlip(int32_t e) const;
  void Flip(int32_t e);
  void SplitTriangle(int32_t t, int32_t p);
  void SplitEdge(int32_t t, int k, int32_t p);
  int32_t FindEdge(int32_t a, int32_t b) const; // edge handle with a->b... (a = v[i+1])
  int ForceOne(int32_t a, int32_t b, uint8_t c, int depth);
  void Retriangulate(int32_t a, int32_t b, std::span<const int32_t> chain,
                     std::vector<int32_t> &tris);
  void RemoveHullTriangle(int32_t ghostEdge);
  // True when every hull edge is a break edge (from a vertex of the hull).
  bool HullAllBreak(int32_t hullVertex) const;
};

template <class Emit, class Undo> bool Mesh::RingEach(int32_t v, Emit &&emit, Undo &&undo) const {
  const int32_t t0 = vt_[static_cast<std::size_t>(v)];
  if (t0 < 0 || V(t0, 0) < 0)
    return false;
  const int32_t *tri = tri_.data();
  auto ghost = [&](int32_t t) {
    return tri[6 * t] == 0 || tri[6 * t + 1] == 0 || tri[6 * t + 2] == 0;
  };
  // Crossing the edge v -> V(i + 1) of t (opposite i - 1) into u = f / 3 leaves v at index
  // f % 3 - 1 of u.
  auto prev = [](int i) { return i == 0 ? 2 : i - 1; };
  auto next = [](int i) { return i == 2 ? 0 : i + 1; };
  int32_t t = t0;
  int i = tri[6 * t] == v ? 0 : tri[6 * t + 1] == v ? 1 : 2;
  // v (not 0) is corner i of t: t is a ghost when one of the other two corners is 0.
  do {
    const int32_t w = tri[6 * t + next(i)];
    if (w == 0 || tri[6 * t + prev(i)] == 0)
      break;
    emit(w, tc_[static_cast<std::size_t>(3 * t + prev(i))]);
    int32_t f = tri[6 * t + 3 + prev(i)];
    t = f / 3;
    i = prev(f % 3);
  } while (t != t0);
  if (!ghost(t))
    return false;
  undo();
  while (ghost(t)) {
    int32_t f = tri[6 * t + 3 + prev(i)];
    t = f / 3;
    i = prev(f % 3);
  }
  emit(tri[6 * t + prev(i)], tc_[static_cast<std::size_t>(3 * t + next(i))]);
  for (;;) {
    const int32_t w = tri[6 * t + next(i)];
    if (w == 0 || tri[6 * t + prev(i)] == 0)
      break;
    emit(w, tc_[static_cast<std::size_t>(3 * t + prev(i))]);
    int32_t f = tri[6 * t + 3 + prev(i)];
    t = f / 3;
    i = prev(f % 3);
  }
  return true;
}

} // namespace tin
