// The record plotter: passes over a view's records, filters, pens, the point and line
// emitters of every output, the grid and the extents.
#include "drafting/plotter.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/records/attrib.h"
#include "core/records/box.h"
#include "core/file/dn_db.h"
#include "core/records/dtype.h"
#include "core/runtime/host.h"
#include "core/runtime/ini.h"
#include "core/records/layer.h"
#include "core/file/mainblock.h"
#include "core/records/points.h"
#include "core/records/plines.h"
#include "core/records/rec.h"
#include "core/records/rec_prefetch.h"
#include "core/records/sets.h"
#include "core/runtime/settings.h"
#include "drafting/device.h"
#include "drafting/flag_scan.h"
#include "drafting/plot_emitters.h"
#include "drafting/plotbuff.h"
#include "drafting/plotfile.h"
#include "drafting/xform.h"
#include "core/records/views.h"
#include "edit/polyrec.h"

using namespace corvex;

namespace {

// Turns the records of a view into points and lines for one of several outputs, such as the
// screen, a plot file or an extents box. plot_Records sets up a Walk, runs the main pass, the
// label passes, a buffer flush and then the points pass. The passes filter each record, settle its
// pen and linetype, and hand it to a drawing routine; single points and lines end in
// plot_EmitPoint and plot_EmitLine, which switch on the output. The matrix, clip box, clip
// polygons and plot window are shared state that has to be set before a plot starts. A nonzero
// result from a pass stops the plot, while an error code travels separately through the error
// pointer.
constexpr char kModule[] = "plot";

// Row-major 4x4 matrix with the translation in elements 3, 7 and 11. plot_Matrix hands out this
// array itself, so a change made through that pointer affects the next point transformed.
double g_matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
GEO_Rect g_extents{};
int32_t g_currentRecord = 0;
int g_currentOutput = 0;
// Used for clip kind 1. plot_SetClipBox copies into it, so the caller's array need not outlive
// that call.
double g_clipBox[8] = {};
Wendrel *g_clipPolygon = nullptr; // output coordinates
Wendrel *g_hidePolygon = nullptr; // coordinates of the records drawn

// Settings of the record whose attribute chain was last walked. WalkChain fills it before the walk
// so that code run during the walk can ask for them; nothing here clears it afterwards.
struct RecordContext {
  int32_t record = 0;
  int scope = 0, output = 0, view = 0;
  int32_t group = 0;
  int penMode = 0;
} g_context;

// These two outputs are culled against the plot window; for the others, what lies outside that
// window is still passed on.
bool IsScreen(int output) { return output == PLOT_HOST || output == PLOT_VECTORS; }

int ViewOf(RecordFlagWord f) { return (f & flag::kViewMask) >> flag::kViewShift; }

// Inside the plot window `w` (screen cull of a point: strictly inside is drawn).
bool PointInWindow(const double *w, double x, double y) {
  return x > w[0] && x < w[2] && y > w[1] && y < w[3];
}
bool PointInWindow(double x, double y) { return PointInWindow(plot_State().window, x, y); }

// The window a polygon-clipped Wendrel is drawn in: the plot window on the screen, the sheet
// window in the plot file, else a box of +-1e6.
GEO_Rect OutputWindow(int output) {
  if (IsScreen(output)) {
    const double *w = plot_State().window;
    return {w[0], w[1], w[2], w[3]};
  }
  if (output == PLOT_FILE) {
    const double *w = plotfile_Context().sheetWindow;
    return {w[0], w[1], w[2], w[3]};
  }
  return {-1e6, -1e6, 1e6, 1e6};
}

bool LineOutsideWindow(double x1, double y1, double x2, double y2) {
  const double *w = plot_State().window;
  GEO_Rect r{w[0], w[1], w[2], w[3]};
  // The ends are by-value parameters, so whatever the box test does through these pointers stays
  // out of the caller's coordinates.
  return GEO_LineOutsideBox(&x1, &y1, &x2, &y2, &r) != 0;
}

// The first data-type entry of the record's code; none without a table or code.
const DataType *DataTypeOf(const RecordBody *b) {
  // Group 0 means the record has no data type, so the table is not searched.
  if (b->h.group == 0)
    return nullptr;
  DataTypeTable *t = dtype_Table();
  if (!t || t->entries.empty())
    return nullptr;
  // The search is linear and the first match wins, even if that entry is inactive; callers test
  // the active bit themselves.
  for (const DataType &d : t->entries)
    if (d.code == b->h.group)
      return &d;
  return nullptr;
}

// A type hides its records only while it is active. A missing or inactive type hides nothing.
bool HiddenByDataType(const DataType *d) {
  return d && (d->flags & dtypebit::kActive) && !(d->flags & dtypebit::kVisible);
}

int LayerLinetype(int layer) {
  const LayerTable *t = layer_Table();
  // An invalid layer number gives linetype 0 and is not used as an index.
  return layer_IsValid(layer) ? t->entries[static_cast<std::size_t>(layer)].linetype : 0;
}

// The scopes for which PassesScope tests the flag word; every other scope passes.
constexpr bool ScopeTestsFlags(int scope) {
  // Must name the same scopes as the cases of PassesScope. PointsPass skips that call when this is
  // false, so a scope added only there would have no effect on points.
  return scope == 3 || scope == 9 || scope == 10 || scope == 8;
}

// The flag tests of scopes 3, 9, 10 and 8; false skips the record.
bool PassesScope(int scope, RecordFlagWord f, bool withScope8) {
  switch (scope) {
  case 3: return (f & flag::kSelect1) != 0;
  case 9: return (f & flag::kSelect2) != 0;
  case 10: return (f & flag::kNew) != 0;
  // Scope 8 takes records whose select and highlight bits differ. Selected but not highlighted
  // passes, and so does highlighted but no longer selected; a record with both bits set or both
  // clear already agrees and is skipped.
  case 8: return !withScope8 || (((f & flag::kSelect1) != 0) != ((f & flag::kHighlight) != 0));
  default: return true;
  }
}

// What one run carries from pass to pass. It holds the arguments by reference, so they must
// outlive it.
struct Walk {
  const PlotRecordsArgs &a;
  int32_t *error;
  bool screen;
  // Set for the extents of one given record (scope 2). Passes then skips the record filter, so the
  // record is measured even if a filter would hide it.
  bool singleExtents;
  int fixedPen = kNoPen; // pen modes -1, 0 and 2
  bool labels = true;
  // The default range is empty (last before first) until plot_Records fills it in.
  int32_t first = 1, last = 0;
  // Nesting level, 1 for an outermost plot. It is handed on to the text-like records, and
  // plot_Records refuses to run when its arguments carry a depth of 3 or more.
  int depth = 1;
};

// Filter of every pass; *clip tells whether the clip kind applies to the record.
// f and b: the record's flag word and body.
bool Passes(const Walk &w, int32_t r, RecordFlagWord f, RecordBody *b, bool *clip) {
  // Starts set, and the filter may clear it through the pointer; a record for which it is cleared
  // is drawn without the clip.
  int plain = 1;
  if (w.singleExtents) {
    *clip = r != w.a.boundary;
    return true;
  }
  // The boundary record is passed to the filter as well, and below it is exempted from the clip,
  // since it would otherwise be cut by its own outline.
  if (rec_IsFilteredOutBody(r, f, b, 0, 0, w.a.viewFilter, w.a.elevation, w.a.groupRecord,
                            w.a.boundary, w.a.penMode == 1, &plain))
    return false;
  *clip = r != w.a.boundary && plain;
  return true;
}

// layer_Table() without its call when the table is already filled (it then only hands the
// table out).
inline const LayerTable *Layers() {
  const ProjectMainBlock *main = dn_db_Main();
  return main && !main->layers.entries.empty() ? &main->layers : layer_Table();
}

// Escape check after a drawn primitive.
bool Aborted() { return host_CheckEscape() != 0; }

// A range of vertices, not of segments: from 2 to 4 stands for the two segments 2-3 and 3-4.
struct Segments {
  int from = 1, to = 0; // 1-based vertex range; empty when from > to
};

// Limits the drawing to the requested vertices in scope 1; every other scope takes the whole
// record.
Segments VertexRange(const PlotRecordsArgs &a, int count) {
  Segments s{1, count};
  if (a.scope != 1)
    return s;
  int first = a.firstVertex, last = a.lastVertex;
  // No last vertex given means the final segment. A record of 5 vertices gives the range 4 to 5.
  if (last < 1) {
    first = count - 1;
    last = count;
  }
  if (first < 1)
    first = 1;
  // No segment starts at or after the last vertex, so the range is empty. With 5 vertices, a first
  // vertex of 5 gives nothing, while 4 still gives the segment 4-5.
  if (first >= count)
    return {1, 0};
  // A last vertex beyond the record is cut back to its end. A last vertex before the first is kept
  // as it is, and the loops over the range then do nothing.
  if (last > count)
    last = count;
  return {first, last};
}

// Draws the straight segments between consecutive points. Returns 1 when the segment routine asks
// to stop, otherwise 0, also for a record of fewer than two points.
int DrawBl(const Walk &w, int32_t r, BlBody *b, int layer, int pen, int linetype, bool clip) {
  const int count = b->h.count;
  if (count < 2)
    return 0;
  if (w.a.output == PLOT_BLOCK_FILE)
    blocks_WriteBlEntity(r, w.error);
  Segments s = VertexRange(w.a, count);
  // Has to come before the segments: plot_LinetypeSegment receives only the ends and a few flags,
  // so pen, layer, linetype, output, transform and clip must be set up here.
  plot_BeginLineStyle(r, w.a.scope, s.from, layer, linetype, pen, w.a.output, w.a.patternScale,
                      w.a.transformKind, clip ? w.a.clipKind : 0, w.a.view);
  const uint32_t *pts = b->Points();
  // Vertex numbers are 1-based and the array is 0-based, so segment i runs from pts[i - 1] to
  // pts[i].
  for (int i = s.from; i < s.to; ++i) {
    double x1 = 0, y1 = 0, z1 = 0, x2 = 0, y2 = 0, z2 = 0;
    dntype_PtGetXyz(static_cast<int32_t>(pts[i - 1]), &x1, &y1, &z1);
    dntype_PtGetXyz(static_cast<int32_t>(pts[i]), &x2, &y2, &z2);
    // The first flag follows the range, but the last flag marks the record's own final vertex.
    // With 5 points and the range 2 to 4, i takes 2 and 3 and the last flag is not raised.
    if (plot_LinetypeSegment(i == s.from, i + 1 == count, &x1, &y1, &z1, &x2, &y2, &z2, 1, 1, 1,
                             w.error) < 0)
      return 1;
  }
  return 0;
}

// Walks the entries and draws a piece each time an ordinary entry closes one. Arc points in
// between are only counted, and they turn that piece from a line into an arc.
int DrawSet(const Walk &w, int32_t r, SetBody *b, int layer, int pen, int linetype, bool clip) {
  const int count = b->h.count;
  if (count < 2)
    return 0;
  if (w.a.output == PLOT_BLOCK_FILE) {
    blocks_WriteSetEntity(r, w.error);
    return 0;
  }
  // The host may take the whole record at once. When it returns 0, the record is drawn piece by
  // piece below like for any other output.
  if (w.a.output == PLOT_TRANSFER) {
    int taken = host_TransferSetRec(r, w.a.transformKind, w.error);
    if (taken)
      return *w.error ? 1 : 0;
  }
  const uint32_t *e = b->Elements();
  Segments s = VertexRange(w.a, count);
  // a range ending on an arc point grows until the arc is closed
  while (w.a.scope == 1 && s.to < count && (e[s.to - 1] & kElemCurveBit))
    ++s.to;
  plot_BeginLineStyle(r, w.a.scope, s.from, layer, linetype, pen, w.a.output, w.a.patternScale,
                      w.a.transformKind, clip ? w.a.clipKind : 0, w.a.view);
  // Without settings the chord count is passed as 0.
  const int chords = settings_Get() ? settings_Get()->display.arcChords : 0;
  // Entry indices start at 1, so 0 can stand for no ordinary entry seen yet.
  int prev = 0;      // index of the previous ordinary entry
  int arcPoints = 0; // arc points since it
  bool first = true;
  for (int i = s.from; i <= s.to; ++i) {
    const uint32_t word = e[i - 1];
    // An arc point draws nothing by itself. If a range starts on arc points, they are counted and
    // then dropped at the first ordinary entry, because there is no start point for the arc.
    if (word & kElemCurveBit) {
      ++arcPoints;
      continue;
    }
    if (prev) {
      // The draw bit of the entry that ends a piece decides whether it is drawn. Undrawn pieces
      // are passed on too, with the flag cleared.
      const bool draw = (word & kElemInsertedBit) != 0;
      const bool last = i == count;
      double x1 = 0, y1 = 0, z1 = 0, x2 = 0, y2 = 0, z2 = 0;
      dntype_PtGetXyz(dntype_SetElemValue(e[prev - 1]), &x1, &y1, &z1);
      dntype_PtGetXyz(dntype_SetElemValue(word), &x2, &y2, &z2);
      int res = 0;
      if (arcPoints > 0) {
        double cx = 0, cy = 0, cz = 0;
        // The centre comes from the entry just before the closing one, whose value is a negated
        // point number. For entries point, arc, point the piece closes at i = 3, the centre is
        // e[1], and plot_EmitArc is told of arcPoints - 1 = 0 further arc points.
        dntype_PtGetXyz(-dntype_SetElemValue(e[i - 2]), &cx, &cy, &cz);
        int32_t arcError = 0;
        res = plot_EmitArc(w.a.transformKind, w.a.output, pen, linetype, arcPoints - 1, chords,
                           &x1, &y1, &z1, &cx, &cy, &x2, &y2, &z2, first, last, draw, 1, 1,
                           &arcError);
        // Error 155 is reported on the spot with the centre and start point numbers and is not
        // stored, so the walk goes on. Any other code is stored, and the pass stops when it
        // reaches the next record.
        if (arcError == 155) {
          char data[32];
          std::snprintf(data, sizeof data, "%d PC %d", -dntype_SetElemValue(e[i - 2]),
                        dntype_SetElemValue(e[prev - 1]));
          host_ReportError(&arcError, data, kModule, __LINE__);
        } else if (arcError) {
          *w.error = arcError;
        }
      } else {
        res = plot_LinetypeSegment(first, last, &x1, &y1, &z1, &x2, &y2, &z2, draw, 1, 1,
                                   w.error);
      }
      // A negative result asks to stop the whole plot, so the vertex labels below are skipped as
      // well.
      if (res < 0)
        return 1;
      // Cleared after the first piece even if its draw bit was off, so the first flag is raised
      // once per record.
      first = false;
    }
    prev = i;
    arcPoints = 0;
  }
  // Vertex labels belong to a normal screen drawing: pen mode 1 or -1, labels switched on, and no
  // polygon clip.
  if ((w.a.penMode == 1 || w.a.penMode == -1) && w.labels && w.screen && w.a.clipKind != 3)
    segplot_SetVertexLabels(w.a, r, s.from, s.to, w.error);
  return 0;
}

// Gives the record whole to the block file or to the transfer host, if the host takes it, and
// otherwise to plot_StyledPline, which gets the vertex range as the raw arguments and not through
// VertexRange.
int DrawPline(const Walk &w, int32_t r, int layer, int pen, int linetype, bool clip,
              int markerFlag) {
  if (w.a.output == PLOT_BLOCK_FILE) {
    blocks_WritePlineEntity(r, w.error);
    return 0;
  }
  if (w.a.output == PLOT_TRANSFER) {
    int taken = host_TransferPlineRec(r, w.a.transformKind, w.error);
    if (taken)
      return *w.error ? 1 : 0;
  }
  return plot_StyledPline(r, w.a.view, clip, w.a.clipKind, w.a.patternScale, w.a.window,
                          w.a.penMode, w.a.transformKind, w.a.output, layer, pen, 1, 1,
                          linetype, markerFlag, w.a.scope, w.a.firstVertex, w.a.lastVertex,
                          w.error) != 0
             ? 1
             : 0;
}

// plot_ResolvePen of the record's body; `layers`: layer_Table() when the caller has it.
[[gnu::noinline]] int ResolvePen(int output, int penMap, const RecordBody *b, int highlighted,
                                 int colour, int layer, int pen,
                                 const LayerTable *layers = nullptr);

// The pen of a record in pen modes 1, 3 and 4, and whether it is highlighted, from the
// walk's settings: `highlightApplies` in pen mode 1 on a screen outside scope 8.
[[gnu::always_inline]] inline int PenOf(const PlotRecordsArgs &a, bool screen,
                                        bool highlightApplies, int scope, int penMap,
                                        const RecordBody *b, RecordFlagWord f, bool *hl,
                                        const LayerTable *layers) {
  *hl = highlightApplies && (f & flag::kHighlight);
  // In scope 8 a selected record gets the highlight pen whatever its colour or pen map; one that
  // is only highlighted falls through to its ordinary pen.
  if (scope == 8 && (f & flag::kSelect1))
    return kHighlightPen;
  if (penMap == 0 && b->h.colour != 0) // ResolvePen's first case, the colour as it is
    return screen && *hl ? kHighlightPen : b->h.colour;
  return ResolvePen(a.output, penMap, b, *hl ? 1 : 0, b->h.colour, b->h.layer, a.pen, layers);
}

bool HighlightApplies(const Walk &w) {
  return w.a.penMode == 1 && w.screen && w.a.scope != 8;
}

inline int RecordPen(const Walk &w, const RecordBody *b, RecordFlagWord f, bool *hl,
                     const LayerTable *layers = nullptr) {
  return PenOf(w.a, w.screen, HighlightApplies(w), w.a.scope, w.a.penMap, b, f, hl, layers);
}

// WalkAttributes for a record with an attribute link.
[[gnu::noinline]] bool WalkChain(Walk &w, int32_t r, int type, RecordBody *b,
                                 RecordBody **body) {
  // Zero or less means there is no chain to walk, and the record can be drawn as it is.
  if (dntype_GetAttrLink(b) <= 0)
    return true;
  // Saved before the walk starts, because code run by the walk reads it back through
  // plot_GetRecordContext.
  plot_SaveRecordContext(r, w.a.scope, w.a.output, w.a.view, w.a.groupRecord, w.a.penMode);
  attrib_WalkChain(r);
  // Empties the buffer before the record itself is drawn. An exploding plot flushes under its text
  // output kind.
  plotbuff_FlushEx(w.a.view, w.a.transformKind,
                   w.a.output == PLOT_EXPLODE ? PLOT_EXPLODE_TEXT : w.a.output, w.a.clipKind, 0,
                   w.error);
  // Fetched again, since the walk may have changed or removed the record and the old pointer may
  // no longer hold.
  b = rec_GetBody(r);
  if (body)
    *body = b;
  // False tells the caller to drop the record, either because it has no body any more or because
  // its type changed during the walk.
  return b && (rec_GetFlags(r) & flag::kTypeMask) == static_cast<uint32_t>(type);
}

// The record's attribute chain, walked before the record is drawn (a point: after); false
// when the record is then no longer of its type. *body: the record's body after it.
inline bool WalkAttributes(Walk &w, int32_t r, int type, RecordBody **body = nullptr) {
  // A missing body also gives true, with *body set to null, so callers that ask for the body have
  // to test it.
  RecordBody *b = rec_GetBody(r);
  if (body)
    *body = b;
  // dntype_GetAttrLink gives 0 without the link
  if (!b || b->Type() == TABLE || !b->HasAttrLink())
    return true;
  return WalkChain(w, r, type, b, body);
}

// Hints to the cache that a record's body (a point's header and coordinates) or a pline's
// codes and first control points are read soon; no effect on anything else (rec_Prefetch:
// gcc dropped these hints as __builtin_prefetch, calls and all).
// `whole`: the last line of a pline body too (its control points' vector may lie there).
inline void PrefetchBody(int32_t r, bool whole = false) {
  // Callers ask for record numbers ahead of the current one, which can run past the end of the
  // table, so the range is checked here.
  const RecordTable *t = rec_Table();
  if (!t || r < 1 || r > t->highWater)
    return;
  if (const char *b = reinterpret_cast<const char *>(t->bodies[static_cast<std::size_t>(r)].get())) {
    rec_Prefetch(b);
    rec_Prefetch(b + 64);
    rec_Prefetch(b + 128);
    if (whole)
      rec_Prefetch(b + sizeof(PlineBody) - 1);
  }
}
inline void PrefetchControlPoints(const RecordBody *b) {
  if (!b || b->Type() != PLINE)
    return;
  const PlineBody &pl = *static_cast<const PlineBody *>(b);
  const char *at = reinterpret_cast<const char *>(pl.cps.data());
  // Limited to 16 control points, so that a long pline does not flood the cache with data needed
  // much later.
  const std::size_t bytes = (pl.cps.size() < 16 ? pl.cps.size() : 16) * sizeof(ControlPoint);
  for (std::size_t k = 0; k < bytes; k += 64)
    rec_Prefetch(at + k);
  rec_Prefetch(pl.codes.data());
}

// How many records ahead of the point drawn the points pass asks for a body: far enough for
// points passed over outside the window too.
constexpr int32_t kPrefetchAhead = 16;

// Draws every type from BL to BLOCK in record order. Returns 1 only when the plot is to stop; an
// error ends the pass with 0, and the caller finds the code in *w.error.
int MainPass(Walk &w) {
  FlagScan flags;
  const int view = w.a.view;
  // The type test relies on the numeric order of the type codes, so a type numbered between BL and
  // BLOCK is visited too and ends in the default case of the switch below.
  auto drawn = [view](RecordFlagWord f) {
    const int type = f & flag::kTypeMask;
    return type >= BL && type <= BLOCK && ViewOf(f) == view && !(f & flag::kDeleted);
  };
  for (int32_t r = flags.NextOf(w.first, w.last, BL, BLOCK, drawn); r <= w.last;
       r = flags.NextOf(r + 1, w.last, BL, BLOCK, drawn)) {
    if (*w.error)
      return 0;
    // The flag word is copied before the scan is marked stale; the rest of this turn works with
    // the copy, even if drawing alters the record's flags.
    const RecordFlagWord f = flags.Get(r);
    const int type = f & flag::kTypeMask;
    flags.Stale();
    // a pline takes long enough to draw that the next records' bodies come in meanwhile
    PrefetchBody(r + 2, true);
    PrefetchControlPoints(rec_GetBody(r + 1));
    RecordBody *b = rec_GetBody(r);
    if (!b)
      continue;
    bool clip = false;
    if (!Passes(w, r, f, b, &clip) || !PassesScope(w.a.scope, f, true))
      continue;
    // Set before the attribute walk, so that code run during the walk can already ask which record
    // is being drawn.
    g_currentRecord = r;
    if (type != TABLE && !WalkAttributes(w, r, type))
      continue;
    // Read again, because the attribute walk may have replaced the body.
    b = rec_GetBody(r);
    const bool ownStyle = w.a.penMode == 1 || w.a.penMode == -1;
    const DataType *d = DataTypeOf(b);
    if (ownStyle && HiddenByDataType(d))
      continue;
    int linetype = 0;
    // pen modes 3 and 4 draw as pen mode 1, linetypes included (exploding makes their dashes)
    if (ownStyle || w.a.penMode == 3 || w.a.penMode == 4) {
      // Linetype 255 on a record with a data type is looked up: an active type gives its own
      // linetype, an inactive one leaves the choice to the record's layer. Without a data type the
      // 255 is passed on unchanged.
      linetype = b->h.linetype;
      if (linetype == 255 && d)
        linetype = (d->flags & dtypebit::kActive) ? d->linetype : LayerLinetype(b->h.layer);
    } else if (w.a.penMode == 2 && ini_GetDrawTraceSolid() == 0 &&
               (type == BL || type == PLINE || type == SET)) {
      // The fixed highlight pen keeps the dashes of linear records unless solid tracing is set.
      // The erase pen of mode 0 gets linetype 0.
      linetype = b->h.linetype;
    }
    int pen = w.fixedPen;
    if (w.fixedPen == kNoPen) {
      bool hl = false;
      pen = RecordPen(w, b, f, &hl);
      // Pen -1 means not drawn. Text-like records go on regardless, and the -1 is passed to
      // plot_DrawTextLikeRecord.
      if (pen == -1 && type != TEXT && type != DYNAVIEW && type != BLOCK)
        continue;
      // With solid tracing, highlighted records are drawn with linetype 0. Scope 8 needs its own
      // test, because the highlight flag from RecordPen stays false in that scope.
      if (ini_GetDrawTraceSolid() != 0 &&
          (hl || (w.a.scope == 8 && (f & flag::kSelect1))))
        linetype = 0;
    }
    const int layer = b->h.layer;
    int res = 0;
    // The polygon clip cuts linear records as a whole before they are drawn, so they bypass the
    // switch below. Text-like records still go through it with the clip flag.
    if (clip && w.a.clipKind == 3 && (type == BL || type == PLINE || type == SET)) {
      res = plot_LinearRecord(w.a, r, layer, pen, linetype, 1, 1, w.error);
      g_currentRecord = 0;
      if (res || Aborted())
        return 1;
      continue;
    }
    switch (type) {
    case BL: res = DrawBl(w, r, static_cast<BlBody *>(b), layer, pen, linetype, clip); break;
    case PLINE:
      if (b->h.count >= 2)
        res = DrawPline(w, r, layer, pen, linetype, clip, 1);
      break;
    case SET: res = DrawSet(w, r, static_cast<SetBody *>(b), layer, pen, linetype, clip); break;
    case TEXT:
    case DYNAVIEW:
    case BLOCK: res = plot_DrawTextLikeRecord(r, type, w.a, pen, clip, w.depth, w.error); break;
    default: break;
    }
    g_currentRecord = 0;
    // The escape check comes after each record, so a cancelled plot ends with a completed record.
    if (res || Aborted())
      return 1;
  }
  return 0;
}

// Draws the points of the view, then each point's attribute chain and label. It follows the same
// filters as MainPass, but has its own shortcuts, because a view can hold very many points.
int PointsPass(Walk &w) {
  // The host is asked whether to leave out points only for an outermost transfer, not for one
  // nested inside a text-like record.
  const bool topTransfer = w.a.output == PLOT_TRANSFER && w.depth == 1;
  const bool skipPoints = topTransfer && host_TransferSkipPoints() != 0;
  const double *window = plot_State().window;
  // the walk's settings, which drawing leaves as they are
  const int output = w.a.output, transformKind = w.a.transformKind, clipKind = w.a.clipKind;
  const int scope = w.a.scope, fixedPen = w.fixedPen, penMap = w.a.penMap;
  const bool screen = w.screen, labels = w.labels, highlightApplies = HighlightApplies(w);
  const int32_t last = w.last, boundary = w.a.boundary;
  const bool singleExtents = w.singleExtents;
  const bool scopeTests = ScopeTestsFlags(scope);
  int32_t *const error = w.error;
  FlagScan flags;
  const int view = w.a.view;
  auto point = [view](RecordFlagWord f) {
    return (f & flag::kTypeMask) == POINT && ViewOf(f) == view && !(f & flag::kDeleted);
  };
  for (int32_t r = flags.Next(w.first, last, point); r <= last;
       r = flags.Next(r + 1, last, point)) {
    if (*error)
      return 0;
    const RecordFlagWord f = flags.Get(r);
    flags.Stale();
    PrefetchBody(r + kPrefetchAhead);
    RecordBody *b = rec_GetBody(r);
    if (!b)
      continue;
    auto *p = static_cast<PointBody *>(b);
    double x = p->x, y = p->y, z = p->z;
    // An unset x marks a point without coordinates; there is nothing to transform or draw.
    if (x == kUnsetValue)
      continue;
    // On screen a point outside the window draws nothing whatever the filters say: cull it
    // before them (the tests in between have no effects).
    if (screen) {
      if (transformKind != 0) // kind 0 leaves a screen output's points as they are
        plot_TransformPoint(transformKind, output, &x, &y, &z);
      if (!PointInWindow(window, x, y))
        continue;
    }
    bool clip = false;
    const LayerTable *layers = nullptr; // layer_Table() when it was read
    // The general filter runs for single-record extents and for a body whose type differs from the
    // flag word. Real points take the short form below, which has to stay in step with
    // rec_IsFilteredOutBody.
    if (singleExtents || b->Type() != POINT) {
      if (!Passes(w, r, f, b, &clip))
        continue;
    } else {
      // Passes() of a point record: for a point rec_IsFilteredOutBody goes no further than
      // the record's switch, its layer's switch and the isolation, and leaves the plain flag
      // set
      if (!(f & flag::kOn))
        continue;
      layers = Layers();
      if (!layer_Shows(layers, b->h.layer))
        continue;
      clip = r != boundary;
    }
    int pen = fixedPen;
    if (fixedPen == kNoPen) {
      bool hl = false;
      pen = PenOf(w.a, screen, highlightApplies, scope, penMap, b, f, &hl, layers);
    }
    if (HiddenByDataType(DataTypeOf(b)) || (scopeTests && !PassesScope(scope, f, true)))
      continue;
    // Screen points were transformed before the cull above; doing it here for the others as well
    // means each point is transformed once.
    if (!screen)
      plot_TransformPoint(transformKind, output, &x, &y, &z);
    // The clip test comes after the transform because the clip polygon is held in output
    // coordinates. A point clipped away loses its attributes and label too.
    if (clipKind != 0 && clip && plot_PointOutsideClip(clipKind, &x, &y))
      continue;
    g_currentRecord = r;
    int drawn = 1;
    if (output == PLOT_HOST) { // plot_EmitPoint, the window tested above
      // Pen -1 suppresses the marker, but the point still counts as drawn, so its attributes and
      // label follow.
      if (pen != -1) {
        plot_SelectPen(pen, p->h.layer);
        plot_DeviceMarker(x, y);
      }
    } else if (output == PLOT_EXPLODE || output == PLOT_EXPLODE_TEXT)
      drawn = 1;
    else if (output == PLOT_TRANSFER)
      drawn = skipPoints ? 1 : host_TransferPointRec(r, transformKind, error);
    else
      drawn = plot_EmitPoint(output, p->h.layer, pen, 0, &x, &y, &z, error);
    // Zero means the point was not drawn, as when the output failed or the host did not take it;
    // its attributes and label are then skipped.
    if (drawn) {
      if (Aborted())
        return 1;
      RecordBody *now = nullptr;
      if (!WalkAttributes(w, r, POINT, &now)) {
        g_currentRecord = 0;
        continue;
      }
      // ptlabel_DrawPointLabel draws nothing for a point without a label pair
      if (labels && now && now->Type() == POINT && static_cast<PointBody *>(now)->LabelPair())
        ptlabel_DrawPointLabel(r, now, w.a, error);
    }
    g_currentRecord = 0;
  }
  return 0;
}

} // namespace

