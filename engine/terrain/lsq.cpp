// Least-squares fitting: Golub-Reinsch singular value decomposition with back-substitution,
// and the straight-line fit with errors in both coordinates (Brent minimisation over the
// line's angle, Brent root finding for the uncertainties, incomplete gamma for the
// goodness of fit).
#include "terrain/lsq.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "core/runtime/host.h"

namespace {

// A zero b counts as positive, so Sign(-3, 0) is 3. The Householder steps rely on this to get a
// non-zero g even when the pivot is 0.
double Sign(double a, double b) { return b >= 0.0 ? std::fabs(a) : -std::fabs(a); }

// Factors out the larger magnitude so that only a ratio of at most 1 is squared. For 3e200 and
// 4e200 it gives 4e200 * sqrt(1 + 0.5625) = 5e200, where the plain sum of squares would overflow.
double Pythag(double a, double b) {
  double absa = std::fabs(a), absb = std::fabs(b);
  if (absa > absb)
    return absa * std::sqrt(1.0 + (absb / absa) * (absb / absa));
  return absb == 0.0 ? 0.0 : absb * std::sqrt(1.0 + (absa / absb) * (absa / absb));
}

// Showing a message stops nothing: the numeric routines below carry on and still return a value,
// so a caller cannot tell from the result that a limit was hit.
void Show(const char *text) { host_ShowText(text); }

// ln Gamma(x), Lanczos with the six coefficients of the gamma = 5 set.
double GammaLn(double xx) {
  static const double cof[6] = {76.18009172947146,  -86.50532032941677,    24.01409824083091,
                                -1.231739572450155, 0.1208650973866179e-2, -0.5395239384953e-5};
  double x = xx, y = xx;
  double tmp = x + 5.5;
  tmp -= (x + 0.5) * std::log(tmp);
  double ser = 1.000000000190015;
  for (double c : cof)
    ser += c / ++y;
  // The sum approximates Gamma(x + 1); the division by x brings it down to Gamma(x). x must be
  // above 0.
  return -tmp + std::log(2.5066282746310007 * ser / x);
}

constexpr int kGammaIterations = 100;
constexpr double kGammaEps = 3.0e-8;
constexpr double kFpMin = 1.0e-30;

// P(a, x) by its series.
double GammaSeries(double a, double x) {
  if (x <= 0.0) {
    if (x < 0.0)
      Show("x less than 0 in routine gser");
    return 0.0;
  }
  double gln = GammaLn(a);
  double ap = a;
  // Term n is the one before it times x / (a + n). For a = 1, x = 1 the terms 1, 1/2, 1/6 and so
  // on add up to 1.718, and the factor exp(-1) turns that into P = 0.632.
  double del = 1.0 / a, sum = del;
  for (int n = 1; n <= kGammaIterations; ++n) {
    ++ap;
    del *= x / ap;
    sum += del;
    if (std::fabs(del) < std::fabs(sum) * kGammaEps)
      return sum * std::exp(-x + a * std::log(x) - gln);
  }
  Show("a too large, ITMAX too small in routine gser");
  return sum * std::exp(-x + a * std::log(x) - gln);
}

// Q(a, x) by its continued fraction (modified Lentz).
double GammaFraction(double a, double x) {
  double gln = GammaLn(a);
  double b = x + 1.0 - a;
  double c = 1.0 / kFpMin;
  // fit_GammaQ comes here only with x >= a + 1, so b starts at 2 or more and the division is
  // sound.
  double d = 1.0 / b;
  double h = d;
  int i = 1;
  for (; i <= kGammaIterations; ++i) {
    double an = -i * (i - a);
    b += 2.0;
    d = an * d + b;
    // Lentz's method divides by d and c in turn; a value that vanishes is replaced by a tiny one,
    // so that the recurrence goes on instead of dividing by zero.
    if (std::fabs(d) < kFpMin)
      d = kFpMin;
    c = b + an / c;
    if (std::fabs(c) < kFpMin)
      c = kFpMin;
    d = 1.0 / d;
    double del = d * c;
    h *= del;
    if (std::fabs(del - 1.0) < kGammaEps)
      break;
  }
  // i is declared outside the loop for this test: it passes the limit only when the loop ended
  // without the convergence break.
  if (i > kGammaIterations)
    Show("a too large, ITMAX too small in gcf");
  return std::exp(-x + a * std::log(x) - gln) * h;
}

// Brackets a minimum downhill from ax, bx.
void Bracket(double &ax, double &bx, double &cx, double &fa, double &fb, double &fc,
             const std::function<double(double)> &f) {
  constexpr double kGold = 1.618034, kLimit = 100.0, kTiny = 1.0e-20;
  fa = f(ax);
  fb = f(bx);
  // Orders the two points so that going from ax to bx is downhill; cx is then sought further along
  // the same way. The final ax may therefore be greater than cx.
  if (fb > fa) {
    std::swap(ax, bx);
    std::swap(fa, fb);
  }
  cx = bx + kGold * (bx - ax);
  fc = f(cx);
  // Bounded, so that a function falling without end cannot hold the loop.
  for (int guard = 0; fb > fc && guard < 1000; ++guard) {
    // u is the turning point of the parabola through the three points, with kTiny keeping the
    // divisor from zero. For f = (x - 3)^2 from 0 and 1, cx is 2.618, r is 3.854 and q is 8.090,
    // which gives u = 3.
    double r = (bx - ax) * (fb - fc);
    double q = (bx - cx) * (fb - fa);
    double u = bx - ((bx - cx) * q - (bx - ax) * r) /
                        (2.0 * Sign(std::max(std::fabs(q - r), kTiny), q - r));
    double ulim = bx + kLimit * (cx - bx);
    double fu;
    // u lies between bx and cx. If it is lower than cx, the minimum is held by bx, u, cx; if it is
    // higher than bx, by ax, bx, u. Otherwise the parabola was no help and a golden step past cx
    // replaces it.
    if ((bx - u) * (u - cx) > 0.0) {
      fu = f(u);
      if (fu < fc) {
        ax = bx;
        bx = u;
        fa = fb;
        fb = fu;
        return;
      }
      if (fu > fb) {
        cx = u;
        fc = fu;
        return;
      }
      u = cx + kGold * (cx - bx);
      fu = f(u);
    } else if ((cx - u) * (u - ulim) > 0.0) {
      fu = f(u);
      // Still falling beyond cx: the points move on by one here and a further golden step is
      // taken, before the common shift at the end of the loop moves them again.
      if (fu < fc) {
        bx = cx;
        cx = u;
        u = cx + kGold * (cx - bx);
        fb = fc;
        fc = fu;
        fu = f(u);
      }
    } else if ((u - ulim) * (ulim - cx) >= 0.0) {
      // A parabola that is nearly flat can throw u very far, so the step is held to kLimit times
      // the last interval.
      u = ulim;
      fu = f(u);
    } else {
      u = cx + kGold * (cx - bx);
      fu = f(u);
    }
    // Drops the oldest point, so ax, bx, cx stay in order along the line of search.
    ax = bx;
    bx = cx;
    cx = u;
    fa = fb;
    fb = fc;
    fc = fu;
  }
}

} // namespace

