// Terrain models in the point records: model membership, triangulation of a layer through
// the triangulation core (rings read once and written once), single-point insertion, the
// ring check and location.
#include "terrain/dtm.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/runtime/host.h"
#include "core/records/layer.h"
#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/runtime/settings_groups.h"
#include "core/records/sets.h"
#include "core/records/views.h"
#include "drafting/wendrel_plot.h"
#include "terrain/locate_copy.h"
#include "terrain/module_blocks.h"
#include "terrain/point_table.h"
#include "terrain/segment_walk.h"
#include "terrain/tin.h"

using namespace corvex;

namespace {

constexpr RecordFlagWord kDtmMark = flag::kBit11;
constexpr uint32_t kNumberBits = 0x3FFFFFFu;
constexpr uint32_t kHullBit = 1u << 27;
constexpr uint32_t kNoModelBit = 1u << 26;
constexpr uint32_t kBreakBit = 1u << 27;
constexpr uint32_t kCurveMarker = 1u << 26;
constexpr uint32_t kDrainBits = 3u << 30; // a point's sink bit and walk mark
constexpr double kUnset = -9.99e29;

LinkGroup *Settings() {
  SubsystemSettings *g = settings_Groups();
  return g ? &g->link : nullptr;
}

PointBody *PointOf(int32_t record) {
  RecordBody *b = rec_GetBody(record);
  return b && b->Type() == POINT ? static_cast<PointBody *>(b) : nullptr;
}

int32_t RecordOfPoint(int32_t number) {
  int32_t *entry = rec_PointEntry(number);
  return entry ? *entry : 0;
}

PointBody *PointBodyOf(int32_t number) { return rec_PointBodyOf(number); }

// The point number of node k of a BL or set record (0 none).
int32_t NodePt(int32_t record, int k) {
  return static_cast<int32_t>(static_cast<uint32_t>(dntype_GetNodePt(record, k)) & kNumberBits);
}

int ViewOf(int32_t record) { return (rec_GetFlags(record) & flag::kViewMask) >> flag::kViewShift; }
bool Marked(int32_t record) { return (rec_GetFlags(record) & kDtmMark) != 0; }
void SetMark(int32_t record, bool on) {
  RecordFlagWord f = rec_GetFlags(record);
  rec_SetFlags(record, static_cast<RecordFlagWord>(on ? (f | kDtmMark) : (f & ~kDtmMark)));
}

LayerEntry *LayerOf(int layer) {
  LayerTable *t = layer_Table();
  if (!t || layer < 1 || layer >= static_cast<int>(t->entries.size()))
    return nullptr;
  return &t->entries[static_cast<std::size_t>(layer)];
}

void ReportLayer(int code, int layer) {
  char name[17] = {};
  layer_GetName(layer, name);
  host_MessageText(code, name);
}

uint32_t LinkWord(const tin::Mesh &mesh, int32_t v, uint8_t cons) {
  uint32_t w = static_cast<uint32_t>(mesh.Id(v)) & kNumberBits;
  if (cons & tin::kBreak)
    w |= kBreakBit;
  return w | static_cast<uint32_t>((cons >> 1) & 3u) << 28;
}

// Writes one ring into a point record: capacity = count.
bool WriteRing(int32_t record, const uint32_t *words, std::size_t count, bool hull,
               bool keepReference = false) {
  int32_t e = 0;
  RecordBody *nb = rec_Modify(record, 16, static_cast<int>(count), &e);
  if (!nb)
    return false;
  auto *p = static_cast<PointBody *>(nb);
  std::copy(words, words + count, p->Links());
  p->number = hull ? (p->number | kHullBit) : (p->number & ~kHullBit);
  p->number &= ~kDrainBits; // the drainage marks belong to the old rings
  if (!keepReference)
    p->h.link = 0;
  return true;
}

// The link words of every mesh vertex, gathered in mesh order (where the mesh is compact)
// so that the records can be written in record order afterwards.
struct RingWords {
  tin::BigVector<uint32_t> words;
  tin::BigVector<uint32_t> start; // by vertex, one more
  std::vector<uint8_t> hull;
  void Gather(const tin::Mesh &mesh) {
    const int32_t n = mesh.VertexCount();
    start.assign(static_cast<std::size_t>(n) + 1, 0);
    hull.assign(static_cast<std::size_t>(n), 0);
    words.clear();
    words.reserve(static_cast<std::size_t>(n) * 6 + 16);
    for (int32_t v = 1; v < n; ++v) {
      const std::size_t first = words.size();
      start[static_cast<std::size_t>(v)] = static_cast<uint32_t>(first);
      hull[static_cast<std::size_t>(v)] =
          mesh.RingEach(
              v, [&](int32_t u, uint8_t c) { words.push_back(LinkWord(mesh, u, c)); },
              [&] { words.resize(first); })
              ? 1
              : 0;
    }
    start[static_cast<std::size_t>(n)] = static_cast<uint32_t>(words.size());
  }
  void Prefetch(int32_t v) const {
    __builtin_prefetch(&start[static_cast<std::size_t>(v)]);
    __builtin_prefetch(&hull[static_cast<std::size_t>(v)]);
  }
  void PrefetchWords(int32_t v) const {
    __builtin_prefetch(words.data() + start[static_cast<std::size_t>(v)]);
  }
  bool Write(int32_t record, int32_t v) const {
    std::size_t a = start[static_cast<std::size_t>(v)], b = start[static_cast<std::size_t>(v) + 1];
    return WriteRing(record, words.data() + a, b - a, hull[static_cast<std::size_t>(v)] != 0);
  }
};

void ClearRing(int32_t record) {
  PointBody *p = PointOf(record);
  if (!p)
    return;
  int32_t e = 0;
  if (RecordBody *nb = rec_Modify(record, 16, 0, &e))
    p = static_cast<PointBody *>(nb);
  p->h.count = 0;
  p->number = (p->number | kHullBit) & ~kDrainBits;
  p->h.link = 0;
}

// Sorts by the upper 32 bits (three passes of 11 bits; equal keys keep their order).
void RadixSortHigh(tin::BigVector<uint64_t> &keys) {
  tin::BigVector<uint64_t> tmp(keys.size());
  for (int shift = 32; shift < 64; shift += 11) {
    uint32_t start[2049] = {};
    for (uint64_t k : keys)
      ++start[((k >> shift) & 0x7FFu) + 1];
    for (std::size_t d = 1; d < 2049; ++d)
      start[d] += start[d - 1];
    for (uint64_t k : keys)
      tmp[start[(k >> shift) & 0x7FFu]++] = k;
    keys.swap(tmp);
  }
}

struct DtmPoint {
  int32_t record;
  int32_t number;
  double x, y, z;
};

// Near-duplicate finder: a uniform grid of about two points a cell, its cells at least
// 0.002 wide, filled once (counting sort); a point is a duplicate of an accepted point within
// squared distance 1e-6.
class DupGrid {
public:
  // `order` is the order the cells are filled in (a spatial one keeps the writes near each
  // other); it does not change the results.
  DupGrid(const std::vector<DtmPoint> &pts, const tin::BigVector<uint64_t> &order)
      : pts_(pts), accepted_(pts.size(), 0) {
    double x1 = pts[0].x, y1 = pts[0].y;
    x0_ = x1;
    y0_ = y1;
    for (const DtmPoint &p : pts) {
      x0_ = std::min(x0_, p.x);
      y0_ = std::min(y0_, p.y);
      x1 = std::max(x1, p.x);
      y1 = std::max(y1, p.y);
    }
    double w = x1 - x0_, h = y1 - y0_, n = static_cast<double>(pts.size());
    cell_ = std::max({std::sqrt(w * h * 2.0 / n), std::max(w, h) * 2.0 / n, 0.002});
    nx_ = static_cast<int64_t>(w / cell_) + 1;
    ny_ = static_cast<int64_t>(h / cell_) + 1;
    start_.assign(static_cast<std::size_t>(nx_ * ny_ + 1), 0);
    for (const DtmPoint &p : pts)
      ++start_[Cell(p.x, p.y) + 1];
    for (std::size_t c = 1; c < start_.size(); ++c)
      start_[c] += start_[c - 1];
    items_.resize(pts.size());
    xy_.resize(2 * pts.size());
    std::vector<int32_t> fill(start_.begin(), start_.end() - 1);
    for (uint64_t o : order) {
      std::size_t i = static_cast<std::size_t>(o & 0xFFFFFFFFu);
      std::size_t k = static_cast<std::size_t>(fill[Cell(pts[i].x, pts[i].y)]++);
      items_[k] = static_cast<int32_t>(i);
      xy_[2 * k] = pts[i].x;
      xy_[2 * k + 1] = pts[i].y;
    }
  }
  // 1 for every point with another within squared distance 1e-6 (a pass in cell order).
  std::vector<uint8_t> NearFlags() const {
    std::vector<uint8_t> near(pts_.size(), 0);
    const tin::BigVector<double> &xy = xy_;
    for (std::size_t k = 0; k < items_.size(); ++k) {
      const double x = xy[2 * k], y = xy[2 * k + 1];
      int64_t cx0 = Ix(x - 0.001), cx1 = Ix(x + 0.001), cy0 = Iy(y - 0.001), cy1 = Iy(y + 0.001);
      for (int64_t cy = cy0; cy <= cy1; ++cy)
        for (int64_t cx = cx0; cx <= cx1; ++cx) {
          std::size_t c = static_cast<std::size_t>(cy * nx_ + cx);
          for (int32_t j = start_[c]; j < start_[c + 1]; ++j) {
            double dx = xy[2 * static_cast<std::size_t>(j)] - x, dy = xy[2 * static_cast<std::size_t>(j) + 1] - y;
            if (static_cast<std::size_t>(j) != k && dx * dx + dy * dy < 1e-6)
              near[static_cast<std::size_t>(items_[k])] = 1;
          }
        }
    }
    return near;
  }
  // The accepted point within squared distance 1e-6 of point i, else -1 (i is accepted then):
  // of the first cell holding one, the lowest point.
  int32_t FindOrAdd(int32_t i) {
    const double x = pts_[static_cast<std::size_t>(i)].x, y = pts_[static_cast<std::size_t>(i)].y;
    int64_t cx0 = Ix(x - 0.001), cx1 = Ix(x + 0.001), cy0 = Iy(y - 0.001), cy1 = Iy(y + 0.001);
    for (int64_t cy = cy0; cy <= cy1; ++cy)
      for (int64_t cx = cx0; cx <= cx1; ++cx) {
        std::size_t c = static_cast<std::size_t>(cy * nx_ + cx);
        int32_t found = -1;
        for (int32_t k = start_[c]; k < start_[c + 1]; ++k) {
          int32_t j = items_[static_cast<std::size_t>(k)];
          if (!accepted_[static_cast<std::size_t>(j)] || (found >= 0 && j > found))
            continue;
          const DtmPoint &q = pts_[static_cast<std::size_t>(j)];
          double dx = q.x - x, dy = q.y - y;
          if (dx * dx + dy * dy < 1e-6)
            found = j;
        }
        if (found >= 0)
          return found;
      }
    accepted_[static_cast<std::size_t>(i)] = 1;
    return -1;
  }

private:
  int64_t Ix(double x) const { return std::clamp<int64_t>(static_cast<int64_t>((x - x0_) / cell_), 0, nx_ - 1); }
  int64_t Iy(double y) const { return std::clamp<int64_t>(static_cast<int64_t>((y - y0_) / cell_), 0, ny_ - 1); }
  std::size_t Cell(double x, double y) const { return static_cast<std::size_t>(Iy(y) * nx_ + Ix(x)); }
  const std::vector<DtmPoint> &pts_;
  std::vector<uint8_t> accepted_;
  tin::BigVector<int32_t> start_, items_;
  tin::BigVector<double> xy_; // the points' coordinates in cell order
  double x0_ = 0, y0_ = 0, cell_ = 1;
  int64_t nx_ = 1, ny_ = 1;
};

// Descent towards a far target: while some ring neighbour is nearer by more than 1e-8 in
// squared distance, move to the first such one.
int32_t Descend(const tin::Mesh &mesh, int32_t v, double tx, double ty) {
  auto d2 = [&](int32_t u) {
    double dx = mesh.Xy(u)[0] - tx, dy = mesh.Xy(u)[1] - ty;
    return dx * dx + dy * dy;
  };
  std::vector<int32_t> ring;
  std::vector<uint8_t> cons;
  for (int32_t guard = 0; guard < mesh.VertexCount(); ++guard) {
    double d = d2(v);
    mesh.Ring(v, ring, cons);
    int32_t next = 0;
    for (int32_t q : ring)
      if (d2(q) < d - 1e-8) {
        next = q;
        break;
      }
    if (!next)
      break;
    v = next;
  }
  return v;
}

// Flat-triangle removal: around every point of a breakline or set whose model points all lie
// within the tolerance of its first node's elevation, a link to another point of it that is
// not a break link and spans a quad with an unmarked corner is swapped for the quad's other
// diagonal.
template <class VertexOf>
void RemoveFlatTriangles(tin::Mesh &mesh, const std::vector<int32_t> &records, VertexOf vertexOf,
                         double tolerance) {
  std::vector<uint8_t> mark(static_cast<std::size_t>(mesh.VertexCount()), 0);
  std::vector<int32_t> nodes, ring;
  std::vector<uint8_t> cons;
  for (int32_t r : records) {
    int count = rec_GetBody(r)->h.count;
    nodes.clear();
    bool flat = count > 0;
    PointBody *first = PointBodyOf(NodePt(r, 0));
    for (int k = 0; k < count && flat; ++k) {
      int32_t v = vertexOf(NodePt(r, k));
      if (!v)
        continue;
      if (!first || std::fabs(mesh.Z(v) - first->z) > tolerance)
        flat = false;
      nodes.push_back(v);
    }
    if (!flat || nodes.size() < 2)
      continue;
    for (int32_t v : nodes)
      mark[static_cast<std::size_t>(v)] = 1;
    for (int32_t p : nodes) {
      const double *P = mesh.Xy(p);
      for (int guard = 0; guard < 1000; ++guard) {
        bool hull = mesh.Ring(p, ring, cons);
        const std::size_t n = ring.size();
        const std::size_t triples = hull ? (n >= 3 ? n - 2 : 0) : n;
        bool swapped = false;
        for (std::size_t k = 0; k < triples && !swapped; ++k) {
          int32_t b = ring[k], c = ring[(k + 1) % n], e = ring[(k + 2) % n];
          if (!mark[static_cast<std::size_t>(c)] ||
              (mark[static_cast<std::size_t>(b)] && mark[static_cast<std::size_t>(e)]) ||
              (cons[(k + 1) % n] & tin::kBreak))
            continue;
          const double *B = mesh.Xy(b), *E = mesh.Xy(e), *C = mesh.Xy(c);
          double dx = E[0] - B[0], dy = E[1] - B[1], l2 = dx * dx + dy * dy;
          if (l2 <= 0)
            continue;
          double sp = dx * (P[1] - B[1]) - dy * (P[0] - B[0]);
          double sc = dx * (C[1] - B[1]) - dy * (C[0] - B[0]);
          if (sp < 0 && sc > 0 && sp * sp / l2 > 1e-6 && sc * sc / l2 > 1e-6)
            swapped = mesh.Swap(p, c) != 0;
        }
        if (!swapped)
          break;
      }
    }
    for (int32_t v : nodes)
      mark[static_cast<std::size_t>(v)] = 0;
  }
}

// Boundary clipping: a closed set of line segments only, with an area of 0.0001 or more,
// whose nodes are model points linked in turn, makes every triangle outside it kind 3.
template <class VertexOf> bool ClipBoundary(tin::Mesh &mesh, int32_t record, VertexOf vertexOf) {
  if (!dntype_IsSetClosed(record))
    return false;
  auto *set = static_cast<SetBody *>(rec_GetBody(record));
  std::vector<int32_t> cycle;
  for (int k = 0; k + 1 < set->h.count; ++k) {
    if (set->Elements()[k] & kCurveMarker)
      return false;
    int32_t v = vertexOf(NodePt(record, k));
    if (!v)
      return false;
    cycle.push_back(v);
  }
  if (cycle.size() < 3)
    return false;
  double area = 0;
  for (std::size_t k = 0; k < cycle.size(); ++k) {
    const double *a = mesh.Xy(cycle[k]), *b = mesh.Xy(cycle[(k + 1) % cycle.size()]);
    area += a[0] * b[1] - b[0] * a[1];
  }
  area /= 2;
  if (std::fabs(area) < 0.0001)
    return false;
  if (area > 0) // counter-clockwise
    std::reverse(cycle.begin(), cycle.end());
  return mesh.MarkOutside(cycle);
}

bool PtNear(const DtmPoint &a, const DtmPoint &b, double limit) {
  double dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy >= limit;
}

} // namespace

