// The core builtins (values, vectors, strings, text streams, printing, the environment and
// the search path) and the system builtins (error checking, listing, SetVector, Compile).
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/runtime/engine.h"
#include "core/runtime/host.h"
#include "core/runtime/path.h"
#include "macro/builtins/dnl_table.h"
#include "macro/dnl.h"
#include "macro/dnl_args.h"

namespace {

using namespace dnlargs;

// The result can be null when no macro is running, which is why HostValue tests it before use.
DnlMacro *Running() { return dnl_Current(); }

// The running macro's own host value, or 0 outside a macro. HIWORD and IsWin32 both depend on it,
// so their results can differ from one macro to another.
int HostValue() {
  DnlMacro *m = Running();
  return m ? m->hostValue : 0;
}

// Gives the raw tag of the argument's cell, so the numbers a macro sees are those of the tag
// values themselves. As in the other builtins, n is the argument count, arguments are numbered
// from 1, and the count is checked before one is read.
void TypeOf(int n) {
  dnl_CheckArgCount(n, 1);
  dnl_ReturnInt(n, Arg(n, 1).tag);
}

// Returns the value of the global with the given name, whatever its kind: a function cell for a
// function, but also a plain number for a constant such as PI. An unknown name gives nil.
void FuncId(int n) {
  dnl_CheckArgCount(n, 1);
  char name[256];
  String(n, 1, name, sizeof name);
  DnlSymbol *entry = dnl_Lookup(dnl_GlobalDictionary(), name);
  dnl_ReturnCell(n, entry ? entry->value : dnl_Nil());
}

void NewVector(int n) {
  dnl_CheckArgCount(n, 1);
  int32_t count = Int(n, 1);
  dnl_ReturnCell(n, dnl_Ref(kDnlVector, dnl_NewVector(count, 0)));
}

void NewString(int n) {
  dnl_CheckArgCount(n, 1);
  int32_t length = Int(n, 1);
  dnl_ReturnCell(n, dnl_Ref(kDnlString, dnl_NewString(length)));
}

// Elements for a vector, the length field for a string, and 0 for other kinds or a null pointer,
// so a result of 0 does not prove that the argument was an empty vector or string.
void SizeOf(int n) {
  dnl_CheckArgCount(n, 1);
  const DnlCell &c = Arg(n, 1);
  int32_t size = 0;
  if (c.tag == kDnlVector && c.v.p)
    size = static_cast<DnlVector *>(c.v.p)->count;
  else if (c.tag == kDnlString && c.v.p)
    size = static_cast<DnlString *>(c.v.p)->length;
  dnl_ReturnInt(n, size);
}

void FOpen(int n) {
  dnl_CheckArgCount(n, 2);
  char name[256];
  char mode[10];
  String(n, 1, name, sizeof name);
  String(n, 2, mode, sizeof mode);
  // Text and binary modes are the same here; only the standard modes are passed on.
  bool valid = (mode[0] == 'r' || mode[0] == 'w' || mode[0] == 'a' || mode[0] == 'R' ||
                mode[0] == 'W' || mode[0] == 'A');
  // Zero-filled, and at most two characters are written, so the mode stays terminated. The mode is
  // rebuilt from its first letter and a plus sign anywhere after it: "rb+" becomes "r+" and "WB"
  // becomes "w".
  char clean[4] = {};
  int k = 0;
  if (valid) {
    // Setting bit 0x20 turns an ASCII capital into its small letter, 'R' (0x52) into 'r' (0x72),
    // and leaves small letters alone.
    clean[k++] = static_cast<char>(mode[0] | 0x20);
    if (std::strchr(mode + 1, '+'))
      clean[k++] = '+';
  }
  FILE *file = nullptr;
  if (valid) {
    // Write mode passes 0 as the search argument, while reading and appending pass 1.
    int search = (mode[0] == 'w' || mode[0] == 'W') ? 0 : 1;
    // release() gives up the owning pointer; from here the raw FILE belongs to the stream made
    // below and is closed through its operations.
    file = file_OpenOnPath(name, clean, search).release();
  }
  // A mode that was refused and a file that could not be opened both end here, and the macro sees
  // nil for either.
  if (!file) {
    dnl_ReturnNil(n);
    return;
  }
  dnl_ReturnCell(n, dnl_Ref(kDnlFile, dnl_NewStream(dnl_FileStreamOps(), file)));
}

// Gives the close operation's result, or -1 when the stream has no operations or is already
// closed.
void FClose(int n) {
  dnl_CheckArgCount(n, 1);
  DnlStream *s = Stream(n, 1);
  int result = -1;
  if (s->ops && s->handle) {
    result = s->ops->close(s->handle);
    // Clearing the handle keeps a second fclose from closing it twice, and makes later getc and
    // putc calls on this stream return -1.
    s->handle = nullptr;
  }
  dnl_ReturnInt(n, result);
}

void GetC(int n) {
  dnl_CheckArgCount(n, 1);
  DnlStream *s = Stream(n, 1);
  int c = (s->ops && s->handle) ? s->ops->getChar(s->handle) : -1;
  // Any negative result is folded into -1, so a macro has a single end or failure value to test.
  dnl_ReturnInt(n, c < 0 ? -1 : c);
}

// putc(stream, character): the stream is checked and used as the first argument.
void PutC(int n) {
  dnl_CheckArgCount(n, 2);
  DnlStream *s = Stream(n, 1);
  int32_t c = Int(n, 2);
  // Only the low byte is written: 321 goes out as 65, and -1 as 255.
  int result = (s->ops && s->handle) ? s->ops->putChar(s->handle, c & 0xff) : -1;
  dnl_ReturnInt(n, result);
}

// Takes any number of arguments and so has no count check; with none, only the empty text is
// shown.
void Print(int n) {
  host_ShowText("");
  for (int k = 1; k <= n; ++k)
    dnl_PrintValue(dnl_Nil(), 0, Arg(n, k));
  dnl_ReturnNil(n);
}

// When the host value is not 0, the argument comes back whole; otherwise the upper 16 bits are
// returned, so 0x00050003 gives 5. The unsigned cast makes the shift fill with zeros, so -1 gives
// 65535 and not -1.
void HiWord(int n) {
  dnl_CheckArgCount(n, 1);
  int32_t v = Int(n, 1);
  if (HostValue() != 0)
    dnl_ReturnInt(n, v);
  else
    dnl_ReturnInt(n, static_cast<int32_t>(static_cast<uint32_t>(v) >> 16));
}

void IsWin32(int n) {
  dnl_CheckArgCount(n, 0);
  dnl_ReturnInt(n, HostValue());
}

void GetEnv(int n) {
  dnl_CheckArgCount(n, 1);
  char name[255];
  String(n, 1, name, sizeof name);
  const char *value = std::getenv(name);
  // A variable that is not set gives the same empty string as one set to nothing, so a macro
  // cannot tell the two apart.
  dnl_ReturnCell(n, StringCell(value ? value : ""));
}

// The return value says only whether the file was found. The details go to the exchange registers,
// where a macro reads the path with _s(1), the mode with _i(1) and the size with _i(2); whatever
// those registers held before is lost.
void FindFile(int n) {
  dnl_CheckArgCount(n, 2);
  char name[128];
  String(n, 1, name, sizeof name);
  int32_t search = Int(n, 2);
  char path[corvex::kPathLen];
  uint32_t mode = 0;
  int64_t size = 0;
  int found = path_FindFile(name, path, search, &mode, &size);
  DnlHostRegisters &x = dnl_Registers();
  dnl_SetRegisterString(1, path);
  x.i[1] = static_cast<int32_t>(mode);
  // The registers hold 32 bits, so the size is clamped rather than wrapped: 3000000000 bytes are
  // reported as 2147483647.
  x.i[2] = static_cast<int32_t>(std::clamp<int64_t>(size, INT32_MIN, INT32_MAX));
  dnl_ReturnInt(n, found ? 1 : 0);
}

void GetCwd(int n) {
  dnl_CheckArgCount(n, 0);
  // String register 1 serves as the work buffer, so a call to getcwd also replaces what _s(1)
  // returns.
  char *work = dnl_Registers().s[1];
  if (!::getcwd(work, sizeof dnl_Registers().s[1]))
    work[0] = '\0';
  dnl_ReturnCell(n, StringCell(work));
}

// The working directory belongs to the whole process, so the change outlives the macro and affects
// relative paths elsewhere in the program.
void ChDir(int n) {
  dnl_CheckArgCount(n, 1);
  char path[256];
  String(n, 1, path, sizeof path);
  dnl_ReturnInt(n, ::chdir(path) == 0 ? 0 : -1);
}

// ---- System builtins

void ErrorChecking(int n) {
  // No argument is a legal call that only asks for the setting, so the count is checked just when
  // there are too many.
  if (n > 1)
    dnl_CheckArgCount(n, 1);
  if (n == 1)
    dnl_SetErrorChecking(Int(n, 1));
  // Read after the store, so a call that sets the value returns the new setting, not the former
  // one.
  dnl_ReturnInt(n, dnl_GetErrorChecking());
}

bool IsFunctionValue(const DnlCell &c) {
  return c.tag == kDnlBytecode || c.tag == kDnlCode || c.tag == kDnlUiCode;
}

// Mode 0 lists only names starting with "DNL" and shows them without that prefix, so "DNLArea"
// appears as "Area". Any other mode lists every name it reaches, with a blank in front of
// functions and a star in front of other values.
void ListFunctions(int n) {
  dnl_CheckArgCount(n, 1);
  int32_t mode = Int(n, 1);
  DnlCell global = dnl_GlobalDictionary();
  if (global.tag != kDnlDictionary) {
    dnl_ReturnInt(n, 0);
    return;
  }
  DnlSymbol *last = dnl_LastRegistered();
  DnlCell cell = static_cast<DnlDictionary *>(global.v.p)->first;
  // The dictionary is a chain of variable cells; a cell with another tag ends it.
  while (cell.tag == kDnlVar) {
    auto *entry = static_cast<DnlSymbol *>(cell.v.p);
    // The walk stops before the last registered entry, which is itself not listed. When there is
    // no such entry, the name STDERR is the stopping point instead.
    if (entry == last)
      break;
    std::string_view name = dnl_StringView(static_cast<DnlString *>(entry->name.v.p));
    if (!last && name == "STDERR")
      break;
    char line[200];
    if (mode == 0) {
      if (name.size() >= 3 && name.substr(0, 3) == "DNL") {
        std::snprintf(line, sizeof line, "%.*s",
                      static_cast<int>(std::min<size_t>(name.size() - 3, 190)), name.data() + 3);
        host_ShowText(line);
      }
    } else {
      std::snprintf(line, sizeof line, "%c%.*s", IsFunctionValue(entry->value) ? ' ' : '*',
                    static_cast<int>(std::min<size_t>(name.size(), 190)), name.data());
      host_ShowText(line);
    }
    cell = entry->next;
  }
  dnl_ReturnInt(n, 0);
}

// Fills the vector from its first element with the arguments after it and returns how many
// positions were passed. Surplus values are ignored: five values for a vector of three return 3.
void SetVector(int n) {
  if (n < 1)
    dnl_CheckArgCount(n, 1);
  DnlVector *v = Vector(n, 1);
  DnlCell *cells = dnl_VectorCells(v);
  int32_t stored = 0;
  for (int k = 2; k <= n && stored < v->count; ++k, ++stored) {
    const DnlCell &value = Arg(n, k);
    // An argument that is neither number nor string leaves its element untouched but still uses up
    // the position: with 1, nil, 3 the second element keeps its old value and the result is 3.
    if (value.tag == kDnlInteger || value.tag == kDnlDouble) {
      cells[stored] = value;
    } else if (value.tag == kDnlString) {
      // The text passes through a local buffer, so the element gets a new string cell and not the
      // argument's own; the buffer also bounds the text that can be stored.
      char text[3000];
      dnl_GetStringArg(text, sizeof text, value);
      DnlCell copy = StringCell(text);
      dnl_HeapKeep(v, copy);
      cells[stored] = copy;
    }
  }
  dnl_ReturnInt(n, stored);
}

void Compile(int n) {
  dnl_CheckArgCount(n, 1);
  char file[256];
  String(n, 1, file, sizeof file);
  // Compiling happens in the middle of a running macro, so the current macro and line are saved
  // first and put back before the result is returned to that macro.
  DnlMacro *running = dnl_Current();
  int line = dnl_CurrentLine();
  // If the engine cannot be initialised, nothing is compiled and the result is 0.
  int result = dnl_EnsureInit() ? dnl_CompileMacroFile(file) : 0;
  dnl_SetCurrent(running);
  dnl_SetCurrentLine(line);
  dnl_ReturnInt(n, result);
}

// The string is the name macros use, and the mixed capitals, as in HIWORD and FindFile, are part
// of it. Renaming the C++ function has no effect on macros, but changing the string does.
constexpr DnlBuiltinRow kCoreRows[] = {
    dnl_Row("typeof", TypeOf),
    dnl_Row("funcID", FuncId),
    dnl_Row("newvector", NewVector),
    dnl_Row("newstring", NewString),
    dnl_Row("sizeof", SizeOf),
    dnl_Row("fopen", FOpen),
    dnl_Row("fclose", FClose),
    dnl_Row("getc", GetC),
    dnl_Row("putc", PutC),
    dnl_Row("print", Print),
    dnl_Row("HIWORD", HiWord),
    dnl_Row("IsWin32", IsWin32),
    dnl_Row("getenv", GetEnv),
    dnl_Row("FindFile", FindFile),
    dnl_Row("getcwd", GetCwd),
    dnl_Row("chdir", ChDir),
};
} // namespace

// The table has static storage duration, so it stays valid for the whole run after being handed
// out.
DnlBuiltinTable dnl_CoreBuiltins() { return kCoreRows; }

namespace {
// Kept as a table of its own, so the system builtins can be obtained separately from the core
// ones.
constexpr DnlBuiltinRow kSystemRows[] = {
    dnl_Row("ErrorChecking", ErrorChecking),
    dnl_Row("ListFunctions", ListFunctions),
    dnl_Row("SetVector", SetVector),
    dnl_Row("Compile", Compile),
};
} // namespace

DnlBuiltinTable dnl_SystemBuiltins() { return kSystemRows; }