// Returns the live matrix, not a copy.
double *plot_Matrix() { return g_matrix; }

void dn_roads_ResetTransform() { xform_InitScaleMatrix(1, 1, 1, g_matrix); }

// Applies the matrix in place: kind 1 in the plane, kind 2 in space, any other kind not at all.
// The plot file then adds its sheet transform whatever the kind.
void plot_TransformPoint(int kind, int output, double *x, double *y, double *z) {
  const double *m = g_matrix;
  if (kind == 1) {
    // Copied first, because *x is overwritten before *y is computed from the old x. With m[0] = 2,
    // m[1] = 0 and m[3] = 10, an x of 5 becomes 20.
    const double px = *x, py = *y;
    *x = m[0] * px + m[1] * py + m[3];
    *y = m[4] * px + m[5] * py + m[7];
  } else if (kind == 2) {
    // A null z counts as height 0 and gets no result written back.
    const double px = *x, py = *y, pz = z ? *z : 0;
    *x = m[0] * px + m[1] * py + m[2] * pz + m[3];
    *y = m[4] * px + m[5] * py + m[6] * pz + m[7];
    // A height beyond about a hundred million either way becomes the unset value; 1e8 does, 9e7
    // does not. The negated test catches a NaN as well.
    if (z) {
      *z = m[8] * px + m[9] * py + m[10] * pz + m[11];
      if (!(*z > -9.99e7 && *z < 9.99e7))
        *z = kUnsetValue;
    }
  }
  if (output == PLOT_FILE)
    plotfile_SheetTransform(x, y);
}

