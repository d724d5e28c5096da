// Styled lines: the line style of the record being drawn, straight segments, arcs and plines.
// Every linetype is drawn solid here: one dash per segment or chord.
#include <cmath>
#include <vector>

#include "core/host.h"
#include "core/layer.h"
#include "core/ltype.h"
#include "core/plines.h"
#include "core/rec.h"
#include "core/settings.h"
#include "drafting/device.h"
#include "drafting/plot_emitters.h"
#include "drafting/plotter.h"

using namespace corvex;

namespace {

struct LineStyle {
  int linetype = 0;
  int pen = 0;
  int layer = 0;
  int output = 0;
  int transformKind = 0;
  int clipKind = 0;
  int view = 0;
  double scale = 1;
} g_style;

constexpr double kSame = 0.0001;

// hypot(dx, dy) > kSame; the sum of squares decides unless it lies within 10^-6 of the limit
// (or is not a number).
bool FartherThanSame(double dx, double dy) {
  constexpr double kSquare = kSame * kSame;
  const double s = dx * dx + dy * dy;
  if (s > kSquare * 1.000001)
    return true;
  if (s < kSquare * 0.999999)
    return false;
  return std::hypot(dx, dy) > kSame;
}

bool IsScreen(int output) { return output == PLOT_HOST || output == PLOT_VECTORS; }

bool OutsideWindow(double x1, double y1, double x2, double y2) {
  const double *w = plot_State().window;
  GEO_Rect r{w[0], w[1], w[2], w[3]};
  return GEO_LineOutsideBox(&x1, &y1, &x2, &y2, &r) != 0;
}

// Transformed ends; true when the segment is visible in the output.
bool Prepare(double &x1, double &y1, double &z1, double &x2, double &y2, double &z2) {
  if (g_style.transformKind != 0) { // kind 0 on output 0 leaves the points as they are
    plot_TransformPoint(g_style.transformKind, 0, &x1, &y1, &z1);
    plot_TransformPoint(g_style.transformKind, 0, &x2, &y2, &z2);
  }
  return !(IsScreen(g_style.output) && OutsideWindow(x1, y1, x2, y2));
}

// A segment already transformed.
int Dash(double x1, double y1, double x2, double y2, bool draw, bool visible, int32_t *error) {
  if (!draw || !visible)
    return 0;
  plot_EmitDash(&x1, &y1, &x2, &y2, error);
  return 1;
}

int ChordCount(int setting) { return setting < 1 ? 1 : setting; }

} // namespace

void plot_BeginLineStyle(int32_t /*record*/, int /*scope*/, int /*firstVertex*/, int layer,
                         int linetype, int pen, int output, double scale, int transformKind,
                         int clipKind, int view) {
  if (linetype == 255) {
    const LayerTable *t = layer_Table();
    linetype = layer_IsValid(layer) ? t->entries[static_cast<std::size_t>(layer)].linetype : 0;
  }
  if (output == PLOT_HOST)
    plot_SelectPen(pen, layer);
  if (linetype < 0)
    linetype = -linetype;
  g_style = {linetype, pen, layer, output, transformKind, clipKind, view, scale};
}

void plot_StyleTransform(int *kind, int *output) {
  *kind = g_style.transformKind;
  *output = g_style.output;
}

int plot_LinetypeSegment(int /*first*/, int /*last*/, double *x1, double *y1, double *z1,
                         double *x2, double *y2, double *z2, int draw, int /*startAllowed*/,
                         int /*endAllowed*/, int32_t *error) {
  if (*x1 == kUnsetValue || *x2 == kUnsetValue)
    return 1;
  double ax = *x1, ay = *y1, az = z1 ? *z1 : 0, bx = *x2, by = *y2, bz = z2 ? *z2 : 0;
  const bool visible = Prepare(ax, ay, az, bx, by, bz);
  return Dash(ax, ay, bx, by, draw != 0, visible, error);
}

int plot_EmitArc(int /*transformKind*/, int /*output*/, int /*pen*/, int /*linetype*/,
                 int arcKind, int chordSetting, double *sx, double *sy, double *sz, double *mx,
                 double *my, double *ex, double *ey, double * /*ez*/, int /*first*/,
                 int /*last*/, int draw, int /*startAllowed*/, int /*endAllowed*/,
                 int32_t *error) {
  if (host_CheckEscape())
    return -1;
  if (*sx == kUnsetValue || *mx == kUnsetValue || *ex == kUnsetValue)
    return 0;
  if (!draw)
    return 0; // solid lines are kind 0: nothing at all for a segment not drawn
  double xs[103], ys[103];
  int direction = 0, count = 0;
  double radius = 0, delta = 0, length = 0;
  GEO_ComputeArc(arcKind, ChordCount(chordSetting), 100, sx, sy, mx, my, ex, ey, &direction,
                 &radius, &delta, &length, xs, ys, &count);
  if (count >= 1 && FartherThanSame(xs[count] - *ex, ys[count] - *ey) && error)
    *error = 155;
  int drawn = 0;
  for (int i = 1; i < count; ++i) {
    double ax = xs[i], ay = ys[i], az = sz ? *sz : 0, bx = xs[i + 1], by = ys[i + 1], bz = az;
    const bool visible = Prepare(ax, ay, az, bx, by, bz);
    int32_t e = 0;
    drawn |= Dash(ax, ay, bx, by, true, visible, &e);
    if (e) {
      if (error)
        *error = e;
      return -1;
    }
  }
  (void)drawn;
  return 1;
}

