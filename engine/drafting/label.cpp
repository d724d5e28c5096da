// Point labels, label tables and set labels, the set-label settings and commands.
#include "drafting/label.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/file/dn_db.h"
#include "core/records/dntype_text.h"
#include "core/runtime/host.h"
#include "core/records/layer.h"
#include "core/file/mainblock.h"
#include "core/records/points.h"
#include "core/records/ptlabel.h"
#include "core/records/rec.h"
#include "core/records/sets.h"
#include "core/runtime/settings.h"
#include "core/records/style.h"
#include "core/records/table.h"
#include "core/records/table_ops.h"
#include "core/runtime/undo.h"
#include "drafting/device.h"
#include "core/records/fonts.h"
#include "drafting/text.h"
#include "drafting/plot_emitters.h"
#include "drafting/plot_text.h"
#include "drafting/plotbuff.h"
#include "drafting/plotter.h"
#include "core/records/views.h"
#include "edit/area.h"
#include "core/runtime/fmt.h"

using namespace corvex;

namespace {

// Degrees to radians. Directions here are azimuths in degrees, while text angles run
// counter-clockwise from east, hence the 90 - azimuth conversions further down.
constexpr double kRad = 0.017453292519943295;
// An elevation at or below this value counts as not set, and its label is skipped.
constexpr double kUnsetElevation = -9.99e7;
// Bits 31 and 20 belong to the first word of a point's label pair. kSetLabelOn is a bit of a set's
// header presence word instead, so the two groups must not be mixed.
constexpr uint32_t kLabelsOn = 1u << 31;
constexpr uint32_t kLabelBlock = 1u << 20;
constexpr uint32_t kSetLabelOn = 1u << 29;

// Null for a record number out of range, a record with no body, or a body of another type. The
// type check is what makes the static_casts in the three wrappers below valid.
RecordBody *BodyOf(int32_t record, int type) {
  if (record < 1 || record > rec_HighWater())
    return nullptr;
  RecordBody *b = rec_GetBody(record);
  return b && b->Type() == type ? b : nullptr;
}
SetBody *SetOf(int32_t r) { return static_cast<SetBody *>(BodyOf(r, SET)); }
TableBody *TableOf(int32_t r) { return static_cast<TableBody *>(BodyOf(r, TABLE)); }
PointBody *PointOf(int32_t r) { return static_cast<PointBody *>(BodyOf(r, POINT)); }

int ViewOf(int32_t r) { return (rec_GetFlags(r) & flag::kViewMask) >> flag::kViewShift; }

// Moves (x, y) by d along the azimuth (degrees, clockwise from north).
void Along(double *x, double *y, double azimuth, double d) {
  *x += d * std::sin(azimuth * kRad);
  *y += d * std::cos(azimuth * kRad);
}

// ok stays false until the style exists and its font has been selected; callers draw no text
// without it.
struct StyleFont {
  int font = 0;
  double ratio = 1, slant = 0;
  bool ok = false;
};

// A style index outside the table gives the defaults with ok false. A width ratio of zero or less
// is replaced by 1, so text can't collapse or be mirrored.
StyleFont StyleOf(int style) {
  StyleFont f;
  const StyleTable *t = style_Table();
  if (!t || style < 0 || style >= static_cast<int>(t->styles.size()))
    return f;
  const TextStyle &s = t->styles[static_cast<std::size_t>(style)];
  f.font = s.font;
  f.ratio = s.widthRatio > 0 ? s.widthRatio : 1;
  f.slant = s.slant;
  f.ok = text_SelectFont(f.font) == 0; // widths need the glyphs read
  return f;
}

// Decoding the escapes writes into the buffer, so it works on a copy. The caller's text keeps its
// escapes for the plot buffer, while the width is that of the decoded characters.
double Width(const char *text, int font, double height, double ratio) {
  std::string s = text;
  dntype_DecodeTextEscapes(s.data());
  return font_StrWidth(s.c_str(), font, 0, height, nullptr) * ratio;
}

int Decimals(int kind) {
  const UnitSystemSettings *s = settings_Current();
  return s ? s->precision.decimals[kind] : 3;
}

double LineSpacing() { return text_GetLineSpacing(); }

double LabelGap() {
  const SubsystemSettings *g = settings_Groups();
  return g ? g->draft.textGap[settings_CurrentIndex()] : 0;
}

// An invalid layer number falls back to layer 0, and a missing or empty layer table gives 0.
// Callers turn that 0 into their own default pen.
int LayerColour(int layer, bool point) {
  const LayerTable *t = layer_Table();
  if (!t || t->entries.empty())
    return 0;
  const int l = layer_IsValid(layer) ? layer : 0;
  const LayerEntry &e = t->entries[static_cast<std::size_t>(l)];
  return point ? e.pointColour : e.colour;
}

void Queue(const char *text, int layer, int pen, int font, int hJust, int vJust, double x, double y,
           double height, double ratio, double slant, double angle, int forceRecord,
           int32_t *error) {
  plotbuff_AddTextEx(text, layer, pen, font, hJust, vJust, x, y, 0, height, ratio, slant, angle, 0,
                     0, forceRecord, error);
}

void QueueLine(int layer, int pen, double x1, double y1, double x2, double y2, int32_t *error) {
  plotbuff_AddLineEx(0, layer, pen, 0, x1, y1, 0, x2, y2, 0, 0, error);
}

// Text queued for an exploding plot is flushed as PLOT_EXPLODE_TEXT; other outputs pass through
// unchanged.
int FlushOutput(int output) { return output == PLOT_EXPLODE ? PLOT_EXPLODE_TEXT : output; }

void Flush(const PlotRecordsArgs &a, int32_t *error) {
  plotbuff_FlushEx(a.view, a.transformKind, FlushOutput(a.output), a.clipKind, 0, error);
}

// "123.45" -> "123  45" (the point removed); the whole part with the blanks in *head.
std::string SplitValue(const std::string &text, std::string *head) {
  // Text without a point is its own head, with the two blanks added, so whole numbers line up with
  // split ones.
  const std::size_t dot = text.find('.');
  if (dot == std::string::npos) {
    *head = text + "  ";
    return *head;
  }
  *head = text.substr(0, dot) + "  ";
  return *head + text.substr(dot + 1);
}

} // namespace

