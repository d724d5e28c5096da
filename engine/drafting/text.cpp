// The stroke renderer: font selection, the text state, the text box and the interpreter of
// the glyph byte code; strokes leave through the line emitter or fill polylines.
#include <cmath>
#include <cstring>
#include <string>

#include "core/runtime/engine.h"
#include "core/runtime/host.h"
#include "core/records/layer.h"
#include "core/runtime/path.h"
#include "core/records/plines.h"
#include "core/records/rec.h"
#include "corvex.h"
#include "drafting/device.h"
#include "core/records/fonts.h"
#include "drafting/text.h"
#include "drafting/module_blocks.h"
#include "drafting/plotter.h"
#include "fenlow.h"
#include "core/file/dn_db.h"
#include "core/file/mainblock.h"
#include "core/records/views.h"

using namespace corvex;

namespace {

// The trigonometry here works in radians; the public setters take degrees and convert with this.
constexpr double kPi = 3.14159265358979323846;
// Four of these steps make one 45 degree octant, so a full circle takes 32 chords.
constexpr double kOctantStep = 0.19634950849375; // pi / 16
// Bounds the recursion through code 7, so a glyph that calls itself still ends.
constexpr int kMaxSubshapeDepth = 8;
constexpr int kMaxPlineVertices = 64999;

// Indexed by the low four bits of a vector byte, counter-clockwise from +x. The larger component
// is 1, so diagonals are longer than the stated length: length 2 in direction 1 moves (2, 1).
const double kDirections[16][2] = {{1, 0},   {1, 0.5},   {1, 1},   {0.5, 1},  {0, 1},   {-0.5, 1},
                                   {-1, 1},  {-1, 0.5},  {-1, 0},  {-1, -0.5}, {-1, -1}, {-0.5, -1},
                                   {0, -1},  {0.5, -1},  {1, -1},  {1, -0.5}};

// The band around 1 keeps rounding noise in a factor from triggering a correction.
bool Exaggerated(double f) { return f < 0.99999 || f > 1.00001; }

double CurrentViewFactor() { return view_GetScale(view_GetCurrent()); }

// The transform kind the strokes pass through (the plot buffer sets it while it draws).
int g_strokeTransform = 0;

// Working state of one interpreter run. Subshapes get their own scale and stop flag but share the
// text state, and with it the pen and position stack, and the error slot.
struct Interp {
  TextState &ts;
  const FontEntry &font;
  int32_t *error;
  double scale; // glyph units to text heights, changed by codes 3 and 4
  bool stop = false;
};

// Glyph-plane displacement to world: ratio and slant, then the text angle.
void Transform(const TextState &ts, double dx, double dy, double *ox, double *oy) {
  // Slant shifts x in proportion to height, so the baseline stays put: with a tangent of 1, a
  // point 2 up moves 2 right. The ratio scales dx only, not that shift.
  const double x = ts.widthRatio * dx + ts.slant * dy, y = dy;
  *ox = x * ts.cosA - y * ts.sinA;
  *oy = x * ts.sinA + y * ts.cosA;
}

void Stroke(TextState &ts, double x1, double y1, double x2, double y2, int32_t *error);

void MoveTo(TextState &ts, double x, double y, int32_t *error) {
  // The stroke must leave before the position is overwritten, since its start is the old pen
  // position.
  if (ts.penDown)
    Stroke(ts, ts.penX, ts.penY, x, y, error);
  ts.penX = x;
  ts.penY = y;
}

// Relative move in glyph units, drawn only if the pen is down.
void Displace(Interp &in, double gdx, double gdy) {
  const double k = in.scale * in.ts.height;
  double wx = 0, wy = 0;
  Transform(in.ts, gdx * k, gdy * k, &wx, &wy);
  MoveTo(in.ts, in.ts.penX + wx, in.ts.penY + wy, in.error);
}

// Chords of an arc about a world centre: radius r (scaled glyph units), from angle a by
// `count` steps of `step`.
void ArcChords(Interp &in, double cx, double cy, double r, double a, double step, int count) {
  // Starts at 1 because the pen already stands on the arc's first point. Each point comes from the
  // centre, so errors do not add up along the arc.
  for (int i = 1; i <= count; ++i) {
    const double t = a + step * i;
    double wx = 0, wy = 0;
    Transform(in.ts, r * std::cos(t), r * std::sin(t), &wx, &wy);
    MoveTo(in.ts, cx + wx, cy + wy, in.error);
  }
}

// In `octants`, bit 7 means clockwise, bits 4 to 6 give the starting octant and the low three bits
// the count, 0 meaning a full circle. 0x12 starts at 45 degrees and runs two octants in 8 chords
// to 135.
void OctantArc(Interp &in, int radius, int octants) {
  const double r = radius * in.scale * in.ts.height;
  const bool cw = (octants & 0x80) != 0;
  const int s = (octants >> 4) & 7;
  int n = octants & 7;
  if (n == 0)
    n = 8;
  const double a = s * kPi / 4;
  double ox = 0, oy = 0;
  Transform(in.ts, r * std::cos(a), r * std::sin(a), &ox, &oy);
  // The pen lies on the arc at angle a, so the centre is found by going back along that radius.
  // The offset is transformed first, to match the points ArcChords will make.
  const double cx = in.ts.penX - ox, cy = in.ts.penY - oy;
  ArcChords(in, cx, cy, r, a, cw ? -kOctantStep : kOctantStep, 4 * n);
}

// An arc whose ends may fall inside an octant; offsets count 1/256 of an octant and the radius is
// a 16-bit value. Start 56, end 28 and octants 0x12 give 45 + 4.92 - 9.84 = 40.08 degrees,
// beginning at 54.84.
void FractionalArc(Interp &in, int startOffset, int endOffset, int radiusHigh, int radiusLow,
                   int octants) {
  const double r = (radiusHigh * 256 + radiusLow) * in.scale * in.ts.height;
  const bool cw = (octants & 0x80) != 0;
  const int s = (octants >> 4) & 7;
  int n = octants & 7;
  if (n == 0)
    n = 8;
  const double unit = kPi / 1024;
  const double octant = kPi / 4;
  // An end offset of 0 stands for the whole last octant, not for none of it.
  const double sweep = (n - 1) * octant + (endOffset ? endOffset * unit : octant) - startOffset * unit;
  // About one chord per 8.6 degrees, with at least four: the 40.08 degree sweep is 0.70 radians,
  // which gives 4.66, cut to 4.
  int chords = static_cast<int>(sweep * 6.666666666666667);
  if (chords < 4)
    chords = 4;
  // The start offset is measured in the drawing direction, so clockwise arcs subtract it.
  const double a = s * octant + (cw ? -startOffset * unit : startOffset * unit);
  double ox = 0, oy = 0;
  Transform(in.ts, r * std::cos(a), r * std::sin(a), &ox, &oy);
  const double cx = in.ts.penX - ox, cy = in.ts.penY - oy;
  const double step = sweep / chords;
  ArcChords(in, cx, cy, r, a, cw ? -step : step, chords);
}

// Arc to a displaced end point. The bulge is the arc's height over half the chord, times 127; a
// positive one runs counter-clockwise. Displacement (10, 0) with bulge 64 gives h 5, sag 2.52, a
// sweep of 107 degrees and radius 6.22.
void BulgeArc(Interp &in, int gdx, int gdy, int bulge) {
  const double k = in.scale * in.ts.height;
  const double dx = gdx * k, dy = gdy * k;
  // A flat arc has no finite radius, so it is drawn as a straight move.
  if (bulge == 0) {
    double wx = 0, wy = 0;
    Transform(in.ts, dx, dy, &wx, &wy);
    MoveTo(in.ts, in.ts.penX + wx, in.ts.penY + wy, in.error);
    return;
  }
  const double chord = std::hypot(dx, dy);
  const double h = chord / 2;
  // With no chord there is no direction to divide out; the pen stays where it is.
  if (h == 0)
    return;
  const double mx = dx / 2, my = dy / 2;
  const double ux = dx / chord, uy = dy / chord; // along the chord
  const double lx = -uy, ly = ux;                // to its left
  const int side = bulge > 0 ? 1 : -1;
  double cx = mx, cy = my, r = h, sweep = side * kPi;
  // At 127 the arc is a semicircle, and the initial values already describe it: centre at
  // mid-chord, radius h, sweep pi.
  if (std::abs(bulge) != 127) {
    const double sag = std::abs(bulge) / 127.0 * h;
    const double theta = 4 * std::atan(sag / h);
    r = chord / (2 * std::sin(theta / 2));
    // The centre lies r - sag from mid-chord, to the left of the chord for positive bulges and to
    // the right for negative ones.
    cx = mx + side * lx * (r - sag);
    cy = my + side * ly * (r - sag);
    sweep = side * theta;
  }
  int segments = 8;
  if (in.ts.mode == PLOT_HOST || in.ts.mode == PLOT_VECTORS) {
    const double unit = plot_State().unitsX;
    // Small arcs on screen get fewer chords: a half chord of 3.8 device units gives 4, one of 1.5
    // gives a single line. Larger arcs and other modes keep 8.
    if (unit > 0 && h < 8 * unit) {
      segments = static_cast<int>(h / unit + 0.3);
      if (segments < 2)
        segments = 1;
    }
  }
  // Angles are taken from the centre to the start point, which is the origin of this local plane.
  const double a0 = std::atan2(-cy, -cx);
  // Saved because MoveTo shifts the pen at each chord, while the points are relative to the arc's
  // start.
  const double x0 = in.ts.penX, y0 = in.ts.penY;
  for (int i = 1; i <= segments; ++i) {
    // The last chord uses the exact end point, so rounding cannot shift the strokes that follow.
    double px = dx, py = dy;
    if (i < segments) {
      const double t = a0 + sweep * i / segments;
      px = cx + r * std::cos(t);
      py = cy + r * std::sin(t);
    }
    double wx = 0, wy = 0;
    Transform(in.ts, px, py, &wx, &wy);
    MoveTo(in.ts, x0 + wx, y0 + wy, in.error);
  }
}

// Displacements and bulges are stored as two's complement bytes: 0xFF is -1.
int8_t Signed(uint8_t b) { return static_cast<int8_t>(b); }

void RunGlyph(Interp &in, int ch, int depth);

// Interprets one glyph's byte code; arguments cut by the glyph's end end it.
void RunCode(Interp &in, const std::vector<uint8_t> &code, int depth) {
  const int n = static_cast<int>(code.size());
  const uint8_t *c = code.data();
  TextState &ts = in.ts;
  for (int i = 0; i < n && !in.stop;) {
    const uint8_t op = c[i];
    const int len = font_CommandLength(c + i, n - i);
    auto arg = [&](int k) { return c[i + k]; };
    auto has = [&](int k) { return i + k < n; }; // argument k present
    // High four bits are the length, low four the direction: 0x24 moves 2 units straight up.
    if (op >= 16) {
      const int length = op >> 4, dir = op & 15;
      Displace(in, kDirections[dir][0] * length, kDirections[dir][1] * length);
      i += 1;
      continue;
    }
    switch (op) {
    case 0: break;
    case 1: ts.penDown = 1; break;
    case 2: ts.penDown = 0; break;
    case 3:
      if (!has(1))
        return;
      // A zero divisor is ignored and the scale stays as it was.
      if (arg(1) != 0)
        in.scale /= arg(1);
      break;
    case 4:
      if (!has(1))
        return;
      in.scale *= arg(1);
      break;
    case 5:
      // The stack holds five positions and is shared with subshapes and with the other characters
      // of the string.
      if (ts.depth >= 5) {
        *in.error = 107;
        in.stop = true;
        return;
      }
      ts.stackX[ts.depth] = ts.penX;
      ts.stackY[ts.depth] = ts.penY;
      ++ts.depth;
      break;
    case 6:
      if (ts.depth <= 0) {
        *in.error = 108;
        in.stop = true;
        return;
      }
      --ts.depth;
      // Set directly rather than through MoveTo, so returning to a saved position draws nothing
      // even with the pen down.
      ts.penX = ts.stackX[ts.depth];
      ts.penY = ts.stackY[ts.depth];
      break;
    case 7:
      if (!has(1))
        return;
      // Calls beyond the limit are skipped without an error, and the calling glyph goes on.
      if (depth < kMaxSubshapeDepth)
        RunGlyph(in, arg(1), depth + 1);
      break;
    case 8:
      if (!has(2))
        return;
      Displace(in, Signed(arg(1)), Signed(arg(2)));
      break;
    case 9:
      // Pairs run until a (0, 0) pair or until the glyph has no complete pair left.
      for (int k = 1; i + k + 1 < n; k += 2) {
        if (arg(k) == 0 && arg(k + 1) == 0)
          break;
        Displace(in, Signed(arg(k)), Signed(arg(k + 1)));
      }
      break;
    case 10:
      if (!has(2))
        return;
      OctantArc(in, arg(1), arg(2));
      break;
    case 11:
      if (!has(5))
        return;
      FractionalArc(in, arg(1), arg(2), arg(3), arg(4), arg(5));
      break;
    case 12:
      if (!has(3))
        return;
      BulgeArc(in, Signed(arg(1)), Signed(arg(2)), Signed(arg(3)));
      break;
    case 13:
      for (int k = 1; i + k + 1 < n; k += 3) {
        if (arg(k) == 0 && arg(k + 1) == 0)
          break;
        // The end mark is only two zero bytes, so the third byte of a triple needs its own check.
        if (i + k + 2 >= n)
          return;
        BulgeArc(in, Signed(arg(k)), Signed(arg(k + 1)), Signed(arg(k + 2)));
      }
      break;
    // Steps over the following command as well, without running it.
    case 14: i += 1 + font_CommandLength(c + i + 1, n - i - 1); continue;
    case 15:
      *in.error = 106;
      in.stop = true;
      return;
    default: break;
    }
    i += len;
  }
}

// Runs another glyph as a subshape from the current pen position. It starts at the font's base
// scale, so scale changes neither enter from the caller nor return to it.
void RunGlyph(Interp &in, int ch, int depth) {
  if (in.font.length[static_cast<std::size_t>(ch)] <= 0)
    return;
  Interp sub{in.ts, in.font, in.error, 1.0 / in.ts.fontHeight};
  RunCode(sub, in.font.code[static_cast<std::size_t>(ch)], depth);
  // Passes an error stop up, so every calling glyph ends too.
  in.stop = sub.stop;
}

// Turns a stroke into polyline vertices, extending the current record while strokes connect and
// starting a new one when they do not.
void ExplodeStroke(TextState &ts, double x1, double y1, double x2, double y2, int32_t *error) {
  // An extension adds two vertices: 64997 still has room for them, 64998 starts a new record.
  if (ts.explodeRec && dntype_PlineCpCount(ts.explodeRec) + 2 > kMaxPlineVertices)
    ts.explodeRec = 0;
  if (ts.explodeRec) {
    const bool startMeets = std::hypot(x1 - ts.lastX, y1 - ts.lastY) < kSameTol;
    const bool endMeets = !startMeets && std::hypot(x2 - ts.lastX, y2 - ts.lastY) < kSameTol;
    // A stroke touching the polyline's end with its far point is reversed, so the vertices stay in
    // sequence.
    if (endMeets) {
      std::swap(x1, x2);
      std::swap(y1, y2);
    }
    if (startMeets || endMeets) {
      int32_t e = 0;
      const int n = dntype_PlineCpCount(ts.explodeRec);
      dntype_PlineAddCp(ts.explodeRec, n + 1, x1, y1, &e);
      if (!e)
        dntype_PlineAddCp(ts.explodeRec, n + 2, x2, y2, &e);
      if (e) {
        *error = e;
        return;
      }
      ts.lastX = x2;
      ts.lastY = y2;
      return;
    }
  }
  int32_t e = 0;
  const LayerTable *layers = layer_Table();
  const int32_t r = dntype_NewPlineRec(layers ? layers->currentLayer : 0, x1, y1, x2, y2, &e);
  if (!r) {
    ts.explodeRec = 0;
    if (e)
      *error = e;
    return;
  }
  // A record with fewer than two vertices is no line; it is deleted and the next stroke starts
  // afresh.
  if (dntype_PlineCpCount(r) < 2) {
    rec_Delete(r);
    ts.explodeRec = 0;
    return;
  }
  if (RecordBody *b = rec_GetBody(r)) {
    // The pen number becomes the record's colour, cut to eight bits.
    b->h.colour = static_cast<uint8_t>(ts.pen);
    b->h.linetype = 0;
  }
  ts.explodeRec = r;
  ts.lastX = x2;
  ts.lastY = y2;
}

void Stroke(TextState &ts, double x1, double y1, double x2, double y2, int32_t *error) {
  const double f = CurrentViewFactor();
  if (Exaggerated(f)) {
    // Heights are divided by the view factor about the text's start: at factor 2, a point 4 above
    // startY lands 2 above. Only the local copies change, so the pen position remains uncorrected
    // and the division never compounds. It relies on the startY set by text_ComputeBox.
    y1 = ts.startY + (y1 - ts.startY) / f;
    y2 = ts.startY + (y2 - ts.startY) / f;
  }
  if (ts.mode == PLOT_EXPLODE) {
    ExplodeStroke(ts, x1, y1, x2, y2, error);
    return;
  }
  double z1 = ts.elevation, z2 = ts.elevation;
  plot_TransformPoint(g_strokeTransform, ts.mode, &x1, &y1, &z1);
  plot_TransformPoint(g_strokeTransform, ts.mode, &x2, &y2, &z2);
  int32_t e = 0;
  plot_EmitLine(0, ts.mode, g_strokeTransform, ts.layer, ts.pen, &x1, &y1, &z1, &x2, &y2, &z2,
                &e);
  // Keeps the first error; later strokes are still emitted but do not replace it.
  if (e && !*error)
    *error = e;
}

void BoxOutline(const TextState &ts) {
  plot_SelectPen(ts.pen, ts.layer);
  plot_DeviceMoveTo(ts.boxX[0], ts.boxY[0]);
  // Ending on corner 0 closes the outline.
  for (int k : {1, 2, 3, 0})
    plot_DeviceDrawTo(ts.boxX[k], ts.boxY[k]);
}

} // namespace

