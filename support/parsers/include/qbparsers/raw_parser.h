#pragma once
// Parser of RAW files: label=value lines and ";" comments, activities opened by label 61.

#include <qbparsers/activity_parser.h>

class QBPARSERS_API CQBRawParser : public CQBActivityParser<CRawElement> {
 public:
  CQBRawParser();
  ~CQBRawParser() override;
};
