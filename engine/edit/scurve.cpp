// Circular curves at a vertex of a set: the curve of a radius that fits there (method 1) and
// a new radius for the arc that begins there (method 3).
#include "edit/scurve.h"

#include <cmath>

#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/records/sets.h"
#include "core/runtime/undo.h"
#include "edit/polyrec.h"
#include "fenlow.h"
#include "wendrel.h"

using namespace corvex;

namespace {

// Works out the curve that fits between the two pieces of linework meeting at a set entry, or
// gives a new radius to an arc stored there. edit_Scurve checks the vertex and saves the set's
// before-image; method 3 then goes to scurve_SetRadius, which moves the set's points, while method
// 1 goes by scurve_Neighbours and scurve_Kind to one of three constructions that only return
// points. An entry word holds a point number and a bit for arc centres. An arc is stored as start,
// centre, end, with the centre entered twice when the long way round is meant. Angles are in
// degrees.
constexpr double kPi = 3.14159265358979323846;
constexpr double kDegree = kPi / 180.0;
// Fills x and y of the result points that no longer exist once scurve_SetRadius has removed an
// arc.
constexpr double kUnset = -9.99e29;
constexpr uint32_t kCentreBit = 1u << 26;

struct P3 {
  double x = 0, y = 0, z = 0;
};

P3 PointOf(int32_t number) {
  P3 p;
  dntype_PtGetXyz(number, &p.x, &p.y, &p.z);
  return p;
}
double Az(const P3 &a, const P3 &b) { return GEO_Azimuth(&a.x, &a.y, &b.x, &b.y); }
double Defl(double a1, double a2) { return GEO_DeflectionAngle(&a1, &a2); }
double Dist(const P3 &a, const P3 &b) { return std::hypot(b.x - a.x, b.y - a.y); }
P3 Move(const P3 &from, double azimuth, double distance) {
  P3 p = from;
  GEO_Traverse(&from.x, &from.y, &azimuth, &distance, &p.x, &p.y);
  return p;
}
int Sign(double v) { return v >= 0 ? 1 : -1; }

const SetBody *SetOf(int32_t record) {
  RecordBody *b = rec_GetBody(record);
  return b && b->Type() == SET ? static_cast<const SetBody *>(b) : nullptr;
}
// Positions start at 1 and are not checked here, so the range must be tested before the call.
uint32_t Entry(const SetBody *s, int position) {
  return const_cast<SetBody *>(s)->Elements()[position - 1];
}
int32_t Number(uint32_t word) { return static_cast<int32_t>(word & kPointNumberMask); }
bool IsCentre(uint32_t word) { return (word & kCentreBit) != 0; }

void Put(double out[9], int k, const P3 &p) {
  out[3 * k] = p.x;
  out[3 * k + 1] = p.y;
  out[3 * k + 2] = p.z;
}

// The elevation on the set at a position, else `fallback`.
double ElevationOnSet(int32_t set, const P3 &at, double fallback) {
  Wendrel w{};
  int32_t error = 0;
  polyrec_WendrelOfRec(set, &w, &error);
  double z = fallback;
  if (!error && w.count >= 2) {
    const GEO_Point p{at.x, at.y};
    WendrelNode *node = nullptr;
    double t = 0, station = 0, offset = 0;
    GEO_Point3d foot{};
    // The fallback stays when the position cannot be located on the set, and also when the foot
    // has no elevation, which shows as a z at or below the limit.
    if (WDRL_LocatePointWendrel(&w, &p, &node, &t, &foot, &station, &offset) &&
        foot.z > WDRL_NO_ELEVATION_LIMIT)
      z = foot.z;
  }
  WDRL_DeleteWendrel(&w);
  return z;
}

} // namespace

// A closed set repeats its first point as its last entry, so vertex 1 and vertex n are one corner.
// With n = 5 both give before 4 and after 2, stepping over the repeated entry. The results are
// written only on success.
int scurve_Neighbours(int32_t set, int vertex, int *before, int *after) {
  const SetBody *s = SetOf(set);
  if (!s)
    return 1;
  const int n = s->h.count;
  const bool closed = dntype_IsSetClosed(set) != 0;
  int b = vertex - 1, a = vertex + 1;
  if (vertex == 1 || vertex == n) {
    if (!closed)
      return 1;
    b = n - 1;
    a = 2;
  }
  if (b < 1 || a > n || vertex < 1 || vertex > n)
    return 1;
  *before = b;
  *after = a;
  return 0;
}

