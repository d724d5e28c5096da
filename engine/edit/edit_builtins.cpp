// The macro builtins of the linework commands: IntersectRow, JoinSelect and MinimizeCurve.
#include <new>
#include <vector>

#include "edit/edit_lines.h"
#include "macro/builtins/dnl_table.h"
#include "macro/dnl.h"
#include "macro/dnl_args.h"

namespace {

using namespace dnlargs;

void IntersectRow(int n) {
  dnl_CheckArgCount(n, 1);
  int32_t error = 0;
  edit_IntersectRow(Int(n, 1) == 1, &error);
  dnl_Registers().i[1] = error;
  dnl_ReturnInt(n, error);
}

void JoinSelect(int n) {
  dnl_CheckArgCount(n, 3);
  const int32_t master = Int(n, 1), sets = Int(n, 2), plines = Int(n, 3);
  int32_t error = 0;
  const int result = edit_JoinSelect(master, sets, plines, &error);
  DnlHostRegisters &r = dnl_Registers();
  r.i[0] = result;
  r.i[1] = master;
  r.i[2] = sets;
  r.i[3] = plines;
  r.i[4] = error ? 1 : 0;
  dnl_ReturnInt(n, result);
}

// Both arguments vectors: the start x, y, r (at least three numbers) and the weights (more
// than two). The fitted values go back into the first vector as doubles.
void MinimizeCurve(int n) {
  dnl_CheckArgCount(n, 2);
  DnlVector *start = Vector(n, 1);
  DnlVector *options = Vector(n, 2);
  if (start->count < 3 || options->count < 3) {
    dnl_ReturnInt(n, corvex::kFitNoMemory);
    return;
  }
  double circle[3];
  DnlCell *s = dnl_VectorCells(start);
  for (int k = 0; k < 3; ++k)
    circle[k] = dnl_CellToDouble(s[k]);
  std::vector<double> weights;
  try {
    weights.reserve(static_cast<std::size_t>(options->count));
  } catch (const std::bad_alloc &) {
    dnl_ReturnInt(n, corvex::kFitNoMemory);
    return;
  }
  const DnlCell *w = dnl_VectorCells(options);
  for (int k = 0; k < options->count; ++k)
    weights.push_back(dnl_CellToDouble(w[k]));
  const int result =
      edit_MinimizeCurve(circle, weights.data(), static_cast<int>(weights.size()));
  s = dnl_VectorCells(start); // the heap does not move during the call, but read it again
  for (int k = 0; k < 3; ++k)
    s[k] = dnl_Double(circle[k]);
  dnl_ReturnInt(n, result);
}

constexpr DnlBuiltinRow kLineworkRows[] = {
    dnl_Row("IntersectRow", IntersectRow),
    dnl_Row("JoinSelect", JoinSelect),
    dnl_Row("MinimizeCurve", MinimizeCurve),
};
} // namespace

DnlBuiltinTable edit_Builtins() { return kLineworkRows; }
