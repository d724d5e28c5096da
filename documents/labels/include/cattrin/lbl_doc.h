// The label document: one grid row per entry of a label table (label number, its short text,
// its description), read and written through the label parser and the file manager.
#pragma once

#include <qbparsers/parser.h>
#include <quillary/document.h>

#include <string>

class CLBLDoc : public CQBDocument {
public:
  static CQBGridCommands m_CutCopyList;

  CLBLDoc();
  const char *GetRuntimeClassName() const override { return "CLBLDoc"; }

  bool OnNewDocument() override;
  bool OnOpenDocument(const std::string &path) override;
  // Every row with a label is written with its text and description, cut to their fields.
  bool OnSaveDocument(const std::string &path) override;

private:
  std::string CellText(int column, long row);
  void PutText(int column, long row, const std::string &text);

  // The line ends, comments and blank lines of the file read, written back on save; CR LF
  // for a new file.
  CQBTextLayout m_layout;
};
