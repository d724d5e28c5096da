// Styled lines: the line style of the record being drawn, straight segments and curves laid
// with the linetype's pattern of dashes, gaps and symbols, plines, and each dash emitted in
// the drawing's output (joined into plines when exploded).
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/file/dn_db.h"
#include "core/records/dntype_text.h"
#include "core/runtime/host.h"
#include "core/records/layer.h"
#include "core/records/plbuild.h"
#include "core/records/ltype.h"
#include "core/records/plines.h"
#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/records/sets.h"
#include "core/runtime/settings.h"
#include "core/runtime/slot.h"
#include "drafting/device.h"
#include "core/records/fonts.h"
#include "drafting/text.h"
#include "drafting/linestyle.h"
#include "drafting/plot_emitters.h"
#include "drafting/plotbuff.h"
#include "drafting/plotfile.h"
#include "drafting/plotter.h"
#include "core/records/text_settings.h"
#include "drafting/transfer.h"
#include "core/records/views.h"
#include "edit/polyrec.h"

using namespace corvex;

namespace {

constexpr char kModule[] = "plot";
constexpr double kSame = 0.0001;
constexpr double kPi = 3.14159265358979323846;
constexpr int kMaxExplodePoints = 64999;
// Repeats of a pattern on one segment beyond which it is drawn solid.
constexpr double kMaxRepeats = 1e6;
// Points of one control point's curve in a plot file.
constexpr int kPlotterMaxPoints = 10000;
// Pen of the control-point markers in pen mode 1.
constexpr int kMarkerPen = 15;

struct LineStyle {
  int linetype = 0;
  const LinetypeEntry *entry = nullptr; // none for the solid line
  int kind = 0;
  int pen = 0;
  int layer = 0;
  int output = 0;
  int transformKind = 0;
  int clipKind = 0;
  int view = 0;
  double scale = 1;
  double stretch = 1;
  double exaggeration = 0; // both views exaggerated: the factor, else 0
  // phase: the element in progress and the part of it used, in drawn units
  int element = 0;
  double carry = 0;
  // curve state
  double curveLength = 0, curveDrawn = 0, startSkip = 0;
  bool endKept = false;
  // explode state
  int32_t explodeRec = 0;
  double lastX = -9.99e9, lastY = -9.99e9;
} g_style;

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

void Transform(double &x, double &y, double &z) {
  if (g_style.transformKind != 0)
    plot_TransformPoint(g_style.transformKind, 0, &x, &y, &z);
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

bool Patterned() { return g_style.entry != nullptr && !plot_LinetypesDrawnSolid(); }

bool SymbolExists(const LinetypeSymbol &s) { return s.symbol >= 0; }

// Azimuth in degrees of a direction.
double AzimuthOf(double ux, double uy) { return 90.0 - std::atan2(uy, ux) * 180.0 / kPi; }

int Symbol(int character, double x, double y, double size, double azimuth, double offset,
           int32_t *error) {
  LinetypeSymbolArgs s;
  s.font = font_GetCurrent();
  s.character = character;
  s.pen = g_style.pen;
  s.x = x;
  s.y = y;
  s.size = size;
  s.angle = azimuth;
  s.offset = offset;
  return plot_LinetypeSymbol(s, error);
}

int EndSymbol(const LinetypeSymbol &s, double x, double y, double scale, double azimuth,
              int32_t *error) {
  return Symbol(s.symbol, x, y, s.x * scale, azimuth, s.y * scale, error);
}

bool RepeatLimit(double length, double patternLength, double stretch, int *bound) {
  const double r = length / (patternLength * stretch);
  if (!(r < kMaxRepeats))
    return false;
  *bound = static_cast<int>(r) + 2;
  return true;
}

// Lays the pattern from the phase over (x1, y1) + a·(ux, uy), a in 0..length, at the scale
// `s` (world units per pattern unit) and `f` (world per drawn unit): dashes emitted when
// `emit`, symbols drawn when `draw`. The phase is saved where the length ends. 1, or -1
// when a symbol failed.
int LayPattern(double x1, double y1, double x2, double y2, double ux, double uy, double length,
               double s, double f, bool emit, bool draw, int bound, int32_t *error) {
  const LinetypeEntry &lt = *g_style.entry;
  const int n = static_cast<int>(lt.elements.size());
  const double azimuth = AzimuthOf(ux, uy);
  int e = g_style.element < n ? g_style.element : 0;
  double c0 = g_style.carry * f;
  double at = 0; // where the rest of the current element begins
  for (int rep = 0; rep < bound; ++rep, e = 0) {
    for (; e < n; ++e) {
      const LinetypeElement &el = lt.elements[static_cast<std::size_t>(e)];
      if (el.symbol >= 0) {
        if (draw && Symbol(el.symbol, x1 + ux * at, y1 + uy * at, el.value * s, azimuth,
                           el.offset * s, error) < 0)
          return -1;
        continue;
      }
      const double piece = std::fabs(el.value) * s * g_style.stretch - c0;
      if (at + piece > length) {
        // a dash that would start where the segment ends (to rounding) is left to the next
        if (el.value >= 0 && emit && length - at > length * 1e-12)
          Dash(x1 + ux * at, y1 + uy * at, x2, y2, true, true, error);
        g_style.element = e;
        g_style.carry = (c0 + length - at) / f;
        return 1;
      }
      if (el.value >= 0 && emit)
        Dash(x1 + ux * at, y1 + uy * at, x1 + ux * (at + piece), y1 + uy * (at + piece), true,
             true, error);
      at += piece;
      c0 = 0;
    }
  }
  g_style.element = 0;
  g_style.carry = 0;
  return 1;
}

// The factor of world to drawn length of a segment in an exaggerated view (1 elsewhere).
double ExaggerationFactor(double dx, double dy, double length) {
  if (g_style.exaggeration <= 0)
    return 1;
  const double drawn = std::sqrt(dx * dx + (dy * g_style.exaggeration) * (dy * g_style.exaggeration));
  return drawn > kSame ? length / drawn : 1;
}

void ExaggerationOf(int view) {
  g_style.exaggeration = 0;
  if (view_GetScaleFactor(view) > 0 && view_GetScaleFactor(view_GetCurrent()) > 0)
    g_style.exaggeration = view_GetScaleFactor(view);
}

// ---- Computed points of a pline's control points

// xs[0], ys[0] the control point, xs[1..n], ys[1..n] its curve (n 0: the control point alone,
// also in xs[1]); breaks: where the parts of a spiral curve begin.
struct CpPoints {
  double sx[260], sy[260];
  std::vector<double> bx, by;
  std::vector<int> breaks;
  double *xs = sx, *ys = sy;
  int kind = 0, n = 0;

  void Get(int32_t record, int c, bool plotter) {
    breaks.clear();
    if (plotter) {
      plot_PlineCpPoints(record, c, kPlotterMaxPoints, &kind, bx, by, &n, breaks);
      xs = bx.data();
      ys = by.data();
      return;
    }
    xs = sx;
    ys = sy;
    const RecordBody *b = rec_GetBody(record);
    if (b && b->Type() == PLINE && c >= 1 && c <= b->h.count) {
      dntype_PlineBodyCpXY(*static_cast<const PlineBody *>(b), 1, c, &kind, sx, sy, &n);
      if (kind != CP_SPIRAL && kind != CP_SPIRAL2)
        return; // no breaks
    } else {
      n = 0;
    }
    int pos[8] = {};
    int k = 0;
    if (kind == CP_SPIRAL)
      k = dntype_PlineArcParams(record, c, 8, pos);
    else if (kind == CP_SPIRAL2)
      k = dntype_PlineSpiralParams(record, c, 8, pos);
    breaks.assign(pos, pos + k);
  }
  // Control point c of a pline body when it is a lone point (no curve, no stored vertices):
  // its position and curve code, what Get() gives for it; false otherwise.
  static bool Lone(const RecordBody *b, int c, double *x, double *y, int *code) {
    if (!b || b->Type() != PLINE || c < 1 || c > b->h.count)
      return false;
    const PlineBody &pl = *static_cast<const PlineBody *>(b);
    const std::size_t at = static_cast<std::size_t>(c - 1);
    const int k = corvex::curves::KindAt(&pl, c);
    const ControlPoint &cp = pl.cps[at];
    if (IsSpiralKind(k) || (corvex::curves::PairsAt(&pl, c) != 0 && cp.pairs.size() >= 2))
      return false;
    *x = cp.x;
    *y = cp.y;
    *code = k;
    return true;
  }
  // The piece's first and last point.
  double FirstX() const { return xs[1]; }
  double FirstY() const { return ys[1]; }
  double LastX() const { return xs[n > 0 ? n : 1]; }
  double LastY() const { return ys[n > 0 ? n : 1]; }
};

// ---- Record lengths for kinds 2 and 3

double Dist(double x1, double y1, double x2, double y2) { return std::hypot(x2 - x1, y2 - y1); }

void MeasureRecord(int32_t record, int firstVertex, double *total, double *before) {
  *total = *before = 0;
  RecordBody *b = rec_GetBody(record);
  if (!b)
    return;
  auto add = [&](int vertex, double d) {
    *total += d;
    if (vertex <= firstVertex)
      *before += d;
  };
  switch (b->Type()) {
  case BL: {
    auto *bl = static_cast<BlBody *>(b);
    const uint32_t *pts = bl->Points();
    for (int i = 2; i <= bl->h.count; ++i) {
      double x1, y1, z1, x2, y2, z2;
      dntype_PtGetXyz(static_cast<int32_t>(pts[i - 2]), &x1, &y1, &z1);
      dntype_PtGetXyz(static_cast<int32_t>(pts[i - 1]), &x2, &y2, &z2);
      add(i, Dist(x1, y1, x2, y2));
    }
    break;
  }
  case PLINE: {
    const int count = dntype_PlineCpCount(record);
    CpPoints p;
    double lastX = 0, lastY = 0;
    for (int c = 1; c <= count; ++c) {
      p.Get(record, c, g_style.output == PLOT_FILE);
      if (c > 1)
        add(c, Dist(lastX, lastY, p.FirstX(), p.FirstY()));
      for (int i = 1; i < p.n; ++i)
        add(c + 1, Dist(p.xs[i], p.ys[i], p.xs[i + 1], p.ys[i + 1]));
      lastX = p.LastX();
      lastY = p.LastY();
    }
    break;
  }
  case SET: {
    auto *set = static_cast<SetBody *>(b);
    const uint32_t *e = set->Elements();
    const ProjectSettings *s = settings_Get();
    const int chords = ChordCount(s ? s->display.arcChords : 0);
    int prev = 0, arcPoints = 0;
    for (int i = 1; i <= set->h.count; ++i) {
      if (e[i - 1] & kElemCurveBit) {
        ++arcPoints;
        continue;
      }
      if (prev) {
        double x1, y1, z1, x2, y2, z2;
        dntype_PtGetXyz(dntype_SetElemValue(e[prev - 1]), &x1, &y1, &z1);
        dntype_PtGetXyz(dntype_SetElemValue(e[i - 1]), &x2, &y2, &z2);
        if (arcPoints > 0) {
          double cx, cy, cz;
          dntype_PtGetXyz(-dntype_SetElemValue(e[i - 2]), &cx, &cy, &cz);
          double xs[103], ys[103], radius = 0, delta = 0, length = 0;
          int direction = 0, count = 0;
          GEO_ComputeArc(arcPoints - 1, chords, 100, &x1, &y1, &cx, &cy, &x2, &y2, &direction,
                         &radius, &delta, &length, xs, ys, &count);
          add(i, length);
        } else {
          add(i, Dist(x1, y1, x2, y2));
        }
      }
      prev = i;
      arcPoints = 0;
    }
    break;
  }
  default: break;
  }
  if (g_style.transformKind != 0) {
    *total *= plotbuff_GetScale();
    *before *= plotbuff_GetScale();
  }
}

// The phase reached after `length` from the start of the pattern.
void PhaseAt(double length) {
  const LinetypeEntry &lt = *g_style.entry;
  const double unit = g_style.scale * g_style.stretch;
  if (!(lt.patternLength * unit > 0))
    return;
  length = std::fmod(length, lt.patternLength * unit);
  const int n = static_cast<int>(lt.elements.size());
  for (int e = 0; e < n; ++e) {
    const LinetypeElement &el = lt.elements[static_cast<std::size_t>(e)];
    if (el.symbol >= 0)
      continue;
    const double piece = std::fabs(el.value) * unit;
    if (length < piece) {
      g_style.element = e;
      g_style.carry = length;
      return;
    }
    length -= piece;
  }
}

// ---- Exploded dashes

int NewExplodePline(double x1, double y1, double x2, double y2, int32_t *error) {
  int32_t e = 0;
  const LayerTable *layers = layer_Table();
  const int32_t r = dntype_NewPlineRec(layers ? layers->currentLayer : 0, x1, y1, x2, y2, &e);
  g_style.explodeRec = 0;
  if (!r) {
    if (error)
      *error = e ? e : 1;
    return -1;
  }
  if (dntype_PlineCpCount(r) < 2) {
    rec_Delete(r);
    return 0;
  }
  rec_SetColorAndLinetype(r, g_style.pen, 0);
  g_style.explodeRec = r;
  g_style.lastX = x2;
  g_style.lastY = y2;
  return 0;
}

} // namespace

void plot_BeginLineStyle(int32_t record, int scope, int firstVertex, int layer, int linetype,
                         int pen, int output, double scale, int transformKind, int clipKind,
                         int view) {
  if (output == PLOT_EXPLODE) {
    g_style.explodeRec = 0;
    g_style.lastX = g_style.lastY = -9.99e9;
  }
  if (linetype == 255) {
    const LayerTable *t = layer_Table();
    linetype = layer_IsValid(layer) ? t->entries[static_cast<std::size_t>(layer)].linetype : 0;
  }
  if (output == PLOT_HOST)
    plot_SelectPen(pen, layer);
  if (linetype < 0)
    linetype = -linetype;
  const LinetypeEntry *entry = linetype > 0 ? ltype_Get(linetype) : nullptr;
  if (entry && entry->elements.size() < 2)
    entry = nullptr;
  if (!entry)
    linetype = 0;
  g_style.linetype = linetype;
  g_style.entry = entry;
  g_style.kind = entry ? entry->kind : 0;
  g_style.pen = pen;
  g_style.layer = layer;
  g_style.output = output;
  g_style.transformKind = transformKind;
  g_style.clipKind = clipKind;
  g_style.view = view;
  g_style.scale = scale;
  g_style.stretch = 1;
  g_style.element = 0;
  g_style.carry = 0;
  g_style.exaggeration = 0;
  if (!entry)
    return;
  ExaggerationOf(view);
  if (!((g_style.kind == 2 && firstVertex != 1) || g_style.kind == 3))
    return;
  double total = 0, before = 0;
  MeasureRecord(record, firstVertex, &total, &before);
  const double p = scale * entry->patternLength;
  if (g_style.kind == 3 && total > 0 && p > 0 && total / p < kMaxRepeats) {
    int n = static_cast<int>(total / p) + 1;
    if (entry->maxRepeats > 0 && n > entry->maxRepeats)
      n = entry->maxRepeats;
    g_style.stretch = total / (n * p);
  }
  if (scope == 1 && before > 0)
    PhaseAt(before);
}

int plot_LinetypeSegment(int first, int last, double *x1, double *y1, double *z1, double *x2,
                         double *y2, double *z2, int draw, int startAllowed, int endAllowed,
                         int32_t *error) {
  if (*x1 == kUnsetValue || *x2 == kUnsetValue)
    return 1;
  double ax = *x1, ay = *y1, az = z1 ? *z1 : 0, bx = *x2, by = *y2, bz = z2 ? *z2 : 0;
  const bool visible = Prepare(ax, ay, az, bx, by, bz);
  if (!Patterned()) {
    // unclipped on the screen: the window test above is the emitter's, the line goes straight
    // to the device
    if (g_style.output == PLOT_HOST && g_style.clipKind == 0) {
      if (!draw || !visible)
        return 0;
      plot_SelectPen(g_style.pen, g_style.layer);
      plot_DeviceLine(ax, ay, bx, by);
      return 1;
    }
    return Dash(ax, ay, bx, by, draw != 0, visible, error);
  }
  const LinetypeEntry &lt = *g_style.entry;
  const int kind = g_style.kind;
  const bool restarts = kind == 0 || kind == 1;
  double length = std::hypot(bx - ax, by - ay);
  const double ux = length > 0 ? (bx - ax) / length : 1, uy = length > 0 ? (by - ay) / length : 0;
  const double f = ExaggerationFactor(bx - ax, by - ay, length);
  const double s = f * g_style.scale;
  const double azimuth = AzimuthOf(ux, uy);
  if (restarts && (!draw || !visible))
    return 0;
  if (host_CheckEscape())
    return -1;
  if (restarts) {
    g_style.element = 0;
    g_style.carry = 0;
    g_style.stretch = 1;
  }
  if ((first || restarts) && SymbolExists(lt.startSymbol)) {
    const LinetypeSymbol &ss = lt.startSymbol;
    if (first && startAllowed && EndSymbol(ss, ax, ay, s, azimuth, error) < 0)
      return -1;
    if (startAllowed) {
      const double move = std::fabs(ss.length * s);
      ax += ux * move;
      ay += uy * move;
      length -= move;
    }
    if (restarts && !last) {
      if (EndSymbol(ss, bx, by, s, azimuth, error) < 0)
        return -1;
      const double move = std::fabs(ss.length * s);
      bx -= ux * move;
      by -= uy * move;
      length -= move;
    }
  }
  if (last && SymbolExists(lt.endSymbol) && endAllowed) {
    const LinetypeSymbol &es = lt.endSymbol;
    if (EndSymbol(es, bx, by, s, azimuth, error) < 0)
      return -1;
    const double move = std::fabs(es.length * s);
    bx -= ux * move;
    by -= uy * move;
    length -= move;
  }
  if (length <= 0)
    return 1;
  const double p = s * lt.patternLength;
  const bool emit = draw && visible;
  bool solid = !(p > 0) || (IsScreen(g_style.output) && p < 3 * plot_State().unitsX);
  int bound = 0;
  if (!solid && kind == 1) {
    const double r = length / p;
    if (r < 0.35 || !(r < kMaxRepeats)) {
      solid = true;
    } else {
      int n = static_cast<int>(r) + 1;
      if (lt.maxRepeats > 0 && n > lt.maxRepeats)
        n = lt.maxRepeats;
      g_style.stretch = length / (n * p);
      bound = n + 1;
    }
  } else if (!solid && !RepeatLimit(length, p, g_style.stretch, &bound)) {
    solid = true;
  }
  if (solid)
    return Dash(ax, ay, bx, by, emit, true, error), 1;
  return LayPattern(ax, ay, bx, by, ux, uy, length, s, f, emit, draw != 0, bound, error);
}

void plot_CurveBegin(double length, int startAllowed, int endAllowed, int last) {
  g_style.curveDrawn = 0;
  g_style.startSkip = 0;
  g_style.endKept = false;
  double sx = 1, sy = 1;
  plotbuff_NestingScale(&sx, &sy);
  g_style.curveLength = g_style.transformKind != 0 && sx != sy ? length * 100 : length;
  if (!Patterned())
    return;
  const LinetypeEntry &lt = *g_style.entry;
  if (g_style.kind == 0 || g_style.kind == 1) {
    g_style.element = 0;
    g_style.carry = 0;
    g_style.stretch = 1;
    if (SymbolExists(lt.startSymbol) && startAllowed)
      g_style.startSkip = std::fabs(lt.startSymbol.length * g_style.scale);
    const LinetypeSymbol &end = last ? lt.endSymbol : lt.startSymbol;
    const int allowed = last ? endAllowed : startAllowed;
    if (SymbolExists(end) && allowed) {
      g_style.curveLength -= std::fabs(end.length * g_style.scale);
      g_style.endKept = true;
    }
  }
  const double remaining = g_style.curveLength - g_style.startSkip;
  const double p = g_style.scale * lt.patternLength;
  if (g_style.kind == 1 && remaining > 0 && p > 0 && remaining / p < kMaxRepeats) {
    int n = static_cast<int>(remaining / p) + 1;
    if (lt.maxRepeats > 0 && n > lt.maxRepeats)
      n = lt.maxRepeats;
    g_style.stretch = remaining / (n * p);
  }
}

int plot_CurvePiece(double x1, double y1, double /*z1*/, double x2, double y2, double /*z2*/,
                    int draw, int32_t *error) {
  double length = std::hypot(x2 - x1, y2 - y1);
  const double begin = g_style.curveDrawn;
  g_style.curveDrawn += length;
  const bool visible = !(IsScreen(g_style.output) && OutsideWindow(x1, y1, x2, y2));
  if (!Patterned())
    return Dash(x1, y1, x2, y2, draw != 0, visible, error), 0;
  const double ux = length > 0 ? (x2 - x1) / length : 1, uy = length > 0 ? (y2 - y1) / length : 0;
  // the part of the chord inside the start skip and beyond the kept end is left out
  double from = 0, to = length;
  if (begin < g_style.startSkip)
    from = std::fmin(length, g_style.startSkip - begin);
  if (g_style.endKept && begin + to > g_style.curveLength)
    to = std::fmax(0.0, g_style.curveLength - begin);
  if (to <= from)
    return 0;
  const double ax = x1 + ux * from, ay = y1 + uy * from;
  const double bx = x1 + ux * to, by = y1 + uy * to;
  length = to - from;
  const LinetypeEntry &lt = *g_style.entry;
  const double f = ExaggerationFactor(x2 - x1, y2 - y1, std::hypot(x2 - x1, y2 - y1));
  const double s = f * g_style.scale;
  const double p = s * lt.patternLength;
  const bool emit = draw && visible;
  int bound = 0;
  if (!(p > 0) || g_style.stretch < 0.35 ||
      (IsScreen(g_style.output) && p < 3 * plot_State().unitsX) ||
      !RepeatLimit(length, p, g_style.stretch, &bound))
    return Dash(ax, ay, bx, by, emit, true, error), 0;
  return LayPattern(ax, ay, bx, by, ux, uy, length, s, f, emit, draw != 0, bound, error) < 0 ? 1
                                                                                              : 0;
}

int plot_CurveSymbol(int which, int allowed, double x1, double y1, double x2, double y2,
                     int32_t *error) {
  if (!Patterned())
    return 0;
  const LinetypeEntry &lt = *g_style.entry;
  const double azimuth = GEO_Azimuth(&x1, &y1, &x2, &y2);
  if (which == 1)
    return SymbolExists(lt.startSymbol) && allowed
               ? EndSymbol(lt.startSymbol, x1, y1, g_style.scale, azimuth, error)
               : 0;
  if (!allowed)
    return (g_style.kind == 0 || g_style.kind == 1) && SymbolExists(lt.startSymbol)
               ? EndSymbol(lt.startSymbol, x2, y2, g_style.scale, azimuth, error)
               : 0;
  return SymbolExists(lt.endSymbol) ? EndSymbol(lt.endSymbol, x2, y2, g_style.scale, azimuth, error)
                                    : 0;
}

int plot_EmitArc(int /*transformKind*/, int output, int /*pen*/, int /*linetype*/, int arcKind,
                 int chordSetting, double *sx, double *sy, double *sz, double *mx, double *my,
                 double *ex, double *ey, double *ez, int first, int last, int draw,
                 int startAllowed, int endAllowed, int32_t *error) {
  if (host_CheckEscape())
    return -1;
  if (*sx == kUnsetValue || *mx == kUnsetValue || *ex == kUnsetValue)
    return 0;
  const bool restarts = !Patterned() || g_style.kind == 0 || g_style.kind == 1;
  if (restarts && !draw)
    return 0;
  int direction = 0, count = 0;
  double radius = 0, delta = 0, length = 0;
  double chords = ChordCount(chordSetting);
  int limit = 100;
  if (output == PLOT_FILE) {
    double probeX[3], probeY[3];
    GEO_ComputeArc(arcKind, 1, 9998, sx, sy, mx, my, ex, ey, &direction, &radius, &delta, &length,
                   probeX, probeY, &count);
    const ProjectSettings *s = settings_Get();
    const PlotFileContext &file = plotfile_Context();
    double chord = s ? s->plot.plotReal1[settings_CurrentIndex()] * file.resolution : 0;
    if (file.xFactor != 0)
      chord /= file.xFactor;
    if (g_style.transformKind != 0 && plotbuff_GetScale() != 0)
      chord /= plotbuff_GetScale();
    const double n = chord > 0 ? std::trunc(length / chord) : 4;
    chords = n < 4 ? 4 : (n > 10000 ? 10000 : n);
    limit = 9998;
  }
  // the screen's chords on the stack, the plotter's many on the heap
  double smallX[103], smallY[103];
  std::vector<double> bigX, bigY;
  double *xs = smallX, *ys = smallY;
  if (limit > 100) {
    bigX.resize(static_cast<std::size_t>(limit) + 3);
    bigY.resize(bigX.size());
    xs = bigX.data();
    ys = bigY.data();
  }
  GEO_ComputeArc(arcKind, chords, limit, sx, sy, mx, my, ex, ey, &direction, &radius, &delta,
                 &length, xs, ys, &count);
  if (count >= 1 && FartherThanSame(xs[count] - *ex, ys[count] - *ey) && error)
    *error = 155;
  const double z = sz ? *sz : 0;
  double curve = 0;
  for (int i = 1; i <= count; ++i) {
    double pz = z;
    Transform(xs[i], ys[i], pz);
    if (i > 1)
      curve += std::hypot(xs[i] - xs[i - 1], ys[i] - ys[i - 1]);
  }
  (void)ez;
  if (count < 2)
    return 1;
  plot_CurveBegin(curve, startAllowed, endAllowed, last);
  int32_t e = 0;
  if (first && plot_CurveSymbol(1, startAllowed, xs[1], ys[1], xs[2], ys[2], &e) < 0)
    return -1;
  for (int i = 1; i < count; ++i) {
    if (plot_CurvePiece(xs[i], ys[i], z, xs[i + 1], ys[i + 1], z, draw, &e) || e) {
      if (e && error)
        *error = e;
      return -1;
    }
  }
  if ((last || !endAllowed) &&
      plot_CurveSymbol(2, endAllowed, xs[count - 1], ys[count - 1], xs[count], ys[count], &e) < 0)
    return -1;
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

int plot_ExplodeDash(int /*pen*/, int /*linetype*/, double x1, double y1, double x2, double y2,
                     int32_t *error) {
  if (g_style.explodeRec && dntype_PlineCpCount(g_style.explodeRec) + 2 > kMaxExplodePoints)
    g_style.explodeRec = 0;
  if (g_style.explodeRec) {
    int32_t e = 0;
    const int n = dntype_PlineCpCount(g_style.explodeRec);
    double nextX = 0, nextY = 0;
    bool joins = true;
    if (!FartherThanSame(x1 - g_style.lastX, y1 - g_style.lastY)) {
      nextX = x2;
      nextY = y2;
    } else if (!FartherThanSame(x2 - g_style.lastX, y2 - g_style.lastY)) {
      nextX = x1; // the dash runs back to the last point
      nextY = y1;
    } else {
      joins = false;
    }
    if (joins) {
      dntype_PlineAddCp(g_style.explodeRec, n + 1, nextX, nextY, &e);
      if (e) {
        if (error)
          *error = e;
        return -1;
      }
      g_style.lastX = nextX;
      g_style.lastY = nextY;
      return 0;
    }
  }
  return NewExplodePline(x1, y1, x2, y2, error);
}

int plot_LinetypeSymbol(const LinetypeSymbolArgs &s, int32_t *error) {
  if (text_SelectFont(s.font) != 0) {
    int32_t code = 101;
    host_ReportError(&code, nullptr, kModule, __LINE__);
    if (error)
      *error = code;
    return -1;
  }
  double x = s.x, y = s.y;
  const double angle = 90.0 - s.angle; // counter-clockwise from +x
  if (s.offset != 0) {
    const double a = angle * kPi / 180;
    x -= std::sin(a) * s.offset;
    y += std::cos(a) * s.offset;
  }
  if (g_style.clipKind != 0 && plot_PointOutsideClip(g_style.clipKind, &x, &y))
    return 0;
  const double size = s.size > 0 ? s.size : 1;
  int pen = s.pen;
  if (g_style.output == PLOT_FILE) {
    const ProjectSettings *ps = settings_Get();
    if (ps && ps->displayAuto.autoOpt4) {
      pen = text_PenBySize(size / view_SymbolScale(g_style.view));
      if (pen == -1)
        return 0;
    }
  }
  char text[2] = {static_cast<char>(s.character & 0xFF), 0};
  text_SetWidthRatio(1);
  text_SetSlant(0);
  const double exaggeration = view_GetScaleFactor(g_style.view);
  text_SetVertExag(exaggeration > 0 ? exaggeration : 1);
  text_SetHeight(size);
  double a = angle;
  text_SetAngle(&a);
  const double width = font_StrWidth(text, s.font, 1, size, nullptr);
  double xs[4], ys[4];
  text_ComputeBox(x, y, width, size, 1, 1, xs, ys);
  switch (g_style.output) {
  case PLOT_EXPLODE: {
    int32_t e = 0;
    const LayerTable *layers = layer_Table();
    const int32_t r = dntype_NewTextRec(layers ? layers->currentLayer : 0, s.font, 1, 1, 0, x, y,
                                        0, size, a, 1, 0, text, &e);
    if (!r) {
      if (error)
        *error = e ? e : 1;
      return -1;
    }
    if (RecordBody *b = rec_GetBody(r))
      b->h.colour = static_cast<uint8_t>(pen);
    return 1;
  }
  case PLOT_TRANSFER: {
    const double box[8] = {xs[0], xs[1], xs[2], xs[3], ys[0], ys[1], ys[2], ys[3]};
    host_TransferText(g_style.layer, pen, s.font, 1, 1, box, x, y, kUnsetValue, size, a, 0, 1,
                      text, error);
    return 1;
  }
  case PLOT_EXTENTS:
    for (int k = 0; k < 4; ++k)
      plot_AddExtentPoint(xs[k], ys[k]);
    return 1;
  default: {
    text_SetPenLayer(pen, g_style.layer);
    text_SetElevation(0);
    text_SetStrokeTransform(0);
    int32_t e = 0;
    text_DrawString(text, g_style.output, &e);
    if (e && error)
      *error = e;
    return 1;
  }
  }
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
  case PLOT_EXPLODE: return plot_ExplodeDash(g_style.pen, g_style.linetype, *x1, *y1, *x2, *y2, error);
  default: {
    // the dash is mapped already: the emitter must not map it again
    double z1 = 0, z2 = 0;
    plot_EmitLine(g_style.clipKind, g_style.output, 0, g_style.layer, g_style.pen, x1, y1, &z1,
                  x2, y2, &z2, error);
    return 0;
  }
  }
}

int plot_PlineRun(const double *xs, const double *ys, int from, int to, int startAllowed,
                  int last, int draw, int first, int endAllowed, int32_t *error) {
  const bool restarts = !Patterned() || g_style.kind == 0 || g_style.kind == 1;
  if (to <= from || (restarts && !draw))
    return 0;
  std::vector<double> px(static_cast<std::size_t>(to - from + 1)), py(px.size());
  double length = 0;
  for (int i = from; i <= to; ++i) {
    const std::size_t k = static_cast<std::size_t>(i - from);
    double x = xs[i], y = ys[i], z = 0;
    Transform(x, y, z);
    px[k] = x;
    py[k] = y;
    if (k > 0)
      length += std::hypot(x - px[k - 1], y - py[k - 1]);
  }
  plot_CurveBegin(length, startAllowed, endAllowed, last);
  const std::size_t n = px.size() - 1;
  if (first && plot_CurveSymbol(1, startAllowed, px[0], py[0], px[1], py[1], error) < 0)
    return 1;
  int32_t e = 0;
  if (length > 3 * plot_State().unitsX || !IsScreen(g_style.output)) {
    for (std::size_t k = 0; k < n; ++k)
      if (plot_CurvePiece(px[k], py[k], 0, px[k + 1], py[k + 1], 0, draw, &e) || e)
        break;
  } else {
    plot_CurvePiece(px[0], py[0], 0, px[n], py[n], 0, draw, &e);
  }
  if (e) {
    if (error)
      *error = e;
    return 1;
  }
  if ((last || !endAllowed) &&
      plot_CurveSymbol(2, endAllowed, px[n - 1], py[n - 1], px[n], py[n], error) < 0)
    return 1;
  return host_CheckEscape() ? 1 : 0;
}

namespace {

// The control point markers of a pline, in their order: the first ones in place.
class MarkerList {
public:
  void Add(double x, double y) {
    if (n_ < kInPlace) {
      at_[n_].x = x;
      at_[n_++].y = y;
    } else {
      more_.emplace_back(x, y);
    }
  }
  template <class Visit> void ForEach(Visit &&visit) const {
    for (std::size_t i = 0; i < n_; ++i)
      visit(at_[i].x, at_[i].y);
    for (const std::pair<double, double> &p : more_)
      visit(p.first, p.second);
  }

private:
  static constexpr std::size_t kInPlace = 32;
  struct Xy {
    double x, y;
  } at_[kInPlace]; // the first n_ written

