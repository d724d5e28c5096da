// Volumes of a thickness model: triangles split at zero, totals, thickness bands and slices
// between elevation levels over a reference surface.
#include "terrain/dtm_volume.h"

#include <algorithm>
#include <cmath>

#include "core/records/rec.h"
#include "core/records/rec_body.h"
#include "core/runtime/host.h"
#include "terrain/dtm.h"
#include "terrain/each_triangle.h"
#include "terrain/point_table.h"

using namespace corvex;

namespace {

// Cuts thickness triangles along their zero line and adds up cut and fill separately as positive
// magnitudes. dtm_ComputeVolumes links the layers, sizes the result arrays, then visits each
// triangle, splits it and adds its pieces. In both arrays slot 0 is the total and the later slots
// are thickness bands (method 1) or elevation slices (method 2). Bands and slices both rest on
// PositiveVolume, which reuses the same split on shifted values.
constexpr double kZero = 0.0001; // values this close to 0 count as 0
// Codes returned through *error: the triangle walk ended early, or a vertex has no reference
// surface under it.
constexpr int32_t kStopped = 6, kOffReference = 7;

int SignOf(double v) { return v < -kZero ? -1 : v > kZero ? 1 : 0; }

// Leaves p.sign alone; the caller has to set it for each piece.
void Corner(VolumePiece &p, int k, double x, double y, double v, double c) {
  p.x[k] = x;
  p.y[k] = y;
  p.value[k] = v;
  p.carried[k] = c;
}

// The part of the triangle above zero: the volume of its positive pieces.
double PositiveVolume(const double x[3], const double y[3], const double v[3]) {
  // Only the volume is wanted here, so the carried values are dummies.
  const double c[3] = {0, 0, 0};
  VolumePiece pieces[3];
  const int n = dtm_SplitTriangleAtZero(x, y, v, c, pieces);
  double s = 0;
  for (int k = 0; k < n; ++k)
    s += std::max(0.0, dtm_PieceVolume(pieces[k]));
  return s;
}

double PlanArea(const double x[3], const double y[3]) {
  return std::fabs((x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0])) / 2;
}

// The integral of clamp(f, a, b) over the triangle, f linear with the corner values.
double ClampedIntegral(const double x[3], const double y[3], const double f[3], double a, double b) {
  double fa[3], fb[3];
  for (int k = 0; k < 3; ++k) {
    fa[k] = f[k] - a;
    fb[k] = f[k] - b;
  }
  // Uses clamp(f, a, b) = a + max(f - a, 0) - max(f - b, 0), which needs a <= b. With f = 5, a =
  // 2, b = 4 it gives 2 + 3 - 1 = 4.
  return a * PlanArea(x, y) + PositiveVolume(x, y, fa) - PositiveVolume(x, y, fb);
}

using terrain::EachTriangle;

// Band volumes of one triangle: the triangle moved by `step` (toward zero) band by band.
void Distribute(const double x[3], const double y[3], const double v[3], double step,
                std::vector<double> &bands) {
  const double sign = step > 0 ? 1 : -1; // positive bands move the triangle down
  double w[3];
  for (int k = 0; k < 3; ++k)
    w[k] = sign * v[k];
  double left = PositiveVolume(x, y, w);
  if (left < kZero)
    return;
  const double t = std::fabs(step), area = PlanArea(x, y);
  // Band k takes the volume lost when the triangle moves from k - 1 to k steps. A flat triangle of
  // area 10 and thickness 2.5 with step 1 gives 10, 10 and 5. Slot 0 is left to the caller.
  for (std::size_t k = 1; k < bands.size() && left >= kZero; ++k) {
    double moved[3];
    int above = 0;
    for (int i = 0; i < 3; ++i) {
      moved[i] = w[i] - static_cast<double>(k) * t;
      above += moved[i] > 0 ? 1 : 0;
    }
    // With all corners still above zero the move removes a full prism of t * area, so no split is
    // needed.
    const double now = above == 3 ? left - t * area : above == 0 ? 0 : PositiveVolume(x, y, moved);
    bands[k] += left - now;
    left = now;
  }
}

// Removes empty bands from the end only, since removing one in the middle would shift the later
// band numbers; slot 0 always stays.
void DropTrailing(std::vector<double> &bands) {
  while (bands.size() > 1 && bands.back() < kZero)
    bands.pop_back();
}

} // namespace

