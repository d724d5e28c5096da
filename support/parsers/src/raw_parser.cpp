#include <qbparsers/raw_parser.h>

#include "label_value.h"

using namespace qbparsers;

CQBRawParser::CQBRawParser() = default;
CQBRawParser::~CQBRawParser() = default;

int CQBRawParser::ParseFile(const char* path) {
  QBParseOutcome outcome;
  std::string data;
  m_elements.clear();
  m_activity = m_record = 0;
  m_records.clear();
  if (!ReadTextFile(path, data, outcome)) {
    SetOutcome(std::move(outcome));
    return 0;
  }
  const bool ok = ParseLabelValues(data, path, m_elements, outcome);
  SetOutcome(std::move(outcome));
  return ok ? 1 : 0;
}

int CQBRawParser::RenderFile(const char* path) {
  QBParseOutcome outcome;
  std::string text;
  const bool ok = RenderLabelValues(m_elements, path ? path : "", text, outcome) && WriteTextFile(path, text, outcome);
  SetOutcome(std::move(outcome));
  return ok ? 1 : 0;
}

int CQBRawParser::NumElements() const { return static_cast<int>(m_elements.size()); }

CRawElement CQBRawParser::GetElement(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= m_elements.size()) return CRawElement();
  return m_elements[static_cast<std::size_t>(index)];
}

void CQBRawParser::AddElement(const CRawElement& element) {
  m_elements.push_back(element);
  m_activity = m_elements.size();
}

CRawElement* CQBRawParser::FindFirstActivity(int* count) {
  m_activity = 0;
  return NextActivity(m_elements, m_activity, count);
}

CRawElement* CQBRawParser::FindNextActivity(int* count) { return NextActivity(m_elements, m_activity, count); }

int CQBRawParser::FindFirstRecord(CQBRptDataRecord* query) {
  m_records = ActivityStarts(m_elements);
  m_record = 0;
  return FindNextRecord(query);
}

int CQBRawParser::FindNextRecord(CQBRptDataRecord* query) {
  if (!RecordAt(m_elements, m_records, m_record, query, nullptr)) return 0;
  ++m_record;
  return 1;
}
