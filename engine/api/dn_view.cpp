// View exports, the device-transform exports, the drawing entries DN_PlotWindow and
// DN_CreateVectorsEx, and the V5 host-interface exports used while drawing.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "core/runtime/shell.h"
#include "core/file/dn_db.h"
#include "core/runtime/host.h"
#include "core/file/mainblock.h"
#include "core/runtime/path.h"
#include "core/records/rec.h"
#include "core/file/reffile.h"
#include "core/runtime/settings.h"
#include "core/runtime/slot.h"
#include "corvex.h"
#include "drafting/device.h"
#include "core/records/fonts.h"
#include "drafting/text.h"
#include "drafting/plot_emitters.h"
#include "drafting/plotter.h"
#include "core/records/views.h"
#include "roads/road_views.h"

using namespace corvex;

namespace {

// Lets the host read and change view settings, measure extents, set the device transform, draw,
// and emit lines, text and markers while a drawing runs. DN_PlotWindow and DN_CreateVectorsEx each
// fill a Drawing and hand it to Draw, which prepares the shared PlotState and then plots grid,
// reference files and records. Codes from 0 to kViews - 1 index the view table, while field, sheet
// and road codes are handled apart. Host callbacks are stored first and used later, when a field
// view is measured or plotted. Reference files are reached by switching the current slot and then
// going back to the master.
constexpr unsigned kLockOnly = 0u;

// The second modulo folds negative codes into 0 to 7 as well: -1 % 8 is -1, plus 8 gives 7, while
// 33 gives 1.
int Mod8(int view) { return ((view % 8) + 8) % 8; }

// Has to hold before a raw view code is used as an index into the view table.
bool IsRecordView(int view) { return view >= 0 && view < kViews; }

// Copies the whole fixed field, not just the text, so a non-null buffer needs room for
// kViewTextLen bytes. A null buffer means the caller doesn't want this name.
void CopyName(char *out, const char *name) {
  if (out) {
    std::memcpy(out, name, kViewTextLen);
    out[kViewTextLen - 1] = '\0';
  }
}

// A null name leaves the field cleared. Longer names are cut to kViewTextLen - 1 characters;
// strncpy writes no terminator when the name fills the field, hence the last assignment.
void StoreName(char *field, const char *name) {
  std::memset(field, 0, kViewTextLen);
  if (name)
    std::strncpy(field, name, kViewTextLen);
  field[kViewTextLen - 1] = '\0';
}

void Put4(double *a, double *b, double *c, double *d, double va, double vb, double vc,
          double vd) {
  *a = va;
  *b = vb;
  *c = vc;
  *d = vd;
}

// The outs of DN_GetViewSavedWindow after the defaults; false for an unknown view code.
bool SavedWindow(int view, int which, double *x1, double *y1, double *x2, double *y2) {
  Put4(x1, y1, x2, y2, -100, -100, 100, 100);
  ViewTable *t = view_Table();
  if (IsRecordView(view)) {
    // A missing table or an index above 6 leaves the defaults in place and still counts as
    // success, because the view code itself is known.
    if (t && which <= 6) {
      // Negative indexes fall back to window 0, so the usable range is 0 to 6.
      const double *w = t->views[view].windows[which <= 0 ? 0 : which];
      Put4(x1, y1, x2, y2, w[0], w[1], w[2], w[3]);
    }
    return true;
  }
  switch (view) {
  case kViewField:
    // Without a registered callback the default window stands.
    if (DN_FieldTExtentsProc extents = host_FieldT().extents)
      extents(x1, y1, x2, y2);
    return true;
  case kViewSheet17:
    if (t)
      Put4(x1, y1, x2, y2, t->profileWindow[0], t->profileWindow[1], t->profileWindow[2],
           t->profileWindow[3]);
    return true;
  case 32:
  case 33:
  case 35:
  case 36: {
    // The box starts as zeros and is copied out whatever the call leaves in it, so the default of
    // 100 either way does not survive for road views.
    GEO_Rect box{};
    dn_roads_GetRoadViewExtents(view, &box);
    Put4(x1, y1, x2, y2, box.xmin, box.ymin, box.xmax, box.ymax);
    return true;
  }
  default: return false;
  }
}

// The drawing of a view code above 7: field traverse and road views.
void PlotSpecialView(int view, int output) {
  // These codes have no table entry of their own, so the current view becomes the folded one: 35
  // selects view 3.
  view_SetCurrent(Mod8(view));
  plotbuff_Begin();
  // The current output is shared state. It is put back after the flush, so that code running later
  // draws where it did before.
  const int saved = plot_CurrentOutput();
  plot_SetCurrentOutput(output);
  if (view == kViewField) {
    // A failing callback shows a message and does not stop the rest of the drawing.
    if (DN_FieldTPlotProc plot = host_FieldT().plot)
      if (plot() < 0)
        host_ShowText("Failed to plot FieldT");
  }
  int32_t error = 0;
  // Uses the window that Draw copied into the plot state, so Draw must have stored it before
  // coming here.
  dn_roads_PlotRoadView(output, view, plot_State().window, &error);
  plotbuff_Flush(output, 1.0);
  plot_SetCurrentOutput(saved);
  plotbuff_End();
}

// One drawing request. Both exports fill it by position, so adding or moving a field means
// changing their initializer lists too.
struct Drawing {
  // Order is xmin, ymin, xmax, ymax.
  double window[4];
  // For grid, 1 draws it, -1 follows the project's setting for the view, and other values leave it
  // out.
  int output, view, penMap, pen, grid, scope;
  int32_t record;
  int firstVertex, lastVertex, penMode;
  // The first lets view 0 with scope 4 draw the reference files too; the second makes an aborted
  // grid end the whole drawing with -1.
  bool references, gridResultCounts;
};

// Shared state is set up first, then grid, reference files and the current project's own records
// follow in that order. The result is 0, or -1 when the record plot fails or an aborted grid
// counts.
int Draw(const Drawing &d) {
  int32_t error = 0;
  PlotState &st = plot_State();
  std::memcpy(st.window, d.window, sizeof st.window);
  // The transform, last pen, marker pen and throttle are shared between drawings, so each drawing
  // starts by resetting them.
  dn_roads_ResetTransform();
  dn_roads_ResetLastPen();
  st.markerPen = 15;
  host_ResetThrottle();
  // Field, road and unknown codes leave here, before anything indexes the per-view settings with
  // them.
  if (!IsRecordView(d.view)) {
    PlotSpecialView(d.view, d.output);
    return 0;
  }
  plotbuff_Begin();
  view_SetCurrent(d.view);
  const double scale = view_SymbolScale(d.view);
  const ProjectSettings *s = settings_Get();
  // With grid at -1 and no settings loaded the grid stays off, since s is tested before it is
  // read.
  const bool gridOn = d.grid == 1 || (d.grid == -1 && s && s->grid[d.view].gridInt != 0);
  if (gridOn) {
    const int saved = plot_CurrentOutput();
    plot_SetCurrentOutput(d.output);
    int aborted = plot_Grid(d.output, d.view, d.window, d.penMap, d.pen, 0, 0, &error);
    plot_SetCurrentOutput(saved);
    // For DN_PlotWindow an aborted grid stops here, and the buffer has to be ended on this early
    // exit too. For vector output the abort is ignored and the records are still plotted.
    if (aborted && d.gridResultCounts) {
      plotbuff_End();
      return -1;
    }
  }
  PlotRecordsArgs a;
  a.output = d.output;
  a.view = d.view;
  a.penMap = d.penMap;
  a.pen = d.pen;
  std::memcpy(a.window, d.window, sizeof a.window);
  a.viewFilter = view_GetFilterFlag(d.view);
  a.patternScale = a.labelScale = scale;
  a.scope = d.scope;
  a.record = d.record;
  a.firstVertex = d.firstVertex;
  a.lastVertex = d.lastVertex;
  a.penMode = d.penMode;
  // References are drawn before the master's records, and just when the request allows them for
  // view 0 with scope 4.
  if (d.references && d.view == 0 && d.scope == 4) {
    const int master = slot_GetCurrent();
    if (RefFileList *list = reffile_List(master))
      for (RefFileEntry &e : list->entries) {
        // Closed entries and those without a slot have nothing to draw. The master is skipped
        // because its records are plotted below.
        if (e.state == kRefClosed || e.slot < 0 || e.slot == master)
          continue;
        slot_SetCurrent(e.slot);
        plotbuff_Begin();
        PlotRecordsArgs ra = a;
        // Read after the slot switch, so the value belongs to the reference project and not to the
        // master; the copy in ra keeps the shared arguments unchanged.
        ra.groupRecord = active_Get();
        // Kept per file, so a failing reference neither stops the others nor changes the result of
        // the drawing.
        int32_t refError = 0;
        plot_Records(ra, &refError);
        slot_SetCurrent(master);
      }
  }
  plotbuff_Begin();
  // Taken once the slot is back on the master, for the same reason as in the loop.
  a.groupRecord = active_Get();
  int res = plot_Records(a, &error);
  plotbuff_End();
  return res != 0 || error != 0 ? -1 : 0;
}

} // namespace