// Factors A (m by n, by rows) into U * diag(w) * V-transpose. U replaces A, V is n by n and not
// transposed, and the values in w are not negative but come in no sorted order. Returns -1 when m
// < n, when memory fails or when a value has not converged in 30 rounds; in the last case A, w and
// V hold half-finished work.
int lsq_Svd(double *A, int m, int n, double *w, double *V) {
  if (m < n || n < 0)
    return -1;
  if (n == 0)
    return 0;
  std::vector<double> rv1;
  try {
    rv1.assign(static_cast<size_t>(n), 0.0);
  } catch (const std::bad_alloc &) {
    return -1;
  }
  auto a = [&](int i, int j) -> double & { return A[static_cast<size_t>(i) * n + j]; };
  auto v = [&](int i, int j) -> double & { return V[static_cast<size_t>(i) * n + j]; };
  double g = 0.0, scale = 0.0, anorm = 0.0;
  int l = 0;
  // Householder reduction to bidiagonal form.
  for (int i = 0; i < n; ++i) {
    l = i + 1;
    // Stores the off-diagonal element made by the previous row step, one pass late. On the first
    // pass scale and g are 0, which is why rv1[0] is zero.
    rv1[i] = scale * g;
    g = scale = 0.0;
    double s = 0.0;
    if (i < m) {
      for (int k = i; k < m; ++k)
        scale += std::fabs(a(k, i));
      // Scaling by the sum of magnitudes keeps the squares in range. A zero sum means that the
      // column is already clear and needs no reflection.
      if (scale != 0.0) {
        for (int k = i; k < m; ++k) {
          a(k, i) /= scale;
          s += a(k, i) * a(k, i);
        }
        double f = a(i, i);
        // g takes the sign opposite to f so that f - g adds magnitudes and loses no digits. For
        // the column (3, 4) the scale is 7, g is -5/7 and w[i] becomes -5.
        g = -Sign(std::sqrt(s), f);
        double h = f * g - s;
        a(i, i) = f - g;
        for (int j = l; j < n; ++j) {
          s = 0.0;
          for (int k = i; k < m; ++k)
            s += a(k, i) * a(k, j);
          f = s / h;
          for (int k = i; k < m; ++k)
            a(k, j) += f * a(k, i);
        }
        // The reflection vector stays in A at its original scale; the passes that build V and U
        // read it from there.
        for (int k = i; k < m; ++k)
          a(k, i) *= scale;
      }
    }
    w[i] = scale * g;
    g = s = scale = 0.0;
    if (i < m && i != n - 1) {
      for (int k = l; k < n; ++k)
        scale += std::fabs(a(i, k));
      if (scale != 0.0) {
        for (int k = l; k < n; ++k) {
          a(i, k) /= scale;
          s += a(i, k) * a(i, k);
        }
        double f = a(i, l);
        g = -Sign(std::sqrt(s), f);
        double h = f * g - s;
        a(i, l) = f - g;
        // The part of rv1 not yet settled serves as scratch space; each element gets its final
        // value when the outer loop reaches its index.
        for (int k = l; k < n; ++k)
          rv1[k] = a(i, k) / h;
        for (int j = l; j < m; ++j) {
          s = 0.0;
          for (int k = l; k < n; ++k)
            s += a(j, k) * a(i, k);
          for (int k = l; k < n; ++k)
            a(j, k) += s * rv1[k];
        }
        for (int k = l; k < n; ++k)
          a(i, k) *= scale;
      }
    }
    // The size against which elements are judged later: one is negligible when adding it to anorm
    // leaves anorm unchanged.
    anorm = std::max(anorm, std::fabs(w[i]) + std::fabs(rv1[i]));
  }
  // Right-hand transformations.
  for (int i = n - 1; i >= 0; --i) {
    // V is built from the last column back. l and g still hold the index and off-diagonal element
    // of the pass before, i + 1, so their update must stay at the end of the loop.
    if (i < n - 1) {
      if (g != 0.0) {
        for (int j = l; j < n; ++j)
          v(j, i) = (a(i, j) / a(i, l)) / g;
        // The column just written was divided in two steps, by a(i, l) and then by g, because the
        // product of the two could underflow.
        for (int j = l; j < n; ++j) {
          double s = 0.0;
          for (int k = l; k < n; ++k)
            s += a(i, k) * v(k, j);
          for (int k = l; k < n; ++k)
            v(k, j) += s * v(k, i);
        }
      }
      for (int j = l; j < n; ++j)
        v(i, j) = v(j, i) = 0.0;
    }
    v(i, i) = 1.0;
    g = rv1[i];
    l = i;
  }
  // Left-hand transformations.
  for (int i = std::min(m, n) - 1; i >= 0; --i) {
    l = i + 1;
    g = w[i];
    for (int j = l; j < n; ++j)
      a(i, j) = 0.0;
    if (g != 0.0) {
      g = 1.0 / g;
      for (int j = l; j < n; ++j) {
        double s = 0.0;
        for (int k = l; k < m; ++k)
          s += a(k, i) * a(k, j);
        double f = (s / a(i, i)) * g;
        for (int k = i; k < m; ++k)
          a(k, j) += f * a(k, i);
      }
      for (int j = i; j < m; ++j)
        a(j, i) *= g;
    } else {
      // No reflection was made for this column, so it becomes a column of the unit matrix once 1
      // is added on the diagonal.
      for (int j = i; j < m; ++j)
        a(j, i) = 0.0;
    }
    a(i, i) += 1.0;
  }
  // Diagonalisation of the bidiagonal form.
  for (int k = n - 1; k >= 0; --k) {
    for (int its = 1; its <= 30; ++its) {
      bool flag = true;
      int nm = 0;
      for (l = k; l >= 0; --l) {
        nm = l - 1;
        if (std::fabs(rv1[l]) + anorm == anorm) {
          flag = false;
          break;
        }
        // rv1[0] is always zero, so nm >= 0 here.
        if (std::fabs(w[nm]) + anorm == anorm)
          break;
      }
      // The scan stopped at a negligible w[nm], not at a negligible rv1[l]. Rotations of column nm
      // against columns l to k then remove rv1[l], so that the block stands alone.
      if (flag) {
        double c = 0.0, s = 1.0;
        for (int i = l; i <= k; ++i) {
          double f = s * rv1[i];
          rv1[i] = c * rv1[i];
          if (std::fabs(f) + anorm == anorm)
            break;
          g = w[i];
          double h = Pythag(f, g);
          w[i] = h;
          h = 1.0 / h;
          c = g * h;
          s = -f * h;
          for (int j = 0; j < m; ++j) {
            double y = a(j, nm), z = a(j, i);
            a(j, nm) = y * c + z * s;
            a(j, i) = z * c - y * s;
          }
        }
      }
      double z = w[k];
      // A block of one element has converged. A negative value is made positive by negating its
      // column of V as well, which leaves the product unchanged.
      if (l == k) {
        if (z < 0.0) {
          w[k] = -z;
          for (int j = 0; j < n; ++j)
            v(j, k) = -v(j, k);
        }
        break;
      }
      if (its == 30)
        return -1;
      double x = w[l];
      nm = k - 1;
      double y = w[nm];
      g = rv1[nm];
      double h = rv1[k];
      // Computes the shift from the lower 2 by 2 corner of the block, which speeds up the
      // convergence of w[k].
      double f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0 * h * y);
      g = Pythag(f, 1.0);
      f = ((x - z) * (x + z) + h * ((y / (f + Sign(g, f))) - h)) / x;
      double c = 1.0, s = 1.0;
      // One QR sweep: each pass makes two rotations, the first applied to the columns of V, the
      // second to those of U, and pushes the unwanted element one place down until it leaves the
      // block.
      for (int j = l; j <= nm; ++j) {
        int i = j + 1;
        g = rv1[i];
        y = w[i];
        h = s * g;
        g = c * g;
        z = Pythag(f, h);
        rv1[j] = z;
        c = f / z;
        s = h / z;
        f = x * c + g * s;
        g = g * c - x * s;
        h = y * s;
        y *= c;
        for (int jj = 0; jj < n; ++jj) {
          x = v(jj, j);
          z = v(jj, i);
          v(jj, j) = x * c + z * s;
          v(jj, i) = z * c - x * s;
        }
        z = Pythag(f, h);
        w[j] = z;
        // With z at 0 the angle of the rotation is arbitrary, so the c and s already at hand are
        // kept.
        if (z != 0.0) {
          z = 1.0 / z;
          c = f * z;
          s = h * z;
        }
        f = c * g + s * y;
        x = c * y - s * g;
        for (int jj = 0; jj < m; ++jj) {
          y = a(jj, j);
          z = a(jj, i);
          a(jj, j) = y * c + z * s;
          a(jj, i) = z * c - y * s;
        }
      }
      rv1[l] = 0.0;
      rv1[k] = f;
      w[k] = x;
    }
  }
  return 0;
}

