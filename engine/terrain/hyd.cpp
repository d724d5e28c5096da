// Hydraulics of one storm-sewer conduit.
#include "terrain/hyd.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/runtime/settings.h"
#include "core/runtime/settings_groups.h"

using namespace corvex;

namespace {

// Cached constants of one unit system. The fields stay zero until hyd_SetUnitConstants fills them,
// and hyd_EnsureUnitConstants leaves them alone once `set` is true, so a later change of the
// project's unit system has no effect here until hyd_SetUnitConstants is called again.
struct UnitConstants {
  bool set = false;
  double g = 0, g2 = 0;  // gravity and twice it
  double friction = 0;   // C of the Darcy factor from Manning's n
  double density = 0;    // water density for the specific force
  double unitWeight = 0; // water unit weight for the specific force
  double leastQ = 0;     // least discharge analysed
};
UnitConstants g_units;

// Without project settings this answers false, so the constants and the Manning fallback become
// the non-metric ones.
bool ProjectIsMetric() {
  const ProjectSettings *settings = settings_Get();
  return settings && settings->units.unitSystem == 1;
}

// Read the constants through here rather than from g_units: before the first fill g is 0, and the
// residuals divide by it.
const UnitConstants &Units() {
  hyd_EnsureUnitConstants();
  return g_units;
}

// The profile step and the Manning constant of the sewer definitions.
double ManningK() {
  // A positive value from the project's pipe settings wins; the unit system decides only when the
  // settings are absent or the value is not positive.
  const SubsystemSettings *groups = settings_Groups();
  if (groups && groups->pipe.manningK > 0)
    return groups->pipe.manningK;
  return ProjectIsMetric() ? 1.0 : 1.49;
}
double ProfileStep() {
  const SubsystemSettings *groups = settings_Groups();
  // A step that is not positive would never end a profile.
  if (groups && groups->pipe.profileStep > 0)
    return groups->pipe.profileStep;
  return 0.001;
}

double Sq(double x) { return x * x; }

// ---- Pipe arch geometry: the tangent points of the three arcs.
struct Arch {
  double h = 0;          // corner-arc centre's distance from the axis
  double xb = 0, yb = 0; // bottom/corner tangent
  double xu = 0, yu = 0; // corner/top tangent
  double yc = 0;         // height of the top-arc centre
};

// Finds where the arcs meet from the lines through their centres. Returns false for equal radii,
// which would divide by zero, and for arcs that cannot touch, so callers must not use `a` then.
// With span 10, r4 1, r6 9 and r5 6: h is 4, xb is 9 x 4 / 8 = 4.5 and yb is 9 - sqrt(60.75) =
// 1.21; off is 4 / 5 = 0.8, so xu is 4.8 and yu is c3 + 0.6.
bool ArchGeometry(const FlowSection &s, Arch &a) {
  const double span = s.sp[0], rise = s.sp[1], c3 = s.sp[2];
  const double r4 = s.sp[3], r5 = s.sp[4], r6 = s.sp[5];
  if (r6 == r4 || r5 == r4)
    return false;
  a.h = span / 2 - r4;
  a.xb = r6 * a.h / (r6 - r4);
  double q = r6 * r6 - a.xb * a.xb;
  if (!(q > 0))
    return false;
  a.yb = r6 - std::sqrt(q);
  double off = r4 * a.h / (r5 - r4);
  a.xu = a.h + off;
  q = r4 * r4 - off * off;
  if (!(q > 0))
    return false;
  a.yu = c3 + std::sqrt(q);
  a.yc = rise - r5;
  return a.xb >= 0 && a.yb >= 0 && a.xu >= 0 && a.yu >= 0;
}

// The integral of the half-width sqrt(r^2 - (z - c)^2) of a circle over height.
double CircleStrip(double z, double c, double r) {
  // This is an antiderivative, so just the difference between two heights means anything: from c -
  // r to c + r it gives pi r^2 / 2, half the circle. The clamp keeps rounding at the ends of the
  // circle from turning sqrt and asin into NaN.
  double u = std::clamp((z - c) / r, -1.0, 1.0);
  return 0.5 * r * r * (u * std::sqrt(1 - u * u) + std::asin(u));
}
// Rounding can make a difference of squares slightly negative at a tangent point or the crown;
// that counts as 0 instead of giving NaN.
double Root(double q) { return std::sqrt(std::max(0.0, q)); }

// Adds up half the section in as many as three zones (bottom arc, corner arc, top arc) and doubles
// it at the end. Area and perimeter accumulate from zone to zone, while w is overwritten so that
// it ends as the half-width at the water surface. Depths above the rise add nothing more.
int ArchProps(double y, const FlowSection &s, double &A, double &P, double &T) {
  Arch a;
  if (!ArchGeometry(s, a))
    return 1;
  const double rise = s.sp[1], c3 = s.sp[2], r4 = s.sp[3], r5 = s.sp[4], r6 = s.sp[5];
  double halfA = 0, halfP = 0, w = 0;
  double z = std::min(y, a.yb);
  halfA += CircleStrip(z, r6, r6) - CircleStrip(0, r6, r6);
  halfP += r6 * std::acos(std::clamp((r6 - z) / r6, -1.0, 1.0));
  w = Root(r6 * r6 - Sq(r6 - z));
  if (y > a.yb) {
    z = std::min(y, a.yu);
    halfA += a.h * (z - a.yb) + CircleStrip(z, c3, r4) - CircleStrip(a.yb, c3, r4);
    halfP += r4 * (std::asin(std::clamp((z - c3) / r4, -1.0, 1.0)) -
                   std::asin(std::clamp((a.yb - c3) / r4, -1.0, 1.0)));
    w = a.h + Root(r4 * r4 - Sq(z - c3));
  }
  if (y > a.yu) {
    z = std::min(y, rise);
    halfA += CircleStrip(z, a.yc, r5) - CircleStrip(a.yu, a.yc, r5);
    halfP += r5 * (std::acos(std::clamp((a.yu - a.yc) / r5, -1.0, 1.0)) -
                   std::acos(std::clamp((z - a.yc) / r5, -1.0, 1.0)));
    w = Root(r5 * r5 - Sq(z - a.yc));
  }
  A = 2 * halfA;
  P = 2 * halfP;
  // A full arch has no free surface. With T at 0 CriticalResidual becomes 1, and hyd_Capacities
  // tests T before dividing by it.
  T = y >= rise ? 0 : 2 * w;
  return 0;
}

// ---- Open channel: a V floor, walls, then banks.
constexpr double kFlatSlope = 0.00001;

// Horizontal run and sloping length of a face of rise `dy` at slope s (rise per run); a
// slope of kFlatSlope or less is a vertical face.
double Run(double dy, double s) { return s > kFlatSlope ? dy / s : 0; }
double Face(double dy, double s) { return std::hypot(dy, Run(dy, s)); }

// Depth of the V floor of width b with cross slopes sl and sr.
double VDepth(double b, double sl, double sr) {
  // The floor sides rise to the same depth o over runs that together fill the width: o / sl + o /
  // sr = b. For b 4 and both slopes 0.1 the inverse is 20 and o is 0.2. A flat side takes up no
  // run.
  if (sl <= kFlatSlope && sr <= kFlatSlope)
    return 0;
  double inverse = (sl > kFlatSlope ? 1 / sl : 0) + (sr > kFlatSlope ? 1 / sr : 0);
  return b / inverse;
}

// Works upward from the V floor through the walls to the banks. A width of 0.001 or less leaves
// all three at 0, which hyd_SectionProps then reports as a bad perimeter. Example with a flat
// floor of 4, walls of 1, bank slopes 0.5 and y 2: A is 8 + 2 = 10, T is 4 + 4 = 8, and P is 4 + 2
// + 2 x 2.236 = 10.47.
void ChannelProps(double y, const FlowSection &s, double &A, double &P, double &T) {
  const double b = s.sp[0], bankL = s.sp[2], floorL = s.sp[3], wall = s.sp[4];
  const double floorR = s.sp[5], bankR = s.sp[6];
  A = P = T = 0;
  if (b <= 0.001)
    return;
  const double o = VDepth(b, floorL, floorR);
  if (o <= 0)
    P = b;
  if (y <= o) {
    T = Run(y, floorL) + Run(y, floorR);
    A = y * T / 2;
    P = Face(y, floorL) + Face(y, floorR);
    return;
  }
  if (o > 0)
    P = Face(o, floorL) + Face(o, floorR);
  // The rectangle over the floor is counted up to the water surface here, so the banks below add
  // just the triangles outside the width b.
  A = b * o / 2 + b * (y - o);
  T = b;
  double reached = o;
  // Without walls the banks start directly at the top of the V floor.
  if (wall > 0.001) {
    double top = std::min(y, o + wall);
    P += 2 * (top - o);
    reached = top;
  }
  double d = y - reached;
  if (d > 0) {
    A += d * Run(d, bankL) / 2 + d * Run(d, bankR) / 2;
    P += Face(d, bankL) + Face(d, bankR);
    T += Run(d, bankL) + Run(d, bankR);
  }
}

// Takes moments of the section's pieces about the water surface, so each piece is given with the
// depth of its own centroid below the surface. The pieces must cover the same area as ChannelProps
// for the specific force to be consistent.
double ChannelCentroid(double y, const FlowSection &s) {
  const double b = s.sp[0], bankL = s.sp[2], floorL = s.sp[3], wall = s.sp[4];
  const double floorR = s.sp[5], bankR = s.sp[6];
  if (b <= 0.001)
    return 0;
  const double o = VDepth(b, floorL, floorR);
  if (y <= o)
    return y / 3;
  double area = 0, moment = 0;
  auto piece = [&](double a, double depth) {
    area += a;
    moment += a * depth;
  };
  // The V triangle's centroid lies o / 3 below its top edge, and that edge is y - o below the
  // surface.
  if (o > 0)
    piece(b * o / 2, (y - o) + o / 3);
  double reached = o;
  bool last = false;
  if (wall > 0.001) {
    double top = std::min(y, o + wall);
    piece(b * (top - o), y - (o + top) / 2);
    reached = top;
    // Water that stays within the walls is already covered by the wall piece; going on would add a
    // rectangle a second time.
    last = y <= o + wall;
  }
  if (!last) {
    double d = y - reached;
    piece(b * d, d / 2);
    for (double bank : {bankL, bankR})
      if (bank > kFlatSlope)
        piece(d * d / (2 * bank), d / 3);
  }
  return area <= 0.00001 ? 0 : std::abs(moment) / area;
}

// Sums moments of pieces about the invert, unlike ChannelCentroid, and turns the resulting height
// into a depth below the surface in the last line. Bad arch geometry gives 0.
double ArchCentroid(double y, const FlowSection &s) {
  Arch a;
  if (!ArchGeometry(s, a))
    return 0;
  const double c3 = s.sp[2], r4 = s.sp[3], r5 = s.sp[4], r6 = s.sp[5];
  if (y <= a.yb) {
    double A = 0, P = 0, T = 0;
    ArchProps(y, s, A, P, T);
    // T^3 / (12 A) is the distance of a circular segment's centroid from the circle's centre;
    // taking off the centre's height above the surface, r6 - y, leaves the depth below the
    // surface.
    return A > 0 ? T * T * T / (12 * A) - (r6 - y) : 0;
  }
  double area = 0, moment = 0;
  auto piece = [&](double part, double height) {
    area += part;
    moment += part * height;
  };
  // a. the bottom segment up to the tangent point
  double theta = 2 * std::acos(std::clamp((r6 - a.yb) / r6, -1.0, 1.0));
  double segment = r6 * r6 * (theta - std::sin(theta)) / 2;
  double t1 = 2 * Root(a.yb * (2 * r6 - a.yb));
  if (segment > 0)
    piece(segment, r6 - t1 * t1 * t1 / (12 * segment));
  if (y <= c3) {
    // b. below the corner centres
    double r = y - a.yb, t = c3 - y;
    // alpha and beta are the angles from the vertical, at the corner centre, of the radius to the
    // lower tangent and of the radius to the water's edge. The radius to the tangent divides the
    // corner zone: a trapezoid inside it, a sliver of the arc outside it.
    double alpha = std::acos(std::clamp((c3 - a.yb) / r4, -1.0, 1.0));
    double beta = std::acos(std::clamp(t / r4, -1.0, 1.0));
    double inset = (a.xb - a.h) * r / (c3 - a.yb);
    piece(2 * (a.xb - inset) * r, a.yb + r / 2);
    piece(2 * (inset * r / 2), a.yb + r / 3);
    // The sector between the two radii less the triangle of height t between them. Its centroid is
    // not computed but placed at the fixed fraction 0.62 of the zone's height.
    double sliver =
        r4 * r4 * (beta - alpha) / 2 - t * (r4 * std::sin(beta) - t * std::tan(alpha)) / 2;
    piece(2 * sliver, a.yb + 0.62 * r);
  } else {
    // c. up to the corner centres
    double d = c3 - a.yb;
    piece(2 * a.h * d, a.yb + d / 2);
    piece(2 * ((a.xb - a.h) * d / 2), a.yb + d / 3);
    piece(2 * (r4 * r4 * std::asin(std::clamp(d / r4, -1.0, 1.0)) / 2), a.yb + 0.61 * d);
    // d. the corner arcs above their centres
    double k = std::min(y, a.yu) - c3;
    double phi = std::asin(std::clamp(k / r4, -1.0, 1.0));
    double mid = c3 + k / 2;
    piece(2 * (a.h * k), mid);
    piece(2 * (r4 * std::cos(phi) * k / 2), mid);
    piece(2 * (r4 * r4 * phi / 2), mid);
    // e. the band of the top circle
    if (y > a.yu) {
      // Area and centroid height of the cap of the top circle above z, as sector minus triangle.
      // The wet band between the tangent and the surface is then the cap above yu less the cap
      // above y.
      auto above = [&](double z, double &part, double &height) {
        double psi = std::asin(std::min(1.0, (z - a.yc) / r5));
        double half = std::numbers::pi / 2 - psi;
        double sector = r5 * r5 * (std::numbers::pi - 2 * psi) / 2;
        double sectorAt = half > 0 ? a.yc + 2 * r5 * std::sin(half) / (3 * half) : a.yc + r5;
        double triangle = r5 * std::cos(psi) * (z - a.yc);
        double triangleAt = a.yc + 2 * (z - a.yc) / 3;
        part = sector - triangle;
        height = part != 0 ? (sector * sectorAt - triangle * triangleAt) / part : z;
      };
      double band = 0, bandAt = 0, rest = 0, restAt = 0;
      above(a.yu, band, bandAt);
      // At or above the rise nothing is left dry, so the rest stays 0 and the whole cap counts.
      if (y < s.sp[1])
        above(y, rest, restAt);
      area += band - rest;
      moment += band * bandAt - rest * restAt;
    }
  }
  return area != 0 ? y - std::abs(moment / area) : 0;
}

// ---- Residuals of the finders: the first member points at the estimate.
struct CriticalContext {
  // Must be the very variable handed to the finder: the finder changes it and calls the residual
  // with nothing but the context, so a copy here would make every round evaluate the same depth.
  double *x;
  const FlowSection *s;
  double Q;
};
// Zero at critical flow: the subtracted term Q^2 T / (g A^3) is the square of the Froude number,
// so the residual is positive for subcritical depths and negative for supercritical ones.
int CriticalResidual(void *context, double *f) {
  auto &c = *static_cast<CriticalContext *>(context);
  double A = 0, P = 0, R = 0, T = 0;
  if (int code = hyd_SectionProps(*c.x, *c.s, &A, &P, &R, &T))
    return code;
  *f = 1 - c.Q * c.Q * T / (Units().g * A * A * A);
  return 0;
}

struct NormalContext {
  double *x;
  const FlowSection *s;
  double Q, S0, n;
};
// Discharge less what Manning's formula carries at this depth: positive means the depth is too
// small where capacity grows with depth. The checks on n and S0 come first because the formula
// divides by n and takes the root of S0.
int NormalResidual(void *context, double *f) {
  auto &c = *static_cast<NormalContext *>(context);
  if (c.n < 0.0001)
    return kHydBadManning;
  if (c.S0 < 0)
    return kHydBadSlope;
  double A = 0, P = 0, R = 0, T = 0;
  if (int code = hyd_SectionProps(*c.x, *c.s, &A, &P, &R, &T))
    return code;
  *f = c.Q - ManningK() / c.n * A * std::pow(R, 2.0 / 3) * std::sqrt(c.S0);
  return 0;
}

struct SequentContext {
  double *x;
  const FlowSection *s;
  double Q, M1;
};
int SequentResidual(void *context, double *f) {
  auto &c = *static_cast<SequentContext *>(context);
  double M = 0;
  if (int code = hyd_SpecificForce(*c.x, *c.s, c.Q, &M))
    return code;
  *f = M - c.M1;
  return 0;
}

struct TailwaterContext {
  double *x;
  const SewerElement *e;
};
int TailwaterResidual(void *context, double *f) {
  auto &c = *static_cast<TailwaterContext *>(context);
  const SewerElement &e = *c.e;
  const double g2 = Units().g2;
  // The search may step to zero or below, where hyd_SectionProps would fail and end it; such
  // estimates are evaluated at 0.001 instead. TailwaterDepth applies the same floor to the result.
  double y = *c.x > 0 ? *c.x : 0.001;
  double A = 0, P = 0, R = 0, T = 0;
  if (int code = hyd_SectionProps(y, e.section, &A, &P, &R, &T))
    return code;
  double hv = Sq(e.Q / A) / g2, hvi = Sq(e.VI) / g2;
  *f = y - hv + hvi + e.freeO * std::max(0.0, hv - hvi) - (e.TW - e.zOutlet);
  return 0;
}

// Secant search that starts with a second estimate 1% above the first. For a residual of x - 2
// from 1: the values are -1 at 1 and -0.99 at 1.01, the correction is 0.99 and the next estimate
// is 2. A residual under 0.0001 ends the search at once; after 22 rounds one under 0.01 is still
// accepted. Any error of the residual is passed on as it is.
int Finder(double *x, HydResidual f, void *context, double largestStep) {
  double prevX = *x, prevF = 0;
  if (int code = f(context, &prevF))
    return code;
  if (std::abs(prevF) < 0.0001)
    return 0;
  const double step = 0.01 * prevX;
  *x = prevX + step;
  double fx = prevF;
  for (int round = 0; round < 22; ++round) {
    if (int code = f(context, &fx))
      return code;
    if (std::abs(fx) < 0.0001)
      return 0;
    double next;
    // Two nearly equal residuals would make the secant's division blow up, so the estimate moves
    // by the fixed first step instead.
    if (std::abs(prevF - fx) > 0.0001) {
      double correction = -(prevX - *x) * fx / (prevF - fx);
      // The cap keeps the correction's direction and cuts its size, which stops a flat residual
      // from throwing the estimate far out of the section.
      if (largestStep > 0 && std::abs(correction) > largestStep)
        correction = std::copysign(largestStep, correction);
      next = *x + correction;
    } else {
      next = prevX + step;
    }
    prevX = *x;
    prevF = fx;
    *x = next;
  }
  // The last estimate evaluated stays when it is close enough.
  *x = prevX;
  return std::abs(fx) < 0.01 ? 0 : kHydNoConvergence;
}

// ---- Element analysis

struct Element {
  // Both references are borrowed: whatever the analysis steps write goes straight into the
  // caller's result. CheckInletControl relies on this by pointing a second Element at a copy.
  const SewerElement &e;
  SewerResult &r;
  // Full-section height, area, hydraulic radius and velocity, filled by hyd_AnalyzeElement before
  // any analysis step runs.
  double D = 0, Afull = 0, Rfull = 0, Vfull = 0;
  double half = 0.5;
  double g2 = 0;
};

int Velocity(const Element &c, double y, double &v) {
  double A = 0, P = 0, R = 0, T = 0;
  if (int code = hyd_SectionProps(y, c.e.section, &A, &P, &R, &T))
    return code;
  v = c.e.Q / A;
  return 0;
}

// The water level at the outlet that a depth with its velocity stands for.
double Level(const Element &c, double y, double v) {
  return c.e.zOutlet + y + std::max(0.0, (v * v - c.e.VI * c.e.VI) * (1 - c.e.freeO) / c.g2);
}

// Darcy's formula with four times the hydraulic radius in place of the diameter; for a full circle
// the two are equal.
double FullFrictionSlope(const Element &c) {
  return hyd_FrictionFactor(c.e.n, c.Rfull) * (c.Vfull * c.Vfull / c.g2) / (4 * c.Rfull);
}

// Starts from the plain depth of the tailwater over the outlet invert, that is, with the velocity
// heads left out, and lets the search correct it.
int TailwaterDepth(const Element &c, double &y) {
  double x = c.e.TW - c.e.zOutlet;
  TailwaterContext context{&x, &c.e};
  if (hyd_Secant(&x, TailwaterResidual, &context))
    return kHydNoTailwaterDepth;
  y = x > 0 ? x : 0.001;
  return 0;
}

// A profile over `length` into profile slot k; the run's code (0, 1009, 1011, 1017 or an
// error).
int Profile(Element &c, int k, int direction, double length, double yStart, double yEnd) {
  // The conduit height is passed as the depth limit, so a rising profile that reaches the crown
  // ends with kHydFull.
  HydProfile &p = c.r.profile[k];
  return hyd_DirectStep(p.depth, p.dist, &p.count, kHydProfilePoints, c.e.section, direction,
                        length, yStart, yEnd, c.e.Q, c.e.S0, c.e.n, c.D);
}
// A profile that arrives at normal or critical depth before using up its length is a regular
// outcome that selects the flow type, not a failure.
bool Stopped(int code) { return code == kHydUniform || code == kHydSlopeSign; }
bool IsError(int code) { return code != 0 && !Stopped(code) && code != kHydFull; }

void OutletFromDepth(Element &c) {
  Velocity(c, c.r.YO, c.r.VO);
  c.r.WO = c.e.zOutlet + c.r.YO;
  c.r.HO = c.r.WO + c.r.VO * c.r.VO / c.g2;
}
int EntranceFromDepth(Element &c) {
  if (int code = Velocity(c, c.r.YE, c.r.VE))
    return code;
  c.r.WE = c.e.zEntrance + c.r.YE;
  c.r.HE = c.r.WE + c.r.VE * c.r.VE / c.g2;
  return 0;
}
int BothFromDepths(Element &c) {
  // Computed first for its error code, which OutletFromDepth does not pass on.
  if (int code = Velocity(c, c.r.YO, c.r.VO))
    return code;
  OutletFromDepth(c);
  return EntranceFromDepth(c);
}

// The outlet of a full conduit: free (half full) or against the tailwater.
void FullOutlet(Element &c, bool withType) {
  // Leaves YO at 0 because a full outlet is described by WO and HO. InletControl passes withType
  // false since it has chosen its own type already.
  const SewerElement &e = c.e;
  SewerResult &r = c.r;
  const double V = c.Vfull, hv = V * V / c.g2, hvi = e.VI * e.VI / c.g2;
  r.YO = 0;
  r.VO = V;
  if (e.zOutlet + c.half * c.D >= e.TW) {
    if (withType)
      r.type = 3;
    r.WO = e.zOutlet + c.D / 2;
    r.HO = r.WO + hv;
  } else {
    if (withType)
      r.type = e.TW < e.zOutlet + c.D ? 2 : 1;
    r.HO = e.TW + hvi + std::max(0.0, (V * V - e.VI * e.VI) * e.subO / c.g2);
    r.WO = r.HO - hv;
    if (V < e.VI)
      r.WO += std::abs(hvi - hv);
  }
}

// Full flow over the whole length: the energy level at the outlet plus the friction loss over L
// gives the entrance. It also runs as an alternative on a copied result, so it clears the
// profiles, xReach and xFull that an earlier analysis left there.
void PressureFlow(Element &c) {
  SewerResult &r = c.r;
  const double V = c.Vfull, hv = V * V / c.g2;
  const double hf = hyd_FrictionFactor(c.e.n, c.Rfull) * c.e.L * hv / (4 * c.Rfull);
  r.profile[0].count = r.profile[1].count = 0;
  r.xReach = r.xFull = 0;
  FullOutlet(c, true);
  r.YE = 0;
  r.VE = V;
  r.HE = r.HO + hf;
  r.WE = r.HE - hv;
}

// The rest of the conduit above the fill point x flows full.
void FullAbove(Element &c, double x) {
  const SewerElement &e = c.e;
  SewerResult &r = c.r;
  r.xFull = x;
  // Starts at the crown above the fill point and then climbs at the full-flow friction slope. With
  // zOutlet 100, S0 0.01, x 50 and D 2 the crown is at 102.5; a friction slope of 0.02 over the
  // other 30 of an L of 80 makes WE 103.1.
  r.WE = e.zOutlet + e.S0 * x + c.D;
  if (e.L - x > 0)
    r.WE += FullFrictionSlope(c) * (e.L - x);
  r.VE = c.Vfull;
  r.HE = r.WE + c.Vfull * c.Vfull / c.g2;
  r.YE = 0;
}

// A profile from the outlet toward `yEnd` over the length; sets YE and the type by how the
// run ended (at the entrance, at uniform or critical flow, or filling the conduit).
int OutletProfile(Element &c, double yStart, int direction, double yEnd, int atEnd, int stopped,
                  int fills, bool stoppedAtEnd) {
  // atEnd, stopped and fills are the flow types for the three outcomes. Index 0 of the profile
  // holds the point where the run ended, so dist[0] is how far it got and depth[0] the depth
  // there.
  SewerResult &r = c.r;
  int code = Profile(c, 0, direction, c.e.L, yStart, yEnd);
  if (IsError(code))
    return code;
  const HydProfile &p = r.profile[0];
  OutletFromDepth(c);
  if (code == kHydFull) {
    r.type = fills;
    r.xReach = p.dist[0];
    FullAbove(c, p.dist[0]);
    return 0;
  }
  r.type = code == 0 ? atEnd : stopped;
  if (code != 0)
    r.xReach = p.dist[0];
  // A profile approaches uniform depth without quite reaching it, so with stoppedAtEnd the target
  // itself is reported and not the last computed depth.
  r.YE = code != 0 && stoppedAtEnd ? yEnd : p.depth[0];
  return EntranceFromDepth(c);
}

// There is no normal depth without a falling slope, so YN is not used here. The tailwater decides:
// above the crown it gives pressure flow, above the critical level it sets the outlet depth, and
// below that the outlet runs at critical depth.
int AdverseOrHorizontal(Element &c, bool horizontal) {
  const SewerElement &e = c.e;
  SewerResult &r = c.r;
  if (e.TW > e.zOutlet + c.D) {
    PressureFlow(c);
    return 0;
  }
  if (e.TW > Level(c, r.YC, r.VC)) {
    if (int code = TailwaterDepth(c, r.YO))
      return code;
    return horizontal ? OutletProfile(c, r.YO, 1, c.D, 8, 8, 9, false)
                      : OutletProfile(c, r.YO, 1, c.D, 4, 4, 5, false);
  }
  r.YO = r.YC;
  // The profile begins just above critical depth, where the numerator of the step slope is 0,
  // while YO still reports critical depth itself.
  double start = r.YC + 0.001;
  return horizontal ? OutletProfile(c, start, 1, c.D, 10, 10, 11, false)
                    : OutletProfile(c, start, 1, c.D, 6, 6, 7, false);
}

// Submerged outlet on a mild, critical or steep slope: a full stretch from the outlet, then
// a profile; pressure flow when the full stretch reaches the entrance.
int Submerged(Element &c, int regime) { // 0 mild, 1 critical, 2 steep
  const SewerElement &e = c.e;
  SewerResult &r = c.r;
  const double Sf = FullFrictionSlope(c);
  // The hydraulic grade nears the crown at S0 - Sf per unit of length. When that is practically
  // nothing or negative the two do not meet inside the conduit, and it flows full throughout.
  if (e.S0 - Sf >= 0.00001) {
    // The tailwater's height over the outlet crown divided by the closing rate. With TW 105,
    // zOutlet 100 and D 2 the height is 3; S0 0.02 and Sf 0.005 give h = 200, and a shorter
    // conduit is full to the entrance.
    const double h = (e.TW - e.zOutlet - c.D) / (e.S0 - Sf);
    if (h <= e.L) {
      const double V = c.Vfull, hv = V * V / c.g2, hvi = e.VI * e.VI / c.g2;
      r.HO = e.TW + hvi + std::max(0.0, (V * V - e.VI * e.VI) * e.subO / c.g2);
      r.WO = e.TW;
      if (V < e.VI)
        r.WO += std::abs(hvi - hv);
      r.YO = 0;
      r.VO = V;
      r.xFull = h;
      const double target = regime == 2 ? r.YC : r.YN;
      // Starts 0.001 below the crown because hyd_DirectStep takes no step from a depth at its
      // limit and would report kHydFull at once.
      int code = Profile(c, 0, -1, e.L - h, c.D - 0.001, target);
      if (IsError(code))
        return code;
      const HydProfile &p = r.profile[0];
      if (regime != 2) {
        r.type = code == 0 ? (regime == 0 ? 12 : 25) : (regime == 0 ? 13 : 26);
        if (code != 0)
          r.xReach = h + p.dist[0];
        r.YE = code != 0 ? r.YN : p.depth[0];
        return EntranceFromDepth(c);
      }
      if (code == 0) {
        r.type = 37;
        r.YE = p.depth[0];
        return EntranceFromDepth(c);
      }
      // The profile from the full stretch came down to critical depth before the entrance, so the
      // entrance is at critical depth and a jump lies in between. The second profile is computed
      // from the entrance downstream; its distances count from there, as hyd_SampleProfile
      // expects.
      r.xReach = h + p.dist[0];
      r.YE = r.YC;
      r.VE = r.VC;
      int second = Profile(c, 1, -1, e.L - h, r.YC, r.YN);
      if (IsError(second))
        return second;
      r.type = Stopped(second) ? 35 : 34;
      r.WE = e.zEntrance + r.YE;
      r.HE = r.WE + r.VE * r.VE / c.g2;
      return 0;
    }
  }
  PressureFlow(c);
  return 0;
}

// The entrance controls at critical depth, so slot 0 is computed from the entrance down toward
// normal depth. The outlet depth it yields is then tested for a jump against the tailwater, which
// decides whether a backwater profile is needed as well.
int Steep(Element &c) {
  const SewerElement &e = c.e;
  SewerResult &r = c.r;
  r.YE = r.YC;
  int code = Profile(c, 0, -1, e.L, r.YC, r.YN);
  if (IsError(code))
    return code;
  const bool reachedYN = Stopped(code);
  r.YO = reachedYN ? r.YN : r.profile[0].depth[0];
  // The profile's distances run from the entrance, while xReach counts from the outlet.
  if (reachedYN)
    r.xReach = e.L - r.profile[0].dist[0];
  if (int failed = Velocity(c, r.YO, r.VO))
    return failed;
  if (hyd_SequentDepth(r.YO, e.Q, e.section, 1.1 * r.YC, &r.Y2))
    return kHydNoSequent;
  if (int failed = Velocity(c, r.Y2, r.V2))
    return failed;
  const double jumpLevel =
      r.Y2 + e.zOutlet + std::max(0.0, (r.V2 * r.V2 - e.VI * e.VI) * (1 - e.freeO) / c.g2);
  // The tailwater is too low to hold a jump at the outlet, so the flow stays supercritical all the
  // way out.
  if (jumpLevel > e.TW) {
    r.type = reachedYN ? 31 : 30;
    OutletFromDepth(c);
    return EntranceFromDepth(c);
  }
  if (int failed = TailwaterDepth(c, r.YO))
    return failed;
  int second = Profile(c, 1, -1, e.L, r.YO, r.YC);
  if (IsError(second))
    return second;
  OutletFromDepth(c);
  // The backwater reaches the entrance while still above critical depth and drowns the
  // supercritical flow. It moves to slot 0 because type 36 is sampled as a single profile, which
  // is read from that slot.
  if (second == 0) {
    r.type = 36;
    r.profile[0] = r.profile[1];
    r.profile[1].count = 0;
    r.YE = r.profile[0].depth[0];
  } else {
    r.type = reachedYN ? 33 : 32;
    r.xReach = r.profile[1].dist[0];
    r.YE = r.YC;
  }
  return EntranceFromDepth(c);
}

// Chooses the outlet depth by comparing the tailwater with the levels of normal and critical
// depth, highest first; the later tests rely on the earlier ones having returned. Above normal the
// profile falls toward YN, between the two it rises toward it, and below critical it starts from
// critical depth.
int Mild(Element &c) {
  const SewerElement &e = c.e;
  SewerResult &r = c.r;
  if (e.TW >= e.zOutlet + c.D)
    return Submerged(c, 0);
  const double critical = Level(c, r.YC, r.VC);
  // Normal depth at the full height means uniform flow with a free surface does not fit, so the
  // profile can climb until it fills the conduit.
  if (r.YN >= c.D) {
    if (e.TW > critical) {
      if (int code = TailwaterDepth(c, r.YO))
        return code;
      return OutletProfile(c, r.YO, 1, c.D, 19, 19, 20, false);
    }
    r.YO = r.YC;
    return OutletProfile(c, r.YC + 0.001, 1, c.D, 21, 21, 22, false);
  }
  const double normal = Level(c, r.YN, r.VN);
  if (std::abs(e.TW - normal) <= 0.0001) {
    r.type = 16;
    r.YO = r.YE = r.YN;
    return BothFromDepths(c);
  }
  if (e.TW > normal) {
    if (int code = TailwaterDepth(c, r.YO))
      return code;
    return OutletProfile(c, r.YO, -1, r.YN, 14, 15, 14, true);
  }
  if (e.TW > critical) {
    if (int code = TailwaterDepth(c, r.YO))
      return code;
    return OutletProfile(c, r.YO, 1, r.YN, 17, 18, 17, true);
  }
  r.YO = r.YC;
  return OutletProfile(c, r.YC + 0.001, 1, r.YN, 23, 24, 23, true);
}

// Normal and critical depth coincide within 0.001 here. A tailwater no higher than the critical
// level leaves uniform flow at that depth, with no profile to compute.
int Critical(Element &c) {
  const SewerElement &e = c.e;
  SewerResult &r = c.r;
  if (e.TW > e.zOutlet + c.D)
    return Submerged(c, 1);
  if (e.TW > Level(c, r.YC, r.VC)) {
    if (int code = TailwaterDepth(c, r.YO))
      return code;
    return OutletProfile(c, r.YO, -1, r.YN, 27, 28, 27, true);
  }
  r.type = 29;
  r.YO = r.YE = r.YC;
  return BothFromDepths(c);
}

// Inlet control at the entrance: an orifice of the full section.
int InletControl(Element &c) {
  const SewerElement &e = c.e;
  SewerResult &r = c.r;
  const double V = c.Vfull;
  r.profile[0].count = r.profile[1].count = 0;
  r.xReach = r.xFull = 0;
  r.VE = V;
  r.HE =
      e.zEntrance + c.D * std::sin(std::atan(e.S0)) + Sq(e.Q * 1.6129032258064517 / c.Afull) / c.g2;
  r.WE = r.HE - V * V / c.g2;
  r.YE = c.D;
  // Beyond the normal capacity the conduit cannot carry Q with a free surface, so it runs full
  // behind the inlet too.
  if (e.Q >= r.QMAXNOR) {
    r.type = 38;
    r.YN = c.D;
    r.VN = V;
    FullOutlet(c, false);
    return 0;
  }
  r.YN = hyd_NormalDepth(r.QMAXNOR, e.section, e.Q, e.S0, e.n);
  if (int code = Velocity(c, r.YN, r.VN))
    return code;
  int code = Profile(c, 0, -1, e.L, c.D - 0.001, r.YN);
  if (IsError(code))
    return code;
  r.type = code == 0 ? 39 : 40;
  r.YO = r.profile[0].depth[0];
  double y2 = 0;
  // The outlet stays free when the jump depth there stands at or above the tailwater, or when no
  // jump depth is found; otherwise the tailwater drowns it and the outlet is treated as full.
  if (hyd_SequentDepth(r.YO, e.Q, e.section, 1.1 * r.YN, &y2) || e.zOutlet + y2 >= e.TW) {
    OutletFromDepth(c);
  } else {
    r.type = 38;
    FullOutlet(c, false);
  }
  return 0;
}

// Tests the finished result against a second explanation and keeps whichever needs the higher
// entrance energy. Pressure flow is tried for the types whose profile filled the conduit, inlet
// control for types 1 to 3 with the entrance crown above WE and for types 25 to 36 with HE more
// than 1.2 D above the entrance invert. The two sets of types do not overlap.
int CheckInletControl(Element &c) {
  const SewerElement &e = c.e;
  SewerResult &r = c.r;
  const int t = r.type;
  const bool pressureCheck = t == 5 || t == 7 || t == 9 || t == 11 || t == 20 || t == 22;
  const bool inletCheck = ((t >= 1 && t <= 3) && c.D + e.zEntrance > r.WE) ||
                          (t >= 25 && t <= 36 && r.HE > 1.2 * c.D + e.zEntrance);
  if (!pressureCheck && !inletCheck)
    return 0;
  // The alternative writes to a copy, so the first result survives intact unless it loses the
  // comparison.
  SewerResult other = r;
  Element alternative{e, other, c.D, c.Afull, c.Rfull, c.Vfull, c.half, c.g2};
  if (pressureCheck) {
    PressureFlow(alternative);
  } else if (int code = InletControl(alternative)) {
    return code;
  }
  if (other.HE > r.HE)
    r = other;
  return 0;
}

// Depth along a profile at distance x: linear between its points, the last depth beyond.
double ProfileDepth(const HydProfile &p, double x) {
  // The recorded points are at 1 to count; index 0 is the end of the run and serves as the answer
  // when there are no points.
  if (p.count <= 0)
    return p.depth[0];
  if (x <= p.dist[1])
    return p.depth[1];
  for (int i = 1; i < p.count; ++i) {
    if (x <= p.dist[i + 1]) {
      double span = p.dist[i + 1] - p.dist[i];
      if (span <= 0)
        return p.depth[i + 1];
      return p.depth[i] + (p.depth[i + 1] - p.depth[i]) * (x - p.dist[i]) / span;
    }
  }
  return p.depth[p.count];
}

struct FlowTypeInfo {
  const char *label;
  bool submerged;
  int kind;
};
// Indexed by type - 1, so the order must match the type numbers set in the analysis: type 16,
// uniform flow, is row 15 with kind 4. The kind tells hyd_SampleProfile how to build the depths: 0
// full, 1 one profile from the outlet, 2 profile then full, 3 full then profile, 4 uniform, 5
// profile from the entrance, 6 and 7 with a jump.
constexpr FlowTypeInfo kFlowTypes[40] = {
    {"E1", true, 0},   {"E2", true, 0},   {"E3", true, 0},   {"A4", false, 1},  {"A25", true, 2},
    {"A5", false, 1},  {"A26", true, 2},  {"H6", false, 1},  {"H27", true, 2},  {"H7", false, 1},
    {"H28", true, 2},  {"M31", false, 3}, {"M32", false, 3}, {"M8", false, 1},  {"M9", false, 1},
    {"M10", false, 4}, {"M12", false, 1}, {"M13", false, 1}, {"M11", false, 1}, {"M29", true, 2},
    {"M14", false, 1}, {"M30", true, 2},  {"M15", false, 1}, {"M16", false, 1}, {"C33", false, 3},
    {"C35", false, 3}, {"C17", false, 1}, {"C18", false, 1}, {"C19", false, 4}, {"S23", false, 5},
    {"S24", false, 5}, {"S21", false, 6}, {"S22", false, 6}, {"S36", false, 7}, {"S37", false, 7},
    {"S20", false, 1}, {"S34", false, 3}, {"O38", true, 0},  {"O39", true, 5},  {"O40", true, 5},
};

} // namespace

