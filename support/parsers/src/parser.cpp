/*
 * Supplies the base behaviour, with no records behind it: parsing, rendering, counting and
 * searching answer 0 and ignore their arguments. Copying carries over the mode alone.
 */
#include <qbparsers/parser.h>

CQBParser::CQBParser() : m_nMode(2) {}
CQBParser::CQBParser(const CQBParser& other) : m_nMode(other.m_nMode) {}
CQBParser& CQBParser::operator=(const CQBParser& other) {
  m_nMode = other.m_nMode;
  return *this;
}
CQBParser::~CQBParser() = default;
int CQBParser::ParseFile(const char*) { return 0; }
int CQBParser::RenderFile(const char*) { return 0; }
int CQBParser::NumElements() const { return 0; }
int CQBParser::FindFirstRecord(CQBRptDataRecord*) { return 0; }
int CQBParser::FindNextRecord(CQBRptDataRecord*) { return 0; }
