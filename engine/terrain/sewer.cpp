// Storm sewer networks: size tables.
#include "terrain/sewer.h"

#include <charconv>
#include <cstring>
#include <strings.h>

#include "core/runtime/path.h"

namespace {

constexpr std::size_t kTableLine = 127;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

const char *SkipBlanks(const char *p) {
  while (IsBlank(*p))
    ++p;
  return p;
}

// Parses one number at p (a plus sign allowed ahead); the end of it, or null.
template <class T> const char *ParseNumber(const char *p, T &value) {
  p = SkipBlanks(p);
  const char *start = *p == '+' && p[1] != '-' ? p + 1 : p;
  const char *end = start + std::strlen(start);
  auto [next, error] = std::from_chars(start, end, value);
  return error == std::errc() ? next : nullptr;
}

template <class T> int ReadList(const char *text, T *values, int max) {
  int n = 0;
  const char *p = text;
  while (n < max && p) {
    T value{};
    p = ParseNumber(p, value);
    if (p)
      values[n++] = value;
  }
  return n;
}

} // namespace

bool sewer_ReadTableLine(std::FILE *file, std::string &line) {
  if (!file_ReadLine(file, line, kTableLine))
    return false;
  line.resize(std::strcspn(line.c_str(), "\r\n"));
  return true;
}

bool sewer_IsSkippedLine(const std::string &line) {
  return line.empty() || line[0] == '#' || *SkipBlanks(line.c_str()) == '\0';
}

int sewer_ReadNumbers(const char *text, double *values, int max) {
  return ReadList(text, values, max);
}

int sewer_ReadIntegers(const char *text, int *values, int max) {
  return ReadList(text, values, max);
}

int sewer_ReadSizeTable(const char *file, const char *key, int max, double *values, int *count) {
  if (count)
    *count = 0;
  if (!file || !key)
    return 0;
  FilePtr in = file_OpenOnPath(file, "r", 1);
  if (!in)
    return 0;
  std::string line;
  while (sewer_ReadTableLine(in.get(), line)) {
    if (sewer_IsSkippedLine(line))
      continue;
    // The key ends at the first blank, or at the second slash when the line has two.
    const char *text = SkipBlanks(line.c_str());
    const char *first = std::strchr(text, '/');
    const char *second = first ? std::strchr(first + 1, '/') : nullptr;
    const char *end = second ? second : text + std::strcspn(text, " \t");
    const std::size_t length = static_cast<std::size_t>(end - text);
    if (length != std::strlen(key) || strncasecmp(text, key, length) != 0)
      continue;
    double read[10] = {};
    int n = sewer_ReadNumbers(*end ? end + 1 : end, read, 10);
    if (max < n)
      n = max < 0 ? 0 : max;
    for (int k = 0; k < n; ++k)
      values[k] = read[k];
    if (count)
      *count = n;
    return 1;
  }
  return 0;
}
