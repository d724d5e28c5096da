// Lot geometry: sets read as lines and arcs, the working boundary, the cut of one lot (side
// line, rear corner, outline, area), its widths and its setback lines.
#include "edit/lot_geom.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/records/sets.h"
#include "edit/lot.h"
#include "edit/polyrec.h"
#include "wendrel.h"

using namespace corvex;

namespace lotgeom {

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;
// Serves as the reach of the side line shot from a frontage corner and as the start value of the
// smallest-distance search for the rear setback.
constexpr double kFar = 10000000.0;

// Positive when v lies counter-clockwise of u; the arc senses and the parallel test in this file
// build on that sign.
double Cross(GEO_Point u, GEO_Point v) { return u.x * v.y - u.y * v.x; }
double Dot(GEO_Point u, GEO_Point v) { return u.x * v.x + u.y * v.y; }
GEO_Point Sub(GEO_Point a, GEO_Point b) { return {a.x - b.x, a.y - b.y}; }
GEO_Point Add(GEO_Point a, GEO_Point b) { return {a.x + b.x, a.y + b.y}; }
GEO_Point Scale(GEO_Point a, double k) { return {a.x * k, a.y * k}; }
GEO_Point Rotate(GEO_Point v, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}
// Angle from u to v counter-clockwise, [0, 2π).
double CcwAngle(GEO_Point u, GEO_Point v) {
  // atan2 gives (-π, π], so a negative angle gets one full turn added: u = (1, 0) and v = (0, -1)
  // give -π/2, returned as 3π/2.
  double a = std::atan2(Cross(u, v), Dot(u, v));
  return a < 0 ? a + kTwoPi : a;
}

// Leaves *p untouched when the point does not exist. The height is fetched and dropped, as lots
// are worked out in plan.
bool PointXy(int32_t number, GEO_Point *p) {
  if (!dntype_PtExists(number))
    return false;
  double z = 0;
  dntype_PtGetXyz(number, &p->x, &p->y, &z);
  return true;
}

// Expects a, b and c to be set and derives radius, sense (1 counter-clockwise, -1 clockwise),
// sweep and length. With a counter-clockwise angle of 270 degrees the short way is 90 degrees
// clockwise, and the long way is 270 degrees counter-clockwise. The radius comes from the start
// point alone.
void MakeArc(Seg &s, bool longWay) {
  s.arc = true;
  s.r = Dist(s.c, s.a);
  const GEO_Point u = Sub(s.a, s.c), v = Sub(s.b, s.c);
  const double ccw = CcwAngle(u, v);
  // The short way runs counter-clockwise when the counter-clockwise angle is at most 180.
  const bool ccwShort = ccw <= kPi;
  const double shortSweep = ccwShort ? ccw : kTwoPi - ccw;
  if (!longWay) {
    s.sense = ccwShort ? 1 : -1;
    s.sweep = shortSweep;
  } else {
    s.sense = ccwShort ? -1 : 1;
    s.sweep = kTwoPi - shortSweep;
  }
  s.length = s.r * s.sweep;
}
} // namespace

double Dist(GEO_Point a, GEO_Point b) { return std::hypot(b.x - a.x, b.y - a.y); }
// Compares the axes separately, so the tolerance is a square: two points up to about 0.00014 apart
// on the diagonal still count as the same.
bool Same(GEO_Point a, GEO_Point b) {
  return std::fabs(a.x - b.x) <= kLotTol && std::fabs(a.y - b.y) <= kLotTol;
}
// Degrees clockwise from the positive y axis, hence dx before dy in atan2. A point due east gives
// 90, one due west gives -90 and so 270.
double Azimuth(GEO_Point from, GEO_Point to) {
  double a = std::atan2(to.x - from.x, to.y - from.y) * 180.0 / kPi;
  return a < 0 ? a + 360.0 : a;
}
// The inverse of Azimuth: azimuth 90 and distance 5 move the point 5 along x.
GEO_Point Along(GEO_Point from, double azimuth, double distance) {
  const double t = azimuth * kPi / 180.0;
  return {from.x + distance * std::sin(t), from.y + distance * std::cos(t)};
}
// Treats both lines as endless, so a caller that needs the crossing inside a piece must test that
// itself, as Intersect does with OnSeg. On false, *out keeps its old value.
bool LineLine(GEO_Point a1, GEO_Point a2, GEO_Point b1, GEO_Point b2, GEO_Point *out) {
  const GEO_Point d = Sub(a2, a1), e = Sub(b2, b1);
  const double den = Cross(d, e);
  if (std::fabs(den) < 1e-12 * std::max(1.0, Dot(d, d) * Dot(e, e)))
    return false;
  // Fraction of the way from a1 to a2. For (0,0)-(4,0) and (1,-1)-(1,1), den is 8 and the
  // numerator 2, so t = 0.25 and the crossing is at x = 1.
  const double t = Cross(Sub(b1, a1), e) / den;
  *out = Add(a1, Scale(d, t));
  return true;
}

Seg Line(GEO_Point a, GEO_Point b) {
  Seg s;
  s.a = a;
  s.b = b;
  s.length = Dist(a, b);
  return s;
}

// Turns an entry number, counted from 1 through the whole set, into an index of segs. They drift
// apart once centres take up entries: the values 5, -9, 6, 7 give segments at entries 1 and 3. An
// entry that starts no segment gives -1.
int Geom::IndexOf(int entry) const {
  for (std::size_t i = 0; i < segs.size(); ++i)
    if (segs[i].entry == entry)
      return static_cast<int>(i);
  return -1;
}

// The station is a length from the segment's start in its own direction. It is not clamped, so a
// value below 0 or above the length continues the line or circle past its ends.
GEO_Point Geom::At(int seg, double station) const {
  const Seg &s = segs[static_cast<std::size_t>(seg)];
  if (!s.arc) {
    if (s.length <= 0)
      return s.a;
    return Add(s.a, Scale(Sub(s.b, s.a), station / s.length));
  }
  if (s.r <= 0)
    return s.a;
  return Add(s.c, Rotate(Sub(s.a, s.c), s.sense * station / s.r));
}

double Geom::StationOf(int seg, GEO_Point p) const {
  return StationOnSeg(segs[static_cast<std::size_t>(seg)], p);
}

// Signed position of p along the segment, negative before the start and above the length past the
// end. p need not lie on the segment: a line uses the foot of the perpendicular, an arc the
// direction from the centre.
double StationOnSeg(const Seg &s, GEO_Point p) {
  if (Same(p, s.a))
    return 0;
  if (!s.arc)
    return s.length > 0 ? Dot(Sub(p, s.a), Sub(s.b, s.a)) / s.length : 0;
  // Measured in the arc's own direction, then split in the middle of the gap outside the arc. With
  // a sweep of 90 degrees the gap is 270 and the split is at 225: an angle of 350 becomes -10,
  // just before the start, while 200 stays and counts as past the end.
  double angle = CcwAngle(Sub(s.a, s.c), Sub(p, s.c));
  if (s.sense < 0)
    angle = angle == 0 ? 0 : kTwoPi - angle;
  // Points just before the start come out as a little less than a full turn.
  if (angle > s.sweep + (kTwoPi - s.sweep) / 2)
    angle -= kTwoPi;
  return angle * s.r;
}