// ---- Units

void hyd_SetUnitConstants(bool metric) {
  // The values are listed in the order of the fields of UnitConstants; changing that order there
  // means changing it here.
  if (metric)
    g_units = {true, 9.80665, 19.6133, 78.48, 999.151, 9798.3, 0.00028312731102667624};
  else
    g_units = {true, 32.174, 64.348, 116.57, 1.9379, 62.37, 0.01};
}

bool hyd_UnitConstantsSet() { return g_units.set; }

void hyd_EnsureUnitConstants() {
  if (!g_units.set)
    hyd_SetUnitConstants(ProjectIsMetric());
}

double hyd_Gravity() { return Units().g; }
double hyd_LeastDischarge() { return Units().leastQ; }

// ---- Sections

int hyd_SectionProps(double y, const FlowSection &s, double *A, double *P, double *R, double *T) {
  *A = *P = *R = *T = 0;
  double a = 0, p = 0, t = 0;
  switch (s.shape) {
  case 1: {
    const double D = s.sp[0];
    if (std::abs(D) < 0.001)
      return kHydBadDiameter;
    // Written as a negated test so that NaN is rejected along with zero and negative depths.
    if (!(y > 0))
      return kHydBadDepth;
    const double yy = std::min(y, D);
    // The angle at the centre that the water surface spans. Half full with D 2 it is pi, which
    // gives an area of pi / 2, a perimeter of pi and a top width of 2.
    const double theta = 2 * std::acos(std::clamp((D / 2 - yy) / (D / 2), -1.0, 1.0));
    a = D * D * (theta - std::sin(theta)) / 8;
    p = D * theta / 2;
    t = 2 * Root(yy * (D - yy));
    if (p < 0.001)
      return kHydBadPerimeter;
    double r = a / p;
    if (y > D) {
      // Above the crown (only while the solvers search) all four grow with (y/D)^2.
      const double f = Sq(y / D);
      a *= f;
      p *= f;
      r *= f;
      t *= f;
    }
    *A = a;
    *P = p;
    *R = r;
    *T = t;
    return 0;
  }
  case 2: {
    if (!(y > 0))
      return kHydBadDepth;
    const double b = s.sp[0], h = s.sp[1];
    const double yy = std::min(y, h);
    a = b * yy;
    // The top slab joins the wetted perimeter once the box is full: with b 4 and h 2 the perimeter
    // goes from nearly 8 to 12, so the hydraulic radius drops suddenly at that depth.
    p = y >= h ? 2 * b + 2 * h : b + 2 * yy;
    t = b;
    break;
  }
  case 4:
    if (!(y > 0))
      return kHydBadDepth;
    if (int code = ArchProps(y, s, a, p, t))
      return code;
    break;
  case 5:
    if (!(y > 0))
      return kHydBadDepth;
    ChannelProps(y, s, a, p, t);
    break;
  default:
    return kHydBadShape;
  }
  if (p < 0.001)
    return kHydBadPerimeter;
  *A = a;
  *P = p;
  *R = a / p;
  *T = t;
  return 0;
}

