// Ground sections of an alignment over a terrain model: the section at a station as a pline
// record, and the dump of every section to a file (its export DN_XsectionDump).
#include "roads/xs_ground.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/file/dn_db.h"
#include "core/records/layer.h"
#include "core/records/plines.h"
#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/records/rec_body.h"
#include "core/records/sets.h"
#include "core/records/views.h"
#include "core/runtime/engine.h"
#include "core/runtime/host.h"
#include "core/runtime/settings.h"
#include "core/runtime/settings_groups.h"
#include "core/runtime/undo.h"
#include "corvex.h"
#include "edit/polyrec.h"
#include "fenlow.h"
#include "platform/files.h"
#include "roads/alignments.h"
#include "roads/xline.h"
#include "roads/xsection.h"
#include "roads/xsout.h"
#include "terrain/dtm.h"
#include "terrain/model.h"
#include "terrain/module_blocks.h"
#include "wendrel.h"

namespace {

// Null comes back for a number with no point entry, an entry with no body and a record of another
// type, so a walk along a chain can stop on null.
PointBody *PointAt(int32_t number) {
  const int32_t *entry = rec_PointEntry(number);
  RecordBody *b = entry ? rec_GetBody(*entry) : nullptr;
  return b && b->Type() == corvex::POINT ? static_cast<PointBody *>(b) : nullptr;
}

} // namespace

namespace {

constexpr double kStationTol = 0.0001;

// A HAL for the alignment record for one call, deleted again when it was made here.
class HalForCall {
public:
  // The call sits in the body because made_ is declared after hal_: in an initialiser for hal_,
  // the value written to made_ would then be overwritten by its own default of 0, and a HAL made
  // here would not be deleted.
  explicit HalForCall(int32_t alignment) { hal_ = xsout_HalForRecord(-1, alignment, &made_); }
  ~HalForCall() {
    if (made_ && hal_ >= 0)
      road_DeleteHal(hal_);
  }
  int hal() const { return hal_; }

private:
  int hal_ = -1, made_ = 0;
};

// Closes the station list on every way out, a failed opening included, as long as it is declared
// before the error is tested. It must come after HalForCall: destructors run in reverse, so the
// HAL Wendrels are freed while the HAL still exists.
struct OpenSections {
  ~OpenSections() { xs_CloseXsections(); }
};

// Nodes of the visible segments of w.
template <class Each> void EachVisibleNode(const Wendrel &w, Each &&each) {
  // A segment's visible flag sits on its first node, so a node is passed on once when the segment
  // before or after it is visible. With nodes 0 to 3 and only segment 1-2 visible, nodes 1 and 2
  // are passed.
  for (const WendrelNode *n = w.first; n; n = n->next) {
    const bool before = n->prev && (n->prev->flags & WDRL_FLAG_VISIBLE);
    const bool after = n->next && (n->flags & WDRL_FLAG_VISIBLE);
    if (before || after)
      each(*n);
  }
}

} // namespace

