// The DNL macro runtime: tagged cells, the macro heap and its dictionaries, the byte-code
// emitter, the machine that runs compiled functions, and the helpers builtins use.
//
// Everything here is process-wide and single-threaded: callers hold the engine lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string_view>
#include <vector>

// ---- Cells

enum DnlTag : int32_t {
  kDnlNil = 0,
  kDnlClass = 1,
  kDnlObject = 2,
  kDnlVector = 3,
  kDnlInteger = 4,
  kDnlString = 5,
  kDnlBytecode = 6,
  kDnlCode = 7,   // engine builtin
  kDnlUiCode = 8, // host-request builtin
  kDnlDictionary = 9,
  kDnlVar = 10,
  kDnlFile = 11,
  kDnlDouble = 12,
};

// Builtin entry points: the argument count (and the request code, 0 on entry).
using DnlBuiltin = void (*)(int n);
using DnlHostBuiltin = void (*)(int n, int *request);

union DnlValue {
  int32_t i;
  double d;
  void *p;
  DnlBuiltin code;
  DnlHostBuiltin uicode;
};

struct DnlCell {
  DnlValue v;
  int32_t tag;
};

inline DnlCell dnl_Nil() {
  DnlCell c{};
  c.tag = kDnlNil;
  return c;
}
inline DnlCell dnl_Int(int32_t i) {
  DnlCell c{};
  c.v.i = i;
  c.tag = kDnlInteger;
  return c;
}
inline DnlCell dnl_Double(double d) {
  DnlCell c{};
  c.v.d = d;
  c.tag = kDnlDouble;
  return c;
}
inline DnlCell dnl_Ref(int32_t tag, void *object) {
  DnlCell c{};
  c.v.p = object;
  c.tag = tag;
  return c;
}
// True unless nil or the integer 0.
inline bool dnl_IsTrue(const DnlCell &c) {
  return !(c.tag == kDnlNil || (c.tag == kDnlInteger && c.v.i == 0));
}
// Tags whose value points into the macro heap.
inline bool dnl_IsHeapRef(const DnlCell &c) {
  switch (c.tag) {
  case kDnlClass:
  case kDnlObject:
  case kDnlVector:
  case kDnlString:
  case kDnlBytecode:
  case kDnlDictionary:
  case kDnlVar:
  case kDnlFile:
    return c.v.p != nullptr;
  default:
    return false;
  }
}

// ---- Heap objects. Every block starts with a header and lies on an 8-byte boundary.

struct DnlHeader {
  uint8_t type; // tag of the cells that point to the object
  uint8_t zero;
  uint8_t pad[2];
  int32_t word;
};

// The text bytes follow (no terminating zero is stored).
struct DnlString {
  DnlHeader header;
  int32_t length;
};
inline char *dnl_StringText(DnlString *s) { return reinterpret_cast<char *>(s + 1); }

// The cells follow. A compiled function is a vector: cell 0 the code string, cell 1 the
// class cell (nil for a free function), cell 2 the name, cells 3 on the literals.
struct alignas(8) DnlVector {
  DnlHeader header;
  int32_t count;
};
inline DnlCell *dnl_VectorCells(DnlVector *v) { return reinterpret_cast<DnlCell *>(v + 1); }

// An object: its class cell, then one cell per instance member.
struct DnlInstance {
  DnlHeader header;
  DnlCell classCell;
};
inline DnlCell *dnl_Members(DnlInstance *o) { return reinterpret_cast<DnlCell *>(o + 1); }

struct DnlClass {
  DnlHeader header;
  DnlCell name;      // string
  DnlCell base;      // class, or nil
  DnlCell members;   // dictionary: instance and static data members
  DnlCell functions; // dictionary: member and static functions
  int32_t memberCount;
};

struct DnlDictionary {
  DnlHeader header;
  DnlCell owner; // the owning class, nil for the global dictionaries
  DnlCell first; // newest entry, or nil
};

// Symbol kinds.
enum DnlKind : int32_t {
  kDnlReferenced = 0,
  kDnlClassName = 1,
  kDnlMember = 2,
  kDnlStatic = 3,
  kDnlMethod = 4,
  kDnlFunction = 5,
};

struct DnlSymbol {
  DnlHeader header;
  DnlCell owner; // the dictionary
  DnlCell name;  // upper-case string
  int32_t kind;
  DnlCell value;
  DnlCell next; // next entry, or nil
};

