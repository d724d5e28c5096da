// Contours over the terrain model: the elevation chain, tracing each level across the
// triangles from the chain, smoothing, depressions, labels along the contours and at picks.
#include "terrain/dtm_contour.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <span>

#include "core/records/dntype_text.h"
#include "core/records/layer.h"
#include "core/records/plines.h"
#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/records/rec_body.h"
#include "core/records/style.h"
#include "core/runtime/host.h"
#include "core/runtime/settings_groups.h"
#include "core/records/fonts.h"
#include "drafting/text.h"
#include "core/records/views.h"
#include "edit/polyrec.h"
#include "terrain/dtm.h"
#include "terrain/point_table.h"
#include "terrain/tin.h"

using namespace corvex;

namespace {

constexpr double kLevelTolerance = 1e-8; // vertices this close to a level count as below it
constexpr double kFilterTolerance = 0.001;
constexpr double kPi = 3.14159265358979323846;
constexpr uint32_t kBreakLink = 1u << 27;
constexpr int kKindInvisible = 3;

// The contour settings as contouring reads them.
struct Settings {
  double interval = 0, spacing = 0, minimumLength = 0;
  int majorEvery = 0, labelEvery = 0, smoothing = 0, labels = 0, gap = 0, endLabels = 0;
  int crowded = 0, levelKind = 0, deleteOld = 0, depressions = 0, negate = 0, leader = 0;
  int depressionLinetype = 0;
  char style[14] = {};
  double margin = 0; // the text margin factor
};

Settings ReadSettings() {
  Settings s;
  const SubsystemSettings *groups = settings_Groups();
  if (!groups)
    return s;
  const ContourGroup &g = groups->contour;
  s.interval = g.reals[ContourGroup::kInterval];
  s.spacing = g.reals[ContourGroup::kLabelSpacing];
  s.minimumLength = g.reals[ContourGroup::kMinimumLength];
  s.majorEvery = g.ints[ContourGroup::kMajorEvery];
  s.labelEvery = g.ints[ContourGroup::kLabelEvery];
  s.smoothing = g.ints[ContourGroup::kSmoothing];
  s.labels = g.ints[ContourGroup::kLabels];
  s.gap = g.ints[ContourGroup::kGap];
  s.endLabels = g.ints[ContourGroup::kEndLabels];
  s.crowded = g.ints[ContourGroup::kCrowded];
  s.levelKind = g.ints[ContourGroup::kLevelKind];
  s.deleteOld = g.ints[ContourGroup::kDeleteOld];
  s.depressions = g.ints[ContourGroup::kDepressions];
  s.negate = g.texts[ContourGroup::kNegateByte];
  s.leader = g.c15;
  s.depressionLinetype = g.c16;
  std::memcpy(s.style, g.texts + ContourGroup::kStyleAt, 13);
  s.margin = groups->draft.gapFactor;
  return s;
}

// ---- Label style and boxes

struct LabelStyle {
  bool on = false;
  int font = 0, kind = 0;
  double height = 0, widthRatio = 0, slant = 0, margin = 0;
};

// 0 with the style (off when the style does not exist), -1 when its font does not load.
int LoadStyle(const Settings &s, int view, bool labelsWanted, LabelStyle *out) {
  *out = LabelStyle{};
  int index = style_Find(s.style);
  if (index < 0 || !labelsWanted)
    return 0;
  char name[kStyleNameLen + 1] = {};
  int font = 0, user = 0, kind = 0, h = 0, v = 0;
  double height = 0, ratio = 0, slant = 0;
  style_Get(index, name, &font, &user, &height, &ratio, &slant, &kind, &h, &v);
  if (text_SelectFont(font) != 0)
    return -1;
  out->on = true;
  out->font = font;
  out->kind = kind;
  out->height = dntype_ViewTextHeight(height, view);
  out->widthRatio = ratio;
  out->slant = slant;
  out->margin = 2 * out->height * s.margin;
  return 0;
}

struct Box {
  double cx = 0, cy = 0, dx = 1, dy = 0, width = 0, height = 0;
  bool Inside(double x, double y, double *u, double *v) const {
    *u = (x - cx) * dx + (y - cy) * dy;
    *v = -(x - cx) * dy + (y - cy) * dx;
    return std::fabs(*u) <= width / 2 && std::fabs(*v) <= height / 2;
  }
};

double TextWidth(const LabelStyle &st, const std::string &text) {
  int lines = 0;
  return font_StrWidth(text.c_str(), st.font, 0, st.height, &lines) * st.widthRatio;
}

// The text record of a label centred on the box; 0 with *error set when it cannot be made.
int32_t PutLabel(const LabelStyle &st, const Settings &s, int layer, const std::string &text,
                 const Box &b, double z, int32_t *error) {
  char buffer[64] = {};
  std::snprintf(buffer, sizeof buffer, "%s", text.c_str());
  const double angle = std::atan2(b.dy, b.dx) * 180.0 / kPi;
  int32_t e = 0;
  int32_t r = dntype_NewTextRec(layer, st.font, 1, 1, st.kind, b.cx, b.cy, z, st.height, angle,
                                st.widthRatio, st.slant, buffer, &e);
  if (r && s.leader)
    dntype_SetTextLeader(r, s.leader, 0, 0, 0, 0, 0, 0, 0, 0, &e);
  if (!r || e) {
    *error = e ? e : 2;
    return 0;
  }
  return r;
}

// A closed box outline, to cut a gap.
bool BoxWendrel(const Box &b, Wendrel *w) {
  WDRL_InitializeWendrel(w);
  const double a = b.width / 2, h = b.height / 2;
  const double su[5] = {-1, 1, 1, -1, -1}, sv[5] = {-1, -1, 1, 1, -1};
  int e = 0;
  for (int k = 0; k < 4 && !e; ++k) {
    GEO_Point3d p{b.cx + su[k] * a * b.dx - sv[k] * h * b.dy,
                  b.cy + su[k] * a * b.dy + sv[k] * h * b.dx, 0};
    GEO_Point3d q{b.cx + su[k + 1] * a * b.dx - sv[k + 1] * h * b.dy,
                  b.cy + su[k + 1] * a * b.dy + sv[k + 1] * h * b.dx, 0};
    WDRL_AddLineSegmentWendrel(w, -1, -1, &p, &q, &e);
  }
  if (e)
    WDRL_DeleteWendrel(w);
  return e == 0;
}

// Hides the contour inside each box.
void CutGaps(const std::vector<Box> &boxes, Wendrel *w, int32_t *error) {
  for (const Box &b : boxes) {
    Wendrel box{};
    if (!BoxWendrel(b, &box)) {
      *error = 1;
      return;
    }
    int hidden = 0, e = 0;
    WendrelNode *unsupported = nullptr;
    WDRL_HideWendrel(&box, w, 1, &hidden, &unsupported, &e);
    WDRL_DeleteWendrel(&box);
    if (e) {
      *error = e;
      return;
    }
  }
}

// The contour as a plan polyline, curved segments as chords; start[k]: where node k's segment
// begins in it.
struct Polyline {
  std::vector<GEO_Point> p;
  std::vector<std::size_t> start;
  bool closed = false;
};

constexpr int kSplineChords = 8;

Polyline Linearised(const Wendrel &w) {
  Polyline out;
  for (const WendrelNode *n = w.first; n; n = n->next) {
    out.start.push_back(out.p.size());
    if (n == w.last) {
      out.p.push_back({n->point.x, n->point.y});
      break;
    }
    const int cls = static_cast<int>(n->flags & WDRL_FLAG_CLASS_MASK);
    if (cls == WDRL_CLASS_LINE || !n->next) {
      out.p.push_back({n->point.x, n->point.y});
      continue;
    }
    WendrelSegment s{};
    WDRL_GetSegmentWendrel(&w, n, &s);
    for (int k = 0; k < kSplineChords; ++k) {
      double t = static_cast<double>(k) / kSplineChords;
      GEO_Point q{};
      int count = 0;
      WDRL_PointsOnSegmentWendrel(&s, 1, &t, &q, &count);
      out.p.push_back(count ? q : GEO_Point{n->point.x, n->point.y});
    }
  }
  const std::size_t m = out.p.size();
  out.closed = m > 2 && std::fabs(out.p[0].x - out.p[m - 1].x) < 1e-9 &&
               std::fabs(out.p[0].y - out.p[m - 1].y) < 1e-9;
  return out;
}

// Followed from the place toward `next` (stepping by `step`), the contour leaves the box
// through a short side.
bool LeavesThroughEnd(const Polyline &pl, const Box &b, double fromX, double fromY,
                      std::ptrdiff_t next, int step) {
  const std::ptrdiff_t m = static_cast<std::ptrdiff_t>(pl.p.size());
  const std::ptrdiff_t period = pl.closed ? m - 1 : m;
  double px = fromX, py = fromY;
  for (std::ptrdiff_t guard = 0; guard <= m; ++guard) {
    if (next < 0 || next >= m) {
      if (!pl.closed)
        return false; // the contour ends inside the box
      next = ((next % period) + period) % period;
    }
    const GEO_Point q = pl.p[static_cast<std::size_t>(next)];
    double qu = 0, qv = 0, pu = 0, pv = 0;
    b.Inside(px, py, &pu, &pv);
    if (!b.Inside(q.x, q.y, &qu, &qv)) {
      const double a = b.width / 2, h = b.height / 2;
      double su = 2, sv = 2;
      if (std::fabs(qu) > a)
        su = ((qu > 0 ? a : -a) - pu) / (qu - pu);
      if (std::fabs(qv) > h)
        sv = ((qv > 0 ? h : -h) - pv) / (qv - pv);
      return su <= sv;
    }
    px = q.x;
    py = q.y;
    next += step;
  }
  return false;
}

// The steepest slope of the model's triangle under a place is gentle enough for a label box.
bool FlatEnough(double x, double y, double interval, double boxHeight, int32_t *start) {
  if (*start <= 0)
    return true;
  const double xy[2] = {x, y};
  int32_t second = 0, third = 0, duplicate = 0, inside = 0;
  double z = 0;
  dtm_LocatePoint(xy, start, &second, &third, &duplicate, &inside, &z);
  if (!inside || second <= 0 || third <= 0)
    return true;
  GEO_Point3d p[3];
  const int32_t v[3] = {*start, second, third};
  for (int k = 0; k < 3; ++k)
    dntype_PtGetXyz(v[k], &p[k].x, &p[k].y, &p[k].z);
  GEO_Plane plane{};
  GEO_TriangleToPlane(&p[0], &p[1], &p[2], &plane);
  double slope = 0, ux = 0, uy = 0;
  GEO_MaxSlopeOfPlane(&plane, &slope, &ux, &uy);
  return slope < 1e-9 || interval / slope > boxHeight;
}

// Labels along a generated contour; the boxes placed go to *boxes.
void LabelAlong(const Settings &s, const LabelStyle &st, Wendrel *w, double z, int layer,
                int32_t *locateStart, std::vector<Box> *boxes, int32_t *error) {
  const std::string text = contour::LabelText(z, s.negate != 0);
  const double boxWidth = TextWidth(st, text) + st.margin;
  const double boxHeight = st.height + st.margin;
  int e = 0;
  const double zero = 0;
  const double length = WDRL_StationPlanWendrel(w, w->curveDefinition / 100.0, &zero, &e);
  if (length <= 2 * boxWidth || !w->first)
    return;
  const Polyline pl = Linearised(*w);
  const bool closed = pl.closed;
  const double spacing = std::max(s.spacing, boxWidth);
  double next = closed ? boxWidth / 2 : s.endLabels ? spacing : boxWidth;
  double last = closed ? length - boxWidth / 2 : length - next;
  bool any = false;
  std::size_t k = 0;
  for (WendrelNode *n = w->first; n && n != w->last && !*error; n = n->next, ++k) {
    const double segment = n->next->station - n->station;
    const double middle = n->station + segment / 2;
    if (!(n->flags & WDRL_FLAG_VISIBLE)) {
      next += segment;
      continue;
    }
    if (middle < next || middle > last)
      continue;
    const double half = 0.5;
    GEO_Point3d at{};
    double tx = 0, ty = 0;
    if (!WDRL_PointOnWendrel(w, n, &half, &at, &tx, &ty))
      continue;
    Box b{at.x, at.y, tx, ty, boxWidth, boxHeight};
    bool taken = segment > boxWidth;
    if (!taken) {
      const bool curved = (n->flags & WDRL_FLAG_CLASS_MASK) != WDRL_CLASS_LINE;
      const auto first = static_cast<std::ptrdiff_t>(pl.start[k]);
      const std::ptrdiff_t forward = curved ? first + kSplineChords / 2 + 1 : first + 1;
      const std::ptrdiff_t backward = curved ? first + kSplineChords / 2 - 1 : first;
      taken = LeavesThroughEnd(pl, b, at.x, at.y, forward, 1) &&
              LeavesThroughEnd(pl, b, at.x, at.y, backward, -1);
    }
    if (taken && !s.crowded)
      taken = FlatEnough(at.x, at.y, s.interval, boxHeight, locateStart);
    if (!taken)
      continue;
    if (!PutLabel(st, s, layer, text, b, z, error))
      return;
    boxes->push_back(b);
    next = middle + spacing;
    if (closed && !any)
      last = std::min(last, middle + length - spacing);
    any = true;
  }
  if (closed || !s.endLabels || *error || pl.p.size() < 2)
    return;
  // End labels, half a box beyond each end along the end segment.
  auto endLabel = [&](const WendrelNode *endNode, GEO_Point from, GEO_Point to, bool atStart) {
    if (!(endNode->flags & WDRL_FLAG_VISIBLE))
      return;
    double dx = to.x - from.x, dy = to.y - from.y, d = std::hypot(dx, dy);
    if (d < 1e-12)
      return;
    dx /= d;
    dy /= d;
    const GEO_Point e0 = atStart ? from : to;
    const double sign = atStart ? -1 : 1;
    Box b{e0.x + sign * dx * boxWidth / 2, e0.y + sign * dy * boxWidth / 2, dx, dy, boxWidth,
          boxHeight};
    PutLabel(st, s, layer, text, b, z, error);
  };
  const std::size_t m = pl.p.size();
  endLabel(w->first, pl.p[0], pl.p[1], true);
  if (!*error && w->last->prev)
    endLabel(w->last->prev, pl.p[m - 2], pl.p[m - 1], false);
}

// ---- The model as flat arrays in chain order

// An elevation as a key whose unsigned order is the order of the elevations (-0 as 0).
inline uint64_t ElevationKey(double z) {
  const auto bits = std::bit_cast<uint64_t>(z + 0.0);
  return (bits >> 63) ? ~bits : bits | (uint64_t{1} << 63);
}

// Positions sorted by elevation, stably (equal ones keep their order), with the elevations
// in that order written to `sorted`: a counting sort into buckets of equal elevation range,
// two positions to a bucket on average, then each bucket sorted by itself.
tin::BigVector<uint32_t> ChainPositions(std::span<const double> z, std::span<double> sorted) {
  const std::size_t n = z.size();
  double lo = 0, hi = 0;
  bool any = false;
  for (const double e : z) {
    if (e != e)
      continue;
    lo = any ? std::min(lo, e) : e;
    hi = any ? std::max(hi, e) : e;
    any = true;
  }
  const std::size_t buckets = std::max<std::size_t>(1, n / 2);
  double scale = hi > lo ? static_cast<double>(buckets) / (hi - lo) : 0;
  if (!std::isfinite(scale))
    scale = 0;
  // (z - lo) * scale never decreases as z grows, so neither does the bucket.
  auto bucketOf = [&](double e) {
    const double v = (e - lo) * scale;
    return v >= 0 ? std::min(static_cast<std::size_t>(std::min(v, 1e18)), buckets - 1) : std::size_t{0};
  };
  // Bucket b's positions go from next[b + 1] on, so that once all are placed bucket b runs
  // from next[b] to next[b + 1].
  tin::BigVector<uint32_t> next(buckets + 1, 0);
  for (const double e : z)
    if (const std::size_t b = bucketOf(e); b + 2 <= buckets)
      ++next[b + 2];
  for (std::size_t b = 2; b <= buckets; ++b)
    next[b] += next[b - 1];
  tin::BigVector<uint32_t> order(n);
  for (std::size_t k = 0; k < n; ++k) {
    const uint32_t at = next[bucketOf(z[k]) + 1]++;
    order[at] = static_cast<uint32_t>(k);
    sorted[at] = z[k];
  }
  // A bucket holds its positions in ascending order, so sorting by key alone keeps equal
  // ones in order when insertion does it; larger buckets compare the positions too.
  struct Entry {
    double z;
    uint32_t at;
  };
  std::vector<Entry> large;
  for (std::size_t b = 0; b < buckets; ++b) {
    const std::size_t first = next[b], last = next[b + 1];
    if (last - first <= 1)
      continue;
    if (last - first <= 32) {
      for (std::size_t i = first + 1; i < last; ++i) {
        const double e = sorted[i];
        const uint32_t at = order[i];
        const uint64_t key = ElevationKey(e);
        std::size_t j = i;
        for (; j > first && ElevationKey(sorted[j - 1]) > key; --j) {
          sorted[j] = sorted[j - 1];
          order[j] = order[j - 1];
        }
        sorted[j] = e;
        order[j] = at;
      }
    } else {
      large.clear();
      for (std::size_t i = first; i < last; ++i)
        large.push_back({sorted[i], order[i]});
      std::sort(large.begin(), large.end(), [](const Entry &a, const Entry &c) {
        const uint64_t ka = ElevationKey(a.z), kc = ElevationKey(c.z);
        return ka < kc || (ka == kc && a.at < c.at);
      });
      for (std::size_t i = first; i < last; ++i) {
        sorted[i] = large[i - first].z;
        order[i] = large[i - first].at;
      }
    }
  }
  return order;
}

// A link word: the neighbour's chain position plus 1 (0 for none) from bit 4, the mark of a
// crossing traced, the break bit and the link kind.
constexpr int kNeighbourShift = 4;
constexpr uint32_t kLinkMark = 8, kLinkBreak = 4, kLinkKind = 3;

struct Model {
  // The large arrays in blocks of their own (huge pages where the system has them).
  tin::BigVector<double> xy, z, top; // xy: x and y of each point; top: the highest neighbour
  tin::BigVector<uint32_t> first;    // ring of p: link[first[p]] .. link[first[p + 1]]
  tin::BigVector<uint32_t> link;     // link words
  tin::BigVector<uint8_t> hull, done; // per point
  int32_t Count() const { return static_cast<int32_t>(z.size()); }
  uint32_t First(int32_t p) const { return first[static_cast<std::size_t>(p)]; }
  uint32_t RingSize(int32_t p) const { return first[static_cast<std::size_t>(p) + 1] - first[static_cast<std::size_t>(p)]; }
  double Z(int32_t p) const { return z[static_cast<std::size_t>(p)]; }
  double X(int32_t p) const { return xy[2 * static_cast<std::size_t>(p)]; }
  double Y(int32_t p) const { return xy[2 * static_cast<std::size_t>(p) + 1]; }
  static int32_t Neighbour(uint32_t word) { return static_cast<int32_t>(word >> kNeighbourShift) - 1; }
};

// A point number's place in a table by number, alphanumeric points after the numeric ones;
// -1 for a number the point table has no room for.
class NumberSlot {
public:
  explicit NumberSlot(const RecordTable &t) : numeric_(t.pointIndex.size()), alpha_(t.alphaIndex.size()) {}
  std::size_t Size() const { return numeric_ + alpha_; }
  int64_t operator()(uint32_t word) const {
    const uint32_t number = word & terrain::kLinkNumberBits;
    if (number & static_cast<uint32_t>(kAlphaBit)) {
      const std::size_t a = number & static_cast<uint32_t>(kAlphaBit - 1);
      return a < alpha_ ? static_cast<int64_t>(numeric_ + a) : -1;
    }
    return number < numeric_ ? static_cast<int64_t>(number) : -1;
  }

private:
  std::size_t numeric_, alpha_;
};

// The layer's model points (marked by the link) in chain order, as arrays; the chain runs
// in the arrays, so the reference-point words keep the 0 the link left. The bodies are read
// in descending record order (the order they lie in memory) twice: first which are the
// model's points, with their elevations and ring sizes, which give the chain order and where
// each ring goes; then their places and rings, straight to their places in the arrays.
// false when memory ran out.
bool ModelOfLayer(int dtmLayer, std::size_t expected, Model *m) {
  const RecordTable *t = rec_Table();
  if (!t)
    return false;
  try {
    const NumberSlot slotOf(*t);
    // In the order read: the points' records, elevations, ring sizes and hull bits.
    tin::BigVector<int32_t> records;
    tin::BigVector<double> zRead;
    tin::BigVector<uint16_t> counts;
    tin::BigVector<uint8_t> hullRead;
    records.reserve(expected);
    zRead.reserve(expected);
    counts.reserve(expected);
    hullRead.reserve(expected);
    // chain position by number slot, -1 for no model point; first "seen" marks
    tin::BigVector<int32_t> chainOf(slotOf.Size(), -1);
    for (int32_t r = t->highWater; r >= 1; --r) {
      // the bodies ahead (the fields read span three cache lines)
      if (r > 16)
        if (const auto *ahead = reinterpret_cast<const char *>(t->bodies[static_cast<std::size_t>(r - 16)].get())) {
          __builtin_prefetch(ahead);
          __builtin_prefetch(ahead + 64);
          __builtin_prefetch(ahead + 128);
        }
      const RecordFlagWord f = t->flags[static_cast<std::size_t>(r)];
      if (!(f & flag::kBit11) || (f & flag::kTypeMask) != POINT)
        continue;
      const RecordBody *b = t->bodies[static_cast<std::size_t>(r)].get();
      if (!b || b->Type() != POINT || b->h.layer != dtmLayer)
        continue;
      const auto *p = static_cast<const PointBody *>(b);
      const int64_t s = slotOf(p->number);
      if (s < 0 || chainOf[static_cast<std::size_t>(s)] != -1)
        continue; // a number the table cannot hold, or held by a point read already
      chainOf[static_cast<std::size_t>(s)] = 0;
      records.push_back(r);
      zRead.push_back(p->z);
      counts.push_back(static_cast<uint16_t>(terrain::RingOf(p).count));
      hullRead.push_back((p->number & terrain::kPtHullBit) ? 1 : 0);
    }
    const std::size_t n = records.size();
    if (n >= std::size_t{1} << (32 - kNeighbourShift))
      return false; // more points than a link word can name
    m->z.resize(n);
    tin::BigVector<uint32_t> place = ChainPositions(zRead, m->z); // chain position -> read order
    zRead = {};
    m->hull.resize(n);
    m->first.resize(n + 1);
    // By read order: the chain position and where the ring goes.
    tin::BigVector<uint32_t> chainAt(n), ringAt(n);
    uint32_t at = 0;
    for (std::size_t c = 0; c < n; ++c) {
      const uint32_t k = place[c];
      chainAt[k] = static_cast<uint32_t>(c);
      ringAt[k] = at;
      m->hull[c] = hullRead[k];
      m->first[c] = at;
      at += counts[k];
    }
    m->first[n] = at;
    hullRead = {};
    place = {};
    m->xy.resize(2 * n);
    m->link.resize(at);
    for (std::size_t k = 0; k < n; ++k) {
      if (k + 16 < n) {
        const auto *ahead = reinterpret_cast<const char *>(t->bodies[static_cast<std::size_t>(records[k + 16])].get());
        __builtin_prefetch(ahead);
        __builtin_prefetch(ahead + 64);
        __builtin_prefetch(ahead + 128);
      }
      if (k + 8 < n)
        __builtin_prefetch(t->bodies[static_cast<std::size_t>(records[k + 8])]->slots.data());
      const auto *p = static_cast<const PointBody *>(t->bodies[static_cast<std::size_t>(records[k])].get());
      const uint32_t c = chainAt[k];
      chainOf[static_cast<std::size_t>(slotOf(p->number))] = static_cast<int32_t>(c);
      m->xy[2 * static_cast<std::size_t>(c)] = p->x;
      m->xy[2 * static_cast<std::size_t>(c) + 1] = p->y;
      const uint32_t *from = terrain::RingOf(p).links;
      for (uint32_t i = ringAt[k], end = i + counts[k]; i < end; ++i)
        m->link[i] = *from++;
    }
    records = {};
    counts = {};
    chainAt = {};
    ringAt = {};
    // Each link word becomes its neighbour's chain position (plus 1, 0 for none) above its
    // kind and break bit; the highest neighbour of each point.
    constexpr std::size_t kAhead = 32;
    m->top.resize(n);
    for (std::size_t c = 0; c < n; ++c) {
      double top = -1e300;
      for (uint32_t i = m->first[c], end = m->first[c + 1]; i < end; ++i) {
        if (i + kAhead < at)
          if (const int64_t s = slotOf(m->link[i + kAhead]); s >= 0)
            __builtin_prefetch(&chainOf[static_cast<std::size_t>(s)]);
        const uint32_t word = m->link[i];
        const int64_t s = slotOf(word);
        const int32_t q = s < 0 ? -1 : chainOf[static_cast<std::size_t>(s)];
        m->link[i] = static_cast<uint32_t>(q + 1) << kNeighbourShift | ((word >> 28) & kLinkKind) |
                     ((word & kBreakLink) ? kLinkBreak : 0u);
        if (q >= 0)
          top = std::max(top, m->z[static_cast<std::size_t>(q)]);
      }
      m->top[c] = top;
    }
    m->done.assign(n, 0);
  } catch (const std::bad_alloc &) {
    return false;
  }
  return true;
}

inline bool Above(double e, double z) { return e - z >= kLevelTolerance; }

struct TraceNode {
  double x = 0, y = 0;
  bool visible = true;
  bool pinned = false; // a repeated node of a smoothed link
};

// Traces one contour at z from the crossed link `at` of point `low`.
class Tracer {
public:
  Tracer(Model &m, int smoothing) : m_(m), smoothing_(smoothing) {}

