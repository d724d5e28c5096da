// The points document: one grid row per point (number, northing, easting, elevation,
// descriptor), read and written through the points parser in the settings' points formats.
#pragma once

#include <quillary/document.h>

#include <string>

namespace nimbrel {

// The name proposed for the area file of a points file: ".are" in place of an extension of
// exactly three characters after the last '.'.
std::string ProposedAreaPath(const std::string &path);

} // namespace nimbrel

class CPTSDoc : public CQBDocument {
public:
  static CQBGridCommands m_CutCopyList;

  CPTSDoc();
  const char *GetRuntimeClassName() const override { return "CPTSDoc"; }

  bool OnNewDocument() override;
  bool OnOpenDocument(const std::string &path) override;
  bool OnSaveDocument(const std::string &path) override;

  // Writes the rows as an area file to path through a temporary file; tells the outcome.
  // True on success.
  bool ConvertToArea(const std::string &path);

private:
  std::string CellText(int column, long row);
  void PutText(int column, long row, const std::string &text);
};
