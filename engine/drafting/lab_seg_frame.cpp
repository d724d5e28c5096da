// Text frames: the shape a text's leader slot draws around or beside the text (bars,
// headings, boxes, ellipses, polygons, brackets and detail symbols) and the leaders from it.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/file/dn_db.h"
#include "core/records/dntype_text.h"
#include "core/file/mainblock.h"
#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/records/rec_body.h"
#include "core/runtime/settings.h"
#include "core/records/var.h"
#include "core/records/fonts.h"
#include "drafting/text.h"
#include "drafting/lab_seg.h"
#include "drafting/plotbuff.h"
#include "drafting/plotter.h"
#include "core/records/views.h"
#include "edit/polyrec.h"
#include "fenlow.h"

using namespace corvex;
using namespace corvex::seglab;

namespace {

constexpr double kDegPerRad = 57.29577951308232;
constexpr double kRadPerDeg = 0.017453292519943295;

// Gives null both for a record without a body and for a body of another type, so callers need to
// test one pointer.
TextBody *TextOf(int32_t r) {
  RecordBody *b = rec_GetBody(r);
  return b && b->Type() == TEXT ? static_cast<TextBody *>(b) : nullptr;
}

// The result holds at least one entry: an empty string gives one empty line and "a\n\nb" gives
// "a", "" and "b". The drawing code relies on this when it reads lines[0] without a test.
std::vector<std::string> SplitLines(const std::string &s) {
  std::vector<std::string> out;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = s.find('\n', from);
    out.push_back(s.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos)
      return out;
    from = at + 1;
  }
}

// The frame's working state: the call, the text and its leader, the box frame (p along the
// text from the top-left corner, q downwards), pens and sizes.
struct Frame {
  TextFrameCall *call = nullptr;
  const LabelPlotArgs *plot = nullptr;
  // Borrowed from the record, not owned. StoreTextBox writes the box vectors back through it.
  TextBody *t = nullptr;
  const ProjectMainBlock *m = nullptr;
  int32_t record = 0;
  int view = 0;
  // the leader: its kind, the frame kind, linetypes, target and size
  int leaderKind = 0, kind = 0, leaderLinetype = 0;
  double targetX = 0, targetY = 0, leaderSize = 0;
  // A pen of -1 suppresses its part: Outline, Straight and DrawLeaders return without drawing.
  int leaderPen = 0, headingPen = 0, barPen = 0, framePen = 0, frameLinetype = 0;
  // the expanded text
  std::string text;
  std::vector<std::string> lines;
  int font = 0;
  int n = 0; // its lines
  double ratio = 1, slantSin = 0, angle = 0;
  int angleMode = 0;
  bool heading = false;
  double hh = 0;           // the heading line's height
  double tlx = 0, tly = 0; // top-left corner
  // Azimuths along which At walks, counted clockwise, unlike the text angle. At text angle 0 down
  // is 180, right 90 and left 270.
  double down = 0, right = 0, left = 0;
  double W = 0, H = 0, h = 0, fh = 0, g = 0, s = 0;
  // the target in box coordinates, the side of the leader and the frame's reference places
  double tp = 0, tq = 0;
  // 1 when the target is in the left half of the box, -1 in the right half, 0 on the middle line.
  // Tests of the form side < 0 treat 0 like the left side.
  int side = 0;
  double refP = 0, nearP = 0, farP = 0, cp = 0, cq = 0, Hp = 0;
  int layer = 0;
  GEO_Point A{}; // where the leader leaves the frame
  // Sticky: after one outline fails, Outline and Straight draw nothing more and the entry function
  // returns -1.
  bool failed = false;