void dtm_CheckDtm(int layer, int32_t *count, int32_t *hullPoint, int32_t *view, int32_t *linked) {
  // One pass over the bodies clears every mark and notes the layer's candidates with what
  // the choice below needs of them; the bodies are touched again only for a link word to
  // clear.
  struct Candidate {
    int32_t record;
    uint32_t number;
    uint8_t type, view;
    bool model, rung, linkSet; // a model point, with a ring, its link word not 0
  };
  std::vector<Candidate> candidates;
  int perView[8] = {};
  if (RecordTable *t = rec_Table()) {
    const int32_t n = t->highWater;
    // one a record at most: room taken once, never moved
    candidates.reserve(static_cast<std::size_t>(std::max(n, 0)));
    RecordFlagWord none = 0;
    for (int32_t r = 1; r <= n; ++r) {
      if (r + 16 <= n)
        __builtin_prefetch(t->bodies[static_cast<std::size_t>(r + 16)].get());
      RecordBody *b = t->bodies[static_cast<std::size_t>(r)].get();
      if (!b)
        continue;
      RecordFlagWord &f = static_cast<std::size_t>(r) < t->flags.size() ? t->flags[static_cast<std::size_t>(r)] : none;
      f = static_cast<RecordFlagWord>(f & ~kDtmMark);
      const int type = b->Type();
      if ((type != POINT && type != BL && type != SET) || b->h.layer != layer)
        continue;
      const auto v = static_cast<uint8_t>((f & flag::kViewMask) >> flag::kViewShift);
      Candidate c{r, 0, static_cast<uint8_t>(type), v, false, false, false};
      if (type == POINT) {
        ++perView[v];
        const auto *p = static_cast<const PointBody *>(b);
        c.number = p->number;
        c.model = !(p->z < -9.99e7 || p->z == kUnset || (p->number & kNoModelBit));
        c.rung = p->h.count >= 2;
        c.linkSet = p->h.link != 0;
      }
      candidates.push_back(c);
    }
  }
  int best = 0;
  for (int v = 1; v < 8; ++v)
    if (perView[v] > perView[best])
      best = v;
  int32_t c = 0, hull = -1;
  bool current = true;
  for (const Candidate &k : candidates) {
    if (k.view != best)
      continue;
    if (k.type == POINT) {
      if (!k.model)
        continue;
      ++c;
      if (k.linkSet)
        static_cast<PointBody *>(rec_GetBody(k.record))->h.link = 0;
      if (current) {
        if (!k.rung)
          current = false;
        else if (hull < 0 && (k.number & kHullBit))
          hull = static_cast<int32_t>(k.number & kNumberBits);
      }
    }
    SetMark(k.record, true);
  }
  if (c < 3)
    current = false;
  if (LayerEntry *e = LayerOf(layer)) {
    if (!(e->flags & layerbit::kHasTerrain))
      current = false;
    else if (!current)
      e->flags = static_cast<uint16_t>(e->flags & ~layerbit::kHasTerrain);
  }
  if (count)
    *count = c;
  if (hullPoint)
    *hullPoint = hull;
  if (view)
    *view = best;
  if (linked)
    *linked = current ? 1 : 0;
}