// Computes x = V * diag(1/s) * U-transpose * b. A singular value of exactly 0 contributes nothing
// instead of dividing by zero, which picks the shortest of the equally good solutions; callers
// must therefore set negligible values to 0 beforehand.
void lsq_SvdBackSubstitute(const double *U, const double *s, const double *V, int m, int n,
                           const double *b, double *x) {
  std::vector<double> tmp(static_cast<size_t>(n), 0.0);
  for (int j = 0; j < n; ++j) {
    if (s[j] == 0.0)
      continue;
    double sum = 0.0;
    for (int i = 0; i < m; ++i)
      sum += U[static_cast<size_t>(i) * n + j] * b[i];
    tmp[static_cast<size_t>(j)] = sum / s[j];
  }
  for (int j = 0; j < n; ++j) {
    double sum = 0.0;
    for (int k = 0; k < n; ++k)
      sum += V[static_cast<size_t>(j) * n + k] * tmp[static_cast<size_t>(k)];
    x[j] = sum;
  }
}

// Turns b from the right-hand side into A x - b, so a positive residual means that the model lies
// above the observation. It works from the factors because lsq_Svd has overwritten A.
void lsq_Residuals(const double *U, const double *s, const double *V, int m, int n, const double *x,
                   double *b) {
  // A x = U (s * (V-transpose x)).
  std::vector<double> t(static_cast<size_t>(n), 0.0);
  for (int k = 0; k < n; ++k) {
    double sum = 0.0;
    for (int j = 0; j < n; ++j)
      sum += V[static_cast<size_t>(j) * n + k] * x[j];
    t[static_cast<size_t>(k)] = s[k] * sum;
  }
  for (int i = 0; i < m; ++i) {
    double sum = 0.0;
    for (int k = 0; k < n; ++k)
      sum += U[static_cast<size_t>(i) * n + k] * t[static_cast<size_t>(k)];
    b[i] = sum - b[i];
  }
}