  // Converts box coordinates to world by walking p to the right and then q downwards from the
  // top-left corner; negative values lead left and above. It reads tlx, tly, right and down at the
  // moment of the call, so a step that changes them moves all later points.
  GEO_Point At(double p, double q) const {
    double x = 0, y = 0, x2 = 0, y2 = 0;
    plot_ViewTraverse(view, tlx, tly, right, p, &x, &y);
    plot_ViewTraverse(view, x, y, down, q, &x2, &y2);
    return {x2, y2};
  }
  // The box coordinates of a world point.
  void Local(double x, double y, double *p, double *q) const {
    // The reverse of At: the azimuth and distance from the corner are projected on the right and
    // down directions. A point straight to the right has az equal to right, giving p = d and q =
    // 0.
    double az = 0, d = 0;
    plot_ViewInverse(view, tlx, tly, x, y, &az, &d);
    *p = d * std::cos((az - right) * kRadPerDeg);
    *q = d * std::cos((az - down) * kRadPerDeg);
  }
  void Outline(const std::vector<TempVertex> &points, int pen) {
    if (failed || pen == -1)
      return;
    if (lab_seg_DrawTempPline(record, *plot, points, pen, frameLinetype) != 0)
      failed = true;
  }
  void Straight(const GEO_Point &a, const GEO_Point &b, int pen) {
    if (failed || pen == -1)
      return;
    // Linetype 0 goes out as a plain line with the pen negated; other linetypes need the temporary
    // polyline, which applies frameLinetype.
    if (frameLinetype == 0) {
      int recordLayer = 0;
      rec_GetLayer(record, &recordLayer);
      lab_seg_EmitLine(recordLayer, -pen, 0, a.x, a.y, b.x, b.y);
      return;
    }
    Outline({{a.x, a.y}, {b.x, b.y}}, pen);
  }
  // Outline points drawn from the side of the leader.
  std::vector<GEO_Point> FromLeaderSide(std::vector<GEO_Point> pts) const {
    // Works on a copy, so an attachment point picked by index from the caller's own list stays
    // valid after the call.
    if (side > 0)
      std::reverse(pts.begin(), pts.end());
    return pts;
  }
  void DrawText(const std::string &line, double p, double q, int hj, int vj, double height) const {
    const GEO_Point at = At(p, q);
    lab_seg_EmitText(line.c_str(), layer, call->penMode == 1 ? -call->pen : call->pen, font, hj, vj,
                     at.x, at.y, t->z, height, ratio, call->slant, angle);
  }
};

std::vector<TempVertex> Vertices(const std::vector<GEO_Point> &points) {
  std::vector<TempVertex> v;
  v.reserve(points.size());
  for (const GEO_Point &p : points)
    v.push_back({p.x, p.y});
  return v;
}

// A regular polygon about a centre in box coordinates: radius r, `count` vertices from the
// direction `start` (degrees from the text direction, turning downwards), closed.
std::vector<GEO_Point> Polygon(const Frame &f, double cp, double cq, double r, int count,
                               double start) {
  // The loop runs to k == count, so the first vertex is repeated to close the ring. Four vertices
  // from 45 degrees give 45, 135, 225, 315 and 405.
  std::vector<GEO_Point> pts;
  for (int k = 0; k <= count; ++k) {
    const double a = (start + 360.0 * k / count) * kRadPerDeg;
    pts.push_back(f.At(cp + r * std::cos(a), cq + r * std::sin(a)));
  }
  return pts;
}

// The point at distance r from the centre towards the target, the direction snapped to
// `offset` plus whole steps of `step` degrees (0: no snapping).
GEO_Point Towards(const Frame &f, double cp, double cq, double tp, double tq, double r, double step,
                  double offset) {
  // With step 60 and offset 30, a direction of 50 degrees snaps to 30 and one of 70 snaps to 90. A
  // target exactly on the centre gives direction 0 before snapping.
  double a = std::atan2(tq - cq, tp - cp) * kDegPerRad;
  if (step > 0)
    a = std::round((a - offset) / step) * step + offset;
  a *= kRadPerDeg;
  return f.At(cp + r * std::cos(a), cq + r * std::sin(a));
}

// 1. The insertion point against the clip area: true when it lies outside.
bool OutsideClip(const TextFrameCall &call, const LabelPlotArgs &plot, const TextBody &t) {
  // The transform and the clip test get pointers, so they work on local copies and the call keeps
  // its own coordinates. A clipKind of 0 means that no point counts as outside.
  double x = call.x, y = call.y, z = t.z;
  plot_TransformPoint(plot.transformKind, plot.output, &x, &y, &z);
  return plot.clipKind != 0 && plot_PointOutsideClip(plot.clipKind, &x, &y);
}

// 2. Pens: the drafting pens by role, each the leader's where its pen is 0.
void ChoosePens(Frame &f) {
  const TextFrameCall &call = *f.call;
  // The call's pen serves all roles unless penMode is 1 and the pen is not 65535; the drafting
  // pens are looked up only then.
  f.leaderPen = f.headingPen = f.barPen = f.framePen = call.pen;
  if (call.penMode == 1 && call.pen != 65535) {
    const DraftGroup &dg = f.m->groups.draft;
    f.leaderPen = lab_seg_DraftPen(0, call.record, *f.plot, call.pen);
    // A role without its own drafting pen takes the leader pen already resolved above. That one in
    // turn falls back to the record's colour inside lab_seg_DraftPen.
    f.headingPen = dg.pens[1] ? lab_seg_DraftPen(1, call.record, *f.plot, call.pen) : f.leaderPen;
    f.barPen = dg.pens[2] ? lab_seg_DraftPen(2, call.record, *f.plot, call.pen) : f.leaderPen;
    f.framePen = dg.pens[3] ? lab_seg_DraftPen(3, call.record, *f.plot, call.pen) : f.leaderPen;
  }
}

