// Mass-haul ordinates: points from the cross-section volumes, factoring, the totals and
// cross-haul lines of each mass haul, haul volumes and the replay of the user's items.
#include "roads/haul_gen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <string>

#include "core/records/layer.h"
#include "core/records/rec.h"
#include "core/runtime/host.h"
#include "core/runtime/settings.h"
#include "core/records/views.h"
#include "edit/polyrec.h"
#include "roads/alignments.h"
#include "roads/haul.h"
#include "roads/road.h"
#include "roads/road_tables.h"
#include "roads/road_views.h"
#include "roads/view_lists.h"

using corvex::kRoadTol;

namespace {

template <class T> T &At(std::vector<T> &v, int i) { return v[static_cast<std::size_t>(i)]; }
template <class T> int Count(const std::vector<T> &v) { return static_cast<int>(v.size()); }

// Walks a curve at ascending x: the value arriving at x and the value leaving it (they differ
// at a vertical step); 0 outside the curve.
class Cursor {
public:
  explicit Cursor(const HaulCurve &c) : c_(c) {}
  void At(double x, double *in, double *out) {
    // The index only moves forward, so one cursor serves one ascending pass. It stops at the first
    // node that is not left of x, so asking for the same x again gives the same answer.
    while (i_ < c_.size() && c_[i_].x < x - kRoadTol)
      ++i_;
    if (i_ == c_.size() || (i_ == 0 && c_[0].x > x + kRoadTol)) {
      *in = *out = 0;
      return;
    }
    if (std::fabs(c_[i_].x - x) < kRoadTol) {
      // Several nodes at one x form a vertical step: the first gives the arriving value, the last
      // the leaving one. Nodes (50, 10) and (50, 30) give in = 10 and out = 30.
      std::size_t j = i_;
      while (j + 1 < c_.size() && std::fabs(c_[j + 1].x - x) < kRoadTol)
        ++j;
      *in = c_[i_].y;
      *out = c_[j].y;
      return;
    }
    // Between nodes the curve is a straight line: from (0, 0) to (100, 40), x = 25 gives 10 for
    // both values.
    const HaulPt &a = c_[i_ - 1], &b = c_[i_];
    *in = *out = a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x);
  }

private:
  // Held by reference, so the curve must outlive the cursor.
  const HaulCurve &c_;
  std::size_t i_ = 0;
};

// The x of both curves in ascending order, one within 0.0001 of the last kept dropped.
std::vector<double> MergedX(const HaulCurve &a, const HaulCurve &b) {
  std::vector<double> xs;
  xs.reserve(a.size() + b.size());
  std::size_t i = 0, j = 0;
  while (i < a.size() || j < b.size()) {
    double x = 0;
    if (j == b.size() || (i < a.size() && a[i].x <= b[j].x))
      x = a[i++].x;
    else
      x = b[j++].x;
    // The nodes of a vertical step collapse into one x here; Sample brings both of their values
    // back.
    if (xs.empty() || x > xs.back() + kRoadTol)
      xs.push_back(x);
  }
  return xs;
}

// In and out values of a curve at every merged x.
void Sample(const HaulCurve &c, const std::vector<double> &xs, std::vector<double> *in,
            std::vector<double> *out) {
  Cursor cur(c);
  in->resize(xs.size());
  out->resize(xs.size());
  for (std::size_t k = 0; k < xs.size(); ++k)
    cur.At(xs[k], &(*in)[k], &(*out)[k]);
}

// Two curves sampled at their merged x.
struct Merged {
  // Both curves are copied before anything is computed, which lets haul_AddOrdinates write its
  // result into one of its own operands.
  HaulCurve ca, cb;
  std::vector<double> xs, ain, aout, bin, bout;
  Merged(const Wendrel *a, const Wendrel *b) : ca(haul_ReadCurve(a)), cb(haul_ReadCurve(b)) {
    xs = MergedX(ca, cb);
    Sample(ca, xs, &ain, &aout);
    Sample(cb, xs, &bin, &bout);
  }
};

RoadDesign *Design() { return road_Get(); }

bool ValidMaterial(int material) { return material >= 0 && material < road_NumberMaterials(); }

