// Geometry and COGO exports: elevations of selected points by a grade, Wendrel polylines
// for hosts, and the coordinate-geometry solutions with the interface's angle conventions.
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "core/runtime/shell.h"
#include "core/runtime/host.h"
#include "core/records/layer.h"
#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/runtime/settings.h"
#include "core/runtime/undo.h"
#include "corvex.h"
#include "core/records/views.h"
#include "drafting/wendrel_plot.h"
#include "edit/polyrec.h"
#include "fenlow.h"
#include "wendrel.h"

using namespace corvex;

namespace {

constexpr char kModule[] = "dn_geo";

// ---- Headers handed to the caller

Wendrel *NewHeader() {
  // The unique_ptr keeps the header from leaking if initialization throws. After release the
  // receiver owns it and must give it back through FreeHeader.
  auto header = std::make_unique<Wendrel>();
  WDRL_InitializeWendrel(header.get());
  return header.release();
}

void FreeHeader(Wendrel *w) {
  // WDRL_DeleteWendrel clears the contents but not the struct itself, as its use on stack headers
  // below shows, so the unique_ptr frees the struct afterwards. Pass headers from NewHeader, not
  // elements of an array.
  std::unique_ptr<Wendrel> header(w);
  WDRL_DeleteWendrel(header.get());
}

// Arrays of headers handed out, with their counts, so that an element index can be checked.
std::map<const Wendrel *, int> &HandedArrays() {
  // Keyed by the address of the array. DN_WendrelClipWendrel adds entries, DN_GetWendrel checks
  // against them and DN_FreeWendrels removes them.
  static std::map<const Wendrel *, int> arrays;
  return arrays;
}

// A null pointer means the caller does not want that value. T is deduced from both arguments, so
// the value must have exactly the pointed-to type; hence the casts to int32_t and the typed null
// pointers at the calls.
template <class T> void Put(T *p, T v) {
  if (p)
    *p = v;
}

// The caller's array must hold three doubles.
void Put3(double *p, const GEO_Point3d &v) {
  if (p) {
    p[0] = v.x;
    p[1] = v.y;
    p[2] = v.z;
  }
}

// ---- Elevation changes

enum ElevMode { kByGrade, kPlainHeight = 7, kUnset = 8 };

// One batch of elevation changes. Prepare must run first, because it settles the mode and the
// tangent that NewElevation uses; Apply then runs once per point and keeps the count.
struct ElevChange {
  // The grade is a zenith angle in radians, except in kPlainHeight mode, where it is a height
  // added to the elevation.
  double elevation, grade;
  // Filter 0 changes every point, 1 only those that would be lowered, 2 only those that would be
  // raised.
  int filter, mode;
  double tangent = 0;
  // Covers the whole batch, so points on several locked layers still lead to one report.
  bool lockedReported = false;
  int32_t changed = 0;

  // False when the grade is flat in the zenith sense (its tangent 0): no elevation follows.
  bool Prepare() {
    // An unset grade overrides the caller's mode and turns the batch into one that clears
    // elevations.
    if (grade == kUnsetValue)
      mode = kUnset;
    // These two modes do not divide by the tangent, so there is nothing to check.
    if (mode == kPlainHeight || mode == kUnset)
      return true;
    tangent = std::tan(grade);
    // NewElevation divides by the tangent, so values near 0 are refused before a point is touched.
    // This happens for zenith angles near 0 or pi, a line straight up or down.
    return std::fabs(tangent) >= 1e-9;
  }

  double NewElevation(double distance) const {
    // The distance plays no part here, so each point gets the same height.
    if (mode == kPlainHeight)
      return elevation + grade;
    if (mode == kUnset)
      return kUnsetValue;
    // With elevation 100, a tangent of 50 (a 2 percent rise) and distance 25, the result is 100 +
    // 25 / 50 = 100.5. A zenith angle between pi/2 and pi has a negative tangent, so the line
    // falls; a negative distance reverses the slope.
    return elevation + distance / tangent;
  }

  void Apply(int32_t record, double distance) {
    auto *p = static_cast<PointBody *>(rec_GetBody(record));
    const double h0 = p->z;
    const double z = NewElevation(distance);
    // A point without a height passes under each filter. With h0 = 101 and z = 100.5, filter 1
    // lets the point through and filter 2 does not; equal heights pass neither.
    const bool pass = filter == 0 || rec_IsNullValue(h0) || (filter == 1 && h0 > z) ||
                      (filter == 2 && h0 < z);
    if (!pass)
      return;
    if (layer_IsLocked(p->h.layer, 0)) {
      // The result is dropped; this call with 1 is made for its effect, once per batch.
      if (!lockedReported)
        layer_IsLocked(p->h.layer, 1);
      lockedReported = true;
      return;
    }
    // The old state has to be saved before anything about the point changes, including its surface
    // link.
    undo_SaveBefore(record);
    // A point that loses its elevation is also unlinked from the terrain model.
    if (rec_IsNullValue(z))
      dntype_PtUnlinkDtm(dntype_PtNumberOfRec(record));
    // The body is looked up again rather than trusting the pointer taken before the undo and
    // unlink calls.
    p = static_cast<PointBody *>(rec_GetBody(record));
    p->z = z;
    // Counts points written, including one whose new height equals the old.
    ++changed;
  }
};

// The body is tested too, so callers can dereference it once this returns true.
bool IsSelectedPoint(int32_t r) {
  return rec_GetType(r) == POINT && (rec_GetFlags(r) & flag::kSelect1) && rec_GetBody(r);
}

// Shared loop of the point and plane exports; the functor supplies the distance for a point body.
// The count is zeroed before Prepare, so a refused grade returns -1 with a count of 0.
template <class Distance> int ModElev(ElevChange &change, int32_t *count, Distance distance) {
  if (!count)
    return kRefused;
  *count = 0;
  if (!change.Prepare())
    return -1;
  // Records are numbered from 1, and the upper end is read once, before the changes begin.
  const int32_t high = rec_HighWater();
  for (int32_t r = 1; r <= high; ++r)
    if (IsSelectedPoint(r))
      change.Apply(r, distance(*static_cast<PointBody *>(rec_GetBody(r))));
  *count = change.changed;
  return 0;
}

double StationOf(Wendrel *w, double x, double y) {
  GEO_Point p{x, y};
  WendrelNode *node = nullptr;
  double t = 0, station = 0, offset = 0;
  GEO_Point3d foot{};
  // A point that cannot be located gets station 0.0.
  if (!WDRL_LocatePointWendrel(w, &p, &node, &t, &foot, &station, &offset) || !node)
    return 0.0;
  return station;
}

} // namespace

