// Registration of the builtin tables and the shared entry of the plain request rows.
#include <array>
#include <cstddef>
#include <utility>
#include <vector>

#include "macro/builtins/dnl_table.h"

namespace {

// The shared entry reaches its row through a small trampoline per row: the machine hands a
// builtin only its argument count.
constexpr size_t kMaxSharedRows = 512;
// The index of a row here is the number of its trampoline. Only addresses are kept, so registered
// rows must outlive their registration.
std::vector<const DnlBuiltinRow *> g_sharedRows;

// The slot is fixed at compile time but the row is looked up at each call, so slot K must be
// filled by then.
template <size_t K> void Shared(int n, int *request) {
  dnl_RunRequest(*g_sharedRows[K], n, request);
}

// Expands 0 to 511 into one function pointer per slot.
template <size_t... K> constexpr auto Trampolines(std::index_sequence<K...>) {
  return std::array<DnlHostBuiltin, sizeof...(K)>{&Shared<K>...};
}
constexpr auto kTrampolines = Trampolines(std::make_index_sequence<kMaxSharedRows>{});

// The shared entry of the row, the same one when the row is registered again.
DnlHostBuiltin SharedEntry(const DnlBuiltinRow &row) {
  // Rows are matched by address, so registering a table again uses no new slots.
  for (size_t k = 0; k < g_sharedRows.size(); ++k)
    if (g_sharedRows[k] == &row)
      return kTrampolines[k];
  // With all 512 slots taken the result is null, and dnl_RegisterTable leaves the row out.
  if (g_sharedRows.size() >= kMaxSharedRows)
    return nullptr;
  g_sharedRows.push_back(&row);
  return kTrampolines[g_sharedRows.size() - 1];
}

} // namespace

void dnl_CheckArg(DnlArgKind kind, int position) {
  const DnlCell &c = dnl_ArgCell(position);
  switch (kind) {
  case DnlArgKind::kInt:
    if (c.tag != kDnlInteger)
      dnl_ArgTypeError(position, kDnlInteger);
    break;
  case DnlArgKind::kNum:
    dnl_CheckNumberArg(position);
    break;
  case DnlArgKind::kStr:
    // A string or vector cell with a null pointer fails like a wrong type.
    if (c.tag != kDnlString || !c.v.p)
      dnl_ArgTypeError(position, kDnlString);
    break;
  case DnlArgKind::kVec:
    if (c.tag != kDnlVector || !c.v.p)
      dnl_ArgTypeError(position, kDnlVector);
    break;
  }
}

void dnl_RegisterTable(DnlBuiltinTable table) {
  for (const DnlBuiltinRow &row : table) {
    if (!row.name)
      continue;
    if (!row.request) {
      if (row.entry)
        dnl_RegisterBuiltin(row.name, row.entry);
      continue;
    }
    DnlHostBuiltin entry = row.hostEntry ? row.hostEntry : SharedEntry(row);
    if (entry)
      dnl_RegisterHostBuiltin(row.name, entry);
  }
}

void dnl_CheckRowArgs(const DnlBuiltinRow &row, int n, int first, int last) {
  // Arguments count from 1 but positions count back from the last one: with n = 3, argument 1 is
  // at position 2 and argument 3 at position 0.
  for (int k = first; k <= last; ++k)
    dnl_CheckArg(row.args[k - 1].kind, n - k);
}

void dnl_CopyArg(const DnlArgSlot &a, const DnlCell &c) {
  DnlHostRegisters &x = dnl_Registers();
  const int i = a.index;
  switch (a.reg) {
  case DnlReg::kNone:
    break;
  case DnlReg::kI:
    // Read without conversion, so the cell must already have been checked as an integer.
    x.i[i] = c.v.i;
    break;
  case DnlReg::kD:
    x.d[i] = dnl_CellToDouble(c);
    break;
  case DnlReg::kX:
    x.x[i] = dnl_CellToDouble(c);
    break;
  case DnlReg::kY:
    x.y[i] = dnl_CellToDouble(c);
    break;
  case DnlReg::kZ:
    x.z[i] = dnl_CellToDouble(c);
    break;
  case DnlReg::kS:
    dnl_GetStringArg(x.s[i], sizeof x.s[i], c);
    break;
  }
}

void dnl_CopyRowArg(const DnlBuiltinRow &row, int n, int k, int slot) {
  dnl_CopyArg(row.args[slot], dnl_ArgCell(n - k));
}

void dnl_CopyRowArgs(const DnlBuiltinRow &row, int n, int first, int last) {
  for (int k = first; k <= last; ++k)
    dnl_CopyRowArg(row, n, k, k - 1);
}

void dnl_RunRequest(const DnlBuiltinRow &row, int n, int *request) {
  *request = row.code;
  // The count is checked first because n then indexes the row's slots; every type is checked
  // before the first register is written.
  dnl_CheckArgCount(n, row.argc);
  dnl_CheckRowArgs(row, n, 1, n);
  dnl_CopyRowArgs(row, n, 1, n);
  dnl_ReturnInt(n, 0);
}

void dnl_ResetSharedRows() {
  // Trampolines registered earlier have no row after this until their tables are registered again.
  g_sharedRows.clear();
  g_sharedRows.shrink_to_fit();
}
