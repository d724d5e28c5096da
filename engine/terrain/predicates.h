// Orientation and in-circle tests: a floating-point filter with an exact expansion fallback.
#pragma once

namespace tin {

// > 0 when c lies left of a->b, < 0 right, 0 on the line; exact.
double Orient(const double *a, const double *b, const double *c);
// > 0 when d lies inside the circle through a, b, c (counter-clockwise), < 0 outside, 0 on it;
// exact.
double InCircle(const double *a, const double *b, const double *c, const double *d);

} // namespace tin
