// The sequence document: one grid row per line of a user-defined sequence (label number,
// label text, label type), read and written through the sequence parser and the file manager.
#pragma once

#include <quillary/docfiles.h>

#include <string>

class CUDSDoc : public CQBFileDocument {
public:
  static CQBGridCommands m_CutCopyList;

  CUDSDoc();
  const char *GetRuntimeClassName() const override { return "CUDSDoc"; }

  // The start lines: 343 = UDSNAME, and 79 = 10 when the settings ask for it.
  bool OnNewDocument() override;
  bool OnOpenDocument(const std::string &path) override;
  // Refuses the save, writing nothing, at the first line whose type its label may not take.
  bool OnSaveDocument(const std::string &path) override;
};