int plot_StyleSegment(int first, int last, const GEO_Point3d &a, const GEO_Point3d &b) {
  double x1 = a.x, y1 = a.y, z1 = a.z, x2 = b.x, y2 = b.y, z2 = b.z;
  int32_t error = 0;
  return plot_LinetypeSegment(first, last, &x1, &y1, &z1, &x2, &y2, &z2, 1, 1, 1, &error);
}

int plot_StyleArc(int first, int last, int direction, const GEO_Point3d &start,
                  const GEO_Point3d &centre, const GEO_Point3d &end) {
  double sx = start.x, sy = start.y, sz = start.z, cx = centre.x, cy = centre.y;
  double ex = end.x, ey = end.y, ez = end.z;
  // the short way round unless the segment turns the other way
  double xs[3], ys[3];
  int shortDirection = 0, count = 0;
  double radius = 0, delta = 0, length = 0;
  GEO_ComputeArc(0, 0, 0, &sx, &sy, &cx, &cy, &ex, &ey, &shortDirection, &radius, &delta,
                 &length, xs, ys, &count);
  const int longArc = direction != 0 && direction != shortDirection ? 1 : 0;
  const ProjectSettings *s = settings_Get();
  int32_t error = 0;
  return plot_EmitArc(g_style.transformKind, g_style.output, g_style.pen, g_style.linetype,
                      longArc, s ? s->display.arcChords : 0, &sx, &sy, &sz, &cx, &cy, &ex, &ey,
                      &ez, first, last, 1, 1, 1, &error);
}

int plot_EmitDash(double *x1, double *y1, double *x2, double *y2, int32_t *error) {
  switch (g_style.output) {
  case PLOT_FILE: {
    double ax = *x1, ay = *y1, bx = *x2, by = *y2;
    if (g_style.clipKind != 3) {
      plotfile_SheetTransform(&ax, &ay);
      plotfile_SheetTransform(&bx, &by);
    }
    plotfile_Line(g_style.pen, g_style.layer, ax, ay, bx, by, error);
    return 0;
  }
  case PLOT_EXPLODE: {
    // every dash becomes a two-point pline in the style's pen and the solid linetype
    int32_t e = 0;
    const LayerTable *t = layer_Table();
    int32_t r = dntype_NewPlineRec(t ? t->currentLayer : 0, *x1, *y1, *x2, *y2, &e);
    if (r)
      rec_SetColorAndLinetype(r, g_style.pen, 0);
    if (e && error)
      *error = e;
    return e ? -1 : 0;
  }
  default: {
    double z1 = 0, z2 = 0;
    plot_EmitLine(g_style.clipKind, g_style.output, g_style.transformKind, g_style.layer,
                  g_style.pen, x1, y1, &z1, x2, y2, &z2, error);
    return 0;
  }
  }
}

int plot_StyledPline(int32_t record, int view, int clipApplies, int clipKind, double scale, const double * /*window*/, int /*penMode*/,
                     int transformKind, int output, int layer, int pen, int /*startAllowed*/,
                     int /*endAllowed*/, int linetype, int /*markerFlag*/, int scope,
                     int firstVertex, int lastVertex, int32_t *error) {
  const int count = dntype_PlineCpCount(record);
  int from = 1, to = count;
  if (scope == 1) {
    if (lastVertex < 1) {
      from = count - 1;
      to = count;
    } else {
      from = firstVertex < 1 ? 1 : firstVertex;
      to = lastVertex > count ? count : lastVertex;
    }
    if (from >= count)
      return 0;
  }
  plot_BeginLineStyle(record, scope, from, layer, linetype, pen, output, scale, transformKind,
                      clipApplies ? clipKind : 0, view);
  double xs[260], ys[260];
  double lastX = 0, lastY = 0;
  bool firstSeg = true;
  for (int c = from; c <= to; ++c) {
    int kind = 0, n = 0;
    dntype_PlineGetCpXY(1, record, c, &kind, xs, ys, &n);
    if (c > from &&
        (count == 2 || FartherThanSame(xs[0] - lastX, ys[0] - lastY))) {
      double x1 = lastX, y1 = lastY, z1 = 0, x2 = xs[0], y2 = ys[0], z2 = 0;
      if (plot_LinetypeSegment(firstSeg, c == to && n == 0, &x1, &y1, &z1, &x2, &y2, &z2, 1, 1,
                               1, error) < 0)
        return 1;
      firstSeg = false;
    }
    for (int i = 0; i < n; ++i) {
      double x1 = xs[i], y1 = ys[i], z1 = 0, x2 = xs[i + 1], y2 = ys[i + 1], z2 = 0;
      if (plot_LinetypeSegment(firstSeg, c == to && i + 1 == n, &x1, &y1, &z1, &x2, &y2, &z2, 1,
                               1, 1, error) < 0)
        return 1;
      firstSeg = false;
    }
    lastX = xs[n];
    lastY = ys[n];
  }
  return 0;
}