// 3, 4. Sizes and the expanded text.
void ExpandText(Frame &f, double leaderValue) {
  const LabelPlotArgs &plot = *f.plot;
  const DraftGroup &dg = f.m->groups.draft;
  f.leaderSize = lab_seg_PlottedLength(leaderValue, plot.scale);
  const std::size_t length = std::strlen(f.call->string);
  // The buffer is sized from the unexpanded length, and the expansion is told it may use length +
  // 81. The result is copied to f.text, so the frame does not depend on the scratch buffer
  // afterwards.
  char *scratch = lab_seg_SizeScratch(length);
  plotbuff_ExpandTextCodes(1, 0, f.call->string, scratch, static_cast<int>(length + 81),
                           plot.transformKind);
  f.text = scratch;
  f.font = textword::Font(f.t->word);
  text_SelectFont(f.font);
  f.h = f.t->height;
  // A stored ratio of 0 stands for 1. A negative ratio is kept: widths use its absolute value,
  // while ChooseLeaderSide uses its sign.
  f.ratio = f.t->widthRatio != 0 ? f.t->widthRatio : 1.0;
  f.s = lab_seg_LineSpacing();
  f.g = lab_seg_TextGap(plot.scale);
  f.fh = dg.gapFactor * f.h;
  f.heading = f.kind == 2 || f.kind == 15;
  // Only kind 2 enlarges its first line: with headingPercent 25 and h = 2, hh is 2.5. Kind 15
  // keeps the normal height.
  f.hh = f.kind == 2 ? f.h * (1 + dg.headingPercent / 100.0) : f.h;
}

// 5. Width: the widest line (a heading's first line at its own height) and the slant.
void MeasureWidth(Frame &f) {
  // The same call measures the width and counts the lines into f.n, which SetBoxHeight needs; a
  // count below 1 is raised to 1.
  double W = font_StrWidth(f.text.c_str(), f.font, 0, f.h, &f.n) * std::fabs(f.ratio);
  if (f.n < 1)
    f.n = 1;
  f.lines = SplitLines(f.text);
  // The first line may be drawn higher than the rest and so be wider than the first measurement
  // says; it is measured again at hh.
  if (f.heading) {
    int one = 0;
    W = std::max(W, font_StrWidth(f.lines[0].c_str(), f.font, 0, f.hh, &one) * std::fabs(f.ratio));
  }
  f.slantSin = std::sin(std::fabs(f.call->slant) * kRadPerDeg);
  // Slanted letters lean out of their box, so 0.65 * h * sin(slant) is added at each end.
  // PlaceTopLeft steps back by one such share for left-justified text.
  W += 2 * 0.65 * f.h * f.slantSin;
  f.W = W;
}

// 6. Directions.
void SetDirections(Frame &f) {
  f.angle = f.t->angle;
  f.angleMode = textword::Kind(f.t->word);
  if (f.angleMode == 2 || f.angleMode == 3)
    f.angle += plotbuff_GetRotation();
  // Turns the counter-clockwise text angle into azimuths: an angle of 30 gives down 150, left 240
  // and right 60.
  f.down = 180 - f.angle;
  f.left = f.down + 90;
  f.right = f.down - 90;
}

// 7. Height of the box.
void SetBoxHeight(Frame &f) {
  const double h = f.h, s = f.s, g = f.g, hh = f.hh;
  const int n = f.n;
  // A heading stacks the first line, a gap, the rule, a gap, and then n - 1 lines with n - 2
  // spaces. With n = 3, h = 2, hh = 2.5, g = 0.5 and s = 0.5 that is 5 + 1 + 2.5 = 8.5; a plain
  // text of the same size is 8 high.
  if (f.heading)
    f.H = n == 1 ? g + hh : ((n - 1) + (n - 2) * s) * h + 2 * g + hh;
  else
    f.H = ((n - 1) * s + n) * h;
}

// 8. The text box vectors.
void StoreTextBox(Frame &f) {
  const double a = f.angle * kRadPerDeg;
  // The vectors follow the angle as set by SetDirections, before TurnReadableHeading may add 180.
  // At angle 0 they are (0, H) and (W, 0), at 90 they are (-H, 0) and (0, W).
  f.t->heightVec[0] = static_cast<float>(-std::sin(a) * f.H);
  f.t->heightVec[1] = static_cast<float>(std::cos(a) * f.H);
  f.t->widthVec[0] = static_cast<float>(std::cos(a) * f.W);
  f.t->widthVec[1] = static_cast<float>(std::sin(a) * f.W);
}