int scurve_Kind(uint32_t before, uint32_t after) {
  const bool cb = IsCentre(before), ca = IsCentre(after);
  if (!cb && !ca)
    return 1;
  if (cb && ca)
    return 2;
  return 3;
}

namespace {

// Line-line: P the vertex, A before, B after.
int LineLine(const P3 &a, const P3 &p, const P3 &b, double r, P3 out[3]) {
  // Both azimuths run outwards from the vertex, so a straight passage deflects by 180 and has no
  // curve. With P at 0,0, A due north, B due east and r = 10, d is 90 and t is 10 * tan(45) = 10:
  // the tangent points are 0,10 and 10,0 and the centre is 10,10.
  const double azA = Az(p, a), azB = Az(p, b);
  const double deflection = Defl(azA, azB);
  const double d = std::fabs(deflection);
  if (180 - d < 0.0001)
    return -1;
  const double t = r * std::tan((180 - d) / 2 * kDegree);
  out[0] = Move(p, azA, t);
  out[1] = Move(out[0], azA + Sign(deflection) * 90, r);
  out[2] = Move(p, azB, t);
  return 0;
}

// The sense (+1 clockwise) of the arc about c from s to e; a long arc counts reversed.
int Sense(const P3 &c, const P3 &s, const P3 &e, bool longArc) {
  // The deflection between the two radii gives the shorter way round, so the sign is turned over
  // for an arc that takes the longer way.
  const int sense = Sign(Defl(Az(c, s), Az(c, e)));
  return longArc ? -sense : sense;
}

// The set and the neighbours of one of its vertices; null when either is missing.
const SetBody *Corner(int32_t set, int vertex, int *before, int *after) {
  const SetBody *s = SetOf(set);
  if (!s || scurve_Neighbours(set, vertex, before, after))
    return nullptr;
  return s;
}

// The two tangent points, at height z, either side of the fillet's middle point.
void PutFillet(double out[9], const P3 &first, const P3 &middle, const P3 &second, double z) {
  Put(out, 0, P3{first.x, first.y, z});
  Put(out, 1, middle);
  Put(out, 2, P3{second.x, second.y, z});
}

} // namespace

int scurve_ArcArc(int32_t set, int vertex, double r, double out[9]) {
  int before = 0, after = 0;
  const SetBody *s = Corner(set, vertex, &before, &after);
  if (!s)
    return -1;
  const int n = s->h.count;
  const bool closed = dntype_IsSetClosed(set) != 0;
  // Steps past the ends of a closed set without meeting the shared point twice: with n = 9,
  // position 0 becomes 8 and position 10 becomes 2. In an open set the position stays out of range
  // and the tests below refuse it.
  auto wrap = [&](int k) {
    if (!closed)
      return k;
    if (k < 1)
      return k + (n - 1);
    if (k > n)
      return k - (n - 1);
    return k;
  };
  // back from the vertex: C1 (perhaps doubled), then S1; on: C2 (perhaps doubled), then E2
  int k = before;
  const uint32_t c1w = Entry(s, k);
  bool long1 = false;
  k = wrap(k - 1);
  // A second centre entry in a row marks the long arc and has to be stepped over to reach the
  // arc's start point.
  if (k >= 1 && k <= n && IsCentre(Entry(s, k))) {
    long1 = true;
    k = wrap(k - 1);
  }
  if (k < 1 || k > n || IsCentre(Entry(s, k)))
    return -1;
  const uint32_t s1w = Entry(s, k);
  k = after;
  const uint32_t c2w = Entry(s, k);
  bool long2 = false;
  k = wrap(k + 1);
  if (k >= 1 && k <= n && IsCentre(Entry(s, k))) {
    long2 = true;
    k = wrap(k + 1);
  }
  if (k < 1 || k > n || IsCentre(Entry(s, k)))
    return -1;
  const uint32_t e2w = Entry(s, k);
  P3 v = PointOf(Number(Entry(s, vertex)));
  const P3 c1 = PointOf(Number(c1w)), s1 = PointOf(Number(s1w));
  const P3 c2 = PointOf(Number(c2w)), e2 = PointOf(Number(e2w));
  const double r1 = Dist(c1, s1), r2 = Dist(c2, e2);
  const double d1 = Defl(Az(c1, s1), Az(c1, v)), d2 = Defl(Az(c2, v), Az(c2, e2));
  const int s1s = Sense(c1, s1, v, long1), s2s = Sense(c2, v, e2, long2);
  const double dv = Defl(Az(c1, v), Az(c2, v));
  const int u = (dv < 0 || (dv == 180 && s1s > 0)) ? -1 : 1;
  // Two half circles whose centres lie on opposite sides of the vertex leave nothing to prefer one
  // side by, so the reference position is shifted by r along arc 1's tangent, against the
  // direction of travel.
  if (std::fabs(d1) == 180 && std::fabs(d2) == 180 && std::fabs(dv) == 180)
    v = Move(v, Az(c1, v) - s1s * 90, r);
  double fx = 0, fy = 0;
  // The centre wanted lies on a circle about c1 and on one about c2, each widened or narrowed by
  // r. With r1 = 50 and r = 10 the first has radius 40 when u and s2s agree in sign and 60 when
  // they differ.
  if (GEO_ClosestArc(c1.x, c1.y, r1 - u * s2s * r, c2.x, c2.y, r2 - u * s1s * r, v.x, v.y, &fx,
                     &fy))
    return -1;
  const P3 f{fx, fy, v.z};
  // Two touching circles meet on the line through their centres, so each tangent point is found
  // from the arc's own centre towards f.
  const P3 t1 = Move(c1, Az(c1, f), r1), t2 = Move(c2, Az(c2, f), r2);
  PutFillet(out, t1, f, t2, v.z);
  return 0;
}

