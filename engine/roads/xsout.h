// Cross lines made from plines, at stations, at points, at HAL nodes and at an interval, and
// the cross-section text file: the selected points near each cross line of an alignment in a
// column layout the caller gives, or the ground-model form of the cross-section dump.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fenlow.h"

namespace corvex {
constexpr int kXsLayoutColumns = 13;
constexpr int kXsLayoutChars = 31;  // characters of a layout text
constexpr int kXsQuotedChars = 29;  // characters of one quoted text
constexpr int kXsMaxWidth = 255;    // width or precision of one column
constexpr std::size_t kXsMaxLine = 255;
constexpr int kXsMaxSections = 8000000;
constexpr double kXsNoElevation = -9.99e7; // elevations below it are unset

constexpr int kXsErrMemory = 1;
constexpr int kXsErrWrite = 11;
constexpr int kXsErrOpen = 14;
constexpr int kXsErrNoProjection = 132;
constexpr int kXsErrStations = 157;
constexpr int kXsErrLayout = 159;
} // namespace corvex

// One column of a layout: the literal text written in front of the value, then the value.
// Kind 0 is literal text alone (quoted text or what follows the last letter).
struct XsColumn {
  char kind = 0;       // P D E N Z O X S, or 0
  int width = -1;      // -1 none
  int precision = -1;  // -1 none
  bool zeroPad = false; // the width was written with a leading 0
  std::string literal;
};

struct XsLayout {
  std::vector<XsColumn> columns;
};

// The values of one output line.
struct XsLineValues {
  uint32_t point = 0;  // 0 when the node has no point
  std::string name;
  double east = 0, north = 0, elevation = 0, offset = 0, station = 0;
};

// 0, or 159 for a layout that cannot be used (the layout is then empty).
int xsout_ParseLayout(const char *text, XsLayout &layout);
// The line for the values (without its line feed); false when it would be longer than
// 255 characters.
bool xsout_FormatLine(const XsLayout &layout, const XsLineValues &values, std::string &line);

// One node of a ground section in the model form: offset and elevation.
struct XsModelNode {
  double offset = 0, elevation = 0;
};
// Appends the model form of one section: a "SKEW" line when the skew moved more than 0.0001
// from `lastSkew` (then updated), the "EXIST" line of the first node with the station, and a
// "*" line for every further node; nodes without elevation are left out.
void xsout_ModelSectionLines(double station, double skew, double *lastSkew,
                             std::span<const XsModelNode> nodes, std::string &out);

// Where an output file of that name goes: a name with a folder as given, a bare name in the
// project's folder (the working folder when the project was never saved).
std::string xsout_OutputPath(const char *name);

// HAL of an alignment record for one call: the given one when valid, else the first HAL of
// the record, else a scratch HAL made for the call. `made` says it was made here.
int xsout_HalForRecord(int hal, int32_t record, int *made);

// ---- Cores (they work on the HAL of the open cross sections)
int xsout_Pline2Xline(int32_t pline, int32_t *error);
int32_t xsout_CreateXlineAtStation(int layer, double station, int zone, double left,
                                   double right, int32_t *record, int32_t *error);
int32_t xsout_CreateXlineAtPoint(int layer, const GEO_Point &point, double left, double right,
                                 int32_t *record, int32_t *error);
void xsout_CreateXlinesAtHalPts(int layer, double left, double right, double firstStation,
                                int firstZone, double lastStation, int lastZone,
                                int32_t *error);
void xsout_CreateXlinesAtInterval(int layer, double left, double right, double firstStation,
                                  int firstZone, double lastStation, int lastZone,
                                  double interval, int32_t *error);
// Writes the cross-section text file; 0 or the error code (already reported).
int xsout_XsOut(double band, double firstStation, double lastStation, int32_t alignment,
                int mode, const char *layout, const char *file);
