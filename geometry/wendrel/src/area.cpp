// Region and crossing queries: the inside test by ray crossings, area and centroid, crossings
// of two polylines, self-crossing, window picks and hiding by a rectangle.
#include <cmath>

#include "area_internal.h"

namespace {

// One tolerance serves several uses: the least length of a curve, the height difference below
// which a chord counts as level, half the side of the square around a picked node and the margin
// added to the closest distance.
constexpr double kTol = 0.0001;
// Sizes the point buffer in polygonSums, so signedCore has to bring the chord count down to this
// before calling it.
constexpr int kMaxChords = 500;

GEO_Point plan(const GEO_Point3d &p) { return GEO_Point{p.x, p.y}; }

bool samePoint(const GEO_Point &a, const GEO_Point &b) { return GEO_DuplicatePoint(&a, &b) != 0; }

// A straight line record from a to b.
WendrelSegment lineRecord(const GEO_Point &a, const GEO_Point &b, int32_t curveDefinition) {
  // The record belongs to no polyline, hence the indices of -1. Length and extents must be filled
  // in here because the crossing and rectangle tests read them straight from the record.
  WendrelSegment r{};
  r.curveDefinition = curveDefinition;
  r.visible = 1;
  r.segmentClass = WDRL_CLASS_LINE;
  r.attr1 = r.attr2 = r.attr3 = 0;
  r.startIndex = r.endIndex = r.curveId = -1;
  r.start = GEO_Point3d{a.x, a.y, WDRL_NO_ELEVATION};
  r.end = GEO_Point3d{b.x, b.y, WDRL_NO_ELEVATION};
  r.length = GEO_DistanceLine(&a, &b);
  GEO_MinmaxLine(&a, &b, &r.extents);
  return r;
}

// A record without length: a chord, spline or spiral whose ends coincide, or an arc or
// parabola without length.
bool zeroRecord(const WendrelSegment &r) {
  switch (r.segmentClass) {
  case WDRL_CLASS_LINE:
  case WDRL_CLASS_BSPLINE:
  case WDRL_CLASS_OVERHAUSER: {
    GEO_Point a = plan(r.start), b = plan(r.end);
    return samePoint(a, b);
  }
  case WDRL_CLASS_ARC:
  case WDRL_CLASS_SPIRAL:
  case WDRL_CLASS_PARABOLA:
    // Length decides here instead of the ends, since a full circle starts and ends at one point
    // and still has length. The negated test also takes a length that is not a number as zero.
    return !(r.length >= kTol);
  default:
    return false;
  }
}

// The callers read 0 as lying on the line of the ray and compare the values of two points to learn
// whether they are on the same side. The squared distance comes with the call and is dropped.
int sideOfRay(const GEO_Point &a, const GEO_Point &b, const GEO_Point &p) {
  double d2 = 0;
  int side = 0;
  GEO_Distance2ToLine(&a, &b, &p, &d2, &side);
  return side;
}

// Representative point of a segment for the vertex rule, leaving the vertex forwards (at the
// segment's start) or arriving at it backwards (at its end). false: the rule cannot decide.
bool representative(const Wendrel *w, const WendrelNode *node, const WendrelSegment &r,
                    bool forward, const GEO_Point &a, const GEO_Point &b, GEO_Point *q) {
  GEO_Point start = plan(r.start), end = plan(r.end), curve = plan(r.curvePoint);
  switch (r.segmentClass) {
  case WDRL_CLASS_LINE:
    *q = forward ? end : start;
    return true;
  case WDRL_CLASS_ARC: {
    // Measured on the line from the centre to the vertex: one radius along reaches the vertex, one
    // radius sideways follows the tangent, ahead or back. With the centre at (0,0), radius 5 and
    // the vertex at (5,0), the point is (5,5) or (5,-5), depending on the sense.
    double along = r.value1;
    double offset = (forward ? r.direction : -r.direction) * r.value1;
    GEO_PointOffsetLine(&curve, forward ? &start : &end, &along, &offset, q);
    // A tangent running along the ray shows no side, but the arc bends towards its centre, so the
    // centre decides instead.
    if (sideOfRay(a, b, *q) == 0)
      *q = curve;
    return true;
  }
  case WDRL_CLASS_SPIRAL:
  case WDRL_CLASS_PARABOLA:
    *q = curve;
    if (sideOfRay(a, b, *q) == 0)
      *q = forward ? end : start;
    return true;
  case WDRL_CLASS_OVERHAUSER: {
    GEO_Point at = forward ? start : end;
    double tx = 0, ty = 1;
    // Parameter 0 is the start of the span and 1 its end. The step goes along the tangent when
    // leaving the vertex and against it when arriving, so q lies where the curve is close to the
    // vertex.
    wdrl_SegmentTangent(w, node, forward ? 0.0 : 1.0, &at, &tx, &ty);
    *q = forward ? GEO_Point{at.x + tx, at.y + ty} : GEO_Point{at.x - tx, at.y - ty};
    return true;
  }
  // B-splines end up here, and wdrl_VertexCrossing then leaves its count at 0.
  default:
    return false;
  }
}

// The crossings of the record with the ray (line record from p to the ray's end).
int rayCrossings(const WendrelSegment &r, const WendrelSegment &ray, const GEO_Point &p,
                 GEO_Point *points) {
  if (r.segmentClass == WDRL_CLASS_LINE) {
    GEO_Point s = plan(r.start), e = plan(r.end);
    double dx = e.x - s.x, dy = e.y - s.y;
    // The ray is level, so only the x at height p.y is needed: from (0,0) to (4,2) with p.y 1 it
    // is 0 + (4 / 2) * 1 = 2. A nearly level chord would divide by almost 0; it gets p.x, which
    // yields a hit at p itself when p lies on the chord.
    double x = std::fabs(dy) >= kTol ? s.x + (dx / dy) * (p.y - s.y) : p.x;
    GEO_Point q{x, p.y};
    // So far q lies on the endless line through the chord; the two tests limit it to the chord and
    // to the reach of the ray.
    if (GEO_PointInRect(&q, &r.extents) && GEO_PointInRect(&q, &ray.extents)) {
      points[0] = q;
      return 1;
    }
    return 0;
  }
  // Relies on the numeric order of the class codes: classes outside the span from arc to
  // Overhauser give no crossings.
  if (r.segmentClass < WDRL_CLASS_ARC || r.segmentClass > WDRL_CLASS_OVERHAUSER)
    return 0;
  double t1[WDRL_MAX_SEGMENT_CROSSINGS], t2[WDRL_MAX_SEGMENT_CROSSINGS];
  int count = 0;
  WDRL_SegmentXSegmentWendrel(&ray, &r, t1, t2, points, &count);
  return count;
}

// Signed sums of the polygon through the segments' points, taken relative to the origin;
// clockwise positive. true when curves were approximated.
struct PolygonSums {
  // s ends as twice the area, sx and sy as six times the area times the centroid. The unit square
  // (0,0), (0,1), (1,1), (1,0) gives s = 2 and sx = 3, so the area is 1 and the centroid x is 3 /
  // 6 = 0.5.
  double s = 0, sx = 0, sy = 0;
};

bool polygonSums(const Wendrel *w, bool arcsAsPoints, int chords, const GEO_Point &origin,
                 PolygonSums &sums) {
  bool approximated = false;
  GEO_Point points[kMaxChords + 1];
  bool havePrevious = false;
  GEO_Point first{}, previous{};
  auto add = [&](const GEO_Point &p) {
    // Working relative to the origin keeps the products small; with large coordinates they would
    // nearly cancel and lose digits.
    GEO_Point q{p.x - origin.x, p.y - origin.y};
    if (!havePrevious) {
      first = previous = q;
      havePrevious = true;
      return;
    }
    // A repeated point adds 0 here, so the node shared by two records may safely be added by both.
    double c = previous.y * q.x - previous.x * q.y;
    sums.s += c;
    sums.sx += (previous.x + q.x) * c;
    sums.sy += (previous.y + q.y) * c;
    previous = q;
  };
  for (const WendrelNode *n = w->first; n; n = n->next) {
    WendrelSegment r;
    // The loop takes in the last node as well, whose record is the closing chord, so an open
    // polyline is measured as a closed outline.
    wdrl_RegionRecord(w, n, &r);
    int k = r.segmentClass;
    bool curve = k == WDRL_CLASS_SPIRAL || k == WDRL_CLASS_BSPLINE ||
                 k == WDRL_CLASS_PARABOLA || k == WDRL_CLASS_OVERHAUSER ||
                 (k == WDRL_CLASS_ARC && arcsAsPoints);
    int count = 0;
    if (curve) {
      approximated = true;
      // chords + 1 points bound that many chords; more than kMaxChords would overrun the buffer.
      WDRL_PointsOnSegmentWendrel(&r, chords + 1, nullptr, points, &count);
    }
    // When a curve yields fewer than two points, its two ends are used so that the polygon has no
    // gap.
    if (count >= 2) {
      for (int i = 0; i < count; ++i)
        add(points[i]);
    } else {
      add(plan(r.start));
      add(plan(r.end));
    }
  }
  if (havePrevious) {
    // first is already relative to the origin and add subtracts the origin again, so it is put
    // back beforehand.
    GEO_Point back{first.x + origin.x, first.y + origin.y};
    add(back);
  }
  return approximated;
}

// Signed area (clockwise positive) and centroid of the polygon; true when approximated.
bool signedCore(const Wendrel *w, bool arcsAsPoints, int chords, double *area,
                GEO_Point *centre) {
  *area = 0;
  *centre = GEO_Point{0, 0};
  if (!w || !w->first)
    return false;
  // A single node encloses nothing; its own place serves as the centroid.
  if (w->first == w->last) {
    *centre = plan(w->first->point);
    return false;
  }
  if (chords > kMaxChords)
    chords = kMaxChords;
  if (chords < 1)
    chords = 1;
  GEO_Point origin{w->extents.xmin, w->extents.ymin};
  PolygonSums sums;
  bool approximated = polygonSums(w, arcsAsPoints, chords, origin, sums);
  double a = sums.s / 2;
  *area = a;
  // Dividing by an area near 0, as of a straight run, would throw the centroid far away; the
  // middle of the extents is given instead.
  if (std::fabs(a) < 1e-8)
    *centre = GEO_Point{(w->extents.xmin + w->extents.xmax) / 2,
                        (w->extents.ymin + w->extents.ymax) / 2};
  else
    *centre = GEO_Point{sums.sx / (6 * a) + origin.x, sums.sy / (6 * a) + origin.y};
  return approximated;
}

// Area and centroid of the circular segment between an arc and its chord, the central angle
// taken from the arc's length, so that a full circle has the area of the disc.
bool arcSegment(const WendrelSegment &r, double *area, GEO_Point *centroid) {
  double radius = r.value1;
  // The outputs are left unset on false, so the caller must skip the arc. The negated test also
  // turns away a radius that is not a number.
  if (!(radius >= kTol) || !(r.length > 0) || r.direction == 0)
    return false;
  // A half circle of radius 2 has length 6.283, so theta is 3.1416 and the area 2 * (3.1416 - 0) =
  // 6.283.
  double theta = r.length / radius;
  *area = radius * radius / 2 * (theta - std::sin(theta));
  GEO_Point c = plan(r.curvePoint), s = plan(r.start);
  double ux = s.x - c.x, uy = s.y - c.y, len = std::hypot(ux, uy);
  if (len < 1e-12) {
    *centroid = c;
    return true;
  }
  ux /= len;
  uy /= len;
  // Towards the middle of the arc: the radius to the start turned by half the angle in the
  // arc's sense (+1 clockwise).
  double half = theta / 2 * r.direction;
  double cs = std::cos(half), sn = std::sin(half);
  // This turns clockwise for a positive half: (1,0) turned by 90 degrees gives (0,-1).
  double mx = ux * cs + uy * sn, my = -ux * sn + uy * cs;
  double denominator = 3 * (theta - std::sin(theta));
  // For the half circle of radius 2 the centroid lies 8 / 9.425 = 0.849 from the centre; for a
  // full circle the sine is 0 and the centre itself results. As the angle shrinks, the quotient
  // tends to the radius, which is used once the denominator is too small to divide by.
  double d = denominator > 1e-15 ? 4 * radius * std::pow(std::sin(theta / 2), 3) / denominator
                                 : radius;
  *centroid = GEO_Point{c.x + d * mx, c.y + d * my};
  return true;
}

// Whether the square window's edge records cross the record.
bool crossesWindow(const WendrelSegment &r, const GEO_Rect &window, int32_t curveDefinition) {
  // The first corner stands twice so that edge i can run from corner i to corner i + 1. A record
  // wholly inside the window crosses no edge and gives false; the caller has to deal with that
  // case itself.
  const GEO_Point corners[5] = {{window.xmin, window.ymin},
                                {window.xmin, window.ymax},
                                {window.xmax, window.ymax},
                                {window.xmax, window.ymin},
                                {window.xmin, window.ymin}};
  for (int i = 0; i < 4; ++i) {
    WendrelSegment edge = lineRecord(corners[i], corners[i + 1], curveDefinition);
    double t1[WDRL_MAX_SEGMENT_CROSSINGS], t2[WDRL_MAX_SEGMENT_CROSSINGS];
    GEO_Point points[WDRL_MAX_SEGMENT_CROSSINGS];
    int count = 0;
    WDRL_SegmentXSegmentWendrel(&r, &edge, t1, t2, points, &count);
    if (count > 0)
      return true;
  }
  return false;
}

// Counts from 0 along the list; -1 for a node that is not in w, null included.
int positionOf(const Wendrel *w, const WendrelNode *node) {
  int i = 0;
  for (const WendrelNode *n = w->first; n; n = n->next, ++i)
    if (n == node)
      return i;
  return -1;
}

double diagonal2(const GEO_Rect &r) {
  double dx = r.xmax - r.xmin, dy = r.ymax - r.ymin;
  return dx * dx + dy * dy;
}

} // namespace

