// Drawing of the road views: grid, frame with ticks, zero line, annotation and the Wendrels of
// the display lists, through the plot layer's current output.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/records/plines.h"
#include "core/records/rec.h"
#include "core/records/style.h"
#include "core/runtime/host.h"
#include "core/runtime/settings.h"
#include "core/records/layer.h"
#include "drafting/device.h"
#include "drafting/plot_emitters.h"
#include "drafting/plotter.h"
#include "edit/polyrec.h"
#include "roads/transform.h"
#include "roads/alignments.h"
#include "roads/module_blocks.h"
#include "roads/road_views.h"
#include "roads/view_lists.h"
#include "roads/xsection.h"

using namespace corvex;

namespace {

// Draws a road view as a sequence of steps chosen by dn_roads_PlotRoadView. Most steps call Begin
// to load the view record and text metrics, check their flag and pen, and then send lines, markers
// and texts through the shared helpers. When the output is an explode, the line and Wendrel
// helpers create transformed records instead of emitting graphics. Steps that need grid positions
// call Intervals first, which refuses a grid that is too dense. The first error code reported is
// kept, and a stop request from the host ends the drawing loops.
constexpr int kCrossHaul = -999, kKeptApart = -777, kMassOrdinate = -1;
constexpr int kMaxChords = 1000;

// Indices into the words of a view record, so their order is fixed by that array. A grid, frame or
// zero pen of -1 switches its part off; the grid pen also governs the annotation.
enum Word { kTextSize, kYLimit, kXLimit, kGridPen, kLabelPen, kFramePen, kZeroPen,
            kMajorVPen, kTablePen, kMajorHPen };

RoadViewState *State() { return CurrentBlock<RoadViewState>(kRoadViewBlock); }

bool IsExplode(int output) { return output == PLOT_EXPLODE || output == PLOT_EXPLODE_TEXT; }

// Falls back to two decimals when there are no unit settings.
int Decimals(int kind) {
  const UnitSystemSettings *u = settings_Current();
  return u ? u->precision.decimals[kind] : 2;
}

// Context of one drawing step; it owns nothing. Begin sets r. The frame box and the object step
// fill their Step by hand and leave r null, so Word and Flag must not be used there.
struct Step {
  int output = 0, view = 0;
  RoadViewRecord *r = nullptr;
  RoadViewMetrics m;
  int32_t *error = nullptr;
  RoadGridAxis gx, gy;

