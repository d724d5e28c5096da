// Locating points and stations on a polyline: station and offset of a point, the point at a
// station or at an x, the nearest end, node or segment, and node positions.
#include <cmath>

#include "segment_geometry.h"

namespace {

constexpr double kTol = 0.0001;

GEO_Point plan(const GEO_Point3d &p) { return GEO_Point{p.x, p.y}; }
double definitionOf(const WendrelSegment &s) { return s.curveDefinition * 0.01; }

// Search window of the given half width around a point, compared with node extents to skip
// segments that are too far away.
GEO_Rect square(const GEO_Point &centre, double half) {
  GEO_Rect r;
  GEO_FormRect(&centre, &half, &half, &r);
  return r;
}

// The projection of a point onto one segment.
struct Projection {
  double t = 0;
  GEO_Point foot{};
  int where = 1;         // -1 before the start, 0 within, +1 beyond the end
  double tx = 0, ty = 0; // tangent at the foot
  int side = 0;
};

// Turns a tangent into the two points GEO_SideOfLine needs. The tangent's length does not matter,
// only its direction.
int sideAlong(const GEO_Point &from, double dx, double dy, const GEO_Point &p) {
  GEO_Point to{from.x + dx, from.y + dy};
  return GEO_SideOfLine(&from, &to, &p);
}

// Projects p onto the segment by class and gathers parameter, foot, tangent and side in one form.
// The tangent is not of unit length. A spline whose control points cannot be had returns the
// defaults, whose position code 1 keeps it from passing as a foot within the segment.
Projection project(const Wendrel *w, const WendrelNode *node, const WendrelSegment &s,
                   const GEO_Point &p) {
  Projection r;
  GEO_Point start = plan(s.start), end = plan(s.end), curve = plan(s.curvePoint);
  GEO_Point3d ctrl[4];
  switch (s.segmentClass) {
  case WDRL_CLASS_LINE:
    GEO_PointOntoLine(&start, &end, &p, &r.t, &r.foot, &r.where);
    r.tx = end.x - start.x;
    r.ty = end.y - start.y;
    r.side = GEO_SideOfLine(&start, &end, &p);
    break;
  case WDRL_CLASS_ARC: {
    int dir = s.direction;
    GEO_PointOntoArc(dir, &s.value1, &start, &curve, &end, &s.length, &p, &r.t, &r.foot,
                     &r.where);
    // The tangent is the radius turned by a right angle in the direction of travel: with direction
    // 1, centre (0,0) and foot (10,0) it is (0,-10), which is clockwise.
    r.tx = dir * (r.foot.y - curve.y);
    r.ty = dir * (curve.x - r.foot.x);
    // The centre lies to the right of clockwise travel, so a point inside the circle is on side 1
    // for direction 1 and on side -1 for the other. A point on the circle counts as inside.
    bool inside = GEO_Distance2Line(&p, &curve) <= s.value1 * s.value1;
    r.side = inside ? dir : -dir;
    break;
  }
  case WDRL_CLASS_SPIRAL: {
    GEO_Point tp{};
    GEO_PointOntoSpiral(definitionOf(s), &start, &curve, &end, &s.value1, &s.value2, &s.length,
                        &p, &r.t, &r.foot, &tp, &r.where);
    // The routine gives a second point on the tangent, so the difference from the foot is the
    // direction.
    r.tx = tp.x - r.foot.x;
    r.ty = tp.y - r.foot.y;
    r.side = GEO_SideOfLine(&r.foot, &tp, &p);
    break;
  }
  case WDRL_CLASS_BSPLINE:
    if (!wdrl_BsplineControlPoints(w, node, ctrl))
      break;
    GEO_PointOntoBspline(ctrl, &p, &r.t, &r.foot, &r.where);
    GEO_SlopeOfBspline(ctrl, &r.t, &r.tx, &r.ty);
    r.side = sideAlong(r.foot, r.tx, r.ty, p);
    break;
  case WDRL_CLASS_PARABOLA: {
    double pi[2] = {s.curvePoint.x, s.curvePoint.y};
    GEO_PointOntoParabola(&start, pi, &end, &p, &r.t, &r.foot, &r.where);
    GEO_SlopeOfParabola(&start, pi, &end, &r.t, &r.tx, &r.ty);
    r.side = sideAlong(r.foot, r.tx, r.ty, p);
    break;
  }
  case WDRL_CLASS_OVERHAUSER: {
    if (!wdrl_OverhauserControlPoints(w, node, ctrl))
      break;
    GEO_PointOntoOverhauserSpline(ctrl, &p, &r.t, &r.foot, &r.where);
    GEO_OverhauserCoefs coefs;
    GEO_ParametersOfOverhauserSpline(ctrl, &coefs);
    GEO_SlopeOfOverhauserSpline(&coefs, r.t, &r.tx, &r.ty);
    r.side = sideAlong(r.foot, r.tx, r.ty, p);
    break;
  }
  default:
    break;
  }
  return r;
}

// A vertical line record at x over the segment's extents in y.
WendrelSegment verticalLine(double x, const GEO_Rect &extents) {
  WendrelSegment v{};
  v.segmentClass = WDRL_CLASS_LINE;
  v.visible = 1;
  v.curveId = -1;
  v.start = GEO_Point3d{x, extents.ymin, WDRL_NO_ELEVATION};
  v.end = GEO_Point3d{x, extents.ymax, WDRL_NO_ELEVATION};
  v.length = extents.ymax - extents.ymin;
  // Widened by the tolerance in x because the crossing routine compares extents first, and a box
  // without width is a poor partner for that test.
  v.extents = GEO_Rect{x - kTol, extents.ymin, x + kTol, extents.ymax};
  return v;
}

// Hits of a profile segment at x; returns their number (at most WDRL_MAX_SEGMENT_CROSSINGS).
int hitsAtX(const WendrelNode *node, const WendrelSegment &s, const GEO_Point &p,
            GEO_Point *hits) {
  const double x = p.x;
  switch (s.segmentClass) {
  case WDRL_CLASS_LINE: {
    double dx = s.end.x - s.start.x;
    hits[0].x = x;
    // Plain interpolation in x, which would divide by about zero on a vertical segment; the
    // branches below deal with that.
    if (std::fabs(dx) > kTol) {
      hits[0].y = s.start.y + (s.end.y - s.start.y) * (x - s.start.x) / dx;
    } else if (p.y > node->extents.ymin && p.y < node->extents.ymax) {
      // A vertical segment has every y of its extent at this x, so the point's own y is the
      // nearest hit; outside the extent it is the nearer end's.
      hits[0].y = p.y;
    } else {
      double ds = std::fabs(s.start.y - p.y), de = std::fabs(s.end.y - p.y);
      hits[0].y = ds < de ? s.start.y : s.end.y;
    }
    return 1;
  }
  case WDRL_CLASS_PARABOLA: {
    double a[2] = {s.start.x, s.start.y}, pvi[2] = {s.curvePoint.x, s.curvePoint.y};
    double e[2] = {s.end.x, s.end.y}, out[2] = {0, 0};
    int found = 0;
    GEO_PointOnVerticalParabola(a, pvi, e, &x, out, &found);
    if (!found)
      return 0;
    hits[0] = GEO_Point{out[0], out[1]};
    return 1;
  }
  default: {
    // The remaining classes are crossed with a vertical line through x that is as tall as the
    // segment, which may give several hits.
    WendrelSegment v = verticalLine(x, node->extents);
    double t1[WDRL_MAX_SEGMENT_CROSSINGS], t2[WDRL_MAX_SEGMENT_CROSSINGS];
    int count = 0;
    WDRL_SegmentXSegmentWendrel(&s, &v, t1, t2, hits, &count);
    return count;
  }
  }
}

} // namespace