int dtm_DtmLink(int layer, int32_t *hullPoint, int32_t *error) {
  int32_t dummyHull = 0, dummyError = 0;
  if (!hullPoint)
    hullPoint = &dummyHull;
  if (!error)
    error = &dummyError;
  *error = 0;
  *hullPoint = -1;
  if (layer == 0) {
    ReportLayer(247, layer);
    *error = -247;
    return 0;
  }
  int32_t count = 0, hull = -1, view = 0, linked = 0;
  dtm_CheckDtm(layer, &count, &hull, &view, &linked);
  if (count < 3) {
    ReportLayer(3, layer);
    *error = -3;
    return 0;
  }
  LinkGroup *s = Settings();
  if (linked && (!s || !s->relink)) {
    *hullPoint = hull;
    return count;
  }
  model_ForgetJumps(layer); // the walks' start grid follows the new model
  const double hullAngle = s ? s->real1 : 160.0;
  const double hullLength = s ? s->link2 : 1000.0;
  int stride = s && s->link6 > 0 ? s->link6 : 10;
  const bool rejectsToLayer0 = s ? s->ints5[kLinkRejectsToLayer0] != 0 : true;
  const bool flatRemoval = s ? s->int1 != 0 : true;
  const double flatTolerance = s ? s->link3 : 1.0;

  std::vector<DtmPoint> pts;
  std::vector<int32_t> dtmRecords; // BL and SET records of the model
  const int32_t n = rec_HighWater();
  try {
    RecordTable *table = rec_Table();
    pts.reserve(static_cast<std::size_t>(count));
    for (int32_t r = 1; r <= n; ++r) {
      if (!(table->flags[static_cast<std::size_t>(r)] & kDtmMark))
        continue;
      RecordBody *b = table->bodies[static_cast<std::size_t>(r)].get();
      if (b->Type() == POINT) {
        auto *p = static_cast<PointBody *>(b);
        pts.push_back({r, static_cast<int32_t>(p->number & kNumberBits), p->x, p->y, p->z});
      } else {
        dtmRecords.push_back(r);
      }
    }
  } catch (const std::bad_alloc &) {
    *error = 1;
    return 0;
  }
  // Start triangle from record order.
  const int32_t m = static_cast<int32_t>(pts.size());
  int32_t ia = 0, ib = -1, ic = -1;
  for (int32_t i = 1; i < m && ib < 0; ++i)
    if (PtNear(pts[static_cast<std::size_t>(i)], pts[0], 1.0))
      ib = i;
  if (ib < 0)
    for (int32_t i = 1; i < m; ++i)
      if (PtNear(pts[static_cast<std::size_t>(i)], pts[0], 1e-6))
        ib = i;
  if (ib >= 0) {
    const DtmPoint &A = pts[0], &B = pts[static_cast<std::size_t>(ib)];
    double dx = B.x - A.x, dy = B.y - A.y, l2 = dx * dx + dy * dy;
    auto lineDist = [&](const DtmPoint &C) {
      double cr = (C.x - A.x) * dy - (C.y - A.y) * dx;
      return cr * cr / l2;
    };
    for (int32_t i = 1; i < m && ic < 0; ++i)
      if (i != ib && lineDist(pts[static_cast<std::size_t>(i)]) >= 1.0)
        ic = i;
    if (ic < 0)
      for (int32_t i = 1; i < m; ++i)
        if (i != ib && lineDist(pts[static_cast<std::size_t>(i)]) >= 1e-6)
          ic = i;
  }
  if (ib < 0 || ic < 0) {
    for (const DtmPoint &p : pts)
      ClearRing(p.record);
    *error = 8;
    return 0;
  }

  int32_t linkedCount = 0, duplicates = 0, invalid = 0, invalidBreaks = 0, setChanges = 0;
  std::vector<int32_t> vertexOf(pts.size(), 0); // mesh vertex of each point, 0 none
  std::vector<int32_t> dupOf(pts.size(), -1);   // -2 invalid, >= 0 the point duplicated
  tin::Mesh mesh;
  bool stopped = false;
  int32_t hullVertex = 0;
  bool forced = false; // some break link exists
  try {
    mesh.Reserve(pts.size());
    // Spatial insertion order: a Hilbert curve over the points' box. All points are sorted
    // (the duplicate grid is filled in that order too); the accepted ones are inserted.
    double x0 = pts[0].x, x1 = x0, y0 = pts[0].y, y1 = y0;
    for (const DtmPoint &p : pts) {
      x0 = std::min(x0, p.x);
      x1 = std::max(x1, p.x);
      y0 = std::min(y0, p.y);
      y1 = std::max(y1, p.y);
    }
    double sx = x1 > x0 ? 65535.0 / (x1 - x0) : 0, sy = y1 > y0 ? 65535.0 / (y1 - y0) : 0;
    tin::BigVector<uint64_t> keyed(pts.size());
    for (int32_t i = 0; i < m; ++i) {
      const DtmPoint &p = pts[static_cast<std::size_t>(i)];
      uint64_t h = terrain::HilbertIndex4(static_cast<uint32_t>((p.x - x0) * sx),
                                          static_cast<uint32_t>((p.y - y0) * sy));
      keyed[static_cast<std::size_t>(i)] = h << 32 | static_cast<uint32_t>(i);
    }
    RadixSortHigh(keyed);
    // Of two points within 0.001 the later in stride order (records s, s + stride, ... for
    // s = 1..stride) is the duplicate; only points with such a neighbour need that order.
    {
      DupGrid grid(pts, keyed);
      std::vector<uint8_t> near = grid.NearFlags();
      std::vector<int32_t> order;
      for (int32_t i = 0; i < m; ++i)
        if (near[static_cast<std::size_t>(i)] && i != ia && i != ib && i != ic)
          order.push_back(i);
      std::stable_sort(order.begin(), order.end(), [&](int32_t x, int32_t y) {
        return (pts[static_cast<std::size_t>(x)].record - 1) % stride <
               (pts[static_cast<std::size_t>(y)].record - 1) % stride;
      });
      for (int32_t i : {ia, ib, ic})
        grid.FindOrAdd(i);
      for (int32_t i : order)
        if (int32_t j = grid.FindOrAdd(i); j >= 0)
          dupOf[static_cast<std::size_t>(i)] = j;
    }
    std::size_t kept = 0;
    for (uint64_t k : keyed) {
      int32_t i = static_cast<int32_t>(k & 0xFFFFFFFFu);
      if (dupOf[static_cast<std::size_t>(i)] < 0 && i != ia && i != ib && i != ic)
        keyed[kept++] = k;
    }
    keyed.resize(kept);
    auto addVertex = [&](int32_t i) {
      const DtmPoint &p = pts[static_cast<std::size_t>(i)];
      int32_t v = mesh.AddVertex(p.x, p.y, p.z, p.number);
      return v;
    };
    for (int32_t i : {ia, ib, ic})
      vertexOf[static_cast<std::size_t>(i)] = addVertex(i);
    mesh.Start(vertexOf[static_cast<std::size_t>(ia)], vertexOf[static_cast<std::size_t>(ib)],
               vertexOf[static_cast<std::size_t>(ic)]);
    linkedCount = 3;
    const int32_t total = m;
    // The vertices in insertion order first, so that the mesh's arrays are read in order.
    const int32_t firstVertex = mesh.VertexCount();
    for (std::size_t k = 0; k < keyed.size(); ++k) {
      if (k + 16 < keyed.size())
        __builtin_prefetch(&pts[static_cast<std::size_t>(keyed[k + 16] & 0xFFFFFFFFu)]);
      addVertex(static_cast<int32_t>(keyed[k] & 0xFFFFFFFFu));
    }
    for (std::size_t k = 0; k < keyed.size(); ++k) {
      int32_t i = static_cast<int32_t>(keyed[k] & 0xFFFFFFFFu);
      int32_t v = firstVertex + static_cast<int32_t>(k);
      int r = mesh.Insert(v);
      if (r == 1) {
        vertexOf[static_cast<std::size_t>(i)] = v;
        ++linkedCount;
        host_Progress(static_cast<int>(static_cast<int64_t>(linkedCount) * 100 / total));
        if (host_CheckEscape()) {
          stopped = true;
          break;
        }
      } else {
        ++invalid;
        dupOf[static_cast<std::size_t>(i)] = -2;
      }
    }
    if (!stopped) {
      hullVertex = Descend(mesh, vertexOf[static_cast<std::size_t>(ia)], -9.99e9, -9.99e9);
      // Mesh vertices by record, for the nodes of breaklines and sets.
      std::vector<int32_t> vertexOfRecord(static_cast<std::size_t>(n) + 1, 0);
      for (int32_t i = 0; i < m; ++i)
        vertexOfRecord[static_cast<std::size_t>(pts[static_cast<std::size_t>(i)].record)] =
            vertexOf[static_cast<std::size_t>(i)];
      auto vertexOfNumber = [&](int32_t number) {
        int32_t r = number > 0 ? RecordOfPoint(number) : 0;
        return r > 0 && r <= n ? vertexOfRecord[static_cast<std::size_t>(r)] : 0;
      };
      // Duplicates that keep the mark make sets name the point they duplicate.
      std::vector<std::pair<int32_t, int32_t>> keptOf;
      for (int32_t i = 0; i < m; ++i) {
        int32_t j = dupOf[static_cast<std::size_t>(i)];
        if (j >= 0 && std::fabs(pts[static_cast<std::size_t>(i)].z - pts[static_cast<std::size_t>(j)].z) < 0.001)
          keptOf.emplace_back(pts[static_cast<std::size_t>(i)].number, pts[static_cast<std::size_t>(j)].number);
      }
      std::sort(keptOf.begin(), keptOf.end());
      for (int32_t r : dtmRecords) {
        RecordBody *b = rec_GetBody(r);
        if (b->Type() != SET || keptOf.empty())
          continue;
        uint32_t *el = static_cast<SetBody *>(b)->Elements();
        for (int k = 0; k < b->h.count; ++k) {
          int32_t number = static_cast<int32_t>(el[k] & kNumberBits);
          auto it = std::lower_bound(keptOf.begin(), keptOf.end(), std::make_pair(number, INT32_MIN));
          if (it == keptOf.end() || it->first != number)
            continue;
          el[k] = (el[k] & ~kNumberBits) | static_cast<uint32_t>(it->second);
          ++setChanges;
        }
      }
      // Breaklines, then sets with their smooth kind (kind 3 forces plain break links).
      for (int pass = 0; pass < 2; ++pass)
        for (int32_t r : dtmRecords) {
          RecordBody *b = rec_GetBody(r);
          if ((pass == 0) != (b->Type() == BL))
            continue;
          uint8_t c = tin::kBreak;
          if (b->Type() == SET) {
            uint32_t kind = field::kSetDesign.Get(b->h.presence);
            if (kind != 3)
              c = static_cast<uint8_t>(c | (kind << 1));
          }
          for (int k = 0; k + 1 < b->h.count; ++k) {
            int32_t va = vertexOfNumber(NodePt(r, k));
            int32_t vb = vertexOfNumber(NodePt(r, k + 1));
            if (!va || !vb || va == vb)
              continue;
            if (!mesh.Force(va, vb, c))
              ++invalidBreaks;
            else
              forced = true;
          }
        }
      if (flatRemoval)
        RemoveFlatTriangles(mesh, dtmRecords, vertexOfNumber, flatTolerance);
      for (int32_t r : dtmRecords)
        if (rec_GetBody(r)->Type() == SET && field::kSetDesign.Get(rec_GetBody(r)->h.presence) == 3)
          ClipBoundary(mesh, r, vertexOfNumber);
      // Hull trimming, all the way to a closed ring of break links when there is one.
      mesh.Trim(hullAngle, hullLength, forced && hullVertex && mesh.BreakBoundary(hullVertex));
    }
    // Write every ring once.
    RingWords rings;
    rings.Gather(mesh);
    // In record order, each record once; a point left out of the mesh is left unlinked, as a
    // hull point. The records and their rings are fetched a few points ahead.
    bool failed = false;
    RecordTable *table = rec_Table();
    auto bodyOf = [&](int32_t i) {
      return table->bodies[static_cast<std::size_t>(pts[static_cast<std::size_t>(i)].record)].get();
    };
    constexpr int32_t kAhead = 8;
    for (int32_t i = 0; i < m && !failed; ++i) {
      if (i + 2 * kAhead < m) {
        __builtin_prefetch(bodyOf(i + 2 * kAhead));
        if (int32_t v = vertexOf[static_cast<std::size_t>(i + 2 * kAhead)])
          rings.Prefetch(v);
      }
      if (i + kAhead < m) {
        __builtin_prefetch(bodyOf(i + kAhead)->slots.data());
        if (int32_t v = vertexOf[static_cast<std::size_t>(i + kAhead)])
          rings.PrefetchWords(v);
      }
      int32_t record = pts[static_cast<std::size_t>(i)].record;
      if (int32_t v = vertexOf[static_cast<std::size_t>(i)])
        failed = !rings.Write(record, v);
      else
        ClearRing(record);
    }
    if (failed)
      throw std::bad_alloc();
  } catch (const std::bad_alloc &) {
    for (const DtmPoint &p : pts)
      ClearRing(p.record);
    *error = 1;
    return 0;
  }
  // Rejected points leave the model.
  for (int32_t i = 0; i < m; ++i) {
    int32_t j = dupOf[static_cast<std::size_t>(i)];
    if (j == -1)
      continue;
    if (j >= 0)
      ++duplicates;
    int32_t r = pts[static_cast<std::size_t>(i)].record;
    SetMark(r, false);
    PointBody *p = PointOf(r);
    if (rejectsToLayer0)
      p->h.layer = static_cast<int16_t>(p->h.layer >= 1 ? 0 : -3);
    else
      p->z = kUnset;
    p->h.link = 0;
  }
  if (stopped) {
    *error = 6;
    return linkedCount;
  }
  *hullPoint = hullVertex ? mesh.Id(hullVertex) : -1;
  // The texts stay valid until the next run (hosts may keep the pointer).
  static std::string texts[4];
  int shown = 0;
  char text[96];
  auto report = [&](const char *t) {
    texts[shown] = t;
    host_MessageText(-1, texts[shown++].c_str());
  };
  if (duplicates > 0) {
    std::snprintf(text, sizeof text, "Warning -> %d duplicate pts moved to layer 0", duplicates);
    report(text);
    if (setChanges > 0) {
      std::snprintf(text, sizeof text, "  (%d DN_SET nodes changed)", setChanges);
      report(text);
    }
  }
  if (invalid > 0) {
    std::snprintf(text, sizeof text, "Warning -> %d invalid pts moved to layer 0", invalid);
    report(text);
  }
  if (invalidBreaks > 0) {
    std::snprintf(text, sizeof text, "Warning -> %d invalid breaklines (not used)", invalidBreaks);
    report(text);
  }
  if (s)
    s->relink = 0;
  if (LayerEntry *e = LayerOf(layer))
    e->flags = static_cast<uint16_t>(e->flags | layerbit::kHasTerrain);
  if (s && s->int850)
    dtm_CheckLinkRings(layer);
  return linkedCount;
}

