// Drafting labels of profiles and grids: value labels, the labels of a vertical alignment
// with its curve data blocks, plan and profile grid texts and the profile elevation box.
#include "drafting/label_draft.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/file/dn_db.h"
#include "core/records/dntype_text.h"
#include "core/runtime/host.h"
#include "core/records/layer.h"
#include "core/records/ltype.h"
#include "core/file/mainblock.h"
#include "core/records/plines.h"
#include "core/records/rec.h"
#include "core/records/rec_body.h"
#include "core/runtime/settings.h"
#include "core/records/style.h"
#include "core/records/fonts.h"
#include "drafting/text.h"
#include "drafting/label_records.h"
#include "drafting/label_settings.h"
#include "core/records/views.h"
#include "core/runtime/fmt.h"
#include "edit/polyrec.h"
#include "core/runtime/modules.h"

using namespace corvex;
using namespace corvex::lbl;

namespace {

// Serves both as the distance below which two points coincide and as the limit under which a text
// height, curve length or interval counts as zero.
constexpr double kTol = 0.0001;
constexpr double kPi = 3.14159265358979323846;
constexpr int VIEW_PROFILE = 1;

struct ViewLook {
  double exaggeration = 1, scale = 1;
  bool ownScale = false;
};

// Replaces unusable values by 1, so callers can divide by the exaggeration and the scale. The
// scale is kept even when flags[1] is off; callers that want it just for views with their own
// scale must test ownScale.
ViewLook ViewOf(int view) {
  int flags[4];
  ViewLook v;
  view_GetProps(view, flags, &v.exaggeration, &v.scale);
  if (!flags[1] || v.exaggeration <= 0)
    v.exaggeration = 1;
  if (v.scale <= 0)
    v.scale = 1;
  v.ownScale = flags[1] != 0;
  return v;
}

// k = 1 gives the view's name, k = 2 and up its axis labels from index 0. The mask keeps the index
// within 0 to 7, and names that fill all 8 bytes need no terminator.
std::string ViewName(int view, int k) {
  const ViewTable *t = view_Table();
  if (!t)
    return {};
  const char *n = k == 1 ? t->views[view & 7].name : t->views[view & 7].axisLabels[k - 2];
  return std::string(n, strnlen(n, 8));
}

std::string ProfileAbbrev(int k) { return Main() ? Field8(Main()->groups.abbrev.profile[k]) : ""; }
// Indexes into the profile abbreviations; the order must stay that of the default list in
// label_defaults.cpp.
enum { kPVC, kPVI, kPVT, kPVRC, kPVCC, kELEV, kLOW, kHI, kLC, kMO };

double LabelGap(int view) {
  const ProjectMainBlock *m = Main();
  return m ? m->groups.draft.textGap[Unit()] * ViewOf(view).exaggeration : 0;
}
// Distance between text lines in text heights: a line spacing of 0.5 gives 1.6. Callers multiply
// it by the height.
double Pitch() {
  const ProjectMainBlock *m = Main();
  return (m ? m->groups.draft.lineSpacing[Unit()] : 0) + 1.1;
}

double Width(const std::string &s, const TextLook &look) {
  int lines = 0;
  text_SelectFont(look.font);
  return font_StrWidth(s.c_str(), look.font, 0, look.height, &lines) * look.widthRatio;
}


// Trims zeros just behind a decimal point: "120.5000" becomes "120.5" and "100.0000" becomes
// "100", while "100" without a point keeps its zeros.
std::string StripZeros(std::string s) {
  if (s.find('.') == std::string::npos)
    return s;
  while (!s.empty() && s.back() == '0')
    s.pop_back();
  if (!s.empty() && s.back() == '.')
    s.pop_back();
  return s;
}

std::string StationText(double station) {
  char out[64];
  fmt_Station(station, out);
  return out;
}

// The first four control points' extents.
bool FrameExtents(int32_t frame, double *x0, double *y0, double *x1, double *y1,
                  std::vector<GEO_Point> *corners = nullptr) {
  // Control points count from 1. With fewer than four the outputs stay untouched; a frame with no
  // width or height also returns false, but after the outputs have been written.
  const int n = dntype_PlineCpCount(frame);
  if (n < 4)
    return false;
  *x0 = *y0 = 1e300;
  *x1 = *y1 = -1e300;
  for (int i = 1; i <= 4; ++i) {
    double x = 0, y = 0;
    dntype_PlineGetCp(frame, i, &x, &y);
    *x0 = std::min(*x0, x);
    *x1 = std::max(*x1, x);
    *y0 = std::min(*y0, y);
    *y1 = std::max(*y1, y);
    if (corners)
      corners->push_back({x, y});
  }
  return *x1 - *x0 > kTol && *y1 - *y0 > kTol;
}

// Callers of ProfilePvis rely on this check, since that function casts the body to PlineBody
// without testing it.
bool IsPline(int32_t r) {
  RecordBody *b = rec_GetBody(r);
  return b && b->Type() == PLINE && !(rec_GetFlags(r) & flag::kDeleted);
}

// ---- Profile control points

struct Pvi {
  // One profile control point with its curve. L is the horizontal length of a parabola but the
  // radius of a CP_ARC. The grades are rise over run, not percent, and A is g2 - g1: negative on a
  // crest, positive in a sag.
  int kind = 0;
  double x = 0, y = 0, L = 0;
  double g1 = 0, g2 = 0, A = 0;
  GEO_Point pvc{}, pvt{};
};

// Collects the points up to the first code of another kind, then works out grades and curve ends
// in a second pass, because each point needs both neighbours. Entry i is control point i + 1,
// which label_VerticalCurveLines relies on.
std::vector<Pvi> ProfilePvis(int32_t profile) {
  std::vector<Pvi> out;
  auto *pl = static_cast<PlineBody *>(rec_GetBody(profile));
  const int n = static_cast<int>(pl->cps.size());
  for (int i = 0; i < n; ++i) {
    // `codes` holds two entries for each control point, and the first is its kind.
    const int kind = pl->codes[static_cast<std::size_t>(i) * 2];
    if (kind != CP_PT && kind != CP_VCURVE && kind != CP_ARC)
      break;
    Pvi p;
    p.kind = kind;
    p.x = pl->cps[static_cast<std::size_t>(i)].x;
    p.y = pl->cps[static_cast<std::size_t>(i)].y;
    p.L = kind == CP_PT ? 0 : pl->cps[static_cast<std::size_t>(i)].param;
    out.push_back(p);
  }
  const int m = static_cast<int>(out.size());
  // A vertical step between two points would divide by zero, so the run is held at 1e-9 and the
  // grade becomes very large instead.
  auto grade = [](const Pvi &a, const Pvi &b) {
    double run = b.x - a.x;
    if (std::fabs(run) < 1e-9)
      run = 1e-9;
    return (b.y - a.y) / run;
  };
  for (int i = 0; i < m; ++i) {
    Pvi &p = out[static_cast<std::size_t>(i)];
    // The first and last points lack a tangent on one side and so cannot carry a curve. With L at
    // 0 their pvc and pvt fall on the point itself.
    if (p.L < kTol || i == 0 || i == m - 1)
      p.L = 0;
    p.g1 = i > 0 ? grade(out[static_cast<std::size_t>(i - 1)], p) : 0;
    p.g2 = i + 1 < m ? grade(p, out[static_cast<std::size_t>(i + 1)]) : 0;
    p.A = p.g2 - p.g1;
    // Keeps later divisions by A finite where the grade does not change.
    if (std::fabs(p.A) < 1e-9)
      p.A = 1e9;
    // The tangent length is T = R tan(half the angle between the tangents). For R = 100, g1 = 0
    // and g2 = 0.1, T is about 4.99, so the curve starts 4.99 before the PVI and ends about 4.96
    // after it, 0.50 higher.
    if (p.kind == CP_ARC && p.L > 0) {
      // the arc of radius L between the tangents
      const double t1 = std::atan(p.g1), t2 = std::atan(p.g2);
      const double T = p.L * std::tan(std::fabs(t2 - t1) / 2);
      p.pvc = {p.x - T * std::cos(t1), p.y - T * std::sin(t1)};
      p.pvt = {p.x + T * std::cos(t2), p.y + T * std::sin(t2)};
    } else {
      // Half the length lies on each side of the PVI. With the PVI at (500, 100), L = 200, g1 =
      // 0.02 and g2 = -0.03, the PVC is (400, 98) and the PVT (600, 97).
      p.pvc = {p.x - p.L / 2, p.y - p.g1 * p.L / 2};
      p.pvt = {p.x + p.L / 2, p.y + p.g2 * p.L / 2};
    }
  }
  return out;
}

// The limits may come in either order, and stations on them count as inside.
bool InRange(double s, double from, double to) {
  return s >= std::min(from, to) - kTol && s <= std::max(from, to) + kTol;
}

// Checks that the profile's Wendrel can be built and stationed.
bool ProfileWendrel(int32_t profile, int32_t *error, int line) {
  // The Wendrels are built only as a test and thrown away. The first build must give at least two
  // points, or the error is 1; the second, on a freshly initialized Wendrel, sets error 157. Both
  // are deleted on every way out, and `line` is the caller's line for the report.
  Wendrel w;
  WDRL_InitializeWendrel(&w);
  int32_t e = 0;
  polyrec_WendrelFromRec(profile, &w, &e);
  if (e != 0 || w.count < 2) {
    WDRL_DeleteWendrel(&w);
    *error = 1;
    Report(*error, line);
    return false;
  }
  WDRL_DeleteWendrel(&w);
  WDRL_InitializeWendrel(&w);
  polyrec_WendrelOfRec(profile, &w, &e);
  WDRL_DeleteWendrel(&w);
  if (e != 0) {
    *error = 157;
    Report(*error, line);
    return false;
  }
  return true;
}

} // namespace

