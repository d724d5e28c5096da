// Road views: settings records and their exports, extents, picks, the explode transform and
// window, the view-state reset, the superelevation view and the grid intervals.
#include "roads/road_views.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <new>

#include "core/runtime/shell.h"
#include "core/file/dn_db.h"
#include "drafting/plot_emitters.h"
#include "drafting/plotter.h"
#include "core/records/views.h"
#include "drafting/xform.h"
#include "edit/sel.h"
#include "roads/module_blocks.h"
#include "roads/super.h"
#include "roads/transform.h"
#include "roads/view_lists.h"
#include "roads/xsection.h"

using namespace corvex;

namespace {

// Callers test the result for null and then fall back to a default or do nothing.
RoadViewState *State() { return CurrentBlock<RoadViewState>(kRoadViewBlock); }

// An unset box is inverted, its minimum above its maximum, so the first point grown into it sets
// both sides. FinishBox later recognises sides that nothing touched by these same values.
constexpr double kUnsetMin = 9.99e29, kUnsetMax = -9.99e29;

// The explode window: four corners and the area (x min, y min, x max, y max).
double g_corners[8] = {};
double g_area[4] = {};

void InitBox(GEO_Rect *box) { *box = GEO_Rect{kUnsetMin, kUnsetMin, kUnsetMax, kUnsetMax}; }

// The ends of the visible segments (a curved segment by its extents).
void Grow(const Wendrel &w, GEO_Rect *box, bool *found) {
  // A node stands for the segment from itself to the next node, so the walk stops before w.last,
  // which starts no segment.
  for (const WendrelNode *n = w.first; n && n != w.last; n = n->next) {
    if (!WDRL_VisibleSegmentWendrel(&w, n))
      continue;
    // A curve can bulge past its two ends, so its extents are added as well as the end points.
    if (n->curve)
      GEO_RectUpdateMinmaxRect(&n->extents, box);
    // Both ends are taken because the neighbouring segment may be hidden and would then not
    // contribute the shared node.
    for (const WendrelNode *e : {n, static_cast<const WendrelNode *>(n->next)}) {
      const GEO_Point p{e->point.x, e->point.y};
      GEO_UpdateMinmaxRect(&p, box);
    }
    *found = true;
  }
}

// Each side is replaced on its own: a side still at its unset value becomes -100 or 100, and a
// side that was grown keeps its value.
void FinishBox(GEO_Rect *box) {
  if (box->xmin >= kUnsetMin)
    box->xmin = -100;
  if (box->ymin >= kUnsetMin)
    box->ymin = -100;
  if (box->xmax <= kUnsetMax)
    box->xmax = 100;
  if (box->ymax <= kUnsetMax)
    box->ymax = 100;
}

// The result points into the lists vector, so it must not be kept across a change to that vector.
const RoadViewList *ListOf(int viewId) {
  int index = -1;
  RoadViewState *v = State();
  if (!v || !dn_roads_FindViewList(viewId, &index))
    return nullptr;
  return &v->lists[static_cast<std::size_t>(index)];
}

void GrowByExtra(GEO_Rect *box, bool *found) {
  RoadViewState *v = State();
  if (!v || !v->polys)
    return;
  for (int i = 0; i < v->polyCount; ++i)
    Grow(v->polys[i], box, found);
}

// Layout of the packed values: 0 is the scale, 1 to 5 the x intervals, 6 autoX, 7 to 11 the y
// intervals, 12 autoY. The selected item is not in the record; DN_GetRDGridSettings adds it from
// the view state.
void ToSettings(const RoadViewRecord &r, DN_RoadViewSettings *s) {
  s->scale = r.values[0];
  for (int i = 0; i < 5; ++i) {
    s->xIntervals[i] = r.values[1 + i];
    s->yIntervals[i] = r.values[7 + i];
  }
  s->autoX = r.values[6];
  s->autoY = r.values[12];
  s->gridStyle = r.flags & 3;
  s->gridOn = (r.flags >> 2) & 1;
  s->frameOn = (r.flags >> 3) & 1;
  s->annotationOn = (r.flags >> 4) & 1;
  s->zeroLineOn = (r.flags >> 5) & 1;
  s->selectedOnly = (r.flags >> 6) & 1;
  s->areasOn = (r.flags >> 7) & 1;
  s->volumesOn = (r.flags >> 8) & 1;
  // The order of these pointers is the order of the record's words and must match the values array
  // in SettingsFields, or a load followed by a save would shuffle pens and limits.
  int32_t *words[10] = {&s->textSize,    &s->yLineLimit,       &s->xLineLimit,
                        &s->gridPen,     &s->labelPen,         &s->framePen,
                        &s->zeroLinePen, &s->majorVerticalPen, &s->tablePen,
                        &s->majorHorizontalPen};
  for (int i = 0; i < 10; ++i)
    *words[i] = r.words[i];
  s->view = r.viewId;
}

// The grid style is clamped to 0..2, so 3 becomes 2, and the switches become exactly 0 or 1.
// Annotation comes before frame in this list, whereas in the record's flags frame is bit 3 and
// annotation bit 4.
void SettingsFields(const DN_RoadViewSettings &s, int fields[8], int16_t words[10]) {
  // the order dn_roads_SaveRoadView takes: style, grid, annotation, frame, zero line, bits 6-8
  fields[0] = s.gridStyle < 0 ? 0 : (s.gridStyle > 2 ? 2 : s.gridStyle);
  fields[1] = s.gridOn != 0;
  fields[2] = s.annotationOn != 0;
  fields[3] = s.frameOn != 0;
  fields[4] = s.zeroLineOn != 0;
  fields[5] = s.selectedOnly != 0;
  fields[6] = s.areasOn != 0;
  fields[7] = s.volumesOn != 0;
  const int32_t values[10] = {s.textSize,    s.yLineLimit,       s.xLineLimit, s.gridPen,
                              s.labelPen,    s.framePen,         s.zeroLinePen,
                              s.majorVerticalPen, s.tablePen,    s.majorHorizontalPen};
  // Narrowed to 16 bits; values from -32768 to 32767 pass unchanged.
  for (int i = 0; i < 10; ++i)
    words[i] = static_cast<int16_t>(values[i]);
}

int SaveSettings(const DN_RoadViewSettings &s) {
  int fields[8];
  int16_t words[10];
  SettingsFields(s, fields, words);
  double x[5], y[5];
  for (int i = 0; i < 5; ++i) {
    x[i] = s.xIntervals[i];
    y[i] = s.yIntervals[i];
  }
  return dn_roads_SaveRoadView(s.view, s.scale, x, y, fields, words);
}

} // namespace

