// Mass-haul balancing: balance lines laid across a loop of an ordinate at a crest or trough,
// one per haul-distance class, with their volumes and centroid haul distances; and the haul
// report values of balances.
#include <algorithm>
#include <cmath>
#include <new>

#include "core/runtime/host.h"
#include "roads/alignments.h"
#include "roads/haul.h"
#include "roads/haul_gen.h"
#include "roads/road.h"
#include "roads/road_tables.h"
#include "roads/road_views.h"
#include "roads/view_lists.h"

using corvex::kRoadTol;

namespace {

// The index is not checked, so callers must have validated i first; a lookup that left -1 would
// wrap to a huge size_t.
template <class T> T &At(std::vector<T> &v, int i) { return v[static_cast<std::size_t>(i)]; }
template <class T> int Count(const std::vector<T> &v) { return static_cast<int>(v.size()); }

bool Unset(double v) { return v < -1e29; }

// This test also picks the working mode: a valid index means that material's own ordinate, while
// any other value, such as -1, means the combined mass ordinate.
bool ValidMaterial(int material) { return material >= 0 && material < road_NumberMaterials(); }

// Materials with flag bit 0 set take no part in the combined sums of ClassVolumes or in
// FlattenMaterials. The validity test comes first because the flag is read by index.
bool KeptApart(int material) {
  return ValidMaterial(material) && (road_Get()->materials[static_cast<std::size_t>(material)]
                                         .flags &
                                     1u);
}

// Steps within kRoadTol count as flat, so rounding noise in a curve does not produce turning
// points.
int Klass(double increment) { return increment > kRoadTol ? 1 : increment < -kRoadTol ? -1 : 0; }

struct Turn {
  int node = 0;
  int direction = 0; // +1 crest, -1 trough
};

// The turning points of a curve with its two ends: where a rise gives way to a fall (crest)
// or a fall to a rise (trough); flat runs are stepped over (a top's first node counts).
std::vector<Turn> TurningPoints(const HaulCurve &c) {
  std::vector<Turn> t;
  const int n = Count(c);
  if (n < 2)
    return t;
  // Finds the first step that is not flat. On an entirely flat curve it stays 0, and only the two
  // ends are returned, which haul_BalanceRange rejects as fewer than three.
  int first = 0;
  for (int k = 1; k < n && !first; ++k)
    first = Klass(c[k].y - c[k - 1].y);
  // The first node gets the opposite of the first movement: a curve that starts by rising starts
  // in a trough. Heights 0, 5, 2 give node 0 as -1, node 1 as +1 and node 2 as -1.
  t.push_back({0, first > 0 ? -1 : 1});
  int last = first, lastChange = 0;
  for (int k = 1; k + 1 < n; ++k) {
    const int out = Klass(c[k + 1].y - c[k].y);
    const int in = Klass(c[k].y - c[k - 1].y);
    if (in != 0)
      lastChange = k;
    // With heights 0, 5, 5, 2 the fall is noticed at node 2, but the step into it is flat, so
    // lastChange supplies node 1.
    if (out != 0 && last != 0 && out != last)
      t.push_back({in != 0 ? k : lastChange, last > 0 ? 1 : -1});
    if (out != 0)
      last = out;
  }
  t.push_back({n - 1, last > 0 ? 1 : -1});
  return t;
}

// The value of a curve at x (linear between nodes; outside, the end values or, as the sums
// of ordinates count them, 0).
class Probe {
public:
  // Keeps a reference to the curve, which must therefore outlive the probe.
  explicit Probe(const HaulCurve &c, bool zeroOutside = false)
      : c_(c), zeroOutside_(zeroOutside) {}
  double At(double x) {
    if (c_.empty())
      return 0;
    if (zeroOutside_ && (x < c_.front().x - kRoadTol || x > c_.back().x + kRoadTol))
      return 0;
    if (x <= c_.front().x)
      return c_.front().y;
    if (x >= c_.back().x)
      return c_.back().y;
    if (i_ > 0 && c_[i_ - 1].x > x)
      i_ = 0;
    // Stops at the last node at or before x, so where two nodes share an x the value after the
    // vertical step is the one used.
    while (i_ + 1 < c_.size() && c_[i_ + 1].x <= x)
      ++i_;
    const HaulPt &a = c_[i_], &b = c_[std::min(i_ + 1, c_.size() - 1)];
    return b.x > a.x ? a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x) : b.y;
  }

private:
  const HaulCurve &c_;
  bool zeroOutside_;
  std::size_t i_ = 0;
};

// The result is signed, positive where the curve climbs; ClassVolumes relies on this to tell cut
// from fill.
double Rise(const HaulCurve &c, double from, double to, bool zeroOutside = false) {
  Probe p(c, zeroOutside);
  const double a = p.At(from);
  return p.At(to) - a;
}

// Removes the rise between x1 and x2: flat there, everything beyond lowered by it.
HaulCurve Flattened(const HaulCurve &c, double x1, double x2) {
  Probe p(c);
  // With nodes (0,0), (10,10), (20,0) and the span 5..10, y1 is 5 and the rise 5. The result is
  // (0,0), (5,5), (10,5), (20,-5): nodes inside the span are dropped and later ones keep their
  // shape, 5 lower.
  const double y1 = p.At(x1), rise = p.At(x2) - y1;
  HaulCurve out;
  out.reserve(c.size() + 2);
  bool inserted = false;
  for (const HaulPt &q : c) {
    if (q.x < x1 - kRoadTol) {
      out.push_back(q);
      continue;
    }
    if (!inserted) {
      out.push_back({x1, y1});
      out.push_back({x2, y1});
      inserted = true;
    }
    if (q.x > x2 + kRoadTol)
      out.push_back({q.x, q.y - rise});
  }
  if (!inserted && !c.empty() && c.back().x >= x1 - kRoadTol) {
    out.push_back({x1, y1});
    out.push_back({x2, y1});
  }
  return out;
}

