// String helpers of the editing subsystem.
#include "core/runtime/str_helpers.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <strings.h>

// Tests and measures C strings, treating a null text like an empty one, and keeps one growing heap
// text in a holder. The functions are independent of one another; the pointer that the holder's
// copy returns stays the holder's property.
int str_EndsWith(const char *text, const char *ending) {
  if (!text || !ending || !*text || !*ending)
    return 0;
  std::size_t n = std::strlen(text);
  std::size_t m = std::strlen(ending);
  if (n < m)
    return 0;
  return strcasecmp(text + (n - m), ending) == 0 ? 1 : 0;
}

int str_LenNoTrailingBlanks(const char *text) {
  if (!text)
    return 0;
  std::size_t n = std::strlen(text);
  while (n > 0 && text[n - 1] == ' ')
    --n;
  return static_cast<int>(n);
}

int str_IsBlank(const char *text) {
  if (!text)
    return 1;
  for (; *text; ++text)
    if (*text != ' ' && *text != '\r' && *text != '\n')
      return 0;
  return 1;
}

int str_IsNumber(const char *text) {
  if (!text || !*text)
    return 0;
  char *end = nullptr;
  errno = 0;
  std::strtod(text, &end);
  // The end pointer must have moved and reached the terminator: "12" passes, while "12 " stops at
  // the blank and fails.
  return end != text && *end == '\0' ? 1 : 0;
}

int str_IsInteger(const char *text) {
  if (!text || !*text)
    return 0;
  char *end = nullptr;
  errno = 0;
  std::strtol(text, &end, 10);
  // A value too large for long still consumes all its digits; errno, cleared above, is what tells
  // it apart.
  return end != text && *end == '\0' && errno == 0 ? 1 : 0;
}

int str_IsStar(const char *text) { return text && std::strcmp(text, "*") == 0 ? 1 : 0; }

char *str_SetAlloc(StrHolder *holder, const char *source, int *error) {
  if (error)
    *error = 0;
  if (!holder)
    return nullptr;
  if (!source)
    source = "";
  std::size_t need = std::strlen(source) + 1;
  // A block that is large enough is reused, so the capacity never shrinks: after "abcdef" (7
  // bytes), "ab" needs 3 and keeps the 7.
  if (!holder->text || holder->capacity < need) {
    std::unique_ptr<char[]> grown(new (std::nothrow) char[need]);
    if (!grown) {
      if (error)
        *error = 1;
      return nullptr;
    }
    holder->text = std::move(grown);
    holder->capacity = need;
  }
  std::memcpy(holder->text.get(), source, need);
  return holder->text.get();
}
