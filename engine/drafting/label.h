// Point labels, label tables and set labels on the drawing, the label settings of sets and
// the label-set commands. Everything is queued in the plot buffer.
#pragma once

#include <cstdint>

struct PlotRecordsArgs;

// ---- Point labels
// The labels of one point record: text labels or a label block, and its symbol. `pen` is
// queued as given (a positive colour is resolved by the plot buffer, a negative value is the
// pen itself). 0.
int label_PlotPointLabels(int32_t point, double viewScale, int pen, const PlotRecordsArgs &args,
                          int32_t *error);

// The settings a point label reads, kept with the project's point-label style.
struct PointLabelStyle {
  double heightFactor = 0.088;
  double direction = 90; // degrees
  int32_t textStyle = 0;
  int32_t splitElevation = 0;
};
PointLabelStyle label_PointLabelStyle();
void label_SetPointLabelStyle(const PointLabelStyle &style);

// ---- Label tables
// The table record in the plotted view: title, rows, frame and the entries' tags. `pen` is the
// highlight pen of the running plot (pen mode -1). 0, or -1 when the host asked to stop.
int label_PlotLabelTable(int view, double viewScale, int32_t table, int penMode, int pen,
                         const PlotRecordsArgs &args, int32_t *error);
// Only the box of the table.
int label_PlotTableBox(int32_t table, int penMode, int pen, const PlotRecordsArgs &args,
                       int32_t *error);
// Only the tags of the entries (a table out of sight or of another view).
int label_PlotTableTags(int view, double viewScale, int32_t table, int penMode, int pen,
                        const PlotRecordsArgs &args, int32_t *error);
// The tag of one entry turned into text records; side -1 or 1.
int label_TableTagText(int32_t table, int entry, double viewScale, int side, int makeText,
                       int32_t *error);

// ---- Set labels
// The label of one closed set with its label on. 0.
int label_PlotSetLabel(int32_t set, int penMode, int pen, double viewScale,
                       const PlotRecordsArgs &args, int32_t *error);

struct LabelSetValues {
  double angle = 0, spacing = 0, symbolSize = 0;
  double height1 = 0, height2 = 0, height3 = 0, height4 = 0;
  int32_t pen = 0, symbol = 0, textStyle = 0, justify = 0;
  char text1[17] = {}, text2[17] = {};
};
// The settings of a set (0: the project default). 0, or -1 (no such set, no memory).
int label_SetLabelSetSettings(int32_t set, const LabelSetValues &values);
// 0, or -1 for a set without a label slot.
int label_GetLabelSetSettings(int32_t set, LabelSetValues *values);
int label_GetLabelSetFreeze();
void label_SetLabelSetFreeze(int on);
int label_LabelSetLabel();
int label_LabelSetNumber(const char *prefix, int number, int32_t set);
int label_LabelSetOn(int on);
int label_LabelSetMaketext(int32_t *error);

// ---- The record plotter's label passes: deferred set labels (non-screen outputs and
// clip polygons), label sets and tables; 1 when aborted.
int plot_LabelPasses(const PlotRecordsArgs &args, bool deferredSetLabels, bool labels,
                     int32_t *error);
// The label-set and table passes alone.
int label_LabelSetAndTablePasses(const PlotRecordsArgs &args, bool labels, int32_t *error);