// Unit direction of travel at the station. On an arc the radius is turned a quarter turn to the
// left for counter-clockwise and to the right for clockwise. A line without length gives a zero
// vector.
GEO_Point Geom::Tangent(int seg, double station) const {
  const Seg &s = segs[static_cast<std::size_t>(seg)];
  if (!s.arc) {
    const double l = s.length > 0 ? s.length : 1;
    return Scale(Sub(s.b, s.a), 1 / l);
  }
  GEO_Point radial = Sub(At(seg, station), s.c);
  const double l = std::hypot(radial.x, radial.y);
  radial = Scale(radial, l > 0 ? 1 / l : 0);
  return s.sense > 0 ? GEO_Point{-radial.y, radial.x} : GEO_Point{radial.y, -radial.x};
}

// Distance to the segment itself, not to its endless line or full circle: a foot outside the span
// is replaced by an end. foot and station may be null.
double Geom::DistanceTo(int seg, GEO_Point p, GEO_Point *foot, double *station) const {
  const Seg &s = segs[static_cast<std::size_t>(seg)];
  double st = std::clamp(StationOf(seg, p), 0.0, s.length);
  if (s.arc) {
    const double raw = StationOf(seg, p);
    if (raw < 0 || raw > s.length) // off the arc's span: the nearer end
      st = Dist(p, s.a) <= Dist(p, s.b) ? 0 : s.length;
  }
  const GEO_Point f = At(seg, st);
  if (foot)
    *foot = f;
  if (station)
    *station = st;
  return Dist(p, f);
}

// Fills g from the record's entries. Positive values are points and negative ones are centres
// between two points; a second centre in a row means the arc runs the long way. So 5, -9, -9, 6 is
// one arc from 5 to 6 round 9 with more than a half turn. On false, g may be partly filled and
// must not be used.
bool Read(int32_t set, Geom &g) {
  g = Geom{};
  g.record = set;
  RecordBody *body = rec_GetBody(set);
  if (!body || body->Type() != SET || (rec_GetFlags(set) & flag::kDeleted))
    return false;
  auto *st = static_cast<SetBody *>(body);
  const int n = st->h.count;
  const uint32_t *words = st->Elements();
  // The decoded entries are kept beside the segments because the boundary builders copy stretches
  // of them, centres included. Entry e sits at index e - 1.
  g.values.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i)
    g.values[static_cast<std::size_t>(i)] = dntype_SetElemValue(words[i]);
  for (int i = 0; i < n; ++i) {
    // A segment can begin at a point only; the centres are picked up from the point in front of
    // them.
    if (g.values[static_cast<std::size_t>(i)] <= 0)
      continue;
    int j = i + 1;
    Seg s;
    s.entry = i + 1;
    s.pa = g.values[static_cast<std::size_t>(i)];
    bool longWay = false;
    if (j < n && g.values[static_cast<std::size_t>(j)] < 0) {
      s.pc = -g.values[static_cast<std::size_t>(j)];
      ++j;
      if (j < n && g.values[static_cast<std::size_t>(j)] < 0) {
        longWay = true;
        ++j;
      }
    }
    // The normal way out at the last point, which has nothing after it. An entry run that ends in
    // a centre also stops here, and the segments found so far are kept.
    if (j >= n || g.values[static_cast<std::size_t>(j)] <= 0)
      break;
    s.endEntry = j + 1;
    s.pb = g.values[static_cast<std::size_t>(j)];
    // One missing point rejects the whole set, since leaving out its segment would open a gap in
    // the line.
    if (!PointXy(s.pa, &s.a) || !PointXy(s.pb, &s.b) || (s.pc && !PointXy(s.pc, &s.c)))
      return false;
    if (s.pc)
      MakeArc(s, longWay);
    else
      s.length = Dist(s.a, s.b);
    g.segs.push_back(s);
  }
  return true;
}

// Each node starts a segment that ends at the next one, so the walk stops at the last node. The
// results carry no entry or point numbers and suit geometry only.
void FromWendrel(const Wendrel &w, std::vector<Seg> &out) {
  out.clear();
  for (const WendrelNode *node = w.first; node && node != w.last; node = node->next) {
    WendrelSegment ws{};
    WDRL_GetSegmentWendrel(&w, node, &ws);
    Seg s;
    s.a = {ws.start.x, ws.start.y};
    s.b = {ws.end.x, ws.end.y};
    if (ws.segmentClass == WDRL_CLASS_ARC && ws.direction != 0) {
      s.c = {ws.curvePoint.x, ws.curvePoint.y};
      s.arc = true;
      s.r = Dist(s.c, s.a);
      s.sense = ws.direction > 0 ? -1 : 1; // Wendrel direction +1 is clockwise
      double ccw = CcwAngle(Sub(s.a, s.c), Sub(s.b, s.c));
      s.sweep = s.sense > 0 ? ccw : (ccw == 0 ? 0 : kTwoPi - ccw);
      // End points alone cannot tell a full circle from no arc. With radius 10, equal ends and a
      // reported length of 62.8, the sweep from the points is 0 but length / radius is 6.28; a gap
      // above a half turn makes the reported length win.
      if (s.r > 0 && ws.length > 0 && std::fabs(ws.length / s.r - s.sweep) > kPi)
        s.sweep = ws.length / s.r;
      s.length = s.r * s.sweep;
    } else {
      s.length = Dist(s.a, s.b);
    }
    out.push_back(s);
  }
}

namespace {
// The station of a point on a segment, and whether it lies on it.
bool OnSeg(const Seg &s, GEO_Point p, double tol) {
  // For a line this tests the position along it and not the offset from it, so p must already have
  // been computed on that line. For an arc the distance from the circle is tested too, with a
  // tolerance that grows with large radii.
  const double st = StationOnSeg(s, p);
  if (st < -tol || st > s.length + tol)
    return false;
  if (s.arc)
    return std::fabs(Dist(p, s.c) - s.r) <= std::max(tol, 1e-9 * s.r);
  return true;
}

// Puts p + t(q - p) into the circle equation and solves for t, with the line taken as endless. For
// (-5,0)-(5,0) and radius 3 round the origin, t is 0.2 and 0.8, giving x = -3 and x = 3.
void LineCircle(GEO_Point p, GEO_Point q, GEO_Point c, double r, std::vector<GEO_Point> &out) {
  const GEO_Point d = Sub(q, p), f = Sub(p, c);
  const double A = Dot(d, d), B = 2 * Dot(f, d), C = Dot(f, f) - r * r;
  if (A <= 0)
    return;
  // A slightly negative value is rounding at a tangent line and is set to 0, which yields one
  // touching point instead of none.
  double disc = B * B - 4 * A * C;
  if (disc < 0) {
    if (disc > -1e-9 * B * B)
      disc = 0;
    else
      return;
  }
  const double sq = std::sqrt(disc);
  out.push_back(Add(p, Scale(d, (-B - sq) / (2 * A))));
  if (sq > 0)
    out.push_back(Add(p, Scale(d, (-B + sq) / (2 * A))));
}
} // namespace

