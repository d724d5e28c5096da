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

TextBody *TextOf(int32_t r) {
  RecordBody *b = rec_GetBody(r);
  return b && b->Type() == TEXT ? static_cast<TextBody *>(b) : nullptr;
}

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

// The frame's working state: the box frame (p along the text from the top-left corner, q
// downwards), pens and sizes.
struct Frame {
  const LabelPlotArgs *plot = nullptr;
  int32_t record = 0;
  int view = 0;
  double tlx = 0, tly = 0; // top-left corner
  double down = 0, right = 0, left = 0;
  double W = 0, H = 0, h = 0, fh = 0, g = 0, s = 0;
  int side = 0;
  int framePen = 0, frameLinetype = 0;
  bool failed = false;

  GEO_Point At(double p, double q) const {
    double x = 0, y = 0, x2 = 0, y2 = 0;
    plot_ViewTraverse(view, tlx, tly, right, p, &x, &y);
    plot_ViewTraverse(view, x, y, down, q, &x2, &y2);
    return {x2, y2};
  }
  // The box coordinates of a world point.
  void Local(double x, double y, double *p, double *q) const {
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
    if (frameLinetype == 0) {
      int layer = 0;
      rec_GetLayer(record, &layer);
      lab_seg_EmitLine(layer, -pen, 0, a.x, a.y, b.x, b.y);
      return;
    }
    Outline({{a.x, a.y}, {b.x, b.y}}, pen);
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
  double a = std::atan2(tq - cq, tp - cp) * kDegPerRad;
  if (step > 0)
    a = std::round((a - offset) / step) * step + offset;
  a *= kRadPerDeg;
  return f.At(cp + r * std::cos(a), cq + r * std::sin(a));
}

} // namespace

