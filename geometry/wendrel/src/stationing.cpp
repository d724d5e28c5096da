// Stations and parameters along one segment, points on segments, tangents, the PI of a run of
// segments and the departure direction at a node.
#include <algorithm>
#include <cmath>

#include "segment_geometry.h"

namespace {

// Smallest length, distance or degree of curve treated as non-zero here; anything below it yields
// a start value or zero, or is kept out of a division.
constexpr double kTol = 0.0001;
constexpr double kDegPerRad = 57.29577951308232;
constexpr double kRadPerDeg = 0.017453292519943295;

// The definition is stored times 100, so 10000 means 100. A value of zero or less makes the
// station functions below measure along the curve itself instead of along chords.
double definitionOf(const WendrelSegment &s) { return s.curveDefinition * 0.01; }

GEO_Point plan(const GEO_Point3d &p) { return GEO_Point{p.x, p.y}; }

// One point of the spiral of a record at fraction f, and its tangent point.
GEO_Point spiralPoint(const WendrelSegment &s, double f, GEO_Point *tangentPoint) {
  GEO_Point start = plan(s.start), pi = plan(s.curvePoint), end = plan(s.end);
  // p begins as the start point, so that is what comes back when the call writes no point; count
  // is not looked at.
  GEO_Point p{start.x, start.y}, tp{};
  int count = 0;
  GEO_PointsOnSpiral(1, definitionOf(s), &start, &pi, &end, &s.value1, &s.value2, &s.length, &f,
                     &tp, &p, &count);
  if (tangentPoint)
    *tangentPoint = tp;
  return p;
}

// Degree of curve of an arc record under a chord definition.
double chordDegree(const WendrelSegment &s) {
  return GEO_DegreeOfCurve(definitionOf(s), &s.value1);
}

void normaliseIfLong(double *dx, double *dy) {
  // The squared length is compared, so 1e-8 stands for a length of 0.0001. A shorter vector is
  // left as it is, which keeps a zero slope from dividing by zero; (3, 4) becomes (0.6, 0.8).
  double l2 = *dx * *dx + *dy * *dy;
  if (l2 > 1e-8) {
    double l = std::sqrt(l2);
    *dx /= l;
    *dy /= l;
  }
}

// Start tangent direction of a record (towards its inside for curves that have a PI).
void startDirection(const WendrelSegment &s, double *dx, double *dy) {
  switch (s.segmentClass) {
  // curvePoint is the centre here. The result is the radius from centre to start, turned a quarter
  // turn counterclockwise: start (5, 0) about (0, 0) gives (0, 5). The arc's direction is ignored,
  // because the PI needs only the line of the tangent, not which way it points.
  case WDRL_CLASS_ARC:
    *dx = s.curvePoint.y - s.start.y;
    *dy = s.start.x - s.curvePoint.x;
    break;
  case WDRL_CLASS_SPIRAL:
  case WDRL_CLASS_PARABOLA:
    *dx = s.curvePoint.x - s.start.x;
    *dy = s.curvePoint.y - s.start.y;
    break;
  // Any other class, splines included, uses its chord from start to end.
  default:
    *dx = s.end.x - s.start.x;
    *dy = s.end.y - s.start.y;
    break;
  }
}

// Counterpart of startDirection at the other end, looking back along the record, so that for
// spirals and parabolas both vectors point at the PI.
void endDirection(const WendrelSegment &s, double *dx, double *dy) {
  switch (s.segmentClass) {
  case WDRL_CLASS_ARC:
    *dx = s.curvePoint.y - s.end.y;
    *dy = s.end.x - s.curvePoint.x;
    break;
  case WDRL_CLASS_SPIRAL:
  case WDRL_CLASS_PARABOLA:
    *dx = s.curvePoint.x - s.end.x;
    *dy = s.curvePoint.y - s.end.y;
    break;
  default:
    *dx = s.start.x - s.end.x;
    *dy = s.start.y - s.end.y;
    break;
  }
}

// Azimuth of the tangent of a curved segment at parameter u (classes 4 to 7).
bool curveAzimuth(const Wendrel *w, const WendrelNode *node, const WendrelSegment &s, double u,
                  double *azimuth) {
  // Lines and arcs end in the default case and fail, since wdrl_DepartureAtNode works those out
  // itself. The splines need the node as well as the record, because their control points are read
  // from the polyline; without them the result is false and azimuth is untouched.
  double dx = 0, dy = 0;
  GEO_Point3d ctrl[4];
  switch (s.segmentClass) {
  case WDRL_CLASS_SPIRAL: {
    GEO_Point tp;
    GEO_Point p = spiralPoint(s, u, &tp);
    *azimuth = GEO_AzimuthPolar(&p, &tp);
    return true;
  }
  case WDRL_CLASS_BSPLINE:
    if (!wdrl_BsplineControlPoints(w, node, ctrl))
      return false;
    GEO_SlopeOfBspline(ctrl, &u, &dx, &dy);
    break;
  case WDRL_CLASS_PARABOLA: {
    GEO_Point a = plan(s.start), b = plan(s.end);
    double pi[2] = {s.curvePoint.x, s.curvePoint.y};
    GEO_SlopeOfParabola(&a, pi, &b, &u, &dx, &dy);
    break;
  }
  case WDRL_CLASS_OVERHAUSER: {
    if (!wdrl_OverhauserControlPoints(w, node, ctrl))
      return false;
    GEO_OverhauserCoefs coefs;
    GEO_ParametersOfOverhauserSpline(ctrl, &coefs);
    GEO_SlopeOfOverhauserSpline(&coefs, u, &dx, &dy);
    break;
  }
  default:
    return false;
  }
  *azimuth = GEO_AzimuthVectorLine(&dx, &dy);
  return true;
}

} // namespace