  int Word(int k) const { return r->words[k]; }
  // Bits used here: 2 grid, 3 frame, 4 annotation, 5 zero line, 7 areas, 8 volumes. Bits 0 and 1
  // together hold the grid style.
  bool Flag(int bit) const { return (r->flags >> bit) & 1; }
};

// Must succeed before Word or Flag is called, since it sets the record they read. False when the
// view has no record or no metrics.
bool Begin(Step &s, int output, int view, const double window[4], int32_t *error) {
  s.output = output;
  s.view = view;
  s.error = error;
  s.r = dn_roads_ViewRecord(view);
  return s.r && dn_roads_GetViewTextMetrics(output, view, window, &s.m);
}

// Keeps the first code, so a later failure does not hide the original one. A null error pointer is
// accepted.
void Report(const Step &s, int code) {
  if (s.error && !*s.error)
    *s.error = code;
}

// The grid intervals of the step; false (code 500) when the spacing is too small.
bool Intervals(Step &s) {
  // In the mass haul view these two words say which grid lines are major, so they cannot serve as
  // limits and 1000 is used instead.
  const int xLimit = s.view == kRoadViewMassHaul ? 1000 : s.Word(kXLimit);
  const int yLimit = s.view == kRoadViewMassHaul ? 1000 : s.Word(kYLimit);
  const int code = dn_roads_ChooseGridIntervals(s.m.area, &s.r->values[1], &s.r->values[7],
                                                xLimit, yLimit, s.m.minX, s.m.minY, &s.gx,
                                                &s.gy);
  // An interval chosen automatically is written back to the view record, here for x and below for
  // y.
  if (s.gx.fallback)
    s.r->values[6] = s.gx.automatic;
  if (s.gy.fallback)
    s.r->values[12] = s.gy.automatic;
  // The x interval must exceed its minimum while the y interval may equal it. The negated
  // comparison also refuses an x interval that is not a number.
  if (code || !(s.gx.interval > s.m.minX) || s.gy.interval < s.m.minY) {
    Report(s, kGridTooFine);
    return false;
  }
  return true;
}

// Grid positions inside the area along one axis, with their index from 0.
std::vector<std::pair<double, long>> Positions(const RoadGridAxis &a, double lo, double hi) {
  std::vector<std::pair<double, long>> out;
  // A billionth of the interval keeps lines that rounding has put just outside the edge.
  const double eps = a.interval * 1e-9;
  for (int i = 0; i <= a.count; ++i) {
    // Multiplied rather than summed, so rounding errors do not pile up. The stored index counts
    // intervals from coordinate zero: first 40 and interval 20 give 60 at i = 1, with index 3.
    // Major lines therefore stay at the same coordinates when the window moves.
    const double v = a.first + i * a.interval;
    if (v >= lo - eps && v <= hi + eps)
      out.emplace_back(v, std::lround(v / a.interval));
  }
  return out;
}

bool Aborted() { return host_PollAbort() != 0; }

int CurrentLayer() { return layer_Table() ? layer_Table()->currentLayer : 0; }

// One line in the output; true when the host asked to stop.
bool Line(const Step &s, int pen, double x1, double y1, double x2, double y2) {
  // Pen words may be -1; the output gets pen 0 instead.
  if (pen < 0)
    pen = 0;
  double z1 = 0, z2 = 0;
  // An exploded line becomes a record on the current layer. The pen is not used and the result is
  // false even on failure, so the drawing goes on with the error reported.
  if (s.m.explode) {
    plot_TransformPoint(2, s.output, &x1, &y1, &z1);
    plot_TransformPoint(2, s.output, &x2, &y2, &z2);
    int32_t e = 0;
    dntype_NewPlineRec(CurrentLayer(), x1, y1, x2, y2, &e);
    if (e)
      Report(s, e);
    return false;
  }
  // The host is polled only after plot_EmitLine returns nonzero.
  return plot_EmitLine(0, s.output, 0, 0, pen, &x1, &y1, &z1, &x2, &y2, &z2, s.error) &&
         Aborted();
}

bool Point(const Step &s, int pen, double x, double y) {
  double z = 0;
  if (s.m.explode)
    plot_TransformPoint(2, s.output, &x, &y, &z);
  // Both explode outputs place the marker through PLOT_EXPLODE, and an explode is not interrupted.
  return plot_EmitMarkerAt(s.m.explode ? PLOT_EXPLODE : s.output, pen < 0 ? 0 : pen, &x, &y) &&
         !s.m.explode && Aborted();
}

// An estimate that gives each byte the same width; the label spacing tests rely on it.
double TextWidth(const Step &s, const char *text) {
  return static_cast<double>(std::strlen(text)) * s.m.charW;
}

// Queues a text (justification 0 left, 1 centre, 2 right; angle in degrees).
void Text(const Step &s, const char *text, int pen, int hJust, double x, double y,
          double angle = 0) {
  if (!text[0])
    return;
  double z = 0, h = s.m.charH;
  if (s.m.explode) {
    plot_TransformPoint(2, s.output, &x, &y, &z);
    // Transforming the insertion point does not scale the height, so the height takes its factor
    // from the matrix.
    h *= std::fabs(plot_Matrix()[5]);
  }
  plotbuff_AddText(text, 0, pen < 0 ? 0 : pen, 0, hJust, 0, x, y, 0, h, 1, 0, angle, 0, 0);
}

// Text beyond 159 characters is cut off. The arguments must match the format exactly, as they go
// straight to snprintf.
template <class... A> std::string Format(const char *format, A... args) {
  char buf[160];
  std::snprintf(buf, sizeof buf, format, args...);
  return buf;
}

Road *CurrentRoad() {
  RoadDesign *d = road_Get();
  if (!d || d->currentRoad < 0 || static_cast<std::size_t>(d->currentRoad) >= d->roads.size())
    return nullptr;
  return &d->roads[static_cast<std::size_t>(d->currentRoad)];
}

// The HAL whose stations label the x axis: the road's (view 33), its current roadway's (36).
int StationHal(int view) {
  Road *road = CurrentRoad();
  // A result of -1 makes StationLabels print the plain x value instead of a station.
  if (!road)
    return -1;
  if (view == kRoadViewMassHaul)
    return road->hal;
  if (view == kRoadViewSuper && road->currentRoadway >= 0 &&
      static_cast<std::size_t>(road->currentRoadway) < road->roadways.size())
    return road->roadways[static_cast<std::size_t>(road->currentRoadway)].hal;
  return -1;
}

// ---- Display lists

bool Visible(const Wendrel &w, const WendrelNode *n) { return WDRL_VisibleSegmentWendrel(&w, n); }

// Fills only a closed Wendrel of at least three nodes with a fill colour of 0 or more and a
// visible first node.
void Fill(const Step &s, const Wendrel &w, int kind) {
  if (w.count <= 2 || w.fillColor < 0 || !WDRL_ClosedWendrel(&w) || !w.first ||
      !WDRL_VisibleNodeWendrel(&w, w.first))
    return;
  std::vector<double> xs, ys;
  // Ends at the last node whatever its next pointer holds.
  for (const WendrelNode *n = w.first; n; n = n == w.last ? nullptr : n->next) {
    xs.push_back(n->point.x);
    ys.push_back(n->point.y);
  }
  const int count = static_cast<int>(xs.size());
  // The vector output takes world coordinates, the host output device coordinates. Other outputs
  // get no fill.
  if (s.output == PLOT_VECTORS) {
    host_VectorPolygon(w.fillColor, kind, count, xs.data(), ys.data());
  } else if (s.output == PLOT_HOST) {
    std::vector<int> dx(xs.size()), dy(xs.size());
    for (std::size_t i = 0; i < xs.size(); ++i)
      plot_WorldToDevice(xs[i], ys[i], &dx[i], &dy[i]);
    host_GraphicSetPen(w.fillColor);
    host_GraphicPolygon(kind, count, dx.data(), dy.data());
    // The pen was set directly on the host, so the remembered last pen no longer holds.
    dn_roads_ResetLastPen();
  }
}

// The Wendrel as a pline record of the target view, through the explode transform.
void Explode(const Step &s, const Wendrel &w) {
  // Works on a copy because the transform moves the points, and the display list must keep its
  // own.
  Wendrel copy;
  WDRL_InitializeWendrel(&copy);
  int e = 0;
  WDRL_CopyWendrel(&copy, &w, &e);
  if (e) {
    WDRL_DeleteWendrel(&copy);
    return;
  }
  WDRL_TransformWendrel(
      &copy, nullptr, nullptr, 1, nullptr, nullptr,
      [](void *, void *, double *x, double *y, double *z) { plot_TransformPoint(2, 0, x, y, z); });
  int32_t error = 0;
  polyrec_WendrelToRec(1, nullptr, 1, 0, 0, &copy, PLINE, CurrentLayer(),
                       w.color < 0 ? 0 : w.color, w.linetype, &error);
  WDRL_DeleteWendrel(&copy);
  if (error)
    Report(s, error);
}

// Returns true when the host asked to stop. An explode hands over the whole Wendrel as one record;
// other outputs get the fill first, so the outline lies on top of it.
bool DrawWendrel(const Step &s, const Wendrel &w, int fillKind, bool fill) {
  if (s.m.explode) {
    Explode(s, w);
    return false;
  }
  if (fill)
    Fill(s, w, fillKind);
  // Chords are made on a copy, which leaves the curves of the display list intact. If copying or
  // linearizing fails, no line is drawn.
  Wendrel lin;
  WDRL_InitializeWendrel(&lin);
  int e = 0;
  WDRL_CopyWendrel(&lin, &w, &e);
  const int32_t table[8] = {-1, -1, -1, kMaxChords, kMaxChords, kMaxChords, kMaxChords,
                            kMaxChords};
  if (!e)
    WDRL_LinearizeWendrel(table, kMaxChords, &lin, &e);
  bool stop = false;
  for (WendrelNode *n = lin.first; !e && !stop && n && n != lin.last; n = n->next)
    if (Visible(lin, n))
      stop = Line(s, w.color, n->point.x, n->point.y, n->next->point.x, n->next->point.y);
  WDRL_DeleteWendrel(&lin);
  return stop;
}

int PlotViewList(const Step &s) {
  RoadViewState *v = State();
  RoadDesign *d = road_Get();
  int list = -1;
  if (!v || !d || !dn_roads_FindViewList(s.view, &list))
    return 0;
  // Bit 1 of the design settings turns filling on.
  const bool fill = d->settings.flags & 2u;
  // Copies the pointers, not the Wendrels, so a change to the list while the host is polled cannot
  // upset the loop.
  const std::vector<Wendrel *> ws = v->lists[static_cast<std::size_t>(list)].wendrels;
  for (const Wendrel *w : ws) {
    // With a cross section present the fill kind is mod + 1, so mod 0 gives kind 1; without one it
    // is 0.
    const int kind = v->section ? static_cast<int>(w->mod) + 1 : 0;
    if (DrawWendrel(s, *w, kind, fill))
      return 0;
  }
  return 0;
}

int PlotExtraWendrels(const Step &s) {
  RoadViewState *v = State();
  RoadDesign *d = road_Get();
  if (!v || !d || !v->polys)
    return 0;
  const bool fill = d->settings.flags & 2u;
  for (int i = 0; i < v->polyCount; ++i)
    if (DrawWendrel(s, v->polys[i], 0, fill))
      return 0;
  return 0;
}

// ---- Annotation parts

void ValueLabels(Step &s) {
  const int decimals = Decimals(s.view == kRoadViewSuper ? kPrecVertical
                                : s.view == kRoadViewMassHaul ? kPrecRoadView
                                                              : kPrecElevation);
  // Superelevation is stored as a ratio and labelled in percent: 0.02 is shown as 2.
  const double factor = s.view == kRoadViewSuper ? 100 : 1;
  // At least 1, because it is used as a divisor below.
  const int every = s.Word(kYLimit) > 0 ? s.Word(kYLimit) : 1;
  for (const auto &[y, index] : Positions(s.gy, s.m.area[1], s.m.area[3])) {
    // With every = 5, index 10 is labelled and index 11 is not, which matches the major lines of
    // the grid.
    if (s.view == kRoadViewMassHaul && index % every != 0)
      continue;
    const std::string t = Format("%.*lf", decimals, y * factor);
    // Each value appears at both edges, justified so that the text runs into the area.
    Text(s, t.c_str(), s.Word(kLabelPen), 0, s.m.area[0], y);
    Text(s, t.c_str(), s.Word(kLabelPen), 2, s.m.area[2], y);
  }
}

void StationLabels(Step &s) {
  const int hal = StationHal(s.view);
  const int decimals = Decimals(kPrecDistance);
  const int every = s.Word(kXLimit) > 0 ? s.Word(kXLimit) : 1;
  std::vector<std::pair<double, std::string>> labels;
  for (const auto &[x, index] : Positions(s.gx, s.m.area[0], s.m.area[2])) {
    if (s.view == kRoadViewMassHaul && index % every != 0)
      continue;
    double value = x;
    int zone = 1;
    // Turns the length into the HAL's own station. The label position stays at x.
    if (hal >= 0)
      road_LengthToStationHal(hal, x, &value, &zone);
    labels.emplace_back(x, Format("%.*lf", decimals, value));
  }
  // Distance between labelled positions: interval 20 with every fifth one labelled gives 100.
  const double spacing =
      s.gx.interval * (s.view == kRoadViewMassHaul && every > 1 ? every : 1);
  bool thin = false;
  // The first and last labels stand for the rest. At interval 20 the limit is 16, so a width of 17
  // drops every second label.
  if (s.view != kRoadViewMassHaul && !labels.empty())
    thin = TextWidth(s, labels.front().second.c_str()) > 0.8 * s.gx.interval ||
           TextWidth(s, labels.back().second.c_str()) > 0.8 * s.gx.interval;
  // Lies in the bottom margin of three text heights that the metrics reserve on plotted outputs.
  const double y = s.m.area[1] - 1.5 * s.m.charH;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    if (thin && i % 2 == 1)
      continue;
    // Drops a label wider than two spacings, which would run over its neighbours even after
    // thinning.
    if (TextWidth(s, labels[i].second.c_str()) > 2 * spacing)
      continue;
    Text(s, labels[i].second.c_str(), s.Word(kLabelPen), 1, labels[i].first, y);
  }
}

