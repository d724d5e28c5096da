// Drafting labels of horizontal alignments: alignment points with their ticks, PI chevrons
// and texts, curve notes, station ticks with their texts and minor ticks.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/file/dn_db.h"
#include "core/records/dntype_text.h"
#include "core/runtime/host.h"
#include "core/file/mainblock.h"
#include "core/records/plines.h"
#include "core/records/rec.h"
#include "core/records/rec_body.h"
#include "core/runtime/settings.h"
#include "core/records/style.h"
#include "core/records/fonts.h"
#include "drafting/text.h"
#include "drafting/label_draft.h"
#include "drafting/label_hal.h"
#include "drafting/label_records.h"
#include "drafting/label_settings.h"
#include "core/records/views.h"
#include "core/runtime/fmt.h"
#include "edit/polyrec.h"
#include "fenlow.h"
#include "wendrel.h"
#include "core/runtime/modules.h"

using namespace corvex;
using namespace corvex::lbl;

namespace {

// One tolerance serves lengths, stations, tick sizes and degrees alike, so a change here moves
// node merging, range checks and the deflection limit together.
constexpr double kTol = 0.0001;
constexpr double kPi = 3.14159265358979323846;
constexpr int kMaxNoteLines = 35;

// These three look their words up in the project's tables on each call and give an empty text when
// no project is loaded, so callers need no check of their own.
std::string Curve(int row) { return Main() ? Field8(Main()->groups.abbrev.curve[row]) : ""; }
std::string Spiral(int k) { return Main() ? Field8(Main()->groups.abbrev.spiral[k]) : ""; }
std::string PointWord(int k) { return Main() ? Field8(Main()->groups.abbrev.pointLabel[k]) : ""; }
// Row numbers into the project's table of curve words, counted on from 2 (kDelta is 3, kAngle is
// 11). The order is that of the stored table, so a new name cannot be slipped in between.
enum { kRadius = 2, kDelta, kChordBrg, kChord, kArc, kTangent, kMidOrd, kDegree, kExternal, kAngle };
enum { kLs, kSpAng, kSpLC, kLT, kST, kXs, kYs, kK, kP, kTs, kEs };

std::string Length(double v) { return Fixed(Dec(kDecDistance), v); }
std::string Angle(double degrees) {
  char out[64];
  fmt_Angle(0, degrees, 0, DEFAULT_NDEC, 1, out);
  return out;
}
std::string Station(double s) {
  char out[64];
  fmt_Station(s, out);
  return out;
}

// Items of a list: comma- or blank-separated, upper-cased, their first two letters.
std::vector<std::string> Items(const char *list) {
  // The closing NUL counts as one more separator, which is what flushes the last item, and runs of
  // separators give no empty items. "delta, r" becomes DE and R. Because Is compares whole items,
  // a word works only if its first two letters are one of the listed forms: "Chord" gives CH and
  // matches, "Radius" gives RA and does not.
  std::vector<std::string> out;
  std::string item;
  for (const char *p = list ? list : "";; ++p) {
    if (*p == ',' || *p == ' ' || *p == '\0') {
      if (!item.empty())
        out.push_back(item.substr(0, 2));
      item.clear();
      if (!*p)
        break;
      continue;
    }
    // The cast matters: toupper is undefined for a negative char, which accented letters can be.
    item += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  }
  return out;
}

bool Is(const std::string &item, const char *a, const char *b = nullptr) {
  return item == a || (b && item == b);
}

double Exaggeration(int view) {
  int flags[4];
  double ex = 1, scale = 1;
  view_GetProps(view, flags, &ex, &scale);
  // A view without the flag, or with a factor that is not positive, counts as 1, so the result can
  // be used as a multiplier as it is.
  return flags[1] && ex > 0 ? ex : 1;
}

int ClassOf(const WendrelNode *n) { return static_cast<int>(n->flags & WDRL_FLAG_CLASS_MASK); }
int DirectionOf(const WendrelNode *n) {
  // The flag field holds the direction plus one, so a stored 0 reads as -1 and a stored 2 as 1.
  return static_cast<int>((n->flags & WDRL_FLAG_DIRECTION_MASK) >> WDRL_FLAG_DIRECTION_SHIFT) - 1;
}
bool Curved(const WendrelNode *n) {
  const int c = ClassOf(n);
  return c == WDRL_CLASS_ARC || c == WDRL_CLASS_SPIRAL;
}

double AngleDeg(double dx, double dy) { return std::atan2(dy, dx) * 180 / kPi; }

// Where the lines a + s d and b + t e cross; false when they are parallel.
bool Cross(GEO_Point a, double dx, double dy, GEO_Point b, double ex, double ey, GEO_Point *out) {
  // Solved with cross products; s is measured in lengths of d and may be negative, so a crossing
  // behind a counts too. With a (0,0), d (1,0), b (5,5) and e (0,-1), det is -1, s is 5 and the
  // lines cross at (5,0).
  const double det = dx * ey - dy * ex;
  if (std::fabs(det) < 1e-12)
    return false;
  const double s = ((b.x - a.x) * ey - (b.y - a.y) * ex) / det;
  *out = {a.x + s * dx, a.y + s * dy};
  return true;
}

// The alignment's Wendrel as labels read it, once its record proves to have two elements or
// more; false (error 1 or 157 reported, nothing to delete) when it cannot be had.
bool AlignmentWendrel(int32_t alignment, Wendrel *w, int32_t *error) {
  WDRL_InitializeWendrel(w);
  int32_t e = 0;
  polyrec_WendrelFromRec(alignment, w, &e);
  const bool enough = e == 0 && w->count >= 2;
  // The first read only proves the record. Its elements are released and the struct is set up
  // afresh before the second read fills it again.
  WDRL_DeleteWendrel(w);
  WDRL_InitializeWendrel(w);
  if (enough)
    polyrec_WendrelOfRec(alignment, w, &e);
  // From here the caller owns the elements and has to call WDRL_DeleteWendrel on every way out.
  if (enough && e == 0)
    return true;
  WDRL_DeleteWendrel(w);
  *error = enough ? 157 : 1;
  Report(*error, __LINE__);
  return false;
}

} // namespace