int scurve_LineArc(int32_t set, int vertex, double r, double out[9]) {
  int before = 0, after = 0;
  const SetBody *s = Corner(set, vertex, &before, &after);
  if (!s)
    return -1;
  const P3 v = PointOf(Number(Entry(s, vertex)));
  const bool arcBefore = IsCentre(Entry(s, before));
  const uint32_t centreWord = Entry(s, arcBefore ? before : after);
  const uint32_t lineWord = Entry(s, arcBefore ? after : before);
  const P3 c = PointOf(Number(centreWord));
  const P3 l = PointOf(Number(lineWord));
  const double rc = Dist(c, v);
  // the arc's other end, for its sense
  const int n = s->h.count;
  // The arc's far end is needed only for its sense; it lies before the centre when the arc comes
  // first, and after it otherwise.
  int far = arcBefore ? before - 1 : after + 1;
  bool longArc = false;
  if (far >= 1 && far <= n && IsCentre(Entry(s, far))) {
    longArc = true;
    far += arcBefore ? -1 : 1;
  }
  if (far < 1 || far > n || IsCentre(Entry(s, far)))
    return -1;
  const P3 other = PointOf(Number(Entry(s, far)));
  const int sense = arcBefore ? Sense(c, other, v, longArc) : Sense(c, v, other, longArc);
  // travel directions into and out of the vertex, in set order
  const double tangent = Az(c, v) + sense * 90;
  const double dirIn = arcBefore ? tangent : Az(l, v);
  const double dirOut = arcBefore ? Az(v, l) : tangent;
  const double turn = Defl(dirIn, dirOut);
  if (std::fabs(turn) < 0.0001 || std::fabs(turn) > 180 - 0.0001)
    return -1; // the line runs along the arc's tangent
  const int side = Sign(turn);
  const double lineAz = arcBefore ? dirOut : dirIn;
  const P3 moved = Move(v, lineAz + side * 90, r);
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int touching = 0;
  // The centre is r away from the line on the inner side of the turn, and r inside or outside the
  // arc. With rc = 50 and r = 10 the circle cut has radius 40 when the arc bends the way of the
  // turn, else 60.
  if (GEO_LineCirIntsec(moved.x, moved.y, lineAz, c.x, c.y, rc - sense * side * r, &x1, &y1, &x2,
                        &y2, &touching))
    return -1;
  const P3 a{x1, y1, v.z}, b{x2, y2, v.z};
  // The shifted line can cut the circle twice; the crossing nearer the vertex is the one that
  // belongs to this corner.
  const P3 f = Dist(a, v) <= Dist(b, v) ? a : b;
  const P3 onArc = Move(c, Az(c, f), rc);
  const P3 onLine = Move(f, lineAz - side * 90, r);
  const P3 first = arcBefore ? onArc : onLine, second = arcBefore ? onLine : onArc;
  PutFillet(out, first, f, second, v.z);
  return 0;
}

int scurve_LineLine(int32_t set, int vertex, double r, double out[9]) {
  int before = 0, after = 0;
  const SetBody *s = Corner(set, vertex, &before, &after);
  if (!s)
    return -1;
  const P3 p = PointOf(Number(Entry(s, vertex)));
  P3 pts[3];
  if (LineLine(PointOf(Number(Entry(s, before))), p, PointOf(Number(Entry(s, after))), r, pts))
    return -1;
  for (int k = 0; k < 3; ++k)
    Put(out, k, P3{pts[k].x, pts[k].y, p.z});
  return 0;
}