// ---- Settings records

RoadViewRecord *dn_roads_ViewRecord(int viewId) {
  // The pointer returned below leads into d->views and goes stale when that vector reallocates,
  // for instance when dn_roads_GetOrMakeRoadView appends a record.
  int index = -1;
  RoadDesign *d = road_Get();
  if (!d || !dn_roads_FindRoadView(viewId, &index))
    return nullptr;
  return &d->views[static_cast<std::size_t>(index)];
}

RoadViewRecord dn_roads_DefaultRoadView(int viewId) {
  RoadViewRecord r;
  r.viewId = static_cast<int16_t>(viewId);
  static constexpr double kX33[5] = {100, 100, 100, 100, 100};
  static constexpr double kY33[5] = {2000, 2000, 2000, 2000, 2000};
  static constexpr double kX36[5] = {5, 10, 50, 100, 1000};
  static constexpr double kY36[5] = {0.005, 0.01, 0.02, 0.05, 0.1};
  static constexpr double kX35[5] = {0.5, 1, 5, 10, 100};
  static constexpr double kY35[5] = {0.5, 1, 5, 10, 50};
  static constexpr int16_t kWords33[10] = {8, 5, 5, 8, 14, 10, 13, 7, 8, 7};
  static constexpr int16_t kWords[10] = {8, 13, 21, 8, 14, 10, 13, 11, 14, 14};
  // There are three sets of defaults: mass haul, superelevation, and one shared by every other
  // view id.
  const double *x = viewId == kRoadViewMassHaul ? kX33 : viewId == kRoadViewSuper ? kX36 : kX35;
  const double *y = viewId == kRoadViewMassHaul ? kY33 : viewId == kRoadViewSuper ? kY36 : kY35;
  r.values[0] = viewId == kRoadViewMassHaul ? 0.05 : viewId == kRoadViewSuper ? 1000 : 1.0;
  for (int i = 0; i < 5; ++i) {
    r.values[1 + i] = x[i];
    r.values[7 + i] = y[i];
  }
  // Slots 6 and 12 are autoX and autoY. The flags set below add up to 446: grid style 2 plus bits
  // 2 to 5, 7 and 8. Bit 6, selected only, stays clear.
  r.values[6] = r.values[12] = 1.0;
  // lines, grid, frame, annotation, zero line, areas and volumes on
  r.flags = 2u | 1u << 2 | 1u << 3 | 1u << 4 | 1u << 5 | 1u << 7 | 1u << 8;
  // The byte count comes from the record, so both word tables must keep the element type and
  // length of r.words.
  std::memcpy(r.words, viewId == kRoadViewMassHaul ? kWords33 : kWords, sizeof r.words);
  return r;
}