extern "C" {

CORVEX_API int V5RegisterCallbacksVectors(DN_VectorPointProc point, DN_VectorLineProc line,
                                          DN_VectorPolygonProc polygon) {
  // The three callbacks are replaced as a set, so a host that changes one has to pass the other
  // two again.
  return Shell(kLockOnly, 0, [&] {
    host_Vectors() = {point, line, polygon};
    return 0;
  });
}

CORVEX_API int V5RegisterCallbacksFieldTExtents(DN_FieldTExtentsProc extents) {
  host_FieldT().extents = extents; // only stores a pointer: no lock
  return 0;
}

// Passing null takes the callback out again, since PlotSpecialView tests the pointer before
// calling it.
CORVEX_API int V5RegisterCallbacksFieldTPlot(DN_FieldTPlotProc plot) {
  return Shell(kLockOnly, 0, [&] {
    host_FieldT().plot = plot;
    return 0;
  });
}

CORVEX_API int DN_SetView(int32_t view) {
  return Shell(kNeedsProject | kClearBits, 0, [&] {
    // Codes beyond the table, such as the field and road views, are refused and the current view
    // stays as it was.
    if (!IsRecordView(view))
      return -1;
    view_SetCurrent(view);
    notify_Flush(0);
    return 0;
  });
}

// The four name buffers may be null, but the number outputs are written without a test. Values
// come back in effective form: exaggeration reads 1.0 while its flag is off, and symbolScale reads
// 1.0 when the unit flag is set or the stored scale is not positive.
CORVEX_API int DN_GetViewProps(int32_t view, char *name1, char *name2, char *name3, char *name4,
                               int32_t *flagA, int32_t *exaggerated, int32_t *unitScale,
                               int32_t *filter, double *exaggeration, double *symbolScale) {
  return Export([&] {
    ViewTable *t = view_Table();
    // The code is folded rather than refused, so 33 reads the properties of view 1.
    const ViewProps &p = t->views[Mod8(view)];
    CopyName(name1, p.name);
    CopyName(name2, p.axisLabels[0]);
    CopyName(name3, p.axisLabels[1]);
    CopyName(name4, p.axisLabels[2]);
    *flagA = p.flags[kViewFlagA];
    *exaggerated = p.flags[kViewExaggerated];
    *unitScale = p.flags[kViewUnitScale];
    *filter = p.flags[kViewFilter];
    *exaggeration = p.flags[kViewExaggerated] ? p.exaggeration : 1.0;
    // Compares the code as passed, not the folded one, and replaces the factor taken from the
    // table entry.
    if (view == kViewSheet17)
      *exaggeration = view_GetSheetScale();
    *symbolScale = p.flags[kViewUnitScale] || !(p.scale > 0) ? 1.0 : p.scale;
    return 0;
  });
}

CORVEX_API int DN_SetViewProps(int32_t view, const char *name1, const char *name2,
                               const char *name3, const char *name4, int32_t flagA,
                               int32_t exaggerated, int32_t unitScale, int32_t filter,
                               double exaggeration, double symbolScale) {
  return ExportNotify(0, [&] {
    // An unknown view is ignored with result 0, before the project is marked dirty.
    if (!IsRecordView(view))
      return 0;
    dn_db_MarkDirty();
    ViewProps &p = view_Table()->views[view];
    StoreName(p.name, name1);
    StoreName(p.axisLabels[0], name2);
    StoreName(p.axisLabels[1], name3);
    StoreName(p.axisLabels[2], name4);
    p.flags[kViewFlagA] = static_cast<uint8_t>(flagA);
    // View 0 cannot be exaggerated, whatever the caller asks for.
    p.flags[kViewExaggerated] = view == 0 ? 0 : static_cast<uint8_t>(exaggerated);
    p.flags[kViewUnitScale] = static_cast<uint8_t>(unitScale);
    p.flags[kViewFilter] = static_cast<uint8_t>(filter);
    p.exaggeration = exaggeration > 0 ? exaggeration : 1.0;
    // Reads the unit flag stored just above, so it must come after that line: unitScale 1 with
    // symbolScale 2.5 stores 1.0, while unitScale 0 keeps 2.5.
    p.scale = symbolScale > 0 && !p.flags[kViewUnitScale] ? symbolScale : 1.0;
    return 0;
  });
}

CORVEX_API int DN_GetViewSavedWindow(int32_t view, int32_t which, double *x1, double *y1,
                                     double *x2, double *y2) {
  return Export([&] { return SavedWindow(view, which, x1, y1, x2, y2) ? 0 : -1; });
}

CORVEX_API int DN_SetViewLastWindow(int32_t view, int32_t which, double x1, double y1, double x2,
                                    double y2) {
  return Export([&] {
    // An unknown view or an index above 6 changes nothing and still returns 0. Indexes below 1
    // write window 0, matching how SavedWindow reads them.
    if (IsRecordView(view) && which <= 6) {
      double *w = view_Table()->views[view].windows[which < 1 ? 0 : which];
      w[0] = x1;
      w[1] = y1;
      w[2] = x2;
      w[3] = y2;
    }
    return 0;
  });
}

CORVEX_API int DN_GetPlanViewRotation(double *rotation, int32_t *flag) {
  return Export([&] {
    *rotation = view_Table()->planRotation;
    *flag = view_Table()->planRotationFlag;
    return 0;
  });
}

CORVEX_API int DN_SetPlanViewRotation(double rotation, int32_t flag) {
  // The flags ask for an open project and mark it dirty, so the body just stores the two values.
  return Shell(kNeedsProject | kMarkDirty, 0, [&] {
    view_Table()->planRotation = rotation;
    view_Table()->planRotationFlag = flag;
    return 0;
  });
}

// For a table view it merges the extents of the current project with, for view 0, those of its
// open reference files; count is the sum over all of them. Special views return their saved window
// with a count of 1.
CORVEX_API int DN_GetViewExtentsEx(int32_t view, int32_t searchMask, int32_t selectedOnly,
                                   int32_t filtered, double rotation, double *xmin, double *ymin,
                                   double *xmax, double *ymax, double *zmin, double *zmax,
                                   double *scale, int32_t *count) {
  return Export([&] {
    Put4(xmin, ymin, xmax, ymax, -100, -100, 100, 100);
    *zmin = *zmax = 0;
    *scale = view_GetScale(view);
    const double degrees = RadiansToDegrees(rotation);
    if (IsRecordView(view)) {
      GEO_Rect box{};
      // Sets the box up for merging, so that the first rectangle found is not mixed with the zeros
      // above.
      GEO_InitMinmaxRect(&box);
      int32_t total = 0;
      double lo = 0, hi = 0;
      bool haveZ = false;
      // Measures whichever slot is current, so the same code serves the master and each reference
      // file.
      auto one = [&] {
        GEO_Rect r{};
        double z0 = 0, z1 = 0;
        int32_t n = 0;
        dn_db_GetViewExtentsEx(view, searchMask, selectedOnly, filtered, degrees, &r, &z0, &z1,
                               &n);
        // A project with no matching records is left out, so its zero rectangle cannot stretch the
        // result.
        if (n > 0) {
          GEO_RectUpdateMinmaxRect(&r, &box);
          // The first project found sets the range outright. Otherwise the starting zeros would
          // count, and heights from 120 to 140 would come out as 0 to 140.
          lo = haveZ ? std::fmin(lo, z0) : z0;
          hi = haveZ ? std::fmax(hi, z1) : z1;
          haveZ = true;
        }
        total += n;
      };
      one();
      if (view == 0) {
        const int master = slot_GetCurrent();
        if (RefFileList *list = reffile_List(master))
          for (RefFileEntry &e : list->entries) {
            if (e.state == kRefClosed || e.slot < 0 || e.slot == master)
              continue;
            slot_SetCurrent(e.slot);
            one();
            slot_SetCurrent(master);
          }
      }
      *count = total;
      // Nothing found gives a zero rectangle, not the default window, and zmin and zmax stay 0.
      if (total == 0) {
        Put4(xmin, ymin, xmax, ymax, 0, 0, 0, 0);
      } else {
        Put4(xmin, ymin, xmax, ymax, box.xmin, box.ymin, box.xmax, box.ymax);
        *zmin = lo;
        *zmax = hi;
      }
      return 0;
    }
    if (view == kViewField || view == kViewSheet17 || view == 32 || view == 33 || view == 35 ||
        view == 36) {
      *count = 1;
      SavedWindow(view, 0, xmin, ymin, xmax, ymax);
      return 0;
    }
    // For an unknown code the default window has been written, but count has not.
    return -1;
  });
}

CORVEX_API int DN_GetViewExtents(int32_t view, double *xmin, double *ymin, double *xmax,
                                 double *ymax, double *scale, int32_t *count) {
  double zmin = 0, zmax = 0;
  // Fixed choices: a search mask with the low twelve bits set, records not limited to the
  // selection, the filter on, and no rotation. The z range is dropped.
  return DN_GetViewExtentsEx(view, 4095, 0, 1, 0.0, xmin, ymin, xmax, ymax, &zmin, &zmax, scale,
                             count);
}

CORVEX_API int DN_GetRecExtents(int32_t record, double *xmin, double *ymin, double *xmax,
                                double *ymax) {
  return Export([&] {
    plot_RecExtents(record, xmin, ymin, xmax, ymax);
    return 0;
  });
}

CORVEX_API int DN_SetClip(int32_t xmin, int32_t ymin, int32_t xmax, int32_t ymax) {
  return Export([&] {
    plot_SetClipRect(xmin, ymin, xmax, ymax);
    return 0;
  });
}

CORVEX_API int DN_SetViewport(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  return Export([&] {
    plot_SetViewportRect(left, top, right, bottom);
    return 0;
  });
}

CORVEX_API int DN_SetWorldEx(double left, double top, double right, double bottom,
                             double rotation) {
  return Export([&] { return plot_SetWorldWindow(left, top, right, bottom, rotation); });
}

CORVEX_API int DN_SetWorld(double left, double top, double right, double bottom) {
  return DN_SetWorldEx(left, top, right, bottom, 0.0);
}

CORVEX_API int DN_PlotWindow(double xmin, double ymin, double xmax, double ymax, int32_t mode,
                             int32_t view, int32_t penMap, int32_t pen, int32_t grid,
                             int32_t scope, int32_t record, int32_t firstVertex,
                             int32_t lastVertex, int32_t penMode, int32_t /*ignored*/) {
  return Export([&] {
    // The mode argument becomes the output. The two closing flags allow reference files and let an
    // aborted grid fail the call.
    Drawing d{{xmin, ymin, xmax, ymax}, mode, view, penMap, pen, grid, scope, record,
              firstVertex, lastVertex, penMode, true, true};
    return Draw(d);
  });
}

CORVEX_API int DN_CreateVectorsEx(double xmin, double ymin, double xmax, double ymax,
                                  double resolution, int32_t view, int32_t penMap, int32_t grid,
                                  int32_t scope, int32_t record, int32_t firstVertex,
                                  int32_t lastVertex, int32_t penMode) {
  return Export([&] {
    // Bit 0x8000 of the view picks the output and is masked off below: 0x8003 means PLOT_TRANSFER
    // for view 3.
    const int output = (view & 0x8000) ? PLOT_TRANSFER : PLOT_VECTORS;
    PlotState &st = plot_State();
    // This window holds ymax before ymin, unlike the one in Drawing.
    st.vectorWindow[0] = xmin;
    st.vectorWindow[1] = ymax;
    st.vectorWindow[2] = xmax;
    st.vectorWindow[3] = ymin;
    st.deviceWidth = 10;
    // A resolution of zero or less becomes 1e-6, so the units stay positive.
    st.unitsX = st.unitsY = resolution > 0 ? resolution : 1e-6;
    Drawing d{{xmin, ymin, xmax, ymax}, output, view & ~0x8000, penMap, 0, grid, scope, record,
              firstVertex, lastVertex, penMode, false, false};
    return Draw(d);
  });
}

CORVEX_API int DN_CreateVectors(double xmin, double ymin, double xmax, double ymax,
                                double resolution, int32_t view, int32_t penMap, int32_t grid,
                                int32_t scope, int32_t record, int32_t penMode) {
  return DN_CreateVectorsEx(xmin, ymin, xmax, ymax, resolution, view, penMap, grid, scope, record,
                            0, 0, penMode);
}

CORVEX_API int V5_DrawLine(int32_t layer, int32_t pen, int32_t linetype, double x1, double y1,
                           double z1, double x2, double y2, double z2) {
  return Export([&] { return plotbuff_AddLine(layer, pen, linetype, x1, y1, z1, x2, y2, z2); });
}

CORVEX_API int V5_DrawText(const char *text, int32_t layer, int32_t pen, int32_t font,
                           int32_t hJust, int32_t vJust, double x, double y, double z,
                           double height, double widthRatio, double slant, double angle,
                           int32_t group, int32_t angleKind) {
  return Export([&] {
    // Empty text or a height of exactly zero adds nothing and counts as success; a negative height
    // goes through.
    if (!text || !text[0] || height == 0)
      return 0;
    return plotbuff_AddText(text, layer, pen, font, hJust, vJust, x, y, z, height, widthRatio,
                            slant, angle, group, angleKind);
  });
}

// Draws an upright cross of two lines with arms two units long: at x = 100 with unitsX 0.5 the
// level stroke runs from 99 to 101. The three integers and z are ignored, and the pen is the
// marker pen that Draw resets.
CORVEX_API int V5_DrawMarker(int32_t, int32_t, int32_t, double x, double y, double /*z*/) {
  return Export([&] {
    const PlotState &st = plot_State();
    const double ux = st.unitsX, uy = st.unitsY;
    const int pen = st.markerPen;
    int32_t error = 0;
    double x1 = x, y1 = y - 2 * uy, z1 = 0, x2 = x, y2 = y + 2 * uy, z2 = 0;
    plot_EmitLine(0, PLOT_HOST, 0, 0, pen, &x1, &y1, &z1, &x2, &y2, &z2, &error);
    x1 = x - 2 * ux;
    y1 = y;
    x2 = x + 2 * ux;
    y2 = y;
    plot_EmitLine(0, PLOT_HOST, 0, 0, pen, &x1, &y1, &z1, &x2, &y2, &z2, &error);
    return 0;
  });
}

CORVEX_API int V5_ViewXYScaleMatch(int32_t view, int32_t *match) {
  return Export([&] {
    *match = 1;
    double sx = 1, sy = 1;
    plotbuff_NestingScale(&sx, &sy);
    // View 0 is not asked for a scale of its own, so there just the nesting scale can break the
    // match. The two factors are compared exactly.
    if ((view > 0 && view_GetOwnScale(Mod8(view))) || sx != sy)
      *match = 0;
    return 0;
  });
}

CORVEX_API int V5_TransformPt(int32_t kind, double *x, double *y, double *z) {
  return Export([&] {
    plot_TransformPoint(kind, PLOT_HOST, x, y, z);
    return 0;
  });
}

CORVEX_API int V5_EscapeCheck(void) {
  // The same poll that DN_ConvertRec uses to stop between records.
  return Export([] { return host_PollAbort(); });
}

CORVEX_API int V5_EscapeCount(void) {
  return Export([] { return host_CheckEscape(); });
}

CORVEX_API int V5_EscapePercentCount(int32_t percent) {
  return Export([&] { return host_Progress(percent); });
}

CORVEX_API int V5_ErrorMessage(int32_t code, const void *text) {
  return Export([&] {
    host_MessageText(code, text);
    return 0;
  });
}

CORVEX_API int V5_ErrorNumber(int32_t code, int32_t value) {
  return Export([&] {
    host_MessageInt(code, value);
    return 0;
  });
}

CORVEX_API int V5_DiagLSay(const char *text) {
  return Export([&] {
    host_ShowText(text);
    return 0;
  });
}

CORVEX_API int V5_FindFile(const char *name, char *path, int32_t search, int32_t *mode,
                           int32_t *size) {
  return Export([&] {
    if (!path)
      return kRefused;
    uint32_t bits = 0;
    int64_t bytes = 0;
    const int found = path_FindFile(name, path, search, &bits, &bytes);
    if (mode)
      *mode = static_cast<int32_t>(bits);
    // The 64-bit size is capped, not wrapped: 5000000000 bytes are given as 2147483647.
    if (size)
      *size = static_cast<int32_t>(std::min<int64_t>(bytes, INT32_MAX));
    return found;
  });
}

CORVEX_API int V5_GetFontDetails(int32_t font, double *above, double *below) {
  return Export([&] {
    if (!above || !below)
      return kRefused;
    // The text code fills integers, so they go through locals and are widened to the caller's
    // doubles, whatever the load result.
    int a = 0, b = 0;
    const int loaded = text_GetFontDetails(font, &a, &b);
    *above = a;
    *below = b;
    return loaded;
  });
}

CORVEX_API int V5_SetSearchPath(const char *directory) {
  return ExportAnyTime([&] {
    // Null becomes an empty string, so the path code receives a valid pointer.
    path_SetSupportDir(directory ? directory : "");
    return 0;
  });
}

} // extern "C"
