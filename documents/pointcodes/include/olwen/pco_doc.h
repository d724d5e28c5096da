// The point-code document: one grid row per point code (number, abbreviation, description,
// extension), read and written through the point-code parser.
#pragma once

#include <quillary/docfiles.h>

#include <string>

class CVelPCodeDoc : public CQBFileDocument {
public:
  static CQBGridCommands m_CutCopyList;

  CVelPCodeDoc();
  ~CVelPCodeDoc() override;
  const char *GetRuntimeClassName() const override { return "CVelPCodeDoc"; }

  bool OnNewDocument() override;
  bool OnOpenDocument(const std::string &path) override;
  bool OnSaveDocument(const std::string &path) override;
};
