// The least-squares builtins: one engine-wide work area that a macro fills element by
// element, then solves (LeastSq) or fits a line through (Fitexy).
#include <new>
#include <vector>

#include "macro/builtins/dnl_table.h"
#include "macro/dnl.h"
#include "macro/dnl_args.h"
#include "terrain/lsq.h"

namespace {

using namespace dnlargs;

// n observations and m unknowns; A holds n + 1 rows of m columns.
struct Work {
  bool exists = false;
  int32_t n = 0;
  int32_t m = 0;
  std::vector<double> A, B, X, W;
};
Work g_work;

// Bound on the elements of one array, so a mistyped size fails instead of exhausting memory.
constexpr int64_t kMaxElements = int64_t{1} << 25;

void Free() { g_work = Work{}; }

void InitLeastSq(int n) {
  dnl_CheckArgCount(n, 2);
  int32_t rows = Int(n, 1);
  int32_t columns = Int(n, 2);
  Free();
  if (rows < 0)
    rows = 0;
  if (columns < 0)
    columns = 0;
  int64_t sizeA = static_cast<int64_t>(columns) * (static_cast<int64_t>(rows) + 1);
  if (sizeA < 1)
    sizeA = 1;
  if (sizeA > kMaxElements || rows + int64_t{1} > kMaxElements ||
      columns + int64_t{1} > kMaxElements) {
    dnl_ReturnInt(n, 0);
    return;
  }
  try {
    g_work.A.assign(static_cast<size_t>(sizeA), 0.0);
    g_work.B.assign(static_cast<size_t>(rows) + 1, 0.0);
    g_work.X.assign(static_cast<size_t>(columns) + 1, 0.0);
    g_work.W.assign(static_cast<size_t>(rows) + 1, 1.0);
  } catch (const std::bad_alloc &) {
    Free();
    dnl_ReturnInt(n, 0);
    return;
  }
  g_work.exists = true;
  g_work.n = rows;
  g_work.m = columns;
  dnl_ReturnInt(n, static_cast<int32_t>(sizeA));
}

void FreeLeastSq(int n) {
  dnl_CheckArgCount(n, 0);
  Free();
  dnl_ReturnInt(n, 0);
}

// Reads the element at `position`, or stores the arguments from `first` on into positions
// from it, up to `last` and never past the array. -1.0 after storing or out of the array.
void Access(int n, std::vector<double> &array, int64_t position, int64_t last, int first) {
  if (n < first) {
    bool inside = position >= 0 && position < static_cast<int64_t>(array.size());
    dnl_ReturnDouble(n, inside ? array[static_cast<size_t>(position)] : -1.0);
    return;
  }
  if (last > static_cast<int64_t>(array.size()) - 1)
    last = static_cast<int64_t>(array.size()) - 1;
  for (int k = first; k <= n && position <= last; ++k, ++position) {
    const DnlCell &value = Arg(n, k);
    if (value.tag == kDnlInteger)
      array[static_cast<size_t>(position)] = value.v.i;
    else if (value.tag == kDnlDouble)
      array[static_cast<size_t>(position)] = value.v.d;
  }
  dnl_ReturnDouble(n, -1.0);
}

int32_t Clamp(int32_t index, int32_t top) { return index < 0 || index > top ? 0 : index; }

void LstsqA(int n) {
  if (!g_work.exists) {
    dnl_ReturnDouble(n, -1.0);
    return;
  }
  if (n < 2)
    dnl_CheckArgCount(n, 2);
  int32_t row = Clamp(Int(n, 1), g_work.n);
  int32_t column = Clamp(Int(n, 2), g_work.m);
  int64_t position = static_cast<int64_t>(row) * g_work.m + column;
  Access(n, g_work.A, position, static_cast<int64_t>(g_work.A.size()) - 1, 3);
}

template <std::vector<double> Work::*Array, bool Unknowns> void Vector(int n) {
  if (!g_work.exists) {
    dnl_ReturnDouble(n, -1.0);
    return;
  }
  if (n < 1)
    dnl_CheckArgCount(n, 1);
  int32_t top = Unknowns ? g_work.m : g_work.n;
  int32_t index = Clamp(Int(n, 1), top);
  Access(n, g_work.*Array, index, top, 2);
}

void Result(int n, int result) {
  dnl_Registers().i[1] = result;
  dnl_ReturnInt(n, result);
}

void LeastSq(int n) {
  dnl_CheckArgCount(n, 0);
  if (!g_work.exists) {
    Result(n, -1);
    return;
  }
  Work &w = g_work;
  Result(n, lsq_WeightedSolve(w.W.data(), w.A.data(), w.X.data(), w.B.data(), w.n, w.m));
}

void Fitexy(int n) {
  dnl_CheckArgCount(n, 0);
  Work &w = g_work;
  // The x values are A[1..n]: without that many elements there is nothing to fit.
  if (!w.exists || w.A.size() < static_cast<size_t>(w.n) + 1) {
    Result(n, -1);
    return;
  }
  double *d = dnl_Registers().d;
  int result = lsq_FitExy(w.A.data(), w.B.data(), w.n, w.W.data(), w.W.data(), &d[1], &d[2], &d[3],
                          &d[4], &d[5], &d[6]);
  Result(n, result);
}

constexpr DnlBuiltinRow kLeastSquaresRows[] = {
    dnl_Row("InitLeastSq", InitLeastSq),
    dnl_Row("FreeLeastSq", FreeLeastSq),
    dnl_Row("LstsqA", LstsqA),
    dnl_Row("LstsqB", Vector<&Work::B, false>),
    dnl_Row("LstsqX", Vector<&Work::X, true>),
    dnl_Row("LstsqWt", Vector<&Work::W, false>),
    dnl_Row("LeastSq", LeastSq),
    dnl_Row("Fitexy", Fitexy),
};
} // namespace

DnlBuiltinTable dnl_LeastSquaresBuiltins() { return kLeastSquaresRows; }

void dnl_ResetLeastSquares() { Free(); }
