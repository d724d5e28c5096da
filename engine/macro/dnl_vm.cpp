// The DNL machine: activations, nested starts, the opcode loop, calls, returns and sends.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/runtime/host.h"
#include "macro/dnl.h"

namespace {

DnlMacro *g_current = nullptr;
int g_line = 0;
int g_debugLevel = 1;
bool g_decoding = true;

// The host's abort is polled once every kPollEvery counts: a count for every byte-code
// instruction run by Step, and for every function entry and loop round of the decoded code.
constexpr int kPollEvery = 1 << 16;
int g_pollCountdown = kPollEvery;

constexpr int kFrameCells = 5;

// Frame header cells, from fp upward.
enum FrameCell { kReturnOffset = 0, kCallerFp = 1, kArgCount = 2, kMarkUnits = 3, kMarkSegment = 4 };

[[noreturn]] void BadCode(int op, int value) { dnl_Error("Bad opcode %02x %d", op, value); }

// Thrown when the host asks a running macro to stop.
struct DnlEscape : DnlAbort {};

// Frames the message, leaves it in S0 (S1 emptied) and shows it: the first half of
// dnl_Error.
void ReportError(const char *format, int a, int b) {
  char message[100];
  dnl_FormatInts(message, sizeof message, format, a, b);
  // The framed message is cut to its 100-byte area.
  char framed[100];
  constexpr char kFrame[] = "**Syntax Error: ";
  size_t head = sizeof kFrame - 1;
  size_t body = std::min(std::strlen(message), sizeof framed - 1 - head);
  std::memcpy(framed, kFrame, head);
  std::memcpy(framed + head, message, body);
  framed[head + body] = '\0';
  dnl_SetRegisterString(0, framed);
  dnl_SetRegisterString(1, "");
  host_ShowText(framed);
}

// The countdown ran out: asks the host whether to stop.
#if defined(__GNUC__)
__attribute__((noinline, cold))
#endif
void PollAbort() {
  g_pollCountdown = kPollEvery;
  if (host_PollAbort() != 0) {
    ReportError("Escape", 0, 0);
    throw DnlEscape();
  }
}

int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

bool IsNumber(const DnlCell &c) { return c.tag == kDnlInteger || c.tag == kDnlDouble; }
double AsDouble(const DnlCell &c) { return c.tag == kDnlDouble ? c.v.d : c.v.i; }

void ShowTrace(const char *text) { host_ShowText(text); }

struct Translation;
struct Ins;

class Machine {
public:
  explicit Machine(DnlRegisterSet &r) : r(r) {}

  // At least k cells above the top belong to the stack.
  void Have(int k) {
    if (r.stackEnd - r.top < k)
      BadCode(0, k);
  }
  void Need(int k) {
    if (r.top - r.stackBase < k)
      dnl_StackOverflow();
  }
  void Push(const DnlCell &c) {
    Need(1);
    *--r.top = c;
  }

  int Byte() { return r.pc < r.codeEnd ? *r.pc++ : 0; }
  int Index() {
    int b = Byte();
    if (b < 255)
      return b;
    int lo = Byte();
    return lo | (Byte() << 7);
  }
  int Address() {
    int lo = Byte();
    return lo | (Byte() << 7);
  }
  void Jump(int a) {
    r.pc = a <= r.codeEnd - r.codeBase ? r.codeBase + a : r.codeEnd;
  }

  void Enter(DnlVector *function) {
    DnlCell *cells = dnl_VectorCells(function);
    if (function->count < 1 || cells[0].tag != kDnlString)
      BadCode(kOpCall, 0);
    auto *code = static_cast<DnlString *>(cells[0].v.p);
    r.code = function;
    r.codeBase = reinterpret_cast<const uint8_t *>(dnl_StringText(code));
    r.codeEnd = r.codeBase + code->length;
    r.pc = r.codeBase;
  }

  // The callee lies n cells above the top, its arguments below it.
  void PushFrame(DnlVector *function, int n, bool entry) {
    Need(kFrameCells);
    int32_t segment = 0;
    int32_t units = 0;
    dnl_HeapMark(&segment, &units);
    int32_t callerFp = entry ? 0 : static_cast<int32_t>(r.stackEnd - r.fp);
    int32_t returnOffset = entry || !r.codeBase ? 0 : static_cast<int32_t>(r.pc - r.codeBase);
    *--r.top = dnl_Int(segment);
    *--r.top = dnl_Int(units);
    *--r.top = dnl_Int(n);
    *--r.top = dnl_Int(callerFp);
    *--r.top = dnl_Int(returnOffset);
    Enter(function);
    r.fp = r.top;
    DropLinks(r.fp);
  }

  int Call(int n) {
    if (n < 0)
      BadCode(kOpCall, n);
    Have(n + 1);
    DnlCell &callee = r.top[n];
    switch (callee.tag) {
    case kDnlBytecode:
      PushFrame(static_cast<DnlVector *>(callee.v.p), n, false);
      return 0;
    case kDnlCode:
      callee.v.code(n);
      return 0;
    case kDnlUiCode: {
      int request = 0;
      callee.v.uicode(n, &request);
      return request;
    }
    default: {
      char format[100];
      std::snprintf(format, sizeof format, "Call to non-procedure, Type %s Line:%%d.%%d",
                    dnl_TypeName(callee.tag));
      dnl_Error(format, g_line, 0);
    }
    }
  }

  // 0 when the entry function returned, else 1.
  int Return(int *ret) {
    DnlCell result = *r.top;
    if (result.tag == kDnlInteger)
      *ret = result.v.i;
    DnlCell *frame = r.fp;
    if (r.stackEnd - frame < kFrameCells)
      BadCode(kOpReturn, 0);
    int32_t returnOffset = frame[kReturnOffset].v.i;
    int32_t callerFp = frame[kCallerFp].v.i;
    int32_t n = frame[kArgCount].v.i;
    int32_t units = frame[kMarkUnits].v.i;
    int32_t segment = frame[kMarkSegment].v.i;
    if (n < 0 || n >= r.stackEnd - frame - kFrameCells || callerFp < 0 ||
        callerFp > r.stackEnd - r.stackBase)
      BadCode(kOpReturn, n);
    r.top = frame;
    DropLinks(frame);
    // A result made by this call is handed on to the caller with what it refers to.
    if (!(dnl_IsHeapRef(result) && dnl_HeapIsAfter(result.v.p, segment, units)))
      dnl_HeapRelease(segment, units);
    r.fp = r.stackEnd - callerFp;
    if (r.fp == r.stackEnd)
      return 0;
    if (r.stackEnd - r.fp < kFrameCells)
      BadCode(kOpReturn, 1);
    int32_t callerArgs = r.fp[kArgCount].v.i;
    if (callerArgs < 0 || callerArgs >= r.stackEnd - r.fp - kFrameCells)
      BadCode(kOpReturn, callerArgs);
    DnlCell &caller = r.fp[kFrameCells + callerArgs];
    if (caller.tag != kDnlBytecode)
      BadCode(kOpReturn, caller.tag);
    Enter(static_cast<DnlVector *>(caller.v.p));
    if (returnOffset < 0 || returnOffset > r.codeEnd - r.codeBase)
      BadCode(kOpReturn, returnOffset);
    r.pc = r.codeBase + returnOffset;
    r.top = frame + kFrameCells + n;
    *r.top = result;
    return 1;
  }

  void Send(int n) {
    if (n < 1)
      BadCode(kOpSend, n);
    Have(n + 1);
    if (r.top[n].tag != kDnlObject)
      dnl_ArgTypeError(n, kDnlObject);
    if (r.top[n - 1].tag != kDnlString)
      dnl_ArgTypeError(n - 1, kDnlString);
    char selector[51];
    dnl_GetStringArg(selector, sizeof selector, r.top[n - 1]);
    r.top[n - 1] = r.top[n]; // the object becomes `this`, the first argument
    auto *object = static_cast<DnlInstance *>(r.top[n].v.p);
    DnlSymbol *method = nullptr;
    for (DnlCell c = object->classCell; c.tag == kDnlClass && !method;
         c = static_cast<DnlClass *>(c.v.p)->base)
      method = dnl_Lookup(static_cast<DnlClass *>(c.v.p)->functions, selector);
    char escaped[60];
    dnl_EscapePercent(escaped, sizeof escaped, selector);
    char format[100];
    if (!method) {
      std::snprintf(format, sizeof format, "No method for selector '%s'. %%d %%d", escaped);
      dnl_Error(format, 0, 0);
    }
    if (method->value.tag != kDnlBytecode) {
      std::snprintf(format, sizeof format, "Bad method, Selector '%s', Type %%d %%d", escaped);
      dnl_Error(format, method->value.tag, 0);
    }
    Need(kFrameCells);
    r.top[n] = method->value;
    PushFrame(static_cast<DnlVector *>(method->value.v.p), n, false);
  }

  DnlCell &Literal(int k) {
    if (!r.code || k < 0 || k >= r.code->count)
      BadCode(kOpLit, k);
    return dnl_VectorCells(r.code)[k];
  }
  DnlSymbol *SymbolLiteral(int op, int k) {
    DnlCell &c = Literal(k);
    if (c.tag != kDnlVar)
      BadCode(op, k);
    return static_cast<DnlSymbol *>(c.v.p);
  }
  DnlCell &Argument(int op, int a) {
    int32_t n = r.fp[kArgCount].v.i;
    if (a >= n)
      dnl_Error("Too few arguments. Near line %d %d", g_line, op);
    return r.fp[kFrameCells + a];
  }
  DnlCell &Local(int op, int t) {
    if (t >= r.fp - r.top - 1)
      BadCode(op, t);
    return r.fp[-(t + 1)];
  }
  DnlCell &Member(int op, int m) {
    if (r.stackEnd - r.fp < kFrameCells || r.fp[kArgCount].v.i < 1)
      dnl_Error("Too few arguments. Near line %d %d", g_line, op);
    DnlCell &self = Argument(op, r.fp[kArgCount].v.i - 1);
    if (self.tag != kDnlObject) {
      char line[100];
      std::snprintf(line, sizeof line, "Expected %s: Got %s", dnl_TypeName(kDnlObject),
                    dnl_TypeName(self.tag));
      host_ShowText(line);
      dnl_Error("Bad argument type: Line:%d %d", g_line, 0);
    }
    auto *object = static_cast<DnlInstance *>(self.v.p);
    int32_t count = object->classCell.tag == kDnlClass
                        ? static_cast<DnlClass *>(object->classCell.v.p)->memberCount
                        : 0;
    if (m >= count)
      dnl_Error("subscript out of bounds: %d. Line:%d", m, g_line);
    return dnl_Members(object)[m];
  }