RoadViewRecord *dn_roads_GetOrMakeRoadView(int viewId) {
  if (RoadViewRecord *r = dn_roads_ViewRecord(viewId))
    return r;
  RoadDesign *d = road_Get();
  if (!d)
    return nullptr;
  try {
    // Appending can move the whole vector, so record pointers obtained earlier must be fetched
    // again after this call.
    d->views.push_back(dn_roads_DefaultRoadView(viewId));
  } catch (const std::bad_alloc &) {
    // Running out of memory is reported as null, the same as having no road design.
    return nullptr;
  }
  // A newly made superelevation record also resets the selected item to 200, the value
  // dn_roads_SelectedItem gives when there is no view state.
  if (viewId == kRoadViewSuper)
    if (RoadViewState *v = State())
      v->firstWord = 200;
  return &d->views.back();
}

int32_t dn_roads_SelectedItem() {
  RoadViewState *v = State();
  return v ? v->firstWord : 200;
}

// ---- View state

void dn_roads_FreeViewState() {
  RoadViewState *v = State();
  if (!v)
    return;
  // The host's array stays with the host; only the nodes of its Wendrels go.
  for (int i = 0; v->polys && i < v->polyCount; ++i)
    WDRL_DeleteWendrel(&v->polys[i]);
  // With polys null, GrowByExtra finds nothing and a second call has no nodes left to delete.
  v->polys = nullptr;
  v->polyCount = 0;
  // The current section belongs to its caller: forgotten, never freed here.
  v->showSection = 0;
  v->section = nullptr;
  // Swapping with an empty vector releases the storage too, which clear() would not do.
  std::vector<RoadViewList>().swap(v->lists);
}

int dn_roads_BuildSuperView() {
  RoadDesign *d = road_Get();
  SuperSession *s = xs_GetSuperSession();
  const RoadViewRecord *r = dn_roads_ViewRecord(kRoadViewSuper);
  // All checks come before dn_roads_ClearView, so a call that returns 0 leaves the view's present
  // list as it was.
  if (!d || !s || !r || s->road < 0 || static_cast<std::size_t>(s->road) >= d->roads.size())
    return 0;
  // The roadway indexes the tables of both sides, so it must be within each of them.
  const int roadway = d->roads[static_cast<std::size_t>(s->road)].currentRoadway;
  if (roadway < 0 || static_cast<std::size_t>(roadway) >= s->tables[0].size() ||
      static_cast<std::size_t>(roadway) >= s->tables[1].size())
    return 0;
  dn_roads_ClearView(kRoadViewSuper);
  const int selected = dn_roads_SelectedItem();
  const bool onlySelected = (r->flags >> 6) & 1;
  for (int side = 0; side < 2; ++side)
    for (SuperSlope &t : s->tables[side][static_cast<std::size_t>(roadway)]) {
      // The sign of a slope number is ignored when matching: with 200 selected, both 200 and -200
      // are chosen.
      const bool chosen = t.slope == selected || t.slope == -selected;
      // The colour comes from the view's own pens: word 7 (majorVerticalPen) for chosen slopes and
      // word 4 (labelPen) for the others. It is set even on profiles that the selected-only switch
      // keeps out of the view.
      t.profile.color = chosen ? r->words[7] : r->words[4];
      t.profile.mod = static_cast<uint32_t>(side);
      if (!onlySelected || chosen)
        dn_roads_AddToView(&t.profile, kRoadViewSuper);
    }
  return 1;
}

