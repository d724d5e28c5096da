// The plot buffer: texts and host lines queued while a plot runs and drawn by its flush in
// the plot's output, and the nesting transform of block plotting.
#include "drafting/plotbuff.h"

#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/file/dn_db.h"
#include "core/records/dntype_text.h"
#include "core/runtime/host.h"
#include "core/records/layer.h"
#include "core/file/mainblock.h"
#include "core/records/plines.h"
#include "core/records/rec.h"
#include "core/records/table.h"
#include "drafting/blocks.h"
#include "drafting/device.h"
#include "core/records/fonts.h"
#include "drafting/text.h"
#include "drafting/lab_seg.h"
#include "drafting/plot.h"
#include "drafting/plot_emitters.h"
#include "drafting/plotter.h"
#include "drafting/transfer.h"
#include "core/records/views.h"
#include "fenlow.h"

using namespace corvex;

namespace {

// Texts and lines are collected in one file-level buffer and drawn later, or at once when
// buffering is off. A begin call sets the mode, the pen mapping and a neutral nesting state; the
// add calls append items; a flush takes both lists and draws the texts before the lines. Block
// plotting changes the nesting state with paired enter and leave calls, and the flush reads that
// state when it draws, not when an item was queued. So items placed inside a block have to be
// flushed before the block is left. Because the state is shared, only one plot can use the buffer
// at a time.
constexpr char kModule[] = "plotbuff";
constexpr double kPi = 3.14159265358979323846;
constexpr double kUnset = -9.99e29;

// Rotation is in degrees and sums over nested blocks, while the scales multiply. The mirror flags
// are kept apart from the signs of the scales because justification needs to know which axis is
// reversed, not just whether the product is negative.
struct Buffer {
  int buffered = 0;
  int penMapKind = 0, penMapGroup = 0;
  double rotation = 0, scale = 1, xScale = 1, yScale = 1;
  bool mirrorX = false, mirrorY = false;
  std::vector<PlotTextItem> texts;
  std::vector<PlotLineItem> lines;
  // Points into the list a flush is walking and is null again once that text is drawn, so it must
  // not be kept beyond the call.
  PlotTextItem *current = nullptr;
  // Points at a local of DrawText and is set only while the text's codes are being expanded.
  PlotTextPlace *place = nullptr;
} g;

// Compares exactly with the neutral values, so any rotation, scale or mirroring sends a text
// through the nested placement in DrawText.
bool Nested() {
  return g.rotation != 0 || g.scale != 1 || g.xScale != 1 || g.yScale != 1 || g.mirrorX ||
         g.mirrorY;
}

// An item's pen: above 0 resolved by the pen map, -11111 kept, else the pen -value.
int ItemPen(int output, int pen, int layer) {
  // This test must come before the sign test, since kNoPen is negative too and would otherwise be
  // turned into a pen number. A value of -7 gives pen 7 directly, without the pen map.
  if (pen == kNoPen)
    return plot_State().currentPen;
  if (pen > 0)
    return plot_ResolvePen(output, g.penMapKind, 0, 0, pen, layer, g.penMapGroup);
  return -pen;
}

// Exchanges the two outer justifications, 0 and 2; the middle value 1 stays, as it is the same
// from either side.
void SwapJust(int32_t &j) {
  if (j == 0)
    j = 2;
  else if (j == 2)
    j = 0;
}

// Compares the upright bounds of the four corners with the window, held as low x, low y, high x,
// high y. A turned text can therefore count as inside when only its bounds overlap the window, but
// one that reaches the window is not dropped. Touching an edge counts as inside.
bool BoxOutsideWindow(const double xs[4], const double ys[4]) {
  const double *w = plot_State().window;
  double x0 = xs[0], x1 = xs[0], y0 = ys[0], y1 = ys[0];
  for (int k = 1; k < 4; ++k) {
    x0 = std::fmin(x0, xs[k]);
    x1 = std::fmax(x1, xs[k]);
    y0 = std::fmin(y0, ys[k]);
    y1 = std::fmax(y1, ys[k]);
  }
  return x1 < w[0] || x0 > w[2] || y1 < w[1] || y0 > w[3];
}

void EmitSide(int output, int transformKind, int layer, int pen, double x1, double y1, double x2,
              double y2, double z, int32_t *error) {
  double z1 = z, z2 = z;
  plot_TransformPoint(transformKind, output, &x1, &y1, &z1);
  plot_TransformPoint(transformKind, output, &x2, &y2, &z2);
  plot_EmitLine(0, output, transformKind, layer, pen, &x1, &y1, &z1, &x2, &y2, &z2, error);
}

// The text pen of a plot file by height range; -1 when no range holds it.
int TextPenByHeight(double height, int view, int pen) {
  if (!text_PenTableOn())
    return pen;
  // The table is looked up by height divided by the view's scale: height 10 at scale 50 is looked
  // up as 0.2. A scale of zero or less is taken as 1 to avoid dividing by it.
  const double scale = view == 2 ? 1.0 : plot_ViewScale(view);
  return text_PenBySize(height / (scale > 0 ? scale : 1));
}

// Draws one queued text in stages: pen and font, placement under the nesting state, clipping,
// upright turning, code expansion, then either one record or block-file text, or the single lines.
// The order matters because expansion may replace the place and angle that the line layout uses.
// Returns the record made, or 0 when the output makes none or the text is skipped.
int32_t DrawText(PlotTextItem &it, int view, int transformKind, int output, int clipKind,
                 int boxes, int32_t *error) {
  const int pen = ItemPen(output, it.pen, it.layer);
  if (pen == -1)
    return 0;
  int font = it.font;
  // A font number past the table falls back to font 0, while a negative one asks for the current
  // font.
  if (font >= font_Count())
    font = 0;
  else if (font < 0)
    font = font_GetCurrent();
  std::string text = it.text;
  dntype_DecodeTextEscapes(text.data());
  // Decoding works in place and can shorten the string, so the length is cut back to the new
  // terminator. Without this the later search and copy would use the old length.
  text.resize(std::strlen(text.c_str()));
  text_SelectFont(font);
  double angle = it.angle, height = it.height, ratio = it.widthRatio;
  double x = it.x, y = it.y, z = it.z;
  int32_t hJust = it.hJust, vJust = it.vJust;
  if (Nested()) {
    const double q = g.xScale != 0 ? std::fabs(g.yScale / g.xScale) : 1;
    // Unequal scales change the direction of a slanted baseline, so the angle is converted first.
    // Ratios within 0.01 of 1 are treated as equal.
    if (std::fabs(q - 1) > 0.01) {
      double a = angle * kPi / 180;
      GEO_VefDirection(&q, &a);
      angle = a * 180 / kPi;
    }
    // Mirroring on one axis reverses the sense of the text angle, while mirroring on both leaves
    // it: rotation 30 and angle 10 give 20 when one axis is mirrored and 40 otherwise.
    angle = g.xScale * g.yScale < 0 ? g.rotation - angle : g.rotation + angle;
    // Height follows the y scale and the width ratio takes up the rest. Height 2 under scales 3
    // and 2 becomes 4 with the ratio times 1.5, so the width grows by 4 / 2 * 1.5 = 3, the x
    // scale.
    height *= std::fabs(g.yScale);
    if (g.yScale != 0)
      ratio *= std::fabs(g.xScale / g.yScale);
    plot_TransformPoint(transformKind, output, &x, &y, &z);
    if (g.mirrorX)
      SwapJust(hJust);
    if (g.mirrorY)
      SwapJust(vJust);
  }
  if (clipKind != 0 && plot_PointOutsideClip(clipKind, &x, &y))
    return 0;
  int flipped = 0;
  // Kind 2 takes the block rotation out again, so the text does not turn with its block.
  if (it.angleKind == 2) {
    angle -= g.rotation;
  } else if (it.angleKind == 3) {
    const LabelTableSettings *ls = table_Settings();
    // Kind 3 keeps text readable by turning it half round when v passes 180. With a draft angle of
    // 10, an angle of 100 gives v = 180 and stays, while 101 gives 181 and becomes 281. Both
    // justifications are swapped with the turn so that the text still covers the same area about
    // its anchor.
    double v = angle + 90 - (ls ? ls->draftAngle : 10.0);
    v = std::fmod(v, 360.0);
    if (v < 0)
      v += 360;
    if (v > 180) {
      angle += 180;
      SwapJust(hJust);
      SwapJust(vJust);
      flipped = 1;
    }
  }
  int mode = it.forceRecord ? PLOT_EXPLODE_TEXT : output;
  // Exploding into strokes is replaced by a text record when the string has several lines or holds
  // codes.
  if (mode == PLOT_EXPLODE && (text.find('\n') != std::string::npos || plotbuff_TextHasEatCodes(text.c_str())))
    mode = PLOT_EXPLODE_TEXT;
  std::vector<char> expanded(text.size() + 512);
  const int size = static_cast<int>(expanded.size());
  const double f = view_GetScale(view);
  text_SetVertExag(f);
  // The expansion may move the text along its anchor line: the place is read back after it.
  PlotTextPlace place;
  place.x = x, place.y = y, place.z = z, place.height = height, place.angle = angle;
  place.hJust = hJust, place.vJust = vJust;
  place.view = view, place.transformKind = transformKind, place.output = output;
  auto expand = [&](int objectCodes) {
    g.place = &place;
    plotbuff_ExpandTextCodes(objectCodes, flipped, text.c_str(), expanded.data(), size,
                             transformKind);
    g.place = nullptr;
    x = place.x, y = place.y, z = place.z, angle = place.angle;
    hJust = place.hJust, vJust = place.vJust;
  };
  if (mode == PLOT_EXPLODE_TEXT) {
    // A negative layer or an active project element keeps the codes unexpanded in the new record;
    // otherwise the record gets the expanded string.
    const bool plain = it.layer < 0 || active_Get() != 0;
    if (plain)
      std::memcpy(expanded.data(), text.c_str(), text.size() + 1);
    else
      expand(1);
    int32_t e = 0;
    const int32_t r = dntype_NewTextRec(it.layer < 0 ? 0 : it.layer, font, hJust, vJust, it.angleKind,
                                        x, y, z, height, angle, ratio, it.slant, expanded.data(), &e);
    if (!r) {
      *error = e ? e : 1;
      return 0;
    }
    if (RecordBody *b = rec_GetBody(r)) {
      b->h.colour = static_cast<uint8_t>(pen);
      // The top two bits of the link are kept and the low 30 take the group number.
      if (!active_Get())
        b->h.link = (b->h.link & 0xC0000000u) | (static_cast<uint32_t>(it.group) & 0x3FFFFFFFu);
    }
    return r;
  }
  if (mode == PLOT_BLOCK_FILE) {
    expand(0);
    blocks_PutText(expanded.data(), it.layer, pen, font, hJust, vJust, x, y, z, height, ratio,
                   it.slant, angle, it.angleKind, error);
    return 0;
  }
  expand(1);
  int lines = 0;
  // Line number 0 is used here to get the line count; the widths are measured line by line below.
  font_StrWidth(expanded.data(), font, 0, height, &lines);
  const TextDrawSettings *settings = text_DrawSettings();
  enum { kStrokes, kBoxes, kBaseline } style = kStrokes;
  const bool screen = output == PLOT_HOST || output == PLOT_VECTORS;
  const double unit = plot_State().unitsX;
  // An explicit request for boxes wins. Otherwise, on screen only, the height in device units
  // decides: height 2 at 2 units each is 1, below 1.5, and draws as a bare baseline, while larger
  // text still under the smallest readable size becomes boxes.
  if (boxes || (settings && settings->asBoxes))
    style = kBoxes;
  else if (screen && unit > 0 && height / unit < 1.5)
    style = kBaseline;
  else if (screen && unit > 0 && height / unit < text_SmallestSize())
    style = kBoxes;
  if (!place.placed) // a placed text's angle is already set
    text_SetAngleAbout(&angle, g.rotation);
  text_SetHeight(height);
  text_SetWidthRatio(ratio);
  text_SetSlant(it.slant);
  double spacing = (text_GetLineSpacing() + 1) * height;
  // Vertical exaggeration stretches the gap between lines depending on the text's direction, so
  // the spacing is divided by that stretch. For a converted angle of 0 and an exaggeration of 10
  // it becomes a tenth.
  if (f < 0.99999 || f > 1.00001) {
    double a = angle * kPi / 180;
    GEO_VefDirection(&f, &a);
    spacing /= std::sqrt(std::sin(a) * std::sin(a) + (f * std::cos(a)) * (f * std::cos(a)));
  }
  const double sn = std::sin(angle * kPi / 180), cs = std::cos(angle * kPi / 180);
  if (lines > 1) {
    // Moves the start point along the text's up direction so the whole block is justified, not
    // just its first line. Three lines with spacing 2 move by 4 for vJust 0, by 2 for vJust 1 and
    // not at all for 2.
    const double up = vJust == 0 ? (lines - 1) * spacing : vJust == 1 ? (lines - 1) * spacing / 2 : 0;
    x -= sn * up;
    y += cs * up;
  }
  int32_t last = 0;
  for (int n = 1; n <= lines; ++n) {
    char line[256];
    dntype_GetTextLine(n, expanded.data(), line);
    const double width = font_StrWidth(expanded.data(), font, n, height, nullptr) * ratio;
    double xs[4], ys[4];
    text_ComputeBox(x, y, width, height, hJust, vJust, xs, ys);
    const double lineX = x, lineY = y;
    // Stepping to the next line before the switch matters: the skips below use continue and would
    // otherwise leave the following lines one position too high. lineX and lineY keep this line's
    // own anchor.
    x += sn * spacing;
    y -= cs * spacing;
    switch (output) {
    case PLOT_HOST:
    case PLOT_VECTORS:
      if (BoxOutsideWindow(xs, ys))
        continue;
      [[fallthrough]];
    case PLOT_FILE: {
      int linePen = pen;
      if (output == PLOT_FILE) {
        linePen = TextPenByHeight(height, view, pen);
        if (linePen == -1)
          continue;
      }
      if (style == kBoxes) {
        for (int k = 0; k < 4; ++k)
          EmitSide(output, transformKind, it.layer, linePen, xs[k], ys[k], xs[(k + 1) % 4],
                   ys[(k + 1) % 4], it.z, error);
      } else if (style == kBaseline) {
        EmitSide(output, transformKind, it.layer, linePen, xs[0], ys[0], xs[3], ys[3], it.z, error);
      } else {
        text_SetElevation(it.z);
        text_SelectFont(font);
        text_SetPenLayer(linePen, it.layer);
        text_SetStrokeTransform(transformKind);
        int32_t e = 0;
        text_DrawString(line, output, &e);
        // The stroke transform is state of the text module, so it is cleared for whatever draws
        // text next.
        text_SetStrokeTransform(0);
      }
      break;
    }
    case PLOT_EXPLODE: {
      text_SetElevation(it.z);
      text_ResetExplode();
      text_SelectFont(font);
      text_SetPenLayer(pen, -1);
      int32_t e = 0;
      text_DrawString(line, PLOT_EXPLODE, &e);
      if (e) {
        host_ReportError(&e, nullptr, kModule, __LINE__);
        *error = e;
        return last;
      }
      last = text_ExplodeRecord();
      break;
    }
    case PLOT_EXTENTS:
      for (int k = 0; k < 4; ++k)
        plot_AddExtentPoint(xs[k], ys[k]);
      break;
    case PLOT_TRANSFER: {
      const double box[8] = {xs[0], xs[1], xs[2], xs[3], ys[0], ys[1], ys[2], ys[3]};
      host_TransferText(it.layer, pen, font, hJust, vJust, box, lineX, lineY, z, height, angle,
                        it.slant, ratio, line, error);
      if (*error)
        return last;
      break;
    }
    default: break;
    }
  }
  return last;
}

} // namespace

