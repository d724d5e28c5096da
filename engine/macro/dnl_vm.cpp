// The DNL machine: activations, nested starts, the opcode loop, calls, returns and sends.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/host.h"
#include "macro/dnl.h"

namespace {

DnlMacro *g_current = nullptr;
int g_line = 0;
int g_debugLevel = 1;

constexpr int kFrameCells = 5;

// Frame header cells, from fp upward.
enum FrameCell { kReturnOffset = 0, kCallerFp = 1, kArgCount = 2, kMarkUnits = 3, kMarkSegment = 4 };

[[noreturn]] void BadCode(int op, int value) { dnl_Error("Bad opcode %02x %d", op, value); }

int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

bool IsNumber(const DnlCell &c) { return c.tag == kDnlInteger || c.tag == kDnlDouble; }
double AsDouble(const DnlCell &c) { return c.tag == kDnlDouble ? c.v.d : c.v.i; }

void ShowTrace(const char *text) { host_ShowText(text); }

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

  int Run(int start, int value, int *ret) {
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
    for (;;) {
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
    }
  }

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
};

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
  throw DnlAbort();
}

void dnl_StackOverflow() { dnl_Error("Stack overflow. %d%d", 0, 0); }

DnlMacro *dnl_Current() { return g_current; }
void dnl_SetCurrent(DnlMacro *macro) { g_current = macro; }
int dnl_CurrentLine() { return g_line; }
void dnl_SetCurrentLine(int line) { g_line = line; }
void dnl_SetDebugLevel(int level) { g_debugLevel = level; }
int dnl_GetDebugLevel() { return g_debugLevel; }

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
