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

} // namespace

void dtm_SliceLine(int mode, int keepEnds, int edgeFilter, double tolerance, int32_t maximum,
                   int layer, int32_t firstNumber, const char *name, int32_t *start,
                   const double from[3], const double to[3], const double third[3],
                   int32_t *count, int32_t *head, int32_t *error) {
  *count = 0;
  *head = 0;
  *error = 0;
  const terrain::PointTable pts;
  if (!pts || mode < 0 || mode > 2)
    return;
  (void)third;
  if (SliceState *st = dtm_SliceState()) {
    std::copy(from, from + 3, st->ends);
    std::copy(to, to + 3, st->ends + 3);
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
    case terrain::Crossing::Edge: {
      if (edgeFilter == 2)
        return true;
      if (edgeFilter == 3) {
        terrain::RingView r = terrain::RingOf(pts.Body(c.a));
        int k = terrain::RingIndex(r, c.b);
        if (k < 0 || !(r.links[k] & kBreakLink))
          return true;
      }
      return add(c.x, c.y, c.z, c.a);
    }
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
      dtm_SliceLine(mode, 0, 1, 0.001, 8000000, -1, 1, "", start, a, b, none, &n, &head, error);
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
