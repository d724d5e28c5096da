// Roots of small polynomials with complex coefficients: Laguerre's method with deflation.
// Internal to the library (the tests include it directly).
#pragma once

#include <array>
#include <cmath>
#include <complex>

namespace fenlow::detail {

using Complex = std::complex<double>;

inline constexpr int kMaxPolyDegree = 8;

// Refines x towards a root of c[0..m] (lowest degree first). False after 100 steps.
inline bool laguerreRoot(const Complex *c, int m, Complex &x, double tol, bool polish) {
  constexpr double kEps = 6e-8;
  for (int step = 0; step < 100; ++step) {
    Complex p = c[m];
    Complex d1 = 0.0;
    Complex d2 = 0.0; // p''/2
    const double ax = std::abs(x);
    double bound = std::abs(p);
    for (int k = m - 1; k >= 0; --k) {
      d2 = x * d2 + d1;
      d1 = x * d1 + p;
      p = x * p + c[k];
      bound = bound * ax + std::abs(c[k]);
    }
    if (std::abs(p) <= kEps * bound)
      return true;
    if (std::abs(d1) < kEps && std::abs(d2) < kEps) {
      x += kEps;
      continue;
    }
    const Complex g = d1 / p;
    const Complex h = g * g - 2.0 * d2 / p;
    const Complex sq = std::sqrt(static_cast<double>(m - 1) * (static_cast<double>(m) * h - g * g));
    Complex den = g + sq;
    const Complex other = g - sq;
    if (std::abs(den) < std::abs(other))
      den = other;
    if (std::abs(den) == 0.0) {
      x += kEps;
      continue;
    }
    const Complex dx = static_cast<double>(m) / den;
    const Complex next = x - dx;
    if (next == x)
      return true;
    x = next;
    if (!polish && std::abs(dx) <= tol * std::abs(x))
      return true;
  }
  return false;
}

// Newton steps on c[0..n] from a Laguerre estimate x: the 6e-8 stopping test leaves roots
// good to about 1e-7, and a real root then keeps an imaginary part that can pass the
// callers' cut-off. Steps are taken only while they are small and reduce |p|.
inline void refineRoot(const Complex *c, int n, Complex &x) {
  auto eval = [c, n](Complex z, Complex &dp) {
    Complex p = c[n];
    dp = 0.0;
    for (int k = n - 1; k >= 0; --k) {
      dp = dp * z + p;
      p = p * z + c[k];
    }
    return p;
  };
  Complex dp;
  Complex p = eval(x, dp);
  for (int step = 0; step < 8 && std::abs(p) > 0.0 && std::abs(dp) > 0.0; ++step) {
    const Complex dx = p / dp;
    if (std::abs(dx) > 1e-3 * std::fmax(1.0, std::abs(x)))
      break;
    Complex dpNext;
    const Complex next = x - dx;
    const Complex pNext = eval(next, dpNext);
    if (!(std::abs(pNext) < std::abs(p)))
      break;
    x = next;
    p = pNext;
    dp = dpNext;
  }
}

// Roots of the polynomial coeffs[0..n] (lowest degree first, n <= kMaxPolyDegree) into
// roots; returns how many were found. Leading coefficients at most tol times the largest
// are dropped. A failed iteration ends the search with the roots found so far.
inline int polynomialRoots(const Complex *coeffs, int n, double tol, bool polish, Complex *roots) {
  if (n < 0 || n > kMaxPolyDegree)
    return 0;
  std::array<Complex, kMaxPolyDegree + 1> a{};
  double largest = 0.0;
  for (int k = 0; k <= n; ++k) {
    a[static_cast<std::size_t>(k)] = coeffs[k];
    largest = std::fmax(largest, std::abs(coeffs[k]));
  }
  while (n > 0 && std::abs(a[static_cast<std::size_t>(n)]) <= tol * largest)
    --n;
  const std::array<Complex, kMaxPolyDegree + 1> original = a;
  const int degree = n;
  int found = 0;
  for (int j = n; j >= 1; --j) {
    Complex x = 0.0;
    if (!laguerreRoot(a.data(), j, x, tol, polish)) {
      // The start at 0 can stall (p' and p'' vanish there, as for x^4 - c): try once
      // more from a point on the circle of the roots' mean modulus.
      const double r = std::pow(std::abs(a[0]) / std::abs(a[static_cast<std::size_t>(j)]),
                                1.0 / static_cast<double>(j));
      x = std::polar(std::isfinite(r) && r > 0.0 ? r : 1.0, 0.6435011087932844);
      if (!laguerreRoot(a.data(), j, x, tol, polish))
        break;
    }
    refineRoot(original.data(), degree, x);
    if (std::abs(x.imag()) <= 2.0 * tol * std::abs(x.real()))
      x = Complex(x.real(), 0.0);
    roots[found++] = x;
    // Synthetic division by (z - x).
    Complex carry = a[static_cast<std::size_t>(j)];
    for (int k = j - 1; k >= 0; --k) {
      const Complex c = a[static_cast<std::size_t>(k)];
      a[static_cast<std::size_t>(k)] = carry;
      carry = x * carry + c;
    }
  }
  return found;
}

} // namespace fenlow::detail
