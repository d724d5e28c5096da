#pragma once
// Base of the instrument-file parsers, and the error state they share.

#include <qbparsers/export.h>

#include <string>

class CQBRptDataRecord;

class QBPARSERS_API CQBParser {
 public:
  CQBParser();
  CQBParser(const CQBParser& other);
  CQBParser& operator=(const CQBParser& other);
  virtual ~CQBParser();

  // Each answers non-zero on success; the base does nothing and answers 0.
  virtual int ParseFile(const char* path);
  virtual int RenderFile(const char* path);
  virtual int NumElements() const;
  virtual int FindFirstRecord(CQBRptDataRecord* query);
  virtual int FindNextRecord(CQBRptDataRecord* query);

 protected:
  int m_nMode;  // 2 after construction
};

// What the last ParseFile or RenderFile of a parser found wrong.
struct QBParseOutcome {
  int line = 0;        // first damaged line (1-based); 0 when the fault is not a line's
  int damaged = 0;     // number of damaged lines
  std::string text;    // the first fault, with file name and line; empty after success
};

class QBPARSERS_API CQBParseStatus {
 public:
  // Line number of the first damaged line of the last ParseFile; 0 when none.
  int GetErrorLine() const { return m_outcome.line; }
  // Damaged lines the last ParseFile skipped (every good line was kept).
  int GetErrorCount() const { return m_outcome.damaged; }
  // Why the last ParseFile or RenderFile failed; empty after success.
  const char* GetErrorText() const { return m_outcome.text.c_str(); }

 protected:
  void SetOutcome(QBParseOutcome outcome) { m_outcome = std::move(outcome); }

 private:
  QBParseOutcome m_outcome;
};