struct DnlStreamOps {
  int (*close)(void *handle);
  int (*getChar)(void *handle);
  int (*putChar)(void *handle, int c);
  int (*putString)(void *handle, const char *text);
};

struct DnlStream {
  DnlHeader header;
  const DnlStreamOps *ops;
  void *handle;
};

// Operations over a standard C file.
const DnlStreamOps *dnl_FileStreamOps();

// ---- Errors

// Thrown by dnl_Error and dnl_CompileError; caught only at a recovery point (dnl_Interpret,
// dnl_NewMacro, the compiler's top level), never let past an export.
struct DnlAbort : std::exception {
  const char *what() const noexcept override { return "DNL error"; }
};

// Formats the message with a and b (bounded, 100 bytes), frames it "**Syntax Error: %s",
// leaves it in S0 (S1 emptied), shows it through the host text callback and unwinds.
[[noreturn]] void dnl_Error(const char *format, int a, int b);
[[noreturn]] void dnl_StackOverflow();
// Reports a compile error: ">>> message <<< line n" with the source line in S0, the caret
// line in S1, both through the host text callback; abandons the compilation.
[[noreturn]] void dnl_CompileError(const char *message);

// Bounded formatting of the runtime's message formats: %d, %ld, %x, %lx (with an optional
// zero flag and width) and %% take a and then b; any other conversion is copied as text.
void dnl_FormatInts(char *out, size_t size, const char *format, int a, int b);
// Copies text into out (size bytes) with every '%' doubled, so that it survives a later
// dnl_FormatInts unchanged.
void dnl_EscapePercent(char *out, size_t size, std::string_view text);

// ---- Heap

// A block of `bytes` (plus the header the caller counts in) from the arena, zeroed,
// header type set. Raises "Insufficient memory. Required %d %d" when memory runs out.
void *dnl_HeapAlloc(int type, size_t bytes);
DnlString *dnl_NewString(int32_t length);
DnlString *dnl_NewStringFrom(const char *text);
DnlString *dnl_NewStringOf(std::string_view text);
DnlVector *dnl_NewVector(int32_t n, int reserve);
DnlInstance *dnl_NewObject(const DnlCell &classCell);
DnlClass *dnl_NewClass(const char *name, const DnlCell &baseCell);
DnlDictionary *dnl_NewDictionary(const DnlCell &ownerCell);
DnlStream *dnl_NewStream(const DnlStreamOps *ops, void *handle);
// Copies a string cell's text (at most size-1 bytes and a zero); raises
// "Data was not a string variable." for another cell.
char *dnl_GetStringArg(char *buffer, size_t size, const DnlCell &cell);
inline std::string_view dnl_StringView(DnlString *s) {
  return {dnl_StringText(s), static_cast<size_t>(s->length)};
}

// Marks: (segment number, free units of that segment). (0, 0) and 0 with no segment.
int dnl_HeapMark(int32_t *segment, int32_t *units);
// Gives back everything allocated after the mark and zeroes it, unless the reserve lies
// after the mark.
void dnl_HeapRelease(int32_t segment, int32_t units);
// Raises the reserve mark to the current allocation point.
void dnl_HeapReserve();
// True when the object was allocated after the mark.
bool dnl_HeapIsAfter(const void *object, int32_t segment, int32_t units);
// Called before a value is stored where the running call cannot give it back: into a
// global (place null) or into the object `place`. When the value refers to an allocation
// newer than both the reserve and the place, the reserve is raised so it stays.
void dnl_HeapKeep(const void *place, const DnlCell &value);
// Number of segments the arena holds.
int dnl_HeapSegmentCount();
// Gives every segment back and forgets the reserve: the arena of a new process.
void dnl_HeapReset();
// What dnl_HeapMark gives now, kept by the heap so that calls and returns need no call.
struct DnlHeapPoint {
  int32_t segment;
  int32_t units;
};
extern DnlHeapPoint dnl_heapPoint;

// ---- Symbols

