// Pen-plotter files: the sheet set-up and transform, the writer of a view with its reference
// projects and grid, and the pen, move and line commands in text and binary form.
#include "drafting/plotfile.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/records/box.h"
#include "core/file/dn_db.h"
#include "core/runtime/engine.h"
#include "core/runtime/host.h"
#include "core/records/layer.h"
#include "core/file/mainblock.h"
#include "core/records/rec.h"
#include "core/file/reffile.h"
#include "core/runtime/settings.h"
#include "core/runtime/slot.h"
#include "core/file/stream.h"
#include "drafting/plot_emitters.h"
#include "drafting/plotbuff.h"
#include "drafting/plotter.h"
#include "core/records/views.h"
#include "corvex.h"
#include "fenlow.h"

using namespace corvex;

namespace {

// Turns a view into a stream of pen commands, either as text lines or as one-byte operation codes
// with binary operands. The set-up fills one shared context with the stream, the sheet transform
// and the clip limits; the writer then walks the records of the project and its references, and
// the lines that result come back through the line and point calls. Those clip in sheet units,
// apply offset and flip, and send only the pen changes and moves that are needed, judged by the
// pen state and last position in the context. The set-up must therefore run before any drawing
// call. The first stream failure found is passed up through the context's status.
constexpr uint8_t kOpSelectPen = 21;
constexpr uint8_t kOpPenUp = 22;
constexpr uint8_t kOpPenDown = 23;
constexpr uint8_t kOpMove = 24;
constexpr double kDegrees = 0.017453292519943295;

// Pen state, current pen and last position describe the plotter as the commands so far have left
// it. They decide which commands can be left out, so they must change together with what is
// written.
PlotFileContext g_file;

// The command just written: 0, or 1 with the status set when the stream failed.
int Checked() {
  int32_t code = 9;
  if (!g_file.stream || !stream_GetError(g_file.stream, &code))
    return 0;
  g_file.status = code;
  return 1;
}

// Having no stream counts as success, so the state can be tracked without writing anything.
int WriteText(const char *text) {
  if (!g_file.stream)
    return 0;
  io::PutBytes(g_file.stream, text, std::strlen(text));
  return Checked();
}

// Truncated toward zero to 32 bits.
int32_t Whole(double v) {
  const double t = std::trunc(v);
  // The negated comparisons also catch NaN, which fails both kinds of test and ends as INT32_MIN
  // instead of reaching a cast with no defined result.
  if (!(t > -2147483648.0))
    return INT32_MIN;
  if (!(t < 2147483647.0))
    return INT32_MAX;
  return static_cast<int32_t>(t);
}

int PenOffset(int pen, int layer) {
  const ProjectMainBlock *main = dn_db_Main();
  if (!main || !main->views.penOffsetOn || !layer_IsValid(layer))
    return pen;
  if (!(layer_Table()->entries[static_cast<std::size_t>(layer)].flags & layerbit::kPenShift))
    return pen;
  pen += main->views.plotterPenOffset;
  // The shifted pen is held to 1 to 255: pen 250 with an offset of 10 gives 255. Pens on layers
  // without the shift flag are returned unchanged.
  return pen < 1 ? 1 : (pen > 255 ? 255 : pen);
}

// Moves the origin to the first corner, rotates, then scales each axis. Taking x and y by value
// lets plotfile_SheetTransform pass the same variables for input and output.
void SheetPoint(double x, double y, double *ox, double *oy) {
  const double dx = x - g_file.originX, dy = y - g_file.originY;
  *ox = (dx * g_file.cosRot - dy * g_file.sinRot) * g_file.xFactor;
  *oy = (dx * g_file.sinRot + dy * g_file.cosRot) * g_file.yFactor;
}

// Tests the point as a segment of zero length, using copies because the box test takes its end
// points by address.
bool InsideCorners(double x, double y) {
  double x1 = x, y1 = y, x2 = x, y2 = y;
  return ext_SegmentInBox(&x1, &y1, &x2, &y2, g_file.corners) != 0;
}

// The projects a plot file draws: the master and, for view 0, its reference projects in use.
template <class Visit> int ForEachProject(int view, Visit &&visit) {
  const int master = slot_GetCurrent();
  int res = visit();
  // A non-zero answer from the visitor ends the walk and is handed back. Reference projects are
  // left out for views other than 0.
  if (res || view != 0)
    return res;
  if (RefFileList *list = reffile_List(master))
    for (const RefFileEntry &e : list->entries) {
      if (res)
        break;
      if (e.state == kRefClosed || e.slot < 0 || e.slot == master)
        continue;
      slot_SetCurrent(e.slot);
      res = visit();
      // The master is made current again after each visit, before the result is looked at, so an
      // early stop cannot leave a reference project current.
      slot_SetCurrent(master);
    }
  return res;
}

int GridOn(int view) {
  const ProjectSettings *s = settings_Get();
  return s && s->grid[view & 7].gridInt != 0;
}

} // namespace