  void Add() {
    Have(2);
    DnlCell &left = r.top[1];
    DnlCell &right = r.top[0];
    switch (left.tag) {
    case kDnlInteger:
      if (right.tag == kDnlInteger) {
        left.v.i = Wrap(int64_t{left.v.i} + right.v.i);
      } else if (right.tag == kDnlDouble) {
        left = dnl_Double(left.v.i + right.v.d);
      } else if (right.tag == kDnlString) {
        auto *rs = static_cast<DnlString *>(right.v.p);
        DnlString *s = dnl_NewString(rs->length + 1);
        dnl_StringText(s)[0] = static_cast<char>(left.v.i & 0xff);
        std::memcpy(dnl_StringText(s) + 1, dnl_StringText(rs), static_cast<size_t>(rs->length));
        left = dnl_Ref(kDnlString, s);
      }
      break;
    case kDnlString: {
      auto *ls = static_cast<DnlString *>(left.v.p);
      if (right.tag == kDnlInteger) {
        DnlString *s = dnl_NewString(ls->length + 1);
        std::memcpy(dnl_StringText(s), dnl_StringText(ls), static_cast<size_t>(ls->length));
        dnl_StringText(s)[ls->length] = static_cast<char>(right.v.i & 0xff);
        left = dnl_Ref(kDnlString, s);
      } else if (right.tag == kDnlString) {
        auto *rs = static_cast<DnlString *>(right.v.p);
        DnlString *s = dnl_NewString(ls->length + rs->length);
        // The left text ends at its first zero byte; the rest of the new string stays zero.
        const char *lt = dnl_StringText(ls);
        const void *zero = std::memchr(lt, 0, static_cast<size_t>(ls->length));
        size_t keep = zero ? static_cast<size_t>(static_cast<const char *>(zero) - lt)
                           : static_cast<size_t>(ls->length);
        std::memcpy(dnl_StringText(s), lt, keep);
        std::memcpy(dnl_StringText(s) + keep, dnl_StringText(rs), static_cast<size_t>(rs->length));
        left = dnl_Ref(kDnlString, s);
      }
      break;
    }
    case kDnlDouble:
      if (!IsNumber(right))
        dnl_ArgTypeError(1, kDnlString);
      left.v.d += AsDouble(right);
      break;
    default:
      dnl_ArgTypeError(1, kDnlVector);
    }
    ++r.top;
  }

  void Numeric(int op) {
    Have(2);
    DnlCell &left = r.top[1];
    DnlCell &right = r.top[0];
    if (!IsNumber(right))
      dnl_ArgTypeError(0, kDnlDouble);
    if (!IsNumber(left))
      dnl_ArgTypeError(1, kDnlDouble);
    DnlCell result;
    if (left.tag == kDnlDouble || right.tag == kDnlDouble) {
      double a = AsDouble(left);
      double b = AsDouble(right);
      switch (op) {
      case kOpSub: result = dnl_Double(a - b); break;
      case kOpMul: result = dnl_Double(a * b); break;
      case kOpDiv: result = dnl_Double(b == 0.0 ? a / 100000000.0 : a / b); break;
      case kOpLt: result = dnl_Int(a < b); break;
      case kOpLe: result = dnl_Int(a <= b); break;
      case kOpEq: result = dnl_Int(a == b); break;
      case kOpNe: result = dnl_Int(a != b); break;
      case kOpGe: result = dnl_Int(a >= b); break;
      default: result = dnl_Int(a > b); break;
      }
    } else {
      int32_t a = left.v.i;
      int32_t b = right.v.i;
      switch (op) {
      case kOpSub: result = dnl_Int(Wrap(int64_t{a} - b)); break;
      case kOpMul: result = dnl_Int(Wrap(int64_t{a} * b)); break;
      case kOpDiv: result = dnl_Int(b == 0 ? 0 : Wrap(int64_t{a} / b)); break;
      case kOpLt: result = dnl_Int(a < b); break;
      case kOpLe: result = dnl_Int(a <= b); break;
      case kOpEq: result = dnl_Int(a == b); break;
      case kOpNe: result = dnl_Int(a != b); break;
      case kOpGe: result = dnl_Int(a >= b); break;
      default: result = dnl_Int(a > b); break;
      }
    }
    left = result;
    ++r.top;
  }

  void Integer(int op) {
    Have(2);
    DnlCell &left = r.top[1];
    DnlCell &right = r.top[0];
    if (op == kOpShl && left.tag != kDnlInteger) {
      if (left.tag == kDnlFile)
        dnl_PrintValue(left, 0, right);
      ++r.top;
      return;
    }
    if (right.tag != kDnlInteger)
      dnl_ArgTypeError(0, kDnlInteger);
    if (left.tag != kDnlInteger)
      dnl_ArgTypeError(1, kDnlInteger);
    int32_t a = left.v.i;
    int32_t b = right.v.i;
    auto ua = static_cast<uint32_t>(a);
    int32_t v = 0;
    switch (op) {
    case kOpRem: v = b == 0 || b == -1 ? 0 : a % b; break;
    case kOpBand: v = a & b; break;
    case kOpBor: v = a | b; break;
    case kOpXor: v = a ^ b; break;
    case kOpShl: v = static_cast<int32_t>(ua << (b & 31)); break;
    default: v = a >> (b & 31); break;
    }
    left = dnl_Int(v);
    ++r.top;
  }

  // Any binary operator on the two cells at the top.
  void Binary(int op) {
    if (op == kOpAdd)
      Add();
    else if (op <= kOpDiv || op >= kOpLt)
      Numeric(op);
    else
      Integer(op);
  }

  void Vref() {
    Have(2);
    DnlCell &index = r.top[0];
    DnlCell &container = r.top[1];
    if (index.tag != kDnlInteger)
      dnl_ArgTypeError(0, kDnlInteger);
    int32_t i = index.v.i;
    if (container.tag == kDnlVector) {
      auto *v = static_cast<DnlVector *>(container.v.p);
      if (i < 0 || i >= v->count)
        dnl_Error("subscript out of bounds: %d. Line:%d", i, g_line);
      container = dnl_VectorCells(v)[i];
    } else if (container.tag == kDnlString) {
      auto *s = static_cast<DnlString *>(container.v.p);
      if (i < 0 || i >= s->length)
        dnl_Error("subscript out of bounds: %d. Line:%d", i, g_line);
      container = dnl_Int(static_cast<uint8_t>(dnl_StringText(s)[i]));
    } else {
      dnl_ArgTypeError(1, kDnlVector);
    }
    ++r.top;
  }

  void Vset() {
    Have(3);
    DnlCell value = r.top[0];
    DnlCell &index = r.top[1];
    DnlCell &container = r.top[2];
    if (index.tag != kDnlInteger)
      dnl_ArgTypeError(1, kDnlInteger);
    int32_t i = index.v.i;
    if (container.tag == kDnlVector) {
      auto *v = static_cast<DnlVector *>(container.v.p);
      if (i < 0 || i >= v->count)
        dnl_Error("subscript out of bounds: %d. Line:%d", i, g_line);
      dnl_HeapKeep(v, value);
      dnl_VectorCells(v)[i] = value;
      container = value;
    } else if (container.tag == kDnlString) {
      auto *s = static_cast<DnlString *>(container.v.p);
      if (i < 0 || i >= s->length)
        dnl_Error("subscript out of bounds: %d. Line:%d", i, g_line);
      if (value.tag != kDnlInteger)
        dnl_ArgTypeError(0, kDnlInteger);
      auto byte = static_cast<uint8_t>(value.v.i & 0xff);
      dnl_StringText(s)[i] = static_cast<char>(byte);
      container = dnl_Int(byte);
    } else {
      dnl_ArgTypeError(2, kDnlVector);
    }
    r.top += 2;
  }

  // Runs one instruction at pc: -1 to go on, else the run's result (0 when the entry
  // function returned, or a host request code).
  int Step(int *ret) {
    if (--g_pollCountdown == 0)
      PollAbort();
    int op = Byte();
    switch (op) {
    case kOpBrt: {
      int a = Address();
      if (dnl_IsTrue(*r.top))
        Jump(a);
      break;
    }
    case kOpBrf: {
      int a = Address();
      if (!dnl_IsTrue(*r.top))
        Jump(a);
      break;
    }
    case kOpBr: Jump(Address()); break;
    case kOpNil: *r.top = dnl_Nil(); break;
    case kOpPush: Push(dnl_Int(0)); break;
    case kOpNot: *r.top = dnl_Int(dnl_IsTrue(*r.top) ? 0 : 1); break;
    case kOpNeg:
      if (r.top->tag == kDnlInteger)
        r.top->v.i = Wrap(-int64_t{r.top->v.i});
      else if (r.top->tag == kDnlDouble)
        r.top->v.d = -r.top->v.d;
      else
        dnl_ArgTypeError(0, kDnlDouble);
      break;
    case kOpAdd: Add(); break;
    case kOpSub:
    case kOpMul:
    case kOpDiv:
    case kOpLt:
    case kOpLe:
    case kOpEq:
    case kOpNe:
    case kOpGe:
    case kOpGt: Numeric(op); break;
    case kOpRem:
    case kOpBand:
    case kOpBor:
    case kOpXor:
    case kOpShl:
    case kOpShr: Integer(op); break;
    case kOpBnot:
      if (r.top->tag != kDnlInteger)
        dnl_ArgTypeError(0, kDnlInteger);
      r.top->v.i = ~r.top->v.i;
      break;
    case kOpInc:
    case kOpDec:
      if (r.top->tag != kDnlInteger)
        dnl_ArgTypeError(0, kDnlInteger);
      r.top->v.i = Wrap(int64_t{r.top->v.i} + (op == kOpInc ? 1 : -1));
      break;
    case kOpLit: *r.top = Literal(Index()); break;
    case kOpReturn:
      if (Return(ret) == 0)
        return 0;
      break;
    case kOpCall:
      if (int request = Call(Index()))
        return request;
      break;
    case kOpRef: *r.top = SymbolLiteral(op, Index())->value; break;
    case kOpSet: {
      DnlSymbol *symbol = SymbolLiteral(op, Index());
      dnl_HeapKeep(nullptr, *r.top);
      symbol->value = *r.top;
      break;
    }
    case kOpVref: Vref(); break;
    case kOpVset: Vset(); break;
    case kOpMref: *r.top = Member(op, Index()); break;
    case kOpMset: {
      DnlCell &member = Member(op, Index());
      dnl_HeapKeep(r.fp[kFrameCells + r.fp[kArgCount].v.i - 1].v.p, *r.top);
      member = *r.top;
      break;
    }
    case kOpAref: *r.top = Argument(op, Index()); break;
    case kOpAset: Argument(op, Index()) = *r.top; break;
    case kOpTref: *r.top = Local(op, Index()); break;
    case kOpTset: Local(op, Index()) = *r.top; break;
    case kOpTspace: {
      int n = Index();
      Need(n);
      for (int k = 0; k < n; ++k)
        *--r.top = dnl_Nil();
      break;
    }
    case kOpSend: Send(Index()); break;
    case kOpDup2: {
      Have(2);
      Need(2);
      DnlCell below = r.top[1];
      DnlCell acc = r.top[0];
      *--r.top = below;
      *--r.top = acc;
      break;
    }
    case kOpNew:
      if (r.top->tag != kDnlClass)
        dnl_ArgTypeError(0, kDnlClass);
      *r.top = dnl_Ref(kDnlObject, dnl_NewObject(*r.top));
      break;
    case kOpLineId: {
      int lo = Byte();
      int hi = Byte();
      g_line = lo + 255 * hi;
      if (g_debugLevel == 2) {
        char line[40];
        std::snprintf(line, sizeof line, "Line: %d", g_line);
        ShowTrace(line);
      }
      break;
    }
    default: BadCode(op, 0);
    }
    return -1;
  }

