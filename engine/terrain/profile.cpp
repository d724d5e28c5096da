// Profiles of terrain models: the layers a profile cuts, the quick profile along a line.
#include "terrain/profile.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <new>
#include <string>

#include "core/file/dn_db.h"
#include "core/records/layer.h"
#include "core/records/plines.h"
#include "core/records/rec.h"
#include "core/runtime/host.h"
#include "core/records/views.h"
#include "terrain/dtm.h"
#include "edit/polyrec.h"
#include "wendrel.h"

using namespace corvex;

namespace {

constexpr const char *kModule = "profile";
constexpr int kProfileView = 1;
constexpr double kUnset = -9.99e29;

int32_t Fail(int32_t code) {
  HOST_REPORT(&code, nullptr);
  return code;
}

// The limit itself, -9.99e7, still counts as an elevation; kUnset lies far below it and fails the
// first test already.
bool HasElevation(double z) { return !(z < -9.99e7) && z != kUnset; }

// The project's start station of profiles and labels.
double StartStation() { return 0.0; }

// The extents of the profiles in the view table: xmin, ymin, xmax, ymax.
double *ProfileExtents() {
  ViewTable *t = view_Table();
  return t ? t->profileWindow : nullptr;
}

// Writes the visible runs of draped `w` (nodes with an elevation) as plines of
// (station, elevation) on `layer` in the profile view, through the layer's world offset;
// the number written.
int WriteProfile(const Wendrel &w, int layer, int colour, int linetype, int32_t *error) {
  const int saved = view_GetCurrent();
  // The pline calls take no view, so the profile view is made current around them and the caller's
  // view put back at the end. CloseProfiles later looks for the records by that view.
  view_SetCurrent(kProfileView);
  int written = 0;
  std::vector<GEO_Point> run;
  auto flush = [&]() {
    // A run of one node has no length and makes no pline. The first two points create the record
    // and the others are appended at one-based positions, so run[2] goes in as control point 3. A
    // failed append sets r to 0, and the record is then neither styled nor counted.
    if (run.size() >= 2) {
      int32_t r = dntype_NewPlineRec(layer, run[0].x, run[0].y, run[1].x, run[1].y, error);
      for (std::size_t k = 2; r && k < run.size(); ++k)
        if (!dntype_PlineAddCp(r, static_cast<int>(k) + 1, run[k].x, run[k].y, error))
          r = 0;
      if (r) {
        RecordBody *b = rec_GetBody(r);
        b->h.colour = static_cast<uint8_t>(colour);
        if (linetype >= 0)
          b->h.linetype = static_cast<uint8_t>(linetype);
        // kSelect2 is how later passes find the new records again: CloseProfiles for the quick
        // profile, the grouping pass in dtm_CutProfiles for the other.
        rec_SetFlags(r, static_cast<RecordFlagWord>(rec_GetFlags(r) | flag::kSelect2));
        ++written;
      } else if (!*error) {
        *error = 1;
      }
    }
    run.clear();
  };
  for (const WendrelNode *n = w.first; n && !*error; n = n->next) {
    const bool in = HasElevation(n->point.z);
    if (in) {
      GEO_Point p{n->station, n->point.z};
      layer_World2Xy(layer, 1, &p.x, &p.y);
      run.push_back(p);
    }
    // The visible flag of a node governs the segment leaving it, so a hidden node still ends its
    // run and the next node begins another. For nodes A, B, C, D with B not visible, the runs are
    // A-B and C-D. The test for the last node flushes the final run, as nothing does so after the
    // loop.
    if (!in || !n->next || !(n->flags & WDRL_FLAG_VISIBLE) || !HasElevation(n->next->point.z))
      flush();
  }
  view_SetCurrent(saved);
  return written;
}

// Step 4: the new profiles leave the selection with the delete mark and group 0 and grow the
// profile extents; the aspect of the extents.
double CloseProfiles() {
  double *ext = ProfileExtents();
  bool any = false;
  GEO_Rect box{0, 0, 0, 0};
  for (int32_t r = 1; r <= rec_HighWater(); ++r) {
    RecordBody *b = rec_GetBody(r);
    const RecordFlagWord f = rec_GetFlags(r);
    if (!b || !(f & flag::kSelect2) || ((f & flag::kViewMask) >> flag::kViewShift) != kProfileView)
      continue;
    rec_SetFlags(r, static_cast<RecordFlagWord>(f | flag::kDeleted));
    b->h.group = 0;
    if (b->Type() != PLINE)
      continue;
    GEO_Rect e{};
    dntype_PlineExtents(r, &e);
    // The first pline replaces the zero box; merging with it would pull the extents to the origin.
    if (!any)
      box = e;
    box.xmin = std::min(box.xmin, e.xmin);
    box.ymin = std::min(box.ymin, e.ymin);
    box.xmax = std::max(box.xmax, e.xmax);
    box.ymax = std::max(box.ymax, e.ymax);
    any = true;
  }
  // Without a pline the stored extents stay as they are, which dtm_QuickProfile has set to zero
  // beforehand.
  if (ext && any) {
    ext[0] = box.xmin;
    ext[1] = box.ymin;
    ext[2] = box.xmax;
    ext[3] = box.ymax;
  }
  const double width = box.xmax - box.xmin, height = box.ymax - box.ymin;
  // The height is padded by 2 percent, at least 0.01, so a flat profile does not divide by zero.
  // Width 100 and height 10 give 100 / 10.2, about 9.8; height 0 gives 100 / 0.01 = 10000. With no
  // profile the width is 0 and so is the result.
  const double d = height + std::max(0.02 * height, 0.01);
  return d > 0 ? width / d : 0;
}

// The colour of the record of the model's hull point.
int HullColour(int32_t hull) {
  int32_t *entry = rec_PointEntry(hull);
  RecordBody *b = entry ? rec_GetBody(*entry) : nullptr;
  return b ? b->h.colour : 0;
}

// The surface elevation at the alignment's station (kUnset where none).
double ElevationAt(Wendrel &w, double station, int32_t *start, double *x, double *y) {
  WendrelNode *node = nullptr;
  double t = 0, nx = 0, ny = 0;
  GEO_Point3d p{};
  if (!WDRL_LocateStationWendrel(&w, &station, &node, &t, &p, &nx, &ny))
    return kUnset;
  *x = p.x;
  *y = p.y;
  // The caller keeps start between stations and passes it by pointer, so one profile uses a single
  // walk start throughout. x and y are already set when the position turns out to lie off the
  // model.
  const double xy[2] = {p.x, p.y};
  int32_t b = 0, c = 0, d = 0, in = 0;
  double z = kUnset;
  dtm_LocatePoint(xy, start, &b, &c, &d, &in, &z);
  return in ? z : kUnset;
}

// A control-point profile of the alignment over the model from `hull`: (station, elevation)
// at the start, every interval (none for an interval of 0 or less), the nodes with the node
// flag and the end; 1 when a record was made.
int PointProfile(Wendrel &w, int32_t hull, int layer, int colour, int nodeFlag, double interval,
                 double startStation, double endStation, int32_t *error) {
  const int saved = view_GetCurrent();
  view_SetCurrent(kProfileView);
  // A pline is created from two points, before it is known which stations have an elevation. Two
  // placeholders far to the left stand in and are deleted once the real points follow them; count
  // starts at 2 because of them, so the first real point goes in at position 3.
  int32_t r = dntype_NewPlineRec(layer, -1e11, 0, -1e10, 0, error);
  view_SetCurrent(saved);
  if (!r)
    return 0;
  rec_GetBody(r)->h.colour = static_cast<uint8_t>(colour);
  rec_SetFlags(r, static_cast<RecordFlagWord>(rec_GetFlags(r) | flag::kSelect2));
  int32_t start = hull;
  int count = 2;
  auto add = [&](double station) {
    double x = 0, y = 0;
    const double z = ElevationAt(w, station, &start, &x, &y);
    // A station off the model is skipped and still reported as success, so the pline runs straight
    // across the gap, where WriteProfile would break it. A false result means that adding the
    // control point failed, and it stops the whole profile.
    if (!HasElevation(z))
      return true;
    double px = station, py = z;
    layer_World2Xy(layer, 1, &px, &py);
    if (!dntype_PlineAddCp(r, count + 1, px, py, error))
      return false;
    ++count;
    return true;
  };
  std::vector<double> nodes;
  if (nodeFlag)
    for (const WendrelNode *n = w.first; n; n = n->next)
      if (n->station > startStation + 0.0001 && n->station < endStation - 0.0001)
        nodes.push_back(n->station);
  std::size_t nextNode = 0;
  bool ok = add(startStation);
  if (interval > 0) {
    // The first multiple of the interval strictly above the start: start 12 and interval 5 give (2
    // + 1) * 5 = 15, and start 10 gives 15 too, since station 10 was added just before.
    double s = (std::floor(startStation / interval) + 1) * interval;
    for (; ok && s < endStation + 0.0001; s += interval) {
      // Nodes lying before s go in first, so that the control points stay in station order.
      for (; ok && nextNode < nodes.size() && nodes[nextNode] < s - 0.0001; ++nextNode)
        ok = add(nodes[nextNode]);
      if (ok && s < endStation - 0.0001)
        ok = add(s);
    }
  }
  // Takes the nodes beyond the last interval station, or all of them when the interval is 0 or
  // less.
  for (; ok && nextNode < nodes.size(); ++nextNode)
    ok = add(nodes[nextNode]);
  ok = ok && add(endStation);
  if (!ok)
    return 0;
  // Deletes the two placeholders. After the first deletion the second one has moved up to position
  // 1, hence the same index twice. If no station had an elevation, nothing else is on the pline,
  // so the body, its type and the delete flag are checked before the profile counts as made.
  dntype_PlineDeleteCp(r, 1, error);
  if (rec_GetBody(r))
    dntype_PlineDeleteCp(r, 1, error);
  return rec_GetBody(r) && rec_GetBody(r)->Type() == PLINE && !(rec_GetFlags(r) & flag::kDeleted) ? 1 : 0;
}

constexpr double kPlaceholder = 9.99e9;

// Fills the stations that could not be located (kPlaceholder) from the old ones: after the
// last located one with the old differences, the way the located stations run (down when
// most steps go down); before the first located one the same, ending at it.
void FillStations(std::vector<double> &st, const std::vector<double> &old) {
  const std::size_t n = st.size();
  std::vector<std::size_t> located;
  for (std::size_t k = 0; k < n; ++k)
    if (st[k] != kPlaceholder)
      located.push_back(k);
  if (located.empty()) {
    st = old;
    return;
  }
  int down = 0, up = 0;
  // The located stations vote on the direction, a tie counting as up. With old stations 0, 10, 20,
  // 30 and new ones 100, 90 for the first two, the single step goes down, and the loop below fills
  // in 80 and 70.
  for (std::size_t k = 1; k < located.size(); ++k)
    (st[located[k]] < st[located[k - 1]] ? down : up)++;
  const double sense = down > up ? -1 : 1;
  for (std::size_t k = located.back() + 1; k < n; ++k)
    st[k] = st[k - 1] + sense * std::fabs(old[k] - old[k - 1]);
  // Runs backwards from the first located station, each value resting on the one after it. Old
  // stations 0, 10, 20 with the third located at 50 and rising give 40, then 30.
  for (std::size_t k = located.front(); k-- > 0;)
    st[k] = st[k + 1] - sense * std::fabs(old[k + 1] - old[k]);
  // Going upwards, st[k - 1] is already filled when it is needed, and k is at least 1 here because
  // the leading stations were filled above. The step to the next located station is whatever
  // difference remains.
  for (std::size_t k = 0; k < n; ++k)
    if (st[k] == kPlaceholder) // between located ones: the old difference on
      st[k] = st[k - 1] + sense * std::fabs(old[k] - old[k - 1]);
}

// Re-stations the control points of profile `r` from the alignment `w` along the grouped
// record's polyline `g`; true when a point could not be located there.
bool Restation(int32_t r, int layer, Wendrel &w, Wendrel &g) {
  auto *pl = static_cast<PlineBody *>(rec_GetBody(r));
  std::vector<double> old, st;
  bool missing = false;
  for (const ControlPoint &cp : pl->cps) {
    double x = cp.x, y = cp.y;
    // Takes the layer offset off again, so that x is a station on w, the unit the lookup and
    // FillStations work in.
    layer_Xy2World(layer, 1, &x, &y);
    old.push_back(x);
    WendrelNode *node = nullptr;
    double t = 0, nx = 0, ny = 0, station = 0, offset = 0;
    GEO_Point3d p{}, foot{};
    // The station on w gives a plan position, and that position projected on g gives the new
    // station. A failure of either step stores the placeholder.
    bool found = WDRL_LocateStationWendrel(&w, &x, &node, &t, &p, &nx, &ny) != 0;
    if (found) {
      const GEO_Point at{p.x, p.y};
      found = WDRL_LocatePointWendrel(&g, &at, &node, &t, &foot, &station, &offset) != 0;
    }
    st.push_back(found ? station : kPlaceholder);
    missing = missing || !found;
  }
  FillStations(st, old);
  // Writing waits until the whole list is filled, because a missing station depends on its
  // neighbours. Just x changes; the stored y is passed back as it is. The body is fetched anew for
  // each move rather than held across the calls that edit it.
  for (std::size_t k = 0; k < st.size(); ++k) {
    double x = st[k], y = 0;
    layer_World2Xy(layer, 1, &x, &y);
    int32_t error = 0;
    pl = static_cast<PlineBody *>(rec_GetBody(r));
    dntype_PlineMoveCp(r, static_cast<int>(k) + 1, x, pl->cps[k].y, &error);
  }
  return missing;
}

} // namespace