// ---- Point labels

PointLabelStyle label_PointLabelStyle() {
  // The style lives in the generic blockSize, blockAngle and blockWords fields of the point label
  // settings. Without settings the struct's defaults are returned.
  PointLabelStyle s;
  if (const PointLabelSettings *p = ptlabel_Settings()) {
    s.heightFactor = p->blockSize;
    s.direction = p->blockAngle;
    s.textStyle = p->blockWords[0];
    s.splitElevation = p->blockWords[1];
  }
  return s;
}

void label_SetPointLabelStyle(const PointLabelStyle &s) {
  // The mirror of label_PointLabelStyle: the field mapping must stay the same in both. Values are
  // narrowed to float, so a double may read back slightly different.
  if (PointLabelSettings *p = ptlabel_Settings()) {
    p->blockSize = static_cast<float>(s.heightFactor);
    p->blockAngle = static_cast<float>(s.direction);
    p->blockWords[0] = s.textStyle;
    p->blockWords[1] = s.splitElevation;
  }
}

int label_PlotPointLabels(int32_t point, double viewScale, int pen, const PlotRecordsArgs &args,
                          int32_t *error) {
  PointBody *p = PointOf(point);
  if (!p || !p->LabelPair())
    return 0;
  // The first word is read in two ways. With bit 20 clear, bits 0-19 are five 4-bit position
  // codes, one per field. With bit 20 set, bits 8-19 hold rotation, distance and direction, bits
  // 21 and 22 are switches, and bits 23-30 are the block number.
  const uint32_t word = p->LabelPair()[0];
  if (!(word & kLabelsOn))
    return 0;
  float symbolSize = 0;
  // The second word holds the bits of a float, so they are copied rather than converted as an
  // integer.
  std::memcpy(&symbolSize, &p->LabelPair()[1], sizeof symbolSize);
  const int layer = p->h.layer;
  const int symbol = p->h.linetype;
  const double px = p->x, py = p->y, pz = p->z;
  const std::string name = p->name;
  const int32_t number = static_cast<int32_t>(p->number) & kPointNumberMask;

  // The active record and, when exploding, the current layer are changed for the length of this
  // call and put back at the end. No return may be added in between without restoring both.
  const int32_t previousActive = active_Get();
  active_Set(point);
  const bool explode = args.output == PLOT_EXPLODE;
  int savedLayer = 0;
  LayerTable *layers = layer_Table();
  if (explode && layers) {
    savedLayer = layers->currentLayer;
    layers->currentLayer = layer;
  }
  const int force = explode ? 1 : 0;
  const PointLabelStyle st = label_PointLabelStyle();
  const double nest = plotbuff_GetRotation();
  StyleFont sf = StyleOf(st.textStyle);
  const double h = viewScale * st.heightFactor;
  // a is the azimuth of the text's baseline. With a = 90 (east) the text angle is 0, which is
  // level text.
  const double a = nest + st.direction;
  const double textAngle = 90 - a;

  if (word & kLabelBlock) {
    const int n = static_cast<int>((word >> 23) & 0xff);
    const int rotation = static_cast<int>((word >> 8) & 0xf);
    const int distance = static_cast<int>((word >> 12) & 0xf);
    const int direction = static_cast<int>((word >> 16) & 0xf);
    double bx = px, by = py;
    // Direction counts steps of 22.5 degrees clockwise from the plot rotation, so 4 is 90 degrees.
    // Distance counts offset units, scaled with the view; 0 leaves the block on the point.
    if (distance != 0) {
      const PointLabelSettings *ps = ptlabel_Settings();
      const double unit = ps ? ps->offsetUnit[settings_CurrentIndex()] : 0;
      Along(&bx, &by, nest + direction * 22.5, distance * unit * viewScale);
    }
    if (n != 0) {
      char block[16];
      // Block number 7 gives the name "ptlab007"; number 0 means no block. Bit 21 changes the
      // first of the two factors from 1 to -1.
      std::snprintf(block, sizeof block, "ptlab%03d", n);
      plot_BlockAt(block, bx, by, pz, (word & (1u << 21)) ? -1.0 : 1.0, 1.0, rotation * 22.5, layer,
                   pen, args, error);
    }
    // Bit 22 asks for a line from the point to the moved block. It is left out when the block sits
    // on the point.
    if ((word & (1u << 22)) && distance != 0 && pen != -1)
      QueueLine(layer, pen, px, py, bx, by, error);
  } else if (sf.ok) {
    const double r = sf.ratio;
    const double blank = Width(" ", sf.font, h, r);
    // Fields 0 to 4 are y, x, elevation, name and number. Each takes its position code from its
    // own four bits: a word ending in 0x50 puts x at position 5 and leaves y out. Codes outside
    // 1-9 draw nothing.
    for (int field = 0; field < 5; ++field) {
      const int c = static_cast<int>((word >> (4 * field)) & 0xf);
      if (c < 1 || c > 9)
        continue;
      char text[128] = {};
      switch (field) {
      case 0:
        std::snprintf(text, sizeof text, "%0.*lf", Decimals(kPrecCoordinate), py);
        break;
      case 1:
        std::snprintf(text, sizeof text, "%0.*lf", Decimals(kPrecCoordinate), px);
        break;
      case 2:
        // Written as a negated comparison so that a NaN elevation is skipped too.
        if (!(pz > kUnsetElevation))
          continue;
        std::snprintf(text, sizeof text, "%0.*lf", Decimals(kPrecElevation), pz);
        break;
      case 3:
        std::snprintf(text, sizeof text, "%s", name.c_str());
        break;
      default:
        std::snprintf(text, sizeof text, "%d", number);
        break;
      }
      if (!text[0])
        continue;
      std::string s = text;
      double x = px, y = py;
      double d = 0;
      // Distance from the point to the text's anchor, before the shifts below. Position 5 needs
      // two heights because the text rises from its anchor: with its baseline 2h below the point,
      // its top is still h away.
      switch (c) {
      case 1:
        d = h;
        break;
      case 3:
      case 7:
        d = r * h;
        break;
      case 5:
        d = 2 * h;
        break;
      case 9:
        d = 0;
        break;
      default:
        d = std::sqrt(h * h + (r * h) * (r * h));
        break;
      }
      // Positions 1 to 8 go clockwise around the point in steps of 45 degrees. For level text (a =
      // 90), 1 is above, 3 right, 5 below and 7 left; 9 is on the point itself.
      Along(&x, &y, a - 90 + (c - 1) * 45.0, d);
      // a + 90 points down from the baseline. Half a height centres the text vertically at 3, 7
      // and 9; a full height puts the text at 4 and 6 below its corner.
      if (c == 3 || c == 7 || c == 9)
        Along(&x, &y, a + 90, h / 2);
      else if (c == 4 || c == 6)
        Along(&x, &y, a + 90, h);
      // A split value replaces its decimal point with two blanks around the point. For "123.45"
      // the text is moved back by the width of "123  " less 1.25 blanks, so the point falls 0.75
      // blank after the 3.
      if (c == 9 && st.splitElevation && field <= 2) {
        std::string head;
        s = SplitValue(s, &head);
        Along(&x, &y, a + 180, Width(head.c_str(), sf.font, h, r) - 1.25 * blank);
      } else {
        // The text is queued left-justified, so justification is done by moving its start: half
        // the width back to centre it, the full width back to make it end left of the point.
        // Positions 2, 3 and 4 need no move.
        const double w = Width(s.c_str(), sf.font, h, r);
        if (c == 1 || c == 5 || c == 9)
          Along(&x, &y, a + 180, w / 2);
        else if (c == 6 || c == 7 || c == 8)
          Along(&x, &y, a + 180, w);
      }
      Queue(s.c_str(), layer, pen, sf.font, 0, 0, x, y, h, r, 0, textAngle, force, error);
    }
  }
  // A positive size follows the view scale; a negative one is absolute, so -2 draws at 2 whatever
  // the scale. The symbol is one character queued with font -1 and centred on the point.
  if (symbol != 0 && symbolSize != 0) {
    const double size = symbolSize > 0 ? viewScale * symbolSize : -symbolSize;
    char text[2] = {static_cast<char>(symbol), 0};
    Queue(text, layer, pen, -1, 1, 1, px, py, size, 1, 0, textAngle, force, error);
  }
  if (explode && layers)
    layers->currentLayer = savedLayer;
  active_Set(previousActive);
  return 0;
}

