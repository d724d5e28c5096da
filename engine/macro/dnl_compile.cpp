// The one-pass compiler: a recursive-descent parser that emits byte code as it reads, with
// pending lvalues, fix-up chains for forward jumps, and the class and function definitions.
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "core/runtime/path.h"
#include "macro/dnl.h"

namespace {

// Size of both loop arrays in State; BeginLoop refuses a loop nested deeper.
constexpr int kMaxLoops = 10;

// Where a value is: already in the accumulator, or a pending lvalue still to be loaded or
// stored. An element has its container below and its index in the accumulator.
enum class Place { Value, Arg, Local, Member, Global, Element };

// What a parse function hands back. The index is a position counted from the end for Arg and
// Local, the member's slot for Member and a literal number for Global; Value and Element do not
// use it.
struct Operand {
  Place place = Place::Value;
  int index = 0;
};

// Everything known about the function now being compiled. FunctionBody sets it up again for each
// function, so function definitions cannot nest.
struct State {
  std::vector<std::string> params; // in declaration order; `this` first in members
  std::vector<std::string> locals;
  DnlCell classCell{};
  DnlLiterals literals;
  // Per open loop, the head of the chain of jumps that leave it; 0 is an empty chain. The loop's
  // end is unknown while its body is read, so the jumps wait here until EndLoop.
  int breakChain[kMaxLoops] = {};
  int continueTarget[kMaxLoops] = {};
  int loops = 0;
};

State g_state;
bool g_compiling = false;
// The activation made current while compiling. It is created once, kept between compilations and
// freed by dnl_CompilerReset.
DnlMacro *g_activation = nullptr;

int Next() { return dnl_NextToken(); }
// The parser looks one token ahead: each function that reads a token it cannot use gives it back
// here before returning.
void Back(int token) { dnl_PushBackToken(token); }

// Each name is cut to 15 characters, so the message needs at most 52 and fits its buffer.
[[noreturn]] void Expected(int wanted, int found) {
  char a[16];
  char b[16];
  std::snprintf(a, sizeof a, "%s", dnl_TokenName(wanted));
  std::snprintf(b, sizeof b, "%s", dnl_TokenName(found));
  char message[80];
  std::snprintf(message, sizeof message, "Expecting '%s', found '%s'", a, b);
  dnl_CompileError(message);
}

void Expect(int token) {
  int t = Next();
  if (t != token)
    Expected(token, t);
}

std::string ExpectIdentifier() {
  Expect(kTokIdent);
  return dnl_TokenText();
}

void Op(int op) { dnl_Emit(op); }
void Op(int op, int operand) {
  dnl_Emit(op);
  dnl_Emit(operand);
}
int Here() { return dnl_CodeLength(); }
// A forward jump added to the chain; returns the new head.
int Jump(int op, int chain) {
  dnl_Emit(op);
  return dnl_EmitAddress(chain);
}
// For a target already emitted, which needs no chain or later patch.
void JumpTo(int op, int target) {
  dnl_Emit(op);
  dnl_EmitAddress(target);
}

int Literal(const DnlCell &cell) { return dnl_AddLiteral(g_state.literals, cell); }
int StringLiteral(const std::string &text) {
  return Literal(dnl_Ref(kDnlString, dnl_NewStringOf(text)));
}
int SymbolLiteral(DnlSymbol *entry) { return Literal(dnl_Ref(kDnlVar, entry)); }

// Turns a pending lvalue into a value in the accumulator. Marking the operand as Value makes a
// second Load emit nothing, so callers may load without asking whether it was done.
void Load(Operand &o) {
  switch (o.place) {
  case Place::Value: break;
  case Place::Arg: Op(kOpAref, o.index); break;
  case Place::Local: Op(kOpTref, o.index); break;
  case Place::Member: Op(kOpMref, o.index); break;
  case Place::Global: Op(kOpRef, o.index); break;
  case Place::Element: Op(kOpVref); break;
  }
  o.place = Place::Value;
}

// Emits the store for the value in the accumulator and leaves the operand unchanged. The first
// case has no break and counts on dnl_CompileError not returning.
void Store(const Operand &o) {
  switch (o.place) {
  case Place::Value: dnl_CompileError("Expecting an lvalue");
  case Place::Arg: Op(kOpAset, o.index); break;
  case Place::Local: Op(kOpTset, o.index); break;
  case Place::Member: Op(kOpMset, o.index); break;
  case Place::Global: Op(kOpSet, o.index); break;
  case Place::Element: Op(kOpVset); break;
  }
}

void RequireLvalue(const Operand &o) {
  if (o.place == Place::Value)
    dnl_CompileError("Expecting an lvalue");
}

// load, INC or DEC, store; the value stays in the accumulator.
void Step(const Operand &o, int op) {
  RequireLvalue(o);
  // The load uses up one container and index pair and the store needs another, so the pair is
  // doubled first.
  if (o.place == Place::Element)
    Op(kOpDup2);
  // Load marks its operand as a value; the copy takes that change, and the original still tells
  // Store where to write.
  Operand copy = o;
  Load(copy);
  Op(op);
  Store(o);
}

Operand Expression();
Operand Assignment();

// "(" already read: the arguments, each pushed, up to ")"; returns their count.
int Arguments() {
  int t = Next();
  if (t == ')')
    return 0;
  Back(t);
  int n = 0;
  for (;;) {
    // PUSH comes before each argument and saves what the accumulator holds, first the callee or
    // selector, then the previous argument. The last argument stays in the accumulator: f(a, b)
    // gives f, PUSH, a, PUSH, b, CALL 2.
    Op(kOpPush);
    // Parsed as an assignment, not a full expression, because the comma separates arguments here.
    Operand a = Assignment();
    Load(a);
    ++n;
    t = Next();
    if (t == ')')
      return n;
    if (t != ',')
      Expected(')', t);
  }
}

// The object is in the accumulator: PUSH, the selector, the arguments, SEND.
void Send(const std::string &selector) {
  Op(kOpPush);
  Op(kOpLit, StringLiteral(selector));
  int n = Arguments();
  // The selector is counted with the arguments, so obj->move(1, 2) ends in SEND 3.
  Op(kOpSend, n + 1);
}

DnlClass *ClassNamed(const std::string &name) {
  // The class must already be declared when its name is used, as there is no second pass to fill
  // it in.
  DnlSymbol *entry = dnl_Lookup(dnl_ClassDictionary(), name);
  if (!entry || entry->value.tag != kDnlClass)
    dnl_CompileError("Expecting a segType name");
  return static_cast<DnlClass *>(entry->value.v.p);
}

// A member of the class or its bases, member dictionary first; null when none.
DnlSymbol *FindMember(DnlCell classCell, const std::string &name) {
  // Walks from the class up through its bases, so a member of a derived class hides one of the
  // same name further up.
  for (DnlCell c = classCell; c.tag == kDnlClass; c = static_cast<DnlClass *>(c.v.p)->base) {
    auto *k = static_cast<DnlClass *>(c.v.p);
    DnlSymbol *m = dnl_Lookup(k->members, name);
    if (m && (m->kind == kDnlMember || m->kind == kDnlStatic))
      return m;
    DnlSymbol *f = dnl_Lookup(k->functions, name);
    if (f && (f->kind == kDnlMethod || f->kind == kDnlFunction))
      return f;
  }
  return nullptr;
}

// Indexes count back from the last parameter and `this` is the first, so it has the highest one:
// with this, a, b it is 2. Valid in member functions, where params is never empty.
int ThisIndex() { return static_cast<int>(g_state.params.size()) - 1; }

Operand MemberOperand(DnlSymbol *entry, const std::string &name, bool sendToThis) {
  Operand o;
  switch (entry->kind) {
  case kDnlMember:
    o.place = Place::Member;
    o.index = entry->value.tag == kDnlInteger ? entry->value.v.i : 0;
    return o;
  case kDnlStatic:
    o.place = Place::Global;
    o.index = SymbolLiteral(entry);
    return o;
  case kDnlMethod:
    // A bare method name inside a member function is a message to `this`, looked up by selector at
    // run time, and must be followed by its arguments. With Class::name the entry itself is loaded
    // instead, which picks that class's function.
    if (sendToThis) {
      Op(kOpAref, ThisIndex());
      Expect('(');
      Send(name);
      return o;
    }
    [[fallthrough]];
  default:
    // REF has already put the value in the accumulator, so the operand goes back as a plain value
    // and cannot be assigned to.
    Op(kOpRef, SymbolLiteral(entry));
    return o;
  }
}

Operand Identifier(const std::string &name) {
  Operand o;
  // Names are searched in the order parameters, locals, class members, globals, so an inner name
  // hides an outer one.
  const auto &params = g_state.params;
  for (size_t k = 0; k < params.size(); ++k)
    if (params[k] == name) {
      o.place = Place::Arg;
      // Counted from the end: for parameters a, b, c the indexes are 2, 1 and 0. Locals are
      // numbered the same way.
      o.index = static_cast<int>(params.size() - 1 - k);
      return o;
    }
  const auto &locals = g_state.locals;
  for (size_t k = 0; k < locals.size(); ++k)
    if (locals[k] == name) {
      o.place = Place::Local;
      o.index = static_cast<int>(locals.size() - 1 - k);
      return o;
    }
  if (g_state.classCell.tag == kDnlClass)
    if (DnlSymbol *member = FindMember(g_state.classCell, name))
      return MemberOperand(member, name, true);
  DnlSymbol *entry = dnl_Lookup(dnl_GlobalDictionary(), name);
  if (!entry)
    entry = dnl_Intern(dnl_GlobalDictionary(), name, kDnlReferenced);
  o.place = Place::Global;
  o.index = SymbolLiteral(entry);
  return o;
}

Operand Primary() {
  int t = Next();
  Operand o;
  switch (t) {
  case '(': {
    // The operand is returned without loading, so a parenthesised variable can still be assigned
    // to.
    o = Expression();
    Expect(')');
    return o;
  }
  case kTokString:
    Op(kOpLit, StringLiteral(dnl_TokenText()));
    return o;
  case kTokNumber:
    Op(kOpLit, Literal(dnl_Int(dnl_TokenInt())));
    return o;
  case kTokDouble:
    Op(kOpLit, Literal(dnl_Double(dnl_TokenDouble())));
    return o;
  case kTokNil:
    Op(kOpNil);
    return o;
  case kTokIdent: {
    // The name is copied before the next token is read, which is needed to tell Class::member from
    // a plain identifier.
    std::string name = dnl_TokenText();
    int u = Next();
    if (u != kTokScope) {
      Back(u);
      return Identifier(name);
    }
    DnlClass *c = ClassNamed(name);
    std::string member = ExpectIdentifier();
    DnlSymbol *entry = FindMember(dnl_Ref(kDnlClass, c), member);
    if (!entry)
      dnl_CompileError("Not a segType member");
    return MemberOperand(entry, member, false);
  }
  default:
    dnl_CompileError("Expecting a primary expression");
  }
}

Operand Postfix() {
  Operand o = Primary();
  for (;;) {
    int t = Next();
    switch (t) {
    case '(': {
      Load(o);
      int n = Arguments();
      Op(kOpCall, n);
      break;
    }
    case '[': {
      // The container is pushed and the index left in the accumulator, with the access itself
      // still pending. In a[1][2] the second bracket loads the first element and pushes it as the
      // new container; the last access can become a load or a store.
      Load(o);
      Op(kOpPush);
      Operand i = Expression();
      Load(i);
      Expect(']');
      o.place = Place::Element;
      break;
    }
    case kTokArrow: {
      Load(o);
      std::string selector = ExpectIdentifier();
      Expect('(');
      Send(selector);
      break;
    }
    case kTokInc:
    case kTokDec:
      Step(o, t == kTokInc ? kOpInc : kOpDec);
      // The stepped value has been stored; undoing the step in the accumulator alone gives the old
      // value as the result. With x at 5, x++ stores 6 and yields 5.
      Op(t == kTokInc ? kOpDec : kOpInc);
      o.place = Place::Value;
      break;
    default:
      Back(t);
      return o;
    }
  }
}

Operand Unary() {
  int t = Next();
  Operand o;
  switch (t) {
  case '!':
  case '-':
  case '~':
    // The operand is a postfix expression, so a second prefix operator needs parentheses, as in
    // !(-x).
    o = Postfix();
    Load(o);
    Op(t == '!' ? kOpNot : t == '-' ? kOpNeg : kOpBnot);
    return o;
  case kTokInc:
  case kTokDec: {
    Operand target = Postfix();
    Step(target, t == kTokInc ? kOpInc : kOpDec);
    return o;
  }
  case kTokNew: {
    std::string name = ExpectIdentifier();
    DnlClass *c = ClassNamed(name);
    // Creates the object, then sends it a message named after its class, so the parentheses are
    // required even without arguments. For new Point(1, 2) the code is LIT, NEW, PUSH, LIT
    // "Point", the arguments and SEND 3.
    Op(kOpLit, Literal(dnl_Ref(kDnlClass, c)));
    Op(kOpNew);
    Expect('(');
    Send(name);
    return o;
  }
  default:
    Back(t);
    return Postfix();
  }
}

struct BinaryOp {
  int token;
  int op;
};
struct Level {
  BinaryOp ops[4];
  // How many entries of ops are in use; the unused ones are zero and must not be compared with
  // tokens.
  int count;
};
// From bit-or to multiplicative; each level's operands are the next level's.
constexpr Level kLevels[] = {
    {{{'|', kOpBor}}, 1},
    {{{'^', kOpXor}}, 1},
    {{{'&', kOpBand}}, 1},
    {{{kTokEq, kOpEq}, {kTokNe, kOpNe}}, 2},
    {{{'<', kOpLt}, {'>', kOpGt}, {kTokLe, kOpLe}, {kTokGe, kOpGe}}, 4},
    {{{kTokShl, kOpShl}, {kTokShr, kOpShr}}, 2},
    {{{'+', kOpAdd}, {'-', kOpSub}}, 2},
    {{{'*', kOpMul}, {'/', kOpDiv}, {'%', kOpRem}}, 3},
};
constexpr int kLevelCount = sizeof kLevels / sizeof kLevels[0];

Operand Binary(int level) {
  // Past the last table row the operands are unary expressions, which ends the recursion. A new
  // precedence level needs nothing but a row in the right place.
  if (level == kLevelCount)
    return Unary();
  Operand left = Binary(level + 1);
  for (;;) {
    int t = Next();
    int op = -1;
    for (int k = 0; k < kLevels[level].count; ++k)
      if (kLevels[level].ops[k].token == t)
        op = kLevels[level].ops[k].op;
    if (op < 0) {
      Back(t);
      // With no operator at this level the operand passes through still pending, so a plain
      // variable reaches Assignment as an lvalue.
      return left;
    }
    Load(left);
    Op(kOpPush);
    // The right side is read one level tighter, leaving an operator of the same level to this
    // loop. That groups to the left: 10 - 4 - 3 is computed as 6 - 3.
    Operand right = Binary(level + 1);
    Load(right);
    Op(op);
  }
}

// a && b && c, a || b || c: one fix-up chain for the level.
Operand Logical(int token, int branch, Operand (*operand)()) {
  Operand left = operand();
  int t = Next();
  if (t != token) {
    Back(t);
    return left;
  }
  Load(left);
  int chain = 0;
  while (t == token) {
    // Each operand but the last is followed by a branch to the common end, which skips the rest
    // once the outcome is known. No code turns the result into 0 or 1: it is what the accumulator
    // holds there.
    chain = Jump(branch, chain);
    Operand right = operand();
    Load(right);
    t = Next();
  }
  Back(t);
  dnl_PatchChain(chain, Here());
  return left;
}

Operand BitOr() { return Binary(0); }
// The nesting of these functions sets the precedence: && takes bit-or expressions as operands, and
// || takes whole && expressions.
Operand LogicalAnd() { return Logical(kTokAnd, kOpBrf, BitOr); }
Operand LogicalOr() { return Logical(kTokOr, kOpBrt, LogicalAnd); }

Operand Conditional() {
  Operand c = LogicalOr();
  for (;;) {
    int t = Next();
    if (t != '?') {
      Back(t);
      return c;
    }
    Load(c);
    // One branch skips the first alternative and one jump skips the second. Both alternatives are
    // loaded, so either path reaches the end with its value in the accumulator.
    int otherwise = Jump(kOpBrf, 0);
    Operand x = Expression();
    Load(x);
    Expect(':');
    int end = Jump(kOpBr, 0);
    dnl_PatchChain(otherwise, Here());
    Operand y = Expression();
    Load(y);
    dnl_PatchChain(end, Here());
  }
}

int CompoundOp(int token) {
  switch (token) {
  case kTokAddSet: return kOpAdd;
  case kTokSubSet: return kOpSub;
  case kTokMulSet: return kOpMul;
  case kTokDivSet: return kOpDiv;
  case kTokRemSet: return kOpRem;
  case kTokAndSet: return kOpBand;
  case kTokOrSet: return kOpBor;
  case kTokXorSet: return kOpXor;
  case kTokShlSet: return kOpShl;
  case kTokShrSet: return kOpShr;
  // -1 also covers '=', which Assignment tests for itself.
  default: return -1;
  }
}

Operand Assignment() {
  Operand left = Conditional();
  for (;;) {
    int t = Next();
    int op = CompoundOp(t);
    if (t != '=' && op < 0) {
      Back(t);
      return left;
    }
    RequireLvalue(left);
    if (t == '=') {
      if (left.place == Place::Element)
        Op(kOpPush);
      Operand right = Expression();
      Load(right);
    } else {
      if (left.place == Place::Element)
        Op(kOpDup2);
      Operand copy = left;
      Load(copy);
      // The old value is saved before the right side is evaluated. For a local, x += 3 gives TREF,
      // PUSH, LIT, ADD, TSET.
      Op(kOpPush);
      Operand right = Expression();
      Load(right);
      Op(op);
    }
    Store(left);
    // The stored value stays in the accumulator as the result, which is no longer an lvalue.
    left.place = Place::Value;
  }
}

Operand Expression() {
  Operand e = Assignment();
  for (;;) {
    int t = Next();
    if (t != ',') {
      Back(t);
      return e;
    }
    // The value is dropped, but the load is still needed: a pending element would otherwise leave
    // its container on the stack.
    Load(e);
    e = Assignment();
  }
}

void ValueOf() {
  Operand e = Expression();
  Load(e);
}

void BeginLoop(int continueTarget, int breakChain) {
  if (g_state.loops >= kMaxLoops)
    dnl_CompileError("Too many nested loops");
  g_state.continueTarget[g_state.loops] = continueTarget;
  g_state.breakChain[g_state.loops] = breakChain;
  ++g_state.loops;
}

// Call it after the loop's last jump has been emitted: the breaks are patched to the current end
// of the code.
void EndLoop() {
  --g_state.loops;
  dnl_PatchChain(g_state.breakChain[g_state.loops], Here());
}

void Statement();

void Body() {
  Statement();
}

void Statement() {
  int t = Next();
  switch (t) {
  case ';':
    break;
  case '{':
    // Should the input end inside the block, the end token goes to Statement, which fails on it in
    // Primary, so the loop cannot run forever.
    for (t = Next(); t != '}'; t = Next()) {
      Back(t);
      Statement();
    }
    break;
  case kTokIf: {
    Expect('(');
    ValueOf();
    Expect(')');
    int otherwise = Jump(kOpBrf, 0);
    Statement();
    // An else is taken by the nearest if, since the inner Statement looks for it first. Any other
    // token is given back, and the false branch lands right after the statement.
    int u = Next();
    if (u == kTokElse) {
      int end = Jump(kOpBr, 0);
      dnl_PatchChain(otherwise, Here());
      Statement();
      dnl_PatchChain(end, Here());
    } else {
      Back(u);
      dnl_PatchChain(otherwise, Here());
    }
    break;
  }
  case kTokWhile: {
    Expect('(');
    int start = Here();
    ValueOf();
    Expect(')');
    // The condition's false branch starts the break chain, so it and every break are patched to
    // the same place. A continue goes back to the condition.
    BeginLoop(start, Jump(kOpBrf, 0));
    Body();
    JumpTo(kOpBr, start);
    EndLoop();
    break;
  }
  case kTokDo: {
    int start = Here();
    BeginLoop(start, 0);
    Body();
    Expect(kTokWhile);
    Expect('(');
    ValueOf();
    Expect(')');
    Expect(';');
    JumpTo(kOpBrt, start);
    EndLoop();
    break;
  }
  case kTokFor: {
    Expect('(');
    int u = Next();
    if (u != ';') {
      Back(u);
      ValueOf();
      Expect(';');
    }
    int test = Here();
    u = Next();
    if (u != ';') {
      Back(u);
      ValueOf();
      Expect(';');
    }
    // The step is read before the body but must run after it, so the code is laid out as test,
    // step, body. The test branches over the step to the body, the body jumps back to the step,
    // and the step jumps to the test.
    int body = Jump(kOpBrt, 0);
    int end = Jump(kOpBr, 0);
    int step = Here();
    u = Next();
    if (u != ')') {
      Back(u);
      ValueOf();
      Expect(')');
    }
    JumpTo(kOpBr, test);
    dnl_PatchChain(body, Here());
    BeginLoop(step, end);
    Body();
    JumpTo(kOpBr, step);
    EndLoop();
    break;
  }
  case kTokBreak:
    if (g_state.loops == 0)
      dnl_CompileError("Break outside of loop");
    Expect(';');
    // The new jump is linked in front of the innermost loop's chain and becomes its head.
    g_state.breakChain[g_state.loops - 1] =
        Jump(kOpBr, g_state.breakChain[g_state.loops - 1]);
    break;
  case kTokContinue:
    if (g_state.loops == 0)
      dnl_CompileError("Continue outside of loop");
    Expect(';');
    JumpTo(kOpBr, g_state.continueTarget[g_state.loops - 1]);
    break;
  case kTokReturn:
    ValueOf();
    Expect(';');
    Op(kOpReturn);
    break;
  default:
    Back(t);
    ValueOf();
    Expect(';');
    break;
  }
  if (dnl_GetDebugLevel() != 0) {
    int n = dnl_LexLine();
    if (n != 0)
      n += 1;
    // The line number is split in base 255, low part first, so neither part is ever 255. For 600
    // the parts are 90 and 2, since 2 * 255 + 90 = 600. From 65025 on the high part stays at 254.
    int hi = n / 255;
    Op(kOpLineId);
    dnl_Emit(n % 255);
    dnl_Emit(hi < 255 ? hi : 254);
  }
}

// Names up to the first token that is not part of the list; returns that token.
int Names(std::vector<std::string> &list) {
  int t = Next();
  // An empty list is allowed: the list stays as it was and the caller judges the token.
  if (t != kTokIdent)
    return t;
  list.emplace_back(dnl_TokenText());
  while ((t = Next()) == ',')
    list.push_back(ExpectIdentifier());
  return t;
}

// "(" already read: parameters, locals and the body; returns the compiled function.
DnlCell FunctionBody(const std::string &name, const DnlCell &classCell) {
  g_state.params.clear();
  g_state.locals.clear();
  g_state.classCell = classCell;
  g_state.loops = 0;
  dnl_EmitReset();
  // Added before the declared parameters, which ThisIndex relies on.
  if (classCell.tag == kDnlClass)
    g_state.params.emplace_back("this");
  int t = Names(g_state.params);
  // Locals are declared in the same parentheses after a semicolon, as in f(a, b; i, j).
  if (t == ';')
    t = Names(g_state.locals);
  if (t != ')')
    Expected(')', t);
  if (!g_state.locals.empty())
    Op(kOpTspace, static_cast<int>(g_state.locals.size()));
  // The first three literals have fixed places: nil, the class or nil, and the function's name.
  // They must be in before the body adds its own.
  g_state.literals.clear();
  g_state.literals.push_back(dnl_Nil());
  g_state.literals.push_back(classCell);
  g_state.literals.push_back(dnl_Ref(kDnlString, dnl_NewStringOf(name)));
  Op(kOpPush);
  Expect('{');
  t = Next();
  // An empty body returns nil.
  if (t == '}')
    Op(kOpNil);
  for (; t != '}'; t = Next()) {
    Back(t);
    Statement();
  }
  // Emitted even after a return statement, so that control never runs off the end of the code.
  Op(kOpReturn);
  DnlCell f = dnl_MakeFunction(g_state.literals);
  // Outside a member function no name may resolve to a class member.
  g_state.classCell = dnl_Nil();
  return f;
}

void ClassDeclaration() {
  std::string name = ExpectIdentifier();
  int t = Next();
  DnlCell base = dnl_Nil();
  if (t == ':') {
    DnlClass *b = ClassNamed(ExpectIdentifier());
    base = dnl_Ref(kDnlClass, b);
    t = Next();
  }
  if (t != '{')
    Expected('{', t);
  DnlClass *c = dnl_NewClass(name.c_str(), base);
  DnlCell cell = dnl_Ref(kDnlClass, c);
  // Entered before the body is read, so the class name stays defined even if an error follows in
  // its members.
  dnl_Intern(dnl_ClassDictionary(), name, kDnlClassName)->value = cell;

  std::vector<std::string> members;
  std::vector<std::string> statics;
  for (t = Next(); t != '}'; t = Next()) {
    bool isStatic = t == kTokStatic;
    if (isStatic)
      t = Next();
    if (t != kTokIdent)
      dnl_CompileError("Expecting a member declaration");
    std::string first = dnl_TokenText();
    t = Next();
    if (t == '(') {
      // A member-function declaration: the parameter names are not kept.
      for (t = Next(); t != ')'; t = Next())
        if (t != kTokIdent && t != ',' && t != ';')
          Expected(')', t);
      // Declares the name and its kind; the code comes later from FunctionDefinition.
      dnl_Intern(c->functions, first, isStatic ? kDnlFunction : kDnlMethod);
      Expect(';');
      continue;
    }
    auto &list = isStatic ? statics : members;
    list.push_back(first);
    while (t == ',') {
      list.push_back(ExpectIdentifier());
      t = Next();
    }
    if (t != ';')
      Expected(';', t);
  }
  // Inherited members keep their slots, so numbering starts at the base's count and runs from the
  // last name to the first. With a base of 2 members and a, b, c declared, c is 2, b is 3, a is 4
  // and the count becomes 5.
  int index = base.tag == kDnlClass ? static_cast<DnlClass *>(base.v.p)->memberCount : 0;
  for (size_t k = members.size(); k-- > 0;)
    dnl_Intern(c->members, members[k], kDnlMember)->value = dnl_Int(index++);
  c->memberCount = index;
  // A static has no slot in the objects: its single value lives in the dictionary entry and starts
  // as nil.
  for (const std::string &s : statics)
    dnl_Intern(c->members, s, kDnlStatic)->value = dnl_Nil();
}

void FunctionDefinition(const std::string &name) {
  int t = Next();
  if (t == '(') {
    // Entered before the body is compiled, so a recursive call finds the entry. The new code is
    // attached once the body has compiled.
    DnlSymbol *entry = dnl_Intern(dnl_GlobalDictionary(), name, kDnlFunction);
    DnlCell f = FunctionBody(name, dnl_Nil());
    entry->value = f;
    return;
  }
  if (t != kTokScope)
    dnl_CompileError("Expecting a function declaration");
  DnlClass *c = ClassNamed(name);
  std::string member = ExpectIdentifier();
  Expect('(');
  // Looks in this class alone, so a name used in a base may be defined again here. A data member
  // cannot be redefined as a function, while a method missing from the class declaration is added.
  DnlSymbol *data = dnl_Lookup(c->members, member);
  DnlSymbol *function = dnl_Lookup(c->functions, member);
  if ((data && data->kind != kDnlMethod && data->kind != kDnlFunction) ||
      (function && function->kind != kDnlMethod && function->kind != kDnlFunction))
    dnl_CompileError("Illegal redefinition");
  DnlSymbol *entry = dnl_Intern(c->functions, member, kDnlMethod);
  DnlCell f = FunctionBody(member, dnl_Ref(kDnlClass, c));
  entry->value = f;
}

void Unit() {
  for (;;) {
    int t = Next();
    if (t == kTokEof)
      return;
    if (t == kTokClass)
      ClassDeclaration();
    else if (t == kTokIdent)
      FunctionDefinition(dnl_TokenText());
    else
      dnl_CompileError("Expecting a declaration");
    dnl_HeapReserve();
  }
}

int FileChar(void *source) { return std::fgetc(static_cast<std::FILE *>(source)); }

} // namespace