// Lines come in three passes: items of the whole curve (deflection, PI coordinates and station),
// then the items of each segment in run order, then external, tangents and note of the whole run.
// Within a pass they follow the order of the item list, and an item listed twice is written twice.
// Once the limit is reached, further lines are dropped without an error.
int label_CurveNoteLines(const LabelCurveRun &run, const char *curveItems,
                         const char *spiralItems, std::vector<std::string> &labels,
                         std::vector<std::string> &values) {
  labels.clear();
  values.clear();
  // This flag gates every item that rests on the PI. Clearing it for a large deflection still
  // leaves the segment's own items, such as radius, arc length and chord.
  bool pi = run.hasPi != 0;
  if (pi && run.delta < kTol)
    return -1;
  if (pi && run.delta > 150)
    pi = false; // no whole-curve items
  const std::vector<std::string> curve = Items(curveItems), spiral = Items(spiralItems);
  auto add = [&](const std::string &label, const std::string &value) {
    if (static_cast<int>(labels.size()) < kMaxNoteLines) {
      // Only the label is cut to eight characters; the value is kept whole.
      labels.push_back(label.substr(0, 8));
      values.push_back(value);
    }
  };
  const ViewTable *views = view_Table();
  const std::string e = views ? Field8(views->views[0].axisLabels[0]) : "";
  const std::string n = views ? Field8(views->views[0].axisLabels[1]) : "";
  int spirals = 0, arcs = 0;
  for (const LabelCurveSegment &s : run.segments)
    (s.spiral ? spirals : arcs)++;
  // External and middle ordinate below are computed from the deflection of the whole run, which
  // equals that of the arc only if the arc is the entire run.
  const bool oneArc = arcs == 1 && spirals == 0 && run.segments.size() == 1;
  // Cosine of half the deflection: dividing by 360 halves the angle and turns it into radians. The
  // floor keeps 1 / c2 finite. For 60 degrees c2 is 0.8660, so an arc of radius 100 gets an
  // external of 100 * (1 / 0.8660 - 1) = 15.47 and a middle ordinate of 13.40.
  const double c2 = std::max(std::cos(run.delta * kPi / 360), 1e-10);

  if (pi)
    for (const std::string &item : curve) {
      if (Is(item, "DE"))
        add(Curve(kDelta), Angle(run.delta));
      else if (Is(item, "EA"))
        add(e, Fixed(Dec(kDecCoordinate), run.piX));
      else if (Is(item, "N"))
        add(n, Fixed(Dec(kDecCoordinate), run.piY));
      else if (Is(item, "P"))
        add(PointWord(1), Station(run.piStation));
    }

  // Only the lengths of the first and last segment are compared. The count of spirals is tested
  // first, which also ensures that front() and back() exist.
  const bool symmetric = spirals > 1 && arcs <= 1 &&
                         std::fabs(run.segments.front().length - run.segments.back().length) < kTol;
  for (const LabelCurveSegment &s : run.segments) {
    if (!s.spiral) {
      for (const std::string &item : curve) {
        if (Is(item, "A", "AR"))
          add(Curve(kArc), Length(s.length));
        else if (Is(item, "AN"))
          add(Curve(kAngle), Angle(s.radius > 0 ? s.length / s.radius * 180 / kPi : 0));
        else if (Is(item, "C", "CH"))
          add(Curve(kChord), Length(s.chord));
        else if (Is(item, "CB")) {
          char out[64];
          fmt_Bearing(s.chordAzimuth, 0, 0, DEFAULT_NDEC, DEFAULT_MODE, 1, out);
          add(Curve(kChordBrg), out);
        } else if (Is(item, "D", "DC")) {
          const ProjectMainBlock *m = Main();
          const double def = m ? m->settings.units.system[Unit()].curveBase : 0;
          add(Curve(kDegree), Angle(GEO_DegreeOfCurve(def, &s.radius)));
        } else if (Is(item, "R"))
          add(Curve(kRadius), Length(s.radius));
        else if (pi && oneArc && Is(item, "E"))
          add(Curve(kExternal), Length(s.radius * (1 / c2 - 1)));
        else if (pi && oneArc && Is(item, "M"))
          add(Curve(kMidOrd), Length(s.radius * (1 - std::cos(run.delta * kPi / 360))));
        else if (pi && spirals == 0 && Is(item, "T"))
          add(Curve(kTangent), Length(run.tangentIn));
      }
    } else {
      // In a symmetric run, a spiral between the first and last segment that starts from a tangent
      // gets no lines. The ends are recognised by address, so the loop has to take the segments by
      // reference; a copy would match neither.
      if (symmetric && s.startRadius < kTol && &s != &run.segments.front() &&
          &s != &run.segments.back())
        continue;
      for (const std::string &item : spiral) {
        if (Is(item, "A"))
          add(Spiral(kSpAng), Angle(s.angle));
        else if (Is(item, "C"))
          add(Spiral(kSpLC), Length(s.chord));
        else if (Is(item, "D"))
          add("Ds", Angle(s.deflection));
        else if (Is(item, "K"))
          add(Spiral(kK), Length(s.k));
        else if (Is(item, "L", "LE"))
          add(Spiral(kLs), Length(s.length));
        else if (Is(item, "LT"))
          add(Spiral(kLT), Length(s.longTangent));
        else if (Is(item, "S"))
          add(Spiral(kST), Length(s.shortTangent));
        else if (Is(item, "P"))
          add(Spiral(kP), Length(s.p));
        else if (Is(item, "X"))
          add(Spiral(kXs), Length(s.x));
        else if (Is(item, "Y"))
          add(Spiral(kYs), Length(s.y));
      }
    }
  }

  if (pi)
    for (const std::string &item : curve) {
      // The external of a curve with two equal spirals adds the shift p to the radius. With R 100,
      // p 1 and a deflection of 60 degrees it is 1 + 101 * 0.1547 = 16.62.
      if (Is(item, "E") && spirals == 2 && symmetric) {
        const LabelCurveSegment &sp = run.segments.front();
        double R = 0;
        for (const LabelCurveSegment &s : run.segments)
          if (!s.spiral)
            R = s.radius;
        add(Spiral(kEs), Length(sp.p + (R + sp.p) * (1 / c2 - 1)));
      } else if (Is(item, "T") && spirals > 0) {
        add(Spiral(kTs), Length(run.tangentIn));
        // The second tangent is written only when it differs from the first, so a symmetric run
        // shows one line and an unsymmetric one shows two under the same label.
        if (std::fabs(run.tangentOut - run.tangentIn) > kTol)
          add(Spiral(kTs), Length(run.tangentOut));
      } else if (Is(item, "Z")) {
        add("", "NOTE:");
      }
    }
  return 0;
}

