// Extents boxes and box tests.
#include "core/records/box.h"

#include <cmath>

#include "fenlow.h"

namespace {

// Grows extents boxes from points, and tests or clips lines and triangles against a box or a
// quadrilateral. A box starts inverted in ext_Init and ext_AddPoint widens it point by point, so
// the two belong in that order. The crossing and triangle tests leave their input alone, while the
// two clippers move segment ends through their pointers. The tolerance is compared with squared
// distances, so 1e-8 stands for 0.0001 units.
constexpr double kSettleTol2 = 1e-8;

bool LineOutsideBox(double x1, double y1, double x2, double y2, const GEO_Rect &r) {
  return GEO_LineOutsideBox(&x1, &y1, &x2, &y2, &r) != 0;
}

int SideOfLine(double x1, double y1, double x2, double y2, double px, double py) {
  return GEO_SideOfLineGeo(&x1, &y1, &x2, &y2, &px, &py);
}

bool PointInQuad(double px, double py, const double q[8]) {
  GEO_Quad quad{{q[0], q[1], q[2], q[3]}, {q[4], q[5], q[6], q[7]}};
  return GEO_PointInRect4(&px, &py, &quad) != 0;
}

// Crossing of segment a-b (first) with segment c-e (second), without tolerance: 1, or 3 when
// it lies at an end of the second segment; 0 for none or parallel segments.
int CrossSegments(double ax, double ay, double bx, double by, double cx, double cy, double ex,
                  double ey, double *x, double *y) {
  int hit = 0;
  GEO_LineXLineGeo(&ax, &ay, &bx, &by, &cx, &cy, &ex, &ey, 0, x, y, &hit);
  return hit;
}

double Dist2(double ax, double ay, double bx, double by) { return GEO_Distance2(&ax, &ay, &bx, &by); }

} // namespace

GEO_Rect *ext_Init(GEO_Rect *box) {
  box->xmin = 9.99e9;
  box->ymin = 9.99e9;
  box->xmax = -9.99e9;
  box->ymax = -9.99e9;
  return box;
}

void ext_AddPoint(double x, double y, GEO_Rect *box) {
  // Min and max are tested without else, because the first point after ext_Init must set both: (3,
  // 4) gives the box 3, 4, 3, 4.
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
  // The side tests below treat the segment as an endless line, so one that stays clear of the box
  // has to be rejected first.
  if (LineOutsideBox(x1, y1, x2, y2, r))
    return 0;
  int s = SideOfLine(x1, y1, x2, y2, r.xmin, r.ymin);
  if (SideOfLine(x1, y1, x2, y2, r.xmax, r.ymax) == s && SideOfLine(x1, y1, x2, y2, r.xmin, r.ymax) == s)
    return SideOfLine(x1, y1, x2, y2, r.xmax, r.ymin) != s ? 1 : 0;
  return 1;
}

int ext_TriangleOutsideBox(double x1, double y1, double x2, double y2, double x3, double y3,
                           const GEO_Rect *box) {
  const GEO_Rect &r = *box;
  // Strict comparisons keep a vertex on a bound from counting as beyond it. A 0 does not prove
  // overlap: with a box 0..10, the triangle (8,14), (14,8), (14,14) passes a corner and still
  // gives 0.
  if ((x1 < r.xmin && x2 < r.xmin && x3 < r.xmin) || (x1 > r.xmax && x2 > r.xmax && x3 > r.xmax) ||
      (y1 < r.ymin && y2 < r.ymin && y3 < r.ymin) || (y1 > r.ymax && y2 > r.ymax && y3 > r.ymax))
    return 1;
  return 0;
}

int ext_SegmentInBox(double *x1, double *y1, double *x2, double *y2, const double quad[8]) {
  bool startSettled = PointInQuad(*x1, *y1, quad);
  bool endSettled = PointInQuad(*x2, *y2, quad);
  // Crossings are computed with the original segment, so moving one end cannot tilt the line used
  // for the other.
  const double gx1 = *x1, gy1 = *y1, gx2 = *x2, gy2 = *y2;
  for (int k = 0; k < 4 && !(startSettled && endSettled); ++k) {
    int j = (k + 1) % 4;
    double kx = quad[k], ky = quad[4 + k], jx = quad[j], jy = quad[4 + j];
    if (Dist2(*x1, *y1, kx, ky) < kSettleTol2 || Dist2(*x1, *y1, jx, jy) < kSettleTol2) {
      startSettled = true;
      continue;
    }
    if (Dist2(*x2, *y2, kx, ky) < kSettleTol2 || Dist2(*x2, *y2, jx, jy) < kSettleTol2) {
      endSettled = true;
      continue;
    }
    double px = 0, py = 0;
    // A 3 is a crossing at an end of the clipped segment itself, which moves nothing.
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

int ext_ArcCrossesBox(double *x1, double *y1, double *x2, double *y2, const GEO_Rect *box) {
  const GEO_Rect &r = *box;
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
  // Later bounds see the ends already moved, which rejects a segment passing a corner. With a box
  // 0..10, (8,14)-(14,8) first becomes (8,14)-(10,12), then both ends exceed ymax. A 0 can
  // therefore leave changed ends behind.
  if (!clipX(r.xmax, true) || !clipX(r.xmin, false) || !clipY(r.ymax, true) || !clipY(r.ymin, false))
    return 0;
  return moved ? -1 : 1;
}