// The project material's flag bit (0 kept apart, 1 second list counts).
bool MaterialFlag(int material, unsigned bit) {
  // The range test comes first because At does not check; a material outside the table reads as
  // having no flags.
  return ValidMaterial(material) && (At(Design()->materials, material).flags & (1u << bit));
}

// Pen and line type of a mass haul's curves; `allPen` for the mass haul of all phases.
void PhasePens(int phase, int16_t allPen, int16_t *pen, int16_t *linetype) {
  RoadDesign *d = Design();
  if (phase >= 0 && phase < Count(d->phases)) {
    *pen = At(d->phases, phase).display1;
    *linetype = At(d->phases, phase).display2;
  } else {
    *pen = allPen;
    *linetype = 0;
  }
}

// The fill pen of a cross-haul line: the mass-haul view's grid pen, else the line's pen.
int16_t CrossHaulFill(int16_t own) {
  const RoadViewRecord *v = dn_roads_ViewRecord(corvex::kRoadViewMassHaul);
  return v ? v->words[3] : own;
}

// Makes the mass haul's missing total Wendrels. false on memory.
bool MakeTotals(MassHaul &m) {
  struct Spec {
    int line, index;
    int16_t allPen;
  };
  // The index is stored in the Wendrel, and -999 also decides below which lines get a fill pen.
  const Spec specs[] = {{kMassOrdinate, -1, 15},      {kFactoredOrdinate, -1, 15},
                        {kFactoredCrossHaul, -999, 15}, {kMassCrossHaul, -999, 15},
                        {kKeptApartOrdinate, -777, 7}};
  for (const Spec &s : specs) {
    CachedWendrel &c = m.lines[s.line];
    // A total that exists keeps its Wendrel and pens. After a memory failure the next call
    // therefore makes only those still missing.
    if (c.get())
      continue;
    Wendrel w;
    WDRL_InitializeWendrel(&w);
    PhasePens(m.phase, s.allPen, &w.color, &w.linetype);
    // The mass ordinate is drawn in pen 15 for a single phase too; only its line type follows the
    // phase.
    if (s.line == kMassOrdinate)
      w.color = 15;
    if (s.index == -999)
      w.fillColor = CrossHaulFill(w.color);
    w.index = s.index;
    // Phase -1, all phases, is stored as 0xFFFFFFFF.
    w.mod = static_cast<uint32_t>(m.phase);
    try {
      c.Set(w);
    } catch (const std::bad_alloc &) {
      return false;
    }
    // The view list keeps a pointer, so it must get the cached Wendrel, not the local w, whose
    // nodes Set has taken over. The other totals enter no view here.
    if (s.line == kMassOrdinate)
      dn_roads_AddToView(c.get(), corvex::kRoadViewMassHaul);
  }
  return true;
}

// Drops the nodes but keeps the Wendrel itself, so pointers to it in the view lists stay valid.
void Empty(Wendrel *w) {
  if (w)
    WDRL_DeleteWendrel(w);
}

} // namespace

// ---- Curves

HaulCurve haul_ReadCurve(const Wendrel *w) {
  HaulCurve c;
  if (!w)
    return c;
  c.reserve(static_cast<std::size_t>(std::max(w->count, 0)));
  for (const WendrelNode *n = w->first; n; n = n->next)
    c.push_back({n->point.x, n->point.y});
  return c;
}

bool haul_WriteCurve(Wendrel *w, const HaulCurve &c) {
  // The old nodes go first, so a caller that computes from w must have read it before this call.
  WDRL_DeleteWendrel(w);
  for (const HaulPt &p : c) {
    const GEO_Point3d q{p.x, p.y, 0};
    int error = 0;
    // Appending after the current last node keeps the order of the points. If an insertion fails,
    // w holds the points written so far, with its extent computed for them.
    WDRL_InsertPointWendrel(w, w->last, &q, 1, 0, 0, 0, -1, nullptr, &error);
    if (error) {
      WDRL_ComputeMinmaxWendrel(w);
      return false;
    }
  }
  WDRL_ComputeMinmaxWendrel(w);
  return true;
}

