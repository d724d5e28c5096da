// Cross lines: recognising, making, stationing and taking the plan line of a section.
#include "roads/xline.h"

#include <cmath>
#include <cstring>

#include "core/records/plines.h"
#include "core/records/rec.h"
#include "core/records/rec_body.h"
#include "core/runtime/settings.h"
#include "core/runtime/undo.h"
#include "edit/polyrec.h"
#include "roads/alignments.h"
#include "roads/road.h"

namespace {

// Ties pline records to the open HAL as cross lines and measures where they meet it. Recognition
// compares a record's group word and name with the HAL's alignment, and making a cross line writes
// just those marks. The two geometric functions work on a Wendrel built from the record: one finds
// the crossing's length, station and zone, the other returns the line itself with offsets measured
// from the HAL. With no valid open HAL they all return 0.
int OpenHal() {
  const RoadDesign *d = road_Get();
  return d && road_CheckHalIndex(d->stationList.hal) == 0 ? d->stationList.hal : -1;
}

int32_t AlignmentRecord(int hal) {
  int32_t record = -1;
  if (hal < 0 || !road_GetHal(hal, nullptr, &record, nullptr, nullptr, nullptr))
    return -1;
  return record;
}

// Null unless both the record's type and its body's type say PLINE; the body check is what makes
// the downcast valid.
PlineBody *PlainPline(int32_t record) {
  if (rec_GetType(record) != corvex::PLINE || (rec_GetFlags(record) & corvex::flag::kViewMask))
    return nullptr;
  RecordBody *b = rec_GetBody(record);
  return b && b->Type() == corvex::PLINE ? static_cast<PlineBody *>(b) : nullptr;
}

// 1 when every inner node lies on the chord and every segment is a line.
bool Straight(const Wendrel &w) {
  if (w.count <= 2 || !w.first || !w.last)
    return true;
  const GEO_Point3d a = w.first->point, b = w.last->point;
  const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
  for (const WendrelNode *n = w.first; n && n != w.last; n = n->next)
    if (WDRL_ClassSegmentWendrel(&w, n) != WDRL_CLASS_LINE)
      return false;
  // The cross product over the chord length is a node's distance from the chord, compared squared,
  // so the tolerance is 0.001. On a chord from (0,0) to (10,0), a node at (5,0.002) gives 0.0004 /
  // 100 = 4e-6 and fails.
  for (const WendrelNode *n = w.first->next; n && n != w.last; n = n->next) {
    double d2 = 0;
    // When the end points coincide there is no chord to divide by, so the distance to that point
    // counts.
    if (len2 <= 0) {
      d2 = (n->point.x - a.x) * (n->point.x - a.x) + (n->point.y - a.y) * (n->point.y - a.y);
    } else {
      const double c = (n->point.x - a.x) * dy - (n->point.y - a.y) * dx;
      d2 = c * c / len2;
    }
    if (d2 > 1e-6)
      return false;
  }
  return true;
}

} // namespace

int xs_IsXlineOfHal(int32_t record, int hal) {
  const PlineBody *pl = PlainPline(record);
  if (!pl)
    return 0;
  const int32_t alignment = AlignmentRecord(hal);
  // Without this test a record with group 0 could match an alignment number of 0.
  if (alignment <= 0)
    return 0;
  uint32_t group = 0;
  rec_GetGroup(record, &group);
  if (static_cast<int32_t>(group) != alignment)
    return 0;
  char name[96] = {};
  rec_GetName(pl, name);
  return std::strcmp(name, corvex::kXlineName) == 0 ? 1 : 0;
}

int xs_IsXline(int32_t record) { return xs_IsXlineOfHal(record, OpenHal()); }

int xs_MakeXline(int32_t record, double station, int32_t *error) {
  *error = 0;
  if (!PlainPline(record))
    return 0;
  // An existing cross line returns here with its stored station unchanged and no before-image
  // taken.
  if (xs_IsXline(record))
    return 1;
  const int32_t alignment = AlignmentRecord(OpenHal());
  if (alignment <= 0)
    return 0;
  // The before-image must precede both writes below, or undo could not restore the old header and
  // group.
  if (undo_SaveBefore(record) != 0) {
    *error = 1;
    return 0;
  }
  dntype_PlineSetHeader(record, corvex::kXlineName, 1, station, corvex::kXlineUnset, error);
  if (*error)
    return 0;
  rec_SetGroup(record, static_cast<uint32_t>(alignment));
  return 1;
}