// ---- Item lists

int label_CurveItemCode(const char *list, std::size_t *pos) {
  // Takes the next item and moves `pos` past it, so repeated calls walk the list. Spaces and
  // commas both separate, and empty items are skipped. The end of the list gives -1, while an
  // unknown item gives LBL_ITEM_NONE.
  std::size_t p = *pos;
  while (list[p] == ' ' || list[p] == ',')
    ++p;
  if (!list[p]) {
    *pos = p;
    return -1;
  }
  char item[5] = {};
  std::size_t n = 0;
  while (list[p] && list[p] != ',' && list[p] != ' ') {
    // Four letters are enough to tell the codes apart. The rest of a longer item is still read
    // over, so that it is not taken for the next one.
    if (n < 4)
      item[n++] = static_cast<char>(std::toupper(static_cast<unsigned char>(list[p])));
    ++p;
  }
  *pos = p;
  static const struct {
    const char *name;
    int code;
  } kCodes[] = {{"SI", LBL_ITEM_SI},   {"S", LBL_ITEM_S},   {"PVC", LBL_ITEM_PVC},
                {"PVI", LBL_ITEM_PVI}, {"PVT", LBL_ITEM_PVT}, {"K", LBL_ITEM_K},
                {"MO", LBL_ITEM_MO},   {"LC", LBL_ITEM_LC}, {"D", LBL_ITEM_D},
                {"PA", LBL_ITEM_PA}};
  // An item matches the first code it begins with; a shorter item matches nothing else.
  for (const auto &c : kCodes)
    if (std::strncmp(item, c.name, std::strlen(c.name)) == 0 &&
        (std::strlen(item) == std::strlen(c.name) || std::strlen(c.name) >= 2))
      return c.code;
  // One-letter codes match in the first round only when they are the whole item. Here they match
  // as a beginning too: "DESIGN" is cut to "DESI" and gives LBL_ITEM_D.
  for (const auto &c : kCodes)
    if (std::strncmp(item, c.name, std::strlen(c.name)) == 0)
      return c.code;
  return LBL_ITEM_NONE;
}

