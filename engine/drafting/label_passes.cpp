// The record plotter's label-set and table passes (the deferred set segment labels run
// first, in segplot.cpp).
#include "drafting/label.h"

#include "core/runtime/host.h"
#include "core/records/layer.h"
#include "core/records/rec.h"
#include "core/records/sets.h"
#include "core/records/table.h"
#include "drafting/device.h"
#include "drafting/flag_scan.h"
#include "drafting/plot_emitters.h"
#include "drafting/plotbuff.h"
#include "drafting/plotter.h"
#include "fenlow.h"

using namespace corvex;

namespace {

// Bit 29 of a set's presence word. The label-set pass skips any set that lacks it.
constexpr uint32_t kSetLabelOn = 1u << 29;

int ViewOf(RecordFlagWord f) { return (f & flag::kViewMask) >> flag::kViewShift; }

bool Screen(int output) { return output == PLOT_HOST || output == PLOT_VECTORS; }

// The flag tests of scopes 3, 9 and 10.
bool ScopeFlags(int scope, RecordFlagWord f) {
  // Scopes other than these three pass here. Scope 8 has its own flag test in the table loop.
  switch (scope) {
  case 3:
    return (f & flag::kSelect1) != 0;
  case 9:
    return (f & flag::kSelect2) != 0;
  case 10:
    return (f & flag::kNew) != 0;
  default:
    return true;
  }
}

// Records of the pass's type in the view that the record filter passes. Marks the scan stale
// for a candidate.
bool Candidate(const PlotRecordsArgs &a, FlagScan &scan, int32_t r, int type,
               RecordFlagWord *flags) {
  // The flags go back to the caller even for a rejected record. The view is not tested here,
  // because the table loop still needs tables of other views.
  const RecordFlagWord f = scan.Get(r);
  *flags = f;
  if ((f & flag::kTypeMask) != type || (f & flag::kDeleted))
    return false;
  scan.Stale();
  RecordBody *b = rec_GetBody(r);
  if (!b)
    return false;
  int plain = 1;
  return !rec_IsFilteredOutBody(r, f, b, 0, 0, a.viewFilter, a.elevation, a.groupRecord,
                                a.boundary, a.penMode == 1, &plain);
}

// The flag words of the records of one type that are not deleted.
auto Kind(int type) {
  return [type](RecordFlagWord f) {
    return (f & flag::kTypeMask) == type && !(f & flag::kDeleted);
  };
}

// A positive record number narrows the pass to that one record, unless the scope is 4. Zero or a
// negative number means the whole file. With no records the range becomes 1 to 0, so the loops do
// not run.
void Range(const PlotRecordsArgs &a, int32_t *first, int32_t *last) {
  const int32_t n = rec_HighWater();
  const int32_t record = a.record > n ? n : a.record;
  if (a.scope != 4 && record >= 1) {
    *first = *last = record;
  } else {
    *first = 1;
    *last = n;
  }
}

// Returns 1 only when the user has pressed escape. A failed flush shows up in `error` alone, which
// the loops test before the next record.
int Flush(const PlotRecordsArgs &a, int32_t *error) {
  plotbuff_FlushEx(a.view, a.transformKind, a.output == PLOT_EXPLODE ? PLOT_EXPLODE_TEXT : a.output,
                   a.clipKind, 0, error);
  return host_CheckEscape() ? 1 : 0;
}

// A table whose box lies out of the window (three edges, then the fourth, outside and the
// window's lower-left corner not inside the box).
bool OutOfSight(const PlotRecordsArgs &a, int32_t table) {
  // The corners come as four x values followed by four y values, so corner k is c[k], c[4 + k].
  double c[8];
  table_GetBoxCorners(table, c);
  double xs[4], ys[4];
  for (int k = 0; k < 4; ++k) {
    double z = 0;
    xs[k] = c[k];
    ys[k] = c[4 + k];
    plot_TransformPoint(a.transformKind, a.output, &xs[k], &ys[k], &z);
  }
  const double *w = plot_State().window;
  GEO_Rect r{w[0], w[1], w[2], w[3]};
  for (int k = 0; k < 4; ++k) {
    // Fresh copies for each edge keep the corners intact for the side test below, whatever the
    // call does to its arguments. The modulo closes the box: edge 3 runs from corner 3 to corner
    // 0.
    double x1 = xs[k], y1 = ys[k], x2 = xs[(k + 1) % 4], y2 = ys[(k + 1) % 4];
    if (!GEO_LineOutsideBox(&x1, &y1, &x2, &y2, &r))
      return false;
  }
  // the window lies wholly inside the box
  double wx = w[0], wy = w[1];
  // No edge meets the window at this point, so one window corner answers for the whole window. A
  // corner lying exactly on an edge counts as inside.
  bool inside = true;
  for (int k = 0; k < 4 && inside; ++k) {
    int j = (k + 1) % 4;
    inside = GEO_SideOfLineGeo(&xs[k], &ys[k], &xs[j], &ys[j], &wx, &wy) >= 0;
  }
  return !inside;
}

} // namespace

