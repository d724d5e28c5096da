// SCS curve-number hydrographs and Muskingum routing.
#include "terrain/scs.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "core/runtime/host.h"
#include "core/runtime/path.h"
#include "core/runtime/settings_groups.h"

using namespace corvex;

namespace {

// Every number of a text file of numbers separated by white space (C locale), up to the
// first text that is not a number; false when the file cannot be opened.
bool ReadNumberFile(const char *name, std::vector<double> &numbers) {
  numbers.clear();
  FilePtr file = file_OpenOnPath(name, "r", 1);
  if (!file)
    return false;
  std::string text;
  char chunk[4096];
  std::size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, file.get())) > 0)
    text.append(chunk, n);
  const char *p = text.c_str(), *end = p + text.size();
  while (p < end) {
    // strchr also matches the terminating zero of its string, so the test of *p keeps a zero byte
    // in the text from passing as white space. Such a byte then fails to parse and ends the
    // reading.
    while (p < end && std::strchr(" \t\r\n\f\v", *p) && *p)
      ++p;
    if (p >= end)
      break;
    // std::from_chars takes a minus sign but no plus sign, so "+0.5" would otherwise end the list
    // at that point.
    if (*p == '+')
      ++p;
    double value = 0;
    auto [next, error] = std::from_chars(p, end, value);
    // The numbers read so far are kept and the result is still true. Callers must compare the size
    // of the list with what they need.
    if (error != std::errc())
      break;
    numbers.push_back(value);
    p = next;
  }
  return true;
}

// Linear interpolation in a table of increasing x; the end values outside it.
double Interpolate(const double *x, const double *y, int n, double at) {
  if (n <= 0)
    return 0;
  if (at <= x[0])
    return y[0];
  for (int i = 1; i < n; ++i)
    if (at <= x[i]) {
      double span = x[i] - x[i - 1];
      return span > 0 ? y[i - 1] + (y[i] - y[i - 1]) * (at - x[i - 1]) / span : y[i];
    }
  return y[n - 1];
}

// The stretch of the unit hydrograph's recession for a peak rate factor; false when the
// table does not cover it.
bool RecessionFactor(int rateFactor, const StormData &d, double &e) {
  if (rateFactor == 484) {
    e = 1;
    return true;
  }
  const double f = rateFactor;
  // At or above the last table factor there is no next entry to interpolate to, so just 600 is
  // accepted there and takes the last adjustment as it stands.
  if (f >= d.factors[13]) {
    if (rateFactor != 600)
      return false;
    e = d.adjust[13];
    return true;
  }
  // j stops at 12 so that j + 1 is at most 13, the last of the 14 entries.
  int j = 0;
  if (f >= d.factors[0])
    while (j < 12 && f >= d.factors[j + 1])
      ++j;
  const double span = d.factors[j + 1] - d.factors[j];
  e = span != 0 ? d.adjust[j] + (d.adjust[j + 1] - d.adjust[j]) * (f - d.factors[j]) / span
                : d.adjust[j];
  return true;
}

// The cumulative rainfall fraction at time t from the first `points` distribution points.
double RainFraction(const StormData &d, double t) {
  const int n = d.points;
  for (int m = 0; m < n; ++m) {
    // The strict test makes times[m - 1] <= t < times[m] once m is above 0, so a time that falls
    // exactly on a point takes that point's own fraction.
    if (d.times[m] > t) {
      if (m == 0)
        return d.fractions[0];
      double span = d.times[m] - d.times[m - 1];
      return span > 0 ? d.fractions[m - 1] +
                            (d.fractions[m] - d.fractions[m - 1]) * (t - d.times[m - 1]) / span
                      : d.fractions[m];
    }
  }
  // Past the points used, the result is the fraction at index n, one beyond them. This is why
  // scs_LoadStormData wants the point count below the number of loaded points: with 60 loaded, 59
  // is the largest count and index 59 the last read.
  return d.fractions[n];
}

} // namespace

// Compares the part after the last slash or backslash, ignoring case: "data\IA.SCS" gives 4. The
// result also selects which point count scs_LoadStormData takes from the 24-hour storm file, so
// the order of the names must match the order of the counts there.
int scs_DistributionType(const char *name) {
  if (!name)
    return 0;
  const char *base = name;
  for (const char *p = name; *p; ++p)
    if (*p == '/' || *p == '\\')
      base = p + 1;
  const char *types[] = {"ii.scs",  "iii.scs",      "somerset.scs", "ia.scs",
                         "iia.scs", "iiflstjn.scs", "iiflsfwd.scs"};
  for (int k = 0; k < 7; ++k)
    if (strcasecmp(base, types[k]) == 0)
      return k + 1;
  return 0;
}