// The shift is what to add to a length along the alignment to get its station: if length 500 reads
// as station 1500, the shift is 1000. When the conversion fails, whatever the call left behind is
// overwritten, giving shift 0 and zone 1. Either result pointer may be null.
void label_EquationShift(double length, int hal, double *shift, int *zone) {
  double station = length;
  int z = 1;
  if (modules_HalLengthToStation(hal, length, &station, &z) != 0) {
    station = length;
    z = 1;
  }
  if (shift)
    *shift = station - length;
  if (zone)
    *zone = z;
}

namespace {

double Shift(int hal, double length) {
  double shift = 0;
  label_EquationShift(length, hal, &shift, nullptr);
  return shift;
}

// The point at a length along the alignment and its right-hand normal; false off it.
bool NormalAt(Wendrel *w, double length, GEO_Point *p, double *nx, double *ny,
              WendrelNode **node = nullptr) {
  WendrelNode *found = nullptr;
  double t = 0;
  GEO_Point3d q{};
  *nx = 0;
  *ny = 0;
  // The library takes the length by address, so it gets this function's own copy and the caller's
  // value cannot change.
  const int ok = WDRL_LocateStationWendrel(w, &length, &found, &t, &q, nx, ny);
  *p = {q.x, q.y};
  if (node)
    *node = found;
  return ok != 0;
}

// A text written along a tick from `base` to `tip`, ending at the tip on the right side and
// starting there (turned half a turn) on the left. `ahead` moves it along the alignment
// from the tick; vj is its vertical justification.
void AlongTick(const LabelHalStep &step, GEO_Point base, GEO_Point tip, int side,
               const std::string &text, double ahead, int vj, int32_t *error) {
  // Doing nothing once an error is set lets callers write several texts in a row and test the
  // error once at the end.
  if (*error || text.empty())
    return;
  const double tx = tip.x - base.x, ty = tip.y - base.y, tl = std::hypot(tx, ty);
  if (tl <= 0)
    return;
  // the alignment's forward direction: the tick turned back to the right normal, then left
  const double nx = tx / tl * side, ny = ty / tl * side;
  // Multiplying by side makes (nx, ny) the right normal for ticks on both sides, so "ahead" means
  // the same on each. With the alignment running north, a right tick points to (1,0) and a left
  // one to (-1,0); both give the normal (1,0) and the forward direction (0,1). The half turn on
  // the left makes both texts read eastwards.
  const double dx = -ny, dy = nx;
  const double a = AngleDeg(tx, ty);
  const double x = tip.x + dx * ahead, y = tip.y + dy * ahead;
  if (side > 0)
    Text(text, step.layer, step.look, 2, vj, x, y, a, error);
  else
    Text(text, step.layer, step.look, 0, vj, x, y, a + 180, error);
}

// The tick of a point or an equation: from the alignment (moved by the HAL's offset) along
// the normal for the length on the side. false when the length is off the alignment.
bool SideTick(const LabelHalStep &step, double length, int side, double tickLength,
              GEO_Point *base, GEO_Point *tip, int32_t *error) {
  // The return value tells only whether the length lies on the alignment. A failure to write the
  // line comes back through error, and base and tip are set even then.
  double nx = 0, ny = 0;
  if (!NormalAt(step.w, length, base, &nx, &ny))
    return false;
  const double o = modules_HalOffsetAtLength(step.hal, length);
  *base = {base->x + nx * o, base->y + ny * o};
  *tip = {base->x + nx * tickLength * side, base->y + ny * tickLength * side};
  Pline({*base, *tip}, step.layer, 0, error);
  return true;
}

// The label offset cut to the radius of an arc that starts or ends at a node.
double CutToArcs(double offset, const WendrelNode *before, const WendrelNode *after) {
  // A tick longer than the radius would run past the centre of the arc. With an offset of 120 and
  // arcs of radius 80 and 100 meeting at the node, the tick is cut to 80.
  if (after && ClassOf(after) == WDRL_CLASS_ARC && after->curve)
    offset = std::min(offset, after->curve->value1);
  if (before && ClassOf(before) == WDRL_CLASS_ARC && before->curve)
    offset = std::min(offset, before->curve->value1);
  return offset;
}

} // namespace

int label_AlignmentPoint(const LabelHalStep &step, double length, double offset,
                         const WendrelNode *before, const WendrelNode *after,
                         const std::string &word, int farSide, int32_t *error) {
  // The sign of the offset picks the side, negative for left, and its size is the tick length;
  // zero counts as right. The cut to the radius needs the size alone, so the sign is taken off
  // first and handed on as side.
  const int side = offset < 0 ? -1 : 1;
  const double len = CutToArcs(std::fabs(offset), before, after);
  GEO_Point base{}, tip{};
  if (!SideTick(step, length, side, len, &base, &tip, error))
    return -1;
  char station[512];
  modules_HalFormatStation(length, step.hal, 0, station);
  const std::string text = word.empty() ? station : word + " " + station;
  // The far side mirrors the usual place: the gap is taken backwards from the tick and the
  // vertical justification changes from 0 to 2, so the text hangs behind the tick instead of
  // standing ahead of it.
  if (farSide)
    AlongTick(step, base, tip, side, text, -step.gap, 2, error);
  else
    AlongTick(step, base, tip, side, text, step.gap, 0, error);
  return *error ? -1 : 0;
}