// Called by the points pass for every drawn point.
void ptlabel_DrawPointLabel(int32_t point, RecordBody *body, const PlotRecordsArgs &a,
                            int32_t *error) {
  // Pen modes 1, -1 and 4 draw labels in any scope; modes 2 and 0 do so only with scope 2.
  const bool modes = a.penMode == 1 || a.penMode == -1 || a.penMode == 4 ||
                     (a.scope == 2 && (a.penMode == 2 || a.penMode == 0));
  if (!modes)
    return;
  PointBody *p = body && body->Type() == POINT ? static_cast<PointBody *>(body) : nullptr;
  if (!p || !p->LabelPair() || !(p->LabelPair()[0] & kLabelsOn))
    return;
  // The project-wide switch overrides the per-point flag: with it off, no point label is drawn
  // from here.
  const PointLabelSettings *ps = ptlabel_Settings();
  if (!ps || !ps->labelsOn)
    return;
  int pen = 0;
  switch (a.penMode) {
  case -1:
    pen = 0;
    break;
  case 0:
    pen = -kErasePen;
    break;
  case 2:
    pen = -kHighlightPen;
    break;
  default: {
    const bool screen = a.output == PLOT_HOST || a.output == PLOT_VECTORS;
    // Highlighting by record flag applies to the two screen outputs, so files and exploded text
    // keep the normal colour. The point's own colour comes before its layer's point colour, and a
    // negative result becomes 0.
    if (a.penMode == 1 && screen && (rec_GetFlags(point) & flag::kHighlight)) {
      pen = -kHighlightPen;
    } else {
      const int c = p->h.colour ? p->h.colour : LayerColour(p->h.layer, true);
      pen = c > 0 ? c : 0;
    }
  }
  }
  plot_SaveRecordContext(point, a.scope, a.output, a.view, a.groupRecord, a.penMode);
  label_PlotPointLabels(point, a.labelScale, pen, a, error);
  Flush(a, error);
}

// ---- Label tables