  int Run(int start, int value, int *ret);
  // Runs the decoded code from instruction `at` of t: -1 when the byte code must take over
  // at r.pc, else the run's result.
  int Fast(Translation *t, int32_t at, int *ret);

  void PrepareEntry(const DnlCell &entry) {
    Push(entry);
    for (int k = 0; k < 4; ++k)
      Push(dnl_Nil());
    if (entry.tag == kDnlBytecode) {
      PushFrame(static_cast<DnlVector *>(entry.v.p), 4, true);
      // Argument 1 (index 3) is exchange integer 1.
      const DnlHostRegisters &x = dnl_Registers();
      for (int k = 0; k < 4; ++k)
        r.fp[kFrameCells + 3 - k] = dnl_Int(x.i[1 + k]);
    } else {
      r.top[4].v.code(4);
    }
  }

  DnlRegisterSet &r;
  // Where Fast keeps what it holds in registers while it calls out, so that nothing it
  // holds lives across a call.
  Translation *t_ = nullptr;
  const Ins *ip_ = nullptr;
  int *ret_ = nullptr;

  // What a call of the decoded code knows of its return: the frame it made, the caller's
  // frame, the callee cell that takes the result, and where the caller's decoded code goes
  // on. One per live frame made so, the newest (lowest frame) last; a frame that goes any
  // other way takes its entry with it, so an entry whose frame is fp is that frame's.
  struct Link {
    DnlCell *frame;
    DnlCell *callerFp;
    DnlCell *callee;
    Translation *t;
    const Ins *resume;
  };
  static constexpr int kLinks = 128;
  // Drops the entries of frames at or below `frame`, which is made or given up.
  void DropLinks(const DnlCell *frame) {
    while (linkTop_ > links_ && linkTop_[-1].frame <= frame)
      --linkTop_;
  }
  Link links_[kLinks];
  Link *linkTop_ = links_; // past the newest entry
};

// ---- Decoded code
//
// Each function's byte code is decoded once into instructions with their operands read and
// their jumps resolved, common sequences taken together. The byte code stays the reference:
// whatever the decoded loop does not handle itself (other types, errors, builtins, sends)
// it hands back to Step for the whole group, so every result and message is the byte
// code's own.

enum Fast : uint8_t {
  fSlow, // the group runs from the byte code; also the end of the code
  fPush,
  fNil,
  fLit,
  fAref,
  fAset,
  fTref,
  fTset,
  fRef,
  fSet,
  fBr,
  fBrt,
  fBrf,
  fBin,  // a: the operator
  fStep, // INC or DEC, a: +1 or -1
  fNot,
  fLineId,
  fTspace,
  fCall,
  fReturn,
  fPushLit, // PUSH and a load, a: the load's operand
  fPushAref,
  fPushTref,
  fPushRef,
  fBinK, // PUSH, LIT a, operator b
  fBinKBrt, // ... then a branch to c
  fBinKBrf,
  fArefBinK, // AREF a or TREF a, PUSH, LIT b, operator c
  fTrefBinK,
  fArefBinKBrt, // ... then a branch to d
  fArefBinKBrf,
  fTrefBinKBrt,
  fTrefBinKBrf,
  fTrefBinKTset, // TREF a, PUSH, LIT b, operator c, TSET d
  fPostStep, // TREF a, INC, TSET a, DEC (b = +1), or the same with DEC and INC (b = -1)
  fPreStep,  // TREF a, INC or DEC, TSET a
  fPushArefBinK, // PUSH, AREF a, PUSH, LIT b, operator c
  fArefReturn,   // AREF a, TREF a or LIT a, then RETURN
  fTrefReturn,
  fLitReturn,
  fBinReturn,       // an operator, then RETURN
  fPushArefBinKBrt, // PUSH, AREF a, PUSH, LIT b, operator c, then a branch to d
  fPushArefBinKBrf,
  // The same with the commonest operators built in.
  fTrefAddKTset,
  fTrefSubKTset,
  fTrefLtKBrt,
  fTrefLtKBrf,
  fArefLtKBrt,
  fArefLtKBrf,
  fPushArefAddK,
  fPushArefSubK,
  fPushArefLtKBrt,
  fPushArefLtKBrf,
  fMref, // MREF a, MSET a: a member of `this`
  fMset,
  fCount
};

struct Ins {
  const void *label; // the handler, under threaded dispatch
  uint8_t op;
  uint8_t count; // byte-code instructions of the group
  uint16_t line; // a LINEID before the group (the line set first), 0 for none
  uint16_t tail; // a LINEID that ends the group (the line set last), 0 for none
  int32_t offset; // byte offset of the group
  int32_t a, b, c, d; // operands; a jump's is how far on its target is
  int32_t next = 0; // how far on the instruction that follows is (past plain jumps)
  const DnlCell *k = nullptr; // the literal cell of LIT, REF, SET and the constant forms
  // CALL: the function last called from here and its decoded code.
  mutable DnlVector *calleeF = nullptr;
  mutable Translation *calleeT = nullptr;
};

struct Translation {
  DnlVector *owner = nullptr;
  int32_t word = 0;           // the owner's header word that names it
  const void *code = nullptr; // the code string it was made from
  int32_t cellCount = 0;
  const uint8_t *base = nullptr;
  int32_t length = 0;
  std::vector<Ins> ins;       // the last one stands for the end of the code
  std::vector<int32_t> start; // byte offset to instruction, -1 where no group starts
  // 1 for the instructions that count towards the abort poll: the first, and every one
  // that control reaches backward (the head of a loop).
  std::vector<uint8_t> poll;
};

// Made once per function and kept, as functions are: the function's header word holds the
// index plus one (-1: the code cannot be decoded and always runs from the byte code).
std::vector<std::unique_ptr<Translation>> g_translations;
// The handlers of the decoded operations (threaded dispatch), set on the first run.
const void *const *g_labels = nullptr;

bool HasIndex(int op) {
  switch (op) {
  case kOpLit:
  case kOpCall:
  case kOpRef:
  case kOpSet:
  case kOpMref:
  case kOpMset:
  case kOpAref:
  case kOpAset:
  case kOpTref:
  case kOpTset:
  case kOpTspace:
  case kOpSend:
    return true;
  default:
    return false;
  }
}
bool HasTwoBytes(int op) { return op == kOpBrt || op == kOpBrf || op == kOpBr || op == kOpLineId; }
bool IsBranch(int op) { return op == kOpBrt || op == kOpBrf || op == kOpBr; }
bool IsBinary(int op) { return op >= kOpAdd && op <= kOpGt && op != kOpBnot; }

// The integer result of a binary operator on two integers, as Numeric and Integer give it.
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline int32_t IntOp(int op, int32_t a, int32_t b) {
  switch (op) {
  case kOpAdd: return Wrap(int64_t{a} + b);
  case kOpSub: return Wrap(int64_t{a} - b);
  case kOpMul: return Wrap(int64_t{a} * b);
  case kOpDiv: return b == 0 ? 0 : Wrap(int64_t{a} / b);
  case kOpRem: return b == 0 || b == -1 ? 0 : a % b;
  case kOpBand: return a & b;
  case kOpBor: return a | b;
  case kOpXor: return a ^ b;
  case kOpShl: return static_cast<int32_t>(static_cast<uint32_t>(a) << (b & 31));
  case kOpShr: return a >> (b & 31);
  case kOpLt: return a < b;
  case kOpLe: return a <= b;
  case kOpEq: return a == b;
  case kOpNe: return a != b;
  case kOpGe: return a >= b;
  default: return a > b;
  }
}

// The same with the commonest operators tested first.
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline int32_t IntOpFast(int op, int32_t a, int32_t b) {
  if (op == kOpAdd)
    return Wrap(int64_t{a} + b);
  if (op == kOpSub)
    return Wrap(int64_t{a} - b);
  if (op == kOpLt)
    return a < b;
  return IntOp(op, a, b);
}

// Copies a cell as its value and its tag, the way cells are written, so that a copy of a
// cell just written is read back from the store queue (a whole-cell copy would wait).
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline void Put(DnlCell *to, const DnlCell &from) {
  to->v = from.v;
  to->tag = from.tag;
}

// Writes an integer cell as dnl_Int makes it, without a whole-cell temporary.
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline void SetInt(DnlCell *to, int32_t i) {
  DnlValue v{};
  v.i = i;
  to->v = v;
  to->tag = kDnlInteger;
}

// The form of a fused operation with its operator built in, where there is one.
uint8_t Special(uint8_t f, int op) {
  auto pick = [&](int add, int sub, int lt) -> uint8_t {
    int g = op == kOpAdd ? add : op == kOpSub ? sub : op == kOpLt ? lt : -1;
    return g >= 0 ? static_cast<uint8_t>(g) : f;
  };
  switch (f) {
  case fTrefBinKTset: return pick(fTrefAddKTset, fTrefSubKTset, -1);
  case fTrefBinKBrt: return pick(-1, -1, fTrefLtKBrt);
  case fTrefBinKBrf: return pick(-1, -1, fTrefLtKBrf);
  case fArefBinKBrt: return pick(-1, -1, fArefLtKBrt);
  case fArefBinKBrf: return pick(-1, -1, fArefLtKBrf);
  case fPushArefBinK: return pick(fPushArefAddK, fPushArefSubK, -1);
  case fPushArefBinKBrt: return pick(-1, -1, fPushArefLtKBrt);
  case fPushArefBinKBrf: return pick(-1, -1, fPushArefLtKBrf);
  default: return f;
  }
}

struct Decoded {
  int op;
  int offset;
  int operand;
  int target; // a jump's instruction
  bool isTarget;
};

// The operand holding the target of a decoded jump, or null.
int32_t *TargetOf(Ins &n) {
  switch (n.op) {
  case fBr:
  case fBrt:
  case fBrf: return &n.a;
  case fBinKBrt:
  case fBinKBrf: return &n.c;
  case fArefBinKBrt:
  case fArefBinKBrf:
  case fTrefBinKBrt:
  case fTrefBinKBrf:
  case fPushArefBinKBrt:
  case fPushArefBinKBrf:
  case fTrefLtKBrt:
  case fTrefLtKBrf:
  case fArefLtKBrt:
  case fArefLtKBrf:
  case fPushArefLtKBrt:
  case fPushArefLtKBrf: return &n.d;
  default: return nullptr;
  }
}

// The literal operand of a decoded instruction, or -1.
int LiteralOf(const Ins &n) {
  switch (n.op) {
  case fLit:
  case fPushLit:
  case fLitReturn:
  case fRef:
  case fSet:
  case fPushRef:
  case fBinK:
  case fBinKBrt:
  case fBinKBrf: return n.a;
  case fArefBinK:
  case fTrefBinK:
  case fArefBinKBrt:
  case fArefBinKBrf:
  case fTrefBinKBrt:
  case fTrefBinKBrf:
  case fTrefBinKTset:
  case fPushArefBinK:
  case fPushArefBinKBrt:
  case fPushArefBinKBrf:
  case fTrefAddKTset:
  case fTrefSubKTset:
  case fTrefLtKBrt:
  case fTrefLtKBrf:
  case fArefLtKBrt:
  case fArefLtKBrf:
  case fPushArefAddK:
  case fPushArefSubK:
  case fPushArefLtKBrt:
  case fPushArefLtKBrf: return n.b;
  default: return -1;
  }
}

#if defined(__GNUC__)
__attribute__((noinline))
#endif
Translation *
Translate(DnlVector *f) {
  DnlCell *cells = dnl_VectorCells(f);
  if (f->count < 1 || cells[0].tag != kDnlString)
    return nullptr;
  auto *code = static_cast<DnlString *>(cells[0].v.p);
  const auto *b = reinterpret_cast<const uint8_t *>(dnl_StringText(code));
  const int len = code->length;
  auto fail = [&]() -> Translation * {
    f->header.word = -1;
    return nullptr;
  };
  if (len < 0 || len > 0x7fff0000 || g_translations.size() >= 0x7ffffff0u)
    return fail();

  std::vector<Decoded> d;
  std::vector<int32_t> at(static_cast<size_t>(len) + 1, -1);
  for (int pos = 0; pos < len;) {
    Decoded x{b[pos], pos, 0, -1, false};
    at[static_cast<size_t>(pos)] = static_cast<int32_t>(d.size());
    int p = pos + 1;
    if (HasIndex(x.op)) {
      if (p >= len)
        return fail();
      int v = b[p++];
      if (v == 255) {
        if (p + 2 > len)
          return fail();
        v = b[p] | (b[p + 1] << 7);
        p += 2;
      }
      x.operand = v;
    } else if (HasTwoBytes(x.op)) {
      if (p + 2 > len)
        return fail();
      x.operand = x.op == kOpLineId ? b[p] + 255 * b[p + 1] : b[p] | (b[p + 1] << 7);
      p += 2;
    }
    d.push_back(x);
    pos = p;
  }
  at[static_cast<size_t>(len)] = static_cast<int32_t>(d.size());
  d.push_back(Decoded{0, len, 0, -1, false});
  const size_t last = d.size() - 1; // the end
  for (Decoded &x : d) {
    if (!IsBranch(x.op) || &x == &d[last])
      continue;
    int target = x.operand <= len ? x.operand : len;
    x.target = at[static_cast<size_t>(target)];
    if (x.target < 0)
      return fail(); // into the middle of an instruction
    d[static_cast<size_t>(x.target)].isTarget = true;
  }

  auto t = std::make_unique<Translation>();
  t->owner = f;
  t->code = code;
  t->cellCount = f->count;
  t->base = b;
  t->length = len;
  std::vector<int32_t> insOf(d.size(), -1);
  // The sequence of m instructions from i lies before the end and nothing jumps into it.
  auto whole = [&](size_t i, size_t m) {
    if (i + m > last)
      return false;
    for (size_t k = 1; k < m; ++k)
      if (d[i + k].isTarget)
        return false;
    return true;
  };
  auto op = [&](size_t i) { return i < last ? d[i].op : -1; };
  auto lit = [&](size_t i) { return op(i) == kOpLit && d[i].operand < f->count; };
  auto var = [&](size_t i) {
    return d[i].operand < f->count && cells[d[i].operand].tag == kDnlVar;
  };
  auto isLoad = [&](size_t i) { return op(i) == kOpAref || op(i) == kOpTref; };
  auto binK = [&](size_t i) { // PUSH, LIT k, operator
    return op(i) == kOpPush && lit(i + 1) && IsBinary(op(i + 2));
  };
  auto isStep = [&](int o) { return o == kOpInc || o == kOpDec; };

  for (size_t i = 0; i < last;) {
    Ins n{nullptr, fSlow, 1, 0, 0, d[i].offset, 0, 0, 0, 0};
    const Decoded &x = d[i];
    size_t m = 1;
    auto branch = [&](size_t k) { return op(k) == kOpBrt || op(k) == kOpBrf; };
    if (op(i) == kOpTref && binK(i + 1) && op(i + 4) == kOpTset && whole(i, 5)) {
      n = {nullptr, fTrefBinKTset, 5, 0, 0, x.offset, x.operand, d[i + 2].operand, d[i + 3].op, d[i + 4].operand};
      m = 5;
    } else if (isLoad(i) && binK(i + 1) && branch(i + 4) && whole(i, 5)) {
      bool brt = op(i + 4) == kOpBrt;
      uint8_t f5 = op(i) == kOpAref ? (brt ? fArefBinKBrt : fArefBinKBrf)
                                     : (brt ? fTrefBinKBrt : fTrefBinKBrf);
      n = {nullptr, f5, 5, 0, 0, x.offset, x.operand, d[i + 2].operand, d[i + 3].op, d[i + 4].target};
      m = 5;
    } else if (op(i) == kOpTref && isStep(op(i + 1)) && op(i + 2) == kOpTset &&
               d[i + 2].operand == x.operand && isStep(op(i + 3)) && op(i + 3) != op(i + 1) &&
               whole(i, 4)) {
      n = {nullptr, fPostStep, 4, 0, 0, x.offset, x.operand, op(i + 1) == kOpInc ? 1 : -1, 0, 0};
      m = 4;
    } else if (op(i) == kOpPush && op(i + 1) == kOpAref && binK(i + 2) && branch(i + 5) &&
               whole(i, 6)) {
      uint8_t f6 = op(i + 5) == kOpBrt ? fPushArefBinKBrt : fPushArefBinKBrf;
      n = {nullptr, f6, 6, 0, 0, x.offset, d[i + 1].operand, d[i + 3].operand, d[i + 4].op,
           d[i + 5].target};
      m = 6;
    } else if (op(i) == kOpPush && op(i + 1) == kOpAref && binK(i + 2) && whole(i, 5)) {
      n = {nullptr, fPushArefBinK, 5, 0, 0, x.offset, d[i + 1].operand, d[i + 3].operand, d[i + 4].op, 0};
      m = 5;
    } else if (isLoad(i) && binK(i + 1) && whole(i, 4)) {
      n = {nullptr, static_cast<uint8_t>(op(i) == kOpAref ? fArefBinK : fTrefBinK), 4, 0, 0, x.offset,
           x.operand, d[i + 2].operand, d[i + 3].op, 0};
      m = 4;
    } else if (binK(i) && branch(i + 3) && whole(i, 4)) {
      n = {nullptr, static_cast<uint8_t>(op(i + 3) == kOpBrt ? fBinKBrt : fBinKBrf), 4, 0, 0, x.offset,
           d[i + 1].operand, d[i + 2].op, d[i + 3].target, 0};
      m = 4;
    } else if (op(i) == kOpTref && isStep(op(i + 1)) && op(i + 2) == kOpTset &&
               d[i + 2].operand == x.operand && whole(i, 3)) {
      n = {nullptr, fPreStep, 3, 0, 0, x.offset, x.operand, op(i + 1) == kOpInc ? 1 : -1, 0, 0};
      m = 3;
    } else if (binK(i) && whole(i, 3)) {
      n = {nullptr, fBinK, 3, 0, 0, x.offset, d[i + 1].operand, d[i + 2].op, 0, 0};
      m = 3;
    } else if (IsBinary(op(i)) && op(i + 1) == kOpReturn && whole(i, 2)) {
      n = {nullptr, fBinReturn, 2, 0, 0, x.offset, x.op, 0, 0, 0};
      m = 2;
    } else if ((op(i) == kOpAref || op(i) == kOpTref || lit(i)) && op(i + 1) == kOpReturn &&
               whole(i, 2)) {
      uint8_t f2 = op(i) == kOpAref ? fArefReturn : op(i) == kOpTref ? fTrefReturn : fLitReturn;
      n = {nullptr, f2, 2, 0, 0, x.offset, x.operand, 0, 0, 0};
      m = 2;
    } else if (op(i) == kOpPush && whole(i, 2) &&
               (lit(i + 1) || op(i + 1) == kOpAref || op(i + 1) == kOpTref ||
                (op(i + 1) == kOpRef && var(i + 1)))) {
      int o = op(i + 1);
      uint8_t f2 = o == kOpLit ? fPushLit : o == kOpAref ? fPushAref : o == kOpTref ? fPushTref
                                                                                  : fPushRef;
      n = {nullptr, f2, 2, 0, 0, x.offset, d[i + 1].operand, 0, 0, 0};
      m = 2;
    } else {
      switch (x.op) {
      case kOpPush: n.op = fPush; break;
      case kOpNil: n.op = fNil; break;
      case kOpLit:
        if (lit(i))
          n.op = fLit;
        break;
      case kOpAref: n.op = fAref; break;
      case kOpMref: n.op = fMref; break;
      case kOpMset: n.op = fMset; break;
      case kOpAset: n.op = fAset; break;
      case kOpTref: n.op = fTref; break;
      case kOpTset: n.op = fTset; break;
      case kOpRef:
        if (var(i))
          n.op = fRef;
        break;
      case kOpSet:
        if (var(i))
          n.op = fSet;
        break;
      case kOpBr: n.op = fBr; break;
      case kOpBrt: n.op = fBrt; break;
      case kOpBrf: n.op = fBrf; break;
      case kOpInc: n.op = fStep; n.b = 1; break;
      case kOpDec: n.op = fStep; n.b = -1; break;
      case kOpNot: n.op = fNot; break;
      case kOpLineId: n.op = fLineId; break;
      case kOpTspace: n.op = fTspace; break;
      case kOpCall: n.op = fCall; break;
      case kOpReturn: n.op = fReturn; break;
      default:
        if (IsBinary(x.op))
          n.op = fBin;
        break;
      }
      n.a = x.op == kOpInc || x.op == kOpDec ? n.b : x.operand;
      if (n.op == fBin)
        n.a = x.op;
      if (IsBranch(x.op))
        n.a = x.target;
    }
    n.op = Special(n.op, n.c);
    // A line marker ends the store before it, or else goes with the group after it unless
    // something jumps to that group.
    auto takesTail = [](const Ins &g) {
      switch (g.op) {
      case fTset:
      case fAset:
      case fSet:
      case fMset:
      case fTrefBinKTset:
      case fTrefAddKTset:
      case fTrefSubKTset:
      case fPostStep:
      case fPreStep:
        return g.tail == 0 && g.count < 250;
      default:
        return false;
      }
    };
    if (n.op == fLineId && m == 1 && !x.isTarget && x.operand > 0 && x.operand <= 0xffff &&
        !t->ins.empty() && takesTail(t->ins.back())) {
      Ins &store = t->ins.back();
      store.tail = static_cast<uint16_t>(x.operand);
      store.count = static_cast<uint8_t>(store.count + 1);
    } else if (!t->ins.empty() && t->ins.back().op == fLineId && t->ins.back().count == 1 &&
        !x.isTarget && t->ins.back().a > 0 && t->ins.back().a <= 0xffff) {
      Ins &marker = t->ins.back();
      n.line = static_cast<uint16_t>(marker.a);
      n.offset = marker.offset;
      n.count = static_cast<uint8_t>(n.count + 1);
      marker = n;
    } else {
      insOf[i] = static_cast<int32_t>(t->ins.size());
      t->ins.push_back(n);
    }
    i += m;
  }
  insOf[last] = static_cast<int32_t>(t->ins.size());
  t->ins.push_back(Ins{nullptr, fSlow, 1, 0, 0, len, 0, 0, 0, 0});
  // Jumps go to instructions: every jump target starts a group.
  for (Ins &n : t->ins) {
    if (int32_t *target = TargetOf(n))
      *target = insOf[static_cast<size_t>(*target)];
    if (int k = LiteralOf(n); k >= 0)
      n.k = &cells[k];
  }
  // Where control goes after an instruction or a jump: past plain jumps, which do nothing
  // else (a few at most, so that a jump to itself stays).
  auto onward = [&](int32_t k) {
    for (int hops = 0; hops < 8 && t->ins[static_cast<size_t>(k)].op == fBr &&
                       t->ins[static_cast<size_t>(k)].line == 0;
         ++hops)
      k = t->ins[static_cast<size_t>(k)].a;
    return k;
  };
  std::vector<int32_t> next(t->ins.size());
  std::vector<int32_t> target(t->ins.size());
  for (size_t k = 0; k < t->ins.size(); ++k) {
    auto here = static_cast<int32_t>(k);
    next[k] = k + 1 < t->ins.size() ? onward(here + 1) : here;
    if (int32_t *to = TargetOf(t->ins[k]))
      target[k] = onward(*to);
  }
  t->poll.assign(t->ins.size(), 0);
  t->poll[0] = 1;
  for (size_t k = 0; k < t->ins.size(); ++k) {
    auto here = static_cast<int32_t>(k);
    if (next[k] <= here)
      t->poll[static_cast<size_t>(next[k])] = 1;
    if (TargetOf(t->ins[k]) && target[k] <= here)
      t->poll[static_cast<size_t>(target[k])] = 1;
  }
  // Handlers: plain, after a line marker, and the same two counting towards the poll.
  if (g_labels)
    for (size_t k = 0; k < t->ins.size(); ++k) {
      const Ins &n = t->ins[k];
      t->ins[k].label = g_labels[(t->poll[k] ? 2 * fCount : 0) + (n.line ? fCount : 0) + n.op];
    }
  // Both as how far on from the instruction, in bytes; locals as their byte offset from fp.
  constexpr auto kIns = static_cast<int32_t>(sizeof(Ins));
  constexpr auto kCell = static_cast<int32_t>(sizeof(DnlCell));
  for (size_t k = 0; k < t->ins.size(); ++k) {
    auto here = static_cast<int32_t>(k);
    Ins &n = t->ins[k];
    n.next = (next[k] - here) * kIns;
    if (int32_t *to = TargetOf(n))
      *to = (target[k] - here) * kIns;
    switch (n.op) {
    case fTrefBinKTset:
    case fTrefAddKTset:
    case fTrefSubKTset: n.d = -(n.d + 1) * kCell; [[fallthrough]];
    case fTref:
    case fTset:
    case fPushTref:
    case fTrefReturn:
    case fTrefBinK:
    case fTrefBinKBrt:
    case fTrefBinKBrf:
    case fTrefLtKBrt:
    case fTrefLtKBrf:
    case fPostStep:
    case fPreStep: n.a = -(n.a + 1) * kCell; break;
    default: break;
    }
  }
  t->start.assign(static_cast<size_t>(len) + 1, -1);
  for (size_t i = 0; i < d.size(); ++i)
    if (insOf[i] >= 0)
      t->start[static_cast<size_t>(d[i].offset)] = insOf[i];
  t->word = static_cast<int32_t>(g_translations.size() + 1);
  g_translations.push_back(std::move(t));
  f->header.word = static_cast<int32_t>(g_translations.size());
  return g_translations.back().get();
}

// The function's decoded code when it has been made, else null.
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline Translation *Decoded(DnlVector *f) {
  auto w = static_cast<uint32_t>(f->header.word);
  if (w - 1 < g_translations.size()) {
    Translation *t = g_translations[w - 1].get();
    const DnlCell &c0 = dnl_VectorCells(f)[0];
    if (t->owner == f && f->count == t->cellCount && c0.tag == kDnlString && c0.v.p == t->code)
      return t;
  }
  return nullptr;
}

// The same for a call site that called f before and found t: t is still f's decoded code.
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline bool StillDecoded(const Translation *t, DnlVector *f) {
  const DnlCell &c0 = dnl_VectorCells(f)[0];
  return f->header.word == t->word && f->count == t->cellCount && c0.tag == kDnlString &&
         c0.v.p == t->code;
}

// The function's decoded code, made when missing; null when it runs from the byte code.
Translation *TranslationOf(DnlVector *f) {
  if (Translation *t = Decoded(f))
    return t;
  if (f->header.word == -1)
    return nullptr;
  return Translate(f);
}

void ShowLine() {
  char text[40];
  std::snprintf(text, sizeof text, "Line: %d", g_line);
  ShowTrace(text);
}

int Machine::Run(int start, int value, int *ret) {
  if (!g_labels)
    Fast(nullptr, 0, ret);
  *ret = 0;
  if (!r.top)
    return 0;
  if (start == 0)
    *r.top = dnl_Int(value);
  // An engine builtin as the entry function has already run.
  if (!r.code) {
    if (r.top < r.stackEnd && r.top->tag == kDnlInteger)
      *ret = r.top->v.i;
    return 0;
  }
  if (!g_decoding)
    for (;;)
      if (int result = Step(ret); result >= 0)
        return result;
  for (;;) {
    Translation *t = TranslationOf(r.code);
    int32_t at = -1;
    if (t && t->base == r.codeBase && r.pc >= r.codeBase && r.pc <= r.codeBase + t->length)
      at = t->start[static_cast<size_t>(r.pc - r.codeBase)];
    int result = at >= 0 ? Fast(t, at, ret) : Step(ret);
    if (result >= 0)
      return result;
  }
}

// Threaded dispatch through handler addresses under GNU-compatible compilers, else a switch.
#if defined(__GNUC__) && !defined(DNL_NO_THREADED)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#if defined(__clang__)
#pragma GCC diagnostic ignored "-Wgnu-label-as-value"
#endif
#define DNL_THREADED 1
#endif

// GCC would merge the handlers' dispatch jumps into one shared jump (which the processor
// then predicts poorly) and shuttle the loop's registers through vector registers: both are
// kept from it.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("no-crossjumping", "no-gcse", "no-tree-slp-vectorize")))
#endif
int Machine::Fast(Translation *t, int32_t at, int *ret) {
#ifdef DNL_THREADED
  // In the order of the enum.
#define DNL_FAST_OPS(X)                                                                        \
  X(fSlow) X(fPush) X(fNil) X(fLit) X(fAref) X(fAset) X(fTref) X(fTset) X(fRef) X(fSet)        \
  X(fBr) X(fBrt) X(fBrf) X(fBin) X(fStep) X(fNot) X(fLineId) X(fTspace) X(fCall) X(fReturn)    \
  X(fPushLit) X(fPushAref) X(fPushTref) X(fPushRef) X(fBinK) X(fBinKBrt) X(fBinKBrf)           \
  X(fArefBinK) X(fTrefBinK) X(fArefBinKBrt) X(fArefBinKBrf) X(fTrefBinKBrt) X(fTrefBinKBrf)    \
  X(fTrefBinKTset) X(fPostStep) X(fPreStep) X(fPushArefBinK) X(fArefReturn) X(fTrefReturn)     \
  X(fLitReturn) X(fBinReturn) X(fPushArefBinKBrt) X(fPushArefBinKBrf) X(fTrefAddKTset)         \
  X(fTrefSubKTset) X(fTrefLtKBrt) X(fTrefLtKBrf) X(fArefLtKBrt) X(fArefLtKBrf)                 \
  X(fPushArefAddK) X(fPushArefSubK) X(fPushArefLtKBrt) X(fPushArefLtKBrf) X(fMref) X(fMset)
#define PLAIN_LABEL(x) &&l_##x,
#define LINE_LABEL(x) &&m_##x,
#define POLL_LABEL(x) &&p_##x,
#define POLL_LINE_LABEL(x) &&m_##x,
  // Plain, after a line marker, and the same two at a poll point (Translate picks one).
  static const void *const kLabels[] = {DNL_FAST_OPS(PLAIN_LABEL) DNL_FAST_OPS(LINE_LABEL)
                                            DNL_FAST_OPS(POLL_LABEL)
                                                DNL_FAST_OPS(POLL_LINE_LABEL)};
#undef PLAIN_LABEL
#undef LINE_LABEL
#undef POLL_LABEL
#undef POLL_LINE_LABEL
#undef DNL_FAST_OPS
  static_assert(sizeof kLabels / sizeof kLabels[0] == 4 * fCount);
  if (!t) {
    g_labels = kLabels;
    return 0;
  }
#else
  if (!t)
    return 0;
#endif
  DnlCell *top = r.top;
  DnlCell *fp = r.fp;
  DnlCell *base = r.stackBase;
  DnlCell *end = r.stackEnd;
  const Ins *ip = t->ins.data() + at;
  int countdown = g_pollCountdown;
  Link *lk = linkTop_;
  ret_ = ret;
  // Around a call out: the registers to memory and back.
#define SAVE                                                                                   \
  r.top = top;                                                                                 \
  r.fp = fp;                                                                                   \
  g_pollCountdown = countdown;                                                                 \
  linkTop_ = lk;                                                                               \
  t_ = t;                                                                                      \
  ip_ = ip
#define LOAD                                                                                   \
  top = r.top;                                                                                 \
  fp = r.fp;                                                                                   \
  base = r.stackBase;                                                                          \
  end = r.stackEnd;                                                                            \
  countdown = g_pollCountdown;                                                                 \
  lk = linkTop_;                                                                               \
  t = t_;                                                                                      \
  ip = ip_

  // Switches the loop to the decoded code ct at instruction k.
#define ENTER(ct, k)                                                                           \
  t = (ct);                                                                                    \
  ip = t->ins.data() + (k)

#ifdef DNL_THREADED
#define DISPATCH goto *ip->label
// A handler and its entries: after a line marker, which sets the line first, and at a poll
// point; both count down towards the abort poll (a decrement and a branch), so what counts
// is the statements, the loop heads and the function entries.
#define CASE(x)                                                                                \
  m_##x : if (g_debugLevel == 2) goto slow;                                                    \
  g_line = ip->line;                                                                           \
  p_##x : if (--countdown == 0) goto poll;                                                     \
  l_##x:
  DISPATCH;
#else
#define DISPATCH goto dispatch
#define CASE(x) case x:
dispatch:
  if ((ip->line || t->poll[static_cast<size_t>(ip - t->ins.data())]) && --countdown == 0)
    goto poll;
  if (ip->line) {
    if (g_debugLevel == 2)
      goto slow;
    g_line = ip->line;
  }
  switch (ip->op) {
#endif
#define NEXT                                                                                   \
  ip = reinterpret_cast<const Ins *>(reinterpret_cast<const char *>(ip) + ip->next);           \
  DISPATCH
#define JUMP(k)                                                                                \
  ip = reinterpret_cast<const Ins *>(reinterpret_cast<const char *>(ip) + (k));                \
  DISPATCH
// Room for one cell below the top, the accumulator within the stack.
#define ROOM (top - base >= 1 && end - top >= 1)
// A local by its byte offset from fp (negative): there, above the top, and the cell.
#define LOCAL_OK(off) (reinterpret_cast<intptr_t>(fp) + (off) > reinterpret_cast<intptr_t>(top))
#define LOCAL_AT(off) (*reinterpret_cast<DnlCell *>(reinterpret_cast<char *>(fp) + (off)))
// The line marker that ends a store.
#define TAIL                                                                                   \
  if (ip->tail) {                                                                              \
    g_line = ip->tail;                                                                         \
    if (g_debugLevel == 2) {                                                                   \
      SAVE;                                                                                    \
      ShowLine();                                                                              \
      LOAD;                                                                                    \
    }                                                                                          \
  }                                                                                            \
  static_assert(true)
// The same when a local is at hand: the accumulator lies below fp.
#define ROOM_BELOW_FP (top > base)
// The operator on the two top cells for other types than two integers, as the byte code
// does it; the result is the accumulator.
#define GENERIC(op)                                                                            \
  SAVE;                                                                                        \
  r.pc = t->base + (ip + 1)->offset;                                                           \
  Binary(op);                                                                                  \
  LOAD
// PUSH, LIT ip->kk and operator ip->oo on the accumulator holding x.
#define PUSH_LIT_BINARY(x, kk, oo) PUSH_LIT_OP(x, kk, oo, OP_ANY)
// The integer operators: any (the instruction's), or built in.
#define OP_ANY(oo, p, q) IntOpFast(ip->oo, p, q)
#define OP_ADD(oo, p, q) Wrap(int64_t{p} + (q))
#define OP_SUB(oo, p, q) Wrap(int64_t{p} - (q))
#define OP_LT(oo, p, q) ((p) < (q))
// The same, the result stored also into the local cell `to` (straight from the register on
// integers).
#define PUSH_LIT_OP_TSET(x, kk, oo, OP, to)                                                    \
  {                                                                                            \
    const DnlCell &k = *ip->k;                                                           \
    if ((x).tag == kDnlInteger && k.tag == kDnlInteger) {                                      \
      int32_t v = OP(oo, (x).v.i, k.v.i);                                                      \
      SetInt(top, v);                                                                          \
      SetInt(&(to), v);                                                                        \
    } else {                                                                                   \
      *top = (x);                                                                              \
      *--top = k;                                                                              \
      GENERIC(ip->oo);                                                                         \
      Put(&(to), *top);                                                                        \
    }                                                                                          \
  }
// The same, then the branch to ip->to when the result is true (NOT empty) or false (!).
#define PUSH_LIT_OP_BR(x, kk, oo, OP, NOT, to)                                                 \
  {                                                                                            \
    const DnlCell &k = *ip->k;                                                                 \
    if ((x).tag == kDnlInteger && k.tag == kDnlInteger) {                                      \
      int32_t v = OP(oo, (x).v.i, k.v.i);                                                      \
      SetInt(top, v);                                                                          \
      if (NOT v) {                                                                             \
        JUMP(ip->to);                                                                          \
      }                                                                                        \
    } else {                                                                                   \
      *top = (x);                                                                              \
      *--top = k;                                                                              \
      GENERIC(ip->oo);                                                                         \
      if (NOT dnl_IsTrue(*top)) {                                                              \
        JUMP(ip->to);                                                                          \
      }                                                                                        \
    }                                                                                          \
  }                                                                                            \
  NEXT
#define PUSH_LIT_OP(x, kk, oo, OP)                                                             \
  {                                                                                            \
    const DnlCell &k = *ip->k;                                                           \
    if ((x).tag == kDnlInteger && k.tag == kDnlInteger) {                                      \
      SetInt(top, OP(oo, (x).v.i, k.v.i));                                                     \
    } else {                                                                                   \
      *top = (x);                                                                              \
      *--top = k;                                                                              \
      GENERIC(ip->oo);                                                                         \
    }                                                                                          \
  }

  CASE(fSlow) goto slow;
  CASE(fPush) {
    if (top - base < 1)
      goto slow;
    SetInt(--top, 0);
    NEXT;
  }
  CASE(fNil) {
    *top = dnl_Nil();
    NEXT;
  }
  CASE(fLit) {
    Put(top, *ip->k);
    NEXT;
  }
  CASE(fAref) {
    if (ip->a >= fp[kArgCount].v.i)
      goto slow;
    Put(top, fp[kFrameCells + ip->a]);
    NEXT;
  }
  CASE(fAset) {
    if (ip->a >= fp[kArgCount].v.i)
      goto slow;
    Put(&fp[kFrameCells + ip->a], *top);
    TAIL;
    NEXT;
  }
  CASE(fTref) {
    if (!LOCAL_OK(ip->a))
      goto slow;
    Put(top, LOCAL_AT(ip->a));
    NEXT;
  }
  CASE(fTset) {
    if (!LOCAL_OK(ip->a))
      goto slow;
    Put(&LOCAL_AT(ip->a), *top);
    TAIL;
    NEXT;
  }
  CASE(fRef) {
    Put(top, static_cast<DnlSymbol *>(ip->k->v.p)->value);
    NEXT;
  }
  CASE(fSet) {
    if (dnl_IsHeapRef(*top))
      goto slow;
    Put(&static_cast<DnlSymbol *>(ip->k->v.p)->value, *top);
    TAIL;
    NEXT;
  }
  CASE(fBr) { JUMP(ip->a); }
  CASE(fBrt) {
    if (dnl_IsTrue(*top)) {
      JUMP(ip->a);
    }
    NEXT;
  }
  CASE(fBrf) {
    if (!dnl_IsTrue(*top)) {
      JUMP(ip->a);
    }
    NEXT;
  }
  CASE(fBin) {
    if (end - top >= 2 && top[0].tag == kDnlInteger && top[1].tag == kDnlInteger) {
      SetInt(&top[1], IntOpFast(ip->a, top[1].v.i, top[0].v.i));
      ++top;
    } else {
      GENERIC(ip->a);
    }
    NEXT;
  }
  CASE(fStep) {
    if (top->tag != kDnlInteger)
      goto slow;
    top->v.i = Wrap(int64_t{top->v.i} + ip->a);
    NEXT;
  }
  CASE(fNot) {
    SetInt(top, dnl_IsTrue(*top) ? 0 : 1);
    NEXT;
  }
  CASE(fLineId) {
    if (g_debugLevel == 2)
      goto slow;
    g_line = ip->a;
    NEXT;
  }
  CASE(fTspace) {
    if (top - base < ip->a)
      goto slow;
    for (int k = 0; k < ip->a; ++k)
      *--top = dnl_Nil();
    NEXT;
  }
  CASE(fCall) {
    int32_t n = ip->a;
    if (end - top <= n || top[n].tag != kDnlBytecode || top - base < kFrameCells)
      goto slow;
    DnlCell *calleeCell = top + n;
    auto *function = static_cast<DnlVector *>(calleeCell->v.p);
    Translation *callee = ip->calleeT;
    if (!callee || function != ip->calleeF || !StillDecoded(callee, function)) {
      callee = Decoded(function);
      if (!callee)
        goto slow;
      ip->calleeF = function;
      ip->calleeT = callee;
    }
    if (lk < links_ + kLinks)
      *lk++ = Link{top - kFrameCells, fp, calleeCell, t, ip + 1};
    top -= kFrameCells;
    SetInt(&top[kMarkSegment], dnl_heapPoint.segment);
    SetInt(&top[kMarkUnits], dnl_heapPoint.units);
    SetInt(&top[kArgCount], n);
    SetInt(&top[kCallerFp], static_cast<int32_t>(end - fp));
    SetInt(&top[kReturnOffset], (ip + 1)->offset);
    fp = top;
    ENTER(callee, 0);
    DISPATCH;
  }
  CASE(fArefReturn) {
    if (ip->a >= fp[kArgCount].v.i)
      goto slow;
    Put(top, fp[kFrameCells + ip->a]);
    goto do_return;
  }
  CASE(fTrefReturn) {
    if (!LOCAL_OK(ip->a))
      goto slow;
    Put(top, LOCAL_AT(ip->a));
    goto do_return;
  }
  CASE(fLitReturn) {
    Put(top, *ip->k);
    goto do_return;
  }
// A return's checks, before anything changes: the byte code reports what is wrong, and
// returns from the entry function.
#define RETURN_CHECK                                                                           \
  DnlCell *frame = fp;                                                                         \
  if (end - frame < kFrameCells)                                                               \
    goto slow;                                                                                 \
  int32_t returnOffset = frame[kReturnOffset].v.i;                                             \
  int32_t callerFp = frame[kCallerFp].v.i;                                                     \
  int32_t n = frame[kArgCount].v.i;                                                            \
  if (n < 0 || n >= end - frame - kFrameCells || callerFp <= 0 || callerFp > end - base)      \
    goto slow;                                                                                 \
  DnlCell *callerFrame = end - callerFp;                                                       \
  if (end - callerFrame < kFrameCells)                                                         \
    goto slow;                                                                                 \
  int32_t callerArgs = callerFrame[kArgCount].v.i;                                             \
  if (callerArgs < 0 || callerArgs >= end - callerFrame - kFrameCells)                         \
    goto slow;                                                                                 \
  DnlCell &caller = callerFrame[kFrameCells + callerArgs];                                     \
  if (caller.tag != kDnlBytecode)                                                              \
    goto slow;                                                                                 \
  Translation *back = Decoded(static_cast<DnlVector *>(caller.v.p));                           \
  if (!back || returnOffset < 0 || returnOffset > back->length ||                              \
      back->start[static_cast<size_t>(returnOffset)] < 0)                                      \
    goto slow
// The heap given back to the mark of the call whose frame is FRAME, unless the result was
// made since (with nothing allocated there is nothing to give back).
#define RELEASE_HEAP(FRAME)                                                                    \
  do {                                                                                         \
    int32_t units = (FRAME)[kMarkUnits].v.i;                                                   \
    int32_t segment = (FRAME)[kMarkSegment].v.i;                                               \
    if (segment != dnl_heapPoint.segment || units != dnl_heapPoint.units ||                    \
        g_debugLevel == 5) {                                                                   \
      SAVE;                                                                                    \
      if (!(dnl_IsHeapRef(result) && dnl_HeapIsAfter(result.v.p, segment, units)))            \
        dnl_HeapRelease(segment, units);                                                       \
      LOAD;                                                                                    \
    }                                                                                          \
  } while (0)
// The return itself: the result to the callee's cell, the heap given back, and on in the
// caller.
#define RETURN_COMMIT                                                                          \
  DnlCell result;                                                                              \
  Put(&result, *top);                                                                          \
  if (result.tag == kDnlInteger)                                                               \
    *ret_ = result.v.i;                                                                        \
  RELEASE_HEAP(frame);                                                                         \
  while (lk > links_ && lk[-1].frame <= frame)                                                 \
    --lk;                                                                                      \
  fp = callerFrame;                                                                            \
  top = frame + kFrameCells + n;                                                               \
  Put(top, result);                                                                            \
  ENTER(back, back->start[static_cast<size_t>(returnOffset)]);                                 \
  DISPATCH
// The return from a frame the decoded code made: its link knows where it goes.
#define RETURN_LINKED                                                                          \
  DnlCell result;                                                                              \
  Put(&result, *top);                                                                          \
  if (result.tag == kDnlInteger)                                                               \
    *ret_ = result.v.i;                                                                        \
  RELEASE_HEAP(fp);                                                                            \
  /* field by field: a whole copy would read what the call wrote in wider pieces */           \
  const Link &link = *--lk;                                                                    \
  fp = link.callerFp;                                                                          \
  top = link.callee;                                                                           \
  Put(top, result);                                                                            \
  t = link.t;                                                                                  \
  ip = link.resume;                                                                            \
  DISPATCH
#define LINKED (lk > links_ && lk[-1].frame == fp)
  CASE(fReturn) {
  do_return:
    if (LINKED) {
      RETURN_LINKED;
    }
    RETURN_CHECK;
    RETURN_COMMIT;
  }
  CASE(fBinReturn) {
    if (end - top < 2 || top[0].tag != kDnlInteger || top[1].tag != kDnlInteger)
      goto slow;
    if (LINKED) {
      SetInt(&top[1], IntOpFast(ip->a, top[1].v.i, top[0].v.i));
      ++top;
      RETURN_LINKED;
    }
    RETURN_CHECK;
    SetInt(&top[1], IntOpFast(ip->a, top[1].v.i, top[0].v.i));
    ++top;
    RETURN_COMMIT;
  }
#undef RETURN_LINKED
#undef RELEASE_HEAP
#undef LINKED
#undef RETURN_CHECK
#undef RETURN_COMMIT
  CASE(fPushLit) {
    if (top - base < 1)
      goto slow;
    Put(--top, *ip->k);
    NEXT;
  }
  CASE(fPushAref) {
    if (top - base < 1 || ip->a >= fp[kArgCount].v.i)
      goto slow;
    Put(--top, fp[kFrameCells + ip->a]);
    NEXT;
  }
  CASE(fPushTref) {
    if (top - base < 1 ||
        reinterpret_cast<intptr_t>(fp) + ip->a < reinterpret_cast<intptr_t>(top))
      goto slow;
    --top;
    Put(top, LOCAL_AT(ip->a));
    NEXT;
  }
  CASE(fPushRef) {
    if (top - base < 1)
      goto slow;
    Put(--top, static_cast<DnlSymbol *>(ip->k->v.p)->value);
    NEXT;
  }
  CASE(fBinK) {
    if (!ROOM)
      goto slow;
    PUSH_LIT_BINARY(*top, a, b);
    NEXT;
  }
  CASE(fBinKBrt) {
    if (!ROOM)
      goto slow;
    PUSH_LIT_OP_BR(*top, a, b, OP_ANY, , c);
  }
  CASE(fBinKBrf) {
    if (!ROOM)
      goto slow;
    PUSH_LIT_OP_BR(*top, a, b, OP_ANY, !, c);
  }
#define AREF_OK (ip->a < fp[kArgCount].v.i)
#define TREF_OK LOCAL_OK(ip->a)
#define ARG (fp[kFrameCells + ip->a])
#define LOCAL LOCAL_AT(ip->a)
  CASE(fArefBinK) {
    if (!ROOM || !AREF_OK)
      goto slow;
    PUSH_LIT_BINARY(ARG, b, c);
    NEXT;
  }
  CASE(fTrefBinK) {
    if (!ROOM_BELOW_FP || !TREF_OK)
      goto slow;
    PUSH_LIT_BINARY(LOCAL, b, c);
    NEXT;
  }
  CASE(fArefBinKBrt) {
    if (!ROOM || !AREF_OK)
      goto slow;
    PUSH_LIT_OP_BR(ARG, b, c, OP_ANY, , d);
  }
  CASE(fArefBinKBrf) {
    if (!ROOM || !AREF_OK)
      goto slow;
    PUSH_LIT_OP_BR(ARG, b, c, OP_ANY, !, d);
  }
  CASE(fTrefBinKBrt) {
    if (!ROOM_BELOW_FP || !TREF_OK)
      goto slow;
    PUSH_LIT_OP_BR(LOCAL, b, c, OP_ANY, , d);
  }
  CASE(fTrefBinKBrf) {
    if (!ROOM_BELOW_FP || !TREF_OK)
      goto slow;
    PUSH_LIT_OP_BR(LOCAL, b, c, OP_ANY, !, d);
  }
  CASE(fTrefBinKTset) {
    if (!ROOM_BELOW_FP || !TREF_OK || !LOCAL_OK(ip->d))
      goto slow;
    PUSH_LIT_OP_TSET(LOCAL, b, c, OP_ANY, LOCAL_AT(ip->d));
    TAIL;
    NEXT;
  }
  CASE(fPushArefBinK) {
    if (top - base < 2 || !AREF_OK)
      goto slow;
    --top;
    PUSH_LIT_BINARY(ARG, b, c);
    NEXT;
  }
  CASE(fPushArefBinKBrt) {
    if (top - base < 2 || !AREF_OK)
      goto slow;
    --top;
    PUSH_LIT_OP_BR(ARG, b, c, OP_ANY, , d);
  }
  CASE(fPushArefBinKBrf) {
    if (top - base < 2 || !AREF_OK)
      goto slow;
    --top;
    PUSH_LIT_OP_BR(ARG, b, c, OP_ANY, !, d);
  }
#define TREF_OP_K_TSET(OP)                                                                     \
  if (!ROOM_BELOW_FP || !TREF_OK || !LOCAL_OK(ip->d))                                          \
    goto slow;                                                                                 \
  PUSH_LIT_OP_TSET(LOCAL, b, c, OP, LOCAL_AT(ip->d));                                          \
  TAIL;                                                                                        \
  NEXT
#define OP_K_BR(room, ok, x, OP, NOT)                                                          \
  if (!room || !ok)                                                                            \
    goto slow;                                                                                 \
  PUSH_LIT_OP_BR(x, b, c, OP, NOT, d)
#define PUSH_AREF_OP_K(OP)                                                                     \
  if (top - base < 2 || !AREF_OK)                                                              \
    goto slow;                                                                                 \
  --top;                                                                                       \
  PUSH_LIT_OP(ARG, b, c, OP)
  CASE(fTrefAddKTset) { TREF_OP_K_TSET(OP_ADD); }
  CASE(fTrefSubKTset) { TREF_OP_K_TSET(OP_SUB); }
  CASE(fTrefLtKBrt) { OP_K_BR(ROOM_BELOW_FP, TREF_OK, LOCAL, OP_LT, ); }
  CASE(fTrefLtKBrf) { OP_K_BR(ROOM_BELOW_FP, TREF_OK, LOCAL, OP_LT, !); }
  CASE(fArefLtKBrt) { OP_K_BR(ROOM, AREF_OK, ARG, OP_LT, ); }
  CASE(fArefLtKBrf) { OP_K_BR(ROOM, AREF_OK, ARG, OP_LT, !); }
  CASE(fPushArefAddK) {
    PUSH_AREF_OP_K(OP_ADD);
    NEXT;
  }
  CASE(fPushArefSubK) {
    PUSH_AREF_OP_K(OP_SUB);
    NEXT;
  }
  CASE(fPushArefLtKBrt) {
    if (top - base < 2 || !AREF_OK)
      goto slow;
    --top;
    PUSH_LIT_OP_BR(ARG, b, c, OP_LT, , d);
  }
  CASE(fPushArefLtKBrf) {
    if (top - base < 2 || !AREF_OK)
      goto slow;
    --top;
    PUSH_LIT_OP_BR(ARG, b, c, OP_LT, !, d);
  }
#undef TREF_OP_K_TSET
#undef OP_K_BR
#undef PUSH_AREF_OP_K
#undef AREF_OK
#undef TREF_OK
#undef ARG
#undef LOCAL
  CASE(fPostStep) {
    if (!LOCAL_OK(ip->a))
      goto slow;
    DnlCell &x = LOCAL_AT(ip->a);
    if (x.tag != kDnlInteger)
      goto slow;
    int32_t v = Wrap(int64_t{x.v.i} + ip->b);
    SetInt(&x, v);
    SetInt(top, Wrap(int64_t{v} - ip->b));
    TAIL;
    NEXT;
  }
  CASE(fPreStep) {
    if (!LOCAL_OK(ip->a))
      goto slow;
    DnlCell &x = LOCAL_AT(ip->a);
    if (x.tag != kDnlInteger)
      goto slow;
    SetInt(&x, Wrap(int64_t{x.v.i} + ip->b));
    Put(top, x);
    TAIL;
    NEXT;
  }
  // A member of `this` (the last argument) when it is an object of a class that has it.
#define MEMBER_OR_SLOW(cell)                                                                   \
  int32_t argc = fp[kArgCount].v.i;                                                            \
  if (end - fp < kFrameCells || argc < 1)                                                      \
    goto slow;                                                                                 \
  const DnlCell &self = fp[kFrameCells + argc - 1];                                            \
  if (self.tag != kDnlObject)                                                                  \
    goto slow;                                                                                 \
  auto *object = static_cast<DnlInstance *>(self.v.p);                                         \
  if (object->classCell.tag != kDnlClass ||                                                    \
      ip->a >= static_cast<DnlClass *>(object->classCell.v.p)->memberCount)                    \
    goto slow;                                                                                 \
  DnlCell &cell = dnl_Members(object)[ip->a]
  CASE(fMref) {
    MEMBER_OR_SLOW(member);
    Put(top, member);
    NEXT;
  }
  CASE(fMset) {
    // A value that lives in the heap may need the reserve raised: the byte code sees to it.
    if (dnl_IsHeapRef(*top))
      goto slow;
    MEMBER_OR_SLOW(member);
    Put(&member, *top);
    TAIL;
    NEXT;
  }
#undef MEMBER_OR_SLOW
#ifndef DNL_THREADED
  default: goto slow;
  }
#endif

poll:
  // The countdown starts again (so the instruction dispatched again runs) unless the host
  // stops the macro.
  SAVE;
  PollAbort();
  LOAD;
  DISPATCH;

slow:
  // The group runs from the byte code, then the decoded code goes on where it ended.
  SAVE;
  r.code = t->owner;
  r.codeBase = t->base;
  r.codeEnd = t->base + t->length;
  r.pc = t->base + ip->offset;
  for (int k = ip->count; k > 0; --k)
    if (int result = Step(ret_); result >= 0)
      return result;
  LOAD;
  if (r.code != t->owner || r.codeBase != t->base || r.pc < t->base ||
      r.pc > t->base + t->length)
    return -1;
  if (int32_t k = t->start[static_cast<size_t>(r.pc - t->base)]; k >= 0) {
    ip = t->ins.data() + k;
    DISPATCH;
  }
  return -1;
#undef PUSH_LIT_BINARY
#undef PUSH_LIT_OP
#undef PUSH_LIT_OP_BR
#undef PUSH_LIT_OP_TSET
#undef OP_ANY
#undef OP_ADD
#undef OP_SUB
#undef OP_LT
#undef ENTER
#undef GENERIC
#undef SAVE
#undef LOAD
#undef ROOM
#undef LOCAL_OK
#undef LOCAL_AT
#undef TAIL
#undef ROOM_BELOW_FP
#undef JUMP
#undef NEXT
#undef CASE
#undef DISPATCH
}

#ifdef DNL_THREADED
#pragma GCC diagnostic pop
#endif

// Gives back what the macro's runs hold: the heap to the mark of its outermost entry call
// (the entry cell and its four arguments lie at the end of its own stack, the frame below
// them), and the stacks of its nested starts.
void ReleaseRuns(DnlMacro *m) {
  if (m->entry.tag == kDnlBytecode && m->stacks[0]) {
    const DnlCell *frame = m->stacks[0].get() + kDnlStackCells - 5 - kFrameCells;
    if (frame[kMarkSegment].tag == kDnlInteger && frame[kMarkUnits].tag == kDnlInteger)
      dnl_HeapRelease(frame[kMarkSegment].v.i, frame[kMarkUnits].v.i);
  }
  for (int k = 1; k < kDnlMaxStarts; ++k)
    m->stacks[k].reset();
}

void TraceRun(const DnlMacro *m, const char *what, int value) {
  if (g_debugLevel != 4)
    return;
  host_ShowText(m->name);
  const DnlRegisterSet &r = m->r;
  char line[300];
  std::snprintf(line, sizeof line,
                "Dnl: %s %d line %d top %" PRIxPTR " fp %" PRIxPTR " code %" PRIxPTR
                " base %" PRIxPTR " pc %" PRIxPTR " level %d",
                what, value, g_line, reinterpret_cast<uintptr_t>(r.top),
                reinterpret_cast<uintptr_t>(r.fp), reinterpret_cast<uintptr_t>(r.code),
                reinterpret_cast<uintptr_t>(r.codeBase), reinterpret_cast<uintptr_t>(r.pc),
                m->level);
  host_ShowText(line);
}

} // namespace

