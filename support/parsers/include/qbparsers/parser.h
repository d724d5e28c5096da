#pragma once
// Base of the instrument-file parsers, and the error state they share.

#include <qbparsers/export.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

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

// A line of a file as it was read: its text and its own line end ("" when it
// had none, or for a line the reader did not see).
struct CQBLineForm {
  std::string text;
  std::string end;
};

// How the text file read last was laid out, so that RenderFile writes it back
// byte for byte: its line end, whether its last line had one, a leading UTF-8
// byte-order mark, the lines that are no element kept where they stood, and
// each line's own form.
class QBPARSERS_API CQBTextLayout {
 public:
  using SideLines = std::vector<std::pair<std::size_t, std::string>>;

  // "\n" or "\r\n": the end most lines of the file have (CR LF on a tie and for
  // a new file); a line without an end of its own gets it.
  const std::string& GetLineEnd() const { return m_lineEnd; }
  void SetLineEnd(const std::string& lineEnd) { m_lineEnd = lineEnd == "\n" ? "\n" : "\r\n"; }
  // False when the file's last line had no line end.
  bool GetFinalLineEnd() const { return m_finalLineEnd; }
  void SetFinalLineEnd(bool finalLineEnd) { m_finalLineEnd = finalLineEnd; }
  // True when the file started with a UTF-8 byte-order mark: read past, written back.
  bool GetByteOrderMark() const { return m_byteOrderMark; }
  void SetByteOrderMark(bool mark) { m_byteOrderMark = mark; }
  // Blank lines (in the comma files also the ";" comments), each as read with
  // the index of the element it stands before, and its own line end.
  const SideLines& GetSideLines() const { return m_sideLines; }
  const std::string& GetSideLineEnd(std::size_t index) const {
    return index < m_sideLineEnds.size() ? m_sideLineEnds[index] : m_noEnd;
  }
  void AddSideLine(std::size_t before, std::string text, std::string end = std::string()) {
    m_sideLines.emplace_back(before, std::move(text));
    m_sideLineEnds.resize(m_sideLines.size() - 1);
    m_sideLineEnds.push_back(std::move(end));
  }
  void ClearSideLines() {
    m_sideLines.clear();
    m_sideLineEnds.clear();
  }
  // The line each element was read from. A render writes an element in the
  // form of its line where the element still holds what the line gave: the
  // number as written, trailing empty fields, the line's own end.
  const CQBLineForm& GetElementForm(std::size_t index) const {
    return index < m_elementForms.size() ? m_elementForms[index] : m_noForm;
  }
  void SetElementForm(std::size_t index, CQBLineForm form) {
    if (m_elementForms.size() <= index) m_elementForms.resize(index + 1);
    m_elementForms[index] = std::move(form);
  }
  void ClearElementForms() { m_elementForms.clear(); }
  // Line end, final line end, mark, side lines and forms of `other`.
  void CopyLayout(const CQBTextLayout& other) { *this = other; }

 private:
  std::string m_lineEnd = "\r\n";
  bool m_finalLineEnd = true;
  bool m_byteOrderMark = false;
  SideLines m_sideLines;
  std::vector<std::string> m_sideLineEnds;
  std::vector<CQBLineForm> m_elementForms;
  std::string m_noEnd;
  CQBLineForm m_noForm;
};

// True for a text of blanks and tabs only (or nothing): a blank line.
inline bool QBIsBlankText(const std::string& text) { return text.find_first_not_of(" \t") == std::string::npos; }

// The lines of a layout with `count` elements in file order: `side(text)` for
// each side line, `element(index)` for each element.
template <class Side, class Element>
void QBForEachLine(const CQBTextLayout& layout, std::size_t count, Side side, Element element) {
  const auto& lines = layout.GetSideLines();
  std::size_t next = 0;
  for (std::size_t i = 0; i <= count; ++i) {
    for (; next < lines.size() && lines[next].first <= i; ++next) side(lines[next].second);
    if (i < count) element(i);
  }
}

// The count of rows to write: `rows` less the blank rows at the end, which
// `isBlank(row)` tells (a blank row within stands for a blank line).
template <class IsBlank>
long QBRowsToWrite(long rows, IsBlank isBlank) {
  while (rows > 0 && isBlank(rows - 1)) --rows;
  return rows;
}

class QBPARSERS_API CQBParseStatus : public CQBTextLayout {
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
