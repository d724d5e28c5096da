// Leg order and point lookup. The legs are indexed by their points once per change of the
// list (and of the start point), so that a walk step or a lookup does not scan the list.
#include "walk.h"

#include <algorithm>
#include <climits>
#include <unordered_map>

#include "corvex.h"

namespace ashgrove {
namespace {

using Key = uint64_t;
// Both halves go through uint32_t so that a negative number cannot sign-extend into the other
// half. The order counts: (1, 2) gives 0x100000002, (2, 1) gives 0x200000001.
Key PairKey(int32_t a, int32_t b) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(a)) << 32) | static_cast<uint32_t>(b);
}

// Holds positions and record pointers, so coordinates, status and distance are read live from the
// records. A change of a record's type or points shows up here only through a new list version.
struct LegIndex {
  uint64_t version = ~uint64_t{0};
  int32_t startPoint = 0;
  std::vector<int32_t> trs;                             // TR positions, ascending
  std::unordered_map<Key, std::vector<int32_t>> byBsOc; // (backsight, occupied)
  std::unordered_map<Key, std::vector<int32_t>> byFsOc; // (foresight, occupied)
  std::vector<int32_t> lastSC;                          // nearest SC before each position
  bool anySC = false;
  std::vector<WalkStep> walk;
  std::unordered_map<int32_t, std::vector<size_t>> walkByPoint; // compared point -> steps
  std::unordered_map<int32_t, std::vector<int32_t>> ssByFs;
};

LegIndex &Index() {
  static LegIndex index;
  return index;
}

const std::vector<int32_t> *Find(const std::unordered_map<Key, std::vector<int32_t>> &map,
                                 int32_t a, int32_t b) {
  auto it = map.find(PairKey(a, b));
  return it == map.end() ? nullptr : &it->second;
}

void BuildWalk(LegIndex &ix) {
  FieldTState &s = State();
  ix.walk.clear();
  ix.walkByPoint.clear();
  if (ix.trs.empty())
    return;
  std::vector<bool> visited(static_cast<size_t>(s.Count()), false);
  const double saved = s.scale;
  // ft_scale_for leaves the scale alone for a leg ahead of the first SC, so the walk has to start
  // from 1. The caller's scale is put back at the end, because a mere lookup can trigger this
  // build.
  s.scale = 1;
  WalkState w{s.At(ix.trs.front()), 0};
  ft_scale_for(*w.current);
  while (w.current) {
    visited[static_cast<size_t>(w.current->pos)] = true;
    ix.walk.push_back(WalkStep{w.current, w.direction, s.scale});
    const int32_t compared = w.direction == 0 ? w.current->foresight : w.current->backsight;
    ix.walkByPoint[compared].push_back(ix.walk.size() - 1);
    ft_next_leg(w, visited);
  }
  s.scale = saved;
}

// The index for the list as it is now.
LegIndex &Current() {
  LegIndex &ix = Index();
  const FieldTState &s = State();
  if (ix.version == s.version && ix.startPoint == s.startPoint)
    return ix;
  ix = LegIndex{};
  // Version and start point must be set before BuildWalk: its steps call Current() again, and
  // without the match they would start another rebuild without end.
  ix.version = s.version;
  ix.startPoint = s.startPoint;
  ix.lastSC.assign(static_cast<size_t>(s.Count()), -1);
  int32_t lastSC = -1;
  for (int32_t i = 0; i < s.Count(); ++i) {
    const FieldTRecord &r = *s.At(i);
    // Stored before the type is looked at, so an SC does not count for itself: with the only SC at
    // position 3, entry 3 is -1 and entry 4 is 3.
    ix.lastSC[static_cast<size_t>(i)] = lastSC;
    if (r.type == kSC) {
      lastSC = i;
      ix.anySC = true;
    } else if (r.type == kTR) {
      ix.trs.push_back(i);
      ix.byBsOc[PairKey(r.backsight, r.occupied)].push_back(i);
      ix.byFsOc[PairKey(r.foresight, r.occupied)].push_back(i);
    } else if (r.type == kSS) {
      ix.ssByFs[r.foresight].push_back(i);
    }
  }
  BuildWalk(ix);
  return ix;
}

bool Seen(const std::vector<bool> &visited, int32_t pos) {
  return pos >= 0 && static_cast<size_t>(pos) < visited.size() && visited[static_cast<size_t>(pos)];
}

// The first unvisited position of the list at or after `from`.
FieldTRecord *FirstFrom(const std::vector<int32_t> *positions, int32_t from,
                        const std::vector<bool> &visited) {
  if (!positions)
    return nullptr;
  // The binary search relies on ascending positions, which Current() ensures by appending them in
  // list order.
  for (auto it = std::lower_bound(positions->begin(), positions->end(), from);
       it != positions->end(); ++it)
    if (!Seen(visited, *it))
      return State().At(*it);
  return nullptr;
}