std::vector<int> profile_Layers(const char *filter, int view) {
  std::string upper = filter ? filter : "";
  for (char &c : upper)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  int32_t matched = 0;
  // Marks the matching layers in the layer table; the loop at the end takes the mark off those
  // that drop out, so marks and returned list agree.
  layer_MarkByFilter(upper.c_str(), &matched);
  LayerTable *t = layer_Table();
  std::vector<int> out;
  if (!t)
    return out;
  const int n = static_cast<int>(t->entries.size());
  std::vector<int> points(static_cast<std::size_t>(n), 0);
  for (int32_t r = 1; r <= rec_HighWater(); ++r) {
    RecordBody *b = rec_GetBody(r);
    if (!b || b->Type() != POINT || b->h.layer < 0 || b->h.layer >= n ||
        ((rec_GetFlags(r) & flag::kViewMask) >> flag::kViewShift) != view)
      continue;
    int &c = points[static_cast<std::size_t>(b->h.layer)];
    // Counting stops at 3, the fewest points that can form a triangle; layers with fewer are
    // dropped below.
    if (c < 3 && HasElevation(static_cast<PointBody *>(b)->z))
      ++c;
  }
  for (int k = 0; k < n; ++k) {
    LayerEntry &e = t->entries[static_cast<std::size_t>(k)];
    bool keep = (e.flags & layerbit::kMarked) != 0;
    // A layer that is switched off is dropped when the filter matched several, but kept when it is
    // the sole match.
    if (keep && matched > 1 && !(e.flags & layerbit::kOn))
      keep = false;
    if (keep && t->isolateOn && k != t->isolatedLayer)
      keep = false;
    if (keep && points[static_cast<std::size_t>(k)] < 3)
      keep = false;
    if (!keep)
      e.flags = static_cast<uint16_t>(e.flags & ~layerbit::kMarked);
    else
      out.push_back(k);
  }
  return out;
}

