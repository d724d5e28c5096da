// The record plotter: the walk over a view's records, the point and line emitters of every
// output, pens, the grid and the extents; and the styled-line drawers it calls.
#pragma once

#include <cstdint>
#include <vector>

#include "drafting/wendrel_plot.h"

namespace corvex {
constexpr int kNoPen = -11111;
constexpr int kHighlightPen = 0xFFFF;
constexpr int kErasePen = 0xFFFA;
constexpr double kFarAway = 9.99e9;
} // namespace corvex

struct PlotRecordsArgs {
  int output = 0;
  int view = 0;
  int penMap = 0;
  int pen = 0;
  int clipKind = 0;      // 0 none, 1 clip box, 3 clip polygon
  int transformKind = 0; // 0 none, 1 affine, 2 matrix
  int depth = 0;
  double window[4] = {}; // xmin, ymin, xmax, ymax
  int32_t groupRecord = 0;
  int32_t boundary = 0;
  int viewFilter = 0;
  double patternScale = 1;
  double labelScale = 1;
  double elevation = -9.99e29;
  int scope = 4;
  int32_t record = 0;
  int firstVertex = 0;
  int lastVertex = 0;
  int penMode = 1;
};

// 1 when an abort, a failed line or a nested plotter stopped the walk, or for an invalid
// record in scopes 1 and 2; errors travel in *error.
int plot_Records(const PlotRecordsArgs &args, int32_t *error);

int plot_EmitPoint(int output, int layer, int pen, int markerKind, double *x, double *y,
                   double *z, int32_t *error);
int plot_EmitMarkerAt(int output, int pen, double *x, double *y);
// Clip kind 3: the segment, given in the coordinates of the records, is hidden outside the
// hide polygon and its parts are mapped by the transform kind (and the sheet in output 1).
int plot_EmitLine(int clipKind, int output, int transformKind, int layer, int pen, double *x1,
                  double *y1, double *z1, double *x2, double *y2, double *z2, int32_t *error);
// The pen of a primitive by pen map (-1: not drawn).
int plot_ResolvePen(int output, int penMap, int32_t record, int highlighted, int colour,
                    int layer, int pen);
int plot_PointOutsideClip(int clipKind, double *x, double *y);
int plot_Grid(int output, int view, const double window[4], int penMap, int pen, int clipKind,
              int transformKind, int32_t *error);
void plot_RecExtents(int32_t record, double *xmin, double *ymin, double *xmax, double *ymax);
void plot_AddExtentPoint(double x, double y);
int plot_DrawRecord(int scope, int32_t record, int firstVertex, int lastVertex, int drawMode);
void plot_SaveRecordContext(int32_t record, int scope, int output, int view, int32_t group,
                            int penMode);
void plot_GetRecordContext(int32_t *record, int *scope, int *output, int *view, int32_t *group,
                           int *penMode);
// The record being drawn (0 outside a record).
int32_t plot_CurrentRecord();
// The output of the drawing under way (0 between drawings).
int plot_CurrentOutput();
void plot_SetCurrentOutput(int output);
// The plot transform (first three rows of a row-major 4x4 matrix act).
double *plot_Matrix();
// The plot transform made the identity (scale 1, 1, 1).
void dn_roads_ResetTransform();

// ---- Styled lines (linestyle.cpp)
void plot_BeginLineStyle(int32_t record, int scope, int firstVertex, int layer, int linetype,
                         int pen, int output, double scale, int transformKind, int clipKind,
                         int view);
int plot_LinetypeSegment(int first, int last, double *x1, double *y1, double *z1, double *x2,
                         double *y2, double *z2, int draw, int startAllowed, int endAllowed,
                         int32_t *error);
int plot_EmitArc(int transformKind, int output, int pen, int linetype, int arcKind,
                 int chordSetting, double *sx, double *sy, double *sz, double *mx, double *my,
                 double *ex, double *ey, double *ez, int first, int last, int draw,
                 int startAllowed, int endAllowed, int32_t *error);
// markerFlag: the control points are marked (screen outputs, pen modes 1 and -1, not for
// spline plines); the record plotter sets it for the plines it draws.
int plot_StyledPline(int32_t record, int view, int clipApplies, int clipKind, double scale,
                     const double window[4], int penMode, int transformKind, int output,
                     int layer, int pen, int startAllowed, int endAllowed, int linetype,
                     int markerFlag, int scope, int firstVertex, int lastVertex,
                     int32_t *error);
int plot_EmitDash(double *x1, double *y1, double *x2, double *y2, int32_t *error);

// ---- Clips. Clip kind 1 tests against the clip box (four corners x1, y1 .. x4, y4); clip
// kind 3 against two polygons set by the dynaview plotter and owned by it: `clip` in the
// coordinates of the output (point tests), `hide` in the coordinates of the records drawn
// (records and segments are hidden outside it before they are mapped). Null: no polygon.
void plot_SetClipBox(const double box[8]);
void plot_GetClipBox(double box[8]);
void plot_SetClipPolygons(Wendrel *clip, Wendrel *hide);
void plot_GetClipPolygons(Wendrel **clip, Wendrel **hide);
// The Wendrel of a BL, pline or set record (or, for record 0, of the polyline through
// xs, ys), hidden outside the hide polygon. `w` is initialised here. The boundary record is
// left unclipped, other record types are not built (1, `w` empty). 1 when something is left
// visible; otherwise `w` is emptied and 0 returned (error: the Wendrel error code).
int plot_ClipToPolygon(int32_t record, int32_t boundary, Wendrel *w, const double *xs,
                       const double *ys, int count, int32_t *error);
// The fallback when a curve could not be cut: `w` rebuilt, turned into at most 1000 chords
// and hidden again; the result as for plot_ClipToPolygon.
int plot_LinearizeAndHide(int32_t record, Wendrel *w, const double *xs, const double *ys,
                          int count, int32_t *error);
// A BL, pline or set record in any output, for the main pass and for block and label
// drawing: with clip kind 3 (when the clip applies) through the polygon clip and the
// record's Wendrel; else block-file entity (output 7), transfer record (output 8), or its
// styled segments. `args` gives view, clip kind, transform kind, output, window, pattern
// scale, pen mode, boundary, scope and vertex range. 1 when the drawing must stop.
int plot_LinearRecord(const PlotRecordsArgs &args, int32_t record, int layer, int pen,
                      int linetype, int clipApplies, int markerFlag, int32_t *error);

// The computed points of control point `cp` of a pline at plotter resolution (output 1):
// xs[0], ys[0] the control point, xs[1..n], ys[1..n] its curve, at most `maxPoints`; the
// vertex positions where the parts of a spiral curve begin go to `breaks`.
void plot_PlineCpPoints(int32_t record, int cp, int maxPoints, int *kind,
                        std::vector<double> &xs, std::vector<double> &ys, int *n,
                        std::vector<int> &breaks);