// ChannelProps does not cap the depth at the height given for shape 5, so for an open channel this
// is the depth at which the analysis begins to treat it as full.
int hyd_FullHeight(const FlowSection &s, double *D) {
  switch (s.shape) {
  case 1:
    *D = s.sp[0];
    return 0;
  case 2:
  case 4:
    *D = s.sp[1];
    return 0;
  case 5:
    *D = 5 * s.sp[1];
    return 0;
  default:
    *D = 0;
    return kHydBadShape;
  }
}

int hyd_CapacityFactors(const FlowSection &s, double *normal, double *critical, double *half) {
  struct Factors {
    int shape;
    double normal, critical;
  };
  // Fractions of the full height at which hyd_Capacities evaluates the largest discharges. For a
  // circle the normal one is below 1 because near the crown the perimeter grows faster than the
  // area, so a nearly full pipe carries more than a full one.
  static constexpr Factors kFactors[] = {
      {1, 0.94, 0.9}, {2, 0.99, 0.99}, {4, 0.928, 0.9}, {5, 1.0, 1.0}};
  *half = 0.5;
  *normal = *critical = 0;
  for (const Factors &f : kFactors)
    if (f.shape == s.shape) {
      *normal = f.normal;
      *critical = f.critical;
      return 0;
    }
  return kHydBadShape;
}