  // false when the rings do not close the contour (it is kept as traced, open).
  bool Trace(int32_t low, uint32_t at, double z, std::vector<TraceNode> &out, bool *closed) {
    out.clear();
    lastBreak_ = false;
    *closed = false;
    int32_t l = low;
    uint32_t i = at - m_.First(l);
    int32_t h = Model::Neighbour(m_.link[at]);
    Add(l, i, h, z, out);
    const int32_t l0 = l;
    const uint32_t i0 = i;
    for (;;) {
      uint32_t j = i + 1;
      if (j == m_.RingSize(l)) {
        if (m_.hull[static_cast<std::size_t>(l)])
          return true; // reached the hull
        j = 0;
      }
      const int32_t nx = Model::Neighbour(m_.link[m_.First(l) + j]);
      if (nx < 0)
        return false;
      if (Above(m_.Z(nx), z)) {
        i = j;
        h = nx;
      } else {
        const uint32_t *ring = &m_.link[m_.First(nx)], n = m_.RingSize(nx);
        const auto want = static_cast<uint32_t>(h + 1);
        uint32_t k = 0;
        while (k < n && ring[k] >> kNeighbourShift != want)
          ++k;
        if (k == n)
          return false;
        l = nx;
        i = k;
      }
      if (l == l0 && i == i0) {
        *closed = true;
        TraceNode end = out.front();
        end.pinned = true;
        out.push_back(end);
        return true;
      }
      if (m_.link[m_.First(l) + i] & kLinkMark)
        return false; // a link crossed twice: the rings are not sound
      Add(l, i, h, z, out);
    }
  }

private:
  void Add(int32_t l, uint32_t i, int32_t h, double z, std::vector<TraceNode> &out) {
    uint32_t &word = m_.link[m_.First(l) + i];
    word |= kLinkMark;
    // Vertices level with z count as below it, but the crossing stays on the edge.
    const double zl = m_.Z(l), zh = m_.Z(h);
    const double t = std::max(0.0, (z - zl) / (zh - zl));
    const double x = m_.X(l) + t * (m_.X(h) - m_.X(l));
    const double y = m_.Y(l) + t * (m_.Y(h) - m_.Y(l));
    const int kind = static_cast<int>(word & kLinkKind);
    const bool isBreak = (word & kLinkBreak) != 0;
    if (kind == kKindInvisible && !out.empty())
      out.back().visible = false;
    if (!out.empty() && std::fabs(out.back().x - x) < 1e-9 && std::fabs(out.back().y - y) < 1e-9)
      return;
    const std::size_t n = out.size();
    if (n >= 2 && !lastBreak_ && !out[n - 1].pinned && out[n - 2].visible == out[n - 1].visible) {
      // Distance from the stretch between the neighbours: a node that turns back along the
      // same line is a corner, not a node on the line.
      const TraceNode &a = out[n - 2], &b = out[n - 1];
      const double dx = x - a.x, dy = y - a.y, len2 = dx * dx + dy * dy;
      double u = len2 > 0 ? ((b.x - a.x) * dx + (b.y - a.y) * dy) / len2 : 0;
      u = std::clamp(u, 0.0, 1.0);
      const double ex = a.x + u * dx - b.x, ey = a.y + u * dy - b.y;
      const double d2 = ex * ex + ey * ey;
      if (d2 <= kFilterTolerance * kFilterTolerance) {
        const bool visible = out.back().visible;
        out.pop_back();
        out.back().visible = out.back().visible && visible;
      }
    }
    const bool repeat = smoothing_ && (kind == 1 || kind == 2);
    const int copies = repeat ? kind + 1 : 1;
    for (int c = 0; c < copies; ++c)
      out.push_back({x, y, true, repeat});
    lastBreak_ = isBreak;
  }