void SlopeLabelsAlong(Step &s, const Wendrel &w) {
  const int percent = Decimals(kPrecVertical), ratio = Decimals(kPrecVertical);
  for (const WendrelNode *n = w.first; n && n != w.last; n = n->next) {
    if (!Visible(w, n))
      continue;
    const GEO_Point3d &a = n->point, &b = n->next->point;
    // Only segments whose whole x range lies inside the area are labelled.
    if (std::fmin(a.x, b.x) < s.m.area[0] || std::fmax(a.x, b.x) > s.m.area[2])
      continue;
    const double run = b.x - a.x, rise = b.y - a.y;
    if (std::fabs(rise) < 0.0001)
      continue;
    const double mid = (a.x + b.x) / 2;
    char text[64];
    // The side comes from the segment's midpoint, so slopes are signed outwards from x = 0.
    dn_roads_SlopeText(run, rise, mid >= 0 ? 1 : -1, percent, ratio, text, sizeof text);
    // A text longer than the horizontal run would spill over the neighbouring segments.
    if (!text[0] || TextWidth(s, text) > std::fabs(run))
      continue;
    const double angle = std::atan2(rise, run) * 57.29577951308232;
    // Keeps the text readable from below: 170 degrees becomes -10, and -170 becomes 10.
    const double shown = angle > 90 ? angle - 180 : angle < -90 ? angle + 180 : angle;
    Text(s, text, s.Word(kLabelPen), 1, mid, (a.y + b.y) / 2, shown);
  }
}