// A missing line or one with fewer than two nodes has nothing to flatten and counts as success.
bool FlattenLine(Wendrel *w, double x1, double x2) {
  if (!w || w->count < 2)
    return true;
  return haul_WriteCurve(w, Flattened(haul_ReadCurve(w), x1, x2));
}

// One flank of the loop walked outward from its top: levels (in the loop's orientation, the
// top highest) and their x.
struct Flank {
  std::vector<double> x, y; // from the top outward; y non-increasing
  // The x at level v: inner (nearest the top) or outer end of a flat run at that level.
  double X(double v, bool inner) const {
    // With y 10, 6, 6, 2 at x 50, 40, 30, 20 and v = 6, the inner answer is 40 and the outer 30. A
    // level below the last node gives the outermost x. The binary search needs y sorted, so a
    // flank that rises outward would give wrong positions.
    const int n = Count(y);
    // The first node below the top at or under v (y never rises outward).
    const auto it = std::partition_point(y.begin() + 1, y.end(),
                                         [v](double value) { return value > v + 1e-12; });
    const int k = static_cast<int>(it - y.begin());
    if (k >= n)
      return x.back();
    auto outerEnd = [&](int j) {
      while (j + 1 < n && std::fabs(y[static_cast<std::size_t>(j + 1)] - v) < 1e-12)
        ++j;
      return x[static_cast<std::size_t>(j)];
    };
    const double ya = y[static_cast<std::size_t>(k - 1)], yb = y[static_cast<std::size_t>(k)];
    const double xa = x[static_cast<std::size_t>(k - 1)], xb = x[static_cast<std::size_t>(k)];
    // Reached when the flank starts flat and v is the level of its top. Interpolating would divide
    // by almost zero, so an end of the run is returned instead.
    if (ya - yb < 1e-12)
      return inner ? xa : outerEnd(k);
    if (!inner && std::fabs(yb - v) < 1e-12)
      return outerEnd(k);
    return xa + (xb - xa) * (ya - v) / (ya - yb);
  }
  // The rise between two levels and the x of its centroid (Σ Δy · segment middle / rise).
  void Part(double lo, double hi, double *rise, double *centre) const {
    // Each segment is clipped to the band lo..hi and weighted by its height, not its length. For a
    // segment from (50,10) to (40,0) and the band 4..8, the clipped ends lie at x 48 and 44, so
    // the rise is 4 and the centre 46.
    double sum = 0, moment = 0;
    for (std::size_t k = 1; k < y.size(); ++k) {
      const double ya = std::min(y[k - 1], hi), yb = std::max(y[k], lo);
      // Segments outside the band add nothing, and flat ones would make xAt divide by zero.
      if (ya - yb <= 0 || y[k - 1] - y[k] <= 0)
        continue;
      auto xAt = [&](double v) {
        return x[k - 1] + (x[k] - x[k - 1]) * (y[k - 1] - v) / (y[k - 1] - y[k]);
      };
      const double d = ya - yb;
      sum += d;
      moment += d * 0.5 * (xAt(ya) + xAt(yb));
    }
    *rise = sum;
    *centre = sum > 0 ? moment / sum : 0;
  }
};

// The levels where a flank has nodes, highest first, down to `floor`.
std::vector<double> Levels(const Flank &a, const Flank &b, double floor) {
  // Merges two descending lists and drops repeats. Levels 10, 6, 2 and 10, 7, 3 with floor 3 give
  // 10, 7, 6, 3.
  std::vector<double> v;
  v.reserve(a.y.size() + b.y.size() + 1);
  std::size_t i = 0, j = 0;
  while (i < a.y.size() || j < b.y.size()) {
    double y = 0;
    if (j == b.y.size() || (i < a.y.size() && a.y[i] >= b.y[j]))
      y = a.y[i++];
    else
      y = b.y[j++];
    if (y < floor)
      break;
    if (v.empty() || y < v.back() - 1e-12)
      v.push_back(y);
  }
  // The floor must be the last entry, because haul_BalanceRange takes reaching the final level as
  // having reached the bottom of the loop.
  if (v.empty() || v.back() > floor + 1e-12)
    v.push_back(floor);
  return v;
}

// Returns the curve that balancing consumes, still owned by the mass haul. The mass ordinate is
// made on first use as a copy of the factored ordinate, so flattening it leaves the factored one
// intact. Null means there is nothing to balance.
Wendrel *BalanceOrdinate(int road, int massHaul, int material) {
  MassHaul *m = haul_MassHaul(road, massHaul);
  if (!m)
    return nullptr;
  if (ValidMaterial(material)) {
    int o = -1;
    if (!haul_FindOrdinate(road, massHaul, material, &o) || !At(m->ordinates, o).HasLines())
      return nullptr;
    return At(m->ordinates, o).line(3);
  }
  Wendrel *mass = m->lines[kMassOrdinate].get();
  if (!mass) {
    const Wendrel *factored = m->lines[kFactoredOrdinate].get();
    if (!factored)
      return nullptr;
    Wendrel w;
    WDRL_InitializeWendrel(&w);
    int error = 0;
    WDRL_CopyWendrel(&w, factored, &error);
    w.color = 15;
    // Running out of memory in Set becomes an error flag, so that the release of w below still
    // runs and the caller sees a null result.
    try {
      if (!error)
        m->lines[kMassOrdinate].Set(w);
    } catch (const std::bad_alloc &) {
      error = 1;
    }
    WDRL_DeleteWendrel(&w);
    if (error)
      return nullptr;
    mass = m->lines[kMassOrdinate].get();
    dn_roads_AddToView(mass, corvex::kRoadViewMassHaul);
  }
  return mass;
}