// ---- Extents

namespace {

// The view's own list, or the extra Wendrels when it has none.
void GrowByView(int viewId, GEO_Rect *box, bool *found) {
  // An empty list counts as no list.
  const RoadViewList *l = ListOf(viewId);
  if (l && !l->wendrels.empty())
    for (const Wendrel *w : l->wendrels)
      Grow(*w, box, found);
  else
    GrowByExtra(box, found);
}

} // namespace

// The box is grown, not initialised: the caller passes either an unset box or extents to be
// enlarged. When nothing visible is found, only sides still unset are replaced.
void dn_roads_GetViewListExtents(int viewId, GEO_Rect *box) {
  bool found = false;
  GrowByView(viewId, box, &found);
  if (!found)
    FinishBox(box);
}

void dn_roads_GetViewWendrelExtents(GEO_Rect *box) {
  bool found = false;
  GrowByExtra(box, &found);
  if (!found)
    FinishBox(box);
}

// The two ground surfaces fix the x range; the y range then comes from the nodes of all surfaces
// inside it. If the grounds span -20 to 20, a node at x = 35 does not affect the height. Without a
// section or a visible ground the result is 0 and the box is untouched.
int dn_roads_GetSectionExtents(GEO_Rect *box) {
  RoadViewState *v = State();
  Xsection *x = v ? v->section : nullptr;
  if (!x)
    return 0;
  double lo = kUnsetMin, hi = kUnsetMax;
  for (int g : {x->firstGround, x->existingGround})
    if (const Wendrel *w = xs_GetSurfaceWendrel(*x, g)) {
      GEO_Rect r{};
      if (WDRL_GetMinmaxVisibleWendrel(w, &r)) {
        lo = std::fmin(lo, r.xmin);
        hi = std::fmax(hi, r.xmax);
      }
    }
  // Still inverted means neither ground had a visible part.
  if (lo > hi)
    return 0;
  box->xmin = std::fmin(box->xmin, lo);
  box->xmax = std::fmax(box->xmax, hi);
  for (const Wendrel &w : x->surfaces)
    for (const WendrelNode *n = w.first; n; n = n->next) {
      if (n->point.x >= lo && n->point.x <= hi) {
        box->ymin = std::fmin(box->ymin, n->point.y);
        box->ymax = std::fmax(box->ymax, n->point.y);
      }
      // The last node counts here because nodes are measured, not segments, so the test follows
      // the work instead of ending the loop early as in Grow.
      if (n == w.last)
        break;
    }
  return 1;
}

void dn_roads_GetRoadViewExtents(int viewId, GEO_Rect *box) {
  InitBox(box);
  RoadViewState *v = State();
  RoadDesign *d = road_Get();
  if (!v || !d) {
    FinishBox(box);
    return;
  }
  // The section counts only when it is both shown in the view state and switched on by bit 0 of
  // the design settings.
  if (v->showSection && (d->settings.flags & 1u))
    dn_roads_GetSectionExtents(box);
  if (Xsection *x = v->section) {
    // GrowByExtra reads only v->polys, so the connectors and then the sitWendrels are lent to it
    // in turn. This has an effect only when the view's own list is empty. The host's array must be
    // put back afterwards, since dn_roads_FreeViewState deletes the nodes of whatever polys points
    // to.
    Wendrel *polys = v->polys;
    const int count = v->polyCount;
    for (std::vector<Wendrel> *list : {&x->connectors, &x->sitWendrels}) {
      if (list->empty())
        continue;
      v->polys = list->data();
      v->polyCount = static_cast<int>(list->size());
      GEO_Rect part;
      InitBox(&part);
      bool found = false;
      GrowByView(viewId, &part, &found);
      // Merged only when something was found, so the unset values of part never reach box.
      if (found)
        GEO_RectUpdateMinmaxRect(&part, box);
    }
    v->polys = polys;
    v->polyCount = count;
  }
  GEO_Rect own;
  InitBox(&own);
  bool found = false;
  GrowByView(viewId, &own, &found);
  if (found)
    GEO_RectUpdateMinmaxRect(&own, box);
  FinishBox(box);
}