// Appends to out without clearing it. Crossings are found on the endless lines and full circles,
// then kept if they lie on both pieces within the tolerance, so touching ends count. Lines that
// overlap along their length give nothing.
void Intersect(const Seg &s, const Seg &t, std::vector<GEO_Point> &out) {
  std::vector<GEO_Point> cand;
  if (!s.arc && !t.arc) {
    GEO_Point x;
    if (LineLine(s.a, s.b, t.a, t.b, &x))
      cand.push_back(x);
  } else if (!s.arc || !t.arc) {
    const Seg &line = s.arc ? t : s;
    const Seg &arc = s.arc ? s : t;
    LineCircle(line.a, line.b, arc.c, arc.r, cand);
  } else {
    const double d = Dist(s.c, t.c);
    if (d > 0 && d <= s.r + t.r + kLotTol && d >= std::fabs(s.r - t.r) - kLotTol) {
      // a is the distance from the first centre to the common chord and h half that chord. Radii 5
      // and 5 with centres 6 apart give a = 3 and h = 4, so the crossings lie 4 to either side of
      // the line between the centres.
      const double a = (s.r * s.r - t.r * t.r + d * d) / (2 * d);
      const double h = std::sqrt(std::max(0.0, s.r * s.r - a * a));
      const GEO_Point u = Scale(Sub(t.c, s.c), 1 / d);
      const GEO_Point m = Add(s.c, Scale(u, a));
      cand.push_back({m.x - u.y * h, m.y + u.x * h});
      if (h > 0)
        cand.push_back({m.x + u.y * h, m.y - u.x * h});
    }
  }
  for (const GEO_Point &x : cand)
    if (OnSeg(s, x, kLotTol) && OnSeg(t, x, kLotTol))
      out.push_back(x);
}

} // namespace lotgeom

using namespace lotgeom;

namespace {

// Nearest meeting point of a segment with any segment of the geometry: index or -1.
int NearestX(const Seg &s, const Geom &g, GEO_Point reference, GEO_Point *out,
             double skipNear = -1, GEO_Point skipAt = {}) {
  // Nearest is measured from the reference point, not along s. A non-negative skipNear ignores
  // crossings that close to skipAt, so a line starting on the boundary does not find its own
  // start. With no crossing, *out stays as it was.
  int best = -1;
  double bestD = 0;
  std::vector<GEO_Point> xs;
  for (std::size_t i = 0; i < g.segs.size(); ++i) {
    xs.clear();
    Intersect(s, g.segs[i], xs);
    for (const GEO_Point &x : xs) {
      if (skipNear >= 0 && Dist(x, skipAt) <= skipNear)
        continue;
      const double d = Dist(x, reference);
      // The margin lets the earlier segment win a tie: a crossing at a shared vertex turns up in
      // both neighbours and is reported for the first.
      if (best < 0 || d < bestD - 1e-12) {
        best = static_cast<int>(i);
        bestD = d;
        *out = x;
      }
    }
  }
  return best;
}

// An existing point within 0.0001, or a new one on the layer.
int32_t PointFor(GEO_Point p, int layer, int32_t *error) {
  int32_t n = dntype_PtFindAt(p.x, p.y);
  if (n)
    return n;
  n = 0;
  if (!dntype_PtPut(layer, 0, 1, &n, p.x, p.y, -9.99e29, nullptr, error))
    return 0;
  return n;
}

// Appends the centre of an arc piece of the given sweep (doubled when it runs the long way).
void AppendCentre(std::vector<int32_t> &values, int32_t centre, double sweep) {
  // Read takes two negative entries in a row as the long way, so the second copy carries that
  // meaning. The margin keeps a half turn with rounding error on the single-centre side.
  values.push_back(-centre);
  if (sweep > kPi + 1e-9)
    values.push_back(-centre);
}

// Entries of a set walked from a point on segment `seg` (already appended) to the set's end
// in the walking direction.
void WalkFrom(const Geom &g, int seg, GEO_Point from, int way, std::vector<int32_t> &values) {
  // Going backward works with the same entries because a centre, single or doubled, still stands
  // between its two points when the order is reversed.
  const Seg &s = g.segs[static_cast<std::size_t>(seg)];
  if (way > 0) {
    if (s.arc) {
      // The arc is cut at `from`, so the centre is written anew for the remaining part, and a long
      // arc may become a short one. A remainder within the tolerance gets no centre, which leaves
      // two equal points side by side for DropRepeats to merge.
      const double st = g.StationOf(seg, from);
      if (s.length - st > kLotTol)
        AppendCentre(values, s.pc, (s.length - st) / s.r);
    }
    // Starting at the end entry steps over the old centre entries, which the centre appended above
    // replaces.
    for (int e = s.endEntry; e <= static_cast<int>(g.values.size()); ++e)
      values.push_back(g.values[static_cast<std::size_t>(e - 1)]);
  } else {
    if (s.arc) {
      const double st = g.StationOf(seg, from);
      if (st > kLotTol)
        AppendCentre(values, s.pc, st / s.r);
    }
    for (int e = s.entry; e >= 1; --e)
      values.push_back(g.values[static_cast<std::size_t>(e - 1)]);
  }
}

// Drops an entry equal to its predecessor.
void DropRepeats(std::vector<int32_t> &values) {
  // Negative entries are exempt, since a repeated centre is how the long way is written.
  std::vector<int32_t> out;
  for (int32_t v : values)
    if (out.empty() || out.back() != v || v < 0)
      out.push_back(v);
  values.swap(out);
}

} // namespace

// ---- Set helpers

double lot_DistAlong(int32_t set, int k, GEO_Point p) {
  // 0 stands for the segment's start and also for an unreadable set or an unknown segment, so a
  // caller cannot tell these apart from the result.
  Geom g;
  if (!Read(set, g))
    return 0;
  const int i = g.IndexOf(k);
  if (i < 0 || Same(p, g.segs[static_cast<std::size_t>(i)].a))
    return 0;
  return g.StationOf(i, p);
}

double lot_SegmentLength(int32_t set, int k) {
  Geom g;
  if (!Read(set, g))
    return 0;
  const int i = g.IndexOf(k);
  return i < 0 ? 0 : g.segs[static_cast<std::size_t>(i)].length;
}