  Model &m_;
  int smoothing_;
  bool lastBreak_ = false;
};

bool PointInNodes(const std::vector<TraceNode> &poly, double x, double y) {
  bool in = false;
  const std::size_t n = poly.size();
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    const TraceNode &a = poly[i], &b = poly[j];
    if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
      in = !in;
  }
  return in;
}

double PlanLength(const std::vector<TraceNode> &nodes) {
  double s = 0;
  for (std::size_t k = 1; k < nodes.size(); ++k)
    s += std::hypot(nodes[k].x - nodes[k - 1].x, nodes[k].y - nodes[k - 1].y);
  return s;
}

// The nodes as a Wendrel of lines at elevation z; false when memory ran out.
bool NodesToWendrel(const std::vector<TraceNode> &nodes, double z, Wendrel *w) {
  WDRL_InitializeWendrel(w);
  int e = 0;
  for (const TraceNode &t : nodes) {
    GEO_Point3d p{t.x, t.y, z};
    WendrelNode *node = WDRL_InsertNodeWendrel(w, w->last, -1, &p, &e);
    if (!node || e) {
      WDRL_DeleteWendrel(w);
      return false;
    }
    node->flags = (node->flags & ~(WDRL_FLAG_CLASS_MASK | WDRL_FLAG_VISIBLE)) | WDRL_CLASS_LINE |
                  (t.visible ? WDRL_FLAG_VISIBLE : 0u);
  }
  if (w->last)
    w->last->flags &= ~WDRL_FLAG_VISIBLE;
  WDRL_ComputeMinmaxWendrel(w);
  return true;
}