// When the conversion fails the station itself serves as the length. The road is dereferenced
// unchecked, so callers must have established that it exists.
double LengthOf(int road, double station, int zone) {
  double length = station;
  if (road_StationToLengthHal(haul_Road(road)->hal, station, zone, &length) != 0)
    return station;
  return length;
}

// The lengths of the begin and end of a skip point's skip; false when it names none.
bool SkipLengths(int road, const Sigpt &p, double *b1, double *b2) {
  Road *r = haul_Road(road);
  if (p.ref1 < 0 || p.ref1 >= Count(r->skips))
    return false;
  const Skip &s = At(r->skips, p.ref1);
  *b1 = LengthOf(road, s.beginStation, s.beginZone);
  *b2 = LengthOf(road, s.endStation, s.endZone);
  return true;
}

// The x range a balance at xT may use, narrowed by the haul barriers; false when xT lies in
// a barrier skip.
bool BarrierRange(int road, double xT, double start, double end, double *lo, double *hi) {
  // start and end are copies by value, so narrowing *lo and *hi does not change the tests for
  // later barriers, even though the caller passes the same variables for both.
  Road *r = haul_Road(road);
  for (const Sigpt &p : r->sigpts) {
    if (p.SubKind() != 2)
      continue;
    if (p.Kind() != corvex::kSigptSkip) {
      const double b = LengthOf(road, p.station, p.zone);
      // A barrier beyond the top pulls in the upper limit, one at or before it raises the lower
      // limit. With the top at 250, a barrier at 300 sets hi to at most 300, and one at 180 sets
      // lo to at least 180.
      if (xT < b - kRoadTol && b < end)
        *hi = std::min(*hi, b);
      else if (b - kRoadTol < xT && b > start)
        *lo = std::max(*lo, b);
      continue;
    }
    double b1 = 0, b2 = 0;
    if (!SkipLengths(road, p, &b1, &b2))
      continue;
    if (xT < b1 - kRoadTol && b1 < end)
      *hi = std::min(*hi, b1);
    else if (b2 - kRoadTol < xT && b2 > start)
      *lo = std::max(*lo, b2);
    else if (b1 < end && b2 > start)
      return false;
  }
  return true;
}

// The part of a curve between x1 and x2 (both ends interpolated).
HaulCurve Between(const HaulCurve &c, double x1, double x2) {
  HaulCurve out;
  Probe p(c);
  // Nodes within kRoadTol of an end are left out, since the interpolated end point stands in for
  // them. The result has at least two points.
  out.push_back({x1, p.At(x1)});
  for (const HaulPt &q : c)
    if (q.x > x1 + kRoadTol && q.x < x2 - kRoadTol)
      out.push_back(q);
  out.push_back({x2, p.At(x2)});
  return out;
}

// Sums the cross-haul line over x1..x2 (intervals split in proportion) and clears that part.
double TakeCrossHaul(Wendrel *w, double x1, double x2) {
  if (!w || w->count < 2)
    return 0;
  // In this line a node's y is the quantity of the interval that ends at it, not a running height.
  // The first node, and one that does not advance in x, closes no interval and is copied as it is.
  HaulCurve c = haul_ReadCurve(w);
  HaulCurve out;
  out.reserve(c.size() + 2);
  double sum = 0;
  for (std::size_t k = 0; k < c.size(); ++k) {
    if (k == 0 || c[k].x <= c[k - 1].x) {
      out.push_back(c[k]);
      continue;
    }
    const double a = c[k - 1].x, b = c[k].x, y = c[k].y;
    const double lo = std::max(a, x1), hi = std::min(b, x2);
    if (hi <= lo) {
      out.push_back(c[k]);
      continue;
    }
    // For an interval 0..100 holding 40 and the span 25..75, 20 is taken and the nodes become
    // (25,10), (75,0), (100,10). The taken part stays at zero, so a second call over the same span
    // yields nothing more.
    const double part = y * (hi - lo) / (b - a);
    sum += part;
    if (lo > a + kRoadTol)
      out.push_back({lo, y * (lo - a) / (b - a)});
    out.push_back({hi, 0});
    if (hi < b - kRoadTol)
      out.push_back({b, y * (b - hi) / (b - a)});
  }
  haul_WriteCurve(w, out);
  return sum;
}

// The pen of class lines: the phase's (15 for all phases), then the view's balance-line pen.
int16_t ClassPen(int phase) {
  // The view's record wins when there is one; the phase's pen is only the fallback, and 15 stands
  // in when the phase is out of range.
  const RoadViewRecord *v = dn_roads_ViewRecord(corvex::kRoadViewMassHaul);
  if (v)
    return v->words[4];
  RoadDesign *d = road_Get();
  return phase >= 0 && phase < Count(d->phases) ? At(d->phases, phase).display1 : int16_t{15};
}

