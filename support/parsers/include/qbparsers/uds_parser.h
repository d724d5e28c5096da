#pragma once
// Parser of user-defined sequences: label=type lines ("5=1", "79=7/12") and ";" comments.

#include <qbparsers/elements.h>
#include <qbparsers/parser.h>

#include <cstddef>
#include <vector>

class QBPARSERS_API CQBUdsParser : public CQBParser, public CQBParseStatus {
 public:
  CQBUdsParser();
  ~CQBUdsParser() override;

  // Reads the file in place of the elements held. A damaged line is skipped and
  // noted (GetErrorLine, GetErrorText); every good line is kept; the result is then 0.
  int ParseFile(const char* path) override;
  // Writes every element in order, one line each, in the layout (line end,
  // blank lines) of the file read last; the old file is replaced only by a
  // complete new one.
  int RenderFile(const char* path) override;
  int NumElements() const override;

  // Element `index` (0 to NumElements()-1); an empty element outside that range.
  CUdsElement GetElement(int index) const;
  void AddElement(const CUdsElement& element);

 private:
  std::vector<CUdsElement> m_elements;
};