// Gives 0 once a plot has finished.
int32_t plot_CurrentRecord() { return g_currentRecord; }
int plot_CurrentOutput() { return g_currentOutput; }
void plot_SetCurrentOutput(int output) { g_currentOutput = output; }

void plot_SaveRecordContext(int32_t record, int scope, int output, int view, int32_t group,
                            int penMode) {
  // The values are matched by position, so their order has to follow the fields of RecordContext.
  g_context = {record, scope, output, view, group, penMode};
}

void plot_GetRecordContext(int32_t *record, int *scope, int *output, int *view, int32_t *group,
                           int *penMode) {
  *record = g_context.record;
  *scope = g_context.scope;
  *output = g_context.output;
  *view = g_context.view;
  *group = g_context.group;
  *penMode = g_context.penMode;
}

namespace {

// Works in two steps: find the colour (the record's own, else its layer's, else that of an active
// data type, which overrides the layer), then turn it into a pen by the pen map.
int ResolvePen(int output, int penMap, const RecordBody *b, int highlighted, int colour,
               int layer, int pen, const LayerTable *known) {
  const LayerTable *layers = nullptr;
  int c = colour;
  // Colour 0 means that the record does not set its own.
  if (c == 0) {
    // The block file keeps the 0, and the pen map is not applied.
    if (output == PLOT_BLOCK_FILE)
      return 0;
    layers = known ? known : layer_Table();
    // An invalid layer number falls back to layer 0.
    const int l = layer_IsValid(layer) ? layer : 0;
    if (layers && l < static_cast<int>(layers->entries.size())) {
      const LayerEntry &e = layers->entries[static_cast<std::size_t>(l)];
      c = b && b->Type() == POINT ? e.pointColour : e.colour;
    }
    // Tested on the record itself, since the colour passed in may differ from its own. Unlike
    // DataTypeOf, this search passes over inactive entries and goes on to a later active one with
    // the same code.
    if (b && b->h.colour == 0 && b->h.group != 0)
      if (DataTypeTable *t = dtype_Table(); t && !t->entries.empty())
        for (const DataType &d : t->entries)
          if (d.code == b->h.group && (d.flags & dtypebit::kActive)) {
            c = d.colour;
            break;
          }
  }
  auto tablePen = [&]() {
    const ProjectSettings *s = settings_Get();
    // Colours outside the table are clamped: 300 reads entry 255 and -3 reads entry 0. An entry of
    // 0 means that the colour has no pen, and it becomes -1.
    int index = c > 254 ? 255 : (c < 0 ? 0 : c);
    int p = s ? s->plot.penMap[index] : 0;
    return p == 0 ? -1 : p;
  };
  switch (penMap) {
  case 0: return IsScreen(output) && highlighted ? kHighlightPen : c;
  case 1: return tablePen();
  case 2: {
    int p = tablePen();
    // Draws only the records whose table pen equals the requested one, so a plot can be made one
    // pen at a time.
    return p != pen ? -1 : p;
  }
  case 3: {
    // The layer table was read above only if the colour was 0, so it may still be missing here.
    if (!layers)
      layers = layer_Table();
    const int l = layer_IsValid(layer) ? layer : 0;
    int lc = layers && l < static_cast<int>(layers->entries.size())
                 ? layers->entries[static_cast<std::size_t>(l)].colour
                 : 0;
    // Maps layer colours to pens 1 to 255: colour 0 gives 1, 7 gives 8, 254 gives 255, and 255
    // wraps round to 1.
    return lc % 255 + 1;
  }
  case 4: return IsScreen(output) && highlighted ? kHighlightPen : pen;
  default: return 0;
  }
}

} // namespace