// A contour all visible that makes one lasting pline of plain control points: the nodes fit
// in a pline and do not all lie in one place (a segment longer than any tolerance that
// takes nodes as one).
bool Plain(const std::vector<TraceNode> &nodes) {
  if (nodes.size() < 2 || nodes.size() > static_cast<std::size_t>(kMaxControlPoints))
    return false;
  bool apart = false;
  for (std::size_t k = 0; k < nodes.size(); ++k) {
    if (!nodes[k].visible && k + 1 < nodes.size())
      return false;
    if (k > 0 && !apart)
      apart = std::fabs(nodes[k].x - nodes[k - 1].x) + std::fabs(nodes[k].y - nodes[k - 1].y) > 0.01;
  }
  return apart;
}

// Everything one generation run needs.
struct Run {
  Settings s;
  LabelStyle style;
  Model m;
  int layers[2] = {0, 0}; // minor, major
  int colours[2] = {0, 0}, linetypes[2] = {0, 0};
  int32_t locateStart = 0;
  std::vector<std::vector<TraceNode>> depressions;
  std::vector<Box> boxes;
  std::vector<double> xy; // a contour's plan points
};

bool IsDepression(Run &run, const std::vector<TraceNode> &nodes, int32_t low, double z,
                  int32_t chainEnd) {
  const Model &m = run.m;
  if (m.hull[static_cast<std::size_t>(low)] || !PointInNodes(nodes, m.X(low), m.Y(low)))
    return false;
  for (const auto &d : run.depressions)
    if (PointInNodes(nodes, d.front().x, d.front().y))
      return false;
  if (nodes.size() > 3) {
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const TraceNode &t : nodes) {
      x0 = std::min(x0, t.x);
      y0 = std::min(y0, t.y);
      x1 = std::max(x1, t.x);
      y1 = std::max(y1, t.y);
    }
    for (int32_t p = std::max(low, chainEnd); p < m.Count(); ++p) {
      const double x = m.X(p), y = m.Y(p);
      if (m.hull[static_cast<std::size_t>(p)] || m.Z(p) < z || x < x0 || x > x1 || y < y0 || y > y1)
        continue;
      if (PointInNodes(nodes, x, y))
        return false;
    }
  }
  return true;
}