// The road view's scale for view_GetScale: the record's, 0 without one (extents given).
double dn_roads_GetViewFactor(int view, GEO_Rect *extents) {
  // A stored scale of 0 is treated like a missing record. With a nonzero scale the extents are
  // left unwritten.
  if (const RoadViewRecord *r = dn_roads_ViewRecord(view))
    if (r->values[0] != 0)
      return r->values[0];
  if (extents) {
    // an empty view counts as flat
    GEO_Rect box;
    InitBox(&box);
    bool found = false;
    // Only the view's own list is measured, with no fallback to the extra Wendrels.
    if (const RoadViewList *l = ListOf(view))
      for (const Wendrel *w : l->wendrels)
        Grow(*w, &box, &found);
    *extents = found ? box : GEO_Rect{0, 0, 0, 0};
  }
  return 0;
}

// ---- Picks

Wendrel *dn_roads_PickViewWendrel(int viewId, double x, double y, double halfX, double halfY,
                                  WendrelNode **node, int *position) {
  const RoadViewList *l = ListOf(viewId);
  if (!l)
    return nullptr;
  // The half sizes reach both ways: x = 50 with halfX = 2 searches 48 to 52.
  const GEO_Rect window{x - halfX, y - halfY, x + halfX, y + halfY};
  // Searched from the back, so where several Wendrels lie in the window the one added last wins.
  // The node and position outputs are written only on a hit.
  for (auto it = l->wendrels.rbegin(); it != l->wendrels.rend(); ++it) {
    int kind = 0, pos = 0;
    WendrelNode *n = nullptr;
    GEO_Rect ext{};
    if (WDRL_PickWendrel(*it, &window, &kind, &pos, &n, &ext)) {
      if (node)
        *node = n;
      if (position)
        *position = pos;
      return *it;
    }
  }
  return nullptr;
}

void dn_roads_SearchViewObjects(double x, double y, double z, double halfX, double halfY,
                                int view, int32_t *record, int32_t *span, int32_t *kind,
                                double *outX, double *outY, double *outZ) {
  *record = *span = *kind = 0;
  WendrelNode *node = nullptr;
  int position = 0;
  const RoadViewList *l = ListOf(view);
  Wendrel *w = dn_roads_PickViewWendrel(view, x, y, halfX, halfY, &node, &position);
  // On a miss record, span and kind stay 0 and the output point is not written. Since record
  // counts from 1, 0 cannot be mistaken for an entry.
  if (!w || !l)
    return;
  // The Wendrel's place in the view's list (from 1) and the node picked.
  for (std::size_t i = 0; i < l->wendrels.size(); ++i)
    if (l->wendrels[i] == w)
      *record = static_cast<int32_t>(i + 1);
  *span = position;
  *kind = 1;
  // A pick without a node reports the point that was asked for.
  if (node) {
    *outX = node->point.x;
    *outY = node->point.y;
    *outZ = node->point.z;
  } else {
    *outX = x, *outY = y, *outZ = z;
  }
}

// ---- Explode transform and window

void dn_roads_SetTransform(double tx, double ty, double tz, double ox, double oy, double oz,
                           double sx, double sy, double sz, double ax, double ay, double az) {
  // The matrix is built directly in the plotter's own storage, so it applies until
  // dn_roads_ResetTransform or another call replaces it.
  xform_CreateMatrix(tx, ty, tz, ox, oy, oz, sx, sy, sz, ax, ay, az, plot_Matrix());
}

void dn_roads_SetExplodeWindow(const double corners[8], const double area[4]) {
  // A null array clears its part of the window to zeros.
  for (int k = 0; k < 8; ++k)
    g_corners[k] = corners ? corners[k] : 0;
  for (int k = 0; k < 4; ++k)
    g_area[k] = area ? area[k] : 0;
}

