#include <qbparsers/are_parser.h>

#include "label_value.h"

using namespace qbparsers;

namespace {

// Code reported for a point that carries no label 61: a side shot.
constexpr const char* kPointCode = "3";

bool IsPointName(int label) { return label == 2 || label == 5 || label == 62; }

// Starts of the points: a label 61, or a point name when the point in hand has
// one already; what comes before the first start joins the first point.
std::vector<std::size_t> PointStarts(const std::vector<CAreElement>& elements) {
  std::vector<std::size_t> starts;
  bool named = false;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const CAreElement& e = elements[i];
    if (!(e.kind & QB_KIND_LABEL)) continue;
    if (e.label == kActivityLabel) {
      starts.push_back(starts.empty() ? 0 : i);
      named = false;
    } else if (IsPointName(e.label)) {
      if (starts.empty() || named) starts.push_back(starts.empty() ? 0 : i);
      named = true;
    }
  }
  return starts;
}

}  // namespace

CQBAreParser::CQBAreParser() = default;
CQBAreParser::~CQBAreParser() = default;

int CQBAreParser::ParseFile(const char* path) {
  m_record = 0;
  m_records.clear();
  QBParseOutcome outcome;
  const bool ok = LoadLabelValues(path, m_elements, *this, outcome);
  SetOutcome(std::move(outcome));
  return ok ? 1 : 0;
}

int CQBAreParser::RenderFile(const char* path) {
  QBParseOutcome outcome;
  const bool ok = SaveLabelValues(path, m_elements, *this, outcome);
  SetOutcome(std::move(outcome));
  return ok ? 1 : 0;
}

int CQBAreParser::NumElements() const { return static_cast<int>(m_elements.size()); }

CAreElement CQBAreParser::GetElement(int index) const { return ElementAt(m_elements, index); }

void CQBAreParser::AddElement(const CAreElement& element) { m_elements.push_back(element); }

int CQBAreParser::FindFirstRecord(CQBRptDataRecord* query) {
  m_records = PointStarts(m_elements);
  m_record = 0;
  return FindNextRecord(query);
}

int CQBAreParser::FindNextRecord(CQBRptDataRecord* query) {
  return NextRecord(m_elements, m_records, m_record, query, kPointCode);
}