  std::size_t n_ = 0;
  std::vector<std::pair<double, double>> more_;
};

// A solid segment sent straight to the screen, as plot_LinetypeSegment draws it there when
// the style has no pattern, transform or clip.
[[gnu::always_inline]] inline int DirectSegment(double x1, double y1, double x2, double y2,
                                               int draw) {
  // x == kUnsetValue as a compare of bits: the value is neither a zero nor a NaN
  constexpr uint64_t kUnset = std::bit_cast<uint64_t>(kUnsetValue);
  if (std::bit_cast<uint64_t>(x1) == kUnset || std::bit_cast<uint64_t>(x2) == kUnset)
    return 1;
  const double *w = plot_State().window;
  if (!draw || (x1 < w[0] && x2 < w[0]) || (x1 > w[2] && x2 > w[2]) || (y1 < w[1] && y2 < w[1]) ||
      (y1 > w[3] && y2 > w[3]))
    return 0;
  plot_SelectPen(g_style.pen, g_style.layer);
  plot_DeviceLine(x1, y1, x2, y2);
  return 1;
}

// The pline's lone control points from c to `to` as plot_StyledPline draws them directly:
// the segment to each one and its marker. The first control point from c that is not lone
// (to + 1 when there is none).
struct LoneRun {
  int from, count;
  bool markers;
  MarkerList &markerAt;
  double lastX, lastY;
  bool firstSeg;
  int loneCode;