bool dnl_IsCompiling() { return g_compiling; }

int dnl_CompilerInit() {
  // Creates the activation if there is none, so repeated calls are harmless and dnl_CompileStream
  // can call it each time.
  if (!g_activation)
    g_activation = dnl_NewActivation("");
  return g_activation ? 1 : 0;
}

void dnl_CompilerReset() {
  dnl_FreeMacro(g_activation);
  // Cleared so that the next dnl_CompilerInit creates a new activation instead of using the freed
  // one.
  g_activation = nullptr;
  g_state = State{};
  g_compiling = false;
  dnl_EmitReset();
}

int dnl_CompileStream(DnlGetChar getCharacter, void *source) {
  // The parser state is global, so a compilation started during another is refused before it
  // touches anything.
  if (g_compiling)
    return 0;
  if (!dnl_CompilerInit())
    return 0;
  DnlMacro *saved = dnl_Current();
  dnl_SetCurrent(g_activation);
  g_compiling = true;
  int result = 1;
  try {
    // Two levels, because an exception thrown inside a handler is not caught by the handlers
    // beside it: what dnl_Error throws for lack of memory has to reach the outer ones.
    try {
      g_state.loops = 0;
      g_state.classCell = dnl_Nil();
      dnl_LexBegin(getCharacter, source);
      Unit();
    } catch (const std::bad_alloc &) {
      dnl_Error("Insufficient memory. %d %d", 0, 0);
    }
  } catch (const DnlAbort &) {
    result = 0;
  } catch (const std::exception &) {
    result = 0;
  }
  // What was defined before an error stays.
  dnl_HeapReserve();
  g_state.params.clear();
  g_state.locals.clear();
  // Drops the compiler's references to the last function's literals. This cleanup runs after
  // success and failure alike.
  g_state.literals.clear();
  g_state.classCell = dnl_Nil();
  g_compiling = false;
  // The caller's activation becomes current again on both outcomes.
  dnl_SetCurrent(saved);
  return result;
}

int dnl_CompileFile(const char *path) {
  FilePtr file = file_OpenOnPath(path, "r", 1);
  if (!file)
    return 0;
  // Gives 1 when compiled and 2 for a compile error, which keeps 0 for a file that could not be
  // opened.
  return dnl_CompileStream(FileChar, file.get()) ? 1 : 2;
}