void dn_roads_GetExplodeWindow(double corners[8], double area[4]) {
  // Either output may be null and is then skipped.
  for (int k = 0; k < 8 && corners; ++k)
    corners[k] = g_corners[k];
  for (int k = 0; k < 4 && area; ++k)
    area[k] = g_area[k];
}

// ---- Grid intervals

int dn_roads_ChooseGridAxis(double lo, double hi, const double candidates[5], int limit,
                            double minSpacing, int maxAutoCount, RoadGridAxis *axis) {
  *axis = RoadGridAxis{};
  // The candidates are tried in order and the first that passes every test is used. If none does,
  // the automatic interval takes over, provided it is above 0.
  const double extent = hi - lo;
  // Widens the range to whole intervals: first is the multiple at or below lo, last the next
  // multiple above hi. For 12 to 95 with v = 10 this gives 10, 100 and a count of 9. A hi lying
  // exactly on a multiple gains one more interval. The 0.5 makes the truncation round to the
  // nearest count.
  auto span = [&](double v, double *first, double *count) {
    *first = std::floor(lo / v) * v;
    const double last = std::floor(hi / v + 1) * v;
    *count = std::trunc((last - *first) / v + 0.5);
    return last - *first;
  };
  // the automatic interval
  const double l = extent / 7;
  // Aims at about seven intervals, starting from a power of ten. A range of 2100 gives l = 300 and
  // m = 100, raised to 200 below. Rounding to a whole number means m is never a fraction: a range
  // of 0.35 gives l = 0.05 and m = 0, which is no automatic interval.
  double m = l > 0 ? std::round(std::pow(10.0, std::trunc(std::log10(l)))) : 0;
  if (m > 0) {
    // The limits sit just under 5 and 2 so that a ratio falling short only by rounding error still
    // moves up.
    if (l / m > 4.9999)
      m *= 5;
    else if (l / m > 1.9999)
      m *= 2;
    // One step up only: 10 with a minimum spacing of 12 becomes 50.
    if (m <= minSpacing)
      m *= 5;
  }
  // Reported even when a candidate is chosen.
  axis->automatic = m;
  for (int i = 0; i < 5; ++i) {
    const double v = candidates[i];
    // Written as a negation so that NaN is skipped along with zero and negative candidates.
    if (!(v > 0))
      continue;
    double first = 0, count = 0;
    const double width = span(v, &first, &count);
    // The first test also rejects NaN and keeps the later cast to int in range. The first four
    // candidates must fit the limit, while the last may reach twice that, so 10 for a limit of 5.
    // The width test drops intervals far too coarse: 1000 over the range 12 to 95 spans 1000, more
    // than 10 * 83. A range of zero length rejects every candidate this way.
    if (!(count <= INT_MAX) || (i < 4 && count > limit) || count > 2.0 * limit ||
        !(v > minSpacing) || width > 10 * extent)
      continue;
    axis->interval = v;
    axis->first = first;
    axis->count = static_cast<int>(count);
    return 0;
  }
  axis->fallback = true;
  if (!(m > 0))
    return kGridTooFine;
  double first = 0, count = 0;
  span(m, &first, &count);
  axis->interval = m;
  // With too many lines only the interval is set; first and count keep the values of a fresh
  // RoadGridAxis, and the result is still 0.
  if (count < maxAutoCount) {
    axis->first = first;
    axis->count = static_cast<int>(count);
  }
  return 0;
}

int dn_roads_ChooseGridIntervals(const double area[4], const double xCandidates[5],
                                 const double yCandidates[5], int xLimit, int yLimit,
                                 double minX, double minY, RoadGridAxis *x, RoadGridAxis *y) {
  // Both axes are always worked out, so y is filled in even when x fails; the error of x takes
  // precedence. Automatic grids stop at 600 intervals in x and 400 in y.
  const int ex = dn_roads_ChooseGridAxis(area[0], area[2], xCandidates, xLimit, minX, 601, x);
  const int ey = dn_roads_ChooseGridAxis(area[1], area[3], yCandidates, yLimit, minY, 401, y);
  return ex ? ex : ey;
}

// ---- Exports