// Works at the merged x of both curves, where a curve counts as 0 outside its own range. With A
// (0, 0), (100, 50) and B (0, 0), (50, 20) the sum is 0, 45 and 50 at x = 0, 50 and 100. An empty
// operand adds nothing, so a total can start as an empty curve.
int haul_AddOrdinates(const Wendrel *a, const Wendrel *b, Wendrel *c, int sign) {
  if (!a || !b || !c)
    return 0;
  const double s = sign >= 1 ? 1.0 : -1.0;
  const Merged mg(a, b);
  const std::vector<double> &xs = mg.xs, &ain = mg.ain, &aout = mg.aout, &bin = mg.bin,
                            &bout = mg.bout;
  HaulCurve t;
  t.reserve(xs.size() + 8);
  for (std::size_t k = 0; k < xs.size(); ++k) {
    t.push_back({xs[k], ain[k] + s * bin[k]});
    // A step in either curve needs a second node at the same x, or the sum would slope where the
    // operand jumps.
    if (aout[k] != ain[k] || bout[k] != bin[k])
      t.push_back({xs[k], aout[k] + s * bout[k]});
  }
  return haul_WriteCurve(c, t) ? 1 : 0;
}

// Each merged x gets the smaller of the two curves' absolute changes since the previous x. If A
// rises by 30 and B falls by 20 over an interval, its end gets 20.
int haul_BuildBalanceLine(const Wendrel *a, const Wendrel *b, Wendrel *c) {
  if (!a || !b || !c)
    return 0;
  const Merged mg(a, b);
  const std::vector<double> &xs = mg.xs, &ain = mg.ain, &aout = mg.aout, &bin = mg.bin,
                            &bout = mg.bout;
  HaulCurve t;
  t.reserve(xs.size() + 2);
  for (std::size_t k = 0; k < xs.size(); ++k) {
    double y = 0;
    if (k > 0) {
      // The change runs from the leaving value of the previous x to the arriving value of this
      // one, so a vertical step at a node is not counted. A curve of fewer than two nodes has no
      // change at all.
      const double da = mg.ca.size() < 2 ? 0 : std::fabs(ain[k] - aout[k - 1]);
      const double db = mg.cb.size() < 2 ? 0 : std::fabs(bin[k] - bout[k - 1]);
      y = std::min(da, db);
    }
    t.push_back({xs[k], y});
  }
  if (!t.empty()) {
    // The outline goes down to the axis at the last x and back to the first point, whose y is 0,
    // so that it can be filled.
    const HaulPt first = t.front();
    t.push_back({t.back().x, 0});
    t.push_back(first);
  }
  c->fillColor = CrossHaulFill(c->color);
  return haul_WriteCurve(c, t) ? 1 : 0;
}

// The new point goes right after the last node clearly left of x, and so before nodes already at
// that x. The result is 0 both for a coinciding point and for a failed insertion.
int haul_InsertOrdinatePoint(Wendrel *w, double x, double y) {
  if (!w)
    return 0;
  WendrelNode *after = nullptr;
  for (WendrelNode *n = w->first; n && n->point.x < x - kRoadTol; n = n->next)
    after = n;
  WendrelNode *next = after ? after->next : w->first;
  auto same = [&](const WendrelNode *n) {
    return n && std::fabs(n->point.x - x) < kRoadTol && std::fabs(n->point.y - y) < kRoadTol;
  };
  if (same(after) || same(next))
    return 0;
  const GEO_Point3d p{x, y, 0};
  int error = 0;
  WDRL_InsertPointWendrel(w, after, &p, 1, 0, 0, 0, -1, nullptr, &error);
  WDRL_ComputeMinmaxWendrel(w);
  return error ? 0 : 1;
}

// ---- Mass hauls of the road's phases

int haul_MarkRoadPhases(int road, std::vector<char> *marks) {
  Road *r = haul_Road(road);
  if (!marks || !r)
    return 0;
  const int phases = haul_GetNumberPhases();
  // Marks set by an earlier call stay set, so one vector can gather the phases of several roads;
  // such marks are not counted again.
  marks->resize(static_cast<std::size_t>(std::max(phases, 0)), 0);
  int marked = 0;
  for (const Template &t : r->templates)
    for (const auto &list : t.sits)
      for (const Sit &s : list)
        if (s.sitPhase >= 0 && s.sitPhase < phases && !(*marks)[s.sitPhase]) {
          (*marks)[static_cast<std::size_t>(s.sitPhase)] = 1;
          ++marked;
        }
  // The extra 1 tells a road without any phase in use (1) from a refusal (0).
  return 1 + marked;
}

