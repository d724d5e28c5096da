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

#include "core/host.h"
#include "core/layer.h"
#include "core/points.h"
#include "core/rec.h"
#include "core/settings_groups.h"
#include "terrain/tin.h"

using namespace corvex;

namespace {

constexpr RecordFlagWord kDtmMark = flag::kBit11;
constexpr uint32_t kNumberBits = 0x3FFFFFFu;
constexpr uint32_t kHullBit = 1u << 27;
constexpr uint32_t kNoModelBit = 1u << 26;
constexpr uint32_t kBreakBit = 1u << 27;
constexpr uint32_t kCurveMarker = 1u << 26;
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

PointBody *PointBodyOf(int32_t number) {
  if (!dntype_PtExists(number))
    return nullptr;
  return PointOf(RecordOfPoint(number));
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

// Writes one ring into a point record: capacity = count, flags from the constraint bytes.
bool WriteRing(int32_t record, const std::vector<int32_t> &ring, const std::vector<uint8_t> &cons,
               const tin::Mesh &mesh, bool hull) {
  int32_t e = 0;
  RecordBody *nb = rec_Modify(record, 16, static_cast<int>(ring.size()), &e);
  if (!nb)
    return false;
  auto *p = static_cast<PointBody *>(nb);
  uint32_t *links = p->Links();
  for (std::size_t k = 0; k < ring.size(); ++k) {
    uint32_t w = static_cast<uint32_t>(mesh.Id(ring[k])) & kNumberBits;
    if (cons[k] & tin::kBreak)
      w |= kBreakBit;
    w |= static_cast<uint32_t>((cons[k] >> 1) & 3u) << 28;
    links[k] = w;
  }
  p->number = hull ? (p->number | kHullBit) : (p->number & ~kHullBit);
  p->h.link = 0;
  return true;
}

void ClearRing(int32_t record) {
  PointBody *p = PointOf(record);
  if (!p)
    return;
  int32_t e = 0;
  if (RecordBody *nb = rec_Modify(record, 16, 0, &e))
    p = static_cast<PointBody *>(nb);
  p->h.count = 0;
  p->number |= kHullBit;
  p->h.link = 0;
}

// Hilbert index of a cell on a 2^16 grid.
uint32_t Hilbert(uint32_t x, uint32_t y) {
  uint32_t d = 0;
  for (uint32_t s = 1u << 15; s > 0; s >>= 1) {
    uint32_t rx = (x & s) ? 1 : 0, ry = (y & s) ? 1 : 0;
    d += s * s * ((3 * rx) ^ ry);
    if (ry == 0) {
      if (rx == 1) {
        x = s - 1 - x;
        y = s - 1 - y;
      }
      std::swap(x, y);
    }
  }
  return d;
}

struct DtmPoint {
  int32_t record;
  int32_t number;
  double x, y, z;
};

// Near-duplicate finder over a hash grid of 0.001-cells.
class DupGrid {
public:
  explicit DupGrid(std::size_t n) { cells_.reserve(n * 2); }
  // The accepted point within squared distance 1e-6 of (x, y), else -1; adds it when none.
  int32_t FindOrAdd(const std::vector<DtmPoint> &pts, int32_t i) {
    const double x = pts[static_cast<std::size_t>(i)].x, y = pts[static_cast<std::size_t>(i)].y;
    int64_t cx = static_cast<int64_t>(std::floor(x * 1000.0)),
            cy = static_cast<int64_t>(std::floor(y * 1000.0));
    for (int64_t dx = -1; dx <= 1; ++dx)
      for (int64_t dy = -1; dy <= 1; ++dy) {
        auto it = cells_.find(Key(cx + dx, cy + dy));
        if (it == cells_.end())
          continue;
        for (int32_t j = it->second; j >= 0; j = next_[static_cast<std::size_t>(j)]) {
          const DtmPoint &q = pts[static_cast<std::size_t>(j)];
          double ddx = q.x - x, ddy = q.y - y;
          if (ddx * ddx + ddy * ddy < 1e-6)
            return j;
        }
      }
    if (next_.size() < pts.size())
      next_.resize(pts.size(), -1);
    auto [it, added] = cells_.try_emplace(Key(cx, cy), i);
    if (!added) {
      next_[static_cast<std::size_t>(i)] = it->second;
      it->second = i;
    }
    return -1;
  }

private:
  static uint64_t Key(int64_t x, int64_t y) {
    return (static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ull) ^ static_cast<uint64_t>(y);
  }
  std::unordered_map<uint64_t, int32_t> cells_;
  std::vector<int32_t> next_;
};

bool PtNear(const DtmPoint &a, const DtmPoint &b, double limit) {
  double dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy >= limit;
}

} // namespace

void dtm_CheckDtm(int layer, int32_t *count, int32_t *hullPoint, int32_t *view, int32_t *linked) {
  int32_t n = rec_HighWater();
  int perView[8] = {};
  for (int32_t r = 1; r <= n; ++r)
    if (PointBody *p = PointOf(r); p && p->h.layer == layer)
      ++perView[ViewOf(r)];
  int best = 0;
  for (int v = 1; v < 8; ++v)
    if (perView[v] > perView[best])
      best = v;
  int32_t c = 0, hull = -1;
  bool current = true;
  for (int32_t r = 1; r <= n; ++r) {
    RecordBody *b = rec_GetBody(r);
    if (!b)
      continue;
    SetMark(r, false);
    int type = b->Type();
    if ((type != POINT && type != BL && type != SET) || b->h.layer != layer || ViewOf(r) != best)
      continue;
    if (type == POINT) {
      auto *p = static_cast<PointBody *>(b);
      if (p->z < -9.99e7 || p->z == kUnset || (p->number & kNoModelBit))
        continue;
      ++c;
      p->h.link = 0;
      if (current) {
        if (p->h.count < 2)
          current = false;
        else if (hull < 0 && (p->number & kHullBit))
          hull = static_cast<int32_t>(p->number & kNumberBits);
      }
    }
    SetMark(r, true);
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
  const double hullAngle = s ? s->real1 : 160.0;
  const double hullLength = s ? s->link2 : 1000.0;
  int stride = s && s->link6 > 0 ? s->link6 : 10;
  const bool rejectsToLayer0 = s ? s->ints5[kLinkRejectsToLayer0] != 0 : true;

  std::vector<DtmPoint> pts;
  std::vector<int32_t> dtmRecords; // BL and SET records of the model
  const int32_t n = rec_HighWater();
  try {
    for (int32_t r = 1; r <= n; ++r) {
      if (!Marked(r))
        continue;
      RecordBody *b = rec_GetBody(r);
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
  // Every model point starts unlinked, as a hull point, with its reference word clear.
  for (const DtmPoint &p : pts)
    ClearRing(p.record);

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
    *error = 8;
    return 0;
  }

  int32_t linkedCount = 0, duplicates = 0, invalid = 0, invalidBreaks = 0, setChanges = 0;
  std::vector<int32_t> vertexOf(pts.size(), 0); // mesh vertex of each point, 0 none
  std::vector<int32_t> dupOf(pts.size(), -1);
  tin::Mesh mesh;
  bool stopped = false;
  try {
    mesh.Reserve(pts.size());
    // Stride order decides which of two near points stays.
    std::vector<int32_t> order;
    order.reserve(pts.size());
    for (int32_t i = 0; i < m; ++i)
      order.push_back(i);
    // Records s, s + stride, ... for s = 1..stride (the points are in record order).
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
      return (pts[static_cast<std::size_t>(a)].record - 1) % stride <
             (pts[static_cast<std::size_t>(b)].record - 1) % stride;
    });
    DupGrid grid(pts.size());
    for (int32_t i : {ia, ib, ic})
      grid.FindOrAdd(pts, i);
    std::vector<int32_t> accepted;
    accepted.reserve(pts.size());
    for (int32_t i : order) {
      if (i == ia || i == ib || i == ic)
        continue;
      int32_t j = grid.FindOrAdd(pts, i);
      if (j >= 0)
        dupOf[static_cast<std::size_t>(i)] = j;
      else
        accepted.push_back(i);
    }
    for (int32_t i : {ia, ib, ic}) {
      const DtmPoint &p = pts[static_cast<std::size_t>(i)];
      vertexOf[static_cast<std::size_t>(i)] = mesh.AddVertex(p.x, p.y, p.z, p.number);
    }
    mesh.Start(vertexOf[static_cast<std::size_t>(ia)], vertexOf[static_cast<std::size_t>(ib)],
               vertexOf[static_cast<std::size_t>(ic)]);
    linkedCount = 3;
    // Spatial insertion order: a Hilbert curve over the points' box.
    double x0 = pts[0].x, x1 = x0, y0 = pts[0].y, y1 = y0;
    for (const DtmPoint &p : pts) {
      x0 = std::min(x0, p.x);
      x1 = std::max(x1, p.x);
      y0 = std::min(y0, p.y);
      y1 = std::max(y1, p.y);
    }
    double sx = x1 > x0 ? 65535.0 / (x1 - x0) : 0, sy = y1 > y0 ? 65535.0 / (y1 - y0) : 0;
    std::vector<std::pair<uint32_t, int32_t>> keyed;
    keyed.reserve(accepted.size());
    for (int32_t i : accepted) {
      const DtmPoint &p = pts[static_cast<std::size_t>(i)];
      keyed.emplace_back(Hilbert(static_cast<uint32_t>((p.x - x0) * sx), static_cast<uint32_t>((p.y - y0) * sy)), i);
    }
    std::sort(keyed.begin(), keyed.end());
    const int32_t total = m;
    for (const auto &[key, i] : keyed) {
      const DtmPoint &p = pts[static_cast<std::size_t>(i)];
      int32_t v = mesh.AddVertex(p.x, p.y, p.z, p.number);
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
    // Breaklines, then sets with their smooth kind.
    if (!stopped) {
      std::unordered_map<int32_t, int32_t> vertexOfNumber;
      vertexOfNumber.reserve(pts.size() * 2);
      for (int32_t i = 0; i < m; ++i)
        if (vertexOf[static_cast<std::size_t>(i)])
          vertexOfNumber[pts[static_cast<std::size_t>(i)].number] = vertexOf[static_cast<std::size_t>(i)];
      // Duplicates that keep the mark make sets name the point they duplicate.
      std::unordered_map<int32_t, int32_t> keptOf;
      for (int32_t i = 0; i < m; ++i) {
        int32_t j = dupOf[static_cast<std::size_t>(i)];
        if (j >= 0 && std::fabs(pts[static_cast<std::size_t>(i)].z - pts[static_cast<std::size_t>(j)].z) < 0.001)
          keptOf[pts[static_cast<std::size_t>(i)].number] = pts[static_cast<std::size_t>(j)].number;
      }
      for (int32_t r : dtmRecords) {
        RecordBody *b = rec_GetBody(r);
        if (b->Type() != SET || keptOf.empty())
          continue;
        uint32_t *el = static_cast<SetBody *>(b)->Elements();
        for (int k = 0; k < b->h.count; ++k) {
          auto it = keptOf.find(static_cast<int32_t>(el[k] & ~kCurveMarker));
          if (it == keptOf.end())
            continue;
          el[k] = (el[k] & kCurveMarker) | static_cast<uint32_t>(it->second);
          ++setChanges;
        }
      }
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
            auto va = vertexOfNumber.find(dntype_GetNodePt(r, k));
            auto vb = vertexOfNumber.find(dntype_GetNodePt(r, k + 1));
            if (va == vertexOfNumber.end() || vb == vertexOfNumber.end() || va->second == vb->second)
              continue;
            if (!mesh.Force(va->second, vb->second, c))
              ++invalidBreaks;
          }
        }
      // Hull trimming, all the way to a closed ring of break links when there is one.
      int32_t start = 0;
      double best = 0;
      for (int32_t v = 1; v < mesh.VertexCount(); ++v) {
        if (!mesh.IsHull(v))
          continue;
        double d = mesh.Xy(v)[0] + mesh.Xy(v)[1];
        if (!start || d < best) {
          start = v;
          best = d;
        }
      }
      mesh.Trim(hullAngle, hullLength, start && mesh.BreakBoundary(start));
    }
    // Write every ring once.
    std::vector<int32_t> ring;
    std::vector<uint8_t> cons;
    bool failed = false;
    for (int32_t i = 0; i < m && !failed; ++i) {
      int32_t v = vertexOf[static_cast<std::size_t>(i)];
      if (!v)
        continue;
      mesh.Ring(v, ring, cons);
      failed = !WriteRing(pts[static_cast<std::size_t>(i)].record, ring, cons, mesh, mesh.IsHull(v));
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
  // The hull point nearest the far corner.
  int32_t hullPt = -1;
  double best = 0;
  for (int32_t i = 0; i < m; ++i) {
    int32_t v = vertexOf[static_cast<std::size_t>(i)];
    if (!v || !mesh.IsHull(v))
      continue;
    double d = std::hypot(pts[static_cast<std::size_t>(i)].x + 9.99e9, pts[static_cast<std::size_t>(i)].y + 9.99e9);
    if (hullPt < 0 || d < best) {
      hullPt = pts[static_cast<std::size_t>(i)].number;
      best = d;
    }
  }
  *hullPoint = hullPt;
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
