// Moving one PVI of a profile pline under the grade limit and the design constraints, with
// the vertical curves of the PVI and its neighbours recomputed and rounded.
#include "edit/val_pvi.h"

#include <algorithm>
#include <cmath>

#include "core/records/plines.h"
#include "core/records/rec.h"
#include "core/runtime/settings.h"
#include "core/runtime/settings_groups.h"
#include "edit/polyrec.h"

using namespace corvex;

namespace {

constexpr double kEps = 0.0001;
constexpr int kRounds = 6;
constexpr int kTurnRounds = 100; // turning-point iteration

PlineBody *PlineOf(int32_t record) {
  RecordBody *b = rec_GetBody(record);
  return b && b->Type() == PLINE ? static_cast<PlineBody *>(b) : nullptr;
}

double Grade(double x1, double y1, double x2, double y2) {
  return x2 == x1 ? 0 : (y2 - y1) / (x2 - x1) * 100;
}

// One PVI as it was: position and curve.
struct Saved {
  double x = 0, y = 0;
  int kind = CP_PT;
  double params[kCurveParams] = {};
};

Saved Read(int32_t record, int i) {
  Saved s;
  dntype_PlineGetCp(record, i, &s.x, &s.y);
  dntype_PlineGetCurveCp(record, i, &s.kind, s.params);
  return s;
}

double LengthOf(const Saved &s) { return s.kind == CP_VCURVE ? s.params[0] : 0; }

// The profile around the moved PVI.
struct Around {
  bool hasPrev = false, hasNext = false;
  double x0 = 0, y0 = 0, x2 = 0, y2 = 0;
};

struct Grades {
  double in = 0, out = 0;
};
Grades GradesFor(const Around &a, double x, double y) {
  Grades g;
  if (a.hasPrev)
    g.in = Grade(a.x0, a.y0, x, y);
  if (a.hasNext)
    g.out = Grade(x, y, a.x2, a.y2);
  return g;
}

// ---- Solving the position from the constraints

struct Problem {
  const Around *a = nullptr;
  const double *values = nullptr;
  int flag[kPviFlags] = {};
  double crestK = 0, sagK = 0;
  const PviSettings *settings = nullptr;
};

enum LengthMode { kFixed, kByK, kBySight, kUnknown };

double SightLength(const PviSettings &s, double gi, double go) {
  double length = 0, sight = s.sightDistance;
  if (!polyrec_SightDistance(1, gi / 100, go / 100, s.eye, s.object, s.headlight, s.beamDegrees,
                             &length, &sight))
    return 0;
  return length;
}

// The K a curve at the PVI takes: the one flag in force, else by its kind.
double KFor(const Problem &p, double gi, double go, bool byPosition, double y) {
  const bool crest = byPosition ? y > p.a->y0 : gi > go;
  const bool c = p.flag[PVI_CREST_K] != 0, s = p.flag[PVI_SAG_K] != 0;
  if (c && !s)
    return p.values[PVI_CREST_K];
  if (s && !c)
    return p.values[PVI_SAG_K];
  return crest ? p.values[PVI_CREST_K] : p.values[PVI_SAG_K];
}

struct Unknowns {
  double x = 0, y = 0, L = 0;
};

double LengthAt(const Problem &p, LengthMode mode, const Unknowns &u, bool byPosition) {
  const Grades g = GradesFor(*p.a, u.x, u.y);
  switch (mode) {
  case kFixed: return p.values[PVI_LENGTH];
  case kByK: return std::fabs(g.in - g.out) * KFor(p, g.in, g.out, byPosition, u.y);
  case kBySight: return SightLength(*p.settings, g.in, g.out);
  default: return u.L;
  }
}

enum Equation { kGradeIn, kGradeOut, kStation, kElevation, kTurnStation, kTurnElevation };

double Residual(const Problem &p, Equation e, LengthMode mode, const Unknowns &u,
                bool byPosition) {
  const Around &a = *p.a;
  const double *v = p.values;
  switch (e) {
  case kGradeIn: return u.y - a.y0 - v[PVI_GRADE_IN] / 100 * (u.x - a.x0);
  case kGradeOut: return a.y2 - u.y - v[PVI_GRADE_OUT] / 100 * (a.x2 - u.x);
  case kStation: return u.x - v[PVI_STATION];
  case kElevation: return u.y - v[PVI_ELEVATION];
  default: break;
  }
  const Grades g = GradesFor(a, u.x, u.y);
  const double d = g.in - g.out;
  if (std::fabs(d) < 1e-12)
    return 1e12; // no turning point on a straight grade
  const double L = LengthAt(p, mode, u, byPosition);
  if (e == kTurnStation)
    return u.x + L * (g.in + g.out) / (2 * d) - v[PVI_TURN_STATION];
  return u.y + g.in * g.out * L / (200 * d) - v[PVI_TURN_ELEVATION];
}

// Solves n (2 or 3) equations by Newton's method from the start; false when it does not
// converge within the rounds or ends outside the neighbours.
bool Newton(const Problem &p, const Equation *eqs, int n, LengthMode mode, bool byPosition,
            Unknowns &u) {
  auto get = [&](const Unknowns &w, int k) { return k == 0 ? w.x : k == 1 ? w.y : w.L; };
  auto set = [&](Unknowns &w, int k, double value) {
    (k == 0 ? w.x : k == 1 ? w.y : w.L) = value;
  };
  auto residuals = [&](const Unknowns &w, double *r) {
    for (int i = 0; i < n; ++i)
      r[i] = Residual(p, eqs[i], mode, w, byPosition);
  };
  for (int round = 0; round < 50; ++round) {
    double r[3] = {};
    residuals(u, r);

    double worst = 0;
    for (int i = 0; i < n; ++i)
      worst = std::max(worst, std::fabs(r[i]));
    if (worst < 1e-9)
      break;
    double jac[3][4] = {};
    for (int k = 0; k < n; ++k) {
      Unknowns w = u;
      const double h = 1e-7 * (1 + std::fabs(get(u, k)));
      set(w, k, get(u, k) + h);
      double rk[3] = {};
      residuals(w, rk);
      for (int i = 0; i < n; ++i)
        jac[i][k] = (rk[i] - r[i]) / h;
    }
    for (int i = 0; i < n; ++i)
      jac[i][n] = -r[i];
    // Gaussian elimination with partial pivoting
    for (int c = 0; c < n; ++c) {
      int best = c;
      for (int i = c + 1; i < n; ++i)
        if (std::fabs(jac[i][c]) > std::fabs(jac[best][c]))
          best = i;
      if (std::fabs(jac[best][c]) < 1e-14)
        return false;
      for (int k = 0; k <= n; ++k)
        std::swap(jac[c][k], jac[best][k]);
      for (int i = c + 1; i < n; ++i) {
        const double f = jac[i][c] / jac[c][c];
        for (int k = c; k <= n; ++k)
          jac[i][k] -= f * jac[c][k];
      }
    }
    double step[3] = {};
    for (int i = n - 1; i >= 0; --i) {
      double s = jac[i][n];
      for (int k = i + 1; k < n; ++k)
        s -= jac[i][k] * step[k];
      step[i] = s / jac[i][i];
    }
    double size = 0;
    for (int k = 0; k < n; ++k) {
      set(u, k, get(u, k) + step[k]);
      size = std::max(size, std::fabs(step[k]));
    }
    if (!std::isfinite(size))
      return false;
  }
  double r[3] = {};
  residuals(u, r);
  for (int i = 0; i < n; ++i)
    if (!(std::fabs(r[i]) < 1e-6))
      return false;
  const Around &a = *p.a;
  return (!a.hasPrev || u.x > a.x0) && (!a.hasNext || u.x < a.x2);
}

// The position the constraints in force decide, tried in the order of the table; false when
// none applies or the one that applies has no solution. An implied curve length becomes the
// fixed length (flags and values updated).
bool SolvePvi(Problem &p, int32_t *flags, double *values, double &x, double &y) {
  const int *f = p.flag;
  const Around &a = *p.a;
  const bool gin = f[PVI_GRADE_IN] && a.hasPrev, gout = f[PVI_GRADE_OUT] && a.hasNext;
  const bool grade = gin || gout;
  const Equation g = gin ? kGradeIn : kGradeOut;
  const bool st = f[PVI_STATION] != 0, el = f[PVI_ELEVATION] != 0, len = f[PVI_LENGTH] != 0;
  const bool ts = f[PVI_TURN_STATION] != 0, te = f[PVI_TURN_ELEVATION] != 0;
  const bool k = f[PVI_CREST_K] || f[PVI_SAG_K];
  const bool turning = (a.hasPrev && a.hasNext);
  // the start: on the fixed station, elevation or grade line where there is one
  Unknowns u{x, y, len ? values[PVI_LENGTH] : 0};
  if (st)
    u.x = values[PVI_STATION];
  if (el)
    u.y = values[PVI_ELEVATION];
  if (gin && !el)
    u.y = a.y0 + values[PVI_GRADE_IN] / 100 * (u.x - a.x0);
  else if (gout && !el)
    u.y = a.y2 - values[PVI_GRADE_OUT] / 100 * (a.x2 - u.x);
  // Newton from the start, and once more from a start moved off a symmetric position
  auto solve = [&](const Equation *eqs, int count, LengthMode mode, bool byPosition,
                   Unknowns &w) {
    const Unknowns from = w;
    if (Newton(p, eqs, count, mode, byPosition, w))
      return true;
    w = from;
    if (!st)
      w.x += (a.x2 - a.x0) * 0.01;
    if (!el)
      w.y += 0.1;
    return Newton(p, eqs, count, mode, byPosition, w);
  };
  auto two = [&](Equation e1, Equation e2, LengthMode mode, bool byPosition = false) {
    const Equation eqs[2] = {e1, e2};
    Unknowns w = u;
    if (!solve(eqs, 2, mode, byPosition, w))
      return false;
    x = w.x;
    y = w.y;
    return true;
  };
  auto implied = [&](Equation e1) {
    const Equation eqs[3] = {e1, kTurnStation, kTurnElevation};
    Unknowns w = u;
    const Grades g0 = GradesFor(a, u.x, u.y);
    w.L = std::max(1.0, std::fabs(g0.in - g0.out) * std::max(p.crestK, p.sagK));
    if (!solve(eqs, 3, kUnknown, false, w) || w.L <= 0)
      return false;
    x = w.x;
    y = w.y;
    flags[PVI_LENGTH] = 1;
    values[PVI_LENGTH] = w.L;
    p.flag[PVI_LENGTH] = 1;
    return true;
  };
  if (turning && (ts || te)) {
    if (grade && len && te)
      return two(g, kTurnElevation, kFixed);
    if (grade && len && ts)
      return two(g, kTurnStation, kFixed);
    if (grade && ts && te)
      return implied(g);
    if (grade && te && k)
      return two(g, kTurnElevation, kByK);
    if (grade && ts && k)
      return two(g, kTurnStation, kByK);
    if (st && ts && k)
      return two(kStation, kTurnStation, kByK, true);
    if (st && te && k)
      return two(kStation, kTurnElevation, kByK);
    if (el && ts && k)
      return two(kElevation, kTurnStation, kByK, true);
    if (el && te && k)
      return two(kElevation, kTurnElevation, kByK);
    if (st && ts && te)
      return implied(kStation);
    if (el && ts && te)
      return implied(kElevation);
    if (len && te && el)
      return two(kElevation, kTurnElevation, kFixed);
    if (len && te && st)
      return two(kStation, kTurnElevation, kFixed);
    if (len && ts && el)
      return two(kElevation, kTurnStation, kFixed);
    if (len && ts && st)
      return two(kStation, kTurnStation, kFixed);
    if (ts && te) {
      // The PVI follows the turning point's miss, a bounded number of rounds. Once both
      // misses are below kEps it has converged; the rounds go on while the miss still
      // shrinks, so the PVI found is the one whose curve turns at the point, not one within
      // kEps of it.
      const LengthMode mode = k ? kByK : f[PVI_SIGHT] ? kBySight : kFixed;
      Unknowns w = u, found{};
      double foundMiss = -1;
      for (int round = 0; round < kTurnRounds; ++round) {
        const Grades gr = GradesFor(a, w.x, w.y);
        const double d = gr.in - gr.out;
        if (std::fabs(d) < 1e-12)
          break;
        const double L = LengthAt(p, mode, w, false);
        const double xt = w.x + L * (gr.in + gr.out) / (2 * d);
        const double yt = w.y + gr.in * gr.out * L / (200 * d);
        const double mx = values[PVI_TURN_STATION] - xt, my = values[PVI_TURN_ELEVATION] - yt;
        const double miss = std::max(std::fabs(mx), std::fabs(my));
        if (foundMiss >= 0 && !(miss < foundMiss))
          break; // no better than the last round
        if (miss < kEps) {
          found = w;
          foundMiss = miss;
          if (miss == 0)
            break;
        }
        w.x += mx;
        w.y += my;
        if (!std::isfinite(w.x) || !std::isfinite(w.y))
          break;
      }
      if (foundMiss < 0)
        return false; // no convergence: no solution
      if ((a.hasPrev && found.x <= a.x0) || (a.hasNext && found.x >= a.x2))
        return false;
      x = found.x;
      y = found.y;
      return true;
    }
  }
  // none of these
  bool decided = false;
  if (st) {
    x = values[PVI_STATION];
    decided = true;
  }
  if (el) {
    y = values[PVI_ELEVATION];
    decided = true;
  }
  if (gin && gout) {
    const double s1 = values[PVI_GRADE_IN] / 100, s2 = values[PVI_GRADE_OUT] / 100;
    if (std::fabs(s1 - s2) < 1e-12)
      return decided;
    // y0 + s1 (x - x0) = y2 - s2 (x2 - x)
    x = (a.y2 - a.y0 + s1 * a.x0 - s2 * a.x2) / (s1 - s2);
    y = a.y0 + s1 * (x - a.x0);
    return true;
  }
  if (grade) {
    const double s = gin ? values[PVI_GRADE_IN] / 100 : values[PVI_GRADE_OUT] / 100;
    const double bx = gin ? a.x0 : a.x2, by = gin ? a.y0 : a.y2;
    if (st)
      y = by + s * (x - bx);
    else if (el && s != 0)
      x = bx + (y - by) / s;
    return true;
  }
  return decided;
}

// ---- The rounds

double RoundAway(double value, double increment) {
  if (increment <= 0)
    return value;
  const double m = std::fabs(value) / increment;
  const double whole = std::floor(m);
  const double r = m - whole >= 0.5 - 1e-9 ? whole + 1 : whole;
  return std::copysign(r * increment, value);
}

// The position whose tangents to the neighbours have grades rounded to the increment.
void SnapGrades(const Around &a, double increment, double maxGrade, double &x, double &y) {
  const Grades g = GradesFor(a, x, y);
  auto snap = [&](double grade) {
    double s = RoundAway(grade, increment);
    if (std::fabs(s) > maxGrade)
      s = std::copysign(maxGrade, s);
    return s / 100;
  };
  const double s1 = snap(g.in), s2 = snap(g.out);
  if (!a.hasPrev) {
    y = a.y2 - s2 * (a.x2 - x);
    return;
  }
  if (!a.hasNext) {
    y = a.y0 + s1 * (x - a.x0);
    return;
  }
  if (std::fabs(s1 - s2) > 1e-12) {
    x = (a.y2 - a.y0 + s1 * a.x0 - s2 * a.x2) / (s1 - s2);
    y = a.y0 + s1 * (x - a.x0);
  } else if (s1 != 0) {
    x = a.x0 + (y - a.y0) / s1;
  } else {
    y = a.y0;
  }
}

// Where the line from the neighbours' midpoint to the requested position leaves the region
// the maximum grade allows; false when it does not.
bool ClampToRegion(const Around &a, double maxGrade, double &x, double &y) {
  const double m = maxGrade / 100;
  if (m <= 0)
    return false;
  const double mx = (a.x0 + a.x2) / 2, my = (a.y0 + a.y2) / 2;
  const double topX = (a.y2 - a.y0) / (2 * m) + mx, topY = a.y0 + m * (topX - a.x0);
  const double botX = mx - (a.y2 - a.y0) / (2 * m), botY = a.y0 - m * (botX - a.x0);
  const double sides[4][4] = {{a.x0, a.y0, topX, topY},
                              {topX, topY, a.x2, a.y2},
                              {a.x2, a.y2, botX, botY},
                              {botX, botY, a.x0, a.y0}};
  const double dx = x - mx, dy = y - my;
  for (const auto &s : sides) {
    const double ex = s[2] - s[0], ey = s[3] - s[1];
    const double den = dx * ey - dy * ex;
    if (std::fabs(den) < 1e-15)
      continue;
    const double t = ((s[0] - mx) * ey - (s[1] - my) * ex) / den;
    const double q = ((s[0] - mx) * dy - (s[1] - my) * dx) / den;
    if (t >= 0 && t <= 1 && q >= 0 && q <= 1) {
      x = mx + t * dx;
      y = my + t * dy;
      return true;
    }
  }
  return false;
}

bool Move(int32_t record, int pvi, double x, double y) {
  int32_t e = 0;
  return dntype_PlineMoveCp(record, pvi, x, y, &e) == 0 && !e;
}

// Writes a curve of length L (0: a plain PVI) and gives the length it took.
double WriteCurve(int32_t record, int i, double length) {
  double params[kCurveParams] = {};
  params[0] = length;
  int32_t e = 0;
  dntype_PlineAddCurveCp(record, i, length > 0 ? CP_VCURVE : CP_PT, params, &e);
  return LengthOf(Read(record, i));
}

void Restore(int32_t record, int first, int last, const Saved *saved) {
  for (int i = first; i <= last; ++i) {
    const Saved &s = saved[i - first];
    int32_t e = 0;
    dntype_PlineMoveCp(record, i, s.x, s.y, &e);
  }
  for (int i = first; i <= last; ++i) {
    const Saved &s = saved[i - first];
    int32_t e = 0;
    dntype_PlineAddCurveCp(record, i, s.kind, s.params, &e);
  }
}

double KofKind(double L, double A) { return A > 0 ? L / A : 0; }

} // namespace

