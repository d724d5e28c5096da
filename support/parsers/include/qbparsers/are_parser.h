#pragma once
// Parser of area files: label=value lines and ";" comments; each point opens at label 61, or at a point name (label 2, 5 or 62) when the point in hand already has one.

#include <qbparsers/elements.h>
#include <qbparsers/parser.h>

#include <cstddef>
#include <vector>

class QBPARSERS_API CQBAreParser : public CQBParser, public CQBParseStatus {
 public:
  CQBAreParser();
  ~CQBAreParser() override;

  // Reads the file in place of the elements held. A damaged line is skipped and
  // noted (GetErrorLine, GetErrorText); every good line is kept; the result is then 0.
  int ParseFile(const char* path) override;
  // Writes every element in order, one line each, in the layout (line end,
  // blank lines) of the file read last; the old file is replaced only by a
  // complete new one.
  int RenderFile(const char* path) override;
  int NumElements() const override;
  // Fill the query record with the values of the first (next) point; 0 after the
  // last. A point without label 61 reports activity code 3 (a side shot).
  int FindFirstRecord(CQBRptDataRecord* query) override;
  int FindNextRecord(CQBRptDataRecord* query) override;
  // Element `index` (0 to NumElements()-1); an empty element outside that range.
  CAreElement GetElement(int index) const;
  void AddElement(const CAreElement& element);

 private:
  std::vector<CAreElement> m_elements;
  std::size_t m_record = 0;
  std::vector<std::size_t> m_records;
};
