#include <qbparsers/uds_parser.h>

#include "label_value.h"

using namespace qbparsers;

CQBUdsParser::CQBUdsParser() = default;
CQBUdsParser::~CQBUdsParser() = default;

int CQBUdsParser::ParseFile(const char* path) {
  QBParseOutcome outcome;
  std::string data;
  m_elements.clear();
  if (!ReadTextFile(path, data, outcome)) {
    SetOutcome(std::move(outcome));
    return 0;
  }
  const bool ok = ParseLabelValues(data, path, m_elements, outcome);
  SetOutcome(std::move(outcome));
  return ok ? 1 : 0;
}

int CQBUdsParser::RenderFile(const char* path) {
  QBParseOutcome outcome;
  std::string text;
  const bool ok = RenderLabelValues(m_elements, path ? path : "", text, outcome) && WriteTextFile(path, text, outcome);
  SetOutcome(std::move(outcome));
  return ok ? 1 : 0;
}

int CQBUdsParser::NumElements() const { return static_cast<int>(m_elements.size()); }

CUdsElement CQBUdsParser::GetElement(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= m_elements.size()) return CUdsElement();
  return m_elements[static_cast<std::size_t>(index)];
}

void CQBUdsParser::AddElement(const CUdsElement& element) { m_elements.push_back(element); }
