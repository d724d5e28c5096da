#pragma once
// Parser of ASCII points files: one point a line, its fields separated by
// commas in the order of the points format; ";" lines are comments.
//
// A points format is a comma list of fields P (point number), N (northing),
// E (easting), Z (elevation) and D (descriptor), each optionally preceded by a
// width (the most characters written, e.g. "16D") and a number of decimals
// (".3N": coordinates written with three decimals). Reading takes the fields
// in that order as they stand; the last field takes the rest of the line.

#include <qbparsers/elements.h>
#include <qbparsers/parser.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

class QBPARSERS_API CQBPtsParser : public CQBParser, public CQBParseStatus {
 public:
  CQBPtsParser();
  ~CQBPtsParser() override;

  // The format of the next ParseFile or RenderFile, and the elevation written
  // for a point that has none. A format that is not valid makes both fail.
  void SetFormat(const char* format, double undefinedElevation);
  // True when `format` is a valid points format; otherwise `why` says what is wrong.
  static bool IsValidFormat(const char* format, std::string* why = nullptr);

  int ParseFile(const char* path) override;
  int RenderFile(const char* path) override;
  int NumElements() const override;

  CPtsElement GetElement(int index) const;
  void AddElement(const CPtsElement& element);

  // The ";" lines of the file read last, without their ";", each with the index of the
  // point it stands before (NumElements for those after the last point).
  const std::vector<std::pair<std::size_t, std::string>>& GetComments() const { return m_comments; }
  // A ";" line before the point added next.
  void AddComment(std::string text) { m_comments.emplace_back(m_elements.size(), std::move(text)); }
  // The line end of the file read last (LF alone, or CR LF), which RenderFile writes;
  // CR LF until a file is read or another is set.
  const std::string& GetLineEnd() const { return m_lineEnd; }
  void SetLineEnd(std::string lineEnd) { m_lineEnd = lineEnd == "\n" ? "\n" : "\r\n"; }

  struct Field {
    char letter;   // P, N, E, Z or D
    int width;     // 0: no limit
    int decimals;  // -1: as written
  };

 private:
  bool CheckFormat(const char* path);

  std::string m_format;
  double m_undefinedElevation = 0.0;
  std::vector<Field> m_fields;
  std::string m_formatError;
  std::vector<CPtsElement> m_elements;
  std::vector<std::pair<std::size_t, std::string>> m_comments;
  std::string m_lineEnd = "\r\n";
};