namespace {
// Moves from a station by a signed distance, crossing into other segments as needed. With lengths
// 10 and 20, station 4 on the first plus 8 gives 12, which is station 2 on the second. Running off
// either end by more than the tolerance returns 0; a smaller overrun stops at the end.
int StationOffset(const Geom &g, int i, double station, double distance, int *outIndex,
                  double *outStation, GEO_Point *outPoint) {
  if (i < 0 || g.segs.empty())
    return 0;
  double st = station + distance;
  const int n = static_cast<int>(g.segs.size());
  while (st > g.segs[static_cast<std::size_t>(i)].length) {
    if (i + 1 >= n) {
      if (st - g.segs[static_cast<std::size_t>(i)].length > kLotTol)
        return 0;
      st = g.segs[static_cast<std::size_t>(i)].length;
      break;
    }
    st -= g.segs[static_cast<std::size_t>(i)].length;
    ++i;
  }
  while (st < 0) {
    if (i == 0) {
      if (st < -kLotTol)
        return 0;
      st = 0;
      break;
    }
    --i;
    st += g.segs[static_cast<std::size_t>(i)].length;
  }
  const double len = g.segs[static_cast<std::size_t>(i)].length;
  // A result on a joint belongs to two segments. Moving forward it is given as the start of the
  // next one, otherwise as the end of this one: station 4 plus 6 on a length of 10 gives station 0
  // of the next segment.
  if (len - st <= kLotTol) {
    if (distance > 0 && i + 1 < n) {
      ++i;
      st = 0;
    } else {
      st = len;
    }
  } else if (st <= kLotTol) {
    st = 0;
  }
  *outIndex = i;
  *outStation = st;
  *outPoint = g.At(i, st);
  return 1;
}

int Nearest(const Geom &g, GEO_Point p, double *distance, GEO_Point *foot, double *station) {
  // A usable line needs two entries and must begin with a point. On this return the outputs are
  // not written.
  if (g.values.size() < 2 || g.values[0] < 0 || g.segs.empty())
    return -1;
  int best = -1;
  // Also the largest distance that can be found: segments farther away than this leave the result
  // at -1.
  double bestD = 9.99e9;
  for (std::size_t i = 0; i < g.segs.size(); ++i) {
    GEO_Point f;
    double st = 0;
    const double d = g.DistanceTo(static_cast<int>(i), p, &f, &st);
    if (d < bestD) {
      bestD = d;
      best = static_cast<int>(i);
      if (foot)
        *foot = f;
      if (station)
        *station = st;
    }
  }
  if (distance)
    *distance = bestD;
  return best;
}

// A non-zero result except when no nearest segment is found. A point exactly on a straight segment
// counts as side 1. For arcs -1 is left and 1 is right of the direction of travel, so a point
// inside a clockwise arc gets 1.
int SideOf(const Geom &g, GEO_Point p) {
  const int i = Nearest(g, p, nullptr, nullptr, nullptr);
  if (i < 0)
    return 0;
  const Seg &s = g.segs[static_cast<std::size_t>(i)];
  if (!s.arc) {
    const int side = GEO_SideOfLineGeo(&s.a.x, &s.a.y, &s.b.x, &s.b.y, &p.x, &p.y);
    return side == 0 ? 1 : side;
  }
  // Inside the circle lies on the left of a counter-clockwise arc.
  return Dist(p, s.c) < s.r ? -s.sense : s.sense;
}
} // namespace

// Entry numbers go in and come out, while the walk itself runs on indices. An unknown k becomes
// index -1, which StationOffset refuses. The outputs are written on success only.
int lot_StationOffset(int32_t set, int k, double station, double distance, int32_t *outSegment,
                      double *outStation, GEO_Point *outPoint) {
  Geom g;
  if (!Read(set, g))
    return 0;
  int i = 0;
  if (!StationOffset(g, g.IndexOf(k), station, distance, &i, outStation, outPoint))
    return 0;
  *outSegment = g.segs[static_cast<std::size_t>(i)].entry;
  return 1;
}

int lot_NearestSegment(int32_t set, GEO_Point p, double *distance, GEO_Point *foot) {
  Geom g;
  if (!Read(set, g))
    return -1;
  const int i = Nearest(g, p, distance, foot, nullptr);
  return i < 0 ? -1 : g.segs[static_cast<std::size_t>(i)].entry;
}

int lot_SideOfSet(int32_t set, GEO_Point p) {
  Geom g;
  return Read(set, g) ? SideOf(g, p) : 0;
}

// from-to is a piece with ends, not an endless line, so a set lying beyond `to` is not met.
int lot_LineXSet(GEO_Point from, GEO_Point to, GEO_Point reference, int32_t set, GEO_Point *out,
                 int32_t *segment) {
  Geom g;
  if (!Read(set, g))
    return 0;
  const int i = NearestX(Line(from, to), g, reference, out);
  if (i < 0)
    return 0;
  *segment = g.segs[static_cast<std::size_t>(i)].entry;
  return 1;
}

// 1 for the start, 2 for the end, 0 for neither or when the segment is not found. When both ends
// match, the start wins.
int lot_PointAtSegmentEnd(int32_t set, int k, GEO_Point p) {
  Geom g;
  if (!Read(set, g))
    return 0;
  const int i = g.IndexOf(k);
  if (i < 0)
    return 0;
  if (Same(p, g.segs[static_cast<std::size_t>(i)].a))
    return 1;
  return Same(p, g.segs[static_cast<std::size_t>(i)].b) ? 2 : 0;
}

// ---- Working boundary