// Smooths, labels and writes one traced contour.
void Finish(Run &run, std::vector<TraceNode> &nodes, bool closed, int32_t low, double z,
            int major, bool label, int32_t chainEnd, int32_t *error) {
  const Settings &s = run.s;
  if (nodes.size() < 2)
    return;
  if (s.minimumLength >= 0.0001 && PlanLength(nodes) <= s.minimumLength)
    return;
  int linetype = run.linetypes[major];
  if (closed && s.depressions && IsDepression(run, nodes, low, z, chainEnd)) {
    linetype = s.depressionLinetype;
    run.depressions.push_back(nodes);
  }
  const int layer = run.layers[major];
  if (!(label && run.style.on) && s.smoothing == 0 && Plain(nodes)) {
    // Straight to the record: the one the Wendrel below would give.
    run.xy.clear();
    for (const TraceNode &t : nodes) {
      run.xy.push_back(t.x);
      run.xy.push_back(t.y);
    }
    int32_t err = 0;
    polyrec_PointsToPline(run.xy.data(), static_cast<int>(nodes.size()), z, layer,
                          run.colours[major], linetype, &err);
    if (err)
      *error = err;
    return;
  }
  Wendrel w{};
  if (!NodesToWendrel(nodes, z, &w)) {
    *error = 1;
    return;
  }
  int e = 0;
  if (closed) {
    bool broken = false;
    for (WendrelNode *n = w.first; n && n != w.last; n = n->next)
      broken |= !(n->flags & WDRL_FLAG_VISIBLE);
    if (broken)
      WDRL_RestartBrokenWendrel(&w, &e);
  }
  if (!e && s.smoothing == 1)
    WDRL_BsplineWendrel(&w, &e);
  else if (!e && s.smoothing == 2)
    WDRL_OverhauserSplineWendrel(&w, &e);
  if (e) {
    WDRL_DeleteWendrel(&w);
    *error = e;
    return;
  }
  if (label && run.style.on) {
    run.boxes.clear();
    LabelAlong(s, run.style, &w, z, layer, &run.locateStart, &run.boxes, error);
    if (!*error && s.gap)
      CutGaps(run.boxes, &w, error);
    if (*error) {
      WDRL_DeleteWendrel(&w);
      return;
    }
  }
  int32_t err = 0;
  polyrec_WendrelToRec(0, nullptr, 0, 0, 0, &w, PLINE, layer, run.colours[major], linetype, &err);
  WDRL_DeleteWendrel(&w);
  if (err)
    *error = err;
}