int dtm_CheckLinkRings(int layer) {
  int fault = 0;
  const int32_t n = rec_HighWater();
  for (int32_t r = 1; r <= n; ++r) {
    PointBody *p = PointOf(r);
    if (!p)
      continue;
    if (layer == 0 ? !Marked(r) : p->h.layer != layer)
      continue;
    int32_t number = static_cast<int32_t>(p->number & kNumberBits);
    if (layer != 0 && !dntype_PtExists(number))
      return 4;
    int count = p->h.count;
    if (count < 2) {
      if (layer != 0 && p->z >= -9.99e7 && count == 0 && !(p->number & kNoModelBit))
        return 3;
      continue;
    }
    bool hull = (p->number & kHullBit) != 0;
    int steps = hull ? count - 1 : count;
    const uint32_t *links = p->Links();
    for (int i = 0; i < count; ++i) {
      int32_t q = static_cast<int32_t>(links[i] & kNumberBits);
      PointBody *qb = PointBodyOf(q);
      if (!qb) {
        fault = 1;
        continue;
      }
      if (dntype_PtFindLink(q, number) == 0)
        fault = 5;
    }
    for (int i = 0; i < steps; ++i) {
      PointBody *q1 = PointBodyOf(static_cast<int32_t>(links[i] & kNumberBits));
      PointBody *q2 = PointBodyOf(static_cast<int32_t>(links[(i + 1) % count] & kNumberBits));
      if (!q1 || !q2)
        continue;
      double a1 = std::atan2(q1->x - p->x, q1->y - p->y) * 180.0 / 3.14159265358979323846;
      double a2 = std::atan2(q2->x - p->x, q2->y - p->y) * 180.0 / 3.14159265358979323846;
      double turn = a2 - a1;
      while (turn <= 0)
        turn += 360.0;
      while (turn > 360.0)
        turn -= 360.0;
      if (turn < 1e-11)
        fault = 2;
    }
  }
  return fault;
}

