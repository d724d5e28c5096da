// Builtin registration, the calling convention's argument helpers and results, and the
// value printer.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/runtime/chk.h"
#include "core/runtime/host.h"
#include "core/records/plines.h"
#include "core/records/rec.h"
#include "core/records/sets.h"
#include "macro/dnl.h"

namespace {

// Gives the builtins their common ground: registration, argument checks, database guards, results
// and the value printer. A builtin is a cell in the global dictionary whose tag tells which entry
// signature it has. During a call its n arguments lie on the current macro's stack, argument k at
// position n - k, with the callee cell above them at position n. Failed argument checks unwind
// through dnl_Error, while a failed guard either raises or returns 0, depending on one shared
// switch. The result helpers overwrite the callee cell and pop the arguments.
constexpr const char *kTypeNames[] = {"NIL",    "CLASS",    "OBJECT",  "VECTOR", "INTEGER",
                                      "STRING", "BYTECODE", "CODE",    "UICODE", "DICTIONARY",
                                      "VAR",    "FILE",     "DOUBLE"};

// Registering a name again replaces its value. Kind 5 is the one that a later dnl_Intern of the
// same name does not change.
void Register(const char *name, const DnlCell &value) {
  DnlSymbol *entry = dnl_Intern(dnl_GlobalDictionary(), name, kDnlFunction);
  if (entry)
    entry->value = value;
}

bool g_errorChecking = false;

void Print(const char *text) { host_StatusText(text); }

void PrintAddress(const char *kind, const void *p) {
  char text[80];
  std::snprintf(text, sizeof text, "#<%s-%lx> ", kind,
                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)));
  Print(text);
}

} // namespace

const char *dnl_TypeName(int tag) {
  // The table is in tag order, so the tag is the index: 4 gives INTEGER, 12 gives DOUBLE.
  if (tag >= 0 && tag <= kDnlDouble)
    return kTypeNames[tag];
  // Static because the pointer outlives the call; the next unknown tag overwrites the text. Tag 13
  // gives "(13)".
  static char other[16];
  std::snprintf(other, sizeof other, "(%d)", tag);
  return other;
}

void dnl_RegisterBuiltin(const char *name, DnlBuiltin entry) {
  DnlCell c{};
  c.v.code = entry;
  c.tag = kDnlCode;
  Register(name, c);
}

void dnl_RegisterHostBuiltin(const char *name, DnlHostBuiltin entry) {
  DnlCell c{};
  c.v.uicode = entry;
  // This tag marks an entry that also takes the request pointer, so it must match the union member
  // written above.
  c.tag = kDnlUiCode;
  Register(name, c);
}

void dnl_ArgTypeError(int position, int expectedTag) {
  char line[100];
  std::snprintf(line, sizeof line, "Expected %s: Got %s", dnl_TypeName(expectedTag),
                dnl_TypeName(dnl_ArgCell(position).tag));
  // Shown first, because dnl_Error does not return.
  host_ShowText(line);
  dnl_Error("Bad argument type: Line:%d %d", dnl_CurrentLine(), position);
}

// Belongs before the arguments are read: with too few of them, position n - k no longer means the
// argument the builtin expects.
void dnl_CheckArgCount(int n, int expected) {
  if (n < expected)
    dnl_Error("Too few arguments: Line:%d %d", dnl_CurrentLine(), expected);
  if (n > expected)
    dnl_Error("Too many arguments: Line:%d %d", dnl_CurrentLine(), expected);
}

// Takes the argument number k itself, not the stack position that dnl_ArgTypeError reports.
void dnl_ArgRangeError(int k) {
  dnl_Error(" Line:%d Argument %d out of range", dnl_CurrentLine(), k);
}

int dnl_GetErrorChecking() { return g_errorChecking ? 1 : 0; }
void dnl_SetErrorChecking(int on) { g_errorChecking = on != 0; }

// Returns only while error checking is off, so a builtin must still act on the 0 its guard hands
// back.
int dnl_DbAccessError(int code) {
  if (g_errorChecking)
    dnl_Error("Invalid database access %d. Near line %d", code, dnl_CurrentLine());
  return 0;
}

// A negative number is checked as the point of the same absolute value, -5 as 5. INT32_MIN is
// ruled out first, since negating it would overflow.
int dnl_GuardPoint(int32_t n) {
  // |INT32_MIN| names no point.
  if (n != INT32_MIN && rec_PointExists(n < 0 ? -n : n))
    return 1;
  dnl_DbAccessError(7);
  return 0;
}

int dnl_GuardLayer(int i) {
  if (chk_IsLayerIndex(i))
    return 1;
  dnl_DbAccessError(22);
  return 0;
}

int dnl_GuardRecordNodes(int32_t record, int type, int count) {
  if (rec_CheckNodeCount(record, type, count))
    return 1;
  dnl_DbAccessError(74);
  return 0;
}

int dnl_GuardRecord(int32_t record) {
  if (chk_IsRecordIndex(record))
    return 1;
  dnl_DbAccessError(74);
  return 0;
}

