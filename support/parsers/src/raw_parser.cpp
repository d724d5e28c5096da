#include <qbparsers/raw_parser.h>

#include "label_value.h"

using namespace qbparsers;

CQBRawParser::CQBRawParser() = default;
CQBRawParser::~CQBRawParser() = default;

int CQBRawParser::ParseFile(const char* path) {
  m_activity = m_record = 0;
  m_records.clear();
  QBParseOutcome outcome;
  const bool ok = LoadLabelValues(path, m_elements, outcome);
  SetOutcome(std::move(outcome));
  return ok ? 1 : 0;
}

int CQBRawParser::RenderFile(const char* path) {
  QBParseOutcome outcome;
  const bool ok = SaveLabelValues(path, m_elements, outcome);
  SetOutcome(std::move(outcome));
  return ok ? 1 : 0;
}

int CQBRawParser::NumElements() const { return static_cast<int>(m_elements.size()); }

CRawElement CQBRawParser::GetElement(int index) const { return ElementAt(m_elements, index); }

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
  return NextRecord(m_elements, m_records, m_record, query, nullptr);
}