void dnl_FormatInts(char *out, size_t size, const char *format, int a, int b) {
  if (size == 0)
    return;
  const int args[2] = {a, b};
  int next = 0;
  size_t n = 0;
  auto put = [&](const char *text, size_t length) {
    for (size_t k = 0; k < length && n + 1 < size; ++k)
      out[n++] = text[k];
  };
  for (const char *p = format; *p;) {
    if (*p != '%') {
      put(p++, 1);
      continue;
    }
    const char *start = p++;
    if (*p == '%') {
      put("%", 1);
      ++p;
      continue;
    }
    bool zero = false;
    if (*p == '0') {
      zero = true;
      ++p;
    }
    int width = 0;
    while (*p >= '0' && *p <= '9' && width < 100)
      width = width * 10 + (*p++ - '0');
    if (*p == 'l')
      ++p;
    if (*p == 'd' || *p == 'x' || *p == 'X') {
      int value = next < 2 ? args[next] : 0;
      ++next;
      char text[120];
      if (*p == 'd')
        std::snprintf(text, sizeof text, zero ? "%0*d" : "%*d", width, value);
      else if (*p == 'x')
        std::snprintf(text, sizeof text, zero ? "%0*x" : "%*x", width, static_cast<unsigned>(value));
      else
        std::snprintf(text, sizeof text, zero ? "%0*X" : "%*X", width, static_cast<unsigned>(value));
      put(text, std::strlen(text));
      ++p;
    } else {
      // Not a conversion this formatter knows: the text stays as written.
      put(start, static_cast<size_t>(p - start));
    }
  }
  out[n] = '\0';
}

