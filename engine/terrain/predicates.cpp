// Orientation and in-circle tests. The double result is taken when it exceeds its error
// bound; otherwise the determinant is evaluated exactly in floating-point expansions.
#include "terrain/predicates.h"

#include <cmath>
#include <vector>

namespace {

using Expansion = std::vector<double>;

// Splits a + b into the rounded sum x and its rounding error y, so that x + y equals a + b
// exactly, whichever operand is larger. With a = 1 and b = 2^-60, x is 1 and y is 2^-60.
void TwoSum(double a, double b, double &x, double &y) {
  x = a + b;
  double bv = x - a;
  double av = x - bv;
  y = (a - av) + (b - bv);
}

// The fused multiply-add rounds once, so y is exactly the part of a * b that x lost.
void TwoProduct(double a, double b, double &x, double &y) {
  x = a * b;
  y = std::fma(a, b, -x);
}

// e + f for non-overlapping expansions (components in increasing magnitude).
Expansion Sum(const Expansion &e, const Expansion &f) {
  Expansion h = e;
  for (double b : f) {
    Expansion g;
    g.reserve(h.size() + 1);
    double q = b;
    for (double hi : h) {
      double s = 0, t = 0;
      TwoSum(q, hi, s, t);
      // Zero errors are dropped, which keeps the expansion short; components that cancel leave
      // nothing behind.
      if (t != 0)
        g.push_back(t);
      q = s;
    }
    if (q != 0)
      g.push_back(q);
    h = std::move(g);
  }
  return h;
}

Expansion Scale(const Expansion &e, double b) {
  Expansion h;
  for (double ei : e) {
    double p = 0, l = 0;
    TwoProduct(ei, b, p, l);
    // The low part goes first because Sum expects components in increasing magnitude.
    h = Sum(h, Expansion{l, p});
  }
  return h;
}

Expansion Product(const Expansion &e, const Expansion &f) {
  Expansion h;
  for (double fi : f)
    h = Sum(h, Scale(e, fi));
  return h;
}

Expansion Negate(Expansion e) {
  for (double &v : e)
    v = -v;
  return e;
}

Expansion Diff(double a, double b) {
  double x = 0, y = 0;
  TwoSum(a, -b, x, y);
  return Expansion{y, x};
}

// The components do not overlap, so the largest nonzero one outweighs the rest and carries the
// sign of the whole; its size is just an approximation. An empty or all-zero expansion gives 0.
double SignOf(const Expansion &e) {
  for (auto it = e.rbegin(); it != e.rend(); ++it)
    if (*it != 0)
      return *it;
  return 0;
}

} // namespace

namespace tin {

double OrientExact(const double *a, const double *b, const double *c) {
  Expansion acx = Diff(a[0], c[0]), bcy = Diff(b[1], c[1]);
  Expansion acy = Diff(a[1], c[1]), bcx = Diff(b[0], c[0]);
  return SignOf(Sum(Product(acx, bcy), Negate(Product(acy, bcx))));
}

double InCircleExact(const double *a, const double *b, const double *c, const double *d) {
  Expansion adx = Diff(a[0], d[0]), ady = Diff(a[1], d[1]);
  Expansion bdx = Diff(b[0], d[0]), bdy = Diff(b[1], d[1]);
  Expansion cdx = Diff(c[0], d[0]), cdy = Diff(c[1], d[1]);
  Expansion alift = Sum(Product(adx, adx), Product(ady, ady));
  Expansion blift = Sum(Product(bdx, bdx), Product(bdy, bdy));
  Expansion clift = Sum(Product(cdx, cdx), Product(cdy, cdy));
  Expansion bc = Sum(Product(bdx, cdy), Negate(Product(cdx, bdy)));
  Expansion ca = Sum(Product(cdx, ady), Negate(Product(adx, cdy)));
  Expansion ab = Sum(Product(adx, bdy), Negate(Product(bdx, ady)));
  return SignOf(Sum(Sum(Product(alift, bc), Product(blift, ca)), Product(clift, ab)));
}

} // namespace tin