extern "C" {

// Finds the hit at the point's x that is nearest to it in y. The result is 1 when there is a hit,
// and exact is 1 when it lies within the tolerance. An x outside the polyline's extents returns 0
// with a null node and a hit of (0,0).
int WDRL_LocateXWendrel(const Wendrel *w, const GEO_Point *point, WendrelNode **node,
                        GEO_Point *hit, int *exact) {
  WendrelNode *bestNode = nullptr;
  GEO_Point bestHit{0, 0};
  int isExact = 0;
  int result = 0;
  if (w && point && w->first && point->x >= w->extents.xmin && point->x <= w->extents.xmax) {
    if (w->first == w->last) {
      bestNode = w->first;
      bestHit = plan(w->first->point);
      isExact = GEO_DuplicatePoint(point, &bestHit) ? 1 : 0;
      result = 1;
    } else {
      // Also the limit of the search: a hit 1e7 or more away in y is not taken.
      double best = 1e7;
      for (WendrelNode *n = w->first; n && n != w->last && !isExact; n = n->next) {
        if (point->x < n->extents.xmin || point->x > n->extents.xmax ||
            WDRL_ZeroSegmentWendrel(w, n))
          continue;
        WendrelSegment s;
        WDRL_GetSegmentWendrel(w, n, &s);
        GEO_Point hits[WDRL_MAX_SEGMENT_CROSSINGS];
        int count = hitsAtX(n, s, *point, hits);
        for (int i = 0; i < count; ++i) {
          double delta = std::fabs(hits[i].y - point->y);
          if (delta < best) {
            best = delta;
            bestNode = n;
            bestHit = hits[i];
            result = 1;
            if (delta < kTol) {
              // Ends the outer loop as well, since its condition tests this flag.
              isExact = 1;
              break;
            }
          }
        }
      }
    }
  }
  if (node)
    *node = bestNode;
  if (hit)
    *hit = bestHit;
  if (exact)
    *exact = isExact;
  return result;
}

// Goes from a station to its segment, from there to the parameter, and from that to point and
// tangent. node is set last, so after a failure it is null even if t has been written.
int WDRL_LocateStationWendrel(Wendrel *w, const double *station, WendrelNode **node, double *t,
                              GEO_Point3d *point, double *nx, double *ny) {
  if (node)
    *node = nullptr;
  if (t)
    *t = 0;
  if (!w || !station)
    return 0;
  WendrelNode *found = nullptr;
  if (!WDRL_FindStationWendrel(w, station, &found) || !found)
    return 0;
  WendrelSegment s;
  WDRL_GetSegmentWendrel(w, found, &s);
  double tt = WDRL_TOnSegmentWendrel(&s, station);
  if (t)
    *t = tt;
  double tx = 0, ty = 1;
  if (!WDRL_PointOnWendrel(w, found, &tt, point, &tx, &ty))
    return 0;
  // The normal is the tangent turned a right angle clockwise, so it points to the right of travel:
  // tangent (0,1) gives normal (1,0).
  if (nx)
    *nx = ty;
  if (ny)
    *ny = -tx;
  if (node)
    *node = found;
  return 1;
}

// Finds the nearest foot of a perpendicular, or the nearest inner corner the point lies outside
// of. A point beyond either end of the polyline may get no result; WDRL_InversePointToWendrel adds
// the end nodes for that. The search moves the cursor in w, so calls on one polyline must not run
// at the same time.
int WDRL_LocatePointWendrel(Wendrel *w, const GEO_Point *point, WendrelNode **node, double *t,
                            GEO_Point3d *foot, double *station, double *offset) {
  if (node)
    *node = nullptr;
  if (t)
    *t = 0;
  if (station)
    *station = 0;
  if (offset)
    *offset = 0;
  if (!w || !point || !w->first || w->first == w->last || w->count < 2)
    return 0;
  const GEO_Point p = *point;
  double best = 1e34;
  // Starts out huge and shrinks to the best distance so far, so that later segments are mostly
  // dismissed by their extents.
  GEO_Rect window = square(p, 1e17);
  WendrelNode *located = nullptr;

  // What the previous visited segment left: its position code, side and tangent.
  int prevWhere = -1, prevSide = 0;
  double prevTx = 0, prevTy = 0;

  int visits = w->count - 1;
  // Starting at the last find makes a run of neighbouring points quick, because the window becomes
  // small at once.
  WendrelNode *n = w->cursor;
  for (int i = 0; i < visits; ++i, n = n->next) {
    // Wraps round to the first segment when the chain ends; the last node starts no segment and is
    // passed over.
    if (!n || n == w->last)
      n = w->first;
    if (GEO_RectOutRect(&n->extents, &window) || WDRL_ZeroSegmentWendrel(w, n)) {
      // A skipped segment leaves no position code, so the next one must not take older values for
      // those of its direct predecessor.
      prevWhere = -1;
      continue;
    }
    WendrelSegment s;
    WDRL_GetSegmentWendrel(w, n, &s);
    Projection r = project(w, n, s, p);
    bool candidate = false;
    double d2 = 0, tt = 0;
    int side = r.side;
    GEO_Point f{};
    if (r.where == 0) {
      candidate = true;
      f = r.foot;
      tt = r.t;
      d2 = GEO_Distance2Line(&p, &f);
    } else if (n != w->first && prevWhere == 1 && r.where == -1) {
      // Outside the corner between the previous segment and this one.
      candidate = true;
      f = plan(s.start);
      tt = 0;
      d2 = GEO_Distance2Line(&p, &f);
      // At a sharp turn the two segments can disagree about the side. The point one unit ahead
      // along the previous tangent lies outside the turn and decides: with tangents (1,0) and
      // (-1,0.2), a point at (1,0.5) from the corner is left of the first but right of the second,
      // and the point (1,0) ahead is right of the second, so right holds.
      if (side != prevSide) {
        double ux = 0, uy = 0, l = 0;
        GEO_Point ahead{f.x + prevTx, f.y + prevTy};
        GEO_InverseLine(&f, &ahead, &ux, &uy, &l);
        GEO_Point q{f.x + ux, f.y + uy};
        side = sideAlong(f, r.tx, r.ty, q);
      }
    }
    // Strictly nearer, so of equal candidates the one visited first stays.
    if (candidate && d2 < best) {
      best = d2;
      double dist = std::sqrt(d2);
      window = square(p, dist);
      w->cursor = n;
      located = n;
      if (node)
        *node = n;
      if (t)
        *t = tt;
      if (foot)
        *foot = GEO_Point3d{f.x, f.y, GEO_ElevationOnLine(&s.start, &s.end, &tt)};
      if (station)
        *station = WDRL_StationOnSegmentWendrel(&s, &tt);
      // Positive to the right of travel, negative to the left.
      if (offset)
        *offset = side * dist;
      if (dist < kTol)
        return 1;
    }
    // The first segment visited had no predecessor to compare with, so the corner at its start
    // could not be judged. One more visit brings the walk back to it: with 5 nodes, 5 visits
    // instead of 4.
    if (i == 0 && n != w->first && r.where == -1 && !candidate)
      visits = w->count; // come back to it once after its predecessor
    prevWhere = r.where;
    prevSide = r.side;
    prevTx = r.tx;
    prevTy = r.ty;
  }
  return located ? 1 : 0;
}

// Compares the first node, the find of WDRL_LocatePointWendrel and the last node and keeps the
// nearest, so a polyline with at least one node always yields an answer. The azimuth runs from the
// point to the position found, and the side is 0 when an end node wins.
int WDRL_InversePointToWendrel(Wendrel *w, const GEO_Point *point, WendrelNode **node, double *t,
                               GEO_Point3d *position, double *station, double *azimuth,
                               double *distance, int *side) {
  if (!w || !point || !w->first)
    return 0;
  const GEO_Point p = *point;
  WendrelNode *bestNode = w->first;
  double bestT = 0;
  GEO_Point3d pos{};
  WDRL_GetEndpointWendrel(w, w->first, &pos);
  double st = w->first->station, az = 0, dist = 0;
  int sd = 0;
  GEO_Point pp = plan(pos);
  GEO_InversePolar(&p, &pp, &az, &dist);
  double best = dist * dist;

  if (w->first != w->last) {
    WendrelNode *n = nullptr;
    double tt = 0, lst = 0, off = 0;
    GEO_Point3d f{};
    // Strictly nearer, so a tie with the first node keeps that node and side 0.
    if (WDRL_LocatePointWendrel(w, &p, &n, &tt, &f, &lst, &off) && off * off < best) {
      bestNode = n;
      bestT = tt;
      pos = f;
      st = lst;
      GEO_Point fp = plan(f);
      double unused = 0;
      GEO_InversePolar(&p, &fp, &az, &unused);
      dist = std::fabs(off);
      sd = off < 0 ? -1 : 1;
      best = off * off;
    }
    GEO_Point3d e{};
    WDRL_GetEndpointWendrel(w, w->last, &e);
    GEO_Point ep = plan(e);
    double d2 = GEO_Distance2Line(&p, &ep);
    if (d2 < best) {
      // No segment starts at the last node, so its position is given as parameter 1 on the segment
      // before it.
      bestNode = w->last->prev;
      bestT = 1;
      pos = e;
      st = w->last->station;
      double unused = 0;
      GEO_InversePolar(&p, &ep, &az, &unused);
      dist = std::sqrt(d2);
      sd = 0;
    }
  }
  if (node)
    *node = bestNode;
  if (t)
    *t = bestT;
  if (position)
    *position = pos;
  if (station)
    *station = st;
  if (azimuth)
    *azimuth = az;
  if (distance)
    *distance = dist;
  if (side)
    *side = sd;
  return 1;
}

// station is read as well as written: it comes in as the station to fall back on when the point
// has no foot on the polyline, and goes out as the station used.
int WDRL_ClosestStationWendrel(Wendrel *w, const GEO_Point *point, GEO_Point3d *foot,
                               double *station, double *offset, int *found) {
  if (found)
    *found = 0;
  if (!w || !point || !station)
    return 0;
  // Has to be saved first, because the locating call sets *station to 0 before it searches.
  const double fallback = *station;
  WendrelNode *n = nullptr;
  double t = 0;
  // Whatever station the point locates at is its station, negative ones too.
  if (WDRL_LocatePointWendrel(w, point, &n, &t, foot, station, offset) && n) {
    if (found)
      *found = 1;
    return 1;
  }
  *station = fallback;
  if (offset)
    *offset = 0;
  double nx = 0, ny = 0;
  // In the fallback the offset stays 0 and the foot is the place at the given station, not one
  // near the point.
  int located = WDRL_LocateStationWendrel(w, &fallback, &n, &t, foot, &nx, &ny) && n ? 1 : 0;
  if (found)
    *found = located;
  return located;
}

// Finds the node whose segment lies nearest to the point, the closing chord from the last node
// included. Only segments the point projects onto take part, and spline segments are not
// considered.
int WDRL_ClosestNodeWendrel(Wendrel *w, const GEO_Point *point, WendrelNode **node,
                            int profile) {
  if (node)
    *node = nullptr;
  if (!w || !point || !w->first)
    return 0;
  const GEO_Point p = *point;
  double best = 1e14;
  GEO_Rect window = square(p, 1e7);
  // The loop below tests the last node's extents too, so they must cover the closing chord before
  // it starts.
  wdrl_ClosingExtents(w);
  WendrelNode *bestNode = nullptr;
  for (WendrelNode *n = w->first; n; n = n->next) {
    if (GEO_RectOutRect(&n->extents, &window))
      continue;
    WendrelSegment s;
    WDRL_GetSegmentWendrel(w, n, &s);
    // The closing chord back to the first node is straight whatever the last node's class.
    int k = n == w->last ? static_cast<int>(WDRL_CLASS_LINE) : s.segmentClass;
    GEO_Point start = plan(s.start), end = plan(s.end), curve = plan(s.curvePoint);
    bool candidate = false;
    double d2 = 0;
    switch (k) {
    case WDRL_CLASS_LINE: {
      double t = 0;
      GEO_Point f{};
      int where = 1, side = 0;
      GEO_PointOntoLine(&start, &end, &p, &t, &f, &where);
      if (where == 0) {
        GEO_Distance2ToLine(&start, &end, &p, &d2, &side);
        candidate = true;
      }
      break;
    }
    case WDRL_CLASS_ARC: {
      int r = GEO_PointInArc(s.direction, &start, &curve, &end, &p);
      double dc = GEO_DistanceLine(&p, &curve);
      if (r == 1 || r == -1) {
        // Position code -1 is measured through the centre to the far side of the circle: with
        // radius 10 and a point 4 from the centre the distance is 14 rather than 6.
        double d = r == 1 ? std::fabs(dc - s.value1) : dc + s.value1;
        d2 = d * d;
        candidate = true;
      }
      break;
    }
    case WDRL_CLASS_SPIRAL: {
      double t = 0;
      GEO_Point f{}, tp{};
      int where = 1, side = 0;
      GEO_PointOntoSpiral(definitionOf(s), &start, &curve, &end, &s.value1, &s.value2,
                          &s.length, &p, &t, &f, &tp, &where);
      if (where == 0) {
        GEO_Distance2ToLine(&f, &tp, &p, &d2, &side);
        candidate = true;
      }
      break;
    }
    case WDRL_CLASS_PARABOLA: {
      double lo = std::fmin(start.x, end.x), hi = std::fmax(start.x, end.x);
      // In a profile, lying within the parabola's x range is enough: the distance counts as 0
      // whatever the y, and since a later candidate must be strictly nearer, nothing replaces it.
      if (profile && p.x >= lo && p.x <= hi) {
        d2 = 0;
        candidate = true;
      }
      break;
    }
    default:
      break;
    }
    if (candidate && d2 < best) {
      best = d2;
      bestNode = n;
      window = square(p, std::sqrt(d2));
    }
  }
  if (node)
    *node = bestNode;
  return bestNode ? 1 : 0;
}

// The nearer end in plan, with its elevation; at equal distance the segment's end is taken. The
// result is 1 in all cases, and null input leaves *end unwritten.
int WDRL_ClosestEndPointSegment(const WendrelSegment *segment, const GEO_Point *point,
                                GEO_Point3d *end) {
  if (!segment || !point)
    return 1;
  GEO_Point a = plan(segment->start), b = plan(segment->end);
  double ds = GEO_DistanceLine(point, &a), de = GEO_DistanceLine(point, &b);
  if (end)
    *end = ds < de ? segment->start : segment->end;
  return 1;
}

// Positions count from 0, and the last is answered without a walk. Anything outside the count
// gives null.
WendrelNode *WDRL_NodeAtCountWendrel(const Wendrel *w, int position) {
  if (!w || position < 0 || position >= w->count)
    return nullptr;
  if (position == w->count - 1)
    return w->last;
  WendrelNode *n = w->first;
  for (int i = 0; n && n != w->last && i < position; ++i)
    n = n->next;
  // Arriving at the last node here means the chain is shorter than the count says, so no node is
  // returned.
  return n == w->last ? nullptr : n;
}

// The inverse of WDRL_NodeAtCountWendrel. The last node's position comes from the count, the
// others from walking the chain; a node that is not in the polyline gives -1.
int WDRL_CountAtNodeWendrel(const Wendrel *w, const WendrelNode *node) {
  if (!w || !node)
    return -1;
  if (node == w->last)
    return w->count - 1;
  int i = 0;
  for (const WendrelNode *n = w->first; n && n != w->last; n = n->next, ++i)
    if (n == node)
      return i;
  return -1;
}

} // extern "C"