// The search goes strictly past *station, so a caller steps along the alignment by handing back
// the station it got. *station is written only once the record is complete; 1109 means there is no
// further section within the limit.
int model_GenerateSheetXsection(int32_t alignment, int layer, double endStation, double left,
                                double right, int32_t *start, double *station, int32_t *pline) {
  *pline = 0;
  if (!rec_GetBody(alignment))
    return 7;
  if (!dntype_PtExists(*start))
    return 7;
  view_SetCurrent(rec_View(alignment));
  HalForCall hal(alignment);
  if (hal.hal() < 0)
    return -1;
  int32_t error = 0;
  // Road -1 leaves the list with cross lines only: no saved sections, skips or templates.
  xs_OpenXsections(hal.hal(), -1, &error);
  OpenSections close;
  if (error)
    return error;
  double at = *station, length = 0;
  int zone = 0, xline = -1, saved = -1, skip = -1, templateIndex = -1;
  zone = road_SearchEquationZone(at, hal.hal());
  if (!xs_FindXsection(5, &at, &zone, &length, &xline, &saved, &skip, &templateIndex) || xline <= 0)
    return 1109;
  double endLength = 0;
  // The limit is compared as lengths along the HAL, because station equations can make station
  // numbers jump or repeat. An endStation that cannot be converted sets no limit.
  if (road_StationToLengthHal(hal.hal(), endStation, road_SearchEquationZone(endStation, hal.hal()),
                              &endLength) == 0 &&
      length > endLength + kStationTol)
    return 1109;
  Wendrel line;
  GEO_Point3d halPoint{};
  int nonLinear = 0;
  double skew = 0;
  if (!xsout_GetXlineAtStation(xline, length, &line, &halPoint, &nonLinear, &skew, &error))
    return error ? error : 1;
  struct Free {
    Wendrel &w;
    ~Free() { WDRL_DeleteWendrel(&w); }
  } freeLine{line};
  // Broken at the two offsets, the parts beyond them hidden.
  const double lo = std::min(left, right), hi = std::max(left, right);
  // Breaking puts nodes exactly at lo and hi, so the next loop can hide whole segments.
  for (double offset : {lo, hi}) {
    WendrelNode *node = nullptr;
    GEO_Point3d at3{};
    int e = 0;
    WDRL_StationBreakWendrel(&line, &offset, &node, &at3, &e);
    if (e)
      return 1;
  }
  // With offsets -20 and 30 and nodes at -50, -20, 10, 30 and 60, the segments -50 to -20 and 30
  // to 60 are hidden and the two between stay. The 1e-9 keeps rounding at a break from hiding a
  // segment that ends on it.
  for (WendrelNode *n = line.first; n && n->next; n = n->next)
    if (n->station < lo - 1e-9 || n->next->station > hi + 1e-9)
      n->flags &= ~WDRL_FLAG_VISIBLE;
  int32_t count = 0;
  dtm_DrapeWendrel(0.001, &line, start, &count, &error);
  if (error)
    return error;
  // One pline through the visible segments.
  Wendrel out;
  WDRL_InitializeWendrel(&out);
  struct FreeOut {
    Wendrel &w;
    ~FreeOut() { WDRL_DeleteWendrel(&w); }
  } freeOut{out};
  const WendrelNode *last = nullptr;
  for (const WendrelNode *n = line.first; n && n->next; n = n->next) {
    if (!(n->flags & WDRL_FLAG_VISIBLE))
      continue;
    const GEO_Point3d a{n->point.x, n->point.y, n->point.z},
        b{n->next->point.x, n->next->point.y, n->next->point.z};
    int e = 0;
    // last only tells the first visible segment from later ones. Each later segment starts at the
    // end of out, which keeps it a single connected chain.
    if (!last) {
      WDRL_AddLineSegmentWendrel(&out, 0, 0, &a, &b, &e);
    } else {
      WDRL_AddLineSegmentWendrel(&out, 0, 0, &out.last->point, &b, &e);
    }
    if (e)
      return 1;
    last = n->next;
  }
  // Nothing visible is not an error: the code is 0 and *pline stays 0, so a caller has to test
  // *pline as well.
  if (!out.first || !out.first->next)
    return 0;
  const LayerTable *lt = layer_Table();
  // A missing layer table or a layer outside it gives colour 0 instead of a read beyond the
  // entries.
  const int colour = lt && layer >= 0 && layer < layer_Count()
                         ? lt->entries[static_cast<std::size_t>(layer)].colour
                         : 0;
  const int32_t r =
      polyrec_WendrelToRec(0, nullptr, 0, 0, 0, &out, corvex::PLINE, layer, colour, 0, &error);
  if (!r || error)
    return error ? error : 1;
  // The name comes from the layer of the model point that *start holds after the drape, not from
  // `layer`, which is where the pline itself goes.
  char name[17] = {};
  layer_GetName(dntype_PtGetLayer(*start), name);
  dntype_PlineSetHeader(r, name, 0, at, WDRL_NO_ELEVATION, &error);
  rec_SetGroup(r, static_cast<uint32_t>(alignment));
  const RecordFlagWord f = rec_GetFlags(r);
  // Only the view bits are replaced, by 2; the other flags of the new record are kept.
  rec_SetFlags(
      r, static_cast<RecordFlagWord>((f & ~corvex::flag::kViewMask) |
                                     ((2 << corvex::flag::kViewShift) & corvex::flag::kViewMask)));
  *station = at;
  *pline = r;
  return error;
}

