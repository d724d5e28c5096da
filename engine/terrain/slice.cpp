// Slicing the terrain model: the module block and the chains of section points.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/records/points.h"
#include "core/records/rec.h"
#include "edit/polyrec.h"
#include "terrain/dtm.h"
#include "terrain/segment_walk.h"
#include "wendrel.h"
#include "terrain/module_blocks.h"

int dtm_AllocSliceState(ProjectState *state) {
  return corvex::AllocBlock<SliceState>(state, corvex::kSliceBlock);
}

void dtm_FreeSliceState(ProjectState *state) {
  corvex::FreeBlock<SliceState>(state, corvex::kSliceBlock);
}

namespace {

// A chain word's point number (negative words mark breaks).
int32_t ChainPt(int32_t word) { return word == INT32_MIN ? 0 : std::abs(word); }

} // namespace

SliceState *dtm_SliceState() { return corvex::CurrentBlock<SliceState>(corvex::kSliceBlock); }

void dtm_FreeSlicePts(int32_t head) {
  const int32_t limit = dntype_PtHighestNumber() + dntype_PtHighestAlpha() + 1;
  int32_t p = ChainPt(head);
  for (int32_t step = 0; step < limit && p != 0 && dntype_PtExists(p); ++step) {
    int32_t next = ChainPt(static_cast<int32_t>(dntype_PtGetFlags(p)));
    int32_t *entry = rec_PointEntry(p);
    rec_Delete(entry ? *entry : 0);
    p = next;
  }
}