void dnl_EscapePercent(char *out, size_t size, std::string_view text) {
  if (size == 0)
    return;
  size_t n = 0;
  for (char c : text) {
    size_t need = c == '%' ? 2 : 1;
    if (n + need + 1 > size)
      break;
    out[n++] = c;
    if (c == '%')
      out[n++] = '%';
  }
  out[n] = '\0';
}

void dnl_Error(const char *format, int a, int b) {
  ReportError(format, a, b);
  throw DnlAbort();
}

void dnl_StackOverflow() { dnl_Error("Stack overflow. %d%d", 0, 0); }

DnlMacro *dnl_Current() { return g_current; }
void dnl_SetCurrent(DnlMacro *macro) { g_current = macro; }
int dnl_CurrentLine() { return g_line; }
void dnl_SetCurrentLine(int line) { g_line = line; }
void dnl_SetDebugLevel(int level) { g_debugLevel = level; }
void dnl_SetDecoding(int on) { g_decoding = on != 0; }
int dnl_GetDebugLevel() { return g_debugLevel; }

void dnl_MachineReset() {
  g_current = nullptr;
  g_line = 0;
  g_debugLevel = 1;
  g_decoding = true;
  g_pollCountdown = kPollEvery;
  g_translations.clear();
  g_translations.shrink_to_fit();
}