// Plots label sets first, then tables, flushing after each plotted set and each accepted table.
// Returns 1 when escape or a negative table result stops it, otherwise 0. An error ends the loops
// yet may still return 0, so callers must check `error` as well.
int label_LabelSetAndTablePasses(const PlotRecordsArgs &a, bool labels, int32_t *error) {
  int32_t first = 1, last = 0;
  Range(a, &first, &last);
  const bool ownPens = a.penMode == 1 || a.penMode == -1;
  RecordFlagWord f = 0;
  // label sets
  if (labels && ownPens && dntype_GetLabelSetSwitch() && a.scope != 1 && a.scope != 8) {
    FlagScan scan;
    for (int32_t r = scan.NextOf(first, last, SET, SET, Kind(SET)); r <= last && !*error;
         r = scan.NextOf(r + 1, last, SET, SET, Kind(SET))) {
      if (!Candidate(a, scan, r, SET, &f) || ViewOf(f) != a.view || !ScopeFlags(a.scope, f))
        continue;
      const RecordBody *b = rec_GetBody(r);
      if (!(b->h.presence & kSetLabelOn) || dntype_LabelSetUnplaced(r))
        continue;
      plot_SaveRecordContext(r, a.scope, a.output, a.view, a.groupRecord, a.penMode);
      label_PlotSetLabel(r, a.penMode, a.pen, a.labelScale, a, error);
      if (Flush(a, error))
        return 1;
    }
  }
  // tables
  if (a.penMode != 1 && a.penMode != -1 && a.penMode != 2 && a.penMode != 0)
    return 0;
  FlagScan scan;
  for (int32_t r = scan.NextOf(first, last, TABLE, TABLE, Kind(TABLE)); r <= last && !*error;
       r = scan.NextOf(r + 1, last, TABLE, TABLE, Kind(TABLE))) {
    if (!Candidate(a, scan, r, TABLE, &f) || !ScopeFlags(a.scope, f))
      continue;
    // Working copies, because the highlight cases below change the mode and pen for this table
    // only.
    int penMode = a.penMode;
    int pen = a.pen;
    if (a.scope == 8) {
      // Scope 8 handles only tables whose select and highlight flags differ. Selected but not
      // highlighted draws in mode 2 with the highlight pen; highlighted but not selected draws
      // with the caller's mode and pen.
      if (((f & flag::kSelect1) != 0) == ((f & flag::kHighlight) != 0))
        continue;
      if (f & flag::kSelect1) {
        penMode = 2;
        pen = kHighlightPen;
      }
    } else if (a.penMode == 1 && Screen(a.output) && (f & flag::kHighlight)) {
      // Mode 2 also sends the table to the box branch below, so a highlighted table on screen is
      // not drawn in full.
      penMode = 2;
    }
    const bool inView = ViewOf(f) == a.view;
    const bool sight = inView && !OutOfSight(a, r);
    int res = 0;
    if (a.scope == 8 || penMode == 2 || penMode == 0 || !labels) {
      if (sight)
        res = label_PlotTableBox(r, penMode, pen, a, error);
    } else if (sight) {
      res = label_PlotLabelTable(a.view, a.labelScale, r, penMode, pen, a, error);
    } else {
      // A table in another view or outside the window still gets its tags plotted, which is why
      // the view test does not skip it earlier.
      res = label_PlotTableTags(a.view, a.labelScale, r, penMode, pen, a, error);
    }
    if (res < 0 || Flush(a, error))
      return 1;
  }
  return 0;
}
