// Helpers for the lexer and compiler tests: sources held in memory.
#pragma once

#include <string>
#include <vector>

#include "macro/dnl.h"
#include "macro/tests/dnl_test_util.h"

namespace dnltest {

struct TextSource {
  std::string text;
  size_t pos = 0;
};

inline int TextChar(void *source) {
  auto *s = static_cast<TextSource *>(source);
  if (s->pos >= s->text.size())
    return -1;
  return static_cast<unsigned char>(s->text[s->pos++]);
}

// 1 compiled, 0 compile error.
inline int Compile(const std::string &text) {
  TextSource s{text};
  return dnl_CompileStream(TextChar, &s);
}

// A runtime with the compiler; every test uses names of its own.
class Compiled : public Runtime {
protected:
  void SetUp() override {
    Runtime::SetUp();
    ASSERT_EQ(dnl_EnsureInit(), 1);
  }

  // Compiles the source (which must compile) and runs the function; the status.
  int CompileAndRun(const std::string &text, const std::string &name, int *ret) {
    EXPECT_EQ(Compile(text), 1) << S(0) << "\n" << S(1);
    return Run(name, ret);
  }

  // The result of running a function that must compile and return normally.
  int Result(const std::string &text, const std::string &name) {
    int ret = -999;
    EXPECT_EQ(CompileAndRun(text, name, &ret), 0) << S(0);
    return ret;
  }

  // The byte code of a compiled global function.
  std::vector<uint8_t> CodeOf(const std::string &name) {
    DnlSymbol *entry = dnl_Lookup(dnl_GlobalDictionary(), name);
    if (!entry || entry->value.tag != kDnlBytecode)
      return {};
    auto *f = static_cast<DnlVector *>(entry->value.v.p);
    auto *code = static_cast<DnlString *>(dnl_VectorCells(f)[0].v.p);
    const auto *bytes = reinterpret_cast<const uint8_t *>(dnl_StringText(code));
    return std::vector<uint8_t>(bytes, bytes + code->length);
  }
};

} // namespace dnltest