int32_t lot_BuildBoundary(int32_t frontageSet, int32_t frontageSegment, int32_t boundarySet,
                          int32_t boundarySegment, GEO_Point pick, int layer,
                          int32_t currentWorkingSet, int32_t *error) {
  // Picking an unsuitable set returns the current working set with its plain sign, so it reads as
  // nothing changed; the failures below return it negated.
  if (boundarySet == frontageSet || boundarySet == 0 || boundarySet == currentWorkingSet) {
    lot_Message(" ** Same set ???");
    return currentWorkingSet;
  }
  Geom b;
  const int bi = Read(boundarySet, b) ? b.IndexOf(boundarySegment) : -1;
  if (bi < 0) {
    lot_Message(" ** Segments do not intersect");
    return currentWorkingSet ? -currentWorkingSet : 0;
  }
  const Seg &bs = b.segs[static_cast<std::size_t>(bi)];
  std::vector<int32_t> values;

  // The first boundary set gives the working set its beginning at M, its meeting with the
  // frontage. M is sought in order as a shared end point, a crossing of the two picked segments,
  // and a crossing anywhere along the sets, with the one nearest the pick taken.
  if (!currentWorkingSet) {
    Geom f;
    const int fi = Read(frontageSet, f) ? f.IndexOf(frontageSegment) : -1;
    if (fi < 0) {
      lot_Message(" ** Segments do not intersect");
      return 0;
    }
    const Seg &fs = f.segs[static_cast<std::size_t>(fi)];
    GEO_Point m{};
    bool found = false;
    // The boundary segment's own coordinates are taken for M, so the later test against its ends
    // matches and no new point is made.
    for (const GEO_Point &e : {fs.a, fs.b})
      for (const GEO_Point &o : {bs.a, bs.b})
        if (!found && Same(e, o)) {
          m = o;
          found = true;
        }
    if (!found) {
      std::vector<GEO_Point> xs;
      Intersect(fs, bs, xs);
      double best = 0;
      for (const GEO_Point &x : xs)
        if (!found || Dist(x, pick) < best) {
          m = x;
          best = Dist(x, pick);
          found = true;
        }
    }
    if (!found) { // anywhere along the two sets
      double best = 0;
      for (const Seg &s : f.segs)
        for (const Seg &t : b.segs) {
          std::vector<GEO_Point> xs;
          Intersect(s, t, xs);
          for (const GEO_Point &x : xs)
            if (!found || Dist(x, pick) < best) {
              m = x;
              best = Dist(x, pick);
              found = true;
            }
        }
    }
    if (!found) {
      lot_Message(" ** Segments do not intersect");
      return 0;
    }
    // The pick tells which part of the boundary to follow from M. With M at station 30 and the
    // pick at station 80 the walk runs toward the set's end; a pick before M runs it toward the
    // first entry.
    const int way = b.StationOf(bi, pick) > b.StationOf(bi, m) ? 1 : -1;
    if (Same(m, bs.a) || Same(m, bs.b)) {
      // M is an end: the walk starts from the segment's own entries.
      const int from = way > 0 ? (Same(m, bs.a) ? bs.entry : bs.endEntry)
                               : (Same(m, bs.b) ? bs.endEntry : bs.entry);
      for (int e = from; way > 0 ? e <= static_cast<int>(b.values.size()) : e >= 1; e += way)
        values.push_back(b.values[static_cast<std::size_t>(e - 1)]);
    } else {
      // M lies inside the segment and splits it, so it needs a point record, which becomes the
      // first entry of the working set.
      const int32_t p = PointFor(m, layer, error);
      if (!p)
        return 0;
      values.push_back(p);
      WalkFrom(b, bi, m, way, values);
    }
    // Merging can leave a single point, for instance when M is the last point in the walking
    // direction, and one point bounds nothing.
    DropRepeats(values);
    if (values.size() < 2 || values[0] < 0) {
      lot_Message(" ** Segments do not intersect");
      return 0;
    }
    const int32_t set = dntype_NewSetRec(layer, static_cast<int>(values.size()), values.data(),
                                         error);
    return set;
  }

  // Extension: the boundary segment meets the working set.
  Geom w;
  if (!Read(currentWorkingSet, w)) {
    lot_Message(" ** Segments do not intersect");
    return -currentWorkingSet;
  }
  // The crossing nearest the pick decides where the old boundary is left for the new one; working
  // set entries beyond it are dropped.
  GEO_Point x{};
  const int wi = NearestX(bs, w, pick, &x);
  if (wi < 0) {
    lot_Message(" ** Segments do not intersect");
    return -currentWorkingSet;
  }
  const Seg &ws = w.segs[static_cast<std::size_t>(wi)];
  // Entry numbers count from 1, so this keeps everything up to and including the start point of
  // the crossed segment: entry 3 keeps three values.
  values.assign(w.values.begin(), w.values.begin() + ws.entry);
  if (ws.arc) {
    // The kept entries end at the arc's start point, so its centre has to be added again for the
    // part before the crossing. A 270 degree arc cut after 100 degrees gets one centre instead of
    // two. A crossing at the start leaves no arc and needs no centre.
    const double st = w.StationOf(wi, x);
    if (st > kLotTol && st < ws.length - kLotTol)
      AppendCentre(values, ws.pc, st / ws.r);
    else if (st >= ws.length - kLotTol)
      AppendCentre(values, ws.pc, ws.sweep);
  }
  const int32_t p = PointFor(x, layer, error);
  if (!p)
    return -currentWorkingSet;
  values.push_back(p);
  const int way = b.StationOf(bi, pick) > b.StationOf(bi, x) ? 1 : -1;
  WalkFrom(b, bi, x, way, values);
  DropRepeats(values);
  // The set is rewritten in place so that its record number stays valid for the layout. Its first
  // entry is left alone and the rest replaced, which is why the old entries are copied before the
  // deletion.
  const std::vector<int32_t> old = w.values;
  int32_t e = 0;
  const int n = dntype_SetCount(currentWorkingSet);
  dntype_SetDeletePts(currentWorkingSet, 2, n, &e);
  std::vector<int32_t> tail(values.begin() + 1, values.end());
  // The insertion must report the full new count. A failed deletion, a changed first entry or an
  // empty tail skips it and leads to the restore below.
  bool ok = !e && values[0] == old[0] && !tail.empty() &&
            dntype_SetInsertPts(1, currentWorkingSet, 2, static_cast<int>(tail.size()),
                                tail.data(), &e) == static_cast<int>(values.size());
  if (!ok) {
    // Put the old entries back.
    int32_t ignored = 0;
    // Errors of the restore go to a separate variable so that the first failure is the one
    // reported.
    dntype_SetDeletePts(currentWorkingSet, 2, dntype_SetCount(currentWorkingSet), &ignored);
    std::vector<int32_t> oldTail(old.begin() + 1, old.end());
    if (!oldTail.empty())
      dntype_SetInsertPts(1, currentWorkingSet, 2, static_cast<int>(oldTail.size()),
                          oldTail.data(), &ignored);
    lot_Message(" ** Segments do not intersect");
    if (e && error)
      *error = e;
    return -currentWorkingSet;
  }
  return currentWorkingSet;
}

// ---- Cutting a lot

