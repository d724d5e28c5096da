// Draping a polyline over the terrain model: a node at every model edge the polyline crosses,
// each with the surface elevation, the flat runs filtered out again.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/records/points.h"
#include "edit/polyrec.h"
#include "terrain/dtm.h"
#include "terrain/point_table.h"
#include "terrain/segment_walk.h"
#include "wendrel.h"

using namespace terrain;

namespace {

constexpr double kUnset = -9.99e29;
constexpr uint32_t kFeature = WDRL_FLAG_USER; // the node marks a crossing
constexpr uint32_t kBreakLink = 1u << 27;

bool Visible(const WendrelNode *n) { return (n->flags & WDRL_FLAG_VISIBLE) != 0; }
void SetVisible(WendrelNode *n, bool on) {
  n->flags = on ? n->flags | WDRL_FLAG_VISIBLE : n->flags & ~WDRL_FLAG_VISIBLE;
}
void SetFeature(WendrelNode *n, bool on) { n->flags = on ? n->flags | kFeature : n->flags & ~kFeature; }

// The name of point `number`, empty when none.
std::string NameOf(const PointTable &pts, int32_t number) {
  const PointBody *b = pts.Body(number);
  return b ? b->name : std::string();
}

bool SameSpot(const WendrelNode *n, double x, double y) {
  return std::fabs(n->point.x - x) <= WDRL_TOLERANCE && std::fabs(n->point.y - y) <= WDRL_TOLERANCE;
}

// True when every point lies within `tolerance` of the 3D line from a to b.
bool WithinLine(const std::vector<GEO_Point3d> &points, const GEO_Point3d &a,
                const GEO_Point3d &b, double tolerance) {
  const double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
  const double len2 = dx * dx + dy * dy + dz * dz;
  for (const GEO_Point3d &p : points) {
    const double along = (p.x - a.x) * dx + (p.y - a.y) * dy + (p.z - a.z) * dz;
    const double t = len2 >= 1e-8 ? along / len2 : 0;
    const double ex = p.x - (a.x + t * dx), ey = p.y - (a.y + t * dy), ez = p.z - (a.z + t * dz);
    if (ex * ex + ey * ey + ez * ez > tolerance * tolerance)
      return false;
  }
  return true;
}

} // namespace

