// The alignment builder.

#include "alignment.h"

#include <cmath>
#include <vector>

#include "pages.h"

namespace trackel3d {

namespace {

// Turns rows into a chain of segments, each made from two neighbouring rows and shaped by the
// curve and spiral values of the earlier one. Segments are added in row order, and a parabola
// takes its starting grade from the one built before it. A horizontal spiral needs the directions
// and radii on both sides, so it first goes in as a line and is formed in a second pass over the
// complete chain. The tangency check builds its own chain and compares directions at the inner
// nodes, while the point query works on a chain handed to it.
constexpr double kPi = 3.14159265358979323846;

// One row as the builder reads it: station, x, y, z, curve value, spiral value.
struct BuildRecord {
  double station = 0, x = 0, y = 0, z = 0, curve = 0, spiral = 0;
};

// An unset value and 0 both mean that the row asks for no curve or spiral.
bool HasValue(double v) { return !IsUnset(v) && v != 0.0; }

bool NextRecord(RowList& rows, int kind, BuildRecord& r) {
  int done = 0;
  if (kind == kHorizontalAlignment) {
    double value = 0;
    tk3d_HalNextPoint(rows, &done, &r.station, &r.y, &r.x, &value, &r.curve, &r.spiral);
    r.z = kUnset;
  } else {
    tk3d_ValNextPoint(rows, &done, &r.station, &r.y, &r.z, &r.curve, &r.spiral);
    // The profile is drawn over the station, so the segment code below serves both kinds of
    // alignment.
    r.x = r.station;
  }
  return !done;
}

// Works in whole turns: 3.5 pi becomes 1.5 pi and then -0.5 pi.
double Reduce(double angle) {
  while (angle > kPi) angle -= 2 * kPi;
  while (angle < -kPi) angle += 2 * kPi;
  return angle;
}

// The centre of the arc from a to b of the signed radius; false when the chord
// is longer than the diameter (no such arc).
bool ArcCentre(double ax, double ay, double bx, double by, double radius, double& cx, double& cy) {
  const double chord = std::hypot(bx - ax, by - ay);
  const double r = std::fabs(radius);
  if (r <= 0.0 || chord > 2.0 * r) return false;
  const double theta = std::atan2(by - ay, bx - ax);
  // The angle at a between the chord and the centre. For a (0, 0), b (10, 0) and radius 10 it is
  // acos(0.5), 60 degrees, which puts the centre at (5, -8.66), right of the travel; radius -10
  // gives (5, 8.66).
  const double half = std::acos(std::min(1.0, chord / (2.0 * r)));
  const double to = radius >= 0 ? theta - half : theta + half;
  cx = ax + r * std::cos(to);
  cy = ay + r * std::sin(to);
  // A NaN coordinate passes the comparisons above, which are false for it, and is caught here.
  return std::isfinite(cx) && std::isfinite(cy);
}

// The radius belongs to the segment that leaves its row, so b's own curve value plays no part. Its
// sign becomes the direction and the radius itself goes in without one.
bool AddArc(Wendrel* w, const BuildRecord& a, const BuildRecord& b) {
  double cx = 0, cy = 0;
  if (!ArcCentre(a.x, a.y, b.x, b.y, a.curve, cx, cy)) return false;
  const GEO_Point3d start{a.x, a.y, a.z}, centre{cx, cy, kUnset}, end{b.x, b.y, b.z};
  const double radius = std::fabs(a.curve);
  int error = 0;
  WDRL_AddArcSegmentWendrel(w, a.curve >= 0 ? 1 : -1, -1, -1, -1, &start, &centre, &end, &radius, &error);
  return error == 0;
}

// The grade at the end of what is built so far; the row's own slope for a first curve.
double IncomingGrade(const Wendrel* w, const BuildRecord& a) {
  if (!w->last || !w->last->prev) return IsUnset(a.z) ? 0.0 : a.z;
  const double t = 1.0;
  GEO_Point3d p{};
  double tx = 0, ty = 0;
  // The last node ends the newest segment, so that segment starts at last->prev and is read at its
  // end, t = 1.
  if (!WDRL_PointOnWendrel(w, w->last->prev, &t, &p, &tx, &ty)) return 0.0;
  if (std::fabs(10.0 * tx) <= 0.0001) return 0.0;
  return ty / tx;
}

// Finds the tangent intersection at the middle station on the incoming grade. With a at station
// 100 and height 50, b at station 200 and a grade of 0.02, it lies at station 150 and height 51,
// and both halves are 50. The outgoing grade follows from b's height.
bool AddParabola(Wendrel* w, const BuildRecord& a, const BuildRecord& b) {
  const double g = IncomingGrade(w, a);
  const double s = (a.station + b.station) / 2.0;
  const GEO_Point3d start{a.x, a.y, kUnset}, pi{s, g * s + (a.y - g * a.station), kUnset}, end{b.x, b.y, kUnset};
  const double half = (b.station - a.station) / 2.0;
  int error = 0;
  WDRL_AddParabolaSegmentWendrel(w, -1, &start, &pi, &end, &half, &half, &error);
  return error == 0;
}

bool AddLine(Wendrel* w, const BuildRecord& a, const BuildRecord& b, double z) {
  const GEO_Point3d start{a.x, a.y, z}, end{b.x, b.y, b.z};
  int error = 0;
  WDRL_AddLineSegmentWendrel(w, -1, -1, &start, &end, &error);
  if (error) return false;
  // A start that coincided with the last node keeps that node: give it the z.
  if (w->last && w->last->prev) w->last->prev->point.z = z;
  return true;
}

// The direction of travel at the start (atStart) or end of the segment that starts at node.
double SegmentDirection(const Wendrel* w, const WendrelNode* node, bool atStart) {
  WendrelSegment s{};
  WDRL_GetSegmentWendrel(w, node, &s);
  if (s.segmentClass == WDRL_CLASS_ARC) {
    const GEO_Point3d& p = atStart ? s.start : s.end;
    const double radial = std::atan2(p.y - s.curvePoint.y, p.x - s.curvePoint.x);
    // The tangent is square to the radius. On a right-hand arc, straight above the centre, the
    // radial angle is pi/2 and the direction comes out as 0, along +x.
    return Reduce(s.direction >= 0 ? radial - kPi / 2 : radial + kPi / 2);
  }
  if (s.segmentClass == WDRL_CLASS_LINE) return std::atan2(s.end.y - s.start.y, s.end.x - s.start.x);
  const double t = atStart ? 0.0 : 1.0;
  GEO_Point3d p{};
  double tx = 0, ty = 0;
  WDRL_PointOnWendrel(w, node, &t, &p, &tx, &ty);
  return std::atan2(ty, tx);
}

int SegmentClass(const Wendrel* w, const WendrelNode* node) {
  WendrelSegment s{};
  WDRL_GetSegmentWendrel(w, node, &s);
  return s.segmentClass;
}

// A radius of 0 stands for a straight segment; FormSpirals relies on it when it looks for a radius
// elsewhere.
double SegmentRadius(const Wendrel* w, const WendrelNode* node, bool atStart) {
  WendrelSegment s{};
  WDRL_GetSegmentWendrel(w, node, &s);
  if (s.segmentClass == WDRL_CLASS_LINE) return 0.0;
  return atStart ? s.value1 : s.value2;
}

// Where the line through a in direction da meets the line through b in direction db.
bool IntersectLines(double ax, double ay, double da, double bx, double by, double db, double& x, double& y) {
  const double ux = std::cos(da), uy = std::sin(da), vx = std::cos(db), vy = std::sin(db);
  const double cross = ux * vy - uy * vx;
  // The cross product of two unit directions is the sine of the angle between them. For lines this
  // close to parallel x and y keep the values the caller put in.
  if (std::fabs(cross) < 2.5e-7) return false;
  const double t = ((bx - ax) * vy - (by - ay) * vx) / cross;
  x = ax + t * ux;
  y = ay + t * uy;
  return true;
}

// A line standing for a spiral until the segment after it is known; its start
// node carries A in its z.
struct Placeholder {
  WendrelNode* node;
  double ownRadius;  // the spiral row's own radius, for a spiral with neither neighbour curved
};

// Turns each placeholder into a spiral segment.
bool FormSpirals(Wendrel* w, const std::vector<Placeholder>& placeholders) {
  // Goes in row order, so in a run of spirals the one before is already formed when it is read,
  // while the one after is still a line and counts as radius 0.
  for (const Placeholder& placeholder : placeholders) {
    WendrelNode* node = placeholder.node;
    WendrelNode* before = node->prev;
    WendrelNode* after = node->next ? node->next : nullptr;
    const bool hasBefore = before != nullptr;
    // The last node starts no segment, so a following segment exists only if the end node has a
    // next one.
    const bool hasAfter = after && after->next;
    const double a = node->point.z;
    // At an open end of the alignment the placeholder's own straight direction stands in for the
    // missing neighbour.
    const double dirBefore = hasBefore ? SegmentDirection(w, before, false) : SegmentDirection(w, node, true);
    const double dirAfter = hasAfter ? SegmentDirection(w, after, true) : SegmentDirection(w, node, false);
    const double startRadius =
        !hasBefore ? 0.0 : SegmentClass(w, before) == WDRL_CLASS_ARC ? before->curve->value1
                                                                     : SegmentRadius(w, before, false);
    const double endRadius = hasAfter ? SegmentRadius(w, after, true) : 0.0;
    double radius = startRadius != 0.0 ? startRadius : endRadius;
    if (radius == 0.0 && HasValue(placeholder.ownRadius)) radius = placeholder.ownRadius;
    if (radius == 0.0 || IsUnset(a)) return false;  // between two lines: no spiral
    const int turning = dirAfter >= dirBefore ? -1 : 1;
    const GEO_Point3d start = node->point;
    const GEO_Point3d end = node->next->point;
    // The midpoint remains as the fallback when the two tangents do not meet.
    GEO_Point3d pi{(start.x + end.x) / 2, (start.y + end.y) / 2, kUnset};
    IntersectLines(start.x, start.y, dirBefore, end.x, end.y, dirAfter, pi.x, pi.y);
    // A squared is radius times length, so A 200 with radius 400 gives 100. Squaring loses the
    // sign of A, which is therefore passed on separately below.
    const double length = a * a / std::fabs(radius);
    const double r1 = std::fabs(startRadius), r2 = std::fabs(endRadius);
    // A has been read by now; left here it would stay behind as the node's height.
    node->point.z = kUnset;
    int error = 0;
    WDRL_FormSegmentWendrel(w, node, WDRL_CLASS_SPIRAL, turning, a >= 0 ? 1 : -1, &pi, &r1, &r2, &length, &error);
    if (error) return false;
  }
  return true;
}

// The node needs a segment on each side, which the caller ensures by leaving out both ends. A
// corner between two lines is accepted at whatever angle.
bool IsTangentAtNode(const Wendrel* w, const WendrelNode* node) {
  const WendrelNode* before = node->prev;
  if (SegmentClass(w, before) == WDRL_CLASS_LINE && SegmentClass(w, node) == WDRL_CLASS_LINE) return true;
  const double difference = std::fabs(SegmentDirection(w, before, false) - SegmentDirection(w, node, true));
  // Directions on either side of pi differ by almost a full turn: 3.1415 and -3.1415 are 6.2830
  // apart, within 0.0002 of 2 pi, and count as equal.
  return difference <= 0.0002 || std::fabs(difference - 2 * kPi) <= 0.0002;
}

}  // namespace

// A single row gives an empty alignment and still answers 1, so a caller that needs segments has
// to test for a first node itself.
int tk3d_BuildAlignment(RowList& rows, Wendrel* out, double* firstStation, int kind) {
  rows.GoTo(0);
  BuildRecord previous;
  if (!NextRecord(rows, kind, previous)) return 0;
  // Written before a segment is tried, so it may have changed even when the answer is 0.
  if (firstStation) *firstStation = previous.station;
  OwnedWendrel own;
  Wendrel* w = out ? out : own.get();
  std::vector<Placeholder> placeholders;
  bool stationed = false;
  BuildRecord current;
  while (NextRecord(rows, kind, current)) {
    const bool curve = HasValue(previous.curve);
    const bool spiral = HasValue(previous.spiral);
    bool added = false;
    // A spiral value takes precedence over a curve value. It means a parabola in a vertical
    // alignment and a placeholder in a horizontal one, where the curve value is kept as the
    // fallback radius.
    if (!spiral && !curve) {
      added = AddLine(w, previous, current, previous.z);
    } else if (!spiral) {
      added = AddArc(w, previous, current);
    } else if (kind == kVerticalAlignment) {
      added = AddParabola(w, previous, current);
    } else {
      added = AddLine(w, previous, current, previous.spiral);
      if (added && w->last) placeholders.push_back({w->last->prev, previous.curve});
    }
    if (!added) {
      WDRL_DeleteWendrel(w);
      return 0;
    }
    if (kind == kHorizontalAlignment && !stationed && firstStation) {
      int error = 0;
      WDRL_StationPlanWendrel(w, 0.0, firstStation, &error);
      stationed = true;
    }
    previous = current;
    current = BuildRecord{};
  }
  if (!FormSpirals(w, placeholders)) {
    WDRL_DeleteWendrel(w);
    return 0;
  }
  // The spirals differ in length from the lines they replaced, so the stations are laid out again.
  if (kind == kHorizontalAlignment && firstStation && w->first) {
    int error = 0;
    WDRL_StationPlanWendrel(w, 0.0, firstStation, &error);
  }
  return 1;
}

int tk3d_CheckHalTangency(Tk3dLocals& locals, RowList& rows) {
  OwnedWendrel w;
  double first = 0.0;
  if (!tk3d_BuildAlignment(rows, w.get(), &first, kHorizontalAlignment) || !w.get()->first) {
    return tk3d_AddMessage(locals.messages, kViewHal, 0, 1, 9) ? 1 : -1;
  }
  int added = 0;
  int position = 1;
  // Both end nodes are left out, having only one segment. The position starts at 1 because the
  // first node belongs to row 0.
  for (WendrelNode* node = w.get()->first->next; node && node->next; node = node->next, ++position) {
    if (IsTangentAtNode(w.get(), node)) continue;
    if (!tk3d_AddMessage(locals.messages, kViewHal, position, 0, 1)) return -1;
    ++added;
  }
  return added;
}

int tk3d_PointAlongAlignment(Wendrel* w, double x, double y, double distance, double radius, double* outX,
                             double* outY) {
  if (outX) *outX = x;
  if (outY) *outY = y;
  if (!w || !w->first) return 0;
  const GEO_Point point{x, y};
  WendrelNode* node = nullptr;
  double t = 0, station = 0, offset = 0;
  GEO_Point3d foot{x, y, kUnset};
  if (!WDRL_LocatePointWendrel(w, &point, &node, &t, &foot, &station, &offset) || !node) return 0;
  GEO_Point3d on{};
  double tx = 0, ty = 0;
  if (!WDRL_PointOnWendrel(w, node, &t, &on, &tx, &ty)) return 0;
  const double heading = std::atan2(ty, tx);
  double direction = heading;
  double step = distance;
  if (std::fabs(radius) > 0.00001) {
    // Along the arc that leaves the point: the chord turns by half the arc's angle.
    const double angle = distance / radius;
    // With radius 100 and distance 10 the angle is 0.1, the chord 9.996 and the direction 0.05 to
    // the right of the heading. With a negative radius the signs cancel in the step and the point
    // bends left; a negative distance steps back along the same arc.
    step = 2.0 * radius * std::sin(angle / 2.0);
    direction = heading - angle / 2.0;
  }
  // The step starts at the given point, not at the foot found on the alignment, so a point a
  // little off the line is not pulled onto it.
  if (outX) *outX = x + step * std::cos(direction);
  if (outY) *outY = y + step * std::sin(direction);
  return 1;
}

}  // namespace trackel3d
