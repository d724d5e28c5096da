// Design DTM: the slopes of a design model's hull edges projected outward until they meet
// the ground, with a slope line at every hull vertex and the daylight (catch) line traced
// over the ground between them.
#include "terrain/design.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/file/dn_db.h"
#include "core/records/layer.h"
#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/records/sets.h"
#include "core/runtime/host.h"
#include "core/runtime/settings.h"
#include "core/runtime/settings_groups.h"
#include "core/records/views.h"
#include "drafting/wendrel_plot.h"
#include "fenlow.h"
#include "terrain/dtm.h"
#include "terrain/module_blocks.h"
#include "terrain/point_table.h"

using namespace corvex;

namespace {

constexpr const char *kModule = "design";
constexpr double kPi = 3.14159265358979323846;
constexpr double kFar = 10000000.0;
constexpr double kUnset = -9.99e29;
constexpr std::size_t kDaylightLimit = 3900;

struct Xyz {
  double x = 0, y = 0, z = 0;
};

Xyz operator-(const Xyz &a, const Xyz &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Xyz operator+(const Xyz &a, const Xyz &b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Xyz operator*(double k, const Xyz &a) { return {k * a.x, k * a.y, k * a.z}; }
Xyz CrossP(const Xyz &a, const Xyz &b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Norm(const Xyz &a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }

Xyz PointXyz(int32_t number) {
  Xyz p;
  dntype_PtGetXyz(number, &p.x, &p.y, &p.z);
  return p;
}

// > 0 when c lies left of a -> b in plan.
double Side(const Xyz &a, const Xyz &b, const Xyz &c) {
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

int32_t Fail(int32_t code) {
  HOST_REPORT(&code, nullptr);
  return code;
}

// The surface elevation of the model reached from *start at (x, y); kUnset outside.
double SurfaceAt(double x, double y, int32_t *start, bool *inside = nullptr) {
  const double xy[2] = {x, y};
  int32_t b = 0, c = 0, d = 0, in = 0;
  double z = kUnset;
  dtm_LocatePoint(xy, start, &b, &c, &d, &in, &z);
  if (inside)
    *inside = in != 0;
  return in ? z : kUnset;
}

// A hull edge's slopes: the rise over one unit outward for cut (0) and fill (1).
struct EdgeSlopes {
  double rise[2] = {1, -1};
  double angle[2] = {45, 135};
};

// The slope data of a set (its own or the project's defaults), in degrees, with the codes.
void SetSlopeData(int32_t set, double angle[2], int code[2]) {
  RecordBody *b = rec_GetBody(set);
  if (b && b->Type() == SET) {
    auto *s = static_cast<SetBody *>(b);
    if (uint32_t k = field::kSetPlace.Get(s->h.presence)) {
      const unsigned char *bytes = s->SlotBytes(k);
      float f[2];
      std::memcpy(f, bytes, sizeof f);
      angle[0] = f[0];
      angle[1] = f[1];
      code[0] = bytes[8];
      code[1] = bytes[9];
      return;
    }
  }
  const DesignSlopeGroup &d = dn_db_Main()->groups.designSlope;
  angle[0] = d.reals[0];
  angle[1] = d.reals[1];
  code[0] = d.bytes[0];
  code[1] = d.bytes[1];
}

// The steepness of the design model's plane one unit inside edge a -> b, as an angle from
// the vertical (90 when it cannot be found).
double DesignTriangleAngle(const Xyz &a, const Xyz &b, int32_t designStart) {
  const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
  if (len <= 0)
    return 90;
  // Inside lies right of the clockwise hull.
  const double ix = dy / len, iy = -dx / len;
  const Xyz m = 0.5 * (a + b);
  int32_t start = designStart;
  const double zi = SurfaceAt(m.x + ix, m.y + iy, &start);
  if (zi == kUnset)
    return 90;
  const double rise = m.z - zi; // outward over one unit
  return std::atan2(1.0, rise) * 180.0 / kPi;
}

// The slope plane of edge a -> b rising `rise` over one unit outward: unit normal and offset.
struct Plane {
  Xyz n;
  double d = 0;
  double Z(double x, double y) const { return n.z != 0 ? -(n.x * x + n.y * y + d) / n.z : kUnset; }
};

Xyz Outward(const Xyz &a, const Xyz &b) {
  const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
  return len > 0 ? Xyz{-dy / len, dx / len, 0} : Xyz{};
}

Plane SlopePlane(const Xyz &a, const Xyz &b, double rise) {
  const Xyz o = Outward(a, b);
  Xyz n = CrossP(b - a, Xyz{o.x, o.y, rise});
  const double len = Norm(n);
  Plane p;
  if (len > 0)
    n = (1 / len) * n;
  if (n.z < 0)
    n = -1 * n;
  p.n = n;
  p.d = -(n.x * a.x + n.y * a.y + n.z * a.z);
  return p;
}

// The first place where the 3D line from -> to meets the ground; false when none.
bool GroundHit(const Xyz &from, const Xyz &to, int32_t *groundStart, Xyz *hit, int32_t *error) {
  const double a[3] = {from.x, from.y, from.z}, b[3] = {to.x, to.y, to.z};
  int32_t n = 0, head = 0;
  dtm_SliceLine(2, 1, 1, 0.0, 8000000, -1, 1, "", groundStart, a, b, nullptr, &n, &head, error);
  // The chain runs from the last point back: the first one is at its tail.
  int32_t first = 0;
  const int32_t limit = n;
  for (int32_t p = head, k = 0; p != 0 && k < limit; ++k) {
    const int32_t number = p == INT32_MIN ? 0 : std::abs(p);
    if (!number)
      break;
    first = number;
    p = static_cast<int32_t>(dntype_PtGetFlags(number));
  }
  if (first)
    *hit = PointXyz(first);
  dtm_FreeSlicePts(head);
  return first != 0 && !*error;
}

// The section points of a slice chain in line order.
std::vector<Xyz> ChainPoints(int32_t head, int32_t count) {
  std::vector<Xyz> out;
  for (int32_t p = head, k = 0; p != 0 && k < count; ++k) {
    const int32_t number = p == INT32_MIN ? 0 : std::abs(p);
    if (!number)
      break;
    out.push_back(PointXyz(number));
    p = static_cast<int32_t>(dntype_PtGetFlags(number));
  }
  std::reverse(out.begin(), out.end());
  return out;
}

class DesignRun {
public:
  DesignRun(int ground, int design, int smooth) : ground_(ground), design_(design), smooth_(smooth & 3) {
    layer_GetName(design, name_);
    if (const LayerTable *t = layer_Table(); t && design >= 0 && design < static_cast<int>(t->entries.size())) {
      colour_ = t->entries[static_cast<std::size_t>(design)].colour;
      linetype_ = t->entries[static_cast<std::size_t>(design)].linetype;
    }
  }

  int32_t Run(int32_t *lastSet, int32_t *count);

private:
  int ground_, design_, smooth_;
  char name_[17] = {};
  uint8_t colour_ = 0, linetype_ = 0;
  int32_t groundStart_ = 0, designHull_ = 0;
  std::vector<int32_t> hull_;        // clockwise, without the closing repeat
  std::vector<EdgeSlopes> slopes_;   // of edge i: hull_[i] -> hull_[i + 1]
  std::vector<int32_t> daylight_;    // the daylight point of each hull vertex
  std::vector<int32_t> line_;        // the daylight set being built
  int32_t lastSet_ = 0;

  std::vector<int32_t> DesignSets() const {
    std::vector<int32_t> sets;
    for (int32_t r = 1; r <= rec_HighWater(); ++r)
      if (RecordBody *b = rec_GetBody(r); b && b->Type() == SET && b->h.layer == design_ &&
                                          !(rec_GetFlags(r) & flag::kDeleted))
        sets.push_back(r);
    return sets;
  }
  void ClearReferences() const {
    for (int32_t r = 1; r <= rec_HighWater(); ++r)
      if (RecordBody *b = rec_GetBody(r); b && b->Type() == POINT && b->h.layer == design_)
        static_cast<PointBody *>(b)->h.link = 0;
  }
  int32_t NewPoint(const Xyz &p, int32_t *error) {
    int32_t number = 1;
    int32_t r = dntype_PtPut(design_, 0, 1, &number, p.x, p.y, p.z, name_, error);
    if (!r)
      return 0;
    rec_GetBody(r)->h.colour = colour_;
    return number;
  }
  int32_t NewSet(std::vector<int32_t> pts, int32_t *error) {
    int32_t r = dntype_NewSetRec(design_, static_cast<int>(pts.size()), pts.data(), error);
    if (!r)
      return 0;
    RecordBody *b = rec_GetBody(r);
    b->h.colour = colour_;
    b->h.linetype = linetype_;
    field::kSetDesign.Set(b->h.presence, static_cast<uint32_t>(smooth_));
    dntype_PutRecName(r, 16, name_);
    return r;
  }
  // Appends a daylight point; a set holding the limit is written and a new one goes on from
  // its last point.
  bool Append(int32_t point, int32_t *error) {
    if (!line_.empty() && line_.back() == point)
      return true;
    line_.push_back(point);
    if (line_.size() < kDaylightLimit)
      return true;
    return Flush(error);
  }
  bool Flush(int32_t *error) {
    if (line_.size() >= 2) {
      lastSet_ = NewSet(line_, error);
      if (!lastSet_)
        return false;
    }
    const int32_t last = line_.empty() ? 0 : line_.back();
    line_.clear();
    if (last)
      line_.push_back(last);
    return true;
  }
  int32_t Prepare();
  int32_t ChordArcs(int32_t set);
  int32_t ReadSlopes();
  int32_t VertexDaylight(std::size_t i, int32_t *error);
  int32_t TraceEdge(std::size_t i, int32_t *error);
  Xyz Vertex(std::size_t i) const { return PointXyz(hull_[i % hull_.size()]); }
  // Cut (0) where the design lies at or below the ground, else fill (1).
  int SideAt(const Xyz &p) {
    const double g = SurfaceAt(p.x, p.y, &groundStart_);
    return g != kUnset && p.z > g ? 1 : 0;
  }
};

// The slope data of set `from` copied to set `to` (nothing when `from` has none).
bool CopySlopes(int32_t from, int32_t to, int32_t *error) {
  auto *s = static_cast<SetBody *>(rec_GetBody(from));
  const uint32_t k = field::kSetPlace.Get(s->h.presence);
  if (!k)
    return true;
  unsigned char bytes[10];
  std::memcpy(bytes, s->SlotBytes(k), sizeof bytes);
  if (!field::kSetPlace.Get(rec_GetBody(to)->h.presence) && !rec_Modify(to, 1 | 16, 0, error))
    return false;
  auto *t = static_cast<SetBody *>(rec_GetBody(to));
  std::memcpy(t->SlotBytes(field::kSetPlace.Get(t->h.presence)), bytes, sizeof bytes);
  return true;
}

// Step 1: the arcs of design set `set` as chord points on the design layer (elevations
// stepping evenly by index between the arc's ends, select flag 1), each in a new set from
// the arc's start to its end with the set's slope data.
int32_t DesignRun::ChordArcs(int32_t set) {
  const ProjectSettings *settings = settings_Get();
  const double chords = settings ? settings->display.arcChords : 0;
  for (int i = 1; i < dntype_SetCount(set); ++i) {
    int curvePos = 0, endPos = 0, side = 0;
    if (!dntype_GetSetArcSpan(set, i, &curvePos, &endPos) || !curvePos)
      continue;
    double a[3], c[3], e[3];
    if (!dntype_GetSetArcPoints(set, i, &side, a, c, e))
      continue;
    const bool longArc = curvePos + 1 < endPos; // a centre given twice
    std::vector<double> xs(103), ys(103);
    int direction = 0, count = 0;
    double radius = 0, delta = 0, length = 0;
    GEO_ComputeArc(longArc ? 1 : 0, chords, 100, &a[0], &a[1], &c[0], &c[1], &e[0], &e[1],
                   &direction, &radius, &delta, &length, xs.data(), ys.data(), &count);
    if (count < 2)
      continue;
    auto *st = static_cast<SetBody *>(rec_GetBody(set));
    std::vector<int32_t> pts{dntype_SetElemValue(st->Elements()[i - 1])};
    int32_t error = 0;
    for (int k = 2; k < count; ++k) {
      const double z = a[2] + (e[2] - a[2]) * (k - 1) / (count - 1);
      const int32_t p = NewPoint({xs[static_cast<std::size_t>(k)], ys[static_cast<std::size_t>(k)], z}, &error);
      if (!p)
        return Fail(error ? error : 1);
      if (int32_t *entry = rec_PointEntry(p))
        rec_SetFlags(*entry, static_cast<RecordFlagWord>(rec_GetFlags(*entry) | flag::kSelect1));
      pts.push_back(p);
    }
    st = static_cast<SetBody *>(rec_GetBody(set));
    pts.push_back(dntype_SetElemValue(st->Elements()[endPos - 1]));
    const int32_t r = NewSet(pts, &error);
    if (!r || !CopySlopes(set, r, &error))
      return Fail(error ? error : 1);
    i = endPos - 1;
  }
  return 0;
}

// Steps 1 to 4: the design sets' arcs and kinds, both models linked, the hull edges' sets.
int32_t DesignRun::Prepare() {
  for (int32_t r : DesignSets()) {
    field::kSetDesign.Set(rec_GetBody(r)->h.presence, static_cast<uint32_t>(smooth_));
    if (int32_t code = ChordArcs(r))
      return code;
  }
  LinkGroup &link = settings_Groups()->link;
  for (int layer : {ground_, design_}) {
    link.relink = 1;
    int32_t hull = 0, error = 0;
    dtm_DtmLink(layer, &hull, &error);
    if (error)
      return Fail(error);
    (layer == ground_ ? groundStart_ : designHull_) = hull;
  }
  // The hull in order.
  const terrain::PointTable pts;
  for (int32_t v = designHull_, guard = 0; guard <= rec_HighWater(); ++guard) {
    terrain::RingView r = terrain::RingOf(pts.Body(v));
    if (!r.hull || r.count < 2)
      return Fail(-36);
    hull_.push_back(v);
    v = terrain::LinkPt(r, 0);
    if (v == designHull_)
      break;
  }
  ClearReferences();
  // Each hull edge that is a segment of a design set: the set in its first point's word.
  for (int32_t set : DesignSets()) {
    const int n = dntype_SetCount(set);
    int32_t previous = 0;
    for (int k = 0; k < n; ++k) {
      const int32_t value = dntype_SetElemValue(static_cast<SetBody *>(rec_GetBody(set))->Elements()[k]);
      if (value < 0)
        continue; // an arc's centre
      const int32_t p = value;
      if (!dntype_PtExists(p) || dntype_PtGetLayer(p) != design_ || dntype_PtLinkCount(p) < 1) {
        host_MessageInt(180, p);
        return Fail(-18);
      }
      if (previous) {
        for (auto [a, b] : {std::pair{previous, p}, std::pair{p, previous}}) {
          terrain::RingView r = terrain::RingOf(pts.Body(a));
          if (r.hull && r.count >= 2 && terrain::LinkPt(r, 0) == b)
            pts.Body(a)->h.link = static_cast<uint32_t>(set);
        }
      }
      previous = p;
    }
  }
  for (std::size_t i = 0; i < hull_.size(); ++i) {
    const int32_t v = hull_[i];
    if (static_cast<int32_t>(pts.Body(v)->h.link) < 1) {
      host_MessageInt(136, v);
      host_MessageInt(236, hull_[(i + 1) % hull_.size()]);
      return Fail(-36);
    }
    const Xyz p = PointXyz(v);
    bool inside = false;
    SurfaceAt(p.x, p.y, &groundStart_, &inside);
    if (!inside)
      return Fail(15);
  }
  return 0;
}

// The slopes of every hull edge from its set.
int32_t DesignRun::ReadSlopes() {
  const terrain::PointTable pts;
  for (std::size_t i = 0; i < hull_.size(); ++i) {
    const int32_t set = static_cast<int32_t>(pts.Body(hull_[i])->h.link);
    double angle[2];
    int code[2];
    SetSlopeData(set, angle, code);
    EdgeSlopes s;
    for (int k = 0; k < 2; ++k) {
      if (code[k] == '*' || code[k] == 'D' || code[k] == 'E')
        return Fail(20);
      const double a = code[k] == 'X' ? DesignTriangleAngle(Vertex(i), Vertex(i + 1), designHull_)
                                      : angle[k];
      s.angle[k] = design_NormaliseSlope(a);
      s.rise[k] = design_Rise(s.angle[k]);
    }
    slopes_.push_back(s);
  }
  return 0;
}

// Step 5: the slope line and daylight point at hull vertex i.
int32_t DesignRun::VertexDaylight(std::size_t i, int32_t *error) {
  const std::size_t n = hull_.size();
  const std::size_t ip = (i + n - 1) % n;
  const Xyz P = Vertex(ip), V = Vertex(i), N = Vertex(i + 1);
  const int side = SideAt(V);
  const double r1 = slopes_[ip].rise[side], r2 = slopes_[i].rise[side];
  const Plane p1 = SlopePlane(P, V, r1), p2 = SlopePlane(V, N, r2);
  const Xyz o1 = Outward(P, V), o2 = Outward(V, N);
  Xyz dir = CrossP(p1.n, p2.n);
  Xyz far;
  if (Norm(dir) < 0.0001) {
    const Xyz a = V + kFar * o1, b = V + kFar * o2;
    far = 0.5 * (a + b);
    far.z = p1.Z(far.x, far.y);
  } else {
    dir = (1 / Norm(dir)) * dir;
    far = V + kFar * dir;
    const bool in1 = Side(P, V, far) < 0, in2 = Side(V, N, far) < 0;
    const bool rise = r1 > 0 && r2 > 0, fall = r1 < 0 && r2 < 0;
    if ((in1 && in2) || (in1 != in2 && ((rise && dir.z < 0) || (fall && dir.z > 0)))) {
      dir = -1 * dir;
      far = V + kFar * dir;
    }
  }
  Xyz hit;
  bool found = GroundHit(V, far, &groundStart_, &hit, error);
  if (!found && !*error) {
    const double mean = 0.5 * (slopes_[ip].angle[side] + slopes_[i].angle[side]) * kPi / 180.0;
    far.z = V.z + kFar * std::cos(mean);
    found = GroundHit(V, far, &groundStart_, &hit, error);
  }
  if (*error)
    return *error;
  if (!found) {
    host_MessageInt(134, hull_[i]);
    return -34;
  }
  int32_t point = 0;
  if ((hit.x - V.x) * (hit.x - V.x) + (hit.y - V.y) * (hit.y - V.y) < 1e-6) {
    if (std::fabs(hit.z - V.z) < 0.0001) {
      point = hull_[i];
    } else {
      Xyz out = o1 + o2;
      const double len = std::hypot(out.x, out.y);
      if (len > 0)
        hit = hit + (0.00101 / len) * Xyz{out.x, out.y, 0};
    }
  }
  if (!point) {
    point = NewPoint(hit, error);
    if (!point)
      return *error ? *error : 1;
    if (!NewSet({hull_[i], point}, error))
      return *error ? *error : 1;
  }
  daylight_.push_back(point);
  return 0;
}

// Step 6: the daylight line from vertex i's daylight point to vertex i + 1's.
int32_t DesignRun::TraceEdge(std::size_t i, int32_t *error) {
  const Xyz V = Vertex(i), N = Vertex(i + 1);
  // The cut/fill changes along the edge.
  std::vector<Xyz> changes;
  {
    const double a[3] = {V.x, V.y, V.z}, b[3] = {N.x, N.y, N.z};
    int32_t count = 0, head = 0;
    dtm_SliceLine(2, 0, 1, 0.001, 8000000, -1, 1, "", &groundStart_, a, b, nullptr, &count, &head, error);
    changes = ChainPoints(head, count);
    dtm_FreeSlicePts(head);
    if (*error)
      return *error;
  }
  std::vector<Xyz> ends = changes;
  const int32_t endPoint = daylight_[(i + 1) % daylight_.size()];
  ends.push_back(PointXyz(endPoint));
  Xyz from = PointXyz(daylight_[i]), pieceStart = V;
  SliceState *st = dtm_SliceState();
  for (std::size_t k = 0; k < ends.size(); ++k) {
    const bool last = k + 1 == ends.size();
    const Xyz pieceEnd = last ? N : ends[k];
    const int side = SideAt(0.5 * (pieceStart + pieceEnd));
    const Plane plane = SlopePlane(V, N, slopes_[i].rise[side]);
    const Xyz to = ends[k];
    if (st) {
      st->plane[0] = plane.n.x;
      st->plane[1] = plane.n.y;
      st->plane[2] = plane.n.z;
      st->plane[3] = plane.d;
      const double a[3] = {from.x, from.y, from.z}, b[3] = {to.x, to.y, to.z};
      int32_t count = 0, head = 0;
      dtm_SliceLine(3, 0, 1, 0.001, 8000000, -1, 1, "", &groundStart_, a, b, nullptr, &count, &head, error);
      const std::vector<Xyz> trace = ChainPoints(head, count);
      dtm_FreeSlicePts(head);
      if (*error)
        return *error;
      for (const Xyz &q : trace) {
        auto near = [&](const Xyz &e) { return std::fabs(q.x - e.x) < 0.001 && std::fabs(q.y - e.y) < 0.001; };
        if (near(from) || near(to))
          continue;
        const int32_t p = NewPoint(q, error);
        if (!p || !Append(p, error))
          return *error ? *error : 1;
      }
    }
    const int32_t p = last ? endPoint : NewPoint(to, error);
    if (!p || !Append(p, error))
      return *error ? *error : 1;
    from = to;
    pieceStart = pieceEnd;
  }
  return 0;
}

int32_t DesignRun::Run(int32_t *lastSet, int32_t *count) {
  int32_t code = Prepare();
  if (!code)
    code = ReadSlopes();
  int32_t error = 0;
  for (std::size_t i = 0; !code && i < hull_.size(); ++i) {
    code = VertexDaylight(i, &error);
    if (code)
      code = Fail(code);
  }
  if (!code && !daylight_.empty()) {
    line_.push_back(daylight_[0]);
    for (std::size_t i = 0; !code && i < hull_.size(); ++i)
      if ((code = TraceEdge(i, &error)) != 0)
        code = Fail(code);
    if (!code && !Flush(&error))
      code = Fail(error ? error : 1);
  }
  ClearReferences();
  *lastSet = lastSet_;
  *count = static_cast<int32_t>(daylight_.size());
  return code;
}

} // namespace

double design_NormaliseSlope(double degrees) {
  double a = std::fmod(degrees, 360.0);
  if (a < 0)
    a += 360.0;
  if (a < 0.0001 || a > 359.9999)
    return 0.0001;
  if (std::fabs(a - 180.0) < 0.0001)
    return 179.9999;
  return a;
}

double design_Rise(double degrees) {
  double t = std::tan(degrees * kPi / 180.0);
  if (std::fabs(t) < 1e-29)
    t = t < 0 ? -1e-29 : 1e-29;
  return 1.0 / t;
}

int32_t dtm_DesignDtm(int view, int groundLayer, int designLayer, int smooth, int32_t *lastSet,
                      int32_t *count) {
  int32_t dummySet = 0, dummyCount = 0;
  lastSet = lastSet ? lastSet : &dummySet;
  count = count ? count : &dummyCount;
  *lastSet = 0;
  *count = 0;
  view_SetCurrent(view);
  DesignRun run(groundLayer, designLayer, smooth);
  return run.Run(lastSet, count);
}
