// Crossings of two segment records through the pairing routines, and the join point of two
// separately offset segments.
#include <algorithm>
#include <cmath>

#include "segment_geometry.h"

namespace {

constexpr double kTol = 0.0001;
constexpr double kRadPerDeg = 0.017453292519943295;
// Work arrays: more room than any pairing routine reports.
constexpr int kWork = 16;

GEO_Point plan(const GEO_Point3d &p) { return GEO_Point{p.x, p.y}; }
// Records carry the definition in hundredths, while the spiral routines are given it in units.
double definitionOf(const WendrelSegment &s) { return s.curveDefinition * 0.01; }

// ta holds parameters on the first record handed to crossPair and tb on the second. Both start at
// zero because some routines report only one of them, or neither, as with two arcs.
struct Crossings {
  double ta[kWork] = {};
  double tb[kWork] = {};
  GEO_Point points[kWork] = {};
  int count = 0;
};

// The class a record is intersected as: a spline record without control points (a closing
// chord) is taken as its chord.
int crossingClass(const WendrelSegment &s) {
  int k = s.segmentClass;
  if ((k == WDRL_CLASS_BSPLINE || k == WDRL_CLASS_OVERHAUSER) && s.controlCount != 4)
    return WDRL_CLASS_LINE;
  return k;
}

// The routine for classes ka <= kb, a of class ka and b of class kb.
void crossPair(const WendrelSegment &a, int ka, const WendrelSegment &b, int kb, Crossings &x) {
  GEO_Point as = plan(a.start), ae = plan(a.end), ac = plan(a.curvePoint);
  GEO_Point bs = plan(b.start), be = plan(b.end), bc = plan(b.curvePoint);
  // The parabola routines take the point of intersection as two doubles rather than as a
  // GEO_Point.
  double api[2] = {a.curvePoint.x, a.curvePoint.y};
  double bpi[2] = {b.curvePoint.x, b.curvePoint.y};
  int &n = x.count;
  switch (ka) {
  case WDRL_CLASS_LINE:
    switch (kb) {
    case WDRL_CLASS_LINE:
      GEO_LineXLine(&as, &ae, &bs, &be, x.ta, x.tb, x.points, &n);
      break;
    case WDRL_CLASS_ARC:
      // No parameter on the arc comes back from this routine or from the other arc pairings; the
      // caller works it out from the crossing point with arcParameter.
      GEO_LineXArc(&as, &ae, b.direction, &bs, &bc, &be, x.ta, x.points, &n);
      break;
    case WDRL_CLASS_SPIRAL:
      GEO_LineXSpiral(0, &as, &ae, definitionOf(b), &bs, &bc, &be, &b.value1, &b.value2,
                      &b.length, x.ta, x.tb, x.points, &n);
      break;
    case WDRL_CLASS_BSPLINE:
      GEO_LineXBspline(&as, &ae, b.control, x.ta, x.tb, x.points, &n);
      break;
    case WDRL_CLASS_PARABOLA:
      GEO_LineXParabola(&as, &ae, &bs, bpi, &be, x.ta, x.tb, x.points, &n);
      break;
    case WDRL_CLASS_OVERHAUSER:
      GEO_LineXOverhauserSpline(&as, &ae, b.control, 0.0, 1.0, x.ta, x.tb, x.points, &n);
      break;
    default:
      break;
    }
    break;
  case WDRL_CLASS_ARC:
    switch (kb) {
    case WDRL_CLASS_ARC:
      GEO_ArcXArc(a.direction, &as, &ac, &ae, b.direction, &bs, &bc, &be, x.points, &n);
      break;
    case WDRL_CLASS_SPIRAL:
      GEO_ArcXSpiral(a.direction, &a.value1, &as, &ac, &ae, definitionOf(b), &bs, &bc, &be,
                     &b.value1, &b.value2, &b.length, x.tb, x.points, &n);
      break;
    case WDRL_CLASS_BSPLINE:
      GEO_ArcXBspline(a.direction, &as, &ac, &ae, &a.extents, b.control, x.tb, x.points, &n);
      break;
    case WDRL_CLASS_PARABOLA:
      GEO_ArcXParabola(a.direction, &a.value1, &as, &ac, &ae, &bs, bpi, &be, x.tb, x.points, &n);
      break;
    case WDRL_CLASS_OVERHAUSER:
      GEO_ArcXOverhauserSpline(a.direction, &as, &ac, &ae, b.control, 0.0, 1.0, x.tb, x.points,
                               &n);
      break;
    default:
      break;
    }
    break;
  case WDRL_CLASS_SPIRAL:
    if (kb == WDRL_CLASS_SPIRAL)
      GEO_SpiralXSpiral(definitionOf(a), &as, &ac, &ae, &a.value1, &a.value2, &a.length,
                        definitionOf(b), &bs, &bc, &be, &b.value1, &b.value2, &b.length, x.ta,
                        x.tb, x.points, &n);
    else if (kb == WDRL_CLASS_OVERHAUSER)
      GEO_SpiralXOverhauserSpline(definitionOf(a), &as, &ac, &ae, a.value1, a.value2, a.length,
                                  b.control, 0.0, 1.0, x.ta, x.tb, x.points, &n);
    break;
  case WDRL_CLASS_BSPLINE:
    if (kb == WDRL_CLASS_BSPLINE)
      GEO_BsplineXBspline(a.control, b.control, x.ta, x.tb, x.points, &n);
    else if (kb == WDRL_CLASS_OVERHAUSER)
      GEO_BsplineXOverhauserSpline(a.control, b.control, 0.0, 1.0, x.ta, x.tb, x.points, &n);
    break;
  case WDRL_CLASS_PARABOLA:
    if (kb == WDRL_CLASS_PARABOLA)
      GEO_ParabolaXParabola(&as, api, &ae, &bs, bpi, &be, x.ta, x.tb, x.points, &n);
    else if (kb == WDRL_CLASS_OVERHAUSER)
      GEO_ParabolaXOverhauserSpline(&as, api, &ae, b.control, 0.0, 1.0, x.ta, x.tb, x.points,
                                    &n);
    break;
  case WDRL_CLASS_OVERHAUSER:
    if (kb == WDRL_CLASS_OVERHAUSER)
      GEO_OverhauserSplineXOverhauserSpline(a.control, b.control, 0.0, 1.0, x.ta, x.tb,
                                            x.points, &n);
    break;
  default:
    break;
  }
  // Callers size their arrays by this limit, as hitsAtX does, so a larger count must not get
  // through; a negative one becomes 0.
  n = std::clamp(n, 0, WDRL_MAX_SEGMENT_CROSSINGS);
}

// The parameter on an arc record of a point on it: the arc length to the point over the arc.
double arcParameter(const WendrelSegment &s, const GEO_Point &p) {
  if (!(s.length > kTol))
    return 0;
  GEO_Point start = plan(s.start), centre = plan(s.curvePoint);
  return s.value1 * GEO_AngleOfArc(s.direction, &start, &centre, &p) * kRadPerDeg / s.length;
}

// Points where the line origin + u * along meets a circle; false when it misses.
int lineCircle(const GEO_Point &origin, double ux, double uy, const GEO_Point &centre,
               double radius, GEO_Point *points) {
  // Puts origin + t * u into the circle equation, where u need not have unit length. For origin
  // (0,0), u (1,0), centre (5,3) and radius 5, cross is 3, proj is 5 and disc is 25 - 9 = 16, so t
  // is 1 and 9 and the points are (1,0) and (9,0).
  double wx = centre.x - origin.x, wy = centre.y - origin.y;
  double uu = ux * ux + uy * uy;
  // A direction without length defines no line, and uu is a divisor below.
  if (uu < kTol)
    return 0;
  double cross = ux * wy - uy * wx;
  double proj = ux * wx + uy * wy;
  double disc = uu * radius * radius - cross * cross;
  // Values within 1e-8 of zero count as touching. Rounding may push a true tangent slightly below
  // zero, and it must still give its one point rather than a miss or the root of a negative
  // number.
  if (disc < -1e-8)
    return 0;
  if (disc < 1e-8) {
    double along = proj / uu;
    GEO_TraverseLine(&origin, &ux, &uy, &along, &points[0]);
    return 1;
  }
  double root = std::sqrt(disc);
  double a1 = (proj - root) / uu, a2 = (proj + root) / uu;
  GEO_TraverseLine(&origin, &ux, &uy, &a1, &points[0]);
  GEO_TraverseLine(&origin, &ux, &uy, &a2, &points[1]);
  return 2;
}

// Of two points the one nearer `near`; when both are about as near, the one nearer `tie`.
GEO_Point choose(const GEO_Point *points, int n, const GEO_Point &near, const GEO_Point &tie) {
  if (n < 2)
    return points[0];
  double d0 = GEO_Distance2Line(&points[0], &near), d1 = GEO_Distance2Line(&points[1], &near);
  if (std::fabs(d0 - d1) < kTol) {
    d0 = GEO_Distance2Line(&points[0], &tie);
    d1 = GEO_Distance2Line(&points[1], &tie);
  }
  return d1 < d0 ? points[1] : points[0];
}

// Classes that the join treats as a straight line along their chord, extended past both ends.
bool isChordClass(int k) {
  return k == WDRL_CLASS_LINE || k == WDRL_CLASS_BSPLINE || k == WDRL_CLASS_OVERHAUSER;
}

// Direction from start to end in plan; the length is dropped because the callers only extend the
// line.
void unitChord(const WendrelSegment &s, double *ux, double *uy) {
  GEO_Point a = plan(s.start), b = plan(s.end);
  double len = 0;
  GEO_InverseLine(&a, &b, ux, uy, &len);
}

// A pairing routine's first crossing as the join.
void joinFrom(const Crossings &x, GEO_Point *join, int *count) {
  if (x.count > 0) {
    *join = x.points[0];
    *count = x.count;
  }
}

// Joins a first segment taken as a straight line with a second of another class or the same. Each
// path writes join and count together, and a path that finds nothing leaves both alone.
void joinLineFirst(const WendrelSegment &f, const WendrelSegment &s, GEO_Point *join,
                   int *count) {
  GEO_Point fs = plan(f.start), fe = plan(f.end), ss = plan(s.start), se = plan(s.end);
  double ux = 0, uy = 0;
  unitChord(f, &ux, &uy);
  int k = s.segmentClass;
  if (isChordClass(k)) {
    double vx = 0, vy = 0, t1 = 0, t2 = 0;
    unitChord(s, &vx, &vy);
    GEO_Point x{};
    int parallel = 1;
    // The lines run through the first's end and the second's start, the two ends to be joined. The
    // crossing is accepted wherever it lies on them, since offset segments may have to be
    // lengthened or shortened to meet.
    GEO_ParametricXLine(&fe, &ux, &uy, &ss, &vx, &vy, &t1, &t2, &x, &parallel);
    if (!parallel) {
      *join = x;
      *count = 1;
      return;
    }
    double d2 = 0;
    int side = 0;
    // Parallel chords meet only when they lie on one line: side 0 says the second's start is on
    // the first's line, and the first's end then serves as the join. Otherwise the count stays 0.
    GEO_Distance2ToLine(&fs, &fe, &ss, &d2, &side);
    if (side == 0) {
      *join = fe;
      *count = 1;
    }
    return;
  }
  if (k == WDRL_CLASS_ARC) {
    if (s.value1 < kTol)
      return;
    GEO_Point points[2];
    // Tests the full circle, not just the stretch the arc covers, so that the arc can be extended
    // to the join. Two hits are settled by nearness to the second's start, then to the first's
    // start.
    int n = lineCircle(fs, ux, uy, plan(s.curvePoint), s.value1, points);
    if (n == 0)
      return;
    *join = choose(points, n, ss, fs);
    *count = 1;
    return;
  }
  // A spiral is not extended or cut back; its own start becomes the join.
  if (k == WDRL_CLASS_SPIRAL) {
    *join = ss;
    *count = 1;
    return;
  }
  if (k == WDRL_CLASS_PARABOLA) {
    Crossings x;
    double pi[2] = {s.curvePoint.x, s.curvePoint.y};
    GEO_LineXParabola(&fs, &fe, &ss, pi, &se, x.ta, x.tb, x.points, &x.count);
    joinFrom(x, join, count);
  }
}

// The intersection of two circles nearer the joint of the two arcs.
void joinArcArc(const WendrelSegment &f, const WendrelSegment &s, GEO_Point *join, int *count) {
  double r1 = f.value1, r2 = s.value1;
  if (r2 < kTol)
    return;
  GEO_Point c1 = plan(f.curvePoint), c2 = plan(s.curvePoint);
  double dx = c2.x - c1.x, dy = c2.y - c1.y;
  double d2 = dx * dx + dy * dy;
  // Circles about one centre have no single crossing, and d2 is a divisor below.
  if (d2 < 1e-8)
    return;
  double k = r2 * r2 - r1 * r1;
  // Sixteen times the squared area of the triangle with sides r1, r2 and the distance between the
  // centres. It is positive when the circles cross twice, about zero when they touch and negative
  // when they are apart or one is inside the other.
  double disc = 2 * (r1 * r1 + r2 * r2) * d2 - d2 * d2 - k * k;
  if (disc < -0.01)
    return;
  // Fraction of the way from c1 to c2 at which the line through both crossings passes. With both
  // radii 5 and centres (0,0) and (8,0), share is 0.5 and m is (4,0); disc is 2304, h is 48 / 128
  // = 0.375, and the crossings are (4,3) and (4,-3).
  double share = (1 - k / d2) / 2;
  GEO_Point m{c1.x + share * dx, c1.y + share * dy};
  // Within 0.01 of zero the circles are taken as touching, and m itself is the join.
  if (disc > 0.01) {
    double h = std::sqrt(disc) / (2 * d2);
    GEO_Point points[2] = {{m.x - h * dy, m.y + h * dx}, {m.x + h * dy, m.y - h * dx}};
    // The joint: midway between the first's end and the second's start.
    GEO_Point joint{(f.end.x + s.start.x) / 2, (f.end.y + s.start.y) / 2};
    double e0 = GEO_Distance2Line(&points[0], &joint), e1 = GEO_Distance2Line(&points[1], &joint);
    *join = e1 < e0 ? points[1] : points[0];
  } else {
    *join = m;
  }
  *count = 1;
}

// Dispatches on the second's class with the first as an arc. Line and arc partners are solved on
// the full circle; parabola and spline partners go through a pairing routine, whose first crossing
// joinFrom takes.
void joinArcFirst(const WendrelSegment &f, const WendrelSegment &s, GEO_Point *join,
                  int *count) {
  if (f.value1 < kTol)
    return;
  GEO_Point fs = plan(f.start), fe = plan(f.end), fc = plan(f.curvePoint);
  GEO_Point ss = plan(s.start), se = plan(s.end);
  Crossings x;
  switch (s.segmentClass) {
  case WDRL_CLASS_LINE: {
    double vx = 0, vy = 0;
    unitChord(s, &vx, &vy);
    GEO_Point points[2];
    // The line belongs to the second segment here, so the choice is mirrored: nearer the first's
    // end, then nearer the second's end.
    int n = lineCircle(ss, vx, vy, fc, f.value1, points);
    if (n == 0)
      return;
    *join = choose(points, n, fe, se);
    *count = 1;
    return;
  }
  case WDRL_CLASS_ARC:
    joinArcArc(f, s, join, count);
    return;
  case WDRL_CLASS_SPIRAL:
    *join = ss;
    *count = 1;
    return;
  case WDRL_CLASS_BSPLINE:
    // The routine reads the control array, so without four points it is not called and the count
    // stays 0.
    if (s.controlCount == 4)
      GEO_ArcXBspline(f.direction, &fs, &fc, &fe, &f.extents, s.control, x.tb, x.points,
                      &x.count);
    break;
  case WDRL_CLASS_PARABOLA: {
    double pi[2] = {s.curvePoint.x, s.curvePoint.y};
    GEO_ArcXParabola(f.direction, &f.value1, &fs, &fc, &fe, &ss, pi, &se, x.tb, x.points,
                     &x.count);
    break;
  }
  case WDRL_CLASS_OVERHAUSER:
    if (s.controlCount == 4)
      GEO_ArcXOverhauserSpline(f.direction, &fs, &fc, &fe, s.control, 0.0, 1.0, x.tb, x.points,
                               &x.count);
    break;
  default:
    break;
  }
  joinFrom(x, join, count);
}

// The line and arc routines take the parabola as their later argument, so the second segment goes
// in first for those. The swap does no harm because joinFrom uses only the points, not the
// parameters.
void joinParabolaFirst(const WendrelSegment &f, const WendrelSegment &s, GEO_Point *join,
                       int *count) {
  GEO_Point fs = plan(f.start), fe = plan(f.end);
  GEO_Point ss = plan(s.start), se = plan(s.end), sc = plan(s.curvePoint);
  double fpi[2] = {f.curvePoint.x, f.curvePoint.y};
  double spi[2] = {s.curvePoint.x, s.curvePoint.y};
  Crossings x;
  switch (s.segmentClass) {
  case WDRL_CLASS_LINE:
    GEO_LineXParabola(&ss, &se, &fs, fpi, &fe, x.ta, x.tb, x.points, &x.count);
    break;
  case WDRL_CLASS_ARC:
    GEO_ArcXParabola(s.direction, &s.value1, &ss, &sc, &se, &fs, fpi, &fe, x.tb, x.points,
                     &x.count);
    break;
  case WDRL_CLASS_PARABOLA:
    GEO_ParabolaXParabola(&fs, fpi, &fe, &ss, spi, &se, x.ta, x.tb, x.points, &x.count);
    break;
  case WDRL_CLASS_OVERHAUSER:
    if (s.controlCount == 4)
      GEO_ParabolaXOverhauserSpline(&fs, fpi, &fe, s.control, 0.0, 1.0, x.ta, x.tb, x.points,
                                    &x.count);
    break;
  default:
    break;
  }
  joinFrom(x, join, count);
}

} // namespace

