// The exchange-register builtins (_x, _y, _z, _d, _i, _s, _c1, _c2) and the two scratch
// integer arrays m1 and m2.
#include <cstdlib>
#include <new>
#include <vector>

#include "macro/builtins/dnl_table.h"
#include "macro/dnl.h"
#include "macro/dnl_args.h"

namespace {

using namespace dnlargs;

// |index| capped at `top`.
int Index(int32_t index, int top) {
  // Widened to 64 bits before the sign is changed, because the positive form of -2147483648 does
  // not fit in an int32_t.
  int64_t k = index < 0 ? -static_cast<int64_t>(index) : index;
  // Capped before narrowing, so the result lies between 0 and top: with a top of 19, -3 gives 3
  // and 25 gives 19.
  return static_cast<int>(k > top ? top : k);
}

// The check is called only when the count is already wrong, against the nearest legal one: 1 for
// no arguments, 2 for three or more.
void OneOrTwo(int n) {
  if (n < 1)
    dnl_CheckArgCount(n, 1);
  if (n > 2)
    dnl_CheckArgCount(n, 2);
}

// Pointers to array members: the register arrays as one kind of member each.
using DoubleArray = double[20];
// One body serves _x, _y, _z and _d; the member pointer picks the array at compile time. With two
// arguments it stores first, so the result is the new value.
template <DoubleArray DnlHostRegisters::*Array> void DoubleRegisterOf(int n) {
  OneOrTwo(n);
  // 19 is the last index of the 20 elements, so an index out of range reaches the last register
  // and not memory beyond it.
  int k = Index(Int(n, 1), 19);
  double *values = dnl_Registers().*Array;
  if (n == 2)
    values[k] = Number(n, 2);
  dnl_ReturnDouble(n, values[k]);
}

void IntRegister(int n) {
  OneOrTwo(n);
  int k = Index(Int(n, 1), 19);
  if (n == 2)
    dnl_Registers().i[k] = Int(n, 2);
  dnl_ReturnInt(n, dnl_Registers().i[k]);
}

void StringRegister(int n) {
  OneOrTwo(n);
  int k = Index(Int(n, 1), 5);
  if (n == 2) {
    char text[3000];
    String(n, 2, text, sizeof text);
    dnl_SetRegisterString(k, text);
  }
  // Read back from the register, so after a store the macro gets what the register now holds.
  dnl_ReturnCell(n, StringCell(dnl_Registers().s[k]));
}

// c1 and c2: one character and its terminator each.
char g_chars[2][2] = {};

template <int C> void CharRegister(int n) {
  if (n > 1)
    dnl_CheckArgCount(n, 1);
  if (n == 1) {
    // Two bytes leave room for one character and its terminator.
    char text[2];
    String(n, 1, text, sizeof text);
    g_chars[C][0] = text[0];
    g_chars[C][1] = '\0';
  }
  dnl_ReturnCell(n, StringCell(g_chars[C]));
}

// ---- Scratch arrays: engine-wide, kept across macro runs.

std::vector<int32_t> g_scratch[2];

// Replaces the array with one of zeros and returns its size. Sizes below 1 become 1, so a result
// of 0 means that the memory could not be had; the former contents are gone even then.
template <int M> void InitScratch(int n) {
  dnl_CheckArgCount(n, 1);
  int32_t size = Int(n, 1);
  if (size < 1)
    size = 1;
  std::vector<int32_t> &array = g_scratch[M];
  // Swapping with an empty vector releases the old storage before the new is requested, so the two
  // never need to fit in memory together.
  std::vector<int32_t>().swap(array);
  try {
    array.assign(static_cast<size_t>(size), 0);
  } catch (const std::bad_alloc &) {
    std::vector<int32_t>().swap(array);
    size = 0;
  } catch (const std::length_error &) {
    std::vector<int32_t>().swap(array);
    size = 0;
  }
  dnl_ReturnInt(n, size);
}

template <int M> void FreeScratch(int n) {
  dnl_CheckArgCount(n, 0);
  std::vector<int32_t>().swap(g_scratch[M]);
  dnl_ReturnInt(n, 0);
}

// Without an array there is no element: reads give 0 and stores go nowhere.
template <int M> void ScratchElement(int n) {
  OneOrTwo(n);
  int32_t index = Int(n, 1);
  int32_t value = n == 2 ? Int(n, 2) : 0;
  std::vector<int32_t> &array = g_scratch[M];
  if (array.empty()) {
    dnl_ReturnInt(n, 0);
    return;
  }
  // The array is not empty here, so the cap is at least 0. With ten elements, index 12 reaches
  // element 9 and -3 reaches element 3.
  int k = Index(index, static_cast<int>(array.size()) - 1);
  if (n == 2)
    array[static_cast<size_t>(k)] = value;
  dnl_ReturnInt(n, array[static_cast<size_t>(k)]);
}

constexpr DnlBuiltinRow kExchangeRows[] = {
    dnl_Row("_x", DoubleRegisterOf<&DnlHostRegisters::x>),
    dnl_Row("_y", DoubleRegisterOf<&DnlHostRegisters::y>),
    dnl_Row("_z", DoubleRegisterOf<&DnlHostRegisters::z>),
    dnl_Row("_d", DoubleRegisterOf<&DnlHostRegisters::d>),
    dnl_Row("_i", IntRegister),
    dnl_Row("_s", StringRegister),
    dnl_Row("_c1", CharRegister<0>),
    dnl_Row("_c2", CharRegister<1>),
    dnl_Row("init_m1", InitScratch<0>),
    dnl_Row("free_m1", FreeScratch<0>),
    dnl_Row("m1", ScratchElement<0>),
    dnl_Row("init_m2", InitScratch<1>),
    dnl_Row("free_m2", FreeScratch<1>),
    dnl_Row("m2", ScratchElement<1>),
};
} // namespace

DnlBuiltinTable dnl_ExchangeBuiltins() { return kExchangeRows; }

void dnl_RegisterExchangeBuiltins() { dnl_RegisterTable(dnl_ExchangeBuiltins()); }

// Clears the characters behind _c1 and _c2 and frees both scratch arrays. The registers reached
// through dnl_Registers are left as they are.
void dnl_ResetExchangeState() {
  for (auto &c : g_chars)
    c[0] = c[1] = '\0';
  for (auto &array : g_scratch)
    std::vector<int32_t>().swap(array);
}
