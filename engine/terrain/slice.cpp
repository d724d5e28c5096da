// Slicing the terrain model: the module block and the chains of section points.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/records/points.h"
#include "core/records/rec.h"
#include "terrain/dtm.h"
#include "terrain/segment_walk.h"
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