PlotTextItem *plotbuff_CurrentItem() { return g.current; }
PlotTextPlace *plotbuff_CurrentPlace() { return g.place; }

void plotbuff_BeginEx(int buffered, int lineCapacity, int textCapacity, int penMapKind,
                      int penMapGroup) {
  g.buffered = buffered;
  g.penMapKind = penMapKind;
  g.penMapGroup = penMapGroup;
  g.rotation = 0;
  g.scale = g.xScale = g.yScale = 1;
  g.mirrorX = g.mirrorY = false;
  // Both capacities at zero release the memory; swapping with an empty vector does this, where
  // clear would keep the storage.
  if (lineCapacity == 0 && textCapacity == 0) {
    lab_seg_FreeScratch();
    std::vector<PlotTextItem>().swap(g.texts);
    std::vector<PlotLineItem>().swap(g.lines);
    return;
  }
  // Reserving is only an optimisation, so a failure is ignored: the add calls grow the lists
  // themselves and report their own failure.
  try {
    if (static_cast<int>(g.texts.capacity()) < textCapacity)
      g.texts.reserve(static_cast<std::size_t>(textCapacity));
    if (static_cast<int>(g.lines.capacity()) < lineCapacity)
      g.lines.reserve(static_cast<std::size_t>(lineCapacity));
  } catch (const std::bad_alloc &) {
  }
}

