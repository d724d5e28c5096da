// Segment texts: text records tagged "\SEG=" whose anchors name a segment, drawn as the
// bearing and distance of a line or the curve values of an arc, with their end marks; and
// texts placed along their segment by "\ALOC{".
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/file/dn_db.h"
#include "core/records/dntype_text.h"
#include "core/file/mainblock.h"
#include "core/records/rec.h"
#include "core/records/rec_body.h"
#include "core/runtime/settings.h"
#include "core/runtime/undo.h"
#include "core/records/fonts.h"
#include "drafting/lab_seg.h"
#include "drafting/plotter.h"
#include "core/runtime/fmt.h"
#include "fenlow.h"

using namespace corvex;
using namespace corvex::seglab;

namespace {

constexpr double kPi = 3.14159265358979323846;
// The factor, about 2.414, between a text's offset from the segment and the distance from the
// segment's end at which its end mark starts. An offset of 1.5 gives 3.621.
const double kCrow = std::sqrt(2.0) + 1.0;

TextBody *TextOf(int32_t r) {
  RecordBody *b = rec_GetBody(r);
  return b && b->Type() == TEXT ? static_cast<TextBody *>(b) : nullptr;
}

// Moves the point in place; the result goes through separate variables, so the input is not
// overwritten while it is being read.
void Move(double *x, double *y, double azimuth, double distance) {
  double ox = 0, oy = 0;
  GEO_Traverse(x, y, &azimuth, &distance, &ox, &oy);
  *x = ox;
  *y = oy;
}

// The point's coordinates; false when it has none.
bool PointXy(int32_t point, GEO_Point *out) {
  // On failure *out keeps its old value, so callers must test the result before using the point.
  double xy[2];
  if (table_GetPointXy(point, xy) != 0)
    return false;
  *out = GEO_Point{xy[0], xy[1]};
  return true;
}

int Sign(int v) { return v < 0 ? -1 : 1; }
// Two-digit codes carry the line in the tens and the order within it in the units: 23 gives 2, -31
// gives -3, and 5 stays 5.
int LineOfCode(int code) { return code > 9 || code < -9 ? code / 10 : code; }

int AnglePrecision() {
  const UnitSystemSettings *u = settings_Current();
  return u ? u->precision.decimals[kPrecAngle] : 0;
}

// What a segment text is drawn with: the record's own look.
struct RecordLook {
  int layer = 0, font = 0;
  double h = 0, ratio = 1, slant = 0;
  int hJust = 0;
};

RecordLook LookOf(const TextBody &t) {
  RecordLook l;
  l.layer = t.h.layer;
  l.font = textword::Font(t.word);
  l.h = t.height;
  l.ratio = t.widthRatio != 0 ? t.widthRatio : 1.0;
  l.slant = textword::Slant(t.word);
  l.hJust = textword::HJust(t.word);
  return l;
}

double Width(const std::string &s, const RecordLook &l) {
  int lines = 0;
  return font_StrWidth(s.c_str(), l.font, 0, l.h, &lines) * l.ratio;
}

// A penMode of 1 is passed on as a negated pen, the same convention as in the frame's DrawText.
int TextPen(int pen, int penMode) { return penMode == 1 ? -pen : pen; }

// The leader slot of a text.
struct Leader {
  int present = 0;
  int codes[4] = {};
  int32_t ref1 = 0, ref2 = 0;
  double values[3] = {};
  int Kind() const { return codes[0]; }
};

Leader LeaderOf(int32_t record) {
  Leader l;
  l.present = dntype_GetTextLeader(record, &l.codes[0], &l.codes[1], &l.codes[2], &l.codes[3],
                                   &l.ref1, &l.ref2, &l.values[0], &l.values[1], &l.values[2]);
  return l;
}

// The point of the segment (a line a-b, or the arc a-b about the centre) nearest the target,
// or the segment's middle when the target lies beyond its ends.
void ProjectTarget(const GEO_Point &a, const GEO_Point &b, const GEO_Point *centre, int direction,
                   double *tx, double *ty) {
  if (!centre) {
    const double dx = b.x - a.x, dy = b.y - a.y, dd = dx * dx + dy * dy;
    // A target at (3, 4) on the line (0, 0) to (10, 0) gives t = 0.3 and moves to (3, 0); one at
    // (12, 1) gives 1.2 and moves to the middle (5, 0). A line of zero length gets -1 and so also
    // takes t = 0.5.
    double t = dd > 0 ? ((*tx - a.x) * dx + (*ty - a.y) * dy) / dd : -1;
    if (t < 0 || t > 1)
      t = 0.5;
    *tx = a.x + t * dx;
    *ty = a.y + t * dy;
    return;
  }
  double azA = 0, r = 0, azB = 0, rb = 0, azT = 0, rt = 0;
  GEO_Inverse(&centre->x, &centre->y, &a.x, &a.y, &azA, &r);
  GEO_Inverse(&centre->x, &centre->y, &b.x, &b.y, &azB, &rb);
  GEO_Inverse(&centre->x, &centre->y, tx, ty, &azT, &rt);
  // The angle from one azimuth to another in the direction of the arc, folded into one turn.
  // Clockwise from 350 to 20 gives -330, which becomes 30.
  auto sweep = [direction](double from, double to) {
    double v = direction >= 0 ? to - from : from - to;
    GEO_ThreesixtyAngle(&v);
    return v;
  };
  const double total = sweep(azA, azB);
  double along = sweep(azA, azT);
  // A target on the centre has no azimuth, so it goes to the middle as well. With a total of 90,
  // an angle of 120 along the arc becomes 45.
  if (along > total || rt == 0)
    along = total / 2;
  const double az = azA + (direction >= 0 ? along : -along);
  *tx = centre->x;
  *ty = centre->y;
  Move(tx, ty, az, r);
}

// Without a style a leader's target is moved onto the segment; stored with undo off.
void PlaceLeaderTarget(int32_t record, const Leader &l, const GEO_Point &a, const GEO_Point &b,
                       const GEO_Point *centre, int direction) {
  double tx = l.values[0], ty = l.values[1];
  ProjectTarget(a, b, centre, direction, &tx, &ty);
  // The earlier undo state is put back at the end instead of simply switching undo on, so a caller
  // that already had it off keeps it off.
  const int previous = undo_SetEnabled(0);
  int32_t error = 0;
  dntype_SetTextLeader(record, l.codes[0], l.codes[1], l.codes[2], l.codes[3], l.ref1, l.ref2, tx,
                       ty, l.values[2], &error);
  undo_SetEnabled(previous);
}

// Pen, linetype and end gap of the end marks of a text.
struct MarkLook {
  int pen = 0, linetype = 0;
  double gap = 0;
};

MarkLook MarkLookOf(int32_t record, const Leader &l, int pen, int penMode,
                    const LabelPlotArgs &plot) {
  MarkLook m;
  m.pen = penMode == 1 ? lab_seg_DraftPen(0, record, plot, pen) : pen;
  // Only a leader of kind 4 supplies its own linetype and gap; otherwise the general end mark
  // linetype and label offset apply.
  const bool leader4 = l.present && l.Kind() == 4;
  m.linetype = leader4 ? l.codes[2] : lab_seg_EndMarkLinetype();
  m.gap = lab_seg_PlottedLength(leader4 ? l.values[2] : lab_seg_LabelOffset(), plot.scale);
  return m;
}

void WritePoint(int32_t record, int pen, double x, double y, const double *angle) {
  // A scan pass leaves the record as it is. In other passes the place is stored, and the angle too
  // unless the pointer is null.
  if (pen == kScanPen)
    return;
  if (TextBody *t = TextOf(record)) {
    t->x = x;
    t->y = y;
    if (angle)
      t->angle = static_cast<float>(*angle);
  }
}

// Normalises the curve codes of an arc text: lines in tens, repeats in the units digit.
void NormaliseCodes(int codes[8]) {
  // One single-digit code is enough to start the conversion, but only the single-digit codes are
  // multiplied; two-digit ones keep their value.
  bool plain = false;
  for (int k = 0; k < 8; ++k)
    if (codes[k] != kNotShown && codes[k] >= -9 && codes[k] <= 9)
      plain = true;
  if (plain)
    for (int k = 0; k < 8; ++k)
      if (codes[k] != kNotShown && codes[k] >= -9 && codes[k] <= 9)
        codes[k] *= 10;
  std::set<int> used;
  for (int k = 0; k < 8; ++k) {
    if (codes[k] == kNotShown)
      continue;
    // Repeats move outwards until a free code is found, so no two shown values share one. Codes 1,
    // 1 and 2 become 10, 11 and 20; -1 and -1 become -10 and -11.
    while (used.count(codes[k]))
      codes[k] += Sign(codes[k]);
    used.insert(codes[k]);
  }
}

} // namespace

