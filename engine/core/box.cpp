// Extents boxes and box tests.
#include "core/box.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Plane tests with the geometry library's conventions: a side is -1 left, +1 right or on
// the line; a crossing is 1, or 3 when it lies at an end of the second segment.
constexpr double kTol = 0.0001;
// The square of 0.0001, to compare with Dist2 without taking a root.
constexpr double kSettleTol2 = 1e-8;

int SignOf(double v) { return v >= 0.0 ? 1 : -1; }

// Clears the low eight bits of the mantissa, moving the value slightly towards zero. A parameter
// that rounding left a few units above 1.0 becomes exactly 1.0, so CrossSegments still counts it
// as on the segment.
double Truncate8(double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  bits &= ~std::uint64_t{0xff};
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// True only when both ends lie beyond the same side. False does not prove a crossing: with a box
// of 0..10, the segment (-5,8)-(2,15) misses the corner (0,10) and still gives false.
bool LineOutsideBox(double x1, double y1, double x2, double y2, const GEO_Rect &r) {
  return (x1 < r.xmin && x2 < r.xmin) || (x1 > r.xmax && x2 > r.xmax) ||
         (y1 < r.ymin && y2 < r.ymin) || (y1 > r.ymax && y2 > r.ymax);
}

int SideOfLine(double x1, double y1, double x2, double y2, double px, double py) {
  double dx = x2 - x1;
  // Compares the line's height at px with py; the sign of dx turns below and above into right and
  // left. From (0,0) to (10,0), the point (5,-1) gives 0 - (-1) > 0, so +1.
  if (std::fabs(dx) >= 1e-16) {
    double yline = y1 + (y2 - y1) * (px - x1) / dx;
    return SignOf(dx) * SignOf(yline - py);
  }
  return SignOf(y2 - y1) * SignOf(px - x1);
}

// q holds four x values, then four y values. Having one side in common for all edges lets either
// winding work, but the quad has to be convex.
bool PointInQuad(double px, double py, const double q[8]) {
  int first = 0;
  for (int i = 0; i < 4; ++i) {
    int j = (i + 1) % 4;
    int s = SideOfLine(q[i], q[4 + i], q[j], q[4 + j], px, py);
    if (i == 0)
      first = s;
    else if (s != first)
      return false;
  }
  return true;
}

// Crossing of segment a-b (first) with segment c-e (second), without tolerance.
int CrossSegments(double ax, double ay, double bx, double by, double cx, double cy, double ex,
                  double ey, double *x, double *y) {
  GEO_Rect box{ax < bx ? ax : bx, ay < by ? ay : by, ax > bx ? ax : bx, ay > by ? ay : by};
  if (LineOutsideBox(cx, cy, ex, ey, box))
    return 0;
  double d1x = bx - ax, d1y = by - ay;
  double d2x = ex - cx, d2y = ey - cy;
  double wx = cx - ax, wy = cy - ay;
  double den = d2x * d1y - d2y * d1x;
  // Parallel segments, overlapping ones included, and segments of no length count as not crossing;
  // this also guards the divisions below.
  if (std::fabs(den) < 1e-9)
    return 0;
  // t runs along the second segment and u along the first, each from 0 to 1.
  double t = Truncate8((wy * d1x - wx * d1y) / den);
  double u = Truncate8((wy * d2x - wx * d2y) / den);
  if (t < 0.0 || t > 1.0 || u < 0.0 || u > 1.0)
    return 0;
  double px = cx + t * d2x;
  double py = cy + t * d2y;
  *x = px;
  *y = py;
  if ((std::fabs(px - cx) <= kTol && std::fabs(py - cy) <= kTol) ||
      (std::fabs(px - ex) <= kTol && std::fabs(py - ey) <= kTol))
    return 3;
  return 1;
}

double Dist2(double ax, double ay, double bx, double by) {
  double dx = ax - bx, dy = ay - by;
  return dx * dx + dy * dy;
}

} // namespace

GEO_Rect *ext_Init(GEO_Rect *box) {
  // The box starts inside out, so that the first ext_AddPoint sets all four bounds, given
  // coordinates within 9.99e9 of zero.
  box->xmin = 9.99e9;
  box->ymin = 9.99e9;
  box->xmax = -9.99e9;
  box->ymax = -9.99e9;
  return box;
}

void ext_AddPoint(double x, double y, GEO_Rect *box) {
  if (x < box->xmin)
    box->xmin = x;
  if (y < box->ymin)
    box->ymin = y;
  if (x > box->xmax)
    box->xmax = x;
  if (y > box->ymax)
    box->ymax = y;
}