int plot_ResolvePen(int output, int penMap, int32_t record, int highlighted, int colour,
                    int layer, int pen) {
  // Record 0 stands for something that is no record, such as the grid. Data types and point
  // colours then play no part.
  return ResolvePen(output, penMap, record ? rec_GetBody(record) : nullptr, highlighted, colour,
                    layer, pen);
}

// Expects output coordinates. Any other clip kind, or kind 3 with no polygon set, reports the
// point as inside.
int plot_PointOutsideClip(int clipKind, double *x, double *y) {
  if (clipKind == 1) {
    // The point is tested as a segment of zero length, on copies, so clipping cannot move the
    // caller's coordinates.
    double x1 = *x, y1 = *y, x2 = *x, y2 = *y;
    return ext_SegmentInBox(&x1, &y1, &x2, &y2, g_clipBox) ? 0 : 1;
  }
  if (clipKind == 3 && g_clipPolygon) {
    const GEO_Point p{*x, *y};
    return WDRL_PointInWendrel(g_clipPolygon, &p) < 0 ? 1 : 0;
  }
  return 0;
}

// Returns 1 when the point was handled, even if pen -1 kept it invisible, and 0 when it lies
// outside the screen window or the output reported an error.
int plot_EmitPoint(int output, int layer, int pen, int markerKind, double *x, double *y,
                   double *z, int32_t *error) {
  switch (output) {
  case PLOT_HOST:
    if (!PointInWindow(*x, *y))
      return 0;
    if (pen != -1) {
      plot_SelectPen(pen, layer);
      plot_DeviceMarker(*x, *y);
    }
    return 1;
  case PLOT_FILE:
    if (pen != -1)
      plotfile_Point(pen, layer, *x, *y, error);
    return 1;
  case PLOT_EXPLODE: {
    int32_t number = 0, e = 0;
    // The exploded point goes on the current layer with its height unset, whatever layer the
    // source record has.
    dntype_PtPut(layer_Table() ? layer_Table()->currentLayer : 0, 0, 1, &number, *x, *y,
                 kUnsetValue, nullptr, &e);
    if (e && error)
      *error = e;
    return e == 0 ? 1 : 0;
  }
  case PLOT_BLOCK_FILE: blocks_WritePointEntity(markerKind, *x, *y, *z, layer, pen, error); return 1;
  case PLOT_TRANSFER: {
    int32_t e = 0;
    host_TransferMarker(markerKind, *x, *y, *z, layer, pen, &e);
    if (e && error)
      *error = e;
    return e == 0 ? 1 : 0;
  }
  // The pen is not tested, so a point whose pen is -1 still widens the extents.
  case PLOT_EXTENTS: plot_AddExtentPoint(*x, *y); return 1;
  case PLOT_VECTORS:
    if (!PointInWindow(*x, *y))
      return 0;
    if (pen != -1)
      host_VectorPoint(pen, layer, *x, *y, *z);
    return 1;
  default: return 1;
  }
}