PlotFileContext &plotfile_Context() { return g_file; }

void plot_SetCurrentView(int32_t view) { view_SetCurrent(view); }

int plot_ViewIsTrueSize(int32_t view) {
  int flags[4] = {};
  double exaggeration = 0, scale = 0;
  view_GetProps(view & 7, flags, &exaggeration, &scale);
  return flags[kViewUnitScale] ? 1 : 0;
}

double plot_ViewScale(int32_t view) { return view_SymbolScale(view); }

// Mirrors across the sheet width: on a sheet 1000 wide, 300 becomes 700.
double plotfile_Flip(double x) { return g_file.flip ? g_file.width - x : x; }

void plotfile_SheetTransform(double *x, double *y) { SheetPoint(*x, *y, x, y); }

// v[3] has two uses: its sign chooses the text form and its size is the x scale. With resolution
// 40 and v[3] = -2 the file is text and xFactor is 20. The four corners come as x, y pairs from
// v[7] and are stored as four x values followed by four y values.
void plot_SetupPlotFile(const double v[15], int32_t flip, void **stream) {
  PlotFileContext &c = g_file;
  c.textForm = v[3] < 0;
  c.status = 0;
  c.step = 1;
  c.xOffset = v[0];
  c.yOffset = v[1];
  c.resolution = v[2];
  c.width = c.resolution * v[5];
  c.height = c.resolution * v[6];
  c.stream = stream ? static_cast<BinStream *>(*stream) : nullptr;
  c.flip = flip;
  c.view = view_GetCurrent();
  for (int k = 0; k < 4; ++k) {
    c.worldCorners[k] = v[7 + 2 * k];
    c.worldCorners[4 + k] = v[8 + 2 * k];
  }
  c.originX = c.worldCorners[0];
  c.originY = c.worldCorners[4];
  double azimuth = 0, distance = 0;
  GEO_Inverse(&c.worldCorners[0], &c.worldCorners[4], &c.worldCorners[1], &c.worldCorners[5],
              &azimuth, &distance);
  const double north = 0;
  // The sheet is turned by the deflection between north and the direction from the first corner to
  // the second, so rotation, sines and factors must all be set before SheetPoint is used below.
  c.rotation = GEO_DeflectionAngle(&north, &azimuth);
  c.sinRot = std::sin(c.rotation * kDegrees);
  c.cosRot = std::cos(c.rotation * kDegrees);
  c.xFactor = c.resolution / std::fabs(v[3]);
  c.yFactor = c.resolution / v[4];
  double *w = c.worldWindow, *s = c.sheetWindow;
  w[0] = w[2] = c.worldCorners[0];
  w[1] = w[3] = c.worldCorners[4];
  double mx = 0, my = 0;
  for (int k = 0; k < 4; ++k) {
    const double x = c.worldCorners[k], y = c.worldCorners[4 + k];
    w[0] = std::fmin(w[0], x);
    w[1] = std::fmin(w[1], y);
    w[2] = std::fmax(w[2], x);
    w[3] = std::fmax(w[3], y);
    SheetPoint(x, y, &c.corners[k], &c.corners[4 + k]);
    mx += c.corners[k] / 4;
    my += c.corners[4 + k] / 4;
  }
  s[0] = s[2] = c.corners[0];
  s[1] = s[3] = c.corners[4];
  for (int k = 1; k < 4; ++k) {
    s[0] = std::fmin(s[0], c.corners[k]);
    s[1] = std::fmin(s[1], c.corners[4 + k]);
    s[2] = std::fmax(s[2], c.corners[k]);
    s[3] = std::fmax(s[3], c.corners[4 + k]);
  }
  // Each corner is pushed one step away from the centre so that lines lying exactly on the border
  // survive the clipping. This comes after the sheet window is taken from the corners, which gets
  // its own margin below.
  for (int k = 0; k < 4; ++k) {
    c.corners[k] += c.corners[k] >= mx ? c.step : -c.step;
    c.corners[4 + k] += c.corners[4 + k] < my ? -c.step : c.step;
  }
  // Limits the window to the sheet, then widens it by one step. Corners from -5 to 900 on a width
  // of 1000 give -1 to 901.
  s[0] = std::fmax(s[0], 0.0) - c.step;
  s[1] = std::fmax(s[1], 0.0) - c.step;
  s[2] = std::fmin(s[2], c.width) + c.step;
  s[3] = std::fmin(s[3], c.height) + c.step;
  // When the corners lie wholly off the sheet the limits cross; the window is then collapsed so
  // that high is not below low.
  if (s[2] < s[0])
    s[2] = s[0];
  if (s[3] < s[1])
    s[3] = s[1];
}

