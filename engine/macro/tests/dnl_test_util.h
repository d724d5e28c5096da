// Helpers for the macro runtime tests: a runtime built once, functions emitted by hand.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "macro/dnl.h"
#include "testing/fake_host.h"

namespace dnltest {

inline DnlCell Str(const std::string &text) {
  return dnl_Ref(kDnlString, dnl_NewStringOf(text));
}

inline std::string Text(const DnlCell &cell) {
  if (cell.tag != kDnlString)
    return "<not a string>";
  auto *s = static_cast<DnlString *>(cell.v.p);
  return std::string(dnl_StringText(s), static_cast<size_t>(s->length));
}

// The global of that name, made (kind 0) when missing.
inline DnlSymbol *Global(const std::string &name) {
  if (DnlSymbol *entry = dnl_Lookup(dnl_GlobalDictionary(), name))
    return entry;
  return dnl_Intern(dnl_GlobalDictionary(), name, kDnlReferenced);
}

// One function at a time through the emitter (it has one code buffer).
class Fn {
public:
  explicit Fn(const std::string &name, DnlCell classCell = dnl_Nil()) {
    dnl_EmitReset();
    literals_ = {dnl_Nil(), classCell, Str(name)};
  }
  Fn &Op(int op) {
    dnl_Emit(op);
    return *this;
  }
  Fn &Op(int op, int operand) {
    dnl_Emit(op);
    dnl_Emit(operand);
    return *this;
  }
  int Lit(const DnlCell &cell) { return dnl_AddLiteral(literals_, cell); }
  Fn &Load(const DnlCell &cell) { return Op(kOpLit, Lit(cell)); }
  Fn &Int(int v) { return Load(dnl_Int(v)); }
  Fn &Ref(const std::string &global) { return Op(kOpRef, Lit(dnl_Ref(kDnlVar, Global(global)))); }
  Fn &Set(const std::string &global) { return Op(kOpSet, Lit(dnl_Ref(kDnlVar, Global(global)))); }
  Fn &Line(int line) {
    dnl_Emit(kOpLineId);
    dnl_Emit(line % 255);
    dnl_Emit(line / 255);
    return *this;
  }
  int Here() const { return dnl_CodeLength(); }
  DnlCell Make() { return dnl_MakeFunction(literals_); }
  // Makes the function and defines it as a global function.
  DnlCell Define(const std::string &name) {
    DnlCell f = Make();
    DnlSymbol *entry = dnl_Intern(dnl_GlobalDictionary(), name, kDnlFunction);
    entry->value = f;
    return f;
  }

private:
  DnlLiterals literals_;
};

class Runtime : public ::testing::Test {
protected:
  void SetUp() override {
    host.Install();
    host.Reset();
    ASSERT_EQ(dnl_InitCore(), 1);
    dnl_SetRuntimeBuilt(1);
    dnl_SetDebugLevel(1);
    dnl_SetCurrentLine(0);
  }
  void TearDown() override {
    for (DnlMacro *m : macros_)
      dnl_FreeMacro(m);
    dnl_SetDebugLevel(1);
    host.Reset();
  }

  DnlMacro *Make(const std::string &name) {
    DnlMacro *m = nullptr;
    int ok = dnl_NewMacro(0, &m, name.c_str());
    if (m)
      macros_.push_back(m);
    EXPECT_EQ(ok, 1) << name;
    return m;
  }

  // Makes the macro and starts it once; the status, ret in *ret.
  int Run(const std::string &name, int *ret = nullptr) {
    int unused = 0;
    return dnl_Interpret(1, 0, Make(name), ret ? ret : &unused);
  }

  std::string S(int n) const { return dnl_Registers().s[n]; }

  corvex::testing::FakeHost &host = corvex::testing::FakeHost::Get();

private:
  std::vector<DnlMacro *> macros_;
};

} // namespace dnltest