int label_StationEquation(const LabelHalStep &step, int n, double lo, double hi,
                          double *length, int32_t *error) {
  // Equations are numbered from 0 and zones from 1, so the back station of equation n is looked up
  // in zone n + 1, the zone that ends there. Returns 0 when drawn, 1 when the equation is outside
  // the range or off the alignment, and -1 on failure. The length is handed out before the range
  // test, so it is set for a result of 1 as well.
  double back = 0, ahead = 0, l = 0;
  int direction = 1;
  if (modules_HalStationEquation(step.hal, n, &back, &ahead, &direction) != 1 ||
      modules_HalStationToLength(step.hal, back, n + 1, &l) != 0)
    return -1;
  if (length)
    *length = l;
  if (l < lo - kTol || l > hi + kTol)
    return 1;
  GEO_Point p{};
  double nx = 0, ny = 0;
  WendrelNode *node = nullptr;
  if (!NormalAt(step.w, l, &p, &nx, &ny, &node) || !node)
    return 1;
  const int side = WDRL_LrLabelWendrel(step.w, node, 1) < 0 ? -1 : 1;
  const double len = CutToArcs(std::fabs(step.offset), nullptr, node);
  GEO_Point base{}, tip{};
  SideTick(step, l, side, len, &base, &tip, error);
  const double h = step.look.height;
  AlongTick(step, base, tip, side, "AH= " + Station(ahead), step.gap, 0, error);
  // Both texts keep justification 0, so the back text has to be moved by its own height besides
  // the gap. With a gap of 1 and a height of 2 its base lies 3 behind the tick.
  AlongTick(step, base, tip, side, "BK= " + Station(back), -(step.gap + h), 0, error);
  return *error ? -1 : 0;
}

// Sets the note as a block of centred lines along the chord, stacked towards the chord's right.
// The distance is signed, positive to the right, and the anchor lies midway between the points at
// that distance from both ends of the run. Returns 0 without drawing when the item lists yield no
// lines, and -1 when the lines cannot be made.
int label_CurveNote(const LabelHalStep &step, const LabelCurveRun &run, double distance,
                    GEO_Point start, GEO_Point end, int firstDirection, int32_t *error) {
  const ProjectMainBlock *m = Main();
  if (!m || step.look.height < kTol)
    return -1;
  const HorzLabelGroup &hg = m->groups.horzLabel;
  std::vector<std::string> labels, values;
  char curveItems[41], spiralItems[41];
  GetText(hg.texts + kHorzCurveItems, kItemListLen, curveItems);
  GetText(hg.texts + kHorzSpiralItems, kItemListLen, spiralItems);
  if (label_CurveNoteLines(run, curveItems, spiralItems, labels, values) != 0)
    return -1;
  if (labels.empty())
    return 0;
  // The widest label and value in characters set the two columns: labels are padded on the right
  // and values on the left, so this has to be finished before the first line is written.
  std::size_t wl = 0, wv = 0;
  for (std::size_t k = 0; k < labels.size(); ++k) {
    wl = std::max(wl, labels[k].size());
    wv = std::max(wv, values[k].size());
  }
  const double h = step.look.height;
  GEO_Point p0{}, p1{};
  double n0x, n0y, n1x, n1y;
  NormalAt(step.w, run.startLength, &p0, &n0x, &n0y);
  NormalAt(step.w, run.endLength, &p1, &n1x, &n1y);
  GEO_Point anchor{(p0.x + n0x * distance + p1.x + n1x * distance) / 2,
                   (p0.y + n0y * distance + p1.y + n1y * distance) / 2};
  const double cx = end.x - start.x, cy = end.y - start.y, cl = std::hypot(cx, cy);
  // When both ends coincide there is no chord direction, and the note is laid along +x.
  const double ux = cl > 0 ? cx / cl : 1, uy = cl > 0 ? cy / cl : 0;
  const double spacing = m->groups.draft.lineSpacing[Unit()];
  const double pitch = (spacing + 1.1) * h;
  const double lines = static_cast<double>(labels.size());
  // Lines grow to the right of the chord, so for a negative first direction the start is moved
  // left by the height of the block, which then ends at the anchor instead of beginning there.
  // With a spacing of 0.5, a height of 2 and 3 lines, that is (1.6 * 3 - 0.5) * 2 = 8.6. The first
  // anchor is kept for the box, since the loop moves it on.
  if (firstDirection < 0) {
    const double back = ((spacing + 1.1) * lines - spacing) * h;
    anchor = {anchor.x - uy * back, anchor.y + ux * back};
  }
  const GEO_Point top = anchor;
  double widest = 0;
  for (std::size_t k = 0; k < labels.size() && *error == 0; ++k) {
    char line[128];
    std::snprintf(line, sizeof line, "%-*s  %*s", static_cast<int>(wl), labels[k].c_str(),
                  static_cast<int>(wv), values[k].c_str());
    int count = 0;
    text_SelectFont(step.look.font);
    widest = std::max(widest, font_StrWidth(line, step.look.font, 0, h, &count) *
                                  step.look.widthRatio);
    Text(line, step.layer, step.look, 1, 2, anchor.x, anchor.y, AngleDeg(ux, uy), error);
    anchor = {anchor.x + uy * pitch, anchor.y - ux * pitch};
  }
  if (*error == 0 && hg.v10) {
    // top edge spacing above the first line, bottom where a further line would start
    const double w = widest * 5 / 9;
    const double rx = uy, ry = -ux; // to the right of the chord
    const GEO_Point a{top.x - rx * spacing * h, top.y - ry * spacing * h};
    const GEO_Point b{anchor.x, anchor.y};
    Pline({{a.x - ux * w, a.y - uy * w}, {a.x + ux * w, a.y + uy * w},
           {b.x + ux * w, b.y + uy * w}, {b.x - ux * w, b.y - uy * w},
           {a.x - ux * w, a.y - uy * w}},
          step.layer, 0, error);
  }
  return *error ? -1 : 0;
}