PviSettings val_ProjectSettings() {
  PviSettings s;
  SubsystemSettings *g = settings_Groups();
  if (!g)
    return s;
  const int u = settings_CurrentIndex();
  const ValDesignGroup &v = g->valDesign;
  s.gradeIncrement = v.v1;
  // the curve-length increment of the project's unit system: #2 English, #3 metric
  s.lengthIncrement = u == 1 ? v.v3[u] : v.v2[u];
  s.minimumChange = v.v4;
  s.sightDistance = v.v6[u];
  s.eye = g->general.design[u][0];
  s.object = g->general.design[u][1];
  s.headlight = g->general.design[u][3];
  s.beamDegrees = g->general.designValue;
  return s;
}

int val_GradesAt(int32_t record, int pvi, double *gradeIn, double *gradeOut) {
  const PlineBody *pl = PlineOf(record);
  if (gradeIn)
    *gradeIn = kPviUnset;
  if (gradeOut)
    *gradeOut = kPviUnset;
  if (!pl || pvi < 1 || pvi > pl->h.count)
    return -1;
  const Saved here = Read(record, pvi);
  if (pvi > 1 && gradeIn) {
    const Saved p = Read(record, pvi - 1);
    *gradeIn = Grade(p.x, p.y, here.x, here.y);
  }
  if (pvi < pl->h.count && gradeOut) {
    const Saved n = Read(record, pvi + 1);
    *gradeOut = Grade(here.x, here.y, n.x, n.y);
  }
  return 0;
}

