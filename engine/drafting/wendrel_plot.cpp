// A record's Wendrel drawn in the plot output in force.
#include "drafting/wendrel_plot.h"

#include <cstdio>

#include "core/records/rec_body.h"
#include "core/runtime/host.h"
#include "edit/polyrec.h"

using namespace corvex;

void polyrec_PlotWendrel(int32_t record, Wendrel *w, const GEO_Rect * /*clip*/, int recordType,
                         int layer, int colour, int linetype, int /*pen*/, int outputMode,
                         const double * /*transform*/, double /*scale*/, int32_t *error) {
  if (error)
    *error = 0;
  if (!w)
    return;
  int32_t err = 0;
  if (outputMode == PLOT_EXPLODE) {
    // re-created in world units, as the record's own type
    Wendrel copy{};
    WDRL_InitializeWendrel(&copy);
    int e = 0;
    WDRL_CopyWendrel(&copy, w, &e);
    if (e) {
      if (error)
        *error = e;
      return;
    }
    polyrec_WendrelToRec(0, nullptr, 0, record, 0, &copy, recordType == PLINE ? PLINE : SET, layer,
                         colour, linetype, &err);
    if (error)
      *error = err;
    return;
  }
  int kind = 0, styleOutput = 0;
  plot_StyleTransform(&kind, &styleOutput);
  bool first = true;
  for (WendrelNode *n = w->first; n && n != w->last && !err; n = n->next) {
    if (!(n->flags & WDRL_FLAG_VISIBLE))
      continue;
    WendrelSegment s{};
    WDRL_GetSegmentWendrel(w, n, &s);
    GEO_Point3d a = s.start, b = s.end, c = s.curvePoint;
    if (outputMode != PLOT_HOST && outputMode != PLOT_VECTORS && outputMode != PLOT_FILE) {
      plot_TransformPoint(kind, outputMode, &a.x, &a.y, &a.z);
      plot_TransformPoint(kind, outputMode, &b.x, &b.y, &b.z);
      plot_TransformPoint(kind, outputMode, &c.x, &c.y, &c.z);
    }
    const bool last = n->next == w->last;
    switch (outputMode) {
    case PLOT_BLOCK_FILE:
      if (recordType == PLINE) {
        blocks_WritePlineRec(record, &err);
        return void(error ? *error = err : 0);
      }
      blocks_WriteLine(a.x, a.y, a.z, b.x, b.y, b.z, layer, colour, linetype, &err);
      break;
    case PLOT_TRANSFER:
      if (s.segmentClass == WDRL_CLASS_ARC) {
        plot_TransferWendrelArc(a, c, b, s.direction, layer, colour, linetype, first, last, &err);
        if (err == 155) {
          char data[64];
          std::snprintf(data, sizeof data, "%.0f,%.0f", a.x, a.y);
          host_ReportError(&err, data, "polyrec", __LINE__);
          err = 0;
        }
      } else {
        host_TransferSegment(a.x, a.y, a.z, b.x, b.y, b.z, layer, colour, 0, &err);
      }
      break;
    case PLOT_EXTENTS:
      plot_AddExtentPoint(a.x, a.y);
      plot_AddExtentPoint(b.x, b.y);
      break;
    default: {
      // the line style of the record in force maps, clips and emits the segment
      int r = s.segmentClass == WDRL_CLASS_ARC ? plot_StyleArc(first, last, s.direction, a, c, b)
                                               : plot_StyleSegment(first, last, a, b);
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