int dtm_SplitTriangleAtZero(const double x[3], const double y[3], const double value[3],
                            const double carried[3], VolumePiece out[3]) {
  int s[3];
  double v[3];
  int zeros = 0;
  for (int k = 0; k < 3; ++k) {
    s[k] = SignOf(value[k]);
    // Near-zero values are snapped to exactly 0 so that the signs and the values used for cutting
    // agree.
    v[k] = s[k] ? value[k] : 0;
    zeros += s[k] == 0;
  }
  // The point on edge i-j where the value reaches 0.
  auto cut = [&](int i, int j, VolumePiece &p, int corner) {
    // Called only for corners of opposite sign, so the divisor cannot be 0. Values 3 and -1 give f
    // = 0.75, three quarters of the way from i to j.
    const double f = v[i] / (v[i] - v[j]);
    Corner(p, corner, x[i] + f * (x[j] - x[i]), y[i] + f * (y[j] - y[i]), 0,
           carried[i] + f * (carried[j] - carried[i]));
  };
  auto whole = [&](int sign) {
    for (int k = 0; k < 3; ++k)
      Corner(out[0], k, x[k], y[k], v[k], carried[k]);
    out[0].sign = sign;
    return 1;
  };
  if (zeros == 0) {
    if (s[0] == s[1] && s[1] == s[2])
      return whole(s[0]);
    // The corner that stands alone, its two edge points, and the two pieces of the other side.
    const int k = s[0] != s[1] && s[0] != s[2] ? 0 : s[1] != s[0] && s[1] != s[2] ? 1 : 2;
    const int a = (k + 1) % 3, b = (k + 2) % 3;
    Corner(out[0], 0, x[k], y[k], v[k], carried[k]);
    cut(k, a, out[0], 1);
    cut(k, b, out[0], 2);
    out[0].sign = s[k];
    // The four-sided remainder is divided along the line from this cut point to corner b.
    cut(k, a, out[1], 0);
    Corner(out[1], 1, x[a], y[a], v[a], carried[a]);
    Corner(out[1], 2, x[b], y[b], v[b], carried[b]);
    out[1].sign = s[a];
    cut(k, a, out[2], 0);
    Corner(out[2], 1, x[b], y[b], v[b], carried[b]);
    cut(k, b, out[2], 2);
    out[2].sign = s[a];
    return 3;
  }
  if (zeros == 1) {
    const int z = s[0] == 0 ? 0 : s[1] == 0 ? 1 : 2;
    const int a = (z + 1) % 3, b = (z + 2) % 3;
    if (s[a] == s[b])
      return whole(s[a]);
    // The other two corners differ in sign, so the cut runs from the zero corner to the opposite
    // edge.
    for (int piece = 0; piece < 2; ++piece) {
      VolumePiece &p = out[piece];
      Corner(p, 0, x[z], y[z], 0, carried[z]);
      const int keep = piece == 0 ? a : b;
      Corner(p, 1, x[keep], y[keep], v[keep], carried[keep]);
      cut(a, b, p, 2);
      p.sign = s[keep];
    }
    return 2;
  }
  // With two zeros the sum is just the sign of the remaining corner.
  return whole(zeros == 3 ? 0 : s[0] + s[1] + s[2]);
}

double dtm_PieceArea(const VolumePiece &p) { return PlanArea(p.x, p.y); }

// Signed: area times the mean corner value, exact because the thickness is linear over the piece.
double dtm_PieceVolume(const VolumePiece &p) {
  return dtm_PieceArea(p) * (p.value[0] + p.value[1] + p.value[2]) / 3;
}

// Returns both ends plus the multiples of interval, counted from base, between them. From 1 to 10
// with base 0 and interval 4 gives 1, 4, 8, 10. An interval below kZero leaves just the two ends.
std::vector<double> dtm_VolumeLevels(double from, double to, double base, double interval) {
  const double lower = std::min(from, to), higher = std::max(from, to);
  std::vector<double> levels{lower};
  if (interval >= kZero) {
    const double most = std::trunc((higher - lower) / interval + 2.0001);
    double k = std::ceil((lower + kZero - base) / interval);
    for (double z = base + k * interval;
         z <= higher - kZero && static_cast<double>(levels.size()) + 1 < most;
         k += 1, z = base + k * interval)
      if (z >= lower + kZero)
        levels.push_back(z);
  }
  levels.push_back(higher);
  return levels;
}

// Deletes every record on a negative layer, whoever made it, so nothing worth keeping may be there
// when a volume is computed.
void dtm_DeleteWorkLayers() {
  for (int32_t r = rec_HighWater(); r >= 1; --r)
    if (RecordBody *b = rec_GetBody(r); b && b->h.layer < 0)
      rec_Delete(r);
}

