// Text records, block inserts and dynaviews on the drawing.
#pragma once

#include <cstdint>
#include <string>

struct PlotRecordsArgs;

namespace corvex {
// "$File:" texts: the largest file and the most lines drawn, and the longest line kept.
constexpr long kFileTextMaxBytes = 256 * 1024;
constexpr int kFileTextMaxLines = 2000;
constexpr int kFileTextLineMax = 254;
} // namespace corvex

// A text (4), dynaview (9) or block insert (10) in the main pass; non-zero stops the walk.
int plot_DrawTextLikeRecord(int32_t record, int type, const PlotRecordsArgs &args, int pen,
                            bool clipApplies, int depth, int32_t *error);

// A text record; 1 when the user aborted.
int plot_TextRec(int32_t record, const PlotRecordsArgs &args, int pen, int clipKind,
                 int32_t *error);
// The text's characters along its path record; 0, or 1 when the text cannot follow it.
int plot_TextAlongPath(int32_t path, int32_t text, const PlotRecordsArgs &args, int pen,
                       int clipKind, int32_t *error);
// The line count of a text file named by a bare name on the search path (0 when it cannot be
// opened or is not a bare name or too large), with its widest line at height 1 in the font
// and its longest line's length. Lines are cut at kFileTextMaxLines and kFileTextLineMax.
int plot_MeasureTextFile(const char *name, int decode, int font, double *maxWidth, int *maxLength,
                         int *lineCount);

// The fields of an insert as the block plotter uses them.
struct InsertFields {
  std::string name;
  int layer = 0;
  int pen = 0;
  uint32_t flags = 0; // bits 28 to 31 of the insert's flag word
  double x = 0, y = 0, z = 0;
  double sx = 1, sy = 1, sz = 1;
  double angleX = 0, angleY = 0, rotation = 0; // degrees
};
int plot_BlockInsertRec(int32_t record, const PlotRecordsArgs &args, int pen, int clipKind,
                        int32_t *error);
// The entities of the insert's block (and two further levels of nested inserts); 1 when
// aborted or an emission failed.
int plot_BlockContents(int depth, const InsertFields &insert, const PlotRecordsArgs &args, int pen,
                       int clipKind, int transformKind, int32_t *error);
// Draws block `name` at (x, y, z) with the scales and rotation (degrees) under the nesting
// state of the running plot, as a label block is drawn. 0, or 1 when aborted.
int plot_BlockAt(const char *name, double x, double y, double z, double xScale, double yScale,
                 double rotation, int layer, int pen, const PlotRecordsArgs &args, int32_t *error);

// Segment texts (two or three anchor points) and texts with a leader, drawn by the segment
// label module. Each answers 1 when the text's own string is still to be queued (at the
// position and justification it may have moved), 0 when it was drawn.
int plot_AnchoredText(int32_t record, int32_t a, int32_t b, int32_t centre,
                      const PlotRecordsArgs &args, int pen, int clipKind, double *x, double *y,
                      int *hJust, int *vJust, int32_t *error);
int plot_TextWithLeader(int32_t record, const PlotRecordsArgs &args, int pen, int clipKind,
                        double x, double y, int hJust, int vJust, double slant, int32_t *error);

// The group record of the drawing inside a dynaview: its boundary's group link (marking the
// boundary as a dynaview's, clearing a link beyond the table), followed once more when it
// names a record other than a point; 0 when the dynaview's bit 31 is set.
int32_t plot_DynaviewGroup(int32_t record, int32_t boundary);
// A dynaview: the records of its boundary's view inside the boundary, mapped by its matrix.
int plot_DynaviewRec(int32_t record, const PlotRecordsArgs &args, int pen, int clipKind,
                     int32_t *error);
