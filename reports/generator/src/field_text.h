#pragma once
// Number and text helpers of the report formatting, independent of the process locale.

#include <string>
#include <string_view>

namespace scrivel {

// The leading numeric part of the text as a double (0 when there is none), read in the
// C locale.
double ReadDouble(std::string_view text);
// "%*.*f" in the C locale: a negative width justifies left, a negative precision is 6.
std::string FormatFixed(double value, int width, int precision);
// "%*s": a negative width justifies left.
std::string PadField(std::string_view text, int width);
// A report line holds 1024 characters: wider fields, longer runs of spaces or more
// decimals than that never print, and a damaged template must not make them cost memory.
inline constexpr long long kLongestField = 1024;
inline int LimitField(long long value) {
  return static_cast<int>(value > kLongestField    ? kLongestField
                          : value < -kLongestField ? -kLongestField
                                                   : value);
}
// `count` spaces (none when not positive, at most a line's worth).
inline std::string Spaces(long long count) {
  return std::string(static_cast<std::size_t>(count > 0 ? LimitField(count) : 0), ' ');
}

// Without leading and trailing blanks (and tabs).
std::string_view TrimBlanks(std::string_view text);
std::string_view TrimTrailing(std::string_view text);

}  // namespace scrivel
