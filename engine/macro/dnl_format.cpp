// Checked formats of the formatting builtins.
#include "macro/dnl_format.h"

#include <cstring>

namespace dnlfmt {

namespace {

// Takes a format text apart and rebuilds it, so that a caller passes on a format made here and not
// the text it was given. Parse splits the text into prefix, one conversion and suffix, and Suits
// checks the letter and length against the kind of value. PrintSpec rebuilds the conversion alone
// and leaves prefix and suffix to the caller, while ScanSpec rebuilds the whole format. Both
// expect a Conversion that Parse accepted, and both replace the written length with their own.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Fails at the first digit that takes the value above kMaxWidth, so the int cannot overflow.
// Without digits it succeeds with 0.
bool ReadNumber(std::string_view f, size_t &i, int &value) {
  value = 0;
  while (i < f.size() && IsDigit(f[i])) {
    value = value * 10 + (f[i] - '0');
    if (value > kMaxWidth)
      return false;
    ++i;
  }
  return true;
}

bool Suits(const Conversion &c, bool scan, Kind kind) {
  const std::string &l = c.length;
  switch (c.conversion) {
  case 'd':
  case 'i':
  case 'u':
  case 'o':
  case 'x':
  case 'X':
    return (kind == Kind::Integer || kind == Kind::Any) &&
           (l.empty() || l == "h" || l == "hh" || l == "l" || l == "ll");
  case 'c':
    // Scanning %c fills a char buffer, printing it takes a character code, so the kinds differ.
    if (scan)
      return (kind == Kind::String || kind == Kind::Any) && l.empty();
    return (kind == Kind::Integer || kind == Kind::Any) && l.empty();
  case 'e':
  case 'E':
  case 'f':
  case 'F':
  case 'g':
  case 'G':
  case 'a':
  case 'A':
    return (kind == Kind::Double || kind == Kind::Any) && (l.empty() || l == "l" || l == "L");
  case 's':
    return (kind == Kind::String || kind == Kind::Any) && l.empty();
  case '[':
    return scan && (kind == Kind::String || kind == Kind::Any) && l.empty();
  default:
    return false; // n, p, unknown letters
  }
}

void AppendScanLiteral(std::string &out, const std::string &text) {
  for (char ch : text) {
    if (ch == '%')
      out += "%%";
    else
      out += ch;
  }
}

} // namespace

bool Parse(std::string_view f, bool scan, Kind kind, Conversion &out) {
  out = Conversion{};
  bool found = false;
  // Literal text goes to the prefix until the conversion is accepted, then to the suffix.
  std::string *literal = &out.prefix;
  size_t i = 0;
  while (i < f.size()) {
    char ch = f[i];
    if (ch == '\0')
      break; // the C text ends here
    if (ch != '%') {
      *literal += ch;
      ++i;
      continue;
    }
    if (i + 1 < f.size() && f[i + 1] == '%') {
      *literal += '%';
      i += 2;
      continue;
    }
    if (found)
      return false;
    found = true;
    ++i;
    if (!scan) {
      // strchr also finds the terminating zero of its set, so a zero byte in the format needs its
      // own test.
      while (i < f.size() && std::strchr("-+ #0", f[i]) && f[i] != '\0') {
        if (out.flags.find(f[i]) != std::string::npos)
          return false;
        out.flags += f[i++];
      }
    }
    if (i < f.size() && IsDigit(f[i])) {
      if (!ReadNumber(f, i, out.width))
        return false;
    }
    if (!scan && i < f.size() && f[i] == '.') {
      ++i;
      // A point without digits means precision 0: "%.f" is rebuilt as "%.0f".
      if (!ReadNumber(f, i, out.precision))
        return false;
    }
    if (i < f.size() && (f[i] == 'h' || f[i] == 'l' || f[i] == 'L')) {
      out.length += f[i++];
      if (i < f.size() && (f[i] == 'h' || f[i] == 'l') && f[i] == out.length[0])
        out.length += f[i++];
    }
    if (i >= f.size())
      return false;
    // A '*' is not read as a width, so it lands here as the conversion letter and Suits refuses
    // it.
    out.conversion = f[i++];
    if (out.conversion == '[') {
      if (!scan)
        return false;
      out.scanset = "[";
      if (i < f.size() && f[i] == '^')
        out.scanset += f[i++];
      // A ']' directly after "[" or "[^" belongs to the set, as in C: "%[]a]" gives "[]a]".
      if (i < f.size() && f[i] == ']')
        out.scanset += f[i++];
      while (i < f.size() && f[i] != ']' && f[i] != '\0')
        out.scanset += f[i++];
      if (i >= f.size() || f[i] != ']')
        return false;
      out.scanset += f[i++];
    }
    if (!Suits(out, scan, kind))
      return false;
    literal = &out.suffix;
  }
  return found;
}

std::string PrintSpec(const Conversion &c) {
  std::string spec = "%" + c.flags;
  if (c.width >= 0)
    spec += std::to_string(c.width);
  if (c.precision >= 0)
    spec += "." + std::to_string(c.precision);
  // Integers are passed as long, so "%hhd" becomes "%ld".
  if (std::strchr("diuoxX", c.conversion))
    spec += "l";
  spec += c.conversion;
  return spec;
}

std::string ScanSpec(const Conversion &c, size_t bufferSize) {
  std::string spec;
  AppendScanLiteral(spec, c.prefix);
  spec += '%';
  bool text = c.conversion == 's' || c.conversion == '[' || c.conversion == 'c';
  int width = c.width;
  if (text) {
    // One byte stays free for the terminating zero: with a buffer of 256, both "%s" and "%300s"
    // become "%255s". A plain %c keeps no width and reads one character.
    int bound = static_cast<int>(bufferSize) - 1;
    if (width < 0 && c.conversion != 'c')
      width = bound;
    if (width > bound)
      width = bound;
  }
  if (width >= 0)
    spec += std::to_string(width);
  if (text) {
    spec += c.conversion == '[' ? c.scanset : std::string(1, c.conversion);
  } else if (std::strchr("diuoxX", c.conversion)) {
    spec += 'l';
    spec += c.conversion;
  } else {
    // Without the 'l', scanf would store a float and not a double.
    spec += 'l';
    spec += c.conversion;
  }
  AppendScanLiteral(spec, c.suffix);
  return spec;
}

} // namespace dnlfmt
