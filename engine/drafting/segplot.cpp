// Set-element labels: the bearing and distance of a straight set segment, or the curve
// values of an arc, written beside it in the element's segment-label style; the view
// inverse; the label passes of the record plotter.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/file/dn_db.h"
#include "core/runtime/host.h"
#include "core/records/layer.h"
#include "core/file/mainblock.h"
#include "core/records/rec.h"
#include "core/records/rec_body.h"
#include "core/records/sets.h"
#include "core/runtime/settings.h"
#include "core/records/style.h"
#include "core/records/table.h"
#include "core/records/fonts.h"
#include "drafting/text.h"
#include "drafting/lab_seg.h"
#include "drafting/plot_emitters.h"
#include "drafting/plotbuff.h"
#include "drafting/plotter.h"
#include "core/records/views.h"
#include "core/runtime/fmt.h"
#include "fenlow.h"

using namespace corvex;
using namespace corvex::seglab;

namespace {

constexpr char kModule[] = "segplot";
constexpr double kDegPerRad = 57.29577951308232;
constexpr double kPi = 3.14159265358979323846;
// Set in a set element's word, this exchanges the segment's two ends before the label is worked
// out, so the bearing runs the other way. An arc's centre is left as it is.
constexpr uint32_t kReverseBit = 1u << 29;
// This bit does not name a side. It reverses the side dntype_LabelFlipSide picks for the
// direction, so the result still depends on the azimuth.
constexpr uint32_t kFlipBit = 1u << 31;

// A line of a label: its text and position code.
struct LabelLine {
  // In a code the sign picks the side and the size the line's rank from the segment: 1 and -1 lie
  // next to it, 0 lies on it.
  std::string text;
  int code = 0;
};

int ViewOfRecord(int32_t r) { return (rec_GetFlags(r) & flag::kViewMask) >> flag::kViewShift; }

// Falls back to 0 decimals when no unit settings are loaded, as DistancePrecision does.
int AnglePrecision() {
  const UnitSystemSettings *u = settings_Current();
  return u ? u->precision.decimals[kPrecAngle] : 0;
}
int DistancePrecision() {
  const UnitSystemSettings *u = settings_Current();
  return u ? u->precision.decimals[kPrecDistance] : 0;
}

// The lookup fills both buffers, but the title is dropped.
std::string Prefix(int slot) {
  char prefix[9], title[25];
  lab_seg_GetAbbrevSlot(slot, prefix, title);
  return prefix;
}

// Strips blanks at both ends. Text made of blanks alone comes back empty, which CurveLabel uses to
// leave out lines without content.
std::string Trimmed(const std::string &s) {
  const std::size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos)
    return {};
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// Codes beyond +-9 name the line by their tens digit.
int LineOfCode(int code) { return code > 9 || code < -9 ? code / 10 : code; }

// Filled once per label by LookOf and then shared by the measuring and emitting steps. The height
// h already includes the plot scale, while gap and spacing come from the lab_seg settings.
struct TextLook {
  int layer = 0, pen = 0, font = 0;
  double h = 0, ratio = 1, slant = 0, gap = 0, spacing = 0;
};

// Size, text style, colour and font of a style; false when the label is not drawn.
bool LookOf(const SegmentLabelStyle &st, const LabelPlotArgs &args, TextLook *look) {
  const int ts = TextStyleOf(st);
  const StyleTable *styles = style_Table();
  // The text style number is checked against the table before it is used as an index. A size of 0
  // means there is nothing to draw.
  if (!styles || ts < 0 || ts >= style_Count() || st.value == 0)
    return false;
  const TextStyle &t = styles->styles[static_cast<std::size_t>(ts)];
  look->h = st.value * args.scale;
  // A width ratio of 0 is read as 1; otherwise the measured widths would be 0 and the letters of a
  // curve label would not advance.
  look->ratio = t.widthRatio != 0 ? t.widthRatio : 1.0;
  look->slant = t.slant;
  look->gap = lab_seg_TextGap(args.scale);
  look->spacing = lab_seg_LineSpacing();
  look->layer = Layer(st);
  // Pen mode -1 replaces the layer's colour with the negated highlight pen.
  look->pen = args.penMode == -1 ? -kHighlightPen : layer_GetColor(look->layer);
  look->font = t.font;
  // The font has to be selected before Width can measure with it. A failure is reported to the
  // host and the label is given up.
  int32_t code = text_SelectFont(look->font);
  if (code != 0) {
    host_ReportError(&code, nullptr, kModule, __LINE__);
    return false;
  }
  return true;
}

double Width(const std::string &s, const TextLook &look) {
  int lines = 0;
  return font_StrWidth(s.c_str(), look.font, 0, look.h, &lines) * look.ratio;
}

void Emit(const std::string &s, const TextLook &look, int hJust, int vJust, double x, double y,
          double angle) {
  lab_seg_EmitText(s.c_str(), look.layer, look.pen, look.font, hJust, vJust, x, y, 0, look.h,
                   look.ratio, look.slant, angle);
}

// Moves a point along an azimuth in degrees. The result goes through separate variables because x
// and y are also the inputs of the traverse.
void Move(double *x, double *y, double azimuth, double distance) {
  double ox = 0, oy = 0;
  GEO_Traverse(x, y, &azimuth, &distance, &ox, &oy);
  *x = ox;
  *y = oy;
}

// The coordinates arrive by value, so the geometry call can be handed their addresses without
// reaching the caller's points.
bool OutsideWindow(double x1, double y1, double x2, double y2, const LabelPlotArgs &args) {
  GEO_Rect r{args.window[0], args.window[1], args.window[2], args.window[3]};
  return GEO_LineOutsideBox(&x1, &y1, &x2, &y2, &r) != 0;
}

// Writes the bearing, the distance or both beside the middle of a straight segment. Returns 0 once
// text was emitted and -1 when nothing is to be drawn; LabelElement flushes the plot buffer on 0.
int LineLabel(int style, const GEO_Point &a, const GEO_Point &b, bool flipRequest,
              const LabelPlotArgs &args) {
  const SegmentLabelStyle *st = lab_seg_Style(style);
  if (!st || style < kFirstUserStyle)
    return -1;
  double az = 0, dist = 0;
  GEO_Inverse(&a.x, &a.y, &b.x, &b.y, &az, &dist);
  char buffer[128];
  LabelLine lines[2];
  int shown = 0;
  // A straight segment borrows two of the curve slots for its codes: chord bearing for the bearing
  // and arc length for the distance.
  const int brgCode = Code(*st, kChordBrg), distCode = Code(*st, kArcLen);
  if (brgCode != kNotShown) {
    fmt_Bearing(az, dist, 0, AnglePrecision(), DEFAULT_MODE, 1, buffer);
    lines[shown++] = {Prefix(kSlotLineBearing) + buffer, LineOfCode(brgCode)};
  }
  if (distCode != kNotShown) {
    fmt_Distance(dist, -1, 0, FMT_DIST_HORZ, FMT_DIST_HORZ, DistancePrecision(), buffer);
    const std::string text = Prefix(kSlotLineDistance) + buffer;
    if (shown == 1 && lines[0].code == LineOfCode(distCode))
      lines[0].text += "  " + text;
    else
      lines[shown++] = {text, LineOfCode(distCode)};
  }
  if (shown == 0)
    return -1;

  // The ends are transformed first because the window is compared in output coordinates. Testing
  // here also avoids selecting a font for a label that is dropped.
  if (args.clipKind == 1) {
    double x1 = a.x, y1 = a.y, z1 = 0, x2 = b.x, y2 = b.y, z2 = 0;
    plot_TransformPoint(args.transformKind, args.output, &x1, &y1, &z1);
    plot_TransformPoint(args.transformKind, args.output, &x2, &y2, &z2);
    if (OutsideWindow(x1, y1, x2, y2, args))
      return -1;
  }
  TextLook look;
  if (!LookOf(*st, args, &look))
    return -1;
  // The two conditions cancel each other: a flip chosen for the direction together with a flip
  // asked for by the element leaves the text unflipped.
  const bool flip = (dntype_LabelFlipSide(az) != 0) != flipRequest;
  const double mx = (a.x + b.x) / 2, my = (a.y + b.y) / 2;
  const double h = look.h, s = look.spacing, g = look.gap;
  for (int k = 0; k < shown; ++k) {
    const int n = lines[k].code;
    double x = mx, y = my;
    if (n > 0)
      Move(&x, &y, az + 90, h * ((s + 1) * n - s) + g);
    else if (n < 0)
      Move(&x, &y, az - 90, (s + 1) * h * (-n - 1) + g);
    else
      Move(&x, &y, az + 90, h / 2);
    const double w = Width(lines[k].text, look);
    // Steps back half the width so that the text is centred on the middle of the segment.
    Move(&x, &y, az + 180, w / 2);
    double angle = 90 - az;
    // Turning the text by 180 degrees would throw it out of its place. Moving the insertion point
    // to the opposite corner first, by h across and w along, keeps it over the same area.
    if (flip) {
      Move(&x, &y, az - 90, h);
      Move(&x, &y, az, w);
      angle += 180;
    }
    Emit(lines[k].text, look, 0, 0, x, y, angle);
    // The arrow goes with the first line and is drawn in font 0 from a copy of the look, so the
    // second line keeps its own font. It follows the reading direction, which is az + 180 for
    // flipped text.
    if (k == 0 && table_Settings() && dn_db_Main() && dn_db_Main()->groups.draft.bearingArrow) {
      static const char kArrow[] = {'\xC8', '\xC8', '\xC8', '\xC8', '\xC8', '\xCD', '\0'};
      const double textAz = flip ? az + 180 : az;
      double ax = x, ay = y;
      Move(&ax, &ay, textAz, w + 2 * h * look.ratio);
      TextLook arrow = look;
      arrow.font = 0;
      Emit(kArrow, arrow, 0, 0, ax, ay, angle);
    }
  }
  return 0;
}

// Writes the curve values letter by letter along circles concentric with the arc. Returns 0 or -1
// in the same sense as LineLabel.
int CurveLabel(int style, const GEO_Point &start, const GEO_Point &centre, const GEO_Point &end,
               int longArc, bool flipRequest, const LabelPlotArgs &args) {
  const SegmentLabelStyle *st = lab_seg_Style(style);
  if (!st || style < kFirstUserStyle || TextStyleOf(*st) < 0 || TextStyleOf(*st) >= style_Count())
    return -1;
  ArcBlock arc;
  arc.start = start;
  arc.centre = centre;
  arc.end = end;
  arc.longArc = longArc;
  dntype_ComputeCurveData(&arc);
  // The radius has to be positive, since the lines' own radii and the degrees per letter are
  // derived from it.
  if (arc.count < 2 || arc.radius <= 0)
    return -1;
  const int ap = AnglePrecision(), dp = DistancePrecision();
  std::string texts[8];
  bool any = false;
  for (int k = 0; k < 8; ++k) {
    const int code = Code(*st, k);
    if (code == kNotShown)
      continue;
    any = true;
    char value[128] = "";
    auto distance = [&](double d) {
      // A distance of -1 marks a value that is not available. The value text then stays empty and
      // the prefix stands alone.
      if (d != -1)
        fmt_Distance(d, -1, 0, FMT_DIST_HORZ, FMT_DIST_HORZ, dp, value);
    };
    double v = 0;
    switch (ArcItem(arc, k, &v)) {
    case ArcItemKind::kBearing: fmt_Bearing(v, 0, 0, ap, DEFAULT_MODE, 1, value); break;
    case ArcItemKind::kAngle: fmt_Angle(0, v, 0, ap, 1, value); break;
    case ArcItemKind::kDistance: distance(v); break;
    }
    texts[k] = "  " + Prefix(k) + value;
  }
  if (!any)
    return -1;
  std::vector<LabelLine> lines;
  // Items with the same code join in slot order on one line. Each brings two leading blanks as a
  // separator, and trimming removes those of the first item.
  for (int n = -9; n <= 9; ++n) {
    std::string line;
    for (int k = 0; k < 8; ++k)
      if (Code(*st, k) == n)
        line += texts[k];
    line = Trimmed(line);
    if (!line.empty())
      lines.push_back({line, n});
  }

  // The radius is measured after the transformation, which may change the scale. The extent tested
  // is that of the full circle, not of the arc.
  if (args.clipKind == 1) {
    double cx = centre.x, cy = centre.y, cz = 0, sx = start.x, sy = start.y, sz = 0;
    plot_TransformPoint(args.transformKind, args.output, &cx, &cy, &cz);
    plot_TransformPoint(args.transformKind, args.output, &sx, &sy, &sz);
    const double r = std::hypot(sx - cx, sy - cy);
    if (OutsideWindow(cx - r, cy - r, cx + r, cy + r, args))
      return -1;
  }
  TextLook look;
  if (!LookOf(*st, args, &look))
    return -1;
  int d = arc.direction >= 0 ? 1 : -1;
  double chordAz = arc.chordAzimuth;
  // Flipped text reads the other way round the arc, so direction, chord azimuth and the signs of
  // the codes change together. The middle direction m survives this: chord azimuth 90 with d 1
  // gives 0, and flipped, 270 with d -1 gives 360.
  if ((dntype_LabelFlipSide(chordAz) != 0) != flipRequest) {
    d = -d;
    chordAz += 180;
    for (LabelLine &l : lines)
      l.code = -l.code;
  }
  const double m = chordAz - d * 90.0;
  const double h = look.h, s = look.spacing, g = look.gap, c = h * look.ratio;
  int lines1 = 0;
  const double blank = font_StrWidth(" ", look.font, 0, h, &lines1) * look.ratio;
  for (const LabelLine &l : lines) {
    const int n = l.code;
    double offset = 0;
    if (n == 0)
      offset = -h / 2;
    else if (n < 0)
      offset = d * ((s + 1) * (-n - 1) * h + g);
    else
      offset = -d * (((s + 1) * n - s) * h + g);
    const double rt = arc.radius + offset;
    // A line pushed past the centre has no circle to stand on and is skipped; the remaining lines
    // are still drawn.
    if (rt < 0)
      continue;
    // Length of one degree on this line's circle, used to turn widths into angles. A radius of 0
    // would make it a zero divisor.
    const double k = rt * kPi / 180.0;
    if (!(k > 0))
      continue;
    const double w = Width(l.text, look);
    // Starts half the text's angle before the middle: with k equal to 1, a width of 10 starts 5
    // degrees back. A third of the letter size is then added in the reading direction.
    double dir = m - d * (w / k) / 2 + d * (c / 3) / k;
    for (char ch : l.text) {
      const char one[2] = {ch, '\0'};
      const char pair[3] = {ch, ' ', '\0'};
      double x = centre.x, y = centre.y;
      Move(&x, &y, dir, rt);
      Emit(one, look, 1, 0, x, y, -dir + (d < 0 ? 180 : 0));
      // The advance is the width of the letter followed by a blank, less that of a blank alone.
      const double a = font_StrWidth(pair, look.font, 0, h, &lines1) * look.ratio - blank;
      dir += d * a / k;
    }
  }
  return 0;
}

} // namespace

