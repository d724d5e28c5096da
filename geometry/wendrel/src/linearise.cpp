// Whole-polyline passes: splining, replacing curves by chords, the station plan, point
// transforms, the profile of a stationed polyline and the diagnostic listing.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "segment_geometry.h"

// The listing takes the area from the area operations when the library has them, and shows
// 0 otherwise.
extern "C" void WDRL_AreaOfWendrel(const Wendrel *w, double *area, GEO_Point *centre,
                                   int *clockwise) __attribute__((weak));

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTol = 0.0001;

// Sets a segment's class with a zero point and zero values. That suits the classes asked for here,
// line, B-spline and Overhauser, whose shape follows from the nodes; an arc or spiral would need
// real values.
void formAs(Wendrel *w, WendrelNode *node, int segmentClass, int *error) {
  const GEO_Point3d zero{0, 0, 0};
  const double none = 0;
  WDRL_FormSegmentWendrel(w, node, segmentClass, 0, -1, &zero, &none, &none, &none, error);
}

// Scans the visible curve segments: whether any has work to do and whether any is a spline.
void scanCurves(const int32_t *table, const Wendrel *w, bool *work, bool *splined) {
  *work = false;
  *splined = false;
  // A segment belongs to the node it starts at, so the last node has none and is left out.
  for (const WendrelNode *n = w->first; n && n != w->last; n = n->next) {
    int k = wdrl_Class(n);
    // The range test also keeps k a valid index into the table below.
    if (!wdrl_Visible(n) || k < WDRL_CLASS_ARC || k > WDRL_CLASS_OVERHAUSER)
      continue;
    // An entry of -1 means that segments of this class stay as they are.
    if (table[k] != -1)
      *work = true;
    if (k == WDRL_CLASS_BSPLINE || k == WDRL_CLASS_OVERHAUSER)
      *splined = true;
  }
}

// Replaces the segment of record r, which starts at target in w, by chords through the points.
// false when memory ran out.
bool replaceByChords(Wendrel *w, WendrelNode *target, const WendrelSegment &r,
                     const std::vector<GEO_Point> &points, int k, int *error) {
  if (r.segmentClass == WDRL_CLASS_BSPLINE && target->next) {
    // A B-spline span does not pass through its nodes: move them onto the curve.
    target->point.x = points[0].x;
    target->point.y = points[0].y;
    target->next->point.x = points[k].x;
    target->next->point.y = points[k].y;
  }
  // x is the node whose outgoing chord is still to be formed. Each round inserts the next node
  // after it, makes x a line and moves on, so the last chord, which ends at the old next node, is
  // formed after the loop.
  WendrelNode *x = target;
  // k chords need k - 1 new nodes, because points[0] and points[k] stand for the nodes already
  // there.
  for (int i = 1; i < k; ++i) {
    double u = static_cast<double>(i) / k;
    // The curve points are plan only; the elevation is spread evenly between the record's ends.
    GEO_Point3d p{points[i].x, points[i].y, GEO_ElevationOnLine(&r.start, &r.end, &u)};
    int err = 0;
    WendrelNode *added = WDRL_InsertNodeWendrel(w, x, -1, &p, &err);
    if (!added || err) {
      *error = WDRL_ERROR_MEMORY;
      return false;
    }
    formAs(w, x, WDRL_CLASS_LINE, &err);
    x = added;
    // Stations are spaced evenly too: from 100 to 200 in 4 chords the new nodes get 125, 150 and
    // 175.
    x->station = r.startStation + i * (r.endStation - r.startStation) / k;
  }
  int err = 0;
  formAs(w, x, WDRL_CLASS_LINE, &err);
  return true;
}

void transformPoint(WDRL_TransformFunction g, void *c1, void *c2, GEO_Point3d *p) {
  g(c1, c2, &p->x, &p->y, &p->z);
}