int haul_OpenMassHauls(int road) {
  if (!haul_Road(road))
    return 0;
  std::vector<char> marks;
  haul_MarkRoadPhases(road, &marks);
  int index = -1;
  int32_t error = 0;
  // The first failure ends the loop, and the mass haul of all phases is then not saved.
  for (int p = 0; p < Count(marks); ++p)
    if (marks[static_cast<std::size_t>(p)] &&
        !haul_SaveMassHaul(road, p, 100, &index, &error))
      return 0;
  return haul_SaveMassHaul(road, -1, 100, &index, &error);
}

int haul_AddPtToMaterialOrdinate(int road, int phase, int material, int list, int which,
                                 double length, double previousLength, double volume) {
  int m = -1;
  if (!haul_FindMassHaul(road, phase, &m))
    return 0;
  const UnitSystemSettings *u = settings_Current();
  const double factor = u ? u->volumeFactor : 0;
  // A missing or near-zero unit factor gives volume 0 instead of a division by zero. With factor
  // 10, a volume of 250 becomes 25, or -25 for material 0 or list 1.
  volume = std::fabs(factor) > 0.001 ? volume / factor : 0;
  if (material == 0 || list == 1)
    volume = -volume;
  return haul_AddOrdinatePoint(road, m, material, 0, which, length, previousLength, volume);
}

// ---- Factoring and totals

int haul_FactorOrdinates(int road) {
  Road *r = haul_Road(road);
  if (!r)
    return 0;
  for (int mi = 0; mi < Count(r->massHauls); ++mi) {
    MassHaul &m = At(r->massHauls, mi);
    for (MaterialOrdinate &o : m.ordinates) {
      if (!o.HasLines())
        continue;
      HaulCurve c = haul_ReadCurve(o.line(0));
      double previous = 0, built = 0;
      for (std::size_t k = 0; k < c.size(); ++k) {
        const double y = c[k].y;
        // The curve is cumulative, but factors apply to what is added between nodes, so each
        // increment is factored and summed anew. Starting at 0 drops the first value: if the
        // factors together give 1.2, then 5, 15, 35 becomes 0, 12, 36.
        if (k == 0) {
          c[k].y = 0;
        } else {
          double station = c[k].x;
          int zone = 0;
          // Factors are looked up by station and zone while the curve runs by length; if the
          // conversion fails, the length serves as the station in zone 0.
          if (road_LengthToStationHal(r->hal, c[k].x, &station, &zone) != 0) {
            station = c[k].x;
            zone = 0;
          }
          // The two passes are chained: the second works on the result of the first.
          double inc = haul_ApplyHaulFactor(road, o.material, station, zone, 1, y - previous);
          inc = haul_ApplyHaulFactor(road, o.material, station, zone, 0, inc);
          c[k].y = built + inc;
        }
        previous = y;
        built = c[k].y;
      }
      if (!haul_WriteCurve(o.line(2), c) ||
          !haul_AddOrdinates(o.line(2), o.line(1), o.line(3), 1))
        return 0;
    }
    Empty(m.lines[kMassCrossHaul].get());
    host_Progress((mi + 1) * 100 / Count(r->massHauls));
  }
  return 1;
}