int plotfile_PenUp() {
  if (!g_file.penDown)
    return 0;
  g_file.penDown = false;
  if (g_file.textForm)
    return WriteText("Pen up\n");
  if (!g_file.stream)
    return 0;
  io::Put<uint8_t>(g_file.stream, kOpPenUp);
  return Checked();
}

int plotfile_PenDown() {
  if (g_file.penDown)
    return 0;
  g_file.penDown = true;
  if (g_file.textForm)
    return WriteText("Pen down\n");
  if (!g_file.stream)
    return 0;
  io::Put<uint8_t>(g_file.stream, kOpPenDown);
  return Checked();
}

int plotfile_SelectPen(int pen, int layer) {
  pen = PenOffset(pen, layer);
  // Compared after the offset is applied, so two pens that end as the same number cause no change
  // command.
  if (pen == g_file.currentPen)
    return 0;
  // The pen is lifted before the change so the new pen does not start on the paper where the old
  // one stopped.
  if (plotfile_PenUp())
    return 1;
  if (g_file.textForm) {
    char line[32];
    std::snprintf(line, sizeof line, "Select Pen %d\n", pen);
    if (WriteText(line))
      return 1;
  } else if (g_file.stream) {
    io::Put<uint8_t>(g_file.stream, kOpSelectPen);
    io::Put<uint8_t>(g_file.stream, static_cast<uint8_t>(pen & 0xFF));
    if (Checked())
      return 1;
  }
  // Set only after the command was written, so a failed selection is tried again next time.
  g_file.currentPen = pen;
  return 0;
}

int plotfile_Move(double x, double y) {
  // Sheet positions are not negative; the negated test sends NaN to 0 as well. The last position
  // keeps its fraction, although the command holds whole units.
  if (!(x >= 0))
    x = 0;
  if (!(y >= 0))
    y = 0;
  g_file.lastX = x;
  g_file.lastY = y;
  const int32_t ix = Whole(x), iy = Whole(y);
  if (g_file.textForm) {
    char line[64];
    std::snprintf(line, sizeof line, "Move Pen %ld %ld\n", static_cast<long>(ix),
                  static_cast<long>(iy));
    return WriteText(line);
  }
  if (!g_file.stream)
    return 0;
  io::Put<uint8_t>(g_file.stream, kOpMove);
  io::Put<int32_t>(g_file.stream, ix);
  io::Put<int32_t>(g_file.stream, iy);
  return Checked();
}

// The line is clipped twice, first to the turned corners and then to the upright sheet window,
// both before offset and flip because the limits are stored without them. The pen is selected even
// when nothing of the line remains.
void plotfile_Line(int pen, int layer, double x1, double y1, double x2, double y2,
                   int32_t *error) {
  if (plotfile_SelectPen(pen, layer)) {
    if (error)
      *error = g_file.status;
    return;
  }
  if (!ext_SegmentInBox(&x1, &y1, &x2, &y2, g_file.corners))
    return;
  const GEO_Rect box{g_file.sheetWindow[0], g_file.sheetWindow[1], g_file.sheetWindow[2],
                     g_file.sheetWindow[3]};
  if (!ext_ArcCrossesBox(&x1, &y1, &x2, &y2, &box))
    return;
  x1 = plotfile_Flip(x1 + g_file.xOffset);
  x2 = plotfile_Flip(x2 + g_file.xOffset);
  y1 += g_file.yOffset;
  y2 += g_file.yOffset;
  int failed = 0;
  // The pen is lifted and moved only when the start is a full step or more from the last position.
  // With a step of 1 and the last position at 100, a start at 100.4 continues the stroke.
  if (std::fabs(x1 - g_file.lastX) >= g_file.step || std::fabs(y1 - g_file.lastY) >= g_file.step)
    failed = plotfile_PenUp() || plotfile_Move(x1, y1);
  if (!failed)
    failed = plotfile_PenDown() || plotfile_Move(x2, y2);
  if (failed && error)
    *error = g_file.status;
}

void plotfile_Point(int pen, int layer, double x, double y, int32_t *error) {
  if (!InsideCorners(x, y))
    return;
  if (plotfile_SelectPen(pen, layer) || plotfile_PenUp()) {
    if (error)
      *error = g_file.status;
    return;
  }
  // A point is drawn as a line one unit long. Lifting the pen before and after keeps it apart from
  // neighbouring strokes.
  plotfile_Line(pen, layer, x, y, x + 1, y, error);
  if (plotfile_PenUp() && error)
    *error = g_file.status;
}