// 9. The top-left corner.
void PlaceTopLeft(Frame &f) {
  const TextFrameCall &call = *f.call;
  // The distance from the insertion point to the left edge: half the width when centred, the full
  // width when right-justified, otherwise the slant allowance.
  const double back = call.hJust == 1 ? f.W / 2 : call.hJust == 2 ? f.W : 0.65 * f.h * f.slantSin;
  double x = 0, y = 0;
  plot_ViewTraverse(f.view, call.x, call.y, f.left, back, &x, &y);
  double up = 0;
  // The distance from the insertion point up to the top edge; other vJust values leave it 0, so
  // the point lies on the top edge. For a heading with vJust 1 it is g + hh, which puts the
  // insertion point on the rule drawn by DrawHeading.
  if (call.vJust == 0)
    up = f.H;
  else if (call.vJust == 1)
    up = f.heading ? f.g + f.hh : f.H / 2;
  plot_ViewTraverse(f.view, x, y, f.down + 180, up, &f.tlx, &f.tly);
}

// 10. A heading kept readable is turned about its box.
void TurnReadableHeading(Frame &f) {
  if (f.angleMode != 3 || !f.heading)
    return;
  const LabelTableSettings *lt = table_Settings();
  // The margin, 10 degrees without settings, shifts the turning limit. An angle of 165 gives 175
  // and stays, 185 gives 195 and is turned, and 355 wraps round to 5 and stays.
  double v = f.angle + (lt ? lt->draftAngle : 10.0);
  GEO_ThreesixtyAngle(&v);
  if (v <= 180)
    return;
  double x = 0, y = 0;
  // The old bottom-right corner becomes the new top-left one, so the box covers the same ground.
  // Both walks need the old directions and therefore come before the additions of 180.
  plot_ViewTraverse(f.view, f.tlx, f.tly, f.right, f.W, &x, &y);
  plot_ViewTraverse(f.view, x, y, f.down, f.H, &f.tlx, &f.tly);
  f.down += 180;
  f.left += 180;
  f.right += 180;
  f.angle += 180;
}

// 11. Leader side and the reference corner.
void ChooseLeaderSide(Frame &f) {
  const double W = f.W, H = f.H, fh = f.fh;
  // Local depends on the final corner and directions, so this step must follow
  // TurnReadableHeading.
  f.Local(f.targetX, f.targetY, &f.tp, &f.tq);
  f.side = f.tp < W / 2 - 1e-9 ? 1 : f.tp > W / 2 + 1e-9 ? -1 : 0;
  const int side = f.side;
  const double sgnRatio = f.ratio < 0 ? -1 : 1;
  // One frame gap outside the edge on the leader's side; a target on the middle line gives 0, the
  // bare left edge. A negative ratio flips the gap to the inside.
  f.refP = (side < 0 ? W : 0) - side * fh * sgnRatio;
  f.nearP = side < 0 ? W + fh : -fh;
  f.farP = side < 0 ? -fh : W + fh;
  // A starting value at half a text height below the top, which the shape drawn next replaces with
  // its own attachment point.
  f.A = f.At(f.refP, f.h / 2);
  f.cp = W / 2;
  f.cq = H / 2;
  f.Hp = H + 2 * fh;
  f.layer = f.t->h.layer;
}