int xs_XlineStation(int32_t record, double *length, double *station, int *zone, int *found,
                    int32_t *error) {
  *found = 0;
  *error = 0;
  const int hal = OpenHal();
  Wendrel *a = hal >= 0 ? road_GetHalWendrel(hal, error) : nullptr;
  if (!a)
    return 0;
  Wendrel w;
  polyrec_WendrelFromRec(record, &w, error);
  if (*error || !w.first) {
    WDRL_DeleteWendrel(&w);
    return 1;
  }
  WDRL_ComputeMinmaxWendrel(&w);
  const GEO_Point centre{(w.extents.xmin + w.extents.xmax) / 2,
                         (w.extents.ymin + w.extents.ymax) / 2};
  WendrelNode *nodeA = nullptr, *nodeB = nullptr;
  double tA = 0, tB = 0;
  GEO_Point at{};
  int crossed = 0;
  WDRL_ClosestWendrelXWendrel(0, a, &w, &centre, &nodeA, &nodeB, &tA, &tB, &at, &crossed);
  // Only w is freed; nodeA belongs to the HAL's Wendrel and is still used below.
  WDRL_DeleteWendrel(&w);
  if (!crossed || !nodeA)
    return 1;
  WendrelSegment seg{};
  WDRL_GetSegmentWendrel(a, nodeA, &seg);
  const double l = WDRL_StationOnSegmentWendrel(&seg, &tA);
  double s = l;
  int z = 1;
  // The outputs are written together after this last test, so while found is 0 the length, station
  // and zone keep the caller's values.
  if (road_LengthToStationHal(hal, l, &s, &z) != 0)
    return 1;
  *length = l;
  *station = s;
  *zone = z;
  *found = 1;
  return 1;
}

int xsout_GetXlineAtStation(int32_t record, double length, Wendrel *out, GEO_Point3d *halPoint,
                            int *nonLinear, double *skew, int32_t *error) {
  *error = 0;
  // Done before any return, so the caller has an initialised Wendrel even on failure.
  WDRL_InitializeWendrel(out);
  const int hal = OpenHal();
  Wendrel *a = hal >= 0 ? road_GetHalWendrel(hal, error) : nullptr;
  if (!a)
    return 0;
  WendrelNode *node = nullptr;
  double t = 0, nx = 0, ny = 0;
  GEO_Point3d at{};
  if (!WDRL_LocateStationWendrel(a, &length, &node, &t, &at, &nx, &ny) || !node)
    return 0;
  polyrec_WendrelFromRec(record, out, error);
  if (*error || !out->first) {
    WDRL_DeleteWendrel(out);
    return 0;
  }
  for (WendrelNode *n = out->first; n; n = n->next)
    n->point.z = WDRL_NO_ELEVATION;
  const double zero = 0;
  int err = 0;
  const double total = WDRL_StationPlanWendrel(out, settings_CurveDefinition(), &zero, &err);
  GEO_Point3d crossing{};
  double station = 0, along = 0, deflection = 0;
  int zone = 1;
  // The HAL point at the requested length tells the crossing search which place is meant when the
  // line meets the HAL more than once.
  const GEO_Point reference{at.x, at.y};
  if (!road_CrossHalWithWendrel(hal, out, reference, &crossing, &station, &zone, &deflection,
                                &along)) {
    WDRL_DeleteWendrel(out);
    return 0;
  }
  // Turns a line that runs against the wanted direction and measures it again. With total 25,
  // along 15 and deflection 135, along becomes 10 and the skew -45.
  if (std::fabs(deflection) > 90) {
    WDRL_ReverseWendrel(out);
    WDRL_StationPlanWendrel(out, settings_CurveDefinition(), &zero, &err);
    along = total - along;
    deflection += deflection > 0 ? -180 : 180;
  }
  // Moves the zero to the crossing: with total 25 and along 10 the stations run from -10 to 15.
  for (WendrelNode *n = out->first; n; n = n->next)
    n->station -= along;
  WDRL_ComputeMinmaxWendrel(out);
  if (halPoint)
    *halPoint = {crossing.x, crossing.y, 0};
  if (nonLinear)
    *nonLinear = Straight(*out) ? 0 : 1;
  if (skew)
    *skew = deflection;
  return 1;
}