// Finds where two consecutive segments should meet after each was offset on its own. count, when
// given, is always set, to 0 if there is no join or a segment is null; join is written only when
// there is one, so read the count first.
void wdrl_JoinPoint(const WendrelSegment *first, const WendrelSegment *second, GEO_Point *join,
                    int *count) {
  int n = 0;
  GEO_Point j{};
  if (first && second) {
    const WendrelSegment &f = *first, &s = *second;
    GEO_Point fe = plan(f.end), ss = plan(s.start);
    // Ends that already meet are settled before the class matters. Intersecting nearly parallel
    // neighbours instead could move the join far from where they touch.
    if (GEO_DistanceLine(&fe, &ss) < kTol) {
      j = ss;
      n = 1;
    } else {
      switch (f.segmentClass) {
      case WDRL_CLASS_LINE:
      case WDRL_CLASS_BSPLINE:
      case WDRL_CLASS_OVERHAUSER:
        joinLineFirst(f, s, &j, &n);
        break;
      case WDRL_CLASS_ARC:
        joinArcFirst(f, s, &j, &n);
        break;
      // A spiral keeps its own end, as a spiral in second place keeps its start.
      case WDRL_CLASS_SPIRAL:
        j = fe;
        n = 1;
        break;
      case WDRL_CLASS_PARABOLA:
        joinParabolaFirst(f, s, &j, &n);
        break;
      default:
        break;
      }
    }
  }
  if (count)
    *count = n;
  if (join && n > 0)
    *join = j;
}