int haul_BuildTotalOrdinates(int road, int massHaul) {
  Road *r = haul_Road(road);
  if (!r)
    return 0;
  for (int mi = 0; mi < Count(r->massHauls); ++mi) {
    if (massHaul >= 0 && mi != massHaul)
      continue;
    MassHaul &m = At(r->massHauls, mi);
    if (!MakeTotals(m))
      return 0;
    Wendrel *mass = m.lines[kMassOrdinate].get();
    Wendrel *factored = m.lines[kFactoredOrdinate].get();
    Wendrel *kept = m.lines[kKeptApartOrdinate].get();
    // The sums below accumulate in place, so each total must start empty or the previous run would
    // be counted twice.
    Empty(mass);
    Empty(factored);
    Empty(kept);
    const MaterialOrdinate *base = nullptr;
    for (const MaterialOrdinate &o : m.ordinates) {
      if (!o.HasLines())
        continue;
      // Materials kept apart add to their own total and stay out of the mass and factored
      // ordinates.
      if (MaterialFlag(o.material, 0)) {
        if (!haul_AddOrdinates(kept, o.line(3), kept, 1))
          return 0;
      } else if (!haul_AddOrdinates(mass, o.line(3), mass, 1) ||
                 !haul_AddOrdinates(factored, o.line(2), factored, 1)) {
        return 0;
      }
      if (o.material == 0)
        base = &o;
    }
    // The cross-haul lines compare material 0 with all the rest, so without its ordinate there is
    // nothing to build.
    if (!base)
      continue;
    // Holds a total minus material 0, first for the factored and then for the mass ordinate. Its
    // nodes are freed by hand below, so failures are gathered in ok instead of returning at once.
    Wendrel rest;
    WDRL_InitializeWendrel(&rest);
    bool ok = true;
    Wendrel *cross = m.lines[kFactoredCrossHaul].get();
    if (cross->count == 0)
      ok = haul_AddOrdinates(factored, base->line(2), &rest, -1) &&
           haul_BuildBalanceLine(base->line(2), &rest, cross);
    Wendrel *massCross = m.lines[kMassCrossHaul].get();
    ok = ok && haul_AddOrdinates(mass, base->line(3), &rest, -1) &&
         haul_BuildBalanceLine(base->line(3), &rest, massCross);
    WDRL_DeleteWendrel(&rest);
    if (!ok)
      return 0;
    // Removes the closing point that haul_BuildBalanceLine added, so this line ends on the axis at
    // the last x.
    if (massCross->last)
      WDRL_DeleteNodeWendrel(massCross, massCross->last);
    WDRL_ComputeMinmaxWendrel(massCross);
  }
  return 1;
}

// ---- Haul volumes and the replay

int haul_ApplyHaulVolume(int road, int massHaul, int list, int index) {
  Road *r = haul_Road(road);
  MassHaul *m = haul_MassHaul(road, massHaul);
  if (!r || !m || (list != 0 && list != 1) || index < 0 || index >= Count(m->volumes[list]))
    return 0;
  const HaulVolume v = At(m->volumes[list], index);
  int o = -1;
  if (!haul_FindOrdinate(road, massHaul, v.material, &o) || !At(m->ordinates, o).HasLines())
    return 0;
  int at = -1;
  int32_t error = 0;
  // The item is recorded before the curve is looked at, so a volume on an empty ordinate still
  // keeps its place in the replay order and the call succeeds.
  if (!haul_AddItem(road, massHaul, -1, list, index, &at, &error))
    return 0;
  double volume = list == 1 ? -v.volume[1] : v.volume[1];
  double h = v.volume[2];
  // A spread of practically 0 is widened to 0.002: the ramp below divides by it, and its two ends
  // must stay distinct nodes.
  if (std::fabs(h) < 0.001)
    h = 0.002;
  double x0 = v.station;
  if (road_StationToLengthHal(r->hal, v.station, v.zone, &x0) != 0)
    x0 = v.station;
  // A negative spread runs back from the station: length 500 with -100 covers 400 to 500.
  if (h < 0) {
    x0 += h;
    h = -h;
  }
  const double x1 = x0 + h;
  Wendrel *w3 = At(m->ordinates, o).line(3);
  HaulCurve c = haul_ReadCurve(w3);
  if (c.empty())
    return 1;
  // The curve is extended level to cover the whole spread, which also gives locate a node on both
  // sides of each end.
  if (x0 < c.front().x)
    c.insert(c.begin(), {x0, c.front().y});
  if (x1 > c.back().x)
    c.push_back({x1, c.back().y});
  // Nodes at both ends of the spread, then the spread raised and everything after shifted.
  auto locate = [&c](double x) {
    std::size_t k = 0;
    while (k < c.size() && c[k].x < x - kRoadTol)
      ++k;
    if (k < c.size() && std::fabs(c[k].x - x) < kRoadTol)
      return;
    const HaulPt &a = c[k - 1], &b = c[k];
    c.insert(c.begin() + static_cast<std::ptrdiff_t>(k),
             {x, a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x)});
  };
  locate(x0);
  locate(x1);
  for (HaulPt &p : c) {
    if (p.x < x0 - kRoadTol)
      continue;
    // The volume grows linearly over the spread. With x0 = 400, h = 100 and volume 60, a node at
    // 450 rises by 30 and those from 500 on by 60. The totals are not updated here.
    if (p.x < x1 + kRoadTol)
      p.y += volume * std::clamp((p.x - x0) / h, 0.0, 1.0);
    else
      p.y += volume;
  }
  return haul_WriteCurve(w3, c) ? 1 : 0;
}

