#pragma once
// Numbers in the C locale, whatever LC_NUMERIC the program took from its environment.

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <locale.h>

namespace obrin {

inline locale_t CLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

// atof: leading blanks, then as much of a number as there is; 0 for none.
inline double CAtof(const std::string& text) {
  return strtod_l(text.c_str(), nullptr, CLocale());
}

// The whole text (blanks around it aside) as a number; false when it is not one.
inline bool CParseNumber(const std::string& text, double& value) {
  const char* begin = text.c_str();
  char* end = nullptr;
  const double v = strtod_l(begin, &end, CLocale());
  if (end == begin) return false;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end) return false;
  value = v;
  return true;
}

// printf of one double.
inline std::string CFormat(const char* format, double value) {
  const locale_t previous = uselocale(CLocale());
  char buffer[512];
  const int n = std::snprintf(buffer, sizeof buffer, format, value);
  uselocale(previous);
  if (n < 0) return {};
  return std::string(buffer, static_cast<std::size_t>(n) < sizeof buffer ? n : sizeof buffer - 1);
}

// "%.*lf" of one double.
inline std::string CFormatFixed(int decimals, double value) {
  const locale_t previous = uselocale(CLocale());
  char buffer[512];
  const int n = std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  uselocale(previous);
  if (n < 0) return {};
  return std::string(buffer, static_cast<std::size_t>(n) < sizeof buffer ? n : sizeof buffer - 1);
}

}  // namespace obrin