std::string label_StationTickText(double station, int keepPlus) {
  std::string s = StationText(station);
  // Decimals go only when they are all zeros: "12+00.00" becomes "12+00", but "12+50.25" stays
  // whole.
  const std::size_t point = s.find('.');
  if (point != std::string::npos &&
      s.find_first_not_of('0', point + 1) == std::string::npos)
    s.erase(point);
  if (!keepPlus) {
    // Without keepPlus, "12+00" shrinks to "12", while "12+50" keeps its plus part.
    const std::size_t plus = s.find('+');
    if (plus != std::string::npos &&
        s.find_first_not_of("0.", plus + 1) == std::string::npos)
      s.erase(plus);
  }
  return s;
}

// ---- Value labels

int32_t label_ValueLabel(int textStyle, int pointLayer, double station, double elevation,
                         const char *stationPrefix, const char *stationSuffix, int stationSwitch,
                         int sideSwitch, const char *elevationPrefix,
                         const char *elevationSuffix, int elevationSwitch, int labelLayer,
                         int sideLetter, int direction, double *leaderLength, int val, int hal,
                         int32_t *error) {
  *error = 0;
  if (leaderLength)
    *leaderLength = 0;
  // This stays the current view after the return. A text style without a height then gives -1 with
  // no error set.
  view_SetCurrent(VIEW_PROFILE);
  const TextLook look = Look(textStyle, VIEW_PROFILE);
  if (look.height < kTol)
    return -1;
  const std::string sp = stationPrefix ? stationPrefix : "";
  const std::string ss = stationSuffix ? stationSuffix : "";
  const std::string ep = elevationPrefix ? elevationPrefix : "";
  const std::string es = elevationSuffix ? elevationSuffix : "";

  // ps and pe are the values to print, turned into the coordinates of the point layer. `station`
  // and y remain the place where the label is drawn.
  double ps = station, pe = elevation;
  layer_World2Xy(pointLayer, VIEW_PROFILE, &ps, &pe);
  double y = elevation;
  // With both alignments given, the printed station comes from the length along the horizontal
  // one. The offset found there moves both the printed elevation and the drawn label; a negative
  // val or hal skips this.
  if (val >= 0 && hal >= 0) {
    int zone = 1;
    double s = ps;
    modules_HalLengthToStation(hal, ps, &s, &zone);
    ps = s;
    const double offset = modules_ValOffsetAtStation(val, hal, s, zone);
    pe += offset;
    y += offset;
  }
  std::string line1, line2;
  if (stationSwitch)
    line1 = sp.empty() ? StationText(ps) + ss : sp + " " + StationText(ps) + ss;
  else
    line1 = sp + ss;
  // With its switch off a line shows just prefix and suffix. With it on, the prefix "ELEV" puts
  // "ELEV = " before the number, and an empty prefix drops the equals sign as well.
  if (elevationSwitch)
    line2 = ep.empty() ? Fixed(Dec(kDecElevation), pe) + es
                       : ep + " = " + Fixed(Dec(kDecElevation), pe) + es;
  else
    line2 = ep + es;

  const ViewLook v = ViewOf(VIEW_PROFILE);
  const double chars = static_cast<double>(std::max(line1.size(), line2.size()));
  // The leader is as long as the longer line plus two characters: 14 characters at width ratio 1,
  // height 0.1 and scale 1 give 1.6.
  const double L = (chars + 2) * look.widthRatio * look.height / v.scale;
  if (leaderLength)
    *leaderLength = L;
  const int dir = direction < 0 ? -1 : 1;
  const double end = y + dir * L;
  const int32_t leader = Pline({{station, y}, {station, end}}, labelLayer, 0, error);
  if (*error)
    return -1;

  double g = LabelGap(VIEW_PROFILE);
  // Without sideSwitch the two lines change sides of the leader: the station line goes to station
  // - g.
  if (!sideSwitch)
    g = -g;
  const double angle = (sideLetter == 0 || sideLetter == 'L') ? -90.0 : 90.0;
  const double up = angle > 0 ? 1 : -1; // the text's base line runs up (90) or down (-90)
  // Texts run away from the point along the leader; each line lies on its own side.
  const int hj = up * dir > 0 ? 0 : 2;
  auto vjFor = [&](double offset) { return (offset > 0) == (up > 0) ? 2 : 0; };
  Text(line1, labelLayer, look, hj, vjFor(g), station + g, end, angle, error);
  if (*error)
    return -1;
  Text(line2, labelLayer, look, hj, vjFor(-g), station - g, end, angle, error);
  if (*error)
    return -1;
  return leader;
}