int scs_LoadStormData(const HydroSettings &h, StormData &d) {
  d = StormData{};
  d.duration = h.stormDuration;
  const char *storm = nullptr, *distribution = nullptr;
  int count = 60;
  switch (h.stormDuration) {
  case 6:
    storm = "sdata6.scs";
    distribution = "udata6.scs";
    break;
  case 24:
    storm = "sdata24.scs";
    distribution = h.distribution;
    break;
  case 72:
    storm = "sdata72.scs";
    distribution = "udata72.scs";
    count = 291;
    break;
  case 120:
    storm = "sdata120.scs";
    distribution = "udata120.scs";
    count = 291;
    break;
  default:
    // Success with empty distribution vectors. scs_Hydrograph tests for this and returns 1, so a
    // caller that checks just the load result still gets no hydrograph.
    return 0;
  }
  const bool day = h.stormDuration == 24;
  const int type = day ? scs_DistributionType(h.distribution) : 0;
  std::vector<double> numbers;
  if (!ReadNumberFile(storm, numbers))
    return kScsNoStormFile;
  // The storm file holds t at 0 to 32, q at 33 to 65, three numbers not used here, factors at 69
  // to 82, adjustments at 83 to 96 and the point counts from 97. A 24-hour file has eight counts,
  // for types 0 to 7, which makes 105 numbers; the others have one, which makes 98.
  const std::size_t needed = 33 + 33 + 3 + 14 + 14 + (day ? 8 : 1);
  if (numbers.size() < needed)
    return kScsNoStormData;
  std::copy_n(numbers.begin(), 33, d.t);
  std::copy_n(numbers.begin() + 33, 33, d.q);
  std::copy_n(numbers.begin() + 69, 14, d.factors);
  std::copy_n(numbers.begin() + 83, 14, d.adjust);
  // Must be taken before the next read, which clears and refills the same vector.
  const double points = numbers[97 + static_cast<std::size_t>(type)];
  if (!ReadNumberFile(distribution, numbers))
    return kScsNoStormFile;
  if (numbers.size() < 2 * static_cast<std::size_t>(count))
    return kScsNoStormData;
  // The distribution file lists its times first and then its fractions, not pairs.
  d.times.assign(numbers.begin(), numbers.begin() + count);
  d.fractions.assign(numbers.begin() + count, numbers.begin() + 2 * count);
  // The rainfall steps read the point after the last one used. A count out of range (or
  // not finite) is checked before it becomes an integer.
  if (!(points > -1 && points < count))
    return kScsNoStormData;
  d.points = static_cast<int>(points);
  return 0;
}

// Stops at the first period that is not positive, so 2, 10, 0, 100 counts as two storms. The limit
// of 11 matches the 11 slots that each half of a basin's summary has.
int scs_StormCount(const HydroSettings &h) {
  int n = 0;
  while (n < 11 && h.returnPeriods[n] > 0)
    ++n;
  return n;
}

double scs_RainfallDuration(int stormDuration) { return stormDuration == 6 ? 6 : 24; }

// A curve number of 80 gives 2.5 and 100 gives 0. cn must not be 0; scs_BasinHydrograph lets only
// values above 10 through.
double scs_Storage(double cn) { return 1000 / cn - 10; }

// With P = 4 and S = 2.5 the first 0.5 is lost and the runoff is 3.5 * 3.5 / 6, about 2.04.
// Without the test, the square would turn a rainfall below 0.2 S into runoff.
double scs_Runoff(double P, double S) {
  return P > 0.2 * S ? (P - 0.2 * S) * (P - 0.2 * S) / (P + 0.8 * S) : 0;
}

// Scales the dimensionless curve to the basin and samples it at multiples of step. For tc = 1, lag
// is 0.6, step 0.133 and tp 0.667 hours. Since tp is about 5.01 steps whatever tc is, the count
// depends on the table and the recession factor alone. Dividing by 640 turns acres into square
// miles.
int scs_UnitHydrograph(double area, double tc, int rateFactor, const StormData &d,
                       ScsUnitHydrograph &uh) {
  uh = ScsUnitHydrograph{};
  uh.lag = 0.6 * tc;
  uh.step = 0.2217 * uh.lag;
  uh.tp = uh.lag + uh.step / 2;
  uh.qp = area / 640 * rateFactor / uh.tp;
  double e = 1;
  if (!RecessionFactor(rateFactor, d, e))
    return 1;
  double t[33], q[33];
  for (int i = 0; i < 33; ++i) {
    // The first 11 points keep their place; later ones move away from the peak at t/Tp = 1. With e
    // = 1.5, a point at 2 goes to 2.5.
    const double stretched = i < 11 ? d.t[i] : 1 + e * (d.t[i] - 1);
    t[i] = uh.tp * stretched;
    q[i] = uh.qp * d.q[i];
  }
  int interpolated = 0;
  bool reachedEnd = false;
  for (int j = 0; j < 45; ++j) {
    const double time = j * uh.step;
    uh.q[j] = Interpolate(t, q, 33, time);
    interpolated = j + 1;
    if (time >= t[32]) {
      reachedEnd = true;
      break;
    }
  }
  // The ordinate at or past the end of the curve is left out: if j = 26 is the first to reach
  // t[32], ordinates 0 to 25 count.
  uh.count = reachedEnd ? interpolated - 1 : 45;
  return 0;
}

