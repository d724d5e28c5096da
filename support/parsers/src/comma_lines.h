#pragma once
// The comma-field files (points, point codes, labels): one element a line,
// ";" lines are comments kept beside the elements. Shared by their parsers.

#include "text_file.h"

#include <string>
#include <string_view>
#include <vector>

namespace qbparsers {

// ParseFile of a comma-field file: reads it in place of `elements` and takes
// its layout; blank and ";" lines are side lines of the layout.
// `parseLine(text, element)` fills the element from any other line and
// answers why the line is damaged (empty when it is good). Damaged lines are
// noted and skipped; true when none was.
template <class E, class ParseLine>
bool LoadCommaLines(const char* path, std::vector<E>& elements, CQBTextLayout& layout, QBParseOutcome& outcome,
                    ParseLine parseLine) {
  elements.clear();
  ReadLayout({}, layout);
  std::string data;
  if (!ReadTextFile(path, data, outcome)) return false;
  ReadLayout(data, layout);
  for (const Line& line : SplitLines(SkipByteOrderMark(data))) {
    const std::string_view t = line.text;
    if (t.find('\0') != std::string_view::npos) {
      NoteDamage(outcome, path, line.number, "the line holds a zero byte");
      continue;
    }
    if (IsBlank(t) || t.front() == ';') {
      layout.AddSideLine(elements.size(), std::string(t), std::string(line.end));
      continue;
    }
    E e;
    const std::string why = parseLine(t, e);
    if (!why.empty()) {
      NoteDamage(outcome, path, line.number, why);
      continue;
    }
    layout.SetElementForm(elements.size(), CQBLineForm{std::string(t), std::string(line.end)});
    elements.push_back(e);
  }
  return outcome.damaged == 0;
}

// The count of comma fields to write for an element that holds something in
// its first `used` fields only: as many as its form had when the form's fields
// past those are empty too, so that trailing empty fields stay as read.
inline std::size_t FieldsToWrite(std::size_t used, const std::vector<std::string_view>& formFields) {
  for (std::size_t k = used; k < formFields.size(); ++k) {
    if (!formFields[k].empty()) return used;
  }
  return formFields.size() > used ? formFields.size() : used;
}

// Appends a numbered line: `number` as its form wrote it, then ",value" for the fields,
// of which the first `used` hold what the element has, as many as FieldsToWrite gives
// for the form's fields.
inline void AppendNumberedFields(std::string& out, int number, const std::vector<std::string_view>& values,
                                 std::size_t used, std::string_view form) {
  out += NumberAsWritten(number, form);
  std::vector<std::string_view> formFields;
  int formNumber = 0;
  const std::size_t digits = ParseNumber(form, formNumber);
  if (digits == 0 || !SplitFields(form.substr(digits), values.size(), formFields)) formFields.clear();
  const std::size_t count = FieldsToWrite(used, formFields);
  for (std::size_t k = 0; k < count; ++k) {
    out += ',';
    if (k < used) out += values[k];
  }
}

// RenderFile of a comma-field file in its layout. `renderLine(element, form, out)`
// (form: the text of the line the element was read from, or empty) appends the element's line without its end and answers why it cannot be
// written (empty when it can); the first such element fails the whole file,
// which is then left as it was. A side line that would not read back as one
// (a line break in it, or text that is neither blank nor a comment) fails too.
template <class E, class RenderLine>
bool SaveCommaLines(const char* path, const std::vector<E>& elements, const CQBTextLayout& layout,
                    QBParseOutcome& outcome, RenderLine renderLine) {
  const char* name = path ? path : "";
  for (const auto& [before, text] : layout.GetSideLines()) {
    if (text.find('\n') != std::string::npos || (!IsBlank(text) && text.front() != ';')) {
      outcome.line = 0;
      outcome.text = std::string("cannot write ") + name + ": the line \"" + text + "\" is neither blank nor a comment";
      return false;
    }
  }
  std::string out;
  const bool ok = RenderLines(layout, elements.size(), out, [&](std::size_t i, std::string& line) {
    const std::string why = renderLine(elements[i], std::string_view(layout.GetElementForm(i).text), line);
    if (why.empty()) return true;
    NoteRenderFault(outcome, name, i, why);
    return false;
  });
  return ok && WriteTextFile(path, out, outcome);
}

}  // namespace qbparsers