int plot_EmitMarkerAt(int output, int pen, double *x, double *y) {
  double z = 0;
  int32_t error = 0;
  // Uses layer 0, and an error code is dropped; the caller sees a failure only as a 0 result.
  return plot_EmitPoint(output, 0, pen, 0, x, y, &z, &error);
}

// Clips one line and sends it to the output. Under clip kinds 0 and 1 the ends must already be
// transformed; kind 3 passes transformKind on to the polygon drawing.
int plot_EmitLine(int clipKind, int output, int transformKind, int layer, int pen, double *x1,
                  double *y1, double *z1, double *x2, double *y2, double *z2, int32_t *error) {
  if (clipKind == 3) {
    // what is left inside the clip polygon, drawn as a pline in the output's window
    const double xs[2] = {*x1, *x2}, ys[2] = {*y1, *y2};
    Wendrel w;
    int32_t e = 0;
    if (!plot_ClipToPolygon(0, 0, &w, xs, ys, 2, &e)) {
      if (e && error)
        *error = e;
      return 1;
    }
    const GEO_Rect window = OutputWindow(output);
    polyrec_PlotWendrel(0, &w, &window, PLINE, layer, pen, 0, pen, output, transformKind, 1, &e);
    WDRL_DeleteWendrel(&w);
    // A result of -1 is a user abort and not an error, so it is not stored.
    if (e && e != -1 && error)
      *error = e;
    return 1;
  }
  if (clipKind != 0 && clipKind != 1)
    return 1;
  // Window and box tests work on copies, so the caller keeps the uncut ends.
  double ax = *x1, ay = *y1, bx = *x2, by = *y2;
  const bool screen = IsScreen(output);
  if (screen && LineOutsideWindow(ax, ay, bx, by))
    return 0;
  // A line wholly outside the clip box counts as handled and returns 1, unlike one outside the
  // screen window, which returns 0.
  if (clipKind == 1 && !ext_SegmentInBox(&ax, &ay, &bx, &by, g_clipBox))
    return 1;
  int32_t e = 0;
  switch (output) {
  case PLOT_HOST:
    plot_SelectPen(pen, layer);
    plot_DeviceLine(ax, ay, bx, by);
    return 1;
  case PLOT_FILE: plotfile_Line(pen, layer, ax, ay, bx, by, error); return 1;
  case PLOT_EXPLODE:
    if (clipKind == 1) {
      int cur = layer_Table() ? layer_Table()->currentLayer : 0;
      dntype_NewPlineRec(cur, ax, ay, bx, by, &e);
      if (e && error)
        *error = e;
      return e == 0 ? 1 : 0;
    }
    return 1;
  case PLOT_BLOCK_FILE:
    blocks_WriteLine(ax, ay, kUnsetValue, bx, by, kUnsetValue, layer, pen, 0, &e);
    if (e && error)
      *error = e;
    return e == 0 ? 1 : 0;
  case PLOT_TRANSFER:
    // A missing height is sent as 0. The flag after the pen tells the host whether the box clip
    // was applied.
    host_TransferSegment(ax, ay, z1 ? *z1 : 0, bx, by, z2 ? *z2 : 0, layer, pen,
                         clipKind == 1 ? 1 : 0, &e);
    if (e && error)
      *error = e;
    return e == 0 ? 1 : 0;
  case PLOT_EXTENTS:
    plot_AddExtentPoint(ax, ay);
    plot_AddExtentPoint(bx, by);
    return 1;
  case PLOT_VECTORS:
    host_VectorSegment(pen, layer, ax, ay, z1 ? *z1 : 0, bx, by, z2 ? *z2 : 0);
    return 1;
  default: return 1;
  }
}