// Takes the runoff gained in each unit step, adds a unit hydrograph scaled by it from that step
// on, then resamples the sum at the output interval. The output must hold kScsOrdinates values. It
// is zeroed first, but a failure further on can leave part of a hydrograph in it.
int scs_Hydrograph(double area, double tc, double cn, double P, const StormData &d, int interval,
                   int rateFactor, double *out) {
  std::fill_n(out, kScsOrdinates, 0.0);
  ScsUnitHydrograph uh;
  // The negated test also rejects a step that is not a number, before the division by it below.
  if (scs_UnitHydrograph(area, tc, rateFactor, d, uh) || !(uh.step > 0) || d.fractions.empty())
    return 1;
  const double S = scs_Storage(cn);
  const int steps = static_cast<int>(std::floor(d.duration / uh.step)) + 1;
  // Room for the whole unit hydrograph and one step more: the tail ends at a zero.
  std::vector<double> composite(static_cast<std::size_t>(steps + 46), 0.0);
  double previous = 0;
  for (int i = 1; i < steps; ++i) {
    // Runoff is worked out from the cumulative rainfall, so the difference from the previous total
    // is what this step adds. Taking each step's rain alone would subtract the initial loss of 0.2
    // S every time.
    const double runoff = scs_Runoff(RainFraction(d, i * uh.step) * P, S);
    if (runoff > previous) {
      for (int u = 0; u < uh.count; ++u)
        composite[static_cast<std::size_t>(i + u)] += (runoff - previous) * uh.q[u];
      previous = runoff;
    }
  }
  const double last = static_cast<double>(composite.size() - 1);
  bool positive = false, ended = false;
  for (int j = 1; j < kScsOrdinates; ++j) {
    // Position in unit steps: at 15 minutes and a step of 0.133 hours, ordinate 1 lies at about
    // 1.88, which is 0.88 of the way from composite[1] to composite[2].
    const double at = interval * j / 60.0 / uh.step;
    if (at > last) {
      host_MessageInt(kScsPastRunoff, 0);
      return 1;
    }
    const auto below = static_cast<std::size_t>(at);
    const double fraction = at - static_cast<double>(below);
    const double above = below + 1 < composite.size() ? composite[below + 1] : composite[below];
    const double value = composite[below] + (above - composite[below]) * fraction;
    // The first value back at zero after a positive one ends the hydrograph, and the rest of the
    // output stays 0. Without runoff no value is positive, so the function ends with one of the
    // two messages instead.
    if (positive && value <= 0) {
      ended = true;
      break;
    }
    positive = positive || value > 0;
    out[j] = value;
  }
  // The 600 ordinates ran out before the flow did. At 5 minutes they reach 2995 minutes, just
  // under 50 hours.
  if (!ended) {
    host_MessageInt(kScsTooLong, 0);
    return 1;
  }
  if (d.duration == 6 || d.duration == 24) {
    int first = 1;
    while (first < kScsOrdinates && out[first] >= out[first - 1])
      ++first;
    if (first >= kScsOrdinates)
      return 1;
    for (int j = first; j < kScsOrdinates; ++j)
      out[j] = std::max(0.0, out[j]);
  }
  return 0;
}

// Reads kScsOrdinates values whatever the length of the flow. For 0, 5, 8, 3 and then zeros, m is
// 3: ordinates 0 to 2 are kept, the peak is 8 at two intervals, and at 15 minutes the volume is
// 900 * (2.5 + 6.5) = 8100. The result is 0 when nothing after the first ordinate is non-zero.
int scs_PeakAndVolume(const double *q, double interval, double *peakTime, double *peakQ,
                      double *volume) {
  *peakTime = *peakQ = *volume = 0;
  int m = 0;
  for (int j = kScsOrdinates - 1; j > 0; --j)
    if (q[j] != 0) {
      m = j;
      break;
    }
  for (int j = 0; j < m; ++j) {
    // The strict comparison keeps the earliest time when the peak value repeats.
    if (j == 0 || q[j] > *peakQ) {
      *peakQ = q[j];
      *peakTime = interval * j;
    }
    if (j > 0)
      *volume += interval * 60 * (q[j] + q[j - 1]) / 2;
  }
  return m;
}