void SlopeLabels(Step &s) {
  RoadViewState *v = State();
  if (!v)
    return;
  // When extra Wendrels are set, only the first is labelled and the section is left out.
  if (v->polys && v->polyCount > 0) {
    SlopeLabelsAlong(s, v->polys[0]);
    return;
  }
  Xsection *x = v->section;
  if (!x)
    return;
  // Labels the first ground surface when there is one, then each placed SIT.
  if (const Wendrel *g = xs_GetSurfaceWendrel(*x, x->firstGround))
    SlopeLabelsAlong(s, *g);
  for (const Wendrel &w : x->sitWendrels)
    SlopeLabelsAlong(s, w);
}

// Null for a phase out of range; callers then use a wording without the phase.
const char *PhaseName(int phase) {
  RoadDesign *d = road_Get();
  if (!d || phase < 0 || static_cast<std::size_t>(phase) >= d->phases.size())
    return nullptr;
  return d->phases[static_cast<std::size_t>(phase)].name;
}

const Material *MaterialOf(int m) {
  RoadDesign *d = road_Get();
  if (!d || m < 0 || static_cast<std::size_t>(m) >= d->materials.size())
    return nullptr;
  return &d->materials[static_cast<std::size_t>(m)];
}

// The material's colour comes first, then the display colour of the phase in mod. A colour of 0
// counts as unset and gives the label pen.
int CurvePen(const Step &s, const Wendrel &w) {
  int pen = 0;
  if (const Material *m = MaterialOf(w.index))
    pen = m->colour;
  else if (RoadDesign *d = road_Get();
           d && static_cast<int32_t>(w.mod) >= 0 && w.mod < d->phases.size())
    pen = d->phases[w.mod].display1;
  return pen ? pen : s.Word(kLabelPen);
}

const MassHaul *MassHaulOfPhase(const Road &road, int phase) {
  for (const MassHaul &m : road.massHauls)
    if (m.phase == phase)
      return &m;
  return nullptr;
}