bool MakeLine(CachedWendrel &c, const HaulCurve &points, const double *z, int index, int phase,
              int16_t pen, int16_t linetype, int16_t fill) {
  Wendrel w;
  WDRL_InitializeWendrel(&w);
  w.index = index;
  // A negative phase wraps in this unsigned field: -1 becomes 0xFFFFFFFF.
  w.mod = static_cast<uint32_t>(phase);
  w.color = pen;
  w.linetype = linetype;
  w.fillColor = fill;
  if (!haul_WriteCurve(&w, points)) {
    WDRL_DeleteWendrel(&w);
    return false;
  }
  // z must point to two values, for the first and last point. The class line uses them to carry
  // its haul distance and hauled volume, not heights.
  if (z && w.first) {
    w.first->point.z = z[0];
    w.last->point.z = z[1];
  }
  try {
    c.Set(w);
  } catch (const std::bad_alloc &) {
    WDRL_DeleteWendrel(&w);
    return false;
  }
  return true;
}

// Cut and fill keep their signs, so a balanced pair in the combined case sums to zero;
// haul_BalanceRange drops the sign only in its totals.
struct ClassResult {
  double cut = 0, fill = 0, cross = 0;
};

// Cut, fill and cross haul of one class over its sides; false when they do not balance.
bool ClassVolumes(int road, int massHaul, int material, double x1, double x2,
                  const BalanceVolume &v, ClassResult *out) {
  MassHaul *m = haul_MassHaul(road, massHaul);
  if (ValidMaterial(material)) {
    int o = -1;
    // The lookup result is not tested because haul_BalanceRange already obtained its curve from
    // this same ordinate.
    haul_FindOrdinate(road, massHaul, material, &o);
    const MaterialOrdinate &ord = At(m->ordinates, o);
    if (ord.line(1)->count == 0) {
      // With a single curve the loop balances by construction: whatever the cut side rises, the
      // fill side falls, so fill is simply the negative.
      out->cut = Rise(haul_ReadCurve(ord.line(3)), v.cutLow, v.cutHigh);
      out->fill = -out->cut;
      return true;
    }
    // With a fill list: cut is the rise of the factored cut, fill that of the fill list, over
    // both sides; on each side the smaller of the two is placed across the section.
    const HaulCurve w2 = haul_ReadCurve(ord.line(2)), w1 = haul_ReadCurve(ord.line(1));
    const double sides[2][2] = {{v.cutLow, v.cutHigh}, {v.fillLow, v.fillHigh}};
    for (const auto &side : sides) {
      const double c = Rise(w2, side[0], side[1], true);
      const double f = Rise(w1, side[0], side[1], true);
      out->cut += c;
      out->fill += f;
      out->cross += std::min(std::fabs(c), std::fabs(f));
    }
    return true;
  }
  // In the combined case material 0 must not rise and the others must not fall over x1..x2. Two
  // cut materials rising 30 and 12 need material 0 to fall by 42; any other sum rejects the class.
  for (const MaterialOrdinate &o : m->ordinates) {
    if (!o.HasLines() || KeptApart(o.material))
      continue;
    const double rise = Rise(haul_ReadCurve(o.line(3)), x1, x2);
    if (o.material == 0) {
      if (rise > kRoadTol)
        return false;
      out->fill += rise;
    } else {
      if (rise < -kRoadTol)
        return false;
      out->cut += rise;
    }
  }
  if (std::fabs(out->cut + out->fill) > kRoadTol)
    return false;
  // Taken last because it clears the line: a class rejected above must leave the cross haul in
  // place. Narrower classes have already emptied their part, so a wider one receives only the
  // remainder.
  out->cross = TakeCrossHaul(m->lines[kMassCrossHaul].get(), x1, x2);
  return true;
}

// Called after each accepted class. The next, wider class is measured over its whole x1..x2, and
// flattening the inner part leaves it only the outer rings.
void FlattenMaterials(int road, int massHaul, int material, double x1, double x2) {
  MassHaul *m = haul_MassHaul(road, massHaul);
  for (MaterialOrdinate &o : m->ordinates) {
    if (!o.HasLines() || KeptApart(o.material))
      continue;
    if (ValidMaterial(material) && o.material != material)
      continue;
    FlattenLine(o.line(3), x1, x2);
  }
}

} // namespace

