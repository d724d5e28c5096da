// The scanner of label lines and the formatting of the lines the writers put.

#include "tessik/label_lines.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <system_error>

#include "text.h"

namespace tessik {
namespace {

bool IsTextLabel(int label) { return label == 0 || label == 4 || label == 15 || label == 86 || label == 88; }

bool IsNumberLabel(int label) {
  switch (label) {
    case 37: case 38: case 39: case 44: case 64: case 80:
    case 81: case 82: case 83: case 84: case 85: case 87: return true;
    default: return false;
  }
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsPrintable(char c) { return c >= 32 && c <= 126; }

void AppendLabel(std::string& out, int label) {
  out += std::to_string(label);
  out += '=';
}

}  // namespace

Token LabelScanner::Next() {
  for (;;) {
    if (pos_ >= data_.size()) return Make(Token::End);
    const char c = data_[pos_];
    if (c == '\n') {
      ++pos_;
      ++line_;
      lineStart_ = pos_;
      atLineStart_ = true;
      continue;
    }
    if (LineEndAt(pos_)) {  // the CR of a CR LF
      ++pos_;
      continue;
    }
    if (atLineStart_) {
      atLineStart_ = false;
      Token token;
      if (LabelLine(token)) return token;
    }
    if (c == ' ') {
      ++pos_;
      continue;
    }
    ++pos_;
    Token token = Make(Token::Char);
    token.c = c;
    return token;
  }
}

Token LabelScanner::Make(Token::Kind kind) const {
  Token token;
  token.kind = kind;
  token.line = line_;
  token.lineStart = lineStart_;
  return token;
}

// A line feed, or a carriage return right before one.
bool LabelScanner::LineEndAt(std::size_t at) const {
  return data_[at] == '\n' || (data_[at] == '\r' && at + 1 < data_.size() && data_[at + 1] == '\n');
}

// A label line starting at the current position: the label, "=" and the value.
bool LabelScanner::LabelLine(Token& token) {
  std::size_t p = pos_;
  while (p < data_.size() && IsDigit(data_[p])) ++p;
  if (p == pos_ || p >= data_.size() || data_[p] != '=') return false;
  const std::string_view digits = data_.substr(pos_, p - pos_);
  if (digits.size() > 2 || (digits.size() == 2 && digits[0] == '0')) return false;
  const int label = digits.size() == 1 ? digits[0] - '0' : (digits[0] - '0') * 10 + (digits[1] - '0');
  if (!IsTextLabel(label) && !IsNumberLabel(label)) return false;
  pos_ = p + 1;
  token = Make(Token::Label);
  token.label = label;
  const bool good = IsTextLabel(label) ? TextValue(token) : NumberValue(token);
  if (!good) {  // handed to the parser as a stray character
    token.kind = Token::Char;
    token.c = '\0';
  }
  return true;
}

// Printable characters up to the end of the line; any other character ends
// the text and is left for the parser.
bool LabelScanner::TextValue(Token& token) {
  const std::size_t start = pos_;
  while (pos_ < data_.size() && !LineEndAt(pos_) && IsPrintable(data_[pos_])) ++pos_;
  const std::string_view text = data_.substr(start, pos_ - start);
  if (token.label == 15 && text.size() > 15) return false;
  token.text.assign(text.substr(0, kTextChars));
  return true;
}

// [-] digits (-[1-9]digits)* [.digits]. A minus group ends the value, the
// fraction after it included; the decimals count the fraction's digits.
bool LabelScanner::NumberValue(Token& token) {
  const std::size_t start = pos_;
  std::size_t p = pos_;
  const auto digitsFrom = [&](std::size_t at) {
    while (at < data_.size() && IsDigit(data_[at])) ++at;
    return at;
  };
  if (p < data_.size() && data_[p] == '-') ++p;
  p = digitsFrom(p);
  std::size_t valueEnd = p;
  bool grouped = false;
  while (p + 1 < data_.size() && data_[p] == '-' && data_[p + 1] >= '1' && data_[p + 1] <= '9') {
    p = digitsFrom(p + 2);
    grouped = true;
  }
  std::size_t decimals = 0;
  if (p + 1 < data_.size() && data_[p] == '.' && IsDigit(data_[p + 1])) {
    const std::size_t end = digitsFrom(p + 1);
    decimals = end - (p + 1);
    p = end;
    if (!grouped) valueEnd = p;
  }
  pos_ = p;
  if (token.label != 39) decimals_[token.label] = decimals > INT32_MAX ? INT32_MAX : static_cast<int32_t>(decimals);

  const std::string_view text = data_.substr(start, valueEnd - start);
  bool anyDigit = false;
  bool integerZero = true;
  bool fraction = false;
  for (const char c : text) {
    if (c == '.') fraction = true;
    if (!IsDigit(c)) continue;
    anyDigit = true;
    if (!fraction && c != '0') integerZero = false;
  }
  token.number = 0.0;
  if (!anyDigit) return true;  // empty, or a lone minus sign
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  if (error == std::errc::result_out_of_range) {
    if (!integerZero) return false;  // beyond the range of a double
    value = text[0] == '-' ? -0.0 : 0.0;
  } else if (error != std::errc() || end != text.data() + text.size()) {
    return false;
  }
  token.number = value;
  return true;
}

std::string ParseErrorText(std::string_view data, int line, std::size_t lineStart) {
  std::string text = "parse error at line " + std::to_string(line) + ":\n";
  if (line > 1 && lineStart <= data.size()) {
    std::string_view rest = data.substr(lineStart);
    rest = rest.substr(0, rest.find('\n'));
    if (!rest.empty() && rest.back() == '\r') rest.remove_suffix(1);
    text.append(rest.substr(0, 255));
  }
  if (text.size() > 255) text.resize(255);
  return text;
}

bool AppendNumberLine(std::string& out, int label, double value, int32_t decimals) {
  if (!std::isfinite(value)) return false;
  if (decimals < 0) decimals = 6;  // as printf does for a negative precision
  std::string buffer(static_cast<std::size_t>(decimals) + 330, '\0');
  const auto [end, error] =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, decimals);
  if (error != std::errc()) return false;
  AppendLabel(out, label);
  out.append(buffer.data(), end);
  out += "\r\n";
  return true;
}

bool AppendTextLine(std::string& out, int label, std::string_view text) {
  for (const char c : text) {
    if (!IsPrintable(c)) return false;
  }
  AppendLabel(out, label);
  out.append(text);
  out += "\r\n";
  return true;
}

}  // namespace tessik