void text_SetStrokeTransform(int kind) { g_strokeTransform = kind; }

TextState *text_State() { return CurrentBlock<TextState>(kStrokeTextBlock); }

int text_AllocState(ProjectState *state) { return AllocBlock<TextState>(state, kStrokeTextBlock); }

void text_FreeState(ProjectState *state) { FreeBlock<TextState>(state, kStrokeTextBlock); }

// Also drops the font selection and sets the cache to -1, so the next text_SelectFont reads its
// file even if the entry is marked as loaded.
void text_Reset() {
  TextState *ts = text_State();
  if (!ts)
    return;
  *ts = TextState{};
}

int text_SelectFont(int index) {
  TextState *ts = text_State();
  FontEntry *e = font_Entry(index);
  if (!ts || !e) {
    host_MessageInt(201, index);
    return -101;
  }
  // Reuses glyphs in memory, but only once some font has been read since the last reset.
  if (ts->cache != -1 && e->loaded >= 0) {
    ts->font = index;
    ts->fontHeight = e->height;
    return 0;
  }
  char name[10] = {};
  font_GetName(index, name);
  std::string file = std::string(name) + ".fnt";
  FilePtr f = file_OpenOnPath(file.c_str(), "rb", 1);
  if (!f) {
    // The fallback font's glyphs go into the requested entry, which then counts as loaded under
    // its own index.
    file = "vaderod.fnt";
    f = file_OpenOnPath(file.c_str(), "rb", 1);
    if (!f) {
      host_MessageText(202, file.c_str());
      return -102;
    }
  }
  // A file that opens but cannot be read also leads to the fallback; only if that fails as well is
  // its code returned.
  int res = text_ReadFontFile(f.get(), *e);
  if (res != 0) {
    host_MessageText(101, file.c_str());
    file = "vaderod.fnt";
    f = file_OpenOnPath(file.c_str(), "rb", 1);
    if (!f) {
      host_MessageText(202, file.c_str());
      return -102;
    }
    res = text_ReadFontFile(f.get(), *e);
    if (res != 0)
      return res;
  }
  e->loaded = index;
  ts->font = index;
  ts->fontHeight = e->height;
  ts->cache = ts->cache < 0 ? 1 : ts->cache + 1;
  return 0;
}