// Balances the loop around the turning point nearest to station, one class for each entry of
// ranges, from the top down. Returns 1 only if at least one class was stored. The ranges must
// ascend, since the level index li only moves forward.
int haul_BalanceRange(int road, int massHaul, int material, int progressBase, double station,
                      int replace) {
  (void)progressBase;
  MassHaul *m = haul_MassHaul(road, massHaul);
  if (!m || Unset(station) || m->ranges.empty())
    return 0;
  Wendrel *R = BalanceOrdinate(road, massHaul, material);
  if (!R)
    return 0;
  const HaulCurve C = haul_ReadCurve(R);
  const std::vector<Turn> turns = TurningPoints(C);
  if (turns.size() < 3)
    return 0;
  std::size_t ti = 0;
  for (std::size_t k = 1; k < turns.size(); ++k)
    if (std::fabs(C[static_cast<std::size_t>(turns[k].node)].x - station) <
        std::fabs(C[static_cast<std::size_t>(turns[ti].node)].x - station))
      ti = k;
  // The two ends of the curve are turning points without a loop on both sides, so they cannot be
  // balanced.
  if (ti == 0 || ti + 1 == turns.size())
    return 0;
  const int d = turns[ti].direction;
  const int tn = turns[ti].node;
  const double xT = C[static_cast<std::size_t>(tn)].x, yT = C[static_cast<std::size_t>(tn)].y;
  double lo = C.front().x, hi = C.back().x;
  if (!BarrierRange(road, xT, lo, hi, &lo, &hi))
    return 0;
  // The loop ends at the neighbouring turning points; one at T's level is left out.
  auto loopEnd = [&](int k, int towardT) {
    if (std::fabs(C[static_cast<std::size_t>(k)].y - yT) < kRoadTol && k + towardT != tn)
      k += towardT;
    return C[static_cast<std::size_t>(k)].x;
  };
  lo = std::max(lo, loopEnd(turns[ti - 1].node, 1));
  // Multiplying heights by the direction turns a trough into a crest: -8 with direction -1 becomes
  // 8. All levels below are in this flipped sense until yLine is turned back for drawing.
  hi = std::min(hi, loopEnd(turns[ti + 1].node, -1));
  // The flanks from T outward, in the loop's orientation (T on top).
  const double s = d;
  Flank left, right;
  Probe probe(C);
  left.x.push_back(xT);
  left.y.push_back(s * yT);
  for (int k = tn - 1; k >= 0 && C[static_cast<std::size_t>(k)].x > lo; --k) {
    left.x.push_back(C[static_cast<std::size_t>(k)].x);
    left.y.push_back(s * C[static_cast<std::size_t>(k)].y);
  }
  left.x.push_back(lo);
  left.y.push_back(s * probe.At(lo));
  right.x.push_back(xT);
  right.y.push_back(s * yT);
  for (int k = tn + 1; k < Count(C) && C[static_cast<std::size_t>(k)].x < hi; ++k) {
    right.x.push_back(C[static_cast<std::size_t>(k)].x);
    right.y.push_back(s * C[static_cast<std::size_t>(k)].y);
  }
  right.x.push_back(hi);
  right.y.push_back(s * probe.At(hi));
  // A running minimum removes the small outward rises that TurningPoints ignores as flat. Without
  // it y would not be sorted, as the search in Flank::X requires.
  for (Flank *f : {&left, &right})
    for (std::size_t k = 1; k < f->y.size(); ++k)
      f->y[k] = std::min(f->y[k], f->y[k - 1]);
  // The lowest level both flanks reach is the higher of their outer ends. When the top lies above
  // zero it may not go below zero either: ends at 20 and -30 give 20, ends at -10 and -30 give 0.
  double level = std::max(left.y.back(), right.y.back());
  if (s * yT > 0)
    level = std::max(level, 0.0);
  const double top = s * yT;
  // Loops that are too shallow or too narrow are turned away here, before anything is saved.
  if (top - level < kRoadTol || right.X(level, false) - left.X(level, false) < 0.0002)
    return 0;

  int b = -1;
  // The lookup stands first in the condition so that it also runs when replace is set, with b then
  // handed to haul_SaveHaulBalance.
  if (haul_FindHaulBalance(road, massHaul, material, xT, &b) && !replace)
    return 0;
  int32_t error = 0;
  if (!haul_SaveHaulBalance(road, massHaul, xT, yT, material, d, &b, &error))
    return 0;
  const std::vector<double> levels = Levels(left, right, level);
  const int16_t pen = ClassPen(m->phase);
  RoadDesign *design = road_Get();
  const int16_t linetype =
      m->phase >= 0 && m->phase < Count(design->phases) ? At(design->phases, m->phase).display2
                                                        : int16_t{0};
  // The first class has the top itself as its inner bound, a band of zero width at xT.
  double prevLevel = top, prevX1 = xT, prevX2 = xT;
  double lastX1 = 0, lastX2 = 0;
  bool any = false;
  std::size_t li = 0;
  for (std::size_t ri = 0; ri < m->ranges.size(); ++ri) {
    // An escape is honoured only from the second class on; the classes stored so far are kept and
    // totalled below.
    if (ri > 0 && host_CheckEscape())
      break;
    const double r = m->ranges[ri];
    // The level where the loop is r wide (the loop's level when it is narrower: last class).
    bool last = false;
    double v = level, x1 = 0, x2 = 0;
    while (li < levels.size() &&
           right.X(levels[li], true) - left.X(levels[li], true) < r - 1e-9)
      ++li;
    // Even the lowest level is narrower than r, so this class takes the whole loop and ends the
    // series.
    if (li == levels.size()) {
      last = true;
      v = level;
      x1 = left.X(level, false);
      x2 = right.X(level, false);
    } else {
      const double wIn = right.X(levels[li], true) - left.X(levels[li], true);
      const double above = li > 0 ? levels[li - 1] : top;
      const double wOut = li > 0 ? right.X(above, false) - left.X(above, false) : 0;
      // The width jumps at a flat stretch: inner ends closer than r, outer ends at least r apart.
      // With the left run from 40 out to 20 and the right flank fixed at 60, r = 30 first tries
      // 40..70, passes the right end, and settles on 30..60.
      if (li > 0 && r <= wOut + 1e-9) {
        v = above; // on a flat stretch at that level
        x1 = left.X(v, true);
        x2 = x1 + r;
        if (x2 > right.X(v, false)) {
          x2 = right.X(v, true);
          x1 = x2 - r;
        }
      } else {
        // No flank has a node between the two levels, so the width changes linearly there. For a
        // triangle with its top 10 at x 50 and feet at 0 and 100, r = 30 gives v = 7 and the span
        // 35..65.
        v = wIn - wOut > 0 ? above + (levels[li] - above) * (r - wOut) / (wIn - wOut)
                           : levels[li];
        x1 = left.X(v, true);
        x2 = right.X(v, true);
      }
      if (li + 1 == levels.size() && std::fabs(v - level) < 1e-9)
        last = true;
    }
    // A class hardly deeper than the previous one would hold no volume. The previous bounds stay
    // as they are, so the next class takes in the skipped sliver.
    if (prevLevel - v < kRoadTol) {
      if (last)
        break;
      continue;
    }
    int vi = -1;
    if (!haul_SaveBalanceVolume(road, massHaul, b, top - v, r, &vi, &error)) {
      if (last)
        break;
      continue;
    }
    // Only the band between this line and the previous one counts. In the triangle of height 10,
    // the class at level 7 has centroids 42.5 and 57.5, a haul of 15; the next at level 4 has 27.5
    // and 72.5, a haul of 45.
    double v1 = 0, c1 = 0, v2 = 0, c2 = 0;
    left.Part(v, prevLevel, &v1, &c1);
    right.Part(v, prevLevel, &v2, &c2);
    // Taken after the volume is saved, because a vector that grows moves its elements, and used
    // only within this pass.
    BalanceVolume *bv = &At(At(m->balances, b).volumes, vi);
    bool ok = std::fabs(v1) >= kRoadTol && std::fabs(v2) >= kRoadTol &&
              std::fabs(c2 - c1) >= kRoadTol;
    ClassResult vol;
    if (ok) {
      bv->haulDistance = std::fabs(c2 - c1);
      bv->hauled = std::fabs(v2);
      bv->first = bv->hauled;
      bv->splitLength = x1;
      // Before a crest the curve climbs, so cut lies on the left and fill on the right; at a
      // trough they change places. For the class at level 4 above, the sides are 20..35 and
      // 65..80, leaving out the inner class.
      double *firstLow = d > 0 ? &bv->cutLow : &bv->fillLow;
      double *firstHigh = d > 0 ? &bv->cutHigh : &bv->fillHigh;
      double *secondLow = d > 0 ? &bv->fillLow : &bv->cutLow;
      double *secondHigh = d > 0 ? &bv->fillHigh : &bv->cutHigh;
      *firstLow = x1;
      *firstHigh = prevX1;
      *secondLow = prevX2;
      *secondHigh = x2;
      // The four side bounds must be set by now, since a single material is measured over them.
      ok = ClassVolumes(road, massHaul, material, x1, x2, *bv, &vol);
    }
    if (ok) {
      bv->cut = vol.cut;
      bv->fill = vol.fill;
      bv->crossHaul = vol.cross;
      // C is a snapshot read before any flattening, so the outline shows the loop in its original
      // shape. Repeating the first point closes it.
      HaulCurve outline = Between(C, x1, x2);
      outline.push_back(outline.front());
      // Half the hauled volume above v is the middle of the band, as the hauled volume is the
      // band's height: 4 + 3 / 2 = 5.5.
      const double yLine = s * (v + bv->hauled * 0.5);
      const double ends[2] = {bv->haulDistance, bv->hauled};
      const HaulCurve line = {{c1, yLine}, {c1 + (c2 > c1 ? 1 : -1) * bv->haulDistance, yLine}};
      ok = MakeLine(bv->classOutline, outline, nullptr, -(b + 2), m->phase, pen, linetype, 0) &&
           MakeLine(bv->classLine, line, ends, -(b + 2), m->phase, pen, linetype, -1);
    }
    // A class that fails after being saved is removed again, so no half-filled volume stays in the
    // balance.
    if (!ok) {
      haul_DeleteBalanceVolume(road, massHaul, b, vi);
    } else {
      dn_roads_InsertInView(bv->classOutline.get(), corvex::kRoadViewMassHaul, vi);
      dn_roads_AddToView(bv->classLine.get(), corvex::kRoadViewMassHaul);
      FlattenMaterials(road, massHaul, material, x1, x2);
      lastX1 = x1;
      lastX2 = x2;
      any = true;
    }
    // The next class starts below this one whether or not this one was kept.
    prevLevel = v;
    prevX1 = x1;
    prevX2 = x2;
    if (last)
      break;
  }
  // The totals use only the volumes that remain, and the sign is dropped after summing.
  HaulBalance &hb = At(m->balances, b);
  double cut = 0, fill = 0;
  for (const BalanceVolume &v : hb.volumes) {
    cut += v.cut;
    fill += v.fill;
  }
  hb.cutTotal = std::fabs(cut);
  hb.fillTotal = std::fabs(fill);
  // The balance was saved before its classes were known, so one that ended up empty is deleted
  // here.
  if (!any || hb.volumes.empty()) {
    haul_DeleteHaulBalance(road, massHaul, b);
    return 0;
  }
  // The mass ordinate is flattened only here, over the widest class kept. For a material that
  // FlattenMaterials has already handled the rise is zero by now, so the heights do not change
  // again.
  FlattenLine(R, lastX1, lastX2);
  // Balancing a single material changes its ordinate, so the totals derived from the ordinates are
  // rebuilt.
  if (ValidMaterial(material))
    haul_BuildTotalOrdinates(road, -1);
  return 1;
}