extern "C" {

CORVEX_API int DN_GetRDGridSettings(int32_t view, DN_RoadViewSettings *settings) {
  return Export([&] {
    if (!settings)
      return kRefused;
    // Reading the settings of a view without a record creates one with the defaults.
    const RoadViewRecord *r = dn_roads_GetOrMakeRoadView(view);
    if (!r)
      return -1;
    ToSettings(*r, settings);
    settings->selectedItem = dn_roads_SelectedItem();
    return 0;
  });
}

CORVEX_API int DN_SetRDGridSettings(const DN_RoadViewSettings *settings) {
  return Export([&] {
    if (!settings)
      return kRefused;
    // Asked before the save so that it describes the state the call found; the selected item and
    // the dirty mark below both depend on it.
    const bool existed = dn_roads_ViewRecord(settings->view) != nullptr;
    if (!SaveSettings(*settings))
      return -1;
    RoadViewState *v = State();
    // For a view that had no record, the selected item is taken over only if it is the
    // superelevation view.
    if (v && (existed || settings->view == kRoadViewSuper))
      v->firstWord = settings->selectedItem;
    if (existed)
      dn_db_MarkDirty();
    return 0;
  });
}

CORVEX_API int DN_ExplodeMassHaul(double xOffset, double yOffset, double xmin, double ymin,
                                  double xmax, double ymax, double xScale, double yScale,
                                  int32_t flags, int32_t view) {
  return Export([&] {
    const RoadViewRecord *r = dn_roads_ViewRecord(kRoadViewMassHaul);
    // A negative xScale means fitting to a size, which divides by the window's width and height,
    // so an empty window is refused in that mode only. Refusal comes before any plot state is
    // changed.
    if (!r || xScale == 0 || yScale == 0 || (xScale < 0 && (xmax == xmin || ymax == ymin)))
      return -1;
    dn_roads_ResetTransform();
    const int output = flags & 7;
    const double corners[8] = {xmin, ymin, xmax, ymin, xmax, ymax, xmin, ymax};
    const double area[4] = {xmin, ymin, xmax, ymax};
    dn_roads_SetExplodeWindow(corners, area);
    // Positive scales are divisors: 50 gives a factor of 0.02.
    double fx = 1 / xScale, fy = 1 / yScale;
    // In the fitting mode the scales are target sizes: xScale -200 and yScale 50 over a window
    // 1000 by 100 give factors 0.2 and 0.5.
    if (xScale < 0) {
      fx = std::fabs(xScale) / (xmax - xmin);
      fy = yScale / (ymax - ymin);
    }
    RoadViewMetrics m;
    // Needed before the transform, which is shifted by one character width and height.
    dn_roads_GetViewTextMetrics(PLOT_EXPLODE, kRoadViewMassHaul, area, &m);
    // Offsets are divided by the factor to bring them into units before scaling. With xOffset 100,
    // fx 0.2 and xmin 1000, (100 - 200) / 0.2 is -500, so the shift in x is 500 - charW.
    dn_roads_SetTransform(-((xOffset - fx * xmin) / fx + m.charW),
                          -((yOffset - fy * ymin) / fy + m.charH), 0, 0, 0, 0, fx, fy,
                          1, 0, 0, 0);
    const int savedView = view_GetCurrent();
    // A view outside 0 to 7 leaves the current view in place.
    if (view >= 0 && view < 8)
      view_SetCurrent(view);
    plotbuff_Begin();
    const int savedOutput = plot_CurrentOutput();
    plot_SetCurrentOutput(output);
    int32_t error = 0;
    dn_roads_PlotRoadView(output, kRoadViewMassHaul, area, &error);
    // The buffer is flushed while the explode output is still current; the previous output comes
    // back only afterwards.
    plotbuff_Flush(output, 1.0);
    plot_SetCurrentOutput(savedOutput);
    plotbuff_End();
    // The view and transform are restored before the error is looked at, so a failed plot leaves
    // neither changed for later drawing. The drawing is marked as changed in both cases.
    view_SetCurrent(savedView);
    dn_roads_ResetTransform();
    dn_db_MarkDirty();
    return error ? -1 : 0;
  });
}

} // extern "C"