// The global dictionary (functions, builtins, constants, globals, streams) and the class
// dictionary; nil until the runtime is built.
DnlCell dnl_GlobalDictionary();
DnlCell dnl_ClassDictionary();
// Entry of that name (case ignored), or null.
DnlSymbol *dnl_Lookup(const DnlCell &dictionaryCell, std::string_view name);
// Entry of that name, made when missing (value nil); an existing entry takes the new kind
// unless its kind is 5.
DnlSymbol *dnl_Intern(const DnlCell &dictionaryCell, std::string_view name, int kind);
// Interns the name with kind 3 and a new stream over the file.
DnlSymbol *dnl_DefineStream(const char *name, void *file);
// On: the global dictionary's names are indexed until it is turned off, for the many
// lookups of the registry. Nothing may be given back to the arena while it is on.
void dnl_IndexGlobals(int on);

// Builds the heap's first segment, the bootstrap activation, the two dictionaries and the
// streams stdin, stdout, stderr, once; 1 when built (now or before), else 0.
int dnl_InitCore();
// The runtime counts as built (macros can be made) once this is set.
void dnl_SetRuntimeBuilt(int built);
int dnl_IsRuntimeBuilt();
// Forgets the dictionaries and the bootstrap activation and empties the exchange registers;
// the core is built again by the next dnl_InitCore.
void dnl_SymbolsReset();

// ---- Exchange registers

struct DnlHostRegisters {
  int32_t i[20];
  double d[20];
  double x[20];
  double y[20];
  double z[20];
  char s[6][3000];
};
DnlHostRegisters &dnl_Registers();
// Sn = text (cut to 2999 bytes).
void dnl_SetRegisterString(int n, const char *text);

// ---- Byte code

enum DnlOp : uint8_t {
  kOpBrt = 1,
  kOpBrf = 2,
  kOpBr = 3,
  kOpNil = 4,
  kOpPush = 5,
  kOpNot = 6,
  kOpNeg = 7,
  kOpAdd = 8,
  kOpSub = 9,
  kOpMul = 10,
  kOpDiv = 11,
  kOpRem = 12,
  kOpBand = 13,
  kOpBor = 14,
  kOpXor = 15,
  kOpBnot = 16,
  kOpShl = 17,
  kOpShr = 18,
  kOpLt = 19,
  kOpLe = 20,
  kOpEq = 21,
  kOpNe = 22,
  kOpGe = 23,
  kOpGt = 24,
  kOpInc = 25,
  kOpDec = 26,
  kOpLit = 27,
  kOpReturn = 28,
  kOpCall = 29,
  kOpRef = 30,
  kOpSet = 31,
  kOpVref = 32,
  kOpVset = 33,
  kOpMref = 34,
  kOpMset = 35,
  kOpAref = 36,
  kOpAset = 37,
  kOpTref = 38,
  kOpTset = 39,
  kOpTspace = 40,
  kOpSend = 41,
  kOpDup2 = 42,
  kOpNew = 43,
  kOpLineId = 44,
};

constexpr int kDnlCodeSize = 32768;

// Empties the code buffer.
void dnl_EmitReset();
int dnl_CodeLength();
const uint8_t *dnl_CodeBytes();
// Appends v as an index operand (one byte below 255, else 255, v mod 128, v div 128);
// returns the offset of the last byte written.
int dnl_Emit(int v);
// Appends an address (a mod 128, a div 128); returns the offset of its first byte.
int dnl_EmitAddress(int a);
void dnl_EmitLiteral(int k);
// Writes target into every slot of the fix-up chain that starts at slot.
void dnl_PatchChain(int slot, int target);
// Literal list of the function being compiled: 0 code, 1 class, 2 name, then literals.
using DnlLiterals = std::vector<DnlCell>;
// Appends the cell; returns its index.
int dnl_AddLiteral(DnlLiterals &list, const DnlCell &cell);
// Makes the compiled function from the code buffer and the literals (cell 0 becomes the
// code string); it raises the reserve so it is never given back. Returns a tag 6 cell.
DnlCell dnl_MakeFunction(const DnlLiterals &literals);

// ---- The machine

constexpr int kDnlStackCells = 500;
constexpr int kDnlMaxStarts = 10;

struct DnlRegisterSet {
  const uint8_t *pc = nullptr;
  const uint8_t *codeBase = nullptr;
  const uint8_t *codeEnd = nullptr;
  DnlVector *code = nullptr;
  DnlCell *top = nullptr;
  DnlCell *fp = nullptr;
  DnlCell *stackBase = nullptr;
  DnlCell *stackEnd = nullptr;
};

