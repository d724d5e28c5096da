// Segment labels: the segment-label styles and abbreviation slots, set-element labels
// (segplot), segment texts with their end marks and leaders, and text frames (lab_seg).
#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "core/records/views.h"
#include "core/records/table.h"

struct ProjectMainBlock;
struct PlotRecordsArgs;

namespace corvex::seglab {
// Positions of the eight curve codes of a style.
enum CurveValue : int {
  kRadius = 0,
  kDelta = 1,
  kChordBrg = 2,
  kChordLen = 3,
  kArcLen = 4,
  kTangent = 5,
  kMidOrd = 6,
  kDoc = 7,
};
constexpr int kNotShown = -128;
constexpr int kFirstUserStyle = 5;
constexpr int kAbbrevSlots = 10;
constexpr int kSlotLineBearing = 8, kSlotLineDistance = 9;
constexpr int kScanPen = 65530; // the pass that must not move the text record
constexpr int kNameChars = 16;
constexpr int kStyleNameBuffer = 256; // the name after "\SEG=" is cut to fit this

// Fields of one style by their keywords.
inline int Code(const SegmentLabelStyle &s, int k) { return static_cast<int8_t>(s.codes[k]); }
inline int DistPos(const SegmentLabelStyle &s) { return static_cast<int8_t>(s.flags[0]); }
inline int BrgPos(const SegmentLabelStyle &s) { return static_cast<int8_t>(s.flags[1]); }
inline int Layer(const SegmentLabelStyle &s) { return s.values[0]; }
inline int TextStyleOf(const SegmentLabelStyle &s) { return s.values[1]; }
inline int ArcPlace(const SegmentLabelStyle &s) { return s.settings[0]; }
inline int BrgPlace(const SegmentLabelStyle &s) { return s.settings[1]; }
inline int DistPlace(const SegmentLabelStyle &s) { return s.settings[2]; }
inline int DistSufix(const SegmentLabelStyle &s) { return s.settings[3]; }
inline int BrgFmt(const SegmentLabelStyle &s) { return s.settings[4]; }
inline int DualUnits(const SegmentLabelStyle &s) { return s.settings[5]; }
inline int MarkEnds(const SegmentLabelStyle &s) { return s.lastValue; }

// What curve value k of an arc is: its chord's azimuth, an angle in degrees (delta, degree
// of curve) or a distance.
enum class ArcItemKind { kBearing, kAngle, kDistance };
inline ArcItemKind ArcItem(const ArcBlock &arc, int k, double *value) {
  switch (k) {
  case kChordBrg: *value = arc.chordAzimuth; return ArcItemKind::kBearing;
  case kDelta: *value = arc.delta; return ArcItemKind::kAngle;
  case kRadius: *value = arc.radius; return ArcItemKind::kDistance;
  case kChordLen: *value = arc.chord; return ArcItemKind::kDistance;
  case kArcLen: *value = arc.length; return ArcItemKind::kDistance;
  case kTangent: *value = arc.tangent; return ArcItemKind::kDistance;
  case kMidOrd: *value = arc.middle; return ArcItemKind::kDistance;
  default: *value = arc.degree; return ArcItemKind::kAngle;
  }
}
} // namespace corvex::seglab

// The plot arguments a label drawing passes on to the emitters and the styled-pline path.
struct LabelPlotArgs {
  int output = 0;
  int view = 0;
  int penMode = 1;
  int penMap = 0;
  int clipKind = 0;
  int transformKind = 0;
  double scale = 1; // plot scale
  double window[4] = {-9.99e9, -9.99e9, 9.99e9, 9.99e9};
  int32_t *error = nullptr;
};

// Where label texts and lines go: the plot buffer unless a test replaced them.
struct LabelDrawSink {
  std::function<void(const char *text, int layer, int pen, int font, int hJust, int vJust, double x,
                     double y, double z, double height, double widthRatio, double slant,
                     double angle)>
      text;
  std::function<void(int layer, int pen, int linetype, double x1, double y1, double x2, double y2)>
      line;
};
// Replaces the sink (an empty sink restores the plot buffer).
void lab_seg_SetDrawSink(LabelDrawSink sink);
// A label text (V5_DrawText queue) and a label line (V5_DrawLine queue).
void lab_seg_EmitText(const char *text, int layer, int pen, int font, int hJust, int vJust,
                      double x, double y, double z, double height, double widthRatio, double slant,
                      double angle);
void lab_seg_EmitLine(int layer, int pen, int linetype, double x1, double y1, double x2, double y2);

// ---- Styles, settings and abbreviations
// The style, or none outside the table.
const SegmentLabelStyle *lab_seg_Style(int index);
int lab_seg_StyleCount();
// The style index named by the string's "\SEG=" tag; 0 without a tag or such a style.
int lab_seg_FindSegStyle(const char *string);
// Stores style `index`; codes in the exchange order ARC_LEN, CHORD_BRG, MID_ORD, DOC,
// TANGENT, CHORD_LEN, DELTA, RADIUS, DIST_POS, BRG_POS (low bytes). 0, or -1 for an index
// outside the table.
int table_SetSegmentLabelSettings(int index, int textStyle, const int codes[10], int arcPlace,
                                  int brgPlace, int distPlace, int distSufix, int brgFormat,
                                  int dualUnits, int markEnds, const char *name);