extern "C" {

// ==== Elevations by a grade

CORVEX_API int DN_ModElevByPoint(double x, double y, double elevation, double grade,
                                 int32_t filter, int32_t mode, int32_t *count) {
  // Heights form a cone around (x, y): the distance is radial, so points equally far away get the
  // same elevation in every direction.
  return Export([&] {
    ElevChange change{elevation, grade, filter, mode};
    return ModElev(change, count, [&](const PointBody &p) {
      return GEO_Distance(&x, &y, &p.x, &p.y);
    });
  });
}

CORVEX_API int DN_ModElevByPlane(double x, double y, double elevation, double direction,
                                 double grade, int32_t filter, int32_t mode, int32_t *count) {
  return Export([&] {
    ElevChange change{elevation, grade, filter, mode};
    // The interface direction is turned into an azimuth once, because GEO_Inverse below reports
    // azimuths as well.
    const double az1 = DirectionToAzimuth(direction);
    return ModElev(change, count, [&](const PointBody &p) {
      double az2 = 0, d = 0;
      GEO_Inverse(&x, &y, &p.x, &p.y, &az2, &d);
      // The distance is projected onto the direction of the grade. A point 20 away and 60 degrees
      // off counts as 20 * 0.5 = 10; one behind the start gets a negative distance, and one square
      // to the direction gets 0. The deflection comes in degrees, hence the factor.
      return d * std::cos(GEO_DeflectionAngle(&az1, &az2) * kRadiansPerDegree);
    });
  });
}

CORVEX_API int DN_ModElevOnSet(double x, double y, double elevation, double grade,
                               int32_t setRecord, int32_t filter, int32_t mode,
                               int32_t *count) {
  // Here the distance runs along the line of the set: each point is given a station, and the
  // difference to the station of (x, y) drives the grade. ModElev is not used, because the points
  // come from the set and not from a scan of all records.
  return Export([&] {
    if (!count)
      return kRefused;
    *count = 0;
    RecordBody *b = rec_GetBody(setRecord);
    if (!b || b->Type() != SET)
      return -1;
    ElevChange change{elevation, grade, filter, mode};
    // Checked before the line is built, so this return has nothing to release.
    if (!change.Prepare())
      return -1;
    Wendrel w{};
    int32_t err = 0;
    polyrec_WendrelOfRec(setRecord, &w, &err);
    if (err) {
      // The line is cleared on failure as well, since it may be partly built.
      WDRL_DeleteWendrel(&w);
      return -1;
    }
    // With s0 = 100, a point at station 140 has distance 40 and one at station 80 has -20, so the
    // grade runs both ways from (x, y).
    const double s0 = StationOf(&w, x, y);
    auto *set = static_cast<SetBody *>(rec_GetBody(setRecord));
    // The element words are copied because Apply saves undo data and edits records while the loop
    // runs; a pointer into the set body is not held across that.
    std::vector<uint32_t> words(set->Elements(), set->Elements() + set->h.count);
    std::set<int32_t> done;
    for (uint32_t word : words) {
      if (word & (1u << 26))
        continue; // arc centres
      const int32_t number = static_cast<int32_t>(word & kPointNumberMask);
      const int32_t *entry = rec_PointEntry(number);
      // The insert comes last, so a number is noted only once its point qualifies. A point listed
      // twice, such as the shared start and end of a closed set, is changed, saved and counted
      // once.
      if (!entry || !IsSelectedPoint(*entry) || !done.insert(number).second)
        continue;
      const auto *p = static_cast<PointBody *>(rec_GetBody(*entry));
      change.Apply(*entry, StationOf(&w, p->x, p->y) - s0);
    }
    WDRL_DeleteWendrel(&w);
    *count = change.changed;
    return 0;
  });
}

// ==== Building and reading Wendrels

CORVEX_API int DN_NewWendrel(Wendrel **out) {
  // The caller owns the new, empty header and releases it with DN_DeleteWendrel. As elsewhere in
  // these exports, kRefused stands for a missing required argument and -1 for work that failed.
  return Export([&] {
    if (!out)
      return kRefused;
    *out = NewHeader();
    return 0;
  });
}

// Changes w itself. The library's error number is reduced to -1, so the caller learns that the
// segment failed but not why.
CORVEX_API int DN_AddLine2Wendrel(Wendrel *w, int32_t startIndex, int32_t endIndex, double sx,
                                  double sy, double sz, double ex, double ey, double ez) {
  return Export([&] {
    if (!w)
      return kRefused;
    const GEO_Point3d a{sx, sy, sz}, b{ex, ey, ez};
    int err = 0;
    WDRL_AddLineSegmentWendrel(w, startIndex, endIndex, &a, &b, &err);
    return err ? -1 : 0;
  });
}

// Centre and radius are both supplied by the caller and go to the library as given; no check here
// that they agree with the end points.
CORVEX_API int DN_AddArc2Wendrel(Wendrel *w, int32_t direction, int32_t startIndex,
                                 int32_t curveId, int32_t endIndex, double sx, double sy,
                                 double sz, double cx, double cy, double cz, double ex,
                                 double ey, double ez, double radius) {
  return Export([&] {
    if (!w)
      return kRefused;
    const GEO_Point3d a{sx, sy, sz}, c{cx, cy, cz}, b{ex, ey, ez};
    int err = 0;
    WDRL_AddArcSegmentWendrel(w, direction, startIndex, curveId, endIndex, &a, &c, &b, &radius,
                              &err);
    return err ? -1 : 0;
  });
}

CORVEX_API int DN_InsertArcWendrel(double cdx, double cdy, double cdz, double edx, double edy,
                                   double edz, Wendrel *w, WendrelNode *node, int32_t direction,
                                   int32_t runFlag, int32_t attr1, int32_t attr2, int32_t attr3,
                                   int32_t curveId, int32_t index, int32_t /*spare*/,
                                   const char *text, WendrelNode **result) {
  return Export([&] {
    if (!w)
      return kRefused;
    const GEO_Point3d cv{cdx, cdy, cdz}, ev{edx, edy, edz};
    int err = 0;
    WendrelNode *made = WDRL_InsertArcWendrel(runFlag, w, node, &cv, &ev, direction, attr1,
                                              attr2, attr3, curveId, index, text, &err);
    // The node is handed back before the result is judged, so it may be null when -1 is returned.
    Put(result, made);
    return err || !made ? -1 : 0;
  });
}

// The two lengths go over separately, so the parts on either side of the middle point need not be
// equal.
CORVEX_API int DN_AddParabola2Wendrel(double sx, double sy, double sz, double px, double py,
                                      double pz, double ex, double ey, double ez,
                                      double length1, double length2, Wendrel *w,
                                      int32_t index) {
  return Export([&] {
    if (!w)
      return kRefused;
    const GEO_Point3d a{sx, sy, sz}, pi{px, py, pz}, b{ex, ey, ez};
    int err = 0;
    WDRL_AddParabolaSegmentWendrel(w, index, &a, &pi, &b, &length1, &length2, &err);
    return err ? -1 : 0;
  });
}

// Builds a new header from a polyline or set record. Stationing is optional, and extension takes
// effect only together with it.
CORVEX_API int DN_ComputeWendrelRec(int32_t record, int32_t withStations, double extension,
                                    double *beginStation, double *endStation, Wendrel **out) {
  return Export([&] {
    if (!out)
      return kRefused;
    // The outputs get defined values first, so every -1 below leaves zero stations and a null
    // header.
    Put(beginStation, 0.0);
    Put(endStation, 0.0);
    *out = nullptr;
    const int type = rec_GetType(record);
    if (!rec_GetBody(record) || (type != PLINE && type != SET))
      return -1;
    Wendrel *w = NewHeader();
    int32_t err = 0;
    polyrec_WendrelFromRec(record, w, &err);
    double b = 0, e = 0;
    if (!err && withStations) {
      polyrec_StationWendrel(record, w, &err, &b, &e);
      // Runs after stationing because it takes both end stations by address, so the values
      // returned below belong to the extended line. A zero or negative extension is ignored.
      if (!err && extension > 0)
        WDRL_ExtendWendrel(w, extension, &b, &e);
    }
    // Failure in building or stationing ends here, and the header is freed because the caller
    // never receives it.
    if (err) {
      FreeHeader(w);
      return -1;
    }
    Put(beginStation, b);
    Put(endStation, e);
    *out = w;
    return 0;
  });
}

CORVEX_API int DN_StationWendrel(double beginStation, Wendrel *w, double *endStation) {
  return Export([&] {
    if (!w)
      return kRefused;
    int err = 0;
    // The curve definition comes from the settings, not from the caller. The end station is handed
    // out only on success.
    const double end = WDRL_StationPlanWendrel(w, settings_CurveDefinition(), &beginStation, &err);
    if (err)
      return -1;
    Put(endStation, end);
    return 0;
  });
}

CORVEX_API int DN_StationWendrelRec(int32_t record, Wendrel *w, int32_t *error,
                                    double *beginStation, double *endStation) {
  return Export([&] {
    if (!w)
      return kRefused;
    int32_t err = 0;
    double b = 0, e = 0;
    polyrec_StationWendrel(record, w, &err, &b, &e);
    // Returns 0 even when stationing failed, so callers must look at the error value before using
    // the stations.
    Put(error, err);
    Put(beginStation, b);
    Put(endStation, e);
    return 0;
  });
}

// For headers made by NewHeader, such as those from DN_NewWendrel, DN_CopyWendrel or
// DN_OffsetWendrel. Arrays from DN_WendrelClipWendrel go to DN_FreeWendrels instead. Node pointers
// taken from w must not be used afterwards.
CORVEX_API int DN_DeleteWendrel(Wendrel *w) {
  return Export([&] {
    if (!w)
      return kRefused;
    FreeHeader(w);
    return 0;
  });
}

CORVEX_API int DN_PointInWendrel(Wendrel *w, double x, double y, int32_t *where) {
  return Export([&] {
    if (!w || !where)
      return kRefused;
    const GEO_Point p{x, y};
    *where = WDRL_PointInWendrel(w, &p);
    return 0;
  });
}

CORVEX_API int DN_AreaOfWendrel(Wendrel *w, double *area, double *centreX, double *centreY,
                                int32_t *clockwise) {
  return Export([&] {
    if (!w)
      return kRefused;
    double a = 0;
    GEO_Point c{};
    int cw = 0;
    WDRL_AreaOfWendrel(w, &a, &c, &cw);
    // The area is handed out without its sign; the orientation is reported through clockwise.
    Put(area, std::fabs(a));
    Put(centreX, c.x);
    Put(centreY, c.y);
    Put(clockwise, static_cast<int32_t>(cw));
    return 0;
  });
}

CORVEX_API int DN_OffsetWendrel(Wendrel *w, double offset, Wendrel **out) {
  return Export([&] {
    if (!w || !out)
      return kRefused;
    *out = nullptr;
    const ProjectSettings *s = settings_Get();
    Wendrel *result = NewHeader();
    int err = 0;
    // The result goes into a separate header that the caller then owns. Without settings the
    // spiral chord count is 0.
    WDRL_OffsetWendrel(w, result, offset, s ? s->display.spiralChords : 0, &err);
    if (err) {
      FreeHeader(result);
      return -1;
    }
    *out = result;
    return 0;
  });
}

CORVEX_API int DN_ExtendWendrel(Wendrel *w, double length) {
  return Export([&] {
    if (!w)
      return kRefused;
    // An empty line has no end nodes to read the stations from, so it is rejected before the
    // dereference below.
    if (!w->first || !w->last)
      return -1;
    // The library wants the end stations by address. They are local copies, and the values after
    // the extension are not passed back to the caller.
    double b = w->first->station, e = w->last->station;
    WDRL_ExtendWendrel(w, length, &b, &e);
    return 0;
  });
}

CORVEX_API int DN_LinearizeWendrel(const int32_t *chordCounts, int32_t maximumChords,
                                   Wendrel *w) {
  return Export([&] {
    if (!w || !chordCounts)
      return kRefused;
    int err = 0;
    // Works on w in place; a caller who still needs the curves should take a DN_CopyWendrel first.
    WDRL_LinearizeWendrel(chordCounts, maximumChords, w, &err);
    return err ? -1 : 0;
  });
}

CORVEX_API int DN_ComputeWendrelAtCp(double *params, int32_t record, int32_t controlPoint,
                                     int32_t curveOnly, Wendrel **out) {
  return Export([&] {
    if (!out || !params)
      return kRefused;
    *out = nullptr;
    const RecordBody *b = rec_GetBody(record);
    // Control points count from 1: a polyline with 5 accepts 1 to 5, and 0 or 6 gives -1.
    if (!b || b->Type() != PLINE || controlPoint < 1 || controlPoint > b->h.count)
      return -1;
    Wendrel *w = NewHeader();
    int32_t err = 0;
    // The header is created only after the checks, so the failure below is the one path that has
    // to free it.
    polyrec_WendrelAtCp(record, controlPoint, curveOnly, params, w, &err);
    if (err) {
      FreeHeader(w);
      return -1;
    }
    *out = w;
    return 0;
  });
}

// Stores w as a record. The work is done on a copy, so the caller's header stays its own and must
// still be deleted by the caller.
CORVEX_API int DN_WendrelToRec(Wendrel *w, int32_t alwaysNewPoints, DN_PointMovedCallback moved,
                               int32_t explodeMode, int32_t templateRecord, int32_t replace,
                               int32_t targetType, int32_t view, int32_t layer, int32_t colour,
                               int32_t linetype, int32_t *record) {
  return Export([&] {
    if (!w)
      return kRefused;
    Wendrel copy{};
    WDRL_InitializeWendrel(&copy);
    int copyErr = 0;
    WDRL_CopyWendrel(&copy, w, &copyErr);
    int32_t err = copyErr;
    if (!err) {
      // The view is not an argument of the record call, so it has to be made current beforehand.
      // It stays current afterwards.
      view_SetCurrent(view);
      const int32_t made =
          polyrec_WendrelToRec(alwaysNewPoints, moved, explodeMode, templateRecord, replace,
                               &copy, targetType, layer, colour, linetype, &err);
      // The record number is written even if the conversion set an error; it stays untouched when
      // the copy already failed.
      Put(record, made);
    } else {
      WDRL_DeleteWendrel(&copy);
    }
    // Reached on both paths, so a failed copy is reported to the host as well.
    HOST_REPORT(&err, nullptr);
    return err ? -1 : 0;
  });
}

CORVEX_API int DN_LinesToPlineRec(const double *xyz, int32_t count, int32_t view, int32_t layer,
                                  int32_t colour, int32_t linetype, int32_t *record) {
  return Export([&] {
    // A count of 0 is passed on; only a negative one is refused.
    if (!xyz || count < 0)
      return kRefused;
    // As in DN_WendrelToRec, the view must be current before the record is made.
    view_SetCurrent(view);
    int32_t err = 0;
    const int32_t made = polyrec_LinesToPline(xyz, count, layer, colour, linetype, &err);
    Put(record, made);
    HOST_REPORT(&err, nullptr);
    return err ? -1 : 0;
  });
}

CORVEX_API int DN_LocatePointFromWendrel(Wendrel *w, double x, double y, WendrelNode **node,
                                         double *foot, double *parameter, double *station,
                                         double *offset) {
  return Export([&] {
    if (!w)
      return kRefused;
    const GEO_Point p{x, y};
    WendrelNode *found = nullptr;
    double t = 0, s = 0, o = 0;
    // The foot starts as the given point without a height, which is what the caller gets if the
    // search leaves it alone.
    GEO_Point3d f{x, y, kUnsetValue};
    // A failed search still returns 0; the null node is the sign that nothing was located.
    if (!WDRL_LocatePointWendrel(w, &p, &found, &t, &f, &s, &o))
      found = nullptr;
    Put(node, found);
    Put3(foot, f);
    Put(parameter, t);
    Put(station, s);
    Put(offset, o);
    return 0;
  });
}

CORVEX_API int DN_LocateXWendrel(double x, double y, Wendrel *w, double *yOut, double *zOut,
                                 WendrelNode **node, int32_t *onLine) {
  return Export([&] {
    if (!w)
      return kRefused;
    const GEO_Point p{x, y};
    WendrelNode *found = nullptr;
    GEO_Point hit{};
    int exact = 0;
    if (!WDRL_LocateXWendrel(w, &p, &found, &hit, &exact) || !found)
      return -1;
    Put(node, found);
    Put(yOut, hit.y);
    // The hit is a plane point, so no height can be given.
    Put(zOut, kUnsetValue);
    // Decided from the hit itself: both coordinates must lie within WDRL_TOLERANCE of the given
    // point. The library's own flag is not used.
    Put(onLine, static_cast<int32_t>(std::fabs(hit.y - y) <= WDRL_TOLERANCE &&
                                     std::fabs(hit.x - x) <= WDRL_TOLERANCE));
    return 0;
  });
}

CORVEX_API int DN_OverlappingWendrel(Wendrel *w, WendrelNode **node1, WendrelNode **node2,
                                     int32_t *found) {
  return Export([&] {
    if (!w)
      return kRefused;
    WendrelNode *a = nullptr, *b = nullptr;
    const int crossing = WDRL_OverlappingWendrel(w, &a, &b);
    Put(found, static_cast<int32_t>(crossing ? 1 : 0));
    // Without a crossing both nodes are set to null, so a caller never sees leftovers of the
    // search.
    Put(node1, crossing ? a : nullptr);
    Put(node2, crossing ? b : nullptr);
    return 0;
  });
}

CORVEX_API int DN_LocateStationOnWendrel(Wendrel *w, double station, WendrelNode **node,
                                         double *point, double *parameter, double *normalX,
                                         double *normalY) {
  return Export([&] {
    if (!w)
      return kRefused;
    WendrelNode *found = nullptr;
    double t = 0, nx = 0, ny = 0;
    GEO_Point3d p{};
    WDRL_LocateStationWendrel(w, &station, &found, &t, &p, &nx, &ny);
    // The return value does not depend on the search; node starts as null, so it is the value to
    // test.
    Put(node, found);
    Put3(point, p);
    Put(parameter, t);
    Put(normalX, nx);
    Put(normalY, ny);
    return 0;
  });
}

CORVEX_API int DN_BreakWendrelAtStation(Wendrel *w, double station, WendrelNode **node) {
  return Export([&] {
    if (!w)
      return kRefused;
    WendrelNode *made = nullptr;
    GEO_Point3d p{};
    int err = 0;
    // Success needs both a nonzero result and a zero error. The node is passed on before that is
    // judged, so check the return value first.
    const int ok = WDRL_StationBreakWendrel(w, &station, &made, &p, &err);
    Put(node, made);
    return err || !ok ? -1 : 0;
  });
}

CORVEX_API int DN_PointBreakWendrel(Wendrel *w, double x, double y, WendrelNode **node,
                                    double *breakPoint) {
  return Export([&] {
    if (!w)
      return kRefused;
    const GEO_Point p{x, y};
    WendrelNode *made = nullptr;
    GEO_Point3d foot{};
    int err = 0;
    WDRL_PointBreakWendrel(w, &p, 1, &made, &foot, &err);
    // Unlike DN_BreakWendrelAtStation, the outputs are left untouched on failure.
    if (err)
      return -1;
    Put(node, made);
    Put3(breakPoint, foot);
    return 0;
  });
}

// The pointers refer to nodes inside w. They stay the property of w and must not be freed by the
// caller.
CORVEX_API int DN_WendrelHead(Wendrel *w, WendrelNode **first, WendrelNode **last) {
  return Export([&] {
    if (!w)
      return kRefused;
    Put(first, w->first);
    Put(last, w->last);
    return 0;
  });
}

CORVEX_API int DN_WendrelNode(WendrelNode *node, int32_t *segmentClass, int32_t *directionCode,
                              int32_t *visible, int32_t *breakMark, int32_t *index,
                              int32_t *secondCode, WendrelNode **previous, WendrelNode **next,
                              double *x, double *y, double *z, double *station) {
  return Export([&] {
    if (!node)
      return kRefused;
    // Class, direction, visibility and break mark share this one word and are taken apart below.
    const uint32_t f = node->flags;
    Put(segmentClass, static_cast<int32_t>(f & WDRL_FLAG_CLASS_MASK));
    // Masked first and then shifted down, so the code starts at 0 whatever its place in the word.
    Put(directionCode,
        static_cast<int32_t>((f & WDRL_FLAG_DIRECTION_MASK) >> WDRL_FLAG_DIRECTION_SHIFT));
    Put(visible, static_cast<int32_t>((f & WDRL_FLAG_VISIBLE) ? 1 : 0));
    Put(breakMark, static_cast<int32_t>((f & WDRL_FLAG_BREAK) ? 1 : 0));
    Put(index, node->index);
    Put(secondCode, static_cast<int32_t>(node->code));
    // These are the stored links, so a caller can walk the line by feeding next back into this
    // function.
    Put(previous, node->prev);
    Put(next, node->next);
    Put(x, node->point.x);
    Put(y, node->point.y);
    Put(z, node->point.z);
    Put(station, node->station);
    return 0;
  });
}

CORVEX_API int DN_WendrelSegment(Wendrel *w, WendrelNode *node, int32_t *startCode,
                                 int32_t *bodyCode, int32_t *endCode, double *start,
                                 double *curvePoint, double *end, double *startStation,
                                 double *curveLength, double *value1, double *value2,
                                 int32_t *segmentClass, int32_t *direction, int32_t *startIndex,
                                 int32_t *curveId, int32_t *endIndex) {
  return Export([&] {
    if (!w)
      return kRefused;
    // Without a node the call answers for the whole line: start receives the lower left and end
    // the upper right corner of the extents. Only two values of each are written, and the other
    // outputs are left alone.
    if (!node) {
      if (start) {
        start[0] = w->extents.xmin;
        start[1] = w->extents.ymin;
      }
      if (end) {
        end[0] = w->extents.xmax;
        end[1] = w->extents.ymax;
      }
      return 0;
    }
    WendrelSegment s{};
    WDRL_GetSegmentWendrel(w, node, &s);
    // The classification is a separate library call and is made only if at least one of its three
    // codes is wanted.
    if (startCode || bodyCode || endCode) {
      int a = 0, b = 0, c = 0;
      WDRL_ClassifySegmentWendrel(w, node, &a, &b, &c);
      Put(startCode, static_cast<int32_t>(a));
      Put(bodyCode, static_cast<int32_t>(b));
      Put(endCode, static_cast<int32_t>(c));
    }
    Put3(start, s.start);
    // A straight segment has no curve point, so it reports (0, 0, 0) here and -1 as its curve
    // number below. Test the number, since the origin may also be a real point.
    Put3(curvePoint, node->curve ? s.curvePoint : GEO_Point3d{0, 0, 0});
    Put3(end, s.end);
    Put(startStation, s.startStation);
    Put(curveLength, s.length);
    Put(value1, s.value1);
    Put(value2, s.value2);
    Put(segmentClass, s.segmentClass);
    Put(direction, s.direction);
    Put(startIndex, s.startIndex);
    Put(curveId, node->curve ? s.curveId : -1);
    Put(endIndex, s.endIndex);
    return 0;
  });
}

CORVEX_API int DN_FormSegmentWendrel(double px, double py, double pz, double value1,
                                     double value2, double length, Wendrel *w,
                                     WendrelNode *node, int32_t segmentClass, int32_t direction,
                                     int32_t curveId) {
  return Export([&] {
    if (!w || !node)
      return kRefused;
    const GEO_Point3d p{px, py, pz};
    int err = 0;
    // The point, both values and the length go over together to reshape the segment at node; w is
    // changed in place.
    WDRL_FormSegmentWendrel(w, node, segmentClass, direction, curveId, &p, &value1, &value2,
                            &length, &err);
    return err ? -1 : 0;
  });
}

// The result header is supplied by the caller, for example from DN_NewWendrel, and remains the
// caller's to delete.
CORVEX_API int DN_WendrelXWendrel(Wendrel *w1, Wendrel *w2, Wendrel *result) {
  return Export([&] {
    if (!w1 || !w2 || !result)
      return kRefused;
    int err = 0;
    WDRL_WendrelXWendrel(w1, w2, result, &err);
    return err ? -1 : 0;
  });
}

// Cuts a copy of w at the boundary and hands out the pieces as one array. The caller reads them
// through DN_GetWendrel and releases the whole array with DN_FreeWendrels.
CORVEX_API int DN_WendrelClipWendrel(Wendrel *boundary, Wendrel *w, Wendrel **pieces,
                                     int32_t *pieceCount) {
  return Export([&] {
    if (!boundary || !w || !pieces || !pieceCount)
      return kRefused;
    *pieces = nullptr;
    *pieceCount = 0;
    Wendrel *array = nullptr;
    int count = 0, err = 0, lastIndex = 0;
    // Clipping works on an array that it may replace and resize, so it starts with an array
    // holding one copy and w stays as it is.
    WDRL_CopyWendrels(&array, &count, w, 1, &err);
    if (!err)
      WDRL_WendrelClipWendrel(boundary, 0, &lastIndex, &array, &count, &err);
    if (err) {
      // Covers both a failed copy and a failed clip; pieces and pieceCount keep the null and 0 set
      // above.
      WDRL_FreeWendrels(&array, &count);
      return -1;
    }
    // DN_GetWendrel refuses arrays that are not entered here. Assignment also overwrites a count
    // left under the same address.
    HandedArrays()[array] = count;
    *pieces = array;
    *pieceCount = count;
    return 0;
  });
}

CORVEX_API int DN_ClosestWendrelXWendrel(double x, double y, Wendrel *w1, Wendrel *w2,
                                         double *parameter1, double *parameter2, double *xOut,
                                         double *yOut, WendrelNode **node1, WendrelNode **node2,
                                         int32_t *found) {
  return Export([&] {
    // The nodes are cleared before the argument check, so they are null even when the call is
    // refused.
    Put(node1, static_cast<WendrelNode *>(nullptr));
    Put(node2, static_cast<WendrelNode *>(nullptr));
    if (!w1 || !w2)
      return kRefused;
    const GEO_Point ref{x, y};
    WendrelNode *a = nullptr, *b = nullptr;
    double t1 = 0, t2 = 0;
    GEO_Point crossing{};
    int hit = 0;
    WDRL_ClosestWendrelXWendrel(1, w1, w2, &ref, &a, &b, &t1, &t2, &crossing, &hit);
    Put(found, static_cast<int32_t>(hit ? 1 : 0));
    // Without a crossing the parameters and coordinates are not written. The call still returns 0,
    // so callers go by found.
    if (hit) {
      Put(node1, a);
      Put(node2, b);
      Put(parameter1, t1);
      Put(parameter2, t2);
      Put(xOut, crossing.x);
      Put(yOut, crossing.y);
    }
    return 0;
  });
}

CORVEX_API int DN_PointOnWendrel(Wendrel *w, WendrelNode *node, double parameter, double *x,
                                 double *y, double *z, double *tangentX, double *tangentY) {
  return Export([&] {
    if (!w || !node)
      return kRefused;
    GEO_Point3d p{};
    double tx = 0, ty = 0;
    // On failure none of the outputs is written.
    if (!WDRL_PointOnWendrel(w, node, &parameter, &p, &tx, &ty))
      return -1;
    Put(x, p.x);
    Put(y, p.y);
    Put(z, p.z);
    Put(tangentX, tx);
    Put(tangentY, ty);
    return 0;
  });
}

CORVEX_API int DN_HideWendrel(Wendrel *boundary, Wendrel *w, int32_t side, int32_t *changed,
                              int32_t *broken) {
  return Export([&] {
    if (!boundary || !w)
      return kRefused;
    int hidden = 0, err = 0;
    WendrelNode *unsupported = nullptr;
    const int wasBroken = WDRL_HideWendrel(boundary, w, side, &hidden, &unsupported, &err);
    // Both flags are written before the error is judged, so they are set even when -1 follows.
    Put(changed, static_cast<int32_t>(hidden ? 1 : 0));
    Put(broken, static_cast<int32_t>(wasBroken));
    // HOST_REPORT is given the address of an int32_t, as in the other exports, while the library
    // reports an int.
    const int32_t code = err;
    HOST_REPORT(&code, nullptr);
    return err ? -1 : 0;
  });
}

CORVEX_API int DN_GetWendrel(Wendrel *array, int32_t i, Wendrel **out) {
  return Export([&] {
    if (!array || !out)
      return kRefused;
    const auto known = HandedArrays().find(array);
    // The map supplies the length that a bare pointer lacks. For an array of 3 pieces, i may be 0
    // to 2; an unknown or released array gives -1.
    if (known == HandedArrays().end() || i < 0 || i >= known->second)
      return -1;
    // The piece is trimmed in place before it is handed out. The pointer leads into the array, so
    // it must not go to DN_DeleteWendrel and ends with DN_FreeWendrels.
    WDRL_TrimWendrel(&array[i]);
    *out = &array[i];
    return 0;
  });
}

CORVEX_API int DN_GetPolyArray(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {
  return Export([] { return -1; });
}

CORVEX_API int DN_CopyWendrel(Wendrel *w, Wendrel **out) {
  return Export([&] {
    if (!w || !out)
      return kRefused;
    *out = nullptr;
    // The copy has its own header and must be deleted separately from w. Until the copy has
    // succeeded, out stays null.
    Wendrel *copy = NewHeader();
    int err = 0;
    WDRL_CopyWendrel(copy, w, &err);
    if (err) {
      FreeHeader(copy);
      return -1;
    }
    *out = copy;
    return 0;
  });
}

CORVEX_API int DN_JoinWendrel(Wendrel *w1, Wendrel *w2) {
  return Export([&] {
    if (!w1 || !w2)
      return kRefused;
    // The library answers nonzero for success, which is turned round to the 0 and -1 of this
    // interface.
    return WDRL_JoinWendrel(w1, w2) ? 0 : -1;
  });
}

// The node pointer must not be used after this call; fetch neighbours with DN_WendrelNode
// beforehand.
CORVEX_API int DN_DeleteNodeWendrel(Wendrel *w, WendrelNode *node) {
  return Export([&] {
    if (!w || !node)
      return kRefused;
    WDRL_DeleteNodeWendrel(w, node);
    return 0;
  });
}

CORVEX_API int DN_GetHeaderWendrel(Wendrel *w, double *minX, double *minY, double *maxX,
                                   double *maxY, double *curveDefinition, int32_t *modified,
                                   int32_t *nodeCount, int32_t *attr1, int32_t *attr2,
                                   int32_t *index, int32_t *attr3) {
  return Export([&] {
    if (!w)
      return kRefused;
    int32_t idx = 0, count = 0, color = 0, linetype = 0, fill = 0;
    double def = 0;
    uint32_t mod = 0;
    GEO_Rect ext{};
    // The three attributes of the interface are colour, line type and fill, in that order.
    WDRL_GetHeaderWendrel(w, &idx, &def, &count, &color, &linetype, &fill, &mod, &ext);
    Put(minX, ext.xmin);
    Put(minY, ext.ymin);
    Put(maxX, ext.xmax);
    Put(maxY, ext.ymax);
    Put(curveDefinition, def);
    Put(modified, static_cast<int32_t>(mod));
    Put(nodeCount, count);
    Put(attr1, color);
    Put(attr2, linetype);
    Put(index, idx);
    Put(attr3, fill);
    return 0;
  });
}

CORVEX_API int DN_PutHeaderWendrel(Wendrel *w, double curveDefinition, int32_t modified,
                                   int32_t attr1, int32_t attr2, int32_t index, int32_t attr3) {
  return Export([&] {
    if (!w)
      return kRefused;
    int err = 0;
    // The attributes are narrowed to 16 bits, so values must fit: 70000 would be stored as 4464.
    // Extents and node count, which DN_GetHeaderWendrel reports, cannot be set here.
    WDRL_PutHeaderWendrel(w, index, curveDefinition, static_cast<int16_t>(attr1),
                          static_cast<int16_t>(attr2), static_cast<int16_t>(attr3),
                          static_cast<uint32_t>(modified), &err);
    return err ? -1 : 0;
  });
}

CORVEX_API int DN_GetWendrelNode(Wendrel *w, int32_t position, WendrelNode **out) {
  return Export([&] {
    if (!w || !out)
      return kRefused;
    *out = WDRL_NodeAtCountWendrel(w, position);
    // A position without a node gives -1 and leaves a null pointer in out. DN_GetWendrelNodeIndex
    // goes the other way, from node to position.
    return *out ? 0 : -1;
  });
}

CORVEX_API int DN_GetWendrelNodeIndex(Wendrel *w, WendrelNode *node, int32_t *position) {
  return Export([&] {
    if (!w || !node || !position)
      return kRefused;
    *position = WDRL_CountAtNodeWendrel(w, node);
    return 0;
  });
}

CORVEX_API int DN_GetPointWendrel(Wendrel *w, WendrelNode *node, int32_t /*spare*/, double *x,
                                  double *y, double *z, int32_t *visible, int32_t *attr1,
                                  int32_t *attr2, int32_t *attr3, int32_t *index,
                                  int32_t *secondCode, char *text) {
  return Export([&] {
    if (!w || !node)
      return kRefused;
    GEO_Point3d p{};
    int vis = 0, a1 = 0, a2 = 0, a3 = 0;
    int32_t idx = 0;
    uint32_t code = 0;
    // Zeroed, so the text is a valid empty string when the node has none.
    char buffer[WDRL_TEXT_SIZE] = {};
    // Zero and negative results both mean failure, and then no output is written.
    if (WDRL_GetPointWendrel(w, node, &p, &vis, &a1, &a2, &a3, &idx, &code, buffer) <= 0)
      return -1;
    Put(x, p.x);
    Put(y, p.y);
    Put(z, p.z);
    Put(visible, static_cast<int32_t>(vis));
    Put(attr1, static_cast<int32_t>(a1));
    Put(attr2, static_cast<int32_t>(a2));
    Put(attr3, static_cast<int32_t>(a3));
    Put(index, idx);
    Put(secondCode, static_cast<int32_t>(code));
    // The whole buffer is copied, not just the string in it, so the caller's text must have room
    // for WDRL_TEXT_SIZE bytes however short the string is.
    if (text)
      std::memcpy(text, buffer, sizeof buffer);
    return 0;
  });
}

CORVEX_API int DN_GetLineWendrel(Wendrel *w, WendrelNode *node, int32_t textSize, double *sx,
                                 double *sy, double *sz, double *ex, double *ey, double *ez,
                                 double *dx, double *dy, double *dz, int32_t *visible,
                                 int32_t *attr1, int32_t *attr2, int32_t *attr3, char *text) {
  return Export([&] {
    if (!w || !node)
      return kRefused;
    // Emptied first, so the text is valid on failure and when the end node carries none.
    if (text && textSize > 0)
      text[0] = '\0';
    GEO_Point3d a{}, b{}, d{};
    int vis = 0, a1 = 0, a2 = 0, a3 = 0;
    if (WDRL_GetLineWendrel(w, node, &a, &b, &d, &vis, &a1, &a2, &a3) <= 0)
      return -1;
    Put(sx, a.x);
    Put(sy, a.y);
    Put(sz, a.z);
    Put(ex, b.x);
    Put(ey, b.y);
    Put(ez, b.z);
    Put(dx, d.x);
    Put(dy, d.y);
    Put(dz, d.z);
    Put(visible, static_cast<int32_t>(vis));
    Put(attr1, static_cast<int32_t>(a1));
    Put(attr2, static_cast<int32_t>(a2));
    Put(attr3, static_cast<int32_t>(a3));
    // The text of a segment is stored at its end node, so it is read from the node after the given
    // one.
    const WendrelNode *endNode = WDRL_NodeNextWendrel(w, node);
    if (text && textSize > 0 && endNode && endNode->text) {
      // Cut to leave room for the closing zero: with textSize 5, "ABCDEFG" becomes "ABCD". The
      // size test above keeps textSize - 1 from going below 0.
      std::size_t n = std::min(std::strlen(endNode->text), static_cast<std::size_t>(textSize - 1));
      std::memcpy(text, endNode->text, n);
      text[n] = '\0';
    }
    return 0;
  });
}

CORVEX_API int DN_FindCurveWendrel(Wendrel *w, int32_t n, WendrelNode **firstNode,
                                   WendrelNode **lastNode) {
  return Export([&] {
    // Cleared ahead of the checks, so both nodes are null on each failing path.
    Put(firstNode, static_cast<WendrelNode *>(nullptr));
    Put(lastNode, static_cast<WendrelNode *>(nullptr));
    if (!w)
      return kRefused;
    WendrelNode *a = nullptr, *b = nullptr;
    if (!WDRL_FindCurveWendrel(w, n, &a, &b))
      return -1;
    Put(firstNode, a);
    Put(lastNode, b);
    return 0;
  });
}

// ==== Editing Wendrels

CORVEX_API int DN_InsertPointWendrel(double x, double y, double z, Wendrel *w,
                                     WendrelNode *node, int32_t visible, int32_t attr1,
                                     int32_t attr2, int32_t attr3, int32_t index,
                                     int32_t /*spare*/, const char *text, WendrelNode **newNode,
                                     int32_t *error) {
  return Export([&] {
    if (!w)
      return kRefused;
    const GEO_Point3d p{x, y, z};
    int err = 0;
    WendrelNode *made =
        WDRL_InsertPointWendrel(w, node, &p, visible, attr1, attr2, attr3, index, text, &err);
    Put(newNode, made);
    Put(error, static_cast<int32_t>(err));
    // Success is judged by the new node alone; the library's error number goes out separately
    // through error.
    return made ? 0 : -1;
  });
}

CORVEX_API int DN_InsertLineWendrel(double dx, double dy, double dz, Wendrel *w,
                                    WendrelNode *node, int32_t runFlag, int32_t visible,
                                    int32_t attr1, int32_t attr2, int32_t attr3, int32_t index,
                                    int32_t /*spare*/, const char *text, WendrelNode **newNode,
                                    int32_t *error) {
  return Export([&] {
    if (!w)
      return kRefused;
    const GEO_Point3d v{dx, dy, dz};
    int err = 0;
    WendrelNode *made = WDRL_InsertLineWendrel(runFlag, w, node, &v, visible, attr1, attr2,
                                               attr3, index, text, &err);
    Put(newNode, made);
    Put(error, static_cast<int32_t>(err));
    // As for points, a new node means success and error carries the detail.
    return made ? 0 : -1;
  });
}

CORVEX_API int DN_EditPointWendrel(double x, double y, double z, Wendrel *w, WendrelNode *node,
                                   int32_t visible, int32_t attr1, int32_t attr2, int32_t attr3,
                                   int32_t index, int32_t secondCode, int32_t /*spare*/,
                                   const char *text, int32_t *error) {
  return Export([&] {
    if (!w || !node)
      return kRefused;
    const GEO_Point3d p{x, y, z};
    int err = 0;
    const int ok = WDRL_EditPointWendrel(w, node, &p, visible, attr1, attr2, attr3, index,
                                         static_cast<uint32_t>(secondCode), text, &err);
    Put(error, static_cast<int32_t>(err));
    // Only a positive result counts as success here, so 0 becomes -1.
    return ok > 0 ? 0 : -1;
  });
}

CORVEX_API int DN_EditLineWendrel(double dx, double dy, double dz, Wendrel *w,
                                  WendrelNode *node, int32_t runFlag, int32_t visible,
                                  int32_t attr1, int32_t attr2, int32_t attr3) {
  return Export([&] {
    if (!w || !node)
      return kRefused;
    const GEO_Point3d v{dx, dy, dz};
    // The same rule as in DN_EditPointWendrel, but there is no error number to pass back.
    return WDRL_EditLineWendrel(runFlag, w, node, &v, visible, attr1, attr2, attr3) > 0 ? 0 : -1;
  });
}

CORVEX_API int DN_DeletePointWendrel(Wendrel *w, WendrelNode *node) {
  return Export([&] {
    if (!w || !node)
      return kRefused;
    // Node pointers the caller holds should be fetched again after a successful delete.
    return WDRL_DeletePointWendrel(w, node) > 0 ? 0 : -1;
  });
}

CORVEX_API int DN_DeleteLineWendrel(Wendrel *w, WendrelNode *node1, WendrelNode *node2,
                                    int32_t runFlag) {
  return Export([&] {
    if (!w || !node1 || !node2)
      return kRefused;
    // The range is given by its two nodes, and both must be present even if a single segment is
    // meant.
    return WDRL_DeleteSegmentsWendrel(runFlag, w, node1, node2) > 0 ? 0 : -1;
  });
}

CORVEX_API int DN_FreeWendrels(Wendrel *array, int32_t count) {
  return Export([&] {
    if (!array)
      return kRefused;
    // Removed before the memory goes, so DN_GetWendrel refuses the old pointer, and a later array
    // at the same address is not measured by this count.
    HandedArrays().erase(array);
    // The library takes both by address, so it works on local copies. The caller's own pointer is
    // not cleared and must not be used again. The count should be the one DN_WendrelClipWendrel
    // gave.
    int n = count;
    WDRL_FreeWendrels(&array, &n);
    return 0;
  });
}

CORVEX_API int DN_ReverseWendrel(Wendrel *w) {
  return Export([&] {
    if (!w)
      return kRefused;
    // Turns the line round in place, so an orientation or station read earlier has to be read
    // again.
    WDRL_ReverseWendrel(w);
    return 0;
  });
}

CORVEX_API int DN_IsWendrelClosed(Wendrel *w, int32_t *closed) {
  return Export([&] {
    if (!w || !closed)
      return kRefused;
    *closed = WDRL_ClosedWendrel(w) ? 1 : 0;
    return 0;
  });
}

CORVEX_API int DN_WendrelPropagateChange(double dx, double dy, double angle, Wendrel *w,
                                         WendrelNode *node) {
  return Export([&] {
    if (!w || !node)
      return kRefused;
    // The angle changes unit and sign, because the interface and the library turn in opposite
    // senses: pi/2 goes over as -90.
    return WDRL_WendrelPropagateChange(w, node, dx, dy, -RadiansToDegrees(angle)) ? 0 : -1;
  });
}

// ==== Coordinate geometry

CORVEX_API int DN_Inverse(double x1, double y1, double x2, double y2, double *direction,
                          double *distance) {
  return Export([&] {
    if (!direction || !distance)
      return kRefused;
    double azimuth = 0.0;
    // The distance is written straight to the caller's variable, which is why it may not be null.
    // The azimuth needs converting first and so goes through a local.
    GEO_Inverse(&x1, &y1, &x2, &y2, &azimuth, distance);
    *direction = AzimuthToDirection(azimuth);
    return 0;
  });
}

CORVEX_API int DN_Inverse3d(double x1, double y1, double z1, double x2, double y2, double z2,
                            double *direction, double *zenith, double *distance,
                            int32_t *code) {
  return Export([&] {
    if (!direction || !zenith || !distance || !code)
      return kRefused;
    double azimuth = 0, zen = 0;
    int c = 0;
    GEO_Inverse3d(&x1, &y1, &z1, &x2, &y2, &z2, &azimuth, &zen, distance, &c);
    *direction = AzimuthToDirection(azimuth);
    *zenith = DegreesToRadians(zen);
    *code = c;
    return 0;
  });
}

CORVEX_API int DN_Traverse(double x, double y, double direction, double distance, double *xOut,
                           double *yOut) {
  return Export([&] {
    if (!xOut || !yOut)
      return kRefused;
    // The counterpart of DN_Inverse: feeding its direction and distance back in from the first
    // point leads to the second.
    const double azimuth = DirectionToAzimuth(direction);
    GEO_Traverse(&x, &y, &azimuth, &distance, xOut, yOut);
    return 0;
  });
}

CORVEX_API int DN_Traverse3d(double x, double y, double z, double direction, double distance,
                             double zenith, int32_t code, double *xOut, double *yOut,
                             double *zOut) {
  return Export([&] {
    if (!xOut || !yOut || !zOut)
      return kRefused;
    const double azimuth = DirectionToAzimuth(direction);
    // The zenith angle needs only the change of unit; the direction above also changes convention.
    const double zen = RadiansToDegrees(zenith);
    GEO_Traverse3d(&x, &y, &z, &azimuth, &distance, &zen, code, xOut, yOut, zOut);
    return 0;
  });
}

CORVEX_API int DN_ParametersOfSpiral(double definition, double radius1, double radius2,
                                     double length, double *theta, double *x, double *y,
                                     double *longTangent, double *shortTangent, double *shift,
                                     double *k) {
  return Export([&] {
    double t = 0, xx = 0, yy = 0, lt = 0, st = 0, p = 0, kk = 0;
    GEO_ParametersOfSpiral(definition, radius1, radius2, length, &t, &xx, &yy, &lt, &st, &p,
                           &kk);
    // Theta is the one angle among the results and is turned into radians; the rest are passed on
    // unchanged. Each output is optional.
    Put(theta, DegreesToRadians(t));
    Put(x, xx);
    Put(y, yy);
    Put(longTangent, lt);
    Put(shortTangent, st);
    Put(shift, p);
    Put(k, kk);
    return 0;
  });
}

CORVEX_API int DN_SpiralSolution(double definition, const int32_t *known,
                                 const double *elements, double *radius, double *length) {
  return Export([&] {
    if (!known || !elements || !radius || !length)
      return kRefused;
    int mask = 0;
    // Seven flags are packed into one mask, flag i into bit i. If known[0] and known[2] are set,
    // the mask is 1 + 4 = 5. Both caller arrays run in the same order of elements, and known must
    // hold seven entries.
    for (int i = 0; i < 7; ++i)
      if (known[i])
        mask |= 1 << i;
    return GEO_SpiralSolution(definition, elements, mask, radius, length) == 0 ? 0 : -1;
  });
}

CORVEX_API int DN_ThreePtCurveRp(double x1, double y1, double x2, double y2, double x3,
                                 double y3, double *centreX, double *centreY) {
  return Export([&] {
    if (!centreX || !centreY)
      return kRefused;
    // Here -1 is the library's failure value; other results count as success.
    return GEO_ThreePtCurveRp(x1, y1, x2, y2, x3, y3, centreX, centreY) == -1 ? -1 : 0;
  });
}

CORVEX_API int DN_TwoPointOneLineRp(double x1, double y1, double direction, double x2,
                                    double y2, double *centreX, double *centreY) {
  return Export([&] {
    if (!centreX || !centreY)
      return kRefused;
    const double azimuth = DirectionToAzimuth(direction);
    // Here 0 is the failure value, the reverse of the spiral and curve solutions, where 0 means
    // solved.
    return GEO_TwoPointOneLineRp(x1, y1, azimuth, x2, y2, centreX, centreY) == 0 ? -1 : 0;
  });
}

CORVEX_API int DN_PiOfArc(double startX, double startY, double centreX, double centreY,
                          double endX, double endY, int32_t direction, double *x, double *y,
                          int32_t *failed) {
  return Export([&] {
    if (!x || !y)
      return kRefused;
    const GEO_Point s{startX, startY}, c{centreX, centreY}, e{endX, endY};
    GEO_Point pi{};
    // Starts as failed, so the point is used only if the library clears the flag.
    int fail = 1;
    GEO_PiOfArc(direction, &s, &c, &e, &pi, &fail);
    Put(failed, static_cast<int32_t>(fail));
    // On failure x and y keep what the caller had in them.
    if (fail)
      return -1;
    *x = pi.x;
    *y = pi.y;
    return 0;
  });
}

CORVEX_API int DN_ClosestTangentToCurve(double centre1X, double centre1Y, double radius1,
                                        double centre2X, double centre2Y, double radius2,
                                        double *x, double *y, int32_t /*mode*/) {
  return Export([&] {
    if (!x || !y)
      return kRefused;
    const GEO_Point c1{centre1X, centre1Y}, c2{centre2X, centre2Y};
    // x and y serve both ways: on entry they hold the reference point that picks among the
    // tangents, on success the point found. They must therefore be set before the call, and they
    // are unchanged when nothing is found.
    const double ref[2] = {*x, *y};
    GEO_Point3d p{};
    int found = 0;
    GEO_ClosestTangentToCurve(&c1, &c2, radius1, radius2, ref, &p, &found);
    if (!found)
      return -1;
    *x = p.x;
    *y = p.y;
    return 0;
  });
}

CORVEX_API int DN_CurveSolution(const double *elements, const int32_t *known, double *radius,
                                double *delta) {
  return Export([&] {
    if (!elements || !known || !radius || !delta)
      return kRefused;
    // The seven elements are read in the field order of GEO_CurveElements. The known flags go over
    // as an array, not as a mask like in DN_SpiralSolution.
    const GEO_CurveElements e{elements[0], elements[1], elements[2], elements[3],
                              elements[4], elements[5], elements[6]};
    return GEO_CurveSolution(known, &e, radius, delta) == 0 ? 0 : -1;
  });
}

// Allocates four doubles that the caller owns and must return through DN_DeletePlane.
CORVEX_API int DN_GetPlane(double x1, double y1, double z1, double x2, double y2, double z2,
                           double x3, double y3, double z3, double **plane) {
  return Export([&] {
    if (!plane)
      return kRefused;
    // Held by a unique_ptr until everything is filled in, so an exception on the way does not leak
    // the block.
    auto block = std::make_unique<double[]>(4);
    const GEO_Point3d a{x1, y1, z1}, b{x2, y2, z2}, c{x3, y3, z3};
    GEO_Plane p{};
    GEO_TriangleToPlane(&a, &b, &c, &p);
    // The order a, b, c, d is what DN_GetElevOnPlane expects to read back.
    block[0] = p.a;
    block[1] = p.b;
    block[2] = p.c;
    block[3] = p.d;
    *plane = block.release();
    return 0;
  });
}

CORVEX_API int DN_GetElevOnPlane(double x, double y, const double *plane, double *elevation) {
  return Export([&] {
    if (!plane || !elevation)
      return kRefused;
    // Reads four doubles, so the array must be a block from DN_GetPlane or one laid out the same
    // way.
    const GEO_Plane p{plane[0], plane[1], plane[2], plane[3]};
    const GEO_Point at{x, y};
    *elevation = GEO_ElevationOnPlane(&p, &at);
    return 0;
  });
}

CORVEX_API int DN_DeletePlane(double *plane) {
  return Export([&] {
    // The array form of unique_ptr matches the array allocation in DN_GetPlane; the block is freed
    // when it goes out of scope. A null plane is accepted and frees nothing.
    std::unique_ptr<double[]> block(plane);
    return 0;
  });
}

} // extern "C"
