// String utilities shared by the engine's modules.
#include "core/runtime/str.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {
// Compares, formats, parses and edits zero-terminated text, mostly in the caller's own buffer.
// Apart from str_Compare, str_FormatNumber and str_WildcardMatch, the functions expect non-null
// pointers. Yes/no results are 1 and 0, while searches give a zero-based position or -1.
constexpr std::size_t kShortText = 128; // the in-place character edits leave longer texts alone
constexpr std::size_t kMaxPattern = 126;

bool OnlyZeroText(const char *text) {
  for (const char *p = text; *p; ++p)
    if (*p != ' ' && *p != '.' && *p != '0')
      return false;
  return true;
}
} // namespace

// Returns 1 for equal texts, the reverse of strcmp's zero. A length of 0 or less compares the
// whole texts, and a null pointer equals nothing, not even another null.
int str_Compare(const char *a, const char *b, int length, int caseless) {
  if (!a || !b)
    return 0;
  if (length > 0) {
    auto n = static_cast<std::size_t>(length);
    return (caseless ? strncasecmp(a, b, n) : std::strncmp(a, b, n)) == 0 ? 1 : 0;
  }
  return (caseless ? strcasecmp(a, b) : std::strcmp(a, b)) == 0 ? 1 : 0;
}

void str_FormatNumber(double value, int decimals, int strip, char *out, std::size_t size) {
  if (!out || size == 0)
    return;
  // Fixed notation beyond 1e17 would give very long digit runs, so such values and NaN switch to
  // exponent form, which is never stripped.
  if (std::isnan(value) || value > 1e17 || value < -1e17) {
    std::snprintf(out, size, "%E", value);
    return;
  }
  std::snprintf(out, size, "%.*f", decimals < 0 ? 0 : decimals, value);
  if (strip)
    str_StripZeros(out);
}

void str_StripZeros(char *text) {
  char *dot = std::strchr(text, '.');
  if (!dot)
    return;
  std::size_t n = std::strlen(text);
  // Stops at the point so that zeros of the whole part survive: "100.500" becomes "100.5", and
  // "100.00" becomes "100." and then "100".
  while (n > static_cast<std::size_t>(dot - text) + 1 && text[n - 1] == '0')
    text[--n] = '\0';
  if (text[n - 1] == '.')
    text[n - 1] = '\0';
}

int str_IndexOfChar(const char *text, char c) {
  const char *p = std::strchr(text, c);
  // strchr also finds the terminator, so the test of c makes a search for the zero character give
  // -1.
  return p && c ? static_cast<int>(p - text) : -1;
}

int str_Find(const char *text, const char *part) {
  const char *p = std::strstr(text, part);
  return p ? static_cast<int>(p - text) : -1;
}

int str_ReplaceFirst(char *text, std::size_t capacity, const char *part, const char *replacement) {
  char *p = std::strstr(text, part);
  if (!p)
    return -1;
  std::size_t n = std::strlen(text), m = std::strlen(part), r = std::strlen(replacement);
  // Counts the terminator: replacing "bc" by "xyz" in "abcd" needs 4 - 2 + 3 + 1 = 6 bytes. If
  // they don't fit, the text stays unchanged.
  if (n - m + r + 1 > capacity)
    return -1;
  // The tail and its terminator move first, because a longer replacement would overwrite them.
  std::memmove(p + r, p + m, n - static_cast<std::size_t>(p - text) - m + 1);
  std::memcpy(p, replacement, r);
  return static_cast<int>(p - text);
}

int str_ParseDouble(const char *text, double *value) {
  *value = std::strtod(text, nullptr);
  // strtod gives 0 for unreadable text too, so a zero result counts only if the text holds nothing
  // but blanks, points and zeros. Empty text passes as 0.
  return *value != 0.0 || OnlyZeroText(text) ? 1 : 0;
}

// The value is stored even when the result is 0: "12abc" stores 12 and returns 0. Numbers outside
// the 32-bit range are clamped to its ends.
int str_ParseInt(const char *text, int *value) {
  long v = std::strtol(text, nullptr, 10);
  if (v > 2147483647L)
    v = 2147483647L;
  if (v < -2147483647L - 1)
    v = -2147483647L - 1;
  *value = static_cast<int>(v);
  const char *p = text;
  if (*p == '-')
    ++p;
  for (; *p; ++p)
    if (*p != ' ' && (*p < '0' || *p > '9'))
      return 0;
  return 1;
}

int str_IsZeroText(const char *text) { return OnlyZeroText(text) ? 1 : 0; }

int str_Trim(char *text) {
  std::size_t start = 0;
  while (text[start] == ' ')
    ++start;
  // For an all-blank text start is already at the terminator, so n is 0 and the text becomes
  // empty.
  std::size_t n = std::strlen(text + start);
  std::memmove(text, text + start, n + 1);
  while (n > 0 && text[n - 1] == ' ')
    text[--n] = '\0';
  return static_cast<int>(n);
}

void str_StripCR(char *text) {
  std::size_t n = std::strlen(text);
  if (n > 0 && text[n - 1] == '\r')
    text[n - 1] = '\0';
}

void str_ReplaceChar(char *text, char c, char replacement) {
  if (std::strlen(text) >= kShortText)
    return;
  for (char *p = text; *p; ++p)
    if (*p == c)
      *p = replacement;
}

void str_PadBlanks(char *text, char replacement) { str_ReplaceChar(text, ' ', replacement); }

void str_KeepChars(char *text, const char *set) {
  if (std::strlen(text) >= kShortText)
    return;
  // The write position never passes the read position, so filtering in place is sound.
  char *out = text;
  for (const char *p = text; *p; ++p)
    if (std::strchr(set, *p))
      *out++ = *p;
  *out = '\0';
}

int str_WildcardMatch(const char *pattern, const char *text) {
  if (!pattern || !text || std::strlen(pattern) > kMaxPattern)
    return 0;
  // Backtracking to the newest '*' only is enough: a later '*' can absorb whatever an
  // earlier one would.
  const char *p = pattern, *t = text;
  const char *star = nullptr, *resume = nullptr;
  while (*t) {
    if (*p == '?' || (*p && *p != '*' && *p == *t)) {
      ++p;
      ++t;
    } else if (*p == '*') {
      star = p++;
      resume = t;
    } else if (star) {
      // The star takes one more character and matching restarts behind it. For "a*bc" on "abbc",
      // the star first takes nothing and "c" fails on the second "b"; it then takes one "b" and
      // the rest matches.
      p = star + 1;
      t = ++resume;
    } else {
      return 0;
    }
  }
  // Stars left over match the empty rest; anything else left in the pattern means no match.
  while (*p == '*')
    ++p;
  return *p ? 0 : 1;
}

// Both sides need 32 bytes and must not overlap.
void str_Copy32(const void *source, void *destination) { std::memcpy(destination, source, 32); }