// 12, kinds 100 to 109. A detail symbol centred on the insertion point, the text inside it.
void DrawDetailSymbol(Frame &f) {
  const LabelPlotArgs &plot = *f.plot;
  const int kind = f.kind;
  double d = (f.m->groups.draft.detailHeight[settings_CurrentIndex()]) * plot.scale;
  // For kinds 100 to 102 the project variable replaces the setting, provided it holds a double;
  // higher kinds keep the setting. Either value is multiplied by the plot scale.
  if (kind <= 102) {
    char name[] = "DetailHeight";
    double value = 0;
    if (projvar_GetDbl(name, &value) == var::kDouble)
      d = value * plot.scale;
  }
  // the symbol is centred on the insertion point: the box frame is moved there
  f.tlx = f.call->x;
  f.tly = f.call->y;
  // With the origin now at the symbol's centre, the target has to be measured again. f.side is not
  // recomputed and keeps the choice made from the text box.
  f.Local(f.targetX, f.targetY, &f.tp, &f.tq);
  std::vector<GEO_Point> outline;
  double radius = d / 2, step = 90, offset = 0, divide = d / 2;
  // Kinds from 105 up are the divided symbols: 105 to 107 reuse the outlines of 100 to 102, while
  // 108 and 109 share the square standing on its corner.
  const int shape = kind >= 105 ? (kind == 105   ? 100
                                   : kind == 106 ? 101
                                   : kind == 107 ? 102
                                                 : 108)
                                : kind;
  switch (shape) {
  case 100:
    // d is the distance between opposite sides. For d = 10 the radius is 5.774, and the vertices
    // at 0 and 180 degrees let the dividing line run from corner to corner.
    radius = d / std::sqrt(3.0);
    outline = Polygon(f, 0, 0, radius, 6, 0);
    step = 60;
    offset = 30;
    divide = radius;
    break;
  case 101:
    outline = Polygon(f, 0, 0, radius, 40, 0);
    step = 0;
    break;
  case 102: {
    // Here too d is measured between opposite sides: d = 10 gives a side of 4.142 and a radius of
    // 5.412. Starting at 22.5 degrees makes the left and right sides upright, so the dividing line
    // ends at d / 2.
    const double sideLen = d / (std::sqrt(2.0) + 1);
    radius = sideLen / (2 * std::sin(22.5 * kRadPerDeg));
    outline = Polygon(f, 0, 0, radius, 8, 22.5);
    step = 45;
    divide = d / 2;
    break;
  }
  case 103:
    radius = d / std::sqrt(2.0);
    outline = Polygon(f, 0, 0, radius, 4, 45);
    break;
  case 104:
    // The radius of 2d/3 and the side distance of d/3 add up to a triangle of height d. Its first
    // vertex is at -90 degrees, which is upwards because q grows downwards.
    radius = 2 * d / 3;
    outline = Polygon(f, 0, 0, radius, 3, -90);
    step = 120;
    offset = 90; // the middles of its sides
    break;
  default: // 108, 109
    radius = d / std::sqrt(2.0);
    outline = Polygon(f, 0, 0, radius, 4, 0);
    offset = 45;
    divide = radius;
    break;
  }
  f.Outline(Vertices(outline), f.framePen);
  const bool split = kind >= 105;
  if (split)
    f.Straight(f.At(-divide, 0), f.At(divide, 0), f.framePen);
  // the attachment point
  double apothem = radius;
  // The distance from the centre to the middle of a side, where a snapped leader must end to touch
  // the outline; the radius would overshoot. The circle keeps its radius.
  if (shape == 100)
    apothem = d / 2;
  else if (shape == 102 || shape == 103)
    apothem = d / 2;
  else if (shape == 104)
    apothem = d / 3;
  else if (shape == 108)
    apothem = radius * std::cos(45 * kRadPerDeg);
  // Leader kind 1 aims at the target, freely on a circle and snapped to the middle of a side on
  // the other shapes. Other leader kinds leave at the left or right, level with the centre.
  if (f.leaderKind == 1 && shape == 101)
    f.A = Towards(f, 0, 0, f.tp, f.tq, radius, 0, 0);
  else if (f.leaderKind == 1)
    f.A = Towards(f, 0, 0, f.tp, f.tq, apothem, step, offset);
  else
    f.A = f.At(f.side < 0 ? (shape == 101 ? radius : apothem) : -(shape == 101 ? radius : apothem),
               0);
  // the text
  const double h = f.h, pitch = h * (1 + f.s);
  const std::vector<std::string> &lines = f.lines;
  // The first line is centred on the insertion point and the others follow below it: with h = 2
  // and s = 0.5 they lie at q = 0, 3 and 6.
  if (!split) {
    for (std::size_t k = 0; k < lines.size(); ++k)
      f.DrawText(lines[k], 0, static_cast<double>(k) * pitch, 1, 1, h);
  } else {
    // The first line stands one gap above the dividing line, justified by its bottom; the rest
    // hang from one gap below it, justified by their top.
    f.DrawText(lines[0], 0, -f.g, 1, 0, h);
    for (std::size_t k = 1; k < lines.size(); ++k)
      f.DrawText(lines[k], 0, f.g + static_cast<double>(k - 1) * pitch, 1, 2, h);
  }
  // The lines have been emitted here, so the caller is told not to draw the string as well.
  f.call->drawText = 0;
}

