// Label tables: TABLE records of numbered segment entries, their sizing, texts and box; the
// segment-label operations on sets (styles, label flags, label block, curve values).
#pragma once

#include <cstdint>
#include <vector>

#include "fenlow.h"

struct TableBody;
struct TableEntry;

// One segment-label style of a project. The name and the code bytes travel together as one
// 24-byte field of the project file; the other values are kept for the host.
struct SegmentLabelStyle {
  float value = 0;
  int32_t values[2] = {};
  char name[16] = {};
  uint8_t codes[8] = {};
  int32_t settings[6] = {};
  uint8_t flags[2] = {};
  int32_t lastValue = 0;
};

// The segment-label settings group (label offset per unit system, current style, six settings;
// the style count is the size of the style table).
struct SegmentLabelInfo {
  double offset[3] = {}; // English, metric, third
  int32_t currentStyle = 0;
  int32_t values[6] = {};
  int32_t setting = 0; // stored with the group, read by nothing
};

// The label-table and segment-label settings of a project.
struct LabelTableSettings {
  char labelNames[8][24] = {};     // column titles 0..7
  char lineLabelNames[2][24] = {}; // titles 2 and 4 of a table of kind 1
  std::vector<SegmentLabelStyle> segStyles;
  SegmentLabelInfo segInfo;
  int32_t segLabelSwitch = 0; // segment labels of sets on
  int32_t labelSetSwitch = 0; // label sets on
  float draftAngle = 10.0f;   // degrees
  float draftAngle2 = 0.0f;   // degrees
  int32_t freeze = 0;         // label tables frozen: no table edits (not stored in the file)
  int32_t setLabelFreeze = 0; // set labels frozen (not stored in the file)
};

namespace corvex {
constexpr int kTableTextLen = 64;
constexpr uint16_t kEntryLongArc = 1u << 13;
constexpr uint16_t kEntrySwapPoints = 1u << 10;
constexpr uint32_t kTableTitleLine = 1u << 31;
constexpr uint32_t kSetLabelInUse = 1u << 29;
} // namespace corvex

// The arc of a curve entry and the values computed for its label.
struct ArcBlock {
  GEO_Point start{}, centre{}, end{};
  int longArc = 0;
  int arcPoints = 20;  // chords of the arc
  int vertexLimit = 40;
  // Results
  int direction = 0;
  double radius = 0, delta = 0, length = 0; // delta in degrees
  double chordAzimuth = 0, chord = 0;
  double tangent = -1, middle = -1; // -1 for 180 degrees and more
  double degree = 0;
  std::vector<double> xs, ys; // vertices from index 1
  int count = 0;
};

LabelTableSettings *table_Settings();

// ---- Tables
int32_t table_Create(const TableBody *tmpl, int layer, int32_t *error);
void table_CopySettings(const TableBody *tmpl, int32_t record);
void table_SetTitles(int32_t record);
// The same for a table head that is not a record (a settings block).
void table_SetTitlesOf(TableBody *table);
void table_ComputeSize(int32_t record, double scale);
int table_AddEntry(int32_t record, int position, const TableEntry *entry, int32_t *error);
void table_DeleteEntry(int32_t record, int position);
int table_FindEntry(int32_t record, int32_t first, int32_t second, int32_t third, int curve);
int table_MakeEntryText(int32_t record, int position, TableEntry *entry,
                        char texts[10][corvex::kTableTextLen]);
// corners: x of corners 0..3, then their y.
void table_GetBoxCorners(int32_t record, double corners[8]);
int table_PointInBox(int32_t record, double x, double y);
int table_GetPointXy(int32_t point, double xy[2]);

// ---- Segment-label operations
int table_GetSegStyleName(char *buffer, int style, int trim);
int table_FindSegStyle(const char *name);
int dntype_GetSegLabelSwitch();
int dntype_GetLabelSetSwitch();
int dntype_GetSetLabelInfo(int32_t set, int element, int *style, int *flag, int32_t *point);
void dntype_ClearSegLabel(int32_t set, int element);
void dntype_ClearRecLabel(int32_t set);
int dntype_LabelSetUnplaced(int32_t set);
int dntype_GetSetArcElems(int32_t set, int i, int32_t *element, int32_t *next, int32_t *end);
void dntype_ComputeCurveData(ArcBlock *arc);
int dntype_LabelFlipSide(double direction);
void dntype_MidPoint2d(const GEO_Point *a, const GEO_Point *b, GEO_Point *mid);
void dntype_SwapPoints2d(GEO_Point *a, GEO_Point *b);

// The four corners of a table record's box.
void table_BoxCorners(int32_t record, double xs[4], double ys[4]);
