// Least squares by singular value decomposition and the straight-line fits.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "terrain/lsq.h"
#include "testing/fake_host.h"

namespace {

TEST(LeastSquares, SingularValuesOfAScaledIdentityBlock) {
  // 3 by 2: the singular values are 3 and 4, U V-transpose gives A back.
  std::vector<double> A{3, 0, 0, 4, 0, 0}, original = A, s(2), V(4);
  // The decomposition overwrites A with U, so the copy in original is what the product is checked
  // against.
  ASSERT_EQ(lsq_Svd(A.data(), 3, 2, s.data(), V.data()), 0);
  // The test assumes no order for the singular values, so it sorts the two before comparing.
  std::vector<double> sorted{std::min(s[0], s[1]), std::max(s[0], s[1])};
  EXPECT_NEAR(sorted[0], 3.0, 1e-12);
  EXPECT_NEAR(sorted[1], 4.0, 1e-12);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 2; ++j) {
      double sum = 0;
      for (int k = 0; k < 2; ++k)
        sum += A[i * 2 + k] * s[k] * V[j * 2 + k];
      EXPECT_NEAR(sum, original[i * 2 + j], 1e-12) << i << " " << j;
    }
}

TEST(LeastSquares, ADecompositionRebuildsAGeneralMatrix) {
  std::vector<double> A{2, -1, 0.5, 1, 3, -2, 0, 1, 4, -3, 2, 1}, original = A, s(3), V(9);
  ASSERT_EQ(lsq_Svd(A.data(), 4, 3, s.data(), V.data()), 0);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j) {
      double sum = 0;
      // Any order of singular values passes here, since each s[k] is paired with column k of both
      // U and V.
      for (int k = 0; k < 3; ++k)
        sum += A[i * 3 + k] * s[k] * V[j * 3 + k];
      EXPECT_NEAR(sum, original[i * 3 + j], 1e-12);
    }
}

TEST(LeastSquares, ALineThroughThreePointsAndItsResiduals) {
  // y = c0 + c1 x through (0, 0), (1, 1), (2, 1): c = (1/6, 1/2).
  std::vector<double> A{1, 0, 1, 1, 1, 2}, b{0, 1, 1}, x(2), w{1, 1, 1};
  // Each row of A is (1, x), so x[0] comes back as the intercept and x[1] as the slope.
  ASSERT_EQ(lsq_WeightedSolve(w.data(), A.data(), x.data(), b.data(), 3, 2), 0);
  EXPECT_NEAR(x[0], 1.0 / 6, 1e-12);
  EXPECT_NEAR(x[1], 0.5, 1e-12);
  // The solve replaces b with fitted minus observed values: at x = 1 the line gives 1/6 + 1/2 =
  // 2/3, and 2/3 - 1 = -1/3.
  EXPECT_NEAR(b[0], 1.0 / 6, 1e-12);
  EXPECT_NEAR(b[1], -1.0 / 3, 1e-12);
  EXPECT_NEAR(b[2], 1.0 / 6, 1e-12);
}

TEST(LeastSquares, WeightsScaleTheRowsAndResidualsComeBackUnweighted) {
  // Weight 4 on (2, 1): normal equations [6 9; 9 17] c = [5 9] give c = (4/21, 3/7).
  std::vector<double> A{1, 0, 1, 1, 1, 2}, b{0, 1, 1}, x(2), w{1, 1, 4};
  ASSERT_EQ(lsq_WeightedSolve(w.data(), A.data(), x.data(), b.data(), 3, 2), 0);
  EXPECT_NEAR(x[0], 4.0 / 21, 1e-12);
  EXPECT_NEAR(x[1], 3.0 / 7, 1e-12);
  // The line gives 4/21 + 6/7 = 22/21 at x = 2, so the plain residual is 1/21; one still scaled by
  // the root of the weight would be 2/21.
  EXPECT_NEAR(b[2], 1.0 / 21, 1e-12);
  EXPECT_NEAR(b[0], 4.0 / 21, 1e-12);
}

TEST(LeastSquares, Failures) {
  std::vector<double> A(6, 1.0), b(2, 1.0), x(3, 7.0), w(2, 1.0);
  // Two observations of three unknowns.
  EXPECT_EQ(lsq_WeightedSolve(w.data(), A.data(), x.data(), b.data(), 2, 3), -1);
  // A negative weight; x stays.
  std::vector<double> A2{1, 0, 1, 1, 1, 2}, b2{0, 1, 1}, w2{1, -1, 1};
  EXPECT_EQ(lsq_WeightedSolve(w2.data(), A2.data(), x.data(), b2.data(), 3, 2), -1);
  // The 7.0 put in x beforehand shows that neither failed call wrote to its first element.
  EXPECT_EQ(x[0], 7.0);
  // All singular values zero.
  std::vector<double> zero(4, 0.0), bz{1, 2}, wz{1, 1};
  EXPECT_EQ(lsq_WeightedSolve(wz.data(), zero.data(), x.data(), bz.data(), 2, 2), -1);
}

TEST(LeastSquares, DependentColumnsGiveTheShortestSolution) {
  // Both columns equal: x0 + x1 = 2 k, the shortest solution (1, 1).
  std::vector<double> A{1, 1, 2, 2, 3, 3}, b{2, 4, 6}, x(2), w(3, 1.0);
  // A rank of one is still solved, unlike the all-zero matrix. (2, 0) fits these rows exactly too,
  // but its length is 2 against the square root of 2 for (1, 1).
  ASSERT_EQ(lsq_WeightedSolve(w.data(), A.data(), x.data(), b.data(), 3, 2), 0);
  EXPECT_NEAR(x[0], 1.0, 1e-12);
  EXPECT_NEAR(x[1], 1.0, 1e-12);
}