void text_SetHeight(double height) {
  if (TextState *ts = text_State())
    ts->height = height;
}
void text_SetWidthRatio(double ratio) {
  if (TextState *ts = text_State())
    ts->widthRatio = ratio;
}
void text_SetVertExag(double factor) {
  if (TextState *ts = text_State())
    ts->vertExag = factor;
}
void text_SetElevation(double z) {
  if (TextState *ts = text_State())
    ts->elevation = z;
}
void text_SetSlant(double degrees) {
  // Kept as a tangent because Transform multiplies it by the height: 45 degrees gives 1.
  if (TextState *ts = text_State())
    ts->slant = std::tan(degrees * kPi / 180);
}
void text_SetPenLayer(int pen, int layer) {
  if (TextState *ts = text_State()) {
    ts->pen = pen;
    ts->layer = layer;
  }
}

// With a vertical exaggeration set, the angle is corrected relative to `reference` and written
// back, so the caller's value changes. Set the exaggeration before calling this.
void text_SetAngleAbout(double *degrees, double reference) {
  TextState *ts = text_State();
  if (!ts)
    return;
  if (Exaggerated(ts->vertExag)) {
    double a = (*degrees - reference) * kPi / 180;
    GEO_VefDirection(&ts->vertExag, &a);
    *degrees = a * 180 / kPi + reference;
  }
  ts->angle = *degrees;
  ts->sinA = std::sin(*degrees * kPi / 180);
  ts->cosA = std::cos(*degrees * kPi / 180);
}