int32_t dtm_QuickProfile(int view, const char *filter, double x1, double y1, double x2,
                         double y2, int32_t *layers, int32_t *profiles, double *aspect) {
  int32_t dummy = 0;
  double dummyAspect = 0;
  layers = layers ? layers : &dummy;
  profiles = profiles ? profiles : &dummy;
  aspect = aspect ? aspect : &dummyAspect;
  *layers = *profiles = 0;
  *aspect = 0;
  if (double *ext = ProfileExtents())
    std::fill(ext, ext + 4, 0.0);
  const std::vector<int> cut = profile_Layers(filter, view);
  *layers = static_cast<int32_t>(cut.size());
  // *layers is already set here, so a line too short to cut still reports how many layers matched.
  if (cut.empty() || std::hypot(x2 - x1, y2 - y1) < 0.0001)
    return 0;
  Wendrel line;
  WDRL_InitializeWendrel(&line);
  int e = 0;
  const GEO_Point3d s{x1, y1, 0}, t{x2, y2, 0};
  WDRL_AddLineSegmentWendrel(&line, -1, -1, &s, &t, &e);
  if (e) {
    WDRL_DeleteWendrel(&line);
    return Fail(1);
  }
  const double start = StartStation();
  WDRL_StationPlanWendrel(&line, 0, &start, &e);
  if (e) {
    WDRL_DeleteWendrel(&line);
    return Fail(157);
  }
  int32_t code = 0;
  bool outOfMemory = false;
  Wendrel copy;
  WDRL_InitializeWendrel(&copy);
  // A memory failure on the way frees both lines and reports error 1.
  try {
    for (int layer : cut) {
      int32_t hull = 0, error = 0;
      dtm_DtmLink(layer, &hull, &error);
      if (error) {
        code = Fail(error);
        break;
      }
      // Draping works on a copy because the same stationed line serves the next layer, which must
      // not start with this layer's elevations.
      WDRL_CopyWendrel(&copy, &line, &e);
      int32_t count = 0;
      if (!e)
        dtm_DrapeWendrel(0.001, &copy, &hull, &count, &error);
      if (e || error) {
        code = Fail(1);
        break;
      }
      *profiles += WriteProfile(copy, -1, layer_GetColor(layer), -1, &error);
      WDRL_DeleteWendrel(&copy);
      if (error) {
        code = Fail(error);
        break;
      }
    }
  } catch (const std::bad_alloc &) {
    outOfMemory = true;
  }
  // After a full pass the copy was already deleted in the loop, so this relies on a deleted line
  // being deletable again; it matters for the exits that leave the loop early.
  WDRL_DeleteWendrel(&copy);
  WDRL_DeleteWendrel(&line);
  // The failure is reported after both lines are freed. CloseProfiles then runs after errors too,
  // so profiles finished before the failure still get their marks and extents.
  if (outOfMemory)
    code = Fail(1);
  *aspect = CloseProfiles();
  return code;
}

