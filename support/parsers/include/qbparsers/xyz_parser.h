#pragma once
// Parser of XYZ result files: label=value lines and ";" comments, activities
// opened by label 61; draws their points into DXF and design-project files.

#include <qbparsers/activity_parser.h>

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

// Reads, writes and walks activities as the RAW parser does; adds the drawing outputs.
class QBPARSERS_API CQBXyzParser : public CQBActivityParser<CXyzElement> {
 public:
  CQBXyzParser();
  ~CQBXyzParser() override;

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
};