int ext_LineCrossesBox(double x1, double y1, double x2, double y2, const GEO_Rect *box) {
  const GEO_Rect &r = *box;
  if (LineOutsideBox(x1, y1, x2, y2, r))
    return 0;
  // The segment crosses when the box corners do not all lie on one side of its line.
  int s = SideOfLine(x1, y1, x2, y2, r.xmin, r.ymin);
  if (SideOfLine(x1, y1, x2, y2, r.xmax, r.ymax) == s && SideOfLine(x1, y1, x2, y2, r.xmin, r.ymax) == s)
    return SideOfLine(x1, y1, x2, y2, r.xmax, r.ymin) != s ? 1 : 0;
  return 1;
}

int ext_TriangleOutsideBox(double x1, double y1, double x2, double y2, double x3, double y3,
                           const GEO_Rect *box) {
  const GEO_Rect &r = *box;
  if ((x1 < r.xmin && x2 < r.xmin && x3 < r.xmin) || (x1 > r.xmax && x2 > r.xmax && x3 > r.xmax) ||
      (y1 < r.ymin && y2 < r.ymin && y3 < r.ymin) || (y1 > r.ymax && y2 > r.ymax && y3 > r.ymax))
    return 1;
  return 0;
}

// Clips the segment to a convex quad in place. An end is settled once it lies inside, on a corner
// or on an edge hit; the result is 1 when both are. An end may have moved even when the result is
// 0.
int ext_SegmentInBox(double *x1, double *y1, double *x2, double *y2, const double quad[8]) {
  bool startSettled = PointInQuad(*x1, *y1, quad);
  bool endSettled = PointInQuad(*x2, *y2, quad);
  // Crossings use the segment as given, so a moved end does not shift the line for later edges.
  const double gx1 = *x1, gy1 = *y1, gx2 = *x2, gy2 = *y2;
  for (int k = 0; k < 4 && !(startSettled && endSettled); ++k) {
    int j = (k + 1) % 4;
    double kx = quad[k], ky = quad[4 + k], jx = quad[j], jy = quad[4 + j];
    // Skipping the edge here also keeps the other end from taking this same corner as its hit.
    if (Dist2(*x1, *y1, kx, ky) < kSettleTol2 || Dist2(*x1, *y1, jx, jy) < kSettleTol2) {
      startSettled = true;
      continue;
    }
    if (Dist2(*x2, *y2, kx, ky) < kSettleTol2 || Dist2(*x2, *y2, jx, jy) < kSettleTol2) {
      endSettled = true;
      continue;
    }
    double px = 0, py = 0;
    if (CrossSegments(kx, ky, jx, jy, gx1, gy1, gx2, gy2, &px, &py) != 1)
      continue;
    if (!startSettled && Dist2(px, py, *x1, *y1) > kSettleTol2) {
      *x1 = px;
      *y1 = py;
      startSettled = true;
    } else if (!endSettled && Dist2(px, py, *x2, *y2) > kSettleTol2) {
      *x2 = px;
      *y2 = py;
      endSettled = true;
    }
  }
  return startSettled && endSettled ? 1 : 0;
}

// Clips the straight segment between the two ends in place: 0 when it misses the box, 1 when
// nothing was cut, -1 when an end moved.
int ext_ArcCrossesBox(double *x1, double *y1, double *x2, double *y2, const GEO_Rect *box) {
  const GEO_Rect &r = *box;
  // Taken before any cut, so that each cut follows the slope of the whole segment.
  const double dx = *x2 - *x1;
  const double dy = *y2 - *y1;
  bool moved = false;
  // An end beyond an x bound moves onto it along the segment.
  auto clipX = [&](double bound, bool above) {
    bool out1 = above ? *x1 > bound : *x1 < bound;
    bool out2 = above ? *x2 > bound : *x2 < bound;
    if (out1 && out2)
      return false;
    double *ex = out1 ? x1 : out2 ? x2 : nullptr;
    double *ey = out1 ? y1 : y2;
    if (ex) {
      if (dx != 0)
        *ey += (bound - *ex) * dy / dx;
      *ex = bound;
      moved = true;
    }
    return true;
  };
  auto clipY = [&](double bound, bool above) {
    bool out1 = above ? *y1 > bound : *y1 < bound;
    bool out2 = above ? *y2 > bound : *y2 < bound;
    // An x cut can bring this about: with a box of 0..10, (-5,8)-(2,15) first becomes
    // (0,13)-(2,15), now wholly above 10. The result is 0, but the start stays moved.
    if (out1 && out2)
      return false;
    double *ey = out1 ? y1 : out2 ? y2 : nullptr;
    double *ex = out1 ? x1 : x2;
    if (ey) {
      if (dy != 0)
        *ex += (bound - *ey) * dx / dy;
      *ey = bound;
      moved = true;
    }
    return true;
  };
  if (!clipX(r.xmax, true) || !clipX(r.xmin, false) || !clipY(r.ymax, true) || !clipY(r.ymin, false))
    return 0;
  return moved ? -1 : 1;
}