void scurve_MovePoint(int32_t point, double x, double y, double z) {
  // The before-image must be taken before the coordinates are overwritten, or undo would bring
  // back the moved point.
  if (const int32_t *entry = rec_PointEntry(point))
    if (*entry)
      undo_SaveBefore(*entry);
  const double xyz[3] = {x, y, z};
  dntype_PtSetXyz(point, xyz);
}

int scurve_SetRadius(int32_t set, int vertex, double radius, double out[9]) {
  const SetBody *s = SetOf(set);
  // The vertex must be at least 1, which edit_Scurve has tested. The entries from it on must be
  // start, one centre, end; a doubled centre is refused.
  if (!s || vertex + 2 > s->h.count)
    return -1;
  const uint32_t w0 = Entry(s, vertex), w1 = Entry(s, vertex + 1), w2 = Entry(s, vertex + 2);
  if (IsCentre(w0) || !IsCentre(w1) || IsCentre(w2))
    return -1;
  const int32_t n0 = Number(w0), n1 = Number(w1), n2 = Number(w2);
  const P3 p0 = PointOf(n0), p1 = PointOf(n1), p2 = PointOf(n2);
  const double r = Dist(p1, p0);
  const double az0 = Az(p1, p0), az2 = Az(p1, p2);
  const double d = Defl(az0, az2);
  const int sign = Sign(d);
  const double half = std::tan(std::fabs(d) / 2 * kDegree);
  // The PI stays put while the radius changes. With the centre at 0,0, start 0,100 and end 100,0,
  // half is 1 and the PI is 100,100; a radius of 50 then gives start 50,100, end 100,50 and centre
  // 50,50.
  P3 pi = Move(p0, az0 + sign * 90, r * half);
  if (radius > 0.001) {
    const double t = radius * half;
    const P3 start = Move(pi, az0 + sign * 90 + sign * 180, t);
    const P3 end = Move(pi, az2 + sign * 90, t);
    const P3 centre = Move(start, az0 + sign * 180, radius);
    scurve_MovePoint(n0, start.x, start.y, p0.z);
    scurve_MovePoint(n2, end.x, end.y, p2.z);
    scurve_MovePoint(n1, centre.x, centre.y, p1.z);
    Put(out, 0, P3{start.x, start.y, p0.z});
    Put(out, 1, P3{pi.x, pi.y, p1.z});
    Put(out, 2, P3{end.x, end.y, p2.z});
    return 0;
  }
  // Without a radius the corner returns to the PI: the start point moves there and the centre and
  // end entries are deleted.
  scurve_MovePoint(n0, pi.x, pi.y, p0.z);
  int32_t error = 0;
  if (dntype_SetDeletePts(set, vertex + 1, vertex + 2, &error) != 0 || error)
    return -1;
  Put(out, 0, P3{kUnset, kUnset, p0.z});
  Put(out, 1, P3{pi.x, pi.y, p2.z});
  Put(out, 2, P3{kUnset, kUnset, p2.z});
  return 0;
}

int edit_Scurve(int32_t set, int vertex, int method, double value, double out[9]) {
  const SetBody *s = SetOf(set);
  if (!s || (method != 1 && method != 3) || !out)
    return -1;
  const int n = s->h.count;
  const bool closed = dntype_IsSetClosed(set) != 0;
  if (n < 3 || (closed && n < 4) || vertex < 1 || vertex > n)
    return -1;
  if (!closed && (vertex == 1 || vertex == n))
    return -1;
  undo_SaveBefore(set);
  if (method == 3)
    return scurve_SetRadius(set, vertex, value, out);
  int before = 0, after = 0;
  if (scurve_Neighbours(set, vertex, &before, &after))
    return -1;
  // The body is fetched again instead of using the pointer from before undo_SaveBefore.
  s = SetOf(set);
  int result = -1;
  switch (scurve_Kind(Entry(s, before), Entry(s, after))) {
  case 1: result = scurve_LineLine(set, vertex, value, out); break;
  case 2: result = scurve_ArcArc(set, vertex, value, out); break;
  default: result = scurve_LineArc(set, vertex, value, out); break;
  }
  if (result)
    return -1;
  // Only the tangent points take the set's own elevation at their place; the middle point keeps
  // the vertex's.
  for (int k : {0, 2})
    out[3 * k + 2] = ElevationOnSet(set, P3{out[3 * k], out[3 * k + 1], 0}, out[3 * k + 2]);
  return 0;
}
