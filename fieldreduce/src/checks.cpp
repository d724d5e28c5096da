// Checks of the traverse against the project, the chain of its legs and the side-shot
// queries.
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ashgrove.h"
#include "corvex.h"
#include "means.h"
#include "state.h"
#include "walk.h"

namespace ashgrove {
namespace {

// Lets callers pass null for a result they don't need.
template <class T> void Put(T *out, T value) {
  if (out)
    *out = value;
}

bool HasStatus(const FieldTRecord &r) { return r.IsLeg() || r.type == kEL; }
bool ClosedTypes(int32_t type) { return type >= 1 && type <= 3; }

// Clears what a computation leaves in the records.
void ResetComputed(FieldTState &s) {
  for (auto &r : s.list) {
    // Clears the five low status bits and keeps the higher ones.
    if (HasStatus(*r))
      r->status &= ~31;
    if (r->IsLeg()) {
      r->x = r->y = kUnsetPlan;
      r->z = kUnset;
    }
    if (r->type == kTR) {
      r->elevationPoint = 0;
      r->carried = r->adjusted = kUnset;
    }
  }
}

// Finds the start and closing points: 0, 3 (start) or 6 (closing).
int32_t FindStartAndClosing(FieldTState &s) {
  int32_t start = 0;
  bool found = false;
  // The first TR gives the start point; an SS is looked at only when the list has no TR.
  for (int32_t type : {kTR, kSS}) {
    for (auto &r : s.list)
      if (r->type == type) {
        start = r->occupied;
        found = true;
        break;
      }
    if (found)
      break;
  }
  if (!found)
    return 3;
  double x, y, z;
  const int32_t source = ft_point_coordinates(start, &x, &y, &z, 4);
  // Types 1 to 3 need the start in the project itself, type 4 takes it from wherever it is found,
  // and other types are refused.
  const bool usable = ClosedTypes(s.traverseType) ? source == kProjectPoint
                      : s.traverseType == 4       ? source != kNotFound
                                                  : false;
  if (!usable)
    return 3;
  // Saved before the closing point is sought, because that lookup reuses x, y and z.
  s.startPoint = start;
  s.startX = x;
  s.startY = y;
  s.startZ = z;
  if (s.traverseType == 4)
    return 0;

  int32_t closing = 0;
  bool any = false;
  // Each leg with a distance overwrites the last, so the end of the final measured leg remains.
  // LegEnd takes the direction into account for legs walked backwards.
  for (const WalkStep &step : ft_walk())
    if (step.leg->distance > 0) {
      closing = LegEnd(*step.leg, step.direction);
      any = true;
    }
  if (!any || ft_point_coordinates(closing, &x, &y, &z, 4) != kProjectPoint)
    return 6;
  s.closingPoint = closing;
  s.closingX = x;
  s.closingY = y;
  s.closingZ = z;
  return 0;
}

// Stores the first ten missing points and goes on counting: 13 missing points give held = 10 and
// count = 13. The caller's array therefore needs room for ten, and a point missing in several
// places is counted each time.
struct MissingList {
  int32_t *points;
  int32_t held = 0;
  int32_t count = 0;
  void Add(int32_t point) {
    if (held < 10) {
      if (points)
        points[held] = point;
      ++held;
    }
    ++count;
  }
};

bool ExistsInProject(int32_t point) { return DN_ValidPoint(point) == 0; }

// The project check: the rounds over TR, then SS, then EL records. A record's known points
// also mark the records after it; each round sweeps the list once with the points of the
// records before the current one that the rounds so far have handled.
void ProjectCheck(FieldTState &s, MissingList &missing, int32_t &overwrites) {
  for (auto &r : s.list)
    if (HasStatus(*r))
      r->status &= ~(kOccupiedKnown | kBacksightKnown);
  auto round = [](int32_t type) { return type == kTR ? 0 : type == kSS ? 1 : 2; };
  for (int32_t k = 0; k < 3; ++k) {
    // Built afresh in each round, while the status bits stay. A later round can thus mark a record
    // of an earlier one as known, but the missing count made for it then is not taken back.
    std::unordered_set<int32_t> before;
    for (auto &p : s.list) {
      FieldTRecord &r = *p;
      if (!HasStatus(r) || round(r.type) > k)
        continue;
      if (before.count(r.occupied))
        r.status |= kOccupiedKnown;
      if (before.count(r.backsight))
        r.status |= kBacksightKnown;
      if (round(r.type) == k) {
        if (ExistsInProject(r.occupied))
          r.status |= kOccupiedKnown;
        bool backsight;
        if (r.type == kEL) {
          double x, y, z = kUnset;
          // For an EL the backsight must have an elevation, not just exist, since the setup height
          // is derived from it.
          backsight = ft_point_coordinates(r.backsight, &x, &y, &z, 4) != kNotFound && z > kUnset;
        } else {
          // A number below 1 counts as no backsight, so nothing is missing.
          backsight = ExistsInProject(r.backsight) || r.backsight < 1;
        }
        // Codes 19 to 22 are angles turned from a backsight; a record with another code doesn't
        // need one.
        if (backsight || r.angleCode < 19 || r.angleCode > 22)
          r.status |= kBacksightKnown;
        if (!(r.status & kOccupiedKnown))
          missing.Add(r.occupied);
        if (!(r.status & kBacksightKnown))
          missing.Add(r.backsight);
        // A shot with a real distance onto an existing project point would replace it. The start
        // point, and the closing point of types 1 to 3, are expected to exist and so are not
        // counted.
        if (ExistsInProject(r.foresight) && r.distance > 0.0001 && r.foresight != s.startPoint &&
            !(ClosedTypes(s.traverseType) && r.foresight == s.closingPoint)) {
          r.status |= kOverwrite;
          ++overwrites;
        }
      }
      // Added after the tests, so that a record can't vouch for its own points.
      before.insert(r.occupied);
      before.insert(r.backsight);
      before.insert(r.foresight);
    }
  }
  if (s.traverseType == 3) {
    const FieldTRecord *last = nullptr;
    for (auto &r : s.list)
      if (r->type == kTR)
        last = r.get();
    // Type 3 closes on a known line, so the last setup must be in the project; being known from
    // earlier records isn't enough.
    if (last && !ExistsInProject(last->occupied))
      missing.Add(last->occupied);
  }
}

// Checks that each TR starts where the one before ended, or again at the first setup. On a break
// it gives the point expected and the one-based record: for TRs 1-2, 2-3, 5-6 that is point 3,
// record 3. Record 0 with a return of 1 means that the chain is whole but doesn't close.
int ValidateChain(const FieldTState &s, int32_t *point, int32_t *record) {
  Put(point, int32_t{0});
  Put(record, int32_t{0});
  bool chain = false, earlier = false;
  int32_t start = 0, end = 0, earlierEnd = 0;
  for (int32_t i = 0; i < s.Count(); ++i) {
    const FieldTRecord &r = *s.At(i);
    if (r.type != kTR)
      continue;
    if (!chain) {
      chain = true;
      start = r.occupied;
      end = r.foresight;
    } else if (r.occupied == end) {
      end = r.foresight;
    } else if (r.occupied == start) {
      // A second run from the start; the end of the first is kept for the closing test.
      earlier = true;
      earlierEnd = end;
      end = r.foresight;
    } else {
      Put(point, end);
      Put(record, i + 1);
      return 1;
    }
  }
  // Types 1 and 2 must come back to the start, or both runs must meet: 1-2, 2-3 and then 1-4, 4-3
  // passes, since each run ends at 3.
  if (chain && (s.traverseType == 1 || s.traverseType == 2) && end != start &&
      !(earlier && end == earlierEnd)) {
    Put(point, end);
    Put(record, int32_t{0});
    return 1;
  }
  Put(point, int32_t{0});
  Put(record, s.Count());
  return 0;
}

// For each point shot by more than one SS, in the order of its first shot: the number of
// its later shots.
std::vector<std::pair<int32_t, int32_t>> DuplicateSideShots(const FieldTState &s) {
  std::unordered_map<int32_t, int32_t> shots;
  std::vector<int32_t> order;
  // The increment returns the old count, so a point enters the order at its first shot only. Shots
  // to 7, 8, 7, 7 give the single pair (7, 2).
  for (auto &r : s.list)
    if (r->type == kSS && shots[r->foresight]++ == 0)
      order.push_back(r->foresight);
  std::vector<std::pair<int32_t, int32_t>> duplicates;
  for (int32_t point : order)
    if (shots[point] > 1)
      duplicates.emplace_back(point, shots[point] - 1);
  return duplicates;
}

} // namespace
} // namespace ashgrove