// 12, kinds 2 and 15. A heading: the rule under the first line, the text drawn about it.
void DrawHeading(Frame &f) {
  const double W = f.W, h = f.h, g = f.g, hh = f.hh, fh = f.fh;
  const double q = g + hh;
  const double startP = f.side < 0 ? W + fh : -fh, endP = f.side < 0 ? -fh : W + fh;
  // The rule extends past the text by fh at both ends and starts on the leader's side, so the
  // leader continues from its first point.
  f.Straight(f.At(startP, q), f.At(endP, q), f.headingPen);
  f.A = f.At(startP, q);
  const int hj = textword::HJust(f.t->word);
  const double at = hj == 1 ? W / 2 : hj == 2 ? W : 0;
  const std::vector<std::string> &lines = f.lines;
  if (lines.size() == 1) {
    f.DrawText(lines[0], W / 2, q - g, 1, 0, hh);
  } else {
    f.DrawText(lines[0], at, q - g - hh, hj, 2, hh);
    // The first line is followed by a newline whenever there is more than one line, so skipping
    // one character past it stays inside the string.
    std::string rest = f.text.substr(lines[0].size() + 1);
    std::vector<std::string> others = SplitLines(rest);
    for (std::size_t k = 0; k < others.size(); ++k)
      f.DrawText(others[k], at, q + g + static_cast<double>(k) * h * (1 + f.s), hj, 2, h);
  }
  f.call->drawText = 0;
}