namespace {

// Stations of a tick walk, zone by zone: each zone's stations in its own numbering, stepping
// by the interval in the zone's direction; `round` starts the first zone of the range at a
// multiple, later zones always start at the first multiple from their ahead station. The
// visitor gets the station and the length.
template <class Visit>
void ZoneWalk(int hal, double lo, double hi, double interval, bool round, Visit visit) {
  // n equations part the alignment into n + 1 zones. The huge bounds leave the first zone open at
  // its start and the last one open at its end. If one equation cannot be placed, the whole walk
  // is given up before anything is visited.
  const int n = std::max(0, modules_HalEquationCount(hal));
  std::vector<double> starts(static_cast<std::size_t>(n) + 1, -1e300);
  std::vector<double> aheads(static_cast<std::size_t>(n) + 1, 0);
  std::vector<int> directions(static_cast<std::size_t>(n) + 1, 1);
  for (int k = 0; k < n; ++k) {
    double back = 0, ahead = 0, l = 0;
    int direction = 1;
    modules_HalStationEquation(hal, k, &back, &ahead, &direction);
    if (modules_HalStationToLength(hal, back, k + 1, &l) != 0)
      return;
    starts[static_cast<std::size_t>(k) + 1] = l;
    aheads[static_cast<std::size_t>(k) + 1] = ahead;
    directions[static_cast<std::size_t>(k) + 1] = direction < 0 ? -1 : 1;
  }
  for (int z = 0; z <= n; ++z) {
    const std::size_t i = static_cast<std::size_t>(z);
    const double zoneStart = starts[i];
    const bool lastZone = z == n;
    const double zoneEnd = lastZone ? 1e300 : starts[i + 1];
    const double l0 = std::max(lo, zoneStart), l1 = std::min(hi, zoneEnd);
    if (l0 > l1 + kTol)
      continue;
    const int f = directions[i];
    // A zone that begins inside the range starts from the equation's ahead station. Otherwise the
    // range begins within the zone, and the station there has to be asked for.
    const bool atZoneStart = z > 0 && zoneStart >= lo - kTol;
    double s0 = l0;
    if (atZoneStart) {
      s0 = aheads[i];
    } else {
      int zone = 1;
      modules_HalLengthToStation(hal, l0, &s0, &zone);
    }
    double first = s0;
    // Rounds forward in the zone's direction: with an interval of 100, station 1250 starts at 1300
    // in a rising zone and at 1200 in a falling one. The small slack keeps a station that is a
    // multiple but for rounding error from skipping to the next.
    if (round || atZoneStart)
      first = f > 0 ? std::ceil(s0 / interval - 1e-9) * interval
                    : std::floor(s0 / interval + 1e-9) * interval;
    // Each station is computed from k rather than by adding up, so rounding errors do not build
    // up. In a falling zone with l0 500, s0 1250 and first 1200, the lengths are 500 + (1200 -
    // 1250) * -1 = 550, then 650.
    for (long k = 0;; ++k) {
      const double station = first + static_cast<double>(k) * interval * f;
      const double length = l0 + (station - s0) * f;
      // The end of the range is included, but the end of a zone is not: a tick at the equation
      // belongs to the next zone and would otherwise be visited twice.
      const bool past = (lastZone || l1 < zoneEnd) ? length > l1 + kTol : length > zoneEnd - kTol;
      if (past)
        break;
      visit(station, length);
    }
  }
}

} // namespace

