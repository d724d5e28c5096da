// The points document: one grid row per point (number, northing, easting, elevation,
// descriptor), read and written through the points parser in the settings' points formats.
// A ";" comment line or a blank line of the file is a row of its own, in its place, with the
// whole line in the point-number column; the file's line ends are written back as they were
// read, and every cell as it stands.
#pragma once

#include <quillary/docfiles.h>

#include <string>

namespace nimbrel {

// The name proposed for the area file of a points file: ".are" in place of an extension of
// exactly three characters after the last '.'.
std::string ProposedAreaPath(const std::string &path);

// A row that holds a comment line: its point-number text starts with ";".
bool IsCommentRow(const std::string &pointNumber);

} // namespace nimbrel

class CPTSDoc : public CQBFileDocument {
public:
  static CQBGridCommands m_CutCopyList;

  CPTSDoc();
  const char *GetRuntimeClassName() const override { return "CPTSDoc"; }

  bool OnOpenDocument(const std::string &path) override;
  bool OnSaveDocument(const std::string &path) override;

  // Writes the rows as an area file to path through a temporary file; tells the outcome.
  // True on success.
  bool ConvertToArea(const std::string &path);

  // Why `text` may not go into cell (column, row): a point number starting with ";" in a
  // row that holds coordinates (the line would read back as a comment), a value beside
  // such a number, or a text longer than its field or the points output format's width.
  // Empty when it may.
  std::string CheckEntry(int column, long row, const std::string &text);
};