// 12, the other kinds. The bar, box, ellipse, polygon or bracket about the text box.
void DrawFrameShape(Frame &f) {
  const double W = f.W, H = f.H, fh = f.fh, Hp = f.Hp, cp = f.cp, cq = f.cq;
  const double nearP = f.nearP, farP = f.farP, tp = f.tp, tq = f.tq;
  const int side = f.side, kind = f.kind, leaderKind = f.leaderKind, framePen = f.framePen;
  GEO_Point &A = f.A;
  switch (kind) {
  case 1: {
    const GEO_Point a = f.At(f.refP, -fh), b = f.At(f.refP, H + fh);
    f.Straight(a, b, f.barPen);
    A = f.At(f.refP, H / 2);
    break;
  }
  case 2:
  case 15:
    DrawHeading(f);
    break;
  case 3:
  case 4: {
    // The ring starts and ends in the middle of the near side, where the leader attaches, so the
    // four corners are entries 1 to 4.
    std::vector<GEO_Point> pts = {f.At(nearP, cq), f.At(nearP, H + fh), f.At(farP, H + fh),
                                  f.At(farP, -fh), f.At(nearP, -fh),    f.At(nearP, cq)};
    std::vector<TempVertex> v = Vertices(pts);
    if (kind == 4)
      for (int k = 1; k <= 4; ++k) {
        v[static_cast<std::size_t>(k)].curveKind = CP_ARC;
        v[static_cast<std::size_t>(k)].param = fh;
      }
    // Reversing maps entries 1 to 4 onto themselves, so the arcs set for kind 4 stay on the
    // corners.
    if (side > 0)
      std::reverse(v.begin(), v.end());
    f.Outline(v, framePen);
    A = pts[0];
    break;
  }
  case 5: {
    // How far the pointed ends stick out: Hp = 6 gives 1.732. dir leads outwards at the near end,
    // so pts[1] is the tip facing the leader.
    const double e = Hp / 2 * std::tan(30 * kRadPerDeg);
    const double nearEnd = side < 0 ? W : 0, farEnd = side < 0 ? 0 : W;
    const double dir = side < 0 ? 1 : -1;
    std::vector<GEO_Point> pts = {f.At(nearEnd, -fh),         f.At(nearEnd + dir * e, cq),
                                  f.At(nearEnd, H + fh),      f.At(farEnd, H + fh),
                                  f.At(farEnd - dir * e, cq), f.At(farEnd, -fh),
                                  f.At(nearEnd, -fh)};
    A = pts[1];
    f.Outline(Vertices(f.FromLeaderSide(pts)), framePen);
    break;
  }
  case 6: {
    const double r = Hp / 2;
    std::vector<GEO_Point> pts;
    int chords = 10;
    if (const ProjectSettings *ps = settings_Get())
      chords = ps->display.arcChords > 0 ? ps->display.arcChords : 10;
    // Each end is a half circle of twice the set number of chords. With 10 that is 20 steps of 9
    // degrees; the loops skip the first and last because the straight edges supply those points.
    const int steps = 2 * chords;
    pts.push_back(f.At(0, -fh));
    pts.push_back(f.At(W, -fh));
    for (int k = 1; k < steps; ++k) {
      const double a = (-90 + 180.0 * k / steps) * kRadPerDeg;
      pts.push_back(f.At(W + r * std::cos(a), cq + r * std::sin(a)));
    }
    pts.push_back(f.At(W, H + fh));
    pts.push_back(f.At(0, H + fh));
    for (int k = 1; k < steps; ++k) {
      const double a = (90 + 180.0 * k / steps) * kRadPerDeg;
      pts.push_back(f.At(r * std::cos(a), cq + r * std::sin(a)));
    }
    pts.push_back(f.At(0, -fh));
    A = f.At(side < 0 ? W + r : -r, cq);
    f.Outline(Vertices(pts), framePen);
    break;
  }
  case 7: {
    // The half axes come to 0.75 W and 0.75 Hp. A corner of the W by Hp box then gives 0.444 +
    // 0.444 = 0.889, which is below 1, so the box lies inside the ellipse.
    const double b = 0.75 * Hp, a = Hp > 0 ? b * W / Hp : 0;
    std::vector<GEO_Point> pts;
    for (double deg = 0; deg < 360;) {
      pts.push_back(f.At(cp + a * std::cos(deg * kRadPerDeg), cq + b * std::sin(deg * kRadPerDeg)));
      // Steps are 1 degree within 10 degrees of the two ends, where the curve bends most on a wide
      // ellipse, and 5 degrees elsewhere.
      const double from = std::fmod(deg, 180.0);
      deg += (from < 10 || from >= 170) ? 1 : 5;
    }
    pts.push_back(pts.front());
    if (leaderKind == 1) {
      // Dividing by the half axes gives the ellipse parameter, not the plain direction; it places
      // A exactly on the line from the centre to the target. The substitutes of 1 avoid a division
      // by zero for a flat box.
      const double t0 = std::atan2((tq - cq) / (b > 0 ? b : 1), (tp - cp) / (a > 0 ? a : 1));
      A = f.At(cp + a * std::cos(t0), cq + b * std::sin(t0));
    } else {
      A = f.At(side < 0 ? cp + a : cp - a, cq);
    }
    f.Outline(Vertices(pts), framePen);
    break;
  }
  case 8: {
    // The half diagonals are W and Hp, so the corners of the W by Hp box touch the middles of the
    // sides. Leader kind 1 attaches at the middle of the side facing the target.
    std::vector<GEO_Point> pts = {f.At(cp - W, cq), f.At(cp, cq - Hp), f.At(cp + W, cq),
                                  f.At(cp, cq + Hp), f.At(cp - W, cq)};
    if (leaderKind == 1) {
      const double ep = tp < cp ? cp - W / 2 : cp + W / 2, eq = tq < cq ? cq - Hp / 2 : cq + Hp / 2;
      A = f.At(ep, eq);
    } else {
      A = f.At(side < 0 ? cp + W : cp - W, cq);
    }
    f.Outline(Vertices(pts), framePen);
    break;
  }
  case 9:
  case 10: {
    const double t60 = std::tan(60 * kRadPerDeg);
    // The sides slope at 60 degrees and pass through the upper corners of the gap-widened box for
    // kind 9, the lower ones for kind 10. The base lies H + 3 * fh from that level, which fixes
    // how far it spreads.
    const double spread = (H + 3 * fh) / t60;
    const double apex = kind == 9 ? -fh - (W / 2 + fh) * t60 : H + fh + (W / 2 + fh) * t60;
    const double base = kind == 9 ? H + 2 * fh : -2 * fh;
    std::vector<GEO_Point> pts = {f.At(-fh - spread, base), f.At(cp, apex),
                                  f.At(W + fh + spread, base), f.At(-fh - spread, base)};
    A = side < 0 ? pts[2] : pts[0];
    f.Outline(Vertices(f.FromLeaderSide(pts)), framePen);
    break;
  }
  case 11: {
    // The circle passes through the corners of the box widened by fh: W = 6, H = 2 and fh = 1 give
    // a radius of 4.472. Its 40 chords start at the top-left corner.
    const double r = std::hypot(W / 2 + fh, H / 2 + fh);
    const double start = std::atan2(-(H / 2 + fh), -(W / 2 + fh)) * kDegPerRad;
    f.Outline(Vertices(Polygon(f, cp, cq, r, 40, start)), framePen);
    A = leaderKind == 1 ? Towards(f, cp, cq, tp, tq, r, 0, 0)
                        : f.At(side < 0 ? cp + r : cp - r, cq);
    break;
  }
  case 12: {
    // The octagon takes in a square of side X, whose corners touch the slanting sides. X = 10
    // gives a side of 5.858 and an apothem of 7.071, equal to half the square's diagonal.
    const double X = std::max(W, Hp);
    const double sideLen = X / (1 + std::sqrt(2.0) / 2);
    const double r = sideLen / (2 * std::sin(22.5 * kRadPerDeg));
    const double apothem = r * std::cos(22.5 * kRadPerDeg);
    f.Outline(Vertices(Polygon(f, cp, cq, r, 8, 22.5)), framePen);
    A = leaderKind == 1 ? Towards(f, cp, cq, tp, tq, apothem, 45, 0)
                        : f.At(side < 0 ? cp + apothem : cp - apothem, cq);
    break;
  }
  case 13: {
    // The L-shaped frame follows the target: its horizontal leg lies below the text when the
    // target is level with the middle or lower, otherwise above. The leader leaves from the
    // corner.
    const bool bottom = tq >= cq;
    const double edgeQ = bottom ? H + fh : -fh, otherQ = bottom ? -fh : H + fh;
    std::vector<GEO_Point> pts = {f.At(nearP, otherQ), f.At(nearP, edgeQ), f.At(farP, edgeQ)};
    A = pts[1];
    f.Outline(Vertices(pts), framePen);
    break;
  }
  case 14: {
    std::vector<GEO_Point> pts = {f.At(farP, -fh), f.At(nearP, -fh), f.At(nearP, H + fh),
                                  f.At(farP, H + fh)};
    A = f.At(nearP, cq);
    f.Outline(Vertices(pts), framePen);
    break;
  }
  default: // 0 and unknown kinds
    A = f.At(f.refP, f.h / 2);
    break;
  }
}