// Draws alignment points first, then curve runs, then equations and ticks. The order matters
// because the places of points and equations are collected on the way and later keep tick texts
// clear of them. A result of -1 with error 0 means there was nothing to work with: no project or
// record, no text height, or a range that is not finite.
int label_HorizontalAlignment(int textStyle, int32_t alignment, int layer, double from,
                              double to, int hal, int32_t *error) {
  *error = 0;
  ProjectMainBlock *m = Main();
  RecordBody *body = rec_GetBody(alignment);
  if (!m || !body)
    return -1;
  const int view = ViewOfRecord(alignment);
  const TextLook look = Look(textStyle, view);
  if (look.height < kTol)
    return -1;
  Wendrel w;
  if (!AlignmentWendrel(alignment, &w, error))
    return -1;
  const HorzLabelGroup &hg = m->groups.horzLabel;
  const int u = Unit();
  const double h = look.height;
  LabelHalStep step;
  step.w = &w;
  step.layer = layer;
  step.view = view;
  step.hal = hal;
  step.look = look;
  step.gap = m->groups.draft.textGap[u] * Exaggeration(view);
  // A NaN bound could make every end test in ZoneWalk false, and the walk would not stop.
  if (!std::isfinite(from) || !std::isfinite(to)) {
    WDRL_DeleteWendrel(&w);
    return -1;
  }
  // the range, kept on the alignment
  const double lo = std::max(std::min(from, to), w.first->station);
  const double hi = std::min(std::max(from, to), w.last->station);
  auto inRange = [&](double s) { return s >= lo - kTol && s <= hi + kTol; };

  // Nodes with their stations (those closer than 0.0001 to the next are dropped).
  std::vector<WendrelNode *> nodes;
  for (WendrelNode *n = w.first; n; n = n->next) {
    // The later of two close nodes is kept because a node describes the segment that starts at it;
    // keeping the earlier one would give the next segment the class and curve of the tiny one.
    if (!nodes.empty() && std::fabs(n->station - nodes.back()->station) < kTol)
      nodes.back() = n;
    else
      nodes.push_back(n);
    if (n == w.last)
      break;
  }

  // The label offset.
  double offset = hg.v[4][u];
  // A setting above zero is the label offset itself, about zero asks for one fitted to the texts,
  // and a negative one turns the point labels off. The offset is still worked out in that last
  // case, because PI texts, curve notes and equations use it.
  const bool pointLabels = offset >= -kTol;
  if (offset > kTol) {
    offset = dntype_ViewTextHeight(offset, view);
  } else {
    std::size_t longest = 0;
    for (int k = 0; k < 12; ++k)
      longest = std::max(longest, PointWord(k).size());
    const std::size_t st = std::max(Station(lo + Shift(hal, lo)).size(),
                                    Station(hi + Shift(hal, hi)).size());
    // Room for the longest point word, two characters more and the longer of the stations at the
    // ends of the range. With 2, 2 and 8 characters, a width ratio of 0.8 and a height of 2.5 that
    // is 12 * 0.8 * 2.5 = 24.
    offset = static_cast<double>(longest + 2 + st) * look.widthRatio * h;
  }
  step.offset = offset;

  std::vector<double> pointStations;
  const std::size_t count = nodes.size();
  // Alignment points.
  for (std::size_t i = 0; i < count && *error == 0; ++i) {
    WendrelNode *n = nodes[i];
    const bool last = i + 1 == count;
    const WendrelNode *prev = i > 0 ? nodes[i - 1] : nullptr;
    const bool curvedBefore = prev && Curved(prev), curvedAfter = !last && Curved(n);
    // A node is judged by the start code of the segment that begins at it. The last node begins
    // none, so it takes the end code of the segment before.
    int kind = 1;
    if (!last) {
      int sc = 0, bc = 0, ec = 0;
      WDRL_ClassifySegmentWendrel(&w, n, &sc, &bc, &ec);
      kind = sc;
    } else if (prev) {
      int sc = 0, bc = 0, ec = 0;
      WDRL_ClassifySegmentWendrel(&w, prev, &sc, &bc, &ec);
      kind = ec;
    }
    if (kind == WDRL_CODE_ON_ARC || kind == WDRL_CODE_ON_SPIRAL || kind > 10)
      continue; // curve interiors
    if (!inRange(n->station))
      continue;
    std::string word;
    // Where two arcs meet, the word depends on whether they turn the same way, not on the code.
    if (curvedBefore && curvedAfter && ClassOf(prev) == WDRL_CLASS_ARC &&
        ClassOf(n) == WDRL_CLASS_ARC)
      word = DirectionOf(prev) == DirectionOf(n) ? PointWord(10) : PointWord(11);
    else if (kind >= 0 && kind <= 10)
      word = PointWord(kind);
    // An end of the alignment on a straight shows its station without a word.
    if (kind == 1 && !curvedBefore && !curvedAfter && (i == 0 || last))
      word.clear();
    // Noted even when point labels are off, so tick texts stay clear of these points either way.
    pointStations.push_back(n->station);
    if (!pointLabels)
      continue;
    const int side = WDRL_LrLabelWendrel(&w, n, 1) < 0 ? -1 : 1;
    // a curve's end point whose segment differs in kind from the one before: beyond the tick
    const bool farSide = (kind == 3 || kind == 9) && prev && ClassOf(n) != ClassOf(prev);
    label_AlignmentPoint(step, n->station, offset * side, curvedBefore ? prev : nullptr,
                         curvedAfter ? n : nullptr, word, farSide ? 1 : 0, error);
  }

  // Curve runs: PI chevrons and texts, curve notes.
  for (std::size_t i = 0; i + 1 < count && *error == 0; ++i) {
    // A run begins at a curved node whose predecessor is not curved, and j moves on to the node
    // that closes it. For nodes straight, arc, arc, straight, end, i is 1 and j is 3, and the
    // segments are 1-2 and 2-3. A run reaching the end of the alignment closes at the last node.
    if (!Curved(nodes[i]) || (i > 0 && Curved(nodes[i - 1])))
      continue;
    std::size_t j = i;
    while (j + 1 < count && Curved(nodes[j]))
      ++j;
    const WendrelNode *start = nodes[i], *end = nodes[j];
    LabelCurveRun run;
    run.startLength = start->station;
    run.endLength = end->station;
    for (std::size_t k = i; k < j; ++k) {
      const WendrelNode *a = nodes[k], *b = nodes[k + 1];
      LabelCurveSegment s;
      s.spiral = ClassOf(a) == WDRL_CLASS_SPIRAL;
      s.length = b->station - a->station;
      s.chord = std::hypot(b->point.x - a->point.x, b->point.y - a->point.y);
      // Turns an angle counter-clockwise from +x into one clockwise from +y: a chord along +x has
      // azimuth 90. The result lies between -90 and 270 and is not brought into 0 to 360.
      s.chordAzimuth = 90 - AngleDeg(b->point.x - a->point.x, b->point.y - a->point.y);
      if (a->curve) {
        // The end of a spiral on a tangent has radius 0, so the larger value is the one at its
        // curved end.
        s.radius = s.spiral ? std::max(a->curve->value1, a->curve->value2) : a->curve->value1;
        s.startRadius = a->curve->value1;
        if (s.spiral) {
          const double def = m->settings.units.system[u].curveBase;
          GEO_ParametersOfSpiral(def, a->curve->value1, a->curve->value2, s.length, &s.angle,
                                 &s.x, &s.y, &s.longTangent, &s.shortTangent, &s.p, &s.k);
          s.deflection = s.angle;
        }
      }
      run.segments.push_back(s);
    }
    // The PI: where the tangents into and out of the run cross.
    const WendrelNode *before = i > 0 ? nodes[i - 1] : nullptr;
    const WendrelNode *after = j + 1 < count ? nodes[j + 1] : nullptr;
    GEO_Point piPoint{};
    const GEO_Point s0{start->point.x, start->point.y}, s1{end->point.x, end->point.y};
    const bool shown = inRange(start->station) || inRange(end->station);
    // A run at either end of the alignment lacks a neighbour to give a tangent, and parallel
    // tangents do not cross. In these cases the run keeps hasPi 0, and its note has segment items
    // only.
    if (before && after &&
        Cross(s0, s0.x - before->point.x, s0.y - before->point.y, s1, after->point.x - s1.x,
              after->point.y - s1.y, &piPoint)) {
      run.hasPi = 1;
      run.piX = piPoint.x;
      run.piY = piPoint.y;
      run.tangentIn = std::hypot(piPoint.x - s0.x, piPoint.y - s0.y);
      run.tangentOut = std::hypot(s1.x - piPoint.x, s1.y - piPoint.y);
      const double a1 = std::atan2(s0.y - before->point.y, s0.x - before->point.x);
      const double a2 = std::atan2(after->point.y - s1.y, after->point.x - s1.x);
      // The difference of two atan2 angles can exceed half a turn: 170 and -170 degrees differ by
      // 340, which folds to 20.
      double d = std::fabs(a2 - a1) * 180 / kPi;
      if (d > 180)
        d = 360 - d;
      run.delta = d;
      // The PI is not on the alignment, so its station is the run's start plus the tangent length.
      // The shift is taken at that length and then added, so the sum has to be complete first.
      run.piStation = start->station + run.tangentIn;
      run.piStation += Shift(hal, run.piStation);
      if (shown) {
        // The arms reach a third of the way towards the ends of the run. The line from the middle
        // of their tips to the PI points away from the curve, and the text is set out along it,
        // moved to its left by the gap.
        const GEO_Point c1{piPoint.x + (s0.x - piPoint.x) / 3, piPoint.y + (s0.y - piPoint.y) / 3};
        const GEO_Point c2{piPoint.x + (s1.x - piPoint.x) / 3, piPoint.y + (s1.y - piPoint.y) / 3};
        Pline({c1, piPoint, c2}, layer, 0, error);
        const GEO_Point mid{(c1.x + c2.x) / 2, (c1.y + c2.y) / 2};
        const double dx = piPoint.x - mid.x, dy = piPoint.y - mid.y, dl = std::hypot(dx, dy);
        if (*error == 0 && dl > 0)
          Text(PointWord(1) + " " + Station(run.piStation), layer, look, 0, 0,
               piPoint.x + dx / dl * offset - dy / dl * step.gap,
               piPoint.y + dy / dl * offset + dx / dl * step.gap, AngleDeg(dx, dy), error);
      }
    }
    if (*error == 0 && hg.v9 && shown) {
      const int side = WDRL_LrLabelWendrel(&w, start, 1) < 0 ? -1 : 1;
      // The result is ignored on purpose of the flow: -1 without an error, as for a tiny
      // deflection, only leaves this note out, while a real error ends the loop through its
      // condition.
      label_CurveNote(step, run, (offset + 3 * h) * side, s0, s1, DirectionOf(start), error);
    }
  }
  Report(*error, __LINE__);
  if (*error) {
    WDRL_DeleteWendrel(&w);
    return -1;
  }

  // Station equations, station ticks and their texts, then minor ticks. An interval or a
  // tick length of nothing draws none of them (and would never leave the walk).
  const double interval = hg.v[0][u], tick = hg.v[1][u];
  if (interval > kTol && tick > kTol) {
    std::vector<double> crowd = pointStations;
    for (int k = 0; k < modules_HalEquationCount(hal) && *error == 0; ++k) {
      double at = 0;
      if (label_StationEquation(step, k, lo, hi, &at, error) == 0)
        crowd.push_back(at);
    }
    Report(*error, __LINE__);
    const double half = dntype_ViewTextHeight(tick, view) / 2;
    // Without a text offset of its own, the text starts at the tip of the tick.
    const double textOffset = hg.v[5][u] > kTol ? dntype_ViewTextHeight(hg.v[5][u], view) : half;
    if (*error == 0)
      ZoneWalk(hal, lo, hi, interval, hg.v11 != 0, [&](double station, double length) {
        GEO_Point p{};
        double nx = 0, ny = 0;
        // The visitor cannot stop the walk; after an error it returns at once for the remaining
        // stations.
        if (*error || !NormalAt(&w, length, &p, &nx, &ny))
          return;
        Pline({{p.x - nx * half, p.y - ny * half}, {p.x + nx * half, p.y + ny * half}}, layer,
              0, error);
        bool crowded = false;
        // Only the text is dropped near a point or equation; the tick is already drawn. At a text
        // height of 2, the distance to keep is 3 along the alignment.
        for (double c : crowd)
          crowded = crowded || std::fabs(c - length) < 1.5 * h;
        if (*error || crowded)
          return;
        const std::string text = label_StationTickText(station, hg.v8);
        // The right normal turned by 90 degrees is the forward direction, so with v7 the text is
        // centred and runs along the alignment; without it the text starts at the offset and runs
        // outwards.
        const double a = hg.v7 ? AngleDeg(nx, ny) + 90 : AngleDeg(nx, ny);
        Text(text, layer, look, hg.v7 ? 1 : 0, hg.v7 ? 0 : 1, p.x + nx * textOffset,
             p.y + ny * textOffset, a, error);
      });
    Report(*error, __LINE__);
    const double minor = hg.v[2][u];
    const double minorLength = dntype_ViewTextHeight(hg.v[3][u], view);
    const char sideLetter = static_cast<char>(hg.texts[kHorzTickSide]);
    if (*error == 0 && minor > kTol && hg.v[3][u] > kTol) {
      ZoneWalk(hal, lo, hi, minor, true, [&](double station, double length) {
        // Leaves out minor ticks that fall on a multiple of the main interval. Both ends of the
        // remainder are tested because rounding can land on either side: with an interval of 100,
        // station 1099.99999 leaves 99.99999, not 0.
        const double r = std::fmod(std::fabs(station), interval);
        if (*error || r < kTol || interval - r < kTol)
          return;
        GEO_Point p{};
        double nx = 0, ny = 0;
        if (!NormalAt(&w, length, &p, &nx, &ny))
          return;
        const double o = modules_HalOffsetAtLength(hal, length);
        p = {p.x + nx * o, p.y + ny * o};
        // Distances along the right normal: L reaches from the left up to the alignment, R from
        // the alignment to the right, and another letter centres the tick.
        const double a0 = sideLetter == 'L' ? -minorLength : sideLetter == 'R' ? 0 : -minorLength / 2;
        const double a1 = sideLetter == 'L' ? 0 : sideLetter == 'R' ? minorLength : minorLength / 2;
        Pline({{p.x + nx * a0, p.y + ny * a0}, {p.x + nx * a1, p.y + ny * a1}}, layer, 0,
              error);
      });
      Report(*error, __LINE__);
    }
  }
  WDRL_DeleteWendrel(&w);
  return *error ? -1 : 0;
}