namespace {

// Writes straight into the layout's outline and its parallel point numbers, with n the next free
// index. pointNumbers must already be long enough. A false from the pushes means the outline is
// full, not that an element was left out.
struct Outline {
  LotLayout *lay;
  int n;
  bool Push(AreaElement e, int32_t number) {
    // Stops short of the array's real end, because the places behind the outline belong to the
    // setback lines.
    if (n >= kLotOutlineMax)
      return false;
    lay->outline[n] = e;
    lay->pointNumbers[static_cast<std::size_t>(n)] = number;
    ++n;
    return true;
  }
  bool PushVertex(GEO_Point p, int32_t number) {
    // A vertex equal to the one before it is skipped, and the earlier one keeps its number. After
    // a centre it is kept, as an arc may return to its own start.
    if (n > 0 && lay->outline[n - 1].kind <= 0 && Same({lay->outline[n - 1].x, lay->outline[n - 1].y}, p))
      return true;
    return Push({kAreaVertex, p.x, p.y}, number);
  }
  bool PushCentre(const Seg &s, double sweep) {
    if (sweep * s.r <= kLotTol)
      return true;
    return Push({sweep > kPi + 1e-9 ? kAreaCentreLong : kAreaCentre, s.c.x, s.c.y}, s.pc);
  }
};

// The path along a set from (i, si) to (j, sj), forward or backward; the end point itself is
// left to the caller.
bool Walk(const Geom &g, int i, double si, int j, double sj, bool forward, Outline &o) {
  // The start vertex must already be in the outline. With three segments of length 10, going from
  // station 4 on the first to station 5 on the third covers 4-10, 0-10 and 0-5, pushing the two
  // joints between. Centres go in before the vertex that ends their arc.
  if (forward) {
    for (int k = i; k <= j; ++k) {
      const Seg &s = g.segs[static_cast<std::size_t>(k)];
      const double from = k == i ? si : 0, to = k == j ? sj : s.length;
      if (s.arc && to > from && !o.PushCentre(s, (to - from) / s.r))
        return false;
      if (k != j && !o.PushVertex(s.b, s.pb))
        return false;
    }
  } else {
    // Travel is against the segments, so the first one is covered from its start up to si and the
    // last from sj to its end, and the joints are segment starts.
    for (int k = i; k >= j; --k) {
      const Seg &s = g.segs[static_cast<std::size_t>(k)];
      const double from = k == j ? sj : 0, to = k == i ? si : s.length;
      if (s.arc && to > from && !o.PushCentre(s, (to - from) / s.r))
        return false;
      if (k != j && !o.PushVertex(s.a, s.pa))
        return false;
    }
  }
  return true;
}

GEO_Point Xy(const AreaElement &e) { return {e.x, e.y}; }

// Length along outline elements from index `from` to index `to` (arcs by their length).
double OutlineLength(const LotLayout &lay, int from, int to) {
  // Centres are passed over and then looked up between two vertices, to tell an arc from a
  // straight piece.
  double total = 0;
  int prev = -1;
  for (int i = from; i <= to; ++i) {
    const AreaElement &e = lay.outline[i];
    if (AreaIsCentre(e))
      continue;
    if (prev >= 0) {
      const AreaElement &a = lay.outline[prev];
      if (i - prev >= 2 && AreaIsCentre(lay.outline[prev + 1])) {
        const AreaElement &c = lay.outline[prev + 1];
        const double r = Dist(Xy(c), Xy(a));
        const double u = std::atan2(a.y - c.y, a.x - c.x), v = std::atan2(e.y - c.y, e.x - c.x);
        // The raw difference can span the jump of atan2: 170 and -170 degrees give 340, folded
        // back to 20. A long-way centre takes the rest of the circle instead.
        double d = std::fabs(v - u);
        if (d > kPi)
          d = 2 * kPi - d;
        if (c.kind == kAreaCentreLong)
          d = 2 * kPi - d;
        total += r * d;
      } else {
        total += Dist(Xy(a), Xy(e));
      }
    }
    prev = i;
  }
  return total;
}

// The pieces of the frontage part of the outline (from P to the end): lines and arcs.
std::vector<Seg> FrontPieces(const LotLayout &lay) {
  // Needs frontIndex and outlineCount to be set and the closing copy of element 0 in place, since
  // the last piece ends there.
  std::vector<Seg> out;
  int prev = -1;
  for (int i = lay.frontIndex; i < lay.outlineCount; ++i) {
    const AreaElement &e = lay.outline[i];
    if (AreaIsCentre(e))
      continue;
    if (prev >= 0) {
      Seg s = Line(Xy(lay.outline[prev]), Xy(e));
      if (i - prev >= 2 && AreaIsCentre(lay.outline[prev + 1])) {
        s.c = Xy(lay.outline[prev + 1]);
        // A mere marker that the piece has a centre, not a point number.
        s.pc = 1;
        s.arc = true;
        s.r = Dist(s.c, s.a);
        const double cr = Cross(Sub(s.a, s.c), Sub(s.b, s.c));
        const bool longWay = lay.outline[prev + 1].kind == kAreaCentreLong;
        // A cross product of 0 or more means the short way is counter-clockwise, and going the
        // long way reverses that.
        s.sense = (cr >= 0) != longWay ? 1 : -1;
        double ang = std::fabs(std::atan2(cr, Dot(Sub(s.a, s.c), Sub(s.b, s.c))));
        s.sweep = longWay ? 2 * kPi - ang : ang;
        s.length = s.r * s.sweep;
      }
      out.push_back(s);
    }
    prev = i;
  }
  return out;
}

double DepthOf(const LotDefaults &d, const Seg &s) {
  // A radius equal to the limit counts as a small curve, here and in ClassOf, so depth and class
  // agree.
  if (!s.arc)
    return d.frontSetbackStraight;
  return s.r <= d.curveRadiusLimit + kLotTol ? d.frontSetbackSmallCurve : d.frontSetbackLargeCurve;
}
int ClassOf(const LotDefaults &d, const Seg &s) {
  // The classes are bits to be combined: a lot on a straight piece and a large curve gets 1 + 4 =
  // 5.
  if (!s.arc)
    return 1;
  return s.r <= d.curveRadiusLimit + kLotTol ? 2 : 4;
}

// The first side line (elements 0 and 1) and the new one (R and P).
void SideLines(const LotLayout &lay, GEO_Point *a1, GEO_Point *a2, GEO_Point *b1,
               GEO_Point *b2) {
  *a1 = Xy(lay.outline[0]);
  *a2 = Xy(lay.outline[1]);
  *b1 = Xy(lay.outline[lay.frontIndex]);
  *b2 = Xy(lay.outline[lay.frontIndex - 1]);
}

// Unit normal of the line a-b pointing into the lot (away from the frontage).
GEO_Point IntoLot(const LotLayout &lay, GEO_Point a, GEO_Point b) {
  GEO_Point d = Sub(b, a);
  const double l = std::hypot(d.x, d.y);
  if (l <= 0)
    return {0, 0};
  GEO_Point n{-d.y / l, d.x / l};
  GEO_Point a1, a2, b1, b2;
  SideLines(lay, &a1, &a2, &b1, &b2);
  // Both side lines are taken from the frontage to the rear, so their sum points into the lot
  // whichever way a-b runs.
  const GEO_Point inward = Add(Sub(a2, a1), Sub(b2, b1));
  if (Dot(n, inward) < 0)
    n = Scale(n, -1);
  return n;
}

// The line a-b cut with the two side lines; false when a cut is missing.
bool CutWithSides(const LotLayout &lay, GEO_Point a, GEO_Point b, GEO_Point *c1, GEO_Point *c2) {
  // The side lines are treated as endless here, so the cuts may fall beyond the lot's corners.
  GEO_Point a1, a2, b1, b2;
  SideLines(lay, &a1, &a2, &b1, &b2);
  return LineLine(a, b, a1, a2, c1) && LineLine(a, b, b1, b2, c2);
}

void StorePlace(LotLayout &lay, int place, GEO_Point c1, GEO_Point c2) {
  // Two elements per place, behind the outline: with 12 elements, place 2 uses indices 16 and 17.
  // They lie outside outlineCount and so add nothing to the area, but the count must be final
  // before they are stored.
  const int at = lay.outlineCount + 2 * place;
  lay.outline[at] = {kAreaVertex, c1.x, c1.y};
  lay.outline[at + 1] = {kAreaVertex, c2.x, c2.y};
}

// The front setback line: the frontage offset by `offset` between the two side lines.
int SetbackLine(LotLayout &lay, double offset, GEO_Point *e1, GEO_Point *e2) {
  // Returns 2 when both side lines cross the offset frontage once, the one result lot_Cut can use.
  // 1 means the second crossing is missing and 0 the first. Negative results mean several
  // crossings, which leave the setback line ambiguous, or that no offset line was made.
  Wendrel w{}, off{};
  WDRL_InitializeWendrel(&w);
  WDRL_InitializeWendrel(&off);
  int32_t error = 0;
  polyrec_WendrelFromRec(lay.frontageSet, &w, &error);
  double b = 0, e = 0;
  if (!error && lay.defaults.minFrontage > 0)
    polyrec_ExtendWendrel(lay.frontageSet, &w, lay.defaults.minFrontage, &error, &b, &e);
  int werr = 0;
  if (!error)
    WDRL_OffsetWendrel(&w, &off, offset, 0, &werr);
  std::vector<Seg> segs;
  if (!error && !werr)
    FromWendrel(off, segs);
  // The segments were copied into segs, so both Wendrels can be released before the returns that
  // follow.
  WDRL_DeleteWendrel(&w);
  WDRL_DeleteWendrel(&off);
  if (segs.empty())
    return -100;
  GEO_Point a1, a2, b1, b2;
  SideLines(lay, &a1, &a2, &b1, &b2);
  // Counts distinct crossings. At a joint of the offset line both pieces report the same point,
  // and counting it twice would make a clear crossing look ambiguous. The side is a piece with
  // ends, so a setback deeper than the side line gives 0.
  auto crossings = [&](GEO_Point p, GEO_Point q, GEO_Point *out) {
    std::vector<GEO_Point> xs, all;
    const Seg side = Line(p, q);
    for (const Seg &s : segs) {
      xs.clear();
      Intersect(side, s, xs);
      for (const GEO_Point &x : xs)
        if (std::none_of(all.begin(), all.end(), [&](GEO_Point y) { return Same(x, y); }))
          all.push_back(x);
    }
    if (!all.empty())
      *out = all.front();
    return static_cast<int>(all.size());
  };
  const int n1 = crossings(a1, a2, e1);
  if (n1 > 1)
    return -n1;
  const int n2 = crossings(b1, b2, e2);
  if (n2 > 1)
    return -100 - n1;
  return n1 + (n1 == 1 && n2 == 1 ? 1 : 0);
}

} // namespace

