// A walk along a plan segment over the terrain model: every crossing with a model edge or
// vertex, in order, with the surface elevation there; out of the model and back in over
// the hull. Shared by draping and slicing.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "fenlow.h"
#include "terrain/dtm.h"
#include "terrain/point_table.h"

namespace terrain {

constexpr double kWalkUnset = -9.99e29;

inline double Cross(double ax, double ay, double bx, double by, double cx, double cy) {
  return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

// The first pair of ring neighbours i, i + 1 of a point at (vx, vy), of its `pairs`, whose
// sector holds xy (a hull's last pair also with xy on its far side): *found gets i, *a and *b
// the two neighbours, and stays -1 when none does. at(k, &handle, &x, &y) gives ring entry
// k; false, when it has no point, ends the search with false.
template <class Handle, class At>
bool FirstSectorPair(double vx, double vy, int count, int pairs, bool hull, const double xy[2],
                     At &&at, int *found, Handle *a, Handle *b) {
  Handle q{};
  double qx = 0, qy = 0;
  if (!at(0, &q, &qx, &qy))
    return false;
  double cq = Cross(vx, vy, qx, qy, xy[0], xy[1]);
  for (int i = 0; i < pairs && *found < 0; ++i) {
    Handle qn{};
    if (!at((i + 1) % count, &qn, &qx, &qy))
      return false;
    const double cn = Cross(vx, vy, qx, qy, xy[0], xy[1]);
    const bool lastPair = hull && i == pairs - 1;
    if (cq <= 0 && (cn > 0 || (lastPair && cn >= 0))) {
      *found = i;
      *a = q;
      *b = qn;
    }
    q = qn;
    cq = cn;
  }
  return true;
}

inline int RingIndex(const RingView &r, int32_t q) {
  for (int i = 0; i < r.count; ++i)
    if (LinkPt(r, i) == q)
      return i;
  return -1;
}

// One crossing of the segment with the model.
struct Crossing {
  enum Kind { Vertex, Edge, Enter, Leave, End } kind = End;
  int32_t a = 0, b = 0; // the vertex (a), or the edge a-b
  double t = 0, x = 0, y = 0, z = kWalkUnset;
  int32_t tri[3] = {0, 0, 0}; // the triangle the segment ran through up to here (0 none)
};

class SegmentWalk {
public:
  SegmentWalk(const PointTable &pts, const GEO_Point3d &s, const GEO_Point3d &e)
      : pts_(pts), sx_(s.x), sy_(s.y), dx_(e.x - s.x), dy_(e.y - s.y) {}

  // Segment parameter and edge parameter where the segment meets edge p-q; false when parallel.
  bool Cut(const PointBody *p, const PointBody *q, double *t, double *u) const {
    double ex = q->x - p->x, ey = q->y - p->y;
    double den = dx_ * ey - dy_ * ex;
    if (std::fabs(den) < 1e-300)
      return false;
    double wx = p->x - sx_, wy = p->y - sy_;
    *t = (wx * ey - wy * ex) / den;
    *u = (wx * dy_ - wy * dx_) / den;
    return true;
  }
  // The crossing of edge p-q at segment parameter t, on a vertex within squared 1e-8 of an end.
  // The elevation is always the edge's at the crossing: the vertex may lie up to 0.0001 off
  // the segment, where the surface differs.
  Crossing At(int32_t p, int32_t q, double t, double u) const {
    return At(p, q, pts_.Body(p), pts_.Body(q), t, u);
  }
  Crossing At(int32_t p, int32_t q, const PointBody *bp, const PointBody *bq, double t,
              double u) const {
    Crossing c;
    c.t = t;
    c.x = sx_ + t * dx_;
    c.y = sy_ + t * dy_;
    c.z = bp->z + u * (bq->z - bp->z);
    auto d2 = [&](const PointBody *b) { return (b->x - c.x) * (b->x - c.x) + (b->y - c.y) * (b->y - c.y); };
    if (d2(bp) < 1e-8 || d2(bq) < 1e-8) {
      const PointBody *v = d2(bp) <= d2(bq) ? bp : bq;
      c.kind = Crossing::Vertex;
      c.a = v == bp ? p : q;
      c.x = v->x;
      c.y = v->y;
      return c;
    }
    c.kind = Crossing::Edge;
    c.a = p;
    c.b = q;
    return c;
  }
  double Dx() const { return dx_; }
  double Dy() const { return dy_; }
  double Sx() const { return sx_; }
  double Sy() const { return sy_; }

private:
  const PointTable &pts_;
  double sx_, sy_, dx_, dy_;
};

// The vertex across edge a-b from c in a's ring, 0 when a-b is a hull edge.
inline int32_t Across(const PointTable &pts, int32_t a, int32_t b, int32_t c) {
  RingView r = RingOf(pts.Body(a));
  int k = RingIndex(r, b);
  if (k < 0)
    return 0;
  int before = k - 1, after = k + 1;
  if (!r.hull) {
    before = (k + r.count - 1) % r.count;
    after = (k + 1) % r.count;
  }
  int32_t w1 = before >= 0 ? LinkPt(r, before) : 0;
  int32_t w2 = after < r.count ? LinkPt(r, after) : 0;
  int32_t w = w1 == c ? w2 : w1;
  return w == c ? 0 : w;
}

// Starts fetching a point's body.
inline void Warm(const PointTable &pts, int32_t v) {
  if (const PointBody *p = v ? pts.Body(v) : nullptr)
    __builtin_prefetch(&p->x);
}

// The link kind of edge a-b (bits 28-29 of the link word in a's ring), -1 when no edge.
inline int EdgeKind(const PointTable &pts, int32_t a, int32_t b) {
  RingView r = RingOf(pts.Body(a));
  int k = RingIndex(r, b);
  return k < 0 ? -1 : static_cast<int>((r.links[k] >> 28) & 3u);
}

// True for a triangle outside a boundary set: kind 3 on all three edges.
inline bool OutsideBoundary(const PointTable &pts, const int32_t tri[3]) {
  if (!tri[0] || !tri[1] || !tri[2])
    return false;
  for (int k = 0; k < 3; ++k)
    if (EdgeKind(pts, tri[k], tri[(k + 1) % 3]) != 3)
      return false;
  return true;
}

// The plane's elevation of triangle (a, b, c) at (x, y).
inline double PlaneZ(const PointTable &pts, const int32_t tri[3], double x, double y) {
  const PointBody *p0 = pts.Body(tri[0]), *p1 = pts.Body(tri[1]), *p2 = pts.Body(tri[2]);
  double ux = p1->x - p0->x, uy = p1->y - p0->y, uz = p1->z - p0->z;
  double wx = p2->x - p0->x, wy = p2->y - p0->y, wz = p2->z - p0->z;
  double nx = uy * wz - uz * wy, ny = uz * wx - ux * wz, nz = ux * wy - uy * wx;
  return nz != 0 ? p0->z - (nx * (x - p0->x) + ny * (y - p0->y)) / nz : p0->z;
}

// Drapes segment s -> e from the location of s: calls emit(crossing) for every crossing in
// order and last for the end. False when emit fails.
template <class Emit>
bool DrapeSegment(const PointTable &pts, const GEO_Point3d &s, const GEO_Point3d &e,
                  int32_t *start, Emit &&emit) {
  const double sxy[2] = {s.x, s.y};
  int32_t second = 0, third = 0, duplicate = 0, inside = 0;
  double z = kWalkUnset;
  dtm_LocatePoint(sxy, start, &second, &third, &duplicate, &inside, &z);
  const SegmentWalk walk(pts, s, e);
  const Crossing unsetEnd{Crossing::End, 0, 0, 1, e.x, e.y, kWalkUnset};
  // State: inside triangle tri (entered over edge skipA-skipB, or from vertex fromVertex), at a
  // vertex, or outside the model.
  int32_t tri[3] = {*start, second, third};
  int32_t vertex = duplicate ? *start : 0;
  bool out = !inside;
  int32_t skipA = 0, skipB = 0, fromVertex = 0;
  double t = 0;
  for (int guard = 0; guard < 100000000; ++guard) {
    if (out) {
      // Re-entry: the nearest hull edge ahead that the segment crosses inwards.
      const int32_t hull = *start;
      if (!RingOf(pts.Body(hull)).hull)
        return emit(unsetEnd);
      double best = 1;
      Crossing entry;
      int32_t a = hull;
      for (int32_t n = 0; n < 100000000; ++n) {
        RingView r = RingOf(pts.Body(a));
        if (!r.hull || r.count < 2)
          break;
        const int32_t b = LinkPt(r, 0);
        const PointBody *pa = pts.Body(a), *pb = pts.Body(b);
        double tc = 0, uc = 0;
        if (walk.Cut(pa, pb, &tc, &uc) && tc > t + 1e-12 && tc < best && uc >= 0 && uc <= 1) {
          const double ax = walk.Sx() + walk.Dx() * (tc + 1e-6), ay = walk.Sy() + walk.Dy() * (tc + 1e-6);
          if (Cross(pa->x, pa->y, pb->x, pb->y, ax, ay) < 0) { // ahead lies inside (right)
            best = tc;
            entry = walk.At(a, b, tc, uc);
          }
        }
        a = b;
        if (a == hull)
          break;
      }
      if (best >= 1)
        return emit(unsetEnd);
      const Crossing::Kind kind = entry.kind;
      entry.kind = Crossing::Enter;
      if (!emit(entry))
        return false;
      t = entry.t;
      out = false;
      if (kind == Crossing::Vertex) {
        vertex = entry.a;
        *start = vertex;
        continue;
      }
      // The inner triangle of hull edge a-b (b is a's link 1): a, b and a's link 2.
      RingView r = RingOf(pts.Body(entry.a));
      if (r.count < 2)
        return emit(unsetEnd);
      tri[0] = entry.a;
      tri[1] = entry.b;
      tri[2] = LinkPt(r, 1);
      skipA = entry.a;
      skipB = entry.b;
      fromVertex = 0;
      *start = entry.a;
    }
    if (vertex) {
      // From a vertex: the triangle of its ring whose sector the segment runs into.
      const PointBody *pv = pts.Body(vertex);
      RingView r = RingOf(pv);
      const int pairs = r.hull ? r.count - 1 : r.count;
      const double ax = pv->x + walk.Dx(), ay = pv->y + walk.Dy();
      int found = -1;
      for (int i = 0; i < pairs && found < 0; ++i) {
        const PointBody *qa = pts.Body(LinkPt(r, i)), *qb = pts.Body(LinkPt(r, (i + 1) % r.count));
        if (Cross(pv->x, pv->y, qa->x, qa->y, ax, ay) <= 0 && Cross(pv->x, pv->y, qb->x, qb->y, ax, ay) > 0)
          found = i;
      }
      if (found < 0) {
        // Out of the model at a hull vertex.
        Crossing leave{Crossing::Leave, vertex, 0, t, pv->x, pv->y, pv->z};
        if (!emit(leave))
          return false;
        *start = vertex;
        out = true;
        vertex = 0;
        continue;
      }
      tri[0] = vertex;
      tri[1] = LinkPt(r, found);
      tri[2] = LinkPt(r, (found + 1) % r.count);
      fromVertex = vertex;
      skipA = skipB = 0;
      vertex = 0;
    }
    // In the triangle: the edge ahead (the corners' bodies looked up once).
    Crossing next;
    double best = 2;
    const PointBody *corner[3] = {pts.Body(tri[0]), pts.Body(tri[1]), pts.Body(tri[2])};
    int bestK = -1;
    double bestU = 0;
    for (int k = 0; k < 3; ++k) {
      const int32_t a = tri[k], b = tri[(k + 1) % 3];
      if (fromVertex ? (a == fromVertex || b == fromVertex)
                     : ((a == skipA && b == skipB) || (a == skipB && b == skipA)))
        continue;
      double tc = 0, uc = 0;
      if (!walk.Cut(corner[k], corner[(k + 1) % 3], &tc, &uc) || uc < -1e-12 ||
          uc > 1 + 1e-12 || tc < t - 1e-12 || tc >= best)
        continue;
      best = tc;
      bestK = k;
      bestU = uc;
    }
    if (bestK >= 0)
      next = walk.At(tri[bestK], tri[(bestK + 1) % 3], corner[bestK], corner[(bestK + 1) % 3],
                     best, bestU);
    *start = tri[0];
    if (best >= 1) { // the end lies in this triangle
      Crossing end{Crossing::End, 0, 0, 1, e.x, e.y, PlaneZ(pts, tri, e.x, e.y)};
      std::copy(tri, tri + 3, end.tri);
      return emit(end);
    }
    std::copy(tri, tri + 3, next.tri);
    t = next.t;
    if (next.kind == Crossing::Vertex) {
      if (!emit(next))
        return false;
      vertex = next.a;
      *start = vertex;
      continue;
    }
    const int32_t c = tri[0] != next.a && tri[0] != next.b ? tri[0]
                      : tri[1] != next.a && tri[1] != next.b ? tri[1] : tri[2];
    const int32_t w = Across(pts, next.a, next.b, c);
    if (!w) {
      // Out of the model over a hull edge.
      next.kind = Crossing::Leave;
      if (!emit(next))
        return false;
      *start = next.a;
      out = true;
      continue;
    }
    if (!emit(next))
      return false;
    tri[0] = next.a;
    tri[1] = next.b;
    tri[2] = w;
    skipA = next.a;
    skipB = next.b;
    fromVertex = 0;
    // The walk leaves over a-w or b-w: the vertices beyond them, found in the rings at hand,
    // are fetched while w's point is.
    Warm(pts, Across(pts, next.a, w, next.b));
    Warm(pts, Across(pts, next.b, w, next.a));
  }
  return emit(unsetEnd);
}

} // namespace terrain
