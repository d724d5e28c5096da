#pragma once
// Parser of XYZ result files: label=value lines and ";" comments, activities
// opened by label 61; draws their points into DXF and design-project files.

#include <qbparsers/elements.h>
#include <qbparsers/parser.h>

#include <cstddef>
#include <string>
#include <vector>

// One point of an XYZ activity, as the drawing outputs take it.
struct QBXyzPoint {
  std::string number;     // label 5
  std::string code;       // label 4
  std::string elevationText;  // label 39 (or 339) as written; empty when none
  double northing = 0;    // label 37, else 337
  double easting = 0;     // label 38, else 338
  double elevation = 0;   // 0 when the point has none
};

// Writes points into a design-project file; answers non-zero on success and
// sets `error` otherwise. The engine side installs it.
using QBProjectWriter = int (*)(const char* path, const char* layer, const QBXyzPoint* points, int count,
                                std::string* error);

class QBPARSERS_API CQBXyzParser : public CQBParser, public CQBParseStatus {
 public:
  CQBXyzParser();
  ~CQBXyzParser() override;

  // As CQBRawParser: damaged lines are noted and skipped, the good ones kept.
  int ParseFile(const char* path) override;
  int RenderFile(const char* path) override;
  int NumElements() const override;
  int FindFirstRecord(CQBRptDataRecord* query) override;
  int FindNextRecord(CQBRptDataRecord* query) override;

  CXyzElement GetElement(int index) const;
  void AddElement(const CXyzElement& element);

  CXyzElement* FindFirstActivity(int* count);
  CXyzElement* FindNextActivity(int* count);

  // The points of the activities: one per activity with a numeric northing and easting.
  std::vector<QBXyzPoint> CollectPoints() const;

  // A DXF drawing of the points: each point (a POINT, or an insert of the block
  // "PNT" when `pointBlocks`), its number above, its elevation beside it (centred
  // on the point when `centreElevation`) and its code below, `spacing` apart.
  int RenderDxf(const char* path, double textHeight, double spacing, int binary, int pointBlocks,
                int centreElevation, const char* layer);
  // The points into a design-project file through the installed project writer;
  // `count` receives the number of points written. Fails while none is installed.
  int RenderPro(const char* path, const char* layer, int* count);
  static void SetProjectWriter(QBProjectWriter writer);

 private:
  std::vector<CXyzElement> m_elements;
  std::size_t m_activity = 0;
  std::size_t m_record = 0;
  std::vector<std::size_t> m_records;
};