int plotbuff_QueuedTexts() { return static_cast<int>(g.texts.size()); }
int plotbuff_QueuedLines() { return static_cast<int>(g.lines.size()); }

int plotbuff_AddLineEx(int kind, int layer, int pen, int linetype, double x1, double y1,
                       double z1, double x2, double y2, double z2, int forceRecord,
                       int32_t *error) {
  try {
    g.lines.push_back({x1, y1, z1, x2, y2, z2, kind, layer, pen, linetype, forceRecord});
  } catch (const std::bad_alloc &) {
    if (error)
      *error = 1;
    return 0;
  }
  if (!g.buffered)
    return plotbuff_FlushEx(view_GetCurrent(), 0, PLOT_HOST, 0, 0, error);
  return 0;
}

int plotbuff_AddTextEx(const char *text, int layer, int pen, int font, int hJust, int vJust,
                       double x, double y, double z, double height, double widthRatio,
                       double slant, double angle, int group, int angleKind, int forceRecord,
                       int32_t *error) {
  if (!text || !text[0] || height == 0)
    return 0;
  try {
    PlotTextItem it;
    it.x = x;
    it.y = y;
    it.z = z;
    it.height = height;
    it.widthRatio = widthRatio;
    it.slant = slant;
    it.angle = angle;
    it.layer = layer;
    it.pen = pen;
    it.font = font;
    it.group = group;
    it.hJust = hJust;
    it.vJust = vJust;
    it.angleKind = angleKind;
    it.forceRecord = forceRecord;
    it.text = text;
    g.texts.push_back(std::move(it));
  } catch (const std::bad_alloc &) {
    if (error)
      *error = 1;
    return 0;
  }
  // A forced text is flushed at once even while buffering, so the caller gets the number of the
  // record made as the return value. An ordinary buffered text returns 0.
  if (!g.buffered || forceRecord)
    return plotbuff_FlushEx(view_GetCurrent(), 0, forceRecord ? PLOT_EXPLODE_TEXT : PLOT_HOST, 0, 0,
                            error);
  return 0;
}