// Minimises the sum of w[i] times the squared residual by scaling each row and its b with the root
// of the weight. On success A holds U and b the residuals A x - b in original units. On -1, which
// includes a negative weight, m < n, n = 0 and an all-zero matrix, A and b may already be changed
// and must not be reused.
int lsq_WeightedSolve(const double *w, double *A, double *x, double *b, int m, int n) {
  if (m < 0 || n < 0)
    return -1;
  for (int i = 0; i < m; ++i) {
    if (w[i] < 0.0)
      return -1;
    double root = std::sqrt(w[i]);
    b[i] *= root;
    for (int j = 0; j < n; ++j)
      A[static_cast<size_t>(i) * n + j] *= root;
  }
  if (m < n)
    return -1;
  std::vector<double> s, V;
  try {
    s.assign(static_cast<size_t>(n), 0.0);
    V.assign(static_cast<size_t>(n) * static_cast<size_t>(n), 0.0);
  } catch (const std::bad_alloc &) {
    return -1;
  }
  if (lsq_Svd(A, m, n, s.data(), V.data()) != 0)
    return -1;
  double norm = 0.0;
  for (double v : s)
    norm += v * v;
  norm = std::sqrt(norm);
  if (norm == 0.0)
    return -1;
  // Clears singular values that are negligible beside their overall norm, so that
  // back-substitution skips them. With n = 4 and a norm of 1 the limit is 5e-21.
  double root = std::sqrt(static_cast<double>(n));
  for (double &v : s)
    if (root * std::fabs(v) < 1e-20 * norm)
      v = 0.0;
  lsq_SvdBackSubstitute(A, s.data(), V.data(), m, n, b, x);
  lsq_Residuals(A, s.data(), V.data(), m, n, x, b);
  // Takes the row scaling out again: with weight 4 the row was doubled, so a scaled residual of 6
  // is reported as 3. A row of weight 0 was wiped out and reports 0.
  for (int i = 0; i < m; ++i)
    b[i] = w[i] > 0.0 ? b[i] / std::sqrt(w[i]) : 0.0;
  return 0;
}