// Returns 0 only when there is nothing to work on; stopping by escape also returns 1, with the
// balances made so far kept.
int haul_BalanceAll(int road, int massHaul, int material, int progressBase) {
  MassHaul *m = haul_MassHaul(road, massHaul);
  if (!m || m->ranges.empty() || !BalanceOrdinate(road, massHaul, material))
    return 0;
  const double smallest = m->ranges.front();
  // The interior turning points after x, in order.
  auto after = [&](double x) {
    std::vector<double> xs;
    // Read afresh on each call because a successful balance rewrites the curve and shifts its
    // turning points.
    const HaulCurve c = haul_ReadCurve(BalanceOrdinate(road, massHaul, material));
    const std::vector<Turn> t = TurningPoints(c);
    for (std::size_t k = 1; k + 1 < t.size(); ++k)
      if (c[static_cast<std::size_t>(t[k].node)].x > x + kRoadTol)
        xs.push_back(c[static_cast<std::size_t>(t[k].node)].x);
    return xs;
  };
  auto start = [&] {
    const Wendrel *w = BalanceOrdinate(road, massHaul, material);
    return w && w->first ? w->first->point.x : 0.0;
  };
  // The first pass takes only loops narrower than the smallest class, the second whatever is left,
  // so minor ripples are flattened before the large loops are measured.
  for (int pass = 0; pass < 2; ++pass) {
    double p = start();
    for (;;) {
      if (host_CheckEscape())
        return 1;
      const std::vector<double> xs = after(p);
      // The first pass needs the turning point after the top to know the loop's width, so it stops
      // when only one is left.
      if (xs.empty() || (pass == 0 && xs.size() < 2))
        break;
      const double sx = xs[0];
      // With the smallest class 100, a loop from 0 over 40 to 90 is balanced now; one from 0 over
      // 80 to 200 waits for the second pass.
      if (pass == 0 && std::fabs(xs[1] - p) >= smallest) {
        p = sx;
        continue;
      }
      // After a success the curve has changed, so the scan restarts. After a refusal it moves past
      // the top, which keeps the loop from retrying it forever; with replace 0, a top that already
      // has a balance is refused.
      if (haul_BalanceRange(road, massHaul, material, progressBase, sx, 0))
        p = start();
      else
        p = sx;
    }
  }
  return 1;
}

