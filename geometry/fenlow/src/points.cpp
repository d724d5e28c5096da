/*
 * Provides the basic point operations: comparison, distances, azimuths, inverse and traverse, and
 * bounding rectangles. Azimuths are in degrees clockwise from the positive y axis, and the
 * variants with different argument forms lead to the same few helpers. Elevations may be missing,
 * which is marked by a very large negative number. A rectangle is first made empty, then grown
 * point by point and finally widened by the tolerance.
 */
#include <cmath>

#include "fenlow.h"

namespace {

constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;
constexpr double kTol = 0.0001;
// Written for a missing elevation; it lies far below the limit in ElevPresent.
constexpr double kNullElev = -9.99e29;
// Limits of an empty rectangle; coordinates must stay below this size for the extents to work.
constexpr double kEmptyMin = 9.99e9;

// Anything below the limit counts as missing, and so does NaN, because the comparison is then
// false.
bool ElevPresent(double z) { return z >= -9.99e7; }

double Distance2(double x1, double y1, double x2, double y2) {
  double dx = x2 - x1;
  double dy = y2 - y1;
  return dx * dx + dy * dy;
}

double AzimuthOf(double dx, double dy) {
  // Avoids dividing by dy near zero. A vector without length also ends here and gets 270.
  if (std::fabs(dy) < 1e-9) {
    return dx > 0 ? 90.0 : 270.0;
  }
  // The angle from the y axis within one quadrant, then placed by the signs: dx = 1, dy = -1 gives
  // 45 and so 180 - 45 = 135.
  double a = std::fabs(std::atan(dx / dy)) * kRadToDeg;
  if (dy >= 0) {
    return dx >= 0 ? a : 360.0 - a;
  }
  return dx >= 0 ? 180.0 - a : 180.0 + a;
}

double Normalised(double angle) {
  GEO_ThreesixtyAngle(&angle);
  return angle;
}

} // namespace

