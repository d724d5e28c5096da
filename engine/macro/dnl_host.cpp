// The host interface of the macro language: building the runtime, macro names, compiling
// macro files, and the DN_Dnl exports with the exchange registers.
#include <algorithm>
#include <cstring>
#include <exception>
#include <string>

#include "core/runtime/engine.h"
#include "core/runtime/path.h"
#include "corvex.h"
#include "macro/builtins/dnl_table.h"
#include "macro/dnl.h"

namespace {

// Builds the macro runtime when it is first needed, turns file and command names into macro names,
// and offers compiling, running and the exchange registers as exports. dnl_CompileMacroFile
// derives the command from the file name, makes sure the runtime exists, and compiles unless that
// command already has code. The register exports all work on the one set that dnl_Registers
// returns. In the exports a refused argument gives -1, while the outcome of a compile or a run
// comes back through a pointer.
bool g_built = false;

// Compares a lower-cased copy of the last four characters, so "BOX.DNL" matches too, and so does a
// bare ".dnl".
bool EndsWithDnl(const std::string &name) {
  if (name.size() < 4)
    return false;
  std::string tail = name.substr(name.size() - 4);
  for (char &c : tail)
    c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return tail == ".dnl";
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IntRegister(int n) { return n >= 0 && n < 20; }
// String registers are numbered 0 to 5.
bool StringRegister(int n) { return n >= 0 && n < 6; }

} // namespace

// Returns 1 when the runtime is ready and 0 when a step failed. The flag is set only after the
// last step, so a failed build is tried again from the start on the next call.
int dnl_EnsureInit() {
  if (g_built)
    return 1;
  if (!dnl_InitCore())
    return 0;
  try {
    if (!dnl_RegisterAll())
      return 0;
    // Puts the reserve behind what the registration allocated, so that no release at a macro's
    // return can take it back.
    dnl_HeapReserve();
  } catch (const std::exception &) {
    return 0;
  }
  if (!dnl_CompilerInit())
    return 0;
  dnl_SetRuntimeBuilt(1);
  g_built = true;
  return 1;
}

// The heap goes last, so the resets before it can still reach their heap blocks. Clearing g_built
// makes the next dnl_EnsureInit build everything again.
void dnl_ResetRuntime() {
  dnl_ResetBuiltins();
  dnl_CompilerReset();
  dnl_LexReset();
  dnl_MachineReset();
  dnl_SymbolsReset();
  dnl_HeapReset();
  g_built = false;
}

// Makes the name under which a macro is looked up: for kind 0, " Draw.dnl " is trimmed, loses its
// ending, gets the prefix and comes out as "DNLDRAW". Kind 1 puts "DLG" in front, other kinds
// nothing. A directory is not removed here, and a result that is too long is cut to size - 1
// characters.
void dnl_MakeMacroName(int kind, const char *name, char *out, size_t size) {
  if (size == 0)
    return;
  std::string text(name ? name : "");
  for (char &c : text)
    c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  // The host's blanks go before the ending is looked at and the prefix put in front.
  size_t first = 0;
  while (first < text.size() && IsBlank(text[first]))
    ++first;
  size_t last = text.size();
  while (last > first && IsBlank(text[last - 1]))
    --last;
  text = text.substr(first, last - first);
  if (EndsWithDnl(text))
    text.resize(text.size() - 4);
  if (kind == 0)
    text.insert(0, "DNL");
  else if (kind == 1)
    text.insert(0, "DLG");
  for (char &c : text)
    c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  size_t n = std::min(text.size(), size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

int dnl_Execute(int kind, int hostValue, DnlMacro **macro, const char *name) {
  *macro = nullptr;
  char full[256];
  dnl_MakeMacroName(kind, name, full, sizeof full);
  DnlMacro *previous = dnl_Current();
  int ok = dnl_NewMacro(hostValue, macro, full);
  // A macro that was only partly made is freed here, so the caller gets either a usable pointer or
  // null.
  if (!ok && *macro) {
    dnl_FreeMacro(*macro);
    *macro = nullptr;
  }
  // The caller's macro becomes current again on success and on failure alike.
  dnl_SetCurrent(previous);
  return ok;
}

// Returns 1 without compiling when the name has no ending and its command is already defined. With
// the ending ".dnl" the file is compiled again each time: "tools/box" may be answered from the
// symbol DNLBOX, "tools/box.dnl" is not.
int dnl_CompileMacroFile(const char *file) {
  if (!file || !*file)
    return 0;
  std::string name(file);
  bool hasExtension = EndsWithDnl(name);
  // Before the first build a missing file ends the call early, without building the runtime. Once
  // it is built this test is skipped, because the command may be defined although no file is
  // found.
  if (!g_built && !file_FindWithExt(file, hasExtension ? "" : ".dnl", 1))
    return 0;
  // The command is named after the file, without its directory.
  size_t slash = name.find_last_of("/\\");
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  char command[256];
  dnl_MakeMacroName(0, base.c_str(), command, sizeof command);
  if (!dnl_EnsureInit())
    return 0;
  DnlSymbol *entry = dnl_Lookup(dnl_GlobalDictionary(), command);
  bool defined = entry && (entry->value.tag == kDnlBytecode || entry->value.tag == kDnlCode ||
                           entry->value.tag == kDnlUiCode);
  if (defined && !hasExtension)
    return 1;
  if (!hasExtension)
    name += ".dnl";
  if (!file_FindOnPath(name.c_str(), 1))
    return 0;
  return dnl_CompileFile(name.c_str());
}

// A return of 0 means only that the call was valid; whether the compile succeeded is in *result.
CORVEX_API int DN_DnlCompile(int32_t /*reserved*/, const char *file, int32_t *result) {
  return corvex::Export([&] {
    if (!result)
      return -1;
    *result = dnl_CompileMacroFile(file);
    return 0;
  });
}

CORVEX_API int DN_DnlExecute(int32_t kind, int32_t hostValue, int32_t /*reserved*/,
                             const char *name, DnlMacro **macro, int32_t *result) {
  return corvex::ExportNotify(0, [&] {
    if (!macro || !result)
      return -1;
    *result = dnl_Execute(kind, hostValue, macro, name);
    return 0;
  });
}

CORVEX_API int DN_DnlInterpret(int32_t start, int32_t value, DnlMacro *macro, int32_t *ret,
                               int32_t *status) {
  return corvex::ExportNotify(0, [&] {
    if (!ret || !status)
      return -1;
    // The outputs are written after dnl_Interpret has returned, so an exception leaves both as
    // they were.
    int last = 0;
    *status = dnl_Interpret(start, value, macro, &last);
    *ret = last;
    return 0;
  });
}

CORVEX_API int DN_DnlKillMacro(DnlMacro *macro) {
  return corvex::Export([&] {
    dnl_FreeMacro(macro);
    return 0;
  });
}

// The values go to the macro's start values 0 to 4 and also to the integer registers 1 to 5;
// register 0 is left alone. With a null macro only the registers are set.
CORVEX_API int DN_DnlPut5Ints(DnlMacro *macro, int32_t a, int32_t b, int32_t c, int32_t d,
                              int32_t e) {
  return corvex::Export([&] {
    const int32_t values[5] = {a, b, c, d, e};
    for (int k = 0; k < 5; ++k) {
      if (macro)
        macro->startValues[k] = values[k];
      dnl_Registers().i[1 + k] = values[k];
    }
    return 0;
  });
}

// The caller's arrays must hold at least 6 doubles and 20 integers, as no length is passed.
CORVEX_API int DN_DnlPutRecInfo(const double *d6, const int32_t *i20) {
  return corvex::Export([&] {
    if (!d6 || !i20)
      return -1;
    DnlHostRegisters &x = dnl_Registers();
    std::copy(d6, d6 + 6, x.d);
    std::copy(i20, i20 + 20, x.i);
    return 0;
  });
}

CORVEX_API int DN_DnlGetRecInfo(double *d6, int32_t *i20) {
  return corvex::Export([&] {
    if (!d6 || !i20)
      return -1;
    const DnlHostRegisters &x = dnl_Registers();
    std::copy(x.d, x.d + 6, d6);
    std::copy(x.i, x.i + 20, i20);
    return 0;
  });
}

CORVEX_API int DN_DnlGetInt(int32_t n, int32_t *value) {
  return corvex::Export([&] {
    if (!IntRegister(n) || !value)
      return -1;
    *value = dnl_Registers().i[n];
    return 0;
  });
}

CORVEX_API int DN_DnlPutInt(int32_t n, int32_t value) {
  return corvex::Export([&] {
    if (!IntRegister(n))
      return -1;
    dnl_Registers().i[n] = value;
    return 0;
  });
}

CORVEX_API int DN_DnlGetDbl(int32_t n, double *value) {
  return corvex::Export([&] {
    if (!IntRegister(n) || !value)
      return -1;
    *value = dnl_Registers().d[n];
    return 0;
  });
}

CORVEX_API int DN_DnlPutDbl(int32_t n, double value) {
  return corvex::Export([&] {
    if (!IntRegister(n))
      return -1;
    dnl_Registers().d[n] = value;
    return 0;
  });
}

CORVEX_API int DN_DnlGet4Dbl(int32_t n, double *a, double *b, double *c, double *d) {
  return corvex::Export([&] {
    if (!IntRegister(n) || !IntRegister(n + 3) || !a || !b || !c || !d)
      return -1;
    const double *x = dnl_Registers().d + n;
    *a = x[0];
    *b = x[1];
    *c = x[2];
    *d = x[3];
    return 0;
  });
}

CORVEX_API int DN_DnlPut4Dbl(int32_t n, double a, double b, double c, double d) {
  return corvex::Export([&] {
    if (!IntRegister(n) || !IntRegister(n + 3))
      return -1;
    double *x = dnl_Registers().d + n;
    x[0] = a;
    x[1] = b;
    x[2] = c;
    x[3] = d;
    return 0;
  });
}

// One number selects the same place in three separate arrays, so a point is x[n], y[n] and z[n].
CORVEX_API int DN_DnlGetXYZ(int32_t n, double *x, double *y, double *z) {
  return corvex::Export([&] {
    if (!IntRegister(n) || !x || !y || !z)
      return -1;
    const DnlHostRegisters &r = dnl_Registers();
    *x = r.x[n];
    *y = r.y[n];
    *z = r.z[n];
    return 0;
  });
}

CORVEX_API int DN_DnlPutXYZ(int32_t n, double x, double y, double z) {
  return corvex::Export([&] {
    if (!IntRegister(n))
      return -1;
    DnlHostRegisters &r = dnl_Registers();
    r.x[n] = x;
    r.y[n] = y;
    r.z[n] = z;
    return 0;
  });
}

// The size includes the terminating zero: with size 4, "ABCDE" arrives as "ABC", and the cut is
// not reported.
CORVEX_API int DN_DnlGetString(int32_t n, int32_t size, char *buffer) {
  return corvex::Export([&] {
    if (!StringRegister(n) || size < 1 || !buffer)
      return -1;
    const char *s = dnl_Registers().s[n];
    // The search for the end stops one short of the register's size, so it stays inside even if no
    // zero is found.
    size_t length = std::min(strnlen(s, sizeof dnl_Registers().s[n] - 1), static_cast<size_t>(size) - 1);
    std::memcpy(buffer, s, length);
    buffer[length] = '\0';
    return 0;
  });
}

CORVEX_API int DN_DnlPutString(int32_t n, int32_t /*reserved*/, const char *text) {
  return corvex::Export([&] {
    if (!StringRegister(n) || !text)
      return -1;
    dnl_SetRegisterString(n, text);
    return 0;
  });
}
