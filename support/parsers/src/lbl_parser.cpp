/*
 * Reads and writes lines made of a label number and an optional name and description.
 * LoadCommaLines and SaveCommaLines take the file and the element list, and a lambda converts one
 * line or element, answering an empty string to accept it or the reason to refuse it. The mask
 * carries which fields a line had from reading to writing, and SetOutcome records the result
 * whether or not the run succeeds.
 */
#include <qbparsers/lbl_parser.h>

#include "comma_lines.h"

using namespace qbparsers;

CQBLblParser::CQBLblParser() = default;
CQBLblParser::~CQBLblParser() = default;

int CQBLblParser::ParseFile(const char* path) {
  QBParseOutcome outcome;
  std::vector<std::string_view> fields;
  const bool ok = LoadCommaLines(path, m_elements, *this, outcome, [&](std::string_view t, CLblElement& e) {
    const std::size_t digits = ParseNumber(t, e.label);
    // "12,PT,iron, bent" gives label 12, name "PT" and description "iron, bent".
    if (digits == 0 || !SplitFields(t.substr(digits), 2, fields)) {
      return std::string("not a label line (label,name,description)");
    }
    if (fields.size() > 0 && fields[0].size() > sizeof e.name - 1) {
      return "name longer than " + std::to_string(sizeof e.name - 1) + " characters";
    }
    if (fields.size() > 1 && fields[1].size() > sizeof e.description - 1) {
      return "description longer than " + std::to_string(sizeof e.description - 1) + " characters";
    }
    // A field that is present but empty still sets its bit, so "12," and "12" stay different.
    if (fields.size() > 0) {
      QBCopyText(e.name, fields[0]);
      e.mask |= QB_LBL_NAME;
    }
    if (fields.size() > 1) {
      QBCopyText(e.description, fields[1]);
      e.mask |= QB_LBL_DESCRIPTION;
    }
    return std::string();
  });
  SetOutcome(std::move(outcome));
  return ok ? 1 : 0;
}

int CQBLblParser::RenderFile(const char* path) {
  QBParseOutcome outcome;
  const bool ok = SaveCommaLines(path, m_elements, *this, outcome, [](const CLblElement& e, std::string_view form, std::string& out) {
    std::string why;
    // Nine digits are the most that ParseNumber reads back.
    if (e.label < 0 || e.label > 999999999) {
      why = "label " + std::to_string(e.label) + " cannot be written";
    } else if (CheckField(e.name, why, "the name") && CheckField(e.description, why, "the description") &&
               FieldText(e.name).find(',') != std::string_view::npos) {
      why = "a comma in the name would split the line";
    }
    if (!why.empty()) return why;
    // The description bit alone still counts two fields, since the name's place before it must be
    // kept.
    const std::size_t used = (e.mask & QB_LBL_DESCRIPTION) ? 2 : (e.mask & QB_LBL_NAME) ? 1 : 0;
    AppendNumberedFields(out, e.label, {FieldText(e.name), FieldText(e.description)}, used, form);
    return why;
  });
  SetOutcome(std::move(outcome));
  return ok ? 1 : 0;
}

int CQBLblParser::NumElements() const { return static_cast<int>(m_elements.size()); }

CLblElement CQBLblParser::GetElement(int index) const { return ElementAt(m_elements, index); }

void CQBLblParser::AddElement(const CLblElement& element) { m_elements.push_back(element); }