void wdrl_RegionRecord(const Wendrel *w, const WendrelNode *node, WendrelSegment *segment) {
  WDRL_GetSegmentWendrel(w, node, segment);
  if (node && node == w->last) {
    // The closing record is the straight chord back to the first node.
    GEO_Point a = plan(segment->start), b = plan(segment->end);
    // Class, length and extents have to change together: the inside test picks its method by class
    // and skips records by extents, so leftovers of a curve would give wrong crossings.
    segment->segmentClass = WDRL_CLASS_LINE;
    segment->direction = 0;
    segment->controlCount = 0;
    segment->length = GEO_DistanceLine(&a, &b);
    GEO_MinmaxLine(&a, &b, &segment->extents);
  }
}

void wdrl_VertexCrossing(const Wendrel *w, const WendrelNode *node, const GEO_Point *rayStart,
                         const GEO_Point *rayEnd, int *count) {
  *count = 0;
  if (!w || !node || !w->first)
    return;
  const GEO_Point a = *rayStart, b = *rayEnd;
  int forward = 0, backward = 0;
  const WendrelNode *n = node;
  do {
    WendrelSegment r;
    // Segments without length and segments lying along the ray give no side and are stepped over,
    // so a whole run on the ray is judged by the first segments that leave it at either end.
    wdrl_RegionRecord(w, n, &r);
    if (!zeroRecord(r)) {
      GEO_Point q{};
      if (!representative(w, n, r, true, a, b, &q))
        return;
      forward = sideOfRay(a, b, q);
      if (forward != 0)
        break;
    }
    n = wdrl_NextWrap(w, n);
  } while (n != node);
  // Backward from the segment before V; the walk ends with V's own segment, which is the one
  // arriving at V when it is the only one (a circle of one arc).
  n = node;
  do {
    n = wdrl_PrevWrap(w, n);
    WendrelSegment r;
    wdrl_RegionRecord(w, n, &r);
    // In a do-while loop, continue goes to the condition, so a zero record at node still ends the
    // walk.
    if (zeroRecord(r))
      continue;
    GEO_Point q{};
    if (!representative(w, n, r, false, a, b, &q))
      return;
    backward = sideOfRay(a, b, q);
  } while (backward == 0 && n != node);
  // Different sides mean that the outline passes through the ray and count once; the same side
  // means a touch, and 2 leaves the parity as it was. With the ray on y = 0, neighbours at heights
  // 1 and -1 give 1, heights 1 and 1 give 2.
  if (forward == 0 || backward == 0)
    return;
  *count = forward == backward ? 2 : 1;
}