DnlCell &dnl_ArgCell(int position) {
  static DnlCell nil{};
  DnlMacro *m = g_current;
  if (!m || !m->r.top || position < 0 || position >= m->r.stackEnd - m->r.top) {
    nil = dnl_Nil();
    return nil;
  }
  return m->r.top[position];
}

DnlMacro *dnl_NewActivation(const char *name) {
  try {
    auto m = std::make_unique<DnlMacro>();
    std::snprintf(m->name, sizeof m->name, "%s", name ? name : "");
    m->stacks[0] = std::make_unique<DnlCell[]>(kDnlStackCells);
    m->r.stackBase = m->stacks[0].get();
    m->r.stackEnd = m->r.stackBase + kDnlStackCells;
    m->r.top = m->r.stackEnd;
    m->r.fp = m->r.stackEnd;
    return m.release();
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}

void dnl_FreeMacro(DnlMacro *macro) {
  if (!macro)
    return;
  if (g_current == macro)
    g_current = nullptr;
  std::unique_ptr<DnlMacro> owned(macro);
}

int dnl_NewMacro(int hostValue, DnlMacro **macro, const char *name) {
  *macro = nullptr;
  if (!dnl_IsRuntimeBuilt())
    return 0;
  DnlMacro *m = dnl_NewActivation(name);
  if (!m)
    return 0;
  *macro = m;
  m->hostValue = hostValue;
  g_current = m;
  try {
    DnlSymbol *entry = dnl_Lookup(dnl_GlobalDictionary(), name ? name : "");
    if (entry && (entry->value.tag == kDnlBytecode || entry->value.tag == kDnlCode)) {
      m->entry = entry->value;
      Machine(m->r).PrepareEntry(m->entry);
      return 1;
    }
  } catch (const std::exception &) {
  }
  // Not prepared: the activation cannot run.
  m->r.top = nullptr;
  return 0;
}

int dnl_Interpret(int start, int value, DnlMacro *macro, int *ret) {
  int unused = 0;
  if (!ret)
    ret = &unused;
  *ret = 0;
  if (!macro)
    return -2;
  g_current = macro;
  if (!macro->r.top)
    return -2;
  TraceRun(macro, "start", start);
  Machine machine(macro->r);
  try {
    if (start) {
      int n = macro->level;
      if (n < 0 || n >= kDnlMaxStarts)
        return -2;
      if (macro->entry.tag != kDnlBytecode && macro->entry.tag != kDnlCode)
        return -2;
      DnlRegisterSet saved = macro->r;
      DnlHostRegisters &x = dnl_Registers();
      for (int k = 0; k < 4; ++k)
        x.i[1 + k] = macro->startValues[k];
      if (n > 0) {
        if (g_debugLevel == 4)
          host_ShowText("dnl has recursion");
        try {
          macro->stacks[n] = std::make_unique<DnlCell[]>(kDnlStackCells);
        } catch (const std::bad_alloc &) {
          return -2;
        }
        macro->r.stackBase = macro->stacks[n].get();
        macro->r.stackEnd = macro->r.stackBase + kDnlStackCells;
      }
      macro->saved[n] = saved;
      macro->r.code = nullptr;
      macro->r.codeBase = macro->r.codeEnd = macro->r.pc = nullptr;
      macro->r.top = macro->r.fp = macro->r.stackEnd;
      macro->level = n + 1;
      machine.PrepareEntry(macro->entry);
    }
    int result = machine.Run(start, value, ret);
    if (result != 0)
      return result;
  } catch (const DnlEscape &) {
    // Stopped by the host: the macro stops as after an error, and what its runs hold goes.
    ReleaseRuns(macro);
    macro->r.top = nullptr;
    macro->level = 0;
    return -1;
  } catch (const std::exception &) {
    // A macro error, or a failure of a builtin or host callback: the macro stops.
    macro->r.top = nullptr;
    macro->level = 0;
    return -1;
  }
  TraceRun(macro, "end", 0);
  if (macro->level > 1)
    macro->stacks[macro->level - 1].reset();
  macro->level -= 1;
  if (macro->level < 0 || macro->level >= kDnlMaxStarts)
    return -2;
  macro->r = macro->saved[macro->level];
  return 0;
}
