// Storing the computed traverse and side-shot points in the project, in point sets.
#include <cstdlib>
#include <cstring>

#include "ashgrove.h"
#include "corvex.h"
#include "fenlow.h"
#include "walk.h"

namespace ashgrove {
namespace {

// ft_label_point: names a project point after the note of the first leg to it (else its
// own name, else "FT_TR") and labels it when the drafting settings ask for that.
void LabelPoint(int32_t point) {
  // DN_ValidPoint returns 0 for a point that exists, here and in StorePoint.
  if (DN_ValidPoint(point) != 0)
    return;
  int32_t record = 0;
  if (DN_PtNum2PtRec(point, &record) != 0)
    return;
  std::string name;
  // Traverse legs are searched before side shots. The inner break ends the search within one type,
  // so an empty note on the first matching TR leads on to the side shots and not to a later TR.
  for (int32_t type : {kTR, kSS}) {
    for (auto &r : State().list)
      if (r->type == type && r->foresight == point) {
        // Cut to 127 characters so that, with its terminating zero, the name fits the size of 128
        // passed on below.
        name = r->text.substr(0, 127);
        break;
      }
    if (!name.empty())
      break;
  }
  if (name.empty()) {
    char present[129] = "";
    DN_GetRecName(record, 128, present);
    name = present;
  }
  if (name.empty())
    name = "FT_TR";
  DN_PutRecName(record, 128, name.c_str());
  double d[5];
  int32_t i[9] = {};
  if (DN_GetDraftSettings(&d[0], &d[1], &d[2], &d[3], &d[4], &i[0], &i[1], &i[2], &i[3], &i[4],
                          &i[5], &i[6], &i[7], &i[8]) == 0 &&
      i[1] != 0)
    DN_PtLabel(point);
}

// ft_store_point: writes the point unless it is the start or (closed types) the closing
// point already in the project; true when it replaced an existing point.
bool StorePoint(int32_t point, double x, double y, double z, int32_t layer) {
  const FieldTState &s = State();
  // A negative number is stored under its absolute value, so this must come before the comparisons
  // with the start and closing points.
  if (point < 0)
    point = -point;
  // Asked before the write, because afterwards the point would exist in either case and the result
  // could not tell a new point from a replaced one.
  const bool exists = DN_ValidPoint(point) == 0;
  if (exists && (point == s.startPoint ||
                 (s.traverseType >= 1 && s.traverseType <= 3 && point == s.closingPoint)))
    return false;
  int32_t number = 0, record = 0;
  DN_PutPtRec(x, y, z, layer, 0, point, exists ? point : 0, 0, &number, &record);
  LabelPoint(point);
  return exists;
}

// The bit is cleared as well as set, so a repeated run leaves no mark from an earlier one.
void MarkReplaced(FieldTRecord &r, bool replaced) {
  if (replaced)
    r.status |= kOverwrite;
  else
    r.status &= ~kOverwrite;
}

// Returns 0 when done, 7 when a needed point has no coordinates and 1 when a point set can't be
// made or extended. Points stored before a failure stay in the project, as nothing is rolled back.
int TraverseIn(int32_t layer, int32_t sideShotSets) {
  FieldTState &s = State();
  DN_SetView(0);
  double px, py, pz;
  if (ft_point_coordinates(s.startPoint, &px, &py, &pz, 4) == kNotFound)
    return 7;
  LabelPoint(s.startPoint);
  Trace("Traverse points . . .");
  int32_t set = 0, firstFrom = 0;
  bool first = true;
  for (const WalkStep &step : ft_walk()) {
    FieldTRecord &leg = *step.leg;
    const int32_t from = leg.occupied, to = LegEnd(leg, step.direction);
    // In a point to point traverse, legs that leave the closing point are not stored.
    if (s.traverseType == 3 && from == s.closingPoint)
      continue;
    if (first) {
      firstFrom = from;
      first = false;
    }
    double x, y, z;
    if (ft_point_coordinates(to, &x, &y, &z, 1) == kNotFound)
      return 7;
    // A leg that ends where the last stored one did adds neither a point nor a set member. The
    // position is left as it was, so the next leg is measured from the same place.
    if (GEO_Distance(&px, &py, &x, &y) < 0.0001)
      continue;
    px = x;
    py = y;
    MarkReplaced(leg, StorePoint(to, x, y, z, layer));
    const int32_t stored = std::abs(to);
    // A new set begins with the first stored leg and again whenever a leg leaves the point where
    // the walk began. For 1 to 2, 2 to 3 and 3 to 1 with start point 1, the set starts as 1, 2 and
    // then takes 3 and 1. The closing 1 joins the set although StorePoint leaves its coordinates
    // alone.
    if (set == 0 || from == firstFrom) {
      const int32_t points[2] = {s.startPoint, stored};
      if (DN_NewSetRec(layer, 0, 2, points, &set) != 0 || set == 0)
        return 1;
      DN_PutRecName(set, 6, "FT_TR");
    } else if (DN_SetAddPt(0, set, 100000, stored) < 0) {
      return 1;
    }
  }
  Trace("Sideshot points . . .");
  bool firstShot = true;
  for (auto &p : s.list) {
    FieldTRecord &r = *p;
    // A shot with practically no distance has no point of its own to store.
    if (r.type != kSS || r.distance <= 0.0001)
      continue;
    double ox, oy, oz, x, y, z;
    const bool occupied =
        ft_point_coordinates(r.occupied, &ox, &oy, &oz, firstShot ? 4 : 1) != kNotFound;
    firstShot = false;
    if (!occupied || ft_point_coordinates(r.foresight, &x, &y, &z, 1) == kNotFound)
      return 7;
    MarkReplaced(r, StorePoint(r.foresight, x, y, z, layer));
    // The points are stored in any case; this option adds a set of two, occupied point and shot,
    // for each one.
    if (sideShotSets) {
      const int32_t points[2] = {r.occupied, std::abs(r.foresight)};
      int32_t record = 0;
      if (DN_NewSetRec(layer, 0, 2, points, &record) != 0 || record == 0)
        return 1;
      DN_PutRecName(record, 6, "FT_SS");
    }
  }
  return 0;
}

} // namespace
} // namespace ashgrove

using namespace ashgrove;

extern "C" {

ASHGROVE_API int DN_FieldTTraverseIn(int32_t layer, int32_t sideShotSets) {
  try {
    // Exceptions are turned into 1, the code for a failed set, so that none crosses the C
    // interface.
    return TraverseIn(layer, sideShotSets);
  } catch (...) {
    return 1;
  }
}

} // extern "C"