namespace {

// Text heights carry the view scale, but the gap and the column widths are used as stored, so a
// change of scale alters the letters and row spacing but not the columns.
struct TableLayout {
  double x0 = 0, y0 = 0, angle = 0; // the table's reference corner and row azimuth
  double titleH = 0, entryH = 0, gap = 0;
  // A point at u along the rows and v down from the top edge.
  void At(double u, double v, double *x, double *y) const {
    *x = x0;
    *y = y0;
    Along(x, y, angle, u);
    // The v axis is 90 degrees clockwise from the rows. With rows running east (angle 90), v grows
    // southwards.
    Along(x, y, angle + 90, v);
  }
};

TableLayout LayoutOf(const TableBody *t, double scale) {
  TableLayout l;
  l.x0 = t->originX;
  l.y0 = t->originY;
  l.angle = t->angle;
  l.titleH = t->titleFactor * scale;
  l.entryH = t->rowFactor * scale;
  l.gap = t->gap;
  return l;
}

// The pen of one part of the table: 0 title, 1 entries, 2 frame.
int TablePen(const TableBody *t, int part, int penMode, int pen) {
  // The title (part 0) is exempt from the three mode overrides and uses its stored pen in every
  // mode. A stored pen of zero or less becomes kNoPen.
  if (penMode == -1 && part != 0)
    return -pen;
  if (penMode == 2 && part != 0)
    return -kHighlightPen;
  if (penMode == 0 && part != 0)
    return kNoPen;
  const int p = t->settingsBytes[part];
  return p > 0 ? p : kNoPen;
}

bool PointsInView(const TableEntry &e, int view) {
  // A negative p2 marks a curve and names its centre point, so its sign is dropped here. Unused
  // slots (0) are skipped; one missing point, or one in another view, rejects the entry.
  for (int32_t p : {e.p1, e.p2 < 0 ? -e.p2 : e.p2, e.p3}) {
    if (p == 0)
      continue;
    if (!dntype_PtExists(p))
      return false;
    const int32_t *r = rec_PointEntry(p);
    if (!r || *r <= 0 || ViewOf(*r) != view)
      return false;
  }
  return true;
}

// The tag of one entry: "%s%d" on its segment.
void PlotTag(const TableBody *t, const TableEntry &e, double scale, int penMode, int pen, int side,
             int force, int32_t *error) {
  const LabelTableSettings *ls = table_Settings();
  // The style number comes from the entry's flags and may exceed the styles now defined; such an
  // entry gets no tag.
  const int style = e.flags & kEntryStyleMask;
  if (!ls || style >= static_cast<int>(ls->segStyles.size()))
    return;
  const SegmentLabelStyle &seg = ls->segStyles[static_cast<std::size_t>(style)];
  const bool curve = e.p2 < 0;
  // The offset code of lines is the distance position, of curves the arc-length code.
  int d = curve ? static_cast<int8_t>(seg.codes[4]) : static_cast<int8_t>(seg.flags[0]);
  // -128 is the code for no tag.
  if (d == -128)
    return;
  // Two-digit codes keep their tens digit and sign: 23 becomes 2 and -45 becomes -4.
  if (d > 9 || d < -9)
    d /= 10;
  const StyleFont sf = StyleOf(seg.values[1]);
  if (!sf.ok)
    return;
  const double h = style_GetHeight(seg.values[1]) * scale;
  const int layer = seg.values[0];
  int tagPen = penMode == -1 ? -pen : penMode == 2 ? -kHighlightPen : LayerColour(layer, false);
  if (tagPen == 0)
    tagPen = kNoPen;
  const double f = LineSpacing();
  double offset = 0;
  // The size of the code picks a row and its sign a side. With spacing f = 0.5 and h = 2, codes 1
  // and 2 give 2 and 5, codes -1 and -2 give 0 and 3, and code 0 gives half a height. The label
  // gap is added to each.
  if (d < 0)
    offset = (f + 1) * h * (-d - 1);
  else if (d > 0)
    offset = ((f + 1) * d - f) * h;
  else
    offset = h / 2;
  offset += scale * LabelGap();
  double sign = d < 0 ? -1 : 1;
  // A negative side mirrors the tag to the other side of the line or arc.
  if (side < 0)
    sign = -sign;
  // The stored prefix may fill its 10 bytes with no terminator; the eleventh byte, zeroed here,
  // ends the string.
  char prefix[11] = {};
  std::memcpy(prefix, curve ? t->curvePrefix : t->linePrefix, 10);
  char text[40];
  std::snprintf(text, sizeof text, "%s%d", prefix, e.label);
  if (!curve) {
    double ax = 0, ay = 0, az = 0, bx = 0, by = 0, bz = 0;
    dntype_PtGetXyz(e.p1, &ax, &ay, &az);
    dntype_PtGetXyz(e.p2, &bx, &by, &bz);
    double azimuth = 0, dist = 0;
    GEO_Inverse(&ax, &ay, &bx, &by, &azimuth, &dist);
    double x = (ax + bx) / 2, y = (ay + by) / 2;
    double textAz = azimuth;
    // Turning the text by 180 degrees to keep it readable also reverses the direction of the
    // offset. Flipping the sign cancels that, so the tag stays on the same side of the line.
    if (dntype_LabelFlipSide(90 - textAz) < 0) {
      textAz += 180;
      sign = -sign;
    }
    // the tag stands beside the line: to its left for a positive side
    Along(&x, &y, textAz - 90, sign * offset);
    Queue(text, layer, tagPen, sf.font, 1, 1, x, y, h, sf.ratio, sf.slant, 90 - textAz, force,
          error);
    return;
  }
  ArcBlock arc;
  double s[2], c[2], en[2];
  if (table_GetPointXy(e.p1, s) || table_GetPointXy(-e.p2, c) || table_GetPointXy(e.p3, en))
    return;
  arc.start = {s[0], s[1]};
  arc.centre = {c[0], c[1]};
  arc.end = {en[0], en[1]};
  arc.longArc = (e.flags & kEntryLongArc) ? 1 : 0;
  dntype_ComputeCurveData(&arc);
  if (arc.count < 2)
    return;
  const double radius = arc.radius + sign * offset;
  // An inward offset can reach or pass the centre. There is then no arc to set the text on, and
  // the divisions by radius below need a positive value.
  if (radius < 0 || !(radius > 0))
    return;
  const auto mid = static_cast<std::size_t>((arc.count + 1) / 2);
  const double ms = std::atan2(arc.ys[mid] - c[1], arc.xs[mid] - c[0]);
  const double st = std::atan2(s[1] - c[1], s[0] - c[0]);
  // The turn is measured to the middle of the arc, not its end, so it stays under 180 degrees even
  // on a long arc and its sign gives the direction. Start 170 and middle -170 give -340, wrapped
  // to +20: counter-clockwise.
  double turn = ms - st;
  while (turn > M_PI)
    turn -= 2 * M_PI;
  while (turn < -M_PI)
    turn += 2 * M_PI;
  const double dir = turn >= 0 ? 1 : -1; // counter-clockwise from start to end
  const double total = Width(text, sf.font, h, sf.ratio);
  // A width w takes w / radius radians on the arc. Text 6 wide on radius 30 covers 0.2, so it
  // starts 0.1 before the middle.
  double theta = ms - dir * (total / 2) / radius;
  // Each character is queued alone, centred on its own slice of the arc and turned to the tangent
  // there; theta then moves on by that character's width.
  for (const char *ch = text; *ch; ++ch) {
    const char one[2] = {*ch, 0};
    const double w = Width(one, sf.font, h, sf.ratio);
    const double centreAngle = theta + dir * (w / 2) / radius;
    const double x = c[0] + radius * std::cos(centreAngle);
    const double y = c[1] + radius * std::sin(centreAngle);
    const double tangent = (centreAngle + dir * M_PI / 2) / kRad;
    Queue(one, layer, tagPen, sf.font, 1, 1, x, y, h, sf.ratio, sf.slant, tangent, force, error);
    theta += dir * w / radius;
  }
}

} // namespace