int lab_seg_DraftPen(int k, int32_t record, const LabelPlotArgs &plot, int pen) {
  const ProjectMainBlock *m = dn_db_Main();
  const int setting = m ? m->groups.draft.pens[k] : 0;
  const RecordBody *b = record > 0 ? rec_GetBody(record) : nullptr;
  // The drafting setting comes first, then the record's own colour, and 0 when there is neither. A
  // record number of 0 or less counts as no record. k indexes the setting's pen array unchecked.
  const int colour = setting != 0 ? setting : (b ? b->h.colour : 0);
  const int layer = b ? b->h.layer : 0;
  return plot_ResolvePen(plot.output, plot.penMap, record, 0, colour, layer, pen);
}

// A styled text is drawn here and *drawString cleared. For "\ALOC{" the function only reports
// place and justification, stores them in the record and leaves *drawString alone. It returns 0
// only when a styled text has end marks switched on, otherwise 1.
int lab_seg_PlotLineSegText(int32_t record, int32_t pa, int32_t pb, const char *string, int pen,
                            int penMode, int *drawString, int *hJust, int *vJust, double *px,
                            double *py, const LabelPlotArgs &plot) {
  TextBody *t = TextOf(record);
  GEO_Point a{}, b{};
  if (!t || !string || !PointXy(pa, &a) || !PointXy(pb, &b))
    return 1;
  double az = 0, D = 0;
  GEO_Inverse(&a.x, &a.y, &b.x, &b.y, &az, &D);
  const int styleIndex = lab_seg_FindSegStyle(string);
  const SegmentLabelStyle *st = styleIndex ? lab_seg_Style(styleIndex) : nullptr;
  int markEnds = st ? MarkEnds(*st) : 0;
  const RecordLook look = LookOf(*t);
  const double h = look.h, s = lab_seg_LineSpacing(), g = lab_seg_TextGap(plot.scale);

  // Reads an optional minus, one digit for the row and an optional percentage along the segment:
  // "\ALOC{-2,25" means the other side, row 2, a quarter of the way from a. Without a percentage
  // the place is 50.
  if (!st && std::strncmp(string, "\\ALOC{", 6) == 0) {
    const char *p = string + 6;
    int side = 1;
    if (*p == '-') {
      side = -1;
      ++p;
    }
    if (!std::isdigit(static_cast<unsigned char>(*p)))
      return 1;
    // Rows stop at 5, so a digit of 7 is treated as 5. Without a digit the text is left where it
    // was.
    const int d = std::min(*p - '0', 5);
    ++p;
    int place = 50;
    if (*p == ',') {
      ++p;
      int value = 0, digits = 0;
      while (digits < 3 && std::isdigit(static_cast<unsigned char>(*p))) {
        value = value * 10 + (*p++ - '0');
        ++digits;
      }
      if (digits)
        place = value;
    }
    double x = a.x, y = a.y;
    Move(&x, &y, az, place * D / 100.0);
    // Row 0 stays on the line. Others move to the left of the direction a to b, or to the right
    // for a negative side. With h = 2, s = 0.5 and g = 0.5, row 1 lies 0.5 away and row 2 lies
    // 3.5.
    if (d != 0)
      Move(&x, &y, az - 90, side * (g + (s + 1) * h * (d - 1)));
    *hJust = place == 0 ? 0 : place == 100 ? 2 : 1;
    *vJust = d == 0 ? 1 : side > 0 ? 0 : 2;
    *px = x;
    *py = y;
    // Converts the clockwise azimuth into the counter-clockwise text angle: a line of azimuth 90
    // gives 0.
    const double angle = 90 - az;
    WritePoint(record, pen, x, y, &angle);
    return 1;
  }

  const Leader leader = LeaderOf(record);
  if (leader.present) {
    if (!st) {
      PlaceLeaderTarget(record, leader, a, b, nullptr, 0);
      return 1;
    }
    // With a leader present its kind decides about the marks and overrides the style's own switch.
    markEnds = leader.Kind() == 4 ? 1 : 0;
  }
  if (!st)
    return 1;

  struct Piece {
    std::string text;
    int line = 0, place = 0;
    bool shown = false;
    double offset = 0;
  };
  char buffer[160];
  Piece dist, brg;
  lab_seg_FormatDistance(D, buffer, *st, TABLE_NDEC);
  dist.text = buffer;
  dist.shown = DistPos(*st) != kNotShown;
  dist.line = LineOfCode(DistPos(*st));
  dist.place = DistPlace(*st);
  fmt_Bearing(az, D, BrgFmt(*st), TABLE_NDEC, DEFAULT_MODE, 1, buffer);
  brg.text = buffer;
  brg.shown = BrgPos(*st) != kNotShown;
  brg.line = LineOfCode(BrgPos(*st));
  brg.place = BrgPlace(*st);
  // The marks are placed beside this piece: the distance when it is shown, otherwise the bearing.
  Piece *carrier = dist.shown ? &dist : &brg;
  // Pieces on the same line and place would overprint, so they are joined into one string in the
  // order of their codes. Distance code 10 and bearing code 11 put the distance first.
  if (dist.shown && brg.shown && dist.line == brg.line && dist.place == brg.place) {
    if (std::abs(DistPos(*st)) < std::abs(BrgPos(*st)))
      dist.text += "  " + brg.text;
    else
      dist.text = brg.text + "  " + dist.text;
    brg.shown = false;
    carrier = &dist;
  }
  const double angle = 90 - az;
  bool wrote = false;
  for (Piece *piece : {&dist, &brg}) {
    if (!piece->shown)
      continue;
    const int n = piece->line, sigma = n < 0 ? -1 : 1;
    piece->offset = (s + 1) * h * n - (s + 0.5) * h * sigma + sigma * g;
    double x = a.x, y = a.y;
    Move(&x, &y, az, piece->place * D / 100.0);
    Move(&x, &y, az + 90, piece->offset);
    // At the ends of the segment the justification is forced so that the text runs inwards;
    // elsewhere the record's own is used.
    const int hj = piece->place == 0 ? 0 : piece->place == 100 ? 2 : look.hJust;
    lab_seg_EmitText(piece->text.c_str(), look.layer, TextPen(pen, penMode), look.font, hj, 1, x, y,
                     t->z, h, look.ratio, look.slant, angle);
    // The record can hold one place: that of the first piece drawn, replaced by the bearing's when
    // both are drawn.
    if (!wrote || piece == &brg) {
      WritePoint(record, pen, x, y, &angle);
      t = TextOf(record);
      wrote = true;
    }
  }
  if (markEnds && carrier->shown && pen != -1) {
    const double H = kCrow * std::fabs(carrier->offset);
    // Marks need room at both ends of the text. With D = 20 and an offset of 1.5, H is 3.621 and
    // the text must be narrower than 12.757.
    if (Width(carrier->text, look) < D - 2 * H) {
      const MarkLook m = MarkLookOf(record, leader, pen, penMode, plot);
      const double side = carrier->offset < 0 ? -1 : 1;
      double mx = (a.x + b.x) / 2, my = (a.y + b.y) / 2;
      // The start points lie on the text's side at its offset, measured from the middle of the
      // segment whatever the text's place, so the two marks are symmetrical.
      Move(&mx, &my, az + 90 * side, std::fabs(carrier->offset));
      double sx = mx, sy = my;
      Move(&sx, &sy, az, D / 2 - H);
      lab_seg_DrawLeader(record, plot, sx, sy, b.x, b.y, m.gap, az, 4, m.pen, m.linetype, 1);
      sx = mx;
      sy = my;
      Move(&sx, &sy, az + 180, D / 2 - H);
      lab_seg_DrawLeader(record, plot, sx, sy, a.x, a.y, m.gap, az + 180, 4, m.pen, m.linetype, 1);
    }
  }
  *drawString = 0;
  return markEnds ? 0 : 1;
}

