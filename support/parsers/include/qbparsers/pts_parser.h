#pragma once
// Parser of ASCII points files: one point a line, its fields separated by
// commas in the order of the points format; ";" lines are comments.
//
// A points format is a comma list of fields P (point number), N (northing),
// E (easting), Z (elevation) and D (descriptor), each optionally preceded by a
// width (the most characters a value may be given, e.g. "16D") and a number of
// decimals (".3N": coordinates written with three decimals). Reading takes the
// fields in that order as they stand; the last field takes the rest of the
// line. Blank and ";" lines are side lines of the layout, written back where
// they stood.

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
  // for a point that has none (unless the field texts are kept). A format that
  // is not valid makes both fail.
  void SetFormat(const char* format, double undefinedElevation);
  // True when `format` is a valid points format; otherwise `why` says what is wrong.
  static bool IsValidFormat(const char* format, std::string* why = nullptr);

  int ParseFile(const char* path) override;
  int RenderFile(const char* path) override;
  int NumElements() const override;

  CPtsElement GetElement(int index) const;
  void AddElement(const CPtsElement& element);

  // The most characters the format gives the field of `letter` (P, N, E, Z or
  // D); 0 when it sets no limit. A document applies it where a value is typed.
  int FieldWidth(char letter) const;
  // With `keep`, RenderFile writes each field as it stands (an empty one
  // stays empty) up to the last that holds something (or the empty ones after
  // it that the point's line had), in the format's order
  // but without its decimals and widths: a document writes back what was read
  // or typed. Otherwise (the default, for points the program makes) numbers
  // get the format's decimals, texts are cut to its widths and an empty
  // elevation is written as the undefined one.
  void KeepFieldTexts(bool keep) { m_keepFieldTexts = keep; }

  struct Field {
    char letter;   // P, N, E, Z or D
    int width;     // 0: no limit
    int decimals;  // -1: as written
  };

 private:
  bool CheckFormat(const char* path);

  std::string m_format;
  double m_undefinedElevation = 0.0;
  bool m_keepFieldTexts = false;
  std::vector<Field> m_fields;
  std::string m_formatError;
  std::vector<CPtsElement> m_elements;
};