void plot_AddExtentPoint(double x, double y) { ext_AddPoint(x, y, &g_extents); }

// Runs one complete plot. Returns 1 when it was stopped or when scope 1 or 2 names an invalid
// record; errors come back through *error, which may be set although the result is 0.
int plot_Records(const PlotRecordsArgs &a, int32_t *error) {
  int32_t localError = 0;
  // The passes read *error for every record, so a null pointer is replaced by a local.
  if (!error)
    error = &localError;
  // Plots nest through text-like records, each level passing a depth one higher. Depths 0, 1 and 2
  // run and the next is refused, which ends a cycle of records that contain each other.
  if (a.depth >= 3)
    return 0;
  const int32_t n = rec_HighWater();
  Walk w{a, error, IsScreen(a.output), a.output == PLOT_EXTENTS && a.scope == 2, kNoPen};
  w.depth = a.depth + 1;
  // An invalid record for scopes 1 and 2 is refused before it could be limited to N.
  if ((a.scope == 1 || a.scope == 2) && (a.record < 1 || a.record > n))
    return 1;
  // The remaining scopes are limited instead: with 50 records, a request for record 80 draws
  // record 50. Zero or less, or scope 4, means all records.
  int32_t record = a.record > n ? n : a.record;
  if (a.scope != 4 && record >= 1) {
    w.first = w.last = record;
  } else {
    w.first = 1;
    w.last = n;
  }
  // Saved because this call may be nested inside another plot, whose output has to be current
  // again afterwards.
  const int previousOutput = g_currentOutput;
  g_currentOutput = a.output;
  switch (a.penMode) {
  case -1: w.fixedPen = 0; break;
  case 0: w.fixedPen = kErasePen; break;
  case 2: w.fixedPen = kHighlightPen; break;
  default: w.fixedPen = kNoPen; break;
  }
  // A fixed pen is selected once here, before the passes; modes 1, 3 and 4 settle the pen for each
  // record.
  if (w.fixedPen != kNoPen)
    plot_SelectPen(w.fixedPen, -1);
  w.labels = a.penMode != 3;
  int res = MainPass(w);
  if (!res && !*error) {
    // Handed to plot_LabelPasses for outputs other than the screen and for polygon clipping.
    const bool deferred = !w.screen || a.clipKind == 3;
    res = plot_LabelPasses(a, deferred, w.labels, error);
  }
  // Buffered output goes out before the points are drawn. A stopped plot skips both.
  if (!res)
    plotbuff_FlushEx(a.view, a.transformKind, a.output, a.clipKind, 0, error);
  if (!res)
    res = PointsPass(w);
  g_currentOutput = previousOutput;
  g_currentRecord = 0;
  if (res)
    return 1;
  host_ReportError(error, nullptr, kModule, __LINE__);
  return 0;
}