void DeleteOld(int minor, int major, int32_t *error) {
  const int view = view_GetCurrent();
  bool any = false;
  for (int32_t r = 1; r <= rec_HighWater(); ++r) {
    RecordBody *b = rec_GetBody(r);
    if (!b || (b->Type() != PLINE && b->Type() != TEXT) ||
        (b->h.layer != minor && b->h.layer != major) || rec_View(r) != view)
      continue;
    rec_MarkDeleted(r, error);
    any = true;
  }
  if (any)
    rec_PurgeMarked(0, error);
}

} // namespace

void dtm_ChainOrder(std::vector<PointBody *> &list) {
  std::vector<double> z(list.size()), zSorted(list.size());
  for (std::size_t k = 0; k < list.size(); ++k)
    z[k] = list[k]->z;
  const tin::BigVector<uint32_t> order = ChainPositions(z, zSorted);
  std::vector<PointBody *> sorted(list.size());
  for (std::size_t k = 0; k < order.size(); ++k)
    sorted[k] = list[order[k]];
  list.swap(sorted);
}

// ---- Elevation chain

std::vector<PointBody *> dtm_ElevationChain() {
  std::vector<PointBody *> list;
  RecordTable *t = rec_Table();
  if (!t)
    return list;
  for (int32_t r = t->highWater; r >= 1; --r) {
    RecordBody *b = t->bodies[static_cast<std::size_t>(r)].get();
    if (b && b->Type() == POINT && b->h.link == 1)
      list.push_back(static_cast<PointBody *>(b));
  }
  dtm_ChainOrder(list);
  for (std::size_t k = 0; k < list.size(); ++k)
    list[k]->h.link = k + 1 < list.size() ? (list[k + 1]->number & terrain::kLinkNumberBits) : 0;
  return list;
}

