// Trimming a record at a cutting line or by a distance, and extending it to a boundary or by
// a distance. Both rebuild the record in place from its edited Wendrel.
#include <cmath>

#include "core/records/rec.h"
#include "edit/edit_lines.h"
#include "edit/owned_wendrel.h"
#include "edit/polyrec.h"
#include "fenlow.h"

using namespace corvex;

namespace {

constexpr double kReach = 100000; // the extension of boundaries and of trial ends

using Owned = OwnedWendrel;

// Points keep their numbers when the node they belong to moves.
void KeepNumber(int32_t, double, double, double) {}

// The record's stationed Wendrel; false on an error.
bool Build(int32_t record, Wendrel *w, double *begin, double *end, int32_t *error) {
  polyrec_WendrelFromRec(record, w, error);
  if (*error)
    return false;
  polyrec_StationWendrel(record, w, error, begin, end);
  // A line of fewer than two nodes has no segment to work on. It is refused with the error still
  // 0, so callers must test the return value and not the error alone.
  return *error == 0 && w->count >= 2;
}

// A copy of the caller's line, an open one extended at both ends; the caller's is untouched.
bool ExtendedCopy(const Wendrel *line, Wendrel *copy, int32_t *error) {
  int err = 0;
  WDRL_CopyWendrel(copy, line, &err);
  if (err) {
    *error = err;
    return false;
  }
  // A closed line has no ends to extend, and a line of fewer than two nodes has no direction to
  // extend in; both stay as copied.
  if (!WDRL_ClosedWendrel(copy) && copy->count >= 2) {
    double begin = 0, end = 0;
    polyrec_ExtendWendrel(0, copy, kReach, error, &begin, &end);
    if (*error)
      return false;
  }
  // The box is computed after the extension so that it takes in the moved ends.
  WDRL_ComputeMinmaxWendrel(copy);
  return true;
}

// Writes the edited line over the record it came from, so the number handed back is the number
// passed in. Layer, colour, linetype and type are read first because the rewrite needs them. A
// PLINE stays a PLINE; every other type is written as a SET.
int WriteBack(int32_t record, Wendrel *w, int newPoints, int32_t *newRecord, int32_t *error) {
  int layer = 0, colour = 0, linetype = 0;
  rec_GetLayerColorAndLinetype(record, &layer, &colour, &linetype);
  const int type = rec_GetType(record);
  polyrec_WendrelToRec(1, KeepNumber, newPoints ? 0 : 1, record, 1, w,
                       type == PLINE ? PLINE : SET, layer, colour, linetype, error);
  if (*error)
    return -1;
  if (newRecord)
    *newRecord = record;
  return 0;
}

// Gives the station of the place on the line that belongs to p. Without a match the result is 0,
// which can also be a real station, so `found` must be checked first.
double Station(Wendrel *w, const GEO_Point &p, bool *found) {
  WendrelNode *node = nullptr;
  double t = 0, station = 0, offset = 0;
  GEO_Point3d foot{};
  *found = WDRL_LocatePointWendrel(w, &p, &node, &t, &foot, &station, &offset) != 0;
  return station;
}

// Points the outputs at local storage where the caller passed none, and clears them.
void Outputs(int32_t **status, int32_t **error, int32_t *newRecord, int32_t *localStatus,
             int32_t *localError) {
  if (!*status)
    *status = localStatus;
  if (!*error)
    *error = localError;
  **status = 0;
  **error = 0;
  if (newRecord)
    *newRecord = 0;
}

// Builds the record's line and, unless the mode works by distance, a copy of the other
// line (extended for the boundary mode).
bool Load(int32_t record, int mode, const Wendrel *other, Owned *own, Owned *copy,
          double *begin, double *end, int32_t *error) {
  if (!Build(record, &own->w, begin, end, error))
    return false;
  if (mode == kModeDistance)
    return true;
  // A missing cutter or boundary fails with the error still 0.
  if (!other)
    return false;
  if (mode == kModeBoundary)
    return ExtendedCopy(other, &copy->w, error);
  int err = 0;
  WDRL_CopyWendrel(&copy->w, other, &err);
  if ((*error = err) != 0)
    return false;
  WDRL_ComputeMinmaxWendrel(&copy->w);
  return true;
}

} // namespace