void dtm_DrapeWendrel(double tolerance, Wendrel *w, int32_t *start, int32_t *count,
                      int32_t *error, std::vector<DtmEdgeCrossing> *crossings) {
  int32_t dummyCount = 0, dummyError = 0, dummyStart = 0;
  count = count ? count : &dummyCount;
  error = error ? error : &dummyError;
  start = start ? start : &dummyStart;
  *count = 0;
  *error = 0;
  if (!w || !w->first)
    return;
  const PointTable pts;
  if (!pts)
    return;
  if (w->first == w->last || !w->first->next) {
    const double xy[2] = {w->first->point.x, w->first->point.y};
    int32_t b = 0, c = 0, d = 0, inside = 0;
    double z = kUnset;
    dtm_LocatePoint(xy, start, &b, &c, &d, &inside, &z);
    w->first->point.z = z;
    *count = inside ? 1 : 0;
    return;
  }
  int32_t options[corvex::kPolyrecOptionCount] = {};
  polyrec_InitOptions(options);
  int e = 0;
  WDRL_LinearizeWendrel(options, 1000, w, &e);
  if (e) {
    *error = 1;
    return;
  }
  // Scratch lists of one segment, kept between calls so that each segment does not allocate.
  static thread_local std::vector<WendrelNode *> added;
  static thread_local std::vector<GEO_Point3d> gone;
  const std::size_t ours = crossings ? crossings->size() : 0; // the crossings of this call
  for (WendrelNode *s = w->first; s && s->next;) {
    WendrelNode *end = s->next;
    if (!Visible(s) || SameSpot(s, end->point.x, end->point.y)) {
      s = end;
      continue;
    }
    // The start node: its surface elevation, visible when it lies inside.
    const double xy[2] = {s->point.x, s->point.y};
    int32_t b = 0, c = 0, d = 0, in = 0;
    double z = kUnset;
    dtm_LocatePoint(xy, start, &b, &c, &d, &in, &z);
    s->point.z = z;
    SetVisible(s, in != 0);
    end->point.z = kUnset;
    const double s0 = s->station, s1 = end->station;
    const GEO_Point3d from = s->point, to = end->point;
    WendrelNode *cur = s;
    bool inside = in != 0;
    added.clear();
    double lastZ = kUnset; // the last crossing's elevation
    bool ok = DrapeSegment(pts, from, to, start, [&](const Crossing &x) {
      // The stretch up to this crossing: invisible outside the model and outside a boundary.
      const bool beyond = OutsideBoundary(pts, x.tri);
      const bool stretch = inside && !beyond;
      if (x.kind == Crossing::End) {
        // Beyond a boundary edge the end takes that crossing's elevation.
        end->point.z = beyond && lastZ != kUnset ? lastZ : x.z;
        SetFeature(end, false);
        SetVisible(cur, stretch);
        return true;
      }
      lastZ = x.z;
      if (x.kind == Crossing::Enter)
        inside = true;
      else if (x.kind == Crossing::Leave)
        inside = false;
      const bool feature = x.kind == Crossing::Vertex || x.kind == Crossing::Edge;
      auto held = [&](WendrelNode *n) {
        if (crossings && x.kind == Crossing::Edge)
          crossings->push_back({x.a, x.b, x.x, x.y, n});
      };
      if (SameSpot(cur, x.x, x.y) && (cur->point.z == kUnset || std::fabs(cur->point.z - x.z) <= 0.0001)) {
        cur->point.z = x.z;
        SetFeature(cur, feature);
        if (cur != s)
          SetVisible(cur, inside);
        held(cur);
        return true;
      }
      if (SameSpot(end, x.x, x.y)) {
        end->point.z = x.z;
        held(end);
        return true;
      }
      SetVisible(cur, stretch);
      const GEO_Point3d p{x.x, x.y, x.z};
      int err = 0;
      WendrelNode *n = WDRL_InsertPointWendrel(
          w, cur, &p, stretch ? 1 : 0,
          static_cast<int>((cur->flags & WDRL_FLAG_ATTR1_MASK) >> WDRL_FLAG_ATTR1_SHIFT),
          static_cast<int>((cur->flags & WDRL_FLAG_ATTR2_MASK) >> WDRL_FLAG_ATTR2_SHIFT),
          static_cast<int>((cur->flags & WDRL_FLAG_ATTR3_MASK) >> WDRL_FLAG_ATTR3_SHIFT), -1,
          nullptr, &err);
      if (!n)
        return false;
      n->station = s0 + x.t * (s1 - s0);
      SetFeature(n, feature);
      SetVisible(n, inside);
      std::string name;
      if (x.kind == Crossing::Vertex) {
        name = NameOf(pts, x.a);
      } else if (x.kind == Crossing::Edge) {
        RingView r = RingOf(pts.Body(x.a));
        int k = RingIndex(r, x.b);
        if (k >= 0 && (r.links[k] & kBreakLink)) {
          std::string na = NameOf(pts, x.a);
          if (!na.empty() && na == NameOf(pts, x.b))
            name = na;
        }
      }
      if (!name.empty()) {
        WDRL_PutDescriptionNodeWendrel(n, name.c_str(), &err);
        if (err)
          return false;
      }
      added.push_back(n);
      held(n);
      cur = n;
      return true;
    });
    if (!ok) {
      *error = 1;
      return;
    }
    // Filtering: only the nodes this segment added, never described ones. A node goes only
    // when the nodes already filtered out since the last one kept also stay within the
    // tolerance of the line that then replaces them, so that the error cannot build up.
    gone.clear();
    for (WendrelNode *n : added) {
      const GEO_Point3d at = n->point;
      if (n->text || !n->prev || !n->next ||
          !WithinLine(gone, n->prev->point, n->next->point, tolerance) ||
          !WDRL_FilterOutNodeWendrel(w, n, tolerance)) {
        gone.clear();
        continue;
      }
      if (crossings)
        for (std::size_t k = ours; k < crossings->size(); ++k)
          if ((*crossings)[k].node == n)
            (*crossings)[k].node = nullptr;
      gone.push_back(at);
    }
    s = end;
  }
  for (WendrelNode *n = w->first; n; n = n->next) {
    if ((n->next && Visible(n)) || (n->prev && Visible(n->prev)))
      ++*count;
  }
}