void dtm_SortPointsByElevation(int32_t *lowest, int32_t *highest, int32_t *count) {
  std::vector<PointBody *> chain = dtm_ElevationChain();
  auto number = [](const PointBody *b) { return static_cast<int32_t>(b->number & terrain::kLinkNumberBits); };
  *lowest = chain.empty() ? 0 : number(chain.front());
  *highest = chain.empty() ? 0 : number(chain.back());
  *count = static_cast<int32_t>(chain.size());
}

// ---- Levels and labels

namespace contour {

void IndexRange(int kind, double interval, double lowest, double highest, double *first,
                double *last) {
  if (kind == 1) {
    auto index = [](double z) { return (z < 0 ? -1.0 : 1.0) * std::trunc(9 * std::log10(std::fabs(z))); };
    const double lo = lowest - kLevelTolerance, hi = highest + kLevelTolerance;
    *first = std::fabs(lo) <= 1 ? -1 : index(lo) - 1;
    *last = std::fabs(hi) <= 1 ? 1 : 1 + index(hi);
    return;
  }
  double a = (lowest - kLevelTolerance) / interval + 1;
  double b = (highest + kLevelTolerance) / interval;
  if (a < 0)
    a -= 1;
  if (b < 0)
    b -= 1;
  *first = std::trunc(a);
  *last = std::trunc(b);
}

double Level(int kind, int64_t c, double interval) {
  if (kind != 1)
    return static_cast<double>(c) * interval;
  const int64_t a = c < 0 ? -c : c;
  if (a <= 9)
    return static_cast<double>(c);
  const int64_t k = (a - 1) / 9, g = (a - 1) % 9;
  return (c < 0 ? -1.0 : 1.0) * std::pow(10.0, static_cast<double>(k)) * static_cast<double>(1 + g);
}

bool Every(int kind, int every, int64_t c) {
  if (every <= 0)
    return false;
  if (every == 1)
    return true;
  if (kind == 1)
    return ((c < 0 ? -c : c) - 1) % every == 0;
  return c == 0 || c % every == 0;
}

std::string LabelText(double z, bool negate) {
  double v = negate ? -z : z;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.6f", v);
  std::string s = buffer;
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0')
      s.pop_back();
    if (!s.empty() && s.back() == '.')
      s.pop_back();
  }
  if (s == "-0")
    s = "0";
  return s;
}

int Traces(int layer, double z, int smoothing, std::vector<std::vector<GEO_Point3d>> *out) {
  int32_t hull = 0, error = 0;
  dtm_DtmLink(layer, &hull, &error);
  if (error)
    return -1;
  Model m;
  if (!ModelOfLayer(layer, 0, &m))
    return -1;
  Tracer tracer(m, smoothing);
  std::vector<TraceNode> nodes;
  auto emit = [&] {
    std::vector<GEO_Point3d> pts;
    for (const TraceNode &t : nodes)
      pts.push_back({t.x, t.y, z});
    out->push_back(std::move(pts));
  };
  for (int pass = 0; pass < 2; ++pass)
    for (int32_t p = 0; p < m.Count() && !Above(m.Z(p), z); ++p) {
      if (pass == 0 && !m.hull[static_cast<std::size_t>(p)])
        continue;
      const uint32_t end = m.First(p) + (pass == 0 ? std::min<uint32_t>(m.RingSize(p), 1) : m.RingSize(p));
      for (uint32_t at = m.First(p); at < end; ++at) {
        const int32_t q = Model::Neighbour(m.link[at]);
        if (q < 0 || (m.link[at] & kLinkMark) || !Above(m.Z(q), z))
          continue;
        bool closed = false;
        tracer.Trace(p, at, z, nodes, &closed);
        emit();
      }
    }
  return 0;
}

} // namespace contour

// ---- Generation