int32_t plotbuff_FlushEx(int view, int transformKind, int output, int clipKind, int boxes,
                         int32_t *error) {
  int32_t local = 0;
  if (!error)
    error = &local;
  int32_t last = 0;
  std::vector<PlotTextItem> texts;
  std::vector<PlotLineItem> lines;
  texts.swap(g.texts); // items added while drawing wait for the next flush
  lines.swap(g.lines);
  for (PlotTextItem &it : texts) {
    g.current = &it;
    const int32_t r = DrawText(it, view, transformKind, output, clipKind, boxes, error);
    g.current = nullptr;
    if (r)
      last = r;
    if (*error)
      return last;
  }
  double prevX = kUnset, prevY = kUnset;
  int32_t pline = 0;
  for (PlotLineItem &l : lines) {
    const int pen = ItemPen(output, l.pen, l.layer);
    if (pen == -1)
      continue;
    // Under clip kind 3 the end points are used as they were queued, without the transform.
    if (clipKind != 3) {
      plot_TransformPoint(transformKind, output, &l.x1, &l.y1, &l.z1);
      plot_TransformPoint(transformKind, output, &l.x2, &l.y2, &l.z2);
    }
    const int mode = l.forceRecord ? PLOT_EXPLODE_TEXT : output;
    if (mode < 0 || (mode >= 2 && mode <= 4) || mode == 6)
      continue;
    if (mode == PLOT_EXPLODE_TEXT) {
      int32_t e = 0;
      // A line that starts exactly where the last one ended extends the same polyline: (0,0)-(1,0)
      // followed by (1,0)-(1,1) gives one record with three points. The comparison is exact, so
      // the slightest gap starts a new record.
      if (pline && l.x1 == prevX && l.y1 == prevY) {
        dntype_PlineAddCp(pline, dntype_PlineCpCount(pline) + 1, l.x2, l.y2, &e);
      } else {
        pline = dntype_NewPlineRec(l.layer, l.x1, l.y1, l.x2, l.y2, &e);
        if (RecordBody *b = pline ? rec_GetBody(pline) : nullptr) {
          b->h.colour = static_cast<uint8_t>(pen);
          b->h.linetype = static_cast<uint8_t>(l.linetype);
        }
      }
      if (e) {
        *error = e;
        return last;
      }
      last = pline;
      prevX = l.x2;
      prevY = l.y2;
    }
    plot_EmitLine(clipKind == 3 ? 3 : 0, mode, transformKind, l.layer, pen, &l.x1, &l.y1, &l.z1,
                  &l.x2, &l.y2, &l.z2, error);
  }
  return last;
}

