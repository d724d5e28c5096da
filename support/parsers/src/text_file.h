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
};

// Lines of `data`; a trailing CR before each LF is dropped; a last line without
// LF counts when it is not empty.
std::vector<Line> SplitLines(std::string_view data);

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

}  // namespace qbparsers

namespace qbparsers {

// The comma fields after a leading number: `rest` is empty or starts with ",";
// at most `maxFields` fields, the last one taking the rest of the line.
// False when `rest` does not start with a comma.
bool SplitFields(std::string_view rest, std::size_t maxFields, std::vector<std::string_view>& fields);

// Takes the layout of a file's text: its line end (LF alone when it has LFs
// and none follows a CR, else CR LF), whether it ends with a line end; no side
// lines yet.
void ReadLayout(std::string_view data, CQBTextLayout& layout);

// The file text of `count` elements in the layout: the side lines before each
// element and after the last, every line ended as the layout says.
// `renderElement(i, out)` appends element i without its line end and answers
// false when it cannot be written. A file of LF line ends in which a line's
// own text ends in CR would read back as CR LF, so such a file is written
// with CR LF throughout.
template <class RenderElement>
bool RenderLines(const CQBTextLayout& layout, std::size_t count, std::string& out, RenderElement renderElement) {
  const auto& side = layout.GetSideLines();
  auto render = [&](std::string_view end) {
    out.clear();
    std::size_t next = 0;
    const auto sideUpTo = [&](std::size_t upTo) {
      for (; next < side.size() && side[next].first <= upTo; ++next) {
        out += side[next].second;
        out += end;
      }
    };
    for (std::size_t i = 0; i < count; ++i) {
      sideUpTo(i);
      if (!renderElement(i, out)) return false;
      out += end;
    }
    sideUpTo(count);
    if (!layout.GetFinalLineEnd() && out.size() >= end.size()) out.resize(out.size() - end.size());
    return true;
  };
  if (!render(layout.GetLineEnd())) return false;
  if (layout.GetLineEnd() == "\n" && out.find("\r\n") != std::string::npos) return render("\r\n");
  return true;
}

}  // namespace qbparsers