double fit_GammaQ(double a, double x) {
  if (x < 0.0 || a <= 0.0)
    Show("Invalid arguments in routine gammq");
  // The series converges fast below a + 1, the continued fraction above it. For a = 1, x = 1 the
  // series gives P = 0.632, so Q is 0.368.
  if (x < a + 1.0)
    return 1.0 - GammaSeries(a, x);
  return GammaFraction(a, x);
}

// Fits y = a + b x with errors in y only. Arrays are read from index 1 to n, and sig is read only
// when weighted is set. It needs more than two points, since n - 2 is the number of degrees of
// freedom, and x values that are not all equal, or st2 is 0.
void fit_Line(const double *x, const double *y, int n, const double *sig, int weighted, double *a,
              double *b, double *siga, double *sigb, double *chi2, double *q) {
  double sx = 0.0, sy = 0.0, ss = 0.0, st2 = 0.0;
  *b = 0.0;
  for (int i = 1; i <= n; ++i) {
    double wt = weighted ? 1.0 / (sig[i] * sig[i]) : 1.0;
    ss += wt;
    sx += x[i] * wt;
    sy += y[i] * wt;
  }
  // Measuring x from its weighted mean separates slope from intercept. For (1, 1), (2, 2), (3, 4)
  // the mean is 2, st2 is 2 and the sum is 3, so b = 1.5 and a = (7 - 9) / 3 = -0.667.
  double sxoss = sx / ss;
  for (int i = 1; i <= n; ++i) {
    double sigma = weighted ? sig[i] : 1.0;
    double t = (x[i] - sxoss) / sigma;
    st2 += t * t;
    *b += t * y[i] / sigma;
  }
  *b /= st2;
  *a = (sy - sx * *b) / ss;
  *siga = std::sqrt((1.0 + sx * sx / (ss * st2)) / ss);
  *sigb = std::sqrt(1.0 / st2);
  *chi2 = 0.0;
  for (int i = 1; i <= n; ++i) {
    double r = y[i] - *a - *b * x[i];
    if (weighted)
      r /= sig[i];
    *chi2 += r * r;
  }
  if (weighted) {
    *q = fit_GammaQ(0.5 * (n - 2), 0.5 * *chi2);
  } else {
    *q = 1.0;
    // Without given errors the scatter about the line stands in for them, and the uncertainties
    // computed for unit errors are scaled by it.
    double sigdat = std::sqrt(*chi2 / (n - 2));
    *siga *= sigdat;
    *sigb *= sigdat;
  }
}

