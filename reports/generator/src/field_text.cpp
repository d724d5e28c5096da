/*
 * Turns report text into numbers and numbers back into padded text with from_chars and to_chars,
 * so the process locale cannot change the decimal point. FormatFixed hands its digits to PadField,
 * and both bring widths and decimals into the LimitField range before they allocate. The functions
 * share no state. The two trimming functions return views into the caller's text, which must
 * outlive them.
 */
#include "field_text.h"

#include <charconv>
#include <limits>
#include <vector>

namespace scrivel {

double ReadDouble(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' ||
                             text[i] == '\r' || text[i] == '\v' || text[i] == '\f'))
    ++i;
  text.remove_prefix(i);
  if (!text.empty() && text.front() == '+') {
    // from_chars takes no leading plus, so it is dropped here; a second sign must then be refused,
    // or "+-5" would read as -5.
    text.remove_prefix(1);
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) return 0.0;
  }
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (end == text.data()) return 0.0;
  if (error == std::errc::result_out_of_range) {
    // Too large or too small: what strtod gives, without the locale's decimal point.
    value = text.front() == '-' ? -std::numeric_limits<double>::infinity()
                                : std::numeric_limits<double>::infinity();
    const std::size_t e = text.find_first_of("eE");
    if (e != std::string_view::npos && e + 1 < text.size() && text[e + 1] == '-') value = 0.0;
  }
  return value;
}

std::string PadField(std::string_view text, int width) {
  width = LimitField(width);
  const bool left = width < 0;
  const std::size_t w =
      left ? static_cast<std::size_t>(-static_cast<long>(width)) : static_cast<std::size_t>(width);
  std::string out(text);
  // Text as wide as the field or wider stays whole: "12.5" gets four spaces in front at width 8,
  // four behind at -8 and none at 3.
  if (out.size() < w) {
    if (left)
      out.append(w - out.size(), ' ');
    else
      out.insert(0, w - out.size(), ' ');
  }
  return out;
}

std::string FormatFixed(double value, int width, int precision) {
  if (precision < 0) precision = 6;
  precision = LimitField(precision);
  // A fixed form of the largest double has 309 digits before the point.
  std::vector<char> buffer(static_cast<std::size_t>(precision) + 330);
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                          std::chars_format::fixed, precision);
  std::string text = error == std::errc() ? std::string(buffer.data(), end) : std::string();
  return PadField(text, width);
}

std::string_view TrimBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  // A character other than a blank was found above, so this second search cannot fail: "  12.5 "
  // gives 2 and 5, hence four characters.
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string_view TrimTrailing(std::string_view text) {
  const std::size_t last = text.find_last_not_of(" \t");
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

}  // namespace scrivel