double lot_WidthAlongLine(LotLayout *layout, GEO_Point a, GEO_Point b, double extra, int place) {
  LotLayout &lay = *layout;
  // Besides returning the width, the call adds to the layout's frontage classes and stores the
  // line's ends at `place`.
  const GEO_Point n = IntoLot(lay, a, b);
  const GEO_Point d = Sub(b, a);
  const double dd = Dot(d, d);
  if (dd <= 0)
    return 0;
  // Position of a point along a-b, 0 at a and 1 at b.
  auto lambda = [&](GEO_Point x) { return Dot(Sub(x, a), d) / dd; };
  auto behind = [&](GEO_Point x) { return -Dot(n, Sub(x, a)); }; // distance towards the frontage
  double shortfall = 0;
  for (const Seg &s : FrontPieces(lay)) {
    // The distance from a-b to a piece is smallest at one of a few points: the piece's ends, the
    // points square to a and b, and for an arc the point reaching farthest into the lot. Testing
    // these replaces a search along the piece.
    std::vector<GEO_Point> cand{s.a, s.b};
    const GEO_Point perp{-d.y, d.x};
    if (s.arc) {
      LineCircle(a, Add(a, perp), s.c, s.r, cand);
      LineCircle(b, Add(b, perp), s.c, s.r, cand);
      cand.push_back(Add(s.c, Scale(n, s.r)));
    } else {
      GEO_Point x;
      if (LineLine(s.a, s.b, a, Add(a, perp), &x))
        cand.push_back(x);
      if (LineLine(s.a, s.b, b, Add(b, perp), &x))
        cand.push_back(x);
    }
    bool met = false;
    double nearest = 0;
    for (const GEO_Point &x : cand) {
      const double l = lambda(x);
      if (l < -1e-9 || l > 1 + 1e-9 || !OnSeg(s, x, kLotTol))
        continue;
      const double dist = behind(x);
      if (!met || dist < nearest)
        nearest = dist;
      met = true;
    }
    // No part of the piece lies in front of a-b, so neither its depth nor its class applies to
    // this line.
    if (!met)
      continue;
    lay.frontageClasses |= ClassOf(lay.defaults, s);
    // With a depth of 25 and a piece only 22 away the line must move back 3. The largest shortfall
    // over the pieces is kept, so one shift satisfies them together. For the building-depth line,
    // extra raises the needed distance.
    shortfall = std::max(shortfall, DepthOf(lay.defaults, s) + extra - nearest);
  }
  GEO_Point c1 = a, c2 = b;
  const GEO_Point shift = Scale(n, shortfall > 0 ? shortfall : 0);
  // The shifted line is cut again because side lines that are not parallel give a different width
  // there.
  if (!CutWithSides(lay, Add(a, shift), Add(b, shift), &c1, &c2))
    return 0;
  const double width = Dist(c1, c2);
  if (width > 0) {
    if (lay.outlineCount + 2 * place + 1 >= kLotOutlineMax + kLotSetbackPlaces)
      return 0;
    StorePlace(lay, place, c1, c2);
  }
  return width;
}