// Expects bx between ax and cx with f lower there than at both ends; the ends may come in either
// order. Returns the lowest value found and puts its place in xmin, even when the iterations run
// out.
double fit_BrentMinimum(double ax, double bx, double cx, const std::function<double(double)> &f,
                        double tol, double *xmin) {
  constexpr int kIterations = 100;
  constexpr double kCGold = 0.3819660, kZeps = 1.0e-10;
  double a = std::min(ax, cx), b = std::max(ax, cx);
  double d = 0.0, e = 0.0;
  // x is the best point so far, w the second best and v the former w. The parabola is laid through
  // these three.
  double x = bx, w = bx, v = bx;
  double fx = f(x), fw = fx, fv = fx;
  for (int iter = 1; iter <= kIterations; ++iter) {
    double xm = 0.5 * (a + b);
    double tol1 = tol * std::fabs(x) + kZeps;
    double tol2 = 2.0 * tol1;
    if (std::fabs(x - xm) <= tol2 - 0.5 * (b - a)) {
      *xmin = x;
      return fx;
    }
    if (std::fabs(e) > tol1) {
      double r = (x - w) * (fx - fv);
      double q = (x - v) * (fx - fw);
      double p = (x - v) * q - (x - w) * r;
      q = 2.0 * (q - r);
      if (q > 0.0)
        p = -p;
      q = std::fabs(q);
      double etemp = e;
      e = d;
      // The parabolic step p / q is taken only if it lands inside (a, b) and is less than half the
      // step before last, which forces the steps to shrink. Otherwise a golden section step goes
      // into the larger part.
      if (std::fabs(p) >= std::fabs(0.5 * q * etemp) || p <= q * (a - x) || p >= q * (b - x)) {
        e = x >= xm ? a - x : b - x;
        d = kCGold * e;
      } else {
        d = p / q;
        double u = x + d;
        if (u - a < tol2 || b - u < tol2)
          d = Sign(tol1, xm - x);
      }
    } else {
      e = x >= xm ? a - x : b - x;
      d = kCGold * e;
    }
    // Points closer than tol1 to x would differ only by rounding, so f is evaluated at least that
    // far away.
    double u = std::fabs(d) >= tol1 ? x + d : x + Sign(tol1, d);
    double fu = f(u);
    if (fu <= fx) {
      if (u >= x)
        a = x;
      else
        b = x;
      v = w;
      w = x;
      x = u;
      fv = fw;
      fw = fx;
      fx = fu;
    } else {
      if (u < x)
        a = u;
      else
        b = u;
      if (fu <= fw || w == x) {
        v = w;
        w = u;
        fv = fw;
        fw = fu;
      } else if (fu <= fv || v == x || v == w) {
        v = u;
        fv = fu;
      }
    }
  }
  Show("Too many iterations in brent");
  *xmin = x;
  return fx;
}