int label_ValueLabelOnProfile(int textStyle, int32_t profile, double station, int labelLayer,
                              int pointLayer, int sideSwitch, int direction,
                              int32_t *profileError, int val, int hal, int32_t *error) {
  *error = 0;
  // The given station is in the coordinates of the point layer, so it is converted before the
  // profile is looked up. label_ValueLabel converts it back for the printed text.
  const int view = ViewOfRecord(profile);
  double s = station, dummy = 0;
  layer_Xy2World(pointLayer, view, &s, &dummy);
  double elevation = 0, grade = 0;
  int status = 0;
  // Every GradeAt call in these functions has this reset right before it; keep the two together
  // when adding a lookup.
  polyrec_ResetGradeSpan();
  polyrec_GradeAt(profile, s, &elevation, &grade, &status);
  // Handed out before the failure return, so the caller can see why no label was made.
  if (profileError)
    *profileError = status;
  if (status != 0)
    return -1;
  // The profile is active only while the label is made. There must be no return between here and
  // active_Set(0).
  active_Set(profile);
  const ProjectMainBlock *m = Main();
  const int side = m ? m->groups.labels.block63[kVertSide] : 'R';
  const std::string name2 = ViewName(VIEW_PROFILE, 2);
  double leader = 0;
  const int32_t r = label_ValueLabel(textStyle, pointLayer, s, elevation, name2.c_str(), "", 1,
                                     sideSwitch, ProfileAbbrev(kELEV).c_str(), "", 1, labelLayer,
                                     side, direction, &leader, val, hal, error);
  active_Set(0);
  Report(*error, __LINE__);
  return r < 0 || *error ? -1 : 0;
}

// ---- Vertical alignments

int label_VerticalCurveLines(int32_t profile, int cp, std::vector<std::string> &labels,
                             std::vector<std::string> &values) {
  // Fills two lists of equal length, a label and its value at the same index. `cp` counts from 1
  // and must be a parabolic curve with a length; otherwise the result is -1 and both lists are
  // empty.
  labels.clear();
  values.clear();
  const ProjectMainBlock *m = Main();
  if (!m || !IsPline(profile))
    return -1;
  const LabelGroup &g = m->groups.labels;
  // Must be at least one byte longer than vert14, because GetText adds a terminator.
  char list[41];
  GetText(g.vert14, sizeof g.vert14, list);
  const std::vector<Pvi> pvis = ProfilePvis(profile);
  if (!list[0] || cp < 1 || cp > static_cast<int>(pvis.size()))
    return -1;
  const Pvi &p = pvis[static_cast<std::size_t>(cp - 1)];
  if (p.kind != CP_VCURVE || p.L < kTol)
    return -1;
  const std::string name2 = ViewName(VIEW_PROFILE, 2), elev = ProfileAbbrev(kELEV);
  const int ed = Dec(kDecElevation), dd = Dec(kDecDistance);
  auto twoLines = [&](const std::string &abbrev, double s, double z) {
    labels.push_back(abbrev + " " + name2);
    values.push_back(StationText(s));
    labels.push_back(abbrev + " " + elev);
    values.push_back(Fixed(ed, z));
  };
  const double A = p.A;
  std::size_t pos = 0;
  for (int code; (code = label_CurveItemCode(list, &pos)) >= 0;) {
    switch (code) {
    case LBL_ITEM_PVC:
      twoLines(ProfileAbbrev(kPVC), p.pvc.x, p.pvc.y);
      break;
    case LBL_ITEM_PVI:
      twoLines(ProfileAbbrev(kPVI), p.x, p.y);
      break;
    case LBL_ITEM_PVT:
      twoLines(ProfileAbbrev(kPVT), p.pvt.x, p.pvt.y);
      break;
    case LBL_ITEM_S:
      // A high or low point exists only where the grades have opposite signs. With the PVC at 400,
      // L = 200, g1 = 0.02, g2 = -0.03 and the PVI at elevation 100, A is -0.05, so the station is
      // 400 + 80 = 480 and the elevation 100 - 1.2 = 98.8, marked as high.
      if (p.g1 * p.g2 < 0)
        twoLines(ProfileAbbrev(p.g2 <= p.g1 ? kHI : kLOW), p.pvc.x - p.g1 * p.L / A,
                 p.y - (p.g1 * p.g1 / A + p.g1) * p.L / 2);
      break;
    case LBL_ITEM_K:
      labels.push_back("K");
      // Curve length per percent of grade change: L = 200 and A = -0.05 give 200 / 5 = 40.0.
      values.push_back(Fixed(1, p.L / (std::fabs(A) * 100)));
      break;
    case LBL_ITEM_LC:
      labels.push_back(ProfileAbbrev(kLC));
      values.push_back(Fixed(dd, p.L));
      break;
    case LBL_ITEM_MO:
      // half the distance between the chord's middle and the curve: A L / 8
      labels.push_back(ProfileAbbrev(kMO));
      values.push_back(Fixed(dd, std::fabs(A) * p.L / 8));
      break;
    case LBL_ITEM_D:
      labels.push_back("DESIGN SPEED");
      values.push_back(Fixed(1, g.vert3));
      break;
    case LBL_ITEM_SI:
    // Both items use the same calculation and differ only in passing d[1] or d[2]. No line is
    // added when the calculation reports no result.
    case LBL_ITEM_PA: {
      const double *d = m->groups.general.design[Unit()];
      double length = p.L, sight = 0;
      if (polyrec_SightDistance(0, p.g1, p.g2, d[0], code == LBL_ITEM_SI ? d[1] : d[2], d[3],
                                m->groups.general.designValue, &length, &sight)) {
        labels.push_back(code == LBL_ITEM_SI ? "SIGHT DISTANCE-STOP" : "SIGHT DISTANCE-PASS");
        values.push_back(Fixed(dd, sight));
      }
      break;
    }
    default:
      break;
    }
  }
  return 0;
}