namespace {

// Lets texts be joined with a blank without regard to empty parts: an empty prefix or side word
// leaves no stray blank behind. A text of blanks alone becomes empty.
std::string Trim(std::string s) {
  const std::size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos)
    return {};
  const std::size_t b = s.find_last_not_of(' ');
  return s.substr(a, b - a + 1);
}

} // namespace

int label_StationOffset(int textStyle, int32_t alignment, double pickX, double pickY,
                        double labelX, double labelY, int layer, const char *prefix,
                        int leftJust, int rightJust, const char *leftWord,
                        const char *rightWord, int leader, int fullStation, int oneLine,
                        int angleMode, int hal, double rotation, double givenAngle,
                        int32_t *zone, int32_t *error) {
  *error = 0;
  // Set before the first way out, so the caller gets a valid zone on failure too.
  if (zone)
    *zone = 1;
  ProjectMainBlock *m = Main();
  if (!m || !rec_GetBody(alignment))
    return -1;
  const int view = ViewOfRecord(alignment);
  const TextLook look = Look(textStyle, view);
  if (look.height < kTol)
    return -1;
  Wendrel w;
  if (!AlignmentWendrel(alignment, &w, error))
    return -1;
  struct Located {
    double station = 0, offset = 0;
    GEO_Point3d foot{};
  };
  auto locate = [&](double x, double y, Located *out) {
    WendrelNode *node = nullptr;
    double t = 0;
    const GEO_Point p{x, y};
    return WDRL_LocatePointWendrel(&w, &p, &node, &t, &out->foot, &out->station, &out->offset);
  };
  Located pick, at;
  if (!locate(pickX, pickY, &pick)) {
    WDRL_DeleteWendrel(&w);
    return -1;
  }
  double station = pick.station;
  int z = 1;
  // A negative hal means plain lengths: the station stays the length along the alignment and the
  // zone stays 1.
  if (hal >= 0)
    modules_HalLengthToStation(hal, pick.station, &station, &z);
  if (zone)
    *zone = static_cast<int32_t>(z);
  std::string st = Station(station);
  // The short form keeps the part from the plus sign on: 12+34.50 becomes +34.50. A station
  // without a plus is left whole.
  if (!fullStation && st.find('+') != std::string::npos)
    st = st.substr(st.find('+'));
  const std::string line1 = Trim(std::string(prefix ? prefix : "") + " " + st);
  const std::string line2 =
      Trim(Fixed(Dec(kDecStation), std::fabs(pick.offset)) + " " +
           std::string(pick.offset <= 0 ? (leftWord ? leftWord : "") : (rightWord ? rightWord : "")));

  // The text direction as an angle counter-clockwise from +x.
  double nx = 0, ny = 0;
  {
    WendrelNode *node = nullptr;
    double t = 0;
    GEO_Point3d q{};
    double s = pick.station;
    WDRL_LocateStationWendrel(&w, &s, &node, &t, &q, &nx, &ny);
  }
  double azimuth = givenAngle;
  // In this mode the terms cancel to a = normal angle + rotation, so the text reads towards the
  // right of the alignment. A normal at 0 degrees with rotation 10 gives azimuth 80 and a text
  // angle of 10. In other modes the given azimuth is used and the rotation has no effect.
  if (angleMode == 'P')
    azimuth = 90 - AngleDeg(nx, ny) - rotation;
  const double a = (90 - azimuth) * kPi / 180;
  const double ux = std::cos(a), uy = std::sin(a);
  // The side of the label point picks the justification, not that of the picked point; a label
  // point that cannot be located counts as right. Justification 2 ends the text at its base, so
  // the step of one text height and the leader's landing go backwards.
  const int code = !locate(labelX, labelY, &at) || at.offset >= 0 ? rightJust : leftJust;
  const double h = look.height, sign = code == 2 ? -1 : 1;
  const GEO_Point base{labelX + ux * h * sign, labelY + uy * h * sign};
  const double spacing = m->groups.draft.lineSpacing[Unit()];
  const double angle = a * 180 / kPi;
  if (oneLine) {
    Text(Trim(line1 + " " + line2), layer, look, code, 0, base.x, base.y, angle, error);
  } else {
    // The two lines straddle the label point evenly. With a spacing of 0.5 and a height of 2, the
    // first stands 1.2 above and the second has its base 3.2 below, so its top is 1.2 below, and
    // the leader's landing passes between them.
    const double d1 = (spacing + 0.1) * h, d2 = (spacing + 1.1) * h;
    Text(line1, layer, look, code, 0, base.x - uy * d1, base.y + ux * d1, angle, error);
    if (*error == 0)
      Text(line2, layer, look, code, 0, base.x + uy * d2, base.y - ux * d2, angle, error);
  }
  if (*error == 0 && leader) {
    int lines = 0;
    text_SelectFont(look.font);
    const double width =
        std::max(font_StrWidth(line1.c_str(), look.font, 0, h, &lines),
                 font_StrWidth(line2.c_str(), look.font, 0, h, &lines)) * look.widthRatio + h;
    // Rebuilds the picked point from its foot on the alignment and the normal there. The leader
    // goes from it to the label point and on under the text; the extra height in the width covers
    // the step before the text.
    const GEO_Point from{pick.foot.x + nx * pick.offset, pick.foot.y + ny * pick.offset};
    Pline({from, {labelX, labelY}, {labelX + ux * width * sign, labelY + uy * width * sign}},
          layer, 0, error);
  }
  WDRL_DeleteWendrel(&w);
  Report(*error, __LINE__);
  return *error ? -1 : 0;
}
