/*
 * Holds the text handling shared by the line-based parsers: whole-file reading and writing, line
 * and field splitting, number parsing and error notes. Splitting yields views into the caller's
 * text, not copies, so that text must outlive the results. ReadLayout records line ends and
 * byte-order mark so that a file can be written back in the form it was read. Failures go into a
 * QBParseOutcome supplied by the caller.
 */
#include "text_file.h"

#include <platform/files.h>

#include <cmath>
#include <cstdlib>

namespace qbparsers {

std::vector<Line> SplitLines(std::string_view data) {
  std::vector<Line> lines;
  int number = 0;
  std::size_t start = 0;
  while (start < data.size()) {
    ++number;
    std::size_t end = data.find('\n', start);
    const bool hasEnd = end != std::string_view::npos;
    if (!hasEnd) end = data.size();
    std::string_view text = data.substr(start, end - start);
    std::string_view lineEnd;
    if (hasEnd) lineEnd = data.substr(end, 1);
    if (hasEnd && !text.empty() && text.back() == '\r') {
      text.remove_suffix(1);
      lineEnd = data.substr(end - 1, 2);
    }
    lines.push_back(Line{number, text, lineEnd});
    start = hasEnd ? end + 1 : end;
  }
  return lines;
}

std::string_view SkipByteOrderMark(std::string_view data) {
  if (data.substr(0, kByteOrderMark.size()) == kByteOrderMark) data.remove_prefix(kByteOrderMark.size());
  return data;
}

bool IsBlank(std::string_view text) { return text.find_first_not_of(" \t") == std::string_view::npos; }

bool ReadTextFile(const char* path, std::string& out, QBParseOutcome& outcome) {
  out.clear();
  if (!path || !*path) {
    outcome.text = "no file name given";
    return false;
  }
  std::string error;
  if (platform::ReadWholeFile(path, out, &error) == platform::ReadResult::Ok) return true;
  outcome.line = 0;
  outcome.text = error;
  return false;
}

bool WriteTextFile(const char* path, std::string_view data, QBParseOutcome& outcome) {
  if (!path || !*path) {
    outcome.text = "no file name given";
    return false;
  }
  std::string error;
  if (platform::ReplaceFile(path, data, &error)) return true;
  outcome.line = 0;
  outcome.text = error;
  return false;
}

void NoteDamage(QBParseOutcome& outcome, const char* path, int line, const std::string& why) {
  // Every damaged line is counted, but only the first sets the line number and text.
  if (outcome.damaged++ == 0) {
    outcome.line = line;
    outcome.text = std::string(path) + ", line " + std::to_string(line) + ": " + why;
  }
}

void NoteRenderFault(QBParseOutcome& outcome, const char* path, std::size_t index, const std::string& why) {
  outcome.line = 0;
  outcome.text = std::string("cannot write ") + path + ": element " + std::to_string(index + 1) + ": " + why;
}

std::size_t ParseNumber(std::string_view text, int& value) {
  std::size_t n = 0;
  int v = 0;
  while (n < text.size() && text[n] >= '0' && text[n] <= '9') {
    // A tenth digit refuses the whole number and leaves `value` untouched; up to 999999999 the sum
    // fits a 32-bit int.
    if (n == 9) return 0;
    v = v * 10 + (text[n] - '0');
    ++n;
  }
  if (n == 0) return 0;
  value = v;
  return n;
}

std::string NumberAsWritten(int number, std::string_view form) {
  int formNumber = -1;
  const std::size_t digits = ParseNumber(form, formNumber);
  // With the form "007,PT", number 7 is written "007", while a number changed to 8 is written "8".
  return digits > 0 && formNumber == number ? std::string(form.substr(0, digits)) : std::to_string(number);
}

}  // namespace qbparsers

namespace qbparsers {

// With maxFields 2, ",a,b,c" gives "a" and "b,c". An empty rest gives no fields, while "," gives
// one empty field.
bool SplitFields(std::string_view rest, std::size_t maxFields, std::vector<std::string_view>& fields) {
  fields.clear();
  if (rest.empty()) return true;
  if (rest.front() != ',') return false;
  rest.remove_prefix(1);
  while (fields.size() + 1 < maxFields) {
    const std::size_t comma = rest.find(',');
    if (comma == std::string_view::npos) break;
    fields.push_back(rest.substr(0, comma));
    rest.remove_prefix(comma + 1);
  }
  fields.push_back(rest);
  return true;
}

void ReadLayout(std::string_view data, CQBTextLayout& layout) {
  std::size_t crLf = 0;
  std::size_t lf = 0;
  for (std::size_t at = 0; (at = data.find('\n', at)) != std::string_view::npos; ++at) {
    // The conditional picks which counter to increment; an LF counts as CR LF when a CR stands
    // right before it.
    ++(at > 0 && data[at - 1] == '\r' ? crLf : lf);
  }
  layout.SetLineEnd(lf > crLf ? "\n" : "\r\n");
  // Empty text counts as ending with a line end, so elements added later get one after the last
  // line.
  layout.SetFinalLineEnd(data.empty() || data.back() == '\n');
  layout.SetByteOrderMark(data.substr(0, kByteOrderMark.size()) == kByteOrderMark);
  layout.ClearSideLines();
  layout.ClearElementForms();
}

bool ReadNumber(std::string_view text, double& value) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return false;
  const auto last = text.find_last_not_of(" \t");
  const std::string t(text.substr(first, last - first + 1));
  // strtod would also take "inf", "nan" and hexadecimal such as "0x10"; this filter bars them.
  if (t.find_first_not_of("0123456789+-.eE") != std::string::npos) return false;
  char* end = nullptr;
  value = std::strtod(t.c_str(), &end);
  // Refuses left-over characters, as in "1-2", and overflow, as in "1e999". `value` has been
  // overwritten by then, so callers must not use it after false.
  return end == t.c_str() + t.size() && std::isfinite(value);
}

}  // namespace qbparsers