// The pick decides which part goes. By distance, the end nearer the pick is shortened; with a
// cutting line, the part holding the pick is dropped. On a line from 0 to 100 with the pick at 20,
// a distance of 15 cuts at 15 and a cutter crossing at 60 cuts at 60, and both drop the start.
// Returns 0 when done and -1 on failure, with a status of 1 for no crossing, 2 for a cut off the
// line and 3 for no node at the cut.
int edit_TrimRec(int32_t record, int32_t *newRecord, int mode, double distance,
                 const Wendrel *cutter, int newPoints, double pickX, double pickY,
                 int32_t *status, int32_t *error) {
  int32_t localStatus = 0, localError = 0;
  Outputs(&status, &error, newRecord, &localStatus, &localError);
  Owned own, cut;
  double begin = 0, end = 0;
  if (!Load(record, mode, cutter, &own, &cut, &begin, &end, error))
    return -1;
  const bool byDistance = mode == kModeDistance;
  const GEO_Point pick{pickX, pickY};
  bool found = false;
  const double at = Station(&own.w, pick, &found);
  if (!found)
    return -1;
  double station = 0;
  bool removeStart = false;
  if (byDistance) {
    removeStart = end - at > at - begin;
    station = removeStart ? begin + distance : end - distance;
  } else {
    WendrelNode *na = nullptr, *nb = nullptr;
    double ta = 0, tb = 0;
    GEO_Point crossing{};
    int hit = 0;
    WDRL_ClosestWendrelXWendrel(0, &own.w, &cut.w, &pick, &na, &nb, &ta, &tb, &crossing, &hit);
    if (!hit) {
      *status = 1;
      return -1;
    }
    // The crossing comes back as a point, so it is located on the record's own line again to get a
    // station comparable with that of the pick.
    station = Station(&own.w, crossing, &found);
    if (!found) {
      *status = 1;
      return -1;
    }
    removeStart = at < station;
  }
  // The margin absorbs rounding for a cut right at an end. A distance longer than the line, or a
  // negative one, ends here.
  if (station < begin - 1e-9 || station > end + 1e-9) {
    *status = 2;
    return -1;
  }
  WendrelNode *node = nullptr;
  GEO_Point3d point{};
  int err = 0;
  WDRL_StationBreakWendrel(&own.w, &station, &node, &point, &err);
  if (err) {
    *error = err;
    return -1;
  }
  if (!node) {
    *status = 3;
    return -1;
  }
  // The cut fell on the very end it should shorten. The record is not rewritten, and the call
  // still succeeds.
  if ((removeStart && node == own.w.first) || (!removeStart && node == own.w.last)) {
    if (newRecord)
      *newRecord = record;
    return 0; // nothing lies beyond the cut
  }
  // The dropped part is hidden and stays linked, so the neighbour beyond the cut can still be read
  // below.
  if (removeStart)
    WDRL_PutVisibleWendrel(own.w.first, node, 0);
  else
    WDRL_PutVisibleWendrel(node, own.w.last, 0);
  const int type = rec_GetType(record);
  if ((type == SET || type == BL) && !newPoints) {
    // the cut-off end point moves to the cut and keeps its number
    const WendrelNode *neighbour = removeStart ? node->prev : node->next;
    // With points 1-2-3 and a start cut between 1 and 2, the cut node takes the code and index of
    // point 1.
    if (neighbour) {
      node->code = neighbour->code;
      node->index = neighbour->index;
    }
  }
  return WriteBack(record, &own.w, newPoints, newRecord, error);
}