// snprintf into a string of the size the text needs.
std::string format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char *fmt, ...) {
  va_list args;
  va_start(args, fmt);
  va_list again;
  // The first vsnprintf uses up args, so the second pass needs its own copy taken beforehand.
  va_copy(again, args);
  int size = std::vsnprintf(nullptr, 0, fmt, args);
  va_end(args);
  std::string text;
  if (size > 0) {
    // One extra character makes room for the terminator vsnprintf writes; the resize after it
    // drops that again.
    text.resize(static_cast<std::size_t>(size) + 1);
    std::vsnprintf(text.data(), text.size(), fmt, again);
    text.resize(static_cast<std::size_t>(size));
  }
  va_end(again);
  return text;
}

} // namespace

extern "C" {

// Stops at the first segment that fails, leaving the earlier ones already changed. An empty or
// null polyline never reaches the assignment to error, so the caller should set it beforehand.
void WDRL_BsplineWendrel(Wendrel *w, int *error) {
  if (!w)
    return;
  for (WendrelNode *n = w->first; n && n != w->last; n = n->next) {
    int err = 0;
    formAs(w, n, WDRL_CLASS_BSPLINE, &err);
    if (error)
      *error = err;
    if (err)
      return;
  }
}

// Visits the last node as well, unlike the B-spline pass, and likewise stops at the first failure
// with the earlier nodes changed.
void WDRL_OverhauserSplineWendrel(Wendrel *w, int *error) {
  if (!w)
    return;
  for (WendrelNode *n = w->first; n; n = n->next) {
    wdrl_SetClass(n, WDRL_CLASS_OVERHAUSER);
    int err = 0;
    formAs(w, n, WDRL_CLASS_OVERHAUSER, &err);
    if (error)
      *error = err;
    if (err)
      return;
  }
}

// Forms the existing Overhauser spans again, in place, and leaves the nodes of other classes
// alone. It suits a polyline whose nodes have moved, since a span's shape depends on its
// neighbours.
void WDRL_UpdateOverhauserSplineWendrel(Wendrel *w, int *error) {
  if (!w)
    return;
  for (WendrelNode *n = w->first; n; n = n->next) {
    if (wdrl_Class(n) != WDRL_CLASS_OVERHAUSER)
      continue;
    int err = 0;
    formAs(w, n, WDRL_CLASS_OVERHAUSER, &err);
    if (error)
      *error = err;
    if (err)
      return;
  }
}

// The table is indexed by class up to WDRL_CLASS_OVERHAUSER: -1 keeps a class, a positive entry is
// its number of chords, and 0 affects B-splines only. maximum caps the chords per segment. When
// memory runs out midway, the segments already replaced stay replaced.
void WDRL_LinearizeWendrel(const int32_t *table, int maximum, Wendrel *w, int *error) {
  if (error)
    *error = WDRL_OK;
  if (!w || !table || !w->first || w->first == w->last)
    return;
  bool work = false, splined = false;
  scanCurves(table, w, &work, &splined);
  if (!work)
    return;
  int err = 0;
  Wendrel copy;
  // The copy is deleted on later exits even when it was never filled, so it has to be a valid
  // empty polyline from here on.
  WDRL_InitializeWendrel(&copy);
  const Wendrel *source = w;
  if (splined) {
    // Spans change shape as their neighbours are replaced: read them from a copy whose
    // nodes link to the nodes of the polyline.
    WDRL_CopyWendrel(&copy, w, &err);
    if (err) {
      if (error)
        *error = err;
      return;
    }
    for (WendrelNode *c = copy.first, *n = w->first; c && n; c = c->next, n = n->next)
      c->link = n;
    source = &copy;
  }
  std::vector<GEO_Point> points;
  try {
    // n chords have n + 1 points, and chords never exceeds maximum, so this buffer holds the
    // largest request.
    points.resize(static_cast<std::size_t>(maximum > 1 ? maximum : 1) + 1);
  } catch (const std::bad_alloc &) {
    WDRL_DeleteWendrel(&copy);
    if (error)
      *error = WDRL_ERROR_MEMORY;
    return;
  }
  for (WendrelNode *n = source->first; n && n != source->last;) {
    WendrelNode *following = n->next; // chords inserted after n are not visited
    int k = wdrl_Class(n);
    if (wdrl_Visible(n) && k >= WDRL_CLASS_ARC && k <= WDRL_CLASS_OVERHAUSER) {
      WendrelSegment r;
      WDRL_GetSegmentWendrel(source, n, &r);
      // With a copy as source, n is a node of the copy, and its link leads to the node to change
      // in w.
      WendrelNode *target = splined ? static_cast<WendrelNode *>(n->link) : n;
      int chords = table[k] < maximum ? table[k] : maximum;
      // Zero chords turns a B-spline span into the straight line between its nodes, which are not
      // moved.
      if (chords == 0 && k == WDRL_CLASS_BSPLINE) {
        formAs(w, target, WDRL_CLASS_LINE, &err);
      } else if (chords > 0) {
        // Length over radius is the sweep in radians. An arc of at least half a turn gets twice
        // the chords, up to maximum: radius 10 and length 40 sweep about 229 degrees, so 8 chords
        // become 16.
        if (k == WDRL_CLASS_ARC && r.value1 > 0 && r.length / r.value1 * 180.0 / kPi >= 180.0)
          chords = 2 * chords < maximum ? 2 * chords : maximum;
        int count = 0;
        const double zero = 0;
        WDRL_PointsOnSegmentWendrel(&r, chords + 1, &zero, points.data(), &count);
        // The number of points returned, not the number asked for, decides how many chords are
        // made; fewer than two points leave the segment alone.
        if (count - 1 >= 1 && !replaceByChords(w, target, r, points, count - 1, &err)) {
          if (error)
            *error = err;
          break;
        }
      }
    }
    n = following;
  }
  // No segment starts at the last node, so a curve class must not linger there.
  wdrl_SetClass(w->last, WDRL_CLASS_LINE);
  WDRL_DeleteWendrel(&copy);
}

// Walks the nodes in order, giving each the station reached so far and then advancing to its
// segment's end, at parameter 1. Returns the last node's station. If the definition is out of
// range, nothing changes and the start station comes back.
double WDRL_StationPlanWendrel(Wendrel *w, double curveDefinition, const double *startStation,
                               int *error) {
  if (error)
    *error = WDRL_OK;
  double station = startStation ? *startStation : 0.0;
  if (!w)
    return station;
  int16_t stored = 0;
  if (!wdrl_EncodeCurveDefinition(curveDefinition, &stored)) {
    if (error)
      *error = WDRL_ERROR_RANGE;
    return station;
  }
  // Stored before the walk because the segment records carry the definition and the lengths are
  // measured with it.
  w->curveDefinition = stored;
  for (WendrelNode *n = w->first; n; n = n->next) {
    n->station = station;
    if (n == w->last)
      break;
    WendrelSegment s;
    WDRL_GetSegmentWendrel(w, n, &s);
    const double one = 1;
    station = WDRL_StationOnSegmentWendrel(&s, &one);
  }
  return station;
}

// function moves points in place, while scale multiplies the stored radii, tangent lengths and
// curve lengths. The two must describe the same transformation, or curves no longer fit their
// nodes.
void WDRL_TransformWendrel(Wendrel *w, void *context1, void *context2, double scale,
                           int *rectangle, GEO_Rect *extents, WDRL_TransformFunction function) {
  if (rectangle)
    *rectangle = 0;
  GEO_Rect moved = wdrl_EmptyRect();
  if (!w || !function) {
    if (extents)
      *extents = moved;
    return;
  }
  w->extents = wdrl_EmptyRect();
  for (WendrelNode *n = w->first; n; n = n->next) {
    transformPoint(function, context1, context2, &n->point);
    GEO_Point p = wdrl_Plan(n->point);
    GEO_UpdateMinmaxRect(&p, &w->extents);
    // This rectangle grows by the nodes alone, so the extents handed back do not include the bulge
    // of a curve.
    GEO_UpdateMinmaxRect(&p, &moved);
    WendrelCurveData *c = n->curve;
    if (!c)
      continue;
    switch (wdrl_Class(n)) {
    case WDRL_CLASS_ARC:
    case WDRL_CLASS_SPIRAL:
    case WDRL_CLASS_PARABOLA:
      // Centre or PI; radii or tangent lengths and the length scale alike.
      transformPoint(function, context1, context2, &c->point);
      c->value1 *= scale;
      c->value2 *= scale;
      c->length *= scale;
      break;
    default:
      break;
    }
  }
  // Spline spans take their length from the moved control points.
  for (WendrelNode *n = w->first; n && n != w->last; n = n->next) {
    GEO_Point3d ctrl[4];
    if (!n->curve)
      continue;
    if (wdrl_Class(n) == WDRL_CLASS_BSPLINE && wdrl_BsplineControlPoints(w, n, ctrl))
      n->curve->length = GEO_LengthOfBspline(ctrl);
    else if (wdrl_Class(n) == WDRL_CLASS_OVERHAUSER && wdrl_OverhauserControlPoints(w, n, ctrl))
      n->curve->length = GEO_LengthOfOverhauserSpline(ctrl);
  }
  for (WendrelNode *n = w->first; n && n != w->last; n = n->next)
    WDRL_ComputeMinmaxSegmentWendrel(w, n);
  // Five nodes are four corners and a closing node. The flag survives only if each direction, the
  // wrap to the first node included, runs along x or y; a unit direction of (0.6, 0.8) clears it.
  if (w->count == 5) {
    int flag = 1;
    for (WendrelNode *n = w->first; n; n = n->next) {
      GEO_Point a = wdrl_Plan(n->point), b = wdrl_Plan(wdrl_NextWrap(w, n)->point);
      double ux = 0, uy = 0, l = 0;
      GEO_InverseLine(&a, &b, &ux, &uy, &l);
      if (std::fabs(ux) > kTol && std::fabs(uy) > kTol)
        flag = 0;
    }
    if (rectangle)
      *rectangle = flag;
  }
  if (extents)
    *extents = moved;
}

// Turns a plan polyline into a profile, with station along x and elevation along y. Stations must
// have been set first, as by WDRL_StationPlanWendrel, and the plan coordinates are overwritten.
void WDRL_Transform3DToProfileWendrel(Wendrel *w) {
  if (!w)
    return;
  for (WendrelNode *n = w->first; n; n = n->next) {
    n->point.x = n->station;
    // The elevation has to be moved to y before z is cleared.
    n->point.y = n->point.z;
    n->point.z = WDRL_NO_ELEVATION;
  }
  WDRL_ComputeMinmaxWendrel(w);
}

void WDRL_ListWendrels(const Wendrel *array, int count, const char *label, int decimals,
                       WDRL_ListFunction function) {
  if (!array)
    return;
  const char *name = label ? label : "";
  try {
    auto emit = [function](const std::string &line) {
      if (function)
        function(line.c_str());
    };
    for (int i = 0; i < count; ++i) {
      const Wendrel &w = array[i];
      emit(format("wendrel[%d]    %s", i, name));
      double area = 0;
      GEO_Point centre{0, 0};
      int clockwise = 0;
      // A weak function that was not linked in has a null address, so this test must come before
      // the call.
      if (WDRL_AreaOfWendrel)
        WDRL_AreaOfWendrel(&w, &area, &centre, &clockwise);
      emit(format("closed %d   area %.*lf    clockwise %d", WDRL_ClosedWendrel(&w), decimals,
                  area, clockwise));
      emit(format("n %d  index %d  mod %d", w.count, w.index, static_cast<int>(w.mod)));
      for (const WendrelNode *n = w.first; n; n = n->next) {
        std::string z;
        // A node without an elevation is listed without the z column instead of showing its marker
        // value.
        if (wdrl_HasElevation(n->point.z))
          z = format(" z %.*lf ", decimals, n->point.z);
        emit(format("x %.*lf  y %.*lf %s c %d  v %d  b %d  i %d", decimals, n->point.x, decimals,
                    n->point.y, z.c_str(), wdrl_Class(n), wdrl_Visible(n) ? 1 : 0,
                    wdrl_Break(n) ? 1 : 0, n->index));
      }
    }
  } catch (const std::bad_alloc &) {
    // The listing is diagnostic: stop when memory runs out.
  }
}

} // extern "C"