// Direction of travel on the segment that starts at node. Spirals, splines and parabolas use t; an
// arc works from *point, which must already lie on it, and a spiral overwrites *point with its own
// point at t. Where nothing can be computed, as at the last node or for a spline without control
// points, the result stays (0, 1).
void wdrl_SegmentTangent(const Wendrel *w, const WendrelNode *node, double t, GEO_Point *point,
                         double *tx, double *ty) {
  double x = 0, y = 1;
  if (w && node && node->next) {
    const WendrelNode *next = node->next;
    GEO_Point a = plan(node->point), b = plan(next->point);
    switch (wdrl_Class(node)) {
    case WDRL_CLASS_LINE: {
      double len = 0;
      GEO_InverseLine(&a, &b, &x, &y, &len);
      const WendrelNode *prev = node->prev;
      // The mean is taken only when the point sits on the node itself and the incoming segment is
      // a line too; one of zero length has no direction to average. The first node is left out
      // even when the polyline is closed.
      if (prev && node != w->first && node != w->last && point &&
          GEO_DuplicatePoint(point, &a) && wdrl_Class(prev) == WDRL_CLASS_LINE &&
          !WDRL_ZeroSegmentWendrel(w, prev)) {
        // At an interior corner of two lines: the mean direction of both.
        GEO_Point p = plan(prev->point), corner{};
        // Both lines are shifted by 100, and the vector from the node to their meeting point
        // halves the corner. A quarter turn counterclockwise makes it the travel direction: for a
        // line east followed by a line north, a meeting point 100 east and 100 south gives (0.707,
        // -0.707), which becomes (0.707, 0.707). Without a meeting point this segment's own
        // direction stays.
        double offset = 100;
        int found = 0;
        GEO_CornerOffsetLine(&p, &a, &b, &offset, &offset, &corner, &found);
        if (found) {
          double ux = 0, uy = 0, l = 0;
          GEO_InverseLine(&a, &corner, &ux, &uy, &l);
          x = -uy;
          y = ux;
        }
      }
      break;
    }
    case WDRL_CLASS_ARC:
      if (node->curve && point) {
        GEO_Point c = plan(node->curve->point);
        double ux = 0, uy = 0, l = 0;
        GEO_InverseLine(point, &c, &ux, &uy, &l);
        // Turns the vector from the point to the centre by a quarter turn, to the side set by the
        // direction. At (5, 0) about (0, 0) that vector is (-1, 0); direction -1 gives (0, 1),
        // counterclockwise travel, and 1 gives (0, -1).
        int s = wdrl_Direction(node);
        x = -s * uy;
        y = s * ux;
      }
      break;
    case WDRL_CLASS_SPIRAL: {
      WendrelSegment s;
      WDRL_GetSegmentWendrel(w, node, &s);
      GEO_Point tp;
      GEO_Point p = spiralPoint(s, t, &tp);
      if (point)
        *point = p;
      double l = 0;
      GEO_InverseLine(&p, &tp, &x, &y, &l);
      break;
    }
    case WDRL_CLASS_BSPLINE: {
      GEO_Point3d ctrl[4];
      if (wdrl_BsplineControlPoints(w, node, ctrl)) {
        GEO_SlopeOfBspline(ctrl, &t, &x, &y);
        normaliseIfLong(&x, &y);
      }
      break;
    }
    case WDRL_CLASS_PARABOLA:
      if (node->curve) {
        double pi[2] = {node->curve->point.x, node->curve->point.y};
        GEO_SlopeOfParabola(&a, pi, &b, &t, &x, &y);
        normaliseIfLong(&x, &y);
      }
      break;
    case WDRL_CLASS_OVERHAUSER: {
      GEO_Point3d ctrl[4];
      if (wdrl_OverhauserControlPoints(w, node, ctrl)) {
        GEO_OverhauserCoefs coefs;
        GEO_ParametersOfOverhauserSpline(ctrl, &coefs);
        GEO_SlopeOfOverhauserSpline(&coefs, t, &x, &y);
        normaliseIfLong(&x, &y);
      }
      break;
    }
    default:
      break;
    }
  }
  if (tx)
    *tx = x;
  if (ty)
    *ty = y;
}