int label_PlotTableBox(int32_t table, int penMode, int pen, const PlotRecordsArgs &,
                       int32_t *error) {
  const TableBody *t = TableOf(table);
  if (!t)
    return 0;
  double c[8];
  table_GetBoxCorners(table, c);
  const int framePen = TablePen(t, 2, penMode, pen);
  // c holds the four x values and then the four y values. The modulo joins the last corner to the
  // first.
  for (int k = 0; k < 4; ++k)
    QueueLine(t->h.layer, framePen, c[k], c[4 + k], c[(k + 1) % 4], c[4 + (k + 1) % 4], error);
  return 0;
}

int label_PlotTableTags(int view, double viewScale, int32_t table, int penMode, int pen,
                        const PlotRecordsArgs &, int32_t *error) {
  const TableBody *t = TableOf(table);
  if (!t)
    return 0;
  // Tags are queued but not flushed here. An entry needs both its shown flag and all its points in
  // the given view, so a table can tag segments in a view other than its own.
  for (int k = 0; k < t->h.count; ++k) {
    const TableEntry e = TableOf(table)->entries[static_cast<std::size_t>(k)];
    if ((e.flags & kEntryTagShown) && PointsInView(e, view))
      PlotTag(TableOf(table), e, viewScale, penMode, pen, 1, 0, error);
  }
  return 0;
}