int hyd_CentroidDepth(double y, const FlowSection &s, double *ybar) {
  *ybar = 0;
  double A = 0, P = 0, R = 0, T = 0;
  switch (s.shape) {
  case 1:
    if (int code = hyd_SectionProps(y, s, &A, &P, &R, &T))
      return code;
    *ybar = T * T * T / (12 * A) - (s.sp[0] / 2 - y);
    return 0;
  case 2:
    *ybar = y / 2;
    return 0;
  case 4:
    *ybar = ArchCentroid(y, s);
    return 0;
  case 5:
    *ybar = ChannelCentroid(y, s);
    return 0;
  default:
    return kHydBadShape;
  }
}

int hyd_Capacities(const FlowSection &s, double n, double S0, double *qmaxcr, double *qmaxnor) {
  *qmaxcr = *qmaxnor = 0;
  double D = 0, normal = 0, critical = 0, half = 0;
  if (int code = hyd_FullHeight(s, &D))
    return code;
  hyd_CapacityFactors(s, &normal, &critical, &half);
  double A = 0, P = 0, R = 0, T = 0;
  if (int code = hyd_SectionProps(critical * D, s, &A, &P, &R, &T))
    return code;
  *qmaxcr = T > 0 ? std::sqrt(Units().g * A * A * A / T) : 0;
  // A conduit that does not fall has no uniform flow; its normal capacity stays 0 and this counts
  // as success.
  if (S0 <= 0)
    return 0;
  if (int code = hyd_SectionProps(normal * D, s, &A, &P, &R, &T))
    return code;
  *qmaxnor = ManningK() / n * A * std::pow(R, 2.0 / 3) * std::sqrt(S0);
  return 0;
}