// One running or suspended macro.
struct DnlMacro {
  char name[40] = {};
  DnlRegisterSet r;      // pc, code base and end, code, top (null: stopped), fp, stack
  int32_t level = 0;     // starts under way, 0 to 10
  DnlCell entry{};       // the entry function, kept for every later start
  DnlRegisterSet saved[kDnlMaxStarts];
  int32_t hostValue = 0;
  int32_t startValues[5] = {};
  // stacks[0] the macro's own, stacks[k] that of the start made at level k.
  std::unique_ptr<DnlCell[]> stacks[kDnlMaxStarts];
};

// Makes an activation and prepares the call of the global function `name` with the
// exchange integers 1 to 4 as arguments. 1 prepared; 0 otherwise (*macro may be set,
// stopped, and must be freed).
int dnl_NewMacro(int hostValue, DnlMacro **macro, const char *name);
void dnl_FreeMacro(DnlMacro *macro);
// A zeroed activation with its stack (top and fp at the stack end), nothing prepared;
// null when memory runs out. Freed with dnl_FreeMacro.
DnlMacro *dnl_NewActivation(const char *name);
// Runs (start non-zero) or resumes (start 0, value = the answer) the macro: a host request
// code (> 0), 0 when its entry function returned, -1 after a runtime error, -2 when it
// cannot run. ret: the last integer a function returned in this run.
int dnl_Interpret(int start, int value, DnlMacro *macro, int *ret);

DnlMacro *dnl_Current();
void dnl_SetCurrent(DnlMacro *macro);
// Current source line (set by LINEID).
int dnl_CurrentLine();
void dnl_SetCurrentLine(int line);

// Whether functions run from their decoded form (the default) or from the byte code alone.
void dnl_SetDecoding(int on);

// Trace level of the macro runtime (the `DnlDebug` setting of the server INI).
void dnl_SetDebugLevel(int level);
int dnl_GetDebugLevel();

// No current macro, line 0, trace level 1, decoding on, no decoded functions.
void dnl_MachineReset();

// ---- Builtins

const char *dnl_TypeName(int tag);
void dnl_RegisterBuiltin(const char *name, DnlBuiltin entry);
void dnl_RegisterHostBuiltin(const char *name, DnlHostBuiltin entry);
// The cell `position` cells above the stack top (argument k of n is at position n-k).
DnlCell &dnl_ArgCell(int position);
// "Expected %s: Got %s" to the host, then raises "Bad argument type: Line:%d %d".
[[noreturn]] void dnl_ArgTypeError(int position, int expectedTag);
// The cell at position must be an integer or a double.
void dnl_CheckNumberArg(int position);
double dnl_CellToDouble(const DnlCell &cell);
// Results: written into the callee cell, the n arguments popped.
void dnl_ReturnCell(int n, const DnlCell &cell);
void dnl_ReturnInt(int n, int32_t v);
void dnl_ReturnDouble(int n, double d);
void dnl_ReturnString(int n, const char *text);
void dnl_ReturnNil(int n);
// Prints a value through the host's status callback (the stream does not matter).
void dnl_PrintValue(const DnlCell &stream, int quoted, const DnlCell &cell);

// Argument count: below expected raises "Too few arguments: Line:%d %d", above it "Too many
// arguments: Line:%d %d" (current line, expected count).
void dnl_CheckArgCount(int n, int expected);
// Raises " Line:%d Argument %d out of range" (current line, k).
[[noreturn]] void dnl_ArgRangeError(int k);

// Error checking of the database guards (off when the runtime is built).
int dnl_GetErrorChecking();
void dnl_SetErrorChecking(int on);
// With error checking on raises "Invalid database access %d. Near line %d"; else returns 0.
int dnl_DbAccessError(int code);
// Guards of the data builtins: 1 valid; otherwise dnl_DbAccessError with the guard's code
// (7 point, 22 layer, 74 record) and 0.
int dnl_GuardPoint(int32_t n);
int dnl_GuardLayer(int i);
int dnl_GuardRecordNodes(int32_t record, int type, int count);
int dnl_GuardRecord(int32_t record);
// 1 for a valid pline whose ends coincide or a set whose first and last points are the same.
int dnl_IsClosedRec(int32_t record);

// The builtin families are tables (macro/builtins/dnl_table.h), registered by dnl_RegisterAll
// in their fixed order; the named constants come last.
void dnl_RegisterConstants();
// Defines a named constant: a global of kind 3 holding the value.
void dnl_DefineConstant(const char *name, const DnlCell &value);
// The newest global entry once every builtin and constant is registered (null before);
// ListFunctions lists what was defined after it.
DnlSymbol *dnl_LastRegistered();