int label_VerticalCurveData(int textStyle, int layer, int view, int32_t profile, int cp,
                            int32_t *error) {
  *error = 0;
  std::vector<std::string> labels, values;
  if (label_VerticalCurveLines(profile, cp, labels, values) != 0 || labels.empty())
    return -1;
  // The lines were built, so the main block exists and `cp` is valid; neither is tested again
  // here.
  const ProjectMainBlock *m = Main();
  TextLook look = Look(textStyle, view);
  if (look.height < kTol)
    look.height = 0.1;
  const ViewLook v = ViewOf(view);
  // The view scale counts only for views that have their own; for others, sizes are divided by 1.
  const double own = v.ownScale ? v.scale : 1;
  const Pvi p = ProfilePvis(profile)[static_cast<std::size_t>(cp - 1)];
  double width = 0;
  // The block is as wide as its widest line, measured with two spaces between label and value.
  for (std::size_t k = 0; k < labels.size(); ++k)
    width = std::max(width, Width(labels[k] + "  " + values[k], look));
  const double pitch = Pitch() * look.height / own;
  const double height = pitch * static_cast<double>(labels.size());
  double elevation = p.y, grade = 0;
  int status = 0;
  polyrec_ResetGradeSpan();
  polyrec_GradeAt(profile, p.x, &elevation, &grade, &status);
  // The block goes above the curve in a sag and below it on a crest. With elevation 100, offset 2
  // and height 6, a sag block runs from 108 down to 102 and a crest block from 98 to 92. An offset
  // of 0 places it downwards from the curve.
  double offset = dntype_ViewTextHeight(m->groups.labels.vert2, view) / own;
  if (p.A < 0)
    offset = -offset;
  const double top = elevation + offset + (offset > 0 ? height : 0);
  const double left = p.x - width / 2, right = p.x + width / 2;
  if (m->groups.labels.vert7) {
    // The frame is a tenth wider than the text and half a line pitch taller at both ends. The
    // first corner is repeated to close it.
    const double w = 1.1 * width / 2, t = top + pitch / 2, b = top - height - pitch / 2;
    Pline({{p.x - w, t}, {p.x + w, t}, {p.x + w, b}, {p.x - w, b}, {p.x - w, t}}, layer, 0,
          error);
    if (*error)
      return -1;
  }
  double y = top;
  // Labels are set against the left edge and values against the right, one pitch lower for each
  // line.
  for (std::size_t k = 0; k < labels.size() && *error == 0; ++k, y -= pitch) {
    Text(labels[k], layer, look, 0, 2, left, y, 0, error);
    if (*error == 0)
      Text(values[k], layer, look, 2, 2, right, y, 0, error);
  }
  return *error ? -1 : 0;
}

