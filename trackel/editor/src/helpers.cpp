// Helpers shared by the editor's pages.

#include "helpers.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace trackel3d {

namespace {

// Wider than tk3d_Trim, which removes spaces alone: a leading tab survives trimming but is skipped
// when a number is read.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Where the leading number of `text` starts and its value; false without one.
bool ReadNumber(std::string_view text, double& value, std::size_t& end) {
  std::size_t at = 0;
  while (at < text.size() && IsBlank(text[at])) ++at;
  // The sign is taken by hand because std::from_chars refuses a leading '+'. What follows must be
  // a digit or a point, so "--5" is no number.
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  }
  // Only decimal digits and a point start a number: no "inf", "nan" or hexadecimal.
  if (at >= text.size() || !(std::isdigit(static_cast<unsigned char>(text[at])) || text[at] == '.')) return false;
  double parsed = 0.0;
  const auto [ptr, error] =
      std::from_chars(text.data() + at, text.data() + text.size(), parsed, std::chars_format::general);
  // A lone "." passes the test above and fails here, as does a number too large for a double, such
  // as "1e999". Text after the number is no error: "12abc" gives 12.
  if (error != std::errc() || !std::isfinite(parsed)) return false;
  value = negative ? -parsed : parsed;
  // Counted from the start of the text, blanks and sign included: " -2.5m" gives 5.
  end = static_cast<std::size_t>(ptr - text.data());
  return true;
}

}  // namespace

double LeadingNumber(std::string_view text) {
  double value = 0.0;
  std::size_t end = 0;
  return ReadNumber(text, value, end) ? value : 0.0;
}

int LeadingInt(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && IsBlank(text[at])) ++at;
  // std::from_chars reads a '-' itself but not a '+'. It stops at the first character that is not
  // a digit, so "3.7" gives 3; a value too large for an int gives 0.
  if (at < text.size() && text[at] == '+') ++at;
  int value = 0;
  const auto [ptr, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
  (void)ptr;
  return error == std::errc() ? value : 0;
}

std::string FormatFixed(double value, int decimals) {
  if (decimals < 0) decimals = 6;
  // Keeps the result within the buffer: the largest double has 309 digits, which with a sign, a
  // point and 40 decimals makes 351 characters.
  if (decimals > 40) decimals = 40;
  char buffer[400];
  const auto [ptr, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (error != std::errc()) return {};
  return std::string(buffer, ptr);
}

int tk3d_Trim(std::string& text) {
  const std::size_t last = text.find_last_not_of(' ');
  if (last == std::string::npos) {
    text.clear();
    return 0;
  }
  text.erase(last + 1);
  text.erase(0, text.find_first_not_of(' '));
  return static_cast<int>(text.size());
}

// "2%" and "1:50" both give 0.02, and "3:1" gives 3. The percent sign is looked for first and wins
// over a ratio. A ratio with nothing after the separator reads as 0 there and is unset.
double tk3d_ParseSlope(std::string_view text) {
  if (text.find('%') != std::string_view::npos) return LeadingNumber(text) * 0.01;
  const std::size_t split = text.find_first_of(":/");
  if (split != std::string_view::npos) {
    const double before = LeadingNumber(text.substr(0, split));
    const double after = LeadingNumber(text.substr(split + 1));
    if (std::fabs(after) < 0.0002) return kUnset;
    return before / after;
  }
  return LeadingNumber(text);
}

std::string tk3d_FormatSlope(double value, int decimals, bool plain) {
  if (plain) return FormatFixed(value, decimals);
  // Also keeps zero away from the division below. With two decimals 0.02 gives "2.00%", 0.25 gives
  // "1:4.00" and 3 gives "3.00:1"; -2 gives "1:-0.50", which tk3d_ParseSlope reads back as -2.
  if (std::fabs(value) < 0.1) return FormatFixed(value * 100.0, decimals) + "%";
  if (value >= 1.0) return FormatFixed(value, decimals) + ":1";
  return "1:" + FormatFixed(1.0 / value, decimals);
}

double tk3d_Distance(double x1, double y1, double x2, double y2) { return std::hypot(x2 - x1, y2 - y1); }

int tk3d_Direction(double x1, double y1, double x2, double y2, double* angle) {
  if (tk3d_Distance(x1, y1, x2, y2) < 0.02) return 0;
  if (angle) *angle = std::atan2(y2 - y1, x2 - x1);
  return 1;
}

double tk3d_ArcLength(double x1, double y1, double x2, double y2, double radius, double* length) {
  const double chord = tk3d_Distance(x1, y1, x2, y2);
  // The 9.99e29 is positive and so not kUnset: IsUnset does not recognise it. The negated range
  // test also turns away a chord that is not a number.
  if (radius == 0.0 || !(chord > 0.02 && chord < std::fabs(2.0 * radius))) return 9.99e29;
  const double arc = std::fabs(2.0 * radius * std::asin(chord * 0.5 / radius));
  if (length) *length = arc;
  return arc;
}

bool tk3d_IsEditChar(int character) {
  // std::isalnum is undefined for values outside the unsigned char range, apart from EOF.
  if (character < 0 || character > 255) return false;
  return std::isalnum(character) || character == '+' || character == '-' || character == '*' || character == '.';
}

CellColours tk3d_CellColours(unsigned flags, int row, int column, int currentRow, int currentColumn) {
  CellColours colours;
  // Selection is tested first, so a current cell in a selected row also gets the highlight
  // background.
  if (flags & 0x40) {
    colours.text = SysColour::HighlightText;
    colours.background = SysColour::Highlight;
    colours.highlighted = true;
  } else if (row == currentRow && column == currentColumn) {
    colours.text = SysColour::HighlightText;
    colours.highlighted = true;
  }
  return colours;
}

std::string tk3d_Trimmed(std::string_view text) {
  std::string s(text);
  tk3d_Trim(s);
  return s;
}

bool tk3d_SameText(std::string_view a, std::string_view b) {
  const std::string x = tk3d_Trimmed(a), y = tk3d_Trimmed(b);
  if (x.size() != y.size()) return false;
  for (std::size_t i = 0; i < x.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(x[i])) != std::tolower(static_cast<unsigned char>(y[i]))) return false;
  return true;
}

// The field needs room for 17 bytes, the terminator included. Longer text is cut without notice,
// and bytes after the terminator keep their old content. The text must not overlap the field, as
// std::memcpy requires.
void tk3d_CopyText(char* field, std::string_view text) {
  const std::size_t n = std::min<std::size_t>(text.size(), 16);
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

}  // namespace trackel3d
