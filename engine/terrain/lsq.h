// Least-squares fitting: a weighted linear least-squares solve by singular value
// decomposition, and the straight-line fit with errors in both coordinates.
#pragma once

#include <functional>
#include <vector>

// Weighted least squares of m observations in n unknowns: A holds m rows of n doubles
// (row-major) and is overwritten by U; b (m) becomes the unweighted residuals A x - b (0 for
// rows of weight 0); x (n) the solution; w (m) the weights. 0, or -1 for a negative weight,
// m < n, no convergence, all singular values zero or no memory.
int lsq_WeightedSolve(const double *w, double *A, double *x, double *b, int m, int n);

// A = U diag(s) V-transpose for m >= n: U overwrites A, s (n), V (n by n, row-major).
// 0, or -1 when m < n, memory runs out or a value does not converge in 30 iterations.
int lsq_Svd(double *A, int m, int n, double *s, double *V);
// x = V diag(1/s) U-transpose b, leaving out the terms of zero singular values.
void lsq_SvdBackSubstitute(const double *U, const double *s, const double *V, int m, int n,
                           const double *b, double *x);
// b = A x - b with A given by its decomposition.
void lsq_Residuals(const double *U, const double *s, const double *V, int m, int n, const double *x,
                   double *b);

// Straight-line fit y = a + b x with errors sigx, sigy in both coordinates; every array is
// read at positions 1 to n. 0, or -1 when its work vectors cannot be had.
int lsq_FitExy(const double *x, const double *y, int n, const double *sigx, const double *sigy,
               double *a, double *b, double *siga, double *sigb, double *chi2, double *q);
// Ordinary straight-line fit over positions 1 to n, weighted by 1/sig^2 when weighted is set.
void fit_Line(const double *x, const double *y, int n, const double *sig, int weighted, double *a,
              double *b, double *siga, double *sigb, double *chi2, double *q);
// Q(a, x) = 1 - P(a, x), the complemented regularised incomplete gamma function.
double fit_GammaQ(double a, double x);
// Brent's minimisation inside the bracket (ax, bx, cx): the minimum, its abscissa in *xmin.
double fit_BrentMinimum(double ax, double bx, double cx, const std::function<double(double)> &f,
                        double tol, double *xmin);
// Brent's root of f between x1 and x2.
double fit_BrentRoot(const std::function<double(double)> &f, double x1, double x2, double tol);

// A vector of doubles addressed from `low` to `high`.
class FitVector {
public:
  FitVector(int low, int high) : low_(low), data_(static_cast<size_t>(high - low + 1), 0.0) {}
  double &operator[](int i) { return data_[static_cast<size_t>(i - low_)]; }
  double operator[](int i) const { return data_[static_cast<size_t>(i - low_)]; }

private:
  int low_;
  std::vector<double> data_;
};
