// Orientation and in-circle tests: a floating-point filter (inline) with an exact expansion
// fallback.
#pragma once

#include <cmath>

namespace tin {

double OrientExact(const double *a, const double *b, const double *c);
double InCircleExact(const double *a, const double *b, const double *c, const double *d);

namespace detail {
constexpr double kEpsilon = 1.1102230246251565e-16; // half an ulp of 1
constexpr double kOrientBound = (3.0 + 16.0 * kEpsilon) * kEpsilon;
constexpr double kInCircleBound = (10.0 + 96.0 * kEpsilon) * kEpsilon;
} // namespace detail

// > 0 when c lies left of a->b, < 0 right, 0 on the line; exact.
inline double Orient(const double *a, const double *b, const double *c) {
  double left = (a[0] - c[0]) * (b[1] - c[1]);
  double right = (a[1] - c[1]) * (b[0] - c[0]);
  double det = left - right;
  double bound = detail::kOrientBound * (std::fabs(left) + std::fabs(right));
  if (det > bound || -det > bound)
    return det;
  return OrientExact(a, b, c);
}

// > 0 when d lies inside the circle through a, b, c (counter-clockwise), < 0 outside, 0 on it;
// exact.
inline double InCircle(const double *a, const double *b, const double *c, const double *d) {
  double adx = a[0] - d[0], ady = a[1] - d[1];
  double bdx = b[0] - d[0], bdy = b[1] - d[1];
  double cdx = c[0] - d[0], cdy = c[1] - d[1];
  double bdxcdy = bdx * cdy, cdxbdy = cdx * bdy;
  double alift = adx * adx + ady * ady;
  double cdxady = cdx * ady, adxcdy = adx * cdy;
  double blift = bdx * bdx + bdy * bdy;
  double adxbdy = adx * bdy, bdxady = bdx * ady;
  double clift = cdx * cdx + cdy * cdy;
  double det = alift * (bdxcdy - cdxbdy) + blift * (cdxady - adxcdy) + clift * (adxbdy - bdxady);
  double permanent = (std::fabs(bdxcdy) + std::fabs(cdxbdy)) * alift +
                     (std::fabs(cdxady) + std::fabs(adxcdy)) * blift +
                     (std::fabs(adxbdy) + std::fabs(bdxady)) * clift;
  double bound = detail::kInCircleBound * permanent;
  if (det > bound || -det > bound)
    return det;
  return InCircleExact(a, b, c, d);
}

} // namespace tin