// The prefix (at most 8 characters) and the title (at most 24) of abbreviation slot 0..9.
void lab_seg_GetAbbrevSlot(int slot, char prefix[9], char title[25]);
// The new-project prefixes and titles of the ten slots.
void lab_seg_DefaultAbbrevSlots(ProjectMainBlock &main);
// Segment-label settings of the current unit system.
double lab_seg_LabelOffset();
int lab_seg_CreateDuplicates();
int lab_seg_EndMarkLinetype();
// Drafting settings of the current unit system, the gap multiplied by the plot scale.
double lab_seg_TextGap(double scale);
double lab_seg_LineSpacing();
// The label offset as a length: positive values times the plot scale, else the magnitude.
double lab_seg_PlottedLength(double value, double scale);
// Drafting pen k (0..3) resolved for the record (a setting of 0: the record's colour).
int lab_seg_DraftPen(int k, int32_t record, const LabelPlotArgs &plot, int pen);
// The module's scratch buffer for expanded label texts, at least `length` + 81 bytes.
char *lab_seg_SizeScratch(std::size_t length);
void lab_seg_FreeScratch();

// ---- View traverse and inverse (vertical exaggeration of the view)
void plot_ViewInverse(int view, double x1, double y1, double x2, double y2, double *azimuth,
                      double *distance);

// ---- Set-element labels
// The label of element `element` (1-based) of a set; -1 when nothing was drawn.
int segplot_SetElementLabel(int32_t set, int element, const LabelPlotArgs &args);

// The label-set and label-table passes of the record plotter; 1 when aborted.
int label_LabelSetAndTablePasses(const PlotRecordsArgs &args, bool labels, int32_t *error);

// ---- Segment texts
// The distance text of a style with the precision (TABLE_NDEC or DEFAULT_NDEC).
void lab_seg_FormatDistance(double value, char *out, const SegmentLabelStyle &style, int precision);
// Draw a segment text whose anchors are two points (a, b) or two points and a centre. 1 when
// the caller is still to draw the record's string, 0 when end marks were drawn; *drawString
// is cleared when the label replaced the string.
int lab_seg_PlotLineSegText(int32_t record, int32_t a, int32_t b, const char *string, int pen,
                            int penMode, int *drawString, int *hJust, int *vJust, double *x,
                            double *y, const LabelPlotArgs &plot);
int lab_seg_PlotArcSegText(int32_t record, int32_t a, int32_t b, int32_t centre, const char *string,
                           int pen, int penMode, int *drawString, const LabelPlotArgs &plot);
// One leader from S to T of kind 1..4; 0, or -1 when a temporary pline failed.
int lab_seg_DrawLeader(int32_t record, const LabelPlotArgs &plot, double sx, double sy, double tx,
                       double ty, double endGap, double direction, int kind, int pen, int linetype,
                       int side);
// A segment text from point a to point b in the style: its record, or 0.
int32_t lab_seg_NewSegmentText(int32_t a, int32_t b, int style, double scale, int layer, int view);
// Segment texts for the segments of the selected sets; 0, or -1 after an error report.
int lab_seg_LabelSelectSegments(int layer);
// The first text record from `first` upward whose two anchors are a and b (either order) and
// whose third anchor is `third`; 0 when there is none. Result 0.
int table_GetSegmentTextRec(int32_t first, int32_t a, int32_t b, int32_t third, int32_t *result);

// The segment texts of a project by their anchor pair, for callers that look up many
// segments in one command.
class SegTextIndex {
public:
  // Indexes every text record with two anchors.
  void Build();
  // As table_GetSegmentTextRec, from the index.
  int32_t Find(int32_t first, int32_t a, int32_t b, int32_t third) const;
  void Add(int32_t record);

private:
  static uint64_t Key(int32_t a, int32_t b);
  std::unordered_map<uint64_t, std::vector<int32_t>> texts_;
};

// The segment labels of set elements in segment-label style `style` (-1: any style) made
// segment texts on `layer`: the style cleared, a text made unless the segment has one and
// duplicates are off. The count of texts made.
int edit_RemoveLabelSegStyle(int style, int layer);

// ---- Text frames
struct TextFrameCall {
  int32_t record = 0;
  const char *string = nullptr;
  int penMode = 1;
  int hJust = 0, vJust = 0;
  double x = 0, y = 0; // insertion point
  double slant = 0;    // degrees
  int pen = 0;
  int drawText = 1; // out: cleared when the frame drew the text (or it lies outside)
};
// Draws the frame, the leaders and, for kinds 2, 15 and 100 to 109, the text. 0, or -1 when
// a temporary pline could not be made.
int lab_seg_PlotTextFrame(TextFrameCall &call, const LabelPlotArgs &plot);

// ---- Temporary plines (undo off; kept in explode output, else drawn and deleted)
// Points, with the curve kind and parameter of each (0 a plain vertex). 0, or -1 when the
// record could not be made (undo is switched back either way).
struct TempVertex {
  double x = 0, y = 0;
  int curveKind = 0;
  double param = 0;
};
int lab_seg_DrawTempPline(int32_t textRecord, const LabelPlotArgs &plot,
                          const std::vector<TempVertex> &points, int pen, int linetype);