// Finds where f crosses zero between x1 and x2, which must give values of opposite sign; equal
// signs are reported, but the search still runs.
double fit_BrentRoot(const std::function<double(double)> &f, double x1, double x2, double tol) {
  constexpr int kIterations = 100;
  constexpr double kEps = 3.0e-8;
  double a = x1, b = x2, c = x2, d = 0.0, e = 0.0;
  double fa = f(a), fb = f(b);
  if ((fa > 0.0 && fb > 0.0) || (fa < 0.0 && fb < 0.0))
    Show("Root must be bracketed in zbrent");
  double fc = fb;
  for (int iter = 1; iter <= kIterations; ++iter) {
    // Keeps the root between b and c. As c starts equal to b, the first pass always comes in here
    // and sets c to a, unless fb is 0 and b is returned.
    if ((fb > 0.0 && fc > 0.0) || (fb < 0.0 && fc < 0.0)) {
      c = a;
      fc = fa;
      e = d = b - a;
    }
    // Makes b the end with the smaller value, as it is the one refined and returned.
    if (std::fabs(fc) < std::fabs(fb)) {
      a = b;
      b = c;
      c = a;
      fa = fb;
      fb = fc;
      fc = fa;
    }
    double tol1 = 2.0 * kEps * std::fabs(b) + 0.5 * tol;
    double xm = 0.5 * (c - b);
    if (std::fabs(xm) <= tol1 || fb == 0.0)
      return b;
    if (std::fabs(e) >= tol1 && std::fabs(fa) > std::fabs(fb)) {
      double s = fb / fa, p, q;
      // With only two distinct points this is the secant step, with three an inverse quadratic
      // one.
      if (a == c) {
        p = 2.0 * xm * s;
        q = 1.0 - s;
      } else {
        q = fa / fc;
        double r = fb / fc;
        p = s * (2.0 * xm * q * (q - r) - (b - a) * (r - 1.0));
        q = (q - 1.0) * (r - 1.0) * (s - 1.0);
      }
      if (p > 0.0)
        q = -q;
      p = std::fabs(p);
      double min1 = 3.0 * xm * q - std::fabs(tol1 * q);
      double min2 = std::fabs(e * q);
      // Accepts the interpolated step if it stays within three quarters of the way from b to c and
      // is under half the step before last; otherwise bisects.
      if (2.0 * p < std::min(min1, min2)) {
        e = d;
        d = p / q;
      } else {
        d = xm;
        e = d;
      }
    } else {
      d = xm;
      e = d;
    }
    a = b;
    fa = fb;
    b += std::fabs(d) > tol1 ? d : Sign(tol1, xm);
    fb = f(b);
  }
  Show("Maximum number of iterations exceeded in zbrent");
  return b;
}