int label_PlotLabelTable(int view, double viewScale, int32_t table, int penMode, int pen,
                         const PlotRecordsArgs &args, int32_t *error) {
  const TableBody *t = TableOf(table);
  if (!t || ViewOf(table) != view)
    return 0;
  const TableLayout l = LayoutOf(t, viewScale);
  const StyleFont title = StyleOf(t->titleStyle), entry = StyleOf(t->entryStyle);
  const int titlePen = TablePen(t, 0, penMode, pen), entryPen = TablePen(t, 1, penMode, pen);
  // Ten is the size of the per-row text array below, so a larger stored count must not get
  // through.
  const int columns = std::min<int>(t->columnCount, 10);
  const double textAngle = 90 - l.angle;
  // title row
  double u = l.gap / 2;
  for (int j = 0; j < columns; ++j) {
    const int code = t->columnCodes[j];
    char text[27] = {};
    // Codes up to 8 pick one of the table's titles, 9 the separate head text, and higher codes
    // leave the title blank.
    if (code <= 8)
      std::memcpy(text, t->titles[code], 26);
    else if (code == 9)
      std::memcpy(text, t->head.text, 10);
    double x = 0, y = 0;
    l.At(u + t->columnWidths[j] / 2, 1.5 * l.titleH, &x, &y);
    if (title.ok)
      Queue(text, t->h.layer, titlePen, title.font, 1, 0, x, y, l.titleH, title.ratio, title.slant,
            textAngle, 0, error);
    u += t->columnWidths[j] + l.gap;
  }
  // rows
  for (int i = 1; i <= TableOf(table)->h.count; ++i) {
    char texts[10][kTableTextLen];
    // An entry that yields no text is skipped, but its row stays empty: positions are computed
    // from i, so later rows don't move up.
    if (table_MakeEntryText(table, i, nullptr, texts) != 0)
      continue;
    // The body is looked up again after the calls above, and once more after the flush, rather
    // than relying on the earlier pointer.
    t = TableOf(table);
    double cu = l.gap / 2;
    for (int j = 0; j < columns; ++j) {
      const int code = t->columnCodes[j];
      const double width = t->columnWidths[j];
      const char *text = code <= 9 ? texts[code] : "";
      // Text wider than its column is left out entirely, not cut, so a shortened number can't be
      // mistaken for a full value.
      if (entry.ok && text[0] && Width(text, entry.font, l.entryH, entry.ratio) <= width) {
        double x = 0, y = 0;
        // Entries are right-justified on the column's right edge. With title height 3 and entry
        // height 2, the title row takes 6, row 1 has its baseline at 9 and row 2 at 13.
        l.At(cu + width, 2 * l.titleH + (1.5 + 2.0 * (i - 1)) * l.entryH, &x, &y);
        Queue(text, t->h.layer, entryPen, entry.font, 2, 0, x, y, l.entryH, entry.ratio,
              entry.slant, textAngle, 0, error);
      }
      cu += width + l.gap;
    }
    // Flushing after each row lets Escape stop a long table part-way. The return of -1 then skips
    // the frame and the tags.
    Flush(args, error);
    if (host_CheckEscape())
      return -1;
    t = TableOf(table);
  }
  // frame
  const int framePen = TablePen(t, 2, penMode, pen);
  const int layer = t->h.layer;
  const double width = t->totalWidth, height = t->totalHeight;
  auto across = [&](double v) {
    double x1, y1, x2, y2;
    l.At(0, v, &x1, &y1);
    l.At(width, v, &x2, &y2);
    QueueLine(layer, framePen, x1, y1, x2, y2, error);
  };
  // Presence bit 29 turns on the outer box; bit 30, below, turns on the column lines.
  if (t->h.presence & (1u << 29))
    label_PlotTableBox(table, penMode, pen, args, error);
  across(2 * l.titleH);
  // A rule follows each group of this many rows, but not the last row: 5 with 12 rows gives rules
  // after rows 5 and 10. Zero or less gives none.
  const int every = t->settingsShort;
  if (every > 0)
    for (int i = every; i < t->h.count; i += every)
      across(2 * l.titleH + 2.0 * i * l.entryH);
  if (t->h.presence & (1u << 30)) {
    double cu = l.gap / 2;
    for (int j = 0; j + 1 < columns; ++j) {
      // The line falls in the middle of the gap: with gap 2 and a first width of 10 it is at 12,
      // between 11 and 13. The last column has no line after it.
      cu += t->columnWidths[j] + l.gap / 2;
      double x1, y1, x2, y2;
      l.At(cu, 0, &x1, &y1);
      l.At(cu, height, &x2, &y2);
      QueueLine(layer, framePen, x1, y1, x2, y2, error);
      cu += l.gap / 2;
    }
  }
  Flush(args, error);
  label_PlotTableTags(view, viewScale, table, penMode, pen, args, error);
  return 0;
}

int label_TableTagText(int32_t table, int entry, double viewScale, int side, int makeText,
                       int32_t *error) {
  const TableBody *t = TableOf(table);
  // Entries are numbered from 1 here, while the vector starts at 0.
  if (!t || entry < 1 || entry > t->h.count)
    return -1;
  const TableEntry e = t->entries[static_cast<std::size_t>(entry - 1)];
  if (!makeText)
    return 0; // the first pass only measures
  PlotTag(t, e, viewScale, 1, 0, side, 1, error);
  // error must not be null, and a value already set before the call also counts as failure.
  return *error ? -1 : 0;
}

// ---- Set labels

namespace {

// Copies the project-wide style into a block. A set that takes this copy keeps its own values when
// the defaults change later.
SetLabelBlock DefaultBlock() {
  SetLabelBlock b;
  if (const SubsystemSettings *g = settings_Groups()) {
    const LabelSetStyle &l = g->labelSetStyle;
    std::copy(std::begin(l.f), std::end(l.f), b.values);
    b.style = l.value;
    std::memcpy(b.text1, l.text1, 16);
    std::memcpy(b.text2, l.text2, 16);
    b.b1 = l.b1;
    b.b2 = l.b2;
    b.justify = static_cast<uint8_t>(l.hjust);
  }
  return b;
}

// The set with a label slot (made from the project default when missing); none on failure.
SetBody *WithLabelSlot(int32_t set, int32_t *error) {
  SetBody *s = SetOf(set);
  if (!s)
    return nullptr;
  if (!s->label) {
    // The set is looked up again after rec_Modify. Callers must likewise use the returned pointer
    // and not one fetched before the call.
    if (!rec_Modify(set, 9, 0, error))
      return nullptr;
    s = SetOf(set);
    if (!s)
      return nullptr;
    s->label = DefaultBlock();
  }
  return s;
}

bool Selected(int32_t r) { return (rec_GetFlags(r) & flag::kSelect1) != 0; }

} // namespace

