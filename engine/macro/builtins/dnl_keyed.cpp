// The named keyed array builtins: the project's index names and the typed items that set
// and attribute records keep under them. Every failure of the store is a status, never a
// macro error.
#include "core/records/nka.h"
#include "macro/builtins/dnl_table.h"
#include "macro/dnl_args.h"

namespace {

using namespace dnlargs;

constexpr size_t kName = 3000;
constexpr size_t kItemText = 256;

void GetNumberIndex(int n) {
  dnl_CheckArgCount(n, 0);
  dnl_ReturnInt(n, nka_GetNumberIndex());
}

// I1 gets the new index, or -1 on failure so that no stale index is taken for a real one; the
// status goes to I2 and is also the result.
void DefineIndex(int n) {
  dnl_CheckArgCount(n, 1);
  char name[kName];
  String(n, 1, name, sizeof name);
  int index = -1;
  const int status = nka_DefineIndex(name, &index);
  DnlHostRegisters &x = dnl_Registers();
  x.i[1] = status == 0 ? index : -1;
  x.i[2] = status;
  dnl_ReturnInt(n, status);
}

void DeleteIndex(int n) {
  dnl_CheckArgCount(n, 1);
  dnl_ReturnInt(n, nka_DeleteIndex(Int(n, 1)));
}

// The result is the name itself, also put in S1, so the status can only be read from I1.
void GetIndex(int n) {
  dnl_CheckArgCount(n, 1);
  char name[16] = {};
  const int status = nka_GetIndex(Int(n, 1), name);
  // The zero fill covers a call that writes nothing, and this terminator bounds a name that fills
  // the buffer: at most 15 characters come back.
  name[15] = '\0';
  dnl_Registers().i[1] = status;
  dnl_SetRegisterString(1, name);
  dnl_ReturnCell(n, StringCell(name));
}

void FindIndex(int n) {
  dnl_CheckArgCount(n, 1);
  char name[kName];
  String(n, 1, name, sizeof name);
  dnl_ReturnInt(n, nka_FindIndex(name));
}

// rec, idx, key.
struct ItemKey {
  int32_t record, index, key;
};
// Braces evaluate their items from left to right, so the arguments are read in the order 1, 2, 3.
ItemKey KeyArgs(int n) { return {Int(n, 1), Int(n, 2), Int(n, 3)}; }

void GetItemType(int n) {
  dnl_CheckArgCount(n, 3);
  const ItemKey k = KeyArgs(n);
  int type = 0;
  const int status = nka_GetItemType(k.record, k.index, k.key, &type);
  dnl_Registers().i[1] = status;
  // A failed lookup gives type 0, whatever the store left in the variable.
  dnl_ReturnInt(n, status == 0 ? type : 0);
}

// The result is the value and not the status: a macro must look at I1 to tell a stored 0 from a
// failed read.
void GetItemInt(int n) {
  dnl_CheckArgCount(n, 3);
  const ItemKey k = KeyArgs(n);
  int32_t value = 0;
  const int status = nka_GetItemInt(k.record, k.index, k.key, &value);
  DnlHostRegisters &x = dnl_Registers();
  x.i[1] = status;
  x.i[2] = value;
  dnl_ReturnInt(n, value);
}

// As GetItemInt, but the value is repeated in D1 and I2 is left alone.
void GetItemDbl(int n) {
  dnl_CheckArgCount(n, 3);
  const ItemKey k = KeyArgs(n);
  double value = 0;
  const int status = nka_GetItemDbl(k.record, k.index, k.key, &value);
  DnlHostRegisters &x = dnl_Registers();
  x.i[1] = status;
  x.d[1] = value;
  dnl_ReturnDouble(n, value);
}

void GetItemString(int n) {
  dnl_CheckArgCount(n, 3);
  const ItemKey k = KeyArgs(n);
  char text[3000] = {};
  const int status = nka_GetItemString(k.record, k.index, k.key, sizeof text, text);
  // On failure the text is emptied, so a partly filled buffer reaches neither S1 nor the result.
  if (status != 0)
    text[0] = '\0';
  dnl_Registers().i[1] = status;
  dnl_SetRegisterString(1, text);
  dnl_ReturnCell(n, StringCell(text));
}

// I1 the engine's error code, I2 the status.
void PutResult(int n, int status, int32_t error) {
  DnlHostRegisters &x = dnl_Registers();
  x.i[1] = error;
  x.i[2] = status;
  dnl_ReturnInt(n, status);
}

void PutItemInt(int n) {
  dnl_CheckArgCount(n, 5);
  const ItemKey k = KeyArgs(n);
  const int32_t type = Int(n, 4), value = Int(n, 5);
  int32_t error = 0;
  const int status = nka_PutItemInt(k.record, k.index, k.key, type, value, &error);
  PutResult(n, status, error);
}

void PutItemDbl(int n) {
  dnl_CheckArgCount(n, 5);
  const ItemKey k = KeyArgs(n);
  const int32_t type = Int(n, 4);
  const double value = Number(n, 5);
  // D1 is set before the store is tried, so it holds the value even when the put fails.
  dnl_Registers().d[1] = value;
  int32_t error = 0;
  const int status = nka_PutItemDbl(k.record, k.index, k.key, type, value, &error);
  PutResult(n, status, error);
}

// At most the first 255 characters are stored.
void PutItemString(int n) {
  dnl_CheckArgCount(n, 5);
  const ItemKey k = KeyArgs(n);
  const int32_t type = Int(n, 4);
  char text[kItemText];
  String(n, 5, text, sizeof text);
  int32_t error = 0;
  const int status = nka_PutItemString(k.record, k.index, k.key, type, text, &error);
  PutResult(n, status, error);
}

// There is no separate error code for a delete, so I1 and the result both carry the status.
void DeleteItem(int n) {
  dnl_CheckArgCount(n, 3);
  const ItemKey k = KeyArgs(n);
  const int status = nka_DeleteItem(k.record, k.index, k.key);
  dnl_Registers().i[1] = status;
  dnl_ReturnInt(n, status);
}

// Each row ties the name a macro calls to its function; a builtin without a row here is not in
// this table.
constexpr DnlBuiltinRow kKeyedRows[] = {
    dnl_Row("NKA_GetNumberIndex", GetNumberIndex), dnl_Row("NKA_DefineIndex", DefineIndex),
    dnl_Row("NKA_DeleteIndex", DeleteIndex),       dnl_Row("NKA_GetIndex", GetIndex),
    dnl_Row("NKA_FindIndex", FindIndex),           dnl_Row("NKA_GetItemType", GetItemType),
    dnl_Row("NKA_GetItemInt", GetItemInt),         dnl_Row("NKA_GetItemDbl", GetItemDbl),
    dnl_Row("NKA_GetItemString", GetItemString),   dnl_Row("NKA_PutItemInt", PutItemInt),
    dnl_Row("NKA_PutItemDbl", PutItemDbl),         dnl_Row("NKA_PutItemString", PutItemString),
    dnl_Row("NKA_DeleteItem", DeleteItem),
};

} // namespace

// The rows have static storage duration, so a table that refers to them stays valid after the
// return.
DnlBuiltinTable dnl_KeyedArrayBuiltins() { return kKeyedRows; }