// ---- Location, single points and the hull

namespace {

using terrain::FirstSectorPair;
using terrain::LinkPt;
using terrain::PointTable;
using terrain::RingOf;
using terrain::RingView;

double Dist2(const PointBody *p, const double t[2]) {
  double dx = p->x - t[0], dy = p->y - t[1];
  return dx * dx + dy * dy;
}

double Cross(double ax, double ay, double bx, double by, double cx, double cy) {
  return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

// Descent: the first ring neighbour nearer the target by more than 1e-8 (squared), again and
// again. Returns the point reached. The neighbours' bodies are fetched together, a table at
// a time, so that their cache misses overlap.
int32_t DescendRecords(const PointTable &pts, int32_t v, const double t[2]) {
  PointBody *p = pts.Body(v);
  double d = Dist2(p, t);
  constexpr int kBatch = 32;
  PointBody *body[kBatch];
  for (int guard = 0; guard < 10000000; ++guard) {
    RingView r = RingOf(p);
    PointBody *next = nullptr;
    int32_t number = 0;
    for (int first = 0; first < r.count && !next; first += kBatch) {
      const int n = std::min(kBatch, r.count - first);
      pts.Bodies(r.links + first, n, body);
      for (int i = 0; i < n; ++i) {
        PointBody *q = body[i];
        if (!q)
          continue;
        double dq = Dist2(q, t);
        if (dq < d - 1e-8) {
          next = q;
          number = LinkPt(r, first + i);
          d = dq;
          break;
        }
      }
    }
    if (!next)
      return v;
    v = number;
    p = next;
  }
  return v;
}

// The first hull edge after v (by link 1) that the line from the target to v crosses away
// from v; its start point, else 0.
int32_t HullReentry(const PointTable &pts, int32_t v, const double t[2]) {
  PointBody *pv = pts.Body(v);
  const double bx0 = std::min(pv->x, t[0]), bx1 = std::max(pv->x, t[0]);
  const double by0 = std::min(pv->y, t[1]), by1 = std::max(pv->y, t[1]);
  int32_t a = v;
  PointBody *pa = pv;
  for (int guard = 0; guard < 10000000; ++guard) {
    RingView r = RingOf(pa);
    if (!r.hull || r.count < 2)
      return 0;
    int32_t b = LinkPt(r, 0);
    PointBody *pb = pts.Body(b);
    if (!pb || b == v)
      return 0;
    bool apart = std::max(pa->x, pb->x) < bx0 || std::min(pa->x, pb->x) > bx1 ||
                 std::max(pa->y, pb->y) < by0 || std::min(pa->y, pb->y) > by1;
    if (!apart && a != v) {
      double d1 = Cross(t[0], t[1], pv->x, pv->y, pa->x, pa->y);
      double d2 = Cross(t[0], t[1], pv->x, pv->y, pb->x, pb->y);
      double d3 = Cross(pa->x, pa->y, pb->x, pb->y, t[0], t[1]);
      double d4 = Cross(pa->x, pa->y, pb->x, pb->y, pv->x, pv->y);
      if (((d1 <= 0 && d2 >= 0) || (d1 >= 0 && d2 <= 0)) && ((d3 <= 0 && d4 >= 0) || (d3 >= 0 && d4 <= 0)))
        return a;
    }
    a = b;
    pa = pb;
  }
  return 0;
}

} // namespace

void dtm_LocatePoint(const double xy[2], int32_t *start, int32_t *second, int32_t *third,
                     int32_t *duplicate, int32_t *inside, double *z) {
  int32_t dummy = 0;
  double dz = 0;
  int32_t *outs[4] = {second ? second : &dummy, third ? third : &dummy,
                      duplicate ? duplicate : &dummy, inside ? inside : &dummy};
  for (int32_t *o : outs)
    *o = 0;
  if (!z)
    z = &dz;
  *z = kUnset;
  if (locate_FromCopy(xy, start, outs[0], outs[1], outs[2], outs[3], z))
    return;
  const PointTable pts;
  if (!start || !pts)
    return;
  PointBody *first = pts.Body(*start);
  if (!first || first->h.count < 2)
    return;
  int32_t v = *start;
  // A long way off (over 20 edges of the start): from a model point of the layer's start
  // grid near the target when that is nearer.
  if (PointBody *q = pts.Body(LinkPt(RingOf(first), 0))) {
    const double edge[2] = {q->x, q->y};
    const double d = Dist2(first, xy);
    if (d > 400 * Dist2(first, edge)) {
      const int layer = first->h.layer;
      const int32_t jump = model_JumpStart(layer, xy);
      PointBody *pj = pts.Body(jump);
      if (pj && pj->h.layer == layer && pj->h.count >= 2) {
        if (Dist2(pj, xy) < d)
          v = jump;
      } else if (jump) {
        model_ForgetJumps(layer); // out of date
      }
    }
  }
  for (int rep = 0; rep < 1000; ++rep) {
    v = DescendRecords(pts, v, xy);
    PointBody *pv = pts.Body(v);
    *start = v;
    if (Dist2(pv, xy) < 1e-6) {
      *outs[2] = 1;
      *outs[3] = 1;
      *z = pv->z;
      return;
    }
    // Walk: the sector of the ring that holds the target.
    bool moved = false, outside = false;
    for (int step = 0; step < 1000 && !moved; ++step) {
      RingView r = RingOf(pv);
      if (r.count < 2)
        return;
      const int pairs = r.hull ? r.count - 1 : r.count;
      int found = -1;
      PointBody *qa = nullptr, *qb = nullptr;
      auto at = [&](int k, PointBody **q, double *x, double *y) {
        *q = pts.Body(LinkPt(r, k));
        if (!*q)
          return false;
        *x = (*q)->x;
        *y = (*q)->y;
        return true;
      };
      if (!FirstSectorPair(pv->x, pv->y, r.count, pairs, r.hull, xy, at, &found, &qa, &qb))
        return;
      if (found < 0) {
        outside = r.hull;
        if (!outside)
          return;
        break;
      }
      int32_t a = LinkPt(r, found), b = LinkPt(r, (found + 1) % r.count);
      if (Cross(qa->x, qa->y, qb->x, qb->y, xy[0], xy[1]) > 0) {
        // Beyond the far edge: on to the nearer of its two points.
        bool toA = Dist2(qa, xy) <= Dist2(qb, xy);
        int32_t next = toA ? a : b;
        if (next == v)
          return;
        v = next;
        PointBody *pn = toA ? qa : qb;
        if (Dist2(pn, xy) < Dist2(pv, xy))
          moved = true; // descend again from there
        pv = pn;
        continue;
      }
      // The triangle (v, a, b) holds the target.
      PointBody *corner[3] = {pv, qa, qb};
      int32_t number[3] = {v, a, b};
      for (int k = 0; k < 3; ++k)
        if (Dist2(corner[k], xy) < 1e-6) {
          *start = number[k];
          *outs[2] = 1;
          *outs[3] = 1;
          *z = corner[k]->z;
          return;
        }
      int nearest = 0;
      for (int k = 1; k < 3; ++k)
        if (Dist2(corner[k], xy) < Dist2(corner[nearest], xy))
          nearest = k;
      const PointBody *n0 = corner[nearest], *n1 = corner[(nearest + 1) % 3], *n2 = corner[(nearest + 2) % 3];
      double ux = n1->x - n0->x, uy = n1->y - n0->y, uz = n1->z - n0->z;
      double wx = n2->x - n0->x, wy = n2->y - n0->y, wz = n2->z - n0->z;
      double nx = uy * wz - uz * wy, ny = uz * wx - ux * wz, nz = ux * wy - uy * wx;
      *start = v;
      *outs[0] = a;
      *outs[1] = b;
      *outs[3] = 1;
      *z = nz != 0 ? n0->z - (nx * (xy[0] - n0->x) + ny * (xy[1] - n0->y)) / nz : n0->z;
      return;
    }
    *start = v;
    if (!outside && !moved)
      break;
    if (outside) {
      int32_t next = HullReentry(pts, v, xy);
      if (!next)
        return; // outside the model
      v = next;
    }
  }
  host_MessageText(-1, "Warning -- Dtm location not found");
}

namespace {

// The model reached from `start` through the rings, loaded into a mesh whose vertex ids are
// point numbers; records by vertex. false when the rings do not form a mesh.
bool LoadModel(int32_t start, tin::Mesh &mesh, std::vector<int32_t> &records) {
  std::unordered_map<int32_t, int32_t> vertexOf;
  std::vector<int32_t> queue{start};
  records.assign(1, 0);
  vertexOf.emplace(start, 1);
  for (std::size_t k = 0; k < queue.size(); ++k) {
    int32_t r = RecordOfPoint(queue[k]);
    PointBody *p = PointOf(r);
    mesh.AddVertex(p->x, p->y, p->z, queue[k]);
    records.push_back(r);
    RingView ring = RingOf(p);
    for (int i = 0; i < ring.count; ++i) {
      int32_t q = LinkPt(ring, i);
      PointBody *pq = PointBodyOf(q);
      if (!pq || pq->h.count < 2)
        return false;
      if (vertexOf.emplace(q, static_cast<int32_t>(vertexOf.size()) + 1).second)
        queue.push_back(q);
    }
  }
  const std::size_t n = queue.size() + 1;
  std::vector<std::vector<int32_t>> rings(n);
  std::vector<std::vector<uint8_t>> cons(n);
  std::vector<uint8_t> hull(n, 0);
  for (std::size_t v = 1; v < n; ++v) {
    RingView ring = RingOf(PointOf(records[v]));
    hull[v] = ring.hull ? 1 : 0;
    for (int i = 0; i < ring.count; ++i) {
      rings[v].push_back(vertexOf[LinkPt(ring, i)]);
      uint32_t w = ring.links[i];
      cons[v].push_back(static_cast<uint8_t>(((w & kBreakBit) ? tin::kBreak : 0) | (((w >> 28) & 3u) << 1)));
    }
  }
  return mesh.Load(rings, cons, hull);
}

// Writes the rings of the vertices the mesh touched since the tracking began.
bool WriteTouched(tin::Mesh &mesh, const std::vector<int32_t> &records, bool keepReference = false) {
  std::vector<uint32_t> words;
  for (int32_t v : mesh.TakeTouched()) {
    if (v <= 0 || static_cast<std::size_t>(v) >= records.size() || !records[static_cast<std::size_t>(v)])
      continue;
    words.clear();
    const bool hull = mesh.RingEach(
        v, [&](int32_t u, uint8_t c) { words.push_back(LinkWord(mesh, u, c)); }, [&] { words.clear(); });
    if (!WriteRing(records[static_cast<std::size_t>(v)], words.data(), words.size(), hull, keepReference))
      return false;
  }
  return true;
}

} // namespace

void dtm_LinkPointToDtm(int32_t point, int32_t *start, int32_t *duplicate, int32_t *error) {
  int32_t dummyDup = 0, dummyError = 0, dummyStart = 0;
  if (!duplicate)
    duplicate = &dummyDup;
  if (!error)
    error = &dummyError;
  if (!start)
    start = &dummyStart;
  *duplicate = 0;
  *error = 0;
  const int32_t record = RecordOfPoint(point);
  PointBody *p = PointOf(record);
  if (!p)
    return;
  const double xy[2] = {p->x, p->y};
  ClearRing(record);
  int32_t second = 0, third = 0, inside = 0;
  double z = 0;
  dtm_LocatePoint(xy, start, &second, &third, duplicate, &inside, &z);
  p = PointOf(record);
  PointBody *found = PointBodyOf(*start);
  bool linked = false;
  if (!*duplicate && found && found->h.count >= 2 && *start != point) {
    try {
      tin::Mesh mesh;
      std::vector<int32_t> records;
      if (LoadModel(*start, mesh, records)) {
        int32_t v = mesh.AddVertex(p->x, p->y, p->z, point);
        records.push_back(record);
        mesh.TrackTouched(true);
        if (mesh.Insert(v, mesh.AnyTriangleOf(1)) == 1) {
          if (!WriteTouched(mesh, records))
            *error = 1;
          linked = PointOf(record)->h.count >= 2;
        }
      }
    } catch (const std::bad_alloc &) {
      *error = 1;
    }
  }
  p = PointOf(record);
  if (!linked) {
    SetMark(record, false);
    return;
  }
  SetMark(record, true);
  p->h.layer = found->h.layer;
  p->h.group = 0;
}

void dtm_DtmEdge(int layer, int32_t hullPoint, int32_t *setRecord, int32_t *error) {
  int32_t dummy = 0;
  if (!setRecord)
    setRecord = &dummy;
  if (!error)
    error = &dummy;
  *setRecord = 0;
  *error = 0;
  PointBody *h = PointBodyOf(hullPoint);
  if (!h || !(h->number & kHullBit) || h->h.count < 2) {
    *error = -1;
    return;
  }
  view_SetCurrent(ViewOf(RecordOfPoint(hullPoint)));
  // The hull first: sets on the model's own layer unlink their points.
  std::vector<int32_t> hull{hullPoint};
  for (int32_t v = hullPoint, guard = 0; guard <= rec_HighWater(); ++guard) {
    RingView r = RingOf(PointBodyOf(v));
    if (!r.hull || r.count < 2) {
      *error = -1;
      return;
    }
    v = LinkPt(r, 0);
    hull.push_back(v);
    if (v == hullPoint)
      break;
  }
  if (hull.back() != hullPoint) {
    *error = -1;
    return;
  }
  *setRecord = dtm_PointsToSets(layer, hull, error);
}

int32_t dtm_PointsToSets(int layer, std::vector<int32_t> &points, int32_t *error) {
  *error = 0;
  constexpr std::size_t kSetLimit = 3900;
  int32_t last = 0;
  for (std::size_t first = 0; first + 1 < points.size();) {
    std::size_t count = std::min(points.size() - first, kSetLimit + 1);
    int32_t e = 0;
    int32_t r = dntype_NewSetRec(layer, static_cast<int>(count), points.data() + first, &e);
    if (!r) {
      *error = e ? e : 1;
      return last;
    }
    last = r;
    first += count - 1;
  }
  return last;
}

void dtm_RingToWendrel(int32_t hullPoint, Wendrel *w, int32_t *error) {
  int32_t dummy = 0;
  if (!error)
    error = &dummy;
  *error = 0;
  PointBody *h = PointBodyOf(hullPoint);
  if (!w || !h || !(h->number & kHullBit) || h->h.count < 2) {
    *error = 1;
    return;
  }
  int32_t v = hullPoint;
  for (int32_t guard = 0; guard < rec_HighWater() + 1; ++guard) {
    PointBody *a = PointBodyOf(v);
    RingView r = RingOf(a);
    PointBody *b = r.hull && r.count >= 2 ? PointBodyOf(LinkPt(r, 0)) : nullptr;
    int e = 0;
    if (b) {
      GEO_Point3d s{a->x, a->y, a->z}, t{b->x, b->y, b->z};
      WDRL_AddLineSegmentWendrel(w, v, LinkPt(r, 0), &s, &t, &e);
    }
    if (!b || e) {
      WDRL_DeleteWendrel(w);
      *error = 1;
      return;
    }
    v = LinkPt(r, 0);
    if (v == hullPoint)
      return;
  }
  WDRL_DeleteWendrel(w);
  *error = 1;
}

// ---- Scratch TIN

struct TinScratch {
  int layer = 0;
  int32_t next = 1;            // the number tried for the next point
  std::vector<int32_t> chain;  // the points in the order added
  mutable int32_t hull = 0;       // a hull point once linked, found when asked for
  mutable int32_t hullVertex = 0; // its mesh vertex
  mutable bool hullStale = false;
  bool linked = false;
  std::size_t room = 0; // points the mesh is to have room for
  tin::Mesh mesh;
  std::vector<int32_t> records; // by mesh vertex
  // Positions only: no mesh; the points in an open-addressed table of cells 0.002 wide,
  // each slot an index into `placed` (-1 empty) with a tag of its point's cell, a cell's
  // home slot near its neighbours'.
  bool positionsOnly = false;
  struct Placed {
    double x, y;
    int32_t number;
  };
  struct Slot {
    int32_t index;
    uint32_t tag;
  };
  std::vector<Placed> placed;
  std::vector<Slot> slots;
};

namespace {

constexpr double kScratchCell = 0.002;

// The cell holding (x, y): its column and row.
struct ScratchCell {
  uint64_t column, row;
  bool operator==(const ScratchCell &) const = default;
};
ScratchCell ScratchCellOf(double x, double y) {
  return {static_cast<uint64_t>(static_cast<int64_t>(std::floor(x / kScratchCell))),
          static_cast<uint64_t>(static_cast<int64_t>(std::floor(y / kScratchCell)))};
}

// The home slot of a cell: the interleaved low bits of its column and row, so that cells
// near each other have slots near each other.
std::size_t ScratchHome(const ScratchCell &c, std::size_t mask) {
  auto spread = [](uint64_t v) {
    v &= 0xFFFFFFFFull;
    v = (v | v << 16) & 0x0000FFFF0000FFFFull;
    v = (v | v << 8) & 0x00FF00FF00FF00FFull;
    v = (v | v << 4) & 0x0F0F0F0F0F0F0F0Full;
    v = (v | v << 2) & 0x3333333333333333ull;
    return (v | v << 1) & 0x5555555555555555ull;
  };
  return static_cast<std::size_t>(spread(c.column) | spread(c.row) << 1) & mask;
}

// The tag of a cell in its slots: cells of one run with other tags are passed over without
// reading their points.
uint32_t ScratchTag(const ScratchCell &c) {
  return static_cast<uint32_t>(c.column) * 0x9E3779B1u ^ static_cast<uint32_t>(c.row) * 0x85EBCA77u;
}

void PlaceInSlots(TinScratch &s, int32_t k) {
  const std::size_t mask = s.slots.size() - 1;
  const TinScratch::Placed &p = s.placed[static_cast<std::size_t>(k)];
  const ScratchCell cell = ScratchCellOf(p.x, p.y);
  std::size_t i = ScratchHome(cell, mask);
  while (s.slots[i].index >= 0)
    i = (i + 1) & mask;
  s.slots[i] = {k, ScratchTag(cell)};
}

// Room for `count` points at half the slots at most.
void GrowSlots(TinScratch &s, std::size_t count) {
  std::size_t size = s.slots.empty() ? 1024 : s.slots.size();
  while (size < 2 * count)
    size *= 2;
  if (size == s.slots.size())
    return;
  s.slots.assign(size, TinScratch::Slot{-1, 0});
  for (std::size_t k = 0; k < s.placed.size(); ++k)
    PlaceInSlots(s, static_cast<int32_t>(k));
}

// The placed point nearest (x, y) closer than 0.001, of two as near the one of lower x, then
// lower y; 0 when none. Every point of a cell the circle reaches lies in the run of filled
// slots from that cell's home.
int32_t NearestPlaced(const TinScratch &s, double x, double y) {
  if (s.slots.empty())
    return 0;
  const std::size_t mask = s.slots.size() - 1;
  int32_t nearest = 0;
  double best = 1e-6, bx = 0, by = 0;
  ScratchCell cells[4];
  uint32_t tags[4];
  std::size_t homes[4];
  int count = 0, homeCount = 0;
  for (double cx : {x - 0.001, x + 0.001})
    for (double cy : {y - 0.001, y + 0.001}) {
      const ScratchCell cell = ScratchCellOf(cx, cy);
      if (std::find(cells, cells + count, cell) != cells + count)
        continue;
      cells[count] = cell;
      tags[count++] = ScratchTag(cell);
      const std::size_t h = ScratchHome(cell, mask);
      if (std::find(homes, homes + homeCount, h) == homes + homeCount)
        homes[homeCount++] = h;
    }
  for (int c = 0; c < homeCount; ++c)
    for (std::size_t i = homes[c]; s.slots[i].index >= 0; i = (i + 1) & mask) {
      if (std::find(tags, tags + count, s.slots[i].tag) == tags + count)
        continue;
      const TinScratch::Placed &p = s.placed[static_cast<std::size_t>(s.slots[i].index)];
      const double d = (p.x - x) * (p.x - x) + (p.y - y) * (p.y - y);
      if (d < best || (nearest && d == best && (p.x < bx || (p.x == bx && p.y < by)))) {
        nearest = p.number;
        best = d;
        bx = p.x;
        by = p.y;
      }
    }
  return nearest;
}

// The reference-point words chain the scratch points from the last added back to the first.
void Rechain(const TinScratch &s) {
  int32_t previous = 0;
  for (int32_t number : s.chain) {
    if (PointBody *p = PointBodyOf(number))
      p->h.link = static_cast<uint32_t>(previous);
    previous = number;
  }
}

void DropPoint(TinScratch &s, int32_t number) {
  rec_Delete(RecordOfPoint(number));
  s.chain.erase(std::remove(s.chain.begin(), s.chain.end(), number), s.chain.end());
}

// The first triangle from the points so far: the farthest from the first point, then the
// first point clear of that line; every other point is inserted. false: not yet.
bool StartScratch(TinScratch &s) {
  const std::size_t n = s.chain.size();
  std::vector<PointBody *> p(n);
  for (std::size_t k = 0; k < n; ++k)
    p[k] = PointBodyOf(s.chain[k]);
  std::size_t b = 0;
  double best = 1e-6;
  for (std::size_t k = 1; k < n; ++k) {
    double dx = p[k]->x - p[0]->x, dy = p[k]->y - p[0]->y;
    if (dx * dx + dy * dy > best) {
      best = dx * dx + dy * dy;
      b = k;
    }
  }
  if (!b)
    return false;
  const double bx = p[b]->x - p[0]->x, by = p[b]->y - p[0]->y, base = bx * bx + by * by;
  std::size_t c = 0;
  for (std::size_t k = 1; k < n && !c; ++k) {
    if (k == b)
      continue;
    double cr = (p[k]->x - p[0]->x) * by - (p[k]->y - p[0]->y) * bx;
    double d2 = cr * cr / base;
    if (d2 > 1e-6 && base / d2 <= 1e6)
      c = k;
  }
  if (!c)
    return false;
  s.mesh = tin::Mesh();
  try {
    s.mesh.Reserve(std::max(s.room, n));
    s.records.reserve(std::max(s.room, n) + 1);
  } catch (const std::bad_alloc &) {
    // only a hint: the vectors grow as they must
  }
  s.records.assign(1, 0);
  for (std::size_t k = 0; k < n; ++k) {
    s.mesh.AddVertex(p[k]->x, p[k]->y, p[k]->z, s.chain[k]);
    s.records.push_back(RecordOfPoint(s.chain[k]));
  }
  s.mesh.TrackTouched(true);
  s.mesh.Start(1, static_cast<int32_t>(b) + 1, static_cast<int32_t>(c) + 1);
  std::vector<int32_t> rejected;
  for (std::size_t k = 1; k < n; ++k)
    if (k != b && k != c && s.mesh.Insert(static_cast<int32_t>(k) + 1) != 1)
      rejected.push_back(s.chain[k]);
  s.linked = true;
  if (!WriteTouched(s.mesh, s.records, true))
    throw std::bad_alloc();
  for (int32_t number : rejected)
    DropPoint(s, number);
  return true;
}

} // namespace

TinScratch *tin_NewScratch(int layer, int32_t firstNumber) {
  auto *s = new (std::nothrow) TinScratch;
  if (!s)
    return nullptr;
  s->layer = layer;
  s->next = firstNumber > 0 ? firstNumber : 1;
  return s;
}

int32_t tin_ScratchAddPoint(TinScratch *s, double x, double y, double z, int32_t *error) {
  int32_t dummy = 0;
  if (!error)
    error = &dummy;
  *error = 0;
  if (!s)
    return 0;
  const double xy[2] = {x, y};
  try {
    if (s->positionsOnly) {
      if (const int32_t near = NearestPlaced(*s, x, y))
        return near;
      int32_t number = s->next, e = 0;
      if (!dntype_PtPut(s->layer, 0, 1, &number, x, y, z, nullptr, &e)) {
        *error = e ? e : 1;
        return 0;
      }
      s->next = number + 1;
      if (PointBody *p = PointBodyOf(number))
        p->h.link = static_cast<uint32_t>(s->chain.empty() ? 0 : s->chain.back());
      s->chain.push_back(number);
      s->placed.push_back({x, y, number});
      if (2 * s->placed.size() > s->slots.size())
        GrowSlots(*s, s->placed.size());
      else
        PlaceInSlots(*s, static_cast<int32_t>(s->placed.size() - 1));
      return number;
    }
    // Of the points within 0.001 the nearest is given back, of two as near the one of lower
    // x, then lower y: which one depends on the positions alone.
    if (!s->linked) {
      int32_t nearest = 0;
      double best = 1e-6;
      for (int32_t number : s->chain) {
        const PointBody *p = PointBodyOf(number);
        const double d = Dist2(p, xy);
        const PointBody *q = nearest ? PointBodyOf(nearest) : nullptr;
        if (d < best || (q && d == best && (p->x < q->x || (p->x == q->x && p->y < q->y)))) {
          nearest = number;
          best = d;
        }
      }
      if (nearest)
        return nearest;
    } else {
      tin::Location loc = s->mesh.Locate(xy, -1);
      if (loc.where == tin::Where::Lost)
        return 0;
      if (const int32_t v = s->mesh.NearestWithin(xy, loc.tri, 1e-6))
        return s->mesh.Id(v);
    }
    int32_t number = s->next, e = 0;
    int32_t record = dntype_PtPut(s->layer, 0, 1, &number, x, y, z, nullptr, &e);
    if (!record) {
      *error = e ? e : 1;
      return 0;
    }
    s->next = number + 1;
    const int32_t previous = s->chain.empty() ? 0 : s->chain.back();
    s->chain.push_back(number);
    if (!s->linked) {
      if (s->chain.size() >= 3 && StartScratch(*s))
        number = std::find(s->chain.begin(), s->chain.end(), number) != s->chain.end() ? number : 0;
      Rechain(*s);
    } else {
      int32_t v = s->mesh.AddVertex(x, y, z, number);
      s->records.push_back(record);
      // The rings the insertion changed are written when they are next read (the hull
      // asked for, or the scratch freed); a failed insertion changes none.
      if (s->mesh.Insert(v) == 1) {
        if (PointBody *p = PointBodyOf(number))
          p->h.link = static_cast<uint32_t>(previous);
      } else {
        s->records.back() = 0;
        DropPoint(*s, number);
        number = 0;
      }
    }
    s->hullStale = s->linked;
    return number;
  } catch (const std::bad_alloc &) {
    *error = 1;
    return 0;
  }
}

void tin_ScratchPrefetch(const TinScratch *s, double x, double y) {
  if (!s || !s->positionsOnly || s->slots.empty() || !(std::fabs(x) < 1e12) ||
      !(std::fabs(y) < 1e12))
    return;
  // The home slots of the cells NearestPlaced reads.
  const std::size_t mask = s->slots.size() - 1;
  for (double cx : {x - 0.001, x + 0.001})
    for (double cy : {y - 0.001, y + 0.001})
      __builtin_prefetch(&s->slots[ScratchHome(ScratchCellOf(cx, cy), mask)]);
}

void tin_ScratchPositionsOnly(TinScratch *s) {
  if (s && s->chain.empty())
    s->positionsOnly = true;
}

void tin_ScratchReserve(TinScratch *s, std::size_t points) {
  if (!s)
    return;
  s->room = points;
  try {
    s->chain.reserve(points);
    if (s->positionsOnly) {
      s->placed.reserve(points);
      GrowSlots(*s, points);
    }
    if (s->linked) {
      s->mesh.Reserve(points);
      s->records.reserve(points + 1);
    }
  } catch (const std::bad_alloc &) {
    // only a hint: the vectors grow as they must
  }
}

int32_t tin_ScratchHead(const TinScratch *s) { return s && !s->chain.empty() ? s->chain.back() : 0; }
int32_t tin_ScratchCount(const TinScratch *s) { return s ? static_cast<int32_t>(s->chain.size()) : 0; }
bool tin_ScratchWriteRings(TinScratch *s) {
  if (!s || !s->linked)
    return true;
  try {
    return WriteTouched(s->mesh, s->records, true);
  } catch (const std::bad_alloc &) {
    return false;
  }
}

int32_t tin_ScratchHullPoint(TinScratch *s) {
  if (!s || !s->linked || !tin_ScratchWriteRings(s))
    return 0;
  if (s->hullStale) {
    // Down from the last hull point, which moves little between calls.
    s->hullVertex = Descend(s->mesh, s->hullVertex ? s->hullVertex : 1, -9.99e9, -9.99e9);
    s->hull = s->mesh.Id(s->hullVertex);
    s->hullStale = false;
  }
  return s->hull;
}

void tin_FreeScratch(TinScratch *s) {
  if (!s)
    return;
  tin_ScratchWriteRings(s);
  tin_DiscardScratch(s);
}

void tin_DiscardScratch(TinScratch *s) {
  if (!s)
    return;
  for (int32_t number : s->chain)
    if (PointBody *p = PointBodyOf(number))
      p->h.link = 0;
  delete s;
}