namespace {

// The stations of a dump, in order.
struct DumpStation {
  // Counted from 0 at the alignment's first station, which is why placements 0 and 1 subtract
  // begin.
  double length = 0; // along the HAL
  // 0 for the other placements: the section line is then built from the left and right widths.
  int32_t xline = 0; // placement 2: the cross-line record
};

// Placement 0: where the alignment's chords cross the model's edges.
int EdgeStations(Wendrel &alignment, double begin, double from, double to, int32_t start,
                 std::vector<DumpStation> *out) {
  const DisplaySettings &d = settings_Get()->display;
  for (WendrelNode *n = alignment.first; n && n->next; n = n->next) {
    const double s0 = n->station, s1 = n->next->station;
    // Only segments wholly outside the range are passed over. One that overlaps it can still give
    // stations beyond from or to, which the caller filters out.
    if (s1 < from || s0 > to)
      continue;
    const int cls = WDRL_ClassSegmentWendrel(&alignment, n);
    int chords = 1;
    if (cls == WDRL_CLASS_ARC)
      chords = std::max(1, d.arcChords);
    else if (cls == WDRL_CLASS_SPIRAL)
      chords = std::max(1, d.spiralChords);
    for (int c = 0; c < chords; ++c) {
      // A curve from station 100 to 160 in 3 chords is sliced over 100 to 120, 120 to 140 and 140
      // to 160; a straight segment is one chord.
      double sa = s0 + (s1 - s0) * c / chords, sb = s0 + (s1 - s0) * (c + 1) / chords;
      GEO_Point3d pa{}, pb{};
      WendrelNode *node = nullptr;
      double t = 0, nx = 0, ny = 0;
      if (!WDRL_LocateStationWendrel(&alignment, &sa, &node, &t, &pa, &nx, &ny) ||
          !WDRL_LocateStationWendrel(&alignment, &sb, &node, &t, &pb, &nx, &ny))
        continue;
      const double a3[3] = {pa.x, pa.y, 0}, b3[3] = {pb.x, pb.y, 0};
      // s is a fresh copy for each chord, so the caller's start point is not moved.
      int32_t s = start, count = 0, head = 0, error = 0;
      dtm_SliceLine(1, 1, 1, 0.0001, corvex::kXsMaxSections, -1, dntype_PtFirstFree(), "", &s, a3,
                    b3, nullptr, &count, &head, &error);
      if (error)
        return error;
      const double chord = std::hypot(pb.x - pa.x, pb.y - pa.y);
      // The count bounds the walk, so a chain that does not end in 0 cannot loop forever. A link
      // may be negative; its magnitude is the point number.
      for (int32_t p = head, steps = 0; p != 0 && steps < count; ++steps) {
        const int32_t k = p < 0 ? -p : p;
        PointBody *pt = PointAt(k);
        if (!pt)
          break;
        // The share of the chord, measured in plan, is carried over to the stations. On a chord
        // 19.8 long between stations 100 and 120, a point 9.9 from its start gets station 110.
        const double along = chord > 0 ? std::hypot(pt->x - pa.x, pt->y - pa.y) / chord : 0;
        out->push_back({sa + (sb - sa) * along - begin, 0});
        p = static_cast<int32_t>(pt->h.link);
      }
      // The slice points are freed only after the walk, which reads their coordinates and links.
      dtm_FreeSlicePts(head);
      const double xy[2] = {pb.x, pb.y};
      double z = 0;
      // The chord's end becomes a station too, if the model gives an elevation there. It may
      // coincide with a slice point; the caller drops such duplicates.
      if (dtm_ComputeSpot(xy[0], xy[1], &s, &z) == 0)
        out->push_back({sb - begin, 0});
    }
  }
  return 0;
}

} // namespace