int label_VerticalAlignment(int stationStyle, int gradeStyle, int32_t profile, int labelLayer,
                            int pointLayer, double from, double to, int sideSwitch, int val,
                            int hal, int32_t *error) {
  *error = 0;
  if (!IsPline(profile))
    return -1;
  const int view = ViewOfRecord(profile);
  const TextLook stationLook = Look(stationStyle, view);
  const TextLook gradeLook = Look(gradeStyle, view);
  // A missing station height stops the whole job, but a missing grade height only leaves out the
  // grade texts and curve length lines.
  if (stationLook.height < kTol)
    return -1;
  if (!ProfileWendrel(profile, error, __LINE__))
    return -1;
  const ProjectMainBlock *m = Main();
  const LabelGroup &lg = m->groups.labels;
  const ViewLook v = ViewOf(view);
  const double g = LabelGap(view);
  const bool abbrev = lg.vert8 != 0;
  const std::string elevPrefix = abbrev ? ProfileAbbrev(kELEV) : "";
  const std::string name2 = ViewName(VIEW_PROFILE, 2);
  const int side = lg.block63[kVertSide];
  const double own = v.ownScale ? v.scale : 1;

  active_Set(profile);
  const std::vector<Pvi> pvis = ProfilePvis(profile);
  const int n = static_cast<int>(pvis.size());
  // Takes elevations without the alignment offset, since label_ValueLabel adds it; adding offsetAt
  // here as well would count it twice.
  auto label = [&](const std::string &prefix, double s, double z, int dir) {
    double leader = 0;
    label_ValueLabel(stationStyle, pointLayer, s, z, prefix.c_str(), "", 1, sideSwitch,
                     elevPrefix.c_str(), "", 1, labelLayer, side, dir, &leader, val, hal, error);
  };
  // For the parts drawn directly, such as the PVI tick and the grade texts. It is 0 unless both
  // alignments are given.
  auto offsetAt = [&](double s) {
    if (val < 0 || hal < 0)
      return 0.0;
    double st = s;
    int zone = 1;
    modules_HalLengthToStation(hal, s, &st, &zone);
    return modules_ValOffsetAtStation(val, hal, st, zone);
  };
  std::string shared; // the abbreviation of a PVC shared with the previous curve's PVT
  for (int i = 0; i < n && *error == 0; ++i) {
    const Pvi &p = pvis[static_cast<std::size_t>(i)];
    // The PVI label points down in a sag and up on a crest. The labels of the curve ends and of
    // the high or low point take the other direction, -dir.
    const int dir = p.A >= 0 ? -1 : 1;
    std::string pvcAbbrev = shared.empty() ? ProfileAbbrev(kPVC) : shared;
    shared.clear();
    std::string pvtAbbrev = ProfileAbbrev(kPVT);
    bool labelPvt = true;
    // Where the next curve starts at this one's end, the point gets one label. This curve leaves
    // out its PVT, and the next one labels its PVC with the abbreviation kept in `shared`.
    if (p.L >= kTol && i + 1 < n) {
      const Pvi &q = pvis[static_cast<std::size_t>(i + 1)];
      if (q.L >= kTol && std::fabs(q.pvc.x - p.pvt.x) < kTol &&
          std::fabs(q.pvc.y - p.pvt.y) < kTol) {
        // Curves bending the same way make a PVCC, opposite ones a PVRC: A = -0.05 followed by A =
        // 0.04 gives PVRC.
        shared = ProfileAbbrev((p.A > 0) == (q.A > 0) ? kPVCC : kPVRC);
        labelPvt = false;
      }
    }
    if (p.L >= kTol) {
      if (InRange(p.x, from, to)) {
        const double o = offsetAt(p.x);
        // Marks the PVI with a third of each tangent: from (500, 100) towards a PVC at (400, 98)
        // the line reaches (466.67, 99.33).
        Pline({{p.x + (p.pvc.x - p.x) / 3, p.y + (p.pvc.y - p.y) / 3 + o},
               {p.x, p.y + o},
               {p.x + (p.pvt.x - p.x) / 3, p.y + (p.pvt.y - p.y) / 3 + o}},
              labelLayer, 0, error);
        if (*error == 0)
          label(abbrev ? ProfileAbbrev(kPVI) : "", p.x, p.y, dir);
      }
      if (*error == 0 && InRange(p.pvc.x, from, to))
        label(abbrev ? pvcAbbrev : "", p.pvc.x, p.pvc.y, -dir);
      if (*error == 0 && labelPvt && InRange(p.pvt.x, from, to))
        label(abbrev ? pvtAbbrev : "", p.pvt.x, p.pvt.y, -dir);
      // The formula below holds for a parabola, so arcs are left out.
      if (*error == 0 && p.kind != CP_ARC && p.g1 * p.g2 < 0) {
        const double s = p.pvc.x - p.g1 * p.L / p.A;
        const double z = p.y - (p.g1 * p.g1 / p.A + p.g1) * p.L / 2;
        if (InRange(s, from, to))
          label(ProfileAbbrev(p.g2 <= p.g1 ? kHI : kLOW), s, z, -dir);
      }
      if (*error == 0 && InRange(p.x, from, to)) {
        if (lg.vert6 && p.kind == CP_VCURVE) {
          int32_t e = 0;
          // A data block without lines returns -1 but leaves e at 0, so the remaining points are
          // still labelled.
          label_VerticalCurveData(gradeStyle, labelLayer, view, profile, i + 1, &e);
          *error = e;
        }
        const double d = dntype_ViewTextHeight(lg.vert5, view) / own;
        if (*error == 0 && lg.vert5 > kTol && gradeLook.height > kTol) {
          // Puts the length line clear of the curve's ends: below the lower one on a crest, above
          // the higher one in a sag.
          const double y = p.A < 0 ? std::min(p.pvc.y, p.pvt.y) - d
                                   : std::max(p.pvc.y, p.pvt.y) + d;
          // Falls back to line type 0 when the drawing has no such line type.
          const int lt = std::max(0, ltype_Find("DIMENSION LINE"));
          Pline({{p.pvc.x, y}, {p.pvt.x, y}}, labelLayer, lt, error);
          char len[64];
          // Measured between the curve ends, because L is a radius for an arc.
          fmt_Distance(p.pvt.x - p.pvc.x, -1, 0, FMT_DIST_HORZ, FMT_DIST_HORZ, DEFAULT_NDEC,
                       len);
          if (*error == 0)
            Text(std::string(len) + " VC", labelLayer, gradeLook, 1, 0, (p.pvc.x + p.pvt.x) / 2,
                 y + g / own, 0, error);
        }
      }
    } else if (InRange(p.x, from, to)) {
      // A point without a curve, the profile's ends included, is prefixed with the view's axis
      // label instead of an abbreviation.
      label(abbrev ? name2 : "", p.x, p.y, dir);
    }
    // Each grade is written at the middle of the tangent leading to this point, so the first point
    // has none; p.g1 is that tangent's grade.
    if (*error == 0 && i > 0 && gradeLook.height >= kTol) {
      const Pvi &b = pvis[static_cast<std::size_t>(i - 1)];
      const double mx = (b.x + p.x) / 2, my = (b.y + p.y) / 2 + offsetAt(mx);
      // The rise is exaggerated so that the text follows the tangent as drawn: a 2 percent grade
      // at exaggeration 10 is turned about 11.3 degrees. The vertical part of the shift is divided
      // by the exaggeration again when the text is placed.
      const double dx = p.x - b.x, dy = (p.y - b.y) * v.exaggeration;
      const double len = std::hypot(dx, dy);
      // Unit normal on the left of the tangent. Two points at the same place would divide by zero,
      // so the shift then goes straight up.
      const double nx = len > 0 ? -dy / len : 0, ny = len > 0 ? dx / len : 1;
      const double shift = g / own;
      if (InRange(mx, from, to))
        Text(Fixed(Dec(kDecPercent), 100 * p.g1) + " %", labelLayer, gradeLook, 1, 0,
             mx + nx * shift, my + ny * shift / v.exaggeration, std::atan2(dy, dx) * 180 / kPi,
             error);
    }
  }
  // Errors end the loop instead of returning, so the active record is reset in that case too.
  active_Set(0);
  Report(*error, __LINE__);
  return *error ? -1 : 0;
}

