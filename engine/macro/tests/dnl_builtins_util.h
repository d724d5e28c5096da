// A runtime with every builtin registered, and short ways to run one expression.
#pragma once

#include <cstdio>
#include <string>

#include "macro/tests/dnl_source_util.h"
#include "testing/test_points.h"

namespace dnltest {

// bGuard(n): the point guard, as a data builtin uses it; its value, or stops the macro.
inline void GuardBuiltin(int n) {
  dnl_CheckArgCount(n, 1);
  dnl_ReturnInt(n, dnl_GuardPoint(dnl_ArgCell(0).v.i));
}

class Builtins : public Compiled {
protected:
  void SetUp() override {
    Compiled::SetUp();
    dnl_RegisterBuiltin("bGuard", GuardBuiltin);
    dnl_SetErrorChecking(0);
  }
  void TearDown() override {
    dnl_SetErrorChecking(0);
    Compiled::TearDown();
  }

  std::string Next() { return "bExpr" + std::to_string(++counter_); }

  // Runs `body` as a function of that name, which must return normally.
  void Eval(const std::string &name, const std::string &body) {
    int ret = 0;
    EXPECT_EQ(CompileAndRun(name + "(; v, f) { " + body + " return 0; }", name, &ret), 0) << S(0);
  }

  DnlCell Global(const std::string &name) {
    DnlSymbol *entry = dnl_Lookup(dnl_GlobalDictionary(), name);
    return entry ? entry->value : dnl_Nil();
  }

  // The value of an expression, through a global.
  DnlCell Value(const std::string &expression) {
    std::string name = Next();
    Eval(name, "g" + name + " = " + expression + ";");
    return Global("g" + name);
  }
  int Int(const std::string &expression) {
    DnlCell c = Value(expression);
    EXPECT_EQ(c.tag, kDnlInteger) << expression;
    return c.v.i;
  }
  double Dbl(const std::string &expression) {
    DnlCell c = Value(expression);
    EXPECT_EQ(c.tag, kDnlDouble) << expression;
    return c.v.d;
  }
  std::string Str(const std::string &expression) { return Text(Value(expression)); }

  // Runs the expression, which must stop the macro; the error message in S0.
  std::string Fails(const std::string &expression) {
    std::string name = Next();
    int ret = 0;
    EXPECT_EQ(CompileAndRun(name + "() {\n" + expression + ";\n return 0; }", name, &ret), -1)
        << expression;
    return S(0);
  }

  // The framed message with the line at which the last macro stopped.
  std::string AtLine(const std::string &format) {
    char text[200];
    std::snprintf(text, sizeof text, format.c_str(), dnl_CurrentLine());
    return "**Syntax Error: " + std::string(text);
  }

private:
  int counter_ = 0;
};

} // namespace dnltest

// The expression stops the macro with the framed message, %d the line where it stopped.
#define EXPECT_FAILS(expression, format)                                                           \
  do {                                                                                             \
    std::string failed_ = Fails(expression);                                                       \
    EXPECT_EQ(failed_, AtLine(format));                                                            \
  } while (0)
