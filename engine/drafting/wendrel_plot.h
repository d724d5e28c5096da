// A record's Wendrel drawn in a plot output, and the pieces of the record plotter it draws
// with.
#pragma once

#include <cstdint>

#include "wendrel.h"

namespace corvex {
// Plot outputs a Wendrel is drawn into.
enum PlotOutput : int {
  PLOT_HOST = 0,
  PLOT_FILE = 1,
  PLOT_EXPLODE = 2,
  PLOT_EXPLODE_TEXT = 5,
  PLOT_BLOCK_FILE = 7,
  PLOT_TRANSFER = 8,
  PLOT_EXTENTS = 9,
  PLOT_VECTORS = 10,
};
} // namespace corvex

// Draws a record's Wendrel in a plot output. Its points are mapped by the plot transform of
// `transformKind` (0 none, 1 affine, 2 matrix); segments wholly outside `clip` (null: none) are
// left out. The drawing outputs draw it with the linetype at pattern scale `scale`; explode (2)
// re-creates it as new records in world units with its radii and lengths times `scale`; block
// file, transfer and extents take the mapped points.
void polyrec_PlotWendrel(int32_t record, Wendrel *w, const GEO_Rect *clip, int recordType,
                         int layer, int colour, int linetype, int pen, int outputMode,
                         int transformKind, double scale, int32_t *error);

// The plot transform of the drawing under way (kind 0 none, 1 affine, 2 matrix) and, in the
// plot-file output, the sheet transform; in place.
void plot_TransformPoint(int kind, int output, double *x, double *y, double *z);
// One straight segment, or an arc from start through its centre to end (arc kind 1 the long
// way round), in the line style in force; -1 user abort, 0 nothing drawn, 1 drawn.
int plot_StyleSegment(int first, int last, const GEO_Point3d &a, const GEO_Point3d &b);
int plot_StyleArc(int first, int last, int arcKind, const GEO_Point3d &start,
                  const GEO_Point3d &centre, const GEO_Point3d &end);
// Block-file output: a line entity, or a whole pline record.
void blocks_WriteLine(double x1, double y1, double z1, double x2, double y2, double z2, int layer,
                      int colour, int linetype, int32_t *error);
void blocks_WritePlineRec(int32_t pline, int32_t *error);
// Transfer output of a line (the host's line slot; clipped 1 when a box clip cut it).
void host_TransferSegment(double x1, double y1, double z1, double x2, double y2, double z2,
                          int layer, int pen, int clipped, int32_t *error);
// Extents output: grows the extents of the drawing.
void plot_AddExtentPoint(double x, double y);
// Transfer output of a Wendrel arc (start, centre, end, direction): the host's arc slot, and
// its chords through the line slot when the host does not take it.
void plot_TransferWendrelArc(const GEO_Point3d &start, const GEO_Point3d &centre,
                             const GEO_Point3d &end, int direction, int layer, int pen,
                             int linetype, int first, int last, int32_t *error);