TEST(LineFit, IncompleteGammaAgainstClosedForms) {
  // Q(1, x) = exp(-x); Q(1/2, x) = erfc(sqrt x).
  for (double x : {0.1, 0.5, 2.0, 3.0, 10.0}) {
    EXPECT_NEAR(fit_GammaQ(1.0, x), std::exp(-x), 1e-7) << x;
    EXPECT_NEAR(fit_GammaQ(0.5, x), std::erfc(std::sqrt(x)), 1e-7) << x;
  }
  EXPECT_EQ(fit_GammaQ(0.5, 0.0), 1.0);
}

TEST(LineFit, OrdinaryFitOfFourPoints) {
  // (1, 1), (2, 3), (3, 2), (4, 4): b = 0.8, a = 0.5, chi-square 1.8.
  double x[] = {0, 1, 2, 3, 4}, y[] = {0, 1, 3, 2, 4}, sig[] = {0, 1, 1, 1, 1};
  double a, b, siga, sigb, chi2, q;
  // The arrays count from 1, so element 0 is a filler and 4 is the number of points. The 0 after
  // sig means the errors are not taken as known, which is why q comes back as exactly 1.
  fit_Line(x, y, 4, sig, 0, &a, &b, &siga, &sigb, &chi2, &q);
  EXPECT_NEAR(b, 0.8, 1e-12);
  EXPECT_NEAR(a, 0.5, 1e-12);
  EXPECT_NEAR(chi2, 1.8, 1e-12);
  EXPECT_EQ(q, 1.0);
  // The error comes from the scatter: 1.8 over 4 - 2 degrees of freedom, divided by the squared x
  // deviations 2.25 + 0.25 + 0.25 + 2.25 = 5, giving about 0.424. Known errors of 1 would give
  // sqrt(1 / 5), about 0.447.
  EXPECT_NEAR(sigb, std::sqrt(1.8 / 2 / 5), 1e-12);
}

TEST(LineFit, ExactPointsGiveZeroChiSquare) {
  double x[] = {0, 1, 2, 3, 4}, y[] = {0, 3, 5, 7, 9}, s[] = {0, 0.1, 0.1, 0.1, 0.1};
  double a, b, siga, sigb, chi2, q;
  // The points lie on y = 1 + 2x, so chi-square vanishes and q reaches 1 even with errors on both
  // axes.
  ASSERT_EQ(lsq_FitExy(x, y, 4, s, s, &a, &b, &siga, &sigb, &chi2, &q), 0);
  EXPECT_NEAR(a, 1.0, 1e-6);
  EXPECT_NEAR(b, 2.0, 1e-6);
  EXPECT_NEAR(chi2, 0.0, 1e-9);
  EXPECT_NEAR(q, 1.0, 1e-9);
  EXPECT_LT(sigb, 1.0);
}

TEST(LineFit, WithoutXErrorsItIsTheWeightedFit) {
  // With sigma x = 0 the fit is the ordinary fit weighted by 1 / sigma y^2, intercept
  // included.
  double x[] = {0, 1, 2, 3, 4, 5}, y[] = {0, 1.1, 2.9, 5.2, 6.8, 9.1};
  double sx[] = {0, 0, 0, 0, 0, 0}, sy[] = {0, 0.1, 0.3, 0.2, 0.1, 0.4};
  double a, b, siga, sigb, chi2, q;
  ASSERT_EQ(lsq_FitExy(x, y, 5, sx, sy, &a, &b, &siga, &sigb, &chi2, &q), 0);
  double la, lb, lsa, lsb, lchi2, lq;
  fit_Line(x, y, 5, sy, 1, &la, &lb, &lsa, &lsb, &lchi2, &lq);
  EXPECT_NEAR(b, lb, 1e-6);
  // The intercept has a looser bound because it inherits the slope's error times the weighted mean
  // x, about 2.6 here: a slope off by 1e-6 moves it by 2.6e-6.
  EXPECT_NEAR(a, la, 1e-5);
  EXPECT_NEAR(chi2, lchi2, 1e-6);
  EXPECT_NEAR(q, lq, 1e-6);
  EXPECT_NEAR(sigb, lsb, 0.05 * lsb);
}

TEST(LineFit, ChiSquareThatNeverRisesByOneGivesHugeUncertainties) {
  auto &host = corvex::testing::FakeHost::Get();
  host.Install();
  host.Reset();
  double x[] = {0, 1, 2, 3}, y[] = {0, 3, 5, 7.1}, s[] = {0, 100, 100, 100};
  double a, b, siga, sigb, chi2, q;
  // With errors of 100 on both axes, even the worst slope through the centroid leaves chi-square
  // near 0.001, so no slope can raise it by one. The fit still succeeds, and 1e30 marks both
  // uncertainties as unbounded.
  ASSERT_EQ(lsq_FitExy(x, y, 3, s, s, &a, &b, &siga, &sigb, &chi2, &q), 0);
  EXPECT_EQ(siga, 1e30);
  EXPECT_EQ(sigb, 1e30);
  EXPECT_LT(chi2, 1.0);
  host.Reset();
}

} // namespace