int wdrl_InsideStatus(const Wendrel *boundary, const Wendrel *w, const WendrelNode *node,
                      int previous) {
  if (!boundary || !w || !node || !node->next)
    return 0;
  const WendrelNode *x = node->next;
  // The last node of a closed polyline repeats the first, and flagBreak hands back the first for a
  // break there, so the link is looked up on the first.
  if (x == w->last && wdrl_Closed(w))
    x = w->first;
  // 0: no crossing; 1: a crossing at a boundary node or an old node; else the class of the
  // boundary segment crossed cleanly.
  auto crossingKind = [&](const WendrelNode *m) -> int {
    if (!m->link)
      return 0;
    // The link points straight into the boundary, so its node must still exist when this runs.
    const auto *partner = static_cast<const WendrelNode *>(m->link);
    // On a linked node the mark says that the break inserted it instead of reusing an old node.
    if (m->flags & WDRL_FLAG_MARK) {
      GEO_Point3d e{};
      WDRL_GetEndpointWendrel(w, m, &e);
      if (!wdrl_Coincide(e, partner->point))
        return wdrl_Class(partner);
    }
    return 1;
  };
  int kn = crossingKind(node), kx = crossingKind(x);
  bool definite = previous == 1 || previous == -1;
  // Without a crossing at its start the segment lies on the same side as the one before it, and no
  // point test is needed.
  if (kn == 0 && definite)
    return previous;
  // A clean crossing swaps inside and outside. Crossings at nodes may be mere touches and go on to
  // the point test.
  if (kn >= 2 && definite)
    return -previous;
  GEO_Point q{};
  // The tested point should keep off the boundary: with crossings at both ends the middle of the
  // segment is taken, otherwise the end that has none.
  if (kn != 0 && kx != 0) {
    WendrelSegment r;
    WDRL_GetSegmentWendrel(w, node, &r);
    double half = 0.5;
    int count = 0;
    WDRL_PointsOnSegmentWendrel(&r, 1, &half, &q, &count);
    if (count < 1)
      return 0;
  } else {
    GEO_Point3d e{};
    WDRL_GetEndpointWendrel(w, kn != 0 ? x : node, &e);
    q = plan(e);
  }
  return WDRL_PointInWendrel(boundary, &q);
}