double val_RoundTo(double value, double increment) {
  if (increment <= 0)
    return value;
  const double m = value / increment;
  const double whole = std::floor(m);
  return (m - whole > 0.5 ? whole + 1 : whole) * increment;
}

double val_SolveCubic(double start, double a, double b, double c, double d) {
  double x = start;
  for (int step = 0; step < 30; ++step) {
    const double f = ((a * x + b) * x + c) * x + d;
    const double df = (3 * a * x + 2 * b) * x + c;
    if (df == 0)
      return kPviUnset;
    const double dx = f / df;
    x -= dx;
    if (std::fabs(dx) <= 1e-11)
      return x;
  }
  return kPviUnset;
}

int edit_ValMovePvi(double x, double y, const double *values, double crestK, double sagK,
                    double maxGrade, int32_t record, int pvi, const int32_t *flags,
                    double *gradeIn, double *gradeOut, double *outX, double *outY,
                    double *outLength, int32_t *status) {
  return edit_ValMovePviWith(val_ProjectSettings(), x, y, values, crestK, sagK, maxGrade,
                             record, pvi, flags, gradeIn, gradeOut, outX, outY, outLength,
                             status);
}

int edit_ValMovePviWith(const PviSettings &settings, double x, double y, const double *values,
                        double crestK, double sagK, double maxGrade, int32_t record, int pvi,
                        const int32_t *flags, double *gradeIn, double *gradeOut, double *outX,
                        double *outY, double *outLength, int32_t *status) {
  int32_t localStatus = 0;
  if (!status)
    status = &localStatus;
  const PlineBody *pl = PlineOf(record);
  if (!pl || pvi < 1 || pvi > pl->h.count)
    return -1;
  *status = 0;
  const int n = pl->h.count;
  int32_t flag[kPviFlags] = {};
  double value[kPviFlags] = {};
  for (int k = 0; k < kPviFlags; ++k) {
    flag[k] = flags ? flags[k] : 0;
    value[k] = values ? values[k] : 0;
  }
  int inForce = 0, any = 0;
  for (int k = 0; k < kPviFlags; ++k) {
    if (flag[k] && k < 9)
      ++inForce;
    if (flag[k])
      ++any;
  }
  const bool rounding = inForce <= 2;

  // the three PVIs as they are
  const int first = std::max(1, pvi - 1), last = std::min(n, pvi + 1);
  Saved saved[3];
  for (int i = first; i <= last; ++i)
    saved[i - first] = Read(record, i);
  const Saved &old = saved[pvi - first];
  Around a;
  if (pvi > 1) {
    a.hasPrev = true;
    a.x0 = saved[0].x;
    a.y0 = saved[0].y;
  }
  if (pvi < n) {
    a.hasNext = true;
    a.x2 = saved[pvi + 1 - first].x;
    a.y2 = saved[pvi + 1 - first].y;
  }
  if (x <= kPviUnset)
    x = old.x;
  if (y <= kPviUnset)
    y = old.y;
  if ((pvi == 1 && a.hasNext && x >= a.x2) || (pvi == n && a.hasPrev && x <= a.x0))
    x = old.x;
  if (flag[PVI_GRADE_IN] && std::fabs(value[PVI_GRADE_IN]) > maxGrade)
    maxGrade = std::fabs(value[PVI_GRADE_IN]);
  if (flag[PVI_GRADE_OUT] && std::fabs(value[PVI_GRADE_OUT]) > maxGrade)
    maxGrade = std::fabs(value[PVI_GRADE_OUT]);

  // the K of each PVI: the moved one the defaults, a neighbour with a curve its own L / A
  double kCrest[3] = {crestK, crestK, crestK}, kSag[3] = {sagK, sagK, sagK};
  for (int i = first; i <= last; ++i) {
    if (i == pvi || saved[i - first].kind != CP_VCURVE || i == 1 || i == n)
      continue;
    double gi = 0, go = 0;
    val_GradesAt(record, i, &gi, &go);
    const double A = std::fabs(gi - go);
    const double k = KofKind(LengthOf(saved[i - first]), A);
    if (gi > go)
      kCrest[i - first] = k;
    else
      kSag[i - first] = k;
  }
  // the grades either side of curve i and the K it is laid out with
  const auto designK = [&](int i, double *gi, double *go) {
    val_GradesAt(record, i, gi, go);
    const bool crest = *gi > *go;
    double K = crest ? kCrest[i - first] : kSag[i - first];
    if (i == pvi) {
      if (crest && flag[PVI_CREST_K])
        K = value[PVI_CREST_K];
      if (!crest && flag[PVI_SAG_K])
        K = value[PVI_SAG_K];
    }
    return K;
  };

  Problem problem;
  problem.a = &a;
  problem.values = value;
  for (int k = 0; k < kPviFlags; ++k)
    problem.flag[k] = flag[k];
  problem.crestK = crestK;
  problem.sagK = sagK;
  problem.settings = &settings;
  {
    double sx = x, sy = y;
    if (SolvePvi(problem, flag, value, sx, sy)) {
      x = sx;
      y = sy;
    }
  }
  const double requestedX = x;

  const bool snap = settings.gradeIncrement > 0;
  bool done = false;
  double length = LengthOf(old);
  for (int round = 0; round < kRounds && !done; ++round) {
    Move(record, pvi, x, y);
    if (snap && any == 0) {
      SnapGrades(a, settings.gradeIncrement, maxGrade, x, y);
      Move(record, pvi, x, y);
    }
    const Grades g = GradesFor(a, x, y);
    const double limit = maxGrade + kEps;
    if (pvi == 1 && a.hasNext && std::fabs(g.out) > limit) {
      double s = std::copysign(maxGrade * 0.01, g.out);
      if (requestedX > a.x2)
        s = -s;
      x = s != 0 ? (s * a.x2 + (y - a.y2)) / s : old.x;
      *status = kPviFirstHeld;
      continue;
    }
    if (pvi == n && a.hasPrev && std::fabs(g.in) > limit) {
      double s = std::copysign(maxGrade * 0.01, g.in);
      if (requestedX < a.x0)
        s = -s;
      x = s != 0 ? (s * a.x0 + (y - a.y0)) / s : old.x;
      *status = kPviLastHeld;
      continue;
    }
    if (a.hasPrev && a.hasNext &&
        (std::fabs(g.in) > limit || std::fabs(g.out) > limit || x <= a.x0 || x >= a.x2)) {
      if (!ClampToRegion(a, maxGrade, x, y)) {
        x = old.x;
        y = old.y;
      }
      continue;
    }
    if (snap && rounding) {
      SnapGrades(a, settings.gradeIncrement, maxGrade, x, y);
      Move(record, pvi, x, y);
    }
    // the curves of the neighbour before, the PVI and the neighbour after
    bool ok = true;
    for (int i = first; i <= last && ok; ++i) {
      if (i == 1 || i == n)
        continue;
      double gi = 0, go = 0;
      const double K = designK(i, &gi, &go);
      const double A = std::fabs(gi - go);
      const bool crest = gi > go;
      if (K == 0) {
        *status = kPviZeroK;
        x = old.x;
        y = old.y;
        ok = false;
        break;
      }
      double L = 0;
      int rule = 7;
      if (A > settings.minimumChange && A > 0) {
        L = A * K;
        if (i == pvi) {
          const double px = x, py = y;
          if (crest && flag[PVI_CREST_K]) {
            rule = 1;
            L = A * value[PVI_CREST_K];
          } else if (!crest && flag[PVI_SAG_K]) {
            rule = 2;
            L = A * value[PVI_SAG_K];
          } else if (flag[PVI_LENGTH]) {
            rule = 3;
            L = value[PVI_LENGTH];
          } else if (flag[PVI_TURN_STATION]) {
            rule = 4;
            L = gi + go == 0 ? 0 : 2 * (gi - go) * (value[PVI_TURN_STATION] - px) / (gi + go);
          } else if (flag[PVI_TURN_ELEVATION]) {
            rule = 5;
            L = gi * go == 0 ? 0
                             : 200 * (gi - go) * (value[PVI_TURN_ELEVATION] - py) / (gi * go);
          } else if (flag[PVI_SIGHT]) {
            rule = 6;
            L = SightLength(settings, gi, go);
          }
        }
      }
      if (!(L > 0))
        L = 0;
      const double took = WriteCurve(record, i, L);
      if (std::fabs(took - L) > kEps) {
        *status = 16 * i + rule;
        x = old.x;
        y = old.y;
        ok = false;
        break;
      }
      if (i == pvi)
        length = took;
    }
    if (ok) {
      done = true;
      if (pvi == 1 || pvi == n)
        length = LengthOf(Read(record, pvi));
    }
  }
  if (!done) {
    Restore(record, first, last, saved);
    x = old.x;
    y = old.y;
    length = LengthOf(old);
  } else if (settings.lengthIncrement > 0 && rounding) {
    // each curve's length rounded to the increment, keeping its K where rounding down
    // would change it
    const double inc = settings.lengthIncrement;
    for (int i = first; i <= last; ++i) {
      const Saved s = Read(record, i);
      if (s.kind != CP_VCURVE)
        continue;
      double gi = 0, go = 0;
      const double K = designK(i, &gi, &go);
      const double A = std::fabs(gi - go);
      const double L0 = A * K;
      const double m = L0 / inc;
      const double down = std::floor(m) * inc;
      double L = m - std::floor(m) >= 0.5 ? down + inc : down;
      if (L == down && A > 0 && std::lround(L / A) != std::lround(K))
        L = down + inc;
      if (!(L > 0))
        continue;
      if (std::fabs(WriteCurve(record, i, L) - L) > 1e-9)
        WriteCurve(record, i, L0);
      if (i == pvi)
        length = LengthOf(Read(record, i));
    }
  }
  const Saved now = Read(record, pvi);
  double gi = kPviUnset, go = kPviUnset;
  val_GradesAt(record, pvi, &gi, &go);
  if (gradeIn)
    *gradeIn = gi;
  if (gradeOut)
    *gradeOut = go;
  if (outX)
    *outX = now.x;
  if (outY)
    *outY = now.y;
  if (outLength)
    *outLength = length;
  return 0;
}
