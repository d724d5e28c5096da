/*
 * Passes the element list and the parser itself to LoadLabelValues and SaveLabelValues, which do
 * the reading and writing. The outcome of a run is recorded through SetOutcome on success and
 * failure alike, and callers receive 1 or 0.
 */
#include <qbparsers/uds_parser.h>

#include "label_value.h"

using namespace qbparsers;

CQBUdsParser::CQBUdsParser() = default;
CQBUdsParser::~CQBUdsParser() = default;

int CQBUdsParser::ParseFile(const char* path) {
  QBParseOutcome outcome;
  const bool ok = LoadLabelValues(path, m_elements, *this, outcome);
  SetOutcome(std::move(outcome));
  return ok ? 1 : 0;
}

int CQBUdsParser::RenderFile(const char* path) {
  QBParseOutcome outcome;
  const bool ok = SaveLabelValues(path, m_elements, *this, outcome);
  SetOutcome(std::move(outcome));
  return ok ? 1 : 0;
}

int CQBUdsParser::NumElements() const { return static_cast<int>(m_elements.size()); }

CUdsElement CQBUdsParser::GetElement(int index) const { return ElementAt(m_elements, index); }

void CQBUdsParser::AddElement(const CUdsElement& element) { m_elements.push_back(element); }