int haul_ReapplyItems(int road) {
  Road *r = haul_Road(road);
  if (!r)
    return 0;
  const int count = Count(r->massHauls);
  for (int mi = 0; mi < count; ++mi) {
    MassHaul &m = At(r->massHauls, mi);
    const std::vector<HaulItem> items = m.items;
    std::vector<HaulBalance> balances;
    try {
      balances.reserve(m.balances.size());
      for (const HaulBalance &b : m.balances) {
        HaulBalance copy;
        // Station and material are all the replay needs to compute a balance again; its volumes
        // are not copied.
        copy.station = b.station;
        copy.material = b.material;
        balances.push_back(std::move(copy));
      }
    } catch (const std::bad_alloc &) {
      return 0;
    }
    // The list is emptied because replayed volumes enter it again through haul_AddItem; the loop
    // below runs over the copy.
    m.items.clear();
    for (int b = 0; b < Count(m.balances); ++b)
      haul_ClearBalanceVolumes(road, mi, b);
    for (const HaulItem &item : items) {
      if (item.kind == corvex::kItemBalance) {
        if (item.value >= 0 && item.value < Count(balances)) {
          const HaulBalance &b = At(balances, item.value);
          haul_BalanceRange(road, mi, b.material, 0, b.station, 1);
        }
        continue;
      }
      const int list = item.kind;
      // An item of another kind, or one whose volume no longer exists, is left out of the new
      // list.
      if ((list != 0 && list != 1) || item.value < 0 || item.value >= Count(m.volumes[list]))
        continue;
      int o = -1;
      if (!haul_FindOrdinate(road, mi, At(m.volumes[list], item.value).material, &o) ||
          !At(m.ordinates, o).HasLines()) {
        // Kept in its place for a later generation that has the material's ordinate.
        int at = -1;
        int32_t error = 0;
        if (!haul_AddItem(road, mi, -1, list, item.value, &at, &error))
          return 0;
        continue;
      }
      // The totals are summed again after each volume, so that a following balance finds them up
      // to date.
      if (!haul_ApplyHaulVolume(road, mi, list, item.value) ||
          !haul_BuildTotalOrdinates(road, -1))
        return 0;
    }
    host_Progress((mi + 1) * 100 / count);
    if (host_CheckEscape())
      return 0;
  }
  return 1;
}

int haul_EditMassOrdLines(int road, int progressBase) {
  (void)progressBase;
  if (!haul_FactorOrdinates(road) || !haul_BuildTotalOrdinates(road, -1) ||
      !haul_ReapplyItems(road))
    return 0;
  haul_PruneHaulBalances(road);
  return 1;
}

int haul_GenerateMassOrdLines(int road, int progressBase) {
  if (!haul_CollectSectionVolumes(road, progressBase))
    return 0;
  return haul_EditMassOrdLines(road, progressBase);
}

// ---- Records and visibility