int lot_Cut(LotLayout *layout, int32_t segment, GEO_Point corner, int square,
            int32_t *newWorkingSegment, int32_t *frontageClasses) {
  LotLayout &lay = *layout;
  const LotDefaults &def = lay.defaults;
  // Results of the last cut are cleared first, so a failed cut does not show old figures. Once the
  // area has been found the cut succeeds, and trouble with a setback line appears as a width of 0
  // or less.
  lay.area = 0;
  lay.frontageWidth = lay.widthAtFrontSetback = lay.widthAtBuildingDepth = 0;
  lay.widthAtRearSetback = lay.widthAtRear = 0;
  lay.frontageClasses = 0;
  Geom f, w;
  if (!Read(lay.frontageSet, f) || !Read(lay.workingSet, w))
    return 0;
  const int fi = f.IndexOf(segment);
  const int si = f.IndexOf(lay.startSegment);
  const int wsi = w.IndexOf(lay.workingSegment);
  if (fi < 0 || si < 0 || wsi < 0)
    return 0;
  const Seg &fs = f.segs[static_cast<std::size_t>(fi)];
  const double stP = f.StationOf(fi, corner);

  // Side line.
  double bearing = lay.sideBearing;
  // Without `square` the bearing already in the layout is used. With it, the side line stands at
  // right angles to the frontage: a segment running at azimuth 0 with side 1 gives 90.
  if (square) {
    if (!fs.arc) {
      bearing = Azimuth(fs.a, fs.b) + lay.side * 90.0;
    } else {
      // Outward on the right of a counter-clockwise arc.
      const bool outward = lay.side * fs.sense > 0;
      bearing = outward ? Azimuth(fs.c, corner) : Azimuth(corner, fs.c);
    }
    // Brings the bearing into 0 to 360: side -1 on azimuth 0 gives -90, which becomes 630 and then
    // 270.
    bearing = std::fmod(bearing + 720.0, 360.0);
  }
  lay.sideBearing = bearing;
  GEO_Point rear{};
  // The rear corner is the first place where the side line meets the working boundary. The corner
  // itself is skipped, as it may lie on that boundary too.
  const int ri = NearestX(Line(corner, Along(corner, bearing, kFar)), w, corner, &rear, kLotTol,
                          corner);
  if (ri < 0)
    return 0;
  const Seg &rs = w.segs[static_cast<std::size_t>(ri)];
  // With a carried first side line, a rear corner on an earlier working segment would lie behind
  // the place where this lot begins.
  if (lay.carried && rs.entry < lay.workingSegment)
    return 0;
  const double stR = w.StationOf(ri, rear);

  // Outline.
  Outline o{&lay, lay.carried ? 2 : 1};
  // A carried lot already has elements 0 and 1, the side line shared with the lot before, and the
  // walk resumes at its rear corner. Otherwise element 0 alone is in place and the walk starts at
  // the beginning of the working segment.
  double stStart = 0;
  if (lay.carried)
    stStart = w.StationOf(wsi, Xy(lay.outline[1]));
  // With no stretch of boundary between the start and the rear corner there is nothing to walk.
  if (ri > wsi || (ri == wsi && stR > stStart)) {
    if (!Walk(w, wsi, stStart, ri, stR, true, o))
      return 0;
  }
  // A rear corner on the last working-set point is that point.
  if (!o.PushVertex(rear, 0))
    return 0;
  // Pushed without the repeat test so that P gets its own element; frontIndex and the lookup of
  // the new side line at frontIndex - 1 depend on it.
  if (!o.Push({kAreaVertex, corner.x, corner.y}, 0))
    return 0;
  lay.frontIndex = o.n - 1;
  // The outline returns along the frontage from P to element 0. When P lies at or past that
  // corner, such as station 80 against 0 on the same segment, the way back runs against the set's
  // direction.
  const double stS = f.StationOf(si, Xy(lay.outline[0]));
  const bool back = (fi > si) || (fi == si && stP >= stS);
  if (back) {
    if (!Walk(f, fi, stP, si, stS, false, o))
      return 0;
  } else {
    if (!Walk(f, fi, stP, si, stS, true, o))
      return 0;
  }
  // The closing copy of element 0.
  if (!o.Push(lay.outline[0], lay.pointNumbers[0]) || o.n > kLotOutlineMax - 1)
    return 0;
  // Set before the measurements below, since the frontage pieces and the setback places are found
  // from it.
  lay.outlineCount = o.n;
  *newWorkingSegment = rs.entry;

  double area = 0, length = 0, centroid[2] = {0, 0};
  if (area_OfBoundary(lay.outlineCount, lay.outline, &area, &length, centroid) != 0)
    return 0;
  lay.area = area;
  // Measured along the frontage, arcs by their length, so it can exceed the straight distance
  // between the two corners.
  lay.frontageWidth = OutlineLength(lay, lay.frontIndex, lay.outlineCount - 1);
  lay.widthAtRear = OutlineLength(lay, 1, lay.frontIndex - 1);

  // Setback depth over the frontage part.
  double depth = 0;
  // The deepest setback among the pieces governs the whole line: 25 on the straight part and 30 on
  // a curve give 30.
  for (const Seg &s : FrontPieces(lay))
    depth = std::max(depth, DepthOf(def, s));
  // The sign sends the offset to the side of the frontage on which the lot lies.
  const double offset = lay.side * depth;

  if (def.buildingDepth > 0) {
    GEO_Point e1, e2;
    if (SetbackLine(lay, offset, &e1, &e2) == 2) {
      // The building-depth line is the chord of the front setback line moved deeper into the lot;
      // lot_WidthAlongLine then moves it further where the frontage comes too close.
      const GEO_Point shift = Scale(IntoLot(lay, e1, e2), def.buildingDepth);
      GEO_Point c1, c2;
      if (CutWithSides(lay, Add(e1, shift), Add(e2, shift), &c1, &c2)) {
        if (lay.outlineCount + 5 >= kLotOutlineMax)
          lay.widthAtBuildingDepth = -1;
        else
          lay.widthAtBuildingDepth = lot_WidthAlongLine(&lay, c1, c2, def.buildingDepth, 2);
      } else {
        lay.widthAtBuildingDepth = -1;
      }
    } else {
      lay.widthAtBuildingDepth = -1;
    }
  }
  if (def.frontSetbackStraight > 0 || def.frontSetbackSmallCurve > 0 ||
      def.frontSetbackLargeCurve > 0) {
    GEO_Point e1, e2;
    const int ends = SetbackLine(lay, offset, &e1, &e2);
    // A negative code from SetbackLine is passed on as the width, while 0 or 1, a missing
    // crossing, becomes -1.
    lay.widthAtFrontSetback = ends == 2 ? lot_WidthAlongLine(&lay, e1, e2, 0, 0)
                                        : (ends < 0 ? ends : -1);
  }
  if (def.rearSetback > 0) {
    // The rear line runs along the lot's rear, from its first rear corner to the new one.
    const GEO_Point r1 = Xy(lay.outline[1]), r2 = Xy(lay.outline[lay.frontIndex - 1]);
    const GEO_Point a = Xy(lay.outline[0]);
    // Gives the line through element 0 the direction of the rear; its length has no meaning of its
    // own.
    const GEO_Point b = Add(a, Sub(r2, r1));
    const GEO_Point n = IntoLot(lay, a, b);
    // The rear vertex nearest to that line sets the limit. Vertices 120 and 110 away with a
    // setback of 10 give a move of 100, so none of them is closer than the setback.
    double move = kFar;
    for (int i = 1; i < lay.frontIndex; ++i)
      if (!AreaIsCentre(lay.outline[i]))
        move = std::min(move, Dot(n, Sub(Xy(lay.outline[i]), a)) - def.rearSetback);
    GEO_Point c1, c2;
    // Equal rear corners give no direction for the line, so a lot that ends in a point gets -1
    // here.
    if (Dist(r1, r2) > kLotTol && move < kFar &&
        CutWithSides(lay, Add(a, Scale(n, move)), Add(b, Scale(n, move)), &c1, &c2)) {
      lay.widthAtRearSetback = Dist(c1, c2);
      StorePlace(lay, 1, c1, c2);
    } else {
      lay.widthAtRearSetback = -1;
    }
  }
  *frontageClasses = lay.frontageClasses;
  return 1;
}