bool hydro_MuskingumCoefficients(double k, double x, double dt, double *c0, double *c1,
                                 double *c2) {
  // k and dt must be in the same unit. The three coefficients add up to 1, so a steady flow passes
  // unchanged: k = 1, x = 0.2, dt = 0.5 gives about 0.048, 0.429 and 0.524.
  const double D = k - k * x + dt / 2;
  *c0 = -(k * x - dt / 2) / D;
  *c1 = (k * x + dt / 2) / D;
  *c2 = (k - k * x - dt / 2) / D;
  // Slightly negative coefficients are tolerated. Values that are not numbers fail the comparisons
  // and give false.
  return *c0 >= -0.1 && *c1 >= -0.1 && *c2 >= -0.1;
}

int hydro_Muskingum(const double *in, int n, double k, double x, double dt,
                    std::vector<double> &out) {
  out.clear();
  // A reach with neither k nor x passes its inflow on unchanged, without the leading zero and the
  // tail that routing gives.
  if (k < 0.0001 && x < 0.0001) {
    out.assign(in, in + std::max(0, n));
    return 0;
  }
  double c0 = 0, c1 = 0, c2 = 0;
  if (!hydro_MuskingumCoefficients(k, x, dt, &c0, &c1, &c2))
    return 1;
  auto inflow = [&](int i) { return i < n ? in[i] : 0.0; };
  out.push_back(0);
  for (int i = 1;; ++i) {
    if (i >= kRouteMaxOrdinates)
      return 2;
    const double o = c2 * out.back() + c0 * inflow(i) + c1 * inflow(i - 1);
    out.push_back(o);
    // Inflow past its end counts as 0, and the routing goes on until the reach has drained to 0.01
    // or for at most 10 steps after i = n. The output is therefore longer than the input.
    if (i >= n && (o <= 0.01 || i >= n + 10))
      break;
  }
  return 0;
}

void hydro_AccumulateInflow(std::vector<double> &inflow, double &dtInflow,
                            const std::vector<double> &routed, double dt) {
  if (inflow.empty()) {
    inflow = routed;
    dtInflow = dt;
    return;
  }
  // Past its last ordinate a hydrograph falls to 0 over one spacing: with ordinates every 10, the
  // time half a spacing after the last one gives half its value.
  auto sample = [](const std::vector<double> &q, double spacing, double time) {
    const double at = time / spacing;
    const auto below = static_cast<std::size_t>(at);
    if (below >= q.size())
      return 0.0;
    const double next = below + 1 < q.size() ? q[below + 1] : 0.0;
    return q[below] + (next - q[below]) * (at - static_cast<double>(below));
  };
  // The sum at the spacing of `kept`, with `other` (at its own spacing) sampled at each time;
  // long enough to cover both.
  auto add = [&](const std::vector<double> &kept, double keptDt, const std::vector<double> &other,
                 double otherDt) {
    const bool same = std::abs(keptDt - otherDt) < 0.01;
    // Four ordinates at 10 added to a series at 5 need 10 * 4 / 5 + 1 = 9 places, enough for the
    // fall to zero after the last one.
    const std::size_t cover =
        same ? other.size()
             : static_cast<std::size_t>(otherDt * static_cast<double>(other.size()) / keptDt + 1);
    std::vector<double> sum(std::max(kept.size(), cover), 0.0);
    for (std::size_t j = 0; j < sum.size(); ++j)
      sum[j] = (j < kept.size() ? kept[j] : 0) +
               (same ? (j < other.size() ? other[j] : 0)
                     : sample(other, otherDt, keptDt * static_cast<double>(j)));
    return sum;
  };
  std::vector<double> sum;
  // The finer spacing is kept, so no ordinates of the finer hydrograph are lost. Spacings less
  // than 0.01 apart count as equal and are added place by place.
  if (dt >= dtInflow || std::abs(dt - dtInflow) < 0.01) {
    sum = add(inflow, dtInflow, routed, dt);
  } else {
    sum = add(routed, dt, inflow, dtInflow);
    // Set only after the sum, which needs the old spacing to sample the old inflow.
    dtInflow = dt;
  }
  inflow = std::move(sum);
}

void hydro_PondSummary(const std::vector<double> &q, double interval, double *peakTime,
                       double *peakQ, double *volume) {
  *peakTime = *peakQ = *volume = 0;
  for (std::size_t j = 0; j < q.size(); ++j) {
    if (j == 0 || q[j] > *peakQ) {
      *peakQ = q[j];
      *peakTime = interval * static_cast<double>(j);
    }
    if (j > 0)
      *volume += interval * (q[j] + q[j - 1]) / 2;
  }
}
