#pragma once
// The comma-field files (points, point codes, labels): one element a line,
// ";" lines are comments kept beside the elements. Shared by their parsers.

#include "text_file.h"

#include <string>
#include <string_view>
#include <vector>

namespace qbparsers {

// ParseFile of a comma-field file: reads it in place of `elements` and
// `comments`. `parseLine(text, element)` fills the element from a line that is
// neither blank nor a comment and answers why the line is damaged (empty when
// it is good). Damaged lines are noted and skipped; true when none was.
// `lineEnd`, when given, receives the file's line end (LineEndOf).
template <class E, class ParseLine>
bool LoadCommaLines(const char* path, std::vector<E>& elements, SideComments& comments, QBParseOutcome& outcome,
                    ParseLine parseLine, std::string* lineEnd = nullptr) {
  elements.clear();
  comments.clear();
  std::string data;
  if (!ReadTextFile(path, data, outcome)) return false;
  if (lineEnd) *lineEnd = LineEndOf(data);
  for (const Line& line : SplitLines(data)) {
    const std::string_view t = line.text;
    if (IsBlank(t)) continue;
    if (t.find('\0') != std::string_view::npos) {
      NoteDamage(outcome, path, line.number, "the line holds a zero byte");
      continue;
    }
    if (t.front() == ';') {
      comments.emplace_back(elements.size(), std::string(t.substr(1)));
      continue;
    }
    E e;
    const std::string why = parseLine(t, e);
    if (!why.empty()) {
      NoteDamage(outcome, path, line.number, why);
      continue;
    }
    elements.push_back(e);
  }
  return outcome.damaged == 0;
}

// RenderFile of a comma-field file. `renderLine(element, out)` appends the
// element's line without its end and answers why it cannot be written (empty
// when it can); the first such element fails the whole file, which is then
// left as it was.
// Every line ends in `lineEnd`. A file of LF line ends in which a line's own text ends in CR
// would read back as CR LF, so such a file is written with CR LF throughout.
template <class E, class RenderLine>
bool SaveCommaLines(const char* path, const std::vector<E>& elements, const SideComments& comments,
                    QBParseOutcome& outcome, RenderLine renderLine, std::string_view lineEnd = "\r\n") {
  const char* name = path ? path : "";
  std::string out;
  auto render = [&](std::string_view end) {
    out.clear();
    std::size_t comment = 0;
    for (std::size_t i = 0; i < elements.size(); ++i) {
      WriteSideComments(comments, comment, i, out, end);
      const std::string why = renderLine(elements[i], out);
      if (!why.empty()) {
        NoteRenderFault(outcome, name, i, why);
        return false;
      }
      out += end;
    }
    WriteSideComments(comments, comment, elements.size(), out, end);
    return true;
  };
  if (!render(lineEnd))
    return false;
  if (lineEnd == "\n" && out.find("\r\n") != std::string::npos && !render("\r\n"))
    return false;
  return WriteTextFile(path, out, outcome);
}

}  // namespace qbparsers