// ---- Relations

double hyd_FrictionFactor(double n, double R) {
  // With metric constants, n 0.013 and R 0.25 this is 78.48 x 0.000169 / 0.63 = 0.021. A radius
  // near 0 gives 1.0 instead of a division by zero.
  double root = std::cbrt(R);
  return root <= 0.00001 ? 1.0 : Units().friction * n * n / root;
}

// Momentum flux plus the pressure force on the section. The two depths on either side of a
// hydraulic jump have the same value, which is what hyd_SequentDepth searches for.
int hyd_SpecificForce(double y, const FlowSection &s, double Q, double *M) {
  *M = 0;
  if (y < 0.001)
    return kHydBadDepth;
  double A = 0, P = 0, R = 0, T = 0, ybar = 0;
  if (int code = hyd_SectionProps(y, s, &A, &P, &R, &T))
    return code;
  if (int code = hyd_CentroidDepth(y, s, &ybar))
    return code;
  const UnitConstants &u = Units();
  *M = u.density * Q * Q / A + u.unitWeight * A * ybar;
  return 0;
}

// The given depth y1 satisfies the same equation, so `start` decides which of the two roots is
// found and should lie on the far side of critical depth. On failure *y2 holds `start`.
int hyd_SequentDepth(double y1, double Q, const FlowSection &s, double start, double *y2) {
  double M1 = 0;
  *y2 = start;
  if (hyd_SpecificForce(y1, s, Q, &M1))
    return kHydNoSequent;
  double x = start;
  SequentContext context{&x, &s, Q, M1};
  if (hyd_Secant(&x, SequentResidual, &context))
    return kHydNoSequent;
  *y2 = x;
  return 0;
}

