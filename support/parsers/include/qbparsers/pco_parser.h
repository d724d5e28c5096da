#pragma once
// Parser of point-code lists: lines "number,abbreviation,description,extension"
// (trailing fields may be left off; the extension takes the rest of the line);
// ";" lines are comments. The mask tells which fields a line held; a field is
// written when its bit or a later one is set, and the empty fields after it that
// the element's line had stay.

#include <qbparsers/elements.h>
#include <qbparsers/parser.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

class QBPARSERS_API CQBPcoParser : public CQBParser, public CQBParseStatus {
 public:
  CQBPcoParser();
  ~CQBPcoParser() override;

  int ParseFile(const char* path) override;
  // Refuses an abbreviation or description holding a comma (it would split the line).
  int RenderFile(const char* path) override;
  int NumElements() const override;

  CPcoElement GetElement(int index) const;
  void AddElement(const CPcoElement& element);

 private:
  std::vector<CPcoElement> m_elements;
};