// ---- Grids

int label_PlanGrid(double interval, int textStyle, int32_t frame, int layer, int position,
                   int32_t *error) {
  *error = 0;
  if (!IsPline(frame))
    return -1;
  double x0, y0, x1, y1;
  std::vector<GEO_Point> c;
  if (!FrameExtents(frame, &x0, &y0, &x1, &y1, &c))
    return -1;
  const int view = ViewOfRecord(frame);
  const TextLook look = Look(textStyle, view);
  // An interval of nothing would never leave the loop.
  if (look.height < kTol || interval <= kTol)
    return -1;
  const double gap = LabelGap(view);
  int vj = 0;
  double dy = gap;
  // `position` takes a number or its letter: 0 or 'A', 1 or 'C', and anything else is treated as
  // below the line.
  if (position == 1 || position == 'C') {
    vj = 1;
    dy = -look.height / 2;
  } else if (!(position == 0 || position == 'A')) {
    vj = 2;
    dy = -(look.height + gap);
  }
  // Each grid text gets the link of the frame, which ties it to the frame's group.
  const uint32_t group = rec_GetBody(frame)->h.link;
  // Cuts the grid line with the four sides and returns the outermost cuts, so it works for turned
  // frames too. For the side from (0, 0) to (100, 50) and northing 20, t is 0.4 and the cut is at
  // 40. False means the line has no length inside the frame.
  auto crossings = [&](bool northing, double v, double *lo, double *hi) {
    *lo = 1e300;
    *hi = -1e300;
    for (int k = 0; k < 4; ++k) {
      const GEO_Point a = c[static_cast<std::size_t>(k)], b = c[static_cast<std::size_t>((k + 1) % 4)];
      const double pa = northing ? a.y : a.x, pb = northing ? b.y : b.x;
      // Skips sides that lie wholly on one side of the line, and sides parallel to it, which would
      // divide by zero.
      if ((pa - v) * (pb - v) > 0 || std::fabs(pb - pa) < 1e-12)
        continue;
      const double t = (v - pa) / (pb - pa);
      const double along = northing ? a.x + t * (b.x - a.x) : a.y + t * (b.y - a.y);
      *lo = std::min(*lo, along);
      *hi = std::max(*hi, along);
    }
    return *hi > *lo;
  };
  for (int pass = 0; pass < 2 && *error == 0; ++pass) {
    const bool northing = pass == 0;
    const double lo = northing ? y0 : x0, hi = northing ? y1 : x1;
    const std::string letter = ViewName(view, northing ? 3 : 2).substr(0, 1);
    // Starts at the first multiple above the lower edge and stops before the upper one, so lines
    // on the frame's edge get no text: from 100 to 300 at interval 50, the values are 150, 200 and
    // 250.
    for (double k = std::floor(lo / interval) + 1; k * interval < hi - 1e-9 && *error == 0;
         k += 1) {
      const double v = k * interval;
      // Catches a multiple that lands on the edge through rounding.
      if (v <= lo + 1e-9)
        continue;
      double a = 0, b = 0;
      if (!crossings(northing, v, &a, &b))
        continue;
      const std::string text = letter + StripZeros(Fixed(4, v));
      const double w = Width(text, look);
      // Both ends are labelled, so a line shorter than three text widths is left out to keep the
      // two texts apart.
      if (b - a < 3 * w)
        continue;
      // The texts begin two character widths inside the frame.
      const double in = 2 * look.widthRatio * look.height;
      for (int end = 0; end < 2 && *error == 0; ++end) {
        const double along = end == 0 ? a + in : b - in;
        const double x = northing ? along : v, y = (northing ? v : along) + dy;
        const int32_t r = Text(text, layer, look, end == 0 ? 0 : 2, vj, x, y, 0, error);
        if (r > 0)
          rec_GetBody(r)->h.link = group;
        Report(*error, __LINE__);
      }
    }
  }
  return *error ? -1 : 0;
}

int label_ProfileGrid(int stationStyle, int elevationStyle, int32_t frame, int stationLayer,
                      int elevationLayer, double stationInterval, double elevationInterval,
                      int position, int32_t *error) {
  *error = 0;
  if (stationInterval <= kTol || elevationInterval <= kTol || !IsPline(frame))
    return -1;
  double x0, y0, x1, y1;
  if (!FrameExtents(frame, &x0, &y0, &x1, &y1))
    return -1;
  const int view = ViewOfRecord(frame);
  const TextLook sl = Look(stationStyle, view), el = Look(elevationStyle, view);
  const ViewLook v = ViewOf(view);
  const double gap = LabelGap(view) / v.scale;
  const int layer = rec_GetBody(frame)->h.layer;
  const uint32_t group = rec_GetBody(frame)->h.link;
  // Gives a new text the frame's link and reports the error, if there is one.
  auto keep = [&](int32_t r) {
    if (r > 0)
      rec_GetBody(r)->h.link = group;
    Report(*error, __LINE__);
  };
  // Unlike the plan grid, values on the frame's edges are labelled: the 1e-9 keeps rounding from
  // losing them. With x0 = 100 and interval 50 the first station is 100.
  if (sl.height >= kTol)
    for (double k = std::ceil(x0 / stationInterval - 1e-9);
         k * stationInterval <= x1 + 1e-9 && *error == 0; k += 1) {
      // Only the printed value is converted to the frame layer's coordinates; the text stays at
      // the multiple of the interval.
      double s = k * stationInterval, z = y0;
      layer_World2Xy(layer, view, &s, &z);
      keep(Text(StripZeros(StationText(s)), stationLayer, sl, 1, 2, k * stationInterval,
                y0 - gap, 0, error));
    }
  const int vj = position == 1 || position == 'C' ? 1 : position == 2 || position == 'B' ? 2 : 0;
  if (el.height >= kTol)
    for (double k = std::ceil(y0 / elevationInterval - 1e-9);
         k * elevationInterval <= y1 + 1e-9 && *error == 0; k += 1) {
      double s = x0, z = k * elevationInterval;
      layer_World2Xy(layer, view, &s, &z);
      const std::string text = StripZeros(Fixed(Dec(kDecElevation), z));
      // Each elevation is written twice, half its own width outside the left and the right edge of
      // the frame.
      const double half = Width(text, el) / 2;
      keep(Text(text, elevationLayer, el, 2, vj, x0 - half, k * elevationInterval, 0, error));
      if (*error == 0)
        keep(Text(text, elevationLayer, el, 0, vj, x1 + half, k * elevationInterval, 0, error));
    }
  return *error ? -1 : 0;
}