  [[gnu::noinline]] int Draw(int32_t record, int c, int to) {
    double lx = lastX, ly = lastY;
    for (; c <= to; ++c) {
      double x = 0, y = 0;
      int code = 0;
      if (!CpPoints::Lone(rec_GetBody(record), c, &x, &y, &code))
        break;
      if (c > from && (count == 2 || FartherThanSame(x - lx, y - ly))) {
        DirectSegment(lx, ly, x, y, 1);
        firstSeg = false;
      }
      if (markers && code != CP_OVERSPLINE)
        markerAt.Add(x, y);
      lx = x;
      ly = y;
      loneCode = code;
    }
    lastX = lx;
    lastY = ly;
    return c;
  }
};

} // namespace

int plot_StyledPline(int32_t record, int view, int clipApplies, int clipKind, double scale,
                     const double *window, int penMode, int transformKind, int output,
                     int layer, int pen, int startAllowed, int endAllowed, int linetype,
                     int markerFlag, int scope, int firstVertex, int lastVertex,
                     int32_t *error) {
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
  const RecordBody *body = rec_GetBody(record);
  const bool kind3 = body && static_cast<const PlineBody *>(body)->LineKind() == 3;
  const int end = kind3 && to > from + 1 ? to - 1 : to;
  const bool screen = IsScreen(output);
  const bool markers = markerFlag && (penMode == 1 || penMode == -1) && !kind3 && screen;
  const bool direct = !Patterned() && output == PLOT_HOST && g_style.transformKind == 0 &&
                      g_style.clipKind == 0;
  MarkerList markerAt;
  CpPoints p;
  // lone.loneCode: the curve code of a lone point not yet kept in p
  LoneRun lone{from, count, markers, markerAt, 0, 0, true, -1};
  double &lastX = lone.lastX, &lastY = lone.lastY;
  bool &firstSeg = lone.firstSeg;
  int &loneCode = lone.loneCode;
  for (int c = from; c <= to; ++c) {
    if (direct) {
      // lone points: the segment to each, its marker
      c = lone.Draw(record, c, to);
      if (c > to)
        break;
    }
    if (loneCode >= 0) {
      // p as reading the lone point left it: Get() keeps its code and position when the
      // control point is no longer there
      p.kind = loneCode;
      p.sx[0] = p.sx[1] = lastX;
      p.sy[0] = p.sy[1] = lastY;
      loneCode = -1;
    }
    p.Get(record, c, output == PLOT_FILE);
    const int n = p.n;
    const double *xs = p.xs, *ys = p.ys;
    const bool run = n >= 2;
    if (c > from && (count == 2 || FartherThanSame(p.FirstX() - lastX, p.FirstY() - lastY))) {
      double x1 = lastX, y1 = lastY, z1 = 0, x2 = p.FirstX(), y2 = p.FirstY(), z2 = 0;
      if (direct)
        DirectSegment(x1, y1, x2, y2, 1);
      else if (plot_LinetypeSegment(firstSeg, c == end && !run, &x1, &y1, &z1, &x2, &y2, &z2, 1,
                                    startAllowed, endAllowed, error) < 0)
        return 1;
      firstSeg = false;
    }
    const bool spiral = IsSpiralKind(p.kind);
    if (markers && p.kind != CP_OVERSPLINE) {
      bool any = false;
      if (spiral)
        for (int b : p.breaks)
          if (b >= 1 && b <= n) {
            markerAt.Add(xs[b], ys[b]);
            any = true;
          }
      if (!any)
        markerAt.Add(xs[0], ys[0]);
    }
    if (run) {
      bool visible = true;
      if (clipApplies && screen && window) {
        double bx0 = xs[1], by0 = ys[1], bx1 = xs[1], by1 = ys[1];
        for (int i = 2; i <= n; ++i) {
          bx0 = std::fmin(bx0, xs[i]);
          by0 = std::fmin(by0, ys[i]);
          bx1 = std::fmax(bx1, xs[i]);
          by1 = std::fmax(by1, ys[i]);
        }
        visible = !(bx1 < window[0] || bx0 > window[2] || by1 < window[1] || by0 > window[3]);
      }
      // a spiral curve is drawn part by part
      int cuts[12] = {1};
      std::size_t cutCount = 1;
      if (spiral)
        for (int b : p.breaks)
          if (b > cuts[cutCount - 1] && b < n && cutCount < 11)
            cuts[cutCount++] = b;
      cuts[cutCount++] = n;
      for (std::size_t k = 0; k + 1 < cutCount; ++k) {
        const int a = cuts[k], b = cuts[k + 1];
        const bool lastRun = c == end && k + 2 == cutCount;
        if (direct) {
          for (int i = a; i < b; ++i)
            DirectSegment(xs[i], ys[i], xs[i + 1], ys[i + 1], visible);
        } else if (!Patterned()) {
          for (int i = a; i < b; ++i) {
            double x1 = xs[i], y1 = ys[i], z1 = 0, x2 = xs[i + 1], y2 = ys[i + 1], z2 = 0;
            if (plot_LinetypeSegment(firstSeg, lastRun && i + 1 == b, &x1, &y1, &z1, &x2, &y2,
                                     &z2, visible, 1, 1, error) < 0)
              return 1;
            firstSeg = false;
          }
        } else if (plot_PlineRun(xs, ys, a, b, startAllowed, lastRun, visible, firstSeg,
                                 endAllowed, error)) {
          return 1;
        }
        firstSeg = false;
      }
    }
    lastX = p.LastX();
    lastY = p.LastY();
  }
  const int markerPen = penMode == 1 ? kMarkerPen : pen;
  const bool moves = transformKind != 0 || output == PLOT_FILE;
  const double *w = plot_State().window;
  if (output == PLOT_HOST && !moves && !(clipApplies && clipKind != 0)) {
    // the screen's markers where they lie, as below
    if (markerPen != -1)
      markerAt.ForEach([w, markerPen, layer](double x, double y) {
        if (x > w[0] && x < w[2] && y > w[1] && y < w[3]) {
          plot_SelectPen(markerPen, layer);
          plot_DeviceMarker(x, y);
        }
      });
    return 0;
  }
  markerAt.ForEach([&](double mx, double my) {
    double x = mx, y = my, z = 0;
    if (moves)
      plot_TransformPoint(transformKind, output, &x, &y, &z);
    if (clipApplies && clipKind != 0 && plot_PointOutsideClip(clipKind, &x, &y))
      return;
    if (output == PLOT_HOST) { // plot_EmitPoint to the screen
      if (x > w[0] && x < w[2] && y > w[1] && y < w[3] && markerPen != -1) {
        plot_SelectPen(markerPen, layer);
        plot_DeviceMarker(x, y);
      }
      return;
    }
    plot_EmitPoint(output, layer, markerPen, 0, &x, &y, &z, error);
  });
  return 0;
}

namespace {

// A length on the sheet (sheet units) as world units of the plot file under way.
double PlotterLength(double sheetValue) {
  const PlotFileContext &file = plotfile_Context();
  double v = sheetValue * file.resolution;
  if (file.xFactor != 0)
    v /= file.xFactor;
  if (g_style.transformKind != 0 && plotbuff_GetScale() != 0)
    v /= plotbuff_GetScale();
  return v;
}

} // namespace

void plot_PlineCpPoints(int32_t record, int cp, int maxPoints, int *kind,
                        std::vector<double> &xs, std::vector<double> &ys, int *n,
                        std::vector<int> &breaks) {
  breaks.clear();
  if (maxPoints < 2)
    maxPoints = 2;
  // room for the arc densifier's extra points beyond the count
  const std::size_t size = static_cast<std::size_t>(std::max(maxPoints, 256)) + 8;
  xs.assign(size, 0);
  ys.assign(size, 0);
  *kind = 0;
  dntype_PlineGetCpXY(1, record, cp, kind, xs.data(), ys.data(), n);
  const ProjectSettings *s = settings_Get();
  if (*n < 2 || !s)
    return;
  const int us = settings_CurrentIndex();
  const double chord = PlotterLength(s->plot.plotReal1[us]);
  const double tolerance = PlotterLength(s->plot.plotReal2[us]);
  const double step = PlotterLength(s->plot.plotReal3[us]);
  std::vector<double> tx(size, 0), ty(size, 0);
  tx[0] = xs[0];
  ty[0] = ys[0];
  int m = 0;
  std::vector<int32_t> found(16, 0);
  int foundCount = 0;
  switch (*kind) {
  case CP_VCURVE:
  case CP_ARC:
  case CP_SPIRAL:
  case CP_SPIRAL2: {
    int k = 0;
    double params[kCurveParamCount] = {};
    dntype_PlineGetCurveCp(record, cp, &k, params);
    Wendrel w;
    int32_t e = 0;
    polyrec_WendrelAtCp(record, cp, 1, params, &w, &e);
    if (e || !w.first) {
      WDRL_DeleteWendrel(&w);
      return;
    }
    int32_t counts[kPolyrecOptionCount] = {};
    polyrec_InitOptions(counts);
    double steps[kPolyrecOptionCount] = {};
    // arcs: chords of the chord length at most, none farther from its arc than the tolerance
    double arcStep = chord;
    for (WendrelNode *node = w.first; node && node != w.last; node = node->next)
      if (node->curve && (node->flags & WDRL_FLAG_CLASS_MASK) == WDRL_CLASS_ARC) {
        const double r = std::fabs(node->curve->value1);
        if (tolerance > 0 && tolerance < r) {
          const double c = 2 * std::sqrt(2 * r * tolerance - tolerance * tolerance);
          arcStep = arcStep > 0 ? std::fmin(arcStep, c) : c;
        }
      }
    steps[WDRL_CLASS_ARC] = arcStep;
    steps[WDRL_CLASS_PARABOLA] = chord;
    steps[WDRL_CLASS_SPIRAL] = step > 0 ? step : chord;
    for (int cls : {WDRL_CLASS_ARC, WDRL_CLASS_SPIRAL, WDRL_CLASS_PARABOLA})
      if (counts[cls] < 1)
        counts[cls] = 1;
    dntype_WendrelVertices(&w, counts, steps, maxPoints, tx.data(), ty.data(), &m,
                           static_cast<int>(found.size()), found.data(), &foundCount);
    WDRL_DeleteWendrel(&w);
    break;
  }
  case CP_SPLINE:
  case CP_OVERSPLINE: {
    double length = 0;
    for (int i = 1; i < *n; ++i)
      length += std::hypot(xs[i + 1] - xs[i], ys[i + 1] - ys[i]);
    double per = chord > 0 ? std::trunc(length / chord) : *n - 1;
    per = std::fmax(per, static_cast<double>(*n - 1));
    per = std::fmin(per, static_cast<double>(maxPoints - 1));
    const int each = per < 1 ? 1 : static_cast<int>(per);
    if (*kind == CP_SPLINE)
      dntype_PlineBsplinePoints(record, cp, each, maxPoints, tx.data(), ty.data(), &m);
    else
      dntype_PlineOverhauserPoints(record, cp, each, maxPoints, tx.data(), ty.data(), &m);
    break;
  }
  default: return;
  }
  if (m < 2)
    return; // the stored points serve
  xs.swap(tx);
  ys.swap(ty);
  *n = m;
  if (IsSpiralKind(*kind))
    breaks.assign(found.begin(), found.begin() + foundCount);
}

int plot_LinetypesDrawnSolid() {
  // the switch of the project the drawing is made for, also while its references are drawn
  const int slot = slot_GetTransaction();
  const auto *main = static_cast<const ProjectMainBlock *>(slot_GetState(slot, kMainBlock));
  if (!main)
    main = dn_db_Main();
  return main && main->textDraw.linetypesSolid ? 1 : 0;
}