namespace {

constexpr uint32_t kBreakLink = 1u << 27;

// The chain being built: point records on a layer, each pointing back to the one before.
class Chain {
public:
  Chain(int layer, int32_t firstNumber, const char *name, int32_t maximum)
      : layer_(layer), next_(firstNumber > 0 ? firstNumber : 1), name_(name), maximum_(maximum) {}
  // Adds (x, y, z) unless it lies within the tolerance of the last point; false on failure.
  bool Add(double x, double y, double z, double tolerance, int32_t colourFrom, int32_t *error) {
    if (count_ && std::fabs(x - lastX_) < tolerance && std::fabs(y - lastY_) < tolerance)
      return true;
    if (count_ >= maximum_)
      return true;
    int32_t number = next_, e = 0;
    int32_t record = dntype_PtPut(layer_, 0, 1, &number, x, y, z, name_, &e);
    if (!record) {
      *error = e ? e : 1;
      return false;
    }
    if ((layer_ < 0 || layer_ > 3000) && colourFrom) {
      int32_t *from = rec_PointEntry(colourFrom);
      if (RecordBody *b = from ? rec_GetBody(*from) : nullptr)
        rec_GetBody(record)->h.colour = b->h.colour;
    }
    dntype_PtSetFlags(number, static_cast<uint32_t>(head_));
    head_ = number;
    next_ = number + 1;
    lastX_ = x;
    lastY_ = y;
    ++count_;
    return true;
  }
  // A break after the last point.
  void Break() {
    if (head_ > 0)
      head_ = -head_;
  }
  int32_t Head() const { return head_; }
  int32_t Count() const { return count_; }

private:
  int layer_;
  int32_t next_;
  const char *name_;
  int32_t maximum_;
  int32_t head_ = 0, count_ = 0;
  double lastX_ = 0, lastY_ = 0;
};

bool Near(double x, double y, const double p[3], double tolerance) {
  return std::fabs(x - p[0]) < tolerance && std::fabs(y - p[1]) < tolerance;
}

// The unit plane a x + b y + c z + d = 0 through three points; false when they are in a line.
bool PlaneThrough(const double p[3], const double q[3], const double r[3], double plane[4]) {
  const double u[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
  const double v[3] = {r[0] - p[0], r[1] - p[1], r[2] - p[2]};
  double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
  const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (len < 1e-12)
    return false;
  for (double &c : n)
    c /= len;
  plane[0] = n[0];
  plane[1] = n[1];
  plane[2] = n[2];
  plane[3] = -(n[0] * p[0] + n[1] * p[1] + n[2] * p[2]);
  return true;
}

// True when triangle tri's plane is parallel to the unit plane (squared cross product of
// the unit normals below 1e-8).
bool Parallel(const terrain::PointTable &pts, const int32_t tri[3], const double plane[4]) {
  const PointBody *p0 = pts.Body(tri[0]), *p1 = pts.Body(tri[1]), *p2 = pts.Body(tri[2]);
  const double ux = p1->x - p0->x, uy = p1->y - p0->y, uz = p1->z - p0->z;
  const double wx = p2->x - p0->x, wy = p2->y - p0->y, wz = p2->z - p0->z;
  double n[3] = {uy * wz - uz * wy, uz * wx - ux * wz, ux * wy - uy * wx};
  const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (len == 0)
    return true;
  for (double &c : n)
    c /= len;
  const double cx = n[1] * plane[2] - n[2] * plane[1], cy = n[2] * plane[0] - n[0] * plane[2],
               cz = n[0] * plane[1] - n[1] * plane[0];
  return cx * cx + cy * cy + cz * cz < 1e-8;
}

// Where the plane's trace cuts edge p-q (the plane's values fp and fq at its ends differ in
// sign), with the surface elevation there.
struct TraceCut {
  int32_t p = 0, q = 0;
  double x = 0, y = 0, z = 0, tau = 0; // tau: the position along the plan line
};

// Mode 3: follows the trace of `plane` over the surface from the triangle holding s on,
// towards e: a section point where it crosses each edge (filtered as `edge` says), the trace
// point level with e last when inside; a break where it leaves over the hull. Stops at a
// triangle parallel to the plane and when the trace closes on itself.
template <class Add, class Edge>
bool TracePlane(const terrain::PointTable &pts, const double plane[4], const GEO_Point3d &s,
                const GEO_Point3d &e, double tolerance, int32_t *start, Add &&add, Edge &&edge,
                Chain &chain, int32_t *error) {
  const double xy[2] = {s.x, s.y};
  int32_t second = 0, third = 0, duplicate = 0, inside = 0;
  double z0 = terrain::kWalkUnset;
  dtm_LocatePoint(xy, start, &second, &third, &duplicate, &inside, &z0);
  if (!inside)
    return true;
  int32_t tri[3] = {*start, second, third};
  if (duplicate) {
    terrain::RingView r = terrain::RingOf(pts.Body(*start));
    if (r.count < 2)
      return true;
    tri[1] = terrain::LinkPt(r, 0);
    tri[2] = terrain::LinkPt(r, 1);
  }
  const double dx = e.x - s.x, dy = e.y - s.y, dd = dx * dx + dy * dy;
  if (dd == 0)
    return true;
  auto f = [&](const PointBody *b) {
    double v = plane[0] * b->x + plane[1] * b->y + plane[2] * b->z + plane[3];
    return v == 0 ? 1e-300 : v; // a vertex on the plane counts as above it
  };
  auto cut = [&](int32_t p, int32_t q, TraceCut *c) {
    const PointBody *bp = pts.Body(p), *bq = pts.Body(q);
    const double fp = f(bp), fq = f(bq);
    if ((fp > 0) == (fq > 0))
      return false;
    const double u = fp / (fp - fq);
    c->p = p;
    c->q = q;
    c->x = bp->x + u * (bq->x - bp->x);
    c->y = bp->y + u * (bq->y - bp->y);
    c->z = bp->z + u * (bq->z - bp->z);
    c->tau = ((c->x - s.x) * dx + (c->y - s.y) * dy) / dd;
    return true;
  };
  auto sameEdge = [](const TraceCut &c, int32_t p, int32_t q) {
    return (c.p == p && c.q == q) || (c.p == q && c.q == p);
  };
  TraceCut entry, first;
  bool started = false;
  const int32_t limit = 4 * rec_HighWater() + 16;
  for (int32_t step = 0; step < limit; ++step) {
    if (Parallel(pts, tri, plane))
      return true;
    TraceCut cuts[3];
    int n = 0;
    for (int k = 0; k < 3; ++k)
      if (cut(tri[k], tri[(k + 1) % 3], &cuts[n]))
        ++n;
    if (n != 2)
      return true;
    TraceCut from, to;
    if (!started) {
      // The first triangle: along the trace the way the plan line runs.
      const bool ahead = cuts[1].tau >= cuts[0].tau;
      from = cuts[ahead ? 0 : 1];
      to = cuts[ahead ? 1 : 0];
      if (to.tau <= 0)
        return true;
    } else {
      const bool back = sameEdge(cuts[0], entry.p, entry.q);
      from = entry;
      to = cuts[back ? 1 : 0];
      if (sameEdge(to, first.p, first.q))
        return true; // a closed trace
    }
    if (to.tau >= 1) {
      // The trace point level with the end lies in this triangle.
      const double k = from.tau >= 1 ? 0 : (1 - from.tau) / (to.tau - from.tau);
      return chain.Add(from.x + k * (to.x - from.x), from.y + k * (to.y - from.y),
                       from.z + k * (to.z - from.z), tolerance, tri[0], error);
    }
    const int32_t c = tri[0] != to.p && tri[0] != to.q ? tri[0] : tri[1] != to.p && tri[1] != to.q ? tri[1] : tri[2];
    const int32_t w = terrain::Across(pts, to.p, to.q, c);
    if (edge(to.p, to.q, w == 0) && !add(to.x, to.y, to.z, to.p))
      return false;
    if (!started) {
      first = to;
      started = true;
    }
    if (!w) {
      chain.Break();
      return true;
    }
    entry = to;
    tri[0] = to.p;
    tri[1] = to.q;
    tri[2] = w;
    *start = to.p;
  }
  return true;
}

} // namespace

void dtm_SliceLine(int mode, int keepEnds, int edgeFilter, double tolerance, int32_t maximum,
                   int layer, int32_t firstNumber, const char *name, int32_t *start,
                   const double from[3], const double to[3], const double third[3],
                   int32_t *count, int32_t *head, int32_t *error) {
  *count = 0;
  *head = 0;
  *error = 0;
  const terrain::PointTable pts;
  if (!pts || mode < 0 || mode > 3)
    return;
  SliceState *st = dtm_SliceState();
  if (st) {
    std::copy(from, from + 3, st->ends);
    std::copy(to, to + 3, st->ends + 3);
  }
  // Mode 3: the plane through the three points, kept in the block; without a third point
  // the one the block holds.
  double plane[4] = {0, 0, 0, 0};
  if (mode == 3) {
    if (third ? !PlaneThrough(from, to, third, plane) : !st)
      return;
    if (!third)
      std::copy(st->plane, st->plane + 4, plane);
    else if (st)
      std::copy(plane, plane + 4, st->plane);
    if (plane[0] == 0 && plane[1] == 0 && plane[2] == 0)
      return;
  }
  // Shifted a little, so that the line misses the model's vertices.
  const GEO_Point3d s{from[0] + 0.000003, from[1] + 0.000004, from[2]};
  const GEO_Point3d e{to[0] + 0.000003, to[1] + 0.000004, to[2]};
  const double dz = e.z - s.z;
  Chain chain(layer, firstNumber, name && *name ? name : nullptr, maximum);
  auto add = [&](double x, double y, double z, int32_t colourFrom) {
    if (!keepEnds && (Near(x, y, from, tolerance) || Near(x, y, to, tolerance)))
      return true;
    return chain.Add(x, y, z, tolerance, colourFrom, error);
  };
  auto edgeKept = [&](int32_t a, int32_t b, bool hull) {
    if (edgeFilter == 2)
      return hull;
    if (edgeFilter == 3) {
      terrain::RingView r = terrain::RingOf(pts.Body(a));
      int k = terrain::RingIndex(r, b);
      return k >= 0 && (r.links[k] & kBreakLink) != 0;
    }
    return true;
  };
  if (mode == 3) {
    TracePlane(pts, plane, s, e, tolerance, start, add, edgeKept, chain, error);
    *count = chain.Count();
    *head = chain.Head();
    return;
  }
  double t = 0;
  bool first = true;
  terrain::DrapeSegment(pts, s, e, start, [&](const terrain::Crossing &c) {
    if (first) {
      first = false;
      // Mode 1 starts with the start point when it lies inside.
      const double xy[2] = {s.x, s.y};
      int32_t at = *start, b = 0, cc = 0, d = 0, inside = 0;
      double z = terrain::kWalkUnset;
      dtm_LocatePoint(xy, &at, &b, &cc, &d, &inside, &z);
      if (mode == 1 && inside && !chain.Add(s.x, s.y, z, tolerance, at, error))
        return false;
    }
    if (mode == 2) {
      // Where the 3D line meets the plane of the triangle run through, inside it.
      if (c.tri[0] && c.tri[1] && c.tri[2]) {
        double za = terrain::PlaneZ(pts, c.tri, s.x + t * (e.x - s.x), s.y + t * (e.y - s.y)) - (s.z + t * dz);
        double zb = terrain::PlaneZ(pts, c.tri, c.x, c.y) - (s.z + c.t * dz);
        if ((za <= 0 && zb >= 0) || (za >= 0 && zb <= 0)) {
          double u = za == zb ? 0 : za / (za - zb);
          double tm = t + u * (c.t - t);
          if (tm >= 0 && tm <= 1 &&
              !add(s.x + tm * (e.x - s.x), s.y + tm * (e.y - s.y), s.z + tm * dz, c.tri[0]))
            return false;
        }
      }
      t = c.t;
      if (c.kind == terrain::Crossing::Leave)
        chain.Break();
      return true;
    }
    t = c.t;
    switch (c.kind) {
    case terrain::Crossing::End:
      if (c.z != terrain::kWalkUnset)
        return chain.Add(c.x, c.y, c.z, tolerance, c.tri[0], error);
      return true;
    case terrain::Crossing::Vertex:
      return edgeFilter != 1 || add(c.x, c.y, c.z, c.a);
    case terrain::Crossing::Enter:
    case terrain::Crossing::Leave: {
      bool ok = edgeFilter == 3 || add(c.x, c.y, c.z, c.a);
      if (c.kind == terrain::Crossing::Leave)
        chain.Break();
      return ok;
    }
    case terrain::Crossing::Edge:
      return !edgeKept(c.a, c.b, false) || add(c.x, c.y, c.z, c.a);
    }
    return true;
  });
  *count = chain.Count();
  *head = chain.Head();
}

namespace {

bool Visible(const WendrelNode *n) { return (n->flags & WDRL_FLAG_VISIBLE) != 0; }

double SurfaceZ(double x, double y, int32_t *start) {
  const double xy[2] = {x, y};
  int32_t b = 0, c = 0, d = 0, inside = 0;
  double z = terrain::kWalkUnset;
  dtm_LocatePoint(xy, start, &b, &c, &d, &inside, &z);
  return z;
}

} // namespace

void dtm_SliceWendrel(int mode, Wendrel *boundary, Wendrel *w, int32_t *start, int32_t *count,
                      int32_t *error) {
  *count = 0;
  *error = 0;
  if (!w || !boundary || !w->first || !w->first->next || !boundary->first || !boundary->first->next)
    return;
  int32_t options[corvex::kPolyrecOptionCount] = {};
  polyrec_InitOptions(options);
  int e = 0;
  WDRL_LinearizeWendrel(options, 1000, w, &e);
  int hidden = 0;
  WendrelNode *unsupported = nullptr;
  if (!e)
    WDRL_HideWendrel(boundary, w, -1, &hidden, &unsupported, &e);
  if (e) {
    *error = 1;
    return;
  }
  const double none[3] = {0, 0, 0};
  for (WendrelNode *s = w->first; s && s->next;) {
    WendrelNode *end = s->next;
    if (!Visible(s)) {
      s = end;
      continue;
    }
    s->point.z = SurfaceZ(s->point.x, s->point.y, start);
    const double dx = end->point.x - s->point.x, dy = end->point.y - s->point.y;
    if (dx * dx + dy * dy > 1e-6) {
      const double a[3] = {s->point.x, s->point.y, s->point.z};
      const double b[3] = {end->point.x, end->point.y, end->point.z};
      int32_t n = 0, head = 0;
      dtm_SliceLine(mode, 0, 1, 0.001, 8000000, -1, 1, "", start, a, b, mode == 3 ? nullptr : none,
                    &n, &head, error);
      // The chain runs from the last point back: insert each right after the segment's start.
      const double s0 = s->station;
      const bool visible = Visible(s);
      int32_t p = head;
      for (int32_t k = 0; k < n && p != 0 && !*error; ++k) {
        const int32_t number = p == INT32_MIN ? 0 : std::abs(p);
        double x = 0, y = 0, z = 0;
        dntype_PtGetXyz(number, &x, &y, &z);
        p = static_cast<int32_t>(dntype_PtGetFlags(number));
        auto d2 = [&](const WendrelNode *q) { return (q->point.x - x) * (q->point.x - x) + (q->point.y - y) * (q->point.y - y); };
        if (d2(s) < 1e-6) {
          s->flags |= WDRL_FLAG_USER;
          continue;
        }
        if (d2(end) < 1e-6) {
          end->flags |= WDRL_FLAG_USER;
          continue;
        }
        const GEO_Point3d at{x, y, z};
        int err = 0;
        WendrelNode *node = WDRL_InsertPointWendrel(w, s, &at, visible ? 1 : 0, 0, 0, 0, -1, nullptr, &err);
        if (!node) {
          *error = 1;
          break;
        }
        node->station = s0 + std::sqrt((x - s->point.x) * (x - s->point.x) + (y - s->point.y) * (y - s->point.y));
        node->flags |= WDRL_FLAG_USER;
      }
      dtm_FreeSlicePts(head);
      if (*error)
        return;
    }
    if (!end->next || !Visible(end))
      end->point.z = SurfaceZ(end->point.x, end->point.y, start);
    s = end;
  }
  for (WendrelNode *n = w->first; n; n = n->next) {
    n->index = -1;
    if ((n->next && Visible(n)) || (n->prev && Visible(n->prev)))
      ++*count;
  }
}
