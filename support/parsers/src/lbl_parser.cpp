#include <qbparsers/lbl_parser.h>

#include "text_file.h"

using namespace qbparsers;

CQBLblParser::CQBLblParser() = default;
CQBLblParser::~CQBLblParser() = default;

int CQBLblParser::ParseFile(const char* path) {
  m_elements.clear();
  m_comments.clear();
  QBParseOutcome outcome;
  std::string data;
  if (!ReadTextFile(path, data, outcome)) {
    SetOutcome(std::move(outcome));
    return 0;
  }
  std::vector<std::string_view> fields;
  for (const Line& line : SplitLines(data)) {
    const std::string_view t = line.text;
    if (IsBlank(t)) continue;
    if (t.find('\0') != std::string_view::npos) {
      NoteDamage(outcome, path, line.number, "the line holds a zero byte");
      continue;
    }
    if (t.front() == ';') {
      m_comments.emplace_back(m_elements.size(), std::string(t.substr(1)));
      continue;
    }
    CLblElement e;
    const std::size_t digits = ParseNumber(t, e.label);
    if (digits == 0 || !SplitFields(t.substr(digits), 2, fields)) {
      NoteDamage(outcome, path, line.number, "not a label line (label,name,description)");
      continue;
    }
    if (fields.size() > 0 && fields[0].size() > sizeof e.name - 1) {
      NoteDamage(outcome, path, line.number, "name longer than " + std::to_string(sizeof e.name - 1) + " characters");
      continue;
    }
    if (fields.size() > 1 && fields[1].size() > sizeof e.description - 1) {
      NoteDamage(outcome, path, line.number,
                 "description longer than " + std::to_string(sizeof e.description - 1) + " characters");
      continue;
    }
    if (fields.size() > 0) {
      QBCopyText(e.name, fields[0]);
      e.mask |= QB_LBL_NAME;
    }
    if (fields.size() > 1) {
      QBCopyText(e.description, fields[1]);
      e.mask |= QB_LBL_DESCRIPTION;
    }
    m_elements.push_back(e);
  }
  const bool ok = outcome.damaged == 0;
  SetOutcome(std::move(outcome));
  return ok ? 1 : 0;
}

int CQBLblParser::RenderFile(const char* path) {
  QBParseOutcome outcome;
  const char* name = path ? path : "";
  std::string out;
  std::size_t comment = 0;
  for (std::size_t i = 0; i < m_elements.size(); ++i) {
    WriteSideComments(m_comments, comment, i, out);
    const CLblElement& e = m_elements[i];
    std::string why;
    if (e.label < 0 || e.label > 999999999) {
      why = "label " + std::to_string(e.label) + " cannot be written";
    } else if (CheckField(e.name, why, "the name") && CheckField(e.description, why, "the description") &&
               FieldText(e.name).find(',') != std::string_view::npos) {
      why = "a comma in the name would split the line";
    }
    if (!why.empty()) {
      NoteRenderFault(outcome, name, i, why);
      SetOutcome(std::move(outcome));
      return 0;
    }
    out += std::to_string(e.label);
    if (e.mask & (QB_LBL_NAME | QB_LBL_DESCRIPTION)) {
      out += ',';
      out += FieldText(e.name);
    }
    if (e.mask & QB_LBL_DESCRIPTION) {
      out += ',';
      out += FieldText(e.description);
    }
    out += "\r\n";
  }
  WriteSideComments(m_comments, comment, m_elements.size(), out);
  const bool ok = WriteTextFile(path, out, outcome);
  SetOutcome(std::move(outcome));
  return ok ? 1 : 0;
}

int CQBLblParser::NumElements() const { return static_cast<int>(m_elements.size()); }

CLblElement CQBLblParser::GetElement(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= m_elements.size()) return CLblElement();
  return m_elements[static_cast<std::size_t>(index)];
}

void CQBLblParser::AddElement(const CLblElement& element) { m_elements.push_back(element); }