int hyd_CriticalDepth(const FlowSection &s, double Q, double qmaxcr, double *yc) {
  *yc = 0;
  // A rectangle has a closed form: Q 6 over a width of 2 in metric units gives the cube root of 9
  // / 9.80665, or 0.97. The result is not capped at the height; hyd_AnalyzeElement turns a depth
  // above it into pressure flow.
  if (s.shape == 2) {
    *yc = std::cbrt(Q * Q / (s.sp[0] * s.sp[0] * Units().g));
    return 0;
  }
  double D = 0;
  if (int code = hyd_FullHeight(s, &D))
    return code;
  double x = qmaxcr > 0 ? std::max(0.01, D * Q / qmaxcr) : 0.01;
  CriticalContext context{&x, &s, Q};
  // The second call goes on from the estimate where the first one gave up, which allows another 22
  // rounds before the search counts as failed.
  if (hyd_Secant(&x, CriticalResidual, &context) && hyd_Secant(&x, CriticalResidual, &context))
    return kHydNoCritical;
  *yc = x;
  return 0;
}

// A result equal to the full height means that no free-surface normal depth was found, and Mild
// tests for it. A failed search gives 0 for discharges up to half the capacity and the full height
// for larger ones.
double hyd_NormalDepth(double qmaxnor, const FlowSection &s, double Q, double S0, double n) {
  double D = 0;
  hyd_FullHeight(s, &D);
  if (Q > 1.1 * qmaxnor)
    return D;
  double x = D * Q / qmaxnor;
  if (x > D)
    x = 0.9 * D;
  x = std::max(x, 0.15 * D);
  NormalContext context{&x, &s, Q, S0, n};
  // The limited step keeps the search from leaping over the crown, near which the capacity first
  // peaks and then falls.
  if (hyd_SecantLimited(&x, NormalResidual, &context, D / 21))
    return Q <= 0.5 * qmaxnor ? 0 : D;
  return std::min(x, D);
}