int dnl_IsClosedRec(int32_t record) {
  // The type is read only once the record index has passed; a bad index counts as not closed when
  // the guard does not raise.
  if (!dnl_GuardRecord(record))
    return 0;
  switch (rec_GetType(record)) {
  case 3:
    return dntype_IsPlineClosed(record);
  case 5:
    return dntype_IsSetClosed(record);
  default:
    return 0;
  }
}

void dnl_CheckNumberArg(int position) {
  int tag = dnl_ArgCell(position).tag;
  // Integers pass too, though the error names DOUBLE as the expected type.
  if (tag != kDnlInteger && tag != kDnlDouble)
    dnl_ArgTypeError(position, kDnlDouble);
}

// Integers are widened. dnlargs::Number checks the tag beforehand, so the error below is for
// callers that did not.
double dnl_CellToDouble(const DnlCell &cell) {
  if (cell.tag == kDnlInteger)
    return cell.v.i;
  if (cell.tag == kDnlDouble)
    return cell.v.d;
  dnl_ArgTypeError(0, kDnlDouble);
}

void dnl_ReturnCell(int n, const DnlCell &cell) {
  DnlMacro *m = dnl_Current();
  // The callee cell top[n] must lie inside the stack; otherwise nothing is written or popped.
  if (!m || !m->r.top || n < 0 || n >= m->r.stackEnd - m->r.top)
    return;
  // With n = 2 the arguments are top[0] and top[1] and the result replaces the callee in top[2];
  // moving top up by 2 leaves the result on top. With n = 0 only the callee is replaced.
  m->r.top[n] = cell;
  m->r.top += n;
}

void dnl_ReturnInt(int n, int32_t v) { dnl_ReturnCell(n, dnl_Int(v)); }
void dnl_ReturnDouble(int n, double d) { dnl_ReturnCell(n, dnl_Double(d)); }
// The text goes into a new heap string, so the call raises instead of returning when memory runs
// out.
void dnl_ReturnString(int n, const char *text) {
  dnl_ReturnCell(n, dnl_Ref(kDnlString, dnl_NewStringFrom(text)));
}
void dnl_ReturnNil(int n) { dnl_ReturnCell(n, dnl_Nil()); }

void dnl_PrintValue(const DnlCell & /*stream*/, int quoted, const DnlCell &cell) {
  char text[260];
  switch (cell.tag) {
  case kDnlNil:
    Print("nil ");
    break;
  case kDnlClass: {
    char name[51];
    dnl_GetStringArg(name, sizeof name, static_cast<DnlClass *>(cell.v.p)->name);
    std::snprintf(text, sizeof text, "#<Class-%s> ", name);
    Print(text);
    break;
  }
  case kDnlObject:
    PrintAddress("Object", cell.v.p);
    break;
  case kDnlVector:
    PrintAddress("Vector", cell.v.p);
    break;
  case kDnlInteger:
    std::snprintf(text, sizeof text, "%ld ", static_cast<long>(cell.v.i));
    Print(text);
    break;
  case kDnlString: {
    // At most 199 bytes are printed; with the two quotes they still fit into text. Unlike numbers,
    // a string gets no trailing blank.
    char body[200];
    dnl_GetStringArg(body, sizeof body, cell);
    if (quoted)
      std::snprintf(text, sizeof text, "\"%s\"", body);
    else
      std::snprintf(text, sizeof text, "%s", body);
    Print(text);
    break;
  }
  case kDnlBytecode:
    PrintAddress("Bytecode", cell.v.p);
    break;
  case kDnlCode:
  case kDnlUiCode:
    std::snprintf(text, sizeof text, "#<Code-%lx> ",
                  cell.tag == kDnlCode ? reinterpret_cast<unsigned long>(cell.v.code)
                                       : reinterpret_cast<unsigned long>(cell.v.uicode));
    Print(text);
    break;
  case kDnlVar: {
    auto *entry = static_cast<DnlSymbol *>(cell.v.p);
    // A symbol in a class's dictionary is printed with its class in front, as in SHAPE::AREA. The
    // global dictionaries have a nil owner, so their symbols print as the bare name.
    if (entry->owner.tag == kDnlDictionary) {
      const DnlCell &owner = static_cast<DnlDictionary *>(entry->owner.v.p)->owner;
      if (owner.tag == kDnlClass) {
        char name[51];
        dnl_GetStringArg(name, sizeof name, static_cast<DnlClass *>(owner.v.p)->name);
        std::snprintf(text, sizeof text, "%s::", name);
        Print(text);
      }
    }
    char name[200];
    dnl_GetStringArg(name, sizeof name, entry->name);
    Print(name);
    break;
  }
  case kDnlFile:
    PrintAddress("Stream", cell.v.p);
    break;
  case kDnlDouble:
    // %f writes every digit before the point, so a value like 1e300 would not fit into text; above
    // 1e10 in magnitude %e keeps it short. 2.5 prints as "2.500000 ".
    std::snprintf(text, sizeof text, std::fabs(cell.v.d) > 1e10 ? "%e " : "%f ", cell.v.d);
    Print(text);
    break;
  default:
    // Both numbers are printed without a gap, so tag 13 reads "Undefined type: 013 ".
    dnl_Error("Undefined type: %d%d ", 0, cell.tag);
  }
}
