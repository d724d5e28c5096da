/*
 * Loads and saves label=value elements through the shared helpers and walks them in two ways, each
 * with its own cursor. Activity calls hand out pointers into the element vector; record calls copy
 * values into a query. The Find...First call has to come before its Next calls.
 */
#include <qbparsers/activity_parser.h>

#include "label_value.h"

using namespace qbparsers;

template <class Element>
CQBActivityParser<Element>::CQBActivityParser() = default;

template <class Element>
CQBActivityParser<Element>::~CQBActivityParser() = default;

template <class Element>
int CQBActivityParser<Element>::ParseFile(const char* path) {
  m_activity = m_record = 0;
  m_records.clear();
  QBParseOutcome outcome;
  const bool ok = LoadLabelValues(path, m_elements, *this, outcome);
  SetOutcome(std::move(outcome));
  return ok ? 1 : 0;
}

template <class Element>
int CQBActivityParser<Element>::RenderFile(const char* path) {
  QBParseOutcome outcome;
  const bool ok = SaveLabelValues(path, m_elements, *this, outcome);
  SetOutcome(std::move(outcome));
  return ok ? 1 : 0;
}

template <class Element>
int CQBActivityParser<Element>::NumElements() const {
  return static_cast<int>(m_elements.size());
}

template <class Element>
Element CQBActivityParser<Element>::GetElement(int index) const {
  return ElementAt(m_elements, index);
}

template <class Element>
void CQBActivityParser<Element>::AddElement(const Element& element) {
  m_elements.push_back(element);
  // Puts the activity walk at its end, so FindNextActivity answers null until FindFirstActivity
  // restarts it; the push_back may also have moved elements handed out earlier.
  m_activity = m_elements.size();
}

template <class Element>
Element* CQBActivityParser<Element>::FindFirstActivity(int* count) {
  m_activity = 0;
  return NextActivity(m_elements, m_activity, count);
}

template <class Element>
Element* CQBActivityParser<Element>::FindNextActivity(int* count) {
  return NextActivity(m_elements, m_activity, count);
}

template <class Element>
int CQBActivityParser<Element>::FindFirstRecord(CQBRptDataRecord* query) {
  // Labels 13, 61, 5, 61 give starts 0 and 3, so two records, while the activity walk yields runs
  // of 1, 2 and 1.
  m_records = ActivityStarts(m_elements);
  m_record = 0;
  return FindNextRecord(query);
}

template <class Element>
int CQBActivityParser<Element>::FindNextRecord(CQBRptDataRecord* query) {
  // No substitute code is needed, as every record contains a label 61.
  return NextRecord(m_elements, m_records, m_record, query, nullptr);
}

// The member bodies are visible only here, so another element type needs its own line to link.
template class CQBActivityParser<CRawElement>;
template class CQBActivityParser<CXyzElement>;