int32_t haul_PlotOrdinates(int road, int view) {
  Road *r = haul_Road(road);
  if (!r)
    return 0;
  RoadDesign *d = Design();
  int32_t last = 0;
  auto plot = [&](const Wendrel *w, int colour, int linetype, const std::string &name) {
    // A single point makes no line, so such a curve gets no record.
    if (!w || w->count < 2)
      return;
    Wendrel copy;
    WDRL_InitializeWendrel(&copy);
    int failed = 0;
    WDRL_CopyWendrel(&copy, w, &failed);
    if (failed) {
      WDRL_DeleteWendrel(&copy);
      return;
    }
    int32_t error = 0;
    // The record is made with the target view current; the caller's view is restored right after,
    // whether or not that worked.
    const int before = view_GetCurrent();
    view_SetCurrent(view);
    const LayerTable *layers = layer_Table();
    const int32_t rec = polyrec_WendrelToRec(0, nullptr, 0, 0, 0, &copy, corvex::PLINE,
                                             layers ? layers->currentLayer : 0, colour,
                                             linetype, &error);
    view_SetCurrent(before);
    WDRL_DeleteWendrel(&copy);
    // A curve that fails to become a record is skipped without ending the plot, so the result is
    // the last one that succeeded.
    if (rec > 0 && !error) {
      rec_PutName(rec, name.c_str(), &error);
      last = rec;
    }
  };
  for (const MassHaul &m : r->massHauls) {
    const bool all = m.phase < 0 || m.phase >= Count(d->phases);
    const std::string phase = all ? std::string() : std::string(At(d->phases, m.phase).name);
    const int linetype = all ? 0 : At(d->phases, m.phase).display2;
    for (const MaterialOrdinate &o : m.ordinates) {
      if (!o.HasLines())
        continue;
      const Material *mat = ValidMaterial(o.material) ? &At(d->materials, o.material) : nullptr;
      const std::string name = mat ? mat->name : "";
      char text[64];
      std::snprintf(text, sizeof text, "%s - %s ", phase.c_str(), name.c_str());
      plot(o.line(0), mat ? mat->colour : 0, linetype, all ? name : std::string(text));
    }
    char text[64];
    std::snprintf(text, sizeof text, "%s - mass ordinate ", phase.c_str());
    plot(m.lines[kFactoredOrdinate].get(), 0, linetype,
         all ? std::string("mass ordinate") : std::string(text));
  }
  return last;
}

int haul_SetMassHaulVisibility(int road, int massHaul, int what, int material, int show) {
  MassHaul *m = haul_MassHaul(road, massHaul);
  if (!m)
    return 0;
  auto put = [show](Wendrel *w, int position) {
    if (!w)
      return;
    if (!show)
      dn_roads_RemoveFromView(w, corvex::kRoadViewMassHaul);
    else if (position >= 0)
      dn_roads_InsertInView(w, corvex::kRoadViewMassHaul, position);
    else
      dn_roads_AddToView(w, corvex::kRoadViewMassHaul);
  };
  // Outlines are placed at positions 0, 1, 2 and so on, or each at 0 when front is set; the class
  // lines are added without a position.
  auto balance = [&](HaulBalance &b, bool front) {
    for (int k = 0; k < Count(b.volumes); ++k)
      put(At(b.volumes, k).classOutline.get(), front ? 0 : k);
    for (BalanceVolume &v : b.volumes)
      put(v.classLine.get(), -1);
  };
  switch (what) {
  case 0:
    for (MaterialOrdinate &o : m->ordinates)
      put(o.line(3), -1);
    for (HaulBalance &b : m->balances)
      balance(b, false);
    put(m->lines[kFactoredCrossHaul].get(), -1);
    put(m->lines[kKeptApartOrdinate].get(), -1);
    put(m->lines[kMassOrdinate].get(), -1);
    break;
  case 1:
    put(m->lines[kMassOrdinate].get(), -1);
    for (HaulBalance &b : m->balances)
      balance(b, false);
    break;
  case 2: put(m->lines[kFactoredCrossHaul].get(), -1); break;
  case 3: put(m->lines[kKeptApartOrdinate].get(), -1); break;
  case 4: {
    int o = -1;
    if (!haul_FindOrdinate(road, massHaul, material, &o))
      return 0;
    for (int k : {2, 1, 3})
      put(At(m->ordinates, o).line(k), -1);
    break;
  }
  case 5:
    // For this case the material argument carries the index of a balance.
    if (material < 0 || material >= Count(m->balances))
      return 0;
    balance(At(m->balances, material), true);
    break;
  default: return 0;
  }
  return 1;
}