// Draws the grid of a view as full lines, crosses or points, following the rotated snap axes.
// Returns 1 only when the user cancels.
int plot_Grid(int output, int view, const double window[4], int penMap, int pen, int clipKind,
              int transformKind, int32_t *error) {
  const ProjectSettings *s = settings_Get();
  if (!s)
    return 0;
  const int v = view & 7;
  const int us = settings_CurrentIndex();
  const ViewGrid &g = s->grid[v];
  const ViewSnap &snap = s->snap[v];
  double sn = snap.snapSin, cs = snap.snapCos;
  // Sine and cosine cannot both be 0 for a real angle, so this means that they were not filled in;
  // they are then computed from the angle in degrees.
  if (sn == 0 && cs == 0) {
    sn = std::sin(snap.snapAngle * 0.017453292519943295);
    cs = std::cos(snap.snapAngle * 0.017453292519943295);
  }
  const double ox = snap.snapValue[us][2], oy = snap.snapValue[us][3];
  const double xs = g.gridValue[us][0], ys = g.gridValue[us][1];
  const double e = view_GetScale(v), sym = view_SymbolScale(v);
  // Lengths of the cross arms in drawing units; the vertical one is divided by the view's scale.
  const double sa = g.gridValue[us][2] * sym, sb = g.gridValue[us][3] * sym / e;
  const PlotState &st = plot_State();
  // On screen the spacing has to exceed five units of the plot state in each direction, otherwise
  // a message is shown and nothing is drawn. The negated comparisons also refuse a NaN.
  if (IsScreen(output) && (!(xs > 5 * st.unitsX) || !(ys > 5 * st.unitsY / e))) {
    host_MessageInt(500, 0);
    return 0;
  }
  // The spacings are divisors further down, so zero and negative values end here.
  if (!(xs > 0) || !(ys > 0))
    return 0;
  const int gridPen = plot_ResolvePen(output, penMap, 0, 0, g.gridByte1, 0, pen);
  if (gridPen == -1)
    return 0;
  // grid coordinates of the widened window's corners
  const double wx0 = window[0] - sa, wy0 = window[1] - sb, wx1 = window[2] + sa,
               wy1 = window[3] + sb;
  double gx0 = 1e300, gy0 = 1e300, gx1 = -1e300, gy1 = -1e300;
  const double corners[4][2] = {{wx0, wy0}, {wx1, wy0}, {wx1, wy1}, {wx0, wy1}};
  for (const auto &c : corners) {
    const double dx = c[0] - ox, dy = c[1] - oy;
    // Turning the corners into grid axes and taking their smallest and largest values gives a
    // range that covers the whole window at any angle.
    const double gx = dx * cs + dy * sn, gy = -dx * sn + dy * cs; // rotated by -angle
    gx0 = std::fmin(gx0, gx);
    gy0 = std::fmin(gy0, gy);
    gx1 = std::fmax(gx1, gx);
    gy1 = std::fmax(gy1, gy);
  }
  // The range grows outward to whole multiples of the spacing. With spacing 10, a range of -3 to
  // 27 becomes -10 to 30, so there are 4 columns, and the loops from 1 to 3 draw at 0, 10 and 20.
  gx0 = std::floor(gx0 / xs) * xs;
  gy0 = std::floor(gy0 / ys) * ys;
  gx1 = std::floor(gx1 / xs + 1) * xs;
  gy1 = std::floor(gy1 / ys + 1) * ys;
  // Adding 0.5 before truncating rounds to the nearest count, so a quotient of 3.9999 from
  // rounding still gives 4.
  const double cols = std::trunc((gx1 - gx0) / xs + 0.5), rows = std::trunc((gy1 - gy0) / ys + 0.5);
  // Rejects counts beyond the 32-bit range, and NaN through the negated test.
  if (!(cols <= 2147483647.0) || !(rows <= 2147483647.0))
    return 0;
  const double startX = ox + gx0 * cs - gy0 * sn, startY = oy + gx0 * sn + gy0 * cs;
  const double colDx = xs * cs, colDy = xs * sn, rowDx = -ys * sn, rowDy = ys * cs;
  // Each node is computed from its indices and not by adding steps, so rounding errors do not
  // build up across the grid.
  auto at = [&](double i, double j, double *x, double *y) {
    *x = startX + i * colDx + j * rowDx;
    *y = startY + i * colDy + j * rowDy;
  };
  auto line = [&](double x1, double y1, double x2, double y2) {
    double z1 = 0, z2 = 0;
    // The ends are transformed once: here for clip kinds other than 3, while for kind 3 they stay
    // as they are and plot_EmitLine receives the transform kind.
    if (clipKind != 3) {
      plot_TransformPoint(transformKind, output, &x1, &y1, &z1);
      plot_TransformPoint(transformKind, output, &x2, &y2, &z2);
    }
    int drawn = plot_EmitLine(clipKind, output, clipKind == 3 ? transformKind : 0, 0, gridPen,
                              &x1, &y1, &z1, &x2, &y2, &z2, error);
    // True tells the loops to stop. The escape check is made only when the line was handled, not
    // when it fell outside the window.
    return drawn && Aborted();
  };
  const char kind = static_cast<char>(g.gridByte2);
  if (kind == 'L') {
    double x1, y1, x2, y2;
    // The outermost lines, 0 and rows, lie on or beyond the widened window, so they are left out;
    // the columns are treated likewise.
    for (double j = 1; j < rows; ++j) {
      at(0, j, &x1, &y1);
      at(cols, j, &x2, &y2);
      if (line(x1, y1, x2, y2))
        return 1;
    }
    for (double i = 1; i < cols; ++i) {
      at(i, 0, &x1, &y1);
      at(i, rows, &x2, &y2);
      if (line(x1, y1, x2, y2))
        return 1;
    }
    return 0;
  }
  for (double j = 1; j < rows; ++j)
    for (double i = 1; i < cols; ++i) {
      double x, y;
      at(i, j, &x, &y);
      if (kind == 'T') {
        // Half the arm lengths, laid along the rotated axes. At angle 0 the first line runs from y
        // - hb to y + hb and the second from x - ha to x + ha.
        const double hb = sb / 2, ha = sa / 2;
        if (line(x + hb * sn, y - hb * cs, x - hb * sn, y + hb * cs) ||
            line(x - ha * cs, y - ha * sn, x + ha * cs, y + ha * sn))
          return 1;
        continue;
      }
      double z = 0;
      plot_TransformPoint(transformKind, output, &x, &y, &z);
      if (clipKind != 0 && plot_PointOutsideClip(clipKind, &x, &y))
        continue;
      if (plot_EmitPoint(output, 0, gridPen, 0, &x, &y, &z, error) && Aborted())
        return 1;
    }
  return 0;
}

// Measures by plotting to the extents output under an identity matrix. Record 0 measures the
// selected records. The current view is left on that of a valid record given.
void plot_RecExtents(int32_t record, double *xmin, double *ymin, double *xmax, double *ymax) {
  PlotRecordsArgs a;
  a.output = PLOT_EXTENTS;
  a.elevation = active_GetValue(); // the section elevation: the elevation filter of view 3
  a.groupRecord = active_GetLinear();
  dn_roads_ResetTransform();
  PlotState &st = plot_State();
  // The window is opened wide during the measurement and put back afterwards, since plot_State is
  // shared with the screen drawing.
  const double saved[4] = {st.window[0], st.window[1], st.window[2], st.window[3]};
  st.window[0] = st.window[1] = -kFarAway;
  st.window[2] = st.window[3] = kFarAway;
  // Has to be reset before the plot, because the points only widen this box. If nothing is drawn,
  // the caller gets the reset values.
  GEO_InitMinmaxRect(&g_extents);
  if (record >= 1 && record <= rec_HighWater() && rec_GetBody(record)) {
    const int v = ViewOf(rec_GetFlags(record));
    view_SetCurrent(v);
    a.groupRecord = 0;
    if (v == 3) // a section's own extents: no elevation test
      a.elevation = kUnsetValue;
  }
  a.view = view_GetCurrent();
  a.viewFilter = view_GetFilterFlag(a.view);
  a.patternScale = a.labelScale = view_SymbolScale(a.view);
  // One record runs in scope 2, which skips the record filters; record 0 runs in scope 3 over
  // everything with the first select bit.
  a.scope = record ? 2 : 3;
  a.record = record;
  a.penMode = 1;
  int32_t error = 0;
  plotbuff_Begin();
  plot_Records(a, &error);
  plotbuff_End();
  std::memcpy(st.window, saved, sizeof saved);
  *xmin = g_extents.xmin;
  *ymin = g_extents.ymin;
  *xmax = g_extents.xmax;
  *ymax = g_extents.ymax;
}

// Mode 4 explodes the records and mode 5 writes them to the block file; any other mode does
// nothing and returns 0. The result is the error code of the plot.
int plot_DrawRecord(int scope, int32_t record, int firstVertex, int lastVertex, int drawMode) {
  if (drawMode != 4 && drawMode != 5)
    return 0;
  PlotState &st = plot_State();
  st.window[0] = st.window[1] = -kFarAway;
  st.window[2] = st.window[3] = kFarAway;
  plotbuff_Begin();
  dn_roads_ResetTransform();
  dn_roads_ResetLastPen();
  PlotRecordsArgs a;
  a.output = drawMode == 4 ? PLOT_EXPLODE : PLOT_BLOCK_FILE;
  a.view = view_GetCurrent();
  a.viewFilter = view_GetFilterFlag(a.view);
  a.patternScale = a.labelScale = view_SymbolScale(a.view);
  std::memcpy(a.window, st.window, sizeof a.window);
  a.scope = scope;
  a.record = record;
  a.firstVertex = firstVertex;
  a.lastVertex = lastVertex;
  // Pen mode 4 carries the linetypes along, so that exploding produces the separate dashes.
  a.penMode = drawMode == 4 ? 4 : 1;
  int32_t error = 0;
  plot_Records(a, &error);
  plotbuff_End();
  return error;
}

void plot_SetClipBox(const double box[8]) { std::memcpy(g_clipBox, box, sizeof g_clipBox); }
void plot_GetClipBox(double box[8]) { std::memcpy(box, g_clipBox, sizeof g_clipBox); }

// Keeps the pointers without copying or freeing, so both polygons must stay alive until they are
// replaced or set to null.
void plot_SetClipPolygons(Wendrel *clip, Wendrel *hide) {
  g_clipPolygon = clip;
  g_hidePolygon = hide;
}

void plot_GetClipPolygons(Wendrel **clip, Wendrel **hide) {
  *clip = g_clipPolygon;
  *hide = g_hidePolygon;
}