// The last unvisited position of the list at or before `to`.
FieldTRecord *LastUpTo(const std::vector<int32_t> *positions, int32_t to,
                       const std::vector<bool> &visited) {
  if (!positions)
    return nullptr;
  for (auto it = std::upper_bound(positions->begin(), positions->end(), to);
       it != positions->begin();) {
    --it;
    if (!Seen(visited, *it))
      return State().At(*it);
  }
  return nullptr;
}

} // namespace

void ft_scale_for(const FieldTRecord &leg) {
  FieldTState &s = State();
  const LegIndex &ix = Current();
  if (!ix.anySC || leg.pos == 0) {
    s.scale = 1;
    return;
  }
  const int32_t sc = ix.lastSC[static_cast<size_t>(leg.pos)];
  if (sc >= 0)
    s.scale = s.At(sc)->scale;
}

void ft_next_leg(WalkState &w, std::vector<bool> &visited) {
  const FieldTState &s = State();
  const LegIndex &ix = Current();
  const FieldTRecord &l = *w.current;
  const int32_t o = l.occupied, b = l.backsight, f = l.foresight;
  FieldTRecord *next = nullptr;
  // A leg that ends at the start hands over to the next TR of the list.
  if (LegEnd(l, w.direction) == s.startPoint) {
    w.current = FirstFrom(&ix.trs, l.pos + 1, visited);
    return;
  }
  if (w.direction == 0) {
    // The next leg forward is set up on this leg's foresight and backsights its occupied point:
    // after 1 to 2, a TR at 2 with backsight 1.
    next = FirstFrom(Find(ix.byBsOc, o, f), l.pos, visited);
    if (!next) {
      // Otherwise a TR at that point sighting back to the occupied one is taken in reverse, from
      // anywhere in the list, the last one first. After 1 to 2, a TR at 2 with backsight 3 and
      // foresight 1 leads on to 3.
      next = LastUpTo(Find(ix.byFsOc, o, f), INT32_MAX, visited);
      if (next)
        w.direction = 1;
    }
  } else {
    next = LastUpTo(Find(ix.byFsOc, o, b), l.pos, visited);
  }
  w.current = next;
  if (next)
    ft_scale_for(*next);
}

const std::vector<WalkStep> &ft_walk() { return Current().walk; }

FieldTRecord *ft_reversed_observation(const FieldTRecord &leg) {
  const std::vector<bool> none;
  // The upper bound leaves out the leg itself; at position 0 it is -1 and nothing is found. The
  // empty visited list rules out no position.
  return LastUpTo(Find(Current().byFsOc, leg.occupied, leg.backsight), leg.pos - 1, none);
}

int ft_obs_coordinates(const FieldTRecord &r, double *x, double *y, double *z) {
  if (!r.IsLeg() || !(r.status & kComputed))
    return -1;
  *x = r.x;
  *y = r.y;
  *z = r.z;
  return 0;
}

int32_t ft_point_coordinates(int32_t point, double *x, double *y, double *z, int32_t mode) {
  // INT32_MIN has no positive counterpart, so negating it below would overflow.
  if (point == INT32_MIN)
    return kNotFound;
  if (point < 0)
    point = -point;
  const bool inProject = DN_ValidPoint(point) == 0;
  // Mode 4 skips the computed points only if the project has the point; otherwise they still serve
  // as a fallback.
  if (mode != 4 || !inProject) {
    const LegIndex &ix = Current();
    if (auto it = ix.walkByPoint.find(point); it != ix.walkByPoint.end())
      for (size_t step : it->second) {
        const WalkStep &w = ix.walk[step];
        // In reverse the leg's own distance runs to its foresight, not to the point compared here,
        // so only forward legs must exceed 0.01.
        if ((w.leg->status & kComputed) && (w.direction == 1 || w.leg->distance > 0.01)) {
          *x = w.leg->x;
          *y = w.leg->y;
          *z = w.leg->z;
          return kComputedPoint;
        }
      }
    if (auto it = ix.ssByFs.find(point); it != ix.ssByFs.end())
      for (int32_t pos : it->second) {
        const FieldTRecord &r = *State().At(pos);
        if (r.distance > 0.01 && ft_obs_coordinates(r, x, y, z) == 0)
          return kComputedPoint;
      }
    if (!inProject)
      return kNotFound;
  }
  // Read into locals first, so that a failed read leaves the caller's outputs untouched.
  double px, py, pz;
  if (DN_GetPtXyz(point, &px, &py, &pz) != 0)
    return kNotFound;
  *x = px;
  *y = py;
  *z = pz;
  return kProjectPoint;
}

} // namespace ashgrove