int lab_seg_PlotTextFrame(TextFrameCall &call, const LabelPlotArgs &plot) {
  TextBody *t = TextOf(call.record);
  if (!t || !call.string)
    return 0;
  // 1. The insertion point against the clip area.
  {
    double x = call.x, y = call.y, z = t->z;
    plot_TransformPoint(plot.transformKind, plot.output, &x, &y, &z);
    if (plot.clipKind != 0 && plot_PointOutsideClip(plot.clipKind, &x, &y)) {
      call.drawText = 0;
      return 0;
    }
  }
  int codes[4] = {};
  int32_t ref1 = 0, ref2 = 0;
  double values[3] = {};
  dntype_GetTextLeader(call.record, &codes[0], &codes[1], &codes[2], &codes[3], &ref1, &ref2,
                       &values[0], &values[1], &values[2]);
  const int leaderKind = codes[0], kind = codes[1], leaderLinetype = codes[2];
  const ProjectMainBlock *m = dn_db_Main();
  if (!m)
    return 0;
  const DraftGroup &dg = m->groups.draft;
  // 2. Pens.
  int leaderPen = call.pen, headingPen = call.pen, barPen = call.pen, framePen = call.pen;
  if (call.penMode == 1 && call.pen != 65535) {
    leaderPen = lab_seg_DraftPen(0, call.record, plot, call.pen);
    headingPen = dg.pens[1] ? lab_seg_DraftPen(1, call.record, plot, call.pen) : leaderPen;
    barPen = dg.pens[2] ? lab_seg_DraftPen(2, call.record, plot, call.pen) : leaderPen;
    framePen = dg.pens[3] ? lab_seg_DraftPen(3, call.record, plot, call.pen) : leaderPen;
  }
  // 3, 4. Sizes and the expanded text.
  const double leaderSize = lab_seg_PlottedLength(values[2], plot.scale);
  const std::size_t length = std::strlen(call.string);
  char *scratch = lab_seg_SizeScratch(length);
  plotbuff_ExpandTextCodes(1, 0, call.string, scratch, static_cast<int>(length + 81),
                           plot.transformKind);
  const std::string text = scratch;
  const int font = textword::Font(t->word);
  text_SelectFont(font);
  Frame f;
  f.plot = &plot;
  f.record = call.record;
  f.view = plot.view;
  f.h = t->height;
  const double ratio = t->widthRatio != 0 ? t->widthRatio : 1.0;
  const double h = f.h;
  f.s = lab_seg_LineSpacing();
  f.g = lab_seg_TextGap(plot.scale);
  const double gapFactor = dg.gapFactor;
  f.fh = gapFactor * h;
  const bool heading = kind == 2 || kind == 15;
  const double hh = kind == 2 ? h * (1 + dg.headingPercent / 100.0) : h;
  int n = 0;
  // 5. Width.
  double W = font_StrWidth(text.c_str(), font, 0, h, &n) * std::fabs(ratio);
  if (n < 1)
    n = 1;
  const std::vector<std::string> lines = SplitLines(text);
  if (heading) {
    int one = 0;
    W = std::max(W, font_StrWidth(lines[0].c_str(), font, 0, hh, &one) * std::fabs(ratio));
  }
  const double slantSin = std::sin(std::fabs(call.slant) * kRadPerDeg);
  W += 2 * 0.65 * h * slantSin;
  f.W = W;
  // 6. Directions.
  double angle = t->angle;
  const int angleMode = textword::Kind(t->word);
  if (angleMode == 2 || angleMode == 3)
    angle += plotbuff_GetRotation();
  f.down = 180 - angle;
  f.left = f.down + 90;
  f.right = f.down - 90;
  // 7. Height of the box.
  const double s = f.s, g = f.g, fh = f.fh;
  if (heading)
    f.H = n == 1 ? g + hh : ((n - 1) + (n - 2) * s) * h + 2 * g + hh;
  else
    f.H = ((n - 1) * s + n) * h;
  const double H = f.H;
  // 8. The text box vectors.
  {
    const double a = angle * kRadPerDeg;
    t->heightVec[0] = static_cast<float>(-std::sin(a) * H);
    t->heightVec[1] = static_cast<float>(std::cos(a) * H);
    t->widthVec[0] = static_cast<float>(std::cos(a) * W);
    t->widthVec[1] = static_cast<float>(std::sin(a) * W);
  }
  // 9. The top-left corner.
  {
    double back = call.hJust == 1 ? W / 2 : call.hJust == 2 ? W : 0.65 * h * slantSin;
    double x = 0, y = 0;
    plot_ViewTraverse(f.view, call.x, call.y, f.left, back, &x, &y);
    double up = 0;
    if (call.vJust == 0)
      up = H;
    else if (call.vJust == 1)
      up = heading ? g + hh : H / 2;
    plot_ViewTraverse(f.view, x, y, f.down + 180, up, &f.tlx, &f.tly);
  }
  // 10. A heading kept readable is turned about its box.
  if (angleMode == 3 && heading) {
    const LabelTableSettings *lt = table_Settings();
    double v = angle + (lt ? lt->draftAngle : 10.0);
    GEO_ThreesixtyAngle(&v);
    if (v > 180) {
      double x = 0, y = 0;
      plot_ViewTraverse(f.view, f.tlx, f.tly, f.right, W, &x, &y);
      plot_ViewTraverse(f.view, x, y, f.down, H, &f.tlx, &f.tly);
      f.down += 180;
      f.left += 180;
      f.right += 180;
      angle += 180;
    }
  }
  // 11. Leader side and the reference corner.
  double tp = 0, tq = 0;
  f.Local(values[0], values[1], &tp, &tq);
  f.side = tp < W / 2 - 1e-9 ? 1 : tp > W / 2 + 1e-9 ? -1 : 0;
  const int side = f.side;
  const double sgnRatio = ratio < 0 ? -1 : 1;
  const double refP = (side < 0 ? W : 0) - side * fh * sgnRatio;
  const double nearP = side < 0 ? W + fh : -fh, farP = side < 0 ? -fh : W + fh;
  f.framePen = framePen;
  f.frameLinetype = codes[3];
  GEO_Point A = f.At(refP, h / 2);
  const double cp = W / 2, cq = H / 2;
  const double Hp = H + 2 * fh;
  auto reversedIf = [&](std::vector<GEO_Point> pts) {
    if (side > 0)
      std::reverse(pts.begin(), pts.end());
    return pts;
  };
  int layer = t->h.layer;
  auto drawText = [&](const std::string &line, double p, double q, int hj, int vj, double height) {
    const GEO_Point at = f.At(p, q);
    lab_seg_EmitText(line.c_str(), layer, call.penMode == 1 ? -call.pen : call.pen, font, hj, vj,
                     at.x, at.y, t->z, height, ratio, call.slant, angle);
  };

  // 12. The frame.
  if (kind >= 100 && kind <= 109) {
    double d = (m->groups.draft.detailHeight[settings_CurrentIndex()]) * plot.scale;
    if (kind <= 102) {
      char name[] = "DetailHeight";
      double value = 0;
      if (projvar_GetDbl(name, &value) == var::kDouble)
        d = value * plot.scale;
    }
    // the symbol is centred on the insertion point: the box frame is moved there
    f.tlx = call.x;
    f.tly = call.y;
    f.Local(values[0], values[1], &tp, &tq);
    std::vector<GEO_Point> outline;
    double radius = d / 2, step = 90, offset = 0, divide = d / 2;
    const int shape = kind >= 105 ? (kind == 105   ? 100
                                     : kind == 106 ? 101
                                     : kind == 107 ? 102
                                                   : 108)
                                  : kind;
    switch (shape) {
    case 100:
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
    f.Outline(Vertices(outline), framePen);
    const bool split = kind >= 105;
    if (split)
      f.Straight(f.At(-divide, 0), f.At(divide, 0), framePen);
    // the attachment point
    double apothem = radius;
    if (shape == 100)
      apothem = d / 2;
    else if (shape == 102 || shape == 103)
      apothem = d / 2;
    else if (shape == 104)
      apothem = d / 3;
    else if (shape == 108)
      apothem = radius * std::cos(45 * kRadPerDeg);
    if (leaderKind == 1 && shape == 101)
      A = Towards(f, 0, 0, tp, tq, radius, 0, 0);
    else if (leaderKind == 1)
      A = Towards(f, 0, 0, tp, tq, apothem, step, offset);
    else
      A = f.At(side < 0 ? (shape == 101 ? radius : apothem) : -(shape == 101 ? radius : apothem),
               0);
    // the text
    const double pitch = h * (1 + s);
    if (!split) {
      for (std::size_t k = 0; k < lines.size(); ++k)
        drawText(lines[k], 0, static_cast<double>(k) * pitch, 1, 1, h);
    } else {
      drawText(lines[0], 0, -g, 1, 0, h);
      for (std::size_t k = 1; k < lines.size(); ++k)
        drawText(lines[k], 0, g + static_cast<double>(k - 1) * pitch, 1, 2, h);
    }
    call.drawText = 0;
  } else {
    switch (kind) {
    case 1: {
      const GEO_Point a = f.At(refP, -fh), b = f.At(refP, H + fh);
      f.Straight(a, b, barPen);
      A = f.At(refP, H / 2);
      break;
    }
    case 2:
    case 15: {
      const double q = g + hh;
      const double startP = side < 0 ? W + fh : -fh, endP = side < 0 ? -fh : W + fh;
      f.Straight(f.At(startP, q), f.At(endP, q), headingPen);
      A = f.At(startP, q);
      const int hj = textword::HJust(t->word);
      const double at = hj == 1 ? W / 2 : hj == 2 ? W : 0;
      if (lines.size() == 1) {
        drawText(lines[0], W / 2, q - g, 1, 0, hh);
      } else {
        drawText(lines[0], at, q - g - hh, hj, 2, hh);
        std::string rest = text.substr(lines[0].size() + 1);
        std::vector<std::string> others = SplitLines(rest);
        for (std::size_t k = 0; k < others.size(); ++k)
          drawText(others[k], at, q + g + static_cast<double>(k) * h * (1 + s), hj, 2, h);
      }
      call.drawText = 0;
      break;
    }
    case 3:
    case 4: {
      std::vector<GEO_Point> pts = {f.At(nearP, cq), f.At(nearP, H + fh), f.At(farP, H + fh),
                                    f.At(farP, -fh), f.At(nearP, -fh),    f.At(nearP, cq)};
      std::vector<TempVertex> v = Vertices(pts);
      if (kind == 4)
        for (int k = 1; k <= 4; ++k) {
          v[static_cast<std::size_t>(k)].curveKind = CP_ARC;
          v[static_cast<std::size_t>(k)].param = fh;
        }
      if (side > 0)
        std::reverse(v.begin(), v.end());
      f.Outline(v, framePen);
      A = pts[0];
      break;
    }
    case 5: {
      const double e = Hp / 2 * std::tan(30 * kRadPerDeg);
      const double nearEnd = side < 0 ? W : 0, farEnd = side < 0 ? 0 : W;
      const double dir = side < 0 ? 1 : -1;
      std::vector<GEO_Point> pts = {f.At(nearEnd, -fh),         f.At(nearEnd + dir * e, cq),
                                    f.At(nearEnd, H + fh),      f.At(farEnd, H + fh),
                                    f.At(farEnd - dir * e, cq), f.At(farEnd, -fh),
                                    f.At(nearEnd, -fh)};
      A = pts[1];
      f.Outline(Vertices(reversedIf(pts)), framePen);
      break;
    }
    case 6: {
      const double r = Hp / 2;
      std::vector<GEO_Point> pts;
      int chords = 10;
      if (const ProjectSettings *ps = settings_Get())
        chords = ps->display.arcChords > 0 ? ps->display.arcChords : 10;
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
      const double b = 0.75 * Hp, a = Hp > 0 ? b * W / Hp : 0;
      std::vector<GEO_Point> pts;
      for (double deg = 0; deg < 360;) {
        pts.push_back(
            f.At(cp + a * std::cos(deg * kRadPerDeg), cq + b * std::sin(deg * kRadPerDeg)));
        const double from = std::fmod(deg, 180.0);
        deg += (from < 10 || from >= 170) ? 1 : 5;
      }
      pts.push_back(pts.front());
      if (leaderKind == 1) {
        const double t0 = std::atan2((tq - cq) / (b > 0 ? b : 1), (tp - cp) / (a > 0 ? a : 1));
        A = f.At(cp + a * std::cos(t0), cq + b * std::sin(t0));
      } else {
        A = f.At(side < 0 ? cp + a : cp - a, cq);
      }
      f.Outline(Vertices(pts), framePen);
      break;
    }
    case 8: {
      std::vector<GEO_Point> pts = {f.At(cp - W, cq), f.At(cp, cq - Hp), f.At(cp + W, cq),
                                    f.At(cp, cq + Hp), f.At(cp - W, cq)};
      if (leaderKind == 1) {
        const double ep = tp < cp ? cp - W / 2 : cp + W / 2,
                     eq = tq < cq ? cq - Hp / 2 : cq + Hp / 2;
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
      const double spread = (H + 3 * fh) / t60;
      const double apex = kind == 9 ? -fh - (W / 2 + fh) * t60 : H + fh + (W / 2 + fh) * t60;
      const double base = kind == 9 ? H + 2 * fh : -2 * fh;
      std::vector<GEO_Point> pts = {f.At(-fh - spread, base), f.At(cp, apex),
                                    f.At(W + fh + spread, base), f.At(-fh - spread, base)};
      A = side < 0 ? pts[2] : pts[0];
      f.Outline(Vertices(reversedIf(pts)), framePen);
      break;
    }
    case 11: {
      const double r = std::hypot(W / 2 + fh, H / 2 + fh);
      const double start = std::atan2(-(H / 2 + fh), -(W / 2 + fh)) * kDegPerRad;
      f.Outline(Vertices(Polygon(f, cp, cq, r, 40, start)), framePen);
      A = leaderKind == 1 ? Towards(f, cp, cq, tp, tq, r, 0, 0)
                          : f.At(side < 0 ? cp + r : cp - r, cq);
      break;
    }
    case 12: {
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
      A = f.At(refP, h / 2);
      break;
    }
  }
  // 13. Leaders.
  if (leaderPen != -1 && leaderKind != 0) {
    int32_t a1 = 0, a2 = 0, a3 = 0;
    if (leaderKind == 4 && dntype_GetTextPts(call.record, &a1, &a2, &a3)) {
      for (int32_t p : {a1, a2}) {
        double x = 0, y = 0, z = 0;
        dntype_PtGetXyz(p, &x, &y, &z);
        lab_seg_DrawLeader(call.record, plot, A.x, A.y, x, y, leaderSize, f.left, 3, leaderPen,
                           leaderLinetype, side);
      }
    } else {
      lab_seg_DrawLeader(call.record, plot, A.x, A.y, values[0], values[1], leaderSize, f.left,
                         leaderKind, leaderPen, leaderLinetype, side);
    }
  }
  return f.failed ? -1 : 0;
}
