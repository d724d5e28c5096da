// The label document: one grid row per entry of a label table (label number, its short text,
// its description), read and written through the label parser and the file manager.
#pragma once

#include <quillary/docfiles.h>

#include <string>

class CLBLDoc : public CQBFileDocument {
public:
  static CQBGridCommands m_CutCopyList;

  CLBLDoc();
  const char *GetRuntimeClassName() const override { return "CLBLDoc"; }

  bool OnOpenDocument(const std::string &path) override;
  // Every row with a label is written with its text and description, cut to their fields.
  bool OnSaveDocument(const std::string &path) override;
};