// ---- Source reader and lexer

// Tokens: a plain character stands for itself, 0 is the end of the source.
enum DnlToken : int {
  kTokEof = 0,
  kTokString = 256,
  kTokIdent = 257,
  kTokNumber = 258,
  kTokClass = 259,
  kTokStatic = 260,
  kTokIf = 261,
  kTokElse = 262,
  kTokWhile = 263,
  kTokReturn = 264,
  kTokFor = 265,
  kTokBreak = 266,
  kTokContinue = 267,
  kTokDo = 268,
  kTokNew = 269,
  kTokNil = 270,
  kTokLe = 271,
  kTokEq = 272,
  kTokNe = 273,
  kTokGe = 274,
  kTokShl = 275,
  kTokShr = 276,
  kTokAnd = 277,
  kTokOr = 278,
  kTokInc = 279,
  kTokDec = 280,
  kTokAddSet = 281,
  kTokSubSet = 282,
  kTokMulSet = 283,
  kTokDivSet = 284,
  kTokRemSet = 285, // named, never scanned: "%=" is '%' and '='
  kTokAndSet = 286,
  kTokOrSet = 287,
  kTokXorSet = 288,
  kTokShlSet = 289,
  kTokShrSet = 290,
  kTokScope = 291,
  kTokArrow = 292,
  kTokDouble = 293,
};

// Next byte of a source (0 to 255), or -1 at its end.
using DnlGetChar = int (*)(void *source);
// Starts reading a source: plain text, or the scrambled form after its 32-byte header
// "Binary DNL Ver 1.0...".
void dnl_LexBegin(DnlGetChar getCharacter, void *source);
int dnl_NextToken();
void dnl_PushBackToken(int token);
// "<eof>", the named tokens' texts, else the character itself.
const char *dnl_TokenName(int token);
// Lines read so far; a physical line of more than 200 characters counts as several.
int dnl_LexLine();
// Text of the last token, value of the last integer or character, of the last double.
const char *dnl_TokenText();
int32_t dnl_TokenInt();
double dnl_TokenDouble();
// The scrambled form's transform of one byte at its position in the line (its own inverse).
int dnl_Unscramble(int c, int position);
// The reader as before any source was begun.
void dnl_LexReset();

// ---- Compiler

// Compiles every declaration of the source: 1 at its end, 0 after a compile error (the
// definitions made before it stay). The current activation is restored either way.
int dnl_CompileStream(DnlGetChar getCharacter, void *source);
// Compiles the file found on the engine's search path: 1, 2 compile error, 0 not opened.
int dnl_CompileFile(const char *path);
// True while a compilation runs.
bool dnl_IsCompiling();
// Makes the compiler's activation once; 1 when it exists.
int dnl_CompilerInit();
// Frees the compiler's activation and forgets the function being compiled.
void dnl_CompilerReset();

// ---- Host interface

// Builds the runtime once (core, builtins, the compiler's activation); 1 when built.
int dnl_EnsureInit();
// Takes the runtime back to the state of a process that has not built it: the arena and the
// dictionaries, the runtime's and the compiler's activations, the exchange registers, the
// trace level and what the builtins keep between runs. The engine builds the runtime once
// and keeps it until the process ends; test programs and fuzz targets call this to start
// from nothing. Not while a compilation or a macro runs; activations the host still holds
// must be freed before (their cells point into the arena), and a file a macro opened with
// fopen stays open.
void dnl_ResetRuntime();
// The builtin and named-constant registry, run once while the runtime is built; 1 done.
int dnl_RegisterAll();
// The full macro name: "DNL" + name (kind 0), "DLG" + name (kind 1), else the name;
// lower-cased, a trailing ".dnl" removed, blanks trimmed, upper-cased. out holds size bytes.
void dnl_MakeMacroName(int kind, const char *name, char *out, size_t size);
// Forms the name and makes the activation (dnl_NewMacro): 1 prepared, else 0 and no macro.
int dnl_Execute(int kind, int hostValue, DnlMacro **macro, const char *name);
// Compiles a macro file for the host or the Compile builtin: 1 compiled or already
// defined, 2 compile error, 0 not found or no runtime.
int dnl_CompileMacroFile(const char *file);