// ---- Reports

int haul_CountSigptsInRange(double from, double to, int road) {
  Road *r = haul_Road(road);
  if (!r)
    return 0;
  // Widened by the tolerance, so a point lying exactly on a boundary counts.
  const double lo = from - kRoadTol, hi = to + kRoadTol;
  int count = 0;
  for (const Sigpt &p : r->sigpts) {
    if (p.SubKind() != 1)
      continue;
    if (p.Kind() != corvex::kSigptSkip) {
      const double x = LengthOf(road, p.station, p.zone);
      count += x > lo && x < hi;
      continue;
    }
    double b1 = 0, b2 = 0;
    if (!SkipLengths(road, p, &b1, &b2))
      continue;
    // A skip counts once, however it overlaps. The last test catches one that spans the whole
    // range, such as 50..250 over 100..200, with neither end inside.
    const bool inside = (b1 > lo && b1 < hi) || (b2 > lo && b2 < hi) ||
                        (std::min(b1, b2) <= lo && std::max(b1, b2) >= hi);
    count += inside;
  }
  return count;
}

double haul_HaulVolumeInRange(int road, int massHaul, double from, double to, int list,
                              int balance) {
  MassHaul *m = haul_MassHaul(road, massHaul);
  if (!m || (list != 0 && list != 1))
    return 0;
  // The target is the balance's place in the item order; only volumes placed before it count. If
  // it is not found, 0 lets no volume through and the result is 0.
  int target = 0;
  if (!haul_FindItem(road, massHaul, corvex::kItemBalance, balance, &target))
    target = 0;
  auto overlap = [](double a0, double a1, double b0, double b1) {
    return std::max(0.0, std::min(a1, b1) - std::max(a0, b0));
  };
  auto ends = [&](int k, double *low, double *high) {
    double station = 0, limit = 0;
    int material = 0, kind = 0, count = 0;
    haul_GetHaulBalance(road, massHaul, k, &station, low, high, &limit, &material, &kind,
                        &count);
  };
  double total = 0;
  for (int j = 0; j < Count(m->volumes[list]); ++j) {
    const HaulVolume &v = At(m->volumes[list], j);
    int position = -1;
    if (!haul_FindItem(road, massHaul, list, j, &position) || position >= target)
      continue;
    // The volume is spread evenly over a signed length. The minimum of 0.002 keeps the density
    // finite: 200 at station length 100 with h = -50 covers 50..100 at 4 per unit.
    double h = v.volume[2];
    if (std::fabs(h) < 0.002)
      h = h < 0 ? -0.002 : 0.002;
    double x0 = LengthOf(road, v.station, v.zone), x1 = x0 + h;
    if (x1 < x0)
      std::swap(x0, x1);
    const double applied = list == 1 ? -v.volume[1] : v.volume[1];
    const double density = applied / (x1 - x0);
    if (x1 < from - 0.002 || x0 > to + 0.002)
      continue;
    const double a = std::max(x0, from), b = std::min(x1, to);
    double low = 0, high = 0;
    ends(balance, &low, &high);
    double sum = overlap(a, b, low, high) * density;
    // Balances placed between the volume and this one have already used their share. With 0..40 at
    // density 4 giving 160, an earlier balance over 10..20 leaves 120.
    for (int q = position + 1; q < target; ++q) {
      int kind = 0, index = 0;
      haul_GetItem(road, massHaul, q, &kind, &index);
      if (kind != corvex::kItemBalance)
        continue;
      ends(index, &low, &high);
      sum -= overlap(a, b, low, high) * density;
    }
    // Several earlier balances may overlap and subtract the same stretch twice, so a contribution
    // is not allowed below zero.
    total += std::max(sum, 0.0);
  }
  return total;
}