// Measures the line as the view shows it, with heights stretched by the exaggeration. For dx 3, dy
// 2 and exaggeration 2 the distance is 5 and the azimuth about 36.87. A view outside 0 to 7 is
// read as view 0.
void plot_ViewInverse(int view, double x1, double y1, double x2, double y2, double *azimuth,
                      double *distance) {
  int flags[4] = {};
  double exaggeration = 1, scale = 0;
  view_GetProps(view >= 0 && view <= 7 ? view : 0, flags, &exaggeration, &scale);
  const double v = flags[kViewExaggerated] && exaggeration != 0 ? exaggeration : 1.0;
  const double dx = x2 - x1, dy = (y2 - y1) * v;
  *distance = std::sqrt(dx * dx + dy * dy);
  // Turns the counter-clockwise angle from the x axis into a clockwise azimuth from the y axis.
  // The raw value can be as low as -90, hence the normalising.
  double az = 90 - std::atan2(dy, dx) * kDegPerRad;
  GEO_ThreesixtyAngle(&az);
  *azimuth = az;
}

// Elements count from 1, and element i stands for the segment that starts there. Returns 0 when a
// label was emitted, else -1.
int segplot_SetElementLabel(int32_t set, int element, const LabelPlotArgs &args) {
  int flags[4] = {};
  double exaggeration = 1, scale = 0;
  view_GetProps(ViewOfRecord(set), flags, &exaggeration, &scale);
  // The exaggeration is handed to the text module before any text is measured or emitted.
  text_SetVertExag(flags[kViewExaggerated] && exaggeration != 0 ? exaggeration : 1.0);
  int style = 0, placed = 0;
  int32_t point = 0;
  if (dntype_GetSetLabelInfo(set, element, &style, &placed, &point) != 0 ||
      style >= lab_seg_StyleCount())
    return -1;
  int32_t elem = 0, next = 0, end = 0;
  const int longArc = dntype_GetSetArcElems(set, element, &elem, &next, &end);
  // A negative next element is the centre of an arc, with its sign turned as a mark. The far end
  // of the arc is then in end.
  const bool arc = next < 0;
  GEO_Point p1{}, p2{}, pc{};
  double xy[2];
  if (table_GetPointXy(elem, xy) != 0)
    return -1;
  p1 = {xy[0], xy[1]};
  if (table_GetPointXy(arc ? end : next, xy) != 0)
    return -1;
  p2 = {xy[0], xy[1]};
  if (arc) {
    if (table_GetPointXy(-next, xy) != 0)
      return -1;
    pc = {xy[0], xy[1]};
  }
  auto *body = static_cast<SetBody *>(rec_GetBody(set));
  const uint32_t word = body->Elements()[element - 1];
  if (word & kReverseBit)
    std::swap(p1, p2);
  const bool flip = (word & kFlipBit) != 0;
  return arc ? CurveLabel(style, p1, pc, p2, longArc, flip, args)
             : LineLabel(style, p1, p2, flip, args);
}