// Stations are first gathered as HAL lengths, then each section is built, draped, formatted and
// appended in turn. Commit comes last, so each earlier return, even one in the middle of the
// sections, leaves the output uncommitted.
int model_XsectionDump(int32_t alignment, int dtmLayer, int placement, int format,
                       const char *layoutText, const char *file) {
  int32_t hull = 0, error = 0;
  dtm_DtmLink(dtmLayer, &hull, &error);
  if (error)
    return error;
  host_ShowText("Computing stations . . .");
  platform::AtomicFile out;
  const std::string path = xsout_OutputPath(file);
  if (path.empty() || !out.Open(path))
    return 10;
  XsLayout layout;
  // The layout is parsed whatever the format, so a bad one also stops a dump in the model form.
  // Null counts as an empty text.
  if (xsout_ParseLayout(layoutText ? layoutText : "", layout) != 0)
    return corvex::kXsErrLayout;
  Wendrel aw;
  WDRL_InitializeWendrel(&aw);
  struct FreeAw {
    Wendrel &w;
    ~FreeAw() { WDRL_DeleteWendrel(&w); }
  } freeAw{aw};
  polyrec_WendrelFromRec(alignment, &aw, &error);
  if (error || !aw.first)
    return 1;
  double begin = 0, end = 0;
  int32_t stationError = 0;
  polyrec_StationWendrel(alignment, &aw, &stationError, &begin, &end);
  if (stationError)
    return corvex::kXsErrStations;
  host_ShowText("Storing cross sections . . .");
  HalForCall hal(alignment);
  if (hal.hal() < 0)
    return -1;
  const XsGroup &xs = settings_Groups()->xs;
  const double interval = xs.reals[4], leftWidth = xs.reals[3], rightWidth = xs.reals[5];
  // The range is the overlap of the alignment and the settings, widened by 0.0001 at both ends so
  // that a station on a limit is not lost to rounding. An alignment from 0 to 500 with settings
  // 100 to 900 gives 99.9999 to 500.0001.
  const double first = std::max(begin, xs.reals[0]) - kStationTol;
  const double last = std::min(end, xs.reals[1]) + kStationTol;
  std::vector<DumpStation> stations;
  if (placement == 0) {
    if (int32_t e = EdgeStations(aw, begin, first, last, hull, &stations))
      return e;
    std::vector<DumpStation> inRange;
    for (const DumpStation &d : stations)
      if (d.length + begin >= first && d.length + begin <= last)
        inRange.push_back(d);
    // The next loop compares a station only with the last one kept, so duplicates have to be
    // neighbours. Of lengths 50, 50.00005 and 50.0003 it keeps the first and the third.
    std::sort(inRange.begin(), inRange.end(),
              [](const DumpStation &a, const DumpStation &b) { return a.length < b.length; });
    stations.clear();
    for (const DumpStation &d : inRange)
      if (stations.empty() || d.length - stations.back().length > kStationTol)
        stations.push_back(d);
  } else if (placement == 1) {
    std::vector<double> nodes;
    if (xs.x6)
      for (const WendrelNode *n = aw.first; n; n = n->next)
        nodes.push_back(n->station);
    std::size_t k = 0;
    // Adding the tolerance back makes the first interval station the true start of the range. done
    // begins below the range, so no node counts as handled yet.
    double next = first + kStationTol, done = first - 1;
    // Merges two rising sequences, the interval stations and the alignment's nodes. Range 0 to 50,
    // interval 20 and nodes 0, 33 and 50 give 0, 20, 33, 40 and 50.
    while (true) {
      while (k < nodes.size() && (nodes[k] < first || nodes[k] <= done + 5e-05))
        ++k;
      // An interval of 0 or less yields no interval stations; without this test next would never
      // advance.
      const bool haveInterval = interval > 0 && next <= last;
      const bool haveNode = k < nodes.size() && nodes[k] <= last;
      if (!haveInterval && !haveNode)
        break;
      double s = next;
      // A node goes first only when it is more than 5e-05 ahead of the interval station; closer
      // than that, the two count as one station.
      if (haveNode && (!haveInterval || nodes[k] < next - 5e-05))
        s = nodes[k];
      if (haveNode && std::fabs(nodes[k] - s) <= 5e-05)
        ++k;
      if (s >= first)
        stations.push_back({s - begin, 0});
      done = s;
      // next moves only when its own station has been used, so a node in between does not shift
      // the interval grid.
      if (haveInterval && s >= next - 5e-05)
        next += interval;
      if (stations.size() >= static_cast<std::size_t>(corvex::kXsMaxSections))
        break;
    }
  }
  xs_OpenXsections(hal.hal(), -1, &error);
  OpenSections close;
  if (error)
    return error;
  if (placement == 2) {
    double at = first, length = 0;
    int zone = road_SearchEquationZone(at, hal.hal()), xline = -1, saved = -1, skip = -1,
        templ = -1;
    // Mode 4 lets the first search accept a cross line right at the start; mode 5 then moves
    // strictly onward, or the same node would be found forever.
    int mode = 4;
    while (xs_FindXsection(mode, &at, &zone, &length, &xline, &saved, &skip, &templ)) {
      mode = 5;
      if (at > last)
        break;
      if (xline > 0)
        stations.push_back({length, xline});
    }
    if (stations.empty())
      return 1109;
  }
  ModelState *state = corvex::CurrentBlock<ModelState>(corvex::kModelBlock);
  double lastSkew = 0;
  // Carried from section to section, so each drape starts from the point the last one left.
  int32_t start = hull;
  int sections = 0;
  std::string text;
  for (const DumpStation &d : stations) {
    if (sections >= corvex::kXsMaxSections)
      break;
    double station = 0, skew = 0;
    int zone = 1, nonLinear = 0;
    road_LengthToStationHal(hal.hal(), d.length, &station, &zone);
    Wendrel line;
    WDRL_InitializeWendrel(&line);
    struct FreeLine {
      Wendrel &w;
      ~FreeLine() { WDRL_DeleteWendrel(&w); }
    } freeLine{line};
    if (d.xline) {
      GEO_Point3d halPoint{};
      if (!xsout_GetXlineAtStation(d.xline, d.length, &line, &halPoint, &nonLinear, &skew,
                                   &error)) {
        if (error)
          return error;
        // No line and no error means there is no section at this station; the dump goes on with
        // the next.
        continue;
      }
      // A single non-linear cross line ends the whole dump, not just its own section.
      if (nonLinear) {
        host_ShowText("** Non-linear xsection");
        return 1;
      }
    } else {
      GEO_Point at{};
      // Offsets left of the HAL are negative while the setting is a plain width: widths 20 and 30
      // span -20 to 30.
      if (!road_BuildXlineAtStation(hal.hal(), station, zone, -leftWidth, rightWidth, 1, &at, &line,
                                    &error)) {
        if (error)
          return error;
        continue;
      }
    }
    int32_t visible = 0;
    dtm_DrapeWendrel(0.001, &line, &start, &visible, &error);
    if (error)
      return error;
    if (visible <= 0)
      continue;
    if (format == 0) {
      std::vector<XsModelNode> nodes;
      EachVisibleNode(line, [&](const WendrelNode &n) { nodes.push_back({n.station, n.point.z}); });
      xsout_ModelSectionLines(station, skew, &lastSkew, nodes, text);
    } else if (format == 1) {
      bool any = false;
      double previous = 0;
      std::string row;
      bool tooLong = false;
      EachVisibleNode(line, [&](const WendrelNode &n) {
        // Nodes without an elevation and repeats of the last written offset are left out. any is
        // needed because previous starts at 0, which would otherwise drop a first node at offset
        // 0.
        if (tooLong || n.point.z < corvex::kXsNoElevation || (any && n.station == previous))
          return;
        XsLineValues v;
        int32_t vertex = start, second = 0, third = 0, duplicate = 0, inside = 0;
        double z = 0;
        const double xy[2] = {n.point.x, n.point.y};
        dtm_LocatePoint(xy, &vertex, &second, &third, &duplicate, &inside, &z);
        // Only a node that falls on an existing model point gets a point number and name.
        if (duplicate && dntype_PtExists(vertex)) {
          v.point = static_cast<uint32_t>(vertex);
          double px = 0, py = 0, pz = 0;
          char name[96] = {};
          int found = 0;
          dntype_PtGet(vertex, &px, &py, &pz, name, &found);
          v.name = name;
        }
        v.east = n.point.x;
        v.north = n.point.y;
        v.elevation = n.point.z;
        v.offset = n.station;
        v.station = station;
        // The lambda cannot return from the dump, so it sets tooLong, ignores the remaining nodes
        // and leaves the return to the test below.
        if (!xsout_FormatLine(layout, v, row)) {
          tooLong = true;
          return;
        }
        text += row;
        text += '\n';
        any = true;
        previous = n.station;
      });
      if (tooLong)
        return corvex::kXsErrWrite;
    }
    if (!text.empty() && !out.Append(text))
      return corvex::kXsErrWrite;
    text.clear();
    ++sections;
  }
  // Only the model form passes lastSkew on to be changed, so a dump through a layout stores 0.
  if (state)
    state->dumpSkew = lastSkew;
  if (!out.Commit())
    return corvex::kXsErrWrite;
  return 0;
}

extern "C" {

CORVEX_API int DN_XsectionDump(int32_t record, int32_t layer, int32_t placement, int32_t format,
                               const char *layout, const char *file) {
  return corvex::Export([&] {
    if (!rec_GetBody(record))
      return corvex::kRefused;
    const int32_t error = model_XsectionDump(record, layer, placement, format, layout, file);
    return corvex::ReportCode(error, "dn_dtm", __LINE__);
  });
}

} // extern "C"
