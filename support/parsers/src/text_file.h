#pragma once
// Reading and writing the instruments' line files: bytes in the Windows-1252
// code page, lines ended by CR LF (LF alone accepted on reading).

#include <qbparsers/parser.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qbparsers {

struct Line {
  int number;  // 1-based
  std::string_view text;  // without its line end
  std::string_view end;   // "\r\n", "\n", or empty for a last line without one
};

// Lines of `data`; a trailing CR before each LF is dropped; a last line without
// LF counts when it is not empty.
std::vector<Line> SplitLines(std::string_view data);

inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// `data` past a leading UTF-8 byte-order mark.
std::string_view SkipByteOrderMark(std::string_view data);

// True for a line of blanks and tabs only (or nothing).
bool IsBlank(std::string_view text);

// Reads the whole file; on failure fills `outcome` and answers false.
bool ReadTextFile(const char* path, std::string& out, QBParseOutcome& outcome);

// Replaces the file: written beside it, flushed, renamed over it, folder flushed.
bool WriteTextFile(const char* path, std::string_view data, QBParseOutcome& outcome);

// Notes a damaged line; the first one gives the error text.
void NoteDamage(QBParseOutcome& outcome, const char* path, int line, const std::string& why);

// A render failure for element `index`.
void NoteRenderFault(QBParseOutcome& outcome, const char* path, std::size_t index, const std::string& why);

// Length of a zero-ended field; N when the field holds no terminator.
template <std::size_t N>
std::size_t FieldLength(const char (&field)[N]) {
  std::size_t n = 0;
  while (n < N && field[n] != '\0') ++n;
  return n;
}

// Checks a text field for writing: terminated and without LF (a CR reads back as written).
template <std::size_t N>
bool CheckField(const char (&field)[N], std::string& why, const char* name) {
  const std::size_t n = FieldLength(field);
  if (n == N) {
    why = std::string(name) + " is not terminated";
    return false;
  }
  if (std::string_view(field, n).find('\n') != std::string_view::npos) {
    why = std::string(name) + " holds a line break";
    return false;
  }
  return true;
}

template <std::size_t N>
std::string_view FieldText(const char (&field)[N]) {
  return std::string_view(field, FieldLength(field));
}

// Element `index` of `elements`; an empty element outside the range.
template <class E>
E ElementAt(const std::vector<E>& elements, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= elements.size()) return E();
  return elements[static_cast<std::size_t>(index)];
}

// The value of a number text, when the whole text (blanks and tabs aside) is a finite number.
bool ReadNumber(std::string_view text, double& value);

// Parses an unsigned label or number of 1 to 9 digits at the start of `text`;
// answers the count of digits used (0 when there are none or too many).
std::size_t ParseNumber(std::string_view text, int& value);

// `number` in digits; as `form` starts with it while that is the same number
// (leading zeros as written).
std::string NumberAsWritten(int number, std::string_view form);

}  // namespace qbparsers

namespace qbparsers {

// The comma fields after a leading number: `rest` is empty or starts with ",";
// at most `maxFields` fields, the last one taking the rest of the line.
// False when `rest` does not start with a comma.
bool SplitFields(std::string_view rest, std::size_t maxFields, std::vector<std::string_view>& fields);

// Takes the layout of a file's text: the line end most of its lines have
// (CR LF on a tie), whether it ends with a line end, whether it starts with a
// byte-order mark; no side lines or element forms yet.
void ReadLayout(std::string_view data, CQBTextLayout& layout);

// The end to write after a line of `text` whose own end is `end` (empty: the
// layout's): a text ending in CR gets CR LF, or it would read back without it.
inline std::string_view LineEndFor(const CQBTextLayout& layout, std::string_view text, std::string_view end) {
  if (end.empty()) end = layout.GetLineEnd();
  if (end == "\n" && !text.empty() && text.back() == '\r') return "\r\n";
  return end;
}

// The file text of `count` elements in the layout: the byte-order mark when
// the file had one, the side lines before each element and after the last,
// every line with its own end (a line without one, the layout's).
// `renderElement(i, out)` appends element i without its line end and answers
// false when it cannot be written; the element's end is that of its form.
template <class RenderElement>
bool RenderLines(const CQBTextLayout& layout, std::size_t count, std::string& out, RenderElement renderElement) {
  const auto& side = layout.GetSideLines();
  out.clear();
  if (layout.GetByteOrderMark()) out += kByteOrderMark;
  std::size_t next = 0;
  std::size_t lastEnd = 0;  // size of the last line end written
  const auto endLine = [&](std::size_t start, std::string_view end) {
    const std::string_view written = LineEndFor(layout, std::string_view(out).substr(start), end);
    out += written;
    lastEnd = written.size();
  };
  const auto sideUpTo = [&](std::size_t upTo) {
    for (; next < side.size() && side[next].first <= upTo; ++next) {
      const std::size_t start = out.size();
      out += side[next].second;
      endLine(start, layout.GetSideLineEnd(next));
    }
  };
  for (std::size_t i = 0; i < count; ++i) {
    sideUpTo(i);
    const std::size_t start = out.size();
    if (!renderElement(i, out)) return false;
    endLine(start, layout.GetElementForm(i).end);
  }
  sideUpTo(count);
  // A last line without a line end reads back as it stands, a CR at its end included.
  if (!layout.GetFinalLineEnd()) out.resize(out.size() - lastEnd);
  // A first line that itself starts with the mark's bytes would lose them to the next read.
  if (!layout.GetByteOrderMark() && out.starts_with(kByteOrderMark)) out.insert(0, kByteOrderMark);
  return true;
}

}  // namespace qbparsers