extern "C" {

// ---- Points ----

void GEO_CopyPoint(GEO_Point *dst, const GEO_Point *src) {
  dst->x = src->x;
  dst->y = src->y;
}

void GEO_Copy3dPoint(GEO_Point3d *dst, const GEO_Point3d *src) { *dst = *src; }

void GEO_Swap3dPoint(GEO_Point3d *a, GEO_Point3d *b) {
  GEO_Point3d t = *a;
  *a = *b;
  *b = t;
}

// The tolerance applies to x and y separately, so points up to about 0.00014 apart on a diagonal
// still match.
int GEO_DuplicatePoint(const GEO_Point *a, const GEO_Point *b) {
  double dx = b->x - a->x;
  double dy = b->y - a->y;
  return dx >= -kTol && dx <= kTol && dy >= -kTol && dy <= kTol;
}

int GEO_Duplicate3dPoint(const GEO_Point3d *a, const GEO_Point3d *b) {
  GEO_Point pa{a->x, a->y};
  GEO_Point pb{b->x, b->y};
  if (!GEO_DuplicatePoint(&pa, &pb)) {
    return 0;
  }
  // Elevations are compared only when both are present, so a missing one matches any other.
  if (ElevPresent(a->z) && ElevPresent(b->z) && std::fabs(b->z - a->z) >= kTol) {
    return 0;
  }
  return 1;
}

// ---- Distances ----

double GEO_Distance2Line(const GEO_Point *a, const GEO_Point *b) {
  return Distance2(a->x, a->y, b->x, b->y);
}

double GEO_DistanceLine(const GEO_Point *a, const GEO_Point *b) {
  return std::sqrt(Distance2(a->x, a->y, b->x, b->y));
}

double GEO_Distance3dLine(const GEO_Point3d *a, const GEO_Point3d *b) {
  // Both elevations must be present; a missing marker would enter the distance as an ordinary
  // number.
  double dz = b->z - a->z;
  return std::sqrt(Distance2(a->x, a->y, b->x, b->y) + dz * dz);
}

double GEO_Distance2(const double *x1, const double *y1, const double *x2, const double *y2) {
  return Distance2(*x1, *y1, *x2, *y2);
}

double GEO_Distance(const double *x1, const double *y1, const double *x2, const double *y2) {
  return std::sqrt(Distance2(*x1, *y1, *x2, *y2));
}

double GEO_Distance3d(const double *x1, const double *y1, const double *z1, const double *x2,
                      const double *y2, const double *z2) {
  GEO_Point3d a{*x1, *y1, *z1};
  GEO_Point3d b{*x2, *y2, *z2};
  return GEO_Distance3dLine(&a, &b);
}

// ---- Azimuths and angles ----

double GEO_AzimuthVectorLine(const double *dx, const double *dy) { return AzimuthOf(*dx, *dy); }

double GEO_AzimuthPolar(const GEO_Point *from, const GEO_Point *to) {
  return AzimuthOf(to->x - from->x, to->y - from->y);
}

double GEO_Azimuth(const double *x1, const double *y1, const double *x2, const double *y2) {
  return AzimuthOf(*x2 - *x1, *y2 - *y1);
}

void GEO_ThreesixtyAngle(double *angle) {
  double a = *angle;
  // Keeps the loops below short: at most 28 steps remain. Larger angles become 0.
  if (std::fabs(a) > 10000.0) {
    a = 0.0;
  }
  while (a < 0.0) {
    a += 360.0;
  }
  // Must come after the first loop: a tiny negative angle plus 360 rounds to exactly 360 and is
  // brought to 0 here.
  while (a >= 360.0) {
    a -= 360.0;
  }
  *angle = a;
}

// The result lies above -180 and up to 180, positive for clockwise. From 350 to 10 the difference
// -340 becomes 20.
double GEO_DeflectionAngle(const double *az1, const double *az2) {
  double d = Normalised(*az2 - *az1);
  return d > 180.0 ? d - 360.0 : d;
}

// Direction 0 gives the signed smaller angle, -1 the counter-clockwise one and other values the
// clockwise one. From 350 to 10 these are 20, 340 and 20.
double GEO_AngleBetweenAzimuths(int direction, const double *az1, const double *az2) {
  double d = Normalised(*az2 - *az1);
  if (direction == 0) {
    return d > 180.0 ? d - 360.0 : d;
  }
  if (direction == -1) {
    // Equal azimuths stay at 0 and do not become a full turn.
    return d > 0.0 ? 360.0 - d : d;
  }
  return d;
}

// Converts a direction for a drawing whose scales differ by factor, by multiplying its tangent.
// Values that are not finite are left as they are.
void GEO_VefDirection(const double *factor, double *direction) {
  double r = *direction;
  if (!std::isfinite(r)) {
    return;
  }
  // Bring huge values near the range first so the stepping below stays short.
  if (std::fabs(r) > 10000.0) {
    r = std::fmod(r, 90.0);
  }
  // r is reduced to its offset from a multiple of 90, to recognise directions along an axis.
  while (r > 89.9999) {
    r -= 90.0;
  }
  while (r < -89.9999) {
    r += 90.0;
  }
  // Stretching does not turn a direction along an axis, and the tangent has no finite value at 90,
  // so these return unchanged.
  if (r > -kTol && r < kTol) {
    return;
  }
  GEO_ThreesixtyAngle(direction);
  double c = *direction;
  // atan returns -90 to 90, so the additions below restore the half turn. With factor 2, 45
  // becomes 63.43, and 135 gives -63.43 and then 116.57.
  double result = std::atan(std::tan(c * kDegToRad) * *factor) * kRadToDeg;
  if (result < 0.0) {
    result += 180.0;
  }
  if (c > 180.0) {
    result += 180.0;
  }
  *direction = result;
}

// ---- Inverse and traverse ----

void GEO_InversePolar(const GEO_Point *from, const GEO_Point *to, double *azimuth,
                      double *distance) {
  double dx = to->x - from->x;
  double dy = to->y - from->y;
  *azimuth = AzimuthOf(dx, dy);
  *distance = std::sqrt(dx * dx + dy * dy);
}

void GEO_Inverse(const double *x1, const double *y1, const double *x2, const double *y2,
                 double *azimuth, double *distance) {
  GEO_Point a{*x1, *y1};
  GEO_Point b{*x2, *y2};
  GEO_InversePolar(&a, &b, azimuth, distance);
}

// Gives the unit direction and length that GEO_TraverseLine takes.
void GEO_InverseLine(const GEO_Point *from, const GEO_Point *to, double *ux, double *uy,
                     double *length) {
  double dx = to->x - from->x;
  double dy = to->y - from->y;
  double len = std::sqrt(dx * dx + dy * dy);
  // Below the tolerance ux and uy stay the raw differences and are not a unit vector, which also
  // avoids dividing by zero.
  if (len >= kTol) {
    dx /= len;
    dy /= len;
  }
  *ux = dx;
  *uy = dy;
  *length = len;
}

void GEO_ParametricLineGeo(const double *x1, const double *y1, const double *x2, const double *y2,
                           double *length, double *ux, double *uy) {
  GEO_Point a{*x1, *y1};
  GEO_Point b{*x2, *y2};
  GEO_InverseLine(&a, &b, ux, uy, length);
}

void GEO_TraversePolar(const GEO_Point *from, const double *azimuth, const double *distance,
                       GEO_Point *to) {
  double az = *azimuth * kDegToRad;
  double d = *distance;
  // Sine goes with x because azimuths start at the y axis: azimuth 90 and distance 10 move 10
  // along x. The result is complete before it is stored, so from and to may be the same point.
  GEO_Point r{from->x + d * std::sin(az), from->y + d * std::cos(az)};
  *to = r;
}

void GEO_Traverse(const double *x, const double *y, const double *azimuth, const double *distance,
                  double *xout, double *yout) {
  GEO_Point from{*x, *y};
  GEO_Point to;
  GEO_TraversePolar(&from, azimuth, distance, &to);
  *xout = to.x;
  *yout = to.y;
}

void GEO_TraverseLine(const GEO_Point *from, const double *ux, const double *uy,
                      const double *distance, GEO_Point *to) {
  GEO_Point r{from->x + *distance * *ux, from->y + *distance * *uy};
  *to = r;
}

// Code 13 means a slope distance with a zenith angle, code 12 a plan distance because an elevation
// is missing. A zenith of -360 marks that there is none.
void GEO_Inverse3d(const double *x1, const double *y1, const double *z1, const double *x2,
                   const double *y2, const double *z2, double *azimuth, double *zenith,
                   double *distance, int *code) {
  double dx = *x2 - *x1;
  double dy = *y2 - *y1;
  double plan2 = dx * dx + dy * dy;
  double az = AzimuthOf(dx, dy);
  if (ElevPresent(*z1) && ElevPresent(*z2)) {
    double dz = *z2 - *z1;
    double dist = std::sqrt(plan2 + dz * dz);
    double zen = -360.0;
    if (dist >= kTol) {
      double c = dz / dist;
      // Rounding must not take the cosine out of the range of acos. The zenith is 0 straight up
      // and 90 when level.
      c = c > 1.0 ? 1.0 : (c < -1.0 ? -1.0 : c);
      zen = std::acos(c) * kRadToDeg;
    }
    *azimuth = az;
    *zenith = zen;
    *distance = dist;
    *code = 13;
    return;
  }
  *azimuth = az;
  *zenith = -360.0;
  *distance = std::sqrt(plan2);
  *code = 12;
}

// Counterpart of GEO_Inverse3d. With code 12 the distance is horizontal; other codes take it as a
// slope distance.
void GEO_Traverse3d(const double *x, const double *y, const double *z, const double *azimuth,
                    const double *distance, const double *zenith, int code, double *xout,
                    double *yout, double *zout) {
  double x0 = *x, y0 = *y, z0 = *z;
  double az = *azimuth * kDegToRad;
  double dist = *distance;
  double v = *zenith;
  if (std::fabs(v) < 1e-9) {
    v = 1e-9;
  }
  double h;
  double znew;
  // A negative zenith, such as the -360 from GEO_Inverse3d, means that the height is unknown: the
  // distance is used in plan and the new elevation is marked missing.
  if (v < 0.0) {
    h = dist;
    znew = kNullElev;
  } else {
    double dz;
    if (code == 12) {
      h = dist;
      if (std::fabs(v - 90.0) < 2.7777e-6) {
        dz = 0.0;
      } else {
        double t = std::tan(v * kDegToRad);
        if (std::fabs(t) < 1e-9) {
          t = 1e-9;
        }
        // The rise over a horizontal distance: 100 at zenith 45 rises 100. The limits above keep
        // the tangent from zero and make a level shot exactly level.
        dz = h / t;
      }
    } else {
      // A slope distance is split into plan and height: 100 at zenith 60 gives about 86.6 and 50.
      h = dist * std::sin(v * kDegToRad);
      dz = dist * std::cos(v * kDegToRad);
    }
    if (h < kTol && std::fabs(dz) < kTol) {
      *xout = x0;
      *yout = y0;
      *zout = z0;
      return;
    }
    // A vertical shot gets a plan step of 0.0002, large enough that GEO_DuplicatePoint still tells
    // its two ends apart.
    if (h < kTol) {
      h = 2.0 * kTol;
    }
    // A missing start elevation is passed on as missing instead of having dz added to it.
    znew = ElevPresent(z0) ? z0 + dz : z0;
  }
  *xout = x0 + h * std::sin(az);
  *yout = y0 + h * std::cos(az);
  *zout = znew;
}

// ---- Extents ----

GEO_Rect *GEO_InitMinmaxRect(GEO_Rect *rect) {
  // The limits are reversed, so the first point added replaces all four of them.
  rect->xmin = kEmptyMin;
  rect->ymin = kEmptyMin;
  rect->xmax = -kEmptyMin;
  rect->ymax = -kEmptyMin;
  return rect;
}

void GEO_UpdateMinmaxRect(const GEO_Point *point, GEO_Rect *rect) {
  double x = point->x;
  double y = point->y;
  // The tests are independent and not joined by else, because the first point must set both the
  // minimum and the maximum.
  if (x < rect->xmin)
    rect->xmin = x;
  if (x > rect->xmax)
    rect->xmax = x;
  if (y < rect->ymin)
    rect->ymin = y;
  if (y > rect->ymax)
    rect->ymax = y;
}

// Merging an empty rectangle changes nothing, as its reversed limits lose each comparison.
void GEO_RectUpdateMinmaxRect(const GEO_Rect *r, GEO_Rect *into) {
  GEO_Rect s = *r;
  if (s.xmin < into->xmin)
    into->xmin = s.xmin;
  if (s.ymin < into->ymin)
    into->ymin = s.ymin;
  if (s.xmax > into->xmax)
    into->xmax = s.xmax;
  if (s.ymax > into->ymax)
    into->ymax = s.ymax;
}

// Call it once, after the last point has been added; each further call widens the rectangle again.
GEO_Rect *GEO_AddTolRect(GEO_Rect *rect) {
  rect->xmin -= kTol;
  rect->ymin -= kTol;
  rect->xmax += kTol;
  rect->ymax += kTol;
  return rect;
}

void GEO_CopyRect(GEO_Rect *dst, const GEO_Rect *src) { *dst = *src; }

void GEO_FormRect(const GEO_Point *centre, const double *half_width, const double *half_height,
                  GEO_Rect *rect) {
  GEO_Rect r{centre->x - *half_width, centre->y - *half_height, centre->x + *half_width,
             centre->y + *half_height};
  *rect = r;
}

// A horizontal or vertical line still gets a box 0.0002 wide across its direction.
GEO_Rect *GEO_MinmaxLine(const GEO_Point *a, const GEO_Point *b, GEO_Rect *rect) {
  GEO_Point pa = *a;
  GEO_Point pb = *b;
  GEO_InitMinmaxRect(rect);
  GEO_UpdateMinmaxRect(&pa, rect);
  GEO_UpdateMinmaxRect(&pb, rect);
  return GEO_AddTolRect(rect);
}

// Points on the border count as inside.
int GEO_PointInRect(const GEO_Point *point, const GEO_Rect *rect) {
  return point->x >= rect->xmin && point->x <= rect->xmax && point->y >= rect->ymin &&
         point->y <= rect->ymax;
}

// Rectangles that just touch are not out of each other.
int GEO_RectOutRect(const GEO_Rect *r1, const GEO_Rect *r2) {
  return r1->ymax < r2->ymin || r1->ymin > r2->ymax || r1->xmax < r2->xmin || r1->xmin > r2->xmax;
}

// Returns -1 when the two are apart, 1 when r1 lies strictly inside r2 and 0 otherwise. Equal
// rectangles give 0, and so does an r1 that encloses r2.
int GEO_RectInRect(const GEO_Rect *r1, const GEO_Rect *r2) {
  if (r1->xmax < r2->xmin || r1->xmin > r2->xmax || r1->ymax < r2->ymin || r1->ymin > r2->ymax) {
    return -1;
  }
  if (r1->xmin > r2->xmin && r1->xmax < r2->xmax && r1->ymin > r2->ymin && r1->ymax < r2->ymax) {
    return 1;
  }
  return 0;
}

// A quick rejection: it is true only when both ends lie beyond the same side. A line that passes a
// corner outside, such as (-1, 0.5) to (0.5, 2.5) against the square from 0 to 1, still gives 0,
// so 0 does not prove a crossing.
int GEO_LineOutRect(const GEO_Point *a, const GEO_Point *b, const GEO_Rect *rect) {
  return (a->y < rect->ymin && b->y < rect->ymin) || (a->y > rect->ymax && b->y > rect->ymax) ||
         (a->x < rect->xmin && b->x < rect->xmin) || (a->x > rect->xmax && b->x > rect->xmax);
}

int GEO_LineOutsideBox(const double *x1, const double *y1, const double *x2, const double *y2,
                       const GEO_Rect *rect) {
  return (*x1 < rect->xmin && *x2 < rect->xmin) || (*x1 > rect->xmax && *x2 > rect->xmax) ||
         (*y1 < rect->ymin && *y2 < rect->ymin) || (*y1 > rect->ymax && *y2 > rect->ymax);
}

} // extern "C"