namespace {

// The Wendrel the polygon clip works on; false for a record type it does not clip.
bool BuildClipWendrel(int32_t record, Wendrel *w, const double *xs, const double *ys, int count,
                      int *error) {
  // Initialised before anything else, so callers may pass a fresh Wendrel and may delete it after
  // any outcome.
  WDRL_InitializeWendrel(w);
  // Record 0 means that the shape comes from the coordinate arrays; two points give one segment
  // with the nodes 1 and 2.
  if (record == 0) {
    for (int i = 1; i < count && !*error; ++i) {
      const GEO_Point3d a{xs[i - 1], ys[i - 1], 0}, b{xs[i], ys[i], 0};
      WDRL_AddLineSegmentWendrel(w, i, i + 1, &a, &b, error);
    }
    return true;
  }
  RecordBody *b = rec_GetBody(record);
  const int type = b ? b->Type() : REC_EMPTY;
  if (type == BL) {
    // a BL is its straight segments between its points
    auto *bl = static_cast<BlBody *>(b);
    // The point numbers are copied, so the loop does not depend on the record body staying in
    // place.
    const std::vector<uint32_t> pts(bl->Points(), bl->Points() + bl->h.count);
    for (std::size_t i = 1; i < pts.size() && !*error; ++i) {
      GEO_Point3d p{}, q{};
      dntype_PtGetXyz(static_cast<int32_t>(pts[i - 1]), &p.x, &p.y, &p.z);
      dntype_PtGetXyz(static_cast<int32_t>(pts[i]), &q.x, &q.y, &q.z);
      // A point without coordinates drops both segments that touch it and leaves a gap in the
      // shape.
      if (p.x == kUnsetValue || q.x == kUnsetValue)
        continue;
      WDRL_AddLineSegmentWendrel(w, static_cast<int32_t>(i), static_cast<int32_t>(i + 1), &p, &q,
                                 error);
    }
    return true;
  }
  if (type != PLINE && type != SET)
    return false;
  int32_t e = 0;
  polyrec_WendrelFromRec(record, w, &e);
  *error = e;
  if (type == SET && !e) {
    // the segment ending at an entry is drawn only with that entry's draw bit
    auto *set = static_cast<SetBody *>(rec_GetBody(record));
    const uint32_t *words = set->Elements();
    const int n = set->h.count;
    // A node's flags govern the segment from it to the next node, so the last node is not visited.
    for (WendrelNode *node = w->first; node && node != w->last; node = node->next) {
      const int end = node->next->index;
      // The index is checked against the entry count before it is used; a segment ending outside
      // the entries is hidden.
      const bool draw = end >= 1 && end <= n && (words[end - 1] & kElemInsertedBit);
      if (draw)
        node->flags |= WDRL_FLAG_VISIBLE;
      else
        node->flags &= ~WDRL_FLAG_VISIBLE;
    }
  }
  return true;
}

// Hides `w` outside the hide polygon; 1 visible left, 0 nothing left (w emptied), -1 when a
// curve could not be cut.
int HideOutside(Wendrel *w, int32_t *error) {
  int hidden = 0, e = 0;
  WendrelNode *unsupported = nullptr;
  // Needs g_hidePolygon to be set. It works in record coordinates, before any transform.
  WDRL_HideWendrel(g_hidePolygon, w, -1, &hidden, &unsupported, &e);
  if (e) {
    *error = e;
    WDRL_DeleteWendrel(w);
    return 0;
  }
  // Tested before visibility, and the Wendrel is kept, so that the caller can fall back to a shape
  // without curves.
  if (unsupported)
    return -1;
  if (!WDRL_VisibleWendrel(w)) {
    WDRL_DeleteWendrel(w);
    return 0;
  }
  return 1;
}

} // namespace

int plot_LinearizeAndHide(int32_t record, Wendrel *w, const double *xs, const double *ys,
                          int count, int32_t *error) {
  int32_t local = 0;
  if (!error)
    error = &local;
  // Starts over from the record or the arrays, because the Wendrel passed in may already be partly
  // hidden by a first attempt. It must have been initialised.
  WDRL_DeleteWendrel(w);
  int e = 0;
  BuildClipWendrel(record, w, xs, ys, count, &e);
  int32_t options[kPolyrecOptionCount] = {};
  polyrec_InitOptions(options);
  if (!e)
    WDRL_LinearizeWendrel(options, 1000, w, &e);
  if (e) {
    *error = e;
    WDRL_DeleteWendrel(w);
    return 0;
  }
  const int kept = HideOutside(w, error);
  if (kept < 0) { // nothing curved is left to cut: keep it as it is
    // With nothing visible, the comma expression frees the Wendrel and then gives 0.
    return WDRL_VisibleWendrel(w) ? 1 : (WDRL_DeleteWendrel(w), 0);
  }
  return kept;
}

// Returns 1 when something may be drawn and 0 when nothing is left or an error occurred. On 0
// after building, the Wendrel has already been emptied.
int plot_ClipToPolygon(int32_t record, int32_t boundary, Wendrel *w, const double *xs,
                       const double *ys, int count, int32_t *error) {
  int32_t local = 0;
  if (!error)
    error = &local;
  int e = 0;
  if (!BuildClipWendrel(record, w, xs, ys, count, &e))
    return 1;
  if (e) {
    *error = e;
    WDRL_DeleteWendrel(w);
    return 0;
  }
  // The boundary is not cut by itself. The test for record 0 matters because plot_EmitLine passes
  // 0 for both numbers, and a loose line must not be taken for the boundary.
  if ((record != 0 && record == boundary) || !g_hidePolygon)
    return WDRL_VisibleWendrel(w) ? 1 : (WDRL_DeleteWendrel(w), 0);
  const int kept = HideOutside(w, error);
  if (kept >= 0)
    return kept;
  // Some curve could not be cut exactly, so the shape is rebuilt, turned into straight pieces and
  // cut again.
  return plot_LinearizeAndHide(record, w, xs, ys, count, error);
}

// Draws one linear record outside the record filters. Returns 1 on a stop or, under the polygon
// clip, an error; other record types are ignored with 0.
int plot_LinearRecord(const PlotRecordsArgs &args, int32_t record, int layer, int pen,
                      int linetype, int clipApplies, int markerFlag, int32_t *error) {
  int32_t local = 0;
  if (!error)
    error = &local;
  RecordBody *b = rec_GetBody(record);
  const int type = b ? b->Type() : REC_EMPTY;
  if (type != BL && type != PLINE && type != SET)
    return 0;
  // No single-record extents and no fixed pen: filtering and the choice of pen are the caller's
  // work, and the pen arrives as an argument.
  Walk w{args, error, IsScreen(args.output), false, kNoPen};
  w.labels = args.penMode != 3;
  if (clipApplies && args.clipKind == 3) {
    Wendrel wendrel;
    // Zero covers both nothing visible, which is a normal end, and a failure, which the error code
    // tells apart.
    if (!plot_ClipToPolygon(record, args.boundary, &wendrel, nullptr, nullptr, 0, error))
      return *error ? 1 : 0;
    // clipped already: drawn unclipped in the output's window
    const GEO_Rect window = OutputWindow(args.output);
    int32_t e = 0;
    // A BL is plotted as a PLINE, since after clipping it is no more than a row of straight
    // segments; a SET keeps its type.
    polyrec_PlotWendrel(record, &wendrel, &window, type == SET ? SET : PLINE, layer, pen,
                        linetype, pen, args.output, args.transformKind, args.patternScale, &e);
    WDRL_DeleteWendrel(&wendrel);
    if (e == -1)
      return 1; // user abort
    if (e)
      *error = e;
    return *error ? 1 : 0;
  }
  switch (type) {
  case BL:
    return DrawBl(w, record, static_cast<BlBody *>(b), layer, pen, linetype, clipApplies != 0);
  case PLINE: return DrawPline(w, record, layer, pen, linetype, clipApplies != 0, markerFlag);
  default:
    return DrawSet(w, record, static_cast<SetBody *>(b), layer, pen, linetype, clipApplies != 0);
  }
}