int wdrl_DepartureAtNode(const Wendrel *w, const WendrelNode *node, int way, double *azimuth,
                         double *curvature, double *length) {
  if (!w || !node)
    return 0;
  const bool back = way < 0;
  const WendrelNode *seg = nullptr;
  // A segment belongs to the node it starts from, so going back begins at the previous node. The
  // last node starts no segment, so reaching it on the way forward means there is nothing to
  // depart on.
  if (back) {
    seg = node->prev;
    while (seg && WDRL_ZeroSegmentWendrel(w, seg))
      seg = seg->prev;
  } else {
    seg = node;
    while (seg && seg != w->last && WDRL_ZeroSegmentWendrel(w, seg))
      seg = seg->next;
    if (seg == w->last)
      seg = nullptr;
  }
  if (!seg || !seg->next)
    return 0;
  double len = wdrl_SegmentLength(w, seg);
  // Written before the length test, so the caller gets the length even when the segment is too
  // short for a direction and the result is 0. Azimuth and curvature are written only on success.
  if (length)
    *length = len;
  if (len < kTol)
    return 0;

  WendrelSegment s;
  WDRL_GetSegmentWendrel(w, seg, &s);
  double az = 0, curv = 0;
  switch (s.segmentClass) {
  case WDRL_CLASS_LINE: {
    GEO_Point a = plan(s.start), b = plan(s.end);
    az = back ? GEO_AzimuthPolar(&b, &a) : GEO_AzimuthPolar(&a, &b);
    break;
  }
  case WDRL_CLASS_ARC: {
    // Walking an arc backwards swaps its ends and reverses its turn. From (5, 0) about (0, 0) the
    // centre lies at azimuth 270, so the tangent is 180 for a clockwise arc and 360, brought to 0,
    // for a counterclockwise one.
    int dir = back ? -s.direction : s.direction;
    GEO_Point c = plan(s.curvePoint);
    GEO_Point p1 = plan(back ? s.end : s.start), p2 = plan(back ? s.start : s.end);
    az = GEO_AzimuthPolar(&p1, &c) - 90.0 * dir;
    double a2 = GEO_AzimuthPolar(&p2, &c) - 90.0 * dir;
    GEO_ThreesixtyAngle(&az);
    GEO_ThreesixtyAngle(&a2);
    // Curvature is the turn in degrees over the length, signed by the direction: a quarter circle
    // of radius 10 turns 90 degrees in 15.708, about 5.73 per unit. The floor keeps the divisor
    // away from zero.
    double arcLength = std::max(s.length, kTol);
    curv = GEO_AngleBetweenAzimuths(dir, &az, &a2) * dir / arcLength;
    break;
  }
  case WDRL_CLASS_SPIRAL:
  case WDRL_CLASS_BSPLINE:
  case WDRL_CLASS_PARABOLA:
  case WDRL_CLASS_OVERHAUSER: {
    // Curvature comes from the azimuths at the departure end and 0.0002 further in. For a length
    // of 50 the parameters are 0 and 0.000004 going forward, 1 and 0.999996 going back. The clamp
    // keeps the second one on a segment shorter than 0.0002.
    double a = back ? len : 0.0;
    double b = std::clamp(back ? len - 0.0002 : 0.0002, 0.0, len);
    double offset = back ? 180.0 : 0.0;
    double azA = 0, azB = 0;
    if (!curveAzimuth(w, seg, s, a / len, &azA) || !curveAzimuth(w, seg, s, b / len, &azB))
      return 0;
    azA += offset;
    azB += offset;
    GEO_ThreesixtyAngle(&azA);
    GEO_ThreesixtyAngle(&azB);
    az = azA;
    curv = GEO_AngleBetweenAzimuths(0, &azA, &azB) / 0.0002;
    break;
  }
  default:
    return 0;
  }
  if (azimuth)
    *azimuth = az;
  if (curvature)
    *curvature = curv;
  return 1;
}