int label_PlotSetLabel(int32_t set, int penMode, int pen, double viewScale,
                       const PlotRecordsArgs &args, int32_t *error) {
  SetBody *s = SetOf(set);
  if (!s || !dntype_IsSetClosed(set) || !(s->h.presence & kSetLabelOn) || !s->label)
    return 0;
  const SetLabelBlock b = *s->label;
  const StyleFont sf = StyleOf(b.style);
  double heights[4];
  bool any = false;
  // A height of 0 switches a line off; with all four off nothing is drawn, not even the symbol.
  for (int k = 0; k < 4; ++k) {
    heights[k] = b.values[k] * viewScale;
    any = any || heights[k] != 0;
  }
  if (!any || !sf.ok)
    return 0;
  const double symbolSize = b.values[4] * viewScale;
  // A symbol larger than the name line raises that line to its own size, which enlarges both the
  // name's text and the line spacing. A line that is off stays off.
  if (symbolSize > heights[1] && b.b2 && heights[1] != 0)
    heights[1] = symbolSize;
  const double angle = plotbuff_GetRotation() + b.values[5];
  // The set's own label pen comes before its layer's colour, and a result of 0 becomes kNoPen.
  int linePen = penMode == -1 ? -pen : b.b1 ? b.b1 : LayerColour(s->h.layer, false);
  if (linePen == 0)
    linePen = kNoPen;
  const int layer = s->h.layer;
  const std::string name = s->name;
  double area = 0, length = 0, cx = 0, cy = 0;
  int32_t areaError = 0;
  const bool hasArea = area_OfRec(set, &area, &length, &cx, &cy, &areaError) == 0;
  if (!hasArea)
    return 0; // no label point
  // For screen and file output the whole label is dropped when its centre is outside the window,
  // even if some text would reach in. Exploding doesn't test this.
  if (args.output == PLOT_HOST || args.output == PLOT_VECTORS || args.output == PLOT_FILE) {
    double x = cx, y = cy, z = 0;
    plot_TransformPoint(args.transformKind, args.output, &x, &y, &z);
    const double *w = plot_State().window;
    if (!(x >= w[0] && x <= w[2] && y >= w[1] && y <= w[3]))
      return 0;
  }
  // The stored texts are 16 bytes that may have no terminator, hence the 17 zeroed bytes.
  char t1[17] = {}, t2[17] = {};
  std::memcpy(t1, b.text1, 16);
  std::memcpy(t2, b.text2, 16);
  std::string lines[4];
  lines[0] = t1;
  lines[1] = t2;
  if (t2[0] && !name.empty())
    lines[1] += " ";
  lines[1] += name;
  char text[256] = {};
  fmt_Area(area, 0, 0, DEFAULT_NDEC, text);
  lines[2] = text;
  fmt_Area(area, 0, 1, DEFAULT_NDEC, text);
  lines[3] = text;
  // layout: every line with a height takes part
  double offsets[4] = {}, total = 0;
  int previous = -1;
  const double f = LineSpacing();
  // Offsets run from the first shown line down, each step being the larger of two neighbouring
  // heights times 1 + f. Heights 2, 0, 4, 4 with f = 0.5 give 0, 6 and 12 for the shown lines,
  // total 12.
  for (int k = 0; k < 4; ++k) {
    if (heights[k] == 0)
      continue;
    if (previous >= 0)
      total += std::max(heights[k], heights[previous]) * (1 + f);
    offsets[k] = total;
    previous = k;
  }
  const int force = args.output == PLOT_EXPLODE_TEXT || args.output == PLOT_EXPLODE ? 1 : 0;
  const double textAngle = 90 - angle;
  double nameX = cx, nameY = cy;
  for (int k = 0; k < 4; ++k) {
    if (heights[k] == 0)
      continue;
    double x = cx, y = cy;
    // angle - 90 is up from the baseline, so the stack is centred on the label point: offsets 0, 6
    // and 12 become +6, 0 and -6. An empty line with a height keeps its space.
    Along(&x, &y, angle - 90, total / 2 - offsets[k]);
    if (k == 1) {
      nameX = x;
      nameY = y;
    }
    if (!lines[k].empty())
      Queue(lines[k].c_str(), layer, linePen, sf.font, b.justify, 1, x, y, heights[k], sf.ratio,
            sf.slant, textAngle, force, error);
  }
  // The symbol is placed relative to the name alone, without the fixed text before it. The test
  // for an empty name also prevents a division by zero below.
  if (b.b2 && symbolSize != 0 && !name.empty()) {
    const SubsystemSettings *g = settings_Groups();
    const double spacing = g ? g->labelSet.value : 0;
    const double h = heights[1];
    const double nameWidth = Width(name.c_str(), sf.font, h, sf.ratio);
    const double perChar = nameWidth / static_cast<double>(name.size());
    std::string lead = t2;
    if (t2[0])
      lead += " ";
    const double leadWidth = Width(lead.c_str(), sf.font, h, sf.ratio);
    double along = 0;
    // along runs from the line's anchor to the name's centre, plus the spacing in mean character
    // widths. With lead 4, name 10 and a spacing term of 6, justify 0 gives 15, justify 1 gives 8
    // and justify 2 gives 1.
    if (b.justify == 2) {
      along = spacing * perChar * sf.ratio - nameWidth / 2;
    } else {
      along = spacing * perChar * sf.ratio + nameWidth / 2 + leadWidth;
      if (b.justify == 1)
        along -= Width(lines[1].c_str(), sf.font, h, sf.ratio) / 2;
    }
    double x = nameX, y = nameY;
    Along(&x, &y, angle, along);
    const char sym[2] = {static_cast<char>(b.b2), 0};
    Queue(sym, layer, linePen, -1, 1, 1, x, y, symbolSize, 1, 0, textAngle, force, error);
  }
  return 0;
}