int dtm_GenerateContours(int dtmLayer, int minorLayer, int majorLayer, int single, int major,
                         double elevation, int32_t *error) {
  int32_t dummy = 0;
  if (!error)
    error = &dummy;
  *error = 0;
  Run run;
  run.s = ReadSettings();
  const Settings &s = run.s;
  if (!single && s.interval < 1e-8)
    return 0;
  if (!single && s.deleteOld)
    DeleteOld(minorLayer, majorLayer, error);
  if (*error)
    return -1;
  int32_t hull = 0;
  const int32_t points = dtm_DtmLink(dtmLayer, &hull, error);
  if (*error)
    return -1;
  run.locateStart = hull;
  const int view = view_GetCurrent();
  if (LoadStyle(s, view, s.labels != 0, &run.style) != 0) {
    *error = 2;
    return -1;
  }
  run.layers[0] = minorLayer;
  run.layers[1] = majorLayer;
  for (int k = 0; k < 2; ++k) {
    char name[17] = {};
    int point = 0, selectable = 0, lock = 0, on = 0, linked = 0, pen = 0;
    layer_GetInfo(run.layers[k], name, &run.colours[k], &point, &run.linetypes[k], &selectable,
                  &lock, &on, &linked, &pen);
  }
  Model &m = run.m;
  if (!ModelOfLayer(dtmLayer, static_cast<std::size_t>(std::max(points, 0)), &m)) {
    *error = 1;
    return -1;
  }
  if (m.Count() == 0)
    return 0;
  const double lowest = m.z.front(), highest = m.z.back();
  double c0 = 0, c1 = 0;
  if (single) {
    c0 = c1 = 0;
  } else {
    contour::IndexRange(s.levelKind, s.interval, lowest, highest, &c0, &c1);
    if (std::fabs(c0) >= 2147483647.0 || std::fabs(c1) >= 2147483647.0)
      return 0;
  }
  const bool labelSingle = major && s.labels && run.style.on && run.style.height > 0.0001 &&
                           run.style.widthRatio > 0.0001;
  Tracer tracer(m, s.smoothing);
  std::vector<TraceNode> nodes;
  std::vector<int32_t> hullAt; // the hull points' chain positions
  for (int32_t p = 0; p < m.Count(); ++p)
    if (m.hull[static_cast<std::size_t>(p)])
      hullAt.push_back(p);
  int32_t start = 0, end = 0;         // this level's search range
  int32_t lastStart = 0, lastEnd = 0; // the previous level's
  const auto levels = static_cast<int64_t>(c1 - c0 + 1);
  for (auto c = static_cast<int64_t>(c0); c <= static_cast<int64_t>(c1); ++c) {
    const double z = single ? elevation : contour::Level(s.levelKind, c, s.interval);
    const int isMajor = single ? (major ? 1 : 0) : (contour::Every(s.levelKind, s.majorEvery, c) ? 1 : 0);
    const bool label = single ? labelSingle : (s.labels && run.style.on && contour::Every(s.levelKind, s.labelEvery, c));
    // a. the previous level's link marks go
    for (int32_t p = lastStart; p < lastEnd; ++p)
      if (!m.done[static_cast<std::size_t>(p)])
        for (uint32_t at = m.First(p); at < m.First(p + 1); ++at)
          m.link[at] &= ~kLinkMark;
    while (start < m.Count() && m.done[static_cast<std::size_t>(start)])
      ++start;
    end = std::max(end, start);
    while (end < m.Count() && !Above(m.Z(end), z))
      ++end;
    // b. open contours from the hull, c. closed ones; false when stopped
    auto visit = [&](int32_t p, int pass) {
      const auto pk = static_cast<std::size_t>(p);
      if (m.done[pk])
        return true;
      if (!Above(m.top[pk], z)) {
        m.done[pk] = 1;
        return true;
      }
      const uint32_t last = pass == 0 ? m.first[pk] + 1 : m.first[pk + 1];
      for (uint32_t at = m.first[pk]; at < last && !*error; ++at) {
        const int32_t q = Model::Neighbour(m.link[at]);
        if (q < 0 || (m.link[at] & kLinkMark) || !Above(m.Z(q), z))
          continue;
        bool closed = false;
        tracer.Trace(p, at, z, nodes, &closed);
        Finish(run, nodes, closed, p, z, isMajor, label, end, error);
        const int percent = static_cast<int>(100 * (c - static_cast<int64_t>(c0)) / levels);
        host_Progress(percent);
        if (host_CheckEscape())
          return false;
      }
      return true;
    };
    for (auto h = std::lower_bound(hullAt.begin(), hullAt.end(), start); h != hullAt.end() && *h < end && !*error; ++h)
      if (!visit(*h, 0)) {
        *error = -2;
        return -1;
      }
    for (int32_t p = start; p < end && !*error; ++p)
      if (!visit(p, 1)) {
        *error = -2;
        return -1;
      }
    if (*error)
      return -1;
    lastStart = start;
    lastEnd = end;
  }
  return 0;
}

// ---- Labels at picks

int dtm_LabelContour(int32_t record, Wendrel *picks, int32_t *error) {
  int32_t dummy = 0;
  if (!error)
    error = &dummy;
  *error = 0;
  RecordBody *body = rec_GetBody(record);
  if (!body || !picks)
    return -1;
  const Settings s = ReadSettings();
  LabelStyle st;
  if (LoadStyle(s, rec_View(record), true, &st) != 0) {
    *error = 2;
    return -1;
  }
  if (!st.on)
    return 0;
  const int layer = body->h.layer;
  Wendrel w{};
  int32_t e = 0;
  polyrec_WendrelOfRec(record, &w, &e);
  if (e) {
    WDRL_DeleteWendrel(&w);
    *error = e;
    return -1;
  }
  std::vector<Box> boxes;
  for (WendrelNode *pick = picks->first; pick && !*error; pick = pick->next) {
    GEO_Point at{pick->point.x, pick->point.y};
    GEO_Point3d foot{};
    double station = 0, offset = 0;
    int found = 0;
    WDRL_ClosestStationWendrel(&w, &at, &foot, &station, &offset, &found);
    if (found && foot.z >= WDRL_NO_ELEVATION_LIMIT) {
      WendrelNode *node = nullptr;
      double t = 0, nx = 0, ny = 0;
      GEO_Point3d on{};
      if (WDRL_LocateStationWendrel(&w, &station, &node, &t, &on, &nx, &ny)) {
        const std::string text = contour::LabelText(foot.z, s.negate != 0);
        Box b{foot.x, foot.y, -ny, nx, TextWidth(st, text) + st.margin, st.height + st.margin};
        if (PutLabel(st, s, layer, text, b, foot.z, error))
          boxes.push_back(b);
        else
          *error = 2;
      }
    }
    if (pick == picks->last)
      break;
  }
  if (!*error && s.gap && !boxes.empty()) {
    CutGaps(boxes, &w, error);
    if (!*error) {
      // The contour is written again with its gaps; the old record goes only once the new
      // ones are all made.
      const int32_t before = rec_HighWater();
      std::vector<int32_t> free;
      for (int32_t r = 1; r <= before; ++r)
        if (!rec_GetBody(r))
          free.push_back(r);
      int32_t err = 0;
      polyrec_WendrelToRec(0, nullptr, 0, record, 0, &w, body->Type(), layer, body->h.colour,
                           body->h.linetype, &err);
      if (err) {
        for (int32_t r = rec_HighWater(); r > before; --r)
          if (rec_GetBody(r))
            rec_Delete(r);
        for (int32_t r : free)
          if (rec_GetBody(r))
            rec_Delete(r);
        *error = err;
      } else {
        rec_Delete(record);
      }
    }
  }
  WDRL_DeleteWendrel(&w);
  return *error ? -1 : 0;
}