using namespace ashgrove;

extern "C" {

// Means the observations, clears old results, then finds the end points. If the means fail, it
// returns -1 and the records keep their results. A start or closing point that can't be used is
// reported in error as 3 or 6, with a return of 0.
ASHGROVE_API int DN_FieldTMeanInitTBM(int32_t *error, int32_t *ok) {
  FieldTState &s = State();
  const MeansResult means = ft_mean_observations(0);
  Put(ok, int32_t{means.ok ? 1 : 0});
  if (!means.ok)
    return -1;
  ResetComputed(s);
  try {
    Put(error, FindStartAndClosing(s));
  } catch (...) {
    return -1;
  }
  return 0;
}

ASHGROVE_API int DN_FieldTVerifyDatabase(int32_t *missing, int32_t *missingCount,
                                         int32_t *overwriteCount, int32_t *badPoint,
                                         int32_t *badRecord) {
  FieldTState &s = State();
  MissingList list{missing};
  int32_t overwrites = 0;
  Put(missingCount, int32_t{0});
  Put(overwriteCount, int32_t{0});
  try {
    // With no change flagged, the counts come back as 0 and the status bits stay; the chain is
    // checked either way.
    if (s.changed)
      ProjectCheck(s, list, overwrites);
  } catch (...) {
    return -1;
  }
  Put(missingCount, list.count);
  Put(overwriteCount, overwrites);
  ValidateChain(s, badPoint, badRecord);
  return 0;
}

ASHGROVE_API int FieldtValidateTraverse(int32_t *point, int32_t *record) {
  return ValidateChain(State(), point, record);
}

// Sets the flag that DN_FieldTClosure later hands out as possible, so it has to run first. It also
// drops the balance flags.
ASHGROVE_API int DN_FieldTComputeCheck(int32_t *count) {
  FieldTState &s = State();
  int32_t legs = 0;
  for (auto &r : s.list)
    if (r->type == kTR)
      ++legs;
  Put(count, legs);
  s.closurePossible = legs >= 2 && ClosedTypes(s.traverseType) ? 1 : 0;
  s.anglesBalanced = s.elevationsBalanced = 0;
  return 0;
}

// Between two TR, SS or EL records there must be as many BS as FS. For BS, BS, FS, TR the counts
// are 2 and 1, so ok is 0 and record is 3, the one-based place of the last BS or FS.
ASHGROVE_API int DN_FldtCheckForEvenBSFS(int32_t *ok, int32_t *record) {
  const FieldTState &s = State();
  Put(ok, int32_t{1});
  Put(record, int32_t{0});
  int32_t backsights = 0, foresights = 0, last = 0;
  for (int32_t i = 0; i < s.Count(); ++i) {
    const int32_t type = s.At(i)->type;
    if (type == kBS || type == kFS) {
      ++(type == kBS ? backsights : foresights);
      last = i + 1;
    } else if (type == kTR || type == kSS || type == kEL) {
      if (backsights != foresights) {
        Put(record, last);
        Put(ok, int32_t{0});
        break;
      }
      backsights = foresights = 0;
    }
  }
  return 0;
}

ASHGROVE_API int DN_FieldTGetNumDuplicateSS(int32_t *count) {
  try {
    Put(count, static_cast<int32_t>(DuplicateSideShots(State()).size()));
  } catch (...) {
    return -1;
  }
  return 0;
}

// The list holds 2 * n values, points first and counts from index n: with n = 3 the second point
// is at 1 and its count at 4. Slots without a duplicate are left untouched.
ASHGROVE_API int DN_FieldTGetDuplicateSSList(int32_t n, int32_t /*unused*/, int32_t *list) {
  if (!list || n <= 0)
    return 0;
  try {
    const auto duplicates = DuplicateSideShots(State());
    for (size_t k = 0; k < duplicates.size() && k < static_cast<size_t>(n); ++k) {
      list[k] = duplicates[k].first;
      list[static_cast<size_t>(n) + k] = duplicates[k].second;
    }
  } catch (...) {
    return -1;
  }
  return 0;
}

// The array must hold every shot of the point, one more than the count given by
// DN_FieldTGetDuplicateSSList.
ASHGROVE_API int DN_FieldTGetDupSSRecs(int32_t point, int32_t /*unused*/, int32_t *indexes) {
  if (!indexes)
    return 0;
  size_t k = 0;
  for (auto &r : State().list)
    if (r->type == kSS && r->foresight == point)
      indexes[k++] = r->pos;
  return 0;
}

ASHGROVE_API int DN_FieldTGetSSXyz(int32_t index, double *x, double *y, double *z) {
  const FieldTRecord *r = State().At(index);
  // An index without a record, or with one that isn't a leg, gives kUnset in all three values and
  // still returns 0.
  const bool leg = r && r->IsLeg();
  Put(x, leg ? r->x : kUnset);
  Put(y, leg ? r->y : kUnset);
  Put(z, leg ? r->z : kUnset);
  return 0;
}

} // extern "C"