int haul_BalanceReportData(int road, int massHaul, int balance, int material, int index,
                           HaulReport *out) {
  *out = HaulReport{};
  MassHaul *m = haul_MassHaul(road, massHaul);
  if (!m || balance < 0 || balance >= Count(m->balances))
    return 0;
  const HaulBalance &b = At(m->balances, balance);
  if (b.material != material || index < 0 || index >= Count(b.volumes))
    return 0;
  const BalanceVolume &v = b.volumes[static_cast<std::size_t>(index)];
  out->cutLow = v.cutLow;
  out->cutHigh = v.cutHigh;
  out->fillLow = v.fillLow;
  out->fillHigh = v.fillHigh;
  // A kind below 1 has the fill side first, as haul_BalanceRange lays out a trough; otherwise the
  // cut side comes first.
  const double from = b.kind < 1 ? v.fillLow : v.cutLow;
  const double to = b.kind < 1 ? v.cutHigh : v.fillHigh;
  // The innermost class has sides that meet at the top and is queried as one range. Outer classes
  // have a gap, and querying each side alone keeps the inner classes' volumes out.
  const bool touch = b.kind < 1 ? std::fabs(v.fillHigh - v.cutLow) < kRoadTol
                                : std::fabs(v.cutHigh - v.fillLow) < kRoadTol;
  for (int list = 0; list < 2; ++list) {
    double volume = 0;
    if (touch)
      volume = haul_HaulVolumeInRange(road, massHaul, from, to, list, balance);
    else
      volume = haul_HaulVolumeInRange(road, massHaul, v.cutLow, v.cutHigh, list, balance) +
               haul_HaulVolumeInRange(road, massHaul, v.fillLow, v.fillHigh, list, balance);
    (list == 0 ? out->volume0 : out->volume1) = volume;
  }
  out->cut = v.cut;
  // For the combined ordinate the cut is corrected by the entered volumes: 500 with 120 in list 0
  // and 30 in list 1 gives 410, never less than zero.
  if (material < 0)
    out->cut = std::max(0.0, v.cut - out->volume0 + out->volume1);
  out->fill = v.fill;
  out->crossHaul = v.crossHaul;
  out->hauled = v.hauled;
  out->distance = v.classDistance;
  out->haulDistance = v.haulDistance;
  out->limit = b.limit;
  out->kind = b.kind;
  out->sigpts = haul_CountSigptsInRange(from, to, road);
  return 1;
}

// Mode 1 keeps one balance, mode 2 one distance class from ranges, and mode 3 only classes with a
// significant point in their range, which also needs includeCrossing set. Mode 0 applies no such
// selection.
int haul_BalanceTotalData(int road, int massHaul, int selector, int material, int mode,
                          int includeCrossing, HaulReport *out) {
  *out = HaulReport{};
  MassHaul *m = haul_MassHaul(road, massHaul);
  if (!m || mode < 0 || mode > 3)
    return 0;
  if (mode == 1 && (selector < 0 || selector >= Count(m->balances)))
    return 0;
  if (mode == 2) {
    if (selector < 0 || selector >= Count(m->ranges))
      return 0;
    out->distance = At(m->ranges, selector);
  }
  // Unset values never replace a real bound, and an unset running bound accepts the first real
  // one.
  auto low = [](double *run, double v) {
    if (!Unset(v) && (Unset(*run) || v < *run))
      *run = v;
  };
  auto high = [](double *run, double v) {
    if (!Unset(v) && (Unset(*run) || v > *run))
      *run = v;
  };
  double moment = 0;
  for (int k = 0; k < Count(m->balances); ++k) {
    if (mode == 1 && k != selector)
      continue;
    const HaulBalance &b = At(m->balances, k);
    if (b.material != material)
      continue;
    for (int i = 0; i < Count(b.volumes); ++i) {
      if (mode == 2 && std::fabs(b.volumes[static_cast<std::size_t>(i)].classDistance -
                                 out->distance) >= kRoadTol)
        continue;
      HaulReport one;
      if (!haul_BalanceReportData(road, massHaul, k, material, i, &one))
        continue;
      const bool crossing = one.sigpts > 0;
      if ((mode == 3 && !crossing) || (crossing && !includeCrossing))
        continue;
      out->cut += one.cut;
      out->volume0 += one.volume0;
      out->fill += one.fill;
      out->volume1 += one.volume1;
      out->crossHaul += one.crossHaul;
      out->hauled += one.hauled;
      // Distances are averaged by hauled volume: 100 hauled over 50 and 300 over 90 give 32000 /
      // 400 = 80.
      moment += one.hauled * one.haulDistance;
      low(&out->cutLow, one.cutLow);
      low(&out->fillLow, one.fillLow);
      high(&out->cutHigh, one.cutHigh);
      high(&out->fillHigh, one.fillHigh);
    }
    out->limit = b.limit;
    out->kind = b.kind;
  }
  if (out->hauled > 0.0001)
    out->haulDistance = moment / out->hauled;
  const double from = out->kind <= 0 ? out->fillLow : out->cutLow;
  const double to = out->kind <= 0 ? out->cutHigh : out->fillHigh;
  // Counted again over the combined range rather than summed, so a point that lies in several
  // classes counts once.
  if (!Unset(from) && !Unset(to))
    out->sigpts = haul_CountSigptsInRange(from, to, road);
  return 1;
}