// Distance per unit of depth, (1 - Fr^2) / (S0 - Sf), the inverse of the usual water surface
// slope, so that profiles can advance by fixed depth steps. Near normal depth the lower term
// vanishes and the distance has no bound, hence kHydUniform; *denominator is already set by then.
int hyd_StepSlope(double y, double Q, double S0, double n, const FlowSection &s, double *dxdy,
                  double *denominator) {
  *dxdy = 0;
  double A = 0, P = 0, R = 0, T = 0;
  if (int code = hyd_SectionProps(y, s, &A, &P, &R, &T))
    return code;
  const double den = 1 - Q * Q * T / (Units().g * A * A * A);
  if (denominator)
    *denominator = den;
  const double num = S0 - Sq(n * Q / (ManningK() * A * std::pow(R, 2.0 / 3)));
  if (std::abs(num) < 0.00001)
    return kHydUniform;
  *dxdy = den / num;
  return 0;
}

// ---- Root finders

int hyd_Secant(double *x, HydResidual f, void *context) { return Finder(x, f, context, 0); }

int hyd_SecantLimited(double *x, HydResidual f, void *context, double largestStep) {
  return Finder(x, f, context, largestStep > 0 ? largestStep : 0);
}

// ---- Profiles

int hyd_DirectStep(double *depth, double *dist, int *count, int maxPoints, const FlowSection &s,
                   int direction, double L, double yStart, double yEnd, double Q, double S0,
                   double n, double yLimit) {
  *count = 0;
  depth[0] = yStart;
  dist[0] = 0;
  if (yStart < 0)
    return kHydNegativeStart;
  maxPoints = std::clamp(maxPoints, 2, kHydProfilePoints);
  // yEnd only sets how densely points are recorded; it does not end the run. From 1.0 to 2.0 with
  // 103 points allowed, one is kept for each 0.01 of depth.
  const double spacing = std::abs(yEnd - yStart) / std::max(1, maxPoints - 3);
  *count = 1;
  // Points are recorded from index 1; index 0 is overwritten after the loop with the point where
  // the run ended.
  depth[1] = yStart;
  dist[1] = 0;
  const double dy = (direction < 0 ? -1 : 1) * ProfileStep();
  double y = yStart, x = 0, changed = 0, slope = 0, den = 0;
  int code = hyd_StepSlope(y, Q, S0, n, s, &slope, &den);
  // At critical depth the slope is about 0 and its sign is unreliable, so the slope one step
  // further on is used to fix the sign for the run.
  if (code == 0 && std::abs(den) < 0.001)
    code = hyd_StepSlope(y + dy, Q, S0, n, s, &slope, &den);
  if (code == 0) {
    const bool positive = slope >= 0;
    // This code stands if the loop ends by its own condition, with the depth at the limit; the
    // other ways out replace it.
    code = kHydFull;
    while (y < yLimit) {
      const double next = y + dy;
      double slopeNext = 0;
      if (int failed = hyd_StepSlope(next, Q, S0, n, s, &slopeNext)) {
        code = failed;
        break;
      }
      // A change of sign means the step passed normal or critical depth, beyond which this profile
      // does not continue.
      if ((slopeNext >= 0) != positive) {
        code = kHydSlopeSign;
        break;
      }
      // Averages the slopes at both ends of the step: 40 and 44 with a step of 0.001 give a
      // distance of 0.042.
      const double dx = std::abs(dy) * std::abs(slopeNext + slope) / 2;
      if (x + dx > L) {
        // The step that overshoots is cut in proportion to land exactly on L. With 0.02 left of a
        // step of 0.04 the depth changes by half of dy.
        y = dx > 0.00001 ? y + dy * (L - x) / dx : next;
        x = L;
        code = 0;
        break;
      }
      x += dx;
      y = next;
      slope = slopeNext;
      changed += std::abs(dy);
      if (changed >= spacing) {
        changed = 0;
        // When the table is full the run still goes on to its end; just the intermediate points
        // are no longer stored.
        if (*count + 1 < maxPoints) {
          ++*count;
          depth[*count] = y;
          dist[*count] = x;
        }
      }
    }
  }
  depth[0] = y;
  dist[0] = x;
  const bool recorded = depth[*count] == y && dist[*count] == x;
  // Adds the end point if the spacing did not happen to record it, so that interpolation reaches
  // the end of the run.
  if (!recorded && *count + 1 < maxPoints) {
    ++*count;
    depth[*count] = y;
    dist[*count] = x;
  }
  return code;
}