namespace {

// The pen mode is a separate argument because the deferred pass uses 1 in place of the mode of the
// plot.
LabelPlotArgs FromRecordsArgs(const PlotRecordsArgs &a, int penMode, int32_t *error) {
  LabelPlotArgs l;
  l.output = a.output;
  l.view = a.view;
  l.penMode = penMode;
  l.penMap = a.penMap;
  l.clipKind = a.clipKind;
  l.transformKind = a.transformKind;
  l.scale = a.labelScale;
  std::memcpy(l.window, a.window, sizeof l.window);
  l.error = error;
  return l;
}

// One labelled element: its label, a flush and an escape check; true when aborted.
bool LabelElement(int32_t set, int element, const LabelPlotArgs &args, int32_t *error) {
  // Flushes after a drawn label, while the escape check also runs for a label that was dropped, so
  // a long run can be stopped either way.
  if (segplot_SetElementLabel(set, element, args) == 0)
    plotbuff_FlushEx(args.view, args.transformKind, args.output, args.clipKind, 0, error);
  return host_CheckEscape() != 0;
}

bool HasLabel(int32_t set, int element) {
  int style = 0, placed = 0;
  int32_t point = 0;
  return dntype_GetSetLabelInfo(set, element, &style, &placed, &point) == 0;
}

} // namespace

