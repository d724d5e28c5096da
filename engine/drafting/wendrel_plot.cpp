// A record's Wendrel drawn in the plot output in force.
#include "drafting/wendrel_plot.h"

#include <cstdio>

#include "core/records/rec.h"
#include "core/records/rec_body.h"
#include "core/records/views.h"
#include "core/runtime/host.h"
#include "drafting/plotter.h"
#include "edit/polyrec.h"

using namespace corvex;

namespace {

// Carries the transform kind and the output through the context pointer of WDRL_TransformWendrel
// to MapPlotPoint.
struct PlotMapping {
  int kind;
  int output;
};

void MapPlotPoint(void *context, void * /*unused*/, double *x, double *y, double *z) {
  const PlotMapping *m = static_cast<const PlotMapping *>(context);
  plot_TransformPoint(m->kind, m->output, x, y, z);
}

// True when the box lies wholly beyond one side of the clip. A box that only touches an edge is
// kept: xmax 10 against xmin 10 is not outside.
bool OutsideClipWindow(const GEO_Rect &box, const GEO_Rect *clip) {
  return clip && (box.xmax < clip->xmin || box.xmin > clip->xmax || box.ymax < clip->ymin ||
                  box.ymin > clip->ymax);
}

// Outputs drawn with the line style, which maps the points itself.
bool StyledOutput(int output) {
  return output != PLOT_EXPLODE && output != PLOT_BLOCK_FILE && output != PLOT_TRANSFER &&
         output != PLOT_EXTENTS;
}

} // namespace

void polyrec_PlotWendrel(int32_t record, Wendrel *w, const GEO_Rect *clip, int recordType,
                         int layer, int colour, int linetype, int pen, int outputMode,
                         int transformKind, double scale, int32_t *error) {
  if (error)
    *error = 0;
  if (!w)
    return;
  // the Wendrel in the output's coordinates; exploded, its radii and lengths at the plot scale
  // (elsewhere the scale is the pattern's)
  Wendrel mapped{};
  WDRL_InitializeWendrel(&mapped);
  int e = 0;
  WDRL_CopyWendrel(&mapped, w, &e);
  if (e) {
    if (error)
      *error = e;
    return;
  }
  // Releases the copy on every return from here on.
  struct Free {
    Wendrel *w;
    ~Free() { WDRL_DeleteWendrel(w); }
  } freeMapped{&mapped};
  PlotMapping map{transformKind, outputMode};
  // The points are mapped on the copy, and the caller's Wendrel keeps its own coordinates for the
  // styled outputs below.
  WDRL_TransformWendrel(&mapped, &map, nullptr, outputMode == PLOT_EXPLODE ? scale : 1, nullptr,
                        nullptr, MapPlotPoint);
  int32_t err = 0;
  if (outputMode == PLOT_EXPLODE) {
    // re-created in world units, as the record's own type
    polyrec_WendrelToRec(0, nullptr, 0, record, 0, &mapped, recordType == PLINE ? PLINE : SET,
                         layer, colour, linetype, &err);
    if (error)
      *error = err;
    return;
  }
  // The whole record is written in one call, so neither the clip window nor the segment loop
  // applies to it.
  if (outputMode == PLOT_BLOCK_FILE && recordType == PLINE) {
    blocks_WritePlineRec(record, &err);
    if (error)
      *error = err;
    return;
  }
  // Set once before the loop, since the segments below are drawn in the style in force. Without a
  // record the current view is used.
  if (StyledOutput(outputMode))
    plot_BeginLineStyle(record, 4, 1, layer, linetype, pen, outputMode, scale, transformKind, 0,
                        record ? rec_View(record) : view_GetCurrent());
  bool first = true;
  WendrelNode *m = mapped.first;
  // The original and its copy are walked in step, so n and m stand for the same segment. A node
  // stands for the segment to its successor, which is why the last node is not visited.
  for (WendrelNode *n = w->first; n && n != w->last && !err; n = n->next, m = m->next) {
    // A hidden segment leaves first as it is, so the next one can still count as the first; a
    // clipped one below clears it.
    if (!(n->flags & WDRL_FLAG_VISIBLE))
      continue;
    const bool last = n->next == w->last;
    // Tested on the copy, whose extents are in the output's coordinates.
    if (OutsideClipWindow(m->extents, clip)) {
      first = false;
      continue;
    }
    WendrelSegment s{};
    // Styled outputs get the original points because the line style maps them itself; mapped ones
    // would be transformed twice.
    WDRL_GetSegmentWendrel(StyledOutput(outputMode) ? w : &mapped, StyledOutput(outputMode) ? n : m,
                           &s);
    const GEO_Point3d a = s.start, b = s.end, c = s.curvePoint;
    switch (outputMode) {
    case PLOT_BLOCK_FILE:
      blocks_WriteLine(a.x, a.y, a.z, b.x, b.y, b.z, layer, colour, linetype, &err);
      break;
    case PLOT_TRANSFER:
      if (s.segmentClass == WDRL_CLASS_ARC) {
        plot_TransferWendrelArc(a, c, b, s.direction, layer, pen, linetype, first, last, &err);
        // Error 155 is reported with the arc's start in whole units and then cleared, so the
        // remaining segments are still drawn. Any other code ends the loop.
        if (err == 155) {
          char data[64];
          std::snprintf(data, sizeof data, "%.0f,%.0f", a.x, a.y);
          host_ReportError(&err, data, "polyrec", __LINE__);
          err = 0;
        }
      } else {
        host_TransferSegment(a.x, a.y, a.z, b.x, b.y, b.z, layer, pen, 0, &err);
      }
      break;
    case PLOT_EXTENTS:
      plot_AddExtentPoint(a.x, a.y);
      plot_AddExtentPoint(b.x, b.y);
      break;
    default: {
      // the line style maps the points and emits the pattern
      int r = s.segmentClass == WDRL_CLASS_ARC ? plot_StyleArc(first, last, s.direction, a, c, b)
                                               : plot_StyleSegment(first, last, a, b);
      // A negative result is a user abort; the error set here stops the loop and reaches the
      // caller.
      if (r < 0)
        err = -1;
      break;
    }
    }
    first = false;
  }
  if (error)
    *error = err;
}