void SkipsAndPoints(Step &s) {
  Road *road = CurrentRoad();
  int list = -1;
  // Without mass haul curves in the display list nothing is marked.
  RoadViewState *v = State();
  if (!road || !v || !dn_roads_FindViewList(kRoadViewMassHaul, &list) ||
      v->lists[static_cast<std::size_t>(list)].wendrels.empty())
    return;
  const int pen = s.Word(kLabelPen);
  const double y = s.m.area[1];
  // Writes upright text from the bottom edge at the station's length. A station that does not
  // convert on the HAL is left out.
  auto at = [&](double station, int zone, const std::string &text, int hal) {
    double length = 0;
    if (road_StationToLengthHal(hal, station, zone, &length) == 0)
      Text(s, text.c_str(), pen, 0, length, y, 90);
  };
  for (const Skip &k : road->skips) {
    at(k.beginStation, k.beginZone, Format(" Begin - %s ", k.description), road->hal);
    at(k.endStation, k.endZone, Format(" End - %s ", k.description), road->hal);
  }
  for (const Sigpt &p : road->sigpts) {
    std::string text;
    // Kind 3 carries its own text; for kind 1 ref1 is a roadway index, for kind 2 a HAL index. An
    // index out of range leaves the text empty and the point is skipped.
    switch (p.Kind()) {
    case 3: text = Format(" %s ", p.description.c_str()); break;
    case 1:
      if (p.ref1 >= 0 && static_cast<std::size_t>(p.ref1) < road->roadways.size())
        text = Format(" CL - %s ", road->roadways[static_cast<std::size_t>(p.ref1)].name);
      break;
    case 2:
      if (RoadDesign *d = road_Get(); p.ref1 >= 0 && static_cast<std::size_t>(p.ref1) < d->hals.size())
        text = Format(" %s ", d->hals[static_cast<std::size_t>(p.ref1)].name);
      break;
    default: break;
    }
    if (!text.empty())
      at(p.station, p.zone, text, road->hal);
  }
}

// Balance lines are numbered downwards from -2, so the two special codes inside that range must be
// excluded.
bool IsBalanceLine(const Wendrel &w) { return w.index <= -2 && w.index != kCrossHaul && w.index != kKeptApart; }

void TurningValues(Step &s, const std::vector<Wendrel *> &ws) {
  const int decimals = Decimals(kPrecRoadView);
  for (const Wendrel *w : ws) {
    if (w->count < 2 || WDRL_ClosedWendrel(w) || IsBalanceLine(*w))
      continue;
    const int pen = CurvePen(s, *w);
    // The text is turned by 90 degrees, so right justification places it below the node and left
    // justification above it.
    auto put = [&](const WendrelNode *n, bool rising) {
      const std::string t = Format(" %.*lf ", decimals, n->point.y);
      Text(s, t.c_str(), pen, rising ? 2 : 0, n->point.x, n->point.y, 90);
    };
    // A material curve gets only its end value.
    if (w->index >= 0) {
      put(w->last, w->last->prev && w->last->point.y < w->last->prev->point.y);
      continue;
    }
    // The last direction that was not flat. For heights 0, 5, 5, 2 the first 5 is passed over and
    // the second is labelled, so a flat top gets one value.
    int previous = 0;
    for (const WendrelNode *n = w->first; n; n = n == w->last ? nullptr : n->next) {
      const WendrelNode *next = n == w->last ? nullptr : n->next;
      const int dir = next ? (next->point.y > n->point.y ? 1 : next->point.y < n->point.y ? -1 : 0)
                           : previous;
      // The end nodes are labelled in any case, inner nodes only when visible and where the
      // direction changes.
      if (n == w->first || n == w->last ||
          (WDRL_VisibleNodeWendrel(w, n) && dir != 0 && previous != 0 && dir != previous))
        put(n, dir > 0);
      if (dir != 0)
        previous = dir;
    }
  }
}

// Writes each curve's name at its last node. The index tells the kind of curve, mod the phase.
void CurveNames(Step &s, const std::vector<Wendrel *> &ws) {
  Road *road = CurrentRoad();
  for (const Wendrel *w : ws) {
    if (!w->last)
      continue;
    const char *phase = PhaseName(static_cast<int32_t>(w->mod));
    std::string t;
    int pen = 0;
    if (const Material *m = MaterialOf(w->index)) {
      t = phase ? Format(" %s - %s", phase, m->name) : Format(" %s", m->name);
      pen = m->colour;
    } else if (w->index == kMassOrdinate) {
      t = phase ? Format(" %s - mass ordinate", phase) : std::string(" Mass ordinate");
    } else if (w->index == kCrossHaul) {
      t = phase ? Format(" %s - cross haul", phase) : std::string(" Cross haul");
    } else if (w->index == kKeptApart) {
      t = phase ? Format(" %s - unsuitable", phase) : std::string(" Waste");
    } else if (w->index <= -2) {
      // Index -2 is balance 0 and is shown as 1; index -4 is balance 2 and is shown as 3.
      const int n = -w->index - 2;
      const MassHaul *mh = road ? MassHaulOfPhase(*road, static_cast<int32_t>(w->mod)) : nullptr;
      if (!mh)
        t = Format(" %d", n + 1);
      else if (static_cast<std::size_t>(n) < mh->balances.size())
        t = mh->balances[static_cast<std::size_t>(n)].kind < 1 ? Format(" <=%d", n + 1)
                                                               : Format(" %d=>", n + 1);
      pen = w->color;
    } else {
      continue;
    }
    Text(s, t.c_str(), pen ? pen : s.Word(kLabelPen), 0, w->last->point.x, w->last->point.y);
  }
}

} // namespace

