// Commands on the selected points: a closed set through them and a circle fitted to them.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "core/runtime/host.h"
#include "core/records/rec.h"
#include "core/records/sets.h"
#include "core/records/views.h"
#include "edit/edit_lines.h"
#include "fenlow.h"

using namespace corvex;

namespace {

// Cap on the points that go into one new set, applied on top of the caller's own maximum.
constexpr int kMaxSetPoints = 4000;

int ViewOf(int32_t r) { return (rec_GetFlags(r) & flag::kViewMask) >> flag::kViewShift; }

bool SelectedPoint(int32_t r) {
  const RecordFlagWord f = rec_GetFlags(r);
  return (f & flag::kSelect1) && !(f & flag::kDeleted) && rec_GetBody(r) &&
         rec_GetType(r) == POINT;
}

// The key is the sort angle of edit_SetAuto; it stays 0 for the circle fit, which does not read
// it.
struct Pt {
  int32_t number;
  double x, y;
  double key = 0;
};

// The selected points in record order; with `view` >= 0 only those of that view.
std::vector<Pt> SelectedPoints(int view, std::size_t maximum) {
  std::vector<Pt> out;
  const int32_t n = rec_HighWater();
  for (int32_t r = 1; r <= n && out.size() < maximum; ++r) {
    if (!SelectedPoint(r) || (view >= 0 && ViewOf(r) != view))
      continue;
    const auto *b = static_cast<const PointBody *>(rec_GetBody(r));
    out.push_back({static_cast<int32_t>(b->number & kPointNumberMask), b->x, b->y});
  }
  return out;
}

} // namespace

int32_t edit_SetAuto(int layer, int maximum) {
  try {
    // The first selected point in record order decides the view; selected points of other views
    // are left out. No selected point leaves -1 and ends the command with 0.
    int view = -1;
    for (int32_t r = 1; r <= rec_HighWater(); ++r)
      if (SelectedPoint(r)) {
        view = ViewOf(r);
        break;
      }
    if (view < 0 || maximum <= 0)
      return 0;
    view_SetCurrent(view);
    std::vector<Pt> pts = SelectedPoints(view, static_cast<std::size_t>(maximum));
    if (pts.size() <= 2)
      return 0;
    double xmin = pts[0].x, xmax = xmin, ymin = pts[0].y, ymax = ymin;
    for (const Pt &p : pts) {
      xmin = std::min(xmin, p.x), xmax = std::max(xmax, p.x);
      ymin = std::min(ymin, p.y), ymax = std::max(ymax, p.y);
    }
    const double cx = (xmin + xmax) / 2, cy = (ymin + ymax) / 2;
    // The direction from the centre of the extents to their lower-left corner is the zero of the
    // sort. Differences can come out negative, so each is brought back into one turn before it
    // becomes a key.
    const double reference = GEO_Azimuth(&cx, &cy, &xmin, &ymin);
    for (Pt &p : pts) {
      double key = GEO_Azimuth(&cx, &cy, &p.x, &p.y) - reference;
      GEO_ThreesixtyAngle(&key);
      p.key = key;
    }
    std::sort(pts.begin(), pts.end(), [](const Pt &a, const Pt &b) { return a.key < b.key; });
    // The cut comes after the sort, so it drops the points with the largest angles, not those with
    // the highest record numbers.
    if (pts.size() > static_cast<std::size_t>(kMaxSetPoints))
      pts.resize(kMaxSetPoints);
    std::vector<int32_t> numbers;
    for (const Pt &p : pts)
      numbers.push_back(p.number);
    int32_t error = 0;
    const int32_t set =
        dntype_NewSetRec(layer, static_cast<int>(numbers.size()), numbers.data(), &error);
    if (set <= 0 || error)
      return 0;
    rec_Close(set, &error);
    return error ? 0 : set;
  } catch (const std::bad_alloc &) {
    return 0;
  }
}

namespace {

struct Circle {
  double x, y, r;
};

// Weighted sum of the squared distances from the circle line. A point at (6, 0) with weight 2
// against a circle of radius 5 about the origin has d = 1 and adds 2; a point at (4, 0) adds the
// same.
double Cost(const Circle &c, const std::vector<Pt> &pts, const double *weights) {
  double sum = 0;
  for (std::size_t k = 0; k < pts.size(); ++k) {
    const double d = std::hypot(pts[k].x - c.x, pts[k].y - c.y) - c.r;
    sum += weights[k] * d * d;
  }
  return sum;
}

} // namespace

int edit_MinimizeCurve(double circle[3], const double *weights, int weightCount) {
  std::vector<Pt> pts;
  try {
    // View -1 takes points of all views, and the cast gives the largest size, so there is no
    // limit. The points come in record order, and weights[k] belongs to the k-th of them.
    pts = SelectedPoints(-1, static_cast<std::size_t>(-1));
  } catch (const std::bad_alloc &) {
    return kFitNoMemory;
  }
  if (circle[2] < 1)
    circle[2] = 1;
  if (!weights || weightCount < static_cast<int>(pts.size()))
    return -3;
  Circle c{circle[0], circle[1], circle[2]};
  constexpr double h = 0.0001;
  int result = 0;
  bool lastImproved = false;
  bool finished = false;
  for (int round = 0; round < 1500 && !finished; ++round) {
    if (host_PollAbort()) {
      result = kFitAborted;
      finished = true;
      break;
    }
    double best = Cost(c, pts, weights);
    const double start = best;
    // Each round starts again with a small step that grows fivefold with each accepted probe:
    // 0.0001, 0.0005, 0.0025 and so on.
    double e = 0.0001;
    bool accepted = false;
    for (int probe = 0; probe < 15; ++probe) {
      // Each g holds the gain of the better side, signed by its direction, and total adds up the
      // sizes. Gains of 3 towards larger x and 1 towards smaller y give g = (3, -1, 0) and total
      // 4, so x moves by 0.75 e and y by -0.25 e.
      double g[3] = {};
      double total = 0;
      for (int k = 0; k < 3; ++k) {
        Circle plus = c, minus = c;
        (k == 0 ? plus.x : k == 1 ? plus.y : plus.r) += h;
        (k == 0 ? minus.x : k == 1 ? minus.y : minus.r) -= h;
        const double dp = Cost(plus, pts, weights) - best;
        const double dm = Cost(minus, pts, weights) - best;
        // the better side, when it improves
        if (dp < 0 && dp <= dm) {
          g[k] = -dp;
          total += -dp;
        } else if (dm < 0) {
          g[k] = dm;
          total += -dm;
        }
      }
      // No neighbour lowers the cost noticeably. On the first probe this leaves accepted false,
      // which ends the fit as converged.
      if (total < 1e-8)
        break;
      Circle trial{c.x + e * g[0] / total, c.y + e * g[1] / total,
                   c.r + e * 1.5 * g[2] / total};
      if (trial.r <= 0)
        trial.r = 1;
      const double cost = Cost(trial, pts, weights);
      // A trial that does not lower the cost is dropped, so c keeps the last accepted circle and
      // the next round starts from there.
      if (cost >= best)
        break;
      c = trial;
      best = cost;
      e *= 5;
      accepted = true;
    }
    // Matters only at the round limit, where -1500 tells that the last round still lowered the
    // cost by more than 0.1.
    lastImproved = start - best > 0.1;
    if (!accepted) {
      result = 0;
      finished = true;
    }
    if (round == 1499 && !finished)
      result = lastImproved ? -1500 : 1500;
  }
  // The best circle so far is handed back after an abort or the round limit as well.
  circle[0] = c.x;
  circle[1] = c.y;
  circle[2] = c.r;
  return result;
}