int32_t dtm_CutProfiles(int32_t record, const char *filter, int profileLayer, int mode,
                        int nodeFlag, double interval, double startStation, double endStation,
                        int32_t *profiles, int32_t *layers, int32_t *notLocated) {
  int32_t dummy = 0;
  profiles = profiles ? profiles : &dummy;
  layers = layers ? layers : &dummy;
  notLocated = notLocated ? notLocated : &dummy;
  *profiles = *layers = *notLocated = 0;
  // The cut works in the view of the alignment record, and that view stays current on return.
  const int view = (rec_GetFlags(record) & flag::kViewMask) >> flag::kViewShift;
  view_SetCurrent(view);
  const std::vector<int> cut = profile_Layers(filter, view);
  *layers = static_cast<int32_t>(cut.size());
  if (cut.empty())
    return 0;
  Wendrel w;
  int32_t error = 0;
  polyrec_WendrelFromRec(record, &w, &error);
  if (error || !w.first) {
    WDRL_DeleteWendrel(&w);
    return Fail(error ? 1 : 157);
  }
  double begin = 0, end = 0;
  polyrec_StationWendrel(record, &w, &error, &begin, &end);
  if (error) {
    WDRL_DeleteWendrel(&w);
    return Fail(157);
  }
  // Limits may overshoot the alignment by 0.0001 to absorb rounding; an empty or reversed range is
  // refused.
  if (startStation < begin - 0.0001 || endStation > end + 0.0001 || endStation <= startStation) {
    WDRL_DeleteWendrel(&w);
    return Fail(148);
  }
  // Broken at the limits, the parts beyond hidden.
  for (double s : {startStation, endStation}) {
    WendrelNode *node = nullptr;
    GEO_Point3d p{};
    int e = 0;
    // Puts a node at each limit, so that the loop below can hide whole segments.
    WDRL_StationBreakWendrel(&w, &s, &node, &p, &e);
  }
  for (WendrelNode *n = w.first; n && n->next; n = n->next)
    if (n->station < startStation - 0.0001 || n->station > endStation - 0.0001)
      n->flags &= ~WDRL_FLAG_VISIBLE;
  int linetype = 0, colourByLayer = 0, pointColour = 0;
  layer_GetByLayerFlags(profileLayer, &colourByLayer, &pointColour, &linetype);
  (void)colourByLayer;
  (void)pointColour;
  // The linetype in the layer's own table entry overrides the by-layer one when the layer number
  // is in range.
  if (LayerTable *t = layer_Table(); t && profileLayer >= 0 && profileLayer < static_cast<int>(t->entries.size()))
    linetype = t->entries[static_cast<std::size_t>(profileLayer)].linetype;
  int32_t code = 0;
  for (int layer : cut) {
    int32_t hull = 0;
    dtm_DtmLink(layer, &hull, &error);
    if (error) {
      code = Fail(error);
      break;
    }
    const int colour = HullColour(hull);
    // Mode 'B' drapes a copy and may write several plines for a layer, one for each visible run;
    // other modes sample stations into a single pline.
    if (mode == 'B') {
      Wendrel copy;
      WDRL_InitializeWendrel(&copy);
      int e = 0;
      WDRL_CopyWendrel(&copy, &w, &e);
      int32_t count = 0;
      if (!e)
        dtm_DrapeWendrel(0.001, &copy, &hull, &count, &error);
      if (!e && !error)
        *profiles += WriteProfile(copy, profileLayer, colour, linetype, &error);
      WDRL_DeleteWendrel(&copy);
      if (e || error) {
        code = Fail(error ? error : 1);
        break;
      }
    } else {
      *profiles += PointProfile(w, hull, profileLayer, colour, nodeFlag, interval, startStation,
                                endStation, &error);
      if (error) {
        code = Fail(error);
        break;
      }
    }
  }
  // Second pass: the new profiles grouped to the alignment record.
  std::vector<int32_t> made;
  // Runs after an error as well, so profiles made before it are still grouped. Records are
  // recognised by kSelect2 and the layer alone.
  for (int32_t r = 1; r <= rec_HighWater(); ++r) {
    RecordBody *b = rec_GetBody(r);
    if (!b || !(rec_GetFlags(r) & flag::kSelect2) || b->h.layer != profileLayer)
      continue;
    b->h.group = static_cast<uint16_t>(record);
    if (b->Type() == PLINE)
      made.push_back(r);
  }
  // The alignment's own group is read as a record number: the polyline of that record supplies the
  // new stations.
  const int32_t grouped = rec_GetBody(record) ? rec_GetBody(record)->h.group : 0;
  if (!code && grouped != 0 && rec_GetBody(grouped)) {
    host_MessageInt(504, grouped);
    Wendrel g;
    polyrec_WendrelFromRec(grouped, &g, &error);
    double b0 = 0, b1 = 0;
    if (!error)
      polyrec_StationWendrel(grouped, &g, &error, &b0, &b1);
    // If the grouped record cannot be read or stationed, the profiles keep their stations and the
    // returned code stays 0.
    if (!error)
      for (int32_t r : made)
        if (Restation(r, profileLayer, w, g))
          *notLocated = 1;
    WDRL_DeleteWendrel(&g);
    error = 0;
  }
  WDRL_DeleteWendrel(&w);
  return code;
}