// ---- Elements

int hyd_AnalyzeElement(const SewerElement &e, SewerResult &r) {
  // Clears whatever an earlier analysis left, since several paths set only some of the fields.
  r = SewerResult{};
  const UnitConstants &u = Units();
  if (e.Q < u.leastQ)
    return kHydNoDischarge;
  Element c{e, r};
  c.g2 = u.g2;
  if (int code = hyd_FullHeight(e.section, &c.D))
    return code;
  double normal = 0, critical = 0, P = 0, T = 0;
  hyd_CapacityFactors(e.section, &normal, &critical, &c.half);
  if (int code = hyd_Capacities(e.section, e.n, e.S0, &r.QMAXCR, &r.QMAXNOR))
    return code;
  if (int code = hyd_SectionProps(c.D, e.section, &c.Afull, &P, &c.Rfull, &T))
    return code;
  c.Vfull = e.Q / c.Afull;

  // The tailwater is compared with the crown at the higher end of the conduit: the entrance when
  // it falls toward the outlet, the outlet when it rises. Critical depth is not computed in this
  // case and stays 0.
  bool pressure = e.TW > c.D + (e.S0 >= 0 ? e.zEntrance : e.zOutlet) || e.Q > r.QMAXCR;
  if (!pressure) {
    if (int code = hyd_CriticalDepth(e.section, e.Q, r.QMAXCR, &r.YC))
      return code;
    if (int code = Velocity(c, r.YC, r.VC))
      return code;
    pressure = r.YC > c.D;
  }
  int code = 0;
  if (pressure) {
    PressureFlow(c);
  } else if (std::abs(e.S0) < 1e-6 || e.S0 < 0) {
    code = AdverseOrHorizontal(c, std::abs(e.S0) < 1e-6);
  } else {
    r.YN = hyd_NormalDepth(r.QMAXNOR, e.section, e.Q, e.S0, e.n);
    // A normal depth of 0 from a failed search is rejected here as a bad depth, which ends the
    // analysis.
    code = Velocity(c, r.YN, r.VN);
    if (code == 0) {
      if (std::abs(r.YC - r.YN) <= 0.001)
        code = Critical(c);
      else if (r.YC > r.YN)
        code = e.TW > e.zOutlet + c.D ? Submerged(c, 2) : Steep(c);
      else
        code = Mild(c);
    }
  }
  if (code)
    return code;
  return CheckInletControl(c);
}

// Fills depths[0] at the outlet through depths[points - 1] at the entrance, evenly spaced, from a
// result of hyd_AnalyzeElement for the same element. An unknown type or fewer than two points
// returns 1 with nothing written.
int hyd_SampleProfile(const SewerElement &e, SewerResult &r, double outletOffset,
                      double entranceOffset, int points, double *depths) {
  const int kind = hyd_FlowTypeKind(r.type);
  if (kind < 0 || points < 2)
    return 1;
  double D = 0;
  if (int code = hyd_FullHeight(e.section, &D))
    return code;
  const double L = e.L;
  auto invert = [&](double x) {
    return L > 0 ? e.zOutlet + (e.zEntrance - e.zOutlet) * x / L : e.zOutlet;
  };
  // The straight grade from the outlet water level to D above the invert at xEnd.
  auto fullGrade = [&](double x, double xEnd) {
    double top = invert(xEnd) + D;
    return xEnd > 0 ? r.WO + (top - r.WO) * x / xEnd : r.WO;
  };
  const HydProfile &first = r.profile[0], &second = r.profile[1];
  bool jumped = false;
  // Stays at the entrance if no sampled point meets the jump condition below.
  if (kind == 6 || kind == 7)
    r.xJump = L;
  for (int k = 0; k < points; ++k) {
    const double x = k * L / (points - 1);
    const bool firstPoint = k == 0, lastPoint = k == points - 1;
    double v = 0;
    switch (kind) {
    case 0: {
      double grade = r.WO + (r.WE - r.WO) * (L > 0 ? x / L : 0);
      v = firstPoint  ? r.WO - e.zOutlet - outletOffset
          : lastPoint ? r.WE - e.zEntrance + entranceOffset
                      : grade - (invert(x) + outletOffset);
      break;
    }
    case 1:
      v = firstPoint ? r.YO : lastPoint ? r.YE : ProfileDepth(first, x);
      break;
    case 2:
      if (lastPoint) {
        v = r.WE - e.zEntrance;
      } else if (x <= r.xFull) {
        v = firstPoint ? r.YO : ProfileDepth(first, x);
      } else {
        // Past the fill point the conduit is full: the grade runs straight from the crown there to
        // WE at the entrance.
        double base = invert(r.xFull) + D;
        double grade = base + (r.WE - base) * (x - r.xFull) / (L - r.xFull);
        v = grade - invert(x);
      }
      break;
    case 3:
      if (firstPoint)
        v = r.WO - e.zOutlet;
      else if (lastPoint)
        v = r.YE;
      else if (x <= r.xFull)
        v = fullGrade(x, r.xFull) - invert(x);
      else
        v = ProfileDepth(first, x - r.xFull);
      break;
    case 4:
      v = r.YO;
      break;
    case 5:
      v = firstPoint ? r.YO : lastPoint ? r.YE : ProfileDepth(first, L - x);
      break;
    default: { // 6 and 7: a hydraulic jump between a subcritical and a supercritical profile
      const HydProfile &sub = kind == 6 ? second : first;
      const HydProfile &super = kind == 6 ? first : second;
      const double start = kind == 7 ? r.xFull : 0;
      if (lastPoint) {
        v = r.YE;
        break;
      }
      if (kind == 7 && x <= start) {
        v = firstPoint ? r.WO - e.zOutlet : fullGrade(x, start) - invert(x);
        break;
      }
      // The supercritical profile was computed from the entrance, so its distance is L - x; the
      // subcritical one counts from the outlet or, for kind 7, from the end of the full stretch.
      const double superDepth = ProfileDepth(super, L - x);
      if (!jumped) {
        const double subDepth = ProfileDepth(sub, x - start);
        double y2 = 0;
        // Going up from the outlet, the jump is put at the first sample where the supercritical
        // flow needs a deeper partner than the subcritical profile offers. From there on the
        // supercritical depth is used without further tests. Its place is as fine as the sampling:
        // an L of 100 with 11 points gives multiples of 10.
        if (hyd_SequentDepth(superDepth, e.Q, e.section, subDepth, &y2) == 0 && y2 > subDepth) {
          jumped = true;
          r.xJump = x;
        } else {
          v = subDepth;
          break;
        }
      }
      v = superDepth;
      break;
    }
    }
    depths[k] = v;
  }
  return 0;
}

// ---- Flow types

const char *hyd_FlowTypeLabel(int type) {
  return type >= 1 && type <= 40 ? kFlowTypes[type - 1].label : "XXX";
}

bool hyd_FlowTypeSubmerged(int type) {
  return type >= 1 && type <= 40 && kFlowTypes[type - 1].submerged;
}

int hyd_FlowTypeKind(int type) { return type >= 1 && type <= 40 ? kFlowTypes[type - 1].kind : -1; }