// Fits y = a + b x with errors in both coordinates, arrays indexed from 1 to n. The search runs
// over the line's angle, so that steep lines cause no trouble, and the uncertainties come from the
// angles at which chi-square has risen by 1. Returns -1 only when memory fails.
int lsq_FitExy(const double *x, const double *y, int n, const double *sigx, const double *sigy,
               double *a, double *b, double *siga, double *sigb, double *chi2, double *q) {
  constexpr double kBig = 1.0e30, kPotn = 1.571, kPi = 3.141592653589793;
  constexpr double kTol = 1.0e-7;
  if (n < 0)
    n = 0;
  try {
    FitVector xx(1, n), yy(1, n), sx(1, n), sy(1, n), ww(1, n);
    auto meanVar = [n](const double *v, double *mean, double *var) {
      double s = 0.0;
      for (int j = 1; j <= n; ++j)
        s += v[j];
      *mean = s / n;
      double ep = 0.0, sq = 0.0;
      for (int j = 1; j <= n; ++j) {
        double d = v[j] - *mean;
        ep += d;
        sq += d * d;
      }
      *var = (sq - ep * ep / n) / (n - 1);
    };
    double mean = 0.0, varx = 0.0, vary = 0.0;
    meanVar(x, &mean, &varx);
    meanVar(y, &mean, &vary);
    // Gives y the same spread as x, so that the angle is well conditioned; the results are divided
    // by scale at the end. With variances 4 and 100 the scale is 0.2, and a scaled slope of 1
    // means 5.
    double scale = std::sqrt(varx / vary);
    for (int j = 1; j <= n; ++j) {
      xx[j] = x[j];
      yy[j] = y[j] * scale;
      sx[j] = sigx[j];
      sy[j] = sigy[j] * scale;
      ww[j] = std::sqrt(sx[j] * sx[j] + sy[j] * sy[j]);
    }
    double offset = 0.0, intercept = 0.0;
    // Chi-square at one angle, less offset. It also leaves the weights in ww and the best
    // intercept for that angle, which the code below reads, so the order of calls matters.
    auto chixy = [&](double angle) {
      double slope = std::tan(angle);
      double avex = 0.0, avey = 0.0, sumw = 0.0;
      for (int j = 1; j <= n; ++j) {
        double d = (slope * sx[j]) * (slope * sx[j]) + sy[j] * sy[j];
        ww[j] = d == 0.0 ? kBig : 1.0 / d;
        sumw += ww[j];
        avex += ww[j] * xx[j];
        avey += ww[j] * yy[j];
      }
      if (sumw == 0.0)
        sumw = kBig;
      avex /= sumw;
      avey /= sumw;
      intercept = avey - slope * avex;
      double ans = -offset;
      for (int j = 1; j <= n; ++j) {
        double r = yy[j] - intercept - slope * xx[j];
        ans += ww[j] * r * r;
      }
      return ans;
    };
    // The function object copies the lambda but not what it refers to, so a later change of offset
    // takes effect in f.
    std::function<double(double)> f = chixy;

    double dum1, dum2, dum3, dum4, b0;
    // The work copy ww holds the combined errors here.
    std::vector<double> sig(static_cast<size_t>(n) + 1, 0.0), xs(sig), ys(sig);
    for (int j = 1; j <= n; ++j) {
      sig[static_cast<size_t>(j)] = ww[j];
      xs[static_cast<size_t>(j)] = xx[j];
      ys[static_cast<size_t>(j)] = yy[j];
    }
    fit_Line(xs.data(), ys.data(), n, sig.data(), 1, &dum1, &b0, &dum2, &dum3, &dum4, &dum4);

    // Elements 1 to 3 are the bracket, which Bracket moves; 4 to 6 keep fixed samples at level, at
    // the first-guess slope and near vertical. All six serve again in the search for the
    // uncertainties.
    double ang[7] = {}, ch[7] = {};
    ang[1] = 0.0;
    ang[2] = std::atan(b0);
    ang[4] = 0.0;
    ang[5] = ang[2];
    ang[6] = kPotn;
    for (int j = 4; j <= 6; ++j)
      ch[j] = f(ang[j]);
    Bracket(ang[1], ang[2], ang[3], ch[1], ch[2], ch[3], f);
    double theta = 0.0;
    // The last angle tried need not be the best one, so f is called again at theta to make
    // intercept and ww belong to it.
    fit_BrentMinimum(ang[1], ang[2], ang[3], f, kTol, &theta);
    *chi2 = f(theta);
    // The intercept that minimises chi-square at this slope, and its variance.
    *a = intercept;
    double r2 = 0.0;
    for (int j = 1; j <= n; ++j)
      r2 += ww[j];
    r2 = 1.0 / r2;
    *q = fit_GammaQ(0.5 * (n - 2), *chi2 * 0.5);

    double bmx = kBig, bmn = kBig;
    // From here on f is -1 at theta and crosses zero where chi-square has risen by 1.
    offset = *chi2 + 1.0;
    for (int j = 1; j <= 6; ++j) {
      if (ch[j] > offset) {
        // A line's direction repeats every pi, so each sample lies above theta at one distance and
        // below it at pi less that. For theta 0.5 and a sample at 0 the way down is 0.5 and the
        // way up 2.64. The nearest in each direction bounds a root search.
        double d1 = std::fabs(ang[j] - theta);
        while (d1 >= kPi)
          d1 -= kPi;
        double d2 = kPi - d1;
        if (ang[j] < theta)
          std::swap(d1, d2);
        bmx = std::min(bmx, d1);
        bmn = std::min(bmn, d2);
      }
    }
    // If no sample exceeds the limit, there is nothing to bracket a root with, and both
    // uncertainties are reported as kBig.
    if (bmx < kBig) {
      bmx = fit_BrentRoot(f, theta, theta + bmx, kTol) - theta;
      // Must be read before the next root search overwrites intercept.
      double amx = intercept - *a;
      bmn = fit_BrentRoot(f, theta, theta - bmn, kTol) - theta;
      double amn = intercept - *a;
      // The slope is tan(theta), so a small change of angle changes it by that amount over the
      // squared cosine.
      double cosine = std::cos(theta);
      *sigb = std::sqrt(0.5 * (bmx * bmx + bmn * bmn)) / (scale * cosine * cosine);
      *siga = std::sqrt(0.5 * (amx * amx + amn * amn) + r2) / scale;
    } else {
      *sigb = *siga = kBig;
    }
    *a /= scale;
    *b = std::tan(theta) / scale;
    return 0;
  } catch (const std::bad_alloc &) {
    Show("allocation failure in vector()");
    return -1;
  }
}