int label_ProfileElevations(int textStyle, int32_t profile, int32_t second, int32_t box,
                            int layer, int unused1, int unused2, int32_t *error) {
  (void)unused1;
  (void)unused2;
  *error = 0;
  const ProjectMainBlock *m = Main();
  if (!m || !IsPline(box) || !IsPline(profile))
    return -1;
  const LabelGroup &lg = m->groups.labels;
  const int view = ViewOfRecord(box);
  const TextLook look = Look(textStyle, view);
  // An interval of nothing counts as none.
  const double tangentStep = lg.vert1 > kTol ? lg.vert1 : 0;
  const double curveStep = lg.vert4 > kTol ? lg.vert4 : 0;
  // At least one of the two steps must be set; with just one, the other kind of station is passed
  // over.
  if (look.height <= kTol || (tangentStep == 0 && curveStep == 0))
    return -1;
  double x0, y0, x1, y1;
  if (!FrameExtents(box, &x0, &y0, &x1, &y1))
    return -1;
  const char just = static_cast<char>(lg.block63[kVertBoxJust]);
  const double h = look.height;
  // The texts are turned upright, so their height lies along the stations. The range is drawn in
  // by one height at the left for 'L' or at the right for 'R', and by half a height at both ends
  // for 'C'.
  const double left = x0 + (just == 'L' ? h : just == 'C' ? h / 2 : 0);
  const double right = x1 - (just == 'R' ? h : just == 'C' ? h / 2 : 0);
  const std::vector<Pvi> pvis = ProfilePvis(profile);
  // The curve's ends do not count as on the curve, so they belong to the tangent stations.
  auto onCurve = [&](double s) {
    for (const Pvi &p : pvis)
      if (p.L >= kTol && s > p.pvc.x + 1e-9 && s < p.pvt.x - 1e-9)
        return true;
    return false;
  };
  std::vector<double> stations;
  // Tangent stations come first, then curve stations, each from its own step. For a curve from 400
  // to 600 with steps 100 and 25, the tangent pass gives 400 and 600 and the curve pass 425 to
  // 575.
  for (int pass = 0; pass < 2; ++pass) {
    const double step = pass == 0 ? tangentStep : curveStep;
    if (step == 0)
      continue;
    for (double k = std::ceil(left / step - 1e-9); k * step <= right + 1e-9; k += 1) {
      const double s = k * step;
      if (onCurve(s) == (pass == 1))
        stations.push_back(s);
    }
  }
  // The two passes leave the stations out of order. unique compares neighbours only, so sorting
  // must come first, and the break in the loop below also needs ascending stations.
  std::sort(stations.begin(), stations.end());
  stations.erase(std::unique(stations.begin(), stations.end(),
                             [](double a, double b) { return std::fabs(a - b) < kTol; }),
                 stations.end());
  const char side = static_cast<char>(lg.block63[kVertSide]);
  const double angle = side == 'L' || side == 0 ? 270 : 90;
  const double gap = LabelGap(view);
  const int hj = just == 'C' ? 1 : just == 'R' ? 2 : 0;
  const double y = just == 'C' ? (y0 + y1) / 2 : just == 'R' ? y1 - gap : y0 + gap;
  const int ed = Dec(kDecElevation);
  for (double s : stations) {
    double z = 0, grade = 0;
    int status = 0;
    polyrec_ResetGradeSpan();
    polyrec_GradeAt(profile, s, &z, &grade, &status);
    // A positive status ends the labelling, which drops this station and all larger ones; a
    // negative status skips just this one.
    if (status > 0)
      break;
    if (status < 0)
      continue;
    Text(" " + Fixed(ed, z) + " ", layer, look, hj, 1, s, y, angle, error);
    // The second profile's elevation stands one text height to the right of the first. If its
    // lookup fails, that text is left out and the loop goes on.
    if (*error == 0 && lg.vert9 && second > 0 && IsPline(second)) {
      double z2 = 0;
      polyrec_ResetGradeSpan();
      polyrec_GradeAt(second, s, &z2, &grade, &status);
      if (status == 0)
        Text(" " + Fixed(ed, z2) + " ", layer, look, hj, 1, s + h, y, angle, error);
    }
    if (*error)
      return -1;
  }
  // Reached only when no text failed; an error returns before the box is marked.
  MarkNew(box);
  return 0;
}
