#include <qbparsers/pco_parser.h>

#include "text_file.h"

using namespace qbparsers;

CQBPcoParser::CQBPcoParser() = default;
CQBPcoParser::~CQBPcoParser() = default;

int CQBPcoParser::ParseFile(const char* path) {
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
    CPcoElement e;
    const std::size_t digits = ParseNumber(t, e.number);
    if (digits == 0 || !SplitFields(t.substr(digits), 3, fields)) {
      NoteDamage(outcome, path, line.number, "not a point-code line (number,abbreviation,description,extension)");
      continue;
    }
    struct Target {
      char* text;
      std::size_t size;
      const char* name;
    };
    const Target targets[] = {{e.abbreviation, sizeof e.abbreviation, "abbreviation"},
                              {e.description, sizeof e.description, "description"},
                              {e.extension, sizeof e.extension, "extension"}};
    std::string why;
    e.mask = QB_PCO_NUMBER;
    for (std::size_t k = 0; k < fields.size(); ++k) {
      if (fields[k].size() > targets[k].size - 1) {
        why = std::string(targets[k].name) + " longer than " + std::to_string(targets[k].size - 1) + " characters";
        break;
      }
      if (!fields[k].empty()) std::memcpy(targets[k].text, fields[k].data(), fields[k].size());
      e.mask |= QB_PCO_ABBREVIATION << k;
    }
    if (!why.empty()) {
      NoteDamage(outcome, path, line.number, why);
      continue;
    }
    m_elements.push_back(e);
  }
  const bool ok = outcome.damaged == 0;
  SetOutcome(std::move(outcome));
  return ok ? 1 : 0;
}

int CQBPcoParser::RenderFile(const char* path) {
  QBParseOutcome outcome;
  const char* name = path ? path : "";
  std::string out;
  std::size_t comment = 0;
  for (std::size_t i = 0; i < m_elements.size(); ++i) {
    WriteSideComments(m_comments, comment, i, out);
    const CPcoElement& e = m_elements[i];
    std::string why;
    if (e.number < 0 || e.number > 999999999) {
      why = "point-code number " + std::to_string(e.number) + " cannot be written";
    } else if (CheckField(e.abbreviation, why, "the abbreviation") && CheckField(e.description, why, "the description") &&
               CheckField(e.extension, why, "the extension")) {
      if (FieldText(e.abbreviation).find(',') != std::string_view::npos) {
        why = "a comma in the abbreviation would split the line";
      } else if (FieldText(e.description).find(',') != std::string_view::npos) {
        why = "a comma in the description would split the line";
      }
    }
    if (!why.empty()) {
      NoteRenderFault(outcome, name, i, why);
      SetOutcome(std::move(outcome));
      return 0;
    }
    out += std::to_string(e.number);
    const std::string_view fields[] = {FieldText(e.abbreviation), FieldText(e.description), FieldText(e.extension)};
    int last = -1;
    for (int k = 0; k < 3; ++k) {
      if (e.mask & (QB_PCO_ABBREVIATION << k)) last = k;
    }
    for (int k = 0; k <= last; ++k) {
      out += ',';
      out += fields[k];
    }
    out += "\r\n";
  }
  WriteSideComments(m_comments, comment, m_elements.size(), out);
  const bool ok = WriteTextFile(path, out, outcome);
  SetOutcome(std::move(outcome));
  return ok ? 1 : 0;
}

int CQBPcoParser::NumElements() const { return static_cast<int>(m_elements.size()); }

CPcoElement CQBPcoParser::GetElement(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= m_elements.size()) return CPcoElement();
  return m_elements[static_cast<std::size_t>(index)];
}

void CQBPcoParser::AddElement(const CPcoElement& element) { m_elements.push_back(element); }
