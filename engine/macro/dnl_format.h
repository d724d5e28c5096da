// Checked formats of the sprintf, fprintf and sscanf builtins: literal text, "%%", and
// exactly one conversion with bounded width and precision that suits the value.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dnlfmt {

enum class Kind { Integer, Double, String, Any };

struct Conversion {
  std::string prefix; // literal text before the conversion, "%%" already made '%'
  std::string suffix; // literal text after it
  std::string flags;  // printf flags of "-+ #0"
  int width = -1;
  int precision = -1;
  std::string length; // "", "hh", "h", "l", "ll", "L"
  char conversion = 0;
  std::string scanset; // the set of a "%[...]" conversion, brackets included
};

constexpr int kMaxWidth = 512;

// Parses a printf-style format (scan false) or a scanf-style one (scan true). False when the
// format holds no conversion, more than one, an unknown or unbounded one ('*', %n, %p),
// a width or precision above kMaxWidth, or one that does not suit the kind.
bool Parse(std::string_view format, bool scan, Kind kind, Conversion &out);

// The single conversion rebuilt as a C format ("%-08.3f"), for a value passed as long
// (integers), double or const char *.
std::string PrintSpec(const Conversion &c);
// The whole format rebuilt for sscanf, the literal text escaped, assigning to a long,
// double or char buffer of `bufferSize` bytes (string widths are bounded by it).
std::string ScanSpec(const Conversion &c, size_t bufferSize);

} // namespace dnlfmt