// The form depends on run / rise: 10 over 0.2 gives 50 and prints 2%, 4 over 2 prints 2:1, and 1
// over 2 prints 1:2. A negative side flips the sign, so a crown falling 2% both ways reads -2% on
// each side. Level and practically vertical segments leave the text empty.
void dn_roads_SlopeText(double run, double rise, int side, int percentDecimals,
                        int ratioDecimals, char *out, int size) {
  out[0] = '\0';
  if (std::fabs(rise) < 0.0001)
    return;
  const double r = run / rise, k = side >= 0 ? 1 : -1;
  if (std::fabs(r) > 9.999)
    std::snprintf(out, static_cast<std::size_t>(size), "%.*lf%%", percentDecimals, k * 100 / r);
  else if (std::fabs(r) > 0.99)
    std::snprintf(out, static_cast<std::size_t>(size), "%.*lf:1", ratioDecimals, k * r);
  else if (std::fabs(r) > 0.00001)
    std::snprintf(out, static_cast<std::size_t>(size), "1:%.*lf", ratioDecimals, k / r);
}

int dn_roads_GetViewTextMetrics(int output, int viewId, const double window[4],
                                RoadViewMetrics *m) {
  const RoadViewRecord *r = dn_roads_ViewRecord(viewId);
  if (!r)
    return 0;
  // A text size of 0 or less counts as 8.
  const double size = r->words[kTextSize] > 0 ? r->words[kTextSize] : 8;
  *m = RoadViewMetrics{};
  m->explode = IsExplode(output);
  // heights in the view's own units: divided by its vertical exaggeration
  const double scale = r->values[0] > 0 ? r->values[0] : 1;
  if (m->explode) {
    double corners[8];
    // Only the area is used; the corners are a required output of the call.
    dn_roads_GetExplodeWindow(corners, m->area);
    double h = style_GetHeight(style_GetCurrent());
    if (!(h > 0))
      h = 1;
    // Size 8 gives the height of the current text style, size 12 one and a half times that.
    m->charW = h * size / 8;
    m->charH = m->charW / scale;
    m->minX = m->minY = 0.1;
    return 1;
  }
  const PlotState &st = plot_State();
  m->charW = size * st.unitsX;
  m->charH = size * st.unitsY / scale;
  // A grid closer than five output units is too fine. With unitsX 0.5 the minimum is 2.5, and a
  // text of size 8 is 4 wide.
  m->minX = 5 * st.unitsX;
  m->minY = 5 * st.unitsY / scale;
  // Leaves room around the grid: one character on the left, three on the right, three text heights
  // below for the station labels and one above.
  m->area[0] = window[0] + m->charW;
  m->area[1] = window[1] + 3 * m->charH;
  m->area[2] = window[2] - 3 * m->charW;
  m->area[3] = window[3] - m->charH;
  return 1;
}

int dn_roads_PlotViewGrid(int output, int viewId, const double window[4], int32_t *error) {
  Step s;
  // The order matters: Begin loads the record that the flag and pen tests read, and Intervals runs
  // only for a grid that is switched on.
  if (!Begin(s, output, viewId, window, error) || !s.Flag(2) || s.Word(kGridPen) == -1 ||
      !Intervals(s))
    return 0;
  const auto xs = Positions(s.gx, s.m.area[0], s.m.area[2]);
  const auto ys = Positions(s.gy, s.m.area[1], s.m.area[3]);
  // Style 0 draws points, 1 small crosses, 2 and 3 full lines.
  const int style = s.r->flags & 3;
  const int pen = s.Word(kGridPen);
  const bool mass = viewId == kRoadViewMassHaul;
  const int yEvery = s.Word(kYLimit) > 0 ? s.Word(kYLimit) : 1;
  const int xEvery = s.Word(kXLimit) > 0 ? s.Word(kXLimit) : 1;
  if (style == 0 || style == 1) {
    // Each arm reaches a quarter character from the centre, so a cross is half a character wide
    // and high.
    const double half = s.m.charW / 4, halfY = s.m.charH / 4;
    for (const auto &[y, j] : ys)
      for (const auto &[x, i] : xs) {
        const bool stop = style == 0 ? Point(s, pen, x, y)
                                     : Line(s, pen, x - half, y, x + half, y) ||
                                           Line(s, pen, x, y - halfY, x, y + halfY);
        if (stop)
          return 0;
      }
    return 0;
  }
  // In the mass haul view lines whose index divides by yEvery use the major pen. Since indices
  // count from zero, the line at 0 is a major one.
  for (const auto &[y, j] : ys)
    if (Line(s, mass && j % yEvery == 0 ? s.Word(kMajorHPen) : pen, s.m.area[0], y, s.m.area[2],
             y))
      return 0;
  for (const auto &[x, i] : xs)
    if (Line(s, mass && i % xEvery == 0 ? s.Word(kMajorVPen) : pen, x, s.m.area[1], x,
             s.m.area[3]))
      return 0;
  return 0;
}

// The box stands one character outside the area. Returns 1 as soon as a side is stopped by the
// host, and the remaining sides are skipped.
int dn_roads_PlotFrameBox(const RoadViewMetrics &m, int output, int pen, int32_t *error) {
  Step s;
  s.output = output;
  s.m = m;
  s.error = error;
  const double x0 = m.area[0] - m.charW, y0 = m.area[1] - m.charH, x1 = m.area[2] + m.charW,
               y1 = m.area[3] + m.charH;
  return Line(s, pen, x0, y0, x1, y0) || Line(s, pen, x1, y0, x1, y1) ||
         Line(s, pen, x1, y1, x0, y1) || Line(s, pen, x0, y1, x0, y0);
}

