// Spiral-curve-spiral constructions at a PI and the spiral solution.
#include "fenlow.h"

#include <cmath>
#include <numbers>

namespace {

// Fits spirals and circular arcs around the corner at a PI, and recovers a spiral's radius and
// length from two known quantities. The parameter functions turn the corner into angles, spiral
// elements and tangent lengths, shortening spirals that need more than the deflection. The segment
// functions call them first, stop if a leg is too short, then place points inward from both legs
// until the pieces join. Spiral lengths, and the share in the compound case, are rewritten in
// place, so callers must read them back. Unknown spirals are solved by closed forms or by a
// bracketed root search.
constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;
constexpr double kNone = -9.99e29;

double sinDeg(double a) { return std::sin(a * kDegToRad); }
double cosDeg(double a) { return std::cos(a * kDegToRad); }

double degreeOfCurve(double def, double radius) { return GEO_DegreeOfCurve(def, &radius); }

double distance(const GEO_Point &a, const GEO_Point &b) { return std::hypot(b.x - a.x, b.y - a.y); }

GEO_Point plan(const GEO_Point3d &p) { return GEO_Point{p.x, p.y}; }

// Goes `along` from a towards b, then `offset` square to that line, positive to the right.
// Reversing the line therefore reverses the sign needed for the same side.
GEO_Point offsetPoint(const GEO_Point &a, const GEO_Point &b, double along, double offset) {
  GEO_Point out{};
  GEO_PointOffsetLine(&a, &b, &along, &offset, &out);
  return out;
}

// Curve definition, side and deflection common to the PI constructions; false when P2
// lies on the back tangent line.
bool piSetup(double &def, const GEO_Point &p1, const GEO_Point &pi, const GEO_Point &p2,
             int &side, double &delta) {
  // A definition of about zero becomes the arc definition with a length of 100. The reference
  // hands this back, so the caller's later calls use the same value.
  if (std::fabs(def) <= 0.0001)
    def = -100.0;
  double d2 = 0.0;
  GEO_Distance2ToLine(&p1, &pi, &p2, &d2, &side);
  // The angle at the PI between the two legs is 180 degrees on a straight run, so an angle of 150
  // gives a deflection of 30.
  delta = 180.0 - std::fabs(GEO_AngleOfArc(0, &p1, &pi, &p2));
  return side != 0;
}

struct SpiralElements {
  double theta, x, y, lt, st, shift, k, m;
};

// A radius of 0 stands for a tangent end. The returned m is nonzero only for a spiral between two
// curves, where it gives the direction of the line through the two centres.
SpiralElements elements(double def, double r1, double r2, double len) {
  SpiralElements e{};
  e.m = GEO_ParametersOfSpiral(def, r1, r2, len, &e.theta, &e.x, &e.y, &e.lt, &e.st, &e.shift,
                               &e.k);
  return e;
}

// How much the tangents from the PI fall short of T1 and T2.
double shortfall(const GEO_Point &p1, const GEO_Point &pi, const GEO_Point &p2, double t1,
                 double t2) {
  // With t1 = 120 on a leg of 100 and t2 = 80 on a leg of 90 the result is max(0, 20, -10) = 20;
  // spare length on one leg does not offset a lack on the other.
  return std::fmax(0.0, std::fmax(t1 - distance(pi, p1), t2 - distance(pi, p2)));
}

// Entry spiral from the back tangent (segment i) and exit spiral onto the ahead tangent
// (segment j).
void layOutEndSpirals(const GEO_Point &p1, const GEO_Point &pi, const GEO_Point &p2, int side,
                      double t1, const SpiralElements &in, double t2, const SpiralElements &out,
                      GEO_Point *starts, GEO_Point *pis, GEO_Point *ends, int i, int j) {
  // Of the elements only x, y and lt are read here, which is why callers may fill in just those
  // three.
  starts[i] = offsetPoint(pi, p1, t1, 0.0);
  pis[i] = offsetPoint(starts[i], pi, in.lt, 0.0);
  ends[i] = offsetPoint(starts[i], pi, in.x, side * in.y);
  // The exit spiral is measured from its far end back towards the PI. That runs against the
  // direction of travel, so the offset of its inner end takes -side to fall on the same side of
  // the road.
  ends[j] = offsetPoint(pi, p2, t2, 0.0);
  pis[j] = offsetPoint(ends[j], pi, out.lt, 0.0);
  starts[j] = offsetPoint(ends[j], pi, out.x, -side * out.y);
}

// Unit direction from a to b, or from a to fallback when a and b coincide.
void direction(const GEO_Point &a, const GEO_Point &b, const GEO_Point &fallback, double &ux,
               double &uy) {
  // A spiral or arc of zero length puts its PI and its end at the same place, which leaves no
  // direction to take; the fallback point supplies the tangent in that case.
  const GEO_Point &to = GEO_DuplicatePoint(&a, &b) ? fallback : b;
  double len = 0.0;
  GEO_InverseLine(&a, &to, &ux, &uy, &len);
}

// Centre of an arc of radius r turning `side` from a (tangent direction (ux, uy)) to b
// through the angle c (degrees); from the chord when it is long enough.
GEO_Point arcCentre(const GEO_Point &a, const GEO_Point &b, double ux, double uy, double c,
                    int side, double r) {
  // The centre lies half / tan(c/2) from the middle of the chord. A chord of 200 and an angle of
  // 90 degrees give 100 / 1 = 100, which matches a radius of 141.42.
  const double half = distance(a, b) / 2.0;
  if (c > 0.0001 && half >= 0.0001)
    return offsetPoint(a, b, half, side * half / std::tan(c / 2.0 * kDegToRad));
  // With next to no chord the centre is set square to the tangent at distance r, to the right for
  // side +1 and to the left for side -1.
  return GEO_Point{a.x + side * r * uy, a.y - side * r * ux};
}

void copyOut(const GEO_Point *plan, double z, GEO_Point3d *out, int n) {
  for (int k = 0; k < n; ++k)
    out[k] = GEO_Point3d{plan[k].x, plan[k].y, z};
}

// Ridders' method on [x1, x2] with tolerance 0.0001; false when no root is found.
template <class F> bool ridders(F f, double x1, double x2, double &root) {
  // The tolerance applies to x, not to the residual, so a steep function may still be visibly off
  // zero at the returned root.
  constexpr double kTol = 0.0001;
  double fl = f(x1), fh = f(x2);
  // Requires a strict change of sign. Written as a negation so that a NaN at either end also lands
  // here and ends in false; a zero at an end is itself the root.
  if (!((fl > 0.0 && fh < 0.0) || (fl < 0.0 && fh > 0.0))) {
    if (fl == 0.0) {
      root = x1;
      return true;
    }
    if (fh == 0.0) {
      root = x2;
      return true;
    }
    return false;
  }
  double xl = x1, xh = x2;
  // Lies far outside the brackets in use, so the first comparison with a previous estimate cannot
  // pass by accident.
  double ans = -1.11e30;
  for (int k = 0; k < 60; ++k) {
    const double xm = 0.5 * (xl + xh);
    const double fm = f(xm);
    // With fl and fh of opposite sign the radicand is positive, so s can be zero only through
    // underflow.
    const double s = std::sqrt(fm * fm - fl * fh);
    if (s == 0.0) {
      if (ans == -1.11e30)
        return false;
      root = ans;
      return true;
    }
    // For f = x - 1 on [0, 4]: fl = -1, fh = 3, xm = 2, fm = 1 and s = 2, so xnew = 2 - 2 * 1 / 2
    // = 1, the exact root of a straight line in one step.
    const double xnew = xm + (xm - xl) * (fl >= fh ? 1.0 : -1.0) * fm / s;
    if (std::fabs(xnew - ans) <= kTol) {
      root = xnew;
      return true;
    }
    ans = xnew;
    const double fnew = f(ans);
    if (fnew == 0.0) {
      root = ans;
      return true;
    }
    auto opposite = [](double a, double b) { return (a > 0.0) != (b > 0.0); };
    // Keeps the tightest pair that still has a change of sign. After this branch xl may be greater
    // than xh; the step formula uses the signed difference and the width test an absolute value,
    // so both still hold.
    if (opposite(fm, fnew)) {
      xl = xm;
      fl = fm;
      xh = ans;
      fh = fnew;
    } else if (opposite(fl, fnew)) {
      xh = ans;
      fh = fnew;
    } else if (opposite(fh, fnew)) {
      xl = ans;
      fl = fnew;
    } else {
      return false;
    }
    if (std::fabs(xh - xl) <= kTol) {
      root = ans;
      return true;
    }
  }
  return false;
}

// Radius of the curve a spiral of angle theta (radians) and length x joins.
double radiusFromAngle(double def, double theta, double x) {
  // For the arc definition a cancels out and the radius is x / (2 theta): theta = 0.1 and x = 100
  // with a = 100 give d = 11.459 degrees and a radius of 500.
  const double a = def < 0.0001 ? (def == 0.0 ? 100.0 : std::fabs(def)) : def;
  const double d = 2.0 * a * (theta * kRadToDeg) / x; // degree of curve
  // A curve this flat is treated as nearly straight, with a huge finite radius that keeps the root
  // searches free of a division by zero.
  if (d < 0.0001)
    return 9.99e9;
  if (def < 0.0001)
    return a / (d * kDegToRad);
  // Chord definition: a half angle of 90 degrees or more has no circle; the smallest
  // circle the chord fits stands in for it.
  const double half = d * kDegToRad > 3.141492653589793 ? std::numbers::pi / 2.0 : d / 2.0 * kDegToRad;
  return (def / 2.0) / std::sin(half);
}

} // namespace

