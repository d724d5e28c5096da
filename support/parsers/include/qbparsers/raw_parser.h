#pragma once
// Parser of RAW files: label=value lines and ";" comments, activities opened by label 61.

#include <qbparsers/elements.h>
#include <qbparsers/parser.h>

#include <cstddef>
#include <vector>

class QBPARSERS_API CQBRawParser : public CQBParser, public CQBParseStatus {
 public:
  CQBRawParser();
  ~CQBRawParser() override;

  // Reads the file in place of the elements held. A damaged line is skipped and
  // noted (GetErrorLine, GetErrorText); every good line is kept; the result is then 0.
  int ParseFile(const char* path) override;
  // Writes every element in order, one line each, CR LF ended; the old file is
  // replaced only by a complete new one.
  int RenderFile(const char* path) override;
  int NumElements() const override;
  // Fill the query record with the values of the first (next) activity; 0 after the last.
  int FindFirstRecord(CQBRptDataRecord* query) override;
  int FindNextRecord(CQBRptDataRecord* query) override;
  // Element `index` (0 to NumElements()-1); an empty element outside that range.
  CRawElement GetElement(int index) const;
  void AddElement(const CRawElement& element);

  // The first (next) run of elements forming one activity and its length; null
  // after the last. The runs follow file order; the first starts at the first
  // element and each later one at a label 61 element. Adding elements ends the runs.
  CRawElement* FindFirstActivity(int* count);
  CRawElement* FindNextActivity(int* count);
 private:
  std::vector<CRawElement> m_elements;
  std::size_t m_activity = 0;
  std::size_t m_record = 0;
  std::vector<std::size_t> m_records;
};