// Leaving must pass the same values as entering, since it undoes them by subtraction and division.
// The mirror flags toggle in both directions, so a second call with the same signs restores them.
// Entering with scales 2 and -3 multiplies scale by 2, the smaller magnitude, and flips mirrorY.
void plotbuff_Nest(int enter, double xScale, double yScale, double rotation) {
  const double s = std::fmin(std::fabs(xScale), std::fabs(yScale));
  if (enter) {
    g.rotation += rotation;
    g.xScale *= xScale;
    g.yScale *= yScale;
    g.scale *= s;
  } else {
    g.rotation -= rotation;
    if (xScale != 0)
      g.xScale /= xScale;
    if (yScale != 0)
      g.yScale /= yScale;
    if (s != 0)
      g.scale /= s;
  }
  if (xScale < 0)
    g.mirrorX = !g.mirrorX;
  if (yScale < 0)
    g.mirrorY = !g.mirrorY;
}

double plotbuff_GetRotation() { return g.rotation; }
double plotbuff_GetScale() { return g.scale; }
double plotbuff_GetXScale() { return g.xScale; }
double plotbuff_GetYScale() { return g.yScale; }

// ---- The forms the plotter and the host-drawing exports call
void plotbuff_Begin() { plotbuff_BeginEx(1, 20, 40, 0, 0); }
// Turns buffering off and resets the nesting, but the non-zero capacities keep the storage for the
// next plot. Nothing is drawn here, so the flush has to come first.
void plotbuff_End() { plotbuff_BeginEx(0, 20, 20, 0, 0); }
void plotbuff_Flush(int output, double /*scale*/) {
  int32_t error = 0;
  plotbuff_FlushEx(view_GetCurrent(), 0, output, 0, 0, &error);
}
int plotbuff_AddLine(int layer, int pen, int linetype, double x1, double y1, double z1,
                     double x2, double y2, double z2) {
  int32_t error = 0;
  plotbuff_AddLineEx(0, layer, pen, linetype, x1, y1, z1, x2, y2, z2, 0, &error);
  return error ? -1 : 0;
}
int plotbuff_AddText(const char *text, int layer, int pen, int font, int hJust, int vJust,
                     double x, double y, double z, double height, double widthRatio, double slant,
                     double angle, int group, int angleKind) {
  int32_t error = 0;
  plotbuff_AddTextEx(text, layer, pen, font, hJust, vJust, x, y, z, height, widthRatio, slant,
                     angle, group, angleKind, 0, &error);
  return error ? -1 : 0;
}
void plotbuff_NestingScale(double *sx, double *sy) {
  *sx = g.xScale;
  *sy = g.yScale;
}