extern "C" {

double WDRL_StationOnSegmentWendrel(const WendrelSegment *segment, const double *t) {
  if (!segment || !t)
    return 0;
  const WendrelSegment &s = *segment;
  const double d = wdrl_RecordLength(&s) * *t;
  // The negated comparison also sends a NaN distance to the start station, along with negative and
  // tiny ones.
  if (!(d >= kTol))
    return s.startStation;
  const double def = definitionOf(s);
  if (def > 0 && s.segmentClass == WDRL_CLASS_ARC) {
    // Each angle of one degree of curve adds one definition to the station. With a definition of
    // 100, a radius of 100 and a degree of 60, an arc distance of 104.72 is 60 degrees and adds
    // 100. WDRL_TOnSegmentWendrel undoes this formula, so the two must change together.
    double degree = chordDegree(s);
    if (degree >= kTol)
      return s.startStation + (d / s.value1) * kDegPerRad * def / degree;
    return s.startStation + d;
  }
  if (def > 0 && s.segmentClass == WDRL_CLASS_SPIRAL) {
    // Chord walk: ten chords over the spiral, the last one cut at the distance.
    const double length = s.length;
    if (length < kTol)
      return s.startStation;
    const double step = 0.1 * length;
    double along = 0, station = s.startStation;
    GEO_Point previous = plan(s.start);
    for (int i = 1; i <= 10; ++i) {
      along += step;
      GEO_Point p = spiralPoint(s, along / length, nullptr);
      double chord = GEO_DistanceLine(&previous, &p);
      station += chord;
      // For a length of 50 each step is 5. At distance 12 the third chord ends at 15, so three
      // fifths of that chord are taken off again.
      if (along > d)
        return station - (along - d) * chord / step;
      previous = p;
    }
    return station;
  }
  return s.startStation + d;
}

double WDRL_TOnSegmentWendrel(const WendrelSegment *segment, const double *station) {
  if (!segment || !station)
    return 0;
  const WendrelSegment &s = *segment;
  const double length = wdrl_RecordLength(&s);
  double d = *station - s.startStation;
  const double def = definitionOf(s);
  if (def > 0 && s.segmentClass == WDRL_CLASS_ARC) {
    double degree = chordDegree(s);
    // With a definition of 100, a radius of 100 and a degree of 60, 100 stations are 60 degrees,
    // an arc distance of 104.72.
    if (degree >= kTol)
      d = s.value1 * ((*station - s.startStation) * degree / def) * kRadPerDeg;
  } else if (def > 0 && s.segmentClass == WDRL_CLASS_SPIRAL) {
    const double spiral = s.length;
    if (spiral < kTol) {
      d = 0;
    } else {
      const double step = 0.1 * spiral;
      double along = 0, st = s.startStation;
      GEO_Point previous = plan(s.start);
      bool passed = false;
      // Walks the same ten chords as the forward function, adding chords to the station and steps
      // to the curve distance. Once the station is passed, the overshoot is turned back into curve
      // distance by the ratio of step to chord.
      for (int i = 1; i <= 10 && !passed; ++i) {
        along += step;
        GEO_Point p = spiralPoint(s, along / spiral, nullptr);
        double chord = GEO_DistanceLine(&previous, &p);
        st += chord;
        if (st > *station) {
          d = along - (st - *station) * step / chord;
          passed = true;
        }
        previous = p;
      }
      // A station beyond the tenth chord is held at the end of the spiral, so the parameter stops
      // at about 1.
      if (!passed)
        d = along;
    }
  }
  // Stations at or before the start give 0, and the length test guards the division. Nothing
  // limits the upper end: on a line of length 20 from station 100, station 130 gives 1.5.
  if (!(d >= kTol) || length < kTol)
    return 0;
  return d / length;
}

void WDRL_PointsOnSegmentWendrel(const WendrelSegment *segment, int n, const double *t,
                                 GEO_Point *points, int *count) {
  if (count)
    *count = 0;
  // The count is already 0 here and stays so for an unknown class or a spline record without its
  // four control points; callers take that as failure. points must have room for n.
  if (!segment || !points || !count || n < 1)
    return;
  const WendrelSegment &s = *segment;
  const double tt = t ? *t : 0.0;
  GEO_Point start = plan(s.start), end = plan(s.end), curve = plan(s.curvePoint);
  switch (s.segmentClass) {
  case WDRL_CLASS_LINE:
    // A single point is handled apart because i / (n - 1) would divide by zero. Five points lie at
    // 0, 0.25, 0.5, 0.75 and 1, and t is then ignored.
    if (n == 1) {
      GEO_PointOnLine(&start, &end, &tt, &points[0]);
    } else {
      for (int i = 0; i < n; ++i) {
        double u = static_cast<double>(i) / (n - 1);
        GEO_PointOnLine(&start, &end, &u, &points[i]);
      }
    }
    *count = n;
    break;
  case WDRL_CLASS_ARC:
    GEO_PointsOnArc(n, &start, &curve, &end, s.direction, &s.value1, &s.length, &tt, points,
                    count);
    break;
  case WDRL_CLASS_SPIRAL: {
    GEO_Point tangentPoint;
    GEO_PointsOnSpiral(n, definitionOf(s), &start, &curve, &end, &s.value1, &s.value2,
                       &s.length, &tt, &tangentPoint, points, count);
    break;
  }
  case WDRL_CLASS_BSPLINE:
    if (s.controlCount == 4)
      GEO_PointsOnBspline(n, s.control, &tt, points, count);
    break;
  case WDRL_CLASS_PARABOLA: {
    double pi[2] = {s.curvePoint.x, s.curvePoint.y};
    GEO_PointsOnParabola(n, &start, pi, &end, &tt, points, count);
    break;
  }
  case WDRL_CLASS_OVERHAUSER:
    if (s.controlCount == 4) {
      if (n == 1)
        GEO_PointsOnOverhauserSpline(s.control, n, tt, tt, points, count);
      else
        GEO_PointsOnOverhauserSpline(s.control, n, 0.0, 1.0, points, count);
    }
    break;
  default:
    break;
  }
}

int WDRL_PointOnWendrel(const Wendrel *w, const WendrelNode *node, const double *t,
                        GEO_Point3d *point, double *tx, double *ty) {
  if (!w || !node)
    return 0;
  double tt = t ? *t : 0.0;
  const WendrelNode *seg = nullptr;
  if (node != w->last && node->next) {
    // tt is replaced together with the segment, so from here on it belongs to seg and not to node.
    // The cast only satisfies the helper's signature.
    seg = wdrl_NonZeroSegment(w, const_cast<WendrelNode *>(node), tt, &tt);
  } else {
    // At the last node: the end of the nearest real segment before it.
    tt = 1;
    for (const WendrelNode *n = node->prev; n && !seg; n = n->prev)
      if (!WDRL_ZeroSegmentWendrel(w, n))
        seg = n;
  }
  if (!seg)
    return 0;
  WendrelSegment s;
  WDRL_GetSegmentWendrel(w, seg, &s);
  GEO_Point p{};
  int count = 0;
  WDRL_PointsOnSegmentWendrel(&s, 1, &tt, &p, &count);
  if (count < 1)
    return 0;
  // The elevation runs between the two end elevations at tt, for curved classes as well.
  double z = GEO_ElevationOnLine(&s.start, &s.end, &tt);
  double x = 0, y = 1;
  wdrl_SegmentTangent(w, seg, tt, &p, &x, &y);
  if (point)
    *point = GEO_Point3d{p.x, p.y, z};
  if (tx)
    *tx = x;
  if (ty)
    *ty = y;
  return 1;
}

void WDRL_PiOnWendrel(const Wendrel *w, const WendrelNode *start, const WendrelNode *end,
                      GEO_Point *pi, int *error) {
  // Failure is set first, so each early return below reports 1 and leaves pi untouched.
  if (error)
    *error = 1;
  if (!w || !start || !end || !end->prev)
    return;
  WendrelSegment first, last;
  WDRL_GetSegmentWendrel(w, start, &first);
  WDRL_GetSegmentWendrel(w, end->prev, &last);
  double dx1 = 0, dy1 = 0, dx2 = 0, dy2 = 0;
  startDirection(first, &dx1, &dy1);
  endDirection(last, &dx2, &dy2);
  GEO_Point a = plan(first.start), b = plan(last.end), x{};
  double t1 = 0, t2 = 0;
  int parallel = 1;
  GEO_ParametricXLine(&a, &dx1, &dy1, &b, &dx2, &dy2, &t1, &t2, &x, &parallel);
  if (parallel)
    return;
  double d2 = 0;
  int side = 0;
  GEO_Distance2ToLine(&a, &b, &x, &d2, &side);
  // The PI must lie across the chord from the side the run turns to: from (0, 0) heading north,
  // clockwise about (10, 0) to (10, 10), it is (0, 10), left of the chord. When the first segment
  // has direction 0, only the test for a point on the chord remains.
  if (side == 0 || side == first.direction)
    return;
  if (pi)
    *pi = x;
  if (error)
    *error = 0;
}

} // extern "C"
