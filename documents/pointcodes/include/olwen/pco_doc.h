// The point-code document: one grid row per point code (number, abbreviation, description,
// extension), read and written through the point-code parser.
#pragma once

#include <qbparsers/parser.h>
#include <quillary/document.h>

#include <string>

class CVelPCodeDoc : public CQBDocument {
public:
  static CQBGridCommands m_CutCopyList;

  CVelPCodeDoc();
  ~CVelPCodeDoc() override;
  const char *GetRuntimeClassName() const override { return "CVelPCodeDoc"; }

  bool OnNewDocument() override;
  bool OnOpenDocument(const std::string &path) override;
  bool OnSaveDocument(const std::string &path) override;

private:
  std::string CellText(int column, long row);
  void PutText(int column, long row, const std::string &text);

  // The line ends, comments and blank lines of the file read, written back on save; CR LF
  // for a new file.
  CQBTextLayout m_layout;
};