// 13. Leaders: to the target, or (kind 4) curved to both anchor points of the text.
void DrawLeaders(const Frame &f) {
  if (f.leaderPen == -1 || f.leaderKind == 0)
    return;
  const LabelPlotArgs &plot = *f.plot;
  int32_t a1 = 0, a2 = 0, a3 = 0;
  // Kind 4 draws two leaders of kind 3, one to each of the first two anchor points. When the text
  // gives no points, a single leader to the stored target is drawn instead.
  if (f.leaderKind == 4 && dntype_GetTextPts(f.record, &a1, &a2, &a3)) {
    for (int32_t p : {a1, a2}) {
      double x = 0, y = 0, z = 0;
      dntype_PtGetXyz(p, &x, &y, &z);
      lab_seg_DrawLeader(f.record, plot, f.A.x, f.A.y, x, y, f.leaderSize, f.left, 3, f.leaderPen,
                         f.leaderLinetype, f.side);
    }
  } else {
    lab_seg_DrawLeader(f.record, plot, f.A.x, f.A.y, f.targetX, f.targetY, f.leaderSize, f.left,
                       f.leaderKind, f.leaderPen, f.leaderLinetype, f.side);
  }
}

} // namespace

// Returns -1 when an outline could not be drawn and 0 otherwise, also when nothing was drawn.
// Whether the caller still has to draw the text is reported separately in call.drawText.
int lab_seg_PlotTextFrame(TextFrameCall &call, const LabelPlotArgs &plot) {
  TextBody *t = TextOf(call.record);
  if (!t || !call.string)
    return 0;
  if (OutsideClip(call, plot, *t)) {
    call.drawText = 0;
    return 0;
  }
  int codes[4] = {};
  int32_t ref1 = 0, ref2 = 0;
  double values[3] = {};
  dntype_GetTextLeader(call.record, &codes[0], &codes[1], &codes[2], &codes[3], &ref1, &ref2,
                       &values[0], &values[1], &values[2]);
  Frame f;
  f.m = dn_db_Main();
  if (!f.m)
    return 0;
  f.call = &call;
  f.plot = &plot;
  f.t = t;
  f.record = call.record;
  f.view = plot.view;
  f.leaderKind = codes[0];
  f.kind = codes[1];
  f.leaderLinetype = codes[2];
  f.frameLinetype = codes[3];
  f.targetX = values[0];
  f.targetY = values[1];
  // The order of the passes matters, since each reads fields filled by earlier ones: sizes feed
  // the width and line count, these feed the height, and the corner needs both with the
  // directions.
  ChoosePens(f);
  ExpandText(f, values[2]);
  MeasureWidth(f);
  SetDirections(f);
  SetBoxHeight(f);
  StoreTextBox(f);
  PlaceTopLeft(f);
  TurnReadableHeading(f);
  ChooseLeaderSide(f);
  if (f.kind >= 100 && f.kind <= 109)
    DrawDetailSymbol(f);
  else
    DrawFrameShape(f);
  // Comes last because the leaders start at f.A, which is settled by the shape drawn above.
  DrawLeaders(f);
  return f.failed ? -1 : 0;
}