void text_SetAngle(double *degrees) { text_SetAngleAbout(degrees, 0); }

// Places the box and the pen for the next text_DrawString, using the angle in force, so set the
// angle first. `height` here sizes only the box; strokes follow text_SetHeight.
void text_ComputeBox(double x, double y, double width, double height, int hJust, int vJust,
                     double xs[4], double ys[4]) {
  TextState *ts = text_State();
  const double c = ts ? ts->cosA : 1, s = ts ? ts->sinA : 0;
  double ox = x, oy = y;
  // Justification 1 centres and 2 puts the point at the right or top edge; other values mean left
  // or bottom. At angle 0, point (100, 50), width 10, height 2, hJust 1 and vJust 2 put the first
  // corner at (95, 48).
  const double back = hJust == 1 ? width / 2 : hJust == 2 ? width : 0;
  const double down = vJust == 1 ? height / 2 : vJust == 2 ? height : 0;
  // The shift is turned by the text angle, so it runs along and across the baseline.
  ox -= c * back - s * down;
  oy -= s * back + c * down;
  xs[0] = ox;
  ys[0] = oy;
  xs[1] = ox - s * height;
  ys[1] = oy + c * height;
  xs[2] = xs[1] + c * width;
  ys[2] = ys[1] + s * width;
  xs[3] = ox + c * width;
  ys[3] = oy + s * width;
  // The corners are corrected about the insertion point, as Stroke later corrects the strokes
  // about the start corner.
  const double f = CurrentViewFactor();
  if (Exaggerated(f))
    for (int k = 0; k < 4; ++k)
      ys[k] = y + (ys[k] - y) / f;
  if (!ts)
    return;
  for (int k = 0; k < 4; ++k) {
    ts->boxX[k] = xs[k];
    ts->boxY[k] = ys[k];
  }
  // The start is the corrected corner; Stroke uses its y as the fixed line of its own correction.
  ts->penX = ts->startX = xs[0];
  ts->penY = ts->startY = ys[0];
}