int label_SetLabelSetSettings(int32_t set, const LabelSetValues &v) {
  // Shared by the project defaults and a single set's block, so both store the values in the same
  // order and form.
  auto fill = [&v](float *values, int32_t *style, char *text1, char *text2, uint8_t *pen,
                   uint8_t *symbol) {
    values[0] = static_cast<float>(v.height1);
    values[1] = static_cast<float>(v.height2);
    values[2] = static_cast<float>(v.height3);
    values[3] = static_cast<float>(v.height4);
    values[4] = static_cast<float>(v.symbolSize);
    values[5] = static_cast<float>(v.angle);
    *style = v.textStyle;
    std::memset(text1, 0, 16);
    std::memset(text2, 0, 16);
    // A text of 16 characters or more fills the field with no terminator, so readers must limit
    // their copy to 16 bytes.
    std::memcpy(text1, v.text1, strnlen(v.text1, 16));
    std::memcpy(text2, v.text2, strnlen(v.text2, 16));
    *pen = static_cast<uint8_t>(v.pen);
    *symbol = static_cast<uint8_t>(v.symbol);
  };
  SubsystemSettings *g = settings_Groups();
  if (!g)
    return -1;
  // The symbol spacing is project-wide: it is stored here even when the other values go to a
  // single set.
  g->labelSet.value = static_cast<float>(v.spacing);
  if (set == 0) {
    LabelSetStyle &l = g->labelSetStyle;
    fill(l.f, &l.value, l.text1, l.text2, &l.b1, &l.b2);
    l.hjust = v.justify;
    dn_db_MarkDirty();
    return 0;
  }
  if (!SetOf(set))
    return -1;
  // The undo copy comes before WithLabelSlot, so undoing also covers a label block created by this
  // call.
  undo_SaveBefore(set);
  int32_t error = 0;
  SetBody *s = WithLabelSlot(set, &error);
  if (!s)
    return -1;
  SetLabelBlock &b = *s->label;
  fill(b.values, &b.style, b.text1, b.text2, &b.b1, &b.b2);
  b.justify = static_cast<uint8_t>(v.justify);
  dn_db_MarkDirty();
  return 0;
}

int label_GetLabelSetSettings(int32_t set, LabelSetValues *v) {
  const SubsystemSettings *g = settings_Groups();
  if (!g || !v)
    return -1;
  SetLabelBlock b;
  // Set 0 reads the project defaults. A set without a block of its own gives -1; reading doesn't
  // create one.
  if (set == 0) {
    b = DefaultBlock();
  } else {
    const SetBody *s = SetOf(set);
    if (!s || !s->label)
      return -1;
    b = *s->label;
  }
  v->height1 = b.values[0];
  v->height2 = b.values[1];
  v->height3 = b.values[2];
  v->height4 = b.values[3];
  v->symbolSize = b.values[4];
  v->angle = b.values[5];
  v->textStyle = b.style;
  std::memset(v->text1, 0, sizeof v->text1);
  std::memset(v->text2, 0, sizeof v->text2);
  std::memcpy(v->text1, b.text1, 16);
  std::memcpy(v->text2, b.text2, 16);
  v->pen = b.b1;
  v->symbol = b.b2;
  v->justify = b.justify;
  v->spacing = g->labelSet.value;
  return 0;
}

int label_GetLabelSetFreeze() {
  const LabelTableSettings *s = table_Settings();
  return s ? s->setLabelFreeze : 0;
}

void label_SetLabelSetFreeze(int on) {
  if (LabelTableSettings *s = table_Settings())
    s->setLabelFreeze = on;
}

// Gives each selected closed set a label block if it has none, then turns its label on. A failure
// stops the loop with -1, leaving the sets already handled as they are.
int label_LabelSetLabel() {
  const int32_t n = rec_HighWater();
  for (int32_t r = 1; r <= n; ++r) {
    if (!SetOf(r) || !Selected(r) || !dntype_IsSetClosed(r))
      continue;
    undo_SaveBefore(r);
    int32_t error = 0;
    SetBody *s = WithLabelSlot(r, &error);
    if (!s)
      return -1;
    s->h.presence |= kSetLabelOn;
    dn_db_MarkDirty();
  }
  return 0;
}

int label_LabelSetNumber(const char *prefix, int number, int32_t set) {
  if (set == 0 || !SetOf(set) || !dntype_IsSetClosed(set))
    return -1;
  char name[96];
  // The prefix is cut to 80 characters, so with up to 11 for the number and a terminator the name
  // fits in 96 bytes.
  std::snprintf(name, sizeof name, "%.80s%d", prefix ? prefix : "", number);
  int32_t error = 0;
  return rec_PutName(set, name, &error) == 1 && !error ? 0 : -1;
}

// Changes the flag without creating a block, and label_PlotSetLabel needs both, so a set that has
// no block still shows nothing.
int label_LabelSetOn(int on) {
  const int32_t n = rec_HighWater();
  for (int32_t r = 1; r <= n; ++r) {
    SetBody *s = SetOf(r);
    if (!s || !Selected(r) || !dntype_IsSetClosed(r))
      continue;
    if (on) {
      // Sets already on are passed over before the undo copy is taken, so they add no undo step.
      if ((s->h.presence & kSetLabelOn) || dntype_LabelSetUnplaced(r))
        continue;
      undo_SaveBefore(r);
      SetOf(r)->h.presence |= kSetLabelOn;
    } else {
      undo_SaveBefore(r);
      SetOf(r)->h.presence &= ~kSetLabelOn;
    }
    dn_db_MarkDirty();
  }
  return 0;
}

int label_LabelSetMaketext(int32_t *error) {
  // A local error stands in when the caller passes none, so the loop can test *error freely. An
  // error already set on entry means no set is processed.
  int32_t local = 0;
  if (!error)
    error = &local;
  // The upper limit is read once, before text is made, so the loop doesn't run on into records
  // added beyond it.
  const int32_t n = rec_HighWater();
  for (int32_t r = 1; r <= n && !*error; ++r) {
    if (!SetOf(r) || !Selected(r) || !dntype_IsSetClosed(r))
      continue;
    const int view = ViewOf(r);
    view_SetCurrent(view);
    PlotRecordsArgs a;
    a.output = PLOT_EXPLODE_TEXT;
    a.view = view;
    a.labelScale = a.patternScale = view_SymbolScale(view);
    // With the explode output the label becomes text records at the flush; the record's label is
    // then cleared so that it isn't drawn a second time over that text.
    label_PlotSetLabel(r, 1, 0, a.labelScale, a, error);
    Flush(a, error);
    dntype_ClearRecLabel(r);
  }
  return *error ? -1 : 0;
}
