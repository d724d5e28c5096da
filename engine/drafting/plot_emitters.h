// What the record plotter hands to the outputs and drawers built elsewhere: the plot buffer,
// the plot-file, block-file and transfer outputs, labels and the text, block-insert and
// dynaview plotters.
#pragma once

#include <cstdint>

struct PlotRecordsArgs;
struct RecordBody;

// ---- Plot buffer
void plotbuff_Begin();
void plotbuff_End();
// Draws what was queued in the output.
void plotbuff_Flush(int output, double scale);
// 0 queued (or drawn), -1 when the queue could not grow.
int plotbuff_AddLine(int layer, int pen, int linetype, double x1, double y1, double z1, double x2,
                     double y2, double z2);
int plotbuff_AddText(const char *text, int layer, int pen, int font, int hJust, int vJust, double x,
                     double y, double z, double height, double widthRatio, double slant,
                     double angle, int group, int angleKind);
// The x and y scales of the nesting transform (1 at the top level).
void plotbuff_NestingScale(double *sx, double *sy);

// ---- Plot-file output (sheet units)
void plotfile_SheetTransform(double *x, double *y);
void plotfile_Point(int pen, int layer, double x, double y, int32_t *error);
void plotfile_Line(int pen, int layer, double x1, double y1, double x2, double y2,
                   int32_t *error);

// ---- Block-file entities
void blocks_WriteBlEntity(int32_t record, int32_t *error);
void blocks_WritePlineEntity(int32_t record, int32_t *error);
void blocks_WriteSetEntity(int32_t record, int32_t *error);
void blocks_WritePointEntity(int markerKind, double x, double y, double z, int layer, int pen,
                             int32_t *error);

// ---- Transfer output; the record calls answer non-zero when the host took the record.
int host_TransferSkipPoints();
int host_TransferPointRec(int32_t record, int transformKind, int32_t *error);
int host_TransferPlineRec(int32_t record, int transformKind, int32_t *error);
int host_TransferSetRec(int32_t record, int transformKind, int32_t *error);
void host_TransferMarker(int markerKind, double x, double y, double z, int layer, int pen,
                         int32_t *error);
void host_TransferSegment(double x1, double y1, double z1, double x2, double y2, double z2,
                          int layer, int pen, int clipped, int32_t *error);

// ---- Set-element labels: the labels of vertices from..to of a drawn set.
void segplot_SetVertexLabels(const PlotRecordsArgs &args, int32_t set, int from, int to,
                             int32_t *error);
// The deferred set-label, label-set and table passes of a walk; 1 when aborted.
int plot_LabelPasses(const PlotRecordsArgs &args, bool deferredSetLabels, bool labels,
                     int32_t *error);

// ---- Text, block-insert and dynaview plotters and point labels
// A text (4), dynaview (9) or block insert (10); non-zero stops the walk.
int plot_DrawTextLikeRecord(int32_t record, int type, const PlotRecordsArgs &args, int pen,
                            bool clipApplies, int depth, int32_t *error);
// `body`: the point's body as rec_GetBody gives it now.
void ptlabel_DrawPointLabel(int32_t point, RecordBody *body, const PlotRecordsArgs &args,
                            int32_t *error);
