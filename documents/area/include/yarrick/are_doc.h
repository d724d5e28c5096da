// The area document: one grid row per line of an area file (label number, label text,
// value), read and written through the area parser and the file manager, so that disk and
// instrument paths are handled alike.
#pragma once

#include <quillary/docfiles.h>

#include <string>

namespace yarrick {

// The name proposed for the points file of an area file: ".pts" in place of a
// three-letter extension.
std::string ProposedPointsPath(const std::string &path);

} // namespace yarrick

class CAREDoc : public CQBFileDocument {
public:
  static CQBGridCommands m_CutCopyList;

  CAREDoc();
  const char *GetRuntimeClassName() const override { return "CAREDoc"; }

  bool OnOpenDocument(const std::string &path) override;
  bool OnSaveDocument(const std::string &path) override;

  // Convert/To ASCII Points File: asks for the file name, then ConvertToPoints.
  void OnConvertToPoints();
  // Writes the rows' points to path through a temporary file; tells the outcome. True on
  // success.
  bool ConvertToPoints(const std::string &path);
};