int lab_seg_PlotArcSegText(int32_t record, int32_t pa, int32_t pb, int32_t pc, const char *string,
                           int pen, int penMode, int *drawString, const LabelPlotArgs &plot) {
  TextBody *t = TextOf(record);
  GEO_Point a{}, b{};
  if (!t || !string || !PointXy(pa, &a) || !PointXy(pb, &b))
    return 1;
  GEO_Point c{};
  // A negative centre point number marks the longer of the two arcs; the point itself is found
  // under the positive number.
  if (!PointXy(pc < 0 ? -pc : pc, &c))
    return 1;
  ArcBlock arc;
  arc.start = a;
  arc.centre = c;
  arc.end = b;
  arc.longArc = pc < 0 ? 1 : 0;
  dntype_ComputeCurveData(&arc);
  const int styleIndex = lab_seg_FindSegStyle(string);
  const SegmentLabelStyle *st = styleIndex ? lab_seg_Style(styleIndex) : nullptr;
  const Leader leader = LeaderOf(record);
  if (!st) {
    if (leader.present)
      PlaceLeaderTarget(record, leader, a, b, &c, arc.direction);
    return 1;
  }
  // Without at least two points and a positive radius there is no curve to divide by or to place
  // text on.
  if (arc.count < 2 || arc.radius <= 0)
    return 1;
  int markEnds = MarkEnds(*st);
  if (leader.present)
    markEnds = leader.Kind() == 4 ? 1 : 0;

  // Texts in value order: arc length, chord bearing, radius, delta, chord, tangent, middle
  // ordinate, degree of curve.
  static constexpr int kOrder[8] = {kArcLen,   kChordBrg, kRadius, kDelta,
                                    kChordLen, kTangent,  kMidOrd, kDoc};
  std::string texts[8];
  int codes[8];
  const int ap = AnglePrecision();
  for (int i = 0; i < 8; ++i) {
    const int k = kOrder[i];
    codes[i] = Code(*st, k);
    char value[96] = "";
    auto distance = [&](double d) {
      // A value of -1 means there is none; the string stays empty, and the test below then leaves
      // out the prefix too.
      if (d != -1)
        lab_seg_FormatDistance(d, value, *st, DEFAULT_NDEC);
    };
    double v = 0;
    switch (ArcItem(arc, k, &v)) {
    case ArcItemKind::kBearing:
      fmt_Bearing(v, arc.chord, BrgFmt(*st), DEFAULT_NDEC, DEFAULT_MODE, 1, value);
      break;
    case ArcItemKind::kAngle: fmt_Angle(0, v, 0, ap, 1, value); break;
    case ArcItemKind::kDistance: distance(v); break;
    }
    char prefix[9], title[25];
    lab_seg_GetAbbrevSlot(k, prefix, title);
    if (value[0]) {
      // Prefix and value together are cut to 30 characters.
      char text[31];
      std::snprintf(text, sizeof text, "%s%s", prefix, value);
      texts[i] = text;
    }
  }
  NormaliseCodes(codes);
  // Finds the outermost text lines in whole tens: codes 10, 11 and 30 give 10 and 30. If no value
  // is shown, lo stays above hi, which the next test catches.
  int lo = 1000, hi = -1000;
  for (int code : codes)
    if (code != kNotShown) {
      lo = std::min(lo, code / 10 * 10);
      hi = std::max(hi, code / 10 * 10);
    }
  if (lo > hi) {
    *drawString = 0;
    return markEnds ? 0 : 1;
  }
  if (lo == hi)
    lo -= 10;
  // d is the reading direction, 1 with rising azimuth, and can be reversed below. Code that needs
  // the arc's true direction must read arc.direction.
  int d = arc.direction >= 0 ? 1 : -1;
  double turn = 0;
  // Text that would read upside down is turned by 180 degrees. Reversing both d and the codes
  // leaves P unchanged, so each line stays on its side of the arc. The range is mirrored as well:
  // 10 to 30 becomes -30 to -10.
  if (dntype_LabelFlipSide(arc.chordAzimuth) != 0) {
    d = -d;
    turn = 180;
    for (int &code : codes)
      if (code != kNotShown)
        code = -code;
    std::swap(lo, hi);
    lo = -lo;
    hi = -hi;
  }
  const RecordLook look = LookOf(*t);
  const double h = look.h, s = lab_seg_LineSpacing(), g = lab_seg_TextGap(plot.scale);
  const double R = arc.radius, delta = arc.delta;
  double azA = 0, dist = 0;
  GEO_Inverse(&c.x, &c.y, &a.x, &a.y, &azA, &dist);
  const double cw = h * look.ratio;
  int lines1 = 0;
  // Subtracted from the width of a character followed by a blank further down, which leaves that
  // character's advance.
  const double blank = font_StrWidth(" ", look.font, 0, h, &lines1) * look.ratio;
  double markP = 0;
  bool haveMarkP = false;
  const int arcCode = codes[0];
  for (int L = lo; L <= hi; L += 10) {
    const int sigma = L < 0 ? -1 : 1;
    std::string line;
    int first = kNotShown;
    // Collects the line's values by rising units digit, joined by one blank. Negative lines count
    // away from zero, as NormaliseCodes numbers them.
    for (int step = 0; step < 10; ++step) {
      const int want = L + sigma * step;
      for (int i = 0; i < 8; ++i)
        if (codes[i] == want) {
          if (first == kNotShown)
            first = want;
          if (!texts[i].empty())
            line += (line.empty() ? "" : " ") + texts[i];
        }
    }
    if (first == kNotShown || line.empty())
      continue;
    const int n = first >= 10 || first <= -10 ? first / 10 : first;
    const double P = d * (sigma * g + (n - sigma) * (s + 1) * h + sigma * h / 2);
    const double rt = R - P;
    // A line that would reach or pass the centre has no circle to run on and is left out.
    if (rt <= 0)
      continue;
    const bool hasArcLength = arcCode != kNotShown && arcCode / 10 * 10 == L;
    // The marks belong to the line with the arc length. Until that one is drawn, each drawn line
    // takes its place, so without an arc length the last drawn line counts.
    if (!haveMarkP)
      markP = P;
    if (hasArcLength) {
      markP = P;
      haveMarkP = true;
    }
    // The length of one degree on the text's circle, used to turn widths into angles: 1.719 for rt
    // = 98.5.
    const double k = rt * kPi / 180.0;
    const double w = Width(line, look);
    // the place is measured from a along the arc, whichever way the line reads
    const double m = azA + (arc.direction >= 0 ? 1 : -1) * ArcPlace(*st) / 100.0 * delta;
    // Steps back half the line's width from its middle, against the reading direction, and then a
    // third of a character forward.
    double dir = m - d * (w / k) / 2 + d * (cw / 3) / k;
    bool firstChar = true;
    for (char ch : line) {
      const char one[2] = {ch, '\0'};
      const char pair[3] = {ch, ' ', '\0'};
      double x = c.x, y = c.y;
      Move(&x, &y, dir, rt);
      // Sets each character at right angles to its radius: straight above the centre the azimuth
      // is 0 and so is the angle.
      const double angle = -dir + turn;
      lab_seg_EmitText(one, look.layer, TextPen(pen, penMode), look.font, 0, 1, x, y, t->z, h,
                       look.ratio, look.slant, angle);
      // The record stores the place and angle of the line's first character; a later line
      // overwrites them.
      if (firstChar) {
        WritePoint(record, pen, x, y, &angle);
        t = TextOf(record);
        firstChar = false;
      }
      dir += d * (font_StrWidth(pair, look.font, 0, h, &lines1) * look.ratio - blank) / k;
    }
  }
  if (markEnds && pen != -1) {
    const double rm = R - markP;
    const double inside = kCrow * std::fabs(markP);
    const double sweepLen = rm * delta * kPi / 180.0;
    // Both marks must fit on the arc. For R = 100, markP = 1.5 and a delta of 30 degrees, the arc
    // at 98.5 is 51.57 long and the marks take 7.24.
    if (rm > 0 && 2 * inside < sweepLen) {
      const MarkLook mk = MarkLookOf(record, leader, pen, penMode, plot);
      // Taken from the arc again because d may have been reversed for readability, while the marks
      // must run towards the real ends.
      const int ad = arc.direction >= 0 ? 1 : -1;
      double azB = 0;
      GEO_Inverse(&c.x, &c.y, &b.x, &b.y, &azB, &dist);
      const double step = inside / rm * 180.0 / kPi;
      double sx = c.x, sy = c.y;
      // Steps back from b along the arc; adding ad * 90 then gives the tangent towards b. The mark
      // at a mirrors this with the signs reversed.
      const double dirB = azB - ad * step;
      Move(&sx, &sy, dirB, rm);
      lab_seg_DrawLeader(record, plot, sx, sy, b.x, b.y, mk.gap, dirB + ad * 90, 4, mk.pen,
                         mk.linetype, 1);
      sx = c.x;
      sy = c.y;
      const double dirA = azA + ad * step;
      Move(&sx, &sy, dirA, rm);
      lab_seg_DrawLeader(record, plot, sx, sy, a.x, a.y, mk.gap, dirA - ad * 90, 4, mk.pen,
                         mk.linetype, 1);
    }
  }
  *drawString = 0;
  return markEnds ? 0 : 1;
}
