#pragma once
// Base of the label=value parsers whose files are runs of activities opened by
// label 61 (RAW and XYZ files): load, save, elements and the activity runs.

#include <qbparsers/elements.h>
#include <qbparsers/parser.h>

#include <cstddef>
#include <vector>

template <class Element>
class QBPARSERS_API CQBActivityParser : public CQBParser, public CQBParseStatus {
 public:
  // Reads the file in place of the elements held. A damaged line is skipped and
  // noted (GetErrorLine, GetErrorText); every good line is kept; the result is then 0.
  int ParseFile(const char* path) override;
  // Writes every element in order, one line each, in the layout (line end,
  // blank lines) of the file read last; the old file is replaced only by a
  // complete new one.
  int RenderFile(const char* path) override;
  int NumElements() const override;
  // Fill the query record with the values of the first (next) activity; 0 after the last.
  int FindFirstRecord(CQBRptDataRecord* query) override;
  int FindNextRecord(CQBRptDataRecord* query) override;
  // Element `index` (0 to NumElements()-1); an empty element outside that range.
  Element GetElement(int index) const;
  void AddElement(const Element& element);

  // The first (next) run of elements forming one activity and its length; null
  // after the last. The runs follow file order; the first starts at the first
  // element and each later one at a label 61 element. Adding elements ends the runs.
  Element* FindFirstActivity(int* count);
  Element* FindNextActivity(int* count);

 protected:
  CQBActivityParser();
  ~CQBActivityParser() override;
  const std::vector<Element>& Elements() const { return m_elements; }

 private:
  std::vector<Element> m_elements;
  std::size_t m_activity = 0;
  std::size_t m_record = 0;
  std::vector<std::size_t> m_records;
};

extern template class QBPARSERS_API CQBActivityParser<CRawElement>;
extern template class QBPARSERS_API CQBActivityParser<CXyzElement>;