void plot_WritePlotFile(double scale, int32_t penByPen, int32_t *error) {
  PlotFileContext &c = g_file;
  int32_t code = 0;
  // the pen up of a first file, pen 1 and the home position
  plotfile_PenUp();
  plotfile_SelectPen(1, -1);
  plotfile_Move(plotfile_Flip(c.xOffset), c.yOffset);
  c.lastX = plotfile_Flip(0);
  c.lastY = 0;
  dn_roads_ResetTransform();
  // Pen 0 matches no pen that can be plotted, so the first selection in the walk writes its
  // command even for pen 1.
  c.currentPen = 0;
  code = c.status;

  PlotRecordsArgs a;
  a.output = PLOT_FILE;
  a.view = c.view;
  std::memcpy(a.window, c.sheetWindow, sizeof a.window);
  a.patternScale = a.labelScale = scale;
  a.scope = 4;
  a.penMode = 1;
  a.elevation = kUnsetValue;
  int res = 0;
  auto walk = [&](int penMap, int pen) {
    return ForEachProject(c.view, [&] {
      plotbuff_BeginEx(1, 20, 40, penMap, pen);
      a.penMap = penMap;
      a.pen = pen;
      // The group record and view filter are read inside the visit because the current project
      // differs from one visit to the next.
      a.groupRecord = active_GetLinear();
      a.viewFilter = view_GetFilterFlag(a.view);
      const int r = plot_Records(a, &code);
      return r || code ? 1 : 0;
    });
  };
  auto grid = [&](int penMap, int pen) {
    return plot_Grid(PLOT_FILE, c.view, c.worldWindow, penMap, pen, 0, 0, &code) || code ? 1 : 0;
  };
  // One pass draws all pens together in the order of the records.
  if (!code && !penByPen) {
    res = walk(1, 0);
    if (!res && GridOn(c.view) && !host_PollAbort())
      res = grid(1, 0);
    if (plotfile_PenUp() && !code)
      code = c.status;
  } else if (!code) {
    if (ProjectSettings *s = settings_Get())
      s->displayAuto.autoOpt4 = 0;
    // Plotting pen by pen walks the drawing once for each pen found in the pen map, so the plotter
    // changes pens as little as possible. A map that uses only pens 1 and 3 gives two passes.
    for (int pen = 1; pen <= 255 && !res; ++pen) {
      const ProjectSettings *s = settings_Get();
      bool used = false;
      for (int k = 0; s && k < 256 && !used; ++k)
        used = s->plot.penMap[k] == pen;
      if (!used)
        continue;
      res = walk(2, pen);
      if (!res && GridOn(c.view)) {
        if (host_PollAbort())
          break;
        res = grid(2, pen);
      }
      // A failed pen up ends the passes, but does not replace a code already recorded.
      if (plotfile_PenUp() && !code) {
        code = c.status;
        res = 1;
      }
    }
  }
  plotfile_PenUp();
  plotfile_Move(plotfile_Flip(0), 0);
  c.lastX = c.lastY = 0;
  plotfile_Move(-plotfile_Flip(c.xOffset), -c.yOffset);
  c.lastX = c.lastY = 0;
  // Buffering goes off here, so texts and lines added after the plot are drawn at once.
  plotbuff_End();
  // An error met during the walk takes precedence over the stream status, and the result is kept
  // in both the context and the caller's variable.
  if (!code)
    code = c.status;
  c.status = code;
  if (error)
    *error = code;
}

// The plot file of a view, written to the host's stream.
CORVEX_API int DN_CreatePlotFile(double d0, double d1, double d2, double d3, double d4,
                                 double d5, double d6, double d7, double d8, double d9,
                                 double d10, double d11, double d12, double d13, double d14,
                                 void **stream, int32_t view, int32_t penByPen,
                                 int32_t flip, int32_t *error) {
  return corvex::Export([&] {
    plot_SetCurrentView(view);
    dn_roads_ResetTransform();
    // Without a stream the call returns -1 and leaves the error variable as it was; the view has
    // already been made current by then.
    if (!stream || !*stream)
      return -1;
    // The setup takes the two last sheet values ahead of the others.
    const double setup[15] = {d0, d1, d2, d3, d4, d13, d14, d5, d6, d7, d8, d9, d10, d11, d12};
    // In the set-up order d13 and d14 become the sheet width and height, and d5 to d12 the four
    // corner pairs.
    plot_SetupPlotFile(setup, flip, stream);
    const double scale = plot_ViewIsTrueSize(view) ? 1.0 : plot_ViewScale(view);
    int32_t code = 0;
    plot_WritePlotFile(scale, penByPen, &code);
    // Write failures reach the caller through this variable; the return value 0 only says that a
    // stream was given.
    if (error)
      *error = code;
    host_ReportError(&code, nullptr, "dn_db", 5762);
    return 0;
  });
}