extern "C" {

// Returns 1 on success and 0 when P2 lies on the back tangent line or the radius is too small.
// Side and delta are written in either case; the other outputs only on success.
int GEO_ParametersOfSimpleSpiralCurve(double definition, const GEO_Point *p1, const GEO_Point *pi,
                                      const GEO_Point *p2, double *lengths, double radius,
                                      int *side, double *delta, double *curveAngle,
                                      double *theta, double *x, double *y, double *longTangent,
                                      double *shortTangent, double *tangents) {
  double def = definition;
  if (!piSetup(def, *p1, *pi, *p2, *side, *delta) || radius < 0.0001)
    return 0;
  const double dc = degreeOfCurve(def, radius);
  const double a = std::fabs(def);
  // A spiral's angle is that of an arc of half its length: with a = 100 and a radius of 500, dc is
  // 11.459, and a length of 100 turns 5.73 degrees.
  const double th1 = lengths[0] * dc / (2.0 * a);
  const double th2 = lengths[1] * dc / (2.0 * a);
  double c = *delta - (th1 + th2);
  // Two spirals of 100 at radius 500 need 11.46 degrees. For a deflection of 10 each gets 5
  // degrees, and both lengths become 200 * 5 / 11.459 = 87.27, even if they were given as unequal.
  if (c <= -0.0001 && dc > 0.0) {
    // The spirals overlap: two spirals of half the deflection each, no curve between.
    lengths[0] = lengths[1] = 2.0 * a * (*delta / 2.0) / dc;
  }
  // A tiny remainder of either sign counts as no arc, and within 0.0001 below zero the given
  // lengths are kept.
  if (c < 0.0001)
    c = 0.0;
  *curveAngle = c;
  SpiralElements e[2];
  for (int i = 0; i < 2; ++i) {
    // Must come after the lengths have been cut, or the elements would describe spirals that no
    // longer fit.
    e[i] = elements(def, 0.0, radius, lengths[i]);
    theta[i] = e[i].theta;
    x[i] = e[i].x;
    y[i] = e[i].y;
    longTangent[i] = e[i].lt;
    shortTangent[i] = e[i].st;
  }
  const double sd = sinDeg(*delta), cd = cosDeg(*delta);
  // Each tangent starts from the other spiral's shift, since the circle's distance from one leg
  // fixes where its centre projects on the other. With equal shifts this reduces to (radius +
  // shift) * tan(delta/2) + k: radius 500, length 100 and 90 degrees give 500.83 + 49.98 = 550.81.
  // The side test in piSetup keeps sd away from zero.
  tangents[0] = ((e[1].shift + radius) - (e[0].shift + radius) * cd) / sd + e[0].k;
  tangents[1] = ((e[0].shift + radius) - (e[1].shift + radius) * cd) / sd + e[1].k;
  return 1;
}

// Lays out spiral, arc, spiral, arc, spiral. Returns 0 without touching lengths or share when the
// corner is straight, a radius is too small or the two radii are practically equal.
int GEO_ParametersOfCompoundSpiralCurve(double definition, const GEO_Point *p1,
                                        const GEO_Point *pi, const GEO_Point *p2,
                                        double *lengths, const double *radii, double *share,
                                        int *side, double *delta, double *curveAngles,
                                        double *theta, double *x, double *y,
                                        double *longTangent, double *shortTangent,
                                        double *tangents) {
  double def = definition;
  const double r1 = radii[0], r2 = radii[1];
  if (!piSetup(def, *p1, *pi, *p2, *side, *delta) || r1 < 0.0001 || r2 < 0.0001 ||
      std::fabs(r1 - r2) < 0.0001)
    return 0;
  const double a = std::fabs(def);
  const double d1 = degreeOfCurve(def, r1), d2 = degreeOfCurve(def, r2);
  if (d1 <= 0.0 || d2 <= 0.0)
    return 0; // the chord does not fit in one of the circles
  const double dl = *delta;
  // The middle spiral joins two curves, so its angle uses the sum of both degrees of curve. It has
  // first claim on the deflection: if it takes all of it, it is cut to fit and both end spirals
  // vanish.
  double th2 = lengths[1] * (d1 + d2) / (2.0 * a);
  double th1 = 0.0, th3 = 0.0;
  if (dl - th2 >= 0.0001) {
    th1 = lengths[0] * d1 / (2.0 * a);
    th3 = lengths[2] * d2 / (2.0 * a);
  } else {
    th2 = dl;
  }
  double c = dl - th1 - th2 - th3;
  // With a deflection of 30 and angles of 10, 12 and 12 the remainder is -4. The middle keeps 12,
  // and each end spiral gets (30 - 12) / 2 = 9.
  if (c < 0.0001) {
    th1 = th3 = (dl - th2) / 2.0;
    c = 0.0;
  }
  // Lengths are recomputed from the final angles even when nothing was cut, so a caller may see
  // changes in the last digits.
  lengths[0] = 2.0 * a * th1 / d1;
  lengths[1] = 2.0 * a * th2 / (d1 + d2);
  lengths[2] = 2.0 * a * th3 / d2;
  // A share of zero or less is a negated fraction of the arc angle; a positive one is the length
  // of the first arc. For c = 20 a share of -0.25 gives c1 = 5 and c2 = 15.
  const bool fraction = *share <= 0.0;
  double c1 = fraction ? -*share * c : (*share / a) * d1;
  // Caps the first arc at the whole angle, so c2 cannot turn negative and a sliver of an arc is
  // not left over.
  if (c - c1 < 0.0001)
    c1 = c;
  // Writes back the share really used, in the form it came in. With no arc at all a fraction is
  // replaced by 0.
  if (fraction)
    *share = c != 0.0 ? -c1 / c : 0.0;
  else
    *share = a * c1 / d1;
  const double c2 = c - c1;
  curveAngles[0] = c1;
  curveAngles[1] = c2;
  const SpiralElements e[3] = {elements(def, 0.0, r1, lengths[0]),
                               elements(def, r1, r2, lengths[1]),
                               elements(def, 0.0, r2, lengths[2])};
  for (int i = 0; i < 3; ++i) {
    theta[i] = e[i].theta;
    x[i] = e[i].x;
    y[i] = e[i].y;
    longTangent[i] = e[i].lt;
    shortTangent[i] = e[i].st;
  }
  // GEO_ParametersOfSpiral defines the middle shift so that r1 - r2 - h2 is the signed distance
  // between the two centres; it is negative when r2 is the larger radius.
  const double m = e[1].m, h1 = e[0].shift, h2 = e[1].shift, h3 = e[2].shift;
  // g1 and g2 are the cosines that project the line of centres onto the normals of the ahead and
  // the back tangent. The middle spiral's angle is split at m, so m counts towards the back side
  // and theta - m towards the ahead side.
  const double g1 = cosDeg(e[2].theta + (e[1].theta - m) + c2);
  const double g2 = cosDeg(c1 + e[0].theta + m);
  const double sd = sinDeg(dl), cd = cosDeg(dl);
  // The projection carries one circle's distance from its own tangent over to the other circle;
  // after that the formula is the same as for the simple curve.
  tangents[0] = ((h3 + r2) - (r1 + h1) * cd + (r1 - r2 - h2) * g1) / sd + e[0].k;
  tangents[1] = ((r1 + h1) - (h3 + r2) * cd - (r1 - r2 - h2) * g2) / sd + e[2].k;
  return 1;
}

// A return value of 0 does not prove success, since invalid input also gives 0. Success is count =
// 3; a larger return value with count = 0 is the length missing on a leg. The segment arrays need
// room for three entries, and for the arc the PI array holds the centre.
double GEO_SegmentSimpleSpiralCurve(double definition, const GEO_Point *p1, const GEO_Point3d *pi,
                                    const GEO_Point *p2, double *lengths, double radius,
                                    int *side, GEO_Point3d *starts, GEO_Point3d *pis,
                                    GEO_Point3d *ends, double *startRadii, double *endRadii,
                                    double *segmentLengths, int *count) {
  *side = 0;
  *count = 0;
  const GEO_Point pip = plan(*pi);
  int turn = 0;
  double delta = 0.0, curve = 0.0, theta[2], x[2], y[2], lt[2], st[2], t[2];
  if (!GEO_ParametersOfSimpleSpiralCurve(definition, p1, &pip, p2, lengths, radius, &turn, &delta,
                                         &curve, theta, x, y, lt, st, t))
    return 0.0;
  *side = turn;
  // Lengths may already have been shortened and side is already set when the layout stops here.
  const double missing = shortfall(*p1, pip, *p2, t[0], t[1]);
  if (missing > 0.0001)
    return missing;
  SpiralElements in{}, out{};
  in.x = x[0];
  in.y = y[0];
  in.lt = lt[0];
  out.x = x[1];
  out.y = y[1];
  out.lt = lt[1];
  GEO_Point s[3], q[3], e[3];
  layOutEndSpirals(*p1, pip, *p2, turn, t[0], in, t[1], out, s, q, e, 0, 2);
  // Sharing the end points of the spirals makes the three segments join exactly, with no separate
  // computation of the arc's ends.
  s[1] = e[0];
  e[1] = s[2];
  double ux = 0.0, uy = 0.0;
  // This direction matters only when the arc has vanished. The spirals then touch, and their
  // common tangent runs through both spiral PIs.
  direction(q[0], q[2], s[2], ux, uy);
  q[1] = arcCentre(s[1], e[1], ux, uy, curve, turn, radius);
  copyOut(s, pi->z, starts, 3);
  copyOut(q, pi->z, pis, 3);
  copyOut(e, pi->z, ends, 3);
  startRadii[0] = 0.0;
  endRadii[0] = radius;
  segmentLengths[0] = lengths[0];
  startRadii[1] = endRadii[1] = radius;
  // Angle in radians times radius: 30 degrees at 500 gives 261.8. A vanished arc stays in the
  // output as a segment of length 0.
  segmentLengths[1] = curve * kDegToRad * radius;
  startRadii[2] = radius;
  endRadii[2] = 0.0;
  segmentLengths[2] = lengths[1];
  *count = 3;
  return missing;
}

// Follows the same return convention as the simple version, with count = 5 on success. Entries 1
// and 3 are arcs, whose PI slot holds the centre, so the arrays need room for five.
double GEO_SegmentCompoundSpiralCurve(double definition, const GEO_Point *p1,
                                      const GEO_Point3d *pi, const GEO_Point *p2,
                                      double *lengths, const double *radii, double *share,
                                      int *side, GEO_Point3d *starts, GEO_Point3d *pis,
                                      GEO_Point3d *ends, double *startRadii, double *endRadii,
                                      double *segmentLengths, int *count) {
  *side = 0;
  *count = 0;
  const GEO_Point pip = plan(*pi);
  int turn = 0;
  double delta = 0.0, c[2], theta[3], x[3], y[3], lt[3], st[3], t[2];
  if (!GEO_ParametersOfCompoundSpiralCurve(definition, p1, &pip, p2, lengths, radii, share, &turn,
                                           &delta, c, theta, x, y, lt, st, t))
    return 0.0;
  *side = turn;
  const double missing = shortfall(*p1, pip, *p2, t[0], t[1]);
  if (missing > 0.0001)
    return missing;
  const double r1 = radii[0], r2 = radii[1];
  SpiralElements in{}, out{};
  in.x = x[0];
  in.y = y[0];
  in.lt = lt[0];
  out.x = x[2];
  out.y = y[2];
  out.lt = lt[2];
  GEO_Point s[5], q[5], e[5];
  layOutEndSpirals(*p1, pip, *p2, turn, t[0], in, t[1], out, s, q, e, 0, 4);
  const GEO_Point sp = e[0], ep = s[4];
  // Tangent at the entry spiral's end (ahead) and at the exit spiral's start (back).
  double d1x = 0.0, d1y = 0.0, d2x = 0.0, d2y = 0.0;
  // d1 points forward and d2 points backward, both into the gap between the end spirals. An end
  // spiral of zero length has its PI on the joint, so the direction then comes from the corner PI.
  direction(q[0], sp, pip, d1x, d1y);
  direction(q[4], ep, pip, d2x, d2y);
  double ta = 0.0, tb = 0.0;
  GEO_Point v{};
  int parallel = 0;
  GEO_ParametricXLine(&sp, &d1x, &d1y, &ep, &d2x, &d2y, &ta, &tb, &v, &parallel);
  // Points towards V from the two tangent points (along the tangents when they are parallel).
  const GEO_Point towardsFromS = parallel ? GEO_Point{sp.x + d1x, sp.y + d1y} : v;
  const GEO_Point towardsFromE = parallel ? GEO_Point{ep.x + d2x, ep.y + d2y} : v;
  const double c1 = c[0], c2 = c[1];
  // First arc.
  const double tt1 = r1 * std::tan(c1 / 2.0 * kDegToRad);
  s[1] = sp;
  // Since tt1 = r1 * tan(c1/2), the two offsets equal r1 * sin(c1) and r1 * (1 - cos(c1)). For r1
  // = 500 and 60 degrees tt1 is 288.68, giving 433.01 along and 250 across.
  e[1] = offsetPoint(sp, towardsFromS, (cosDeg(c1) + 1.0) * tt1, turn * sinDeg(c1) * tt1);
  const GEO_Point q1 = offsetPoint(sp, towardsFromS, tt1, 0.0);
  {
    const double half = distance(s[1], e[1]) / 2.0;
    if (c1 > 0.0001 && half >= 0.0001)
      q[1] = offsetPoint(s[1], e[1], half, turn * r1 * cosDeg(c1 / 2.0));
    else
      q[1] = GEO_Point{sp.x + turn * r1 * d1y, sp.y - turn * r1 * d1x};
  }
  // Second arc.
  const double tt2 = r2 * std::tan(c2 / 2.0 * kDegToRad);
  e[3] = ep;
  // Built backwards from the exit spiral, hence the negated side here and in the centre below.
  s[3] = offsetPoint(ep, towardsFromE, (cosDeg(c2) + 1.0) * tt2, -turn * sinDeg(c2) * tt2);
  const GEO_Point q2 = offsetPoint(ep, towardsFromE, tt2, 0.0);
  {
    const double half = distance(e[3], s[3]) / 2.0;
    if (c2 > 0.0001 && half >= 0.0001)
      q[3] = offsetPoint(e[3], s[3], half, -turn * r2 * cosDeg(c2 / 2.0));
    else
      q[3] = GEO_Point{ep.x - turn * r2 * d2y, ep.y + turn * r2 * d2x};
  }
  // Middle spiral between the arcs; its PI where the arcs' end tangents meet.
  s[2] = e[1];
  e[2] = s[3];
  double m1x = 0.0, m1y = 0.0, m2x = 0.0, m2y = 0.0;
  // Takes the direction from the arc's PI to its end; for a vanished arc the two coincide and the
  // end spiral's tangent is used.
  direction(q1, e[1], towardsFromS, m1x, m1y);
  direction(q2, s[3], towardsFromE, m2x, m2y);
  GEO_ParametricXLine(&q1, &m1x, &m1y, &q2, &m2x, &m2y, &ta, &tb, &q[2], &parallel);
  // Parallel end tangents have no crossing, so the middle of the joint chord serves as the PI.
  if (parallel)
    q[2] = GEO_Point{(s[2].x + e[2].x) / 2.0, (s[2].y + e[2].y) / 2.0};
  copyOut(s, pi->z, starts, 5);
  copyOut(q, pi->z, pis, 5);
  copyOut(e, pi->z, ends, 5);
  // The radii pair up at each joint, and the outer 0.0 marks the ends that meet the straight legs.
  const double sr[5] = {0.0, r1, r1, r2, r2};
  const double er[5] = {r1, r1, r2, r2, 0.0};
  const double len[5] = {lengths[0], c1 * kDegToRad * r1, lengths[1], c2 * kDegToRad * r2,
                         lengths[2]};
  for (int k = 0; k < 5; ++k) {
    startRadii[k] = sr[k];
    endRadii[k] = er[k];
    segmentLengths[k] = len[k];
  }
  *count = 5;
  return missing;
}

// Returns 0 when solved and 1 otherwise. Bit b of the mask says that elements[b] is known, in the
// order R, L, theta, A, chord, long tangent, short tangent; theta is in radians. The parameter
// hides the helper elements() inside this function.
int GEO_SpiralSolution(double definition, const double *elements, int mask, double *radius,
                       double *length) {
  *radius = kNone;
  *length = kNone;
  int bits = 0;
  for (int b = 0; b < 7; ++b)
    bits += (mask >> b) & 1;
  // Exactly two of the low seven bits must be set; higher bits are ignored.
  if (bits != 2)
    return 1;
  const double def = std::fabs(definition) <= 0.0001 ? -100.0 : definition;
  const double r = elements[0], l = elements[1], th = elements[2], a = elements[3];
  const double lc = elements[4], lt = elements[5], st = elements[6];
  const int known = mask & 0x7f;
  auto chord = [def](double rad, double len) {
    double t = 0.0, x = 0.0, y = 0.0, lt0 = 0.0, st0 = 0.0, h = 0.0, k = 0.0;
    GEO_ParametersOfSpiral(def, 0.0, rad, len, &t, &x, &y, &lt0, &st0, &h, &k);
    return std::hypot(x, y);
  };
  auto longT = [def](double rad, double len) {
    double t = 0.0, x = 0.0, y = 0.0, lt0 = 0.0, st0 = 0.0, h = 0.0, k = 0.0;
    GEO_ParametersOfSpiral(def, 0.0, rad, len, &t, &x, &y, &lt0, &st0, &h, &k);
    return lt0;
  };
  auto shortT = [def](double rad, double len) {
    double t = 0.0, x = 0.0, y = 0.0, lt0 = 0.0, st0 = 0.0, h = 0.0, k = 0.0;
    GEO_ParametersOfSpiral(def, 0.0, rad, len, &t, &x, &y, &lt0, &st0, &h, &k);
    return st0;
  };
  // Length sought with the radius known.
  auto lengthFor = [&](auto residual, double lo, double hi) {
    *radius = r;
    double root = 0.0;
    if (!ridders(residual, lo, hi, root)) {
      *length = 0.0;
      return 1;
    }
    *length = root;
    return 0;
  };
  // Radius sought with the length known.
  auto radiusFor = [&](auto residual) {
    *length = l;
    double root = 0.0;
    // By theta = L / (2R) for the arc definition, the bracket runs from a right angle at l / pi
    // down to about 0.05 degrees at 573 * l.
    if (!ridders(residual, l / std::numbers::pi, 573.0 * l, root)) {
      *radius = 0.0;
      return 1;
    }
    *radius = root;
    return 0;
  };
  // Length sought with the angle known; the radius follows from both.
  auto fromAngle = [&](auto residual, double lo, double hi) {
    double root = 0.0;
    // On failure the radius stays at kNone, because it is derived from the length that was not
    // found.
    if (!ridders(residual, lo, hi, root)) {
      *length = 0.0;
      return 1;
    }
    *length = root;
    *radius = radiusFromAngle(def, th, root);
    return 0;
  };
  switch (known) {
  case 0x03: // R, L
    *radius = r;
    *length = l;
    return 0;
  case 0x05: // R, theta
    *radius = r;
    *length = 2.0 * th * r;
    return 0;
  case 0x09: // R, A
    if (std::fabs(r) < 0.0001)
      return 1;
    *radius = r;
    *length = a * a / r;
    return 0;
  case 0x11:
    // A chord is no longer than its spiral, so the search can start at lc; the upper limit
    // corresponds to an angle of pi.
    return lengthFor([&](double x) { return chord(r, x) - lc; }, lc, 2.0 * std::numbers::pi * r);
  case 0x21:
    // On a flat spiral the long tangent is about two thirds of the length, so the root lies near
    // 1.5 * lt, inside the bracket.
    return lengthFor([&](double x) { return longT(r, x) - lt; }, lt, 2.0 * lt);
  case 0x41:
    return lengthFor([&](double x) { return shortT(r, x) - st; }, st, std::numbers::pi * r);
  case 0x06: // L, theta
    if (th < 0.0001)
      return 1;
    *radius = l / (2.0 * th);
    *length = l;
    return 0;
  case 0x0a: // L, A
    if (std::fabs(l) < 0.0001)
      return 1;
    *radius = a * a / l;
    *length = l;
    return 0;
  case 0x12:
    return radiusFor([&](double x) { return chord(x, l) - lc; });
  case 0x22:
    return radiusFor([&](double x) { return longT(x, l) - lt; });
  case 0x42:
    return radiusFor([&](double x) { return shortT(x, l) - st; });
  case 0x0c: { // theta, A
    if (th < 0.0001)
      return 1;
    // From A * A = R * L and theta = L / (2R). With A = 300 and theta = 0.18 the length is 300 *
    // 0.6 = 180 and the radius 90000 / 180 = 500.
    const double len = a * std::sqrt(2.0 * th);
    *radius = a * a / len;
    *length = len;
    return 0;
  }
  case 0x14:
    // Each trial length implies its own radius through the fixed angle, so a single unknown is
    // left to search.
    return fromAngle([&](double x) { return chord(radiusFromAngle(def, th, x), x) - lc; }, 0.1,
                     5.0 * lc);
  case 0x24:
    return fromAngle([&](double x) { return longT(radiusFromAngle(def, th, x), x) - lt; }, 0.0001,
                     2.0 * lt);
  case 0x44:
    return fromAngle([&](double x) { return shortT(radiusFromAngle(def, th, x), x) - st; }, st,
                     5.0 * st);
  // Reached by pairs that contain none of R, L and theta, such as A with the chord; both outputs
  // stay at kNone.
  default:
    return 1;
  }
}

} // extern "C"