// Lengthens the end nearer the pick. By distance the caller's length is used; otherwise a trial
// copy is extended by kReach, its crossing with the other line gives the length, and only then is
// the real line extended, once. Status 1 means the pick was not located, 2 that the trial could
// not be extended, 3 that no crossing was found and 4 that the final extension failed.
int edit_ExtendRec(int32_t record, int32_t *newRecord, int mode, double *distance,
                   const Wendrel *boundary, int newPoints, double pickX, double pickY,
                   int32_t *status, int32_t *error) {
  int32_t localStatus = 0, localError = 0;
  Outputs(&status, &error, newRecord, &localStatus, &localError);
  Owned own, bound;
  double begin = 0, end = 0;
  if (!Load(record, mode, boundary, &own, &bound, &begin, &end, error))
    return -1;
  const bool byDistance = mode == kModeDistance;
  const GEO_Point pick{pickX, pickY};
  bool found = false;
  const double at = Station(&own.w, pick, &found);
  if (!found) {
    *status = 1;
    return -1;
  }
  // A pick exactly halfway extends the end, since the comparison is strict.
  const bool atStart = at - begin < end - at;
  double length = distance ? *distance : 0;
  if (!byDistance) {
    // The long extension is made on a copy, so the record's own line still has its old end for the
    // final step.
    Owned trial;
    int err = 0;
    WDRL_CopyWendrel(&trial.w, &own.w, &err);
    const int extended =
        err ? 0
            : atStart ? WDRL_ExtendStartWendrel(&trial.w, 1, 1, kReach, 1, &err)
                      : WDRL_ExtendEndWendrel(&trial.w, 1, 1, kReach, 1, &err);
    if (err) {
      *error = err;
      return -1;
    }
    if (!extended) {
      *status = 2;
      return -1;
    }
    // the added segment alone, a line unless it continues an arc
    WendrelNode *added = atStart ? trial.w.first : trial.w.last->prev;
    // At the start the new node comes first and the old end follows it; at the end the old end is
    // the node that opens the added segment.
    const WendrelNode *oldEnd = atStart ? added->next : added;
    // Forcing every class but an arc to a line leaves two cases for the length below: arc length
    // or straight distance.
    if ((added->flags & WDRL_FLAG_CLASS_MASK) != WDRL_CLASS_ARC) {
      const double none = 0;
      WDRL_FormSegmentWendrel(&trial.w, added, WDRL_CLASS_LINE, 0, 0, &added->point, &none,
                              &none, &none, &err);
    }
    WendrelSegment s{};
    WDRL_GetSegmentWendrel(&trial.w, added, &s);
    // Only the added piece is intersected, so a place where the existing record already crosses
    // the boundary cannot be taken as the target.
    Owned piece;
    int st = 0;
    WDRL_SegmentToWendrel(&s, &piece.w, &err, &st);
    if (err) {
      *error = err;
      return -1;
    }
    WDRL_ComputeMinmaxWendrel(&piece.w);
    WendrelNode *na = nullptr, *nb = nullptr;
    double ta = 0, tb = 0;
    GEO_Point crossing{};
    int hit = 0;
    WDRL_ClosestWendrelXWendrel(0, &piece.w, &bound.w, &pick, &na, &nb, &ta, &tb, &crossing,
                                &hit);
    if (!hit) {
      *status = 3;
      return -1;
    }
    const GEO_Point from{oldEnd->point.x, oldEnd->point.y};
    if (s.segmentClass == WDRL_CLASS_ARC) {
      const GEO_Point c{s.curvePoint.x, s.curvePoint.y};
      const double r = std::hypot(from.x - c.x, from.y - c.y);
      double a1 = std::atan2(from.y - c.y, from.x - c.x);
      double a2 = std::atan2(crossing.y - c.y, crossing.x - c.x);
      double sweep = std::fabs(a2 - a1);
      // Angles of 3.0 and -3.0 differ by 6.0, which folds to about 0.283; with a radius of 100 the
      // length is about 28.3.
      if (sweep > 3.14159265358979323846)
        sweep = 2 * 3.14159265358979323846 - sweep;
      length = sweep * r;
    } else {
      length = std::hypot(crossing.x - from.x, crossing.y - from.y);
    }
    // The measured length goes back to the caller, replacing what was passed in.
    if (distance)
      *distance = length;
  }
  int err = 0;
  const int newNode = newPoints ? 1 : 0;
  const int done = atStart ? WDRL_ExtendStartWendrel(&own.w, 1, newNode, length, 1, &err)
                           : WDRL_ExtendEndWendrel(&own.w, 1, newNode, length, 1, &err);
  if (err) {
    *error = err;
    return -1;
  }
  if (!done) {
    *status = 4;
    return -1;
  }
  return WriteBack(record, &own.w, newPoints, newRecord, error);
}
