// Fuzzes the macro compiler with arbitrary source text: every input compiles (1) or is
// reported as a compile error (2), and nothing is read or written outside its buffer. Each
// input meets a runtime built anew, so no definition of an earlier input is there.
#include <cstdint>
#include <cstdlib>

#include "macro/dnl.h"

namespace {

struct Source {
  const uint8_t *data;
  size_t size;
  size_t pos;
};

int SourceChar(void *source) {
  auto *s = static_cast<Source *>(source);
  return s->pos < s->size ? s->data[s->pos++] : -1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  dnl_ResetRuntime();
  if (dnl_EnsureInit() != 1)
    std::abort();
  Source source{data, size, 0};
  int result = dnl_CompileStream(SourceChar, &source) ? 1 : 2;
  if (result != 1 && result != 2)
    std::abort();
  if (dnl_IsCompiling())
    std::abort();
  return 0;
}