// Nothing here clears *error, so pass it in as zero: a value left from before would hide errors
// from emitted lines.
void text_DrawString(const char *text, int mode, int32_t *error) {
  int32_t local = 0;
  if (!error)
    error = &local;
  TextState *ts = text_State();
  if (!text || !text[0] || !ts)
    return;
  const FontEntry *font = font_Entry(ts->font);
  if (!font || font->loaded < 0) {
    *error = 109;
    return;
  }
  ts->mode = mode;
  const TextDrawSettings *settings = text_DrawSettings();
  const bool screen = mode == PLOT_HOST || mode == PLOT_VECTORS;
  const double smallest = text_SmallestSize();
  // On screen, text below the smallest size is only outlined: with a size of 5 and 0.2 world units
  // per device unit, that is any height under 1.
  if ((screen && ts->height < smallest * plot_State().unitsX) ||
      (settings && settings->asBoxes)) {
    BoxOutline(*ts);
    return;
  }
  ts->depth = 0; // pushes do not outlive their text
  // One interpreter serves the whole string, so a scale change by codes 3 and 4 carries into later
  // characters unless undone.
  Interp in{*ts, *font, error, 1.0 / ts->fontHeight};
  for (const char *p = text; *p && !in.stop; ++p) {
    // Bytes above 127 must index the glyph table as 128 to 255, not as negative numbers.
    int ch = static_cast<unsigned char>(*p);
    // A missing glyph is replaced by a full stop; if the font lacks that too, the text ends here.
    if (font->length[static_cast<std::size_t>(ch)] <= 0) {
      ch = '.';
      if (font->length['.'] <= 0)
        break;
    }
    // A glyph may end with the pen up, so each starts with it down. No advance is added between
    // characters; it comes from the moves within the glyphs.
    ts->penDown = 1;
    RunCode(in, font->code[static_cast<std::size_t>(ch)], 0);
  }
}

// Call before exploding another text, or a stroke that meets the last point would extend the
// earlier polyline.
void text_ResetExplode() {
  if (TextState *ts = text_State()) {
    ts->explodeRec = 0;
    ts->lastX = ts->lastY = -9.99e9;
  }
}

int32_t text_ExplodeRecord() {
  TextState *ts = text_State();
  return ts ? ts->explodeRec : 0;
}

// The two values are the first bytes of glyph 0's code. The call also leaves `font` selected as
// the current font.
int text_GetFontDetails(int font, int *above, int *below) {
  *above = *below = 0;
  if (text_SelectFont(font) != 0)
    return 0;
  const FontEntry *e = font_Entry(font);
  if (!e || e->length[0] <= 0)
    return 0;
  *above = e->code[0][0];
  *below = e->length[0] > 1 ? e->code[0][1] : 0;
  return 1;
}

void text_FontRemoved(int index) {
  if (index < 0) {
    text_Reset();
    return;
  }
  // With index 3 removed, a selected font 5 becomes 4, font 2 stays, and font 3 itself becomes -1,
  // leaving none selected.
  if (TextState *ts = text_State(); ts && ts->font >= index)
    ts->font = ts->font == index ? -1 : ts->font - 1;
}
