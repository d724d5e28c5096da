// The byte-code emitter: the code buffer, operands, fix-up chains and compiled functions.
#include <cstring>

#include "macro/dnl.h"

namespace {

uint8_t g_code[kDnlCodeSize];
int g_length = 0;

void Put(int byte) { g_code[g_length++] = static_cast<uint8_t>(byte); }

} // namespace

void dnl_EmitReset() { g_length = 0; }
int dnl_CodeLength() { return g_length; }
const uint8_t *dnl_CodeBytes() { return g_code; }

int dnl_Emit(int v) {
  // Room for a three-byte operand is left even at the limit.
  if (g_length > kDnlCodeSize - 3)
    dnl_CompileError("Insufficient code space");
  if (v < 0)
    dnl_CompileError("Code data is negitive");
  if (v < 255) {
    Put(v);
  } else {
    Put(255);
    Put(v % 128);
    Put((v / 128) & 0xff);
  }
  return g_length - 1;
}

int dnl_EmitAddress(int a) {
  if (g_length > kDnlCodeSize - 3)
    dnl_CompileError("Insufficient code space");
  if (a < 0)
    dnl_CompileError("Code data is negitive");
  // Two bytes always, even for a high byte of 255.
  int slot = g_length;
  Put(a % 128);
  Put((a / 128) & 0xff);
  return slot;
}

void dnl_EmitLiteral(int k) {
  dnl_Emit(kOpLit);
  dnl_Emit(k);
}

void dnl_PatchChain(int slot, int target) {
  // Offset 0 never holds a slot (a function starts with TSPACE or PUSH), so it ends a chain.
  while (slot > 0 && slot + 1 < g_length) {
    int next = (g_code[slot] % 128) | (g_code[slot + 1] << 7);
    g_code[slot] = static_cast<uint8_t>(target % 256);
    g_code[slot + 1] = static_cast<uint8_t>(target / 128);
    if (next >= slot)
      break; // chains run backwards; anything else is not a chain
    slot = next;
  }
}

int dnl_AddLiteral(DnlLiterals &list, const DnlCell &cell) {
  list.push_back(cell);
  return static_cast<int>(list.size()) - 1;
}

DnlCell dnl_MakeFunction(const DnlLiterals &literals) {
  int32_t count = static_cast<int32_t>(literals.size() < 3 ? 3 : literals.size());
  DnlString *code = dnl_NewString(g_length);
  std::memcpy(dnl_StringText(code), g_code, static_cast<size_t>(g_length));
  DnlVector *function = dnl_NewVector(count, 0);
  DnlCell *cells = dnl_VectorCells(function);
  for (size_t k = 1; k < literals.size(); ++k)
    cells[k] = literals[k];
  cells[0] = dnl_Ref(kDnlString, code);
  function->header.type = kDnlBytecode;
  dnl_HeapReserve();
  return dnl_Ref(kDnlBytecode, function);
}