// Labels the elements from up to, but not including, to. After an escape it just returns, without
// telling the caller.
void segplot_SetVertexLabels(const PlotRecordsArgs &args, int32_t set, int from, int to,
                             int32_t *error) {
  if (!dntype_GetSegLabelSwitch())
    return;
  const LabelPlotArgs l = FromRecordsArgs(args, args.penMode, error);
  for (int i = from; i < to; ++i)
    if (HasLabel(set, i) && LabelElement(set, i, l, error))
      return;
}

// Returns 1 when the user stops the set labels, and the later label passes are then not run.
// Otherwise the result is theirs.
int plot_LabelPasses(const PlotRecordsArgs &args, bool deferredSetLabels, bool labels,
                     int32_t *error) {
  if (deferredSetLabels && labels && dntype_GetSegLabelSwitch()) {
    const LabelPlotArgs l = FromRecordsArgs(args, 1, error);
    const int32_t n = rec_HighWater();
    const bool one = args.scope == 1 || args.scope == 2;
    const int32_t first = one ? args.record : 1, last = one ? args.record : n;
    // Keeps the loop within the table: a single record number below 1 or above the high-water mark
    // makes it run zero times.
    for (int32_t r = std::max<int32_t>(first, 1); r <= last && r <= n; ++r) {
      const RecordFlagWord f = rec_GetFlags(r);
      if (rec_GetType(r) != SET || (f & flag::kDeleted) || !rec_GetBody(r))
        continue;
      // Scopes 3, 9 and 10 narrow the records to those carrying the first selection, the second
      // selection or the new flag.
      if ((args.scope == 3 && !(f & flag::kSelect1)) ||
          (args.scope == 9 && !(f & flag::kSelect2)) || (args.scope == 10 && !(f & flag::kNew)))
        continue;
      if (ViewOfRecord(r) != args.view)
        continue;
      int plain = 1;
      if (rec_IsFilteredOut(r, 0, 0, args.viewFilter, args.elevation, args.groupRecord,
                            args.boundary, 1, &plain))
        continue;
      const int count = static_cast<SetBody *>(rec_GetBody(r))->h.count;
      // A set of n elements has n - 1 segments, so the last element starts none: with 4 elements,
      // 1 to 3 are tried.
      for (int i = 1; i < count; ++i)
        if (HasLabel(r, i) && LabelElement(r, i, l, error))
          return 1;
    }
  }
  return label_LabelSetAndTablePasses(args, labels, error);
}