int wdrl_AreaCore(const Wendrel *w, int arcsAsPoints, int chordCount, double *area,
                  GEO_Point *centre, int *clockwise) {
  double a = 0;
  GEO_Point c{0, 0};
  bool approximated = signedCore(w, arcsAsPoints != 0, chordCount, &a, &c);
  if (area)
    *area = std::fabs(a);
  if (centre)
    *centre = c;
  // An area of 0 is reported as clockwise.
  if (clockwise)
    *clockwise = a < 0 ? 0 : 1;
  return approximated ? 1 : 0;
}

extern "C" {

// Even-odd rule: 1 inside, -1 outside, 0 on the outline. Fewer than two nodes enclose nothing and
// give -1.
int WDRL_PointInWendrel(const Wendrel *w, const GEO_Point *point) {
  if (!w || !point || !w->first || w->first == w->last)
    return -1;
  const GEO_Point p = *point;
  const GEO_Rect &e = w->extents;
  if (!GEO_PointInRect(&p, &e))
    return -1;
  // The ray runs to the nearer side of the extents and a little beyond.
  GEO_Point end{e.xmax - p.x > p.x - e.xmin ? e.xmin - 0.001 : e.xmax + 0.001, p.y};
  // With extents from x 0 to 10 and the point at x 3, the ray ends at -0.001. It has to stay
  // level, as rayCrossings works with the single height p.y.
  const WendrelSegment ray = lineRecord(p, end, w->curveDefinition);
  const bool closed = wdrl_Closed(w);
  long total = 0;
  for (const WendrelNode *n = w->first; n; n = n->next) {
    // The closing chord of a closed polyline has no length. That of an open one is kept, so the
    // point is tested against the outline closed by its chord.
    if (closed && n == w->last)
      break;
    WendrelSegment r;
    wdrl_RegionRecord(w, n, &r);
    if (GEO_RectOutRect(&r.extents, &ray.extents))
      continue;
    GEO_Point s = plan(r.start), t = plan(r.end);
    // Arcs are let through because the ends of a full circle coincide.
    if (r.segmentClass != WDRL_CLASS_ARC && samePoint(s, t))
      continue;
    GEO_Point points[WDRL_MAX_SEGMENT_CROSSINGS];
    int count = rayCrossings(r, ray, p, points);
    // A hit at the point itself settles the answer, whatever the other crossings are.
    for (int i = 0; i < count; ++i)
      if (samePoint(points[i], p))
        return 0;
    int contribution = count;
    // Both neighbours report a crossing at the node they share. The segment starting there leaves
    // the count to the vertex rule, the one ending there takes its hit off. A B-spline keeps its
    // raw count.
    if (r.segmentClass != WDRL_CLASS_BSPLINE) {
      for (int i = 0; i < count; ++i) {
        if (samePoint(points[i], s)) {
          wdrl_VertexCrossing(w, n, &p, &end, &contribution);
          break;
        }
        if (samePoint(points[i], t))
          --contribution;
      }
    }
    total += contribution;
  }
  return (total % 2 != 0) ? 1 : -1;
}

void WDRL_AreaOfWendrel(const Wendrel *w, double *area, GEO_Point *centre, int *clockwise) {
  double a = 0;
  GEO_Point c{0, 0};
  if (w && w->first) {
    // Arcs stay chords in this step, as their share is added exactly further down.
    bool approximated = signedCore(w, false, 100, &a, &c);
    for (int chords = 200; approximated && chords <= kMaxChords; chords += 100) {
      double before = a;
      GEO_Point cc{};
      signedCore(w, false, chords, &a, &cc);
      c = cc;
      // Refining stops once the area changes by less than 0.001 percent: from 50.0000 to 50.0004
      // is 0.0008 percent. Testing for 0 first keeps the division defined.
      if (std::fabs(a) < 1e-9 || std::fabs((a - before) / a) * 100 < 0.001)
        break;
    }
    // The circular segments between the arcs and their chords, signed by each arc's own
    // sense, so that the orientation comes from the whole outline.
    for (const WendrelNode *n = w->first; n && n != w->last; n = n->next) {
      if (wdrl_Class(n) != WDRL_CLASS_ARC || !n->curve)
        continue;
      WendrelSegment r;
      WDRL_GetSegmentWendrel(w, n, &r);
      double segmentArea = 0;
      GEO_Point g{};
      if (!arcSegment(r, &segmentArea, &g))
        continue;
      // On a clockwise polygon of area 10, a segment of 2 under a clockwise arc bulges out and
      // gives 12; under a counter-clockwise arc it bites in and gives 8.
      double signedArea = r.direction > 0 ? segmentArea : -segmentArea;
      double total = a + signedArea;
      // The centroids are averaged by signed area. With a total near 0 the previous centroid is
      // kept.
      if (std::fabs(total) > 1e-9)
        c = GEO_Point{(a * c.x + signedArea * g.x) / total, (a * c.y + signedArea * g.y) / total};
      a = total;
    }
  }
  if (area)
    *area = std::fabs(a);
  if (centre)
    *centre = c;
  if (clockwise)
    *clockwise = a < 0 ? 0 : 1;
}

// c receives the crossings in the order of a's segments and, within one of them, of b's segments.
// It must be neither a nor b, because it is reset before they are read.
void WDRL_WendrelXWendrel(const Wendrel *a, const Wendrel *b, Wendrel *c, int *error) {
  if (error)
    *error = WDRL_OK;
  if (!c)
    return;
  WDRL_InitializeWendrel(c);
  if (!a || !b || a->count < 2 || b->count < 2 || GEO_RectOutRect(&a->extents, &b->extents))
    return;
  bool failed = false;
  for (const WendrelNode *na = a->first; na && na != a->last && !failed; na = na->next) {
    if (GEO_RectOutRect(&na->extents, &b->extents))
      continue;
    WendrelSegment ra;
    WDRL_GetSegmentWendrel(a, na, &ra);
    for (const WendrelNode *nb = b->first; nb && nb != b->last && !failed; nb = nb->next) {
      if (GEO_RectOutRect(&nb->extents, &na->extents))
        continue;
      WendrelSegment rb;
      WDRL_GetSegmentWendrel(b, nb, &rb);
      double t1[WDRL_MAX_SEGMENT_CROSSINGS], t2[WDRL_MAX_SEGMENT_CROSSINGS];
      GEO_Point points[WDRL_MAX_SEGMENT_CROSSINGS];
      int count = 0;
      WDRL_SegmentXSegmentWendrel(&ra, &rb, t1, t2, points, &count);
      for (int i = 0; i < count; ++i) {
        // A crossing at a node is reported by both segments that meet there. Only repeats in
        // direct succession are dropped.
        if (c->last && samePoint(plan(c->last->point), points[i]))
          continue;
        GEO_Point3d p{points[i].x, points[i].y, WDRL_NO_ELEVATION};
        int err = WDRL_OK;
        WDRL_InsertNodeWendrel(c, c->last, -1, &p, &err);
        if (err != WDRL_OK) {
          if (error)
            *error = err;
          // Ends the outer loops too; crossings stored so far stay in c.
          failed = true;
          break;
        }
      }
    }
  }
  const GEO_Point3d zero{0, 0, 0};
  const double none = 0;
  for (WendrelNode *n = c->first; n && n != c->last; n = n->next) {
    int err = WDRL_OK;
    WDRL_FormSegmentWendrel(c, n, WDRL_CLASS_LINE, 0, -1, &zero, &none, &none, &none, &err);
  }
  WDRL_UpdateMinmaxWendrel(c);
}

// Mode 0 looks for the crossing nearest to reference; other modes prefer crossings with a visible
// segment of b. Without a hit only found is written.
void WDRL_ClosestWendrelXWendrel(int mode, Wendrel *a, Wendrel *b, const GEO_Point *reference,
                                 WendrelNode **nodeA, WendrelNode **nodeB, double *tA,
                                 double *tB, GEO_Point *crossing, int *found) {
  if (found)
    *found = 0;
  if (!a || !b || !reference || a->count < 2 || b->count < 2 ||
      GEO_RectOutRect(&a->extents, &b->extents))
    return;
  const GEO_Point q = *reference;
  GEO_Rect window = b->extents;
  double best = 1e14;
  bool any = false, visibleTaken = false, done = false;
  const bool closedA = wdrl_Closed(a), closedB = wdrl_Closed(b);
  // The search starts at the segment of the last hit, so repeated calls with nearby references
  // shrink the window early. The last node starts no segment, hence the step to the first.
  WendrelNode *na = a->cursor ? a->cursor : a->first;
  if (na == a->last)
    na = a->first;
  for (int i = 0; i < a->count - 1 && !done; ++i, na = (na->next == a->last ? a->first : na->next)) {
    if (GEO_RectOutRect(&na->extents, &window) || WDRL_ZeroSegmentWendrel(a, na))
      continue;
    WendrelSegment ra;
    WDRL_GetSegmentWendrel(a, na, &ra);
    const bool lastA = na->next == a->last;
    for (WendrelNode *nb = b->first; nb && nb != b->last && !done; nb = nb->next) {
      if (GEO_RectOutRect(&nb->extents, &na->extents) || GEO_RectOutRect(&nb->extents, &window) ||
          WDRL_ZeroSegmentWendrel(b, nb))
        continue;
      WendrelSegment rb;
      WDRL_GetSegmentWendrel(b, nb, &rb);
      const bool lastB = nb->next == b->last;
      double t1[WDRL_MAX_SEGMENT_CROSSINGS], t2[WDRL_MAX_SEGMENT_CROSSINGS];
      GEO_Point points[WDRL_MAX_SEGMENT_CROSSINGS];
      int count = 0;
      WDRL_SegmentXSegmentWendrel(&ra, &rb, t1, t2, points, &count);
      for (int k = 0; k < count && !done; ++k) {
        const GEO_Point &x = points[k];
        double dx = x.x - q.x, dy = x.y - q.y, d = dx * dx + dy * dy;
        bool visibleB = rb.visible != 0;
        bool accept;
        // Outside mode 0 the first visible crossing wins even over a nearer hidden one; from then
        // on only nearer visible ones are taken.
        if (mode == 0)
          accept = d < best;
        else if (!visibleTaken)
          accept = visibleB || d < best;
        else
          accept = visibleB && d < best;
        const bool atEndA = samePoint(x, plan(ra.end)), atEndB = samePoint(x, plan(rb.end));
        // A crossing at a segment's end turns up again as the start of the next, so it is passed
        // over once there is some hit. The end of an open polyline has no next segment and still
        // counts.
        if (accept && any) {
          if (atEndA && !(lastA && !closedA))
            accept = false;
          if (atEndB && !(lastB && !closedB))
            accept = false;
        }
        if (!accept)
          continue;
        a->cursor = na;
        b->cursor = nb;
        WendrelNode *outA = na, *outB = nb;
        double ta = t1[k], tb = t2[k];
        // An end is handed out as the start of the following segment with parameter 0, which gives
        // one form for a crossing at a node. The cursor stays on the segment that was searched.
        if (atEndA && !lastA) {
          outA = na->next;
          ta = 0;
        }
        if (atEndB && !lastB) {
          outB = nb->next;
          tb = 0;
        }
        if (nodeA)
          *nodeA = outA;
        if (nodeB)
          *nodeB = outB;
        if (tA)
          *tA = ta;
        if (tB)
          *tB = tb;
        if (crossing)
          *crossing = x;
        if (found)
          *found = 1;
        any = true;
        // d is a squared distance, so this means within 0.0001 of the reference; nothing nearer is
        // worth looking for.
        if (mode == 0 && d < 1e-8) {
          done = true;
          break;
        }
        if (visibleB)
          visibleTaken = true;
        // While the search still wants a crossing with a visible segment of b, the window
        // keeps all of b so that a visible crossing farther away can still be found.
        if (mode == 0 || visibleTaken) {
          double r = std::sqrt(d);
          GEO_FormRect(&q, &r, &r, &window);
        }
        // The margin lets a later crossing at practically the same distance replace this one: a
        // distance of 2 gives 2.0001 squared, about 4.0004.
        best = (std::sqrt(d) + kTol) * (std::sqrt(d) + kTol);
      }
    }
  }
}

// Compares each segment with the later ones and stops at the first pair that meets anywhere but at
// a joint. For (0,0), (4,4), (4,0), (0,4) the first and third segments meet at (2,2), and their
// start nodes are returned.
int WDRL_OverlappingWendrel(const Wendrel *w, WendrelNode **node1, WendrelNode **node2) {
  if (!w || w->count < 2)
    return 0;
  auto zero = [&](const WendrelNode *n) {
    WendrelSegment r;
    WDRL_GetSegmentWendrel(w, n, &r);
    return r.segmentClass != WDRL_CLASS_ARC && samePoint(plan(r.start), plan(r.end));
  };
  WendrelNode *s = nullptr;
  for (WendrelNode *n = w->first; n && n != w->last; n = n->next)
    if (!zero(n)) {
      s = n;
      break;
    }
  // e is the end node of the last segment with length, so zero segments at either end do not hide
  // which segments meet at the joint.
  WendrelNode *e = nullptr;
  for (WendrelNode *n = w->last->prev; n; n = n->prev)
    if (!zero(n)) {
      e = n->next;
      break;
    }
  if (!s || !e)
    return 0;
  int segments = 0;
  for (WendrelNode *n = s; n && n != e; n = n->next)
    ++segments;
  if (segments < 2)
    return 0;
  const bool closed = wdrl_Closed(w);
  for (WendrelNode *i = s; i && i != e && i->next != e; i = i->next) {
    if (zero(i))
      continue;
    WendrelSegment ri;
    WDRL_GetSegmentWendrel(w, i, &ri);
    // The first non-zero segment after i.
    WendrelNode *adjacent = i->next;
    // Zero segments between i and its real neighbour are skipped; otherwise their shared point
    // would pass for a crossing.
    while (adjacent && adjacent != e && zero(adjacent))
      adjacent = adjacent->next;
    for (WendrelNode *j = i->next; j && j != e; j = j->next) {
      if (GEO_RectOutRect(&j->extents, &i->extents) || zero(j))
        continue;
      WendrelSegment rj;
      WDRL_GetSegmentWendrel(w, j, &rj);
      double t1[WDRL_MAX_SEGMENT_CROSSINGS], t2[WDRL_MAX_SEGMENT_CROSSINGS];
      GEO_Point points[WDRL_MAX_SEGMENT_CROSSINGS];
      int count = 0;
      WDRL_SegmentXSegmentWendrel(&ri, &rj, t1, t2, points, &count);
      for (int k = 0; k < count; ++k) {
        if (j == adjacent && samePoint(points[k], plan(ri.end)))
          continue;
        // The first and last segments of a closed polyline meet at the joint, which is no
        // crossing.
        if (closed && i == s && j->next == e && samePoint(points[k], plan(ri.start)))
          continue;
        if (node1)
          *node1 = i;
        if (node2)
          *node2 = j;
        return 1;
      }
    }
  }
  return 0;
}

// kind becomes 0 for the whole polyline, 1 for a node, else the class of the segment. Segments
// wholly inside come first, then nodes, then segments that cross the window's edge.
int WDRL_PickWendrel(Wendrel *w, const GEO_Rect *window, int *kind, int *position,
                     WendrelNode **node, GEO_Rect *extents) {
  if (node)
    *node = nullptr;
  if (position)
    *position = -1;
  if (!w || !window || !w->first)
    return 0;
  const GEO_Rect R = *window;
  int where = GEO_RectInRect(&w->extents, &R);
  if (where == -1)
    return 0;
  auto give = [&](int k, WendrelNode *n, const GEO_Rect &r) {
    if (kind)
      *kind = k;
    if (node)
      *node = n;
    if (position)
      *position = positionOf(w, n);
    if (extents)
      *extents = r;
    return 1;
  };
  if (where == 1) {
    WendrelNode *f = nullptr;
    if (!WDRL_FindVisibilityWendrel(w, 1, w->first, &f))
      return 0;
    return give(0, f, w->extents);
  }
  WendrelNode *chosen = nullptr;
  double chosenSize = -1;
  for (WendrelNode *n = w->first; n != w->last; n = n->next) {
    int in = GEO_RectInRect(&n->extents, &R);
    // Overwrites the marks of all nodes, including those left by a break. Here they say whose
    // segment extents reach the window, and the later passes read them.
    wdrl_SetFlag(n, WDRL_FLAG_MARK, in != -1);
    if (in == 1 && wdrl_Visible(n)) {
      double size = diagonal2(n->extents);
      // Starting from -1 lets a segment of size 0 win too; among equal sizes the first stays.
      if (size > chosenSize) {
        chosen = n;
        chosenSize = size;
      }
    }
  }
  // The last node starts no segment and was not marked in the loop, so it is let through to the
  // node test here.
  wdrl_SetFlag(w->last, WDRL_FLAG_MARK, true);
  if (chosen)
    return give(wdrl_Class(chosen), chosen, chosen->extents);
  for (WendrelNode *n = w->first; n; n = n->next) {
    GEO_Point p = plan(n->point);
    if ((n->flags & WDRL_FLAG_MARK) && WDRL_VisibleNodeWendrel(w, n) && GEO_PointInRect(&p, &R)) {
      GEO_Rect square{};
      const double half = kTol;
      GEO_FormRect(&p, &half, &half, &square);
      return give(1, n, square);
    }
  }
  for (WendrelNode *n = w->first; n != w->last; n = n->next) {
    if (!(n->flags & WDRL_FLAG_MARK) || !wdrl_Visible(n))
      continue;
    WendrelSegment r;
    WDRL_GetSegmentWendrel(w, n, &r);
    if (crossesWindow(r, R, w->curveDefinition))
      return give(wdrl_Class(n), n, n->extents);
  }
  return 0;
}

void WDRL_RectClipWendrel(const GEO_Rect *rectangle, int side, Wendrel *w, int *error) {
  if (error)
    *error = WDRL_OK;
  if (!rectangle || !w)
    return;
  const GEO_Rect &R = *rectangle;
  // Clockwise, with the first corner repeated so that the four sides close the box.
  const GEO_Point3d corners[5] = {{R.xmin, R.ymin, WDRL_NO_ELEVATION},
                                  {R.xmin, R.ymax, WDRL_NO_ELEVATION},
                                  {R.xmax, R.ymax, WDRL_NO_ELEVATION},
                                  {R.xmax, R.ymin, WDRL_NO_ELEVATION},
                                  {R.xmin, R.ymin, WDRL_NO_ELEVATION}};
  Wendrel box;
  WDRL_InitializeWendrel(&box);
  int err = WDRL_OK;
  for (int i = 0; i < 4 && err == WDRL_OK; ++i)
    WDRL_AddLineSegmentWendrel(&box, -1, -1, &corners[i], &corners[i + 1], &err);
  int hidden = 0;
  WendrelNode *unsupported = nullptr;
  if (err == WDRL_OK)
    WDRL_HideWendrel(&box, w, side, &hidden, &unsupported, &err);
  // Hiding breaks w and makes parts invisible; trimming then takes out the nodes left without a
  // visible segment. When nothing was hidden, w is not trimmed.
  if (hidden && err == WDRL_OK)
    WDRL_TrimWendrel(w);
  // The box owns its nodes and is released on the error path as well.
  WDRL_DeleteWendrel(&box);
  if (error)
    *error = err;
}

} // extern "C"
