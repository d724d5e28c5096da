#pragma once
// Label lines, shared by the Trackel readers and writers: the scanner that
// turns "label=value" lines and single characters into tokens, the text of a
// parse-error box, and the formatting of number and text lines.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "tessik.h"

namespace tessik {

// Labels are 0 to 88; a table of decimal counts holds one entry per label.
inline constexpr std::size_t kLabelCount = 89;
using DecimalCounts = std::array<int32_t, kLabelCount>;

struct Token {
  enum Kind { End, Char, Label } kind = End;
  char c = 0;          // a Char token's character ('\0' for a label line with a bad value)
  int label = -1;      // a Label token's label
  double number = 0.0; // a number label's value
  std::string text;    // a text label's value, at most 16 characters
  int line = 1;        // line of the token, 1 for the first
  std::size_t lineStart = 0;
};

// Tokens of a file's text: one per label line that starts a line, one per
// other character but blanks and line ends. A label line whose value cannot
// be taken (a name longer than 15 characters, a number beyond a double) is a
// Char token with c == '\0', which no grammar accepts. Each number value read
// stores the count of its fraction digits in `decimals` (label 39 excepted).
class TESSIK_API LabelScanner {
 public:
  LabelScanner(std::string_view data, DecimalCounts& decimals) : data_(data), decimals_(decimals) {}
  Token Next();

 private:
  Token Make(Token::Kind kind) const;
  bool LineEndAt(std::size_t at) const;
  bool LabelLine(Token& token);
  bool TextValue(Token& token);
  bool NumberValue(Token& token);

  std::string_view data_;
  DecimalCounts& decimals_;
  std::size_t pos_ = 0;
  int line_ = 1;
  std::size_t lineStart_ = 0;
  bool atLineStart_ = true;
};

// "parse error at line N:\n" and the first 255 characters of the line that
// starts at lineStart (none for line 1), the whole cut to 255 characters.
TESSIK_API std::string ParseErrorText(std::string_view data, int line, std::size_t lineStart);

// Appends "label=value" and CR LF, the value with `decimals` fraction digits
// (a negative count gives 6). A value the reader would not take back (not
// finite) appends nothing and answers false.
TESSIK_API bool AppendNumberLine(std::string& out, int label, double value, int32_t decimals);
// Appends "label=text" and CR LF; a text with a character outside 32..126
// appends nothing and answers false.
TESSIK_API bool AppendTextLine(std::string& out, int label, std::string_view text);

// Stores `value` where the caller asked for it, if it asked.
template <class T>
void Put(T* out, std::type_identity_t<T> value) {
  if (out) *out = value;
}

}  // namespace tessik