extern "C" {

// The arrays t1, t2 and points may each be null, but those given must hold
// WDRL_MAX_SEGMENT_CROSSINGS entries. count is required: without it nothing is computed. Entry i
// of each array describes the same crossing.
void WDRL_SegmentXSegmentWendrel(const WendrelSegment *first, const WendrelSegment *second,
                                 double *t1, double *t2, GEO_Point *points, int *count) {
  if (count)
    *count = 0;
  if (!first || !second || !count)
    return;
  // Segments whose extents are apart cannot cross, which spares the pairing routine. The extents
  // in both records must therefore be current.
  if (GEO_RectOutRect(&first->extents, &second->extents))
    return;
  int k1 = crossingClass(*first), k2 = crossingClass(*second);
  if (k1 < WDRL_CLASS_LINE || k1 > WDRL_CLASS_OVERHAUSER || k2 < WDRL_CLASS_LINE ||
      k2 > WDRL_CLASS_OVERHAUSER)
    return;
  Crossings x;
  // crossPair wants the lower class first, so the records may go in exchanged. Its ta and tb then
  // belong to the second and the first, and the two pointers below turn them back to the caller's
  // order.
  const bool swapped = k1 > k2;
  if (swapped)
    crossPair(*second, k2, *first, k1, x);
  else
    crossPair(*first, k1, *second, k2, x);
  const double *onFirst = swapped ? x.tb : x.ta;
  const double *onSecond = swapped ? x.ta : x.tb;
  for (int i = 0; i < x.count; ++i) {
    double a = onFirst[i], b = onSecond[i];
    // The arc pairings leave the arc's parameter unset, so it is derived from the crossing point;
    // with two arcs both are.
    if (k1 == WDRL_CLASS_ARC)
      a = arcParameter(*first, x.points[i]);
    if (k2 == WDRL_CLASS_ARC)
      b = arcParameter(*second, x.points[i]);
    if (t1)
      t1[i] = a;
    if (t2)
      t2[i] = b;
    if (points)
      points[i] = x.points[i];
  }
  *count = x.count;
}

} // extern "C"