int dn_roads_PlotViewFrame(int output, int viewId, const double window[4], int32_t *error) {
  Step s;
  if (!Begin(s, output, viewId, window, error) || !s.Flag(3) || s.Word(kFramePen) == -1)
    return 0;
  // The box is drawn before the intervals are checked, so a grid that is too fine costs only the
  // ticks.
  if (dn_roads_PlotFrameBox(s.m, output, s.Word(kFramePen), error) || !Intervals(s))
    return 0;
  const double x0 = s.m.area[0] - s.m.charW, y0 = s.m.area[1] - s.m.charH,
               x1 = s.m.area[2] + s.m.charW, y1 = s.m.area[3] + s.m.charH;
  // Ticks at coordinate 0 take the zero pen unless it is switched off.
  auto penAt = [&](double v) {
    return std::fabs(v) <= 0.0001 && s.Word(kZeroPen) != -1 ? s.Word(kZeroPen) : s.Word(kFramePen);
  };
  // Half the tick length. Ticks on the x axis are upright and so measured in text heights, those
  // on the y axis in widths.
  const double tx = s.m.charH / 4, ty = s.m.charW / 4;
  for (const auto &[x, i] : Positions(s.gx, s.m.area[0], s.m.area[2]))
    if (Line(s, penAt(x), x, y0 - tx, x, y0 + tx) || Line(s, penAt(x), x, y1 - tx, x, y1 + tx))
      return 0;
  for (const auto &[y, j] : Positions(s.gy, s.m.area[1], s.m.area[3]))
    if (Line(s, penAt(y), x0 - ty, y, x0 + ty, y) || Line(s, penAt(y), x1 - ty, y, x1 + ty, y))
      return 0;
  return 0;
}

int dn_roads_PlotZeroLineLabels(const RoadViewMetrics &m, int32_t *error) {
  RoadViewState *v = State();
  Road *road = CurrentRoad();
  const RoadViewRecord *r = dn_roads_ViewRecord(kRoadViewXsect);
  if (!v || !v->section || !r)
    return 0;
  Step s;
  s.m = m;
  s.error = error;
  // The cast only satisfies the field's type; nothing here writes to the record.
  s.r = const_cast<RoadViewRecord *>(r);
  const Xsection &x = *v->section;
  const int pen = s.Word(kLabelPen);
  const double top = m.area[3] + m.charH / 2;
  char main[64] = {};
  const int hal = road ? road->hal : -1;
  // The section's station on the road's HAL goes above x = 0, the reference for the roadway labels
  // below.
  road_FormatStation(x.length, hal, 0, main);
  Text(s, main, pen, 1, 0, top);
  RoadDesign *d = road_Get();
  for (const RoadwaySlot &slot : x.roadways) {
    // A slot without a valid roadway of the current road gets no label.
    if (!road || slot.roadway < 0 || static_cast<std::size_t>(slot.roadway) >= road->roadways.size())
      continue;
    const Roadway &rw = road->roadways[static_cast<std::size_t>(slot.roadway)];
    double length = 0;
    char own[64] = {};
    if (d && rw.hal >= 0 && road_StationToLengthHal(rw.hal, slot.station, slot.zone, &length) == 0)
      road_FormatStation(length, rw.hal, 0, own);
    // A roadway's own station is shown only where it differs from the main one, and is raised by
    // 1.5 text heights to keep clear of it.
    if (own[0] && std::strcmp(own, main) != 0)
      Text(s, own, pen, 1, slot.offset, top + 1.5 * m.charH);
    const std::string name = Format(" CL- %s", rw.name);
    Text(s, name.c_str(), pen, 0, slot.offset, top, 90);
  }
  return 0;
}

int dn_roads_PlotViewZeroLine(int output, int viewId, const double window[4], int32_t *error) {
  Step s;
  if (!Begin(s, output, viewId, window, error) || !s.Flag(5) || s.Word(kZeroPen) == -1)
    return 0;
  const double *a = s.m.area;
  // The mass haul view has a horizontal zero line, the others a vertical one, each drawn only when
  // 0 lies within the area.
  if (viewId == kRoadViewMassHaul) {
    if (a[1] <= 0 && a[3] >= 0)
      Line(s, s.Word(kZeroPen), a[0], 0, a[2], 0);
    return 0;
  }
  // The labels follow only in the cross section view, and only when the line was not stopped by
  // the host.
  if (a[0] <= 0 && a[2] >= 0 && !Line(s, s.Word(kZeroPen), 0, a[1], 0, a[3]) &&
      viewId == kRoadViewXsect)
    dn_roads_PlotZeroLineLabels(s.m, error);
  return 0;
}

int dn_roads_PlotViewAnnotation(int output, int viewId, const double window[4],
                                int32_t *error) {
  Step s;
  if (!Begin(s, output, viewId, window, error) || !s.Flag(4) || s.Word(kGridPen) == -1 ||
      !Intervals(s))
    return 0;
  ValueLabels(s);
  StationLabels(s);
  if (viewId == kRoadViewXsect || viewId == kRoadViewSuper)
    SlopeLabels(s);
  if (viewId == kRoadViewMassHaul) {
    RoadViewState *v = State();
    int list = -1;
    SkipsAndPoints(s);
    if (v && dn_roads_FindViewList(kRoadViewMassHaul, &list)) {
      // The pointers are copied once so that values and names are written for the same set of
      // curves.
      const std::vector<Wendrel *> ws = v->lists[static_cast<std::size_t>(list)].wendrels;
      TurningValues(s, ws);
      CurveNames(s, ws);
    }
  }
  return 0;
}

