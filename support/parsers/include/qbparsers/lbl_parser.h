#pragma once
// Parser of label files: lines "label,name,description" (trailing fields may be
// left off; the description takes the rest of the line); ";" lines are
// comments. The mask tells which fields a line held; the name is written when
// either bit is set.

#include <qbparsers/elements.h>
#include <qbparsers/parser.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

class QBPARSERS_API CQBLblParser : public CQBParser, public CQBParseStatus {
 public:
  CQBLblParser();
  ~CQBLblParser() override;

  int ParseFile(const char* path) override;
  // Refuses a name holding a comma (it would split the line).
  int RenderFile(const char* path) override;
  int NumElements() const override;

  CLblElement GetElement(int index) const;
  void AddElement(const CLblElement& element);

 private:
  std::vector<CLblElement> m_elements;
};