int dtm_ComputeVolumes(int layer, int method, double band, int secondLayer, double from,
                       double to, double base, double levelInterval, VolumeResult *out,
                       int32_t *error) {
  int32_t dummy = 0;
  if (!error)
    error = &dummy;
  *error = 0;
  *out = VolumeResult{};
  out->negative.assign(1, 0);
  out->positive.assign(1, 0);
  // The destructor clears the work layers on every return below, including the error ones.
  struct WorkLayers {
    ~WorkLayers() { dtm_DeleteWorkLayers(); }
  } work;
  // The reference surface first: a link marks its own layer's records only.
  int32_t referenceHull = 0;
  if (method == 2) {
    dtm_DtmLink(secondLayer, &referenceHull, error);
    if (*error)
      return 1;
  }
  int32_t hull = 0;
  dtm_DtmLink(layer, &hull, error);
  if (*error)
    return 1;
  host_StatusText("Computing volumes . . . ");
  std::vector<double> levels;
  if (method == 2) {
    levels = dtm_VolumeLevels(from, to, base, levelInterval);
    out->negative.assign(levels.size(), 0);
    out->positive.assign(levels.size(), 0);
  } else if (method == 1 && band > kZero) {
    double lowest = 1e300, highest = -1e300;
    EachTriangle(layer, [&](const PointBody *const v[3]) {
      for (int k = 0; k < 3; ++k) {
        lowest = std::min(lowest, v[k]->z);
        highest = std::max(highest, v[k]->z);
      }
    });
    // Bands needed to cover an extent: 2.5 with band 1 gives 3, plus slot 0. A count too large for
    // 32 bits gives 0, which leaves only the total.
    auto count = [&](double extent) {
      const double n = std::trunc(extent / band) + 1;
      return n >= 2147483647.0 ? 0 : static_cast<std::size_t>(n);
    };
    if (lowest < 0)
      out->negative.assign(count(-lowest) + 1, 0);
    if (highest > 0)
      out->positive.assign(count(highest) + 1, 0);
  }
  // Kept outside the callback so that each search starts from what the previous one left here.
  int32_t locateStart = referenceHull;
  const bool done = EachTriangle(layer, [&](const PointBody *const v[3]) {
    // The callback has no way to end the walk, so after an error the remaining triangles are
    // passed over.
    if (*error)
      return;
    double x[3], y[3], z[3], carried[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k) {
      x[k] = v[k]->x;
      y[k] = v[k]->y;
      z[k] = v[k]->z;
    }
    if (method == 2) {
      for (int k = 0; k < 3; ++k) {
        // One null elevation drops the whole triangle from both volume and area.
        if (rec_IsNullValue(z[k]))
          return;
        const double xy[2] = {x[k], y[k]};
        int32_t second = 0, third = 0, duplicate = 0, inside = 0;
        double r = 0;
        dtm_LocatePoint(xy, &locateStart, &second, &third, &duplicate, &inside, &r);
        // A single vertex off the reference fails the whole computation; sums already in *out stay
        // there.
        if (!inside) {
          *error = kOffReference;
          return;
        }
        carried[k] = r;
      }
    }
    VolumePiece pieces[3];
    const int n = dtm_SplitTriangleAtZero(x, y, z, carried, pieces);
    for (int k = 0; k < n; ++k) {
      const VolumePiece &p = pieces[k];
      const double volume = dtm_PieceVolume(p), area = dtm_PieceArea(p);
      if (p.sign == 0 || volume == 0)
        continue;
      const bool negative = volume < 0;
      (negative ? out->negativeArea : out->positiveArea) += area;
      std::vector<double> &totals = negative ? out->negative : out->positive;
      totals[0] += std::fabs(volume);
      if (method != 2)
        continue;
      // The piece's prism between the reference and the reference plus its thickness, cut
      // at the levels.
      double top[3], bottom[3];
      // A piece has one sign, so the same surface is on top at all its corners and both faces stay
      // linear. Reference 10 with thickness -3 gives top 10 and bottom 7.
      for (int c = 0; c < 3; ++c) {
        top[c] = std::max(p.carried[c], p.carried[c] + p.value[c]);
        bottom[c] = std::min(p.carried[c], p.carried[c] + p.value[c]);
      }
      // Slice j goes to slot j + 1. Volume outside the from-to range counts in slot 0 but in no
      // slice.
      for (std::size_t j = 0; j + 1 < levels.size(); ++j)
        totals[j + 1] += ClampedIntegral(p.x, p.y, top, levels[j], levels[j + 1]) -
                         ClampedIntegral(p.x, p.y, bottom, levels[j], levels[j + 1]);
    }
    if (method == 1 && band > kZero) {
      // Works on the uncut triangle, once per sign; a size of 1 means that side has no bands.
      if (out->positive.size() > 1)
        Distribute(x, y, z, band, out->positive);
      if (out->negative.size() > 1)
        Distribute(x, y, z, -band, out->negative);
    }
  });
  // An unfinished walk without an error of its own means it was stopped.
  if (!done && !*error)
    *error = kStopped;
  if (*error)
    return 1;
  // Method 2 keeps its full length, so its slots still match the list from dtm_VolumeLevels.
  if (method == 1) {
    DropTrailing(out->negative);
    DropTrailing(out->positive);
  }
  return 0;
}