int dn_roads_PlotAreasVolumesTable(int output, int viewId, const double window[4],
                                   int32_t *error) {
  Step s;
  const RoadViewState *v = State();
  const RoadDesign *d = road_Get();
  if (viewId != kRoadViewXsect || !v || !v->section || !d ||
      !Begin(s, output, viewId, window, error))
    return 0;
  const bool areas = s.Flag(7), volumes = s.Flag(8);
  if (!areas && !volumes)
    return 0;
  // With annotation on, the rows stand twice as far apart.
  const double spacing = s.m.charH * (s.Flag(4) ? 3 : 1.5);
  // Rows closer than the minimum could not be read; the table is refused with the same code as a
  // grid.
  if (spacing < s.m.minY) {
    Report(s, kGridTooFine);
    return 0;
  }
  const Xsection &x = *v->section;
  const bool phases = d->settings.flags & 0x100u;
  const bool metric = settings_CurrentIndex() == 1;
  const UnitSystemSettings *u = settings_Current();
  // A missing or nearly zero factor becomes 1, so the division below stays defined.
  const double factor = u && std::fabs(u->volumeFactor) > 0.001 ? u->volumeFactor : 1;
  const int decimals = Decimals(kPrecArea);
  const int pen = s.Word(kTablePen);
  const double left = s.m.area[0];
  double y = s.m.area[3];
  // Moves down before writing, so the first row lies one spacing below the top. An empty text
  // still uses up its row, which keeps the table in place when the station is not shown.
  auto line = [&](const std::string &text, int linePen) {
    y -= spacing;
    Text(s, text.c_str(), linePen, 0, left, y);
  };
  line(s.Flag(4) ? Format("%.2lf", x.station) : std::string(), pen);
  line(std::string(areas ? "Areas " : "") + (areas && volumes ? "&  " : "") +
           (volumes ? "Volumes" : ""),
       pen);
  // The column widths here must match those of the rows below, or the columns shift.
  std::string header = Format("%-16s", "Pro->Material");
  if (phases)
    header += Format("%-16s", "Pro->Phase");
  if (areas)
    header += Format("%-9s", metric ? "Area m2" : "Area ft2");
  if (volumes)
    header += Format("%-9s", metric ? "Volume m3" : "Volume yd3");
  line(header, pen);
  for (const VolumeEntry &e : x.volumes[0]) {
    // Entries whose material is not in the table are left out.
    const Material *m = MaterialOf(e.key1);
    if (!m)
      continue;
    std::string row = Format("%-16s", m->name);
    if (phases) {
      const char *phase = PhaseName(e.key0);
      row += Format("%-16s", phase ? phase : "  ");
    }
    if (areas)
      row += Format("%-9.*lf", decimals, e.area);
    if (volumes)
      row += Format("%-9.*lf", decimals, e.volume / factor);
    line(row, m->colour != 0 ? m->colour : pen);
    if (Aborted())
      break;
  }
  return 0;
}

int dn_roads_PlotSectionTables(int output, int viewId, const double window[4],
                               int32_t *error) {
  return dn_roads_PlotAreasVolumesTable(output, viewId, window, error);
}

// Does without Begin: the display lists carry their own colours, and only the explode state of the
// metrics is needed. A view without a record can therefore still show its objects.
int dn_roads_PlotViewObjects(int output, int viewId, const double * /*window*/,
                             int32_t *error) {
  Step s;
  s.output = output;
  s.view = viewId;
  s.error = error;
  s.m.explode = IsExplode(output);
  PlotViewList(s);
  PlotExtraWendrels(s);
  return 0;
}

// Steps run in the listed order, so later ones lie on top. Their results are not looked at: a stop
// request ends the current step, and the next one still starts. An unknown view draws nothing.
int dn_roads_PlotRoadView(int output, int viewId, const double window[4], int32_t *error) {
  using StepFn = int (*)(int, int, const double *, int32_t *);
  static constexpr StepFn kGrid = dn_roads_PlotViewGrid, kFrame = dn_roads_PlotViewFrame,
                          kZero = dn_roads_PlotViewZeroLine, kNotes = dn_roads_PlotViewAnnotation,
                          kTables = dn_roads_PlotSectionTables, kList = dn_roads_PlotViewObjects;
  std::vector<StepFn> steps;
  switch (viewId) {
  case kRoadViewHost: steps = {kList}; break;
  case kRoadViewMassHaul:
    // An exploded mass haul view leaves out the zero line and places its curves after the
    // annotation.
    steps = IsExplode(output) ? std::vector<StepFn>{kGrid, kFrame, kNotes, kList}
                              : std::vector<StepFn>{kGrid, kList, kFrame, kZero, kNotes};
    break;
  case kRoadViewXsect: steps = {kGrid, kList, kFrame, kZero, kNotes, kTables}; break;
  case kRoadViewSuper: steps = {kFrame, kGrid, kZero, kList, kNotes}; break;
  default: return 0;
  }
  for (StepFn f : steps)
    f(output, viewId, window, error);
  return 0;
}
